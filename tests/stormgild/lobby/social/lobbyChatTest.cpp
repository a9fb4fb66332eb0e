// The lobby's chat and online window against the stand-in chat server
// (tools/standInChatServer/chatserver.py, world tests/fixtures/lobby/
// lobbyChatWorld.json) and the stand-in game server: the chat window's
// channel tabs, the input line's Tab and Return, name links, the user lists'
// row order and rows, the list buttons' chat commands as the server reads
// them, the away button, the double click that asks for a player's
// information, and the online window's layout.
#include "../lobbyTestSupport.h"

#include "../../chat/chatTestSupport.h"

#include "gui/controls/guiMLTextCtrl.h"
#include "platform/event.h"
#include "platform/platformInput.h"
#include "stormgild/chat/channelList.h"
#include "stormgild/chat/chatConnection.h"
#include "stormgild/chat/chatUserDirectory.h"
#include "stormgild/chat/commandParser.h"
#include "stormgild/gui/kit/guiDropshadowText.h"
#include "stormgild/gui/lobby/social/guiFriendsList.h"
#include "stormgild/gui/lobby/social/guiLobbyChat.h"
#include "stormgild/gui/lobby/social/guiOnlineMember.h"
#include "stormgild/gui/lobby/social/guiOnlineWindow.h"
#include "stormgild/gui/lobby/social/guiPMButton.h"
#include "stormgild/gui/lobby/frame/guiTopPanel.h"
#include "stormgild/gui/lobby/social/guiUserListButtons.h"

namespace
{
using namespace lobbyTest;
using Thaumarchs::Chat::ChatConnection;

class LobbyChatTest : public LobbyTest
{
protected:
   void SetUp() override
   {
      LobbyTest::SetUp();
      chatServer = std::make_unique<StandInChatServer>(THAUM_FIXTURES "/lobby/lobbyChatWorld.json");
      // A loaded machine can take many seconds to start Python.
      const std::string port = chatServer->readLine(60000);
      ASSERT_EQ("PORT\t", port.substr(0, 5)) << "the stand-in chat server did not start";
      ChatConnection* chat = ChatConnection::getInstance();
      ASSERT_TRUE(chat->connect("127.0.0.1", U16(std::stoi(port.substr(5)))));
      chat->login("Alice", "secret");
      ASSERT_TRUE(pumpUntil([chat] {
         return chat->getState() == ChatConnection::Available && chat->getUsers() &&
                chat->getChannels().findById(3).members.size() == 2;
      }));
      EXPECT_EQ("LOGIN-REQUEST", chatServer->readLine());
      EXPECT_EQ("LOGIN\tok\tAlice", chatServer->readLine());
      logIn();
      lobby = openLobby();
      ASSERT_NE(nullptr, lobby);
      online = lobby->getOnlineWindow();
      ASSERT_NE(nullptr, online);
   }
   void TearDown() override
   {
      if (ChatConnection* chat = ChatConnection::findInstance())
         chat->deleteObject();
      if (auto* parser = Thaumarchs::Chat::CommandParser::getInstance())
         parser->deleteObject();
      chatServer.reset();
      LobbyTest::TearDown();
   }

   // The next line the chat server reports, polling the chat meanwhile;
   // "" when none came within a minute.
   std::string report()
   {
      const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
      std::string line;
      while (line.empty() && std::chrono::steady_clock::now() < giveUp)
      {
         pumpFor(50);
         line = chatServer->readLine(10);
      }
      return line;
   }
   // Nothing more was sent: the server's next report is the marker's.
   void expectNothingSentBefore(const std::string& marker)
   {
      ChatConnection::findInstance()->sendMessage(2, marker);
      EXPECT_EQ("CHANNEL\t2\t" + marker, report());
   }
   // Waits until the chat server's op has been taken in.
   bool serverSays(const std::string& op, const std::function<bool()>& done)
   {
      chatServer->op(op);
      return pumpUntil(done);
   }

