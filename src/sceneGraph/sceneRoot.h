// SceneRoot: the root scene object of a scene graph, one per graph.
#pragma once

#include "sim/sceneObject.h"

class SceneRoot : public SceneObject
{
};

extern SceneRoot* gClientSceneRoot;
extern SceneRoot* gServerSceneRoot;
