// The mission editor's frame and creator list: the editor-active flag and
// the enter and leave notices (a notice deleting another object), the
// creator tree's nodes through script, fileNameMatch, clicking rows and
// expand boxes, and a row's drawing.
#include "guiTestSupport.h"

#include "editor/creatorTree.h"
#include "editor/editManager.h"
#include "editor/editorFlag.h"

#include <string>
#include <vector>

// Counts the editor notices it gets; may delete another object on entering.
class EditorNoticeProbe : public SimObject
{
public:
   typedef SimObject Parent;
   DECLARE_CONOBJECT(EditorNoticeProbe);

   void onEditorEnter() override
   {
      mLog.push_back(isEditingMission() ? "enter while on" : "enter");
      if (mVictim)
         mVictim->deleteObject();
   }
   void onEditorLeave() override { mLog.push_back(isEditingMission() ? "leave while on" : "leave"); }

   std::vector<std::string> mLog;
   SimObjectPtr<SimObject> mVictim;
};

IMPLEMENT_CONOBJECT(EditorNoticeProbe);

namespace
{
class EditorControlsTest : public GuiTest
{
protected:
   void SetUp() override
   {
      GuiTest::SetUp();
      eval("new GuiControlProfile(GuiDefaultProfile) { modal = true; fillColor = \"10 20 30 255\";"
           " fontColor = \"40 50 60 255\"; fontColorHL = \"70 80 90 255\"; };"
           "new GuiControl(Page) { Extent = \"800 600\"; };"
           "new GuiControl(Other) { Extent = \"800 600\"; };"
           "Canvas.setContent(Other);");
   }
   void TearDown() override
   {
      setEditingMission(false);
      GuiTest::TearDown();
   }

   // A tree named T on the page, awake.
   CreatorTree* addTree()
   {
      eval("Page.add(new CreatorTree(T) { Position = \"0 0\"; Extent = \"200 200\"; });"
           "Canvas.setContent(Page);");
      return find<CreatorTree>("T");
   }

   static void click(CreatorTree* tree, S32 x, S32 y, U8 clicks = 1)
   {
      GuiEventInfo event;
      event.mousePoint = tree->localToGlobalCoord(Point2I(x, y));
      event.mouseClickCount = clicks;
      tree->onMouseDown(event);
   }

   // The names of the visible rows, with a '*' before the selected one.
   static std::string rows(CreatorTree* tree)
   {
      std::string text;
      for (const CreatorTree::Node* node : tree->getVisible())
         text += std::string(node->isSelected() ? "*" : "") + node->name + " ";
      return text;
   }
};
} // namespace

// --- the editor manager --------------------------------------------------------------------------

TEST_F(EditorControlsTest, TheFlagIsOnOnlyWhileTheManagerIsAwakeAndEveryObjectHearsOfIt)
{
   auto* first = new EditorNoticeProbe;
   auto* second = new EditorNoticeProbe;
   auto* victim = new EditorNoticeProbe;
   ASSERT_TRUE(first->registerObject());
   ASSERT_TRUE(second->registerObject());
   ASSERT_TRUE(victim->registerObject());
   for (SimObject* object : {static_cast<SimObject*>(first), static_cast<SimObject*>(victim),
                             static_cast<SimObject*>(second)})
      Sim::getRootGroup()->addObject(object);
   first->mVictim = victim; // the first notice deletes an object not yet told
   SimObjectPtr<EditorNoticeProbe> keepSecond = second;
   SimObjectPtr<EditorNoticeProbe> keepVictim = victim;

   eval("Page.add(new EditManager(Editor));");
   EXPECT_FALSE(isEditingMission()); // asleep
   EXPECT_EQ("EditManager", eval("return Editor.getClassName();"));
   eval("Canvas.setContent(Page);");
   EXPECT_TRUE(isEditingMission());
   EXPECT_FALSE(keepVictim);
   EXPECT_EQ((std::vector<std::string>{"enter"}), first->mLog);
   ASSERT_TRUE(keepSecond);
   EXPECT_EQ((std::vector<std::string>{"enter"}), second->mLog);
   eval("Canvas.setContent(Other);");
   EXPECT_FALSE(isEditingMission());
   EXPECT_EQ((std::vector<std::string>{"enter", "leave while on"}), second->mLog);
   first->deleteObject();
   second->deleteObject();
}

TEST_F(EditorControlsTest, TheManagersNameIsAScriptNamespace)
{
   eval("function Editor::where(%this) { return \"named\"; }"
        "Page.add(new EditManager(Editor));");
   EXPECT_EQ("named", eval("return Editor.where();"));
}

// --- the creator tree ----------------------------------------------------------------------------

