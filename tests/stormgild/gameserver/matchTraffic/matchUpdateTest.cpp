// The game server's match updates (type 24): every part kind read from
// frames written with Python's struct (makeMatchTraffic.py), the kinds
// without a part, and bodies that break their layout, which cost only their
// own frame.
#include "console/simObjects/simSet.h"
#include "stormgild/gameserver/army/inventoryItem.h"
#include "stormgild/gameserver/matchTraffic/assemblyInitMessage.h"
#include "stormgild/gameserver/matchTraffic/combatResolutionInit.h"
#include "stormgild/gameserver/matchTraffic/matchEventParts.h"
#include "stormgild/gameserver/matchTraffic/matchUpdateMessage.h"
#include "stormgild/gameserver/matchTraffic/pointsUpdateMessage.h"
#include "stormgild/gameserver/matchTraffic/precautionParts.h"
#include "stormgild/gameserver/matchTraffic/spawnParts.h"
#include "stormgild/gameserver/matchTraffic/thaumarchPanelParts.h"
#include "stormgild/utility/exception.h"
#include "stormgild/utility/unitCustomizeData.h"

#include "../../../consoleTestSupport.h"
#include "../../../core/consoleCapture.h"
#include "../matchTrafficSupport.h"

#include <functional>

using namespace matchTraffic;

namespace
{
// Starts the console and the simulation once for a whole suite, because some parts create
// simulation objects that must be registered and later found by id. The tests below run in two
// suites, the plain ones here and the parameterised ones in PartKinds, which inherits this pair.
// Start and stop therefore run once for each suite, and a start has to work again after a stop in
// the same process.
class MatchUpdateTest : public ::testing::Test
{
protected:
   static void SetUpTestSuite() { startConsoleAndSimulation(); }
   static void TearDownTestSuite() { stopConsoleAndSimulation(); }
};

// Gives the caller ownership of the message. Callers have to expect null: the parameterised test
// asserts on it and Received tests it before asking for the part.
std::unique_ptr<MatchUpdateMessage> receiveUpdate(const std::string& name)
{
   return receiveWhole<MatchUpdateMessage>(fixture(name));
}

// The part of a fixture as T (a failure when it is not).
template <class T>
struct Received
{
   // A constructor cannot use a fatal gtest assertion, so a wrong or absent part is recorded as a
   // failure and the test goes on. That is why each test asserts on part itself before it
   // dereferences it.
   explicit Received(const std::string& name) : message(receiveUpdate(name))
   {
      // A frame that did not read and a part of another class both end as a null part, so the one
      // expectation below covers both and names the fixture.
      part = message ? message->getPartAs<T>() : nullptr;
      EXPECT_NE(nullptr, part) << name;
   }
   // Keeps the part alive: part is a plain pointer obtained from this message and must not be used
   // once the message is reset. The tests about taking an object out of a part rely on resetting
   // it.
   std::unique_ptr<MatchUpdateMessage> message;
   T* part = nullptr;
};

// One row of the table: the frame to read, the kind it must report and what to look at in its
// part. The parts have unrelated fields, so each row's check is wrapped to take the message, which
// lets a single table hold them all.
struct PartCase
{
   const char* fixture;
   U32 kind;
   std::function<void(const MatchUpdateMessage&)> check;
};

// Turns a check on a T into a check on a message. T has to be named by the caller, as it cannot be
// deduced from a lambda. The rows' generic lambdas are called with a const T, so a check can use
// const members alone. The check is captured by copy because the returned function outlives this
// call.
template <class T>
std::function<void(const MatchUpdateMessage&)> expect(std::function<void(const T&)> check)
{
   return [check](const MatchUpdateMessage& message) {
      // getPartAs gives null for a part of another class as well as for none. The assertion leaves
      // this lambda at that point, so the row's check does not run on a null part.
      const T* part = message.getPartAs<T>();
      ASSERT_NE(nullptr, part) << "part of kind " << message.getPartKind();
      check(*part);
   };
}

// For rows where the class of the part is all there is to check: the inner check is empty and the
// assertion inside expect does the work.
template <class T>
std::function<void(const MatchUpdateMessage&)> expectClass()
{
   return expect<T>([](const T&) {});
}

// Takes its console and simulation from MatchUpdateTest and one table row as its parameter.
class PartKinds : public MatchUpdateTest, public ::testing::WithParamInterface<PartCase>
{
};
} // namespace

// The kind is compared apart from the part's class, so a frame that yields the right class under a
// wrong number still fails. The row's check comes last because a fatal assertion in it leaves just
// the check, not this test.
TEST_P(PartKinds, ReadFromTheirFrames)
{
   std::unique_ptr<MatchUpdateMessage> message = receiveUpdate(GetParam().fixture);
   ASSERT_NE(nullptr, message);
   EXPECT_EQ(GetParam().kind, message->getPartKind());
   GetParam().check(*message);
}

