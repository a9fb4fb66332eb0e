// exec and compile through the compiler and code blocks, the file and
// directory functions with their containment check, gotoWebPage's refusals
// and the script log files. Each test runs in a fresh working directory.
#include "../consoleTestSupport.h"
#include "../core/consoleCapture.h"
#include "../core/resTestSupport.h"
#include "../fileTestSupport.h"
#include "console/consoleInternal.h"
#include "console/consoleLogger.h"
#include "core/resManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// The start of a compiled file: version and magic, then one stray word.
std::vector<U8> dsoBytes(U32 version)
{
   // The version fills only the first byte, which is enough for the 35 and 36 used here; a number
   // above 255 would be cut. The header can pass the version check, but what follows it is no
   // usable code.
   return {U8(version), 0, 0, 0, 0x34, 0x83, 0x09, 0x00, 0x2A, 0, 0, 0};
}

class FileFunctions : public testing::Test
{
protected:
   void SetUp() override
   {
      mSaved = fs::current_path();
      // The change of directory comes before "game" is made and the resource manager is created,
      // since both work with relative names.
      fs::current_path(mDir.path());
      fs::create_directories("game");
      ResManager::create();
   }
   void TearDown() override
   {
      // The manager is destroyed while the temporary directory is still the current one. Leaving
      // the directory comes last, but still before mDir is destroyed with the fixture.
      ResManager::destroy();
      fs::current_path(mSaved);
   }
   // Lets the resource manager see the files written by hand under "game".
   static void rescan()
   {
      const char* paths[] = {"game"};
      // Setting the mod paths makes the manager scan "game" anew. Files written by hand before
      // this call are found, those written after it are not, so a test calls it once its files are
      // in place.
      ResourceManager->setModPaths(1, paths);
   }
   // Makes file's modification time differ from now by seconds.
   static void age(const char* file, S32 seconds)
   {
      // Positive seconds put the file in the future, negative ones in the past. Two files written
      // in quick succession can carry nearly equal times, so tests that depend on which is newer
      // set a clear distance.
      fs::last_write_time(file, fs::file_time_type::clock::now() + std::chrono::seconds(seconds));
   }
   TempDir mDir;
   fs::path mSaved;
};

std::vector<std::string> texts(const ConsoleCapture& capture)
{
   // Keeps the order of the lines and drops their level; tests that care about the level ask the
   // capture directly.
   std::vector<std::string> lines;
   for (const auto& line : capture.all())
      lines.push_back(line.second);
   return lines;
}
} // namespace

// --- exec and compile --------------------------------------------------------------------------

TEST_F(FileFunctions, CompileWritesTheFileExecLoads)
{
   writeFileText("game/a.cs", "$execTest = 1;");
   rescan();
   ConsoleCapture capture;
   EXPECT_EQ("1", callScriptTexts({"compile", "game/a.cs"}));
   std::vector<U8> header = readFileBytes("game/a.cs.dso");
   // Only the eight bytes of version and magic are compared, as the rest depends on the script. A
   // change of the compiled version must be carried into this 36, into dsoBytes(36) and into the
   // message about old files.
   header.resize(8);
   EXPECT_EQ((std::vector<U8>{36, 0, 0, 0, 0x34, 0x83, 0x09, 0x00}), header);
   // Makes the script a minute older than its compiled file, so that exec sees the compiled file
   // as up to date.
   age("game/a.cs", -60);
   EXPECT_EQ("1", callScriptTexts({"exec", "game/a.cs", "1"}));
   EXPECT_EQ(
       (std::vector<std::string>{"Compiling game/a.cs...", "Loading compiled script game/a.cs."}),
       texts(capture));
}

