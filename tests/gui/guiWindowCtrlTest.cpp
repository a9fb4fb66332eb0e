// GuiWindowCtrl: dragging and resizing inside the parent, the title
// buttons (minimize slots, maximize, close), the frame drawn from the
// bitmap array. GuiTabBookCtrl and GuiTabPageCtrl: pages added, selected
// and refused, the tab strip's hit test and drawing.
//
// The window fixture (tests/fixtures/gui/window.png) has 23 pieces of
// 6 x 6, piece i at x = 7 i: the title bar is 10 high, the resize zones 5
// deep, and with the default left justification the buttons line up from
// the right edge: close at W - 6, maximize at W - 14, minimize at W - 22.
#include "guiTestSupport.h"

#include "gfx/gfxVertexTypes.h"
#include "gui/containers/guiPaneCtrl.h"
#include "gui/containers/guiTabBookCtrl.h"
#include "gui/containers/guiWindowCtrl.h"

#include <cstdio>

namespace
{
class WindowTest : public GuiDataTest
{
protected:
   void SetUp() override
   {
      GuiDataTest::SetUp();
      ConsoleCapture quiet;
      eval("new GuiControlProfile(GuiDefaultProfile) { modal = true; };"
           "new GuiControlProfile(WindowProfile) { modal = true; bitmap = \"art/window\";"
           " fillColor = \"1 2 3 255\"; };"
           "new GuiControlProfile(ShortWindowProfile) { modal = true; bitmap = \"art/window22\"; };"
           "new GuiControl(Screen) { extent = \"640 480\"; };"
           "Canvas.setContent(Screen);");
   }

   // A window on the screen with its top-left corner at (x, y), 200 x 150.
   GuiWindowCtrl* addWindow(const char* name, S32 x, S32 y, const char* more = "")
   {
      char script[400];
      std::snprintf(script, sizeof(script),
                    "Screen.add(new GuiWindowCtrl(%s) { profile = WindowProfile;"
                    " position = \"%d %d\"; extent = \"200 150\"; %s });",
                    name, x, y, more);
      eval(script);
      return find<GuiWindowCtrl>(name);
   }

   // A press at one screen point and the release at another, the cursor
   // dragged between them.
   void dragFromTo(Point2I from, Point2I to)
   {
      moveTo(from.x, from.y);
      mouseButton(KEY_BUTTON0, true);
      moveTo(to.x, to.y);
      mouseButton(KEY_BUTTON0, false);
   }

   void clickAt(Point2I at) { dragFromTo(at, at); }

   // The screen point of a local point of a control.
   static Point2I at(GuiControl* control, S32 x, S32 y)
   {
      return control->localToGlobalCoord(Point2I(x, y));
   }
};

std::string windowRect(const RectI& r)
{
   return std::to_string(r.point.x) + " " + std::to_string(r.point.y) + " " +
          std::to_string(r.extent.x) + " " + std::to_string(r.extent.y);
}
} // namespace

TEST_F(WindowTest, TheArrayPlacesTheTitleBarAndButtons)
{
   GuiWindowCtrl* w = addWindow("W", 100, 100);
   ASSERT_TRUE(w);
   EXPECT_EQ(10, w->getTitleHeight());
   EXPECT_EQ("194 0 6 6", windowRect(w->getCloseButton()));
   EXPECT_EQ("186 0 6 6", windowRect(w->getMaximizeButton()));
   EXPECT_EQ("178 0 6 6", windowRect(w->getMinimizeButton()));
   // A right-justified title starts at the text offset and goes right.
   eval("WindowProfile.justify = \"right\"; WindowProfile.textOffset = \"3 2\"; W.resize(100, 100, 200, 150);");
   EXPECT_EQ("3 2 6 6", windowRect(w->getCloseButton()));
   EXPECT_EQ("11 2 6 6", windowRect(w->getMinimizeButton()));
   EXPECT_EQ("19 2 6 6", windowRect(w->getMaximizeButton()));
}

