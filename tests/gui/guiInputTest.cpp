// Input through the canvas as the platform posts it: click counts, cursor
// motion, the wheel, the hover chain, mouse capture, the keyboard focus and
// Tab order, accelerators and the action, and game pads.
#include "guiTestSupport.h"


namespace
{
// Sets up the canvas and the three profiles the tests choose from, and filters the log in which
// probe controls note the events they receive.
class InputTest : public GuiTest
{
protected:
   void SetUp() override
   {
      GuiTest::SetUp();
      // Controls that name no profile get the default one, which stops clicks but cannot take the
      // keyboard focus. ClearProfile lets clicks through, and TabProfile makes a control both
      // focusable and a Tab stop.
      eval("new GuiControlProfile(GuiDefaultProfile) { modal = true; };"
           "new GuiControlProfile(ClearProfile) { modal = false; };"
           "new GuiControlProfile(TabProfile) { modal = true; tab = true; canKeyFocus = true; };");
      mCanvas->drawFrame(false); // the canvas takes the display's 800 x 600
      Platform::advanceTime(10000); // well past the start of virtual time
   }

   // The probe log's entries that start with one of the prefixes.
   static std::vector<std::string> logOf(std::initializer_list<const char*> prefixes)
   {
      std::vector<std::string> kept;
      // takeLog also empties the log, so entries that match no prefix are gone after this call.
      // Tests call it on its own to discard what their setup has logged.
      for (const std::string& entry : takeLog())
         for (const char* prefix : prefixes)
            if (entry.rfind(prefix, 0) == 0)
               kept.push_back(entry);
      return kept;
   }
};
} // namespace

// --- the mouse ---------------------------------------------------------------------------------

TEST_F(InputTest, PressesCountIntoClicksWithinTheirWindows)
{
   // The pad fills the canvas, so every press lands on it and only timing, motion and button
   // decide the count.
   eval("new GuiProbeCtrl(Pad) { Extent = \"800 600\"; }; Canvas.setContent(Pad);");
   moveTo(50, 50);
   enum Step
   {
      Left,
      Right,
      Move,
   };
   // The window is measured from the previous press, not from the first: the third left press
   // comes 600 ms after the first and still counts as 3. Motion or a change of button starts again
   // at 1. The right button has a much shorter window, in which 40 ms still count and 60 ms do
   // not.
   const struct
   {
      Step step;
      U32 wait; // virtual milliseconds before the step
      const char* logged;
   } steps[] = {
      {Left, 0, "Pad:down1"},  {Left, 300, "Pad:down2"},  {Left, 300, "Pad:down3"},
      {Left, 501, "Pad:down1"}, // past the 500 ms double-click time
      {Left, 100, "Pad:down2"},  {Move, 10, nullptr},      {Left, 10, "Pad:down1"},
      {Right, 10, "Pad:rdown1"}, // after a left press: 1
      {Right, 40, "Pad:rdown2"}, {Right, 60, "Pad:rdown1"}, {Left, 10, "Pad:down1"},
   };
   S32 x = 50;
   for (const auto& s : steps)
   {
      Platform::advanceTime(s.wait);
      // Drops the entries of the previous step's release, so that only this step's press is
      // compared.
      takeLog();
      if (s.step == Move)
      {
         // Each move goes to a new column, because a move to the present position would be no
         // motion and could not reset the count.
         moveTo(++x, 50);
         continue;
      }
      const U16 button = s.step == Left ? KEY_BUTTON0 : U16(KEY_BUTTON0 + 1);
      EXPECT_TRUE(mouseButton(button, true));
      EXPECT_EQ(std::vector<std::string>{s.logged}, logOf({"Pad:down", "Pad:rdown"}));
      EXPECT_TRUE(mouseButton(button, false));
   }
   // The middle button is left to the key bindings.
   EXPECT_FALSE(mouseButton(KEY_BUTTON0 + 2, true));
}

