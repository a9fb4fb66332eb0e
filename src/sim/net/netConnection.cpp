/*
 * Sets up, keeps alive and tears down one end of a connection, and gives scripts their methods for
 * it. The connect request compares class group and class check value; setEstablished then puts the
 * connection at the head of a global list and, for a network connection, into the address hash
 * that lookup searches. Arriving packets restart the silence timer from which checkTimeout sends
 * pings or reports a dead peer. connectLocal instead creates the other end in this process and
 * runs the same request and accept directly. Removal unlinks the connection before its queues and
 * ghosts are released.
 */
#include "sim/net/netConnection.h"

#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "core/crc.h"
#include "core/fileStream.h"
#include "platform/platformNet.h"
#include "platform/platformTimer.h"
#include "sim/net/netInterface.h"
#include "sim/net/netStringTable.h"
#include "sim/pathManager.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

IMPLEMENT_CONOBJECT(NetConnection);

NetConnection* NetConnection::smConnectionList = nullptr;
NetConnection* NetConnection::smHashTable[NetConnection::HashTableSize] = {};

NetConnection::NetConnection()
{
   checkMaxRate();
}

namespace
{
// The connection's console variables (registerFields binds them).
S32 gPacketRateToServer = 32;
S32 gPacketRateToClient = 10;
S32 gPacketSize = 200;
} // namespace

void NetConnection::registerFields()
{
   Parent::registerFields();
   Con::addVariable("pref::Net::PacketRateToServer", &gPacketRateToServer);
   Con::addVariable("pref::Net::PacketRateToClient", &gPacketRateToClient);
   Con::addVariable("pref::Net::PacketSize", &gPacketSize);
   Con::addVariable("Stats::netBitsSent", &NetStats::bitsSent);
   Con::addVariable("Stats::netBitsReceived", &NetStats::bitsReceived);
   Con::addVariable("Stats::netGhostUpdates", &NetStats::ghostUpdates);
}

// Packets in flight are reported lost before the ghost state goes, so that
// their refs are taken back while the records still exist.
NetConnection::~NetConnection()
{
   endUpload(); // first, so that no event released below sends another chunk
   deleteGhostAlwaysQueue();
   unlink();
   clearEventQueues();
   clearGhostState();
   releaseLocalGhosts(false);
}

void NetConnection::onRemove()
{
   // Set before the queues are cleared, because event notices look at it:
   // NetStringEvent::onDelivered confirms no slot during removal.
   mRemoving = true;
   deleteGhostAlwaysQueue();
   unlink();
   clearEventQueues();
   clearGhostState();
   Parent::onRemove();
}

// Passing true again keeps the existing table and its mappings.
void NetConnection::setTranslatesStrings(bool translates)
{
   if (!translates)
      mStringTable.reset();
   else if (!mStringTable)
      mStringTable = std::make_unique<ConnectionStringTable>(this);
}

void NetConnection::unlink()
{
   if (mPendingInterface)
      mPendingInterface->removePendingConnection(this);
   unlinkFromHash();
   // A connection that was never established has no predecessor either, so the head is replaced
   // only when it really is this one.
   if (mPrevConnection)
      mPrevConnection->mNextConnection = mNextConnection;
   else if (smConnectionList == this)
      smConnectionList = mNextConnection;
   if (mNextConnection)
      mNextConnection->mPrevConnection = mPrevConnection;
   mNextConnection = mPrevConnection = nullptr;
}

// --- class indices --------------------------------------------------------------------------

S32 NetConnection::getNetClassId(const ConsoleObject* object) const
{
   AbstractClassRep* rep = object ? object->getClassRep() : nullptr;
   return rep ? rep->getClassId(mNetClassGroup) : -1;
}

void NetConnection::writeNetClassIndex(BitStream* stream, U32 type, U32 classId) const
{
   stream->writeClassIndex(classId,
                           S32(AbstractClassRep::getNetClassBitSize(mNetClassGroup, type)));
}

ConsoleObject* NetConnection::readNetClassObject(BitStream* stream, U32 type) const
{
   S32 width = S32(AbstractClassRep::getNetClassBitSize(mNetClassGroup, type));
   S32 classId =
      stream->readClassIndex(width, AbstractClassRep::getNetClassCount(mNetClassGroup, type));
   if (classId < 0 || stream->hasError())
      return nullptr;
   // The new object is not registered yet and belongs to the caller.
   return AbstractClassRep::createByClassId(mNetClassGroup, type, U32(classId));
}

// --- the class check value ------------------------------------------------------------------

