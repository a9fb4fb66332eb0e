// The island connections editor on the lobby's island scene
// (tools/makeIslandShapes.py: territories 0 to 6, joints at (0, 0) and x
// -40, 0, 40 by y 20 and -20), registered as "GUI_Mainmenu" in an 800 x 600
// window, working in the test's own folder: its islands from the islands
// file, the mode table, connections by hand and by distance, the keys,
// placing a mesh in three clicks, the files it writes and reads, and the
// end of the process after a bad island.
#include "stormgild/tools/island/guiIslandConnections.h"

#include "islandToolsTestSupport.h"

#include "../../fileTestSupport.h"
#include "game/objects/tsStatic.h"
#include "gfx/materials/matInstance.h"
#include "gui/controls/guiPopUpCtrl.h"
#include "platform/platformInput.h"
#include "shapes/tsShape.h"
#include "stormgild/gui/buttons/guiCallbackButtons.h"
#include "stormgild/gui/frontend/guiEditTextWithText.h"
#include "stormgild/gui/lobby/island/guiTerritoryTooltip.h"
#include "stormgild/gui/lobby/island/island3D.h"
#include "stormgild/gui/lobby/island/lobbyRenderWindow.h"
#include "stormgild/tools/island/guiIslandCp.h"
#include "stormgild/tools/island/guiIslandCpPanes.h"
#include "stormgild/tools/island/island3DEdit.h"
#include "stormgild/tools/island/islandEditorLink.h"
#include "stormgild/utility/settingsManager.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>

using namespace islandToolsTest;

namespace
{
using Ids = std::vector<S32>;
using Pick = GuiIslandConnections::IslandPick;
// The tests build the whole editor in a recording window, feed it picks, keys and button calls
// instead of real input, and compare the zone data, the island's flags and the files written. Data
// starts in islands.xml, becomes one entry for each listed island, and gets shapes only while its
// island is the current one. Edits go into the entry's zone data, which outlives those shapes and
// from which they are built again. Files must be in place before the editor is created, and
// message boxes are answered through a console variable.
constexpr const char* Patria = "pve/patria";
constexpr const char* Island1 = "island1/island";

// The codes the editor wanted to end the process with, in order. Kept outside the fixture because
// the hook is a plain function; SetUp empties it.
std::vector<S32> gTerminations;
// Returns to the caller instead of ending the process, so the editor carries on with whatever
// follows the error.
void recordTermination(S32 code)
{
   gTerminations.push_back(code);
}

// The pick's material number is the territory's id. A default Pick, used throughout for a click or
// move beside the island, counts as a miss.
Pick hitAt(S32 territory, const Point3F& point = Point3F(0.0f, 0.0f, 0.0f))
{
   Pick pick;
   pick.hit = true;
   pick.material = territory;
   pick.point = point;
   return pick;
}

// Sets up the materials, the two islands, a mesh shape and the hooks that an editor needs, and
// tears them down again. At most one editor is tracked for each test.
class IslandConnectionsTest : public GeneratedIslandsScreenTest
{
protected:
   // The window and data root of the base class come first, since everything after it writes into
   // that root or runs scripts. The .dts extension is registered and the files are written before
   // the rescan that lets the resource manager find them.
   void SetUp() override
   {
      GeneratedIslandsScreenTest::SetUp();
      ResourceManager->registerExtension(".dts", constructTSShape);
      // The isObject checks matter because script objects can outlive a test, and a second one of
      // the same name must not be made.
      Con::evaluate("if (!isObject(MaterialPropertyMap)) new MaterialPropertyMap(MaterialPropertyMap);");
      for (int i = 0; i < 7; i++)
         Con::evaluatef("if (!isObject(IslandField%d)) new Material(IslandField%d) { mapTo = \"field_%d\"; };", i, i,
                        i);
      // The order here is the order of the menu: Patria is entry 0 and shown first, Island1 is
      // entry 1.
      writeIslands({Patria, Island1});
      // The dynamic meshes' first shape.
      ScreenDataRoot::copy(scene->path() + "/vexa/data/islands/pve/guard.dts",
                           "vexa/data/newShapes/world/campfire/campfire.dts");
      ScreenDataRoot::rescan();
      gTerminations.clear();
      // Must be set before an editor is created, because a bad island is reported while the editor
      // sets itself up.
      GuiIslandConnections::sTerminate = &recordTermination;
      // Questions are answered with Yes unless a test changes this, so no box waits for a user.
      Con::setVariable("$Platform::messageBoxAnswer", "Yes");
   }
   // The editor goes first, while its window, the data root and the termination hook still exist;
   // deleting it also writes the autosave file. A test that has deleted the editor itself leaves
   // the pointer null.
   void TearDown() override
   {
      if (editor)
         editor->deleteObject();
      GuiIslandConnections::sTerminate = nullptr;
      Con::setVariable("$Platform::messageBoxAnswer", "");
      // The settings manager is shared by the whole process, so an autosave switched on by one
      // test would otherwise carry over into the next.
      SettingsManager::getInstance()->set(GuiIslandConnections::AutosaveSetting, "false");
      GeneratedIslandsScreenTest::TearDown();
   }

   // Names are written in the given order and may repeat or lead to no shape, which the test of a
   // bad island uses.
   static void writeIslands(const std::vector<std::string>& names)
   {
      std::string text = "<islands>\n";
      for (const std::string& name : names)
         text += "  <island filename=\"" + name + "\"/>\n";
      ScreenDataRoot::put("vexa/data/islands/islands.xml", text + "</islands>\n");
   }

