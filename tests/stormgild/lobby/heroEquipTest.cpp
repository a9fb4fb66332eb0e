// The hero equipment pane in the lobby's army headquarters (after a login
// against the stand-in game server with the army fixture of
// tests/fixtures/armyhq): which slot each ring and tome goes to, the equip
// request it sends (tests/fixtures/hero/makeHeroFixtures.py), the equip and
// unequip results between the pane, the hero and the stockpile pane, the
// previews, and the hero window with its 3D preview.
#include "lobbyTestSupport.h"

#include "stormgild/gameserver/army/dummyItem.h"
#include "stormgild/gameserver/army/legacyItemSlot.h"
#include "stormgild/gui/armyHq/armyHqPanes.h"
#include "stormgild/gui/armyHq/guiStockpile.h"
#include "stormgild/gui/armyHq/guiStockpileContainerObject.h"

#include "../../core/consoleCapture.h"

using namespace lobbyTest;

namespace
{
using ArmyHq::ItemPtr;
constexpr S32 BodyHead = 1, BodyRing = 9, BodyTome = 10, BodyWeapon = 11;

// A piece of hero gear of one body slot, usable.
class TestGear : public ArmyHq::DummyItem
{
public:
   TestGear(S32 id, S32 bodySlot, S32 kind = ArmyHq::KindThaumarchGear) : mBodySlot(bodySlot)
   {
      mTypeId = id;
      mKind = kind;
      mName = "gear " + std::to_string(id);
   }
   S32 getThaumarchSlot() const override { return mBodySlot; }
   bool meetsRequirement() const override { return true; }
   ItemPtr clone() const override { return std::make_shared<TestGear>(*this); }

private:
   S32 mBodySlot;
};

// A hero with all eighteen slots of the pane, empty.
class TestHero : public ArmyHq::ThaumarchInterface, public ArmyHq::EquippedUnit
{
public:
   TestHero() : EquippedUnit(ArmyHq::OwnerThaumarch)
   {
      mName = "Al<color:ff0000>ic";
      addEmptySlots(ThaumarchEquipFrame::SlotCount);
   }
   bool canEquip(const ItemPtr& item) const override
   {
      return item && item->getKind() == ArmyHq::KindThaumarchGear && item->meetsRequirement();
   }
};

bool printed(const ConsoleCapture& capture, const std::string& text)
{
   for (const auto& line : capture.all())
      if (line.second.find(text) != std::string::npos)
         return true;
   return false;
}

class HeroEquipTest : public LobbyTest
{
protected:
   void openArmy()
   {
      logIn();
      lobby = openLobby();
      ASSERT_NE(nullptr, lobby);
      frame = lobby->getManagementFrame();
      ASSERT_NE(nullptr, frame);
      pane = frame->getThaumarchEquip();
      stockpile = dynamic_cast<GuiStockpile*>(frame->getLeftPane());
      ASSERT_TRUE(pane && stockpile);
      const std::string init = readText(THAUM_FIXTURES "/armyhq/armyHqInit.bin");
      server->command(frameCommand(U8(init[2]), std::vector<U8>(init.begin() + 7, init.end())));
      ASSERT_TRUE(pumpUntil([this] { return stockpile->getStockpile() != nullptr; }));
      hero = std::make_shared<TestHero>();
      pane->setThaumarch(hero);
   }
   // A piece of gear stored in the stockpile pane under the entry.
   ItemPtr store(S32 id, S32 bodySlot, S32 entryId, S32 kind = ArmyHq::KindThaumarchGear)
   {
      ItemPtr item = std::make_shared<TestGear>(id, bodySlot, kind);
      stockpile->addItem(entryId, 1, item);
      EXPECT_NE(nullptr, stockpile->findCellByEntryId(entryId));
      return item;
   }
   // The equip result of the item stored under the entry; what the slot
   // gave up goes back under entry + 100.
   void equip(S32 entryId) { pane->onEquipResult(entryId, entryId + 100); }
   S32 worn(S32 slot) const
   {
      ItemPtr item = hero->getItemAt(slot);
      return item ? item->getTypeId() : 0;
   }
   S32 shown(S32 slot) const
   {
      GuiEquipSlot* control = pane->getSlot(slot);
      return control && control->getItem() ? control->getItem()->getTypeId() : 0;
   }
   std::string sent() { return server->waitFor("FRAME 37 ", pump); }
   // The army requests sent and not yet taken, one "FRAME 37 <hex>" each.
   std::vector<std::string> requestsSoFar() { return framesSentSoFar("37"); }

