// DecalManager: the scene object that keeps and draws decals. The game start-up
// creates one and adds it to the client container and the client scene graph.
#pragma once

#include "sim/sceneObject.h"

class DecalManager : public SceneObject
{
};

extern DecalManager* gDecalManager;