TEST_F(WindowTest, TwentyTwoPiecesFailTheWake)
{
   struct
   {
      const char* profile;
      bool kept;
   } cases[] = {{"WindowProfile", true}, {"ShortWindowProfile", false}};
   for (const auto& c : cases)
   {
      ConsoleCapture quiet;
      eval(std::string("Screen.add(new GuiWindowCtrl(W) { profile = ") + c.profile + "; });");
      EXPECT_EQ(c.kept, find("W") != nullptr) << c.profile;
      if (GuiControl* w = find("W"))
         w->deleteObject();
   }
}

TEST_F(WindowTest, ADraggedWindowStaysInsideItsParent)
{
   struct
   {
      Point2I delta;
      Point2I position;
   } cases[] = {
      {{50, 40}, {150, 140}},     {{-500, -30}, {0, 70}},   {{-90, -500}, {10, 0}},
      {{1000, 1000}, {440, 330}}, {{650, 10}, {440, 110}},
   };
   for (const auto& c : cases)
   {
      GuiWindowCtrl* w = addWindow("W", 100, 100);
      const Point2I grip = at(w, 40, 4); // on the title, clear of the buttons
      dragFromTo(grip, grip + c.delta);
      EXPECT_EQ(c.position, w->getPosition()) << c.delta.x << " " << c.delta.y;
      EXPECT_EQ(Point2I(200, 150), w->getExtent());
      w->deleteObject();
   }
}

TEST_F(WindowTest, ResizingStopsAtTheParentsSizeAndMinSize)
{
   // A window of 100 x 80 at (150, 100) on a desk of 300 x 200.
   struct
   {
      Point2I grip; // local
      Point2I delta;
      const char* more;
      Point2I extent;
   } cases[] = {
      {{98, 78}, {30, 20}, "", {130, 100}},
      {{98, 78}, {2000, 2000}, "", {300, 200}}, // the parent's size, not the room left
      {{98, 78}, {-1000, -1000}, "", {50, 50}},
      {{98, 78}, {-1000, -1000}, "minSize = \"80 60\";", {80, 60}},
      {{98, 40}, {30, 30}, "", {130, 80}}, // the right edge only
      {{40, 78}, {30, 30}, "", {100, 110}}, // the bottom edge only
      {{98, 78}, {30, 20}, "resizeWidth = false;", {100, 100}},
      {{50, 40}, {30, 20}, "", {100, 80}}, // inside: no resize
   };
   eval("Screen.add(new GuiControl(Desk) { extent = \"300 200\"; });");
   for (const auto& c : cases)
   {
      eval(std::string("Desk.add(new GuiWindowCtrl(W) { profile = WindowProfile;"
                       " position = \"150 100\"; extent = \"100 80\"; ") + c.more + " });");
      GuiWindowCtrl* w = find<GuiWindowCtrl>("W");
      const Point2I grip = at(w, c.grip.x, c.grip.y);
      dragFromTo(grip, grip + c.delta);
      EXPECT_EQ(c.extent, w->getExtent()) << c.more << " " << c.delta.x;
      EXPECT_EQ(Point2I(150, 100), w->getPosition());
      w->deleteObject();
   }
}

