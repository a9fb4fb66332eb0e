/*
 * Turns precaution results from the wire into console objects that scripts can query. create picks
 * the class for a result type, and read then fills the object, each override calling its parent
 * first because the player id precedes the specific fields. The script methods at the end only
 * return what read stored.
 */
#include "stormgild/gameserver/precautionResult.h"

#include "stormgild/gameserver/networkStream.h"

namespace Thaumarchs::GameServer
{
IMPLEMENT_CONOBJECT(PrecautionResult);
IMPLEMENT_CONOBJECT(ArmyPrecautionResult);
IMPLEMENT_CONOBJECT(AbilityPrecautionResult);
IMPLEMENT_CONOBJECT(EquipmentPrecautionResult);
IMPLEMENT_CONOBJECT(PrecautionTurnResult);

// The caller owns the new object, whose fields are still unread. An unknown type gives null, so
// the result must be tested before read is called on it.
std::unique_ptr<PrecautionResult> PrecautionResult::create(S32 type)
{
   switch (type)
   {
   case Army: return std::make_unique<ArmyPrecautionResult>();
   case AbilityType: return std::make_unique<AbilityPrecautionResult>();
   case Equipment: return std::make_unique<EquipmentPrecautionResult>();
   case Turn: return std::make_unique<PrecautionTurnResult>();
   default: return nullptr;
   }
}

void PrecautionResult::read(NetworkStream& stream)
{
   mPlayerId = stream.readU32();
}

void ArmyPrecautionResult::read(NetworkStream& stream)
{
   Parent::read(stream);
   // The order of this list is the wire order, nine u32 values in a row; moving an entry would put
   // values into the wrong fields without any error.
   for (U32* field : {&mUnitId, &mKilled, &mDisabled, &mDisabledAbilities, &mDisabledEquipment,
                      &mDebuffed1, &mDebuffed2, &mDebuff1, &mDebuff2})
      *field = stream.readU32();
}

// Reads the id and flag that the ability and equipment getters below return under their own names.
void DisablingPrecautionResult::read(NetworkStream& stream)
{
   Parent::read(stream);
   mTargetId = stream.readU32();
   mDisabled = stream.readBool();
}

void PrecautionTurnResult::read(NetworkStream& stream)
{
   Parent::read(stream);
   mPrecautionPoints = stream.readF32();
   mUsedPrecaution = stream.readU32();
}

// --- script methods ----------------------------------------------------------------------

ConsoleMethod(PrecautionResult, getPlayerId, S32, 2, 2, "")
{
   return S32(object->mPlayerId);
}

// Defines one script getter without script arguments: the console's count of 2 covers the method
// name and the object. The field is converted to the script type.
#define THAUM_RESULT_GETTER(className, method, type, field)                                        \
   ConsoleMethod(className, method, type, 2, 2, "")                                                \
   {                                                                                               \
      return type(object->field);                                                                  \
   }
// The S32 getters show a stored U32 above 2147483647 as a negative number.
THAUM_RESULT_GETTER(ArmyPrecautionResult, getUnitId, S32, mUnitId)
THAUM_RESULT_GETTER(ArmyPrecautionResult, getKilled, S32, mKilled)
THAUM_RESULT_GETTER(ArmyPrecautionResult, getDisabled, S32, mDisabled)
THAUM_RESULT_GETTER(ArmyPrecautionResult, getDisabledAbilities, S32, mDisabledAbilities)
THAUM_RESULT_GETTER(ArmyPrecautionResult, getDisabledEquipment, S32, mDisabledEquipment)
THAUM_RESULT_GETTER(ArmyPrecautionResult, getDebuffed1, S32, mDebuffed1)
THAUM_RESULT_GETTER(ArmyPrecautionResult, getDebuffed2, S32, mDebuffed2)
THAUM_RESULT_GETTER(ArmyPrecautionResult, getDebuff1, S32, mDebuff1)
THAUM_RESULT_GETTER(ArmyPrecautionResult, getDebuff2, S32, mDebuff2)
THAUM_RESULT_GETTER(AbilityPrecautionResult, getAbilityId, S32, mTargetId)
THAUM_RESULT_GETTER(AbilityPrecautionResult, isAbilityDisabled, bool, mDisabled)
THAUM_RESULT_GETTER(EquipmentPrecautionResult, getEquipmentId, S32, mTargetId)
THAUM_RESULT_GETTER(EquipmentPrecautionResult, isEquipmentDisabled, bool, mDisabled)
THAUM_RESULT_GETTER(PrecautionTurnResult, getPrecautionPoints, F32, mPrecautionPoints)
THAUM_RESULT_GETTER(PrecautionTurnResult, getUsedPrecaution, S32, mUsedPrecaution)
#undef THAUM_RESULT_GETTER
} // namespace Thaumarchs::GameServer
