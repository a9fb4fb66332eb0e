/*
 * Checks custom materials by building them from script, driving their passes and reading back what
 * reached the test device. A draw is a series of setupPass() calls: true means a pass is ready to
 * draw, and the closing false puts the pass index back to -1 and restores changed render states. A
 * draw therefore has to run to its false before the next one starts. The device's pixel shader
 * version decides whether a material draws itself, hands over to its fallback or draws nothing,
 * and the scene data selects ordinary, refraction or glow passes.
 */
#include "materialTestSupport.h"

#include "gfx/materials/customMaterial.h"
#include "gfx/materials/matInstance.h"
#include "gfx/materials/sceneRenderData.h"
#include "gfx/materials/shaderData.h"
#include "gfx/texture/gfxTextureProfile.h"

namespace
{
class CustomMaterialTest : public MaterialSuite
{
protected:
   void SetUp() override
   {
      MaterialSuite::SetUp();
      // The tests check only that this file is found and bound, so its colour does not matter.
      putPicture("art/ripple", ColorI(10, 20, 30));
   }
   static CustomMaterial* custom(const char* name) { return find<CustomMaterial>(name); }
   // The pass indices one draw goes through (the material's own index
   // after each successful setupPass).
   static std::vector<S32> draw(CustomMaterial* material, const SceneRenderData& data)
   {
      std::vector<S32> passes;
      // The limit keeps a material that never answers false from hanging the test. setupPass() is
      // called before the size is checked, so at the limit a pass is still open and the check for
      // -1 below fails.
      while (material->setupPass(data) && passes.size() < 20)
         passes.push_back(material->getCurPass());
      EXPECT_EQ(-1, material->getCurPass());
      return passes;
   }
};
} // namespace

TEST_F(CustomMaterialTest, TextureUnitsTakeSceneNamesOrFiles)
{
   // Unit 1 is left out on purpose, to show how a gap between used units is treated.
   run("new CustomMaterial(Water) { texture[0] = \"$lightmap\"; texture[2] = \"$fog\";"
       " texture[3] = \"$lightmaps\"; texture[4] = \"art/ripple\"; texture[5] = \"$cubemap\"; };");
   CustomMaterial* water = custom("Water");
   ConsoleCapture capture;
   water->loadStageTextures();
   // The count runs to the last usable unit and includes the gap at unit 1: unit 4 gives 5.
   EXPECT_EQ(5u, water->getNumTexUnits()); // "$cubemap" without a cube map does not count
   EXPECT_EQ(U32(MaterialTexLightmap), water->getTexType(0));
   EXPECT_EQ(0u, water->getTexType(1));
   EXPECT_EQ(U32(MaterialTexFog), water->getTexType(2));
   EXPECT_EQ(U32(MaterialTexCustom), water->getTexType(3)); // not a scene name: a file
   EXPECT_EQ(U32(MaterialTexCustom), water->getTexType(4));
   EXPECT_EQ(0u, water->getTexType(5));
   EXPECT_EQ(std::vector<std::string>{"Invalid cubemap data for CustomMaterial - Water : "},
             capture.warnings());
   // The base material's stage textures are not loaded for it.
   EXPECT_FALSE(water->mStages[0].textures[FeatBaseTex]);

   // Binding: unit 4's file with wrapping, unit 1 nothing.
   SceneRenderData data;
   GFXTexHandle lightmap(4, 4, GFXFormatR8G8B8, &GFXDefaultStaticDiffuseProfile);
   data.lightmap = lightmap;
   water->bindTextures(data);
   // Bindings reach the device here, so the applied textures can be read only afterwards.
   mDevice->updateStates();
   EXPECT_EQ(lightmap.get(), mDevice->getAppliedTexture(0));
   EXPECT_FALSE(mDevice->getAppliedTexture(1));
   EXPECT_TRUE(mDevice->getAppliedTexture(4));
   EXPECT_EQ(U32(GFXAddressWrap), mDevice->getSamplerState(4, GFXSAMPAddressU));
}

