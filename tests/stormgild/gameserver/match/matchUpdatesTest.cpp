// The match updates of the battle's objectives, orders and screens: each kind
// reaches its handler, parts of the wrong class and updates in the wrong
// phase are refused with their lines, and the screens (probes registered
// under the screens' names) hear what the updates carry. A script or screen
// that deletes the match stops the handler there.
#include "../../unit/squad/mobWorld.h"

#include "stormgild/ambience/soundManager.h"
#include "stormgild/battle/actionPointLocation.h"
#include "stormgild/gameserver/army/equippedItem.h"
#include "stormgild/gameserver/army/thaumarchPanel.h"
#include "stormgild/gameserver/coupling/userInfo.h"
#include "stormgild/gameserver/match/actionPoint.h"
#include "stormgild/gameserver/match/battleScreens.h"
#include "stormgild/gameserver/matchTraffic/assemblyInitMessage.h"
#include "stormgild/gameserver/matchTraffic/matchEventParts.h"
#include "stormgild/gameserver/matchTraffic/matchUpdateMessage.h"
#include "stormgild/gameserver/matchTraffic/precautionParts.h"
#include "stormgild/gameserver/matchTraffic/spawnParts.h"
#include "stormgild/gameserver/matchTraffic/thaumarchPanelParts.h"
#include "stormgild/gameserver/thaumarchsConnection.h"
#include "stormgild/unit/abilities/abilityHooks.h"
#include "stormgild/unit/squad/mobSquadOrder.h"

#include "../../../consoleTestSupport.h"
#include "../matchTrafficSupport.h"

using namespace Thaumarchs;
using namespace Thaumarchs::GameServer;

namespace
{
// Every screen of the battle at once; each registered instance notes the
// calls it gets and may delete an object (the match) at its first call.
class BattleScreenProbe : public SimObject,
                    public PrecautionsScreen,
                    public ObjectivesScreen,
                    public HeroPanelScreen,
                    public SummonScreen,
                    public AssemblyScreen
{
public:
   void setPoints(U32 points, U32 maximum) override { note("points " + n(points) + "/" + n(maximum)); }
   void setTimes(F32 first, F32 second) override { note("times " + f(first) + "/" + f(second)); }
   void setPrecautions(const std::vector<Precaution*>& offered) override
   {
      // Notes the number of offers and not their contents; an empty offer reads "precautions 0".
      note("precautions " + n(U32(offered.size())));
   }
   void refresh() override { note("refresh"); }
   void resetTurn() override { note("reset"); }
   void addUnitTypeTarget(UnitType& unitType, U32 value) override
   {
      note("unitType " + n(U32(unitType.getUnitId())) + "=" + n(value));
   }
   void addAbilityTarget(Ability& ability, U32 value) override
   {
      note("ability " + n(ability.getAbilityId()) + "=" + n(value));
   }
   void addItemTarget(const EquippedItem& item, U32 value) override
   {
      note("item " + n(item.getItemId()) + "=" + n(value));
   }
   void startTurn(U32 seconds, S32 percent) override { note("turn " + n(seconds) + "s " + std::to_string(percent) + "%"); }
   void showResults(SimSet& results, U32 first, U32 second) override
   {
      note("results " + n(results.size()) + " " + n(first) + "/" + n(second));
   }
   void showStatus(U8 status, const std::string& text, U32 value) override
   {
      note("status " + n(status) + " " + text + " " + n(value));
   }
   bool acceptFailed(Objectives& objective) override
   {
      note("failed? " + objective.mName);
      // The match asks the screen whether to take the change. A test sets accept to false to see
      // what still happens after a refusal.
      return accept;
   }
   bool acceptCompleted(Objectives& objective) override
   {
      note("completed? " + objective.mName);
      return accept;
   }
   void showNotice(const std::string& icon, const std::string& text, S32 objectId) override
   {
      // Object ids differ from run to run, so the note tells just whether there is one: " #" for
      // an id above 0, else " no id".
      note("notice " + icon + " " + text + (objectId > 0 ? " #" : " no id"));
   }
   void showPanel(const ThaumarchPanelInit& init) override { note("panel " + std::to_string(init.getValue())); }
   void showConsumableResult(const ConsumableUseResult& result) override
   {
      note("used " + std::to_string(result.getConsumableTypeId()) + "/" + n(result.getResultCode()));
   }
   void updateSpawnStatus(const ThaumarchSpawnStatus& status) override
   {
      note("spawn " + std::to_string(status.getSummonCooldown()));
   }
   void showAssemblyPane(S32 pane) override { note("pane " + std::to_string(pane)); }

   // The calls in the order they came, so comparing the whole list checks the order and shows an
   // extra call too.
   std::vector<std::string> calls;
   bool accept = true;
   // The object to delete during the next call. It turns null if something else deletes that
   // object first.
   SimObjectPtr<SimObject> deleteOnCall;

private:
   static std::string n(U32 value) { return std::to_string(value); }
   // Writes tenths as a whole number, cut off: 12.5 becomes 125. The notes so do not depend on how
   // a float is printed.
   static std::string f(F32 value) { return std::to_string(S32(value * 10)); }
   void note(const std::string& call)
   {
      // The call is noted before the deletion, so the list shows the call that ended the match.
      calls.push_back(call);
      if (SimObject* doomed = deleteOnCall)
      {
         // Cleared before the deletion, so a call that comes in while the object is being deleted
         // does not delete it again.
         deleteOnCall = nullptr;
         doomed->deleteObject();
      }
   }
};

// Reaches a protected handler of the match to hand it a part of another
// kind's class.
struct UpdateHandlers : Match
{
   using Handler = void (Match::*)(MatchUpdateMessage&);
   // Naming the member through UpdateHandlers gives access to it, while the pointer's type stays
   // that of Match. The handler can therefore be called on an ordinary match, without making an
   // UpdateHandlers object.
   static Handler objective() { return &UpdateHandlers::handleObjectiveUpdateMessage; }
   static Handler mobOrders() { return &UpdateHandlers::handleMobOrderUpdateMessage; }
   static Handler precautionResult() { return &UpdateHandlers::handlePrecautionResultMessage; }
   static Handler mindControl() { return &UpdateHandlers::handleMindControlMessage; }
   static Handler mindControlEnds() { return &UpdateHandlers::handleMindControlExpirationMessage; }
   static Handler splash() { return &UpdateHandlers::handleSplashMessage; }
   static Handler panel() { return &UpdateHandlers::handleThaumarchPanelMessage; }
   static Handler consumable() { return &UpdateHandlers::handleConsumableUseMessage; }
};

// Notes what the match asks the ability hooks to resurrect, as squad:ability with the squad's
// object id and the ability's id.
class ConsumableHooks : public AbilityHooks
{
public:
   void resurrect(Squad& target, Squad*, Ability& ability) override
   {
      used.push_back(std::to_string(target.getId()) + ":" + std::to_string(ability.getAbilityId()));
   }
   std::vector<std::string> used;
};

// The script functions that the handlers call, each adding a word and a space to $log, so the log
// also shows their order. Two of them delete the match after logging when $deleteMatch is set.
// $madeCanvas remembers whether Canvas was made here, so that the teardown removes no other one.
constexpr const char* kUpdateScripts = R"(
$log = "";
function GUI_Build_Precautions() { $log = $log @ "build "; if ($deleteMatch) $match.delete(); }
function loadAssembly() { $log = $log @ "assembly "; if ($deleteMatch) $match.delete(); }
function clientCmdPrintSplash(%text, %flag) { $log = $log @ "splash(" @ %text @ "|" @ %flag @ ") "; }
$madeCanvas = !isObject(Canvas);
if ($madeCanvas) new ScriptObject(Canvas);
function Canvas::setContent(%this, %content) { $log = $log @ "content "; }
)";

