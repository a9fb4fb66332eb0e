// The match's set-up from the match data (fixtures of
// tests/fixtures/matchdata): what it registers and takes over, the look-ups
// through which abilities, items and modifiers find each other, the script
// calls it makes, its refusals, and the controller's script functions that
// read the current match's data.
#include "../recordSupport.h"

#include "stormgild/gameserver/matchDataMessage.h"
#include "stormgild/gameserver/precaution.h"
#include "stormgild/gameserver/serverCoupling.h"
#include "stormgild/gameserver/unitTemplate.h"

#include "../../core/consoleCapture.h"
#include "../exceptionText.h"

using namespace records;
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
   // The controller goes first because a test may have handed it the match, which is deleted next.
   void TearDown() override
   {
      ServerCoupling::destroyInstance();
      // The pointer turns null when its object is deleted, so a test that has deleted its match
      // itself passes over this step.
      if (mMatch)
         mMatch->deleteObject();
      // SetUp creates a PlayGui for each test; left alive, it would share its name with the next
      // one.
      if (SimObject* playGui = Sim::findObject("PlayGui"))
         playGui->deleteObject();
      // The registry is static and outlives a match that is not deleted cleanly by its test, so
      // types such as 42 must not carry over into the next test.
      UnitType::clearRegistry();
   }

   // The caller owns the message. In calls such as match.setup(*data()) it is destroyed at the end
   // of that statement, so whatever a test looks up afterwards has to be held by the match.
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
      // The match is released through deleteObject, not by a smart pointer. The check on
      // registering is an EXPECT because an ASSERT cannot be used in a function that returns a
      // value.
      auto* match = new Match;
      EXPECT_TRUE(match->registerObject());
      match->mLocalPlayerId = 1;
      for (U16 id : players)
         match->addPlayer(id);
      // Only the latest match is remembered for TearDown; a test that makes several must delete
      // the earlier ones itself.
      mMatch = match;
      return *match;
   }

   // The value travels through a script variable: "f(1)" is run as "$result = f(1);". The result
   // comes back as text, so numbers and object ids are compared as strings, and it is copied
   // before the next call overwrites the variable.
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
   // Set before the set-up, as the settings created there are expected to show the flag.
   match.mUnranked = true;
   auto message = data();
   match.setup(*message);

   ASSERT_NE(nullptr, match.getSettings());
   EXPECT_TRUE(match.getSettings()->isProperlyAdded());
   EXPECT_TRUE(match.getSettings()->mUnranked);
   // The wave costs are read through static functions, not through this match; the range has
   // WaveCount entries, so the comparison also fixes their number at three.
   EXPECT_EQ((std::vector<U32>{100, 200, 300}),
             std::vector<U32>(Match::getWaveCosts(), Match::getWaveCosts() + Match::WaveCount));
   Patria* first = match.getPatriaOf(1);
   ASSERT_NE(nullptr, first);
   EXPECT_TRUE(first->isProperlyAdded());
   EXPECT_EQ(2u, first->mRace);
   EXPECT_EQ(3u, match.getPatriaOf(2)->mRace);
   // Id 0 gives the patria of mLocalPlayerId, here 1, whereas an unknown id throws instead of
   // returning null.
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
   EXPECT_EQ(1280u, match.mMissionScript->getSize());
   EXPECT_STREQ("addNode(1, 2, 3);", match.mVisGraphData->getText());
   EXPECT_EQ("Golem", match.getUnitTemplate(3)->mUnitName);
   EXPECT_EQ(nullptr, match.getUnitTemplate(4));
   EXPECT_EQ("Silence", match.findPrecaution(12)->mName);
   EXPECT_EQ(nullptr, match.findPrecaution(14));

   // One string fixes the order as well as the arguments: overview map, minimap, description, then
   // foliage. The minimap call goes to PlayGui, the overview and description calls to the match.
   EXPECT_EQ("overview(overview_ash) minimap(ash_minimap.png) "
             "description(Sixth text|Hold the glade) foliage() ",
             std::string(Con::getVariable("$log")));
}

// Items, modifiers and abilities find each other through the match: the
// aura modifier knows it is spread, the ability's modifier is resolved.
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
   // The look-up by name must give the same object as the one by id, not an equal copy.
   EXPECT_EQ(fury, match.getModifierByName("Fury"));
   EXPECT_EQ(nullptr, match.getModifierByName("Unknown"));

   Ability* light = match.findAbility(77);
   ASSERT_NE(nullptr, light);
   // The ability refers to its modifiers by index. Index 0 leads to the very object the match
   // holds under 501, and index 1 has nothing to resolve and gives null.
   EXPECT_EQ(fury, light->getResolvedModifier(0));
   EXPECT_EQ(nullptr, light->getResolvedModifier(1));
   EXPECT_FALSE(light->getDescriptionText().empty());
   EXPECT_EQ(nullptr, match.findAbility(78));
}

// Deleting the match deletes what it took over and empties the unit-type
// registry.
TEST_F(MatchSetup, DeletedWithTheMatch)
{
   Match& match = makeMatch();
   match.setup(*data());
   // Ids are noted beforehand because the objects cannot be asked for them once the match is gone;
   // looking the ids up afterwards is still valid.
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
   // The second case uses the same data as the successful tests, so its refusal comes from player
   // 5 alone. The player lists refer to arrays that live as long as cases; a Case copied to
   // something longer-lived would be left with a dangling list.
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
      // Each case starts from a new match, so nothing a refused set-up left behind can affect the
      // next one.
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
   // This replaces the logging version, so the overview call leaves no entry in the log.
   Con::evaluate("function Match::setOverviewMap(%this, %map) { %this.delete(); }");
   Match& match = makeMatch();
   auto message = data();
   match.setup(*message);
   // The reference is dangling from here on; only the tracking pointer may be asked.
   EXPECT_EQ(nullptr, mMatch.getObject());
   // The minimap call on PlayGui still goes out after the deletion, but the description and
   // foliage calls that would follow do not.
   EXPECT_EQ("minimap(ash_minimap.png) ", std::string(Con::getVariable("$log")));
}

// The controller's script functions read the current match's data.
TEST_F(MatchSetup, ControllerScriptFunctions)
{
   for (const char* call :
        {"ServerCoupling::getPatria(1)", "ServerCoupling::getPlayerRace(1)",
         "ServerCoupling::getPrecautions()", "ServerCoupling::getUnitDeathTime()"})
      EXPECT_EQ("0", evaluate(call)) << call << " without a match";

   Match& match = makeMatch();
   match.setup(*data());
   // The script functions reach the match only through the controller, so it is made current by
   // hand here.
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
   EXPECT_EQ("2500", evaluate("ServerCoupling::getUnitFadeTime()"));

   // Capturing starts after the calls above, so the list below holds just the errors of the next
   // three.
   ConsoleCapture console;
   EXPECT_EQ("0", evaluate("ServerCoupling::getPatria(99)"));
   // 70000 is beyond the U16 range of player ids; cut down to 16 bits it would be 4464. It must be
   // refused like any unknown player.
   EXPECT_EQ("0", evaluate("ServerCoupling::getPatria(70000)"));
   EXPECT_EQ("0", evaluate("ServerCoupling::resolveAbility(5)"));
   EXPECT_EQ((std::vector<std::string>{"Could not get patria: Player not found",
                                       "Could not get patria: Player not found",
                                       "Unable to resolve the ability (5)"}),
             console.errors());
}
