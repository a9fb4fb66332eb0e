// The army panes' own rules, table by table: the stockpile's page of each
// item kind and body slot, its filters in the hero's and the squads' view,
// stacking and taking; the market's pages and content height; the stat
// rows' numbers against printf's "%g"; hiring counts; browsing the army
// list; the picture names a server may give; the stat rows' texts
// against their columns in each language.
#include "lobbyTestSupport.h"

#include "../gameserver/army/armyHqSupport.h"
#include "stormgild/gameserver/army/legacyThaumarch.h"
#include "stormgild/gui/armyHq/armyHqSupport.h"
#include "stormgild/gui/armyHq/thaumarchEquipFrame.h"

#include <cstdio>
#include <limits>
#include <set>

using namespace lobbyTest;

namespace
{
using ArmyHq::ItemPtr;
using namespace ArmyHqPanes;

// Items of any category built as the game server's records build them.
class ItemMaker
{
public:
   ItemPtr make(const char* category, S32 subtype = 0, S32 level = 0)
   {
      army::ItemTypeRecord type;
      type.id = ++mNextId;
      type.name = std::string(category) + " " + std::to_string(type.id);
      type.category = category;
      type.subtype = subtype;
      type.level = level;
      mLookup.addItem(type.read());
      return ArmyHq::LegacyItem::build(army::instanceOf(type.id),
                                       ArmyHq::ItemBuildContext{mLookup, 9, 0.5f, 1, 3});
   }

private:
   GameServer::LegacyDataLookup mLookup;
   S32 mNextId = 500;
};

// Hero gear subtypes of each body slot 1 .. 11 (10: a tome).
constexpr S32 kGearSubtype[12] = {0, 20, 27, 30, 22, 31, 32, 23, 33, 34, 0, 24};

class ArmyHqPaneRulesTest : public LobbyTest
{
protected:
   void SetUp() override
   {
      LobbyTest::SetUp();
      frame = new ManagementFrame;
      frame->setExtent(Point2I(800, 600));
      frame->assignName("GUI_L_ManagementFrame");
      ASSERT_TRUE(frame->registerObject());
      stockpile = dynamic_cast<GuiStockpile*>(frame->getLeftPane());
      market = dynamic_cast<GuiMarket*>(frame->getRightPane());
      ASSERT_TRUE(stockpile && market);
   }
   void TearDown() override
   {
      if (frame)
         frame->deleteObject();
      LobbyTest::TearDown();
   }
   ItemPtr gear(S32 bodySlot)
   {
      return bodySlot == 10 ? items.make("Thaumarch Tome") : items.make("Thaumarch Gear", kGearSubtype[bodySlot]);
   }
   // The stockpile page holding the item's cell, PageNone for none.
   S32 pageOf(const ItemPtr& item) const
   {
      for (S32 page = 0; page < PageCount; ++page)
         for (GuiStockpileContainerObject* cell : stockpile->getCells(page))
            if (cell && cell->getItem() == item)
               return page;
      return PageNone;
   }
   // The items of the visible cells of a stockpile page.
   std::set<ItemPtr> shown(S32 page) const
   {
      std::set<ItemPtr> visible;
      for (GuiStockpileContainerObject* cell : stockpile->getCells(page))
         if (cell && cell->isVisible())
            visible.insert(cell->getItem());
      return visible;
   }
   static void toggle(GuiCallbackBitmapButton* filter)
   {
      ASSERT_NE(nullptr, filter);
      ASSERT_TRUE(filter->isVisible());
      click(filter);
   }

