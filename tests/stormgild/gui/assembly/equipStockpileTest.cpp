// The equipment slots and the stockpile row working together: the row's
// items and counts, the category and unit-type filter, equipping into the
// selected slot (the old item back first, a second item of a type
// refused), taking items off, and the slot tooltip.
#include "assemblyPaneSupport.h"

#include "stormgild/gui/assembly/guiAssemblyEquip.h"
#include "stormgild/gui/assembly/guiAssemblyStockpile.h"
#include "stormgild/gui/assembly/guiAssemblyUnitInfo.h"

using namespace assemblyTest;

namespace
{
class EquipStockpileTest : public AssemblyPaneTest
{
protected:
   // Squad 42 wears armour 100, which the inventory lacks; the inventory
   // has armour 101 (one), tome 200 (two, defence + 3), a tome 201 for unit type 7
   // only and an item of a category the row does not show.
   void SetUp() override
   {
      AssemblyPaneTest::SetUp();
      match = startMatch();
      addUnitType(42);
      addItemType(match, 100, "Armor");
      addItemType(match, 101, "Armor");
      // Tome 200 raises the defence by 3.
      match->mItems.push_back(
          records::ModifierRecord{.id = 7}.amount(GameServer::Modifier::Defence, 3.0f).read());
      addItemType(match, 200, "Tome", {7});
      addItemType(match, 201, "Tome", {}, {7});
      addItemType(match, 300, "Potion");
      squad = addSquad(match, 42);
      squad->setArmor(inventoryItem(100, 1));
      match->mAssemblyItems = {inventoryItem(101, 1), inventoryItem(200, 2), inventoryItem(201, 1),
                               inventoryItem(300, 4)};
      frame = show(new GuiAssemblyUnitInfoFrame, Point2I(480, 390));
      equip = frame->getEquipFrame();
      stockpile = frame->getStockpile();
      ASSERT_NE(nullptr, equip);
      ASSERT_NE(nullptr, stockpile);
      frame->showUnit(squad);
   }
   StockpileObject* objectOf(S32 typeId) const
   {
      for (S32 category = 0; category < GuiAssemblyStockpile::CategoryCount; ++category)
         for (StockpileObject* object :
              stockpile->getObjects(GuiAssemblyStockpile::Category(category)))
            if (object && object->getItem()->typeId == typeId)
               return object;
      return nullptr;
   }

