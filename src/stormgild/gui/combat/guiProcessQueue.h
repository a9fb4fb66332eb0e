// GuiProcessQueue: the process queue of the selected own building in the
// combat main panel's building mode: the action in progress as a 40 x 40
// button, the waiting actions as 25 x 25 buttons behind it, a progress bar
// and the progress in percent (truncated: 0.999 is "99%"). The building
// field feeds it (showQueue, clear); its own 32 ms timer keeps the progress
// current and forgets the building once no button is left.
//
// GuiProcessQueueButton: one action of the queue; a click asks the building
// to cancel the action (its listener's command 2, which sends the cancel
// request to the game server) and has the queue rebuild its row. The
// clicked button is still running its own handler when the queue drops it:
// it is hidden and taken out of the row at once and deleted by a posted
// event afterwards.
//
// Buildings are held by safe pointers and reached through their
// GUIBuildingListener answers: a building gone away only leaves its buttons
// without effect. Main thread only.
#pragma once

#include "gui/controls/guiMLTextCtrl.h"
#include "stormgild/gui/buttons/guiExBitmapButtonCtrl.h"
#include "stormgild/gui/kit/guiProgressBar.h"

#include <deque>
#include <memory>
#include <string>

namespace Thaumarchs
{
class ActionPointLocation;
class CallbackTimer;
class GuiProcessQueueButton;
class GUIBuildingListener;

// One action as the queue copies it from the building.
struct BuildingAction
{
   enum Kind : S32
   {
      None = 0,
      UnitSpawn = 1,
      LeaderSpawn = 2,
      Upgrade = 3,
   };
   S32 mActionId = 0;
   S32 mKind = None;
   S32 mThirdWord = 0; // the building's own; only copied here
   F32 mTotalTime = 0.0f;
   F32 mElapsedTime = 0.0f;
   std::string mImageName;
};

class GuiProcessQueue : public GuiControl
{
public:
   typedef GuiControl Parent;

   GuiProcessQueue();
   ~GuiProcessQueue() override;
   DECLARE_CONOBJECT(GuiProcessQueue);

   static constexpr const char* ImageFolder = "vexa/client/gui/combat/images/";
   static constexpr const char* PortraitFolder = "vexa/client/gui/combat/images/portrait_buttons/";

   bool onAdd() override;
   void onRemove() override;

   // Shows the building's current action and its waiting ones (the row is
   // rebuilt); a building without a current action leaves the row as it is.
   void showQueue(ActionPointLocation* building);
   // Deletes every button (with its tooltip).
   void clear();
   // Clamps to 0..1: the bar's value and the percent text.
   void setProgress(F32 fraction);
   // Appends a button (a child already) and lays the row out.
   void addButton(GuiProcessQueueButton* button);
   // Takes a button of the row out (deleted, or hidden and deleted later
   // while its own handler runs) and rebuilds the row from the building; a
   // button not in the row changes nothing.
   void removeButton(GuiProcessQueueButton* button);
   void layoutButtons();
   // The timer's 32 ms tick.
   void onTimerTick();
   // The main panel switches the timer with its building look.
   void setTimerActive(bool on);
   bool isTimerActive() const;

   // What the queue shows (for the panel and the tests).
   size_t getButtonCount() const { return mButtons.size(); }
   GuiProcessQueueButton* getButton(size_t index) const;
   GuiProgressBar* getProgressBar() const { return mProgressBar; }
   GuiMLTextCtrl* getPercentText() const { return mPercentText; }
   ActionPointLocation* getBuilding() const;

   // The percent text of a progress fraction (clamped, truncated).
   static std::string percentText(F32 fraction);
   // The current action of a building, false without one (or of kind 0).
   static bool currentAction(const GUIBuildingListener& building, BuildingAction& action);

private:
   GuiProcessQueueButton* makeButton(const BuildingAction& action);
   void dropButton(GuiProcessQueueButton* button);

   std::deque<SimObjectPtr<GuiProcessQueueButton>> mButtons;
   SimObjectPtr<GuiProgressBar> mProgressBar;
   SimObjectPtr<GuiMLTextCtrl> mPercentText;
   SimObjectPtr<ActionPointLocation> mBuilding;
   std::shared_ptr<CallbackTimer> mTimer;
};

class GuiProcessQueueButton : public GuiExBitmapButtonCtrl
{
public:
   typedef GuiExBitmapButtonCtrl Parent;
   DECLARE_CONOBJECT(GuiProcessQueueButton);

   GuiProcessQueueButton();
   GuiProcessQueueButton(ActionPointLocation* building, const BuildingAction& action);
   ~GuiProcessQueueButton() override;

   // The base add; the tooltip becomes the phrase "processqueue_cancel".
   bool onAdd() override;
   // The base release, then the cancel of this action, then the queue
   // drops the button.
   void onMouseUp(const GuiEventInfo& event) override;

   const BuildingAction& getAction() const { return mAction; }
   ActionPointLocation* getBuilding() const;
   // Whether the button is running its own release handler.
   bool isHandlingClick() const { return mHandlingClick; }

private:
   SimObjectPtr<ActionPointLocation> mBuilding;
   BuildingAction mAction;
   bool mHandlingClick = false;
};
} // namespace Thaumarchs