TEST_F(FileFunctions, ExecLoadsACompiledFileWithoutItsScript)
{
   writeFileText("game/only.cs", "$execTest = 2;");
   writeFileText("game/tool.ed.cs", "$execTest = 3;");
   rescan();
   // The compiled name depends on the script's: only.cs gets .dso added, tool.ed.cs gets .edso.
   EXPECT_EQ("1", callScriptTexts({"compile", "game/only.cs"}));
   EXPECT_EQ("1", callScriptTexts({"compile", "game/tool.ed.cs"}));
   // With the script gone, exec has to manage with the compiled file alone. The second exec names
   // a compiled file outright, and the message repeats the name as it was given.
   fs::remove("game/only.cs");
   ConsoleCapture capture;
   EXPECT_EQ("1", callScriptTexts({"exec", "game/only.cs"}));
   EXPECT_EQ("1", callScriptTexts({"exec", "game/tool.ed.cs.edso"}));
   EXPECT_EQ((std::vector<std::string>{"Loading compiled script game/only.cs.",
                                       "Loading compiled script game/tool.ed.cs.edso."}),
             texts(capture));
}

TEST_F(FileFunctions, ExecRunsACompiledScriptFromAModsArchive)
{
   writeFileText("game/zipped.cs", "$execTest = \"zipped\";");
   rescan();
   ASSERT_EQ("1", callScriptTexts({"compile", "game/zipped.cs"}));
   // The compiled bytes are taken before both loose files are removed, which leaves the archive as
   // the only place exec can load them from.
   std::vector<U8> compiled = readFileBytes("game/zipped.cs.dso");
   fs::remove("game/zipped.cs");
   fs::remove("game/zipped.cs.dso");
   writeFileText("game/scripts.zip",
                 buildZip({deflatedMember("zipped.cs.dso",
                                          std::string(compiled.begin(), compiled.end()))}));
   rescan();
   Con::setVariable("$execTest", "");
   ConsoleCapture capture;
   // The archive's name without .zip acts as a directory: the member zipped.cs.dso in
   // game/scripts.zip is reached as game/scripts/zipped.cs, with .dso added by exec.
   EXPECT_EQ("1", callScriptTexts({"exec", "game/scripts/zipped.cs"}));
   EXPECT_STREQ("zipped", Con::getVariable("$execTest"));
   EXPECT_EQ(std::vector<std::string>{"Loading compiled script game/scripts/zipped.cs."},
             texts(capture));
}

// Files the console writes are known to the resource manager at once.
TEST_F(FileFunctions, WrittenFilesAreKnownAtOnce)
{
   // There is no rescan in this test, and adding one would defeat it: export and save themselves
   // have to make their files known. The object is deleted at once so that it can only come back
   // from its file.
   Con::evaluate("$writtenA = 7; $writtenB = \"text\";"
                 "export(\"$written*\", \"game/vars.mis\");"
                 "$o = new ScriptObject(WrittenObject) { note = \"saved\"; };"
                 "$o.save(\"game/object.mis\"); $o.delete();");
   for (const char* file : {"game/vars.mis", "game/object.mis"})
   {
      std::string script = std::string("$f = new FileObject();"
                                       "$r = isFile(\"") + file + "\") SPC $f.openForRead(\"" +
                           file + "\"); $f.delete();";
      Con::evaluate(script.c_str());
      EXPECT_STREQ("1 1", Con::getVariable("$r")) << file;
   }
   // With the variables deleted too, the values read below can come only from running the two
   // files.
   Con::evaluate("deleteVariables(\"$written*\");");
   EXPECT_EQ("1", callScriptTexts({"exec", "game/vars.mis"}));
   EXPECT_EQ("1", callScriptTexts({"exec", "game/object.mis"}));
   EXPECT_STREQ("7 text saved",
                Con::evaluate("return $writtenA SPC $writtenB SPC WrittenObject.note;"));
   Con::evaluate("WrittenObject.delete();");
}

TEST_F(FileFunctions, ExecReportsADamagedCompiledFile)
{
   // Version 36 is the current one, so the file passes that check and the loading message appears.
   // The failure comes afterwards, when the contents are read, and exec returns 0.
   writeFileBytes("game/z.cs.dso", dsoBytes(36));
   rescan();
   ConsoleCapture capture;
   EXPECT_EQ("0", callScriptTexts({"exec", "game/z.cs"}));
   EXPECT_EQ((std::vector<std::string>{"Loading compiled script game/z.cs.",
                                       "exec: invalid script file game/z.cs."}),
             texts(capture));
}