   GuiFrameLobby* lobby = nullptr;
   ManagementFrame* frame = nullptr;
   ThaumarchEquipFrame* pane = nullptr;
   GuiStockpile* stockpile = nullptr;
   std::shared_ptr<TestHero> hero;
};
} // namespace

TEST_F(HeroEquipTest, RingsAndTomesFindTheirSlotsAndGiveBackWhatTheyReplace)
{
   openArmy();
   EXPECT_EQ("<just:center>Al\xE2\x80\xB9" "color:ff0000>ic", std::string(pane->getNameText()->getText()));
   // Rings: 11, then 10, then 10 again; the replaced ring returns.
   store(301, BodyRing, 51);
   store(302, BodyRing, 52);
   store(303, BodyRing, 53);
   for (S32 entry : {51, 52, 53})
      equip(entry);
   EXPECT_EQ(301, worn(11));
   EXPECT_EQ(303, worn(10));
   EXPECT_EQ(303, shown(10));
   EXPECT_EQ(301, shown(11));
   GuiStockpileContainerObject* back = stockpile->findCellByEntryId(153);
   ASSERT_NE(nullptr, back);
   EXPECT_EQ(302, back->getItem()->getTypeId());
   EXPECT_EQ(nullptr, stockpile->findCellByEntryId(53)) << "the equipped ring left the stockpile";

   // Tomes: six fill 12 to 17, a seventh replaces the one in 12.
   for (S32 i = 0; i < 7; i++)
   {
      store(400 + i, BodyTome, 60 + i);
      equip(60 + i);
   }
   EXPECT_EQ(406, worn(12));
   for (S32 slot = 13; slot <= 17; slot++)
      EXPECT_EQ(400 + slot - 12, worn(slot)) << slot;
   ASSERT_NE(nullptr, stockpile->findCellByEntryId(166));
   EXPECT_EQ(400, stockpile->findCellByEntryId(166)->getItem()->getTypeId());

   // The fixed slots: a helm to 2, a weapon to 0.
   store(501, BodyHead, 70);
   store(502, BodyWeapon, 71);
   equip(70);
   equip(71);
   EXPECT_EQ(501, worn(2));
   EXPECT_EQ(502, worn(0));
   EXPECT_TRUE(pane->isEquipped(501));
   EXPECT_FALSE(pane->isEquipped(999));
}

TEST_F(HeroEquipTest, AnItemNoSlotTakesStaysInTheStockpile)
{
   openArmy();
   // A squad's weapon: stored, but no slot of the hero's.
   store(600, 0, 55, ArmyHq::KindWeapon);
   {
      ConsoleCapture capture;
      equip(55);
      EXPECT_TRUE(printed(capture, "Cannot equip this item"));
   }
   ASSERT_NE(nullptr, stockpile->findCellByEntryId(55));
   EXPECT_EQ(600, stockpile->findCellByEntryId(55)->getItem()->getTypeId());
   for (S32 slot = 0; slot < ThaumarchEquipFrame::SlotCount; slot++)
      EXPECT_EQ(0, worn(slot)) << slot;
   // A result for an entry that holds nothing changes nothing either.
   equip(77);
   EXPECT_EQ(nullptr, stockpile->findCellByEntryId(177));
}

