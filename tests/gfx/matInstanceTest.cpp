/*
 * Materials are declared in script, a MatInstance is built from each on the null device, and the
 * tests read back what came of it: the passes and their features, the child instances, the render
 * states and the render bins. The pixel shader version and the sampler limit steer how features
 * are packed, so a test sets them before it makes the instance. Drawing is followed by calling
 * setupPass until it returns false, with the device's states and applied textures read in between.
 * Later tests delete a material or cube map by script and check that instances already made go on
 * without it.
 */
#include "materialTestSupport.h"

#include "gfx/Null/gfxNullDevice.h"
#include "gfx/materials/customMaterial.h"
#include "gfx/materials/matInstance.h"
#include "gfx/renderInstance/renderElemMgr.h"
#include "gfx/renderInstance/renderInstMgr.h"
#include "gfx/texture/cubemapData.h"
#include "gfx/texture/gfxCubemap.h"
#include "gfx/texture/gfxTextureProfile.h"

#include <cstdio>
#include <memory>

namespace
{
class MatInstanceTest : public MaterialSuite
{
protected:
   void SetUp() override
   {
      MaterialSuite::SetUp();
      putPicture("art/rock", ColorI(100, 90, 80));
      putPicture("art/detail", ColorI(128, 128, 128));
      putPicture("art/bump", ColorI(128, 128, 255));
   }
   void TearDown() override
   {
      // Instances are destroyed before the base teardown runs, so none outlives what that takes
      // down.
      mInstances.clear();
      // PackingTable changes the limit; left in place, it would alter how later instances on the
      // same device are packed. Zero is what the table's rows use when they set no limit.
      mDevice->mSamplerLimit = 0;
      MaterialSuite::TearDown();
   }
   // An instance of the named material, inited with the template.
   MatInstance* make(const char* material, const SceneRenderData& data = SceneRenderData(),
                     U32 vertexFlags = 0x10)
   {
      // The fixture owns the instance and callers get a plain pointer, good until TearDown.
      // Holding it by unique_ptr keeps that pointer valid when a later make grows the vector,
      // which tests with two instances rely on.
      mInstances.push_back(std::make_unique<MatInstance>(material));
      mInstances.back()->init(data, vertexFlags);
      return mInstances.back().get();
   }
   // The features of each pass, by name ("FeatBaseTex+FeatDetail").
   static std::vector<std::string> passes(const MatInstance* inst)
   {
      std::vector<std::string> out;
      for (const MaterialPass& pass : inst->getPasses())
      {
         std::string names;
         // Features are visited by ascending index, so the joined names follow that numbering and
         // not the order in which features were added. An expected string must list them in the
         // same order, or it fails on a correct pass.
         for (U32 i = 0; i < ShaderFeatureSet::NumFeatures; ++i)
            if (pass.features.passHas(i))
               names += (names.empty() ? "" : "+") + std::string(getShaderFeatureName(i));
         out.push_back(names);
      }
      return out;
   }
   void setPixelVersion(F32 version) { mDevice->setPixelShaderVersion(version); }

   std::vector<std::unique_ptr<MatInstance>> mInstances;
};
} // namespace