   ItemMaker items;
   ManagementFrame* frame = nullptr;
   GuiStockpile* stockpile = nullptr;
   GuiMarket* market = nullptr;
};

TEST_F(ArmyHqPaneRulesTest, StockpilePageByKindAndBodySlot)
{
   struct Case
   {
      const char* category;
      S32 subtype;
      S32 page;
   };
   const Case cases[] = {
       {"Weapon", 0, PageArmor},         {"Armor", 0, PageArmor},
       {"Equipment", 0, PageArmor},      {"Tome", 0, PageTomes},
       {"Thaumarch Tome", 0, PageTomes}, {"Thaumarch Gear", 20, PageArmor},
       {"Thaumarch Gear", 34, PageArmor}, {"Thaumarch Gear", 24, PageArmor},
       {"Thaumarch Gear", 0, PageNone},  {"Divine Intervention", 0, PagePotions},
       {"Resource", 0, PageMisc},        {"Formula", 0, PageMisc},
       {"Charm", 0, PageMisc},           {"Useless Item", 0, PageMisc},
   };
   S32 entry = 0;
   for (const Case& c : cases)
   {
      SCOPED_TRACE(std::string(c.category) + " " + std::to_string(c.subtype));
      ItemPtr item = items.make(c.category, c.subtype);
      ASSERT_NE(nullptr, item);
      stockpile->addItem(entry++, 1, item);
      EXPECT_EQ(c.page, pageOf(item));
   }
   // Tomes: the hero's in the hero's view only, the squads' in theirs.
   ItemPtr heroTome = gear(10);
   ItemPtr squadTome = items.make("Tome");
   stockpile->addItem(50, 1, heroTome);
   stockpile->addItem(51, 1, squadTome);
   stockpile->setThaumarchMode(true);
   EXPECT_EQ(1u, shown(PageTomes).count(heroTome));
   EXPECT_EQ(0u, shown(PageTomes).count(squadTome));
   stockpile->setThaumarchMode(false);
   EXPECT_EQ(0u, shown(PageTomes).count(heroTome));
   EXPECT_EQ(1u, shown(PageTomes).count(squadTome));
}

TEST_F(ArmyHqPaneRulesTest, StockpileFiltersInBothViews)
{
   const ItemPtr weapon = items.make("Weapon"), armor = items.make("Armor"),
                 equipment = items.make("Equipment");
   ItemPtr bySlot[12];
   for (S32 slot : {1, 2, 3, 8, 9, 11})
      bySlot[slot] = gear(slot);
   S32 entry = 0;
   for (const ItemPtr& item : {weapon, armor, equipment})
      stockpile->addItem(entry++, 1, item);
   for (S32 slot : {1, 2, 3, 8, 9, 11})
      stockpile->addItem(entry++, 1, bySlot[slot]);
   GuiExScrollCtrl* scroll = stockpile->getScroll(PageArmor);
   EXPECT_EQ(Point2I(8, 56), scroll->getPosition()); // built in the hero's place

   using Set = std::set<ItemPtr>;
   // The squads' view: three kinds, three filters.
   EXPECT_EQ((Set{weapon, armor, equipment}), shown(PageArmor));
   EXPECT_FALSE(stockpile->getArmorFilter(GuiStockpile::FilterShoulder)->isVisible());
   toggle(stockpile->getArmorFilter(GuiStockpile::FilterChest));
   EXPECT_EQ((Set{armor}), shown(PageArmor));
   toggle(stockpile->getArmorFilter(GuiStockpile::FilterEquipment));
   EXPECT_FALSE(stockpile->getArmorFilter(GuiStockpile::FilterChest)->isPressed());
   EXPECT_EQ((Set{equipment}), shown(PageArmor));
   toggle(stockpile->getArmorFilter(GuiStockpile::FilterEquipment));
   EXPECT_EQ((Set{weapon, armor, equipment}), shown(PageArmor));

   // The hero's view: gear by body slot; switching unpresses and moves the
   // list; the same view again keeps the filters.
   toggle(stockpile->getArmorFilter(GuiStockpile::FilterWeapon));
   stockpile->setThaumarchMode(true);
   EXPECT_FALSE(stockpile->getArmorFilter(GuiStockpile::FilterWeapon)->isPressed());
   EXPECT_EQ(Point2I(8, 56), scroll->getPosition());
   EXPECT_EQ(6u, shown(PageArmor).size());
   struct Case
   {
      S32 filter;
      Set expected;
   };
   const Case cases[] = {
       {GuiStockpile::FilterShoulder, {bySlot[2]}},
       {GuiStockpile::FilterHead, {bySlot[1]}},
       {GuiStockpile::FilterChest, {bySlot[3]}},
       {GuiStockpile::FilterWeapon, {bySlot[11]}},
       {GuiStockpile::FilterEquipment, {bySlot[8], bySlot[9]}},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.filter);
      toggle(stockpile->getArmorFilter(c.filter));
      EXPECT_EQ(c.expected, shown(PageArmor));
   }
   stockpile->setThaumarchMode(true);
   EXPECT_TRUE(stockpile->getArmorFilter(GuiStockpile::FilterEquipment)->isPressed());
   stockpile->setThaumarchMode(false);
   EXPECT_EQ(Point2I(8, 32), scroll->getPosition());
   EXPECT_FALSE(stockpile->getArmorFilter(GuiStockpile::FilterEquipment)->isPressed());

