// The tree view with script items, driven through script and the canvas:
// the item table, the rows, the selection lists, mouse and keys, drawing,
// and callbacks that delete the tree.
#include "guiTreeTestSupport.h"

#include "core/resManager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>

namespace
{
class TreeTest : public GuiTreeTest
{
protected:
   void SetUp() override
   {
      GuiTreeTest::SetUp();
      eval("function treeLog(%what) { $Log = $Log @ %what @ \";\"; }"
           "function Outline::onSelect(%this, %id) { treeLog(\"select\" @ %id); }"
           "function Outline::onInspect(%this, %id) { treeLog(\"inspect\" @ %id); }"
           "function Outline::onAddSelection(%this, %id) { treeLog(\"add\" @ %id); }"
           "function Outline::onRemoveSelection(%this, %id) { treeLog(\"remove\" @ %id); }"
           "function Outline::onUnSelect(%this, %id) { treeLog(\"unselect\" @ %id); }"
           "function Outline::onClearSelection(%this) { treeLog(\"clear\"); }");
      makeTree();
   }

   void makeTree(const std::string& fields = "")
   {
      ConsoleCapture quiet;
      eval("if (isObject(Outline)) Outline.delete();"
           "Page.add(new GuiTreeViewCtrl(Outline) { profile = TreeProfile; extent = \"300 20\"; " +
           fields + " });");
      mTree = find<GuiTreeViewCtrl>("Outline");
      takeTreeLog();
   }
   // The visible rows' texts joined by ",".
   std::string rows() const
   {
      std::string text;
      for (GuiTreeViewCtrl::Item* item : mTree->getVisibleRows())
         text += (text.empty() ? "" : ",") + item->text;
      return text;
   }
   std::set<S32> selectedIds() const
   {
      std::set<S32> ids;
      for (GuiTreeViewCtrl::Item* item : mTree->getSelectedItems())
         ids.insert(item->id);
      return ids;
   }
   // The tree-line images drawn, as "index@x,y", from the profile's array
   // (piece i starts at u = 17 i).
   std::vector<std::string> treeLines()
   {
      std::vector<std::string> lines;
      for (const std::string& image : imagesOf("Outline"))
      {
         char file[128];
         float x, y, w, h, u, v;
         if (std::sscanf(image.c_str(), "%127s %f,%f %fx%f <- %f,%f", file, &x, &y, &w, &h, &u,
                         &v) != 7 ||
             std::string(file).find("treeArray") == std::string::npos)
            continue;
         char entry[64];
         std::snprintf(entry, sizeof(entry), "%d@%g,%g", S32(u) / 17, x, y);
         lines.push_back(entry);
      }
      return lines;
   }

   GuiTreeViewCtrl* mTree = nullptr;
};
} // namespace

TEST_F(TreeTest, RootsKeepTheirOrderAndRemovedIdsAreGivenOutAgain)
{
   EXPECT_EQ("1", eval("return Outline.insertItem(0, \"a\", \"va\");"));
   EXPECT_EQ("2", eval("return Outline.insertItem(0, \"b\");"));
   EXPECT_EQ("3", eval("return Outline.insertItem(1, \"a1\");"));
   EXPECT_EQ("4", eval("return Outline.insertItem(3, \"a11\");"));
   EXPECT_EQ("5", eval("return Outline.insertItem(0, \"c\");"));
   EXPECT_EQ("1", eval("return Outline.getFirstRootItem();"));
   EXPECT_EQ("2", eval("return Outline.getNextSibling(1);"));
   EXPECT_EQ("5", eval("return Outline.getNextSibling(2);"));
   EXPECT_EQ("2", eval("return Outline.getPrevSibling(5);"));
   EXPECT_EQ("1", eval("return Outline.getParent(3);"));
   EXPECT_EQ("va", eval("return Outline.getItemValue(1);"));
   EXPECT_EQ("a,b,c", rows());
   EXPECT_EQ("5", eval("return Outline.getItemCount();"));
   // Removing an item removes its subtree; the last id freed comes back first.
   EXPECT_EQ("1", eval("return Outline.removeItem(3);"));
   EXPECT_EQ("3", eval("return Outline.getItemCount();"));
   EXPECT_EQ("0", eval("return Outline.getChild(1);"));
   EXPECT_EQ("3", eval("return Outline.insertItem(0, \"d\");"));
   EXPECT_EQ("4", eval("return Outline.insertItem(0, \"e\");"));
   EXPECT_EQ("6", eval("return Outline.insertItem(0, \"f\");"));
   EXPECT_EQ("a,b,c,d,e,f", rows());
   // Removing the first root makes its next sibling the first.
   eval("Outline.removeItem(1);");
   EXPECT_EQ("2", eval("return Outline.getFirstRootItem();"));
   EXPECT_EQ("b,c,d,e,f", rows());
   eval("Outline.clear();");
   EXPECT_EQ("0", eval("return Outline.getItemCount();"));
   EXPECT_EQ("0", eval("return Outline.getFirstRootItem();"));
}