TEST_F(InputTest, TheCursorMovesByWholePixelsWithinTheCanvas)
{
   eval("new GuiProbeCtrl(Pad) { Extent = \"800 600\"; }; Canvas.setContent(Pad);");
   // Both coordinates are limited to the canvas: -50 becomes 0 and 9999 becomes 600.
   moveTo(-50, 9999);
   EXPECT_EQ("0 600", eval("return Canvas.getCursorPos();")); // the far edge itself is reachable
   takeLog();
   // The event counts as handled although the cursor stays, and no control is told of a move.
   EXPECT_TRUE(mouseAxis(SI_XAXIS, 0.5f)); // half a pixel: consumed, no move
   EXPECT_TRUE(takeLog().empty());
   EXPECT_EQ("0 600", eval("return Canvas.getCursorPos();"));
   // From (0, 600) the raw results would be 900 and -400; the limits turn them into 800 and 0.
   EXPECT_TRUE(mouseAxis(SI_XAXIS, 900.0f));
   EXPECT_TRUE(mouseAxis(SI_YAXIS, -1000.0f));
   EXPECT_EQ("800 0", eval("return Canvas.getCursorPos();"));
   takeLog();
   moveTo(30, 30); // X, then Y: two moves over the pad
   EXPECT_EQ((std::vector<std::string>{"Pad:move", "Pad:move"}), logOf({"Pad:move"}));
   EXPECT_EQ(Point2I(30, 30), probe("Pad")->mLastEvent.mousePoint);
   // A held left button makes motion a drag; a held right button a right drag.
   mouseButton(KEY_BUTTON0, true);
   // A single axis step is used because moveTo sends two, which would log each drag twice.
   mouseAxis(SI_XAXIS, -10.0f);
   mouseButton(KEY_BUTTON0, false);
   mouseButton(KEY_BUTTON0 + 1, true);
   mouseAxis(SI_XAXIS, -10.0f);
   EXPECT_EQ((std::vector<std::string>{"Pad:drag", "Pad:rdrag"}), logOf({"Pad:drag", "Pad:rdrag"}));
}

TEST_F(InputTest, TheWheelReachesTheControlUnderTheCursorButStaysUnconsumed)
{
   eval("new GuiProbeCtrl(Pad) { Extent = \"800 600\"; }; Canvas.setContent(Pad);");
   moveTo(10, 10);
   takeLog();
   // A negative value means wheel down. The result is false even though the pad has logged the
   // event.
   EXPECT_FALSE(mouseAxis(SI_ZAXIS, -120.0f));
   EXPECT_FALSE(mouseAxis(SI_ZAXIS, 120.0f));
   EXPECT_EQ((std::vector<std::string>{"Pad:wheelDown", "Pad:wheelUp"}), logOf({"Pad:wheel"}));
   // The default: swallowed by a sleeping or hidden control, else up to the root.
   eval("new GuiControl(Loose);");
   // Loose was never placed on the canvas, so it is asleep and swallows the event. The canvas in
   // the next check is the root, with nobody above it to ask.
   EXPECT_TRUE(find("Loose")->onMouseWheelUp(GuiEventInfo()));
   EXPECT_FALSE(mCanvas->onMouseWheelUp(GuiEventInfo()));
}

TEST_F(InputTest, WithTheCursorOffTheMouseIsIgnoredButKeysStillWork)
{
   // KeyField has the focus but no accelerator and Other has the accelerator but not the focus, so
   // the log shows which route a key took.
   eval("new GuiControl(Page) { new GuiProbeCtrl(KeyField) { Profile = TabProfile; };"
        "  new GuiProbeCtrl(Other) { Profile = TabProfile; Accelerator = \"ctrl s\"; }; };"
        "Canvas.setContent(Page); KeyField.setActive(1); Other.setActive(1);"
        "KeyField.makeFirstResponder(1); Canvas.cursorOff();");
   // The activation and focus changes of the setup are not part of the expected log.
   takeLog();
   EXPECT_FALSE(mouseButton(KEY_BUTTON0, true));
   EXPECT_FALSE(mouseAxis(SI_XAXIS, 5.0f));
   EXPECT_FALSE(key(KEY_TAB)); // no focus move; nothing else wants Tab
   EXPECT_EQ(find("KeyField"), mCanvas->getFirstResponder());
   // Ctrl+S is offered to the focus first, which logs it as key 51 (33 for A, plus 18) and does
   // not take it. Only then does the accelerator of Other get its turn. The key2 entry in front
   // belongs to the Tab press above, which still reached the focus.
   EXPECT_TRUE(key(KEY_A + 18, SI_MAKE, SI_LCTRL));
   EXPECT_EQ((std::vector<std::string>{"KeyField:key2", "KeyField:key51", "Other:accDown0"}), takeLog());
   eval("Canvas.cursorOn();");
   // The same Tab moves the focus once the cursor is back, so only the hidden cursor had stopped
   // it.
   EXPECT_TRUE(key(KEY_TAB));
   EXPECT_EQ(find("Other"), mCanvas->getFirstResponder());
}

