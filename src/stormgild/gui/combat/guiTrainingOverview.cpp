/*
 * Keeps a column of rows in step with the match, driven by the overview's tick. The tick collects
 * action points while it has none, adds or removes a row for each by owner, prunes rows whose
 * action point is gone, and then has the rest redraw from live data. A row builds its controls
 * while it is being added, so its listener and extent must be set before that. Adding or deleting
 * a control can run scripts that delete the caller, so the methods hold a safe pointer to
 * themselves and stop once it is null.
 */
#include "stormgild/gui/combat/guiTrainingOverview.h"

#include "console/console.h"
#include "gui/controls/guiBitmapCtrl.h"
#include "stormgild/battle/actionPointKinds.h"
#include "stormgild/battle/apStronghold.h"
#include "stormgild/battle/apUpgradeable.h"
#include "stormgild/battleview/advancedCamera.h"
#include "stormgild/gameserver/thaumarchsConnection.h"
#include "stormgild/gui/combat/heroPanelInternal.h"
#include "stormgild/gui/kit/guiDropshadowText.h"
#include "stormgild/gui/kit/guiProgressBar.h"
#include "stormgild/gui/screenBuilding.h"

#include <algorithm>
#include <cmath>

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiTrainingOverviewObject);
IMPLEMENT_CONOBJECT(GuiTrainingOverview);

namespace
{
// Indexed by the value kindOf returns, so the order must match the Kind enum.
constexpr const char* kTypeImages[] = {
   "vexa/client/gui/combat/images/overview_type_stronghold.png",
   "vexa/client/gui/combat/images/overview_type_tactical.png",
   "vexa/client/gui/combat/images/overview_type_victory"};
// Indexed by the result of actionIconOf: 0 is the training picture, 1 to 3 the upgrade level being
// reached.
constexpr const char* kActionImages[GuiTrainingOverviewObject::ActionIconCount] = {
   "vexa/client/gui/combat/images/overview_action_train",
   "vexa/client/gui/combat/images/overview_action_upgrade_lvl1",
   "vexa/client/gui/combat/images/overview_action_upgrade_lvl2",
   "vexa/client/gui/combat/images/overview_action_upgrade_lvl3"};
// The progress bar's colour, fill and low alike.
const ColorI kProgressColor(75, 189, 45, 255);

GuiBitmapCtrl* newBitmap(const Point2I& position, const Point2I& extent)
{
   auto* bitmap = new GuiBitmapCtrl;
   setScreenField(bitmap, "profile", "gui_profile_default");
   bitmap->setPosition(position);
   bitmap->setExtent(extent);
   return bitmap;
}
} // namespace

// --- a row ---------------------------------------------------------------------------------

GuiTrainingOverviewObject::GuiTrainingOverviewObject(ActionPointLocation* listener)
   : mListener(listener)
{
}

ActionPointLocation* GuiTrainingOverviewObject::getListener() const
{
   return mListener;
}

GuiBitmapCtrl* GuiTrainingOverviewObject::getActionIcon(U32 index) const
{
   return index < ActionIconCount ? mActionIcons[index].getObject() : nullptr;
}

// A failed cast falls through to the next test, so a null location, as in a default-constructed
// row, counts as a TacticalLocation.
S32 GuiTrainingOverviewObject::kindOf(const ActionPointLocation* location)
{
   if (dynamic_cast<const APStronghold*>(location))
      return Stronghold;
   if (dynamic_cast<const APVictoryLocation*>(location))
      return VictoryLocation;
   return TacticalLocation;
}

F32 GuiTrainingOverviewObject::progressOf(S32 actionKind, F32 duration, F32 progress)
{
   // Written as a negated comparison so that a NaN duration is caught too. For example, 5 elapsed
   // of 20 gives 0.25; the result is not clamped to 1.
   if (actionKind == 0 || !(duration > 0.0f))
      return 0.0f;
   F32 value = progress / duration;
   return std::isfinite(value) ? value : 0.0f;
}