TEST_F(TreeTest, BadIdsAreRefusedWithTheirErrors)
{
   eval("Outline.insertItem(0, \"a\");");
   const struct
   {
      const char* call;
      const char* result;
      const char* error;
   } cases[] = {
      {"Outline.insertItem(5, \"x\")", "0", "GuiTreeViewCtrl::insertItem: invalid parent id!"},
      {"Outline.insertItem(-1, \"x\")", "0", "GuiTreeViewCtrl::insertItem: invalid parent id!"},
      {"Outline.editItem(7, \"x\", \"y\")", "0", "GuiTreeViewCtrl::editItem: invalid item id!"},
      {"Outline.expandItem(9)", "0", "GuiTreeViewCtrl::setItemExpanded: invalid item id!"},
      {"Outline.getChild(4)", "0", "GuiTreeViewCtrl::getChild: invalid item id!"},
      {"Outline.getItemText(0)", "", "GuiTreeViewCtrl::getItemText: invalid item id!"},
      {"Outline.getTextToRoot(3, \"/\")", "", "GuiTreeViewCtrl::getTextToRoot: invalid start item id!"},
      {"Outline.removeItem(3)", "0", nullptr},
   };
   for (const auto& c : cases)
   {
      ConsoleCapture capture;
      EXPECT_EQ(c.result, eval(std::string("return ") + c.call + ";")) << c.call;
      if (c.error)
         EXPECT_EQ(std::vector<std::string>{c.error}, capture.errors()) << c.call;
   }
   // A removed parent's slot is empty.
   eval("Outline.insertItem(0, \"b\"); Outline.removeItem(2);");
   ConsoleCapture capture;
   EXPECT_EQ("0", eval("return Outline.insertItem(2, \"x\");"));
   EXPECT_EQ(std::vector<std::string>{"GuiTreeViewCtrl::insertItem: parent item invalid!"},
             capture.errors());
}

// Ids are 16-bit: past 32767 live items inserting fails until one goes.
TEST_F(TreeTest, InsertingFailsPastTheLargestIdUntilAnItemIsRemoved)
{
   // Each item under the item of half its id: a collapsed binary tree, so
   // that no insert walks a long list of children.
   ASSERT_EQ(1, mTree->insertItem(0, "root", "", "", 0, 0));
   for (S32 id = 2; id <= GuiTreeViewCtrl::MaxItems; ++id)
      ASSERT_EQ(id, mTree->insertItem(id / 2, "item", "", "", 0, 0));
   EXPECT_EQ(GuiTreeViewCtrl::MaxItems, mTree->getItemCount());
   {
      ConsoleCapture capture;
      EXPECT_EQ(0, mTree->insertItem(1, "one too many", "", "", 0, 0));
      EXPECT_EQ(1u, capture.errors().size());
   }
   EXPECT_EQ(GuiTreeViewCtrl::MaxItems, mTree->getItemCount());
   EXPECT_TRUE(mTree->deleteItem(32767));
   EXPECT_EQ(32767, mTree->insertItem(1, "again", "", "", 0, 0));
}

