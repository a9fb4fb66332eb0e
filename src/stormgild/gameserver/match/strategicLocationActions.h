// StrategicLocationActions::ActionData: one action at an upgradeable
// strategic location (a unit or leader being spawned, an upgrade being
// built), as the strategic-location part of a match update carries it, with
// the name the action panel shows: the portrait of the unit type, or the
// upgrade's name.
//
// Record on the game-server stream (integers big-endian), after the action
// kind byte that picks the class:
//   u32 owner player id   i8 state (1 initiated, 2 completed, 3 canceled,
//   4 queued)   u32 time ms   u32 action id
//   subclasses: u32 subject id (unit type id, leader unit type id or
//   upgrade id)
//
// read only reads; the name is resolved afterwards on the main thread
// (resolveName), where the match and its players live.
#pragma once

#include "platform/types.h"

#include <memory>
#include <string>

namespace Thaumarchs::GameServer
{
class Match;
class NetworkStream;

namespace StrategicLocationActions
{
class ActionData
{
public:
   enum Kind : S32
   {
      Plain = 0,
      UnitSpawn = 1,
      LeaderSpawn = 2,
      Upgrade = 3,
   };
   enum State : S8
   {
      Initiated = 1,
      Completed = 2,
      Canceled = 3,
      Queued = 4,
   };

   // The record class of an action kind (any other kind: a plain action).
   static std::unique_ptr<ActionData> create(S32 kind);

   explicit ActionData(Kind kind = Plain) : mKind(kind) {}
   virtual ~ActionData() = default;

   // Reads one record (with the subject id unless plain); a record cut
   // short throws ProtocolException.
   void read(NetworkStream& stream);
   // Finds the name in the match (null: none); a name that cannot be
   // resolved stays empty. A plain action has none.
   virtual void resolveName(const Match*) {}
   const std::string& getName() const { return mName; }

   Kind mKind;
   U32 mOwnerPlayerId = 0;
   S8 mState = 0;
   U32 mTime = 0;
   U32 mActionId = 0;
   U32 mSubjectId = 0; // subclasses only

protected:
   std::string mName;
};

// A unit of the owner's unit pool being spawned: named by the unit type's
// portrait.
class UnitSpawnData : public ActionData
{
public:
   UnitSpawnData() : ActionData(UnitSpawn) {}
   void resolveName(const Match* match) override;
};

// A leader being spawned: named by its unit type's portrait.
class LeaderSpawnData : public ActionData
{
public:
   LeaderSpawnData() : ActionData(LeaderSpawn) {}
   void resolveName(const Match* match) override;
};

// An upgrade being built: named by the owner's upgrade of that id (id 0:
// none).
class UpgradeData : public ActionData
{
public:
   UpgradeData() : ActionData(Upgrade) {}
   void resolveName(const Match* match) override;
};
} // namespace StrategicLocationActions
} // namespace Thaumarchs::GameServer
