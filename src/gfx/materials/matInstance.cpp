/*
 * Turns a Material into a list of draw passes and feeds them to the device one at a time. init
 * loads the textures, selectFeatures decides for a stage which shader features apply, and
 * packStage spreads them over passes that fit the device's samplers. A base instance can then own
 * child instances that draw the surface again for dynamic lights. To draw, the caller repeats
 * setupPass until it returns false; mCurPass keeps the place and is -1 between draws. Custom
 * materials get no passes here and have their draws forwarded. Every instance also sits in one
 * global list, through which rebuilds reach it.
 */
#include "gfx/materials/matInstance.h"

#include "console/consoleObject.h"
#include "console/sim.h"
#include "gfx/bitmap/gBitmap.h"
#include "gfx/gfxDevice.h"
#include "gfx/materials/customMaterial.h"
#include "gfx/materials/material.h"
#include "gfx/shaderGen/shaderFeature.h"
#include "gfx/shaderGen/shaderGen.h"
#include "gfx/texture/cubemapData.h"
#include "gfx/texture/gfxCubemap.h"
#include "gfx/texture/gfxTextureProfile.h"

#include <cmath>
#include <memory>

namespace
{
// Never destroyed: instances held by other globals leave it during exit.
Vector<MatInstance*>& instanceList()
{
   static Vector<MatInstance*>* list = new Vector<MatInstance*>;
   return *list;
}
// Set between the first and the last setupPass of a custom material's draw.
bool gCustomDrawStarted = false;
std::unique_ptr<GFXCubemap> gNormalizationCube;

// 0 stands for no device as well as for no pixel shaders; selectFeatures then leaves out the
// features that need them.
F32 devicePixelVersion()
{
   GFXDevice* device = GFXDevice::getActive();
   return device ? device->getPixelShaderVersion() : 0.0f;
}

bool usedStage(const Material& material, U32 stage)
{
   if (stage == 0 && (material.mCubemapData || material.mDynamicCubemap))
      return true;
   for (U32 i = 0; i < ShaderFeatureSet::NumFeatures; ++i)
      if (material.mStages[stage].textures[i])
         return true;
   return material.mPixelSpecular[stage] || material.mVertexSpecular[stage];
}

// One face of the normalisation cube: every texel the unit direction
// through it, packed as (0.5 + 0.5 n) x 255 in red, green and blue.
GBitmap* makeNormalizationFace(U32 face)
{
   // For each face, the direction of its centre, then the directions in which s and t grow. On
   // face 0 the corner s = t = -1 gives (1, 0, 0) + (0, 0, 1) + (0, 1, 0) = (1, 1, 1), which
   // normalises to 0.577 each and is stored as 201.
   static const F32 axes[6][3][3] = {
       {{1, 0, 0}, {0, 0, -1}, {0, -1, 0}},  {{-1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
       {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},    {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
       {{0, 0, 1}, {1, 0, 0}, {0, -1, 0}},   {{0, 0, -1}, {-1, 0, 0}, {0, -1, 0}},
   };
   constexpr U32 Size = 64;
   GBitmap* bitmap = new GBitmap(Size, Size, false, GFXFormatR8G8B8);
   const auto& a = axes[face];
   for (U32 r = 0; r < Size; ++r)
      for (U32 c = 0; c < Size; ++c)
      {
         // Column 0 gives -1 and column 63 gives 1, so border texels lie exactly on the cube's
         // edges and match those of the neighbouring face.
         const F32 s = -1.0f + F32(c) * 2.0f / F32(Size - 1);
         const F32 t = -1.0f + F32(r) * 2.0f / F32(Size - 1);
         F32 n[3];
         for (U32 k = 0; k < 3; ++k)
            n[k] = a[0][k] + s * a[1][k] + t * a[2][k];
         const F32 length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
         U8* texel = bitmap->getAddress(c, r);
         for (U32 k = 0; k < 3; ++k)
         {
            const F32 v = length > 0.0001f ? n[k] / length : n[k];
            F32 byte = (0.5f + 0.5f * v) * 255.0f;
            byte = byte < 0.0f ? 0.0f : (byte > 255.0f ? 255.0f : byte);
            texel[k] = U8(byte);
         }
      }
   return bitmap;
}
} // namespace

// An unknown name leaves mMaterial null. The instance still joins the list, so init, rebuildPasses
// and setupPass test for null first.
MatInstance::MatInstance(const char* materialName)
{
   mMaterial = dynamic_cast<Material*>(Sim::findObject(materialName));
   if (!mMaterial)
      Con::errorf("MatInstance::MatInstance() - Unable to find material '%s'",
                  materialName ? materialName : "");
   joinList();
}

MatInstance::MatInstance(Material* material) : mMaterial(material)
{
   joinList();
}

MatInstance::MatInstance(Material* material, U32 passKind, U32 variant)
    : mMaterial(material), mPassKind(passKind), mVariant(variant)
{
   joinList();
}

MatInstance::~MatInstance()
{
   // Children go first: each one's destructor takes it out of the same list, so the list must
   // settle before this instance looks for its own slot.
   clearChildren();
   for (U32 i = 0; i < instanceList().size(); ++i)
      if (instanceList()[i] == this)
      {
         instanceList().erase_fast(i);
         break;
      }
}

void MatInstance::joinList()
{
   instanceList().push_back(this);
}

const Vector<MatInstance*>& MatInstance::getInstanceList()
{
   return instanceList();
}

void MatInstance::clearChildren()
{
   for (U32 v = 0; v < NumVariants; ++v)
   {
      delete mSingleChildren[v];
      delete mDualChildren[v];
      mSingleChildren[v] = mDualChildren[v] = nullptr;
   }
   delete mMaskChild;
   mMaskChild = nullptr;
}

// The child takes over the scene data and vertex flags stored by init. Its pass kind is not
// BaseInstance, so its own init stops before making children and the nesting ends at one level.
MatInstance* MatInstance::makeChild(Material* material, U32 passKind, U32 variant)
{
   MatInstance* child = new MatInstance(material, passKind, variant);
   child->init(mSceneData, mVertexFlags);
   return child;
}

void MatInstance::makeChildren()
{
   clearChildren();
   // A custom material names its own materials for lighting: at most one single-light child in
   // slot 0 and one mask child, with no dual ones. A material that is not named leaves its pointer
   // null.
   if (CustomMaterial* custom = dynamic_cast<CustomMaterial*>(mMaterial.getObject()))
   {
      if (custom->mDynamicLightingMaterial)
         mSingleChildren[0] = makeChild(custom->mDynamicLightingMaterial, DynamicLightSingle, 0);
      if (custom->mDynamicLightingMaskMaterial)
         mMaskChild = makeChild(custom->mDynamicLightingMaskMaterial, DynamicLightMask, 1);
      return;
   }
   // Slot 0 never gets a dual child, and none are made below pixel shader 2.0. Higher variants ask
   // for less: selectFeatures stops switching on the cube reflection from variant 1 and pixel
   // specular from variant 2.
   const bool dual = devicePixelVersion() >= 2.0f;
   for (U32 v = 0; v < NumVariants; ++v)
   {
      mSingleChildren[v] = makeChild(mMaterial, DynamicLightSingle, v);
      if (v >= 1 && dual)
         mDualChildren[v] = makeChild(mMaterial, DynamicLightDual, v);
   }
   mMaskChild = makeChild(mMaterial, DynamicLightMask, 1);
}

void MatInstance::init(const SceneRenderData& data, U32 vertexFlags)
{
   if (!mMaterial)
      return;
   mSceneData = data;
   mVertexFlags = vertexFlags;
   // Has to come before buildPasses, which judges the stages by the textures they hold.
   mMaterial->loadStageTextures();
   // A later call takes new scene data and makes new children from it, but keeps the passes built
   // the first time; rebuildPasses replaces those.
   if (!mInitialised)
   {
      buildPasses();
      mInitialised = true;
   }
   if (mPassKind != BaseInstance || mMaterial->mEmissive[0])
      return;
   makeChildren();
}

void MatInstance::rebuildPasses()
{
   if (!mMaterial)
      return;
   // buildPasses appends and finishPass only ever raises mHasGlow, so both have to start over
   // here. Scene data and vertex flags are still those of the last init.
   mPasses.clear();
   mHasGlow = false;
   buildPasses();
   mInitialised = true;
}

void MatInstance::reinit()
{
   rebuildPasses();
   for (U32 v = 0; v < NumVariants; ++v)
   {
      if (mSingleChildren[v])
         mSingleChildren[v]->reinit();
      if (mDualChildren[v])
         mDualChildren[v]->reinit();
   }
   if (mMaskChild)
      mMaskChild->reinit();
}

void MatInstance::reInitAll()
{
   // Reinit does not make or delete instances, so the list stays as it is.
   for (U32 i = 0; i < instanceList().size(); ++i)
      instanceList()[i]->reinit();
}

void MatInstance::reinitInstancesOf(const Material* material)
{
   // Children are in the list themselves: each instance only rebuilds its own.
   for (U32 i = 0; i < instanceList().size(); ++i)
      if (instanceList()[i]->mMaterial == material)
         instanceList()[i]->rebuildPasses();
}

void MatInstance::setMaterial(Material* material)
{
   mMaterial = material;
   reinit();
}

bool MatInstance::setMaterialByName(const char* name)
{
   Material* material = dynamic_cast<CustomMaterial*>(Sim::findObject(name));
   if (!material)
      material = dynamic_cast<Material*>(Sim::findObject(name));
   if (!material)
      return false;
   setMaterial(material);
   material->reloadTextures();
   return true;
}

bool MatInstance::hasCubemap() const
{
   if (!mMaterial)
      return false;
   if (mMaterial->isCustom())
      return mMaterial->getCubemapData() != nullptr;
   const U32 index = mCurPass < 0 ? 0 : U32(mCurPass);
   const MaterialPass* pass = getPass(index);
   return pass && pass->stage == 0 && pass->cubemap;
}

// --- building the passes --------------------------------------------------------------

U32 MatInstance::countStages() const
{
   // Counts the used stages rather than finding the highest one, while buildPasses walks from 0 up
   // to the count. Used stages therefore have to follow each other from 0: with 0 and 2 used, the
   // count is 2 and the walk covers 0 and 1.
   U32 count = 0;
   for (U32 s = 0; s < Material::MaxStages; ++s)
      if (usedStage(*mMaterial, s))
         ++count;
   return count;
}

ShaderFeatureSet MatInstance::selectFeatures(U32 s) const
{
   ShaderFeatureSet set;
   const Material& m = *mMaterial;
   const F32 ps = devicePixelVersion();
   const U32 k = mPassKind, v = mVariant;
   const bool emissive = m.mEmissive[s];
   // Lightmaps, fog and dynamic light are switched on for the last stage, so a material with
   // several stages does not apply them once per stage.
   const bool last = s + 1 == mNumStages;
   const bool noNormalMaps = Con::getBoolVariable("$pref::Video::disableNormalmapping");
   const bool noCubemaps = Con::getBoolVariable("$pref::Video::disableCubemapping");
   const bool noPixSpecular = Con::getBoolVariable("$pref::Video::disablePixSpecular");
   const bool hasCube = (m.mCubemapData && m.mCubemapData->getCubemap()) || m.mDynamicCubemap;
   for (U32 i = 0; i < ShaderFeatureSet::NumFeatures; ++i)
   {
      const bool pixelOnly = i == FeatLightNormMap || i == FeatBump || i == FeatReflectCube ||
                             i == FeatPixelSpecular || i == FeatVertSpecular;
      if (ps == 0.0f && pixelOnly)
         continue;
      if (noNormalMaps && (i == FeatLightNormMap || i == FeatBump))
         continue;
      bool on = false;
      switch (i)
      {
      // k is 0 for the base instance. Light colour and lightmaps are not switched on for the
      // dynamic light passes, which are added on top and would count them twice.
      case FeatVertLightColor: on = mSceneData.useLightDir && !emissive && k == 0; break;
      case FeatTexAnim: on = m.mAnimFlags[s] != 0; break;
      case FeatDynamicLight: on = !emissive && last && k != 0; break;
      // Reads the set while it is being filled, so FeatDynamicLight needs a lower index than the
      // features that depend on it.
      case FeatDynamicLightDual: on = k == DynamicLightDual && ps >= 2.0f && set.passHas(FeatDynamicLight); break;
      case FeatDynamicLightMask: on = k == DynamicLightMask && ps >= 2.0f && set.passHas(FeatDynamicLight); break;
      case FeatDynamicLightBackFace: on = k != 0 && m.mAttenuateBackFace && set.passHas(FeatDynamicLight); break;
      case FeatSelfIllumination: on = emissive; break;
      case FeatLightmap: on = !emissive && last && mSceneData.lightmap && k == 0; break;
      case FeatLightNormMap: on = !emissive && last && mSceneData.normLightmap && k == 0; break;
      case FeatExposureX2: on = m.mExposure[s] == 2; break;
      case FeatExposureX4: on = m.mExposure[s] == 4; break;
      case FeatReflectCube: on = s == 0 && hasCube && (k == 0 || v < 1) && !noCubemaps; break;
      case FeatPixelSpecular: on = ps >= 2.0f && (k == 0 || v < 2) && !noPixSpecular && m.mPixelSpecular[s]; break;
      case FeatVertSpecular: on = m.mVertexSpecular[s]; break;
      case FeatFog: on = last && mSceneData.useFog; break;
      default: break;
      }
      // A texture in slot i turns feature i on whatever the switch decided, and features that
      // reach the default case come from textures alone. The continues above still win: with
      // $pref::Video::disableNormalmapping set, a bump texture adds no feature.
      if (on || m.mStages[s].textures[i])
         set.setPass(i);
   }
   return set;
}

void MatInstance::buildPasses()
{
   if (mMaterial->isCustom())
      return;
   // Set before the loop because selectFeatures needs it to recognise the last stage.
   mNumStages = countStages();
   for (U32 s = 0; s < mNumStages; ++s)
   {
      const ShaderFeatureSet stageFeatures = selectFeatures(s);
      bool any = false;
      for (U32 i = 0; i < ShaderFeatureSet::NumFeatures; ++i)
         any = any || stageFeatures.passHas(i);
      if (any)
         packStage(s, stageFeatures);
   }
}

void MatInstance::packStage(U32 s, const ShaderFeatureSet& stageFeatures)
{
   GFXDevice* device = GFXDevice::getActive();
   const U32 samplers = device ? device->getNumSamplers() : 4;
   const ShaderFeatureTable& table = ShaderFeatureTable::get();
   MaterialPass pass;
   U32 texIndex = 0;
   for (U32 i = 0; i < ShaderFeatureSet::NumFeatures; ++i)
   {
      const ShaderFeature* feature = stageFeatures.passHas(i) ? table.getFeature(i) : nullptr;
      if (!feature)
         continue;
      const ShaderFeature::Resources needs = feature->getResources(pass.features);
      const MaterialBlendOp blend = feature->getBlendOp();
      // A pass has one blend op, so a feature that wants another closes a pass that already uses
      // texture registers; otherwise the pass just takes the new op. Features with
      // MaterialBlendNone join as they are. Nothing is set while mPasses is empty, because
      // setupPass draws pass 0 of a base instance without using its blend op.
      auto checkBlend = [&] {
         if (blend == MaterialBlendNone || mPasses.empty())
            return;
         if (pass.numTexReg > 0 && pass.blendOp != blend)
            finishPass(pass, s, stageFeatures, texIndex);
         pass.blendOp = blend;
      };
      checkBlend();
      // A feature wider than the samplers alone still gets a pass of its own.
      if (pass.numTexReg > 0 && pass.numTexReg + needs.numTexReg > samplers)
      {
         finishPass(pass, s, stageFeatures, texIndex);
         // With 4 samplers, 3 registers taken and a need of 2, the sum of 5 is too many: the pass
         // is closed and the feature starts the next one. That pass is fresh, so its blend op has
         // to be set again.
         checkBlend();
      }
      pass.numTexReg += needs.numTexReg;
      pass.features.setPass(i);
      feature->setTextureData(mMaterial->mStages[s], stageFeatures, pass, texIndex);
      if (texIndex >= samplers)
         finishPass(pass, s, stageFeatures, texIndex);
   }
   // Stores what is left over. If the last feature filled the samplers, its pass is already
   // stored, and storing the emptied one would add a draw without features.
   for (U32 i = 0; i < ShaderFeatureSet::NumFeatures; ++i)
      if (pass.features.passHas(i))
      {
         finishPass(pass, s, stageFeatures, texIndex);
         break;
      }
}

void MatInstance::finishPass(MaterialPass& pass, U32 s, const ShaderFeatureSet& stageFeatures,
                             U32& texIndex)
{
   pass.numTex = texIndex;
   pass.features.bytes[0] = mSceneData.useLightDir;
   pass.stage = s;
   pass.glow = pass.glow || mMaterial->mGlow[s];
   if (pass.glow)
      mHasGlow = true;
   GFXDevice* device = GFXDevice::getActive();
   if (device && device->getPixelShaderVersion() > 0.0f)
   {
      // The shader is asked for by the features of this pass together with those of the whole
      // stage, so both sets have to be complete before the request.
      for (U32 i = 0; i < ShaderFeatureSet::NumFeatures; ++i)
         pass.features.setStage(i, stageFeatures.passHas(i));
      pass.shader = device->getProceduralShader(pass.features, mVertexFlags);
   }
   mPasses.push_back(pass);
   // Both are the caller's own variables; resetting them lets packStage go on with an empty pass.
   pass = MaterialPass();
   texIndex = 0;
}

// --- drawing --------------------------------------------------------------------------

bool MatInstance::setupPass(const SceneRenderData& data)
{
   if (!mMaterial)
      return false;
   if (CustomMaterial* custom = dynamic_cast<CustomMaterial*>(mMaterial.getObject()))
   {
      // The flag is shared by all instances. A custom draw has to run until it answers false
      // before another begins, or the next one misses its texture matrix update.
      if (!gCustomDrawStarted)
      {
         custom->updateTextureMatrix();
         gCustomDrawStarted = true;
      }
      if (custom->setupPass(data))
         return true;
      gCustomDrawStarted = false;
      return false;
   }
   GFXDevice* device = GFXDevice::getActive();
   if (!device)
      return false;
   const bool first = mCurPass < 0;
   ++mCurPass;
   if (data.glowPass)
      while (mCurPass < S32(mPasses.size()) && !mPasses[U32(mCurPass)].glow)
         ++mCurPass;
   // Generated passes do not draw in refraction passes. A caller that stops before this false
   // answer leaves the render state and mCurPass as they are, and the next draw would start in the
   // middle.
   if (mCurPass >= S32(mPasses.size()) || data.refractPass)
   {
      cleanup();
      return false;
   }
   const MaterialPass& pass = mPasses[U32(mCurPass)];
   // Kept apart from mCurPass, which is already past the end when cleanup runs: after two passes
   // it is 2, while the textures to unbind are those of pass 1.
   mLastDrawnPass = mCurPass;

   if (mPassKind != BaseInstance)
   {
      // A dynamic light adds its share to what the base passes drew.
      device->setRenderState(GFXRSAlphaBlendEnable, 1);
      Material::applyBlendOp(MaterialBlendAdd);
   }
   else if (mCurPass > 0)
   {
      // The index decides, not the number of passes drawn: if a glow draw starts at pass 1, that
      // pass is already blended.
      device->setRenderState(GFXRSAlphaBlendEnable, 1);
      Material::applyBlendOp(pass.blendOp);
   }
   else
      device->setRenderState(GFXRSAlphaBlendEnable, 0);

   const Material& m = *mMaterial;
   if (m.mTranslucent)
      m.setupTranslucentState(m.mAlphaTest, U32(m.mAlphaRef) & 0xff, GFXCmpGreaterEqual);
   if (pass.shader)
   {
      device->setShader(pass.shader);
      mMaterial->applyShaderConstants(data, pass.stage);
   }
   else
   {
      device->disableShaders();
      // Ends the fixed-function chain after this pass's last texture; otherwise a stage left on by
      // an earlier draw would still take part.
      if (pass.numTex < GFXDevice::NumStages)
         device->setTextureStageState(pass.numTex, GFXTSSColorOp, GFXTOPDisable);
   }
   bindPassTextures(pass, data);

   if (first)
   {
      mMaterial->updateTextureMatrix();
      if (m.mDoubleSided)
      {
         // Read on the first pass only: a later one would get back the GFXCullNone set here, and
         // cleanup would no longer know the mode to restore.
         mCullMode = S32(device->getRenderState(GFXRSCullMode));
         device->setRenderState(GFXRSCullMode, GFXCullNone);
      }
   }
   return true;
}

void MatInstance::setTextureStages(const SceneRenderData& data)
{
   if (!mMaterial)
      return;
   if (CustomMaterial* custom = dynamic_cast<CustomMaterial*>(mMaterial.getObject()))
   {
      custom->bindActivePassTextures(data);
      return;
   }
   if (const MaterialPass* pass = mCurPass >= 0 ? getPass(U32(mCurPass)) : nullptr)
      bindPassTextures(*pass, data);
}

void MatInstance::bindPassTextures(const MaterialPass& pass, const SceneRenderData& data)
{
   GFXDevice* device = GFXDevice::getActive();
   const U32 count = pass.numTex < MaterialPass::MaxTextures ? pass.numTex : MaterialPass::MaxTextures;
   for (U32 u = 0; u < count; ++u)
   {
      device->setTextureStageState(u, GFXTSSColorOp, GFXTOPModulate);
      auto address = [&](U32 mode, bool w) {
         device->setSamplerStateCached(u, GFXSAMPAddressU, mode);
         device->setSamplerStateCached(u, GFXSAMPAddressV, mode);
         if (w)
            device->setSamplerStateCached(u, GFXSAMPAddressW, mode);
      };
      switch (pass.texTypes[u])
      {
      case MaterialTexStandard:
         address(GFXAddressWrap, false);
         // For an IFL material the draw's miscTex, if there is one, replaces the texture stored in
         // the pass.
         device->setTexture(u, mMaterial->isIFL() && data.miscTex ? data.miscTex.get()
                                                                 : pass.textures[u].get());
         break;
      case MaterialTexCube: device->setCubeTexture(u, pass.cubemap); break;
      case MaterialTexSceneCube: device->setCubeTexture(u, data.cubemap); break;
      case MaterialTexLightmap: device->setTexture(u, data.lightmap); break;
      case MaterialTexNormalLightmap: device->setTexture(u, data.normLightmap); break;
      case MaterialTexFog:
         address(GFXAddressClamp, false);
         device->setTexture(u, data.fogTex);
         break;
      case MaterialTexBackBuffer: device->setTexture(u, data.backBufferTex); break;
      case MaterialTexDynamicLight:
         address(GFXAddressClamp, true);
         device->setTexture(u, data.dynamicLight);
         break;
      case MaterialTexDynamicLightSecondary:
         address(GFXAddressClamp, true);
         device->setTexture(u, data.dynamicLightSecondary);
         break;
      case MaterialTexDynamicLightMask: device->setCubeTexture(u, data.light.maskCube); break;
      case MaterialTexNormalizationCube: device->setCubeTexture(u, getNormalizationCube()); break;
      default: break;
      }
   }
}

void MatInstance::cleanup()
{
   GFXDevice* device = GFXDevice::getActive();
   // The scene supplies these two kinds and may render into them again. Left bound, such a texture
   // could be read and written at the same time.
   if (const MaterialPass* pass = mLastDrawnPass >= 0 ? getPass(U32(mLastDrawnPass)) : nullptr)
      for (U32 u = 0; u < pass->numTex && u < MaterialPass::MaxTextures; ++u)
         if (pass->texTypes[u] == MaterialTexBackBuffer || pass->texTypes[u] == MaterialTexSceneCube)
            device->setTexture(u, nullptr);
   Material::restoreDrawState(mCullMode);
   mCurPass = -1;
   mLastDrawnPass = -1;
}

GFXCubemap* MatInstance::getNormalizationCube()
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device)
      return nullptr;
   // Kept for the run; made again only when its device is gone.
   if (gNormalizationCube && gNormalizationCube->getOwningDevice())
      return gNormalizationCube.get();
   // Faces follow the order of the axes table: +x, -x, +y, -y, +z, -z.
   GFXTexHandle faces[6];
   for (U32 f = 0; f < 6; ++f)
      faces[f] = GFXTexHandle(makeNormalizationFace(f), &GFXDefaultStaticDiffuseProfile, true);
   gNormalizationCube.reset(device->createCubemap());
   gNormalizationCube->initStatic(faces);
   return gNormalizationCube.get();
}

// selectFeatures reads the video preferences while passes are built, so a changed preference shows
// on existing instances only after a rebuild such as this one.
ConsoleFunction(reInitMaterials, void, 1, 1, "()")
{
   MatInstance::reInitAll();
}
