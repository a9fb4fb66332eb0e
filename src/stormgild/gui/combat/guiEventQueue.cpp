/*
 * Stacks timed event rows, the newest at the front of mRows and at the bottom of the control.
 * addEvent builds a row hidden, makes room when the queue is full and starts a slide; tick ages
 * the rows and, while mSliding is set, has layoutSlide move the older ones up before the new one
 * is shown. Scripts run by these steps can delete rows or the queue itself, so both are held by
 * safe pointers.
 */
#include "stormgild/gui/combat/guiEventQueue.h"

#include "console/console.h"
#include "stormgild/gui/kit/kitChildren.h"
#include "stormgild/gui/screenBuilding.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiEventQueueEvent);
IMPLEMENT_CONOBJECT(GuiEventQueue);

namespace
{
const char* const kDemonstrationText = "Demonstration event.";
const char* const kDemonstrationIcon = "vexa/client/gui/combat/images/tactical_cov_03";
constexpr S32 kButtonSize = 40;
constexpr S32 kTextGap = 4;
} // namespace

// --- one row -------------------------------------------------------------------------------

GuiEventQueueEvent::GuiEventQueueEvent(F32 remaining, S32 priority)
    : mRemaining(remaining), mPriority(priority)
{
}

void GuiEventQueueEvent::build(const std::string& text, const std::string& icon,
                               const Point3F& position, S32 eventId)
{
   SimObjectPtr<GuiEventQueueEvent> self = this;
   // Parts of an earlier build go first, so a second call replaces them and does not double them.
   deleteParts(mText, mButton);
   if (!self)
      return;

   auto* button = new GuiPositionButton(position);
   button->loadImages(icon.c_str());
   button->setExtent(Point2I(kButtonSize, kButtonSize));
   mButton = adoptChild(this, button);
   if (!self)
      return;

   auto* caption = new GuiDropshadowText;
   setScreenField(caption, "profile", "gui_profile_default");
   setScreenField(caption, "textprofile", "gui_profile_small_ml_text");
   setScreenField(caption, "shadowprofile", "gui_profile_small_ml_text_shadow");
   caption->setPosition(Point2I(kButtonSize + kTextGap, 2));
   caption->setExtent(getExtent());
   // Registering runs the caption's scripts, which may delete it or this row.
   SimObjectPtr<GuiDropshadowText> made = registerOrDelete(caption);
   if (!self || !made)
      return;
   made->setText(text);
   if (!self || !made)
      return;
   addObject(made);
   if (!self)
      return;
   // Reached only when nothing was deleted on the way, so a build cut short leaves mText and
   // mEventId unset by this call.
   mText = made;
   mEventId = eventId;
}

void GuiEventQueueEvent::onRemove()
{
   deleteParts(mText, mButton);
   Parent::onRemove();
}

// --- the queue -----------------------------------------------------------------------------

GuiEventQueue::GuiEventQueue(F32 lifetime) : mLifetime(lifetime)
{
   setTicking(true);
}

std::deque<GuiEventQueueEvent*> GuiEventQueue::getRows() const
{
   // The plain pointers, newest first, hold only until a row is deleted, so they should not be
   // kept across calls that run scripts.
   std::deque<GuiEventQueueEvent*> rows;
   for (const SimObjectPtr<GuiEventQueueEvent>& row : mRows)
      if (row)
         rows.push_back(row);
   return rows;
}

void GuiEventQueue::forgetDeletedRows()
{
   // Entries turn null when their row is deleted from elsewhere. Dropping them makes size() the
   // number of live rows, which the capacity test and the row positions rely on.
   std::erase_if(mRows, [](const SimObjectPtr<GuiEventQueueEvent>& row) { return !row; });
}

void GuiEventQueue::removeRow(size_t index)
{
   GuiEventQueueEvent* row = mRows[index];
   // The entry leaves mRows before its row is deleted, so scripts run by the deletion no longer
   // find it and may change the list freely.
   mRows.erase(mRows.begin() + std::ptrdiff_t(index));
   if (row)
      row->deleteObject();
}