// Runs on the match that MobWorld starts, with the script functions above in place. A test
// registers probes under screen names, sets the match's phase, hands over a stored frame and
// compares the probes' calls, $log and the console.
class MatchUpdates : public MobWorld
{
protected:
   void SetUp() override
   {
      MobWorld::SetUp();
      Con::evaluate(kUpdateScripts);
      Con::setBoolVariable("$deleteMatch", false);
      // The script functions delete the match through this id. A test that changes to another
      // match has to set it again.
      Con::setIntVariable("$match", S32(match->getId()));
      held = match;
   }
   void TearDown() override
   {
      // A probe that its test has already deleted is null here and is passed over.
      for (SimObjectPtr<BattleScreenProbe>& probe : probes)
         if (probe)
            probe->deleteObject();
      if (Con::getBoolVariable("$madeCanvas"))
         if (SimObject* canvas = Sim::findObject("Canvas"))
            canvas->deleteObject();
      // Takes out the hooks a test installed; the next test starts without them and with an empty
      // type registry.
      AbilityHooks::install(nullptr);
      UnitType::clearRegistry();
      MobWorld::TearDown();
   }

   // A probe registered as the screen of name.
   BattleScreenProbe& screen(const char* name)
   {
      // The match finds a screen by its object name, and the probe has the interfaces of the five
      // screens, so one class serves under each name. A name should be in use once at a time,
      // which is why loops delete their probes after each case.
      auto* probe = new BattleScreenProbe;
      EXPECT_TRUE(probe->registerObject(name));
      probes.emplace_back(probe);
      return *probe;
   }
   static std::unique_ptr<MatchUpdateMessage> update(const char* fixture)
   {
      // The frame is read anew at each call, so a test can change the fields of its part without
      // touching the next message.
      return matchTraffic::receiveWhole<MatchUpdateMessage>(matchTraffic::fixture(fixture));
   }
   static std::string log() { return Con::getVariable("$log"); }
   // This client hosts the battle.
   void host()
   {
      // The player has to be in the match before it is made the host. Tests that do not call this
      // run on a client that is not the host.
      match->addPlayer(1);
      match->mLocalPlayerId = 1;
      match->setHostPlayer(1);
   }

   // The sounds asked for since the mark (the tests have no sound
   // profiles, so each leaves its warning).
   static std::vector<std::string> soundsSince(U64 mark)
   {
      const auto sounds = SoundManager::getInstance();
      const std::vector<std::string>& warnings = sounds->getWarnings();
      // The list can hold fewer lines than the running count, so the number of new lines is capped
      // at the list's size. With a mark of 7 and a count of 9 the last two lines are read.
      const U64 count = std::min<U64>(sounds->getWarningCount() - mark, warnings.size());
      std::vector<std::string> names;
      for (auto line = warnings.end() - S64(count); line != warnings.end(); ++line)
         names.push_back(line->substr(line->find('"')));
      return names;
   }
   static U64 soundMark() { return SoundManager::getInstance()->getWarningCount(); }
   void clearObjectives()
   {
      // A deleted objective leaves the set by itself, so first() is another one each time and the
      // loop ends.
      while (!match->getObjectives()->empty())
         match->getObjectives()->first()->deleteObject();
   }

