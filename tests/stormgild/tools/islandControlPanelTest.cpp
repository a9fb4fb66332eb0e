// The island control panel and its panes against a stand-in editor
// registered under the editor's name: the item panes' rows and names (Add,
// Remove, Apply and their refusals), the territory pane's fields and
// choices, the sections' stacking, and the buttons reaching the editor
// only when it is one.
#include "stormgild/tools/island/guiIslandCp.h"

#include "islandToolsTestSupport.h"

#include "stormgild/tools/island/guiIslandCpPanes.h"
#include "stormgild/tools/island/islandEditorLink.h"
#include "stormgild/tools/island/islandZoneData.h"

using namespace islandToolsTest;

namespace
{
// Records every call the panes make.
class StandInIslandEditor : public GuiControl, public IslandPaneEditor
{
public:
   using GuiControl::save; // the object's own saving stays reachable
   // The calls below record the method's name and its arguments joined by single spaces, so an
   // empty argument shows up as a doubled or trailing space in the expected lists.
   void addDynamicMesh(const std::string& name) override { calls.push_back("addDynamicMesh " + name); }
   void removeDynamicMesh(const std::string& name) override { calls.push_back("removeDynamicMesh " + name); }
   void changeDynamicMeshName(const std::string& from, const std::string& to) override
   {
      calls.push_back("changeDynamicMeshName " + from + " " + to);
   }
   void addParticleSystem(const std::string& name, const std::string& emitter) override
   {
      calls.push_back("addParticleSystem " + name + " " + emitter);
   }
   void removeParticleSystem(const std::string& name) override { calls.push_back("removeParticleSystem " + name); }
   void changeParticleSystemName(const std::string& from, const std::string& to) override
   {
      calls.push_back("changeParticleSystemName " + from + " " + to);
   }
   void toggleMoveMesh() override { calls.push_back("toggleMoveMesh"); }
   void toggleMoveParticleSystem() override { calls.push_back("toggleMoveParticleSystem"); }
   // Not recorded, so a lookup of the zone data never shows up between the calls a test compares.
   IslandZoneData* getCurrentZoneData() override { return island; }
   void save() override { calls.push_back("save"); }
   void openIsland() override { calls.push_back("openIsland"); }
   void loadFromFile() override { calls.push_back("loadFromFile"); }
   void complement() override { calls.push_back("complement"); }
   void toggleEditMode() override { calls.push_back("toggleEditMode"); }
   // The flag is written as 1 or 0, which lets the tests tell the box's first report from a click.
   void setEdge(bool edge) override { calls.push_back(edge ? "setEdge 1" : "setEdge 0"); }
   void autoDetect() override { calls.push_back("autoDetect"); }
   void togglePreview() override { calls.push_back("togglePreview"); }

   // In call order and never cleared by the class itself. The tests compare the whole list, so an
   // extra, missing or swapped call fails them.
   std::vector<std::string> calls;
   // Borrowed, not owned: the test that needs zone data points it at a local of its own. Null
   // stands for no island.
   IslandZoneData* island = nullptr;
};

using Strings = std::vector<std::string>;

class IslandControlPanelTest : public IslandToolsScreenTest
{
protected:
   // The number counters are static and outlive a test. Without the reset the expected Unnamed_0
   // would depend on which tests ran before.
   void SetUp() override
   {
      IslandToolsScreenTest::SetUp();
      GuiIslandCpDynamicMeshesContent::sNextNumber = 0;
      GuiIslandCpParticleEffectsContent::sNextNumber = 0;
   }
   // The editor goes before the base tears the screen down. A test that made none leaves the
   // pointer null and skips the deletion.
   void TearDown() override
   {
      if (editor)
         editor->deleteObject();
      IslandToolsScreenTest::TearDown();
   }
   // Call it before makePanel when the panel's own first report matters: the edge box sends
   // setEdge 0 while the panel is being made, and an editor registered later would miss it. The
   // check is an EXPECT because a fatal assertion cannot sit in a function that returns a value.
   StandInIslandEditor* makeEditor()
   {
      auto* made = new StandInIslandEditor;
      EXPECT_TRUE(made->registerObject(IslandEditorName));
      editor = made;
      return made;
   }
   // Null when registration fails; the unregistered panel is deleted by hand, since root has not
   // taken it yet. Callers assert on the result before using any named control.
   GuiIslandCp* makePanel()
   {
      auto* panel = new GuiIslandCp;
      panel->setExtent(Point2I(300, 600));
      if (!panel->registerObject())
      {
         delete panel;
         return nullptr;
      }
      root->addObject(panel);
      return panel;
   }
   // Null both when no object has the name and when it has another type, so a single truth check
   // covers the two.
   template <class T> static T* named(const char* name) { return dynamic_cast<T*>(Sim::findObject(name)); }
   // Gives "name|label" for each row, in the pane's order. Pairing them catches a row that was
   // renamed while its label kept the old text; an emptied row reads "|".
   static Strings rowNames(GuiIslandItemsPane* pane)
   {
      Strings names;
      for (GuiIslandItemRow* row : pane->getRows())
         names.push_back(row->getName() + "|" + textOf(row->getLabel()));
      return names;
   }
   // The warning boxes a step shows (headless: title and text on the
   // standard error stream).
   template <class Step> static std::string boxesOf(Step step)
   {
      ::testing::internal::CaptureStderr();
      // The step runs between starting and ending the capture, so text written earlier is left
      // out. The test library permits one capture at a time, so these calls must not be nested.
      step();
      return ::testing::internal::GetCapturedStderr();
   }
   // The first row with exactly this name, or null. A row can no longer be found under its old
   // name once renamed, so keep the pointer if it is needed afterwards.
   static GuiIslandItemRow* rowNamed(GuiIslandItemsPane* pane, const std::string& name)
   {
      for (GuiIslandItemRow* row : pane->getRows())
         if (row->getName() == name)
            return row;
      return nullptr;
   }

