// The tree view in inspector mode: a tree over nested groups mirrors their
// members, and moving items by drag and drop or by keys moves the objects
// so that every group's member order stays the tree's order.
#include "guiTreeTestSupport.h"

#include "console/simObjects/simSet.h"
#include "platform/platformString.h"

#include <cstdio>
#include <random>
#include <string>
#include <tuple>

namespace
{
// Builds a script tree of nested groups under InTop, opens it in a tree control named Inspector,
// and drives that control with canvas mouse and key events as well as script calls. The helpers
// turn an object's name into its visible row, click or drag there, and then write both the tree's
// items and the real group members in one text form so that they can be compared. Row lookups read
// the rows as last built, so a test expands and rebuilds before it clicks. Expanding, clicking and
// moving change state that later steps of the same test build on.
class InspectorTreeTest : public GuiTreeTest
{
protected:
   // The base set-up comes first because it creates the Page that receives the tree. The log is
   // emptied last, so that nothing logged while the tree opens counts in a test. InA1 has the
   // class TreeDoomed so that a test can later give it an onRemove callback.
   void SetUp() override
   {
      GuiTreeTest::SetUp();
      ConsoleCapture quiet;
      eval("function inspectorLog(%what) { $Log = $Log @ %what @ \";\"; }"
           "function Inspector::onInstantGroupSelected(%this, %id) { inspectorLog(\"instant\" @ %id.getName()); }"
           "new SimGroup(InTop) {"
           "  new SimGroup(InGroupA) { new ScriptObject(InA1) { class = \"TreeDoomed\"; }; new ScriptObject(InA2); };"
           "  new SimGroup(InGroupB) { new ScriptObject(InB1); };"
           "  new ScriptObject(InC1);"
           "};"
           "Page.add(new GuiTreeViewCtrl(Inspector) { profile = TreeProfile; extent = \"300 20\"; });"
           "Inspector.open(InTop);"
           "$Log = \"\";");
      mTree = find<GuiTreeViewCtrl>("Inspector");
   }
   void TearDown() override
   {
      // Script functions outlive the test that defined them, so the callbacks are emptied before
      // InTop goes. Otherwise deleting InA1 here could still run an onRemove that deletes the
      // tree.
      eval("function TreeDoomed::onRemove(%this) {}"
           "function Inspector::onInspect(%this, %id) {}"
           "if (isObject(InTop)) InTop.delete();");
      GuiDataTest::TearDown();
   }