   SimObjectPtr<Match> held;
   std::vector<SimObjectPtr<BattleScreenProbe>> probes;
};

// --- dispatch ------------------------------------------------------------------------------------

// Each kind reaches its handler: a probe, a state or a script shows it.
TEST_F(MatchUpdates, EachKindReachesItsHandler)
{
   host();
   struct Case
   {
      const char* fixture;
      U32 state;
      const char* call; // the probe's last call, or "" when none is made
      const char* script;
   };
   // The state is the one in which the kind is taken; the precaution and assembly kinds would be
   // refused in others. The last case expects neither call nor script, so a panel update with an
   // unknown payload passes quietly.
   const Case cases[] = {
      {"mu19_precaution_init", Match::Assembly, "refresh", "build content "},
      {"mu21_turn_init_chances", Match::Precautions, "turn 30s 25%", ""},
      {"mu30_precaution_status", Match::Precautions, "status 6 Ada 17", ""},
      {"mu17_assembly_empty", Match::Startup, "", "assembly "},
      {"mu28_splash", Match::Running, "", "splash(Reinforcements arrive!|0) "},
      {"mu33_spawn_status", Match::Running, "spawn 5000", ""},
      {"mu33_use_result", Match::Running, "used 41/8", ""},
      {"mu33_unknown_panel", Match::Running, "", ""},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.fixture);
      // The three screens are there in each case, so a call that reaches the wrong one shows up as
      // well.
      screen("GUI_Precautions");
      screen("GUI_C_SummonThaumarch");
      screen("GUI_C_THPanel");
      Con::setVariable("$log", "");
      match->mState = c.state;
      auto message = update(c.fixture);
      match->handleMatchUpdate(*message);
      // Compares only the last call of the probe that was called. Some kinds make several calls,
      // such as the precaution init, which ends with refresh; the full order has its own test.
      std::string last;
      for (SimObjectPtr<BattleScreenProbe>& each : probes)
         if (each && !each->calls.empty())
            last = each->calls.back();
      EXPECT_EQ(c.call, last);
      EXPECT_EQ(c.script, log());
      // Frees the names, as the next case registers new probes under them.
      for (SimObjectPtr<BattleScreenProbe>& each : probes)
         each->deleteObject();
      probes.clear();
   }
}

// The handlers that check their part's class say so for a part of another
// kind, in their own words, and change nothing.
TEST_F(MatchUpdates, PartsOfTheWrongClassAreRefused)
{
   struct Case
   {
      UpdateHandlers::Handler handler;
      const char* line;
   };
   const Case cases[] = {
      {UpdateHandlers::objective(), "Error, data from MatchUpdateMessage was faulty"},
      {UpdateHandlers::splash(), "Error, data from MatchUpdateMessage was faulty"},
      {UpdateHandlers::mindControl(), "Error, data from MatchUpdateMessage was faulty"},
      {UpdateHandlers::mindControlEnds(), "Error, data from MatchUpdateMessage was faulty"},
      {UpdateHandlers::mobOrders(), "Error, data was not a spawn mob data"},
      {UpdateHandlers::panel(), "Error, data was not a thaumarch panel message"},
      {UpdateHandlers::consumable(), "Error, data was not a thaumarch panel message"},
      {UpdateHandlers::precautionResult(), "Not processing precaution result message: No message."},
   };
   // A readable update whose part belongs to none of the classes that these handlers take.
   auto wrong = update("mu18_match_ready");
   // The precaution result handler looks at the phase as well. In this state it gets past that
   // check and reports the part instead.
   match->mState = Match::Precautions;
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.line);
      ConsoleCapture capture;
      (match->*c.handler)(*wrong);
      // Compares the whole list of errors, so a second line from a handler would fail the case
      // too.
      EXPECT_EQ(std::vector<std::string>{c.line}, capture.errors());
      EXPECT_EQ("", log());
   }
   EXPECT_EQ(0u, match->getObjectives()->size());
}

// The precautions and the assembly take their updates only in their phases.
TEST_F(MatchUpdates, UpdatesOutOfTheirPhaseAreRefused)
{
   struct Case
   {
      const char* fixture;
      U32 state;
      bool continuing;
      bool mission;
      const char* line;
   };
   // The running match refuses the assembly because continuing is false; with true it takes the
   // same part, as the test of the assembly's opening shows. For the mission the flag does not
   // help.
   const Case cases[] = {
      {"mu19_precaution_init", Match::Running, false, false, "Not processing precaution init message: Incorrect state."},
      {"mu21_turn_init", Match::Assembly, false, false, "Not processing precaution turn init message: Incorrect state."},
      {"mu12_precaution_results", Match::Startup, false, false, "Not processing precaution result message: Incorrect state."},
      {"mu30_precaution_status", Match::Running, false, false, "Not processing precaution status message: Incorrect state."},
      {"mu17_assembly", Match::Running, false, false, "Not processing assembly init message: Incorrect state."},
      // The mission's assembly opens only at the start, whatever its flags.
      {"mu17_assembly", Match::Running, true, true, "Not processing assembly init message: Incorrect state."},
      {"mu17_assembly", Match::Assembly, false, true, "Not processing assembly init message: Incorrect state."},
   };
   BattleScreenProbe& probe = screen("GUI_Precautions");
   BattleScreenProbe& frame = screen("ManagementFrame");
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.line);
      Match* target = match;
      if (c.mission)
      {
         // Each mission case has its own new object, so nothing of an earlier case is left in its
         // state or items.
         target = keep(new SinglePlayerMission);
         ASSERT_TRUE(target->registerObject());
      }
      target->mState = c.state;
      auto message = update(c.fixture);
      message->completeOnMainThread(target);
      // Gives null for the precaution parts, so the flag is written to assembly parts alone.
      if (auto* init = message->getPartAs<AssemblyInitMessage>())
         init->mContinuing = c.continuing;
      ConsoleCapture capture;
      target->handleMatchUpdate(*message);
      EXPECT_TRUE(logged(capture, c.line));
      // The refusal must come before the handler moves the match to its next phase or takes the
      // items over.
      EXPECT_EQ(c.state, target->mState);
      EXPECT_TRUE(target->mAssemblyItems.empty());
   }
   EXPECT_TRUE(probe.calls.empty());
   EXPECT_TRUE(frame.calls.empty());
   EXPECT_EQ("", log());
}

