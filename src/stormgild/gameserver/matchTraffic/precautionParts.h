// The parts of the game server's match updates that drive the precautions
// phase, the turn-based phase before a battle: its start, each turn's start,
// the status line, and each turn's results. (Bodies after the u32 part
// kind; integers big-endian, flag = 1 byte, true only for 1, string =
// u16 n + n bytes.)
//
//   kind  class                       body
//   12    PrecautionResultMessage     u32 first value, u32 second value, flag
//                                     (kept), u32 n, n x (u8 result type, the
//                                     result record of that type,
//                                     precautionResult.h); a type without a
//                                     record class (not 1, 2, 3 or 5) leaves
//                                     the rest of the body unreadable: the
//                                     frame is dropped
//   19    PrecautionInitMessage       flag (kept), u32 points, u32 points
//                                     maximum, f32 first time, f32 second
//                                     time, u32 n, n x u32 precaution id
//                                     (ids of 0 are dropped)
//   21    PrecautionTurnInitMessage   u32 n, n x target entry, u32 turn time
//                                     in seconds, u8 m taken as signed (0 or
//                                     less: none), m x f32 chance
//         target entry:               u8 kind; only kinds 1 to 4 go on with
//                                     u32 target id, u32 (kept), u32 value;
//                                     an entry of another kind is the byte
//                                     alone and is dropped
//   30    PrecautionStatusMessage     u8 status, string argument, u32 value
#pragma once

#include "console/simObjects/simSet.h"
#include "stormgild/gameserver/match/precautionResult.h"
#include "stormgild/gameserver/matchTraffic/actionDataMessage.h"

#include <memory>
#include <string>
#include <vector>

namespace Thaumarchs::GameServer
{
class PrecautionInitMessage : public ActionDataMessage
{
public:
   void unpack(NetworkStream& stream) override;

   bool mFlag = false;
   U32 mPoints = 0;
   U32 mPointsMaximum = 0;
   F32 mFirstTime = 0.0f;
   F32 mSecondTime = 0.0f;
   // The precautions offered, in wire order.
   std::vector<U32> mPrecautionIds;
};

// One target a precaution of this turn may aim at.
struct PrecautionTarget
{
   enum Kind : U8
   {
      UnitType = 1,
      Ability = 2,
      EquippedItem = 3,
      MetaTarget = 4,
   };

   U32 mTargetId = 0;
   U8 mKind = 0;
   U32 mSecondValue = 0; // kept; unused
   U32 mValue = 0;
};

class PrecautionTurnInitMessage : public ActionDataMessage
{
public:
   void unpack(NetworkStream& stream) override;

   std::vector<PrecautionTarget> mTargets;
   U32 mTurnTime = 0; // seconds
   std::vector<F32> mChances;

private:
   void readTarget(NetworkStream& stream);
};

// A turn's results. They are read on the reader thread; on the main thread
// they are registered into a new registered set (a result the simulation
// refuses is deleted; when the set itself is refused, every result goes).
// The match takes the set over; a set not taken goes with the message, its
// results with it.
class PrecautionResultMessage : public ActionDataMessage
{
public:
   ~PrecautionResultMessage() override;
   void unpack(NetworkStream& stream) override;
   void completeOnMainThread(const Match*) override;

   // The registered set of results, or null.
   SimSet* getResultSet() const { return mResultSet.getObject(); }
   // Hands the set over: the match deletes it and its results from then on.
   SimSet* takeResultSet();
   // Read and not yet registered, in wire order.
   const std::vector<std::unique_ptr<PrecautionResult>>& getPending() const { return mPending; }

   U32 mFirstValue = 0;
   U32 mSecondValue = 0;
   bool mFlag = false;

private:
   std::vector<std::unique_ptr<PrecautionResult>> mPending;
   SimObjectPtr<SimSet> mResultSet;
};

class PrecautionStatusMessage : public ActionDataMessage
{
public:
   // Status codes the precautions screen has a line for.
   enum Status : U8
   {
      YourTurn = 0,
      PressedSkip = 6,
      EnemySkipped = 7,
   };

   void unpack(NetworkStream& stream) override;

   U8 mStatus = 0;
   std::string mArgument;
   U32 mValue = 0;
};
} // namespace Thaumarchs::GameServer