TEST_F(MatInstanceTest, PackingTable)
{
   // Rows that use lit gain a lightmap and fog over those that use plain, so the same material can
   // be packed with and without the two extra features.
   SceneRenderData lit;
   GFXTexHandle lightmap(4, 4, GFXFormatR8G8B8, &GFXDefaultStaticDiffuseProfile);
   lit.lightmap = lightmap;
   lit.useFog = true;
   // Bright's exposure is expected to add neither a feature nor a pass. Gap leaves stage 1 empty
   // between two used stages.
   run("new Material(Plain) { baseTex[0] = \"art/rock\"; detailTex[0] = \"art/detail\"; };"
       "new Material(Bumpy) { mapTo = \"bumpy\"; baseTex[0] = \"art/rock\";"
       " detailTex[0] = \"art/detail\"; bumpTex[0] = \"art/bump\"; };"
       "new Material(Bright) { mapTo = \"bright\"; baseTex[0] = \"art/rock\"; exposure[0] = 3; };"
       "new Material(Gap) { mapTo = \"gap\"; baseTex[0] = \"art/rock\";"
       " baseTex[2] = \"art/detail\"; };");
   // The entries of passes and blendOps run in parallel: blendOps[1] is how the second pass is
   // laid over the first. The data pointer refers to a local of the test, which must outlive the
   // table.
   struct Case
   {
      const char* material;
      F32 pixelVersion;
      U32 samplerLimit;
      const SceneRenderData* data;
      std::vector<std::string> passes;
      std::vector<U32> blendOps;
   };
   const SceneRenderData plain;
   const Case cases[] = {
       // Base and detail share a pass on four samplers; the first pass has no blend op.
       {"Plain", 1.4f, 0, &plain, {"FeatBaseTex+FeatDetail"}, {MaterialBlendNone}},
       {"Plain", 1.4f, 0, &lit, {"FeatBaseTex+FeatLightmap+FeatDetail+FeatFog"},
        {MaterialBlendNone}},
       // Bump needs two registers below 2.0: detail spills into a second
       // pass (multiplied), and fog, blended otherwise, into a third.
       {"Bumpy", 1.4f, 0, &lit,
        {"FeatBaseTex+FeatLightmap+FeatBump", "FeatDetail", "FeatFog"},
        {MaterialBlendNone, MaterialBlendMul, MaterialBlendLerpAlpha}},
       // A feature wider than the samplers still gets a pass of its own.
       {"Bumpy", 1.4f, 1, &plain, {"FeatBaseTex", "FeatBump", "FeatDetail"},
        {MaterialBlendNone, MaterialBlendLerpAlpha, MaterialBlendMul}},
       // Without pixel shaders there is no bump mapping.
       {"Bumpy", 0.0f, 0, &plain, {"FeatBaseTex+FeatDetail"}, {MaterialBlendNone}},
       {"Bright", 2.0f, 0, &plain, {"FeatBaseTex"}, {MaterialBlendNone}},
       // Stages 0 and 2 used: only stages 0 and 1 are drawn, and the
       // lightmap and fog of the last stage make a pass of their own.
       {"Gap", 2.0f, 0, &lit, {"FeatBaseTex", "FeatLightmap+FeatFog"},
        {MaterialBlendNone, MaterialBlendLerpAlpha}},
   };
   for (const Case& c : cases)
   {
      // Both settings are written for each row before make, because the instance packs for the
      // device as it then is. The row with one sampler would otherwise pass its limit on to the
      // next.
      setPixelVersion(c.pixelVersion);
      mDevice->mSamplerLimit = c.samplerLimit;
      MatInstance* inst = make(c.material, *c.data);
      // Whole vectors are compared, so a missing, extra or reordered pass fails as well as a wrong
      // feature. Bumpy with one sampler, for instance, must give exactly three passes in the order
      // base, bump, detail.
      EXPECT_EQ(c.passes, passes(inst)) << c.material << " " << c.pixelVersion;
      std::vector<U32> ops;
      for (const MaterialPass& pass : inst->getPasses())
         ops.push_back(pass.blendOp);
      EXPECT_EQ(c.blendOps, ops) << c.material << " " << c.pixelVersion;
   }
}

