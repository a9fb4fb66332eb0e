/*
 * Pins down the byte form of platform events by comparing encodeEvent's output with byte lists
 * written by hand, and by feeding good and bad records to decodeEvent. A record opens with a
 * 16-bit type and a 16-bit size that counts the whole record, header included, with the low byte
 * first. The size has to agree with both the type and the number of bytes given, or the record is
 * refused.
 */
#include "platform/event.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// Keeps only the bytes that encodeEvent reports as written, so comparing vectors checks the length
// as well.
std::vector<U8> encode(const Event& event)
{
   U8 bytes[MaxEventSize];
   U32 size = encodeEvent(event, bytes);
   return std::vector<U8>(bytes, bytes + size);
}
} // namespace

TEST(EventLayout, InputEventMatchesHandWrittenBytes)
{
   InputEvent e;
   e.deviceInst = 0x01020304;
   e.fValue = 1.0f; // 0x3F800000
   e.deviceType = KeyboardDeviceType;
   e.objType = SI_KEY;
   e.ascii = 'a';
   e.objInst = 0x1E;
   e.action = SI_MAKE;
   e.modifier = SI_LSHIFT | SI_RALT;
   const std::vector<U8> expected = {
      0x00, 0x00, 24, 0x00,   // type 0, size 24
      0x04, 0x03, 0x02, 0x01, // deviceInst
      0x00, 0x00, 0x80, 0x3F, // fValue
      0x02, 0x00, 0x0A, 0x00, // deviceType, objType
      0x61, 0x00, 0x1E, 0x00, // ascii, objInst
      0x01, 0x21, 0x00, 0x00, // action, modifier, padding
   };
   EXPECT_EQ(expected, encode(e));

   EventBuffer decoded;
   ASSERT_TRUE(decodeEvent(expected.data(), U32(expected.size()), decoded));
   EXPECT_EQ(InputEventType, decoded.header.type);
   EXPECT_EQ(0x01020304u, decoded.input.deviceInst);
   EXPECT_EQ(1.0f, decoded.input.fValue);
   EXPECT_EQ(0x1E, decoded.input.objInst);
   EXPECT_EQ(0x21, decoded.input.modifier);
}

TEST(EventLayout, PacketAndTimeEventsMatchHandWrittenBytes)
{
   PacketReceiveEvent p;
   p.sourceAddress.type = NetAddress::IPAddress;
   const U8 ip[4] = {127, 0, 0, 1};
   std::memcpy(p.sourceAddress.netNum, ip, 4);
   p.sourceAddress.port = 28000; // 0x6D60
   p.data[0] = 0xAB;
   p.data[1] = 0xCD;
   // The size covers the 4-byte header, 16 bytes of address and the 2 data bytes set above; the
   // rest of the data array stays out of the record.
   p.size = 22;
   const std::vector<U8> packet = {
      0x02, 0x00, 22, 0x00, 0, 0, 0, 0, 127, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0x60, 0x6D, 0xAB, 0xCD,
   };
   EXPECT_EQ(packet, encode(p));

   TimeEvent t;
   t.elapsedTime = 1000;
   EXPECT_EQ((std::vector<U8>{3, 0, 8, 0, 0xE8, 0x03, 0, 0}), encode(t));
}

TEST(EventLayout, ConsoleEventCarriesTerminatedText)
{
   ConsoleEvent c;
   // Setting the text also sets the size: header 4, text 8 and terminator 1 make 13.
   c.setText("echo(1);");
   EXPECT_EQ(4 + 8 + 1, c.size);
   std::vector<U8> bytes = encode(c);
   ASSERT_EQ(13u, bytes.size());
   EXPECT_EQ(0, bytes.back());
   EXPECT_EQ(0, std::memcmp(bytes.data() + 4, "echo(1);", 8));

   // A recorded text without its terminator is cut at the event's end.
   bytes.back() = 'x';
   EventBuffer decoded;
   ASSERT_TRUE(decodeEvent(bytes.data(), U32(bytes.size()), decoded));
   EXPECT_STREQ("echo(1);", decoded.console.data);
}

TEST(EventLayout, MalformedRecordsAreRefused)
{
   // Each row breaks one rule. The third has a type of its own but claims 8 bytes where only 4 are
   // given.
   struct Case
   {
      const char* what;
      std::vector<U8> bytes;
   } cases[] = {
      {"size below 4", {3, 0, 3, 0}},
      {"time event of the wrong size", {3, 0, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"recorded size differs from the bytes", {4, 0, 8, 0}},
      {"unknown type", {9, 0, 4, 0}},
      {"packet shorter than its header", {2, 0, 8, 0, 0, 0, 0, 0}},
   };
   for (const Case& c : cases)
   {
      EventBuffer decoded;
      EXPECT_FALSE(decodeEvent(c.bytes.data(), U32(c.bytes.size()), decoded)) << c.what;
   }
   TimeEvent badSize;
   badSize.size = 5;
   U8 out[MaxEventSize];
   // Encoding checks the size too: a time event takes 8 bytes, so 5 is refused with a result of 0.
   EXPECT_EQ(0u, encodeEvent(badSize, out));
}
