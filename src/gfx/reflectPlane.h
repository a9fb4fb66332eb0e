// ReflectPlane: the plane of a water surface or mirror and the render
// target its reflection is drawn into. It computes the two matrices of the
// reflection pass: the camera mirrored about the plane, and a projection
// whose near plane is the reflection plane itself (oblique near-plane
// clipping), so that nothing below the water or behind the mirror leaks in.
#pragma once

#include "gfx/texture/gfxTextureHandle.h"
#include "math/mMatrix.h"
#include "math/mPlane.h"

class ReflectPlane
{
public:
   static constexpr U32 DefaultTextureSize = 512;

   ReflectPlane() = default;

   // A blank size x size render target with one level.
   void setupTexture(U32 size);
   GFXTexHandle& getTexture() { return mTexture; }
   U32 getTextureSize() const { return mTextureSize; }

   void setPlane(const PlaneF& plane) { mPlane = plane; }
   const PlaneF& getPlane() const { return mPlane; }

   // The camera matrix mirrored about the plane: its axes reflected as
   // directions, its position as a point.
   MatrixF getReflectionMatrix(const MatrixF& camera) const;
   // The active device's projection with its near plane moved onto the
   // reflection plane, for the model-view matrix of the reflected pass.
   MatrixF getFrustumClipProj(const MatrixF& modelView) const;

private:
   PlaneF mPlane;
   GFXTexHandle mTexture;
   U32 mTextureSize = DefaultTextureSize;
};
