/*
 * Builds a market pane with a tab book of three pages, fills the pages with one cell for each
 * accepted offer and applies the results of purchases. onAdd creates the book, filters and pages;
 * setOffer then sorts the items onto pages by kind. layoutPage does the showing: it asks
 * passesFilter about each cell and stacks those that pass, so it has to run after a change of
 * cells, filters, mode or tribute. onPurchaseResult lowers the tribute, hands the item to the
 * stockpile pane and reduces the stock. Since calls into other controls may delete the pane,
 * longer methods watch it through a SimObjectPtr.
 */
#include "stormgild/gui/armyHq/guiMarket.h"

#include "console/console.h"
#include "gfx/gfxDevice.h"
#include "stormgild/gui/armyHq/armyHqSupport.h"
#include "stormgild/gui/armyHq/guiStockpile.h"
#include "stormgild/gui/guiMessageBox.h"
#include "stormgild/gui/armyHq/guiPageContent.h"
#include "stormgild/gui/screenBuilding.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiMarket);

using namespace ArmyHqPanes;

namespace
{
constexpr S32 kMarketBookWidth = 199;
const Point2I kMarketTabButton(32, 27);
const Point2I kMarketFilterExtent(24, 24);
// Indexed by page number, so the order must match the page constants. refreshSelectedTab compares
// against the same names, which therefore have to change in both places.
const char* const kMarketTabs[GuiMarket::PageCount] = {"armor", "potions", "misc"};

using MarketFilterSpec = ArmyHqPanes::FilterButtonSpec;
// The line at y 32 holds only filters that are also in kMarketHeroOnlyFilters. That is what lets
// setThaumarchMode move the page up over it when those buttons are hidden.
const MarketFilterSpec kMarketArmorFilters[] = {
    {GuiMarket::FilterWeapon, {8, 8}, "store_th_weapon", "lobby_armyhq_weapon", false},
    {GuiMarket::FilterChest, {32, 8}, "store_th_chest", "lobby_armyhq_chestarmor", false},
    {GuiMarket::FilterEquipment, {56, 8}, "store_th_equipment", "item_charmslot_equip", true},
    {GuiMarket::FilterShoulder, {80, 8}, "store_th_shoulder", "lobby_armyhq_shoulderarmor", true},
    {GuiMarket::FilterWrist, {104, 8}, "store_th_wrist", "lobby_armyhq_wristarmor", false},
    {GuiMarket::FilterLegs, {8, 32}, "store_th_legs", "lobby_armyhq_legarmor", false},
    {GuiMarket::FilterFeet, {32, 32}, "store_th_feet", "lobby_armyhq_footarmor", false},
    {GuiMarket::FilterHand, {56, 32}, "store_th_hand", "lobby_armyhq_handarmor", false},
    {GuiMarket::FilterHead, {80, 32}, "store_th_head", "lobby_armyhq_headarmor", true},
};
const MarketFilterSpec kMarketMiscFilters[] = {
    {GuiMarket::FilterThaumarchCharms, {8, 8}, "stockpile_thcharms", "item_filter_thcharms", false},
    {GuiMarket::FilterFormulas, {32, 8}, "stockpile_formulas", "item_filter_formulas", false},
    {GuiMarket::FilterIngredients, {56, 8}, "stockpile_ingredients", "item_filter_ingredients", true},
    {GuiMarket::FilterResources, {80, 8}, "stockpile_resources", "item_filter_resources", false},
};
// The gear slot each armor filter lets through, indexed by the filter's value and not by the order
// of the button table. The entry for FilterEquipment is not consulted, because passesFilter
// accepts slots 8 and 9 for it.
constexpr S32 kMarketFilterBodySlot[GuiMarket::ArmorFilterCount] = {1, 2, 3, 4, 5, 6, 7, 11, 8};
constexpr S32 kMarketHeroOnlyFilters[] = {GuiMarket::FilterHead, GuiMarket::FilterShoulder,
                                    GuiMarket::FilterWrist, GuiMarket::FilterLegs,
                                    GuiMarket::FilterFeet, GuiMarket::FilterHand};

// Ingredients and formulas each cover two kinds. A kind that no filter accepts can be seen on the
// misc page only while no misc filter is pressed.
bool marketMiscFilterShows(S32 filter, S32 kind)
{
   switch (filter)
   {
   case GuiMarket::FilterResources: return kind == ArmyHq::KindResource;
   case GuiMarket::FilterIngredients: return kind == ArmyHq::KindIngredient || kind == ArmyHq::KindCharm;
   case GuiMarket::FilterFormulas: return kind == ArmyHq::KindFormula || kind == ArmyHq::KindManual;
   case GuiMarket::FilterThaumarchCharms: return kind == ArmyHq::KindThaumarchCharm;
   default: return false;
   }
}

} // namespace

