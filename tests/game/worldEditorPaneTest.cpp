// The world editor's side pane script (worldEditorPane.ed.cs): the mission
// tree and the world editor keep one selection both ways, the tree opens the
// groups of what the editor selects, deleting goes through the editor, and
// made or pasted objects join the instant group.
#include "worldEditorTestSupport.h"

#include "console/simObjects/simSet.h"
#include "gui/controls/guiTreeViewCtrl.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace
{
class WorldEditorPaneTest : public WorldEditorTest
{
protected:
   void SetUp() override
   {
      WorldEditorTest::SetUp();
      ConsoleCapture quiet;
      // What the pane takes from the other editor scripts, as stand-ins.
      eval("new GuiControlProfile(GuiTreeViewProfile);"
           "function editorInspect(%object) { $inspected = %object.getName(); }"
           "function editorWorldViewShown() { return true; }"
           "function editorDeleteSelection() { EWorldEditor.deleteSelection(); }");
      std::ifstream file(THAUM_DATA "/vexa/client/editor/worldEditorPane.ed.cs");
      std::stringstream text;
      text << file.rdbuf();
      ASSERT_FALSE(text.str().empty());
      Con::evaluate(text.str().c_str(), false, "worldEditorPane.ed.cs");
      for (const char* name : {"PaneA", "PaneB", "PaneC"})
         addMarker(name, Point3F(name[4] == 'A' ? 5.0f : name[4] == 'B' ? -5.0f : 0.0f, 5, 0));
      eval("new SimGroup(MissionGroup) { new SimGroup(Inner); };"
           "MissionGroup.add(PaneA); MissionGroup.add(PaneB); Inner.add(PaneC);"
           "new SimGroup(Elsewhere);"
           "new GuiTreeViewCtrl(EditorMissionTree) { profile = GuiTreeViewProfile; extent = \"200 20\";"
           "  DeleteObjectAllowed = false; };"
           "editorWorldTreeOpen(EditorMissionTree);"
           "$inspected = \"\";");
      for (const char* name : {"MissionGroup", "Elsewhere", "EditorMissionTree", "GuiTreeViewProfile"})
         mMade.emplace_back(Sim::findObject(name));
      mTree = dynamic_cast<GuiTreeViewCtrl*>(Sim::findObject("EditorMissionTree"));
      ASSERT_TRUE(mTree);
   }
   void TearDown() override
   {
      eval("$instantGroup = \"\";");
      WorldEditorTest::TearDown();
   }

   static std::string nameOf(SimObject* object)
   {
      return object && object->getName() ? object->getName() : "?";
   }
   // The editor's selection by name, in order.
   std::string editorSelection() const
   {
      std::string names;
      for (U32 i = 0; i < mEditor->getSelection().size(); ++i)
         names += (names.empty() ? "" : ",") + nameOf(mEditor->getSelection()[i]);
      return names;
   }
   // The objects of the tree's selected rows by name, sorted.
   std::string treeSelection() const
   {
      std::vector<std::string> names;
      for (const GuiTreeViewCtrl::Item* item : mTree->getSelectedItems())
         names.push_back(nameOf(item->object));
      std::sort(names.begin(), names.end());
      std::string joined;
      for (const std::string& name : names)
         joined += (joined.empty() ? "" : ",") + name;
      return joined;
   }
   // The id of the named object's row; -1 without one.
   std::string itemOf(const char* name)
   {
      return eval(std::string("return EditorMissionTree.findItemByObjectId(") + name + ".getId());");
   }
   // What a plain click on a row does: the tree's selection cleared, then
   // the row selected.
   void clickRow(const char* name)
   {
      ConsoleCapture quiet; // the tree is in no scroll control
      eval("EditorMissionTree.clearSelection(); EditorMissionTree.selectItem(" + itemOf(name) + ");");
   }

   GuiTreeViewCtrl* mTree = nullptr;
};
} // namespace

