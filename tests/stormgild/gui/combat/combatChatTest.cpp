// The battle chat on a window of its own, its tabs made as the chat
// connection would make them: the slide on ticks the test gives, Return
// and tab clicks opening and closing it, what comes in (channel texts,
// battle lines, the mission's dialogue with portraits, colours and the cap
// on older entries), the routing of typed lines; and the game chat's input
// line (private messages, the bytes a Return sends) and its script
// function GuiGameChat::debug.
#include "../../recordSupport.h"
#include "../../screenTestSupport.h"

#include "gui/controls/guiMLTextMarkup.h"
#include "stormgild/chat/chatConnection.h"
#include "stormgild/chat/commandParser.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/coupling/userInfo.h"
#include "stormgild/gameserver/match/actionEventManager.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/gui/combat/guiCombatChat.h"
#include "stormgild/gui/kit/guiDropshadowText.h"
#include "stormgild/utility/settingsManager.h"

#include <fstream>
#include <string>
#include <vector>

using namespace Thaumarchs;

namespace
{
// Tabs of a multiplayer battle as createChannelTabs makes them with an
// established connection (name, channel id), the dialogue tab hidden.
const std::pair<const char*, const char*> kCombatChatTabs[] = {
   {"game_chat_battle", "8"}, {"game_chat_dialogue", "9"}, {"game_chat_main", "2"},
   {"game_chat_private", "PM"}, {"game_chat_help", "1"}};

class CombatChatTest : public records::RecordSuite
{
protected:
   void SetUp() override
   {
      data = std::make_unique<screenTest::ScreenDataRoot>();
      window = std::make_unique<screenTest::ScreenWindow>();
      for (const char* profile :
           {"gui_profile_default", "gui_profile_transparent_background", "gui_profile_scroll_horiz",
            "gui_profile_small_modal_ml_text", "GuiStartupProgressProfile",
            "gui_profile_tab_small_flash_animation"})
         if (!Sim::findObject(profile))
            evalScript(std::string("new GuiControlProfile(") + profile +
                       ") { fontType = \"Arial\"; fontSize = 12; };");
      root = new GuiControl;
      root->setExtent(Point2I(800, 600));
      ASSERT_TRUE(root->registerObject());
      Canvas->setContent(root);
   }
   void TearDown() override
   {
      if (GuiControl* held = root)
         held->deleteObject();
      if (auto* coupling = GameServer::ServerCoupling::findInstance())
      {
         coupling->setMatch(nullptr);
         GameServer::ServerCoupling::destroyInstance();
      }
      if (auto* connection = Chat::ChatConnection::findInstance())
         connection->deleteObject();
      if (auto* parser = Chat::CommandParser::getInstance())
         parser->deleteObject();
      window.reset();
      data.reset();
   }

