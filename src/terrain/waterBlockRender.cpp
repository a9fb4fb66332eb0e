// WaterBlock: drawing and the planar reflection.
#include "console/sim.h"
#include "gfx/gfxDevice.h"
#include "gfx/materials/customMaterial.h"
#include "gfx/primBuilder.h"
#include "gfx/renderInstance/renderInstMgr.h"
#include "gui/core/guiTSCtrl.h"
#include "platform/platformTimer.h"
#include "core/stringTable.h"
#include "lighting/lightManager.h"
#include "sceneGraph/reflectionView.h"
#include "sceneGraph/sceneGraph.h"
#include "terrain/sun.h"
#include "terrain/waterBlock.h"

#include <cstdlib>

namespace
{
// Fills a single four-float vertex shader register, so unused components still have to be passed,
// as zeros.
void setVertexVector(GFXDevice* device, U32 reg, F32 x, F32 y, F32 z, F32 w)
{
   const F32 values[4] = {x, y, z, w};
   device->setVertexShaderConstF(reg, values, 1);
}

// Takes four consecutive registers starting at reg, so a matrix at 0 occupies 0 to 3. It uploads a
// transposed copy and leaves the caller's matrix unchanged.
void setVertexMatrix(GFXDevice* device, U32 reg, const MatrixF& matrix)
{
   MatrixF transposed;
   matrix.transposeTo(transposed);
   device->setVertexShaderConstF(reg, transposed.m, 4);
}

// A wave's texture scale as the shader takes it: its reciprocal, a part
// that is not positive as it is.
F32 reciprocal(F32 value)
{
   // A scale of 4 becomes 0.25, while 0 stays 0 and never reaches the division.
   return value > 0.0f ? 1.0f / value : value;
}
} // namespace

bool WaterBlock::prepareRender(SceneState* state, U32 key, U32, bool)
{
   // A second call with the same state and key stops here, so the block is not queued twice for
   // one traversal.
   if (getLastState() == state && getLastStateKey() == key)
      return false;
   setLastState(state, key);
   if (!state->isObjectVisible(this))
      return false;
   gRenderInstManager.addObjectInst(this, state, RenderInst::Water);
   // updateReflection compares this count with the one it last stored. While the block stays out
   // of view the two remain equal and no reflection is rendered.
   ++mRenderCount;
   return false;
}

void WaterBlock::setupShaderConstants()
{
   GFXDevice* device = GFXDevice::getActive();
   // Milliseconds become seconds: 2500 gives 2.5.
   const F32 t = F32(Platform::getVirtualTime()) * 0.001f;
   mElapsedTime = t;
   // With four waves the directions fill registers 50 to 53 and the scales below fill 55 to 58. A
   // fifth wave would run into 54 and 59, so NumWaves cannot grow without moving these registers.
   for (U32 i = 0; i < NumWaves; ++i)
      setVertexVector(device, 50 + i, mWaveDir[i].x, mWaveDir[i].y, 0.0f, 0.0f);
   // One register carries the travelled distance of all four waves. A speed of 0.5 after 2.5
   // seconds gives 1.25.
   setVertexVector(device, 54, mWaveSpeed[0] * t, mWaveSpeed[1] * t, mWaveSpeed[2] * t, mWaveSpeed[3] * t);
   for (U32 i = 0; i < NumWaves; ++i)
      setVertexVector(device, 55 + i, reciprocal(mWaveTexScale[i].x), reciprocal(mWaveTexScale[i].y), 0.0f, 0.0f);
   setVertexVector(device, 59, F32(clampedReflectSize()), 0.0f, 0.0f, 0.0f);
   // Colour bytes are scaled to the range 0 to 1, so 51 becomes 0.2.
   const F32 base[4] = {mBaseColor.red / 255.0f, mBaseColor.green / 255.0f, mBaseColor.blue / 255.0f,
                        mBaseColor.alpha / 255.0f};
   device->setPixelShaderConstF(6, base, 1);
   const F32 fresnel[4] = {mClarity, mFresnelBias, mFresnelPower, 0.0f};
   device->setPixelShaderConstF(10, fresnel, 1);
}

