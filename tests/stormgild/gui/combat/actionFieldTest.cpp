// The action field: the fixed order buttons by mode, cell placement and its
// refusals, head insertion, a building's offer buttons against a building
// of our own, and the ability column's layout.
#include "squadHudWorld.h"

#include "stormgild/battle/guiBuildingListener.h"
#include "stormgild/gui/combat/guiAbilityExtender.h"
#include "stormgild/gui/combat/guiActionAvailableSquadsButton.h"
#include "stormgild/gui/tooltips/scheduledTooltip.h"

#include "../../../consoleTestSupport.h"
#include "../../../core/consoleCapture.h"

#include <set>

using namespace Thaumarchs;

namespace
{
// A building that answers the points a test gives it and records what it
// is asked to perform.
class OfferingBuilding : public SimObject, public GUIBuildingListener
{
public:
   // Tests write this straight, and the button reads it through getTacticalPoints, so a change
   // shows only after the next updateFromBuilding.
   F32 points = 0.0f;
   // One (kind, id) pair per performAction call, in call order; tests compare its size to tell
   // whether a click got through.
   std::vector<std::pair<S32, S32>> performed;

   // Apart from performAction and getTacticalPoints, the overrides do nothing or give neutral
   // answers (zero, empty, null), there to make the class concrete.
   void onGuiMessage(const char*, const char*) override {}
   void performAction(S32 kind, S32 id) override { performed.emplace_back(kind, id); }
   void panelRefreshed() override {}
   F32 getMaxHealth() const override { return 0.0f; }
   F32 getHealth() const override { return 0.0f; }
   std::string getTypeName() const override { return {}; }
   std::string getOwnerName() const override { return {}; }
   S32 getOwnerId() const override { return 0; }
   ColorF getOwnerColour() const override { return ColorF(); }
   S32 getLevel() const override { return 0; }
   const BuildingActionQueue* getMirroredQueue() const override { return nullptr; }
   const BuildingActionQueue* getQueue() const override { return nullptr; }
   F32 getTacticalPoints() const override { return points; }
   F32 getPointDrainPerMinute() const override { return 0.0f; }
   F32 getPointGainPerMinute() const override { return 0.0f; }
   void getActions(std::vector<BuildingActionOffer>&) const override {}
   S32 getPanelValue() const override { return 0; }
   Point3F getPanelPosition() const override { return Point3F(0, 0, 0); }
   bool takePanelChanged() override { return false; }
   std::pair<F32, F32> getArmourAndHealth() const override { return {0.0f, 0.0f}; }
};

// The cells that hold a fixed order button, each visible.
std::set<S32> fixedCellsShown(const GuiActionField& field)
{
   std::set<S32> cells;
   // holdsFixedButton is asked first because getCellButton is null for an empty cell, and the &&
   // chain stops before isVisible would dereference it. A cell whose frame is gone or hidden does
   // not count either.
   for (S32 cell = 0; cell < GuiActionField::CellCount; ++cell)
      if (field.holdsFixedButton(cell) && field.getCellButton(cell)->isVisible() &&
          field.getCellOverlay(cell) && field.getCellOverlay(cell)->isVisible())
         cells.insert(cell);
   return cells;
}

// Tests work on bare fields from standalone(), apart from the one check that goes through the
// world's panel and its actionField().
class ActionFieldTest : public SquadHudWorld
{
protected:
   // Makes a field of 18 cells in six columns of three rows. Cells are 40 pixels wide with a 1
   // pixel gap, so the step is 41 and the extent fits exactly: 1 + 6 * 41 = 247 and 1 + 3 * 41 =
   // 124.
   GuiActionField* standalone()
   {
      auto* made = new GuiActionField;
      made->setExtent(Point2I(247, 124));
      made->layoutCells(Point2I(1, 1));
      // EXPECT and not ASSERT, since gtest's ASSERT macros need a function that returns void.
      EXPECT_TRUE(made->registerObject());
      return keep(made);
   }
   // Puts an offer button into cell 0 and then hands it the offer. The cell is the same each time,
   // so callers make a new field for each button. The building may be null, as in the tooltip
   // test.
   GuiActionAvailableSquadsButton* offerButton(GuiActionField* cells, S32 cost, S32 available,
                                               OfferingBuilding* building, const std::string& tooltip = "")
   {
      auto* button = new GuiActionAvailableSquadsButton;
      button->setExtent(Point2I(40, 40));
      EXPECT_TRUE(cells->setCell(button, 0, GuiActionField::DefaultFrame));
      GuiActionAvailableSquadsButton::Offer offer;
      offer.actionType = 1;
      offer.actionData = 77;
      offer.cost = cost;
      offer.available = available;
      offer.tooltip = tooltip;
      button->setOffer(offer, building);
      return button;
   }
};

TEST_F(ActionFieldTest, FixedButtonsTakeTheirCellsByMode)
{
   GuiActionField* cells = standalone();
   // A new field shows the orders of both modes at once; only the first setSquadMode call
   // separates them.
   EXPECT_EQ(fixedCellsShown(*cells), (std::set<S32>{10, 11, 13, 15, 16, 17}));
   cells->setSquadMode(true);
   EXPECT_EQ(fixedCellsShown(*cells), (std::set<S32>{10, 11, 13, 16, 17}));
   EXPECT_EQ(cells->getCellButton(15), nullptr);
   // The rally point button leaves its cell but still exists, hidden, so that it can return to
   // cell 15 when squad mode ends.
   EXPECT_FALSE(cells->getFixedButton(GuiActionField::RallyPoint)->isVisible());
   cells->setSquadMode(false);
   EXPECT_EQ(fixedCellsShown(*cells), (std::set<S32>{15}));
   for (S32 cell : {10, 11, 13, 16, 17})
      EXPECT_EQ(cells->getCellButton(cell), nullptr) << cell;

   // The panel in squad mode with no squad button keeps only select all and
   // cycle squads.
   panel->setGuiMode(0);
   EXPECT_EQ(fixedCellsShown(*actionField()), (std::set<S32>{16, 17}));
}

TEST_F(ActionFieldTest, CellsLieOnTheGridAndPlacedButtonsDrawUnderTheirFrames)
{
   GuiActionField* cells = standalone();
   EXPECT_EQ(cells->getCellPosition(0), Point2I(1, 1));
   // Cells count down each column first: cell 5 is column 1, row 2, so x = 1 + 41 = 42 and y = 1 +
   // 2 * 41 = 83. Cell 17 is column 5, row 2, so x = 1 + 5 * 41 = 206.
   EXPECT_EQ(cells->getCellPosition(5), Point2I(42, 83));
   EXPECT_EQ(cells->getCellPosition(17), Point2I(206, 83));
   auto* button = new GuiControl;
   button->setExtent(Point2I(40, 40));
   ASSERT_TRUE(cells->setCell(button, 4, GuiActionField::AbilityFrame));
   GuiBitmapCtrl* overlay = cells->getCellOverlay(4);
   ASSERT_NE(overlay, nullptr);
   EXPECT_EQ(cells->getCellButton(4), button);
   // The button was given no position of its own; setCell moves it to the cell's corner, and the
   // frame lies exactly over it.
   EXPECT_EQ(button->getPosition(), Point2I(42, 42));
   EXPECT_EQ(overlay->getPosition(), Point2I(42, 42));
   EXPECT_EQ(overlay->getExtent(), Point2I(40, 40));
   // Children are inserted at the head: the button draws first.
   EXPECT_EQ(cells->at(0), button);
   EXPECT_EQ(cells->at(1), overlay);
}

// The frames over the cells and a button's own parts take the mouse in the
// data root's profile: a click on a cell reaches the button placed there,
// one beside the cells the field.
TEST_F(ActionFieldTest, AClickOnACellsFrameReachesItsButton)
{
   // Other controls share this profile, so its old value is read here and written back at the end
   // of the test.
   const std::string modal = evalScript("gui_profile_default.modal;");
   Con::evaluate("gui_profile_default.modal = true;");
   GuiActionField* cells = standalone();
   auto* button = new GuiControl;
   button->setStaticField("profile", "gui_profile_default");
   button->setExtent(Point2I(40, 40));
   ASSERT_TRUE(cells->setCell(button, 4, GuiActionField::DefaultFrame));
   const Point2I middle(20, 20);
   // The qualified call skips the field's own findHitControl and runs the plain GuiControl search
   // at (62, 62). It has to find the frame, or the next check would pass without the field doing
   // anything special.
   ASSERT_EQ(cells->getCellOverlay(4),
             cells->GuiControl::findHitControl(cells->getCellPosition(4) + middle))
       << "the frame lies over the button";
   EXPECT_EQ(button, cells->findHitControl(cells->getCellPosition(4) + middle));
   auto* cover = new GuiControl;
   cover->setStaticField("profile", "gui_profile_default");
   cover->setExtent(Point2I(40, 40));
   ASSERT_TRUE(cover->registerObject());
   // The cover fills the whole button, so an ordinary search would go down into it; the field has
   // to answer with the button itself.
   button->addObject(cover);
   EXPECT_EQ(button, cells->findHitControl(cells->getCellPosition(4) + middle)) << "not its cover";
   // The cells start at (1, 1), which leaves (0, 0) in the border, where there is no button to
   // reach.
   EXPECT_EQ(cells, cells->findHitControl(Point2I(0, 0)));
   Con::evaluate(("gui_profile_default.modal = " + modal + ";").c_str());
}

TEST_F(ActionFieldTest, FixedButtonsSurviveClearingAndRefuseOtherButtons)
{
   for (bool squadMode : {true, false})
   {
      GuiActionField* cells = standalone();
      cells->setSquadMode(squadMode);
      const std::set<S32> fixed = fixedCellsShown(*cells);
      ASSERT_TRUE(cells->setCell(new GuiControl, 0, GuiActionField::AbilityFrame));
      ASSERT_TRUE(cells->setCell(new GuiControl, 12, GuiActionField::AbilityFrame));
      // The refused cell must hold a fixed button in the mode under test: 13 is taken only in
      // squad mode and 15 only outside it.
      const S32 refusedCell = squadMode ? 13 : 15;
      GuiControl* order = cells->getCellButton(refusedCell);
      // Counted after the two accepted buttons, so that an equal count later shows that a refused
      // control was not left behind as a child.
      const U32 children = cells->size();
      {
         ConsoleCapture quiet;
         EXPECT_FALSE(cells->setCell(new GuiControl, refusedCell, GuiActionField::AbilityFrame));
         // Cell 17 is the last one, so 18 tests the first index out of range.
         EXPECT_FALSE(cells->setCell(new GuiControl, 18, GuiActionField::AbilityFrame));
      }
      EXPECT_EQ(cells->getCellButton(refusedCell), order);
      EXPECT_EQ(cells->size(), children);

      cells->clearCells();
      EXPECT_EQ(cells->getCellButton(0), nullptr);
      EXPECT_EQ(cells->getCellButton(12), nullptr);
      EXPECT_EQ(fixedCellsShown(*cells), fixed) << squadMode;
      // The count is the same in both modes, though five pairs show in one and a single pair in
      // the other: hidden pairs stay children, while the ability buttons and their frames are
      // gone.
      EXPECT_EQ(cells->size(), 12u); // the six pairs
   }
}

TEST_F(ActionFieldTest, AddingItselfIsRefusedAndAChildStaysWhereItIs)
{
   GuiActionField* cells = standalone();
   ConsoleCapture capture;
   cells->addObject(cells);
   EXPECT_EQ(capture.errors(), std::vector<std::string>{"SimGroup::addObject - (" +
                                                         std::to_string(cells->getId()) + ") can't add self!"});
   // New children go to the head, so the last child is the one that would visibly move if adding
   // it again counted as a fresh insertion.
   GuiControl* last = dynamic_cast<GuiControl*>(cells->last());
   cells->addObject(last);
   EXPECT_EQ(cells->last(), last);
}

TEST_F(ActionFieldTest, AnOfferIsActiveOnlyWhileTheBuildingCanPayAndMayBuy)
{
   auto* building = keep(new OfferingBuilding);
   ASSERT_TRUE(building->registerObject());
   struct Case
   {
      F32 points;
      S32 available;
      bool active;
   };
   // The cases take the cost of 50 from both sides: 49 is too little and exactly 50 is enough.
   // With 0 available, even 1000 points do not help.
   for (const Case& c : {Case{49.0f, 1, false}, Case{50.0f, 1, true}, Case{1000.0f, 0, false}})
   {
      GuiActionField* cells = standalone();
      GuiActionAvailableSquadsButton* offer = offerButton(cells, 50, c.available, building);
      building->points = c.points;
      offer->updateFromBuilding();
      EXPECT_EQ(offer->isActive(), c.active) << c.points << " " << c.available;
      // The action is called directly, even on an inactive button, so the button itself has to
      // refuse and not rely on the mouse handling.
      offer->onAction();
      EXPECT_EQ(building->performed.size(), c.active ? 1u : 0u);
      // All cases share one building, so its record is emptied before the next count.
      building->performed.clear();
   }
   GuiActionField* cells = standalone();
   GuiActionAvailableSquadsButton* orphan = offerButton(cells, 50, 1, building);
   // The button is made active first; otherwise its being inactive after the building's deletion
   // would prove nothing.
   building->points = 60.0f;
   orphan->updateFromBuilding();
   EXPECT_TRUE(orphan->isActive());
   building->deleteObject();
   orphan->updateFromBuilding();
   EXPECT_FALSE(orphan->isActive());
   orphan->onAction(); // no building to ask
}

TEST_F(ActionFieldTest, AnOfferWithoutTooltipShowsTheFallbackText)
{
   GuiActionField* cells = standalone();
   GuiActionAvailableSquadsButton* plain = offerButton(cells, 5, 1, nullptr);
   ASSERT_NE(plain->getTooltip(), nullptr);
   EXPECT_EQ(plain->getTooltip()->getText(), "<color:ffffff>No information available\nfor this unit type...");
   GuiActionField* other = standalone();
   GuiActionAvailableSquadsButton* told = offerButton(other, 5, 1, nullptr, "Pikemen");
   EXPECT_EQ(told->getTooltip()->getText(), "Pikemen");
}

TEST_F(ActionFieldTest, TheAbilityColumnStandsInPairsWithOneAbove)
{
   GameServer::Match* match = startMatch();
   Squad* squad = squadOf(2, 0, Point3F(0, 0, 0));
   auto* column = keep(new GuiAbilityExtender);
   column->setExtent(Point2I(100, 300));
   ASSERT_TRUE(column->registerObject());
   struct Case
   {
      U32 count;
      S32 height;
      // Ring positions in the order the abilities are added, from the bottom up. Heights are 35 *
      // (count + 1), so four abilities give 175 and y0 = 120. Their first pair stands at 33 - 23 =
      // 10 and 33 + 23 = 56, the third is centred 20 higher at (33, 100), and the fourth starts
      // the next pair at (10, 81).
      std::vector<Point2I> rings;
   };
   // x0 = 50 - 17 = 33; y0 = height - 35 - 20.
   const Case cases[] = {
      {1, 70, {{33, 15}}},
      {2, 105, {{16, 50}, {50, 50}}},
      {4, 175, {{10, 120}, {56, 120}, {33, 100}, {10, 81}}},
   };
   // The id runs on across the cases, so no two abilities in the match share one.
   U32 id = 40;
   for (const Case& c : cases)
   {
      column->clear();
      for (U32 i = 0; i < c.count; ++i)
         column->addAbility(matchAbility(match, id++, 0), squad);
      // ASSERT, because the loop below indexes the entries and must not run past a shorter column.
      ASSERT_EQ(column->getEntryCount(), c.count);
      EXPECT_EQ(column->getExtent().y, c.height);
      for (U32 i = 0; i < c.count; ++i)
      {
         EXPECT_EQ(column->getEntryRing(i)->getPosition(), c.rings[i]) << c.count << " " << i;
         // Each button sits 5 pixels inside its ring on both axes.
         EXPECT_EQ(column->getEntryButton(i)->getPosition(), c.rings[i] + Point2I(5, 5));
      }
   }
   column->clear();
   EXPECT_EQ(column->size(), 0u);
}

TEST_F(ActionFieldTest, FindAbilityAnswersOnlyForAnAbility)
{
   GameServer::Match* match = startMatch();
   GameServer::Ability* ability = matchAbility(match, 9, 0);
   GameServer::Ability* found = nullptr;
   // The lookup takes the object's simulation id, not the ability's own id 9.
   EXPECT_TRUE(findAbility(S32(ability->getId()), found));
   EXPECT_EQ(found, ability);
   // The panel is a live object of another class, so finding an object is not enough. found still
   // points to the ability here, which lets the next line show that a failed lookup resets it to
   // null.
   EXPECT_FALSE(findAbility(S32(panel->getId()), found));
   EXPECT_EQ(found, nullptr);
   EXPECT_FALSE(findAbility(-1, found));
}
} // namespace

