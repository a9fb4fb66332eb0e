// The description and tooltip texts of an owned item (and, through
// buildExtraText, of a market offer).
//
// Description: the name in the item's colour; the type line (consumables,
// hero charms and loot); the value with the army's proficiency (red when
// squad equipment is out of reach); the texts of the type's modifiers and
// ability; an applied charm; the level with the hero's or the consumable
// level; the extra text. Tooltip: the description, then the wear lines, the
// soulbinding and an unmet requirement, whose colour is left set to the
// end of the text.
#include "stormgild/gameserver/army/legacyItem.h"

#include "stormgild/gameserver/records/descriptionText.h"
#include "stormgild/gameserver/army/equippedItem.h"
#include "stormgild/gameserver/army/itemText.h"
#include "stormgild/gameserver/army/legacyDataLookupInterface.h"

namespace Thaumarchs::ArmyHq
{
using GameServer::Phrase;
using GameServer::phrase;
using GameServer::styled;

namespace
{
constexpr const char* ProficiencyKey = "lobby_armyhq_tooltip_proficiency";

bool showsTypeLine(S32 kind)
{
   return kind == KindConsumable || kind == KindQuestItem || kind == KindThaumarchCharm ||
          kind == KindOtherLoot;
}

bool isHeroLevelled(S32 kind)
{
   return kind == KindThaumarchGear || kind == KindThaumarchCharm;
}

std::string colourTag(const char* colour)
{
   return std::string("<color:") + colour + ">";
}
} // namespace

void LegacyItem::buildDescription(const ItemBuildContext& context)
{
   const GameServer::EquippedItem* type = context.lookup.findItem(mTypeId);
   if (!type)
      return;
   bool equipmentColour = mKind == KindWeapon || mKind == KindArmor;
   std::string text = styled(equipmentColour ? ItemColour::Equipment : ItemColour::Other, mName);
   if (showsTypeLine(mKind))
      text += "\n" + styled(ItemColour::TypeLine, mTypeName);
   if (mValue > 0)
   {
      bool squad = isSquadEquipment(mKind);
      text += "\n<spush>";
      if (squad && !mMeetsRequirement)
         text += colourTag(ItemColour::Unmet);
      text += Phrase("item_value").arg(mValue).text();
      if (squad)
         text += "\n" + Phrase(ProficiencyKey).arg(context.armyProficiency).text();
      text += "<spop>";
   }
   bool extra = appendModifierTexts(*type, context.lookup, *mStats, &mEffectNames, text);
   extra = appendAbilityText(*type, context.lookup, text) || extra;
   if (mCharmMultiplier > 1.0f && !mCharmName.empty())
   {
      if (extra)
         text += "\n";
      text += "\n" + Phrase("item_thaumarchcharm")
                        .arg(mCharmName)
                        .arg(charmPercent(mCharmMultiplier))
                        .text();
   }
   if (mLevel > 0)
   {
      bool unmet = (mKind == KindConsumable && context.maxConsumableLevel < mLevel) ||
                   (isHeroLevelled(mKind) && !mMeetsRequirement);
      text += "<spush>";
      if (unmet)
         text += colourTag(ItemColour::Unmet);
      text += "\n\n" + Phrase("item_level").arg(mLevel).text() + "<spop>";
      if (isHeroLevelled(mKind))
      {
         mShownThaumarchLevel = context.thaumarchLevel;
         text += "\n" + Phrase(ProficiencyKey).arg(context.thaumarchLevel).text();
      }
      else if (mKind == KindConsumable)
         text += "\n" +
                 Phrase("item_maxconsumablelevel").arg(context.maxConsumableLevel).text();
   }
   mDescription = text + buildExtraText();
   buildTooltip();
}

void LegacyItem::buildTooltip()
{
   std::string text = mDescription + "\n";
   std::string durability = buildDurabilityText();
   std::string duration = buildDurationText();
   if (!durability.empty() || !duration.empty())
      text += "\n";
   if (!durability.empty())
      text += durability + "\n";
   if (!duration.empty())
      text += duration + "\n";
   if (mSoulbound)
      text += "\n" + styled(ItemColour::Unmet, phrase("item_soulbound"));
   if (!mMeetsRequirement)
   {
      // No <spop>: the colour lasts to the end of the tooltip.
      std::string unmet = "\n" + colourTag(ItemColour::Unmet);
      if (isSquadEquipment(mKind))
         text += unmet + phrase("item_toohigh");
      else if (mKind == KindThaumarchGear)
         text += unmet + Phrase("item_toohigh_thaumarch").arg(mShownThaumarchLevel).text();
      else if (mKind == KindConsumable)
         text += unmet + phrase("item_toohigh_consumable");
   }
   mTooltip = text;
}

std::string LegacyItem::buildDurabilityText() const
{
   if (mMaxDurability < 1)
      return std::string();
   return Phrase("item_durability").arg(mDurability).arg(mMaxDurability).text();
}

std::string LegacyItem::buildDurationText() const
{
   if (mMaxDuration < 1)
      return std::string();
   return Phrase("item_duration").arg(mDuration).arg(mMaxDuration).text();
}

std::string LegacyItem::buildExtraText() const
{
   return std::string();
}
} // namespace Thaumarchs::ArmyHq
