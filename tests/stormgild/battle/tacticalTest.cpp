// The tactical location and stronghold action points in a match of two
// players (player 1 "covenant", the local player; player 2 "thul"): the
// stronghold's upgrade levels, the upgraded building of a captured tactical
// location, capture and loss through the building's listener, and the
// network form against the bits of tools/bitWriter.py.
#include "protectionWorld.h"

#include "core/bitStream.h"
#include "sim/net/netConnection.h"
#include "stormgild/battle/apTacticalLocation.h"
#include "stormgild/gameserver/match/actionPoint.h"
#include "stormgild/gameserver/match/strategicLocationActions.h"
#include "stormgild/unit/squad/squad.h"

#include "../recordSupport.h"

using namespace Thaumarchs;
using Thaumarchs::GameServer::StrategicLocationUpgrade;
using Thaumarchs::GameServer::StrategicLocationActions::ActionData;

namespace
{
constexpr S32 TacticalPointId = 7;

template <class T> class KindProbe : public T
{
public:
   using T::mBuildTicks;
   using T::mPanelChanged;
   using T::mStage;
   void makeGhost() { this->mNetFlags |= NetObject::IsGhost; }
};
using StrongholdProbe = KindProbe<APStronghold>;
using TacticalProbe = KindProbe<APTacticalLocation>;

std::shared_ptr<StrategicLocationUpgrade> tacticalUpgrade(U32 id, S32 level, std::set<S32> next)
{
   auto made = std::make_shared<StrategicLocationUpgrade>();
   made->mUpgradeId = id;
   made->mLevel = level;
   made->mBuildTime = 8999; // 8 whole seconds: 256 ticks
   made->mArmour = 5 + U32(level);
   made->mMaxHealth = 200 + 100 * U32(level);
   made->mNextUpgrades = std::move(next);
   made->mName = "walls";
   return made;
}

ActionData upgradeAction(S8 state, U32 actionId, U32 upgradeId)
{
   ActionData made(ActionData::Upgrade);
   made.mState = state;
   made.mActionId = actionId;
   made.mSubjectId = upgradeId;
   made.mOwnerPlayerId = 1;
   made.mTime = 8999;
   return made;
}

class TacticalTest : public ProtectionWorld
{
protected:
   static void SetUpTestSuite()
   {
      ProtectionWorld::SetUpTestSuite();
      for (const char* name : {"CovenantCapturedLocation", "ThulCapturedLocation"})
         eval(std::string("datablock StrongholdData(") + name +
              ") { shapeFile = \"common/shapes/soldier.dts\"; boundingBox = \"1 1 2\"; maxDamage = "
              "150; };");
   }

   void SetUp() override
   {
      ProtectionWorld::SetUp();
      giveRacesAndUpgrades({tacticalUpgrade(1, 0, {3}), tacticalUpgrade(3, 1, {4}),
                            tacticalUpgrade(4, 2, {5}), tacticalUpgrade(5, 3, {})});
   }

   template <class T> T* place(T* made, bool ghost = false)
   {
      return placePoint(made, TacticalPointId, ghost, 1);
   }

   const StrategicLocationUpgrade& upgradeOf(U32 id) { return *match->getPlayer(1)->mUpgrades[id]; }

   // A stronghold of player 1 bound to its base.
   StrongholdProbe* stronghold()
   {
      StrongholdProbe* made = place(new StrongholdProbe);
      ProtectionProbe* base = makeStronghold(1);
      made->setLinkedBuilding(base);
      made->setCurrentUpgrade(upgradeOf(1));
      return made;
   }

   // A tactical location bound to a captured building of no owner yet.
   TacticalProbe* tactical(LocationProbe<TacticalLocation>*& building)
   {
      TacticalProbe* made = place(new TacticalProbe);
      building = makeLocation<TacticalLocation>(0);
      made->setLinkedBuilding(building);
      made->setCurrentUpgrade(upgradeOf(1));
      return made;
   }