void WaterBlock::setupSceneData(SceneRenderData& data)
{
   // The water is lit by the frame's sun (black when the frame has none).
   SceneGraph* scene = getSceneManager();
   if (LightManager* lights = scene ? scene->getLightManager() : nullptr)
   {
      const SceneLight* sun = lights->getGlobalLight(0);
      data.light.direction = sun->direction;
      data.light.ambient = sun->ambient;
      data.light.color = sun->color;
   }
   // Places the light far back along its own direction: (0, 0, -1) gives (0, 0, 10000). This has
   // to follow the copy of the sun's direction above.
   data.light.position = data.light.direction * -10000.0f;
   data.camPos = gRenderInstManager.getCameraPosition();
   data.objTrans = getRenderTransform();
   if (SceneGraph* graph = getSceneManager())
   {
      data.fogTex = graph->getFogTexture();
      data.fogData[0] = graph->getFogHeightOffset();
      data.fogData[1] = graph->getInvFogHeightRange();
      data.fogData[2] = graph->getInvVisibleDistance();
      data.useFog = true;
   }
   if (GFXDevice* device = GFXDevice::getActive())
      data.backBufferTex = device->getBackBufferCopy();
   data.reflectTex = mReflectPlane.getTexture();
   data.miscTex = mBumpTex;
   data.useLightDir = true;
}

void WaterBlock::renderObject(SceneState* state, RenderInst*)
{
   GFXDevice* device = GFXDevice::getActive();
   SceneGraph* graph = getSceneManager();
   // During the reflection pass the water draws nothing, which keeps the surface out of its own
   // reflection texture.
   if (!device || !state || (graph && graph->isReflectPass()))
      return;
   for (U32 stage = 0; stage < 4; ++stage)
      for (U32 filter : {GFXSAMPMinFilter, GFXSAMPMagFilter, GFXSAMPMipFilter})
         device->setSamplerStateCached(stage, filter, GFXTextureFilterLinear);
   // The same grid is seen from above and from below, so neither side may be culled.
   device->setRenderState(GFXRSCullMode, GFXCullNone);
   SceneRenderData data;
   setupSceneData(data);
   const bool underwater = isUnderwater(state->getCameraPosition());
   // Pixel shaders below 2.0 always take the simple path. From 2.0 on it is taken only when
   // mFullReflect is off and the radial mesh exists; with mFullReflect off but no mesh, renderFull
   // still runs.
   if (device->getPixelShaderVersion() < 2.0f || (!mFullReflect && mRadialVerts))
   {
      // Must run before renderSimple: it overwrites vertex registers 0 to 3, which beginSurface
      // then fills again for the grid.
      animBumpTex(data);
      renderSimple(data, underwater);
   }
   else
      renderFull(data, underwater);
}

void WaterBlock::drawGrid()
{
   GFXDevice* device = GFXDevice::getActive();
   for (GridPiece& piece : mGridPieces)
   {
      device->setCurrentVertexBuffer(piece.vertices);
      device->setPrimitiveBuffer(piece.indices);
      device->drawBufferPrimitive(0);
   }
}

void WaterBlock::drawFogMesh()
{
   GFXDevice* device = GFXDevice::getActive();
   device->setCurrentVertexBuffer(mRadialVerts);
   device->setPrimitiveBuffer(mRadialIndices);
   device->drawBufferPrimitive(0);
}

// Calls draw once for each pass the material sets up, so a two-pass material draws the whole grid
// twice. The caller must have loaded the transform registers first. A null material draws nothing
// and returns false.
bool WaterBlock::drawWithMaterial(CustomMaterial* material, SceneRenderData& data, void (WaterBlock::*draw)())
{
   if (!material)
      return false;
   while (material->setupPass(data))
      (this->*draw)();
   return true;
}