   // A pointer that turns null by itself when the object is deleted, so TearDown cannot delete it
   // twice.
   SimObjectPtr<StandInIslandEditor> editor;
};
} // namespace

TEST_F(IslandControlPanelTest, AddNamesNewItemsPerPaneAndRefusesNamesInUse)
{
   StandInIslandEditor* stand = makeEditor();
   ASSERT_TRUE(makePanel());
   auto* meshes = named<GuiIslandCpDynamicMeshesContent>("GUI_I_DynamicMeshesContent");
   auto* particles = named<GuiIslandCpParticleEffectsContent>("GUI_I_ParticleEffectsContent");
   ASSERT_TRUE(meshes && particles);
   // Takes the name without using up a number, so the counter still stands at 0 and will run into
   // it.
   meshes->addMesh("Unnamed_1"); // as an opened island brings it
   // Press one adds Unnamed_0. Press two tries Unnamed_1, which is in use, and shows the box, yet
   // its number is spent. Press three therefore adds Unnamed_2 instead of being refused again.
   std::string boxes = boxesOf([&] {
      for (int press = 0; press < 3; ++press)
         click(named<GuiControl>("GUI_I_AddDynamicMeshButton"));
   });
   EXPECT_EQ("Dynamic mesh already exist\nDynamic meshes with identical names detected. Rename and retry.\n", boxes);
   EXPECT_EQ((Strings{"Unnamed_1|Unnamed_1", "Unnamed_0|Unnamed_0", "Unnamed_2|Unnamed_2"}), rowNames(meshes));

   // The emitter is checked before a number is drawn, unlike the name clash above: this refusal
   // leaves the counter at 0.
   boxes = boxesOf([&] { click(named<GuiControl>("GUI_I_AddpSystemButton")); });
   EXPECT_EQ("Invalid particle system name\nNo emitter name entered.\n", boxes);
   EXPECT_TRUE(particles->getRows().empty());
   // The emitter stays in the field across the three presses. Its space shows that the text is
   // passed on whole.
   particles->getEmitterField()->setValue("Smoke Emitter");
   for (int press = 0; press < 3; ++press)
      click(named<GuiControl>("GUI_I_AddpSystemButton"));
   EXPECT_EQ((Strings{"Unnamed_0|Unnamed_0", "Unnamed_1|Unnamed_1", "Unnamed_2|Unnamed_2"}), rowNames(particles))
       << "the refused press took no number";
   // Each new item is first named, from an empty name (hence the two spaces), and then added, so
   // the editor hears of the name before the item. The two refused presses leave no entry.
   const Strings expected = {
       "setEdge 0", // the territory pane's box as it is made
       "changeDynamicMeshName  Unnamed_1", "addDynamicMesh Unnamed_1",
       "changeDynamicMeshName  Unnamed_0", "addDynamicMesh Unnamed_0",
       "changeDynamicMeshName  Unnamed_2", "addDynamicMesh Unnamed_2",
       "changeParticleSystemName  Unnamed_0", "addParticleSystem Unnamed_0 Smoke Emitter",
       "changeParticleSystemName  Unnamed_1", "addParticleSystem Unnamed_1 Smoke Emitter",
       "changeParticleSystemName  Unnamed_2", "addParticleSystem Unnamed_2 Smoke Emitter"};
   EXPECT_EQ(expected, stand->calls);
   EXPECT_EQ(meshes->getList(), named<GuiExListCtrl>("GUI_I_DynamicMeshList"));
   EXPECT_EQ(particles->getList(), named<GuiExListCtrl>("GUI_I_pSystemList"));
   // The list control must hold as many rows as the pane does; the refused press must not leave a
   // stray one behind.
   EXPECT_EQ(3u, meshes->getList()->getRows().size());
}

