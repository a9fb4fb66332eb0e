// The foliage replicator's drawing: the quad-tree walk against the culler's
// five planes, the shader constants, the debug boxes and the placement
// rings shown while the editor is active.
//
// Vertex shader constants (registers of four floats, the named value
// first): 0-3 the transposed projection, 4-7 the transposed world matrix;
// 8 sway time, common sway rate, light time, light rate; 9 SwayMagSide,
// SwayMagFront, MinSwayTime, MaxSwayTime; 10 SwayMagFront; 11 light time,
// light rate; 12 the brightness amplitude; 13 the mid brightness; 14 the
// fade distance; 15 the camera position. Pixel shader register 1:
// GroundAlpha. Texture stage 0 the billboard, stage 1 the fade texture.
#include "game/fx/fxFoliageReplicator.h"

#include "console/console.h"
#include "editor/editorFlag.h"
#include "gfx/gfxDevice.h"
#include "gfx/primBuilder.h"
#include "gfx/renderInstance/renderInstMgr.h"
#include "platform/platformTimer.h"
#include "sceneGraph/frustumCuller.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneState.h"

#include <algorithm>
#include <cmath>

// --- culler -------------------------------------------------------------------------------------

void fxFoliageCuller::setup(const MatrixF& cameraToWorld, F32 left, F32 right, F32 bottom, F32 top,
                            F32 nearDistance, F32 distance)
{
   // The planes are built in world space. The near rectangle grows in proportion to distance: with
   // the near plane at 0.1 and a distance of 60 the scale is 600, so a left edge of -0.1 becomes
   // -60. The corners have y = distance because the camera looks along its own +y axis.
   mCamera = cameraToWorld.getPosition();
   const F32 scale = nearDistance > 0.0f ? distance / nearDistance : 0.0f;
   Point3F corners[4] = {{left * scale, distance, top * scale},
                         {left * scale, distance, bottom * scale},
                         {right * scale, distance, top * scale},
                         {right * scale, distance, bottom * scale}};
   // Starting at the camera makes the bounds enclose the whole view pyramid, apex included, once
   // the four far corners are added.
   mBounds = Box3F(mCamera, mCamera);
   for (Point3F& corner : corners)
   {
      cameraToWorld.mulPointInPlace(corner);
      mBounds.extend(corner);
   }
   buildFrustumPlanes(mPlanes, mCamera, corners[0], corners[1], corners[2], corners[3]);
}

bool fxFoliageCuller::isBoxVisible(const Box3F& box, const MatrixF& transform) const
{
   // A cheap test of axis-aligned boxes comes first. It compares box with the world-space bounds
   // directly, so box must already be in world space; transform only supplies the axes used below.
   if (!box.isOverlapped(mBounds))
      return false;
   MatrixF toObject = transform;
   toObject.inverse();
   // The box starts inside out so that the first corner replaces both extents.
   Box3F local(Point3F(F32_MAX, F32_MAX, F32_MAX), Point3F(-F32_MAX, -F32_MAX, -F32_MAX));
   // Bits 0, 1 and 2 of i pick the high x, y and z: i = 5 gives high x, low y, high z. All eight
   // corners are needed because a rotation can make any of them the extreme one.
   for (U32 i = 0; i < 8; ++i)
   {
      Point3F corner((i & 1) ? box.maxExtents.x : box.minExtents.x,
                     (i & 2) ? box.maxExtents.y : box.minExtents.y,
                     (i & 4) ? box.maxExtents.z : box.minExtents.z);
      toObject.mulPointInPlace(corner);
      local.extend(corner);
   }
   // The box is now aligned with the object's axes and encloses the original. Under a rotation it
   // can only come out larger, so the error is towards drawing too much, not towards dropping
   // visible foliage.
   Point3F centre = (local.minExtents + local.maxExtents) * 0.5f;
   const Point3F half = (local.maxExtents - local.minExtents) * 0.5f;
   Point3F axes[3] = {{half.x, 0, 0}, {0, half.y, 0}, {0, 0, half.z}};
   // The centre moves as a point and the half axes as vectors, since the translation must not be
   // added to the axes.
   transform.mulPointInPlace(centre);
   for (Point3F& axis : axes)
      transform.mulVectorInPlace(axis);
   for (const PlaneF& plane : mPlanes)
   {
      const Point3F n(plane.x, plane.y, plane.z);
      // The reach is how far the box extends from its centre along the plane normal. With half
      // sizes (2, 3, 1), no rotation and normal (0.6, 0.8, 0) it is 1.2 + 2.4 + 0 = 3.6, so a
      // centre at -4 is rejected and one at -3 kept. This relies on normals that point into the
      // view; a box that just touches a plane from outside counts as outside.
      const F32 reach = std::fabs(mDot(n, axes[0])) + std::fabs(mDot(n, axes[1])) + std::fabs(mDot(n, axes[2]));
      if (plane.distToPlane(centre) <= -reach)
         return false;
   }
   // Passing every plane does not prove that the box is in view: one beside an edge of the pyramid
   // can pass as well, which costs only an extra draw.
   return true;
}

