// The battle view's selection on a fake scene (a top-down projection of
// 10 pixels per world unit on a 1000 x 1000 screen): the drag box and click
// rules, the exact scripts each step runs, in order, the control groups and
// a script that deletes a squad while it is being selected.
#include "fakeSelectionScene.h"
#include "../unit/soldierWorld.h"

#include "console/simObjects/simSet.h"
#include "stormgild/battleview/groupManager.h"
#include "stormgild/gameserver/thaumarchsConnection.h"
#include "stormgild/battleview/selection.h"
#include "stormgild/unit/squad/squad.h"
#include "stormgild/unit/squad/squadHooks.h"

#include <fstream>
#include <sstream>

using namespace Thaumarchs;

namespace
{
// A building (never registered) owned by the local player or not.
class BuildingProbe : public Building
{
public:
   // Owner 0 is the same number that the tests give their own squads as team; 5 stands for
   // somebody else.
   explicit BuildingProbe(bool local) { mOwnerId = local ? 0 : 5; }
};

class SelectionTest : public SoldierWorld
{
protected:
   // The script functions defined here stay for the whole suite, so a test that redefines one has
   // to put it back before it ends.
   static void SetUpTestSuite()
   {
      SoldierWorld::SetUpTestSuite();
      // Each script the selection runs leaves one line in $log; a unit's
      // ghost id reads as its object id, so the lines name the unit.
      eval("function Unit::getGhostID(%this) { return %this; }"
           "function commandToServer(%name, %a) { $log = $log @ getTaggedString(%name) SPC %a @ \"|\"; }"
           "function resetAllAbilityShortcuts(%n) { $log = $log @ \"resetAll \" @ %n @ \"|\"; }"
           "function PlayGui::refreshSelectionDisplay(%this) { $log = $log @ \"refresh|\"; }"
           "function PlayGui::resetAllAbilityShortcuts(%this, %n) { $log = $log @ \"reset \" @ %n @ \"|\"; }"
           "function PlayGui::setupAllAbilityShortcuts(%this, %n) { $log = $log @ \"setup \" @ %n @ \"|\"; }");
   }
   void SetUp() override
   {
      // The PlayGui:: functions above need an object of that name to be called on; an empty
      // ScriptObject is enough.
      keep(Sim::findObject(eval("return new ScriptObject(PlayGui);").c_str()));
      // Script globals outlive a test, so the limit of twelve and an empty log are set afresh each
      // time.
      eval("$MaxSquadsSelectable = 12; $log = \"\"; $AttackButtonPressed = false;");
      selection = std::make_unique<Selection>(&scene);
      // Squad hooks and the group manager's script functions reach the selection through this
      // active pointer, not through the fixture.
      Selection::setActive(selection.get());
   }
   void TearDown() override
   {
      // The active pointer is cleared before the selection is destroyed, so that nothing reaches a
      // dead one while the base class takes the squads down.
      Selection::setActive(nullptr);
      selection.reset();
      SoldierWorld::TearDown();
   }
   // A squad of one soldier at (x, y) of team, with its order number.
   Squad* squadAt(F32 x, F32 y, S32 team, S32 order)
   {
      // The scene keeps squads in the order they are made, while the display order decides how
      // selected squads are sorted; tests give the two different orders to tell them apart.
      Squad* squad = makeSquad();
      makeSoldier(Point3F(x, y, 0.0f), squad)->setTeam(team);
      squad->setDisplayOrder(order);
      scene.squads.push_back(squad);
      return squad;
   }
   // The commands name a squad by its first unit's ghost id, which here is that unit's object id,
   // so this is the text to expect in the log.
   static std::string first(Squad* squad) { return std::to_string(squad->getUnits().front()->getId()); }
   // Reading empties the log, so each call returns what was run since the one before; tests also
   // call it just to drop earlier lines.
   static std::string log()
   {
      std::string text = eval("return $log;");
      eval("$log = \"\";");
      return text;
   }
   // The drag set is filled by collectDragBox, not by the moves, so it has to run between the last
   // move and the release that selects from it.
   void drag(Point2I from, Point2I to, U8 modifiers = 0)
   {
      selection->onMouseDown(from);
      selection->updateDrag(to);
      selection->collectDragBox();
      selection->onMouseUp(to, modifiers, 1);
   }
   // The unit under the pointer is set by hand, as pick and as hover, so the point does not
   // matter. Press and release share it, which keeps this below the drag threshold.
   void click(Squad* squad, U8 modifiers = 0)
   {
      scene.picked = squad->getUnits().front();
      selection->setHoverObject(scene.picked);
      Point2I at(10, 10);
      selection->onMouseDown(at);
      selection->onMouseUp(at, modifiers, 1);
   }
   std::vector<Squad*> selected() const { return selection->getSelectedSquads(); }

