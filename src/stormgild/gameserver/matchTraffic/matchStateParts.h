// The client's match parts (MatchStateMessage, matchStateMessage.h): the
// reports of the battle's objects and the requests of the match and its
// screens. Each class takes its field values at construction and knows its
// state kind. Bodies after the u32 state kind (integers big-endian, f32 the
// IEEE bits as a u32):
//
//   kind  class                              body
//    0    ActivationStateChangedMessage      u32 action point id, u32 reason,
//                                            u32 squad id (0: none)
//    2    MatchAssemblySetup                 u32 n, n x (u32 wave index,
//                                            u32 unit type id), u32 0
//    3    PveRequestReinforcementsMessage    u32 request value, u32 action
//                                            point id
//    4    PveSurrenderMessage                -
//    5    BuildingStateChangedMessage        u32 action point id, u32 squad
//                                            id, u32 building state
//    6    TimeHasExceededMessage             u32 action point id
//    7    LootPickedUpMessage                u32 action point id, u32 loot
//                                            value
//    8    UnitEnterHospitalMessage           u32 squad id
//    9    PrecautionRequestMessage           u32 precaution id, u32 target id
//                                            (0 and 0: the player passes)
//   10    WaveSpawnRequestMessage            u32 wave
//   11    LeaderSpawnRequestMessage          u32 leader, u32 action point id
//   12    UnitKilledMessage                  u32 cause; unless 0: u32 unit
//                                            id, u32 squad id, f32 x, f32 y,
//                                            then cause 1: u32 killer unit,
//                                            u32 killer squad; cause 2: u32
//                                            killer squad, u32 ability id;
//                                            cause 3: u32 modifier id
//   13    StrategicLocationStateMessage      u32 action point id, u32 state,
//                                            i32 squad id (-1 with state 1)
//   14    UnitReviveRequest                  three maps, each u32 n and n x
//                                            (u32 key, u32 value), keys
//                                            ascending
//   15    MatchStartRequest                  -
//   16    PlayerReadyMessage                 -
//   18    RequestSummonMessage               i32 caster squad id, f32 x, y, z,
//                                            u32 ability id, u32 caster team
//   19    RequestResurrectMessage            i32 caster squad id (-1: none),
//                                            u32 target squad id, u32 ability
//   20    MindControlRequest                 i32 caster squad id (-1: none),
//                                            u32 target squad id, u32 modifier
//   21    StrategicLocationUpgradeRequest    u32 action point id, u32 upgrade
//   22    StrategicLocationCancelRequest     u32 action point id, u32 action
//   23    PeerTimeout                        -
//
// Reports the game server could not place are never built: a kill report of
// a unit without a squad and a summon request without a caster squad or
// commander give no part, with a log line, instead of a report naming a
// squad that is not there.
#pragma once