   // The battle chat at (0, openY), 260 x 200, closed once added, with the
   // given tabs and its input line; the main tab selected.
   GuiCombatChat* makeChat(S32 openY = 500,
                           const std::vector<std::pair<const char*, const char*>>& tabs =
                               {std::begin(kCombatChatTabs), std::end(kCombatChatTabs)})
   {
      chat = new GuiCombatChat;
      chat->setExtent(Point2I(260, 200));
      EXPECT_TRUE(chat->registerObject("GUI_C_CombatChat"));
      for (const auto& [name, channel] : tabs)
         chat->addChatTab(name, "vexa/client/gui/combat/images/chat/channel_main", Point2I(32, 27),
                          0, channel, name);
      if (chat->findChannel("8") && chat->findChannel("9"))
         chat->setTabVisible("game_chat_dialogue", false);
      if (chat->findChannel("2"))
         chat->selectTab("game_chat_main");
      root->addObject(chat);
      chat->setPosition(Point2I(0, openY));
      entry = new GuiCombatChatEntry(chat);
      entry->setDataField(StringTable::insert("profile"), nullptr, "gui_profile_textedit");
      entry->setDataField(StringTable::insert("maxLength"), nullptr, "1024");
      EXPECT_TRUE(entry->registerObject("GUI_C_ChatEntry"));
      root->addObject(entry);
      entry->makeFirstResponder(false);
      entry->setVisible(false);
      return chat;
   }
   // Moves the window without touching its open and closed places.
   void placeAt(S32 y) { chat->GuiControl::setPosition(Point2I(0, y)); }
   std::vector<S32> ticks(S32 count)
   {
      std::vector<S32> ys;
      for (S32 i = 0; i < count; ++i)
      {
         chat->tick();
         ys.push_back(chat->getPosition().y);
      }
      return ys;
   }
   std::string textOf(const char* channel)
   {
      GuiGameChat::ChannelTab* tab = chat->findChannel(channel);
      return tab && tab->text ? std::string(tab->text->getText()) : "(no tab)";
   }
   GuiCallbackBitmapButton* buttonOf(const char* name)
   {
      for (GuiBitmapTabbook::BitmapTab& tab : chat->getTabs())
         if (tab.name == name)
            return tab.button;
      return nullptr;
   }
   // The setting debug::enabledebugmsg, read from a settings file of the
   // data root.
   static void debugLines(bool on)
   {
      const std::string path = "vexa/chatDebugSettings.xml";
      std::ofstream(path) << "<settings><debug><enabledebugmsg>" << (on ? "true" : "false")
                          << "</enabledebugmsg></debug></settings>";
      ResourceManager->addWrittenFile(path.c_str());
      ASSERT_TRUE(SettingsManager::getInstance()->loadSettings(path));
   }
   bool focused() const { return entry && entry->holdsFirstResponder(); }
   // A current match whose local player is of the race code.
   GameServer::Match* makeMatch(U8 race)
   {
      auto* match = new GameServer::Match;
      EXPECT_TRUE(match->registerObject());
      GameServer::ServerCoupling::getInstance()->setMatch(match);
      GameServer::MatchPlayer& me = match->addPlayer(1);
      me.mInfo = std::make_shared<GameServer::UserInfo>();
      me.mInfo->raceCode = race;
      match->mLocalPlayerId = 1;
      return match;
   }

   std::unique_ptr<screenTest::ScreenDataRoot> data;
   std::unique_ptr<screenTest::ScreenWindow> window;
   SimObjectPtr<GuiControl> root;
   SimObjectPtr<GuiCombatChat> chat;
   SimObjectPtr<GuiCombatChatEntry> entry;
};
} // namespace

// --- opening and closing --------------------------------------------------------------------------

// Added, the window is closed: its closed place leaves the top 32 pixels
// on screen. From y it moves a third of the way to its place on each tick
// (truncated), resting up to 2 pixels short; past its place it jumps back.
TEST_F(CombatChatTest, TheWindowSlidesOnTicks)
{
   makeChat(500);
   EXPECT_FALSE(chat->isOpen());
   EXPECT_EQ(500, chat->getOpenY());
   EXPECT_EQ(668, chat->getClosedY());
   struct Case
   {
      const char* name;
      bool open;
      S32 from;
      std::vector<S32> ys;
   };
   const Case cases[] = {
      {"opening from the closed place", true, 668,
       {612, 575, 550, 534, 523, 516, 511, 508, 506, 504, 503, 502, 502, 502}},
      {"closing from the open place", false, 500, {556, 593, 618, 634, 645, 652, 657, 660, 662,
                                                   664, 665, 666, 666}},
      {"open and above the open place", true, 450, {500, 500}},
      {"closed and below the closed place", false, 700, {668, 668}},
      {"at the place", true, 500, {500}},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.name);
      if (chat->isOpen() != c.open)
         chat->toggleOpenChat();
      placeAt(c.from);
      EXPECT_EQ(c.ys, ticks(S32(c.ys.size())));
      EXPECT_EQ(500, chat->getOpenY());
      EXPECT_EQ(668, chat->getClosedY());
   }
}