void fxFoliageCuller::renderBox(const Box3F& box, const ColorF& colour) const
{
   const F32 low = box.minExtents.z;
   // Only the drawn height is scaled, not the box that is tested: from z 10 to 14 a factor of 0.5
   // puts the top at 12.
   const F32 high = low + mBoxHeightFactor * (box.maxExtents.z - low);
   const Point3F& a = box.minExtents;
   const Point3F& b = box.maxExtents;
   const Point3F faces[6][4] = {
       {{a.x, a.y, low}, {b.x, a.y, low}, {b.x, b.y, low}, {a.x, b.y, low}},
       {{a.x, a.y, high}, {b.x, a.y, high}, {b.x, b.y, high}, {a.x, b.y, high}},
       {{a.x, a.y, low}, {b.x, a.y, low}, {b.x, a.y, high}, {a.x, a.y, high}},
       {{a.x, b.y, low}, {b.x, b.y, low}, {b.x, b.y, high}, {a.x, b.y, high}},
       {{a.x, a.y, low}, {a.x, b.y, low}, {a.x, b.y, high}, {a.x, a.y, high}},
       {{b.x, a.y, low}, {b.x, b.y, low}, {b.x, b.y, high}, {b.x, a.y, high}}};
   for (const auto& face : faces)
   {
      GFX::primBegin(GFXLineStrip, 5);
      GFX::primColorF(colour);
      // The fifth vertex repeats the first (4 % 4 = 0) and closes the outline.
      for (U32 i = 0; i < 5; ++i)
         GFX::primVertex3fv(face[i % 4]);
      GFX::primEnd();
   }
}

// --- scene --------------------------------------------------------------------------------------

bool fxFoliageReplicator::prepareRender(SceneState* state, U32 stateKey, U32, bool)
{
   if (!state)
      return false;
   FrustumCuller culler;
   culler.init(state);
   if (culler.testBox(getWorldBox(), 0x5f) == 31)
      return false;
   // The same state and key mean that this object was already handled in this pass, so it is not
   // queued twice. The pair is stored before the visibility test, so a failed test is not repeated
   // either.
   if (getLastState() == state && getLastStateKey() == stateKey)
      return false;
   setLastState(state, stateKey);
   if (state->isObjectVisible(this))
      gRenderInstManager.addObjectInst(this, state, RenderInst::Foliage);
   // The result is false on every path; drawing happens later, when the queued instance reaches
   // renderObject.
   return false;
}

// Makes the same decisions as renderNode, but with its own stack and without touching the device.
// A rejected node drops its whole subtree, so a node's box must enclose those of its children.
U32 fxFoliageReplicator::countVisibleTriangles(const fxFoliageCuller& culler) const
{
   U32 triangles = 0;
   std::vector<const fxFoliageQuadNode*> stack;
   if (!mNodes.empty())
      stack.push_back(mNodes.front().get());
   while (!stack.empty())
   {
      const fxFoliageQuadNode* node = stack.back();
      stack.pop_back();
      if (!culler.isBoxVisible(node->box, getRenderTransform()))
         continue;
      triangles += node->level == 0 ? node->triangleCount : 0;
      for (const fxFoliageQuadNode* child : node->children)
         if (child)
            stack.push_back(child);
   }
   return triangles;
}

// Runs once to draw the leaves and, for debugging, a second time to draw boxes only. Null children
// are accepted, so callers need not test for them.
void fxFoliageReplicator::renderNode(const fxFoliageQuadNode* node, bool debugPass)
{
   if (!node)
      return;
   if (!mCuller.isBoxVisible(node->box, getRenderTransform()))
   {
      // The children of a rejected node are not visited, so a box in this colour marks where the
      // walk stopped.
      if (debugPass)
         mCuller.renderBox(node->box, ColorF(1.0f, 0.8f, 0.1f, 1.0f));
      return;
   }
   if (debugPass)
      mCuller.renderBox(node->box, ColorF(0.0f, 1.0f, 0.1f, 1.0f));
   if (node->level > 0)
   {
      for (const fxFoliageQuadNode* child : node->children)
         renderNode(child, debugPass);
      return;
   }
   // All leaves share one index buffer and each draws its own range of it. The vertex range covers
   // the whole buffer, so a leaf's indices may point anywhere in it.
   if (!debugPass && node->triangleCount > 0)
      GFXDevice::getActive()->drawIndexedPrimitive(GFXTriangleList, 0, U32(mVertices.size()),
                                                   node->startIndex, node->triangleCount);
}

