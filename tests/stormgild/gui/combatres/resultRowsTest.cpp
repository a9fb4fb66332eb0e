// The result rows' shared parts: a row's three buttons and what a click on
// them reaches, selectable and chosen looks, the resurrection rows' button,
// buttons given an image, the information box's texts, and rows stacking
// in their container.
#include "resultFramesSupport.h"

#include "console/consoleObject.h"

namespace resultRowsTest
{
using namespace resultFramesTest;

// A row that counts its actions.
class CountingRow : public GuiCResObject
{
public:
   // The onAdd below calls its base through this name, so it must stay the direct base class.
   typedef GuiCResObject Parent;
   DECLARE_CONOBJECT(CountingRow);

   // Runs when the row is registered. The base goes first, and returning false makes the
   // registration fail.
   bool onAdd() override
   {
      if (!Parent::onAdd())
         return false;
      // The buttons get pointers to the base's virtual handlers, so a click still ends in the
      // overrides below.
      addButton(new GuiCResButton(this, &GuiCResObject::onLeftButton), 0, "left");
      addButton(new GuiCResButton(this, &GuiCResObject::onMiddleButton), 1, "middle");
      addButton(new GuiCResResurrectButton(this, &GuiCResObject::onRightButton), 2, "right");
      // Added last so that it lies over the three buttons; the click test checks that it is the
      // last child.
      addHighlight();
      return true;
   }
   // Each handler appends its letter, so the string keeps the order of the actions as well as
   // their number.
   void onLeftButton() override { actions += "L"; }
   void onMiddleButton() override { actions += "M"; }
   void onRightButton() override { actions += "R"; }

   std::string actions;
};
IMPLEMENT_CONOBJECT(CountingRow);

// Puts rows into a container on the canvas without any result frame around them, so the tests see
// the shared row parts alone.
class ResultRows : public ResultFrameTest
{
protected:
   GuiCResObjectContainer* container()
   {
      return show(new GuiCResObjectContainer, Point2I(770, 414));
   }
   CountingRow* addRow(GuiCResObjectContainer* rows)
   {
      // The row is sized and registered before it joins the container. Registration creates its
      // buttons, which the tests read as soon as this returns. The container deletes the row
      // later.
      auto* row = new CountingRow;
      row->setExtent(Point2I(740, GuiCResObject::RowHeight));
      EXPECT_TRUE(row->registerObject());
      rows->addRow(row);
      return row;
   }
};

TEST_F(ResultRows, AClickReachesTheRowOnlyOnASelectableButtonWithoutAnImage)
{
   GuiCResObjectContainer* rows = container();
   CountingRow* row = addRow(rows);
   GuiCResButton* buttons[] = {row->getLeftButton(), row->getMiddleButton(), row->getRightButton()};
   for (U32 i = 0; i < 3; ++i)
   {
      ASSERT_NE(nullptr, buttons[i]);
      EXPECT_EQ(Point2I(GuiCResObject::ButtonX[i], 0), buttons[i]->getPosition());
      EXPECT_EQ(Point2I(241, 68), buttons[i]->getExtent());
      EXPECT_EQ(row, buttons[i]->getParent());
   }
   EXPECT_EQ(row->getHighlight(), row->at(row->size() - 1)) << "the highlight over the buttons";
   for (GuiCResButton* button : buttons)
      click(button);
   EXPECT_EQ("LMR", row->actions);

   // The left button now counts as chosen and the middle one carries an image, which leaves the
   // right button as the one that still acts.
   buttons[0]->setSelectable(false);
   buttons[1]->setImageText("vexa/client/gui/combat_res/images/button_item_no_dissolve_ss_n", "No");
   row->actions.clear();
   for (GuiCResButton* button : buttons)
      click(button);
   EXPECT_EQ("R", row->actions) << "neither the chosen button nor one with an image acts";
   EXPECT_EQ("No", textOf(buttons[1]->getImageText()));

   // The all-to operations reach every row in order.
   CountingRow* second = addRow(rows);
   row->actions.clear();
   // The first row records all three letters although its left button is not selectable and its
   // middle one has an image, so these operations do not depend on the buttons' state. Right,
   // left, middle differs from the click order, which keeps "RLM" from being mistaken for "LMR".
   rows->applyRightToAll();
   rows->applyLeftToAll();
   rows->applyMiddleToAll();
   EXPECT_EQ("RLM", row->actions);
   EXPECT_EQ("RLM", second->actions);
}

TEST_F(ResultRows, AChosenButtonShowsItsBoxUnderThePressedOverlayAndASelectableOneItsCaption)
{
   CountingRow* row = addRow(container());
   GuiCResButton* button = row->getLeftButton();
   ASSERT_NE(nullptr, button);
   EXPECT_FALSE(button->getPressedOverlay()->isVisible()) << "hidden at first";
   struct Case
   {
      // Not selectable means chosen: box and overlay show and the caption hides. The second case
      // turns the same button back, so both directions are covered.
      bool selectable, box, caption, overlay;
   } cases[] = {{false, true, false, true}, {true, false, true, false}};
   for (const Case& c : cases)
   {
      button->setSelectable(c.selectable);
      EXPECT_EQ(c.selectable, button->isActive());
      EXPECT_EQ(c.box, button->getInfo()->isVisible());
      EXPECT_EQ(c.caption, button->getCaption()->isVisible());
      EXPECT_EQ(c.overlay, button->getPressedOverlay()->isVisible());
   }
   // The resurrection rows' button only switches its active state.
   GuiCResButton* resurrect = row->getRightButton();
   // Remembered beforehand because the test asks that the box stays as it was, whichever state
   // that is.
   const bool boxShown = resurrect->getInfo()->isVisible();
   resurrect->setSelectable(false);
   EXPECT_FALSE(resurrect->isActive());
   EXPECT_EQ(boxShown, resurrect->getInfo()->isVisible());
   EXPECT_FALSE(resurrect->getPressedOverlay()->isVisible());
}

TEST_F(ResultRows, SetInfoFillsTheBoxAndLaysTheCaptionOut)
{
   CountingRow* row = addRow(container());
   GuiCResButton* button = row->getLeftButton();
   CResButtonInfo info;
   info.name = "Sword x 2";
   info.line2 = "A";
   info.line3 = "<color:aaaaaa>yield";
   info.cost = "<just:right>9";
   info.count = "x 2";
   info.caption = "Keep";
   // The order counts: layout 0 does not move the caption, so it is expected at (105, 28), where
   // layout 2 left it. Layout 3 puts centring markup before the text.
   struct Case
   {
      S32 layout;
      Point2I at;
      std::string caption;
   } cases[] = {
       {1, Point2I(75, 28), "Keep"},
       {2, Point2I(105, 28), "Keep"},
       {0, Point2I(105, 28), "Keep"}, // left where it was
       {3, Point2I(0, 48), "<just:center>Keep"},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.layout);
      button->setInfo(info, c.layout);
      EXPECT_EQ(c.at, button->getCaption()->getPosition());
      EXPECT_EQ(c.caption, textOf(button->getCaption()));
   }
   // Holds because layout 3 was the last case; its caption takes the full size of the button,
   // which the centring needs.
   EXPECT_EQ(button->getExtent(), button->getCaption()->getExtent()) << "layout 3";
   GuiCResInfo* box = button->getInfo();
   EXPECT_EQ("Sword x 2", textOf(box->getLine1()));
   EXPECT_EQ("A", textOf(box->getLine2()));
   EXPECT_EQ("<color:aaaaaa>yield", textOf(box->getLine3()));
   EXPECT_EQ("<just:right>9", textOf(box->getCostText()));
   EXPECT_EQ("x 2", textOf(box->getCountText()));
   EXPECT_FALSE(box->isCompact());
}

