/*
 * Runs a chat window that slides between an open and a closed place, and fills its tabs with
 * battle lines, channel messages and mission dialogue. Its state is a flag and two y values:
 * toggling flips the flag, setPosition sets the two places, and tick does the moving. Toggling
 * also keeps the button, the tooltip and the input line's visibility and focus in step with the
 * flag. Incoming text is formatted here and stored in the base class's tabs, with old text
 * trimmed. The input line is looked up by name at each use, and a safe pointer to the window is
 * checked again after calls that may run scripts.
 */
#include "stormgild/gui/combat/guiCombatChat.h"

#include "console/console.h"
#include "core/unicode.h"
#include "platform/platformString.h"
#include "gui/controls/guiMLTextMarkup.h"
#include "stormgild/chat/channelList.h"
#include "stormgild/chat/chatConnection.h"
#include "stormgild/chat/commandParser.h"
#include "stormgild/gameserver/coupling/frontEndScreens.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/match/actionEventManager.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/gui/kit/guiDropshadowText.h"
#include "stormgild/gui/kit/guiExScrollCtrl.h"
#include "stormgild/gui/screenBuilding.h"

#include <cstdio>
#include <memory>

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiCombatChat);
IMPLEMENT_CONOBJECT(GuiCombatChatEntry);
IMPLEMENT_CONOBJECT(GuiOpenChatButton);

namespace
{
const char* const kEntryName = "GUI_C_ChatEntry";
const char* const kDialogueTab = "game_chat_dialogue";
const char* const kOpenButtonBitmap = "vexa/client/gui/combat/images/chat/chat_close";
const char* const kDialogueEventIcon = "vexa/client/gui/combat/images/dialog_event";
const char* const kPortraitFolder = "vexa/data/icons/units/square/";
const Point2I kOpenButtonExtent(32, 27);
// The button's gap to the window's right edge and top.
const S32 kOpenButtonInset = 9;
// The chat's width: 260 plus half the screen beyond 800, up to 372.
const S32 kBaseWidth = 260;
// The cap meets the slope: a growth of 112 gives 112 + 260 = 372, the same as the widest width, so
// the chat does not jump in size at the limit.
const S32 kWidestGrowth = 113;
const S32 kWidestWidth = 372;

GuiControl* findEntry()
{
   return GameServer::findScreen<GuiControl>(kEntryName);
}

GameServer::Match* currentMatch()
{
   GameServer::ServerCoupling* coupling = GameServer::ServerCoupling::findInstance();
   return coupling ? coupling->getMatch() : nullptr;
}

// The whole markup of a text control as UTF-8.
std::string utf8TextOf(GuiChatText* text)
{
   const UTF16Buffer& units = text->getTextBuffer();
   // UTF-8 needs at most three bytes for one UTF-16 unit, as a surrogate pair takes four bytes for
   // two units. The string is made that large first, then cut to the count getUtf8 returns.
   std::string bytes(size_t(units.length()) * 3 + 4, '\0');
   bytes.resize(units.getUtf8(reinterpret_cast<UTF8*>(bytes.data()), U32(bytes.size())));
   return bytes;
}
} // namespace

GuiCombatChat::GuiCombatChat()
{
   mTabRowOrigin = Point2I(9, 9);
}

S32 GuiCombatChat::widthForScreen(S32 screenWidth)
{
   // A screen 1024 wide gives 112 and so a chat of 372. There is no lower limit: 640 gives -80 and
   // a chat of 180.
   const S32 growth = (screenWidth - 800) / 2;
   return growth < kWidestGrowth ? growth + kBaseWidth : kWidestWidth;
}

void GuiCombatChat::buildTabsFromChat()
{
   Chat::ChatConnection* connection = Chat::ChatConnection::findInstance();
   if (connection)
      createChannelTabs(connection->getChannels().getListText());
}

// The open button's place in a window of that extent: the top right corner.
static Point2I openButtonPlace(const Point2I& extent)
{
   // In a window 260 wide this gives x = 260 - 32 - 9 = 219 and y = 9.
   return Point2I(extent.x - kOpenButtonExtent.x - kOpenButtonInset, kOpenButtonInset);
}

// --- life ----------------------------------------------------------------------------------------