TEST_F(EditorControlsTest, NodesThroughScript)
{
   addTree();
   eval("$shapes = T.addGroup(0, \"Shapes\"); $again = T.addGroup(0, \"SHAPES\");"
        "$tower = T.addItem($shapes, \"Tower\", \"new TSStatic() {};\");"
        "$tower2 = T.addItem($shapes, \"Tower\", \"other\");");
   struct Case
   {
      const char* script;
      const char* result;
   } cases[] = {
      {"return $shapes;", "1"},
      {"return $again;", "1"},       // the same group, letters in any case
      {"return $tower2 - $tower;", "1"}, // items may repeat
      {"return T.addItem($tower, \"x\", \"y\");", "-1"}, // under an item
      {"return T.addGroup($tower, \"x\");", "-1"},
      {"return T.addItem(99, \"x\", \"y\");", "-1"},     // missing parent
      {"return T.getParent($shapes);", "0"},
      {"return T.getParent($tower) == $shapes;", "1"},
      {"return T.getParent(0);", "-1"},
      {"return T.getParent(77);", "-1"},
      {"return T.getName($tower);", "Tower"},
      {"return T.getValue($tower);", "new TSStatic() {};"},
      {"return T.getValue($shapes);", ""},
      {"return T.getName(77);", ""},
      {"return T.isGroup($shapes);", "1"},
      {"return T.isGroup($tower);", "0"},
      {"return T.isGroup(77);", "0"},
      {"return T.getSelected();", "-1"},
   };
   for (const Case& c : cases)
      EXPECT_EQ(c.result, eval(c.script)) << c.script;
   eval("T.clear();");
   EXPECT_EQ("-1", eval("return T.getSelected();"));
   EXPECT_EQ("0", eval("return T.isGroup($shapes);"));
   EXPECT_EQ("1", eval("return T.isGroup(0);"));
   EXPECT_EQ("1", eval("return T.addGroup(0, \"Fresh\");")); // ids counted afresh
}

TEST_F(EditorControlsTest, FileNamesMatchAWorldLetterAndAType)
{
   addTree();
   struct Case
   {
      const char *world, *type, *file;
      bool match;
   } cases[] = {
      {"t", "ower", "Tower.dts", true},
      {"t", "ower", "tow", false},
      {"T", "OWER", "tower", true},
      {"t", "ower", "tower", true},  // one character longer than the type is enough
      {"d", "ower", "Tower.dts", false},
      {"t", "", "T", true},
      {"t", "ower", "", false},
      {"", "ower", "Tower", false},
   };
   for (const Case& c : cases)
      EXPECT_EQ(c.match ? "1" : "0", eval(std::string("return T.fileNameMatch(\"") + c.world + "\", \"" +
                                          c.type + "\", \"" + c.file + "\");"))
         << c.world << " " << c.type << " " << c.file;
}

TEST_F(EditorControlsTest, ClicksSelectRowsAndExpandBoxesToggleGroups)
{
   CreatorTree* tree = addTree();
   eval("$a = T.addGroup(0, \"A\"); $b = T.addGroup($a, \"B\"); T.addItem($b, \"b1\", \"\");"
        "T.addItem($a, \"a1\", \"\"); T.addGroup(0, \"Empty\");");
   EXPECT_EQ("A Empty ", rows(tree)); // new groups start collapsed
   EXPECT_EQ(Point2I(11, 11) + Point2I(5 + 1, 0), tree->getCellSize()); // no font: names 0 wide
   click(tree, 5, 3); // A's expand box
   EXPECT_EQ("*A B a1 Empty ", rows(tree));
   EXPECT_EQ("1", eval("return T.getSelected();"));
   EXPECT_EQ(Point2I(1, 4), tree->getGridSize());
   click(tree, 5, 11 + 3); // left of B's indent (11): nothing
   EXPECT_EQ("*A B a1 Empty ", rows(tree));
   click(tree, 11 + 15, 11 + 3, 2); // B double-clicked past its box
   EXPECT_EQ("A *B b1 a1 Empty ", rows(tree));
   click(tree, 11 + 5, 22 + 3, 2); // left of b1's indent (22): nothing
   EXPECT_EQ("A *B b1 a1 Empty ", rows(tree));
   click(tree, 11 + 5, 33 + 3, 2); // an item double-clicked: selected
   EXPECT_EQ("A B b1 *a1 Empty ", rows(tree));
   click(tree, 5, 3, 1); // collapsing A collapses B as well
   EXPECT_EQ("*A Empty ", rows(tree));
   click(tree, 5, 11 + 3); // Empty has no children: its box only selects
   EXPECT_EQ("A *Empty ", rows(tree));
   click(tree, 5, 33); // no row
   click(tree, -1, 3);
   EXPECT_EQ("A *Empty ", rows(tree));
   click(tree, 5, 3); // B stays collapsed under A
   EXPECT_EQ("*A B a1 Empty ", rows(tree));
   EXPECT_EQ(eval("return $a;"), eval("return T.getSelected();"));
}

