// The input device manager with SDL's virtual joysticks and game pads, from
// the device's state to the script functions bound in an action map.
#include "sdlTestSupport.h"

#include "../core/consoleCapture.h"
#include "console/consoleObject.h"
#include "console/consoleTypes.h"
#include "console/simObjects/simSet.h"
#include "gui/core/guiCanvas.h"
#include "platform/platformInput.h"
#include "platformSDL/dInputManager.h"
#include "sim/actionMap.h"

#include <algorithm>
#include <cstdio>

namespace
{
// The script functions called since pass() last cleared the list, in call order, each as
// "name(value)".
std::vector<std::string> gCalls;

void record(const char** argv)
{
   // Fixed to four decimals, so that float values can be compared as text: 0.15259 is recorded as
   // 0.1526.
   char value[32];
   std::snprintf(value, sizeof(value), "%.4f", std::atof(argv[1]));
   gCalls.push_back(std::string(argv[0]) + "(" + value + ")");
}

// A game object that dispatches input as the engine's does: the global map,
// then the map stack.
class DispatchingGame : public RecordingGame
{
public:
   void handleInputEvent(const InputEvent& e) override
   {
      // Recording comes before dispatch, so events that no map handles are still there for
      // padEvents() to count.
      RecordingGame::handleInputEvent(e);
      if (!ActionMap::handleEventGlobal(e))
         ActionMap::handleEvent(e);
   }
};

// Both start at 1, a value no check expects, so even the expected 0 proves that the callback ran.
Uint16 gRumbleLow = 1, gRumbleHigh = 1;
// SDL calls this where a real pad would drive its motors; returning 0 reports success.
int recordRumble(void*, Uint16 low, Uint16 high)
{
   gRumbleLow = low, gRumbleHigh = high;
   return 0;
}

// A virtual game pad with SDL's standard axes and buttons.
S32 attachPad()
{
   SDL_VirtualJoystickDesc desc = {};
   desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
   desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
   // With SDL's full counts of axes and buttons, the tests can pass SDL_CONTROLLER_* values
   // straight to the SDL_JoystickSetVirtual* calls.
   desc.naxes = SDL_CONTROLLER_AXIS_MAX;
   desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
   desc.name = "Test Pad";
   desc.Rumble = &recordRumble;
   return SDL_JoystickAttachVirtualEx(&desc);
}

// A joystick (not a game controller) with two axes, two buttons and a hat,
// attached before the platform starts so that the manager finds it.
class InputDeviceTest : public PlatformFixture
{
protected:
   void SetUp() override
   {
      ASSERT_EQ(0, SDL_InitSubSystem(SDL_INIT_JOYSTICK));
      mJoystickIndex = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_FLIGHT_STICK, 2, 2, 1);
      ASSERT_GE(mJoystickIndex, 0);
      // A device index can shift when devices come and go; the instance id does not, so the id is
      // kept for detaching.
      mJoystickId = SDL_JoystickGetDeviceInstanceID(mJoystickIndex);
      mJoystick = SDL_JoystickOpen(mJoystickIndex);
      ASSERT_NE(nullptr, mJoystick);
      PlatformFixture::SetUp();
      // Both switches must be on before Input::activate(), or the joystick would not become
      // active.
      Con::setBoolVariable("$enableDirectInput", true);
      DInputManager::smJoystickEnabled = true;
      Input::activate();
      mMap = new ActionMap;
      ASSERT_TRUE(mMap->registerObject("deviceMap"));
      // Only a map on the stack gets events from ActionMap::handleEvent, so the bindings need this
      // push.
      mMap->push();
      gCalls.clear();
   }
   void TearDown() override
   {
      // The map and the pad go while the platform still runs. The joystick, made before the
      // platform, goes after it.
      mMap->deleteObject();
      detachPad();
      PlatformFixture::TearDown();
      SDL_JoystickClose(mJoystick);
      detach(mJoystickId);
      SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
      // These settings are global and would outlive the fixture, so they are put back to off for
      // the next test.
      DInputManager::smJoystickEnabled = false;
      Con::setBoolVariable("$enableDirectInput", false);
   }