TEST_F(WindowTest, MinimizedWindowsTakeTheLowestFreeSlot)
{
   GuiWindowCtrl* windows[4] = {addWindow("W0", 0, 0), addWindow("W1", 220, 0),
                                addWindow("W2", 430, 0), addWindow("W3", 300, 300)};
   auto minimizeButton = [&](GuiWindowCtrl* w) {
      return at(w, w->getMinimizeButton().point.x + 2, 2);
   };
   for (S32 i = 0; i < 3; ++i)
      clickAt(minimizeButton(windows[i]));
   // Along the bottom: 480 - (title 10 + 2) - 2.
   EXPECT_EQ(Point2I(2, 466), windows[0]->getPosition());
   EXPECT_EQ(Point2I(102, 466), windows[1]->getPosition());
   EXPECT_EQ(Point2I(202, 466), windows[2]->getPosition());
   EXPECT_EQ(Point2I(98, 10), windows[1]->getExtent());
   S32 slot = -1;
   EXPECT_TRUE(windows[1]->isMinimized(slot));
   EXPECT_EQ(1, slot);

   // Restoring the middle one frees its slot for the next.
   clickAt(minimizeButton(windows[1]));
   EXPECT_EQ("220 0 200 150", windowRect(windows[1]->getBounds()));
   EXPECT_FALSE(windows[1]->isMinimized(slot));
   clickAt(minimizeButton(windows[3]));
   EXPECT_EQ(Point2I(102, 466), windows[3]->getPosition());

   // A minimized window is its own hit: its children take no clicks.
   EXPECT_EQ(windows[0], windows[0]->findHitControl(Point2I(10, 5)));
}

TEST_F(WindowTest, MaximizeFillsTheParentAndRestoresInsideIt)
{
   GuiWindowCtrl* w = addWindow("W", 300, 200);
   auto maximizeButton = [&]() { return at(w, w->getMaximizeButton().point.x + 2, 2); };
   clickAt(maximizeButton());
   EXPECT_EQ("0 0 640 480", windowRect(w->getBounds()));
   EXPECT_TRUE(w->isMaximized());
   // Minimizing a maximized window keeps the bounds it had before both.
   clickAt(at(w, w->getMinimizeButton().point.x + 2, 2));
   EXPECT_FALSE(w->isMaximized());
   clickAt(at(w, w->getMinimizeButton().point.x + 2, 2));
   EXPECT_EQ("300 200 200 150", windowRect(w->getBounds()));
   // A press on a button released elsewhere does nothing.
   const Point2I press = maximizeButton();
   dragFromTo(press, press + Point2I(-40, 50));
   EXPECT_EQ("300 200 200 150", windowRect(w->getBounds()));
}

TEST_F(WindowTest, TheCloseButtonRunsTheCloseCommandOnARelease)
{
   GuiWindowCtrl* w = addWindow("W", 100, 100, "closeCommand = \"$closed++;\";");
   eval("$closed = 0;");
   const Point2I close = at(w, w->getCloseButton().point.x + 2, 2);
   dragFromTo(close, close + Point2I(-60, 40));
   EXPECT_EQ("0", eval("return $closed;"));
   clickAt(close);
   EXPECT_EQ("1", eval("return $closed;"));
   // The command may delete the window.
   eval("W.closeCommand = \"W.delete();\";");
   clickAt(close);
   EXPECT_EQ(nullptr, find("W"));
}

TEST_F(WindowTest, TheFrameIsDrawnFromTheArray)
{
   addWindow("W", 100, 100);
   const std::vector<std::string> images = imagesOf("W");
   // Piece index from the source's x (pieces 7 apart, stretched ones 1 in).
   std::vector<std::string> pieces;
   for (const std::string& image : images)
   {
      float x, y, w, h, u, v;
      char file[64];
      ASSERT_EQ(7, std::sscanf(image.c_str(), "%63s %g,%g %gx%g <- %g,%g", file, &x, &y, &w, &h, &u, &v));
      char text[64];
      std::snprintf(text, sizeof(text), "%d@%g,%g %gx%g", int(u) / 7, x, y, w, h);
      pieces.push_back(text);
   }
   // Nothing holds the focus: the title of a focused window, edges, corners, buttons.
   const std::vector<std::string> expected = {
      "12@100,100 6x6",  "13@294,100 6x6",  "14@106,100 188x6", "18@100,106 6x138",
      "19@294,106 6x138", "20@100,244 6x6", "22@294,244 6x6",   "21@106,244 188x6",
      "0@294,100 6x6",   "3@286,100 6x6",   "9@278,100 6x6",
   };
   EXPECT_EQ(expected, pieces);
   EXPECT_EQ("1 2 3 255", drawnColors().at(0)); // the content area's fill

   // With the focus outside the window its title is drawn unfocused.
   eval("new GuiControlProfile(OutsideProfile) { modal = true; canKeyFocus = true; };"
        "Screen.add(new GuiControl(Outside) { profile = OutsideProfile; });");
   find("Outside")->setFirstResponder();
   ASSERT_EQ(find("Outside"), mCanvas->getFirstResponder());
   const std::vector<std::string> unfocused = imagesOf("W");
   ASSERT_GE(unfocused.size(), 3u);
   for (S32 i = 0; i < 3; ++i)
   {
      float u = 0;
      std::sscanf(unfocused[size_t(i)].c_str() + unfocused[size_t(i)].find("<- ") + 3, "%g", &u);
      EXPECT_EQ(15 + i, int(u) / 7) << unfocused[size_t(i)];
   }
}

