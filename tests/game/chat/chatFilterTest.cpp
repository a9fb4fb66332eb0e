// The chat word filter (folding, finding, replacing, the word list's edges)
// and the ban list (times, addresses, the exported script that restores it).
#include "../../fileTestSupport.h"
#include "../../consoleTestSupport.h"

#include "game/chat/badWordFilter.h"
#include "game/chat/banList.h"
#include "game/gameFunctions.h"

#include <fstream>
#include <sstream>

namespace
{
// --- the word filter ---------------------------------------------------------------------------------

TEST(BadWordFilter, FoldsLettersDigitsAndAccents)
{
   const struct
   {
      U8 byte;
      char folded;
   } cases[] = {{'a', 'A'}, {'Z', 'Z'}, {'0', 'O'}, {'1', 'I'}, {'4', '-'}, {' ', '-'},
                {0xE0, 'A'}, {0xC6, 'A'}, {0xDF, 'B'}, {0xD7, 'X'}, {0xF7, '-'}, {0x81, '-'},
                {0x9F, 'Y'}, {0xFF, 'Y'}, {0xB3, 'T'}, {0x00, '-'}};
   for (const auto& c : cases)
      EXPECT_EQ(c.folded, BadWordFilter::foldTable(c.byte)) << int(c.byte);
}

TEST(BadWordFilter, FindsAWordHoweverItIsSpelled)
{
   BadWordFilter filter;
   ASSERT_TRUE(filter.addBadWord("abc"));
   const struct
   {
      const char* text;
      bool found;
   } cases[] = {{"ABC", true}, {"a.b.c", true}, {"\xE0" "bc", true}, {"4bc", false},
                {"xxabcxx", true}, {"ab", false}, {"", false}, {"a b", false}, {"a-b-c", true}};
   for (const auto& c : cases)
      EXPECT_EQ(c.found, filter.containsBadWords(c.text)) << c.text;
}

TEST(BadWordFilter, ReplacesOnlyTheLettersAndMovesOnAfterTheWord)
{
   BadWordFilter filter;
   ASSERT_TRUE(filter.addBadWord("abc"));
   EXPECT_EQ("x*-*-*x", filter.filterString("xa-b-cx", "*"));
   // The scan goes on after the word: "a abc" starts a word that fails.
   EXPECT_EQ("***a ***", filter.filterString("abca abc", "*"));
   // A failed start goes on one character later: "aabc" holds the word.
   EXPECT_EQ("a***", filter.filterString("aabc", "*"));
   // The sequence of replacement characters runs on across calls; every
   // character comes from the given text.
   const std::string first = filter.filterString("abc", "xyz"), second = filter.filterString("abc", "xyz");
   EXPECT_EQ(std::string::npos, (first + second).find_first_not_of("xyz"));
   // No replacement text: the default characters, never a division by zero.
   const std::string plain = filter.filterString("abc", "");
   EXPECT_EQ(std::string::npos, plain.find_first_not_of(BadWordFilter::defaultReplacement()));
   EXPECT_NE("abc", plain);
}

TEST(BadWordFilter, TheWordListsEdges)
{
   BadWordFilter filter;
   EXPECT_TRUE(filter.addBadWord(""));
   EXPECT_FALSE(filter.containsBadWords("anything"));
   EXPECT_FALSE(filter.addBadWord("a b"));
   EXPECT_FALSE(filter.addBadWord(std::string(33, 'q')));
   EXPECT_TRUE(filter.addBadWord(std::string(32, 'q')));
   ASSERT_TRUE(filter.addBadWord("abc"));
   // A longer word is covered by a listed shorter one, and still found.
   EXPECT_FALSE(filter.addBadWord("abcd"));
   EXPECT_TRUE(filter.containsBadWords("abcd"));
   EXPECT_FALSE(filter.addBadWord("abc"));
   // A shorter word added after a longer one is recorded: found alone.
   EXPECT_FALSE(filter.containsBadWords("ab"));
   EXPECT_TRUE(filter.addBadWord("ab"));
   EXPECT_TRUE(filter.containsBadWords("ab"));
   EXPECT_EQ("**x", filter.filterString("abx", "*"));
}

class ChatScripts : public ::testing::Test
{
protected:
   static void SetUpTestSuite() { startConsoleAndSimulation(); }
   static void TearDownTestSuite() { stopConsoleAndSimulation(); }
   void TearDown() override
   {
      BanList::clear();
      BanList::setClock(nullptr);
   }
   static std::string eval(const std::string& text) { return Con::evaluate(text.c_str()); }
};

TEST_F(ChatScripts, TheFilterFromScripts)
{
   Con::setVariable("$pref::enableBadWordFilter", "");
   initBadWordFilter();
   EXPECT_EQ("1", eval("return $pref::enableBadWordFilter;"));
   // The built-in words are found; the preference a player set stays.
   EXPECT_EQ("1", eval("return containsBadWords(\"say x.y.z.z.y\");"));
   EXPECT_EQ("0", eval("return containsBadWords(\"hello there\");"));
   EXPECT_EQ("1", eval("return addBadWord(\"grumble\");"));
   EXPECT_EQ("it *******s", eval("return filterString(\"it grumbles\", \"*\");"));
   EXPECT_EQ("0", eval("return addBadWord(\"a b\");"));
   Con::setBoolVariable("$pref::enableBadWordFilter", false);
   initBadWordFilter();
   EXPECT_EQ("0", eval("return $pref::enableBadWordFilter;"));
}

// --- the ban list ----------------------------------------------------------------------------------------

constexpr S64 kNow = 1'900'000'000; // 2030
S64 fixedNow()
{
   return kNow;
}

TEST_F(ChatScripts, BansRunOutAndAreKeptByIdOnly)
{
   BanList::setClock(fixedNow);
   eval("BanList::add(1, \"ip:1.2.3.4:28000\", -1);");
   eval("BanList::add(2, \"ip:5.6.7.8\", 60);");
   eval("BanList::addAbsolute(3, \"local\", 1000);"); // already past: not kept
   // 2040, past 32 bits: as text (a number literal is 32 bits wide)
   eval("BanList::addAbsolute(4, \"IP:9.9.9.9:1\", \"2208988800\");");
   const auto& bans = BanList::getEntries();
   ASSERT_EQ(3u, bans.size());
   EXPECT_EQ("ip:1.2.3.4:*", bans[0].transportAddress);
   EXPECT_EQ(0, bans[0].bannedUntil);
   EXPECT_EQ("ip:5.6.7.8", bans[1].transportAddress);
   EXPECT_EQ(kNow + 60, bans[1].bannedUntil);
   EXPECT_EQ("IP:9.9.9.9:*", bans[2].transportAddress);
   EXPECT_EQ(2208988800LL, bans[2].bannedUntil);
   // The same id only takes the new time.
   eval("BanList::addAbsolute(2, \"elsewhere\", 1900000100);");
   EXPECT_EQ(kNow + 100, bans[1].bannedUntil);
   EXPECT_EQ("ip:5.6.7.8", bans[1].transportAddress);
   EXPECT_EQ("1", eval("return BanList::isBanned(2, \"any\");"));
   EXPECT_EQ("0", eval("return BanList::isBanned(3, \"local\");"));

   // Later the 100-second ban has run out and is dropped by the check.
   static S64 later = kNow + 101;
   BanList::setClock([] { return later; });
   EXPECT_EQ("0", eval("return BanList::isBanned(2, \"\");"));
   ASSERT_EQ(2u, bans.size());
   eval("BanList::removeBan(1, \"\");");
   ASSERT_EQ(1u, bans.size());
   EXPECT_EQ(4, bans[0].uniqueId);
   EXPECT_EQ(std::string(BanList::MaxAddressLength, 'a'),
             (BanList::addAbsolute(5, std::string(300, 'a').c_str(), 0), bans[1].transportAddress));
}

TEST_F(ChatScripts, TheExportRestoresTheList)
{
   TempDir dir;
   WorkingDirectory cwd(dir.path());
   ResourceManagerScope resources;
   BanList::setClock(fixedNow);
   BanList::addAbsolute(7, "ip:1.2.3.4:28000", 0);
   BanList::addAbsolute(8, "odd \"name\" \\ end", 2208988800LL);
   eval("BanList::export(\"prefs/bans.cs\");");
   std::ifstream in("prefs/bans.cs", std::ios::binary);
   std::stringstream text;
   text << in.rdbuf();
   EXPECT_EQ("BanList::addAbsolute(7, \"ip:1.2.3.4:*\", \"0\");\r\n"
             "BanList::addAbsolute(8, \"odd \\\"name\\\" \\\\ end\", \"2208988800\");\r\n",
             text.str());
   const std::vector<BanList::BanInfo> before = BanList::getEntries();
   BanList::clear();
   eval(text.str());
   const auto& after = BanList::getEntries();
   ASSERT_EQ(before.size(), after.size());
   for (size_t i = 0; i < before.size(); ++i)
   {
      EXPECT_EQ(before[i].uniqueId, after[i].uniqueId);
      EXPECT_EQ(before[i].transportAddress, after[i].transportAddress);
      EXPECT_EQ(before[i].bannedUntil, after[i].bannedUntil);
   }
}
} // namespace
