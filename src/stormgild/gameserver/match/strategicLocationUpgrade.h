// StrategicLocationUpgrade: one upgrade a player may build at a strategic
// location, as the player-versus-player match data lists them per player:
// its cost and build time, the armour and health it gives the location's
// building, and the upgrades it makes available next.
//
// Record on the game-server stream (integers big-endian, string = u16 n + n
// bytes):
//   u32 upgrade id   u32 flags (SpawnsUnits)   u32 build time ms
//   u32 cost in tactical points   u32 armour   u32 maximum health
//   u32 four further values   u32 level
//   i32 n, n x u32 ids of the upgrades that may follow (n <= 0: none)
//   string description   string name
#pragma once

#include "platform/types.h"

#include <map>
#include <memory>
#include <set>
#include <string>

namespace Thaumarchs::GameServer
{
class NetworkStream;

class StrategicLocationUpgrade
{
public:
   enum Flags : U32
   {
      SpawnsUnits = 2, // units may be spawned at a location of this upgrade
   };

   virtual ~StrategicLocationUpgrade() = default;
   // Reads one record; a record cut short throws ProtocolException.
   virtual void read(NetworkStream& stream);
   // Whether id is one of the upgrades that may follow this one.
   bool isUpgradeAvailable(S32 id) const { return mNextUpgrades.count(id) != 0; }

   U32 mUpgradeId = 0;
   U32 mFlags = 0;
   U32 mBuildTime = 0;
   U32 mCost = 0;
   U32 mArmour = 0;
   U32 mMaxHealth = 0;
   U32 mValues[4] = {};
   S32 mLevel = -1; // -1 until read
   std::set<S32> mNextUpgrades;
   std::string mDescription;
   std::string mName;
};

// A player's upgrades by upgrade id.
using UpgradeTable = std::map<U32, std::shared_ptr<StrategicLocationUpgrade>>;
} // namespace Thaumarchs::GameServer
