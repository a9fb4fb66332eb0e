// MatchUpdateHandler: what takes the game server's match updates
// (matchUpdateMessage.h) on the main thread. The current match implements it;
// the connection controller hands it every MatchUpdateMessage in arrival
// order, after the message's part has registered its records with the
// simulation.
#pragma once

namespace Thaumarchs::GameServer
{
class MatchUpdateMessage;

class MatchUpdateHandler
{
public:
   virtual ~MatchUpdateHandler() = default;
   // Switches on the part kind and carries the part out. Kinds the handler
   // does not know, and a message without a part, change nothing. The
   // message and its part live until the call returns: what the match keeps
   // it copies, or takes over where the part hands it out (the precaution
   // results' set, the spawned-mob template).
   virtual void handleMatchUpdate(MatchUpdateMessage& message) = 0;
};
} // namespace Thaumarchs::GameServer
