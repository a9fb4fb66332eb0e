// TSStatic: one shape file placed in the scene as a fixed, unsimulated
// object (props, buildings, trees, island shapes). It has no datablock and
// no tick: it loads its shape by name, collides through the shape's
// "Collision-" details (hulls through the shape's convex hull
// accelerators), answers ray casts through its "LOS-" details, draws at the
// detail its distance calls for, and carries the lighting options to
// clients. Every static shape is ghosted to every client (scope-always).
//
// Update (after the scene object's empty part), every time:
//   16 floats  object-to-world transform     3 floats  scale
//   string     shape name (at most 255 characters)
//   flag       LightingMask: the lighting options block (SceneObject)
//
// Derived classes (animated statics, the game's island and tree shapes)
// reuse loading, collision and drawing and may replace renderObject.
#pragma once

#include "collision/convex.h"
#include "core/resManager.h"
#include "sim/sceneObject.h"

#include <memory>

class TSShape;
class TSShapeInstance;
class TSStatic;

// One collision hull of a TSStatic: a collision detail's accelerator.
class TSStaticConvex : public Convex
{
public:
   static constexpr U32 Type = 5;
   TSStaticConvex() { mConvexType = Type; }

   const MatrixF& getTransform() override;
   Box3F getBoundingBox(const MatrixF& matrix, const Point3F& scale) const override;
   Box3F getBoundingBox() const override;
   Point3F support(const Point3F& direction) const override;
   void getFeatures(const MatrixF& matrix, const Point3F& direction,
                    ConvexFeature* feature) override;
   void getPolyList(AbstractPolyList* list) override;

   TSStatic* pStatic = nullptr;
   const MatrixF* nodeTransform = nullptr; // null: the hull sits at the object's origin
   S32 hullId = 0;                         // index into the owner's collision details
   Box3F box;                              // object space

private:
   // The accelerator vertex farthest along v (the first one on ties).
   S32 supportVertex(const Point3F& v) const;
   MatrixF mTransformCache;
};

class TSStatic : public SceneObject
{
public:
   typedef SceneObject Parent;
   DECLARE_CONOBJECT(TSStatic);
   static void registerFields();

   enum MaskBits : U32
   {
      LightingMask = 0x2,
   };

   TSStatic();
   ~TSStatic() override;

   bool onAdd() override;
   void onRemove() override;
   // On the server the whole state goes out again.
   void afterFieldEdit() override;

   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;

   void collectConvexes(const Box3F& box, Convex* convex) override;
   bool buildPolyList(AbstractPolyList* list, const Box3F& box, const SphereF& sphere) override;
   bool castRay(const Point3F& start, const Point3F& end, RayInfo* info) override;

   // Once per state: culled by visibility (reflection passes excepted), fog
   // and detail, then drawn.
   bool prepareRender(SceneState* state, U32 stateKey, U32 startZone, bool modifyBaseState) override;
   // Draws the shape instance under the render transform and scale.
   using SceneObject::renderObject;
   virtual void renderObject(SceneState* state);

   TSShapeInstance* getShapeInstance() const { return mShapeInstance.get(); }
   TSShape* getShape() const;
   const Vector<S32>& getCollisionDetails() const { return mCollisionDetails; }
   const Vector<S32>& getLOSDetails() const { return mLOSDetails; }

   StringTableEntry mShapeName = nullptr;

protected:
   friend class TSStaticConvex;

   Convex mConvexList;
   Resource<TSShape> mShape;
   std::unique_ptr<TSShapeInstance> mShapeInstance;
   Vector<S32> mCollisionDetails;
   Vector<S32> mLOSDetails;

};
