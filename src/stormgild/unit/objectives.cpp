/*
 * Keeps a mission's objectives as a tree of sets and applies the server's updates to it.
 * applyUpdate looks an id up through findObjective, then changes the objective it finds or
 * registers a new one and hands it to addObject, which links it to its parent. The console methods
 * give scripts read access.
 */
#include "stormgild/unit/objectives.h"

#include "console/console.h"
#include "stormgild/gameserver/matchTraffic/matchEventParts.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(Objectives);

void Objectives::onRemove()
{
   // The loop ends because a deleted object leaves its set. Each child clears its own members the
   // same way, so the whole subtree goes.
   while (!empty())
      first()->deleteObject();
   Parent::onRemove();
}

void Objectives::addObject(SimObject* object)
{
   auto* objective = dynamic_cast<Objectives*>(object);
   if (!objective)
      return;
   objective->mParent = this;
   Parent::addObject(objective);
}

Objectives* Objectives::findObjective(S32 objectiveId)
{
   if (mObjectiveId == objectiveId)
      return this;
   for (SimObject* member : *this)
      if (auto* child = dynamic_cast<Objectives*>(member))
         if (Objectives* found = child->findObjective(objectiveId))
            return found;
   return nullptr;
}

const char* Objectives::getStatusText() const
{
   static const char* const words[] = {"Completed", "Failed", "Active", "Inactive"};
   // mStatus is a plain integer, so a value such as 4 must not index the table; it yields an empty
   // text.
   return mStatus >= Completed && mStatus <= Inactive ? words[mStatus] : "";
}

Objectives* Objectives::applyUpdate(const GameServer::ObjectiveUpdateMessage& update)
{
   // Only the members are searched: an update must not rename the root.
   const S32 id = S32(update.mObjectiveId);
   Objectives* known = nullptr;
   // After a hit the loop runs on but searches no further, so the first match in set order wins.
   for (SimObject* member : *this)
      if (auto* child = dynamic_cast<Objectives*>(member); child && !known)
         known = child->findObjective(id);
   if (known)
   {
      known->mName = update.mTitle;
      known->mText = update.mDescription;
      known->mCritical = update.mCritical;
      known->mStatus = update.getStatus();
      return known;
   }
   auto* objective = new Objectives;
   if (!objective->registerObject())
   {
      Con::errorf("Error, could not register a objectives object");
      // Registration failed, so plain delete is right here rather than deleteObject.
      delete objective;
      return nullptr;
   }
   objective->mObjectiveId = id;
   objective->mName = update.mTitle;
   objective->mText = update.mDescription;
   // The parent id is only recorded; the new objective becomes a direct member of this set
   // whatever it says.
   objective->mParentId = S32(update.mParentId);
   objective->mStatus = update.getStatus();
   addObject(objective);
   return objective;
}

ConsoleMethod(Objectives, isCritical, bool, 2, 2, "")
{
   return object->mCritical;
}

ConsoleMethod(Objectives, getParent, S32, 2, 2, "")
{
   if (!object->mParent)
   {
      Con::warnf("Warning, this objectives has no parent");
      return -1;
   }
   return S32(object->mParent->getId());
}

ConsoleMethod(Objectives, getStatus, const char*, 2, 2, "")
{
   return object->getStatusText();
}

ConsoleMethod(Objectives, getText, const char*, 2, 2, "")
{
   // The pointer refers to the objective's own string and goes stale when an update changes the
   // text.
   return object->mText.c_str();
}

ConsoleMethod(Objectives, getName, const char*, 2, 2, "")
{
   return object->mName.c_str();
}
} // namespace Thaumarchs
