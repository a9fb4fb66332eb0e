// The army headquarters' panes in the lobby, against the stand-in game
// server with the army fixture (tests/fixtures/armyhq): the requests they
// send (byte for byte against makeArmyHqRequests.py's files), what each
// result does to tribute, cells, counts, slots and stat rows, and the
// panes' own rules: pages and filters, stacks, the market's layout, the
// stat rows' numbers, hiring counts, repair costs and browsing.
#include "lobbyTestSupport.h"

#include "../gameserver/army/armyHqSupport.h"
#include "stormgild/gameserver/army/armyHq.h"
#include "stormgild/gui/armyHq/armyHqSupport.h"
#include "stormgild/gui/armyHq/guiRepair.h"

#include "../../core/consoleCapture.h"

#include <algorithm>
#include <cstdio>
#include <limits>

using namespace lobbyTest;

namespace
{
using ArmyHq::ItemPtr;
constexpr S32 Pikemen = 7, Archers = 8;
constexpr S32 Longsword = 100, ChainMail = 101, Crown = 102, PrayerOfWrath = 103;

// A result message's bytes: the entry count, then each entry.
struct Entries
{
   std::vector<U8> bytes{0, 0, 0, 0};
   Entries& entry(U8 kind)
   {
      ++bytes[3];
      bytes.push_back(kind);
      return *this;
   }
   Entries& s32(S32 value)
   {
      for (S32 shift = 24; shift >= 0; shift -= 8)
         bytes.push_back(U8(U32(value) >> shift));
      return *this;
   }
   Entries& f32(F32 value)
   {
      U32 bits;
      std::memcpy(&bits, &value, 4);
      return s32(S32(bits));
   }
   Entries& u8(U8 value)
   {
      bytes.push_back(value);
      return *this;
   }
};

class ArmyHqPanesTest : public LobbyTest
{
protected:
   // The lobby after a login, its army panes filled from the fixture.
   void openArmy()
   {
      logIn();
      lobby = openLobby();
      ASSERT_NE(nullptr, lobby);
      frame = lobby->getManagementFrame();
      ASSERT_NE(nullptr, frame);
      stockpile = dynamic_cast<GuiStockpile*>(frame->getLeftPane());
      market = dynamic_cast<GuiMarket*>(frame->getRightPane());
      list = frame->getArmyList();
      squad = frame->getSquadEquip();
      ASSERT_TRUE(stockpile && market && list && squad);
      const std::string init = readText(THAUM_FIXTURES "/armyhq/armyHqInit.bin");
      server->command(frameCommand(U8(init[2]), std::vector<U8>(init.begin() + 7, init.end())));
      ASSERT_TRUE(pumpUntil([this] { return stockpile->getStockpile() != nullptr; }));
   }
   static std::string request(const std::string& name)
   {
      return fixtureFrame("armyhq", "request_" + name + ".bin");
   }
   std::string sent() { return server->waitFor("FRAME 37 ", pump); }
   // The army requests sent and not yet taken, one "FRAME 37 <hex>" each.
   std::vector<std::string> requestsSoFar() { return framesSentSoFar("37"); }
   // Sends the results, followed by a training result for a unit the army
   // does not have, whose funds mark when the message has been handled.
   void deliver(Entries entries)
   {
      const S32 marker = 100000 + S32(++delivered);
      entries.entry(8).s32(9999).s32(1).s32(marker).s32(0).f32(0.0f).s32(0);
      server->command(frameCommand(37, entries.bytes));
      ASSERT_TRUE(pumpUntil([marker] {
         std::shared_ptr<ArmyHq::ArmyHq> army = coupling()->getArmyHq();
         return army && army->getTrainFunds() == marker;
      }));
   }
   GuiArmyListSquadButton* entryOf(S32 unitId) const
   {
      for (GuiArmyListSquadButton* entry : list->getSquadButtons())
         if (entry && entry->getUnit()->getTypeId() == unitId)
            return entry;
      return nullptr;
   }
   void selectPikemen()
   {
      GuiArmyListSquadButton* pikemen = entryOf(Pikemen);
      ASSERT_NE(nullptr, pikemen);
      click(pikemen);
      ASSERT_EQ(pikemen->getUnit(), squad->getUnit());
   }
   GuiStockpileContainerObject* cellAt(S32 entryId) const
   {
      return stockpile->findCellByEntryId(entryId);
   }
   static void rightClick(GuiControl* control)
   {
      GuiEventInfo event;
      control->onRightMouseUp(event);
   }
   static std::string rowText(GuiEquipSquad* pane, const char* key)
   {
      const GuiEquipmentStats::Row* row = pane->getStats()->findRow(key);
      return row && row->text ? row->text->getText() : "(no row)";
   }

