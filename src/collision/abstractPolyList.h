// The collision subsystem's front door: the polygon lists through which
// every object answers "what are your polygons near here" (container
// searches, collision, shadows, lighting).
//
// An object emits into whatever list the caller hands it, in this order:
//   1. the caller sets the object (setObject) and its transform and scale
//      (setTransform); points and planes are carried into list space by
//      mBaseMatrix x transform after the scale;
//   2. addPoint for each point (keeping the indices) and, optionally,
//      addPlane; isInterestedInPlane lets it skip faces the list will not want;
//   3. per face: begin, vertex for each index in winding order, one of the
//      three plane forms, end.
// The concrete lists differ only in what they keep: ClippedPolyList (the
// part inside a set of clip planes), EarlyOutPolyList (whether anything is
// inside), ConcretePolyList (everything), OptimizedPolyList (everything, with
// shared points and planes). Movers gather the convex pieces near them with
// the working lists of convex.h. Lists are reused between queries and are
// not shared between threads.
#pragma once

#include "math/mBox.h"
#include "math/mMatrix.h"
#include "math/mPlane.h"
#include "math/mPoint.h"
#include "math/mathUtils.h"

class SceneObject;

class AbstractPolyList
{
public:
   AbstractPolyList() = default;
   virtual ~AbstractPolyList() = default;
   AbstractPolyList(const AbstractPolyList&) = delete;
   AbstractPolyList& operator=(const AbstractPolyList&) = delete;

   // --- what the caller sets ----------------------------------------------------------------
   void setObject(SceneObject* object) { mCurrentObject = object; }
   void setBaseTransform(const MatrixF& base) { mBaseMatrix = base; }
   // The emitting object's transform and scale.
   void setTransform(const MatrixF* transform, const Point3F& scale);
   // Faces whose list-space normal does not point against n are of no interest.
   void setInterestNormal(const Point3F& n);

   // --- what an object emits ----------------------------------------------------------------
   // The eight corners and six outward faces of a box, face k with surface key k.
   void addBox(const Box3F& box);

   virtual bool isEmpty() const = 0;
   // The list index of the point, scaled and transformed.
   virtual U32 addPoint(const Point3F& p) = 0;
   // The index of the transformed plane in the list's plane table.
   virtual U32 addPlane(const PlaneF& plane) = 0;
   virtual void begin(U32 material, U32 surfaceKey) = 0;
   // The open polygon's plane: one added before, ...
   virtual void plane(U32 planeIndex) = 0;
   // ... one given in object space, ...
   virtual void plane(const PlaneF& plane) = 0;
   // ... or the plane through three of its vertices (list space).
   virtual void plane(U32 v1, U32 v2, U32 v3) = 0;
   virtual void vertex(U32 vertexIndex) = 0;
   virtual void end() = 0;
   virtual bool getMapping(MatrixF*, Box3F*) { return false; }
   virtual bool isInterestedInPlane(const PlaneF& plane);
   virtual bool isInterestedInPlane(U32 planeIndex);
   // An entry of the plane table (list space).
   virtual const PlaneF& getIndexedPlane(U32 index) = 0;

   SceneObject* mCurrentObject = nullptr;
   MatrixF mBaseMatrix;
   MatrixF mTransformMatrix;
   // mBaseMatrix x mTransformMatrix.
   MatrixF mMatrix;
   Point3F mScale{1.0f, 1.0f, 1.0f};
   PlaneTransformer mPlaneTransformer;
   bool mInterestNormalRegistered = false;
   Point3F mInterestNormal;

protected:
   // p scaled, then carried by mMatrix (as MatrixF::mulPoint, inline: every
   // point of every query passes here).
   Point3F toListSpace(const Point3F& p) const
   {
      const F32* m = mMatrix.m;
      const F32 x = p.x * mScale.x, y = p.y * mScale.y, z = p.z * mScale.z;
      return Point3F(m[0] * x + m[1] * y + m[2] * z + m[3], m[4] * x + m[5] * y + m[6] * z + m[7],
                     m[8] * x + m[9] * y + m[10] * z + m[11]);
   }
};
