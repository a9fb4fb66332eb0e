// The packet header against bytes worked out by hand, and two protocol ends
// wired to each other to check acknowledgements, notifications and drops.
#include "sim/net/connectionProtocol.h"

#include "../../core/consoleCapture.h"
#include "core/bitStream.h"
#include "core/memStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// One end: records what it sends, what it is told and what it reads.
class TestProtocol : public ConnectionProtocol
{
public:
   // Copies the bytes out, because the stream belongs to the caller. The position counts whole
   // bytes, so a last byte that is partly used is included.
   void transmitPacket(BitStream* stream) override
   {
      sent.emplace_back(stream->getBuffer(), stream->getBuffer() + stream->getPosition());
   }
   void onPacketNotify(bool delivered) override { notifies.push_back(delivered); }
   void onPacketData(BitStream* stream) override { bodies.push_back(stream->readInt(8)); }
   void onPacketArrived() override { ++arrivals; }
   void onProtocolEstablished() override { ++establishments; }

   // Builds a data packet with a one-byte body.
   std::vector<U8> dataPacket(U8 body)
   {
      // Building the header takes the next send sequence, and the packet goes back to the test
      // instead of into sent. A test that throws the result away has thus lost a packet: its
      // sequence is used up, but the peer does not see it.
      U8 buffer[64] = {};
      BitStream stream(buffer, sizeof(buffer));
      buildPacketHeader(&stream, DataPacket);
      stream.writeInt(body, 8);
      return std::vector<U8>(buffer, buffer + stream.getPosition());
   }
   // Takes a copy, since the stream needs writable memory; a test can so hand in the same packet
   // twice.
   void receive(std::vector<U8> bytes)
   {
      BitStream stream(bytes.data(), S32(bytes.size()));
      receivePacket(&stream);
   }
   // Restores a state through the recorded form.
   void restore(U32 lastReceived, U32 highestAcked, U32 lastSent, U32 ackMask, U32 connectSequence,
                U32 lastAckAck)
   {
      // The six values take four bytes apiece: lastReceived at 128, highestAcked at 132, lastSent
      // at 136, ackMask at 140, connectSequence at 144 and lastAckAck at 148. Byte 152 stays 0, so
      // the restored end is not established.
      U8 bytes[153] = {};
      MemStream stream(sizeof(bytes), bytes);
      stream.setPosition(128);
      for (U32 value : {lastReceived, highestAcked, lastSent, ackMask, connectSequence, lastAckAck})
         stream.write(value);
      stream.setPosition(0);
      readProtocolState(&stream);
   }

   std::vector<std::vector<U8>> sent;
   std::vector<bool> notifies;
   std::vector<S32> bodies;
   S32 arrivals = 0;
   S32 establishments = 0;
};

// A header written field by field as the format table gives it.
std::vector<U8> header(U32 connectBit, U32 sequence, U32 ack, U32 type, U32 ackBytes, U32 mask,
                       U32 totalBytes = 8)
{
   // The fixed fields take 1 + 1 + 9 + 9 + 2 + 3 = 25 bits, and the mask follows them. With
   // totalBytes 4 just 7 bits are left for the mask, which is how a truncated packet is made.
   std::vector<U8> bytes(totalBytes, 0);
   BitStream stream(bytes.data(), S32(totalBytes));
   stream.writeFlag(true);
   stream.writeInt(S32(connectBit), 1);
   stream.writeInt(S32(sequence), 9);
   stream.writeInt(S32(ack), 9);
   stream.writeInt(S32(type), 2);
   stream.writeInt(S32(ackBytes), 3);
   if (ackBytes)
      stream.writeInt(S32(mask), S32(ackBytes * 8));
   return bytes;
}

TEST(ConnectionProtocolHeader, FirstDataHeaderMatchesTheLayout)
{
   TestProtocol p;
   p.setConnectSequence(1);
   U8 bytes[8] = {};
   BitStream stream(bytes, 8);
   p.buildPacketHeader(&stream, ConnectionProtocol::DataPacket);
   // flag 1, connect bit 1, sequence 1, received 0, type 0, no mask bytes.
   EXPECT_EQ(25, stream.getCurPos());
   // The flag, the connect bit and the lowest sequence bit fill bits 0 to 2, which gives 0x07.
   EXPECT_EQ((std::vector<U8>{0x07, 0x00, 0x00, 0x00}), std::vector<U8>(bytes, bytes + 4));
   EXPECT_EQ(1u, p.getLastSendSequence());
}

