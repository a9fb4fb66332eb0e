// Ability records, their script methods and modifier references, and their
// description texts under probe phrases (which show each phrase's key and
// arguments) and in the shipped English and German phrases.
#include "../../recordSupport.h"

using namespace records;

namespace
{
// The text of a self ability without modifiers, threat or reuse time, with
// middle (threat, health, stats) inside its action block.
std::string selfAbilityText(const std::string& middle, const std::string& reuse = "0")
{
   // Joins the blocks in the order the description has them: grey targeting line, white action
   // block, reuse line, dispel note. The empty grey pair is present even with nothing to say, and
   // middle comes right after it.
   return grey("\nability_isselfability") + "<spush><color:ffffff>\n" + grey("") + middle +
          "<spop>\n\n<spush><color:9ed5ff>reuse(" + reuse + ")<spop>" +
          grey("\nability_notdispellable");
}

class AbilityText : public RecordSuite
{
protected:
   // Under probe phrases an expected text names the phrase key and its arguments, so these tests
   // don't depend on shipped wording.
   void SetUp() override { loadPhrases(probePhrases()); }

   // Modifiers are resolved against the fixture's lookup before the text is built, so a test has
   // to add its modifiers to lookup before calling this.
   std::string describe(const AbilityRecord& record, bool withTitle = false)
   {
      std::unique_ptr<Ability> ability = record.read();
      ability->resolveModifiers(lookup);
      return ability->buildDescription(&lookup, withTitle);
   }

   // googletest builds a new fixture object for each test, so modifiers added in one test are not
   // seen by the next.
   TestLookup lookup;
};
} // namespace

TEST(AbilityRecord, FixtureReadsFieldByField)
{
   RecordStream in(readFixture("ability.bin"));
   Ability a;
   a.unpack(in.stream());
   // Nothing may be left after unpack; a field read too short or skipped would show here even if
   // the values before it were right.
   EXPECT_EQ(0u, in.remaining());
   EXPECT_EQ(77u, a.getAbilityId());
   EXPECT_EQ("Holy Light", a.getAbilityName());
   EXPECT_EQ("icon_light", a.getIcon());
   EXPECT_EQ("cast_fx", a.getCastEffect());
   EXPECT_EQ(4, a.getCastAnimation());
   EXPECT_EQ("bolt", a.getProjectile());
   EXPECT_EQ(0x15u, a.getFlags());
   EXPECT_EQ(2500.0f, a.getReuseTime());
   EXPECT_EQ(501u, a.getModifierId(0));
   // The zero in the middle shows that slots keep their positions: an empty slot does not move 503
   // forward.
   EXPECT_EQ(0u, a.getModifierId(1));
   EXPECT_EQ(503u, a.getModifierId(2));
   EXPECT_EQ(25.0f, a.getHealth());
   EXPECT_EQ('+', a.getHealthType());
   EXPECT_EQ("cursor_heal", a.getCursor());
   EXPECT_EQ("hit_fx", a.getHitEffect());
   EXPECT_EQ(30.0f, a.getRange());
   EXPECT_EQ(5.5f, a.getRadius());
   EXPECT_EQ(1500, a.getDuration());
   EXPECT_EQ(-20, a.getThreat());
   EXPECT_EQ(35, a.getTargetThreat());
   EXPECT_TRUE(a.isArmorPiercing());
   EXPECT_EQ('Q', a.getShortcut());
   EXPECT_EQ("Heals a squad", a.getDescription());
   EXPECT_EQ(600, a.getValue());
   // Follows from the '+' type and the 25 health read above, not from a field of its own.
   EXPECT_TRUE(a.isBeneficial());
}

TEST(AbilityRecord, BeneficialFromTheHealthChange)
{
   // A '+' change is measured against 0 and a '*' change against 1, both strictly: +0 and *1
   // change nothing and are not beneficial. An unknown type is never beneficial, even with 9
   // health.
   const struct
   {
      char type;
      F32 health;
      bool beneficial;
   } cases[] = {{'+', 5.0f, true}, {'+', 0.0f, false}, {'+', -5.0f, false},
                {'*', 1.5f, true}, {'*', 1.0f, false}, {'*', 0.5f, false},
                {'x', 9.0f, false}};
   for (const auto& c : cases)
   {
      AbilityRecord record;
      record.healthType = c.type;
      record.health = c.health;
      EXPECT_EQ(c.beneficial, record.read()->isBeneficial()) << c.type << c.health;
   }
}

