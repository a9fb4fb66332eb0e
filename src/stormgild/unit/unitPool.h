// UnitPool: a player's army during a match, per unit type: how many units
// the player brought, has, lost and revived, and the revive points left.
// The match flow creates one pool per player and fills its entries; the
// assembly, combat and resurrection screens read it through its script
// methods, and the resurrection screen revives units with it.
//
// Script entry points catch every failure, print an error-level line and
// answer 0, false or the empty text.
#pragma once

#include "console/simObjects/simObject.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Thaumarchs
{
namespace GameServer
{
class PatriaUnit;
}
class UnitType;

// One unit type of a pool, a record of the match flow shared with the pool.
struct UnitPoolEntry
{
   S32 typeId = 0;
   S32 startUnits = 0; // brought into the match
   S32 units = 0;      // the player has
   S32 withheld = 0;   // not available for losses
   S32 dead = 0;
   S32 revived = 0;
   S32 reviveCost = 0; // revive points for one unit
   SimObjectPtr<UnitType> unitType; // set when the entry joins a pool
};

class UnitPool : public SimObject
{
public:
   typedef SimObject Parent;
   DECLARE_CONOBJECT(UnitPool);

   using Entries = std::map<S32, std::shared_ptr<UnitPoolEntry>>;

   // The army units the assembly offers, as its last initialisation gave
   // them; the assembly screens read them.
   std::vector<std::shared_ptr<GameServer::PatriaUnit>> mAssemblyUnits;

   // --- for the match flow ------------------------------------------------------
   // Adds an entry of a registered type with start units (printing "Adding
   // <unit name> to unit pool."); the first entry of a type id stays.
   void addEntry(const std::shared_ptr<UnitPoolEntry>& entry);
   // Empties the pool of units and adds one entry per army unit of the
   // assembly: its type, the squads it has (start units), those it can
   // deploy (units); the revive points and totals stay.
   void takeArmyUnits(const std::vector<std::shared_ptr<GameServer::PatriaUnit>>& units);
   // Sets dead and the revive cost of the type's entry; adds dead to the
   // total dead.
   void setDead(S32 typeId, S32 dead, S32 reviveCost);
   // Revived count by type id, for every type with revivals.
   std::map<S32, S32> getRevivedCounts() const;
   const Entries& getEntries() const { return mEntries; }
   UnitPoolEntry* findEntry(S32 typeId) const;

   // --- for the resurrection screen -----------------------------------------------
   void setRevivePoints(S32 points) { mRevivePoints = points; }
   void setInitialRevivePoints(S32 points) { mInitialRevivePoints = points; }
   void setMaxRevivePoints(S32 points) { mMaxRevivePoints = points; }
   void setMedicalDiscount(S32 discount) { mMedicalDiscount = discount; }

   // One more revived unit of the type when the points and the dead allow;
   // answers the revived count.
   S32 reviveUnit(S32 typeId);
   // Takes one revival back when the points stay within the initial points;
   // answers the revived count.
   S32 removeRevivedUnit(S32 typeId);
   // One more dead unit of the type while units + dead stay within the start
   // units less the withheld ones.
   void deadUnit(S32 typeId);

   S32 getRevivePoints() const { return mRevivePoints; }
   S32 getMaxRevivePoints() const { return mMaxRevivePoints; }
   S32 getInitialRevivePoints() const { return mInitialRevivePoints; }
   S32 getMedicalDiscount() const { return mMedicalDiscount; }
   S32 getTotalDead() const { return mTotalDead; }
   S32 getTotalRevived() const { return mTotalRevived; }

   // "id\tcount\tid\tcount..." in type-id order: units of every type, dead
   // and revived of the types that have any (those two counts unsigned).
   std::string getUnitList() const;
   std::string getDeadUnitList() const;
   std::string getRevivedUnitList() const;

private:
   // The entry, or null after the error line "Unit not found.".
   UnitPoolEntry* findEntryOrReport(S32 typeId) const;
   template <class Count>
   std::string listText(Count count, bool unsignedCounts) const;

   Entries mEntries;
   S32 mRevivePoints = 0;
   S32 mMaxRevivePoints = 0;
   S32 mInitialRevivePoints = 0;
   S32 mMedicalDiscount = 0;
   S32 mTotalDead = 0;
   S32 mTotalRevived = 0;
};
} // namespace Thaumarchs