TEST_F(HeroEquipTest, UnequipResultsReturnWornItemsAndIgnoreUnknownOnes)
{
   openArmy();
   store(301, BodyRing, 51);
   equip(51);
   ASSERT_EQ(301, worn(11));
   pane->onUnequipResult(301, 58);
   EXPECT_EQ(0, worn(11));
   EXPECT_EQ(0, shown(11));
   ASSERT_NE(nullptr, stockpile->findCellByEntryId(58));
   EXPECT_EQ(301, stockpile->findCellByEntryId(58)->getItem()->getTypeId());
   // Not worn: nothing is taken off, nothing arrives in the stockpile.
   pane->onUnequipResult(12345, 59);
   EXPECT_EQ(nullptr, stockpile->findCellByEntryId(59));
}

TEST_F(HeroEquipTest, EquipRequestsGoOutOnlyForItemsNotWorn)
{
   openArmy();
   ItemPtr ring = store(501, BodyRing, 41);
   pane->requestEquip(ring);
   EXPECT_EQ(fixtureFrame("hero", "equip_hero.bin"), sent());
   equip(41);
   ASSERT_TRUE(pane->isEquipped(501));
   // The same id again: already worn, nothing goes out.
   pane->requestEquip(std::make_shared<TestGear>(501, BodyRing));
   EXPECT_EQ(std::vector<std::string>{}, requestsSoFar());
}

TEST_F(HeroEquipTest, ThePreviewLightsSlotTenForEveryRing)
{
   openArmy();
   auto ring = std::make_shared<TestGear>(700, BodyRing);
   pane->previewItem(ring);
   EXPECT_TRUE(pane->getSlot(10)->mHighlighted);
   EXPECT_FALSE(pane->getSlot(11)->mHighlighted);
   pane->clearPreview();
   EXPECT_FALSE(pane->getSlot(10)->mHighlighted);
   {
      ConsoleCapture capture;
      pane->previewItem(std::make_shared<TestGear>(701, 12));
      EXPECT_TRUE(printed(capture, "Cannot equip this item"));
   }
   for (S32 slot = 0; slot < ThaumarchEquipFrame::SlotCount; slot++)
      EXPECT_FALSE(pane->getSlot(slot)->mHighlighted) << slot;
}

TEST_F(HeroEquipTest, TheResetTakesEffectAtTheNextTickWhileHeld)
{
   openArmy();
   pane->mRotationMode = ThaumarchEquipFrame::TurnRight;
   pane->tick();
   pane->tick();
   EXPECT_FLOAT_EQ(0.06f, pane->mRotationAngle);
   GuiEventInfo event;
   pane->getReset()->onMouseDown(event);
   EXPECT_EQ(ThaumarchEquipFrame::ResetTurn, pane->mRotationMode);
   pane->tick();
   EXPECT_FLOAT_EQ(0.0f, pane->mRotationAngle);
   EXPECT_EQ(ThaumarchEquipFrame::Idle, pane->mRotationMode);
   pane->getTurnLeft()->onMouseDown(event);
   pane->tick();
   EXPECT_FLOAT_EQ(-0.03f, pane->mRotationAngle);
   pane->getTurnLeft()->onMouseUp(event);
   EXPECT_EQ(ThaumarchEquipFrame::Idle, pane->mRotationMode);
}

TEST_F(HeroEquipTest, TheHeroWindowCoversTheScreenWithItsPreviewFirst)
{
   openArmy();
   ThaumarchWindow* window = frame->getThaumarchWindow();
   ASSERT_NE(nullptr, window);
   CustomizeWindow* preview = window->getHeroPreview();
   ASSERT_NE(nullptr, preview);
   EXPECT_EQ(preview, window->getChild(0)) << "drawn behind the panes";
   EXPECT_EQ(preview, Sim::findObject("CustomizeWindow"));
   EXPECT_EQ(Point2I(0, 0), window->getPosition());
   EXPECT_EQ(window->getExtent(), preview->getExtent());
   EXPECT_EQ(Point3F(0.0f, 0.0f, 4.0f), preview->mTarget) << "the window's onAdd values win";
}
