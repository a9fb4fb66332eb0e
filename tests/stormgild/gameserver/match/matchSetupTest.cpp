// The match's set-up from the match data (fixtures of
// tests/fixtures/matchdata): what it registers and takes over, the look-ups
// through which abilities, items and modifiers find each other, the script
// calls it makes, its refusals, and the controller's script functions that
// read the current match's data.
#include "../../recordSupport.h"

#include "stormgild/battle/apStronghold.h"
#include "stormgild/battle/apTacticalLocation.h"
#include "stormgild/gameserver/match/actionPoint.h"
#include "stormgild/gameserver/match/matchDataMessage.h"
#include "stormgild/gameserver/matchTraffic/pointsUpdateMessage.h"
#include "stormgild/gameserver/match/precaution.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/match/singlePlayerMission.h"
#include "stormgild/gameserver/matchTraffic/matchUpdateMessage.h"
#include "stormgild/gameserver/records/unitTemplate.h"
#include "stormgild/gameserver/coupling/userInfo.h"
#include "stormgild/gui/combat/guiVictoryBar.h"
#include "stormgild/unit/unitPool.h"
#include "stormgild/unit/wave.h"

#include "../../../core/consoleCapture.h"
#include "../../exceptionText.h"
#include "../matchTrafficSupport.h"

using namespace records;
using Thaumarchs::UnitPool;
using Thaumarchs::UnitPoolEntry;
using Thaumarchs::APStronghold;
using Thaumarchs::APTacticalLocation;
using Thaumarchs::APUpgradeable;
using Thaumarchs::UnitType;

namespace
{
constexpr const char* kScripts = R"(
$log = "";
function Match::setOverviewMap(%this, %map) { $log = $log @ "overview(" @ %map @ ") "; }
function Match::setMissionDescription(%this, %a, %b) { $log = $log @ "description(" @ %a @ "|" @ %b @ ") "; }
function PlayGui::setMinimapFile(%this, %file) { $log = $log @ "minimap(" @ %file @ ") "; }
function replicateFoliage() { $log = $log @ "foliage() "; }
new ScriptObject(PlayGui);
)";

class MatchSetup : public RecordSuite
{
protected:
   void SetUp() override { Con::evaluate(kScripts); }
   void TearDown() override
   {
      ServerCoupling::destroyInstance();
      if (mMatch)
         mMatch->deleteObject();
      if (SimObject* playGui = Sim::findObject("PlayGui"))
         playGui->deleteObject();
      UnitType::clearRegistry();
   }

   static std::unique_ptr<PvpMatchDataMessage> data(const char* fixture = "pvp.bin")
   {
      auto message = std::make_unique<PvpMatchDataMessage>();
      RecordStream in(readFixture(fixture, "matchdata"));
      message->unpack(in.stream());
      return message;
   }

   // A registered match of players 1 (local) and 2, or of the given ids.
   Match& makeMatch(std::initializer_list<U16> players = {1, 2})
   {
      auto* match = new Match;
      EXPECT_TRUE(match->registerObject());
      match->mLocalPlayerId = 1;
      for (U16 id : players)
         match->addPlayer(id);
      mMatch = match;
      return *match;
   }

   static std::string evaluate(const std::string& expression)
   {
      Con::evaluate(("$result = " + expression + ";").c_str());
      return Con::getVariable("$result");
   }

   SimObjectPtr<Match> mMatch;
};
} // namespace

