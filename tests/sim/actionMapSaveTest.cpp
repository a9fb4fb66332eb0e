/*
 * Checks that saving an ActionMap writes a script that rebuilds it, byte for byte. fillMap binds
 * four inputs that cover plain, flagged and command bindings, and the saved text is compared with
 * hand-written lines or run through the real evaluator and saved again. The remaining tests cover
 * printing to the console, a file that cannot be opened and a path that climbs out of the working
 * directory. File tests change the working directory first, because the save paths are relative to
 * it.
 */
#include "actionMapTestSupport.h"

#include "../core/consoleCapture.h"
#include "../fileTestSupport.h"
#include "console/sim.h"

#include <fstream>
#include <sstream>

namespace
{
// Returns an empty string when the file cannot be opened, so callers that need content must check
// for it.
std::string readFile(const std::string& path)
{
   // Binary mode keeps line ends as written, which the byte comparison relies on.
   std::ifstream in(path, std::ios::binary);
   std::stringstream text;
   text << in.rdbuf();
   return text.str();
}

// A map with one binding of every kind the file writes.
ActionMap* fillMap(ActionMapTest&, ActionMap* map)
{
   // processBind takes device, input, optional flags with their values, and last the function
   // name; the count passed must match.
   std::vector<const char*> plain = {"keyboard", "shift w", "moveForward"};
   map->processBind(3, plain.data());
   // The flag letters may come in any order, but the dead zone precedes the scale. The save writes
   // the letters in a fixed order, so NIDS comes back as SDIN.
   std::vector<const char*> axis = {"joystick1", "xaxis", "NIDS", "-0.2 0.25", "2.5", "turn"};
   map->processBind(6, axis.data());
   std::vector<const char*> inverted = {"mouse0", "yaxis", "I", "moveBack"};
   map->processBind(4, inverted.data());
   // The command holds quotes, two backslashes and a tab. The file must escape each of them, so
   // the two backslashes become four. It is bound last but saved second, since lines are grouped
   // by device.
   map->processBindCmd("keyboard", "ctrl-alt f2", "echo(\"a \\\\ b\");\tquit();", "");
   return map;
}

// The lines written from the format's description, by hand.
const char* const kBindLines =
   "saveMap.bind(keyboard, \"shift w\", moveForward);\n"
   "saveMap.bindCmd(keyboard, \"ctrl-alt f2\", \"echo(\\\"a \\\\\\\\ b\\\");\\tquit();\", \"\");\n"
   "saveMap.bind(joystick1, \"xaxis\", SDIN, \"-0.2 0.25\", 2.5, turn);\n"
   "saveMap.bind(mouse0, \"yaxis\", I, moveBack);\n";

class ActionMapSaveTest : public ActionMapTest
{
};

TEST_F(ActionMapSaveTest, TheBindingFileIsTheScriptThatRecreatesTheMap)
{
   // Locals are destroyed in reverse order, so dir outlives the two objects declared after it.
   TempDir dir;
   WorkingDirectory cwd(dir.path());
   ResourceManagerScope resources;
   ActionMap* map = fillMap(*this, newMap("saveMap"));
   std::string path = "keys/bind.cs";
   // Slot 0 is the method name and slot 1 is kept for the object's id; the count given to
   // Con::execute includes both.
   const char* argv[] = {"save", nullptr, path.c_str()};
   Con::execute(map, 3, argv);
   std::string expected = std::string("// Quorix Input Map File\n"
                                      "saveMap.delete();\nnew ActionMap(saveMap);\n") +
                          kBindLines;
   EXPECT_EQ(expected, readFile(path));

   // Appending adds the map without the file's first line.
   const char* append[] = {"save", nullptr, path.c_str(), "true"};
   Con::execute(map, 4, append);
   expected += std::string("saveMap.delete();\nnew ActionMap(saveMap);\n") + kBindLines;
   EXPECT_EQ(expected, readFile(path));
}

// Running the saved file as script deletes the map, makes a new one and binds
// it again: saving that map gives the same file.
TEST_F(ActionMapSaveTest, ExecutingTheSavedFileRebuildsTheSameBindings)
{
   // SetUp installed an evaluator that just records text; with it the script would never run.
   Con::setEvaluator(nullptr); // the real compiler and interpreter
   TempDir dir;
   WorkingDirectory cwd(dir.path());
   ResourceManagerScope resources;
   fillMap(*this, newMap("saveMap"))->dumpActionMap("keys/a.cs", false);
   // The fixture must forget the pointer, or TearDown would delete the map a second time.
   mMaps.clear(); // the script deletes the map
   std::string script = readFile("keys/a.cs");
   ASSERT_FALSE(script.empty());
   Con::evaluate(script.c_str(), false, "keys/a.cs");
   ActionMap* rebuilt = dynamic_cast<ActionMap*>(Sim::findObject("saveMap"));
   ASSERT_NE(nullptr, rebuilt);
   // The rebuilt map was made by the script, so it is handed to the fixture for deletion.
   mMaps.push_back(rebuilt);
   rebuilt->dumpActionMap("keys/b.cs", false);
   EXPECT_EQ(script, readFile("keys/b.cs"));
   // getCommand joins make and break text with a tab. The break text is empty here, hence the tab
   // at the end.
   EXPECT_STREQ("echo(\"a \\\\ b\");\tquit();\t", rebuilt->getCommand("keyboard", "ctrl-alt f2"));
}

TEST_F(ActionMapSaveTest, SavingWithoutAFileNamePrintsTheLines)
{
   ActionMap* map = newMap("printMap");
   bind(map, {"keyboard", "space", "fire"});
   map->processBindCmd("keyboard", "q", "say(\"hi\");", "");
   ConsoleCapture capture;
   const char* argv[] = {"save", nullptr};
   Con::execute(map, 2, argv);
   // Console lines carry no delete and new lines, and the quotes inside the command are printed
   // unescaped, unlike in the file.
   std::vector<std::string> expected = {
      "printMap.bind(keyboard, \"space\", fire);",
      "printMap.bindCmd(keyboard, \"q\", \"say(\"hi\");\", \"\");",
   };
   EXPECT_EQ(expected, capture.at(Con::Normal));
}

TEST_F(ActionMapSaveTest, AFileThatCannotBeOpenedIsAnErrorAndWritesNothing)
{
   ResourceManagerScope resources;
   ActionMap* map = newMap("failMap");
   ConsoleCapture capture;
   map->dumpActionMap("/nonexistent-dir/x/bind.cs", false);
   // The size is asserted first because the next line reads the second entry.
   ASSERT_EQ(2u, capture.errors().size());
   EXPECT_EQ("Unable to open file '/nonexistent-dir/x/bind.cs' for writing.", capture.errors()[1]);
}
} // namespace

TEST_F(ActionMapSaveTest, ABindingFileIsWrittenOnlyBelowTheWorkingDirectory)
{
   TempDir dir;
   std::filesystem::create_directories(dir.path() + "/inner");
   // From inner, "../escape.cs" would land in dir itself, where the check below looks for it.
   WorkingDirectory cwd(dir.path() + "/inner");
   ResourceManagerScope resources;
   ActionMap* map = fillMap(*this, newMap("saveMap"));
   for (const char* path : {"../escape.cs", "/tmp/escape.cs"})
   {
      const char* argv[] = {"save", nullptr, path};
      Con::execute(map, 3, argv);
   }
   EXPECT_FALSE(std::filesystem::exists(dir.path() + "/escape.cs"));
}
