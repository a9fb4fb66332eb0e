#include "sim/net/connectionProtocol.h"

#include "console/console.h"
#include "console/consoleObject.h"
#include "core/bitStream.h"
#include "platform/platformString.h"

#include <cstring>

bool ConnectionProtocol::smLogging = false;

namespace
{
const char* const kPacketTypeNames[] = {"DataPacket", "PingPacket", "AckPacket"};

constexpr U32 kPacketSequenceMask = (1u << ConnectionProtocol::SequenceBits) - 1;
// The most mask bytes a header carries: 32 packets of the window.
constexpr U32 kMaxAckBytes = ConnectionProtocol::WindowSize / 8;
// Ping and ack packets are header only.
constexpr U32 kControlPacketSize = 16;

// A 9-bit sequence widened to the full value nearest above reference: the
// upper bits of reference, plus one 512 step when that lands below it.
U32 widenSequence(U32 sequence, U32 reference)
{
   U32 wide = sequence | (reference & ~kPacketSequenceMask);
   return wide < reference ? wide + kPacketSequenceMask + 1 : wide;
}
} // namespace

ConnectionProtocol::ConnectionProtocol()
{
   std::memset(mReceiveSeqAtSend, 0, sizeof(mReceiveSeqAtSend));
}

ConsoleFunction(DNetSetLogging, void, 2, 2, "(bool)")
{
   ConnectionProtocol::setLogging(strToBool(argv[1]));
}

// --- sending ------------------------------------------------------------------------------

void ConnectionProtocol::buildPacketHeader(BitStream* stream, PacketType packetType)
{
   // A recording may restore any state: the count is kept to what 3 bits and
   // the window can mean.
   U32 ackByteCount = (mLastReceivedSeq - mLastAckAckSeq + 7) / 8;
   if (ackByteCount > kMaxAckBytes)
      ackByteCount = kMaxAckBytes;
   if (packetType == DataPacket)
      ++mLastSentSeq;
   if (smLogging)
      Con::printf("build hdr %d %d", S32(mLastSentSeq), S32(packetType));

   stream->writeFlag(true);
   stream->writeInt(S32(mConnectSequence & 1), 1);
   stream->writeInt(S32(mLastSentSeq), SequenceBits);
   stream->writeInt(S32(mLastReceivedSeq), SequenceBits);
   stream->writeInt(S32(packetType), 2);
   stream->writeInt(S32(ackByteCount), 3);
   if (ackByteCount > 0)
      stream->writeInt(S32(mAckMask), S32(ackByteCount * 8));

   if (packetType == DataPacket)
      mReceiveSeqAtSend[mLastSentSeq % WindowSize] = mLastReceivedSeq;
}

void ConnectionProtocol::sendControlPacket(PacketType type)
{
   U8 buffer[kControlPacketSize];
   BitStream stream(buffer, kControlPacketSize);
   buildPacketHeader(&stream, type);
   if (smLogging)
      Con::printf(type == PingPacket ? "send ping %d" : "send ack %d", S32(mLastSentSeq));
   transmitPacket(&stream);
}

void ConnectionProtocol::sendPingPacket()
{
   sendControlPacket(PingPacket);
}

void ConnectionProtocol::sendAckPacket()
{
   sendControlPacket(AckPacket);
}

// --- receiving ------------------------------------------------------------------------------

// Reads the header fields; false for a header this connection must drop
// (wrong connection, bad type or count, or a datagram too short for them).
bool ConnectionProtocol::readHeader(BitStream* stream, Header* header) const
{
   stream->readFlag(); // the game-packet flag
   header->connectSeqBit = U32(stream->readInt(1));
   header->sequence = U32(stream->readInt(SequenceBits));
   header->highestAck = U32(stream->readInt(SequenceBits));
   header->type = U32(stream->readInt(2));
   header->ackByteCount = U32(stream->readInt(3));
   if (header->connectSeqBit != (mConnectSequence & 1) || header->ackByteCount > kMaxAckBytes ||
       header->type == InvalidPacketType)
      return false;
   header->ackMask = header->ackByteCount ? U32(stream->readInt(S32(header->ackByteCount * 8))) : 0;
   return !stream->hasError();
}