void GuiEventQueue::addEvent(const std::string& text, const std::string& icon,
                             const Point3F& position, S32 priority, S32 eventId)
{
   SimObjectPtr<GuiEventQueue> self = this;
   auto* made = new GuiEventQueueEvent(mLifetime, priority);
   setScreenField(made, "profile", "gui_profile_default");
   made->setExtent(Point2I(getExtent().x, RowHeight));
   SimObjectPtr<GuiEventQueueEvent> row = made;
   made->build(text, icon, position, eventId);
   if (!row || !self)
      return;
   // Stays hidden while the older rows move out of its place; layoutSlide shows it when the slide
   // ends.
   row->setVisible(false);
   if (!row || !self || !adoptChild(this, row.getObject()))
      return;

   forgetDeletedRows();
   if (S32(mRows.size()) >= Capacity)
   {
      // From the oldest towards the newest: the first row of lower priority.
      size_t victim = mRows.size();
      // With priorities 0, 2, 2 from newest to oldest and a new event of 1, both 2s are passed
      // over and the 0 is dropped, although it is the newest.
      for (size_t i = mRows.size(); i-- > 0;)
         if (mRows[i]->getPriority() < priority)
         {
            victim = i;
            break;
         }
      if (victim == mRows.size())
      {
         // No row ranks lower. A new event of priority 0 or less is then thrown away, while one
         // above 0 pushes out the oldest row, even one of higher priority.
         if (priority <= 0)
         {
            row->deleteObject();
            return;
         }
         victim = mRows.size() - 1;
      }
      removeRow(victim);
      if (!self || !row)
         return;
   }
   mRows.push_front(row);
   mSliding = true;
}

void GuiEventQueue::tick()
{
   SimObjectPtr<GuiEventQueue> self = this;
   forgetDeletedRows();
   // A lifetime of 0 turns ageing off, so rows leave only by being pushed out or deleted from
   // elsewhere. In the removal loop the index stays put after a removal, because the next row has
   // moved into that place.
   if (mLifetime != 0.0f)
   {
      for (SimObjectPtr<GuiEventQueueEvent>& row : mRows)
         row->setRemaining(row->getRemaining() - F32(TickMs));
      // Deleting a row may run scripts that delete other rows or the queue.
      for (size_t i = 0; self && i < mRows.size();)
         if (!mRows[i] || mRows[i]->getRemaining() <= 0.0f)
            removeRow(i);
         else
            ++i;
      if (!self)
         return;
   }
   if (mSliding)
      layoutSlide();
}

void GuiEventQueue::layoutSlide()
{
   forgetDeletedRows();
   if (mRows.empty())
      return;
   const S32 height = getExtent().y;
   // The front row gets its final place at once, while still hidden. At offset 0 row 1 is laid out
   // on the same spot, and at an offset of RowPitch it stands one place higher.
   mRows.front()->setPosition(Point2I(0, height - RowPitch));
   SimObjectPtr<GuiEventQueue> self = this;
   // Showing a row wakes it, whose scripts may delete rows or the queue.
   for (size_t i = 1; self && i < mRows.size(); ++i)
      if (GuiEventQueueEvent* older = mRows[i])
      {
         older->setVisible(true);
         if (mRows.size() > i && mRows[i])
            mRows[i]->setPosition(Point2I(0, height - RowPitch * S32(i) - mSlideOffset));
      }
   if (!self)
      return;
   mSlideOffset += SlideStep;
   // An offset equal to RowPitch does not end the slide yet, so the next tick still lays the rows
   // out there. Were the pitch 40 and the step 10, the offsets used would be 0, 10, 20, 30 and 40.
   if (mSlideOffset <= RowPitch)
      return;
   mSlideOffset = 0;
   mSliding = false;
   if (!mRows.empty() && mRows.front())
      mRows.front()->setVisible(true);
}

void GuiEventQueue::onRemove()
{
   setTicking(false);
   std::deque<SimObjectPtr<GuiEventQueueEvent>> rows;
   // Emptying mRows first keeps scripts run by the deletions from changing the list being walked.
   // A row deleted by another's script is null when its turn comes.
   rows.swap(mRows);
   for (SimObjectPtr<GuiEventQueueEvent>& row : rows)
      deleteIfSet(row);
   Parent::onRemove();
}

ConsoleMethod(GuiEventQueue, addEvent, void, 2, 2, "() Adds a demonstration row.")
{
   // At priority 0 the demonstration row is dropped when the queue is full and no row in it has a
   // negative priority.
   object->addEvent(kDemonstrationText, kDemonstrationIcon, Point3F(0.0f, 0.0f, 0.0f), 0, -1);
}
} // namespace Thaumarchs
