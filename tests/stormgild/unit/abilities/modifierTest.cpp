// Modifiers on a battle squad: how they combine into the stats its units
// get, what a second gift does, the immediate effects (health shared over
// every unit, dead ones too, defence, the state counters, armour piercing,
// scale), immunity, interval effects and expiry in 32-ms ticks, the aura a
// modifier spreads and the gift that lasts only near its source, and
// scripts that delete the squad or its units in the middle of it all.
//
// Damage values are computed by hand on the defence curve (A, B, C, D) =
// (40, 1, 0.05, 0.8): a defence of 20 takes 0.4 of a hit away.
#include "../soldierWorld.h"

#include "../../recordSupport.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/gameserver/match/matchSettings.h"
#include "stormgild/unit/abilities/modifierContainer.h"

#include <algorithm>

using namespace Thaumarchs;
using Thaumarchs::GameServer::Match;
using Thaumarchs::GameServer::MatchSettings;
using Thaumarchs::GameServer::ServerCoupling;
using records::AbilityRecord;
using records::ModifierRecord;
using M = Thaumarchs::GameServer::Modifier;

namespace
{
// Runs modifiers on squads whose base stats are round numbers, so each expected value can be
// worked out by hand. A test fills a record, makes it known to the match, gives it to a squad and
// drives time with tick(), one step being 32 ms.
class ModifierTest : public SoldierWorld
{
protected:
   void SetUp() override
   {
      match = startBattleMatch(0.2f);
      // Script functions are global and outlast a test, so each test starts with a death callback
      // that does nothing.
      eval("function Unit::onDeath(%this) { }");
   }
   void TearDown() override
   {
      // Some tests leave callbacks that delete squads or units. They are emptied before the base
      // cleans up, so that no deletion happens in the middle of it.
      eval("function Unit::onDeath(%this) { }");
      eval("function TestSoldierData::onDamage(%data, %unit, %delta) { }");
      SoldierWorld::TearDown();
      ServerCoupling::destroyInstance();
   }
   // A modifier the match knows.
   std::shared_ptr<M> known(const ModifierRecord& record)
   {
      // The match and the test share one object. Squads are asked about a modifier by this
      // pointer, while an aura names its gift by number and needs it in the match's list.
      std::shared_ptr<M> modifier = record.read();
      match->mItems.push_back(modifier);
      return modifier;
   }
   // A squad of count soldiers of team in a row from start: 100 hit points,
   // melee damage 30, defence 20 and melee reach 2 each.
   Squad* squadOf(S32 count, S32 team = 1, const Point3F& start = Point3F(0, 0, 0))
   {
      auto* squad = new Squad("Guards", count, 7);
      squad->setDataBlock(dynamic_cast<GameBaseData*>(Sim::findObject("SquadDataBlock")));
      EXPECT_TRUE(squad->registerObject());
      keep(squad);
      for (S32 i = 0; i < count; ++i)
         makeSoldier(start + Point3F(F32(i), 0, 0), squad)->setTeam(team);
      UnitStats base;
      base.set(UnitStats::HitPoints, 100.0f * F32(count));
      base.set(UnitStats::MeleeDamage, 30.0f * F32(count));
      base.set(UnitStats::MeleeSpeed, 320.0f);
      base.set(UnitStats::MeleeDistance, 200.0f);
      base.set(UnitStats::Defence, 20.0f);
      base.set(UnitStats::Speed, 500.0f);
      base.set(UnitStats::MaxMorale, 100.0f);
      squad->getStats().setBaseStats(base);
      // Needed by the test that reads the morale loss.
      squad->setMoraleEnabled(true);
      // Computed last, when all soldiers have their places.
      squad->calcCenter();
      return squad;
   }
   // Returns a copy, so a loop over it is not upset when the squad's own list changes.
   static std::vector<Unit*> units(Squad* squad) { return squad->getUnits(); }
   // Reaches through the squad pointer on every step, so a test whose script deletes the squad
   // must pass 1.
   static void tick(Squad* squad, S32 ticks)
   {
      for (S32 i = 0; i < ticks; ++i)
         squad->getStats().tickModifiers();
   }

