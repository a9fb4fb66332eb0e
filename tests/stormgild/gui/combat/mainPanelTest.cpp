// The combat main panel: its parts, the squad and building looks, the
// script methods, and the squad field's ability column hidden when the
// pointer leaves the panel.
#include "squadHudWorld.h"

#include "../../../core/consoleCapture.h"
#include "stormgild/gui/combat/guiAbilityExtender.h"

using namespace Thaumarchs;

namespace
{
class MainPanelTest : public SquadHudWorld
{
protected:
   // Which of the panel's parts are shown.
   std::vector<bool> looks() const
   {
      return {panel->getSquadsBackground()->isVisible(), panel->getBuildingsBackground()->isVisible(),
              panel->getEquipmentField()->isVisible(), panel->getSquadStats()->isVisible(),
              panel->getBuffCtrl()->isVisible(), panel->getEmptyBackground()->isVisible(),
              field->isVisible()};
   }
};

TEST_F(MainPanelTest, TheModesSwitchTheSquadAndBuildingLooks)
{
   GuiCombat* found = nullptr;
   ASSERT_TRUE(findMainPanel(found));
   EXPECT_EQ(found, panel);
   EXPECT_EQ(panel->getActionField()->getPosition(), Point2I(548, 22));
   EXPECT_EQ(panel->getActionField()->getCellPosition(17), Point2I(206, 83));
   // As made: squads, with the empty cover.
   EXPECT_EQ(looks(), (std::vector<bool>{true, false, true, true, true, true, true}));
   eval("GUI_C_MainPanel.setGuiMode(1);");
   EXPECT_EQ(looks(), (std::vector<bool>{false, true, false, false, false, false, false}));
   EXPECT_TRUE(panel->getActionField()->holdsFixedButton(15));
   eval("GUI_C_MainPanel.setGuiMode(2);");
   EXPECT_EQ(looks(), (std::vector<bool>{false, false, false, false, false, false, false}));
   EXPECT_TRUE(panel->getActionField()->holdsFixedButton(15));
   panel->setGuiMode(0);
   EXPECT_EQ(looks(), (std::vector<bool>{true, false, true, true, true, false, true}));
   EXPECT_FALSE(panel->getActionField()->holdsFixedButton(15));
   eval("GUI_C_MainPanel.setActionField(1, 2, 3);");
   EXPECT_EQ(looks(), (std::vector<bool>{true, false, true, true, true, false, true}));
}

TEST_F(MainPanelTest, LeavingThePanelHidesTheAbilityColumn)
{
   GuiAbilityExtender* column = field->getAbilityExtender();
   column->setVisible(true);
   panel->onMouseLeaveArea(GuiEventInfo());
   EXPECT_FALSE(column->isVisible());
   // Without a squad field nothing is asked.
   field->deleteObject();
   panel->onMouseLeaveArea(GuiEventInfo());
}

TEST_F(MainPanelTest, RemovingThePanelTakesItsParts)
{
   SimObjectPtr<GuiActionField> cells = panel->getActionField();
   SimObjectPtr<GuiControl> fixed = cells->getFixedButton(GuiActionField::Move);
   panel->deleteObject();
   EXPECT_FALSE(cells);
   EXPECT_FALSE(fixed);
   // The squad field goes on without a main panel.
   Squad* squad = squadOf(2, 0, Point3F(0, 0, 0));
   ConsoleCapture quiet;
   field->refreshSelectionDisplayWithSquads(setOf({squad}));
   EXPECT_EQ(field->getButtonCount(), 0u);
   field->updateEmptyDisplay();
}
} // namespace
