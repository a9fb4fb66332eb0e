// Row lists and the stacking pane: layout with margins and hidden rows,
// selection by click and by code with its callback, removal and clearing,
// and the pane that follows its children's heights.
#include "widgetTestSupport.h"

#include "stormgild/gui/kit/guiExListCtrl.h"
#include "stormgild/gui/kit/guiExScrollDummy.h"

using namespace Thaumarchs;

namespace
{
class RowListTest : public WidgetTest
{
protected:
   void SetUp() override
   {
      WidgetTest::SetUp();
      mList = new GuiExListCtrl;
      ASSERT_TRUE(mList->registerObject("List"));
      mList->setExtent(Point2I(200, 0));
      find("Page")->addObject(mList);
   }
   // A row of the height owned by the list (or by none).
   GuiExListObject* row(S32 height, bool owned = true)
   {
      auto* made = owned ? new GuiExListObject(mList) : new GuiExListObject;
      EXPECT_TRUE(made->registerObject());
      made->setExtent(Point2I(150, height));
      return made;
   }
   static std::vector<std::string> positions(const std::vector<GuiControl*>& controls)
   {
      std::vector<std::string> out;
      for (GuiControl* c : controls)
         out.push_back(std::to_string(c->getPosition().x) + "," +
                       std::to_string(c->getPosition().y));
      return out;
   }
   // Clicks the middle of a control.
   void click(GuiControl* control)
   {
      const Point2I at = control->localToGlobalCoord(
          Point2I(control->getExtent().x / 2, control->getExtent().y / 2));
      moveTo(at.x, at.y);
      mouseButton(KEY_BUTTON0, true);
      mouseButton(KEY_BUTTON0, false);
   }

   static void record(SimObject* target, GuiExListCtrl* list, GuiExListObject* row)
   {
      sCalls.push_back({target, list, row});
   }
   struct Call
   {
      SimObject* target;
      GuiExListCtrl* list;
      GuiExListObject* row;
   };
   static std::vector<Call> sCalls;

   GuiExListCtrl* mList = nullptr;
};
std::vector<RowListTest::Call> RowListTest::sCalls;
} // namespace

TEST_F(RowListTest, RowsStackBetweenTheMarginsAndHiddenOnesTakeNoRoom)
{
   EXPECT_EQ(0, mList->getExtent().y); // empty: 0 high
   mList->mMarginX = 10;
   mList->mMarginY = 3;
   GuiExListObject* a = row(20);
   GuiExListObject* hidden = row(40);
   GuiExListObject* b = row(30);
   for (GuiExListObject* r : {a, hidden, b})
      mList->addRow(r);
   EXPECT_EQ((std::vector<std::string>{"10,3", "10,23", "10,63"}), positions({a, hidden, b}));
   EXPECT_EQ(96, mList->getExtent().y);

   hidden->setVisible(false);
   mList->layout();
   EXPECT_EQ((std::vector<std::string>{"10,3", "10,23", "10,23"}), positions({a, hidden, b}));
   EXPECT_EQ(56, mList->getExtent().y); // 3 + 20 + 30 + 3
   EXPECT_EQ(200, mList->getExtent().x); // the width stays

   mList->clear();
   EXPECT_EQ(0, mList->getExtent().y);
   EXPECT_TRUE(mList->getRows().empty());
   EXPECT_EQ(0u, mList->size());
}

TEST_F(RowListTest, AClickSelectsOneRowAndReportsIt)
{
   GuiExListObject* a = row(20);
   GuiExListObject* b = row(20);
   GuiExListObject* loose = row(20, false); // made by a script: no owner
   for (GuiExListObject* r : {a, b, loose})
      mList->addRow(r);

   click(a); // no callback yet: selected without a report
   EXPECT_EQ(a, mList->getSelectedObject());

   sCalls.clear();
   mList->setSelectCallback(&record, find("Page"));
   click(b);
   EXPECT_FALSE(a->isSelected());
   EXPECT_TRUE(b->isSelected());
   ASSERT_EQ(1u, sCalls.size());
   EXPECT_EQ(find("Page"), sCalls[0].target);
   EXPECT_EQ(mList, sCalls[0].list);
   EXPECT_EQ(b, sCalls[0].row);

   click(loose); // highlights but cannot be selected by a click
   EXPECT_EQ(b, mList->getSelectedObject());
   EXPECT_EQ(1u, sCalls.size());

   mList->selectRow(nullptr); // none: nothing selected, still reported
   EXPECT_EQ(nullptr, mList->getSelectedObject());
   EXPECT_EQ(2u, sCalls.size());
}