#include "stormgild/gameserver/matchTraffic/actionDataMessage.h"

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace Thaumarchs::GameServer
{
// A client part of Fields u32 fields and the state kind Kind.
template <U32 Kind, size_t Fields>
class StateFieldsPart : public U32FieldsPart<Fields>
{
public:
   static constexpr U32 StateKind = Kind;
   using U32FieldsPart<Fields>::U32FieldsPart;
};

// A client part without a body.
template <U32 Kind>
class EmptyStatePart : public EmptyPart
{
public:
   static constexpr U32 StateKind = Kind;
};

// The squad id a request names when there is no squad.
constexpr S32 NoSquad = -1;

// --- action points and buildings -------------------------------------------------------

class ActivationStateChangedMessage : public StateFieldsPart<0, 3>
{
public:
   // Why the activation rule fired.
   enum Reason : U32
   {
      UnitInRange = 1,
      TimeFromStart = 2,
      OtherActiveLongEnough = 3,
      DialogAcknowledged = 4,
      UnitInRangeWhileActive = 5,
   };
   ActivationStateChangedMessage(U32 actionPointId, U32 reason, U32 squadId)
      : StateFieldsPart(actionPointId, reason, squadId)
   {
   }
};

class PveRequestReinforcementsMessage : public StateFieldsPart<3, 2>
{
public:
   PveRequestReinforcementsMessage(U32 requestValue, U32 actionPointId)
      : StateFieldsPart(requestValue, actionPointId)
   {
   }
};

class BuildingStateChangedMessage : public StateFieldsPart<5, 3>
{
public:
   enum State : U32
   {
      Destroyed = 0,
      Captured = 1,
   };
   BuildingStateChangedMessage(U32 actionPointId, U32 squadId, U32 buildingState)
      : StateFieldsPart(actionPointId, squadId, buildingState)
   {
   }
};

class TimeHasExceededMessage : public StateFieldsPart<6, 1>
{
public:
   explicit TimeHasExceededMessage(U32 actionPointId) : StateFieldsPart(actionPointId) {}
};

class LootPickedUpMessage : public StateFieldsPart<7, 2>
{
public:
   LootPickedUpMessage(U32 actionPointId, U32 lootValue) : StateFieldsPart(actionPointId, lootValue)
   {
   }
};

class UnitEnterHospitalMessage : public StateFieldsPart<8, 1>
{
public:
   explicit UnitEnterHospitalMessage(U32 squadId) : StateFieldsPart(squadId) {}
};

class StrategicLocationStateMessage : public StateFieldsPart<13, 3>
{
public:
   enum State : U32
   {
      Lost = 1,
      Captured = 2,
   };
   StrategicLocationStateMessage(U32 actionPointId, U32 state, S32 squadId)
      : StateFieldsPart(actionPointId, state, squadId)
   {
   }
};

class StrategicLocationUpgradeRequest : public StateFieldsPart<21, 2>
{
public:
   StrategicLocationUpgradeRequest(U32 actionPointId, U32 upgradeId)
      : StateFieldsPart(actionPointId, upgradeId)
   {
   }
};

class StrategicLocationCancelRequest : public StateFieldsPart<22, 2>
{
public:
   StrategicLocationCancelRequest(U32 actionPointId, U32 actionId)
      : StateFieldsPart(actionPointId, actionId)
   {
   }
};

// --- the match's phases ------------------------------------------------------------------

// The units of the local player's waves, one (wave index, unit type id) pair
// per unit.
class MatchAssemblySetup : public ActionDataMessage
{
public:
   static constexpr U32 StateKind = 2;

   // Adds a wave's units: its unit types in ascending id order, each as many
   // times as the wave holds of it. Logs "Wave %u has %u units".
   void addWave(U32 waveIndex, const std::map<U32, U32>& unitCounts);

   void pack(BufferStream& body) const override;
   U32 getSizeFigure() const override { return U32(8 * mAssignments.size() + 8); }

   std::vector<std::pair<U32, U32>> mAssignments;
};

class PveSurrenderMessage : public EmptyStatePart<4>
{
};

class PrecautionRequestMessage : public StateFieldsPart<9, 2>
{
public:
   PrecautionRequestMessage(U32 precautionId, U32 targetId)
      : StateFieldsPart(precautionId, targetId)
   {
   }
};

class WaveSpawnRequestMessage : public StateFieldsPart<10, 1>
{
public:
   explicit WaveSpawnRequestMessage(U32 wave) : StateFieldsPart(wave) {}
};

class LeaderSpawnRequestMessage : public StateFieldsPart<11, 2>
{
public:
   LeaderSpawnRequestMessage(U32 leader, U32 actionPointId) : StateFieldsPart(leader, actionPointId)
   {
   }
};

// Three maps of the player's revive choices (the results screen's), copied
// at construction.
class UnitReviveRequest : public ActionDataMessage
{
public:
   static constexpr U32 StateKind = 14;
   using Choices = std::map<U32, U32>;

   UnitReviveRequest(Choices first, Choices second, Choices third)
      : mChoices{std::move(first), std::move(second), std::move(third)}
   {
   }
   void pack(BufferStream& body) const override;
   U32 getSizeFigure() const override;

private:
   Choices mChoices[3];
};

class MatchStartRequest : public EmptyStatePart<15>
{
};

class PlayerReadyMessage : public EmptyStatePart<16>
{
};

class PeerTimeout : public EmptyStatePart<23>
{
};

// --- units and squads ---------------------------------------------------------------------

// A unit's death. Each builder is one way to die; the report is built only
// when the unit (and, where named, the killer) belongs to a squad, and a
// report built logs "Sending UnitKilledMessage message to gameserver".
class UnitKilledMessage : public ActionDataMessage
{
public:
   static constexpr U32 StateKind = 12;
   enum Cause : U32
   {
      NoCause = 0, // the report ends after the cause
      KilledByUnit = 1,
      KilledByAbility = 2,
      KilledByModifier = 3,
      Killed = 4,
      MobDied = 5,
   };

   // A unit as a report names it.
   struct Unit
   {
      U32 mUnitId = 0;
      std::optional<U32> mSquadId; // none: the unit belongs to no squad
      F32 mX = 0.0f;
      F32 mY = 0.0f;
   };

   // A report of cause 0.
   UnitKilledMessage() = default;

   // Null, with a log line, when the conditions of the cause fail: killed
   // by a unit needs both units in squads; by an ability, the dead unit in a
   // squad, a killer squad and an ability id above 0; by a modifier, the
   // dead unit in a squad and a modifier id above 0; killed and mob died,
   // the dead unit in a squad.
   static std::optional<UnitKilledMessage> killedByUnit(const Unit& dead, const Unit& killer);
   static std::optional<UnitKilledMessage> killedByAbility(const Unit& dead,
                                                           std::optional<U32> killerSquadId,
                                                           S32 abilityId);
   static std::optional<UnitKilledMessage> killedByModifier(const Unit& dead, S32 modifierId);
   static std::optional<UnitKilledMessage> killed(const Unit& dead);
   static std::optional<UnitKilledMessage> mobDied(const Unit& dead);

   void pack(BufferStream& body) const override;
   U32 getSizeFigure() const override;

   Cause getCause() const { return mCause; }

private:
   UnitKilledMessage(Cause cause, const Unit& dead, U32 first = 0, U32 second = 0);
   static bool inSquad(const Unit& dead);

   Cause mCause = NoCause;
   U32 mUnitId = 0;
   U32 mSquadId = 0;
   F32 mX = 0.0f;
   F32 mY = 0.0f;
   U32 mFirst = 0;  // killer unit, killer squad or modifier id
   U32 mSecond = 0; // killer squad or ability id
};

// A summon of the caster squad's ability at a point.
class RequestSummonMessage : public ActionDataMessage
{
public:
   static constexpr U32 StateKind = 18;

   // Null, with a log line, without a caster squad or without its
   // commander's team (the squad has no commander).
   static std::optional<RequestSummonMessage> make(std::optional<U32> casterSquadId,
                                                   std::optional<U32> commanderTeam, F32 x, F32 y,
                                                   F32 z, U32 abilityId);

   void pack(BufferStream& body) const override;
   U32 getSizeFigure() const override { return 24; }

private:
   RequestSummonMessage() = default;

   U32 mCasterSquadId = 0;
   F32 mX = 0.0f;
   F32 mY = 0.0f;
   F32 mZ = 0.0f;
   U32 mAbilityId = 0;
   U32 mCasterTeam = 0;
};

class RequestResurrectMessage : public StateFieldsPart<19, 3>
{
public:
   RequestResurrectMessage(S32 casterSquadId, U32 targetSquadId, U32 abilityId)
      : StateFieldsPart(casterSquadId, targetSquadId, abilityId)
   {
   }
};

class MindControlRequest : public StateFieldsPart<20, 3>
{
public:
   MindControlRequest(S32 casterSquadId, U32 targetSquadId, U32 modifierId)
      : StateFieldsPart(casterSquadId, targetSquadId, modifierId)
   {
   }
};
} // namespace Thaumarchs::GameServer
