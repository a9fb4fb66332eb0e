/*
 * Builds the tabs of a chat window from a channel list, puts incoming text into them and sends the
 * lines typed by the player. createChannelTabs chooses the tabs by connection state, and
 * addChatTab makes each one and records its view and text in mChannels, where later text finds
 * them by channel id. The input line passes a finished line to sendMessage, which tries it as a
 * command first and otherwise sends it to the selected tab's channel. Building controls and
 * setting texts can run scripts that delete the window, so weak pointers are tested again after
 * such calls.
 */
#include "stormgild/gui/guiGameChat.h"

#include "console/console.h"
#include "console/consoleObject.h"
#include "core/unicode.h"
#include "platform/event.h"
#include "platform/platformInput.h"
#include "sim/net/netStringTable.h"
#include "stormgild/chat/chatConnection.h"
#include "stormgild/chat/chatLines.h"
#include "stormgild/chat/chatTabStore.h"
#include "stormgild/chat/commandParser.h"
#include "stormgild/gameserver/coupling/frontEndScreens.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/gui/kit/guiDropshadowText.h"
#include "stormgild/gui/kit/guiExScrollCtrl.h"
#include "stormgild/gui/kit/kitChildren.h"
#include "stormgild/gui/screenBuilding.h"
#include "stormgild/utility/settingsManager.h"

#include <climits>
#include <cstdlib>

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiGameChat);

namespace
{
// Shared by the chat windows rather than held in one, so the list outlives the window that
// received it. createChannelTabs fills it and clearChannelTabs empties it.
std::string gKeptChannelList;

const Point2I kChatTabButton(32, 27);
const char* const kIconFolder = "vexa/client/gui/combat/images/chat/";
const char* const kFlashProfile = "gui_profile_tab_small_flash_animation";
// The scroll view and the text are this much narrower (and lower) than the
// window.
const Point2I kScrollInset(16, 48);
const Point2I kTextInset(40, 32);

// One tab to build. The name is also the key for selectTab and setTabVisible; channelId is what
// findChannel matches and what sendMessage turns into a channel number.
struct ChannelTabRow
{
   const char* name;
   const char* channelId;
   const char* icon;
   const char* tooltipKey; // a phrase key, or plain text for the debug tab
   S32 gap;
};

const ChannelTabRow kBattle{"game_chat_battle", "8", "channel_battle", "chat_battlechat", 0};
const ChannelTabRow kDialogue{"game_chat_dialogue", "9", "channel_dialogue", "chat_dialogue", 0};
const ChannelTabRow kMain{"game_chat_main", "2", "channel_main", "lobby_chat_main", 8};
const ChannelTabRow kConvergence{"game_chat_convergence", "3", "channel_cv",
                                 "lobby_chat_convergence", 0};
const ChannelTabRow kPrivate{"game_chat_private", "PM", "channel_private", "lobby_chat_private",
                             0};
const ChannelTabRow kHelp{"game_chat_help", "1", "channel_help", "lobby_chat_help", 0};

bool debugMessagesOn()
{
   return SettingsManager::getInstance()->getBool("debug::enabledebugmsg");
}

// Numbered calls use 0 for the private tab, whose id is "PM"; 3 becomes "3".
std::string channelIdOf(S32 channelNumber)
{
   return channelNumber == 0 ? std::string("PM") : std::to_string(channelNumber);
}

// The words of text cut at blanks, tabs and newlines (no empty words).
std::vector<std::string> wordsOf(const std::string& text)
{
   std::vector<std::string> words;
   size_t at = 0;
   while (at < text.size())
   {
      const size_t start = text.find_first_not_of(" \t\n", at);
      if (start == std::string::npos)
         break;
      const size_t end = text.find_first_of(" \t\n", start);
      // A last word with no separator after it has end at npos, and substr then takes the rest of
      // the text.
      words.push_back(text.substr(start, end == std::string::npos ? end : end - start));
      at = end == std::string::npos ? text.size() : end;
   }
   return words;
}

// What follows the first two words of text (and the separators after them).
std::string afterSecondWord(const std::string& text)
{
   // For "CHANNELMSG 3 hello there" the position stops at 10 after the first word and at 12 after
   // the second, and the result starts at 13: "hello there". Blanks inside the message are kept,
   // unlike in wordsOf. A text of two words or fewer gives an empty string.
   size_t at = 0;
   for (int word = 0; word < 2 && at != std::string::npos; ++word)
   {
      at = text.find_first_not_of(" \t\n", at);
      if (at != std::string::npos)
         at = text.find_first_of(" \t\n", at);
   }
   if (at == std::string::npos)
      return std::string();
   at = text.find_first_not_of(" \t\n", at);
   return at == std::string::npos ? std::string() : text.substr(at);
}

} // namespace

