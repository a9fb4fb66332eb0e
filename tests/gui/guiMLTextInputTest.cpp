// GuiMLTextCtrl under the mouse and Ctrl+C, through the canvas: run and
// index hit tests on a fixed-metric font ("Fixed" 16: 16 high, 8 pixels a
// character), drag selection copied to the clipboard, and link clicks that
// call "onURL" only for a release over the pressed link.
#include "guiTestSupport.h"

#include "gui/controls/guiMLTextCtrl.h"
#include "platform/platformInput.h"


namespace
{
class MLTextInputTest : public GuiClipboardTest
{
protected:
   void SetUp() override
   {
      GuiClipboardTest::SetUp();
      installFixedFont(16);
      ConsoleCapture quiet;
      eval("new GuiControlProfile(GuiDefaultProfile) { fontType = \"Fixed\"; fontSize = 16;"
           "  canKeyFocus = true; modal = true; };"
           "new GuiControl(Screen) { Extent = \"800 600\";"
           "  new GuiMLTextCtrl(M) { Position = \"100 100\"; Extent = \"200 10\"; }; };"
           "Canvas.setContent(Screen); $url = \"\";"
           "function M::onURL(%this, %target) { $url = $url @ %target @ \";\"; }");
      mText = find<GuiMLTextCtrl>("M");
   }

   void TearDown() override
   {
      // Some tests give the text and its neighbours scripts that delete the
      // text; the tests after them make controls of the same names.
      eval("function M::onResize(%this, %w, %h) {} function Trap::onMouseEnter(%this) {}"
           " function Under::onMouseLeave(%this) {}");
      GuiClipboardTest::TearDown();
   }

   void setText(const std::string& markup)
   {
      mText->setText(markup.c_str(), U32(markup.size()));
      mText->reflow();
   }

   // Presses at screen (x, y), drags through the points, releases at the last.
   void drag(std::initializer_list<Point2I> points)
   {
      auto at = points.begin();
      moveTo(at->x, at->y);
      mouseButton(KEY_BUTTON0, true);
      for (++at; at != points.end(); ++at)
         moveTo(at->x, at->y);
      mouseButton(KEY_BUTTON0, false);
   }

   GuiMLTextCtrl* mText = nullptr;
};
} // namespace

TEST_F(MLTextInputTest, HitTestsFindTheRunAndTheIndexUnderAPoint)
{
   setText("abcdef\nxyz");
   const struct
   {
      Point2I point;
      S32 index;
      bool onRun;
   } cases[] = {
       {{0, 0}, 0, true},    {{17, 5}, 2, true}, {{47, 5}, 5, true}, // inside "abcdef"
       {{60, 5}, 6, false},                                          // right of the line
       {{9, 20}, 8, true},                                           // "xyz" on line 2
       {{5, 100}, 9, false},                                         // below: length - 1
   };
   for (const auto& c : cases)
   {
      EXPECT_EQ(c.index, mText->getTextIndexAt(c.point)) << c.point.x << "," << c.point.y;
      EXPECT_EQ(c.onRun, mText->findHitRun(c.point) != nullptr) << c.point.x << "," << c.point.y;
   }
}

TEST_F(MLTextInputTest, ADragSelectsAndCopiesAClickClears)
{
   setText("abcdefgh");
   Input::setClipboard("");
   // From index 2 (x 16) to index 6 (x 48): 2 .. 5 selected, copied on release.
   drag({{117, 105}, {130, 105}, {149, 105}});
   EXPECT_TRUE(mText->isSelectionActive());
   EXPECT_EQ(2u, mText->getSelectionStart());
   EXPECT_EQ(5u, mText->getSelectionEnd());
   EXPECT_STREQ("cdef", Input::getClipboard());
   // Ctrl+C with the focus copies the same characters again.
   Input::setClipboard("");
   EXPECT_TRUE(key(KEY_A + 2, SI_MAKE, SI_LCTRL));
   EXPECT_STREQ("cdef", Input::getClipboard());
   // A click (press and release in place) clears it and moves the cursor.
   drag({{125, 105}, {126, 105}});
   EXPECT_FALSE(mText->isSelectionActive());
   EXPECT_EQ(3u, mText->getCursorPosition());
   // Dragging back onto the start leaves no selection.
   drag({{117, 105}, {140, 105}, {117, 105}});
   EXPECT_FALSE(mText->isSelectionActive());
}