   // A null object and a nameless one both give "?", so nameless members compare equal in the two
   // outlines.
   static std::string nameOf(SimObject* object)
   {
      return object && object->getName() ? object->getName() : "?";
   }
   // "Name(child,...)" for the items from one on and their siblings.
   static std::string outline(const GuiTreeViewCtrl::Item* item)
   {
      std::string text;
      for (; item; item = item->nextSibling)
      {
         text += (text.empty() ? "" : ",") + nameOf(item->object);
         // Brackets are written only around existing children, so an empty group is its bare name,
         // just as setOutline writes it.
         if (item->firstChild)
            text += "(" + outline(item->firstChild) + ")";
      }
      return text;
   }
   // The same for a set and its members.
   static std::string setOutline(SimObject* object)
   {
      // Recurses through members with no check for cycles, so it is only fit for groups that do
      // not contain themselves.
      std::string text = nameOf(object);
      auto* set = dynamic_cast<SimSet*>(object);
      if (!set || set->empty())
         return text;
      text += "(";
      for (U32 i = 0; i < set->size(); ++i)
         text += (i ? "," : "") + setOutline(set->at(i));
      return text + ")";
   }
   // The tree filled out and the groups, which must agree.
   std::string mirrored()
   {
      // The full build comes before the outline, so that members of collapsed groups have items to
      // compare.
      mTree->buildVisibleTree(true);
      const std::string tree = outline(mTree->getItem(mTree->getFirstRootId()));
      const std::string sets = setOutline(find<SimObject>("InTop"));
      // A mismatch is recorded but does not stop the test; the tree's text is still returned for
      // the caller's own check.
      EXPECT_EQ(sets, tree);
      // Rebuilds in the form the tests use before looking up rows, since the next click goes by
      // the visible rows.
      mTree->buildVisibleTree(false);
      return tree;
   }
   void expandAll()
   {
      // The item count is asked for on each pass, so items added during the loop are expanded too.
      // Items that first appear in the closing rebuild wait for another call.
      eval("for ($i = 1; $i <= Inspector.getItemCount(); $i++) Inspector.expandItem($i);"
           "Inspector.buildVisibleTree(false);");
   }
   // The row showing the named object and its level.
   std::pair<S32, S32> rowOf(const char* name) const
   {
      const auto& rows = mTree->getVisibleRows();
      for (U32 r = 0; r < rows.size(); ++r)
         if (nameOf(rows[r]->object) == name)
            return {S32(r), rows[r]->nestingLevel};
      // The failure is recorded and the caller goes on with the first row at level 0.
      ADD_FAILURE() << name << " is not shown";
      return {0, 0};
   }
   void clickOn(const char* name, U8 modifier = 0)
   {
      const auto [row, level] = rowOf(name);
      clickTreeRow(row, level, modifier);
   }
   // Drags the named item to another's row: dy 10 drops onto it, 2 above
   // and 18 below it.
   void drag(const char* name, const char* target, S32 dy)
   {
      // Keeps the press well apart in time from the click before it, so the two are not taken for
      // a double click.
      Platform::advanceTime(1000);
      auto [row, level] = rowOf(name);
      // Three pixels into the row's text and halfway down it: row 3 at level 1 gives x 35 and y
      // 70.
      moveTo(16 * (level + 1) + 3, row * RowHeight + 10);
      treeButton(true);
      // The target is looked up after the press, so its position comes from the rows as they stand
      // then. With dy 18, row 3 gives y 78, two pixels above that row's lower edge.
      std::tie(row, level) = rowOf(target);
      moveTo(16 * (level + 1) + 3, row * RowHeight + dy);
      treeButton(false);
   }

   // Dangles once a script deletes the tree, so tests that do this look the name up again instead
   // of using the pointer.
   GuiTreeViewCtrl* mTree = nullptr;
};
} // namespace

TEST_F(InspectorTreeTest, TheTreeMirrorsNestedGroupsFilledWhenExpanded)
{
   EXPECT_EQ(1, mTree->getItemCount()); // the members wait for the group to open
   EXPECT_EQ("1", eval("return Inspector.expandItem(1);"));
   eval("Inspector.buildVisibleTree(false);");
   // InTop and its three direct members; the contents of the two inner groups have no items yet.
   EXPECT_EQ(4, mTree->getItemCount());
   EXPECT_EQ("InTop(InGroupA(InA1,InA2),InGroupB(InB1),InC1)", mirrored());
   const S32 top = S32(find<SimObject>("InTop")->getId());
   EXPECT_EQ(std::to_string(top), eval("return Inspector.getItemValue(1);"));
   // Item ids are not object ids: the root is item 1, whatever id InTop has.
   EXPECT_EQ("1", eval("return Inspector.findItemByObjectId(" + std::to_string(top) + ");"));
   EXPECT_EQ("-1", eval("return Inspector.findItemByObjectId(0);"));
   EXPECT_EQ(std::to_string(top) + ": SimGroup - InTop", mTree->getItem(1)->displayText());
   // A nameless object shows its internal name.
   const std::string inner =
      eval("$inner = new ScriptObject() { internalName = \"treeinner\"; }; InGroupB.add($inner);"
           "return $inner;");
   // The object was added by script, so the tree must be rebuilt before its item can be found by
   // object id.
   expandAll();
   const GuiTreeViewCtrl::Item* item =
      mTree->getItem(strToInt(eval("return Inspector.findItemByObjectId($inner);").c_str()));
   ASSERT_NE(nullptr, item);
   EXPECT_EQ(inner + ": ScriptObject [treeinner]", item->displayText());
   // An object deleted elsewhere loses its item at the next rebuild; a new
   // member gains one.
   const S32 count = mTree->getItemCount();
   eval("InB1.delete(); InGroupA.add(new ScriptObject(InA3));");
   expandAll();
   EXPECT_EQ("InTop(InGroupA(InA1,InA2,InA3),InGroupB(?),InC1)", mirrored());
   // Eight items before and after: InB1's is gone and InA3's is new. The "?" is the nameless
   // object left in InGroupB.
   EXPECT_EQ(count, mTree->getItemCount());
}

