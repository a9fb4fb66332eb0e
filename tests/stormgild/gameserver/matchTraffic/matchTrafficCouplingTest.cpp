// Match traffic through the connection controller: frames sent by the
// stand-in game server over TLS reach the current match, the lobby's screens
// and the controller's data on the main thread; the client's match states
// reach the server byte for byte.
#include "../couplingTestSupport.h"

#include "stormgild/gameserver/match/actionPoint.h"
#include "stormgild/gameserver/coupling/lobbyScreens.h"
#include "stormgild/gameserver/matchTraffic/matchEventParts.h"
#include "stormgild/gameserver/matchTraffic/matchStateMessage.h"
#include "stormgild/gameserver/matchTraffic/matchStateParts.h"
#include "stormgild/gameserver/matchTraffic/matchUpdateHandler.h"
#include "stormgild/gameserver/matchTraffic/matchUpdateMessage.h"
#include "stormgild/gameserver/coupling/playerDataMessages.h"
#include "stormgild/gameserver/worldMap/singlePlayerMessages.h"
#include "stormgild/gameserver/coupling/userInfo.h"

#include "../../../core/consoleCapture.h"
#include "../socketPair.h"

using namespace couplingTest;

namespace
{
// A match that writes down every update it is given: its part kind, and
// whether it came with a part.
class RecordingMatch : public Match
{
public:
   void handleMatchUpdate(MatchUpdateMessage& message) override
   {
      note("update(" + std::to_string(message.getPartKind()) +
           (message.getPart() ? "" : "|no part") + ")");
   }
};

// The lobby's screens, writing each call into calls().
class FakeLobby : public SimObject, public LobbyTabsScreen
{
public:
   void setTabActive(S32 tab, bool active) override
   {
      note("tab(" + std::to_string(tab) + "|" + std::to_string(active) + ")");
   }
   void showTutorial(S32 step) override { note("tutorial(" + std::to_string(step) + ")"); }
};

class FakeTopPanel : public SimObject, public TopPanelScreen
{
public:
   void setBonusText(const std::string& text) override { note("bonus(" + text + ")"); }
   void setRatingText(const std::string& text) override { note("rating(" + text + ")"); }
};

class FakeBrowserButton : public SimObject, public BrowserButtonScreen
{
public:
   void setActive(bool active) override { note("browser(" + std::to_string(active) + ")"); }
};

class FakeInfoPane : public SimObject, public PlayerInfoScreen
{
public:
   void showPlayerInfo(const std::shared_ptr<UserInfo>& player,
                       const std::shared_ptr<Chat::User>& chatUser, bool localUser) override
   {
      note("player(" + player->name + "|" + (chatUser ? chatUser->name : "-") + "|" +
           std::to_string(localUser) + ")");
   }
   void showPlayerHero(const std::shared_ptr<UnitCustomizeData>& hero) override
   {
      note(std::string("hero(") + (hero ? "yes" : "none") + ")");
   }
   void showPlayerList(const UserMedalList& medals) override
   {
      note("medals(" + std::to_string(medals.mMedals.size()) + ")");
   }
   void showMissionInfo(const std::vector<MissionEntry>& missions) override
   {
      note("missions(" + std::to_string(missions.size()) + ")");
   }
   void showQuests(const std::vector<QuestEntry>& quests) override
   {
      std::string titles;
      for (const QuestEntry& quest : quests)
         titles += (titles.empty() ? "" : "|") + quest.mTitle;
      note("quests(" + titles + ")");
   }
};

class FakeMedals : public SimObject, public MedalsScreen
{
public:
   void showUserMedals(const UserMedalList& medals, U32 era) override
   {
      note("userMedals(" + std::to_string(medals.mMedals.size()) + "|" + std::to_string(era) +
           ")");
   }
};

constexpr const char* kMatchScripts = R"(
function ServerCoupling::onMatchRequested() { $log = $log @ "onMatchRequested() "; }
function GUI_Destroy_Lobby() { $log = $log @ "destroyLobby() "; }
)";

