// Sky: drawing. The screen is first filled with the fog colour; then, around
// the camera, the sky box (its side faces cut at the lower band height),
// the cloud layers (cut below the lines of sight to the band at the box
// edge) and the fog bands. Storms advance here, once per drawn frame.
#include "console/sim.h"
#include "gfx/gfxDevice.h"
#include "gfx/primBuilder.h"
#include "gfx/renderInstance/renderInstMgr.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/windingClipper.h"
#include "terrain/sky.h"

#include <algorithm>
#include <cmath>

namespace
{
// Number of points in each ring. They lie an eighth of pi apart, so the last, at 16 * pi / 8,
// falls on the first again and closes the ring.
constexpr U32 BanSteps = 17;

// The corners are clip-space coordinates, so they span the screen only while the world and
// projection matrices are both identity, as renderObject sets them before the call.
void drawScreenQuad(F32 depth)
{
   GFX::primBegin(GFXTriangleFan, 4);
   GFX::primVertex3f(-1.0f, -1.0f, depth);
   GFX::primVertex3f(-1.0f, 1.0f, depth);
   GFX::primVertex3f(1.0f, 1.0f, depth);
   GFX::primVertex3f(1.0f, -1.0f, depth);
   GFX::primEnd();
}
} // namespace

// A repeated call with the last state and key does nothing, so the sky is not queued twice for
// that pair. The result is false on every path, whether or not an instance was queued.
bool Sky::prepareRender(SceneState* state, U32 key, U32, bool)
{
   if (getLastState() == state && getLastStateKey() == key)
      return false;
   // Recorded before the visibility test, so a hidden sky is not tested again for the same pair.
   setLastState(state, key);
   if (!state->isObjectVisible(this))
      return false;
   gRenderInstManager.addObjectInst(this, state, RenderInst::Sky);
   return false;
}