TEST_F(RowListTest, RemovingDeletesOnlyRowsOfTheListAndLeavesNoSelection)
{
   GuiExListObject* a = row(20);
   GuiExListObject* b = row(30);
   mList->addRow(a);
   mList->addRow(b);
   mList->selectRow(a);
   SimObjectPtr<GuiExListObject> gone = a;
   mList->removeRow(a);
   EXPECT_FALSE(gone);
   EXPECT_EQ(nullptr, mList->getSelectedObject());
   EXPECT_EQ("0,0", positions({b})[0]);
   EXPECT_EQ(30, mList->getExtent().y);

   GuiExListObject* stranger = row(10);
   mList->removeRow(stranger); // not in the list: only a new layout
   EXPECT_TRUE(stranger->isProperlyAdded());
   stranger->deleteObject();

   b->deleteObject(); // deleted from outside: the list forgets it
   mList->layout();
   EXPECT_TRUE(mList->getRows().empty());
   EXPECT_EQ(0, mList->getExtent().y);
}

TEST_F(RowListTest, RowsShadeSelectionAndHoverBeforeTheirChildren)
{
   GuiExListObject* a = row(20);
   mList->addRow(a);
   moveTo(700, 500); // away
   render("List");
   mDevice->clearLog();
   a->onRender(a->localToGlobalCoord(Point2I(0, 0)), RectI(0, 0, 800, 600));
   EXPECT_TRUE(shapes().empty());

   mList->selectRow(a);
   const Point2I middle = a->localToGlobalCoord(Point2I(10, 10));
   moveTo(middle.x, middle.y);
   mDevice->clearLog();
   a->onRender(a->localToGlobalCoord(Point2I(0, 0)), RectI(0, 0, 800, 600));
   // selected (alpha 0.3) then under the cursor (0.1)
   EXPECT_EQ((std::vector<std::string>{"127 127 127 76: 0,0 150,20", "127 127 127 25: 0,0 150,20"}),
             shapes());
}

TEST(ScrollPaneTest, PaneStacksSectionsAndFollowsTheirHeights)
{
   // Three sections of 100, 29 and 60: at 0, 100 and 129, the pane 189 high.
   auto* pane = new GuiExScrollDummy;
   ASSERT_TRUE(pane->registerObject());
   pane->setExtent(Point2I(50, 0));
   std::vector<GuiControl*> sections;
   for (S32 height : {100, 29, 60})
   {
      auto* section = new GuiControl;
      ASSERT_TRUE(section->registerObject());
      section->setExtent(Point2I(50, height));
      pane->addObject(section);
      sections.push_back(section);
   }
   auto ys = [&] {
      std::vector<S32> out;
      for (GuiControl* s : sections)
         out.push_back(s->getPosition().y);
      return out;
   };
   EXPECT_EQ((std::vector<S32>{0, 100, 129}), ys());
   EXPECT_EQ(189, pane->getExtent().y);

   sections[0]->setExtent(Point2I(50, 29)); // collapsed
   EXPECT_EQ((std::vector<S32>{0, 29, 58}), ys());
   EXPECT_EQ(118, pane->getExtent().y);

   // removal shrinks the pane but leaves a gap until the next restack
   sections[1]->deleteObject();
   sections.erase(sections.begin() + 1);
   EXPECT_EQ((std::vector<S32>{0, 58}), ys());
   EXPECT_EQ(89, pane->getExtent().y);
   pane->restack();
   EXPECT_EQ((std::vector<S32>{0, 29}), ys());
   pane->deleteObject();
}
