// The ability-casting strategies: which one create picks from the ability's
// flags and first modifier, what each kind decides on the soldier world's
// squads (with the seeding clock fixed), and the squads' automatic casting
// through the default hooks.
#include "../soldierWorld.h"

#include "../../recordSupport.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/records/modifier.h"
#include "stormgild/unit/abilities/abilityCastAI.h"
#include "stormgild/unit/abilities/modifierContainer.h"
#include "stormgild/unit/squad/squadHooks.h"

#include <functional>
#include <map>

using namespace Thaumarchs;
using Thaumarchs::GameServer::Ability;
using Thaumarchs::GameServer::Match;
using Thaumarchs::GameServer::Modifier;
using Thaumarchs::GameServer::ServerCoupling;
using Kind = AbilityCastAI::Kind;

namespace
{
// The base flags of most targeted cases. AutoCast has no say in which strategy is picked, as the
// Ignored set in the first test shows.
constexpr U32 Targeted = Ability::RequiresTarget | Ability::AutoCast;

// The second that strategies seed their random draws from. A test that wants other draws has to
// change it before it asks a new strategy. SetUp puts it back to 1000.
U32 sNow = 0;
U32 fixedClock()
{
   return sNow;
}

// What a decision answered: -1 for no, else the index of the chosen unit in
// the list the test gives (-2: a unit not in it).
S32 pickIndex(bool decided, const AutocastChoice& choice, const std::vector<Unit*>& units)
{
   if (!decided)
      return -1;
   for (size_t i = 0; i < units.size(); ++i)
      if (choice.target == units[i])
         return S32(i);
   return -2;
}

class AbilityCastAITest : public SoldierWorld
{
protected:
   void SetUp() override
   {
      match = startBattleMatch(0.2f);
      sNow = 1000;
      AbilityCastAI::setClock(fixedClock);
   }
   void TearDown() override
   {
      // The clock is a global setting, so it is reset before anything else goes. The coupling,
      // which owns the match, is destroyed only after the base fixture has cleaned up.
      AbilityCastAI::setClock(nullptr);
      SoldierWorld::TearDown();
      ServerCoupling::destroyInstance();
   }
   // The record is taken by value, so one record can make several modifiers, each with an id of
   // its own counted up from 900. The caller's copy never sees that id and has to read it from the
   // result. Being listed in the match is what lets an ability find the modifier by id.
   std::shared_ptr<Modifier> modifier(records::ModifierRecord record)
   {
      record.id = nextModifierId++;
      record.duration = 60000.0f;
      std::shared_ptr<Modifier> made = record.read();
      match->mItems.push_back(made);
      return made;
   }
   // An ability of the match (or, with adopt clear, of the test: one that
   // outlives the match).
   Ability* ability(U32 flags, std::vector<S32> modifierIds = {}, F32 range = 50.0f, F32 health = 0.0f,
                    bool adopt = true)
   {
      records::AbilityRecord record;
      record.id = nextAbilityId++;
      record.flags = flags;
      record.range = range;
      record.health = health;
      record.reuseTime = 2000.0f;
      // Ids fill the slots from 0 without a check on the count, so a test must not pass more than
      // the record has room for.
      for (size_t i = 0; i < modifierIds.size(); ++i)
         record.modifierIds[i] = U32(modifierIds[i]);
      // The raw pointer has no owner until one of the two paths below takes it: the match with
      // adoptAbility, or the fixture with keep. An ability needed after endMatch has to go the
      // second way.
      Ability* made = record.read().release();
      EXPECT_TRUE(made->registerObject());
      if (!adopt)
         return keep(made);
      match->adoptAbility(made);
      return made;
   }
   // Ends the current match (the coupling deletes it).
   void endMatch()
   {
      ServerCoupling::getInstance()->setMatch(nullptr);
      match = nullptr;
   }
   static void clearModifiers(Squad* squad)
   {
      // The loop walks a copy of the list, since removeModifier changes the original while it
      // would be iterated.
      for (const auto& entry : std::vector(squad->getStats().getModifierList()))
         squad->getStats().removeModifier(entry->getModifier());
   }
   static SoldierProbe* soldier(Squad* squad, S32 index = 0)
   {
      // The cast is unchecked, so squads passed here must consist of SoldierProbe units, and the
      // index must lie within the squad.
      return static_cast<SoldierProbe*>(squad->getUnits()[index]);
   }
   static void moveTo(Unit* unit, const Point3F& position)
   {
      MatrixF at;
      at.setPosition(position);
      unit->setTransform(at);
   }
   static void setState(Squad* squad, S32 state)
   {
      for (Unit* unit : squad->getUnits())
         static_cast<SoldierProbe*>(unit)->mState = state;
   }
   // Asks a new strategy of the expected kind.
   bool ask(Squad* caster, Ability* used, Kind kind, AutocastChoice& choice)
   {
      // A strategy made for one question carries no draws over from an earlier one. Two calls in
      // the same second therefore start from the same seed.
      std::unique_ptr<AbilityCastAI> strategy = AbilityCastAI::create(caster, used);
      EXPECT_EQ(kind, strategy->getKind());
      return strategy->decide(choice);
   }