TEST_F(WorldEditorPaneTest, AClickedRowSelectsItsObjectAloneInTheEditorAndInspectsIt)
{
   const struct
   {
      const char* row;
      const char* editor; // the editor's selection after the click
      const char* inspected;
   } cases[] = {{"PaneB", "PaneB", "PaneB"}, {"PaneA", "PaneA", "PaneA"}, {"Inner", "", "Inner"}};
   for (const auto& c : cases)
   {
      clickRow(c.row);
      EXPECT_EQ(c.editor, editorSelection()) << c.row;
      EXPECT_EQ(c.row, treeSelection()) << c.row;
      EXPECT_EQ(c.inspected, eval("return $inspected;")) << c.row;
   }
   // A row inside a group, once the group is open.
   ConsoleCapture quiet;
   eval("EditorMissionTree.expandItem(" + itemOf("Inner") + "); EditorMissionTree.buildVisibleTree(false);");
   clickRow("PaneC");
   EXPECT_EQ("PaneC", editorSelection());
   EXPECT_TRUE(dynamic_cast<SceneObject*>(Sim::findObject("PaneC"))->isSelected());
   EXPECT_FALSE(dynamic_cast<SceneObject*>(Sim::findObject("PaneA"))->isSelected());
}

TEST_F(WorldEditorPaneTest, ControlClicksAddAndRemoveOneObjectEachWay)
{
   clickRow("PaneA");
   // A control-click's callbacks as the tree raises them: the item's id,
   // then the object's; only the object's counts.
   const std::string a = eval("return PaneA.getId();"), b = eval("return PaneB.getId();");
   eval("EditorMissionTree.addSelection(" + b + "); EditorMissionTree.onAddSelection(" + itemOf("PaneB") +
        "); EditorMissionTree.onAddSelection(" + b + ");");
   EXPECT_EQ("PaneA,PaneB", editorSelection());
   EXPECT_EQ("PaneA,PaneB", treeSelection());
   eval("EditorMissionTree.removeSelection(" + a + "); EditorMissionTree.onRemoveSelection(" + a + ");");
   EXPECT_EQ("PaneB", editorSelection());
   EXPECT_EQ("PaneB", treeSelection());
   // The end of a drag shows the moved object's values afresh.
   eval("$inspected = \"\";");
   mEditor->on3DMouseDown(rayDown(-5, 5));
   mEditor->on3DMouseDragged(rayDown(-3, 5));
   mEditor->on3DMouseUp(rayDown(-3, 5));
   EXPECT_EQ("PaneB", eval("return $inspected;"));
}

TEST_F(WorldEditorPaneTest, TheEditorsSelectionSelectsRowsOpeningTheirGroups)
{
   ConsoleCapture quiet;
   // PaneC's row is made when its group opens.
   EXPECT_EQ("-1", itemOf("PaneC"));
   call("EWorldEditor.selectObject(PaneC);");
   EXPECT_NE("-1", itemOf("PaneC"));
   EXPECT_EQ("PaneC", treeSelection());
   EXPECT_EQ("PaneC", editorSelection());
   EXPECT_EQ("PaneC", eval("return $inspected;"));

   call("EWorldEditor.selectObject(PaneA);");
   EXPECT_EQ("PaneA,PaneC", treeSelection());
   call("EWorldEditor.unselectObject(PaneC);");
   EXPECT_EQ("PaneA", treeSelection());
   call("EWorldEditor.clearSelection();");
   EXPECT_EQ("", treeSelection());
   EXPECT_EQ("", editorSelection());

   // A click in the view replaces the selection in both.
   call("EWorldEditor.selectObject(PaneA);");
   placeCamera(Point3F(0, -30, 20), 0.0f);
   mEditor->on3DMouseDown(rayDown(-5, 5));
   mEditor->on3DMouseUp(rayDown(-5, 5));
   EXPECT_EQ("PaneB", editorSelection());
   EXPECT_EQ("PaneB", treeSelection());
}