TEST_F(TreeTest, ExpandingShowsChildrenOnlyAtTheNextRebuild)
{
   eval("Outline.insertItem(0, \"a\"); Outline.insertItem(1, \"a1\"); Outline.insertItem(2, \"a11\");"
        "Outline.insertItem(0, \"b\");");
   const struct
   {
      const char* call;
      const char* rows;
   } steps[] = {
      {"Outline.expandItem(1);", "a,b"},          // no rebuild yet
      {"Outline.buildVisibleTree(false);", "a,a1,b"},
      {"Outline.buildVisibleTree(true);", "a,a1,a11,b"}, // force lists collapsed descendants
      {"Outline.expandItem(1, false);", "a,a1,a11,b"},
      {"Outline.buildVisibleTree(false);", "a,b"},
      {"Outline.expandItem(3);", "a,b"}, // expanding an item expands its ancestors
      {"Outline.buildVisibleTree(false);", "a,a1,a11,b"},
      {"Outline.insertItem(0, \"c\");", "a,a1,a11,b,c"},
   };
   for (const auto& s : steps)
   {
      eval(s.call);
      EXPECT_EQ(s.rows, rows()) << s.call;
   }
   EXPECT_EQ(Point2I(1, 5), mTree->getGridSize());
   EXPECT_EQ(5 * RowHeight, mTree->getExtent().y);
}

TEST_F(TreeTest, TextToRootJoinsTheTextsFromTheRoot)
{
   eval("Outline.insertItem(0, \"root\"); Outline.insertItem(1, \"middle\"); Outline.insertItem(2, \"item\");");
   EXPECT_EQ("root/middle/item", eval("return Outline.getTextToRoot(3, \"/\");"));
   EXPECT_EQ("root", eval("return Outline.getTextToRoot(1, \"/\");"));
   EXPECT_EQ("3", eval("return Outline.findItemByName(\"item\");"));
   EXPECT_EQ("0", eval("return Outline.findItemByName(\"Item\");"));
   eval("Outline.editItem(2, \"mid\", \"v\");");
   EXPECT_EQ("root::mid::item", eval("return Outline.getTextToRoot(3, \"::\");"));
}

TEST_F(TreeTest, ASelectionOfAFutureIdTakesEffectAtTheRebuildWithoutCallbacks)
{
   eval("Outline.insertItem(0, \"a\"); Outline.insertItem(0, \"b\");");
   EXPECT_EQ("0", eval("return Outline.selectItem(4);"));
   EXPECT_EQ("", takeTreeLog());
   EXPECT_EQ("4 ", eval("return Outline.getSelectedItemList();"));
   eval("Outline.insertItem(0, \"c\");");
   EXPECT_TRUE(selectedIds().empty());
   eval("Outline.insertItem(0, \"d\");");
   EXPECT_EQ(std::set<S32>{4}, selectedIds());
   EXPECT_EQ("", takeTreeLog());
   EXPECT_NE(0u, mTree->getItem(4)->state & GuiTreeViewCtrl::Selected);
}

TEST_F(TreeTest, ASingleSelectionTreeUnselectsAndClearsBeforeAddingTheNext)
{
   makeTree("MultipleSelections = false;");
   eval("Outline.insertItem(0, \"a\"); Outline.insertItem(0, \"b\");");
   eval("Outline.addSelection(1);");
   EXPECT_EQ("clear;add1;", takeTreeLog());
   eval("Outline.addSelection(2);");
   EXPECT_EQ("unselect1;clear;add2;", takeTreeLog());
   EXPECT_EQ(std::set<S32>{2}, selectedIds());
   EXPECT_EQ("2 ", eval("return Outline.getSelectedItemList();"));
   // selectItem also tells onSelect and, for a leaf, onInspect.
   eval("Outline.selectItem(1);");
   EXPECT_EQ("unselect2;clear;add1;select1;inspect1;", takeTreeLog());
   EXPECT_EQ("1", eval("return Outline.getSelectedItem();"));
   EXPECT_EQ("-1", eval("return Outline.getSelectedObject();"));
   eval("Outline.removeSelection(1);");
   EXPECT_EQ("remove1;", takeTreeLog());
   EXPECT_TRUE(selectedIds().empty());
}