// --- building ------------------------------------------------------------------------------------

GuiCallbackBitmapButton* GuiMarket::buildFilter(S32 page, const Point2I& position,
                                                const char* picture, const char* tooltip, bool radio)
{
   // Null may mean that the button failed or that the whole pane is gone, so callers test their
   // own handle to the pane before they store the result.
   SimObjectPtr<GuiMarket> self = this;
   auto* button = new GuiCallbackBitmapButton;
   button->setPosition(position);
   button->setExtent(kMarketFilterExtent);
   setScreenField(button, "bitmap", armyHqPicture(picture));
   setScreenField(button, "Pressable", "true");
   // Radio buttons share one group number; the other filters remain plain pressable buttons, and
   // the click handlers deal with their neighbours through releaseOtherFilters.
   if (radio)
   {
      setScreenField(button, "groupNum", "1");
      setScreenField(button, "buttonType", "RadioButton");
   }
   SimObjectPtr<GuiCallbackBitmapButton> held = registerOrDelete(button);
   if (!self || !held)
      return nullptr;
   held->setTooltip(screenPhrase(tooltip));
   if (GuiBitmapTabbook* book = mTabBook)
      book->addControlToTab(kMarketTabs[page], held);
   return self ? held.getObject() : nullptr;
}

// Needs the tab book with its tabs already in place. The scroll control goes into the tab first
// and the content into the scroll control; false tells onAdd to stop building.
bool GuiMarket::buildPage(S32 page, const Point2I& position, const Point2I& extent)
{
   SimObjectPtr<GuiMarket> self = this;
   auto* scroll = new GuiExScrollCtrl;
   scroll->setPosition(position);
   scroll->setExtent(extent);
   mPages[page].scroll = buildScreenChild<GuiExScrollCtrl>(nullptr, scroll, nullptr,
                                                           {{"profile", "gui_profile_scroll_horiz"}});
   if (!self || !mPages[page].scroll || !mTabBook)
      return false;
   mTabBook->addControlToTab(kMarketTabs[page], mPages[page].scroll);
   if (!self || !mPages[page].scroll)
      return false;
   auto* content = new GuiPageContent;
   // The height is only a starting value: clearCells sets it to 0 and layoutPage to fit the
   // visible cells. Both keep the width given here.
   content->setExtent(Point2I(kMarketBookWidth - 16, 322));
   mPages[page].content = buildScreenChild<GuiControl>(mPages[page].scroll, content, nullptr);
   return self && mPages[page].content;
}