// A texture alone maps nothing: "ripple", the file name Plain uses, stays unmapped. A mapTo on a
// material without a name cannot be mapped either and brings a warning, not an error.
TEST_F(CustomMaterialTest, MappingNeedsAMapTo)
{
   ConsoleCapture capture;
   run("new CustomMaterial(Plain) { texture[0] = \"art/ripple\"; };"
       "new CustomMaterial(Mapped) { mapTo = \"ripples\"; };"
       "new CustomMaterial() { mapTo = \"lost\"; };");
   EXPECT_TRUE(capture.errors().empty());
   EXPECT_EQ(std::vector<std::string>{"Unnamed Material!  Could not map to: lost"},
             capture.warnings());
   EXPECT_FALSE(MaterialPropertyMap::getGlobal()->getMapProperty("ripple"));
   ASSERT_TRUE(MaterialPropertyMap::getGlobal()->getMapProperty("ripples"));
   EXPECT_STREQ("Mapped", MaterialPropertyMap::getGlobal()->getMapProperty("ripples")->materialName);
}

TEST_F(CustomMaterialTest, FallbackBelowTheVersionOrNothing)
{
   run("new CustomMaterial(Low) { texture[0] = \"art/ripple\"; version = 1.0; };"
       "new CustomMaterial(High) { version = 2.0; fallback = Low; };"
       "new CustomMaterial(Alone) { version = 2.0; };");
   // 1.4 lies between Low's 1.0 and High's 2.0, so High has to use its fallback, while Alone has
   // none and draws nothing.
   mDevice->setPixelShaderVersion(1.4f);
   SceneRenderData data;
   CustomMaterial* high = custom("High");
   ASSERT_TRUE(high->setupPass(data));
   // High's own index stays at -1 although its setupPass() returned true, so the index alone does
   // not tell whether a draw is open.
   EXPECT_EQ(-1, high->getCurPass());
   EXPECT_EQ(0, custom("Low")->getCurPass()); // the whole draw runs on the fallback
   EXPECT_TRUE(custom("Low")->texturesLoaded());
   // The call that ends the draw also goes through High, and it closes the pass on Low.
   EXPECT_FALSE(high->setupPass(data));
   EXPECT_EQ(-1, custom("Low")->getCurPass());
   EXPECT_TRUE(draw(custom("Alone"), data).empty());
   // A version equal to the material's is enough, so High now draws its own pass.
   mDevice->setPixelShaderVersion(2.0f);
   EXPECT_EQ(std::vector<S32>{0}, draw(high, data));
}

// A reference of the wrong type is dropped both when the object is created and when the field is
// set later, and deleting the target clears every field that held it.
TEST_F(CustomMaterialTest, ReferencesHoldOnlyLivingCustomMaterials)
{
   run("new CustomMaterial(Low) { };"
       "new Material(Plain) { mapTo = \"plainTex\"; };"
       "new CustomMaterial(High) { version = 9; fallback = Plain; pass[0] = Low; };");
   CustomMaterial* high = custom("High");
   EXPECT_FALSE(high->mFallback); // not a custom material
   EXPECT_EQ(custom("Low"), high->mPasses[0]);
   run("High.fallback = Plain;");
   EXPECT_FALSE(high->mFallback);
   run("High.fallback = Low;");
   EXPECT_EQ(custom("Low"), high->mFallback);
   // Low is held twice, as fallback and as pass 0; both must become null.
   run("Low.delete();");
   EXPECT_FALSE(high->mFallback);
   EXPECT_FALSE(high->mPasses[0]);
   mDevice->setPixelShaderVersion(2.0f);
   EXPECT_TRUE(draw(high, SceneRenderData()).empty()); // below its version, no fallback left
}

TEST_F(CustomMaterialTest, RefractionDecidesWhichPassesDraw)
{
   // The material's own pass has index 0 and pass[n] has index n + 1, so in Surface Ripples is 1
   // and Tint is 2.
   run("new CustomMaterial(Bent) { refract = true; };"
       "new CustomMaterial(Ripples) { refract = true; };"
       "new CustomMaterial(Tint) { };"
       "new CustomMaterial(Surface) { pass[0] = Ripples; pass[1] = Tint; };");
   SceneRenderData ordinary, refraction;
   refraction.refractPass = true;
   EXPECT_TRUE(draw(custom("Bent"), ordinary).empty());
   EXPECT_EQ(std::vector<S32>{0}, draw(custom("Bent"), refraction));
   // The own pass and the ordinary entry; the refracting entry only in
   // refraction passes.
   EXPECT_EQ((std::vector<S32>{0, 2}), draw(custom("Surface"), ordinary));
   EXPECT_EQ(std::vector<S32>{1}, draw(custom("Surface"), refraction));
}

