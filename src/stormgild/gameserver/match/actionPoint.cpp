/*
 * Decodes action points and their activation rules from the game server's stream, and ties each
 * rule's life to that of its point. A record is read strictly in sequence: the common fields
 * first, then an optional rule, then the fields that the type read at the start calls for. Reading
 * registers nothing; a rule waits in mPendingRule until the point's onAdd registers it and moves
 * it to mRule, and onRemove deletes it. Since no field carries a length for skipping it, one read
 * too many or too few shifts everything after it.
 */
#include "stormgild/gameserver/match/actionPoint.h"

#include "stormgild/gameserver/wire/networkStream.h"
#include "stormgild/utility/exception.h"
#include "stormgild/utility/languageParser.h"
#include "stormgild/utility/scriptResult.h"

#include <cmath>
#include <cstdio>

namespace Thaumarchs::GameServer
{
IMPLEMENT_CONOBJECT(ActivationRule);
IMPLEMENT_CONOBJECT(ActionPoint);

// --- activation rules ----------------------------------------------------------------------

void ActivationRule::read(NetworkStream& stream)
{
   mActionPointId = stream.readU32();
   mActivationType = stream.readU32();
   switch (mActivationType)
   {
   case UnitInRange:
   case UnitInRangeWhileActive:
      mRangeType = stream.readU32();
      mRange = stream.readF32();
      // The id is on the wire for this range type alone; reading it for the others would swallow
      // the bytes that follow the rule.
      if (mRangeType == MobFromActionPoint)
         mSpawnedFromId = stream.readU32();
      break;
   case TimeFromStart:
      mTime = stream.readU32();
      break;
   case TimeFromActivation:
      mSpawnedFromId = stream.readU32();
      mTime = stream.readU32();
      break;
   // Any other type has no further fields, so the rule ends after its two leading numbers.
   default:
      break;
   }
}

namespace
{
// The word of a value in a table of names; empty outside it.
template <size_t N> const char* wordOf(const char* const (&words)[N], U32 value)
{
   // The value is unsigned, so one comparison covers the whole range: range type 3 gives
   // "MobFromAP", 4 gives the empty string.
   return value < N ? words[value] : "";
}
// Both tables are indexed by the enum's values, so their order must follow ActivationType and
// RangeType.
constexpr const char* kActivationTypes[] = {"UnitInRange", "TimeFromStart"};
constexpr const char* kRangeTypes[] = {"PlayerUnit", "MobFriendly", "MobHostile", "MobFromAP"};
} // namespace

THAUM_SCRIPT_VALUE(ActivationRule, getActionPointId, S32, object->mActionPointId)
ConsoleMethod(ActivationRule, getActivationType, const char*, 2, 2, "")
{
   return wordOf(kActivationTypes, object->mActivationType);
}
ConsoleMethod(ActivationRule, getRangeType, const char*, 2, 2, "")
{
   return wordOf(kRangeTypes, object->mRangeType);
}
THAUM_SCRIPT_VALUE(ActivationRule, getRange, F32, object->mRange)
THAUM_SCRIPT_VALUE(ActivationRule, getSpawnedFromId, S32, object->mSpawnedFromId)
THAUM_SCRIPT_VALUE(ActivationRule, getTime, S32, object->mTime)

// --- action points -------------------------------------------------------------------------

ActionPoint::ActionPoint() = default;
ActionPoint::~ActionPoint() = default;

void ActionPoint::read(NetworkStream& stream)
{
   // Checked before any member is set, so a record that starts wrongly leaves the point as it was.
   if (stream.readU32() != Magic)
      throw ProtocolException("Action point package is corrupted");
   mType = stream.readU32();
   mActionPointId = stream.readU32();
   mX = stream.readF32();
   mY = stream.readF32();
   mHeightOffset = stream.readF32();
   mName = stream.readString();
   mSplashText = stream.readString();
   mSplashOption = stream.readU8();
   mVoiceText = stream.readString();
   mSpeaker = stream.readU8();
   mSpeakerName = stream.readString();
   readRotationAndScale(stream);
   // Exactly 1 announces a rule; any other number means that none follows. The rule is only held
   // here, because registering it has to wait for the point's own registration.
   if (stream.readU32() == 1)
   {
      mPendingRule = std::make_unique<ActivationRule>();
      mPendingRule->read(stream);
   }
   mShowBuildingOnActivation = stream.readBool();
   // Comes last because these fields close the record; their layout depends on mType, read near
   // the top.
   readTypeFields(stream);
}

// "x y z" texts; numbers that do not parse stay 0. Only the rotation's third
// number counts: the heading, in radians, kept in all three components.
void ActionPoint::readRotationAndScale(NetworkStream& stream)
{
   std::string rotation = stream.readString();
   if (!rotation.empty())
   {
      // Starting from zeros matters because sscanf leaves the numbers it cannot parse untouched.
      // "0 0 90" gives a heading of 90 x pi / 180, about 1.571, while "0 0" gives 0.
      F32 angles[3] = {};
      std::sscanf(rotation.c_str(), "%f %f %f", &angles[0], &angles[1], &angles[2]);
      F32 heading = angles[2] * F32(M_PI) / 180.0f;
      mRotation = Point3F(heading, heading, heading);
   }
   std::string scale = stream.readString();
   if (!scale.empty())
   {
      // Clears the default of 1 first, so a short text such as "2 2" yields 2, 2, 0. An empty text
      // skips this and keeps 1, 1, 1.
      mScale = Point3F(0.0f, 0.0f, 0.0f);
      std::sscanf(scale.c_str(), "%f %f %f", &mScale.x, &mScale.y, &mScale.z);
   }
}

// The aura is read in two halves because several types place their own fields between the radius
// and the last two bytes. Each type that calls this must call readAuraTail later.
void ActionPoint::readAura(NetworkStream& stream)
{
   mAura.mModifierId = stream.readS32();
   mAura.mRadius = stream.readU32();
}

void ActionPoint::readAuraTail(NetworkStream& stream)
{
   mAura.mApplyOn = stream.readU8();
   mAura.mTeam = stream.readU8();
}

void ActionPoint::readShape(NetworkStream& stream)
{
   // Without the flag no string follows at all, not even an empty one, so the read has to be
   // conditional.
   if (stream.readBool())
      mShape = stream.readString();
}

void ActionPoint::readTypeFields(NetworkStream& stream)
{
   switch (mType)
   {
   case MobIteratingSpawnLocation:
      mSpawnInterval = stream.readU32();
      mRemainingSpawns = stream.readU32();
      // Type 1 is laid out as its two spawn fields followed by exactly what type 0 carries.
      [[fallthrough]];
   case MobSpawnLocation:
      readAura(stream);
      readAuraTail(stream);
      break;
   case PlayerSpawnLocation:
      mPlayerId = stream.readU32();
      readAura(stream);
      readAuraTail(stream);
      mMoveCamera = stream.readBool();
      break;
   case FriendlyDestructablePoint:
   case HostileDestructablePoint:
      readShape(stream);
      mMaxDamage = stream.readU32();
      mDefence = stream.readU32();
      readAura(stream);
      // The time limit stands between the two halves of the aura, so these calls cannot be
      // regrouped.
      mTimeLimit = stream.readU32();
      readAuraTail(stream);
      break;
   case CapturePoint:
      readShape(stream);
      readAura(stream);
      mTimeLimit = stream.readU32();
      mCaptureValue = stream.readU32();
      readAuraTail(stream);
      break;
   case Waypoint:
   case LootPickupPoint:
      readShape(stream);
      readAura(stream);
      readAuraTail(stream);
      break;
   case HospitalLocation:
      readShape(stream);
      readAura(stream);
      mHospitalTeam = stream.readU32();
      readAuraTail(stream);
      break;
   case TacticalLocation:
   case VictoryLocation:
      readAura(stream);
      mCaptureTime = stream.readU32();
      readAuraTail(stream);
      // The two location types differ only here: a victory location's record ends with the aura,
      // and reading offsets for it would eat into the next record.
      if (mType == TacticalLocation)
      {
         mRallyOffsetX = stream.readF32();
         mRallyOffsetY = stream.readF32();
      }
      break;
   case Stronghold:
      mPlayerId = stream.readU32();
      readAura(stream);
      readAuraTail(stream);
      mRallyOffsetX = stream.readF32();
      mRallyOffsetY = stream.readF32();
      break;
   case TimedCivilianSpawnLocation:
      mCivilianInterval = stream.readU32();
      mCivilianCount = stream.readU32();
      break;
   case Dialog:
      mDialogHeading = stream.readString();
      mButtonText = stream.readString();
      break;
   default:
      break;
   }
}

// The rule joins the simulation with its point; one the simulation refuses
// is dropped.
bool ActionPoint::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // On success the simulation owns the rule, so release gives up the pointer without deleting it.
   // On refusal it stays in mPendingRule for the reset below to destroy.
   if (mPendingRule && mPendingRule->registerObject())
      mRule = mPendingRule.release();
   mPendingRule.reset();
   return true;
}

void ActionPoint::onRemove()
{
   // mRule is a SimObjectPtr, which becomes null if the rule is deleted by other means first, so
   // the rule is not deleted twice.
   if (ActivationRule* rule = mRule)
      rule->deleteObject();
   Parent::onRemove();
}

ActivationRule* ActionPoint::getActivationRule() const
{
   // Before registration this returns the rule still held by the point, afterwards the registered
   // one, so callers can ask at either stage.
   return mRule ? mRule.getObject() : mPendingRule.get();
}

std::string ActionPoint::getSpeakerText() const
{
   switch (mSpeaker)
   {
   case NoSpeaker:
      return "None";
   case ThaumarchSpeaker:
      return "Thaumarch";
   case CaptainSpeaker:
      return "Captain";
   case NamedSpeaker:
      return mSpeakerName;
   case CivilianSpeaker:
      return "Civilian";
   default:
      return "";
   }
}

std::string ActionPoint::getButtonText() const
{
   // The fallback phrase is looked up on each call and not stored, so it follows a change of
   // language.
   return mButtonText.empty() ? LanguageParser::getInstance()->findPhrase("gui_ok") : mButtonText;
}
} // namespace Thaumarchs::GameServer
