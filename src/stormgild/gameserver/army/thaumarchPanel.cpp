/*
 * Decodes the hero-panel records in exactly the order of their wire fields, and turns a use
 * result's code into a change of a consumable's count. The panel's opening record nests a spawn
 * status and a lookup section, and the lookup has to be read first because the consumables after
 * it are built from it.
 */
#include "stormgild/gameserver/army/thaumarchPanel.h"

#include "console/console.h"
#include "stormgild/gameserver/army/legacyConsumable.h"
#include "stormgild/gameserver/army/legacyDataLookup.h"
#include "stormgild/gameserver/wire/networkStream.h"

namespace Thaumarchs::GameServer
{
namespace
{
// Four 32-bit fields of 4 bytes each.
constexpr U32 ConsumableRecordBytes = 16;
}

void ThaumarchSpawnStatus::unpack(NetworkStream& stream)
{
   mFirstFlag = stream.readBool();
   mSummonAvailable = stream.readBool();
   mSummonCooldown = stream.readS32();
}

void ThaumarchPanelInit::unpack(NetworkStream& stream)
{
   mSpawnStatus->unpack(stream);
   LegacyDataLookup lookup;
   lookup.read(stream);
   for (U32 n = stream.readSignedCount(ConsumableRecordBytes); n > 0; --n)
   {
      // All four fields are read before the build is tried, so a dropped consumable still leaves
      // the stream at the next record.
      S32 typeId = stream.readS32();
      S32 count = stream.readS32();
      S32 cost = stream.readS32();
      S32 panelPosition = stream.readS32();
      auto consumable = LegacyConsumable::build(typeId, count, cost, panelPosition, lookup);
      if (consumable)
         mConsumables.push_back(consumable);
      else
         Con::warnf("Hero panel: consumable of unknown item type %d dropped.", typeId);
   }
   mFlag = stream.readBool();
   mValue = stream.readS32();
}

void ConsumableUseResult::unpack(NetworkStream& stream)
{
   mResultCode = stream.readU8();
   mConsumableTypeId = stream.readS32();
   mSecondValue = stream.readS32();
}

ConsumableUseResult::Effect ConsumableUseResult::getEffect() const
{
   switch (mResultCode)
   {
   case 1: return Used;
   case 2: return UsedWithoutCharge;
   case 8: return Bought;
   default: return mResultCode > 8 ? Used : NoEffect;
   }
}

void ConsumableUseResult::applyCount(ConsumableInterface& consumable) const
{
   // UsedWithoutCharge and NoEffect match neither branch: code 2 leaves the count alone, code 9
   // lowers it.
   Effect effect = getEffect();
   if (effect == Used)
      consumable.decrementCount();
   else if (effect == Bought)
      consumable.incrementCount();
}
} // namespace Thaumarchs::GameServer
