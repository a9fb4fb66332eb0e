// The stats block of a squad: modified stats from the base stats and the
// applied modifiers (through their containers and the calculator), and the
// block's part of the squad's network update, checked against bits laid out
// by hand.
#include "../../recordSupport.h"

#include "stormgild/unit/abilities/modifierContainer.h"
#include "stormgild/unit/squad/squadStats.h"

#include "core/bitStream.h"

using Thaumarchs::ModifierContainer;
using Thaumarchs::SquadStats;
using Thaumarchs::UnitStats;
using namespace records;

namespace
{
// Gives stat number n the value 100 + n, so no two stats are equal and a mix-up shows in the
// numbers: 100 is defence, 107 ranged damage, 111 the extra value. The expectations below are
// written in terms of these values.
UnitStats hundreds()
{
   UnitStats base;
   for (U32 stat = 0; stat < UnitStats::StreamedStats; ++stat)
      base.set(UnitStats::Stat(stat), 100.0f + F32(stat));
   return base;
}

// Bytes of a bit stream filled by write.
template <class Write>
std::vector<U8> bitsOf(Write write)
{
   // The buffer is zeroed and large enough for the biggest update here, the 1309 bytes of the
   // 255-modifier test. Zeroing also keeps the unused bits of the last byte the same in two
   // streams that are compared as whole vectors.
   std::vector<U8> buffer(2048, 0);
   BitStream stream(buffer.data(), S32(buffer.size()));
   write(stream);
   buffer.resize(stream.getPosition());
   return buffer;
}

// The order in which the hand-laid update writes the stats. It differs from the enum order where a
// distance precedes its speed: with the values of hundreds() the melee part goes out as 102, 104,
// 103 and the ranged part as 107, 109, 108.
constexpr UnitStats::Stat WireOrder[] = {
   UnitStats::Defence,     UnitStats::HitPoints,      UnitStats::MeleeDamage,
   UnitStats::MeleeDistance, UnitStats::MeleeSpeed,   UnitStats::MaxMorale,
   UnitStats::MoraleRegen, UnitStats::RangedDamage,   UnitStats::RangedDistance,
   UnitStats::RangedSpeed, UnitStats::Speed,          UnitStats::ExtraValue};
} // namespace

