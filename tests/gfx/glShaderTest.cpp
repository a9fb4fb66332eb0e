// Shaders and the shader manager, and what the OpenGL device reports about
// itself: its start-up requirements, OpenGL errors, the card profiler, video
// modes and supported formats.
#include "glTestSupport.h"

#include "gfx/gfxShaderMgr.h"

namespace
{
// --- the shader manager base ------------------------------------------------------------

// Counts shaders alive, so that a double delete or a leak shows.
struct CountedShader : GFXShader
{
   static inline S32 alive = 0;
   CountedShader() { ++alive; }
   ~CountedShader() override { --alive; }
};

class TestShaderMgr : public GFXShaderMgr
{
public:
   GFXShader* createShader(const char*, const char*, F32) override
   {
      GFXShader* shader = new CountedShader;
      addShader(shader);
      return shader;
   }
   GFXShader* getProceduralShader(const ShaderFeatureSet& features, U32) override
   {
      const U32 key = getFeatureKey(features);
      if (GFXShader* shader = findProceduralShader(key))
         return shader;
      GFXShader* shader = new CountedShader;
      setProceduralShader(key, shader);
      return shader;
   }
};

TEST(ShaderMgr, FeatureKeyTakesBytesOneToNineteen)
{
   ShaderFeatureSet features;
   EXPECT_EQ(0u, GFXShaderMgr::getFeatureKey(features));
   features.bytes[0] = 1;  // the lighting flag takes no part
   features.bytes[20] = 1; // nor the stage's features
   features.bytes[1] = 1;
   features.bytes[19] = 7; // any set byte is one bit
   EXPECT_EQ(1u | (1u << 18), GFXShaderMgr::getFeatureKey(features));
}

// Deleting a shader that is not in the list deletes nothing (it used to be
// deleted anyway: a procedural shader so deleted was deleted again at
// shutdown).
TEST(ShaderMgr, DeleteTakesOnlyListedShadersAndShutdownDeletesEveryOne)
{
   CountedShader::alive = 0;
   {
      TestShaderMgr manager;
      GFXShader* a = manager.createShader("a", "a", 2.0f);
      GFXShader* b = manager.createShader("b", "b", 2.0f);
      ShaderFeatureSet features;
      features.bytes[3] = 1;
      GFXShader* procedural = manager.getProceduralShader(features, 0);
      EXPECT_EQ(procedural, manager.getProceduralShader(features, 0));
      EXPECT_EQ(3, CountedShader::alive);

      manager.deleteShader(procedural); // not listed: kept for shutdown
      manager.deleteShader(nullptr);
      EXPECT_EQ(3, CountedShader::alive);
      manager.deleteShader(a);
      manager.deleteShader(a); // gone from the list: not deleted twice
      EXPECT_EQ(2, CountedShader::alive);
      EXPECT_EQ(1u, manager.getShaderCount());
      EXPECT_EQ(b, manager.getShader(0));
      manager.shutdown();
      EXPECT_EQ(0, CountedShader::alive);
      EXPECT_EQ(1u, manager.getShaderCount()); // the list keeps its length
      EXPECT_EQ(nullptr, manager.getShader(0));
      EXPECT_EQ(nullptr, manager.findProceduralShader(GFXShaderMgr::getFeatureKey(features)));
   }
   EXPECT_EQ(0, CountedShader::alive);
}

// --- start-up requirements --------------------------------------------------------------

TEST(GLRequirements, MissingExtensionsAreNamedBelowOpenGL45)
{
   auto allBut = [](const char* absent)
   { return [absent](const char* name) { return std::strcmp(name, absent) != 0; }; };
   EXPECT_TRUE(GFXGLDevice::findMissingExtensions(45, allBut("GL_ARB_clip_control")).empty());
   EXPECT_TRUE(GFXGLDevice::findMissingExtensions(33, allBut("GL_NV_nothing")).empty());
   EXPECT_EQ(std::vector<std::string>{"GL_ARB_clip_control"},
             GFXGLDevice::findMissingExtensions(33, allBut("GL_ARB_clip_control")));
   EXPECT_EQ(12u, GFXGLDevice::findMissingExtensions(21, [](const char*) { return false; }).size());
}

// --- shaders on the device --------------------------------------------------------------

const char* kVertexShader = R"(#version 450 core
layout(location = 0) in vec3 aPosition;
uniform vec4 gfxVertexConst[2];
uniform vec4 gfxPosFixup;
void main()
{
   // Pixel space to clip space from two constants: scale and offset.
   gl_Position = vec4(aPosition.xy * gfxVertexConst[0].xy + gfxVertexConst[1].xy, 0.0, 1.0);
   gl_Position.xy += gfxPosFixup.xy * gl_Position.w;
}
)";
const char* kPixelShader = R"(#version 450 core
uniform vec4 gfxPixelConst[3];
layout(location = 0) out vec4 colour;
void main()
{
   colour = gfxPixelConst[2];
}
)";