TEST_F(IslandControlPanelTest, RemoveAndApplyActOnTheSelectedRow)
{
   StandInIslandEditor* stand = makeEditor();
   IslandZoneData island("isle");
   stand->island = &island;
   ASSERT_TRUE(makePanel());
   auto* meshes = named<GuiIslandCpDynamicMeshesContent>("GUI_I_DynamicMeshesContent");
   ASSERT_TRUE(meshes);
   for (const char* name : {"a", "b", "c"})
      meshes->addMesh(name);
   island.dynamicMeshes()["b"];
   // Drops the edge report and the three additions, leaving only what the buttons cause.
   stand->calls.clear();
   EXPECT_EQ("", meshes->getSelectedName());
   click(named<GuiControl>("GUI_I_RemoveDynamicMeshButton"));
   click(named<GuiControl>("GUI_I_ApplyDynamicMeshButton"));
   EXPECT_EQ(3u, meshes->getRows().size()) << "nothing selected, nothing done";

   // Selecting a row copies its name into the field and moves the keyboard focus there, ready for
   // a rename.
   meshes->getList()->selectRow(rowNamed(meshes, "b"));
   EXPECT_EQ("b", meshes->getSelectedName());
   EXPECT_EQ("b", meshes->getNameField()->getValue());
   EXPECT_TRUE(meshes->getNameField()->getEdit()->holdsFirstResponder());
   meshes->getTypeList()->setSelected(4);
   // Only the clash text is ruled out here, so other output on the error stream does not fail the
   // check.
   std::string boxes = boxesOf([&] { click(named<GuiControl>("GUI_I_ApplyDynamicMeshButton")); });
   EXPECT_EQ(std::string::npos, boxes.find("Invalid name")) << "its own name is no clash: " << boxes;
   // Kept as a pointer because the row is about to lose the name it is found by.
   auto* b = dynamic_cast<GuiIslandDynamicMesh*>(rowNamed(meshes, "b"));
   ASSERT_TRUE(b);
   EXPECT_EQ(4, b->mType);
   EXPECT_EQ(4, island.dynamicMeshes().at("b").type) << "the island's mesh took the type";

   // A refused Apply must change nothing at all: name and type are both new here, and b has to
   // keep its name and its type 4, not take the 6.
   meshes->getNameField()->setValue("c");
   meshes->getTypeList()->setSelected(6);
   boxes = boxesOf([&] { click(named<GuiControl>("GUI_I_ApplyDynamicMeshButton")); });
   EXPECT_EQ("Invalid name\nA dynamic mesh with this name already exists. Choose a unique one and retry apply.\n", boxes);
   EXPECT_EQ("b", b->getName());
   EXPECT_EQ(4, b->mType);

   // The list still shows the refused 6. Selecting a must replace it with 0, and going back to b
   // must bring 4, which proves the choice is read from the row.
   meshes->getList()->selectRow(rowNamed(meshes, "a"));
   EXPECT_EQ(0, meshes->getTypeList()->getSelected()) << "the row's type is shown";
   meshes->getList()->selectRow(b);
   EXPECT_EQ(4, meshes->getTypeList()->getSelected());
   // Apply accepts an empty name. The row stays selected, but its selected name now equals the
   // answer for no selection, so the Remove that follows does nothing.
   meshes->getNameField()->setValue("");
   click(named<GuiControl>("GUI_I_ApplyDynamicMeshButton"));
   EXPECT_EQ("", b->getName());
   click(named<GuiControl>("GUI_I_RemoveDynamicMeshButton"));
   EXPECT_EQ((Strings{"a|a", "|", "c|c"}), rowNames(meshes)) << "an empty name counts as no selection";

   meshes->getList()->selectRow(rowNamed(meshes, "c"));
   click(named<GuiControl>("GUI_I_RemoveDynamicMeshButton"));
   EXPECT_EQ((Strings{"a|a", "|"}), rowNames(meshes));
   // The particle pane has no rows in this test, so its move button needs no selection to reach
   // the editor.
   click(named<GuiControl>("GUI_I_MoveMeshButton"));
   click(named<GuiControl>("GUI_I_MovepSystemButton"));
   // Applying b to itself is still reported as a change from b to b. The trailing space in the
   // second entry is the empty new name. The clash with c and the Remove on the empty name left
   // nothing.
   const Strings expected = {"changeDynamicMeshName b b", "changeDynamicMeshName b ", "removeDynamicMesh c",
                             "toggleMoveMesh", "toggleMoveParticleSystem"};
   EXPECT_EQ(expected, stand->calls);
}