// The nearest unit counts, measured in x and y; a squad without units is
// 10000 units away; a charging ability also needs a way that stays on the map.
TEST(AbilityRecord, RangeTest)
{
   AbilityRecord record;
   record.range = 5.0f;
   std::unique_ptr<Ability> ability = record.read();
   const Point3F target(0.0f, 0.0f, 0.0f);
   // The first unit is 20 away, but the second is sqrt(3*3 + 4*4) = 5 away, exactly the range, so
   // the limit is inclusive. Its height of 100 must not count.
   const Point3F near[] = {{20.0f, 0.0f, 0.0f}, {3.0f, 4.0f, 100.0f}};
   // 9 + 16.81 = 25.81, a distance of about 5.08, just beyond the range of 5.
   const Point3F far[] = {{3.0f, 4.1f, 0.0f}};
   EXPECT_TRUE(ability->inRange(near, target));
   EXPECT_FALSE(ability->inRange(far, target));
   EXPECT_FALSE(ability->inRange({}, target));
   bool asked = false;
   // The assignment both records the call and returns true, which means that the way leaves the
   // map.
   auto crosses = [&] { return asked = true; };
   EXPECT_TRUE(ability->inRange(near, target, crosses));
   EXPECT_FALSE(asked); // only a charging ability asks

   // The record is read again below because the ability already made keeps the values it was read
   // with.
   record.flags = Ability::SquadCharging;
   // Equal to the distance given to a squad without units, so the empty squad is just in range. It
   // also puts the near units well inside, so the refusal below can come only from crosses.
   record.range = 10000.0f;
   ability = record.read();
   EXPECT_TRUE(ability->inRange({}, target));
   EXPECT_FALSE(ability->inRange(near, target, crosses));
   EXPECT_TRUE(asked);
   EXPECT_TRUE(ability->inRange(near, target, [] { return false; }));
}

TEST(AbilityRecord, TeamTest)
{
   // Friendly admits the same team and Hostile a different one. With neither flag set there is no
   // restriction, the same as with both.
   const struct
   {
      U32 flags;
      bool sameTeam;
      bool differentTeams;
   } cases[] = {{Ability::Friendly, true, false},
                {Ability::Hostile, false, true},
                {Ability::Friendly | Ability::Hostile, true, true},
                {0, true, true}};
   for (const auto& c : cases)
   {
      AbilityRecord record;
      record.flags = c.flags;
      std::unique_ptr<Ability> ability = record.read();
      EXPECT_EQ(c.sameTeam, ability->teamCheck(2, 2)) << c.flags;
      EXPECT_EQ(c.differentTeams, ability->teamCheck(2, 3)) << c.flags;
   }
}

// --- script methods and modifier references ------------------------------------------------

namespace
{
class AbilityScript : public RecordSuite
{
protected:
   std::string call(Ability& ability, const char* method)
   {
      // The count of 1 covers the method name alone, with no further arguments. The answer comes
      // back as text, which is why numbers are compared as strings in these tests.
      return Con::executefObject(&ability, 1, method);
   }
};
} // namespace

TEST_F(AbilityScript, MethodsAnswerTheRecord)
{
   AbilityRecord record;
   record.name = "Holy Light";
   // getCooldown cuts to whole seconds, so 2999 ms gives \"2 sec\" and not 3, while reuseTime
   // answers the raw milliseconds.
   record.reuseTime = 2999.0f;
   record.healthType = '*';
   record.health = 1.5f;
   record.description = "Heals";
   std::unique_ptr<Ability> ability = record.read();
   // The methods are called through the console on a registered object, so a failed registration
   // ends the test here.
   ASSERT_TRUE(ability->registerObject());
   EXPECT_EQ("Holy Light", call(*ability, "getAbilityName"));
   EXPECT_EQ("[Holy Light]", call(*ability, "getText"));
   EXPECT_EQ("2 sec", call(*ability, "getCooldown"));
   EXPECT_EQ("2999", call(*ability, "reuseTime"));
   EXPECT_EQ("*", call(*ability, "getHealthType"));
   EXPECT_EQ("", call(*ability, "getShortcut"));
   EXPECT_EQ("Heals", call(*ability, "getDescription"));
   EXPECT_EQ("1.5", call(*ability, "getHealth"));
   ability->unregisterObject();
}

