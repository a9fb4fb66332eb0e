// Configuration chunks: entries by name, the stored payload against the
// fixtures of tools/makeAtlasPayloads.py, the order reversal of a read, and
// damaged payloads refused.
#include "atlas/resource/atlasConfigChunk.h"

#include "../core/consoleCapture.h"
#include "atlasPayTestSupport.h"
#include "core/memStream.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
std::vector<std::pair<std::string, std::string>> entries(const AtlasConfigChunk& chunk)
{
   std::vector<std::pair<std::string, std::string>> out;
   for (const AtlasConfigChunk::Entry* e = chunk.getEntries(); e; e = e->next)
      out.emplace_back(e->name, e->value);
   return out;
}

std::vector<U8> written(AtlasConfigChunk& chunk)
{
   MemStream stream(1 << 16);
   EXPECT_TRUE(chunk.write(stream));
   const U8* base = static_cast<const U8*>(stream.getBuffer());
   return std::vector<U8>(base, base + stream.getPosition());
}

bool readBytes(AtlasConfigChunk& chunk, std::vector<U8>& bytes)
{
   MemStream stream(U32(bytes.size()), bytes.data());
   return chunk.read(stream) && stream.getPosition() == bytes.size();
}

TEST(AtlasConfigChunk, SetEntryReplacesTheSameNameAndGetEntryIgnoresCase)
{
   AtlasConfigChunk chunk;
   chunk.setEntry("type", "blender");
   chunk.setEntry("type", "unique");
   ASSERT_EQ(1u, chunk.getEntryCount());
   const char* value = nullptr;
   ASSERT_TRUE(chunk.getEntry("TYPE", value));
   EXPECT_STREQ("unique", value);
   // Names are kept case-sensitively: the capitalised name is a second entry.
   chunk.setEntry("Type", "other");
   EXPECT_EQ(2u, chunk.getEntryCount());
   EXPECT_FALSE(chunk.getEntry("kind", value));
}

TEST(AtlasConfigChunk, EntriesWrittenInListOrderReadBackReversed)
{
   // The fixture: a = 1, b = two, c = drei in the file's order.
   std::vector<U8> bytes = payloadFixture("config_abc.bin");
   AtlasConfigChunk chunk;
   ASSERT_TRUE(readBytes(chunk, bytes));
   const std::vector<std::pair<std::string, std::string>> reversed = {
       {"c", "drei"}, {"b", "two"}, {"a", "1"}};
   EXPECT_EQ(reversed, entries(chunk));
   // Written again it is written c, b, a; read back that is a, b, c again.
   std::vector<U8> again = written(chunk);
   AtlasConfigChunk back;
   ASSERT_TRUE(readBytes(back, again));
   const std::vector<std::pair<std::string, std::string>> inOrder = {
       {"a", "1"}, {"b", "two"}, {"c", "drei"}};
   EXPECT_EQ(inOrder, entries(back));
   // A chunk with a, b, c set (c newest) writes c, b, a.
   AtlasConfigChunk made;
   made.setEntry("a", "1"), made.setEntry("b", "two"), made.setEntry("c", "drei");
   std::vector<U8> mine = written(made);
   AtlasConfigChunk fromMine;
   ASSERT_TRUE(readBytes(fromMine, mine));
   EXPECT_EQ(inOrder, entries(fromMine));
   // Byte for byte: entries set c, b, a (a newest) are written as the fixture.
   AtlasConfigChunk ordered;
   ordered.setEntry("c", "drei"), ordered.setEntry("b", "two"), ordered.setEntry("a", "1");
   EXPECT_EQ(bytes, written(ordered));
}

TEST(AtlasConfigChunk, AStoredNameTwiceKeepsOneEntry)
{
   std::vector<U8> bytes = payloadFixture("config_type.bin"); // "type" twice
   AtlasConfigChunk chunk;
   ASSERT_TRUE(readBytes(chunk, bytes));
   ASSERT_EQ(1u, chunk.getEntryCount());
   EXPECT_STREQ("unique", chunk.getEntries()->value);
   // Setting it twice through the chunk keeps one.
   AtlasConfigChunk once;
   once.setEntry("type", "blender");
   once.setEntry("type", "unique");
   std::vector<U8> out = written(once);
   const U8 expected[] = {0, 0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0, 't', 'y', 'p', 'e',
                          6, 0, 0, 0, 'u', 'n', 'i', 'q', 'u', 'e'};
   EXPECT_EQ(std::vector<U8>(expected, expected + sizeof(expected)), out);
}