TEST_F(ResultRows, AResurrectionButtonHidesItsBoxAtNoneButKeepsItsNote)
{
   CountingRow* row = addRow(container());
   // The note text is reached through the derived class, so the cast also proves that the right
   // button is of that kind.
   auto* button = dynamic_cast<GuiCResResurrectButton*>(row->getRightButton());
   ASSERT_NE(nullptr, button);
   EXPECT_FALSE(button->getNoteText()->isVisible());
   // Box and note follow separate rules: the box hides at "x 0", the note shows when its text is
   // not empty. The four cases cover every combination, and one button runs through them, so each
   // call must also undo the state of the one before.
   struct Case
   {
      const char* count;
      const char* note;
      bool box, noteShown;
   } cases[] = {
       {"x 0", "<just:center>Click", false, true},
       {"x 3", "", true, false},
       {"x 0", "", false, false},
       {"x 1", "<just:center>Again", true, true},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.count + std::string(" ") + c.note);
      CResButtonInfo info;
      info.count = c.count;
      info.note = c.note;
      button->setInfo(info, 0);
      EXPECT_TRUE(button->getInfo()->isCompact());
      EXPECT_EQ(c.box, button->getInfo()->isVisible());
      EXPECT_EQ(c.noteShown, button->getNoteText()->isVisible());
      // A hidden note's text is left unchecked, since just its visibility matters then.
      if (c.noteShown)
         EXPECT_EQ(c.note, textOf(button->getNoteText()));
   }
}

TEST_F(ResultRows, RowsStackWithoutGapsAndTheContentGrowsByEach)
{
   GuiCResObjectContainer* rows = container();
   ASSERT_NE(nullptr, rows->getContent());
   EXPECT_EQ(rows->getScroll(), rows->getContent()->getParent());
   std::vector<CountingRow*> added;
   for (int i = 0; i < 4; ++i)
      added.push_back(addRow(rows));
   // Row i starts at i times the row height, the first at 0, so four rows make the content exactly
   // four row heights tall.
   for (size_t i = 0; i < added.size(); ++i)
      EXPECT_EQ(S32(i) * GuiCResObject::RowHeight, added[i]->getPosition().y) << i;
   EXPECT_EQ(4 * GuiCResObject::RowHeight, rows->getContent()->getExtent().y);
   EXPECT_EQ(4u, rows->getRows().size());
   // This pointer turns null when its object is deleted. A plain pointer would dangle after the
   // next line and could not be tested.
   SimObjectPtr<CountingRow> first = added[0];
   rows->deleteObject();
   EXPECT_FALSE(first) << "the container takes its rows with it";
}
} // namespace resultRowsTest