class MatchTrafficCouplingTest : public CouplingTest
{
protected:
   void SetUp() override
   {
      CouplingTest::SetUp();
      Con::evaluate(kMatchScripts);
   }
   void TearDown() override
   {
      ServerCoupling::setChatLink(nullptr);
      for (SimObject* object : mScreens)
         object->deleteObject();
      CouplingTest::TearDown();
   }

   template <class Screen>
   void addScreen(const char* name)
   {
      auto* screen = new Screen;
      ASSERT_TRUE(screen->registerObject(name));
      mScreens.push_back(screen);
   }

   RecordingMatch* makeRecordingMatch()
   {
      auto* match = new RecordingMatch;
      EXPECT_TRUE(match->registerObject());
      coupling()->setMatch(match);
      return match;
   }

   // Logs in and forgets the title screen's calls.
   void logInQuietly()
   {
      logIn();
      calls().clear();
   }

   // Waits until the calls hold n lines.
   bool callsReach(size_t n)
   {
      return pumpUntil([n] { return calls().size() >= n; });
   }

   std::vector<SimObject*> mScreens;
};

using Calls = std::vector<std::string>;
} // namespace

TEST_F(MatchTrafficCouplingTest, MatchUpdatesReachTheMatchInArrivalOrder)
{
   logInQuietly();
   makeRecordingMatch();
   server->command("send match_update kind=2 payload=hex:00000007");
   server->command("send match_update kind=36 payload=hex:010203");
   // An objective whose title runs past its frame: only this frame is lost.
   server->command("send match_update kind=9 payload=hex:0000000b00000003000000000028");
   server->command("send match_update kind=22");
   ASSERT_TRUE(callsReach(3));
   pumpFor(200);
   EXPECT_EQ((Calls{"update(2)", "update(36|no part)", "update(22)"}), calls());
   EXPECT_EQ(ServerCoupling::LoggedIn, coupling()->getState()) << "the connection stays";
}

// Without a match an update is dropped; the current match carries it out:
// on match ready a client that does not host joins the host.
TEST_F(MatchTrafficCouplingTest, MatchUpdatesGoToTheCurrentMatch)
{
   logIn();
   ConsoleCapture capture;
   server->command("send match_update kind=18");
   ASSERT_TRUE(pumpUntil([&] { return !capture.errors().empty(); }));
   EXPECT_EQ((std::vector<std::string>{"Error, no match available"}), capture.errors());

   makeMatch(2, 30005);
   server->command("send match_update kind=18");
   ASSERT_TRUE(pumpUntil([] { return log() != ""; }));
   EXPECT_EQ("connectToMatch(127.0.0.1:30005|) ", log());

   // The host connects nowhere; the match start after it shows it was handled.
   Con::evaluate("function handlePvpAssemblyDone() { $log = $log @ \"started \"; }");
   Con::setVariable("$log", "");
   Match* host = makeMatch(1);
   server->command("send match_update kind=18");
   server->command("send match_update kind=22");
   ASSERT_TRUE(pumpUntil([] { return log() != ""; }));
   EXPECT_EQ("started ", log());
   EXPECT_EQ(Match::Running, host->mState);
   EXPECT_EQ(ServerCoupling::LoggedIn, coupling()->getState());
}

