// Generated and file shaders on the OpenGL device (llvmpipe): every small
// feature set compiles and links, a generated program draws what its HLSL
// says with constants through the registers, the profile and version
// rules, files that are not HLSL, and the procedural cache.
#include "glTestSupport.h"

#include "../fileTestSupport.h"
#include "gfx/shaderGen/shaderFeature.h"
#include "gfx/shaderGen/shaderGen.h"
#include "math/mMatrix.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

namespace
{
class GLShaderGenTest : public GLDeviceTest
{
protected:
   void SetUp() override
   {
      mCwd = std::make_unique<WorkingDirectory>(mRoot.path());
      ResManager::create();
      GLDeviceTest::SetUp();
      Con::setVariable("$Pref::Video::ShaderPath", "");
   }
   void TearDown() override
   {
      GLDeviceTest::TearDown();
      ResManager::destroy();
      mCwd.reset();
   }

   static ShaderFeatureSet featureSet(std::initializer_list<U32> features, bool lighting = false)
   {
      ShaderFeatureSet set;
      set.bytes[0] = lighting;
      for (U32 f : features)
         set.setPass(f);
      return set;
   }
   GFXGLShader* procedural(std::initializer_list<U32> features, U32 vertexFormat)
   {
      return static_cast<GFXGLShader*>(
          mDevice->getProceduralShader(featureSet(features), vertexFormat));
   }
   void writeFile(const std::string& name, const std::string& text)
   {
      std::filesystem::create_directories(std::filesystem::path(mRoot / name).parent_path());
      writeFileText(mRoot / name, text);
   }
   // Draws a quad at (8, 8) with the shader, its pixel register 7 holding
   // the tint (the water pixel shader's colour); the colour drawn inside it.
   ColorI drawTinted(GFXGLShader* shader, const F32 (&tint)[4])
   {
      mDevice->setPixelShaderConstF(7, tint, 1);
      setPixelSpaceTransform();
      mDevice->setShader(shader);
      drawQuad(8, 8, 4, 4, ColorI(0, 0, 255));
      return pixel(*read(), 9, 9);
   }
   // A texture of the colours, row by row (top row first).
   GFXTexHandle texture(U32 width, U32 height, std::initializer_list<ColorI> colours)
   {
      GBitmap* bitmap = new GBitmap(width, height, false, GFXFormatR8G8B8A8);
      U32 i = 0;
      for (const ColorI& c : colours)
         bitmap->setColor(i % width, i / width, c), ++i;
      return GFXTexHandle(bitmap, &GFXDefaultStaticDiffuseProfile, true);
   }

   // A quad over the whole target with two texture coordinate sets: the
   // first 0..1 left to right, the second mirrored (1..0), so that a
   // program that reads the wrong set or unit draws another picture.
   struct Vertex2T
   {
      static constexpr U32 FormatCode = 0x2 | 0x200; // position, two pairs
      Point3F position;
      Point2F tex0, tex1;
   };
   void drawTwoCoordQuad()
   {
      const F32 s = F32(Size);
      const Vertex2T corners[4] = {{{0, 0, 0}, {0, 0}, {1, 0}},
                                   {{s, 0, 0}, {1, 0}, {0, 0}},
                                   {{0, s, 0}, {0, 1}, {1, 1}},
                                   {{s, s, 0}, {1, 1}, {0, 1}}};
      drawVertices(corners, 4, GFXTriangleStrip, 2);
   }
   // The object-to-screen matrix into c0-c3 as the engine writes matrices
   // (transposed): target pixels to clip space, y down.
   void setPixelSpaceTransform()
   {
      MatrixF toClip;
      toClip(0, 0) = 2.0f / Size;
      toClip(0, 3) = -1.0f;
      toClip(1, 1) = -2.0f / Size;
      toClip(1, 3) = 1.0f;
      toClip.transpose();
      mDevice->setVertexShaderConstF(0, toClip.m, 4);
   }