   // The rows as shown, top to bottom: the name text, "(...)" for a hidden
   // row.
   static std::string rowsOf(GuiUserList* list)
   {
      std::string text;
      for (GuiExListObject* each : list->getSortedList()->getRows())
      {
         auto* row = dynamic_cast<GuiOnlineMember*>(each);
         std::string name = row ? row->getText() : "?";
         text += (text.empty() ? "" : " | ") + (each->isVisible() ? name : "(" + name + ")");
      }
      return text;
   }
   static Thaumarchs::Chat::ChatUserDirectory* chatUsers()
   {
      return ChatConnection::findInstance()->getUsers();
   }
   static GuiOnlineMember* rowOf(GuiUserList* list, const char* name)
   {
      for (GuiOnlineMember* row : list->getMemberRows())
         if (row->getUser()->name == name)
            return row;
      return nullptr;
   }
   static void clickRow(GuiOnlineMember* row)
   {
      ASSERT_NE(nullptr, row);
      GuiEventInfo event;
      row->onMouseUp(event);
   }
   // Whether each of the nine buttons is active, as "1" or "0".
   std::string activeButtons() const
   {
      std::string states;
      for (GuiPressableButton* button : online->getButtons())
         states += button && button->isActive() ? "1" : "0";
      return states;
   }
   static bool key(GuiControl* control, U8 keyCode, U8 modifier = 0)
   {
      GuiEventInfo event;
      event.keyCode = keyCode;
      event.modifier = modifier;
      return control->onKeyDown(event);
   }
   static std::string lineOf(GuiLobbyChatEntry* entry)
   {
      char line[GuiTextEditCtrl::LineSize];
      entry->getText(line);
      return line;
   }
   static std::string tabNames(GuiGameChat* chat)
   {
      std::string names;
      for (const GuiGameChat::ChannelTab& tab : chat->getChannelTabs())
         names += (names.empty() ? "" : " ") + tab.name + "=" + tab.channelId;
      return names;
   }

