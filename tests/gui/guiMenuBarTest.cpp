// The menu bar through the canvas: script look-ups and their errors, check
// groups, the layout of the titles, opening, choosing and closing menus,
// switching between them, submenus, the hover report, accelerators and
// callbacks that delete the bar. The fixed font makes every character 7
// pixels wide and 14 high.
#include "guiTestSupport.h"

#include "gui/editor/guiMenuBar.h"
#include "platform/event.h"
#include "platform/iTickable.h"
#include "platform/platformInput.h"

#include <algorithm>

namespace
{
// Each test builds its own bar with makeBar, drives it with mouse, keys or ticks, and reads what
// the scripts heard through log(). As log() also empties $Log, an expectation covers just the
// events since the previous call.
class MenuBarTest : public GuiDataTest
{
protected:
   // The fixed font goes in before the profile that names it. Fill, border and text get different
   // colours (9, 8, 1 and 2), so a recorded shape can be told by its colour; the catcher test
   // counts fills of 9,9,9.
   void SetUp() override
   {
      GuiDataTest::SetUp();
      installFixedFont(14);
      eval("new GuiControlProfile(GuiDefaultProfile) { modal = true; fontType = \"Fixed\";"
           "  fontSize = 14; canKeyFocus = true; opaque = true; fillColor = \"9 9 9 255\";"
           "  borderColor = \"8 8 8 255\"; fontColor = \"1 1 1 255\"; fontColorHL = \"2 2 2 255\"; };"
           "$Log = \"\";");
      defineCallbacks();
   }

   // The callbacks log what they hear into $Log.
   static void defineCallbacks()
   {
      // Kept apart from SetUp because the last test replaces one callback per case and calls this
      // again to restore the others. Entries end in ";", so one string shows both what was called
      // and in which order.
      eval("function Bar::onMenuSelect(%this, %id, %text) { $Log = $Log @ \"menu \" @ %id @ \" \" @ %text @ \";\"; }"
           "function Bar::onMenuItemSelect(%this, %menuId, %menu, %id, %text)"
           "{ $Log = $Log @ \"item \" @ %menuId @ \" \" @ %menu @ \" \" @ %id @ \" \" @ %text @ \";\"; }"
           "function Bar::onSubmenuSelect(%this, %id, %text) { $Log = $Log @ \"sub \" @ %id @ \" \" @ %text @ \";\"; }"
           "function Bar::onMouseInMenu(%this, %in) { $Log = $Log @ \"in \" @ %in @ \";\"; }");
   }

   // A page with the bar at y (20 high, padding 5) and the menus File (1:
   // Open, a separator, Save with ctrl s, Recent with two submenu items),
   // Edit (2: Undo with ctrl z) and Hidden (3: an invisible item).
   GuiMenuBar* makeBar(S32 y = 0)
   {
      // The order matters: Recent must be given its submenu state before addSubmenuItem, which
      // reports an error for an item without a submenu. Edit's item is added through the id "2"
      // instead of the text, so building the bar also uses that kind of look-up.
      eval("new GuiControl(Page) { extent = \"800 600\";"
           "  new GuiMenuBar(Bar) { position = \"0 " + std::to_string(y) + "\"; extent = \"800 20\";"
           "    Padding = 5; }; };"
           "Bar.addMenu(\"File\", 1); Bar.addMenu(\"Edit\", 2); Bar.addMenu(\"Hidden\", 3);"
           "Bar.addMenuItem(\"File\", \"Open\", 10);"
           "Bar.addMenuItem(\"File\", \"-\", 0);"
           "Bar.addMenuItem(\"File\", \"Save\", 11, \"ctrl s\");"
           "Bar.addMenuItem(\"File\", \"Recent\", 12);"
           "Bar.setMenuItemSubmenuState(\"File\", \"Recent\", true);"
           "Bar.addSubmenuItem(\"File\", \"Recent\", \"glade\", 20);"
           "Bar.addSubmenuItem(\"File\", \"Recent\", \"isle\", 21);"
           "Bar.addMenuItem(\"2\", \"Undo\", 30, \"ctrl z\");"
           "Bar.addMenuItem(\"Hidden\", \"Gone\", 40);"
           "Bar.setMenuItemVisible(\"Hidden\", \"Gone\", false);"
           "Canvas.setContent(Page);");
      mCanvas->drawFrame(false); // lays the titles out
      return find<GuiMenuBar>("Bar");
   }