   Match* match = nullptr;
   S32 nextModifierId = 900;
   U32 nextAbilityId = 60;
};

TEST_F(AbilityCastAITest, CreatePicksTheStrategyFromTheFlagsAndTheFirstModifiersAura)
{
   records::ModifierRecord spread;
   const S32 spreadId = modifier(spread)->getId();
   records::ModifierRecord carrier;
   // The carrier points at the spread modifier through auraId. It is the carrier, not the modifier
   // it spreads, that makes an ability an aura when it stands in the first slot.
   carrier.auraId = spreadId;
   carrier.auraFilter = Modifier::AuraFriendly;
   const S32 auraId = modifier(carrier)->getId();
   const S32 plainId = modifier(records::ModifierRecord{})->getId();
   enum class Slot
   {
      None,
      AuraFirst,
      AuraSecond
   };
   // These flags are added to a plain targeted ability, which must still come out as Target.
   constexpr U32 Ignored = Ability::Friendly | Ability::Hostile | Ability::Passive | Ability::AutoCast | 32 |
                           Ability::Dispel | Ability::SquadCharging | Ability::Resurrect;
   struct Case
   {
      U32 flags;
      Slot slot;
      Kind kind;
   };
   // The rows spell out the precedence. Teleport wins over an aura, and an aura over everything
   // else. Without RequiresTarget the answer is Self, even with Summon and AreaEffect set. After
   // that come Summon, AreaEffect, TargetInRange and finally Target, the earlier one winning when
   // several are set.
   const Case cases[] = {
      {Ability::Teleport | Ability::RequiresTarget | Ability::AreaEffect, Slot::AuraFirst, Kind::Teleport},
      {Ability::RequiresTarget | Ability::Summon, Slot::AuraFirst, Kind::Aura},
      {0, Slot::None, Kind::Self},
      {Ability::Summon | Ability::AreaEffect, Slot::None, Kind::Self},
      {Ability::RequiresTarget | Ability::Summon | Ability::AreaEffect | Ability::TargetInRange, Slot::None,
       Kind::Summon},
      {Ability::RequiresTarget | Ability::AreaEffect | Ability::TargetInRange, Slot::None, Kind::AreaEffect},
      {Ability::RequiresTarget | Ability::TargetInRange, Slot::None, Kind::TargetInRange},
      {Ability::RequiresTarget, Slot::None, Kind::Target},
      {Ability::RequiresTarget | Ignored, Slot::None, Kind::Target},
      // Only the first slot is looked at for an aura.
      {Ability::RequiresTarget, Slot::AuraSecond, Kind::Target},
   };
   for (const Case& c : cases)
   {
      std::vector<S32> ids;
      if (c.slot == Slot::AuraFirst)
         ids = {auraId};
      if (c.slot == Slot::AuraSecond)
         ids = {plainId, auraId};
      Ability* made = ability(c.flags, ids);
      // The choice rests on the ability alone, so a null caster is enough here. Only a null
      // ability yields no strategy.
      std::unique_ptr<AbilityCastAI> strategy = AbilityCastAI::create(nullptr, made);
      ASSERT_NE(nullptr, strategy);
      EXPECT_EQ(c.kind, strategy->getKind()) << "flags " << c.flags << " slot " << S32(c.slot);
      EXPECT_EQ(made, strategy->getAbility());
   }
   EXPECT_EQ(nullptr, AbilityCastAI::create(nullptr, nullptr));

   // Without a current match a first modifier stays unresolved, while one
   // resolved before keeps its aura.
   Ability* unresolved = ability(Ability::RequiresTarget, {auraId}, 50.0f, 0.0f, false);
   Ability* resolved = ability(Ability::RequiresTarget, {auraId}, 50.0f, 0.0f, false);
   // This call does more than check: it resolves the slot while the match is still there to look
   // in, and the ability then keeps the modifier. The other ability is left untouched on purpose.
   ASSERT_NE(nullptr, resolved->getModifier(0));
   endMatch();
   // With its slot unresolved the aura cannot be recognised, and RequiresTarget alone makes this a
   // Target strategy. Creating it must not fill the slot either.
   EXPECT_EQ(Kind::Target, AbilityCastAI::create(nullptr, unresolved)->getKind());
   EXPECT_EQ(nullptr, unresolved->getResolvedModifier(0));
   EXPECT_EQ(Kind::Aura, AbilityCastAI::create(nullptr, resolved)->getKind());
}

TEST_F(AbilityCastAITest, TeleportsMadeInTheSameSecondDrawAlikeAndNeedAMapGraph)
{
   OpenSquare field;
   // The slab's top lies at z = 2, the height that a chosen landing point is expected to have.
   keep(GroundSlab::make(-100, -100, 100, 100, 2.0f, false));
   Ability* blink = ability(Ability::Teleport | Targeted | Ability::Hostile, {}, 20.0f);
   Squad* casters = squadOf(2, 1, Point3F(0, 0, 2));
   Squad* foes = squadOf(2, 2, Point3F(30, 0, 2));
   struct Case
   {
      bool map;
      bool fighting;
      bool foesRanged;
      bool decided;
   };
   // Only the first case says yes: there is a map, and the casters fight a target that is not
   // ranged. Each of the others changes one of these conditions, and that alone must be enough for
   // a refusal.
   for (const Case& c : {Case{true, true, false, true}, Case{false, true, false, false},
                         Case{true, false, false, false}, Case{true, true, true, false}})
   {
      MapBoundary::install(c.map ? &field : nullptr);
      setState(casters, c.fighting ? UnitStateAttack : UnitStateIdle);
      setState(foes, UnitStateAttack);
      casters->setTarget(c.fighting ? foes : nullptr);
      foes->setRanged(c.foesRanged);
      AutocastChoice choice;
      EXPECT_EQ(c.decided, ask(casters, blink, Kind::Teleport, choice))
         << c.map << c.fighting << c.foesRanged;
      if (!c.decided)
         continue;
      // Within the ability's range of the commander, on the ground hit.
      EXPECT_TRUE(choice.hasPoint);
      EXPECT_NE(nullptr, dynamic_cast<GroundSlab*>(choice.target));
      EXPECT_LE(std::fabs(choice.point.x), 20.0f);
      EXPECT_LE(std::fabs(choice.point.y), 20.0f);
      EXPECT_FLOAT_EQ(2.0f, choice.point.z);
   }

   MapBoundary::install(&field);
   casters->setTarget(foes);
   // The last case left the foes ranged, which would refuse every teleport. That has to be undone
   // before draws can be compared.
   foes->setRanged(false);
   // The clock is set before the strategy is made, and each call makes a new one, so the point
   // depends on the second and not on how many calls came before.
   auto pointAt = [&](U32 second) {
      sNow = second;
      AutocastChoice choice;
      EXPECT_TRUE(ask(casters, blink, Kind::Teleport, choice));
      return choice.point;
   };
   const Point3F first = pointAt(5000);
   EXPECT_EQ(first, pointAt(5000)) << "the same second: the same draws";
   EXPECT_NE(first, pointAt(5001)) << "another second: other draws";
}

TEST_F(AbilityCastAITest, ATargetedAbilityPicksByItsFirstModifierTheTeamsAndImmunity)
{
   records::ModifierRecord stun;
   // An ability that stops attacks is worth casting on someone who attacks, so the unit states
   // below steer the choice.
   stun.effects = Modifier::DisablesAttacks;
   stun.harmful = true;
   Ability* bolt = ability(Targeted | Ability::Hostile, {modifier(stun)->getId()}, 35.0f);
   Squad* casters = squadOf(1, 1, Point3F(0, 0, 0));
   Squad* friends = squadOf(1, 1, Point3F(3, 0, 0));
   std::vector<Squad*> foes = {squadOf(1, 2, Point3F(10, 0, 0)), squadOf(1, 2, Point3F(20, 0, 0)),
                               squadOf(1, 2, Point3F(30, 0, 0)), squadOf(1, 2, Point3F(40, 0, 0))};
   std::vector<Unit*> units;
   for (Squad* squad : foes)
      units.push_back(squad->getCommander());
   // The friends fight too and stand closer than any foe. Only the Hostile flag keeps them from
   // being picked.
   setState(friends, UnitStateAttack);
   setState(foes[3], UnitStateAttack); // out of range
   struct Case
   {
      std::vector<S32> states;
      std::vector<bool> immune;
      S32 pending; // a foe with an ability use on its way to it, -1 none
      S32 expected;
   };
   const S32 A = UnitStateAttack;
   const S32 I = UnitStateIdle;
   const S32 M = UnitStateMove;
   // Traced in order: the nearest fighting foe, 0, is taken; when it is immune, foe 1; when only
   // the farthest of the three fights, foe 2 despite the distance. A use already on its way to foe
   // 0 passes the choice to foe 1, and with all three immune nobody is left.
   for (const Case& c : {Case{{A, A, I}, {false, false, false}, -1, 0}, Case{{A, A, I}, {true, false, false}, -1, 1},
                         Case{{M, I, A}, {false, false, false}, -1, 2}, Case{{A, A, I}, {false, false, false}, 0, 1},
                         Case{{A, I, I}, {true, true, true}, -1, -1}})
   {
      for (size_t i = 0; i < 3; ++i)
      {
         setState(foes[i], c.states[i]);
         foes[i]->setImmune(c.immune[i]);
         foes[i]->setTargetedByAbility(S32(i) == c.pending);
      }
      AutocastChoice choice;
      const bool decided = ask(casters, bolt, Kind::Target, choice);
      EXPECT_EQ(c.expected, pickIndex(decided, choice, units)) << "expected foe " << c.expected;
   }
   // An ability for neither side matches no unit.
   setState(foes[0], UnitStateAttack);
   // The last case left this foe immune. Now that it fights, is in range and can be affected, a
   // refusal can only come from the missing side flags.
   foes[0]->setImmune(false);
   AutocastChoice choice;
   EXPECT_FALSE(ask(casters, ability(Targeted, {S32(bolt->getModifierId(0))}, 35.0f), Kind::Target, choice));
}

TEST_F(AbilityCastAITest, AFriendlyHealPicksTheMostDamagedUnitInRange)
{
   Ability* mend = ability(Targeted | Ability::Friendly, {}, 25.0f, 20.0f);
   ASSERT_TRUE(mend->isBeneficial());
   Squad* casters = squadOf(1, 1, Point3F(0, 0, 0));
   std::vector<Squad*> friends = {squadOf(1, 1, Point3F(5, 0, 0)), squadOf(1, 1, Point3F(10, 0, 0)),
                                  squadOf(1, 1, Point3F(15, 0, 0)), squadOf(1, 1, Point3F(30, 0, 0))};
   // A badly hurt foe stands within range, and friend 3 is hurt even more but stands at 30, beyond
   // the range of 25. Neither may win over the less damaged friends.
   Squad* foes = squadOf(1, 2, Point3F(8, 0, 0));
   soldier(foes)->mDamage = 90.0f;
   soldier(friends[3])->mDamage = 95.0f; // out of range
   std::vector<Unit*> units;
   for (Squad* squad : friends)
      units.push_back(squad->getCommander());
   struct Case
   {
      std::vector<F32> damage;
      S32 expected;
   };
   // A tie between 50 and 50 goes to the first friend. Unhurt friends give no target at all, while
   // damage of 5 is enough for one, although the ability heals 20.
   for (const Case& c : {Case{{20, 50, 40}, 1}, Case{{50, 10, 50}, 0}, Case{{0, 0, 0}, -1}, Case{{0, 0, 5}, 2}})
   {
      for (size_t i = 0; i < 3; ++i)
         soldier(friends[i])->mDamage = c.damage[i];
      AutocastChoice choice;
      const bool decided = ask(casters, mend, Kind::Target, choice);
      EXPECT_EQ(c.expected, pickIndex(decided, choice, units)) << "expected friend " << c.expected;
   }
}

TEST_F(AbilityCastAITest, ATargetedAbilityWithoutRulesDrawsForEachUnitExamined)
{
   // With no modifier and no health change there is no rule to choose by, so chance decides for
   // each foe.
   Ability* hex = ability(Targeted | Ability::Hostile, {}, 50.0f);
   Squad* casters = squadOf(1, 1, Point3F(0, 0, 0));
   // This friend is nearer than the foes. Were it to use up a draw, the predictions below would be
   // off by one.
   squadOf(1, 1, Point3F(2, 0, 0));
   std::vector<Unit*> units = {squadOf(1, 2, Point3F(10, 0, 0))->getCommander(),
                               squadOf(1, 2, Point3F(20, 0, 0))->getCommander(),
                               squadOf(1, 2, Point3F(30, 0, 0))->getCommander()};
   // The foes in order, each drawing from 0..10 and taken above 5; own
   // units draw nothing.
   auto predicted = [&](U32 second) {
      // The prediction works only if it mirrors the strategy exactly: the same generator, the
      // second as its seed, and one draw per foe in the same order. It stops at the first draw
      // above 5, as the strategy does.
      MRandomLCG draws(0);
      draws.setSeed(S32(second));
      for (S32 i = 0; i < 3; ++i)
         if (draws.randI(0, 10) > 5)
            return i;
      return -1;
   };
   // Keyed by the predicted answer, with the second that gave it. The loop tries seconds until
   // each of the four possible answers, foes 0 to 2 and none, has been met, and skips those whose
   // answer was already checked.
   std::map<S32, S32> seen;
   for (U32 second = 1000; second < 1200 && seen.size() < 4; ++second)
   {
      const S32 expected = predicted(second);
      if (seen.count(expected))
         continue;
      seen[expected] = S32(second);
      sNow = second;
      AutocastChoice choice;
      const bool decided = ask(casters, hex, Kind::Target, choice);
      EXPECT_EQ(expected, pickIndex(decided, choice, units)) << "second " << second;
   }
   // Near units passed over, a farther one taken, and none at all.
   EXPECT_EQ(4u, seen.size());
}

TEST_F(AbilityCastAITest, ADispelForBothSidesIsNeverCastByTheTargetingKinds)
{
   records::ModifierRecord curse;
   curse.harmful = true;
   curse.dispellable = true;
   records::ModifierRecord blessing;
   blessing.dispellable = true;
   const std::shared_ptr<Modifier> cursed = modifier(curse);
   const std::shared_ptr<Modifier> blessed = modifier(blessing);
   Squad* casters = squadOf(1, 1, Point3F(0, 0, 0));
   Squad* friends = squadOf(1, 1, Point3F(5, 0, 0));
   Squad* immuneFoes = squadOf(1, 2, Point3F(8, 0, 0));
   Squad* foes = squadOf(1, 2, Point3F(12, 0, 0));
   // Each side gets what a dispel is meant to remove from it: a harmful modifier on the friends, a
   // helpful one on the foes.
   friends->getStats().addModifier(cursed, nullptr, nullptr, false);
   for (Squad* squad : {immuneFoes, foes})
      squad->getStats().addModifier(blessed, nullptr, nullptr, false);
   // The immune squad is nearer than the other foes and is left out of the units list, so picking
   // it would show as -2 and fail the case.
   immuneFoes->setImmune(true);
   struct Case
   {
      U32 kindFlags;
      Kind kind;
      U32 sides;
      S32 expected; // 0 friends, 1 foes, 2 the caster's commander, -1 none
   };
   constexpr U32 Both = Ability::Friendly | Ability::Hostile;
   const std::vector<Unit*> units = {friends->getCommander(), foes->getCommander(), casters->getCommander()};
   // The same world gives a target for one side flag and none for both together, so the refusal
   // comes from the combination and not from a lack of units. TargetInRange answers with the
   // caster's own commander instead of the unit that gave the reason to cast.
   for (const Case& c : {Case{0, Kind::Target, Both, -1}, Case{0, Kind::Target, Ability::Hostile, 1},
                         Case{0, Kind::Target, Ability::Friendly, 0},
                         Case{Ability::TargetInRange, Kind::TargetInRange, Both, -1},
                         Case{Ability::TargetInRange, Kind::TargetInRange, Ability::Hostile, 2},
                         Case{Ability::AreaEffect, Kind::AreaEffect, Both, -1},
                         Case{Ability::AreaEffect, Kind::AreaEffect, Ability::Hostile, 1}})
   {
      Ability* dispel = ability(Targeted | Ability::Dispel | c.kindFlags | c.sides, {}, 30.0f);
      AutocastChoice choice;
      const bool decided = ask(casters, dispel, c.kind, choice);
      EXPECT_EQ(c.expected, pickIndex(decided, choice, units)) << "kind " << S32(c.kind) << " sides " << c.sides;
   }
}

TEST_F(AbilityCastAITest, ASelfAbilityDecidesFromItsFlagsHealthAndFirstModifier)
{
   records::ModifierRecord edge;
   edge.amount(Modifier::MeleeDamage, 5.0f);
   const S32 edgeId = modifier(edge)->getId();
   records::ModifierRecord guard;
   guard.amount(Modifier::Defence, 5.0f);
   const S32 guardId = modifier(guard)->getId();
   records::ModifierRecord shield;
   shield.effects = Modifier::Invulnerability;
   const S32 shieldId = modifier(shield)->getId();
   // Two soldiers in a squad of three, so one counts as fallen and the resurrect case has somebody
   // to raise. The squad made at the end of this test has no such gap.
   Squad* casters = squadOf(2, 1, Point3F(0, 0, 0), 3);
   casters->setScanRange(40.0f);
   Squad* foes = squadOf(1, 2, Point3F(20, 0, 0));
   // The foe stands 20 away, so its melee reach of 1 never threatens the casters. In the shield
   // cases the ranged distance alone decides: 25 reaches them and 5 does not.
   soldier(foes)->setMeleeDistance(1.0f);
   struct Case
   {
      const char* name;
      U32 flags;
      std::vector<S32> modifiers;
      F32 health;
      std::function<void()> setup;
      S32 expected; // -1 no, 0 the commander, 1 the second unit
   };
   const std::vector<Unit*> units = {casters->getUnits()[0], casters->getUnits()[1]};
   // Only the second soldier fights, so the melee case must answer 1. The other positive cases
   // return the commander, even the heal where the second soldier is the one hurt.
   auto fighting = [&] { soldier(casters, 1)->mState = UnitStateAttack; };
   const Case cases[] = {
      {"plain", 0, {}, 0.0f, [] {}, 0},
      {"resurrect, one fell", Ability::Resurrect, {}, 0.0f, [] {}, 0},
      {"heal, none hurt", 0, {}, 10.0f, [] {}, -1},
      {"heal, one hurt", 0, {}, 10.0f, [&] { soldier(casters, 1)->mDamage = 10.0f; }, 0},
      {"already affected", 0, {edgeId}, 0.0f,
       [&] { casters->getStats().addModifier(match->findModifier(edgeId), nullptr, nullptr, false); }, -1},
      {"melee edge, melee squad fighting", 0, {edgeId}, 0.0f, fighting, 1},
      {"melee edge, idle", 0, {edgeId}, 0.0f, [] {}, -1},
      {"melee edge, ranged squad fighting", 0, {edgeId}, 0.0f,
       [&] {
          fighting();
          casters->setRanged(true);
       },
       -1},
      {"guard, attacked", 0, {guardId}, 0.0f,
       [&] {
          setState(foes, UnitStateAttack);
          foes->setTarget(casters);
       },
       0},
      {"guard, foe fights elsewhere", 0, {guardId}, 0.0f, [&] { setState(foes, UnitStateAttack); }, -1},
      {"shield, foe reaches", 0, {shieldId}, 0.0f,
       [&] {
          foes->setTarget(casters);
          soldier(foes)->setRangedDistance(25.0f);
       },
       0},
      {"shield, foe short", 0, {shieldId}, 0.0f,
       [&] {
          foes->setTarget(casters);
          soldier(foes)->setRangedDistance(5.0f);
       },
       -1},
   };
   for (const Case& c : cases)
   {
      // The resets run before setup, so a case starts from idle, unhurt squads without modifiers.
      // The foe's ranged distance is not reset, so a case that depends on it has to set it itself.
      setState(casters, UnitStateIdle);
      setState(foes, UnitStateIdle);
      foes->setTarget(nullptr);
      casters->setRanged(false);
      for (Unit* unit : casters->getUnits())
         static_cast<SoldierProbe*>(unit)->mDamage = 0.0f;
      clearModifiers(casters);
      c.setup();
      Ability* self = ability(Ability::AutoCast | c.flags, c.modifiers, 0.0f, c.health);
      AutocastChoice choice;
      const bool decided = ask(casters, self, Kind::Self, choice);
      EXPECT_EQ(c.expected, pickIndex(decided, choice, units)) << c.name;
   }
   // A full squad has nobody to raise.
   Squad* whole = squadOf(2, 1, Point3F(-20, 0, 0));
   AutocastChoice choice;
   EXPECT_FALSE(ask(whole, ability(Ability::Resurrect), Kind::Self, choice));
}

TEST_F(AbilityCastAITest, RangedChangesGoToRangedUnitsAndMeleeChangesToMeleeUnits)
{
   records::ModifierRecord volley;
   volley.amount(Modifier::RangedDamage, 5.0f);
   records::ModifierRecord edge;
   edge.factor(Modifier::MeleeSpeed, 1.2f);
   const std::shared_ptr<Modifier> ranged = modifier(volley);
   const std::shared_ptr<Modifier> melee = modifier(edge);
   records::ModifierRecord rangedAura;
   rangedAura.auraId = ranged->getId();
   rangedAura.auraFilter = Modifier::AuraFriendly;
   // A copy that differs only in the modifier it spreads, so the two auras cannot disagree for any
   // other reason.
   records::ModifierRecord meleeAura = rangedAura;
   meleeAura.auraId = melee->getId();
   // The match gives a spread modifier its carrier's radius.
   ranged->setAuraReference(30.0f);
   melee->setAuraReference(30.0f);
   Squad* casters = squadOf(1, 1, Point3F(0, 0, 0));
   Squad* friends = squadOf(2, 1, Point3F(10, 0, 0));
   Squad* foes = squadOf(1, 2, Point3F(15, 0, 0));
   setState(foes, UnitStateAttack);
   foes->setRanged(true);
   struct Case
   {
      bool rangedChange;
      bool rangedSquad;
      S32 state;
      bool holds;
      bool decided;
   };
   // The first four cases pair each kind of change with each kind of squad, and only matching
   // pairs succeed. The fifth has the right pair but idle units, and the sixth has units that
   // already hold the change.
   for (const Case& c : {Case{true, true, UnitStateAttack, false, true}, Case{true, false, UnitStateAttack, false, false},
                         Case{false, false, UnitStateAttack, false, true}, Case{false, true, UnitStateAttack, false, false},
                         Case{true, true, UnitStateIdle, false, false}, Case{true, true, UnitStateAttack, true, false}})
   {
      const std::shared_ptr<Modifier>& change = c.rangedChange ? ranged : melee;
      setState(friends, c.state);
      friends->setRanged(c.rangedSquad);
      // Nothing in this loop takes the modifier away again, so the case that holds it has to stay
      // last. Placed earlier, it would turn a later case for the same change into a refusal.
      if (c.holds)
         friends->getStats().addModifier(change, nullptr, nullptr, false);
      Ability* inRange = ability(Targeted | Ability::Friendly | Ability::TargetInRange, {change->getId()}, 30.0f);
      AutocastChoice choice;
      EXPECT_EQ(c.decided, ask(casters, inRange, Kind::TargetInRange, choice))
         << c.rangedChange << c.rangedSquad << c.state << c.holds;
      // The target is checked for refusals as well: this strategy fills in the caster's commander
      // whatever it answers, so a target alone does not mean a cast.
      EXPECT_EQ(casters->getCommander(), choice.target);
      // An aura spreading the change: the same pairing (a unit already
      // holding it still counts).
      if (c.holds)
         continue;
      Ability* aura = ability(Ability::AutoCast | Ability::Friendly,
                              {modifier(c.rangedChange ? rangedAura : meleeAura)->getId()});
      AutocastChoice around;
      EXPECT_EQ(c.decided, ask(casters, aura, Kind::Aura, around)) << "aura " << c.rangedChange << c.rangedSquad;
   }
}

TEST_F(AbilityCastAITest, AreaEffectsSummonsAndAurasReadTheirOwnRules)
{
   records::ModifierRecord snare;
   snare.effects = Modifier::DisablesMovement;
   snare.harmful = true;
   const S32 snareId = modifier(snare)->getId();
   records::ModifierRecord haste;
   haste.amount(Modifier::Speed, 2.0f);
   const std::shared_ptr<Modifier> hasted = modifier(haste);
   // The aura's reach is set by hand to 20, which leaves the friends at 40 outside until a case
   // moves them in.
   hasted->setAuraReference(20.0f);
   records::ModifierRecord hasteAura;
   hasteAura.auraId = hasted->getId();
   hasteAura.auraFilter = Modifier::AuraFriendly;
   const S32 hasteAuraId = modifier(hasteAura)->getId();
   Squad* casters = squadOf(1, 1, Point3F(0, 0, 0));
   Squad* archers = squadOf(1, 2, Point3F(6, 0, 0));
   archers->setRanged(true);
   Squad* pikes = squadOf(1, 2, Point3F(12, 0, 0));
   Squad* friends = squadOf(1, 1, Point3F(40, 0, 0));
   // Index 2 is the caster's own commander, the unit that summons and auras answer with.
   const std::vector<Unit*> units = {archers->getCommander(), pikes->getCommander(), casters->getCommander()};
   struct Case
   {
      const char* name;
      U32 flags;
      std::vector<S32> modifiers;
      Kind kind;
      std::function<void()> setup;
      S32 expected;
   };
   // In the first snare case the archers are nearer and move as well, but being ranged they are
   // passed over for the pikes. In the last aura case the friends come to 10, within the reach of
   // 20, and together with the casters make the two units needed while nobody marches.
   const Case cases[] = {
      // Movement is taken from moving melee units; nothing moving: the
      // nearest foe not yet affected.
      {"snare, both move", Targeted | Ability::Hostile | Ability::AreaEffect, {snareId}, Kind::AreaEffect,
       [&] {
          setState(archers, UnitStateMove);
          setState(pikes, UnitStateAttackMove);
       },
       1},
      {"snare, none moves", Targeted | Ability::Hostile | Ability::AreaEffect, {snareId}, Kind::AreaEffect, [] {}, 0},
      {"snare, all snared", Targeted | Ability::Hostile | Ability::AreaEffect, {snareId}, Kind::AreaEffect,
       [&] {
          for (Squad* squad : {archers, pikes})
             squad->getStats().addModifier(match->findModifier(snareId), nullptr, nullptr, false);
       },
       -1},
      {"summon, fighting", Targeted | Ability::Summon, {}, Kind::Summon,
       [&] { setState(casters, UnitStateAttack); }, 2},
      {"summon, idle", Targeted | Ability::Summon, {}, Kind::Summon, [] {}, -1},
      // A haste aura: someone of the team marching, else at least two in reach.
      {"haste aura, alone", Ability::AutoCast, {hasteAuraId}, Kind::Aura, [] {}, -1},
      {"haste aura, marching", Ability::AutoCast, {hasteAuraId}, Kind::Aura,
       [&] { setState(casters, UnitStateAttackMove); }, 2},
      {"haste aura, two near", Ability::AutoCast, {hasteAuraId}, Kind::Aura,
       [&] { moveTo(friends->getCommander(), Point3F(10, 0, 0)); }, 2},
   };
   for (const Case& c : cases)
   {
      for (Squad* squad : {casters, archers, pikes, friends})
      {
         setState(squad, UnitStateIdle);
         clearModifiers(squad);
      }
      // The last aura case moves the friends, and neither setState nor clearModifiers would bring
      // them back.
      moveTo(friends->getCommander(), Point3F(40, 0, 0));
      c.setup();
      AutocastChoice choice;
      const bool decided = ask(casters, ability(c.flags, c.modifiers, 20.0f), c.kind, choice);
      EXPECT_EQ(c.expected, pickIndex(decided, choice, units)) << c.name;
   }
   // An aura made while no match is current decides nothing.
   Ability* aura = ability(Ability::AutoCast, {hasteAuraId}, 20.0f, 0.0f, false);
   // The modifier is resolved while the match exists, so that the strategy is still an Aura
   // afterwards. The casters then march, which gave a yes above, leaving the missing match as the
   // only reason to refuse.
   ASSERT_NE(nullptr, aura->getModifier(0));
   setState(casters, UnitStateAttackMove);
   endMatch();
   AutocastChoice choice;
   EXPECT_FALSE(ask(casters, aura, Kind::Aura, choice));
}

TEST_F(AbilityCastAITest, ASquadCastsItsAutomaticAbilityThroughItsKeptStrategy)
{
   records::ModifierRecord stun;
   stun.effects = Modifier::DisablesAttacks;
   stun.harmful = true;
   const std::shared_ptr<Modifier> stunned = modifier(stun);
   Ability* bolt = ability(Targeted | Ability::Hostile, {stunned->getId()}, 30.0f);
   Squad* casters = squadOf(2, 1, Point3F(0, 0, 0));
   Squad* idle = squadOf(1, 2, Point3F(4, 0, 0));
   Squad* fighting = squadOf(1, 2, Point3F(8, 0, 0));
   setState(fighting, UnitStateAttack);
   casters->addAbilities({S32(bolt->getAbilityId())});
   ASSERT_TRUE(casters->getAbilityList().isAutomatic(0));
   // No strategy is asked here. Ticking the squad must by itself lead to the decision and the
   // cast, and the outcome is read only after simulation time has moved on.
   for (S32 t = 0; t < 9; ++t)
      casters->simulateTick(nullptr);
   Sim::advanceTime(1);
   EXPECT_TRUE(fighting->getStats().hasModifier(stunned)) << "the stun goes to the foe that fights";
   EXPECT_FALSE(idle->getStats().hasModifier(stunned));
   // The cast has used the ability up for now; the helper gives each one a reuse time of 2000.
   EXPECT_FALSE(casters->getAbilityList().isReady(0));

   // A random strategy is kept between decisions: its draws go on rather
   // than restart within the second.
   Ability* hex = ability(Targeted | Ability::Hostile, {}, 30.0f);
   const std::vector<Unit*> units = {idle->getCommander(), fighting->getCommander()};
   // Takes the decision as a function, so that the same eight questions can be put to a strategy
   // held by the test and to the hooks.
   auto sequenceOf = [&](const std::function<bool(AutocastChoice&)>& decide) {
      std::vector<S32> picks;
      for (S32 i = 0; i < 8; ++i)
      {
         AutocastChoice choice;
         const bool decided = decide(choice);
         picks.push_back(pickIndex(decided, choice, units));
      }
      return picks;
   };
   std::unique_ptr<AbilityCastAI> one = AbilityCastAI::create(casters, hex);
   const std::vector<S32> expected = sequenceOf([&](AutocastChoice& choice) { return one->decide(choice); });
   // If all eight answers were equal, a strategy restarted on each call would give the same list,
   // and the comparison below would prove nothing.
   ASSERT_NE(std::vector<S32>(8, expected.front()), expected) << "second " << sNow << " draws one answer";
   // The clock has not moved since the reference strategy was made, so the one the hooks make
   // starts from the same seed. Equal lists then mean that the hooks kept a single strategy for
   // all eight calls.
   EXPECT_EQ(expected, sequenceOf([&](AutocastChoice& choice) {
                return SquadHooks::get().decideAutocast(*casters, *hex, choice);
             }));
}
// The kept strategies are swept once a tick: a deleted squad's go with the
// first decision of a later tick, and a kept squad's strategy draws on
// through the sweep as if none had run.
TEST_F(AbilityCastAITest, ADeletedSquadsStrategiesGoAtALaterTickAndAKeptOneDrawsOn)
{
   Ability* hex = ability(Targeted | Ability::Hostile, {}, 30.0f);
   Squad* casters = squadOf(2, 1, Point3F(0, 0, 0));
   Squad* doomed = squadOf(2, 1, Point3F(0, 2, 0));
   Squad* idle = squadOf(1, 2, Point3F(4, 0, 0));
   Squad* fighting = squadOf(1, 2, Point3F(8, 0, 0));
   setState(fighting, UnitStateAttack);
   const std::vector<Unit*> units = {idle->getCommander(), fighting->getCommander()};
   auto decide = [&](Squad* squad) {
      AutocastChoice choice;
      const bool decided = SquadHooks::get().decideAutocast(*squad, *hex, choice);
      return pickIndex(decided, choice, units);
   };
   // What earlier tests left is swept first.
   Sim::advanceTime(32);
   // This decision does two jobs: it sets off the sweep for the new tick, and it leaves a kept
   // strategy for the doomed squad, which the count on the next line includes.
   decide(doomed);
   const size_t before = SquadHooks::keptCastStrategies();
   // The reference for the kept strategy: it is made in the same second and asked eight times
   // without a break, so its answers show what undisturbed draws give.
   std::unique_ptr<AbilityCastAI> fresh = AbilityCastAI::create(casters, hex);
   std::vector<S32> expected, picks;
   for (S32 i = 0; i < 8; ++i)
   {
      AutocastChoice choice;
      const bool decided = fresh->decide(choice);
      expected.push_back(pickIndex(decided, choice, units));
   }
   ASSERT_NE(std::vector<S32>(8, expected.front()), expected);
   // The casters' eight decisions are split 4 + 1 + 3: before the deletion, after it within the
   // same tick, and after the next tick's sweep.
   for (S32 i = 0; i < 4; ++i)
      picks.push_back(decide(casters));
   EXPECT_EQ(before + 1, SquadHooks::keptCastStrategies());
   // Deleting the squad does not remove its strategy at once. The count stays the same until a
   // decision in a later tick sweeps it out.
   doomed->deleteObject();
   picks.push_back(decide(casters));
   EXPECT_EQ(before + 1, SquadHooks::keptCastStrategies()) << "no second sweep within the tick";
   Sim::advanceTime(32);
   for (S32 i = 0; i < 3; ++i)
      picks.push_back(decide(casters));
   // With n strategies kept at the start, the doomed squad's included, the casters' made n + 1,
   // and the sweep brings the count back to n.
   EXPECT_EQ(before, SquadHooks::keptCastStrategies()) << "the deleted squad's strategy is gone";
   // Had the sweep thrown the casters' strategy away too, a new one would start again from the
   // same seed. The last three picks would then repeat the first answers instead of going on with
   // the sixth.
   EXPECT_EQ(expected, picks) << "the kept strategy drew on";
}
} // namespace