TEST(ConnectionProtocolHeader, PingHeaderCarriesTheMaskBytes)
{
   TestProtocol p;
   // Received 5 against a lastAckAck of 0 leaves five sequences to report, which fit into one mask
   // byte.
   p.restore(5, 0, 3, 0x15, 0, 0);
   U8 bytes[8] = {};
   BitStream stream(bytes, 8);
   p.buildPacketHeader(&stream, ConnectionProtocol::PingPacket);
   // sequence 3 at bit 2, received 5 at 11, type 1 at 20, count 1 at 22, mask at 25.
   EXPECT_EQ(33, stream.getCurPos());
   // Byte 0 is 1 + (3 << 2) = 0x0D, byte 1 is 5 << 3 = 0x28, byte 2 is (1 << 4) + (1 << 6) = 0x50
   // for type and count, and byte 3 is 0x15 << 1 = 0x2A.
   EXPECT_EQ((std::vector<U8>{0x0D, 0x28, 0x50, 0x2A, 0x00}), std::vector<U8>(bytes, bytes + 5));
   EXPECT_EQ(3u, p.getLastSendSequence());
}

TEST(ConnectionProtocolHeader, RecordedStateHasItsFixedLayout)
{
   TestProtocol p;
   p.restore(7, 6, 9, 0xAB, 3, 2);
   U8 bytes[160] = {};
   MemStream stream(sizeof(bytes), bytes);
   p.writeProtocolState(&stream);
   EXPECT_EQ(153u, stream.getPosition());
   EXPECT_EQ(7, bytes[128]);
   EXPECT_EQ(0xAB, bytes[140]);
   EXPECT_EQ(2, bytes[148]);
   EXPECT_EQ(0, bytes[152]); // not established
}

// --- two ends ------------------------------------------------------------------------------

TEST(ConnectionProtocolAcks, TwoDataPacketsInOrderFillTheMask)
{
   TestProtocol a, b;
   b.receive(a.dataPacket(10));
   b.receive(a.dataPacket(11));
   // The newest packet is bit 0 and older ones move up, so bit 1 now stands for the first packet.
   EXPECT_EQ(0b11u, b.getAckMask());
   EXPECT_EQ(2u, b.getLastReceivedSequence());
   EXPECT_EQ((std::vector<S32>{10, 11}), b.bodies);
   EXPECT_EQ(2, b.arrivals);
}

TEST(ConnectionProtocolAcks, AGapIsLoggedAndLeftAsZeroBits)
{
   TestProtocol a, b;
   b.receive(a.dataPacket(1));
   for (S32 i = 0; i < 3; ++i)
      a.dataPacket(0); // lost
   std::vector<U8> fifth = a.dataPacket(5);
   Con::evaluate("DNetSetLogging(true);");
   ConsoleCapture console;
   b.receive(fifth);
   // The switch is static and would stay on for later tests.
   Con::evaluate("DNetSetLogging(0);");
   EXPECT_FALSE(ConnectionProtocol::isLogging());
   std::vector<std::string> lines;
   for (const auto& line : console.all())
      lines.push_back(line.second);
   EXPECT_EQ((std::vector<std::string>{"Not recv 2", "Not recv 3", "Not recv 4", "Recv 5 DataPacket"}), lines);
   // Packet 5 is bit 0, the lost 4, 3 and 2 are bits 1 to 3, and packet 1 has moved up to bit 4.
   EXPECT_EQ(0b10001u, b.getAckMask());
}

TEST(ConnectionProtocolAcks, NotificationsComeInSendOrder)
{
   TestProtocol a, b;
   std::vector<U8> first = a.dataPacket(1);
   a.dataPacket(2); // lost
   std::vector<U8> third = a.dataPacket(3);
   b.receive(first);
   b.receive(third);
   // One packet from b settles all three: it names 3 as the last received, and its mask 0b101
   // shows 2 as lost. The loss is reported in its place between the two deliveries.
   a.receive(b.dataPacket(9));
   EXPECT_EQ((std::vector<bool>{true, false, true}), a.notifies);
   EXPECT_EQ(3u, a.getHighestAckedSequence());
   EXPECT_EQ(1, a.establishments);
   // A later acknowledgement reports only what is new; establishment stays once.
   b.receive(a.dataPacket(4));
   a.receive(b.dataPacket(10));
   EXPECT_EQ((std::vector<bool>{true, false, true, true}), a.notifies);
   EXPECT_EQ(1, a.establishments);
   EXPECT_TRUE(a.isEstablished());
}

TEST(ConnectionProtocolAcks, PingIsAnsweredWithAnAckOfTheSameSequence)
{
   TestProtocol a, b;
   b.receive(a.dataPacket(1));
   b.receive(a.dataPacket(2));
   a.sendPingPacket();
   ASSERT_EQ(1u, a.sent.size());
   b.receive(a.sent[0]);
   ASSERT_EQ(1u, b.sent.size());
   BitStream ack(b.sent[0].data(), S32(b.sent[0].size()));
   // Skips the flag and the connect bit, so that the next read starts at the sequence field.
   ack.readInt(2);
   EXPECT_EQ(0, ack.readInt(9)); // b has sent no data packet
   EXPECT_EQ(2, ack.readInt(9)); // a's last data packet
   EXPECT_EQ(S32(ConnectionProtocol::AckPacket), ack.readInt(2));
   EXPECT_EQ(2u, a.getLastSendSequence()); // pings do not count
}