TEST_F(AbilityScript, FlagMethods)
{
   const struct
   {
      const char* method;
      U32 flag;
      // The answer expected when the flag is set; false marks methods that ask for the flag's
      // absence, such as isActive for Passive.
      bool whenSet;
   } methods[] = {{"isFriendly", Ability::Friendly, true},
                  {"isHostile", Ability::Hostile, true},
                  {"requiresTarget", Ability::RequiresTarget, true},
                  {"isSelfAbility", Ability::RequiresTarget, false},
                  {"isActive", Ability::Passive, false},
                  {"isAutoCast", Ability::AutoCast, true},
                  {"isTeleport", Ability::Teleport, true},
                  {"isAreaEffect", Ability::AreaEffect, true},
                  {"isDispelAbility", Ability::Dispel, true},
                  {"isSquadCharging", Ability::SquadCharging, true},
                  {"isTargetInRange", Ability::TargetInRange, true},
                  {"isResurrect", Ability::Resurrect, true},
                  {"isSummon", Ability::Summon, true}};
   for (const auto& m : methods)
      for (U32 flags : {m.flag, ~m.flag & 0x1FFFu})
      {
         AbilityRecord record;
         record.flags = flags;
         std::unique_ptr<Ability> ability = record.read();
         ASSERT_TRUE(ability->registerObject());
         // True only in the first round, since the second value lacks the flag.
         bool set = flags == m.flag;
         // isSelfAbility with RequiresTarget set compares true with false and expects \"0\"; in
         // the second round false equals false and \"1\" is expected.
         EXPECT_EQ(set == m.whenSet ? "1" : "0", call(*ability, m.method)) << m.method << flags;
         ability->unregisterObject();
      }
}

TEST_F(AbilityScript, DurationInSecondsAndShortcutAsText)
{
   AbilityRecord record;
   // Only the first character of the shortcut reaches the script.
   record.shortcut = "Qx";
   std::unique_ptr<Ability> ability = record.read();
   ASSERT_TRUE(ability->registerObject());
   EXPECT_EQ("Q", call(*ability, "getShortcut"));
   EXPECT_EQ("0", call(*ability, "getDuration"));
   ability->unregisterObject();
}

TEST_F(AbilityScript, ScriptNameNeedsAnAbilitiesHandler)
{
   AbilityRecord record;
   record.name = "Holy Light";
   std::unique_ptr<Ability> ability = record.read();
   // The space in the name becomes an underscore for the handler's name. Without such a handler
   // the answer is \"Default\".
   EXPECT_EQ("Default", ability->getScriptName());
   // A global function of that name is not enough; it has to be in the Abilities namespace.
   Con::evaluate("function Holy_Light() {}");
   EXPECT_EQ("Default", ability->getScriptName());
   Con::evaluate("function Abilities::Holy_Light() {}");
   // The same ability now answers differently, so the handler is looked up at each call and an
   // earlier \"Default\" is not kept.
   EXPECT_EQ("Holy_Light", ability->getScriptName());
}

TEST_F(AbilityScript, ModifiersResolveThroughTheCurrentMatch)
{
   AbilityRecord record;
   record.modifierIds[0] = 5;
   record.modifierIds[2] = 6;
   std::unique_ptr<Ability> ability = record.read();
   // This failure must not be remembered: the same slot resolves below once a match is current.
   EXPECT_EQ(nullptr, ability->getModifier(0)); // no match yet

   TestLookup match;
   std::shared_ptr<Modifier> five = match.add(ModifierRecord{.id = 5});
   CurrentMatch current(&match);
   EXPECT_EQ(five, ability->getModifier(0));
   EXPECT_EQ(nullptr, ability->getModifier(1)); // id 0
   EXPECT_EQ(nullptr, ability->getModifier(2)); // unknown: tried again later
   std::shared_ptr<Modifier> six = match.add(ModifierRecord{.id = 6});
   EXPECT_EQ(six, ability->getModifier(2));
   EXPECT_EQ(nullptr, ability->getModifier(3));

   current.set(nullptr); // resolved references stay
   EXPECT_EQ(five, ability->getModifier(0));

   TestLookup armyData;
   // Resolving again replaces the earlier result. Id 5 was not added to armyData, so slot 0 loses
   // the modifier it had from the match.
   ability->resolveModifiers(armyData);
   EXPECT_EQ(nullptr, ability->getResolvedModifier(0));
}

