// Modifier records and their description texts: the record read field by
// field from a fixture, then the lines and blocks of the description under
// probe phrases (which show each phrase's key and arguments), and golden
// texts in the shipped English and German phrases.
#include "../../recordSupport.h"

#include <cmath>

using namespace records;

namespace
{
class ModifierText : public ::testing::Test
{
protected:
   void SetUp() override { loadPhrases(probePhrases()); }

   // The stats text of a modifier built without a lookup.
   static std::string statsOf(const ModifierRecord& record)
   {
      std::shared_ptr<Modifier> modifier = record.read();
      modifier->buildDescription(nullptr, false);
      return modifier->getStatsText();
   }

   TestLookup lookup;
};

// "Rally": a beneficial modifier with immunity on its bearer and a melee
// factor, whose aura (id 2, on everyone) disables attacks and adds defence.
std::shared_ptr<Modifier> addRally(TestLookup& lookup)
{
   ModifierRecord aura;
   aura.id = 2;
   aura.effects = Modifier::DisablesAttacks;
   aura.amount(Modifier::Defence, 5.0f);
   lookup.add(aura);

   ModifierRecord bearer = ModifierRecord().factor(Modifier::MeleeDamage, 1.25f);
   bearer.name = "Rally";
   bearer.auraFilter = 3;
   bearer.auraId = 2;
   bearer.effects = Modifier::Immunity;
   bearer.duration = 4000.0f;
   return lookup.add(bearer);
}
} // namespace

TEST(ModifierRecord, FixtureReadsFieldByField)
{
   RecordStream in(readFixture("modifier.bin"));
   Modifier m;
   m.unpack(in.stream());
   EXPECT_EQ(0u, in.remaining());
   EXPECT_EQ(501, m.getId());
   EXPECT_EQ(0x408u, m.getMultiplicativeMask());
   EXPECT_EQ(2500.0f, m.getDuration());
   EXPECT_EQ(2000.0f, m.getInterval());
   EXPECT_EQ("Battle Fury", m.getName());
   EXPECT_EQ("second", m.getSecondText());
   EXPECT_EQ("fury_effect", m.getEffectName());
   EXPECT_EQ(3, m.getAuraFilter()); // the low byte of 0x103
   EXPECT_EQ(502, m.getAuraModifierId());
   EXPECT_EQ(12.5f, m.getAuraRadius());
   const std::pair<Modifier::Stat, F32> stats[] = {
      {Modifier::RangedDamage, 1.0f}, {Modifier::RangedSpeed, 2.0f},
      {Modifier::RangedDistance, 3.0f}, {Modifier::MeleeDamage, 1.5f},
      {Modifier::MeleeSpeed, 5.0f}, {Modifier::MeleeDistance, 6.0f},
      {Modifier::Morale, 8.0f}, {Modifier::MaxMorale, 9.0f},
      {Modifier::MoraleRegen, 10.0f}, {Modifier::Health, 1.1f},
      {Modifier::MaxHitPoints, 11.0f}, {Modifier::Speed, 150.0f},
      {Modifier::Defence, 12.0f}, {Modifier::Threat, 13.0f},
      {Modifier::LifeSteal, 14.0f}, {Modifier::Critical, 15.0f},
      {Modifier::Dodge, 16.0f}};
   for (const auto& [stat, value] : stats)
      EXPECT_EQ(value, m.getStat(stat)) << "stat " << stat;
   EXPECT_EQ(0.25f, m.getMeleeArmorPiercing());
   EXPECT_EQ(0.125f, m.getRangedArmorPiercing());
   EXPECT_TRUE(m.isArmorPiercing()); // any non-zero byte
   EXPECT_EQ(9001, m.getItemTypeId());
   EXPECT_EQ(0.5f, m.getSizeChange());
   EXPECT_FALSE(m.isBeneficial()); // kind 2
   EXPECT_TRUE(m.isDispellable());
   EXPECT_EQ(0x3Fu, m.getEffectFlags());
}

