// FrustumCuller: a small value object telling whether a box is in view and
// which of the view's side planes it still straddles, for code that culls
// many boxes hierarchically (chunk trees, replicators, units). A parent's
// result is the plane mask its children need: 0 means wholly inside every
// tested plane, -1 outside. Bit i (0..3) selects side plane i (left, right,
// top, bottom, facing into the view); FarMask the far-distance test against
// the sky's visible distance.
#pragma once

#include "math/mBox.h"
#include "math/mMatrix.h"
#include "math/mPlane.h"
#include "math/mPoint.h"

class SceneState;

class FrustumCuller
{
public:
   static constexpr U32 NumSidePlanes = 4;
   static constexpr S32 SidePlanesMask = 0x0F;
   static constexpr S32 FarMask = 0x40;
   // The far distance when the scene has no sky.
   static constexpr F32 DefaultFarDistance = 1000.0f;

   // Builds the culler from the device's current projection frustum and
   // world matrix and the client scene graph's sky.
   void init(SceneState* state);
   // The same from explicit values: the camera transform (camera to world),
   // the frustum on the near plane, the far distance and whether the pass
   // is mirrored.
   void setup(const MatrixF& cameraToWorld, F32 left, F32 right, F32 bottom, F32 top, F32 nearPlane,
              F32 farDistance, bool mirrored);

   // -1 when the box is outside; otherwise the bits of mask for the planes the
   // box straddles, plus FarMask when asked and the box may reach beyond the
   // far distance. expand widens the outside test of the side planes only.
   S32 testBox(const Point3F& minPoint, const Point3F& maxPoint, S32 mask, F32 expand = 0.0f) const;
   S32 testBox(const Box3F& box, S32 mask, F32 expand = 0.0f) const
   {
      return testBox(box.minExtents, box.maxExtents, mask, expand);
   }
   // Distance from the camera to the box's nearest point (0 inside it).
   F32 getBoxDist(const Point3F& minPoint, const Point3F& maxPoint) const;

   SceneState* getSceneState() const { return mSceneState; }
   const Point3F& getCamPos() const { return mCamPos; }
   F32 getFarDistance() const { return mFarDistance; }
   const PlaneF& getPlane(U32 index) const { return mClipPlane[index]; }
   const PlaneF& getFarPlane() const { return mFarPlane; }

private:
   SceneState* mSceneState = nullptr;
   Point3F mCamPos;
   F32 mFarDistance = DefaultFarDistance;
   U32 mNumClipPlanes = NumSidePlanes;
   PlaneF mClipPlane[NumSidePlanes];
   PlaneF mFarPlane;
};
