// ConnectionProtocol: the packet layer under every game connection. Each
// datagram a connection sends starts with a bit-packed header that numbers
// the packet, acknowledges what the peer sent and says whether the packet
// carries data, is a keep-alive ping or a bare acknowledgement. From the
// acknowledgements the layer tells the connection, strictly in send order,
// whether each packet it sent arrived (`onPacketNotify`). It never resends:
// the connection re-queues what a lost packet carried.
//
// Header, least significant bit first (see BitStream):
//
//   bits  field
//   1     game-packet flag, always 1 (the net interface routes on it)
//   1     connectSequence & 1
//   9     lastSentSeq (after a data packet's increment)
//   9     lastReceivedSeq, low 9 bits
//   2     packet type: 0 data, 1 ping, 2 ack (3 is invalid)
//   3     ackByteCount = (lastReceivedSeq - lastAckAckSeq + 7) / 8, at most 4
//   8 x ackByteCount   low bits of ackMask (bit n: peer packet lastReceivedSeq - n
//                      arrived as data)
//
// Sequence numbers are kept full width and travel as 9 bits; at most 32
// packets are in flight. A header that does not fit the window, acknowledges
// an unsent packet or carries a bad type or count is dropped without any
// state change. Main thread only.
#pragma once

#include "platform/types.h"

class BitStream;
class Stream;

class ConnectionProtocol
{
public:
   enum PacketType : U32
   {
      DataPacket = 0,
      PingPacket = 1,
      AckPacket = 2,
      InvalidPacketType = 3,
   };

   // The window of packets in flight and the width of sequence numbers.
   static constexpr U32 WindowSize = 32;
   static constexpr U32 SequenceBits = 9;
   // Data packets stop while this many are unacknowledged.
   static constexpr U32 WindowFullCount = 30;
   // The longest header: 25 bits of fields and all four mask bytes.
   static constexpr U32 MaxHeaderBits = 25 + WindowSize;

   ConnectionProtocol();
   virtual ~ConnectionProtocol() = default;

   // Recording state: the 32 receiveSeqAtSend words, lastReceivedSeq,
   // highestAckedSeq, lastSentSeq, ackMask, connectSequence, lastAckAckSeq
   // (U32 each, little-endian), then established as one byte.
   virtual void writeProtocolState(Stream* stream);
   virtual bool readProtocolState(Stream* stream);
   // Processes one datagram's header and hands a data packet's body on.
   virtual void receivePacket(BitStream* stream);
   // Sends the bytes written to the stream (the connection's job).
   virtual void transmitPacket(BitStream* stream) = 0;
   virtual void onPacketArrived() {}
   virtual void onProtocolEstablished() {}
   // One call per sent packet, in send order.
   virtual void onPacketNotify(bool delivered) = 0;
   // The stream is positioned after the header.
   virtual void onPacketData(BitStream* stream) = 0;

   void buildPacketHeader(BitStream* stream, PacketType packetType = DataPacket);
   void sendPingPacket();
   void sendAckPacket();
   bool isWindowFull() const { return mLastSentSeq - mHighestAckedSeq >= WindowFullCount; }

   U32 getConnectSequence() const { return mConnectSequence; }
   void setConnectSequence(U32 sequence) { mConnectSequence = sequence; }
   bool isEstablished() const { return mEstablished; }
   U32 getLastSendSequence() const { return mLastSentSeq; }
   U32 getLastReceivedSequence() const { return mLastReceivedSeq; }
   U32 getHighestAckedSequence() const { return mHighestAckedSeq; }
   U32 getAckMask() const { return mAckMask; }
   U32 getLastAckAckSequence() const { return mLastAckAckSeq; }

   // The protocol log ("build hdr", "Recv", "Ack" ... lines) for all
   // connections; the script function DNetSetLogging(bool) switches it.
   static void setLogging(bool on) { smLogging = on; }
   static bool isLogging() { return smLogging; }

private:
   // The header fields as read, before any state changes.
   struct Header
   {
      U32 connectSeqBit;
      U32 sequence;
      U32 highestAck;
      U32 type;
      U32 ackByteCount;
      U32 ackMask;
   };
   bool readHeader(BitStream* stream, Header* header) const;
   void notifyAcknowledged(U32 highestAck, U32 ackMask, U32 ackByteCount);
   void sendControlPacket(PacketType type);

   U32 mReceiveSeqAtSend[WindowSize];
   U32 mLastReceivedSeq = 0;
   U32 mHighestAckedSeq = 0;
   U32 mLastSentSeq = 0;
   U32 mAckMask = 0;
   U32 mConnectSequence = 0;
   U32 mLastAckAckSeq = 0;
   bool mEstablished = false;

   static bool smLogging;
};

// Traffic statistics of the connections, bound to the console variables
// Stats::netBitsSent, Stats::netBitsReceived and Stats::netGhostUpdates:
// the byte size of the stream of the last packet sent and received, and a
// count of ghost updates read.
namespace NetStats
{
extern S32 bitsSent;
extern S32 bitsReceived;
extern S32 ghostUpdates;
} // namespace NetStats