   // Takes what a script would pass to bind: the device, the event, optional modifiers with their
   // values, and the function's name last.
   void bind(std::vector<const char*> args) { mMap->processBind(S32(args.size()), args.data()); }
   // The pads' events of the last pass (the joystick's axes post every pass).
   size_t padEvents() const
   {
      size_t count = 0;
      for (const InputEvent& e : mDispatch.inputs)
         count += e.deviceType == GamepadDeviceType;
      return count;
   }
   // Runs one round of the platform's event processing and returns the calls it caused. Both
   // records are cleared first, so padEvents() afterwards covers this round alone.
   std::vector<std::string> pass()
   {
      gCalls.clear();
      mDispatch.inputs.clear();
      Platform::process();
      return gCalls;
   }
   // A failed ASSERT here leaves only this helper, not the test that called it. Plugging in again
   // makes a new device, so mPadId is read afresh.
   void plugPad()
   {
      S32 index = attachPad();
      ASSERT_GE(index, 0);
      mPadId = SDL_JoystickGetDeviceInstanceID(index);
      mPad = SDL_JoystickOpen(index);
      ASSERT_NE(nullptr, mPad);
   }
   // A null mPad means that no pad is plugged in. TearDown can therefore call this after any test,
   // also one that has detached its pad already.
   void detachPad()
   {
      if (!mPad)
         return;
      SDL_JoystickClose(mPad);
      mPad = nullptr;
      detach(mPadId);
   }
   // SDL detaches by device index, so the id is first looked up among the devices present. An id
   // that is no longer there changes nothing.
   static void detach(SDL_JoystickID id)
   {
      for (S32 i = 0; i < SDL_NumJoysticks(); ++i)
         if (SDL_JoystickGetDeviceInstanceID(i) == id)
            SDL_JoystickDetachVirtual(i);
   }

   DispatchingGame mDispatch;
   S32 mJoystickIndex = -1;
   SDL_JoystickID mJoystickId = -1;
   SDL_Joystick* mJoystick = nullptr;
   SDL_Joystick* mPad = nullptr;
   SDL_JoystickID mPadId = -1;
   ActionMap* mMap = nullptr;
};

using Calls = std::vector<std::string>;

TEST_F(InputDeviceTest, TheJoystickIsFoundAndDescribed)
{
   EXPECT_TRUE(Input::isActive());
   EXPECT_TRUE(strToBool(Con::executef(1, "isJoystickDetected")));
   // The answer is the number of axes and then their names, split by tabs; a joystick that does
   // not exist gives an empty string.
   EXPECT_STREQ("2\tX\tY", Con::executef(2, "getJoystickAxes", "0"));
   EXPECT_STREQ("", Con::executef(2, "getJoystickAxes", "1"));
}

