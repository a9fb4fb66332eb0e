#include "sim/net/netInterface.h"

#include "console/consoleObject.h"
#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "math/mRandom.h"
#include "platform/gameInterface.h"
#include "platform/platformNet.h"
#include "platform/platformTimer.h"
#include "sim/net/connectCookie.h"
#include "sim/net/netConnection.h"
#include "sim/net/netObject.h"

#include <cstdlib>
#include <deque>

NetInterface* GNet = nullptr;

namespace
{
NetInterface gDefaultInterface;

NetInterface::DatagramSender gDatagramSender = nullptr;

bool journalActive()
{
   return Game && (Game->isJournalReading() || Game->isJournalWriting());
}

// Starts a handshake packet on the shared packet stream.
BitStream* beginPacket(U8 type, U32 sequence)
{
   BitStream* stream = BitStream::preparePacketStream();
   stream->write(type);
   stream->write(sequence);
   return stream;
}
} // namespace

NetInterface::NetInterface()
{
   GNet = this;
}

NetInterface::~NetInterface()
{
   for (NetConnection* connection : mPendingConnections)
      connection->setPendingInterface(nullptr);
   if (GNet == this)
      GNet = this == &gDefaultInterface ? nullptr : &gDefaultInterface;
}

void allowConnections(bool allow)
{
   GNet->setAllowsConnections(allow);
}

ConsoleFunction(allowConnections, void, 2, 2, "(bool)")
{
   allowConnections(strToBool(argv[1]));
}

// --- sending ------------------------------------------------------------------------------

void NetInterface::setDatagramSender(DatagramSender sender)
{
   gDatagramSender = sender;
}

void NetInterface::sendDatagram(const NetAddress& to, BitStream* stream)
{
   if (gDatagramSender)
      gDatagramSender(to, stream->getBuffer(), stream->getPosition());
   else
      Net::sendto(to, stream->getBuffer(), stream->getPosition());
}

// --- secrets ----------------------------------------------------------------------------------

// The host's cookie secret comes from the system's random source. While a
// journal records or plays back it comes from a generator seeded with the
// tick count, which the journal carries, so that a replay computes the same
// cookies.
void NetInterface::fillCookieSecret()
{
   mCookieRandomReady = true;
   if (!journalActive() && Net::getSystemRandom(mCookieRandom, sizeof(mCookieRandom)))
      return;
   U32 seed = Platform::getTickCount();
   if (Game && Game->isJournalReading())
      Game->journalRead(&seed);
   else if (Game && Game->isJournalWriting())
      Game->journalWrite(seed);
   MRandomR250 generator{S32(seed)};
   for (U32& word : mCookieRandom)
      word = generator.nextRaw();
}

void NetInterface::computeConnectCookie(const NetAddress& address, U32 sequence, U32 cookie[4])
{
   if (!mCookieRandomReady)
      fillCookieSecret();
   ConnectCookie::compute(address, sequence, mCookieRandom, cookie);
}

// A random sequence makes the handshake unguessable to a third party. The
// host replaces a connection only for a request with a higher sequence, so
// the sequences of one interface still increase: the first is random below
// 2^31, each next one a random step of 1 to 2^16 above the last. During
// journals the sequence is the virtual time, which replays.
U32 NetInterface::newConnectSequence()
{
   U32 random;
   if (journalActive() || !Net::getSystemRandom(&random, sizeof(random)))
      return Platform::getVirtualTime();
   mLastConnectSequence = mLastConnectSequence == 0 ? (random & 0x7FFFFFFFu) | 1u
                                                    : mLastConnectSequence + 1 + (random & 0xFFFFu);
   return mLastConnectSequence;
}

// --- the initiator ---------------------------------------------------------------------------

void NetInterface::startConnection(NetConnection* connection)
{
   Con::printf("Adding a pending connection");
   removePendingConnection(connection);
   mPendingConnections.push_back(connection);
   connection->setPendingInterface(this);
   connection->resetConnectSendCount();
   connection->setHandshakeSequence(newConnectSequence());
   connection->setConnectionState(NetConnection::AwaitingChallengeResponse);
   connection->setTypeFlag(NetConnection::ConnectionToServer);
   sendChallengeRequest(connection);
}

void NetInterface::sendChallengeRequest(NetConnection* connection)
{
   Con::printf("Sending Connect challenge Request");
   BitStream* stream = beginPacket(ConnectChallengeRequest, connection->getHandshakeSequence());
   sendDatagram(connection->getNetAddress(), stream);
   connection->noteConnectSend(Platform::getVirtualTime());
}

void NetInterface::sendConnectRequest(NetConnection* connection)
{
   BitStream* stream = beginPacket(ConnectRequest, connection->getHandshakeSequence());
   for (U32 i = 0; i < 4; ++i)
      stream->write(connection->getConnectCookie()[i]);
   stream->writeString(connection->getClassName());
   connection->writeConnectRequest(stream);
   sendDatagram(connection->getNetAddress(), stream);
   connection->noteConnectSend(Platform::getVirtualTime());
}