// The class check value of a class group: the engine's CRC-32 (from
// InitialCRCValue) over the names of the group's network classes, object
// classes first, then datablocks, then events, each type in class-id order;
// every name goes in with its terminating 0 and each type's list is closed by
// one more 0 byte. Two ends agree on it exactly when they give every network
// class of the group the same id, which is what the class ids written on the
// connection need. The value is the same on every platform: names are bytes.
U32 NetConnection::getClassCheckValue(U32 group)
{
   U32 crc = InitialCRCValue;
   if (group >= NetClassGroupsCount)
      return crc;
   for (U32 type = 0; type < NetClassTypesCount; ++type)
   {
      Vector<const char*> names;
      names.setSize(AbstractClassRep::getNetClassCount(group, type));
      // An id that no class claims keeps the empty name and adds a single 0 byte, so later names
      // hold their positions.
      for (U32 i = 0; i < names.size(); ++i)
         names[i] = "";
      // Names are filed by class id, so the order of the class list has no effect on the value.
      for (AbstractClassRep* rep = AbstractClassRep::getClassList(); rep; rep = rep->nextClass)
      {
         S32 id = rep->getClassId(group);
         if (rep->mClassType == S32(type) && id >= 0 && U32(id) < names.size())
            names[U32(id)] = rep->getClassName();
      }
      // The terminating 0 separates neighbours: without it the names "A", "BC" and "AB", "C" would
      // give the same bytes.
      for (const char* name : names)
         crc = calculateCRC(name, U32(std::strlen(name)) + 1, crc);
      const U8 endOfType = 0;
      crc = calculateCRC(&endOfType, 1, crc);
   }
   return crc;
}

void NetConnection::writeConnectRequest(BitStream* stream)
{
   stream->write(mNetClassGroup);
   stream->write(getClassCheckValue(mNetClassGroup));
}

bool NetConnection::readConnectRequest(BitStream* stream, const char** reason)
{
   U32 group = 0, checkValue = 0;
   bool read = stream->read(&group) && stream->read(&checkValue);
   // A request that is too short gets the same reason as a wrong group or class table.
   if (!read || group != mNetClassGroup || checkValue != getClassCheckValue(mNetClassGroup))
   {
      *reason = InvalidRequestReason;
      return false;
   }
   return true;
}

// --- handshake state ---------------------------------------------------------------------------

void NetConnection::setConnectCookie(const U32 cookie[4])
{
   std::memcpy(mConnectCookie, cookie, sizeof(mConnectCookie));
}

void NetConnection::noteConnectSend(U32 time)
{
   ++mConnectSendCount;
   mConnectLastSendTime = time;
}

void NetConnection::onPacketArrived()
{
   mLastPingTime = Platform::getVirtualTime();
   mPingSendCount = 0;
}

// mLastPingTime holds the later of the last arrival and the last ping. With the limit at 6 and
// frequent calls, pings go out about every 4.5 s of silence, and the call after a seventh such
// wait returns true, about 31.5 s after the last packet. Connections without the network flag
// never time out here.
bool NetConnection::checkTimeout(U32 time)
{
   if (!isNetworkConnection() || mLastPingTime + PingTimeout >= time)
      return false;
   if (mPingSendCount >= mPingRetryLimit)
      return true;
   mLastPingTime = time;
   ++mPingSendCount;
   sendPingPacket();
   return false;
}

// --- established connections ---------------------------------------------------------------------

U32 NetConnection::hashAddress(const NetAddress& address)
{
   U32 number;
   // Copies four bytes of the address rather than casting, which avoids alignment trouble.
   // Addresses equal in these bytes share a bucket, so lookup compares the whole address.
   std::memcpy(&number, address.netNum, sizeof(number));
   return number % HashTableSize;
}

void NetConnection::setEstablished()
{
   // Linking twice would make the head its own successor and turn the list into a loop.
   if (mIsEstablished)
      return;
   mIsEstablished = true;
   mLastPingTime = Platform::getVirtualTime();
   mNextConnection = smConnectionList;
   if (smConnectionList)
      smConnectionList->mPrevConnection = this;
   smConnectionList = this;
   if (!isNetworkConnection())
      return;
   // The bucket is remembered, so unlinking finds the right chain even if the address is changed
   // later.
   mHashBucket = hashAddress(mNetAddress);
   mNextInHash = smHashTable[mHashBucket];
   smHashTable[mHashBucket] = this;
}

void NetConnection::unlinkFromHash()
{
   if (mHashBucket >= HashTableSize)
      return;
   // Walking the links instead of the nodes lets the head and a middle entry be removed in the
   // same way.
   for (NetConnection** walk = &smHashTable[mHashBucket]; *walk;
        walk = &(*walk)->mNextInHash)
      if (*walk == this)
      {
         *walk = mNextInHash;
         break;
      }
   mNextInHash = nullptr;
   mHashBucket = HashTableSize;
}

NetConnection* NetConnection::lookup(const NetAddress& address)
{
   for (NetConnection* walk = smHashTable[hashAddress(address)]; walk; walk = walk->mNextInHash)
      if (Net::compareAddresses(walk->mNetAddress, address))
         return walk;
   return nullptr;
}