// --- precautions ---------------------------------------------------------------------------------

TEST_F(MatchUpdates, PrecautionsFillTheFrame)
{
   BattleScreenProbe& probe = screen("GUI_Precautions");
   // The init is taken in Startup and itself moves the match to Precautions; the updates further
   // down need that phase.
   match->mState = Match::Startup;
   match->handleMatchUpdate(*update("mu19_precaution_init"));
   EXPECT_EQ(U32(Match::Precautions), match->mState);
   // Times are noted in tenths, so 125/600 stands for 12.5 and 60. The refresh comes last, after
   // the points, times and offers are set.
   EXPECT_EQ((std::vector<std::string>{"points 30/50", "times 125/600", "precautions 0", "refresh"}), probe.calls);

   // The turn's targets that the match knows, each of its kind; the unit
   // type 11 is unknown and the entry of kind 7 was dropped when read.
   probe.calls.clear();
   ability(21, 0, 0.0f, 0, 0);
   match->handleMatchUpdate(*update("mu21_turn_init"));
   // The old targets are cleared first and the turn starts last, once its targets are in the
   // frame.
   EXPECT_EQ((std::vector<std::string>{"reset", "ability 21=23", "turn 45s 0%"}), probe.calls);

   probe.calls.clear();
   auto results = update("mu12_precaution_results");
   // The results are completed on the main thread before the handler sees them, the same order in
   // which deliver() and the phase test do it.
   results->completeOnMainThread(match);
   match->handleMatchUpdate(*results);
   EXPECT_EQ((std::vector<std::string>{"results 2 1/2"}), probe.calls);
}

// The turn's chance is the first of the list in whole percent, at most 100.
TEST_F(MatchUpdates, TurnChanceIsWholePercentCapped)
{
   BattleScreenProbe& probe = screen("GUI_Precautions");
   match->mState = Match::Precautions;
   // The percent is cut off, not rounded: 0.256 gives 25.6 and so 25, and the 0.9 behind it is
   // ignored. 1.7 is capped at 100; an empty list and a negative chance both give 0.
   const std::pair<std::vector<F32>, const char*> cases[] = {
      {{}, "turn 30s 0%"}, {{0.256f, 0.9f}, "turn 30s 25%"}, {{1.7f}, "turn 30s 100%"}, {{-0.5f}, "turn 30s 0%"}};
   for (const auto& [chances, call] : cases)
   {
      auto message = update("mu21_turn_init_chances");
      // The chances are written into the part after reading, so one fixture serves the four cases.
      message->getPartAs<PrecautionTurnInitMessage>()->mChances = chances;
      match->handleMatchUpdate(*message);
      EXPECT_EQ(call, probe.calls.back());
   }
}

// --- the assembly --------------------------------------------------------------------------------

TEST_F(MatchUpdates, AssemblyOpensOnceAndRestrictsTheFrame)
{
   struct Case
   {
      bool mission;
      U32 state;
      bool continuing;
      S32 pane;
      U32 stateAfter;
      const char* script;
      std::vector<std::string> frame;
      bool refused = false;
   };
   // For the plain match, continuing means a refresh: the pane is shown, but neither the phase nor
   // the script changes. The mission is taken from Startup even with the flag set and refused from
   // Assembly, so there the phase alone decides.
   const Case cases[] = {
      {false, Match::Startup, false, 1, Match::Assembly, "assembly ", {"pane 1"}},
      // A refresh during a running assembly: taken in any state, the
      // assembly is not opened again.
      {false, Match::Assembly, true, 4, Match::Assembly, "", {"pane 4"}},
      {false, Match::Running, true, 2, Match::Running, "", {"pane 2"}},
      // The mission's assembly takes the restriction too, so its start can
      // require squads; it opens only from the first set-up.
      {true, Match::Startup, true, 1, Match::Assembly, "assembly ", {"pane 1"}},
      {true, Match::Assembly, true, 2, Match::Assembly, "", {}, true},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.pane);
      BattleScreenProbe& frame = screen("ManagementFrame");
      Match* target = match;
      if (c.mission)
      {
         // The mission is a new object per case, while the plain match goes through its cases one
         // after another. Its phase is therefore set again below.
         target = keep(new SinglePlayerMission);
         ASSERT_TRUE(target->registerObject());
      }
      Con::setVariable("$log", "");
      target->mState = c.state;
      auto message = update("mu17_assembly");
      auto* init = message->getPartAs<AssemblyInitMessage>();
      init->mContinuing = c.continuing;
      init->mPane = c.pane;
      ConsoleCapture capture;
      target->handleMatchUpdate(*message);
      EXPECT_EQ(c.stateAfter, target->mState);
      EXPECT_EQ(c.script, log());
      // The refused case expects an empty list: a refusal must not show the pane either.
      EXPECT_EQ(c.frame, frame.calls);
      EXPECT_EQ(c.refused, logged(capture, "Not processing assembly init message: Incorrect state."));
      if (!c.refused)
      {
         // The match holds the items of this very part, also after a refresh.
         EXPECT_EQ(init->mItems, target->mAssemblyItems);
         EXPECT_TRUE(logged(capture, "Number of units: 1"));
      }
      // Takes the probe off the screen's name before the next case registers its own there.
      frame.deleteObject();
      probes.clear();
   }
}

