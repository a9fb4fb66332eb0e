// The tooltip of an ability: title, targeting, the action block (actions,
// status effects, threat, health change, the stat changes of the modifiers
// and of their auras), reuse time and closing notes.
#include "stormgild/gameserver/records/ability.h"

#include "stormgild/gameserver/records/descriptionText.h"
#include "stormgild/gameserver/army/legacyDataLookupInterface.h"
#include "stormgild/gameserver/records/modifier.h"
#include "stormgild/utility/languageParser.h"
#include "stormgild/utility/numberConversion.h"

#include <algorithm>
#include <cmath>

namespace Thaumarchs::GameServer
{
// What the resolved modifiers and their aura modifiers add up to.
struct Ability::ModifierSurvey
{
   // Set only when the aura modifier was found through the lookup; with a null lookup or an
   // unknown id it stays false, even though the modifier names an aura.
   bool hasAura = false;
   bool friendlyAura = false;
   bool hostileAura = false;
   bool dispellable = false;

   struct Effects
   {
      // The union over the modifiers: one that disables attacks (1) and one that disables
      // abilities and movement (2 | 4) give 7, which statusLines prints as a single stun line.
      U32 flags = 0;
      F32 meleePiercing = 0.0f;
      F32 rangedPiercing = 0.0f;
      std::string stats;