// The projection and viewport are saved on entry and put back after drawing, and each world matrix
// push has its pop. A return added in between would leave the device with the sky's matrices. The
// box and the bands ignore depth, so the order of the steps decides what covers what.
void Sky::renderObject(SceneState* state, RenderInst*)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device || !state)
      return;
   const MatrixF projection = device->getProjectionMatrix();
   const RectI viewport = device->getViewport();

   // 1. The fog colour over the whole screen, at the far depth.
   device->pushWorldMatrix();
   device->setWorldMatrix(MatrixF());
   device->setProjectionMatrix(MatrixF());
   device->disableShaders();
   device->setRenderState(GFXRSLighting, 0);
   device->setTexture(0, nullptr);
   device->setTextureStageState(0, GFXTSSColorOp, GFXTOPDisable);
   device->setRenderState(GFXRSZEnable, 1);
   // With depth writes off, the fill leaves the depth buffer as it was.
   device->setRenderState(GFXRSZWriteEnable, 0);
   device->setRenderState(GFXRSAlphaBlendEnable, 0);
   device->setRenderState(GFXRSSrcBlend, GFXBlendOne);
   device->setRenderState(GFXRSDestBlend, GFXBlendZero);
   device->setRenderState(GFXRSCullMode, GFXCullNone);
   GFX::primColorI(mFogColorBytes);
   drawScreenQuad(1.0f);
   device->popWorldMatrix();
   SceneGraph* graph = getSceneManager();
   // A missing scene graph counts as not reflecting, which lets the two choices below use graph
   // without a null test of their own.
   const bool reflecting = graph && graph->isReflectPass();
   device->setProjectionMatrix(reflecting ? graph->getNonClipProjection() : projection);

   // 2. The sky around the camera.
   const Point3F camera = reflecting ? graph->getSavedCameraMatrix().getPosition() : state->getCameraPosition();
   device->pushWorldMatrix();
   MatrixF world = device->getWorldMatrix();
   MatrixF toCamera;
   // Box and band points are relative to the camera; this translation carries them along with it,
   // so walking does not bring the viewer closer to the sky.
   toCamera.setPosition(camera);
   world.mul(toCamera);
   device->setWorldMatrix(world);
   device->setRenderState(GFXRSZEnable, 1);
   device->setRenderState(GFXRSAlphaBlendEnable, 0);

   // 3. The geometry follows the visible distance used.
   if (visibleDistanceUsed() != mLastVisDistance)
      updateGeometry();
   // 4. The bands.
   const Bans bans = bansForCamera(camera.z);
   // 5. The box.
   if (bans.capAlpha < 1.0f || mNumFogVolumes == 0)
      renderSkyBox(bans);
   // 6. The clouds.
   if ((bans.capAlpha < 1.0f || camera.z > mFogLine) && cloudsOn() && mStormCloudsOn && skyOn())
      renderClouds(bans);
   // 7. The bands over them.
   if (!mNoRenderBans)
   {
      // Must run first: it stores the ring and skirt points that renderBans reads.
      calcBanPoints(bans);
      renderBans(bans);
   }
   device->setRenderState(GFXRSAlphaBlendEnable, 0);
   device->setRenderState(GFXRSZEnable, 1);
   device->setRenderState(GFXRSZWriteEnable, 1);
   device->popWorldMatrix();
   device->setProjectionMatrix(projection);
   device->setViewport(viewport);

   // 8. The fog volumes and storms.
   if (mFogVolumesChanged)
   {
      // unpackUpdate raises the flag when it clears storm percentages. The two storm steps below
      // copy the volumes themselves and do not need it.
      copyFogVolumesToScene();
      mFogVolumesChanged = false;
   }
   if (mStormFogOn)
   {
      // An init block can lower mNumFogVolumes and leave current as it was, so the index is
      // checked before it is used. State 0 means the volume has no storm step to make.
      if (mFogStorm.current >= 0 && mFogStorm.current < S32(mNumFogVolumes) &&
          mFogVolumeStorms[mFogStorm.current].state != 0)
         updateFog();
      if (mRealFog.show)
         updateRealFog();
   }
}

