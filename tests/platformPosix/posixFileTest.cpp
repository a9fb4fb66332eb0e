// The file layer on this system: File status codes, paths looked up the way
// the case-insensitive data root expects, file times, directory walks and the
// excluded-directory list.
#include "platform/platformFile.h"

#include "../core/consoleCapture.h"
#include "../fileTestSupport.h"
#include "console/console.h"
#include "core/stringTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// create_directories also makes missing parents and accepts ones that exist, so "A/B" alone yields
// both A and A/B. A real failure throws, which fails the calling test.
void makeDirs(const TempDir& root, std::initializer_list<const char*> dirs)
{
   for (const char* d : dirs)
      std::filesystem::create_directories(root / d);
}

// Asks the system directly with the exact spelling, so a check made here doesn't lean on the
// case-insensitive look-up under test. stat follows links, and a missing path gives false.
bool isDirectory(const std::string& path)
{
   struct stat st;
   return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// "dir|name|size" for each entry, in the order listed.
std::vector<std::string> describe(const Vector<Platform::FileInfo>& files, const std::string& root)
{
   std::vector<std::string> out;
   for (const Platform::FileInfo& f : files)
   {
      // The temporary root differs from run to run, so it is cut to "~": an entry in root/A
      // becomes "~/A" and one in the root itself "~". Expected lists can then be written as
      // constants.
      std::string dir = f.pFullPath;
      if (dir.compare(0, root.size(), root) == 0)
         dir = "~" + dir.substr(root.size());
      out.push_back(dir + "|" + f.pFileName + "|" + std::to_string(f.fileSize));
   }
   return out;
}

std::vector<std::string> texts(const Vector<StringTableEntry>& entries, const std::string& root)
{
   std::vector<std::string> out;
   for (StringTableEntry e : entries)
   {
      // Same shortening as in describe(). Text that doesn't begin with root stays as it is, which
      // lets the walks without a base path show their bare "/A" or "A". A root given with a
      // trailing slash becomes "~/".
      std::string text = e;
      if (text.compare(0, root.size(), root) == 0)
         text = "~" + text.substr(root.size());
      out.push_back(text);
   }
   return out;
}

// Counts lines, not occurrences: a line that holds the text twice still counts once.
U32 countContaining(const std::vector<std::string>& lines, const char* text)
{
   return U32(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.find(text) != std::string::npos;
   }));
}

// A path of exactly `length` characters below root, made of short parts.
std::string pathOfLength(const TempDir& root, U32 length)
{
   std::string path = root.path();
   // Each pass adds 100 characters, a slash and 99 letters, so every part stays below the usual
   // 255-character limit for one name. The loop ends once 100 or fewer are missing.
   while (path.size() + 100 < length)
      path += "/" + std::string(99, 'd');
   // The last part fills the rest. With a root of 20 characters and a length of 260, two passes
   // give 220, and a slash plus 39 letters make 260. The root must be shorter than length, because
   // the subtraction is unsigned and would wrap.
   path += "/" + std::string(length - path.size() - 1, 'f');
   return path;
}

// Sets a file's modification time to seconds + nanoseconds since 1970.
void setModificationTime(const std::string& path, time_t seconds, long nanoseconds)
{
   // utimensat takes the access time first and the modification time second; both get the same
   // value here.
   timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
   // A failing ASSERT leaves this helper only. The test that called it is marked as failed but
   // carries on.
   ASSERT_EQ(0, utimensat(AT_FDCWD, path.c_str(), times, 0));
}
} // namespace

// --- File -------------------------------------------------------------------------------

