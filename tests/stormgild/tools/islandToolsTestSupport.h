// The island tools' screen tests: the console and simulation for the
// suite, and per test a data root with the shipped phrases (English) and an
// 800 x 600 window whose canvas holds a root control, with the profiles
// the tools' controls name.
#pragma once

#include "../../consoleTestSupport.h"
#include "../../fileTestSupport.h"
#include "../screenTestSupport.h"
#include "shapes/tsShape.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace islandToolsTest
{
using namespace screenTest;
using namespace Thaumarchs;

class IslandToolsScreenTest : public ::testing::Test
{
protected:
   static void SetUpTestSuite() { startConsoleAndSimulation(); }
   static void TearDownTestSuite() { stopConsoleAndSimulation(); }

   void SetUp() override
   {
      data = std::make_unique<ScreenDataRoot>();
      window = std::make_unique<ScreenWindow>();
      for (const char* profile : {"gui_profile_small_ml_text", "gui_profile_default", "gui_profile_dropdown",
                                  "gui_profile_checkbox", "gui_profile_scroll", "gui_profile_scroll_content"})
         Con::evaluatef("if (!isObject(%s)) new GuiControlProfile(%s) { fontType = \"Arial\";"
                        " fontSize = 12; canKeyFocus = true; };",
                        profile, profile);
      root = new GuiControl;
      root->setExtent(Point2I(800, 600));
      ASSERT_TRUE(root->registerObject());
      Canvas->setContent(root);
   }
   void TearDown() override
   {
      if (root)
         root->deleteObject();
      window.reset();
      data.reset();
   }

   std::unique_ptr<ScreenDataRoot> data;
   std::unique_ptr<ScreenWindow> window;
   SimObjectPtr<GuiControl> root;
};

// The same, with the lobby's islands (tools/makeIslandShapes.py), made once
// for the suite, copied into each test's data root.
class GeneratedIslandsScreenTest : public IslandToolsScreenTest
{
protected:
   static void SetUpTestSuite()
   {
      IslandToolsScreenTest::SetUpTestSuite();
      TSShape::initStatics();
      scene = std::make_unique<TempDir>();
      const std::string command =
          std::string("python3 '") + THAUM_TOOLS + "/makeIslandShapes.py' '" + scene->path() + "'";
      ASSERT_EQ(0, std::system(command.c_str()));
   }
   static void TearDownTestSuite()
   {
      scene.reset();
      IslandToolsScreenTest::TearDownTestSuite();
   }

   void SetUp() override
   {
      IslandToolsScreenTest::SetUp();
      std::filesystem::create_directories("vexa/data");
      std::filesystem::copy(scene->path() + "/vexa/data/islands", "vexa/data/islands",
                            std::filesystem::copy_options::recursive);
   }

   static inline std::unique_ptr<TempDir> scene;
};
} // namespace islandToolsTest