// The button in the top right corner shows the state, with the tooltip of
// what a click does; a click toggles the window.
TEST_F(CombatChatTest, TheOpenButtonTogglesTheWindow)
{
   makeChat();
   GuiOpenChatButton* button = chat->getOpenChatButton();
   ASSERT_NE(nullptr, button);
   EXPECT_EQ(Point2I(260 - 32 - 9, 9), button->getPosition());
   EXPECT_EQ(Point2I(32, 27), button->getExtent());
   chat->setExtent(Point2I(372, 200));
   EXPECT_EQ(Point2I(372 - 32 - 9, 9), button->getPosition()) << "a wider window keeps it in its corner";
   EXPECT_FALSE(button->isPressed());
   ASSERT_NE(nullptr, button->getTooltip());
   EXPECT_EQ(screenTest::phrase("chat_open"), button->getTooltip()->getText());
   button->onAction();
   EXPECT_TRUE(chat->isOpen());
   EXPECT_TRUE(button->isPressed());
   EXPECT_EQ(screenTest::phrase("chat_close"), button->getTooltip()->getText());
   EXPECT_TRUE(entry->isVisible());
   button->onAction();
   EXPECT_FALSE(chat->isOpen());
   EXPECT_FALSE(entry->isVisible());
   EXPECT_FALSE(focused());
}

// Return on a closed window opens it (the line stays without the keyboard,
// the window has a dialogue tab); Return again gives the line the keyboard.
// A line sent gives it up again; hiding the line does too.
TEST_F(CombatChatTest, ReturnOpensThenFocusesTheLine)
{
   makeChat();
   evalScript("GUI_C_CombatChat.onEnter();");
   EXPECT_TRUE(chat->isOpen());
   EXPECT_TRUE(entry->isVisible());
   EXPECT_FALSE(focused());
   EXPECT_EQ("0", evalScript("return GUI_C_ChatEntry.isFirstResponder();"));
   evalScript("GUI_C_CombatChat.onEnter();");
   EXPECT_TRUE(chat->isOpen());
   EXPECT_TRUE(focused());
   EXPECT_EQ("1", evalScript("return GUI_C_ChatEntry.isFirstResponder();"));
   chat->sendMessage("/reply");
   EXPECT_FALSE(focused());
   chat->onEnter();
   ASSERT_TRUE(focused());
   entry->setVisible(false);
   EXPECT_FALSE(focused());
}

// A click on a tab of the closed window opens it on that tab; on the
// selected tab of the open window it closes it; on another tab it selects
// it. The clicked tab's flash stops. The dialogue tab takes no typing.
TEST_F(CombatChatTest, TabClicksOpenSelectAndClose)
{
   makeChat(500, {{"game_chat_battle", "8"}, {"game_chat_dialogue", "9"}, {"game_chat_main", "2"}});
   GuiCallbackBitmapButton* battle = buttonOf("game_chat_battle");
   GuiCallbackBitmapButton* main = buttonOf("game_chat_main");
   battle->startAnimationOnce("gui_profile_tab_small_flash_animation", -1);
   ASSERT_NE(nullptr, battle->getAnimation());
   chat->selectTabByButton(battle);
   EXPECT_TRUE(chat->isOpen());
   EXPECT_EQ("8", chat->getSelectedTabKey());
   EXPECT_EQ(nullptr, battle->getAnimation());
   chat->selectTabByButton(main);
   EXPECT_TRUE(chat->isOpen());
   EXPECT_EQ("2", chat->getSelectedTabKey());
   chat->selectTabByButton(main);
   EXPECT_FALSE(chat->isOpen());
   EXPECT_EQ("2", chat->getSelectedTabKey());
   // The closed window's selected tab opens it again.
   chat->selectTabByButton(main);
   EXPECT_TRUE(chat->isOpen());
   chat->selectTab("game_chat_dialogue");
   EXPECT_FALSE(entry->isVisible());
   chat->selectTab("game_chat_main");
   EXPECT_TRUE(entry->isVisible());
}

// --- what comes in --------------------------------------------------------------------------------