TEST_F(MatchTrafficCouplingTest, PatriaDataSetsTheLobbyAndAsksForTheRequiredQuest)
{
   addScreen<FakeLobby>("GUI_Lobby");
   addScreen<FakeTopPanel>("GUI_L_TopPanel");
   addScreen<FakeBrowserButton>("GUI_L_OpenBrowserButton");
   logIn();
   coupling()->setRequiredQuest(9);
   server->command("send patria_data race=2 rating=1450 bonus=17 flags=13 tutorial=6");
   ASSERT_TRUE(callsReach(7));
   EXPECT_EQ((Calls{"bonus(17)", "rating(1450)", "tab(1|0)", "tab(2|0)", "tab(3|0)", "browser(1)",
                    "tutorial(6)"}),
             Calls(calls().end() - 7, calls().end()));
   EXPECT_EQ(2, Con::getIntVariable("$PlayerRaceId"));
   EXPECT_EQ(1450, coupling()->getRating());
   EXPECT_EQ(17, coupling()->getBonusCount());
   EXPECT_EQ(13u, coupling()->getLobbyFlags());
   EXPECT_EQ("FRAME 15 0000000900000002", server->waitFor("FRAME 15 ", pump));
   EXPECT_TRUE(pumpUntil([] { return log().find("onMatchRequested() ") != std::string::npos; }));

   coupling()->close();
   EXPECT_EQ(0, coupling()->getRating());
   EXPECT_EQ(0u, coupling()->getLobbyFlags());
}

TEST_F(MatchTrafficCouplingTest, LobbyFlagsSwitchTheirOwnControls)
{
   addScreen<FakeLobby>("GUI_Lobby");
   addScreen<FakeBrowserButton>("GUI_L_OpenBrowserButton");
   logIn();
   struct FlagCase
   {
      U32 flags;
      Calls shown;
   };
   for (const FlagCase& c :
        {FlagCase{1, {"tab(1|0)", "tab(2|1)", "tab(3|1)", "browser(1)", "tutorial(0)"}},
         FlagCase{2, {"tab(1|1)", "tab(2|1)", "tab(3|1)", "browser(0)", "tutorial(0)"}}})
   {
      calls().clear();
      server->command("send patria_data flags=" + std::to_string(c.flags));
      ASSERT_TRUE(callsReach(c.shown.size()));
      EXPECT_EQ(c.shown, calls()) << "flags " << c.flags;
   }
}

// The pane is told the player as the chat knows him by the record's user
// id, and whether he is the chat's own user; the record's name decides
// nothing.
TEST_F(MatchTrafficCouplingTest, PlayerInfoAndSinglePlayerListsGoToTheInformationPane)
{
   FakeChat chat;
   chat.addUser(1, "Ada");
   chat.addUser(2, "Brannoc");
   chat.ownName = "Ada";
   ServerCoupling::setChatLink(&chat);
   addScreen<FakeInfoPane>("GuiEventList");
   logInQuietly();
   server->command("send player_info user_id=1 name=Ada medals=7:3:1,8:2:0 era=3");
   ASSERT_TRUE(callsReach(3));
   EXPECT_EQ((Calls{"player(Ada|Ada|1)", "hero(yes)", "medals(2)"}), calls());

   struct Case
   {
      const char* record;
      const char* shown;
   };
   const Case cases[] = {
       {"user_id=2 name=Ada", "player(Ada|Brannoc|0)"},     // own name, another id
       {"user_id=1 name=Someone", "player(Someone|Ada|1)"}, // own id, another name
       {"user_id=9 name=Ada", "player(Ada|-|0)"},           // an id the chat does not know
   };
   for (const Case& c : cases)
   {
      calls().clear();
      server->command(std::string("send player_info ") + c.record);
      ASSERT_TRUE(callsReach(3));
      EXPECT_EQ(c.shown, calls()[0]) << c.record;
   }
   chat.ownName.clear(); // before the chat's login nobody is the local player
   calls().clear();
   server->command("send player_info user_id=1 name=Ada");
   ASSERT_TRUE(callsReach(3));
   EXPECT_EQ("player(Ada|Ada|0)", calls()[0]);

   calls().clear();
   server->command("send single_player_list missions=1,2 quests=5 names=20:First,21:Second");
   ASSERT_TRUE(callsReach(2));
   EXPECT_EQ((Calls{"missions(2)", "quests(quest 5|First|Second)"}), calls());
}

