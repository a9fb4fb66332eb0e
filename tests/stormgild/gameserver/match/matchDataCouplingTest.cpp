// A match's start through the connection controller, sent by the stand-in
// game server over TLS: the match information makes the current match; the
// match data, read on the reader thread, sets it up on the main thread and
// starts the battle's scripts; invalid information and data are reported to
// the scripts, a body that breaks the format ends the connection.
#include "../couplingTestSupport.h"

#include "stormgild/gameserver/match/matchDataMessage.h"
#include "stormgild/gameserver/match/matchSettings.h"
#include "stormgild/gameserver/match/patria.h"
#include "stormgild/gameserver/match/pvpMatch.h"
#include "stormgild/gameserver/match/squadIdentity.h"
#include "stormgild/gameserver/records/ability.h"
#include "stormgild/gameserver/match/singlePlayerMission.h"
#include "stormgild/gameserver/coupling/userInfo.h"
#include "stormgild/unit/unitType.h"
#include "stormgild/unit/wave.h"

#include <fstream>
#include <iterator>

using namespace couplingTest;

namespace
{
constexpr const char* kMatchScripts = R"(
function ServerCoupling::onInvalidMatchData(%text) { $log = $log @ "invalid(" @ %text @ ") "; }
function ServerCoupling::invalidMatchInfo(%text) { $log = $log @ "invalidInfo(" @ %text @ ") "; }
function ServerCoupling::onMatchReady() { $log = $log @ "ready "; }
function loadSonds() { $log = $log @ "loadSonds "; }
function GUI_Destroy_Lobby() { $log = $log @ "destroyLobby "; }
function initMatch(%map) { $log = $log @ "initMatch(" @ %map @ ") "; }
function preMatchCleanup() { $log = $log @ "preMatchCleanup "; }
function setupMatch() { $log = $log @ "setupMatch "; }
function initSingleplayer(%map, %id) { $log = $log @ "initSingleplayer(" @ %map @ "|" @ %id @ ") "; }
function setMissionDescription(%text) { $log = $log @ "description(" @ %text @ ") "; }
)";

// A battle squad as the match sees one: its game-server id.
class TestSquad : public SimObject, public SquadIdentity
{
public:
   explicit TestSquad(S32 id) : mId(id) {}
   S32 getSquadId() const override { return mId; }

private:
   S32 mId;
};

// A fixture's bytes; a whole frame (wholeFrame) without its 7-byte header.
std::vector<U8> fixtureBody(const std::string& path, bool wholeFrame)
{
   std::ifstream file(THAUM_FIXTURES "/" + path, std::ios::binary);
   std::vector<U8> bytes{std::istreambuf_iterator<char>(file), {}};
   const size_t header = wholeFrame ? 7 : 0;
   return bytes.size() <= header ? std::vector<U8>()
                                 : std::vector<U8>(bytes.begin() + header, bytes.end());
}

class MatchDataCoupling : public CouplingTest
{
protected:
   void SetUp() override
   {
      CouplingTest::SetUp();
      Con::evaluate(kMatchScripts);
   }

   // Sends a match information fixture and waits until it is handled.
   void sendMatchInfo(const std::string& fixture)
   {
      std::ifstream file(THAUM_FIXTURES "/matchdata/" + fixture, std::ios::binary);
      std::vector<U8> body{std::istreambuf_iterator<char>(file), {}};
      ASSERT_FALSE(body.empty()) << fixture;
      Con::setVariable("$log", "");
      server->command(frameCommand(7, body));
      ASSERT_TRUE(pumpUntil([] { return log().find("loadSonds") != std::string::npos; }));
   }
   void TearDown() override
   {
      CouplingTest::TearDown();
      UnitType::clearRegistry();
   }
};
} // namespace