   std::unique_ptr<StandInChatServer> chatServer;
   GuiFrameLobby* lobby = nullptr;
   GuiOnlineWindow* online = nullptr;
};

const char* const kBlue = "<color:72abd3>";
const char* const kGreen = "<color:6fbb3c>";

TEST_F(LobbyChatTest, ChatTabsEntryKeysAndNameLinks)
{
   GuiLobbyChat* chat = lobby->getLobbyChat();
   GuiLobbyChatEntry* entry = lobby->getChatEntry();
   ASSERT_NE(nullptr, chat);
   ASSERT_NE(nullptr, entry);
   // Made after the chat's channel list arrived: the lobby window has no
   // battle or dialogue tab; "4." gives the convergence its own tab.
   EXPECT_EQ("game_chat_main=2 game_chat_convergence=3 game_island=4 game_chat_private=PM "
             "game_chat_help=1",
             tabNames(chat));
   EXPECT_EQ("2", chat->getSelectedTabKey());
   // The online list follows the selected channel: the convergence's
   // members are Alice and Carl.
   GuiUserList* everybody = online->getOnlineList();
   key(entry, KEY_TAB);
   EXPECT_EQ("3", chat->getSelectedTabKey());
   EXPECT_EQ(std::string(kGreen) + "Carl | (" + kBlue + "Dora [M]) | Alice | (Bob) | (bob) | "
                 "(x /ann \u2039br>hi)",
             rowsOf(everybody));
   key(entry, KEY_TAB, SI_LSHIFT);
   key(entry, KEY_TAB, SI_LSHIFT);
   EXPECT_EQ("1", chat->getSelectedTabKey()); // from the first tab back to the last
   key(entry, KEY_TAB);
   EXPECT_EQ("2", chat->getSelectedTabKey()); // and on from the last to the first

   // A typed line goes to the selected channel; the server's echo shows in
   // the main tab.
   entry->setText("hello there");
   EXPECT_TRUE(key(entry, KEY_RETURN));
   EXPECT_EQ("", lineOf(entry));
   EXPECT_EQ("CHANNEL\t2\thello there", report());
   GuiChatText* mainText = chat->findChannel("2")->text;
   ASSERT_TRUE(pumpUntil(
       [&] { return std::string(mainText->getText()).find("hello there") != std::string::npos; }));
   // A slash command goes out as the command.
   entry->setText("/addfriend Carl");
   key(entry, KEY_RETURN);
   EXPECT_EQ("COMMAND\t5\tCarl", report());

   // Name links: the words after the first name the player.
   Con::executefObject(mainText, 2, "onURL", "a b");
   EXPECT_EQ("/tell b ", lineOf(entry));
   entry->setText("/tell b hi there");
   Con::executefObject(mainText, 2, "onURL", "PM\tAnn");
   EXPECT_EQ("/tell Ann hi there", lineOf(entry));
   entry->setText("");
   Con::executefObject(mainText, 2, "onURL", "single");
   EXPECT_EQ("/tell  ", lineOf(entry));

   // A window made while no channel list is kept has no tabs until the chat
   // builds them. Not the lobby's, it gets the battle tabs, the dialogue one
   // hidden outside a single-player mission.
   chat->clearChannelTabs();
   auto* later = new GuiLobbyChat;
   ASSERT_TRUE(later->registerObject());
   EXPECT_EQ("", tabNames(later));
   later->createChannelTabs("Not a member of any channels.");
   EXPECT_EQ("", tabNames(later));
   later->createChannelTabs("Channel list\n1. Friends\n2. Main\n3. Island\n");
   EXPECT_EQ("game_chat_battle=8 game_chat_dialogue=9 game_chat_main=2 game_island=3 "
             "game_chat_private=PM game_chat_help=1",
             tabNames(later));
   EXPECT_TRUE(later->getTabs()[0].button->isVisible());
   EXPECT_FALSE(later->getTabs()[1].button->isVisible());
   later->deleteObject();
}

TEST_F(LobbyChatTest, ListsInsertRowsInOrderAndFollowTheChat)
{
   GuiUserList* everybody = online->getOnlineList();
   // Group 8 before group 16 users only when they came first: Carl (16)
   // arrived after Dora (8) and went before her. Then byte order of the
   // shown texts: "Bob" before "bob", tags and all; names are neutralised.
   EXPECT_EQ(std::string(kGreen) + "Carl | " + kBlue + "Dora [M] | Alice | Bob | bob | "
                 "x /ann \u2039br>hi",
             rowsOf(everybody));
   EXPECT_EQ("Bob | bob", rowsOf(online->getFriendsList()));
   EXPECT_EQ(std::string(kBlue) + "Dora [M]", rowsOf(online->getIgnoreList()));

   GuiOnlineMember* away = rowOf(everybody, "bob");
   ASSERT_NE(nullptr, away);
   EXPECT_EQ("vexa/client/gui/lobby/images/status_afk", away->getStatusIconName());
   EXPECT_EQ("vexa/client/gui/images/race_nihilim", away->getRaceIconName());

   // Users coming online take their place in one pass: Frank (both groups)
   // first, Aaron before Alice. They are not in the main channel: hidden.
   ASSERT_TRUE(serverSays(R"({"op": "status", "user": {"id": 7, "name": "Frank", "roles": 24}})",
                          [&] { return rowOf(everybody, "Frank") != nullptr; }));
   ASSERT_TRUE(serverSays(R"({"op": "status", "user": {"id": 8, "name": "Aaron"}})",
                          [&] { return rowOf(everybody, "Aaron") != nullptr; }));
   EXPECT_EQ(std::string("(") + kBlue + "Frank) | " + kGreen + "Carl | " + kBlue +
                 "Dora [M] | (Aaron) | Alice | Bob | bob | x /ann \u2039br>hi",
             rowsOf(everybody));
   ASSERT_TRUE(serverSays(R"({"op": "member", "channel": 2, "user": 7, "joined": 1})",
                          [&] { return rowOf(everybody, "Frank")->isVisible(); }));

   // A status change redraws the row; a status outside 0..9 keeps the icon.
   ASSERT_TRUE(serverSays(R"({"op": "status", "user": {"id": 2, "name": "bob", "status": 1}})",
                          [&] { return away->getStatusIconName().ends_with("status_online"); }));
   ASSERT_TRUE(serverSays(R"({"op": "status", "user": {"id": 2, "name": "bob", "status": 12}})",
                          [&] { return chatUsers()->findById(2)->status == 12; }));
   EXPECT_TRUE(away->getStatusIconName().ends_with("status_online"));

   // Going offline removes the rows from every list; a friend added by the
   // server gets his row.
   SimObjectPtr<GuiOnlineMember> awayRow = away;
   ASSERT_TRUE(serverSays(R"({"op": "status", "user": {"id": 2, "name": "bob", "status": 2}})",
                          [&] { return rowOf(everybody, "bob") == nullptr; }));
   EXPECT_EQ(nullptr, awayRow.getObject());
   EXPECT_EQ("Bob", rowsOf(online->getFriendsList()));
   ASSERT_TRUE(serverSays(R"({"op": "friend", "operation": 0, "id": 5})",
                          [&] { return rowOf(online->getFriendsList(), "Carl") != nullptr; }));
   EXPECT_EQ(std::string(kGreen) + "Carl | Bob", rowsOf(online->getFriendsList()));
   EXPECT_FALSE(online->getIgnoreList()->removeUser(99));

   // Adding a user keeps the view where the reader scrolled it.
   everybody->setExtent(Point2I(everybody->getExtent().x, 40));
   everybody->measureLayout();
   everybody->scrollToPoint(0, 30);
   const S32 scrolled = everybody->getScrollOffset().y;
   ASSERT_GT(scrolled, 0);
   ASSERT_TRUE(serverSays(R"({"op": "status", "user": {"id": 9, "name": "Abe"}})",
                          [&] { return rowOf(everybody, "Abe") != nullptr; }));
   EXPECT_EQ(scrolled, everybody->getScrollOffset().y);
}

TEST_F(LobbyChatTest, ButtonsSendExactCommands)
{
   GuiUserList* everybody = online->getOnlineList();
   const std::vector<GuiPressableButton*> buttons = online->getButtons();
   ASSERT_EQ(9u, buttons.size());
   EXPECT_EQ("000000000", activeButtons());
   // The own row disables everything and the profile's challenge button.
   GuiRequestUnrankedButton* attack = nullptr;
   ASSERT_TRUE(findUnrankedAttackButton(attack));
   attack->setActive(true);
   clickRow(rowOf(everybody, "Alice"));
   EXPECT_EQ("000000000", activeButtons());
   EXPECT_FALSE(attack->isActive());
   clickRow(rowOf(everybody, "Carl"));
   EXPECT_EQ("111111111", activeButtons());
   EXPECT_EQ("Carl", online->getUnrankedButton()->mTargetName);
   EXPECT_EQ("Carl", online->getFriendUnrankedButton()->mTargetName);
   EXPECT_EQ("Carl", attack->mTargetName);

   // Ignore: "/ignore Carl" once; the row joins the ignore list.
   GuiPressableButton* ignore = buttons[0];
   click(ignore);
   EXPECT_EQ("COMMAND\t2\tCarl", report());
   EXPECT_TRUE(ChatConnection::findInstance()->isIgnored(5));
   EXPECT_NE(nullptr, rowOf(online->getIgnoreList(), "Carl"));
   click(ignore);
   // A name with blanks, a slash and markup is one argument of the command.
   clickRow(rowOf(everybody, "x /ann <br>hi"));
   click(ignore);
   EXPECT_EQ("COMMAND\t2\tx /ann <br>hi", report());

   // Add friend: Dora is asked for, Bob is a friend already.
   clickRow(rowOf(everybody, "Dora"));
   click(buttons[2]);
   EXPECT_EQ("COMMAND\t5\tDora", report());
   EXPECT_EQ(nullptr, rowOf(online->getFriendsList(), "Dora")); // until the server confirms
   clickRow(rowOf(everybody, "Bob"));
   click(buttons[2]);
   expectNothingSentBefore("after add friend");

   // The friends tab: nothing selected there, so nothing is active.
   online->selectTabByButton(online->getTabs()[1].button);
   EXPECT_EQ(online->getFriendsList(), online->getShownList());
   EXPECT_EQ("000000000", activeButtons());
   clickRow(rowOf(online->getFriendsList(), "bob"));
   EXPECT_EQ("111111111", activeButtons());
   // Ignoring a friend: removed as a friend first, then ignored.
   click(buttons[4]);
   EXPECT_EQ("COMMAND\t6\tbob", report());
   EXPECT_EQ("COMMAND\t2\tbob", report());
   EXPECT_NE(nullptr, rowOf(online->getIgnoreList(), "bob"));

   // Removing the selected user disables the buttons.
   ASSERT_TRUE(serverSays(R"({"op": "status", "user": {"id": 2, "name": "bob", "status": 2}})",
                          [&] { return rowOf(online->getFriendsList(), "bob") == nullptr; }));
   EXPECT_EQ("000000000", activeButtons());

   // The away button: status 9, then 1.
   GuiAFKButton* afk = lobby->getTopPanel()->getAfkButton();
   ASSERT_NE(nullptr, afk);
   click(afk);
   EXPECT_TRUE(afk->isPressed());
   EXPECT_TRUE(GuiAFKButton::isAway());
   EXPECT_EQ("STATUS\t9\t1", report());
   GuiEventInfo event;
   afk->onMouseLeave(event);
   afk->onMouseEnter(event);
   EXPECT_EQ(phrase("lobby_tooltip_afk_enabled"), afk->getTooltip()->getText());
   click(afk);
   EXPECT_EQ("STATUS\t1\t1", report());
   EXPECT_FALSE(GuiAFKButton::isAway());

   // Hovering an inactive button writes the tooltip for nobody, shows none.
   ignore->onMouseLeave(event);
   ignore->onMouseEnter(event);
   LocalizedText nobody(LanguageParser::getInstance(), "lobby_tooltip_ignorebutton");
   nobody.addArg("selected player");
   EXPECT_EQ(nobody.format(), ignore->getTooltip()->getText());
   EXPECT_FALSE(ignore->isMouseOver());
}

TEST_F(LobbyChatTest, DoubleClickAsksForThePlayersInformationOnce)
{
   GuiUserList* everybody = online->getOnlineList();
   GuiOnlineMember* carl = rowOf(everybody, "Carl");
   GuiOnlineMember* dora = rowOf(everybody, "Dora");
   framesSentSoFar("21"); // the lobby's own profile, if asked for
   // Two clicks 300 ms apart: one request, for the user's chat id.
   clickRow(carl);
   ITickable::advanceTime(300);
   clickRow(carl);
   EXPECT_EQ("FRAME 21 00000005", server->waitFor("FRAME 21 ", pump));
   EXPECT_TRUE(carl->isSelected());
   // 400 ms apart: none; two rows in quick succession: none.
   ITickable::advanceTime(400);
   clickRow(carl);
   ITickable::advanceTime(400);
   clickRow(carl);
   ITickable::advanceTime(400);
   clickRow(dora);
   ITickable::advanceTime(100);
   clickRow(carl);
   EXPECT_EQ(std::vector<std::string>{}, framesSentSoFar("21"));
}

TEST_F(LobbyChatTest, OnlineWindowLaysItsListsAndButtonsOut)
{
   const Point2I window = online->getExtent();
   const Point2I list(window.x - 16, window.y - 56);
   for (GuiUserList* each : {static_cast<GuiUserList*>(online->getOnlineList()),
                             static_cast<GuiUserList*>(online->getIgnoreList()),
                             static_cast<GuiUserList*>(online->getFriendsList())})
      EXPECT_EQ(list, each->getExtent());
   // ignore, stop ignoring, add friend, remove friend, ignore a friend, both
   // private messages, both unranked.
   const S32 fromRight[] = {15, 173, 149, 39, 15, 173, 173, 125, 149};
   const std::vector<GuiPressableButton*> buttons = online->getButtons();
   for (size_t i = 0; i < buttons.size(); ++i)
      EXPECT_EQ(Point2I(list.x - fromRight[i], list.y - 2), buttons[i]->getPosition()) << i;
   EXPECT_EQ(Point2I(20, 20), buttons[0]->getExtent());
   EXPECT_EQ("online_onlines online_friends online_ignored",
             online->getTabs()[0].name + " " + online->getTabs()[1].name + " " +
                 online->getTabs()[2].name);
   EXPECT_EQ("<spush><color:9ed5ff>" + phrase("lobby_online_onlines_h") + "<spop>\n" +
                 phrase("lobby_online_onlines"),
             online->getTabs()[0].button->getTooltip()->getText());
}
} // namespace