bool GuiCombatChat::onAdd()
{
   SimObjectPtr<GuiCombatChat> self = this;
   if (!Parent::onAdd())
      return false;
   if (!self)
      return false;
   auto* button = new GuiOpenChatButton;
   button->setPosition(openButtonPlace(getExtent()));
   button->setExtent(kOpenButtonExtent);
   mOpenChatButton = buildScreenChild<GuiOpenChatButton>(
       this, button, nullptr, {{"bitmap", kOpenButtonBitmap}, {"pressable", "true"}});
   if (!self)
      return false;
   // The tooltip is set here because toggleOpenChat returns before its own tooltip step when no
   // input line exists yet.
   if (GuiOpenChatButton* held = mOpenChatButton)
      held->setTooltip(screenPhrase("chat_open"));
   setTicking(true);
   // mOpen starts as true, so this first toggle closes the window. Ticking is already on, and the
   // ticks slide it down to the closed place.
   toggleOpenChat();
   return bool(self);
}

void GuiCombatChat::onRemove()
{
   // Ticking stops first, so no tick moves the window while its button and tabs are being taken
   // away.
   setTicking(false);
   if (GuiOpenChatButton* button = mOpenChatButton)
      button->deleteObject();
   mOpenChatButton = nullptr;
   removeChannelTabs();
   Parent::onRemove();
}

void GuiCombatChat::setExtent(const Point2I& extent)
{
   Parent::setExtent(extent);
   // Before onAdd there is no button to move; onAdd then places it from the extent set by that
   // time.
   if (GuiOpenChatButton* button = mOpenChatButton)
      button->setPosition(openButtonPlace(getExtent()));
}

void GuiCombatChat::setPosition(const Point2I& position)
{
   Parent::setPosition(position);
   mOpenY = position.y;
   // The closed place depends on the height at this call, so the extent has to be set before the
   // position. With y = 500 and a height of 200 it is 500 + 200 - 32 = 668. The window itself goes
   // to the open place at once, even when closed, and the ticks bring it down again.
   mClosedY = position.y + getExtent().y - ClosedShownHeight;
}

// Moves a third of the way to the place of the state (truncated toward
// zero), jumps back to it when past it; the base setPosition keeps the
// open and closed places.
void GuiCombatChat::tick()
{
   const S32 y = getPosition().y;
   const S32 target = mOpen ? mOpenY : mClosedY;
   const bool approaching = mOpen ? y > target : y < target;
   const bool past = mOpen ? y < target : y > target;
   // From y = 100 towards 40 the step is -60 / 3 = -20, giving 80, then 67, then 58. At 42 the
   // step is -2 / 3 = 0, so the window rests there.
   if (approaching)
      Parent::setPosition(Point2I(getPosition().x, y + (target - y) / 3));
   else if (past)
      Parent::setPosition(Point2I(getPosition().x, target));
}

// --- opening and closing -------------------------------------------------------------------------

void GuiCombatChat::toggleOpenChat()
{
   SimObjectPtr<GuiCombatChat> self = this;
   mOpen = !mOpen;
   if (GuiOpenChatButton* button = mOpenChatButton)
      button->setPressed(mOpen);
   SimObjectPtr<GuiControl> entry = findEntry();
   if (!entry)
      return;
   entry->setVisible(mOpen);
   if (entry)
      entry->makeFirstResponder(mOpen);
   if (!self)
      return;
   if (GuiOpenChatButton* button = mOpenChatButton)
      button->setTooltip(screenPhrase(mOpen ? "chat_close" : "chat_open"));
   // With a dialogue tab present, opening does not leave the keyboard with the input line: the
   // line shows only if another tab is selected, and its focus is taken back in either case.
   // Without that tab the line keeps the focus given above.
   if (!mOpen || !findChannel(DialogueChannel))
      return;
   const BitmapTab* selected = getSelectedTab();
   if (entry)
      entry->setVisible(!selected || selected->name != kDialogueTab);
   if (entry)
      entry->makeFirstResponder(false);
}

void GuiCombatChat::onEnter()
{
   // With a dialogue tab, the first call only opens the window and a second one gives the input
   // line the keyboard.
   if (!mOpen)
   {
      toggleOpenChat();
      return;
   }
   if (GuiControl* entry = findEntry())
      entry->makeFirstResponder(true);
}