   // Reading empties the log, so a second call with no event in between returns "". Call it once
   // per step and compare the whole string.
   static std::string log()
   {
      const std::string logged = eval("return $Log;");
      eval("$Log = \"\";");
      return logged;
   }

   // A full press and release at a screen point. The clock is put one second on first, so that a
   // click is well apart in time from the one before it.
   void click(S32 x, S32 y)
   {
      Platform::advanceTime(1000);
      moveTo(x, y);
      mouseButton(KEY_BUTTON0, true);
      mouseButton(KEY_BUTTON0, false);
   }

   // The open list's row r, middle, on the screen.
   static Point2I rowPoint(GuiMenuTextListCtrl* list, S32 r)
   {
      // Works only for an open list, since its place on the screen is needed. With rows 17 high,
      // row 2 gives the list point (10, 39), which is then converted to screen coordinates.
      return list->localToGlobalCoord(Point2I(10, r * list->getCellSize().y + 5));
   }

   // A row's text is made of columns, and the item's text is column 1. A null list yields an empty
   // vector, so a menu that failed to open shows up as a plain mismatch.
   static std::vector<std::string> rowTexts(GuiMenuTextListCtrl* list)
   {
      std::vector<std::string> texts;
      for (U32 i = 0; list && i < list->rowCount(); ++i)
         texts.emplace_back(GuiTextListCtrl::columnText(list->getRow(S32(i))->text, 1));
      return texts;
   }
};
} // namespace

// Look-ups are compared by address with the bar's own entries, so finding a different entry of
// equal text would fail. Case is ignored: "fILE" finds File and "save" finds Save.
TEST_F(MenuBarTest, LookUpsTakeIdsOrTextsAndReportWhatTheyCannotFind)
{
   GuiMenuBar* bar = makeBar();
   ASSERT_NE(nullptr, bar);
   EXPECT_EQ(bar->getMenus()[0].get(), bar->findMenu("1"));
   EXPECT_EQ(bar->getMenus()[0].get(), bar->findMenu("fILE"));
   EXPECT_EQ(nullptr, bar->findMenu("7"));
   GuiMenuBar::Menu* file = bar->findMenu("File");
   // Asserted rather than expected, because the lines below index the items up to 2 and a shorter
   // list would be read past its end.
   ASSERT_EQ(4u, file->items.size());
   EXPECT_EQ(file->items[2].get(), bar->findMenuItem(file, "11"));
   EXPECT_EQ(file->items[2].get(), bar->findMenuItem(file, "save"));
   // A separator is a disabled item.
   EXPECT_FALSE(file->items[1]->enabled);
   EXPECT_TRUE(file->items[0]->enabled);

   // A refused call and the one error it must report.
   struct Case
   {
      const char* script;
      const char* error;
   };
   // A look-up such as "11" is taken as an id, which a text beginning with a digit could be
   // confused with; adding and renaming both refuse such texts. The other cases name a missing
   // menu or item, or use Open, which has no submenu, as a parent.
   const Case cases[] = {
       {"Bar.addMenu(\"3D\", 9);",
        "Cannot add menu 3D (id = 9).  First character of a menu's text cannot be a digit."},
       {"Bar.addMenuItem(\"File\", \"2nd\", 9);",
        "Cannot add menu item 2nd (id = 9).  First character of a menu item's text cannot be a digit."},
       {"Bar.addMenuItem(\"Nope\", \"Item\", 9);", "Cannot find menu Nope for addMenuItem."},
       {"Bar.setMenuItemEnable(\"File\", \"Nope\", false);",
        "Cannot find menu item Nope for setMenuItemEnable."},
       {"Bar.setMenuText(\"File\", \"1st\");",
        "Cannot name menu File to 1st.  First character of a menu's text cannot be a digit."},
       {"Bar.setMenuItemText(\"File\", \"Open\", \"0pen\");",
        "Cannot name menu item Open to 0pen.  First character of a menu item's text cannot be a digit."},
       {"Bar.addSubmenuItem(\"File\", \"Open\", \"x\", 9);",
        "GuiMenuBar::addSubmenuItem: Attempting to add menuitem 'x' to an invalid submenu"},
       {"Bar.setMenuItemSubmenuState(\"File\", \"Nope\", true);",
        "Cannot find menuitem Nope for setMenuItemSubmenuState."},
       {"Bar.setSubmenuItemChecked(\"File\", \"Recent\", \"nope\", true);",
        "Cannot find submenu item nope for setSubmenuItemChecked."},
       {"Bar.clearSubmenuItems(\"File\", \"Open\");",
        "GuiMenuBar::clearSubmenuItems: Attempting to clear an invalid submenu"},
   };
   for (const Case& c : cases)
   {
      // A new capture for each case, so that the comparison with a one-element vector also fails
      // if a call reports a second error or repeats an earlier one.
      ConsoleCapture console;
      eval(c.script);
      EXPECT_EQ((std::vector<std::string>{c.error}), console.errors()) << c.script;
   }
   // Nothing was added or renamed by the refused calls.
   EXPECT_EQ(3u, bar->getMenus().size());
   EXPECT_EQ(4u, file->items.size());
   EXPECT_EQ("File", file->text);
   EXPECT_EQ("Open", file->items[0]->text);

   // removeMenu leaves the title without items; clearMenus removes the titles.
   eval("Bar.removeMenu(\"Edit\");");
   EXPECT_EQ(3u, bar->getMenus().size());
   EXPECT_TRUE(bar->findMenu("Edit")->items.empty());
   eval("Bar.clearMenus();");
   EXPECT_TRUE(bar->getMenus().empty());
}

