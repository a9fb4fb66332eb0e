/*
 * Turns the results of the precautions phase from stream records into objects that scripts can
 * query. create chooses the class by type number, and the virtual read then fills it, starting
 * with the player id that all kinds share. Ability and equipment results share one reader and one
 * target field, which the script methods expose under different names. Results hold plain values,
 * and nothing here acts on them.
 */
#include "stormgild/gameserver/match/precautionResult.h"

#include "stormgild/gameserver/wire/networkStream.h"
#include "stormgild/utility/scriptResult.h"

namespace Thaumarchs::GameServer
{
IMPLEMENT_CONOBJECT(PrecautionResult);
IMPLEMENT_CONOBJECT(ArmyPrecautionResult);
IMPLEMENT_CONOBJECT(AbilityPrecautionResult);
IMPLEMENT_CONOBJECT(EquipmentPrecautionResult);
IMPLEMENT_CONOBJECT(PrecautionTurnResult);

std::unique_ptr<PrecautionResult> PrecautionResult::create(S32 type)
{
   // The numbers have a gap: 4 is not a result type and gives null like any unknown number, so the
   // caller has to check before reading.
   switch (type)
   {
   case Army:
      return std::make_unique<ArmyPrecautionResult>();
   case AbilityType:
      return std::make_unique<AbilityPrecautionResult>();
   case Equipment:
      return std::make_unique<EquipmentPrecautionResult>();
   case Turn:
      return std::make_unique<PrecautionTurnResult>();
   default:
      return nullptr;
   }
}

void PrecautionResult::read(NetworkStream& stream)
{
   // The other read methods call this first, since each record opens with the player id.
   mPlayerId = stream.readU32();
}

void ArmyPrecautionResult::read(NetworkStream& stream)
{
   Parent::read(stream);
   // The order of this list is the order on the stream, not a free choice. A new field needs its
   // pointer at the place where the record carries it, or the later ones take the wrong values.
   for (U32* field : {&mUnitId, &mKilled, &mDisabled, &mDisabledAbilities, &mDisabledEquipment,
                      &mDebuffed1, &mDebuffed2, &mDebuff1, &mDebuff2})
      *field = stream.readU32();
}

void DisablingPrecautionResult::read(NetworkStream& stream)
{
   Parent::read(stream);
   // An ability id or an equipment id, depending on the subclass that create made; the layout is
   // the same for both.
   mTargetId = stream.readU32();
   mDisabled = stream.readBool();
}

void PrecautionTurnResult::read(NetworkStream& stream)
{
   Parent::read(stream);
   // The points are a float and may have a fraction; the value after them is an integer, so the
   // two reads cannot be swapped.
   mPrecautionPoints = stream.readF32();
   mUsedPrecaution = stream.readU32();
}

// --- script methods ----------------------------------------------------------------------

THAUM_SCRIPT_VALUE(PrecautionResult, getPlayerId, S32, object->mPlayerId)
THAUM_SCRIPT_VALUE(ArmyPrecautionResult, getUnitId, S32, object->mUnitId)
THAUM_SCRIPT_VALUE(ArmyPrecautionResult, getKilled, S32, object->mKilled)
THAUM_SCRIPT_VALUE(ArmyPrecautionResult, getDisabled, S32, object->mDisabled)
THAUM_SCRIPT_VALUE(ArmyPrecautionResult, getDisabledAbilities, S32, object->mDisabledAbilities)
THAUM_SCRIPT_VALUE(ArmyPrecautionResult, getDisabledEquipment, S32, object->mDisabledEquipment)
THAUM_SCRIPT_VALUE(ArmyPrecautionResult, getDebuffed1, S32, object->mDebuffed1)
THAUM_SCRIPT_VALUE(ArmyPrecautionResult, getDebuffed2, S32, object->mDebuffed2)
THAUM_SCRIPT_VALUE(ArmyPrecautionResult, getDebuff1, S32, object->mDebuff1)
THAUM_SCRIPT_VALUE(ArmyPrecautionResult, getDebuff2, S32, object->mDebuff2)
THAUM_SCRIPT_VALUE(AbilityPrecautionResult, getAbilityId, S32, object->mTargetId)
THAUM_SCRIPT_VALUE(AbilityPrecautionResult, isAbilityDisabled, bool, object->mDisabled)
THAUM_SCRIPT_VALUE(EquipmentPrecautionResult, getEquipmentId, S32, object->mTargetId)
THAUM_SCRIPT_VALUE(EquipmentPrecautionResult, isEquipmentDisabled, bool, object->mDisabled)
THAUM_SCRIPT_VALUE(PrecautionTurnResult, getPrecautionPoints, F32, object->mPrecautionPoints)
THAUM_SCRIPT_VALUE(PrecautionTurnResult, getUsedPrecaution, S32, object->mUsedPrecaution)
} // namespace Thaumarchs::GameServer
