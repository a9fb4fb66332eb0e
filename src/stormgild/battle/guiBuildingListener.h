// GUIBuildingListener: what the combat display's building panel reads of a
// selected action point and asks it to do. The panel holds the listener only
// while the selection holds its object; an implementer answers from its own
// fields and never runs a script from a question. The upgradeable kinds
// fill the action offers; every other kind answers "nothing to show".
#pragma once

#include "core/color.h"
#include "math/mPoint.h"

#include <string>
#include <utility>
#include <vector>

namespace Thaumarchs
{
// One offer of the panel: an upgrade, a unit or a leader to spawn.
struct BuildingActionOffer
{
   enum Kind : S32
   {
      Upgrade = 0,
      UnitSpawn = 1,
      LeaderSpawn = 3,
   };
   S32 mKind = Upgrade;
   S32 mId = 0; // upgrade id, unit type id or leader id
   S32 mCost = 0;
   S32 mCount = 0;
   std::string mImage;
   std::string mTooltip; // rich-text tags of the GUI
};

// The action queue of an upgradeable location (defined with those kinds).
class BuildingActionQueue;

class GUIBuildingListener
{
public:
   virtual ~GUIBuildingListener() = default;

   // The bound building's script method GuiMessage forwards here.
   virtual void onGuiMessage(const char* first, const char* second) = 0;
   virtual void performAction(S32 kind, S32 id) = 0;
   // A refresh notice of the panel; no implementer acts on it.
   virtual void panelRefreshed() = 0;
   virtual F32 getMaxHealth() const = 0;
   virtual F32 getHealth() const = 0;
   virtual std::string getTypeName() const = 0;
   virtual std::string getOwnerName() const = 0;
   virtual S32 getOwnerId() const = 0;
   virtual ColorF getOwnerColour() const = 0;
   virtual S32 getLevel() const = 0;
   // Borrowed; null when the location has no queue.
   virtual const BuildingActionQueue* getMirroredQueue() const = 0;
   virtual const BuildingActionQueue* getQueue() const = 0;
   virtual F32 getTacticalPoints() const = 0;
   virtual F32 getPointDrainPerMinute() const = 0;
   virtual F32 getPointGainPerMinute() const = 0;
   virtual void getActions(std::vector<BuildingActionOffer>& out) const = 0;
   // A panel value every implementer answers 0 to.
   virtual S32 getPanelValue() const = 0;
   // Where the panel centres: the bound building's position. (Named apart
   // from the scene object's own getPosition, which it is not.)
   virtual Point3F getPanelPosition() const = 0;
   // Whether what the panel shows changed since it last asked; clears it.
   virtual bool takePanelChanged() = 0;
   // Armour and health of the bound building.
   virtual std::pair<F32, F32> getArmourAndHealth() const = 0;
};
} // namespace Thaumarchs