// Returns false only when the parent refuses. If a later step fails or the pane is deleted on the
// way, building stops there and the result is still true.
bool GuiMarket::onAdd()
{
   SimObjectPtr<GuiMarket> self = this;
   if (!Parent::onAdd())
      return false;
   if (!self)
      return true;
   const S32 w = kMarketBookWidth;
   auto* book = new GuiBitmapTabbook;
   book->setPosition(Point2I(14, 19));
   book->setExtent(Point2I(w, 347));
   book->mTabRowOrigin = Point2I(9, 9);
   mTabBook = registerOrDelete(book);
   if (!self || !mTabBook)
      return true;
   const char* const pictures[PageCount] = {"tab_armor", "tab_potion", "tab_misc"};
   // The tabs must exist before buildPage and buildFilter run, since both add their controls to a
   // tab by its name.
   for (S32 page = 0; page < PageCount && mTabBook; ++page)
      mTabBook->addTab(kMarketTabs[page], armyHqPicture(pictures[page]).c_str(), kMarketTabButton);
   if (!self || !mTabBook)
      return true;
   addObject(mTabBook);
   if (!self || !mTabBook)
      return true;
   mTabBook->setTabTooltip("armor", screenPhrase("stockpile_tooltip_weaponsarmor"));
   mTabBook->setTabTooltip("potions", twoPartTooltip("stockpile_tooltip_potions_h",
                                                     "stockpile_tooltip_potions"));
   mTabBook->setTabTooltip("misc", screenPhrase("stockpile_tooltip_misc"));
   // This page has no filters and so starts at y 8. All three pages end at the same height: 8 +
   // 322, 56 + 274 and 32 + 298 are each 330.
   if (!buildPage(PagePotions, Point2I(8, 8), Point2I(w - 16, 322)))
      return true;

   auto* title = new GuiMLTextCtrl;
   title->setExtent(Point2I(230, 15));
   title->setPosition(Point2I(0, 10));
   const std::string titleText = "<just:center>" + screenPhrase("lobby_armyhq_market_title");
   mTitle = buildScreenChild(this, title, nullptr,
                             {{"profile", "gui_profile_medium_ml_text"}, {"text", titleText.c_str()}});
   if (!self)
      return true;

   for (const MarketFilterSpec& spec : kMarketArmorFilters)
   {
      GuiCallbackBitmapButton* button =
          buildFilter(PageArmor, spec.position, spec.picture, spec.tooltip, spec.radio);
      if (!self)
         return true;
      // The filter's own value is bound as the argument, so one handler serves all armor buttons
      // and the value doubles as the index into mArmorFilters.
      if (button)
         button->bindCallbackWithArg(this, &GuiMarket::onArmorFilter, spec.filter);
      mArmorFilters[spec.filter] = button;
   }
   // The usable and affordable buttons are not radio buttons and sit outside the filter arrays, so
   // they combine with each other and with a pressed category filter.
   mGeneralFilters[ArmorUsable] =
       buildFilter(PageArmor, Point2I(w - 32, 8), "TH_shop_usable", "market_filterusable", false);
   if (self)
      mGeneralFilters[ArmorAffordable] = buildFilter(PageArmor, Point2I(w - 56, 8),
                                                     "store_th_affordable", "market_filteraffordable", false);
   if (!self || !buildPage(PageArmor, Point2I(8, 56), Point2I(w - 16, 274)))
      return true;
   for (const MarketFilterSpec& spec : kMarketMiscFilters)
   {
      GuiCallbackBitmapButton* button =
          buildFilter(PageMisc, spec.position, spec.picture, spec.tooltip, spec.radio);
      if (!self)
         return true;
      if (button)
         button->bindCallbackWithArg(this, &GuiMarket::onMiscFilter, spec.filter);
      mMiscFilters[spec.filter] = button;
   }
   mGeneralFilters[MiscUsable] =
       buildFilter(PageMisc, Point2I(w - 32, 8), "TH_shop_usable", "market_filterusable", false);
   if (self)
      mGeneralFilters[MiscAffordable] = buildFilter(PageMisc, Point2I(w - 56, 8),
                                                    "store_th_affordable", "market_filteraffordable", false);
   // These buttons need no argument: their handler lays out the selected tab, and passesFilter
   // reads their pressed state itself. Null entries are skipped because a button may have failed
   // to build.
   for (GuiCallbackBitmapButton* button : mGeneralFilters)
      if (button)
         button->mCallback.bind(this, &GuiMarket::onGeneralFilter);
   if (!self || !buildPage(PageMisc, Point2I(8, 32), Point2I(w - 16, 298)))
      return true;

   auto* tribute = new GuiMLTextCtrl;
   tribute->setPosition(Point2I(0, 370));
   // Leaves 116 pixels free on the right; onRender draws the tribute icon where this text ends.
   tribute->setExtent(Point2I(getExtent().x - 116, 25));
   mTributeText = buildScreenChild(this, tribute, nullptr, {{"profile", "gui_profile_small_ml_text"}});
   mTributeIcon.setFromFile("vexa/client/gui/images/tribute_small", &GFXDefaultGUIProfile);
   return true;
}

