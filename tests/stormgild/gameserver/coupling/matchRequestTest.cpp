// Asking for, accepting and leaving matches against the stand-in game
// server: the frames the requests send, the server's cancel, accept and
// request errors reaching the recording screens and scripts, and the
// script functions' argument counts.
#include "console/simObjects/simSet.h"
#include "stormgild/gameserver/coupling/matchScreens.h"
#include "stormgild/gameserver/coupling/userInfo.h"
#include "stormgild/gameserver/coupling/worldMapScreens.h"

#include "../couplingTestSupport.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace
{
using namespace couplingTest;

// A SimObject as well as a screen, so that it can be registered under the name "MatchStartWindow".
// Its calls go to the list that calls() returns, in order with those of the other recorders.
class FakeStartWindow : public SimObject, public MatchStartScreen
{
public:
   void showMatch(Match& match) override
   {
      note("showMatch(" + std::to_string(match.getId()) + ")");
   }
   void clear() override { note("clearStartWindow()"); }
};

// Records all four texts with bars between them, so empty ones still show: a box with two texts
// ends in "||". The marker in receive() relies on this form.
class FakeLobby : public SimObject, public MessageBoxFrame
{
public:
   void showMessageBox(const std::string& first, const std::string& second,
                       const std::string& third, const std::string& fourth) override
   {
      note("lobbyBox(" + first + "|" + second + "|" + third + "|" + fourth + ")");
   }
};

// Each function appends its name and a trailing space to $log, so one string comparison checks
// which functions ran, with what arguments and in what order. This is why the expected texts end
// in a space.
constexpr const char* kMatchScripts = R"(
function ServerCoupling::onMatchCanceled(%reason) { $log = $log @ "onMatchCanceled(" @ %reason @ ") "; }
function ServerCoupling::onMatchRequestCanceled() { $log = $log @ "onMatchRequestCanceled() "; }
function disconnectedCleanup() { $log = $log @ "disconnectedCleanup() "; }
function destroyServer() { $log = $log @ "destroyServer() "; }
function loadStartMatchGui2() { $log = $log @ "loadStartMatchGui2() "; }
function ScriptObject::onClientLeaveGame(%this) { $log = $log @ "leave(" @ %this.getName() @ ") "; }
function StartMatchGui::matchRequestError(%this, %text) { $log = $log @ "matchRequestError(" @ %text @ ") "; }
function ServerCoupling::onMatchRequested() { $log = $log @ "onMatchRequested() "; }
function ServerCoupling::onMatchReady() { $log = $log @ "onMatchReady() "; }
function setupMatch() { $log = $log @ "setupMatch() "; }
)";

class MatchRequestTest : public CouplingTest
{
protected:
   void SetUp() override
   {
      CouplingTest::SetUp();
      Con::evaluate(kMatchScripts);
      // The id has four different bytes, so a frame that carries it shows their order: it must
      // read 01020304.
      chat.addUser(0x01020304, "Borin");
      ServerCoupling::setChatLink(&chat);
   }
   void TearDown() override
   {
      // The link points at a member of this fixture and must be cleared before the fixture goes,
      // or it would dangle.
      ServerCoupling::setChatLink(nullptr);
      // Objects registered by name outlive the test body. One left behind would change a later
      // test: RequestErrorsReachTheirScreens, for one, starts by expecting no StartMatchGui. Tests
      // create only some of these, hence the check.
      for (const char* name : {"MatchStartWindow", "GUI_Lobby", "StartMatchGui", "ClientGroup"})
         if (SimObject* object = Sim::findObject(name))
            object->deleteObject();
      CouplingTest::TearDown();
   }

   // The caller does not delete the object; TearDown() does so by name, so a new name has to be
   // added to its list. EXPECT is used because ASSERT cannot stand in a function that returns a
   // value.
   template <class T> T* add(const char* name)
   {
      auto* object = new T;
      EXPECT_TRUE(object->registerObject(name));
      return object;
   }

