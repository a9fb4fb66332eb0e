// The controls that connect the GUI to the rest of the system: the tick
// control's timing through the tick dispatcher, the raw-input control's
// reports and the mouse-event control's callbacks, driven through the canvas.
#include "guiTestSupport.h"

#include "gui/core/guiTickCtrl.h"

#include <cmath>

namespace
{
// A tick control that counts what the dispatcher gives it.
class GuiTickProbe : public GuiTickCtrl
{
public:
   typedef GuiTickCtrl Parent;
   DECLARE_CONOBJECT(GuiTickProbe);
   void interpolate(F32 delta) override
   {
      ++mInterpolates;
      mLastDelta = delta;
   }
   void tick() override { ++mTicks; }
   void advanceFrame(F32 seconds) override
   {
      ++mFrames;
      mLastSeconds = seconds;
   }
   S32 mTicks = 0, mInterpolates = 0, mFrames = 0;
   F32 mLastDelta = -1.0f, mLastSeconds = -1.0f;
};
IMPLEMENT_CONOBJECT(GuiTickProbe);

class EventCtrlTest : public GuiTest
{
protected:
   void SetUp() override
   {
      GuiTest::SetUp();
      eval("new GuiControlProfile(GuiDefaultProfile) { modal = true; };"
           "new GuiControlProfile(GuiInputCtrlProfile) { modal = true; canKeyFocus = true; };"
           "$Events = \"\";");
      mCanvas->drawFrame(false);
   }
   static std::string events() { return eval("return $Events;"); }
};

// The dispatcher's time is shared by the whole program: bring it to a tick
// boundary before a table starts.
void alignToTick()
{
   ITickable::advanceTime((ITickable::TickMs - ITickable::getCurrentTime() % ITickable::TickMs) %
                          ITickable::TickMs);
}
} // namespace

// --- the tick control -------------------------------------------------------------------------

TEST_F(EventCtrlTest, TicksFollowTheDispatcherOnlyWhileSwitchedOn)
{
   eval("new GuiTickProbe(Clock);");
   auto* clock = find<GuiTickProbe>("Clock");
   ASSERT_NE(nullptr, clock);
   EXPECT_FALSE(clock->isTicking());
   alignToTick();
   const struct
   {
      const char* script; // run before the step
      U32 elapsedMs;
      S32 ticks, interpolates; // counted in this step
      F32 delta;               // the last interpolation
   } steps[] = {
      {"", 64, 0, 0, -1.0f},                         // off: no ticks, no interpolation
      {"Clock.setProcessTicks();", 64, 2, 1, 0.0f}, // on: two ticks, landing on a boundary
      {"", 40, 2, 1, 0.75f}, // to 104: the ticks of 96 and 128 (ahead of time), 24 ms short
      {"", 8, 0, 1, 0.5f},   // to 112: no new tick, 16 ms short of 128
      {"", 16, 0, 1, 0.0f},  // to 128: already ticked, on the boundary
      {"", 8, 1, 1, 0.75f},  // to 136: the tick of 160
      {"", 32, 1, 2, 0.75f}, // to 168: an interpolation to 0 before the tick, then 24 ms short
      {"Clock.setProcessTicks(false);", 100, 0, 0, 0.0f},
      {"Clock.setProcessTicks(1);", 32, 1, 2, 0.625f}, // to 300: 20 ms short of 320
   };
   for (const auto& s : steps)
   {
      eval(s.script);
      const S32 ticks = clock->mTicks, interpolates = clock->mInterpolates, frames = clock->mFrames;
      ITickable::advanceTime(s.elapsedMs);
      EXPECT_EQ(s.ticks, clock->mTicks - ticks) << s.script << " +" << s.elapsedMs;
      EXPECT_EQ(s.interpolates, clock->mInterpolates - interpolates) << s.script << " +" << s.elapsedMs;
      if (s.interpolates)
         EXPECT_FLOAT_EQ(s.delta, clock->mLastDelta) << s.script << " +" << s.elapsedMs;
      // Every frame reaches every tick control, ticking or not.
      EXPECT_EQ(frames + 1, clock->mFrames);
      EXPECT_FLOAT_EQ(F32(s.elapsedMs) / 1000.0f, clock->mLastSeconds);
   }
}

TEST_F(EventCtrlTest, ADeletedTickControlLeavesTheDispatcher)
{
   eval("new GuiTickProbe(Clock); Clock.setProcessTicks(); Clock.delete();");
   ITickable::advanceTime(64); // would reach freed memory under the sanitizers
   EXPECT_EQ(nullptr, find("Clock"));
}

// --- the raw-input control ------------------------------------------------------------------

