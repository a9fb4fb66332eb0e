/*
 * Checks message framing over a real socket pair: the seven-byte header, the body limit, the field
 * encodings and the blobs. A probe type is registered before each test and removed after it, and
 * its pack and unpack run functions supplied by the test. Send tests compare the bytes that reach
 * the peer; receive tests feed bytes by hand and let NetworkMessage::receive build the probe and
 * run the reader. The reader is therefore shared static state that must be set before receiving.
 * Several error tests then receive another frame to show that the stream is still aligned.
 */
#include "stormgild/gameserver/wire/bufferStream.h"
#include "stormgild/gameserver/wire/networkMessage.h"
#include "stormgild/gameserver/wire/networkStream.h"
#include "stormgild/utility/exception.h"

#include "../../exceptionText.h"

#include "../../../core/consoleCapture.h"
#include "../socketPair.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace Thaumarchs::GameServer;
using Bytes = std::vector<U8>;

namespace
{
// A message whose body the test decides: pack writes what `packer` writes,
// unpack runs the test's `reader` over the received body.
class ProbeMessage : public NetworkMessage
{
public:
   static constexpr U8 Type = 200;
   ProbeMessage() : NetworkMessage(Type) {}
   void pack(BufferStream& body) const override
   {
      // Without a packer the body stays empty; calling an empty std::function would throw.
      if (packer)
         packer(body);
   }
   void unpack(NetworkStream& stream) override
   {
      // With no reader set, the body is left unread and the receiver has to skip it.
      if (reader())
         reader()(stream);
   }
   // Static because receive creates the message itself, so a test has no instance to set up
   // beforehand. It returns a reference, so tests assign through the call. packer can be an
   // ordinary member since tests build the messages they send.
   static std::function<void(NetworkStream&)>& reader()
   {
      static std::function<void(NetworkStream&)> current;
      return current;
   }
   std::function<void(BufferStream&)> packer;
};

// A frame of the probe type around body; the header layout itself is checked
// byte by byte in SendWritesHeaderAndFieldsBigEndian.
Bytes probeFrame(const Bytes& body)
{
   U32 n = U32(body.size());
   Bytes frame = {0x00, 0x21, ProbeMessage::Type, U8(n >> 24), U8(n >> 16), U8(n >> 8), U8(n)};
   frame.insert(frame.end(), body.begin(), body.end());
   return frame;
}

// GoogleTest builds a new fixture for each test, so every test starts with a fresh socket pair and
// no bytes left from another.
class FrameTest : public ::testing::Test
{
protected:
   void SetUp() override
   {
      NetworkMessage::registerType(ProbeMessage::Type,
                                   [] { return std::unique_ptr<NetworkMessage>(new ProbeMessage); });
   }
   void TearDown() override
   {
      // The registration is shared by the whole process, so it is undone here. The reader is
      // dropped as well, because it may hold references to locals of the test that has just ended.
      NetworkMessage::registerType(ProbeMessage::Type, nullptr);
      ProbeMessage::reader() = nullptr;
   }

   // Receives body as a probe frame, reading it with reader.
   void receiveBody(const Bytes& body, std::function<void(NetworkStream&)> reader)
   {
      // The reader has to be in place before receive, which runs unpack before it returns.
      ProbeMessage::reader() = std::move(reader);
      pair.feed(probeFrame(body));
      std::unique_ptr<NetworkMessage> message = NetworkMessage::receive(pair.client.get());
      ASSERT_NE(nullptr, message);
      EXPECT_EQ(ProbeMessage::Type, message->getType());
   }

   SocketPair pair;
};
} // namespace