   FakeScene scene;
   std::unique_ptr<Selection> selection;
};

TEST_F(SelectionTest, ABoxOverFifteenOwnSquadsSelectsTheFirstTwelveSortedWithThePartTexts)
{
   std::vector<Squad*> squads;
   // The squads stand at pixels 50 to 750, all inside the box, and their order numbers fall from
   // 100 to 86, so the scene's order is the reverse of the sorted one.
   for (S32 i = 0; i < 15; ++i)
      squads.push_back(squadAt(5.0f + 5.0f * F32(i), 5.0f, 0, 100 - i));
   drag(Point2I(0, 0), Point2I(999, 999));
   // The limit takes squads 0 to 11 in scene order, and sorting turns them round. Skipping three
   // from the back leaves out 14, 13 and 12, so the list runs from 11 (order 89) down to 0 (order
   // 100).
   std::vector<Squad*> expected(squads.rbegin() + 3, squads.rend());
   EXPECT_EQ(expected, selected());
   std::string adds;
   for (S32 i = 0; i < 12; ++i)
      adds += "AddToSelection " + first(squads[i]) + "|";
   // The adds go out in scene order although the result is sorted. ClearSelection has a space
   // after it because the logging function joins name and argument with one even when there is no
   // argument. The shortcuts are reset once with the old count and set up once with the new one,
   // not once per squad.
   EXPECT_EQ("reset 0|resetAll 0|ClearSelection |refresh|" + adds + "refresh|refresh|setup 12|", log());
   EXPECT_TRUE(SquadHooks::get().isSelected(*squads[0]));
   // Squad 14 was inside the box but past the limit, so the hooks must not report it as selected.
   EXPECT_FALSE(SquadHooks::get().isSelected(*squads[14]));
}

TEST_F(SelectionTest, DragBoxesTakeOwnSquadsOnlyOneEnemyAndShiftTogglesOff)
{
   Squad* ownA = squadAt(5, 5, 0, 1);
   Squad* ownB = squadAt(10, 5, 0, 2);
   Squad* enemyA = squadAt(5, 50, 1, 3);
   Squad* enemyB = squadAt(10, 50, 1, 4);
   drag(Point2I(0, 0), Point2I(999, 999));
   EXPECT_EQ((std::vector<Squad*>{ownA, ownB}), selected()) << "own and enemy: own only";
   // The enemies stand at pixel row 500 and the own squads at row 50, so a box that starts at row
   // 400 holds enemies alone.
   drag(Point2I(0, 400), Point2I(999, 999));
   EXPECT_EQ((std::vector<Squad*>{enemyA}), selected()) << "only enemies: one";
   (void)enemyB;
   drag(Point2I(0, 0), Point2I(999, 999));
   // Drops the lines of the drags so far; the next comparison covers the shift drag by itself.
   log();
   drag(Point2I(0, 0), Point2I(999, 999), SI_LSHIFT);
   EXPECT_TRUE(selected().empty()) << "shift over selected squads deselects";
   // Unlike a box that adds, this removes squads one at a time, each with its own reset and setup.
   // The counts go from 2 to 1 to 0; the first reset and the last setup belong to the drag as a
   // whole.
   EXPECT_EQ("reset 2|reset 2|RemoveFromSelection " + first(ownA) + "|refresh|setup 1|reset 1|RemoveFromSelection " +
                first(ownB) + "|refresh|setup 0|refresh|refresh|setup 0|",
             log());
   // With one of the two selected, the box no longer holds selected squads alone, so shift adds
   // ownB instead of taking ownA out.
   selection->selectSquad(ownA);
   drag(Point2I(0, 0), Point2I(999, 999), SI_LSHIFT);
   EXPECT_EQ((std::vector<Squad*>{ownA, ownB}), selected()) << "shift over a mix adds the missing";
}

TEST_F(SelectionTest, ShiftClickOnAnEnemyDoesNothingAndAPlainClickReplaces)
{
   Squad* own = squadAt(5, 5, 0, 1);
   Squad* enemy = squadAt(50, 50, 1, 2);
   // A plain click clears first and then adds, even when nothing was selected, which is why
   // ClearSelection stands in the log before the add.
   click(own);
   EXPECT_TRUE(selection->friendlySelected());
   EXPECT_EQ("resetAll 0|ClearSelection |refresh|reset 0|AddToSelection " + first(own) +
                "|refresh|setup 1|refresh|setup 1|",
             log());
   click(enemy, SI_LSHIFT);
   EXPECT_EQ((std::vector<Squad*>{own}), selected());
   EXPECT_EQ("refresh|setup 1|", log()) << "the display refresh only";
   click(enemy);
   EXPECT_EQ((std::vector<Squad*>{enemy}), selected());
   EXPECT_FALSE(selection->friendlySelected());
   // Own and enemy squads do not mix: adding an own squad with shift while an enemy is selected
   // replaces the enemy.
   click(own, SI_LSHIFT);
   EXPECT_EQ((std::vector<Squad*>{own}), selected());
}

TEST_F(SelectionTest, AFourPixelMoveIsAClickAndABoxUnderFiveByFiveTakesNone)
{
   Squad* own = squadAt(5, 5, 0, 1);
   Squad* other = squadAt(50, 50, 0, 2);
   // Each case is an offset from the press at (100, 100). The threshold is taken per axis, not as
   // a distance: (4, 4) is about 5.7 pixels long and still a click, while (5, 0) is a drag.
   struct Case
   {
      Point2I to;
      bool dragging;
   } cases[] = {{{4, 4}, false}, {{4, -4}, false}, {{5, 0}, true}, {{0, -5}, true}};
   for (const Case& c : cases)
   {
      selection->onMouseDown(Point2I(100, 100));
      selection->updateDrag(Point2I(100, 100) + c.to);
      EXPECT_EQ(c.dragging, selection->isDragging()) << c.to.x << " " << c.to.y;
      // The drag is cancelled before the release so that no box is selected and the next case
      // starts from a fresh press.
      selection->cancelDrag();
      selection->onMouseUp(Point2I(100, 100), 0, 1);
   }
   // This squad is at pixel (500, 500), far from the press, so selecting it shows that the hovered
   // unit was clicked and no box was used.
   scene.picked = other->getUnits().front();
   selection->setHoverObject(scene.picked);
   selection->onMouseDown(Point2I(0, 0));
   selection->updateDrag(Point2I(4, 4));
   selection->onMouseUp(Point2I(4, 4), 0, 1);
   EXPECT_EQ((std::vector<Squad*>{other}), selected()) << "a press moved 4 pixels clicks";
   // Pulled out over the own squad, then back to 4 x 4 around it.
   selection->onMouseDown(Point2I(48, 48));
   // The box from 48 to 200 covers the own squad at pixel (50, 50), so the drag set holds it for
   // now.
   selection->updateDrag(Point2I(200, 200));
   selection->collectDragBox();
   EXPECT_EQ(1u, selection->getDragSet()->size());
   // The squad's pixel is still inside the box from 48 to 52, so it is the size alone that empties
   // the set. The collecting has to run again, since the set keeps its old content until then.
   selection->updateDrag(Point2I(52, 52));
   selection->collectDragBox();
   EXPECT_EQ(0u, selection->getDragSet()->size());
   selection->onMouseUp(Point2I(52, 52), 0, 1);
   EXPECT_EQ((std::vector<Squad*>{other}), selected()) << "the release fell back to the click on the hovered unit";
   (void)own;
}

TEST_F(SelectionTest, ADoubleClickTakesTheOwnSquadsOfTheTypeOnScreen)
{
   Squad* clicked = squadAt(5, 5, 0, 3);
   Squad* same = squadAt(20, 5, 0, 1);
   // At x 150 it projects to pixel 1500, outside the 1000 pixel screen, so it is left out in spite
   // of its matching type.
   Squad* offScreen = squadAt(150, 5, 0, 2);
   Squad* otherType = squadAt(30, 5, 0, 4);
   Squad* enemy = squadAt(40, 5, 1, 5);
   // otherType keeps the type it was made with; the enemy gets the clicked squad's type, so that
   // its team is what leaves it out.
   for (Squad* squad : {clicked, same, offScreen, enemy})
      squad->setUnitTypeId(7);
   scene.picked = clicked->getUnits().front();
   selection->onMouseDown(Point2I(50, 50));
   // The last argument is the click count: 2 widens the selection from the picked squad to its
   // type. The result is sorted by display order, 1 before 3.
   selection->onMouseUp(Point2I(50, 50), 0, 2);
   EXPECT_EQ((std::vector<Squad*>{same, clicked}), selected());
   // Put in first so that the next call has something to throw out: selectSquadsLikeThis replaces
   // the selection and does not add to it.
   selection->selectSquad(otherType);
   selection->selectSquadsLikeThis(clicked);
   EXPECT_EQ((std::vector<Squad*>{same, clicked}), selected()) << "squads of another type leave";
   selection->selectOnly(clicked);
   EXPECT_EQ((std::vector<Squad*>{clicked}), selected()) << "the squad alone";
}

TEST_F(SelectionTest, SelectAllAndToggleNextTakeControllableOwnSquads)
{
   Squad* a = squadAt(5, 5, 0, 2);
   Squad* enemy = squadAt(10, 5, 1, 1);
   Squad* locked = squadAt(15, 5, 0, 3);
   Squad* b = squadAt(20, 5, 0, 1);
   // Own but not controllable, so both select all and the toggle have to pass it over.
   locked->setControllable(false);
   selection->selectAllFriendlySquads();
   EXPECT_EQ((std::vector<Squad*>{b, a}), selected());
   struct Step
   {
      Squad* expected;
   } steps[] = {{a}, {b}, {a}};
   // Starting from nothing, the toggle takes a before b. That is the order of the scene, not the
   // display order, by which b would come first.
   selection->clearSelection();
   for (const Step& step : steps)
   {
      // Emptied at each step, so that the size of one below counts this toggle's camera move and
      // no earlier one.
      scene.camera.clear();
      selection->toggleNextSquad();
      EXPECT_EQ((std::vector<Squad*>{step.expected}), selected());
      ASSERT_EQ(1u, scene.camera.size());
      EXPECT_EQ(step.expected->getCommander()->getPosition(), scene.camera.front());
   }
   (void)enemy;
}

TEST_F(SelectionTest, AClickedBuildingIsSelectedAndItsFlagOutlivesClearing)
{
   BuildingProbe other(false);
   BuildingProbe first(true);
   BuildingProbe second(true);
   scene.buildings = {&first, &other, &second};
   selection->setHoverObject(&other);
   // No unit is picked, so the click falls to the hovered building, which may be another player's.
   selection->clickSelect(0);
   EXPECT_TRUE(selection->isBuildingSelected(&other));
   EXPECT_TRUE(selection->getBuildingSelected());
   selection->clearSelection();
   EXPECT_FALSE(selection->isBuildingSelected(&other));
   EXPECT_TRUE(selection->getBuildingSelected()) << "clearing keeps the flag until a squad is added";
   selection->selectSquad(squadAt(5, 5, 0, 1));
   EXPECT_FALSE(selection->getBuildingSelected());

   // The toggle walks the local player's buildings and wraps round, so `other` is passed over. In
   // this sequence the camera moves on the steps that land on the first building and stays put for
   // the second.
   struct Step
   {
      BuildingProbe* selected;
      bool cameraMoves;
   } steps[] = {{&first, true}, {&second, false}, {&first, true}};
   for (const Step& step : steps)
   {
      scene.camera.clear();
      selection->toggleNextBuilding();
      EXPECT_TRUE(selection->isBuildingSelected(step.selected));
      EXPECT_EQ(1u, selection->getBuildingSet()->size());
      EXPECT_EQ(step.cameraMoves ? 1u : 0u, scene.camera.size());
   }
   // In single player the toggle leaves the building set empty, and the hover alone names the
   // building it came to.
   scene.singlePlayer = true;
   selection->toggleNextBuilding();
   EXPECT_TRUE(selection->getBuildingSet()->empty()) << "a mission selects no building";
   EXPECT_EQ(&first, selection->getHoverBuilding());
   // The buildings are locals and die before the fixture's selection does, so the hover on one of
   // them is dropped here.
   selection->setHoverObject(nullptr);
}

TEST_F(SelectionTest, AScriptObjectPutInTheSelectedSetIsPassedOver)
{
   Squad* late = squadAt(5, 5, 0, 2);
   Squad* early = squadAt(10, 5, 0, 1);
   selection->selectSquad(late);
   SimObject* stranger = keep(Sim::findObject(eval("return new ScriptObject();").c_str()));
   // Added by script through the set's object id, past the selection's own methods, which would
   // take only squads.
   eval(std::to_string(selection->getSelectedSet()->getId()) + ".add(" + std::to_string(stranger->getId()) + ");");
   ASSERT_EQ(2u, selection->getSelectedSet()->size());
   selection->selectSquad(early);
   EXPECT_EQ((std::vector<Squad*>{early, late}), selected()) << "the squads are sorted around the stranger";
   // The set held late, the stranger and then early. Sorting moves the two squads to the front and
   // leaves the stranger at index 2, where getSelectedSquads passes it over.
   EXPECT_EQ(stranger, selection->getSelectedSet()->at(2));
   click(early, SI_LSHIFT);
   EXPECT_EQ((std::vector<Squad*>{late}), selected());
}

TEST_F(SelectionTest, RemovingAnUnselectedSquadStillTellsTheHost)
{
   Squad* squad = squadAt(5, 5, 0, 1);
   // Nothing is selected, so both counts in the log are 0, yet the command is still sent.
   selection->removeSquad(squad);
   EXPECT_EQ("reset 0|RemoveFromSelection " + first(squad) + "|refresh|setup 0|", log());
}

TEST_F(SelectionTest, ASquadDeletedByTheShortcutScriptIsNotSelected)
{
   Squad* squad = squadAt(5, 5, 0, 1);
   // The shortcut reset runs before the squad is added, so deleting it here takes it away in the
   // middle of selectSquad.
   eval("function PlayGui::resetAllAbilityShortcuts(%this, %n) { $victim.delete(); }");
   eval("$victim = " + std::to_string(squad->getId()) + ";");
   // This pointer turns null when its object is deleted, which lets the test ask about the squad
   // without touching freed memory.
   SimObjectPtr<Squad> held(squad);
   selection->selectSquad(squad);
   EXPECT_TRUE(held.isNull()) << "the script deleted the squad";
   // Puts the logging version back for the tests that follow; the log is still empty because the
   // deleting one wrote nothing.
   eval("function PlayGui::resetAllAbilityShortcuts(%this, %n) { $log = $log @ \"reset \" @ %n @ \"|\"; }");
   EXPECT_TRUE(selected().empty());
   EXPECT_EQ("refresh|setup 0|", log()) << "no squad is added or announced once it is gone";
}

TEST_F(SelectionTest, RecallingAGroupTwiceWithinAQuarterSecondCentresTheCamera)
{
   Squad* a = squadAt(5, 5, 0, 1);
   Squad* b = squadAt(30, 7, 0, 2);
   auto* set = keep(new SimSet);
   ASSERT_TRUE(set->registerObject());
   // Added with the later squad first, so that centring on a shows the lowest id being chosen and
   // not the first entry.
   set->addObject(b);
   set->addObject(a);
   // The groups live as long as the process: start from empty ones.
   for (S32 group = 0; group < GroupManager::GroupCount; ++group)
      GroupManager::getInstance()->getGroup(group)->entries.clear();
   // None of these names a group, so no group may change, not even one picked by a partly read
   // number.
   for (const char* bad : {"x", "", "0x", "-1", "10"})
      eval("GroupManager::setGroup(\"" + std::string(bad) + "\", " + std::to_string(set->getId()) + ");");
   for (S32 group = 0; group < GroupManager::GroupCount; ++group)
      EXPECT_TRUE(GroupManager::getInstance()->getGroup(group)->entries.empty()) << "group " << group;
   eval("GroupManager::setGroup(3, " + std::to_string(set->getId()) + ");");
   eval("GroupManager::setGroup(4, " + std::to_string(set->getId()) + ");");
   // Times are counted since the last recall of the same group. 249 ms after group 3 centres, 300
   // is too late, and group 4 after 3 is a first recall. The refused group 10 does not break a
   // pair: the last recall of 4 comes 10 + 100 = 110 ms after its first and centres.
   struct Case
   {
      S32 group;
      SimTime after;
      bool centres;
   } cases[] = {{3, 1000, false}, {3, 249, true}, {3, 300, false}, {4, 100, false}, {10, 10, false}, {4, 100, true}};
   for (const Case& c : cases)
   {
      Sim::advanceTime(c.after);
      scene.camera.clear();
      eval("GroupManager::selectGroupFromKeyboard(" + std::to_string(c.group) + ");");
      ASSERT_EQ(c.centres ? 1u : 0u, scene.camera.size()) << c.group << " after " << c.after;
      if (c.centres)
         EXPECT_EQ(a->getUnits().front()->getPosition(), scene.camera.front()) << "the lowest id's first unit";
   }
   EXPECT_EQ((std::vector<Squad*>{a, b}), selected());
   // Removing a squad takes it out of all the groups it is in: both 3 and 4 drop from two entries
   // to one.
   eval("GroupManager::removeSquad(" + std::to_string(a->getId()) + ");");
   for (S32 group : {3, 4})
      EXPECT_EQ(1u, GroupManager::getInstance()->getGroup(group)->entries.size());
   b->deleteObject();
   // Group 3 now holds only the deleted b. Recalling it still returns true, and the dead entry is
   // dropped on the way.
   EXPECT_TRUE(GroupManager::getInstance()->selectGroup(3, *selection));
   EXPECT_TRUE(GroupManager::getInstance()->getGroup(3)->entries.empty()) << "a deleted entry is erased";
}
} // namespace