   // The miscellaneous page: kinds by filter, soul shards never (kind 9 is
   // loot only and does not reach the stockpile here).
   const ItemPtr formula = items.make("Formula"), manual = items.make("Manual"),
                 resource = items.make("Resource"), ingredient = items.make("Ingredient"),
                 charm = items.make("Charm"), useless = items.make("Useless Item");
   for (const ItemPtr& item : {formula, manual, resource, ingredient, charm, useless})
      stockpile->addItem(entry++, 1, item);
   EXPECT_EQ((Set{formula, manual, resource, ingredient, charm, useless}), shown(PageMisc));
   const Case misc[] = {
       {GuiStockpile::FilterFormulas, {formula, manual}},
       {GuiStockpile::FilterIngredients, {ingredient, charm}},
       {GuiStockpile::FilterResources, {resource}},
       {GuiStockpile::FilterUseless, {useless}},
   };
   for (const Case& c : misc)
   {
      SCOPED_TRACE(c.filter);
      toggle(stockpile->getMiscFilter(c.filter));
      EXPECT_EQ(c.expected, shown(PageMisc));
   }
}

TEST_F(ArmyHqPaneRulesTest, StockpileStacksAndTakes)
{
   const ItemPtr sword = items.make("Weapon");
   const ItemPtr shard = items.make("Resource");
   stockpile->setStockpile(0, 0, nullptr);
   stockpile->addItem(0, 3, sword);
   stockpile->addItem(0, 1, sword);   // same item and entry: one more
   stockpile->addItem(1, 1, sword);   // another entry: a cell of its own
   stockpile->addItem(0, 1, shard);   // another item: a cell of its own
   ASSERT_EQ(2u, stockpile->getCells(PageArmor).size());
   EXPECT_EQ(4, stockpile->getStackCount(0));
   EXPECT_EQ(1, stockpile->getCells(PageMisc).size());

   // Count 3 leaves 2 and hands out a copy; count 1 removes the cell and
   // hands out the stored item itself.
   stockpile->addItem(5, 3, shard);
   GuiStockpileContainerObject* cell = stockpile->findCellByEntryId(5);
   ASSERT_NE(nullptr, cell);
   const ItemPtr stored = cell->getItem();
   const ItemPtr copy = stockpile->takeItem(5);
   ASSERT_NE(nullptr, copy);
   EXPECT_NE(stored, copy);
   EXPECT_EQ(2, stockpile->getStackCount(5));
   EXPECT_EQ("2", cell->getCountText()->getText());
   stockpile->addItem(6, 1, items.make("Weapon"));
   const ItemPtr single = stockpile->findCellByEntryId(6)->getItem();
   EXPECT_EQ(single, stockpile->takeItem(6));
   EXPECT_EQ(nullptr, stockpile->findCellByEntryId(6));
   EXPECT_EQ(nullptr, stockpile->takeItem(6));
   EXPECT_EQ(-1, stockpile->findEntryId(single));

   // Nothing selected anywhere: every action button is off.
   for (GuiLightweightButton* button : {stockpile->getRepairButton(), stockpile->getSoulShardsButton(),
                                        stockpile->getGnosisButton()})
   {
      EXPECT_FALSE(button->isActive());
      EXPECT_FALSE(button->isEnabled());
   }
}

