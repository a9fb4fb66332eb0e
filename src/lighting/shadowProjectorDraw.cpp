// The shadow projector's two passes: the shape drawn from the light into the
// shadow texture, and the receivers drawn with the texture projected on
// them (multiplied into what the scene drew there).
//
// Shader constants (vertex c / pixel c registers):
//   builder:  c4 (d + projection distance, d, 1 / d); pixel c1 (1, 0, 0, 0)
//   receiver: c0-c3 projection x view x world x shadow-to-world (transposed),
//             c4-c7 identity, c8 (d + projection distance, d, 1 / d),
//             c9 and pixel c0 (o, o, w, 1 / w) with o = 1.25 / (w - 1) of
//             the region, in the page's texture coordinates,
//             c10 (bias, 0.0005), c12 (0, -1, 0); pixel c3 the shadow colour,
//             pixel c4 the region's scale and offset on the page (the
//             shadow's own coordinates in 0..1 to the page's), pixel c5 the
//             least and greatest page coordinates that sample only texels
//             of the region.
#include "lighting/shadowProjector.h"

#include "collision/concretePolyList.h"
#include "game/shapeBase/shapeBase.h"
#include "gfx/gfxDevice.h"
#include "gfx/materials/shaderData.h"
#include "gfx/primBuilder.h"
#include "lighting/lxDRLSystem.h"
#include "lighting/sceneLight.h"
#include "shapes/tsShapeInstance.h"
#include "sim/container.h"

#include <algorithm>
#include <bit>

namespace
{
constexpr F32 kReceiverDepthBias = -0.00002f;
constexpr F32 kReceiverSlopeBias = -0.06f;

GFXShader* programFor(ShaderData* shader)
{
   if (!shader)
      return nullptr;
   if (!shader->getShader())
      shader->initShader();
   return shader->getShader();
}

void putVertexConst(GFXDevice* device, U32 reg, F32 x, F32 y, F32 z, F32 w)
{
   const F32 values[4] = {x, y, z, w};
   device->setVertexShaderConstF(reg, values, 1);
}

void putPixelConst(GFXDevice* device, U32 reg, F32 x, F32 y, F32 z, F32 w)
{
   const F32 values[4] = {x, y, z, w};
   device->setPixelShaderConstF(reg, values, 1);
}

void putVertexMatrix(GFXDevice* device, U32 reg, const MatrixF& matrix)
{
   MatrixF transposed = matrix;
   transposed.transpose();
   device->setVertexShaderConstF(reg, transposed.m, 4);
}

// World-space triangles of the shape to the shadow texture's clip space:
// shadow x and z over d give clip x and y; (y + d) / (2d + projection
// distance) the depth.
struct TextureSpace
{
   MatrixF worldToShadow;
   F32 radius;
   F32 depthScale;