void GuiCombatChat::showEntryForTab(const std::string& selectedName)
{
   const ChannelTab* dialogue = findChannel(DialogueChannel);
   if (!dialogue)
      return;
   // The input line is hidden on the dialogue tab and shown on the others. Without a dialogue tab
   // its visibility is left alone.
   if (GuiControl* entry = findEntry())
      entry->setVisible(selectedName != dialogue->name);
}

void GuiCombatChat::selectTab(const std::string& name)
{
   SimObjectPtr<GuiCombatChat> self = this;
   const std::string selected = name; // a copy: the tab holding the name may go
   Parent::selectTab(selected);
   if (self)
      showEntryForTab(selected);
}

// A click on a tab of the closed window opens it on that tab; a click on
// the selected tab of the open window closes it.
void GuiCombatChat::selectTabByButton(GuiCallbackBitmapButton* button)
{
   SimObjectPtr<GuiCombatChat> self = this;
   SimObjectPtr<GuiCallbackBitmapButton> clicked = button;
   // Remembers that this same click opened the window. Otherwise a click on the already selected
   // tab of a closed window would open it and close it again at once.
   bool justOpened = false;
   if (!mOpen)
   {
      toggleOpenChat();
      justOpened = true;
   }
   if (!self || !clicked)
      return;
   for (const BitmapTab& tab : getTabs())
      if (tab.button == clicked)
      {
         clicked->stopAnimation();
         if (clicked && clicked->isPressed() && !justOpened && self)
            toggleOpenChat();
         // The loop ends right after the toggle, because scripts run by it may change the tab list
         // being walked.
         break;
      }
   if (self && clicked)
      Parent::selectTabByButton(clicked);
}

// After a line was sent the battle keys work again.
void GuiCombatChat::sendMessage(const std::string& text)
{
   SimObjectPtr<GuiCombatChat> self = this;
   Parent::sendMessage(text);
   if (!self)
      return;
   if (GuiControl* entry = findEntry())
      entry->makeFirstResponder(false);
}

// --- what comes in -------------------------------------------------------------------------------

// The battle tab keeps the newest MaxBattleBytes of its lines: players
// may send lines for as long as the battle lasts.
void GuiCombatChat::receiveBattleMessage(const std::string& text)
{
   SimObjectPtr<GuiCombatChat> self = this;
   appendToChannel(BattleChannel, text, true);
   ChannelTab* tab = self ? findChannel(BattleChannel) : nullptr;
   GuiChatText* shown = tab ? tab->text.getObject() : nullptr;
   // A length of up to 10922 units is at most 32766 bytes at three bytes each, so the costly
   // conversion is skipped when the text cannot be over the limit.
   if (!shown || shown->getTextLength() <= MaxBattleBytes / 3)
      return;
   std::string lines = utf8TextOf(shown);
   if (lines.size() <= MaxBattleBytes)
      return;
   // At 33000 bytes the search starts at byte 232. If the next line break is at 250, the text is
   // kept from 251 on, so no line is left cut in half.
   const size_t from = lines.size() - MaxBattleBytes;
   size_t cut = lines.find('\n', from);
   if (cut != std::string::npos)
      ++cut;
   else // one long line: from the first whole character
      for (cut = from; cut < lines.size() && (U8(lines[cut]) & 0xC0) == 0x80;)
         ++cut;
   lines.erase(0, cut);
   shown->setText(lines.c_str(), U32(lines.size()));
}

void GuiCombatChat::receiveBattleLine(const std::string& sender, const std::string& text)
{
   // Both parts are neutralised before our tags go round them, so tags typed by a player cannot
   // change the markup. The push and pop limit the colour to the name, and the closing line break
   // is what receiveBattleMessage later trims at.
   receiveBattleMessage("<spush><color:ffd080>" + neutraliseMLText(sender) + ":<spop> " +
                        neutraliseMLText(text) + "\n");
}

void GuiCombatChat::receiveMessage(const std::string& text, const std::string& channel)
{
   const S32 number = Chat::readDecimalNumber(channel.c_str());
   // The number decides the branch; the appending branch passes the channel on as text, since tabs
   // are found by a text id such as "8".
   if (number != 0)
      setChannelHistory(text, number, true);
   else
      appendToChannel(channel, text, true);
}