   U32 delivered = 0;
   GuiFrameLobby* lobby = nullptr;
   ManagementFrame* frame = nullptr;
   GuiStockpile* stockpile = nullptr;
   GuiMarket* market = nullptr;
   GuiArmyList* list = nullptr;
   GuiEquipSquad* squad = nullptr;
};

// Each pane's request, as the player makes it, equals its fixture.
TEST_F(ArmyHqPanesTest, RequestsEqualTheirFixtures)
{
   openArmy();
   selectPikemen();
   click(squad->getTrainButton());
   EXPECT_EQ(request("train"), sent());
   click(squad->getDisbandButton());
   EXPECT_EQ(request("disband"), sent());

   // Right clicks on worn items: the squad's chain mail, the hero's crown.
   rightClick(squad->getSlot(1));
   EXPECT_EQ(request("unequip_squad"), sent());
   std::shared_ptr<ArmyHq::ThaumarchInterface> hero = list->getThaumarch();
   ASSERT_NE(nullptr, hero);
   auto* heroSlot = new GuiEquipSlot;
   ASSERT_TRUE(heroSlot->registerObject());
   heroSlot->setItem(0, hero->getItemAt(hero->findSlotKey(Crown)), hero);
   rightClick(heroSlot);
   EXPECT_EQ(request("unequip_hero"), sent());
   heroSlot->deleteObject();
   // An empty slot sends nothing.
   rightClick(squad->getSlot(2));
   EXPECT_EQ(std::vector<std::string>{}, requestsSoFar());

   // Gnosis quote for the longsword the pikemen wear, selected in its slot:
   // it is in no stockpile entry.
   squad->getSlot(0)->mSelected = true;
   stockpile->updateButtons();
   ASSERT_TRUE(stockpile->getGnosisButton()->isActive());
   click(stockpile->getGnosisButton());
   EXPECT_EQ(request("dissolve_quote_unstored"), sent());
   squad->clearSlotSelection();

   // Equipping the stored longsword once the pikemen wear none: the right
   // click warns that it binds, yes sends.
   squad->getUnit()->takeItemOfType(Longsword);
   squad->setUnit(squad->getUnit());
   ASSERT_NE(nullptr, cellAt(0));
   rightClick(cellAt(0));
   ASSERT_NE(nullptr, shownBox());
   EXPECT_EQ(phrase("lobby_armyhq_equipsoulbound"), textOf(shownBox()->getMessageText()));
   shownBox()->answerYes();
   EXPECT_EQ(request("equip_squad"), sent());

   // Dissolving the stored longsword into soul shards: asked, then sent.
   click(cellAt(0));
   ASSERT_TRUE(cellAt(0)->isSelected());
   click(stockpile->getSoulShardsButton());
   ASSERT_NE(nullptr, shownBox());
   shownBox()->answerYes();
   EXPECT_EQ(request("dissolve_soulshards"), sent());

   // The gnosis quote, its answer for another entry (no box), then for the
   // entry asked about: yes dissolves the quoted item although the
   // selection has gone meanwhile.
   click(stockpile->getGnosisButton());
   EXPECT_EQ(request("dissolve_quote"), sent());
   deliver(Entries().entry(14).s32(0).s32(4).f32(9.5f).s32(4).s32(0).f32(0.0f));
   EXPECT_EQ(nullptr, shownBox());
   deliver(Entries().entry(14).s32(0).s32(0).f32(12.5f).s32(4).s32(0).f32(0.0f));
   ASSERT_NE(nullptr, shownBox());
   const std::string offer = textOf(shownBox()->getMessageText());
   EXPECT_NE(std::string::npos, offer.find("Longsword")) << offer;
   EXPECT_NE(std::string::npos, offer.find("12.5 " + phrase("stockpile_gnosis"))) << offer;
   stockpile->clearSelection();
   shownBox()->answerYes();
   EXPECT_EQ(request("dissolve_gnosis"), sent());

   // Buying the prayer, which the hero cannot use yet: asked twice.
   GuiMarketContainerObject* prayer = market->findCell(PrayerOfWrath);
   ASSERT_NE(nullptr, prayer);
   click(prayer->getPurchaseButton());
   ASSERT_NE(nullptr, shownBox());
   EXPECT_EQ("Prayer of Wrath", titleOf(shownBox()));
   shownBox()->answerYes();
   if (GuiMessageBox* second = shownBox())
   {
      EXPECT_EQ(phrase("market_cantusepurchase"), textOf(second->getMessageText()));
      second->answerYes();
   }
   EXPECT_EQ(request("purchase"), sent());
}

// The repair dialog: sliders from the item's wear, the cost of each kind
// raised to whole tribute before they are added, and the four requests.
TEST_F(ArmyHqPanesTest, RepairSendsWhatTheSlidersChose)
{
   openArmy();
   GameServer::LegacyDataLookup lookup;
   army::ItemTypeRecord type;
   type.id = 120;
   type.name = "Worn Blade";
   type.category = "Weapon";
   type.flags = 0x4000 | 0x2000;
   type.maxDurability = 10;
   type.maxDuration = 20;
   type.factorA = 0.3f;
   type.factorB = 0.3f;
   lookup.addItem(type.read());
   GameServer::InventoryItem record = army::instanceOf(120, 1, 2 | 4);
   record.durability = 3;
   record.duration = 5;
   ItemPtr item = ArmyHq::LegacyItem::build(record, ArmyHq::ItemBuildContext{lookup, 9, 0.5f, 1, 3});
   ASSERT_NE(nullptr, item);
   stockpile->addItem(3, 1, item);
   GuiStockpileContainerObject* cell = stockpile->findCellByItemId(120);
   ASSERT_NE(nullptr, cell);
   click(cell);
   ASSERT_TRUE(stockpile->getRepairButton()->isActive());
   click(stockpile->getRepairButton());
   auto* dialog = dynamic_cast<GuiRepair*>(Sim::findObject("GUI_L_Repair"));
   ASSERT_NE(nullptr, dialog);
   EXPECT_EQ(frame, dialog->getParent());
   EXPECT_NEAR(0.3f, dialog->getDurabilitySlider()->getValue(), 0.01f);
   EXPECT_NEAR(0.25f, dialog->getDurationSlider()->getValue(), 0.01f);
   EXPECT_EQ(0, dialog->getCost());

   click(dialog->getRepairButton());
   EXPECT_EQ(request("repair_none"), sent());
   dialog->onDurabilitySlider(1.0f);
   EXPECT_EQ(7, dialog->getDurabilityPoints());
   EXPECT_EQ(3, dialog->getCost()); // ceil(0.3 x 7)
   click(dialog->getRepairButton());
   EXPECT_EQ(request("repair_durability"), sent());
   dialog->onDurationSlider(1.0f);
   click(dialog->getRepairButton());
   EXPECT_EQ(request("repair_both"), sent());
   dialog->onDurabilitySlider(0.3f);
   EXPECT_EQ(0, dialog->getDurabilityPoints());
   click(dialog->getRepairButton());
   EXPECT_EQ(request("repair_duration"), sent());

   // One point of each at 0.3 a point: 1 + 1.
   dialog->onDurabilitySlider(0.4f);
   dialog->onDurationSlider(0.3f);
   EXPECT_EQ(1, dialog->getDurabilityPoints());
   EXPECT_EQ(1, dialog->getDurationPoints());
   EXPECT_EQ(2, dialog->getCost());
   EXPECT_NE(std::string::npos, textOf(dialog->getCostText()).find("<color:efd783>2 "));
   // A cost above the tribute shows red and blocks the button.
   market->lowerTribute(market->getTribute() - 1);
   dialog->updateCost();
   EXPECT_NE(std::string::npos, textOf(dialog->getCostText()).find("<color:ea3f3f>2 "));
   EXPECT_FALSE(dialog->getRepairButton()->isActive());
   click(dialog->getCloseButton());
   EXPECT_EQ(nullptr, Sim::findObject("GUI_L_Repair"));

   // An item without a duration: the duration slider stands full, inactive.
   click(cellAt(0));
   click(stockpile->getRepairButton());
   dialog = dynamic_cast<GuiRepair*>(Sim::findObject("GUI_L_Repair"));
   ASSERT_NE(nullptr, dialog);
   EXPECT_EQ(1.0f, dialog->getDurationSlider()->getValue());
   EXPECT_FALSE(dialog->getDurationSlider()->isActive());
   EXPECT_EQ("", textOf(dialog->getDurationText()));
   EXPECT_EQ(0, dialog->getDurationPoints());
   dialog->deleteObject();
}

// The server's repair rates may be anything: the cost stays within its
// type (a rate that is no number costs the most) and a cost beyond the
// tribute blocks the button.
TEST_F(ArmyHqPanesTest, RepairCostsOfAnyRateStayWithinRange)
{
   const F32 nan = std::numeric_limits<F32>::quiet_NaN();
   const F32 inf = std::numeric_limits<F32>::infinity();
   const struct
   {
      F32 factorA, factorB;
      S32 cost;
   } cases[] = {
       {0.5f, 0.5f, 8},                 // ceil(0.5 x 7) + ceil(0.5 x 8)
       {3e38f, 0.0f, S32_MAX},          // far above the type's range
       {3e38f, 3e38f, S32_MAX},         // each in range would overflow the sum
       {-3e38f, 0.0f, S32_MIN},         // far below it
       {nan, 0.5f, S32_MAX},
       {inf, -inf, S32_MAX},            // no number once added
       {-inf, 0.0f, S32_MIN},
   };
   openArmy();
   S32 nextId = 120;
   for (const auto& c : cases)
   {
      SCOPED_TRACE(testing::Message() << c.factorA << " " << c.factorB);
      GameServer::LegacyDataLookup lookup;
      army::ItemTypeRecord type;
      type.id = nextId++;
      type.name = "Worn Blade";
      type.category = "Weapon";
      type.flags = 0x4000 | 0x2000;
      type.maxDurability = 10;
      type.maxDuration = 10;
      type.factorA = c.factorA;
      type.factorB = c.factorB;
      lookup.addItem(type.read());
      GameServer::InventoryItem record = army::instanceOf(type.id, 1, 2 | 4);
      record.durability = 3;
      record.duration = 2;
      ItemPtr item = ArmyHq::LegacyItem::build(record, ArmyHq::ItemBuildContext{lookup, 9, 0.5f, 1, 3});
      ASSERT_NE(nullptr, item);
      stockpile->addItem(3, 1, item);
      click(stockpile->findCellByItemId(type.id));
      click(stockpile->getRepairButton());
      auto* dialog = dynamic_cast<GuiRepair*>(Sim::findObject("GUI_L_Repair"));
      ASSERT_NE(nullptr, dialog);
      dialog->onDurabilitySlider(1.0f);
      dialog->onDurationSlider(1.0f);
      EXPECT_EQ(7, dialog->getDurabilityPoints());
      EXPECT_EQ(8, dialog->getDurationPoints());
      EXPECT_EQ(c.cost, dialog->getCost());
      EXPECT_NE(std::string::npos, textOf(dialog->getCostText()).find(std::to_string(c.cost) + " "));
      EXPECT_EQ(c.cost <= market->getTribute(), dialog->getRepairButton()->isActive());
      dialog->deleteObject();
   }
}

// Each result kind, one after the other on the fixture's army.
TEST_F(ArmyHqPanesTest, ResultsChangeWhatThePanesShow)
{
   openArmy();
   selectPikemen();
   const S32 tribute = market->getTribute();
   ASSERT_EQ(500, tribute);
   const auto cellCount = [this]
   {
      size_t count = 0;
      for (S32 page = 0; page < ArmyHqPanes::PageCount; ++page)
         count += stockpile->getCells(page).size();
      return count;
   };
   const size_t cells = cellCount();
   const std::string usedBefore = textOf(stockpile->getUsedSpaceText());
   EXPECT_NE(std::string::npos, usedBefore.find(std::to_string(cells) + "/6"));

   // Purchases: refused (a box for too little tribute), an unknown code
   // (a failure), a success for an item not offered, then the prayer.
   deliver(Entries().entry(12).s32(PrayerOfWrath).s32(0).s32(2).s32(7).u8(0));
   ASSERT_NE(nullptr, shownBox());
   EXPECT_EQ(phrase("general_notribute"), messageOf(shownBox()));
   shownBox()->answerYes();
   {
      ConsoleCapture console;
      deliver(Entries().entry(12).s32(PrayerOfWrath).s32(0).s32(8).s32(7).u8(0));
      deliver(Entries().entry(12).s32(555).s32(0).s32(1).s32(7).u8(0));
      const std::vector<std::string> lines = console.at(Con::Normal);
      EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), "Purchase status 8"));
      EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(),
                                       "Purchase of item 555, which the market does not offer: "
                                       "nothing changes"));
   }
   EXPECT_EQ(tribute, market->getTribute());
   EXPECT_EQ(cells, cellCount());
   ASSERT_NE(nullptr, market->findCell(PrayerOfWrath));
   deliver(Entries().entry(12).s32(PrayerOfWrath).s32(0).s32(1).s32(7).u8(1));
   EXPECT_EQ(tribute - 40, market->getTribute());
   EXPECT_NE(std::string::npos, textOf(market->getTributeText()).find(": 460"));
   EXPECT_EQ(nullptr, market->findCell(PrayerOfWrath)); // its last one
   ASSERT_NE(nullptr, cellAt(7));
   EXPECT_EQ(PrayerOfWrath, cellAt(7)->getItem()->getTypeId());
   EXPECT_TRUE(cellAt(7)->getItem()->isSoulbound());
   EXPECT_EQ(cells + 1, cellCount());

   // Train and disband: the counts on the list and the squad pane.
   deliver(Entries().entry(8).s32(Pikemen).s32(1).s32(700).s32(90).f32(3.5f).s32(4));
   EXPECT_EQ("4", entryOf(Pikemen)->getCountText()->getText());
   EXPECT_NE(std::string::npos, textOf(squad->getSquadsText()).find(": 4"));
   deliver(Entries().entry(10).s32(Archers).s32(2).s32(800).s32(80).s32(1));
   EXPECT_EQ("1", entryOf(Archers)->getCountText()->getText());

   // Repairs: refused with a box, then 5 durability points on entry 0.
   const S32 durability = cellAt(0)->getItem()->getDurability();
   deliver(Entries().entry(16).s32(0).s32(0).s32(5).s32(0).s32(2));
   ASSERT_NE(nullptr, shownBox());
   EXPECT_EQ(phrase("general_cantafford"), titleOf(shownBox()));
   shownBox()->answerYes();
   EXPECT_EQ(durability, cellAt(0)->getItem()->getDurability());
   deliver(Entries().entry(16).s32(0).s32(0).s32(5).s32(0).s32(1));
   EXPECT_EQ(durability + 5, cellAt(0)->getItem()->getDurability());
   EXPECT_EQ(tribute - 40 - 3, market->getTribute()); // ceil(0.5 x 5)

   // Dissolving: a soul shard of a stack of 5 (a resource, on the misc
   // page), then both longswords of entry 0 one by one.
   ASSERT_EQ(5, stockpile->getStackCount(2));
   deliver(Entries().entry(14).s32(0).s32(2).f32(0.0f).s32(3).s32(20).f32(0.0f));
   EXPECT_EQ(4, stockpile->getStackCount(2));
   ASSERT_EQ(2, stockpile->getStackCount(0));
   deliver(Entries().entry(14).s32(0).s32(0).f32(0.0f).s32(2).s32(20).f32(0.0f));
   EXPECT_EQ(1, stockpile->getStackCount(0));
   deliver(Entries().entry(14).s32(0).s32(0).f32(0.0f).s32(2).s32(20).f32(0.0f));
   EXPECT_EQ(nullptr, cellAt(0));
   EXPECT_EQ(cells, cellCount());
   deliver(Entries().entry(14).s32(0).s32(4).f32(0.0f).s32(5).s32(20).f32(0.0f));
   EXPECT_EQ(9, stockpile->getStackCount(4)); // status 5: nothing

   // Equipping the soul-bound longsword of entry 5 on the pikemen: their
   // old sword goes back to the stockpile at entry 9.
   ASSERT_NE(nullptr, cellAt(5));
   const ItemPtr worn = squad->getSlot(0)->getItem();
   ASSERT_NE(nullptr, worn);
   deliver(Entries().entry(4).s32(1).s32(2).s32(1).s32(5).s32(9).s32(8).u8(1));
   EXPECT_EQ(nullptr, cellAt(5));
   ASSERT_NE(nullptr, cellAt(9));
   EXPECT_EQ(worn, cellAt(9)->getItem());
   EXPECT_TRUE(squad->getSlot(0)->getItem()->isSoulbound());
   EXPECT_NE(nullptr, squad->getSlot(0)->getAssignAnimation());
   EXPECT_EQ("vexa/client/gui/images/button_frame_souldbound", squad->getSlot(0)->getFrameName());

   // Taking the chain mail off: the slot empties, the mail is stored at
   // entry 8 and the defence row loses its bonus.
   const std::string defence = rowText(squad, "stats_defence");
   deliver(Entries().entry(6).s32(1).s32(ChainMail).s32(1).s32(8).u8(1));
   EXPECT_TRUE(squad->getSlot(1)->isEmpty());
   ASSERT_NE(nullptr, cellAt(8));
   EXPECT_EQ(ChainMail, cellAt(8)->getItem()->getTypeId());
   EXPECT_NE(defence, rowText(squad, "stats_defence"));
   // A refused unequip changes nothing.
   deliver(Entries().entry(6).s32(1).s32(Longsword).s32(0).s32(10).u8(1));
   EXPECT_FALSE(squad->getSlot(0)->isEmpty());
   EXPECT_EQ(nullptr, cellAt(10));
}
} // namespace