// The level is the one the action point has now, so kind 3 at level 0 gives icon 1 and at level 2
// gives icon 3. At level 3 there is no next picture and the result is -1.
S32 GuiTrainingOverviewObject::actionIconOf(S32 actionKind, S32 level)
{
   if (actionKind == 1 || actionKind == 2)
      return 0;
   if (actionKind == 3 && level + 1 >= 1 && level + 1 <= 3)
      return level + 1;
   return -1;
}

template <class T> T* GuiTrainingOverviewObject::adopt(T* control, GuiControl* parent)
{
   return buildScreenChild(parent, control, nullptr);
}

bool GuiTrainingOverviewObject::onAdd()
{
   if (!Parent::onAdd())
      return false;
   SimObjectPtr<GuiTrainingOverviewObject> self = this;
   auto* text = new GuiDropshadowText;
   setScreenField(text, "textprofile", "gui_profile_small_modal_ml_text");
   setScreenField(text, "shadowprofile", "gui_profile_small_ml_text_shadow");
   text->setPosition(Point2I(30, 10));
   // The width comes from the row's own extent, which addRow has already set: 117 - 35 = 82.
   text->setExtent(Point2I(getExtent().x - 35, 100));
   mText = adopt(text, this);
   if (!self)
      return false;
   if (mText)
      mText->setText("");

   S32 kind = kindOf(mListener);
   GuiBitmapCtrl* typeIcon = newBitmap(Point2I(0, 0), Point2I(32, 32));
   typeIcon->setBitmap(kTypeImages[kind], false);
   // A victory location gets no frame or bar; mProgressBar then stays null and refresh skips it.
   if (kind != VictoryLocation)
      makeProgress();
   if (!self)
      return false;
   mTypeIcon = adopt(typeIcon, this);
   if (!self)
      return false;
   makeActionIcons();
   if (!self)
      return false;
   // Looked up once here and reused by refresh for the tribute line.
   mLabel = screenPhrase("trainingoverview_tp");
   return true;
}

// The bar is a child of the frame, so its position is relative to the frame: 3 pixels in on the
// left and right leaves 85 - 6 = 79 for its width. Without a frame no bar is made.
void GuiTrainingOverviewObject::makeProgress()
{
   SimObjectPtr<GuiTrainingOverviewObject> self = this;
   GuiBitmapCtrl* frame = newBitmap(Point2I(32, 24), Point2I(85, 8));
   frame->setBitmap("vexa/client/gui/combat/images/overview_progressframe", false);
   mProgressFrame = adopt(frame, this);
   if (!self || !mProgressFrame)
      return;
   auto* bar = new GuiProgressBar;
   bar->setPosition(Point2I(3, 3));
   bar->setExtent(Point2I(79, 3));
   bar->mFillColor = kProgressColor;
   bar->mLowColor = kProgressColor;
   bar->mValue = 0.0f;
   mProgressBar = adopt(bar, mProgressFrame.getObject());
}

void GuiTrainingOverviewObject::makeActionIcons()
{
   SimObjectPtr<GuiTrainingOverviewObject> self = this;
   for (U32 i = 0; i < ActionIconCount && self; ++i)
   {
      // All the icons share one spot and start hidden, which is why showActionIcon must leave no
      // more than one visible.
      GuiBitmapCtrl* icon = newBitmap(Point2I(32, 8), Point2I(16, 16));
      icon->setBitmap(kActionImages[i], false);
      icon->setVisible(false);
      mActionIcons[i] = adopt(icon, this);
   }
}

void GuiTrainingOverviewObject::onRemove()
{
   // The bar is listed before the frame that contains it.
   deleteParts(mText, mTypeIcon, mProgressBar, mProgressFrame, mActionIcons[0], mActionIcons[1],
               mActionIcons[2], mActionIcons[3]);
   Parent::onRemove();
}

