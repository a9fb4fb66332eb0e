/*
 * Draws one frame's render instances bin by bin through the active device. addElement wraps an
 * instance with its sort keys, sort brings equal materials together, and each bin's render walks
 * the list, passing stretches of one material instance to renderRun. That function fills the scene
 * data once, loops over the material's passes and, inside each pass, over the elements, writing
 * just the registers, textures and buffers that differ from the previous element. The comparison
 * helpers at the top decide what counts as different, so they must cover whatever the writing
 * methods write. Bins set up their device states before the runs, and the world matrix is pushed
 * and popped around them.
 */
#include "gfx/renderInstance/renderElemMgr.h"

#include "console/console.h"
#include "gfx/gfxDevice.h"
#include "gfx/materials/matInstance.h"
#include "gfx/materials/customMaterial.h"
#include "gfx/materials/material.h"
#include "gfx/renderInstance/renderInstMgr.h"
#include "gfx/shaderGen/shaderFeature.h"
#include "platform/prefetch.h"
#include "sim/sceneObject.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace
{
constexpr U32 BinReservedElements = 2048;
constexpr U32 BinTexArgDiffuse = 0;
constexpr U32 BinTexArgTexture = 2;

// Keeps the low 32 bits of the address. Where pointers are wider, two objects can share a key, so
// the key serves for ordering alone; renderRun compares the real pointers to find the end of a
// run.
U32 pointerKey(const void* pointer)
{
   return U32(uintptr_t(pointer));
}

// Base instances draw before the lighting system's derived ones.
U32 instanceRank(const RenderInst* inst)
{
   // An instance without a material instance also gets rank 0 and sorts with the base ones.
   return inst->matInst && inst->matInst->getPassKind() != MatInstance::BaseInstance ? 1 : 0;
}

// Fills four consecutive registers from reg on, so a call with 0 covers registers 0 to 3.
void writeVertexRegisters(GFXDevice* device, U32 reg, const MatrixF& matrix)
{
   MatrixF transposed;
   matrix.transposeTo(transposed);
   device->setVertexShaderConstF(reg, transposed.m, 4);
}

// An element may have no handle at all, or a handle holding no buffer. Both come out as null, so
// elements without a buffer compare as equal to each other.
GFXVertexBuffer* vertexBufferOf(const RenderInst* inst)
{
   return inst && inst->vertBuff ? inst->vertBuff->get() : nullptr;
}

GFXPrimitiveBuffer* primitiveBufferOf(const RenderInst* inst)
{
   return inst && inst->primBuff ? inst->primBuff->get() : nullptr;
}

// Bit for bit (a value that only compares equal, 0 and -0, is written again).
template <typename T> bool sameBits(const T& a, const T& b)
{
   return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// The shared pointer is tested first, which settles elements of one object without touching the
// matrices. A null and a non-null matrix always differ, even if the matrix is the identity, which
// costs at most a repeated write.
bool sameMatrix(const MatrixF* a, const MatrixF* b)
{
   return a == b || (a && b && sameBits(*a, *b));
}

// Compares field by field. A light field that setupLightConstants comes to use must be added here,
// or an element that differs in that field alone would be drawn with the previous element's value.
bool sameLight(const SceneLight& a, const SceneLight& b)
{
   return sameBits(a.position, b.position) && sameBits(a.direction, b.direction) &&
          sameBits(a.color, b.color) && sameBits(a.ambient, b.ambient) &&
          sameBits(a.rangeScale, b.rangeScale) && sameBits(a.lightingMatrix, b.lightingMatrix) &&
          a.maskCube == b.maskCube;
}

// The element's light registers are what the previous element of the pass
// left: same lights in the same object space.
bool sameLighting(const RenderInst* inst, const RenderInst* previous)
{
   return previous && sameMatrix(inst->objXform, previous->objXform) &&
          sameLight(inst->light, previous->light) &&
          sameLight(inst->lightSecondary, previous->lightSecondary) &&
          inst->dynamicLightTex == previous->dynamicLightTex &&
          inst->dynamicLightSecondaryTex == previous->dynamicLightSecondaryTex;
}
} // namespace

RenderElemMgr::RenderElemMgr()
{
   mElementList.reserve(BinReservedElements);
}

// Both keys are taken now, so the instance's material and vertex buffer should be set before it is
// added; a later change would not move it in the order. The list stores the pointer, so the
// instance has to stay alive until the bin has been drawn and cleared.
void RenderElemMgr::addElement(RenderInst* inst)
{
   mElementList.push_back(
       {inst, pointerKey(inst->matInst), pointerKey(vertexBufferOf(inst)), instanceRank(inst)});
}

// Stable: instances of one material keep the order they were added in, so
// a frame sorts the same way every time.
void RenderElemMgr::sort()
{
   // Rank decides first, then key, then key2. In the default bins key is the material and key2 the
   // vertex buffer, so elements of a run that share a buffer end up side by side and bindBuffers
   // can skip them. In the translucent bin key is the distance and key2 the material.
   std::stable_sort(mElementList.begin(), mElementList.end(),
             [](const MainSortElem& a, const MainSortElem& b) {
                if (a.rank != b.rank)
                   return a.rank < b.rank;
                if (a.key != b.key)
                   return a.key < b.key;
                return a.key2 < b.key2;
             });
}

// Filled once a run from its first element. What differs further along the run is written by
// setupLightConstants, setTransforms and setupElement, not through this data.
void RenderElemMgr::fillSceneData(SceneRenderData& data, const RenderInst* inst) const
{
   // Start from defaults: the caller reuses one object for all its runs, and objTrans, for one, is
   // assigned only when the instance has an object matrix.
   data = SceneRenderData();
   data.light = inst->light;
   data.lightSecondary = inst->lightSecondary;
   data.dynamicLight = inst->dynamicLightTex;
   data.dynamicLightSecondary = inst->dynamicLightSecondaryTex;
   data.lightmap = inst->lightmap;
   data.normLightmap = inst->normLightmap;
   data.backBufferTex = inst->backBuffTex;
   data.miscTex = inst->miscTex;
   data.cubemap = inst->cubemap;
   data.camPos = gRenderInstManager.getCameraPosition();
   if (inst->objXform)
      data.objTrans = *inst->objXform;
   data.fogTex = gRenderInstManager.getFogTexture();
   const F32* fog = gRenderInstManager.getFogData();
   data.fogData[0] = fog[0];
   data.fogData[1] = fog[1];
   // The third fog value is scaled by the visible distance preference. A value of 0.002 with the
   // preference at 0.5 becomes 0.001; without the preference it stays as it is.
   data.fogData[2] = fog[2] * Con::getFloatVariable("$pref::visibleDistanceMod", 1.0f);
   data.useFog = true;
   data.glowPass = mGlowPass;
   data.refractPass = mRefractPass;
}

// Must run after setupPass, because the current pass tells which colour stage to use and which
// texture units hold light textures. With previous null, as for the first element of a pass,
// everything is written.
void RenderElemMgr::setupLightConstants(RenderInst* inst, MatInstance* mat,
                                        const RenderInst* previous)
{
   // Elements of one mesh share their lights: nothing to write again.
   if (sameLighting(inst, previous))
      return;
   GFXDevice* device = GFXDevice::getActive();
   // A negative pass index means no pass is set up. The constants are then still written, with the
   // colour of stage 0, but no texture is bound.
   const MaterialPass* pass = mat->getCurPass() >= 0 ? mat->getPass(U32(mat->getCurPass())) : nullptr;
   const MatrixF objTrans = inst->objXform ? *inst->objXform : MatrixF();
   Material* material = mat->getMaterial();
   const U32 stage = pass ? pass->stage : 0;
   Material::writeLightConstants(objTrans, inst->light, inst->lightSecondary,
                                 material ? material->stageLightColor(stage, inst->light)
                                          : inst->light.color);
   if (!pass)
      return;
   // Finds the units by their texture type, since each pass may place the light textures
   // differently. The early return above relies on these units still holding what the previous
   // element bound.
   for (U32 u = 0; u < pass->numTex && u < MaterialPass::MaxTextures; ++u)
   {
      const U32 type = pass->texTypes[u];
      if (type == MaterialTexDynamicLight || type == MaterialTexDynamicLightSecondary)
      {
         device->setSamplerStateCached(u, GFXSAMPAddressU, GFXAddressClamp);
         device->setSamplerStateCached(u, GFXSAMPAddressV, GFXAddressClamp);
         device->setSamplerStateCached(u, GFXSAMPAddressW, GFXAddressClamp);
         // The 16-texel falloff volumes are read between their texels:
         // points would show each texel as a ring of its own.
         device->setSamplerStateCached(u, GFXSAMPMagFilter, GFXTextureFilterLinear);
         device->setSamplerStateCached(u, GFXSAMPMinFilter, GFXTextureFilterLinear);
         device->setSamplerStateCached(u, GFXSAMPMipFilter, GFXTextureFilterNone);
         device->setTexture(u, type == MaterialTexDynamicLight ? inst->dynamicLightTex
                                                               : inst->dynamicLightSecondaryTex);
      }
      else if (type == MaterialTexDynamicLightMask)
         device->setCubeTexture(u, inst->light.maskCube);
   }
}

// Expects previous to be the element drawn just before in the same pass, whose values are still in
// the registers. Null forces every write.
void RenderElemMgr::setTransforms(const RenderInst* inst, const SceneRenderData& data,
                                  MatInstance* mat, const RenderInst* previous)
{
   GFXDevice* device = GFXDevice::getActive();
   // An element without this matrix leaves registers 0 to 3 alone. The next one that has a matrix
   // writes it in any case, since it is compared with a null.
   if (inst->worldXform && !(previous && sameMatrix(inst->worldXform, previous->worldXform)))
   {
      writeVertexRegisters(device, 0, *inst->worldXform);
      if (device->drawsFixedFunction())
         setFixedFunctionWorld(inst);
   }
   // The detail map's coordinates are the base texture's times this scale.
   if (!previous || !sameBits(inst->detailScale, previous->detailScale))
   {
      const F32 detailScale[4] = {inst->detailScale, inst->detailScale, inst->detailScale,
                                  inst->detailScale};
      device->setVertexShaderConstF(U32(ShaderUniforms::DetailScale.reg), detailScale, 1);
   }
   // Camera position and cubemap choice hold for the whole run, so an equal object matrix means
   // these constants would come out the same.
   if (previous && sameMatrix(inst->objXform, previous->objXform))
      return;
   const MatrixF objTrans = inst->objXform ? *inst->objXform : MatrixF();
   Material* material = mat->getMaterial();
   const bool cube = (material && material->getCubemapData()) || data.cubemap;
   Material::writeTransformConstants(objTrans, data.camPos, cube);
}

// A pass without a program reads no register: the fixed-function pipeline
// gets the element's transform as the world matrix. A material instance's
// element holds its object-to-screen matrix; the warning material draws
// elements without one, which hold their world matrix.
void RenderElemMgr::setFixedFunctionWorld(const RenderInst* inst)
{
   GFXDevice* device = GFXDevice::getActive();
   MatrixF world = *inst->worldXform;
   // The device turns the object-to-screen matrix back into a world matrix. When it reports
   // failure, the world matrix keeps its present value and the flag stays as it was.
   if (inst->matInst && !device->getWorldMatrixFor(*inst->worldXform, world))
      return;
   device->setWorldMatrix(world);
   mWorldMoved = true;
}

// The buffers of the element, when they differ from the previous element's.
void RenderElemMgr::bindBuffers(const RenderInst* inst, const RenderInst* previous)
{
   GFXDevice* device = GFXDevice::getActive();
   GFXVertexBuffer* vb = vertexBufferOf(inst);
   GFXPrimitiveBuffer* pb = primitiveBufferOf(inst);
   if (!previous || vb != vertexBufferOf(previous))
      device->setCurrentVertexBuffer(vb);
   if (!previous || pb != primitiveBufferOf(previous))
      device->setPrimitiveBuffer(pb);
}

// An instance with its own primitive description draws that range of indices; otherwise
// primBuffIndex names a record in the bound primitive buffer. The buffers must be bound before
// either call.
void RenderElemMgr::drawElement(const RenderInst* inst, const RenderInst* previous)
{
   GFXDevice* device = GFXDevice::getActive();
   bindBuffers(inst, previous);
   if (inst->prim)
      device->drawIndexedPrimitive(inst->prim->type, inst->prim->minIndex,
                                   inst->prim->numVertices, inst->prim->startIndex,
                                   inst->prim->numPrimitives);
   else
      device->drawBufferPrimitive(inst->primBuffIndex);
}

// Has to be called before any state, register or buffer changes, because the waiting records draw
// with whatever is set at the moment they are sent.
void RenderElemMgr::flushPendingDraws()
{
   if (mPendingDraws.empty())
      return;
   GFXDevice::getActive()->drawBufferPrimitiveRun(mPendingDraws.address(), U32(mPendingDraws.size()));
   mPendingDraws.clear();
}

// The element needs no register, texture or buffer of its own: it draws
// with what the previous element of the pass set up.
bool RenderElemMgr::drawsLikePrevious(const RenderInst* inst, const RenderInst* previous) const
{
   // Has to test everything that the four setup steps in renderRun might write; a new per-element
   // register needs its condition here too. Elements with their own primitive description never
   // join, as their range is no buffer record. Bins that leave setupWritesNothing at its default
   // of false never join draws.
   return previous && !inst->prim && !previous->prim && setupWritesNothing(inst) &&
          vertexBufferOf(inst) == vertexBufferOf(previous) &&
          primitiveBufferOf(inst) == primitiveBufferOf(previous) &&
          (!inst->worldXform || sameMatrix(inst->worldXform, previous->worldXform)) &&
          sameBits(inst->detailScale, previous->detailScale) && sameLighting(inst, previous);
}

// Passes form the outer loop and elements the inner one, so the material is set up once a pass
// however long the run is. The result is always greater than start, even if no material is found
// or no pass sets up, which keeps the callers' loops moving.
U32 RenderElemMgr::renderRun(U32 start, SceneRenderData& data)
{
   RenderInst* first = mElementList[start].inst;
   MatInstance* mat = first->matInst ? first->matInst : gRenderInstManager.getWarningMaterial();
   if (!mat)
      return start + 1;
   fillSceneData(data, first);
   U32 end = start + 1;
   // Passes without a program move the world matrix: the run gives it back.
   GFXDevice* device = GFXDevice::getActive();
   const MatrixF world = device->getWorldMatrix();
   mWorldMoved = false;
   while (mat->setupPass(data))
   {
      // Reset for each pass: setupPass may have changed textures and registers, so the first
      // element writes its whole state again.
      const RenderInst* previous = nullptr;
      for (U32 i = start; i < mElementList.size(); ++i)
      {
         RenderInst* inst = mElementList[i].inst;
         if (i > start && inst->matInst != first->matInst)
            break;
         // The elements of a run lie apart in memory: fetch the next one's
         // lights while this one draws.
         if (i + 1 < mElementList.size())
            prefetchMemory(mElementList[i + 1].inst, sizeof(RenderInst));
         // Elements that change no state join one draw call.
         if (!drawsLikePrevious(inst, previous))
         {
            // Records gathered so far belong to the old state and go out before it changes. Three
            // elements with records 4, 9 and 2 and identical state give one call: the first sets
            // up and queues 4, the others only queue. A fourth with another matrix sends those
            // three first, then starts a new batch.
            flushPendingDraws();
            setupLightConstants(inst, mat, previous);
            setupElement(inst, data, mat);
            setTransforms(inst, data, mat, previous);
            if (inst->prim)
               drawElement(inst, previous);
            else
            {
               bindBuffers(inst, previous);
               mPendingDraws.push_back(inst->primBuffIndex);
            }
         }
         else
            mPendingDraws.push_back(inst->primBuffIndex);
         previous = inst;
         end = i + 1;
      }
      // The next setupPass would change the state under the records still waiting.
      flushPendingDraws();
   }
   // Only passes that moved the world matrix need this; otherwise it still holds the value read
   // before the first pass.
   if (mWorldMoved)
      device->setWorldMatrix(world);
   return end;
}

// The alternative colour replaces both ordinary colours. The writes share pixel registers, so
// their order matters: shaderColor2 takes 7 to 10, the four values take the same ones, and the
// final value takes 7 last, and the later write wins. As an example, shaderValues[2] lands in the
// x of vertex register 73 and pixel register 9.
void RenderElemMgr::applyShaderColors(const RenderInst* inst, bool withValues)
{
   GFXDevice* device = GFXDevice::getActive();
   if (inst->useAltShaderColor)
      device->setPixelShaderConstF(6, inst->altShaderColor, 1);
   else
   {
      if (inst->useShaderColor)
         device->setPixelShaderConstF(6, inst->shaderColor, 1);
      if (inst->useShaderColor2)
         device->setPixelShaderConstF(7, inst->shaderColor2, 4);
   }
   if (withValues && inst->useShaderValues)
      for (U32 i = 0; i < 4; ++i)
      {
         const F32 value[4] = {inst->shaderValues[i], 0.0f, 0.0f, 0.0f};
         device->setVertexShaderConstF(71 + i, value, 1);
         device->setPixelShaderConstF(7 + i, value, 1);
      }
   if (inst->useFinalValue)
      device->setPixelShaderConstF(7, inst->finalValue, 1);
}

void RenderElemMgr::drawFixedFunction(const RenderInst* inst)
{
   GFXDevice* device = GFXDevice::getActive();
   device->pushWorldMatrix();
   if (inst->worldXform)
      device->setWorldMatrix(*inst->worldXform);
   device->setTexture(0, inst->miscTex);
   device->disableShaders();
   // Passing no previous element makes the buffers bind unconditionally, as nothing here knows
   // what the last draw left bound.
   drawElement(inst, nullptr);
   device->popWorldMatrix();
}

// Resets every stage to wrapping. With linear false the filter comes from the texture preference,
// or 0 when that is not set.
void RenderElemMgr::setSamplers(bool linear)
{
   GFXDevice* device = GFXDevice::getActive();
   const U32 filter = linear ? U32(GFXTextureFilterLinear)
                             : U32(Con::getIntVariable("$pref::TextureManager::textureFiltering", 0));
   for (U32 s = 0; s < GFXDevice::NumStages; ++s)
   {
      device->setSamplerStateCached(s, GFXSAMPAddressU, GFXAddressWrap);
      device->setSamplerStateCached(s, GFXSAMPAddressV, GFXAddressWrap);
      device->setSamplerStateCached(s, GFXSAMPMagFilter, filter);
      device->setSamplerStateCached(s, GFXSAMPMinFilter, filter);
      device->setSamplerStateCached(s, GFXSAMPMipFilter, filter);
   }
}

// A mirrored camera reverses the winding of triangles on screen, so the reflection pass culls the
// opposite side.
void RenderElemMgr::setCullMode()
{
   GFXDevice::getActive()->setRenderState(
       GFXRSCullMode, gRenderInstManager.isReflectPass() ? GFXCullCW : GFXCullCCW);
}

// --- the object bins --------------------------------------------------------------------

RenderObjectMgr::ShadowPrepare RenderObjectMgr::sShadowPrepare = nullptr;

void RenderObjectMgr::render()
{
   GFXDevice* device = GFXDevice::getActive();
   if (sShadowPrepare)
      for (const MainSortElem& element : mElementList)
         if (element.inst->obj && element.inst->type == RenderInst::Shadow)
            sShadowPrepare(element.inst->obj, element.inst->state);
   device->pushWorldMatrix();
   // Objects draw in the order they were added, as this bin's sort does nothing. Instances without
   // an object are skipped, and the push and pop keep an object's world matrix from reaching later
   // bins.
   for (const MainSortElem& element : mElementList)
   {
      RenderInst* inst = element.inst;
      if (!inst->obj)
         continue;
      if (inst->type == RenderInst::Shadow)
         inst->obj->renderHook(inst->state, inst);
      else
         inst->obj->renderObject(inst->state, inst);
   }
   device->popWorldMatrix();
}

// --- meshes -----------------------------------------------------------------------------

void RenderMeshMgr::setupElement(RenderInst* inst, SceneRenderData&, MatInstance*)
{
   applyShaderColors(inst, true);
}

// Must name every flag that applyShaderColors reacts to. A missing one would let an element join
// the previous draw and lose its colours.
bool RenderMeshMgr::setupWritesNothing(const RenderInst* inst) const
{
   return !inst->useAltShaderColor && !inst->useShaderColor && !inst->useShaderColor2 &&
          !inst->useShaderValues && !inst->useFinalValue;
}

void RenderMeshMgr::render()
{
   if (mElementList.empty())
      return;
   GFXDevice* device = GFXDevice::getActive();
   device->pushWorldMatrix();
   setCullMode();
   setSamplers(false);
   SceneRenderData data;
   for (U32 i = 0; i < mElementList.size();)
   {
      RenderInst* inst = mElementList[i].inst;
      if (!inst->matInst && !inst->particles)
      {
         // Drawn plainly first, then again through the warning material.
         device->setTextureStageState(0, GFXTSSColorOp, GFXTOPModulate);
         device->setTextureStageState(1, GFXTSSColorOp, GFXTOPDisable);
         drawFixedFunction(inst);
      }
      i = renderRun(i, data);
   }
   device->popWorldMatrix();
}

// --- interiors --------------------------------------------------------------------------

void RenderInteriorMgr::setupElement(RenderInst* inst, SceneRenderData& data, MatInstance* mat)
{
   GFXDevice* device = GFXDevice::getActive();
   if (inst->type == RenderInst::InteriorDynamicLighting)
   {
      // Dynamic light is added onto what is already drawn: the source is scaled by its alpha and
      // the destination kept in full.
      device->setRenderState(GFXRSAlphaBlendEnable, 1);
      device->setRenderState(GFXRSSrcBlend, GFXBlendSrcAlpha);
      device->setRenderState(GFXRSDestBlend, GFXBlendOne);
   }
   // Forgetting the last lightmaps makes any non-null lightmap count as changed, so it is bound
   // again even if the previous element used the same one.
   if (inst->lightmapPerElement)
      mLastLightmap = mLastNormLightmap = nullptr;
   bool changed = false;
   // The data and the remembered pointer change together, so the next pass starts from what
   // setupPass bound. With lightmaps A, A, B in a run, B is bound at the third element; the second
   // pass is set up with B, and its first element sees the difference and binds A again.
   if (inst->lightmap != mLastLightmap)
   {
      data.lightmap = mLastLightmap = inst->lightmap;
      changed = true;
   }
   if (inst->normLightmap != mLastNormLightmap)
   {
      data.normLightmap = mLastNormLightmap = inst->normLightmap;
      changed = true;
   }
   if (changed && inst->type == RenderInst::Interior)
      mat->setTextureStages(data);
}

void RenderInteriorMgr::render()
{
   if (mElementList.empty())
      return;
   GFXDevice* device = GFXDevice::getActive();
   device->pushWorldMatrix();
   setCullMode();
   setSamplers(true);
   device->setRenderState(GFXRSZWriteEnable, 1);
   device->setRenderState(GFXRSZEnable, 1);
   SceneRenderData data;
   for (U32 i = 0; i < mElementList.size();)
   {
      // fillSceneData puts the first element's lightmaps into the data, and setupPass gets them
      // from there. Starting from the same pointers avoids setting the texture stages a second
      // time for that element.
      mLastLightmap = mElementList[i].inst->lightmap;
      mLastNormLightmap = mElementList[i].inst->normLightmap;
      i = renderRun(i, data);
   }
   device->popWorldMatrix();
}

// --- refraction ---------------------------------------------------------------------------

void RenderRefractMgr::render()
{
   if (mElementList.empty())
      return;
   GFXDevice* device = GFXDevice::getActive();
   device->pushWorldMatrix();
   setCullMode();
   // The back buffer is copied with identity world and view matrices. The view is put back by hand
   // before the runs; the world matrix comes back with the pop at the end. The copy precedes the
   // runs, so it holds none of this bin's own elements.
   const MatrixF view = device->getViewMatrix();
   device->setWorldMatrix(MatrixF());
   device->setViewMatrix(MatrixF());
   device->copyBackBuffer();
   device->setViewMatrix(view);
   SceneRenderData data;
   for (U32 i = 0; i < mElementList.size();)
      i = renderRun(i, data);
   device->popWorldMatrix();
}

// --- glow ---------------------------------------------------------------------------------

void RenderGlowMgr::render()
{
   GlowBuffer* glow = gRenderInstManager.getGlowBuffer();
   if (!glow || glow->isDisabled() || mElementList.empty())
      return;
   GFXDevice* device = GFXDevice::getActive();
   device->pushWorldMatrix();
   // The viewport is read before the target changes, as it is needed twice afterwards: for the
   // copy to the screen and to restore the device.
   const RectI viewport = device->getViewport();
   device->pushActiveRenderTarget();
   glow->setAsRenderTarget();
   device->setRenderState(GFXRSCullMode, GFXCullCCW);
   device->setRenderState(GFXRSZWriteEnable, 0);
   setSamplers(true);
   SceneRenderData data;
   for (U32 i = 0; i < mElementList.size();)
      i = renderRun(i, data);
   device->setRenderState(GFXRSZWriteEnable, 1);
   // The frame's target has to be current again before the glow is copied onto the screen.
   device->popActiveRenderTarget();
   glow->copyToScreen(viewport);
   device->setViewport(viewport);
   device->popWorldMatrix();
}

// --- translucent --------------------------------------------------------------------------

void RenderTranslucentMgr::addElement(RenderInst* inst)
{
   // Farther instances get smaller keys and draw first. Beyond the range of
   // the key every instance shares key 0 (the farthest).
   const Point3F d = gRenderInstManager.getCameraPosition() - inst->sortPoint;
   // Squared distance in steps of 1/2500. At distance 10 this is 250000, giving key 2147483646 -
   // 250000 = 2147233646; at distance 20 it is 1000000 and the key 2146483646, which sorts
   // earlier. The range ends at a distance of about 926. Doubles are used because a 32-bit float
   // cannot hold 0x7FFFFFFE exactly.
   const F64 distance = 2500.0 * (F64(d.x) * d.x + F64(d.y) * d.y + F64(d.z) * d.z);
   const F64 key = F64(0x7FFFFFFE) - (distance < F64(0x7FFFFFFE) ? std::trunc(distance) : F64(0x7FFFFFFE));
   // Rank still comes before distance in the sort, so derived instances follow all base ones
   // however far away they are. The material only orders instances whose distance keys are equal.
   mElementList.push_back({inst, U32(key), pointerKey(inst->matInst), instanceRank(inst)});
}

// Texture and vertex colour are multiplied, for colour and alpha alike, and stage 1 ends the
// chain. The alpha test with reference 1 drops pixels whose alpha is 0.
void RenderTranslucentMgr::setupFixedFunctionAlpha()
{
   GFXDevice* device = GFXDevice::getActive();
   device->setTextureStageState(0, GFXTSSColorOp, GFXTOPModulate);
   device->setTextureStageState(0, GFXTSSAlphaOp, GFXTOPModulate);
   device->setTextureStageState(0, GFXTSSAlphaArg1, BinTexArgTexture);
   device->setTextureStageState(0, GFXTSSAlphaArg2, BinTexArgDiffuse);
   device->setTextureStageState(1, GFXTSSColorOp, GFXTOPDisable);
   device->setTextureStageState(1, GFXTSSAlphaOp, GFXTOPDisable);
   device->setRenderState(GFXRSAlphaTestEnable, 1);
   device->setRenderState(GFXRSAlphaRef, 1);
   device->setRenderState(GFXRSAlphaFunc, GFXCmpGreaterEqual);
}

void RenderTranslucentMgr::setupElement(RenderInst* inst, SceneRenderData&, MatInstance*)
{
   applyShaderColors(inst, false);
}

// Keeps the sorted order and picks one of four ways to draw each element. Only elements with a
// material instance go through renderRun, and just neighbours in distance order form a run, so
// runs tend to be short here.
void RenderTranslucentMgr::render()
{
   if (mElementList.empty())
      return;
   GFXDevice* device = GFXDevice::getActive();
   device->pushWorldMatrix();
   setupFixedFunctionAlpha();
   device->setRenderState(GFXRSAlphaBlendEnable, 1);
   device->setRenderState(GFXRSZWriteEnable, 0);
   SceneRenderData data;
   for (U32 i = 0; i < mElementList.size();)
   {
      RenderInst* inst = mElementList[i].inst;
      Material* material = inst->matInst ? inst->matInst->getMaterial() : nullptr;
      // Elements without a material instance and double-sided materials show both faces.
      device->setRenderState(GFXRSCullMode, !inst->matInst || (material && material->mDoubleSided)
                                                ? GFXCullNone
                                                : GFXCullCCW);
      // An object draws itself, whether its type or its material put it
      // among the translucent draws.
      if (inst->type == RenderInst::ObjectTranslucent || inst->type == RenderInst::Object)
      {
         if (inst->obj)
            inst->obj->renderObject(inst->state, inst);
         // The object's own drawing may have changed any of these states, so they are set up again
         // for the elements that follow.
         device->setRenderState(GFXRSCullMode, GFXCullNone);
         setupFixedFunctionAlpha();
         device->setRenderState(GFXRSZWriteEnable, 0);
         ++i;
      }
      else if (inst->particles)
      {
         device->setRenderState(GFXRSCullMode, GFXCullNone);
         device->setTextureStageState(0, GFXTSSColorOp, GFXTOPModulate);
         device->setTextureStageState(1, GFXTSSColorOp, GFXTOPDisable);
         device->setRenderState(GFXRSZWriteEnable, 0);
         device->setRenderState(GFXRSSrcBlend, GFXBlendSrcAlpha);
         // With a source alpha of 0.25, alphaBlend gives 0.25 of the source plus 0.75 of the
         // destination; without it the destination stays whole and the source is added, which
         // brightens.
         device->setRenderState(GFXRSDestBlend, inst->alphaBlend ? GFXBlendInvSrcAlpha : GFXBlendOne);
         device->pushWorldMatrix();
         if (inst->worldXform)
            device->setWorldMatrix(*inst->worldXform);
         device->setTexture(0, inst->miscTex);
         device->disableShaders();
         device->setCurrentVertexBuffer(vertexBufferOf(inst));
         device->setPrimitiveBuffer(primitiveBufferOf(inst));
         // For particles primBuffIndex is a count of quads, not a buffer record. Each quad has
         // four vertices and two triangles, so 10 quads draw 40 vertices and 20 triangles,
         // starting at index 0.
         const U32 quads = inst->primBuffIndex;
         device->drawIndexedPrimitive(GFXTriangleList, 0, 4 * quads, 0, 2 * quads);
         device->popWorldMatrix();
         ++i;
      }
      else if (inst->matInst)
      {
         // Set again for each run, as an earlier draw may have turned depth writes back on.
         device->setRenderState(GFXRSZWriteEnable, 0);
         i = renderRun(i, data);
      }
      else
      {
         setupFixedFunctionAlpha();
         if (inst->translucent)
         {
            device->setRenderState(GFXRSSrcBlend, GFXBlendSrcAlpha);
            device->setRenderState(GFXRSDestBlend,
                                   inst->alphaBlend ? GFXBlendInvSrcAlpha : GFXBlendOne);
         }
         drawFixedFunction(inst);
         ++i;
      }
   }
   // Leaves depth test and depth writes on, and alpha test and blending off, for whatever draws
   // next. The early return for an empty bin comes before any of these states is touched.
   device->setRenderState(GFXRSZEnable, 1);
   device->setRenderState(GFXRSZWriteEnable, 1);
   device->setRenderState(GFXRSAlphaTestEnable, 0);
   device->setRenderState(GFXRSAlphaBlendEnable, 0);
   device->popWorldMatrix();
}