// --- tab books ------------------------------------------------------------------------------

namespace
{
class TabBookTest : public WindowTest
{
protected:
   void SetUp() override
   {
      WindowTest::SetUp();
      ConsoleCapture quiet;
      eval("new GuiControlProfile(TabProfile) { modal = true; bitmap = \"art/tabs\"; };"
           "new GuiControlProfile(PlainTabProfile) { modal = true; fillColor = \"9 9 9 255\";"
           " fillColorNA = \"7 7 7 255\"; fillColorHL = \"8 8 8 255\"; };"
           "$selected = \"\";"
           "function GuiTabBookCtrl::onTabSelected(%this, %caption)"
           "{ $selected = $selected @ %caption @ \";\"; }");
   }

   // A book at (10, 20), its pages P0 .. P<count - 1> with captions T0 ...
   GuiTabBookCtrl* makeBook(S32 pages, const char* more = "")
   {
      std::string script = std::string("Screen.add(new GuiTabBookCtrl(B) { profile = TabProfile;"
                                       " position = \"10 20\"; extent = \"150 100\"; TabWidth = 64;"
                                       " TabHeight = 16; ") + more;
      for (S32 i = 0; i < pages; ++i)
         script += "new GuiTabPageCtrl(P" + std::to_string(i) + ") { text = \"T" +
                   std::to_string(i) + "\"; };";
      eval(script + "});");
      return find<GuiTabBookCtrl>("B");
   }
};
} // namespace

TEST_F(TabBookTest, PagesAddedAreSelectedAndTheEmptyBookHasNoActivePage)
{
   GuiTabBookCtrl* book = makeBook(0);
   EXPECT_EQ("-1", eval("return B.getActivePage();"));
   eval("B.addPage(); B.addPage();");
   ASSERT_EQ(2, book->getPageCount());
   GuiTabPageCtrl* first = book->getPage(0);
   GuiTabPageCtrl* second = book->getPage(1);
   EXPECT_EQ(std::to_string(second->getId()), eval("return B.getActivePage();"));
   EXPECT_FALSE(first->isVisible());
   EXPECT_TRUE(second->isVisible());
   EXPECT_EQ("TabBookPage" + std::to_string(book->getId()) + "_" + std::to_string(first->getId()),
             std::string(first->getName()));
   EXPECT_EQ("TabPage;TabPage;", eval("return $selected;"));
   // Pages fill the area under the strip, whatever they ask for.
   EXPECT_EQ("0 16 150 84", windowRect(first->getBounds()));
   first->resize(Point2I(5, 5), Point2I(30, 30));
   EXPECT_EQ("0 16 150 84", windowRect(first->getBounds()));
   eval("B.TabPosition = \"Bottom\";");
   book->onPreRender();
   EXPECT_EQ("0 0 150 84", windowRect(second->getBounds()));

   // Bad indices change nothing; removing the shown page shows the first.
   eval("B.selectPage(5); B.selectPage(-1);");
   EXPECT_EQ(second, book->getShownPage());
   second->deleteObject();
   EXPECT_EQ(first, book->getShownPage());
   first->deleteObject();
   EXPECT_EQ("-1", eval("return B.getActivePage();"));
}