// The local unit pool holds the assembly's units, the last ones given, and
// an entry per unit of a known type: what the combat resolution's losses and
// the resurrection screen's revivals are kept on.
TEST_F(MatchUpdates, AssemblyFillsTheLocalUnitPool)
{
   // The pool makes entries just for known types, so the type of the assembly's units has to be
   // registered before the update comes.
   UnitType::registerType(makeUnitType(12));
   match->addPlayer(1);
   match->mLocalPlayerId = 1;
   auto* patria = new Patria;
   ASSERT_TRUE(patria->registerObject());
   // The local player and the player's Patria are in place before the pool is asked for. host() is
   // not called, so this works on a client that does not host.
   match->getPlayer(1)->mPatria = patria;
   UnitPool* pool = match->getLocalUnitPool();
   ASSERT_NE(nullptr, pool);
   match->mState = Match::Startup;
   auto full = update("mu17_assembly");
   match->handleMatchUpdate(*full);
   EXPECT_EQ(full->getPartAs<AssemblyInitMessage>()->mUnits, pool->mAssemblyUnits);
   ASSERT_EQ(1u, pool->mAssemblyUnits.size());
   UnitPoolEntry* entry = pool->findEntry(12);
   ASSERT_NE(nullptr, entry);
   // The entry keeps the number at the start, 10, apart from the current one, 5. The unit list
   // below gives the current one.
   EXPECT_EQ(10, entry->startUnits);
   EXPECT_EQ(5, entry->units);
   // The list gives the type and its units with a tab between them.
   EXPECT_EQ("12\t5", pool->getUnitList());
   pool->setDead(12, 3, 7);
   pool->setRevivePoints(20);
   pool->reviveUnit(12);
   // The revivals of a type add up: the second call answers 2, and the counts then hold 2 for type
   // 12.
   EXPECT_EQ(2, pool->reviveUnit(12));
   EXPECT_EQ((std::map<S32, S32>{{12, 2}}), pool->getRevivedCounts());

   // The second assembly replaces the first and is not added to it: without units it leaves
   // neither units nor entries in the pool.
   match->handleMatchUpdate(*update("mu17_assembly_empty"));
   EXPECT_TRUE(pool->mAssemblyUnits.empty());
   EXPECT_TRUE(pool->getEntries().empty());
}

// --- objectives ----------------------------------------------------------------------------------

TEST_F(MatchUpdates, ObjectivesTellTheBoxAndTheEventLog)
{
   struct Case
   {
      const char* what;
      bool known;
      bool completed, failed, active;
      bool box;
      bool accept;
      S32 status;
      const char* sound; // or "" for none
      const char* event; // the icon's last name, or "" for none
      S32 priority;
      std::vector<std::string> calls;
   };
   // The # at the end says that the notice carries an object id above 0.
   const char* notice = "notice vexa/client/gui/combat/images/objective_small_new Keep it for ten minutes #";
   // The status is 0 for completed, 1 for failed, 2 for active and 3 for none of them, tested in
   // that order: completed beats failed, and failed beats active. A new objective has the sound of
   // a new one even when already completed. Without a box, or when the box refuses, the status and
   // the sound stay but a known objective's event is left out.
   const Case cases[] = {
      {"new active", false, false, false, true, true, true, 2, "covenant_new_objective", "objective_new", 2, {notice}},
      {"new active, no box", false, false, false, true, false, true, 2, "covenant_new_objective", "objective_new", 2, {}},
      {"new inactive", false, false, false, false, true, true, 3, "covenant_new_objective", "", 0, {}},
      {"new completed", false, true, false, true, true, true, 0, "covenant_new_objective", "", 0, {}},
      {"completed", true, true, true, true, true, true, 0, "covenant_objective_completed", "objective_completed", 1,
       {"completed? Hold the bridge"}},
      {"completed, refused", true, true, false, false, true, false, 0, "covenant_objective_completed", "", 0,
       {"completed? Hold the bridge"}},
      {"failed", true, false, true, true, true, true, 1, "objective_failed", "objective_failed", 2, {"failed? Hold the bridge"}},
      {"failed, no box", true, false, true, false, false, true, 1, "objective_failed", "", 0, {}},
      {"active again", true, false, false, true, true, true, 2, "", "objective_new", 2, {notice}},
      {"inactive", true, false, false, false, true, true, 3, "", "", 0, {}},
   };
   // The host's race picks the sounds.
   host();
   match->getPlayer(1)->mInfo = std::make_shared<UserInfo>();
   // With this race the sounds for new and completed objectives are the covenant_ ones; the
   // failure sound has no such prefix.
   match->getPlayer(1)->mInfo->raceCode = 3;
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      clearObjectives();
      // Makes the objective known before the box exists, so this first update leaves no call on
      // the probe. Its event is cleared next.
      if (c.known)
         match->handleMatchUpdate(*update("mu09_objective"));
      match->getEventLog()->clear();
      BattleScreenProbe* box = c.box ? &screen("GUI_C_Objectives") : nullptr;
      if (box)
         box->accept = c.accept;

      auto message = update("mu09_objective");
      auto* part = message->getPartAs<ObjectiveUpdateMessage>();
      // The three flags are overwritten with the case's own, so the outcome does not depend on
      // those in the fixture.
      part->mCompleted = c.completed;
      part->mFailed = c.failed;
      part->mActive = c.active;
      SoundManager::getInstance()->stopAll(); // a sound still playing is not asked again
      // The mark is taken after the set-up, so the sound of the first update is not counted.
      const U64 mark = soundMark();
      match->handleMatchUpdate(*message);
      EXPECT_EQ(*c.sound ? std::vector<std::string>{"\"" + std::string(c.sound) + "\""}
                         : std::vector<std::string>{},
                soundsSince(mark));

      // An update of a known objective changes that object and does not add a second one.
      ASSERT_EQ(1u, match->getObjectives()->size());
      auto* objective = dynamic_cast<Objectives*>(match->getObjectives()->first());
      ASSERT_NE(nullptr, objective);
      EXPECT_EQ(c.status, objective->mStatus);
      const auto& events = match->getEventLog()->getEvents();
      if (*c.event)
      {
         ASSERT_EQ(1u, events.size());
         EXPECT_EQ(std::string("vexa/client/gui/combat/images/") + c.event, events.front()->mIcon);
         EXPECT_EQ(c.priority, events.front()->mPriority);
         // The event's key is the object id of the objective, which ties the log entry to it.
         EXPECT_EQ(S32(objective->getId()), events.front()->mKey);
         EXPECT_EQ("Keep it for ten minutes", events.front()->mText);
      }
      else
         EXPECT_TRUE(events.empty());
      if (box)
         EXPECT_EQ(c.calls, box->calls);
      // A case without a box must find no screen of that name, so the probe may not live on into
      // the next round.
      for (SimObjectPtr<BattleScreenProbe>& each : probes)
         each->deleteObject();
      probes.clear();
   }
}