TEST_F(FrameTest, SendWritesHeaderAndFieldsBigEndian)
{
   ProbeMessage message;
   message.packer = [](BufferStream& body) {
      body.writeU8(0xAB);
      body.writeBool(true);
      body.writeU16(0x1234);
      body.writeU32(0x89ABCDEF);
      body.writeU32(U32(-2)); // an i32
      body.writeF32(1.0f);
      body.writeString("hi");
      body.writeString(static_cast<const char*>(nullptr));
      body.writeString("");
   };
   NetworkMessage::send(pair.client.get(), message);
   // The length 0x18 is the sum of the fields: 1 + 1 + 2 + 4 + 4 + 4 + 4 + 2 + 2 = 24. Null and
   // empty text give the same two zero bytes, so the receiving side cannot tell them apart.
   const Bytes expected = {
      0x00, 0x21, 200, 0x00, 0x00, 0x00, 0x18,   // magic 33, type, body length 24
      0xAB,                                      // u8
      0x01,                                      // bool
      0x12, 0x34,                                // u16
      0x89, 0xAB, 0xCD, 0xEF,                    // u32
      0xFF, 0xFF, 0xFF, 0xFE,                    // i32 -2
      0x3F, 0x80, 0x00, 0x00,                    // f32 1.0
      0x00, 0x02, 'h',  'i',                     // string "hi"
      0x00, 0x00,                                // null text
      0x00, 0x00,                                // empty text
   };
   EXPECT_EQ(expected, pair.drain());
}

TEST_F(FrameTest, BodyOfExactly30000BytesIsSentAndOneMoreIsRefused)
{
   ProbeMessage fits;
   // The temporary vector lives until the end of the full expression, so its data stays valid
   // while writeBytes runs.
   fits.packer = [](BufferStream& body) { body.writeBytes(Bytes(30000, 7).data(), 30000); };
   NetworkMessage::send(pair.client.get(), fits);
   Bytes sent = pair.drain();
   ASSERT_EQ(30007u, sent.size());
   // 30000 is 0x7530, and with the seven header bytes the peer sees 30007.
   EXPECT_EQ((Bytes{0x00, 0x21, 200, 0x00, 0x00, 0x75, 0x30}), Bytes(sent.begin(), sent.begin() + 7));

   ProbeMessage tooBig;
   tooBig.packer = [](BufferStream& body) { body.writeBytes(Bytes(30001, 7).data(), 30001); };
   EXPECT_EQ("Too big message", thrownText([&] { NetworkMessage::send(pair.client.get(), tooBig); }));
   // The size is checked before anything is written, so a refused message does not leave a partial
   // frame with the peer.
   EXPECT_TRUE(pair.drain().empty());
}

TEST_F(FrameTest, SendWithoutSocketIsRefused)
{
   ProbeMessage message;
   EXPECT_EQ("Trying to send message with NULL socket.",
             thrownText([&] { NetworkMessage::send(nullptr, message); }));
   EXPECT_EQ("Invalid socket", thrownText([&] { NetworkMessage::receive(nullptr); }));
}

TEST_F(FrameTest, StringLongerThanItsCountCanHoldIsRefused)
{
   BufferStream body;
   body.writeString(std::string(65535, 'x'));
   // 65535 is the largest value a two-byte count can hold; the count itself adds two bytes.
   EXPECT_EQ(65537u, body.size());
   EXPECT_EQ("String too long for a message: 65536 bytes",
             thrownText([&] { body.writeString(std::string(65536, 'x')); }));
   // The refused string left the buffer as it was: not even its count was written.
   EXPECT_EQ(65537u, body.size());
}

TEST_F(FrameTest, WrongMagicGivesVersionMismatchAfterTwoBytes)
{
   // The magic is 0x22 instead of 0x21. This is reported as a message of type 12, not as an
   // exception, and the two bytes after the magic stay in the socket.
   pair.feed({0x00, 0x22, 0x05, 0x00});
   std::unique_ptr<NetworkMessage> message = NetworkMessage::receive(pair.client.get());
   ASSERT_NE(nullptr, message);
   EXPECT_EQ(12u, message->getType());
   EXPECT_NE(nullptr, dynamic_cast<VersionMismatchMessage*>(message.get()));
   U8 rest[2];
   // Reads from the socket itself, which shows that receive took no more than the magic.
   pair.client->readFully(rest, 2);
   EXPECT_EQ(0x05, rest[0]);
   EXPECT_EQ(0x00, rest[1]);
}