   Point3F toClip(const Point3F& world) const
   {
      Point3F s;
      worldToShadow.mulPoint(world, s);
      return Point3F(s.x / radius, -s.z / radius, (s.y + radius) * depthScale);
   }
};

// Every polygon of at least 3 points (vertexStart, vertexCount) as fans
// from its first point, all in one white triangle list: one buffer and one
// draw. emit(poly, k) gives the k-th point of a polygon (texture
// coordinate and vertex).
template <class Polys, class Emit> void drawFansAsOneList(const Polys& polys, Emit&& emit)
{
   U32 total = 0;
   for (const auto& poly : polys)
      if (poly.vertexCount >= 3)
         total += (poly.vertexCount - 2) * 3;
   if (total == 0)
      return;
   GFX::primBegin(GFXTriangleList, total);
   GFX::primColor4f(1, 1, 1, 1);
   for (const auto& poly : polys)
      for (U32 k = 1; k + 1 < poly.vertexCount; ++k)
      {
         emit(poly, 0);
         emit(poly, k);
         emit(poly, k + 1);
      }
   GFX::primEnd();
}

// The list's points, each moved into the texture's clip space once; their
// bounds (clip x, y) widen low and high.
void drawPolyList(const ConcretePolyList& list, const TextureSpace& space,
                  Vector<Point3F>& clipPoints, Point2F& low, Point2F& high)
{
   clipPoints.setSize(list.mVertexList.size());
   for (U32 i = 0; i < list.mVertexList.size(); ++i)
   {
      clipPoints[i] = space.toClip(list.mVertexList[i]);
      low.x = std::min(low.x, clipPoints[i].x);
      low.y = std::min(low.y, clipPoints[i].y);
      high.x = std::max(high.x, clipPoints[i].x);
      high.y = std::max(high.y, clipPoints[i].y);
   }
   drawFansAsOneList(list.mPolyList, [&](const PolyListPoly& poly, U32 k)
                     { GFX::primVertex3fv(clipPoints[list.mIndexList[poly.vertexStart + k]]); });
}

// The world-space polygons of an instance's current detail, placed by
// transform and scale; false when it draws nothing.
bool gatherPolys(TSShapeInstance* instance, const MatrixF& transform, const Point3F& scale,
                 ConcretePolyList& list)
{
   if (!instance || instance->getCurrentDetail() < 0)
      return false;
   list.setTransform(&transform, scale);
   instance->buildPolyList(&list, instance->getCurrentDetail());
   return true;
}

// fn(instance, transform) for the shape and each of its mounted images.
template <class Fn> void forEachPlacedInstance(ShapeBase* shape, Fn&& fn)
{
   fn(shape->getShapeInstance(), shape->getRenderTransform());
   for (U32 slot = 0; slot < ShapeBase::MaxMountedImages; ++slot)
   {
      const ShapeBase::MountedImage& image = shape->getImageSlot(slot);
      if (!image.dataBlock || !image.shapeInstance)
         continue;
      MatrixF placed;
      shape->getRenderImageTransform(slot, &placed);
      fn(image.shapeInstance.get(), placed);
   }
}

// The shadow colour of strength g for a light colour: each channel
// g x (c + (1 - c) x 0.8), alpha g.
void putShadowColour(GFXDevice* device, const ColorF& light, F32 g)
{
   F32 colour[4];
   for (U32 c = 0; c < 3; ++c)
   {
      const F32 channel = (&light.red)[c];
      colour[c] = std::clamp(g * (channel + (1.0f - channel) * 0.8f), 0.0f, 1.0f);
   }
   colour[3] = g;
   device->setPixelShaderConstF(3, colour, 1);
}

// Pixel c4 and c5: where the slot's region lies on its page, in the page's
// texture coordinates, and the bounds that keep samples half a texel
// inside it (the neighbouring regions belong to other shadows).
void putRegion(GFXDevice* device, const lxShadowTextureHandle& slot)
{
   const F32 pageW = F32(std::max(1u, slot.texture.getWidth()));
   const F32 pageH = F32(std::max(1u, slot.texture.getHeight()));
   const RectI& r = slot.region;
   const F32 left = F32(r.point.x) / pageW, top = F32(r.point.y) / pageH;
   const F32 width = F32(r.extent.x) / pageW, height = F32(r.extent.y) / pageH;
   putPixelConst(device, 4, width, height, left, top);
   putPixelConst(device, 5, left + 0.5f / pageW, top + 0.5f / pageH,
                 left + width - 0.5f / pageW, top + height - 0.5f / pageH);
}

// The polygons of an instance's current detail as fans in the shadow
// space (the receivers' vertex layout).
void drawInstanceInShadowSpace(TSShapeInstance* instance, const MatrixF& transform,
                               const Point3F& scale, const MatrixF& worldToShadow)
{
   ConcretePolyList list;
   if (!gatherPolys(instance, transform, scale, list))
      return;
   drawFansAsOneList(list.mPolyList, [&](const PolyListPoly& poly, U32 k)
                     {
                        Point3F point;
                        worldToShadow.mulPoint(list.mVertexList[list.mIndexList[poly.vertexStart + k]],
                                               point);
                        GFX::primTexCoord2f(poly.plane.x, poly.plane.z);
                        GFX::primVertex3fv(point);
                     });
}

void drawShapeInShadowSpace(ShapeBase* shape, const MatrixF& worldToShadow)
{
   forEachPlacedInstance(shape, [&](TSShapeInstance* instance, const MatrixF& transform)
                         { drawInstanceInShadowSpace(instance, transform, shape->getScale(),
                                                     worldToShadow); });
}
} // namespace