// A new objective is not critical, whatever its part says; a later update
// of it copies the flag.
TEST_F(MatchUpdates, OnlyAnUpdateMakesAnObjectiveCritical)
{
   auto first = update("mu09_objective");
   ASSERT_TRUE(first->getPartAs<ObjectiveUpdateMessage>()->mCritical);
   // The part says critical, as the assertion above makes sure; otherwise the false expected below
   // would prove nothing.
   match->handleMatchUpdate(*first);
   auto* objective = dynamic_cast<Objectives*>(match->getObjectives()->first());
   ASSERT_NE(nullptr, objective);
   EXPECT_FALSE(objective->mCritical);
   match->handleMatchUpdate(*update("mu09_objective"));
   EXPECT_TRUE(objective->mCritical);
   EXPECT_EQ(1u, match->getObjectives()->size());

   // The objectives go with the match.
   SimObjectPtr<Objectives> kept(objective);
   match->deleteObject();
   // The fixture's pointer is cleared after the deletion, so nothing later goes through it.
   match = nullptr;
   EXPECT_FALSE(kept);
}

// --- mob orders ----------------------------------------------------------------------------------

// The mob squads of the action point take the new orders: the intro order
// and codes beyond the known ones are left out, the first order runs.
TEST_F(MatchUpdates, MobOrdersReplaceTheQueueOfTheActionPointsMobs)
{
   auto* location = keep(new ActionPointLocation);
   ASSERT_TRUE(location->registerObject());
   auto* record = new ActionPoint;
   record->mActionPointId = 201;
   ASSERT_TRUE(record->registerObject());
   location->setRecord(record);
   // The update names the action point by this key, and the record has the same id.
   match->mActionPoints[201] = location;
   MobSquad* wolves = mob();
   // The wolves start without orders, so the orders found further down come from the update.
   wolves->setInitialOrders({}, 201);
   Squad* guards = enemy(Point3F(50, 0, 0));
   // The handler reaches the squads through this list, which holds others besides mobs. It has to
   // pass over the guards.
   location->addSpawnedSquad(wolves);
   location->addSpawnedSquad(guards); // not a mob: no orders

   auto message = update("mu10_mob_orders");
   GameServer::MobOrderRecord unknown;
   // A code beyond the known ones, added to the orders of the fixture. Had it been taken, more
   // than one order would wait below.
   unknown.mKind = 13;
   message->getPartAs<MobOrderUpdateMessage>()->mOrders.push_back(unknown);
   match->handleMatchUpdate(*message);
   ASSERT_NE(nullptr, wolves->getCurrentOrder());
   EXPECT_EQ(MobSquadOrder::IdleKind, wolves->getCurrentOrder()->getKind());
   EXPECT_EQ(201, wolves->getCurrentOrder()->getActionPointId());
   // One order runs and one waits, so neither the intro order nor kind 13 got into the queue.
   EXPECT_EQ(1u, wolves->getQueuedOrderCount()) << "the aggressive order waits";

   ConsoleCapture capture;
   // The same message is sent again with an id for which there is no action point; the one error
   // line shows that the handler stops there.
   message->getPartAs<MobOrderUpdateMessage>()->mActionPointId = 202;
   match->handleMatchUpdate(*message);
   EXPECT_EQ(std::vector<std::string>{"Error, could not find actionpoint: 202"}, capture.errors());
}