TEST(SquadStats, PassiveEntriesChangeThePreviewStats)
{
   using M = Modifier;
   ModifierRecord record;
   // Given in milliseconds; the container reports the same time as 5 seconds left.
   record.duration = 5000.0f;
   // The entry at index i gets the amount i + 1, from 1 for ranged damage to 12 for threat, so
   // each expected sum below shows which amount went into it.
   const M::Stat amounts[] = {M::RangedDamage, M::RangedSpeed,  M::RangedDistance,
                              M::MeleeDamage,  M::MeleeSpeed,   M::MeleeDistance,
                              M::Speed,        M::MaxHitPoints, M::Defence,
                              M::MaxMorale,    M::MoraleRegen,  M::Threat};
   for (U32 i = 0; i < std::size(amounts); ++i)
      record.amount(amounts[i], F32(i + 1));
   record.factor(M::LifeSteal, 1.1f).factor(M::Critical, 1.2f).factor(M::Dodge, 1.3f);

   SquadStats block(hundreds(), 4);
   // Reads the modified stats before the entry is added, so a result kept from this read would
   // fail the sums that follow.
   EXPECT_FLOAT_EQ(100.0f, block.getModifiedStats().getDefence());
   block.addPassiveEntry(record.read());
   ASSERT_EQ(1u, block.getModifierList().size());
   const ModifierContainer& entry = *block.getModifierList()[0];
   EXPECT_TRUE(entry.isPassive());
   EXPECT_FLOAT_EQ(5.0f, entry.getTimeLeft());

   // Distances and movement speed come out in hundredths, (109 + 3) x 0.01 = 1.12, and the attack
   // speeds divided by 32. The amounts 2, 5 and 11 for the two attack speeds and the morale
   // recovery leave their results unchanged. Threat adds its amount to the mean of the base
   // damages, 12 + (102 + 107) / 2 = 116.5; the modified damages 106 and 108 would give 119.
   const UnitStats& r = block.getModifiedStats();
   EXPECT_FLOAT_EQ(107.0f + 1.0f, r.getRangedDamage());
   EXPECT_FLOAT_EQ(108.0f / 32.0f, r.getRangedSpeed());
   EXPECT_FLOAT_EQ((109.0f + 3.0f) * 0.01f, r.getRangedDistance());
   EXPECT_FLOAT_EQ(102.0f + 4.0f, r.getMeleeDamage());
   EXPECT_FLOAT_EQ(103.0f / 32.0f, r.getMeleeSpeed());
   EXPECT_FLOAT_EQ((104.0f + 6.0f) * 0.01f, r.getMeleeDistance());
   EXPECT_FLOAT_EQ((110.0f + 7.0f) * 0.01f, r.getSpeed());
   EXPECT_FLOAT_EQ(101.0f + 8.0f, r.getHitPoints());
   EXPECT_FLOAT_EQ(100.0f + 9.0f, r.getDefence());
   EXPECT_FLOAT_EQ(105.0f + 10.0f, r.getMaxMorale());
   EXPECT_FLOAT_EQ(106.0f, r.getMoraleRegen());
   EXPECT_FLOAT_EQ(12.0f + (102.0f + 107.0f) * 0.5f, r.getThreat());
   // A factor is reported as its share above 1, so 1.1 reads as 0.1.
   EXPECT_FLOAT_EQ(0.1f, r.getLifeSteal());
   EXPECT_FLOAT_EQ(0.2f, r.getCritical());
   EXPECT_FLOAT_EQ(0.3f, r.getDodge());
   EXPECT_FLOAT_EQ(111.0f, r.getExtraValue());
   EXPECT_FLOAT_EQ(block.getBaseStats().getDefence(), 100.0f);
}

TEST(SquadStats, UpdateCarriesBaseStatsWithDistancesBeforeSpeeds)
{
   TestLookup match;
   std::shared_ptr<Modifier> known = match.add(ModifierRecord{.id = 31});
   SquadStats sent(hundreds(), 4);
   sent.addPassiveEntry(known);
   std::vector<U8> bytes = bitsOf([&](BitStream& s) {
      sent.packUpdate(SquadStats::InitialUpdateMask | SquadStats::ModifiersMask, &s, nullptr);
   });
   // The base part is a flag, the unit count in 32 bits and the twelve stats. The modifier part is
   // a flag, a count in 8 bits and, per entry, the id, the passive byte and a flag telling whether
   // a ghost index follows. Changing packUpdate alone breaks this comparison; changing both sides
   // alike needs unpackUpdate to follow.
   std::vector<U8> byHand = bitsOf([](BitStream& s) {
      s.writeFlag(true);
      s.write(S32(4));
      for (UnitStats::Stat stat : WireOrder)
         s.write(100.0f + F32(stat));
      s.writeFlag(true);
      s.writeInt(1, 8);
      s.write(U32(31));
      s.write(U8(1));
      s.writeFlag(false);
   });
   EXPECT_EQ(byHand, bytes);

   // Unpacking turns the id 31 back into a modifier through the current match, so the lookup has
   // to be in place before the call.
   CurrentMatch current(&match);
   // Starts with one unit and without the sender's stats, so the values checked below can only
   // have come from the stream.
   SquadStats received(1);
   BitStream in(bytes.data(), S32(bytes.size()));
   EXPECT_TRUE(received.unpackUpdate(&in, nullptr));
   EXPECT_FALSE(in.hasError());
   EXPECT_EQ(4, received.getUnitCount());
   for (U32 stat = 0; stat < UnitStats::StreamedStats; ++stat)
      EXPECT_EQ(100.0f + F32(stat), received.getBaseStats().get(UnitStats::Stat(stat))) << stat;
   ASSERT_EQ(1u, received.getModifierList().size());
   EXPECT_EQ(known, received.getModifierList()[0]->getModifier());
   EXPECT_TRUE(received.getModifierList()[0]->isPassive());
}

