// The squads the game server spawns in a battle, as the spawn parts of its
// match updates describe them: a plain squad of the player's army
// (SpawnedSquad), a hostile mob squad with its initial orders
// (SpawnedMobSquad), a mob squad built from a template carried in the record
// (SpawnedMobTemplate), the spirit of a fallen thaumarch (SpawnedSpiritSquad)
// and a squad built from an army unit template of the match data
// (SpawnedArmyUnitTemplate). The squad creation reads them.
//
// Records on the game-server stream (integers big-endian, f32 the IEEE bits
// as a u32, string = u16 n + n bytes, flag = 1 byte, true only for 1;
// i32 counts of 0 or less mean none):
//   SpawnedSquad:  u32 squad id   u32 owner player id   u32 squad type id
//                  i32 n, n x u32 ability ids   i32 n, n x u32 modifier ids
//                  i32 n, n x (u32 unit id, u32 unit type id)
//   SpawnedMobSquad: SpawnedSquad, u32 action point id, flag team swapped,
//                  flag second flag, i32 n, n x mob order record
//   SpawnedMobTemplate: SpawnedMobSquad, u32 template id, string name,
//                  u32 value, unit stats (UnitStats::read), u8 red, green,
//                  blue (each / 255, alpha 1), f32 value A, f32 value B,
//                  u32 value C, u32 value D, f32 values E, F, G, u32 level,
//                  u32 n, n x behaviour (u32 type, f32 value, u32 index; an
//                  index above 4 is kept as 4)
//   SpawnedSpiritSquad: SpawnedSquad, flag customised, then only when set a
//                  customisation record (UnitCustomizeData::unpack)
//   SpawnedArmyUnitTemplate: SpawnedSquad, u32 template id, string squad
//                  name, u32 value, unit stats, u32 values A, B, C (kept),
//                  u32 value D, f32 values E, F, G
//   Mob order:     u8 kind; kind 1: f32 radius; kinds 2, 3: u32 target id;
//                  kind 4: u32 new team, flag; then flag first flag,
//                  f32 duration (0 is taken as 1000), flag second flag,
//                  u32 n, n x (u32, u32) points
#pragma once

#include "core/color.h"
#include "stormgild/unit/unitStats.h"

#include <memory>
#include <vector>

namespace Thaumarchs
{
class UnitCustomizeData;
}

namespace Thaumarchs::GameServer
{
class NetworkStream;

// One order of a mob squad's queue.
struct MobOrderRecord
{
   enum Kind : U8
   {
      Idle,
      Patrol,
      Aggressive,
      Move,
      SwapTeam,
      Intro,
      WaypointPatrol,
      TurnInvulnerable,
      TurnVulnerable,
      Die,
      Vanish,
      TurnInactive,
      TurnActive,
   };
   static constexpr F32 DefaultDuration = 1000.0f;

   void read(NetworkStream& stream);

   U8 mKind = Idle;
   F32 mRadius = 0.0f;     // Patrol
   U32 mTargetId = 0;      // Aggressive, Move
   S32 mNewTeam = -1;      // SwapTeam
   bool mTeamFlag = false; // SwapTeam
   bool mFirstFlag = false;
   F32 mDuration = 0.0f;
   bool mSecondFlag = false; // Intro: the intro flag
   std::vector<std::pair<U32, U32>> mPoints;
};

// One behaviour parameter of a mob squad.
struct MobBehaviour
{
   static constexpr U32 MaxIndex = 4;
   U32 mType = 0;
   F32 mValue = 0.0f;
   U32 mIndex = 0;
};

struct SpawnedUnit
{
   U32 mUnitId = 0;
   U32 mUnitTypeId = 0;
};

class SpawnedSquad
{
public:
   // ordinary: every spawned squad but a spirit is.
   explicit SpawnedSquad(bool ordinary = true) : mOrdinary(ordinary) {}
   virtual ~SpawnedSquad() = default;

   // Reads one record; a record cut short throws ProtocolException.
   virtual void read(NetworkStream& stream);
   virtual U32 getOwnerPlayerId() const { return mOwnerPlayerId; }
   // The spirit's customisation; empty for every other squad.
   virtual std::shared_ptr<UnitCustomizeData> getCustomization() const { return nullptr; }

   U32 mSquadId = 0;
   U32 mOwnerPlayerId = 0;
   U32 mSquadTypeId = 0;
   std::vector<U32> mAbilityIds;
   std::vector<U32> mModifierIds;
   std::vector<SpawnedUnit> mUnits;
   bool mOrdinary;
};

class SpawnedMobSquad : public SpawnedSquad
{
public:
   void read(NetworkStream& stream) override;
   // Mobs belong to no player.
   U32 getOwnerPlayerId() const override { return 0; }

   U32 mActionPointId = 0;
   bool mTeamSwapped = false;
   bool mSecondFlag = false;
   std::vector<MobOrderRecord> mOrders;
};

class SpawnedMobTemplate : public SpawnedMobSquad
{
public:
   void read(NetworkStream& stream) override;

   U32 mTemplateId = 0;
   std::string mName;
   U32 mValue = 0;
   UnitStats mStats;
   ColorF mColour;
   F32 mValueA = 0.0f;
   F32 mValueB = 0.0f;
   S32 mValueC = 0;
   S32 mValueD = 0;
   F32 mValueE = 0.0f;
   F32 mValueF = 0.0f;
   F32 mValueG = 0.0f;
   U32 mLevel = 0;
   std::vector<std::shared_ptr<MobBehaviour>> mBehaviours;
};

class SpawnedSpiritSquad : public SpawnedSquad
{
public:
   SpawnedSpiritSquad() : SpawnedSquad(false) {}
   void read(NetworkStream& stream) override;
   std::shared_ptr<UnitCustomizeData> getCustomization() const override { return mCustomization; }

   std::shared_ptr<UnitCustomizeData> mCustomization;
};

class SpawnedArmyUnitTemplate : public SpawnedSquad
{
public:
   void read(NetworkStream& stream) override;

   U32 mTemplateId = 0;
   std::string mSquadName;
   U32 mValue = 0;
   UnitStats mStats;
   U32 mValueA = 0;
   U32 mValueB = 0;
   U32 mValueC = 0;
   S32 mValueD = 0;
   F32 mValueE = 0.0f;
   F32 mValueF = 0.0f;
   F32 mValueG = 0.0f;
};
} // namespace Thaumarchs::GameServer