TEST_F(TreeTest, ClicksSelectShiftClicksSelectRangesAndControlClicksToggle)
{
   eval("for ($i = 0; $i < 6; $i++) Outline.insertItem(0, \"r\" @ $i);");
   const struct
   {
      S32 row;
      U8 modifier;
      const char* logged;
      std::set<S32> selected;
   } steps[] = {
      {1, 0, "clear;add2;select2;inspect2;", {2}},
      {3, SI_LSHIFT, "add3;add4;", {2, 3, 4}},
      {2, SI_LCTRL, "remove3;", {2, 4}},
      {5, SI_LCTRL, "add6;", {2, 4, 6}},
      {5, SI_LCTRL, "remove6;", {2, 4}},
      {4, 0, "unselect2;unselect4;clear;add5;select5;inspect5;", {5}},
      {1, SI_RSHIFT, "add2;add3;add4;", {2, 3, 4, 5}}, // above the first selected row
   };
   for (const auto& s : steps)
   {
      Platform::advanceTime(1000);
      clickTreeRow(s.row, 0, s.modifier);
      EXPECT_EQ(s.logged, takeTreeLog()) << s.row;
      EXPECT_EQ(s.selected, selectedIds()) << s.row;
   }
   EXPECT_EQ(4, S32(mTree->getSelectedItems().size()));
}

TEST_F(TreeTest, ClicksOnAParentsLineImageExpandAndCollapseIt)
{
   eval("Outline.insertItem(0, \"a\"); Outline.insertItem(1, \"a1\"); Outline.insertItem(0, \"b\");");
   moveTo(5, 10); // the line image of row 0
   treeButton(true);
   treeButton(false);
   EXPECT_EQ("a,a1,b", rows());
   EXPECT_EQ("", takeTreeLog()); // not selected
   Platform::advanceTime(1000);
   treeButton(true);
   treeButton(false);
   EXPECT_EQ("a,b", rows());
   // With fullRowSelect a click on the text selects and toggles too.
   makeTree("fullRowSelect = true;");
   eval("Outline.insertItem(0, \"a\"); Outline.insertItem(1, \"a1\");");
   Platform::advanceTime(1000);
   clickTreeRow(0, 0);
   EXPECT_EQ("a,a1", rows());
   EXPECT_EQ("clear;add1;select1;", takeTreeLog()); // a parent: no onInspect
}

TEST_F(TreeTest, KeysMoveTheSelectionThroughTheVisibleRows)
{
   eval("Outline.insertItem(0, \"a\"); Outline.insertItem(1, \"a1\"); Outline.insertItem(1, \"a2\");"
        "Outline.insertItem(0, \"b\"); Outline.expandItem(1); Outline.buildVisibleTree(false);"
        "Outline.makeFirstResponder(true); Outline.selectItem(4);");
   takeTreeLog();
   const struct
   {
      U16 code;
      bool used;
      S32 selected;
      const char* rows;
   } steps[] = {
      {KEY_UP, true, 3, "a,a1,a2,b"},    // into the expanded sibling's last child
      {KEY_UP, true, 2, "a,a1,a2,b"},    {KEY_UP, true, 1, "a,a1,a2,b"}, // to the parent
      {KEY_LEFT, true, 1, "a,b"},        // collapses
      {KEY_RIGHT, true, 1, "a,a1,a2,b"}, // expands
      {KEY_RIGHT, true, 2, "a,a1,a2,b"}, // to the first child
      {KEY_DOWN, true, 3, "a,a1,a2,b"},  {KEY_DOWN, true, 4, "a,a1,a2,b"},
      {KEY_DOWN, false, 4, "a,a1,a2,b"}, // nothing below
      {KEY_RIGHT, false, 4, "a,a1,a2,b"}, // a leaf
   };
   for (const auto& s : steps)
   {
      EXPECT_EQ(s.used, mTree->onKeyDown(GuiEventInfo{0, 0, U8(s.code), {0, 0}, 0})) << s.code;
      EXPECT_EQ(std::set<S32>{s.selected}, selectedIds()) << s.code;
      EXPECT_EQ(s.rows, rows()) << s.code;
   }
   // A key without modifiers reaches the script; Delete removes the
   // selection but keeps roots.
   eval("function Outline::onKeyDown(%this, %mod, %key) { treeLog(\"key\" @ %key); }");
   takeTreeLog();
   key(KEY_A);
   EXPECT_EQ("key" + std::to_string(KEY_A) + ";", takeTreeLog());
   eval("Outline.selectItem(2);");
   key(KEY_DELETE);
   EXPECT_EQ("a,a2,b", rows());
   EXPECT_EQ(0u, mTree->getSelectedItems().size());
}

