// Dynamic-range lighting on the machine's OpenGL driver: the level sizes,
// the gates, the chain's render targets read back at their sizes, the
// shaders a frame draws with, and bloom spreading a bright square's light
// into dark pixels around it (the shipped shaders of data/vexa/shaders and
// the lookup pictures of tools/makeLightingImages.py).
#include "../fileTestSupport.h"
#include "../gfx/glTestSupport.h"

#include "console/console.h"
#include "console/sim.h"
#include "core/resManager.h"
#include "gfx/bitmap/gBitmap.h"
#include "lighting/lightManager.h"
#include "lighting/lxDRLSystem.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Runs dynamic-range lighting from pure size arithmetic up to whole frames on a real device. The
// fixture prepares the resources, the script shader objects and an off-screen target, and frame()
// then draws a known picture between beginFrame and endFrame. Tests read the target or the chain's
// levels back, and check the recorded passes to see which route was taken. Preferences and the
// sun's parameters are static and decide at beginFrame whether the chain is used, so a test sets
// them before drawing. This helper turns level sizes into pairs that can be compared and printed.
std::vector<std::pair<S32, S32>> sizes(const Vector<Point2I>& levels)
{
   std::vector<std::pair<S32, S32>> out;
   for (const Point2I& level : levels)
      out.emplace_back(level.x, level.y);
   return out;
}

// Each side is divided by 4 with the remainder dropped and is held at 1 or more: 50 x 37 gives 12
// x 9, then 3 x 2, then 1 x 1 instead of 0 x 0. The list stops once both sides are 1. An empty
// back buffer gives no levels at all, not a single texel.
TEST(DRLLevelsTest, EachLevelIsAQuarterDownToOneTexel)
{
   struct Row
   {
      Point2I backBuffer;
      std::vector<std::pair<S32, S32>> levels;
   };
   const std::vector<Row> rows = {
       {{1024, 768}, {{1024, 768}, {256, 192}, {64, 48}, {16, 12}, {4, 3}, {1, 1}}},
       {{800, 600}, {{800, 600}, {200, 150}, {50, 37}, {12, 9}, {3, 2}, {1, 1}}},
       // A very thin window keeps a width of one.
       {{1, 1000}, {{1, 1000}, {1, 250}, {1, 62}, {1, 15}, {1, 3}, {1, 1}}},
       {{1, 1}, {{1, 1}}},
       {{0, 600}, {}},
   };
   for (const Row& row : rows)
   {
      Vector<Point2I> levels;
      lxDRLSurfaceChain::computeLevelSizes(row.backBuffer, levels);
      EXPECT_EQ(row.levels, sizes(levels)) << row.backBuffer.x << " x " << row.backBuffer.y;
   }
}

// The set-up order matters: resources and simulation come before the device, and shaders come last
// because they need all three. A fatal failure in SetUp skips the test body, but TearDown still
// runs.
class DRLTest : public GLDeviceTest
{
protected:
   static constexpr S32 Width = 1024;
   static constexpr S32 Height = 768;