// --- script methods ------------------------------------------------------------------------------

ConsoleMethod(NetConnection, connect, void, 3, 3, "(address)")
{
   NetAddress address;
   // A bad address returns before the connection is changed or started.
   if (!Net::parseAddress(argv[2], &address))
   {
      Con::errorf("NetConnection::connect: invalid address - %s", argv[2]);
      return;
   }
   object->setNetAddress(address);
   GNet->startConnection(object);
}

ConsoleMethod(NetConnection, getAddress, const char*, 2, 2, "()")
{
   if (object->isLocalConnection())
      return "local";
   // The text must outlive this function, so it goes into the console's return buffer.
   char* text = Con::getReturnBuffer(256);
   Net::formatAddress(object->getNetAddress(), text, 256);
   return text;
}

ConsoleMethod(NetConnection, connectLocal, const char*, 2, 2, "()")
{
   // A failure deletes this connection: the reason text is static.
   return object->connectLocal();
}

ConsoleMethod(NetConnection, getPing, S32, 2, 2, "()")
{
   return S32(object->getRoundTripTime());
}

ConsoleMethod(NetConnection, getPacketLoss, S32, 2, 2, "()")
{
   // Turns the fraction into whole percent, cut rather than rounded: 0.057 gives 5.
   return S32(object->getPacketLoss() * 100.0f);
}

ConsoleMethod(NetConnection, checkMaxRate, void, 2, 2, "()")
{
   object->checkMaxRate();
}

ConsoleMethod(NetConnection, setSimulatedNetParams, void, 4, 4, "(packetLoss, latencyMs)")
{
   // A latency below 0 counts as none; one beyond 2^31 - 1 ms as that.
   long long latency = std::strtoll(argv[3], nullptr, 10);
   // Clamped before the cast to U32, where -1 would become 4294967295.
   latency = std::clamp<long long>(latency, 0, S32_MAX);
   object->setSimulatedNetParams(F32(std::atof(argv[2])), U32(latency));
}

ConsoleMethod(NetConnection, transmitPaths, void, 2, 2, "()")
{
   if (gServerPathManager)
      gServerPathManager->transmitPaths(object);
   // Set even when there is no path manager and nothing was sent.
   object->setPathsTransmitted(true);
}

ConsoleMethod(NetConnection, clearPaths, void, 2, 2, "()")
{
   object->setPathsTransmitted(false);
}

// --- local connections ---------------------------------------------------------------------------

SimObjectPtr<NetConnection> NetConnection::smLocalClientConnection;

bool NetConnection::exchangeLocalConnect(NetConnection* host, const char** reason)
{
   // Both ends share the packet stream: each message is written, then read from the start. The
   // request must be read completely before the accept overwrites it.
   writeConnectRequest(BitStream::preparePacketStream());
   if (!host->readConnectRequest(BitStream::preparePacketStream(), reason))
      return false;
   host->writeConnectAccept(BitStream::preparePacketStream());
   return readConnectAccept(BitStream::preparePacketStream(), reason);
}

const char* NetConnection::connectLocal()
{
   ConsoleObject* object = getClassRep() ? getClassRep()->createInstance() : nullptr;
   auto* host = dynamic_cast<NetConnection*>(object);
   const char* reason = nullptr;
   // acceptsRemoteCreation is false in this base class, so only a subclass that overrides it can
   // be connected locally.
   if (!host || !host->acceptsRemoteCreation() || !host->registerObject())
   {
      // A registered host must leave through deleteObject. Otherwise the plain object is deleted,
      // which also covers an instance that is no NetConnection, where host is null.
      if (host && host->isProperlyAdded())
         host->deleteObject();
      else
         delete object;
      deleteObject();
      return "Unknown Error";
   }
   // Neither end gets NetworkConnection, which keeps both out of the address hash and free of
   // keep-alive pings.
   setTypeFlag(ConnectionToServer | LocalConnection);
   host->setTypeFlag(LocalConnection);
   mConnectSequence = host->mConnectSequence = 0;
   mRemoteConnection = host;
   host->mRemoteConnection = this;
   if (!exchangeLocalConnect(host, &reason))
   {
      // After these two calls no member may be touched; reason is a local pointer.
      host->deleteObject();
      deleteObject();
      return reason ? reason : "Unknown Error";
   }
   // Both hooks run before either end is in the global list, the initiator's first.
   onConnectionEstablished(true);
   host->onConnectionEstablished(false);
   setEstablished();
   host->setEstablished();
   // This is the protocol layer's sequence, a separate field from the handshake's mConnectSequence
   // zeroed above.
   setConnectSequence(0);
   host->setConnectSequence(0);
   smLocalClientConnection = host;
   host->assignName("LocalClientConnection");
   return "";
}
