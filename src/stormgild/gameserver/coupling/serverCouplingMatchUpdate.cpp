// The controller's side of a running match: the game server's match updates
// go to the current match, and the match's own messages (its reports and
// requests) go out through sendActionPointMessage; the precautions screen's
// choice goes out through requestPrecaution and the match's start through
// sendStartMatch (scripts "ServerCoupling::requestPrecaution(precautionId,
// targetId)" and "ServerCoupling::startMatch()").
#include "console/console.h"
#include "console/consoleObject.h"
#include "platform/platformString.h"
#include "stormgild/gameserver/match/actionPoint.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/gameserver/matchTraffic/matchStateMessage.h"
#include "stormgild/gameserver/matchTraffic/matchStateParts.h"
#include "stormgild/gameserver/matchTraffic/matchUpdateMessage.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"

#include <string>

namespace Thaumarchs::GameServer
{
// The part registers its records and finds its names first, so that the
// match finds them in the simulation; without a match they go with the
// message.
void ServerCoupling::handleMatchUpdate(NetworkMessage& message)
{
   Match* match = getMatch();
   if (!match)
   {
      Con::errorf("Error, no match available");
      return;
   }
   auto* update = dynamic_cast<MatchUpdateMessage*>(&message);
   if (!update)
   {
      Con::errorf("Error, message was not a MatchUpdateMessage");
      return;
   }
   BusyScope busy(this);
   update->completeOnMainThread(match);
   match->handleMatchUpdate(*update);
}

// Written at once on the caller's thread; the socket keeps it whole against
// the reader's reads and the other writers.
void ServerCoupling::sendActionPointMessage(ActionPoint* point, const NetworkMessage& message)
{
   if (!mSocket)
      return;
   if (point)
      point->mWaitingForServer = true;
   sendActionPointMessage(message);
}

void ServerCoupling::requestPrecaution(U32 precautionId, U32 targetId)
{
   Match* match = getMatch();
   if (!match || match->mState != Match::Precautions)
   {
      Con::errorf("Could not request precaution: No match or incorrect state.");
      return;
   }
   Con::errorf("Requesting precaution.");
   sendOrDisconnect(MatchStateMessage(PrecautionRequestMessage(precautionId, targetId)),
                    "Could not send precaution request");
}

void ServerCoupling::sendStartMatch()
{
   if (!getMatch())
   {
      Con::errorf("No match!!");
      return;
   }
   BusyScope busy(this);
   sendActionPointMessage(nullptr, MatchStateMessage(MatchStartRequest()));
   Con::evaluate("GUI_Destroy_Lobby();");
}

namespace
{
void scStartMatch(SimObject*, S32, const char**)
{
   ServerCoupling::getInstance()->sendStartMatch();
}

// ServerCoupling::requestPrecaution(precautionId, targetId)
void scRequestPrecaution(SimObject*, S32, const char** argv)
{
   ServerCoupling::getInstance()->requestPrecaution(U32(strToInt(argv[1])),
                                                    U32(strToInt(argv[2])));
}

ConsoleRegistration gStartMatch("ServerCoupling", "startMatch", scStartMatch, "", 1, 1);
ConsoleRegistration gRequestPrecaution("ServerCoupling", "requestPrecaution",
                                       scRequestPrecaution, "", 3, 3);
} // namespace
} // namespace Thaumarchs::GameServer
