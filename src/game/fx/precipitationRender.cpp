// Precipitation drawing: the cells of the drop and splash textures, one
// dynamic vertex buffer filled in batches against a static index buffer,
// and the shaders' constants:
//
//   vertex c0-c3  object to screen (transposed)
//   vertex c4     fadeDist, fadeDistEnd
//   vertex c5     the camera position in the drops' space
//   vertex c6     the colour (the sun's with useLighting, times glowIntensity)
//
// Quad k takes vertices 4k..4k+3 and indices 4k, 4k+1, 4k+2, 4k+2, 4k+3, 4k.
#include "game/fx/precipitation.h"

#include "game/connection/gameConnection.h"
#include "game/gameFunctions.h"
#include "game/shapeBase/shapeBase.h"
#include "gfx/gfxDevice.h"
#include "gfx/materials/shaderData.h"
#include "gfx/renderInstance/renderInstMgr.h"
#include "gfx/texture/gfxTextureProfile.h"
#include "lighting/lightManager.h"
#include "math/mMathFn.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneState.h"

#include <algorithm>
#include <cstring>

namespace
{
// Indices are 16 bits: the last quad's vertices must stay below 65,536.
constexpr S32 MaxIndexedQuads = 16383;

// Cells are stored row by row, four corners each, running round the cell. With perSide 2, cell 3
// (row 1, column 1) fills entries 12 to 15: (0.5, 0.5), (1, 0.5), (1, 1), (0.5, 1). A count
// outside the range leaves the table empty, which writeQuad copes with.
void buildCells(std::vector<Point2F>& out, S32 perSide)
{
   out.clear();
   if (perSide <= 0 || perSide > Precipitation::MaxCellsPerSide)
      return;
   const F32 n = F32(perSide);
   for (S32 row = 0; row < perSide; ++row)
      for (S32 column = 0; column < perSide; ++column)
      {
         out.emplace_back(F32(column) / n, F32(row) / n);
         out.emplace_back(F32(column + 1) / n, F32(row) / n);
         out.emplace_back(F32(column + 1) / n, F32(row + 1) / n);
         out.emplace_back(F32(column) / n, F32(row + 1) / n);
      }
}

Point3F unit(Point3F v)
{
   // A zero vector has no direction to normalize, so up stands in for it; buildQuads relies on
   // this when a cross product vanishes.
   if (v.isZero())
      return Point3F(0, 0, 1);
   v.normalize();
   return v;
}

void writeQuad(std::vector<Precipitation::Vertex>& out, const Point3F& at, const Point3F& a,
               const Point3F& b, const std::vector<Point2F>& cells, U32 cell)
{
   // The corners must run in the same order as buildCells' coordinates. With a = (1, 0, 0) and b =
   // (0, 0, 1) the offsets are (-1, 0, 1), (1, 0, 1), (1, 0, -1), (-1, 0, -1). So a and b are half
   // edges, and a quad is twice the drop size across.
   const Point3F corners[4] = {at + (b - a), at + (a + b), at - (b - a), at - (a + b)};
   // A table of 4 cells per side has 64 entries, so cell 15 passes and cell 16 would need 68. An
   // unknown cell still gets its four vertices, which keeps the count a multiple of four.
   const bool known = (cell + 1) * 4 <= cells.size();
   for (U32 i = 0; i < 4; ++i)
      out.push_back({corners[i], known ? cells[cell * 4 + i] : Point2F(0, 0)});
}
} // namespace

void Precipitation::buildRenderBuffers()
{
   buildCells(mDropCoords, mData ? mData->dropsPerSide : 0);
   buildCells(mSplashCoords, mData ? mData->splashesPerSide : 0);
   GFXDevice* device = GFXDevice::getActive();
   // The capacity is the size of one batch, not a limit on the drops drawn: drawBatches refills
   // the buffer as often as needed. At 16383 quads the last vertex is 4 * 16382 + 3 = 65531.
   S32 capacity = std::min(mNumDrops, MaxIndexedQuads);
   if (device)
      capacity = std::min(capacity, S32(device->getMaxDynamicVerts() / 4) - 1);
   // A negative drop count, or a device offering no dynamic vertices (0 / 4 - 1 = -1), ends up as
   // 0, which prepareRender takes as nothing to draw.
   mDropCapacity = std::max(capacity, 0);
   vertexBuffer = nullptr;
   indexBuffer = nullptr;
   if (mDropCapacity == 0 || !device)
      return;
   const U32 quads = U32(mDropCapacity);
   vertexBuffer.set(device, 4 * quads, VertexFormat, sizeof(Vertex), GFXBufferTypeDynamic);
   indexBuffer.set(device, 6 * quads, 0, GFXBufferTypeStatic);
   if (U16* index = indexBuffer.lock())
   {
      for (U32 k = 0; k < quads; ++k, index += 6)
      {
         const U16 v = U16(4 * k);
         const U16 quad[6] = {v, U16(v + 1), U16(v + 2), U16(v + 2), U16(v + 3), v};
         std::memcpy(index, quad, sizeof(quad));
      }
      indexBuffer.unlock();
   }
}

