// The controller's side of a running match: the game server's match updates
// go to the current match, and the match's own messages (its reports and
// requests) go out through sendActionPointMessage.
#include "console/console.h"
#include "stormgild/gameserver/actionPoint.h"
#include "stormgild/gameserver/matchUpdateHandler.h"
#include "stormgild/gameserver/matchUpdateMessage.h"
#include "stormgild/gameserver/serverCoupling.h"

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
   auto* handler = dynamic_cast<MatchUpdateHandler*>(match);
   if (!handler)
   {
      Con::errorf("Error, the match takes no match updates (part kind %u)", update->getPartKind());
      return;
   }
   BusyScope busy(this);
   update->completeOnMainThread(match);
   handler->handleMatchUpdate(*update);
}

// Written at once on the caller's thread; the socket keeps it whole against
// the reader's reads and the other writers.
void ServerCoupling::sendActionPointMessage(ActionPoint* point, const NetworkMessage& message)
{
   if (!mSocket)
      return;
   if (point)
      point->mWaitingForServer = true;
   BusyScope busy(this);
   std::string failure;
   try
   {
      sendOrThrow(message);
      return;
   }
   catch (const std::exception& error)
   {
      failure = std::string("Failed to send action point message: ") + error.what();
   }
   catch (...)
   {
      failure = "Failed to send action point message.";
   }
   disconnectOnError(failure);
}
} // namespace Thaumarchs::GameServer