// An index of -1 matches no icon and so hides them all.
void GuiTrainingOverviewObject::showActionIcon(S32 index)
{
   for (S32 i = 0; i < S32(ActionIconCount); ++i)
      if (GuiBitmapCtrl* icon = mActionIcons[i])
         icon->setVisible(i == index);
}

void GuiTrainingOverviewObject::refresh()
{
   ActionPointLocation* listener = mListener;
   if (!listener)
      return;
   // Without a queue the bar drops to 0 and the icons keep their present state. An entry of kind 0
   // also gives an empty bar, and hides the icons.
   const BuildingActionQueue* queue = listener->getQueue();
   const BuildingActionQueue::Entry* action = queue ? &queue->getCurrent() : nullptr;
   if (GuiProgressBar* bar = mProgressBar)
      bar->mValue = action ? progressOf(action->mKind, action->mTotalTime, action->mElapsed) : 0.0f;
   // The text of a victory location stays empty, as onAdd left it. The cast to S64 prints the
   // points as a whole number.
   if (!dynamic_cast<APVictoryLocation*>(listener) && mText)
      mText->setText("<just:right>" + mLabel + ": " +
                     std::to_string(S64(listener->getTacticalPoints())));
   if (!action)
      return;
   showActionIcon(actionIconOf(action->mKind, listener->getLevel()));
}

void GuiTrainingOverviewObject::onMouseDown(const GuiEventInfo& event)
{
   Parent::onMouseDown(event);
   ActionPointLocation* listener = mListener;
   if (!listener)
      return;
   ThaumarchsConnection* server = ThaumarchsConnection::getConnectionToServer();
   // A missing connection or control object ends as a null camera, as does a control object of
   // another class, and the click then moves nothing.
   GameBase* control = server ? server->getControlObject() : nullptr;
   if (auto* camera = dynamic_cast<AdvancedCamera*>(control))
      camera->setTargetPosition(listener->getPanelPosition());
}

// --- the column ----------------------------------------------------------------------------

bool GuiTrainingOverview::onAdd()
{
   if (!Parent::onAdd())
      return false;
   setTicking(true);
   return true;
}

void GuiTrainingOverview::onRemove()
{
   // The list is emptied before any row is deleted, so code run by a deletion finds no
   // half-deleted rows in mRows.
   std::vector<SimObjectPtr<GuiTrainingOverviewObject>> rows;
   rows.swap(mRows);
   for (SimObjectPtr<GuiTrainingOverviewObject>& row : rows)
      deleteIfSet(row);
   Parent::onRemove();
}

void GuiTrainingOverview::collectListeners()
{
   // Returning early leaves mListeners empty, so tick tries again next time.
   GameServer::Match* match = HeroPanel::currentMatch();
   if (!match || match->isSinglePlayer())
      return;
   for (const auto& [id, held] : match->mActionPoints)
   {
      ActionPointLocation* location = held;
      if (dynamic_cast<APUpgradeable*>(location) || dynamic_cast<APVictoryLocation*>(location))
         mListeners.emplace_back(location);
   }
   Con::printf("Listeners: %d", S32(mListeners.size()));
}

void GuiTrainingOverview::tick()
{
   if (mListeners.empty())
      collectListeners();
   GameServer::Match* match = HeroPanel::currentMatch();
   S32 localPlayer = match ? match->mLocalPlayerId : 0;
   SimObjectPtr<GuiTrainingOverview> self = this;
   // A copy: adding a row runs scripts that may change anything.
   std::vector<SimObjectPtr<ActionPointLocation>> listeners = mListeners;
   for (SimObjectPtr<ActionPointLocation>& held : listeners)
   {
      ActionPointLocation* listener = held;
      if (!listener)
         continue;
      // This runs on each tick for each live action point, so addRow and removeRow must both do
      // nothing when the row is already as wanted.
      if (listener->getOwnerId() == localPlayer)
         addRow(listener);
      else
         removeRow(listener);
      if (!self)
         return;
   }
   // The loop above skips deleted action points and so can't remove their rows; this does, before
   // the refresh.
   pruneRows();
   for (GuiTrainingOverviewObject* row : getRows())
      row->refresh();
}