TEST(File, ReadNearTheEndReportsEndOfStream)
{
   TempDir dir;
   writeFileText(dir / "f", "0123456789abcdefghij");
   File file;
   EXPECT_EQ(File::Closed, file.getStatus());
   ASSERT_EQ(File::Ok, file.open((dir / "f").c_str(), File::Read));
   EXPECT_EQ(File::FileRead, file.getCapabilities());
   EXPECT_EQ(20u, file.getSize());
   // Four of the 20 bytes remain from here, so the read of 10 comes up short. It reports
   // EndOfStream and still delivers those four bytes and their count.
   EXPECT_EQ(File::Ok, file.setPosition(16));
   char buffer[10] = {};
   // Starts at a value that neither read can produce, so a read that left the count unset would
   // show.
   U32 bytesRead = 99;
   EXPECT_EQ(File::EndOfStream, file.read(10, buffer, &bytesRead));
   EXPECT_EQ(4u, bytesRead);
   EXPECT_EQ(0, std::memcmp(buffer, "ghij", 4));
   // Refilled so that the next read, which has nothing to deliver, can be seen to leave the buffer
   // untouched.
   std::memset(buffer, 'x', sizeof(buffer));
   EXPECT_EQ(File::EndOfStream, file.read(10, buffer, &bytesRead));
   EXPECT_EQ(0u, bytesRead);
   EXPECT_EQ('x', buffer[0]) << "a file at its end reads nothing";
   EXPECT_EQ(20u, file.getPosition());
}

TEST(File, PositionsAndStatus)
{
   TempDir dir;
   writeFileText(dir / "f", "0123456789");
   File file;
   ASSERT_EQ(File::Ok, file.open((dir / "f").c_str(), File::ReadWrite));
   EXPECT_EQ(File::FileRead | File::FileWrite, file.getCapabilities());
   EXPECT_EQ(0u, file.getPosition()) << "no mode starts at the end";
   // Position 10 is the size of the file. The move takes place even though the status is
   // EndOfStream, as the next relative move shows.
   EXPECT_EQ(File::EndOfStream, file.setPosition(10));
   // The argument is unsigned, so -4 travels as 4294967292 and has to be taken as signed again: 10
   // - 4 = 6. Passing false makes the move relative to the current position.
   EXPECT_EQ(File::Ok, file.setPosition(U32(-4), false)) << "relative moves are signed";
   EXPECT_EQ(6u, file.getPosition());
   // A read of zero bytes succeeds without a buffer or a count.
   EXPECT_EQ(File::Ok, file.read(0, nullptr));
   // A write at the end is allowed and grows the file.
   EXPECT_EQ(File::EndOfStream, file.setPosition(10));
   U32 written = 0;
   // EndOfStream from the move before doesn't block the write; the status is Ok again afterwards.
   EXPECT_EQ(File::Ok, file.write(2, "AB", &written));
   EXPECT_EQ(2u, written);
   EXPECT_EQ(12u, file.getSize());
   EXPECT_EQ(File::Closed, file.close());
   // Closing twice is harmless. From here on reads answer Closed, and size, position and
   // capabilities are zero.
   EXPECT_EQ(File::Closed, file.close());
   EXPECT_EQ(File::Closed, file.read(1, nullptr));
   EXPECT_EQ(0u, file.getSize());
   EXPECT_EQ(0u, file.getPosition());
   EXPECT_EQ(0u, file.getCapabilities());
   std::vector<U8> bytes = readFileBytes(dir / "f");
   EXPECT_EQ("0123456789AB", std::string(bytes.begin(), bytes.end()));
}

TEST(File, OpenFailures)
{
   TempDir dir;
   makeDirs(dir, {"sub"});
   File file;
   EXPECT_EQ(File::IOError, file.open((dir / "missing").c_str(), File::Read));
   EXPECT_EQ(File::IOError, file.open(nullptr, File::Read));
   // Only failure is asked for, not a particular code, since a directory may be turned down at a
   // different step than a missing file.
   EXPECT_NE(File::Ok, file.open((dir / "sub").c_str(), File::Read)) << "a directory is no file";
   EXPECT_FALSE(file.isOpen());
   EXPECT_NE(File::Ok, file.open((dir / "sub").c_str(), File::Write));
}