   // Registered under the name by which the panes and scripts look the editor up, then added to
   // the window's root. Returns null after a failed registration, and the half-made editor is
   // deleted here since nothing else owns it yet.
   GuiIslandConnections* makeEditor()
   {
      auto* made = new GuiIslandConnections;
      made->setExtent(Point2I(800, 600));
      if (!made->registerObject(IslandEditorName))
      {
         delete made;
         return nullptr;
      }
      root->addObject(made);
      editor = made;
      return made;
   }
   // An editor showing the first island of the menu.
   GuiIslandConnections* openEditor()
   {
      // The menu already has its first entry selected, so opening without a choice shows Patria.
      // Returns null when the editor could not be made.
      GuiIslandConnections* made = makeEditor();
      if (made)
         made->openIsland();
      return made;
   }
   // Takes the number printed on the key, so 8 becomes KEY_F1 + 7. The event goes straight to the
   // editor, not through the canvas and its focus.
   static bool pressKey(GuiIslandConnections* editor, S32 functionKey)
   {
      GuiEventInfo event;
      event.keyCode = U8(KEY_F1 + functionKey - 1);
      return editor->onKeyDown(event);
   }
   // Null both when no object has the name and when it is of another class.
   static GuiIslandCpDynamicMeshesContent* meshPane()
   {
      return dynamic_cast<GuiIslandCpDynamicMeshesContent*>(Sim::findObject("GUI_I_DynamicMeshesContent"));
   }
   template <class T> static T* named(const char* name) { return dynamic_cast<T*>(Sim::findObject(name)); }

   // Turns null by itself when the editor is deleted, so TearDown cannot delete it twice.
   SimObjectPtr<GuiIslandConnections> editor;
};
} // namespace

TEST_F(IslandConnectionsTest, SetUpListsTheIslandsAndShowsNoneUntilOneIsOpened)
{
   GuiIslandConnections* made = makeEditor();
   ASSERT_NE(nullptr, made);
   EXPECT_EQ(made, findIslandEditor()) << "the panes find it";
   EXPECT_EQ(Point2I(800, 600), made->getExtent());
   ASSERT_NE(nullptr, made->getView());
   EXPECT_EQ(Point2I(800, 600), made->getView()->getExtent());
   ASSERT_NE(nullptr, made->getPanel());
   // The panel is 300 wide and sits at the right edge of the window: 800 - 300 = 500.
   EXPECT_EQ(Point2I(500, 0), made->getPanel()->getPosition());
   EXPECT_EQ(300, made->getPanel()->getExtent().x);
   ASSERT_NE(nullptr, made->getTooltip());
   ASSERT_NE(nullptr, made->getSkySphere());
   EXPECT_EQ(Point3F(0.0f, 0.0f, -450.0f), made->getSkySphere()->getPosition());
   EXPECT_EQ(nullptr, made->getDisplayUnit()) << "no unit datablock here";

   ASSERT_EQ(2u, made->getIslands().size());
   EXPECT_EQ(Patria, made->getIslands()[0]->fileName);
   EXPECT_EQ(Island1, made->getIslands()[1]->fileName);
   for (const auto& entry : made->getIslands())
   {
      EXPECT_EQ(7u, entry->data.territories().size()) << entry->fileName << ": a territory per material";
      EXPECT_EQ(entry->fileName, entry->data.mFileName);
      // Listing an island reads its territories but leaves no shape behind; that waits for
      // openIsland.
      EXPECT_EQ(nullptr, static_cast<Island3DEdit*>(entry->island)) << "only the current island has shapes";
   }
   EXPECT_EQ(nullptr, made->getCurrent());
   auto* menu = named<GuiPopUpMenuCtrl>("GUI_I_IslandsMenu");
   ASSERT_NE(nullptr, menu);
   ASSERT_EQ(2u, menu->getEntryCount());
   EXPECT_STREQ(Island1, menu->getTextById(1));
   // The first entry is chosen in the menu although no island is open yet, which is what lets
   // openIsland work without a selection by hand.
   EXPECT_STREQ(Patria, menu->getText());
   EXPECT_TRUE(gTerminations.empty());

   made->openIsland();
   ASSERT_NE(nullptr, made->getCurrent());
   EXPECT_EQ(Patria, made->getCurrent()->fileName);
   ASSERT_NE(nullptr, made->getCurrentIsland());
   EXPECT_STREQ("vexa/data/islands/pve/patria.dts", made->getCurrentIsland()->mShapeName);
   EXPECT_NE(nullptr, static_cast<IslandBottom*>(made->getCurrent()->bottom));
   // Opened, every territory already has its tint: none, as nothing is
   // hovered, highlighted or selected yet (not the black of an unset tint).
   Island3DEdit* island = made->getCurrentIsland();
   // Without territories the loop below would pass without checking a thing.
   ASSERT_FALSE(island->getTerritoryIds().empty());
   for (S32 id : island->getTerritoryIds())
      if (MatInstance* material = island->getMaterialInstance(id))
      {
         // Both checks are needed: the override must have been set, and it must be fully
         // transparent.
         EXPECT_TRUE(material->hasColourOverride()) << id;
         EXPECT_EQ(0.0f, material->getColourOverride().alpha) << id;
      }
}