// Works from the inside outwards: the cells first, then each page's content and scroll control,
// and only then the book that holds them.
void GuiMarket::onRemove()
{
   clearCells();
   for (PageCells& page : mPages)
      deleteParts(page.content, page.scroll);
   for (SimObjectPtr<GuiCallbackBitmapButton>& filter : mGeneralFilters)
      deleteScreenChild(filter);
   deleteParts(mTabBook, mTributeText, mTitle);
   mTributeIcon = nullptr;
   Parent::onRemove();
}

void GuiMarket::onRender(Point2I offset, const RectI& updateRect)
{
   SimObjectPtr<GuiMarket> self = this; // a child's drawing may run a script that deletes it
   Parent::onRender(offset, updateRect);
   if (!self)
      return;
   GFXDevice* device = GFXDevice::getActive();
   GuiMLTextCtrl* tribute = mTributeText;
   GFXTextureObject* icon = mTributeIcon;
   if (!device || !tribute || !icon)
      return;
   // Drawing the children may have changed the clip and the modulation, so both are set again
   // before the icon is drawn.
   device->setClipRect(updateRect);
   device->mBitmapModulation = ColorI(255, 255, 255, 255);
   // The icon's left edge is the text's right edge. As the text is right-justified, the number
   // ends directly beside the icon, and moving or resizing the text moves the icon along.
   device->drawBitmapAt(icon, Point2I(offset.x + tribute->getPosition().x + tribute->getExtent().x,
                                      offset.y + tribute->getPosition().y));
}

// --- the offer -----------------------------------------------------------------------------------

void GuiMarket::clearCells()
{
   for (S32 page : {PageArmor, PageMisc, PagePotions})
   {
      // The page's list is emptied before its cells are deleted, so code run by a deletion does
      // not meet cells that are on their way out.
      Cells cells;
      cells.swap(mPages[page].cells);
      for (SimObjectPtr<GuiMarketContainerObject>& cell : cells)
         deleteScreenChild(cell);
      if (GuiControl* content = mPages[page].content)
         content->setExtent(Point2I(content->getExtent().x, 0));
   }
}

void GuiMarket::addCell(S32 page, const std::shared_ptr<ArmyHq::ShopItemInterface>& item)
{
   auto* cell = new GuiMarketContainerObject;
   cell->setExtent(Point2I(GuiMarketContainerObject::Width, GuiMarketContainerObject::Height));
   // Without a content control the cell is registered on its own and still listed, so findCell and
   // findShopItem can find its item even though no page shows it.
   GuiControl* content = mPages[page].content;
   SimObjectPtr<GuiMarketContainerObject> held =
       content ? adoptChild(content, cell) : registerOrDelete(cell);
   // A cell that could not be registered drops its item from the offer, and a later purchase of
   // that item would count as not offered.
   if (!held)
      return;
   mPages[page].cells.push_back(held);
   held->setItem(item);
}

void GuiMarket::setOffer(S32 tribute, const ArmyHq::MarketList& offers)
{
   SimObjectPtr<GuiMarket> self = this;
   clearCells();
   // Has to be set before any layout below, because the affordable filter compares prices with it.
   mTribute = tribute;
   updateTributeText(tribute);
   for (const std::shared_ptr<ArmyHq::ShopItemInterface>& item : offers)
   {
      if (!self)
         return;
      if (!item)
         continue;
      const S32 kind = item->getKind();
      const S32 slot = item->getThaumarchSlot();
      // The range test relies on weapon, armor and equipment being neighbouring kind values with
      // KindWeapon lowest and KindEquipment highest; passesFilter makes the same assumption.
      if (kind >= ArmyHq::KindWeapon && kind <= ArmyHq::KindEquipment)
         addCell(PageArmor, item);
      else if (kind == ArmyHq::KindThaumarchGear)
      {
         // Gear in any other slot, such as 10 or 0, gets no cell at all. Slot 9 has no entry in
         // kMarketFilterBodySlot and is reached through the equipment filter.
         if ((slot >= 1 && slot <= 9) || slot == 11)
            addCell(PageArmor, item);
      }
      else if (kind == ArmyHq::KindConsumable)
      {
         addCell(PagePotions, item);
         layoutPage(PagePotions);
      }
      else
      {
         // Every kind not claimed above lands here, so a new kind appears on the misc page without
         // further work, but needs a case in marketMiscFilterShows to survive a pressed filter.
         addCell(PageMisc, item);
         layoutPage(PageMisc);
      }
   }
   if (!self)
      return;
   // The armor page is laid out only here; the run also covers pages that received no item.
   for (S32 page : {PageArmor, PageMisc, PagePotions})
      layoutPage(page);
}