TEST(File, WriteModesCreateTruncateOrKeep)
{
   TempDir dir;
   struct Case
   {
      // Each case starts from "abcdef" and writes two bytes without moving first. Write empties
      // the file, leaving "XY". ReadWrite and WriteAppend keep it and start at position 0, so "ab"
      // is overwritten and "cdef" stays.
      File::AccessMode mode;
      const char* after;
   } cases[] = {{File::Write, "XY"}, {File::ReadWrite, "XYcdef"}, {File::WriteAppend, "XYcdef"}};
   for (const Case& c : cases)
   {
      writeFileText(dir / "f", "abcdef");
      File file;
      ASSERT_EQ(File::Ok, file.open((dir / "f").c_str(), c.mode));
      EXPECT_EQ(File::Ok, file.write(2, "XY"));
      // Closed before the file is read back by other means, so that nothing written is still held
      // by the object.
      file.close();
      std::vector<U8> bytes = readFileBytes(dir / "f");
      EXPECT_EQ(c.after, std::string(bytes.begin(), bytes.end())) << "mode " << c.mode;
   }
   // WriteAppend keeps existing content, but it also creates a file that isn't there.
   File created;
   EXPECT_EQ(File::Ok, created.open((dir / "new").c_str(), File::WriteAppend));
   EXPECT_TRUE(Platform::isFile((dir / "new").c_str()));
}

TEST(File, LongPathsAreRefused)
{
   TempDir dir;
   ConsoleCapture console;
   std::string tooLong = pathOfLength(dir, 2048);
   ASSERT_EQ(2048u, tooLong.size());
   File file;
   EXPECT_EQ(File::IOError, file.open(tooLong.c_str(), File::Write));
   EXPECT_EQ(1u, countContaining(console.errors(), "File::open - path of 2048 characters refused"));
   EXPECT_FALSE(Platform::isFile(tooLong.c_str()));
   EXPECT_EQ(-1, Platform::getFileSize(tooLong.c_str()));
   EXPECT_FALSE(Platform::directoryExists(tooLong.c_str()));
   Vector<Platform::FileInfo> files;
   EXPECT_FALSE(Platform::listFiles(tooLong.c_str(), files, 0));
   // The refusal doesn't show in the return value: createPath answers true here. The error line
   // and the absent directory are what reveal it.
   EXPECT_TRUE(Platform::createPath(tooLong.c_str()));
   // One line for each refused call so far: open, isFile, getFileSize, directoryExists, listFiles
   // and createPath. A further call on tooLong above this line changes the count.
   EXPECT_EQ(6u, countContaining(console.errors(), "path of 2048 characters refused"));
   // The first part that pathOfLength() appends is 99 letters 'd', so this is the first directory
   // createPath would have made.
   EXPECT_FALSE(isDirectory(dir / std::string(99, 'd'))) << "createPath made nothing";

   // One character less is the longest accepted path. Its parent directories are made first, so
   // that the open tests the length and not a missing directory.
   std::string longest = pathOfLength(dir, 2047);
   Platform::createPath(longest.c_str());
   EXPECT_EQ(File::Ok, file.open(longest.c_str(), File::Write)) << "2047 characters are fine";
}

// --- case-insensitive look-up ------------------------------------------------------------------