TEST_F(InputTest, TheHoverChainHearsEnterAndLeaveInnermostFirst)
{
   // On the canvas Panel covers 100 to 299 and Leaf 110 to 129 in both directions. Page is no
   // probe and logs nothing.
   eval("new GuiControl(Page) { Extent = \"800 600\";"
        "  new GuiProbeCtrl(Panel) { Position = \"100 100\"; Extent = \"200 200\";"
        "  new GuiProbeCtrl(Leaf) { Position = \"10 10\"; Extent = \"20 20\"; }; }; };"
        "Canvas.setContent(Page);");
   moveTo(5, 5);
   takeLog();
   // The X step ends at (115, 5), still over Page; only the Y step reaches Leaf, hence a single
   // move. The enter call goes to the innermost control alone, while enterArea goes to it and to
   // the parents that are newly entered.
   moveTo(115, 115);
   EXPECT_EQ((std::vector<std::string>{"Leaf:enter", "Leaf:enterArea", "Panel:enterArea",
                                       "Leaf:move"}),
             takeLog());
   // The X step to (200, 115) already leaves Leaf, and the Y step adds the second move. Panel gets
   // enter because it is now the innermost control, but no enterArea, since the cursor never left
   // its area.
   moveTo(200, 200); // still in the panel
   EXPECT_EQ((std::vector<std::string>{"Leaf:leave", "Leaf:leaveArea", "Panel:enter", "Panel:move",
                                       "Panel:move"}),
             takeLog());
   moveTo(5, 5);
   EXPECT_EQ((std::vector<std::string>{"Panel:leave", "Panel:leaveArea"}), takeLog());
}

TEST_F(InputTest, TheMouseCaptureGetsEveryMouseEventUntilReleased)
{
   eval("new GuiProbeCtrl(Back) { Extent = \"800 600\";"
        "  new GuiProbeCtrl(Knob) { Position = \"100 100\"; Extent = \"50 50\"; }; };"
        "Canvas.setContent(Back); Knob.setActive(1);");
   auto* knob = probe("Knob");
   moveTo(110, 110);
   // Captured without any button pressed, so the capture also has to survive the release of a
   // button further down.
   knob->captureMouse();
   probe("Back")->captureMouse(); // the first capture wins
   EXPECT_TRUE(knob->holdsMouseCapture());
   takeLog();
   // The X step to (10, 110) takes the cursor out of Knob, which still gets the move. Enter and
   // leave go on following the real position under capture: on the way to (120, 120) the X step is
   // a drag outside, and the Y step brings enter and then a drag.
   moveTo(10, 10);
   EXPECT_TRUE(mouseButton(KEY_BUTTON0, true));
   moveTo(120, 120);
   moveTo(11, 11);
   EXPECT_TRUE(mouseButton(KEY_BUTTON0, false));
   // Each absolute move arrives as an X and a Y step.
   EXPECT_EQ((std::vector<std::string>{"Knob:leave", "Knob:move", "Knob:move", "Knob:down1",
                                       "Knob:drag", "Knob:enter", "Knob:drag", "Knob:leave",
                                       "Knob:drag", "Knob:drag", "Knob:up"}),
             takeLog());
   // Releasing looks at once for the control under the cursor at (11, 11), so Back is entered
   // without waiting for a motion.
   knob->releaseMouse();
   EXPECT_EQ(std::vector<std::string>{"Back:enter"}, takeLog());
   EXPECT_EQ(nullptr, mCanvas->getMouseCapture());
   EXPECT_EQ(find("Back"), mCanvas->getMouseControl());
   // A deleted capture frees the mouse.
   knob->captureMouse();
   eval("Knob.delete();");
   EXPECT_EQ(nullptr, mCanvas->getMouseCapture());
   // The press reaches Back, so no capture was left behind by the deleted control. It counts as 1
   // because the cursor has moved since the last press.
   EXPECT_TRUE(mouseButton(KEY_BUTTON0, true));
   EXPECT_EQ(std::vector<std::string>{"Back:down1"}, logOf({"Back:down"}));
}