TEST_F(FileFunctions, ExecRefusesScriptTextButRunsMissions)
{
   writeFileText("game/b.cs", "echo(1);");
   writeFileText("game/m.mis", "new SimGroup(M);");
   rescan();
   ConsoleCapture capture;
   // A .cs script without a compiled file is refused and exec returns 0, while the .mis file runs
   // straight from its text.
   EXPECT_EQ("0", callScriptTexts({"exec", "game/b.cs"}));
   EXPECT_EQ("1", callScriptTexts({"exec", "game/m.mis"}));
   EXPECT_EQ(
       (std::vector<std::string>{"Ignoring compilerequest on game/b.cs.", "Executing game/m.mis."}),
       texts(capture));
   EXPECT_FALSE(fs::exists("game/b.cs.dso")) << "exec compiles nothing";
}

TEST_F(FileFunctions, ExecSkipsOldStaleAndIgnoredCompiledFiles)
{
   writeFileText("game/c.cs", "echo(1);");
   // Version 35 is one below the current 36: exec warns about it, ignores the file and then
   // refuses the bare script, which makes two lines for this one call.
   writeFileBytes("game/c.cs.dso", dsoBytes(35));
   writeFileText("game/d.cs", "echo(1);");
   writeFileBytes("game/d.cs.dso", dsoBytes(36));
   // The compiled file is now a minute older than its script and counts as stale. This case gives
   // no warning of its own, only the refusal of the script.
   age("game/d.cs.dso", -60);
   rescan();
   ConsoleCapture capture;
   EXPECT_EQ("0", callScriptTexts({"exec", "game/c.cs"}));
   EXPECT_EQ("0", callScriptTexts({"exec", "game/d.cs"}));
   // Now the compiled file is the newer one, so only the preference can be what keeps exec from
   // loading it. The preference is a shared global and is switched back right after the call.
   age("game/d.cs.dso", 60);
   Con::setBoolVariable("$Pref::ignoreDSOs", true);
   EXPECT_EQ("0", callScriptTexts({"exec", "game/d.cs"}));
   Con::setBoolVariable("$Pref::ignoreDSOs", false);
   EXPECT_EQ((std::vector<std::string>{
                 "exec: Found an old DSO (game/c.cs.dso, ver 35 < 36), ignoring.",
                 "Ignoring compilerequest on game/c.cs.", "Ignoring compilerequest on game/d.cs.",
                 "Ignoring compilerequest on game/d.cs."}),
             texts(capture));
   EXPECT_EQ(Con::Warning, capture.all()[0].first);
}

TEST_F(FileFunctions, ExecReportsMissingAndBadNames)
{
   writeFileText("game/empty.cs", "");
   rescan();
   ConsoleCapture capture;
   // Three failures, three reports: a missing script with an extension is a warning, a name
   // without an extension is an error about the name, and an empty script is an error about the
   // file.
   EXPECT_EQ("0", callScriptTexts({"exec", "game/none.cs"}));
   EXPECT_EQ("0", callScriptTexts({"exec", "game/none"}));
   EXPECT_EQ("0", callScriptTexts({"exec", "game/empty.cs"}));
   EXPECT_EQ(std::vector<std::string>{"Missing file: game/none.cs!"}, capture.warnings());
   EXPECT_EQ((std::vector<std::string>{"exec: invalid script file name game/none.",
                                       "exec: invalid script file game/empty.cs."}),
             capture.errors());
}

TEST_F(FileFunctions, CompileWritesBesideTheScriptOnly)
{
   writeFileText("game/e.ed.cs", "echo(1);");
   rescan();
   EXPECT_EQ("1", callScriptTexts({"compile", "game/e.ed.cs"}));
   EXPECT_TRUE(fs::exists("game/e.ed.cs.edso"));
   // Removed so that the check after the refused calls can show that neither of them wrote it
   // again.
   fs::remove("game/e.ed.cs.edso");
   // The same script that just compiled, now named by its absolute path. It is the form of the
   // name that gets it refused.
   std::string outside = mDir / "game/e.ed.cs";
   ConsoleCapture capture;
   EXPECT_EQ("0", callScriptTexts({"compile", outside}));
   EXPECT_EQ("0", callScriptTexts({"compile", "game/missing.cs"}));
   EXPECT_FALSE(fs::exists("game/e.ed.cs.edso"));
   ASSERT_EQ(2u, capture.errors().size());
   EXPECT_EQ("compile: invalid script file game/missing.cs.", capture.errors()[1]);
}