TEST_F(EditorControlsTest, RowsDrawBoxesAndConnectors)
{
   CreatorTree* tree = addTree();
   eval("$a = T.addGroup(0, \"A\"); T.addItem($a, \"a1\", \"\"); T.addItem($a, \"a2\", \"\");");
   click(tree, 5, 3);
   ASSERT_EQ(3u, tree->getVisible().size());
   const auto shapesOfRow = [&](S32 row, Point2I at) {
      mDevice->clearLog();
      tree->onRenderCell(at, Point2I(0, row), false, false);
      return drawnShapes(*mDevice);
   };
   // The expanded group: a box with a minus sign.
   EXPECT_EQ((std::vector<std::string>{"fill 102,201-110,209 10,20,30", "outline 102,201-110,209 40,50,60",
                                       "line 104,205-109,205 40,50,60"}),
             shapesOfRow(0, Point2I(100, 200)));
   // a1 has a sibling after it: the long connector; a2 the short one.
   EXPECT_EQ((std::vector<std::string>{"line 117,205-122,205 40,50,60", "line 117,195-117,211 40,50,60"}),
             shapesOfRow(1, Point2I(100, 200)));
   EXPECT_EQ((std::vector<std::string>{"line 117,205-122,205 40,50,60", "line 117,199-117,205 40,50,60"}),
             shapesOfRow(2, Point2I(100, 200)));
   click(tree, 5, 3); // collapsed: the plus sign's upright
   const std::vector<std::string> collapsed = shapesOfRow(0, Point2I(100, 200));
   ASSERT_EQ(4u, collapsed.size());
   EXPECT_EQ("line 106,203-106,208 40,50,60", collapsed[3]);
}

// A control whose onWake script deletes it wakes no further: each class
// checks that it still exists before its own waking (AddressSanitizer
// reports the use after free otherwise), and the editor flag stays off.
namespace
{
// Adds a control of the class (with the given field assignments) to the
// sleeping "Page", whose onWake deletes it, and wakes the page.
void expectDeletedOnWake(const char* className, const std::string& fields = "")
{
   SCOPED_TRACE(className);
   Con::evaluate((std::string("function Doomed::onWake(%this) { %this.delete(); }"
                              "Page.add(new ") + className + "(Doomed) { Extent = \"100 100\";" + fields + " });")
                     .c_str());
   EXPECT_STREQ("1", Con::evaluate("return isObject(Doomed);"));
   Con::evaluate("Canvas.setContent(Page); Canvas.setContent(Other);");
   EXPECT_STREQ("0", Con::evaluate("return isObject(Doomed);"));
   EXPECT_FALSE(isEditingMission());
}
} // namespace

TEST_F(EditorControlsTest, AControlDeletedByItsOnWakeScriptWakesNoFurther)
{
   eval("new GuiCursor(EditorArrowCursor);"); // the terrain editor needs its arrow
   for (const char* className : {"GuiFilterCtrl", "GuiGraphCtrl", "CreatorTree", "EditManager", "TerrainEditor",
                                 "DbgFileView", "GuiMenuBar", "GuiEditCtrl", "GuiInspector",
                                 "GuiInspectorGroup", "GuiInspectorDynamicGroup", "GuiModelViewer",
                                 "ModelCtrl", "ImagesCtrl", "StatisticsCtrl", "ShowTSCtrl"})
      expectDeletedOnWake(className);
   eval("EditorArrowCursor.delete();");
}

// The island connections editor writes its autosave file where it works.
TEST_F(EditorControlsTest, TheIslandEditorDeletedByItsOnWakeScriptWakesNoFurther)
{
   TempDir folder;
   WorkingDirectory inFolder(folder.path());
   expectDeletedOnWake("GuiIslandConnections");
   EXPECT_TRUE(std::filesystem::exists("islandautosave.tmp"));
}

// The world editor needs its six cursors and its handle icons (pictures of
// the data root).
class WorldEditorWakeTest : public GuiDataTest
{
};

TEST_F(WorldEditorWakeTest, AWorldEditorDeletedByItsOnWakeScriptWakesNoFurther)
{
   eval("new GuiControlProfile(GuiDefaultProfile);"
        "new GuiControl(Page) { Extent = \"800 600\"; }; new GuiControl(Other) { Extent = \"800 600\"; };"
        "Canvas.setContent(Other);"
        "new GuiCursor(EditorArrowCursor); new GuiCursor(EditorHandCursor); new GuiCursor(EditorRotateCursor);"
        "new GuiCursor(EditorMoveCursor); new GuiCursor(DefaultCursor);");
   expectDeletedOnWake("WorldEditor", " defaultHandle = \"art/anim_1\"; selectHandle = \"art/anim_2\";"
                                      " lockedHandle = \"art/anim_3\";");
   eval("EditorArrowCursor.delete(); EditorHandCursor.delete(); EditorRotateCursor.delete();"
        "EditorMoveCursor.delete(); DefaultCursor.delete(); Page.delete(); Other.delete();");
}