void NetInterface::removePendingConnection(NetConnection* connection)
{
   for (U32 i = 0; i < mPendingConnections.size(); ++i)
      if (mPendingConnections[i] == connection)
      {
         mPendingConnections.erase(i);
         connection->setPendingInterface(nullptr);
         return;
      }
}

NetConnection* NetInterface::findPendingConnection(const NetAddress& address, U32 sequence)
{
   for (NetConnection* connection : mPendingConnections)
      if (Net::compareAddresses(connection->getNetAddress(), address) &&
          connection->getHandshakeSequence() == sequence)
         return connection;
   return nullptr;
}

NetConnection* NetInterface::findConnection(const NetAddress& address)
{
   return NetConnection::lookup(address);
}

// --- the host -------------------------------------------------------------------------------

void NetInterface::sendConnectAccept(NetConnection* connection)
{
   BitStream* stream = beginPacket(ConnectAccept, connection->getHandshakeSequence());
   connection->writeConnectAccept(stream);
   sendDatagram(connection->getNetAddress(), stream);
}

void NetInterface::sendConnectReject(NetConnection* connection, const char* reason)
{
   if (!reason)
      return;
   BitStream* stream = beginPacket(ConnectReject, connection->getHandshakeSequence());
   stream->writeString(reason);
   sendDatagram(connection->getNetAddress(), stream);
}

void NetInterface::sendDisconnectPacket(NetConnection* connection, const char* reason)
{
   Con::printf("Issuing Disconnect packet.");
   BitStream* stream = beginPacket(Disconnect, connection->getHandshakeSequence());
   stream->writeString(reason ? reason : "");
   sendDatagram(connection->getNetAddress(), stream);
}

// --- time-outs ---------------------------------------------------------------------------------

// Pending handshakes re-send after ConnectRetryTime of silence and give up
// after ConnectSendLimit sends.
void NetInterface::retryOrTimeOutPending(U32 time)
{
   for (U32 i = 0; i < mPendingConnections.size();)
   {
      NetConnection* connection = mPendingConnections[i];
      U32 state = connection->getConnectionState();
      bool waiting = state == NetConnection::AwaitingChallengeResponse ||
                     state == NetConnection::AwaitingConnectResponse;
      if (!waiting || connection->getConnectLastSendTime() + ConnectRetryTime >= time)
         ++i;
      else if (connection->getConnectSendCount() < ConnectSendLimit)
      {
         if (state == NetConnection::AwaitingChallengeResponse)
            sendChallengeRequest(connection);
         else
            sendConnectRequest(connection);
         ++i;
      }
      else
      {
         // Its script may delete it or other pending connections, which
         // leave the list; the index stays valid.
         removePendingConnection(connection);
         SimObjectPtr<NetConnection> alive(connection);
         connection->onConnectRequestTimedOut();
         if (alive)
            connection->deleteObject();
      }
   }
}

void NetInterface::checkKeepAlive(U32 time)
{
   for (NetConnection* walk = NetConnection::getConnectionList(); walk;)
   {
      NetConnection* connection = walk;
      walk = walk->getNext(); // the check may delete the connection
      if (connection->checkTimeout(time))
      {
         // Its script may delete it or any other connection: the rest are
         // checked on the next pass.
         SimObjectPtr<NetConnection> alive(connection);
         connection->onConnectionTimedOut();
         if (alive)
            connection->deleteObject();
         return;
      }
   }
}

void NetInterface::processConnections()
{
   U32 time = Platform::getVirtualTime();
   if (time <= mLastTimeoutCheck + TimeoutCheckInterval)
      return;
   retryOrTimeOutPending(time);
   mLastTimeoutCheck = time;
   checkKeepAlive(time);
}

// --- data packets ----------------------------------------------------------------------------

namespace
{
// A packet to a local partner is processed at once, and what it runs may
// delete connections, the sender among them: the pass walks watched pointers
// taken before it starts.
void checkPacketSends(bool toServer)
{
   std::deque<SimObjectPtr<NetConnection>> connections; // the pointers never move
   for (NetConnection* walk = NetConnection::getConnectionList(); walk; walk = walk->getNext())
      if (walk->isConnectionToServer() == toServer)
         connections.emplace_back(walk);
   for (NetConnection* connection : connections)
      if (connection && (connection->getRemoteConnection() || connection->isNetworkConnection()))
         connection->checkPacketSend(false);
}
} // namespace

// Dirty bits reach the ghost records before anything is sent.
void NetInterface::processServer()
{
   NetObject::collapseDirtyList();
   checkPacketSends(false);
}

void NetInterface::processClient()
{
   NetObject::collapseDirtyList();
   checkPacketSends(true);
}