// Without a current match the data is dropped; with one, the match sets
// itself up from it.
TEST_F(MatchDataCoupling, PvpMatchDataSetsTheMatchUp)
{
   logIn();
   server->command("send pvp_match_data");
   ASSERT_TRUE(settle([] { return coupling()->getQueuedMessageCount() == 1; }));
   ASSERT_TRUE(pumpUntil([] { return coupling()->getQueuedMessageCount() == 0; }));

   SimObjectPtr<Match> match = makeMatch(1);
   server->command("send pvp_match_data mission=Glade%20of%20Ash level=echo(1);");
   ASSERT_TRUE(pumpUntil([&] { return match && match->getSettings(); }));
   EXPECT_EQ("Glade of Ash", match->mMapName);
   EXPECT_STREQ("echo(1);", match->mMissionScript->getText());
   EXPECT_EQ(1u, match->getPatriaOf(2)->mRace);
   EXPECT_NE(nullptr, UnitType::findById(1));
   EXPECT_EQ("ready destroyLobby initMatch(Glade of Ash) ", log());
   EXPECT_EQ(ServerCoupling::LoggedIn, coupling()->getState());
}

// Set-up failures reach the scripts with their reason; the match stays.
TEST_F(MatchDataCoupling, SinglePlayerDataForAMatchOfTwoIsInvalid)
{
   logIn();
   SimObjectPtr<Match> match = makeMatch(1);
   server->command("send single_player_data kind=2 level=script compress=1");
   ASSERT_TRUE(pumpUntil([] { return log() != ""; }));
   EXPECT_EQ("invalid(Could not find patria) ", log());
   ASSERT_TRUE(match);
   EXPECT_EQ(nullptr, match->mMissionScript); // the set-up stopped at the patrias

   match->mPlayers.erase(2);
   server->command("send single_player_data kind=2 level=script compress=1");
   ASSERT_TRUE(pumpUntil([&] { return match->mMissionScript != nullptr; }));
   EXPECT_STREQ("script", match->mMissionScript->getText());
}

// A wrong trailer magic breaks the body: the reader drops the connection
// and the scripts hear of it.
TEST_F(MatchDataCoupling, WrongTrailerMagicEndsTheConnection)
{
   logIn();
   makeMatch(1);
   server->command("send pvp_match_data magic=16711934");
   ASSERT_TRUE(pumpUntil([] { return log() == "disconnected() "; }));
   EXPECT_EQ(nullptr, coupling()->getMatch());
   EXPECT_FALSE(coupling()->isConnected());
}

// The announced match becomes the current one, replacing the old, also
// when the announcement is invalid; the signed first byte picks its class.
TEST_F(MatchDataCoupling, MatchInfoMakesTheCurrentMatch)
{
   logIn();
   SimObjectPtr<Match> old = makeMatch(1);
   sendMatchInfo("matchInfoPvp.bin");
   EXPECT_FALSE(old);
   SimObjectPtr<Match> match = coupling()->getMatch();
   ASSERT_NE(nullptr, dynamic_cast<PvpMatch*>(match.getObject()));
   EXPECT_TRUE(match->isProperlyAdded());
   EXPECT_EQ("loadSonds ", log());
   EXPECT_EQ("Borin", match->getPlayer(2)->mInfo->name);

   sendMatchInfo("matchInfoMission.bin");
   EXPECT_FALSE(match);
   match = coupling()->getMatch();
   EXPECT_NE(nullptr, dynamic_cast<SinglePlayerMission*>(match.getObject()));
   EXPECT_EQ("loadSonds ", log());

   // A battle between players without players is invalid; it stays current.
   sendMatchInfo("matchInfoNoPlayers.bin");
   EXPECT_FALSE(match);
   EXPECT_EQ("loadSonds invalidInfo(Invalid match object.) ", log());
   EXPECT_NE(nullptr, dynamic_cast<PvpMatch*>(coupling()->getMatch()));
}

