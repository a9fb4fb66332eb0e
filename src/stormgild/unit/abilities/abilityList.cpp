// AbilityList: the squad's abilities, their ready bits, the automatic set,
// the change queue and its network forms; the health effect of an ability.
#include "stormgild/unit/abilities/abilityList.h"

#include "console/console.h"
#include "core/bitStream.h"
#include "platform/platformTimer.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/gameserver/records/ability.h"
#include "stormgild/unit/damageReduction.h"
#include "stormgild/unit/squad/mobSquad.h"
#include "stormgild/unit/squad/squad.h"
#include "stormgild/unit/soldier/unit.h"

#include <algorithm>

namespace Thaumarchs
{
using GameServer::Ability;

bool AbilityList::addAbility(S32 abilityId)
{
   GameServer::Match* match = Squad::currentMatch();
   if (!match)
      return false;
   Ability* ability = match->findAbility(abilityId);
   if (!ability)
   {
      Con::errorf("Didn't find ability %d", abilityId);
      return false;
   }
   if (mAbilities.size() >= MaxAbilities)
   {
      Con::errorf("Squad %s: no room for ability %d (a squad holds %u)",
                  mOwner && mOwner->getName() ? mOwner->getName() : "", abilityId, MaxAbilities);
      return false;
   }
   Con::printf("Add ability %s", ability->getAbilityName().c_str());
   mAbilities.emplace_back(ability);
   if (ability->hasFlag(Ability::AutoCast))
      mAutomatic[S32(mAbilities.size()) - 1] = abilityId;
   return true;
}

Ability* AbilityList::getAbility(S32 index) const
{
   if (index < 0 || U32(index) >= mAbilities.size())
      return nullptr;
   return mAbilities[index];
}

S32 AbilityList::indexOf(S32 abilityId) const
{
   for (U32 i = 0; i < mAbilities.size(); ++i)
      if (mAbilities[i] && mAbilities[i]->getAbilityId() == U32(abilityId))
         return S32(i);
   return -1;
}

bool AbilityList::isReady(S32 index) const
{
   return hasReadySlot(index) && (mReady & (1u << index)) != 0;
}

void AbilityList::setReady(S32 index, S32 abilityId)
{
   if (!hasReadySlot(index))
      return;
   mReady |= U16(1u << index);
   queueChange(abilityId);
}

void AbilityList::setUsed(S32 index, S32 abilityId)
{
   if (!hasReadySlot(index))
      return;
   mReady &= U16(~(1u << index));
   queueChange(abilityId);
}

void AbilityList::setAutomatic(S32 index, S32 abilityId, bool on, bool queue)
{
   if (!hasReadySlot(index))
      return;
   if (on)
      mAutomatic[index] = abilityId;
   else
      mAutomatic.erase(index);
   if (queue)
      queueChange(abilityId);
}

bool AbilityList::isAutomatic(S32 index) const
{
   return mAutomatic.count(index) != 0;
}

// A change goes into two updates in a match between players, so that one
// lost packet does not lose it; one in a single-player mission. Without a
// match there is nobody to send it to twice.
void AbilityList::queueChange(S32 abilityId)
{
   GameServer::Match* match = Squad::currentMatch();
   const U8 repeats = match && !match->isSinglePlayer() ? 2 : 1;
   mChanges.push_back({abilityId, repeats});
}

F32 AbilityList::getCooldownFraction(const Ability* ability) const
{
   if (!ability)
      return 1.0f;
   auto found = std::find_if(mUseTimes.begin(), mUseTimes.end(),
                             [&](const UseTime& use) { return use.abilityId == S32(ability->getAbilityId()); });
   if (found == mUseTimes.end())
      return 1.0f;
   const F32 reuse = ability->getReuseTime();
   if (!(reuse > 0.0f))
      return 1.0f;
   const F32 elapsed = F32(Platform::getVirtualTime() - found->time);
   return std::clamp(elapsed / reuse, 0.0f, 1.0f);
}

void AbilityList::packAbilities(BitStream* stream) const
{
   const U32 count = std::min<U32>(U32(mAbilities.size()), MaxAbilities);
   stream->writeInt(S32(count), CountBits);
   for (U32 i = 0; i < count; ++i)
      stream->writeInt(mAbilities[i] ? S32(mAbilities[i]->getAbilityId()) : 0, IdBits);
}

void AbilityList::unpackAbilities(BitStream* stream)
{
   mAbilities.clear();
   const U32 count = U32(stream->readInt(CountBits));
   for (U32 i = 0; i < count && !stream->hasError(); ++i)
      addAbility(stream->readInt(IdBits));
}

void AbilityList::packState(BitStream* stream)
{
   if (!stream->writeFlag(!mChanges.empty()))
      return;
   const U32 count = std::min<U32>(U32(mChanges.size()), MaxChangesPerUpdate);
   stream->writeInt(S32(count - 1), CountBits);
   for (U32 i = 0; i < count; ++i)
   {
      Change& change = mChanges[i];
      const S32 index = indexOf(change.abilityId);
      stream->writeInt(change.abilityId, IdBits);
      stream->writeFlag(isReady(index));
      stream->writeFlag(isAutomatic(index));
      if (change.repeats > 0)
         --change.repeats;
   }
   mChanges.erase(std::remove_if(mChanges.begin(), mChanges.begin() + count,
                                 [](const Change& change) { return change.repeats == 0; }),
                  mChanges.begin() + count);
}

void AbilityList::unpackState(BitStream* stream)
{
   if (!stream->readFlag())
      return;
   const U32 count = U32(stream->readInt(CountBits)) + 1;
   for (U32 i = 0; i < count && !stream->hasError(); ++i)
   {
      const S32 abilityId = stream->readInt(IdBits);
      const bool ready = stream->readFlag();
      const bool automatic = stream->readFlag();
      const S32 index = indexOf(abilityId);
      if (index < 0 || stream->hasError())
         continue;
      if (hasReadySlot(index))
      {
         if (ready)
            mReady |= U16(1u << index);
         else
            mReady &= U16(~(1u << index));
      }
      setAutomatic(index, abilityId, automatic, false);
      noteReport(index, abilityId, ready);
   }
}

// One use record per ability. "Not ready" comes again while the use cools
// down (the second copy of a change, a change of the automatic setting):
// the record keeps the time of the first report. "Not ready" after the
// cooldown has run out is a new use whose "ready" was lost on the way.
void AbilityList::noteReport(S32 index, S32 abilityId, bool ready)
{
   auto found = std::find_if(mUseTimes.begin(), mUseTimes.end(),
                             [&](const UseTime& use) { return use.abilityId == abilityId; });
   if (ready)
   {
      if (found != mUseTimes.end())
         mUseTimes.erase(found);
      return;
   }
   const U32 now = Platform::getVirtualTime();
   if (found == mUseTimes.end())
      mUseTimes.push_back({abilityId, now});
   else if (getCooldownFraction(getAbility(index)) >= 1.0f)
      found->time = now;
}

void applyHealthEffect(Ability& ability, Unit* unit, Squad* source)
{
   if (!unit || ability.getHealth() == 0.0f)
      return;
   F32 amount = ability.getHealth();
   if (ability.getHealthType() == Ability::HealthFactor)
      amount *= unit->getMaxDamage();
   if (amount < 0.0f)
   {
      F32 damage = -amount;
      if (!ability.isArmorPiercing())
         damage = applyDefence(damage, unit->getDefence(), 0.0f);
      unit->takeAbilityDamage(source, damage, S32(ability.getAbilityId()));
      return;
   }
   // Healing lowers the damage taken; the shape keeps it at 0 or more. A
   // unit that died after the heal was aimed stays dead: a lower damage
   // level would bring it back. The mobs that fight the healed squad turn
   // on the healer.
   if (unit->isDead())
      return;
   unit->setDamageLevel(unit->getDamageLevel() - amount);
   if (Squad* healed = unit->getSquad(); healed && source && Squad::currentMatch())
      MobSquad::threatenFromMobsHolding(*healed, *source, amount);
}
} // namespace Thaumarchs
