// The stockpile pane: its children, pages, filters and cells; the action
// buttons' work is in guiStockpileActions.cpp.
#include "stormgild/gui/armyHq/guiStockpile.h"

#include "stormgild/gui/armyHq/guiEquipSquad.h"
#include "stormgild/gui/armyHq/managementFrame.h"
#include "stormgild/gui/armyHq/guiPageContent.h"
#include "stormgild/gui/screenBuilding.h"

namespace Thaumarchs
{
// These lines define the console classes, once each for the whole program. GuiPageContent is
// defined here for every pane that uses it, since its header only declares it; a second definition
// elsewhere would not link.
IMPLEMENT_CONOBJECT(DummyStockpileDialog);
IMPLEMENT_CONOBJECT(GuiPageContent);
IMPLEMENT_CONOBJECT(GuiStockpile);
IMPLEMENT_CONOBJECT(GuiStockpile::GuiRepairButton);
IMPLEMENT_CONOBJECT(GuiStockpile::GuiSoulShardsButton);
IMPLEMENT_CONOBJECT(GuiStockpile::GuiGnosisButton);

using namespace ArmyHqPanes;

namespace
{
const Point2I kStockpileBookPosition(14, 19);
const Point2I kStockpileBookExtent(199, 270);
const Point2I kStockpileTabButton(32, 27);
const Point2I kStockpileFilterExtent(24, 24);
const Point2I kStockpileActionExtent(40, 40);
// Indexed by page, and also the keys under which the tab book files its controls. onAdd repeats
// some of these names as literals for tooltips and pages, so a renamed tab must change in both
// places.
const char* const kStockpileTabs[PageCount] = {"weapons_armor", "tomes", "potions", "misc"};

using StockpileFilterSpec = ArmyHqPanes::FilterButtonSpec;
// The weapons and armour row, in the order the buttons are made.
const StockpileFilterSpec kStockpileArmorFilters[] = {
    {GuiStockpile::FilterWeapon, {8, 8}, "store_th_weapon", "item_charmslot_weapon", false},
    {GuiStockpile::FilterChest, {32, 8}, "store_th_chest", "item_charmslot_chest", false},
    {GuiStockpile::FilterEquipment, {56, 8}, "store_th_equipment", "item_charmslot_equip", true},
    {GuiStockpile::FilterShoulder, {80, 8}, "store_th_shoulder", "item_charmslot_shoulders", true},
    {GuiStockpile::FilterWrist, {104, 8}, "store_th_wrist", "item_charmslot_wrists", false},
    {GuiStockpile::FilterLegs, {8, 32}, "store_th_legs", "item_charmslot_legs", false},
    {GuiStockpile::FilterFeet, {32, 32}, "store_th_feet", "item_charmslot_feet", false},
    {GuiStockpile::FilterHand, {56, 32}, "store_th_hand", "item_charmslot_hands", false},
    {GuiStockpile::FilterHead, {80, 32}, "store_th_head", "item_charmslot_head", true},
};
const StockpileFilterSpec kStockpileMiscFilters[] = {
    {GuiStockpile::FilterThaumarchCharms, {8, 8}, "stockpile_thcharms", "item_filter_thcharms", true},
    {GuiStockpile::FilterFormulas, {32, 8}, "stockpile_formulas", "item_filter_formulas", true},
    {GuiStockpile::FilterIngredients, {56, 8}, "stockpile_ingredients", "item_filter_ingredients", true},
    {GuiStockpile::FilterResources, {80, 8}, "stockpile_resources", "item_filter_resources", true},
    {GuiStockpile::FilterUseless, {104, 8}, "stockpile_crap", "item_filter_useless", true},
};
// The hero's body slot each armour filter shows (the equipment filter: 8 or 9).
constexpr S32 kStockpileFilterBodySlot[GuiStockpile::ArmorFilterCount] = {1, 2, 3, 4, 5, 6, 7, 11, 8};
// The squads' filters and their kinds; the other six are hidden for squads.
constexpr std::pair<S32, S32> kStockpileSquadFilters[] = {{GuiStockpile::FilterWeapon, ArmyHq::KindWeapon},
                                                 {GuiStockpile::FilterChest, ArmyHq::KindArmor},
                                                 {GuiStockpile::FilterEquipment,
                                                  ArmyHq::KindEquipment}};
// These six and the three squad filters together make up the nine armour filters. A new filter
// belongs in one of the two groups, or setThaumarchMode will neither hide nor show it.
constexpr S32 kStockpileHeroOnlyFilters[] = {GuiStockpile::FilterHead, GuiStockpile::FilterShoulder,
                                    GuiStockpile::FilterWrist, GuiStockpile::FilterLegs,
                                    GuiStockpile::FilterFeet, GuiStockpile::FilterHand};

// Two filters cover more than one kind: formulas also show manuals, and ingredients also show
// charms. A kind that no case names is visible only while no misc filter is pressed.
bool stockpileMiscFilterShows(S32 filter, S32 kind)
{
   switch (filter)
   {
   case GuiStockpile::FilterUseless: return kind == ArmyHq::KindUseless;
   case GuiStockpile::FilterThaumarchCharms: return kind == ArmyHq::KindThaumarchCharm;
   case GuiStockpile::FilterFormulas: return kind == ArmyHq::KindFormula || kind == ArmyHq::KindManual;
   case GuiStockpile::FilterIngredients:
      return kind == ArmyHq::KindIngredient || kind == ArmyHq::KindCharm;
   case GuiStockpile::FilterResources: return kind == ArmyHq::KindResource;
   default: return false;
   }
}
} // namespace

// --- the action buttons --------------------------------------------------------------------------

void GuiStockpile::GuiRepairButton::onAction()
{
   // The base class's action may run code that deletes this button, so mOwner is read only if the
   // button is still there. The other two buttons follow the same pattern.
   SimObjectPtr<GuiControl> self = this;
   GuiLightweightButton::onAction();
   if (self && mOwner)
      mOwner->openRepairDialog();
}

void GuiStockpile::GuiSoulShardsButton::onAction()
{
   SimObjectPtr<GuiControl> self = this;
   GuiLightweightButton::onAction();
   if (self && mOwner)
      mOwner->confirmSoulShardsDissolve();
}

void GuiStockpile::GuiGnosisButton::onAction()
{
   SimObjectPtr<GuiControl> self = this;
   GuiLightweightButton::onAction();
   if (self && mOwner)
      mOwner->requestGnosisQuote();
}

// --- building ------------------------------------------------------------------------------------

Point2I GuiStockpile::tabExtent() const
{
   // Falls back to the extent the book is created with, so sizes can be worked out even without a
   // book.
   GuiBitmapTabbook* book = mTabBook;
   return book ? book->getExtent() : kStockpileBookExtent;
}

// Builds a page from the outside in: the scroll is registered without a parent, handed to its tab,
// and only then given the content that will hold the cells. Any of these steps may delete the pane
// or the scroll, so each is followed by a test, and false means that the page is incomplete.
bool GuiStockpile::buildPage(S32 page, const char* tab, const Point2I& position,
                             const Point2I& extent)
{
   SimObjectPtr<GuiStockpile> self = this;
   GuiBitmapTabbook* book = mTabBook;
   if (!book)
      return false;
   auto* scroll = new GuiExScrollCtrl;
   scroll->setPosition(position);
   scroll->setExtent(extent);
   mPages[page].scroll =
       buildScreenChild<GuiExScrollCtrl>(nullptr, scroll, nullptr, {{"profile", "gui_profile_scroll_horiz"}});
   if (!self || !mPages[page].scroll || !mTabBook)
      return false;
   mTabBook->addControlToTab(tab, mPages[page].scroll);
   if (!self || !mPages[page].scroll)
      return false;
   auto* content = new GuiPageContent;
   const Point2I tabs = tabExtent();
   // Only a starting size, 183 x 245 in a book of 199 x 270. layoutPage and clearCells later
   // change the height and keep the width.
   content->setExtent(Point2I(tabs.x - 16, tabs.y - 25));
   mPages[page].content = buildScreenChild<GuiControl>(mPages[page].scroll, content, nullptr);
   return self && mPages[page].content;
}

void GuiStockpile::buildArmorFilters()
{
   SimObjectPtr<GuiStockpile> self = this;
   for (const StockpileFilterSpec& spec : kStockpileArmorFilters)
   {
      auto* button = new GuiCallbackBitmapButton;
      button->bindCallbackWithArg(this, &GuiStockpile::onArmorFilter, spec.filter);
      button->setPosition(spec.position);
      button->setExtent(kStockpileFilterExtent);
      const std::string picture = armyHqPicture(spec.picture);
      setScreenField(button, "bitmap", picture);
      setScreenField(button, "Pressable", "true");
      // Only the filters marked as radio join button group 1. The others are plain pressable
      // buttons outside it.
      setScreenField(button, "groupNum", spec.radio ? "1" : "0");
      if (spec.radio)
         setScreenField(button, "buttonType", "RadioButton");
      // The callback and the fields are set before this call, so they are in place when the button
      // is registered.
      SimObjectPtr<GuiCallbackBitmapButton> held = registerOrDelete(button);
      if (!self || !held)
         return;
      held->setTooltip(screenPhrase(spec.tooltip));
      // Stored under the filter's enum value and not its place in the table, because the table
      // follows the order of creation while passesFilter and the mode switch look filters up by
      // value.
      mArmorFilters[spec.filter] = held;
      if (GuiBitmapTabbook* book = mTabBook)
         book->addControlToTab(kStockpileTabs[PageArmor], held);
      if (!self)
         return;
   }
   const Point2I tabs = tabExtent();
   // The page starts below two filter rows, which end at 32 + 24 = 56, and is 270 - 73 = 197 high.
   // The other pages start higher but end at the same y of 253.
   buildPage(PageArmor, kStockpileTabs[PageArmor], Point2I(8, 56), Point2I(tabs.x - 16, tabs.y - 73));
}

void GuiStockpile::buildMiscFilters()
{
   SimObjectPtr<GuiStockpile> self = this;
   for (const StockpileFilterSpec& spec : kStockpileMiscFilters)
   {
      auto* button = new GuiCallbackBitmapButton;
      button->bindCallbackWithArg(this, &GuiStockpile::onMiscFilter, spec.filter);
      button->setPosition(spec.position);
      button->setExtent(kStockpileFilterExtent);
      setScreenField(button, "bitmap", armyHqPicture(spec.picture));
      setScreenField(button, "Pressable", "true");
      setScreenField(button, "groupNum", "1");
      setScreenField(button, "buttonType", "RadioButton");
      SimObjectPtr<GuiCallbackBitmapButton> held = registerOrDelete(button);
      if (!self || !held)
         return;
      held->setTooltip(screenPhrase(spec.tooltip));
      mMiscFilters[spec.filter] = held;
      if (GuiBitmapTabbook* book = mTabBook)
         book->addControlToTab(kStockpileTabs[PageMisc], held);
      if (!self)
         return;
   }
   const Point2I tabs = tabExtent();
   // One filter row ends at 32, so this page starts there and is 221 high.
   buildPage(PageMisc, kStockpileTabs[PageMisc], Point2I(8, 32), Point2I(tabs.x - 16, tabs.y - 49));
}

template <class Button>
Button* GuiStockpile::buildActionButton(const Point2I& position, const char* tooltipKey,
                                        const char* picture)
{
   auto* button = new Button;
   // The button's onAction passes the click on to this owner and does nothing without one.
   button->mOwner = this;
   button->setPosition(position);
   button->setExtent(kStockpileActionExtent);
   button->setTooltip(screenPhrase(tooltipKey));
   button->setImages(armyHqPicture(picture), "", "", "", "", "");
   return buildScreenChild(this, button, nullptr);
}

bool GuiStockpile::onAdd()
{
   SimObjectPtr<GuiStockpile> self = this;
   if (!Parent::onAdd())
      return false;
   if (!self)
      return true;

   auto* book = new GuiBitmapTabbook;
   book->setPosition(kStockpileBookPosition);
   book->setExtent(kStockpileBookExtent);
   book->mTabRowOrigin = Point2I(9, 9);
   mTabBook = registerOrDelete(book);
   if (!self || !mTabBook)
      return true;
   const char* const pictures[PageCount] = {"tab_armor", "tab_tomes", "tab_potion", "tab_misc"};
   // The book is tested again on each pass because adding a tab could delete it. The pictures are
   // in the same order as the tab names.
   for (S32 page = 0; page < PageCount && mTabBook; ++page)
      mTabBook->addTab(kStockpileTabs[page], armyHqPicture(pictures[page]).c_str(), kStockpileTabButton);
   if (!self || !mTabBook)
      return true;
   addObject(mTabBook);
   if (!self || !mTabBook)
      return true;
   mTabBook->setTabTooltip("weapons_armor", screenPhrase("stockpile_tooltip_weaponsarmor"));
   mTabBook->setTabTooltip("potions", twoPartTooltip("stockpile_tooltip_potions_h",
                                                     "stockpile_tooltip_potions"));
   mTabBook->setTabTooltip("tomes", screenPhrase("stockpile_tooltip_tomes"));
   mTabBook->setTabTooltip("misc", screenPhrase("stockpile_tooltip_misc"));

   // The filter builders also create the armour and misc pages. They need the book and its tabs,
   // so they cannot move further up. Tomes and potions have no filters, and their pages start at
   // the top, at y 8.
   buildArmorFilters();
   if (self)
      buildMiscFilters();
   const Point2I tabs = tabExtent();
   if (self)
      buildPage(PageTomes, "tomes", Point2I(8, 8), Point2I(tabs.x - 16, tabs.y - 25));
   if (self)
      buildPage(PagePotions, "potions", Point2I(8, 8), Point2I(tabs.x - 16, tabs.y - 25));
   if (!self)
      return true;

   auto* used = new GuiMLTextCtrl;
   used->setPosition(Point2I(0, 378));
   used->setExtent(Point2I(getExtent().x - 92, 20));
   mUsedSpaceText = buildScreenChild(this, used, nullptr, {{"profile", "gui_profile_small_ml_text"}});
   if (!self)
      return true;
   auto* title = new GuiMLTextCtrl;
   title->setExtent(Point2I(230, 15));
   title->setPosition(Point2I(0, 10));
   const std::string titleText = "<just:center>" + screenPhrase("lobby_armyhq_stockpile_title");
   mTitleText = buildScreenChild(this, title, nullptr,
                                 {{"profile", "gui_profile_medium_ml_text"},
                                  {"text", titleText.c_str()}});
   // The book ends at y 19 + 270 = 289, directly above this button. The two dissolve buttons share
   // a row at 340, under their label at 329.
   if (self)
      mRepairButton = buildActionButton<GuiRepairButton>(
          Point2I(kStockpileBookPosition.x, 290), "lobby_armyhq_tooltip_repairbutton", "renew_all_all");
   if (self)
      mSoulShardsButton = buildActionButton<GuiSoulShardsButton>(
          Point2I(14, 340), "lobby_armyhq_tooltip_dissoulshards", "disss_button");
   if (self)
      mGnosisButton = buildActionButton<GuiGnosisButton>(
          Point2I(14 + 48, 340), "lobby_armyhq_tooltip_dissgnosis", "dissgnosis_button");
   if (!self)
      return true;
   auto* dissolve = new GuiMLTextCtrl;
   dissolve->setPosition(Point2I(kStockpileBookPosition.x + 2, 329));
   dissolve->setExtent(Point2I(getExtent().x, 20));
   mDissolveText = buildScreenChild(this, dissolve, nullptr, {{"profile", "gui_profile_small_ml_text"}});
   if (GuiMLTextCtrl* text = mDissolveText)
   {
      const std::string label = screenPhrase("lobby_armyhq_dissolve");
      text->setText(label.c_str(), U32(label.size()));
   }
   if (!self)
      return true;
   // Registered without a parent, so no parent will delete it: onRemove has to do that itself.
   mDialogOwner = buildScreenChild<DummyStockpileDialog>(nullptr, new DummyStockpileDialog, nullptr);
   if (self)
      setThaumarchMode(false);
   return true;
}

void GuiStockpile::onRemove()
{
   // Removal goes from the inside out: cells, filters, each page's content before its scroll, and
   // the book after all that it holds.
   clearCells();
   for (SimObjectPtr<GuiCallbackBitmapButton>& filter : mArmorFilters)
      deleteScreenChild(filter);
   for (SimObjectPtr<GuiCallbackBitmapButton>& filter : mMiscFilters)
      deleteScreenChild(filter);
   for (PageCells& page : mPages)
   {
      deleteScreenChild(page.content);
      deleteScreenChild(page.scroll);
   }
   deleteParts(mTabBook, mUsedSpaceText, mTitleText, mSoulShardsButton, mGnosisButton,
               mRepairButton, mDissolveText, mDialogOwner);
   Parent::onRemove();
}

bool GuiStockpile::onWake()
{
   SimObjectPtr<GuiStockpile> self = this;
   if (!Parent::onWake())
      return false;
   // The selection may have changed while the pane was not on screen, so the action buttons are
   // worked out anew.
   if (self)
      updateButtons();
   return true;
}

// --- the stockpile's content ---------------------------------------------------------------------

void GuiStockpile::clearCells()
{
   for (PageCells& page : mPages)
   {
      // The list is taken out of the page before any cell is deleted. Code that runs during a
      // deletion and walks the pages then finds an empty list instead of half-deleted cells.
      Cells cells;
      cells.swap(page.cells);
      for (SimObjectPtr<GuiStockpileContainerObject>& cell : cells)
         deleteScreenChild(cell);
      if (GuiControl* content = page.content)
         content->setExtent(Point2I(content->getExtent().x, 0));
   }
}

void GuiStockpile::setStockpile(S32 firstCounter, S32 secondCounter,
                                const std::shared_ptr<ArmyHq::StockpileInterface>& stockpile)
{
   SimObjectPtr<GuiStockpile> self = this;
   // The cells are cleared in every case. A null stockpile thus empties the pane, but mStockpile
   // and mCapacity keep their last values, and the used space line still shows the old capacity.
   clearCells();
   mFirstCounter = firstCounter;
   mSecondCounter = secondCounter;
   if (stockpile)
   {
      mStockpile = stockpile;
      mCapacity = stockpile->getPositionCount();
      for (S32 position : stockpile->getFilledPositions())
      {
         // addItem builds controls and may lead to the pane's deletion, so this is tested before
         // each item and once more after the loop.
         if (!self)
            return;
         addItem(position, stockpile->getCount(position), stockpile->getItem(position));
      }
   }
   // An empty stockpile adds no item, which would leave the last one's count.
   if (self)
      updateUsedSpace();
}

void GuiStockpile::addItem(S32 entryId, S32 count, const ArmyHq::ItemPtr& item)
{
   if (!item)
      return;
   // First looks on all pages for a cell with the same entry and the same item type and increases
   // its count; the count argument matters only for a new cell. An equal entry id with another
   // type does not match and gets a cell of its own.
   SimObjectPtr<GuiStockpile> self = this;
   bool stacked = false;
   for (PageCells& page : mPages)
   {
      for (GuiStockpileContainerObject* cell : page.cells)
         if (cell && cell->getEntryId() == entryId && cell->getItem() &&
             cell->getItem()->getTypeId() == item->getTypeId())
         {
            cell->increaseCount();
            stacked = true;
            break;
         }
      if (stacked)
         break;
   }
   // PageNone means that the item belongs on no page. It gets no cell, but the texts and buttons
   // below are still refreshed.
   const S32 pageIndex = stockpilePageOf(*item);
   if (!stacked && pageIndex != PageNone)
   {
      PageCells& page = mPages[pageIndex];
      GuiControl* content = page.content;
      auto* cell = new GuiStockpileContainerObject;
      cell->setExtent(Point2I(GuiStockpileContainerObject::Width, GuiStockpileContainerObject::Height));
      // The cell is registered before setItem fills it. Without a page content it is registered on
      // its own, with no parent.
      SimObjectPtr<GuiStockpileContainerObject> held =
          content ? adoptChild(content, cell) : registerOrDelete(cell);
      if (!self)
         return;
      if (held)
      {
         if (pageIndex == PagePotions || pageIndex == PageMisc)
            if (GuiControl* pageContent = page.content)
               pageContent->setActive(false);
         // The order matters: layoutPage walks this list and hides a cell without an item, so the
         // cell must be listed and filled before the layout runs.
         page.cells.push_back(held);
         held->setItem(entryId, count, item);
         layoutPage(pageIndex);
      }
   }
   if (!self)
      return;
   updateUsedSpace();
   updateButtons();
}

// Returns the first match in page order, including cells that a filter hides at the moment.
GuiStockpileContainerObject* GuiStockpile::findCellByEntryId(S32 entryId) const
{
   for (const PageCells& page : mPages)
      for (GuiStockpileContainerObject* cell : page.cells)
         if (cell && cell->getEntryId() == entryId)
            return cell;
   return nullptr;
}

GuiStockpileContainerObject* GuiStockpile::findCellByItemId(S32 itemId) const
{
   for (const PageCells& page : mPages)
      for (GuiStockpileContainerObject* cell : page.cells)
         if (cell && cell->getItem() && cell->getItem()->getTypeId() == itemId)
            return cell;
   return nullptr;
}

// Takes one unit out of an entry. From a stack of 3, the cell stays with 2 and the caller receives
// a clone, because the cell still holds the original and findEntryId tells items apart by object.
// From a single item the cell is deleted and the caller gets the original, which is also the
// answer when no clone can be made.
ArmyHq::ItemPtr GuiStockpile::takeItem(S32 entryId)
{
   GuiStockpileContainerObject* cell = findCellByEntryId(entryId);
   if (!cell)
      return nullptr;
   // Holds its own share of the item, since the next line may delete the cell. For the same reason
   // the remaining count is looked up again by entry id and not read through the cell pointer.
   const ArmyHq::ItemPtr item = cell->getItem();
   removeOneItem(item, entryId);
   if (getStackCount(entryId) > 0 && item)
      if (ArmyHq::ItemPtr copy = item->clone())
         return copy;
   return item;
}

// The page is found as addItem chose it, for every kind, so that a taken
// potion or resource leaves the screen too; the cell is the one of that
// entry holding this very item.
void GuiStockpile::removeOneItem(const ArmyHq::ItemPtr& item, S32 entryId)
{
   SimObjectPtr<GuiStockpile> self = this;
   const S32 pageIndex = item ? stockpilePageOf(*item) : S32(PageNone);
   if (pageIndex != PageNone)
   {
      Cells& cells = mPages[pageIndex].cells;
      for (auto it = cells.begin(); it != cells.end(); ++it)
      {
         GuiStockpileContainerObject* cell = *it;
         if (!cell || cell->getItem() != item || cell->getEntryId() != entryId)
            continue;
         if (cell->getCount() < 2)
         {
            // erase destroys the list's pointer, so a copy is kept for the deletion. The cell
            // leaves the list first, and code running during its deletion cannot find it there.
            SimObjectPtr<GuiStockpileContainerObject> doomed = *it;
            cells.erase(it);
            deleteScreenChild(doomed);
            if (self)
               layoutPage(pageIndex);
         }
         else
            cell->decreaseCount();
         // At most one cell is changed. Leaving the loop is also necessary because erase has made
         // the iterator invalid.
         break;
      }
   }
   if (!self)
      return;
   updateUsedSpace();
   updateButtons();
}

// Compares the object and not its type: two equal items in different entries stay distinct, and a
// clone handed out by takeItem is not found. The answer is -1 for null or an unknown item.
S32 GuiStockpile::findEntryId(const ArmyHq::ItemPtr& item) const
{
   if (!item)
      return -1;
   for (const PageCells& page : mPages)
      for (GuiStockpileContainerObject* cell : page.cells)
         if (cell && cell->getItem() == item)
            return cell->getEntryId();
   return -1;
}

S32 GuiStockpile::getStackCount(S32 entryId) const
{
   GuiStockpileContainerObject* cell = findCellByEntryId(entryId);
   return cell ? cell->getCount() : 0;
}

ArmyHq::ItemPtr GuiStockpile::getSelectedCellItem() const
{
   for (const PageCells& page : mPages)
      for (GuiStockpileContainerObject* cell : page.cells)
         if (cell && cell->isSelected())
            return cell->getItem();
   return nullptr;
}

// The first selection found wins: the stockpile's own cells, then the squad's slots, then the
// hero's. The action buttons can therefore be enabled by equipped items too. A pane that is
// missing or has nothing selected passes the question on.
ArmyHq::ItemPtr GuiStockpile::getSelectedItem() const
{
   if (ArmyHq::ItemPtr item = getSelectedCellItem())
      return item;
   if (auto* squadPane = findPane<GuiEquipSquad>("GUI_L_EquipSquad"))
      if (ArmyHq::ItemPtr item = squadPane->getSelectedSlotItem())
         return item;
   if (auto* heroPane = findPane<ThaumarchEquipFrame>("GUI_L_EquipThaumarch"))
      return heroPane->getSelectedSlotItem();
   return nullptr;
}

void GuiStockpile::clearSelection()
{
   for (const PageCells& page : mPages)
      for (GuiStockpileContainerObject* cell : page.cells)
         if (cell)
            cell->setSelected(false);
   // The buttons need not go dark here, since a slot selected in the squad or hero pane still
   // counts.
   updateButtons();
}

void GuiStockpile::updateButtons()
{
   // Without a selected item all three conditions are false, and the buttons are switched off.
   const ArmyHq::ItemPtr item = getSelectedItem();
   const bool repair = item && needsRepair(*item);
   const bool soulShards = item && item->isTypeFlagClear2();
   const bool gnosis = item && item->isTypeFlagClear();
   const std::pair<GuiLightweightButton*, bool> states[] = {
       {mRepairButton, repair}, {mSoulShardsButton, soulShards}, {mGnosisButton, gnosis}};
   for (const auto& [button, active] : states)
      if (button)
      {
         button->setActive(active);
         button->setEnabled(active);
      }
}

void GuiStockpile::updateUsedSpace()
{
   GuiMLTextCtrl* text = mUsedSpaceText;
   if (!text)
      return;
   S32 used = 0;
   for (const PageCells& page : mPages)
      used += S32(page.cells.size());
   const std::string line =
       "<just:right>" + formatPhrase("lobby_armyhq_usedspace", {used, mCapacity});
   text->setText(line.c_str(), U32(line.size()));
}

// --- modes, usability and filters ----------------------------------------------------------------

void GuiStockpile::setThaumarchMode(bool thaumarch)
{
   const Point2I tabs = tabExtent();
   for (S32 filter : kStockpileHeroOnlyFilters)
      if (GuiCallbackBitmapButton* button = mArmorFilters[filter])
         button->setVisible(thaumarch);
   if (thaumarch)
      for (GuiCallbackBitmapButton* button : mMiscFilters)
         if (button)
            button->setVisible(true);
   for (S32 filter : {FilterWeapon, FilterChest, FilterEquipment})
      if (GuiCallbackBitmapButton* button = mArmorFilters[filter])
         button->setVisible(true);
   // Only a real change of mode releases the filters and moves the page; a repeated call leaves
   // the player's filters pressed. The comparison needs the old mode, so the member is assigned
   // further down.
   if (thaumarch != mThaumarchMode)
   {
      for (GuiCallbackBitmapButton* button : mArmorFilters)
         if (button)
            button->setPressed(false);
      for (GuiCallbackBitmapButton* button : mMiscFilters)
         if (button)
            button->setPressed(false);
      if (GuiExScrollCtrl* scroll = mPages[PageArmor].scroll)
      {
         if (thaumarch)
            scroll->resize(Point2I(8, 56), Point2I(tabs.x - 16, tabs.y - 73));
         else
            scroll->resize(Point2I(8, 32), Point2I(tabs.x - 16, tabs.y - 49));
      }
   }
   mThaumarchMode = thaumarch;
   // Comes after the assignment because passesFilter reads the new mode.
   layoutAllPages();
}

void GuiStockpile::setAllUsable()
{
   for (S32 page = 0; page < PageCount; ++page)
      for (GuiStockpileContainerObject* cell : mPages[page].cells)
         if (cell)
            cell->setUsable(page != PageMisc);
}

void GuiStockpile::updateUsability(const std::shared_ptr<ArmyHq::ArmyUnitInterface>& unit)
{
   for (S32 page = 0; page < PageCount; ++page)
      for (GuiStockpileContainerObject* cell : mPages[page].cells)
      {
         if (!cell || !cell->getItem())
            continue;
         // Potions are judged by their own requirement, whatever the unit. On the other pages the
         // unit decides, and without one the cells keep their former mark.
         if (page == PagePotions)
            cell->setUsable(cell->getItem()->meetsRequirement());
         else if (unit)
            cell->setUsable(*unit);
      }
}

bool GuiStockpile::isArmorFilterPressed(S32 filter) const
{
   GuiCallbackBitmapButton* button = mArmorFilters[filter];
   return button && button->isPressed();
}

bool GuiStockpile::isMiscFilterPressed(S32 filter) const
{
   GuiCallbackBitmapButton* button = mMiscFilters[filter];
   return button && button->isPressed();
}

bool GuiStockpile::passesFilter(S32 page, const ArmyHq::ItemInterface& item) const
{
   const S32 kind = item.getKind();
   switch (page)
   {
   case PageArmor:
      if (mThaumarchMode)
      {
         if (kind != ArmyHq::KindThaumarchGear)
            return false;
         // The first pressed filter in the order of the enum decides.
         for (S32 filter = 0; filter < ArmorFilterCount; ++filter)
            if (isArmorFilterPressed(filter))
            {
               const S32 slot = item.getThaumarchSlot();
               return filter == FilterEquipment ? (slot == 8 || slot == 9)
                                                : slot == kStockpileFilterBodySlot[filter];
            }
         return true;
      }
      // A range test: it relies on the squads' kinds having neighbouring values, with the weapon
      // first and the equipment last.
      if (kind < ArmyHq::KindWeapon || kind > ArmyHq::KindEquipment)
         return false;
      for (const auto& [filter, shownKind] : kStockpileSquadFilters)
         if (isArmorFilterPressed(filter))
            return kind == shownKind;
      return true;
   // Compares two truth values: the hero's mode shows only the hero's gear, and the squads' mode
   // everything else on the page.
   case PageTomes: return (kind == ArmyHq::KindThaumarchGear) == mThaumarchMode;
   case PagePotions: return true;
   default:
      // Soul shards stay hidden here even with no filter pressed. A cell that holds one still
      // counts in the used space.
      if (kind == ArmyHq::KindSoulShard)
         return false;
      for (S32 filter = 0; filter < MiscFilterCount; ++filter)
         if (isMiscFilterPressed(filter))
            return stockpileMiscFilterShows(filter, kind);
      return true;
   }
}

// Stacks the cells that pass the filters from the top and hides the others where they are. It has
// to run after any change to a page's cells, its filters or the mode.
void GuiStockpile::layoutPage(S32 page)
{
   S32 y = 0;
   S32 lastHeight = 0;
   bool alternate = false;
   for (GuiStockpileContainerObject* cell : mPages[page].cells)
   {
      if (!cell)
         continue;
      if (!cell->getItem() || !passesFilter(page, *cell->getItem()))
      {
         cell->setVisible(false);
         continue;
      }
      cell->setVisible(true);
      cell->setPosition(Point2I(0, y));
      cell->setBackground(armyHqPicture(alternate ? "equip_window_divider_01"
                                                  : "equip_window_divider_02"));
      // Changes only after a visible cell, so the two backgrounds keep alternating when a filter
      // hides cells in between.
      alternate = !alternate;
      y += cell->getExtent().y;
      lastHeight = cell->getExtent().y;
   }
   if (GuiControl* content = mPages[page].content)
      content->setExtent(Point2I(content->getExtent().x, lastHeight ? y + lastHeight : 0));
}

void GuiStockpile::layoutAllPages()
{
   for (S32 page = 0; page < PageCount; ++page)
      layoutPage(page);
}

void GuiStockpile::onArmorFilter(S32 filter)
{
   // Must come before the layout, which reads the pressed state of the buttons.
   releaseOtherFilters(mArmorFilters, filter);
   layoutPage(PageArmor);
}

void GuiStockpile::onMiscFilter(S32 filter)
{
   releaseOtherFilters(mMiscFilters, filter);
   layoutPage(PageMisc);
}
} // namespace Thaumarchs
