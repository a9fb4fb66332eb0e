// The island tools' screen tests: the console and simulation for the
// suite, and per test a data root with the shipped phrases (English) and an
// 800 x 600 window whose canvas holds a root control, with the profiles
// the tools' controls name.
#pragma once

#include "../../consoleTestSupport.h"
#include "../screenTestSupport.h"

#include <memory>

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
} // namespace islandToolsTest
