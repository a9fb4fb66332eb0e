// The main module's script functions, called by name through the console:
// version, sound block names, rounding, the frame-rate limit, battle log
// lines, and configuration files that may only assign variables.
#include "stormgild/gameScriptFunctions.h"

#include "../consoleTestSupport.h"
#include "../fileTestSupport.h"

#include <string>
#include <vector>

namespace
{
// Calls script functions by name, as the console would, and checks the strings they answer, the
// state they leave and the lines they print. The small functions are driven from tables of
// argument lists in which element 0 is the function's name. The configuration tests write a script
// into the fixture's temporary directory, run ExecConfig on it, then compare both the printed
// lines and the variables. Console variables, the frame-rate limit and the text measure live
// outside the fixture, so a test that changes one has to reckon with the values left behind.
class GameFunctions : public ConsoleSuite
{
protected:
   // The measure is a bare function pointer held outside the fixture. Left set, it would cut lines
   // in later tests that expect them whole.
   void TearDown() override { Thaumarchs::setProfileTextWidth(nullptr); }

   // Runs ExecConfig on a file of that text; the errors and warnings printed.
   std::vector<std::string> execConfig(const std::string& text)
   {
      std::string path = dir / "config.cs";
      writeFileText(path, text);
      // Made before the call so that the lines ExecConfig prints are caught.
      ConsoleCapture capture;
      callScript({"ExecConfig", path.c_str()});
      // Errors come first and warnings after them, whatever the order of printing, so an expected
      // list has to be grouped the same way.
      std::vector<std::string> lines = capture.errors();
      for (const std::string& warning : capture.warnings())
         lines.push_back(warning);
      return lines;
   }

   TempDir dir;
};

// 10 pixels a character in "LogProfile"; no other profile has a font.
S32 tenPixelFont(const char* profile, const char*, U32 length)
{
   // A width of -1 stands for a profile without a font, and the formatter then leaves the text
   // uncut.
   return std::string(profile) == "LogProfile" ? S32(length) * 10 : -1;
}
} // namespace

TEST_F(GameFunctions, AnswersByTable)
{
   // Names are matched with their case. The two names ending in m answer 28, which is 16 above the
   // 12 of horn12_x. A block name joins the last folder and the file name and loses just the last
   // extension. Halves round away from zero, so -2.5 gives -3, and 1e30 is held at the largest
   // S32.
   const struct
   {
      std::vector<const char*> argv;
      const char* result;
   } cases[] = {
       {{"getThaumarchsBuild"}, "8661"},
       {{"getThaumarchsVersion"}, "1.3.0 (8661)"},
       {{"IsSoundBlock2D", "knight_dies_1"}, "1"},
       {{"IsSoundBlock2D", "knight_Dies_1"}, "0"},
       {{"GetSoundBlockClassAndNum", "horn12_m"}, "28"},
       {{"GetSoundBlockClassAndNum", "horn12__3m"}, "28"},
       {{"GetSoundBlockClassAndNum", "horn12_x"}, "12"},
       {{"GetSoundBlockClassAndNum", "step3"}, "3"},
       {{"GetSoundBlockClassAndNum", "step"}, "0"},
       {{"GetSoundBlockName", "data/sounds/knight/attack.ogg"}, "knight_attack"},
       {{"GetSoundBlockName", "sounds\\x/knight/attack.v2.ogg"}, "knight_attack.v2"},
       {{"GetSoundBlockName", "knight/attack.ogg"}, "attack"}, // one "/" only: the bare name
       {{"GetSoundBlockName", "attack.ogg"}, "attack"},
       {{"GetSoundBlockName", "/attack.ogg"}, "attack"},
       {{"GetSoundBlockName", ""}, ""},
       {{"mRound", "2.5"}, "3"},
       {{"mRound", "-2.5"}, "-3"},
       {{"mRound", "0.49"}, "0"},
       {{"mRound", "-0.5"}, "-1"},
       {{"mRound", "1e30"}, "2147483647"},
   };
   for (const auto& c : cases)
      EXPECT_EQ(c.result, callScript(c.argv)) << c.argv[0] << " " << c.argv.back();
   // Folder, underscore and file name would make 300 + 1 + 1 = 302 characters, so the answer is
   // cut to 255.
   std::string longPath = "a/" + std::string(300, 'd') + "/f.wav";
   EXPECT_EQ(255u, callScript({"GetSoundBlockName", longPath.c_str()}).size());
}

TEST_F(GameFunctions, TheFrameRateLimitIsSetAndRead)
{
   for (const char* limit : {"60", "0", "144"})
   {
      callScript({"SetFpsLimit", limit});
      EXPECT_EQ(limit, callScript({"GetFpsLimit"}));
      EXPECT_EQ(U32(std::stoul(limit)), Thaumarchs::getFpsLimit());
   }
   // The limit is not part of the fixture; without this call 144 would stay in force for later
   // tests.
   callScript({"SetFpsLimit", "0"});
   expectCountRefused({"SetFpsLimit"});
   expectCountRefused({"MinimizeWindow"});
   expectCountRefused({"MinimizeWindow", "1", "2"});
}