// Changes only the text. The balance used by the filters is mTribute, which the callers keep in
// step.
void GuiMarket::updateTributeText(S32 points)
{
   if (GuiMLTextCtrl* text = mTributeText)
   {
      const std::string line =
          "<just:right>" + screenPhrase("general_tribute") + ": " + std::to_string(points);
      text->setText(line.c_str(), U32(line.size()));
   }
}

// Does not lay out any page; the caller has to do so, as onPurchaseResult does, for the affordable
// filter to follow the new balance.
void GuiMarket::lowerTribute(S32 amount)
{
   mTribute -= amount;
   updateTributeText(mTribute);
}

void GuiMarket::setThaumarchMode(bool thaumarch)
{
   for (S32 filter : kMarketHeroOnlyFilters)
      if (GuiCallbackBitmapButton* button = mArmorFilters[filter])
         button->setVisible(thaumarch);
   // Filters are released only when the mode really changes, so a repeated call with the same mode
   // keeps the player's choice. Without the release, a hero-only button could stay pressed while
   // hidden and filter again on return.
   if (thaumarch != mThaumarchMode)
   {
      for (GuiCallbackBitmapButton* button : mArmorFilters)
         if (button)
            button->setPressed(false);
      for (GuiCallbackBitmapButton* button : mMiscFilters)
         if (button)
            button->setPressed(false);
      // Hiding the second line of buttons frees 24 pixels: the page starts at 32 instead of 56 and
      // grows from 274 to 298, so its lower edge stays at 330.
      if (GuiExScrollCtrl* scroll = mPages[PageArmor].scroll)
      {
         if (thaumarch)
            scroll->resize(Point2I(8, 56), Point2I(kMarketBookWidth - 16, 274));
         else
            scroll->resize(Point2I(8, 32), Point2I(kMarketBookWidth - 16, 298));
      }
   }
   // passesFilter reads the mode, so it has to be stored before the pages are laid out.
   mThaumarchMode = thaumarch;
   for (S32 page : {PageArmor, PageMisc, PagePotions})
      layoutPage(page);
}

// --- layout and filters --------------------------------------------------------------------------

bool GuiMarket::passesFilter(S32 page, const GuiMarketContainerObject& cell) const
{
   // The cell must hold an item, as it is used without a test; layoutPage skips cells that have
   // none.
   const std::shared_ptr<ArmyHq::ShopItemInterface>& item = cell.getShopItem();
   const S32 kind = item->getKind();
   const bool affordableOnly = page == PageMisc ? isPressed(mGeneralFilters[MiscAffordable])
                                                : isPressed(mGeneralFilters[ArmorAffordable]);
   const bool usableOnly = page == PageMisc ? isPressed(mGeneralFilters[MiscUsable])
                                            : isPressed(mGeneralFilters[ArmorUsable]);
   // The price is that of option 0, whichever option the player may buy with later. An item
   // costing exactly the balance passes: with 50 tribute, a price of 50 is shown and 51 is hidden.
   const bool general = (!usableOnly || cell.isUsable()) &&
                        (!affordableOnly || item->getTributePrice(0) <= mTribute);
   switch (page)
   {
   case PageArmor:
      if (mThaumarchMode)
      {
         if (kind != ArmyHq::KindThaumarchGear)
            return false;
         // The first pressed filter decides alone and ends the loop. With none pressed, all gear
         // goes on to the general filters.
         for (S32 filter = 0; filter < ArmorFilterCount; ++filter)
            if (isPressed(mArmorFilters[filter]))
            {
               const S32 slot = item->getThaumarchSlot();
               if (filter == FilterEquipment ? (slot != 8 && slot != 9) : slot != kMarketFilterBodySlot[filter])
                  return false;
               break;
            }
         return general;
      }
      // Outside Thaumarch mode the page shows squad items only, and just three category filters
      // are consulted; the other armor buttons are hidden then.
      if (kind < ArmyHq::KindWeapon || kind > ArmyHq::KindEquipment)
         return false;
      if (isPressed(mArmorFilters[FilterWeapon]))
         return kind == ArmyHq::KindWeapon;
      if (isPressed(mArmorFilters[FilterChest]))
         return kind == ArmyHq::KindArmor;
      if (isPressed(mArmorFilters[FilterEquipment]))
         return kind == ArmyHq::KindEquipment;
      return true;
   case PageMisc:
      for (S32 filter = 0; filter < MiscFilterCount; ++filter)
         if (isPressed(mMiscFilters[filter]))
         {
            if (!marketMiscFilterShows(filter, kind))
               return false;
            break;
         }
      return general;
   // The potions page has no filter buttons, so each of its items shows.
   default: return true;
   }
}