// The last argument of addMenuItem puts Near and Far into group 1. Grid is given no group, so it
// has to keep its mark while the other two exchange theirs.
TEST_F(MenuBarTest, CheckingAnItemOfAGroupUnchecksTheOtherOnlyInItsGroup)
{
   GuiMenuBar* bar = makeBar();
   eval("Bar.setCheckmarkBitmapIndex(4);"
        "Bar.addMenuItem(\"Edit\", \"Near\", 31, \"\", 1); Bar.addMenuItem(\"Edit\", \"Far\", 32, \"\", 1);"
        "Bar.addMenuItem(\"Edit\", \"Grid\", 33);"
        "Bar.setMenuItemChecked(\"Edit\", \"Grid\", true);"
        "Bar.setMenuItemChecked(\"Edit\", \"Near\", true);");
   GuiMenuBar::Menu* edit = bar->findMenu("Edit");
   // Gives one number per item in the order Undo, Near, Far, Grid: 4, the bitmap index set above,
   // for a checked item and -1 for an unchecked one.
   auto marks = [&] {
      std::string m;
      for (const auto& item : edit->items)
         m += std::to_string(item->bitmapIndex) + " ";
      return m;
   };
   EXPECT_EQ("-1 4 -1 4 ", marks());
   eval("Bar.setMenuItemChecked(\"Edit\", \"Far\", true);");
   // Checking Far took the mark from Near, while Grid, checked earlier, still has its 4.
   EXPECT_EQ("-1 -1 4 4 ", marks());
   eval("Bar.setMenuItemChecked(\"Edit\", \"Grid\", false);");
   EXPECT_EQ("-1 -1 4 -1 ", marks());
   // Submenu items the same way within their submenu (ids, as the parent's argument is one).
   eval("Bar.setSubmenuItemChecked(\"File\", \"12\", \"21\", true);");
   // "12" is Recent, the fourth item of File, and "21" is isle, its second submenu item, hence the
   // indexes 3 and 1.
   EXPECT_EQ(4, bar->findMenu("File")->items[3]->submenuItems[1]->bitmapIndex);
}