// A new stockpile counts its own items: one without any shows none used,
// whatever the last one held.
TEST_F(ArmyHqPaneRulesTest, AnEmptyStockpileShowsNoSpaceUsed)
{
   const auto used = [this] { return std::string(stockpile->getUsedSpaceText()->getText()); };
   const ItemPtr sword = items.make("Weapon");
   GameServer::LegacyDataLookup lookup;
   const ArmyHq::ItemBuildContext context{lookup, 9, 0.5f, 1, 3};
   stockpile->setStockpile(0, 0, ArmyHq::LegacyStockpile::build(12, context, {}));
   for (S32 entry = 0; entry < 5; ++entry)
      stockpile->addItem(entry, 1, items.make("Weapon"));
   EXPECT_EQ("<just:right>" + formatPhrase("lobby_armyhq_usedspace", {5, 12}), used());
   struct Case
   {
      S32 capacity; // -1: no stockpile at all
      std::string expected;
   };
   const Case cases[] = {{12, formatPhrase("lobby_armyhq_usedspace", {0, 12})},
                         {30, formatPhrase("lobby_armyhq_usedspace", {0, 30})},
                         {-1, formatPhrase("lobby_armyhq_usedspace", {0, 30})}};
   for (const Case& c : cases)
   {
      stockpile->addItem(7, 1, sword);
      stockpile->setStockpile(0, 0, c.capacity < 0 ? nullptr
                                                    : ArmyHq::LegacyStockpile::build(c.capacity, context, {}));
      EXPECT_EQ("<just:right>" + c.expected, used()) << c.capacity;
   }
}

// A market offer record, as the game server sends it, for an item type.
std::shared_ptr<ArmyHq::ShopItemInterface> offerOf(GameServer::LegacyDataLookup& lookup,
                                                   const char* category, S32 subtype, S32 price)
{
   static S32 nextId = 900;
   army::ItemTypeRecord type;
   type.id = ++nextId;
   type.category = category;
   type.subtype = subtype;
   lookup.addItem(type.read());
   GameServer::BufferStream out;
   out.writeU32(U32(type.id));
   out.writeU8(1);
   out.writeU32(U32(price));
   out.writeU8(0);
   out.writeU8(0);
   out.writeU32(0); // unlimited
   out.writeU32(0);
   out.writeU32(0);
   out.writeU32(0);
   out.writeU8(1);
   out.writeU32(0);
   records::RecordStream in(out.bytes());
   return ArmyHq::LegacyShopItem::read(in.stream(), ArmyHq::ItemBuildContext{lookup, 9, 0.5f, 1, 3});
}

TEST_F(ArmyHqPaneRulesTest, MarketPagesAndHeights)
{
   GameServer::LegacyDataLookup lookup;
   market->setOffer(75, {});
   for (S32 page = 0; page < GuiMarket::PageCount; ++page)
      EXPECT_EQ(0, market->getContent(page)->getExtent().y);
   EXPECT_NE(std::string::npos, std::string(market->getTributeText()->getText()).find(": 75"));

   const auto weapon = offerOf(lookup, "Weapon", 0, 10);
   const auto heroTome = offerOf(lookup, "Thaumarch Tome", 0, 10);
   const auto tome = offerOf(lookup, "Tome", 0, 10);
   const auto potion = offerOf(lookup, "Divine Intervention", 0, 100);
   const auto resource = offerOf(lookup, "Resource", 0, 10);
   ASSERT_TRUE(weapon && heroTome && tome && potion && resource);
   market->setOffer(75, {weapon, heroTome, tome, potion, resource});
   EXPECT_EQ(nullptr, market->findCell(heroTome->getTypeId())); // never offered
   EXPECT_EQ(1u, market->getCells(GuiMarket::PageArmor).size());
   EXPECT_EQ(1u, market->getCells(GuiMarket::PagePotions).size());
   EXPECT_EQ(2u, market->getCells(GuiMarket::PageMisc).size());
   // One visible cell of height 68: content height 136.
   EXPECT_EQ(136, market->getContent(GuiMarket::PageArmor)->getExtent().y);
   EXPECT_EQ(136, market->getContent(GuiMarket::PagePotions)->getExtent().y);
   EXPECT_EQ(68 * 3, market->getContent(GuiMarket::PageMisc)->getExtent().y);
   // A misc filter hides the tome (kind 4), which only shows unfiltered.
   click(market->getMiscFilter(GuiMarket::FilterResources));
   EXPECT_FALSE(market->findCell(tome->getTypeId())->isVisible());
   EXPECT_TRUE(market->findCell(resource->getTypeId())->isVisible());
   EXPECT_EQ(136, market->getContent(GuiMarket::PageMisc)->getExtent().y);
   // Unlimited stock shows no number.
   EXPECT_EQ("", market->findCell(weapon->getTypeId())->getStockText()->getText());
   // The same view again keeps the filters and the list's place.
   market->setThaumarchMode(false);
   EXPECT_TRUE(market->getMiscFilter(GuiMarket::FilterResources)->isPressed());
   EXPECT_EQ(Point2I(8, 56), market->getScroll(GuiMarket::PageArmor)->getPosition());
   market->setThaumarchMode(true);
   EXPECT_FALSE(market->getMiscFilter(GuiMarket::FilterResources)->isPressed());
   EXPECT_FALSE(market->findCell(weapon->getTypeId())->isVisible()); // squad goods
}

