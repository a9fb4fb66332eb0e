/*
 * Holds one ability record: unpack reads it from the wire, and the rest answers questions about it
 * for game code and scripts. Range and team checks work from the stored range and flags. Modifiers
 * arrive as ids only and become objects either on demand through getModifier or all at once
 * through resolveModifiers, both filling the same slots. getScriptName ties the ability to a
 * script function of its own, with a shared fallback name.
 */
#include "stormgild/gameserver/records/ability.h"

#include "console/consoleInternal.h"
#include "core/stringTable.h"
#include "stormgild/gameserver/army/legacyDataLookupInterface.h"
#include "stormgild/gameserver/records/modifier.h"
#include "stormgild/gameserver/wire/networkStream.h"
#include "stormgild/utility/numberConversion.h"
#include "stormgild/utility/scriptResult.h"

#include <algorithm>

namespace Thaumarchs::GameServer
{
IMPLEMENT_CONOBJECT(Ability);

namespace
{
// True when a script defined the function nsName::name. Looks the names up
// without interning them: a text never interned names no function.
bool isScriptFunction(const char* nsName, const std::string& name)
{
   StringTableEntry space = StringTable::lookup(nsName);
   StringTableEntry function = StringTable::lookup(name.c_str());
   if (!space || !function)
      return false;
   for (Namespace* ns = Namespace::getNamespaceList(); ns; ns = ns->mNext)
      if (ns->mName == space && !ns->mPackage)
      {
         NamespaceEntry* entry = ns->lookup(function);
         // The lookup also finds functions inherited from parent namespaces, so the entry's own
         // namespace must match too.
         return entry && entry->mNamespace->mName == space;
      }
   return false;
}
} // namespace

// The reads follow the wire order and must not be rearranged, as each one starts where the last
// ended.
void Ability::unpack(NetworkStream& stream)
{
   mAbilityId = stream.readU32();
   mName = stream.readString();
   mIcon = stream.readString();
   mCastEffect = stream.readString();
   mCastAnimation = stream.readS32();
   mProjectile = stream.readString();
   mFlags = stream.readU32();
   mReuseTime = stream.readF32();
   for (U32& id : mModifierIds)
      id = stream.readU32();
   mHealth = stream.readF32();
   mHealthType = char(stream.readU8());
   // An amount helps above 0, a factor above 1: a factor of 1.2 is beneficial, 0.8 is not. The
   // flag is only ever set here, not cleared.
   if ((mHealthType == HealthAmount && mHealth > 0.0f) ||
       (mHealthType == HealthFactor && mHealth > 1.0f))
      mBeneficial = true;
   mCursor = stream.readString();
   mHitEffect = stream.readString();
   mRange = stream.readF32();
   mRadius = stream.readF32();
   mDuration = stream.readS32();
   mThreat = stream.readS32();
   mTargetThreat = stream.readS32();
   mArmorPiercing = stream.readU8() != 0;
   mSoundProfile = stream.readString();
   std::string shortcut = stream.readString();
   // Only the first character counts; 0 stands for no shortcut.
   mShortcut = shortcut.empty() ? 0 : shortcut[0];
   mDescription = stream.readString();
   mValue = stream.readS32();
}

S32 Ability::getReuseTimeMs() const
{
   return truncateToS32(mReuseTime);
}

S32 Ability::getReuseSeconds() const
{
   // The stored time is in milliseconds and the fraction is cut off, so 2999 gives 2.
   return truncateToS32(F64(mReuseTime) / 1000.0);
}

std::string Ability::getText() const
{
   return "[" + mName + "]";
}

bool Ability::inRange(std::span<const Point3F> unitPositions, const Point3F& point,
                      const std::function<bool()>& crossesMap) const
{
   // This is a squared distance, equal to 10000 units. With no unit positions it stays as it is,
   // so only a range of at least 10000 passes.
   F32 nearest = 1.0e8f;
   for (const Point3F& unit : unitPositions)
   {
      F32 dx = unit.x - point.x;
      F32 dy = unit.y - point.y;
      nearest = std::min(nearest, dx * dx + dy * dy);
   }
   // Comparing squares avoids a root, and the limit itself is in range: range 5 with a unit 3 and
   // 4 away gives 25 < 25, which is false. Height is ignored.
   if (mRange * mRange < nearest)
      return false;
   // crossesMap runs only for a charging ability that is already in range; an empty function
   // counts as no crossing.
   return !(hasFlag(SquadCharging) && crossesMap && crossesMap());
}

bool Ability::teamCheck(S32 teamA, S32 teamB) const
{
   bool friendly = hasFlag(Friendly);
   bool hostile = hasFlag(Hostile);
   if (friendly && !hostile)
      return teamA == teamB;
   if (hostile && !friendly)
      return teamA != teamB;
   // With both flags set, or neither, any pair of teams is accepted.
   return true;
}

std::string Ability::getScriptName() const
{
   // Works on a copy, as mName keeps its spaces: "Fire Ball" becomes "Fire_Ball", which is
   // returned only if Abilities defines a function of that name.
   std::string name = mName;
   for (char& c : name)
      if (c == ' ')
         c = '_';
   return isScriptFunction("Abilities", name) ? name : "Default";
}

// --- modifiers ---------------------------------------------------------------------------

std::shared_ptr<Modifier> Ability::getModifier(U32 slot)
{
   if (slot >= ModifierSlots || mModifierIds[slot] == 0)
      return nullptr;
   // A found modifier is kept for later calls. While the slot is still null, as when there is no
   // current lookup, the next call tries again.
   if (!mModifiers[slot])
      if (LegacyDataLookupInterface* lookup = getCurrentLookup())
         mModifiers[slot] = lookup->findModifier(S32(mModifierIds[slot]));
   return mModifiers[slot];
}

// Refills every slot from the given lookup, replacing modifiers cached earlier and emptying slots
// whose id is 0.
void Ability::resolveModifiers(const LegacyDataLookupInterface& lookup)
{
   for (U32 slot = 0; slot < ModifierSlots; ++slot)
      mModifiers[slot] = mModifierIds[slot] ? lookup.findModifier(S32(mModifierIds[slot])) : nullptr;
}

const std::shared_ptr<Modifier>& Ability::getResolvedModifier(U32 slot) const
{
   // Static, so the reference returned for a slot out of range stays valid. Unlike getModifier,
   // this never looks anything up; an unresolved slot gives null.
   static const std::shared_ptr<Modifier> none;
   return slot < ModifierSlots ? mModifiers[slot] : none;
}

// --- script methods ----------------------------------------------------------------------------

namespace
{
std::string characterText(char c)
{
   // A zero character becomes an empty string, not a string holding a zero byte.
   return c ? std::string(1, c) : std::string();
}
} // namespace

// Units differ between these getters: reuseTime gives milliseconds, getCooldown whole seconds as
// text, and getDuration fractional seconds, so 2500 becomes 2.5. isSelfAbility and isActive are
// negations, true when RequiresTarget or Passive is not set.
THAUM_SCRIPT_VALUE(Ability, getAbilityId, S32, S32(object->getAbilityId()))
THAUM_SCRIPT_TEXT(Ability, getAbilityName, object->getAbilityName())
THAUM_SCRIPT_TEXT(Ability, getIcon, object->getIcon())
THAUM_SCRIPT_TEXT(Ability, getText, object->getText())
THAUM_SCRIPT_TEXT(Ability, getCastEffect, object->getCastEffect())
THAUM_SCRIPT_TEXT(Ability, getProjectile, object->getProjectile())
THAUM_SCRIPT_VALUE(Ability, getCastAnimation, S32, object->getCastAnimation())
THAUM_SCRIPT_TEXT(Ability, getHitEffect, object->getHitEffect())
THAUM_SCRIPT_TEXT(Ability, getCursor, object->getCursor())
THAUM_SCRIPT_TEXT(Ability, getDescription, object->getDescription())
THAUM_SCRIPT_TEXT(Ability, getHealthType, characterText(object->getHealthType()))
THAUM_SCRIPT_TEXT(Ability, getShortcut, characterText(object->getShortcut()))
THAUM_SCRIPT_TEXT(Ability, getCooldown, std::to_string(object->getReuseSeconds()) + " sec")
THAUM_SCRIPT_VALUE(Ability, reuseTime, S32, object->getReuseTimeMs())
THAUM_SCRIPT_VALUE(Ability, getDuration, F32, F32(object->getDuration()) * 0.001f)
THAUM_SCRIPT_VALUE(Ability, getHealth, F32, object->getHealth())
THAUM_SCRIPT_VALUE(Ability, getRange, F32, object->getRange())
THAUM_SCRIPT_VALUE(Ability, getRadius, F32, object->getRadius())
THAUM_SCRIPT_VALUE(Ability, getThreat, S32, object->getThreat())
THAUM_SCRIPT_VALUE(Ability, getValue, S32, object->getValue())

THAUM_SCRIPT_VALUE(Ability, isFriendly, bool, object->hasFlag(Ability::Friendly))
THAUM_SCRIPT_VALUE(Ability, isHostile, bool, object->hasFlag(Ability::Hostile))
THAUM_SCRIPT_VALUE(Ability, requiresTarget, bool, object->hasFlag(Ability::RequiresTarget))
THAUM_SCRIPT_VALUE(Ability, isSelfAbility, bool, !object->hasFlag(Ability::RequiresTarget))
THAUM_SCRIPT_VALUE(Ability, isActive, bool, !object->hasFlag(Ability::Passive))
THAUM_SCRIPT_VALUE(Ability, isAutoCast, bool, object->hasFlag(Ability::AutoCast))
THAUM_SCRIPT_VALUE(Ability, isTeleport, bool, object->hasFlag(Ability::Teleport))
THAUM_SCRIPT_VALUE(Ability, isAreaEffect, bool, object->hasFlag(Ability::AreaEffect))
THAUM_SCRIPT_VALUE(Ability, isDispelAbility, bool, object->hasFlag(Ability::Dispel))
THAUM_SCRIPT_VALUE(Ability, isSquadCharging, bool, object->hasFlag(Ability::SquadCharging))
THAUM_SCRIPT_VALUE(Ability, isTargetInRange, bool, object->hasFlag(Ability::TargetInRange))
THAUM_SCRIPT_VALUE(Ability, isResurrect, bool, object->hasFlag(Ability::Resurrect))
THAUM_SCRIPT_VALUE(Ability, isSummon, bool, object->hasFlag(Ability::Summon))
} // namespace Thaumarchs::GameServer