// Each row serves two tests: it is read whole by PartKinds, and its fixture is cut at every
// shorter body length by EveryFixtureCutShortIsDroppedAlone. A fixture added here must therefore
// read without fault when whole and give exactly one error at each cut. Frames that are broken on
// purpose belong in the tests further down.
const PartCase kPartCases[] = {
      PartCase{"mu00_action_point", 0, expectClass<ActionPointInfoMessage>()},
      PartCase{"mu31_upgrade", 31,
               expect<StrategicLocationActions::ActionMessage>([](auto& p) {
                  EXPECT_EQ(201u, p.mActionPointId);
                  ASSERT_NE(nullptr, p.mAction);
                  // The known kind brings a subject id, checked last; the plain action in the next
                  // row has none to check.
                  EXPECT_EQ(StrategicLocationActions::ActionData::Upgrade, p.mAction->mKind);
                  EXPECT_EQ(1u, p.mAction->mOwnerPlayerId);
                  EXPECT_EQ(StrategicLocationActions::ActionData::Queued, p.mAction->mState);
                  EXPECT_EQ(8000u, p.mAction->mTime);
                  EXPECT_EQ(64u, p.mAction->mActionId);
                  EXPECT_EQ(21u, p.mAction->mSubjectId);
               })},
      PartCase{"mu31_plain", 31,
               expect<StrategicLocationActions::ActionMessage>([](auto& p) {
                  EXPECT_EQ(202u, p.mActionPointId);
                  ASSERT_NE(nullptr, p.mAction);
                  EXPECT_EQ(StrategicLocationActions::ActionData::Plain, p.mAction->mKind)
                     << "an unknown action kind is a plain action, without a subject";
                  // The state is signed and is kept as sent, even when it is negative.
                  EXPECT_EQ(-3, p.mAction->mState);
                  EXPECT_EQ(63u, p.mAction->mActionId);
               })},
      PartCase{"mu01_spawn_mob", 1,
               expect<SpawnMobMessage>([](auto& p) {
                  EXPECT_EQ(301u, p.mSquad.mSquadId);
                  EXPECT_EQ(201u, p.mSquad.mActionPointId);
                  ASSERT_EQ(2u, p.mSquad.mOrders.size());
                  EXPECT_EQ(25.0f, p.mSquad.mOrders[0].mRadius);
                  // A sent duration of 0 is replaced by 1000, while the second order's 0.5 below
                  // is kept, so the replacement is not a general minimum.
                  EXPECT_EQ(1000.0f, p.mSquad.mOrders[0].mDuration) << "a duration of 0";
                  EXPECT_EQ(3, p.mSquad.mOrders[1].mNewTeam);
                  EXPECT_TRUE(p.mSquad.mOrders[1].mTeamFlag);
                  EXPECT_EQ(0.5f, p.mSquad.mOrders[1].mDuration);
                  EXPECT_EQ((std::vector<std::pair<U32, U32>>{{5, 6}}), p.mSquad.mOrders[1].mPoints);
               })},
      PartCase{"mu07_wave", 7,
               expect<SpawnUnitWaveMessage>([](auto& p) {
                  EXPECT_EQ(12u, p.mActionPointId);
                  ASSERT_EQ(2u, p.mSquads.size());
                  EXPECT_EQ(300u, p.mSquads[0]->mSquadId);
                  // The same flag tells squads apart in later rows: it is true here, and false for
                  // the spirit squad of kind 23.
                  EXPECT_TRUE(p.mSquads[0]->mOrdinary);
                  EXPECT_EQ((std::vector<U32>{77, 78}), p.mSquads[0]->mAbilityIds);
                  EXPECT_EQ((std::vector<U32>{501}), p.mSquads[0]->mModifierIds);
                  ASSERT_EQ(2u, p.mSquads[0]->mUnits.size());
                  // Looking at the second unit, and then at the second squad, shows that the
                  // reader stayed in step through the nested lists; an error in the length of one
                  // entry would surface here.
                  EXPECT_EQ(2u, p.mSquads[0]->mUnits[1].mUnitId);
                  EXPECT_EQ(302u, p.mSquads[1]->mSquadId);
               })},
      PartCase{"mu07_wave_negative", 7,
               expect<SpawnUnitWaveMessage>([](auto& p) { EXPECT_TRUE(p.mSquads.empty()); })},
      PartCase{"mu08_squad", 8,
               expect<SpawnUnitSquadMessage>([](auto& p) {
                  EXPECT_FALSE(p.isSpirit());
                  EXPECT_EQ(13u, p.mActionPointId);
                  ASSERT_NE(nullptr, p.mSquad);
                  EXPECT_TRUE(p.mSquad->mOrdinary);
                  EXPECT_EQ(310u, p.mSquad->mSquadId);
                  EXPECT_EQ(2u, p.mSquad->mOwnerPlayerId);
                  // mSquad is a pointer to a base class whose real class depends on the kind of
                  // update. Here it must not be a spirit squad; the rows for kinds 23 and 35
                  // expect their own derived classes behind the same pointer.
                  EXPECT_EQ(nullptr, dynamic_cast<SpawnedSpiritSquad*>(p.mSquad.get()));
               })},
      PartCase{"mu10_mob_orders", 10,
               expect<MobOrderUpdateMessage>([](auto& p) {
                  EXPECT_EQ(201u, p.mActionPointId);
                  ASSERT_EQ(3u, p.mOrders.size());
                  // Three orders of different kinds in one list: the kind decides which of the
                  // specific fields are filled, and the others keep the values the record was
                  // built with.
                  EXPECT_EQ(MobOrderRecord::Idle, p.mOrders[0].mKind);
                  EXPECT_EQ(-1, p.mOrders[0].mNewTeam) << "fields of other kinds keep defaults";
                  EXPECT_EQ(310u, p.mOrders[1].mTargetId);
                  EXPECT_TRUE(p.mOrders[1].mFirstFlag);
                  EXPECT_EQ(5, p.mOrders[2].mKind) << "kind 5 reads no kind data";
                  // An order of a kind without data of its own still has its common fields, so its
                  // duration and points are expected as sent.
                  EXPECT_EQ(3.0f, p.mOrders[2].mDuration);
                  EXPECT_EQ(2u, p.mOrders[2].mPoints.size());
               })},
      PartCase{"mu23_spirit", 23,
               expect<SpawnSpiritSquadMessage>([](auto& p) {
                  EXPECT_TRUE(p.isSpirit());
                  EXPECT_EQ(14u, p.mActionPointId);
                  // The customization exists on the derived class, so the squad has to be cast
                  // before it can be looked at.
                  auto* spirit = dynamic_cast<SpawnedSpiritSquad*>(p.mSquad.get());
                  ASSERT_NE(nullptr, spirit);
                  EXPECT_FALSE(spirit->mOrdinary);
                  EXPECT_EQ(320u, spirit->mSquadId);
                  ASSERT_NE(nullptr, spirit->mCustomization);
                  EXPECT_EQ(1u, spirit->mCustomization->headIndex);
               })},
      PartCase{"mu24_summon", 24,
               expect<SpawnSummonMessage>([](auto& p) {
                  EXPECT_EQ(1.0f, p.mX);
                  EXPECT_EQ(-3.0f, p.mZ);
                  EXPECT_EQ(500u, p.mLifeValue);
                  // The byte behind this flag is neither 0 nor 1. Treating any nonzero byte as
                  // true, the usual C++ conversion, would break this expectation.
                  EXPECT_FALSE(p.mLocalClient) << "only the byte 1 is true";
                  EXPECT_EQ(3u, p.mTeam);
                  EXPECT_EQ(330u, p.mSquad.mSquadId);
                  EXPECT_TRUE(p.mSquad.mOrdinary);
                  EXPECT_EQ(310u, p.mSummonerSquadId);
               })},
      PartCase{"mu25_resurrect", 25,
               expect<PerformResurrectMessage>([](auto& p) {
                  ASSERT_EQ(2u, p.mUnits.size());
                  EXPECT_EQ(2u, p.mUnits[1].mUnitId);
                  EXPECT_EQ(43u, p.mUnits[1].mUnitTypeId);
                  EXPECT_EQ(300u, p.mSquadId);
               })},
      PartCase{"mu29_civilians", 29,
               expect<SpawnCivilianSquadMessage>([](auto& p) {
                  EXPECT_EQ(2u, p.mPlayerId);
                  EXPECT_EQ(340u, p.mSquad.mSquadId);
                  EXPECT_EQ(203u, p.mSquad.mActionPointId);
               })},
      PartCase{"mu32_mob_template", 32,
               expect<SpawnMobTemplateMessage>([](auto& p) {
                  ASSERT_NE(nullptr, p.mTemplate);
                  EXPECT_EQ(350u, p.mTemplate->mSquadId);
                  EXPECT_EQ("Golem Pack", p.mTemplate->mName);
                  EXPECT_EQ(2u, p.mTemplate->mLevel);
                  ASSERT_EQ(1u, p.mTemplate->mBehaviours.size());
                  // The index is limited while reading: the 7 in the frame arrives as 4. Code
                  // using the behaviours sees the limited value and has no trace of the one sent.
                  EXPECT_EQ(4u, p.mTemplate->mBehaviours[0]->mIndex) << "7 is kept as 4";
               })},
      PartCase{"mu35_army_template", 35,
               expect<SpawnArmyUnitTemplateMessage>([](auto& p) {
                  // The third class that can stand behind mSquad. It shares the action point field
                  // with the plain and spirit squads but is not a spirit, so isSpirit alone does
                  // not tell it from a plain squad.
                  EXPECT_FALSE(p.isSpirit());
                  EXPECT_EQ(15u, p.mActionPointId);
                  auto* squad = dynamic_cast<SpawnedArmyUnitTemplate*>(p.mSquad.get());
                  ASSERT_NE(nullptr, squad);
                  EXPECT_TRUE(squad->mOrdinary);
                  EXPECT_EQ("Veterans", squad->mSquadName);
                  EXPECT_EQ(-14, squad->mValueD);
                  EXPECT_EQ(0.75f, squad->mValueG);
               })},
      PartCase{"mu12_precaution_results", 12,
               expect<PrecautionResultMessage>([](auto& p) {
                  EXPECT_EQ(1u, p.mFirstValue);
                  EXPECT_EQ(2u, p.mSecondValue);
                  EXPECT_TRUE(p.mFlag);
                  // Nothing has completed this message on the main thread, so both results are
                  // still pending. PrecautionResultsAreRegisteredIntoASet shows them leaving this
                  // list.
                  ASSERT_EQ(2u, p.getPending().size());
                  EXPECT_EQ(PrecautionResult::AbilityType, p.getPending()[0]->mType);
                  // The list holds base pointers; the cast shows that the type in the record
                  // selected the derived class, whose extra fields are checked next.
                  auto* turn = dynamic_cast<PrecautionTurnResult*>(p.getPending()[1].get());
                  ASSERT_NE(nullptr, turn);
                  EXPECT_EQ(12.5f, turn->mPrecautionPoints);
                  EXPECT_EQ(11u, turn->mUsedPrecaution);
               })},
      PartCase{"mu20_no_loot", 20,
               expect<CombatResolutionInit>([](auto& p) {
                  EXPECT_EQ(1u, p.mFirstValue);
                  ASSERT_EQ(2u, p.mUnitEntries.size());
                  EXPECT_EQ(42u, p.mUnitEntries[0].mUnitTypeId);
                  EXPECT_EQ(3u, p.mUnitEntries[0].mCount);
                  EXPECT_EQ(5u, p.mUnitEntries[0].mFourthValue);
                  EXPECT_EQ("Victory", p.mText);
                  EXPECT_EQ(6u, p.mThirdValue);
                  EXPECT_TRUE(p.mFlag);
                  EXPECT_EQ(8u, p.mFifthValue);
                  EXPECT_EQ(1.5f, p.mPriceFactor);
                  EXPECT_EQ(99u, p.mMoney);
                  // The byte must be exactly 1 for loot to be present. With a 2 the part still
                  // reads successfully, but its loot list stays empty and no soul shard item is
                  // made.
                  EXPECT_FALSE(p.mLootPresent) << "a loot byte of 2";
                  EXPECT_TRUE(p.mLootedItems.empty());
                  EXPECT_EQ(nullptr, p.mSoulShard);
               })},
      PartCase{"mu20_no_lookup", 20,
               expect<CombatResolutionInit>([](auto& p) {
                  // The looted item is kept as received although no army item can be built from
                  // it, so mLootedItems and mItems may differ in length and must not be paired by
                  // index.
                  EXPECT_EQ(1u, p.mLootedItems.size());
                  EXPECT_TRUE(p.mItems.empty()) << "without item data nothing is known";
                  EXPECT_EQ(nullptr, p.mSoulShard);
                  // The change in soul shards is kept even when there is no shard item, so a null
                  // mSoulShard does not mean that the change is 0.
                  EXPECT_EQ(2, p.mSoulShardChange);
               })},
      PartCase{"mu02_activated", 2,
               expect<ActionPointActivatedMessage>(
                  [](auto& p) { EXPECT_EQ(7u, p.getActionPointId()); })},
      PartCase{"mu03_failed", 3,
               expect<ActionPointFailedMessage>(
                  [](auto& p) { EXPECT_EQ(0x01020304u, p.getActionPointId()); })},
      PartCase{"mu04_completed", 4,
               expect<ActionPointCompletedMessage>(
                  [](auto& p) { EXPECT_EQ(9u, p.getActionPointId()); })},
      PartCase{"mu05_mission_failed", 5, expectClass<PveMissionFailedMessage>()},
      PartCase{"mu06_mission_completed", 6, expectClass<PveMissionCompletedMessage>()},
      PartCase{"mu18_match_ready", 18, expectClass<MatchReadyMessage>()},
      PartCase{"mu22_match_start", 22, expectClass<MatchStartMessage>()},
      PartCase{"mu09_objective", 9,
               expect<ObjectiveUpdateMessage>([](auto& p) {
                  EXPECT_EQ(11u, p.mObjectiveId);
                  EXPECT_EQ(3u, p.mParentId);
                  EXPECT_TRUE(p.mCritical);
                  EXPECT_FALSE(p.mCompleted);
                  // Failed and active are both set in this frame, and the status below is Failed:
                  // the more final flag wins.
                  EXPECT_TRUE(p.mFailed);
                  EXPECT_TRUE(p.mActive);
                  EXPECT_EQ("Hold the bridge", p.mTitle);
                  EXPECT_EQ("Keep it for ten minutes", p.mDescription);
                  EXPECT_EQ(ObjectiveUpdateMessage::Failed, p.getStatus());
               })},
      PartCase{"mu14_surrendered", 14,
               expect<PlayerSurrenderedMessage>([](auto& p) { EXPECT_EQ(2u, p.getPlayerId()); })},
      PartCase{"mu15_won", 15,
               expect<PlayerWonMessage>([](auto& p) { EXPECT_EQ(3u, p.getPlayerId()); })},
      PartCase{"mu16_disconnected", 16,
               expect<PlayerDisconnectedMessage>([](auto& p) {
                  EXPECT_EQ(4u, p.mPlayerId);
                  // Another byte that is neither 0 nor 1 and must read as false; the next row has
                  // the byte 1 and reads as true.
                  EXPECT_FALSE(p.mMatchOver) << "only the byte 1 is true";
               })},
      PartCase{"mu16_disconnected_over", 16,
               expect<PlayerDisconnectedMessage>([](auto& p) {
                  EXPECT_EQ(5u, p.mPlayerId);
                  EXPECT_TRUE(p.mMatchOver);
               })},
      PartCase{"mu26_mind_control", 26,
               expect<MindControlMessage>([](auto& p) {
                  // The two bytes differ, which catches a swapped byte order: 0x1234 is 4660, but
                  // read the other way round it would be 0x3412, or 13330.
                  EXPECT_EQ(0x1234, p.mSquadId);
                  EXPECT_EQ(2, p.mControllerPlayerId);
               })},
      PartCase{"mu27_mind_control_ends", 27,
               expect<MindControlExpirationMessage>(
                  [](auto& p) { EXPECT_EQ(0x00FF, p.mSquadId); })},
      PartCase{"mu28_splash", 28,
               expect<SplashMessage>(
                  [](auto& p) { EXPECT_EQ("Reinforcements arrive!", p.mText); })},
      PartCase{"mu34_consumable_use", 34,
               expect<ConsumableUseMessage>([](auto& p) {
                  EXPECT_EQ(99u, p.getFirstValue());
                  EXPECT_EQ(41u, p.getItemId());
                  EXPECT_EQ(12u, p.getSquadId());
               })},
      PartCase{"mu11_points_empty", 11,
               expect<PointsUpdateMessage>([](auto& p) { EXPECT_TRUE(p.mPlayers.empty()); })},
      PartCase{"mu13_wave_status", 13,
               expect<WaveSpawnStatusMessage>([](auto& p) {
                  EXPECT_EQ(3, p.getUnitCount(4));
                  // A count of 0 and a type that is absent look the same to the caller: types 9
                  // and 5 both give 0.
                  EXPECT_EQ(0, p.getUnitCount(9));
                  EXPECT_EQ(0, p.getUnitCount(5)) << "a type not listed";
                  EXPECT_TRUE(p.isLeaderAvailable(2));
                  EXPECT_TRUE(p.isLeaderAvailable(7));
                  EXPECT_FALSE(p.isLeaderAvailable(3));
               })},
      PartCase{"mu17_assembly_empty", 17,
               expect<AssemblyInitMessage>([](auto& p) {
                  EXPECT_TRUE(p.mUnits.empty());
                  // A negative count is taken as an empty list, not as a broken frame, so the part
                  // is still delivered and the pane and flags below have their values.
                  EXPECT_TRUE(p.mItems.empty()) << "a negative item count";
                  EXPECT_FALSE(p.mContinuing);
                  EXPECT_EQ(9, p.mPane);
                  EXPECT_FALSE(p.mClosingFlag);
               })},
      PartCase{"mu19_precaution_init", 19,
               expect<PrecautionInitMessage>([](auto& p) {
                  EXPECT_TRUE(p.mFlag);
                  EXPECT_EQ(30u, p.mPoints);
                  EXPECT_EQ(50u, p.mPointsMaximum);
                  EXPECT_EQ(12.5f, p.mFirstTime);
                  EXPECT_EQ(60.0f, p.mSecondTime);
                  // The remaining ids keep their order. As zeros are left out, the list can be
                  // shorter than the number of ids in the frame, and a position in it is not a
                  // position in the frame.
                  EXPECT_EQ((std::vector<U32>{17, 4}), p.mPrecautionIds) << "ids of 0 dropped";
               })},
      PartCase{"mu21_turn_init", 21,
               expect<PrecautionTurnInitMessage>([](auto& p) {
                  // An entry of an unknown kind is left out without failing the frame. The entry
                  // after it and the turn time are still right, so its bytes must have been read
                  // past.
                  ASSERT_EQ(2u, p.mTargets.size()) << "the entry of kind 7 is dropped";
                  EXPECT_EQ(21u, p.mTargets[0].mTargetId);
                  EXPECT_EQ(PrecautionTarget::Ability, p.mTargets[0].mKind);
                  EXPECT_EQ(22u, p.mTargets[0].mSecondValue);
                  EXPECT_EQ(23u, p.mTargets[0].mValue);
                  EXPECT_EQ(11u, p.mTargets[1].mTargetId);
                  EXPECT_EQ(PrecautionTarget::UnitType, p.mTargets[1].mKind);
                  EXPECT_EQ(45u, p.mTurnTime);
                  // The count is a signed byte: 200 reads as 200 - 256 = -56, which is taken as no
                  // chances. Reading it unsigned would make the part look for 200 floats.
                  EXPECT_TRUE(p.mChances.empty()) << "a count byte of 200 is negative";
               })},
      PartCase{"mu21_turn_init_chances", 21,
               expect<PrecautionTurnInitMessage>([](auto& p) {
                  EXPECT_TRUE(p.mTargets.empty());
                  EXPECT_EQ(30u, p.mTurnTime);
                  EXPECT_EQ((std::vector<F32>{0.25f, 0.75f}), p.mChances);
               })},
      PartCase{"mu30_precaution_status", 30,
               expect<PrecautionStatusMessage>([](auto& p) {
                  EXPECT_EQ(PrecautionStatusMessage::PressedSkip, p.mStatus);
                  EXPECT_EQ("Ada", p.mArgument);
                  EXPECT_EQ(17u, p.mValue);
               })},
      PartCase{"mu33_spawn_status", 33,
               expect<ThaumarchPanelMessage>([](auto& p) {
                  // p has a deduced type inside this generic lambda, so the compiler needs the
                  // word template to parse the call to a member template with explicit arguments.
                  auto* status = p.template getDataAs<ThaumarchSpawnStatus>();
                  ASSERT_NE(nullptr, status);
                  EXPECT_TRUE(status->getFirstFlag());
                  EXPECT_TRUE(status->isSummonAvailable());
                  EXPECT_EQ(5000, status->getSummonCooldown());
               })},
      PartCase{"mu33_use_result", 33,
               expect<ThaumarchPanelMessage>([](auto& p) {
                  auto* result = p.template getDataAs<ConsumableUseResult>();
                  ASSERT_NE(nullptr, result);
                  // The same message class as the row above, but with other data inside: the panel
                  // kind selects the class, and getDataAs gives it only if it is the one asked
                  // for.
                  EXPECT_EQ(8, result->getResultCode());
                  EXPECT_EQ(41, result->getConsumableTypeId());
               })},
      PartCase{"mu33_unknown_panel", 33,
               expect<ThaumarchPanelMessage>([](auto& p) {
                  // An unknown panel kind does not fail the part: the kind is kept and the data is
                  // null, so users of this message have to test mData first.
                  EXPECT_EQ(4, p.mPanelKind);
                  EXPECT_EQ(nullptr, p.mData);
               })}};