// Rows as a C printf writes "%g" (or "%.*g" with the row's precision).
std::string g(F64 value, S32 precision = 0)
{
   char text[64];
   std::snprintf(text, sizeof text, "%.*g", precision > 0 ? precision : 6, value);
   return text;
}

TEST_F(ArmyHqPaneRulesTest, StatRowsWriteNumbersAsPrintfDoes)
{
   auto* stats = new GuiEquipmentStats;
   ASSERT_TRUE(stats->registerObject());
   stats->createRows(false);
   EXPECT_EQ(8u, stats->getRows().size());
   EXPECT_EQ(nullptr, stats->findRow("spirit_stats_speed"));
   const auto text = [stats](const char* key) { return stats->findRow(key)->text->getText(); };
   struct Case
   {
      F32 a, b;
      S32 precision;
      std::string expected; // "" : the row stays as it was
   };
   const Case cases[] = {
       {1234567.0f, 0, 0, "L: " + g(1234567.0) + " u"},
       {4.5f, 0, 2, "L: " + g(4.5, 2) + " u"},
       {10.0f, 7.0f, 0, "L: 10 u<color:ea3f3f>(" + g(-3.0) + ")"},
       {0.0f, 12.0f, 0, "<color:808080>L: -<color:4bbd2d>(+12)"},
       {120.0f, 120.6f, 0, ""},
       {4.5f, 4.55f, 2, "L: 4.5 u<color:4bbd2d>(+" + g(4.55f - 4.5f, 2) + ")"},
       {3.0f, 3.0f, 2, "L: 3 u"},
   };
   EXPECT_EQ("1.23457e+06", g(1234567.0));
   std::string previous = "(first)";
   stats->setRow("stats_speed", "L", "u", 99.0f, 0.0f, 0, 1);
   previous = text("stats_speed");
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.a);
      stats->setRow("stats_speed", "L", "u", c.a, c.b, c.precision, 1);
      EXPECT_EQ(c.expected.empty() ? previous : c.expected, text("stats_speed"));
      previous = text("stats_speed");
   }
   // Unknown keys change nothing; melee tooltips carry the count.
   stats->setRow("spirit_stats_speed", "L", "u", 1.0f, 0.0f, 0, 1);
   stats->setRow("stats_melee", "M", "", 40.0f, 0.0f, 0, 12);
   const std::string tooltip = stats->findRow("stats_melee")->icon->getTooltip()->getText();
   EXPECT_EQ(0u, tooltip.find("<color:9ed5ff>" + phrase("stats_melee_title") + "\n<color:ffffff>"));
   EXPECT_NE(std::string::npos, tooltip.find("<color:4bbd2d>12")) << tooltip;
   stats->deleteObject();
}