void Precipitation::initMaterials()
{
   // Cleared first, so that a missing datablock or a failed load does not leave the previous
   // datablock's textures and shaders in use.
   mDropTexture = nullptr;
   mSplashTexture = nullptr;
   mDropShader = mSplashShader = nullptr;
   if (!mData)
      return;
   // An empty name is a valid choice and stays silent; only a named file that fails to load is
   // reported.
   const auto load = [](GFXTexHandle& texture, StringTableEntry file) {
      if (file && *file && !texture.setFromFile(file, &GFXDefaultStaticDiffuseProfile))
         Con::warnf("Precipitation::initMaterials - failed to locate texture '%s'!", file);
   };
   load(mDropTexture, mData->dropTexture);
   load(mSplashTexture, mData->splashTexture);
   const auto find = [](ShaderData*& shader, StringTableEntry name) {
      if (!name || !*name)
         return;
      Sim::findObject(name, shader);
      if (!shader)
         Con::warnf("Precipitation::initMaterials - could not find shader '%s'!", name);
   };
   find(mDropShader, mData->dropShader);
   find(mSplashShader, mData->splashShader);
}

bool Precipitation::prepareRender(SceneState* state, U32 stateKey, U32, bool)
{
   // The same state and key are handled once; a repeated call must not submit the object twice.
   if (!state || (getLastState() == state && getLastStateKey() == stateKey))
      return false;
   setLastState(state, stateKey);
   const bool reflecting = gClientSceneGraph && gClientSceneGraph->isReflectPass();
   if (mDropCapacity == 0 || std::fabs(mDensity) < 0.0001f || (reflecting && !mReflect))
      return false;
   if (state->isObjectVisible(this) && gRenderInstManager.isInitialised())
      submitObjectRender(this, state, nullptr, true);
   // Outside the visibility test, so the sound starts even while the box is out of view, but not
   // when the checks above have returned.
   if (!mSoundHandle)
      startSound();
   return false;
}

// Drop quads come first and splash quads after them. The return value counts only the drops, and
// renderObject uses it as the index of the first splash quad.
U32 Precipitation::buildQuads(std::vector<Vertex>& out, const Point3F& camera,
                              const Point3F& cameraVelocity, const Point3F& axisA,
                              const Point3F& axisB) const
{
   out.clear();
   const Point3F wind = getWindVelocity();
   U32 drops = 0;
   for (const PrecipitationDrop* drop = mDropHead; drop; drop = drop->next)
   {
      if (!drop->valid || !drop->toRender)
         continue;
      Point3F a = axisA * mDropSize, b = axisB * mDropSize;
      if (!mUseTrueBillboards)
      {
         const Point3F toCamera = camera - drop->renderPosition;
         const Point3F view = unit(toCamera);
         // Dividing by the mass makes light drops lean further: a wind of 3 adds 4 at mass 0.75.
         Point3F fall = wind / drop->mass;
         // Tilts the streaks against the camera's motion, more strongly for near drops: 5% of the
         // velocity at distance 6, and 15% at distance 2 or less, where the max stops the factor
         // growing.
         if (mRotateWithCamVel)
            fall -= cameraVelocity * (0.3f / std::max(2.0f, toCamera.len()));
         fall.z -= drop->fallSpeed;
         fall = unit(fall);
         // Square to both the line of sight and the fall, so the quad's other axis can follow the
         // streak.
         a = unit(mCross(view, fall));
         // Half faces the viewer, half points back up the fall. For view (0, -1, 0) and fall (0,
         // 0, -1), a is (1, 0, 0) and both halves point along (0, 0, 1).
         b = unit(mCross(view, a) * 0.5f - fall * 0.5f);
         a *= mDropSize;
         b *= mDropSize;
      }
      writeQuad(out, drop->renderPosition, a, b, mDropCoords, drop->texCoordIndex);
      ++drops;
   }
   // Splashes use the camera axes whatever mUseTrueBillboards says, and sit at the hit position.
   const Point3F a = axisA * mSplashSize, b = axisB * mSplashSize;
   for (const PrecipitationDrop* drop = mSplashHead; drop; drop = drop->nextSplash)
      if (drop->toRender)
         writeQuad(out, drop->hitPosition, a, b, mSplashCoords, drop->texCoordIndex);
   return drops;
}

// Draws count quads from first on, as many a batch as the buffer holds.
void Precipitation::drawBatches(const std::vector<Vertex>& vertices, U32 first, U32 count)
{
   GFXDevice* device = GFXDevice::getActive();
   const U32 batch = U32(mDropCapacity);
   // A capacity of 0 must end the loop, since done would never advance. With capacity 1000, 2500
   // quads go out as 1000, 1000 and 500.
   for (U32 done = 0; done < count && batch;)
   {
      const U32 quads = std::min(batch, count - done);
      // Each batch is written from vertex 0, so the same static indices fit every one.
      if (void* target = vertexBuffer.lock(0, 4 * quads))
      {
         std::memcpy(target, &vertices[4 * (first + done)], sizeof(Vertex) * 4 * quads);
         vertexBuffer.unlock();
         device->drawIndexedPrimitive(GFXTriangleList, 0, 4 * quads, 0, 2 * quads);
      }
      // Advances even when the lock failed; that batch is skipped rather than retried forever.
      done += quads;
   }
}