TEST(PlatformPaths, LookUpIgnoresCaseAndAcceptsBackslashes)
{
   TempDir dir;
   makeDirs(dir, {"Data/Scripts"});
   writeFileText(dir / "Data/Scripts/Main.cs", "echo();");
   // The exact spelling, another case, backslashes, and a doubled slash mixed with a backslash
   // must all reach the same file.
   const std::string lookups[] = {dir / "Data/Scripts/Main.cs", dir / "data/scripts/main.CS",
                                  dir / "DATA\\SCRIPTS\\MAIN.CS", dir / "data//Scripts\\main.cs"};
   for (const std::string& path : lookups)
   {
      EXPECT_TRUE(Platform::isFile(path.c_str())) << path;
      EXPECT_EQ(7, Platform::getFileSize(path.c_str())) << path;
      // Both time arguments may be null; the result then just tells whether the file was found.
      EXPECT_TRUE(Platform::getFileTimes(path.c_str(), nullptr, nullptr)) << path;
      File file;
      EXPECT_EQ(File::Ok, file.open(path.c_str(), File::Read)) << path;
   }
   EXPECT_TRUE(Platform::directoryExists((dir / "DATA\\scripts").c_str()));
   // Finding a name isn't enough, its kind must fit too: a directory is no file, a file is no
   // directory, and a directory has no size, hence -1.
   EXPECT_FALSE(Platform::isFile((dir / "data/scripts").c_str()));
   EXPECT_FALSE(Platform::directoryExists((dir / "data/scripts/main.cs").c_str()));
   EXPECT_FALSE(Platform::isFile((dir / "data/scripts/other.cs").c_str()));
   EXPECT_EQ(-1, Platform::getFileSize((dir / "data").c_str()));
   EXPECT_FALSE(Platform::isFile(""));
   EXPECT_FALSE(Platform::isFile(nullptr));
   EXPECT_FALSE(Platform::directoryExists(""));

   Vector<Platform::FileInfo> files;
   ASSERT_TRUE(Platform::listFiles((dir / "DATA\\scripts").c_str(), files, 0));
   ASSERT_EQ(1u, files.size());
   EXPECT_STREQ("Main.cs", files[0].pFileName) << "entries carry their real names";
}

// Needs a file system that keeps names differing only in case apart; otherwise the second write
// would replace the first file.
TEST(PlatformPaths, ExactNameWinsOverCaseMatch)
{
   TempDir dir;
   writeFileText(dir / "readme", "lower");
   writeFileText(dir / "README", "UPPER!");
   EXPECT_EQ(5, Platform::getFileSize((dir / "readme").c_str()));
   EXPECT_EQ(6, Platform::getFileSize((dir / "README").c_str()));
   // Neither name matches exactly, so the choice falls to order. 'R' is 0x52 and 'r' is 0x72,
   // which puts README first, with its 6 bytes.
   EXPECT_EQ(6, Platform::getFileSize((dir / "ReadMe").c_str())) << "first in byte order";
}

TEST(PlatformPaths, NewFilesGoIntoTheExistingDirectories)
{
   TempDir dir;
   makeDirs(dir, {"Data/Sub"});
   File file;
   // The directories resolve to Data/Sub, while the new file, which has no match, keeps the
   // spelling it was given.
   ASSERT_EQ(File::Ok, file.open((dir / "DATA/sub/new.txt").c_str(), File::Write));
   file.close();
   EXPECT_TRUE(std::filesystem::is_regular_file(dir / "Data/Sub/new.txt"));

   // An existing file of another case is the file written.
   writeFileText(dir / "Data/Old.txt", "old");
   // Opening for writing resolves the last name as well. Without that, a second file OLD.TXT would
   // appear beside Old.txt, and later look-ups would depend on the spelling.
   ASSERT_EQ(File::Ok, file.open((dir / "data/OLD.TXT").c_str(), File::Write));
   file.write(3, "new");
   file.close();
   EXPECT_EQ((std::vector<U8>{'n', 'e', 'w'}), readFileBytes(dir / "Data/Old.txt"));
   EXPECT_FALSE(std::filesystem::exists(dir / "Data/OLD.TXT"));
}

