// The crash report: the minidump's layout read back field by field from the
// format's description, a real fault under the process guard, the report
// program's argument vector (a stand-in program records what it got), and
// the file checksums against zlib's CRC-32.
#include "../../../consoleTestSupport.h"
#include "../../../fileTestSupport.h"

#include "platform/platformProcessGuard.h"
#include "stormgild/gameserver/coupling/crashDump.h"
#include "stormgild/gameserver/coupling/crashReporter.h"
#include "stormgild/utility/languageParser.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Thaumarchs;

namespace
{
// Builds the number from single bytes, lowest first, so neither the host's byte order nor
// alignment matters. A read that would pass the end gives 0xDEADBEEF, so a dump cut short shows up
// as a failed comparison instead of a read outside the vector.
U32 dumpU32(const std::vector<U8>& bytes, size_t at)
{
   // The last full field is still allowed: with 32 bytes, offset 28 is read and offset 29 is not.
   if (at + 4 > bytes.size())
      return 0xDEADBEEF;
   // Each byte is widened before its shift, because a plain U8 would become a signed int and a top
   // byte of 0x80 or more would be shifted into the sign bit.
   return U32(bytes[at]) | U32(bytes[at + 1]) << 8 | U32(bytes[at + 2]) << 16 |
          U32(bytes[at + 3]) << 24;
}
// The low half comes first. Each half has its own bounds check, so a value that is only half there
// has 0xDEADBEEF in its upper 32 bits.
U64 dumpU64(const std::vector<U8>& bytes, size_t at)
{
   return U64(dumpU32(bytes, at)) | U64(dumpU32(bytes, at + 4)) << 32;
}

std::string textOf(const std::string& path)
{
   std::vector<U8> bytes = readFileBytes(path);
   return std::string(bytes.begin(), bytes.end());
}

// A dump's streams by type: (size, RVA).
struct ReadDump
{
   // The vector is moved into bytes before the body runs, so the body must read the member and not
   // the emptied parameter.
   explicit ReadDump(std::vector<U8> data) : bytes(std::move(data))
   {
      U32 count = dumpU32(bytes, 8), directory = dumpU32(bytes, 12);
      // The limit of 16 keeps a damaged count from running away: for an empty file both header
      // fields read as 0xDEADBEEF, and the loop still ends after 16 entries, none of a type the
      // tests look for.
      for (U32 i = 0; i < count && i < 16; ++i)
      {
         // A directory entry takes 12 bytes, three 32-bit fields. With the directory at offset 32,
         // entry 2 starts at 56.
         size_t at = directory + i * 12;
         streams.push_back({dumpU32(bytes, at), dumpU32(bytes, at + 4), dumpU32(bytes, at + 8)});
      }
   }
   struct Stream
   {
      U32 type, size, rva;
   };
   // The pointer leads into streams, so it is good only as long as this ReadDump. Null means the
   // directory has no such type; of duplicates the first one wins.
   const Stream* find(U32 type) const
   {
      for (const Stream& stream : streams)
         if (stream.type == type)
            return &stream;
      return nullptr;
   }
   std::vector<U8> bytes;
   std::vector<Stream> streams;
};

// Ends each part with a newline, the last one too, just as the report program's printf does, so
// the result can be compared with the whole of report.txt.
std::string asLines(const std::vector<std::string>& parts)
{
   std::string all;
   for (const std::string& part : parts)
      all += part + '\n';
   return all;
}

class CrashReport : public ::testing::Test
{
protected:
   // The console is started once for the suite. The "fast" death tests fork without starting the
   // binary again, so their children inherit it already running.
   static void SetUpTestSuite() { startConsoleAndSimulation(); }
   static void TearDownTestSuite() { stopConsoleAndSimulation(); }
   // The child shares the parent's working directory: the test reads what it left.
   void SetUp() override { GTEST_FLAG_SET(death_test_style, "fast"); }