// The material seen from below, looked up by name each time it is used.
CustomMaterial* WaterBlock::underwaterMaterial() const
{
   // An unset name, an unknown object or one of another class gives null. The surface is then
   // skipped, but the callers still draw the tint.
   const char* name = mSurfMaterialName[UnderwaterMaterial];
   return name && name[0] ? dynamic_cast<CustomMaterial*>(Sim::findObject(name)) : nullptr;
}

// Wrapped waves on stage 0, clamped screen-space textures on 1-3, and the
// surface's transform in vertex registers 0-3.
void WaterBlock::beginSurface()
{
   GFXDevice* device = GFXDevice::getActive();
   device->setSamplerStateCached(0, GFXSAMPAddressU, GFXAddressWrap);
   device->setSamplerStateCached(0, GFXSAMPAddressV, GFXAddressWrap);
   for (U32 stage = 1; stage < 4; ++stage)
   {
      device->setSamplerStateCached(stage, GFXSAMPAddressU, GFXAddressClamp);
      device->setSamplerStateCached(stage, GFXSAMPAddressV, GFXAddressClamp);
   }
   // Applied to a vertex, the product works from right to left: object transform, then world
   // matrix, then projection.
   MatrixF transform = device->getProjectionMatrix();
   transform.mul(device->getWorldMatrix());
   transform.mul(getRenderTransform());
   setVertexMatrix(device, 0, transform);
}

void WaterBlock::renderFull(SceneRenderData& data, bool underwater)
{
   beginSurface();
   setupShaderConstants();
   CustomMaterial* material = underwater ? underwaterMaterial() : mMaterial[BaseMaterial].getObject();
   drawWithMaterial(material, data, &WaterBlock::drawGrid);
   // The tint comes last so that it also covers the surface just drawn.
   if (underwater)
      drawUnderwaterTint();
}

void WaterBlock::renderSimple(SceneRenderData& data, bool underwater)
{
   GFXDevice* device = GFXDevice::getActive();
   beginSurface();
   CustomMaterial* material = mMaterial[mFullReflect ? BaseMaterial : NoReflectMaterial];
   if (underwater)
   {
      material = underwaterMaterial();
      // Stage 3 goes back to wrapping when seen from below. This overrides the clamping set by
      // beginSurface and so must come after it.
      device->setSamplerStateCached(3, GFXSAMPAddressU, GFXAddressWrap);
      device->setSamplerStateCached(3, GFXSAMPAddressV, GFXAddressWrap);
   }
   if (device->getPixelShaderVersion() >= 2.0f)
      setupShaderConstants();

   if (mRenderFogMesh)
   {
      // Each water pixel that passes the depth test writes 2 into the stencil, so water hidden
      // behind nearer geometry gets no mark and later no fog.
      device->setRenderState(GFXRSStencilEnable, 1);
      device->setRenderState(GFXRSStencilFunc, GFXCmpAlways);
      device->setRenderState(GFXRSStencilRef, 2);
      device->setRenderState(GFXRSStencilPass, GFXStencilOpReplace);
   }
   drawWithMaterial(material, data, &WaterBlock::drawGrid);
   if (mRenderFogMesh)
   {
      // Fog is drawn only where the stencil still equals 2, and drawing resets the pixel to zero,
      // so overlapping fog triangles cannot blend twice. Depth testing is off because the mesh
      // lies in the same plane as the water and would fight with it.
      device->setRenderState(GFXRSStencilPass, GFXStencilOpZero);
      device->setRenderState(GFXRSStencilFunc, GFXCmpEqual);
      device->setRenderState(GFXRSZEnable, 0);
      if (!underwater && mRadialVerts)
      {
         // The mesh lies around the camera's foot on the water plane.
         const Point3F camera = data.camPos;
         // Moves the camera along the plane's normal by its distance. With level water at height
         // 10 and the camera at height 35, the distance is 25 and the foot lands at height 10.
         const Point3F onPlane = camera - Point3F(mWaterPlane.x, mWaterPlane.y, mWaterPlane.z) *
                                              mWaterPlane.distToPlane(camera);
         MatrixF centred = getRenderTransform();
         centred.setPosition(onPlane);
         MatrixF transform = device->getProjectionMatrix();
         transform.mul(device->getWorldMatrix());
         transform.mul(centred);
         // Replaces the grid's transform in registers 0 to 3, so no grid drawing may follow
         // without calling beginSurface again.
         setVertexMatrix(device, 0, transform);
         device->setRenderState(GFXRSAlphaBlendEnable, 1);
         drawWithMaterial(mMaterial[FogMaterial], data, &WaterBlock::drawFogMesh);
      }
      device->setRenderState(GFXRSStencilEnable, 0);
      device->setRenderState(GFXRSZEnable, 1);
   }
   if (underwater)
      drawUnderwaterTint();
   device->setRenderState(GFXRSAlphaBlendEnable, 0);
}