void lxShadowProjector::drawSelfShadow(F32 distance, F32 strength)
{
   GFXDevice* device = GFXDevice::getActive();
   GFXShader* program = programFor(mShadowShader);
   if (!program)
      return;
   const F32 near = distance * 0.25f;
   const F32 g = std::clamp(mShadowIntensity * strength * 0.25f, 0.0f, 1.0f) *
                 std::clamp((1.0f - near * near) * 1.5f, 0.0f, 1.0f);
   device->setRenderState(GFXRSCullMode, GFXCullCCW);
   device->setSamplerStateCached(0, GFXSAMPMagFilter, GFXTextureFilterPoint);
   device->setSamplerStateCached(0, GFXSAMPMinFilter, GFXTextureFilterPoint);
   device->setShader(program);
   putShadowColour(device, mLight->color, g);
   drawShapeInShadowSpace(mParentObject, mWorldToShadow);
   if (mShadowDTSShadow)
   {
      Vector<SceneObject*> around;
      gClientContainer.findObjects(mShadowWorldBox, ShapeBaseObjectType, around);
      for (SceneObject* object : around)
         if (object != mParentObject)
            if (auto* shape = dynamic_cast<ShapeBase*>(object))
               drawShapeInShadowSpace(shape, mWorldToShadow);
   }
   for (U32 stage = 1; stage < 4; ++stage)
      device->setTexture(stage, nullptr);
   for (U32 stage = 4; stage >= 1; --stage)
      device->setTextureStageState(stage, GFXTSSColorOp, GFXTOPDisable);
}

void lxShadowProjector::drawShapeMeshes(ShapeBase* shape, const MatrixF& worldToShadow)
{
   const TextureSpace space{worldToShadow, mRadius,
                            1.0f / (2.0f * mRadius + mShadowProjectionDistance)};
   Point2F low(1e30f, 1e30f), high(-1e30f, -1e30f);
   forEachPlacedInstance(shape, [&](TSShapeInstance* instance, const MatrixF& transform)
                         {
                            mShapePolys.clear();
                            if (gatherPolys(instance, transform, shape->getScale(), mShapePolys))
                               drawPolyList(mShapePolys, space, mClipPoints, low, high);
                         });
   // Clip x is shadow x over d, clip y is -z over d.
   mCover.minX = low.x * mRadius;
   mCover.maxX = high.x * mRadius;
   mCover.minZ = -high.y * mRadius;
   mCover.maxZ = -low.y * mRadius;
}

namespace
{
// One Sutherland-Hodgman step: the polygon `in` cut to the side of an
// axis (0: x, 2: z) where sign x (value - bound) <= 0, into out.
template <class Vertex>
void cutAgainst(const Vector<Vertex>& in, U32 axis, F32 bound, F32 sign, Vector<Vertex>& out)
{
   out.clear();
   for (U32 i = 0; i < in.size(); ++i)
   {
      const Vertex& a = in[i];
      const Vertex& b = in[(i + 1) % in.size()];
      const F32 da = sign * ((&a.position.x)[axis] - bound);
      const F32 db = sign * ((&b.position.x)[axis] - bound);
      if (da <= 0.0f)
         out.push_back(a);
      if ((da < 0.0f && db > 0.0f) || (da > 0.0f && db < 0.0f))
      {
         Vertex cut = a;
         cut.position = a.position + (b.position - a.position) * (da / (da - db));
         out.push_back(cut);
      }
   }
}
} // namespace