// The host starts the battle's server with the map; the others clean up
// and wait to join. What the server names stays one script string.
TEST_F(MatchDataCoupling, MatchDataStartsTheBattle)
{
   logIn();
   SimObjectPtr<Match> match = makeMatch(1);
   Con::setVariable("$log", "");
   server->command("send pvp_match_data mission=Ash%22);%20$log=%22hacked");
   ASSERT_TRUE(pumpUntil([] { return log().find("initMatch") != std::string::npos; }));
   EXPECT_EQ("ready destroyLobby initMatch(Ash\"); $log=\"hacked) ", log());
   EXPECT_EQ(Match::Startup, match->mState);

   match = makeMatch(2);
   Con::setVariable("$log", "");
   server->command("send pvp_match_data");
   ASSERT_TRUE(pumpUntil([] { return log().find("setupMatch") != std::string::npos; }));
   EXPECT_EQ("ready destroyLobby preMatchCleanup setupMatch ", log());
}

// A mission's host is the local player: the battle's server starts with
// the mission and the match's id; the description is shown in any case.
TEST_F(MatchDataCoupling, SinglePlayerDataStartsTheMission)
{
   logIn();
   sendMatchInfo("matchInfoMission.bin");
   SimObjectPtr<Match> match = coupling()->getMatch();
   Con::setVariable("$log", "");
   server->command("send single_player_data mission=Crypt description=Clear%20the%20crypt");
   ASSERT_TRUE(pumpUntil([] { return log().find("description") != std::string::npos; }));
   EXPECT_EQ("ready destroyLobby initSingleplayer(Crypt|" + std::to_string(match->getId()) +
                 ") description(Clear the crypt) ",
             log());
   EXPECT_EQ(Match::Startup, match->mState);
}

// A match of two players from the server's frames: the match data adds the
// mobs as a third player, every player gets its three waves at the match's
// wave costs, the client that does not host prepares to join, and the
// server hears that this client is ready. Wave requests then go out at most
// once per cool-down.
TEST_F(MatchDataCoupling, TwoPlayerMatchIsSetUpAndReportsReady)
{
   logIn();
   sendMatchInfo("matchInfoPvp.bin"); // local player 1, host 2
   SimObjectPtr<Match> match = coupling()->getMatch();
   Con::setVariable("$log", "");
   server->command("send pvp_match_data mission=Glade waves=5,10,15");
   EXPECT_EQ("FRAME 23 00000010", server->waitFor("FRAME 23 ", pump)) << "player ready";
   ASSERT_TRUE(match);
   EXPECT_EQ("ready destroyLobby preMatchCleanup setupMatch ", log());
   EXPECT_EQ(Match::Startup, match->mState);

   ASSERT_EQ(3u, match->mPlayers.size());
   EXPECT_FALSE(match->getPlayer(3)->mIsHuman);
   EXPECT_STREQ("2", Con::getVariable("$ThaumarchsMobTeam"));
   for (U16 id : {1, 2})
   {
      ASSERT_EQ(3u, match->getPlayer(id)->mWaves.size()) << id;
      EXPECT_EQ(10, match->getPlayer(id)->getWave(1)->getCost());
   }
   EXPECT_TRUE(match->getPlayer(3)->mWaves.empty());

   const std::string m = std::to_string(match->getId()) + ".";
   Con::evaluate((m + "requestWave(1); " + m + "requestWave(2); " + m + "requestLeader(7);").c_str());
   ITickable::advanceTime(Match::RequestCooldownTicks * ITickable::TickMs);
   Con::evaluate((m + "requestWave(2);").c_str());
   EXPECT_EQ("FRAME 23 0000000a00000001", server->waitFor("FRAME 23 ", pump));
   EXPECT_EQ("FRAME 23 0000000a00000002", server->waitFor("FRAME 23 ", pump));
}