   TempDir mRoot;
   std::unique_ptr<WorkingDirectory> mCwd;
};

// --- every small feature set -------------------------------------------------------------------

std::string describe(const std::vector<U32>& features, bool lighting, bool normal, F32 version)
{
   std::ostringstream out;
   for (U32 f : features)
      out << getShaderFeatureName(f) << " ";
   out << (lighting ? "vertex-lit " : "") << (normal ? "with normal " : "") << "at ps " << version;
   return out.str();
}

// Every set of one or two features that have code, with and without vertex
// lighting and a vertex normal, at the device's version and at 1.4: the
// device compiles and links the pair, and the reference compiler accepts
// both files. A pair equal to one already checked is not checked again.
TEST_F(GLShaderGenTest, EverySmallFeatureSetCompilesAndLinks)
{
   std::vector<U32> withCode;
   for (U32 f = 0; f < ShaderFeatureSet::NumFeatures; ++f)
      if (ShaderFeatureTable::get().getFeature(f))
         withCode.push_back(f);
   std::vector<std::vector<U32>> sets;
   for (size_t i = 0; i < withCode.size(); ++i)
   {
      sets.push_back({withCode[i]});
      for (size_t j = i + 1; j < withCode.size(); ++j)
         sets.push_back({withCode[i], withCode[j]});
   }
   std::set<std::string> checkedPairs, checkedFiles;
   std::ostringstream list;
   std::map<std::string, std::string> setOfFile; // the first set that made a file
   auto listFile = [&](const char* stage, const std::string& file, const std::string& name)
   {
      const std::vector<U8> bytes = readFileBytes(mRoot / file);
      if (checkedFiles.insert(std::string(bytes.begin(), bytes.end())).second)
      {
         list << stage << " " << mRoot / file << "\n";
         setOfFile[mRoot / file] = name;
      }
   };
   ShaderGenerator& generator = ShaderGenerator::get();
   U32 generated = 0;
   for (F32 version : {mDevice->getRealPixelShaderVersion(), 1.4f})
   {
      mDevice->setPixelShaderVersion(version);
      for (const std::vector<U32>& features : sets)
         for (bool lighting : {false, true})
            for (bool normal : {false, true})
            {
               ShaderFeatureSet set;
               set.bytes[0] = lighting;
               for (U32 f : features)
                  set.setPass(f);
               char vertexFile[ShaderGenerator::FileNameSize];
               char pixelFile[ShaderGenerator::FileNameSize];
               F32 generatedVersion = 0.0f;
               generator.generateShader(set, vertexFile, pixelFile, &generatedVersion,
                                        0x2 | 0x200 | (normal ? 0x10 : 0));
               ++generated;
               const std::string name = describe(features, lighting, normal, version);
               listFile("vert", vertexFile, name);
               listFile("frag", pixelFile, name);
               const std::vector<U8> vertex = readFileBytes(mRoot / vertexFile);
               const std::vector<U8> pixel = readFileBytes(mRoot / pixelFile);
               if (!checkedPairs
                        .insert(std::string(vertex.begin(), vertex.end()) + '\0' +
                                std::string(pixel.begin(), pixel.end()))
                        .second)
                  continue;
               ConsoleCapture capture;
               GFXShader* shader = mDevice->createShader(vertexFile, pixelFile, generatedVersion);
               EXPECT_NE(0u, static_cast<GFXGLShader*>(shader)->getProgram())
                   << name << ": " << (capture.errors().empty() ? "" : capture.errors()[0]);
               EXPECT_TRUE(capture.errors().empty()) << name;
               mDevice->destroyShader(shader);
            }
   }
   EXPECT_EQ(sets.size() * 8, generated);
   // A file the reference compiler must refuse shows that it ran.
   writeFileText(mRoot / "refused.hlsl", "float4 main() : COLOR0 { return undeclared; }\n");
   list << "frag " << mRoot / "refused.hlsl"
        << "\n";
   writeFileText(mRoot / "validate.txt", list.str());
   const std::string refused = validateShaderFiles(mRoot / "validate.txt");
   ASSERT_NE(std::string::npos, refused.find(mRoot / "refused.hlsl\n")) << refused.substr(0, 2000);
   for (const auto& [file, name] : setOfFile)
      EXPECT_EQ(std::string::npos, refused.find(file + "\n")) << name << " (" << file << ")";
}

// --- drawing with a generated program ----------------------------------------------------------

// A 2 x 2 base texture times a 2 x 2 lightmap read through the mirrored
// second coordinate set: each quarter of the target is one texel times
// one light.
TEST_F(GLShaderGenTest, ABaseTextureAndLightmapProgramDrawsTexelTimesLight)
{
   GFXGLShader* shader = procedural({FeatBaseTex, FeatLightmap}, Vertex2T::FormatCode);
   ASSERT_NE(0u, shader->getProgram());
   const ColorI texels[4] = {ColorI(255, 0, 0), ColorI(0, 255, 0), ColorI(0, 0, 255),
                             ColorI(200, 100, 50)};
   const ColorI lights[4] = {ColorI(128, 255, 64), ColorI(255, 128, 255), ColorI(64, 64, 255),
                             ColorI(255, 255, 128)};
   GFXTexHandle base = texture(2, 2, {texels[0], texels[1], texels[2], texels[3]});
   GFXTexHandle lightmap = texture(2, 2, {lights[0], lights[1], lights[2], lights[3]});
   mDevice->setRenderState(GFXRSCullMode, GFXCullNone);
   mDevice->setTexture(0, base);     // diffuseMap, register S0
   mDevice->setTexture(1, lightmap); // lightMap, register S1
   setPixelSpaceTransform();
   mDevice->setShader(shader);
   drawTwoCoordQuad();
   auto pixels = read();
   for (U32 quarter = 0; quarter < 4; ++quarter)
   {
      const U32 x = quarter % 2, y = quarter / 2;
      const ColorI texel = texels[quarter];
      const ColorI light = lights[y * 2 + (1 - x)]; // the mirrored coordinate
      const ColorI expected(U8(texel.red * light.red / 255), U8(texel.green * light.green / 255),
                            U8(texel.blue * light.blue / 255), 255);
      const ColorI got = pixel(*pixels, x * Size / 2 + Size / 4, y * Size / 2 + Size / 4);
      EXPECT_TRUE(closeTo(expected, got, 2))
          << "quarter " << quarter << ": " << got << " not " << expected;
   }
}

// The fog feature moves each pixel toward the fog texture's colour by its alpha.
TEST_F(GLShaderGenTest, FogMovesTheColourTowardTheFogByItsAlpha)
{
   GFXGLShader* shader = procedural({FeatBaseTex, FeatLightmap, FeatFog}, Vertex2T::FormatCode);
   ASSERT_NE(0u, shader->getProgram());
   const ColorI fog(0, 64, 255, 96);
   GFXTexHandle base = texture(1, 1, {ColorI(240, 200, 40)});
   GFXTexHandle lightmap = texture(1, 1, {ColorI(255, 128, 255)});
   GFXTexHandle fogMap = texture(2, 2, {fog, fog, fog, fog});
   mDevice->setRenderState(GFXRSCullMode, GFXCullNone);
   mDevice->setTexture(0, base);
   mDevice->setTexture(1, lightmap);
   mDevice->setTexture(2, fogMap); // fogMap, register S2
   setPixelSpaceTransform();
   const MatrixF objTrans; // the identity, as its own transpose
   mDevice->setVertexShaderConstF(12, objTrans.m, 4);
   const F32 eyeAndFog[12] = {0, 0, -10, 0, /* c21 */ 0, 0, 0, 0, /* fogData */ 0, 0.01f, 100, 0};
   mDevice->setVertexShaderConstF(20, eyeAndFog, 3);
   mDevice->setShader(shader);
   drawTwoCoordQuad();
   const ColorI lit(240, 100, 40);
   const F32 a = fog.alpha / 255.0f;
   const ColorI expected(U8(lit.red + (fog.red - lit.red) * a + 0.5f),
                         U8(lit.green + (fog.green - lit.green) * a + 0.5f),
                         U8(lit.blue + (fog.blue - lit.blue) * a + 0.5f), lit.alpha);
   auto pixels = read();
   for (const Point2I& at : {Point2I(3, 3), Point2I(28, 20)})
   {
      const ColorI got = pixel(*pixels, at.x, at.y);
      EXPECT_TRUE(closeTo(ColorI(expected.red, expected.green, expected.blue, got.alpha), got, 2))
          << got << " not " << expected;
   }
}

// --- versions, profiles and files --------------------------------------------------------------

TEST_F(GLShaderGenTest, ProfilesFollowThePixelShaderVersion)
{
   const struct
   {
      F32 version;
      const char* vertex;
      const char* pixel;
   } cases[] = {
       {1.4f, "vs_1_1", "ps_1_4"}, // 1.4 as a float is a little below 1.4
       {1.1f, "vs_1_1", "ps_1_1"}, {1.3f, "vs_1_1", "ps_1_3"}, {2.0f, "vs_2_0", "ps_2_0"},
       {3.0f, "vs_3_0", "ps_3_0"}, {0.0f, "vs_0_0", "ps_0_0"},
   };
   for (const auto& c : cases)
   {
      char vertex[GFXGLShader::ProfileSize];
      char pixel[GFXGLShader::ProfileSize];
      GFXGLShader::getProfiles(c.version, vertex, pixel);
      EXPECT_STREQ(c.vertex, vertex) << c.version;
      EXPECT_STREQ(c.pixel, pixel) << c.version;
   }
}

const char* kWaterVertex =
    "struct VertData { float4 position : POSITION; float2 uv : TEXCOORD0; };\n"
    "struct ConnectData { float4 hpos : POSITION; float2 uv : TEXCOORD3; };\n"
    "ConnectData main( VertData IN, uniform float4x4 modelview : register(C0) )\n"
    "{ ConnectData OUT; OUT.hpos = mul(modelview, IN.position); OUT.uv = IN.uv; return OUT; }\n";
const char* kWaterPixel = "struct ConnectData { float2 uv : TEXCOORD3; };\n"
                          "struct Fragout { float4 col : COLOR0; };\n"
                          "Fragout main( ConnectData IN, uniform float4 tint : register(C7) )\n"
                          "{ Fragout OUT; OUT.col = tint; return OUT; }\n";

TEST_F(GLShaderGenTest, VersionsAboveTheDeviceOrBelowOneWithAPixelFileAreRefused)
{
   writeFile("water.hlsl", kWaterVertex);
   writeFile("waterP.hlsl", kWaterPixel);
   const F32 device = mDevice->getPixelShaderVersion();
   ConsoleCapture capture;
   GFXGLShader above;
   EXPECT_FALSE(above.init("water.hlsl", "waterP.hlsl", device + 1.0f));
   EXPECT_FALSE(above.hasVertexProgram() || above.hasPixelProgram());
   GFXGLShader low;
   EXPECT_FALSE(low.init("water.hlsl", "waterP.hlsl", 0.5f));
   EXPECT_FALSE(low.hasVertexProgram());
   // Version 0 without a pixel file builds the vertex program alone (and
   // draws with the fixed-function stand-ins: one stage cannot be linked).
   GFXGLShader vertexOnly;
   EXPECT_TRUE(vertexOnly.init("water.hlsl", "", 0.0f));
   EXPECT_TRUE(vertexOnly.hasVertexProgram());
   EXPECT_FALSE(vertexOnly.hasPixelProgram());
   EXPECT_EQ(0u, vertexOnly.getProgram());
   EXPECT_TRUE(capture.errors().empty());
   GFXGLShader both;
   EXPECT_TRUE(both.init("water.hlsl", "waterP.hlsl", device));
   EXPECT_NE(0u, both.getProgram());
}

// A file is HLSL when ".hlsl" is anywhere in its name; anything else is
// shader assembly, which the device cannot assemble.
TEST_F(GLShaderGenTest, HLSLIsKnownByItsNameAndAssemblyIsRefused)
{
   writeFile("fx/water.hlsl.txt", kWaterVertex);
   writeFile("fx/waterP.hlsl", kWaterPixel);
   writeFile("fx/water.vsh", "vs_1_1\ndcl_position v0\nm4x4 oPos, v0, c0\n");
   const U32 listed = mDevice->getShaderManager().getShaderCount();
   ConsoleCapture capture;
   auto* hlsl = static_cast<GFXGLShader*>(
       mDevice->createShader("fx/water.hlsl.txt", "fx/waterP.hlsl", 2.0f));
   EXPECT_NE(0u, hlsl->getProgram());
   EXPECT_TRUE(capture.errors().empty());
   auto* assembly =
       static_cast<GFXGLShader*>(mDevice->createShader("fx/water.vsh", "fx/waterP.hlsl", 2.0f));
   EXPECT_EQ(0u, assembly->getProgram()); // still made and listed
   EXPECT_TRUE(assembly->hasPixelProgram());
   EXPECT_EQ(listed + 2, mDevice->getShaderManager().getShaderCount());
   ASSERT_EQ(1u, capture.errors().size());
   EXPECT_EQ("fx/water.vsh: shader assembly cannot be assembled on the OpenGL device",
             capture.errors()[0]);

   // A shader without a program leaves drawing to the fixed-function stand-ins.
   mDevice->setShader(assembly);
   untextured();
   drawQuad(2, 2, 4, 4, ColorI(0, 255, 0));
   EXPECT_EQ(ColorI(0, 255, 0), pixel(*read(), 3, 3));

   // Constants reach a file shader through its registers.
   EXPECT_TRUE(closeTo(ColorI(255, 128, 0), drawTinted(hlsl, {1.0f, 0.5f, 0.0f, 1.0f})));
}

// Shaders are made ahead (script objects make theirs when they register),
// but a program is linked only when a draw first needs it: the linked
// program reaches the program cache then, not when the shader is made.
TEST_F(GLShaderGenTest, AFileShaderLinksItsProgramWhenFirstDrawn)
{
   writeFile("water.hlsl", kWaterVertex);
   writeFile("waterP.hlsl", kWaterPixel);
   const std::filesystem::path programs = mRoot / "programs";
   Con::setVariable("$GFX::programCacheFolder", programs.c_str());
   const auto kept = [&] {
      U32 count = 0;
      if (std::filesystem::exists(programs))
         for (const auto& entry : std::filesystem::directory_iterator(programs))
            count += entry.path().extension() == ".bin";
      return count;
   };
   auto* shader =
       static_cast<GFXGLShader*>(mDevice->createShader("water.hlsl", "waterP.hlsl", 2.0f));
   ASSERT_TRUE(shader->hasVertexProgram() && shader->hasPixelProgram());
   EXPECT_EQ(0u, kept());

   EXPECT_TRUE(closeTo(ColorI(0, 255, 255), drawTinted(shader, {0.0f, 1.0f, 1.0f, 1.0f})));
   EXPECT_EQ(1u, kept());
   EXPECT_NE(0u, shader->getProgram());
   EXPECT_EQ(1u, kept());
   Con::setVariable("$GFX::programCacheFolder", "");
}

TEST_F(GLShaderGenTest, CompileErrorsAreReportedAndTheOtherProgramIsStillBuilt)
{
   writeFile("bad.hlsl", "struct VertData { float4 position : POSITION; };\n"
                         "float4 main( VertData IN ) : POSITION { return undeclaredThing; }\n");
   writeFile("waterP.hlsl", kWaterPixel);
   ConsoleCapture capture;
   auto* shader = static_cast<GFXGLShader*>(mDevice->createShader("bad.hlsl", "waterP.hlsl", 2.0f));
   const std::vector<std::string> errors = capture.errors();
   ASSERT_EQ(2u, errors.size());
   EXPECT_NE(std::string::npos, errors[0].find("bad.hlsl"));
   EXPECT_NE(std::string::npos, errors[0].find("undeclaredThing"));
   EXPECT_NE('\n', errors[0].back()); // without the compiler's last line break
   EXPECT_EQ("GFXGLShader::initVertShader - unable to compile shader!", errors[1]);
   EXPECT_FALSE(shader->hasVertexProgram());
   EXPECT_TRUE(shader->hasPixelProgram());
   EXPECT_EQ(0u, shader->getProgram());

   ConsoleCapture missing;
   mDevice->createShader("water.hlsl", "gone.hlsl", 2.0f);
   ASSERT_GE(missing.errors().size(), 1u);
   EXPECT_EQ("GFXGLShader::initVertShader - no compiled code produced; possibly missing file "
             "'water.hlsl'?",
             missing.errors()[0]);
   EXPECT_EQ("GFXGLShader::initPixShader - no compiled code produced; possibly missing file "
             "'gone.hlsl'?",
             missing.errors().back());
}

// A pixel file without a main function (or without any code) makes no
// program: glslang builds a module with no entry point from it, which would
// draw black. It is a compile error of that file.
TEST_F(GLShaderGenTest, APixelFileWithoutMainIsACompileError)
{
   writeFile("water.hlsl", kWaterVertex);
   writeFile("empty.hlsl", "");
   writeFile("noMain.hlsl", "struct Fragout { float4 col : COLOR0; };\n"
                            "Fragout shade() { Fragout OUT; OUT.col = 1; return OUT; }\n");
   for (const char* file : {"empty.hlsl", "noMain.hlsl"})
   {
      SCOPED_TRACE(file);
      ConsoleCapture capture;
      auto* shader = static_cast<GFXGLShader*>(mDevice->createShader("water.hlsl", file, 2.0f));
      EXPECT_TRUE(shader->hasVertexProgram());
      EXPECT_FALSE(shader->hasPixelProgram());
      EXPECT_EQ(0u, shader->getProgram());
      std::string errors;
      for (const std::string& error : capture.errors())
         errors += error + "\n";
      EXPECT_NE(std::string::npos, errors.find(std::string(file) + ": no entry point 'main'"))
          << errors;
   }
}

// The generated programs are compiled from the generator's text: a shader
// folder nothing can be written to costs one round of attempts in the run
// and one error, and every feature set still gets its program.
TEST_F(GLShaderGenTest, AnUnwritableShaderFolderStillGivesEveryFeatureSetItsProgram)
{
   writeFile("blocked", "a file where the folder should be");
   Con::setVariable("$Pref::Video::ShaderPath", "blocked/shaders");
   std::vector<U32> waits;
   ShaderGenerator::get().setSleep([&](U32 ms) { waits.push_back(ms); });
   ConsoleCapture capture;
   const std::initializer_list<U32> sets[] = {
       {FeatBaseTex}, {FeatBaseTex, FeatDetail}, {FeatBaseTex, FeatFog}, {FeatLightmap}};
   for (const auto& features : sets)
      EXPECT_NE(0u, procedural(features, Vertex2T::FormatCode)->getProgram());
   ShaderGenerator::get().setSleep(nullptr);
   Con::setVariable("$Pref::Video::ShaderPath", "");
   EXPECT_EQ(std::vector<U32>(ShaderGenerator::OpenAttempts, ShaderGenerator::OpenRetryMs), waits);
   EXPECT_EQ((std::vector<std::string>{"Shader files cannot be written to 'blocked/shaders'; the "
                                       "generated shaders are compiled from memory for the rest "
                                       "of this run"}),
             capture.errors());
}

// A second request of a feature set is answered from the cache: the
// generator writes nothing more.
TEST_F(GLShaderGenTest, AFeatureSetIsGeneratedAndCompiledOnce)
{
   ShaderGenerator& generator = ShaderGenerator::get();
   const U32 before = generator.getFileCounter();
   GFXGLShader* first = procedural({FeatBaseTex, FeatDetail}, Vertex2T::FormatCode);
   EXPECT_NE(0u, first->getProgram());
   EXPECT_EQ(before + 1, generator.getFileCounter());
   char name[64];
   std::snprintf(name, sizeof(name), "shaders/shaderV%03u.hlsl", before);
   ASSERT_TRUE(std::filesystem::exists(mRoot / name));
   std::filesystem::remove_all(mRoot / "shaders");
   // The lighting flag and the stage's features are not part of the key.
   ShaderFeatureSet again = featureSet({FeatBaseTex, FeatDetail}, true);
   again.setStage(FeatFog);
   EXPECT_EQ(first, mDevice->getProceduralShader(again, Vertex2T::FormatCode));
   EXPECT_EQ(before + 1, generator.getFileCounter());
   EXPECT_FALSE(std::filesystem::exists(mRoot / "shaders"));
   EXPECT_NE(static_cast<GFXShader*>(first), procedural({FeatBaseTex}, Vertex2T::FormatCode));
}
} // namespace