TEST(ConnectionProtocolAcks, DuplicateDataIsAcknowledgedButReadOnce)
{
   TestProtocol a, b;
   std::vector<U8> packet = a.dataPacket(7);
   b.receive(packet);
   b.receive(packet);
   // The second copy still counts as an arrival, but it changes neither the bodies nor the mask.
   EXPECT_EQ((std::vector<S32>{7}), b.bodies);
   EXPECT_EQ(2, b.arrivals);
   EXPECT_EQ(1u, b.getAckMask());
}

TEST(ConnectionProtocolAcks, WindowFullAtThirtyUnacknowledged)
{
   TestProtocol p;
   // 39 - 10 = 29 packets are open, one below the limit; 40 - 10 = 30 reaches it.
   p.restore(0, 10, 39, 0, 0, 0);
   EXPECT_FALSE(p.isWindowFull());
   p.restore(0, 10, 40, 0, 0, 0);
   EXPECT_TRUE(p.isWindowFull());
}

// --- the window ------------------------------------------------------------------------------

TEST(ConnectionProtocolWindow, SequencesWidenAcrossTheNineBitWrap)
{
   TestProtocol p;
   p.restore(510, 0, 0, 0, 0, 500);
   // Nine bits hold values up to 511. As 5 lies below 510, it is read as 5 + 512 = 517, which is 7
   // ahead of the last one.
   p.receive(header(0, 5, 0, ConnectionProtocol::DataPacket, 0, 0));
   EXPECT_EQ(517u, p.getLastReceivedSequence());
   EXPECT_EQ(1, p.arrivals);
}

TEST(ConnectionProtocolWindow, ThirtyOneAheadIsAcceptedThirtyTwoIsNot)
{
   TestProtocol p;
   p.restore(100, 0, 0, 0, 0, 90);
   // 132 is 32 ahead of 100 and is dropped without moving the window, so 131 is still measured
   // from 100 and passes at 31 ahead.
   p.receive(header(0, 132, 0, ConnectionProtocol::DataPacket, 0, 0));
   EXPECT_EQ(100u, p.getLastReceivedSequence());
   EXPECT_EQ(0, p.arrivals);
   p.receive(header(0, 131, 0, ConnectionProtocol::DataPacket, 0, 0));
   EXPECT_EQ(131u, p.getLastReceivedSequence());
}

TEST(ConnectionProtocolWindow, LastAckAckFollowsTheReceivedSequence)
{
   TestProtocol p;
   // The restored lastAckAck of 100 is already 39 behind. Receiving 140 brings it up to 140 - 32 =
   // 108, so that the span to report stays within 32 sequences.
   p.restore(139, 0, 0, 0, 0, 100);
   p.receive(header(0, 140 & 511, 0, ConnectionProtocol::DataPacket, 0, 0));
   EXPECT_EQ(108u, p.getLastAckAckSequence());
   U8 bytes[16] = {};
   BitStream stream(bytes, 16);
   p.buildPacketHeader(&stream, ConnectionProtocol::AckPacket);
   // The mask byte count sits at bit 22. The 32 sequences after 108 up to 140 need 32 bits, so the
   // count is 4; the next test shows that 5 is refused.
   stream.setCurPos(22);
   EXPECT_EQ(4, stream.readInt(3));
}

TEST(ConnectionProtocolWindow, BadHeadersVanishWithoutAStateChange)
{
   struct Case
   {
      const char* what;
      std::vector<U8> bytes;
   };
   // These meet an end with connect sequence 0 that last sent 3, which makes connect bit 1 foreign
   // and an acknowledgement of 4 impossible. The truncated packet promises 32 mask bits and has
   // room for 7.
   const Case cases[] = {
      {"other connection", header(1, 1, 0, 0, 0, 0)},
      {"five mask bytes", header(0, 1, 0, 0, 5, 0)},
      {"type 3", header(0, 1, 0, 3, 0, 0)},
      {"acknowledges unsent", header(0, 1, 4, 0, 0, 0)},
      {"truncated mask", header(0, 1, 0, 0, 4, 0xFFFFFFFF, 4)},
      {"empty", {}},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      TestProtocol p;
      p.restore(0, 0, 3, 0, 0, 0);
      p.receive(c.bytes);
      EXPECT_EQ(0u, p.getLastReceivedSequence());
      EXPECT_EQ(0u, p.getAckMask());
      EXPECT_EQ(0, p.arrivals);
      EXPECT_TRUE(p.notifies.empty());
      EXPECT_TRUE(p.bodies.empty());
   }
}
} // namespace