TEST_F(IslandConnectionsTest, ABadIslandEndsTheProcessWithAnErrorCode)
{
   // The bad name stands between two good ones, so the test sees what happens to the entries after
   // it.
   writeIslands({Patria, "nothere", Patria});
   ::testing::internal::CaptureStderr();
   // The message box's texts arrive on the error stream here, so the capture has to surround the
   // editor's creation.
   GuiIslandConnections* made = makeEditor();
   const std::string boxes = ::testing::internal::GetCapturedStderr();
   ASSERT_NE(nullptr, made);
   EXPECT_EQ((std::vector<S32>{1}), gTerminations) << "once, not with 0";
   EXPECT_NE(std::string::npos, boxes.find("Bad island definition in islands.xml")) << boxes;
   EXPECT_NE(std::string::npos, boxes.find("Unable to load defined island. Application will terminate.")) << boxes;
   // A name listed twice shows the first entry's island; both have data.
   ASSERT_EQ(3u, made->getIslands().size());
   // The bad island keeps its place without territories, so positions in this list still match the
   // file. The entry after it is loaded in full, since the recorded termination returned.
   EXPECT_EQ(0u, made->getIslands()[1]->data.territories().size());
   EXPECT_EQ(7u, made->getIslands()[2]->data.territories().size());
}

TEST_F(IslandConnectionsTest, ModesChangeByButtonsClicksAndKeys)
{
   GuiIslandConnections* made = openEditor();
   ASSERT_NE(nullptr, made);
   enum Action
   {
      EditButton,
      PreviewButton,
      MoveMeshButton,
      MoveParticlesButton,
      ClickTerritory,
      ClickNothing,
      F8,
      OpenIsland,
   };
   const struct
   {
      // The modes are 0 plain, 1 edit, 2 preview, 3 moving a mesh, 5 scaling it, 4 turning it and
      // 6 moving a particle system. Placing therefore runs 3, 5, 4, 0 and not in numerical order,
      // and a click beside the island advances it just as a hit does. Leaving preview by a click
      // needs a hit, and F8 leaves edit mode only.
      S32 from;
      Action action;
      S32 to;
   } cases[] = {
       {0, EditButton, 1},          {1, EditButton, 0},          {2, EditButton, 1},
       {6, EditButton, 1},          {0, PreviewButton, 2},       {2, PreviewButton, 0},
       {1, PreviewButton, 2},       {0, MoveMeshButton, 3},      {3, MoveMeshButton, 0},
       {5, MoveMeshButton, 3},      {0, MoveParticlesButton, 6}, {6, MoveParticlesButton, 0},
       {3, ClickTerritory, 5},      {5, ClickTerritory, 4},      {4, ClickTerritory, 0},
       {6, ClickTerritory, 0},      {3, ClickNothing, 5},        {6, ClickNothing, 0},
       {0, ClickTerritory, 1},      {0, ClickNothing, 0},        {2, ClickTerritory, 0},
       {2, ClickNothing, 2},        {1, ClickTerritory, 1},      {1, F8, 0},
       {0, F8, 0},                  {2, F8, 2},                  {1, OpenIsland, 0},
       {6, OpenIsland, 0},
   };
   for (const auto& c : cases)
   {
      // Each case sets its own start, so a failing one does not shift those after it.
      made->setMode(c.from);
      switch (c.action)
      {
      case EditButton: made->toggleEditMode(); break;
      case PreviewButton: made->togglePreview(); break;
      case MoveMeshButton: made->toggleMoveMesh(); break;
      case MoveParticlesButton: made->toggleMoveParticleSystem(); break;
      case ClickTerritory: made->mouseReleasedAt(hitAt(3)); break;
      case ClickNothing: made->mouseReleasedAt(Pick()); break;
      case F8: pressKey(made, 8); break;
      case OpenIsland: made->openIsland(); break;
      }
      EXPECT_EQ(c.to, made->getMode()) << "from " << c.from << " by action " << c.action;
   }
   // Scripts choose among the modes only.
   Con::evaluate("GUI_Mainmenu.setMode(2);");
   EXPECT_STREQ("2", Con::evaluate("return GUI_Mainmenu.getMode();"));
   // 7 and -1 lie just outside the range 0 to 6. A refused value leaves the mode at 2 and does not
   // fall back to 0.
   for (const char* wrong : {"7", "-1"})
   {
      Con::evaluatef("GUI_Mainmenu.setMode(%s);", wrong);
      EXPECT_EQ(2, made->getMode()) << wrong;
   }
   // The buttons show the mode.
   auto* edit = named<GuiCallbackBitmapButton>("GUI_I_EditModeButton");
   auto* preview = named<GuiCallbackButton>("GUI_I_PreviewModeButton");
   ASSERT_TRUE(edit && preview);
   // The mode is set directly and no button is pressed, so the buttons must follow the mode. At
   // most one of these two is down at a time.
   made->setMode(1);
   EXPECT_TRUE(edit->isPressed());
   EXPECT_FALSE(preview->isPressed());
   made->setMode(2);
   EXPECT_FALSE(edit->isPressed());
   EXPECT_TRUE(preview->isPressed());
}