// Makes one test of each row. By default gtest names them by their index, so a row inserted in the
// middle shifts the names of all rows after it.
INSTANTIATE_TEST_SUITE_P(MatchUpdate, PartKinds, ::testing::ValuesIn(kPartCases));

// Repeated ids are treated in two ways here: a second record of a player is dropped, while every
// location entry is kept and a search returns the first match. Points and targets are compared
// exactly; rates, income and upkeep are compared with a small tolerance, which leaves room for the
// rounding of a conversion.
TEST_F(MatchUpdateTest, PointsAreKeptPerSecondWithEveryLocationEntry)
{
   Received<PointsUpdateMessage> points("mu11_points");
   ASSERT_NE(nullptr, points.part);
   ASSERT_EQ(2u, points.part->mPlayers.size());

   const PlayerPoints* first = points.part->findPlayer(1);
   ASSERT_NE(nullptr, first);
   EXPECT_EQ(250.0f, first->mPoints) << "the later record of player 1 is dropped";
   EXPECT_EQ(500.0f, first->mTarget);
   EXPECT_FLOAT_EQ(2.0f, first->mRate);
   // All three entries stay in the list. findLocation(5) must give the one with 10 points, while
   // the entry with 99 points is reached by its index.
   ASSERT_EQ(3u, first->mLocations.size());
   const LocationPoints* five = first->findLocation(5);
   ASSERT_NE(nullptr, five);
   EXPECT_EQ(10.0f, five->mPoints) << "the first entry of location 5";
   EXPECT_FLOAT_EQ(2.0f, five->mIncome);
   EXPECT_FLOAT_EQ(1.0f, five->mUpkeep);
   EXPECT_EQ(99.0f, first->mLocations[1].mPoints);
   // Location ids are signed, so -3 is an ordinary id to search for and not a sign of failure; a
   // failed search returns null.
   const LocationPoints* negative = first->findLocation(-3);
   ASSERT_NE(nullptr, negative);
   EXPECT_EQ(-4.0f, negative->mPoints);
   EXPECT_FLOAT_EQ(-0.5f, negative->mIncome);

   const PlayerPoints* second = points.part->findPlayer(2);
   ASSERT_NE(nullptr, second);
   EXPECT_EQ(-20.0f, second->mPoints);
   EXPECT_FLOAT_EQ(-1.0f, second->mRate);
   // A player without locations is still a valid record, with an empty list.
   EXPECT_TRUE(second->mLocations.empty());
   EXPECT_EQ(nullptr, points.part->findPlayer(3));
}

