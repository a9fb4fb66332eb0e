// TSPartInstance: a group of a shape instance's mesh objects that flies off
// as one debris piece when a shape is blown apart. breakShape walks the
// shape's node tree and decides per node, with the given probabilities,
// whether its objects shatter into one part each, start a new part or stay
// in the current one. A part keeps its own bounds and per-detail polygon
// counts and shares the source instance's node transforms, meshes and
// materials (the source instance must outlive its parts; its debris
// reference count tracks them).
//
// Drawing a part and choosing its detail do nothing: a debris piece made
// from a part stays invisible. Main thread only.
#pragma once

#include "core/vector.h"
#include "math/mBox.h"
#include "math/mPoint.h"
#include "shapes/tsShapeInstance.h"

class MRandomR250;

class TSPartInstance
{
public:
   explicit TSPartInstance(TSShapeInstance* source);
   TSPartInstance(TSShapeInstance* source, S32 objectIndex);
   TSPartInstance(const TSPartInstance&) = delete;
   TSPartInstance& operator=(const TSPartInstance&) = delete;

   // Adds one object of the source instance (nothing for an invisible one).
   void addObject(S32 objectIndex);
   // Appends the parts of the subshape to list (the caller owns them).
   // probShatter and probBreak hold probDepth entries each, or are null.
   static void breakShape(TSShapeInstance* source, S32 subShape, Vector<TSPartInstance*>& list,
                          const F32* probShatter, const F32* probBreak, S32 probDepth);
   void updateBounds();
   // The polygons of the part's meshes at detail, 0 outside 0..numDetails-1.
   S32 getPolyCount(S32 detail);
   S32 getNumDetails() const { return numDetails; }
   void selectCurrentDetail(F32) {}
   void render(S32) {}

   TSShapeInstance* getSourceShapeInstance() const { return sourceShape; }
   const Vector<TSShapeInstance::MeshObjectInstance*>& getMeshObjects() const { return meshObjects; }
   const Vector<TSShapeInstance::DecalObjectInstance*>& getDecalObjects() const { return decalObjects; }
   const Box3F& getBounds() const { return bounds; }
   const Point3F& getCenter() const { return center; }
   F32 getRadius() const { return radius; }
   S32 getCurrentObjectDetail() const { return currentObjectDetail; }
   F32 getCurrentIntraDetail() const { return currentIntraDetail; }

   // The generator breakShape draws from (default-seeded at start-up).
   static MRandomR250& random();

private:
   // A node breakShape has still to break: the part its objects may join
   // (null: none) and the probabilities of its level (probDepth entries).
   struct BreakStep
   {
      S32 node;
      TSPartInstance* current;
      const F32* probShatter;
      const F32* probBreak;
      S32 probDepth;
   };
   static void breakNode(TSShapeInstance* source, const BreakStep& step, Vector<BreakStep>& stack,
                         Vector<TSPartInstance*>& list);
   void computePolyCounts();

   TSShapeInstance* sourceShape;
   Box3F bounds;
   Point3F center = Point3F(0, 0, 0);
   F32 radius = 0.0f;
   Vector<S32> polyCounts; // the first details' counts; the rest are 0
   bool mPolyCountsDone = false;
   S32 numDetails = 0;
   S32 currentObjectDetail = 0;
   F32 currentIntraDetail = 1.0f;
   Vector<TSShapeInstance::MeshObjectInstance*> meshObjects;
   Vector<TSShapeInstance::DecalObjectInstance*> decalObjects;
};