void WaterBlock::animBumpTex(SceneRenderData& data)
{
   CustomMaterial* material = mMaterial[BumpMaterial];
   GFXDevice* device = GFXDevice::getActive();
   // Leaves before any device state is changed, so nothing needs restoring on this path.
   if (!material || !mBumpTex)
      return;
   for (U32 stage = 0; stage < 2; ++stage)
   {
      device->setSamplerStateCached(stage, GFXSAMPAddressU, GFXAddressWrap);
      device->setSamplerStateCached(stage, GFXSAMPAddressV, GFXAddressWrap);
   }
   // The world matrix has a push and pop, but the projection is kept in this local and put back by
   // hand at the end.
   const MatrixF projection = device->getProjectionMatrix();
   device->pushWorldMatrix();
   device->setProjectionMatrix(MatrixF());
   device->setWorldMatrix(MatrixF());
   setVertexMatrix(device, 0, MatrixF());
   // Register 54 is the one setupShaderConstants uses for the waves. Here it holds a slower clock:
   // 10 seconds gives 1.5.
   setVertexVector(device, 54, F32(Platform::getVirtualTime()) * 0.001f * 0.15f, 0.0f, 0.0f, 0.0f);
   device->setRenderState(GFXRSZEnable, 0);
   device->pushActiveRenderTarget();
   device->setRenderTarget(mBumpTex);
   while (material->setupPass(data))
   {
      GFX::primBegin(GFXTriangleFan, 4);
      GFX::primColor4f(1, 1, 1, 1);
      GFX::primTexCoord2f(0, 1);
      // The quad is shifted left and up by 1/256 = 0.00390625. Clip space spans 2 units, so this
      // is half a texel of a 256-texel target and lines texels up with pixels. The numbers are
      // tied to BumpTextureSize and must change with it.
      GFX::primVertex3f(-1.00390625f, -0.99609375f, 0);
      GFX::primTexCoord2f(0, 0);
      GFX::primVertex3f(-1.00390625f, 1.00390625f, 0);
      GFX::primTexCoord2f(1, 0);
      GFX::primVertex3f(0.99609375f, 1.00390625f, 0);
      GFX::primTexCoord2f(1, 1);
      GFX::primVertex3f(0.99609375f, -0.99609375f, 0);
      GFX::primEnd();
   }
   device->popActiveRenderTarget();
   device->setRenderState(GFXRSZEnable, 1);
   device->popWorldMatrix();
   device->setProjectionMatrix(projection);
}