TEST_F(MatchSetup, TakesTheDataOver)
{
   Match& match = makeMatch();
   match.mUnranked = true;
   auto message = data();
   match.setup(*message);

   ASSERT_NE(nullptr, match.getSettings());
   EXPECT_TRUE(match.getSettings()->isProperlyAdded());
   EXPECT_TRUE(match.getSettings()->mUnranked);
   EXPECT_EQ((std::vector<U32>{100, 200, 300}),
             std::vector<U32>(Match::getWaveCosts(), Match::getWaveCosts() + Match::WaveCount));
   Patria* first = match.getPatriaOf(1);
   ASSERT_NE(nullptr, first);
   EXPECT_TRUE(first->isProperlyAdded());
   EXPECT_EQ(2u, first->mRace);
   EXPECT_EQ(3u, match.getPatriaOf(2)->mRace);
   EXPECT_EQ(first, match.getPatriaOf(0)); // the local player
   EXPECT_EQ("Player not found", thrownText([&] { match.getPatriaOf(9); }));

   // The mobs: one more player after the two, their team the count before.
   ASSERT_EQ(3u, match.mPlayers.size());
   EXPECT_FALSE(match.getPlayer(3)->mIsHuman);
   EXPECT_TRUE(match.getPlayer(2)->mIsHuman);
   EXPECT_STREQ("2", Con::getVariable("$ThaumarchsMobTeam"));

   ASSERT_NE(nullptr, UnitType::findById(42));
   EXPECT_EQ("Archers", UnitType::findById(43)->getUnitName());
   EXPECT_EQ(5.0f, match.mRegenDelay);
   EXPECT_EQ(0.05f, match.mRegenRate);
   EXPECT_EQ(0.01f, match.mMobRegenRate);
   EXPECT_EQ("Glade of Ash", match.mMapName);
   EXPECT_EQ("ash.nav", match.mVisGraphFile);
   EXPECT_EQ("ash_minimap.png", match.mMinimapFile);
   EXPECT_EQ("ash_minimap.png", evaluate(std::to_string(match.getId()) + ".getMinimapFile()"))
       << "a battle view made after the set-up asks the match";
   EXPECT_EQ(1280u, match.mMissionScript->getSize());
   EXPECT_STREQ("addNode(1, 2, 3);", match.mVisGraphData->getText());
   EXPECT_EQ("Golem", match.getUnitTemplate(3)->mUnitName);
   EXPECT_EQ(nullptr, match.getUnitTemplate(4));
   EXPECT_EQ("Silence", match.findPrecaution(12)->mName);
   EXPECT_EQ(nullptr, match.findPrecaution(14));

   EXPECT_EQ("overview(overview_ash) minimap(ash_minimap.png) "
             "description(Sixth text|Hold the glade) foliage() ",
             std::string(Con::getVariable("$log")));
}

// Items, modifiers and abilities find each other through the match: the
// aura modifier knows it is spread, the ability's modifier is resolved.
// A display type of the lobby's (a figure on the island) entered under one
// of the match's ids gives way to the match's type.
TEST_F(MatchSetup, TheMatchsUnitTypesReplaceTheLobbysFigures)
{
   auto* figure = new UnitType;
   figure->setUnitId(42);
   figure->setDatablockPrefix("IslandUnit");
   ASSERT_TRUE(figure->registerObject());
   SimObjectPtr<UnitType> held(figure);
   ASSERT_TRUE(UnitType::registerType(figure));
   Match& match = makeMatch();
   auto message = data();
   match.setup(*message);
   UnitType* type = UnitType::findById(42);
   ASSERT_NE(nullptr, type);
   EXPECT_EQ(match.mUnitTypes.getObject(), type->getGroup());
   EXPECT_NE("IslandUnit", type->getDatablockPrefix());
   EXPECT_EQ(nullptr, held.getObject());
}