TEST_F(InputTest, AClickPassesThroughAnInactiveNonModalDialog)
{
   // None of the three is made active. Glass and Wall therefore differ only in whether their
   // profile is modal.
   eval("new GuiProbeCtrl(Screen); new GuiProbeCtrl(Glass) { Profile = ClearProfile; };"
        "new GuiProbeCtrl(Wall);"
        "Canvas.setContent(Screen); Canvas.pushDialog(Glass);");
   moveTo(10, 10);
   takeLog();
   mouseButton(KEY_BUTTON0, true);
   EXPECT_EQ(std::vector<std::string>{"Screen:down1"}, logOf({"Screen:down", "Glass:down"}));
   eval("Canvas.pushDialog(Wall);"); // modal: stops the click although inactive
   // The count is 2 although Wall sees its first press: the canvas keeps the count, and neither
   // time nor motion came between the two presses.
   mouseButton(KEY_BUTTON0, true);
   EXPECT_EQ(std::vector<std::string>{"Wall:down2"}, logOf({"Screen:down", "Wall:down"}));
}

// --- keyboard focus and Tab order ----------------------------------------------------------------

namespace
{
// Five stops in tree order, of which F2 is inactive and F4 is active but hidden, so each is
// skipped for one reason only. F3 sits a level deeper to make the walk enter and leave a group.
// The order of the calls matters: the form has to be awake and F1 active before F1 can take the
// focus.
const char* const kTabTree =
   "new GuiControl(Form) {"
   "  new GuiProbeCtrl(F1) { Profile = TabProfile; };"
   "  new GuiControl(Group) {"
   "    new GuiProbeCtrl(F2) { Profile = TabProfile; };"  // stays inactive
   "    new GuiProbeCtrl(F3) { Profile = TabProfile; }; };"
   "  new GuiProbeCtrl(F4) { Profile = TabProfile; Visible = false; };"
   "  new GuiProbeCtrl(F5) { Profile = TabProfile; }; };"
   "Canvas.setContent(Form);"
   "F1.setActive(1); F3.setActive(1); F4.setActive(1); F5.setActive(1);"
   "F1.makeFirstResponder(1);";

std::string focusName()
{
   GuiControl* focus = Canvas->getFirstResponder();
   return focus && focus->getName() ? focus->getName() : "<none>";
}
} // namespace

TEST_F(InputTest, TabWalksActiveVisibleStopsAndWrapsBothWays)
{
   eval(kTabTree);
   ASSERT_EQ("F1", focusName());
   std::vector<std::string> forward, backward;
   // Three steps bring the walk back to F1, with the wrap from F5 as the last of them. The
   // backward loop depends on this, since it starts where this one ends.
   for (int i = 0; i < 3; ++i)
   {
      EXPECT_TRUE(key(KEY_TAB));
      forward.push_back(focusName());
   }
   for (int i = 0; i < 3; ++i)
   {
      EXPECT_TRUE(key(KEY_TAB, SI_MAKE, SI_RSHIFT));
      backward.push_back(focusName());
   }
   EXPECT_EQ((std::vector<std::string>{"F3", "F5", "F1"}), forward);
   EXPECT_EQ((std::vector<std::string>{"F5", "F3", "F1"}), backward);
   // Ctrl+Tab is no focus move.
   EXPECT_FALSE(key(KEY_TAB, SI_MAKE, SI_LCTRL));
   EXPECT_EQ("F1", focusName());
}

