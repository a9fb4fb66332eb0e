// The building field, the building statistics and the process queue over
// an upgradeable action point of a two-player match (local player 1) whose
// panel answers the tests set: offers into the action field's cells, the
// looks of own, enemy and neutral buildings (and the tribute counter shown
// only over the own), the portrait and badge, the
// statistics' texts, the queue's row and progress, and the cancel and
// upgrade requests that reach the game server's socket as match-state
// frames.
#include "../../battle/protectionWorld.h"

#include "stormgild/battle/apUpgradeable.h"
#include "stormgild/gui/combat/guiActionAvailableSquadsButton.h"
#include "stormgild/gui/combat/guiBuildingField.h"
#include "stormgild/gui/combat/guiBuildingStats.h"
#include "stormgild/gui/combat/guiCombat.h"
#include "stormgild/gui/combat/guiProcessQueue.h"
#include "stormgild/utility/languageParser.h"

#include "../../../core/consoleCapture.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <optional>

using namespace Thaumarchs;
using Thaumarchs::GameServer::StrategicLocationUpgrade;

namespace
{
// Drives the combat panel's building controls without a canvas: a test places a location and a
// stronghold linked by this id, hands the stronghold to the field, and reads back what the
// controls show. The field finds the location through the building's action point id and passes it
// on to the statistics, the queue and the counter. Some values appear at once in showBuilding,
// others at the next field tick or control timer tick, so many tests change the location first and
// then tick by hand. Requests are checked by comparing the frames sent since the last look.
constexpr S32 PointId = 7;

// The text the field shows for a phrase: whatever the phrases loaded by the
// tests run before this one say (the key marked as missing when none are).
std::string phrase(const char* key)
{
   return LanguageParser::getInstance()->findPhrase(key);
}

// An upgradeable location whose panel answers are the test's.
class PanelPoint : public APUpgradeable
{
public:
   using APUpgradeable::mOwnerColour;
   using APUpgradeable::mPanelChanged;
   using APUpgradeable::mQueue;
   void makeGhost() { mNetFlags |= NetObject::IsGhost; }
   std::string type = "Tactical";
   std::string owner;
   S32 level = 0;
   F32 health = 50.0f;
   F32 maxHealth = 100.0f;
   std::pair<F32, F32> armourAndHealth{-1.0f, -1.0f};
   // Unset, getActions falls through to the offers the base class built, which the upgrade click
   // test relies on. Set to an empty vector, it means a location with no offers.
   std::optional<std::vector<BuildingActionOffer>> offers;

