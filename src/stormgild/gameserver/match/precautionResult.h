// PrecautionResult: what the game server reports after each turn of the
// precautions phase, per kind: the effect of an army precaution on a unit,
// of an ability or an equipment precaution, and the turn's result (points
// left, the precaution used). The match-update part of the precaution
// results carries them; the precautions screens read them.
//
// Record on the game-server stream, after the type byte that picks the
// class (integers big-endian, f32 the IEEE bits as a u32, flag = 1 byte,
// true only for 1); every kind starts with u32 player id:
//   army (1):      u32 unit id, killed, disabled, disabled abilities,
//                  disabled equipment, debuffed 1, debuffed 2, debuff 1,
//                  debuff 2
//   ability (2):   u32 ability id, flag disabled
//   equipment (3): u32 equipment id, flag disabled
//   turn (5):      f32 precaution points, u32 used precaution
//
// read touches nothing beyond the object (the reader thread fills
// unregistered results); the rest is main thread only.
#pragma once

#include "console/simObjects/simObject.h"

#include <memory>

namespace Thaumarchs::GameServer
{
class NetworkStream;

class PrecautionResult : public SimObject
{
public:
   typedef SimObject Parent;
   DECLARE_CONOBJECT(PrecautionResult);

   enum Type : S32
   {
      Army = 1,
      AbilityType = 2,
      Equipment = 3,
      Turn = 5,
   };

   // A new result of a type (1, 2, 3, 5); null for any other.
   static std::unique_ptr<PrecautionResult> create(S32 type);

   virtual void read(NetworkStream& stream);

   S32 mType = 0; // 0 for a result made by script
   U32 mPlayerId = 0;
};

class ArmyPrecautionResult : public PrecautionResult
{
public:
   typedef PrecautionResult Parent;
   DECLARE_CONOBJECT(ArmyPrecautionResult);

   ArmyPrecautionResult() { mType = Army; }
   void read(NetworkStream& stream) override;

   U32 mUnitId = 0;
   U32 mKilled = 0;
   U32 mDisabled = 0;
   U32 mDisabledAbilities = 0;
   U32 mDisabledEquipment = 0;
   U32 mDebuffed1 = 0;
   U32 mDebuffed2 = 0;
   U32 mDebuff1 = 0;
   U32 mDebuff2 = 0;
};

// The ability and the equipment result: what was aimed at, and whether it
// is disabled now.
class DisablingPrecautionResult : public PrecautionResult
{
public:
   typedef PrecautionResult Parent;

   void read(NetworkStream& stream) override;

   U32 mTargetId = 0;
   bool mDisabled = false;
};

class AbilityPrecautionResult : public DisablingPrecautionResult
{
public:
   typedef DisablingPrecautionResult Parent;
   DECLARE_CONOBJECT(AbilityPrecautionResult);
   AbilityPrecautionResult() { mType = AbilityType; }
};

class EquipmentPrecautionResult : public DisablingPrecautionResult
{
public:
   typedef DisablingPrecautionResult Parent;
   DECLARE_CONOBJECT(EquipmentPrecautionResult);
   EquipmentPrecautionResult() { mType = Equipment; }
};

class PrecautionTurnResult : public PrecautionResult
{
public:
   typedef PrecautionResult Parent;
   DECLARE_CONOBJECT(PrecautionTurnResult);

   PrecautionTurnResult() { mType = Turn; }
   void read(NetworkStream& stream) override;

   F32 mPrecautionPoints = 0.0f;
   U32 mUsedPrecaution = 0;
};
} // namespace Thaumarchs::GameServer
