// GuiMarket, "GUI_L_Market": the army headquarters' shop. One cell
// (GuiMarketContainerObject) per offered item on the pages "armor",
// "potions" and "misc", narrowed by category filters and by the usable and
// affordable filters, and the player's tribute under the pages. Buying
// happens in the cells; the game server's answer comes back to
// onPurchaseResult, which lowers the tribute, puts the item into the
// stockpile and lowers or removes the offer. Failures (every code but 1)
// only log, and code 2 also tells the player; a success for an item the
// market does not offer changes nothing.
#pragma once

#include "gui/controls/guiMLTextCtrl.h"
#include "stormgild/gameserver/army/armyHqEntries.h"
#include "stormgild/gameserver/army/legacyArmyHqInit.h"
#include "stormgild/gui/armyHq/guiMarketContainerObject.h"
#include "stormgild/gui/buttons/guiCallbackButtons.h"
#include "stormgild/gui/kit/guiBitmapTabbook.h"
#include "stormgild/gui/kit/guiExScrollCtrl.h"
#include "stormgild/gui/kit/guiResizableBox.h"

#include <array>
#include <vector>

namespace Thaumarchs
{
class GuiMarket : public GuiResizableBox
{
public:
   typedef GuiResizableBox Parent;
   DECLARE_CONOBJECT(GuiMarket);
   using Cells = std::vector<SimObjectPtr<GuiMarketContainerObject>>;

   enum Page : S32
   {
      PageArmor = 0,
      PagePotions = 1,
      PageMisc = 2,
      PageCount = 3,
   };
   // The armour page's category filters, in the order the first pressed one
   // decides; then the misc page's.
   enum ArmorFilter : S32
   {
      FilterHead, FilterShoulder, FilterChest, FilterWrist, FilterLegs, FilterFeet,
      FilterHand, FilterWeapon, FilterEquipment, ArmorFilterCount
   };
   enum MiscFilter : S32
   {
      FilterResources, FilterIngredients, FilterFormulas, FilterThaumarchCharms, MiscFilterCount
   };
   enum GeneralFilter : S32
   {
      ArmorUsable, ArmorAffordable, MiscUsable, MiscAffordable, GeneralFilterCount
   };

   bool onAdd() override;
   void onRemove() override;
   void onRender(Point2I offset, const RectI& updateRect) override;

   void setOffer(S32 tribute, const ArmyHq::MarketList& offers);
   void setThaumarchMode(bool thaumarch);
   void updateTributeText(S32 points);
   // The tribute drops by the amount and the line shows it.
   void lowerTribute(S32 amount);
   void refreshSelectedTab();
   void layoutPage(S32 page);
   GuiMarketContainerObject* findCell(S32 itemId) const;
   std::shared_ptr<ArmyHq::ShopItemInterface> findShopItem(S32 itemId) const;
   void removeCell(S32 itemId);
   void onPurchaseResult(const ArmyHq::ArmyHqPurchaseResult& result);

   void onArmorFilter(S32 filter);
   void onMiscFilter(S32 filter);
   void onGeneralFilter();

   S32 getTribute() const { return mTribute; }
   bool isThaumarchMode() const { return mThaumarchMode; }
   const Cells& getCells(S32 page) const { return mPages[page].cells; }
   GuiControl* getContent(S32 page) const { return mPages[page].content; }
   GuiExScrollCtrl* getScroll(S32 page) const { return mPages[page].scroll; }
   GuiCallbackBitmapButton* getArmorFilter(S32 filter) const { return mArmorFilters[filter]; }
   GuiCallbackBitmapButton* getMiscFilter(S32 filter) const { return mMiscFilters[filter]; }
   GuiCallbackBitmapButton* getGeneralFilter(S32 filter) const { return mGeneralFilters[filter]; }
   GuiBitmapTabbook* getTabBook() const { return mTabBook; }
   GuiMLTextCtrl* getTributeText() const { return mTributeText; }

private:
   struct PageCells
   {
      SimObjectPtr<GuiExScrollCtrl> scroll;
      SimObjectPtr<GuiControl> content;
      Cells cells;
   };
   bool buildPage(S32 page, const Point2I& position, const Point2I& extent);
   GuiCallbackBitmapButton* buildFilter(S32 page, const Point2I& position, const char* picture,
                                        const char* tooltip, bool radio);
   void addCell(S32 page, const std::shared_ptr<ArmyHq::ShopItemInterface>& item);
   void clearCells();
   bool passesFilter(S32 page, const GuiMarketContainerObject& cell) const;
   bool isPressed(GuiCallbackBitmapButton* button) const { return button && button->isPressed(); }

   SimObjectPtr<GuiMLTextCtrl> mTributeText;
   SimObjectPtr<GuiBitmapTabbook> mTabBook;
   SimObjectPtr<GuiMLTextCtrl> mTitle;
   std::array<PageCells, PageCount> mPages;
   std::array<SimObjectPtr<GuiCallbackBitmapButton>, ArmorFilterCount> mArmorFilters;
   std::array<SimObjectPtr<GuiCallbackBitmapButton>, MiscFilterCount> mMiscFilters;
   std::array<SimObjectPtr<GuiCallbackBitmapButton>, GeneralFilterCount> mGeneralFilters;
   S32 mTribute = 0;
   bool mThaumarchMode = false;
   GFXTexHandle mTributeIcon;
};
} // namespace Thaumarchs