TEST_F(TabBookTest, TabsBeyondTheStripAreNeitherDrawnNorHit)
{
   // 150 wide, tabs of 64: three tabs fit (the third cut by the strip).
   GuiTabBookCtrl* book = makeBook(4);
   EXPECT_EQ(3, book->visibleTabCount());
   eval("$selected = \"\";");
   struct
   {
      S32 x;
      const char* shown;
   } clicks[] = {{5, "P0"}, {70, "P1"}, {140, "P2"}, {200, "P2"}, {140, "P2"}};
   for (const auto& c : clicks)
   {
      clickAt(Point2I(10 + c.x, 25));
      EXPECT_STREQ(c.shown, book->getShownPage()->getName()) << c.x;
   }
   EXPECT_EQ("T0;T1;T2;T2;", eval("return $selected;"));

   // Pictures of the three-piece array: the shown page's tab red (piece 0),
   // the others green (piece 1); the fourth tab is not drawn.
   std::vector<std::string> tabs;
   for (const std::string& image : imagesOf("B"))
      if (image.find("tabs") != std::string::npos)
         tabs.push_back(image.substr(image.find(' ') + 1));
   const std::vector<std::string> expected = {"10,20 64x16 <- 9,1", "74,20 64x16 <- 9,1",
                                              "138,20 64x16 <- 0,1"};
   EXPECT_EQ(expected, tabs);
}

TEST_F(TabBookTest, ATabWidthOfZeroLeavesNoTabs)
{
   for (const char* width : {"0", "-5"})
   {
      GuiTabBookCtrl* book = makeBook(2, "profile = PlainTabProfile;");
      eval(std::string("B.TabWidth = ") + width + ";");
      book->onPreRender();
      EXPECT_EQ(0, book->visibleTabCount()) << width;
      clickAt(Point2I(12, 25));
      EXPECT_STREQ("P1", book->getShownPage()->getName()) << width;
      mDevice->clearLog();
      imagesOf("B");
      // Only the shown page's own fill: no tab fills.
      for (const std::string& colour : drawnColors())
         EXPECT_TRUE(colour != "7 7 7 255" && colour != "8 8 8 255" && colour != "9 9 9 255")
             << width << ": " << colour;
      book->deleteObject();
   }
}

TEST_F(TabBookTest, PlainTabsAreFilledByState)
{
   GuiTabBookCtrl* book = makeBook(3, "profile = PlainTabProfile;");
   moveTo(80, 25); // over the second tab
   EXPECT_STREQ("P1", book->getHoveredPage()->getName());
   imagesOf("B");
   const std::vector<std::string> colours = drawnColors();
   ASSERT_GE(colours.size(), 3u);
   // P2 is shown, P1 under the cursor, P0 neither.
   EXPECT_EQ("7 7 7 255", colours[0]);
   EXPECT_EQ("8 8 8 255", colours[1]);
   EXPECT_EQ("9 9 9 255", colours[2]);
}

TEST_F(TabBookTest, AControlThatIsNoPageMovesOntoTheShownPage)
{
   makeBook(2);
   ConsoleCapture capture;
   eval("B.add(new GuiControl(Stray));");
   EXPECT_EQ(find("P1"), find("Stray")->getParent());
   ASSERT_EQ(1u, capture.warnings().size());

   // Without a shown page it goes to the book's parent.
   eval("P0.delete(); P1.delete(); B.add(new GuiControl(Stray2));");
   EXPECT_EQ(find("Screen"), find("Stray2")->getParent());
   EXPECT_EQ(3u, capture.warnings().size());
}

TEST_F(TabBookTest, APageMovedOutOfTheBookIsForgotten)
{
   GuiTabBookCtrl* book = makeBook(2);
   eval("Screen.add(P1);");
   EXPECT_EQ(1, book->getPageCount());
   EXPECT_STREQ("P0", book->getShownPage()->getName());
   imagesOf("B"); // draws only what the book still holds
   EXPECT_EQ(0, find<GuiTabPageCtrl>("P0")->getTabIndex());
   EXPECT_EQ(-1, find<GuiTabPageCtrl>("P1")->getTabIndex());
}