TEST_F(MatchSetup, LookupsOfTheData)
{
   Match& match = makeMatch();
   match.setup(*data());
   const EquippedItem* blade = match.findItem(9001);
   ASSERT_NE(nullptr, blade);
   EXPECT_EQ("Weapon", blade->getCategoryName());
   EXPECT_NE(nullptr, match.findItem(5));
   EXPECT_EQ(nullptr, match.findItem(7));

   std::shared_ptr<Modifier> fury = match.findModifier(501);
   std::shared_ptr<Modifier> aura = match.findModifier(502);
   ASSERT_TRUE(fury && aura);
   EXPECT_FALSE(fury->isReferenced());
   EXPECT_TRUE(aura->isReferenced());
   EXPECT_EQ(12.5f, aura->getAuraRadius()); // the spreading modifier's
   EXPECT_TRUE(fury->isDescriptionBuilt());
   EXPECT_EQ(fury, match.getModifierByName("Fury"));
   EXPECT_EQ(nullptr, match.getModifierByName("Unknown"));

   Ability* light = match.findAbility(77);
   ASSERT_NE(nullptr, light);
   EXPECT_EQ(fury, light->getResolvedModifier(0));
   EXPECT_EQ(nullptr, light->getResolvedModifier(1));
   EXPECT_FALSE(light->getDescriptionText().empty());
   EXPECT_EQ(nullptr, match.findAbility(78));
}

// An ability whose modifier heals is beneficial, as one with a health gain
// of its own is; a harmful modifier or a health loss does not make one. The
// set-up also switches the shapes' materials to the battle scene.
TEST_F(MatchSetup, AbilitiesAreBeneficialByTheirModifiers)
{
   Match& match = makeMatch();
   Thaumarchs::GameServer::setBattleSceneMaterials(false);
   match.setup(*data("pvpBeneficial.bin"));
   struct Case
   {
      S32 id;
      bool beneficial;
   };
   for (const Case& c : {Case{77, true}, Case{80, true}, Case{81, false}, Case{82, false}})
   {
      Ability* ability = match.findAbility(c.id);
      ASSERT_NE(nullptr, ability) << c.id;
      EXPECT_EQ(c.beneficial, ability->isBeneficial()) << c.id;
   }
   EXPECT_EQ(match.findModifier(504), match.findAbility(80)->getResolvedModifier(1));
   EXPECT_TRUE(Thaumarchs::GameServer::isBattleSceneMaterials());
   Thaumarchs::GameServer::setBattleSceneMaterials(false);
}

// Deleting the match deletes what it took over and empties the unit-type
// registry.
TEST_F(MatchSetup, DeletedWithTheMatch)
{
   Match& match = makeMatch();
   match.setup(*data());
   std::vector<U32> ids = {match.getSettings()->getId(), match.getPatriaOf(1)->getId(),
                           match.findAbility(77)->getId(), match.getPrecautions()->getId(),
                           UnitType::findById(42)->getId()};
   match.deleteObject();
   for (U32 id : ids)
      EXPECT_EQ(nullptr, Sim::findObject(id)) << id;
   EXPECT_EQ(nullptr, UnitType::findById(42));
}

TEST_F(MatchSetup, Refusals)
{
   struct Case
   {
      const char* fixture;
      std::initializer_list<U16> players;
      const char* error;
   } cases[] = {
       {"pvpNoPlayers.bin", {1, 2}, "No match settings available."},
       {"pvp.bin", {1, 5}, "Could not find patria"},
       {"pvpNoUnitTypes.bin", {1, 2}, "Invalid unit type information in match data"},
   };
   for (const Case& c : cases)
   {
      Match& match = makeMatch(c.players);
      auto message = data(c.fixture);
      EXPECT_EQ(c.error, thrownText([&] { match.setup(*message); })) << c.fixture;
      match.deleteObject();
   }
}

// A script that deletes the match during the set-up's calls: the set-up
// stops there.
TEST_F(MatchSetup, ScriptDeletingTheMatch)
{
   Con::evaluate("function Match::setOverviewMap(%this, %map) { %this.delete(); }");
   Match& match = makeMatch();
   auto message = data();
   match.setup(*message);
   EXPECT_EQ(nullptr, mMatch.getObject());
   EXPECT_EQ("minimap(ash_minimap.png) ", std::string(Con::getVariable("$log")));
}

