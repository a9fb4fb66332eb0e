/*
 * Draws a cloud texture scrolling over a grid of points, clipped to four planes, and takes a storm
 * through the layers one at a time by scaling each point's alpha. setHeights takes effect when
 * setPoints next rebuilds the grid and its alphas. For a storm, setStormState comes before
 * startStorm, which reads the state, the scroll speed and the points. render then advances the
 * scroll, updates the storm on the current layer alone and draws. Storm phase and current layer
 * sit in smShared, so finishing one layer hands over to the next.
 */
#include "terrain/cloudLayer.h"

#include "gfx/gfxDevice.h"
#include "gfx/primBuilder.h"
#include "sceneGraph/windingClipper.h"

#include <algorithm>
#include <cmath>

CloudLayer::Shared CloudLayer::smShared;

namespace
{
// A corner of a cloud cell as the clipper carries it.
struct CloudVertex
{
   Point3F point;
   Point2F texCoord;
   F32 alpha = 0.0f;
   F32 stormAlpha = 0.0f;
};

F32 wrapUnit(F32 value)
{
   return value - std::floor(value);
}

F32 clampUnit(F32 value)
{
   return std::clamp(value, 0.0f, 1.0f);
}
} // namespace

CloudLayer::CloudLayer()
{
   std::fill(std::begin(mStormAlpha), std::end(mStormAlpha), 1.0f);
}

void CloudLayer::setHeights(F32 center, F32 inner, F32 outer)
{
   mCenterHeight = center;
   mInnerHeight = inner;
   mOuterHeight = outer;
}

void CloudLayer::setPoints()
{
   const F32 r = smShared.radius;
   for (U32 i = 0; i < GridSize; ++i)
      for (U32 j = 0; j < GridSize; ++j)
      {
         const bool outer = i == 0 || j == 0 || i == GridSize - 1 || j == GridSize - 1;
         const bool center = i == GridSize / 2 && j == GridSize / 2;
         const F32 height = center ? mCenterHeight : outer ? mOuterHeight : mInnerHeight;
         // Heights are shares of the radius, and the points lie half a radius apart: j = 0, 2, 4
         // gives x = -r, 0, r.
         mPoints[i * GridSize + j] = Point3F(r * 0.5f * F32(j) - r, r - r * 0.5f * F32(i), height * r);
      }
   calcAlpha();
}

void CloudLayer::calcAlpha()
{
   const F32 r = smShared.radius;
   for (U32 k = 0; k < NumPoints; ++k)
   {
      const Point3F& p = mPoints[k];
      // Only the horizontal distance counts: 0.7 of the radius gives 0.6, the centre's 1.3 becomes
      // 1, and a full radius gives 0.3, which drops to 0.
      F32 a = 1.3f - std::sqrt(p.x * p.x + p.y * p.y) / r;
      if (a < 0.4f)
         a = 0.0f;
      else if (a > 0.8f)
         a = 1.0f;
      mAlpha[k] = a;
   }
}

void CloudLayer::advance(U32 timeMs)
{
   // The first call, with no earlier time, counts as one tick; after that the unsigned subtraction
   // stays right when the millisecond counter wraps.
   mElapsedTicks = mLastTime ? F32(timeMs - mLastTime) / F32(TickMs) : 1.0f;
   mLastTime = timeMs;
   // Texture addressing wraps, so dropping whole units is invisible and keeps the offset small
   // however long the layer scrolls.
   mOffset = Point2F(wrapUnit(mOffset.x + mSpeed.x * mElapsedTicks),
                     wrapUnit(mOffset.y + mSpeed.y * mElapsedTicks));
   for (U32 i = 0; i < GridSize; ++i)
      for (U32 j = 0; j < GridSize; ++j)
         mTexCoords[i * GridSize + j] = Point2F(F32(j) * mTexScale.x + mOffset.x,
                                                F32(i) * mTexScale.y + mOffset.y);
}