TEST_F(WindowTest, TabKeepsTheFocusInsideAndCtrlTabCyclesWindows)
{
   eval("new GuiControlProfile(FocusProfile) { modal = true; tab = true; canKeyFocus = true; };"
        "Screen.add(new GuiControl(Outside) { profile = FocusProfile; position = \"0 400\"; });");
   addWindow("W1", 0, 0, "new GuiControl(A1) { profile = FocusProfile; position = \"4 20\"; };"
                         "new GuiControl(B1) { profile = FocusProfile; position = \"4 90\"; };");
   addWindow("W2", 300, 0, "new GuiControl(A2) { profile = FocusProfile; position = \"4 20\"; };");
   for (const char* name : {"Outside", "A1", "B1", "A2"})
      find(name)->setActive(true);
   auto focus = [&]() {
      GuiControl* responder = mCanvas->getFirstResponder();
      return std::string(responder && responder->getName() ? responder->getName() : "none");
   };
   // Tab and Shift+Tab wrap round inside the window.
   find("A1")->setFirstResponder();
   const struct
   {
      U8 modifier;
      const char* focus;
   } keys[] = {{0, "B1"}, {0, "A1"}, {SI_LSHIFT, "B1"}, {SI_LSHIFT, "A1"}};
   for (const auto& k : keys)
   {
      key(KEY_TAB, SI_MAKE, k.modifier);
      EXPECT_EQ(k.focus, focus()) << int(k.modifier);
   }

   // Windows that remember a focus when they wake take Ctrl+Tab places in
   // their order; Ctrl+Tab brings the next one forward with its focus.
   find("A2")->setFirstResponder();
   find("A1")->setFirstResponder();
   eval("Canvas.setContent(new GuiControl(Elsewhere)); Canvas.setContent(Screen);");
   EXPECT_EQ(0, find<GuiWindowCtrl>("W1")->getTabIndex());
   EXPECT_EQ(1, find<GuiWindowCtrl>("W2")->getTabIndex());
   find("A1")->setFirstResponder();
   key(KEY_TAB, SI_MAKE, SI_LCTRL);
   EXPECT_EQ("A2", focus());
   EXPECT_EQ(find("W2"), find("Screen")->getChild(find("Screen")->size() - 1));
   key(KEY_TAB, SI_MAKE, SI_RCTRL);
   EXPECT_EQ("A1", focus());
   EXPECT_EQ(find("W1"), find("Screen")->getChild(find("Screen")->size() - 1));
}

TEST_F(WindowTest, ResizeZonesShowTheirCursors)
{
   eval("new GuiCursor(UpDownCursor); new GuiCursor(LeftRightCursor); new GuiCursor(NWSECursor);"
        "new GuiCursor(NESWCursor);");
   struct
   {
      Point2I local;
      const char* more;
      const char* cursor;
   } cases[] = {
      {{198, 148}, "", "NWSECursor"},
      {{100, 148}, "", "UpDownCursor"},
      {{198, 60}, "", "LeftRightCursor"},
      {{100, 60}, "", "none"},
      {{198, 148}, "resizeHeight = false;", "LeftRightCursor"},
      {{198, 148}, "resizeWidth = false;", "UpDownCursor"},
   };
   auto cursorAt = [&](GuiWindowCtrl* w, Point2I local) {
      GuiCursor* cursor = nullptr;
      bool show = false;
      GuiEventInfo event;
      event.mousePoint = at(w, local.x, local.y);
      w->getCursor(cursor, show, event);
      EXPECT_TRUE(show);
      return std::string(cursor ? cursor->getName() : "none");
   };
   // Without all five cursors there is none.
   GuiWindowCtrl* w = addWindow("W", 100, 100);
   EXPECT_EQ("none", cursorAt(w, {198, 148}));
   w->deleteObject();
   eval("new GuiCursor(DefaultCursor);");
   for (const auto& c : cases)
   {
      w = addWindow("W", 100, 100, c.more);
      EXPECT_EQ(c.cursor, cursorAt(w, c.local)) << c.local.x << " " << c.local.y << " " << c.more;
      w->deleteObject();
   }
}

