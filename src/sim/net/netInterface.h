// NetInterface: the one object that sees every datagram the process receives
// on its game port. It hands the packets of established connections to their
// NetConnection, runs the connectionless handshake that creates connections,
// re-sends unanswered handshake packets and times out silent connections.
// `GNet` is the process's interface: every constructor sets it, and the game
// installs its own subclass that way.
//
// Handshake datagrams: one type byte (bit 0 always 0; a first byte with bit 0
// set is a connection's packet), then little-endian U32 values and bit-stream
// strings (at most 255 bytes):
//
//   type  name                direction            after the type byte
//   0-22  info packets        any                  handleInfoPacket
//   26    challenge request   initiator -> host    sequence
//   30    challenge response  host -> initiator    sequence, 4 x U32 cookie
//   32    connect request     initiator -> host    sequence, cookie, class name,
//                                                  writeConnectRequest data
//   34    connect reject      host -> initiator    sequence, reason
//   36    connect accept      host -> initiator    sequence, writeConnectAccept data
//   38    disconnect          either               sequence, reason
//   80    game-server packet  game server -> us    one byte, 0
//
// Initiator: startConnection -> awaiting challenge response (1) -> awaiting
// connect response (3) -> established, or rejected / accept failed / timed
// out after 5 sends and deleted. Host: nothing is kept before a valid connect
// request, whose connection is established at once. Anything that does not
// match (sequence, state, cookie, class, a short packet) is dropped silently.
//
// Main thread only.
#pragma once

#include "core/vector.h"
#include "platform/event.h"

class BitStream;
class NetConnection;

class NetInterface
{
public:
   enum PacketType : U8
   {
      LastInfoPacketType = 22,
      ConnectChallengeRequest = 26,
      ConnectChallengeResponse = 30,
      ConnectRequest = 32,
      ConnectReject = 34,
      ConnectAccept = 36,
      Disconnect = 38,
      GameServerPacket = 80,
   };
   // Time-out pass period, handshake re-send interval and send limit (ms, count).
   static constexpr U32 TimeoutCheckInterval = 1500;
   static constexpr U32 ConnectRetryTime = 2500;
   static constexpr U32 ConnectSendLimit = 5;
   static constexpr U32 CookieSecretWords = 12;

   NetInterface();
   virtual ~NetInterface();
   NetInterface(const NetInterface&) = delete;
   NetInterface& operator=(const NetInterface&) = delete;

   // --- the main loop -----------------------------------------------------------
   // One received datagram (a packet-receive event).
   virtual void handlePacket(const PacketReceiveEvent& event);
   // Info packets (types 0 to 22): ignored here.
   virtual void handleInfoPacket(const NetAddress&, U8 /*packetType*/, BitStream*) {}
   // Handshake re-sends and time-outs, and the keep-alive of every
   // established connection; once per time event.
   virtual void processConnections();
   // Data packets after the server and the client ticks: every established
   // connection to a client (processServer) or to a server (processClient)
   // that is local with a partner or a network connection gets its
   // packet-send check.
   virtual void processServer();
   virtual void processClient();

   // --- the initiator ---------------------------------------------------------------
   // Starts the handshake of a connection whose address is set: pending, in
   // state 1, a connection to a server, challenge request sent.
   void startConnection(NetConnection* connection);
   void sendChallengeRequest(NetConnection* connection);
   void sendConnectRequest(NetConnection* connection);
   // Forgets a pending connection (deletion of the connection calls it).
   void removePendingConnection(NetConnection* connection);
   const Vector<NetConnection*>& getPendingConnections() const { return mPendingConnections; }

   // --- the host --------------------------------------------------------------------------
   void sendConnectAccept(NetConnection* connection);
   // Nothing is sent for a null reason.
   void sendConnectReject(NetConnection* connection, const char* reason);
   void sendDisconnectPacket(NetConnection* connection, const char* reason);
   // Whether challenge and connect requests from others are answered.
   void setAllowsConnections(bool allow) { mAllowConnections = allow; }
   bool doesAllowConnections() const { return mAllowConnections; }
   // The cookie of a source address and sequence (see connectCookie.h).
   void computeConnectCookie(const NetAddress& address, U32 sequence, U32 cookie[4]);

   NetConnection* findConnection(const NetAddress& address);
   NetConnection* findPendingConnection(const NetAddress& address, U32 sequence);

   // --- the game server ------------------------------------------------------------------------
   // Every game-server packet (type 80) is logged; one whose byte is 0 calls
   // hook with the datagram's source address. The game installs its receiver
   // here, so that the engine includes no game header, and decides there
   // whether the source is its game server. A null hook drops them.
   typedef void (*GameServerPacketHook)(const NetAddress& source);
   void setGameServerHook(GameServerPacketHook hook) { mGameServerHook = hook; }

   // --- sending ----------------------------------------------------------------------------------
   // Every datagram of the handshake and of the connections leaves through
   // here: the bytes written to the stream go to the address. A test may
   // replace the socket with its own sender (null restores the socket).
   typedef void (*DatagramSender)(const NetAddress& to, const U8* data, U32 size);
   static void sendDatagram(const NetAddress& to, BitStream* stream);
   static void setDatagramSender(DatagramSender sender);

protected:
   // The steps of processConnections at virtual time, for a subclass that
   // replaces the pass: pending handshakes re-send or time out; established
   // connections ping or time out.
   void retryOrTimeOutPending(U32 time);
   void checkKeepAlive(U32 time);
   U32 mLastTimeoutCheck = 0;

private:
   void handleChallengeRequest(const NetAddress& address, BitStream* stream);
   void handleChallengeResponse(const NetAddress& address, BitStream* stream);
   void handleConnectRequest(const NetAddress& address, BitStream* stream);
   void handleConnectAccept(const NetAddress& address, BitStream* stream);
   void handleConnectReject(const NetAddress& address, BitStream* stream);
   void handleDisconnect(const NetAddress& address, BitStream* stream);
   void handleGameServerPacket(const NetAddress& address, BitStream* stream);
   void dispatchHandshake(const NetAddress& address, U8 type, BitStream* stream);
   // A connection of a remotely requested class, or null (nothing is built for
   // a class that is not a NetConnection accepting remote creation).
   NetConnection* createRequestedConnection(const char* className);
   void establishRequestedConnection(const NetAddress& address, U32 sequence, BitStream* stream);
   void fillCookieSecret();
   U32 newConnectSequence();

   Vector<NetConnection*> mPendingConnections;
   U32 mCookieRandom[CookieSecretWords] = {};
   bool mCookieRandomReady = false;
   U32 mLastConnectSequence = 0; // 0 before the first random one
   bool mAllowConnections = true;
   GameServerPacketHook mGameServerHook = nullptr;
};

// The process's net interface; the game may install its own subclass.
extern NetInterface* GNet;

// The script function allowConnections(bool).
void allowConnections(bool allow);
