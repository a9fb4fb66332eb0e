// Upgradeable action points in a match of two players (the local player 1
// of race "covenant", player 2 "thul"): the queue, the requests that reach a
// stand-in game server as match-state frames, the game server's action
// reports, the panel offers, the tactical points, the network form against
// the bits of tools/bitWriter.py and the rally point event.
#include "protectionWorld.h"

#include "core/bitStream.h"
#include "sim/net/netConnection.h"
#include "stormgild/battle/apUpgradeable.h"
#include "stormgild/gameserver/match/actionEventManager.h"
#include "stormgild/gameserver/match/actionPoint.h"
#include "stormgild/gameserver/match/patria.h"
#include "stormgild/gameserver/wire/bufferStream.h"
#include "stormgild/gameserver/match/strategicLocationActions.h"
#include "stormgild/gameserver/matchTraffic/matchEventParts.h"
#include "stormgild/unit/unitPool.h"
#include "stormgild/unit/unitType.h"

#include "../../core/consoleCapture.h"
#include "../recordSupport.h"

#include <cmath>
#include <limits>

using namespace Thaumarchs;
using Thaumarchs::GameServer::StrategicLocationUpgrade;
using Thaumarchs::GameServer::StrategicLocationActions::ActionData;

namespace
{
// Drives a single upgradeable point from two sides: requests go out and are read back as frames
// through sent(), while the game server's reports come in through handleAction and change the
// queue, the offers and the current upgrade. A request by itself leaves the queue as it was until
// a report answers it. Each call of sent() also empties what it returns, so a check covers just
// the frames since the call before, and the fixture ends its setup with such a call. The offers,
// points and network form are then read from the same point, whose level, owner and right to act
// the tests switch to reach each case.
constexpr S32 PointId = 7;

// Opens the stage and the upgrading flag to the network test, which sets them directly instead of
// running a whole upgrade through reports.
class UpgradeableProbe : public APUpgradeable
{
public:
   using APUpgradeable::mStage;
   using APUpgradeable::mUpgrading;
   void makeGhost() { mNetFlags |= NetObject::IsGhost; }
};

// Builds one level of the upgrade tree. next lists the upgrade ids that may follow it and cost is
// compared with the location's points. The description comes back as the offer's tooltip, "Walls
// 3" for id 3, and the name is the stem of its image, as in "walls_cov_01".
std::shared_ptr<StrategicLocationUpgrade> upgrade(U32 id, S32 level, U32 cost, std::set<S32> next, U32 flags = 0)
{
   auto made = std::make_shared<StrategicLocationUpgrade>();
   made->mUpgradeId = id;
   made->mLevel = level;
   made->mCost = cost;
   made->mFlags = flags;
   made->mNextUpgrades = std::move(next);
   made->mDescription = "Walls " + std::to_string(id);
   made->mName = "walls";
   return made;
}

// An action record of the game server.
ActionData action(ActionData::Kind kind, S8 state, U32 actionId, U32 subject, U32 owner = 1, U32 timeMs = 4000)
{
   // The defaults describe a report for the local player that lasts 4000 milliseconds, which the
   // queue shows as a total time of 4000. subject is the upgrade id or the unit type id, depending
   // on the kind.
   ActionData made(kind);
   made.mState = state;
   made.mActionId = actionId;
   made.mSubjectId = subject;
   made.mOwnerPlayerId = owner;
   made.mTime = timeMs;
   return made;
}

class UpgradeableTest : public ProtectionWorld
{
protected:
   void SetUp() override
   {
      ProtectionWorld::SetUp();
      // The tree starts at upgrade 1, which leads to 3 (cost 50) or 7 (cost 20); 3 leads on to 4
      // (cost 80), and 7 and 4 end their branches. Upgrade 3 alone has flags 2, which the spawn
      // offers depend on. The upgrades must be given before the location takes upgrade 1 from the
      // player below.
      giveRacesAndUpgrades(
         {upgrade(1, 0, 0, {3, 7}), upgrade(3, 1, 50, {4}, 2), upgrade(7, 1, 20, {}), upgrade(4, 2, 80, {})});
      location = place(PointId);
      location->setOwnerId(1);
      location->setCanAct(true);
      location->setCurrentUpgrade(*match->getPlayer(1)->mUpgrades[1]);
      location->setPoints(100.0f, 0.0f, 0.0f);
      // Discards the frames of the setup, so that the first sent() of a test returns nothing but
      // the test's own requests.
      sent();
   }

