// NetInterface: the receiving side of the handshake. Every field is read
// through the stream's checked reads; a datagram too short for what its type
// needs is dropped like any other that does not match.
#include "sim/net/netInterface.h"

#include "console/console.h"
#include "console/consoleObject.h"
#include "core/bitStream.h"
#include "platform/platformNet.h"
#include "sim/net/netConnection.h"

#include <cstring>

namespace
{
// Reads the four words in the order handleChallengeRequest and sendConnectRequest write them. On
// false the remaining words are left unset, so a caller must not use the cookie then.
bool readCookie(BitStream* stream, U32 cookie[4])
{
   for (U32 i = 0; i < 4; ++i)
      if (!stream->read(&cookie[i]))
         return false;
   return true;
}

// A reason text; the empty text when the datagram ends early.
void readReason(BitStream* stream, char reason[256])
{
   reason[0] = 0;
   stream->readString(reason);
   if (stream->hasError())
      reason[0] = 0;
}
} // namespace

// Bit 0 of the first byte splits the traffic: set means a data packet for an existing connection,
// clear means the byte is a packet type. A type of 5, for example, could never reach
// dispatchHandshake, so handshake and info types have to be even.
void NetInterface::handlePacket(const PacketReceiveEvent& event)
{
   // Events below 20 bytes count as empty without asking for dataSize(), so they are dropped along
   // with oversized ones. Past this check at least one byte is present.
   U32 size = event.size < 20 ? 0 : event.dataSize();
   if (size == 0 || size > MaxPacketDataSize)
      return;
   // The stream only reads from the event's bytes.
   BitStream stream(const_cast<U8*>(event.data), S32(size));
   // The bit is peeked from the raw bytes rather than read, so receivePacket gets a stream that
   // still stands at its start.
   if (event.data[0] & 1)
   {
      if (NetConnection* connection = findConnection(event.sourceAddress))
         connection->receivePacket(&stream);
      return;
   }
   U8 type = 0;
   stream.read(&type);
   if (type <= LastInfoPacketType)
      handleInfoPacket(event.sourceAddress, type, &stream);
   else
      dispatchHandshake(event.sourceAddress, type, &stream);
}

// The stream stands just past the type byte here. An unknown type is ignored without an answer.
void NetInterface::dispatchHandshake(const NetAddress& address, U8 type, BitStream* stream)
{
   switch (type)
   {
   case ConnectChallengeRequest: handleChallengeRequest(address, stream); break;
   case ConnectChallengeResponse: handleChallengeResponse(address, stream); break;
   case ConnectRequest: handleConnectRequest(address, stream); break;
   case ConnectReject: handleConnectReject(address, stream); break;
   case ConnectAccept: handleConnectAccept(address, stream); break;
   case Disconnect: handleDisconnect(address, stream); break;
   case GameServerPacket: handleGameServerPacket(address, stream); break;
   default: break;
   }
}

// Nothing about the caller is stored. The cookie follows from address, sequence and the
// interface's secret, so handleConnectRequest can compute it again and compare.
void NetInterface::handleChallengeRequest(const NetAddress& address, BitStream* stream)
{
   char text[256];
   Net::formatAddress(address, text, sizeof(text));
   Con::printf("Got Connect challenge Request from %s", text);
   U32 sequence;
   if (!mAllowConnections || !stream->read(&sequence))
      return;
   U32 cookie[4];
   computeConnectCookie(address, sequence, cookie);
   BitStream* out = BitStream::preparePacketStream();
   out->write(U8(ConnectChallengeResponse));
   // The sequence is echoed because findPendingConnection on the other side matches the answer by
   // address and sequence.
   out->write(sequence);
   for (U32 word : cookie)
      out->write(word);
   sendDatagram(address, out);
}

void NetInterface::handleChallengeResponse(const NetAddress& address, BitStream* stream)
{
   Con::printf("Got Connect challenge Response");
   U32 sequence;
   U32 cookie[4];
   if (!stream->read(&sequence))
      return;
   NetConnection* connection = findPendingConnection(address, sequence);
   // The state check also drops a repeated response: the first one has already moved the
   // connection on to AwaitingConnectResponse.
   if (!connection || connection->getConnectionState() != NetConnection::AwaitingChallengeResponse ||
       !readCookie(stream, cookie))
      return;
   // Cookie and state are set before sending: sendConnectRequest writes the stored cookie, and
   // retryOrTimeOutPending picks the packet to repeat by the state.
   connection->setConnectCookie(cookie);
   connection->setConnectionState(NetConnection::AwaitingConnectResponse);
   // The challenge's sends no longer count, so the connect request gets the full ConnectSendLimit
   // for itself.
   connection->resetConnectSendCount();
   Con::printf("Sending Connect Request");
   sendConnectRequest(connection);
}

// The class is looked up before anything is built: only a NetConnection
// class is ever constructed from a name that came over the network.
NetConnection* NetInterface::createRequestedConnection(const char* className)
{
   AbstractClassRep* rep = AbstractClassRep::findClassRep(className);
   if (!rep || !rep->isClass(NetConnection::getStaticClassRep()))
      return nullptr;
   ConsoleObject* object = rep->createInstance();
   NetConnection* connection = dynamic_cast<NetConnection*>(object);
   if (connection && connection->acceptsRemoteCreation())
      return connection;
   // The object was never registered, so a plain delete is right here. It is also reached when the
   // cast gave null, which is why it takes object and not connection.
   delete object;
   return nullptr;
}