// The controller's script functions read the current match's data.
TEST_F(MatchSetup, ControllerScriptFunctions)
{
   for (const char* call :
        {"ServerCoupling::getPatria(1)", "ServerCoupling::getPlayerRace(1)",
         "ServerCoupling::getPrecautions()", "ServerCoupling::getUnitDeathTime()",
         "ServerCoupling::getObjectives()", "ServerCoupling::getMobList()",
         "ServerCoupling::getDropObjectId()"})
      EXPECT_EQ("0", evaluate(call)) << call << " without a match";

   Match& match = makeMatch();
   match.setup(*data());
   ServerCoupling::getInstance()->setMatch(&match);
   EXPECT_EQ(&match, getCurrentLookup());
   EXPECT_EQ(std::to_string(match.getPatriaOf(1)->getId()),
             evaluate("ServerCoupling::getPatria(1)"));
   EXPECT_EQ("3", evaluate("ServerCoupling::getPlayerRace(2)"));
   EXPECT_EQ("0", evaluate("ServerCoupling::getPlayerRace(99)"));
   EXPECT_EQ(std::to_string(match.findAbility(77)->getId()),
             evaluate("ServerCoupling::resolveAbility(77)"));
   EXPECT_EQ(std::to_string(match.getPrecautions()->getId()),
             evaluate("ServerCoupling::getPrecautions()"));
   EXPECT_EQ("4000", evaluate("ServerCoupling::getUnitDeathTime()"));
   EXPECT_EQ(std::to_string(match.getObjectives()->getId()),
             evaluate("ServerCoupling::getObjectives()"));
   EXPECT_EQ("2500", evaluate("ServerCoupling::getUnitFadeTime()"));

   EXPECT_EQ("0", evaluate("ServerCoupling::getDropObjectId()")) << "not a mission";

   ConsoleCapture console;
   EXPECT_EQ("0", evaluate("ServerCoupling::getPatria(99)"));
   EXPECT_EQ("0", evaluate("ServerCoupling::getPatria(70000)"));
   EXPECT_EQ("0", evaluate("ServerCoupling::resolveAbility(5)"));
   EXPECT_EQ((std::vector<std::string>{"Could not get patria: Player not found",
                                       "Could not get patria: Player not found",
                                       "Unable to resolve the ability (5)"}),
             console.errors());
}

// --- the match model after its set-up -------------------------------------------------------

namespace
{
// The named player's record with a name.
void giveName(Match& match, U16 id, const char* playerName)
{
   match.getPlayer(id)->mInfo = std::make_shared<UserInfo>();
   match.getPlayer(id)->mInfo->name = playerName;
}
} // namespace

// Three waves at the match's wave costs up to the patria's wave sizes, or in
// a mission one wave of cost 1 up to the expedition size; the pool and the
// waves go with the match.
TEST_F(MatchSetup, WavesOfAPlayer)
{
   Match& match = makeMatch();
   match.setup(*data());
   MatchPlayer& local = *match.getPlayer(1);
   local.mPatria->mWaveSizes = {4, 5};
   ASSERT_TRUE(local.createWaves(false));
   std::vector<std::pair<S32, S32>> waves;
   for (S32 i = 0; i < 3; ++i)
      waves.emplace_back(local.getWave(i)->getCost(), local.getWave(i)->getMaxCost());
   EXPECT_EQ((std::vector<std::pair<S32, S32>>{{100, 4}, {200, 5}, {300, 0}}), waves);
   EXPECT_EQ(nullptr, local.getWave(3));
   EXPECT_EQ(local.getUnitPool(), local.getWave(0)->getOwner());

   MatchPlayer& other = *match.getPlayer(2);
   other.mPatria->mExpeditionSize = 0;
   EXPECT_FALSE(other.createWaves(true)) << "an expedition of size 0";
   other.mPatria->mExpeditionSize = 12;
   ASSERT_TRUE(other.createWaves(true));
   ASSERT_EQ(1u, other.mWaves.size());
   EXPECT_EQ(1, other.getWave(0)->getCost());
   EXPECT_EQ(12, other.getWave(0)->getMaxCost());
   EXPECT_FALSE(match.getPlayer(3)->createWaves(false)) << "the mobs have no patria";

   std::vector<U32> ids = {local.getUnitPool()->getId(), local.getWave(2)->getId(),
                           other.getWave(0)->getId()};
   match.deleteObject();
   for (U32 id : ids)
      EXPECT_EQ(nullptr, Sim::findObject(id)) << id;
}

