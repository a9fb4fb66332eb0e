// The script file object, driven through its script methods: reading lines
// with every line end, from disk and from archives; writing, appending, and
// refusing paths that leave the working directory.
#include "core/fileObject.h"

#include "consoleCapture.h"
#include "scriptDataRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Gives each test a newly registered FileObject. The object is deleted before the base class tears
// down, so a file it still has open is flushed first.
class FileObjectTest : public ScriptDataRoot
{
protected:
   void SetUp() override
   {
      ScriptDataRoot::SetUp();
      std::filesystem::create_directories(mRoot / "common");
      std::filesystem::create_directories(mRoot / "vexa");
      mFile = new FileObject;
      ASSERT_TRUE(mFile->registerObject());
   }
   void TearDown() override
   {
      // Null when a test has deleted the object itself; deleting it here again would touch a dead
      // object.
      if (mFile)
         mFile->deleteObject();
      ScriptDataRoot::TearDown();
   }

   // Calls a script method of the file object with at most one argument.
   std::string call(const char* method, const char* argument = nullptr)
   {
      // The count includes the method name, so it is 2 with an argument and 1 without. An empty
      // string still counts as an argument; only nullptr leaves it out.
      return argument ? Con::executefObject(mFile, 2, method, argument)
                      : Con::executefObject(mFile, 1, method);
   }

   // Every line readLine gives until isEOF answers true (at most 100).
   std::vector<std::string> readAllLines()
   {
      std::vector<std::string> lines;
      // isEOF is asked before each read, so an empty file gives no lines at all. The limit ends
      // the loop even if isEOF should stay "0".
      while (call("isEOF") == "0" && lines.size() < 100)
         lines.push_back(call("readLine"));
      return lines;
   }

   std::string fileText(const std::string& relative)
   {
      std::vector<U8> bytes = readFileBytes(mRoot / relative);
      return std::string(bytes.begin(), bytes.end());
   }

   FileObject* mFile = nullptr;
};

typedef std::vector<std::string> Lines;

struct LineCase
{
   const char* text;
   Lines lines;
};

// CR, LF and CR LF each end one line, and a CR directly followed by LF counts once: "\n\r\n" gives
// two empty lines, not three. Text after the last line end is a line of its own, but nothing after
// it is not.
const LineCase kLineCases[] = {
   {"a\rb\nc\r\nd", {"a", "b", "c", "d"}},
   {"one\n", {"one"}}, // no empty line after the last LF
   {"one\r\ntwo\r\n", {"one", "two"}},
   {"x\n\ny", {"x", "", "y"}},
   {"a\r\rb", {"a", "", "b"}}, // a lone CR ends a line too
   {"\n\r\n", {"", ""}},
   {"no line end", {"no line end"}},
   {"", {}},
};
} // namespace

// --- reading -----------------------------------------------------------------------------

TEST_F(FileObjectTest, ReadsLinesEndingInCrLfAndCrLfAlike)
{
   // All files are written before the single scan, since openForRead finds them by what the scan
   // has recorded.
   for (size_t i = 0; i < std::size(kLineCases); ++i)
      put("vexa/text/case" + std::to_string(i) + ".txt", kLineCases[i].text);
   scanModPaths();
   for (size_t i = 0; i < std::size(kLineCases); ++i)
   {
      SCOPED_TRACE(kLineCases[i].text);
      std::string name = "vexa/text/case" + std::to_string(i) + ".txt";
      ASSERT_EQ("1", call("openForRead", name.c_str()));
      EXPECT_EQ(kLineCases[i].lines, readAllLines());
      EXPECT_EQ("1", call("isEOF"));
      EXPECT_EQ("", call("readLine")); // reading on at the end gives empty lines
   }
}

TEST_F(FileObjectTest, ReadsDeflatedAndStoredArchiveMembers)
{
   std::string longText;
   for (int i = 0; i < 500; ++i)
      longText += "line " + std::to_string(i) + (i % 2 ? "\r\n" : "\n");
   // Members open under the archive's name without its extension: data/long.txt in vexa.zip
   // becomes vexa/data/long.txt. The long text alternates LF and CR LF, so both kinds of line end
   // pass through inflation.
   writeFileText(mRoot / "vexa.zip", buildZip({deflatedMember("data/long.txt", longText),
                                               storedMember("data/short.txt", "s1\rs2")}));
   scanModPaths();

   ASSERT_EQ("1", call("openForRead", "vexa/data/long.txt"));
   Lines lines = readAllLines();
   ASSERT_EQ(100u, lines.size()); // readAllLines stops at 100
   EXPECT_EQ("line 0", lines[0]);
   EXPECT_EQ("line 99", lines[99]);
   // The first member still has 400 unread lines here. Opening another file must drop them, or
   // they would show up before "s1".
   ASSERT_EQ("1", call("openForRead", "VEXA/Data/Short.TXT")); // names ignore case
   EXPECT_EQ((Lines{"s1", "s2"}), readAllLines());
}