bool CloudLayer::render(U32 timeMs, U32 layer, U32 layerCount, const PlaneF planes[4])
{
   (void)layerCount;
   // Comes before the early returns so that an undrawn layer keeps scrolling and updateStorm finds
   // this call's mElapsedTicks.
   advance(timeMs);
   if (!mTexture)
      return false;
   if (smShared.stormActive && S32(layer) > smShared.currentLayer)
      return false;
   if (smShared.stormActive && S32(layer) == smShared.currentLayer)
      updateStorm();
   draw(planes);
   return true;
}

void CloudLayer::draw(const PlaneF planes[4])
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device)
      return;
   device->setTexture(0, mTexture);
   device->setTextureStageState(0, GFXTSSColorOp, GFXTOPModulate);
   device->setSamplerStateCached(0, GFXSAMPAddressU, GFXAddressWrap);
   device->setSamplerStateCached(0, GFXSAMPAddressV, GFXAddressWrap);
   device->setRenderState(GFXRSZEnable, 0);
   device->setRenderState(GFXRSZWriteEnable, 0);
   device->setRenderState(GFXRSAlphaBlendEnable, 1);
   device->setRenderState(GFXRSSrcBlend, GFXBlendSrcAlpha);
   device->setRenderState(GFXRSDestBlend, GFXBlendInvSrcAlpha);

   auto position = [](const CloudVertex& v) { return v.point; };
   auto lerp = [](const CloudVertex& a, const CloudVertex& b, F32 s) {
      CloudVertex v;
      v.point = a.point + (b.point - a.point) * s;
      v.texCoord = a.texCoord + (b.texCoord - a.texCoord) * s;
      v.alpha = a.alpha + (b.alpha - a.alpha) * s;
      v.stormAlpha = a.stormAlpha + (b.stormAlpha - a.stormAlpha) * s;
      return v;
   };
   for (U32 i = 0; i < GridSize - 1; ++i)
      for (U32 j = 0; j < GridSize - 1; ++j)
      {
         const U32 k = i * GridSize + j;
         const U32 corners[4] = {k, k + GridSize, k + GridSize + 1, k + 1};
         CloudVertex cell[SGUtil::MaxWindingPoints];
         U32 count = 4;
         for (U32 c = 0; c < 4; ++c)
            cell[c] = {mPoints[corners[c]], mTexCoords[corners[c]], mAlpha[corners[c]],
                       mStormAlpha[corners[c]]};
         // Each plane cuts what the one before left, and a cell cut away completely ends the loop.
         for (U32 p = 0; p < 4 && count; ++p)
            SGUtil::clipWinding(cell, count, planes[p], position, lerp);
         if (count < 3)
            continue;
         GFX::primBegin(GFXTriangleFan, count);
         for (U32 c = 0; c < count; ++c)
         {
            GFX::primColor4f(1.0f, 1.0f, 1.0f, clampUnit(cell[c].alpha * cell[c].stormAlpha));
            GFX::primTexCoord2f(cell[c].texCoord.x, cell[c].texCoord.y);
            GFX::primVertex3fv(cell[c].point);
         }
         GFX::primEnd();
      }

   device->setRenderState(GFXRSAlphaBlendEnable, 0);
   device->setRenderState(GFXRSZEnable, 1);
   device->setRenderState(GFXRSZWriteEnable, 1);
}

// --- storms -------------------------------------------------------------------------------

void CloudLayer::setStormState(U32 state, U32 layerCount)
{
   smShared.stormActive = true;
   smShared.state = state;
   smShared.layerCount = layerCount;
   // A storm coming in climbs from layer 0; one going out works down from the last layer and thins
   // it first.
   if (state == StormComingIn)
   {
      smShared.filling = false;
      smShared.thinning = false;
      smShared.currentLayer = 0;
   }
   else
   {
      smShared.thinning = true;
      smShared.filling = false;
      smShared.currentLayer = S32(layerCount) - 1;
   }
}