void Precipitation::renderObject(SceneState* state, RenderInst* inst)
{
   GFXDevice* device = GFXDevice::getActive();
   GameConnection* connection = GameConnection::getConnectionToServer();
   ShapeBase* cameraObject = connection ? connection->getCameraObject() : nullptr;
   if (!device || !state || !cameraObject || !vertexBuffer || !indexBuffer)
      return;
   ObjectRenderScope scope(device, inst);
   MatrixF world = device->getWorldMatrix();
   // With mFollowCam the drops are already in world space; otherwise they are relative to the
   // object, and its transform has to be added.
   if (!mFollowCam)
      world.mul(getRenderTransform());
   MatrixF toScreen = device->getProjectionMatrix();
   toScreen.mul(world);
   MatrixF transposed;
   toScreen.transposeTo(transposed);
   device->setVertexShaderConstF(0, transposed.m, 4);

   Point3F camera = state->getCameraPosition();
   Point3F velocity = cameraObject->getVelocity();
   // The view's right and up axes: rows 0 and 2 of the world-to-camera matrix.
   const MatrixF& view = device->getWorldMatrix();
   Point3F axisA(view(0, 0), view(0, 1), view(0, 2));
   Point3F axisB(view(2, 0), view(2, 1), view(2, 2));
   if (!mFollowCam)
   {
      // Brings the camera into the drops' space, as buildQuads compares it with drop positions.
      // The position takes the translation; velocity and axes are directions and must not.
      getRenderWorldTransform().mulPointInPlace(camera);
      getRenderWorldTransform().mulVectorInPlace(velocity);
      getRenderWorldTransform().mulVectorInPlace(axisA);
      getRenderWorldTransform().mulVectorInPlace(axisB);
   }
   ColorF colour(1, 1, 1, 1);
   if (mUseLighting && gClientSceneGraph && gClientSceneGraph->getLightManager())
      colour = gClientSceneGraph->getLightManager()->getGlobalLight(0)->color;
   const ColorF& glow = mGlowIntensity;
   // A glow with no red, green or blue leaves the colour alone. Otherwise all four channels are
   // multiplied, alpha included, so glow (1, 0.5, 0, 1) turns white into (1, 0.5, 0, 1).
   if (glow.red > 0.0f || glow.green > 0.0f || glow.blue > 0.0f)
      colour = ColorF(colour.red * glow.red, colour.green * glow.green, colour.blue * glow.blue,
                      colour.alpha * glow.alpha);

   setBlendedOverlayStates(device, OverlayTexture);
   device->setRenderState(GFXRSAlphaTestEnable, 1);
   device->setRenderState(GFXRSAlphaRef, 1);
   device->setRenderState(GFXRSAlphaFunc, GFXCmpGreaterEqual);
   GFXShader* dropShader = mDropShader && mDropShader->initShader() ? mDropShader->getShader() : nullptr;
   GFXShader* splashShader =
       mSplashShader && mSplashShader->initShader() ? mSplashShader->getShader() : nullptr;
   // Fade distances and colour reach the drawing only through these constants, so they have no
   // effect when neither shader is available.
   if (dropShader || splashShader)
   {
      const F32 fade[4] = {mFadeDist, mFadeDistEnd, 0, 0};
      const F32 eye[4] = {camera.x, camera.y, camera.z, 1};
      const F32 tint[4] = {colour.red, colour.green, colour.blue, colour.alpha};
      device->setVertexShaderConstF(4, fade, 1);
      device->setVertexShaderConstF(5, eye, 1);
      device->setVertexShaderConstF(6, tint, 1);
   }
   // The object's transform may have changed the axes' length, and buildQuads scales them by the
   // drop size.
   axisA = unit(axisA);
   axisB = unit(axisB);
   const U32 drops = buildQuads(mVertices, camera, velocity, axisA, axisB);
   device->setCurrentVertexBuffer(vertexBuffer);
   device->setPrimitiveBuffer(indexBuffer);

   device->setTexture(0, mDropTexture);
   if (dropShader)
      device->setShader(dropShader);
   else
      device->disableShaders();
   drawBatches(mVertices, 0, drops);

   device->setTexture(0, mSplashTexture);
   if (splashShader)
      device->setShader(splashShader);
   else
      device->disableShaders();
   drawBatches(mVertices, drops, U32(mVertices.size() / 4) - drops);

   device->setRenderState(GFXRSAlphaTestEnable, 0);
   device->disableShaders();
   device->setupFixedFunction2D();
   // Not reached after the early return above, so a frame without a camera object or buffers does
   // not count as drawn.
   markRendered();
}
