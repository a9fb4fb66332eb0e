// The game's chat window and its input line, shared by the lobby and the
// battle display.
//
// GuiGameChat: a tab book with one tab per chat channel. Each tab is a
// 32 x 27 picture button over a page holding a scroll view of the channel's
// formatted text (a GuiChatText, whose name links start a private message).
// The tabs come from the chat connection's channel-list text
// ("Channel list" then "N. name" per joined channel): createChannelTabs
// rebuilds them from scratch, in this order, each present when:
//
//   tab                    channel  present when
//   game_chat_battle       "8"      connected, not the lobby; hidden in a
//                                   single-player mission
//   game_chat_dialogue     "9"      not the lobby, or not connected (then the
//                                   only one); hidden unless in a
//                                   single-player mission
//   game_chat_main         "2"      connected
//   game_chat_convergence  "3"      connected and the list holds "4."
//   game_island            "4"/"3"  connected ("3" without a convergence)
//   game_chat_private      "PM"     connected
//   game_chat_help         "1"      connected
//   game_chat_debug        "DBG"    the setting debug::enabledebugmsg is on
//
// The last channel-list text is kept process-wide, so a window made later
// builds the same tabs. The chat connection hands each tab's whole history
// text in (setChannelText); a line typed into the input line goes to the
// window (sendMessage), which runs it as a chat command or sends it to the
// selected tab's channel: "8" to the battle server, the dialogue, private
// and debug tabs nowhere.
//
// Scripts write developer lines into the "DBG" tab with
// GuiGameChat::debug(text, detail) (exactly two arguments).
//
// GuiGameChatEntry: the chat's one-line input. Return or the pad's Enter
// hands the line to its window and clears it; startTell begins a private
// message to a player, keeping what was typed after an earlier one.
//
// Main thread only. Registering, adding and deleting the parts run scripts
// that may delete the window: every step checks that it still exists.
#pragma once

#include "stormgild/chat/chatScreens.h"
#include "stormgild/gui/kit/guiBitmapTabbook.h"
#include "stormgild/gui/kit/guiDropshadowText.h"
#include "stormgild/gui/kit/guiExScrollCtrl.h"
#include "stormgild/gui/kit/guiExTextEditCtrl.h"

#include <string>
#include <vector>

namespace Thaumarchs
{
class GuiGameChat : public GuiBitmapTabbook, public Chat::ChatWindow
{
public:
   typedef GuiBitmapTabbook Parent;
   DECLARE_CONOBJECT(GuiGameChat);

   // The parts of one channel tab beside its button and page.
   struct ChannelTab
   {
      std::string name;
      std::string channelId;
      SimObjectPtr<GuiExScrollCtrl> scroll;
      SimObjectPtr<GuiChatText> text;
   };

   // The channel-list text the last createChannelTabs took.
   static const std::string& keptChannelList();

   // --- ChatWindow ------------------------------------------------------------------------------
   // setChannelHistory with the live flag = flash.
   void setChannelText(const std::string& text, U16 key, bool flash) override;
   void createChannelTabs(const std::string& channelListText) override;
   // Forgets the kept channel-list text (the chat logged out).
   void clearChannelTabs() override;
   std::string getSelectedTabKey() const override;

   // The first tab showing that channel, or null.
   ChannelTab* findChannel(const std::string& channelId);
   // Replaces the text of the tab of the channel number (0 = "PM"). A live
   // line flashes an unselected tab and keeps the place of a reader who
   // scrolled up; otherwise the view goes to the end.
   void setChannelHistory(const std::string& text, S32 channelNumber, bool live);
   // Appends text to the channel's tab and scrolls to its end.
   void appendToChannel(const std::string& channelId, const std::string& text, bool flash);
   void addChatTab(const std::string& name, const char* iconPath, const Point2I& buttonExtent,
                   S32 gap, const std::string& channelId, const std::string& tooltip);
   // A typed line: a chat command, else a message to the selected channel.
   virtual void sendMessage(const std::string& text);
   // A time-stamped line in the "DBG" tab of the battle chat, else the lobby
   // chat, while debug::enabledebugmsg is on.
   static void postDebugMessage(const std::string& text, const std::string& detail);

   const std::vector<ChannelTab>& getChannelTabs() const { return mChannels; }

   void setExtent(const Point2I& extent) override;
   void onRemove() override;

protected:
   // Deletes every tab and its parts.
   void removeChannelTabs();
   // Whether this window is the lobby's ("GUI_L_LobbyChat").
   bool isLobbyWindow() const;
   // Starts the flash of the tab's button unless it is the selected tab.
   void flashChannelTab(const ChannelTab& tab);

private:
   void sizeChannelParts(ChannelTab& tab);

   std::vector<ChannelTab> mChannels;
};

class GuiGameChatEntry : public GuiExTextEditCtrl
{
public:
   typedef GuiExTextEditCtrl Parent;
   // Bytes of the line handed to the window, and of the part kept by
   // startTell.
   static constexpr U32 MaxSentBytes = 1024;
   static constexpr U32 MaxKeptTailBytes = 256;

   explicit GuiGameChatEntry(GuiGameChat* chat = nullptr);
   ~GuiGameChatEntry() override;

   void setChat(GuiGameChat* chat) { mChat = chat; }
   GuiGameChat* getChat() const { return mChat; }

   bool onKeyDown(const GuiEventInfo& event) override;
   // The line becomes "/tell " + name + the rest of what was typed (a line
   // that begins with this entry's previous "/tell <name>" loses that and
   // the character after it), and the entry takes the focus. A name with a
   // blank would split the command: it is refused (false, line unchanged).
   bool startTell(const std::string& name);
   // The line as UTF-8, at most maxBytes - 1 bytes.
   std::string lineText(U32 maxBytes = MaxSentBytes) const;

private:
   SimObjectPtr<GuiGameChat> mChat;
   std::string mLastTellName;
};
} // namespace Thaumarchs