void CloudLayer::startStorm(F32 speed, F32 fadeSpeed)
{
   const F32 r2 = 2.0f * smShared.radius;
   const F32 sx = mSpeed.x, sy = mSpeed.y;
   const F32 c = sx != 0.0f ? sy / sx : 0.0f;
   if (std::fabs(sx) >= std::fabs(sy))
   {
      smShared.axisX = true;
      const F32 g = sx < 0.0f ? -r2 : r2;
      // Scroll speed (2, 1) gives c = 0.5: the storm starts at (2r, r) and moves by (-speed,
      // -speed / 2) per tick, straight towards the centre.
      mStormPosition = Point2F(g, c * g);
      mStormVelocity = Point2F(g > 0.0f ? -speed : speed, c * g > 0.0f ? -(c * speed) : c * speed);
   }
   else
   {
      smShared.axisX = false;
      const F32 g = sy < 0.0f ? r2 : -r2;
      mStormPosition = Point2F(c * g, g);
      // A layer scrolling straight along y (c = 0) has no x drift.
      const F32 vx = c != 0.0f ? speed / c : 0.0f;
      mStormVelocity = Point2F(c * g > 0.0f ? -vx : vx, g > 0.0f ? -speed : speed);
   }
   smShared.fadeSpeed = fadeSpeed;
   // These match what calcStormAlpha gives for a storm at the origin, so a thinned layer shows no
   // jump when the storm starts to move off.
   for (U32 k = 0; k < NumPoints; ++k)
      mStormTargetAlpha[k] = clampUnit(1.0f - mPoints[k].len() / smShared.radius);
   // Going out starts at the centre but keeps the velocity, so the storm leaves on the side
   // opposite to its entry.
   if (smShared.state == StormGoingOut)
      mStormPosition = Point2F(0.0f, 0.0f);
}

void CloudLayer::updateStorm()
{
   if (!smShared.filling && !smShared.thinning)
   {
      mStormPosition = mStormPosition + mStormVelocity * mElapsedTicks;
      const F32 p = smShared.axisX ? mStormPosition.x : mStormPosition.y;
      const F32 v = smShared.axisX ? mStormVelocity.x : mStormVelocity.y;
      const F32 r2 = 2.0f * smShared.radius;
      if (smShared.state == StormGoingOut)
      {
         // Once the storm is more than 2r past the centre this layer is done; the next one down
         // begins by thinning, and going below layer 0 ends the storm.
         if ((v > 0.0f && p > r2) || (v < 0.0f && p < -r2))
         {
            --smShared.currentLayer;
            smShared.stormActive = smShared.currentLayer >= 0;
            if (smShared.stormActive)
               smShared.thinning = true;
            return;
         }
      }
      else if ((v > 0.0f && p > 0.0f) || (v < 0.0f && p < 0.0f))
         smShared.filling = true;
   }
   calcStormAlpha();
}

void CloudLayer::calcStormAlpha()
{
   const F32 step = mElapsedTicks * smShared.fadeSpeed;
   if (smShared.filling)
   {
      bool full = true;
      for (F32& alpha : mStormAlpha)
      {
         alpha = std::min(1.0f, alpha + step);
         full = full && alpha >= 1.0f;
      }
      if (full)
      {
         // With three layers the index runs 0, 1, 2, and reaching 3 ends the storm.
         ++smShared.currentLayer;
         smShared.stormActive = smShared.currentLayer < S32(smShared.layerCount);
         smShared.filling = false;
      }
   }
   else if (smShared.thinning)
   {
      bool reached = true;
      for (U32 k = 0; k < NumPoints; ++k)
      {
         // A point already under its target is lifted to it at once, so thinning ends when all
         // points sit on their targets.
         mStormAlpha[k] = std::max(mStormTargetAlpha[k], mStormAlpha[k] - step);
         reached = reached && mStormAlpha[k] <= mStormTargetAlpha[k];
      }
      if (reached)
         smShared.thinning = false;
   }
   else
   {
      // Height counts here: a point 0.3r straight above the storm gets 0.7, and one a radius or
      // more away gets 0.
      const Point3F storm(mStormPosition.x, mStormPosition.y, 0.0f);
      for (U32 k = 0; k < NumPoints; ++k)
         mStormAlpha[k] = clampUnit(1.0f - (mPoints[k] - storm).len() / smShared.radius);
   }
}