TEST_F(MatchUpdateTest, AssemblySortsEachUnitsItemsAndDropsTheIdList)
{
   Received<AssemblyInitMessage> assembly("mu17_assembly");
   ASSERT_NE(nullptr, assembly.part);
   ASSERT_EQ(1u, assembly.part->mUnits.size());
   const PatriaUnit& unit = *assembly.part->mUnits[0];
   EXPECT_EQ(12u, unit.getUnitId());
   EXPECT_EQ(5, unit.getAvailableAmount());
   EXPECT_EQ(2, unit.getEquipmentSlotCount());
   // A slot count of -1 is kept as sent, and it does not stop a tome from being stored: slot 1 is
   // filled all the same, as the check on getTomes below shows.
   EXPECT_EQ(-1, unit.getTomeSlotCount());
   EXPECT_EQ(77u, unit.getValue());
   ASSERT_NE(nullptr, unit.getWeapon());
   EXPECT_EQ(501u, unit.getWeapon()->instanceId);
   ASSERT_EQ(1u, unit.getTomes().count(1));

   // The items of the assembly itself, apart from those already sorted into the unit's places
   // above.
   ASSERT_EQ(2u, assembly.part->mItems.size());
   EXPECT_EQ(601u, assembly.part->mItems[0]->instanceId);
   EXPECT_EQ(5, assembly.part->mItems[0]->quantity);
   EXPECT_EQ(602u, assembly.part->mItems[1]->instanceId);
   EXPECT_TRUE(assembly.part->mContinuing);
   EXPECT_EQ(4, assembly.part->mPane);
   EXPECT_TRUE(assembly.part->mClosingFlag);
}