TEST(PlatformPaths, CreatePathMakesTheDirectoriesOnly)
{
   TempDir dir;
   // What follows the last slash counts as a file name and is not created. A path ending in a
   // slash, like "a/b/" below, names directories throughout.
   EXPECT_TRUE(Platform::createPath((dir / "a/b/c.txt").c_str()));
   EXPECT_TRUE(isDirectory(dir / "a"));
   EXPECT_TRUE(isDirectory(dir / "a/b"));
   EXPECT_FALSE(std::filesystem::exists(dir / "a/b/c.txt"));

   makeDirs(dir, {"Data"});
   // Existing and missing parts mix here: "data" resolves to Data, and New is made inside it with
   // the spelling given.
   EXPECT_TRUE(Platform::createPath((dir / "data\\New\\x.txt").c_str()));
   EXPECT_TRUE(isDirectory(dir / "Data/New"));
   EXPECT_FALSE(std::filesystem::exists(dir / "data")) << "the existing directory is used";
   EXPECT_TRUE(Platform::createPath((dir / "a/b/").c_str())) << "existing ones are left alone";
}

TEST(PlatformPaths, DeleteFile)
{
   TempDir dir;
   writeFileText(dir / "Doomed.txt", "x");
   EXPECT_TRUE(Platform::deleteFile((dir / "doomed.TXT").c_str()));
   EXPECT_FALSE(std::filesystem::exists(dir / "Doomed.txt"));
   EXPECT_FALSE(Platform::deleteFile((dir / "doomed.TXT").c_str()));
   EXPECT_FALSE(Platform::deleteFile(nullptr));

   std::string at260 = pathOfLength(dir, 260);
   std::string at259 = pathOfLength(dir, 259);
   // Makes the directories for both files, since the two paths share their parents. deleteFile
   // accepts 259 characters and refuses 260, a much lower limit than the 2047 that open accepts.
   Platform::createPath(at260.c_str());
   writeFileText(at260, "x");
   writeFileText(at259, "x");
   EXPECT_FALSE(Platform::deleteFile(at260.c_str()));
   EXPECT_TRUE(std::filesystem::exists(at260)) << "260 characters are never deleted";
   EXPECT_TRUE(Platform::deleteFile(at259.c_str()));
   EXPECT_FALSE(std::filesystem::exists(at259));
}

TEST(PlatformPaths, Slashes)
{
   // A writable array, because both conversions change the text in place.
   char text[] = "a\\b/c\\";
   Platform::forwardslash(text);
   EXPECT_STREQ("a/b/c/", text);
   Platform::backslash(text);
   EXPECT_STREQ("a\\b\\c\\", text);
   Platform::forwardslash(nullptr);
}

TEST(PlatformPaths, WorkingDirectoryIsInternedWithForwardSlashes)
{
   char cwd[4096];
   ASSERT_NE(nullptr, getcwd(cwd, sizeof(cwd)));
   StringTableEntry first = Platform::getWorkingDirectory();
   EXPECT_STREQ(cwd, first);
   // EXPECT_EQ on these compares pointers, not text. Equal text must come back as the same string
   // table entry, which lets callers compare entries by address.
   EXPECT_EQ(first, Platform::getWorkingDirectory());
   EXPECT_EQ(first, StringTable::insert(cwd, false));
}

TEST(PlatformPaths, ChangingTheCurrentDirectoryRenewsTheWorkingDirectory)
{
   TempDir dir;
   // Copied into a std::string, so the last check compares text and not the entry's address.
   const std::string start = Platform::getWorkingDirectory();
   ASSERT_TRUE(Platform::setCurrentDirectory(dir.path().c_str()));
   char cwd[4096];
   // Compared with getcwd and not with dir.path(), because the system reports the path with links
   // resolved and the two may differ.
   ASSERT_NE(nullptr, getcwd(cwd, sizeof(cwd)));
   EXPECT_STREQ(cwd, Platform::getWorkingDirectory());
   EXPECT_FALSE(Platform::setCurrentDirectory((dir.path() + "/missing").c_str()));
   EXPECT_FALSE(Platform::setCurrentDirectory(nullptr));
   // The failed changes above must leave the reported directory as it was.
   EXPECT_STREQ(cwd, Platform::getWorkingDirectory());
   // The current directory belongs to the whole process, so it is put back for the tests that run
   // later.
   ASSERT_TRUE(Platform::setCurrentDirectory(start.c_str()));
   EXPECT_EQ(start, Platform::getWorkingDirectory());
}