// --- names, files and directories
// ------------------------------------------------------------------

TEST_F(FileFunctions, NameParts)
{
   struct Case
   {
      const char* function;
      const char* argument;
      const char* expected;
   };
   // The cases fix the edges: the last dot decides, so d.tar.gz gives ".gz" with its dot; a name
   // without a dot has an empty extension, and one without a slash has an empty path.
   for (const Case& c : {Case{"fileExt", "a/b.c/d.tar.gz", ".gz"}, Case{"fileExt", "a/b", ""},
                         Case{"fileBase", "a/b/name.ext", "name"}, Case{"fileBase", "name", "name"},
                         Case{"fileName", "a/b/name.ext", "name.ext"},
                         Case{"filePath", "a/b/name.ext", "a/b"}, Case{"filePath", "name", ""}})
      EXPECT_EQ(c.expected, callScriptTexts({c.function, c.argument})) << c.function << " " << c.argument;
}

TEST_F(FileFunctions, WritesStayInsideTheWorkingDirectory)
{
   writeFileText("keep.txt", "x");
   std::string outside = mDir / "keep.txt";
   ConsoleCapture capture;
   EXPECT_EQ("0", callScriptTexts({"fileDelete", outside}));
   // This path leads back to keep.txt inside the working directory, yet it is refused, so a ".."
   // is turned down even where it would do no harm.
   EXPECT_EQ("0", callScriptTexts({"fileDelete", "game/../keep.txt"}));
   EXPECT_EQ("0", callScriptTexts({"createPath", "../escape/x"}));
   EXPECT_EQ("0", callScriptTexts({"pathCopy", "keep.txt", "../copied.txt"}));
   EXPECT_EQ("0", callScriptTexts({"isWriteableFileName", "/etc/hosts"}));
   // Five calls are refused but four errors are logged, so a refusal can come without a message;
   // callers should go by the returned "0".
   EXPECT_EQ(4u, capture.errors().size());
   EXPECT_TRUE(fs::exists("keep.txt"));
   EXPECT_FALSE(fs::exists(fs::path(mDir.path()).parent_path() / "copied.txt"));

   EXPECT_EQ("1", callScriptTexts({"isWriteableFileName", "keep.txt"}));
   EXPECT_EQ("1", callScriptTexts({"isWriteableFileName", "notYet.txt"}));
   // The same file is deleted without trouble under its plain name, which shows that the earlier
   // refusals were about the paths.
   EXPECT_EQ("1", callScriptTexts({"fileDelete", "keep.txt"}));
   EXPECT_FALSE(fs::exists("keep.txt"));
}

TEST_F(FileFunctions, CreatePathAndDirectoryList)
{
   EXPECT_EQ("1", callScriptTexts({"createPath", "tree/one/ignored.txt"}));
   EXPECT_EQ("1", callScriptTexts({"createPath", "tree/two/deep/x"}));
   EXPECT_TRUE(fs::is_directory("tree/one"));
   EXPECT_FALSE(fs::exists("tree/one/ignored.txt"));
   // The list holds the direct children, separated by a space; tree/two/deep is not in it.
   EXPECT_EQ("one two", callScriptTexts({"getDirectoryList", "tree"}));
   EXPECT_EQ("1", callScriptTexts({"IsDirectory", "tree/two"}));
   EXPECT_EQ("0", callScriptTexts({"IsDirectory", "tree/three"}));
}

