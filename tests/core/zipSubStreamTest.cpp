// The inflating member stream over raw deflate data placed inside a larger
// inner stream: whole and piecewise reads, the member's end, positioning, and
// corrupt or truncated data that must fail rather than hang.
#include "core/zip/zipSubStream.h"

#include "core/memStream.h"
#include "resTestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
// Text that compresses to several 4096-byte input blocks: pseudo-random
// letters (seeded, so every run sees the same bytes).
std::string memberText(U32 size)
{
   std::mt19937 random(1234);
   std::string text(size, ' ');
   for (char& c : text)
      c = char('a' + random() % 26);
   return text;
}

// An inner stream of "HEAD" + compressed data (+ "TAIL"), with a member
// stream attached at the data.
struct Member
{
   std::string inner;
   MemStream innerStream;
   ZipSubRStream stream;

   Member(const std::string& compressed, U32 uncompressedSize, bool tail = true)
      : inner("HEAD" + compressed + (tail ? "TAIL" : "")),
        innerStream(U32(inner.size()), inner.data(), true, false)
   {
      innerStream.setPosition(4);
      stream.attachStream(&innerStream);
      stream.setUncompressedSize(uncompressedSize);
   }
};

std::string readPiecewise(Stream& s, U32 total, U32 piece)
{
   std::string out;
   std::vector<char> buffer(piece);
   for (U32 done = 0; done < total; done += piece)
   {
      U32 n = std::min(piece, total - done);
      EXPECT_TRUE(s.readBytes(n, buffer.data())) << "at " << done << " piece " << piece;
      out.append(buffer.data(), n);
   }
   return out;
}
} // namespace

TEST(ZipSubRStream, StartsClosedAndReadsOnly)
{
   ZipSubRStream s;
   char c;
   EXPECT_EQ(Stream::Closed, s.getStatus());
   EXPECT_FALSE(s.readBytes(1, &c));
   EXPECT_FALSE(s.attachStream(nullptr));
   EXPECT_TRUE(s.hasCapability(Stream::CanRead));
   EXPECT_TRUE(s.hasCapability(Stream::CanPosition));
   EXPECT_FALSE(s.hasCapability(Stream::CanWrite));
   EXPECT_FALSE(s.writeBytes(1, &c));
}

TEST(ZipSubRStream, ReadsTheMemberInAnyPieceSize)
{
   const std::string text = memberText(30000);
   const std::string compressed = rawDeflate(text);
   ASSERT_GT(compressed.size(), 2u * ZipSubRStream::InputBufferSize);
   for (U32 piece : {1u, 7u, 2048u, 4096u, 5000u, 30000u})
   {
      Member m(compressed, U32(text.size()));
      ASSERT_EQ(Stream::Ok, m.stream.getStatus());
      EXPECT_EQ(text.size(), m.stream.getStreamSize());
      EXPECT_EQ(text, readPiecewise(m.stream, U32(text.size()), piece)) << piece;
      EXPECT_EQ(text.size(), m.stream.getPosition());
   }
}

// A read past the member's end delivers what is left and says so; reading at
// the end keeps failing instead of claiming success with nothing read.
TEST(ZipSubRStream, EndOfMemberIsReportedAsEndOfStream)
{
   const std::string text = memberText(100);
   Member m(rawDeflate(text), 100);
   char buffer[150] = {};
   EXPECT_FALSE(m.stream.readBytes(150, buffer));
   EXPECT_EQ(Stream::EndOfStream, m.stream.getStatus());
   EXPECT_EQ(text, std::string(buffer, 100));
   EXPECT_EQ(100u, m.stream.getPosition());
   EXPECT_FALSE(m.stream.readBytes(1, buffer));
   EXPECT_EQ(Stream::EndOfStream, m.stream.getStatus());
   EXPECT_TRUE(m.stream.readBytes(0, buffer));
}

TEST(ZipSubRStream, ExactReadToTheEndSucceeds)
{
   const std::string text = memberText(5000);
   Member m(rawDeflate(text), 5000);
   std::string out(5000, '\0');
   EXPECT_TRUE(m.stream.readBytes(5000, out.data()));
   EXPECT_EQ(text, out);
   char c;
   EXPECT_FALSE(m.stream.readBytes(1, &c));
   EXPECT_EQ(Stream::EndOfStream, m.stream.getStatus());
}

TEST(ZipSubRStream, PositioningRestartsOrSkips)
{
   const std::string text = memberText(20000);
   Member m(rawDeflate(text), 20000);
   char buffer[16];
   ASSERT_TRUE(m.stream.readBytes(16, buffer));
   // Forward, backward, back to the start, and the end itself.
   for (U32 target : {12345u, 3000u, 0u, 19990u, 16u})
   {
      ASSERT_TRUE(m.stream.setPosition(target)) << target;
      EXPECT_EQ(target, m.stream.getPosition());
      ASSERT_TRUE(m.stream.readBytes(10, buffer)) << target;
      EXPECT_EQ(text.substr(target, 10), std::string(buffer, 10)) << target;
   }
   EXPECT_TRUE(m.stream.setPosition(20000));
   EXPECT_FALSE(m.stream.setPosition(20001));
}

TEST(ZipSubRStream, SetPositionZeroAfterTheEndReadsAgain)
{
   const std::string text = memberText(300);
   Member m(rawDeflate(text), 300);
   std::string out(400, '\0');
   EXPECT_FALSE(m.stream.readBytes(400, out.data()));
   ASSERT_TRUE(m.stream.setPosition(0));
   EXPECT_EQ(Stream::Ok, m.stream.getStatus());
   char first[8];
   ASSERT_TRUE(m.stream.readBytes(8, first));
   EXPECT_EQ(text.substr(0, 8), std::string(first, 8));
}

// Each case must end the read with IOError, in one call, without looping.
TEST(ZipSubRStream, CorruptOrShortDataFailsTheRead)
{
   const std::string text = memberText(20000);
   const std::string good = rawDeflate(text);
   std::string flipped = good;
   for (size_t i = 100; i < 140; ++i)
      flipped[i] = char(~flipped[i]);
   struct Case
   {
      const char* what;
      std::string compressed;
      U32 size;
   } cases[] = {
      {"invalid block type", std::string(64, '\xFF'), 20000},
      {"flipped bytes", flipped, 20000},
      {"cut in half", good.substr(0, good.size() / 2), 20000},
      {"data shorter than the size", rawDeflate(text.substr(0, 500)), 20000},
   };
   for (const Case& c : cases)
   {
      // No tail, so a cut member meets the inner stream's end.
      Member m(c.compressed, c.size, false);
      std::string out(c.size, '\0');
      EXPECT_FALSE(m.stream.readBytes(c.size, out.data())) << c.what;
      EXPECT_EQ(Stream::IOError, m.stream.getStatus()) << c.what;
      EXPECT_FALSE(m.stream.readBytes(1, out.data())) << c.what;
   }
}

TEST(ZipSubRStream, DetachClosesAndForgetsTheInnerStream)
{
   const std::string text = memberText(100);
   Member m(rawDeflate(text), 100);
   EXPECT_EQ(&m.innerStream, m.stream.getStream());
   m.stream.detachStream();
   EXPECT_EQ(nullptr, m.stream.getStream());
   EXPECT_EQ(Stream::Closed, m.stream.getStatus());
   EXPECT_EQ(0u, m.stream.getStreamSize());
   EXPECT_FALSE(m.stream.setPosition(0));
}
