/*
 * Reads a modifier from the game-server stream and turns it into the texts tooltips show. unpack
 * fills the fields in wire order; buildDescription later makes the title, status and stat texts
 * from them, once, and stores them. Whether a stat is a factor or an amount is decided by its bit
 * in the multiplicative mask, and both the stat lines and getStatComponent follow that bit. A
 * modifier that names an aura also builds the aura modifier's description and appends its blocks
 * to its own full text.
 */
#include "stormgild/gameserver/records/modifier.h"

#include "stormgild/gameserver/records/descriptionText.h"
#include "stormgild/gameserver/army/equippedItem.h"
#include "stormgild/gameserver/army/legacyDataLookupInterface.h"
#include "stormgild/gameserver/records/modifierStatsInterface.h"
#include "stormgild/gameserver/wire/networkStream.h"
#include "stormgild/utility/languageParser.h"
#include "stormgild/utility/numberConversion.h"

#include <cmath>
#include <memory>

namespace Thaumarchs::GameServer
{
namespace
{
// A whole number as an integer; any other as a float rounded half up to two
// decimals, which also hides the error of single-precision percentages.
void addShownNumber(LocalizedText& text, F32 n)
{
   // 12.346 becomes 12.351, then 1235 after scaling and floor, and is shown as 12.35.
   bool whole = n == std::floor(n);
   // The bound keeps the cast to S32 in range; larger whole numbers are passed on as floats.
   if (whole && std::fabs(n) < 2147483648.0f)
      text.addIntArg(S32(n));
   else if (whole)
      text.addFloatArg(n);
   else
      text.addFloatArg(std::floor((n + 0.005f) * 100.0f) / 100.0f);
}

const char* titleColour(const EquippedItem* item, bool beneficial)
{
   // An item found for the modifier decides the colour alone; the beneficial flag counts only
   // without one.
   if (item)
   {
      const std::string& category = item->getCategoryName();
      return category == "Weapon" || category == "Armor" ? "beee60" : "9ed5ff";
   }
   return beneficial ? "4bbd2d" : "ea3f3f";
}
} // namespace

// --- record ------------------------------------------------------------------------------

void Modifier::readStats(NetworkStream& stream, std::initializer_list<Stat> stats)
{
   // The list gives the order on the wire, while the enum value gives the place in mStats; the two
   // orders differ.
   for (Stat stat : stats)
      mStats[stat] = stream.readF32();
}

// Each read moves the stream on, so the order of these statements is the record format: moving,
// adding or dropping one shifts every field after it. When a read throws, the fields before it
// keep their new values.
void Modifier::unpack(NetworkStream& stream)
{
   mId = stream.readS32();
   mMultiplicativeMask = stream.readU32();
   mDuration = stream.readF32();
   mInterval = stream.readF32();
   mName = stream.readString();
   mSecondText = stream.readString();
   mEffectName = stream.readString();
   // The value takes four bytes in the record and has to be read even though only its low byte is
   // kept.
   mUnusedByte = U8(stream.readU32());
   mAuraFilter = U8(stream.readU32());
   mAuraModifierId = stream.readS32();
   mAuraRadius = stream.readF32();
   readStats(stream,
             {RangedDamage, RangedSpeed, RangedDistance, MeleeDamage, MeleeSpeed, MeleeDistance});
   mMeleeArmorPiercing = stream.readF32();
   mRangedArmorPiercing = stream.readF32();
   mArmorPiercing = stream.readU8() != 0;
   mItemTypeId = stream.readS32();
   // Health and max hit points come before speed here, unlike in the enum, so this list cannot be
   // replaced by a loop over the stats.
   readStats(stream, {Morale, MaxMorale, MoraleRegen, Health, MaxHitPoints, Speed, Defence,
                      Threat, LifeSteal, Critical, Dodge});
   mSizeChange = stream.readF32();
   mBeneficial = stream.readU32() == 0;
   mDispellable = stream.readU8() == 1;
   mEffectFlags = stream.readU32();
}

F32 Modifier::getStatComponent(Stat stat, S32 mode) const
{
   // The mode that does not fit gets the neutral value, 0 for a sum and 1 for a product, so a
   // caller can combine modifiers without looking at their masks.
   if (isMultiplicative(stat))
      return mode == ModifierStatsInterface::Factor ? mStats[stat] : 0.0f;
   return mode == ModifierStatsInterface::Amount ? mStats[stat] : 1.0f;
}

// --- lines ---------------------------------------------------------------------------------

std::string Modifier::flagLine(bool flag, const char* key) const
{
   // The qualified name is needed: inside the class, plain flagLine finds this member, which takes
   // two arguments.
   return GameServer::flagLine(flag, carriesAura(), key);
}

// ${0} "modifier_increase" or "modifier_decrease", ${1} the number,
// ${2} "modifier_percent" for a factor, ${3} "modifier_interval" for a rate,
// ${4} the on-self text, ${5} "modifier_armorpiercing" when the flag is set.
std::string Modifier::statLine(Stat stat, F32 value, const char* key) const
{
   bool rate = mInterval > 0.0f && (stat == Health || stat == Morale);
   // Converts a change per interval to one per second: 5 health every 2000 ms has a scale of 0.5
   // and reads 2.5.
   F32 scale = rate ? 1000.0f / mInterval : 1.0f;
   bool factor = isMultiplicative(stat);
   if (factor ? value == 1.0f : value == 0.0f)
      return std::string();
   // A factor of 1.25 becomes 25, one of 0.75 becomes -25. The sign picks the phrase below, and
   // the number is then shown without it.
   F32 change = factor ? value * 100.0f - 100.0f : value;

   LocalizedText text = phraseText(key);
   text.addArg(phrase(change > 0.0f ? "modifier_increase" : "modifier_decrease"));
   addShownNumber(text, std::fabs(change * scale));
   // Arguments that do not apply are added as empty text, so the later ones keep their placeholder
   // numbers.
   text.addArg(factor ? phrase("modifier_percent") : std::string());
   text.addArg(rate ? phrase("modifier_interval") : std::string());
   text.addArg(onSelfText(carriesAura()));
   text.addArg(mArmorPiercing ? phrase("modifier_armorpiercing") : std::string());
   std::string formatted = text.format();
   // An empty phrase gives no line at all, not a bare line break.
   return formatted.empty() ? formatted : "\n" + formatted;
}

std::string Modifier::durationLine() const
{
   // In double precision: a whole number of seconds in milliseconds stays whole.
   S32 seconds = ceilToS32(F64(mDuration) / 1000.0);
   // Seconds are rounded up, so 1500 ms reads 2 and 1 ms still reads 1; a duration of 0 or less
   // has no line.
   if (seconds <= 0)
      return std::string();
   LocalizedText text = phraseText("modifier_duration");
   text.addIntArg(seconds);
   return line(text);
}

// Healing when the health stat raises health, damage when it lowers it.
std::string Modifier::healthLine() const
{
   F32 value = mStats[Health];
   bool factor = isMultiplicative(Health);
   // The neutral value depends on the kind: a factor is compared with 1, an amount with 0. A
   // factor of 0.5 is therefore damage, while an amount of 0.5 is healing.
   if (factor ? value > 1.0f : value > 0.0f)
      return statLine(Health, value, "modifier_healing");
   if (value < 0.0f || (factor && value < 1.0f))
      return statLine(Health, value, "modifier_damage");
   return std::string();
}

// Melee distance, the aura radius and the size change have no line.
std::string Modifier::statLines() const
{
   // A speed amount is shown divided by 100, so 150 reads 1.5; a factor goes through unchanged
   // because statLine makes the percentage itself.
   F32 speed = isMultiplicative(Speed) ? mStats[Speed] : mStats[Speed] * 0.01f;
   return statLine(RangedDamage, mStats[RangedDamage], "modifier_rangedamage") +
          statLine(RangedSpeed, mStats[RangedSpeed], "modifier_rangespeed") +
          statLine(RangedDistance, mStats[RangedDistance], "modifier_rangedistance") +
          statLine(MeleeDamage, mStats[MeleeDamage], "modifier_meleedamage") +
          statLine(MeleeSpeed, mStats[MeleeSpeed], "modifier_meleespeed") +
          statLine(Speed, speed, "modifier_speed") + healthLine() +
          statLine(Morale, mStats[Morale], "modifier_morale") +
          statLine(MoraleRegen, mStats[MoraleRegen], "modifier_moraleregen") +
          statLine(MaxHitPoints, mStats[MaxHitPoints], "modifier_maxhitpoints") +
          statLine(MaxMorale, mStats[MaxMorale], "modifier_maxmorale") +
          statLine(Defence, mStats[Defence], "modifier_defense") +
          statLine(Threat, mStats[Threat], "modifier_threat") +
          statLine(LifeSteal, mStats[LifeSteal], "modifier_lifesteal") +
          statLine(Critical, mStats[Critical], "modifier_critical") +
          statLine(Dodge, mStats[Dodge], "modifier_dodge");
}

// --- description -------------------------------------------------------------------------

std::string Modifier::titleText(const LegacyDataLookupInterface* lookup) const
{
   const EquippedItem* item = lookup ? lookup->findItem(mItemTypeId) : nullptr;
   return styled(titleColour(item, mBeneficial), mName);
}

std::string Modifier::auraLine() const
{
   // Any filter other than both or friendly gets the hostile wording, 0 included.
   const char* key = mAuraFilter == AuraBoth       ? "modifier_aura"
                     : mAuraFilter == AuraFriendly ? "modifier_friendlyaura"
                                                   : "modifier_hostileaura";
   // The break goes after the phrase, unlike in phraseLine, because buildDescription has already
   // written one before it.
   return phrase(key) + "\n";
}

void Modifier::buildDescription(const LegacyDataLookupInterface* lookup, bool withTitle)
{
   if (mBuilt)
      return;
   // Set before the aura is built below, not at the end: two modifiers that name each other as
   // aura would otherwise call each other without end.
   mBuilt = true;

   std::string full = withTitle ? titleText(lookup) : std::string();
   std::shared_ptr<Modifier> aura =
      lookup && carriesAura() ? lookup->findModifier(mAuraModifierId) : nullptr;
   full += "\n";
   // Needs the aura modifier to be found, while the on-self texts depend on the aura id alone and
   // appear without a lookup too.
   if (aura)
      full += auraLine();

   std::string status =
      statusLines(mEffectFlags, mMeleeArmorPiercing, mRangedArmorPiercing, carriesAura(), true);
   // Left unstyled when empty, since the tags would make the text look non-empty to the test on
   // the aura's blocks and to other readers.
   std::string effects = status.empty() ? status : styled("909090", status);
   // Kept without colour so that an ability tooltip can place it in its own block; the white is
   // added only in the full text.
   std::string stats = durationLine() + statLines();
   full += effects;
   if (!stats.empty())
      full += styled("ffffff", stats);

   // A modifier that is its own aura, or an aura cycle, meets the built flag
   // here and adds nothing.
   if (aura)
   {
      // Has to come before its texts are read. Only its status and stat blocks are taken, not its
      // full text, so its title and any aura of its own stay out.
      aura->buildDescription(lookup, true);
      if (!aura->mEffectsText.empty() || !aura->mStatsText.empty())
         full += "\n" + aura->mEffectsText + aura->mStatsText;
   }
   // Stored last, so a modifier reached again through an aura cycle still has empty texts at that
   // point.
   mFullText = std::move(full);
   mEffectsText = std::move(effects);
   mStatsText = std::move(stats);
}
} // namespace Thaumarchs::GameServer
