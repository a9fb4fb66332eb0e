// The zip archive reader against archives written byte by byte from the
// format's description: member entries and their paths, records it drops,
// local headers, and damaged archives refused without reading out of bounds.
#include "core/zip/zipArchive.h"

#include "consoleCapture.h"
#include "core/memStream.h"
#include "resTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// A read-only stream over a copy of the bytes.
struct BytesStream
{
   // Declared before the stream on purpose: members are built in this order, and the stream is
   // given the address of these bytes.
   std::string bytes;
   MemStream stream;
   explicit BytesStream(std::string b)
      : bytes(std::move(b)), stream(U32(bytes.size()), bytes.data(), true, false)
   {
   }
};

// Flattens an entry to "path|name|size|compressed size|method", so that one comparison covers all
// of it and a failure prints it readably.
std::string describe(const ZipArchiveDirectory::Entry& e)
{
   return std::string(e.path) + "|" + e.name + "|" + std::to_string(e.uncompressedSize) + "|" +
          std::to_string(e.compressedSize) + "|" + (e.deflated ? "deflated" : "stored");
}

// The central directory's offset, from the end record.
U32 directoryOffset(const std::string& zip)
{
   // The end record takes the last 22 bytes only when the archive has no comment, so this must not
   // be used on one that has. Reading through U8 keeps bytes above 0x7F from being sign-extended
   // before they are shifted together.
   const U8* p = reinterpret_cast<const U8*>(zip.data()) + zip.size() - 22 + EndDirectoryOffset;
   return U32(p[0]) | U32(p[1]) << 8 | U32(p[2]) << 16 | U32(p[3]) << 24;
}

const std::string kText = "the quick brown fox jumps over the lazy dog; the quick brown fox again";

// Three members the reader keeps and three it drops, mixed so that a dropped record must still be
// stepped over correctly to reach the next one.
std::vector<HandMember> mixedMembers()
{
   HandMember withComment = deflatedMember("data/b.txt", kText);
   withComment.comment = "a member comment";
   // The length is given because the data holds zero bytes, which would otherwise end the string
   // early.
   withComment.extra = std::string("\x55\x54\x05\x00\x01\x00\x00\x00\x00", 9);
   HandMember bzip2 = storedMember("data/c.bz2", "xx");
   bzip2.method = 12;
   HandMember encrypted = storedMember("data/secret.txt", "yy");
   encrypted.flags = 1;
   // The backslashes test the path's conversion: this member has to come out below "data/ui" with
   // forward slashes.
   return {storedMember("data\\ui\\a.png", "PNGDATA"), withComment, storedMember("data/", ""),
           storedMember("data/empty.txt", ""), bzip2, encrypted};
}
} // namespace

using ZipArchive = DataRoot;

TEST_F(ZipArchive, OpenReadsMembersUnderTheArchiveName)
{
   put("vexa.zip", buildZip(mixedMembers()));
   ZipArchiveDirectory dir;
   ASSERT_TRUE(dir.open("vexa.zip"));
   EXPECT_STREQ("vexa.zip", dir.getArchiveName());
   // The archive's name without its extension becomes the first part of each path, so "data/b.txt"
   // in vexa.zip is listed as b.txt in "vexa/data".
   std::vector<std::string> got;
   for (const auto& e : dir.getEntries())
      got.push_back(describe(e));
   // The directory record, the bzip2 member and the encrypted member are dropped.
   std::vector<std::string> want = {
      "vexa/data/ui|a.png|7|7|stored",
      "vexa/data|b.txt|" + std::to_string(kText.size()) + "|" +
         std::to_string(rawDeflate(kText).size()) + "|deflated",
      "vexa/data|empty.txt|0|0|stored",
   };
   EXPECT_EQ(want, got);
}

TEST_F(ZipArchive, EntriesPointAtTheirLocalHeaders)
{
   std::string zip = buildZip(mixedMembers());
   put("vexa.zip", zip);
   ZipArchiveDirectory dir;
   ASSERT_TRUE(dir.open("vexa.zip"));
   BytesStream archive(zip);
   // In the order of the entries, which is the archive's order with the dropped members left out;
   // index i below pairs the two lists.
   const std::vector<std::string> stored = {"PNGDATA", rawDeflate(kText), ""};
   ASSERT_EQ(3u, dir.getEntries().size());
   for (U32 i = 0; i < 3; ++i)
   {
      const auto& e = dir.getEntries()[i];
      ASSERT_TRUE(archive.stream.setPosition(e.localHeaderOffset));
      ZipLocalHeader header;
      // A successful read leaves the stream on the first data byte, behind the name and the extra
      // field. The substr below relies on that to find the member's bytes.
      ASSERT_TRUE(readZipLocalHeader(header, archive.stream)) << e.name;
      EXPECT_EQ(e.deflated ? 8 : 0, header.method);
      EXPECT_EQ(e.compressedSize, header.compressedSize);
      EXPECT_EQ(zip.substr(archive.stream.getPosition(), e.compressedSize), stored[i]) << e.name;
   }
}

TEST_F(ZipArchive, FailedOpenForgetsTheName)
{
   ConsoleCapture console;
   // Longer than an end record, so the refusal comes from the content and not from the length.
   put("bad.zip", "not an archive at all, just text that is long enough");
   ZipArchiveDirectory dir;
   EXPECT_FALSE(dir.open("bad.zip"));
   EXPECT_STREQ("", dir.getArchiveName());
   EXPECT_FALSE(dir.open("missing.zip"));
   EXPECT_TRUE(dir.getEntries().empty());
}