std::string GuiCombatChat::dialogueEntry(const std::string& text, const std::string& unitType,
                                         const std::string& racePhrase, bool bright)
{
   std::string portrait;
   // With the race text "X" a captain gets the picture "XCaptain" and a civilian "XCiv". Other
   // unit types get no portrait tag.
   if (unitType == "Captain")
      portrait = "<bitmap:" + std::string(kPortraitFolder) + racePhrase + "Captain>";
   else if (unitType == "Civilian")
      portrait = "<bitmap:" + std::string(kPortraitFolder) + racePhrase + "Civ>";
   std::string spoken = text;
   if (!spoken.empty() && spoken[0] == '[')
   {
      const size_t close = spoken.find(']');
      // "[tag] Hello" becomes " Hello", the space being kept. Without a closing bracket the text
      // stays whole.
      if (close != std::string::npos)
         spoken.erase(0, close + 1);
   }
   return portrait + (bright ? "<color:ffffff>" : "<color:bbbbbb>") + neutraliseMLText(spoken) +
          "\n____\n\n";
}

void GuiCombatChat::postDialogueEvent(const Point3F& position)
{
   GameServer::Match* match = currentMatch();
   GameServer::ActionEventManager* log = match ? match->getEventLog() : nullptr;
   if (!log)
      return;
   auto event = std::make_unique<GameServer::ActionEvent>();
   event->mText = screenPhrase("match_new_dialog_received");
   event->mIcon = kDialogueEventIcon;
   event->mPosition = position;
   // The key is this window's id, so dialogue events posted by the same window share one key.
   event->mKey = S32(getId());
   log->addEvent(std::move(event));
}

// The newest entry stands first; older ones keep at most MaxDialogueBytes,
// cut at a character boundary.
void GuiCombatChat::receiveDialogue(const std::string& text, const std::string& unitType,
                                    const Point3F& position)
{
   SimObjectPtr<GuiCombatChat> self = this;
   // Without a dialogue tab the text is dropped and no event is posted.
   if (!findChannel(DialogueChannel))
      return;
   postDialogueEvent(position);
   if (!self)
      return;
   std::string race;
   if (GameServer::Match* match = currentMatch())
      if (const GameServer::MatchPlayer* local = match->getPlayer(0))
         race = local->getRaceText();
   const std::string entry = dialogueEntry(text, unitType, race, mBrightDialogue);
   mBrightDialogue = !mBrightDialogue;
   // A closed window opens on the dialogue tab. An open one stays on the tab the player is
   // reading, and the flash below points to the new entry.
   if (!mOpen)
   {
      toggleOpenChat();
      if (self)
         selectTab(kDialogueTab);
   }
   // The tab is looked up afresh, as the steps above may have run scripts that changed the tabs.
   // Its scroll and text controls are then held by safe pointers, so nothing after the flash
   // relies on the tab itself.
   ChannelTab* tab = self ? findChannel(DialogueChannel) : nullptr;
   if (!tab)
      return;
   SimObjectPtr<GuiExScrollCtrl> scroll = tab->scroll;
   SimObjectPtr<GuiChatText> shown = tab->text;
   flashChannelTab(*tab);
   if (GuiChatText* held = shown)
   {
      std::string earlier = utf8TextOf(held);
      // Only the earlier text is limited, and it loses its end, where the oldest entries stand. A
      // new entry of 1000 bytes may thus bring the whole to 33768.
      earlier.resize(utf8PrefixLength(earlier.c_str(), MaxDialogueBytes));
      const std::string whole = entry + earlier;
      held->setText(whole.c_str(), U32(whole.size()));
   }
   if (GuiChatText* held = shown)
      held->reflow();
   if (GuiExScrollCtrl* view = scroll)
   {
      // The text is reflowed before the scroll control measures it, and only then does the view go
      // to the top, where the newest entry is.
      view->measureLayout();
      view->scrollToPoint(0, 0);
   }
}

// --- the input line and the button ---------------------------------------------------------------

void GuiCombatChatEntry::setVisible(bool visible)
{
   SimObjectPtr<GuiCombatChatEntry> self = this;
   Parent::setVisible(visible);
   // A hidden line that kept the focus would go on taking the keys meant for the battle.
   if (self && !visible)
      makeFirstResponder(false);
}