namespace
{
TEST_F(ActionFieldTest, CellsForgetWhatScriptsDeleted)
{
   GuiActionField* cells = standalone();
   cells->setSquadMode(true);
   ASSERT_TRUE(cells->setCell(new GuiControl, 0, GuiActionField::AbilityFrame));
   // Deleting through the console, by id, goes past the field's own methods, so the field has to
   // notice by itself that the control is gone.
   eval(std::to_string(cells->getCellButton(0)->getId()) + ".delete();");
   eval(std::to_string(cells->getFixedButton(GuiActionField::Move)->getId()) + ".delete();");
   eval(std::to_string(cells->getFixedFrame(GuiActionField::HoldPosition)->getId()) + ".delete();");
   EXPECT_EQ(cells->getCellButton(0), nullptr);
   EXPECT_EQ(cells->getCellButton(10), nullptr);
   // Clearing and both mode changes walk over the cells again and must cope with the deleted
   // button and frame.
   cells->clearCells();
   cells->setSquadMode(false);
   cells->setSquadMode(true);
   // Cell 10 has lost its button and cell 11 its frame, so neither counts as shown; the other
   // three squad orders are untouched.
   EXPECT_EQ(fixedCellsShown(*cells), (std::set<S32>{13, 16, 17}));
   // The move button's cell is free again.
   EXPECT_TRUE(cells->setCell(new GuiControl, 10, GuiActionField::AbilityFrame));
   // Deleting the field here also runs its teardown with a fixed button and a frame already
   // missing.
   cells->deleteObject();
}
} // namespace
