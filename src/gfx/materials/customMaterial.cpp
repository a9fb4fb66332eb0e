/*
 * Draws a material from script-set fields: its own shader and textures first, then a list of
 * further materials as extra passes. onAdd finds the shader by name, and loadStageTextures turns
 * texture names into types and loaded files before a draw. setupPass is called repeatedly, sets up
 * one pass per call and returns false when none is left. mCurPass carries the position between
 * those calls, and cleanup resets it. A device below the material's version makes the draw run on
 * a fallback material, which then keeps the position itself.
 */
#include "gfx/materials/customMaterial.h"

#include "console/consoleTypes.h"
#include "console/sim.h"
#include "gfx/gfxDevice.h"
#include "gfx/materials/materialPropertyMap.h"
#include "gfx/materials/sceneRenderData.h"
#include "gfx/materials/shaderData.h"
#include "gfx/texture/cubemapData.h"
#include "gfx/texture/gfxTextureProfile.h"

#include <cstring>

IMPLEMENT_CONOBJECT(CustomMaterial);

extern const EnumTable gMaterialBlendOpTable;

namespace
{
// The texture names the scene fills at draw time (matched exactly).
const struct
{
   const char* name;
   U32 type;
} kSceneTextures[] = {
    {"$dynamiclight", MaterialTexDynamicLight}, {"$dynamiclightmask", MaterialTexDynamicLightMask},
    {"$lightmap", MaterialTexLightmap},         {"$normmap", MaterialTexNormalLightmap},
    {"$fog", MaterialTexFog},                   {"$cubemap", MaterialTexCube},
    {"$dynamicCubemap", MaterialTexSceneCube},  {"$backbuff", MaterialTexBackBuffer},
    {"$reflectbuff", MaterialTexReflectBuffer}, {"$miscbuff", MaterialTexMiscBuffer},
};

// The alpha test reference of a translucent custom material.
constexpr U32 CustomAlphaRef = 126;
} // namespace

CustomMaterial::CustomMaterial()
{
   mIsCustom = true;
}

CustomMaterial::~CustomMaterial() = default;

void CustomMaterial::registerFields()
{
   Parent::registerFields();
   addField("texture", TypeFilename, Offset(mTexFilename, CustomMaterial), MaxTexUnits);
   addField("version", TypeF32, Offset(mVersion, CustomMaterial));
   // These slots are filled as plain object pointers, so a script can name any kind of object;
   // checkReferences weeds out the wrong ones.
   addField("fallback", TypeSimObjectPtr, Offset(mFallback, CustomMaterial));
   addField("pass", TypeSimObjectPtr, Offset(mPasses, CustomMaterial), MaxPasses);
   addField("dynamicLightingMaterial", TypeSimObjectPtr,
            Offset(mDynamicLightingMaterial, CustomMaterial));
   addField("dynamicLightingMaskMaterial", TypeSimObjectPtr,
            Offset(mDynamicLightingMaskMaterial, CustomMaterial));
   addField("shader", TypeString, Offset(mShaderDataName, CustomMaterial));
   addField("blendOp", TypeEnum, Offset(mBlendOp, CustomMaterial), 1, &gMaterialBlendOpTable);
   addField("refract", TypeBool, Offset(mRefract, CustomMaterial));
}

bool CustomMaterial::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // References set before registration were checked without asking for a delete notification, so
   // the check is repeated here.
   checkReferences();
   if (mShaderDataName && *mShaderDataName)
   {
      // A missing object or one of another class leaves mShaderData null, and setupSubPass then
      // draws without shaders.
      mShaderData = dynamic_cast<ShaderData*>(Sim::findObject(mShaderDataName));
      if (mShaderData)
         deleteNotify(mShaderData);
   }
   return true;
}

void CustomMaterial::onFieldChanged(StringTableEntry field)
{
   Parent::onFieldChanged(field);
   checkReferences();
}

void CustomMaterial::checkReferences()
{
   // The references are set by name; only custom materials may stand there,
   // and once registered each is forgotten when it is deleted.
   auto check = [this](CustomMaterial*& ref) {
      // The slot is read as the object pointer the field stored; the cast then yields a
      // CustomMaterial, or null for another class.
      SimObject* object = reinterpret_cast<SimObject*&>(ref);
      ref = dynamic_cast<CustomMaterial*>(object);
      if (ref && ref != this && isProperlyAdded())
         deleteNotify(ref);
   };
   for (CustomMaterial** ref : {&mFallback, &mDynamicLightingMaterial, &mDynamicLightingMaskMaterial})
      check(*ref);
   for (CustomMaterial*& ref : mPasses)
      check(ref);
}

void CustomMaterial::onRemove()
{
   Parent::onRemove();
}

// One object may stand in several slots, so the search does not stop at the first match.
void CustomMaterial::onObjectDeleted(SimObject* object)
{
   if (object == mShaderData)
      mShaderData = nullptr;
   CustomMaterial** refs[] = {&mFallback, &mDynamicLightingMaterial, &mDynamicLightingMaskMaterial};
   for (CustomMaterial** ref : refs)
      if (*ref == object)
         *ref = nullptr;
   for (CustomMaterial*& ref : mPasses)
      if (ref == object)
         ref = nullptr;
   Parent::onObjectDeleted(object);
}