// A removed item leaves both selection lists; its recycled record is not
// selected when it comes back as a new item.
TEST_F(TreeTest, RemovingASelectedItemLeavesNoSelection)
{
   eval("Outline.insertItem(0, \"a\"); Outline.insertItem(1, \"a1\"); Outline.insertItem(1, \"a2\");"
        "Outline.expandItem(1); Outline.buildVisibleTree(false);"
        "Outline.selectItem(2); Outline.addSelection(3);");
   EXPECT_EQ(2u, mTree->getSelectedItems().size());
   eval("Outline.removeItem(2);");
   EXPECT_EQ(std::set<S32>{3}, selectedIds());
   EXPECT_EQ("3 ", eval("return Outline.getSelectedItemList();"));
   eval("Outline.removeItem(1);"); // the parent takes its selected child along
   EXPECT_EQ("0", eval("return Outline.getSelectedItemsCount();"));
   EXPECT_EQ("", eval("return Outline.getSelectedItemList();"));
   EXPECT_EQ("1", eval("return Outline.insertItem(0, \"x\");"));
   EXPECT_EQ("3", eval("return Outline.insertItem(0, \"y\");"));
   EXPECT_TRUE(selectedIds().empty());
   imagesOf("Outline"); // drawing touches every row
   eval("Outline.deleteSelection();");
   EXPECT_EQ("x,y", rows());
}

TEST_F(TreeTest, RowsDrawTheirTreeLinesAndTheSelectedTextBackground)
{
   eval("Outline.insertItem(0, \"a\"); Outline.insertItem(1, \"a1\"); Outline.insertItem(0, \"b\");"
        "Outline.insertItem(3, \"b1\"); Outline.expandItem(1); Outline.buildVisibleTree(false);");
   // a: expanded parent with a next sibling (3 + 1); a1: the continuation
   // of a's level, then a last leaf; b: collapsed parent after a sibling
   // (7 + 2).
   const std::vector<std::string> expected = {"4@0,0", "11@0,20", "1@16,20", "9@0,40"};
   EXPECT_EQ(expected, treeLines());
   eval("Outline.selectItem(2);");
   imagesOf("Outline");
   // The text rectangle after the line image and the text offset: 2
   // characters of 5 pixels plus 2 on each side.
   const std::vector<std::string> shapes = drawnShapes(*mDevice);
   EXPECT_NE(shapes.end(), std::find(shapes.begin(), shapes.end(), "fill 34,20-47,39 5,5,5"));
}

// Icon indices 1 to 31 name icons of the table; others draw none.
TEST_F(TreeTest, OnlyIconIndicesOfTheTableDrawIcons)
{
   const struct
   {
      S32 image;
      const char* icon;
   } cases[] = {{1, "cursor"}, {2, "btn_n"}, {0, nullptr}, {31, nullptr},
                {32, nullptr}, {127, nullptr}, {-5, nullptr}, {300, nullptr}};
   for (const auto& c : cases)
   {
      eval("Outline.clear(); Outline.buildIconTable(\"art/tall:art/cursor:art/btn_n\\tart/tall\");"
           "Outline.insertItem(0, \"a\", \"\", \"\", " + std::to_string(c.image) + ");");
      std::vector<std::string> icons;
      for (const std::string& image : imagesOf("Outline"))
         if (image.find("art/") != std::string::npos &&
             image.find("treeArray") == std::string::npos)
            icons.push_back(image.substr(0, image.find(' ')));
      ASSERT_EQ(c.icon ? 1u : 0u, icons.size()) << c.image;
      if (c.icon)
         EXPECT_NE(std::string::npos, icons[0].find(c.icon)) << c.image;
   }
}

TEST_F(TreeTest, ACallbackMayDeleteTheTree)
{
   const struct
   {
      const char* callback;
      const char* action;
   } cases[] = {
      {"onSelect", "Outline.selectItem(1);"},
      {"onInspect", "Outline.selectItem(1);"},
      {"onAddSelection", "Outline.addSelection(1);"},
      {"onUnSelect", "Outline.selectItem(1); Outline.clearSelection();"},
      {"onClearSelection", "Outline.addSelection(1); Outline.clearSelection();"},
      {"onDeleteSelection", "Outline.addSelection(2); Outline.deleteSelection();"},
      {"onUnSelect", "Outline.addSelection(2); Outline.deleteSelection();"},
      {"onAddSelection", "click"},
      {"onKeyDown", "key"},
   };
   for (const auto& c : cases)
   {
      makeTree();
      eval("Outline.insertItem(0, \"a\"); Outline.insertItem(0, \"b\"); Outline.insertItem(2, \"b1\");"
           "Outline.makeFirstResponder(true);"
           "function Outline::" + std::string(c.callback) + "(%this) { %this.delete(); }");
      if (std::string(c.action) == "click")
         clickTreeRow(1, 0);
      else if (std::string(c.action) == "key")
         key(KEY_A);
      else
         eval(c.action);
      EXPECT_EQ(nullptr, find("Outline")) << c.callback << " " << c.action;
      eval("function Outline::" + std::string(c.callback) + "(%this) {}");
   }
}

