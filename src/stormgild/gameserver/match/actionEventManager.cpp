/*
 * Keeps the match's recent action events, mirrors each accepted one to the on-screen queue and
 * lets a caller step through them in turn. tick ages the events and drops the expired ones, which
 * also frees their keys for reuse.
 */
#include "stormgild/gameserver/match/actionEventManager.h"

#include "console/sim.h"
#include "stormgild/gui/combat/guiEventQueue.h"
#include "stormgild/gameserver/coupling/frontEndScreens.h"

#include <algorithm>

namespace Thaumarchs::GameServer
{
void ActionEventManager::addEvent(std::unique_ptr<ActionEvent> event)
{
   // Key -1 means no key, so such events are never treated as duplicates.
   if (!event || (event->mKey != -1 && holdsKey(event->mKey)))
      return;
   // The queue is served before the move below, which leaves event null. Without a queue on screen
   // the event is still kept.
   if (auto* queue = findScreen<GuiEventQueue>("GUI_C_EventQueue"))
      queue->addEvent(event->mText, event->mIcon, event->mPosition, event->mPriority, event->mKey);
   mEvents.push_back(std::move(event));
}

bool ActionEventManager::holdsKey(S32 key) const
{
   return std::any_of(mEvents.begin(), mEvents.end(),
                      [key](const std::unique_ptr<ActionEvent>& held) { return held->mKey == key; });
}

const ActionEvent* ActionEventManager::nextEvent()
{
   if (mEvents.empty())
      return nullptr;
   auto unvisited = std::find_if(mEvents.begin(), mEvents.end(),
                                 [](const std::unique_ptr<ActionEvent>& e) { return !e->mVisited; });
   // With A, B and C held, calls return A, B, C; the fourth finds all visited, clears the marks
   // and returns A again.
   if (unvisited == mEvents.end())
   {
      for (std::unique_ptr<ActionEvent>& event : mEvents)
         event->mVisited = false;
      unvisited = mEvents.begin();
   }
   (*unvisited)->mVisited = true;
   return unvisited->get();
}

void ActionEventManager::tick()
{
   for (std::unique_ptr<ActionEvent>& event : mEvents)
      event->mAge += F32(TickMs);
   // Removal destroys the event, so a pointer from nextEvent must not be kept across a tick.
   mEvents.remove_if([](const std::unique_ptr<ActionEvent>& e) { return e->mAge >= Lifetime; });
}
} // namespace Thaumarchs::GameServer