   void SetUp() override
   {
      mCwd = std::make_unique<WorkingDirectory>(mRoot.path());
      ResManager::create();
      ResManager::get()->registerExtension(".png", constructBitmapPNG);
      Sim::init();
      GLDeviceTest::SetUp();
      GFXVideoMode mode;
      mode.width = Width;
      mode.height = Height;
      {
         // Swallows the console output of the mode change; the inner scope ends the capture right
         // after it.
         ConsoleCapture quiet;
         mDevice->setVideoMode(mode);
      }
      mTarget = makeTarget(Width, Height);
      useTarget(mTarget);
      lxDRLSystem::selectFormats();
      LightManager::registerPrefs(); // the client scene graph's manager binds them
      // Both are static and would otherwise carry one test's settings into the next. Default
      // parameters ask for no effect, so a test switches on exactly what it needs.
      LightManager::prefs() = LightManager::Prefs();
      lxDRLSystem::params() = lxDRLParams();
      const std::string command =
          std::string("python3 '") + THAUM_TOOLS + "/makeLightingImages.py' '" + mRoot.path() + "'";
      // The lookup pictures are generated into the temporary directory, so a failing script has to
      // stop here. The mod path is set afterwards, when the files exist.
      ASSERT_EQ(0, std::system(command.c_str()));
      const char* mods[] = {"common"};
      ResManager::get()->setModPaths(1, mods);
      const std::string shaders = std::string(THAUM_DATA) + "/vexa/shaders/";
      const std::pair<const char*, const char*> programs[] = {
          {"DownSample4x4Shader", "drlDownSampleP"},
          {"DownSample4x4FinalShader", "drlDownSampleFinalP"},
          {"DownSample4x4BloomClampShader", "drlDownSampleBloomClampP"},
          {"BloomBlurShader", "drlBloomBlurP"},
          {"DRLFullShader", "drlFullP"},
          {"DRLOnlyBloomToneShader", "drlOnlyBloomToneP"},
      };
      // The object names matter, because the chain finds its shaders by them; deleting one by name
      // is enough to keep it from running.
      for (const auto& [name, pixel] : programs)
      {
         const std::string script = std::string("new ShaderData(") + name +
                                    ") { DXVertexShaderFile = \"" + shaders +
                                    "drlQuadV.hlsl\"; DXPixelShaderFile = \"" + shaders + pixel +
                                    ".hlsl\"; pixVersion = 2.0; };";
         Con::evaluate(script.c_str());
         auto* data = dynamic_cast<ShaderData*>(Sim::findObject(name));
         // Asking for the shader here makes a program that fails to load show up by name, and not
         // later as a frame that silently bypasses the chain.
         ASSERT_TRUE(data && data->getShader()) << name;
      }
   }
   void TearDown() override
   {
      // The system holds render targets, so it goes first, while the device still exists. The
      // simulation, with its shader objects, is also shut down ahead of the device.
      mSystem.reset();
      LightManager::prefs() = LightManager::Prefs();
      lxDRLSystem::params() = lxDRLParams();
      Sim::shutdown();
      GLDeviceTest::TearDown();
      ResManager::destroy();
      mCwd.reset();
   }

   // One frame of a black view with a white square of side size at its
   // centre; the composite lands in the target.
   void frame(S32 size)
   {
      mDevice->setClipRect(RectI(0, 0, Width, Height));
      mSystem->beginFrame(Point2I(0, 0), Point2I(Width, Height));
      // Set again because beginFrame may have switched to the chain's own target.
      mDevice->setClipRect(RectI(0, 0, Width, Height));
      untextured();
      // With depth testing off, the quads cover each other in drawing order, so the white square
      // lands on top of the black background.
      mDevice->setRenderState(GFXRSZEnable, 0);
      drawQuad(0, 0, Width, Height, ColorI(0, 0, 0, 255));
      // For a size of 64 the square starts at (480, 352) and its last pixel is (543, 415).
      drawQuad(Width / 2 - size / 2, Height / 2 - size / 2, size, size, ColorI(255, 255, 255, 255));
      mSystem->endFrame();
   }

   TempDir mRoot;
   std::unique_ptr<WorkingDirectory> mCwd;
   std::unique_ptr<lxDRLSystem> mSystem = std::make_unique<lxDRLSystem>();
};