TEST_F(InputDeviceTest, JoystickButtonsAxesAndTheHatDriveBoundFunctions)
{
   // Buttons count from 0, so button1 is the second one, which SDL also numbers 1.
   bind({"joystick0", "button1", "fire"});
   bind({"joystick0", "upov", "moveForward"});
   bind({"joystick0", "rpov", "turn"});
   bind({"joystick0", "xpov", "xPov"});
   bind({"joystick0", "ypov", "yPov"});
   bind({"joystick0", "xaxis", "D", "-0.1 0.1", "steer"});
   EXPECT_EQ(Calls{"steer(0.0000)"}, pass()); // axes post every pass; nothing else yet

   // The button is set first here, yet steer is expected first: the order within a pass is axis,
   // button, hat position, hat direction, whatever the order of the changes. The hat's position
   // runs from 0 to 1 with 0.5 in the middle, so up is x 0.5 and y 0.
   SDL_JoystickSetVirtualButton(mJoystick, 1, SDL_PRESSED);
   SDL_JoystickSetVirtualHat(mJoystick, 0, SDL_HAT_UP);
   SDL_JoystickSetVirtualAxis(mJoystick, 0, 32767);
   EXPECT_EQ((Calls{"steer(1.0000)", "fire(1.0000)", "xPov(0.5000)", "yPov(0.0000)",
                    "moveForward(1.0000)"}),
             pass());

   SDL_JoystickSetVirtualButton(mJoystick, 1, SDL_RELEASED);
   // Moving from up to right ends the old direction before it starts the new one: moveForward gets
   // 0, then turn gets 1.
   SDL_JoystickSetVirtualHat(mJoystick, 0, SDL_HAT_RIGHT);
   SDL_JoystickSetVirtualAxis(mJoystick, 0, -32768);
   EXPECT_EQ((Calls{"steer(-1.0000)", "fire(0.0000)", "xPov(1.0000)", "yPov(0.5000)",
                    "moveForward(0.0000)", "turn(1.0000)"}),
             pass());

   SDL_JoystickSetVirtualHat(mJoystick, 0, SDL_HAT_CENTERED);
   // Both positions return to the middle and the right direction ends. steer repeats -1 because
   // the axis was not moved back.
   EXPECT_EQ((Calls{"steer(-1.0000)", "xPov(0.5000)", "yPov(0.5000)", "turn(0.0000)"}), pass());
}

TEST_F(InputDeviceTest, HatDirectionsCoverTheNinetyDegreesAroundThem)
{
   // The raw angle is in hundredths of a degree, clockwise from up, and directions 0 to 3 are up,
   // right, down and left. A quarter starts on its lower bound: 4499 is still up, 4500 is right,
   // and 31500 wraps round to up. A low word of 0xFFFF means centred, which gives -1.
   struct Case
   {
      U32 raw;
      S32 direction;
   } cases[] = {
      {0, 0},      {4499, 0},  {4500, 1},  {9000, 1},  {13499, 1}, {13500, 2},
      {22500, 3},  {31499, 3}, {31500, 0}, {35999, 0}, {0xFFFF, -1}, {0x1FFFF, -1},
   };
   for (const Case& c : cases)
      EXPECT_EQ(c.direction, DInputDevice::hatDirection(c.raw)) << c.raw;
   EXPECT_EQ(4500u, DInputDevice::hatFromSDL(SDL_HAT_RIGHTUP));
   EXPECT_EQ(0xFFFFu, DInputDevice::hatFromSDL(SDL_HAT_CENTERED));
}