// The host starts the battle's server with the map and reports ready too.
TEST_F(MatchDataCoupling, HostStartsTheBattleAndReportsReady)
{
   logIn();
   SimObjectPtr<Match> match = makeMatch(1);
   server->command("send pvp_match_data mission=Ash level=$log=$log@%22mission%20%22;");
   EXPECT_EQ("FRAME 23 00000010", server->waitFor("FRAME 23 ", pump));
   EXPECT_EQ("ready destroyLobby initMatch(Ash) ", log());
   ASSERT_TRUE(match);
   EXPECT_TRUE(match->evaluateMission()) << "the data came over the verified link";
   EXPECT_EQ("ready destroyLobby initMatch(Ash) mission ", log());
}

// The scripts' resurrect request names three objects: the casting squad
// (anything else goes out as -1), the squad whose units rise and the
// ability; unless all three exist, and the last two are a squad and an
// ability, nothing goes out.
TEST_F(MatchDataCoupling, ResurrectRequestNamesTheSquadsAndTheAbility)
{
   logIn();
   SimObjectPtr<Match> match = makeMatch(2);
   std::vector<U8> data = fixtureBody("matchdata/pvp.bin", false);
   ASSERT_FALSE(data.empty());
   server->command(frameCommand(9, data));
   ASSERT_EQ("FRAME 23 00000010", server->waitFor("FRAME 23 ", pump)) << "player ready";
   ASSERT_TRUE(match && match->findAbility(77));
   auto* caster = new TestSquad(300);
   auto* target = new TestSquad(302);
   ASSERT_TRUE(caster->registerObject() && target->registerObject());
   const std::string m = std::to_string(match->getId()) + ".requestResurrect(";
   const std::string light = std::to_string(match->findAbility(77)->getId());
   const std::string c = std::to_string(caster->getId()), t = std::to_string(target->getId());
   for (const std::string& arguments :
        {c + ", " + t + ", 999999", c + ", " + t + ", " + c, c + ", " + light + ", " + light,
         c + ", " + t + ", " + light, std::to_string(match->getId()) + ", " + t + ", " + light})
      Con::evaluate((m + arguments + ");").c_str());
   EXPECT_EQ("FRAME 23 000000130000012c0000012e0000004d", server->waitFor("FRAME 23 ", pump));
   EXPECT_EQ("FRAME 23 00000013ffffffff0000012e0000004d", server->waitFor("FRAME 23 ", pump));
   EXPECT_EQ("", server->waitFor("FRAME 23 ", pump, 300));
   caster->deleteObject();
   target->deleteObject();
}