// The gate needs several things at once: an effect asked for by the sun, the preference on, the
// GUI editor closed and pixel shader 2 or better. Each is switched off in turn, and the gate is
// seen open again at the end.
TEST_F(DRLTest, TheGatesFollowThePreferencesAndTheSun)
{
   lxDRLParams& sun = lxDRLSystem::params();
   EXPECT_FALSE(lxDRLSystem::gateOpen()); // the sun asks for nothing yet
   sun.useBloom = true;
   EXPECT_TRUE(lxDRLSystem::gateOpen());
   EXPECT_TRUE(lxDRLSystem::bloom());
   EXPECT_FALSE(lxDRLSystem::toneAdaptation());
   EXPECT_FALSE(lxDRLSystem::toneMapping());
   sun.useToneMapping = true;
   sun.DRLHighDynamicRange = true;
   EXPECT_TRUE(lxDRLSystem::toneMapping());
   // High range takes both the sun's flag and the user's preference; either one alone is not
   // enough.
   EXPECT_FALSE(lxDRLSystem::highRange()); // the preference is off
   Con::evaluate("$pref::LightManager::lxUseDRLHighDynamicRange = 1;");
   EXPECT_TRUE(lxDRLSystem::highRange());
   Con::evaluate("$LightManager::lxInGUIEditor = 1;");
   EXPECT_FALSE(lxDRLSystem::gateOpen());
   // The sun still asks for bloom, so this shows that the single effects answer through the gate
   // and not from the parameters alone.
   EXPECT_FALSE(lxDRLSystem::bloom());
   Con::evaluate(
       "$LightManager::lxInGUIEditor = 0; $pref::LightManager::lxUseDynamicRangeLighting = 0;");
   EXPECT_FALSE(lxDRLSystem::gateOpen());
   // A device below pixel shader 2 never enters.
   Con::evaluate("$pref::LightManager::lxUseDynamicRangeLighting = 1;");
   // Saved so that the last check can show the version, and nothing else, was keeping the gate
   // closed.
   const F32 version = mDevice->getPixelShaderVersion();
   mDevice->setPixelShaderVersion(1.4f);
   EXPECT_FALSE(lxDRLSystem::gateOpen());
   mDevice->setPixelShaderVersion(version);
   EXPECT_TRUE(lxDRLSystem::gateOpen());
}

// Only tone adaptation is asked for, which needs the average of the view and so takes the chain
// down to a single texel.
TEST_F(DRLTest, TheChainsTargetsHaveTheLevelSizes)
{
   lxDRLSystem::params().useDynamicRangeLighting = true;
   frame(64);
   ASSERT_EQ(6u, mSystem->getLevelCount());
   const std::vector<std::pair<S32, S32>> want = {{1024, 768}, {256, 192}, {64, 48},
                                                  {16, 12},    {4, 3},     {1, 1}};
   for (U32 i = 0; i < 6; ++i)
   {
      std::unique_ptr<GBitmap> level = read(mSystem->getLevel(i));
      EXPECT_EQ(want[i], std::make_pair(S32(level->getWidth()), S32(level->getHeight())))
          << "level " << i;
   }
   std::unique_ptr<GBitmap> bloom = read(mSystem->getBloom(1));
   // The bloom surface matches level 2 in size, a sixteenth of the view on each side.
   EXPECT_EQ(64u, bloom->getWidth());
   EXPECT_EQ(48u, bloom->getHeight());
   EXPECT_EQ(mSystem->getLevel(1), lxDRLSystem::getPublishedLevel());
   // Tone adaptation reduces to one texel and composites with the full shader.
   typedef lxDRLSurfaceChain C;
   // Five reductions lead from level 0 to level 5: the bloom clamp makes 256 x 192, three plain
   // steps make 64 x 48, 16 x 12 and 4 x 3, and the final one makes 1 x 1. The composite follows,
   // and no blur runs because bloom is off.
   EXPECT_EQ((std::vector<U32>{C::DownSample4x4BloomClamp, C::DownSample4x4, C::DownSample4x4,
                               C::DownSample4x4, C::DownSample4x4Final, C::DRLFull}),
             std::vector<U32>(mSystem->getLastFramePasses().begin(),
                              mSystem->getLastFramePasses().end()));

   // The view gone: nothing published any more.
   mSystem.reset();
   // The published level is static and belongs to the system, so it must be withdrawn when the
   // system goes, or it would dangle.
   EXPECT_EQ(nullptr, lxDRLSystem::getPublishedLevel());
}