TEST_F(InspectorTreeTest, DropsAndKeyMovesKeepEveryGroupsOrderTheTreesOrder)
{
   eval("Inspector.expandItem(1); Inspector.buildVisibleTree(false);");
   expandAll();
   // The steps form a chain: each starts from the outline the one before it left, so they cannot
   // be reordered. A drop onto a group makes the item its first child. A drop below InB1, the last
   // child of InGroupB, puts InA2 after InGroupB itself, one level up.
   const struct
   {
      const char* what;
      const char* item;
      const char* target; // a key's name for key moves
      S32 dy;
      const char* outline;
   } steps[] = {
      {"onto a group", "InC1", "InGroupA", 10, "InTop(InGroupA(InC1,InA1,InA2),InGroupB(InB1))"},
      {"below a last leaf", "InA2", "InB1", 18, "InTop(InGroupA(InC1,InA1),InGroupB(InB1),InA2)"},
      {"above a first child", "InB1", "InC1", 2, "InTop(InGroupA(InB1,InC1,InA1),InGroupB,InA2)"},
      {"alt up", "InA1", "up", 0, "InTop(InGroupA(InB1,InA1,InC1),InGroupB,InA2)"},
      {"alt right", "InA2", "right", 0, "InTop(InGroupA(InB1,InA1,InC1),InGroupB(InA2))"},
      {"alt left", "InC1", "left", 0, "InTop(InGroupA(InB1,InA1),InC1,InGroupB(InA2))"},
      {"alt down", "InB1", "down", 0, "InTop(InGroupA(InA1,InB1),InC1,InGroupB(InA2))"},
      {"below a middle item", "InA2", "InA1", 18, "InTop(InGroupA(InA1,InA2,InB1),InC1,InGroupB)"},
      // An object never goes below one that is no set: it would leave its
      // group for none.
      {"onto a leaf object", "InC1", "InA1", 10, "InTop(InGroupA(InA1,InA2,InB1),InC1,InGroupB)"},
      {"alt right under a leaf object", "InA2", "right", 0,
       "InTop(InGroupA(InA1,InA2,InB1),InC1,InGroupB)"},
   };
   for (const auto& s : steps)
   {
      const std::string target = s.target;
      // The object names all start with "In", so an arrow's name cannot be mistaken for a target.
      if (target == "up" || target == "down" || target == "left" || target == "right")
      {
         clickOn(s.item);
         const U16 code = target == "up"     ? KEY_UP
                          : target == "down" ? KEY_DOWN
                          : target == "left" ? KEY_LEFT
                                             : KEY_RIGHT;
         // The key counts as handled even in the last step, where InA2 stays put because its
         // previous sibling InA1 is no set.
         EXPECT_TRUE(key(code, SI_MAKE, SI_LALT)) << s.what;
      }
      else
      {
         clickOn(s.item);
         drag(s.item, s.target, s.dy);
      }
      EXPECT_EQ(s.outline, mirrored()) << s.what;
      // Opens groups that have just gained members, such as InGroupB after "alt right", so that
      // the next step finds its item on a row.
      expandAll();
   }
}

