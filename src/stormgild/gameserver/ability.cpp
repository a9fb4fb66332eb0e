/*
 * Fills an ability from the game server's network stream, answers range, team and script-name
 * questions about it, and exposes it to scripts through console methods. unpack has to run first,
 * because the rest works on the members it sets. Modifiers arrive as ids only and become shared
 * objects either one by one on first request or all together from a given lookup; both ways fill
 * the same slots. Most console methods pass a member straight through, and a few convert units or
 * turn a character into text.
 */
#include "stormgild/gameserver/ability.h"

#include "console/consoleInternal.h"
#include "core/stringTable.h"
#include "stormgild/gameserver/legacyDataLookupInterface.h"
#include "stormgild/gameserver/modifier.h"
#include "stormgild/gameserver/networkStream.h"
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
   // Both are interned pointers, which is why the names below can be compared by address.
   StringTableEntry space = StringTable::lookup(nsName);
   StringTableEntry function = StringTable::lookup(name.c_str());
   if (!space || !function)
      return false;
   // Namespaces that belong to a package are skipped, and the first match decides the answer
   // without looking further down the list.
   for (Namespace* ns = Namespace::getNamespaceList(); ns; ns = ns->mNext)
      if (ns->mName == space && !ns->mPackage)
      {
         // The lookup can also find a function inherited from a parent namespace, so the entry's
         // own namespace has to match as well.
         NamespaceEntry* entry = ns->lookup(function);
         return entry && entry->mNamespace->mName == space;
      }
   return false;
}
} // namespace

// Reads the fields in the order they sit in the stream. No field is marked there, so dropping or
// moving one read shifts the values after it; this is why even mUnusedText is read.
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
   // Whether the ability helps its target follows from type and value together: an amount of 25 or
   // a factor of 1.2 sets the flag, a factor of 0.8 does not.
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
   mUnusedText = stream.readString();
   std::string shortcut = stream.readString();
   // Keeps the first character only; 0 stands for no shortcut, and characterText turns it back
   // into an empty text.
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
   // The reuse time is in milliseconds and the fraction is dropped: 2500 gives 2, and 999 gives 0.
   return truncateToS32(F64(mReuseTime) / 1000.0);
}

std::string Ability::getText() const
{
   return "[" + mName + "]";
}

// Compares squared distances in the x-y plane, so height plays no part and no square root is
// needed. One unit close enough is sufficient.
bool Ability::inRange(std::span<const Point3F> unitPositions, const Point3F& point,
                      const std::function<bool()>& crossesMap) const
{
   // This is 10000 squared. With no units it stays as it is, so a range below 10000 then fails.
   F32 nearest = 1.0e8f;
   for (const Point3F& unit : unitPositions)
   {
      F32 dx = unit.x - point.x;
      F32 dy = unit.y - point.y;
      nearest = std::min(nearest, dx * dx + dy * dy);
   }
   // The limit itself still counts as in range: a unit 3 and 4 away on the axes gives 25, which a
   // range of 5 just reaches.
   if (mRange * mRange < nearest)
      return false;
   // The callback runs only for a squad-charging ability that already passed the distance test; an
   // empty callback blocks nothing.
   return !(hasFlag(SquadCharging) && crossesMap && crossesMap());
}

// A single flag restricts the teams: friendly needs equal ones, hostile needs different ones. With
// both flags or neither, any pair passes.
bool Ability::teamCheck(S32 teamA, S32 teamB) const
{
   bool friendly = hasFlag(Friendly);
   bool hostile = hasFlag(Hostile);
   if (friendly && !hostile)
      return teamA == teamB;
   if (hostile && !friendly)
      return teamA != teamB;
   return true;
}

// Spaces become underscores to form a function name, so "Fire Bolt" looks for
// Abilities::Fire_Bolt. Without such a script function the result is "Default".
std::string Ability::getScriptName() const
{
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
   // Looks the modifier up on first use and keeps it. When there is no current lookup or it finds
   // nothing, the slot stays null and the next call tries again.
   if (!mModifiers[slot])
      if (LegacyDataLookupInterface* lookup = getCurrentLookup())
         mModifiers[slot] = lookup->findModifier(S32(mModifierIds[slot]));
   return mModifiers[slot];
}

// Overwrites each slot, including objects getModifier stored earlier; an id of 0 empties its slot.
// Needs the ids, so it belongs after unpack.
void Ability::resolveModifiers(const LegacyDataLookupInterface& lookup)
{
   for (U32 slot = 0; slot < ModifierSlots; ++slot)
      mModifiers[slot] = mModifierIds[slot] ? lookup.findModifier(S32(mModifierIds[slot])) : nullptr;
}

