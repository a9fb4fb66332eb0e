// The card profiler filled from OpenGL driver strings: the names it derives,
// the profile scripts it runs (and their overrides), the capability map, and
// the GFXCardProfiler script functions.
#include "gfx/gfxCardProfiler.h"

#include "../consoleTestSupport.h"
#include "../fileTestSupport.h"
#include "core/resManager.h"
#include "gfx/Null/gfxNullDevice.h"

#include <gtest/gtest.h>

namespace
{
// Runs each set of driver strings through fromGLStrings() and compares all four resulting fields,
// then checks the name filter that script file names depend on.
TEST(CardIdentity, FromOpenGLStrings)
{
   // Where the version string names a driver, the number after that name is expected: "4.6.0
   // NVIDIA 535.54.03" gives 535.54.03. The Intel row shows that the version string decides and
   // not the vendor, since its Mesa number is found all the same. The ATI row names no driver and
   // keeps the leading number.
   const struct
   {
      const char *vendor, *renderer, *version;
      const char* driver;
   } cases[] = {
      {"Mesa", "llvmpipe (LLVM 15.0.6, 256 bits)", "4.5 (Compatibility Profile) Mesa 22.3.6",
       "22.3.6"},
      {"NVIDIA Corporation", "NVIDIA GeForce GTX 1080/PCIe/SSE2", "4.6.0 NVIDIA 535.54.03",
       "535.54.03"},
      {"Intel", "Mesa Intel(R) UHD Graphics 620", "4.6 (Compatibility Profile) Mesa 23.0.4-1",
       "23.0.4-1"},
      {"ATI Technologies Inc.", "Radeon RX 580", "4.6.14761 Compatibility Profile Context",
       "4.6.14761"},
      {nullptr, nullptr, nullptr, ""},
   };
   for (const auto& c : cases)
   {
      GFXCardIdentity identity = GFXCardIdentity::fromGLStrings(c.vendor, c.renderer, c.version);
      EXPECT_EQ("OpenGL", identity.renderer);
      // A null vendor or card must come out as an empty string, so null is replaced before the
      // comparison.
      EXPECT_EQ(c.vendor ? c.vendor : "", identity.vendor);
      EXPECT_EQ(c.renderer ? c.renderer : "", identity.card);
      EXPECT_EQ(c.driver, identity.version) << (c.version ? c.version : "null");
   }
   // Spaces, brackets, dots and the comma go, letters keep their case. The result is the card's
   // part of the script name in the test of profile scripts.
   EXPECT_EQ("llvmpipeLLVM1506256bits",
             GFXCardProfiler::keepAlphaNumeric("llvmpipe (LLVM 15.0.6, 256 bits)"));
}

// A null device whose profiler is made from the driver strings given.
class GLStringsDevice : public GFXNullDevice
{
public:
   void init(const GFXVideoMode& mode) override
   {
      GFXNullDevice::init(mode);
      // Replaces any profiler the base init made. The pairs play the capabilities a driver
      // reports: a script overrides autoMipMapLevel in one test, while maxTextureWidth stays 8192
      // there.
      mCardProfiler.reset(new GFXDriverCardProfiler(
          GFXCardIdentity::fromGLStrings("Mesa", "llvmpipe (LLVM 15.0.6, 256 bits)",
                                         "4.5 (Compatibility Profile) Mesa 22.3.6"),
          {{"autoMipMapLevel", 1}, {"maxTextureWidth", 8192}}));
      // The profile scripts run in here and set capabilities on the device's profiler, so
      // mCardProfiler must be filled before this call.
      mCardProfiler->init();
   }
};

// Gives each test a temporary working directory and a resource manager of its own. A test that
// needs scripts writes them with put(), names their directory with scan() and only then calls
// startDevice(), because profiles are looked up while the device starts.
class CardProfilerTest : public ConsoleSuite
{
protected:
   void SetUp() override
   {
      mCwd = std::make_unique<WorkingDirectory>(mRoot.path());
      ResManager::create();
   }
   void TearDown() override
   {
      // Devices go first, while the resource manager still exists.
      GFXDevice::destroyAll();
      ResManager::destroy();
      mCwd.reset();
      // Console variables are global, so the path one test sets is cleared before the next.
      Con::setVariable("$Pref::Video::ProfilePath", "");
   }
   void put(const std::string& relative, const std::string& text)
   {
      std::filesystem::create_directories(std::filesystem::path(mRoot / relative).parent_path());
      writeFileText(mRoot / relative, text);
   }
   void scan(const char* mod)
   {
      const char* mods[] = {mod};
      ResManager::get()->setModPaths(1, mods);
   }
   GFXCardProfiler* startDevice()
   {
      // TearDown ends the device through destroyAll(), and the returned profiler is not to be used
      // after that. The device is made active before init() because script functions work on the
      // active device's profiler.
      GFXDevice* device = new GLStringsDevice;
      GFXDevice::setActive(S32(device->getDeviceIndex()));
      device->init(GFXVideoMode());
      return device->getCardProfiler();
   }