void GuiMarket::layoutPage(S32 page)
{
   S32 y = 0;
   S32 height = 0;
   bool alternate = false;
   for (GuiMarketContainerObject* cell : mPages[page].cells)
   {
      if (!cell || !cell->getShopItem())
         continue;
      // Has to come before passesFilter, which reads the cell's usable state. Asking the item each
      // time lets a layout pick up a requirement that has been met since.
      cell->setUsable(cell->getShopItem()->meetsRequirement());
      if (!passesFilter(page, *cell))
      {
         // A hidden cell takes no space and does not advance the alternation, so the visible cells
         // keep alternating backgrounds without gaps between them.
         cell->setVisible(false);
         continue;
      }
      cell->setVisible(true);
      cell->setPosition(Point2I(0, y));
      cell->setBackground(armyHqPicture(alternate ? "altar_window_divider_01"
                                                  : "altar_window_divider_02"));
      alternate = !alternate;
      y += cell->getExtent().y;
      height = y + cell->getExtent().y;
      // An item that is not on offer stays in the list; only its purchase button is disabled.
      if (!cell->getShopItem()->getOfferFlag())
         cell->disablePurchaseButton();
   }
   // With no visible cell the height is 0, so the page has nothing to scroll.
   if (GuiControl* content = mPages[page].content)
      content->setExtent(Point2I(content->getExtent().x, height));
}

void GuiMarket::refreshSelectedTab()
{
   GuiBitmapTabbook* book = mTabBook;
   GuiBitmapTabbook::BitmapTab* tab = book ? book->getSelectedTab() : nullptr;
   if (!tab)
      return;
   // The potions tab is left out on purpose of its content: no filter applies there, so a filter
   // click or a changed balance cannot alter what it shows.
   if (tab->name == "armor")
      layoutPage(PageArmor);
   else if (tab->name == "misc")
      layoutPage(PageMisc);
}

void GuiMarket::onArmorFilter(S32 filter)
{
   // Comes before the layout because passesFilter stops at the first pressed filter, which might
   // otherwise be the previous choice.
   releaseOtherFilters(mArmorFilters, filter);
   layoutPage(PageArmor);
}

void GuiMarket::onMiscFilter(S32 filter)
{
   releaseOtherFilters(mMiscFilters, filter);
   layoutPage(PageMisc);
}

void GuiMarket::onGeneralFilter()
{
   refreshSelectedTab();
}

// --- cells by item -------------------------------------------------------------------------------

GuiMarketContainerObject* GuiMarket::findCell(S32 itemId) const
{
   // Returns the first match, or null when no cell carries the type id. Handles of deleted cells
   // read as null and are passed over.
   for (S32 page : {PagePotions, PageMisc, PageArmor})
      for (GuiMarketContainerObject* cell : mPages[page].cells)
         if (cell && cell->getShopItem() && cell->getShopItem()->getTypeId() == itemId)
            return cell;
   return nullptr;
}

