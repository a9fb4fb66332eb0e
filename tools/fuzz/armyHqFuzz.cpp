// Fuzz target: arbitrary bodies of the army headquarters message and of the
// hero-panel init, and what the army screens then do with what they built.
//
// The first input byte picks the body (even: the army message, odd: the
// hero-panel init); the rest is that body, read as one game-server frame.
// An army message is applied to the army data, then every unit and the hero
// are equipped from the stockpile, stripped and previewed, stacks are taken
// and put back, offers sold and items worn down, as the screens would.
// Nothing may crash, hang, leak or read outside its buffers; refusals are
// exceptions.
#include "console/sim.h"
#include "core/stringTable.h"
#include "fuzzSupport.h"
#include "gameServerFuzzSupport.h"
#include "stormgild/gameserver/army/armyHq.h"
#include "stormgild/gameserver/army/armyHqMessage.h"
#include "stormgild/gameserver/army/armyHqResults.h"
#include "stormgild/gameserver/army/legacyConsumable.h"
#include "stormgild/gameserver/wire/networkStream.h"
#include "stormgild/gameserver/wire/socket.h"
#include "stormgild/gameserver/army/thaumarchPanel.h"
#include "stormgild/utility/exception.h"

#include <algorithm>

using namespace Thaumarchs::ArmyHq;
using namespace Thaumarchs::GameServer;

namespace
{
// Positions and slot keys looked at: a hostile capacity may be large.
constexpr S32 MaxWalk = 64;

void wearDown(const ItemPtr& item)
{
   if (!item)
      return;
   item->getTooltipText();
   item->changeDurability(S32_MIN);
   item->changeDuration(S32_MAX);
   item->makeSoulbound();
   item->isWornOut();
   if (ItemPtr copy = item->clone())
      copy->changeDurability(-1);
}

// Equips every stockpile item the wearer may take into each of its slots,
// puts what came out back, then strips the slots again.
void dress(UnitInterface& wearer, StockpileInterface& stockpile)
{
   S32 positions = std::min(stockpile.getPositionCount(), MaxWalk);
   for (S32 position = 0; position < positions; ++position)
   {
      ItemPtr item = stockpile.getItem(position);
      for (S32 key = -1; key <= 17; ++key)
      {
         wearer.previewStats(key, item);
         if (!wearer.canEquip(item) || !wearer.canEquipAt(key, item))
            continue;
         ItemPtr taken = stockpile.takeItem(position);
         stockpile.addItems(position, wearer.equipItem(key, taken), 1);
      }
   }
   for (S32 key = 0; key <= 17; ++key)
      wearDown(wearer.takeItemAt(key));
   wearer.getDefense();
   wearer.getDodge();
}

void useArmy(const ArmyHqMessage& message)
{
   ArmyHq hq;
   ArmyHqScreens screens;
   applyArmyHqMessage(message, &hq, screens);
   std::shared_ptr<StockpileInterface> stockpile = hq.getStockpile();
   if (!stockpile)
      return;
   for (const std::shared_ptr<ArmyUnitInterface>& unit : hq.getUnits())
   {
      dress(*unit, *stockpile);
      unit->removeUnit();
      unit->addUnit();
   }
   if (std::shared_ptr<ThaumarchInterface> hero = hq.getThaumarch())
      dress(*hero, *stockpile);
   for (const std::shared_ptr<ShopItemInterface>& offer : hq.getMarket())
   {
      offer->consumeStock();
      wearDown(offer);
   }
   for (S32 position = -1; position <= std::min(stockpile->getPositionCount(), MaxWalk); ++position)
      wearDown(stockpile->takeItem(position));
}

void usePanel(const ThaumarchPanelInit& init)
{
   for (const std::shared_ptr<LegacyConsumable>& consumable : init.getConsumables())
   {
      consumable->decrementCount();
      consumable->incrementCount();
      consumable->getTooltipText();
   }
}

bool setUp()
{
   startQuietSimulation();
   return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   static bool ready = setUp();
   (void)ready;
   if (size < 1)
      return 0;
   bool panel = (data[0] & 1) != 0;
   int ends[2];
   if (!feedSocketPair(data + 1, size - 1, ends))
      return 0;
   ArmyHqMessage message;
   ThaumarchPanelInit init;
   bool read = false;
   {
      Socket socket(ends[0]);
      NetworkStream stream(&socket);
      try
      {
         stream.readFrameBody(U32(size - 1));
         if (panel)
            init.unpack(stream);
         else
            message.unpack(stream);
         read = true;
      }
      catch (const Thaumarchs::Exception&)
      {
         // cut short or malformed: the message is dropped
      }
   }
   ::close(ends[1]);
   if (read && panel)
      usePanel(init);
   else if (read)
      useArmy(message);
   return 0;
}
