/*
 * Shows a building's action queue as a row of buttons with a progress display, working on copies
 * of the queue's entries. showQueue collects the current action and the waiting ones, drops the
 * old buttons and builds the row anew; a button's index alone decides its size and place, with
 * index 0 for the action in progress. The timer started in onAdd polls the building for progress.
 * A click travels from the button to the building as a cancel command and then to the queue, which
 * drops the button and rebuilds the row from the building.
 */
#include "stormgild/gui/combat/guiProcessQueue.h"

#include "console/sim.h"
#include "stormgild/battle/apUpgradeable.h"
#include "stormgild/gui/combat/guiActionField.h"
#include "stormgild/gui/kit/callbackTimer.h"
#include "stormgild/gui/kit/kitChildren.h"
#include "stormgild/gui/lobby/panes/paneText.h"
#include "stormgild/gui/objectDeleteEvent.h"
#include "stormgild/utility/languageParser.h"

#include <algorithm>
#include <cmath>

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiProcessQueue);
IMPLEMENT_CONOBJECT(GuiProcessQueueButton);

namespace
{
const Point2I kCurrentPosition(14, 3);
const Point2I kCurrentExtent(40, 40);
const Point2I kWaitingOrigin(57, 17);
const Point2I kWaitingExtent(25, 25);
// A waiting button's width of 25 and a gap of 3.
constexpr S32 kWaitingStep = 28;
// The listener's command that cancels an action.
constexpr S32 kCancelCommand = 2;

// The result is a full copy, so a button can keep it after the building has changed its queue.
BuildingAction actionOf(const BuildingActionQueue::Entry& entry)
{
   BuildingAction action;
   action.mActionId = entry.mActionId;
   action.mKind = entry.mKind;
   action.mThirdWord = entry.mItemId;
   action.mTotalTime = entry.mTotalTime;
   action.mElapsedTime = entry.mElapsed;
   action.mImageName = entry.mName;
   return action;
}

// The conversion to the listener base keeps null as null, so callers test the building before they
// dereference the result.
GUIBuildingListener* listenerOf(ActionPointLocation* building)
{
   return building;
}

// The progress shown: within 0..1; not a number counts as none.
F32 shownProgress(F32 fraction)
{
   // An action with total and elapsed time 0 gives 0 / 0, which is not a number. It would pass
   // through the clamp, and converting it to an integer for the percent text is undefined. An
   // elapsed time of 3 over 0 is infinite and clamps to 1.
   if (std::isnan(fraction))
      return 0.0f;
   return std::clamp(fraction, 0.0f, 1.0f);
}
} // namespace

// --- the queue -----------------------------------------------------------------------------------

GuiProcessQueue::GuiProcessQueue() = default;
GuiProcessQueue::~GuiProcessQueue() = default;

ActionPointLocation* GuiProcessQueue::getBuilding() const
{
   return mBuilding;
}

GuiProcessQueueButton* GuiProcessQueue::getButton(size_t index) const
{
   // Null for an index past the end and also for a button deleted elsewhere that layoutButtons has
   // not yet taken out.
   return index < mButtons.size() ? mButtons[index].getObject() : nullptr;
}

bool GuiProcessQueue::onAdd()
{
   SimObjectPtr<GuiProcessQueue> self = this;
   if (!Parent::onAdd())
      return false;
   auto* bar = new GuiProgressBar;
   bar->setPosition(Point2I(57, 5));
   bar->setExtent(Point2I(80, 4));
   bar->mFillColor = ColorI(75, 189, 45, 255);
   bar->mLowColor = ColorI(75, 189, 45, 255);
   bar->mValue = 1.0f;
   mProgressBar = adoptChild(this, bar);
   if (!self)
      return true;
   auto* percent = new GuiMLTextCtrl;
   percent->setStaticField("profile", "gui_profile_small_ml_text");
   percent->setPosition(Point2I(146, 0));
   percent->setExtent(Point2I(100, 20));
   percent->setText("100%", 4);
   mPercentText = adoptChild(this, percent);
   if (!self)
      return true;
   // Replaces the full bar and the "100%" the parts were made with, so an idle queue shows 0%.
   setProgress(0.0f);
   // The timer comes last, when bar and text are in place. attachToOwner has to fill mTimer, which
   // is used right after it.
   CallbackTimer::attachToOwner(new CallbackTimer(this), mTimer);
   mTimer->setTickCallback(&GuiProcessQueue::onTimerTick);
   mTimer->setTicking(true);
   return true;
}

