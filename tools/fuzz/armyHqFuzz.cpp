// Fuzz target: arbitrary bodies of the army headquarters message and of the
// hero-panel init, and what the army screens then do with what they built.
//
// The first input byte picks the body (even: the army message, odd: the
// hero-panel init); the rest is that body, read as one game-server frame.
// An army message is applied to the army data, then every unit and the hero
// are equipped from the stockpile, stripped and previewed, stacks are taken
// and put back, offers sold and items worn down, as the screens would.
// Then the message goes to the army headquarters' registered panes (twice:
// the second time its results meet the panes its initialisation filled),
// and the panes are worked as a player would: cells selected, dissolved
// and repaired, squads browsed and previewed, offers bought.
// Nothing may crash, hang, leak or read outside its buffers; refusals are
// exceptions.
#include "console/console.h"
#include "console/sim.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "fuzzSupport.h"
#include "gameServerFuzzSupport.h"
#include "gfx/Null/gfxNullDevice.h"
#include "gfx/texture/gfxTextureManager.h"
#include "stormgild/gameserver/army/armyHq.h"
#include "stormgild/gameserver/army/armyHqMessage.h"
#include "stormgild/gameserver/army/armyHqResults.h"
#include "stormgild/gameserver/army/legacyConsumable.h"
#include "stormgild/gameserver/army/thaumarchPanel.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/wire/networkStream.h"
#include "stormgild/gameserver/wire/socket.h"
#include "stormgild/gui/armyHq/guiRepair.h"
#include "stormgild/gui/armyHq/managementFrame.h"
#include "stormgild/utility/exception.h"

#include <algorithm>

using namespace Thaumarchs::ArmyHq;
using namespace Thaumarchs::GameServer;
using Thaumarchs::GuiArmyList;
using Thaumarchs::GuiArmyListSquadButton;
using Thaumarchs::GuiEquipSlot;
using Thaumarchs::GuiEquipSquad;
using Thaumarchs::GuiMarket;
using Thaumarchs::GuiMarketContainerObject;
using Thaumarchs::GuiRepair;
using Thaumarchs::GuiStockpile;
using Thaumarchs::GuiStockpileContainerObject;
using Thaumarchs::ManagementFrame;
namespace ArmyHqPanes = Thaumarchs::ArmyHqPanes;

