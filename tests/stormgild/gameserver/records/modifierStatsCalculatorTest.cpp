// The stats calculator: the worked examples and the edge cases of its rules,
// fed through modifiers that answer given amounts and factors per operation.
#include "stormgild/gameserver/records/modifierStatsCalculator.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using Thaumarchs::UnitStats;
using Thaumarchs::GameServer::ModifierStatsCalculator;
using Thaumarchs::GameServer::ModifierStatsInterface;
using Op = ModifierStatsInterface::Operation;

namespace
{
// Every operation neutral (amount 0, factor 1) but the ones set.
class FakeModifier : public ModifierStatsInterface
{
public:
   FakeModifier& set(Op op, F32 amount, F32 factor)
   {
      mAmount[op] = amount;
      mFactor[op] = factor;
      return *this;
   }
#define THAUM_FAKE_GETTER(name)                                                                    \
   F32 get##name(S32 mode) const override                                                          \
   {                                                                                               \
      return mode == Amount ? mAmount[name##Operation] : mFactor[name##Operation];                 \
   }
   THAUM_MODIFIER_STAT_OPERATIONS(THAUM_FAKE_GETTER)
#undef THAUM_FAKE_GETTER

private:
   F32 mAmount[OperationCount] = {};
   F32 mFactor[OperationCount] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
};

std::shared_ptr<UnitStats> compute(const UnitStats& base, const std::vector<FakeModifier>& mods)
{
   ModifierStatsCalculator calculator;
   calculator.reset(base);
   calculator.setUnitCount(4.0f);
   for (const FakeModifier& modifier : mods)
      calculator.addModifier(std::make_shared<FakeModifier>(modifier));
   calculator.addModifier(nullptr);
   return calculator.getResult();
}

UnitStats baseWith(UnitStats::Stat stat, F32 value)
{
   UnitStats base;
   base.set(stat, value);
   return base;
}
} // namespace

TEST(ModifierStatsCalculator, WorkedExamples)
{
   using S = UnitStats;
   struct Case
   {
      const char* name;
      UnitStats base;
      std::vector<FakeModifier> modifiers;
      S::Stat stat;
      F32 expected;
   } cases[] = {
      {"melee damage 40, (5, 1.2) and (-2, 1.5)",
       baseWith(S::MeleeDamage, 40.0f),
       {FakeModifier().set(ModifierStatsInterface::MeleeDamageOperation, 5.0f, 1.2f),
        FakeModifier().set(ModifierStatsInterface::MeleeDamageOperation, -2.0f, 1.5f)},
       S::MeleeDamage,
       75.0f},
      {"speed 500, factor 0.8",
       baseWith(S::Speed, 500.0f),
       {FakeModifier().set(ModifierStatsInterface::SpeedOperation, 0.0f, 0.8f)},
       S::Speed,
       4.0f},
      {"life steal 0.1, factors 1.25 and 0.9",
       baseWith(S::LifeSteal, 0.1f),
       {FakeModifier().set(ModifierStatsInterface::LifeStealOperation, 0.0f, 1.25f),
        FakeModifier().set(ModifierStatsInterface::LifeStealOperation, 0.0f, 0.9f)},
       S::LifeSteal,
       0.25f},
      {"life steal 0.1, factors 0.5 and 0.9",
       baseWith(S::LifeSteal, 0.1f),
       {FakeModifier().set(ModifierStatsInterface::LifeStealOperation, 0.0f, 0.5f),
        FakeModifier().set(ModifierStatsInterface::LifeStealOperation, 0.0f, 0.9f)},
       S::LifeSteal,
       0.1f},
      {"threat of a melee unit: A + F x melee damage",
       baseWith(S::MeleeDamage, 30.0f),
       {FakeModifier().set(ModifierStatsInterface::ThreatOperation, 6.0f, 2.0f)},
       S::Threat,
       66.0f},
   };
   for (const Case& c : cases)
      EXPECT_FLOAT_EQ(c.expected, compute(c.base, c.modifiers)->get(c.stat)) << c.name;
}

TEST(ModifierStatsCalculator, WithoutModifiersEachRuleGivesItsBase)
{
   UnitStats base;
   const F32 values[] = {10.5f, 400.0f, 40.0f, 1200.0f, 150.0f, 100.0f,
                         2.5f,  30.0f,  64.0f, 2500.0f, 500.0f, -7.0f};
   for (U32 stat = 0; stat < UnitStats::StreamedStats; ++stat)
      base.set(UnitStats::Stat(stat), values[stat]);
   base.setThreat(99.0f); // derived, not carried
   base.setDodge(0.3f);
   base.setCritical(-0.2f);
   base.setLifeSteal(0.1f);
   std::shared_ptr<UnitStats> r = compute(base, {});
   EXPECT_FLOAT_EQ(10.5f, r->getDefence());
   EXPECT_FLOAT_EQ(400.0f, r->getHitPoints());
   EXPECT_FLOAT_EQ(40.0f, r->getMeleeDamage());
   EXPECT_FLOAT_EQ(37.5f, r->getMeleeSpeed()); // 1200 ms in 32-ms ticks
   EXPECT_FLOAT_EQ(1.5f, r->getMeleeDistance());
   EXPECT_FLOAT_EQ(100.0f, r->getMaxMorale());
   EXPECT_FLOAT_EQ(2.5f, r->getMoraleRegen());
   EXPECT_FLOAT_EQ(30.0f, r->getRangedDamage());
   EXPECT_FLOAT_EQ(2.0f, r->getRangedSpeed());
   EXPECT_FLOAT_EQ(25.0f, r->getRangedDistance());
   EXPECT_FLOAT_EQ(5.0f, r->getSpeed());
   EXPECT_FLOAT_EQ(-7.0f, r->getExtraValue());
   EXPECT_FLOAT_EQ(35.0f, r->getThreat()); // (40 + 30) / 2: ranged reach above 0.01
   EXPECT_FLOAT_EQ(0.3f, r->getDodge());
   EXPECT_FLOAT_EQ(0.0f, r->getCritical());
   EXPECT_FLOAT_EQ(0.1f, r->getLifeSteal());
   EXPECT_FLOAT_EQ(1.0f, r->getThreatMultiplier());
   EXPECT_FLOAT_EQ(0.0f, r->getThreatBonus());
}

TEST(ModifierStatsCalculator, EdgesOfTheRules)
{
   using S = UnitStats;
   using M = ModifierStatsInterface;
   struct Case
   {
      const char* name;
      UnitStats base;
      FakeModifier modifier;
      S::Stat stat;
      F32 expected;
   } cases[] = {
      {"a negative factor counts as 0", baseWith(S::RangedDamage, 50.0f),
       FakeModifier().set(M::RangedDamageOperation, 7.0f, -1.0f), S::RangedDamage, 7.0f},
      {"the result is clamped at 0", baseWith(S::Defence, 5.0f),
       FakeModifier().set(M::DefenceOperation, -20.0f, 1.0f), S::Defence, 0.0f},
      {"damage needs a base above 0", baseWith(S::MeleeDamage, 0.0f),
       FakeModifier().set(M::MeleeDamageOperation, 50.0f, 2.0f), S::MeleeDamage, 0.0f},
      {"distance needs a base above 0", baseWith(S::RangedDistance, -1.0f),
       FakeModifier().set(M::RangedDistanceOperation, 50.0f, 2.0f), S::RangedDistance, 0.0f},
      {"hit points have no base check", baseWith(S::HitPoints, 0.0f),
       FakeModifier().set(M::MaxHitPointsOperation, 50.0f, 1.0f), S::HitPoints, 50.0f},
      {"morale regeneration ignores amounts", baseWith(S::MoraleRegen, 4.0f),
       FakeModifier().set(M::MoraleRegenOperation, 100.0f, 1.5f), S::MoraleRegen, 6.0f},
      {"attack speed ignores modifiers", baseWith(S::MeleeSpeed, 32.0f),
       FakeModifier().set(M::MeleeSpeedOperation, 100.0f, 3.0f), S::MeleeSpeed, 1.0f},
      {"max morale comes from its own operation", baseWith(S::MaxMorale, 10.0f),
       FakeModifier().set(M::MaxMoraleOperation, 1.0f, 2.0f), S::MaxMorale, 21.0f},
      {"dodge from the dodge operation", baseWith(S::Dodge, 0.1f),
       FakeModifier().set(M::DodgeOperation, 9.0f, 1.2f), S::Dodge, 0.3f},
      {"critical from the critical operation", baseWith(S::Critical, 0.0f),
       FakeModifier().set(M::CriticalOperation, 9.0f, 1.5f), S::Critical, 0.5f},
      {"threat multiplier unclamped", S(),
       FakeModifier().set(M::ThreatOperation, 3.0f, -2.0f), S::ThreatMultiplier, -2.0f},
      {"threat bonus is the sum", S(),
       FakeModifier().set(M::ThreatOperation, 3.0f, -2.0f), S::ThreatBonus, 3.0f},
   };
   for (const Case& c : cases)
      EXPECT_FLOAT_EQ(c.expected, compute(c.base, {c.modifier})->get(c.stat)) << c.name;
}

TEST(ModifierStatsCalculator, ThreatUsesMeleeAloneUpToARangedReachOf001)
{
   UnitStats base;
   base.setMeleeDamage(30.0f);
   base.setRangedDamage(10.0f);
   base.setRangedDistance(0.01f);
   EXPECT_FLOAT_EQ(30.0f, compute(base, {})->getThreat());
   base.setRangedDistance(0.02f);
   EXPECT_FLOAT_EQ(20.0f, compute(base, {})->getThreat());
}

TEST(ModifierStatsCalculator, ResetStartsOver)
{
   ModifierStatsCalculator calculator;
   calculator.reset(baseWith(UnitStats::Defence, 10.0f));
   calculator.setUnitCount(3.0f);
   calculator.addModifier(std::make_shared<FakeModifier>(
      FakeModifier().set(ModifierStatsInterface::DefenceOperation, 5.0f, 2.0f)));
   EXPECT_FLOAT_EQ(25.0f, calculator.getResult()->getDefence());
   calculator.reset(baseWith(UnitStats::Defence, 10.0f));
   EXPECT_FLOAT_EQ(1.0f, calculator.getUnitCount());
   EXPECT_FLOAT_EQ(10.0f, calculator.getResult()->getDefence());
}