void GuiProcessQueue::onRemove()
{
   clear();
   deleteParts(mPercentText, mProgressBar);
   mTimer.reset();
   Parent::onRemove();
}

std::string GuiProcessQueue::percentText(F32 fraction)
{
   return std::to_string(S32(shownProgress(fraction) * 100.0f)) + "%";
}

void GuiProcessQueue::setProgress(F32 fraction)
{
   // Bar and text get the same clamped value: 1.5 shows a full bar and "100%", -0.2 an empty one
   // and "0%".
   fraction = shownProgress(fraction);
   const std::string text = percentText(fraction);
   if (GuiMLTextCtrl* percent = mPercentText)
      percent->setText(text.c_str(), U32(text.size()));
   if (GuiProgressBar* bar = mProgressBar)
      bar->mValue = fraction;
}

// The action is written only when the result is true; otherwise the caller's value stays as it
// was.
bool GuiProcessQueue::currentAction(const GUIBuildingListener& building, BuildingAction& action)
{
   const BuildingActionQueue* queue = building.getQueue();
   if (!queue || queue->getCurrent().mKind == BuildingAction::None)
      return false;
   action = actionOf(queue->getCurrent());
   return true;
}

// --- the row -------------------------------------------------------------------------------------

void GuiProcessQueue::showQueue(ActionPointLocation* building)
{
   SimObjectPtr<GuiProcessQueue> self = this;
   // The building is remembered even if it is null or idle and the row stays, so from now on the
   // timer follows this one.
   mBuilding = building;
   BuildingAction current;
   if (!building || !currentAction(*listenerOf(building), current))
      return;
   // All actions are copied before the old buttons go: deleting those can run scripts that change
   // the queue or delete the building.
   std::vector<BuildingAction> actions{current};
   if (const BuildingActionQueue* queue = listenerOf(building)->getQueue())
      for (const BuildingActionQueue::Entry& entry : queue->getWaiting())
         actions.push_back(actionOf(entry));
   clear();
   for (const BuildingAction& action : actions)
   {
      if (!self)
         return;
      if (GuiProcessQueueButton* button = makeButton(action))
         addButton(button);
   }
}

// Upgrades take their picture from ImageFolder, other kinds from PortraitFolder: the name "tower"
// becomes ".../images/tower" for kind 3 and ".../images/portrait_buttons/tower" for kind 1. A
// refused name leaves the normal picture empty, but the button is still made and can cancel its
// action.
GuiProcessQueueButton* GuiProcessQueue::makeButton(const BuildingAction& action)
{
   // The image's name comes from the game server: only a plain file name of
   // the folder is taken.
   const std::string image =
       isPlainFileName(action.mImageName)
           ? (action.mKind == BuildingAction::Upgrade ? ImageFolder : PortraitFolder) + action.mImageName
           : std::string();
   auto* button = new GuiProcessQueueButton(mBuilding, action);
   button->setStaticField("bitmap", image.c_str());
   button->setStaticField("bitmap_i", image.c_str());
   button->setStaticField("bitmap_h", "vexa/client/gui/images/button_hilight");
   button->setStaticField("bitmap_d", "vexa/client/gui/images/button_depressed");
   button->setStaticField("pressable", "false");
   button->setPosition(Point2I(0, 0));
   // A provisional size; layoutButtons gives the button its real one as soon as addButton puts it
   // in the row.
   button->setExtent(Point2I(16, 16));
   return adoptChild(this, button);
}

void GuiProcessQueue::addButton(GuiProcessQueueButton* button)
{
   if (!button)
      return;
   mButtons.emplace_back(button);
   layoutButtons();
}

void GuiProcessQueue::layoutButtons()
{
   // Buttons deleted elsewhere (by scripts) leave the row first.
   std::erase_if(mButtons,
                 [](const SimObjectPtr<GuiProcessQueueButton>& button) { return !button; });
   for (size_t index = 0; index < mButtons.size(); ++index)
   {
      GuiProcessQueueButton* button = mButtons[index];
      // The place goes by index, so when the first button leaves, the next one moves up and grows
      // to 40 x 40.
      if (index == 0)
      {
         button->setExtent(kCurrentExtent);
         button->setPosition(kCurrentPosition);
         continue;
      }
      // Waiting buttons start at index 1: indexes 1, 2 and 3 land at x 57, 85 and 113.
      button->setExtent(kWaitingExtent);
      button->setPosition(
          Point2I(kWaitingOrigin.x + kWaitingStep * S32(index - 1), kWaitingOrigin.y));
   }
}

