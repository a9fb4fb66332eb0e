// The battle's event log. Each happening that deserves the player's attention
// for a moment (a stronghold under attack, a location captured, an objective
// completed) becomes one ActionEvent. The match's ActionEventManager shows
// each new event in the combat display's event queue ("GUI_C_EventQueue",
// GuiEventQueue) and keeps it for ten seconds, so that a source (the event's
// key, as a rule the id of the object that caused it) gives one notice per
// ten seconds however often it fires; keys of -1 are never held back. The
// player cycles the camera through the events kept (nextEvent).
//
// Ticked every 32 ms: an event leaves on the tick its age reaches the
// lifetime, the 313th after it came (313 x 32 = 10016 ms). Removing an event
// here leaves the event queue's row alone; the queue keeps its rows by its
// own rules. Main thread only.
#pragma once

#include "math/mPoint.h"
#include "platform/iTickable.h"

#include <list>
#include <memory>
#include <string>

namespace Thaumarchs::GameServer
{
struct ActionEvent
{
   // Text shown in the queue, already localised, and the icon's image path.
   std::string mText;
   std::string mIcon;
   Point3F mPosition{0.0f, 0.0f, 0.0f};
   F32 mAge = 0.0f; // milliseconds in the log
   S32 mKey = -1;   // the source; -1: none
   bool mVisited = false;
   S32 mPriority = 1; // handed to the queue: higher matters more
};

class ActionEventManager : public ITickable
{
public:
   static constexpr F32 Lifetime = 10000.0f;

   ActionEventManager() { setTicking(true); }

   // Takes a new event: dropped when an event of the same key (not -1) is
   // still kept; otherwise shown in the event queue, when there is one, and
   // kept.
   void addEvent(std::unique_ptr<ActionEvent> event);
   // The event the camera visits next: the oldest not yet visited, marked
   // visited; when all are, the marks are cleared and the oldest is taken
   // again. Null for an empty log.
   const ActionEvent* nextEvent();
   void clear() { mEvents.clear(); }

   const std::list<std::unique_ptr<ActionEvent>>& getEvents() const { return mEvents; }

   void interpolate(F32) override {}
   // Ages every event by a tick and drops those past the lifetime.
   void tick() override;
   void advanceFrame(F32) override {}

private:
   bool holdsKey(S32 key) const;

   // Oldest first.
   std::list<std::unique_ptr<ActionEvent>> mEvents;
};
} // namespace Thaumarchs::GameServer