TEST_F(InputDeviceTest, APadReportsItsSticksWithTheDeadZoneAndResendsOnReconnect)
{
   bind({"xinput0", "thumblx", "turn"});
   bind({"xinput0", "thumbly", "moveForward"});
   bind({"xinput0", "btn_a", "fire"});
   bind({"xinput0", "connect", "connected"});
   plugPad();
   EXPECT_TRUE(strToBool(Con::executef(1, "enableXInput")));
   // The first pass sends everything: the pad's state and the absent pads.
   // A's release finds no press to end: not handled.
   EXPECT_EQ((Calls{"connected(0.0000)", "turn(0.0000)", "moveForward(0.0000)"}), pass());
   // Each absent pad sends one event; pad 0 sends its connection, 4 stick axes, 2 triggers and 14
   // buttons, 24 events in all.
   EXPECT_EQ(3u + 1u + 4u + 2u + 14u, padEvents()); // 3 absent pads, then pad 0
   EXPECT_TRUE(strToBool(Con::executef(2, "isXInputConnected", "0")));
   EXPECT_FALSE(strToBool(Con::executef(2, "isXInputConnected", "1")));

   // Both deflections lie within the dead zone, so the stick still reads 0 and nothing is sent.
   SDL_JoystickSetVirtualAxis(mPad, SDL_CONTROLLER_AXIS_LEFTX, 5000);
   SDL_JoystickSetVirtualAxis(mPad, SDL_CONTROLLER_AXIS_LEFTY, 7000); // XInput's y is -7000
   EXPECT_EQ(Calls{}, pass());
   EXPECT_STREQ("0", Con::executef(4, "getXInputState", "0", "xi_thumblx", "1"));

   // At 8000 the stick leaves the dead zone as a whole: x, still at 5000, now comes through too
   // and is not rescaled. 5000 / 32767 gives 0.1526; y is negated, and -8000 / 32767 gives
   // -0.2441.
   SDL_JoystickSetVirtualAxis(mPad, SDL_CONTROLLER_AXIS_LEFTY, 8000);
   SDL_JoystickSetVirtualButton(mPad, SDL_CONTROLLER_BUTTON_A, SDL_PRESSED);
   // A pad button's make carries the value 0, like its break.
   EXPECT_EQ((Calls{"turn(0.1526)", "moveForward(-0.2441)", "fire(0.0000)"}), pass());
   // Since press and release carry the same value, only the event's action can tell them apart.
   auto a = std::find_if(mDispatch.inputs.begin(), mDispatch.inputs.end(),
                         [](const InputEvent& e) { return e.objInst == XI_A; });
   ASSERT_NE(mDispatch.inputs.end(), a);
   EXPECT_EQ(SI_MAKE, a->action);
   // State names are matched without regard to case. A last argument of 1 asks for the current
   // sample, and an unknown name gives -1.
   EXPECT_STREQ("-8000", Con::executef(4, "getXInputState", "0", "XI_THUMBLY", "1"));
   EXPECT_STREQ("0", Con::executef(3, "getXInputState", "0", "xi_a")); // the previous sample
   EXPECT_STREQ("1", Con::executef(4, "getXInputState", "0", "xi_a", "1"));
   EXPECT_STREQ("-1", Con::executef(4, "getXInputState", "0", "xi_nothing", "1"));

   detachPad();
   EXPECT_EQ(Calls{"connected(0.0000)"}, pass()); // the connection's break only
   EXPECT_EQ(1u, padEvents());
   // A lost connection is reported once, not on every pass.
   EXPECT_EQ(Calls{}, pass());

   plugPad(); // everything once; A's release reaches its press from before
   EXPECT_EQ((Calls{"connected(0.0000)", "turn(0.0000)", "moveForward(0.0000)",
                    "fire(0.0000)"}),
             pass());
   EXPECT_EQ(1u + 4u + 2u + 14u, padEvents()); // connect, sticks, triggers, buttons once
   EXPECT_EQ(Calls{}, pass());
}

TEST_F(InputDeviceTest, RumbleDrivesThePadMotorsAndReportsAJoystickWithoutForceFeedback)
{
   plugPad();
   Con::executef(1, "enableXInput");
   pass();
   // Strengths are limited to the range 0 to 1, so 2 becomes full power, 65535, and -1 becomes 0.
   Con::executef(4, "rumble", "xinput0", "2", "-1");
   EXPECT_EQ(65535, gRumbleLow);
   EXPECT_EQ(0, gRumbleHigh);
   // Fractions are cut off, not rounded: 0.5 * 65535 is 32767.5 and arrives as 32767, and 0.25
   // gives 16383.
   Con::executef(4, "rumble", "xinput0", "0.5", "0.25");
   EXPECT_EQ(32767, gRumbleLow);
   EXPECT_EQ(16383, gRumbleHigh);

   ConsoleCapture capture;
   Con::executef(4, "rumble", "joystick0", "1", "1");
   Con::executef(4, "rumble", "joystick7", "1", "1");
   Con::executef(4, "rumble", "wheel0", "1", "1");
   Con::executef(4, "rumble", "mouse0", "1", "1");
   // The four calls fail in four ways: a joystick without force feedback, a joystick number with
   // no device, an unknown name, and a known device of the wrong kind. The first two are logged as
   // errors, the others as normal lines.
   std::vector<std::string> expected = {
      "DInputDevice::rumbleJoystick - joystick0 does not support force feedback.\n",
      "DInputManager::rumbleJoystick - Couldn't find device to rumble! This should never happen!\n",
   };
   EXPECT_EQ(expected, capture.errors());
   expected = {"DInputManager::rumble: unknown device: wheel0",
               "DInputManager::rumble - only supports joystick and xinput devices"};
   EXPECT_EQ(expected, capture.at(Con::Normal));
}