TEST(ModifierRecord, DispellableOnlyForTheByteOne)
{
   std::vector<U8> bytes = ModifierRecord().bytes();
   for (U8 byte : {0, 1, 2, 255})
   {
      bytes[bytes.size() - 5] = byte;
      RecordStream in(bytes);
      Modifier m;
      m.unpack(in.stream());
      EXPECT_EQ(byte == 1, m.isDispellable()) << int(byte);
   }
}

TEST(ModifierRecord, StatComponentsAnswerTheNeutralValueForTheOtherMode)
{
   std::shared_ptr<Modifier> m =
      ModifierRecord().factor(Modifier::MeleeDamage, 1.5f).amount(Modifier::Speed, 40.0f).read();
   EXPECT_EQ(1.5f, m->getStatComponent(Modifier::MeleeDamage, 1));
   EXPECT_EQ(0.0f, m->getStatComponent(Modifier::MeleeDamage, 0));
   EXPECT_EQ(40.0f, m->getStatComponent(Modifier::Speed, 0));
   EXPECT_EQ(1.0f, m->getStatComponent(Modifier::Speed, 1));
   EXPECT_EQ(1.0f, m->getStatComponent(Modifier::Speed, 7));
}

TEST_F(ModifierText, StatLines)
{
   using M = Modifier;
   struct Case
   {
      ModifierRecord record;
      const char* stats;
   } cases[] = {
      {ModifierRecord().factor(M::MeleeDamage, 1.5f), "\nmodifier_meleedamage(+|50|%|||)"},
      {ModifierRecord().factor(M::MeleeDamage, 0.8f), "\nmodifier_meleedamage(-|20|%|||)"},
      {ModifierRecord().factor(M::MeleeDamage, 1.0f), ""},
      {ModifierRecord().amount(M::MeleeDamage, 0.0f), ""},
      {ModifierRecord().amount(M::MeleeDamage, 12.345f), "\nmodifier_meleedamage(+|12.35||||)"},
      {ModifierRecord().amount(M::Threat, -3.333f), "\nmodifier_threat(-|3.33||||)"},
      {ModifierRecord().amount(M::Speed, 150.0f), "\nmodifier_speed(+|1.5||||)"},
      {ModifierRecord().factor(M::Speed, 1.2f), "\nmodifier_speed(+|20|%|||)"},
      {ModifierRecord().amount(M::MeleeDistance, 5.0f), ""},
      {ModifierRecord().amount(M::Health, 10.0f), "\nmodifier_healing(+|10||||)"},
      {ModifierRecord().amount(M::Health, -7.0f), "\nmodifier_damage(-|7||||)"},
      {ModifierRecord().factor(M::Health, 0.9f), "\nmodifier_damage(-|10|%|||)"},
      {ModifierRecord().factor(M::Health, 1.0f), ""},
      {ModifierRecord().amount(M::MoraleRegen, 2.5f), "\nmodifier_moraleregen(+|2.5||||)"},
   };
   for (const Case& c : cases)
      EXPECT_EQ(c.stats, statsOf(c.record)) << c.stats;
}

TEST_F(ModifierText, HealthAndMoraleAreRatesPerSecondWithAnInterval)
{
   using M = Modifier;
   ModifierRecord health = ModifierRecord().amount(M::Health, 10.0f);
   health.interval = 2000.0f;
   EXPECT_EQ("\nmodifier_healing(+|5||/s||)", statsOf(health));

   ModifierRecord both = ModifierRecord()
                            .factor(M::Health, 1.1f)
                            .amount(M::Morale, 4.0f)
                            .amount(M::MoraleRegen, 2.0f)
                            .amount(M::Defence, 3.0f);
   both.interval = 500.0f;
   EXPECT_EQ("\nmodifier_healing(+|20|%|/s||)\nmodifier_morale(+|8||/s||)"
             "\nmodifier_moraleregen(+|2||||)\nmodifier_defense(+|3||||)",
             statsOf(both));
}