TEST_F(InspectorTreeTest, AltRightMakesTheItemTheLastChildOfItsPreviousSibling)
{
   // Only the root is opened, which leaves InGroupB collapsed for the move.
   eval("Inspector.expandItem(1); Inspector.buildVisibleTree(false);");
   // InGroupB is collapsed: its members get their items before InC1 joins them.
   clickOn("InC1");
   EXPECT_TRUE(key(KEY_RIGHT, SI_MAKE, SI_RALT));
   EXPECT_EQ("InTop(InGroupA(InA1,InA2),InGroupB(InB1,InC1))", mirrored());
   // The move also opens the group, so the moved item stays in view.
   EXPECT_TRUE(find<SimObject>("InGroupB")->isExpanded());
   const auto [row, level] = rowOf("InC1");
   EXPECT_EQ(2, level);
   // InTop, the still collapsed InGroupA, InGroupB and InB1 take rows 0 to 3.
   EXPECT_EQ(4, row);
}

TEST_F(InspectorTreeTest, ADropOntoItsOwnDescendantChangesNothing)
{
   eval("Inspector.expandItem(1); Inspector.buildVisibleTree(false);");
   expandAll();
   const std::string before = mirrored();
   // Covers dropping onto, above and below the target. InA2 is a member of InGroupA, so each of
   // these would put the group inside itself.
   for (S32 dy : {10, 2, 18})
   {
      clickOn("InGroupA");
      drag("InGroupA", "InA2", dy);
      EXPECT_EQ(before, mirrored()) << dy;
      clickOn("InA1");
      drag("InA1", "InA1", dy); // onto itself
      EXPECT_EQ(before, mirrored()) << dy;
   }
   // A tree opened read-only moves nothing.
   eval("Inspector.open(InTop, false);");
   expandAll();
   clickOn("InC1");
   drag("InC1", "InGroupA", 10);
   // The key's result is not checked here; only the unchanged outline matters.
   key(KEY_LEFT, SI_MAKE, SI_LALT);
   EXPECT_EQ(before, mirrored());
}

TEST_F(InspectorTreeTest, DeletingTheSelectionKeepsRootsAndDeletesTheOthersObjects)
{
   eval("Inspector.expandItem(1); Inspector.buildVisibleTree(false);");
   expandAll();
   // A plain click starts the selection and the control clicks add to it, which gives three items.
   clickOn("InTop");
   clickOn("InA2", SI_LCTRL);
   clickOn("InGroupB", SI_LCTRL);
   EXPECT_EQ(3u, mTree->getSelectedItems().size());
   eval("Inspector.deleteSelection();");
   EXPECT_EQ("0", eval("return isObject(InA2);"));
   EXPECT_EQ("0", eval("return isObject(InGroupB);"));
   // InB1 was never selected; it goes because its group does.
   EXPECT_EQ("0", eval("return isObject(InB1);"));
   EXPECT_EQ("1", eval("return isObject(InTop);"));
   EXPECT_EQ("InTop(InGroupA(InA1),InC1)", mirrored());
   EXPECT_EQ(0u, mTree->getSelectedItems().size());
}

TEST_F(InspectorTreeTest, SelectingReportsObjectsAndAltClickChoosesTheInstantGroup)
{
   eval("Inspector.expandItem(1); Inspector.buildVisibleTree(false);");
   expandAll();
   clickOn("InA1");
   EXPECT_EQ(eval("return InA1.getId();"), eval("return Inspector.getSelectedObject();"));
   clickOn("InGroupB", SI_LALT);
   // The log holds just this entry, so the plain click on InA1 did not report an instant group.
   EXPECT_EQ("instantInGroupB;", eval("return $Log;"));
   EXPECT_EQ(eval("return InGroupB.getId();"), eval("return $instantGroup;"));
   // Locking reaches the selected objects.
   eval("Inspector.lockSelection();");
   // InA1 is still selected after the alt click on InGroupB, so the lock lands on it.
   EXPECT_EQ("true", eval("return InA1.locked;"));
   EXPECT_TRUE(find<SimObject>("InA1")->isLocked());
}