// The assembly's changes to a unit are told against the items as received:
// each changed place once, a slot beyond the slot count never.
TEST_F(MatchUpdateTest, AssemblyChangesOfAUnit)
{
   Received<AssemblyInitMessage> assembly("mu17_assembly");
   ASSERT_NE(nullptr, assembly.part);
   PatriaUnit& unit = *assembly.part->mUnits[0];
   // Before any setter is called the unit equals what was received, so there is nothing to report.
   EXPECT_TRUE(unit.getChanges().mItems.empty());

   auto ring = std::make_shared<InventoryItem>();
   ring->instanceId = 700;
   // The weapon as received has the id 501; null empties its place.
   unit.setWeapon(nullptr);
   unit.setEquipment(1, ring);
   unit.setEquipment(2, ring); // slot count 2: not looked at
   unit.setTome(1, nullptr);   // tome slot count -1: not looked at
   // Created after the setters and before getChanges, so the lines compared below are those
   // written by getChanges itself.
   ConsoleCapture console;
   PatriaUnit::Changes changes = unit.getChanges();
   EXPECT_EQ(12u, changes.mUnitId);
   // Each pair is the old item id and the new one, with 0 for an empty place. The weapon goes from
   // 501 to nothing, {501, 0}, and equipment slot 1 from nothing to the ring, {0, 700}. With a
   // slot count of 2 the slots looked at are 0 and 1, so the ring in slot 2 adds no third pair.
   EXPECT_EQ((std::vector<std::pair<U32, U32>>{{501, 0}, {0, 700}}), changes.mItems);
   EXPECT_EQ((std::vector<std::string>{"Weapon changed", "Equipment in slot 1 changed"}),
             console.errors());

   // The map is keyed by instance id, so one item held in two slots takes up one entry.
   PatriaUnit::ItemMap items = unit.getItems();
   EXPECT_EQ(1u, items.size()) << "the ring twice, no weapon, no tome";
   // Indexing a map inserts an empty entry when the key is missing, so the size has to be checked
   // before this line.
   EXPECT_EQ(ring, items[700]);
}