TEST_F(GameFunctions, BattleLogLinesCollapseSpacesAndStopBeforeTheWidth)
{
   const std::string text = "Two  words\t \nand more  ";
   EXPECT_EQ("Two words and more ", callScript({"formatPveLogMessage", "0", text.c_str(), "100",
                                                 "LogProfile"}));
   // Without a measure, or a profile with a font, nothing is cut.
   EXPECT_EQ("Two words and more ", callScript({"formatPveLogMessage", "1", text.c_str(), "40",
                                                 "LogProfile"}));
   Thaumarchs::setProfileTextWidth(&tenPixelFont);
   // The limits in the row remarks are the width less 30, which is what "..." takes at 10 pixels a
   // character. For 150 that leaves 120: "words" ends at 90 and stays, "and" would end at 130 and
   // goes with the rest.
   const struct
   {
      const char* width;
      const char* profile;
      const char* result;
   } cases[] = {
       {"230", "LogProfile", "Two words and more "}, // 19 characters stay below 200
       {"150", "LogProfile", "Two words..."},        // "and" ends at 130 >= 120
       {"70", "LogProfile", "Two..."},               // "words" ends at 90 >= 40
       {"40", "LogProfile", "..."},                  // "Two" ends at 30 >= 10
       {"40", "NoFont", "Two words and more "},
   };
   for (const auto& c : cases)
      EXPECT_EQ(c.result, callScript({"formatPveLogMessage", "1", text.c_str(), c.width,
                                      c.profile}))
         << c.width << " " << c.profile;
}

TEST_F(GameFunctions, ConfigFilesOnlyAssignVariables)
{
   // Emptied first, so that the check for an empty value below cannot meet one set earlier.
   Con::setVariable("$cfg::evaluated", "");
   std::vector<std::string> lines = execConfig(
       "$pref::Video::resolution = \"1024 768 32\";\r\n"
       "$pref::audio::channelvolume4=0.75 // music\n"
       "$cfg::flag = true;\n"
       "$cfg::quoted = \"say \\\"hi\\\"\\tnow\";\n"
       "\n"
       "echo(\"not config\");\n"
       "$cfg::evaluated = quit();\n"
       "$cfg::x = 1; $cfg::evaluated = 2;\n"
       "$cfg::y = \"open\n"
       "$cfg::z = 3");
   EXPECT_STREQ("1024 768 32", Con::getVariable("$pref::Video::resolution"));
   EXPECT_STREQ("0.75", Con::getVariable("$pref::audio::channelvolume4"));
   EXPECT_STREQ("1", Con::getVariable("$cfg::flag"));
   EXPECT_STREQ("say \"hi\"\tnow", Con::getVariable("$cfg::quoted"));
   EXPECT_STREQ("3", Con::getVariable("$cfg::z")); // a last line without a line feed
   EXPECT_STREQ("", Con::getVariable("$cfg::evaluated"));
   // A line with two assignments is refused whole: the valid first one is not run either.
   EXPECT_STREQ("", Con::getVariable("$cfg::x"));
   // The blank line is reported too, with nothing after the colon. The unclosed quote costs just
   // its own line, as $cfg::z on the next one is still set.
   const std::vector<std::string> expected = {
       "Error, trying to run: ",
       "Error, trying to run: echo(\"not config\");",
       "ExecConfig: refused, not an assignment of a value to a variable: $cfg::evaluated = quit();",
       "ExecConfig: refused, not an assignment of a value to a variable: $cfg::x = 1; "
       "$cfg::evaluated = 2;",
       "ExecConfig: refused, not an assignment of a value to a variable: $cfg::y = \"open",
   };
   EXPECT_EQ(expected, lines);
}

TEST_F(GameFunctions, AnOverLongConfigLineIsSkippedWhole)
{
   // The characters from 1023 on read as an assignment of their own.
   std::string line = "$cfg::long = \"" + std::string(1023 - 14, 'x') + "$cfg::tail = 7;";
   // The opening takes 14 characters and the 1009 x's bring it to 1023, so a reader that split the
   // line there would find the tail assignment at the start of its next piece.
   std::vector<std::string> lines = execConfig(line + "\n$cfg::after = 1;\n");
   ASSERT_EQ(2u, lines.size());
   EXPECT_EQ("Error! Config file line over 512 characters", lines[0]);
   // The report quotes the first 511 of the 1038 characters.
   EXPECT_EQ("Content found: " + line.substr(0, 511), lines[1]);
   EXPECT_STREQ("", Con::getVariable("$cfg::tail"));
   EXPECT_STREQ("", Con::getVariable("$cfg::long"));
   EXPECT_STREQ("1", Con::getVariable("$cfg::after"));
}

TEST_F(GameFunctions, ConfigFilesStopAfterTenThousandReads)
{
   std::string text;
   for (int i = 0; i < 9999; ++i)
      text += "$cfg::count = " + std::to_string(i) + ";\n";
   // 9999 lines and the read that meets the end make 10000 reads.
   std::vector<std::string> lines = execConfig(text);
   EXPECT_EQ(std::vector<std::string>{"Possible infinite loop detected!"}, lines);
   // The report does not cost any assignment: the value of the last line, 9998, has been set.
   EXPECT_STREQ("9998", Con::getVariable("$cfg::count"));
   // Cutting at the last "$cfg" leaves 9998 assignments. The read that meets the end is then the
   // 9999th, one short of the limit.
   lines = execConfig(text.substr(0, text.rfind("$cfg")));
   EXPECT_TRUE(lines.empty());
   EXPECT_TRUE(execConfig("").empty());
   ConsoleCapture capture;
   callScript({"ExecConfig", (dir / "none.cs").c_str()});
   EXPECT_EQ(std::vector<std::string>{"Loading config file: " + dir / "none.cs"},
             capture.at(Con::Normal));
}
