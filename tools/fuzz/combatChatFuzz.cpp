// Fuzz target: the battle chat under what the chat server, the battle host
// and the mission's scripts hand it. Each input is a run of records (one op
// byte, one length byte, that many bytes): channel-list texts that rebuild
// its tabs, channel texts for any channel id, battle lines and messages,
// dialogue with any speaker, text and "x y z" position, typed lines and
// private-message names, tab clicks, Return, the open button and ticks of
// its slide; a frame is drawn after each record, so the markup is laid out.
// Nothing may crash, hang, leak or read outside its buffers, and the texts
// the chat keeps stay within their caps.
#include "console/console.h"
#include "console/sim.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "fuzzSupport.h"
#include "gfx/Null/gfxNullDevice.h"
#include "gui/core/guiCanvas.h"
#include "platform/event.h"
#include "platform/platformInput.h"
#include "stormgild/gui/combat/guiCombatChat.h"
#include "stormgild/gui/kit/guiDropshadowText.h"

#include <cstdlib>
#include <string>

using namespace Thaumarchs;

namespace
{
// Tabs as an established chat connection makes them in a multiplayer
// battle, and the debug tab.
const char* const kTabs[][2] = {{"game_chat_battle", "8"}, {"game_chat_dialogue", "9"},
                                {"game_chat_main", "2"},   {"game_chat_private", "PM"},
                                {"game_chat_help", "1"},   {"game_chat_debug", "DBG"}};
const char* const kSpeakers[] = {"Captain", "Civilian", "Scout", ""};
// Every text the chat keeps stays below this: the dialogue's cap, the
// battle tab's cap, and one record's worth of entry on top.
constexpr size_t MaxKeptBytes = GuiCombatChat::MaxDialogueBytes + 4096;

void startOnce()
{
   static bool started = [] {
      StringTable::create();
      Con::init();
      quietConsole();
      Con::setQuiet(true);
      Con::setVariable("$Con::logBufferEnabled", "0");
      GFXDevice::startActive(new GFXNullDevice, 800, 600);
      ResManager::create();
      return true;
   }();
   (void)started;
}

void addStandardTabs(GuiCombatChat& chat)
{
   SimObjectPtr<GuiCombatChat> held = &chat;
   for (const auto& tab : kTabs)
      if (held)
         held->addChatTab(tab[0], "vexa/client/gui/combat/images/chat/channel_main",
                          Point2I(32, 27), 0, tab[1], tab[0]);
}

std::string textOf(const uint8_t* bytes, size_t length)
{
   return std::string(reinterpret_cast<const char*>(bytes), length);
}

// The text up to the first 0 byte, and what follows it.
std::pair<std::string, std::string> split(const std::string& text)
{
   const size_t at = text.find('\0');
   if (at == std::string::npos)
      return {text, std::string()};
   return {text.substr(0, at), text.substr(at + 1)};
}

void clickTab(GuiCombatChat& chat, size_t index)
{
   std::vector<GuiBitmapTabbook::BitmapTab>& tabs = chat.getTabs();
   if (tabs.empty())
      return;
   SimObjectPtr<GuiCallbackBitmapButton> button = tabs[index % tabs.size()].button;
   if (button)
      chat.selectTabByButton(button);
}

void checkCaps(GuiCombatChat& chat)
{
   for (const GuiGameChat::ChannelTab& tab : chat.getChannelTabs())
      if ((tab.channelId == "8" || tab.channelId == "9") && tab.text &&
          tab.text->getTextLength() > MaxKeptBytes)
         abort(); // a capped text grew past its cap
}

void apply(GuiCombatChat& chat, GuiCombatChatEntry& entry, uint8_t op, const std::string& bytes)
{
   const auto [first, second] = split(bytes);
   switch (op % 12)
   {
   case 0:
      chat.createChannelTabs(bytes);
      break;
   case 1:
      addStandardTabs(chat);
      break;
   case 2:
      chat.receiveMessage(second, first);
      break;
   case 3:
      chat.receiveBattleLine(first, second);
      break;
   case 4:
      chat.receiveBattleMessage(bytes);
      break;
   case 5:
   {
      const char* argv[] = {"receiveDialogue", "", "", "", ""};
      const std::string speaker = bytes.empty() ? "" : kSpeakers[U8(bytes[0]) % 4];
      const auto [text, position] = split(bytes.empty() ? bytes : bytes.substr(1));
      argv[2] = text.c_str();
      argv[3] = speaker.c_str();
      argv[4] = position.c_str();
      Con::execute(&chat, 5, argv);
      break;
   }
   case 6:
      for (size_t i = 0; i < 1 + bytes.size() % 24; ++i)
         chat.tick();
      break;
   case 7:
      clickTab(chat, bytes.empty() ? 0 : U8(bytes[0]));
      break;
   case 8:
      chat.onEnter();
      break;
   case 9:
      if (GuiOpenChatButton* button = chat.getOpenChatButton())
         button->onAction();
      break;
   case 10:
   {
      entry.setText(bytes.c_str());
      GuiEventInfo event;
      event.keyCode = KEY_RETURN;
      entry.onKeyDown(event);
      break;
   }
   default:
      entry.setText(second.c_str());
      entry.startTell(first);
      break;
   }
}
} // namespace

extern "C" const char* __asan_default_options()
{
   return kWideTargetAsanOptions;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   startOnce();
   Sim::init();
   Con::evaluate("new GuiControlProfile(GuiDefaultProfile) { fontType = \"Arial\"; fontSize = 12; };"
                 "new GuiControlProfile(gui_profile_textedit) { fontType = \"Arial\"; fontSize = 12;"
                 "  canKeyFocus = true; };"
                 "function commandToServer(%cmd, %text) {}");
   auto* canvas = new GuiCanvas;
   if (!canvas->registerObject("Canvas"))
      abort();
   Canvas = canvas;
   canvas->setExtent(Point2I(800, 600));
   auto* root = new GuiControl;
   root->setExtent(Point2I(800, 600));
   root->registerObject();
   canvas->setContent(root);
   SimObjectPtr<GuiCombatChat> chat = new GuiCombatChat;
   chat->setExtent(Point2I(260, 200));
   chat->registerObject("GUI_C_CombatChat");
   addStandardTabs(*chat);
   root->addObject(chat);
   chat->setPosition(Point2I(540, 254));
   SimObjectPtr<GuiCombatChatEntry> entry = new GuiCombatChatEntry(chat);
   entry->setDataField(StringTable::insert("profile"), nullptr, "gui_profile_textedit");
   entry->registerObject("GUI_C_ChatEntry");
   root->addObject(entry);

   forEachRecord(data, size, [&](uint8_t op, const uint8_t* bytes, size_t length) {
      if (!chat || !entry)
         return;
      apply(*chat, *entry, op, textOf(bytes, length));
      if (chat)
         checkCaps(*chat);
      if (Canvas)
         Canvas->drawFrame(false);
   });
   if (Canvas)
      Canvas->deleteObject();
   Sim::shutdown();
   return 0;
}
