// The shader generator and its features on the null device: the code model,
// the structures, the generated files against hand-written fixtures, what
// features emit when they find or miss each other, and the textures and
// resources they give a material pass.
#include "gfx/shaderGen/shaderGen.h"
#include "gfx/Null/gfxNullDevice.h"
#include "gfx/shaderGen/shaderFeature.h"
#include "gfx/texture/gfxTextureProfile.h"

#include "../core/consoleCapture.h"
#include "../fileTestSupport.h"
#include "core/memStream.h"
#include "core/stringTable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace
{
// What an element prints.
std::string printed(LangElement* element)
{
   MemStream stream(4096);
   element->print(stream);
   return std::string(static_cast<const char*>(stream.getBuffer()), stream.getPosition());
}

std::string generatedFixture(const std::string& name)
{
   const std::vector<U8> bytes =
       readFileBytes(std::string(THAUM_FIXTURES) + "/gfx/shaderGen/" + name);
   return std::string(bytes.begin(), bytes.end());
}

bool contains(const std::string& text, const std::string& part)
{
   return text.find(part) != std::string::npos;
}

class ShaderGenTest : public ::testing::Test
{
protected:
   static void SetUpTestSuite()
   {
      StringTable::create();
      Con::init();
   }
   static void TearDownTestSuite() { Con::shutdown(); }

   void SetUp() override
   {
      mCwd = std::make_unique<WorkingDirectory>(mRoot.path());
      ResManager::create();
      mDevice = new GFXNullDevice;
      GFXDevice::setActive(S32(mDevice->getDeviceIndex()));
      {
         ConsoleCapture quiet;
         mDevice->init(GFXVideoMode());
      }
      mDevice->setPixelShaderVersion(2.0f);
      Con::setVariable("$Pref::Video::ShaderPath", "");
   }
   void TearDown() override
   {
      LangElement::deleteElements();
      GFXDevice::destroyAll();
      ResManager::destroy();
      mCwd.reset();
   }

   struct Pair
   {
      std::string vertexFile, pixelFile; // as the generator names them
      std::string vertex, pixel;         // their bytes
      F32 version = 0.0f;
   };
   // The pair of the features (pass features, byte 1 + i) from a generator
   // of its own, so that numbering starts at 0.
   Pair generate(std::initializer_list<U32> features, U32 vertexFlags = 0, bool lighting = false,
                 std::initializer_list<U32> stageFeatures = {})
   {
      ShaderFeatureSet set;
      set.bytes[0] = lighting;
      for (U32 feature : features)
         set.setPass(feature);
      for (U32 feature : stageFeatures)
         set.setStage(feature);
      char vertexFile[ShaderGenerator::FileNameSize];
      char pixelFile[ShaderGenerator::FileNameSize];
      Pair pair;
      mGenerator.generateShader(set, vertexFile, pixelFile, &pair.version, vertexFlags);
      pair.vertexFile = vertexFile;
      pair.pixelFile = pixelFile;
      pair.vertex = readText(vertexFile);
      pair.pixel = readText(pixelFile);
      // The texts the managers compile are the files' bytes.
      if (!pair.vertex.empty())
         EXPECT_EQ(pair.vertex, mGenerator.getVertexText());
      if (!pair.pixel.empty())
         EXPECT_EQ(pair.pixel, mGenerator.getPixelText());
      return pair;
   }
   std::string readText(const std::string& file)
   {
      const std::vector<U8> bytes = readFileBytes(mRoot / file);
      return std::string(bytes.begin(), bytes.end());
   }

   TempDir mRoot;
   std::unique_ptr<WorkingDirectory> mCwd;
   GFXNullDevice* mDevice = nullptr;
   ShaderGenerator mGenerator;
};

// --- the code model ----------------------------------------------------------------------------

TEST_F(ShaderGenTest, GenOpCutsItsFormatAtEachMark)
{
   Var* a = new Var("a", "float4");
   Var* b = new Var("b", "float2");
   b->setStructName("IN");
   EXPECT_EQ("   a = mul(IN.b, a);\r\n", printed(new GenOp("   @ = mul(@, @);\r\n", {a, b, a})));
   EXPECT_EQ("a + IN.b", printed(new GenOp("@ + @", {a, b}))); // starts and ends on marks
   EXPECT_EQ("IN.b;", printed(new GenOp("@;", {b})));          // text after the last mark
   EXPECT_EQ("return;", printed(new GenOp("return;", {})));    // no mark at all
   EXPECT_EQ("float2 IN.b", printed(new DecOp(b)));
   GenOp* inner = new GenOp("tex2D(@, @)", {a, b});
   EXPECT_EQ("x = tex2D(a, IN.b)", printed(new GenOp("x = @", {inner})));
   MultiLine* lines = new MultiLine;
   lines->addStatement(new GenOp("1", {}));
   lines->addStatement(nullptr); // what depended on a missing element
   lines->addStatement(new GenOp("2", {}));
   EXPECT_EQ("12", printed(lines));
}

TEST_F(ShaderGenTest, ElementsAreFoundByNameUntilTheyAreDeleted)
{
   LangElement::deleteElements();
   LangElement* anonymous = new LangElement;
   EXPECT_EQ(0, std::strncmp(anonymous->getName(), "tempName", 8));
   LangElement* other = new LangElement;
   EXPECT_STRNE(anonymous->getName(), other->getName());
   Var* first = new Var("col", "float4");
   new Var("col", "float3");
   EXPECT_EQ(first, LangElement::find("col"));
   EXPECT_EQ(nullptr, LangElement::find("Col")); // exact names only
   Var* longName = new Var("a_name_of_more_than_thirty_one_characters", "float");
   EXPECT_STREQ("a_name_of_more_than_thirty_one_", longName->getName());
   EXPECT_EQ(5u, LangElement::getElementCount());
   LangElement::deleteElements();
   EXPECT_EQ(0u, LangElement::getElementCount());
   EXPECT_EQ(nullptr, LangElement::find("col"));
}

TEST_F(ShaderGenTest, ConnectorMembersTakeTheirKindsSemantic)
{
   ConnectorStruct data("VertData");
   const char* expected[] = {"POSITION", "NORMAL", "TEXCOORD0", "COLOR", "TEXCOORD1"};
   const U32 kinds[] = {0, 1, 2, 3, 2};
   for (U32 i = 0; i < 5; ++i)
   {
      Var* member = data.getElement(kinds[i]);
      ASSERT_NE(nullptr, member);
      EXPECT_STREQ(expected[i], member->connectName);
   }
   EXPECT_EQ(nullptr, data.getElement(4));
   EXPECT_EQ(5u, data.getMembers().size());
   EXPECT_EQ(1, data.getMembers()[4]->constNum);
}

// Below pixel shader 2 the coordinates that feed samplers come first, so
// that sampler n reads coordinate register n; other members keep their places.
TEST_F(ShaderGenTest, RenumberingPutsSampledCoordinatesFirst)
{
   ConnectorStruct data("ConnectData");
   const struct
   {
      const char* name;
      U32 kind;
      bool sampled;
   } members[] = {{"hpos", 0, false},
                  {"lightVec", 2, false},
                  {"base", 2, true},
                  {"shading", 3, false},
                  {"fog", 2, true}};
   for (const auto& m : members)
   {
      Var* var = data.getElement(m.kind);
      var->setName(m.name);
      var->mapsToSampler = m.sampled;
   }
   data.renumberForSamplers();
   const char* order[] = {"hpos", "base", "fog", "shading", "lightVec"};
   const char* semantics[] = {"POSITION", "TEXCOORD0", "TEXCOORD1", "COLOR", "TEXCOORD2"};
   ASSERT_EQ(5u, data.getMembers().size());
   for (U32 i = 0; i < 5; ++i)
   {
      EXPECT_STREQ(order[i], data.getMembers()[i]->getName()) << i;
      EXPECT_STREQ(semantics[i], data.getMembers()[i]->connectName) << i;
   }
}

// --- generated files ---------------------------------------------------------------------------

// Hand-written from the layout: banner, structures, main, each feature's
// lines, CR LF line ends.
TEST_F(ShaderGenTest, GeneratedPairsEqualTheirFixtures)
{
   const struct
   {
      std::initializer_list<U32> features;
      const char* vertex;
      const char* pixel;
   } cases[] = {
       {{FeatBaseTex}, "baseTexV.hlsl", "baseTexP.hlsl"},
       {{FeatTexAnim, FeatBaseTex}, "texAnimV.hlsl", "baseTexP.hlsl"}, // no pixel code of its own
       {{FeatBaseTex, FeatLightmap, FeatFog}, "lightmapFogV.hlsl", "lightmapFogP.hlsl"},
   };
   for (const auto& c : cases)
   {
      const Pair pair = generate(c.features);
      EXPECT_EQ(generatedFixture(c.vertex), pair.vertex) << c.vertex;
      EXPECT_EQ(generatedFixture(c.pixel), pair.pixel) << c.pixel;
   }
}

TEST_F(ShaderGenTest, PairsAreNumberedFromZeroUnderTheShaderPath)
{
   const Pair first = generate({FeatBaseTex});
   EXPECT_EQ("shaders/shaderV000.hlsl", first.vertexFile);
   EXPECT_EQ("shaders/shaderP000.hlsl", first.pixelFile);
   EXPECT_FLOAT_EQ(2.0f, first.version);
   EXPECT_FALSE(first.vertex.empty());
   Con::setVariable("$Pref::Video::ShaderPath", "gen/hlsl");
   mDevice->setPixelShaderVersion(1.4f);
   const Pair second = generate({FeatDetail});
   EXPECT_EQ("gen/hlsl/shaderV001.hlsl", second.vertexFile);
   EXPECT_EQ("gen/hlsl/shaderP001.hlsl", second.pixelFile);
   EXPECT_FLOAT_EQ(1.4f, second.version); // the device's version
   EXPECT_TRUE(contains(second.pixel, "detailMap"));
   EXPECT_EQ(2u, mGenerator.getFileCounter());
}

TEST_F(ShaderGenTest, TheInputHasANormalOnlyWhenTheVerticesCarryOne)
{
   EXPECT_FALSE(contains(generate({FeatBaseTex}, 0).vertex, "normal"));
   EXPECT_FALSE(contains(generate({FeatBaseTex}, 0x2 | 0x100).vertex, "normal"));
   const Pair withNormal = generate({FeatBaseTex}, 0x2 | 0x10 | 0x100);
   EXPECT_TRUE(contains(withNormal.vertex, "   float3 normal          : NORMAL;\r\n"
                                           "   float4 position        : POSITION;\r\n"));
}

// A file that cannot be opened is tried 20 times, 70 ms apart; then its
// folder counts as unwritable for the run: one error, and no later file is
// tried there, so later pairs cost no waiting. The programs are still
// generated (the managers compile the text), and a path that leaves the
// working directory is never opened.
TEST_F(ShaderGenTest, AFolderThatCannotBeWrittenIsTriedOnceInARun)
{
   std::vector<U32> waits;
   mGenerator.setSleep([&](U32 ms) { waits.push_back(ms); });
   std::filesystem::create_directories(mRoot / "shaders/shaderV000.hlsl"); // a directory in the way
   ConsoleCapture capture;
   const auto retries = [&] {
      U32 count = 0;
      for (const auto& line : capture.all())
         count += line.second.rfind("Retry shader stream opening (", 0) == 0;
      return count;
   };
   generate({FeatBaseTex});
   EXPECT_EQ(20u, retries());
   EXPECT_EQ(std::vector<U32>(20, 70), waits);
   EXPECT_TRUE(contains(mGenerator.getPixelText(), "diffuseMap"));
   EXPECT_FALSE(std::filesystem::exists(mRoot / "shaders/shaderP000.hlsl"));
   const std::vector<std::string> oneError = {
       "Shader files cannot be written to 'shaders'; the generated shaders are compiled from "
       "memory for the rest of this run"};
   EXPECT_EQ(oneError, capture.errors());

   // Eight more feature sets: no attempt, no wait, no word.
   const std::initializer_list<U32> more[] = {
       {FeatBaseTex, FeatDetail}, {FeatLightmap}, {FeatFog},   {FeatBaseTex, FeatFog},
       {FeatBump, FeatBaseTex},   {FeatDetail},   {FeatTexAnim}, {FeatBaseTex, FeatLightmap}};
   for (const auto& features : more)
   {
      generate(features);
      EXPECT_TRUE(contains(mGenerator.getVertexText(), "main( VertData IN"));
   }
   EXPECT_EQ(20u, retries());
   EXPECT_EQ(20u, waits.size());
   EXPECT_EQ(oneError, capture.errors());
   EXPECT_FALSE(std::filesystem::exists(mRoot / "shaders/shaderV001.hlsl"));

   // Another folder is tried afresh.
   Con::setVariable("$Pref::Video::ShaderPath", "../escape");
   const Pair outside = generate({FeatBaseTex});
   EXPECT_EQ("../escape/shaderV009.hlsl", outside.vertexFile);
   EXPECT_EQ(40u, waits.size());
   EXPECT_FALSE(std::filesystem::exists(mRoot / "../escape"));
}

// Shader model 1: the coordinate of the texture on sampler n is TEXCOORDn in
// both programs, whatever order the features made their connectors in.
TEST_F(ShaderGenTest, ShaderModelOneNumbersCoordinatesBySampler)
{
   mDevice->setPixelShaderVersion(1.4f);
   const Pair detail = generate({FeatLightmap, FeatDetail});
   for (const std::string* text : {&detail.vertex, &detail.pixel})
   {
      EXPECT_TRUE(contains(*text, "lmCoord         : TEXCOORD0;")) << *text;
      EXPECT_TRUE(contains(*text, "detCoord        : TEXCOORD1;")) << *text;
   }
   EXPECT_TRUE(contains(detail.pixel, "lightMap        : register(S0)"));
   EXPECT_TRUE(contains(detail.pixel, "detailMap       : register(S1)"));

   // The bump map's light vector feeds no sampler: it goes behind the fog's coordinate.
   const Pair bump = generate({FeatBump, FeatFog});
   EXPECT_TRUE(contains(bump.vertex, "texCoord        : TEXCOORD0;"));
   EXPECT_TRUE(contains(bump.vertex, "fogCoord        : TEXCOORD1;"));
   EXPECT_TRUE(contains(bump.vertex, "outLightVec     : TEXCOORD2;"));
   EXPECT_TRUE(contains(bump.pixel, "bumpCoord       : TEXCOORD0;"));
   EXPECT_TRUE(contains(bump.pixel, "fogCoord        : TEXCOORD1;"));
   EXPECT_TRUE(contains(bump.pixel, "lightVec        : TEXCOORD2;"));

   mDevice->setPixelShaderVersion(2.0f); // in creation order from 2 on
   const Pair later = generate({FeatBump, FeatFog});
   EXPECT_TRUE(contains(later.vertex, "outLightVec     : TEXCOORD1;"));
   EXPECT_TRUE(contains(later.vertex, "fogCoord        : TEXCOORD2;"));
}

// --- what the features emit --------------------------------------------------------------------

TEST_F(ShaderGenTest, ExposureScalesOnlyAColourAlreadyMade)
{
   const Pair alone = generate({FeatExposureX2});
   EXPECT_FALSE(contains(alone.pixel, "*="));
   EXPECT_TRUE(contains(alone.pixel, "   Fragout OUT;\r\n\r\n\r\n   return OUT;"));
   EXPECT_TRUE(contains(generate({FeatBaseTex, FeatExposureX2}).pixel,
                        "IN.texCoord);\r\n   OUT.col *= 2.000000;\r\n"));
   EXPECT_TRUE(
       contains(generate({FeatBaseTex, FeatExposureX4}).pixel, "   OUT.col *= 4.000000;\r\n"));
}

TEST_F(ShaderGenTest, ALightPassForcesTheBaseAlphaAndFogTakesTheLightAway)
{
   const Pair light = generate({FeatBaseTex, FeatDynamicLight, FeatFog});
   EXPECT_TRUE(contains(light.pixel,
                        "   OUT.col = tex2D(diffuseMap, IN.texCoord);\r\n"
                        "   OUT.col.a = 1.0;\r\n"
                        "   float4 attn = tex3D(dlightMap, IN.dlightCoord) * lightColor;\r\n"
                        "   OUT.col *= attn;\r\n"));
   EXPECT_TRUE(contains(light.pixel, "   OUT.col.a = 1.0 - fogColor.a;\r\n"));
   EXPECT_FALSE(contains(light.pixel, "lerp"));
   // Alone, the light makes the colour: nothing to force.
   EXPECT_FALSE(contains(generate({FeatDynamicLight}).pixel, ".a = 1.0;"));
}

// From pixel shader 2 the normal lightmap reads the lightmap's coordinate;
// a pass without the lightmap has none, and gets its own coordinate.
TEST_F(ShaderGenTest, TheNormalLightmapWithoutTheLightmapHasItsOwnCoordinate)
{
   const Pair alone = generate({FeatLightNormMap});
   EXPECT_TRUE(contains(alone.vertex, "   OUT.lightNormCoord = IN.lmCoord;\r\n"));
   EXPECT_TRUE(
       contains(alone.pixel,
                "   float4 lightmapNormal = tex2D(lightNormMap, IN.lightNormCoord) * 2.0 - 1.0;"));
   const Pair shared = generate({FeatLightmap, FeatLightNormMap});
   EXPECT_FALSE(contains(shared.vertex, "lightNormCoord"));
   EXPECT_TRUE(contains(shared.pixel,
                        "   float4 lightmapNormal = tex2D(lightNormMap, IN.lmCoord) * 2.0 - 1.0;"));

   ShaderFeature* feature = ShaderFeatureTable::get().getFeature(FeatLightNormMap);
   ShaderFeatureSet withLightmap;
   withLightmap.setPass(FeatLightmap);
   EXPECT_EQ(0u, feature->getResources(withLightmap).numTexReg);
   EXPECT_EQ(1u, feature->getResources(ShaderFeatureSet()).numTexReg);
}

// The main signatures list uniforms and samplers in the order the features
// made them, each at its register.
TEST_F(ShaderGenTest, UniformsFollowTheOrderTheFeaturesMadeThem)
{
   const Pair pair = generate({FeatBaseTex, FeatPixelSpecular, FeatFog}, 0x12);
   EXPECT_TRUE(contains(pair.pixel,
                        "Fragout main( ConnectData IN,\r\n"
                        "              uniform sampler2D diffuseMap      : register(S0),\r\n"
                        "              uniform float4    specularColor   : register(C0),\r\n"
                        "              uniform float     specularPower   : register(C1),\r\n"
                        "              uniform sampler2D fogMap          : register(S1)\r\n)"))
       << pair.pixel;
   EXPECT_TRUE(contains(pair.vertex,
                        "ConnectData main( VertData IN,\r\n"
                        "                  uniform float4x4 modelview       : register(C0),\r\n"
                        "                  uniform float3   eyePos          : register(C20),\r\n"
                        "                  uniform float3   inLightVec      : register(C24),\r\n"
                        "                  uniform float3   fogData         : register(C22),\r\n"
                        "                  uniform float4x4 objTrans        : register(C12)\r\n)"))
       << pair.vertex;
}

// A feature that misses what it would build on leaves out what depends on it.
TEST_F(ShaderGenTest, MissingElementsLeaveNoUndeclaredNames)
{
   // Without a vertex normal the reflection has no normal to reflect about.
   const Pair reflect = generate({FeatReflectCube});
   EXPECT_FALSE(contains(reflect.vertex, "cubeNormal"));
   EXPECT_FALSE(contains(reflect.vertex, "reflect("));
   EXPECT_TRUE(
       contains(reflect.vertex, "   float3 cubeVertPos = mul(cubeTrans, IN.position).xyz;"));
   EXPECT_TRUE(contains(generate({FeatReflectCube}, 0x12).vertex,
                        "   OUT.reflectVec = reflect(eyeToVert, cubeNormal);\r\n"));
   // Vertex lighting without a normal: the light's colour alone.
   const Pair lit = generate({FeatVertLightColor}, 0x2, true);
   EXPECT_TRUE(contains(lit.vertex, "   OUT.shading = inLightColor;\r\n"));
   EXPECT_FALSE(contains(lit.vertex, "dot("));
   // Two features naming one uniform declare it once.
   const Pair both = generate({FeatDynamicLight, FeatSelfIllumination});
   const size_t first = both.pixel.find("uniform float4    lightColor");
   ASSERT_NE(std::string::npos, first);
   EXPECT_EQ(std::string::npos, both.pixel.find("uniform float4    lightColor", first + 1));
}

// --- what the features give a material pass ----------------------------------------------------

TEST_F(ShaderGenTest, FeaturesTellTheirBlendAndResources)
{
   const ShaderFeatureTable& table = ShaderFeatureTable::get();
   EXPECT_EQ(nullptr, table.getFeature(FeatEnvMap));
   EXPECT_EQ(nullptr, table.getFeature(FeatVertSpecular));
   EXPECT_EQ(nullptr, table.getFeature(19));
   ASSERT_EQ(1u, table.getAuxCount());
   const struct
   {
      U32 feature;
      std::initializer_list<U32> pass;
      F32 version;
      MaterialBlendOp blend;
      U32 textures, registers;
   } cases[] = {
       {FeatVertLightColor, {}, 2.0f, MaterialBlendNone, 0, 0},
       {FeatBaseTex, {}, 2.0f, MaterialBlendLerpAlpha, 1, 1},
       {FeatDynamicLight, {}, 2.0f, MaterialBlendNone, 1, 1},
       {FeatDynamicLight, {FeatDynamicLightDual}, 2.0f, MaterialBlendNone, 2, 2},
       {FeatDynamicLight, {FeatDynamicLightMask}, 2.0f, MaterialBlendNone, 2, 1},
       {FeatLightmap, {}, 2.0f, MaterialBlendLerpAlpha, 1, 1},
       {FeatBump, {FeatBaseTex, FeatLightNormMap}, 2.0f, MaterialBlendLerpAlpha, 1, 0},
       {FeatBump, {}, 2.0f, MaterialBlendLerpAlpha, 1, 2},
       {FeatBump, {FeatBaseTex, FeatDynamicLight}, 1.4f, MaterialBlendLerpAlpha, 2, 2},
       {FeatDetail, {}, 2.0f, MaterialBlendMul, 1, 1},
       {FeatExposureX4, {}, 2.0f, MaterialBlendNone, 0, 0},
       {FeatReflectCube, {FeatBump}, 2.0f, MaterialBlendAdd, 1, 1},
       {FeatReflectCube, {}, 2.0f, MaterialBlendAdd, 2, 2},
       {FeatPixelSpecular, {}, 2.0f, MaterialBlendAdd, 0, 4},
       {FeatPixelSpecular, {FeatBump, FeatLightNormMap}, 2.0f, MaterialBlendAdd, 0, 2},
       {FeatFog, {}, 2.0f, MaterialBlendLerpAlpha, 1, 1},
   };
   for (const auto& c : cases)
   {
      mDevice->setPixelShaderVersion(c.version);
      ShaderFeatureSet set;
      for (U32 f : c.pass)
         set.setPass(f);
      const ShaderFeature* feature = table.getFeature(c.feature);
      ASSERT_NE(nullptr, feature) << getShaderFeatureName(c.feature);
      EXPECT_EQ(c.blend, feature->getBlendOp()) << getShaderFeatureName(c.feature);
      EXPECT_EQ(c.textures, feature->getResources(set).numTex) << getShaderFeatureName(c.feature);
      EXPECT_EQ(c.registers, feature->getResources(set).numTexReg)
          << getShaderFeatureName(c.feature);
   }
}

TEST_F(ShaderGenTest, FeaturesPutTheirTexturesIntoThePass)
{
   const ShaderFeatureTable& table = ShaderFeatureTable::get();
   MaterialStage stage;
   stage.textures[FeatBaseTex] =
       GFXTexHandle(2, 2, GFXFormatR8G8B8A8, &GFXDefaultStaticDiffuseProfile);
   stage.textures[FeatBump] =
       GFXTexHandle(2, 2, GFXFormatR8G8B8A8, &GFXDefaultStaticDiffuseProfile);
   ShaderFeatureSet stageSet;
   for (U32 f : {FeatBaseTex, FeatDynamicLight, FeatDynamicLightDual, FeatBump, FeatReflectCube})
      stageSet.setPass(f);

   MaterialPass pass;
   U32 index = 0;
   for (U32 f : {FeatDynamicLight, FeatDetail, FeatReflectCube, FeatFog})
   {
      pass.features.setPass(f);
      table.getFeature(f)->setTextureData(stage, stageSet, pass, index);
   }
   // The detail map is not loaded: it puts nothing. The reflection's pass
   // has neither base texture nor bump map: it takes the base texture as
   // its gloss, and the scene's cube without a cube of the stage's own.
   ASSERT_EQ(5u, index);
   const U32 types[] = {MaterialTexDynamicLight, MaterialTexDynamicLightSecondary,
                        MaterialTexStandard, MaterialTexSceneCube, MaterialTexFog};
   for (U32 i = 0; i < 5; ++i)
      EXPECT_EQ(types[i], pass.texTypes[i]) << i;
   EXPECT_EQ(stage.textures[FeatBaseTex].get(), pass.textures[2].get());

   // With 1.4 the bump map brings the normalisation cube for the light.
   mDevice->setPixelShaderVersion(1.4f);
   MaterialPass bump;
   index = 0;
   table.getFeature(FeatBump)->setTextureData(stage, stageSet, bump, index);
   ASSERT_EQ(2u, index);
   EXPECT_EQ(stage.textures[FeatBump].get(), bump.textures[0].get());
   EXPECT_EQ(U32(MaterialTexNormalizationCube), bump.texTypes[1]);

   // A full pass takes nothing more.
   index = MaterialPass::MaxTextures;
   table.getFeature(FeatFog)->setTextureData(stage, stageSet, bump, index);
   EXPECT_EQ(MaterialPass::MaxTextures, index);
}
} // namespace