void CustomMaterial::mapToTexture()
{
   if (!getName())
   {
      Con::warnf("Unnamed Material!  Could not map to: %s", mMapTo ? mMapTo : "");
      return;
   }
   // The name is recorded even when there is no texture to map to.
   mMaterialName = getName();
   if (!mMapTo || !*mMapTo)
      return;
   addPropertyMapping();
}

void CustomMaterial::loadStageTextures()
{
   if (mTexturesLoaded)
      return;
   // Set before the work, so a texture that fails to load is not tried again on each draw.
   mTexturesLoaded = true;
   for (U32 i = 0; i < MaxTexUnits; ++i)
   {
      const char* name = mTexFilename[i];
      if (!name || !*name)
         continue;
      U32 type = MaterialTexCustom;
      for (const auto& scene : kSceneTextures)
         if (std::strcmp(name, scene.name) == 0)
            type = scene.type;
      if (type == MaterialTexCube && !mCubemapData)
      {
         Con::warnf("Invalid cubemap data for CustomMaterial - %s : %s", getName() ? getName() : "",
                    mCubemapName ? mCubemapName : "");
         // The slot is skipped without raising mMaxTex, though a later named slot can still raise
         // it past this one.
         continue;
      }
      if (type == MaterialTexCustom)
      {
         char path[128];
         resolveTexturePath(name, path, sizeof(path));
         mTex[i].setFromFile(path, &GFXDefaultStaticDiffuseProfile);
      }
      mTexType[i] = type;
      // This is the highest filled slot plus one, not a count: names in slots 0 and 2 give 3, and
      // bindTextures also visits slot 1.
      mMaxTex = i + 1;
   }
   if (mCubemapData)
      mCubemapData->createMap();
   // Materials that share one ShaderData find its shader already made and do not build it again.
   if (mShaderData && !mShaderData->getShader())
      mShaderData->initShader();
}

void CustomMaterial::applyShaderConstants(const SceneRenderData& data, U32 stage)
{
   Parent::applyShaderConstants(data, stage);
   if (GFXDevice* device = GFXDevice::getActive())
   {
      // Pixel constant register 4 carries the time in its first component. It is written after the
      // parent's constants, so it would win over a parent's value there.
      const F32 time[4] = {getTotalTime(), 0.0f, 0.0f, 0.0f};
      device->setPixelShaderConstF(4, time, 1);
   }
}

bool CustomMaterial::setupPass(const SceneRenderData& data)
{
   // Returning here leaves mCurPass alone, so a glow pass does not disturb the sequence.
   if (data.glowPass)
      return false;
   GFXDevice* device = GFXDevice::getActive();
   if (!device)
      return false;
   // Below this material's version the whole draw runs on the fallback.
   CustomMaterial* drawing = drawingMaterial();
   if (drawing != this)
   {
      if (!drawing)
         return false;
      // The fallback may not have loaded its textures yet. Its version suits the device, so its
      // own setupPass picks itself and the delegation goes one level deep.
      drawing->loadStageTextures();
      return drawing->setupPass(data);
   }
   // From -1 the first call reaches 0, the own pass; a value k above 0 means mPasses[k - 1].
   ++mCurPass;
   // The range test comes first so that the array is not read past its end once all MaxPasses
   // entries are used.
   if (mCurPass >= 1 && (mCurPass > S32(MaxPasses) || !mPasses[mCurPass - 1]))
   {
      cleanup();
      return false;
   }
   // The next pass that belongs to this kind of scene pass: the own pass
   // first, then the listed passes in order.
   if (mCurPass == 0 && mRefract == data.refractPass)
   {
      // the own pass
   }
   else
   {
      S32 found = -1;
      // The first empty slot ends the search, hiding passes after it. Suppose a refract scene
      // pass, an own pass without refract, and a list of one plain and one refracting material:
      // the search finds i = 1, mCurPass becomes 2, and the next call ends the draw.
      for (S32 i = mCurPass == 0 ? 0 : mCurPass - 1; i < S32(MaxPasses) && mPasses[i]; ++i)
         if (mPasses[i]->mRefract == data.refractPass)
         {
            found = i;
            break;
         }
      if (found < 0)
      {
         cleanup();
         return false;
      }
      mCurPass = found + 1;
   }

   if (mCurPass == 0)
   {
      device->setRenderState(GFXRSAlphaBlendEnable, 0);
      // setupPass applies constants for the own pass only; listed passes draw with the constants
      // set at that time.
      applyShaderConstants(data, 0);
      if (mDoubleSided)
      {
         // The old mode must be read before it is overwritten, as cleanup hands it to
         // restoreDrawState.
         mCullMode = S32(device->getRenderState(GFXRSCullMode));
         device->setRenderState(GFXRSCullMode, GFXCullNone);
      }
      if (mTranslucent)
         setupTranslucentState(true, CustomAlphaRef, GFXCmpGreater);
      else
      {
         device->setRenderState(GFXRSAlphaBlendEnable, 0);
         applyBlendOp(MaterialBlendOp(mBlendOp));
      }
      setupSubPass(data);
      return true;
   }
   // Listed passes are blended over what is already drawn. The blend factors are not set here and
   // stay as they were left.
   device->setRenderState(GFXRSAlphaBlendEnable, 1);
   CustomMaterial* pass = mPasses[mCurPass - 1];
   pass->loadStageTextures();
   // The listed material supplies its shader and textures here; its own version, fallback, blend
   // operation and pass list are not consulted.
   pass->setupSubPass(data);
   return true;
}

