// The battle display's chat: the window "GUI_C_CombatChat", its input line
// "GUI_C_ChatEntry" and the button that opens and closes it.
//
// GuiCombatChat: a GuiGameChat that slides down until only its tab strip
// (the top 32 pixels) shows when closed, and back up when opened. The y a
// caller sets with setPosition is the open place; every 32 ms tick moves the
// window a third of the way (truncated) towards the open or the closed
// place, so it rests up to 2 pixels short of it; a window past its place
// jumps there. It is closed once added. Battle lines, chat history and a
// single-player mission's dialogue come in through its script methods; the
// dialogue tab ("9") shows the newest entry first, with the speaker's
// portrait for "Captain" and "Civilian", entries alternating white and grey,
// and keeps at most 32768 bytes of older entries. Text written by players or
// missions goes through neutraliseMLText before it is put between our tags.
//
// The root frame makes the window (extent from the screen width, tab strip
// at (9, 9)), registers it, calls buildTabsFromChat and adds it; then makes
// the entry bound to it, hidden and without focus.
//
// GuiCombatChatEntry: a GuiGameChatEntry that gives up the keyboard when
// hidden. One made by script has no window: Return sends nothing.
//
// GuiOpenChatButton: the window's top right button; a click toggles the
// window named "GUI_C_CombatChat".
//
// Main thread only. Showing, hiding and focusing the entry, building tabs
// and posting the dialogue's event run scripts that may delete the window
// or the entry: each is held by a safe pointer and checked after every step.
#pragma once

#include "platform/iTickable.h"
#include "stormgild/gui/buttons/guiPressableButton.h"
#include "stormgild/gui/guiGameChat.h"

#include <string>

namespace Thaumarchs
{
class GuiOpenChatButton;

class GuiCombatChat : public GuiGameChat, public ITickable
{
public:
   typedef GuiGameChat Parent;
   DECLARE_CONOBJECT(GuiCombatChat);

   // The height of the tab strip that stays on screen when closed.
   static constexpr S32 ClosedShownHeight = 32;
   // The most bytes of earlier dialogue kept below a new entry.
   static constexpr U32 MaxDialogueBytes = 32768;
   // The most bytes of battle lines kept, the oldest whole lines going first.
   static constexpr U32 MaxBattleBytes = 32768;
   static constexpr const char* DialogueChannel = "9";
   static constexpr const char* BattleChannel = "8";

   GuiCombatChat();

   // The chat's width on a screen of that width: 260 plus half of what the
   // screen has beyond 800, at most 372.
   static S32 widthForScreen(S32 screenWidth);
   // createChannelTabs with the chat connection's channel-list text (none
   // without a connection: then only the dialogue tab).
   void buildTabsFromChat();

   bool isOpen() const { return mOpen; }
   S32 getOpenY() const { return mOpenY; }
   S32 getClosedY() const { return mClosedY; }
   GuiOpenChatButton* getOpenChatButton() const { return mOpenChatButton; }

   void toggleOpenChat();
   // Closed: opens; open: the input line takes the keyboard.
   void onEnter();
   // Appends to the battle tab, flashing it; the oldest lines go beyond
   // MaxBattleBytes.
   void receiveBattleMessage(const std::string& text);
   // A battle line written by a player: the name and the text as text, never
   // markup, on the battle tab.
   void receiveBattleLine(const std::string& sender, const std::string& text);
   // A channel text reading as a number other than 0 replaces that
   // channel's history (live); otherwise the text is appended to the tab of
   // that channel id, flashing it.
   void receiveMessage(const std::string& text, const std::string& channel);
   void receiveDialogue(const std::string& text, const std::string& unitType,
                        const Point3F& position);
   // The entry receiveDialogue puts on top: portrait, colour, the text
   // without a leading "[...]" (as text), and the separator.
   static std::string dialogueEntry(const std::string& text, const std::string& unitType,
                                    const std::string& racePhrase, bool bright);

   bool onAdd() override;
   void onRemove() override;
   void setPosition(const Point2I& position) override;
   // The open button keeps to the top right corner when the width changes
   // (the root frame's layout for another resolution).
   void setExtent(const Point2I& extent) override;
   void selectTab(const std::string& name) override;
   void selectTabByButton(GuiCallbackBitmapButton* button) override;
   void sendMessage(const std::string& text) override;

   void interpolate(F32) override {}
   void tick() override;
   void advanceFrame(F32) override {}

private:
   // The input line shows unless the dialogue tab (when there is one) is
   // the selected one.
   void showEntryForTab(const std::string& selectedName);
   void postDialogueEvent(const Point3F& position);

   bool mOpen = true;
   S32 mOpenY = 0;
   S32 mClosedY = 0;
   SimObjectPtr<GuiOpenChatButton> mOpenChatButton;
   bool mBrightDialogue = true;
};

class GuiCombatChatEntry : public GuiGameChatEntry
{
public:
   typedef GuiGameChatEntry Parent;
   DECLARE_CONOBJECT(GuiCombatChatEntry);

   explicit GuiCombatChatEntry(GuiGameChat* chat = nullptr) : GuiGameChatEntry(chat) {}

   void setVisible(bool visible) override;
};

class GuiOpenChatButton : public GuiPressableButton
{
public:
   typedef GuiPressableButton Parent;
   DECLARE_CONOBJECT(GuiOpenChatButton);

   void onAction() override;
};
} // namespace Thaumarchs