TEST_F(IslandConnectionsTest, ClicksInEditModeToggleDirectedLinksOfTheEditedTerritory)
{
   GuiIslandConnections* made = openEditor();
   ASSERT_NE(nullptr, made);
   IslandZoneData* zone = made->getCurrentZoneData();
   Island3DEdit* island = made->getCurrentIsland();
   ASSERT_TRUE(zone && island);
   // The link exists before the first click, so the highlight after it must come from the zone
   // data.
   zone->addNeighbour(2, 0);
   zone->findTerritory(2)->name = "Vale";

   // The first click in plain mode picks the territory to edit and changes the mode; it links
   // nothing. Later clicks on others toggle links from 2.
   made->mouseReleasedAt(hitAt(2));
   EXPECT_EQ(1, made->getMode());
   EXPECT_EQ(2, island->getSelectedTerritory());
   EXPECT_EQ((Ids{0}), island->getHighlightedTerritories()) << "its neighbours light up";
   auto* name = named<GuiEditTextWithText>("GUI_I_ZoneName");
   ASSERT_NE(nullptr, name);
   ASSERT_NE(nullptr, made->getPanel()->getTerritoryPane());
   EXPECT_EQ("Vale", made->getPanel()->getTerritory().name) << "the pane shows the territory";

   // Adds the link from 2 to 3 only. Territory 3 gets no link back.
   made->mouseReleasedAt(hitAt(3));
   EXPECT_EQ((Ids{0, 3}), zone->getNeighbours(2));
   EXPECT_STREQ("0 3", Con::evaluate("return GUI_Mainmenu.getNeighbours(2);"));
   EXPECT_STREQ("2", Con::evaluate("return GUI_Mainmenu.getSelectedTerritory();"));
   EXPECT_EQ(Ids{}, zone->getNeighbours(3)) << "the other territory's list stays";
   EXPECT_EQ((Ids{0, 3}), island->getHighlightedTerritories());
   // Moving the mouse keeps the edited territory in edit mode.
   made->mouseMovedTo(Point2I(10, 10), hitAt(5));
   EXPECT_EQ(2, island->getSelectedTerritory());
   // The second click on 3 takes the link away again, leaving the 0 that was there before.
   made->mouseReleasedAt(hitAt(3));
   EXPECT_EQ((Ids{0}), zone->getNeighbours(2));
   made->mouseReleasedAt(hitAt(2));
   EXPECT_EQ((Ids{0}), zone->getNeighbours(2)) << "a click on itself does nothing";
   // 7 is a hit on a material with no territory, and the default pick is a miss. Neither may
   // create a link or a new territory record.
   made->mouseReleasedAt(hitAt(7));
   made->mouseReleasedAt(Pick());
   EXPECT_EQ((Ids{0}), zone->getNeighbours(2)) << "no territory, no link";

   // Leaving edit mode writes the pane into the territory, once.
   made->getPanel()->getTerritoryPane()->getTextField(GuiIslandCpTerritoryContent::NameField)->setValue("Hill");
   pressKey(made, 8);
   EXPECT_EQ(0, made->getMode());
   EXPECT_EQ("Hill", zone->findTerritory(2)->name);
   EXPECT_EQ((Ids{0}), zone->getNeighbours(2)) << "the links stay";
   EXPECT_EQ("", made->getPanel()->getTerritory().name) << "the pane is emptied";
   // Edit mode entered without a click shows no territory and writes none.
   made->setMode(1);
   made->setMode(0);
   EXPECT_EQ("Hill", zone->findTerritory(2)->name);

   // Links by hand are directed; a link from an unknown territory makes it.
   zone->addNeighbour(40, 2);
   ASSERT_NE(nullptr, zone->findTerritory(40));
   EXPECT_EQ((Ids{2}), zone->getNeighbours(40));
   EXPECT_EQ((Ids{0}), zone->getNeighbours(2));
}

TEST_F(IslandConnectionsTest, MovingTheMouseSelectsAndShowsTheTerritoryUnderIt)
{
   GuiIslandConnections* made = openEditor();
   ASSERT_NE(nullptr, made);
   IslandZoneData* zone = made->getCurrentZoneData();
   Island3DEdit* island = made->getCurrentIsland();
   ASSERT_TRUE(zone && island);
   zone->addNeighbour(1, 2);
   zone->addNeighbour(1, 4);
   zone->setEdge(1, true);
   auto* edge = named<GuiCallbackCheckBox>("GUI_I_EdgeCheckbox");
   ASSERT_NE(nullptr, edge);

   // The territory under the mouse is hovered and selected, which gives 1 + 8 = 9, and its
   // neighbours are highlighted.
   made->mouseMovedTo(Point2I(100, 200), hitAt(1));
   EXPECT_EQ(1, island->getSelectedTerritory());
   EXPECT_EQ((Ids{2, 4}), island->getHighlightedTerritories());
   EXPECT_EQ(9u, island->getEditFlags(1)) << "hovered and selected";
   EXPECT_TRUE(edge->isStateOn());
   EXPECT_TRUE(zone->isEdge(1)) << "the box reports the same value back";
   GuiTerritoryTooltip* tooltip = made->getTooltip();
   ASSERT_NE(nullptr, tooltip);
   // The tooltip stands 32 pixels to the right of the mouse, at the same height: 100 + 32 = 132.
   EXPECT_EQ(Point2I(132, 200), tooltip->getPosition());

   made->mouseMovedTo(Point2I(100, 200), Pick());
   EXPECT_EQ(-1, island->getSelectedTerritory()) << "a miss selects nothing";
   EXPECT_EQ(Ids{}, island->getHighlightedTerritories());
   // The box is emptied along with the panes, but this must not reach the zone as an edit, so
   // territory 1 is still an edge afterwards.
   EXPECT_FALSE(edge->isStateOn());
   EXPECT_TRUE(zone->isEdge(1));

   // In preview the edge territories stay dark: no highlights.
   made->setMode(2);
   EXPECT_EQ((Ids{1}), island->getHighlightedTerritories());
   // Outside preview this same move lit neighbours 2 and 4; here it only selects.
   made->mouseMovedTo(Point2I(100, 200), hitAt(1));
   EXPECT_EQ(Ids{}, island->getHighlightedTerritories());
   EXPECT_EQ(1, island->getSelectedTerritory());
}