// A channel reading as a number other than 0 gets its whole text replaced
// (an unselected tab flashes); any other channel id gets the text appended.
TEST_F(CombatChatTest, ReceivedTextsGoToTheirTabs)
{
   makeChat();
   struct Case
   {
      const char* channel;
      const char* text;
      const char* shownIn;
      const char* shown;
      bool flashes;
   };
   const Case cases[] = {
      {"2", "first\n", "2", "first\n", false},
      {"2", "second\n", "2", "second\n", false},
      {"PM", "a\n", "PM", "a\n", true},
      {"PM", "b\n", "PM", "a\nb\n", true},
      {"1", "help\n", "1", "help\n", true},
      {"8", "line\n", "8", "line\n", true},
      {"DBG", "lost\n", "2", "second\n", false},
      {"0", "nowhere\n", "PM", "a\nb\n", true},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(std::string(c.channel) + " " + c.text);
      callMethod(chat, {"receiveMessage", c.text, c.channel});
      EXPECT_EQ(c.shown, textOf(c.shownIn));
      GuiCallbackBitmapButton* button = nullptr;
      for (GuiBitmapTabbook::BitmapTab& tab : chat->getTabs())
         if (chat->findChannel(c.shownIn)->name == tab.name)
            button = tab.button;
      EXPECT_EQ(c.flashes, button->getAnimation() != nullptr);
   }
}

// A battle line relayed by the host shows its sender and text as written:
// markup in either shows as text, never as a tag.
TEST_F(CombatChatTest, BattleLinesShowTheirMarkupAsText)
{
   makeChat();
   evalScript("GUI_C_CombatChat.receiveBattleLine(\"<a:x>Eve\", \"<color:ff0000>x a\\\"b\\\\c\");");
   const std::string shown = textOf("8");
   EXPECT_EQ(std::string::npos, shown.find("<color:ff0000>"));
   EXPECT_EQ(std::string::npos, shown.find("<a:x>"));
   EXPECT_NE(std::string::npos, shown.find(neutraliseMLText("<color:ff0000>x a\"b\\c")));
   EXPECT_NE(std::string::npos, shown.find(neutraliseMLText("<a:x>Eve")));
   EXPECT_NE(nullptr, buttonOf("game_chat_battle")->getAnimation());
   evalScript("GUI_C_CombatChat.receiveBattleMessage(\"<color:00ff00>from the host\\n\");");
   EXPECT_EQ(shown + "<color:00ff00>from the host\n", textOf("8"));
   // Scripts read a tab's markup by its channel id and pick a tab by name.
   EXPECT_EQ(textOf("8"), evalScript("return GUI_C_CombatChat.getChannelText(8);"));
   EXPECT_EQ("", evalScript("return GUI_C_CombatChat.getChannelText(77);"));
   evalScript("GUI_C_CombatChat.selectTab(game_chat_battle);");
   EXPECT_EQ("8", chat->getSelectedTabKey());
}

// A dialogue entry: the speaker's portrait by the race phrase for
// "Captain" and "Civilian" (none for other types), a leading "[...]"
// dropped (the space after it stays), white then grey then white, the
// text's markup as text, and the separator.
TEST_F(CombatChatTest, DialogueEntries)
{
   struct Case
   {
      const char* text;
      const char* unitType;
      const char* race;
      bool bright;
      std::string entry;
   };
   const std::string square = "<bitmap:vexa/data/icons/units/square/";
   const Case cases[] = {
      {"[7] Hello", "Scout", "Thul", true, "<color:ffffff> Hello\n____\n\n"},
      {"[7] Hello", "Scout", "Thul", false, "<color:bbbbbb> Hello\n____\n\n"},
      {"Forward!", "Captain", "Thul", true, square + "ThulCaptain><color:ffffff>Forward!\n____\n\n"},
      {"Help", "Civilian", "Bund", false, square + "BundCiv><color:bbbbbb>Help\n____\n\n"},
      {"Hm", "Captain", "", true, square + "Captain><color:ffffff>Hm\n____\n\n"},
      {"[no close", "Scout", "", true, "<color:ffffff>[no close\n____\n\n"},
      {"a [b] c", "Scout", "", true, "<color:ffffff>a [b] c\n____\n\n"},
      {"[x]<bitmap:y>", "Scout", "", true, "<color:ffffff>" + neutraliseMLText("<bitmap:y>") +
                                                "\n____\n\n"},
   };
   for (const Case& c : cases)
      EXPECT_EQ(c.entry, GuiCombatChat::dialogueEntry(c.text, c.unitType, c.race, c.bright))
          << c.text << " / " << c.unitType;
}