// The art the tree ships with: the generator's tree-line array splits into
// the thirteen pieces the tree draws, its rows take the pieces' height, and
// every path of the default icon table names a drawn icon.
TEST_F(TreeTest, TheGeneratedArtGivesTheTreeItsLinesAndEveryDefaultIcon)
{
   const std::string command =
      "python3 '" + std::string(THAUM_TOOLS) + "/makeGuiTreeArt.py' '" + mRoot.path() + "'";
   ASSERT_EQ(0, std::system(command.c_str()));
   const char* mods[] = {"art", "common", "vexa"};
   ResManager::get()->setModPaths(3, mods);
   eval("new GuiControlProfile(ArtTreeProfile : TreeProfile) {"
        "  bitmap = \"vexa/client/gui/images/treeView\"; autoSizeHeight = true; };");
   makeTree("profile = ArtTreeProfile;");
   auto* profile = find<GuiControlProfile>("ArtTreeProfile");
   ASSERT_EQ(profile, mTree->getControlProfile());
   ASSERT_EQ(13, profile->splitBitmapArray());
   for (const RectI& piece : profile->mBitmapArrayRects)
      EXPECT_EQ(Point2I(16, 20), piece.extent);
   EXPECT_EQ(20, mTree->getItemHeight()); // above the font's 10
   for (S32 icon = 1; icon < 30; ++icon)
      EXPECT_NE(nullptr, mTree->getIcon(icon)) << icon;
   EXPECT_EQ(nullptr, mTree->getIcon(30));
}

// Only a tree with a live selected item rebuilds its rows by itself, every
// 31st frame.
TEST_F(TreeTest, ASelectedTreeRebuildsItsRowsEveryThirtyFirstFrame)
{
   eval("Outline.insertItem(0, \"a\"); Outline.insertItem(1, \"a1\"); Outline.expandItem(1);");
   for (int frame = 0; frame < 40; ++frame)
      mCanvas->drawFrame(true);
   EXPECT_EQ("a", rows()); // nothing selected
   eval("Outline.selectItem(1); Outline.expandItem(1, false); Outline.buildVisibleTree(false);"
        "Outline.expandItem(1);");
   for (int frame = 1; frame <= 30; ++frame)
   {
      mCanvas->drawFrame(true);
      ASSERT_EQ("a", rows()) << frame;
   }
   mCanvas->drawFrame(true);
   EXPECT_EQ("a,a1", rows());
}

// The tree is destroyed on sleep and again on waking, before the "onWake"
// script, which may fill it; "onDefineIcons" answering true keeps the icons.
TEST_F(TreeTest, SleepingDestroysTheItemsAndWakingLetsTheScriptFillThem)
{
   eval("function Outline::onWake(%this) { %this.insertItem(0, \"woke\"); }"
        "function Outline::onDefineIcons(%this) { return $keepIcons; }"
        "new GuiControl(Elsewhere);");
   const struct
   {
      const char* fields;
      bool keepIcons;
      const char* rowsAfterWaking;
   } cases[] = {
      {"", false, "woke"},
      {"", true, "woke"},
      {"destroyTreeOnSleep = false;", false, "woke,b,woke"},
   };
   for (const auto& c : cases)
   {
      eval(std::string("$keepIcons = ") + (c.keepIcons ? "true;" : "false;"));
      makeTree(c.fields);
      EXPECT_EQ("woke", rows()) << c.fields;
      eval("Outline.insertItem(0, \"b\"); Outline.buildIconTable(\"art/tall:art/cursor\");");
      eval("Canvas.setContent(Elsewhere);");
      EXPECT_EQ(std::string(c.fields).empty() ? 0 : 2, mTree->getItemCount()) << c.fields;
      eval("Canvas.setContent(Page);");
      EXPECT_EQ(c.rowsAfterWaking, rows()) << c.fields;
      EXPECT_EQ(c.keepIcons || !std::string(c.fields).empty(), mTree->getIcon(1) != nullptr)
         << c.fields;
   }
   eval("function Outline::onWake(%this) {} function Outline::onDefineIcons(%this) {}"
        "Elsewhere.delete();");
}

