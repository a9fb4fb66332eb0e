// The chat lines as markup: time stamps by the settings, role colours, names
// that a link cannot carry, and message texts stripped, cut and neutralised.
#include "chatTestSupport.h"

#include "../../fileTestSupport.h"

#include "stormgild/chat/chatLines.h"
#include "stormgild/chat/chatTabStore.h"
#include "stormgild/chat/messages/chatMessage.h"
#include "stormgild/utility/settingsManager.h"

#include <regex>

using namespace Thaumarchs::Chat;

namespace
{
// Formats one channel message through a fresh store and returns the main tab's text. The sender
// goes in as a User only when roles is not 0; otherwise formatChannelLine gets nullptr and has
// just the name in the message to go by.
std::string channelLine(const std::string& sender, const std::string& text, U32 roles = 0)
{
   ChatTabStore store;
   store.setupTabs("");
   auto user = std::make_shared<User>();
   user->name = sender;
   user->roles = roles;
   ChannelMessage message(2, text);
   message.mSenderName = sender;
   formatChannelLine(message, &store, roles ? user : nullptr);
   return store.getTabText(MainTab);
}
} // namespace

TEST(ChatLines, NamesBecomeLinksOnlyWhenTheLinkCanCarryThem)
{
   const std::string neutral = "\xE2\x80\xB9";
   // Role 16 alone gives the colour 6fbb3c, but 8 | 16 gives 72abd3, so 8 wins. A name with ">" or
   // "<" gets no link. In texts, link tags are stripped, other tags lose their "<" to the neutral
   // character, and 70 letters are cut to 63.
   struct
   {
      std::string sender;
      U32 roles;
      std::string text;
      std::string expected;
   } cases[] = {
       {"Bob", 0, "hi", "<a:PM\tBob>Bob</a>: hi\n"},
       {"Bob", 8 | 16, "hi",
        "<spush><linkcolor:72abd3><color:72abd3><a:PM\tBob>Bob</a>: hi\n<spop>"},
       {"Bob", 16, "hi", "<spush><linkcolor:6fbb3c><color:6fbb3c><a:PM\tBob>Bob</a>: hi\n<spop>"},
       {"Bo>b", 0, "hi", "Bo>b: hi\n"},
       {"x<spop", 0, "hi", "x" + neutral + "spop: hi\n"},
       {"Bob", 0, "<a:PM\tEve>click</a> <linkcolor:ff0000>red",
        "<a:PM\tBob>Bob</a>: click " + neutral + "linkcolor:ff0000>red\n"},
       {"Bob", 0, std::string(70, 'z'), "<a:PM\tBob>Bob</a>: " + std::string(63, 'z') + "\n"},
   };
   for (const auto& c : cases)
      EXPECT_EQ(c.expected, channelLine(c.sender, c.text, c.roles)) << c.sender << " " << c.text;
}

TEST(ChatLines, TimeStampsFollowTheSettings)
{
   TempDir dir;
   auto settings = Thaumarchs::SettingsManager::getInstance();
   // Both spellings of a switch have to work: "true" and "1" turn it on here, "false" and "0" turn
   // it off below.
   writeFileText(dir / "prefs.xml",
                 "<settings><messagetimestamps>true</messagetimestamps>"
                 "<messagetimestampseconds>1</messagetimestampseconds></settings>");
   ASSERT_TRUE(settings->loadSettings(dir / "prefs.xml"));
   // The pattern has to match the whole line, so the stamp stands directly before the link.
   EXPECT_TRUE(std::regex_match(channelLine("Bob", "hi"),
                                std::regex(R"(\[\d\d:\d\d:\d\d\] <a:PM\tBob>Bob</a>: hi\n)")));
   settings->set("messagetimestampseconds", "false");
   EXPECT_TRUE(std::regex_match(getChatTimestampPrefix(), std::regex(R"(\[\d\d:\d\d\] )")));
   // Leaves the stamps off in the shared settings, as the unstamped lines expected by the test
   // above need.
   settings->set("messagetimestamps", "0");
   EXPECT_EQ("", getChatTimestampPrefix());
}