// The mission's dialogue opens the closed window on the dialogue tab, puts
// the newest entry first in alternating colours with the local player's
// race in the portrait, and posts one event of the window into the match's
// event log (the log holds back a second one of the same source).
TEST_F(CombatChatTest, DialogueOpensTheWindowNewestFirst)
{
   GameServer::Match* match = makeMatch(1);
   makeChat(500, {{"game_chat_battle", "8"}, {"game_chat_dialogue", "9"}, {"game_chat_main", "2"}});
   chat->setTabVisible("game_chat_dialogue", true);
   evalScript("GUI_C_CombatChat.receiveDialogue(\"[7] Hello\", \"Scout\", \"1 2 3\");");
   EXPECT_TRUE(chat->isOpen());
   EXPECT_EQ("9", chat->getSelectedTabKey());
   EXPECT_FALSE(entry->isVisible());
   EXPECT_EQ("<color:ffffff> Hello\n____\n\n", textOf("9"));
   chat->receiveDialogue("Second", "Captain", Point3F(0, 0, 0));
   chat->receiveDialogue("Third", "Civilian", Point3F(0, 0, 0));
   EXPECT_EQ("<bitmap:vexa/data/icons/units/square/" + screenTest::phrase("race_thul") +
                 "Civ><color:ffffff>Third\n____\n\n"
                 "<bitmap:vexa/data/icons/units/square/" + screenTest::phrase("race_thul") +
                 "Captain><color:bbbbbb>Second\n____\n\n"
                 "<color:ffffff> Hello\n____\n\n",
             textOf("9"));
   const auto& events = match->getEventLog()->getEvents();
   ASSERT_EQ(1u, events.size());
   EXPECT_EQ(screenTest::phrase("match_new_dialog_received"), events.front()->mText);
   EXPECT_EQ("vexa/client/gui/combat/images/dialog_event", events.front()->mIcon);
   EXPECT_EQ(Point3F(1, 2, 3), events.front()->mPosition);
   EXPECT_EQ(S32(chat->getId()), events.front()->mKey);
}

// Earlier dialogue keeps at most 32768 bytes below a new entry, cut before
// a character that would not fit whole.
TEST_F(CombatChatTest, EarlierDialogueIsCutAtACharacter)
{
   makeChat(500, {{"game_chat_dialogue", "9"}});
   GuiChatText* text = chat->findChannel("9")->text;
   struct Case
   {
      const char* name;
      std::string earlier;
      std::string kept;
   };
   const std::string twoByte = "\xc3\xa4";   // ä
   const std::string threeByte = "\xe2\x82\xac"; // €
   std::string manyTwo;
   for (int i = 0; i < 20000; ++i)
      manyTwo += twoByte;
   std::string offByOne = "x";
   for (int i = 0; i < 13333; ++i)
      offByOne += threeByte;
   const Case cases[] = {
      {"40,000 bytes of two-byte letters", manyTwo, manyTwo.substr(0, 32768)},
      {"a three-byte letter across the cut", offByOne, offByOne.substr(0, 1 + 3 * 10922)},
      {"short", "old", "old"},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.name);
      text->setText(c.earlier.c_str(), U32(c.earlier.size()));
      chat->receiveDialogue("new", "Scout", Point3F(0, 0, 0));
      const std::string shown = textOf("9");
      const std::string head = shown.substr(0, shown.find("\n\n") + 2);
      EXPECT_EQ("new\n____\n\n", head.substr(head.find('>') + 1));
      EXPECT_EQ(c.kept.size(), shown.size() - head.size());
      EXPECT_TRUE(shown.compare(head.size(), std::string::npos, c.kept) == 0);
   }
}