   // Forgets what the login itself recorded, so a test can compare the whole of calls() with what
   // it caused.
   void logInQuietly()
   {
      logIn();
      calls().clear();
   }

   // Sends a server message, then a request error that the lobby shows,
   // and runs the main thread until that arrived: the messages are handled
   // in order, so the first one was handled too. The marker is taken out of
   // calls() again.
   void receive(const std::string& command)
   {
      // The lobby is made on the first call only, so a test can call receive() several times.
      if (!Sim::findObject("GUI_Lobby"))
         add<FakeLobby>("GUI_Lobby");
      // A failed ASSERT leaves only this helper; the calling test goes on.
      ASSERT_EQ("OK", server->command(command));
      ASSERT_EQ("OK", server->command("send request_error kind=2 text=handled"));
      const std::string marker = "lobbyBox(!lobby_simple_error|handled||)";
      ASSERT_TRUE(pumpUntil(
          [&] { return std::find(calls().begin(), calls().end(), marker) != calls().end(); }));
      // One entry is erased, the marker itself, so a lobby box shown by the command under test
      // stays in the list.
      calls().erase(std::find(calls().begin(), calls().end(), marker));
   }

   FakeChat chat;
};

TEST_F(MatchRequestTest, ServerCancelDropsTheMatchAndPassesTheReasonAsText)
{
   logInQuietly();
   add<FakeStartWindow>("MatchStartWindow");
   // The pointer becomes null when its object is deleted, which is how the test below sees that
   // the match is gone and not merely detached from the connection.
   SimObjectPtr<Match> match = makeMatch(1);
   // The reason would end the call and run script if it were evaluated.
   receive("send match_cancel reason=%22);%20$log%20=%20%22hacked%22;%20(%22");
   EXPECT_FALSE(match);
   EXPECT_EQ(nullptr, coupling()->getMatch());
   // %22 is a quote and %20 a space, so the reason reaches the script function as one argument
   // with its quotes and semicolons intact. The clean-up functions follow in this order.
   EXPECT_EQ("onMatchCanceled(\"); $log = \"hacked\"; (\") disconnectedCleanup() destroyServer() "
             "loadStartMatchGui2() ",
             log());
   EXPECT_EQ(std::vector<std::string>{"clearStartWindow()"}, calls());
}

TEST_F(MatchRequestTest, ServerCancelRunsTheManagementCleanUpEvenWithoutAMatch)
{
   logIn();
   Con::evaluate("new SimSet(ClientGroup); ClientGroup.add(new ScriptObject(ClientA));"
                 "ClientGroup.add(new ScriptObject(ClientB));");
   receive("send match_cancel reason=gone");
   // Each client in the group leaves before the clean-up runs. onMatchCanceled is absent because
   // there was no match to cancel.
   EXPECT_EQ("leave(ClientA) leave(ClientB) disconnectedCleanup() destroyServer() "
             "loadStartMatchGui2() ",
             log());
   Con::evaluate("ClientA.delete(); ClientB.delete();");
   // Without the management frame nothing of it runs.
   Sim::findObject("ManagementFrame")->deleteObject();
   // $log grows through the whole test, so it is emptied to judge the second cancel by itself.
   Con::setVariable("$log", "");
   receive("send match_cancel reason=gone");
   // receive() returns only after the cancel was handled, so an empty log means that nothing ran,
   // not that the message is still on its way.
   EXPECT_EQ("", log());
}

TEST_F(MatchRequestTest, AcceptWithAMatchAsksForTheData)
{
   logIn();
   receive("send match_accept");
   // The accept has already been handled here, and without a match it must not lead to a request
   // for data.
   EXPECT_FALSE(serverGot("FRAME 8 ")) << "asked without a match";
   makeMatch(1);
   receive("send match_accept");
   EXPECT_EQ("FRAME 8 ", server->waitFor("FRAME 8 ", pump));
}