// A payload of count entries "name<i>" = "value<i>".
std::vector<U8> manyEntries(U32 count)
{
   std::vector<U8> bytes(8, 0);
   std::memcpy(&bytes[4], &count, 4);
   auto text = [&](const std::string& t) {
      const U32 length = U32(t.size());
      const U8* at = reinterpret_cast<const U8*>(&length);
      bytes.insert(bytes.end(), at, at + 4);
      bytes.insert(bytes.end(), t.begin(), t.end());
   };
   for (U32 i = 0; i < count; ++i)
      text("name" + std::to_string(i)), text("value" + std::to_string(i));
   return bytes;
}

TEST(AtlasConfigChunk, AtMost1024EntriesAreHeld)
{
   std::vector<U8> full = manyEntries(AtlasConfigChunk::MaxEntries);
   AtlasConfigChunk chunk;
   ASSERT_TRUE(readBytes(chunk, full));
   EXPECT_EQ(1024u, chunk.getEntryCount());
   const char* value = nullptr;
   ASSERT_TRUE(chunk.getEntry("name1023", value));
   EXPECT_STREQ("value1023", value);
   ASSERT_TRUE(chunk.getEntry("NAME0", value));
   EXPECT_STREQ("value0", value);
   {
      // Full: a new name is refused, a held one still takes a new value.
      ConsoleCapture capture;
      EXPECT_FALSE(chunk.setEntry("another", "x"));
      EXPECT_EQ(1u, capture.errors().size());
      EXPECT_FALSE(chunk.getEntry("another", value));
      EXPECT_TRUE(chunk.setEntry("name7", "seven"));
      ASSERT_TRUE(chunk.getEntry("name7", value));
      EXPECT_STREQ("seven", value);
      EXPECT_EQ(1024u, chunk.getEntryCount());
   }
   // One more is refused by its count, before any entry is read.
   std::vector<U8> over = manyEntries(AtlasConfigChunk::MaxEntries + 1);
   ConsoleCapture capture;
   AtlasConfigChunk refused;
   EXPECT_FALSE(readBytes(refused, over));
   EXPECT_EQ(std::vector<std::string>{"AtlasConfigChunk::read - the configuration claims 1025 entries, "
                                      "more than 1024; it is refused."},
             capture.errors());
   EXPECT_EQ(0u, refused.getEntryCount());
   // A chunk read again starts empty.
   ASSERT_TRUE(readBytes(chunk, full));
   EXPECT_EQ(1024u, chunk.getEntryCount());
}

TEST(AtlasConfigChunk, OverlongOrCutTextsRefuseTheChunk)
{
   // A name of 4097 characters.
   std::vector<U8> bytes = {0, 0, 0, 0, 1, 0, 0, 0, 0x01, 0x10, 0, 0};
   bytes.resize(bytes.size() + 4097, 'x');
   bytes.insert(bytes.end(), {1, 0, 0, 0, 'v'});
   AtlasConfigChunk chunk;
   ConsoleCapture capture;
   EXPECT_FALSE(readBytes(chunk, bytes));
   EXPECT_EQ(1u, capture.errors().size());
   // Exactly 4096 is fine.
   std::vector<U8> longest = {0, 0, 0, 0, 1, 0, 0, 0, 0x00, 0x10, 0, 0};
   longest.resize(longest.size() + 4096, 'y');
   longest.insert(longest.end(), {1, 0, 0, 0, 'v'});
   EXPECT_TRUE(readBytes(chunk, longest));
   // A count the bytes cannot hold.
   std::vector<U8> cut = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 'a'};
   EXPECT_FALSE(readBytes(chunk, cut));
   // Copies and generation are refused with an error.
   EXPECT_EQ(nullptr, chunk.generateCopy(-1));
}
} // namespace