// Bounds are relative to the bar. They are read after a frame has been drawn, as the titles are
// laid out while drawing.
TEST_F(MenuBarTest, TitlesLieSideBySideFromThePaddingAndHiddenMenusTakeNoRoom)
{
   GuiMenuBar* bar = makeBar();
   eval("Bar.setMenuVisible(\"Edit\", false);");
   mCanvas->drawFrame(false);
   const auto& menus = bar->getMenus();
   // Text width + 2 x the horizontal margin 6; the bar's height - 2 x the vertical margin 1.
   EXPECT_EQ(RectI(5, 0, 4 * 7 + 12, 18), menus[0]->bounds);
   // File is 4 x 7 + 12 = 40 wide from x 5, so Hidden starts at 45, exactly where Edit would have
   // been, and is 6 x 7 + 12 = 54 wide.
   EXPECT_EQ(RectI(5 + 40, 0, 6 * 7 + 12, 18), menus[2]->bounds);
   eval("Bar.setMenuMargins(2, 3, 0); Bar.setMenuVisible(\"Edit\", true);");
   mCanvas->drawFrame(false);
   // With a horizontal margin of 2 and a vertical one of 3, File is 28 + 4 = 32 wide and 20 - 6 =
   // 14 high. Edit, visible again, follows at 5 + 32 = 37.
   EXPECT_EQ(RectI(5, 0, 4 * 7 + 4, 14), menus[0]->bounds);
   EXPECT_EQ(RectI(5 + 32, 0, 4 * 7 + 4, 14), menus[1]->bounds);
}

// Opens File three times and closes it in three ways: by the separator, by an ordinary row and by
// a press elsewhere. The log is read after each step, so "menu 1 File;" is expected once per
// opening.
TEST_F(MenuBarTest, AClickOpensTheMenuBelowItsTitleAndARowIsChosen)
{
   GuiMenuBar* bar = makeBar();
   // File's title covers x 5 to 44 and y 0 to 17 in this layout, so (10, 10) lies on it. Other
   // tests open the menu with the same point.
   click(10, 10);
   EXPECT_EQ("menu 1 File;", log());
   GuiMenuTextListCtrl* list = bar->getOpenList();
   ASSERT_NE(nullptr, list);
   EXPECT_EQ((std::vector<std::string>{"Open", "-", "Save", "Recent"}), rowTexts(list));
   // Widest text 6 and accelerator 6 characters, no pictures: 42 + 42 + 6 wide, 17 high.
   EXPECT_EQ(Point2I(90, 17), list->getCellSize());
   GuiControl* frame = bar->getOpenFrame();
   ASSERT_NE(nullptr, frame);
   // The frame hangs from the title's lower left corner: x 5, and y 18 because the title is 18
   // high.
   EXPECT_EQ(Point2I(5, 18), frame->getPosition());
   // A border of 3 pixels on every side: four rows of 90 x 17 make a list of 90 x 68 and a frame
   // of 96 x 74.
   EXPECT_EQ(list->getExtent() + Point2I(6, 6), frame->getExtent());
   EXPECT_EQ(Point2I(3, 3), list->getPosition());
   EXPECT_FALSE(list->isEntryActive(1)) << "the separator";

   // The separator chooses nothing but closes the menu.
   const Point2I separator = rowPoint(list, 1);
   click(separator.x, separator.y);
   // Empty because the opening was already read above; a chosen separator would have added an
   // "item" entry.
   EXPECT_EQ("", log());
   EXPECT_EQ(nullptr, bar->getOpenList());
   EXPECT_EQ(nullptr, bar->getMouseDownMenu());

   click(10, 10);
   // Closing the menu ended the earlier list, so the pointer has to be fetched again after
   // reopening.
   list = bar->getOpenList();
   ASSERT_NE(nullptr, list);
   const Point2I save = rowPoint(list, 2);
   click(save.x, save.y);
   EXPECT_EQ("menu 1 File;item 1 File 11 Save;", log());
   EXPECT_EQ(nullptr, bar->getOpenList());

   // A press beside the menu closes it choosing nothing.
   click(10, 10);
   // Far outside the frame, which ends at x 100 and y 91.
   click(600, 400);
   EXPECT_EQ("menu 1 File;", log());
   EXPECT_EQ(nullptr, bar->getOpenList());
   EXPECT_EQ(Sim::findObject("Page"), mCanvas->getContent());
}

