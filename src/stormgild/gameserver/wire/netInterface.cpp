/*
 * Ages out connections still being set up, at most once per check interval. One whose challenge
 * requests went unanswered is reported, unless hole punching is pending, then removed and deleted,
 * and the coupling is asked to punch again. The connections left over go through the inherited
 * retry and keep-alive steps.
 */
#include "stormgild/gameserver/wire/netInterface.h"

#include "console/simObjects/simObject.h"
#include "platform/platformTimer.h"
#include "sim/net/netConnection.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"

#include <vector>

namespace Thaumarchs
{
void NetInterface::processConnections()
{
   U32 time = Platform::getVirtualTime();
   if (time <= mLastTimeoutCheck + TimeoutCheckInterval)
      return;
   // Runs first, so that the retry step no longer finds the connections dropped here among the
   // pending ones.
   dropUnansweredChallenges(time);
   retryOrTimeOutPending(time);
   mLastTimeoutCheck = time;
   checkKeepAlive(time);
}

// The time-out report may run a script that deletes the connection: each is
// held by a safe pointer.
void NetInterface::dropUnansweredChallenges(U32 time)
{
   // Collected before acting, because the removals below change the pending list.
   std::vector<SimObjectPtr<NetConnection>> expired;
   for (NetConnection* connection : getPendingConnections())
      if (connection->getConnectionState() == NetConnection::AwaitingChallengeResponse &&
          connection->getConnectLastSendTime() + ConnectRetryTime < time &&
          connection->getConnectSendCount() >= ConnectSendLimit)
         expired.emplace_back(connection);
   for (SimObjectPtr<NetConnection>& connection : expired)
   {
      GameServer::ServerCoupling* coupling = GameServer::ServerCoupling::findInstance();
      if (connection && !(coupling && coupling->isHolePunchingPending()))
         connection->onConnectRequestTimedOut();
      if (connection)
      {
         removePendingConnection(connection);
         connection->deleteObject();
      }
      // Looked up again, since a script run by the report may have changed it.
      if ((coupling = GameServer::ServerCoupling::findInstance()))
         coupling->requestHolePunching(0);
   }
}
} // namespace Thaumarchs