TEST_F(TabBookTest, TheSelectionCallbackMayDeleteThePagesOrTheBook)
{
   eval("function GuiTabBookCtrl::onTabSelected(%this, %caption)"
        "{ if ($drop $= \"pages\") { P0.delete(); P2.delete(); } else if ($drop $= \"book\") %this.delete(); }");
   struct
   {
      const char* drop;
      S32 pages; // left in the book
   } cases[] = {{"pages", 1}, {"book", -1}};
   for (const auto& c : cases)
   {
      makeBook(3);
      eval(std::string("$drop = \"") + c.drop + "\";");
      clickAt(Point2I(80, 25)); // the second tab
      eval("$drop = \"\";");
      auto* book = find<GuiTabBookCtrl>("B");
      EXPECT_EQ(c.pages, book ? book->getPageCount() : -1) << c.drop;
      if (book)
      {
         EXPECT_STREQ("P1", book->getShownPage()->getName());
         imagesOf("B");
         book->deleteObject();
      }
   }
}

TEST_F(TabBookTest, TabPicturesAtTheBottomAreUpsideDown)
{
   for (const char* position : {"Top", "Bottom"})
   {
      makeBook(1, (std::string("TabPosition = \"") + position + "\";").c_str());
      imagesOf("B");
      S32 tabs = 0;
      for (const GFXRecord& draw : mDevice->recordsOf(GFXRecord::Draw))
      {
         if (draw.d != GFXVertexPCT::FormatCode || draw.textureName.find("tabs") == std::string::npos)
            continue;
         ++tabs;
         const auto* v = reinterpret_cast<const GFXVertexPCT*>(draw.vertices.data());
         const U32 last = U32(draw.vertices.size() / sizeof(GFXVertexPCT)) - 1;
         // The first corner is the top one on screen; its texel row is the
         // picture's bottom when flipped.
         ASSERT_LT(v[0].point.y, v[last].point.y);
         EXPECT_EQ(std::string(position) == "Bottom", v[0].texCoord.y > v[last].texCoord.y)
             << position;
      }
      EXPECT_EQ(1, tabs) << position;
      find("B")->deleteObject();
   }
}

TEST_F(WindowTest, APaneDrawsItsPictureAndBarFromTheArray)
{
   // border.png: eight 4 x 4 pieces, piece i at x = 5 i.
   eval("new GuiControlProfile(PaneProfile) { modal = true; bitmap = \"art/border\"; };"
        "Screen.add(new GuiPaneControl(P) { profile = PaneProfile; extent = \"100 50\";"
        " new GuiControl(Content); });");
   // The header: the pictures' height raised to the font's.
   EXPECT_EQ(16, find<GuiPaneControl>("P")->getHeaderHeight());
   auto pieces = [&]() {
      std::vector<std::string> drawn;
      for (const std::string& image : imagesOf("P"))
         if (image.find("border") != std::string::npos)
            drawn.push_back(image.substr(image.find(' ') + 1));
      return drawn;
   };
   // The expanded picture, then the bar centred on the header from the
   // picture's right to the pane's (the caption drawn over it).
   const std::vector<std::string> expanded = {"0,0 4x4 <- 5,1", "4,6 4x4 <- 10,1",
                                              "8,6 88x4 <- 16,1", "96,6 4x4 <- 20,1"};
   EXPECT_EQ(expanded, pieces());
   eval("P.setCollapsed(true);");
   EXPECT_EQ("0 0 100 16", windowRect(find("P")->getBounds()));
   EXPECT_EQ("0,0 4x4 <- 0,1", pieces().at(0));
}