void lxShadowProjector::cutReceiversToCover()
{
   mCutPolys.clear();
   mCutVertices.clear();
   if (mCover.minX > mCover.maxX || mCover.minZ > mCover.maxZ)
      return;
   const F32 margin = 4.0f * mRadius / F32(std::max(1, mTextureSlot.region.extent.x));
   const F32 bounds[4][3] = {{0, mCover.minX - margin, -1}, {0, mCover.maxX + margin, 1},
                             {2, mCover.minZ - margin, -1}, {2, mCover.maxZ + margin, 1}};
   for (const ReceiverPoly& poly : mReceiverPolys)
   {
      if (poly.vertexCount < 3)
         continue;
      Vector<ReceiverVertex>* from = &mCutScratch[0];
      Vector<ReceiverVertex>* to = &mCutScratch[1];
      from->clear();
      for (U32 k = 0; k < poly.vertexCount; ++k)
         from->push_back(mReceiverVertices[poly.vertexStart + k]);
      for (const auto& [axis, bound, sign] : bounds)
      {
         cutAgainst(*from, U32(axis), bound, sign, *to);
         std::swap(from, to);
      }
      if (from->size() < 3)
         continue;
      ReceiverPoly piece = poly;
      piece.vertexStart = mCutVertices.size();
      piece.vertexCount = from->size();
      for (const ReceiverVertex& vertex : *from)
         mCutVertices.push_back(vertex);
      mCutPolys.push_back(piece);
   }
}

void lxShadowProjector::drawShadowTexture()
{
   GFXDevice* device = GFXDevice::getActive();
   GFXShader* builder = programFor(mBuilderShader);
   if (!device || !builder)
      return;
   ++mTextureDrawCount;
   const RectI viewport = device->getViewport();
   const MatrixF projection = device->getProjectionMatrix();
   device->pushActiveRenderTarget();
   device->pushDepthStencil();
   device->setRenderTarget(mTextureSlot.texture);
   device->setDepthStencil(getSharedDepthTarget());
   device->setViewport(mTextureSlot.region); // the clear keeps to it too
   device->clear(GFXDevice::ClearTarget | GFXDevice::ClearZBuffer,
                 mMode == 0 ? ColorI(0, 0, 0, 255) : ColorI(0, 0, 255, 255), 1.0f, 0);
   device->pushWorldMatrix();
   device->setWorldMatrix(MatrixF());
   device->setProjectionMatrix(MatrixF());
   device->setRenderState(GFXRSCullMode, GFXCullNone);
   device->setRenderState(GFXRSLighting, 0);
   device->setRenderState(GFXRSAlphaBlendEnable, 1);
   device->setRenderState(GFXRSZEnable, 1);
   device->setRenderState(GFXRSZWriteEnable, 1);
   device->setRenderState(GFXRSSrcBlend, GFXBlendOne);
   device->setRenderState(GFXRSDestBlend, GFXBlendZero);
   device->setTextureStageState(0, GFXTSSColorOp, GFXTOPDisable);
   device->setShader(builder);
   putVertexConst(device, 4, mRadius + mShadowProjectionDistance, mRadius, mInvRadius, 0);
   putPixelConst(device, 1, 1, 0, 0, 0);
   drawShapeMeshes(mParentObject, mWorldToShadow);
   device->disableShaders();
   device->popWorldMatrix();
   device->setProjectionMatrix(projection);
   device->popDepthStencil();
   device->popActiveRenderTarget();
   device->setViewport(viewport);
}