// Expects a button that is not null and that the caller has already taken out of mButtons; the row
// itself is not touched here.
void GuiProcessQueue::dropButton(GuiProcessQueueButton* button)
{
   if (!button->isHandlingClick())
   {
      deleteButtonWithTooltip(button);
      return;
   }
   // The button is inside its own release handler: it leaves the screen
   // now and the simulation deletes it once the handler has returned.
   button->clearTooltip();
   button->setVisible(false);
   Sim::postEvent(button, new ObjectDeleteEvent, Sim::getCurrentTime());
}

void GuiProcessQueue::clear()
{
   std::deque<SimObjectPtr<GuiProcessQueueButton>> buttons;
   // The row is emptied before the first deletion, so a script that calls clear or removeButton
   // meanwhile finds no buttons and cannot disturb the loop.
   buttons.swap(mButtons);
   for (SimObjectPtr<GuiProcessQueueButton>& button : buttons)
      if (button)
         dropButton(button);
}

void GuiProcessQueue::removeButton(GuiProcessQueueButton* button)
{
   SimObjectPtr<GuiProcessQueue> self = this;
   auto found =
       std::find(mButtons.begin(), mButtons.end(), SimObjectPtr<GuiProcessQueueButton>(button));
   // The null test is needed besides the search, since a null button would match the entry of one
   // deleted elsewhere.
   if (!button || found == mButtons.end())
      return;
   mButtons.erase(found);
   dropButton(button);
   if (!self)
      return;
   // showQueue leaves the row alone when the building is gone or has no current action, so the
   // remaining buttons must close the gap here.
   layoutButtons();
   showQueue(mBuilding);
}

void GuiProcessQueue::setTimerActive(bool on)
{
   // There is no timer before onAdd and after onRemove; the call then does nothing.
   if (mTimer)
      mTimer->setTicking(on);
}

bool GuiProcessQueue::isTimerActive() const
{
   return mTimer && mTimer->isTicking();
}

void GuiProcessQueue::onTimerTick()
{
   BuildingAction current;
   if (ActionPointLocation* building = mBuilding)
   {
      // An elapsed time of 3 out of 12 shows 25%.
      if (currentAction(*listenerOf(building), current))
         setProgress(current.mElapsedTime / current.mTotalTime);
      // While buttons remain, the progress just set stands. With an empty row the code goes on to
      // forget the building and reset the progress to 0.
      if (!mButtons.empty())
         return;
   }
   // Reached with buttons only when the building was deleted: they stay in the row and just the
   // progress is reset.
   if (mButtons.empty())
      mBuilding = nullptr;
   setProgress(0.0f);
}

// --- the buttons ---------------------------------------------------------------------------------

GuiProcessQueueButton::GuiProcessQueueButton() = default;

GuiProcessQueueButton::GuiProcessQueueButton(ActionPointLocation* building,
                                             const BuildingAction& action)
    : mBuilding(building), mAction(action)
{
}

GuiProcessQueueButton::~GuiProcessQueueButton()
{
   mBuilding = nullptr;
}

ActionPointLocation* GuiProcessQueueButton::getBuilding() const
{
   return mBuilding;
}

bool GuiProcessQueueButton::onAdd()
{
   SimObjectPtr<GuiProcessQueueButton> self = this;
   if (!Parent::onAdd())
      return false;
   if (self)
      setTooltip(LanguageParser::getInstance()->findPhrase("processqueue_cancel"));
   return true;
}

void GuiProcessQueueButton::onMouseUp(const GuiEventInfo& event)
{
   SimObjectPtr<GuiProcessQueueButton> self = this;
   // Must be set before anything that can make the queue drop this button, because dropButton
   // reads it to choose between deleting at once and deleting later.
   mHandlingClick = true;
   Parent::onMouseUp(event);
   // The base release may have deleted the button, and the building may be gone; in either case no
   // cancel is sent.
   if (self)
      if (ActionPointLocation* building = mBuilding)
         listenerOf(building)->performAction(kCancelCommand, mAction.mActionId);
   if (!self)
      return;
   // If the cancel already made the queue drop this button, removeButton does not find it and
   // changes nothing.
   if (auto* queue = dynamic_cast<GuiProcessQueue*>(getParent()))
      queue->removeButton(this);
   if (self)
      mHandlingClick = false;
}
} // namespace Thaumarchs