// The bar lies on the bottom edge of the 600 high canvas, so a list below the title has no room.
TEST_F(MenuBarTest, AMenuOfHiddenItemsOpensNothingAndOneNearTheBottomOpensAbove)
{
   GuiMenuBar* bar = makeBar(580);
   // File and Edit are 40 wide each, so Hidden starts at 85 and the click goes to x 90.
   const S32 hiddenX = bar->getMenus()[2]->bounds.point.x + 5;
   click(hiddenX, 590);
   // The script is told of the press even though no item is visible. Afterwards no menu may count
   // as pressed, or the bar would act as if one were open.
   EXPECT_EQ("menu 3 Hidden;", log());
   EXPECT_EQ(nullptr, bar->getOpenList());
   EXPECT_EQ(nullptr, bar->getMouseDownMenu());

   click(10, 590);
   GuiControl* frame = bar->getOpenFrame();
   ASSERT_NE(nullptr, frame);
   // Below the title, the 74 high frame would run from 598 to 672, past the canvas edge at 600. It
   // is placed at 580 - 74 = 506 instead.
   EXPECT_EQ(580 - frame->getExtent().y, frame->getPosition().y) << "ends at the title's top";
}

// Once a menu is open, moving is enough to switch: no button is pressed for Edit, yet onMenuSelect
// is called as for a click, and both the list and the pressed menu change.
TEST_F(MenuBarTest, MovingOverAnotherTitleSwitchesTheOpenMenu)
{
   GuiMenuBar* bar = makeBar();
   click(10, 10);
   EXPECT_EQ("menu 1 File;", log());
   moveTo(bar->getMenus()[1]->bounds.point.x + 5, 10);
   EXPECT_EQ("menu 2 Edit;", log());
   ASSERT_NE(nullptr, bar->getOpenList());
   EXPECT_EQ((std::vector<std::string>{"Undo"}), rowTexts(bar->getOpenList()));
   EXPECT_EQ(bar->getMenus()[1].get(), bar->getMouseDownMenu());
   // Escape closes it choosing nothing.
   key(KEY_ESCAPE);
   EXPECT_EQ("", log());
   EXPECT_EQ(nullptr, bar->getOpenList());
}

// Covers a submenu's whole course: opened by hovering, closed by hovering another row, opened
// again and chosen from.
TEST_F(MenuBarTest, HoveringARowWithASubmenuOpensItBesideTheRowAndItsRowsAreChosen)
{
   GuiMenuBar* bar = makeBar();
   click(10, 10);
   GuiMenuTextListCtrl* list = bar->getOpenList();
   ASSERT_NE(nullptr, list);
   const Point2I recent = rowPoint(list, 3);
   moveTo(recent.x, recent.y);
   EXPECT_EQ("menu 1 File;sub 12 Recent;", log());
   GuiMenuTextListCtrl* sub = bar->getOpenSubmenuList();
   ASSERT_NE(nullptr, sub);
   EXPECT_EQ((std::vector<std::string>{"glade", "isle"}), rowTexts(sub));
   const Point2I listAt = list->localToGlobalCoord(Point2I(0, 0));
   // The list lies at (8, 21): the frame's (5, 18) plus its border of 3. The submenu's frame
   // starts at the list's right edge, 8 + 90 = 98, and 6 pixels above row 3, at 21 + 51 - 6 = 66.
   EXPECT_EQ(Point2I(listAt.x + list->getExtent().x, 3 * list->getCellSize().y + listAt.y - 6),
             sub->getParent()->getPosition());
   // The main list stays usable beside it: hovering Open closes the submenu.
   const Point2I open = rowPoint(list, 0);
   moveTo(open.x, open.y);
   EXPECT_EQ(nullptr, bar->getOpenSubmenuList());
   moveTo(recent.x, recent.y);
   // Reopening tells onSubmenuSelect again, but not onMenuSelect, as the File menu stayed open all
   // along.
   EXPECT_EQ("sub 12 Recent;", log());
   // The first submenu list was closed, so its pointer must not be used any more.
   sub = bar->getOpenSubmenuList();
   ASSERT_NE(nullptr, sub);
   const Point2I isle = rowPoint(sub, 1);
   click(isle.x, isle.y);
   // A submenu item is reported with the id and text of its menu, 1 File, followed by its own; the
   // parent item Recent does not appear.
   EXPECT_EQ("item 1 File 21 isle;", log());
   EXPECT_EQ(nullptr, bar->getOpenSubmenuList());
   EXPECT_EQ(nullptr, bar->getOpenList());
}