namespace
{
// The host's side: two players' connections, whose ghost indices here
// resolve to the object of that id.
TEST_F(SelectionTest, TheHostKeepsEachPlayersOwnSquadsOnly)
{
   std::ifstream file(std::string(THAUM_DATA) + "/vexa/data/battle/selection.cs");
   ASSERT_TRUE(file.good());
   std::stringstream text;
   text << file.rdbuf();
   eval(text.str());
   // firstSelected returns an empty string both for a player without a selection object and for an
   // empty selection, so the steps need not tell the two apart.
   eval("function ThaumarchsConnection::resolveObjectFromGhostIndex(%this, %ghost) { return %ghost; }"
        "function firstSelected(%c) { %s = %c.selection; return isObject(%s) && %s.getCount() ? %s.getObject(0) : \"\"; }");
   auto connection = [&]() {
      return keep(dynamic_cast<ThaumarchsConnection*>(
         Sim::findObject(eval("return new ThaumarchsConnection();").c_str())));
   };
   ThaumarchsConnection* mine = connection();
   ThaumarchsConnection* theirs = connection();
   ASSERT_TRUE(mine && theirs);
   Squad* own = squadAt(5, 5, 0, 1);
   Squad* foreign = squadAt(10, 5, 1, 2);
   // The player is matched through the unit's connection, so each squad's unit is tied to one of
   // the two.
   own->getUnits().front()->setUnitConnection(mine);
   foreign->getUnits().front()->setUnitConnection(theirs);
   const std::string me = std::to_string(mine->getId());
   // The steps build on one another. The third one's empty result also shows that the second added
   // nothing, and the last has no player behind it and must leave things as they are.
   struct Step
   {
      std::string command;
      std::string selected;
   } steps[] = {
      {"serverCmdAddToSelection(" + me + ", " + first(own) + ");", std::to_string(own->getId())},
      {"serverCmdAddToSelection(" + me + ", " + first(foreign) + ");", std::to_string(own->getId())},
      {"serverCmdRemoveFromSelection(" + me + ", " + first(own) + ");", ""},
      {"serverCmdAddToSelection(" + me + ", " + first(own) + ");", std::to_string(own->getId())},
      {"serverCmdRemoveFromSelection(" + me + ", " + first(foreign) + ");", std::to_string(own->getId())},
      {"serverCmdClearSelection(" + me + ");", ""},
      {"serverCmdRemoveFromSelection(0, " + first(own) + ");", ""},
   };
   for (const Step& step : steps)
   {
      eval(step.command);
      EXPECT_EQ(step.selected, eval("return firstSelected(" + me + ");"))
         << step.command;
   }
   // None of the steps acted for the second player, so no selection object was made for that
   // connection.
   EXPECT_FALSE(Sim::findObject(eval("return " + std::to_string(theirs->getId()) + ".selection;").c_str()));
}

// The battle view is on the canvas, for the hooks' lifetime; selection
// questions go to the active selection.
class ViewShownHooks : public SquadHooks
{
public:
   // Installed for the life of the object, and taken out in the destructor so that the hooks do
   // not keep a pointer to a dead local.
   ViewShownHooks() { SquadHooks::install(this); }
   ~ViewShownHooks() override { SquadHooks::install(nullptr); }
   bool isBattleViewShown() override { return true; }
};

TEST_F(SelectionTest, RingsShowUnderTheHoveredBoxedOrSelectedSquadsUnitsOnly)
{
   ViewShownHooks hooks;
   // Makes a squad on the client's side, as rings belong to the ghosts. The ring is asked for
   // explicitly, since the test reads its visibility.
   auto ghostSquad = [&](F32 x) {
      Squad* squad = makeSquad(true);
      SoldierProbe* unit = makeSoldier(Point3F(x, 5.0f, 0.0f), squad, true);
      unit->ensureSelectionRing();
      scene.squads.push_back(squad);
      return unit;
   };
   SoldierProbe* a = ghostSquad(5.0f);
   SoldierProbe* b = ghostSquad(50.0f);
   ASSERT_TRUE(a->getSelectionRing() && b->getSelectionRing());
   // Visibility changes only when the rings are updated, so that comes before each reading. The
   // first digit is a and the second b: "10" means only a's ring shows.
   auto shown = [&] {
      std::string rings;
      for (SoldierProbe* unit : {a, b})
      {
         unit->updateRings();
         rings += unit->getSelectionRing()->isVisible() ? "1" : "0";
      }
      return rings;
   };
   EXPECT_EQ("00", shown());
   selection->setHoverObject(a);
   EXPECT_EQ("10", shown()) << "hovered";
   selection->setHoverObject(nullptr);
   // The box spans x 400 to 600 and y 0 to 100: b at pixel (500, 50) is inside, a at (50, 50) is
   // not.
   selection->onMouseDown(Point2I(400, 0));
   selection->updateDrag(Point2I(600, 100));
   selection->collectDragBox();
   EXPECT_EQ("01", shown()) << "in the open drag box";
   selection->cancelDrag();
   // Cancelling ends the drag; collecting once more then brings the drag set in line with there
   // being no box.
   selection->collectDragBox();
   EXPECT_EQ("00", shown());
   selection->selectSquad(a->getSquad());
   EXPECT_EQ("10", shown()) << "selected";
   ColorF selected, other;
   a->getMapColor(&selected);
   b->getMapColor(&other);
   EXPECT_EQ(ColorI(253, 236, 106, 255), ColorI(selected));
   EXPECT_NE(ColorI(253, 236, 106, 255), ColorI(other));
   // a is still selected, so this shows that being destroyed outweighs the selection.
   a->mDamageState = ShapeBase::Destroyed;
   EXPECT_EQ("00", shown()) << "a dead unit's ring goes";
}
} // namespace
