// CloudLayer: one of the sky's up to three cloud layers, a shallow dome of
// 5 x 5 points above the camera drawn with a scrolling texture that fades
// out towards its rim (the edge alphas). Cloud storms make the layers come
// in one after another as a soft patch drifting in along the wind, or go
// out the same way in reverse; the storm state is shared by every layer of
// every sky in the program (only one sky's clouds storm at a time).
//
// Distances are fractions of the class-wide cloud radius R, which the sky
// sets whenever it rebuilds its geometry. Elapsed time counts 32 ms ticks.
// Main thread only.
#pragma once

#include "gfx/texture/gfxTextureHandle.h"
#include "math/mPlane.h"
#include "math/mPoint.h"

class CloudLayer
{
public:
   static constexpr U32 GridSize = 5;
   static constexpr U32 NumPoints = GridSize * GridSize;
   static constexpr U32 TickMs = 32;

   enum StormState
   {
      StormNone = 0,
      StormComingIn = 1,
      StormGoingOut = 2,
   };

   // The shared storm state.
   struct Shared
   {
      F32 radius = 1.0f;
      bool stormActive = false;
      S32 currentLayer = 3;
      bool axisX = true;
      U32 layerCount = 0;
      F32 fadeSpeed = 0.0f;
      U32 state = StormNone;
      bool filling = false;
      bool thinning = false;
   };
   static Shared& shared() { return smShared; }
   static void setRadius(F32 radius) { smShared.radius = radius; }

   CloudLayer();

   void setTexture(const GFXTexHandle& texture) { mTexture = texture; }
   const GFXTexHandle& getTexture() const { return mTexture; }
   void setHeights(F32 center, F32 inner, F32 outer);
   void setSpeed(const Point2F& speed) { mSpeed = speed; }
   const Point2F& getSpeed() const { return mSpeed; }
   // Builds the grid for the current radius and the edge alphas.
   void setPoints();

   // Advances the scroll (and the storm on its current layer) to timeMs and
   // draws the layer clipped by the four planes; false when nothing was
   // drawn (no texture, or above the current storm layer).
   bool render(U32 timeMs, U32 layer, U32 layerCount, const PlaneF planes[4]);

   // Starts a storm on all layers: state StormComingIn or StormGoingOut.
   static void setStormState(U32 state, U32 layerCount);
   // Sets this layer's storm start from its scroll speed (speed e and fade
   // speed f per tick).
   void startStorm(F32 speed, F32 fadeSpeed);

   // --- what the sky's tests and the drawing read --------------------------------------
   const Point3F& getPoint(U32 index) const { return mPoints[index]; }
   F32 getAlpha(U32 index) const { return mAlpha[index]; }
   F32 getStormAlpha(U32 index) const { return mStormAlpha[index]; }
   F32 getStormTargetAlpha(U32 index) const { return mStormTargetAlpha[index]; }
   const Point2F& getOffset() const { return mOffset; }
   void setOffset(const Point2F& offset) { mOffset = offset; }
   const Point2F& getStormPosition() const { return mStormPosition; }
   const Point2F& getStormVelocity() const { return mStormVelocity; }
   F32 getElapsedTicks() const { return mElapsedTicks; }

   // One step of the scroll: the elapsed ticks since the last time and the
   // texture offset moved and wrapped into 0..1.
   void advance(U32 timeMs);
   // The storm's step on its current layer.
   void updateStorm();

private:
   void calcAlpha();
   void calcStormAlpha();
   void draw(const PlaneF planes[4]);

   Point3F mPoints[NumPoints];
   Point2F mSpeed{1.0f, 1.0f};
   F32 mCenterHeight = 0.5f;
   F32 mInnerHeight = 0.45f;
   F32 mOuterHeight = 0.4f;
   F32 mAlpha[NumPoints] = {};
   U32 mLastTime = 0;
   F32 mElapsedTicks = 1.0f;
   Point2F mOffset{0.0f, 0.0f};
   Point2F mTexCoords[NumPoints];
   Point2F mTexScale{1.0f, 1.0f};
   GFXTexHandle mTexture;
   Point2F mStormPosition{0.0f, 0.0f};
   Point2F mStormVelocity{0.0f, 0.0f};
   F32 mStormAlpha[NumPoints];
   F32 mStormTargetAlpha[NumPoints] = {};

   static Shared smShared;
};