TEST(ZipDirectory, ArchiveCommentIsNotRecognised)
{
   ConsoleCapture console;
   BytesStream archive(buildZip({storedMember("a.txt", "abc")}, "an archive comment"));
   ZipArchiveDirectory dir;
   // A comment follows the end record and so pushes it away from the last 22 bytes of the archive.
   EXPECT_FALSE(dir.readDirectory(archive.stream));
   EXPECT_TRUE(dir.getEntries().empty());
   EXPECT_EQ(1u, console.errors().size());
}

TEST(ZipDirectory, ReadingLeavesTheStreamBehindTheDirectory)
{
   std::string zip = buildZip({storedMember("a.txt", "abc")});
   BytesStream archive(zip);
   ZipArchiveDirectory dir;
   ASSERT_TRUE(dir.readDirectory(archive.stream));
   // The directory ends where the 22-byte end record starts.
   EXPECT_EQ(zip.size() - 22, archive.stream.getPosition());
}

// Each case damages one field; every one must be refused with an error, leave
// no entries and put the stream back where it was.
TEST(ZipDirectory, DamagedArchivesAreRefused)
{
   std::string good = buildZip({storedMember("a.txt", "abcdef"), deflatedMember("b.txt", kText)});
   // The two bases for the patches below: the end record and the first directory record. Field
   // offsets are added to them.
   const size_t end = good.size() - 22;
   const size_t dir = directoryOffset(good);
   struct Case
   {
      const char* what;
      std::string bytes;
      const char* reason;
   };
   // Works on a fresh copy, so the damage of one case never reaches another.
   auto patched = [&](size_t at, U32 v) {
      std::string b = good;
      patchU32(b, at, v);
      return b;
   };
   auto patched16 = [&](size_t at, U16 v) {
      std::string b = good;
      b[at] = char(v & 0xFF);
      b[at + 1] = char(v >> 8);
      return b;
   };
   // The order matters: the record count case is adjusted by its index, 4, after the list. Some
   // values are tied to the good archive: 21 bytes is one short of an end record, and a.txt is
   // stored with 6 bytes, so an uncompressed size of 5 contradicts its compressed size. A local
   // header offset equal to the directory's own leaves no room for the member before the
   // directory.
   std::vector<Case> cases = {
      {"cut short", good.substr(0, good.size() - 5), "no end record"},
      {"too short", good.substr(good.size() - 21), "too short"},
      {"directory offset past the end", patched(end + EndDirectoryOffset, U32(good.size())),
       "central directory out of bounds"},
      {"directory size past the end", patched(end + EndDirectorySize, 0xFFFFFFF0u),
       "central directory out of bounds"},
      {"more records than fit", patched16(end + EndTotalRecords, 900),
       "central directory out of bounds"},
      {"several disks", patched16(end + 4, 1), "several disks"},
      {"bad record signature", patched(dir, 0x12345678), "signature"},
      {"name runs past the directory", patched16(dir + 28, 0xFFFF), "runs past the directory"},
      {"local header past the directory", patched(dir + 42, U32(dir)), "member data runs past"},
      {"stored member with two sizes", patched(dir + 24, 5), "two sizes"},
      {"compressed size past the directory", patched(dir + 20, 0x7FFFFFFF),
       "member data runs past"},
   };
   // Both record counts must agree for the count case to reach the size check.
   cases[4].bytes[end + 8] = cases[4].bytes[end + EndTotalRecords];
   cases[4].bytes[end + 9] = cases[4].bytes[end + EndTotalRecords + 1];
   for (const Case& c : cases)
   {
      ConsoleCapture console;
      BytesStream plain(c.bytes);
      // Any position other than 0 would do; it tells a restored position from a stream that was
      // merely rewound.
      ASSERT_TRUE(plain.stream.setPosition(3));
      ZipArchiveDirectory reader;
      EXPECT_FALSE(reader.readDirectory(plain.stream)) << c.what;
      EXPECT_TRUE(reader.getEntries().empty()) << c.what;
      EXPECT_EQ(3u, plain.stream.getPosition()) << c.what;
      // An assertion that ends the test, because the next line reads the first error and needs it
      // to exist.
      ASSERT_EQ(1u, console.errors().size()) << c.what;
      EXPECT_NE(std::string::npos, console.errors()[0].find(c.reason)) << console.errors()[0];
   }
}

TEST(ZipLocalHeaderRead, StopsAtTheDataOrMovesBack)
{
   HandMember m = storedMember("dir/name.txt", "DATA");
   m.extra = "EXTRA";
   std::string zip = buildZip({m});
   {
      BytesStream archive(zip);
      ZipLocalHeader header;
      ASSERT_TRUE(readZipLocalHeader(header, archive.stream));
      // 30 fixed bytes, 12 for "dir/name.txt" and 5 for "EXTRA": the stream stands at 47, where
      // "DATA" begins.
      EXPECT_EQ(30u + 12 + 5, archive.stream.getPosition());
      EXPECT_EQ(12, header.nameLength);
      EXPECT_EQ(5, header.extraLength);
      EXPECT_EQ(4u, header.uncompressedSize);
   }
   // Starting at 2 misses the signature, 20 bytes are fewer than the fixed 30, and 35 bytes hold
   // the whole header but only 5 of the name's 12.
   struct Case
   {
      const char* what;
      std::string bytes;
      U32 start;
   } cases[] = {
      {"wrong signature", zip, 2},
      {"cut inside the header", zip.substr(0, 20), 0},
      {"name past the end", zip.substr(0, 35), 0},
   };
   for (const Case& c : cases)
   {
      BytesStream archive(c.bytes);
      archive.stream.setPosition(c.start);
      ZipLocalHeader header;
      EXPECT_FALSE(readZipLocalHeader(header, archive.stream)) << c.what;
      // On failure the stream returns to where the caller had it, not to 0; the first case, which
      // starts at 2, shows the difference.
      EXPECT_EQ(c.start, archive.stream.getPosition()) << c.what;
   }
}