// The returned shared pointer keeps the item alive on its own, so a caller may go on using it
// after the cell has been deleted.
std::shared_ptr<ArmyHq::ShopItemInterface> GuiMarket::findShopItem(S32 itemId) const
{
   for (S32 page : {PageArmor, PageMisc, PagePotions})
      for (GuiMarketContainerObject* cell : mPages[page].cells)
         if (cell && cell->getShopItem() && cell->getShopItem()->getTypeId() == itemId)
            return cell->getShopItem();
   return nullptr;
}

void GuiMarket::removeCell(S32 itemId)
{
   SimObjectPtr<GuiMarket> self = this;
   for (S32 page : {PagePotions, PageMisc, PageArmor})
   {
      Cells& cells = mPages[page].cells;
      for (auto it = cells.begin(); it != cells.end(); ++it)
      {
         GuiMarketContainerObject* cell = *it;
         if (!cell || !cell->getShopItem() || cell->getShopItem()->getTypeId() != itemId)
            continue;
         // A handle of its own is needed because erasing destroys the one in the list. The cell
         // leaves the list first and is deleted after, so the list does not refer to a cell being
         // deleted.
         SimObjectPtr<GuiMarketContainerObject> doomed = *it;
         cells.erase(it);
         deleteScreenChild(doomed);
         if (self)
            layoutPage(page);
         // Only the first match is removed. Leaving at once also matters for the loop, whose
         // iterator is no longer valid after the erase.
         return;
      }
   }
}

// --- the purchase result -------------------------------------------------------------------------

// Only code 1 is a purchase; every other code is a failure (code 2 also
// tells the player), and a success for an item the market does not offer
// changes nothing. The controller has logged the code already.
void GuiMarket::onPurchaseResult(const ArmyHq::ArmyHqPurchaseResult& result)
{
   SimObjectPtr<GuiMarket> self = this;
   const S32 code = result.getStatus();
   if (code != 1)
   {
      if (code == 2)
         openMessageBox(new GuiMessageBox(screenPhrase("general_cantafford"),
                                          screenPhrase("general_notribute"),
                                          GuiMessageBox::TypeInformation, "", ""));
      return;
   }
   const S32 id = result.getItemTypeId();
   // Held by value for the whole method, since the steps below may remove the cell the item came
   // from.
   const std::shared_ptr<ArmyHq::ShopItemInterface> shopItem = findShopItem(id);
   if (!shopItem)
   {
      Con::printf("Purchase of item %d, which the market does not offer: nothing changes", id);
      return;
   }
   // Uses the option the purchase was made with. A balance of 100 and a price of 30 leave 70, and
   // the refresh below can then hide items that cost more than that while the affordable filter is
   // pressed.
   lowerTribute(shopItem->getTributePrice(result.getPriceOption()));
   refreshSelectedTab();
   if (!self)
      return;
   // The stockpile pane may be absent; the market's own stock is still updated below.
   if (auto* stockpile = findPane<GuiStockpile>("GUI_L_Stockpile"))
   {
      // The clone keeps the purchased item apart from the offer, so binding it does not bind the
      // item still on sale. If no clone comes back, the offer's own item is handed over unchanged.
      ArmyHq::ItemPtr item = shopItem->clone();
      if (item && result.isSoulbound())
         item->makeSoulbound();
      if (!item)
         item = shopItem;
      stockpile->addItem(result.getPosition(), 1, item);
   }
   if (!self)
      return;
   // Looked up only now, because the refresh and the stockpile's work above may have changed the
   // cells.
   if (GuiMarketContainerObject* cell = findCell(id))
   {
      const S32 stock = cell->getStock();
      // Unlimited stock and a stock of 0 are left alone. Otherwise 3 becomes 2, and 1 becomes 0,
      // after which the cell is removed and its page closes the gap.
      if (stock != GuiMarketContainerObject::UnlimitedStock && stock != 0)
      {
         cell->setStock(stock - 1);
         if (stock == 1)
            removeCell(id);
      }
   }
}
} // namespace Thaumarchs