// --- mind control and consumables (host only) ------------------------------------------------------

TEST_F(MatchUpdates, MindControlGivesTheSquadToTheControllersTeamAndBack)
{
   // The group is made just when there is none, and deleted at the end only in that case, so
   // another owner's group stays.
   const bool madeClientGroup = !Sim::findObject("ClientGroup");
   if (madeClientGroup)
      Con::evaluate("new SimGroup(ClientGroup);");
   auto* controller = keep(new ThaumarchsConnection);
   ASSERT_TRUE(controller->registerObject());
   controller->setPlayerId(2);
   controller->setTeam(3);
   dynamic_cast<SimSet*>(Sim::findObject("ClientGroup"))->addObject(controller);
   Squad* guards = enemy(Point3F(0, 0, 0));
   match->addSquad(guards, 0x1234);
   // Both ids lead to the one squad, so control and expiration act on the same units whichever of
   // the two their parts name.
   match->addSquad(guards, 0x00FF);
   const S32 team = guards->getCommander()->getTeam();
   // The expiration gives the squad back to this remembered team. It has to be set by hand,
   // because the squad did not come from a spawn.
   guards->setRememberedTeam(team); // as its spawn does

   // Not the host: nothing happens.
   match->handleMatchUpdate(*update("mu26_mind_control"));
   EXPECT_EQ(team, guards->getCommander()->getTeam());

   host();
   match->handleMatchUpdate(*update("mu26_mind_control"));
   // Team 3 is that of the controller's connection, found through the player id in the part.
   EXPECT_EQ(3, guards->getCommander()->getTeam());
   match->handleMatchUpdate(*update("mu27_mind_control_ends"));
   EXPECT_EQ(team, guards->getCommander()->getTeam());

   struct Case
   {
      const char* fixture;
      U16 squadId;
      U8 controller;
      const char* line;
   };
   // The first case has an unknown squad, the second a known one but a player 4 without a
   // connection, the third an expiration for an unknown squad. Each leaves one line and the team
   // as it was.
   const Case cases[] = {
      {"mu26_mind_control", 7, 2, "Error, could not mind control squad 7 because it wasn't found"},
      {"mu26_mind_control", 0x1234, 4, "Error, no connection available"},
      {"mu27_mind_control_ends", 8, 0, "Error, could not remove mind control on squad 8 because it wasn't found"},
   };
   for (const Case& c : cases)
   {
      auto message = update(c.fixture);
      // The two kinds have parts of different classes. A null here means the expiration, which has
      // a squad id but no controller.
      if (auto* control = message->getPartAs<MindControlMessage>())
      {
         control->mSquadId = c.squadId;
         control->mControllerPlayerId = c.controller;
      }
      else
         message->getPartAs<MindControlExpirationMessage>()->mSquadId = c.squadId;
      ConsoleCapture capture;
      match->handleMatchUpdate(*message);
      EXPECT_EQ(std::vector<std::string>{c.line}, capture.errors());
      EXPECT_EQ(team, guards->getCommander()->getTeam());
   }
   if (madeClientGroup)
      Sim::findObject("ClientGroup")->deleteObject();
}

// The squad uses the item's ability on itself at its commander; a squad
// without commander uses nothing.
TEST_F(MatchUpdates, ConsumableUseTakesTheItemsAbility)
{
   host();
   // The unique_ptr owns the hooks for the length of the test; observed is the plain pointer
   // through which the test reads what was used.
   auto* observed = new ConsumableHooks;
   std::unique_ptr<ConsumableHooks> hooks(observed);
   AbilityHooks::install(observed);
   ability(77, Ability::Resurrect, 0.0f, 0, 0);
   // The consumable 41 of the part, with the ability 77.
   BufferStream out;
   // The item is written as a record and read back. The order of the writes is the format, and the
   // fourth of the seven numbers, 77, is the ability's id.
   out.writeU32(41);
   out.writeString("");
   out.writeString("");
   for (S32 value : {0, 0, 0, 77, 0, 0, 0})
      out.writeU32(U32(value));
   out.writeU32(0);
   out.writeU32(0);
   out.writeU32(0);
   for (F32 value : {0.0f, 0.0f, 0.0f})
      out.writeF32(value);
   auto* item = new EquippedItem;
   records::RecordStream in(out.bytes());
   item->read(in.stream());
   ASSERT_TRUE(item->registerObject());
   auto* items = keep(new SimGroup);
   ASSERT_TRUE(items->registerObject());
   items->addObject(item);
   // The match looks the consumable up among its equipped items, so an item that is merely
   // registered would not be found.
   match->mEquippedItems = items;

   Squad* guards = enemy(Point3F(0, 0, 0));
   // 12 is the squad id in the fixture, as the error line at the end shows.
   match->addSquad(guards, 12);
   match->handleMatchUpdate(*update("mu34_consumable_use"));
   EXPECT_EQ((std::vector<std::string>{std::to_string(guards->getId()) + ":77"}), observed->used);

   // Without commander, or with an unknown squad, nothing is used.
   Squad* empty = squadOf(new Squad("Empty", 2, 7), 0, 1, Point3F(0, 0, 0), 1.0f);
   // The table is emptied so that id 12 now leads to the squad without units, and thus without a
   // commander.
   match->mSquads.clear();
   match->addSquad(empty, 12);
   match->handleMatchUpdate(*update("mu34_consumable_use"));
   match->mSquads.clear();
   ConsoleCapture capture;
   match->handleMatchUpdate(*update("mu34_consumable_use"));
   // Still the one use from the beginning: the squad without commander and the unknown squad added
   // none. The capture starts before the last update, so its single line belongs to the unknown
   // squad.
   EXPECT_EQ(1u, observed->used.size());
   EXPECT_EQ(std::vector<std::string>{"Error, could not use consumable on squad 12 because it wasn't found"},
             capture.errors());
}

