// Scene objects and fixtures of the scene graph tests: boxes that record
// their preparation, a zone manager with two zones split along x, a stand-in
// terrain with a ridge, and scene graphs of both sides with their roots.
#pragma once

#include "../consoleTestSupport.h"
#include "../fileTestSupport.h"
#include "gfx/renderInstance/renderInstMgr.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"
#include "sceneGraph/sceneState.h"
#include "sim/container.h"
#include "sim/sceneObject.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// A box of the client side (or the server side) that counts its
// preparations and, when the render bins are up, hands them one instance
// that draws it in its colour.
class TestBox : public SceneObject
{
public:
   TestBox(const Box3F& box, const Point3F& position, bool client = true, U32 type = StaticObjectType)
   {
      mObjBox = box;
      mTypeMask = type;
      if (client)
         mNetFlags |= IsGhost;
      MatrixF transform;
      transform.setPosition(position);
      setTransform(transform);
   }
   ~TestBox() override { removeFromScene(); }

   bool prepareRender(SceneState* state, U32 key, U32, bool) override;
   void renderObject(SceneState* state, RenderInst* inst) override;


   U32 prepared = 0;
   SceneState* preparedState = nullptr;
   bool visibleWhenPrepared = false;
   ColorI colour{255, 0, 0, 255};
};

// A zone manager owning two zones, the halves of its box below and above its
// centre's x. Objects reaching outside its box are also in the zones of the
// managers before it.
class TestZoneManager : public TestBox
{
public:
   using TestBox::TestBox;
   ~TestZoneManager() override { removeFromScene(); }

   bool onSceneAdd(SceneGraph* graph) override;
   void onSceneRemove() override;
   bool listOverlappedZones(SceneObject* object, U32* zones, U32* count) override;
   U32 getZoneOfPoint(const Point3F& point) override;
   bool scopeZones(const Point3F& camera, F32 visibleDistance, U8* zoneScope) override;
   bool prepareRender(SceneState* state, U32 key, U32 startZone, bool modifyBase) override;

   S32 firstZone() const { return mZoneRangeStart; }
   U32 scoped = 0;
};

// Flat ground at height 0 with a ridge 50 high across every x for y in
// ridgeStart..ridgeEnd. Ray casts find where a segment enters the ground
// from above.
class StandInTerrain : public SceneObject
{
public:
   StandInTerrain();
   ~StandInTerrain() override { removeFromScene(); }
   bool getTerrainHeight(const Point2F& point, F32& height) override;
   bool getTerrainHeightRange(F32& lowest, F32& highest) override;
   bool castRay(const Point3F& start, const Point3F& end, RayInfo* info) override;

   F32 ridgeStart = 90.0f;
   F32 ridgeEnd = 110.0f;
   F32 ridgeHeight = 50.0f;
};

// Client and server scene graphs with their roots for each test, and the
// objects a test makes (deleted before the graphs).
class SceneGraphTest : public testing::Test
{
protected:
   static void SetUpTestSuite() { startConsoleAndSimulation(); }
   static void TearDownTestSuite() { stopConsoleAndSimulation(); }
   void SetUp() override;
   void TearDown() override;

   // Adds a client box to the client container and scene graph.
   TestBox* addBox(const Box3F& box, const Point3F& position);
   template <class T> T* keep(T* object)
   {
      mObjects.emplace_back(object);
      return object;
   }

   // A root state for a camera at position looking along +y (turned by
   // heading about z), 90 degrees across, far at the graph's visible distance.
   std::unique_ptr<SceneState> makeState(const Point3F& position, F32 heading = 0.0f,
                                         F32 mod = 1.0f);
   // Traverses the client graph from the camera of the state.
   void traverse(SceneState* state, U32 mask = U32(-1));

   std::vector<std::unique_ptr<SceneObject>> mObjects;
};
