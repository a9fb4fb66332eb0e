// Thaumarchs::NetInterface: the game's net interface (the process's GNet
// while the game runs). It differs from the engine's only in how a battle
// connection that never got past the challenge stage ends: while hole
// punching may still open a path, such a connection is dropped without a
// time-out report, and the controller is asked to punch again.
#pragma once

#include "sim/net/netInterface.h"

namespace Thaumarchs
{
class NetInterface : public ::NetInterface
{
public:
   void processConnections() override;

private:
   // Pending connections whose challenge requests all went unanswered.
   void dropUnansweredChallenges(U32 time);
};
} // namespace Thaumarchs