TEST_F(MatchRequestTest, RequestsSendTheirFrames)
{
   logIn();
   {
      // The capture has its own block so that it ends before the calls that follow. Without a
      // match, prepareMatch only prints this line.
      ConsoleCapture capture;
      Con::evaluate("ServerCoupling::prepareMatch();");
      EXPECT_EQ(std::vector<std::string>{"No match!!"}, capture.at(Con::Normal));
   }
   makeMatch(1);
   Con::evaluate("ServerCoupling::prepareMatch();");
   EXPECT_EQ("FRAME 8 ", server->waitFor("FRAME 8 ", pump));
   coupling()->sendMatchAccept();
   EXPECT_EQ("FRAME 41 ", server->waitFor("FRAME 41 ", pump));
   Con::evaluate("ServerCoupling::sendPveDifficultyInfo(3);");
   // A frame is shown as its type and its body in hex; the 3 is sent as a 32-bit number, highest
   // byte first. Frames without a body end after the space.
   EXPECT_EQ("FRAME 25 00000003", server->waitFor("FRAME 25 ", pump));
   // The unknown name is asked for first: if it sent a frame too, that one would come before
   // Borin's and the comparison would fail.
   Con::evaluate("ServerCoupling::requestPlayerInfo(\"Nobody\");"
                 "ServerCoupling::requestPlayerInfo(\"Borin\");");
   EXPECT_EQ("FRAME 21 01020304", server->waitFor("FRAME 21 ", pump));
   Con::evaluate("ServerCoupling::cancelMatchRequest();");
   EXPECT_EQ("FRAME 6 ", server->waitFor("FRAME 6 ", pump));
   EXPECT_EQ(nullptr, coupling()->getMatch());
   EXPECT_EQ("onMatchRequestCanceled() ", log());
}

// Matches against anybody or a named player, missions, the required quest
// and the mission lists; a player the chat does not know, or shows as
// unavailable, is not challenged.
TEST_F(MatchRequestTest, MatchAndMissionRequests)
{
   logIn();
   Con::evaluate("ServerCoupling::requestMatch();");
   EXPECT_EQ("FRAME 4 ", server->waitFor("FRAME 4 ", pump));
   coupling()->requestMatchWithPlayer("Nobody");
   coupling()->requestMatchWithPlayer("Borin");
   EXPECT_EQ("FRAME 5 01020304", server->waitFor("FRAME 5 ", pump));
   // Two entries for three requests: the one against anybody and the one against Borin. The
   // unknown player leaves no trace in the log.
   EXPECT_EQ("onMatchRequested() onMatchRequested() ", log());
   Con::evaluate("ServerCoupling::requestMission(7, 1);");
   // The body is two 32-bit numbers, here 7 and 1. The required quest below uses the same frame
   // with 2 as its second number, and its id is also kept for getRequiredQuest().
   EXPECT_EQ("FRAME 15 0000000700000001", server->waitFor("FRAME 15 ", pump));
   Con::evaluate("ServerCoupling::requestRequiredQuest(9);");
   EXPECT_EQ("FRAME 15 0000000900000002", server->waitFor("FRAME 15 ", pump));
   EXPECT_EQ(9, coupling()->getRequiredQuest());
   Con::evaluate("ServerCoupling::requestSinglePlayerList();"
                 "ServerCoupling::requestSinglePlayerQuestList();");
   EXPECT_EQ("FRAME 17 ", server->waitFor("FRAME 17 ", pump));
   EXPECT_EQ("FRAME 18 ", server->waitFor("FRAME 18 ", pump));
}

TEST_F(MatchRequestTest, UnavailablePlayerIsNotChallenged)
{
   // Finds the player as usual and then overwrites the status, so the refusal comes from the
   // status and not from an unknown name.
   class BusyChat : public FakeChat
   {
   public:
      bool findUser(const std::string& name, U32& id, U16& status) override
      {
         bool known = FakeChat::findUser(name, id, status);
         status = ChatLink::StatusUnavailable;
         return known;
      }
   } busy;
   busy.addUser(0x01020304, "Borin");
   ServerCoupling::setChatLink(&busy);
   logIn();
   coupling()->requestMatchWithPlayer("Borin");
   EXPECT_FALSE(serverGot("FRAME 5 "));
   EXPECT_EQ("", log());
   // busy is destroyed when the test body ends, before TearDown() runs, so the link must be moved
   // off it here.
   ServerCoupling::setChatLink(&chat);
}