TEST_F(GLDeviceTest, AShaderDrawsWithItsConstantsUntilItIsDestroyed)
{
   GFXGLShader* shader = mDevice->getShaderManager().createFromGLSL(kVertexShader, kPixelShader);
   ASSERT_NE(nullptr, shader);
   const F32 vertex[8] = {2.0f / Size, -2.0f / Size, 0, 0, -1, 1, 0, 0};
   const F32 colour[4] = {0.0f, 1.0f, 0.0f, 1.0f};
   mDevice->setVertexShaderConstF(0, vertex, 2);
   mDevice->setPixelShaderConstF(2, colour, 1);
   mDevice->setShader(shader);
   untextured();
   drawQuad(4, 4, 2, 2, ColorI(255, 0, 0));
   auto pixels = read();
   EXPECT_EQ(ColorI(0, 255, 0), pixel(*pixels, 4, 4));
   EXPECT_EQ(ColorI(0, 255, 0), pixel(*pixels, 5, 5));
   EXPECT_EQ(ColorI(0, 0, 0), pixel(*pixels, 6, 6));

   // Out of range constants are refused.
   mDevice->destroyShader(shader); // also takes it off the device
   drawQuad(4, 4, 2, 2, ColorI(255, 0, 0));
   EXPECT_EQ(ColorI(255, 0, 0), pixel(*read(), 4, 4));
   EXPECT_EQ(0u, mDevice->getShaderManager().getShaderCount());

   ConsoleCapture capture;
   EXPECT_EQ(nullptr, mDevice->getShaderManager().createFromGLSL(kVertexShader, "not glsl"));
   ASSERT_EQ(1u, capture.errors().size());
   EXPECT_NE(std::string::npos, capture.errors()[0].find("pixel program does not compile"));
}

// Fixed-function programs are made once per distinct set of states.
TEST_F(GLDeviceTest, FixedFunctionProgramsAreSharedByEqualStates)
{
   untextured();
   drawQuad(0, 0, 1, 1, ColorI(255, 0, 0));
   const U32 programs = mDevice->getFixedFunctionProgramCount();
   mDevice->setRenderState(GFXRSAlphaTestEnable, 1);
   drawQuad(0, 0, 1, 1, ColorI(255, 0, 0));
   mDevice->setRenderState(GFXRSAlphaTestEnable, 0);
   drawQuad(0, 0, 1, 1, ColorI(255, 0, 0));
   mDevice->setRenderState(GFXRSAlphaRef, 9); // a uniform, not a new program
   drawQuad(0, 0, 1, 1, ColorI(255, 0, 0));
   EXPECT_EQ(programs + 1, mDevice->getFixedFunctionProgramCount());
}

// --- errors and reports -----------------------------------------------------------------

#ifndef NDEBUG
TEST_F(GLDeviceTest, AnOpenGLErrorIsAConsoleErrorNamingTheCall)
{
   ConsoleCapture capture;
   glBindTexture(GL_TEXTURE_2D + 12345, 0);
   ASSERT_EQ(1u, capture.errors().size());
   EXPECT_EQ(0u, capture.errors()[0].find("OpenGL error: "));
   EXPECT_NE(std::string::npos, capture.errors()[0].find("glBindTexture"));
}
#endif