TEST_F(TreeTest, ARightPressReportsTheItemAndThePoint)
{
   eval("function Outline::onRightMouseDown(%this, %id, %point, %object) {"
        "  treeLog(\"right\" @ %id @ \"/\" @ %point @ \"/\" @ %object); }"
        "Outline.insertItem(0, \"a\"); Outline.insertItem(0, \"b\");");
   moveTo(20, 30);
   mouseButton(KEY_BUTTON0 + 1, true);
   EXPECT_EQ("right2/20 30/;", takeTreeLog());
   moveTo(20, 70); // below the rows
   mouseButton(KEY_BUTTON0 + 1, true);
   EXPECT_EQ("", takeTreeLog());
}

// Dragging over the top or bottom fifth of a row shows the drop line above
// or below it, with a square turned on its corner in its middle (drawn in
// the last text's colour, here the rows' 1 1 1); the middle of a row and a
// release show none.
TEST_F(TreeTest, DraggingShowsWhereTheItemsWouldGo)
{
   eval("for ($i = 0; $i < 4; $i++) Outline.insertItem(0, \"r\" @ $i);");
   clickTreeRow(1, 0);
   treeButton(true);
   const struct
   {
      S32 y;
      S32 lineY; // -1: none
   } steps[] = {
      {62, 60}, // above row 3
      {78, 80}, // below row 3
      {70, -1}, // its middle
      {42, 40}, // above row 2
   };
   for (const auto& s : steps)
   {
      moveTo(20, s.y);
      imagesOf("Outline");
      std::vector<std::string> lines;
      for (const std::string& shape : drawnShapes(*mDevice))
         if (shape.rfind("line ", 0) == 0)
            lines.push_back(shape);
      std::vector<std::string> expected;
      if (s.lineY >= 0)
      {
         const std::string y = std::to_string(s.lineY);
         expected = {"line 0," + y + "-250," + y + " 128,128,128",
                     "line 125," + std::to_string(s.lineY + 3) + "-125," +
                        std::to_string(s.lineY - 3) + " 1,1,1"};
      }
      EXPECT_EQ(expected, lines) << s.y;
   }
   treeButton(false);
   imagesOf("Outline");
   for (const std::string& shape : drawnShapes(*mDevice))
      EXPECT_NE(0u, shape.rfind("line ", 0)) << shape;
   EXPECT_EQ("r0,r1,r2,r3", rows()); // a script tree is not editable
}

