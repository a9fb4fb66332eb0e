// A client scene for tests that ask objects to file their render
// instances: the client scene graph with its root zone, as the engine's
// start-up makes them, and a scene state whose root zone renders over a
// 64 x 64 view with an identity camera. Both go with the guard; objects
// added to the scene are deleted before it.
#pragma once

#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"
#include "sceneGraph/sceneState.h"

#include <gtest/gtest.h>

class ClientSceneForTest
{
public:
   ClientSceneForTest()
       : state(nullptr, 1, -1, 1, -1, 1, 0.1, 1000, RectI(0, 0, 64, 64), Point3F(0, 0, 0), MatrixF(), 0.0f,
               1000.0f, ColorF(0, 0, 0, 1), 0, nullptr, 1.0f)
   {
      EXPECT_FALSE(gClientSceneGraph) << "a client scene is there already";
      gClientSceneGraph = new SceneGraph(true);
      gClientSceneRoot = new SceneRoot;
      gClientSceneGraph->addObjectToScene(gClientSceneRoot);
      SceneState::ZoneState& zone = state.getZoneState(0);
      zone.render = true;
      zone.frustum[0] = zone.frustum[2] = -1;
      zone.frustum[1] = zone.frustum[3] = 1;
      zone.viewport = RectI(0, 0, 64, 64);
   }
   ~ClientSceneForTest()
   {
      gClientSceneGraph->removeObjectFromScene(gClientSceneRoot);
      delete gClientSceneRoot;
      delete gClientSceneGraph;
      gClientSceneRoot = nullptr;
      gClientSceneGraph = nullptr;
   }
   ClientSceneForTest(const ClientSceneForTest&) = delete;
   ClientSceneForTest& operator=(const ClientSceneForTest&) = delete;

   SceneState state;
};
