/*
 * Runs one applied modifier on the host. Its tick moves three clocks (time left, interval, pulse)
 * and passes effects on to the squad and SquadStats; an expired entry is not removed here,
 * isActive merely reports it. Auras work from both ends: emitAura runs on the entry of the
 * spreading squad, findAuraSource on the entry that was received, and its answer decides whether
 * that entry stays active. Effects can run scripts that release the entry, so tick checks a local
 * safe pointer to the owner before it goes on.
 */
#include "stormgild/unit/abilities/modifierContainer.h"

#include "console/console.h"
#include "sim/container.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/gameserver/records/modifier.h"
#include "stormgild/unit/soldier/battleRoster.h"
#include "stormgild/unit/damageReduction.h"
#include "stormgild/unit/squad/mobSquad.h"
#include "stormgild/unit/abilities/modifierAura.h"
#include "stormgild/unit/squad/squad.h"
#include "stormgild/unit/squad/squadHooks.h"
#include "stormgild/unit/squad/squadStats.h"
#include "stormgild/unit/soldier/unit.h"
#include "stormgild/unit/soldier/unitQueries.h"

#include <algorithm>
#include <cmath>

namespace Thaumarchs
{
using GameServer::Modifier;

namespace
{
// Objects of a type within radius of centre in the host's container,
// nearest first, held safely (what is done with each may run scripts).
template <class T> std::vector<SimObjectPtr<T>> nearestFirst(const Point3F& centre, F32 radius, U32 type)
{
   // The search runs to its end before the caller sees a result: the container keeps a single
   // search state, which a script run for one of the objects could otherwise restart.
   UnitRangeQuery query(centre, radius);
   gServerContainer.initRadiusSearch(centre, radius, type);
   while (U32 id = gServerContainer.searchNext())
      if (auto* object = dynamic_cast<SceneObject*>(Sim::findObject(id)))
         query.test(object);
   return query.takeAll<T>();
}
} // namespace

// A referenced modifier starts out sustained, so its entry stays active until the first pulse has
// looked for a source.
ModifierContainer::ModifierContainer(const std::shared_ptr<Modifier>& modifier,
                                     GameServer::Ability* ability, SquadStats* stats, Squad* owner,
                                     Squad* source, bool passive, F32 timeLeft)
   : mTimeLeft(timeLeft), mAbility(ability), mModifier(modifier), mStats(stats), mOwner(owner),
     mSource(source), mPassive(passive), mSustained(modifier && modifier->isReferenced())
{
}

Squad* ModifierContainer::getOwner() const
{
   return static_cast<Squad*>(mOwner.getObject());
}

Squad* ModifierContainer::getSource() const
{
   return static_cast<Squad*>(mSource.getObject());
}

// Each operation answers the modifier's stat of the same name; without a
// modifier, the neutral change.
#define THAUM_CONTAINER_GETTER(name)                                                               \
   F32 ModifierContainer::get##name(S32 mode) const                                                \
   {                                                                                               \
      if (mModifier)                                                                               \
         return mModifier->getStatComponent(Modifier::name, mode);                                 \
      return mode == Factor ? 1.0f : 0.0f;                                                         \
   }
THAUM_MODIFIER_STAT_OPERATIONS(THAUM_CONTAINER_GETTER)
#undef THAUM_CONTAINER_GETTER

bool ModifierContainer::isActive() const
{
   // Losing the source ends an aura's gift even with time left. Time matters just for a modifier
   // with a nonzero duration; with 0 it does not run out.
   if (mModifier && mModifier->isReferenced() && !mSustained)
      return false;
   return !(mModifier && mModifier->getDuration() != 0.0f && mTimeLeft <= 0.0f);
}

void ModifierContainer::tick(S32 unitCount)
{
   Squad* owner = getOwner();
   if (!owner || owner->getUnits().empty() || !mModifier)
      return;
   // The entry may be released by what its effects run: keep it alive.
   std::shared_ptr<Modifier> modifier = mModifier;
   SimObjectPtr<SimObject> guard = mOwner;

   if (!mSustained)
      mTimeLeft -= TickSeconds;

   if (modifier->getInterval() > 0.0f)
   {
      // Sustained and passive entries run their effects whatever the time left; for others the
      // effects stop at 0 and the time is held there.
      if (mTimeLeft > 0.0f || mSustained || mPassive)
      {
         mIntervalTimer -= TickSeconds;
         if (mIntervalTimer < 0.0f)
         {
            // The timer starts at 0, so the first effect comes on the first tick. An interval of
            // 2000 sets it to 2.0; 62 ticks of 0.032 leave 0.016 and the 63rd takes it below zero.
            mIntervalTimer = modifier->getInterval() / 1000.0f;
            runIntervalEffects(unitCount);
            if (!guard)
               return;
         }
      }
      else
         mTimeLeft = 0.0f;
   }

   // 31 ticks make 0.992 and the 32nd makes 1.024, so that one pulses. The reset comes last, after
   // both aura duties.
   mPulseTimer += TickSeconds;
   const bool pulse = mPulseTimer >= PulseSeconds;
   if (pulse && modifier->getAuraModifierId() != 0)
   {
      emitAura();
      if (!guard)
         return;
   }
   if (pulse && modifier->isReferenced())
      mSustained = findAuraSource();
   if (pulse)
      mPulseTimer = 0.0f;
}

void ModifierContainer::runIntervalEffects(S32 unitCount)
{
   const Modifier& modifier = *mModifier;
   SimObjectPtr<SimObject> guard = mOwner;

   // A factor is turned into an amount of the maximum: 0.9 with a maximum of 100 gives -10, passed
   // on as a loss of 10. A positive result becomes a negative loss, which is a gain.
   F32 morale = modifier.getStat(Modifier::Morale);
   if (modifier.isMultiplicative(Modifier::Morale))
      morale = (morale - 1.0f) * mStats->getLastModifiedStats().getMaxMorale();
   if (morale != 0.0f)
      getOwner()->addMoraleLoss(-morale);

   const F32 health = modifier.getStat(Modifier::Health);
   if (health == 0.0f)
      return;
   // The share of one unit, with a divisor of at least 1 to avoid dividing by zero. A factor of
   // 1.1 on 500 hit points with unitCount 5 gives 10; a flat -30 over three units gives -10.
   F32 amount;
   if (modifier.isMultiplicative(Modifier::Health))
      amount = (health - 1.0f) * mStats->getLastModifiedStats().getHitPoints() /
               F32(std::max(unitCount, 1));
   else
      amount = health / F32(std::max<size_t>(getOwner()->getUnits().size(), 1));
   if (amount > 0.0f)
      healUnits(amount);
   else if (amount < 0.0f)
      damageUnits(-amount);
}

void ModifierContainer::healUnits(F32 amount)
{
   Squad* owner = getOwner();
   SimObjectPtr<Squad> bearer(owner);
   // A result of 3 with an amount of 10 means a threat of 30 for the source. Without a source the
   // trace is still written.
   const S32 healed = SquadStats::healLivingUnits(*owner, amount);
   // Healing draws the mobs' anger on the healer; the trace goes with it.
   // (Without a match there are no mobs and nothing to trace.) A squad
   // deleted by "onDamage" took this entry with it.
   if (!bearer || healed == 0 || !Squad::currentMatch())
      return;
   // Each mob squad that already fights the healer gains it once.
   if (Squad* source = getSource())
      MobSquad::threatenFromMobsHolding(*source, *source, F32(healed) * amount);
   if (!bearer)
      return;
   Con::errorfWithCategory(SquadStats::BuffLogCategory, "[UNITBUFF] %s(%d) receives hitpoints %d from %s",
                           owner->getUnitName().c_str(), owner->getId(), S32(amount),
                           mModifier->getName().c_str());
}

void ModifierContainer::damageUnits(F32 amount)
{
   Squad* owner = getOwner();
   const Modifier& modifier = *mModifier;
   F32 damage = amount;
   if (!modifier.isArmorPiercing())
      damage = applyDefence(damage, modifier.getStat(Modifier::Defence), 0.0f);
   Con::errorfWithCategory(SquadStats::BuffLogCategory,
                           "[UNITBUFF] %s(%d) takes %d modifier damage from modifier %s",
                           owner->getUnitName().c_str(), owner->getId(), S32(damage),
                           modifier.getName().c_str());
   // The trace above comes first because deaths in this call may release the entry; afterwards
   // just the local damage is used.
   SquadStats::damageLivingUnits(*owner, damage, modifier.getId(), mAbility, getSource());
   Con::printf("Doing damage: %f", damage);
}

void ModifierContainer::emitAura()
{
   Squad* owner = getOwner();
   const Modifier& modifier = *mModifier;
   Unit* commander = owner->getCommander();
   const S32 team = commander ? commander->getTeam() : 0;
   GameServer::Match* match = Squad::currentMatch();
   std::shared_ptr<Modifier> aura = match ? match->findModifier(modifier.getAuraModifierId()) : nullptr;
   if (!aura)
      return;
   // When kind is neither of the two single values, both flags are false and team plays no part.
   const U8 kind = modifier.getAuraFilter() & Modifier::AuraBoth;
   const bool friendlyOnly = kind == Modifier::AuraFriendly;
   const bool hostileOnly = kind == Modifier::AuraHostile;
   SimObjectPtr<SimObject> guard = mOwner;
   for (const SimObjectPtr<Unit>& unit :
        nearestFirst<Unit>(owner->calcCenter(), modifier.getAuraRadius(), Unit::UnitObjectType))
   {
      if (!guard)
         return;
      if (!unit || unit->isDead())
         continue;
      if ((friendlyOnly && unit->getTeam() != team) || (hostileOnly && unit->getTeam() == team))
         continue;
      Squad* target = unit->getSquad();
      // Immunity stops an aura that is hostile only. The hasModifier test gives a squad of several
      // units one copy, and later pulses pass over squads that still hold it.
      if (!target || (hostileOnly && target->isImmune()) || target->getStats().hasModifier(aura))
         continue;
      Con::errorfWithCategory(SquadStats::AuraLogCategory,
                              "[UNITAURA] aura %s from %s(%d) is being added to %s(%d)",
                              aura->getName().c_str(), owner->getUnitName().c_str(), owner->getId(),
                              target->getUnitName().c_str(), target->getId());
      target->getStats().addModifier(aura, nullptr, owner, false);
   }
}

// Range is measured from the bearer with the radius of the received modifier, while emitAura uses
// that of the spreading one. A living unit of another squad that emits the modifier is enough; it
// need not belong to the giver.
bool ModifierContainer::findAuraSource() const
{
   const Modifier& modifier = *mModifier;
   Squad* owner = getOwner();
   for (const SimObjectPtr<SceneObject>& object :
        nearestFirst<SceneObject>(owner->calcCenter(), modifier.getAuraRadius(), PlayerObjectType))
   {
      auto* unit = dynamic_cast<Unit*>(object.getObject());
      Squad* squad = unit ? unit->getSquad() : nullptr;
      if (squad && !unit->isDead() && squad->getStats().emitsAuraOf(modifier))
         return true;
      if (!unit && ModifierAura::buildingApplies(object.getObject(), mModifier))
         return true;
   }
   return false;
}
} // namespace Thaumarchs