// Calls tick() directly, so the number of ticks is exact and does not depend on time passing.
TEST_F(MenuBarTest, RestingOverTheTitlesForThirtyTicksIsToldOnceAndLeavingAfterwards)
{
   GuiMenuBar* bar = makeBar();
   moveTo(10, 10);
   // One tick short of the threshold: nothing may be told yet, and the single tick after the loop
   // must trigger the report.
   for (S32 i = 0; i < GuiMenuBar::HoverThreshold - 1; ++i)
      bar->tick();
   EXPECT_EQ("", log());
   bar->tick();
   EXPECT_EQ("in 1;", log());
   for (S32 i = 0; i < 40; ++i)
      bar->tick();
   EXPECT_EQ("", log());
   moveTo(400, 300);
   EXPECT_EQ("in 0;", log());
   // Leaving earlier tells nothing.
   moveTo(10, 10);
   // Ten ticks stay below the threshold. This also shows that the count starts anew on entry:
   // carried over from the first visit, it would already be past the threshold.
   for (S32 i = 0; i < 10; ++i)
      bar->tick();
   moveTo(400, 300);
   EXPECT_EQ("", log());
}

// No menu is opened by hand here. The owning menu is told first through onMenuSelect, then the
// item, so a script can still bring the item up to date in between.
TEST_F(MenuBarTest, AnAcceleratorSelectsItsMenuThenChoosesItsItem)
{
   makeBar();
   // The letter's distance from 'a' is added to KEY_A: 25 for z, 18 for s.
   EXPECT_TRUE(key(KEY_A + ('z' - 'a'), SI_MAKE, SI_LCTRL));
   EXPECT_EQ("menu 2 Edit;item 2 Edit 30 Undo;", log());
   key(KEY_A + ('s' - 'a'), SI_MAKE, SI_LCTRL);
   EXPECT_EQ("menu 1 File;item 1 File 11 Save;", log());
   // A disabled item's menu is told, the item not chosen.
   eval("Bar.setMenuItemEnable(\"File\", \"Save\", false);");
   key(KEY_A + ('s' - 'a'), SI_MAKE, SI_LCTRL);
   EXPECT_EQ("menu 1 File;", log());
}

TEST_F(MenuBarTest, TheSeparatorIsDrawnAsAGreyAndAWhiteLine)
{
   GuiMenuBar* bar = makeBar();
   click(10, 10);
   GuiMenuTextListCtrl* list = bar->getOpenList();
   ASSERT_NE(nullptr, list);
   // Cleared after the menu is open, so that the shapes searched below come from a single frame.
   mDevice->clearLog();
   mCanvas->drawFrame(false);
   // The separator is row 1. With the list at (8, 21) its top is y 38, and half a row, 17 / 2 = 8,
   // puts the grey line at y 46 from x 8 to 98.
   const Point2I row = list->localToGlobalCoord(Point2I(0, list->getCellSize().y));
   const S32 y = row.y + list->getCellSize().y / 2;
   const std::string grey = "line " + std::to_string(row.x) + "," + std::to_string(y) + "-" +
                            std::to_string(row.x + list->getCellSize().x) + "," + std::to_string(y) +
                            " 128,128,128";
   const std::vector<std::string> shapes = drawnShapes(*mDevice);
   const auto at = std::find(shapes.begin(), shapes.end(), grey);
   ASSERT_NE(shapes.end(), at) << ::testing::PrintToString(shapes);
   // The white line must directly follow the grey one. The check comes first because at + 1 is
   // dereferenced below.
   ASSERT_NE(shapes.end(), at + 1);
   EXPECT_NE(std::string::npos, (at + 1)->find(" 255,255,255")) << *(at + 1);
}

