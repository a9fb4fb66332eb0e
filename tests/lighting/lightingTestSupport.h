// The lighting tests' world: the console and simulation, a client scene
// graph with its root (zone 0, the outside) and a room (a zone manager of
// one zone over its box), and boxes that report an ambient colour of their
// choice.
#pragma once

#include "../consoleTestSupport.h"
#include "collision/abstractPolyList.h"
#include "lighting/lightManager.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"
#include "sim/sceneObject.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// Submits its lights to the lighting pass (static lights only).
class StaticLights : public SimObject
{
public:
   void submitLights(LightManager* manager, bool lightingScene) override
   {
      if (lightingScene)
         for (SceneLight& light : lights)
            manager->registerLight(&light, this, true);
   }
   // A warm light with a little ambient, in the outside zone.
   SceneLight& add(S32 type, const Point3F& at, const Point3F& direction, F32 radius)
   {
      SceneLight light;
      light.type = type;
      light.position = at;
      light.direction = direction;
      light.radius = radius;
      light.color.set(0.9f, 0.85f, 0.8f, 1.0f);
      light.ambient.set(0.15f, 0.15f, 0.2f, 1.0f);
      light.zone[0] = 0;
      lights.push_back(light);
      return lights.back();
   }
   std::vector<SceneLight> lights;
};

// A flat square of ground at height z, facing up, as a terrain gives it.
class FlatGround : public SceneObject
{
public:
   FlatGround(F32 half, F32 z) : mHalf(half), mZ(z)
   {
      mNetFlags |= IsGhost;
      mTypeMask |= TerrainObjectType;
      mObjBox = Box3F(-half, -half, z - 0.1f, half, half, z + 0.1f);
      setTransform(MatrixF());
   }
   ~FlatGround() override { removeFromScene(); }
   bool buildPolyList(AbstractPolyList* list, const Box3F&, const SphereF&) override
   {
      const MatrixF identity;
      list->setObject(this);
      list->setTransform(&identity, Point3F(1, 1, 1));
      // Clockwise seen from above, as the engine winds front faces.
      const U32 base = list->addPoint(Point3F(-mHalf, -mHalf, mZ));
      list->addPoint(Point3F(-mHalf, mHalf, mZ));
      list->addPoint(Point3F(mHalf, mHalf, mZ));
      list->addPoint(Point3F(mHalf, -mHalf, mZ));
      list->begin(0, 0);
      for (U32 i = 0; i < 4; ++i)
         list->vertex(base + i);
      list->plane(PlaneF(Point3F(0, 0, mZ), Point3F(0, 0, 1)));
      list->end();
      return true;
   }

private:
   F32 mHalf, mZ;
};

// A client box; its surroundings' ambient colour is whatever the test sets.
class LitBox : public SceneObject
{
public:
   LitBox(const Point3F& position, F32 half = 0.5f)
   {
      mNetFlags |= IsGhost;
      mObjBox = Box3F(-half, -half, -half, half, half, half);
      MatrixF transform;
      transform.setPosition(position);
      setTransform(transform);
   }
   ~LitBox() override { removeFromScene(); }
   bool getLightingAmbientColor(ColorF* colour) override
   {
      if (!hasAmbient)
         return false;
      *colour = ambient;
      return true;
   }
   void setOptions(bool lightingOverride, bool receiveSun, bool receiveLM, bool customAmbient,
                   const ColorF& custom)
   {
      mLightingOverride = lightingOverride;
      mReceiveSunLight = receiveSun;
      mReceiveLMLighting = receiveLM;
      mUseCustomAmbientLighting = customAmbient;
      mCustomAmbientLighting = custom;
   }
   void setAdaptiveSelfIllumination(bool on) { mAdaptiveSelfIllumination = on; }

   bool hasAmbient = false;
   ColorF ambient{0, 0, 0, 1};
};

// A zone manager owning one zone: its box.
class Room : public LitBox
{
public:
   using LitBox::LitBox;
   ~Room() override { removeFromScene(); }
   bool onSceneAdd(SceneGraph* graph) override
   {
      graph->registerZones(this, 1);
      return SceneObject::onSceneAdd(graph);
   }
   void onSceneRemove() override
   {
      SceneGraph* graph = getSceneManager();
      SceneObject::onSceneRemove();
      if (graph)
         graph->unregisterZones(this);
   }
   bool listOverlappedZones(SceneObject* object, U32* zones, U32* count) override
   {
      const Box3F& mine = getWorldBox();
      const Box3F& theirs = object->getWorldBox();
      *count = 0;
      if (mine.isOverlapped(theirs))
         zones[(*count)++] = U32(mZoneRangeStart);
      return !(mine.isContained(theirs.minExtents) && mine.isContained(theirs.maxExtents));
   }
   U32 getZoneOfPoint(const Point3F& point) override
   {
      return getWorldBox().isContained(point) ? U32(mZoneRangeStart) : 0;
   }
   S32 zone() const { return mZoneRangeStart; }
};

class LightingWorld : public testing::Test
{
protected:
   static void SetUpTestSuite() { startConsoleAndSimulation(); }
   static void TearDownTestSuite() { stopConsoleAndSimulation(); }
   void SetUp() override
   {
      ASSERT_FALSE(gClientSceneGraph);
      gClientSceneGraph = new SceneGraph(true);
      gClientSceneRoot = new SceneRoot;
      gClientSceneGraph->addObjectToScene(gClientSceneRoot);
      LightManager::prefs() = LightManager::Prefs();
   }
   void TearDown() override
   {
      mObjects.clear();
      delete gClientSceneRoot;
      delete gClientSceneGraph;
      gClientSceneRoot = nullptr;
      gClientSceneGraph = nullptr;
      LightManager::prefs() = LightManager::Prefs();
   }
   template <class T> T* keep(T* object)
   {
      mObjects.emplace_back(object);
      return object;
   }
   // A box in the scene (and so in its zones).
   LitBox* placeBox(const Point3F& position, F32 half = 0.5f)
   {
      LitBox* box = keep(new LitBox(position, half));
      box->addToScene();
      return box;
   }
   Room* placeRoom(const Point3F& position, F32 half)
   {
      Room* room = keep(new Room(position, half));
      room->addToScene();
      return room;
   }
   LightManager& manager() { return *gClientSceneGraph->getLightManager(); }

   std::vector<std::unique_ptr<SceneObject>> mObjects;
};

inline SceneLight pointLight(const Point3F& position, F32 radius, const ColorF& colour,
                             S32 type = SceneLight::Point)
{
   SceneLight light;
   light.type = type;
   light.position = position;
   light.radius = radius;
   light.color = colour;
   return light;
}