void CustomMaterial::setupSubPass(const SceneRenderData& data)
{
   GFXDevice* device = GFXDevice::getActive();
   if (mShaderData && mShaderData->getShader())
      device->setShader(mShaderData->getShader());
   else
   {
      device->disableShaders();
      // In fixed-function drawing the first disabled stage ends the chain, which cuts off stages
      // left on by an earlier draw. With mMaxTex equal to NumStages there is no stage left to
      // disable.
      if (mMaxTex < GFXDevice::NumStages)
         device->setTextureStageState(mMaxTex, GFXTSSColorOp, GFXTOPDisable);
   }
   bindTextures(data);
}

void CustomMaterial::bindTextures(const SceneRenderData& data)
{
   GFXDevice* device = GFXDevice::getActive();
   for (U32 u = 0; u < mMaxTex; ++u)
   {
      device->setTextureStageState(u, GFXTSSColorOp, GFXTOPModulate);
      switch (mTexType[u])
      {
      case MaterialTexCustom:
         // The dynamic light case below leaves its stage clamped, so wrapping is set again for
         // textures from files.
         device->setSamplerStateCached(u, GFXSAMPAddressU, GFXAddressWrap);
         device->setSamplerStateCached(u, GFXSAMPAddressV, GFXAddressWrap);
         device->setTexture(u, mTex[u]);
         break;
      case MaterialTexCube:
         device->setCubeTexture(u, mCubemapData ? mCubemapData->getCubemap() : nullptr);
         break;
      case MaterialTexSceneCube: device->setCubeTexture(u, data.cubemap); break;
      case MaterialTexLightmap: device->setTexture(u, data.lightmap); break;
      case MaterialTexNormalLightmap: device->setTexture(u, data.normLightmap); break;
      case MaterialTexFog: device->setTexture(u, data.fogTex); break;
      case MaterialTexBackBuffer: device->setTexture(u, data.backBufferTex); break;
      case MaterialTexReflectBuffer: device->setTexture(u, data.reflectTex); break;
      case MaterialTexMiscBuffer: device->setTexture(u, data.miscTex); break;
      case MaterialTexDynamicLight:
         // Clamping keeps the light texture from repeating where coordinates run outside 0 to 1.
         device->setSamplerStateCached(u, GFXSAMPAddressU, GFXAddressClamp);
         device->setSamplerStateCached(u, GFXSAMPAddressV, GFXAddressClamp);
         device->setSamplerStateCached(u, GFXSAMPAddressW, GFXAddressClamp);
         device->setTexture(u, data.dynamicLight);
         break;
      case MaterialTexDynamicLightMask: device->setCubeTexture(u, data.light.maskCube); break;
      default: break;
      }
   }
}

void CustomMaterial::cleanup()
{
   GFXDevice* device = GFXDevice::getActive();
   // The back buffer and reflection textures are unbound so that they are not still being sampled
   // when something draws into them.
   for (U32 u = 0; u < mMaxTex; ++u)
      if (mTexType[u] == MaterialTexBackBuffer || mTexType[u] == MaterialTexReflectBuffer)
         device->setTexture(u, nullptr);
   restoreDrawState(mCullMode);
   // The next setupPass increments this to 0 and starts with the own pass again.
   mCurPass = -1;
}

// Follows the fallbacks to the first material the device can run: on a device of version 1.4, a
// material of 2.0 with a fallback of 1.1 yields the fallback. The result is null when the chain
// runs out or after 64 steps, and this material itself when there is no device.
CustomMaterial* CustomMaterial::drawingMaterial()
{
   GFXDevice* device = GFXDevice::getActive();
   CustomMaterial* material = this;
   // A chain that comes back on itself ends the search too.
   for (U32 steps = 0; device && material && device->getPixelShaderVersion() < material->mVersion;
        ++steps)
      material = steps < 64 ? material->mFallback : nullptr;
   return material;
}

void CustomMaterial::bindActivePassTextures(const SceneRenderData& data)
{
   // The position is kept by the material that really draws, so the fallback must be resolved
   // before mCurPass is read.
   CustomMaterial* material = drawingMaterial();
   if (!material)
      return;
   // Both the own pass (0) and no pass under way (-1) bind the material's own textures. mCurPass
   // is not advanced, so textures can be bound again with other scene data in the middle of a
   // pass.
   if (material->mCurPass <= 0)
      material->bindTextures(data);
   else if (CustomMaterial* pass = material->mPasses[material->mCurPass - 1])
      pass->bindTextures(data);
}