// Bloom alone does not need the average of the view, so two reductions are enough before the blur
// and the composite.
TEST_F(DRLTest, BloomOnlyStopsAtLevelTwoAndSpreadsLightAroundABrightSquare)
{
   lxDRLParams& sun = lxDRLSystem::params();
   sun.useBloom = true;
   // White lies above this cut-off and black below it, so just the square feeds the bloom.
   sun.bloomCutOff = 0.5f;
   sun.bloomAmount = 2.0f;
   sun.bloomSeedAmount = 0.5f;
   frame(64);
   typedef lxDRLSurfaceChain C;
   EXPECT_EQ((std::vector<U32>{C::DownSample4x4BloomClamp, C::DownSample4x4, C::BloomBlur,
                               C::DRLOnlyBloomTone}),
             std::vector<U32>(mSystem->getLastFramePasses().begin(),
                              mSystem->getLastFramePasses().end()));
   std::unique_ptr<GBitmap> lit = read();
   // Inside the square stays white; 8 pixels beside it the bloom shows.
   const ColorI centre = pixel(*lit, Width / 2, Height / 2);
   EXPECT_GE(centre.red, 250) << centre;
   // A level 2 texel covers 16 screen pixels, so 8 pixels outside the square is about half a
   // texel, well within the blur's spread. All four sides are sampled, so a bloom shifted to one
   // side would fail.
   for (S32 side : {-1, 1})
   {
      const ColorI beside = pixel(*lit, Width / 2 + side * (32 + 8), Height / 2);
      EXPECT_GE(beside.red, 12) << beside << " side " << side;
      const ColorI below = pixel(*lit, Width / 2, Height / 2 + side * (32 + 8));
      EXPECT_GE(below.red, 12) << below << " side " << side;
   }
   // A far corner must stay dark, which rules out a composite that simply brightens the whole
   // view.
   const ColorI far = pixel(*lit, 40, 40);
   EXPECT_LE(far.red, 2) << far;

   // With dynamic-range lighting off the view draws straight to the target
   // and the same pixel stays dark.
   Con::evaluate("$pref::LightManager::lxUseDynamicRangeLighting = 0;");
   // The same picture without the chain is the control: it shows that the light beside the square
   // came from bloom and not from the drawing.
   frame(64);
   EXPECT_FALSE(mSystem->isActive());
   EXPECT_EQ(0u, mSystem->getLevelCount()); // released outside the gate
   std::unique_ptr<GBitmap> plain = read();
   EXPECT_LE(pixel(*plain, Width / 2 + 32 + 8, Height / 2).red, 2);
   EXPECT_GE(pixel(*plain, Width / 2, Height / 2).red, 250);
}

// Two separate reasons to bypass the chain. In both, beginFrame and endFrame are still called as a
// pair, so callers need not ask first whether the system is active.
TEST_F(DRLTest, TheGUIEditorAndMissingShadersDrawStraightToTheScreen)
{
   lxDRLSystem::params().useBloom = true;
   Con::evaluate("$LightManager::lxInGUIEditor = 1;");
   mSystem->beginFrame(Point2I(0, 0), Point2I(Width, Height));
   EXPECT_FALSE(mSystem->isActive());
   // The caller's target must still be bound, or the view would be drawn somewhere that is not
   // shown.
   EXPECT_EQ(mTarget.get(), mDevice->getRenderTarget(0));
   mSystem->endFrame();

   // The editor flag is cleared in the same step, so the missing blur shader is the one thing left
   // that can keep the system inactive.
   Con::evaluate("$LightManager::lxInGUIEditor = 0; BloomBlurShader.delete();");
   mSystem->beginFrame(Point2I(0, 0), Point2I(Width, Height));
   EXPECT_FALSE(mSystem->isActive());
   // No levels are left allocated for a chain that cannot run.
   EXPECT_EQ(0u, mSystem->getLevelCount());
   mSystem->endFrame();
}
} // namespace