void GuiOpenChatButton::onAction()
{
   SimObjectPtr<GuiOpenChatButton> self = this;
   mCarrier.hide();
   if (auto* chat = GameServer::findScreen<GuiCombatChat>("GUI_C_CombatChat"))
      chat->toggleOpenChat();
   // Toggling may run scripts that delete the window, and its onRemove deletes this button, so the
   // base action runs only if the button still exists.
   if (self)
      Parent::onAction();
}

// --- script methods ------------------------------------------------------------------------------

ConsoleMethod(GuiCombatChat, isOpen, bool, 2, 2, "")
{
   return object->isOpen();
}

ConsoleMethod(GuiCombatChat, receiveBattleMessage, void, 3, 3, "(text)")
{
   // The first two entries of argv are the method's name and the object, so arguments start at
   // argv[2] and a count of 3 means one argument.
   object->receiveBattleMessage(argv[2]);
}

ConsoleMethod(GuiCombatChat, receiveBattleLine, void, 4, 4, "(sender, text)")
{
   object->receiveBattleLine(argv[2], argv[3]);
}

ConsoleMethod(GuiCombatChat, receiveMessage, void, 4, 4, "(text, channel)")
{
   object->receiveMessage(argv[2], argv[3]);
}

ConsoleMethod(GuiCombatChat, toggleOpenChat, void, 2, 2, "")
{
   object->toggleOpenChat();
}

ConsoleMethod(GuiCombatChat, onEnter, void, 2, 2, "")
{
   object->onEnter();
}

ConsoleMethod(GuiCombatChat, receiveDialogue, void, 5, 5, "(text, unit type, \"x y z\")")
{
   Point3F position(0.0f, 0.0f, 0.0f);
   // Coordinates that cannot be read keep the zeros set above: "10 20" gives (10, 20, 0).
   std::sscanf(argv[4], "%f %f %f", &position.x, &position.y, &position.z);
   object->receiveDialogue(argv[2], argv[3], position);
}

// The open place: the window slides between it and the closed place below.
ConsoleMethod(GuiCombatChat, setPosition, void, 4, 4, "(x, y)")
{
   object->setPosition(Point2I(strToInt(argv[2]), strToInt(argv[3])));
}

ConsoleMethod(GuiCombatChat, buildTabsFromChat, void, 2, 2, "")
{
   object->buildTabsFromChat();
}

ConsoleMethod(GuiCombatChat, selectTab, void, 3, 3, "(tab name)")
{
   object->selectTab(argv[2]);
}

// The markup the tab of that channel id holds; "" without such a tab.
ConsoleMethod(GuiCombatChat, getChannelText, const char*, 3, 3, "(channel id)")
{
   GuiGameChat::ChannelTab* tab = object->findChannel(argv[2]);
   GuiChatText* shown = tab ? tab->text.getObject() : nullptr;
   const std::string text = shown ? utf8TextOf(shown) : std::string();
   // The text is copied to a console return buffer, with one byte more for the terminator, because
   // the local string ends with this call.
   char* buffer = Con::getReturnBuffer(U32(text.size() + 1));
   std::memcpy(buffer, text.c_str(), text.size() + 1);
   return buffer;
}

// GuiCombatChat::widthForScreen(screen width).
static S32 scriptChatWidth(SimObject*, S32, const char** argv)
{
   // A static function has no object entry, so its first argument is argv[1].
   return GuiCombatChat::widthForScreen(strToInt(argv[1]));
}
static ConsoleRegistration gGuiCombatChatWidth("GuiCombatChat", "widthForScreen", scriptChatWidth, "",
                                               2, 2);

// The window a line made by script sends to.
ConsoleMethod(GuiCombatChatEntry, bindToChat, void, 3, 3, "(chat window)")
{
   GuiGameChat* chat = dynamic_cast<GuiGameChat*>(Sim::findObject(argv[2]));
   // An unknown name and an object of another class both end here, and the line keeps the window
   // it had.
   if (!chat)
   {
      Con::errorf("GuiCombatChatEntry::bindToChat: \"%s\" is no chat window.", argv[2]);
      return;
   }
   object->setChat(chat);
}

ConsoleMethod(GuiCombatChatEntry, isFirstResponder, bool, 2, 2, "")
{
   return object->holdsFirstResponder();
}
} // namespace Thaumarchs
