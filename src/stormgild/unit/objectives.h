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
namespace GameServer
{
class ObjectiveUpdateMessage;
}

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

   // The objectives of a set are its own: removing the set deletes them.
   void onRemove() override;
   // Takes only objectives, which then name this set as their parent.
   void addObject(SimObject* object) override;
   // This objective when its id is objectiveId, else the first found among
   // its members, depth first in set order; null when none.
   Objectives* findObjective(S32 objectiveId);
   // "Completed", "Failed", "Active" or "Inactive".
   const char* getStatusText() const;
   // An objective update of the game server, on the root: the objective of
   // its id takes the new name, text, critical flag and status; an unknown
   // one is made, registered and added to the root with them, but not
   // critical (only a later update sets that). Returns the objective, or
   // null when the new one could not be registered (logged).
   Objectives* applyUpdate(const GameServer::ObjectiveUpdateMessage& update);

   S32 mStatus = Active;
   SimObjectPtr<Objectives> mParent;
   S32 mObjectiveId = -1;
   S32 mParentId = 0;
   bool mCritical = false;
   std::string mName;
   std::string mText;
};
} // namespace Thaumarchs