// Dialogue without a dialogue tab does nothing, not even the event.
TEST_F(CombatChatTest, DialogueWithoutItsTabIsDropped)
{
   GameServer::Match* match = makeMatch(2);
   makeChat(500, {{"game_chat_main", "2"}});
   chat->receiveDialogue("[1] hi", "Captain", Point3F(0, 0, 0));
   EXPECT_FALSE(chat->isOpen());
   EXPECT_TRUE(match->getEventLog()->getEvents().empty());
}

// --- sending --------------------------------------------------------------------------------------

// On the battle tab a typed line is the argument of the battle server's
// "messageSent", whatever it holds; chat commands never reach it.
TEST_F(CombatChatTest, TypedLinesOnTheBattleTab)
{
   makeChat();
   Chat::ChatConnection::getInstance();
   evalScript("$sent = \"\"; function commandToServer(%cmd, %a, %b) "
              "{ $sent = $sent @ getTaggedString(%cmd) @ \"(\" @ %a @ \")\"; }");
   chat->selectTab("game_chat_battle");
   struct Case
   {
      const char* typed;
      const char* sent;
   };
   const Case cases[] = {
      {"hello", "messageSent(hello)"},
      {"a\"b\\c", "messageSent(a\"b\\c)"},
      {"\"); quit(); (\"", "messageSent(\"); quit(); (\")"},
      {"<color:ff0000>x", "messageSent(<color:ff0000>x)"},
      {"/reply", ""},
      {"/c 2 hi", ""},
      {"", ""},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.typed);
      Con::setVariable("$sent", "");
      entry->setText(c.typed);
      GuiEventInfo event;
      event.keyCode = KEY_RETURN;
      EXPECT_TRUE(entry->onKeyDown(event));
      EXPECT_EQ(c.sent, std::string(Con::getVariable("$sent")));
      EXPECT_EQ("", std::string(entry->lineText()));
   }
   // On the main tab the line is for the chat server, not the battle.
   chat->selectTab("game_chat_main");
   chat->sendMessage("hello");
   EXPECT_EQ("", std::string(Con::getVariable("$sent")));
}

// Return hands at most 1022 bytes of a long line to the window, ending on
// a whole character; an entry made by script has no window and sends
// nothing.
TEST_F(CombatChatTest, ReturnSendsWholeCharacters)
{
   makeChat();
   Chat::ChatConnection::getInstance();
   evalScript("$sent = \"\"; function commandToServer(%cmd, %a) { $sent = %a; }");
   chat->selectTab("game_chat_battle");
   std::string line;
   for (int i = 0; i < 550; ++i)
      line += "\xc3\xa4";
   ASSERT_EQ(1100u, line.size());
   entry->setText(line.c_str());
   GuiEventInfo event;
   event.keyCode = KEY_RETURN;
   entry->onKeyDown(event);
   const std::string sent = Con::getVariable("$sent");
   EXPECT_EQ(1022u, sent.size());
   EXPECT_EQ(line.substr(0, 1022), sent);

   Con::setVariable("$sent", "");
   evalScript("new GuiCombatChatEntry(ScriptMadeEntry) { profile = \"gui_profile_textedit\"; };");
   auto* loose = dynamic_cast<GuiCombatChatEntry*>(Sim::findObject("ScriptMadeEntry"));
   ASSERT_NE(nullptr, loose);
   EXPECT_EQ(nullptr, loose->getChat());
   loose->setText("hello");
   loose->onKeyDown(event);
   EXPECT_EQ("", std::string(Con::getVariable("$sent")));
   loose->deleteObject();
}

// --- the game chat's input line and debug function ---------------------------------------------------