// The looted items whose type the lookup knows become army items, the soul
// shards one more; the others stay looted items only.
TEST_F(MatchUpdateTest, CombatResolutionBuildsTheKnownLootIntoArmyItems)
{
   Received<CombatResolutionInit> resolution("mu20_combat_resolution");
   ASSERT_NE(nullptr, resolution.part);
   const CombatResolutionInit& part = *resolution.part;
   EXPECT_TRUE(part.mLootPresent);
   ASSERT_EQ(2u, part.mLootedItems.size());
   EXPECT_EQ(9001u, part.mLootedItems[0]->mItemId);
   EXPECT_EQ(8u, part.mLootedItems[1]->mItemId);

   ASSERT_EQ(1u, part.mItems.size()) << "item 8 is not in the lookup";
   // Safe to index because the size was asserted just above.
   const LegacyCombatResolutionItem& blade = *part.mItems[0];
   EXPECT_EQ(9001, blade.getTypeId());
   EXPECT_EQ("Blade", blade.getName());
   EXPECT_EQ(Thaumarchs::ArmyHq::KindWeapon, blade.getKind());
   EXPECT_EQ(2, blade.getLootCount());
   EXPECT_TRUE(blade.getLootFlag());
   EXPECT_EQ(2.5f, blade.getGnosisYield());
   // 100 * 1.5 = 150. The requirement checked next uses the plain value of 100, not this product.
   EXPECT_EQ(150, blade.getDissolveValue()) << "value 100 at the price factor 1.5";
   EXPECT_FALSE(blade.meetsRequirement()) << "value 100 is above the 99 at hand";

   // The soul shard has its own type id and its own item, kept outside mItems; that is why mItems
   // has one entry although two items were built in all.
   EXPECT_EQ(9002u, part.mSoulShardTypeId);
   EXPECT_EQ(-3, part.mSoulShardChange);
   EXPECT_EQ(0.5f, part.mSoulShardSecondValue);
   ASSERT_NE(nullptr, part.mSoulShard);
   EXPECT_EQ(9002, part.mSoulShard->getTypeId());
   // The fraction is cut off, not rounded: 4.9 becomes 4, where rounding would give 5. The amount
   // is still held as a float.
   EXPECT_EQ(4.0f, part.mSoulShard->getShardAmount()) << "4.9 truncated";
   EXPECT_EQ(1.0f, part.mSoulShard->getShardFlag()) << "shards were lost";
   // The change above is -3. The item reports the loss through its flag and shows a loot count of
   // 0, so the size of the loss has to be read from mSoulShardChange.
   EXPECT_EQ(0, part.mSoulShard->getLootCount()) << "a loss counts 0";
   EXPECT_EQ(0.5f, part.mSoulShard->getShardValue());
}

// The hero's gear takes its slot from its subtype (none for one without a
// slot), a hero's tome slot 10; unknown soul shards make no item.
TEST_F(MatchUpdateTest, CombatResolutionSlotsTheHerosGear)
{
   Received<CombatResolutionInit> resolution("mu20_thaumarch_gear");
   ASSERT_NE(nullptr, resolution.part);
   const auto& items = resolution.part->mItems;
   ASSERT_EQ(3u, items.size());
   // Kind and slot are collected as pairs so that one comparison covers the number of items, their
   // order and both values.
   std::vector<std::pair<S32, S32>> kindAndSlot;
   for (const auto& item : items)
      kindAndSlot.emplace_back(item->getKind(), item->getThaumarchSlot());
   const S32 gear = Thaumarchs::ArmyHq::KindThaumarchGear;
   // The tome in slot 10 carries the same kind as the rest of the hero's gear, so the slot is what
   // tells it apart.
   EXPECT_EQ((std::vector<std::pair<S32, S32>>{{gear, 0}, {gear, 2}, {gear, 10}}), kindAndSlot);
   EXPECT_EQ(nullptr, resolution.part->mSoulShard);
}