// The match's script methods; a failure inside one is logged and answers -1.
TEST_F(MatchSetup, ScriptMethods)
{
   Match& match = makeMatch();
   match.setup(*data());
   giveName(match, 1, "Ayla");
   giveName(match, 2, "Borin");
   match.mState = Match::Precautions;
   const std::string m = std::to_string(match.getId()) + ".";
   struct Case
   {
      std::string call, result;
   };
   const Case cases[] = {
      {"getNumPlayers()", "3"},
      {"getPlayerId()", "1"},
      {"getPlayerName()", "Ayla"},
      {"getPlayerName(2)", "Borin"},
      {"getPlayerName(9)", ""},
      {"getOpponentName()", "Borin"},
      {"getPatria()", std::to_string(match.getPatriaOf(1)->getId())},
      {"getPatria(3)", "-1"},
      {"getPrecaution(12)", std::to_string(match.findPrecaution(12)->getId())},
      {"getPrecaution(14)", "-1"},
      {"getSettings()", std::to_string(match.getSettings()->getId())},
      {"getObjectives()", std::to_string(match.getObjectives()->getId())},
      {"getMapName()", "Glade of Ash"},
      {"getVisGraphFile()", "ash.nav"},
      {"isSinglePlayer()", "0"},
      {"getState()", "UNKNOWN"},
      {"getNumAvailableUnits(42)", "0"},
      {"getCurrentActionEventPosition()", "0.000000 0.000000 0.000000"},
   };
   for (const Case& c : cases)
      EXPECT_EQ(c.result, evaluate(m + c.call)) << c.call;

   ConsoleCapture console;
   EXPECT_EQ("-1", evaluate(m + "getPatria(9)"));
   EXPECT_EQ("-1", evaluate(m + "getPatria(70000)"));
   EXPECT_EQ((std::vector<std::string>{"Match::getPatria failed: Player not found",
                                       "Match::getPatria failed: Player not found"}),
             console.errors());
}

TEST_F(MatchSetup, StatesByText)
{
   const char* texts[] = {"UNKNOWN",  "STARTUP",          "UNKNOWN",  "ASSEMBLY", "RUNNING",
                          "COMBATRESOLUTION", "FINISHED", "ABORTED", "UNKNOWN"};
   for (U32 state = 0; state < std::size(texts); ++state)
      EXPECT_STREQ(texts[state], Match::getStateText(state)) << state;

   Match& match = makeMatch();
   const std::string m = std::to_string(match.getId()) + ".";
   for (const char* text : {"STARTUP", "ASSEMBLY", "RUNNING", "COMBATRESOLUTION", "FINISHED",
                            "ABORTED"})
   {
      evaluate(m + "setState(\"" + text + "\")");
      EXPECT_EQ(text, evaluate(m + "getState()"));
   }
   evaluate(m + "setState(\"running\")");
   EXPECT_EQ(0u, match.mState) << "compared case-sensitively";
}

// Points run at their rate, locations at income less upkeep; nothing falls
// below 0 and a negative time leaves the locations alone.
TEST_F(MatchSetup, PointsAdvance)
{
   Match& match = makeMatch();
   PlayerPoints& record = match.mPoints[1];
   record.mPoints = 10.0f;
   record.mRate = -4.0f;
   record.mLocations = {{7, 5.0f, 1.0f, 3.0f}, {8, 1.0f, 2.0f, 0.0f}};
   match.advancePoints(2.0f);
   EXPECT_EQ(2.0f, record.mPoints);
   EXPECT_EQ(9.0f, record.mLocations[0].mPoints);
   EXPECT_EQ(0.0f, record.mLocations[1].mPoints) << "1 - 2 x 2 stops at 0";
   match.advancePoints(1.0f);
   EXPECT_EQ(0.0f, record.mPoints);
   match.advancePoints(-1.0f);
   EXPECT_EQ(4.0f, record.mPoints);
   EXPECT_EQ(11.0f, record.mLocations[0].mPoints) << "unchanged for a negative time";
}