// startTell: (line before, name, line after). A line beginning with the
// entry's previous "/tell <name>" loses it; anywhere else it stays; a
// name with a blank is refused and leaves the line.
TEST_F(CombatChatTest, StartTellTable)
{
   makeChat();
   struct Case
   {
      const char* before;
      const char* name;
      const char* after;
      bool taken;
   };
   const Case cases[] = {
      {"", "Bob", "/tell Bob ", true},
      {"/tell Bob hi", "Ann", "/tell Ann hi", true},
      {"x /tell Ann hi", "Bob", "/tell Bob x /tell Ann hi", true},
      {"/tell Bob hi", "Bo b", "/tell Bob hi", false},
      {"/tell Bob hi", "Bo\tb", "/tell Bob hi", false},
      {"/tell Bob\xc3\xa4x", "Cy", "/tell Cy x", true},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(std::string(c.before) + " / " + c.name);
      entry->setText(c.before);
      EXPECT_EQ(c.taken, entry->startTell(c.name));
      EXPECT_EQ(c.after, entry->lineText());
   }
}

// GuiGameChat::debug takes exactly a text and a detail; with the debug
// setting on, the line lands in the battle chat's debug tab.
TEST_F(CombatChatTest, DebugTakesTwoArguments)
{
   makeChat(500, {{"game_chat_main", "2"}, {"game_chat_debug", "DBG"}});
   debugLines(true);
   for (const char* call : {"GuiGameChat::debug(\"one\");", "GuiGameChat::debug(\"a\", \"b\", \"c\");"})
   {
      ConsoleCapture capture;
      evalScript(call);
      const std::vector<std::string> warnings = capture.warnings();
      ASSERT_EQ(2u, warnings.size()) << call;
      EXPECT_TRUE(warnings[0].ends_with("GuiGameChat::debug - wrong number of arguments."))
          << warnings[0];
   }
   EXPECT_EQ("", textOf("DBG"));
   evalScript("GuiGameChat::debug(\"hello\", \"there\");");
   EXPECT_NE(std::string::npos, textOf("DBG").find("hello, <spush><color:ff8000>there<spop>\n"));
   debugLines(false);
}

// The battle tab keeps its newest 32768 bytes, dropping the oldest whole
// lines (or, for one long line, starting at a whole character).
TEST_F(CombatChatTest, TheBattleTabKeepsItsNewestLines)
{
   makeChat();
   const std::string line(99, 'x');
   for (int i = 0; i < 400; ++i)
      chat->receiveBattleMessage(std::to_string(i % 10) + line.substr(1) + "\n");
   std::string shown = textOf("8");
   EXPECT_LE(shown.size(), size_t(GuiCombatChat::MaxBattleBytes));
   EXPECT_GT(shown.size(), size_t(GuiCombatChat::MaxBattleBytes) - 100);
   EXPECT_EQ(0u, shown.size() % 100) << "a line was cut";
   EXPECT_EQ('9', shown[shown.size() - 100]); // the newest line is the last
   std::string wide;
   for (int i = 0; i < 20000; ++i)
      wide += "\xe2\x82\xac";
   chat->receiveBattleMessage(wide);
   shown = textOf("8");
   EXPECT_LE(shown.size(), size_t(GuiCombatChat::MaxBattleBytes));
   EXPECT_EQ(0u, shown.size() % 3);
   EXPECT_EQ("\xe2\x82\xac", shown.substr(0, 3));
}

