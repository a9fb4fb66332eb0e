// The resizable tab book (adding, removing, selecting, hiding, scrolling
// the row, the tab buttons' size and the close button) and the bitmap tab
// book (selection, stepping with hidden tabs, layout, clearing).
#include "kitTestSupport.h"

#include "stormgild/gui/kit/guiBitmapTabbook.h"
#include "stormgild/gui/kit/guiResizableTabbook.h"

#include <cstring>

using namespace Thaumarchs;

namespace
{
class KitTabBookTest : public KitTest
{
protected:
   GuiResizableTabbook* makeResizable(const char* names)
   {
      add("new GuiResizableTabbook(Book) { Position = \"0 0\"; Extent = \"400 300\";"
          "  TabLeftBitmap = \"art/tab_l\"; TabMiddleBitmap = \"art/tab_m\";"
          "  TabRightBitmap = \"art/tab_r\"; CloseButtonBitmap = \"art/close\";"
          "  TabTextProfile = gui_profile_small_ml_text; }");
      auto* book = find<GuiResizableTabbook>("Book");
      for (const char* name = names; *name; ++name)
         book->addTab(std::string(1, *name), false, false, 0.0f, false);
      return book;
   }
   static std::string order(GuiResizableTabbook* book)
   {
      std::string names;
      for (const auto& tab : book->getTabs())
         names += tab.name;
      return names;
   }
   // The names of the tabs whose button is latched and page visible.
   static std::string selected(GuiResizableTabbook* book)
   {
      std::string names;
      for (const auto& tab : book->getTabs())
         if (tab.button->isPressed() && tab.page->isVisible())
            names += tab.name;
         else
            EXPECT_FALSE(tab.button->isPressed() || tab.page->isVisible()) << tab.name;
      return names;
   }
   static std::string drawnTabs(GuiResizableTabbook* book)
   {
      std::string names;
      for (const auto& tab : book->getTabs())
         if (tab.button->isVisible())
            names += tab.name;
      return names;
   }
   void draw() { mCanvas->drawFrame(false); }

   static std::string selected(GuiBitmapTabbook* book)
   {
      std::string names;
      for (auto& tab : book->getTabs())
         if (tab.button->isPressed())
            names += tab.name;
      return names;
   }
};
} // namespace

TEST_F(KitTabBookTest, AddingSelectsTheNewTabAndRemovingMovesTheLastIntoItsPlace)
{
   GuiResizableTabbook* book = makeResizable("ABC");
   EXPECT_EQ("C", selected(book));
   book->selectTab("nope");
   EXPECT_EQ("C", selected(book));
   book->selectTab("A");
   EXPECT_EQ("A", selected(book));
   SimObjectPtr<GuiResizableButton> button = book->getTabs()[0].button;
   SimObjectPtr<GuiResizableBox> page = book->getTabs()[0].page;
   EXPECT_EQ("1", eval("return Book.removeTab(A);"));
   EXPECT_EQ("CB", order(book));
   EXPECT_EQ("C", selected(book));
   EXPECT_FALSE(button); // removed tabs leave nothing behind
   EXPECT_FALSE(page);
   EXPECT_EQ("0", eval("return Book.removeTab(A);"));
   eval("Book.delete();");

   book = makeResizable("ABC");
   book->selectTab("A");
   book->removeTab("B");
   EXPECT_EQ("AC", order(book));
   EXPECT_EQ("A", selected(book));
   // Pages sit under the tab buttons (as high as a new tab, 30) and take
   // the rest of the book.
   const GuiResizableBox* first = book->getTabPage("A");
   EXPECT_EQ(Point2I(400, 300 - 30), first->getExtent());
   EXPECT_EQ(Point2I(0, 30), first->getPosition());
   auto* control = new GuiControl;
   ASSERT_TRUE(control->registerObject());
   book->addGuiControl("nope", control);
   EXPECT_EQ(nullptr, control->getParent());
   eval(std::string("Book.addGuiControl(C, ") + control->getIdString() + ");");
   EXPECT_EQ(book->getTabPage("C"), control->getParent());
}