TEST_F(InputTest, TheTraversalOperationsAnswerAsDocumented)
{
   eval(kTabTree);
   GuiControl* form = find("Form");
   // nextTabStop does not wrap; it answers null at the end of the tree, and starting over is left
   // to its caller.
   EXPECT_EQ(nullptr, form->nextTabStop(find("F5"), true)); // past the last stop
   EXPECT_EQ(find("F1"), form->firstTabStop());
   eval("F5.setActive(0);");
   // Only lastTabStop finds the inactive F5. The search for the next stop two lines down passes
   // over it and finds nothing.
   EXPECT_EQ(find("F5"), form->lastTabStop(true)); // activity is not checked here
   EXPECT_EQ(find("F3"), form->prevTabStop(find("F5"), true));
   EXPECT_EQ(nullptr, form->nextTabStop(find("F3"), true)); // F5 is inactive now
   EXPECT_TRUE(form->containsControl(find("F3")));
   // containsControl looks through all levels below a control, so Form contains F3 by way of
   // Group, while F5 is only a sibling of Group.
   EXPECT_FALSE(find("Group")->containsControl(find("F5")));
}

TEST_F(InputTest, LosingTheFocusByTabIsToldTwice)
{
   eval(kTabTree);
   takeLog();
   key(KEY_TAB);
   // The focus is offered the Tab key before it loses the focus. The doubled focusLost is part of
   // the expected behaviour, so a handler for it has to bear being called twice.
   EXPECT_EQ((std::vector<std::string>{"F1:key2", "F1:focusLost", "F1:focusLost"}), takeLog());
}

TEST_F(InputTest, HidingDeactivatingAndSleepingClearTheFocus)
{
   eval(kTabTree);
   eval("F3.makeFirstResponder(1);");
   EXPECT_EQ("F3", focusName());
   // Hiding a parent takes the focus from a control inside it. Each level remembers a first
   // responder of its own, so the canvas, Group and Form are all checked for leftovers.
   eval("Group.setVisible(0);");
   EXPECT_EQ("<none>", focusName());
   EXPECT_EQ(nullptr, find("Group")->getFirstResponder());
   EXPECT_EQ(nullptr, find("Form")->getFirstResponder());
   // Gives F1 the focus first, so that deactivating it has something to clear.
   eval("F1.makeFirstResponder(1); F1.setActive(0);");
   EXPECT_EQ("<none>", focusName());
   // Requests of hidden, sleeping or unfocusable controls change nothing.
   eval("F5.makeFirstResponder(1); F4.makeFirstResponder(1);"
        "new GuiControl(Asleep) { Profile = TabProfile; }; Asleep.makeFirstResponder(1);"
        "Group.setFirstResponder();");
   // Only the first request succeeded. F4 is hidden, Asleep is not on the canvas and Group's
   // profile does not allow key focus; none of them may take the focus from F5 either.
   EXPECT_EQ("F5", focusName());
   // popDialog also removes a control that was set as content. Form goes to sleep with F5 in it.
   eval("Canvas.popDialog(Form);");
   EXPECT_EQ("<none>", focusName());
}

TEST_F(InputTest, KeysGoToTheFocusFirstAndRepeatsReachItsKeyDown)
{
   eval(kTabTree);
   // Without this switch the probe logs keys but does not take them, and Tab below would move the
   // focus.
   probe("F1")->mConsumeKeys = true;
   takeLog();
   EXPECT_TRUE(key(KEY_A, SI_MAKE, 0, 'a'));
   EXPECT_TRUE(key(KEY_A, SI_REPEAT, SI_LSHIFT, 'A'));
   // The event is passed on with its character and its modifier bits, so the focus can tell the
   // left Shift from the right.
   EXPECT_EQ('A', probe("F1")->mLastEvent.ascii);
   EXPECT_EQ(SI_LSHIFT, probe("F1")->mLastEvent.modifier); // as delivered, not folded
   EXPECT_TRUE(key(KEY_A, SI_BREAK));
   EXPECT_TRUE(key(KEY_TAB)); // consumed by the focus: no focus move
   EXPECT_EQ((std::vector<std::string>{"F1:key33", "F1:key33", "F1:keyUp33", "F1:key2"}), takeLog());
   EXPECT_EQ("F1", focusName());
   // A key nobody handles is left to the key bindings; a repeat is always taken.
   probe("F1")->mConsumeKeys = false;
   // Make and repeat differ here although nobody handles either: an unhandled first press is
   // reported as free, its repeats are not.
   EXPECT_FALSE(key(KEY_A + 1));
   EXPECT_TRUE(key(KEY_A + 1, SI_REPEAT));
}

// --- accelerators and the action ----------------------------------------------------------------