const std::string& GuiGameChat::keptChannelList()
{
   return gKeptChannelList;
}

// The object's name decides the kind of window: createChannelTabs leaves out the battle and
// dialogue tabs when this is true. A window without a name is not the lobby's.
bool GuiGameChat::isLobbyWindow() const
{
   const char* name = getName();
   return name && std::string(name) == "GUI_L_LobbyChat";
}

// --- building the tabs ---------------------------------------------------------------------------

void GuiGameChat::removeChannelTabs()
{
   // mChannels describes the pages that clearTabs takes away, so the two lists must be emptied
   // together.
   mChannels.clear();
   clearTabs();
}

void GuiGameChat::createChannelTabs(const std::string& channelListText)
{
   // A list without "1." is ignored altogether: the present tabs and the kept list stay as they
   // are.
   if (channelListText.find("1.") == std::string::npos)
      return;
   SimObjectPtr<GuiGameChat> self = this;
   if (!getTabs().empty())
      removeChannelTabs();
   if (!self)
      return;
   gKeptChannelList = channelListText;
   const bool hasConvergence = channelListText.find("4.") != std::string::npos;
   Chat::ChatConnection* connection = Chat::ChatConnection::findInstance();
   const U32 state = connection ? connection->getState() : Chat::ChatConnection::NotConnected;
   // Each added tab may run scripts that delete the window, so the pointer is tested before every
   // addition. The second argument replaces the row's own channel id.
   auto add = [&](const ChannelTabRow& row, const char* channelId = nullptr) {
      if (!self)
         return;
      addChatTab(row.name, (std::string(kIconFolder) + row.icon).c_str(), kChatTabButton, row.gap,
                 channelId ? channelId : row.channelId, screenPhrase(row.tooltipKey));
   };
   auto addDebug = [&] {
      if (self && debugMessagesOn())
         addChatTab("game_chat_debug", (std::string(kIconFolder) + "channel_help").c_str(),
                    kChatTabButton, 0, "DBG", "Debug information");
   };

   // Until the chat connection is past connecting, only the dialogue tab is offered, plus the
   // debug tab if the setting is on.
   if (state == Chat::ChatConnection::NotConnected || state == Chat::ChatConnection::Connecting)
   {
      add(kDialogue);
      addDebug();
      if (self)
         selectTab("game_chat_dialogue");
   }
   else
   {
      if (!isLobbyWindow())
      {
         GameServer::ServerCoupling* coupling = GameServer::ServerCoupling::findInstance();
         GameServer::Match* match = coupling ? coupling->getMatch() : nullptr;
         const bool singlePlayer = match && match->isSinglePlayer();
         add(kBattle);
         add(kDialogue);
         // Both tabs are made but one is hidden: battle in a single player match, dialogue
         // otherwise, which includes having no match at all.
         if (self)
            setTabVisible(singlePlayer ? "game_chat_battle" : "game_chat_dialogue", false);
      }
      add(kMain);
      if (hasConvergence)
         add(kConvergence);
      // The island's channel number depends on the list: with convergence present that takes 3 and
      // the island is 4; without it the island is 3.
      add(ChannelTabRow{"game_island", "4", "channel_zone", "lobby_island", 0},
          hasConvergence ? "4" : "3");
      add(kPrivate);
      add(kHelp);
      addDebug();
      // addChatTab selects each tab it makes, so the last one added would stay in front without
      // this.
      if (self)
         selectTab("game_chat_main");
   }

   // What the channels held comes back from the chat's history.
   Chat::ChatTabStore* history = connection ? connection->getChatTabs() : nullptr;
   // 0 is the private tab. Channel 4 has a tab only with convergence, and as the last number it
   // can end the loop. The texts are set as not live, so no tab flashes and each view goes to its
   // end.
   for (S32 channel : {0, 1, 2, 3, 4})
   {
      if (!self || !history || (channel == 4 && !hasConvergence))
         break;
      setChannelHistory(history->getTabText(U16(channel)), channel, false);
   }
}