const std::shared_ptr<Modifier>& Ability::getResolvedModifier(U32 slot) const
{
   // The function returns a reference, so a slot out of range needs a null pointer that outlives
   // the call.
   static const std::shared_ptr<Modifier> none;
   return slot < ModifierSlots ? mModifiers[slot] : none;
}

// --- script methods ----------------------------------------------------------------------------

namespace
{
// A zero character must give an empty text, not a string of length one holding a terminator.
std::string characterText(char c)
{
   return c ? std::string(1, c) : std::string();
}
} // namespace

ConsoleMethod(Ability, getAbilityId, S32, 2, 2, "")
{
   return S32(object->getAbilityId());
}
ConsoleMethod(Ability, getAbilityName, const char*, 2, 2, "")
{
   return returnText(object->getAbilityName());
}
ConsoleMethod(Ability, getIcon, const char*, 2, 2, "")
{
   return returnText(object->getIcon());
}
ConsoleMethod(Ability, getText, const char*, 2, 2, "")
{
   return returnText(object->getText());
}
ConsoleMethod(Ability, getCastEffect, const char*, 2, 2, "")
{
   return returnText(object->getCastEffect());
}
ConsoleMethod(Ability, getProjectile, const char*, 2, 2, "")
{
   return returnText(object->getProjectile());
}
ConsoleMethod(Ability, getCastAnimation, S32, 2, 2, "")
{
   return object->getCastAnimation();
}
ConsoleMethod(Ability, getHitEffect, const char*, 2, 2, "")
{
   return returnText(object->getHitEffect());
}
ConsoleMethod(Ability, getCursor, const char*, 2, 2, "")
{
   return returnText(object->getCursor());
}
ConsoleMethod(Ability, getDescription, const char*, 2, 2, "")
{
   return returnText(object->getDescription());
}
ConsoleMethod(Ability, getHealthType, const char*, 2, 2, "")
{
   return returnText(characterText(object->getHealthType()));
}
ConsoleMethod(Ability, getShortcut, const char*, 2, 2, "")
{
   return returnText(characterText(object->getShortcut()));
}
ConsoleMethod(Ability, getCooldown, const char*, 2, 2, "")
{
   return returnText(std::to_string(object->getReuseSeconds()) + " sec");
}
ConsoleMethod(Ability, reuseTime, S32, 2, 2, "")
{
   return object->getReuseTimeMs();
}
// Milliseconds to seconds with the fraction kept, unlike getCooldown: 1500 gives 1.5.
ConsoleMethod(Ability, getDuration, F32, 2, 2, "")
{
   return F32(object->getDuration()) * 0.001f;
}
ConsoleMethod(Ability, getHealth, F32, 2, 2, "")
{
   return object->getHealth();
}
ConsoleMethod(Ability, getRange, F32, 2, 2, "")
{
   return object->getRange();
}
ConsoleMethod(Ability, getRadius, F32, 2, 2, "")
{
   return object->getRadius();
}
ConsoleMethod(Ability, getThreat, S32, 2, 2, "")
{
   return object->getThreat();
}
ConsoleMethod(Ability, getValue, S32, 2, 2, "")
{
   return object->getValue();
}

// Defines one bool script method per flag. With expected false the method answers the opposite of
// the flag, as isSelfAbility does for RequiresTarget and isActive for Passive.
#define THAUM_ABILITY_FLAG_METHOD(method, flag, expected)                                          \
   ConsoleMethod(Ability, method, bool, 2, 2, "")                                                  \
   {                                                                                               \
      return object->hasFlag(Ability::flag) == expected;                                           \
   }
THAUM_ABILITY_FLAG_METHOD(isFriendly, Friendly, true)
THAUM_ABILITY_FLAG_METHOD(isHostile, Hostile, true)
THAUM_ABILITY_FLAG_METHOD(requiresTarget, RequiresTarget, true)
THAUM_ABILITY_FLAG_METHOD(isSelfAbility, RequiresTarget, false)
THAUM_ABILITY_FLAG_METHOD(isActive, Passive, false)
THAUM_ABILITY_FLAG_METHOD(isAutoCast, AutoCast, true)
THAUM_ABILITY_FLAG_METHOD(isTeleport, Teleport, true)
THAUM_ABILITY_FLAG_METHOD(isAreaEffect, AreaEffect, true)
THAUM_ABILITY_FLAG_METHOD(isDispelAbility, Dispel, true)
THAUM_ABILITY_FLAG_METHOD(isSquadCharging, SquadCharging, true)
THAUM_ABILITY_FLAG_METHOD(isTargetInRange, TargetInRange, true)
THAUM_ABILITY_FLAG_METHOD(isResurrect, Resurrect, true)
THAUM_ABILITY_FLAG_METHOD(isSummon, Summon, true)
#undef THAUM_ABILITY_FLAG_METHOD
} // namespace Thaumarchs::GameServer
