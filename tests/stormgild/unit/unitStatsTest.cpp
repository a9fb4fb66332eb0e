// UnitStats: defaults, copies through the getters, the difference and the
// stream form read from a fixture written with Python's struct.
#include "../recordSupport.h"

#include "stormgild/unit/unitStats.h"

using Thaumarchs::UnitStats;
using Thaumarchs::UnitStatsInterface;
using namespace records;

namespace
{
// Answers 1, 2, 3, ... in getter slot order.
class SlotNumbers : public UnitStatsInterface
{
   // Slot 0 gives 1 and slot 17 gives 18. As no two getters answer alike, a copy that swaps two
   // stats shows up as a wrong value.
   static F32 n(int slot) { return F32(slot + 1); }

public:
   F32 getDefence() const override { return n(0); }
   F32 getHitPoints() const override { return n(1); }
   F32 getMeleeDamage() const override { return n(2); }
   F32 getMeleeSpeed() const override { return n(3); }
   F32 getMeleeDistance() const override { return n(4); }
   F32 getMaxMorale() const override { return n(5); }
   F32 getMoraleRegen() const override { return n(6); }
   F32 getRangedDamage() const override { return n(7); }
   F32 getRangedSpeed() const override { return n(8); }
   F32 getRangedDistance() const override { return n(9); }
   F32 getSpeed() const override { return n(10); }
   F32 getExtraValue() const override { return n(11); }
   F32 getThreat() const override { return n(12); }
   F32 getDodge() const override { return n(13); }
   F32 getCritical() const override { return n(14); }
   F32 getLifeSteal() const override { return n(15); }
   F32 getThreatMultiplier() const override { return n(16); }
   F32 getThreatBonus() const override { return n(17); }
};
} // namespace

TEST(UnitStats, DefaultsAreZeroButTheThreatMultiplier)
{
   UnitStats stats;
   for (U32 stat = 0; stat < UnitStats::StatCount; ++stat)
      EXPECT_EQ(stat == UnitStats::ThreatMultiplier ? 1.0f : 0.0f,
                stats.get(UnitStats::Stat(stat)))
         << stat;
   // Equal inputs give 0 everywhere except in the threat multiplier, which stays at 1, the value
   // that changes nothing when multiplied.
   UnitStats difference = UnitStats::difference(SlotNumbers(), SlotNumbers());
   for (U32 stat = 0; stat < UnitStats::StatCount; ++stat)
      EXPECT_EQ(stat == UnitStats::ThreatMultiplier ? 1.0f : 0.0f,
                difference.get(UnitStats::Stat(stat)))
         << stat;
}

TEST(UnitStats, CopiesGoThroughTheGetters)
{
   UnitStats copy = UnitStats::fromInterface(SlotNumbers());
   // Each expected value is the getter's slot plus one, so the pairs tie a Stat to the getter it
   // must be filled from.
   const std::pair<UnitStats::Stat, F32> stored[] = {
      {UnitStats::Defence, 1},      {UnitStats::ExtraValue, 12},
      {UnitStats::Threat, 13},      {UnitStats::Dodge, 14},
      {UnitStats::Critical, 15},    {UnitStats::LifeSteal, 16},
      {UnitStats::ThreatMultiplier, 17}, {UnitStats::ThreatBonus, 18}};
   for (const auto& [stat, value] : stored)
      EXPECT_EQ(value, copy.get(stat)) << stat;

   UnitStats base;
   base.setHitPoints(100.0f);
   base.setThreatBonus(4.0f);
   // Most stats are subtracted, first minus second: hit points 2 - 100 = -98, threat 13 - 0 = 13.
   // The threat multiplier and bonus are not: 17 against 1 still gives 1, and 18 against 4 gives
   // 0, their defaults.
   UnitStats bonus = UnitStats::difference(copy, base);
   EXPECT_EQ(-98.0f, bonus.getHitPoints());
   EXPECT_EQ(1.0f, bonus.getThreatMultiplier());
   EXPECT_EQ(0.0f, bonus.getThreatBonus());
   EXPECT_EQ(13.0f, bonus.getThreat());
}

TEST(UnitStats, FixtureReadsTwelveBigEndianFloats)
{
   RecordStream in(readFixture("unitStats.bin"));
   UnitStats stats;
   // Set before the read to show that read leaves a stat outside the stream untouched instead of
   // resetting it.
   stats.setDodge(0.5f);
   stats.read(in.stream());
   EXPECT_EQ(0u, in.remaining());
   const F32 expected[] = {10.5f, 99.9f, 40.0f, 1200.0f, 150.0f, 100.0f,
                           2.5f,  30.0f,  1600.0f, 2500.0f, 500.0f, 7.0f};
   // The bound comes from UnitStats, not from the array, so expected needs one value for each
   // streamed stat; with fewer the loop would read past its end.
   for (U32 stat = 0; stat < UnitStats::StreamedStats; ++stat)
      EXPECT_EQ(expected[stat], stats.get(UnitStats::Stat(stat))) << stat;
   EXPECT_EQ(0.5f, stats.getDodge()); // not carried: kept
   EXPECT_EQ(1.0f, stats.getThreatMultiplier());

   // Twelve floats of 4 bytes make 48. The bytes 3F 80 00 00 are 1.0 only when read high byte
   // first, so this checks the byte order without the fixture file.
   std::vector<U8> one(48, 0);
   one[0] = 0x3F;
   one[1] = 0x80;
   RecordStream oneIn(one);
   stats.read(oneIn.stream());
   EXPECT_EQ(1.0f, stats.getDefence());
}