// --- file times ---------------------------------------------------------------------------------

TEST(FileTimes, HundredNanosecondUnitsSince1601)
{
   TempDir dir;
   writeFileText(dir / "f", "x");
   // 2020-01-01 00:00:00.5 UTC: (1577836800 + 11644473600) * 10^7 + 5 * 10^6.
   setModificationTime(dir / "f", 1577836800, 500000000);
   Platform::FileTime created = 0, modified = 0;
   ASSERT_TRUE(Platform::getFileTimes((dir / "F").c_str(), &created, &modified));
   EXPECT_EQ(132223104005000000ull, modified);
   // What counts as the creation time depends on the file system, so it is only required to be
   // set.
   EXPECT_NE(0u, created);
   EXPECT_FALSE(Platform::getFileTimes((dir / "missing").c_str(), &created, &modified));
}

TEST(FileTimes, CompareHighThenLow)
{
   // In the first two cases the high and low halves disagree: 0x100000000 has high 1 and low 0,
   // 0xFFFFFFFF has high 0 and the largest low. In the next two the high halves are equal and the
   // low ones decide.
   struct Case
   {
      Platform::FileTime a, b;
      S32 expected;
   } cases[] = {
      {0x100000000ull, 0xFFFFFFFFull, 1}, {0xFFFFFFFFull, 0x100000000ull, -1},
      {0x200000001ull, 0x200000002ull, -1}, {0x200000002ull, 0x200000001ull, 1},
      {0x123456789ull, 0x123456789ull, 0},
   };
   for (const Case& c : cases)
      EXPECT_EQ(c.expected, Platform::compareFileTimes(c.a, c.b)) << std::hex << c.a << " " << c.b;
}

TEST(FileTimes, TouchMakesTheFileNewer)
{
   TempDir dir;
   writeFileText(dir / "f", "x");
   // A date in 2001 lies far enough back that the touched time is newer whatever the clock's
   // resolution, with no need to wait.
   setModificationTime(dir / "f", 1000000000, 0);
   Platform::FileTime before = 0, after = 0;
   ASSERT_TRUE(Platform::getFileTimes((dir / "f").c_str(), nullptr, &before));
   EXPECT_TRUE(Platform::touchFile((dir / "F").c_str()));
   ASSERT_TRUE(Platform::getFileTimes((dir / "f").c_str(), nullptr, &after));
   EXPECT_EQ(1, Platform::compareFileTimes(after, before));
   EXPECT_FALSE(Platform::touchFile((dir / "missing").c_str()));
}

// --- excluded directories and walks -------------------------------------------------------------

namespace
{
// root/top.txt (3 bytes), root/.hidden (1), root/A/a.txt (5), root/A/B/b.txt (2),
// root/CVS/cvs.txt, root/.svn/svn.txt, root/empty/
class WalkTree : public ::testing::Test
{
protected:
   // The excluded list is global and outlives a test, so it is emptied before each walk test as
   // well as after it.
   void SetUp() override
   {
      makeDirs(root, {"A/B", "CVS", ".svn", "empty"});
      writeFileText(root / "top.txt", "top");
      writeFileText(root / ".hidden", "h");
      writeFileText(root / "A/a.txt", "aaaaa");
      writeFileText(root / "A/B/b.txt", "bb");
      writeFileText(root / "CVS/cvs.txt", "c");
      writeFileText(root / ".svn/svn.txt", "s");
      Platform::clearExcludedDirectories();
   }
   void TearDown() override
   {
      Platform::clearExcludedDirectories();
      // The variable has to be reset too: the directory walks fill the excluded list from it, so a
      // leftover value would hide directories in later tests.
      Con::setVariable("$Pref::ResourceManager::excludedDirectories", "");
   }
   // An empty path stands for the root. A failed listing is recorded as a test failure, and
   // whatever was collected is still returned.
   std::vector<std::string> list(S32 depth, const std::string& path = "")
   {
      Vector<Platform::FileInfo> files;
      EXPECT_TRUE(Platform::listFiles((path.empty() ? root.path() : path).c_str(), files, depth));
      return describe(files, root.path());
   }
   TempDir root;
};
} // namespace