TEST_F(ModifierText, StatLinesComeInTheirFixedOrderAfterTheDuration)
{
   using M = Modifier;
   ModifierRecord record;
   record.duration = 1500.0f;
   const M::Stat shuffled[] = {M::Dodge, M::RangedDamage, M::Critical, M::Health, M::Speed,
                               M::LifeSteal, M::MeleeSpeed, M::MaxMorale, M::RangedSpeed,
                               M::Threat, M::MeleeDamage, M::Defence, M::MaxHitPoints,
                               M::MoraleRegen, M::Morale, M::RangedDistance};
   for (M::Stat stat : shuffled)
      record.amount(stat, 100.0f);
   EXPECT_EQ("\nmodifier_duration(2)"
             "\nmodifier_rangedamage(+|100||||)\nmodifier_rangespeed(+|100||||)"
             "\nmodifier_rangedistance(+|100||||)\nmodifier_meleedamage(+|100||||)"
             "\nmodifier_meleespeed(+|100||||)\nmodifier_speed(+|1||||)"
             "\nmodifier_healing(+|100||||)\nmodifier_morale(+|100||||)"
             "\nmodifier_moraleregen(+|100||||)\nmodifier_maxhitpoints(+|100||||)"
             "\nmodifier_maxmorale(+|100||||)\nmodifier_defense(+|100||||)"
             "\nmodifier_threat(+|100||||)\nmodifier_lifesteal(+|100||||)"
             "\nmodifier_critical(+|100||||)\nmodifier_dodge(+|100||||)",
             statsOf(record));
}

TEST_F(ModifierText, DurationLineRoundsUpToWholeSeconds)
{
   const std::pair<F32, const char*> cases[] = {
      {2500.0f, "\nmodifier_duration(3)"}, {3000.0f, "\nmodifier_duration(3)"},
      {0.5f, "\nmodifier_duration(1)"},    {0.0f, ""},
      {-100.0f, ""},                       {1e30f, "\nmodifier_duration(2147483647)"},
   };
   for (const auto& [duration, expected] : cases)
   {
      ModifierRecord record;
      record.duration = duration;
      EXPECT_EQ(expected, statsOf(record)) << duration;
   }
}

TEST_F(ModifierText, AuraBearerAndArmourPiercingFillTheirArguments)
{
   ModifierRecord record = ModifierRecord().amount(Modifier::MeleeDamage, 5.0f);
   record.auraId = 99; // not in any lookup: the bearer rule still holds
   record.armorPiercing = true;
   EXPECT_EQ("\nmodifier_meleedamage(+|5|||@self|!ap)", statsOf(record));
}

TEST_F(ModifierText, StatusLines)
{
   struct Case
   {
      U32 effects;
      F32 melee, ranged;
      std::string lines;
   } cases[] = {
      {7, 0, 0, "\nmodifier_stun(|${1})"},
      {3, 0, 0, "\nmodifier_disablesattacks(|${1})\nmodifier_disablesabilities(|${1})"},
      {4 | 8 | 16 | 32, 0, 0,
       "\nmodifier_disablesmovement(|${1})\nmodifier_mindcontrol(|${1})"
       "\nmodifier_immunity(|${1})\nmodifier_invulnerability(|${1})"},
      {0, 0.2f, 0.2f, "\nmodifier_givesarmorpiercing(|20)"},
      {0, 0.2f, 0.1f, "\nmodifier_armorpiercingmelee(|20)\nmodifier_armorpiercingranged(|10)"},
      {0, 0.0f, 0.3f, "\nmodifier_armorpiercingranged(|30)"},
      {0, -0.5f, -0.5f, ""},
      {0, 0, 0, ""},
   };
   for (const Case& c : cases)
   {
      ModifierRecord record;
      record.effects = c.effects;
      record.meleePiercing = c.melee;
      record.rangedPiercing = c.ranged;
      std::shared_ptr<Modifier> modifier = record.read();
      modifier->buildDescription(nullptr, false);
      EXPECT_EQ(c.lines.empty() ? "" : grey(c.lines), modifier->getEffectsText()) << c.lines;
      EXPECT_EQ("\n" + modifier->getEffectsText(), modifier->getFullText());
   }
}