void fxFoliageReplicator::setShaderConstants(SceneState* state, F32 dt)
{
   const Fields& f = mFields;
   GFXDevice* device = GFXDevice::getActive();
   // Each call advances the clocks, so call this once per drawn frame. They stand still while the
   // foliage is hidden.
   mSwayTime += mSwayRate * dt;
   mLightTime += mLightRate * dt;
   // Luminance 0.7 to 1.0 gives mid 0.85 and amplitude 0.15, so mid plus or minus amplitude spans
   // the configured range.
   const F32 mid = (f.minLuminance + f.maxLuminance) * 0.5f;
   const F32 amplitude = f.maxLuminance - mid;
   // The matrices are whatever the device holds now, so any temporary world matrix must be popped
   // before this call.
   MatrixF projection = device->getProjectionMatrix();
   projection.transpose();
   MatrixF world = device->getWorldMatrix();
   world.transpose();
   device->setVertexShaderConstF(0, projection.m, 4);
   device->setVertexShaderConstF(4, world.m, 4);
   const Point3F& camera = state->getCameraPosition();
   // Row k lands in register 8 + k, so the order of the rows is part of the contract with the
   // shader. The fade distance in row 6 is 50 + 10 = 60 with the default fields.
   const F32 registers[8][4] = {{mSwayTime, mSwayRate, mLightTime, mLightRate},
                                {f.swayMagSide, f.swayMagFront, f.minSwayTime, f.maxSwayTime},
                                {f.swayMagFront, 0, 0, 0},
                                {mLightTime, mLightRate, 0, 0},
                                {amplitude, 0, 0, 0},
                                {mid, 0, 0, 0},
                                {f.viewDistance + f.fadeInRegion, 0, 0, 0},
                                {camera.x, camera.y, camera.z, 0}};
   device->setVertexShaderConstF(8, registers[0], 8);
   const F32 pixel[4] = {f.groundAlpha, 0, 0, 0};
   device->setPixelShaderConstF(1, pixel, 1);
}

void fxFoliageReplicator::renderObject(SceneState* state, RenderInst*)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device || !state)
      return;
   if (!mReplicationRequested)
   {
      Con::warnf("fxFoliageReplicator::renderObject - tried to render a non replicated "
                 "fxFoliageReplicator; replicating it now...");
      // This must precede the test of the placed count and buffers below, so that foliage placed
      // here can appear in the same frame.
      replicateClient();
   }
   const U32 now = Platform::getVirtualTime();
   // The unsigned difference stays right when the millisecond counter wraps. The last time starts
   // at 0, so the first step covers all the virtual time so far.
   const F32 dt = F32(now - mLastRenderTime) / 1000.0f;
   mLastRenderTime = now;
   // The rings come before the early return, so they show even when nothing was placed or the
   // foliage is hidden.
   renderPlacementArea(dt);
   if (mPlacedCount == 0 || mFields.hideFoliage || !mVertexBuffer || !mIndexBuffer)
      return;
   setShaderConstants(state, dt);
   device->setRenderState(GFXRSAlphaBlendEnable, true);
   device->setRenderState(GFXRSSrcBlend, GFXBlendSrcAlpha);
   device->setRenderState(GFXRSDestBlend, GFXBlendInvSrcAlpha);
   device->setRenderState(GFXRSAlphaTestEnable, true);
   device->setRenderState(GFXRSAlphaFunc, GFXCmpGreater);
   // The cutoff is scaled to a byte: 0.2 becomes 51, and only pixels with a higher alpha are
   // drawn.
   device->setRenderState(GFXRSAlphaRef, U8(mFields.alphaCutoff * 255.0f));
   device->setRenderState(GFXRSCullMode, GFXCullNone);
   device->setShader(mShader);
   device->setTexture(0, mTexture);
   device->setTexture(1, mFadeTexture);
   for (U32 stage : {0u, 1u})
      device->setTextureStageState(stage, GFXTSSColorOp, GFXTOPModulate);
   // Clamping makes fade coordinates beyond either end repeat the edge texel instead of wrapping
   // round to the opposite end of the fade.
   device->setSamplerStateCached(1, GFXSAMPAddressU, GFXAddressClamp);
   device->setSamplerStateCached(1, GFXSAMPAddressV, GFXAddressClamp);
   device->setCurrentVertexBuffer(mVertexBuffer);
   device->setPrimitiveBuffer(mIndexBuffer);
   if (mFields.useCulling)
   {
      // Nodes beyond the fade distance need no drawing, and the scene's visible distance may be
      // shorter still: 40 against 60 culls at 40.
      const F32 distance = std::min(gClientSceneGraph ? gClientSceneGraph->getVisibleDistance() : 0.0f,
                                    mFields.viewDistance + mFields.fadeInRegion);
      const F64* frustum = state->getBaseZoneState().frustum;
      // The camera matrix maps world to camera, while the culler needs the opposite direction.
      MatrixF cameraToWorld = state->getCameraMatrix();
      cameraToWorld.inverse();
      mCuller.setup(cameraToWorld, F32(frustum[0]), F32(frustum[1]), F32(frustum[2]), F32(frustum[3]),
                    F32(state->getNearPlane()), distance);
      renderNode(mNodes.empty() ? nullptr : mNodes.front().get(), false);
      if (mFields.useDebugInfo)
      {
         // Textures and shaders go off first so that the boxes show in their plain vertex colours.
         // This pass comes last because the leaves need both.
         for (U32 stage : {0u, 1u})
            device->setTextureStageState(stage, GFXTSSColorOp, GFXTOPDisable);
         device->disableShaders();
         renderNode(mNodes.front().get(), true);
      }
   }
   else
      device->drawIndexedPrimitive(GFXTriangleList, 0, U32(mVertices.size()), 0, U32(mIndices.size()) / 3);
   device->setRenderState(GFXRSAlphaBlendEnable, false);
   device->setRenderState(GFXRSAlphaTestEnable, false);
   for (U32 stage : {0u, 1u})
      device->setTextureStageState(stage, GFXTSSColorOp, GFXTOPDisable);
   device->disableShaders();
}

