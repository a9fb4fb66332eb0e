// The controller's army headquarters results on screen: each goes to the
// pane registered under its name, when that is a pane of the right class.
#include "stormgild/gui/armyHq/managementFrame.h"

#include "stormgild/gui/armyHq/armyHqSupport.h"
#include "stormgild/gui/lobby/panes/guiCityInfo.h"

namespace Thaumarchs
{
using ArmyHqPanes::findPane;

// The call carries no data, so the frame gets only the signal to refresh.
void ManagementFrame::ArmyHqRouter::onArmyHqInit()
{
   if (auto* frame = findPane<ManagementFrame>("GUI_L_ManagementFrame"))
      frame->refreshFromArmyHq();
}

// Both ids go on unchanged. Without the pane the result is dropped here, and nothing is kept for a
// pane that opens later.
void ManagementFrame::ArmyHqRouter::onSquadEquipResult(S32 entryId, S32 returnedEntryId)
{
   if (auto* pane = findPane<GuiEquipSquad>("GUI_L_EquipSquad"))
      pane->onEquipResult(entryId, returnedEntryId);
}

void ManagementFrame::ArmyHqRouter::onThaumarchEquipResult(S32 entryId, S32 returnedEntryId)
{
   if (auto* pane = findPane<ThaumarchEquipFrame>("GUI_L_EquipThaumarch"))
      pane->onEquipResult(entryId, returnedEntryId);
}

// The item comes first here and the entry second, while the equip results start with the entry.
// All are S32, so swapped arguments would still compile.
void ManagementFrame::ArmyHqRouter::onSquadUnequipResult(S32 itemId, S32 entryId)
{
   if (auto* pane = findPane<GuiEquipSquad>("GUI_L_EquipSquad"))
      pane->onUnequipResult(itemId, entryId);
}

void ManagementFrame::ArmyHqRouter::onThaumarchUnequipResult(S32 itemId, S32 entryId)
{
   if (auto* pane = findPane<ThaumarchEquipFrame>("GUI_L_EquipThaumarch"))
      pane->onUnequipResult(itemId, entryId);
}

// The count in the result is handed on as it is, with no sum made here, so it has to be the new
// count and not a difference.
void ManagementFrame::ArmyHqRouter::onTrainResult(
    const std::shared_ptr<ArmyHq::ArmyHqTrainResult>& result)
{
   if (auto* list = findPane<GuiArmyList>("GUI_L_ArmyList"))
      list->setUnitCount(result->getUnitTypeId(), result->getSquadCount());
}

// Takes the same path as a training result: the list entry of that unit type gets the count the
// result names.
void ManagementFrame::ArmyHqRouter::onDisbandResult(
    const std::shared_ptr<ArmyHq::ArmyHqDisbandResult>& result)
{
   if (auto* list = findPane<GuiArmyList>("GUI_L_ArmyList"))
      list->setUnitCount(result->getUnitTypeId(), result->getSquadCount());
}

// The pane receives the result by reference, so the pointer must not be null once the market is
// found.
void ManagementFrame::ArmyHqRouter::onPurchaseResult(
    const std::shared_ptr<ArmyHq::ArmyHqPurchaseResult>& result)
{
   if (auto* market = findPane<GuiMarket>("GUI_L_Market"))
      market->onPurchaseResult(*result);
}

void ManagementFrame::ArmyHqRouter::onDissolveResult(
    const std::shared_ptr<ArmyHq::ArmyHqDissolveResult>& result)
{
   if (auto* stockpile = findPane<GuiStockpile>("GUI_L_Stockpile"))
      stockpile->onDissolveResult(*result);
}

// Shares the stockpile pane with the dissolve results, but enters it by a method of its own.
void ManagementFrame::ArmyHqRouter::onRepairResult(
    const std::shared_ptr<ArmyHq::ArmyHqRepairResult>& result)
{
   if (auto* stockpile = findPane<GuiStockpile>("GUI_L_Stockpile"))
      stockpile->onRepairResult(*result);
}

// A dissolve changes the gnosis and soul shards the city pane shows.
void ManagementFrame::ArmyHqRouter::onCityInfoChanged()
{
   if (auto* pane = findPane<GuiCityInfo>("GUI_L_CityInfo"))
      pane->update();
}
} // namespace Thaumarchs
