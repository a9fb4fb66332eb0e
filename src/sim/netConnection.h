// NetConnection: one end of a game connection over the connection protocol.
// This is its handshake part: the state the net interface keeps while it
// connects (sequence, cookie, sends), the hooks a connection class uses to
// add its own data to the connect request and accept and to learn how the
// handshake ended, the keep-alive of an established connection, the global
// list of established connections and the address hash that routes their
// datagrams. Data packets, rates and events come with the packet layer.
//
// A connection is a console object (a SimGroup, so that it can own the ghosts
// it receives) and lives like one: scripts create it and call connect(); the
// host creates it from a valid connect request. Deleting it unlinks it from
// the list, the hash and its interface's pending list. Main thread only.
#pragma once

#include "console/simSet.h"
#include "platform/event.h"
#include "sim/connectionProtocol.h"

class NetInterface;

class NetConnection : public ConnectionProtocol, public SimGroup
{
public:
   typedef SimGroup Parent;

   enum TypeFlags : U32
   {
      ConnectionToServer = 1u << 0, // this process initiated it
      LocalConnection = 1u << 2,
      NetworkConnection = 1u << 3,
   };
   enum ConnectionState : U32
   {
      NotConnected = 0,
      AwaitingChallengeResponse = 1,
      AwaitingConnectResponse = 3,
   };
   // Keep-alive: a ping after this much silence, and at most this many
   // unanswered pings before the connection has timed out.
   static constexpr U32 PingTimeout = 4500;
   static constexpr U32 DefaultPingRetryLimit = 6;
   // The reason a connect request of another class group or class table gets.
   static constexpr const char* InvalidRequestReason = "CHR_INVALID";

   NetConnection();
   ~NetConnection() override;
   DECLARE_CONOBJECT(NetConnection);

   void onRemove() override;

   // --- the protocol below ----------------------------------------------------
   // Sends the bytes written to the stream to the remote address.
   void transmitPacket(BitStream* stream) override;
   void onPacketArrived() override;
   // The packet layer fills these; until then data packets carry nothing.
   void onPacketNotify(bool) override {}
   void onPacketData(BitStream*) override {}

   // --- handshake hooks ---------------------------------------------------------
   // Whether a connect request from elsewhere may create this class.
   virtual bool acceptsRemoteCreation() const { return false; }
   virtual void onConnectionTimedOut() {}
   virtual void onConnectRequestTimedOut() {}
   virtual void onConnectionDropped(const char* /*reason*/) {}
   virtual void onConnectRequestRejected(const char* /*reason*/) {}
   virtual void onConnectionEstablished(bool /*isInitiator*/) {}
   virtual void onConnectAcceptFailed(const char* /*reason*/) {}
   // U32 class group, U32 class check value of that group.
   virtual void writeConnectRequest(BitStream* stream);
   // Both must equal this end's; otherwise *reason is "CHR_INVALID".
   virtual bool readConnectRequest(BitStream* stream, const char** reason);
   virtual void writeConnectAccept(BitStream*) {}
   virtual bool readConnectAccept(BitStream*, const char** /*reason*/) { return true; }
   // Marks it established: at the head of the global list and, for a network
   // connection, in the address hash. Its keep-alive starts now.
   virtual void setEstablished();

   // The check value two ends of a connection must share for a class group:
   // see netConnection.cpp.
   static U32 getClassCheckValue(U32 group);

   // --- handshake state -----------------------------------------------------------
   const NetAddress& getNetAddress() const { return mNetAddress; }
   void setNetAddress(const NetAddress& address) { mNetAddress = address; }
   U32 getTypeFlags() const { return mTypeFlags; }
   void setTypeFlag(U32 flag) { mTypeFlags |= flag; }
   bool isNetworkConnection() const { return (mTypeFlags & NetworkConnection) != 0; }
   bool isLocalConnection() const { return (mTypeFlags & LocalConnection) != 0; }
   bool isConnectionToServer() const { return (mTypeFlags & ConnectionToServer) != 0; }
   U32 getNetClassGroup() const { return mNetClassGroup; }
   bool isConnectionEstablished() const { return mIsEstablished; }

   // The handshake's sequence (the protocol's connect sequence is set from it
   // once established).
   U32 getHandshakeSequence() const { return mConnectSequence; }
   void setHandshakeSequence(U32 sequence) { mConnectSequence = sequence; }
   U32 getConnectionState() const { return mConnectionState; }
   void setConnectionState(U32 state) { mConnectionState = state; }
   const U32* getConnectCookie() const { return mConnectCookie; }
   void setConnectCookie(const U32 cookie[4]);
   U32 getConnectSendCount() const { return mConnectSendCount; }
   U32 getConnectLastSendTime() const { return mConnectLastSendTime; }
   void resetConnectSendCount() { mConnectSendCount = 0; }
   // One more handshake packet sent at time.
   void noteConnectSend(U32 time);
   // The interface whose pending list holds it, or null.
   void setPendingInterface(NetInterface* netInterface) { mPendingInterface = netInterface; }
   NetInterface* getPendingInterface() const { return mPendingInterface; }

   // --- keep-alive ------------------------------------------------------------------
   // At time: pings after PingTimeout of silence; true when the ping limit has
   // gone unanswered (the caller ends the connection).
   bool checkTimeout(U32 time);
   U32 getPingSendCount() const { return mPingSendCount; }

   // --- established connections ---------------------------------------------------------
   // The global list, newest first; next of the last is null.
   static NetConnection* getConnectionList() { return smConnectionList; }
   NetConnection* getNext() const { return mNextConnection; }
   // The established network connection with that remote address, or null.
   static NetConnection* lookup(const NetAddress& address);

private:
   static constexpr U32 HashTableSize = 127;
   static U32 hashAddress(const NetAddress& address);
   // Leaves the global list, the hash and the pending list; harmless twice.
   void unlink();
   void unlinkFromHash();

   NetConnection* mNextConnection = nullptr;
   NetConnection* mPrevConnection = nullptr;
   U32 mTypeFlags = 0;
   U32 mNetClassGroup = NetClassGroupGame;
   U32 mConnectSequence = 0;
   U32 mConnectCookie[4] = {};
   U32 mConnectionState = NotConnected;
   U32 mConnectSendCount = 0;
   U32 mConnectLastSendTime = 0;
   bool mIsEstablished = false;
   NetAddress mNetAddress;
   U32 mPingSendCount = 0;
   U32 mPingRetryLimit = DefaultPingRetryLimit;
   U32 mLastPingTime = 0;
   NetConnection* mNextInHash = nullptr;
   U32 mHashBucket = HashTableSize; // HashTableSize while not in the hash
   NetInterface* mPendingInterface = nullptr;

   static NetConnection* smConnectionList;
   static NetConnection* smHashTable[HashTableSize];
};