TEST(ExcludedDirectories, AddFindClear)
{
   Platform::clearExcludedDirectories();
   // Empty pieces between, before and after the semicolons are dropped, so "" is not excluded
   // later. The next call adds to the list and doesn't replace it.
   Platform::addExcludedDirectories(";.svn;;CVS;");
   Platform::addExcludedDirectory("Temp");
   EXPECT_TRUE(Platform::isExcludedDirectory(".svn"));
   EXPECT_TRUE(Platform::isExcludedDirectory("CVS"));
   EXPECT_TRUE(Platform::isExcludedDirectory("Temp"));
   EXPECT_FALSE(Platform::isExcludedDirectory("cvs")) << "names compare case-sensitively";
   EXPECT_FALSE(Platform::isExcludedDirectory(""));
   Platform::clearExcludedDirectories();
   EXPECT_FALSE(Platform::isExcludedDirectory("CVS"));
}

TEST_F(WalkTree, ListFilesDepthZeroListsTheDirectoryOnly)
{
   EXPECT_EQ((std::vector<std::string>{"~|.hidden|1", "~|top.txt|3"}), list(0));
}

TEST_F(WalkTree, ListFilesByDepthSkippingExcludedNames)
{
   Platform::addExcludedDirectories(".svn;CVS");
   // A subdirectory's files appear at its own place among its siblings. a.txt comes before B
   // although 'B' is the lower byte, so the expected order disregards case.
   EXPECT_EQ((std::vector<std::string>{"~|.hidden|1", "~/A|a.txt|5", "~/A/B|b.txt|2", "~|top.txt|3"}),
             list(-1));
   // Depth 1 enters A but not A/B, so b.txt is missing; -1 sets no limit.
   EXPECT_EQ((std::vector<std::string>{"~|.hidden|1", "~/A|a.txt|5", "~|top.txt|3"}), list(1));
   Platform::clearExcludedDirectories();
   std::vector<std::string> all = list(-1);
   // The four files above plus cvs.txt and svn.txt. Hidden directories are walked like others
   // unless excluded.
   EXPECT_EQ(6u, all.size());
   EXPECT_NE(all.end(), std::find(all.begin(), all.end(), "~/CVS|cvs.txt|1"));
}

TEST_F(WalkTree, ListFilesOfAMissingDirectoryFails)
{
   Vector<Platform::FileInfo> files;
   EXPECT_FALSE(Platform::listFiles((root / "nothing").c_str(), files, -1));
   EXPECT_FALSE(Platform::listFiles((root / "top.txt").c_str(), files, -1));
   EXPECT_FALSE(Platform::listFiles(nullptr, files, -1));
   // Failed listings must leave the vector empty.
   EXPECT_EQ(0u, files.size());
}

TEST_F(WalkTree, ListFilesDoesNotLoopThroughLinks)
{
   // Link targets are relative to the directory holding the link, so this one leads from A back to
   // the root. Following it would list the tree again and again.
   ASSERT_EQ(0, symlink("..", (root / "A/up").c_str()));
   // A link to a file is listed under its own name with the size of its target, 5 bytes. The
   // dangling link below doesn't appear in the list.
   ASSERT_EQ(0, symlink("a.txt", (root / "A/link.txt").c_str()));
   ASSERT_EQ(0, symlink("nowhere", (root / "A/dangling").c_str()));
   Platform::addExcludedDirectories(".svn;CVS");
   EXPECT_EQ((std::vector<std::string>{"~|.hidden|1", "~/A|a.txt|5", "~/A/B|b.txt|2",
                                       "~/A|link.txt|5", "~|top.txt|3"}),
             list(-1));
}

