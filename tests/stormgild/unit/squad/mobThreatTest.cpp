// A mob squad's threat list: who threatens the mob (hits, abilities, heals of
// its enemies, squads that come near), the 120 % take-over, the attention
// span that runs down away from the post and that hits from the target buy
// back, and the target dropped when it turns friendly, runs out of threat or
// is deleted.
#include "mobWorld.h"

#include <cmath>

using namespace Thaumarchs;
using Thaumarchs::GameServer::Ability;
using Thaumarchs::GameServer::Match;
using Thaumarchs::GameServer::ServerCoupling;

namespace
{
class MobThreatTest : public MobWorld
{
};

TEST_F(MobThreatTest, AnotherSquadTakesOverAtOneHundredAndTwentyPerCentOfTheTargetsThreat)
{
   MobSquad* wolves = mob();
   Squad* first = enemy(Point3F(3, 0, 0));
   Squad* second = enemy(Point3F(0, 3, 0));
   wolves->addThreatFrom(first, 10.0f);
   ASSERT_EQ(first, wolves->getThreatTarget());
   EXPECT_EQ(first, wolves->getTargetSquad()) << "the mob attacks its threat target";
   EXPECT_FLOAT_EQ(10.0f, wolves->getThreatValue());

   wolves->addThreatFrom(second, 11.9f);
   EXPECT_EQ(first, wolves->getThreatTarget()) << "11.9 is under 120 % of 10";
   EXPECT_FLOAT_EQ(11.9f, wolves->getThreatOf(second));
   wolves->addThreatFrom(second, 0.2f);
   EXPECT_EQ(second, wolves->getThreatTarget()) << "12.1 takes over";
   EXPECT_EQ(second, wolves->getTargetSquad());
   EXPECT_NEAR(12.1f, wolves->getThreatValue(), 1e-4f);
   EXPECT_FALSE(wolves->hasThreat(first)) << "the old target leaves the list";

   // A gain of 0 or below does not put a squad on the list.
   Squad* third = enemy(Point3F(-3, 0, 0));
   wolves->addThreat(third, 0.0f, -5.0f);
   EXPECT_FALSE(wolves->hasThreat(third));
}

TEST_F(MobThreatTest, TheAttentionSpanRunsDownAwayFromThePostAndFollowsTheSpeeds)
{
   struct Case
   {
      F32 slower; // factor 5
      F32 faster; // factor 6
      F32 mobSpeed;
      F32 seconds;
   };
   for (const Case& c : {Case{1.0f, 1.0f, 1.0f, 7.0f}, Case{2.0f, 0.5f, 1.0f, 14.0f}, Case{2.0f, 0.5f, 3.0f, 3.5f}})
   {
      MobSquad* wolves = mob(c.mobSpeed);
      wolves->setThreatFactor(5, c.slower);
      wolves->setThreatFactor(6, c.faster);
      Squad* far = enemy(Point3F(40, 0, 0), 2.0f);
      wolves->addThreatFrom(far, 5.0f);
      EXPECT_FLOAT_EQ(c.seconds, wolves->getAttention());
      const S32 expected = S32(std::ceil(c.seconds / Tick));
      const S32 dropped = updatesUntilDropped(wolves, 1000);
      EXPECT_NEAR(expected, dropped, 1) << c.seconds << " seconds";
      EXPECT_FALSE(wolves->hasThreat(far));
      EXPECT_TRUE(wolves->isReturningHome()) << "an empty list sends the mob home";
   }

   // Within the scan radius of the post the attention holds.
   MobSquad* guard = mob();
   Squad* near = enemy(Point3F(4, 0, 0));
   guard->addThreatFrom(near, 5.0f);
   EXPECT_EQ(0, updatesUntilDropped(guard, 1000));
   EXPECT_FLOAT_EQ(7.0f, guard->getAttention());
}

TEST_F(MobThreatTest, HitsFromTheTargetBuyBackASecondUpToTheBaseSpan)
{
   MobSquad* wolves = mob();
   wolves->setThreatFactor(5, 2.0f);
   Squad* far = enemy(Point3F(40, 0, 0), 2.0f);
   Squad* other = enemy(Point3F(-40, 0, 0));
   wolves->addThreatFrom(far, 50.0f);
   wolves->addThreatFrom(other, 1.0f);
   ASSERT_FLOAT_EQ(14.0f, wolves->getAttention());
   wolves->hitBy(far);
   EXPECT_FLOAT_EQ(7.0f, wolves->getAttention()) << "a hit caps the span at the base of 7";
   // A hit every 20 ticks (0.64 s) outpaces the decay: the target is kept
   // for 2000 ticks, far beyond 7 seconds.
   for (S32 t = 1; t <= 2000; ++t)
   {
      wolves->updateThreats();
      if (t % 20 == 0)
         wolves->hitBy(far);
      wolves->hitBy(other); // hits from others buy nothing
   }
   EXPECT_EQ(far, wolves->getThreatTarget());
   EXPECT_GT(wolves->getAttention(), 6.0f);
}

TEST_F(MobThreatTest, NegativeThreatRepicksAndAFriendlyOrSpentTargetIsDroppedOnTheNextUpdate)
{
   MobSquad* wolves = mob();
   Squad* a = enemy(Point3F(20, 0, 0));
   Squad* b = enemy(Point3F(0, 3, 0));
   Squad* c = enemy(Point3F(0, -3, 0));
   wolves->addThreatFrom(a, 10.0f);
   wolves->addThreatFrom(b, 5.0f);
   for (S32 t = 0; t < 10; ++t)
      wolves->updateThreats(); // a stands outside the radius: the span runs down
   const F32 attention = wolves->getAttention();
   ASSERT_NEAR(7.0f - 10 * Tick, attention, 1e-4f);

   // Still on top after losing 4: the span is kept.
   wolves->addThreatFrom(a, -4.0f);
   EXPECT_EQ(a, wolves->getThreatTarget());
   EXPECT_FLOAT_EQ(6.0f, wolves->getThreatOf(a));
   EXPECT_TRUE(wolves->hasThreat(a)) << "the squad chosen again keeps its place on the list";
   EXPECT_FLOAT_EQ(attention, wolves->getAttention());

   // Down to 0: dropped on the next update, b takes its place.
   wolves->addThreatFrom(a, -6.0f);
   EXPECT_EQ(a, wolves->getThreatTarget());
   wolves->updateThreats();
   EXPECT_EQ(b, wolves->getThreatTarget());
   EXPECT_FALSE(wolves->hasThreat(a));

   // Equal amounts: the squad first in the list's order (its id) stays on
   // top once the target turns friendly.
   wolves->addThreatFrom(c, 5.0f);
   EXPECT_EQ(b, wolves->getThreatTarget());
   Squad* d = enemy(Point3F(2, 2, 0));
   wolves->addThreatFrom(d, 4.0f);
   wolves->addThreatFrom(d, 1.0f);
   for (Unit* unit : b->getUnits())
      unit->setTeam(9);
   wolves->updateThreats();
   EXPECT_FALSE(wolves->hasThreat(b));
   EXPECT_EQ(c, wolves->getThreatTarget()) << "c and d both hold 5; c is earlier";
}

TEST_F(MobThreatTest, HitsAbilitiesAndHealsOfItsEnemiesGiveThreat)
{
   MobSquad* wolves = mob();
   Squad* archers = enemy(Point3F(3, 0, 0));
   // Threat modifiers: a factor of 2 and a bonus of 3.
   records::ModifierRecord doubled;
   doubled.id = 71;
   doubled.duration = 60000.0f;
   doubled.factor(GameServer::Modifier::Threat, 2.0f);
   records::ModifierRecord bonus;
   bonus.id = 72;
   bonus.duration = 60000.0f;
   bonus.amount(GameServer::Modifier::Threat, 3.0f);
   archers->getStats().addModifier(doubled.read(), nullptr, nullptr, false);
   archers->getStats().addModifier(bonus.read(), nullptr, nullptr, false);
   archers->getStats().getModifiedStats();
   ASSERT_FLOAT_EQ(2.0f, archers->getStats().getLastModifiedStats().getThreatMultiplier());
   ASSERT_FLOAT_EQ(3.0f, archers->getStats().getLastModifiedStats().getThreatBonus());

   // Damage: threat multiplier times the damage plus the bonus.
   Unit* bitten = wolves->getUnits().front();
   bitten->takeAbilityDamage(archers, 10.0f, 0);
   EXPECT_NEAR(2.0f * 10.0f + 3.0f, wolves->getThreatOf(archers), 1e-4f);
   EXPECT_EQ(archers, wolves->getThreatTarget());

   // An ability on the mob: its threat to the caster, its target threat to
   // the squad the mob fights.
   Squad* mage = enemy(Point3F(0, 4, 0));
   Ability* curse = ability(61, Ability::Hostile | Ability::RequiresTarget, 0.0f, 7, 40);
   wolves->handleAbility(curse, bitten, bitten->getPosition(), mage);
   EXPECT_FLOAT_EQ(7.0f, wolves->getThreatOf(mage));
   EXPECT_NEAR(23.0f + 40.0f, wolves->getThreatOf(archers), 1e-4f);

   // A heal of a squad the mob holds turns it on the healer; healing a
   // squad it does not hold does not.
   Squad* priest = enemy(Point3F(0, -4, 0));
   Squad* bystanders = enemy(Point3F(-4, 0, 0));
   Ability* heal = ability(62, Ability::Friendly | Ability::RequiresTarget, 15.0f, 0, 0);
   Unit* wounded = archers->getUnits().front();
   wounded->setDamageLevel(30.0f);
   applyHealthEffect(*heal, wounded, priest);
   EXPECT_FLOAT_EQ(15.0f, wolves->getThreatOf(priest));
   applyHealthEffect(*heal, bystanders->getUnits().front(), mage);
   EXPECT_FLOAT_EQ(7.0f, wolves->getThreatOf(mage));
   // A heal that reaches a unit dead since it was aimed leaves it dead.
   auto* fallen = static_cast<SoldierProbe*>(archers->getUnits().back());
   fallen->setDamageLevel(100.0f);
   fallen->mDamageState = ShapeBase::Disabled;
   ASSERT_TRUE(fallen->isDead());
   applyHealthEffect(*heal, fallen, priest);
   EXPECT_TRUE(fallen->isDead());
   EXPECT_FLOAT_EQ(15.0f, wolves->getThreatOf(priest));

   // Passive: no threat at all.
   wolves->setPassive(true, 5.0f);
   EXPECT_EQ(0u, wolves->getThreatCount());
   bitten->takeAbilityDamage(archers, 10.0f, 0);
   EXPECT_FALSE(wolves->hasThreat(archers));
}

TEST_F(MobThreatTest, TheMobsTickScansForEnemiesAndForgetsDeletedSquads)
{
   MobSquad* wolves = mob();
   Squad* near = enemy(Point3F(5, 0, 0));
   near->setThreat(4.0f);
   Squad* farAway = enemy(Point3F(60, 0, 0));
   farAway->setThreat(4.0f);
   S32 ticks = 0;
   while (ticks < 30 && !wolves->getThreatTarget())
   {
      wolves->simulateTick(nullptr);
      ++ticks;
   }
   EXPECT_EQ(12, ticks) << "the scan runs every 12th tick";
   EXPECT_EQ(near, wolves->getThreatTarget());
   EXPECT_FLOAT_EQ(8.0f, wolves->getThreatOf(near)) << "once per unit in range";
   EXPECT_FALSE(wolves->hasThreat(farAway));

   // A deleted target leaves the list and its threat value with it: the
   // next squad scanned, however weak, takes over.
   near->deleteObject();
   wolves->simulateTick(nullptr);
   EXPECT_EQ(nullptr, wolves->getThreatTarget());
   EXPECT_EQ(0u, wolves->getThreatCount());
   EXPECT_FLOAT_EQ(0.0f, wolves->getThreatValue());
   Squad* late = enemy(Point3F(0, 6, 0), 1.0f, 1);
   late->setThreat(0.5f);
   for (S32 t = 0; t < 12 && !wolves->getThreatTarget(); ++t)
      wolves->simulateTick(nullptr);
   EXPECT_EQ(late, wolves->getThreatTarget());
}

TEST_F(MobThreatTest, ScriptsSwapEveryMobsThreatListForOneThatDoesNothingOrOnlyAttacks)
{
   MobSquad* wolves = mob();
   MobSquad* bears = mob();
   Squad* first = enemy(Point3F(3, 0, 0));
   Squad* second = enemy(Point3F(0, 3, 0));
   bears->addThreatFrom(second, 4.0f);
   ASSERT_EQ(second, bears->getThreatTarget());

   // None: no threat, no target, and the update drops nothing.
   eval("MobSquad::setThreatInterface(0);");
   EXPECT_EQ(nullptr, bears->getThreatTarget()) << "the swap resets every mob's threats";
   EXPECT_TRUE(bears->isReturningHome());
   for (MobSquad* each : {wolves, bears})
   {
      each->addThreatFrom(first, 10.0f);
      each->addThreat(first, 5.0f, 0.0f);
      each->updateThreats();
      EXPECT_EQ(0u, each->getThreatCount());
      EXPECT_EQ(nullptr, each->getTargetSquad());
   }

   // Simple: a mob without a target attacks the first source, and keeps it.
   eval("MobSquad::setThreatInterface(1);");
   wolves->addThreatFrom(first, 1.0f);
   EXPECT_EQ(first, wolves->getTargetSquad());
   wolves->addThreatFrom(second, 50.0f);
   EXPECT_EQ(first, wolves->getTargetSquad()) << "a mob with a target keeps it";
   EXPECT_EQ(0u, wolves->getThreatCount()) << "the simple list keeps no list";
   EXPECT_EQ(nullptr, wolves->getThreatTarget());

   // Sorted again: the list and its target.
   eval("MobSquad::setThreatInterface(2);");
   bears->addThreatFrom(second, 3.0f);
   EXPECT_EQ(second, bears->getThreatTarget());
   EXPECT_FLOAT_EQ(3.0f, bears->getThreatOf(second));
   EXPECT_EQ("10", eval("return MobSquad::calculateThreat(" + std::to_string(second->getId()) + ");"));
   EXPECT_EQ("0", eval("return MobSquad::calculateThreat(999999);"));
}

TEST_F(MobThreatTest, InASinglePlayerMissionASquadAMobHoldsDoesNotRegenerate)
{
   auto* mission = keep(new GameServer::SinglePlayerMission);
   ASSERT_TRUE(mission->registerObject());
   mission->mSettings = match->mSettings;
   mission->mRegenRate = 0.1f;
   ServerCoupling::getInstance()->setMatch(mission);
   MobSquad* wolves = mob();
   Squad* guards = enemy(Point3F(30, 0, 0));
   UnitStats base;
   base.set(UnitStats::HitPoints, 200.0f);
   guards->getStats().setBaseStats(base);
   Unit* wounded = guards->getUnits().front();
   wounded->setDamageLevel(50.0f);

   wolves->addThreatFrom(guards, 5.0f);
   for (S32 t = 0; t < 100; ++t)
      guards->simulateTick(nullptr);
   EXPECT_FLOAT_EQ(50.0f, wounded->getDamageLevel()) << "held by the mob: no regeneration";
   wolves->removeThreat(guards);
   for (S32 t = 0; t < 40; ++t)
      guards->simulateTick(nullptr);
   EXPECT_FLOAT_EQ(30.0f, wounded->getDamageLevel()) << "0.1 of 200 hit points a second";
}
} // namespace