TEST_F(MatInstanceTest, ChildrenForDynamicLightsButNoneForEmissiveMaterials)
{
   run("new Material(Plain) { baseTex[0] = \"art/rock\"; attenuateBackFace = true; };"
       "new Material(Glowing) { mapTo = \"glowing\"; baseTex[0] = \"art/rock\";"
       " emissive[0] = true; glow[0] = true; };");
   setPixelVersion(2.0f);
   MatInstance* inst = make("Plain");
   // Each variant has a single-light child, but dual children start at variant 1: for v = 0 the
   // comparison is false and getDualChild(0) has to be null.
   for (U32 v = 0; v < MatInstance::NumVariants; ++v)
   {
      ASSERT_TRUE(inst->getSingleChild(v)) << v;
      EXPECT_EQ(U32(MatInstance::DynamicLightSingle), inst->getSingleChild(v)->getPassKind());
      EXPECT_EQ(v, inst->getSingleChild(v)->getVariant());
      EXPECT_EQ(v >= 1, inst->getDualChild(v) != nullptr) << v;
   }
   ASSERT_TRUE(inst->getMaskChild());
   // The back face feature in all three lists comes from attenuateBackFace on the material; the
   // dual and mask children each add one feature to those of the single child.
   EXPECT_EQ(std::vector<std::string>{"FeatBaseTex+FeatDynamicLight+FeatDynamicLightBackFace"},
             passes(inst->getSingleChild(0)));
   EXPECT_EQ(std::vector<std::string>{"FeatBaseTex+FeatDynamicLight+FeatDynamicLightDual+"
                                      "FeatDynamicLightBackFace"},
             passes(inst->getDualChild(1)));
   EXPECT_EQ(std::vector<std::string>{"FeatBaseTex+FeatDynamicLight+FeatDynamicLightMask+"
                                      "FeatDynamicLightBackFace"},
             passes(inst->getMaskChild()));
   // Below 2.0 there are no dual children.
   setPixelVersion(1.4f);
   EXPECT_FALSE(make("Plain")->getDualChild(1));

   MatInstance* glowing = make("Glowing");
   // The emissive stage carries self-illumination in its own pass, which takes the place of light
   // children; glow[0] is what hasGlow reports.
   EXPECT_EQ(std::vector<std::string>{"FeatBaseTex+FeatSelfIllumination"}, passes(glowing));
   EXPECT_TRUE(glowing->hasGlow());
   for (U32 v = 0; v < MatInstance::NumVariants; ++v)
      EXPECT_FALSE(glowing->getSingleChild(v) || glowing->getDualChild(v));
   EXPECT_FALSE(glowing->getMaskChild());
}

TEST_F(MatInstanceTest, TheDisableSwitchesTakeEffectAfterReInitMaterials)
{
   run("new Material(Shiny) { baseTex[0] = \"art/rock\"; bumpTex[0] = \"art/bump\";"
       " pixelSpecular[0] = true; dynamicCubemap = true; };");
   setPixelVersion(2.0f);
   MatInstance* inst = make("Shiny");
   // dynamicCubemap alone is enough for the reflection feature here, though the material names no
   // cube map.
   const std::string all = "FeatBaseTex+FeatBump+FeatReflectCube+FeatPixelSpecular";
   EXPECT_EQ(std::vector<std::string>{all}, passes(inst));
   const struct
   {
      const char* pref;
      const char* without;
   } switches[] = {
       {"$pref::Video::disableNormalmapping", "FeatBaseTex+FeatReflectCube+FeatPixelSpecular"},
       {"$pref::Video::disableCubemapping", "FeatBaseTex+FeatBump+FeatPixelSpecular"},
       {"$pref::Video::disablePixSpecular", "FeatBaseTex+FeatBump+FeatReflectCube"},
   };
   for (const auto& s : switches)
   {
      Con::setBoolVariable(s.pref, true);
      // Setting the preference must leave the built passes alone. They change when reInitMaterials
      // rebuilds the existing instance in place, which is why the same pointer is read throughout.
      EXPECT_EQ(std::vector<std::string>{all}, passes(inst)) << "before reinit: " << s.pref;
      run("reInitMaterials();");
      EXPECT_EQ(std::vector<std::string>{s.without}, passes(inst)) << s.pref;
      // The bump map is still loaded; only the feature is left out.
      EXPECT_TRUE(find("Shiny")->mStages[0].textures[FeatBump]);
      // The switch is turned off and the passes rebuilt before the next row, so each row is
      // missing just its own feature and no preference stays set for later tests.
      Con::setBoolVariable(s.pref, false);
      run("reInitMaterials();");
      EXPECT_EQ(std::vector<std::string>{all}, passes(inst)) << s.pref;
   }
}