void GuiGameChat::addChatTab(const std::string& name, const char* iconPath,
                             const Point2I& buttonExtent, S32 gap, const std::string& channelId,
                             const std::string& tooltip)
{
   SimObjectPtr<GuiGameChat> self = this;
   const size_t before = getTabs().size();
   addTab(name, iconPath, buttonExtent);
   // The last tab is the new one only if the count grew by exactly one; otherwise the code below
   // would change a tab that belongs to another channel.
   if (!self || getTabs().size() != before + 1)
      return;
   BitmapTab& tab = getTabs().back();
   tab.gap = gap;
   // Copied out of the tab, because the reference may dangle if a script changes the tab list
   // during the calls below.
   SimObjectPtr<GuiResizableBox> page = tab.page;
   SimObjectPtr<GuiCallbackBitmapButton> button = tab.button;
   if (GuiResizableBox* held = page)
   {
      held->setDataField(StringTable::insert("Background"), nullptr, "");
      setScreenField(held, "profile", "gui_profile_transparent_background");
   }
   if (GuiCallbackBitmapButton* held = button)
      held->setTooltip(tooltip);

   ChannelTab channel{name, channelId, nullptr, nullptr};
   auto* scroll = new GuiExScrollCtrl;
   scroll->setPosition(Point2I(9, 9));
   channel.scroll = buildScreenChild<GuiExScrollCtrl>(
       page, scroll, nullptr, {{"profile", "gui_profile_scroll_horiz"}});
   if (!self)
      return;
   if (GuiExScrollCtrl* held = channel.scroll)
   {
      auto* text = new GuiChatText;
      channel.text = buildScreenChild<GuiChatText>(
          held, text, nullptr,
          {{"profile", "gui_profile_small_modal_ml_text"}, {"preserveScrollPosition", "true"}});
   }
   if (!self)
      return;
   sizeChannelParts(channel);
   // Recorded only once its parts are made and sized, and before selectTab, so a lookup made
   // during the selection finds the channel.
   mChannels.push_back(channel);
   selectTab(name);
   if (self)
      layoutTabs();
}

// A window of 400 x 300 gets a scroll view of 384 x 252 and a text of 360 x 268. Used for a new
// tab and again on each resize; parts that are gone are skipped.
void GuiGameChat::sizeChannelParts(ChannelTab& tab)
{
   if (GuiExScrollCtrl* scroll = tab.scroll)
      scroll->setExtent(getExtent() - kScrollInset);
   if (GuiChatText* text = tab.text)
   {
      text->setPosition(Point2I(0, 0));
      text->setExtent(Point2I(getExtent().x - kTextInset.x, getExtent().y - kTextInset.y));
   }
}

void GuiGameChat::setExtent(const Point2I& extent)
{
   Parent::setExtent(extent);
   layoutTabs();
   for (ChannelTab& tab : mChannels)
      sizeChannelParts(tab);
}

void GuiGameChat::clearChannelTabs()
{
   // Forgets the kept list only; the tabs on screen are left alone.
   gKeptChannelList.clear();
}

void GuiGameChat::onRemove()
{
   mChannels.clear();
   Parent::onRemove();
}

// --- the channels' texts -------------------------------------------------------------------------

GuiGameChat::ChannelTab* GuiGameChat::findChannel(const std::string& channelId)
{
   // The returned pointer points into mChannels, so it must not be used after channels are added
   // or removed. Null when no tab has the id, as for channel 4 without convergence.
   for (ChannelTab& tab : mChannels)
      if (tab.channelId == channelId)
         return &tab;
   return nullptr;
}

// Goes from the selected index to the tab's name and from there to the channel id. Empty when
// nothing is selected or the tab has no channel record, and sendMessage then drops the line.
std::string GuiGameChat::getSelectedTabKey() const
{
   const S32 index = getSelectedIndex();
   if (index < 0)
      return std::string();
   const std::string& name = const_cast<GuiGameChat*>(this)->getTabs()[size_t(index)].name;
   for (const ChannelTab& tab : mChannels)
      if (tab.name == name)
         return tab.channelId;
   return std::string();
}

void GuiGameChat::setChannelText(const std::string& text, U16 key, bool flash)
{
   setChannelHistory(text, S32(key), flash);
}

void GuiGameChat::flashChannelTab(const ChannelTab& tab)
{
   for (BitmapTab& each : getTabs())
      if (each.name == tab.name)
      {
         // A button that is pressed is left without the animation.
         if (GuiCallbackBitmapButton* button = each.button; button && !button->isPressed())
            button->startAnimationOnce(kFlashProfile, -1);
         return;
      }
}