GuiTrainingOverviewObject* GuiTrainingOverview::findRow(const ActionPointLocation* listener) const
{
   for (const SimObjectPtr<GuiTrainingOverviewObject>& row : mRows)
      if (row && row->getListener() == listener)
         return row;
   return nullptr;
}

void GuiTrainingOverview::addRow(ActionPointLocation* listener)
{
   if (!listener || findRow(listener))
      return;
   SimObjectPtr<GuiTrainingOverview> self = this;
   auto* row = new GuiTrainingOverviewObject(listener);
   row->setPosition(Point2I(GuiTrainingOverviewObject::RowX, GuiTrainingOverviewObject::RowY));
   row->setExtent(Point2I(GuiTrainingOverviewObject::RowWidth, GuiTrainingOverviewObject::RowHeight));
   // The position set above lasts only until layoutRows, but the extent stays and sets the
   // column's step. The result is null if the row did not survive being added.
   SimObjectPtr<GuiTrainingOverviewObject> added = adoptChild(this, row);
   if (!self)
      return;
   if (added)
      mRows.push_back(added);
   layoutRows();
}

void GuiTrainingOverview::removeRow(ActionPointLocation* listener)
{
   auto found = std::find_if(mRows.begin(), mRows.end(),
                             [&](const SimObjectPtr<GuiTrainingOverviewObject>& row)
                             { return row && row->getListener() == listener; });
   if (found == mRows.end())
      return;
   // Erasing invalidates the iterator, so the row is held here first. It leaves mRows before it is
   // deleted, so nothing run by the deletion can find it there.
   SimObjectPtr<GuiTrainingOverviewObject> row = *found;
   mRows.erase(found);
   SimObjectPtr<GuiTrainingOverview> self = this;
   deleteIfSet(row);
   if (self)
      layoutRows();
}

void GuiTrainingOverview::pruneRows()
{
   std::vector<SimObjectPtr<GuiTrainingOverviewObject>> orphans;
   const size_t before = mRows.size();
   // Rows are only gathered here and deleted afterwards, since a deletion inside the predicate
   // could change mRows while it is being walked.
   std::erase_if(mRows,
                 [&](const SimObjectPtr<GuiTrainingOverviewObject>& row)
                 {
                    if (row && !row->getListener())
                       orphans.push_back(row);
                    return !row || !row->getListener();
                 });
   SimObjectPtr<GuiTrainingOverview> self = this;
   for (SimObjectPtr<GuiTrainingOverviewObject>& row : orphans)
      deleteIfSet(row);
   // Comparing sizes also notices rows that were already null, which leave a gap although nothing
   // was deleted here.
   if (self && mRows.size() != before)
      layoutRows();
}

// The first row's size stands for all of them. With rows of 117 x 32 the step is 36, so three rows
// sit at y 0, 36 and 72 in an extent of 117 x 108. With no rows the last extent is kept.
void GuiTrainingOverview::layoutRows()
{
   std::vector<GuiTrainingOverviewObject*> rows = getRows();
   if (rows.empty())
      return;
   Point2I size = rows.front()->getExtent();
   S32 step = size.y + RowGap;
   setExtent(Point2I(size.x, S32(rows.size()) * step));
   for (size_t i = 0; i < rows.size(); ++i)
      rows[i]->setPosition(Point2I(0, S32(i) * step));
}

// The pointers are plain ones, so use them at once and don't keep them across anything that may
// delete a row.
std::vector<GuiTrainingOverviewObject*> GuiTrainingOverview::getRows() const
{
   std::vector<GuiTrainingOverviewObject*> rows;
   for (const SimObjectPtr<GuiTrainingOverviewObject>& row : mRows)
      if (row)
         rows.push_back(row);
   return rows;
}
} // namespace Thaumarchs