TEST_F(ArmyHqPaneRulesTest, EmployableSquadsAndPictureNames)
{
   struct Case
   {
      S32 fundsA;
      F32 fundsB;
      S32 costA;
      F32 costB;
      S32 expected;
   };
   const Case cases[] = {
       {250, 3.0f, 100, 2.0f, 1}, {1000, 7.0f, 250, 0.75f, 4}, {250, 3.0f, 0, 2.0f, 1},
       {250, 3.0f, 100, 0.0f, 2}, {250, 3.0f, 0, 0.0f, -1},     {0, 0.0f, 100, 2.0f, 0},
       // Supply or cost that is not a number (or infinite) as a server may send it.
       {250, std::numeric_limits<F32>::quiet_NaN(), 100, 2.0f, 0},
       {250, 3.0f, 100, std::numeric_limits<F32>::quiet_NaN(), 0},
       {250, std::numeric_limits<F32>::infinity(), 0, std::numeric_limits<F32>::infinity(), 0},
       {250, std::numeric_limits<F32>::infinity(), 100, 2.0f, 2},
   };
   for (const Case& c : cases)
      EXPECT_EQ(c.expected, employableSquads(c.fundsA, c.fundsB, c.costA, c.costB))
          << c.fundsA << " " << c.costA << " " << c.costB;

   const std::pair<const char*, bool> names[] = {
       {"sword_01", true}, {"weapons/sword", true}, {"..", false},     {"../secret", false},
       {"a/../../b", false}, {"/etc/passwd", false}, {"\\\\host\\x", false}, {"c:/x", false},
       {"", false},        {"a..b", true},          {"x\ny", false},
   };
   for (const auto& [name, plain] : names)
      EXPECT_EQ(plain, isPlainPictureName(name)) << name;
}

// A unit type for the list, enabled or not, in a list order.
class ListedUnit : public ArmyHq::ArmyUnit
{
public:
   ListedUnit(S32 id, bool enabled, S32 order)
   {
      mTypeId = id;
      mRecordFlag = enabled;
      mSortValue = order;
      mName = "Unit " + std::to_string(id);
      mUnitCount = 2;
   }
};

TEST_F(ArmyHqPaneRulesTest, ArmyListOrdersAndBrowses)
{
   GuiArmyList* list = frame->getArmyList();
   const auto unit = [](S32 id, bool enabled, S32 order)
   { return std::static_pointer_cast<ArmyHq::ArmyUnitInterface>(std::make_shared<ListedUnit>(id, enabled, order)); };

   // Equal list orders: the later stands left.
   list->setArmy(nullptr, {unit(1, true, 5), unit(2, true, 5), unit(3, true, 1)});
   std::vector<S32> order;
   for (GuiArmyListSquadButton* entry : list->getSquadButtons())
      order.push_back(entry->getUnit()->getTypeId());
   EXPECT_EQ((std::vector<S32>{3, 2, 1}), order);
   EXPECT_EQ(100, list->getSquadButtons()[0]->getPosition().x);
   EXPECT_EQ(161, list->getSquadButtons()[1]->getPosition().x);
   EXPECT_EQ(list->getSquadButtons()[0], list->getSelectedEntry());

   // Browsing passes over disabled units.
   list->setArmy(nullptr, {unit(1, true, 1), unit(2, false, 2), unit(3, true, 3)});
   ASSERT_EQ(list->getSquadButtons()[0], list->getSelectedEntry());
   EXPECT_FALSE(list->getSquadButtons()[1]->isActive());
   EXPECT_EQ("", list->getSquadButtons()[1]->getCountText()->getText());
   EXPECT_EQ("2", list->getSquadButtons()[0]->getCountText()->getText());
   list->browse(true);
   EXPECT_EQ(list->getSquadButtons()[2], list->getSelectedEntry());
   list->browse(true);
   EXPECT_EQ(list->getSquadButtons()[0], list->getSelectedEntry());

   // An army whose every unit is disabled: no selection at first; one
   // chosen by hand stays where it is after a browse, which ends.
   list->setArmy(nullptr, {unit(1, false, 1), unit(2, false, 2), unit(3, false, 3)});
   EXPECT_EQ(nullptr, list->getSelectedEntry());
   list->browse(true);
   EXPECT_EQ(nullptr, list->getSelectedEntry());
   list->selectSquad(list->getSquadButtons()[1]);
   list->browse(true);
   EXPECT_EQ(list->getSquadButtons()[1], list->getSelectedEntry());
   list->browse(false);
   EXPECT_EQ(list->getSquadButtons()[1], list->getSelectedEntry());
}

// A squad type and a hero with the stats a strong late-game unit has, so
// that each stat row shows as many digits as it will in play.
UnitStats strongStats(F32 scale)
{
   UnitStats stats;
   stats.setHitPoints(1250.0f * scale);
   stats.setDefence(45.0f * scale);
   stats.setMaxMorale(120.0f * scale);
   stats.setMoraleRegen(0.125f * scale);
   stats.setMeleeDamage(340.0f * scale);
   stats.setRangedDamage(275.0f * scale);
   stats.setRangedDistance(45.0f * scale);
   stats.setSpeed(4.25f * scale);
   return stats;
}