void WaterBlock::drawUnderwaterTint()
{
   GFXDevice* device = GFXDevice::getActive();
   const MatrixF projection = device->getProjectionMatrix();
   device->pushWorldMatrix();
   device->setProjectionMatrix(MatrixF());
   device->setWorldMatrix(MatrixF());
   // The quad is already in clip space, so it goes through the fixed pipeline with identity
   // matrices.
   device->disableShaders();
   device->setRenderState(GFXRSLighting, 0);
   device->setRenderState(GFXRSAlphaBlendEnable, 1);
   // The colour's alpha sets the tint's strength: the default 153 is 0.6, leaving 40 percent of
   // the scene visible.
   device->setRenderState(GFXRSSrcBlend, GFXBlendSrcAlpha);
   device->setRenderState(GFXRSDestBlend, GFXBlendInvSrcAlpha);
   device->setTexture(0, nullptr);
   device->setTextureStageState(0, GFXTSSColorOp, GFXTOPDisable);
   device->setRenderState(GFXRSZEnable, 0);
   const RectI viewport = device->getViewport();
   // Half a pixel in clip space: a viewport 800 wide gives 0.00125. An extent of zero counts as 1
   // to avoid dividing by zero.
   const F32 w = 1.0f / F32(viewport.extent.x > 0 ? viewport.extent.x : 1);
   const F32 h = 1.0f / F32(viewport.extent.y > 0 ? viewport.extent.y : 1);
   GFX::primBegin(GFXTriangleFan, 4);
   GFX::primColorI(mUnderwaterColor);
   GFX::primVertex3f(-1.0f - w, h - 1.0f, 0.0f);
   GFX::primVertex3f(-1.0f - w, h + 1.0f, 0.0f);
   GFX::primVertex3f(1.0f - w, h + 1.0f, 0.0f);
   GFX::primVertex3f(1.0f - w, h - 1.0f, 0.0f);
   GFX::primEnd();
   device->setRenderState(GFXRSZEnable, 1);
   device->setRenderState(GFXRSAlphaBlendEnable, 0);
   device->popWorldMatrix();
   device->setProjectionMatrix(projection);
}

// --- the reflection ---------------------------------------------------------------------------

void WaterBlock::updateReflection()
{
   GFXDevice* device = GFXDevice::getActive();
   SceneGraph* graph = getSceneManager();
   if (!device || !graph || !mReflective || mRenderCount == mReflectRenderCount)
      return;
   const U32 now = Platform::getVirtualTime();
   // The first reflection ignores the interval. The unsigned subtraction stays right when the
   // clock wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
   if (mReflectionCount && S32(now - mLastReflectTime) < reflectionFreq())
      return;
   ReflectionView view;
   // Failing here leaves the time and counts untouched, so the next call tries again at once.
   if (!view.begin())
      return;
   const CameraSetup& camera = view.getCamera();
   mLastReflectTime = now;
   mReflectRenderCount = mRenderCount;
   ++mReflectionCount;

   // The plane has to be current before it is handed on, since both the mirrored camera and the
   // clipped projection are derived from it.
   updatePlane();
   mReflectPlane.setPlane(mWaterPlane);
   const MatrixF reflected = mReflectPlane.getReflectionMatrix(camera.cameraMatrix);
   MatrixF reflectedView = reflected;
   // The reflected matrix places the mirrored camera in the world; its inverse takes world points
   // into that camera's view. The uninverted one is kept for setSavedCameraMatrix.
   reflectedView.inverse();
   device->setWorldMatrix(reflectedView);
   // The ordinary projection is handed to the scene graph before the next line replaces it with
   // the one clipped at the water plane.
   graph->setNonClipProjection(device->getProjectionMatrix());
   device->setProjectionMatrix(mReflectPlane.getFrustumClipProj(reflectedView));

   // Must be set before renderScene, because renderObject tests it, and cleared afterwards or the
   // water would stay undrawn in the main view.
   graph->setReflectPass(true);
   graph->setReflectPlaneHeight(getRenderPosition().z);
   graph->setSavedCameraMatrix(reflected);
   device->pushActiveRenderTarget();
   device->setRenderTarget(mReflectPlane.getTexture());
   device->setRenderState(GFXRSZEnable, 1);
   device->clear(GFXDevice::ClearTarget | GFXDevice::ClearZBuffer | GFXDevice::ClearStencil,
                 ColorI(64, 64, 64, 255), 1.0f, 0);
   graph->renderScene(0xFFFFFFFF);
   device->popActiveRenderTarget();
   // After the pop this clear applies to the restored target. It resets depth and stencil and
   // leaves the colour alone, as ClearTarget is not given.
   device->clear(GFXDevice::ClearZBuffer | GFXDevice::ClearStencil, ColorI(0, 0, 0, 0), 1.0f, 0);
   graph->setReflectPass(false);
   // Pairs with the successful begin above; a new early return between the two would also have to
   // end the view and clear the reflect pass.
   view.end();
}