// --- splash and hero panel -------------------------------------------------------------------------

TEST_F(MatchUpdates, SplashAndHeroPanel)
{
   // A mission's victory splash plays its sound, then the splash shows.
   auto* mission = keep(new SinglePlayerMission);
   ASSERT_TRUE(mission->registerObject());
   auto victory = update("mu28_splash");
   // The text decides about the sound, so the fixture's own one is replaced. It reaches the splash
   // script unchanged.
   victory->getPartAs<SplashMessage>()->mText = "END:VICTORY";
   U64 mark = soundMark();
   mission->handleMatchUpdate(*victory);
   EXPECT_EQ(std::vector<std::string>{"\"match_victory\""}, soundsSince(mark));
   EXPECT_EQ("splash(END:VICTORY|0) ", log());
   // Only a mission's.
   Con::setVariable("$log", "");
   // The same message goes to a plain match: the splash shows as before, but no sound is asked
   // for.
   mark = soundMark();
   match->handleMatchUpdate(*victory);
   EXPECT_TRUE(soundsSince(mark).empty());
   EXPECT_EQ("splash(END:VICTORY|0) ", log());

   // The panel's start: the summon button missing, its state is kept; the
   // panel shows; the panel shows unless the payload's flag says not.
   BattleScreenProbe& panel = screen("GUI_C_THPanel");
   auto start = update("mu33_unknown_panel");
   auto init = std::make_shared<ThaumarchPanelInit>();
   // The payload of unknown kind is replaced by a panel start, so one fixture serves for both.
   start->getPartAs<ThaumarchPanelMessage>()->mData = init;
   // Set to false first, so that the true below is the handler's work.
   match->mShowHeroPanel = false;
   EXPECT_EQ("0", callMethod(match, {"hasThaumarchPanel"}));
   match->handleMatchUpdate(*start);
   EXPECT_TRUE(match->mShowHeroPanel);
   EXPECT_EQ("1", callMethod(match, {"hasThaumarchPanel"}));
   // With no button registered, the status is kept in the match, as the same object that the
   // payload holds.
   EXPECT_EQ(init->getSpawnStatus(), match->mPanelStatus);
   EXPECT_EQ(std::vector<std::string>{"panel 0"}, panel.calls);

   BattleScreenProbe& button = screen("GUI_C_SummonThaumarch");
   match->mPanelStatus = nullptr;
   match->handleMatchUpdate(*start);
   // Now the button is there and takes the status itself, so nothing is kept for later.
   EXPECT_EQ(nullptr, match->mPanelStatus);
   EXPECT_EQ(std::vector<std::string>{"spawn 0"}, button.calls);
}

// --- scripts that delete the match -------------------------------------------------------------------

// A script or screen that deletes the match ends the handler: nothing after
// it reaches the screens or the match.
TEST_F(MatchUpdates, AHandlerStopsWhenTheMatchIsDeleted)
{
   // The deletion comes either from a script function, steered by $deleteMatch, or from the probe
   // at its first call, steered by deleteOnCall.
   struct Case
   {
      const char* fixture;
      U32 state;
      bool byScript;
      const char* screenName;
      bool mission = false;
   };
   const Case cases[] = {
      {"mu19_precaution_init", Match::Startup, true, "GUI_Precautions"},
      {"mu17_assembly_empty", Match::Startup, true, "ManagementFrame"},
      {"mu17_assembly_empty", Match::Startup, true, "ManagementFrame", true},
      {"mu09_objective", Match::Running, false, "GUI_C_Objectives"},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.fixture);
      if (c.mission)
      {
         match = keep(new SinglePlayerMission);
         ASSERT_TRUE(match->registerObject());
      }
      else
         match = startBattleMatch(0.2f);
      // The id of the new match, without which the scripts would ask to delete the one of an
      // earlier case.
      Con::setIntVariable("$match", S32(match->getId()));
      SimObjectPtr<Match> alive(match);
      BattleScreenProbe& probe = screen(c.screenName);
      match->mState = c.state;
      if (c.state == Match::Running)
      {
         // The objective is known and completes; the box deletes the
         // match when asked, so no event can be added.
         match->handleMatchUpdate(*update("mu09_objective"));
         // Armed after the objective is known, so the deletion falls into the update that
         // completes it.
         probe.deleteOnCall = match;
      }
      Con::setBoolVariable("$deleteMatch", c.byScript);
      auto message = update(c.fixture);
      if (auto* objective = message->getPartAs<ObjectiveUpdateMessage>())
         objective->mCompleted = true;
      match->handleMatchUpdate(*message);
      EXPECT_FALSE(alive);
      // When a script deletes the match, the screen must not hear anything. In the objective case
      // the one call is the question that deleted the match, so making the objective known had not
      // called the box.
      EXPECT_EQ(c.byScript ? 0u : 1u, probe.calls.size());
      // Set back before the next case makes its match and delivers its first update.
      Con::setBoolVariable("$deleteMatch", false);
      probe.deleteObject();
      probes.clear();
   }
   match = nullptr;
}
} // namespace