      // Piercing counts only where it is above 0.
      void add(const Modifier& modifier)
      {
         flags |= modifier.getEffectFlags();
         meleePiercing += std::max(modifier.getMeleeArmorPiercing(), 0.0f);
         rangedPiercing += std::max(modifier.getRangedArmorPiercing(), 0.0f);
         // Filled only once the modifier's description is built, so buildDescription has to run on
         // it before add.
         stats += modifier.getStatsText();
      }
   } direct, aura;
};

// Works on the references already in mModifiers and resolves no id itself: a slot still unresolved
// is skipped just like an empty one.
Ability::ModifierSurvey Ability::surveyModifiers(const LegacyDataLookupInterface* lookup)
{
   ModifierSurvey survey;
   for (const std::shared_ptr<Modifier>& modifier : mModifiers)
   {
      if (!modifier)
         continue;
      // Only the first build of a modifier counts, and its texts are kept for good. The title is
      // asked for here because this call may be that first one; it goes into the full text alone,
      // which the ability tooltip does not use.
      modifier->buildDescription(lookup, true);
      survey.direct.add(*modifier);
      // One dispellable modifier in the slots is enough. The aura modifiers have no say in this.
      survey.dispellable |= modifier->isDispellable();
      if (modifier->getAuraModifierId() == 0 || !lookup)
         continue;
      std::shared_ptr<Modifier> aura = lookup->findModifier(modifier->getAuraModifierId());
      if (!aura)
         continue;
      U8 filter = modifier->getAuraFilter();
      survey.hasAura = true;
      // The flags gather over the slots, so a friendly aura in one slot and a hostile one in
      // another count as an aura for both. A filter outside 1 to 3 sets neither.
      survey.friendlyAura |= filter == Modifier::AuraFriendly || filter == Modifier::AuraBoth;
      survey.hostileAura |= filter == Modifier::AuraHostile || filter == Modifier::AuraBoth;
      aura->buildDescription(lookup, true);
      survey.aura.add(*aura);
   }
   return survey;
}

// --- lines ----------------------------------------------------------------------------------

std::string Ability::titleText() const
{
   LocalizedText text = phraseText("ability_name");
   text.addArg(mName);
   // Added even when empty, so the phrase gets its second argument with or without a shortcut.
   text.addArg(mShortcut ? std::string(1, mShortcut) : std::string());
   return styled("efd783", text.format());
}

std::string Ability::piercingSuffix() const
{
   return mArmorPiercing ? "(" + phrase("ability_armorpiercing") + ")" : std::string();
}

// Exactly one line: area effect, target in range, the aura, a target, or self.
std::string Ability::targetingLine(const ModifierSurvey& survey) const
{
   // The tests below run in order of priority and the first match wins: an area effect that also
   // requires a target gives only the area line. Without the Friendly flag the hostile wording is
   // used, whether Hostile is set or not.
   bool friendly = hasFlag(Friendly);
   if (hasFlag(AreaEffect))
      return phraseLine(friendly && hasFlag(Hostile) ? "ability_isareaeffect_all"
                        : friendly                   ? "ability_isareaeffect_friendly"
                                                     : "ability_isareaeffect_hostile");
   if (hasFlag(TargetInRange))
      return phraseLine(friendly ? "ability_istargetinrange_friendly"
                                 : "ability_istargetinrange_hostile");
   if (survey.hasAura)
   {
      // Equal also covers neither flag set, so an aura with an unknown filter gets the neutral
      // wording.
      bool both = survey.friendlyAura == survey.hostileAura;
      return styled("ffffff", phraseLine(both                  ? "modifier_aura"
                                         : survey.friendlyAura ? "modifier_friendlyaura"
                                                               : "modifier_hostileaura"));
   }
   if (hasFlag(RequiresTarget))
      return phraseLine(friendly ? "ability_istargetability_friendly"
                                 : "ability_istargetability_hostile");
   return phraseLine("ability_isselfability");
}

std::string Ability::actionLines() const
{
   // The table order is the order of the lines. An ability with several of these flags gets one
   // line for each.
   static const struct
   {
      U32 flag;
      const char* key;
   } actions[] = {{Summon, "ability_issummon"},
                  {Resurrect, "ability_isresurrect"},
                  {Teleport, "ability_isteleport"},
                  {Dispel, "ability_isdispel"},
                  {SquadCharging, "ability_issquadcharging"}};
   std::string lines;
   for (const auto& action : actions)
      if (hasFlag(action.flag))
         lines += phraseLine(action.key);
   return lines;
}

std::string Ability::threatLine() const
{
   // A threat of 0 leaves out the line with its line break.
   if (mThreat == 0)
      return std::string();
   LocalizedText text = phraseText("ability_threat");
   text.addArg(phrase(mThreat > 0 ? "ability_increase" : "ability_decrease"));
   text.addIntArg(mThreat);
   return line(text);
}

// "+" changes health by an amount, any other type by a factor; a factor of
// exactly 1 changes nothing and gives no line.
std::string Ability::healthLine() const
{
   bool amount = mHealthType == HealthAmount;
   // As a factor, 1.25 gives 25 and 0.75 gives -25, so the sign tells increase from decrease for
   // both types.
   F32 change = amount ? mHealth : mHealth * 100.0f - 100.0f;
   if ((amount && !(mHealth > 0.0f) && !(mHealth < 0.0f)) || (!amount && mHealth == 1.0f))
      return std::string();
   const char* key = change > 0.0f ? "ability_health_increase"
                     : amount      ? "ability_health_decrease_single"
                                   : "ability_health_decrease";
   LocalizedText text = phraseText(key);
   // The wording carries the direction, so the number is shown without its sign and with the
   // fraction cut off: an amount of -12.5 reads 12.
   text.addIntArg(truncateToS32(std::fabs(change)));
   text.addArg(amount ? std::string() : phrase("ability_percent"));
   // The armour piercing note goes with each factor and with amounts that lower health; an amount
   // that raises health gets no such argument.
   if (!amount || change < 0.0f)
      text.addArg(piercingSuffix());
   return line(text);
}

std::string Ability::closingNotes(const ModifierSurvey& survey) const
{
   LocalizedText reuse = phraseText("ability_reusetime_seconds");
   reuse.addIntArg(getReuseSeconds());
   std::string notes = "\n\n" + styled("9ed5ff", reuse.format());
   // An ability with no resolved modifier gets this note too, since nothing set the flag in the
   // survey.
   if (!survey.dispellable)
      notes += styled("909090", phraseLine("ability_notdispellable"));
   if (hasFlag(AutoCast))
      notes += styled("909090", phraseLine("ability_autocastable"));
   return notes;
}

// --- the whole text -------------------------------------------------------------------------

const std::string& Ability::buildDescription(const LegacyDataLookupInterface* lookup,
                                             bool withTitle)
{
   // Must come first: it builds the modifier texts and gathers the flags that the targeting line,
   // the status lines and the closing notes read.
   ModifierSurvey survey = surveyModifiers(lookup);
   std::string text = withTitle ? titleText() : std::string();
   text += styled("909090", targetingLine(survey));

   // The action block stays open over the status, threat, health and stats.
   text += "<spush><color:ffffff>\n" + actionLines();
   // With an aura present the direct effects get the on-self text. Equal piercings of 0.5 give one
   // line without a number, while 0.5 melee and 0.25 ranged give two lines with 50 and 25.
   text += styled("909090", statusLines(survey.direct.flags, survey.direct.meleePiercing,
                                        survey.direct.rangedPiercing, survey.hasAura, false));
   std::string auraStatus = statusLines(survey.aura.flags, survey.aura.meleePiercing,
                                        survey.aura.rangedPiercing, false, false);
   text += threatLine();
   // Without this test a health of 0 whose type is not '+' would take the factor path in
   // healthLine and read as a decrease of 100 percent.
   if (mHealth != 0.0f)
      text += "<spush>" + healthLine() + "<spop>";
   text += survey.direct.stats;
   // The aura part gets its separating line break only when it has text, and an empty status is
   // left unstyled so that no empty pair of tags is written.
   if (!auraStatus.empty() || !survey.aura.stats.empty())
      text += "\n" + (auraStatus.empty() ? auraStatus : styled("909090", auraStatus)) +
              survey.aura.stats;
   text += "<spop>";

   // Replaces the whole tooltip, so a call after more slots are resolved picks them up. The
   // returned reference is to this member and shows the new text after each rebuild.
   mTooltip = text + closingNotes(survey);
   return mTooltip;
}
} // namespace Thaumarchs::GameServer