   std::string getTypeName() const override { return type; }
   std::string getOwnerName() const override { return owner; }
   S32 getLevel() const override { return level; }
   F32 getHealth() const override { return health; }
   F32 getMaxHealth() const override { return maxHealth; }
   std::pair<F32, F32> getArmourAndHealth() const override { return armourAndHealth; }
   void getActions(std::vector<BuildingActionOffer>& out) const override
   {
      if (offers)
         out = *offers;
      else
         APUpgradeable::getActions(out);
   }
};

// Makes one node of the upgrade tree; next holds the ids that may follow it, and an empty set ends
// the branch.
std::shared_ptr<StrategicLocationUpgrade> upgrade(U32 id, S32 level, U32 cost, std::set<S32> next)
{
   auto made = std::make_shared<StrategicLocationUpgrade>();
   made->mUpgradeId = id;
   made->mLevel = level;
   made->mCost = cost;
   made->mNextUpgrades = std::move(next);
   made->mName = "walls";
   return made;
}

// Kind 0 is an upgrade, kinds 1 and 3 are spawns. The picture name is derived from the id, so
// offer(1, 30, 30) must end up as a bitmap path ending in "icon30" and a test can tell which offer
// a button shows.
BuildingActionOffer offer(S32 kind, S32 id, S32 cost)
{
   BuildingActionOffer made;
   made.mKind = kind;
   made.mId = id;
   made.mCost = cost;
   made.mCount = 1;
   made.mImage = "icon" + std::to_string(id);
   return made;
}

// Nothing has elapsed yet, and the default total of 4000 makes progress easy to work out: 1000
// elapsed is a quarter.
BuildingActionQueue::Entry entry(S32 actionId, S32 kind, const std::string& name,
                                 F32 total = 4000.0f)
{
   BuildingActionQueue::Entry made;
   made.mActionId = actionId;
   made.mKind = kind;
   made.mTotalTime = total;
   made.mElapsed = 0.0f;
   made.mName = name;
   return made;
}

// A missing object and a button without a picture both give an empty string, so a test expecting
// "" has to make sure first that the button exists.
std::string bitmapOf(SimObject* object)
{
   return object ? object->getDataField(StringTable::insert("bitmap"), nullptr) : "";
}

class BuildingFieldTest : public ProtectionWorld
{
protected:
   static void SetUpTestSuite()
   {
      ProtectionWorld::SetUpTestSuite();
      // A profile may already have been registered before this suite, so just the missing ones are
      // made.
      for (const char* profile : {"GuiDefaultProfile", "gui_profile_default",
                                  "gui_profile_small_ml_text", "gui_profile_small_modal_ml_text"})
         if (!Sim::findObject(profile))
            eval(std::string("new GuiControlProfile(") + profile + ");");
   }
   void SetUp() override
   {
      ProtectionWorld::SetUp();
      // Upgrade 1 leads to 3 (cost 50) and 7 (cost 20), and those two end their branches.
      // placePanelPoint starts its location at upgrade 1, so 3 and 7 are what it can be offered.
      giveRacesAndUpgrades(
          {upgrade(1, 0, 0, {3, 7}), upgrade(3, 1, 50, {}), upgrade(7, 1, 20, {})});
      panel = new GuiCombat;
      panel->setExtent(Point2I(800, 146));
      ASSERT_TRUE(panel->registerObject(GuiCombat::ObjectName));
      field = new GuiBuildingField;
      field->setExtent(Point2I(198, 56));
      ASSERT_TRUE(field->registerObject(GuiBuildingField::ObjectName));
      panel->setGuiMode(1);
      // The result is dropped on purpose: frames sent during setup must not count in a test's
      // later comparison with sent().
      sent();
   }
   void TearDown() override
   {
      // The controls go before the world whose locations they refer to. The pointers are tracked
      // ones, so a control that is already deleted is skipped here.
      if (field)
         field->deleteObject();
      if (panel)
         panel->deleteObject();
      ProtectionWorld::TearDown();
   }

   // The location of PointId owned by player (0: nobody) and its building,
   // a stronghold (a protection location) of that player.
   PanelPoint* placePanelPoint(S32 player, const std::string& ownerName = "")
   {
      auto* made = placePoint(new PanelPoint, PointId, false);
      made->setOwnerId(player);
      made->owner = ownerName;
      made->setCanAct(true);
      // The starting upgrade is taken from player 1's tree whoever owns the location, so enemy and
      // neutral locations are set up alike.
      made->setCurrentUpgrade(*match->getPlayer(1)->mUpgrades[1]);
      made->setPoints(100.0f, 0.0f, 0.0f);
      building = makeStronghold(player);
      // Google Test's fatal assertions work only in functions returning void, so a failed
      // stronghold is recorded here and the next line guards against the null pointer.
      EXPECT_TRUE(building);
      if (building)
         building->setActionPointId(PointId);
      return made;
   }

   // Asked of the panel each time rather than stored, so the tests see the field the panel is
   // using at that moment.
   GuiActionField* actionField() const { return panel->getActionField(); }
   // The main panel's parts of its building look beside the field.
   std::vector<GuiControl*> buildingParts() const
   {
      return {panel->getBuildingStats(), panel->getProcessQueue(), panel->getTPCounter()};
   }
   // Null for an empty cell and also for a cell holding another kind of button, such as the
   // rally-point button in cell 15.
   GuiActionAvailableSquadsButton* offerIn(S32 cell) const
   {
      return dynamic_cast<GuiActionAvailableSquadsButton*>(actionField()->getCellButton(cell));
   }
   // Counts the action field's children rather than its cells, so an offer button that has lost
   // its cell but was never removed still shows up in the total.
   S32 offerButtonCount() const
   {
      S32 count = 0;
      for (SimObject* child : *actionField())
         count += dynamic_cast<GuiActionAvailableSquadsButton*>(child) != nullptr;
      return count;
   }

