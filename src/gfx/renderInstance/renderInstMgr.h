// Render instances and the render instance manager. Scene objects do not
// draw while the scene is traversed: each fills RenderInst records (taken
// from the manager's per-frame allocator) and hands them to addInst, which
// files each into one of 13 render bins by its type and its material. After
// the traversal the scene sorts, renders and clears the bins, in bin order:
//
//   0 sky   1 sun flares   2 interiors   3 interiors lit additively
//   4 shape meshes   5 objects, terrain, particles   6 shadows   7 decals
//   8 refraction   9 water   10 glow   11 foliage   12 translucent
//
// Grouping by material instance lets a bin set up a material's passes once
// for every mesh that shares it; the translucent bin sorts back to front.
// "initRenderInstManager" (the start-up script calls it) makes the bins.
#pragma once

#include "console/simObjects/simObject.h"
#include "core/chunkedAllocator.h"
#include "core/vector.h"
#include "gfx/materials/glowBuffer.h"
#include "lighting/sceneLight.h"
#include "math/mMatrix.h"
#include "math/mPoint.h"

#include <memory>

class GFXCubemap;
class GFXPrimitiveBufferHandle;
class GFXTextureObject;
class GFXVertexBufferHandle;
class MatInstance;
class RenderElemMgr;
class SceneObject;
class SceneState;
struct GFXPrimitive;

struct RenderInst
{
   enum Type : U8
   {
      Interior = 0,
      InteriorDynamicLighting = 1,
      Mesh = 2,
      Shadow = 3,
      Sky = 4,
      Object = 5,
      ObjectTranslucent = 6,
      Decal = 7,
      Water = 8,
      Foliage = 9,
      Particle = 10,
      SunFlare = 11,
      NumTypes = 12,
   };

   GFXVertexBufferHandle* vertBuff = nullptr;
   GFXPrimitiveBufferHandle* primBuff = nullptr;
   GFXPrimitive* prim = nullptr; // the interior bins' indexed draw
   U32 primBuffIndex = 0;        // or the quad count of a particle list
   MatInstance* matInst = nullptr;
   MatrixF* worldXform = nullptr; // object to screen (shaders) or world (fixed function)
   MatrixF* objXform = nullptr;   // object to world
   SceneState* state = nullptr;
   SceneObject* obj = nullptr;
   U8 type = Interior;
   Point3F sortPoint = Point3F(0, 0, 0); // nearest point of the object's box
   bool translucent = false;
   bool particles = false;
   bool alphaBlend = false; // true: normal blending, false: additive
   bool lightmapPerElement = false;

   SceneLight light;
   SceneLight lightSecondary;
   // How often the material's detail map repeats across the base texture
   // (vertex register 40, which the detail map's coordinates scale by).
   F32 detailScale = 1.0f;

   // The textures of the draw (held by their producers for the frame).
   GFXTextureObject* dynamicLightTex = nullptr;
   GFXTextureObject* dynamicLightSecondaryTex = nullptr;
   GFXTextureObject* lightmap = nullptr;
   GFXTextureObject* normLightmap = nullptr;
   GFXTextureObject* backBuffTex = nullptr;
   GFXTextureObject* miscTex = nullptr; // base texture, also of fixed-function drawing
   GFXCubemap* cubemap = nullptr;

   // Extra shader colours of meshes and translucent objects.
   bool useShaderColor = false;
   F32 shaderColor[4] = {};           // pixel register 6
   bool useShaderColor2 = false;
   F32 shaderColor2[16] = {};         // pixel registers 7 to 10
   bool useAltShaderColor = false;
   F32 altShaderColor[4] = {};        // pixel register 6 instead of shaderColor
   bool useFinalValue = false;
   F32 finalValue[4] = {};            // pixel register 7, last
   bool useShaderValues = false;
   F32 shaderValues[4] = {};          // vertex 71 to 74 and pixel 7 to 10 (x components)

   // The point of the object's box nearest to the world point.
   void calcNearestBoxPoint(SceneObject* object, const Point3F& point);
};