TEST_F(KitTabBookTest, HidingATabMovesTheSelectionToTheFirstShownAndEmptiesTheRow)
{
   GuiResizableTabbook* book = makeResizable("ABC");
   draw();
   book->getScrollButton(true)->mClickCount = 1;
   book->hideTab("A"); // not the selected one: still moves the selection
   EXPECT_EQ("B", selected(book));
   EXPECT_EQ(0, book->getScrollButton(true)->mClickCount);
   draw();
   EXPECT_EQ("BC", drawnTabs(book));
   book->hideTab("B");
   book->hideTab("C"); // every tab hidden: the selection stays
   EXPECT_EQ("C", selected(book));
   draw();
   EXPECT_EQ("", drawnTabs(book));
   book->showTab("A");
   draw();
   EXPECT_EQ("A", drawnTabs(book));
}

TEST_F(KitTabBookTest, TheRowScrollsWithWrapAndReportsTheWidthOfThePlacedTabs)
{
   GuiResizableTabbook* book = makeResizable("ABC");
   EXPECT_EQ(0, book->getTabBarWidth());
   draw();
   draw(); // the tabs settle to their captions one frame after a change
   S32 sum = 0;
   for (const auto& tab : book->getTabs())
      sum += tab.button->getExtent().x;
   EXPECT_EQ(sum, book->getTabBarWidth());
   EXPECT_EQ(Point2I(9, 12), book->getTabs()[0].button->getPosition());
   EXPECT_EQ(Point2I(400 - 44, 10), book->getScrollButton(false)->getPosition());
   EXPECT_EQ(Point2I(400 - 26, 10), book->getScrollButton(true)->getPosition());
   // Left from the first tab: the last one is first in the row.
   book->getScrollButton(false)->mClickCount = 1;
   draw();
   EXPECT_EQ("C", drawnTabs(book));
   // Three right and one left between two draws: two on.
   book->getScrollButton(false)->mClickCount = 1;
   book->getScrollButton(true)->mClickCount = 3;
   draw();
   EXPECT_EQ("C", drawnTabs(book));
   book->getScrollButton(true)->mClickCount = 2;
   draw();
   EXPECT_EQ("BC", drawnTabs(book));
}

TEST_F(KitTabBookTest, ASelectedClosableTabMakesRoomForItsCloseButton)
{
   GuiResizableTabbook* book = makeResizable("");
   book->addTab("T", true, true, 50.0f, false);
   book->addTab("U", false, false, 0.0f, false);
   book->selectTab("T");
   draw();
   draw();
   GuiResizableButton* tab = book->getTabs()[0].button;
   EXPECT_EQ(Point2I(104, 24), tab->getExtent());
   GuiControl* caption = tab->getChild(1);
   GuiControl* close = tab->getChild(2);
   ASSERT_TRUE(caption && close);
   EXPECT_EQ(Point2I(72, 4), close->getPosition());
   EXPECT_TRUE(close->isVisible());
   EXPECT_EQ(11, caption->getPosition().x);
   book->selectTab("U");
   draw();
   draw();
   EXPECT_EQ(Point2I(72, 24), tab->getExtent());
   EXPECT_FALSE(close->isVisible());
   EXPECT_EQ(11, caption->getPosition().x);

   // A click on a selected tab unlatches it and the book selects it again.
   book->selectTab("T");
   draw();
   draw();
   const Point2I on = tab->localToGlobalCoord(Point2I(4, 4));
   moveTo(on.x, on.y);
   mouseButton(KEY_BUTTON0, true);
   mouseButton(KEY_BUTTON0, false);
   EXPECT_EQ("T", selected(book));
   // The close button's release removes the tab.
   SimObjectPtr<GuiResizableButton> held = tab;
   const Point2I x = close->localToGlobalCoord(Point2I(4, 4));
   moveTo(x.x, x.y);
   mouseButton(KEY_BUTTON0, true);
   mouseButton(KEY_BUTTON0, false);
   EXPECT_FALSE(held);
   EXPECT_EQ("U", order(book));
   EXPECT_EQ("U", selected(book));
}

