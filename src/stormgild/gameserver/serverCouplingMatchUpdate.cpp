// The controller's side of a running match: the game server's match updates
// go to the current match.
#include "console/console.h"
#include "stormgild/gameserver/matchUpdateHandler.h"
#include "stormgild/gameserver/matchUpdateMessage.h"
#include "stormgild/gameserver/serverCoupling.h"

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
} // namespace Thaumarchs::GameServer