TEST_F(IslandConnectionsTest, DetectionByDistanceGivesSymmetricLinksAndDropsTheOthers)
{
   GuiIslandConnections* made = openEditor();
   ASSERT_NE(nullptr, made);
   IslandZoneData* zone = made->getCurrentZoneData();
   ASSERT_NE(nullptr, zone);
   // Two links that detection has to remove: 4 and 6 are about 80 apart, and 2 is linked to
   // itself.
   zone->addNeighbour(4, 6);
   zone->addNeighbour(2, 2);
   // The joints are 40 apart in a row and column, a little more with
   // their heights; territory 0 lies in the middle, about 20 and 45 away.
   made->detectNeighbours(45.0f);
   EXPECT_EQ((Ids{0, 1, 3, 5}), zone->getNeighbours(2));
   EXPECT_EQ((Ids{0, 1, 5}), zone->getNeighbours(4)) << "the link by hand is gone";
   EXPECT_EQ((Ids{1, 2, 3, 4, 5, 6}), zone->getNeighbours(0));
   Island3DEdit* island = made->getCurrentIsland();
   ASSERT_NE(nullptr, island);
   // The measured distance is needed for the comparison at the limit, since 40 is only its rounded
   // value.
   const F32 exactly = island->getTerritoryDistance(1, 2);
   EXPECT_NEAR(40.0f, exactly, 0.01f);
   // Tells whether b is among a's neighbours. It looks at the zone on each call and so sees the
   // latest detection.
   auto lists = [zone](S32 a, S32 b) {
      const Ids& of = zone->getNeighbours(a);
      return std::find(of.begin(), of.end(), b) != of.end();
   };
   made->detectNeighbours(exactly);
   EXPECT_TRUE(lists(1, 2) && lists(2, 1)) << "exactly the distance counts";
   // One float step below the distance removes the link in both directions.
   made->detectNeighbours(std::nextafter(exactly, 0.0f));
   EXPECT_FALSE(lists(1, 2) || lists(2, 1));
   made->detectNeighbours(45.0f);
   // Every link must have its counterpart: if 2 lists 5, then 5 must list 2. Self-links are ruled
   // out as well.
   for (const auto& [id, territory] : zone->territories())
      for (S32 neighbour : territory.neighbours)
      {
         EXPECT_NE(id, neighbour);
         const Ids& back = zone->getNeighbours(neighbour);
         EXPECT_NE(back.end(), std::find(back.begin(), back.end(), id)) << neighbour << " lacks " << id;
      }

   // Auto Detect asks first and takes the pane's distance (200 at first).
   Con::setVariable("$Platform::messageBoxAnswer", "No");
   made->autoDetect();
   EXPECT_EQ((Ids{0, 1, 3, 5}), zone->getNeighbours(2)) << "No changes nothing";
   Con::setVariable("$Platform::messageBoxAnswer", "Yes");
   made->autoDetect();
   // 200 spans the whole island, so 2 is linked to all six others, even to 4 and 6, which 45 left
   // out.
   EXPECT_EQ((Ids{0, 1, 3, 4, 5, 6}), zone->getNeighbours(2));
}

TEST_F(IslandConnectionsTest, FunctionKeysLightTerritoriesByModeAndF8LeavesEditMode)
{
   GuiIslandConnections* made = openEditor();
   ASSERT_NE(nullptr, made);
   IslandZoneData* zone = made->getCurrentZoneData();
   Island3DEdit* island = made->getCurrentIsland();
   ASSERT_TRUE(zone && island);
   // Gives 0 and 2 links of their own and 4 and 6 an ingredient. F5 lights those without outgoing
   // links: 1 and 3 are lit although something links to them, and only 0 and 2 stay dark. F6
   // lights those with an ingredient, 4 and 6.
   zone->addNeighbour(0, 1);
   zone->addNeighbour(2, 3);
   zone->findTerritory(4)->preferredIngredient = "Salt";
   zone->findTerritory(6)->preferredIngredient = "Iron";
   const struct
   {
      S32 mode;
      S32 key;
      // The keys replace the highlights and do not toggle them. Territory 5 stays lit after F5
      // because it has no links, and goes dark after F6 because it has no ingredient.
      Ids lit; // after the key, from territory 5 lit before
      S32 modeAfter;
   } cases[] = {
       {0, 5, {1, 3, 4, 5, 6}, 0}, {2, 5, {1, 3, 4, 5, 6}, 2}, {3, 5, {1, 3, 4, 5, 6}, 3},
       {0, 6, {4, 6}, 0},          {6, 6, {4, 6}, 6},          {1, 5, {5}, 0},
       {1, 6, {5}, 0},             {1, 8, {}, 0},              {0, 8, {5}, 0},
       {2, 8, {5}, 2},
   };
   for (const auto& c : cases)
   {
      made->setMode(c.mode);
      // This call toggles, so 5 must be dark before it. The clearing at the end of each round
      // guarantees that.
      island->highlightTerritory(5);
      pressKey(made, c.key);
      // F5 and F6 in edit mode do nothing: the mode is left only to check.
      EXPECT_EQ(c.lit, island->getHighlightedTerritories()) << "mode " << c.mode << ", F" << c.key;
      // Done after the highlights were compared, because leaving edit mode clears them, as the row
      // with F8 in mode 1 shows.
      if (c.mode == 1 && c.key != 8)
         made->setMode(0);
      EXPECT_EQ(c.modeAfter, made->getMode()) << "mode " << c.mode << ", F" << c.key;
      island->clearHighlights();
   }
}