TEST(GLRequirements, SoftwareRenderersAreKnownByTheirRendererString)
{
   const struct
   {
      const char* renderer;
      bool software;
   } cases[] = {
       {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
       {"softpipe", true},
       {"Software Rasterizer", true},
       {"Mesa DRI Intel(R) UHD Graphics 620 (KBL GT2)", false},
       {"NVIDIA GeForce GTX 1060/PCIe/SSE2", false},
       {"", false},
       {nullptr, false},
   };
   for (const auto& c : cases)
      EXPECT_EQ(c.software, GFXGLDevice::isSoftwareRenderer(c.renderer))
          << (c.renderer ? c.renderer : "(null)");
}

// A new device on this machine's driver; the number of software rendering
// warnings its start-up gave.
static size_t initDevice(GFXGLDevice*& device, ConsoleCapture& capture)
{
   GFXDevice::destroyAll();
   device = new GFXGLDevice(0);
   GFXDevice::setActive(S32(device->getDeviceIndex()));
   device->init(GFXVideoMode());
   size_t count = 0;
   for (const std::string& line : capture.warnings())
      count += line.find("Due to missing capabilities on your video card") == 0;
   return count;
}

// Sets the forced pixel shader version for one test.
struct ForcedPixVersion
{
   explicit ForcedPixVersion(F32 version)
   {
      Con::setBoolVariable("$pref::Video::forcePixVersion", true);
      Con::setFloatVariable("$pref::Video::forcedPixVersion", version);
   }
   ~ForcedPixVersion() { Con::setBoolVariable("$pref::Video::forcePixVersion", false); }
};

TEST_F(GLDeviceTest, ASoftwareRendererIsReportedOnceAndAForcedPixelVersionOnlyLowers)
{
   mTarget = nullptr;
   Con::setBoolVariable("$pref::Video::SoftwareWarningDisplayed", false);
   ForcedPixVersion forced(1.4f);
   {
      ConsoleCapture capture;
      const size_t warnings = initDevice(mDevice, capture);
      const bool software =
          GFXGLDevice::isSoftwareRenderer(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
      EXPECT_EQ(software ? 1u : 0u, warnings);
      EXPECT_EQ(software, Con::getBoolVariable("$pref::Video::SoftwareWarningDisplayed"));
      ASSERT_EQ(1u, capture.errors().size());
      EXPECT_EQ("   Forced pix version: 1.400000", capture.errors()[0]);
   }
   EXPECT_FLOAT_EQ(1.4f, mDevice->getPixelShaderVersion());
   EXPECT_EQ(3.0f, mDevice->getRealPixelShaderVersion());
   EXPECT_EQ(4u, mDevice->getNumSamplers());

   // Above the detected version the force is ignored; the warning is not repeated.
   Con::setFloatVariable("$pref::Video::forcedPixVersion", 3.5f);
   {
      ConsoleCapture capture;
      EXPECT_EQ(0u, initDevice(mDevice, capture));
      EXPECT_TRUE(capture.errors().empty());
   }
   EXPECT_EQ(3.0f, mDevice->getPixelShaderVersion());
   EXPECT_EQ(16u, mDevice->getNumSamplers());
}

TEST_F(GLDeviceTest, TheDeviceReportsItsCardModesAndFormats)
{
   GFXCardProfiler* profiler = mDevice->getCardProfiler();
   ASSERT_NE(nullptr, profiler);
   EXPECT_STREQ("OpenGL", profiler->getRendererString());
   EXPECT_STRNE("", profiler->getCardString());
   EXPECT_GE(profiler->getCapability("maxTextureWidth", 0), 2048u);
   EXPECT_EQ(3.0f, mDevice->getPixelShaderVersion());
   EXPECT_EQ(16u, mDevice->getNumSamplers());
   EXPECT_GT(mDevice->getVideoMemory(), 0u);

   // Video modes: the display's modes at 16 bits, then at 32.
   mDevice->enumerateVideoModes();
   const Vector<GFXVideoMode>& modes = mDevice->getVideoModeList();
   ASSERT_EQ(0u, modes.size() % 2);
   for (U32 i = 0; i < modes.size() / 2; ++i)
   {
      EXPECT_EQ(16u, modes[i].bitDepth);
      EXPECT_EQ(32u, modes[i + modes.size() / 2].bitDepth);
      EXPECT_EQ(modes[i].width, modes[i + modes.size() / 2].width);
   }

   // Block-compressed formats are no render targets.
   Vector<GFXFormat> formats;
   formats.push_back(GFXFormatDXT1);
   formats.push_back(GFXFormatR16G16B16A16F);
   EXPECT_EQ(GFXFormatDXT1, mDevice->selectSupportedFormat(&GFXDefaultStaticDiffuseProfile,
                                                           formats, true, false));
   EXPECT_EQ(GFXFormatR16G16B16A16F,
             mDevice->selectSupportedFormat(&GFXDefaultRenderTargetProfile, formats, true, true));
}
} // namespace
