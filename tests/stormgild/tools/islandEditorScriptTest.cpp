// The script that starts the island connections editor in place of the title
// screen (data/vexa/client/editor/islandEditor.ed.cs, as shipped), on the
// lobby's islands (tools/makeIslandShapes.py) in an 800 x 600 window: the
// editor fills the canvas under the name its panes look for, the cursor
// starts in the middle, and the scripts and files it needs are run or
// reported when missing, never stopping it.
#include "stormgild/tools/island/guiIslandConnections.h"

#include "islandToolsTestSupport.h"

#include "../../fileTestSupport.h"
#include "../../core/consoleCapture.h"
#include "shapes/tsShape.h"
#include "stormgild/tools/island/islandEditorLink.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

using namespace islandToolsTest;

namespace
{
constexpr const char* Script = "vexa/client/editor/islandEditor.ed.cs";
constexpr const char* IslandsFile = "vexa/data/islands/islands.xml";

class IslandEditorScriptTest : public GeneratedIslandsScreenTest
{
protected:
   void SetUp() override
   {
      GeneratedIslandsScreenTest::SetUp();
      ScreenDataRoot::copy(ScreenDataRoot::Shipped + "client/editor/islandEditor.ed.cs", Script);
      ScreenDataRoot::put("vexa/islandTestPresent.cs", "$IslandTest::Ran++;\n");
      ResourceManager->registerExtension(".dts", constructTSShape);
      ScreenDataRoot::rescan();
      // The client runs compiled scripts only.
      for (const char* script : {Script, "vexa/islandTestPresent.cs"})
         ASSERT_STREQ("1", Con::evaluatef("return compile(\"%s\");", script));
      ScreenDataRoot::rescan();
      Con::setVariable("$IslandTest::Ran", "0");
      // A bad island would end the process; the test records it instead.
      GuiIslandConnections::sTerminate = [](S32) {};
      ASSERT_STREQ("1", Con::evaluate((std::string("return exec(\"") + Script + "\");").c_str()));
      Con::setVariable("$IslandEditor::Scripts", "vexa/islandTestPresent.cs vexa/islandTestMissing.cs");
   }
   void TearDown() override
   {
      if (SimObject* editor = Sim::findObject("GUI_Mainmenu"))
         editor->deleteObject();
      GuiIslandConnections::sTerminate = nullptr;
      GeneratedIslandsScreenTest::TearDown();
   }

   static bool started() { return Con::evaluate("return startIslandEditor();") == std::string("1"); }
   static bool warned(const ConsoleCapture& capture, const std::string& text)
   {
      const std::vector<std::string> warnings = capture.warnings();
      return std::find(warnings.begin(), warnings.end(), text) != warnings.end();
   }

};

TEST_F(IslandEditorScriptTest, FillsTheCanvasAsTheTitleScreensNameWithTheCursorInTheMiddle)
{
   ASSERT_TRUE(started());
   auto* editor = dynamic_cast<GuiIslandConnections*>(Sim::findObject("GUI_Mainmenu"));
   ASSERT_NE(nullptr, editor);
   EXPECT_EQ(editor, Canvas->getContent());
   EXPECT_EQ(Canvas->getExtent(), editor->getExtent());
   // The panes' look-up finds it.
   EXPECT_EQ(static_cast<IslandPaneEditor*>(editor), findIslandEditor());
   EXPECT_EQ(Point2F(400.0f, 300.0f), Canvas->getCursorPos());
   // The islands of the islands file, none opened yet.
   ASSERT_EQ(3u, editor->getIslands().size());
   EXPECT_EQ("pve/patria", editor->getIslands()[0]->fileName);
   EXPECT_EQ(nullptr, editor->getCurrent());
}

TEST_F(IslandEditorScriptTest, RunsTheScriptsThereAndReportsTheMissingOnes)
{
   ConsoleCapture capture;
   ASSERT_TRUE(started());
   EXPECT_EQ(1, Con::getIntVariable("$IslandTest::Ran"));
   EXPECT_TRUE(warned(capture, "Island editor: skipped the script vexa/islandTestMissing.cs"));
   EXPECT_FALSE(warned(capture, "Island editor: skipped the script vexa/islandTestPresent.cs"));
   EXPECT_NE(nullptr, dynamic_cast<GuiIslandConnections*>(Sim::findObject("GUI_Mainmenu")));
}

TEST_F(IslandEditorScriptTest, WithoutTheIslandsFileStartsWithNoIslandAndSaysSo)
{
   std::filesystem::remove(IslandsFile);
   ScreenDataRoot::rescan();
   ConsoleCapture capture;
   ASSERT_TRUE(started());
   EXPECT_TRUE(warned(capture, std::string("Island editor: no islands file ") + IslandsFile +
                                   "; no island can be opened"));
   auto* editor = dynamic_cast<GuiIslandConnections*>(Sim::findObject("GUI_Mainmenu"));
   ASSERT_NE(nullptr, editor);
   EXPECT_TRUE(editor->getIslands().empty());
}

TEST_F(IslandEditorScriptTest, TakesTheNameFromAnObjectThatHeldIt)
{
   auto* stale = new GuiControl;
   ASSERT_TRUE(stale->registerObject("GUI_Mainmenu"));
   SimObjectPtr<GuiControl> held(stale);
   ASSERT_TRUE(started());
   EXPECT_EQ(nullptr, static_cast<GuiControl*>(held));
   EXPECT_NE(nullptr, dynamic_cast<GuiIslandConnections*>(Sim::findObject("GUI_Mainmenu")));
}
} // namespace