TEST_F(MatInstanceTest, SetupPassDrawsEachPassThenPutsTheStateBack)
{
   run("new Material(Two) { baseTex[0] = \"art/rock\"; baseTex[1] = \"art/detail\";"
       " glow[1] = true; doubleSided = true; };"
       "new Material(Glass) { mapTo = \"glass\"; baseTex[0] = \"art/rock\"; translucent = true;"
       " translucentBlendOp = \"Add\"; alphaRef = 300; };");
   setPixelVersion(0.0f);
   MatInstance* inst = make("Two");
   ASSERT_EQ(2u, inst->getPasses().size());
   // A known cull mode is set first: doubleSided must replace it during the passes, and the check
   // after the loop shows that this same value came back.
   mDevice->setRenderState(GFXRSCullMode, GFXCullCW);
   SceneRenderData scene;
   U32 drawn = 0;
   // The call that returns false is part of the protocol: it restores the render states and sets
   // the current pass back to -1. A caller that stops early would leave the last pass's state on
   // the device.
   while (inst->setupPass(scene))
   {
      ++drawn;
      EXPECT_EQ(GFXCullNone, mDevice->getRenderState(GFXRSCullMode));
      // The first pass is drawn opaque and the second blended over it, so blending is 0 when drawn
      // is 1 and 1 when drawn is 2.
      EXPECT_EQ(drawn > 1 ? 1u : 0u, mDevice->getRenderState(GFXRSAlphaBlendEnable));
      // The base texture of the pass's stage is on stage 0.
      mDevice->updateStates();
      // Each stage of this material makes one pass, so drawn - 1 is the stage index. Textures
      // reach the device in updateStates, hence the call before this check.
      EXPECT_EQ(find("Two")->mStages[drawn - 1].textures[FeatBaseTex].get(),
                mDevice->getAppliedTexture(0));
   }
   EXPECT_EQ(2u, drawn);
   EXPECT_EQ(U32(GFXCullCW), mDevice->getRenderState(GFXRSCullMode));
   EXPECT_EQ(0u, mDevice->getRenderState(GFXRSAlphaBlendEnable));
   EXPECT_EQ(1u, mDevice->getRenderState(GFXRSZWriteEnable));
   EXPECT_EQ(-1, inst->getCurPass());

   // A glow pass draws only the glowing stage; a refraction pass nothing.
   scene.glowPass = true;
   // Stage 0 does not glow and is skipped, so the first call lands directly on pass 1. The next
   // call returns false and ends the sequence, and the refraction check then starts afresh.
   EXPECT_TRUE(inst->setupPass(scene));
   EXPECT_EQ(1, inst->getCurPass());
   EXPECT_FALSE(inst->setupPass(scene));
   scene.glowPass = false;
   scene.refractPass = true;
   EXPECT_FALSE(inst->setupPass(scene));

   MatInstance* glass = make("Glass");
   scene.refractPass = false;
   ASSERT_TRUE(glass->setupPass(scene));
   // Unlike the opaque material above, a translucent one blends from its first pass, with "Add"
   // giving one for both factors and depth writes turned off.
   EXPECT_EQ(1u, mDevice->getRenderState(GFXRSAlphaBlendEnable));
   EXPECT_EQ(U32(GFXBlendOne), mDevice->getRenderState(GFXRSSrcBlend));
   EXPECT_EQ(U32(GFXBlendOne), mDevice->getRenderState(GFXRSDestBlend));
   // The reference is cut to its low eight bits: 300 is 256 + 44, so 44 is expected.
   EXPECT_EQ(300u & 0xff, mDevice->getRenderState(GFXRSAlphaRef));
   EXPECT_EQ(U32(GFXCmpGreaterEqual), mDevice->getRenderState(GFXRSAlphaFunc));
   EXPECT_EQ(0u, mDevice->getRenderState(GFXRSZWriteEnable));
   EXPECT_FALSE(glass->setupPass(scene));
}

