// Precaution: one precaution of the pre-battle precautions phase, as the
// match data offers it: a name, a cost in precaution points, a power, how it
// targets, and by kind what it may do to the enemy's army (ArmyPrecaution),
// abilities (AbilityPrecaution) or equipment (EquipmentPrecaution). The
// precautions screens read them and show each effect's chance of success.
//
// Record on the game-server stream, after the type byte that picks the
// class (integers big-endian, f32 the IEEE bits as a u32, string = u16 n +
// n bytes, flag = 1 byte, true only for 1):
//   u32 precaution id   string name   f32 cost   f32 power
//   flag percent cost   u8 targeting   string icon   string description
//   army (type 1):         f32 kill, disable, disable ability, disable
//                          equipment, debuff 1 probability, u32 debuff 1,
//                          f32 debuff 2 probability, u32 debuff 2
//   ability, equipment (2, 3): f32 disable probability
// Probabilities are percentages.
//
// read touches nothing beyond the object (the reader thread fills
// unregistered precautions); the rest is main thread only.
#pragma once

#include "console/simObjects/simObject.h"

#include <memory>
#include <string>

namespace Thaumarchs::GameServer
{
class NetworkStream;

class Precaution : public SimObject
{
public:
   typedef SimObject Parent;
   DECLARE_CONOBJECT(Precaution);

   enum Type : S32
   {
      Army = 1,
      AbilityType = 2,
      Equipment = 3,
      Meta = 4, // named, but no precaution is of it
   };
   enum Targeting : U8
   {
      Targeted = 1,
      Untargeted = 2,
      Group = 3,
   };

   // A new precaution of a type (Army, AbilityType, Equipment); null for
   // any other.
   static std::unique_ptr<Precaution> create(S32 type);
   // "ARMY", "ABILITY", "EQUIPMENT", "META" for 1 to 4; null otherwise.
   static const char* getTypeWord(S32 type);

   virtual void read(NetworkStream& stream);

   // The chance (0 to 1) of an effect of probability P (a percentage) with
   // this precaution's power W, given the screen's values a and b (b already
   // divided by 100) and the target's value c:
   //   x = (P - (1 - W / c) * a) / 100, at most P * b when b > 0, in 0..1.
   // No probability, a target value of 0 or below, or a result that is not
   // a finite number gives 0.
   F32 chanceOfSuccess(F32 probability, F32 a, F32 b, F32 c) const;

   // The targeting word ("TARGETED", ...) and its phrase key; null outside
   // 1 to 3.
   const char* getTargetingWord() const;
   const char* getTargetingPhraseKey() const;

   U32 mPrecId = 0;
   std::string mName;
   std::string mIcon;
   F32 mCost = 0.0f;
   F32 mPower = 0.0f;
   bool mPercentCost = false;
   U8 mTargeting = 0;
   S32 mType = 0;
   std::string mDescription;
};

class ArmyPrecaution : public Precaution
{
public:
   typedef Precaution Parent;
   DECLARE_CONOBJECT(ArmyPrecaution);

   ArmyPrecaution() { mType = Army; }
   void read(NetworkStream& stream) override;

   F32 killChance(F32 a, F32 b, F32 c) const;
   F32 disableChance(F32 a, F32 b, F32 c) const;
   F32 debuff1Chance(F32 a, F32 b, F32 c) const;
   F32 debuff2Chance(F32 a, F32 b, F32 c) const;

   F32 mKillProbability = 0.0f;
   F32 mDisableProbability = 0.0f;
   F32 mDisableAbilityProbability = 0.0f;
   F32 mDisableEquipmentProbability = 0.0f;
   F32 mDebuff1Probability = 0.0f;
   U32 mDebuff1 = 0;
   F32 mDebuff2Probability = 0.0f;
   U32 mDebuff2 = 0;
};

// The ability and the equipment precaution: one disable probability.
class DisablingPrecaution : public Precaution
{
public:
   typedef Precaution Parent;

   void read(NetworkStream& stream) override;
   F32 disableChance(F32 a, F32 b, F32 c) const;

   F32 mDisableProbability = 0.0f;
};

class AbilityPrecaution : public DisablingPrecaution
{
public:
   typedef DisablingPrecaution Parent;
   DECLARE_CONOBJECT(AbilityPrecaution);
   AbilityPrecaution() { mType = AbilityType; }
};

class EquipmentPrecaution : public DisablingPrecaution
{
public:
   typedef DisablingPrecaution Parent;
   DECLARE_CONOBJECT(EquipmentPrecaution);
   EquipmentPrecaution() { mType = Equipment; }
};
} // namespace Thaumarchs::GameServer