   UpgradeableProbe* place(S32 id, bool ghost = false) { return placePoint(new UpgradeableProbe, id, ghost); }

   // Fills the queue: unit spawn 10 in progress, 11 to 14 waiting.
   void fillQueue()
   {
      // The initiated report has to come first: the queue does not count as full while nothing is
      // in progress, however many actions wait.
      location->handleAction(action(ActionData::UnitSpawn, ActionData::Initiated, 10, 5));
      for (U32 id = 11; id <= 14; ++id)
         location->handleAction(action(ActionData::UnitSpawn, ActionData::Queued, id, 5));
   }

   // Keeps the order of the offers, so the tests that compare with {3, 7} check the order as well
   // as the ids.
   std::vector<S32> upgradeOfferIds() const
   {
      std::vector<S32> ids;
      for (const BuildingActionOffer& offer : location->getUpgradeOffers())
         ids.push_back(offer.mId);
      return ids;
   }

   UpgradeableProbe* location = nullptr;
};

// --- the follow-up set ---------------------------------------------------------------------------------

TEST(StrategicLocationUpgradeTest, AnUpgradeIsAvailableOnlyWhenItMayFollow)
{
   // The id -1, by which requestUpgrade is asked to choose for itself, must not pass as an upgrade
   // that may follow. The same goes for 0 on a default upgrade, whose follow-up set is empty.
   StrategicLocationUpgrade level;
   level.mNextUpgrades = {3, 7};
   for (const auto& [id, available] : std::vector<std::pair<S32, bool>>{{3, true}, {7, true}, {5, false}, {-1, false}})
      EXPECT_EQ(available, level.isUpgradeAvailable(id)) << id;
   const StrategicLocationUpgrade empty;
   for (S32 id : {0, 1, 3, -1})
      EXPECT_FALSE(empty.isUpgradeAvailable(id)) << id;
}

// --- the queue ---------------------------------------------------------------------------------------------

TEST(BuildingActionQueueTest, StartTakesAnActionOutOfTheWaitingOnesAndOverwritesTheCurrent)
{
   BuildingActionQueue queue;
   EXPECT_TRUE(queue.contains(0)) << "the empty entry holds id 0";
   EXPECT_EQ(-1.0f, queue.getCurrent().mTotalTime);
   // The elapsed time is left at its default here; start() is what sets it to 0.
   auto entry = [](S32 id)
   {
      BuildingActionQueue::Entry made;
      made.mActionId = id;
      made.mTotalTime = 1000.0f;
      return made;
   };
   // After this start and the three enqueues, action 1 is current and 2, 3, 2 wait. Starting 2
   // takes out the first 2 and replaces action 1, which leaves 3, 2 waiting.
   queue.start(entry(1));
   for (S32 id : {2, 3, 2})
      queue.enqueue(entry(id));
   queue.start(entry(2));
   EXPECT_EQ(2, queue.getCurrent().mActionId);
   EXPECT_EQ(0.0f, queue.getCurrent().mElapsed);
   ASSERT_EQ(2u, queue.getWaiting().size()) << "only the first waiting entry of the action leaves";
   EXPECT_EQ(3, queue.getWaiting()[0].mActionId);
   EXPECT_FALSE(queue.contains(1)) << "the overwritten action is not queued again";
   // Action 2 is both current and waiting at this point. The removal clears the current entry and
   // stops there, so one call takes away one occurrence.
   queue.remove(2);
   EXPECT_EQ(0, queue.getCurrent().mActionId);
   EXPECT_TRUE(queue.contains(2)) << "the second waiting entry stays";
   // The empty entry's elapsed time is -1, and -1 + 32 gives 31. Time is therefore added even
   // while nothing is in progress.
   queue.addElapsed(32.0f);
   EXPECT_EQ(31.0f, queue.getCurrent().mElapsed) << "the empty entry counts from -1";
   EXPECT_FALSE(queue.isFull()) << "never full while nothing is in progress";
}

// --- requests ------------------------------------------------------------------------------------------------

// With an action in progress and four waiting, no request for a fifth goes
// out; a cancel of a queued action still does.
TEST_F(UpgradeableTest, NoFifthWaitingActionIsAskedFor)
{
   fillQueue();
   ASSERT_TRUE(location->getQueue()->isFull());
   sent();
   ConsoleCapture capture;
   // Upgrade 3 may follow upgrade 1 and the 100 points cover its cost of 50, so the full queue is
   // the one reason left for the refusal.
   EXPECT_FALSE(location->requestUpgrade(3));
   EXPECT_TRUE(logged(capture, "Upgrade not available"));
   location->requestLeader(9);
   location->requestReinforcements(5);
   location->performAction(1, 5);
   EXPECT_EQ(std::vector<U8>(), sent());
   location->requestCancel(13);
   EXPECT_EQ(statePart({22, PointId, 13}), sent());
   location->requestCancel(99);
   EXPECT_EQ(std::vector<U8>(), sent()) << "not in the queue";

   // With action 12 gone three actions wait, one below the limit for requests. Both requests that
   // follow go out although there is room for one, because neither enters the queue before the
   // game server reports it.
   location->handleAction(action(ActionData::UnitSpawn, ActionData::Canceled, 12, 5));
   location->requestReinforcements(5);
   // The two spawn requests carry the unit's id before the point's id; the upgrade and cancel
   // requests carry the point's id first.
   EXPECT_EQ(statePart({3, 5, PointId}), sent()) << "room again";
   location->requestLeader(9);
   EXPECT_EQ(statePart({11, 9, PointId}), sent());
}

TEST_F(UpgradeableTest, UpgradeRequestsAskOnlyForWhatMayFollowAndIsPaidFor)
{
   // From upgrade 1, -1 stands for the first follow-up in the ordered set, which is 3. Upgrade 3
   // costs 50, so 49 points fall one short. Upgrade 4 follows 3 but not 1, so it is refused
   // whatever the points.
   const struct
   {
      S32 asked;
      F32 points;
      std::vector<U8> expected;
      const char* refusal; // null: sent
   } cases[] = {
      {-1, 100.0f, statePart({21, PointId, 3}), nullptr},
      {7, 100.0f, statePart({21, PointId, 7}), nullptr},
      {3, 49.0f, {}, "Not enough tactical points"},
      {4, 100.0f, {}, "Upgrade not available"},
   };
   for (const auto& c : cases)
   {
      location->setPoints(c.points, 0.0f, 0.0f);
      // A capture for each row keeps the refusal text of an earlier row from satisfying a later
      // one.
      ConsoleCapture capture;
      EXPECT_EQ(c.refusal == nullptr, location->requestUpgrade(c.asked)) << c.asked;
      EXPECT_EQ(c.expected, sent()) << c.asked;
      if (c.refusal)
         EXPECT_TRUE(logged(capture, c.refusal)) << c.asked;
   }
   // Nothing may follow: -1 names no upgrade and is refused before any
   // upgrade is looked up.
   location->setCurrentUpgrade(*match->getPlayer(1)->mUpgrades[7]);
   ConsoleCapture capture;
   EXPECT_FALSE(location->requestUpgrade(-1));
   EXPECT_TRUE(logged(capture, "Upgrade not available"));
   EXPECT_FALSE(logged(capture, "Upgrade time")) << "no upgrade was looked up";
   EXPECT_EQ(std::vector<U8>(), sent());
}

TEST_F(UpgradeableTest, CancelWhileIdleAsksForActionZero)
{
   // While idle the current entry is the empty one with id 0, and that id is what the frame
   // carries. The action 2 of performAction below leads to the same frame.
   location->requestCancel(-1);
   EXPECT_EQ(statePart({22, PointId, 0}), sent());
   location->performAction(2, -1);
   EXPECT_EQ(statePart({22, PointId, 0}), sent());
   EXPECT_TRUE(location->takePanelChanged());
}

// The script methods of the bound building reach the action point.
TEST_F(UpgradeableTest, TheBoundBuildingsScriptMethodsRequest)
{
   ProtectionProbe* building = makeStronghold(1);
   ASSERT_TRUE(building);
   // The script methods find their action point through this id, so it must be set before the
   // first call and can be pointed elsewhere later.
   building->setActionPointId(PointId);
   const std::string self = std::to_string(building->getId()) + ".";
   const struct
   {
      const char* call;
      std::vector<U8> expected;
   } cases[] = {
      {"requestUpgrade();", statePart({21, PointId, 3})}, {"requestUpgrade(7);", statePart({21, PointId, 7})},
      {"spawnUnit(5);", statePart({3, 5, PointId})},      {"spawnLeader(9);", statePart({11, 9, PointId})},
      {"cancelAction();", statePart({22, PointId, 0})},
   };
   for (const auto& c : cases)
   {
      eval(self + c.call);
      EXPECT_EQ(c.expected, sent()) << c.call;
   }
   // The upgrade requests above have been sent, yet the location is not upgrading: the state turns
   // with the Initiated report, not with the request.
   EXPECT_EQ("0", eval("return " + self + "isUpgrading();"));
   location->handleAction(action(ActionData::Upgrade, ActionData::Initiated, 20, 3));
   EXPECT_EQ("1", eval("return " + self + "isUpgrading();"));

   building->setActionPointId(99);
   eval(self + "spawnUnit(5);");
   EXPECT_EQ(std::vector<U8>(), sent()) << "no upgradeable action point";
}

// --- the game server's reports ----------------------------------------------------------------------------

TEST_F(UpgradeableTest, AQueuedUpgradeLeavesTheOffersAndACanceledOneReturns)
{
   // The offers are built here once by hand; from then on each report is expected to bring them up
   // to date without another call.
   location->rebuildUpgradeOffers(match->getPlayer(1));
   EXPECT_EQ(std::vector<S32>({3, 7}), upgradeOfferIds());
   // The reference points into the location's offer list, so it is read before the next report
   // changes that list.
   const BuildingActionOffer& offer = location->getUpgradeOffers().front();
   EXPECT_EQ(50, offer.mCost);
   EXPECT_EQ("walls_cov_01", offer.mImage);
   EXPECT_EQ("Walls 3", offer.mTooltip);

   location->handleAction(action(ActionData::Upgrade, ActionData::Queued, 20, 3));
   EXPECT_EQ(std::vector<S32>({7}), upgradeOfferIds());
   ASSERT_EQ(1u, location->getQueue()->getWaiting().size());
   EXPECT_EQ("tactical_cov_01", location->getQueue()->getWaiting()[0].mName);

   location->handleAction(action(ActionData::Upgrade, ActionData::Canceled, 20, 3));
   EXPECT_EQ(std::vector<S32>({3, 7}), upgradeOfferIds());
   EXPECT_TRUE(location->getQueue()->getWaiting().empty());

   location->handleAction(action(ActionData::Upgrade, ActionData::Initiated, 21, 7));
   EXPECT_TRUE(location->isUpgrading());
   EXPECT_EQ(std::vector<S32>(), upgradeOfferIds()) << "nothing is offered while building";
   // Completion makes upgrade 7 the current one and empties the current entry. Upgrade 7 has no
   // follow-ups, so the location has reached the end of this branch.
   location->handleAction(action(ActionData::Upgrade, ActionData::Completed, 21, 7));
   EXPECT_FALSE(location->isUpgrading());
   EXPECT_EQ(7u, location->getCurrentUpgrade().mUpgradeId);
   EXPECT_EQ(0, location->getQueue()->getCurrent().mActionId);

   location->handleAction(action(ActionData::Upgrade, ActionData::Queued, 22, 99));
   EXPECT_TRUE(location->getQueue()->getWaiting().empty()) << "an upgrade the player does not have is ignored";
}

// A completed upgrade above level 0 is a notice for its owner, keyed by the
// location: a second one while the first is kept is dropped.
TEST_F(UpgradeableTest, ACompletedUpgradeIsANoticeForTheOwnerOnly)
{
   GameServer::ActionEventManager* log = match->getEventLog();
   ASSERT_TRUE(log);
   // Events left by the setup would spoil the counts below, so the log starts empty.
   log->clear();
   location->setOwnerId(2);
   location->handleAction(action(ActionData::Upgrade, ActionData::Completed, 20, 3, 2));
   EXPECT_TRUE(log->getEvents().empty()) << "not the local player's location";

   location->setOwnerId(1);
   location->handleAction(action(ActionData::Upgrade, ActionData::Completed, 21, 3));
   ASSERT_EQ(1u, log->getEvents().size());
   const GameServer::ActionEvent& notice = *log->getEvents().front();
   EXPECT_EQ("vexa/client/gui/combat/images/tactical_cov_01", notice.mIcon);
   EXPECT_EQ(S32(location->getId()), notice.mKey);
   EXPECT_EQ(location->getPosition(), notice.mPosition);
   // Upgrade 4 is taken over as the current upgrade even though its notice is dropped; the notice
   // is a display matter and must not hold back the state.
   location->handleAction(action(ActionData::Upgrade, ActionData::Completed, 22, 4));
   EXPECT_EQ(1u, log->getEvents().size()) << "the same location's second notice is held back";
   EXPECT_EQ(4u, location->getCurrentUpgrade().mUpgradeId);
}

// Unit spawns show only in the requesting player's queue; upgrades in
// every client's.
TEST_F(UpgradeableTest, UnitSpawnsChangeOnlyTheRequestersQueue)
{
   // The last argument is the player the report belongs to. It is player 2 here while the location
   // stays with player 1, so the reported player, not the location's owner, decides whether a
   // spawn shows.
   location->handleAction(action(ActionData::UnitSpawn, ActionData::Initiated, 30, 5, 2));
   location->handleAction(action(ActionData::UnitSpawn, ActionData::Queued, 31, 5, 2));
   EXPECT_EQ(0, location->getQueue()->getCurrent().mActionId);
   EXPECT_TRUE(location->getQueue()->getWaiting().empty());

   location->handleAction(action(ActionData::Upgrade, ActionData::Initiated, 32, 3, 2));
   EXPECT_EQ(32, location->getQueue()->getCurrent().mActionId);
   // The image follows the race of the player in the report, "thul", although player 1 owns the
   // location.
   EXPECT_EQ("tactical_thul_01", location->getQueue()->getCurrent().mName);
   EXPECT_EQ(4000.0f, location->getQueue()->getCurrent().mTotalTime);

   // A new Initiated report replaces the running upgrade 32 as current entry and starts its
   // elapsed time at 0, so one tick of 32 milliseconds below gives exactly 32.
   location->handleAction(action(ActionData::UnitSpawn, ActionData::Initiated, 33, 5, 1));
   EXPECT_EQ(33, location->getQueue()->getCurrent().mActionId) << "the local player's own spawn";
   EXPECT_EQ(5, location->getQueue()->getCurrent().mItemId);
   location->tick();
   EXPECT_EQ(32.0f, location->getQueue()->getCurrent().mElapsed);
}

// The game server fills the waiting entries: beyond their room a queued
// report is refused with an error.
TEST_F(UpgradeableTest, QueuedReportsBeyondTheRoomAreRefused)
{
   ConsoleCapture capture;
   // Nothing is in progress, so each id goes to the waiting entries until MaxWaiting is reached,
   // and the ids after that are refused. This bound applies to the game server's reports and is
   // wider than the four waiting actions at which the player's own requests stop.
   for (U32 id = 1; id <= BuildingActionQueue::MaxWaiting + 2; ++id)
      location->handleAction(action(ActionData::UnitSpawn, ActionData::Queued, id, 5));
   EXPECT_EQ(BuildingActionQueue::MaxWaiting, location->getQueue()->getWaiting().size());
   EXPECT_TRUE(logged(capture, "Error, actionpoint 7 has too many queued actions, action 18 dropped"));
   location->handleAction(action(ActionData::Upgrade, ActionData::Queued, 40, 3));
   EXPECT_FALSE(location->getQueue()->contains(40));
   // A refused report must leave the follow-ups untouched, or upgrade 3 would be neither queued
   // nor open to another request.
   EXPECT_TRUE(location->getCurrentUpgrade().isUpgradeAvailable(3)) << "the refused upgrade may still follow";
}

// The match's handler of the action parts reaches the location of the id.
TEST_F(UpgradeableTest, AnActionPartReachesOnlyAnUpgradeableLocationOfItsId)
{
   // A registered point that the match knows under id 8 but that is no APUpgradeable: the handler
   // has to check the kind of the point it finds, not just that there is one.
   auto* other = keep(new ActionPointLocation);
   ASSERT_TRUE(other->registerObject());
   match->mActionPoints[8] = other;
   // Id 99 has no point, 8 has one of another kind, and 0x80000007 differs from 7 in its top bit
   // alone, so cutting or masking the id would wrongly reach the location. Each action takes its
   // message's id as its own.
   for (U32 id : {99u, 8u, 0x80000007u, U32(PointId)})
   {
      GameServer::StrategicLocationActions::ActionMessage message;
      message.mActionPointId = id;
      message.mAction = std::make_unique<ActionData>(action(ActionData::UnitSpawn, ActionData::Initiated, id, 5));
      APUpgradeable::handleActionMessage(message);
   }
   EXPECT_EQ(PointId, location->getQueue()->getCurrent().mActionId);
   GameServer::StrategicLocationActions::ActionMessage empty;
   empty.mActionPointId = PointId;
   APUpgradeable::handleActionMessage(empty);
   EXPECT_EQ(PointId, location->getQueue()->getCurrent().mActionId) << "a part without action changes nothing";
}

// --- points --------------------------------------------------------------------------------------------------

TEST_F(UpgradeableTest, PointsFollowGainAndDrainAndNeverGoBelowZero)
{
   // The arguments are the points, the drain a second and the gain a second. One second gives 10 +
   // (2 - 0.5) = 11.5 and two more give 14.5. The tactical points drop the fraction, and the rates
   // a minute are 2 * 60 = 120 and 0.5 * 60 = 30.
   location->setPoints(10.0f, 0.5f, 2.0f);
   location->advanceFrame(1.0f);
   EXPECT_FLOAT_EQ(11.5f, location->getPoints());
   location->advanceFrame(2.0f);
   EXPECT_FLOAT_EQ(14.5f, location->getPoints());
   location->advanceFrame(-1.0f);
   EXPECT_FLOAT_EQ(14.5f, location->getPoints()) << "a negative frame time changes nothing";
   EXPECT_EQ(14.0f, location->getTacticalPoints());
   EXPECT_EQ(120.0f, location->getPointGainPerMinute());
   EXPECT_EQ(30.0f, location->getPointDrainPerMinute());

   // The balance is 1 - 3 = -2 a second, so one point would become -1 and is held at 0. The next
   // second starts from 0, with no debt carried along.
   location->setPoints(1.0f, 3.0f, 1.0f);
   location->advanceFrame(1.0f);
   EXPECT_EQ(0.0f, location->getPoints());
   location->advanceFrame(1.0f);
   EXPECT_EQ(0.0f, location->getPoints());
}

// The panel offers only to the owner of a location that may act.
TEST_F(UpgradeableTest, ThePanelOffersOnlyToTheOwner)
{
   location->rebuildUpgradeOffers(match->getPlayer(1));
   std::vector<BuildingActionOffer> offers;
   location->getActions(offers);
   EXPECT_EQ(2u, offers.size());
   location->setOwnerId(2);
   // The same vector still holds the two offers from before, so getActions has to clear it even
   // when it offers nothing.
   location->getActions(offers);
   EXPECT_TRUE(offers.empty());
   // The owner is put back first, so that the missing right to act is the one thing that can empty
   // the list.
   location->setOwnerId(1);
   location->setCanAct(false);
   location->getActions(offers);
   EXPECT_TRUE(offers.empty());
}

// The owner's client offers the units its pool holds and the game server
// counts as available, and the leaders listed as available.
TEST_F(UpgradeableTest, SpawnOffersComeFromThePoolAndTheWaveStatus)
{
   for (S32 id : {5, 6})
      UnitType::registerType(records::makeUnitType(id));
   GameServer::MatchPlayer* owner = match->getPlayer(1);
   UnitPool* pool = owner->getUnitPool();
   ASSERT_TRUE(pool);
   for (S32 id : {5, 6})
   {
      auto entry = std::make_shared<UnitPoolEntry>();
      entry->typeId = id;
      // The pool holds four units of each type, while the wave status below counts 3 and 0. The
      // offer for type 5 shows 3, so its count comes from the wave status and its cost of 30 from
      // the pool.
      entry->units = entry->startUnits = 4;
      entry->reviveCost = 30;
      pool->addEntry(entry);
   }
   // The owner's patria record with leader 6 of cost 70.
   GameServer::BufferStream patria;
   // The values must stand in the order in which the patria record reads them. The 6 and the 70
   // return below as the id and cost of the leader's offer.
   for (U32 word : {0u, 3u, 0u, 1u, 6u, 70u, 0u, 0u})
      patria.writeU32(word);
   for (U8 channel : {0, 0, 255})
      patria.writeU8(channel);
   patria.writeU32(1);
   patria.writeU32(0);
   records::RecordStream in(std::vector<U8>(patria.data(), patria.data() + patria.size()));
   owner->mPatria->read(in.stream());
   ASSERT_EQ(1u, owner->mPatria->getLeaderCount());
   // Type 6 has no units available but is listed as a leader, so it yields a leader offer and no
   // unit offer.
   match->mWaveSpawnStatus.mUnitCounts = {{5, 3}, {6, 0}};
   match->mWaveSpawnStatus.mLeaders = {6};

   location->rebuildSpawnOffers(owner);
   EXPECT_TRUE(location->getSpawnOffers().empty()) << "units are not spawned at this level";
   // Upgrade 3 carries the flags that upgrade 1 lacks, which opens the spawn offers at this level.
   location->setCurrentUpgrade(*owner->mUpgrades[3]);
   location->rebuildSpawnOffers(match->getPlayer(2));
   EXPECT_TRUE(location->getSpawnOffers().empty()) << "only for the owner";
   location->rebuildSpawnOffers(owner);
   const std::vector<BuildingActionOffer>& offers = location->getSpawnOffers();
   ASSERT_EQ(2u, offers.size());
   // Type 5 serves to check both offers: the test relies on makeUnitType giving 5 and 6 the same
   // icon and name.
   const UnitType* type = UnitType::findById(5);
   const struct
   {
      S32 kind, id, cost, count;
   } expected[] = {{BuildingActionOffer::UnitSpawn, 5, 30, 3}, {BuildingActionOffer::LeaderSpawn, 6, 70, 1}};
   for (size_t i = 0; i < 2; ++i)
   {
      EXPECT_EQ(expected[i].kind, offers[i].mKind) << i;
      EXPECT_EQ(expected[i].id, offers[i].mId) << i;
      EXPECT_EQ(expected[i].cost, offers[i].mCost) << i;
      EXPECT_EQ(expected[i].count, offers[i].mCount) << i;
      EXPECT_EQ(type->getUnitIcon(), offers[i].mImage) << i;
      EXPECT_EQ(0u, offers[i].mTooltip.find("<spush><color:9ed5ff>" + type->getUnitName() + "<spop>\n")) << i;
   }
   std::vector<BuildingActionOffer> shown;
   location->getActions(shown);
   EXPECT_EQ(2u, shown.size()) << "the spawn offers at a level that spawns units";
   // The registry does not belong to the fixture, so the types are removed here before another
   // test looks one up.
   UnitType::clearRegistry();
}

// --- network form ------------------------------------------------------------------------------------------

std::vector<U8> upgradeableFixture(const char* name)
{
   return records::readFixture(name, "stormgild/battle");
}

TEST_F(UpgradeableTest, UpdatesCarryTheStageAndTheUpgradingByte)
{
   location->mStage = 3;
   location->mUpgrading = true;
   NetConnection connection;
   std::vector<U8> out(512, 0);
   BitStream stream(out.data(), S32(out.size()));
   // The mask with all bits set asks for every part of the state, as for a first update.
   location->packUpdate(&connection, ~0u, &stream);
   const U32 bits = U32(stream.getCurPos());
   EXPECT_EQ(upgradeableFixture("upgradeableBuilding.bin"), bitsBetween(out.data(), 0, bits));

   // The ghost is placed with id 0, so the mirror id 7 checked below can have come only from the
   // stream.
   UpgradeableProbe* ghost = place(0, true);
   BitStream reader(out.data(), S32(out.size()));
   ghost->unpackUpdate(&connection, &reader);
   // The reader must stop on the very bit where the writer did; otherwise whatever follows in the
   // same packet would be read from the wrong place.
   EXPECT_EQ(bits, U32(reader.getCurPos()));
   EXPECT_EQ(3, ghost->getStage());
   EXPECT_TRUE(ghost->isUpgrading());
   EXPECT_EQ(PointId, ghost->getMirrorId());
}

TEST_F(UpgradeableTest, TheRallyPointCarriesTheBitsAndOnlyTheOwnerMovesIt)
{
   APUpgradeableRallypoint event(PointId, 1.5f, -2.25f);
   U8 buffer[32] = {};
   BitStream stream(buffer, sizeof(buffer));
   event.pack(nullptr, &stream);
   // The length is rounded up to whole bytes, and the zeroed buffer keeps the unused bits of the
   // last byte at 0.
   EXPECT_EQ(upgradeableFixture("upgradeableRallypoint.bin"),
             std::vector<U8>(buffer, buffer + (stream.getCurPos() + 7) / 8));
   // The same stream is rewound and read into a default event, which later serves as the accepted
   // one.
   stream.setCurPos(0);
   APUpgradeableRallypoint read;
   read.unpack(nullptr, &stream);
   EXPECT_EQ(PointId, read.mActionPointId);
   EXPECT_EQ(1.5f, read.mX);
   EXPECT_EQ(-2.25f, read.mY);

   const F32 nan = std::numeric_limits<F32>::quiet_NaN();
   const F32 inf = std::numeric_limits<F32>::infinity();
   NetConnection plain;
   // Each row breaks one condition and meets the others. The event names no player, so the
   // connection it arrives on decides who is asking. A NaN or infinite coordinate must be stopped
   // before it reaches the rally offset.
   const struct
   {
      NetConnection* sender;
      APUpgradeableRallypoint event;
      const char* what;
   } refused[] = {
      {connections[2], {PointId, 4.0f, 4.0f}, "not the owner's connection"},
      {&plain, {PointId, 4.0f, 4.0f}, "not a battle connection"},
      {connections[1], {PointId, nan, 4.0f}, "x not finite"},
      {connections[1], {PointId, 4.0f, -inf}, "y not finite"},
      {connections[1], {99, 4.0f, 4.0f}, "no such location"},
   };
   // The copy is needed because the table is const and onReceived is called on the event itself.
   for (auto c : refused)
   {
      c.event.onReceived(c.sender);
      EXPECT_EQ(Point2F(0.0f, 0.0f), location->getRallyOffset()) << c.what;
   }
   // The owner's connection with finite values is accepted, which shows that the refusals above
   // came from their broken conditions and not from a location that takes no rally point.
   read.onReceived(connections[1]);
   EXPECT_EQ(Point2F(1.5f, -2.25f), location->getRallyOffset());
}
} // namespace