TEST_F(InputDeviceTest, ActivationFollowsThePreferencesAndTheWindowMode)
{
   DInputManager* manager = DInputManager::get();
   ASSERT_NE(nullptr, manager);
   EXPECT_TRUE(manager->isKeyboardActive());
   EXPECT_TRUE(manager->isJoystickActive());
   Input::deactivate();
   EXPECT_FALSE(Input::isActive());
   EXPECT_FALSE(manager->isJoystickActive());

   // Full screen: enableMouse acquires the mouse.
   Con::setVariable("$pref::Video::resolution", "640 480 32");
   Con::setBoolVariable("$pref::Video::fullScreen", true);
   ASSERT_TRUE(createCanvas("Thaumarchs"));
   ASSERT_TRUE(Platform::getVideoMode().fullScreen);
   Input::activate();
   EXPECT_TRUE(Input::isActive());
   EXPECT_TRUE(manager->isJoystickActive());
   // Activation alone leaves the mouse off, because nothing has enabled it yet.
   EXPECT_FALSE(manager->isMouseActive());
   EXPECT_TRUE(strToBool(Con::executef(1, "enableMouse")));
   EXPECT_TRUE(manager->isMouseActive());

   // In a window: the mouse stays off although it was active and wanted.
   Input::deactivate();
   // The canvas is made anew because the changed preference has to be in place when the window is
   // created.
   Canvas->deleteObject();
   Con::setBoolVariable("$pref::Video::fullScreen", false);
   ASSERT_TRUE(createCanvas("Thaumarchs"));
   ASSERT_FALSE(Platform::getVideoMode().fullScreen);
   Input::activate();
   EXPECT_TRUE(DInputManager::smMouseEnabled);
   EXPECT_FALSE(manager->isMouseActive());
   Canvas->deleteObject();
   // TearDown does not reset this static, and the test of echoInputState expects a disabled mouse.
   DInputManager::smMouseEnabled = false;

   // Without $enableDirectInput activation only resets the modifiers.
   Input::deactivate();
   Con::setBoolVariable("$enableDirectInput", false);
   // A leftover shift bit makes the reset visible.
   gSDLPlatform.modifierKeys = SI_LSHIFT;
   Input::activate();
   EXPECT_FALSE(Input::isActive());
   EXPECT_EQ(0, gSDLPlatform.modifierKeys);
}

TEST_F(InputDeviceTest, EchoInputStateNamesEachClass)
{
   ConsoleCapture capture;
   Con::executef(1, "echoInputState");
   std::vector<std::string> expected = {
      "DirectInput is enabled and active.",
      "- Keyboard is enabled and active.",
      "- Mouse is disabled and inactive.",
      "- Joystick is enabled and active.",
   };
   EXPECT_EQ(expected, capture.at(Con::Normal));
}
} // namespace

// The targets that the tests bind by name. The count of 2 includes the function's own name, so
// record() can rely on argv[1].
ConsoleFunction(fire, void, 2, 2, "") { record(argv); }
ConsoleFunction(turn, void, 2, 2, "") { record(argv); }
ConsoleFunction(moveForward, void, 2, 2, "") { record(argv); }
ConsoleFunction(xPov, void, 2, 2, "") { record(argv); }
ConsoleFunction(yPov, void, 2, 2, "") { record(argv); }
ConsoleFunction(steer, void, 2, 2, "") { record(argv); }
ConsoleFunction(connected, void, 2, 2, "") { record(argv); }