TEST_F(InspectorTreeTest, CallbacksMayDeleteTheInspectedObjectsOrTheTree)
{
   eval("Inspector.expandItem(1); Inspector.buildVisibleTree(false);");
   expandAll();
   // Selecting InA1 deletes its group under the tree's feet.
   eval("function Inspector::onInspect(%this, %id) { InGroupA.delete(); }");
   // The callback runs inside the click, so the clicked item and its parent vanish while the tree
   // is still handling the selection.
   clickOn("InA1");
   EXPECT_EQ("0", eval("return isObject(InGroupA);"));
   EXPECT_EQ("InTop(InGroupB(InB1),InC1)", mirrored());
   // The deleted object has left the selection too, and -1 stands for none.
   EXPECT_EQ("-1", eval("return Inspector.getSelectedObject();"));
   // Deleting an item's object deletes the tree from the object's script.
   eval("function Inspector::onInspect(%this, %id) {}"
        "InTop.add(new ScriptObject(InA1) { class = \"TreeDoomed\"; });"
        "function TreeDoomed::onRemove(%this) { Inspector.delete(); }");
   expandAll();
   clickOn("InA1");
   // Deleting InA1 runs its onRemove, which deletes the tree while the tree's own deleteSelection
   // is still running.
   eval("Inspector.deleteSelection();");
   EXPECT_EQ(nullptr, find("Inspector"));
   EXPECT_EQ("0", eval("return isObject(InA1);"));
}

// Moving a control into another wakes it, and its script may delete the
// tree in the middle of the drop.
TEST_F(InspectorTreeTest, AScriptRunByADropMayDeleteTheTree)
{
   // The holders sit at 500,500, clear of the pointer, which stays within x 51 and y 70 while it
   // works the tree.
   eval("Page.add(new GuiControl(MoveHolders) { position = \"500 500\";"
        "  new GuiControl(MoveHolderA) { new GuiControl(MovedKid); }; new GuiControl(MoveHolderB); });"
        "function MovedKid::onWake(%this) { if ($killTree) Inspector.delete(); }"
        "Inspector.open(MoveHolders);");
   expandAll();
   expandAll();
   // Uses outline directly, because mirrored compares with InTop and this tree shows MoveHolders.
   EXPECT_EQ("MoveHolders(MoveHolderA(MovedKid),MoveHolderB)", outline(mTree->getItem(mTree->getFirstRootId())));
   clickOn("MovedKid");
   // Set only after the click, so that no wake before the drop deletes the tree.
   eval("$killTree = true;");
   drag("MovedKid", "MoveHolderB", 10);
   eval("$killTree = false; function MovedKid::onWake(%this) {}");
   EXPECT_EQ(nullptr, find("Inspector"));
   // The control has reached its new parent although the tree that moved it is gone.
   EXPECT_EQ("MoveHolderB", eval("return MovedKid.getGroup().getName();"));
}

// Plain sets may hold each other: a set is not shown again below itself.
TEST_F(InspectorTreeTest, SetsHoldingEachOtherAreShownOnce)
{
   // Ring1 is met again directly below itself and below Ring2, and is left out in both places.
   eval("new SimSet(Ring1); new SimSet(Ring2); Ring1.add(Ring2); Ring2.add(Ring1); Ring2.add(InC1);"
        "Ring1.add(Ring1); Inspector.open(Ring1);");
   expandAll();
   expandAll();
   mTree->buildVisibleTree(true);
   EXPECT_EQ("Ring1(Ring2(InC1))", outline(mTree->getItem(mTree->getFirstRootId())));
   // The rings are not members of InTop, so the tear-down would not delete them.
   eval("Ring1.delete(); Ring2.delete();");
}

