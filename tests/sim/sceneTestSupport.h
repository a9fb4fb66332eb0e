// Scene objects for the container and scene object tests: SceneBox, a box
// that scripts make ("box" is its object box) and that answers ray casts
// and polygon queries with that box, and the scene graphs of both sides
// for a test's lifetime.
#pragma once

#include "sceneGraph/sceneGraph.h"
#include "sim/sceneObject.h"

class SceneBox : public SceneObject
{
public:
   typedef SceneObject Parent;
   DECLARE_CONOBJECT(SceneBox);
   static void registerFields();

   SceneBox() { mTypeMask |= StaticObjectType; }
   bool onAdd() override;
   void onRemove() override;
   // The segment against the object box: t and the entered face's normal
   // (a start inside the box hits at once).
   bool castRay(const Point3F& start, const Point3F& end, RayInfo* info) override;
   bool buildPolyList(AbstractPolyList* list, const Box3F& box, const SphereF& sphere) override;
   bool sampleLightMap(const RayInfo& hit, ColorF* colour) override;

   void setObjBox(const Box3F& box)
   {
      mObjBox = box;
      resetWorldBox();
   }
   void setTypeMask(U32 mask) { mTypeMask = mask; }
   // The colour its light map gives; none when lightMap is false.
   bool lightMap = false;
   ColorF lightColour;
};

// Client and server scene graphs for the test, when the program has none.
class TestSceneGraphs
{
public:
   TestSceneGraphs();
   ~TestSceneGraphs();
   TestSceneGraphs(const TestSceneGraphs&) = delete;
   TestSceneGraphs& operator=(const TestSceneGraphs&) = delete;

private:
   bool mMade = false;
};