// The stand-in's action point records, built from its command line, read
// back field for field by the client's reader; its match start starts the
// match.
TEST_F(MatchDataCoupling, StandInActionPointsReadBackFieldForField)
{
   logIn();
   SimObjectPtr<Match> match = makeMatch(2);
   server->command("send action_point_info ap_type=15 ap_id=7 x=4.5 y=-8.25 height=1.5"
                   " name=Gate%20talk splash=Hold%20on option=3 voice=brand.ogg speaker=3"
                   " speaker_name=Brand rotation=0%200%2090 scale=2%203%204 show_building=0"
                   " rule_type=2 rule_from=9 rule_time=12 heading=Hear%20me button=Aye");
   server->command("send action_point_info ap_type=5 ap_id=8 shape=flag.dts aura_modifier=606"
                   " aura_radius=20 time_limit=45 capture_value=700 aura_apply_on=6"
                   " aura_team=3 rule_type=0 rule_range_type=3 rule_range=12.5 rule_from=7");
   ASSERT_TRUE(pumpUntil([&] { return match && match->findActionPoint(8); }));
   ASSERT_NE(nullptr, match->findActionPoint(7));
   const ActionPoint& dialog = *match->findActionPoint(7);
   EXPECT_EQ(15u, dialog.mType);
   EXPECT_EQ(4.5f, dialog.mX);
   EXPECT_EQ(-8.25f, dialog.mY);
   EXPECT_EQ(1.5f, dialog.mHeightOffset);
   EXPECT_EQ("Gate talk", dialog.mName);
   EXPECT_EQ("Hold on", dialog.mSplashText);
   EXPECT_EQ(3, dialog.mSplashOption);
   EXPECT_EQ("brand.ogg", dialog.mVoiceText);
   EXPECT_EQ("Brand", dialog.getSpeakerText());
   EXPECT_FLOAT_EQ(F32(M_PI) / 2.0f, dialog.mRotation.z);
   EXPECT_EQ(Point3F(2.0f, 3.0f, 4.0f), dialog.mScale);
   EXPECT_FALSE(dialog.mShowBuildingOnActivation);
   EXPECT_EQ("Hear me", dialog.mDialogHeading);
   EXPECT_EQ("Aye", dialog.mButtonText);
   const ActivationRule* dialogRule = dialog.getActivationRule();
   ASSERT_NE(nullptr, dialogRule);
   EXPECT_EQ(7u, dialogRule->mActionPointId);
   EXPECT_EQ(U32(ActivationRule::TimeFromActivation), dialogRule->mActivationType);
   EXPECT_EQ(9u, dialogRule->mSpawnedFromId);
   EXPECT_EQ(12u, dialogRule->mTime);

   const ActionPoint& capture = *match->findActionPoint(8);
   EXPECT_EQ("flag.dts", capture.mShape);
   EXPECT_EQ(606, capture.mAura.mModifierId);
   EXPECT_EQ(20u, capture.mAura.mRadius);
   EXPECT_EQ(45u, capture.mTimeLimit);
   EXPECT_EQ(700u, capture.mCaptureValue);
   EXPECT_EQ(6, capture.mAura.mApplyOn);
   EXPECT_EQ(3, capture.mAura.mTeam);
   EXPECT_TRUE(capture.mShowBuildingOnActivation);
   const ActivationRule* captureRule = capture.getActivationRule();
   ASSERT_NE(nullptr, captureRule);
   EXPECT_EQ(U32(ActivationRule::MobFromActionPoint), captureRule->mRangeType);
   EXPECT_EQ(12.5f, captureRule->mRange);
   EXPECT_EQ(7u, captureRule->mSpawnedFromId);

   EXPECT_EQ("ERROR type 15 has no field shape",
             server->command("send action_point_info ap_type=15 shape=x.dts"));
   server->command("send match_start");
   ASSERT_TRUE(pumpUntil([&] { return match && match->mState == Match::Running; }));
}

// An action point the server described shows its splash when a script asks:
// "clientCmdPrintSplash" with its text, option, speaker and place; an id the
// match does not know shows nothing.
TEST_F(MatchDataCoupling, ActionPointSplashGoesToTheBattleDisplay)
{
   Con::evaluate("function clientCmdPrintSplash(%text, %option, %speaker, %at) {"
                 " $log = $log @ \"splash(\" @ %text @ \"|\" @ %option @ \"|\" @ %speaker @"
                 " \"|\" @ %at @ \") \"; }");
   logIn();
   SimObjectPtr<Match> match = makeMatch(2);
   std::vector<U8> point = fixtureBody("match/mu00_splash_point.bin", true);
   ASSERT_FALSE(point.empty());
   server->command(frameCommand(24, point));
   ASSERT_TRUE(pumpUntil([&match] { return match && match->findActionPoint(206); }));
   Con::setVariable("$log", "");
   const std::string m = std::to_string(match->getId()) + ".printActionSplash(";
   Con::evaluate((m + "7); " + m + "206);").c_str());
   EXPECT_EQ("splash(Hold the gate!|2|Captain Brand|1.500000 -2.500000 0.000000) ", log());

   server->command(frameCommand(24, point));
   server->command("send single_sign_on text=https://after.example/");
   ASSERT_TRUE(pumpUntil([] { return log().find("url(") != std::string::npos; }));
   EXPECT_EQ(1u, match->mActionPoints.size()) << "the first description of an id stays";
}