// "./" is the directory of the running script and "~/" its mod directory.
TEST_F(FileFunctions, DirectoryListsExpandTheirPath)
{
   fs::create_directories("tree/one/x");
   fs::create_directories("tree/two");
   struct Case
   {
      const char* path;
      const char* expected;
   };
   for (const Case& c : {Case{"./", "x"}, Case{"~/", "one two"}, Case{"~/two", ""}})
   {
      std::string script = std::string("return getDirectoryList(\"") + c.path + "\");";
      // The third argument names the script the code is said to run from, and no such file has to
      // exist. From tree/one/main.cs, "./" becomes tree/one, which holds x, and "~/" becomes tree,
      // which holds one and two; tree/two is empty and gives an empty list.
      EXPECT_STREQ(c.expected, Con::evaluate(script.c_str(), false, "tree/one/main.cs"))
          << c.path;
   }
}

TEST_F(FileFunctions, PathCopyCopiesFilesAndTrees)
{
   fs::create_directories("src/sub/CVS");
   writeFileText("src/top.txt", "top");
   writeFileText("src/sub/inner.txt", "inner");
   // Directories named CVS are left out when a tree is copied, while the rest of src/sub arrives.
   writeFileText("src/sub/CVS/Entries", "cvs");
   EXPECT_EQ("1", callScriptTexts({"pathCopy", "src", "dst"}));
   EXPECT_EQ(std::vector<U8>({'i', 'n', 'n', 'e', 'r'}), readFileBytes("dst/sub/inner.txt"));
   EXPECT_TRUE(fs::exists("dst/top.txt"));
   EXPECT_FALSE(fs::exists("dst/sub/CVS"));
   EXPECT_EQ("1", callScriptTexts({"isFile", "dst/sub/inner.txt"})) << "the copies are known at once";

   // New contents in the source let the last check tell a real overwrite from a copy that was left
   // as it was.
   writeFileText("src/top.txt", "new");
   EXPECT_EQ("0", callScriptTexts({"pathCopy", "src/top.txt", "dst/top.txt"}));
   EXPECT_EQ("0", callScriptTexts({"pathCopy", "src", "dst"})) << "the target exists";
   // An existing target is kept by default; the extra argument "0" lets the copy replace it.
   EXPECT_EQ("1", callScriptTexts({"pathCopy", "src/top.txt", "dst/top.txt", "0"}));
   EXPECT_EQ(std::vector<U8>({'n', 'e', 'w'}), readFileBytes("dst/top.txt"));
}

TEST_F(FileFunctions, GotoWebPageRefusesOtherSchemes)
{
   for (const char* address : {"file:///etc/passwd", "javascript://alert(1)", "smb://host/x"})
   {
      // A new capture for each address keeps the count at one error per call, and the message must
      // quote the address unchanged.
      ConsoleCapture capture;
      callScriptTexts({"gotoWebPage", address});
      ASSERT_EQ(1u, capture.errors().size()) << address;
      EXPECT_EQ(std::string("gotoWebPage - refused '") + address +
                    "': only http and https addresses are opened",
                capture.errors()[0]);
   }
}

// --- script log files ---------------------------------------------------------------------------

namespace
{
ConsoleLogger* newLogger(std::vector<const char*> args)
{
   ConsoleLogger* logger = new ConsoleLogger;
   // A logger that refuses its arguments or fails to register is still owned here and is deleted
   // directly. Once registered it belongs to the object system, so tests end it with deleteObject.
   if (!logger->processConstructorArgs(S32(args.size()), args.data()) || !logger->registerObject())
   {
      delete logger;
      return nullptr;
   }
   return logger;
}

std::string fileText(const char* name)
{
   std::vector<U8> bytes = readFileBytes(name);
   return std::string(bytes.begin(), bytes.end());
}
} // namespace

TEST_F(FileFunctions, LoggersWriteTheirLevelsToTheirFiles)
{
   EXPECT_EQ(nullptr, newLogger({})) << "no file name, no object";
   // The "logs" directory does not exist at this point; the loggers create it with their files.
   ConsoleLogger* all = newLogger({"logs/all.log"});
   ConsoleLogger* warnings = newLogger({"logs/warnings.log"});
   ASSERT_TRUE(all && warnings);
   warnings->setLevel(ConsoleLogger::LevelWarning);
   Con::printf("normal");
   Con::warnf("careful");
   // The line break inside the message is written as it is, and CR LF is added once at the end of
   // the whole message.
   Con::errorf("broken\nline two");
   // Deleting the loggers ends their output before the files are read, so "after" must appear in
   // neither.
   all->deleteObject();
   warnings->deleteObject();
   Con::printf("after");
   EXPECT_EQ("normal\r\ncareful\r\nbroken\nline two\r\n", fileText("logs/all.log"));
   EXPECT_EQ("careful\r\nbroken\nline two\r\n", fileText("logs/warnings.log"));
}