TEST_F(FrameTest, UnknownTypeIsLoggedAndSkippedByItsLength)
{
   for (U8 type : {0, 1, 32, 47})
   {
      ConsoleCapture console;
      // The three body bytes 00 21 0C look like the start of a frame of type 12. A receiver that
      // failed to skip the body would take them for the next header.
      pair.feed({0x00, 0x21, type, 0x00, 0x00, 0x00, 0x03, 0x00, 0x21, 0x0C});
      EXPECT_EQ(nullptr, NetworkMessage::receive(pair.client.get())) << int(type);
      ASSERT_EQ(1u, console.errors().size());
      EXPECT_EQ("NetworkMessage:receive(): Unknown message type " + std::to_string(type),
                console.errors()[0]);
   }
   // The skipped bodies did not become headers: the next frame reads whole.
   receiveBody({0x05}, [](NetworkStream& s) { EXPECT_EQ(5, s.readU8()); });
}

TEST_F(FrameTest, OversizeBodyIsAProtocolError)
{
   // 0x7531 is 30001, one over the limit. No body is fed, so the refusal must come from the length
   // alone; otherwise receive would wait for bytes that never arrive.
   pair.feed({0x00, 0x21, ProbeMessage::Type, 0x00, 0x00, 0x75, 0x31});
   EXPECT_EQ("Too big message", thrownText([&] { NetworkMessage::receive(pair.client.get()); }));
   // The largest u32 must be refused too. Seen as signed it would be -1 and slip under an upper
   // limit.
   pair.feed({0x00, 0x21, ProbeMessage::Type, 0xFF, 0xFF, 0xFF, 0xFF});
   EXPECT_EQ("Too big message", thrownText([&] { NetworkMessage::receive(pair.client.get()); }));
}

TEST_F(FrameTest, ReadingPastTheBodyIsAProtocolError)
{
   // Both frames are queued first, so a fourth byte is there to be read. The error shows that the
   // read is held to its own body and does not run into the next header.
   pair.feed(probeFrame({0x00, 0x00, 0x01}));
   pair.feed(probeFrame({0x09}));
   ProbeMessage::reader() = [](NetworkStream& s) { s.readU32(); };
   EXPECT_EQ("Message body too short: 4 bytes wanted, 3 left",
             thrownText([&] { NetworkMessage::receive(pair.client.get()); }));
   // The next frame still starts where it should.
   ProbeMessage::reader() = [](NetworkStream& s) { EXPECT_EQ(9, s.readU8()); };
   EXPECT_NE(nullptr, NetworkMessage::receive(pair.client.get()));
}

TEST_F(FrameTest, TruncatedFrameEndsInConnectionClosed)
{
   // The header promises eight body bytes but only two follow. Closing the peer ends the wait for
   // the other six.
   pair.feed({0x00, 0x21, ProbeMessage::Type, 0x00, 0x00, 0x00, 0x08, 0x01, 0x02});
   pair.closePeer();
   EXPECT_EQ("Connection Closed", thrownText([&] { NetworkMessage::receive(pair.client.get()); }));
}

TEST_F(FrameTest, BytesLeftUnreadAreSkippedWithAWarning)
{
   ConsoleCapture console;
   receiveBody({0x01, 0x02, 0x03}, [](NetworkStream& s) { s.readU8(); });
   // One of three bytes was read, so the warning counts two. The message is still delivered, as
   // receiveBody asserts, and the next frame starts in the right place.
   ASSERT_EQ(1u, console.warnings().size());
   EXPECT_EQ("NetworkMessage:receive(): 2 bytes of message type 200 left unread",
             console.warnings()[0]);
   receiveBody({0x04}, [](NetworkStream& s) { EXPECT_EQ(4, s.readU8()); });
}

// A colour type for readColor to fill. The wire carries only red, green and blue, and alpha comes
// out as 255.
struct Rgba
{
   Rgba(U8 r, U8 g, U8 b, U8 a) : red(r), green(g), blue(b), alpha(a) {}
   U8 red, green, blue, alpha;
};