TEST_F(InputTest, AcceleratorsMatchTheKeyWithExactlyItsModifiers)
{
   // Only Saver is made active. Broken names a key that does not exist, so its accelerator must
   // stay without effect.
   eval("new GuiControl(Page) {"
        "  new GuiProbeCtrl(Saver) { Accelerator = \"ctrl a\"; Command = \"$ran = $ThisControl;\"; };"
        "  new GuiProbeCtrl(Cycle) { Accelerator = \"ctrl tab\"; };"
        "  new GuiProbeCtrl(Broken) { Accelerator = \"ctrl nosuchkey\"; }; };"
        "Canvas.setContent(Page); Saver.setActive(1);");
   takeLog();
   // Either Ctrl key satisfies "ctrl", but an additional Shift or a missing Ctrl prevents the
   // match. Ctrl+Tab gets to Cycle because Tab with Ctrl moves no focus, and it does so although
   // Cycle is inactive.
   const struct
   {
      U16 code;
      U8 action;
      U8 modifier;
      bool consumed;
      const char* logged;
   } cases[] = {
      {KEY_A, SI_MAKE, SI_LCTRL, true, "Saver:accDown0"},
      {KEY_A, SI_MAKE, SI_RCTRL, true, "Saver:accDown0"},
      {KEY_A, SI_BREAK, SI_RCTRL, true, "Saver:accUp0"},
      {KEY_A, SI_MAKE, SI_LCTRL | SI_LSHIFT, false, nullptr},
      {KEY_A, SI_MAKE, 0, false, nullptr},
      {KEY_TAB, SI_MAKE, SI_RCTRL, true, "Cycle:accDown0"},
   };
   for (const auto& c : cases)
   {
      EXPECT_EQ(c.consumed, key(c.code, c.action, c.modifier)) << c.code << "/" << int(c.modifier);
      // A null entry leaves the expected list empty, which requires that no accelerator at all was
      // called, not even Broken's.
      std::vector<std::string> want;
      if (c.logged)
         want.push_back(c.logged);
      EXPECT_EQ(want, logOf({"Saver:acc", "Cycle:acc", "Broken:acc"}));
   }
   // The command has run with $ThisControl set to the control the accelerator belongs to.
   EXPECT_EQ(std::to_string(find("Saver")->getId()), eval("return $ran;"));
}

TEST_F(InputTest, TheActionRunsTheCommandOrTheOnActionMethodOnlyWhenActive)
{
   eval("new GuiControl(Button) { Command = \"$ran = $ThisControl;\"; };"
        "new GuiControl(Plain);"
        "function Plain::onAction(%this) { $plain = %this; }"
        "$ran = \"\"; $plain = \"\";");
   // Button is still inactive here, so its command must not run.
   find("Button")->onAction();
   EXPECT_EQ("", eval("return $ran;"));
   eval("Button.setActive(1); Plain.setActive(1);");
   find("Button")->onAction();
   // Plain has no Command, so its onAction script method is called with the control's id instead.
   find("Plain")->onAction();
   EXPECT_EQ(std::to_string(find("Button")->getId()), eval("return $ran;"));
   EXPECT_EQ(std::to_string(find("Plain")->getId()), eval("return $plain;"));
}

// --- game pads -----------------------------------------------------------------------------------