TEST_F(MatchTrafficCouplingTest, MedalTableKeepsTheFirstMedalOfAnId)
{
   addScreen<FakeMedals>("GUI_L_Medals");
   logInQuietly();
   server->command("send medal_data ids=7,8");
   ASSERT_TRUE(pumpUntil([] { return coupling()->getMedal(8) != nullptr; }));
   std::shared_ptr<Medal> first = coupling()->getMedal(7);
   server->command("send medal_data ids=7");
   server->command("send user_medals medals=7:3:1 era=3");
   ASSERT_TRUE(callsReach(1));
   EXPECT_EQ((Calls{"userMedals(1|3)"}), calls());
   EXPECT_EQ(first, coupling()->getMedal(7));
   EXPECT_EQ(nullptr, coupling()->getMedal(9));
}

// A server naming ever new medals fills the table up to its bound and no
// further; the medals it holds stay.
TEST_F(MatchTrafficCouplingTest, MedalTableIsBounded)
{
   addScreen<FakeMedals>("GUI_L_Medals");
   logInQuietly();
   for (U32 first : {1u, 601u})
   {
      std::string ids;
      for (U32 id = first; id < first + 600; ++id)
         ids += (ids.empty() ? "" : ",") + std::to_string(id);
      server->command("send medal_data ids=" + ids);
   }
   server->command("send user_medals medals=7:3:1 era=3");
   ASSERT_TRUE(callsReach(1));
   EXPECT_NE(nullptr, coupling()->getMedal(1));
   EXPECT_NE(nullptr, coupling()->getMedal(ServerCoupling::MaxMedals));
   EXPECT_EQ(nullptr, coupling()->getMedal(ServerCoupling::MaxMedals + 1));
   EXPECT_EQ(nullptr, coupling()->getMedal(1200));
}

// A match state reaches the server byte for byte; the action point it
// reports on waits for the server's verdict from then on.
TEST_F(MatchTrafficCouplingTest, MatchStatesReachTheServerByteForByte)
{
   logIn();
   auto* point = new ActionPoint;
   ASSERT_TRUE(point->registerObject());
   coupling()->sendActionPointMessage(point,
                                      MatchStateMessage(ActivationStateChangedMessage(7, 3, 0)));
   EXPECT_TRUE(point->mWaitingForServer);
   EXPECT_EQ("FRAME 23 00000000000000070000000300000000", server->waitFor("FRAME 23 ", pump));
   point->deleteObject();
}

// The stand-in reads the action points' reports back: its match-state line
// names each report with its fields, the others by name alone.
TEST_F(MatchTrafficCouplingTest, TheStandInReadsTheActionPointsReports)
{
   logIn();
   // The message refers to its part: both live while it is sent.
   auto send = [](const auto& part) {
      coupling()->sendActionPointMessage(nullptr, MatchStateMessage(part));
   };
   const std::pair<std::function<void()>, const char*> cases[] = {
      {[&] { send(ActivationStateChangedMessage(7, 4, 0)); },
       "ActivationStateChanged ap=7 reason=4 value=0"},
      {[&] { send(BuildingStateChangedMessage(8, 301, 1)); },
       "BuildingStateChanged ap=8 squad=301 state=1"},
      {[&] { send(TimeHasExceededMessage(9)); }, "TimeHasExceeded ap=9"},
      {[&] { send(LootPickedUpMessage(10, 250)); }, "LootPickedUp ap=10 value=250"},
      {[&] { send(UnitEnterHospitalMessage(302)); }, "UnitEnterHospital squad=302"},
      {[&] { send(StrategicLocationStateMessage(11, 1, -1)); },
       "StrategicLocationState ap=11 state=1 squad=-1"},
      {[&] { send(PeerTimeout()); }, "PeerTimeout"},
   };
   for (const auto& [sendReport, line] : cases)
   {
      sendReport();
      EXPECT_EQ(std::string("MATCHSTATE ") + line, server->waitFor("MATCHSTATE ", pump));
   }
}