TEST(SquadStats, UnitCountBelowOneFromTheNetworkCountsAsOne)
{
   for (S32 count : {0, -3, 1, 7})
   {
      // A base part needs its full set of stats after the count, or the following flag would be
      // read from the wrong bits. That last flag says that no modifiers follow.
      std::vector<U8> bytes = bitsOf([&](BitStream& s) {
         s.writeFlag(true);
         s.write(count);
         for (U32 i = 0; i < UnitStats::StreamedStats; ++i)
            s.write(1.0f);
         s.writeFlag(false);
      });
      // Starts at 5, a count the loop does not send, so an update that left the old count in place
      // would fail in each round: 0 and -3 must give 1, and 7 must stay 7.
      SquadStats received(5);
      BitStream in(bytes.data(), S32(bytes.size()));
      received.unpackUpdate(&in, nullptr);
      EXPECT_EQ(std::max(count, 1), received.getUnitCount()) << count;
   }
}

TEST(SquadStats, UnknownModifiersAndOtherPartsAreSkipped)
{
   TestLookup match;
   std::shared_ptr<Modifier> known = match.add(ModifierRecord{.id = 8});
   std::vector<U8> bytes = bitsOf([](BitStream& s) {
      s.writeFlag(false);
      s.writeFlag(true);
      // The known id 8 stands between two unknown ones. An entry that is skipped must still have
      // its passive byte, ghost flag and ghost index read, or the entries after it would start at
      // the wrong bit.
      s.writeInt(3, 8);
      for (U32 id : {9u, 8u, 0u})
      {
         s.write(id);
         s.write(U8(0));
         s.writeFlag(true);
         s.writeInt(77, SquadStats::GhostIndexBits);
      }
   });
   SquadStats received(hundreds(), 2);
   {
      BitStream in(bytes.data(), S32(bytes.size()));
      EXPECT_FALSE(received.unpackUpdate(&in, nullptr)); // no match: nothing known
      EXPECT_TRUE(received.getModifierList().empty());
   }
   CurrentMatch current(&match);
   // A second stream over the same bytes, as the first one has already been read to its end. With
   // the lookup in place the same update now yields one entry, while the absent base part leaves
   // the count of 2 and the stats alone.
   BitStream in(bytes.data(), S32(bytes.size()));
   EXPECT_FALSE(received.unpackUpdate(&in, nullptr));
   EXPECT_FALSE(in.hasError());
   EXPECT_EQ(2, received.getUnitCount());
   EXPECT_EQ(100.0f, received.getBaseStats().getDefence());
   ASSERT_EQ(1u, received.getModifierList().size());
   EXPECT_EQ(known, received.getModifierList()[0]->getModifier());
   EXPECT_FALSE(received.getModifierList()[0]->isPassive());
}

TEST(SquadStats, AnUpdateCarriesAtMost255Modifiers)
{
   // Null modifiers are enough here, since an entry takes the same room whatever its id. The count
   // travels in 8 bits, so 255 is the largest it can hold and the remaining 45 of the 300 entries
   // stay behind.
   SquadStats sent(1);
   for (int i = 0; i < 300; ++i)
      sent.addPassiveEntry(nullptr);
   std::vector<U8> bytes =
      bitsOf([&](BitStream& s) { sent.packUpdate(SquadStats::ModifiersMask, &s, nullptr); });
   BitStream in(bytes.data(), S32(bytes.size()));
   EXPECT_FALSE(in.readFlag());
   EXPECT_TRUE(in.readFlag());
   EXPECT_EQ(255, in.readInt(8));
   // Two flags, the count and 255 entries of id, passive byte and ghost flag.
   EXPECT_EQ((2u + 8u + 255u * (32u + 8u + 1u) + 7u) / 8u, bytes.size());
}