TEST_F(InputTest, PadButtonsCallTheTopmostChildAndFallBackToOnAction)
{
   // This check has to come before setContent, while the canvas is still empty.
   EXPECT_FALSE(pad(SI_BUTTON, 256, SI_MAKE)); // no child: nothing to tell
   eval("new GuiControl(Menu); new GuiControl(Popup); Canvas.setContent(Menu);"
        "Canvas.pushDialog(Popup);"
        "function Popup::onA(%this) { $pad = $pad @ \"A \"; return \"ok\"; }"
        "function Popup::onBlack(%this) { $pad = $pad @ \"black \"; return \"\"; }"
        "function Popup::onLShoulder(%this) { $pad = $pad @ \"shoulder \"; return 1; }"
        "function Popup::onUp(%this) { $pad = $pad @ \"up \"; return 1; }"
        "function Popup::onAction(%this) { $pad = $pad @ \"action \"; return $answer; }"
        "function Menu::onA(%this) { $pad = $pad @ \"menu \"; return 1; }");
   // A nonempty answer such as "ok" counts as handled and an empty one does not. Button 262 calls
   // two methods: onBlack answers with nothing and onLShoulder with 1, so the event is consumed.
   // Without a method for the button, onAction decides by its answer. Menu::onA would add "menu ",
   // which is in no expected text, because only the topmost child is asked.
   const struct
   {
      U16 objType;
      U16 code;
      U8 action;
      const char* answer; // of onAction
      bool consumed;
      const char* calls;
   } cases[] = {
      {SI_BUTTON, 256, SI_MAKE, "", true, "A "},
      {SI_BUTTON, 257, SI_MAKE, "yes", true, "action "},  // no onB
      {SI_BUTTON, 257, SI_MAKE, "", false, "action "},
      {SI_BUTTON, 262, SI_MAKE, "", true, "black shoulder "},
      {SI_BUTTON, 256, SI_BREAK, "yes", true, "action "}, // a release: onAction alone
      {SI_POV, SI_UPOV, SI_MAKE, "", true, "up "},
      {SI_BUTTON, 300, SI_MAKE, "yes", false, ""},       // not a pad button
      {SI_POV, 600, SI_MAKE, "yes", false, ""},
   };
   for (const auto& c : cases)
   {
      // Clears the record of calls and sets what onAction will answer, so no case depends on the
      // one before it.
      eval(std::string("$pad = \"\"; $answer = \"") + c.answer + "\";");
      EXPECT_EQ(c.consumed, pad(c.objType, c.code, c.action)) << c.code << "/" << int(c.action);
      EXPECT_EQ(c.calls, eval("return $pad;")) << c.code << "/" << int(c.action);
   }
}

TEST_F(InputTest, AHeldStickRepeatsItsDirectionEverFaster)
{
   // From here on the time is whatever the test puts into sTicks, which lets it hit the limits to
   // the millisecond.
   useFixedTicks();
   eval("new GuiControl(Menu); Canvas.setContent(Menu);"
        "function Menu::onLeft(%this) { $dir = $dir @ \"L\"; return 1; }"
        "function Menu::onRight(%this) { $dir = $dir @ \"R\"; return 1; }"
        "function Menu::onDown(%this) { $dir = $dir @ \"D\"; return 1; }"
        "function Menu::onUp(%this) { $dir = $dir @ \"U\"; return 1; }"
        "$dir = \"\";");
   // At full deflection the waits must exceed 450, 405, 364.5 ... ms.
   const struct
   {
      U32 tick;
      F32 value;
      bool fired;
   } steps[] = {
      {10000, 1.0f, true},  {10450, 1.0f, false}, {10451, 1.0f, true}, {10855, 1.0f, false},
      {10857, 1.0f, true},  {11200, 0.3f, false}, // back under half: the repeat starts over
      {11201, 1.0f, true},  {11651, 1.0f, false},
   };
   for (const auto& s : steps)
   {
      // The tick has to be set before the event is posted, because the wait is judged by it.
      sTicks = s.tick;
      EXPECT_EQ(s.fired, pad(SI_XAXIS, SI_XAXIS, SI_MOVE, s.value)) << s.tick;
   }
   EXPECT_EQ("LLLL", eval("return $dir;")); // a positive X raises onLeft
   sTicks = 20000;
   // All three fire on the same tick, so neither the other axis nor another pad makes them wait.
   // Negative X raises onRight, positive Y onDown and negative Y onUp; the last one comes from pad
   // 1, and pads 0 to 3 are served.
   EXPECT_TRUE(pad(SI_XAXIS, SI_XAXIS, SI_MOVE, -0.8f));
   EXPECT_TRUE(pad(SI_YAXIS, SI_YAXIS, SI_MOVE, 0.9f));
   EXPECT_TRUE(pad(SI_YAXIS, SI_YAXIS, SI_MOVE, -0.9f, 1));
   EXPECT_FALSE(pad(SI_YAXIS, SI_YAXIS, SI_MOVE, 1.0f, 4)); // a fifth pad is not served
   EXPECT_EQ("LLLLRDU", eval("return $dir;"));
   // The canvas also records the time of its last input, here the tick at which the events above
   // were posted.
   EXPECT_EQ(20000, GuiCanvas::getLastInputEventTime());
}