   // The squad of player takes the building; true once it owns it.
   bool capture(StrategicLocation* building, S32 player, S32 squadId)
   {
      Squad* squad = squadWithId(player, squadId, 1);
      if (!building->tryCapture(connections[player], squad))
         return false;
      squad->setCapturing(true);
      squad->setLocationTarget(building);
      return ticksUntil(building, 50, [&] { return building->getOwnerId() == player; }) > 0;
   }
};

// Upgrade levels 1 and 2 build and finish with their stages; a stronghold
// has no level 3 and ignores its start.
TEST_F(TacticalTest, AStrongholdBuildsLevelsOneAndTwoAndIgnoresLevelThree)
{
   const struct
   {
      U32 upgrade;
      S32 startStage; // after the start
      S32 buildTicks;
      F32 timeScale; // the building's animation speed while building
      S32 doneStage; // after completion
   } cases[] = {
       {3, 2, 256, 0.5f, 3},
       {4, 4, 256, 0.5f, 5},
       {5, 1, APUpgradeable::DefaultBuildTicks, 1.0f, 1},
   };
   for (const auto& c : cases)
   {
      StrongholdProbe* location = stronghold();
      auto* base = dynamic_cast<ProtectionLocation*>(location->getLinkedBuilding());
      ASSERT_TRUE(base);
      const StrategicLocationUpgrade& level = upgradeOf(c.upgrade);
      location->onUpgradeStarted(level);
      EXPECT_EQ(c.startStage, location->mStage) << c.upgrade;
      EXPECT_EQ(c.buildTicks, location->mBuildTicks) << c.upgrade;
      EXPECT_EQ(c.timeScale, base->getTimeScale()) << c.upgrade;
      EXPECT_TRUE(location->takePanelChanged()) << "every notice changes the panel";
      location->onUpgradeCompleted(level);
      EXPECT_EQ(c.doneStage, location->mStage) << c.upgrade;
      EXPECT_EQ(F32(level.mMaxHealth), base->getMaxDamage()) << c.upgrade;
      EXPECT_EQ(F32(level.mArmour), base->getDefence()) << c.upgrade;
      location->deleteObject();
   }
}

// A stronghold acts for its owner from the start (a tactical location only
// once captured): the local player's offers its current upgrade's next one,
// another player's offers nothing.
TEST_F(TacticalTest, AStrongholdOffersItsNextUpgradeOnlyToItsOwner)
{
   for (const U32 owner : {1u, 2u})
   {
      StrongholdProbe* location = placePoint(new StrongholdProbe, TacticalPointId, false, owner);
      location->setLinkedBuilding(makeStronghold(S32(owner)));
      location->handleAction(upgradeAction(ActionData::Completed, 20, 1));
      std::vector<BuildingActionOffer> offers;
      location->getActions(offers);
      EXPECT_EQ(owner == 1, location->canAct()) << owner;
      ASSERT_EQ(owner == 1 ? 1u : 0u, offers.size()) << owner;
      if (owner == 1)
         EXPECT_EQ(3, offers[0].mId);
      location->deleteObject();
   }
}

// The first upgrade of the captured location makes the building of the
// capturer's race in place of its look; the next upgrade reuses it, and
// canceling the first brings the captured look back.
TEST_F(TacticalTest, TheFirstTacticalUpgradeMakesTheRaceBuildingAndLaterOnesReuseIt)
{
   LocationProbe<TacticalLocation>* building = nullptr;
   TacticalProbe* location = tactical(building);
   ASSERT_TRUE(capture(building, 1, 40));
   EXPECT_EQ("CovenantCapturedLocation", location->getUpgradedData());
   EXPECT_EQ(nullptr, location->getUpgradedBuilding()) << "nothing is built before an upgrade";

   location->handleAction(upgradeAction(ActionData::Initiated, 20, 3));
   ProtectionLocation* upgraded = location->getUpgradedBuilding();
   ASSERT_NE(nullptr, upgraded);
   EXPECT_STREQ("CovenantCapturedLocation", upgraded->getDataBlock()->getName());
   EXPECT_EQ(1, upgraded->getOwnerId());
   EXPECT_TRUE(upgraded->isAttackable());
   EXPECT_EQ(location, upgraded->getListener());
   EXPECT_EQ(TacticalPointId, upgraded->getActionPointId());
   EXPECT_TRUE(building->isHidden()) << "the captured look goes";
   EXPECT_FALSE(upgraded->isHidden());
   EXPECT_EQ(0.5f, upgraded->getTimeScale());

   location->handleAction(upgradeAction(ActionData::Completed, 20, 3));
   EXPECT_EQ(300.0f, upgraded->getMaxDamage());
   EXPECT_EQ(6.0f, upgraded->getDefence());
   location->handleAction(upgradeAction(ActionData::Initiated, 21, 4));
   EXPECT_EQ(upgraded, location->getUpgradedBuilding()) << "a later upgrade reuses the building";
   EXPECT_FALSE(upgraded->isHidden());

   // Another location, canceled at level 0: the captured look returns.
   SimObjectPtr<ProtectionLocation> held(upgraded);
   location->deleteObject();
   EXPECT_FALSE(held) << "the location's upgraded building goes with it";
   TacticalProbe* second = tactical(building);
   ASSERT_TRUE(capture(building, 2, 41));
   EXPECT_EQ("ThulCapturedLocation", second->getUpgradedData());
   second->onUpgradeStarted(upgradeOf(3));
   ProtectionLocation* made = second->getUpgradedBuilding();
   ASSERT_NE(nullptr, made);
   second->onUpgradeCanceled(upgradeOf(3));
   EXPECT_FALSE(building->isHidden());
   EXPECT_TRUE(made->isHidden());
   EXPECT_FALSE(made->isAttackable());
}

// Capture and loss reach the location through the captured building: the
// owner, the panel, the points and the report to the game server follow.
TEST_F(TacticalTest, CaptureAndLossThroughTheListenerMoveOwnerPanelAndPoints)
{
   LocationProbe<TacticalLocation>* building = nullptr;
   TacticalProbe* location = tactical(building);
   sent();
   ASSERT_TRUE(capture(building, 1, 40));
   EXPECT_EQ(1, location->getOwnerId());
   EXPECT_TRUE(location->canAct()) << "the local player owns it";
   EXPECT_FALSE(location->getRecord()->mWaitingForServer);
   EXPECT_EQ(statePart({13, U32(TacticalPointId), 2, 40}), sent());
   location->setPoints(80.0f, 1.0f, 2.0f);
   location->mPanelChanged = false;

   ASSERT_TRUE(capture(building, 2, 41));
   EXPECT_EQ(2, location->getOwnerId()) << "the taker owns it";
   EXPECT_FALSE(location->canAct());
   EXPECT_EQ(0.0f, location->getPoints());
   EXPECT_EQ(0.0f, location->getPointGainPerMinute());
   EXPECT_EQ(0.0f, location->getPointDrainPerMinute());
   EXPECT_TRUE(location->takePanelChanged());
   const std::vector<U8> lost = statePart({13, U32(TacticalPointId), 1, U32(-1)});
   const std::vector<U8> retaken = statePart({13, U32(TacticalPointId), 2, 41});
   std::vector<U8> both = lost;
   both.insert(both.end(), retaken.begin(), retaken.end());
   EXPECT_EQ(both, sent()) << "lost, then taken by the other player";
   EXPECT_EQ("ThulCapturedLocation", location->getUpgradedData());
}

// While the battle runs, each step shows the points of the location the
// player chose: points, income and upkeep a minute, and whether its upgrade
// lets reinforcements come; a building of no upgradeable point shows none.
TEST_F(TacticalTest, TheChosenLocationsPointsAreShownEveryStep)
{
   StrongholdProbe* location = stronghold();
   location->getRecord()->mType = 11;
   StrategicLocationUpgrade upgrade = upgradeOf(1);
   upgrade.mFlags = StrategicLocationUpgrade::SpawnsUnits;
   location->setCurrentUpgrade(upgrade);
   location->setPoints(80.7f, 0.5f, 1.5f);
   eval("function TacticalPointsDisplay::setText(%this, %text) { $log = $log @ \"text(\" @ %text @ \") \"; }"
        "function PlayGui::updateReinforcementMenu(%this, %p, %f) { $log = $log @ \"menu(\" @ %p SPC %f @ \") \"; }");
   keep(Sim::findObject(eval("return new ScriptObject(TacticalPointsDisplay);").c_str()));
   keep(Sim::findObject(eval("return new ScriptObject(PlayGui);").c_str()));
   match->mState = Thaumarchs::GameServer::Match::Running;
   const struct
   {
      std::string chosen;
      const char* shown;
   } cases[] = {
      {std::to_string(location->getStronghold()->getId()), "text(80 + 90 - 30) menu(80 1) "},
      {"", "text(0 + 0 - 0) menu(0 0) "},
      {std::to_string(location->getId()), "text(0 + 0 - 0) menu(0 0) "},
   };
   for (const auto& step : cases)
   {
      Con::setVariable("SelectedTacticalLocation", step.chosen.c_str());
      eval("$log = \"\";");
      match->tick();
      EXPECT_EQ(step.shown, eval("return $log;")) << "chosen: " << step.chosen;
   }
   // A point of another type behind the building counts for nothing.
   location->getRecord()->mType = 3;
   Con::setVariable("SelectedTacticalLocation", cases[0].chosen.c_str());
   eval("$log = \"\";");
   match->tick();
   EXPECT_EQ("text(0 + 0 - 0) menu(0 0) ", eval("return $log;"));
   Con::setVariable("SelectedTacticalLocation", "");
}

// The building's fall reaches the game server with the destroying squad,
// from the stronghold and from a tactical location's upgraded building,
// which gives the captured building its look back.
TEST_F(TacticalTest, AFallenBuildingIsReportedWithTheDestroyingSquad)
{
   StrongholdProbe* base = stronghold();
   auto* building = dynamic_cast<ProtectionLocation*>(base->getLinkedBuilding());
   ASSERT_TRUE(building);
   Squad* attackers = squadWithId(2, 50, 1);
   sent();
   building->setDestroyer(attackers->getCommander());
   EXPECT_EQ(statePart({5, U32(TacticalPointId), 50, 0}), sent());
   EXPECT_TRUE(base->takePanelChanged());
   base->deleteObject();

   LocationProbe<TacticalLocation>* captured = nullptr;
   TacticalProbe* location = tactical(captured);
   ASSERT_TRUE(capture(captured, 1, 40));
   location->onUpgradeStarted(upgradeOf(3));
   ProtectionLocation* upgraded = location->getUpgradedBuilding();
   ASSERT_NE(nullptr, upgraded);
   ASSERT_TRUE(captured->isHidden());
   sent();
   upgraded->setDestroyer(squadWithId(2, 51, 1)->getCommander());
   EXPECT_EQ(statePart({5, U32(TacticalPointId), 51, 0}), sent());
   EXPECT_FALSE(captured->isHidden()) << "the captured look returns";
}

// --- network form
// ------------------------------------------------------------------------------------------

std::vector<U8> tacticalFixture(const char* name)
{
   return records::readFixture(name, "stormgild/battle");
}

template <class T> std::vector<U8> packedUpdate(T* location, U32& bits)
{
   NetConnection connection;
   std::vector<U8> out(512, 0);
   BitStream stream(out.data(), S32(out.size()));
   location->packUpdate(&connection, ~0u, &stream);
   bits = U32(stream.getCurPos());
   out.resize((bits + 7) / 8);
   return out;
}

// Without a building both kinds send two all-ones words; a reader shows
// them as the panel's "none", -1, never as a number.
TEST_F(TacticalTest, UpdatesWithoutBuildingMatchTheBitsAndShowNoHealth)
{
   NetConnection connection;
   {
      StrongholdProbe* location = place(new StrongholdProbe);
      U32 bits = 0;
      std::vector<U8> out = packedUpdate(location, bits);
      EXPECT_EQ(tacticalFixture("strongholdNoBuilding.bin"), bitsBetween(out.data(), 0, bits));
      StrongholdProbe* ghost = place(new StrongholdProbe, true);
      BitStream reader(out.data(), S32(out.size()));
      ghost->unpackUpdate(&connection, &reader);
      EXPECT_EQ(bits, U32(reader.getCurPos()));
      EXPECT_EQ(-1.0f, ghost->getMaxHealth());
      EXPECT_EQ(-1.0f, ghost->getHealth());
      EXPECT_EQ(-1.0f, ghost->getArmourAndHealth().second);
      EXPECT_EQ(-1.0f, location->getMaxHealth()) << "the ghost's values reach the match's location";
      location->deleteObject();
   }
   TacticalProbe* location = place(new TacticalProbe);
   location->mPanelChanged = true;
   U32 bits = 0;
   std::vector<U8> out = packedUpdate(location, bits);
   EXPECT_EQ(tacticalFixture("tacticalNoBuilding.bin"), bitsBetween(out.data(), 0, bits));
   EXPECT_TRUE(location->mPanelChanged) << "the flag stays while nobody owns the building";
   TacticalProbe* ghost = place(new TacticalProbe, true);
   BitStream reader(out.data(), S32(out.size()));
   ghost->unpackUpdate(&connection, &reader);
   EXPECT_EQ(bits, U32(reader.getCurPos()));
   EXPECT_EQ(-1.0f, ghost->getMaxHealth());
   EXPECT_EQ(-1.0f, ghost->getHealth());
   EXPECT_TRUE(location->takePanelChanged());
}

// A built stronghold sends its health and its owner; the reader's panel
// shows maximum health less damage.
TEST_F(TacticalTest, AStrongholdsUpdateCarriesHealthAndOwner)
{
   StrongholdProbe* location = stronghold();
   auto* base = dynamic_cast<ProtectionLocation*>(location->getLinkedBuilding());
   ASSERT_TRUE(base);
   base->setDamageLevel(30.0f);
   U32 bits = 0;
   std::vector<U8> out = packedUpdate(location, bits);
   StrongholdProbe* ghost = place(new StrongholdProbe, true);
   NetConnection connection;
   BitStream reader(out.data(), S32(out.size()));
   ghost->unpackUpdate(&connection, &reader);
   EXPECT_EQ(bits, U32(reader.getCurPos()));
   EXPECT_EQ(100.0f, ghost->getMaxHealth());
   EXPECT_EQ(70.0f, ghost->getHealth());
   EXPECT_EQ(match->getPlayerName(1), ghost->getOwnerName());
   EXPECT_EQ(1, location->getLevel()) << "a stronghold counts its levels from 1";
}
} // namespace