// The game server's scripts run only when the data came over the verified
// link; each run is logged with its size and digest.
TEST_F(MatchSetup, ScriptsOnlyFromTheVerifiedLink)
{
   Con::evaluate("function addNode(%a, %b, %c) { $log = $log @ \"node(\" @ %a @ %b @ %c @ \") \"; }");
   Match& match = makeMatch();
   match.setup(*data());
   Con::setVariable("$log", "");
   ConsoleCapture console;
   EXPECT_FALSE(match.evaluateVisGraphData());
   EXPECT_EQ("", std::string(Con::getVariable("$log")));
   ASSERT_EQ(1u, console.errors().size());

   match.trustScripts(true);
   EXPECT_TRUE(match.evaluateVisGraphData());
   EXPECT_EQ("node(123) ", std::string(Con::getVariable("$log")));
   bool logged = false;
   for (const auto& [level, line] : console.all())
      logged |= line == "Running the path-finding script (17 bytes, SHA-256 "
                        "1CE999781E6EB295676738F29975A206F5BB043875A0568049EE8C882DA0AC47)";
   EXPECT_TRUE(logged);
   match.mMissionScript = nullptr;
   EXPECT_FALSE(match.evaluateMission());
}

// The combat resolution moves the match on and writes the losses of known
// unit types with a positive count into the local pool.
TEST_F(MatchSetup, CombatResolutionUpdatesThePool)
{
   Match& match = makeMatch();
   match.setup(*data());
   UnitPool* pool = match.getLocalUnitPool();
   ASSERT_NE(nullptr, pool);
   for (S32 typeId : {42, 43})
   {
      auto entry = std::make_shared<UnitPoolEntry>();
      entry->typeId = typeId;
      entry->startUnits = 10;
      pool->addEntry(entry);
   }
   auto update = matchTraffic::receiveWhole<MatchUpdateMessage>(
      matchTraffic::fixture("mu20_combat_resolution"));
   ASSERT_NE(nullptr, update);
   match.handleMatchUpdate(*update);
   EXPECT_EQ(Match::CombatResolution, match.mState);
   EXPECT_EQ(3, pool->findEntry(42)->dead);
   EXPECT_EQ(4, pool->findEntry(42)->reviveCost);
   EXPECT_EQ(0, pool->findEntry(43)->dead) << "a count of 0 changes nothing";
}

namespace
{
std::unique_ptr<MatchUpdateMessage> update(const char* fixture)
{
   return matchTraffic::receiveWhole<MatchUpdateMessage>(matchTraffic::fixture(fixture));
}
} // namespace

