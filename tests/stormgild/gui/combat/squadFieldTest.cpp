// The squad field against squads of the soldier world: what a refresh with
// the battle view's selection keeps, rebuilds and selects, the cycling of
// the selected button, the layout, and the once-per-empty-period clearing
// of the main panel's squad displays.
#include "squadHudWorld.h"

#include "../../../core/consoleCapture.h"
#include "core/stringTable.h"

using namespace Thaumarchs;

namespace
{
// Refreshes the squad field with changing selections and checks which buttons exist, in what
// order, and which one is selected. refresh() registers a new set on each call, so the field has
// to recognise squads by themselves and not by the set. The results are read back through shown(),
// the buttons' squads from left to right, and selected(), the id of the selected squad or -1 when
// there is none.
class SquadFieldTest : public SquadHudWorld
{
protected:
   Squad* squadAt(F32 x, const char* portrait = "pikemen")
   {
      Squad* made = squadOf(2, 0, Point3F(x, 0, 0));
      made->setPortraitName(portrait);
      return made;
   }
   void refresh(std::initializer_list<SimObject*> members)
   {
      ConsoleCapture quiet; // the field logs every clearing
      field->refreshSelectionDisplayWithSquads(setOf(members));
   }
   // The squads of the buttons, in order.
   std::vector<Squad*> shown() const
   {
      std::vector<Squad*> squads;
      for (U32 i = 0; i < field->getButtonCount(); ++i)
         squads.push_back(button(i)->getSquad());
      return squads;
   }
   S32 selected() const { return field->getSelectedSquad(); }
   static S32 idOf(Squad* squad) { return S32(squad->getId()); }
};

TEST_F(SquadFieldTest, ARefreshBuildsAButtonPerSquadInOrderAndSelectsTheFirst)
{
   Squad* a = squadAt(0, "pikemen");
   Squad* b = squadAt(10, "archers");
   Squad* c = squadAt(20, "riders");
   refresh({a, b, c});
   EXPECT_EQ(shown(), (std::vector<Squad*>{a, b, c}));
   EXPECT_EQ(selected(), idOf(a));
   EXPECT_FALSE(panel->getEmptyBackground()->isVisible());
   // The buttons stand on the lower edge of the field, y = 500 - 57 = 443, and follow each other
   // every 50 pixels from x = 20.
   const S32 y = 500 - GuiSquadButton::Height;
   EXPECT_EQ(button(0)->getPosition(), Point2I(20, y));
   EXPECT_EQ(button(2)->getPosition(), Point2I(120, y));
   EXPECT_EQ(button(1)->getExtent(), Point2I(50, 57));
   EXPECT_STREQ(button(1)->getDataField(StringTable::insert("bitmap_p"), nullptr),
                "vexa/client/gui/combat/images/portraits/archers_p");
}

TEST_F(SquadFieldTest, AnEmptySetClearsTheButtonsAndShowsTheCover)
{
   Squad* a = squadAt(0);
   refresh({a});
   ASSERT_EQ(field->getButtonCount(), 1u);
   refresh({});
   EXPECT_EQ(field->getButtonCount(), 0u);
   EXPECT_EQ(field->size(), 1u); // the ability column only
   EXPECT_TRUE(panel->getEmptyBackground()->isVisible());
   EXPECT_EQ(selected(), -1);

   // The first frame of the empty period takes the order buttons away once.
   GuiActionField* orders = actionField();
   orders->showMoveButton(true);
   field->updateEmptyDisplay();
   EXPECT_EQ(orders->getCellButton(GuiActionField::fixedCell(GuiActionField::Move)), nullptr);
   // The order button is put back by hand within the same empty period. A second clearing would
   // take it away again, so it must survive this update.
   orders->showMoveButton(true);
   field->updateEmptyDisplay();
   EXPECT_NE(orders->getCellButton(GuiActionField::fixedCell(GuiActionField::Move)), nullptr);
}

TEST_F(SquadFieldTest, TheSelectedSquadStaysSelectedWhereverItMoves)
{
   Squad* a = squadAt(0);
   Squad* b = squadAt(10);
   Squad* c = squadAt(20);
   refresh({a, b, c});
   ASSERT_EQ(selected(), idOf(a));
   // The selection follows the squad and not the index: a moves from button 0 to button 2 and
   // takes the selection along.
   refresh({b, c, a});
   EXPECT_EQ(shown(), (std::vector<Squad*>{b, c, a}));
   EXPECT_EQ(selected(), idOf(a));
   EXPECT_TRUE(button(2)->isSelected());
   EXPECT_FALSE(button(0)->isSelected());

   // A selection without the selected squad selects its first button.
   refresh({c, b});
   EXPECT_EQ(selected(), idOf(c));
}

TEST_F(SquadFieldTest, AMemberThatIsNoSquadEndsTheRefresh)
{
   Squad* a = squadAt(0);
   Squad* b = squadAt(10);
   Squad* c = squadAt(20);
   auto* other = keep(new SimObject);
   ASSERT_TRUE(other->registerObject());
   struct Case
   {
      Squad* before; // selected before the refresh
      bool selectedAfter;
   };
   // The refresh stops at the plain object, so a gets a button and b is not reached. If a was
   // selected before, it stays so. If b was, no button is selected afterwards; the first button
   // does not step in as it does after a complete refresh.
   for (const Case& k : {Case{a, true}, Case{b, false}})
   {
      refresh({k.before, c});
      ASSERT_EQ(selected(), idOf(k.before));
      refresh({a, other, b});
      EXPECT_EQ(shown(), std::vector<Squad*>{a});
      EXPECT_EQ(selected(), k.selectedAfter ? idOf(a) : -1);
   }
}

TEST_F(SquadFieldTest, TheSameSingleSquadKeepsItsButton)
{
   Squad* a = squadAt(0);
   refresh({a});
   SimObjectPtr<GuiSquadButton> first = button(0);
   for (S32 frame = 0; frame < 7; ++frame)
      first->updateFromSquad();
   refresh({a});
   ASSERT_TRUE(first);
   EXPECT_EQ(button(0), first);
   // The seven frames are still counted, so the button was neither rebuilt nor reset; otherwise
   // the wait for the under-attack flash would start over with each refresh.
   EXPECT_EQ(first->getFlashCounter(), 7);

   Squad* b = squadAt(10);
   refresh({b});
   EXPECT_FALSE(first);
}

TEST_F(SquadFieldTest, TheSelectionCyclesWithWrapping)
{
   Squad* a = squadAt(0);
   Squad* b = squadAt(10);
   Squad* c = squadAt(20);
   refresh({a, b, c});
   field->selectPrevious();
   EXPECT_EQ(selected(), idOf(c));
   field->selectNext();
   EXPECT_EQ(selected(), idOf(a));
   field->selectNext();
   EXPECT_EQ(selected(), idOf(b));
   EXPECT_EQ(eval("return GUI_C_SquadField.getSelectedSquad();"), std::to_string(idOf(b)));

   // With null as the button to spare, every button is deselected. Cycling has no starting point
   // then and must leave it that way.
   field->deselectOtherButtons(nullptr);
   field->selectNext();
   field->selectPrevious();
   EXPECT_EQ(selected(), -1);
}

TEST_F(SquadFieldTest, NoSquadIsSelectedAfterClearing)
{
   Squad* a = squadAt(0);
   refresh({a});
   S32 before = 0;
   {
      ConsoleCapture capture;
      before = field->clearSquadButtons();
      EXPECT_EQ(capture.errors(), std::vector<std::string>{"GuiSquadField_clear"});
   }
   EXPECT_EQ(before, idOf(a));
   EXPECT_EQ(selected(), -1);
   // The return value is the squad that was selected before the clearing. With none it is 0,
   // whereas getSelectedSquad() reports -1.
   EXPECT_EQ(field->clearSquadButtons(), 0);
}

TEST_F(SquadFieldTest, TheScriptMethodTakesASetByName)
{
   Squad* a = squadAt(0);
   SimSet* set = setOf({a});
   set->assignName("HudSelection");
   {
      ConsoleCapture quiet;
      eval("GUI_C_SquadField.refreshSelectionDisplayWithSquads(HudSelection);");
      // An unknown name is not treated as an empty set: the buttons of the call before stay.
      eval("GUI_C_SquadField.refreshSelectionDisplayWithSquads(NoSuchSet);");
   }
   EXPECT_EQ(shown(), std::vector<Squad*>{a});
}
} // namespace