// Faces 0 to 3 are the sides, 4 the top and 5 the bottom. Side k uses points k, k + 1, k + 6 and k
// + 5, so side 3 needs entries 4 and 9 to repeat corners 0 and 5. A face without a texture handle
// is skipped even in solid colour, and the screen fill shows there.
void Sky::renderSkyBox(const Bans& bans)
{
   GFXDevice* device = GFXDevice::getActive();
   device->setRenderState(GFXRSZEnable, 0);
   device->setRenderState(GFXRSZWriteEnable, 0);
   device->setRenderState(GFXRSCullMode, GFXCullNone);
   device->setRenderState(GFXRSAlphaBlendEnable, 0);
   const bool textured = mSkyTexturesOn && skyOn();
   device->setTextureStageState(0, GFXTSSColorOp, textured ? GFXTOPModulate : GFXTOPDisable);
   // Clamping keeps the linear filter from blending in the texture's opposite edge, which would
   // show as lines where faces meet.
   device->setSamplerStateCached(0, GFXSAMPAddressU, GFXAddressClamp);
   device->setSamplerStateCached(0, GFXSAMPAddressV, GFXAddressClamp);
   device->setSamplerStateCached(0, GFXSAMPMinFilter, GFXTextureFilterLinear);
   device->setSamplerStateCached(0, GFXSAMPMagFilter, GFXTextureFilterLinear);
   const ColorI color = textured ? ColorI(255, 255, 255, 255) : mSolidFillBytes;

   auto drawFan = [&](U32 face, const Point3F* points, const Point2F* coords, U32 count) {
      device->setTexture(0, textured ? mSkyHandle[face].get() : nullptr);
      GFX::primBegin(GFXTriangleFan, count);
      GFX::primColorI(color);
      for (U32 i = 0; i < count; ++i)
      {
         GFX::primTexCoord2f(coords[i].x, coords[i].y);
         GFX::primVertex3fv(points[i]);
      }
      GFX::primEnd();
   };
   const bool belowHorizon = bans.low < mHorizonHeight;
   // The top face: upper corners 3, 2, 1, 0.
   if (mSkyHandle[4] && (belowHorizon || bans.capAlpha < 1.0f))
   {
      const Point3F points[4] = {mPoints[3], mPoints[2], mPoints[1], mPoints[0]};
      drawFan(4, points, mTexCoord, 4);
   }
   if (mRenderBoxBottom && mSkyHandle[5] && belowHorizon)
   {
      const Point3F points[4] = {mPoints[5], mPoints[6], mPoints[7], mPoints[8]};
      drawFan(5, points, mTexCoord, 4);
   }
   if (!belowHorizon)
      return;
   const F32 top = mHalfSize, bottom = -mHalfSize;
   for (U32 k = 0; k < 4; ++k)
   {
      if (!mSkyHandle[k])
         continue;
      // Cutting a polygon can add points, so the buffer has room for more than the four corners.
      Point3F points[SGUtil::MaxWindingPoints] = {mPoints[k], mPoints[k + 1], mPoints[k + 6], mPoints[k + 5]};
      U32 count = 4;
      F32 lowV = mTexCoord[2].y;
      if (!mNoRenderBans)
      {
         SGUtil::clipToPlane(points, count, PlaneF(0.0f, 0.0f, 1.0f, -bans.low));
         if (count < 3)
            continue;
         F32 clippedBottom = top;
         for (U32 i = 0; i < count; ++i)
            clippedBottom = std::min(clippedBottom, points[i].z);
         // The share of the face's height that is left. With a half size of 100 and a cut at -20
         // it is (100 + 20) / 200 = 0.6, so the texture is cropped with the face instead of
         // squeezed.
         lowV = (top - clippedBottom) / (std::fabs(top) + std::fabs(bottom));
      }
      // u runs along the face from corner k, v down from its top.
      const Point3F edge = mPoints[k + 1] - mPoints[k];
      const F32 length = edge.len();
      Point2F coords[SGUtil::MaxWindingPoints];
      for (U32 i = 0; i < count; ++i)
      {
         // Projects the point onto the top edge: 0 at corner k, 1 at the next. For an edge of 200
         // and a point 50 along it, 10000 / 40000 = 0.25.
         const F32 along = length > 0.0f ? mDot(points[i] - mPoints[k], edge) / (length * length) : 0.0f;
         const F32 u = mTexCoord[0].x + (mTexCoord[1].x - mTexCoord[0].x) * along;
         coords[i] = Point2F(u, points[i].z >= top ? mTexCoord[0].y : lowV);
      }
      drawFan(k, points, coords, count);
   }
}

void Sky::renderClouds(const Bans& bans)
{
   const F32 angle = std::atan2(bans.low, mHalfSize);
   const F32 s = std::sin(angle), c = std::cos(angle);
   // Each plane passes through the camera and tilts up towards one side of the box. With a half
   // size of 100 and low at 20, the first holds the point x = -100, z = 20, since s * -100 + c *
   // 20 is 0.
   const PlaneF planes[4] = {PlaneF(s, 0.0f, c, 0.0f), PlaneF(-s, 0.0f, c, 0.0f), PlaneF(0.0f, s, c, 0.0f),
                             PlaneF(0.0f, -s, c, 0.0f)};
   // A negative preference becomes 0 before the unsigned conversion, which would otherwise turn it
   // into a huge count.
   const U32 count = std::min<U32>(mNumCloudLayers, U32(std::max(0, numCloudLayersPref())));
   const U32 now = Sim::getCurrentTime();
   for (U32 i = 0; i < count; ++i)
      mCloudLayers[i].render(now, i, mNumCloudLayers, planes);
}