TEST_F(IslandControlPanelTest, PanesChangeTheirRowsWithoutAnEditorOrBesideAnObjectThatIsNone)
{
   // The name lookup finds this object, but it does not implement the pane editor's interface. The
   // panes have to check the type and not just that something was found.
   auto* impostor = new GuiControl;
   ASSERT_TRUE(impostor->registerObject(IslandEditorName));
   ASSERT_TRUE(makePanel());
   auto* meshes = named<GuiIslandCpDynamicMeshesContent>("GUI_I_DynamicMeshesContent");
   auto* particles = named<GuiIslandCpParticleEffectsContent>("GUI_I_ParticleEffectsContent");
   click(named<GuiControl>("GUI_I_AddDynamicMeshButton"));
   particles->addSystem("p", "E");
   particles->getList()->selectRow(rowNamed(particles, "p"));
   particles->getNameField()->setValue("q");
   click(named<GuiControl>("GUI_I_ApplypSystemButton"));
   // Nothing is compared after these clicks: passing means that none of them called into an object
   // of the wrong type.
   for (const char* button : {"GUI_I_SaveButton", "GUI_I_LoadIslandButton", "GUI_I_LoadIslandsFromFileButton",
                              "GUI_I_ComplementLoadIslandsButton", "GUI_I_EditModeButton",
                              "GUI_I_AutoDetectButton", "GUI_I_PreviewModeButton", "GUI_I_MoveMeshButton"})
      click(named<GuiControl>(button));
   EXPECT_EQ((Strings{"Unnamed_0|Unnamed_0"}), rowNames(meshes));
   EXPECT_EQ((Strings{"q|q"}), rowNames(particles));
   // From here the lookup finds nothing at all, so clearItems covers the case of no editor. The
   // fixture does not know this object, hence the deletion by hand.
   impostor->deleteObject();
   meshes->clearItems();
   EXPECT_TRUE(meshes->getRows().empty());
   EXPECT_TRUE(meshes->getList()->getRows().empty());
}

TEST_F(IslandControlPanelTest, PanelButtonsReachTheEditor)
{
   StandInIslandEditor* stand = makeEditor();
   ASSERT_TRUE(makePanel());
   auto* territory = named<GuiIslandCp>("GUI_I_IslandCp")->getTerritoryPane();
   ASSERT_TRUE(territory);
   EXPECT_EQ(Strings{"setEdge 0"}, stand->calls) << "the box reports its first state";
   EXPECT_FALSE(territory->getEdgeCheckBox()->isStateOn());
   stand->calls.clear();
   for (const char* button : {"GUI_I_SaveButton", "GUI_I_LoadIslandButton", "GUI_I_LoadIslandsFromFileButton",
                              "GUI_I_ComplementLoadIslandsButton", "GUI_I_EditModeButton",
                              "GUI_I_AutoDetectButton", "GUI_I_PreviewModeButton"})
      click(named<GuiControl>(button));
   // The box starts off, so one click turns it on and reports 1.
   click(named<GuiControl>("GUI_I_EdgeCheckbox"));
   const Strings expected = {"save", "openIsland", "loadFromFile", "complement", "toggleEditMode",
                             "autoDetect", "togglePreview", "setEdge 1"};
   EXPECT_EQ(expected, stand->calls);
   EXPECT_TRUE(named<GuiPopUpMenuCtrl>("GUI_I_IslandsMenu"));
   for (const char* field : {"GUI_I_ZoneName", "GUI_I_ZoneId", "GUI_I_SS", "GUI_I_ZoneLevel"})
      EXPECT_TRUE(named<GuiEditTextWithText>(field)) << field;
   EXPECT_FLOAT_EQ(200.0f, territory->getAutoDetectDistance());
   // The number is read past the leading space and up to the unit: " 35.5m" gives 35.5.
   territory->getDistanceField()->setText(" 35.5m");
   EXPECT_FLOAT_EQ(35.5f, territory->getAutoDetectDistance());
}

