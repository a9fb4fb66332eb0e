// The controller's side of asking for matches and leaving them: the data
// request and accept of an announced match, the cancel in both directions,
// the mission difficulty, another player's information, and the server's
// request errors (types 6, 26 and 41), with their script functions.
#include "console/console.h"
#include "console/consoleObject.h"
#include "console/sim.h"
#include "console/simObjects/simSet.h"
#include "platform/platformString.h"
#include "stormgild/chat/chatConnection.h"
#include "stormgild/chat/chatUserDirectory.h"
#include "stormgild/gameserver/coupling/frontEndScreens.h"
#include "stormgild/gameserver/coupling/loginMessages.h"
#include "stormgild/gameserver/coupling/matchScreens.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/coupling/serverCouplingInternal.h"
#include "stormgild/gameserver/coupling/worldMapScreens.h"
#include "stormgild/gameserver/wire/simpleMessages.h"
#include "stormgild/gameserver/worldMap/singlePlayerMessages.h"
#include "stormgild/utility/languageParser.h"
#include "stormgild/utility/scriptCall.h"

#include <string>
#include <vector>

namespace Thaumarchs::GameServer
{
namespace
{
// Carries match requests from the scripts to the game server and the server's answers back to
// scripts and screens. The script callbacks at the end hand over to the controller's request
// methods, which mostly send inside trySend, so that a failed send is logged and returns false
// instead of throwing into the script engine. The handlers work the other way: they check the
// message's type, change the current match and then call scripts or screens. Both cancel paths
// drop the match with setMatch(nullptr), and an accept from the server leads to the same data
// request as the script function prepareMatch. Player names become chat ids through gChatLink,
// which setChatLink can exchange.
const MessageRegistration<MatchCancelMessage> gMatchCancel;
const MessageRegistration<MatchAcceptMessage> gMatchAccept;
const MessageRegistration<RequestErrorMessage> gRequestError;

// The chat connection, when there is one and it has its user list.
class ChatConnectionLink : public ChatLink
{
public:
   // Writes id and status only when it returns true. False covers three cases alike: no chat
   // connection, no user list yet, and a name the list does not hold.
   bool findUser(const std::string& name, U32& id, U16& status) override
   {
      Chat::ChatUserDirectory* users = findUsers();
      std::shared_ptr<Chat::User> user = users ? users->findByName(name) : nullptr;
      if (!user)
         return false;
      id = user->id;
      status = user->status;
      return true;
   }
   std::shared_ptr<Chat::User> findUserById(U32 id) override
   {
      Chat::ChatUserDirectory* users = findUsers();
      return users ? users->findById(id) : nullptr;
   }
   std::string getPlayerName() override
   {
      Chat::ChatConnection* chat = Chat::ChatConnection::findInstance();
      return chat ? chat->getPlayerName() : std::string();
   }
   void setStatus(U16 status) override
   {
      // The chat's present status argument is handed back with the new status, so the caller
      // changes the number alone. Without a chat connection the change is dropped, not kept for
      // later.
      if (Chat::ChatConnection* chat = Chat::ChatConnection::findInstance())
         chat->setStatus(chat->getStatusArgument(), status);
   }

private:
   static Chat::ChatUserDirectory* findUsers()
   {
      Chat::ChatConnection* chat = Chat::ChatConnection::findInstance();
      return chat ? chat->getUsers() : nullptr;
   }
};

ChatConnectionLink gChatConnectionLink;
// Never null: it starts at the default link and setChatLink replaces null with that link, so
// callers use it without a check.
ChatLink* gChatLink = &gChatConnectionLink;

// Every client connection of a battle this client hosted leaves the game.
void tellClientsTheyLeave()
{
   // The cast of a null pointer yields null, so the one check below covers both a missing group
   // and an object that is not a set.
   auto* clients = dynamic_cast<SimSet*>(Sim::findObject("ClientGroup"));
   if (!clients)
      return;
   // The members are copied before any script runs, because a script that deletes a connection
   // would change the set during the loop. A SimObjectPtr turns null when its object is deleted,
   // which the loop tests before each call.
   std::vector<SimObjectPtr<SimObject>> connections(clients->begin(), clients->end());
   // The call is made by object id: a connection with id 1234 evaluates
   // "1234.onClientLeaveGame();".
   for (SimObjectPtr<SimObject>& connection : connections)
      if (connection)
         Con::evaluate((std::to_string(connection->getId()) + ".onClientLeaveGame();").c_str());
}
} // namespace

// --- handlers ----------------------------------------------------------------------------

void ServerCoupling::handleRequestError(NetworkMessage& message)
{
   auto* error = dynamic_cast<RequestErrorMessage*>(&message);
   if (!error)
      return;
   // Kind 1 goes to the start-match screen's script, kinds 2 and 3 to a message box on the lobby.
   // Other kinds, and errors whose screen is missing, pass without a trace.
   if (error->requestKind == 1)
   {
      if (SimObject* gui = Sim::findObject("StartMatchGui"))
      {
         // The empty second entry is the slot the engine fills with the object's id when it calls
         // a method; the text is therefore the first argument after the object, and the count of 3
         // includes name and slot.
         const char* argv[] = {"matchRequestError", "", error->text.c_str()};
         Con::execute(gui, 3, argv);
      }
   }
   else if (error->requestKind == 2 || error->requestKind == 3)
   {
      if (MessageBoxFrame* lobby = findLobbyFrame())
         lobby->showMessageBox(LanguageParser::getInstance()->findPhrase("lobby_simple_error"),
                               error->text, "", "");
   }
}

// The management frame's clean-up runs also without a match: the server
// ends whatever the lobby still shows of one.
void ServerCoupling::handleMatchCancel(NetworkMessage& message)
{
   BusyScope busy(this);
   auto* cancel = dynamic_cast<MatchCancelMessage*>(&message);
   if (cancel && getMatch())
   {
      // Dropped before the script call, so a script that asks for the current match finds none.
      setMatch(nullptr);
      callScriptFunction("ServerCoupling::onMatchCanceled", {cancel->reason});
      if (auto* window = findScreen<MatchStartScreen>("MatchStartWindow"))
         window->clear();
   }
   if (!findManagementFrame())
      return;
   // The clients are told before the destroyServer script below runs; the three functions are then
   // called in the order listed.
   tellClientsTheyLeave();
   for (const char* function : {"disconnectedCleanup", "destroyServer", "loadStartMatchGui2"})
      callScriptFunction(function);
}

void ServerCoupling::handleMatchAccept(NetworkMessage&)
{
   // Tested here as well as in requestMatchData, so that an accept without a match is ignored
   // without the "No match!!" line.
   if (getMatch())
      requestMatchData();
}

// --- requests ----------------------------------------------------------------------------

void ServerCoupling::requestMatch()
{
   BusyScope busy(this);
   // The request counts as made only once the send has returned without an exception; after a
   // failure onMatchRequested is not called.
   if (trySend([&] { sendOrThrow(MatchRequestMessage()); }, "Match request failed"))
      onMatchRequested();
}

// The opponent is found by name in the chat; one the chat shows as
// unavailable is not asked.
void ServerCoupling::requestMatchWithPlayer(const std::string& playerName)
{
   U32 id = 0;
   U16 status = 0;
   // The order of the tests matters: the chat is asked only when logged in, and status is compared
   // only after findUser has filled it. Before that it is still the initial 0.
   if (!mSocket || mState != LoggedIn || !gChatLink->findUser(playerName, id, status) ||
       status == ChatLink::StatusUnavailable)
      return;
   BusyScope busy(this);
   if (trySend([&] { sendOrThrow(MatchRequestMessage(id)); }, "Match request failed"))
      Con::evaluate("ServerCoupling::onMatchRequested();");
}

void ServerCoupling::sendMatchAccept()
{
   if (!getMatch())
      return Con::printf("No match!!");
   trySend([&] { sendOrThrow(MatchAcceptMessage()); }, "Match data request failed");
}

void ServerCoupling::requestMatchData()
{
   // setupMatch drops match data that arrives without a current match, so asking for it would be
   // pointless then.
   if (!getMatch())
      return Con::printf("No match!!");
   trySend([&] { sendOrThrow(MatchDataRequestMessage()); }, "Match data request failed");
}

void ServerCoupling::cancelMatchRequest()
{
   BusyScope busy(this);
   MatchCancelMessage cancel;
   // The server is told first. If that fails, the match stays current and the scripts hear of no
   // cancel.
   if (!trySend([&] { sendOrThrow(cancel); }, "Match request cancel failed"))
      return;
   // A request can be cancelled before any match was announced, so having no match is normal here.
   // An existing one is ended while it is still the current match, then let go.
   if (Match* match = getMatch())
      match->endMatch();
   setMatch(nullptr);
   Con::evaluate("ServerCoupling::onMatchRequestCanceled();");
}

void ServerCoupling::sendMissionDifficulty(U32 difficulty)
{
   if (!getMatch() || !mSocket)
      return Con::printf("Error, could not send difficulty information with no active game");
   // Uses sendOrDisconnect where the other requests here use trySend.
   sendOrDisconnect(MissionDifficultyMessage(difficulty), "Failed to send difficulty message");
}

// The player is found by name in the chat, which knows every user's id.
void ServerCoupling::requestPlayerInfo(const std::string& playerName)
{
   U32 id = 0;
   U16 status = 0;
   // The status is fetched because findUser delivers it, but not tested: unlike a match request,
   // this one also goes out for a player shown as unavailable.
   if (!mSocket || mState != LoggedIn || !gChatLink->findUser(playerName, id, status))
      return;
   trySend([&] { sendOrThrow(PlayerInfoRequestMessage(id)); },
           "Error sending player information request");
}

void ServerCoupling::setChatLink(ChatLink* link)
{
   // Only the pointer is kept and nothing here deletes it, so a link must outlive its use or be
   // taken out first with setChatLink(nullptr), which restores the chat connection's link.
   gChatLink = link ? link : &gChatConnectionLink;
}

ChatLink* ServerCoupling::getChatLink()
{
   return gChatLink;
}

// --- script functions --------------------------------------------------------------------

namespace
{
void scRequestMatch(SimObject*, S32, const char**)
{
   ServerCoupling::getInstance()->requestMatch();
}

// ServerCoupling::requestMission(missionId, kind)
void scRequestMission(SimObject*, S32, const char** argv)
{
   // argv[0] is the function's name, so the script's arguments start at argv[1]. The casts wrap
   // negative numbers: -1 becomes 4294967295.
   ServerCoupling::getInstance()->requestMission(U32(strToInt(argv[1])), U32(strToInt(argv[2])));
}

// The quest the player must play first, asked for as a mission of kind 2.
void scRequestRequiredQuest(SimObject*, S32, const char** argv)
{
   ServerCoupling* coupling = ServerCoupling::getInstance();
   // Recorded before the request goes out, so the quest is set even if the request then fails.
   coupling->setRequiredQuest(strToInt(argv[1]));
   coupling->requestMission(U32(strToInt(argv[1])), SinglePlayerRequestMessage::QuestKind);
}

// Only a controller that exists asks.
template <void (ServerCoupling::*Request)()>
void scRequestList(SimObject*, S32, const char**)
{
   // The list method is a template argument, which makes each instance a plain function that can
   // be registered as a callback. trySend keeps an exception from the list method out of the
   // script engine.
   if (ServerCoupling* coupling = ServerCoupling::findInstance())
      trySend([&] { (coupling->*Request)(); }, "singleplayer request list failed");
}

void scCancelMatchRequest(SimObject*, S32, const char**)
{
   ServerCoupling::getInstance()->cancelMatchRequest();
}

void scPrepareMatch(SimObject*, S32, const char**)
{
   ServerCoupling::getInstance()->requestMatchData();
}

void scSendPveDifficultyInfo(SimObject*, S32, const char** argv)
{
   ServerCoupling::getInstance()->sendMissionDifficulty(U32(strToInt(argv[1])));
}

void scRequestPlayerInfo(SimObject*, S32, const char** argv)
{
   ServerCoupling::getInstance()->requestPlayerInfo(argv[1]);
}

// The last two numbers are the least and greatest argument counts, with the function's name
// included: 1, 1 means no arguments and 3, 3 exactly two. The callbacks read argv without checking
// the count, so a callback that reads argv[2] needs a minimum of 3.
ConsoleRegistration gRequestMatch("ServerCoupling", "requestMatch", scRequestMatch, "", 1, 1);
ConsoleRegistration gRequestMission("ServerCoupling", "requestMission", scRequestMission, "", 3,
                                    3);
ConsoleRegistration gRequestRequiredQuest("ServerCoupling", "requestRequiredQuest",
                                          scRequestRequiredQuest, "", 2, 2);
ConsoleRegistration
   gRequestSinglePlayerList("ServerCoupling", "requestSinglePlayerList",
                            scRequestList<&ServerCoupling::requestSinglePlayerList>, "", 1, 1);
ConsoleRegistration gRequestSinglePlayerQuestList(
   "ServerCoupling", "requestSinglePlayerQuestList",
   scRequestList<&ServerCoupling::requestSinglePlayerQuestList>, "", 1, 1);
ConsoleRegistration gCancelMatchRequest("ServerCoupling", "cancelMatchRequest",
                                        scCancelMatchRequest, "", 1, 1);
ConsoleRegistration gPrepareMatch("ServerCoupling", "prepareMatch", scPrepareMatch, "", 1, 1);
ConsoleRegistration gSendPveDifficultyInfo("ServerCoupling", "sendPveDifficultyInfo",
                                           scSendPveDifficultyInfo, "", 2, 2);
ConsoleRegistration gRequestPlayerInfo("ServerCoupling", "requestPlayerInfo", scRequestPlayerInfo,
                                       "", 2, 2);
} // namespace
} // namespace Thaumarchs::GameServer