// Setting a text reflows it, which runs its onResize script: that may delete
// the text, the view or the window.
void GuiGameChat::setChannelHistory(const std::string& text, S32 channelNumber, bool live)
{
   // An empty text changes nothing, so this call cannot be used to blank a channel.
   if (text.empty())
      return;
   ChannelTab* tab = findChannel(channelIdOf(channelNumber));
   if (!tab)
      return;
   // Taken before the text is set, as tab may be invalid afterwards; flashing still needs tab and
   // therefore comes first.
   SimObjectPtr<GuiExScrollCtrl> scroll = tab->scroll;
   SimObjectPtr<GuiChatText> shown = tab->text;
   if (live)
      flashChannelTab(*tab);
   bool scrolledUp = false;
   S32 previous = 0;
   if (GuiExScrollCtrl* view = scroll)
   {
      previous = view->getScrollOffset().y;
      // With 1000 of text in a view of 252 the bottom offset is 748: at 600 the reader has
      // scrolled up, at 748 not.
      scrolledUp = previous < view->getChildExt().y - view->getContentExt().y;
   }
   if (GuiChatText* held = shown)
      held->setText(text.c_str(), U32(text.size()));
   if (GuiExScrollCtrl* view = scroll)
   {
      // The new text's height has to be measured before scrolling. A live text keeps the place of
      // a reader who had scrolled up; in other cases the view goes to the end.
      view->measureLayout();
      view->scrollToPoint(0, live && scrolledUp ? previous : INT_MAX);
   }
}

// Adds to what the tab shows, where setChannelHistory replaces it, and goes to the end even if the
// reader had scrolled up. Text for an id without a tab is dropped.
void GuiGameChat::appendToChannel(const std::string& channelId, const std::string& text,
                                  bool flash)
{
   ChannelTab* tab = findChannel(channelId);
   if (!tab)
      return;
   SimObjectPtr<GuiExScrollCtrl> scroll = tab->scroll;
   SimObjectPtr<GuiChatText> shown = tab->text;
   if (flash)
      flashChannelTab(*tab);
   if (GuiChatText* held = shown)
      held->addText(text.c_str(), U32(text.size()), true);
   if (GuiExScrollCtrl* view = scroll)
   {
      view->measureLayout();
      view->scrollToPoint(0, INT_MAX);
   }
}

void GuiGameChat::postDebugMessage(const std::string& text, const std::string& detail)
{
   if (!debugMessagesOn())
      return;
   // The combat window is preferred over the lobby's. With neither open the line is lost, as it is
   // when the window was built without a debug tab.
   GuiGameChat* window = GameServer::findScreen<GuiGameChat>("GUI_C_CombatChat");
   if (!window)
      window = GameServer::findScreen<GuiGameChat>("GUI_L_LobbyChat");
   if (!window)
      return;
   std::string line = Chat::getChatTimestampPrefix() + text;
   if (!detail.empty())
      line += ", <spush><color:ff8000>" + detail + "<spop>";
   window->appendToChannel("DBG", line + "\n", false);
}

// Developer lines from scripts: GuiGameChat::debug(text, detail).
static void scriptDebug(SimObject*, S32, const char** argv)
{
   GuiGameChat::postDebugMessage(argv[1], argv[2]);
}
// Exactly three arguments, the function's name included, so argv[1] and argv[2] exist when
// scriptDebug reads them.
static ConsoleRegistration gGuiGameChatDebug("GuiGameChat", "debug", scriptDebug, "", 3, 3);

// --- sending -------------------------------------------------------------------------------------