TEST_F(KitTabBookTest, TheBitmapBookSelectsTheFirstTabAndClicksSelectTheirTab)
{
   add("new GuiBitmapTabbook(Pics) { Extent = \"300 200\"; }");
   auto* book = find<GuiBitmapTabbook>("Pics");
   book->mTabRowOrigin = Point2I(10, 4);
   book->addTab("A", "art/kb", Point2I(40, 20));
   book->getTabs().back().gap = 0;
   book->addTab("B", "art/kb", Point2I(50, 30));
   book->getTabs().back().gap = 6;
   book->layoutTabs();
   EXPECT_EQ("A", selected(book));
   EXPECT_EQ(Point2I(10, 4), book->getTabs()[0].button->getPosition());
   EXPECT_EQ(Point2I(56, 4), book->getTabs()[1].button->getPosition());
   EXPECT_EQ(Point2I(0, 30), book->getTabs()[1].page->getPosition());
   EXPECT_EQ(Point2I(300, 170), book->getTabs()[1].page->getExtent());

   // Clicking the selected tab's button changes nothing: its animation stays.
   book->getTabs()[0].button->startAnimationOnce("NoSuchAnimationProfile", -1);
   book->getTabs()[0].button->onAction();
   EXPECT_TRUE(book->getTabs()[0].button->getAnimation());
   const Point2I on = book->getTabs()[1].button->localToGlobalCoord(Point2I(3, 3));
   moveTo(on.x, on.y);
   mouseButton(KEY_BUTTON0, true);
   mouseButton(KEY_BUTTON0, false);
   EXPECT_EQ("B", selected(book));
   EXPECT_EQ(1, book->getSelectedIndex());

   // Two tabs of one name: both selected; controls end on the last page.
   book->addTab("B", "art/kb", Point2I(10, 10));
   book->selectTab("B");
   EXPECT_EQ("BB", selected(book));
   auto* control = new GuiControl;
   ASSERT_TRUE(control->registerObject());
   book->addControlToTab("B", control);
   EXPECT_EQ(book->getTabs()[2].page.getObject(), control->getParent());
}

TEST_F(KitTabBookTest, SteppingWrapsSkipsHiddenTabsAndStopsWhenAllAreHidden)
{
   add("new GuiBitmapTabbook(Pics) { Extent = \"300 200\"; }");
   auto* book = find<GuiBitmapTabbook>("Pics");
   for (const char* name : {"A", "B", "C", "D"})
      book->addTab(name, "art/kb", Point2I(20, 20));
   const struct
   {
      const char* select;
      const char* hidden;
      bool forward;
      const char* expected;
   } cases[] = {
       {"D", "", true, "A"},   {"A", "", false, "D"},  {"B", "C", true, "D"},
       {"A", "D", false, "C"}, {"D", "AB", true, "C"}, {"B", "", true, "C"},
   };
   for (const auto& c : cases)
   {
      for (const char* name : {"A", "B", "C", "D"})
         book->setTabVisible(name, !std::strchr(c.hidden, *name));
      book->selectTab(c.select);
      if (c.forward)
         eval("Pics.selectNext();");
      else
         eval("Pics.selectPrevious();");
      EXPECT_EQ(c.expected, selected(book)) << c.select << " " << c.hidden;
   }
   // Every button hidden: one turn, then the search gives up.
   for (const char* name : {"A", "B", "C", "D"})
      book->setTabVisible(name, false);
   book->selectTab("B");
   book->selectNext();
   EXPECT_EQ("C", selected(book));
   // No latched button: nothing happens.
   book->selectTab("none");
   book->selectPrevious();
   EXPECT_EQ("", selected(book));

   SimObjectPtr<GuiControl> page = book->getTabs()[0].page.getObject();
   book->clearTabs();
   EXPECT_TRUE(book->getTabs().empty());
   EXPECT_FALSE(page);
}