   // These pointers become null when their control is deleted. The building below is a plain
   // pointer that placePanelPoint replaces on each call, so a test placing two locations keeps
   // only the latest building.
   SimObjectPtr<GuiCombat> panel;
   SimObjectPtr<GuiBuildingField> field;
   ProtectionProbe* building = nullptr;
};

// --- offers --------------------------------------------------------------------------------------

TEST_F(BuildingFieldTest, OffersGoToTheirCellsByTypeAndCost)
{
   // The offers are listed out of cost order on purpose, so the expected cells can come only from
   // sorting. Cells run three to a row, so going down a column adds 3. In the second case the
   // spawn costing 5 is the cheapest offer, yet it takes cell 1 and leaves cell 0 to the first
   // upgrade.
   const struct
   {
      std::vector<BuildingActionOffer> offers;
      std::map<S32, S32> cellOfId;
   } cases[] = {
       // Seven spawns of both kinds, cheapest first: down the second column
       // of each pair to cell 16, then on from cell 2.
       {{offer(1, 70, 70), offer(3, 10, 10), offer(1, 60, 60), offer(3, 20, 20), offer(1, 50, 50),
         offer(1, 30, 30), offer(3, 40, 40)},
        {{10, 1}, {20, 4}, {30, 7}, {40, 10}, {50, 13}, {60, 16}, {70, 2}}},
       // Upgrades keep their order down cells 0, 3, 6; spawns go their way.
       {{offer(0, 3, 30), offer(0, 1, 10), offer(1, 9, 5), offer(0, 2, 20)},
        {{3, 0}, {1, 3}, {2, 6}, {9, 1}}},
   };
   for (const auto& c : cases)
   {
      panel->setGuiMode(1);
      PanelPoint* point = placePanelPoint(1, "Me");
      point->offers = c.offers;
      field->showBuilding(building);
      // The second case expects four buttons, so this also proves that the seven of the first case
      // have gone.
      EXPECT_EQ(S32(c.cellOfId.size()), offerButtonCount());
      for (const auto& [id, cell] : c.cellOfId)
      {
         GuiActionAvailableSquadsButton* button = offerIn(cell);
         ASSERT_TRUE(button) << "cell " << cell;
         EXPECT_EQ(id, button->getOffer().actionData) << "cell " << cell;
         // Upgrade pictures lie directly in the images folder, while spawns of both kinds use the
         // portrait folder below it.
         const char* folder = button->getOffer().actionType == 0
                                  ? "vexa/client/gui/combat/images/"
                                  : "vexa/client/gui/combat/images/portrait_buttons/";
         EXPECT_EQ(folder + ("icon" + std::to_string(id)), bitmapOf(button));
         EXPECT_EQ(button->getPosition(), actionField()->getCellPosition(cell));
      }
   }
}

// The rally-point button holds cell 15 in building mode: a sixth upgrade
// is refused there and its button goes, the order button stays.
TEST_F(BuildingFieldTest, AnOfferForTheRallyPointsCellIsRefused)
{
   PanelPoint* point = placePanelPoint(1, "Me");
   point->offers = std::vector<BuildingActionOffer>{};
   // Upgrades fill cells 0, 3, 6, 9 and 12 in order, so the sixth is the one that reaches 15.
   for (S32 id = 1; id <= 6; ++id)
      point->offers->push_back(offer(0, id, 10));
   // Fetched before the building is shown, so the later comparison proves that the very same
   // button still holds the cell.
   GuiControl* rally = actionField()->getFixedButton(GuiActionField::RallyPoint);
   field->showBuilding(building);
   EXPECT_EQ(5, offerButtonCount());
   for (S32 cell : {0, 3, 6, 9, 12})
      EXPECT_TRUE(offerIn(cell)) << cell;
   EXPECT_EQ(rally, actionField()->getCellButton(15));
   EXPECT_TRUE(rally->isVisible());
}

TEST_F(BuildingFieldTest, AnUpgradeOfferClickSendsOneUpgradeRequest)
{
   PanelPoint* point = placePanelPoint(1, "Me");
   // The test leaves offers unset, so the field gets the list built here from the player's upgrade
   // tree.
   point->rebuildUpgradeOffers(match->getPlayer(1));
   field->showBuilding(building);
   GuiActionAvailableSquadsButton* three = nullptr;
   // Searched by upgrade id, so the test doesn't depend on the order in which 3 and 7 are offered.
   for (S32 cell = 0; cell < GuiActionField::CellCount; ++cell)
      if (GuiActionAvailableSquadsButton* button = offerIn(cell);
          button && button->getOffer().actionData == 3)
         three = button;
   ASSERT_TRUE(three);
   EXPECT_EQ(0, three->getOffer().actionType);
   three->updateFromBuilding();
   three->onAction();
   // The comparison covers what was sent since setup: a single frame naming location 7 and upgrade
   // 3. A second request from the same click would fail it.
   EXPECT_EQ(statePart({21, PointId, 3}), sent());
}

// --- looks ---------------------------------------------------------------------------------------

TEST_F(BuildingFieldTest, OwnerDecidesBackgroundCaptionAndRallyPoint)
{
   const struct
   {
      S32 player;
      const char* ownerName;
      const char* type;
      const char* shown; // neutral, owned, enemy
      const char* typePhrase;
      const char* caption;
      bool rallyShown;
   } cases[] = {
       {2, "Rival", "Stronghold", "enemy", "buildingfield_structure_stronghold",
        "buildingfield_owner", false},
       {1, "Me", "Tactical", "owned", "buildingfield_structure_tactical", "buildingfield_owner",
        true},
       {0, "", "Victory location", "neutral", "buildingfield_structure_victory",
        "buildingfield_neutral", false},
   };
   for (const auto& c : cases)
   {
      panel->setGuiMode(1);
      PanelPoint* point = placePanelPoint(c.player, c.ownerName);
      point->type = c.type;
      point->mOwnerColour = ColorF(0.25f, 0.5f, 0.75f, 1.0f);
      field->showBuilding(building);
      // Each picture is checked for being hidden as well as shown, so exactly one may be visible
      // and one left over from the previous case fails.
      EXPECT_EQ(std::string("neutral") == c.shown, field->getNeutralImage()->isVisible()) << c.type;
      EXPECT_EQ(std::string("owned") == c.shown, field->getOwnedImage()->isVisible()) << c.type;
      EXPECT_EQ(std::string("enemy") == c.shown, field->getEnemyImage()->isVisible()) << c.type;
      EXPECT_EQ(phrase(c.typePhrase), field->getTypeText()->getText());
      EXPECT_EQ(phrase(c.caption), field->getOwnerLabel()->getText());
      EXPECT_STREQ(c.ownerName, field->getOwnerName()->getText());
      EXPECT_EQ(ColorF(0.25f, 0.5f, 0.75f, 1.0f), field->getTeamColour());
      GuiControl* rally = actionField()->getFixedButton(GuiActionField::RallyPoint);
      EXPECT_EQ(c.rallyShown, rally->isVisible()) << c.type;
      // With the rally-point button hidden, cell 15 must be given up too and not just look empty.
      EXPECT_EQ(c.rallyShown ? rally : nullptr, actionField()->getCellButton(15)) << c.type;
      EXPECT_EQ(point, panel->getBuildingStats()->getBuilding());
      EXPECT_EQ(point, panel->getTPCounter()->getBuilding());
      EXPECT_EQ(c.player == 1, panel->getTPCounter()->isVisible()) << "only over the own building";
   }
}

TEST_F(BuildingFieldTest, PortraitCarriesTheOwnersRaceButNotForVictoryLocations)
{
   const struct
   {
      S32 player;
      const char* type;
      bool raced;
   } cases[] = {{2, "Tactical", true},
                {1, "Stronghold", true},
                {2, "Victory location", false},
                {0, "Tactical", false}};
   for (const auto& c : cases)
   {
      placePanelPoint(c.player, c.player ? "Someone" : "")->type = c.type;
      field->showBuilding(building);
      // The race comes from the building, and -1 means nobody owns it. An owned victory location
      // does have a race, but its picture path leaves the number out: the path ends in "Victory
      // location", while an owned "Tactical" ends in "Tactical" plus the race number.
      const S32 race = building->getOwnerRace();
      EXPECT_EQ(c.player != 0, race != -1) << c.type;
      const std::string expected = std::string("vexa/client/gui/combat/images/buildings/") +
                                   c.type + (c.raced ? std::to_string(race) : "");
      EXPECT_STREQ(expected.c_str(), field->getPortrait()->getBitmapName())
          << c.type << " " << c.player;
   }
}

TEST_F(BuildingFieldTest, UpgradeBadgeFollowsAChangeReportWithinOneTick)
{
   PanelPoint* point = placePanelPoint(1, "Me");
   point->level = 2;
   field->showBuilding(building);
   EXPECT_STREQ("vexa/client/gui/combat/images/building_upgrade_lv2",
                field->getUpgradeBadge()->getBitmapName());
   EXPECT_EQ(field->getPortrait(), field->getUpgradeBadge()->getParent());
   // Setting the level alone reports nothing, so the next tick must keep the old badge. Only the
   // change flag set further down makes the field read the level again.
   point->level = 3;
   field->tick();
   EXPECT_STREQ("vexa/client/gui/combat/images/building_upgrade_lv2",
                field->getUpgradeBadge()->getBitmapName())
       << "no change reported";
   point->mPanelChanged = true;
   field->tick();
   EXPECT_STREQ("vexa/client/gui/combat/images/building_upgrade_lv3",
                field->getUpgradeBadge()->getBitmapName());
   // There is no badge for level 4: the picture is cleared instead of staying at level 3.
   point->level = 4;
   point->mPanelChanged = true;
   field->tick();
   EXPECT_STREQ("", field->getUpgradeBadge()->getBitmapName());
}

TEST_F(BuildingFieldTest, HealthBarIsTheFractionAndZeroWithoutAMaximum)
{
   // A maximum of zero or below gives an empty bar instead of a division: 50 of 0 shows 0, and so
   // does 10 of -1, which would otherwise be negative.
   const struct
   {
      F32 health, maxHealth, shown;
   } cases[] = {
       {25.0f, 100.0f, 0.25f}, {50.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {10.0f, -1.0f, 0.0f}};
   PanelPoint* point = placePanelPoint(1, "Me");
   for (const auto& c : cases)
   {
      point->health = c.health;
      point->maxHealth = c.maxHealth;
      field->showBuilding(building);
      EXPECT_FLOAT_EQ(c.shown, field->getHealthBar()->mValue) << c.health << "/" << c.maxHealth;
      // A wrong value is planted because showBuilding has already set the right one; without it, a
      // tick that did nothing would pass. 0.5 is not an expected value in any case.
      field->getHealthBar()->mValue = 0.5f;
      field->tick();
      EXPECT_FLOAT_EQ(c.shown, field->getHealthBar()->mValue)
          << "tick " << c.health << "/" << c.maxHealth;
   }
}

TEST_F(BuildingFieldTest, ABuildingWithoutActionPointShowsEmptyAndNeutral)
{
   placePanelPoint(1, "Me");
   // No location has the id 99, so the lookup fails although the building itself still belongs to
   // player 1. The neutral caption shows that the look follows the location and not the building's
   // owner.
   building->setActionPointId(99);
   field->showBuilding(building);
   EXPECT_EQ(nullptr, field->getActionPoint());
   EXPECT_STREQ("", field->getPortrait()->getBitmapName());
   EXPECT_EQ(phrase("buildingfield_neutral"), field->getOwnerLabel()->getText());
   EXPECT_FLOAT_EQ(0.0f, field->getHealthBar()->mValue);
}

TEST_F(BuildingFieldTest, TheScriptMethodShowsOnlyBuildings)
{
   placePanelPoint(2, "Rival");
   // The panel is a valid object but not a building, so the call must leave the field empty.
   eval("GUI_C_BuildingField.refreshSelectionDisplayWithBuilding(GUI_C_MainPanel);");
   EXPECT_EQ(nullptr, field->getBuilding());
   eval("GUI_C_BuildingField.refreshSelectionDisplayWithBuilding(" +
        std::to_string(building->getId()) + ");");
   EXPECT_EQ(building, field->getBuilding());
   EXPECT_TRUE(field->getEnemyImage()->isVisible());
}

// The battle view's selection of a building reaches the field through the
// battle scripts: the panel takes its building look, the field the building.
TEST_F(BuildingFieldTest, TheBattleScriptsShowASelectedBuilding)
{
   placePanelPoint(1, "Me");
   std::ifstream script(THAUM_DATA "/vexa/data/battle/playGui.cs");
   ASSERT_TRUE(script.good());
   {
      // Holds back the console output while the script runs, and ends with this block so that
      // later output is seen again.
      ConsoleCapture quiet;
      eval(std::string(std::istreambuf_iterator<char>(script), std::istreambuf_iterator<char>()));
   }
   keep(Sim::findObject(eval("return new SimSet(PickedBuildings);").c_str()));
   keep(Sim::findObject(eval("return new SimSet(PickedSquads);").c_str()));
   keep(Sim::findObject(eval("return new ScriptObject(PlayGui);").c_str()));
   // Defined after the script has run, so these replace any functions of the same names it
   // declares. The selection is then simply what the two sets contain.
   eval("function PlayGui::getSelectedBuilding(%this) { return PickedBuildings; }"
        "function PlayGui::getSelectedSquads(%this) { return PickedSquads; }");
   panel->setGuiMode(0);
   eval("PlayGui.refreshSelectionDisplay();");
   EXPECT_EQ(nullptr, field->getBuilding()) << "nothing selected";
   EXPECT_FALSE(panel->getBuildingsBackground()->isVisible());
   EXPECT_FALSE(field->isTicking());
   for (GuiControl* part : buildingParts())
      EXPECT_FALSE(part->isVisible());
   // Hidden parts must also stop their timers, otherwise they would go on polling a location
   // nobody is looking at.
   EXPECT_FALSE(panel->getBuildingStats()->isTimerActive() ||
                panel->getProcessQueue()->isTimerActive() ||
                panel->getTPCounter()->isTimerActive());
   eval("PickedBuildings.add(" + std::to_string(building->getId()) +
        "); PlayGui.refreshSelectionDisplay();");
   EXPECT_EQ(building, field->getBuilding());
   EXPECT_TRUE(panel->getBuildingsBackground()->isVisible());
   EXPECT_TRUE(field->isVisible());
   EXPECT_TRUE(field->isTicking());
   EXPECT_TRUE(field->getOwnedImage()->isVisible());
   for (GuiControl* part : buildingParts())
      EXPECT_TRUE(part->isVisible());
   EXPECT_TRUE(panel->getBuildingStats()->isTimerActive() &&
               panel->getProcessQueue()->isTimerActive() && panel->getTPCounter()->isTimerActive());
}

// --- statistics ----------------------------------------------------------------------------------

TEST_F(BuildingFieldTest, StatisticsShowDashForNegativeAndZero)
{
   GuiBuildingStats* stats = panel->getBuildingStats();
   EXPECT_EQ(Point2I(0, 15), stats->getRow("stats_hitpoints")->icon->getPosition());
   EXPECT_EQ(Point2I(0, 30), stats->getRow("stats_defence_title")->icon->getPosition());
   // Values are rounded to the nearest whole number, so 99.6 shows as 100 and 12.4 as 12. The dash
   // goes by the rounded result: 0.4 is above zero but rounds to 0 and shows as a dash.
   const struct
   {
      F32 defence, hitPoints;
      const char* defenceText;
      const char* hitPointsText;
   } cases[] = {{-1.0f, 0.0f, "-", "-"}, {12.4f, 99.6f, "12", "100"}, {0.4f, 250.0f, "-", "250"}};
   PanelPoint* point = placePanelPoint(1, "Me");
   stats->setBuilding(point);
   for (const auto& c : cases)
   {
      point->armourAndHealth = {c.defence, c.hitPoints};
      // The building is set once before the loop, so new values can reach the rows only through
      // this tick.
      stats->onTimerTick();
      EXPECT_EQ(c.defenceText, stats->getRowValue("stats_defence_title")) << c.defence;
      EXPECT_EQ(c.hitPointsText, stats->getRowValue("stats_hitpoints")) << c.hitPoints;
   }
}

// --- the process queue ---------------------------------------------------------------------------

TEST_F(BuildingFieldTest, ProgressIsClampedAndTruncated)
{
   GuiProcessQueue* queue = panel->getProcessQueue();
   EXPECT_STREQ("0%", queue->getPercentText()->getText());
   // The text is cut off and not rounded, so 0.999 reads 99% and 100% appears only when the work
   // is complete, while the bar keeps the exact fraction. NaN needs its own case because
   // comparisons with it are false, so it can slip through an ordinary clamp; here it counts as no
   // progress.
   const struct
   {
      F32 progress;
      const char* text;
      F32 bar;
   } cases[] = {{0.999f, "99%", 0.999f},
                {1.2f, "100%", 1.0f},
                {0.5f, "50%", 0.5f},
                {-0.5f, "0%", 0.0f},
                {std::numeric_limits<F32>::quiet_NaN(), "0%", 0.0f}};
   for (const auto& c : cases)
   {
      queue->setProgress(c.progress);
      EXPECT_STREQ(c.text, queue->getPercentText()->getText()) << c.progress;
      EXPECT_FLOAT_EQ(c.bar, queue->getProgressBar()->mValue) << c.progress;
   }
}

TEST_F(BuildingFieldTest, OwnBuildingsQueueShowsCurrentLargeAndWaitingSmall)
{
   PanelPoint* point = placePanelPoint(1, "Me");
   point->mQueue.start(entry(10, 3, "upgrade_walls"));
   point->mQueue.enqueue(entry(11, 1, "archer"));
   point->mQueue.enqueue(entry(12, 1, "knight"));
   field->showBuilding(building);
   GuiProcessQueue* queue = panel->getProcessQueue();
   // showBuilding only tells the queue which building to follow; the buttons are made by the
   // field's tick.
   EXPECT_EQ(0u, queue->getButtonCount()) << "synchronised at the next tick";
   field->tick();
   EXPECT_EQ(3, field->getCurrentActionKind());
   // The count leaves out the action in progress: three actions are held, two of them waiting.
   EXPECT_EQ(2, field->getQueuedActionCount());
   // The current action is 40 wide at 14 and so ends at 54; with gaps of 3 the small ones start at
   // 57 and at 57 + 25 + 3 = 85. The entry of kind 3 takes its picture from the images folder,
   // whereas offers of kind 3 use the portrait folder, so a kind can't be carried over from one
   // list to the other.
   const struct
   {
      Point2I position, extent;
      const char* bitmap;
   } rows[] = {
       {Point2I(14, 3), Point2I(40, 40), "vexa/client/gui/combat/images/upgrade_walls"},
       {Point2I(57, 17), Point2I(25, 25), "vexa/client/gui/combat/images/portrait_buttons/archer"},
       {Point2I(85, 17), Point2I(25, 25), "vexa/client/gui/combat/images/portrait_buttons/knight"}};
   ASSERT_EQ(3u, queue->getButtonCount());
   for (size_t i = 0; i < 3; ++i)
   {
      GuiProcessQueueButton* button = queue->getButton(i);
      EXPECT_EQ(rows[i].position, button->getPosition()) << i;
      EXPECT_EQ(rows[i].extent, button->getExtent()) << i;
      EXPECT_EQ(rows[i].bitmap, bitmapOf(button)) << i;
      EXPECT_EQ(S32(10 + i), button->getAction().mActionId);
   }
   // 1000 of the default 4000 makes 25%, read by the queue's own timer without another tick of the
   // field.
   point->mQueue.addElapsed(1000.0f);
   queue->onTimerTick();
   EXPECT_STREQ("25%", queue->getPercentText()->getText());
}

// Picture names come from the game server: one reaching out of its folder
// gives the offer's and the queue's buttons no picture.
TEST_F(BuildingFieldTest, PictureNamesOutsideTheirFolderShowNothing)
{
   PanelPoint* point = placePanelPoint(1, "Me");
   BuildingActionOffer escaping = offer(1, 10, 10);
   escaping.mImage = "../../prefs";
   point->offers = std::vector<BuildingActionOffer>{escaping};
   // Together with the offer above, the names cover climbing one folder, climbing two, and a
   // drive-style prefix.
   point->mQueue.start(entry(10, 3, "../upgrade_walls"));
   point->mQueue.enqueue(entry(11, 1, "c:archer"));
   panel->setGuiMode(1);
   field->showBuilding(building);
   field->tick();
   GuiActionAvailableSquadsButton* button = offerIn(1);
   // The button must still be there, since only its picture is refused. The check also matters
   // because bitmapOf gives "" for a null button.
   ASSERT_TRUE(button);
   EXPECT_EQ("", bitmapOf(button));
   GuiProcessQueue* queue = panel->getProcessQueue();
   ASSERT_EQ(2u, queue->getButtonCount());
   for (size_t i = 0; i < 2; ++i)
      EXPECT_EQ("", bitmapOf(queue->getButton(i))) << i;
}

TEST_F(BuildingFieldTest, AnEnemyBuildingsQueueIsClearedToNothing)
{
   PanelPoint* own = placePanelPoint(1, "Me");
   own->mQueue.start(entry(10, 1, "archer"));
   field->showBuilding(building);
   field->tick();
   GuiProcessQueue* queue = panel->getProcessQueue();
   ASSERT_EQ(1u, queue->getButtonCount());
   // Gives the text something other than 0% to show, so the final check proves that it was reset.
   queue->setProgress(0.5f);
   // The enemy's location has an action of its own in progress, so an empty row means it was
   // withheld and not that there was nothing to show.
   PanelPoint* enemy = placePanelPoint(2, "Rival");
   enemy->mQueue.start(entry(20, 1, "archer"));
   field->showBuilding(building);
   field->tick();
   EXPECT_EQ(0u, queue->getButtonCount());
   EXPECT_STREQ("0%", queue->getPercentText()->getText());
}

// A click cancels its action at the game server, and the row is rebuilt
// from the building; the clicked button leaves the screen at once and is
// deleted once its handler has returned.
TEST_F(BuildingFieldTest, ClickingAQueueButtonSendsOneCancelAndDefersItsDeletion)
{
   PanelPoint* point = placePanelPoint(1, "Me");
   point->mQueue.start(entry(10, 1, "archer"));
   point->mQueue.enqueue(entry(11, 1, "archer"));
   field->showBuilding(building);
   field->tick();
   GuiProcessQueue* queue = panel->getProcessQueue();
   ASSERT_EQ(2u, queue->getButtonCount());
   // A tracked pointer, which turns null on deletion and so lets the test tell a hidden button
   // from a deleted one.
   SimObjectPtr<GuiProcessQueueButton> clicked = queue->getButton(1);
   clicked->onMouseUp(GuiEventInfo());
   // The frame carries action id 11, that of the second button, so the waiting action is cancelled
   // and not the current one.
   EXPECT_EQ(statePart({22, PointId, 11}), sent());
   ASSERT_TRUE(clicked) << "deleted inside its own handler";
   EXPECT_FALSE(clicked->isVisible());
   ASSERT_EQ(2u, queue->getButtonCount()) << "the building still holds both actions";
   // The row has two buttons again, but the second is a new object. The click doesn't remove the
   // action from the building's queue, so the rebuilt row still includes it.
   EXPECT_NE(clicked.getObject(), queue->getButton(1));
   // Advancing to the present moment runs the events already due without letting time pass, which
   // is when the deferred deletion happens.
   Sim::advanceToTime(Sim::getCurrentTime());
   EXPECT_FALSE(clicked);
   EXPECT_EQ(2u, queue->getButtonCount());
}

TEST_F(BuildingFieldTest, AnEmptyQueueForgetsItsBuildingAtTheNextTick)
{
   PanelPoint* point = placePanelPoint(1, "Me");
   GuiProcessQueue* queue = panel->getProcessQueue();
   // Given straight to the queue, bypassing the field, so the timer tick below is the only thing
   // that can let go of the location.
   queue->showQueue(point);
   EXPECT_EQ(point, queue->getBuilding());
   EXPECT_EQ(0u, queue->getButtonCount()) << "nothing in progress";
   // Planted so that the return to 0% is visible when the queue drops its building.
   queue->setProgress(0.7f);
   queue->onTimerTick();
   EXPECT_EQ(nullptr, queue->getBuilding());
   EXPECT_STREQ("0%", queue->getPercentText()->getText());
}
} // namespace
