// AbilityCastAI: the battle host's answer to "should this squad use this
// ability now, and on what?" for the abilities squads use by themselves (a
// mob squad all its active ones, a player's squad those left on automatic
// use). AbilityCastAI::create picks one of seven strategies from the
// ability's flags and whether its first modifier carries an aura; each
// strategy's decide reads the battle (the host's unit list, the squads'
// states and modifiers) and fills an AutocastChoice. decide runs no script.
//
// A strategy holds its ability and squad by safe pointers, so the squad's
// hooks may keep one between decisions (squadHooks.cpp keeps one per squad
// and ability, so that a random strategy draws on instead of restarting its
// sequence every second). Teleport and Target seed their generator with the
// current time in whole seconds: strategies made in the same second draw
// alike. Tests fix that clock with setClock.
//
// The ranged flag of a unit: what its squad's attack mode says on the host
// (a client reads the copy carried in the unit's update). Changes to the
// ranged values are paired with ranged units, changes to the melee values
// with melee units, in every kind.
//
// Main thread only.
#pragma once

#include "math/mRandom.h"
#include "stormgild/unit/squad/squadHooks.h"

#include "console/simObjects/simObject.h"

#include <memory>
#include <vector>

namespace Thaumarchs
{
namespace GameServer
{
class Ability;
class Match;
class Modifier;
} // namespace GameServer
class Squad;
class Unit;

class AbilityCastAI
{
public:
   enum class Kind
   {
      Teleport,
      Aura,
      Self,
      Summon,
      AreaEffect,
      TargetInRange,
      Target,
   };

   AbilityCastAI(GameServer::Ability* ability, Squad* squad);
   virtual ~AbilityCastAI() = default;

   // True when the squad should use the ability now; choice then names the
   // target (and, for a teleport, the point).
   virtual bool decide(AutocastChoice& choice) = 0;
   virtual Kind getKind() const = 0;
   // Whether the strategy no longer answers for its squad and ability: one
   // of them is gone (an aura's also when its match is no longer current).
   virtual bool isStale() const { return !mSquad || !mAbility; }

   // The strategy for ability: teleport flag, else an aura on the first
   // modifier (resolved through the current match and kept in the ability),
   // else no target needed, else summon, area effect, target in range, and
   // otherwise a targeted ability.
   static Kind chooseKind(GameServer::Ability& ability);
   // A new strategy of chooseKind's kind for squad and ability (the caller
   // owns it).
   static std::unique_ptr<AbilityCastAI> create(Squad* squad, GameServer::Ability* ability);

   GameServer::Ability* getAbility() const { return mAbility; }
   Squad* getSquad() const { return mSquad; }

   // The clock the random strategies are seeded from, in whole seconds
   // (null: Platform::getEpochSeconds again).
   static void setClock(U32 (*seconds)());
   static U32 now();

protected:
   // --- what every kind reads ---
   Unit* commander() const;
   S32 ownTeam() const;
   // Friendly only: equal teams; hostile only: different teams; both bits:
   // any; neither: none.
   bool teamMatch(S32 unitTeam) const;
   // The battle's units within radius of the casting squad (0: any
   // distance), nearest first; the filters keep own or other teams (both or
   // neither: every unit).
   std::vector<Unit*> unitsInRange(F32 radius, bool friendly, bool hostile) const;
   // Whether squad holds one of the ability's three modifiers.
   bool alreadyAffected(Squad& squad) const;
   // A dispellable modifier on squad of the polarity the ability removes:
   // harmful ones for a friendly ability, beneficial ones for a hostile one.
   bool holdsDispellableTarget(Squad& squad) const;
   // The first unit of the casting squad in a state, or null.
   Unit* ownUnitInState(S32 state) const;
   bool ownUnitDamaged() const;

   // --- the first modifier ---
   static bool hasEffect(const GameServer::Modifier& modifier, U32 effect);
   // Melee damage or melee speed not 0; any of the three ranged values not 0.
   static bool setsMeleeValues(const GameServer::Modifier& modifier);
   static bool setsRangedValues(const GameServer::Modifier& modifier);
   // The same, or armour piercing of that kind above 0.
   static bool changesMelee(const GameServer::Modifier& modifier);
   static bool changesRanged(const GameServer::Modifier& modifier);
   // Raises or lowers the group: with a factor bit among the group's three
   // values one of them differs from 1, else their sum differs from 0.
   static bool movesRangedGroup(const GameServer::Modifier& modifier);
   static bool movesMeleeGroup(const GameServer::Modifier& modifier);
   // Whether a change of the group is for unit: ranged changes for ranged
   // units, melee changes for melee units.
   static bool pairsWith(const GameServer::Modifier& modifier, const Unit& unit);
   // Defence or dodge not 0; morale or morale regeneration not 0.
   static bool changesDefence(const GameServer::Modifier& modifier);
   static bool changesMorale(const GameServer::Modifier& modifier);