class RenderInstManager
{
public:
   static constexpr U32 NumBins = 13;
   static constexpr S32 ChunkSize = 16376;
   static constexpr U32 WarningVertexFormat = 0x1500512;

   enum Bin : U32
   {
      BinSky = 0,
      BinSunFlare = 1,
      BinInterior = 2,
      BinInteriorDynamicLighting = 3,
      BinMesh = 4,
      BinObject = 5,
      BinShadow = 6,
      BinDecal = 7,
      BinRefraction = 8,
      BinWater = 9,
      BinGlow = 10,
      BinFoliage = 11,
      BinTranslucent = 12,
   };

   RenderInstManager();
   ~RenderInstManager();

   void init();
   // Deletes the bins and the warning material (the game's shutdown).
   void shutdown();
   bool isInitialised() const { return mInitialised; }
   // A zeroed record / a matrix valid until clear.
   RenderInst* allocInst();
   MatrixF* allocMatrix(const MatrixF& value);

   void addInst(RenderInst* inst);
   // Files a record that calls the object's renderObject back with the
   // state when its bin draws (the object bin unless another type is named;
   // nothing before init).
   void addObjectInst(SceneObject* object, SceneState* state, U8 type = RenderInst::Object);
   void sort();
   void render();
   void clear();

   RenderElemMgr* getBin(U32 index) const { return index < mBins.size() ? mBins[index] : nullptr; }
   // The instance drawn for records without a material: built at its first
   // use (its shader, passes and texture cost the start-up of every run, and
   // most runs never need it); null when init found no "WarningMaterial".
   MatInstance* getWarningMaterial();

   // What the scene supplies each frame: the camera, the fog, the glow
   // buffer and whether a reflection pass is drawn.
   void setCameraPosition(const Point3F& position) { mCamPos = position; }
   const Point3F& getCameraPosition() const { return mCamPos; }
   // The device's world matrix carries the camera: the object transforms
   // the instances keep go into camera space. Producers put world-space
   // records that are drawn against them (lights) into the same space.
   void setWorldToCamera(const MatrixF& worldToCamera)
   {
      mWorldToCamera = worldToCamera;
      mCameraToWorld = worldToCamera;
      mCameraToWorld.inverse();
   }
   const MatrixF& getWorldToCamera() const { return mWorldToCamera; }
   const MatrixF& getCameraToWorld() const { return mCameraToWorld; }
   // A light as the instances' object transforms see it: they carry the
   // camera, so the light's position, direction and its volume's frame go
   // into camera space.
   SceneLight lightInCameraSpace(const SceneLight& light) const;
   void setFog(GFXTextureObject* fogTex, const F32 fogData[3]);
   GFXTextureObject* getFogTexture() const { return mFogTex; }
   const F32* getFogData() const { return mFogData; }
   void setGlowBuffer(GlowBuffer* glow) { mGlowBuffer = glow; }
   GlowBuffer* getGlowBuffer() const { return mGlowBuffer; }
   void setReflectPass(bool reflect) { mReflectPass = reflect; }
   bool isReflectPass() const { return mReflectPass; }

private:
   ChunkedAllocator mInstAllocator;
   ChunkedAllocator mMatrixAllocator;
   Vector<RenderElemMgr*> mBins;
   ChunkedAllocator mExtraAllocator;
   bool mInitialised = false;
   std::unique_ptr<MatInstance> mWarningMaterial;
   bool mWarningMaterialWanted = false; // init found it; built at first use

   Point3F mCamPos = Point3F(0, 0, 0);
   MatrixF mWorldToCamera;
   MatrixF mCameraToWorld;
   GFXTextureObject* mFogTex = nullptr;
   F32 mFogData[3] = {};
   SimObjectPtr<GlowBuffer> mGlowBuffer;
   bool mReflectPass = false;
};

extern RenderInstManager gRenderInstManager;

// A zeroed render instance from the frame's allocator.
inline RenderInst* allocRenderInst()
{
   return gRenderInstManager.allocInst();
}