// A surrender, a win or a disconnect ends the match; the results screen
// and the music tell the local player's outcome. A disconnect that does not end the match only
// tells the scripts the opponent left.
TEST_F(MatchSetup, OutcomesEndTheMatchWithTheirMusic)
{
   Con::evaluate(R"(
      function loadCombatResolutionGui(%outcome) { $log = $log @ "results " @ %outcome @ " "; }
      function disableClientLogic() { $log = $log @ "disable "; }
      function endGameDisconnect2() { $log = $log @ "disconnect "; }
      function opponentDisconnect() { $log = $log @ "opponentLeft "; })");
   struct Case
   {
      const char* fixture;
      U16 localId;
      const char* log;
      const char* music; // the error line naming it, or none
   };
   const Case cases[] = {
      {"mu14_surrendered", 2, "results defeat disable disconnect ", "PLAYING MUSIC: 1"},
      {"mu14_surrendered", 1, "results victory disable disconnect ", "PLAYING MUSIC: 0"},
      {"mu15_won", 3, "results victory disable disconnect ", "PLAYING MUSIC: 0"},
      {"mu15_won", 1, "results defeat disable disconnect ", "PLAYING MUSIC: 1"},
      {"mu16_disconnected_over", 1, "results retreat disable disconnect ", "PLAYING MUSIC: 2"},
      {"mu16_disconnected", 1, "disable disconnect opponentLeft ", nullptr},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(std::string(c.fixture) + " for player " + std::to_string(c.localId));
      Match& match = makeMatch();
      match.mLocalPlayerId = c.localId;
      Con::setVariable("$log", "");
      Con::setVariable("$Match::Finished", "");
      auto message = update(c.fixture);
      ConsoleCapture console;
      match.handleMatchUpdate(*message);
      EXPECT_EQ(c.log, std::string(Con::getVariable("$log")));
      EXPECT_STREQ("1", Con::getVariable("$Match::Finished"));
      std::vector<std::string> music;
      for (const std::string& line : console.errors())
         if (line.rfind("PLAYING MUSIC", 0) == 0)
            music.push_back(line);
      EXPECT_EQ(c.music ? std::vector<std::string>{c.music} : std::vector<std::string>{}, music);
      match.deleteObject();
   }
}

// The server's points replace the match's; its wave availability answers
// the scripts.
TEST_F(MatchSetup, PointsAndWaveAvailabilityFromTheServer)
{
   Match& match = makeMatch();
   match.handleMatchUpdate(*update("mu11_points"));
   ASSERT_NE(nullptr, match.findPoints(2));
   EXPECT_EQ(250.0f, match.findPoints(1)->mPoints);
   match.mState = Match::Running;
   match.advancePoints(0.5f);
   EXPECT_FLOAT_EQ(251.0f, match.findPoints(1)->mPoints) << "120 per minute";

   match.handleMatchUpdate(*update("mu13_wave_status"));
   const std::string m = std::to_string(match.getId()) + ".";
   EXPECT_EQ("3", evaluate(m + "getNumAvailableUnits(4)"));
   EXPECT_EQ("0", evaluate(m + "getNumAvailableUnits(5)"));
   EXPECT_EQ("1", evaluate(m + "isLeaderEnabled(7)"));
   EXPECT_EQ("0", evaluate(m + "isLeaderEnabled(3)"));
}

// The local player's location entries reach its owned tactical locations
// and strongholds: points, upkeep (drain) and income (gain) per second. A
// location of nobody, another player's entry and an entry without its
// location change nothing.
TEST_F(MatchSetup, PointsReachTheLocalPlayersOwnedLocations)
{
   Match& match = makeMatch();
   const auto place = [&](APUpgradeable* location, U32 id, U32 type, S32 owner)
   {
      auto* record = new ActionPoint;
      record->mActionPointId = id;
      record->mType = type;
      EXPECT_TRUE(record->registerObject());
      EXPECT_TRUE(location->registerObject());
      location->setRecord(record);
      location->setOwnerId(owner);
      match.mActionPoints[id] = location;
      return location;
   };
   APUpgradeable* stronghold = place(new APStronghold(false), 5, ActionPoint::Stronghold, 1);
   APUpgradeable* tactical = place(new APTacticalLocation(false), 6, ActionPoint::TacticalLocation, 1);
   APUpgradeable* nobodys = place(new APTacticalLocation(false), 7, ActionPoint::TacticalLocation, 0);
   APUpgradeable* rivals = place(new APStronghold(false), 8, ActionPoint::Stronghold, 2);

   auto message = update("mu11_points");
   auto& players = message->getPartAs<PointsUpdateMessage>()->mPlayers;
   // id, points, upkeep, income (per second)
   players[1].mLocations = {{5, 40.0f, 0.5f, 2.0f}, {6, 30.0f, 1.0f, 0.25f}, {7, 20.0f, 1.0f, 1.0f},
                            {9, 50.0f, 1.0f, 1.0f}, {-3, 5.0f, 0.0f, 0.0f}};
   players[2].mLocations = {{8, 60.0f, 3.0f, 3.0f}, {5, 70.0f, 3.0f, 3.0f}};
   match.handleMatchUpdate(*message);

   struct Case
   {
      APUpgradeable* location;
      F32 points, drainPerMinute, gainPerMinute;
   };
   const Case cases[] = {{stronghold, 40, 30, 120}, {tactical, 30, 60, 15}, {nobodys, 0, 0, 0}, {rivals, 0, 0, 0}};
   for (const Case& c : cases)
   {
      SCOPED_TRACE("location " + std::to_string(c.location->getActionPointId()));
      EXPECT_EQ(c.points, c.location->getPoints());
      EXPECT_EQ(c.drainPerMinute, c.location->getPointDrainPerMinute());
      EXPECT_EQ(c.gainPerMinute, c.location->getPointGainPerMinute());
   }
   stronghold->advanceFrame(2.0f);
   EXPECT_FLOAT_EQ(43.0f, stronghold->getPoints()) << "40 + 2 s x (2 - 0.5)";
}