   Match* match = nullptr;
   std::shared_ptr<PatriaUnit> squad;
   GuiAssemblyUnitInfoFrame* frame = nullptr;
   GuiAssemblyEquipFrame* equip = nullptr;
   GuiAssemblyStockpile* stockpile = nullptr;
};

TEST_F(EquipStockpileTest, RowHoldsTheInventoryAndAnEmptyEntryForWornItems)
{
   struct Case
   {
      S32 typeId;
      S32 count;
      const char* countText;
      Point2I position;
   };
   const Case cases[] = {
      {101, 1, "", {0, 0}},
      {100, 0, "", {44, 0}}, // worn, not in the inventory: appended
      {200, 2, "2", {0, 0}},
      {201, 1, "", {44, 0}},
   };
   for (const Case& c : cases)
   {
      StockpileObject* object = objectOf(c.typeId);
      ASSERT_NE(nullptr, object) << c.typeId;
      EXPECT_EQ(c.count, object->getCount()) << c.typeId;
      EXPECT_EQ(c.countText, textOf(object->getCountText())) << c.typeId;
      EXPECT_EQ(c.position, object->getPosition()) << c.typeId;
   }
   EXPECT_EQ(nullptr, objectOf(300));
   EXPECT_EQ(Point2I(88, 40), stockpile->getContainer(GuiAssemblyStockpile::Tome)->getExtent());
   EXPECT_EQ(stockpile->getContainer(GuiAssemblyStockpile::Armor), stockpile->getShownContainer());
   // The row shares the match's items: what it takes is the match's count.
   EXPECT_EQ(match->mAssemblyItems, match->getInventoryItems());
   EXPECT_EQ(match->mAssemblyItems[0].get(), objectOf(101)->getItem().get());
}

TEST_F(EquipStockpileTest, SlotPicksTheCategoryAndTheUnitTypeFiltersIt)
{
   evalScript(std::to_string(equip->getId()) + ".selectSlot(6);");
   EXPECT_EQ(6, equip->getSelectedSlot());
   for (S32 slot = 0; slot < GuiAssemblyEquipFrame::SlotCount; ++slot)
      EXPECT_EQ(slot == 6, equip->getSlot(slot)->isHighlighted()) << slot;
   EXPECT_EQ(stockpile->getContainer(GuiAssemblyStockpile::Tome), stockpile->getShownContainer());
   // Tome 201 is for unit type 7 only: hidden where it stood, 200 first.
   EXPECT_TRUE(objectOf(200)->isVisible());
   EXPECT_FALSE(objectOf(201)->isVisible());
   EXPECT_EQ(Point2I(44, 0), objectOf(201)->getPosition());
   EXPECT_EQ(Point2I(88, 40), stockpile->getContainer(GuiAssemblyStockpile::Tome)->getExtent());
   // A name that is no category keeps the shown one.
   stockpile->showCategory("Potion");
   EXPECT_EQ(stockpile->getContainer(GuiAssemblyStockpile::Tome), stockpile->getShownContainer());
}

// The edge cases of equipping, each from the set-up: the clicks on the
// row's items (slot, item type) and what the counts, the slots and the
// squad's record are afterwards.
TEST_F(EquipStockpileTest, EquippingTakesFromTheRowAndReturnsWhatItReplaced)
{
   struct Click
   {
      S32 slot;
      S32 typeId;
   };
   struct Case
   {
      const char* what;
      std::vector<Click> clicks;
      std::map<S32, S32> counts; // type id -> count afterwards
      std::map<S32, S32> slots;  // slot -> type id worn (0: empty)
   };
   const Case cases[] = {
      {"a replaced item goes back first", {{0, 101}}, {{100, 1}, {101, 0}}, {{0, 101}}},
      {"a tome in two slots is refused", {{5, 200}, {6, 200}}, {{200, 1}}, {{5, 200}, {6, 0}}},
      {"an item with no count left is not taken", {{0, 101}, {5, 101}}, {{101, 0}}, {{0, 101}, {5, 0}}},
      {"the worn item back on", {{0, 101}, {0, 100}}, {{100, 0}, {101, 1}}, {{0, 100}}},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      TearDown();
      SetUp();
      for (const Click& click : c.clicks)
      {
         equip->selectSlot(click.slot);
         evalScript(std::to_string(objectOf(click.typeId)->getId()) + ".onClick();");
      }
      for (const auto& [typeId, count] : c.counts)
      {
         EXPECT_EQ(count, objectOf(typeId)->getCount()) << typeId;
         EXPECT_EQ(count, objectOf(typeId)->getItem()->quantity) << typeId;
      }
      for (const auto& [slot, typeId] : c.slots)
      {
         const auto& item = equip->getSlot(slot)->getItem();
         EXPECT_EQ(typeId, item ? item->typeId : 0) << slot;
      }
      const auto& worn = squad->getArmor();
      EXPECT_EQ(c.slots.count(0) ? c.slots.at(0) : 100, worn ? worn->typeId : 0);
      if (c.slots.count(5))
      {
         const auto tomes = squad->getTomes();
         const auto found = tomes.find(0);
         EXPECT_EQ(c.slots.at(5), found != tomes.end() && found->second ? found->second->typeId : 0);
      }
   }
}

TEST_F(EquipStockpileTest, TakingOffClearsTheRecordAndFillsTheRow)
{
   auto* info = dynamic_cast<GuiAssemblyUnitInfo*>(Sim::findObject("GuiAssemblyInformation"));
   ASSERT_NE(nullptr, info);
   evalScript(std::to_string(equip->getSlot(0)->getId()) + ".unequip();");
   EXPECT_EQ(nullptr, squad->getArmor());
   EXPECT_EQ(nullptr, equip->getSlot(0)->getItem());
   EXPECT_EQ(1, objectOf(100)->getCount());
   // An empty slot gives nothing back.
   equip->getSlot(0)->unequip();
   EXPECT_EQ(1, objectOf(100)->getCount());
   EXPECT_EQ(squad, info->getSquad());
}

TEST_F(EquipStockpileTest, SlotTooltipLivesWhileTheCursorIsOverIt)
{
   auto* screen = show(new GuiControl, Point2I(1024, 768), "GUI_Assembly");
   GuiAssemblyEquipItem* slot = equip->getSlot(5);
   const Point2I inside = slot->localToGlobalCoord(Point2I(20, 20));
   Canvas->setCursorPos(Point2F(F32(inside.x), F32(inside.y)));
   ITickable::advanceTime(ITickable::TickMs);
   ASSERT_NE(nullptr, slot->getTooltip());
   EXPECT_EQ("Empty slot", textOf(slot->getTooltip()->getTextCtrl()));
   EXPECT_EQ(screen, slot->getTooltip()->getParent());
   ITickable::advanceTime(ITickable::TickMs);
   EXPECT_EQ(inside + Point2I(40, 40), slot->getTooltip()->getPosition());
   Canvas->setCursorPos(Point2F(1000.0f, 700.0f));
   ITickable::advanceTime(ITickable::TickMs);
   EXPECT_EQ(nullptr, slot->getTooltip());
}
// Pointing at a row item shows its tooltip and previews the squad with it
// in the selected slot; once the item lies outside the scroll's view the
// tooltip and the preview end, though the cursor is still over the item.
TEST_F(EquipStockpileTest, PointingAtAnItemPreviewsItInsideTheScrollOnly)
{
   show(new GuiControl, Point2I(1024, 768), "GUI_Assembly");
   auto* info = dynamic_cast<GuiAssemblyUnitInfo*>(Sim::findObject("GuiAssemblyInformation"));
   ASSERT_NE(nullptr, info);
   equip->selectSlot(5);
   StockpileObject* tome = objectOf(200);
   const auto pointAt = [tome]
   {
      const Point2I at = tome->localToGlobalCoord(Point2I(20, 20));
      Canvas->setCursorPos(Point2F(F32(at.x), F32(at.y)));
      ITickable::advanceTime(ITickable::TickMs);
   };
   pointAt();
   ASSERT_NE(nullptr, tome->getTooltip());
   EXPECT_FLOAT_EQ(info->getCurrentStats().getDefence() + 3.0f, info->getPreviewStats().getDefence());
   EXPECT_EQ(0u, textOf(info->getRightText()).find("<color:ffffff><just:right>\n\n\n\n\n"
                                                   "<spush><color:00ff00>+3<spop>\n"));
   // Scrolled out of view: the item lies past the scroll's right edge.
   tome->setPosition(Point2I(460, 0));
   pointAt();
   EXPECT_EQ(nullptr, tome->getTooltip());
   EXPECT_FLOAT_EQ(info->getCurrentStats().getDefence(), info->getPreviewStats().getDefence());
}
} // namespace