TEST_F(WalkTree, DumpDirectoriesByDepth)
{
   // Set through the variable and not the list, because dumpDirectories loads it by itself. The
   // list is empty again after each walk, yet every case below still skips CVS and .svn.
   Con::setVariable("$Pref::ResourceManager::excludedDirectories", ".svn;CVS");
   struct Case
   {
      // Depth 0 already includes the direct subdirectories, one level more than a file listing's
      // depth 0 reaches. Without the base path the base itself is left out and its text is cut off
      // the others, so "/A" keeps its slash unless the base ended in one.
      bool trailingSlash;
      S32 depth;
      bool noBasePath;
      std::vector<std::string> expected;
   } cases[] = {
      {false, 0, false, {"~", "~/A", "~/empty"}},
      {false, -1, false, {"~", "~/A", "~/A/B", "~/empty"}},
      {false, -1, true, {"/A", "/A/B", "/empty"}},
      {true, 0, false, {"~/", "~/A", "~/empty"}},
      {true, -1, true, {"A", "A/B", "empty"}},
      {false, 1, false, {"~", "~/A", "~/A/B", "~/empty"}},
   };
   for (const Case& c : cases)
   {
      Vector<StringTableEntry> dirs;
      std::string base = c.trailingSlash ? root.path() + "/" : root.path();
      EXPECT_TRUE(Platform::dumpDirectories(base.c_str(), dirs, c.depth, c.noBasePath));
      EXPECT_EQ(c.expected, texts(dirs, root.path()))
         << "depth " << c.depth << " noBasePath " << c.noBasePath << " slash " << c.trailingSlash;
   }
   EXPECT_FALSE(Platform::isExcludedDirectory("CVS")) << "the list is emptied after the walk";
   Vector<StringTableEntry> dirs;
   EXPECT_FALSE(Platform::dumpDirectories((root / "nothing").c_str(), dirs, -1, false));
   EXPECT_FALSE(Platform::dumpDirectories("", dirs, -1, false));
   EXPECT_EQ(0u, dirs.size());
}

TEST_F(WalkTree, SubdirectoryQueries)
{
   EXPECT_TRUE(Platform::isSubDirectory(root.path().c_str(), "A"));
   // Unlike the path look-up, the name of the subdirectory must match in case.
   EXPECT_FALSE(Platform::isSubDirectory(root.path().c_str(), "a")) << "exact name";
   EXPECT_FALSE(Platform::isSubDirectory(root.path().c_str(), "top.txt"));
   EXPECT_FALSE(Platform::isSubDirectory(root.path().c_str(), ""));
   EXPECT_FALSE(Platform::isSubDirectory(nullptr, "A"));

   Con::setVariable("$Pref::ResourceManager::excludedDirectories", "CVS;.svn");
   // The path itself is still looked up without regard to case: "a" finds A, which holds B.
   EXPECT_TRUE(Platform::hasSubdirectory((root / "a").c_str()));
   EXPECT_FALSE(Platform::hasSubdirectory((root / "A/B").c_str()));
   EXPECT_FALSE(Platform::isExcludedDirectory("CVS")) << "the list is emptied afterwards";

   // A tree whose subdirectories are both on the excluded list counts as having none. Once the
   // variable names CVS alone, .svn is enough for a true answer.
   TempDir onlyExcluded;
   makeDirs(onlyExcluded, {"CVS", ".svn"});
   writeFileText(onlyExcluded / "file", "x");
   EXPECT_FALSE(Platform::hasSubdirectory(onlyExcluded.path().c_str()));
   Con::setVariable("$Pref::ResourceManager::excludedDirectories", "CVS");
   EXPECT_TRUE(Platform::hasSubdirectory((onlyExcluded.path() + "/").c_str()));
   EXPECT_FALSE(Platform::hasSubdirectory((root / "missing").c_str()));
}