// Without a connection nothing is sent and nothing is told; a send that
// fails ends the connection and tells the login screen.
TEST_F(MatchTrafficCouplingTest, AFailedMatchStateEndsTheConnection)
{
   auto* point = new ActionPoint;
   ASSERT_TRUE(point->registerObject());
   coupling()->sendActionPointMessage(point, MatchStateMessage(PeerTimeout()));
   EXPECT_FALSE(point->mWaitingForServer) << "nothing was sent";
   EXPECT_EQ("", log());
   point->deleteObject();

   SocketPair pair;
   coupling()->attachSocket(std::shared_ptr<Socket>(std::move(pair.client)));
   pair.closePeer();
   ConsoleCapture capture;
   coupling()->sendActionPointMessage(nullptr, MatchStateMessage(PeerTimeout()));
   ASSERT_EQ(1u, capture.errors().size());
   EXPECT_EQ(0u, capture.errors()[0].find("Failed to send action point message: "))
      << capture.errors()[0];
   EXPECT_EQ("disconnected() ", log());
   EXPECT_FALSE(coupling()->isConnected());
}

// The precautions screen's choice goes out only in the precautions phase,
// its two script arguments read as integers.
TEST_F(MatchTrafficCouplingTest, PrecautionRequestsGoOutOnlyInThePrecautionsPhase)
{
   logInQuietly();
   ConsoleCapture capture;
   Con::evaluate("ServerCoupling::requestPrecaution(5, 9);");
   RecordingMatch* match = makeRecordingMatch();
   match->mState = Match::Assembly;
   Con::evaluate("ServerCoupling::requestPrecaution(5, 9);");
   EXPECT_EQ(std::vector<std::string>(2, "Could not request precaution: No match or incorrect state."),
             capture.errors());

   match->mState = Match::Precautions;
   Con::evaluate("ServerCoupling::requestPrecaution(\"17\", 0);");
   EXPECT_EQ("Requesting precaution.", capture.errors().back());
   EXPECT_EQ("FRAME 23 000000090000001100000000", server->waitFor("FRAME 23 ", pump))
      << "the first request sent";
   EXPECT_TRUE(coupling()->isConnected());
}

// The match's start is asked for only with a match; the lobby closes then.
TEST_F(MatchTrafficCouplingTest, StartingTheMatchNeedsAMatch)
{
   logInQuietly();
   ConsoleCapture capture;
   Con::evaluate("ServerCoupling::startMatch();");
   EXPECT_EQ(std::vector<std::string>{"No match!!"}, capture.errors());
   EXPECT_EQ("", log());

   makeRecordingMatch();
   Con::evaluate("ServerCoupling::startMatch();");
   EXPECT_EQ("FRAME 23 0000000f", server->waitFor("FRAME 23 ", pump)) << "the first start sent";
   EXPECT_EQ("destroyLobby() ", log());
}

// The main thread writes match states while the reader thread reads match
// updates from the same TLS connection: every frame arrives whole both ways.
TEST_F(MatchTrafficCouplingTest, StatesAndUpdatesCrossOnOneConnection)
{
   logInQuietly();
   makeRecordingMatch();
   server->command("on 23 send match_update kind=2 payload=hex:00000007");
   constexpr int Count = 60;
   for (int i = 0; i < Count; ++i)
   {
      coupling()->sendActionPointMessage(nullptr,
                                         MatchStateMessage(TimeHasExceededMessage(U32(i))));
      pump();
   }
   for (int i = 0; i < Count; ++i)
   {
      char expected[64];
      std::snprintf(expected, sizeof(expected), "FRAME 23 00000006%08x", i);
      ASSERT_EQ(expected, server->waitFor("FRAME 23 ", pump));
   }
   ASSERT_TRUE(callsReach(Count));
   EXPECT_EQ(Calls(Count, "update(2)"), calls());
   EXPECT_EQ(ServerCoupling::LoggedIn, coupling()->getState());
}