TEST_F(IslandConnectionsTest, ThreeClicksPlaceAMeshAndStoreItsTransform)
{
   GuiIslandConnections* made = openEditor();
   ASSERT_NE(nullptr, made);
   IslandZoneData* zone = made->getCurrentZoneData();
   GuiIslandCpDynamicMeshesContent* pane = meshPane();
   ASSERT_TRUE(zone && pane);
   pane->addMesh("Tower");
   DynamicMeshDefinition* mesh = zone->findMesh("Tower");
   ASSERT_NE(nullptr, mesh);
   // A weak pointer: it turns null when the shape is deleted, which the island switch below relies
   // on.
   SimObjectPtr<TSStatic> shape = mesh->object;
   ASSERT_TRUE(shape) << "the pane's row made the mesh's shape";
   // The mode can be entered without a mesh to move, and then there is nothing placed. The mode is
   // reset so that the next toggle enters it again and does not leave it.
   made->toggleMoveMesh();
   EXPECT_EQ(nullptr, made->getPlacedMesh()) << "no row selected";
   made->setMode(0);
   pane->getList()->selectRow(pane->getRows()[0]);
   made->toggleMoveMesh();
   EXPECT_EQ(static_cast<TSStatic*>(shape), made->getPlacedMesh());

   // Only x and y come from the pick. Its height of 3 is dropped and z stays 0, both in the shape
   // and in the record.
   made->mouseMovedTo(Point2I(400, 300), hitAt(2, Point3F(12.0f, -7.0f, 3.0f)));
   made->mouseMovedTo(Point2I(420, 300), Pick()); // a miss moves nothing
   // A hit on a material without a territory is ignored like a miss, so the mesh stays at (12,
   // -7).
   made->mouseMovedTo(Point2I(430, 300), hitAt(1000, Point3F(50.0f, 50.0f, 0.0f)));
   EXPECT_EQ(Point3F(12.0f, -7.0f, 0.0f), shape->getPosition());
   EXPECT_FLOAT_EQ(12.0f, mesh->x);
   EXPECT_FLOAT_EQ(-7.0f, mesh->y);
   EXPECT_FLOAT_EQ(0.0f, mesh->z);
   made->mouseReleasedAt(hitAt(2));
   EXPECT_EQ(5, made->getMode());

   // While scaling, only the mouse's x counts and no hit is needed. The left edge gives 0.1 and
   // not 0, which keeps the mesh from vanishing.
   made->mouseMovedTo(Point2I(0, 300), Pick());
   EXPECT_FLOAT_EQ(0.1f, mesh->scale) << "the left edge";
   made->mouseMovedTo(Point2I(200, 300), Pick());
   // A quarter of the 800 pixels gives 4. Record and shape are changed together.
   EXPECT_FLOAT_EQ(4.0f, mesh->scale);
   EXPECT_FLOAT_EQ(4.0f, shape->getScale().x);
   made->mouseReleasedAt(Pick());
   EXPECT_EQ(4, made->getMode());

   // Turning again reads the mouse's x alone, so the position and scale fixed by the earlier
   // clicks stay.
   made->mouseMovedTo(Point2I(100, 300), Pick());
   EXPECT_NEAR(2.0f, mesh->rotation, 1e-5) << "100 of 800 pixels: 2 radians";
   EXPECT_EQ(Point3F(12.0f, -7.0f, 0.0f), shape->getPosition()) << "turned in place";
   made->mouseReleasedAt(Pick());
   EXPECT_EQ(0, made->getMode());
   EXPECT_EQ(nullptr, made->getPlacedMesh());
   // Back in plain mode, a hit at (1, 1) must leave the finished transform untouched.
   made->mouseMovedTo(Point2I(300, 300), hitAt(2, Point3F(1.0f, 1.0f, 0.0f)));
   EXPECT_FLOAT_EQ(12.0f, mesh->x) << "placed";
   EXPECT_FLOAT_EQ(4.0f, mesh->scale);
   EXPECT_NEAR(2.0f, mesh->rotation, 1e-5);

   // Another island's switch takes the shape away; coming back makes it
   // again from the record.
   auto* menu = named<GuiPopUpMenuCtrl>("GUI_I_IslandsMenu");
   ASSERT_NE(nullptr, menu);
   // Choosing in the menu only selects. The switch happens in openIsland, which deletes the old
   // island's shapes but keeps its records.
   menu->setSelected(1);
   made->openIsland();
   EXPECT_FALSE(shape) << "deleted with the island";
   EXPECT_EQ(Island1, made->getCurrent()->fileName);
   menu->setSelected(0);
   made->openIsland();
   // The record is looked up again after the round trip, and its shape is a new object that must
   // have taken position and scale from it.
   mesh = made->getCurrentZoneData()->findMesh("Tower");
   ASSERT_NE(nullptr, mesh);
   ASSERT_TRUE(mesh->object);
   EXPECT_EQ(Point3F(12.0f, -7.0f, 0.0f), mesh->object->getPosition());
   EXPECT_FLOAT_EQ(4.0f, mesh->object->getScale().x);
   // The pane's rows follow the island that is open, so the mesh is listed once and not a second
   // time.
   ASSERT_EQ(1u, meshPane()->getRows().size());
   EXPECT_EQ("Tower", meshPane()->getRows()[0]->getName());
}