TEST_F(MLTextInputTest, ALinkIsClickedOnlyByAReleaseOverIt)
{
   setText("go <a:gamelink here>there</a> now");
   // "there" starts at index 3 (x 24 .. 64).
   drag({{130, 105}, {131, 106}});
   EXPECT_EQ("gamelink here;", eval("return $url;"));
   // Off and back on before the release: once more.
   drag({{130, 105}, {180, 105}, {135, 105}});
   EXPECT_EQ("gamelink here;gamelink here;", eval("return $url;"));
   // Released elsewhere: no call, and the link is no longer pressed.
   drag({{130, 105}, {190, 105}});
   EXPECT_EQ("gamelink here;gamelink here;", eval("return $url;"));
   for (const GuiMLTextCtrl::MLRun* run = mText->getLines()->run; run; run = run->next)
      if (run->link)
         EXPECT_FALSE(run->link->mouseDown);
}

// Releasing the capture tells the control the cursor is over; its script
// may delete the text in the middle of its release.
TEST_F(MLTextInputTest, AReleaseOverAControlWhoseEntryDeletesTheTextEndsTheDrag)
{
   eval("Screen.add(new GuiMouseEventCtrl(Trap) { Position = \"400 400\"; Extent = \"100 100\"; });"
        "function Trap::onMouseEnter(%this) { M.delete(); }");
   setText("go <a:gamelink here>there</a> now");
   drag({{117, 105}, {450, 450}});
   EXPECT_EQ(nullptr, find("M"));
   EXPECT_EQ("", eval("return $url;"));
}

// A press on the text takes the mouse, which tells the control the mouse
// was last over (here one the text has just been moved on top of): that
// control's onMouseLeave script may delete the text, on a link or beside one.
TEST_F(MLTextInputTest, APressWhoseMouseLeaveDeletesTheTextEndsThePress)
{
   for (const S32 x : {117, 190})
   {
      SCOPED_TRACE(x);
      if (!find("M"))
         eval("Screen.add(new GuiMLTextCtrl(M) { Position = \"100 100\"; Extent = \"200 10\"; });");
      mText = find<GuiMLTextCtrl>("M");
      setText("go <a:gamelink here>there</a> now and later");
      eval("Screen.add(new GuiMouseEventCtrl(Under) { Position = \"100 100\"; Extent = \"200 20\"; });"
           "function Under::onMouseLeave(%this) { if (isObject(M)) M.delete(); }");
      moveTo(x, 105); // over Under, which lies on top
      eval("Screen.bringToFront(Under);"); // first child: the text is now on top, unannounced
      mouseButton(KEY_BUTTON0, true);
      EXPECT_EQ(nullptr, find("M"));
      mouseButton(KEY_BUTTON0, false);
      eval("Under.delete();");
      EXPECT_EQ("", eval("return $url;"));
   }
}

// A hit test lays the text out when it is dirty, and the layout's onResize
// script may change the text (so that the next hit test lays it out again)
// or delete the control: a press, a drag or a release stops once it is gone.
TEST_F(MLTextInputTest, AHitTestWhoseLayoutScriptDeletesTheTextEndsTheEvent)
{
   const struct
   {
      const char* name;
      S32 deleteAt; // the onResize call that deletes the text
      bool press, drag;
   } cases[] = {
       {"press, on the second layout", 2, true, false},
       {"press, on the third layout", 3, true, false},
       {"drag", 2, false, true},
       {"release", 2, false, false},
   };
   for (const auto& c : cases)
   {
      SCOPED_TRACE(c.name);
      if (!find("M"))
         eval("Screen.add(new GuiMLTextCtrl(M) { Position = \"100 100\"; Extent = \"200 10\"; });");
      mText = find<GuiMLTextCtrl>("M");
      eval("function M::onResize(%this, %w, %h) {}");
      setText("go <a:gamelink here>there</a> now");
      if (!c.press)
      {
         moveTo(130, 105);
         mouseButton(KEY_BUTTON0, true);
      }
      // Each layout from now on changes the text again, until the one that
      // deletes it.
      eval("$layouts = 0; $deleteAt = " + std::to_string(c.deleteAt) +
           "; function M::onResize(%this, %w, %h) { $layouts++; if ($layouts >= $deleteAt) %this.delete();"
           " else %this.setText(\"go <a:gamelink here>there</a> now\" @ $layouts); }");
      mText->setText("dirty", 5);
      if (c.press)
      {
         moveTo(130, 105);
         mouseButton(KEY_BUTTON0, true);
      }
      else if (c.drag)
         moveTo(140, 105);
      else
         mouseButton(KEY_BUTTON0, false);
      EXPECT_EQ(nullptr, find("M"));
      mouseButton(KEY_BUTTON0, false);
   }
}