   // Makes the stand-in report program in the working directory: it writes
   // its argument count and arguments, one a line, to "report.txt".
   static void putReportProgram()
   {
      // The path is relative, so the caller must have changed to its temporary directory first.
      // The name ends in the current language.
      std::string program =
          "vexa/system/debug/crashreport_" + LanguageParser::getInstance()->getLanguage();
      std::filesystem::create_directories("vexa/system/debug");
      // The quoted "$@" keeps each argument whole and printf repeats its format for each, so a
      // name with spaces still fills one line, after the line with the count.
      writeFileText(program, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > report.txt\n");
      // Without the execute bit the script could not be started as a program.
      chmod(program.c_str(), 0755);
   }
};

// The objects the dump copies.
struct Watched
{
   // 23 characters and the closing NUL fill the array exactly.
   char text[24] = "the game object's bytes";
};
Watched gGameObject;
U64 gNetInterface = 0x1122334455667788ull;
} // namespace

TEST(CrashDumpLayout, HeaderStreamsAndBlocksAreWhereTheDirectorySays)
{
   TempDir dir;
   std::string path = dir / "layout.dmp";
   int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
   ASSERT_GE(fd, 0);
   CrashDump::Exception exception;
   exception.threadId = 4242;
   exception.signal = 11;
   exception.address = 0x1234;
   // The null block stands in the middle on purpose: it must be left out without ending the list,
   // so three blocks go in and two are expected back.
   const CrashDump::MemoryBlock blocks[] = {
       {&gGameObject, sizeof(gGameObject)}, {nullptr, 16}, {&gNetInterface, sizeof(gNetInterface)}};
   ASSERT_TRUE(CrashDump::write(fd, exception, blocks, 3));
   close(fd);

   ReadDump dump(readFileBytes(path));
   const std::vector<U8>& b = dump.bytes;
   // The string below is built from iterators that have no bounds check of their own, and the last
   // header field read covers bytes 24 to 31.
   ASSERT_GE(b.size(), 32u);
   EXPECT_EQ("MDMP", std::string(b.begin(), b.begin() + 4));
   EXPECT_EQ(0xA793u, dumpU32(b, 4) & 0xFFFF);
   EXPECT_EQ(0x51u, dumpU64(b, 24));
   ASSERT_EQ(3u, dump.streams.size());

   const ReadDump::Stream* user = dump.find(0x10000);
   ASSERT_NE(nullptr, user);
   ASSERT_EQ(13u, user->size);
   // The 13 bytes are 12 characters and the closing NUL; the explicit length keeps that NUL in the
   // comparison.
   EXPECT_EQ(std::string("1.3.0 (8661)", 13),
             std::string(b.begin() + user->rva, b.begin() + user->rva + 13));

   const ReadDump::Stream* exceptionStream = dump.find(6);
   ASSERT_NE(nullptr, exceptionStream);
   EXPECT_EQ(168u, exceptionStream->size);
   EXPECT_EQ(4242u, dumpU32(b, exceptionStream->rva));
   EXPECT_EQ(11u, dumpU32(b, exceptionStream->rva + 8));
   EXPECT_EQ(0x1234u, dumpU64(b, exceptionStream->rva + 24));

   // The list is a 32-bit count followed by 16-byte entries: address (8), size (4), RVA (4). Two
   // entries make 4 + 32 = 36 bytes, and they start at offsets 4 and 20.
   const ReadDump::Stream* memory = dump.find(5);
   ASSERT_NE(nullptr, memory);
   ASSERT_EQ(2u, dumpU32(b, memory->rva));
   EXPECT_EQ(4u + 2 * 16, memory->size);
   const struct
   {
      const void* object;
      U32 size;
   } expected[] = {{&gGameObject, sizeof(gGameObject)}, {&gNetInterface, sizeof(gNetInterface)}};
   for (U32 i = 0; i < 2; ++i)
   {
      size_t at = memory->rva + 4 + i * 16;
      EXPECT_EQ(U64(reinterpret_cast<uintptr_t>(expected[i].object)), dumpU64(b, at));
      ASSERT_EQ(expected[i].size, dumpU32(b, at + 8));
      U32 rva = dumpU32(b, at + 12);
      // Checked before memcmp, which would otherwise read past the buffer when the RVA is wrong.
      ASSERT_LE(rva + expected[i].size, b.size());
      EXPECT_EQ(0, std::memcmp(expected[i].object, b.data() + rva, expected[i].size)) << i;
   }
}

TEST_F(CrashReport, AFaultUnderTheGuardLeavesADumpOfSignal11)
{
   TempDir dir;
   WorkingDirectory inDir(dir.path());
   // An empty player name keeps the report program from starting, so this test sees the dump
   // alone.
   Con::setVariable("$Pref::Player::Name", "");
   // The child reaches _Exit(0) only if crashMe() returns, and that status fails the test, since
   // 255 and the message on stderr are both required.
   EXPECT_EXIT(
       {
          Platform::installProcessGuard();
          CrashReporter::install(&gGameObject, sizeof(gGameObject), &gNetInterface,
                                 sizeof(gNetInterface));
          evalScript("crashMe();");
          std::_Exit(0);
       },
       ::testing::ExitedWithCode(255), "fatal signal 11");
   ReadDump dump(readFileBytes(dir / "Thaumarchs.dmp"));
   const ReadDump::Stream* exception = dump.find(6);
   ASSERT_NE(nullptr, exception);
   EXPECT_EQ(11u, dumpU32(dump.bytes, exception->rva + 8));
   EXPECT_EQ(0u, dumpU64(dump.bytes, exception->rva + 24)) << "the store went to address 0";
   EXPECT_FALSE(std::filesystem::exists(dir / "report.txt"));
}

// In a child process: the settings, the crash hook called as the guard
// would, then the report program awaited. Exits 0 when it ran (or, with no
// name, when none started), else 1 with what was wrong.
TEST_F(CrashReport, TheReportProgramGetsFourArgumentsAndNoShell)
{
   // The first name has a space and a quote, the second has shell syntax that would create "pwned"
   // if a shell read it. Both must arrive as one argument.
   const struct
   {
      const char* name;
      bool started;
      std::string arguments;
   } cases[] = {
       {"a b\"c", true,
        asLines({"4", "--dumpfile=Thaumarchs.dmp", "--username=a b\"c", "--hostname=10.1.2.3",
                 "--port=4711"})},
       {"$(touch pwned); `id` | x", true,
        asLines({"4", "--dumpfile=Thaumarchs.dmp", "--username=$(touch pwned); `id` | x",
                 "--hostname=10.1.2.3", "--port=4711"})},
       {"", false, ""},
   };
   for (const auto& c : cases)
   {
      // A fresh directory for each case, so a dump or report.txt left by the case before cannot
      // pass for this one's.
      TempDir dir;
      WorkingDirectory inDir(dir.path());
      putReportProgram();
      Con::setVariable("$Pref::Player::Name", c.name);
      Con::setVariable("$Pref::CrashReport::IP", "10.1.2.3");
      Con::setVariable("$Pref::CrashReport::Port", "4711");
      // The child waits for the report program, so report.txt is complete before the parent reads
      // it. With no program started, waitpid gives -1 and started is false, which is what the
      // empty name expects.
      EXPECT_EXIT(
          {
             CrashReporter::install(&gGameObject, sizeof(gGameObject), nullptr, 0);
             CrashReporter::prepareReport();
             CrashReporter::handleException(11);
             int status = 0;
             pid_t child = waitpid(-1, &status, 0);
             bool started = child > 0;
             std::_Exit(started == c.started && (!started || WEXITSTATUS(status) == 0) ? 0 : 1);
          },
          ::testing::ExitedWithCode(0), "")
          << c.name;
      EXPECT_TRUE(std::filesystem::exists(dir / "Thaumarchs.dmp")) << c.name;
      if (c.started)
         EXPECT_EQ(c.arguments, textOf(dir / "report.txt")) << c.name;
      else
         EXPECT_FALSE(std::filesystem::exists(dir / "report.txt")) << c.name;
      EXPECT_FALSE(std::filesystem::exists(dir / "pwned")) << c.name;
   }
}

TEST_F(CrashReport, WithoutADumpNoReportStarts)
{
   TempDir dir;
   WorkingDirectory inDir(dir.path());
   putReportProgram();
   Con::setVariable("$Pref::Player::Name", "someone");
   Con::setVariable("$Pref::CrashReport::IP", "10.1.2.3");
   Con::setVariable("$Pref::CrashReport::Port", "4711");
   CrashReporter::install(&gGameObject, sizeof(gGameObject), nullptr, 0);
   CrashReporter::prepareReport();
   // A folder in the dump's place: the dump cannot be created.
   std::filesystem::create_directory(dir / "Thaumarchs.dmp");
   EXPECT_EQ(0, CrashReporter::writeCrashDump(11));
   // With WNOHANG, 0 would mean a child still running and a positive value one that ended; -1 with
   // ECHILD proves that none was started. errno has to be checked before another call can change
   // it.
   EXPECT_EQ(-1, waitpid(-1, nullptr, WNOHANG));
   EXPECT_EQ(ECHILD, errno);

   // The same settings now give a report, which shows that only the missing dump held it back
   // before.
   std::filesystem::remove(dir / "Thaumarchs.dmp");
   EXPECT_EQ(1, CrashReporter::writeCrashDump(11));
   // Starts at -1 so that a status waitpid never filled in cannot pass for success.
   int status = -1;
   EXPECT_GT(waitpid(-1, &status, 0), 0);
   EXPECT_EQ(0, status);
   EXPECT_EQ(asLines({"4", "--dumpfile=Thaumarchs.dmp", "--username=someone", "--hostname=10.1.2.3",
                      "--port=4711"}),
             textOf(dir / "report.txt"));
}

TEST_F(CrashReport, TestListsEveryFileWithTheEngineChecksum)
{
   TempDir dir;
   WorkingDirectory inDir(dir.path());
   // The binary text is given its length of 5 because it begins with a NUL, where a plain literal
   // would end.
   const std::vector<std::pair<std::string, std::string>> files = {
       {"top.txt", "Thaumarchs"},
       {"deep/er/inner.bin", std::string("\x00\xff\x10zz", 5)},
       {"empty", ""}};
   for (const auto& [name, text] : files)
   {
      std::filesystem::create_directories((std::filesystem::path(dir.path()) / name).parent_path());
      writeFileText(dir / name, text);
   }
   ConsoleCapture capture;
   evalScript("Test();");
   std::vector<std::string> lines;
   for (const auto& line : capture.all())
      lines.push_back(line.second);
   for (const auto& [name, text] : files)
   {
      // zlib inverts the CRC at its end and the XOR takes that back. The empty file shows it:
      // crc32 gives 0, the XOR 0xFFFFFFFF, and the signed output is -1.
      U32 crc = U32(crc32(0, reinterpret_cast<const Bytef*>(text.data()), uInt(text.size()))) ^
                0xFFFFFFFFu;
      std::filesystem::path full = std::filesystem::path(dir.path()) / name;
      std::string line = full.parent_path().string() + "/" + full.filename().string() + ": " +
                         std::to_string(S32(crc));
      // The lines are looked up in any order; the count below rules out extra ones.
      EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), line)) << line;
   }
   EXPECT_EQ(files.size(), lines.size());
   // A missing file gives 0, which differs from the 0xFFFFFFFF of an empty one.
   EXPECT_EQ(0u, CrashReporter::fileChecksum(dir.path().c_str(), "missing"));
}