TEST_F(FrameTest, FieldsReadFromHandWrittenBytes)
{
   const Bytes body = {
      0x02,                   // bool: only 1 is true
      0x01,                   // bool
      0xBE, 0xEF,             // u16
      0xFF, 0xFF, 0xFF, 0xF9, // i32 -7
      0x3F, 0xC0, 0x00, 0x00, // f32 1.5
      0x00, 0x00,             // string: empty
      0x00, 0x00,             // text: null
      0x00, 0x03, 'a', 0, 'b',// string with a zero inside ends there
      0x00, 0x02, 'o', 'k',   // text
      0x10, 0x20, 0x30,       // colour
   };
   receiveBody(body, [](NetworkStream& s) {
      EXPECT_FALSE(s.readBool());
      EXPECT_TRUE(s.readBool());
      EXPECT_EQ(0xBEEF, s.readU16());
      EXPECT_EQ(-7, s.readS32());
      EXPECT_EQ(1.5f, s.readF32());
      EXPECT_EQ("", s.readString());
      // A zero count gives null from readText but an empty string from readString, so callers of
      // readText must allow for null.
      EXPECT_EQ(nullptr, s.readText());
      // The value ends at the zero byte, yet all three counted bytes are consumed; otherwise the
      // text after it would not read as "ok".
      EXPECT_EQ("a", s.readString());
      std::unique_ptr<char[]> text = s.readText();
      ASSERT_NE(nullptr, text);
      EXPECT_STREQ("ok", text.get());
      Rgba colour = s.readColor<Rgba>();
      EXPECT_EQ(0x10, colour.red);
      EXPECT_EQ(0x20, colour.green);
      EXPECT_EQ(0x30, colour.blue);
      EXPECT_EQ(255, colour.alpha);
      EXPECT_EQ(0u, s.getFrameRemaining());
   });
}

TEST_F(FrameTest, CountsThatTheBodyCannotHoldAreRefused)
{
   // Two counted lists of u16 items: 2 items fit in 4 bytes, 3 do not.
   receiveBody({0x00, 0x00, 0x00, 0x02, 0, 1, 0, 2}, [](NetworkStream& s) {
      // The argument is the smallest size of one item, here two bytes. The items themselves stay
      // unread, which only brings a warning and does not fail the test.
      EXPECT_EQ(2u, s.readCount(2));
   });
   receiveBody({0x00, 0x00, 0x00, 0x03, 0, 1, 0, 2}, [](NetworkStream& s) {
      EXPECT_EQ("A list of 3 items does not fit in the message body",
                thrownText([&] { s.readCount(2); }));
   });
   receiveBody({0xFF, 0xFF, 0xFF, 0xFF}, [](NetworkStream& s) {
      EXPECT_EQ(0u, s.readSignedCount(4)); // -1: no items
   });
   // 2147483647 items of at least one byte cannot fit in a body with nothing left, so the count is
   // refused before a caller could size a list by it.
   receiveBody({0x7F, 0xFF, 0xFF, 0xFF}, [](NetworkStream& s) {
      EXPECT_THROW(s.readSignedCount(1), ProtocolException);
   });
}

// --- blobs ---------------------------------------------------------------------

namespace
{
// zlib.compress(b"Thaumarchs blob! " * 2 + b"Thaumarchs blob!", 9) in Python.
const Bytes kCompressed = {0x78, 0xDA, 0x0B, 0xC9, 0x48, 0x2C, 0xCD, 0x4D, 0x2C, 0x4A,
                           0xCE, 0x28, 0x56, 0x48, 0xCA, 0xC9, 0x4F, 0x52, 0x54, 0x08,
                           0x21, 0x24, 0x00, 0x00, 0xD3, 0xAB, 0x12, 0x11};
// Fifty characters, the 0x32 given as the uncompressed size in the tests below.
const std::string kInflated = "Thaumarchs blob! Thaumarchs blob! Thaumarchs blob!";

// Nine bytes: the magic, the stored length and the flag. With flag 1 and a length above zero, a
// u32 uncompressed size comes next, which the stored length does not include.
Bytes blobHeader(U32 length, U8 flag)
{
   return {0xF1, 0x4E, 0x5E, 0xED, U8(length >> 24), U8(length >> 16), U8(length >> 8),
           U8(length), flag};
}

Bytes concat(Bytes a, const Bytes& b)
{
   a.insert(a.end(), b.begin(), b.end());
   return a;
}
} // namespace