   TempDir mRoot;
   std::unique_ptr<WorkingDirectory> mCwd;
};

// Script names grow from renderer to vendor, card and version, where 22.3.6 becomes 2236. Only the
// first and the last exist here, so a gap in the chain must not stop the search.
TEST_F(CardProfilerTest, ProfileScriptsFromGeneralToSpecificOverrideCapabilities)
{
   put("profile/OpenGL.cs", "GFXCardProfiler::setCapability(\"autoMipMapLevel\", false);\n");
   put("profile/OpenGL.Mesa.llvmpipeLLVM1506256bits.2236.cs",
       "GFXCardProfiler::setCapability(\"slowShadows\", \"true\");\n");
   scan("profile");
   ConsoleCapture capture;
   GFXCardProfiler* profiler = startDevice();
   ASSERT_NE(nullptr, profiler);
   const std::vector<std::string> printed = capture.at(Con::Normal);
   const std::vector<std::string> expected = {
      "Initializing GFXCardProfiler (OpenGL)",
      "   o Vendor : 'Mesa'",
      "   o Card   : 'llvmpipe (LLVM 15.0.6, 256 bits)'",
      "   o Version: '22.3.6'",
      "   - Scanning card capabilities...",
      "   - Loading card profiles...",
      "      - Loading card profile profile/OpenGL.cs",
      "      - Loading card profile profile/OpenGL.Mesa.llvmpipeLLVM1506256bits.2236.cs",
   };
   // Starting the device may print other lines first, so only the last ones are compared; the
   // min() keeps the iterator inside the vector when fewer were printed.
   std::vector<std::string> tail(printed.end() - std::min(printed.size(), expected.size()),
                                 printed.end());
   EXPECT_EQ(expected, tail);
   std::vector<std::string> warnings = capture.warnings();
   EXPECT_NE(warnings.end(), std::find(warnings.begin(), warnings.end(),
                                       "      - No card profile profile/OpenGL.Mesa.cs exists"));
   EXPECT_NE(warnings.end(),
             std::find(warnings.begin(), warnings.end(),
                       "GFXCardProfiler (OpenGL) - Setting capability 'autoMipMapLevel' multiple "
                       "times."));
   // The default 7 is set nowhere, so a 0 here proves that the script's false was stored over the
   // driver's 1, and a 7 below means the name is unknown.
   EXPECT_EQ(0u, profiler->getCapability("autoMipMapLevel", 7));
   EXPECT_EQ(1u, profiler->getCapability("slowShadows", 7));
   EXPECT_EQ(8192u, profiler->getCapability("maxTextureWidth", 7));
   EXPECT_EQ(7u, profiler->getCapability("neverSet", 7));
}

TEST_F(CardProfilerTest, TheProfilePathComesFromThePreference)
{
   put("cards/OpenGL.cs", "$profileRan = 1;\n");
   scan("cards");
   Con::setVariable("$Pref::Video::ProfilePath", "cards");
   // Starts at 0 so that the 1 can come only from the script in "cards".
   Con::setVariable("$profileRan", "0");
   ConsoleCapture quiet;
   startDevice();
   EXPECT_STREQ("1", Con::getVariable("$profileRan"));
}

TEST_F(CardProfilerTest, ScriptFunctionsAnswerWithTheDriverStrings)
{
   ConsoleCapture quiet;
   startDevice();
   Con::evaluate("$r = GFXCardProfiler::getRenderer(); $v = GFXCardProfiler::getVendor();"
                 "$c = GFXCardProfiler::getCard(); $d = GFXCardProfiler::getVersion();");
   EXPECT_STREQ("OpenGL", Con::getVariable("$r"));
   EXPECT_STREQ("Mesa", Con::getVariable("$v"));
   EXPECT_STREQ("llvmpipe (LLVM 15.0.6, 256 bits)", Con::getVariable("$c"));
   EXPECT_STREQ("22.3.6", Con::getVariable("$d"));
   Con::evaluate("GFXCardProfiler::setCapability(\"maxTextureWidth\", 4096);");
   // The value is read as a boolean: any true value is 1.
   EXPECT_EQ(1u, GFXDevice::getActive()->getCardProfiler()->getCapability("maxTextureWidth", 0));
}

TEST(CardProfilerMap, ManyNamesSurviveGrowingAndTheLastValueWins)
{
   // This test has no fixture, so it starts and stops the console itself; the inner block makes
   // the profiler and the capture go before Con::shutdown().
   StringTable::create();
   Con::init();
   {
      ConsoleCapture quiet;
      // init() is not called, so the map holds just what the loops below set.
      GFXDriverCardProfiler profiler(GFXCardIdentity{"R", "V", "C", "1"}, {});
      for (U32 i = 0; i < 300; ++i)
         profiler.setCapability(("cap" + std::to_string(i)).c_str(), i);
      profiler.setCapability("cap7", 1000);
      EXPECT_EQ(300u, profiler.getCapabilityCount());
      for (U32 i = 0; i < 300; ++i)
         EXPECT_EQ(i == 7 ? 1000u : i,
                   profiler.getCapability(("cap" + std::to_string(i)).c_str(), U32_MAX));
      EXPECT_EQ(U32_MAX, profiler.getCapability("Cap1", U32_MAX)); // names keep their case
      std::vector<std::string> warnings = quiet.warnings();
      // 300 first settings and one repeat: the repeat of cap7 adds a single warning, at index 300,
      // with the other wording.
      ASSERT_EQ(301u, warnings.size());
      EXPECT_EQ("GFXCardProfiler (R) - Setting capability 'cap0' to 0.", warnings[0]);
      EXPECT_EQ("GFXCardProfiler (R) - Setting capability 'cap7' multiple times.", warnings[300]);
   }
   Con::shutdown();
}
} // namespace