// The shipped battle script of that name (under vexa/data/battle/), run.
static void runBattleScript(const char* name)
{
   std::ifstream file(std::string(THAUM_DATA "/vexa/data/battle/") + name);
   const std::string script{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
   ASSERT_FALSE(script.empty()) << name;
   evalScript(script);
}

// A mission's splash with a speaker is also a dialogue entry: the chat
// opens on its dialogue tab with the speaker's portrait on top.
TEST_F(CombatChatTest, AMissionSpeakerReachesTheDialogueTab)
{
   makeMatch(1);
   makeChat(500, {{"game_chat_dialogue", "9"}});
   runBattleScript("battleChat.cs");
   runBattleScript("matchEvents.cs");
   evalScript("clientCmdPrintSplash(\"[4] Hold the line\", 0, \"Captain\", \"1 2 3\");");
   EXPECT_TRUE(chat->isOpen());
   EXPECT_EQ("<bitmap:vexa/data/icons/units/square/" + screenTest::phrase("race_thul") +
                 "Captain><color:ffffff> Hold the line\n____\n\n",
             textOf("9"));
   // Without a speaker it is a splash only.
   evalScript("clientCmdPrintSplash(\"Victory is near\", 0);");
   EXPECT_EQ(std::string::npos, textOf("9").find("Victory"));
   evalScript("if (isObject(BattleSplash)) BattleSplash.delete();");
}

// The battle scripts: Return calls the chat's onEnter; the host relays a
// battle line to every client with its sender's name, the text an argument
// all the way; each client shows both as text.
TEST_F(CombatChatTest, TheBattleScriptsRelayLinesAsText)
{
   makeChat();
   runBattleScript("battleChat.cs");
   evalScript("pushBattleChatKeys();");
   // The command on the key's press (before the tab), none on its release.
   EXPECT_EQ("GUI_C_CombatChat.onEnter();\t",
             evalScript("return BattleChatMap.getCommand(keyboard, \"return\");"));

   // Two players' connections; what the host sends each is recorded.
   evalScript("function TestChatClient::getPlayerId(%this) { return %this.player; }"
              "new SimGroup(ClientGroup);"
              "ClientGroup.add(new ScriptObject(FirstClient) { class = TestChatClient; player = 1; });"
              "ClientGroup.add(new ScriptObject(SecondClient) { class = TestChatClient; player = 2; });"
              "$relayed = \"\";"
              "function commandToClient(%client, %cmd, %name, %text) {"
              "  $relayed = $relayed @ %client.getName() @ \":\" @ getTaggedString(%cmd) @ \"(\" @ %name @ \"|\" @ %text @ \")\";"
              "  clientCmdBattleChatLine(%name, %text); }");
   const std::string typed = "<color:ff0000>x a\"b\\c');quit();";
   Con::executef(3, "serverCmdmessageSent", "SecondClient", typed.c_str());
   EXPECT_EQ("FirstClient:BattleChatLine(Player 2|" + typed + ")SecondClient:BattleChatLine(Player 2|" +
                 typed + ")",
             std::string(Con::getVariable("$relayed")));
   const std::string line = "<spush><color:ffd080>Player 2:<spop> " + neutraliseMLText(typed) + "\n";
   EXPECT_EQ(line + line, textOf("8"));
   Con::setVariable("$relayed", "");
   Con::executef(3, "serverCmdmessageSent", "FirstClient", "");
   EXPECT_EQ("", std::string(Con::getVariable("$relayed")));
   evalScript("ClientGroup.delete();");
}

// A chat link: an http or https address asks first (the address shown as
// text) and opens nothing until the player says yes; a name link begins a
// private message in the battle's input line; nothing else asks anything.
TEST_F(CombatChatTest, WebLinksAskFirst)
{
   makeChat();
   GuiChatText* text = chat->findChannel("2")->text;
   struct Case
   {
      const char* link;
      bool asks;
      const char* line;
   };
   const Case cases[] = {
      {"http://example.org/<b>", true, "kept"},
      {"https://example.org", true, "kept"},
      {"HTTP://example.org", false, "/tell  "},
      {"javascript:alert(1)", false, "/tell  "},
      {"file:///etc/passwd", false, "/tell  "},
      {"PM\tAnn", false, "/tell Ann "},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.link);
      entry->setText(c.asks ? "kept" : "");
      Con::executefObject(text, 2, "onURL", c.link);
      GuiMessageBox* box = screenTest::shownBox();
      EXPECT_EQ(c.asks, box != nullptr);
      EXPECT_EQ(c.line, entry->lineText());
      if (!box)
         continue;
      EXPECT_EQ(screenTest::phrase("chat_weblink_title"), screenTest::titleOf(box));
      EXPECT_NE(std::string::npos,
                screenTest::messageOf(box).find(neutraliseMLText(c.link))) << screenTest::messageOf(box);
      box->deleteObject();
   }
}