// --- description ---------------------------------------------------------------------------

TEST_F(AbilityText, AbilityWithoutModifiersIsNotDispellable)
{
   EXPECT_EQ(selfAbilityText(""), describe(AbilityRecord()));
}

TEST_F(AbilityText, HealthBlock)
{
   // Added health is cut to a whole number, -25.7 giving a decrease of 25. Factors become
   // percentages of change: 1.5 gives (1.5 - 1) * 100 = 50 up, 0.5 gives 50 down. A factor of 1
   // still leaves an empty pair of tags, while +0 leaves nothing.
   const struct
   {
      char type;
      F32 health;
      bool piercing;
      const char* block;
   } cases[] = {
      {'+', 25.0f, false, "<spush>\nability_health_increase(25||${2})<spop>"},
      {'+', -25.7f, true, "<spush>\nability_health_decrease_single(25||(AP))<spop>"},
      {'+', -25.7f, false, "<spush>\nability_health_decrease_single(25||)<spop>"},
      {'*', 1.5f, false, "<spush>\nability_health_increase(50|%|)<spop>"},
      {'*', 0.5f, true, "<spush>\nability_health_decrease(50|%|(AP))<spop>"},
      {'*', 1.0f, false, "<spush><spop>"},
      {'+', 0.0f, false, ""},
   };
   for (const auto& c : cases)
   {
      AbilityRecord record;
      record.healthType = c.type;
      record.health = c.health;
      record.armorPiercing = c.piercing;
      EXPECT_EQ(selfAbilityText(c.block), describe(record)) << c.type << c.health;
   }
}

TEST_F(AbilityText, ThreatAndReuseTime)
{
   AbilityRecord lowers;
   // The threat keeps its sign beside the word for the direction. Reuse time is cut to whole
   // seconds: 2500 ms shows 2, and 999 ms below shows 0.
   lowers.threat = -20;
   lowers.reuseTime = 2500.0f;
   EXPECT_EQ(selfAbilityText("\nthreat(down|-20)", "2"), describe(lowers));
   AbilityRecord raises;
   raises.threat = 15;
   raises.reuseTime = 999.0f;
   EXPECT_EQ(selfAbilityText("\nthreat(up|15)", "0"), describe(raises));
}

TEST_F(AbilityText, TitleWithAndWithoutShortcut)
{
   AbilityRecord record;
   record.name = "Heal";
   // The title stands before the targeting line. Without a shortcut its second argument is empty;
   // with \"Hx\" it is the H alone.
   EXPECT_EQ("<spush><color:efd783>name(Heal|)<spop>" + selfAbilityText(""),
             describe(record, true));
   record.shortcut = "Hx";
   EXPECT_EQ("<spush><color:efd783>name(Heal|H)<spop>" + selfAbilityText(""),
             describe(record, true));
}

TEST_F(AbilityText, TargetingLine)
{
   // The bearer, id 1, refers to the aura, id 2, with filter 1, which is worded as friendly.
   ModifierRecord aura = ModifierRecord{.id = 2};
   lookup.add(aura);
   ModifierRecord bearer = ModifierRecord{.id = 1, .auraFilter = 1, .auraId = 2};
   lookup.add(bearer);
   using A = Ability;
   const struct
   {
      U32 flags;
      bool withAura;
      // The rows fix the precedence: area effect first, then target in range, then an aura's
      // wording, then target or self. Area effect with neither team flag reads as hostile.
      const char* line;
   } cases[] = {
      {A::AreaEffect | A::Friendly | A::Hostile | A::RequiresTarget, true,
       "\nability_isareaeffect_all"},
      {A::AreaEffect | A::Friendly, false, "\nability_isareaeffect_friendly"},
      {A::AreaEffect, false, "\nability_isareaeffect_hostile"},
      {A::TargetInRange | A::Friendly, true, "\nability_istargetinrange_friendly"},
      {A::TargetInRange | A::Hostile, false, "\nability_istargetinrange_hostile"},
      {A::RequiresTarget | A::Friendly, true,
       "<spush><color:ffffff>\nmodifier_friendlyaura<spop>"},
      {A::RequiresTarget | A::Friendly, false, "\nability_istargetability_friendly"},
      {A::RequiresTarget | A::Hostile, false, "\nability_istargetability_hostile"},
      {A::Friendly, false, "\nability_isselfability"},
   };
   for (const auto& c : cases)
   {
      AbilityRecord record;
      record.flags = c.flags;
      record.modifierIds[1] = c.withAura ? 1 : 0;
      std::string text = describe(record);
      // Only the start is compared, because an aura adds lines further on. Including the opening
      // of the action block proves that nothing stands between it and the targeting line.
      EXPECT_EQ(0u, text.find(grey(c.line) + "<spush><color:ffffff>\n")) << text;
   }
}

