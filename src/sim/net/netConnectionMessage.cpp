/*
 * Carries small control messages between the two ends of a connection as events.
 * sendConnectionMessage queues one, and on the peer its onReceived calls onConnectionMessage,
 * which offers it to the ghost code and then to the download code.
 */
#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "sim/net/netConnection.h"
#include "sim/net/netEvent.h"

namespace
{
// Carries one connection message: sequence (4 stream bytes), message (3
// bits), ghost count (13 bits). Ordered and guaranteed.
class ConnectionMessageEvent : public NetEvent
{
public:
   typedef NetEvent Parent;
   DECLARE_CONOBJECT(ConnectionMessageEvent);
   ConnectionMessageEvent(U32 message = 0, U32 sequence = 0, U32 ghostCount = 0)
      : mSequence(sequence), mMessage(message), mGhostCount(ghostCount)
   {
   }
   void pack(NetConnection*, BitStream* stream) override
   {
      // Written at full width because it is not always a counter: ConnMsgDownloadSize puts a file
      // size in bytes here.
      stream->write(mSequence);
      stream->writeInt(S32(mMessage), NetConnection::ConnectionMessageBits);
      stream->writeInt(S32(mGhostCount), NetConnection::GhostCountBits);
   }
   void unpack(NetConnection*, BitStream* stream) override
   {
      // The reads must mirror the order and widths in pack, or whatever follows in the packet is
      // misread.
      stream->read(&mSequence);
      mMessage = U32(stream->readInt(NetConnection::ConnectionMessageBits));
      mGhostCount = U32(stream->readInt(NetConnection::GhostCountBits));
   }
   void onReceived(NetConnection* connection) override
   {
      connection->onConnectionMessage(mMessage, mSequence, mGhostCount);
   }

private:
   U32 mSequence;
   U32 mMessage;
   U32 mGhostCount;
};
IMPLEMENT_CO_NETEVENT_V1(ConnectionMessageEvent);
} // namespace

void NetConnection::sendConnectionMessage(U32 message, U32 sequence, U32 ghostCount)
{
   // The limits are those of pack's bit fields: message 0..7, ghost count 0..8191.
   AssertFatal(message < (1u << ConnectionMessageBits) && ghostCount < (1u << GhostCountBits),
               "NetConnection::sendConnectionMessage - message or ghost count out of range");
   // queueEvent takes its own reference and releases it on refusal, so nothing is freed here.
   queueEvent(new ConnectionMessageEvent(message, sequence, ghostCount));
}

void NetConnection::onConnectionMessage(U32 message, U32 sequence, U32 ghostCount)
{
   // The download code sees only what handleGhostMessage declines; a number neither knows is
   // ignored there, as the result is not checked.
   if (!handleGhostMessage(message, sequence, ghostCount))
      handleDownloadMessage(message, sequence);
}