TEST_F(FrameTest, RawBlobKeepsItsBytesAndATerminatingZero)
{
   receiveBody(concat(blobHeader(3, 0), {'x', 'y', 'z'}), [](NetworkStream& s) {
      Blob blob = s.readBlob();
      ASSERT_EQ(3u, blob.size);
      // Compares four bytes, so the literal's own terminator also checks the zero behind the data,
      // which blob.size does not count.
      EXPECT_EQ(0, std::memcmp(blob.data.get(), "xyz", 4));
   });
}

TEST_F(FrameTest, CompressedBlobInflates)
{
   Bytes body = concat(blobHeader(U32(kCompressed.size()), 1), {0x00, 0x00, 0x00, 0x32});
   receiveBody(concat(body, kCompressed), [](NetworkStream& s) {
      Blob blob = s.readBlob();
      ASSERT_EQ(kInflated.size(), blob.size);
      EXPECT_EQ(kInflated, std::string(reinterpret_cast<char*>(blob.data.get()), blob.size));
      EXPECT_EQ(0u, s.getFrameRemaining());
   });
}

TEST_F(FrameTest, EmptyBlobReadsNineBytesWhateverItsFlag)
{
   // Flag 1 would normally bring an uncompressed size, but with length 0 none follows: 0x42 is
   // already the next field.
   receiveBody(concat(blobHeader(0, 1), {0x42}), [](NetworkStream& s) {
      Blob blob = s.readBlob();
      EXPECT_EQ(0u, blob.size);
      EXPECT_EQ(nullptr, blob.data);
      EXPECT_EQ(0x42, s.readU8());
   });
}

TEST_F(FrameTest, CorruptZlibDataGivesAnEmptyBlob)
{
   Bytes corrupt = kCompressed;
   corrupt[5] ^= 0xFF;
   corrupt[0] = 0x00; // not a zlib header at all
   Bytes body = concat(blobHeader(U32(corrupt.size()), 1), {0x00, 0x00, 0x00, 0x32});
   // Bad compressed data gives size 0 instead of an exception, and its bytes are still consumed,
   // so fields after the blob would be read from the right place.
   receiveBody(concat(body, corrupt), [](NetworkStream& s) {
      Blob blob = s.readBlob();
      EXPECT_EQ(0u, blob.size);
      EXPECT_EQ(0u, s.getFrameRemaining());
   });
}

TEST_F(FrameTest, WrongBlobMagicIsLoggedAndThrown)
{
   ConsoleCapture console;
   receiveBody({0xF1, 0x4E, 0x5E, 0xEE, 0, 0, 0, 0, 0}, [](NetworkStream& s) {
      EXPECT_EQ("Magic number is incorrect!", thrownText([&] { s.readBlob(); }));
   });
   ASSERT_EQ(1u, console.errors().size());
   // The wrong magic 0xF14E5EEE is logged as a signed number: 4048445166 - 4294967296 =
   // -246522130.
   EXPECT_EQ("MAGIC NUMBER: -246522130", console.errors()[0]);
}

TEST_F(FrameTest, BlobSizesBeyondTheFrameOrTheCapAreRefused)
{
   // In the third case the four stored bytes do fit, and only the size they claim to inflate to is
   // refused. The last case reports the cap although no data follows at all, so the cap is checked
   // before the fit.
   struct Case
   {
      Bytes body;
      const char* error;
   } cases[] = {
      // raw length larger than the bytes left
      {concat(blobHeader(100, 0), {1, 2, 3}), "A blob of 100 bytes does not fit"},
      // compressed length larger than the bytes left
      {concat(blobHeader(100, 1), {0, 0, 0, 8, 1, 2}), "A blob of 100 bytes does not fit"},
      // an uncompressed size that would wrap or exhaust memory
      {concat(blobHeader(4, 1), {0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4}), "Blob too large: 4294967295"},
      // a stored length over the cap
      {blobHeader(0xFFFFFFFF, 0), "Blob too large: 4294967295"},
   };
   for (const Case& c : cases)
      receiveBody(c.body, [&](NetworkStream& s) {
         // The exception is caught inside the reader, so receive finishes normally and skips what
         // is left, and the next case can use the same socket pair.
         std::string text = thrownText([&] { s.readBlob(); });
         // rfind with position 0 returns 0 only if the text begins with the expected words;
         // whatever follows them is left open.
         EXPECT_EQ(0u, text.rfind(c.error, 0)) << text;
      });
}