void GuiGameChat::sendMessage(const std::string& text)
{
   if (text.empty())
      return;
   Chat::CommandParser* parser = Chat::CommandParser::getInstance();
   Chat::ChatConnection* connection = Chat::ChatConnection::findInstance();
   // A parsed line never falls through to the plain path. "REPLY" sends nothing, "CHANNELMSG 2 hi"
   // sends "hi" to channel 2, an empty result sends the parser's command to the chat server, and
   // other results end here.
   if (parser && parser->parseString(text))
   {
      const std::string result = parser->getCommand();
      const std::vector<std::string> words = wordsOf(result);
      if (result == "REPLY")
         return;
      if (!words.empty() && words[0] == "CHANNELMSG")
      {
         // A missing number counts as 0, which the test below refuses, so the message is dropped
         // and not sent to the selected tab.
         const S32 channel = words.size() > 1 ? Chat::readDecimalNumber(words[1].c_str()) : 0;
         const std::string message = afterSecondWord(result);
         if (channel >= 1 && !message.empty() && connection)
            connection->sendMessage(channel, message);
         return;
      }
      if (result.empty() && connection)
         connection->sendCommand(*parser);
      return;
   }
   const std::string key = getSelectedTabKey();
   if (key.empty())
      return;
   const S32 channel = Chat::readDecimalNumber(key.c_str());
   // 8 is the battle tab, whose lines go to the game server; the other channels use the chat
   // connection.
   if (channel == 8)
   {
      // The line is an argument, never script text; the command's name
      // travels as a tag, as a script's 'messageSent' would (held only
      // for the call: the string tables live longer than one window).
      const std::string command = addTaggedString("messageSent");
      Con::executef(3, "commandToServer", command.c_str(), text.c_str());
      removeTaggedString(command.c_str());
      return;
   }
   if (connection)
      connection->sendMessage(channel, text);
}

// --- the input line ------------------------------------------------------------------------------

namespace
{
// The input line's fill while it has the keyboard.
const ColorI kEntryFocusFill(107, 98, 60, 128);
} // namespace

GuiGameChatEntry::GuiGameChatEntry(GuiGameChat* chat)
    : GuiExTextEditCtrl(kEntryFocusFill), mChat(chat)
{
}

GuiGameChatEntry::~GuiGameChatEntry() = default;

std::string GuiGameChatEntry::lineText(U32 maxBytes) const
{
   // The buffer starts as zero bytes and is cut at the first one after the copy: "hi" read with 8
   // bytes gives a string of length 2.
   std::string buffer(maxBytes, '\0');
   mTextBuffer.getUtf8(reinterpret_cast<UTF8*>(buffer.data()), maxBytes);
   buffer.resize(std::strlen(buffer.c_str()));
   return buffer;
}

bool GuiGameChatEntry::onKeyDown(const GuiEventInfo& event)
{
   SimObjectPtr<GuiGameChatEntry> self = this;
   // The base class sees the key first, and a key it declines is not examined here, Enter
   // included.
   if (!Parent::onKeyDown(event))
      return false;
   if (!self)
      return true;
   if (event.keyCode == KEY_RETURN || event.keyCode == KEY_NUMPADENTER)
   {
      // Read before sending, since sendMessage can run scripts that delete this control; hence the
      // test before clearing. The line is cleared even when nothing could be sent.
      const std::string line = lineText();
      if (GuiGameChat* chat = mChat)
         chat->sendMessage(line);
      if (self)
         setText("");
   }
   return true;
}

bool GuiGameChatEntry::startTell(const std::string& name)
{
   // The name and the message are separated by a blank in the line built below, so the name must
   // be a single word.
   if (name.find_first_of(" \t\n\r") != std::string::npos)
   {
      Con::warnf("GuiGameChatEntry::startTell: the name \"%s\" holds a blank.", name.c_str());
      return false;
   }
   std::string tail = " ";
   if (hasText())
   {
      // Keeps what was typed as the message of the new tell. After a tell to Ann, "/tell Ann
      // hello" becomes "/tell Bob hello" for Bob; a plain "hello" gives the same line. An empty
      // line gives "/tell Bob " with the cursor behind the blank.
      tail = lineText(MaxKeptTailBytes);
      const std::string previous = "/tell " + mLastTellName;
      if (tail.compare(0, previous.size(), previous) == 0)
      {
         // The earlier command and the one character after it (whole).
         size_t cut = previous.size();
         // The line may end right after the name, leaving no character to remove. Otherwise
         // decodeUTF8 reports the bytes of the next one, so a multi-byte character is not split.
         if (cut < tail.size())
         {
            U32 consumed = 1;
            decodeUTF8(reinterpret_cast<const UTF8*>(tail.c_str()) + cut, consumed);
            cut += consumed;
         }
         tail.erase(0, cut);
      }
      tail = " " + tail;
   }
   const std::string line = "/tell " + name + tail;
   setText(line.c_str());
   setCursorPos(S32(line.size()));
   // Stored only now, because the code above needs the earlier name to recognise the old command.
   mLastTellName = name;
   setFirstResponder();
   return true;
}
} // namespace Thaumarchs