// A long seeded run of clicks, drags and key moves over nested groups keeps
// every group's members in the tree's order.
TEST_F(InspectorTreeTest, ASeededRunOfMovesKeepsTheGroupsMirrored)
{
   eval("InGroupA.add(new SimGroup(InGroupC) { new ScriptObject(InD1); new ScriptObject(InD2); });"
        "InGroupB.add(new ScriptObject(InB2)); InTop.add(new ScriptObject(InC2));");
   // The fixed seed lets a failing step be reproduced.
   std::mt19937 random(11);
   // Gives 0 to below - 1, and below must be above zero.
   auto pick = [&](S32 below) { return S32(random() % U32(below)); };
   expandAll();
   const std::string start = mirrored();
   for (int step = 0; step < 300; ++step)
   {
      const auto& rows = mTree->getVisibleRows();
      const S32 count = S32(rows.size());
      const S32 row = pick(count);
      // Of six values, two click, two drag, one presses an arrow key and one expands or collapses
      // an item.
      const S32 op = pick(6);
      if (op < 2)
      {
         clickTreeRow(row, rows[U32(row)]->nestingLevel, U8(pick(3) ? 0 : SI_LCTRL));
      }
      else if (op < 4)
      {
         const S32 to = pick(count);
         Platform::advanceTime(1000);
         moveTo(16 * (rows[U32(row)]->nestingLevel + 1) + 3, row * RowHeight + 10);
         treeButton(true);
         // Any height within the row, 0 to 19, so drops land above, onto and below items.
         moveTo(16 * (rows[U32(to)]->nestingLevel + 1) + 3, to * RowHeight + pick(RowHeight));
         treeButton(false);
      }
      else if (op == 4)
      {
         const U16 keys[] = {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT};
         // Two presses in three hold alt and can move an item; the others are plain arrow keys.
         key(keys[pick(4)], SI_MAKE, pick(3) ? SI_LALT : 0);
      }
      else
         eval("Inspector.expandItem(" + std::to_string(1 + pick(mTree->getItemCount())) + ", " +
              (pick(3) ? "true" : "false") + "); Inspector.buildVisibleTree(false);");
      const std::string tree = mirrored();
      // Stops at the first step that broke the order, since mirrored only records the mismatch and
      // later steps would bury it.
      ASSERT_FALSE(HasFailure()) << "step " << step << " op " << op << ": " << tree;
      // Collapsed groups hide their members from the row picks, so now and then everything is
      // opened again.
      if (step % 25 == 0)
         expandAll();
   }
   // Fails if the whole run moved nothing, in which case the checks above would have proved
   // little.
   EXPECT_NE(start, mirrored());
}

// Locked and hidden objects carry the table's lock and hidden icons.
TEST_F(InspectorTreeTest, LockedAndHiddenObjectsShowTheirMarks)
{
   {
      ConsoleCapture quiet; // the missing pictures of the other entries
      eval("Inspector.buildIconTable(\"-:-:-:-:-:-:-:-:-:-:-:art/btn_n:-:-:art/cursor\");"
           "InA1.locked = true; InA2.hidden = true; InB1.locked = true; InB1.hidden = true;");
   }
   expandAll();
   expandAll();
   std::vector<std::string> marks;
   for (const std::string& image : imagesOf("Inspector"))
   {
      char file[128];
      float x, y;
      // Keeps pictures from art/ except the tree-line pieces. The width of 127 leaves room for the
      // terminating zero.
      if (std::sscanf(image.c_str(), "%127s %f,%f", file, &x, &y) == 3 &&
          std::string(file).find("art/") == 0 && std::string(file).find("treeArray") == std::string::npos)
         marks.push_back(std::string(file).substr(4, std::string(file).find('.') - 4) + "@" +
                         std::to_string(S32(y) / RowHeight));
   }
   // The order counts: rows from top to bottom, and the lock before the hidden mark on InB1, which
   // has both. With everything open the rows are 2, 3, 5 and 5.
   const std::vector<std::string> expected = {
      "cursor@" + std::to_string(rowOf("InA1").first),
      "btn_n@" + std::to_string(rowOf("InA2").first),
      "cursor@" + std::to_string(rowOf("InB1").first),
      "btn_n@" + std::to_string(rowOf("InB1").first),
   };
   EXPECT_EQ(expected, marks);
}
