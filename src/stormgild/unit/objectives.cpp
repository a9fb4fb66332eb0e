#include "stormgild/unit/objectives.h"

#include "console/console.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(Objectives);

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
   return mStatus >= Completed && mStatus <= Inactive ? words[mStatus] : "";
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
   return object->mText.c_str();
}

ConsoleMethod(Objectives, getName, const char*, 2, 2, "")
{
   return object->mName.c_str();
}
} // namespace Thaumarchs