TEST_F(ModifierText, TitleColourFollowsTheItemTypeElseTheKind)
{
   lookup.addItem(10, "Weapon");
   lookup.addItem(11, "Armor");
   lookup.addItem(12, "Tome");
   lookup.addItem(13, "weapon");
   struct Case
   {
      S32 item;
      bool harmful;
      const char* colour;
   } cases[] = {{10, true, "beee60"}, {11, false, "beee60"}, {12, false, "9ed5ff"},
                {13, true, "9ed5ff"}, {0, false, "4bbd2d"},  {0, true, "ea3f3f"},
                {77, true, "ea3f3f"}};
   for (const Case& c : cases)
   {
      ModifierRecord record;
      record.name = "Title";
      record.itemTypeId = c.item;
      record.harmful = c.harmful;
      std::shared_ptr<Modifier> modifier = record.read();
      modifier->buildDescription(&lookup, true);
      EXPECT_EQ(std::string("<spush><color:") + c.colour + ">Title<spop>\n",
                modifier->getFullText())
         << c.item;
   }
}

TEST_F(ModifierText, AuraLineAndTheAuraModifiersBlocks)
{
   std::shared_ptr<Modifier> modifier = addRally(lookup);
   modifier->buildDescription(&lookup, true);
   EXPECT_EQ("<spush><color:4bbd2d>Rally<spop>\nmodifier_aura\n" +
                grey("\nmodifier_immunity(@self|${1})") +
                white("\nmodifier_duration(4)\nmodifier_meleedamage(+|25|%||@self|)") + "\n" +
                grey("\nmodifier_disablesattacks(|${1})") + "\nmodifier_defense(+|5||||)",
             modifier->getFullText());
}

TEST_F(ModifierText, AuraFilterWording)
{
   lookup.add(ModifierRecord{.id = 2});
   const std::pair<U8, const char*> cases[] = {{1, "modifier_friendlyaura"},
                                               {2, "modifier_hostileaura"},
                                               {3, "modifier_aura"},
                                               {0, "modifier_hostileaura"},
                                               {7, "modifier_hostileaura"}};
   for (const auto& [filter, key] : cases)
   {
      ModifierRecord record;
      record.auraFilter = filter;
      record.auraId = 2;
      std::shared_ptr<Modifier> modifier = record.read();
      modifier->buildDescription(&lookup, false);
      EXPECT_EQ(std::string("\n") + key + "\n", modifier->getFullText()) << int(filter);
   }
}

TEST_F(ModifierText, UnknownAuraAddsNeitherLineNorBlock)
{
   ModifierRecord record = ModifierRecord().amount(Modifier::Defence, 1.0f);
   record.auraFilter = 3;
   record.auraId = 42;
   std::shared_ptr<Modifier> modifier = record.read();
   modifier->buildDescription(&lookup, false);
   EXPECT_EQ("\n" + white("\nmodifier_defense(+|1|||@self|)"), modifier->getFullText());
}

