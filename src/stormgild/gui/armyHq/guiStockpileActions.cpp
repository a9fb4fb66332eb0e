// The stockpile's action buttons and the results they lead to: dissolving
// into soul shards or gnosis, and the repair dialog.
#include "stormgild/gui/armyHq/guiStockpile.h"

#include "console/console.h"
#include "stormgild/gui/armyHq/guiMarket.h"
#include "stormgild/gui/armyHq/guiRepair.h"
#include "stormgild/gui/armyHq/managementFrame.h"
#include "stormgild/gui/guiMessageBox.h"
#include "stormgild/gui/kit/kitDraw.h"
#include "stormgild/gui/screenBuilding.h"

#include <cmath>

namespace Thaumarchs
{
using namespace ArmyHqPanes;

namespace
{
// Looked up afresh at each use rather than kept, so a message box answered after the pane has gone
// finds null and does nothing. Callers must test the result.
GuiStockpile* stockpilePane()
{
   return findPane<GuiStockpile>("GUI_L_Stockpile");
}
} // namespace

void DummyStockpileDialog::dissolveToSoulShards()
{
   // Kind 1 dissolves into soul shards in a single request, without the quote step that gnosis
   // needs.
   if (GuiStockpile* stockpile = stockpilePane())
      stockpile->sendDissolveRequest(1);
}

void DummyStockpileDialog::dissolveToGnosis()
{
   // Works from the stored quote and not from the selection, so selecting another row while the
   // box is open does not change which item is given up.
   if (GuiStockpile* stockpile = stockpilePane())
      stockpile->dissolveQuotedItem();
}

// --- dissolving ----------------------------------------------------------------------------------

GuiMessageBox* GuiStockpile::confirmDissolve(const ArmyHq::ItemPtr& item, const char* currencyKey,
                                             const PhraseArg& amount,
                                             void (DummyStockpileDialog::*onYes)())
{
   const std::string currency = screenPhrase(currencyKey);
   const std::string text = formatPhrase("stockpile_dissolve", {item->getName(), currency, amount, currency});
   auto* box = new GuiMessageBox(item->getName(), text, GuiMessageBox::TypeQuestion,
                                 itemIconPicture(*item), "");
   // The answer is bound to mDialogOwner and not to this pane. Without an owner the box still
   // opens, but its yes button has no action attached here.
   if (DummyStockpileDialog* owner = mDialogOwner)
      box->mYesCallback.bind(owner, onYes);
   return openMessageBox(box);
}

void GuiStockpile::confirmSoulShardsDissolve()
{
   if (ArmyHq::ItemPtr item = getSelectedCellItem())
      confirmDissolve(item, "stockpile_ss", PhraseArg(item->getDissolveValue()),
                      &DummyStockpileDialog::dissolveToSoulShards);
}

void GuiStockpile::requestGnosisQuote()
{
   // Kind 2 only asks what the item is worth in gnosis. The item is given up later by a kind 0
   // request, once the player has accepted the amount.
   sendDissolveRequest(2);
}

// Only the answer to the quote asked for opens a box, for the item quoted.
GuiMessageBox* GuiStockpile::confirmGnosisDissolve(F32 gnosis)
{
   if (!mQuote.item)
      return nullptr;
   return confirmDissolve(mQuote.item, "stockpile_gnosis", PhraseArg(gnosis),
                          &DummyStockpileDialog::dissolveToGnosis);
}

void GuiStockpile::sendDissolve(S32 kind, const ArmyHq::ItemPtr& item, S32 entryId)
{
   sendArmyHqEntries({std::make_shared<ArmyHq::ArmyHqDissolveRequest>(
       U32(kind), U32(entryId), U32(item->getTypeId()), 1u)});
}

void GuiStockpile::sendDissolveRequest(S32 kind)
{
   const ArmyHq::ItemPtr item = getSelectedItem();
   if (!item)
      return;
   const S32 entryId = findEntryId(item);
   // Stored before sending, so the answer can be matched against it. A second quote request
   // replaces the first, and kind 1 leaves a waiting quote as it is.
   if (kind == 2)
      mQuote = GnosisQuote{item, entryId};
   sendDissolve(kind, item, entryId);
}

void GuiStockpile::dissolveQuotedItem()
{
   // Copied and cleared before sending, so one quote leads to at most one dissolve and a repeated
   // yes finds no item. The entry id is looked up again instead of using the quoted one.
   const GnosisQuote quote = mQuote;
   mQuote = GnosisQuote{};
   if (quote.item)
      sendDissolve(0, quote.item, findEntryId(quote.item));
}

void GuiStockpile::onDissolveResult(const ArmyHq::ArmyHqDissolveResult& result)
{
   // Taking an item or opening a box can run code that deletes this pane, so the buttons are
   // updated only if it still exists.
   SimObjectPtr<GuiStockpile> self = this;
   const S32 status = result.getStatus();
   // Statuses 2 and 3 remove the item at the given position and 4 carries a gnosis quote. Any
   // other status changes no item and only refreshes the buttons.
   if (status == 2 || status == 3)
      takeItem(result.getPosition());
   else if (status == 4)
   {
      // The quote's box needs the quoted item still stored under the entry
      // the quote named.
      if (mQuote.item && mQuote.entryId >= 0 && result.getPosition() == mQuote.entryId &&
          findEntryId(mQuote.item) == mQuote.entryId)
         confirmGnosisDissolve(result.getFraction());
      else
         Con::printf("Gnosis quote for stockpile entry %d ignored: not the item asked about",
                     result.getPosition());
   }
   if (self)
      updateButtons();
}

// --- repair --------------------------------------------------------------------------------------

void GuiStockpile::openRepairDialog()
{
   const ArmyHq::ItemPtr item = getSelectedCellItem();
   if (!item)
      return;
   // Item and entry id are read before the dialog is built, so the dialog gets the pair that
   // belonged together when the button was pressed.
   const S32 entryId = findEntryId(item);
   auto* dialog = new GuiRepair;
   dialog->setPosition(Point2I(0, 0));
   dialog->setExtent(currentScreenSize());
   dialog->setStaticField("profile", "gui_profile_messagebox_background");
   // onRepairResult finds the open dialog by this name, so the two strings must stay equal.
   dialog->assignName("GUI_L_Repair");
   SimObjectPtr<GuiRepair> held = registerOrDelete(dialog);
   if (!held)
      return;
   if (auto* frame = findPane<ManagementFrame>("GUI_L_ManagementFrame"))
      frame->addObject(held);
   // Adding the dialog to the frame may delete it, hence the second test.
   if (held)
      held->setItem(entryId, item);
}

void GuiStockpile::onRepairResult(const ArmyHq::ArmyHqRepairResult& result)
{
   SimObjectPtr<GuiStockpile> self = this;
   GuiStockpileContainerObject* cell = findCellByEntryId(result.getFirstValue());
   const ArmyHq::ItemPtr item = cell ? cell->getItem() : nullptr;
   // A result for an entry without a row or item is dropped whole, so neither the dialog nor the
   // market changes.
   if (!item)
      return;
   const S32 status = result.getStatus();
   if (status == 0 || status == 2)
   {
      openMessageBox(new GuiMessageBox(screenPhrase("general_cantafford"),
                                       screenPhrase("general_notribute"),
                                       GuiMessageBox::TypeInformation, "", ""));
      Con::printf("Repair NOT ENOUGH TRIBUTE POINTS");
      return;
   }
   if (status != 1)
      return;
   const S32 points = result.getAmount();
   S32 cost = 0;
   if (result.getMode() == ArmyHq::ArmyHqRepairRequest::Durability)
   {
      // The total is rounded up, not each point: a factor of 0.25 and 5 points give 1.25, which
      // costs 2. A mode that is neither durability nor duration leaves the cost at 0.
      cost = S32(std::ceil(F64(item->getTypeFactorA()) * points));
      item->changeDurability(points);
   }
   else if (result.getMode() == ArmyHq::ArmyHqRepairRequest::Duration)
   {
      cost = S32(std::ceil(F64(item->getTypeFactorB()) * points));
      item->changeDuration(points);
   }
   if (auto* dialog = findPane<GuiRepair>("GUI_L_Repair"))
      dialog->refresh();
   if (auto* market = findPane<GuiMarket>("GUI_L_Market"))
      market->lowerTribute(cost);
   if (!self)
      return;
   // The row is searched again because the cell pointer from above may no longer be valid after
   // the dialog and market calls.
   if (GuiStockpileContainerObject* same = findCellByItemId(item->getTypeId()))
      same->refreshTooltip();
}
} // namespace Thaumarchs