TEST_F(AbilityText, AuraWordingGathersEveryAuraBearer)
{
   lookup.add(ModifierRecord{.id = 9});
   const struct
   {
      U8 first, second;
      // Filters of both bearers are combined: 1 with 2 reads the same as 3, the general wording,
      // and 0 beside 2 leaves it hostile. No filter at all, or 7, is general too.
      const char* key;
   } cases[] = {{1, 2, "modifier_aura"},        {1, 1, "modifier_friendlyaura"},
                {2, 0, "modifier_hostileaura"}, {3, 0, "modifier_aura"},
                {0, 0, "modifier_aura"},        {7, 0, "modifier_aura"}};
   for (const auto& c : cases)
   {
      // Ids 1 and 2 are used again in each round, so this relies on add replacing the modifier of
      // the same id.
      lookup.add(ModifierRecord{.id = 1, .auraFilter = c.first, .auraId = 9});
      lookup.add(ModifierRecord{.id = 2, .auraFilter = c.second, .auraId = 9});
      AbilityRecord record;
      record.modifierIds[0] = 1;
      record.modifierIds[2] = 2;
      std::string text = describe(record);
      EXPECT_EQ(0u, text.find(grey(white(std::string("\n") + c.key))))
         << int(c.first) << "," << int(c.second) << ": " << text;
   }
}

TEST_F(AbilityText, ActionLinesAndAutoCastNote)
{
   AbilityRecord record;
   // The flags carry no order, so the order of the lines below is the description's own. The auto
   // cast note comes last, after the dispel note and outside the action block.
   record.flags = Ability::Summon | Ability::Resurrect | Ability::Teleport | Ability::Dispel |
                  Ability::SquadCharging | Ability::AutoCast;
   EXPECT_EQ(grey("\nability_isselfability") +
                "<spush><color:ffffff>\n\nability_issummon\nability_isresurrect"
                "\nability_isteleport\nability_isdispel\nability_issquadcharging" +
                grey("") + "<spop>\n\n<spush><color:9ed5ff>reuse(0)<spop>" +
                grey("\nability_notdispellable") + grey("\nability_autocastable"),
             describe(record));
}

TEST_F(AbilityText, PiercingSumsOfTheModifiers)
{
   // Modifiers 1 and 2 sum to 0.2 melee and 0.2 - 0.4 = -0.2 ranged, which gives the single
   // combined line. Modifiers 1 and 3 sum to 0.2 and 0.5, which gives two lines with 20 and 50.
   lookup.add(ModifierRecord{.id = 1, .meleePiercing = 0.1f, .rangedPiercing = 0.2f});
   lookup.add(ModifierRecord{.id = 2, .meleePiercing = 0.1f, .rangedPiercing = -0.4f});
   lookup.add(ModifierRecord{.id = 3, .meleePiercing = 0.1f, .rangedPiercing = 0.3f});
   AbilityRecord equal;
   equal.modifierIds[0] = 1;
   equal.modifierIds[1] = 2;
   // Puts the piercing line into the first empty grey block of the plain text. The targeting
   // line's block is not matched, since it has text before its closing tag.
   EXPECT_EQ(selfAbilityText("").replace(
                selfAbilityText("").find(grey("")), grey("").size(),
                grey("\nmodifier_givesarmorpiercing(|${1})")),
             describe(equal));

   AbilityRecord apart;
   apart.modifierIds[0] = 1;
   apart.modifierIds[1] = 3;
   std::string text = describe(apart);
   EXPECT_NE(std::string::npos,
             text.find(grey("\nmodifier_armorpiercingmelee(|20)"
                            "\nmodifier_armorpiercingranged(|50)")))
      << text;
}