TEST_F(ModifierText, AuraCyclesEnd)
{
   ModifierRecord a = ModifierRecord().amount(Modifier::Defence, 1.0f);
   a.id = 1;
   a.auraId = 2;
   ModifierRecord b = ModifierRecord().amount(Modifier::Threat, 2.0f);
   b.id = 2;
   b.auraId = 1;
   std::shared_ptr<Modifier> first = lookup.add(a);
   lookup.add(b);
   first->buildDescription(&lookup, false);
   // b describes a while a is being built: a adds nothing to b's text.
   EXPECT_EQ("\nmodifier_hostileaura\n" + white("\nmodifier_defense(+|1|||@self|)") + "\n" +
                "\nmodifier_threat(+|2|||@self|)",
             first->getFullText());

   ModifierRecord self = ModifierRecord().amount(Modifier::Defence, 1.0f);
   self.id = 3;
   self.auraId = 3;
   std::shared_ptr<Modifier> selfAura = lookup.add(self);
   selfAura->buildDescription(&lookup, false);
   EXPECT_EQ("\nmodifier_hostileaura\n" + white("\nmodifier_defense(+|1|||@self|)"),
             selfAura->getFullText());
}

TEST_F(ModifierText, TheFirstDescriptionIsKept)
{
   ModifierRecord record = ModifierRecord().amount(Modifier::Defence, 1.0f);
   std::shared_ptr<Modifier> modifier = record.read();
   modifier->buildDescription(nullptr, false);
   std::string first = modifier->getFullText();
   loadPhrases({});
   modifier->buildDescription(&lookup, true);
   EXPECT_EQ(first, modifier->getFullText());
}

// --- the shipped phrases --------------------------------------------------------------------

namespace
{
struct GoldenCase
{
   const char* language;
   const char* rally;
   const char* poison;
};

class ModifierGolden : public ::testing::TestWithParam<GoldenCase>
{
};
} // namespace

TEST_P(ModifierGolden, TextsInTheShippedLanguage)
{
   loadShippedPhrases(GetParam().language);
   TestLookup lookup;
   std::shared_ptr<Modifier> rallyModifier = addRally(lookup);
   rallyModifier->buildDescription(&lookup, true);
   EXPECT_EQ(GetParam().rally, rallyModifier->getFullText());

   ModifierRecord poison = ModifierRecord().amount(Modifier::Health, -4.0f);
   poison.id = 3;
   poison.harmful = true;
   poison.interval = 1000.0f;
   poison.duration = 6000.0f;
   poison.armorPiercing = true;
   poison.meleePiercing = poison.rangedPiercing = 0.5f;
   std::shared_ptr<Modifier> poisonModifier = lookup.add(poison);
   poisonModifier->buildDescription(&lookup, false);
   EXPECT_EQ(GetParam().poison, poisonModifier->getFullText());
}

INSTANTIATE_TEST_SUITE_P(
   Languages, ModifierGolden,
   ::testing::Values(
      GoldenCase{"en",
                 "<spush><color:4bbd2d>Rally<spop>\nAura: affects all squads nearby\n"
                 "<spush><color:909090>\nImmune to harmful effects (on self)<spop>"
                 "<spush><color:ffffff>\nDuration: 4 s\nMelee damage +25% (on self)<spop>\n"
                 "<spush><color:909090>\nCannot attack<spop>\nDefence +5",
                 "\n<spush><color:909090>\nArmour piercing<spop>"
                 "<spush><color:ffffff>\nDuration: 6 s"
                 "\nDeals 4 damage per second (armour piercing)<spop>"},
      GoldenCase{"de",
                 "<spush><color:4bbd2d>Rally<spop>\nAura: wirkt auf alle Trupps in der Nähe\n"
                 "<spush><color:909090>\nImmun gegen schädliche Effekte (auf sich selbst)<spop>"
                 "<spush><color:ffffff>\nDauer: 4 s"
                 "\nNahkampfschaden +25% (auf sich selbst)<spop>\n"
                 "<spush><color:909090>\nKann nicht angreifen<spop>\nVerteidigung +5",
                 "\n<spush><color:909090>\nRüstungsdurchdringung<spop>"
                 "<spush><color:ffffff>\nDauer: 6 s"
                 "\nVerursacht 4 Schaden pro Sekunde (rüstungsbrechend)<spop>"}),
   [](const auto& info) { return std::string(info.param.language); });
