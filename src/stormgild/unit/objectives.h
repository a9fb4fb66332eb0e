// Objectives: one of a mission's objectives as the game server announces
// them, a set whose members are its sub-objectives. Each match owns one root
// objective that holds the announced ones; scripts and the combat display's
// objectives box list them. A set holds only objectives: anything else is
// refused.
#pragma once

#include "console/simObjects/simObject.h"
#include "console/simObjects/simSet.h"

#include <string>

namespace Thaumarchs
{
class Objectives : public SimSet
{
public:
   typedef SimSet Parent;
   DECLARE_CONOBJECT(Objectives);

   enum Status : S32
   {
      Completed = 0,
      Failed = 1,
      Active = 2,
      Inactive = 3,
   };

   // Takes only objectives, which then name this set as their parent.
   void addObject(SimObject* object) override;
   // This objective when its id is objectiveId, else the first found among
   // its members, depth first in set order; null when none.
   Objectives* findObjective(S32 objectiveId);
   // "Completed", "Failed", "Active" or "Inactive".
   const char* getStatusText() const;

   S32 mStatus = Active;
   SimObjectPtr<Objectives> mParent;
   S32 mObjectiveId = -1;
   S32 mParentId = 0;
   bool mCritical = false;
   std::string mName;
   std::string mText;
};
} // namespace Thaumarchs