TEST_F(MatInstanceTest, AMissingMaterialDrawsNothing)
{
   // The capture has to exist before the instance, since it is the constructor that reports the
   // missing material.
   ConsoleCapture capture;
   MatInstance inst("NoSuchMaterial");
   EXPECT_EQ(std::vector<std::string>{"MatInstance::MatInstance() - Unable to find material "
                                      "'NoSuchMaterial'"},
             capture.errors());
   inst.init(SceneRenderData(), 0);
   EXPECT_FALSE(inst.setupPass(SceneRenderData()));
   EXPECT_TRUE(inst.getPasses().empty());
}

TEST_F(MatInstanceTest, TheNormalizationCubeMatchesAPythonComputation)
{
   const std::string script = std::string(THAUM_FIXTURES) + "/gfx/materials/normalizationCube.py";
   FILE* pipe = popen(("python3 " + script).c_str(), "r");
   ASSERT_TRUE(pipe);
   // Six faces of 64 x 64 texels with three bytes each make 73728 bytes, face after face. If
   // python3 or the script fails, the read comes up short and the size check below stops the test.
   std::vector<U8> want(6 * 64 * 64 * 3);
   const size_t got = fread(want.data(), 1, want.size(), pipe);
   pclose(pipe);
   ASSERT_EQ(want.size(), got);

   auto* cube = dynamic_cast<GFXNullCubemap*>(MatInstance::getNormalizationCube());
   ASSERT_TRUE(cube);
   EXPECT_EQ(cube, MatInstance::getNormalizationCube()); // made once
   for (U32 face = 0; face < 6; ++face)
   {
      auto* texture = static_cast<GFXNullTextureObject*>(cube->mFaces[face].get());
      ASSERT_TRUE(texture);
      ASSERT_EQ(64u, texture->getTextureWidth());
      const std::vector<U8>& texels = texture->levels().at(0);
      // The texture may store more than three bytes a texel, so the stride is taken from the
      // level's size: 16384 bytes give 4, 12288 give 3. Just the first three bytes of each texel
      // are compared.
      const U32 bytesPerTexel = U32(texels.size() / (64 * 64));
      // Mismatches are counted so that a wrong face gives one failure instead of thousands. With a
      // stride of 4, texel 5 of face 1 starts at byte 20 here and at (4096 + 5) * 3 = 12303 in the
      // script's output.
      U32 mismatches = 0;
      for (U32 i = 0; i < 64 * 64; ++i)
         for (U32 k = 0; k < 3; ++k)
            mismatches += texels[i * bytesPerTexel + k] != want[(face * 64 * 64 + i) * 3 + k];
      EXPECT_EQ(0u, mismatches) << "face " << face;
   }
}