void NetInterface::handleConnectRequest(const NetAddress& address, BitStream* stream)
{
   U32 sequence;
   if (!mAllowConnections)
      return;
   Con::printf("Got Connect Request");
   if (!stream->read(&sequence))
      return;
   NetConnection* existing = findConnection(address);
   if (existing && existing->getHandshakeSequence() == sequence)
   {
      sendConnectAccept(existing); // the accept was lost
      return;
   }
   U32 cookie[4], expected[4];
   // The cookie matches only if the sender uses the same address and sequence as in its challenge
   // request.
   computeConnectCookie(address, sequence, expected);
   if (!readCookie(stream, cookie) || std::memcmp(cookie, expected, sizeof(cookie)) != 0)
      return;
   // A lower sequence belongs to an older attempt that arrives late. With an existing connection
   // at 500, a request with 500 gets the accept again, 499 is dropped and 501 replaces the
   // connection.
   if (existing && sequence < existing->getHandshakeSequence())
      return;
   if (existing)
      existing->deleteObject();
   establishRequestedConnection(address, sequence, stream);
}

// The rest of a connect request whose cookie is good: the class name and the
// connection's own data. Only a refusal by the connection is answered.
void NetInterface::establishRequestedConnection(const NetAddress& address, U32 sequence,
                                                BitStream* stream)
{
   char className[256];
   stream->readString(className);
   NetConnection* connection = stream->hasError() ? nullptr : createRequestedConnection(className);
   if (!connection)
      return;
   // Before registration succeeds the object is freed with delete; from here on it has to go
   // through deleteObject().
   if (!connection->registerObject())
   {
      delete connection;
      return;
   }
   // Address and sequence must be in place before any answer, since sendConnectAccept and
   // sendConnectReject take both from the connection.
   connection->setNetAddress(address);
   connection->setTypeFlag(NetConnection::NetworkConnection);
   connection->setHandshakeSequence(sequence);
   // The connection's checks and its notice may run scripts, which may
   // delete it.
   SimObjectPtr<NetConnection> alive(connection);
   const char* reason = nullptr;
   if (!connection->readConnectRequest(stream, &reason) || stream->hasError())
   {
      // A datagram that ended early gets no answer, and sendConnectReject stays silent when the
      // refusal left reason null.
      if (alive && !stream->hasError())
         sendConnectReject(connection, reason);
      if (alive)
         connection->deleteObject();
      return;
   }
   // False marks the accepting side; handleConnectAccept passes true for the initiator.
   connection->onConnectionEstablished(false);
   if (!alive)
      return;
   connection->setEstablished();
   connection->setConnectSequence(sequence);
   sendConnectAccept(connection);
}

void NetInterface::handleConnectAccept(const NetAddress& address, BitStream* stream)
{
   U32 sequence;
   if (!stream->read(&sequence))
      return;
   NetConnection* connection = findPendingConnection(address, sequence);
   if (!connection || connection->getConnectionState() != NetConnection::AwaitingConnectResponse)
      return;
   const char* reason = nullptr;
   bool accepted = connection->readConnectAccept(stream, &reason) && !stream->hasError();
   // Leaves the pending list whatever the outcome, before any script runs, so
   // retryOrTimeOutPending cannot send for this connection again.
   removePendingConnection(connection);
   if (!accepted)
   {
      SimObjectPtr<NetConnection> alive(connection);
      connection->onConnectAcceptFailed(reason ? reason : "");
      if (alive)
         connection->deleteObject();
      return;
   }
   connection->setTypeFlag(NetConnection::NetworkConnection);
   SimObjectPtr<NetConnection> alive(connection);
   connection->onConnectionEstablished(true);
   if (!alive)
      return;
   connection->setEstablished();
   connection->setConnectSequence(sequence);
}

void NetInterface::handleConnectReject(const NetAddress& address, BitStream* stream)
{
   U32 sequence;
   if (!stream->read(&sequence))
      return;
   NetConnection* connection = findPendingConnection(address, sequence);
   // A refusal can end either waiting stage, so both states are accepted, unlike in the response
   // and accept handlers.
   if (!connection || (connection->getConnectionState() != NetConnection::AwaitingChallengeResponse &&
                       connection->getConnectionState() != NetConnection::AwaitingConnectResponse))
      return;
   removePendingConnection(connection);
   char reason[256];
   readReason(stream, reason);
   SimObjectPtr<NetConnection> alive(connection);
   connection->onConnectRequestRejected(reason);
   if (alive)
      connection->deleteObject();
}

void NetInterface::handleDisconnect(const NetAddress& address, BitStream* stream)
{
   NetConnection* connection = findConnection(address);
   U32 sequence;
   // The sequence must be that of the current connection; a late disconnect for an earlier one
   // from the same address would otherwise close its successor.
   if (!connection || !stream->read(&sequence) || sequence != connection->getHandshakeSequence())
      return;
   char reason[256];
   readReason(stream, reason);
   SimObjectPtr<NetConnection> alive(connection);
   connection->onConnectionDropped(reason);
   if (alive)
      connection->deleteObject();
}

// Unlike the handshake packets this one carries no sequence and needs no connection. The hook runs
// only when the byte after the type is zero.
void NetInterface::handleGameServerPacket(const NetAddress& address, BitStream* stream)
{
   Con::printf("Got UDP packet from game server.");
   U8 value;
   if (stream->read(&value) && value == 0 && mGameServerHook)
      mGameServerHook(address);
}
