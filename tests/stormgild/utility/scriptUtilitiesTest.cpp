// The script utilities: the HashMap and its iterator driven by script text,
// the time of day and engine check, the colour conversions and the text
// conversions against bytes written by hand.
#include "stormgild/utility/colorConversion.h"
#include "stormgild/utility/textConversion.h"

#include "../../consoleTestSupport.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace
{
using namespace Thaumarchs;

class ScriptUtilitiesTest : public ::testing::Test
{
protected:
   static void SetUpTestSuite() { startConsoleAndSimulation(); }
   static void TearDownTestSuite() { stopConsoleAndSimulation(); }
   void TearDown() override
   {
      // Script globals last as long as the console, which the whole suite shares. The isObject
      // checks are needed because a test may have deleted some of these objects or never made
      // them.
      Con::evaluate("if (isObject($map)) $map.delete(); if (isObject($a)) $a.delete();"
                    "if (isObject($b)) $b.delete(); if (isObject($it)) $it.delete();");
   }

   static std::string eval(const std::string& text)
   {
      // Wraps an expression in a return statement so that its value comes back as text; statements
      // go to Con::evaluate directly.
      return Con::evaluate(("return " + text + ";").c_str());
   }
};

TEST_F(ScriptUtilitiesTest, HashMapKeepsTheFirstObjectPerKey)
{
   Con::evaluate("$map = new HashMap(); $a = new ScriptObject(); $b = new ScriptObject();");
   const std::string a = eval("$a.getId()"), b = eval("$b.getId()");
   EXPECT_EQ("1", eval("$map.insert(\"k\", $a)"));
   EXPECT_EQ("1", eval("$map.insert(\"k\", $b)"));     // taken: keeps $a
   EXPECT_EQ("0", eval("$map.insert(\"x\", 999999)")); // no such object
   EXPECT_EQ(a, eval("$map.find(\"k\")"));
   EXPECT_EQ("0", eval("$map.find(\"K\")")); // keys are case-sensitive
   EXPECT_EQ("1", eval("$map.insert(\"K\", $b)"));
   EXPECT_EQ("2", eval("$map.size()"));
   Con::evaluate("$a.delete();");
   // Deleting an object does not remove its key: find gives 0, yet the first remove below still
   // succeeds and only the second finds nothing.
   EXPECT_EQ("0", eval("$map.find(\"k\")"));
   EXPECT_EQ("1", eval("$map.remove(\"k\")"));
   EXPECT_EQ("0", eval("$map.remove(\"k\")"));
   EXPECT_EQ(b, eval("$map.find(\"K\")"));
   Con::evaluate("$map.clear();");
   EXPECT_EQ("0", eval("$map.size()"));
}

TEST_F(ScriptUtilitiesTest, IteratorWalksEveryEntryOnce)
{
   Con::evaluate("$map = new HashMap(); $it = $map.iterator();");
   EXPECT_EQ("0", eval("$it.hasNext()"));
   EXPECT_EQ("0", eval("$it.next()"));
   Con::evaluate("$it.delete();");

   // The third object is deleted before the walk begins, but its entry stays in the map.
   Con::evaluate("$a = new ScriptObject(); $b = new ScriptObject();"
                 "$map.insert(\"one\", $a); $map.insert(\"two\", $b);"
                 "$map.insert(\"gone\", new ScriptObject(Gone));"
                 "Gone.delete(); $it = $map.iterator();");
   std::multiset<std::string> seen;
   // Three steps for three entries, the dead one giving "0". The results go into a multiset
   // because the order of the walk is not part of the check.
   for (int step = 0; step < 3; ++step)
   {
      ASSERT_EQ("1", eval("$it.hasNext()"));
      seen.insert(eval("$it.next()"));
   }
   EXPECT_EQ("0", eval("$it.hasNext()"));
   EXPECT_EQ("0", eval("$it.next()"));
   EXPECT_EQ((std::multiset<std::string>{"0", eval("$a.getId()"), eval("$b.getId()")}), seen);

   // A change or the map's deletion ends a walk.
   Con::evaluate("$it.delete(); $it = $map.iterator(); $map.remove(\"one\");");
   // One entry is still in the map, but removing the other has ended the walk for this iterator.
   EXPECT_EQ("0", eval("$it.hasNext()"));
   Con::evaluate("$it.delete(); $it = $map.iterator(); $map.delete();");
   EXPECT_EQ("0", eval("$it.hasNext()"));
   EXPECT_EQ("0", eval("$it.next()"));
}

TEST_F(ScriptUtilitiesTest, TimeOfDayAndEngineCheck)
{
   EXPECT_TRUE(std::regex_match(eval("getLocalTime()"),
                                std::regex("([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]")));
   EXPECT_EQ("1", eval("checkForQRX()"));
   // Each list is a function name followed by its arguments: one too many for the first two, and
   // none at all for testConnections.
   expectCountRefused({"getLocalTime", "x"});
   expectCountRefused({"checkForQRX", "x"});
   expectCountRefused({"testConnections"});
}

TEST(ColorConversionTest, RgbAndHsvMeetAtTheKnownColours)
{
   struct Case
   {
      RgbColor rgb;
      HsvColor hsv;
   };
   // Greys and black have no hue of their own and are expected as hue 0 with saturation 0. For {1,
   // 0.5, 0} the hue is 60 * 0.5 = 30, and magenta's -60 is brought into range as 300.
   const Case cases[] = {
       {{1, 0, 0}, {0, 1, 1}},     {{0, 1, 0}, {120, 1, 1}},           {{0, 0, 1}, {240, 1, 1}},
       {{1, 0, 1}, {300, 1, 1}},   {{0.5f, 0.5f, 0.5f}, {0, 0, 0.5f}}, {{0, 0, 0}, {0, 0, 0}},
       {{1, 0.5f, 0}, {30, 1, 1}},
   };
   for (const Case& c : cases)
   {
      HsvColor hsv = rgbToHsv(c.rgb.r, c.rgb.g, c.rgb.b);
      EXPECT_FLOAT_EQ(c.hsv.hue, hsv.hue);
      EXPECT_FLOAT_EQ(c.hsv.saturation, hsv.saturation);
      EXPECT_FLOAT_EQ(c.hsv.value, hsv.value);
      // Starts from the expected values and not from the result above, so an error in one
      // direction cannot hide one in the other.
      RgbColor rgb = hsvToRgb(c.hsv.hue, c.hsv.saturation, c.hsv.value);
      EXPECT_FLOAT_EQ(c.rgb.r, rgb.r);
      EXPECT_FLOAT_EQ(c.rgb.g, rgb.g);
      EXPECT_FLOAT_EQ(c.rgb.b, rgb.b);
   }
   // A full turn is red again, as is any hue taken modulo 360.
   for (F32 hue : {360.0f, 720.0f, -360.0f})
   {
      RgbColor rgb = hsvToRgb(hue, 1, 1);
      EXPECT_FLOAT_EQ(1, rgb.r) << hue;
      EXPECT_FLOAT_EQ(0, rgb.g) << hue;
      EXPECT_FLOAT_EQ(0, rgb.b) << hue;
   }
   // Negative hues wrap upwards: -120 + 360 = 240, which is blue.
   RgbColor blue = hsvToRgb(-120, 1, 1);
   EXPECT_FLOAT_EQ(1, blue.b);
}

TEST(TextConversionTest, Utf16AndUtf8ConvertWholeTexts)
{
   // "Aé€𝄞": 1, 2, 3 and 4 bytes of UTF-8; the last a surrogate pair.
   const std::u16string wide = {0x41, 0xE9, 0x20AC, 0xD834, 0xDD1E};
   const std::string bytes = "A\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E";
   EXPECT_EQ(bytes, utf16ToUtf8String(wide));
   EXPECT_STREQ(bytes.c_str(), textToUtf8(wide));
   // The input is read as UTF-8 despite the function's name, and the four-byte sequence becomes a
   // surrogate pair again.
   EXPECT_EQ(wide, ansiToUtf16String(bytes));
   EXPECT_EQ("", utf16ToUtf8String(u""));
   EXPECT_EQ(u"", ansiToUtf16String(""));
   std::vector<std::string> list{"x"};
   // The new text is added behind what the list already holds.
   appendUtf8(list, wide);
   EXPECT_EQ((std::vector<std::string>{"x", bytes}), list);
   // A long text grows as it is encoded and is converted whole.
   std::u16string longText(5000, char16_t(0x20AC));
   // Each of the 5000 characters takes three bytes, which makes 15000.
   EXPECT_EQ(15000u, utf16ToUtf8String(longText).size());
   // Lone surrogates and malformed bytes become U+FFFD.
   EXPECT_EQ("\xEF\xBF\xBD"
             "a",
             utf16ToUtf8String(std::u16string{0xD800, 0x61}));
   // The byte C3 announces a second byte, but "a" cannot be one, so C3 alone is replaced and "a"
   // is kept. C0 and 80 are replaced one by one, giving two marks.
   EXPECT_EQ((std::u16string{0xFFFD, 0x61, 0xFFFD, 0xFFFD}), ansiToUtf16String("\xC3"
                                                                               "a\xC0\x80"));
}
} // namespace