void lxShadowProjector::drawReceivers(F32 distance, F32 strength)
{
   GFXDevice* device = GFXDevice::getActive();
   // Mode 0 is the one whose shadow shader is "ShadowShader_1_1".
   const bool fast =
      mFastPartitionShader && lxDRLSystem::getFormats().shadowTargetNotFloat && mMode != 0;
   GFXShader* program = programFor(fast ? mFastPartitionShader : mShadowShader);
   if (!device || !program)
      return;
   ++mReceiverPassCount;
   const F32 g = std::clamp(mShadowIntensity * strength * 0.25f, 0.0f, 1.0f);
   const F32 w = F32(std::max(2, mTextureSlot.region.extent.x));
   const F32 o = 1.25f / (w - 1.0f) * w / F32(std::max(1u, mTextureSlot.texture.getWidth()));
   const Box3F& box = mParentObject->getWorldBox();
   const Point3F centre = box.getCenter();
   const F32 reach = (box.maxExtents - centre).len() * mShadowSphereAdjust;
   const F32 bias = mShadowBias * reach * reach;

   device->pushWorldMatrix();
   device->setRenderState(GFXRSCullMode, GFXCullNone);
   device->setRenderState(GFXRSLighting, 0);
   device->setRenderState(GFXRSAlphaBlendEnable, 1);
   device->setRenderState(GFXRSZEnable, 1);
   device->setRenderState(GFXRSZWriteEnable, 0);
   device->setRenderState(GFXRSSrcBlend, GFXBlendDestColor);
   device->setRenderState(GFXRSDestBlend, GFXBlendZero);
   device->setRenderState(GFXRSAlphaTestEnable, 1);
   device->setRenderState(GFXRSAlphaFunc, GFXCmpGreater);
   device->setRenderState(GFXRSAlphaRef, 0);
   // The receivers lie on the surfaces they were cut from, drawn already
   // through other transforms: pulled towards the camera as decals are, so
   // that the depth test keeps them.
   device->setRenderState(GFXRSDepthBias, std::bit_cast<U32>(kReceiverDepthBias));
   device->setRenderState(GFXRSSlopeScaleDepthBias, std::bit_cast<U32>(kReceiverSlopeBias));
   device->setTextureStageState(0, GFXTSSColorOp, GFXTOPModulate);
   device->setTexture(0, mTextureSlot.texture);
   if (!fast && mMode != 0)
   {
      device->setSamplerStateCached(0, GFXSAMPMagFilter, GFXTextureFilterPoint);
      device->setSamplerStateCached(0, GFXSAMPMinFilter, GFXTextureFilterPoint);
      device->setTextureStageState(1, GFXTSSColorOp, GFXTOPDisable);
   }
   device->setShader(program);
   putPixelConst(device, 0, o, o, w, 1.0f / w);
   putVertexConst(device, 9, o, o, w, 1.0f / w);
   putVertexConst(device, 12, 0, -1, 0, 0);
   putShadowColour(device, mLight->color, g);
   putRegion(device, mTextureSlot);
   MatrixF toScreen;
   toScreen.mul(device->getProjectionMatrix(), device->getWorldMatrix());
   toScreen.mul(mShadowToWorld);
   putVertexMatrix(device, 0, toScreen);
   putVertexMatrix(device, 4, MatrixF());
   putVertexConst(device, 8, mRadius + mShadowProjectionDistance, mRadius, mInvRadius, 0);
   putVertexConst(device, 10, bias, 0.0005f, 0, 0);
   cutReceiversToCover();
   drawFansAsOneList(mCutPolys, [&](const ReceiverPoly& poly, U32 k)
                     {
                        const ReceiverVertex& vertex = mCutVertices[poly.vertexStart + k];
                        GFX::primTexCoord2f(vertex.normal.x, vertex.normal.z);
                        GFX::primVertex3fv(vertex.position);
                     });
   device->setRenderState(GFXRSDepthBias, 0);
   device->setRenderState(GFXRSSlopeScaleDepthBias, 0);
   if (mMode != 0 && lodFor(distance) <= 3)
      drawSelfShadow(distance, strength);
   device->setTexture(0, nullptr);
   device->setSamplerStateCached(0, GFXSAMPMagFilter, GFXTextureFilterLinear);
   device->setSamplerStateCached(0, GFXSAMPMinFilter, GFXTextureFilterLinear);
   device->setTextureStageState(0, GFXTSSColorOp, GFXTOPDisable);
   device->setRenderState(GFXRSZEnable, 1);
   device->setRenderState(GFXRSZWriteEnable, 1);
   device->setRenderState(GFXRSSrcBlend, GFXBlendOne);
   device->setRenderState(GFXRSDestBlend, GFXBlendZero);
   device->setRenderState(GFXRSAlphaTestEnable, 0);
   device->popWorldMatrix();
   device->disableShaders();
}