   Match* match = nullptr;
};

TEST_F(ModifierTest, StatsCombineAndAttackSpeedIgnoresModifiers)
{
   Squad* squad = squadOf(4);
   ModifierRecord add;
   add.id = 1;
   // Speed is changed by both modifiers, by an amount here and a factor below, to show that
   // neither touches the attack interval.
   add.amount(M::MeleeDamage, 40.0f).amount(M::MeleeSpeed, 1000.0f).amount(M::Defence, 5.0f);
   ModifierRecord scale;
   scale.id = 2;
   scale.factor(M::MeleeDamage, 1.5f).factor(M::Speed, 2.0f).factor(M::MeleeSpeed, 3.0f).factor(M::Dodge, 1.25f);
   std::shared_ptr<M> plus = known(add);
   std::shared_ptr<M> times = known(scale);
   squad->getStats().addModifier(plus, nullptr, nullptr, false);
   squad->getStats().addModifier(times, nullptr, nullptr, false);
   for (Unit* unit : units(squad))
   {
      // The factor applies to the base alone and the amount is added unscaled: 40 + 120 x 1.5 =
      // 220 for the squad, 55 for each of the four units.
      EXPECT_FLOAT_EQ((40.0f + 120.0f * 1.5f) / 4.0f, unit->getMeleeDamage());
      EXPECT_FLOAT_EQ(10.0f, unit->getMeleeSpeed()); // 320 ms in ticks, untouched
      EXPECT_FLOAT_EQ(500.0f * 2.0f * 0.01f, unit->getSpeed());
      EXPECT_FLOAT_EQ(25.0f, unit->getDefence());
   }
   // With no dodge in the base stats, the factor 1.25 counts as its part above one, 0.25.
   EXPECT_FLOAT_EQ(0.25f, squad->getDodge());
   EXPECT_TRUE(squad->getStats().getModifierList().size() == 2);
   squad->getStats().removeModifierWithEffects(times);
   for (Unit* unit : units(squad))
      EXPECT_FLOAT_EQ((40.0f + 120.0f) / 4.0f, unit->getMeleeDamage());
   EXPECT_FLOAT_EQ(0.0f, squad->getDodge());
   // The remaining modifier is found at index 0, and an index past the end gives null instead of
   // failing.
   EXPECT_EQ(plus, squad->getStats().getModifierAt(0));
   EXPECT_EQ(nullptr, squad->getStats().getModifierAt(1));
}

TEST_F(ModifierTest, ASecondGiftRefreshesOnlyAShorterTimeAndRunsNothingAgain)
{
   Squad* squad = squadOf(4);
   ModifierRecord record;
   record.duration = 5000.0f;
   record.meleePiercing = 0.5f;
   // 40 health over four units heals 10 each, so a damage of 50 falls to 40 once and must stay
   // there after the second gift.
   record.amount(M::Health, 40.0f);
   std::shared_ptr<M> heal = known(record);
   for (Unit* unit : units(squad))
      unit->setDamageLevel(50.0f);
   ConsoleCapture capture;
   squad->getStats().addModifier(heal, nullptr, nullptr, false);
   EXPECT_TRUE(logged(capture, "[UNITBUFF] Guards(" + std::to_string(squad->getId()) + ") has received buff: Mod"));
   for (Unit* unit : units(squad))
      EXPECT_FLOAT_EQ(40.0f, unit->getDamageLevel());
   tick(squad, 10);
   // The reference is used across the later gifts, which is sound only because a refresh keeps the
   // entry and does not replace it.
   const ModifierContainer& entry = *squad->getStats().getModifierList()[0];
   EXPECT_NEAR(5.0f - 0.32f, entry.getTimeLeft(), 1e-4f);

   // 4.68 s are left, less than the full 5 s, so the time is set back to 5. Neither the heal nor
   // the piercing is applied again.
   squad->getStats().addModifier(heal, nullptr, nullptr, false);
   EXPECT_TRUE(logged(capture, "has refreshed buff: Mod"));
   EXPECT_FLOAT_EQ(5.0f, entry.getTimeLeft());
   EXPECT_EQ(1u, squad->getStats().getModifierList().size());
   EXPECT_FLOAT_EQ(0.5f, squad->getArmourPiercing(0));
   for (Unit* unit : units(squad))
      EXPECT_FLOAT_EQ(40.0f, unit->getDamageLevel());

   // 9 s is longer than the modifier's own 5 s, so this gift must not shorten it.
   squad->getStats().getModifierList()[0]->setTimeLeft(9.0f);
   squad->getStats().addModifier(heal, nullptr, nullptr, false);
   EXPECT_FLOAT_EQ(9.0f, entry.getTimeLeft());
}

TEST_F(ModifierTest, AnAurasGiftAddsAnEntryEveryTime)
{
   Squad* squad = squadOf(2);
   ModifierRecord record;
   record.amount(M::Health, 20.0f);
   std::shared_ptr<M> gift = known(record);
   // The aura reference is what makes the difference to the test before: a second gift is not
   // merged into the first entry.
   gift->setAuraReference(10.0f);
   for (Unit* unit : units(squad))
      unit->setDamageLevel(50.0f);
   squad->getStats().addModifier(gift, nullptr, nullptr, false);
   squad->getStats().addModifier(gift, nullptr, nullptr, false);
   EXPECT_EQ(2u, squad->getStats().getModifierList().size());
   // Both entries ran their heal: 20 over two units is 10 each, twice, so 50 falls to 30.
   for (Unit* unit : units(squad))
      EXPECT_FLOAT_EQ(30.0f, unit->getDamageLevel());
}

// Movement is disabled by both modifiers and comes back only when the second one is taken away.
// Attacks and abilities are held by the stun alone.
TEST_F(ModifierTest, EveryDisableNeedsItsOwnRemoval)
{
   Squad* squad = squadOf(2);
   ModifierRecord root;
   root.id = 1;
   root.effects = M::DisablesMovement;
   ModifierRecord stun;
   stun.id = 2;
   stun.effects = M::Stun | M::Invulnerability;
   std::shared_ptr<M> a = known(root);
   std::shared_ptr<M> b = known(stun);
   ConsoleCapture capture;
   squad->getStats().addModifier(a, nullptr, nullptr, false);
   squad->getStats().addModifier(b, nullptr, nullptr, false);
   EXPECT_FALSE(squad->isMovementEnabled());
   EXPECT_FALSE(squad->isAttackEnabled());
   EXPECT_FALSE(squad->isAbilitiesEnabled());
   EXPECT_TRUE(squad->isInvulnerable());
   // The line is counted and not just searched for, since only one of the two modifiers brings
   // invulnerability. The spelling is that of the logged text.
   EXPECT_EQ(1, std::count_if(capture.all().begin(), capture.all().end(), [](const auto& line) {
                return line.second == "Enabled invilnerability";
             }));
   squad->getStats().removeModifierWithEffects(a);
   EXPECT_FALSE(squad->isMovementEnabled());
   squad->getStats().removeModifierWithEffects(b);
   EXPECT_TRUE(squad->isMovementEnabled());
   EXPECT_TRUE(squad->isAttackEnabled());
   EXPECT_TRUE(squad->isAbilitiesEnabled());
   EXPECT_FALSE(squad->isInvulnerable());
   // A modifier no longer held undoes nothing a second time.
   squad->getStats().removeModifierWithEffects(b);
   // Had the repeated removal counted, the movement counter would be one too low and this single
   // disable would not hold the squad.
   squad->getStats().addModifier(a, nullptr, nullptr, false);
   EXPECT_FALSE(squad->isMovementEnabled());
}

// The loss is divided by all four units, dead ones included: 100 / 4 = 25 for each of the two
// living. Without armour piercing a defence of 20 takes 0.4 of that away and leaves 15.
TEST_F(ModifierTest, HealthIsSharedOverEveryUnitAndDealtToTheLivingOnes)
{
   struct Case
   {
      bool pierces;
      F32 expected; // per living unit
   };
   for (const Case& c : {Case{true, 25.0f}, Case{false, 15.0f}})
   {
      Squad* squad = squadOf(4);
      std::vector<Unit*> all = units(squad);
      all[2]->kill();
      all[3]->kill();
      ModifierRecord record;
      record.armorPiercing = c.pierces;
      record.harmful = true;
      record.amount(M::Health, -100.0f);
      std::shared_ptr<M> blight = known(record);
      ConsoleCapture capture;
      squad->getStats().addModifier(blight, nullptr, nullptr, false);
      EXPECT_FLOAT_EQ(c.expected, all[0]->getDamageLevel()) << c.pierces;
      EXPECT_FLOAT_EQ(c.expected, all[1]->getDamageLevel()) << c.pierces;
      // The dead units stay at the full 100; their share is lost and does not pass to the living.
      EXPECT_FLOAT_EQ(100.0f, all[2]->getDamageLevel()) << c.pierces;
      EXPECT_TRUE(logged(capture, "Doing damage: " + std::to_string(S32(c.expected))));
   }
}

TEST_F(ModifierTest, ArmourPiercingAndScaleAreTakenBackWithTheModifier)
{
   Squad* squad = squadOf(2);
   // The squad has piercing of its own, so the removal must subtract the modifier's share and not
   // reset the value to zero.
   squad->addArmourPiercing(0, 0.25f);
   ModifierRecord record;
   record.meleePiercing = 0.5f;
   record.rangedPiercing = 0.3f;
   record.sizeChange = 0.5f;
   std::shared_ptr<M> sharpen = known(record);
   const Point3F before = units(squad)[0]->getScale();
   squad->getStats().addModifier(sharpen, nullptr, nullptr, false);
   EXPECT_FLOAT_EQ(0.75f, squad->getArmourPiercing(0));
   EXPECT_FLOAT_EQ(0.3f, squad->getArmourPiercing(1));
   // The size change is added to the scale, and removal subtracts it again.
   EXPECT_FLOAT_EQ(before.x + 0.5f, units(squad)[0]->getScale().x);
   squad->getStats().removeModifierWithEffects(sharpen);
   EXPECT_FLOAT_EQ(0.25f, squad->getArmourPiercing(0));
   EXPECT_FLOAT_EQ(0.0f, squad->getArmourPiercing(1));
   EXPECT_FLOAT_EQ(before.x, units(squad)[0]->getScale().x);
   EXPECT_FALSE(squad->getStats().hasModifier(sharpen));
}

// A modifier passes immunity only if it is not harmful and its ability is not hostile. Having no
// ability at all does not stand in its way, as the first case shows.
TEST_F(ModifierTest, AnImmuneSquadTakesOnlyBeneficialModifiersOfFriendlyAbilities)
{
   AbilityRecord hostileRecord;
   hostileRecord.flags = GameServer::Ability::Hostile;
   std::unique_ptr<GameServer::Ability> hostile = hostileRecord.read();
   AbilityRecord friendlyRecord;
   friendlyRecord.flags = GameServer::Ability::Friendly;
   std::unique_ptr<GameServer::Ability> friendly = friendlyRecord.read();
   struct Case
   {
      bool harmful;
      GameServer::Ability* ability;
      bool taken;
   };
   // The last case is refused for its hostile ability alone, as the modifier itself is beneficial.
   for (const Case& c : {Case{false, nullptr, true}, Case{false, friendly.get(), true},
                         Case{true, nullptr, false}, Case{false, hostile.get(), false}})
   {
      Squad* squad = squadOf(1);
      squad->setImmuneCounted(true);
      ModifierRecord record;
      record.harmful = c.harmful;
      std::shared_ptr<M> modifier = known(record);
      ConsoleCapture capture;
      squad->getStats().addModifier(modifier, c.ability, nullptr, false);
      EXPECT_EQ(c.taken, squad->getStats().hasModifier(modifier)) << c.harmful << " " << c.ability;
      // A refused modifier must not be announced as received either.
      EXPECT_EQ(c.taken, logged(capture, "[UNITBUFF]"));
   }
}

TEST_F(ModifierTest, APercentageHealEveryIntervalWhileItLasts)
{
   Squad* squad = squadOf(4);
   ModifierRecord record;
   record.duration = 3000.0f;
   record.interval = 1000.0f;
   // A factor on health works on the squad's 400 hit points: 1.1 gives 0.1 x 400 = 40, or 10 for
   // each of the four units.
   record.factor(M::Health, 1.1f);
   std::shared_ptr<M> regrowth = known(record);
   squad->getStats().addModifier(regrowth, nullptr, nullptr, false);
   Unit* unit = units(squad)[0];
   std::vector<S32> heals;
   S32 removedAt = 0;
   for (S32 t = 1; t <= 120 && !removedAt; ++t)
   {
      // Damage is put back before every tick, so any value below 50 afterwards means that exactly
      // this tick healed. It also hides the heal that came at once with the gift.
      unit->setDamageLevel(50.0f);
      tick(squad, 1);
      if (unit->getDamageLevel() < 50.0f)
      {
         EXPECT_NEAR(40.0f, unit->getDamageLevel(), 1e-3f); // 0.1 x 400 / 4
         heals.push_back(t);
      }
      if (!squad->getStats().hasModifier(regrowth))
         removedAt = t;
   }
   // The first interval runs on tick 1. The next ones follow 32 ticks apart, because 31 x 0.032 =
   // 0.992 s falls short of the second; a fourth would come at 97, after the end.
   EXPECT_EQ((std::vector<S32>{1, 33, 65}), heals);
   // Tick 94 is the first to reach the duration, at 3.008 s.
   EXPECT_EQ(94, removedAt); // 3 s: 93 x 0.032 = 2.976
}

TEST_F(ModifierTest, APassiveModifierWithoutDurationKeepsItsIntervalForever)
{
   Squad* squad = squadOf(1);
   ModifierRecord record;
   record.interval = 1000.0f;
   record.amount(M::Morale, -5.0f);
   std::shared_ptr<M> dread = known(record);
   // The last argument is the passive flag, which lets a modifier without duration stay and keep
   // its interval running.
   squad->getStats().addModifier(dread, nullptr, nullptr, true);
   tick(squad, 200);
   EXPECT_TRUE(squad->getStats().hasModifier(dread));
   // One loss of 5 at once, then at ticks 1, 33, ..., 193 seven more.
   EXPECT_FLOAT_EQ(40.0f, squad->getMoraleLoss());
   // Without the passive flag a modifier without duration runs no interval.
   Squad* other = squadOf(1);
   other->getStats().addModifier(dread, nullptr, nullptr, false);
   tick(other, 200);
   // Only the loss dealt at once with the gift; no interval adds to it.
   EXPECT_FLOAT_EQ(5.0f, other->getMoraleLoss());
}

// The bearer holds a banner whose aura gives the modifier with number 20 to squads within 10. Each
// case checks who receives it, that later pulses do not pile it up, and that it ends once the
// banner is gone.
TEST_F(ModifierTest, AnAuraReachesSquadsByItsFilterAndItsGiftEndsAtThePulseWithoutASource)
{
   ModifierRecord giftRecord;
   giftRecord.id = 20;
   giftRecord.name = "Gift";
   giftRecord.amount(M::Defence, 10.0f);
   std::shared_ptr<M> gift = known(giftRecord);
   struct Case
   {
      U8 filter;
      bool ownTeam;
      bool immune;
      bool reached;
   };
   // A friendly aura takes its own team and a hostile one the other team, unless that squad is
   // immune. Filter 0 sets no limit and reaches the other team as well.
   const Case cases[] = {
      {M::AuraFriendly, true, false, true},  {M::AuraFriendly, false, false, false},
      {M::AuraHostile, false, false, true},  {M::AuraHostile, true, false, false},
      {M::AuraHostile, false, true, false},  {0, false, false, true},
      {M::AuraBoth, true, false, true},
   };
   for (const Case& c : cases)
   {
      ModifierRecord bannerRecord;
      bannerRecord.id = 21;
      bannerRecord.name = "Banner";
      bannerRecord.auraId = 20;
      bannerRecord.auraRadius = 10.0f;
      bannerRecord.auraFilter = c.filter;
      std::shared_ptr<M> banner = known(bannerRecord);
      // Without this reference the gift would not depend on a source nearby; the distance equals
      // the banner's aura radius.
      gift->setAuraReference(10.0f);
      Squad* bearer = squadOf(2, 1, Point3F(0, 0, 0));
      // Five away from the bearer and so well inside the radius of 10; only team and immunity
      // decide.
      Squad* other = squadOf(2, c.ownTeam ? 1 : 2, Point3F(0, 5, 0));
      if (c.immune)
         other->setImmuneCounted(true);
      bearer->getStats().addModifier(banner, nullptr, nullptr, false);
      ConsoleCapture capture;
      // 31 ticks are 0.992 s, just short of the first pulse; the 32nd brings it to 1.024 s. Only
      // the bearer is ticked, so nothing changes the gift's time on the other squad.
      tick(bearer, 31);
      EXPECT_FALSE(other->getStats().hasModifier(gift));
      tick(bearer, 1); // the first pulse
      EXPECT_EQ(c.reached, other->getStats().hasModifier(gift)) << int(c.filter) << c.ownTeam << c.immune;
      EXPECT_EQ(c.reached, logged(capture, "[UNITAURA] aura Gift from Guards(" + std::to_string(bearer->getId()) +
                                              ") is being added to Guards(" + std::to_string(other->getId()) + ")"));
      // Pulses of the bearer add nothing twice.
      tick(bearer, 32);
      // At most one rather than exactly one, because the squads the aura does not reach hold none.
      EXPECT_LE(std::count_if(other->getStats().getModifierList().begin(),
                              other->getStats().getModifierList().end(),
                              [&](const auto& e) { return e->getModifier() == gift; }),
                1);
      if (c.reached)
      {
         // The base defence of 20 plus the gift's 10.
         for (Unit* unit : units(other))
            EXPECT_FLOAT_EQ(30.0f, unit->getDefence());
         // The source stays: the gift stays, its time standing still.
         tick(other, 100);
         ASSERT_TRUE(other->getStats().hasModifier(gift));
         // The source leaves: the gift goes at the next pulse, within a second.
         bearer->getStats().removeModifierWithEffects(banner);
         // Counts how long the gift outlives its source. The limit of 100 ends the loop if it does
         // not go away, and the checks below then fail.
         S32 ticks = 0;
         while (other->getStats().hasModifier(gift) && ticks < 100)
         {
            tick(other, 1);
            ++ticks;
         }
         EXPECT_GE(32, ticks);
         EXPECT_FALSE(other->getStats().hasModifier(gift));
         for (Unit* unit : units(other))
            EXPECT_FLOAT_EQ(20.0f, unit->getDefence());
      }
      // Both squads go before the next case, which places new ones on the same spots with other
      // teams and filters.
      bearer->deleteObject();
      other->deleteObject();
   }
}

TEST_F(ModifierTest, ADeathCallbackMayDeleteTheSquadInTheMiddleOfAModifier)
{
   eval("function Unit::onDeath(%this) { %this.getSquad().delete(); }");
   Squad* squad = squadOf(3);
   ModifierRecord record;
   record.harmful = true;
   record.armorPiercing = true;
   // About 333 for each unit against 100 hit points, so the first unit hit dies and its callback
   // deletes the squad while two units are still to come.
   record.amount(M::Health, -1000.0f);
   // A second effect beside the health, so the modifier still has work for a squad that may be
   // gone.
   record.effects = M::DisablesMovement;
   std::shared_ptr<M> doom = known(record);
   // This pointer turns null when its object is deleted; the plain pointer would dangle and could
   // not be tested.
   SimObjectPtr<Squad> alive(squad);
   squad->getStats().addModifier(doom, nullptr, nullptr, false);
   EXPECT_FALSE(alive);

   // Interval damage deals its health at once and again on the first tick.
   Squad* ticked = squadOf(1);
   ModifierRecord poison;
   poison.id = 2;
   poison.harmful = true;
   poison.armorPiercing = true;
   poison.interval = 1000.0f;
   poison.duration = 5000.0f;
   // 60 leaves a unit of 100 hit points alive when the gift arrives. The same amount on the first
   // tick makes 120 and kills it.
   poison.amount(M::Health, -60.0f);
   std::shared_ptr<M> bite = known(poison);
   alive = ticked;
   ticked->getStats().addModifier(bite, nullptr, nullptr, false);
   ASSERT_TRUE(alive);
   EXPECT_FLOAT_EQ(60.0f, units(ticked)[0]->getDamageLevel());
   // One tick only, as the squad is deleted during it.
   tick(ticked, 1);
   EXPECT_FALSE(alive);
}

// A heal runs the unit's "onDamage" once per unit it heals, at once and on
// every interval: the script may delete the units still to come or the
// squad itself. The gone are skipped; the heal stops with its squad.
TEST_F(ModifierTest, AHealWhoseDamageCallbackDeletesUnitsOrItsSquadStopsSafely)
{
   // The heal of 30 gives each of the three units 10, and each unit healed calls the script once.
   // The counter therefore tells how many were reached before the units or the squad were gone.
   ModifierRecord record;
   record.id = 3;
   record.duration = 5000.0f;
   record.interval = 1000.0f;
   record.amount(M::Health, 30.0f);
   std::shared_ptr<M> mend = known(record);
   struct Case
   {
      bool onInterval;
      const char* onDamage;
      const char* healed;
   };
   // In the first kind of case, healing the first unit deletes the last one, the second is healed
   // and the third skipped: 2. In the other, the first heal deletes the squad and the rest stops:
   // 1. The check against %unit keeps the script from deleting the unit it is called for.
   const Case cases[] = {
      {false, "if (isObject($last) && $last != %unit) $last.delete();", "2"},
      {false, "$squad.delete();", "1"},
      {true, "if (isObject($last) && $last != %unit) $last.delete();", "2"},
      {true, "$squad.delete();", "1"},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(std::string(c.onInterval ? "interval: " : "at once: ") + c.onDamage);
      Squad* squad = squadOf(3);
      eval("$squad = " + std::string(squad->getIdString()) + "; $last = " +
           units(squad).back()->getIdString() + ";");
      for (Unit* unit : units(squad))
         unit->setDamageLevel(50.0f);
      // The gift heals at once, so it is given while the callback is still empty and the damage is
      // then put back to 50. Only the heal of the first interval is left to be counted.
      if (c.onInterval)
      {
         squad->getStats().addModifier(mend, nullptr, nullptr, false);
         for (Unit* unit : units(squad))
            unit->setDamageLevel(50.0f);
      }
      // Defined last, so that setting the damage above can neither raise the counter nor delete
      // anything.
      eval(std::string("$healed = 0; function TestSoldierData::onDamage(%data, %unit, %delta) { $healed++; ") +
           c.onDamage + " }");
      if (c.onInterval)
         tick(squad, 1);
      else
         squad->getStats().addModifier(mend, nullptr, nullptr, false);
      EXPECT_EQ(c.healed, eval("return $healed;"));
      // Emptied before the clean-up and the next case, which prepares new units and must not run
      // the old script.
      eval("function TestSoldierData::onDamage(%data, %unit, %delta) { }");
      // The squad survives the cases that delete only a unit, so it is removed here if it still
      // exists.
      eval("if (isObject($squad)) $squad.delete();");
   }
}
} // namespace