namespace
{
// Walks the items from the first root: every item reachable once, its
// links both ways, its table slot its own. The number of items reached.
S32 checkTreeLinks(const GuiTreeViewCtrl& tree, const GuiTreeViewCtrl::Item* first,
                   const GuiTreeViewCtrl::Item* parent)
{
   S32 count = 0;
   const GuiTreeViewCtrl::Item* previous = nullptr;
   for (const GuiTreeViewCtrl::Item* item = first; item; item = item->nextSibling)
   {
      EXPECT_EQ(item, tree.getItem(item->id));
      EXPECT_EQ(parent, item->parent);
      EXPECT_EQ(previous, item->previousSibling);
      count += 1 + checkTreeLinks(tree, item->firstChild, item);
      previous = item;
   }
   return count;
}

// A long seeded run of every kind of operation on a script tree keeps the
// tree whole: each live item reachable once with consistent links, the
// selection made of live items only.
class TreeRunTest : public TreeTest
{
protected:
   void runOperations(U32 seed, int steps)
   {
      std::mt19937 random(seed);
      auto pick = [&](S32 below) { return S32(random() % U32(below)); };
      auto someId = [&] { return pick(mTree->getItemCount() + 3); };
      ConsoleCapture quiet;
      mTree->makeFirstResponder(true);
      for (int step = 0; step < steps; ++step)
      {
         const S32 op = pick(14);
         switch (op)
         {
         case 0:
         case 1: mTree->insertItem(pick(3) ? someId() : 0, "x", "", "", pick(3), 0); break;
         case 2: mTree->deleteItem(1 + someId()); break;
         case 3: mTree->setItemSelected(someId(), pick(2)); break;
         case 4: mTree->addSelection(someId()); break;
         case 5: mTree->removeSelection(someId()); break;
         case 6: mTree->setItemExpanded(someId(), pick(3) != 0); break;
         case 7: mTree->buildVisibleTree(pick(4) == 0); break;
         case 8: pick(2) ? mTree->moveItemUp(someId()) : mTree->moveItemDown(someId()); break;
         case 9:
            if (pick(4) == 0)
               mTree->deleteSelection();
            else
               mTree->clearSelection();
            break;
         case 10:
         {
            const U16 keys[] = {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT};
            key(keys[pick(4)]);
            break;
         }
         case 11:
         {
            const auto& rows = mTree->getVisibleRows();
            if (!rows.empty())
            {
               const S32 row = pick(S32(rows.size()));
               clickTreeRow(row, rows[U32(row)]->nestingLevel, U8(pick(2) ? 0 : SI_LCTRL));
            }
            break;
         }
         case 12: mTree->removeAllChildren(someId()); break;
         default:
            if (pick(20) == 0)
               mTree->deleteItem(0);
            break;
         }
         mTree->buildVisibleTree(false);
         ASSERT_EQ(mTree->getItemCount(),
                   checkTreeLinks(*mTree, mTree->getItem(mTree->getFirstRootId()), nullptr))
            << "step " << step << " op " << op;
         for (const GuiTreeViewCtrl::Item* item : mTree->getSelectedItems())
         {
            ASSERT_EQ(item, mTree->getItem(item->id)) << "step " << step;
            ASSERT_NE(0u, item->state & GuiTreeViewCtrl::Selected) << "step " << step;
         }
         for (const GuiTreeViewCtrl::Item* item : mTree->getVisibleRows())
            ASSERT_EQ(item, mTree->getItem(item->id)) << "step " << step;
         if (step % 100 == 0)
         {
            imagesOf("Outline");
            takeTreeLog();
         }
      }
   }
};
} // namespace

TEST_F(TreeRunTest, ASeededRunOfOperationsKeepsTheTreeWhole)
{
   runOperations(7, 1500);
   EXPECT_GT(mTree->getItemCount(), 0);
}

// The same with callbacks that remove the items they report, their parents
// or every item, now and then.
TEST_F(TreeRunTest, CallbacksRemovingItemsMidwayKeepTheTreeWhole)
{
   eval("$n = 0;"
        "function Outline::onAddSelection(%this, %id) { if ($n++ % 5 == 0) %this.removeItem(%id); }"
        "function Outline::onSelect(%this, %id) { if ($n++ % 7 == 0) %this.removeItem(%this.getParent(%id)); }"
        "function Outline::onUnSelect(%this, %id) { if ($n++ % 13 == 0) %this.clear(); }"
        "function Outline::onClearSelection(%this) { if ($n++ % 3 == 0) %this.insertItem(0, \"new\"); }");
   runOperations(13, 1500);
   EXPECT_GT(std::stoi(eval("return $n;")), 100); // the callbacks ran
}

// The mouse over a row's text shades it; over a parent's line image it
// draws the hover piece behind the image; leaving clears both.
TEST_F(TreeTest, HoveringMarksTheTextOrTheLineImage)
{
   eval("Outline.insertItem(0, \"ab\"); Outline.insertItem(1, \"c\");");
   auto fills = [&] {
      imagesOf("Outline");
      std::vector<std::string> found;
      for (const std::string& shape : drawnShapes(*mDevice))
         if (shape.rfind("fill ", 0) == 0)
            found.push_back(shape);
      return found;
   };
   moveTo(20, 10); // the text of row 0
   EXPECT_EQ(std::vector<std::string>{"fill 18,0-31,19 3,3,3"}, fills());
   EXPECT_EQ(std::vector<std::string>{"7@0,0"}, treeLines());
   moveTo(5, 10); // its line image
   EXPECT_TRUE(fills().empty());
   EXPECT_EQ((std::vector<std::string>{"12@0,0", "7@0,0"}), treeLines());
   moveTo(400, 300); // off the tree
   EXPECT_TRUE(fills().empty());
   EXPECT_EQ(std::vector<std::string>{"7@0,0"}, treeLines());
}
