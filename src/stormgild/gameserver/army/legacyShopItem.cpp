/*
 * Turns a market record from the network stream into an item with prices, stock and market text.
 * read takes the record's fields off the stream first, then looks up the type and fills the item
 * from it. The filling ends in the inherited buildDescription, which calls back into
 * buildExtraText here, so the charm slots and requirements must already be in place by then.
 */
#include "stormgild/gameserver/army/legacyShopItem.h"

#include "console/console.h"
#include "stormgild/gameserver/records/descriptionText.h"
#include "stormgild/gameserver/army/equippedItem.h"
#include "stormgild/gameserver/army/itemText.h"
#include "stormgild/gameserver/army/legacyDataLookupInterface.h"
#include "stormgild/gameserver/records/modifier.h"
#include "stormgild/gameserver/wire/networkStream.h"
#include "stormgild/utility/numberConversion.h"

namespace Thaumarchs::ArmyHq
{
using GameServer::EquippedItem;
using GameServer::NetworkStream;
using GameServer::phrase;

namespace
{
constexpr S32 PriceOptionCount = 3;

S32 priceOf(const std::map<S32, S32>& prices, S32 option)
{
   // Uses find because the map is const and a lookup must not add an entry. A missing price and a
   // price of 0 both read as 0; hasPriceOption tells them apart.
   auto found = prices.find(option);
   return found == prices.end() ? 0 : found->second;
}

std::vector<std::string> readTexts(NetworkStream& stream)
{
   std::vector<std::string> texts;
   for (U32 n = stream.readCount(2); n > 0; --n)
      texts.push_back(stream.readString());
   return texts;
}

// The phrase of a gear slot a charm fits, by the gear's subtype.
struct CharmSlotName
{
   S32 subtype;
   const char* key;
};
constexpr CharmSlotName kCharmSlotNames[] = {
   {20, "item_charmslot_head"},      {22, "item_charmslot_wrists"},
   {23, "item_charmslot_hands"},     {24, "item_charmslot_weapon"},
   {27, "item_charmslot_shoulders"}, {30, "item_charmslot_chest"},
   {31, "item_charmslot_legs"},      {32, "item_charmslot_feet"},
   {33, "item_charmslot_necklace"},  {34, "item_charmslot_ring"},
};

std::string charmSlotName(S32 subtype)
{
   for (const CharmSlotName& slot : kCharmSlotNames)
      if (slot.subtype == subtype)
         return phrase(slot.key);
   // An unknown subtype gives an empty name, which charmText leaves out of its list.
   return std::string();
}
} // namespace

std::shared_ptr<LegacyShopItem> LegacyShopItem::read(NetworkStream& stream,
                                                     const ItemBuildContext& context)
{
   auto offer = std::make_shared<LegacyShopItem>();
   S32 typeId = stream.readS32();
   // Reads the rest of the record before the type is checked, so dropping an unknown type leaves
   // the stream at the start of whatever follows.
   offer->readOffer(stream);
   const EquippedItem* type = context.lookup.findItem(typeId);
   if (!type)
   {
      Con::warnf("Market offer of unknown item type %d dropped.", typeId);
      return nullptr;
   }
   offer->fillFromType(*type, context);
   return offer;
}

void LegacyShopItem::readOffer(NetworkStream& stream)
{
   // Each price is present only when its bool is true, so the reads must keep this order. Options
   // 0 and 2 offered without option 1 give mPriceOptions 1 | 4 = 5.
   if (stream.readBool())
   {
      mTributePrices[0] = stream.readS32();
      mPriceOptions |= 1;
   }
   if (stream.readBool())
   {
      mSoulShardPrices[1] = stream.readS32();
      mPriceOptions |= 2;
   }
   if (stream.readBool())
   {
      mTributePrices[2] = stream.readS32();
      mSoulShardPrices[2] = stream.readS32();
      mPriceOptions |= 4;
   }
   mStockLimit = stream.readS32();
   mStock = stream.readS32();
   mMetRequirements = readTexts(stream);
   mUnmetRequirements = readTexts(stream);
   mOfferFlag = stream.readBool();
   for (U32 n = stream.readCount(4); n > 0; --n)
      mCharmSlots.push_back(stream.readS32());
}

void LegacyShopItem::fillFromType(const EquippedItem& type, const ItemBuildContext& context)
{
   takeTypeFields(type, context.dissolveFactor);
   // An offer has no instance record to give its wear, so it counts as unused, at the type's
   // maximum.
   mDurability = mMaxDurability;
   mDuration = mMaxDuration;
   // An offer carries no applied charm; a charm for the hero's gear has its own.
   takeKind(type, offerKindOf);
   // Needed before buildDescription, which colours the texts by whether the requirement is met.
   decideRequirement(type, context, true);
   // Fills the list that this class's getEffectNames returns in place of the inherited one. Ids
   // the lookup doesn't know and modifiers without an effect name are skipped; repeated names
   // stay.
   for (S32 id : type.getModifierIds())
   {
      std::shared_ptr<GameServer::Modifier> modifier = context.lookup.findModifier(id);
      if (modifier && !modifier->getEffectName().empty())
         mOfferEffectNames.push_back(modifier->getEffectName());
   }
   // Comes last because the description reads the kind, the requirement result and, through
   // buildExtraText, the offer's own fields.
   buildDescription(context);
}

S32 LegacyShopItem::getTributePrice(S32 option) const
{
   return priceOf(mTributePrices, option);
}

S32 LegacyShopItem::getSoulShardPrice(S32 option) const
{
   return priceOf(mSoulShardPrices, option);
}

bool LegacyShopItem::hasPriceOption(S32 option) const
{
   // The range is checked before the shift, since shifting by a negative or too large option is
   // undefined. Option 2 tests bit value 4.
   return option >= 0 && option < PriceOptionCount && (mPriceOptions & (1u << option)) != 0;
}

bool LegacyShopItem::consumeStock()
{
   // With a stock limit of 0, mStock keeps the value the server sent.
   if (hasUnlimitedStock())
      return true;
   mStock = addSaturated(mStock, -1);
   return false;
}

// --- market text -------------------------------------------------------------------------

std::string LegacyShopItem::buildExtraText() const
{
   return charmText() + requirementsText();
}

std::string LegacyShopItem::charmText() const
{
   std::string text;
   // The multiplier alone is not enough: the sentence is for items that are charms themselves. A
   // multiplier of 1.5 is shown as 50.
   if (mCharmMultiplier > 1.0f && mKind == KindThaumarchCharm)
   {
      text += "\n" + GameServer::Phrase("item_thaumarchcharmdescription1")
                        .arg(charmPercent(mCharmMultiplier))
                        .text();
      text += "\n\n" + phrase("item_thaumarchcharmdescription2");
   }
   std::string slots;
   for (S32 subtype : mCharmSlots)
   {
      std::string name = charmSlotName(subtype);
      // The comma goes in only between two known names: subtypes 20, 99 and 24 give the head and
      // weapon phrases with a single comma.
      if (!name.empty() && !slots.empty())
         slots += ", ";
      slots += name;
   }
   if (!slots.empty())
      text += "\n\n" + phrase("item_compatibility") + "\n" + slots;
   return text;
}

std::string LegacyShopItem::requirementsText() const
{
   if (mMetRequirements.empty() && mUnmetRequirements.empty())
      return std::string();
   std::string text = "\n\n" + phrase("item_purchaserequirements");
   for (const std::string& requirement : mMetRequirements)
      text += "\n" + requirement;
   // The push and pop keep the unmet colour to these lines, so text added after them keeps its own
   // colour.
   text += std::string("<spush><color:") + ItemColour::Unmet + ">";
   for (const std::string& requirement : mUnmetRequirements)
      text += "\n" + requirement;
   return text + "<spop>";
}
} // namespace Thaumarchs::ArmyHq