TEST_F(AbilityText, AuraModifiersAddTheirOwnBlock)
{
   ModifierRecord aura = ModifierRecord().amount(Modifier::Defence, 3.0f);
   aura.id = 2;
   aura.effects = Modifier::DisablesMovement;
   lookup.add(aura);
   ModifierRecord bearer = ModifierRecord().factor(Modifier::MeleeDamage, 1.5f);
   bearer.auraFilter = 1;
   bearer.auraId = 2;
   bearer.effects = Modifier::MindControl;
   // A dispellable modifier drops the closing dispel note, so the expected text ends with the
   // reuse line.
   bearer.dispellable = true;
   lookup.add(bearer);

   AbilityRecord record;
   record.flags = Ability::RequiresTarget | Ability::Friendly;
   record.modifierIds[0] = 1;
   record.modifierIds[1] = 77; // unknown: an empty slot
   // The bearer's block comes first, then a line break and the aura's block. The factor 1.5 reads
   // as +50 percent and the amount 3 as a plain +3. \"@self\" appears in the bearer's lines but
   // not in the aura's.
   EXPECT_EQ(grey(white("\nmodifier_friendlyaura")) + "<spush><color:ffffff>\n" +
                grey("\nmodifier_mindcontrol(@self|${1})") +
                "\nmodifier_meleedamage(+|50|%||@self|)\n" +
                grey("\nmodifier_disablesmovement(|${1})") + "\nmodifier_defense(+|3||||)" +
                "<spop>\n\n<spush><color:9ed5ff>reuse(0)<spop>",
             describe(record));
}

// --- the shipped phrases --------------------------------------------------------------------

namespace
{
struct GoldenAbility
{
   // Chooses the phrases to load and also names the test instance.
   const char* language;
   const char* text;
};

class AbilityGolden : public ::testing::TestWithParam<GoldenAbility>
{
};
} // namespace

TEST_P(AbilityGolden, TextInTheShippedLanguage)
{
   loadShippedPhrases(GetParam().language);
   TestLookup lookup;
   // Shown as +20%, and its 10000 ms below as 10 s. It is not marked dispellable, hence the dispel
   // note in the expected texts.
   ModifierRecord ward = ModifierRecord().factor(Modifier::Defence, 1.2f);
   ward.id = 5;
   ward.duration = 10000.0f;
   lookup.add(ward);
   AbilityRecord record;
   record.name = "Healing Touch";
   record.shortcut = "H";
   record.flags = Ability::RequiresTarget | Ability::Friendly | Ability::AutoCast;
   record.reuseTime = 8000.0f;
   record.health = 30.0f;
   record.threat = 10;
   record.modifierIds[0] = 5;
   std::unique_ptr<Ability> ability = record.read();
   ability->resolveModifiers(lookup);
   EXPECT_EQ(GetParam().text, ability->buildDescription(&lookup, true));
   // Asked after buildDescription, this has to give the same text, title included.
   EXPECT_EQ(GetParam().text, ability->getDescriptionText());
}

// Both texts have the same markup and numbers and differ only in the words. The language becomes
// the test's name suffix, so it must be unique and made of characters googletest accepts in names.
INSTANTIATE_TEST_SUITE_P(
   Languages, AbilityGolden,
   ::testing::Values(
      GoldenAbility{"en", "<spush><color:efd783>Healing Touch  H<spop>"
                          "<spush><color:909090>\nTarget: a friendly squad<spop>"
                          "<spush><color:ffffff>\n<spush><color:909090><spop>"
                          "\nRaises threat: 10<spush>\nHealth +30<spop>"
                          "\nDuration: 10 s\nDefence +20%<spop>\n\n"
                          "<spush><color:9ed5ff>Reuse time: 8 s<spop>"
                          "<spush><color:909090>\nCannot be dispelled<spop>"
                          "<spush><color:909090>\nCan be cast automatically<spop>"},
      GoldenAbility{"de", "<spush><color:efd783>Healing Touch  H<spop>"
                          "<spush><color:909090>\nZiel: ein verbündeter Trupp<spop>"
                          "<spush><color:ffffff>\n<spush><color:909090><spop>"
                          "\nErhöht Bedrohung: 10<spush>\nLeben +30<spop>"
                          "\nDauer: 10 s\nVerteidigung +20%<spop>\n\n"
                          "<spush><color:9ed5ff>Abklingzeit: 8 s<spop>"
                          "<spush><color:909090>\nKann nicht aufgehoben werden<spop>"
                          "<spush><color:909090>\nKann automatisch gewirkt werden<spop>"}),
   [](const auto& info) { return std::string(info.param.language); });