// A whole match request: the server announces the match, the start-match
// window shows it, the player accepts, the server answers with its accept,
// the client asks for the data, sets the match up and reports ready.
TEST_F(MatchRequestTest, RequestInfoDataReady)
{
   std::ifstream file(THAUM_FIXTURES "/matchdata/matchInfoPvp.bin", std::ios::binary);
   std::vector<U8> info{std::istreambuf_iterator<char>(file), {}};
   // A file that could not be opened gives an empty vector, so this stops the test before it sends
   // an empty match announcement.
   ASSERT_FALSE(info.empty());
   // The window has to exist before the match is announced, or there would be no screen to show
   // it.
   auto* window = add<FakeStartWindow>("MatchStartWindow");
   logInQuietly();
   // The three replies are set up in advance and sent when a frame of that type arrives: 4 brings
   // the announcement, 41 the accept, 8 the match data. The test itself only has to request and
   // accept.
   server->command("on 4 " + frameCommand(7, info));
   server->command("on 41 send match_accept");
   server->command("on 8 send pvp_match_data mission=Glade");

   Con::evaluate("ServerCoupling::requestMatch();");
   ASSERT_TRUE(pumpUntil([] { return !calls().empty(); }));
   SimObjectPtr<Match> match = coupling()->getMatch();
   ASSERT_TRUE(match);
   EXPECT_EQ((std::vector<std::string>{"showMatch(" + std::to_string(match->getId()) + ")",
                                       "chatStatus(3)"}),
             calls());
   EXPECT_TRUE(window->isProperlyAdded());

   // From here the exchange runs by itself: frame 41 is answered with the accept, the client asks
   // for the data with frame 8, and once it has the data it reports with frame 23.
   coupling()->sendMatchAccept();
   EXPECT_EQ("FRAME 8 ", server->waitFor("FRAME 8 ", pump));
   EXPECT_EQ("FRAME 23 00000010", server->waitFor("FRAME 23 ", pump));
   ASSERT_TRUE(match);
   EXPECT_EQ(Match::Startup, match->mState);
   EXPECT_EQ("Glade", match->mMapName);
   // The first entry comes from the request, the other two from the arrival of the match data.
   EXPECT_EQ("onMatchRequested() onMatchReady() setupMatch() ", log());
}

TEST_F(MatchRequestTest, RequestErrorsReachTheirScreens)
{
   logInQuietly();
   receive("send request_error kind=1 text=no%20opponent"); // no start-match screen yet
   EXPECT_EQ("", log());
   // The object's name links it to the StartMatchGui::matchRequestError function in kMatchScripts,
   // so the same error that was dropped above now reaches a screen.
   Con::evaluate("new ScriptObject(StartMatchGui);");
   receive("send request_error kind=1 text=no%20opponent");
   EXPECT_EQ("matchRequestError(no opponent) ", log());
   receive("send request_error kind=2 text=busy");
   receive("send request_error kind=3 text=later");
   receive("send request_error kind=4 text=ignored");
   // Kinds 2 and 3 both reach the lobby, and kind 4 is shown nowhere. The markers receive() sends
   // are of kind 2 as well, but it has already removed them.
   EXPECT_EQ((std::vector<std::string>{"lobbyBox(!lobby_simple_error|busy||)",
                                       "lobbyBox(!lobby_simple_error|later||)"}),
             calls());
   EXPECT_EQ(ServerCoupling::LoggedIn, coupling()->getState());
}

