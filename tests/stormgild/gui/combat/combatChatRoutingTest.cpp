// The battle chat on a chat connection to a peer the test plays: its tabs
// come from the channel list the server sends, and each typed line goes
// where it belongs (a chat command, a channel of the chat server, or the
// battle server's "messageSent").
#include "../../chat/chatTestSupport.h"

#include "stormgild/chat/commandParser.h"
#include "stormgild/chat/messages/chatMessage.h"
#include "stormgild/gui/combat/guiCombatChat.h"

#include <string>

using namespace Thaumarchs;
using Thaumarchs::Chat::ChannelMessage;

namespace
{
class CombatChatRouting : public ChatSuite
{
protected:
   void SetUp() override
   {
      ChatSuite::SetUp();
      for (const char* profile :
           {"GuiDefaultProfile", "gui_profile_default", "gui_profile_transparent_background",
            "gui_profile_scroll_horiz", "gui_profile_small_modal_ml_text",
            "GuiStartupProgressProfile"})
         if (!Sim::findObject(profile))
            Con::evaluate((std::string("new GuiControlProfile(") + profile + ");").c_str());
      Con::evaluate("$battleLines = \"\"; function commandToServer(%cmd, %text) "
                    "{ $battleLines = $battleLines @ getTaggedString(%cmd) @ \"(\" @ %text @ \")\"; }");
   }

   static std::string tabsOf(GuiCombatChat& chat)
   {
      std::string tabs;
      for (GuiBitmapTabbook::BitmapTab& tab : chat.getTabs())
      {
         tabs += tabs.empty() ? "" : " ";
         tabs += tab.button && tab.button->isVisible() ? "" : "(hidden)";
         tabs += tab.name + "=";
         for (const GuiGameChat::ChannelTab& channel : chat.getChannelTabs())
            if (channel.name == tab.name)
               tabs += channel.channelId;
      }
      return tabs;
   }
};
} // namespace

TEST_F(CombatChatRouting, TabsFromTheChannelListAndWhereLinesGo)
{
   Named<GuiCombatChat> window("GUI_C_CombatChat");
   GuiCombatChat* combat = &*window;
   combat->setExtent(Point2I(260, 200));
   ChatPeer peer;
   logIn(peer);
   // The battle display builds the tabs from the channel list the server
   // sent: those of a multiplayer battle.
   peer.send(statusFrame(6, Wire().u32(2).u32(1).str("Help").u32(2).str("Main")));
   advance(200);
   combat->buildTabsFromChat();
   ASSERT_EQ("game_chat_battle=8 (hidden)game_chat_dialogue=9 game_chat_main=2 game_island=3 "
             "game_chat_private=PM game_chat_help=1",
             tabsOf(*combat));
   EXPECT_EQ("2", combat->getSelectedTabKey());

   struct Case
   {
      const char* tab;
      const char* typed;
      const char* battleLines; // what reached the battle server
      S32 channel;             // the channel message sent, 0 for none
      const char* text;
   };
   const Case cases[] = {
      {"game_chat_main", "hello", "", 2, "hello"},
      {"game_chat_main", "/r", "", 0, ""},
      {"game_chat_main", "/2 hi", "", 2, "hi"},
      {"game_chat_battle", "/2 hi there", "", 2, "hi there"},
      {"game_chat_battle", "a\"b\\c", "messageSent(a\"b\\c)", 0, ""},
      {"game_chat_private", "to nobody", "", 0, ""},
      {"game_chat_help", "help me", "", 1, "help me"},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(std::string(c.tab) + ": " + c.typed);
      Con::setVariable("$battleLines", "");
      combat->selectTab(c.tab);
      combat->sendMessage(c.typed);
      EXPECT_EQ(c.battleLines, std::string(Con::getVariable("$battleLines")));
      // What was sent, if anything, comes before the marker line.
      chat().sendMessage(2, "marker");
      std::string expected = c.channel ? frameHex(ChannelMessage(c.channel, c.text)) + " " : "";
      expected += frameHex(ChannelMessage(2, "marker"));
      EXPECT_EQ(expected, peer.receivedHex(expected));
   }
}
