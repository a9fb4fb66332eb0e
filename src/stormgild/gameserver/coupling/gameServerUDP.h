// GameServerUDP: the firewall check. Right after a login is accepted the
// client asks the game server for check datagrams (FirewallCheckMessage),
// counts for 10 seconds the game-server datagrams (type 80, then a 0 byte)
// that reach its UDP port, and reports the count (FirewallCheckFeedbackMessage),
// which tells the server whether a battle's datagrams can reach this client.
//
// Only datagrams from the game server's own address count (any port): the
// address of $Pref::MatchServer::IP, looked up when the check starts. Anyone
// else could fake a reachable client otherwise. The engine's net interface
// hands every such datagram here with its source (setGameServerHook).
//
// Process-wide, made at first use and never deleted. Main thread only.
#pragma once

#include "platform/event.h"
#include "platform/types.h"

namespace Thaumarchs::GameServer
{
class GameServerUDP
{
public:
   // How long the check waits for datagrams (ms of simulation time).
   static constexpr U32 CheckDuration = 10000;

   static GameServerUDP& getInstance();
   virtual ~GameServerUDP() = default;

   // Logs the count ("We should send %d to the game server now") and sends it.
   virtual void sendFeedback();
   // One game-server datagram from source: counted when source has the game
   // server's address.
   virtual void countPacket(const NetAddress& source);
   // Count 0, the server's address looked up, the datagram hook installed on
   // the net interface, the request sent and the feedback scheduled. A check
   // still running (a second login within its time) ends unreported: its
   // report would come early, with the new check's count, and the new
   // check's report would follow it.
   virtual void start();
   // The scheduled end of the check numbered check: the feedback, when no
   // later check has started.
   void finishCheck(U32 check);

   U32 getCount() const { return mCount; }

private:
   U32 mCount = 0;
   U32 mCheck = 0; // the number of the latest check started
   NetAddress mServer;
   bool mServerKnown = false;
};
} // namespace Thaumarchs::GameServer
