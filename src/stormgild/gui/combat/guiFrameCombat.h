// GuiFrameCombat: the battle screen's root, "GUI_Combat", made by the
// battle scripts at the match's start. Adding it builds the whole heads-up
// display in code: the battle chat and its input line, the main panel
// "GUI_C_MainPanel", the squad field, the building field and its overlay,
// the training overview, the victory bar (not in a single-player mission),
// the event queue, the hero panel, the objectives box, the help window and
// the speech bubbles, each named "GUI_C_..." and added in that order (later
// ones draw above). It then lays them out for the current video mode, fades
// in from the last picture of the previous screen and lets the scripts
// destroy the assembly screen.
//
//   correctToResolution  lays the display out again (after a mode change)
//   retreat              asks "retreat_header"/"retreat_text"; Yes sends
//                        the surrender of the mission to the game server
//   toggleHelp           opens or closes the help window on the page of
//                        the match's kind; nothing without a match
//
// The frame owns its children through the control tree; its members only
// refer to them by safe pointers, since scripts may delete any of them.
// Main thread only.
#pragma once

#include "gui/controls/guiBitmapCtrl.h"
#include "gui/core/guiControl.h"
#include "stormgild/gui/combat/guiBuildingField.h"
#include "stormgild/gui/combat/guiCombat.h"
#include "stormgild/gui/combat/guiCombatChat.h"
#include "stormgild/gui/combat/guiEventQueue.h"
#include "stormgild/gui/combat/guiObjectivesBox.h"
#include "stormgild/gui/combat/guiSpeechBubble.h"
#include "stormgild/gui/combat/guiSquadField.h"
#include "stormgild/gui/combat/guiThaumarchPanel.h"
#include "stormgild/gui/combat/guiTrainingOverview.h"
#include "stormgild/gui/combat/guiVictoryBar.h"
#include "stormgild/gui/guiMessageBox.h"
#include "stormgild/gui/lobby/frame/guiLobbyHelp.h"

namespace Thaumarchs
{
// The battle chat's window and input line as the frame makes them.
using CombatChatWindow = GuiCombatChat;
using CombatChatEntry = GuiCombatChatEntry;

class GuiFrameCombat : public GuiControl, public HelpWindowHost
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiFrameCombat);
   // Drawn as a plain control: its children each at their rectangles.
   bool drawsChildrenPlainly() const override { return true; }

   static constexpr const char* ObjectName = "GUI_Combat";
   // The help window's pages for the two kinds of match.
   static constexpr S32 MissionHelpPage = 3;
   static constexpr S32 BattleHelpPage = 4;

   // The chat's width on a frame of that width: 260 at 800 pixels, one
   // pixel more for every two beyond, at most 372.
   static S32 chatWidth(S32 frameWidth);

   bool onAdd() override;
   void onRemove() override;

   void correctToResolution();
   void retreat();
   void onRetreatConfirmed();
   void toggleHelp() override;

   GuiCombat* getMainPanel() const { return mMainPanel; }
   GuiSquadField* getSquadField() const { return mSquadField; }
   GuiBuildingField* getBuildingField() const { return mBuildingField; }
   GuiTrainingOverview* getTrainingOverview() const { return mTrainingOverview; }
   GuiBitmapCtrl* getBuildingFieldOverlay() const { return mBuildingFieldOverlay; }
   GuiVictoryBar* getVictoryBar() const { return mVictoryBar; }
   CombatChatWindow* getCombatChat() const { return mCombatChat; }
   CombatChatEntry* getChatEntry() const { return mChatEntry; }
   GuiEventQueue* getEventQueue() const { return mEventQueue; }
   GuiThaumarchPanel* getThaumarchPanel() const { return mThaumarchPanel; }
   GuiObjectivesBox* getObjectivesBox() const { return mObjectivesBox; }
   GuiMessageBox* getRetreatBox() const { return mRetreatBox; }
   GuiLobbyHelp* getHelpWindow() const { return mHelpWindow; }
   GuiSpeechBubbleFrame* getSpeechBubbleFrame() const { return mSpeechBubbleFrame; }

private:
   // Each step makes one or two of the children; a script that deletes the
   // frame meanwhile stops the building.
   void buildCombatChat();
   void buildPanels();
   void buildVictoryBar();
   void buildEventQueueAndHeroPanel();
   void buildChatEntry();
   void buildWindows();
   void startFadeIn();

   SimObjectPtr<GuiCombat> mMainPanel;
   SimObjectPtr<GuiSquadField> mSquadField;
   SimObjectPtr<GuiBuildingField> mBuildingField;
   SimObjectPtr<GuiTrainingOverview> mTrainingOverview;
   SimObjectPtr<GuiBitmapCtrl> mBuildingFieldOverlay;
   SimObjectPtr<GuiVictoryBar> mVictoryBar;
   SimObjectPtr<CombatChatWindow> mCombatChat;
   SimObjectPtr<CombatChatEntry> mChatEntry;
   SimObjectPtr<GuiEventQueue> mEventQueue;
   SimObjectPtr<GuiThaumarchPanel> mThaumarchPanel;
   SimObjectPtr<GuiObjectivesBox> mObjectivesBox;
   SimObjectPtr<GuiMessageBox> mRetreatBox;
   SimObjectPtr<GuiLobbyHelp> mHelpWindow;
   SimObjectPtr<GuiSpeechBubbleFrame> mSpeechBubbleFrame;
};

// The root frame "GUI_Combat", or null.
GuiFrameCombat* findCombatFrame();
} // namespace Thaumarchs