// Reports the fate of every own packet the peer's acknowledgement newly
// covers, oldest first. A bit beyond the transmitted mask bytes is a loss.
void ConnectionProtocol::notifyAcknowledged(U32 highestAck, U32 ackMask, U32 ackByteCount)
{
   for (U32 sequence = mHighestAckedSeq + 1; sequence <= highestAck; ++sequence)
   {
      U32 bit = highestAck - sequence;
      bool delivered = bit < ackByteCount * 8 && ((ackMask >> bit) & 1);
      onPacketNotify(delivered);
      if (smLogging)
         Con::printf("Ack %d %d", S32(sequence), delivered ? 1 : 0);
      if (!delivered)
         continue;
      mLastAckAckSeq = mReceiveSeqAtSend[sequence % WindowSize];
      if (!mEstablished)
      {
         mEstablished = true;
         onProtocolEstablished();
      }
   }
}

S32 NetStats::bitsSent = 0;
S32 NetStats::bitsReceived = 0;
S32 NetStats::ghostUpdates = 0;

void ConnectionProtocol::receivePacket(BitStream* stream)
{
   NetStats::bitsReceived = S32(stream->getStreamSize());
   Header header;
   if (!readHeader(stream, &header))
      return;
   U32 sequence = widenSequence(header.sequence, mLastReceivedSeq);
   U32 highestAck = widenSequence(header.highestAck, mHighestAckedSeq);
   if (sequence > mLastReceivedSeq + (WindowSize - 1) || highestAck > mLastSentSeq)
      return; // outside the window, or acknowledging what was never sent

   if (smLogging)
   {
      for (U32 skipped = mLastReceivedSeq + 1; skipped < sequence; ++skipped)
         Con::printf("Not recv %d", S32(skipped));
      Con::printf("Recv %d %s", S32(sequence), kPacketTypeNames[header.type]);
   }
   mAckMask <<= sequence - mLastReceivedSeq; // at most 31
   if (header.type == DataPacket)
      mAckMask |= 1;

   notifyAcknowledged(highestAck, header.ackMask, header.ackByteCount);
   if (S32(sequence - mLastAckAckSeq) > S32(WindowSize))
      mLastAckAckSeq = sequence - WindowSize;
   mHighestAckedSeq = highestAck;

   if (header.type == PingPacket)
      sendAckPacket();
   onPacketArrived();
   bool isNewData = header.type == DataPacket && sequence != mLastReceivedSeq;
   mLastReceivedSeq = sequence;
   if (isNewData)
      onPacketData(stream); // last: the data may end (delete) the connection
}

// --- recordings ----------------------------------------------------------------------------

void ConnectionProtocol::writeProtocolState(Stream* stream)
{
   for (U32 value : mReceiveSeqAtSend)
      stream->write(value);
   stream->write(mLastReceivedSeq);
   stream->write(mHighestAckedSeq);
   stream->write(mLastSentSeq);
   stream->write(mAckMask);
   stream->write(mConnectSequence);
   stream->write(mLastAckAckSeq);
   stream->write(U8(mEstablished ? 1 : 0));
}

bool ConnectionProtocol::readProtocolState(Stream* stream)
{
   for (U32& value : mReceiveSeqAtSend)
      stream->read(&value);
   stream->read(&mLastReceivedSeq);
   stream->read(&mHighestAckedSeq);
   stream->read(&mLastSentSeq);
   stream->read(&mAckMask);
   stream->read(&mConnectSequence);
   stream->read(&mLastAckAckSeq);
   U8 established;
   if (stream->read(&established))
      mEstablished = established != 0;
   return true;
}