// The open menu's catcher spans the canvas with the bar's (opaque) profile:
// it draws nothing of its own, so the screen under the menu stays visible.
TEST_F(MenuBarTest, TheOpenMenusCatcherLeavesTheScreenVisible)
{
   GuiMenuBar* bar = makeBar();
   click(10, 10);
   ASSERT_NE(nullptr, bar->getOpenFrame());
   mDevice->clearLog();
   mCanvas->drawFrame(false);
   const std::vector<std::string> shapes = drawnShapes(*mDevice);
   // The page fills the canvas once; the frame is filled below the title.
   EXPECT_EQ(1, std::count(shapes.begin(), shapes.end(), "fill 0,0-799,599 9,9,9"))
       << ::testing::PrintToString(shapes);
   // The frame at (5, 18) measures 96 x 74, and the record gives the last pixel covered: 5 + 95 =
   // 100 and 18 + 73 = 91.
   EXPECT_EQ(1, std::count(shapes.begin(), shapes.end(), "fill 5,18-100,91 9,9,9"))
       << ::testing::PrintToString(shapes);
}

// Scripts answering the callbacks may delete the bar or change its menus;
// the bar stops there (the sanitizers report a use after free otherwise).
TEST_F(MenuBarTest, CallbacksThatDeleteTheBarOrItsMenusStopItCleanly)
{
   // clickRow decides what follows the click on the title: true clicks row 0, Open, to reach
   // onMenuItemSelect; false hovers row 3, Recent, to reach onSubmenuSelect.
   struct Case
   {
      const char* callback;
      const char* body;
      bool clickRow;
   };
   const Case cases[] = {
       {"onMenuSelect", "%this.delete();", false},
       {"onMenuSelect", "%this.clearMenus();", false},
       {"onMenuItemSelect", "%this.delete();", true},
       {"onMenuItemSelect", "%this.clearMenus();", true},
       {"onSubmenuSelect", "%this.clearMenuItems(\"File\");", false},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(std::string(c.callback) + " " + c.body);
      // Restores the callback that the previous case replaced; otherwise its deleting body would
      // run in this case too.
      defineCallbacks();
      GuiMenuBar* bar = makeBar();
      eval(std::string("function Bar::") + c.callback + "(%this, %a, %b, %c, %d) { " + c.body + " }");
      // This pointer becomes null when the bar is deleted, while bar would go on pointing at freed
      // memory. After the first click only held may be used.
      SimObjectPtr<GuiMenuBar> held = bar;
      click(10, 10);
      // The onMenuSelect cases have done their work in the click above, so there may be no bar or
      // no open list left to act on.
      if (held && held->getOpenList())
      {
         GuiMenuTextListCtrl* list = held->getOpenList();
         const Point2I target = rowPoint(list, c.clickRow ? 0 : 3);
         c.clickRow ? click(target.x, target.y) : moveTo(target.x, target.y);
      }
      // Drawing once more makes the canvas walk its controls, which would touch anything left
      // behind by the deleted bar or menu.
      mCanvas->drawFrame(false);
      EXPECT_EQ(Sim::findObject("Page"), mCanvas->getContent());
      // Removes the page and whatever is left of the bar, so the next makeBar can use the same
      // names.
      eval("Page.delete();");
   }
}