TEST_F(FileFunctions, LoggerAttachDetachAndAppend)
{
   fs::create_directories("logs");
   writeFileText("logs/kept.log", "earlier\r\n");
   // The second argument "1" appends, which keeps the line already in the file. Construction also
   // attaches the logger, so the first attach below has nothing to do and returns false.
   ConsoleLogger* logger = newLogger({"logs/kept.log", "1"});
   ASSERT_NE(nullptr, logger);
   EXPECT_FALSE(logger->attach());
   EXPECT_TRUE(logger->detach());
   EXPECT_FALSE(logger->detach());
   Con::printf("while detached");
   // Attaching again continues the file instead of starting it over; the line printed in between
   // is lost.
   EXPECT_TRUE(logger->attach());
   Con::printf("later");
   logger->deleteObject();
   EXPECT_EQ("earlier\r\nlater\r\n", fileText("logs/kept.log"));

   ConsoleCapture capture;
   // Unlike a missing file name, a path outside the working directory does not stop the object
   // from being made. It logs one error and writes no file.
   ConsoleLogger* outside = newLogger({"../outside.log"});
   ASSERT_NE(nullptr, outside);
   outside->deleteObject();
   EXPECT_EQ(1u, capture.errors().size());
   EXPECT_FALSE(fs::exists(fs::path(mDir.path()).parent_path() / "outside.log"));
}

// --- files the resource manager knows
// -------------------------------------------------------------

TEST_F(FileFunctions, ResourceQueriesAndSearches)
{
   // The nine digits are the usual check input for CRC-32, whose published result is 0xCBF43926.
   // With the final inversion left out that is 0x340BC6D9, or 873187033 as expected below.
   writeFileText("game/a.txt", "123456789");
   writeFileText("game/b.txt", "b");
   writeFileText("game/c.cs", "c");
   EXPECT_EQ("0", callScriptTexts({"isFile", "game/a.txt"})) << "not scanned yet";
   rescan();

   EXPECT_EQ("1", callScriptTexts({"isFile", "game/A.TXT"}));
   EXPECT_EQ("0", callScriptTexts({"isFile", "game/none.txt"}));
   EXPECT_EQ("873187033", callScriptTexts({"getFileCRC", "game/a.txt"})) << "CRC-32 without final inversion";
   EXPECT_EQ("-1", callScriptTexts({"getFileCRC", "game/none.txt"}));

   std::vector<std::string> found;
   // findFirstFile starts the search and findNextFile carries it on until an empty string marks
   // the end. The results are sorted afterwards, as the test does not rely on the order in which
   // they come.
   for (std::string name = callScriptTexts({"findFirstFile", "game/*.txt"}); !name.empty();
        name = callScriptTexts({"findNextFile", "game/*.txt"}))
      found.push_back(name);
   std::sort(found.begin(), found.end());
   EXPECT_EQ((std::vector<std::string>{"game/a.txt", "game/b.txt"}), found);
   EXPECT_EQ("", callScriptTexts({"findNextFile", "game/*.txt"})) << "the search stays at its end";
   // Patterns are separated by spaces and their matches added up: two .txt files and one .cs file
   // make 3. The next check shows that * also spans the slash, as "*.cs" finds game/c.cs.
   EXPECT_EQ("3", callScriptTexts({"getFileCountMultiExpr", "game/*.txt game/*.cs"}));
   EXPECT_EQ("1", callScriptTexts({"getFileCount", "*.cs"}));
   EXPECT_EQ("1", callScriptTexts({"IsDirectory", "GAME"}));
}