// Each draw is followed to its closing false, since the states a pass sets must not leak into what
// is drawn next.
TEST_F(CustomMaterialTest, TranslucentAndGlowPassStates)
{
   run("new CustomMaterial(Smoke) { translucent = true; translucentBlendOp = \"AddAlpha\"; };"
       "new CustomMaterial(Solid) { blendOp = \"Mul\"; doubleSided = true; };");
   SceneRenderData data;
   ASSERT_TRUE(custom("Smoke")->setupPass(data));
   EXPECT_EQ(126u, mDevice->getRenderState(GFXRSAlphaRef));
   EXPECT_EQ(U32(GFXCmpGreater), mDevice->getRenderState(GFXRSAlphaFunc));
   EXPECT_EQ(U32(GFXBlendOne), mDevice->getRenderState(GFXRSDestBlend));
   EXPECT_EQ(1u, mDevice->getRenderState(GFXRSAlphaBlendEnable));
   EXPECT_FALSE(custom("Smoke")->setupPass(data));
   EXPECT_EQ(0u, mDevice->getRenderState(GFXRSAlphaBlendEnable));

   // Sets a known cull mode beforehand: doubleSided turns culling off for the pass, and the
   // closing call must bring back this value.
   mDevice->setRenderState(GFXRSCullMode, GFXCullCW);
   ASSERT_TRUE(custom("Solid")->setupPass(data));
   EXPECT_EQ(U32(GFXBlendDestColor), mDevice->getRenderState(GFXRSSrcBlend));
   EXPECT_EQ(U32(GFXCullNone), mDevice->getRenderState(GFXRSCullMode));
   EXPECT_FALSE(custom("Solid")->setupPass(data));
   EXPECT_EQ(U32(GFXCullCW), mDevice->getRenderState(GFXRSCullMode));

   // A glow pass: false at once, nothing touched.
   mDevice->updateStates();
   // Pending states were sent just before, so the emptied log can show only what the glow call
   // causes. The later updateStates() would send any change it left waiting.
   mDevice->clearLog();
   data.glowPass = true;
   EXPECT_FALSE(custom("Solid")->setupPass(data));
   mDevice->updateStates();
   EXPECT_TRUE(mDevice->mLog.empty());
}

// Never holds no shader, yet Lit can still be set up: a missing shader does not stop the draw.
TEST_F(CustomMaterialTest, ShaderDataAndTheInstanceDelegation)
{
   run("new ShaderData(Never) { DXVertexShaderFile = \"v.hlsl\"; DXPixelShaderFile = \"p.hlsl\"; };"
       "$r = Never.reload();"
       "new CustomMaterial(Lit) { shader = Never; texture[0] = \"$lightmap\"; };");
   // The null device builds no shaders from files: none was made, and
   // "reload" makes none either.
   EXPECT_FALSE(Con::getBoolVariable("$r"));
   EXPECT_FALSE(find<ShaderData>("Never")->getShader());
   EXPECT_EQ(find<ShaderData>("Never"), custom("Lit")->getShaderData());
   // A material instance builds no passes for it and hands each draw over.
   MatInstance inst("Lit");
   inst.init(SceneRenderData(), 0);
   EXPECT_TRUE(inst.getPasses().empty());
   SceneRenderData data;
   // The instance passes on the custom material's answers, true for the one pass and then false,
   // and the pass index advances on Lit itself.
   EXPECT_TRUE(inst.setupPass(data));
   EXPECT_EQ(0, custom("Lit")->getCurPass());
   EXPECT_FALSE(inst.setupPass(data));
   // Deleting the shader data leaves no dangling reference.
   run("Never.delete();");
   EXPECT_FALSE(custom("Lit")->getShaderData());
}