TEST_F(EventCtrlTest, TheInputControlReportsPressesAndModifierReleases)
{
   eval("function Binder::onInputEvent(%this, %device, %action, %make)"
        "{ $Events = $Events @ %device @ \"/\" @ %action @ \"/\" @ %make @ \";\"; }"
        "new GuiInputCtrl(Binder) { Extent = \"800 600\"; }; Canvas.setContent(Binder);");
   GuiControl* binder = find("Binder");
   ASSERT_NE(nullptr, binder);
   EXPECT_EQ(binder, mCanvas->getFirstResponder());
   EXPECT_EQ(binder, mCanvas->getMouseCapture());
   EXPECT_STREQ("GuiInputCtrlProfile", binder->getControlProfile()->getName());

   const struct
   {
      U16 deviceType, objType, code;
      U8 action, modifier;
      bool consumed;
      const char* reported;
   } cases[] = {
      {KeyboardDeviceType, SI_KEY, KEY_F1, SI_MAKE, 0, true, "keyboard/f1/1;"},
      {KeyboardDeviceType, SI_KEY, KEY_F1, SI_MAKE, SI_LSHIFT, true, "keyboard/shift f1/1;"},
      {KeyboardDeviceType, SI_KEY, KEY_F1, SI_BREAK, 0, false, ""},
      {KeyboardDeviceType, SI_KEY, KEY_LSHIFT, SI_MAKE, 0, false, ""},
      {KeyboardDeviceType, SI_KEY, KEY_LSHIFT, SI_BREAK, 0, true, "keyboard/lshift/0;"},
      {KeyboardDeviceType, SI_KEY, KEY_RSHIFT, SI_BREAK, 0, true, "keyboard/rshift/0;"},
      {KeyboardDeviceType, SI_KEY, KEY_NULL, SI_MAKE, 0, false, ""}, // a typed character
      {MouseDeviceType, SI_BUTTON, KEY_BUTTON0, SI_MAKE, 0, true, "mouse0/button0/1;"},
      {MouseDeviceType, SI_XAXIS, 0, SI_MOVE, 0, false, ""},
   };
   for (const auto& c : cases)
   {
      eval("$Events = \"\";");
      InputEvent event;
      event.deviceType = c.deviceType;
      event.objType = c.objType;
      event.objInst = c.code;
      event.action = c.action;
      event.modifier = c.modifier;
      event.fValue = c.action == SI_MOVE ? 3.0f : 1.0f;
      EXPECT_EQ(c.consumed, binder->onInputEvent(event)) << c.code;
      EXPECT_EQ(c.reported, events()) << c.code;
   }
   // The canvas offers its focus the raw event first.
   eval("$Events = \"\";");
   EXPECT_TRUE(key(KEY_F1 + 1));
   EXPECT_EQ("keyboard/f2/1;", events());
   // Asleep it lets go of both.
   eval("Canvas.setContent(new GuiControl());");
   EXPECT_EQ(nullptr, mCanvas->getFirstResponder());
   EXPECT_EQ(nullptr, mCanvas->getMouseCapture());
}

// Its onWake or onSleep script deletes it: it takes, or lets go of, the
// mouse and the focus no more.
TEST_F(EventCtrlTest, AnInputControlItsOwnScriptDeletesLeavesTheMouseAndTheFocusFree)
{
   for (const char* callback : {"onWake", "onSleep"})
   {
      SCOPED_TRACE(callback);
      eval(std::string("new GuiInputCtrl(Binder) { Extent = \"800 600\"; };"
                       "function Binder::") +
           callback +
           "(%this) { %this.delete(); }"
           "Canvas.setContent(Binder); Canvas.setContent(new GuiControl(Other));");
      EXPECT_EQ(nullptr, find("Binder"));
      EXPECT_EQ(nullptr, mCanvas->getMouseCapture());
      EXPECT_EQ(nullptr, mCanvas->getFirstResponder());
      EXPECT_EQ(find("Other"), mCanvas->getContent());
      eval("Other.delete();");
   }
   // The input controls of the tests after this one are named Binder too.
   eval("function Binder::onWake(%this) {} function Binder::onSleep(%this) {}");
}

// --- the mouse-event control ----------------------------------------------------------------

TEST_F(EventCtrlTest, TheModifierVariablesAreSet)
{
   EXPECT_EQ("1 2 3 4 8 12 16 32 48",
             eval("return $EventModifier::LSHIFT SPC $EventModifier::RSHIFT SPC"
                  " $EventModifier::SHIFT SPC $EventModifier::LCTRL SPC $EventModifier::RCTRL SPC"
                  " $EventModifier::CTRL SPC $EventModifier::LALT SPC $EventModifier::RALT SPC"
                  " $EventModifier::ALT;"));
}

TEST_F(EventCtrlTest, MouseEventsReachScriptWithScreenPointsAndALockedDragStaysWithIt)
{
   std::string callbacks;
   for (const char* name : {"onMouseDown", "onMouseUp", "onMouseMove", "onMouseDragged",
                            "onMouseEnter", "onMouseLeave", "onRightMouseDown", "onRightMouseUp",
                            "onRightMouseDragged"})
      callbacks += std::string("function Catcher::") + name +
                   "(%this, %mod, %point, %clicks) { $Events = $Events @ \"" + name +
                   "(\" @ %mod @ \",\" @ %point @ \",\" @ %clicks @ \");\"; }";
   eval(callbacks + "new GuiControl(Page) { Extent = \"800 600\";"
                    "  new GuiMouseEventCtrl(Catcher) { Position = \"100 100\"; Extent = \"50 50\";"
                    "    lockMouse = true; }; };"
                    "Canvas.setContent(Page);");
   moveTo(110, 120);
   EXPECT_EQ("onMouseEnter(0,110 120,0);onMouseMove(0,110 120,0);", events());
   eval("$Events = \"\";");
   mouseButton(KEY_BUTTON0, true);
   moveTo(300, 120); // outside, but the control holds the mouse
   mouseButton(KEY_BUTTON0, false);
   EXPECT_EQ("onMouseDown(0,110 120,1);onMouseLeave(0,300 120,1);onMouseDragged(0,300 120,1);"
             "onMouseUp(0,300 120,1);",
             events());
   EXPECT_EQ(nullptr, mCanvas->getMouseCapture());
   // Right button, with the modifier bits as delivered.
   moveTo(120, 130);
   eval("$Events = \"\";");
   InputEvent press;
   press.deviceType = MouseDeviceType;
   press.objType = SI_BUTTON;
   press.objInst = KEY_BUTTON0 + 1;
   press.action = SI_MAKE;
   press.modifier = SI_RCTRL;
   press.fValue = 1.0f;
   mCanvas->routeInputEvent(press);
   EXPECT_EQ("onRightMouseDown(8,120 130,1);", events());
   EXPECT_EQ(find("Catcher"), mCanvas->getMouseCapture());
}