// Loot of any kind is within reach when the money (99) covers its value:
// neither the consumable's level nor the hero gear's level counts, as they
// would for the army's own items.
TEST_F(MatchUpdateTest, CombatResolutionLootIsWithinReachByMoney)
{
   Received<CombatResolutionInit> resolution("mu20_loot_money");
   ASSERT_NE(nullptr, resolution.part);
   EXPECT_EQ(99u, resolution.part->mMoney);
   // Names are kept beside the results so that a failure shows which item was judged wrongly.
   std::vector<std::pair<std::string, bool>> reach;
   for (const auto& item : resolution.part->mItems)
      reach.emplace_back(item->getName(), item->meetsRequirement());
   EXPECT_EQ((std::vector<std::pair<std::string, bool>>{
                {"Blessing", true}, {"Pauldron", true}, {"Circlet", false}}),
             reach);
   // The comparison above does not stop the test when it fails, so the size is asserted before the
   // items are indexed.
   ASSERT_EQ(3u, resolution.part->mItems.size());
   // Confirms that the two items within reach really are a consumable and hero gear, the kinds for
   // which a level might otherwise have counted.
   EXPECT_EQ(Thaumarchs::ArmyHq::KindConsumable, resolution.part->mItems[0]->getKind());
   EXPECT_EQ(Thaumarchs::ArmyHq::KindThaumarchGear, resolution.part->mItems[1]->getKind());
}

// The action point is read on the reader thread and registered on the main
// thread; the match takes it, or it goes with the message.
TEST_F(MatchUpdateTest, ActionPointIsRegisteredOnTheMainThread)
{
   // Declared outside the block because the point is gone when the block ends. An id can still be
   // looked up then, while a kept pointer would dangle.
   U32 id = 0;
   {
      Received<ActionPointInfoMessage> info("mu00_action_point");
      ASSERT_NE(nullptr, info.part);
      EXPECT_EQ(nullptr, info.part->getActionPoint()) << "not registered on the reader thread";
      // Registration happens in this call and not while the frame is read. The test makes the call
      // itself, so it can look at the part both before and after.
      info.message->completeOnMainThread(nullptr);
      ActionPoint* point = info.part->getActionPoint();
      ASSERT_NE(nullptr, point);
      EXPECT_TRUE(point->isProperlyAdded());
      EXPECT_EQ(205u, point->mActionPointId);
      EXPECT_EQ(ActionPoint::TimedCivilianSpawnLocation, point->mType);
      EXPECT_EQ(40u, point->mCivilianInterval);
      EXPECT_EQ(6u, point->mCivilianCount);
      id = point->getId();
   }
   EXPECT_EQ(nullptr, Sim::findObject(id)) << "a point not taken goes with the message";

   Received<ActionPointInfoMessage> taken("mu00_action_point");
   ASSERT_NE(nullptr, taken.part);
   taken.message->completeOnMainThread(nullptr);
   // Taking the point moves its ownership to the caller, which is why the test deletes it at the
   // end.
   ActionPoint* point = taken.part->takeActionPoint();
   ASSERT_NE(nullptr, point);
   // Destroys the message as the match's handling would leave it; taken.part must not be used from
   // here on.
   taken.message.reset();
   EXPECT_EQ(point, Sim::findObject(point->getId())) << "a taken point outlives the message";
   point->deleteObject();
}

// The results join a registered set on the main thread; the set the match
// takes outlives the message, one not taken goes with its results.
TEST_F(MatchUpdateTest, PrecautionResultsAreRegisteredIntoASet)
{
   // The set and both results are remembered by id, since all three must be gone after the block
   // and their pointers would then be invalid.
   std::vector<U32> ids;
   {
      Received<PrecautionResultMessage> results("mu12_precaution_results");
      ASSERT_NE(nullptr, results.part);
      results.message->completeOnMainThread(nullptr);
      SimSet* set = results.part->getResultSet();
      ASSERT_NE(nullptr, set);
      EXPECT_TRUE(set->isProperlyAdded());
      ASSERT_EQ(2u, set->size());
      // The set keeps the order of the frame: the ability result first, then the turn result.
      EXPECT_NE(nullptr, dynamic_cast<AbilityPrecautionResult*>(set->at(0)));
      EXPECT_NE(nullptr, dynamic_cast<PrecautionTurnResult*>(set->at(1)));
      // The results have moved to the set and are not listed in both places.
      EXPECT_TRUE(results.part->getPending().empty());
      ids = {set->getId(), set->at(0)->getId(), set->at(1)->getId()};
   }
   for (U32 id : ids)
      EXPECT_EQ(nullptr, Sim::findObject(id)) << "object " << id;

   Received<PrecautionResultMessage> taken("mu12_precaution_results");
   ASSERT_NE(nullptr, taken.part);
   taken.message->completeOnMainThread(nullptr);
   SimSet* set = taken.part->takeResultSet();
   ASSERT_NE(nullptr, set);
   taken.message.reset();
   ASSERT_EQ(2u, set->size());
   // Deleting an object takes it out of the set, so the next one moves to index 0 and the loop
   // ends when none is left. Counting an index upwards would skip objects. The results go before
   // the set, because the test owns them all once the set is taken.
   while (set->size() > 0)
      set->at(0)->deleteObject();
   set->deleteObject();
}

TEST_F(MatchUpdateTest, ObjectiveStatusFollowsCompletedThenFailedThenActive)
{
   struct StatusCase
   {
      bool completed, failed, active;
      ObjectiveUpdateMessage::Status status;
   };
   // Each row clears the flag that decided the row before it, so the next flag in the order
   // becomes visible: completed hides failed, failed hides active, and with none set the objective
   // is inactive.
   for (const StatusCase& c : {StatusCase{true, true, true, ObjectiveUpdateMessage::Completed},
                               StatusCase{false, true, true, ObjectiveUpdateMessage::Failed},
                               StatusCase{false, false, true, ObjectiveUpdateMessage::Active},
                               StatusCase{false, false, false, ObjectiveUpdateMessage::Inactive}})
   {
      // Built directly and not from a frame, as the status depends on these three flags alone
      // here.
      ObjectiveUpdateMessage objective;
      objective.mCompleted = c.completed;
      objective.mFailed = c.failed;
      objective.mActive = c.active;
      EXPECT_EQ(c.status, objective.getStatus());
   }
}

