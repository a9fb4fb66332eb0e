// GuiStockpile, "GUI_L_Stockpile": the army headquarters' item store. Every
// stored item is a cell (GuiStockpileContainerObject) on one of four pages
// (weapons and armour, tomes, potions, miscellaneous), narrowed by rows of
// filter buttons and shown for the hero's or a squad's goods as the army
// list selects. Under the pages: the used-space line and the repair and
// the two dissolve buttons, which work on the selected item.
//
// Items enter and leave one at a time (market purchases, equip and unequip
// results, dissolving) through addItem and takeItem; cells of one entry id
// and item id stack. Dissolving (guiStockpileActions.cpp) asks in a box
// first; the gnosis way asks the game server for the yield, and the box
// its answer opens dissolves exactly the item quoted, whatever is selected
// by then. Repair opens GuiRepair (guiRepair.h).
#pragma once

#include "gui/controls/guiMLTextCtrl.h"
#include "stormgild/gameserver/army/armyHqEntries.h"
#include "stormgild/gameserver/army/legacyStockpile.h"
#include "stormgild/gui/armyHq/armyHqSupport.h"
#include "stormgild/gui/armyHq/guiStockpileContainerObject.h"
#include "stormgild/gui/buttons/guiCallbackButtons.h"
#include "stormgild/gui/kit/guiBitmapTabbook.h"
#include "stormgild/gui/kit/guiExScrollCtrl.h"
#include "stormgild/gui/kit/guiResizableBox.h"

#include <array>
#include <vector>

namespace Thaumarchs
{
class GuiMessageBox;

// The owner handed to the dissolve boxes; registered, never shown.
class DummyStockpileDialog : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(DummyStockpileDialog);
   // The boxes' yes answers: they go to the stockpile found by its name.
   void dissolveToSoulShards();
   void dissolveToGnosis();
};

class GuiStockpile : public GuiResizableBox
{
public:
   typedef GuiResizableBox Parent;
   DECLARE_CONOBJECT(GuiStockpile);
   using Cells = std::vector<SimObjectPtr<GuiStockpileContainerObject>>;

   // The action buttons: a lightweight button that calls its pane.
   class GuiStockpileButton : public GuiLightweightButton
   {
   public:
      typedef GuiLightweightButton Parent;
      SimObjectPtr<GuiStockpile> mOwner;
   };
   class GuiRepairButton : public GuiStockpileButton
   {
   public:
      DECLARE_CONOBJECT(GuiRepairButton);
      void onAction() override;
   };
   class GuiSoulShardsButton : public GuiStockpileButton
   {
   public:
      DECLARE_CONOBJECT(GuiSoulShardsButton);
      void onAction() override;
   };
   class GuiGnosisButton : public GuiStockpileButton
   {
   public:
      DECLARE_CONOBJECT(GuiGnosisButton);
      void onAction() override;
   };

   // The filter buttons of the two rows, by what they show.
   enum ArmorFilter : S32
   {
      FilterHead, FilterShoulder, FilterChest, FilterWrist, FilterLegs, FilterFeet,
      FilterHand, FilterWeapon, FilterEquipment, ArmorFilterCount
   };
   enum MiscFilter : S32
   {
      FilterUseless, FilterThaumarchCharms, FilterFormulas, FilterIngredients, FilterResources,
      MiscFilterCount
   };

   bool onAdd() override;
   void onRemove() override;
   bool onWake() override;

   void setStockpile(S32 firstCounter, S32 secondCounter,
                     const std::shared_ptr<ArmyHq::StockpileInterface>& stockpile);
   void setThaumarchMode(bool thaumarch);
   void setAllUsable();
   void updateUsability(const std::shared_ptr<ArmyHq::ArmyUnitInterface>& unit);
   void addItem(S32 entryId, S32 count, const ArmyHq::ItemPtr& item);
   ArmyHq::ItemPtr takeItem(S32 entryId);
   S32 findEntryId(const ArmyHq::ItemPtr& item) const;
   S32 getStackCount(S32 entryId) const;
   ArmyHq::ItemPtr getSelectedCellItem() const;
   ArmyHq::ItemPtr getSelectedItem() const;
   GuiStockpileContainerObject* findCellByEntryId(S32 entryId) const;
   GuiStockpileContainerObject* findCellByItemId(S32 itemId) const;
   void clearSelection();
   void updateButtons();
   void updateUsedSpace();

   // Results from the game server.
   void onRepairResult(const ArmyHq::ArmyHqRepairResult& result);
   void onDissolveResult(const ArmyHq::ArmyHqDissolveResult& result);

