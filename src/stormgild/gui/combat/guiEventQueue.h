// GuiEventQueue: the battle's event log on screen, the control named
// "GUI_C_EventQueue". A stack of at most five rows (GuiEventQueueEvent), the
// newest at the bottom; each row is an icon button that sends the battle
// camera to where the event happened and a line of outlined text. The
// match's event log (actionEventManager.h) hands it every new notice.
//
// Rows expire after the queue's lifetime (0: never), counted down by 32 ms
// on each tick. A new row pushes the older ones up with a slide of six ticks
// (8 pixels a tick) and shows itself when the slide ends. When the queue is
// full, a new row replaces the oldest row of lower priority; with none, a
// row of priority 0 or less is dropped, any other replaces the oldest row.
//
// Rows are children of the queue and scripts may delete them: the queue
// holds them by safe pointers and forgets the ones that are gone. Main
// thread only.
#pragma once

#include "gui/core/guiTickCtrl.h"
#include "math/mPoint.h"
#include "stormgild/gui/buttons/guiPositionButton.h"
#include "stormgild/gui/kit/guiDropshadowText.h"

#include <deque>
#include <string>

namespace Thaumarchs
{
class GuiEventQueueEvent : public GuiControl
{
public:
   typedef GuiControl Parent;

   GuiEventQueueEvent() : GuiEventQueueEvent(0.0f, 0) {}
   GuiEventQueueEvent(F32 remaining, S32 priority);
   DECLARE_CONOBJECT(GuiEventQueueEvent);

   // Makes the row's icon button (at the origin, 40 x 40, holding the
   // world position) and its text beside it, replacing any made before.
   void build(const std::string& text, const std::string& icon, const Point3F& position,
              S32 eventId);
   void onRemove() override;

   GuiDropshadowText* getText() const { return mText; }
   GuiPositionButton* getButton() const { return mButton; }
   S32 getEventId() const { return mEventId; }
   F32 getRemaining() const { return mRemaining; }
   void setRemaining(F32 remaining) { mRemaining = remaining; }
   S32 getPriority() const { return mPriority; }

private:
   SimObjectPtr<GuiDropshadowText> mText;
   SimObjectPtr<GuiPositionButton> mButton;
   S32 mEventId = -1;
   F32 mRemaining;
   S32 mPriority;
};

class GuiEventQueue : public GuiTickCtrl
{
public:
   typedef GuiTickCtrl Parent;

   static constexpr S32 RowPitch = 42;
   static constexpr S32 RowHeight = 40;
   static constexpr S32 Capacity = 5;
   static constexpr S32 SlideStep = 8;
   // The lifetime of the combat display's own queue, in milliseconds.
   static constexpr F32 CombatLifetime = 5000.0f;

   // A queue made by script keeps its rows until they are pushed out.
   GuiEventQueue() : GuiEventQueue(0.0f) {}
   // lifetime: milliseconds each row is shown; 0 never expires.
   explicit GuiEventQueue(F32 lifetime);
   DECLARE_CONOBJECT(GuiEventQueue);

   // Adds a row: text, icon image path, the world position the icon sends
   // the camera to ((0, 0, 0): none), priority (higher matters more) and
   // the owner id of the event (-1: none).
   virtual void addEvent(const std::string& text, const std::string& icon,
                         const Point3F& position, S32 priority, S32 eventId);

   // Expiry, then one step of a running slide.
   void tick() override;
   void interpolate(F32) override {}
   void onRemove() override;

   // The rows, newest first (rows scripts deleted are left out).
   std::deque<GuiEventQueueEvent*> getRows() const;
   F32 getLifetime() const { return mLifetime; }
   bool isSliding() const { return mSliding; }
   S32 getSlideOffset() const { return mSlideOffset; }

private:
   void forgetDeletedRows();
   void removeRow(size_t index);
   void layoutSlide();

   F32 mLifetime;
   std::deque<SimObjectPtr<GuiEventQueueEvent>> mRows; // newest first
   bool mSliding = false;
   S32 mSlideOffset = 0;
};
} // namespace Thaumarchs