// --- placement rings ----------------------------------------------------------------------------

void fxFoliageReplicator::renderPlacementArea(F32 dt)
{
   if (!isEditingMission() || !mFields.showPlacementArea)
      return;
   GFXDevice* device = GFXDevice::getActive();
   device->pushWorldMatrix();
   // The rings are built around the origin in object space, so they follow the object's position
   // and rotation.
   device->multWorldMatrix(getTransform());
   for (U32 stage : {0u, 1u})
      device->setTextureStageState(stage, GFXTSSColorOp, GFXTOPDisable);
   device->setRenderState(GFXRSAlphaBlendEnable, true);
   device->setRenderState(GFXRSSrcBlend, GFXBlendSrcAlpha);
   device->setRenderState(GFXRSDestBlend, GFXBlendInvSrcAlpha);
   device->setRenderState(GFXRSAlphaTestEnable, true);
   const Fields& f = mFields;
   // One non-zero radius is enough to draw a ring; with the other at zero it flattens into an
   // upright sheet.
   if (f.outerRadiusX != 0 || f.outerRadiusY != 0)
      renderPlacementRing(F32(U32(f.outerRadiusX)), F32(U32(f.outerRadiusY)));
   if (f.innerRadiusX != 0 || f.innerRadiusY != 0)
      renderPlacementRing(F32(U32(f.innerRadiusX)), F32(U32(f.innerRadiusY)));
   device->popWorldMatrix();
   // The start of the ramp moves one degree per millisecond, which makes the fade appear to
   // rotate: from 350, a 16 ms frame leads to 366 and wraps to 6.
   mRampAngle = S32(std::fmod(F32(mRampAngle) + dt * 1000.0f, 360.0f));
}

void fxFoliageReplicator::renderPlacementRing(F32 rx, F32 ry)
{
   const F32 half = F32(mFields.placementAreaHeight) / 2.0f;
   ColorF colour = mFields.placementColour;
   // 360 one-degree steps of two vertices each make 720; a change to the step must change this
   // count too.
   GFX::primBegin(GFXTriangleStrip, 720);
   for (S32 i = mRampAngle; i < mRampAngle + 360; ++i)
   {
      // Alpha climbs from 0 at the ramp angle to 359/360 one turn later, so the seam travels with
      // the ramp.
      colour.alpha = F32(i - mRampAngle) / 360.0f;
      GFX::primColorF(colour);
      // The negated angle runs clockwise seen from above: i = 90 gives the point (0, -ry).
      const F32 t = -F32(i) * 3.14159265f / 180.0f;
      GFX::primVertex3f(rx * std::cos(t), ry * std::sin(t), -half);
      GFX::primVertex3f(rx * std::cos(t), ry * std::sin(t), half);
   }
   GFX::primEnd();
}
