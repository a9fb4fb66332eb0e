#include "sceneGraph/sceneRoot.h"

SceneRoot* gClientSceneRoot = nullptr;
SceneRoot* gServerSceneRoot = nullptr;