// A cube map deleted by script while a material and a custom material name
// it: both draw on without it, the plain material's passes without the
// reflection, and no stage keeps the cube bound.
TEST_F(MatInstanceTest, MaterialsWhoseCubeMapIsDeletedDrawWithoutIt)
{
   run("new CubemapData(Sky) { dynamic = true; };"
       "new Material(Shiny) { baseTex[0] = \"art/rock\"; cubemap = Sky; };"
       "new CustomMaterial(Mirror) { texture[0] = \"$cubemap\"; cubemap = Sky; };");
   setPixelVersion(2.0f);
   MatInstance* shiny = make("Shiny");
   MatInstance* mirror = make("Mirror");
   EXPECT_EQ(std::vector<std::string>{"FeatBaseTex+FeatReflectCube"}, passes(shiny));
   // The passes drawn and whether the cube map was on a stage in any of them.
   auto draw = [&](MatInstance* inst, const void* cube) {
      U32 drawn = 0;
      bool cubeBound = false;
      // The bound of eight ends the loop even if setupPass were never to return false; both
      // materials are expected to draw one pass.
      while (inst->setupPass(SceneRenderData()) && drawn < 8)
      {
         ++drawn;
         mDevice->updateStates();
         for (U32 u = 0; u < GFXDevice::NumStages; ++u)
            cubeBound = cubeBound || (cube && mDevice->getAppliedTexture(u) == cube);
      }
      return std::make_pair(drawn, cubeBound);
   };
   // The address serves for comparison before the delete. Afterwards draw is given null instead,
   // which turns its cube check off, and the stages are examined directly.
   const void* sky = find<CubemapData>("Sky")->getCubemap();
   ASSERT_TRUE(sky);
   EXPECT_EQ(std::make_pair(1u, true), draw(shiny, sky));
   EXPECT_EQ(std::make_pair(1u, true), draw(mirror, sky));

   run("Sky.delete();");
   EXPECT_FALSE(find("Shiny")->getCubemapData());
   EXPECT_FALSE(find("Mirror")->getCubemapData());
   // The test runs no reInitMaterials here: the delete alone must have taken the reflection out of
   // the instance's passes.
   EXPECT_EQ(std::vector<std::string>{"FeatBaseTex"}, passes(shiny));
   // What each draws with now: the base texture alone, or nothing.
   const struct
   {
      MatInstance* inst;
      const void* stage0;
   } after[] = {{shiny, find("Shiny")->mStages[0].getTex(FeatBaseTex)}, {mirror, nullptr}};
   for (const auto& c : after)
   {
      EXPECT_FALSE(c.inst->hasCubemap());
      // Stage 0 is emptied first, so a texture found there after the draw was put there by this
      // instance and not left by the one before.
      mDevice->setTexture(0, nullptr);
      EXPECT_EQ(1u, draw(c.inst, nullptr).first);
      for (U32 u = 0; u < GFXDevice::NumStages; ++u)
         EXPECT_EQ(u == 0 ? c.stage0 : nullptr, mDevice->getAppliedTexture(u)) << u;
   }
}

// A material deleted by script while a shape draws with its instance: the
// render bins take the instance without a material and it draws nothing.
TEST_F(MatInstanceTest, AnInstanceWhoseMaterialIsDeletedDrawsNothing)
{
   run("new Material(Doomed) { baseTex[0] = \"art/rock\"; translucent = true; glow[0] = true; };");
   MatInstance* inst = make("Doomed");
   ASSERT_TRUE(inst->hasGlow());
   run("Doomed.delete();");
   EXPECT_FALSE(inst->getMaterial());
   EXPECT_FALSE(inst->hasGlow());
   EXPECT_FALSE(inst->hasCubemap());
   // These calls must cope with an instance that has lost its material; setupPass reports no pass,
   // and the two after it need only return.
   EXPECT_FALSE(inst->setupPass(SceneRenderData()));
   inst->setTextureStages(SceneRenderData());
   inst->reinit();

   gRenderInstManager.init();
   RenderInst* ri = gRenderInstManager.allocInst();
   ri->type = RenderInst::Mesh;
   ri->matInst = inst;
   gRenderInstManager.addInst(ri);
   // A translucent, glowing material would call for the translucent and glow bins. With the
   // material gone the instance falls back on its type and lands in the mesh bin alone.
   EXPECT_EQ(0u, gRenderInstManager.getBin(RenderInstManager::BinTranslucent)->getElements().size());
   EXPECT_EQ(0u, gRenderInstManager.getBin(RenderInstManager::BinGlow)->getElements().size());
   EXPECT_EQ(1u, gRenderInstManager.getBin(RenderInstManager::BinMesh)->getElements().size());
   // The log is emptied just before sorting and rendering, so a draw recorded after this point can
   // only come from the bins.
   mDevice->clearLog();
   gRenderInstManager.sort();
   gRenderInstManager.render();
   EXPECT_TRUE(mDevice->recordsOf(GFXRecord::DrawIndexed).empty());
   gRenderInstManager.clear();
   gRenderInstManager.shutdown();
}