TEST_F(IslandConnectionsTest, AutosaveComesOnFrame1001AndThenEvery1000WhileTheSettingIsOn)
{
   ScreenDataRoot::put("vexa/prefs/autosave.xml",
                       "<settings><tool><islandautosave>true</islandautosave></tool></settings>");
   // The resource manager finds the new file only after a rescan, and the setting must be on
   // before the frames are counted.
   ScreenDataRoot::rescan();
   ASSERT_TRUE(SettingsManager::getInstance()->loadSettings("vexa/prefs/autosave.xml"));
   GuiIslandConnections* made = openEditor();
   ASSERT_NE(nullptr, made);
   const char* file = GuiIslandConnections::AutosaveFile;
   // Frames are advanced by direct calls, so the count does not depend on time or drawing.
   for (S32 frame = 1; frame <= 1000; ++frame)
      made->updateFrame();
   EXPECT_FALSE(std::filesystem::exists(file)) << "not before frame 1001";
   made->updateFrame();
   EXPECT_TRUE(std::filesystem::exists(file)) << "frame 1001";
   // The frame that saves sets the counter to 1, not 0. Counting on from there, frame 2000 brings
   // it to 1000 and frame 2001 saves again.
   EXPECT_EQ(1, made->getFrameCounter());
   // The file is removed after each save, so its return proves a new one.
   std::filesystem::remove(file);
   for (S32 frame = 1002; frame <= 2000; ++frame)
      made->updateFrame();
   EXPECT_FALSE(std::filesystem::exists(file));
   made->updateFrame();
   EXPECT_TRUE(std::filesystem::exists(file)) << "frame 2001";
   std::filesystem::remove(file);

   SettingsManager::getInstance()->set(GuiIslandConnections::AutosaveSetting, "false");
   for (S32 frame = 2002; frame <= 3001; ++frame)
      made->updateFrame();
   EXPECT_FALSE(std::filesystem::exists(file)) << "setting off";
   // Frame 3001 would have been the next save. The counter starts over there as usual, so
   // switching the setting on later keeps the same rhythm.
   EXPECT_EQ(1, made->getFrameCounter()) << "counted on all the same";
}

TEST_F(IslandConnectionsTest, ClosingWritesTheAutosaveOfEveryIsland)
{
   GuiIslandConnections* made = openEditor();
   ASSERT_NE(nullptr, made);
   // One change is made to the open island and one to an island that was never opened, so both
   // kinds have to be written.
   made->getCurrentZoneData()->addNeighbour(1, 2);
   made->getIslands()[1]->data.mName = "Second";
   // Deleting the editor writes the file, whatever the autosave setting says. From here on made
   // must not be used, and the fixture's own pointer is null.
   made->deleteObject();
   const ZoneDefinitionFile file = readZoneDefinitions(GuiIslandConnections::AutosaveFile);
   ASSERT_EQ(2u, file.zones.size());
   EXPECT_EQ(Patria, file.zones[0].fileName);
   EXPECT_EQ((Ids{2}), file.zones[0].territories->at(1).neighbours);
   // All seven territories are written, not only the one with a link.
   EXPECT_EQ(7u, file.zones[0].territories->size());
   EXPECT_EQ(Island1, file.zones[1].fileName);
   EXPECT_EQ("Second", file.zones[1].name);
}

TEST_F(IslandConnectionsTest, SaveAsksAndWritesTheConnectionsThatLoadingBringsBack)
{
   GuiIslandConnections* made = openEditor();
   ASSERT_NE(nullptr, made);
   IslandZoneData* zone = made->getCurrentZoneData();
   zone->addNeighbour(1, 2);
   zone->setEdge(3, true);
   zone->mLevel = 4;
   const char* file = GuiIslandConnections::ConnectionsFile;
   // Declining must leave the disk untouched, so this comes first, while the file does not exist
   // yet.
   Con::setVariable("$Platform::messageBoxAnswer", "No");
   made->save();
   EXPECT_FALSE(std::filesystem::exists(file));
   Con::setVariable("$Platform::messageBoxAnswer", "Yes");
   made->save();
   ASSERT_TRUE(std::filesystem::exists(file));
   const ZoneDefinitionFile saved = readZoneDefinitions(file);
   ASSERT_EQ(2u, saved.zones.size());
   EXPECT_EQ((Ids{2}), saved.zones[0].territories->at(1).neighbours);
   EXPECT_TRUE(saved.zones[0].territories->at(3).isEdge);
   EXPECT_EQ(4, saved.zones[0].level);

   // Changes after the save go when the file is loaded (Yes only).
   zone->addNeighbour(1, 5);
   zone->mLevel = 9;
   Con::setVariable("$Platform::messageBoxAnswer", "No");
   made->loadFromFile();
   EXPECT_EQ((Ids{2, 5}), made->getCurrentZoneData()->getNeighbours(1));
   Con::setVariable("$Platform::messageBoxAnswer", "Yes");
   // Loading opens the island again, so the zone data is asked of the editor from here on and not
   // taken from the pointer fetched at the top.
   made->loadFromFile();
   ASSERT_NE(nullptr, made->getCurrent());
   EXPECT_EQ(Patria, made->getCurrent()->fileName) << "the menu's island is opened again";
   EXPECT_EQ((Ids{2}), made->getCurrentZoneData()->getNeighbours(1));
   EXPECT_EQ(4, made->getCurrentZoneData()->mLevel);

   // Complement takes five fields of the territories the file has.
   writeFileText(GuiIslandConnections::ComplementsFile,
                       "<battlemap><zone filename=\"pve/patria\" id=\"1\" name=\"x\" soulshards=\"0\" level=\"0\">"
                       "<territory id=\"1\" isedge=\"true\"><name>North</name><level>3</level></territory>"
                       "</zone></battlemap>");
   made->complement();
   const TerritoryDefinition* north = made->getCurrentZoneData()->findTerritory(1);
   ASSERT_NE(nullptr, north);
   EXPECT_EQ("North", north->name);
   EXPECT_EQ(3, north->level);
   EXPECT_TRUE(north->isEdge);
   // The link survives although the file lists none.
   EXPECT_EQ((Ids{2}), north->neighbours);
   EXPECT_EQ(4, made->getCurrentZoneData()->mLevel) << "the header stays";
}