class StrongSquad : public ArmyHq::ArmyUnit
{
public:
   StrongSquad()
   {
      mTypeId = 7;
      mName = "Strong";
      mUnitCount = 12;
      setBaseStats(strongStats(1.0f));
   }
};

class StrongHero : public ArmyHq::LegacyThaumarch
{
public:
   StrongHero()
   {
      mTypeId = 1;
      mName = "Hero";
      setBaseStats(strongStats(1.0f));
   }
};

// Where a stat row's text is drawn (panel coordinates), measured line by
// line with its font: one pixel in from the caption's corner and one pixel
// of outline around; empty when a line runs past the caption, is cut, or
// the lines run below it.
RectI drawnText(const GuiEquipmentStats::Row& row)
{
   GuiMLTextCtrl* front = row.text->getFront();
   GFont* font = front->getControlProfile()->mFont.getObject();
   const RectI caption(row.text->getPosition(), row.text->getExtent());
   front->reflow();
   S32 right = 0, bottom = 0;
   for (const auto* line = front->getLines(); line; line = line->next)
   {
      for (const auto* run = line->run; run; run = run->next)
      {
         // A space that ends a run draws nothing.
         const UTF16* units = front->getTextBuffer().units() + run->textStart;
         U32 length = run->len;
         while (length > 0 && units[length - 1] == ' ')
            --length;
         const U32 width = font->getStrNWidthPrecise(units, length);
         EXPECT_FALSE(run->clipped);
         right = std::max(right, 1 + run->x + S32(width) + 1);
      }
      bottom = std::max(bottom, 1 + line->y + line->height + 1);
   }
   EXPECT_LE(right, caption.extent.x) << "too wide: " << front->getText();
   EXPECT_LE(bottom, caption.extent.y) << "too high: " << front->getText();
   return RectI(caption.point, Point2I(right, bottom));
}

// Every stat row's text, as the panes write it in each language (with and
// without an item's change), is drawn whole inside its caption, clear of
// every other row's text and icon, inside the panel.
TEST_F(ArmyHqPaneRulesTest, StatRowsFitTheirColumnsInEachLanguage)
{
   GuiEquipSquad* squad = frame->getSquadEquip();
   ThaumarchEquipFrame* heroPane = frame->getThaumarchEquip();
   ASSERT_TRUE(squad && heroPane);
   const auto check = [](GuiEquipmentStats* stats, const char* what)
   {
      SCOPED_TRACE(what);
      const RectI panel(Point2I(0, 0), stats->getExtent());
      for (const auto& [key, row] : stats->getRows())
      {
         SCOPED_TRACE(key);
         ASSERT_TRUE(row.text && row.icon && row.text->getFront());
         ASSERT_NE(nullptr, row.text->getFront()->getControlProfile()->mFont.getObject());
         ASSERT_NE(std::string(), row.text->getText());
         const RectI drawn = drawnText(row);
         RectI inside = drawn;
         EXPECT_TRUE(inside.intersect(panel) && inside == drawn);
         for (const auto& [otherKey, other] : stats->getRows())
         {
            if (otherKey == key)
               continue;
            RectI icon(other.icon->getPosition(), other.icon->getExtent());
            RectI text = drawnText(other);
            EXPECT_FALSE(icon.intersect(drawn)) << "over the icon of " << otherKey;
            EXPECT_FALSE(text.intersect(drawn)) << "over the text of " << otherKey << ": "
                                                << row.text->getText() << " | " << other.text->getText();
         }
      }
   };
   for (const char* language : {"en", "de"})
   {
      SCOPED_TRACE(language);
      ScreenDataRoot::useLanguage(language);
      squad->setUnit(std::make_shared<StrongSquad>());
      check(squad->getStats(), "squad");
      squad->showStatComparison(strongStats(1.5f));
      check(squad->getStats(), "squad with an item");
      squad->showStatComparison(strongStats(0.5f));
      check(squad->getStats(), "squad with a worse item");
      heroPane->setThaumarch(std::make_shared<StrongHero>());
      check(heroPane->getStats(), "hero");
   }
   ScreenDataRoot::useLanguage("en");
}
} // namespace