// Every kind in the table makes a part of its own class; no other kind does.
TEST_F(MatchUpdateTest, EveryKindInTheTableMakesItsPart)
{
   // This loop shows that there is a part for each number; the class of each part is checked by
   // the table rows.
   for (U32 kind = 0; kind < MatchUpdateMessage::KindCount; ++kind)
      EXPECT_NE(nullptr, MatchUpdateMessage::makePart(kind)) << "kind " << kind;
   // KindCount is the first number past the table, where an off-by-one in the bound would show.
   // The largest 32-bit value below would pass as -1 if the bound were compared as signed.
   EXPECT_EQ(nullptr, MatchUpdateMessage::makePart(MatchUpdateMessage::KindCount));
   EXPECT_EQ(nullptr, MatchUpdateMessage::makePart(0xFFFFFFFF));
}

// A kind without a part is delivered partless; the rest of its body is
// skipped and the next frame reads as usual.
TEST_F(MatchUpdateTest, KindsWithoutAPartEndOnlyTheirOwnFrame)
{
   for (const char* name : {"mu36_unknown", "muFFFFFFFF_unknown"})
   {
      // Both frames are in the socket before the first is received, so bytes left over from the
      // unknown one would be taken for the start of the next.
      SocketPair pair;
      Bytes unknown = fixture(name);
      pair.feed(unknown);
      pair.feed(fixture("mu02_activated"));
      ConsoleCapture capture;
      std::unique_ptr<NetworkMessage> first = NetworkMessage::receive(pair.client.get());
      // Casting a null pointer gives null, so the assertion below covers a frame that was dropped
      // as well as a message of another class.
      auto* partless = dynamic_cast<MatchUpdateMessage*>(first.get());
      ASSERT_NE(nullptr, partless) << name;
      EXPECT_EQ(nullptr, partless->getPart());
      // An unknown kind gives a warning and still a message. A broken body, tested below, gives an
      // error and no message.
      EXPECT_FALSE(capture.warnings().empty()) << "the kind is reported";

      std::unique_ptr<NetworkMessage> next = NetworkMessage::receive(pair.client.get());
      auto* update = dynamic_cast<MatchUpdateMessage*>(next.get());
      ASSERT_NE(nullptr, update) << "after " << name;
      EXPECT_EQ(2u, update->getPartKind());
   }
}

// A part that cannot read its body loses its frame, with the error logged;
// the frames after it still read: a text past the body's end, an action
// point without its magic, a precaution result of a type without a record
// class (nothing after it can be read).
TEST_F(MatchUpdateTest, ABodyThatBreaksItsLayoutCostsOnlyItsFrame)
{
   // Each fixture is paired with a piece of the error it must cause, so a frame dropped for some
   // other reason does not pass.
   const std::pair<const char*, const char*> cases[] = {
      {"mu09_cut_short", "match update part 9"},
      {"mu00_bad_magic", "Action point package is corrupted"},
      {"mu12_unknown_result", "precaution result of unknown type 4"},
   };
   for (const auto& [name, error] : cases)
   {
      SocketPair pair;
      pair.feed(fixture(name));
      pair.feed(fixture("mu14_surrendered"));
      // Made anew for each case, so the count below covers this frame's errors alone.
      ConsoleCapture capture;
      EXPECT_EQ(nullptr, NetworkMessage::receive(pair.client.get())) << name;
      // Fatal because the next line reads the first error. Exactly one is expected: a single fault
      // must not be reported again further up.
      ASSERT_EQ(1u, capture.errors().size()) << name;
      EXPECT_NE(std::string::npos, capture.errors()[0].find(error)) << capture.errors()[0];

      std::unique_ptr<NetworkMessage> next = NetworkMessage::receive(pair.client.get());
      auto* update = dynamic_cast<MatchUpdateMessage*>(next.get());
      ASSERT_NE(nullptr, update) << "after " << name;
      EXPECT_EQ(14u, update->getPartKind());
   }
}

// Every fixture cut anywhere short of its end is dropped alone, with an
// error, and the frame after it still reads.
TEST_F(MatchUpdateTest, EveryFixtureCutShortIsDroppedAlone)
{
   // Read once and fed again for every cut. Its kind, 15, is what identifies the following frame
   // as intact.
   Bytes after = fixture("mu15_won");
   for (const PartCase& c : kPartCases)
   {
      Bytes whole = fixture(c.fixture);
      // Tries every body length from 0 up to one short of the size less 7: a fixture of 12 bytes
      // is cut to 0, 1, 2, 3 and 4. The sum is on the left because size() - 7 would wrap round to
      // a huge unsigned number for a fixture shorter than 7 bytes.
      for (size_t body = 0; body + 7 < whole.size(); ++body)
      {
         // A new pair for each cut keeps bytes left by one failure from reaching the next round.
         SocketPair pair;
         // For the next frame to read, the cut frame has to announce its shortened length; with
         // the old length the reader would take the missing bytes from the frame fed after it.
         pair.feed(cutShort(whole, body));
         pair.feed(after);
         ConsoleCapture capture;
         EXPECT_EQ(nullptr, NetworkMessage::receive(pair.client.get()))
            << c.fixture << " cut to " << body << " bytes";
         // One error for each cut, wherever it falls: none would mean a frame lost silently, and
         // two would mean the same fault reported twice.
         EXPECT_EQ(1u, capture.errors().size()) << c.fixture << " cut to " << body;
         std::unique_ptr<NetworkMessage> next = NetworkMessage::receive(pair.client.get());
         auto* update = dynamic_cast<MatchUpdateMessage*>(next.get());
         ASSERT_NE(nullptr, update);
         EXPECT_EQ(15u, update->getPartKind());
      }
   }
}