   // --- units and squads ---
   // The unit's ranged flag: its squad's attack mode on the host, the copy
   // its update carried on a client.
   static bool isRanged(const Unit& unit);
   static bool inState(const Unit& unit, S32 state);
   static bool isDamaged(const Unit& unit);
   static F32 damageOf(const Unit& unit);
   // An existing squad with no ability use on its way to it.
   static bool isUsable(const Squad* squad);
   static bool isMissingMorale(const Squad& squad);
   static F32 currentMorale(const Squad& squad);
   // Seconds since the squad last fought.
   static F32 timeSinceHit(const Squad& squad);
   // An ability of the squad's list without the passive bit.
   static bool hasActiveAbility(const Squad& squad);
   static F32 distanceBetween(const Squad& a, const Squad& b);
   // The first unit that passes test, or null.
   template <class Test> static Unit* firstUnit(const std::vector<Unit*>& units, Test&& test)
   {
      for (Unit* unit : units)
         if (test(unit))
            return unit;
      return nullptr;
   }
   // Of the units that pass test, the one with the greatest damage
   // percentage above 0 (the nearest of equals), or null.
   template <class Test> static Unit* mostDamaged(const std::vector<Unit*>& units, Test&& test)
   {
      Unit* best = nullptr;
      for (Unit* unit : units)
         if (test(unit) && isDamaged(*unit) && (!best || damageOf(*unit) > damageOf(*best)))
            best = unit;
      return best;
   }

   SimObjectPtr<GameServer::Ability> mAbility;
   SimObjectPtr<Squad> mSquad;
};

// --- the seven strategies ---

class AbilityCastAITeleport : public AbilityCastAI
{
public:
   AbilityCastAITeleport(GameServer::Ability* ability, Squad* squad);
   bool decide(AutocastChoice& choice) override;
   Kind getKind() const override { return Kind::Teleport; }

private:
   MRandomLCG mRandom;
};

class AbilityCastAIAura : public AbilityCastAI
{
public:
   AbilityCastAIAura(GameServer::Ability* ability, Squad* squad);
   bool decide(AutocastChoice& choice) override;
   Kind getKind() const override { return Kind::Aura; }
   bool isStale() const override;

private:
   // The match current when the strategy was made.
   SimObjectPtr<GameServer::Match> mMatch;
};

class AbilityCastAISelf : public AbilityCastAI
{
public:
   using AbilityCastAI::AbilityCastAI;
   bool decide(AutocastChoice& choice) override;
   Kind getKind() const override { return Kind::Self; }

private:
   // The steps before the first modifier is read: 1 or 0 when one of them
   // decides, -1 when none does.
   S32 decideBeforeModifier() const;
   // The steps on the first modifier: 1 or 0.
   S32 decideByModifier(const GameServer::Modifier& modifier, AutocastChoice& choice) const;
   bool attackedByReach() const;
   bool threatenedByTargetedAbility() const;
};

class AbilityCastAISummon : public AbilityCastAI
{
public:
   using AbilityCastAI::AbilityCastAI;
   bool decide(AutocastChoice& choice) override;
   Kind getKind() const override { return Kind::Summon; }
};

class AbilityCastAIAreaEffect : public AbilityCastAI
{
public:
   using AbilityCastAI::AbilityCastAI;
   bool decide(AutocastChoice& choice) override;
   Kind getKind() const override { return Kind::AreaEffect; }

private:
   static bool isAreaTarget(const GameServer::Modifier& modifier, const Unit& unit);
};

class AbilityCastAITargetInRange : public AbilityCastAI
{
public:
   using AbilityCastAI::AbilityCastAI;
   bool decide(AutocastChoice& choice) override;
   Kind getKind() const override { return Kind::TargetInRange; }

private:
   bool decideByModifier(const std::shared_ptr<GameServer::Modifier>& modifier,
                         const std::vector<Unit*>& units, bool* decided) const;
};

class AbilityCastAITarget : public AbilityCastAI
{
public:
   AbilityCastAITarget(GameServer::Ability* ability, Squad* squad);
   bool decide(AutocastChoice& choice) override;
   Kind getKind() const override { return Kind::Target; }

private:
   Unit* pickDispel(const std::vector<Unit*>& units) const;
   Unit* pickMostDamaged(const std::vector<Unit*>& units) const;
   Unit* pickByFlags(const std::vector<Unit*>& units) const;
   Unit* pickByThreat(const std::vector<Unit*>& units) const;
   // Rule set of the first modifier; *final tells that its answer stands
   // even when it found nothing.
   Unit* pickByModifier(const GameServer::Modifier& modifier, const std::vector<Unit*>& units, bool* final) const;
   Unit* pickAtRandom(const std::vector<Unit*>& units);

   MRandomLCG mRandom;
};
} // namespace Thaumarchs