TEST_F(FileObjectTest, AMissingOrUnreadableFileLeavesTheObjectIdle)
{
   put("vexa/a.txt", "old\n");
   HandMember corrupt{"data/bad.txt", 8, "\xff\xfe\xfd not deflate data", 64, "", "", 0};
   writeFileText(mRoot / "vexa.zip", buildZip({corrupt}));
   scanModPaths();
   // A good file is opened first, so that the failed open below has something to clear: "old" must
   // no longer be readable afterwards.
   ASSERT_EQ("1", call("openForRead", "vexa/a.txt"));

   EXPECT_EQ("0", call("openForRead", "vexa/missing.txt"));
   EXPECT_EQ("1", call("isEOF"));
   EXPECT_EQ("", call("readLine"));

   // Created only now, so the errors it holds come from the corrupt member and not from the
   // missing file above.
   ConsoleCapture capture;
   EXPECT_EQ("0", call("openForRead", "vexa/data/bad.txt"));
   EXPECT_EQ("1", call("isEOF"));
   EXPECT_FALSE(capture.errors().empty());
}

TEST_F(FileObjectTest, SkipBytesStopsAtTheEnd)
{
   put("vexa/bom.txt", "\xEF\xBB\xBFhello\nworld");
   scanModPaths();
   ASSERT_TRUE(mFile->openForRead("vexa/bom.txt"));
   // The three skipped bytes are the UTF-8 byte order mark, which would otherwise be part of the
   // first line.
   mFile->skipBytes(3);
   EXPECT_STREQ("hello", reinterpret_cast<const char*>(mFile->readLine()));
   // Only the five bytes of "world" are left, so the skip has to stop at the end instead of moving
   // past it.
   mFile->skipBytes(1000);
   EXPECT_TRUE(mFile->isEOF());
   EXPECT_STREQ("", reinterpret_cast<const char*>(mFile->readLine()));
}

// --- writing -----------------------------------------------------------------------------

TEST_F(FileObjectTest, WritesAppendsAndReplaces)
{
   struct Step
   {
      const char* method;
      const char* path;
      Lines lines;
      const char* expected; // the file's bytes afterwards
   };
   // The steps build on each other and must stay in this order: the second adds to the file the
   // first one made, and the third replaces both results. An empty line is written as a bare CR
   // LF.
   const Step steps[] = {
      {"openForWrite", "vexa/prefs/out.txt", {"first", ""}, "first\r\n\r\n"}, // makes the directory
      {"openForAppend", "vexa/prefs/out.txt", {"added"}, "first\r\n\r\nadded\r\n"},
      {"openForWrite", "vexa/prefs/out.txt", {"new"}, "new\r\n"},
      {"openForAppend", "vexa/prefs/fresh.txt", {"made"}, "made\r\n"},
   };
   for (const Step& step : steps)
   {
      SCOPED_TRACE(std::string(step.method) + " " + step.expected);
      ASSERT_EQ("1", call(step.method, step.path));
      for (const std::string& line : step.lines)
         call("writeLine", line.c_str());
      // Closing brings the buffered lines to disk; fileText reads the file directly and would miss
      // them otherwise.
      call("close");
      EXPECT_EQ(step.expected, fileText(step.path));
   }
}

TEST_F(FileObjectTest, OpeningAgainFlushesTheWrittenFileAndReadsItBack)
{
   // There is no close before the file is opened for reading, so the second open has to flush
   // "kept" itself.
   ASSERT_EQ("1", call("openForWrite", "vexa/notes.txt"));
   call("writeLine", "kept");
   // The written file is known to the resource manager without a rescan.
   ASSERT_EQ("1", call("openForRead", "vexa/notes.txt"));
   EXPECT_EQ((Lines{"kept"}), readAllLines());
}

TEST_F(FileObjectTest, DeletingTheObjectFlushesItsFile)
{
   ASSERT_TRUE(mFile->openForWrite("vexa/last.txt"));
   ASSERT_TRUE(mFile->writeLine(reinterpret_cast<const U8*>("bye")));
   mFile->deleteObject();
   // Keeps TearDown from deleting the object a second time.
   mFile = nullptr;
   EXPECT_EQ("bye\r\n", fileText("vexa/last.txt"));
}

TEST_F(FileObjectTest, RefusesPathsThatLeaveTheWorkingDirectory)
{
   std::string absolute = mRoot / "vexa/abs.txt";
   // Covers climbing out with "..", an absolute path, a drive letter and a backslash. The rule is
   // stricter than staying inside: "vexa/./escape.txt" and the bare "escape.txt" would not leave
   // the directory and are refused too.
   const std::string refused[] = {"../escape.txt", "vexa/../../escape.txt", absolute,
                                  "c:/escape.txt", "vexa\\escape.txt", "vexa/./escape.txt",
                                  "escape.txt", ""};
   for (const std::string& path : refused)
   {
      SCOPED_TRACE(path);
      for (const char* method : {"openForWrite", "openForAppend"})
      {
         // A new capture for each method starts with an empty list, so errors of an earlier path
         // cannot satisfy the count.
         ConsoleCapture capture;
         EXPECT_EQ("0", call(method, path.c_str()));
         call("writeLine", "lost");
         EXPECT_GE(capture.errors().size(), 2u); // the refusal and the lost line
      }
   }
   // These are the places where the refused spellings would have landed; both paths with ".." lead
   // to the parent of mRoot.
   EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(mRoot.path()).parent_path() /
                                        "escape.txt"));
   EXPECT_FALSE(std::filesystem::exists(absolute));
   EXPECT_FALSE(std::filesystem::exists(mRoot / "escape.txt"));
   EXPECT_FALSE(std::filesystem::exists(mRoot / "vexa/escape.txt"));
}