TEST_F(MatchRequestTest, PlayerNamesOfTheCurrentMatch)
{
   ConsoleCapture capture;
   EXPECT_STREQ("", Con::evaluate("return ServerCoupling::getPlayerName(1);"));
   Match* match = makeMatch(1);
   match->getPlayer(2)->mInfo = std::make_shared<UserInfo>();
   match->getPlayer(2)->mInfo->name = "Borin";
   EXPECT_STREQ("Borin", Con::evaluate("return ServerCoupling::getPlayerName(2);"));
   EXPECT_STREQ("", Con::evaluate("return ServerCoupling::getPlayerName(99);"));
   // 65538 is 65536 + 2: cut to 16 bits it would become 2 and wrongly find Borin, so the number
   // must be compared at its full width.
   EXPECT_STREQ("", Con::evaluate("return ServerCoupling::getPlayerName(65538);"));
   // One error for each of the three empty answers, in call order; the successful lookup of player
   // 2 adds none.
   EXPECT_EQ((std::vector<std::string>{"Could not get player name: no match found.",
                                       "Could not get player name: player not found in match.",
                                       "Could not get player name: player not found in match."}),
             capture.errors());
}

TEST_F(MatchRequestTest, ScriptFunctionsTakeTheirArgumentCounts)
{
   struct Registration
   {
      const char* name;
      S32 minArgs;
      S32 maxArgs;
   };
   // The counts include the function's own name, as the console counts them: login with 3 takes
   // two arguments, and 1 means none.
   const Registration table[] = {
       {"connect", 1, 1},
       {"login", 3, 3},
       {"logout", 1, 1},
       {"acceptTermsOfUse", 1, 1},
       {"close", 1, 1},
       {"cancelMatchRequest", 1, 1},
       {"prepareMatch", 1, 1},
       {"endMatch", 3, 3},
       {"removeMatch", 1, 1},
       {"sendPveDifficultyInfo", 2, 2},
       {"getRequiredQuest", 1, 1},
       {"setRequiredQuest", 2, 2},
       {"requestPlayerInfo", 2, 2},
       {"reloadPatriaMap", 1, 1},
       {"getMatch", 1, 1},
       {"getPlayerId", 1, 1},
       {"getNumPlayers", 1, 1},
       {"requestMatch", 1, 1},
       {"requestMission", 3, 3},
       {"requestRequiredQuest", 2, 2},
       {"requestSinglePlayerList", 1, 1},
       {"requestSinglePlayerQuestList", 1, 1},
       {"startMatch", 1, 1},
   };
   // A script call with count texts (the name included) is refused with
   // the console's warning.
   auto refused = [](const char* name, S32 count)
   {
      std::string text = std::string("return ServerCoupling::") + name + "(";
      // Starts at 1 because the name is the first of the count: login with a count of 4 becomes
      // "return ServerCoupling::login(1,1,1);".
      for (S32 i = 1; i < count; ++i)
         text += i > 1 ? ",1" : "1";
      ConsoleCapture capture;
      std::string result = Con::evaluate((text + ");").c_str());
      std::vector<std::string> warnings = capture.warnings();
      const std::string expected =
          std::string("ServerCoupling::") + name + " - wrong number of arguments.";
      // Only the end of the warning is compared, so text in front of it does not matter. The
      // length is checked first, because the unsigned subtraction would wrap around for a shorter
      // warning.
      return result.empty() && !warnings.empty() && warnings[0].size() >= expected.size() &&
             warnings[0].compare(warnings[0].size() - expected.size(), expected.size(), expected) ==
                 0;
   };
   for (const Registration& entry : table)
   {
      EXPECT_TRUE(refused(entry.name, entry.maxArgs + 1)) << entry.name;
      // A count of 1 is the name alone, so nothing smaller can be called. For login, counts of 4
      // and 2 are tried and both must be refused; calls with an accepted count are not made here.
      if (entry.minArgs > 1)
         EXPECT_TRUE(refused(entry.name, entry.minArgs - 1)) << entry.name;
   }
}
} // namespace