namespace
{
// Positions and slot keys looked at: a hostile capacity may be large.
constexpr S32 MaxWalk = 64;
// Cells of each page whose boxes and dialogs are opened (each builds a
// whole tree of controls).
constexpr size_t DialogCells = 3;
// Stockpile positions whose items are previewed at every slot key.
constexpr S32 AllKeyPositions = 4;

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
// puts what came out back, then strips the slots again. Each item's stats
// are previewed in the slots it fits; those of the first positions' items
// in every slot, those it does not fit and keys no slot has included.
void dress(UnitInterface& wearer, StockpileInterface& stockpile)
{
   S32 positions = std::min(stockpile.getPositionCount(), MaxWalk);
   for (S32 position = 0; position < positions; ++position)
   {
      ItemPtr item = stockpile.getItem(position);
      for (S32 key = -1; key <= 17; ++key)
      {
         const bool fits = wearer.canEquip(item) && wearer.canEquipAt(key, item);
         if (fits || position < AllKeyPositions)
            wearer.previewStats(key, item);
         if (!fits)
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
   Thaumarchs::ArmyHq::ArmyHq hq;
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

// Works every pane of the frame once, within MaxWalk cells and entries.
void workPanes(ManagementFrame& frame)
{
   SimObjectPtr<ManagementFrame> held = &frame;
   auto* stockpile = dynamic_cast<GuiStockpile*>(frame.getLeftPane());
   auto* market = dynamic_cast<GuiMarket*>(frame.getRightPane());
   GuiArmyList* list = frame.getArmyList();
   GuiEquipSquad* squad = frame.getSquadEquip();
   if (!stockpile || !market || !list || !squad)
      return;
   GuiEventInfo event;
   for (S32 page = 0; page < ArmyHqPanes::PageCount; ++page)
   {
      const GuiStockpile::Cells cells = stockpile->getCells(page);
      for (size_t i = 0; i < cells.size() && i < size_t(MaxWalk); ++i)
      {
         GuiStockpileContainerObject* cell = cells[i];
         if (!cell)
            continue;
         cell->onMouseUp(event);
         cell->onMouseEnter(event);
         cell->onMouseLeave(event);
         if (i >= DialogCells)
            continue;
         cell->onRightMouseUp(event);
         stockpile->confirmSoulShardsDissolve();
         stockpile->requestGnosisQuote();
         stockpile->confirmGnosisDissolve(1.5f);
         stockpile->dissolveQuotedItem();
         stockpile->openRepairDialog();
         if (auto* repair = dynamic_cast<GuiRepair*>(Sim::findObject("GUI_L_Repair")))
         {
            repair->onDurabilitySlider(1.0f);
            repair->onDurationSlider(1.0f);
            repair->sendRepairRequest();
            repair->close();
         }
         if (GuiStockpileContainerObject* still = cells[i])
            still->equipItem();
      }
   }
   for (const GuiArmyList::SquadButtons* entries : {&list->getSquadButtons(), &list->getHeroUnitButtons()})
   {
      const GuiArmyList::SquadButtons copy = *entries;
      for (size_t i = 0; i < copy.size() && i < size_t(MaxWalk); ++i)
         if (GuiArmyListSquadButton* entry = copy[i])
         {
            list->selectSquad(entry);
            squad->train();
            squad->disband();
            for (S32 slot = 0; slot < GuiEquipSquad::SlotCount; ++slot)
               if (GuiEquipSlot* equipSlot = squad->getSlot(slot))
               {
                  equipSlot->onMouseEnter(event);
                  equipSlot->onRightMouseUp(event);
               }
            if (ItemPtr item = stockpile->getSelectedCellItem())
            {
               squad->previewItem(item);
               squad->clearPreview();
               squad->requestEquip(item);
            }
         }
   }
   list->browse(true);
   list->browse(false);
   list->selectThaumarch();
   for (S32 page = 0; page < GuiMarket::PageCount; ++page)
   {
      const GuiMarket::Cells cells = market->getCells(page);
      for (size_t i = 0; i < cells.size() && i < DialogCells; ++i)
         if (GuiMarketContainerObject* cell = cells[i])
         {
            cell->confirmPurchase();
            cell->purchase();
         }
   }
   market->setThaumarchMode(false);
   stockpile->setThaumarchMode(true);
}

// What an input made and its frame did not take along when it went (message
// boxes opened with no screen to show them on, which wait in the GUI group)
// goes before the next input, so that inputs do not pile up controls and
// only true leaks show.
void deleteLeftObjects(U32 firstId)
{
   const U32 endId = Sim::nextObjectId();
   for (U32 id = firstId; id < endId; ++id)
      if (SimObject* object = Sim::findObject(id))
         object->deleteObject();
}

// The army frame the messages go to, built for each input (an input's run
// then depends on that input alone, and what it builds it frees, so that
// libFuzzer's leak check, which it runs whenever an input ends with more
// blocks allocated than freed, stays rare) and deleted after it.
ManagementFrame* makeArmyFrame()
{
   auto* made = new ManagementFrame;
   made->setExtent(Point2I(800, 600));
   made->assignName("GUI_L_ManagementFrame");
   SimObjectPtr<ManagementFrame> frame = made;
   if (!made->registerObject())
   {
      if (frame)
         delete made;
      return nullptr;
   }
   return frame;
}

void usePanes(const ArmyHqMessage& message)
{
   const U32 firstId = Sim::nextObjectId();
   SimObjectPtr<ManagementFrame> held = makeArmyFrame();
   if (!held)
      return;
   ServerCoupling* coupling = ServerCoupling::getInstance();
   ManagementFrame::ArmyHqRouter router;
   applyArmyHqMessage(message, coupling->getArmyHq().get(), router);
   if (held)
      workPanes(*held);
   applyArmyHqMessage(message, coupling->getArmyHq().get(), router);
   if (held)
      held->deleteObject();
   deleteLeftObjects(firstId);
   ServerCoupling::destroyInstance();
}

bool setUp()
{
   startQuietSimulation();
   // Kept messages would pile up from input to input.
   Con::setVariable("$Con::logBufferEnabled", "0");
   GFXTextureManager::init();
   // The device the panes draw on, kept for the whole run.
   GFXDevice::startActive(new GFXNullDevice, 800, 600);
   ResManager::create();
   return true;
}
} // namespace

// An input of this target reaches thousands of coverage features. libFuzzer's
// entropic schedule keeps every feature seen fewer than 255 times on a list
// it searches for each feature of each input, which cost more than the
// target itself at the start of a run. The target uses the plain schedule
// unless the command line names one.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
   addDefaultFuzzerFlag(argc, argv, "-entropic=0");
   return 0;
}

extern "C" const char* __asan_default_options()
{
   return kWideTargetAsanOptions;
}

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
   {
      useArmy(message);
      usePanes(message);
   }
   return 0;
}
