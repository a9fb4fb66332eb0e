/*
 * Builds precautions by type number, fills them from the game-server stream and works out how
 * likely their effects are. create picks the subclass, whose constructor sets mType; the virtual
 * read then takes the shared fields first and the subclass's probabilities after them. The chance
 * methods each pass one stored probability to chanceOfSuccess, which holds the whole formula. The
 * script methods expose the stored fields and turn type and targeting numbers into words.
 */
#include "stormgild/gameserver/match/precaution.h"

#include "platform/platformString.h"
#include "stormgild/gameserver/wire/networkStream.h"
#include "stormgild/utility/languageParser.h"
#include "stormgild/utility/numberConversion.h"
#include "stormgild/utility/scriptResult.h"

#include <algorithm>
#include <cmath>

namespace Thaumarchs::GameServer
{
IMPLEMENT_CONOBJECT(Precaution);
IMPLEMENT_CONOBJECT(ArmyPrecaution);
IMPLEMENT_CONOBJECT(AbilityPrecaution);
IMPLEMENT_CONOBJECT(EquipmentPrecaution);

namespace
{
// Indexed by type minus 1, so the order has to follow the Type enum.
constexpr const char* kTypeWords[] = {"ARMY", "ABILITY", "EQUIPMENT", "META"};
// Targeting 1 to 3: the word and its phrase key.
constexpr const char* kTargetingWords[][2] = {
    {"TARGETED", "precaution_targeted"},
    {"UNTARGETED", "precaution_untargeted"},
    {"GROUP", "precaution_group"},
};
} // namespace

std::unique_ptr<Precaution> Precaution::create(S32 type)
{
   // Meta has a word but no class, so it ends in the default like an unknown number; the caller
   // has to test for null before calling read.
   switch (type)
   {
   case Army:
      return std::make_unique<ArmyPrecaution>();
   case AbilityType:
      return std::make_unique<AbilityPrecaution>();
   case Equipment:
      return std::make_unique<EquipmentPrecaution>();
   default:
      return nullptr;
   }
}

const char* Precaution::getTypeWord(S32 type)
{
   // Type 3 reads entry 2, "EQUIPMENT". A plain Precaution keeps mType 0 and gets null.
   return type >= Army && type <= Meta ? kTypeWords[type - 1] : nullptr;
}

const char* Precaution::getTargetingWord() const
{
   // read stores the targeting byte unchecked, so the range is tested here, before it becomes an
   // index: 2 reads row 1, "UNTARGETED".
   return mTargeting >= Targeted && mTargeting <= Group ? kTargetingWords[mTargeting - 1][0]
                                                        : nullptr;
}

const char* Precaution::getTargetingPhraseKey() const
{
   return mTargeting >= Targeted && mTargeting <= Group ? kTargetingWords[mTargeting - 1][1]
                                                        : nullptr;
}

void Precaution::read(NetworkStream& stream)
{
   // The record carries no field names, so the order of these reads is the format; moving one
   // would shift every value after it.
   mPrecId = stream.readU32();
   mName = stream.readString();
   mCost = stream.readF32();
   mPower = stream.readF32();
   mPercentCost = stream.readBool();
   mTargeting = stream.readU8();
   mIcon = stream.readString();
   mDescription = stream.readString();
}

// A target without value (0 or below) cannot be hit: its power ratio would
// be infinite or turned round. Values the server sends out of range (not a
// number, infinite) give no chance rather than a NaN on the screens.
F32 Precaution::chanceOfSuccess(F32 probability, F32 a, F32 b, F32 c) const
{
   // Written as negated comparisons because a NaN fails every comparison: !(NaN > 0) is true and
   // returns 0, whereas NaN <= 0 would let it through. It also keeps the division below from
   // meeting a zero.
   if (!(probability > 0.0f) || !(c > 0.0f))
      return 0.0f;
   // With probability 80, power 50, a 20 and c 100, the power ratio is 0.5, so half of a is taken
   // off: 80 - 10 = 70, giving 0.7. A power above c makes the bracket negative and raises the
   // chance instead: power 200 gives 80 + 20 = 100, so 1.
   F32 x = (probability - (1.0f - mPower / c) * a) * 0.01f;
   // The cap lowers the result and never raises it: with b 0.005 the 0.7 above becomes 80 * 0.005
   // = 0.4. A b of 0 or below means no cap.
   if (b > 0.0f && probability * b < x)
      x = probability * b;
   // The finite test has to come before the clamp, which would turn infinity into a certain 1 and
   // hand a NaN through.
   return std::isfinite(x) ? std::clamp(x, 0.0f, 1.0f) : 0.0f;
}

void ArmyPrecaution::read(NetworkStream& stream)
{
   // The shared fields come first in the record, so the base class has to read before the army's
   // own values.
   Parent::read(stream);
   mKillProbability = stream.readF32();
   mDisableProbability = stream.readF32();
   mDisableAbilityProbability = stream.readF32();
   mDisableEquipmentProbability = stream.readF32();
   // From here each debuff's probability is followed directly by its number, unlike the four
   // probabilities before.
   mDebuff1Probability = stream.readF32();
   mDebuff1 = stream.readU32();
   mDebuff2Probability = stream.readF32();
   mDebuff2 = stream.readU32();
}

F32 ArmyPrecaution::killChance(F32 a, F32 b, F32 c) const
{
   // This and the three methods below differ just in the probability they pass; power comes from
   // the object itself.
   return chanceOfSuccess(mKillProbability, a, b, c);
}
F32 ArmyPrecaution::disableChance(F32 a, F32 b, F32 c) const
{
   return chanceOfSuccess(mDisableProbability, a, b, c);
}
F32 ArmyPrecaution::debuff1Chance(F32 a, F32 b, F32 c) const
{
   return chanceOfSuccess(mDebuff1Probability, a, b, c);
}
F32 ArmyPrecaution::debuff2Chance(F32 a, F32 b, F32 c) const
{
   return chanceOfSuccess(mDebuff2Probability, a, b, c);
}

void DisablingPrecaution::read(NetworkStream& stream)
{
   // Ability and equipment precautions both inherit this read, as their records have the same
   // layout.
   Parent::read(stream);
   mDisableProbability = stream.readF32();
}

F32 DisablingPrecaution::disableChance(F32 a, F32 b, F32 c) const
{
   return chanceOfSuccess(mDisableProbability, a, b, c);
}

// --- script methods ----------------------------------------------------------------------

namespace
{
const char* textOrEmpty(const char* text)
{
   // Script methods return text, so the null of an unknown type or targeting becomes an empty
   // string.
   return text ? text : "";
}
} // namespace

// getPower hands out a whole number, while getCost keeps its fraction.
THAUM_SCRIPT_VALUE(Precaution, getPrecId, S32, object->mPrecId)
THAUM_SCRIPT_TEXT(Precaution, getPrecName, object->mName)
THAUM_SCRIPT_TEXT(Precaution, getPrecautionIcon, object->mIcon)
THAUM_SCRIPT_VALUE(Precaution, getCost, F32, object->mCost)
THAUM_SCRIPT_VALUE(Precaution, getPercentCost, bool, object->mPercentCost)
THAUM_SCRIPT_VALUE(Precaution, getPower, S32, truncateToS32(object->mPower))
THAUM_SCRIPT_VALUE(Precaution, getTypeId, S32, object->mType)
ConsoleMethod(Precaution, getType, const char*, 2, 2, "")
{
   return textOrEmpty(Precaution::getTypeWord(object->mType));
}
ConsoleMethod(Precaution, getTargeted, const char*, 2, 2, "")
{
   return textOrEmpty(object->getTargetingWord());
}
ConsoleMethod(Precaution, getLocalizedTargeted, const char*, 2, 2, "")
{
   // The phrase is looked up only when the targeting has a key; otherwise the script gets an empty
   // string.
   const char* key = object->getTargetingPhraseKey();
   return key ? returnText(LanguageParser::getInstance()->findPhrase(key)) : "";
}

namespace
{
// Precaution::getTypeString(number): a function of the namespace.
const char* precautionTypeString(SimObject*, S32, const char** argv)
{
   // Called on the namespace and not on an object, so the first argument is argv[1], where a
   // method has it in argv[2]. Type 2 gives "ABILITY", type 0 "INVALID".
   const char* word = Precaution::getTypeWord(strToInt(argv[1]));
   return word ? word : "INVALID";
}
ConsoleRegistration gPrecautionTypeString("Precaution", "getTypeString", precautionTypeString, "",
                                          2, 2);
} // namespace

// DisablingPrecaution is not declared as a console class, so getDisableProbability is bound
// separately to both of its subclasses at the end of this list.
THAUM_SCRIPT_VALUE(ArmyPrecaution, getKillProbability, F32, object->mKillProbability)
THAUM_SCRIPT_VALUE(ArmyPrecaution, getDisableProbability, F32, object->mDisableProbability)
THAUM_SCRIPT_VALUE(ArmyPrecaution, getDisableAbilityProbability, F32,
                   object->mDisableAbilityProbability)
THAUM_SCRIPT_VALUE(ArmyPrecaution, getDisableEquipmentProbability, F32,
                   object->mDisableEquipmentProbability)
THAUM_SCRIPT_VALUE(ArmyPrecaution, getDebuff1Probability, F32, object->mDebuff1Probability)
THAUM_SCRIPT_VALUE(ArmyPrecaution, getDebuff2Probability, F32, object->mDebuff2Probability)
THAUM_SCRIPT_VALUE(ArmyPrecaution, getDebuff1, F32, object->mDebuff1)
THAUM_SCRIPT_VALUE(ArmyPrecaution, getDebuff2, F32, object->mDebuff2)
THAUM_SCRIPT_VALUE(AbilityPrecaution, getDisableProbability, F32, object->mDisableProbability)
THAUM_SCRIPT_VALUE(EquipmentPrecaution, getDisableProbability, F32, object->mDisableProbability)
} // namespace Thaumarchs::GameServer