   // The action buttons' work (guiStockpileActions.cpp).
   void openRepairDialog();
   void confirmSoulShardsDissolve();
   void requestGnosisQuote();
   GuiMessageBox* confirmGnosisDissolve(F32 gnosis);
   void sendDissolveRequest(S32 kind);

   // The layouts and filters.
   void layoutPage(S32 page);
   void layoutAllPages();
   void onArmorFilter(S32 filter);
   void onMiscFilter(S32 filter);

   bool isThaumarchMode() const { return mThaumarchMode; }
   S32 getCapacity() const { return mCapacity; }
   std::shared_ptr<ArmyHq::StockpileInterface> getStockpile() const { return mStockpile; }
   S32 getFirstCounter() const { return mFirstCounter; }
   S32 getSecondCounter() const { return mSecondCounter; }
   const Cells& getCells(S32 page) const { return mPages[page].cells; }
   GuiControl* getContent(S32 page) const { return mPages[page].content; }
   GuiExScrollCtrl* getScroll(S32 page) const { return mPages[page].scroll; }
   GuiCallbackBitmapButton* getArmorFilter(S32 filter) const { return mArmorFilters[filter]; }
   GuiCallbackBitmapButton* getMiscFilter(S32 filter) const { return mMiscFilters[filter]; }
   GuiBitmapTabbook* getTabBook() const { return mTabBook; }
   GuiMLTextCtrl* getUsedSpaceText() const { return mUsedSpaceText; }
   GuiLightweightButton* getRepairButton() const { return mRepairButton; }
   GuiLightweightButton* getSoulShardsButton() const { return mSoulShardsButton; }
   GuiLightweightButton* getGnosisButton() const { return mGnosisButton; }

private:
   struct PageCells
   {
      SimObjectPtr<GuiExScrollCtrl> scroll;
      SimObjectPtr<GuiControl> content;
      Cells cells;
   };
   // A gnosis quote asked for: the item and its entry id; only an answer
   // for that entry opens the box, and its yes dissolves that item.
   struct GnosisQuote
   {
      ArmyHq::ItemPtr item;
      S32 entryId = -1;
   };

   void buildArmorFilters();
   void buildMiscFilters();
   bool buildPage(S32 page, const char* tab, const Point2I& position, const Point2I& extent);
   template <class Button>
   Button* buildActionButton(const Point2I& position, const char* tooltipKey, const char* picture);
   void clearCells();
   void removeOneItem(const ArmyHq::ItemPtr& item, S32 entryId);
   bool passesFilter(S32 page, const ArmyHq::ItemInterface& item) const;
   bool isArmorFilterPressed(S32 filter) const;
   bool isMiscFilterPressed(S32 filter) const;
public:
   // The yes of the gnosis box: the quoted item, not the selection.
   void dissolveQuotedItem();
   const ArmyHq::ItemPtr& getQuotedItem() const { return mQuote.item; }

private:
   void sendDissolve(S32 kind, const ArmyHq::ItemPtr& item, S32 entryId);
   GuiMessageBox* confirmDissolve(const ArmyHq::ItemPtr& item, const char* currencyKey,
                                  const ArmyHqPanes::PhraseArg& amount,
                                  void (DummyStockpileDialog::*onYes)());
   Point2I tabExtent() const;

   bool mThaumarchMode = false;
   std::array<SimObjectPtr<GuiCallbackBitmapButton>, ArmorFilterCount> mArmorFilters;
   std::array<SimObjectPtr<GuiCallbackBitmapButton>, MiscFilterCount> mMiscFilters;
   SimObjectPtr<GuiBitmapTabbook> mTabBook;
   SimObjectPtr<GuiMLTextCtrl> mUsedSpaceText;
   S32 mCapacity = 0;
   std::shared_ptr<ArmyHq::StockpileInterface> mStockpile;
   S32 mFirstCounter = 0;
   S32 mSecondCounter = 0;
   std::array<PageCells, 4> mPages;
   SimObjectPtr<GuiMLTextCtrl> mTitleText;
   SimObjectPtr<GuiSoulShardsButton> mSoulShardsButton;
   SimObjectPtr<GuiGnosisButton> mGnosisButton;
   SimObjectPtr<GuiRepairButton> mRepairButton;
   SimObjectPtr<GuiMLTextCtrl> mDissolveText;
   SimObjectPtr<DummyStockpileDialog> mDialogOwner;
   GnosisQuote mQuote;
};
} // namespace Thaumarchs