// A mission's drop object and mob list reach the scripts.
TEST_F(MatchSetup, MissionObjectsOfTheCurrentMission)
{
   auto* mission = new SinglePlayerMission;
   ASSERT_TRUE(mission->registerObject());
   ServerCoupling::getInstance()->setMatch(mission);
   EXPECT_EQ("0", evaluate("ServerCoupling::getMobList()"));
   mission->mDropObjectId = 31;
   mission->mMobList = mission->getObjectives();
   EXPECT_EQ("31", evaluate("ServerCoupling::getDropObjectId()"));
   EXPECT_EQ(std::to_string(mission->getObjectives()->getId()),
             evaluate("ServerCoupling::getMobList()"));
}

// While a battle between players runs, every 32 ms step shows the points:
// the victory bar the local player's against the opponent's, the tactical
// display those of the chosen location (none chosen: 0 + 0 - 0).
TEST_F(MatchSetup, TickShowsThePoints)
{
   for (const char* profile : {"gui_profile_default", "gui_profile_small_ml_text"})
      if (!Sim::findObject(profile))
         Con::evaluate((std::string("new GuiControlProfile(") + profile + ");").c_str());
   SimObjectPtr<Thaumarchs::GuiVictoryBar> bar = new Thaumarchs::GuiVictoryBar;
   bar->setExtent(Point2I(294, 44));
   ASSERT_TRUE(bar->registerObject("GUI_C_VictoryBar"));
   const auto shown = [&]
   {
      return std::to_string(bar->getPointsToWin()) + " " + bar->getLeftText()->getText() + " " +
             bar->getRightText()->getText();
   };
   Con::evaluate(R"(
      function TacticalPointsDisplay::setText(%this, %text) { $log = $log @ "text(" @ %text @ ") "; }
      function PlayGui::updateReinforcementMenu(%this, %p, %f) { $log = $log @ "menu(" @ %p @ %f @ ") "; }
      new ScriptObject(TacticalPointsDisplay);)");
   Match& match = makeMatch();
   match.handleMatchUpdate(*update("mu11_points"));
   Con::setVariable("$log", "");
   match.tick();
   EXPECT_EQ("666 80 50", shown()) << "not running yet: the bar's placeholders";
   match.mState = Match::Running;
   match.tick();
   EXPECT_EQ("500 250 -20", shown());
   EXPECT_FLOAT_EQ(520.0f / 770.0f, bar->getFraction());
   EXPECT_EQ("text(0 + 0 - 0) menu(00) ", std::string(Con::getVariable("$log")));
   bar->deleteObject();
   Sim::findObject("TacticalPointsDisplay")->deleteObject();
}