TEST_F(WorldEditorPaneTest, DeletingGoesThroughTheEditorAndTheRowsFollow)
{
   ConsoleCapture quiet;
   EXPECT_EQ("0", eval("return EditorMissionTree.DeleteObjectAllowed;"));
   clickRow("PaneB");
   const std::string b = eval("return PaneB.getId();");
   call("editorDeleteSelection();");
   EXPECT_FALSE(Sim::findObject("PaneB"));
   EXPECT_TRUE(mEditor->isDirty());
   EXPECT_EQ("", editorSelection());
   EXPECT_EQ("", treeSelection());
   EXPECT_EQ("-1", eval("return EditorMissionTree.findItemByObjectId(" + b + ");"));
   for (const GuiTreeViewCtrl::Item* row : mTree->getVisibleRows())
      EXPECT_NE("?", nameOf(row->object));
   clickRow("PaneA");
   EXPECT_EQ("PaneA", editorSelection());
}

TEST_F(WorldEditorPaneTest, NewAndPastedObjectsJoinTheInstantGroupInsideTheMission)
{
   ConsoleCapture quiet;
   const struct
   {
      const char* instant;
      const char* expected;
   } cases[] = {{"Inner", "Inner"}, {"Elsewhere", "MissionGroup"}, {"PaneA", "MissionGroup"}, {"", "MissionGroup"},
                {"MissionGroup", "MissionGroup"}};
   for (const auto& c : cases)
   {
      eval(std::string("$instantGroup = ") + (*c.instant ? c.instant : "\"\"") + ";");
      EXPECT_EQ(eval(std::string("return ") + c.expected + ".getId();"), eval("return editorInstantGroup();"))
          << c.instant;
   }

   eval("$instantGroup = Inner.getId();");
   call("EWorldEditor.selectObject(PaneA); EWorldEditor.copySelection(); EWorldEditor.dropType = atCentroid;");
   const U32 members = dynamic_cast<SimSet*>(Sim::findObject("Inner"))->size();
   SimObject* original = Sim::findObject("PaneA");
   call("editorWorldPaste();");
   ASSERT_EQ(1u, mEditor->getSelection().size());
   SceneObject* pasted = mEditor->getSelection()[0];
   EXPECT_NE(original, pasted);
   auto* inner = dynamic_cast<SimSet*>(Sim::findObject("Inner"));
   EXPECT_EQ(members + 1, inner->size());
   EXPECT_EQ(inner, pasted->getGroup());
   mMade.emplace_back(pasted);
   // The tree shows the copy, selected.
   const std::string id = std::to_string(pasted->getId());
   EXPECT_NE("-1", eval("return EditorMissionTree.findItemByObjectId(" + id + ");"));
   ASSERT_EQ(1, mTree->getSelectedItems().size());
   EXPECT_EQ(pasted, mTree->getSelectedItems()[0]->object);
}

// The phrases the pane looks up by table (tooltips, drop types) are in both
// locale files.
TEST_F(WorldEditorPaneTest, EveryPhraseOfTheToolbarIsInEnglishAndGerman)
{
   std::vector<std::string> phrases;
   const S32 buttons = S32(std::stoi(eval("return $EWorldPane::Buttons;")));
   ASSERT_EQ(15, buttons);
   for (S32 i = 0; i < buttons; ++i)
      phrases.push_back(eval("return $EWorldPane::ButtonPhrase[" + std::to_string(i) + "];"));
   std::istringstream drops(eval("return $EWorldPane::DropPhrases;"));
   for (std::string phrase; drops >> phrase;)
      phrases.push_back(phrase);
   EXPECT_EQ(22u, phrases.size());
   for (const char* language : {"en", "de"})
   {
      std::ifstream file(std::string(THAUM_DATA "/vexa/system/locale/locale_") + language + ".xml");
      std::stringstream text;
      text << file.rdbuf();
      for (const std::string& phrase : phrases)
         EXPECT_NE(std::string::npos, text.str().find("<phrase id=\"" + phrase + "\" text=\""))
             << phrase << " in " << language;
   }
}
