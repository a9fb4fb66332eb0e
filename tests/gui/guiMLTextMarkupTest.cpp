// The markup's text functions: which tags StripMLControlChars removes (and
// the script function of that name), and neutraliseMLText, after which no "<"
// of the text can begin a tag, whatever markup follows it.
#include "gui/controls/guiMLTextMarkup.h"

#include "../consoleTestSupport.h"

#include <string>

namespace
{
const std::string kNeutral = "\xE2\x80\xB9"; // U+2039
} // namespace

TEST(MLTextMarkup, StripRemovesTheFormattingTagsOnly)
{
   struct
   {
      std::string text;
      std::string expected;
   } cases[] = {
       {"<color:ff0000>red", "red"},
       {"<COLOR:FF0000>red", "red"},
       {"<color:ff000080>red", "red"},
       {"<color:>red", "red"},
       {"<color:ff0000", "<color:ff0000"},
       {"<color:" + std::string(MLMaxTagLength, 'f') + ">x", "<color:" + std::string(56, 'f')},
       {"a<br>b", "a<br>b"},
       {"<a:PM\tBob>Bob</a>: hi", "Bob: hi"},
       {"<font:Arial:99>x<font:Arial>y", "xy"},
       {"<tab:10,20>x<tab:10,>y", "xy"},
       {"<bitmap:pic>x<bitmapk:pic>y", "x<bitmapk:pic>y"},
       {"<linkcolor:ff0000><shadow:1:1>x", "<linkcolor:ff0000><shadow:1:1>x"},
       {"<spush><just:center><lmargin%:50><div:1><clip:9></clip><spop>x", "x"},
       {"<tag:\n>x", "x"},
       {"<spop><a:PM\tBob>Bob</a>", "Bob"},
       {"line\nbreak\ttab\x01", "linebreaktab"},
       {std::string(100, 'a'), std::string(63, 'a')},
       {std::string(62, 'a') + "\xC3\xA9", std::string(62, 'a')},
   };
   for (const auto& c : cases)
      EXPECT_EQ(c.expected, StripMLControlChars(c.text)) << c.text;
}

TEST(MLTextMarkup, NeutraliseLeavesNoLessThanThatCouldStartATag)
{
   struct
   {
      std::string text;
      std::string expected;
   } cases[] = {
       {"I <3 you, a < b", "I <3 you, a < b"},
       {"<color:ff0000>red", kNeutral + "color:ff0000>red"},
       {"<BR>", kNeutral + "BR>"},
       {"<<spop>", "<" + kNeutral + "spop>"},
       {"name<", "name" + kNeutral},
       {"name</", "name" + kNeutral + "/"},
       {"<a", kNeutral + "a"},
       {"<ab", "<ab"},
       {"<bitmapk:x>", kNeutral + "bitmapk:x>"},
   };
   for (const auto& c : cases)
      EXPECT_EQ(c.expected, neutraliseMLText(c.text)) << c.text;

   // Whatever markup is written after it, a neutralised text adds no tag:
   // stripping the tags around it gives it back untouched.
   for (const char* text : {"<sp", "</a", "<br", "x<colo", "<"})
      for (const char* after : {"ush>", ">", "r:ff0000>", "a>", "spop>"})
      {
         std::string safe = neutraliseMLText(text);
         EXPECT_EQ(safe + after, StripMLControlChars("<spush>" + safe + after + "<spop>"))
             << text << " + " << after;
      }
}

class MLTextScript : public ConsoleSuite
{
};

TEST_F(MLTextScript, StripMLControlCharsIsAScriptFunction)
{
   EXPECT_EQ("ab", callScript({"StripMLControlChars", "<color:00ff00>a\nb"}));
   expectCountRefused({"StripMLControlChars"});
}