TEST_F(IslandControlPanelTest, SectionsStackAndTheTerritorySectionPushesTheOthers)
{
   GuiIslandCp* panel = makePanel();
   ASSERT_TRUE(panel);
   EXPECT_EQ(panel, Sim::findObject("GUI_I_IslandCp"));
   // Runs along as the expected top of the next section: each must begin where the one above ends,
   // without gap or overlap, and the final sum must be the panel's height.
   S32 y = 0;
   for (S32 i = 0; i < GuiIslandCp::SectionCount; ++i)
   {
      GuiCollapseCtrl* section = panel->getSection(GuiIslandCp::Section(i));
      ASSERT_TRUE(section) << i;
      EXPECT_EQ(y, section->getPosition().y) << i;
      EXPECT_EQ(i == 0 ? GuiCollapseCtrl::Expanded : GuiCollapseCtrl::Collapsed, section->getState()) << i;
      y += section->getExtent().y;
   }
   EXPECT_EQ(y, panel->getExtent().y);
   EXPECT_EQ("Territory properties", textOf(panel->getSection(GuiIslandCp::TerritorySection)->getTitle()));
   GuiCollapseCtrl* territory = panel->getSection(GuiIslandCp::TerritorySection);
   GuiCollapseCtrl* meshes = panel->getSection(GuiIslandCp::MeshesSection);
   GuiCollapseCtrl* particles = panel->getSection(GuiIslandCp::ParticlesSection);
   // Positions and height are taken before opening, so the test checks the shift and not fixed
   // places: if the section grows by n, both others must move down by n, and closing must bring
   // them back exactly.
   const S32 meshesY = meshes->getPosition().y;
   const S32 particlesY = particles->getPosition().y;
   const S32 collapsed = territory->getExtent().y;
   territory->toggle();
   const S32 grown = territory->getExtent().y - collapsed;
   EXPECT_GE(territory->getExtent().y, 410);
   EXPECT_EQ(meshesY + grown, meshes->getPosition().y);
   EXPECT_EQ(particlesY + grown, particles->getPosition().y);
   territory->toggle();
   EXPECT_EQ(meshesY, meshes->getPosition().y);
   EXPECT_EQ(particlesY, particles->getPosition().y);
}