void Sky::calcBanPoints(const Bans& bans)
{
   const F32 h = mHalfSize;
   // The ring lies on a sphere of radius h: for h = 100 and low = 60 the radius is 80. The max
   // keeps the root real when low lies beyond the sphere.
   const F32 lowRadius = h * std::sqrt(std::max(0.0f, 1.0f - (bans.low / h) * (bans.low / h)));
   const F32 highRatio = std::clamp(bans.high / h, 0.0f, 1.0f);
   const F32 highRadius = h * std::sqrt(1.0f - highRatio * highRatio);
   for (U32 i = 0; i < BanSteps; ++i)
   {
      const F32 a = F32(i) * F32(M_PI) / 8.0f;
      mBanPoints[0][i] = Point3F(lowRadius * std::cos(a), lowRadius * std::sin(a), bans.low);
      mBanPoints[1][i] = Point3F(highRadius * std::cos(a), highRadius * std::sin(a), bans.high);
   }
   const F32 z = bans.low - 1.0f;
   mSkirt[0] = Point3F(-h, h, z);
   mSkirt[1] = Point3F(-h, 0.0f, z);
   for (U32 i = 0; i < 5; ++i)
      mSkirt[2 + i] = Point3F(mBanPoints[0][i].x, mBanPoints[0][i].y, z);
   mSkirt[7] = Point3F(0.0f, h, z);
}

// The strip fades from opaque at the lower ring to lowAlpha at the upper one, and the cap starts
// from that same alpha, so no edge shows where they meet.
void Sky::renderBans(const Bans& bans)
{
   GFXDevice* device = GFXDevice::getActive();
   device->setRenderState(GFXRSZEnable, 0);
   device->setRenderState(GFXRSZWriteEnable, 0);
   device->setTexture(0, nullptr);
   device->setTextureStageState(0, GFXTSSColorOp, GFXTOPDisable);
   device->setRenderState(GFXRSAlphaBlendEnable, 1);
   device->setRenderState(GFXRSSrcBlend, GFXBlendSrcAlpha);
   device->setRenderState(GFXRSDestBlend, GFXBlendInvSrcAlpha);
   const ColorI fog = mFogColorBytes;
   auto color = [&](F32 alpha) {
      // Clamped first, because converting a float outside the U8 range is undefined.
      GFX::primColor4i(fog.red, fog.green, fog.blue, U8(std::clamp(alpha, 0.0f, 1.0f) * 255.0f));
   };
   if (mHorizonHeight > bans.low)
   {
      GFX::primBegin(GFXTriangleStrip, BanSteps * 2);
      for (U32 i = 0; i < BanSteps; ++i)
      {
         color(1.0f);
         GFX::primVertex3fv(mBanPoints[0][i]);
         color(bans.lowAlpha);
         GFX::primVertex3fv(mBanPoints[1][i]);
      }
      GFX::primEnd();
   }
   // The extra vertex is the centre; the ring's repeated point closes the fan.
   GFX::primBegin(GFXTriangleFan, BanSteps + 1);
   color(bans.capAlpha);
   GFX::primVertex3fv(mTopCenter);
   color(bans.lowAlpha);
   for (U32 i = 0; i < BanSteps; ++i)
      GFX::primVertex3fv(mBanPoints[1][i]);
   GFX::primEnd();
   for (U32 quarter = 0; quarter < 4; ++quarter)
   {
      // The same eight points serve all four quarters, turned about the vertical axis; a quarter
      // turn takes (-h, h) to (-h, -h).
      const F32 a = F32(quarter) * F32(M_PI) / 2.0f;
      const F32 s = std::sin(a), c = std::cos(a);
      GFX::primBegin(GFXTriangleFan, 8);
      color(1.0f);
      for (const Point3F& p : mSkirt)
         GFX::primVertex3f(p.x * c - p.y * s, p.x * s + p.y * c, p.z);
      GFX::primEnd();
   }
}