TEST_F(IslandConnectionsTest, ZoneFieldsShowTheHeaderUnlessTypedIn)
{
   GuiIslandConnections* made = openEditor();
   ASSERT_NE(nullptr, made);
   IslandZoneData* zone = made->getCurrentZoneData();
   zone->mName = "Ashen Isle";
   zone->mSoulShards = 12;
   // Each frame copies the header's values into the fields, so a change made in the data shows
   // without any further call.
   made->updateFrame();
   auto* name = named<GuiEditTextWithText>("GUI_I_ZoneName");
   auto* shards = named<GuiEditTextWithText>("GUI_I_SS");
   ASSERT_TRUE(name && shards);
   EXPECT_EQ("Ashen Isle", name->getValue());
   EXPECT_EQ("12", shards->getValue());
   ASSERT_NE(nullptr, shards->getEdit());
   // The keyboard focus turns the direction round: while the field holds it, the frame reads the
   // text into the header and leaves the text alone.
   shards->getEdit()->makeFirstResponder(true);
   ASSERT_TRUE(shards->getEdit()->holdsFirstResponder());
   shards->setValue("7x");
   made->updateFrame();
   EXPECT_EQ(7, zone->mSoulShards) << "read as atoi";
   EXPECT_EQ("7x", shards->getValue()) << "the text being typed stays";
   // Clearing the panes takes the focus away, so the next frame writes the stored 7 over the typed
   // "7x".
   made->clearPanes();
   EXPECT_FALSE(shards->getEdit()->holdsFirstResponder());
   made->updateFrame();
   EXPECT_EQ("7", shards->getValue());
}

TEST_F(IslandConnectionsTest, PanesAddRenameAndRemoveTheIslandsItemsAndPlaceAParticleSystem)
{
   GuiIslandConnections* made = openEditor();
   ASSERT_NE(nullptr, made);
   IslandZoneData* zone = made->getCurrentZoneData();
   GuiIslandCpDynamicMeshesContent* meshes = meshPane();
   auto* particles = named<GuiIslandCpParticleEffectsContent>("GUI_I_ParticleEffectsContent");
   ASSERT_TRUE(zone && meshes && particles);

   meshes->addMesh("A");
   meshes->addMesh("B");
   SimObjectPtr<TSStatic> a = zone->findMesh("A")->object;
   ASSERT_TRUE(a);
   // Selecting a row decides what Apply and Remove act on. The second row is B, in the order of
   // adding.
   meshes->getList()->selectRow(meshes->getRows()[1]);
   meshes->getNameField()->setValue("C");
   meshes->pressApply();
   EXPECT_EQ(nullptr, zone->findMesh("B"));
   ASSERT_NE(nullptr, zone->findMesh("C"));
   EXPECT_TRUE(zone->findMesh("C")->object) << "the shape goes with the record";
   // A is still the first row after the rename of B.
   meshes->getList()->selectRow(meshes->getRows()[0]);
   meshes->pressRemove();
   EXPECT_EQ(nullptr, zone->findMesh("A"));
   EXPECT_FALSE(a) << "removed with its shape";
   // A rename onto a name in use keeps that record and drops the other's shape.
   SimObjectPtr<TSStatic> c = zone->findMesh("C")->object;
   made->addDynamicMesh("D");
   // Both names have a shape here. The one that was C before must be the one left, so the pointer
   // taken above is compared and not just the name.
   made->changeDynamicMeshName("D", "C");
   EXPECT_EQ(static_cast<TSStatic*>(c), zone->findMesh("C")->object);
   EXPECT_EQ(nullptr, zone->findMesh("D"));
   EXPECT_EQ(1u, zone->dynamicMeshes().size());

   // An emitter name that nothing defines is accepted and kept in the record. With no name typed,
   // the new system is called "Unnamed_0".
   particles->getEmitterField()->setValue("NoSuchEmitter");
   particles->pressAdd();
   ParticleSystemDefinition* system = zone->findParticleSystem("Unnamed_0");
   ASSERT_NE(nullptr, system);
   EXPECT_EQ("NoSuchEmitter", system->emitter);
   // Holding the shared effect lets the test check that the editor moves this very object and not
   // a copy.
   std::shared_ptr<IslandEmitterRecord> effect = system->effect;
   ASSERT_TRUE(effect);
   particles->getList()->selectRow(particles->getRows()[0]);
   made->toggleMoveParticleSystem();
   EXPECT_EQ(6, made->getMode());
   EXPECT_EQ(effect, made->getPlacedEffect());
   // The miss comes before the hit and must neither move the effect nor end the mode. As with a
   // mesh, the hit's x and y are used and its height of 2 becomes 0.
   made->mouseMovedTo(Point2I(10, 10), Pick());
   made->mouseMovedTo(Point2I(10, 10), hitAt(4, Point3F(5.0f, 6.0f, 2.0f)));
   EXPECT_EQ(Point3F(5.0f, 6.0f, 0.0f), effect->position);
   system = zone->findParticleSystem("Unnamed_0");
   EXPECT_EQ(Point3F(5.0f, 6.0f, 0.0f), Point3F(system->x, system->y, system->z));
   // A particle system has no scale or turn to set, so one click finishes it, even beside the
   // island.
   made->mouseReleasedAt(Pick());
   EXPECT_EQ(0, made->getMode());
   EXPECT_EQ(nullptr, made->getPlacedEffect());
   particles->getNameField()->setValue("Smoke");
   particles->pressApply();
   ASSERT_NE(nullptr, zone->findParticleSystem("Smoke"));
   // The rename moves the whole record, so the place given by the mouse is kept.
   EXPECT_FLOAT_EQ(5.0f, zone->findParticleSystem("Smoke")->x);
   // No row is selected again here: the renamed one stays selected after Apply, and Remove acts on
   // it.
   particles->pressRemove();
   EXPECT_TRUE(zone->particleSystems().empty());
}