TEST_F(IslandControlPanelTest, TerritoryPaneShowsAndGivesBackATerritory)
{
   // Put in place before the panel is made, because the pane reads its choices while being made.
   // The empty bonus and the spaces around Wood are there to test how entries are taken over.
   ScreenDataRoot::put("vexa/data/islands/islands.xml",
                       "<islands><island filename=\"isle\"/><bonus>Gold</bonus><bonus></bonus>"
                       "<bonus> Wood </bonus><ingredient>Salt</ingredient><climate_maps>north</climate_maps>"
                       "</islands>");
   GuiIslandCp* panel = makePanel();
   ASSERT_TRUE(panel);
   GuiIslandCpTerritoryContent* pane = panel->getTerritoryPane();
   ASSERT_TRUE(pane);
   GuiExPopUpMenuCtrl* bonus = pane->getList(GuiIslandCpTerritoryContent::BonusList)->getDropdown();
   // The blank choice comes first with id 0, then the entries in file order. The file's empty
   // bonus adds no second blank, so three elements give blank, Gold and Wood, the last with its
   // spaces kept.
   ASSERT_EQ(3u, bonus->getEntryCount());
   EXPECT_STREQ("", bonus->getTextById(0));
   EXPECT_STREQ("Gold", bonus->getTextById(1));
   EXPECT_STREQ(" Wood ", bonus->getTextById(2));
   // The file names no types; these choices do not come from it.
   EXPECT_EQ(5u, pane->getList(GuiIslandCpTerritoryContent::TypeList)->getDropdown()->getEntryCount());
   EXPECT_STREQ("ENABLED_GENERATED_MISSION",
                pane->getList(GuiIslandCpTerritoryContent::TypeList)->getDropdown()->getTextById(3));

   TerritoryDefinition shown = {true, {4}, 7, 9, "Moor", "moor.png", "Salt", "a comment", "north", " Wood ",
                                "wet", "CITY", "wind"};
   panel->showTerritory(&shown);
   TerritoryDefinition back = panel->getTerritory();
   // The pane does not hand back the edge flag or the neighbours, so the expected value is set to
   // their defaults before comparing.
   shown.isEdge = false;
   shown.neighbours.clear();
   // Flattens a territory to text, so that a failure prints the field that differs. Neighbours are
   // compared by count only.
   const auto fields = [](const TerritoryDefinition& t) {
      return Strings{t.isEdge ? "edge" : "", std::to_string(t.neighbours.size()), std::to_string(t.level),
                     std::to_string(t.maxLevel), t.name, t.icon, t.preferredIngredient, t.comment,
                     t.climateMaps, t.bonus, t.description, t.territoryType, t.sound};
   };
   EXPECT_EQ(fields(shown), fields(back));

   shown.bonus = "Silver";
   shown.territoryType = "city";
   panel->showTerritory(&shown);
   // Numbers are read from the front of the text: "12abc" gives 12, and an empty field gives 0.
   pane->getTextField(GuiIslandCpTerritoryContent::LevelField)->setValue("12abc");
   pane->getTextField(GuiIslandCpTerritoryContent::MaxLevelField)->setValue("");
   back = panel->getTerritory();
   EXPECT_EQ("", back.bonus) << "a text the list lacks shows the empty choice";
   EXPECT_EQ("", back.territoryType) << "choices compare with case";
   EXPECT_EQ(12, back.level);
   EXPECT_EQ(0, back.maxLevel);
   EXPECT_TRUE(pane->getTextField(GuiIslandCpTerritoryContent::NameField)->getEdit()->getEdit()->isActive());

   // Without a territory the fields are emptied as well as disabled. Leftover text from the one
   // shown before would make this differ from a default territory.
   panel->showTerritory(nullptr);
   back = panel->getTerritory();
   EXPECT_EQ(fields(TerritoryDefinition()), fields(back));
   for (S32 i = 0; i < GuiIslandCpTerritoryContent::FieldCount; ++i)
   {
      const auto field = GuiIslandCpTerritoryContent::Field(i);
      // Null for a field that is edited as text, which tells the loop which of the two kinds of
      // control to ask.
      if (GuiDropdownWithText* list = pane->getList(field))
         EXPECT_FALSE(list->getDropdown()->isActive()) << i;
      else
         EXPECT_FALSE(pane->getTextField(field)->getEdit()->getEdit()->isActive()) << i;
   }
   EXPECT_TRUE(pane->getEdgeCheckBox()->isActive()) << "buttons and the box stay";
}

TEST_F(IslandControlPanelTest, ChoicesWithoutAnIslandsFileOrWithoutItsEntries)
{
   GuiIslandCp* panel = makePanel();
   ASSERT_TRUE(panel);
   GuiIslandCpTerritoryContent* pane = panel->getTerritoryPane();
   // The panel is still made without the file. The list then stays fully empty, without even the
   // blank choice.
   EXPECT_FALSE(pane->loadChoices()) << "no islands file";
   EXPECT_EQ(0u, pane->getList(GuiIslandCpTerritoryContent::BonusList)->getDropdown()->getEntryCount());
   ScreenDataRoot::put("vexa/data/islands/islands.xml", "<islands><island filename=\"isle\"/></islands>");
   // A new pane reads the file put in place just above. With the file present but no matching
   // entries, each of the three lists holds the blank choice alone, so its count is 1 where it was
   // 0 without a file.
   GuiIslandCpTerritoryContent* fresh = new GuiIslandCpTerritoryContent;
   fresh->setExtent(Point2I(300, 410));
   ASSERT_TRUE(fresh->registerObject());
   root->addObject(fresh);
   for (auto list : {GuiIslandCpTerritoryContent::BonusList, GuiIslandCpTerritoryContent::IngredientList,
                     GuiIslandCpTerritoryContent::ClimateList})
   {
      ASSERT_EQ(1u, fresh->getList(list)->getDropdown()->getEntryCount()) << list;
      EXPECT_STREQ("", fresh->getList(list)->getDropdown()->getTextById(0));
   }
}
