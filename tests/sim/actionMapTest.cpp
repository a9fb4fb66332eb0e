/*
 * Drives ActionMap with made-up input events and checks which script functions run and with what
 * value. A typical test makes a map through the fixture, pushes it, binds inputs, dispatches
 * events and compares the recorded calls. The tests cover modifier matching, releases, the order
 * of maps, anykey, command bindings, rejected bindings, queries and the arithmetic on axis values.
 * The record is shared by the whole program, and takeCalls empties it, so each comparison sees the
 * calls made since the last one.
 */
#include "actionMapTestSupport.h"

#include "../core/consoleCapture.h"
#include "console/sim.h"
#include "console/simObjects/simSet.h"
#include "platform/platformInput.h"

#include <cmath>

using Calls = std::vector<std::string>;

namespace
{
// Offers the event to the global map first and, if that does not handle it, to the stack of pushed
// maps. The result is false when neither has a binding for it.
bool dispatch(const InputEvent& event)
{
   return ActionMap::handleEventGlobal(event) || ActionMap::handleEvent(event);
}

// --- binding -----------------------------------------------------------------

TEST_F(ActionMapTest, AFunctionIsBoundToOneInputPerMap)
{
   ActionMap* map = newMap("moveMap");
   // The map is pushed while still empty; bindings added later take effect at once.
   map->push();
   bind(map, {"keyboard", "w", "moveForward"});
   bind(map, {"keyboard", "s", "moveForward"});
   // The function name is matched without regard to case, and the answer is device, tab, input.
   EXPECT_STREQ("keyboard\ts", map->getBinding("MOVEFORWARD"));
   EXPECT_FALSE(dispatch(keyEvent(KEY_A + 22, SI_MAKE))); // w no longer bound
   EXPECT_TRUE(dispatch(keyEvent(KEY_A + 18, SI_MAKE)));
   EXPECT_EQ(Calls{"moveForward(1)"}, takeCalls());
   EXPECT_TRUE(dispatch(keyEvent(KEY_A + 18, SI_BREAK)));
   EXPECT_EQ(Calls{"moveForward(0)"}, takeCalls());
}

TEST_F(ActionMapTest, ModifierMasksAreNormalised)
{
   ActionMap* map = newMap("modMap");
   map->push();
   bind(map, {"keyboard", "shift w", "moveForward"});
   EXPECT_STREQ("keyboard\tshift w", map->getBinding("moveForward"));
   // "shift w" answers to either shift key, although the event carries the bit of one side only.
   EXPECT_TRUE(dispatch(keyEvent(KEY_A + 22, SI_MAKE, SI_LSHIFT)));
   EXPECT_TRUE(dispatch(keyEvent(KEY_A + 22, SI_BREAK, SI_LSHIFT)));
   EXPECT_TRUE(dispatch(keyEvent(KEY_A + 22, SI_MAKE, SI_RSHIFT)));
   EXPECT_EQ((Calls{"moveForward(1)", "moveForward(0)", "moveForward(1)"}), takeCalls());
   EXPECT_FALSE(dispatch(keyEvent(KEY_A + 22, SI_MAKE, SI_LCTRL))); // no plain binding
}

TEST_F(ActionMapTest, AModifiedPressFallsBackToThePlainBindingAndReleasesThere)
{
   ActionMap* map = newMap("plainMap");
   map->push();
   bind(map, {"keyboard", "w", "moveForward"});
   bind(map, {"keyboard", "ctrl w", "fire"});
   // No binding exists for shift w, so the plain one takes the press. The release arrives without
   // shift and still reaches moveForward, while ctrl w has its own binding and calls fire.
   EXPECT_TRUE(dispatch(keyEvent(KEY_A + 22, SI_MAKE, SI_LSHIFT)));
   EXPECT_TRUE(dispatch(keyEvent(KEY_A + 22, SI_BREAK, 0)));
   EXPECT_TRUE(dispatch(keyEvent(KEY_A + 22, SI_MAKE, SI_RCTRL)));
   EXPECT_EQ((Calls{"moveForward(1)", "moveForward(0)", "fire(1)"}), takeCalls());
}

TEST_F(ActionMapTest, TheReleaseReachesTheBindingAfterItsMapWasPopped)
{
   ActionMap* map = newMap("popMap");
   map->push();
   bind(map, {"keyboard", "w", "moveForward"});
   // For a key, inversion swaps the two values: the press of s passes 0 and its release 1.
   bind(map, {"keyboard", "s", "I", "moveBack"});
   EXPECT_TRUE(dispatch(keyEvent(KEY_A + 22, SI_MAKE)));
   EXPECT_TRUE(dispatch(keyEvent(KEY_A + 18, SI_MAKE)));
   map->pop();
   // The binding that took the press is remembered until the release, so a key held while its map
   // is popped does not leave its function stuck on. A new press of w then finds nothing.
   EXPECT_TRUE(dispatch(keyEvent(KEY_A + 22, SI_BREAK)));
   EXPECT_TRUE(dispatch(keyEvent(KEY_A + 18, SI_BREAK)));
   EXPECT_FALSE(dispatch(keyEvent(KEY_A + 22, SI_MAKE)));
   EXPECT_EQ((Calls{"moveForward(1)", "moveBack(0)", "moveForward(0)", "moveBack(1)"}),
             takeCalls());
}

TEST_F(ActionMapTest, TheGlobalMapComesFirstAndTheStackTopDown)
{
   ActionMap* global = dynamic_cast<ActionMap*>(Sim::findObject("GlobalActionMap"));
   ASSERT_NE(nullptr, global);
   ActionMap* lower = newMap("lowerMap");
   ActionMap* upper = newMap("upperMap");
   lower->push();
   upper->push();
   bind(lower, {"keyboard", "q", "fire"});
   bind(upper, {"keyboard", "q", "turn"});
   // The current map is the top of the stack, given by its id.
   EXPECT_STREQ(upper->getIdString(), Con::executef(1, "getCurrentActionMap"));
   EXPECT_FALSE(ActionMap::handleEventGlobal(keyEvent(KEY_A + 16, SI_MAKE)));
   EXPECT_TRUE(ActionMap::handleEvent(keyEvent(KEY_A + 16, SI_MAKE)));
   // Pushing a map that is already on the stack moves it, so lower now answers q ahead of upper.
   lower->push(); // moves to the top
   EXPECT_TRUE(ActionMap::handleEvent(keyEvent(KEY_A + 16, SI_MAKE)));
   EXPECT_EQ((Calls{"turn(1)", "fire(1)"}), takeCalls());
   global->processBind(3, std::vector<const char*>{"keyboard", "q", "moveBack"}.data());
   EXPECT_TRUE(ActionMap::handleEventGlobal(keyEvent(KEY_A + 16, SI_MAKE)));
   // The global map is not made by the fixture and outlives the test, so its binding must be taken
   // back by hand.
   global->processUnbind("keyboard", "q");
   EXPECT_EQ(Calls{"moveBack(1)"}, takeCalls());
}

TEST_F(ActionMapTest, AnykeyAnswersKeysThirtyThreeToOneHundredTwentySix)
{
   ActionMap* map = newMap("anyMap");
   map->push();
   // anykey covers a range of key codes, not the whole keyboard: F1 and a lie inside it, the
   // digits and space outside.
   bind(map, {"keyboard", "anykey", "fire"});
   EXPECT_TRUE(dispatch(keyEvent(KEY_F1, SI_MAKE)));
   EXPECT_TRUE(dispatch(keyEvent(KEY_A, SI_MAKE)));
   EXPECT_FALSE(dispatch(keyEvent(KEY_0, SI_MAKE)));
   EXPECT_FALSE(dispatch(keyEvent(KEY_0 + 9, SI_MAKE)));
   EXPECT_FALSE(dispatch(keyEvent(KEY_SPACE, SI_MAKE)));
   EXPECT_EQ((Calls{"fire(1)", "fire(1)"}), takeCalls());
}

TEST_F(ActionMapTest, CommandBindingsEvaluateTheirMakeAndBreakTexts)
{
   ActionMap* map = newMap("cmdMap");
   map->push();
   bind(map, {"keyboard", "f2", "moveForward"});
   // Binding a command to an input that already has a function replaces the function, also in the
   // lookup by name.
   EXPECT_TRUE(map->processBindCmd("keyboard", "f2", "echo(\"down\");", "echo(\"up\");"));
   EXPECT_STREQ("echo(\"down\");\techo(\"up\");", map->getCommand("keyboard", "f2"));
   EXPECT_TRUE(dispatch(keyEvent(KEY_F1 + 1, SI_MAKE)));
   EXPECT_TRUE(dispatch(keyEvent(KEY_F1 + 1, SI_BREAK)));
   // The earlier function is forgotten: the release runs the break text.
   EXPECT_EQ((Calls{"eval:echo(\"down\");", "eval:echo(\"up\");"}), takeCalls());
   EXPECT_STREQ("", map->getBinding("moveForward"));
}

TEST_F(ActionMapTest, BadBindingsArePrintedAndChangeNothing)
{
   ActionMap* map = newMap("badMap");
   ConsoleCapture capture;
   // Each bind breaks one rule: unknown device, unknown key, then wrong argument counts. Counted
   // with name and id, a bind with flag D or S needs 7 arguments and one with DS needs 8; these
   // pass 6, 8 and 10.
   bind(map, {"gamepad", "w", "fire"});
   bind(map, {"keyboard", "nosuchkey", "fire"});
   bind(map, {"keyboard", "w", "D", "fire"}); // the dead zone took the function's place
   bind(map, {"keyboard", "w", "S", "2", "fire", "extra"});
   bind(map, {"keyboard", "w", "DS", "0 1", "2", "fire", "extra", "more"}); // 10 with name and id
   std::vector<std::string> expected = {
      "processBind: unknown device: gamepad",
      "Could not create a description for binding: nosuchkey",
      "Improperly specified bind for key: D",
      "Improperly specified bind for key: S",
      "Improperly specified bind for key: DS",
   };
   EXPECT_EQ(expected, capture.at(Con::Normal));
   // A rejected bind must not leave an empty device entry behind either.
   EXPECT_TRUE(map->getDeviceMaps().empty());
}

TEST_F(ActionMapTest, QueriesOfAMissingBindingReportItAndAnswerNeutrally)
{
   ActionMap* map = newMap("queryMap");
   bind(map, {"joystick1", "xaxis", "SDI", "-0.25 0.5", "3", "turn"});
   EXPECT_TRUE(map->isInverted("joystick1", "xaxis"));
   EXPECT_FLOAT_EQ(3.0f, map->getScale("joystick1", "xaxis"));
   EXPECT_STREQ("-0.25 0.5", map->getDeadZone("joystick1", "xaxis"));
   // For an input bound to a function, getCommand answers the function's name.
   EXPECT_STREQ("turn", map->getCommand("joystick1", "xaxis"));

   ConsoleCapture capture;
   // The instance is part of the lookup, so joystick0 misses the binding made on joystick1.
   // Neutral answers are false, a scale of 1 and an empty dead zone, with one error for each
   // query.
   EXPECT_FALSE(map->isInverted("joystick0", "xaxis"));
   EXPECT_FLOAT_EQ(1.0f, map->getScale("keyboard", "q"));
   EXPECT_STREQ("", map->getDeadZone("keyboard", "q"));
   std::vector<std::string> expected = {
      "The input event specified by joystick0 xaxis is not in this action map!",
      "The input event specified by keyboard q is not in this action map!",
      "The input event specified by keyboard q is not in this action map!",
   };
   EXPECT_EQ(expected, capture.errors());
}

// --- value transforms ------------------------------------------------------------

TEST_F(ActionMapTest, MovesGoThroughInversionScaleDeadZoneAndTheCurve)
{
   // The flags hold the letters and their values as a script would pass them. With the dead zone
   // "-0.2 0.2", 0.1 lies inside and gives 0, while 0.5 gives 0.7 / 1.2, about 0.583. The curve
   // raises the magnitude to a power and keeps the sign, so -0.5 becomes about -0.152. "IS" with
   // 0.5 turns 0.5 into -0.25. The mouse applies just the scale: 4 * 3 = 12.
   struct Case
   {
      U16 device;
      std::vector<const char*> flags;
      F32 input;
      F32 expected;
   } cases[] = {
      {JoystickDeviceType, {"D", "-0.2 0.2"}, 0.1f, 0.0f},
      {JoystickDeviceType, {"D", "-0.2 0.2"}, 0.5f, (0.5f + 0.2f) / 1.2f},
      {JoystickDeviceType, {"D", "-0.2 0.2"}, -0.5f, (-0.5f - 0.2f) / 1.2f},
      {JoystickDeviceType, {"I"}, 0.25f, -0.25f},
      {JoystickDeviceType, {"S", "2"}, 0.25f, 0.5f},
      {JoystickDeviceType, {"N"}, -0.5f, -std::pow(0.5f, 2.7182817f)},
      {MouseDeviceType, {"SDN", "-1 1", "3"}, 4.0f, 12.0f}, // no dead zone, no curve
      {GamepadDeviceType, {"IS", "0.5"}, 0.5f, -0.25f},
   };
   for (const Case& c : cases)
   {
      // Each case gets an unnamed map of its own, popped at the end, so that one map at a time is
      // on the stack.
      ActionMap* map = newMap(nullptr);
      map->push();
      const char* device = c.device == MouseDeviceType    ? "mouse"
                           : c.device == GamepadDeviceType ? "xinput"
                                                           : "joystick";
      // The gamepad names its axes differently. A device name without a number means instance 0,
      // which the event below uses.
      std::vector<const char*> args = {device, c.device == GamepadDeviceType ? "thumblx" : "xaxis"};
      args.insert(args.end(), c.flags.begin(), c.flags.end());
      args.push_back("turn");
      bind(map, args);
      U16 axis = c.device == GamepadDeviceType ? U16(XI_THUMBLX) : U16(SI_XAXIS);
      EXPECT_TRUE(dispatch(deviceEvent(c.device, 0, axis, axis, SI_MOVE, c.input)));
      std::vector<std::string> calls = takeCalls();
      ASSERT_EQ(1u, calls.size()) << c.flags[0];
      // Skips the five characters of "turn("; stof stops at the closing bracket.
      F32 got = std::stof(calls[0].substr(5));
      // The value went through text on its way to the script function, so a small tolerance is
      // needed.
      EXPECT_NEAR(c.expected, got, 1e-5f) << c.flags[0] << " " << c.input;
      map->pop();
   }
}

TEST_F(ActionMapTest, MovesOfAnAxisWithoutAFunctionAreHandledSilently)
{
   ActionMap* map = newMap("silentMap");
   map->push();
   // An empty function name still makes a binding: moves of this axis count as handled and call
   // nothing, whereas the unbound y axis and the keyboard, which has no bindings here, report
   // false.
   bind(map, {"mouse0", "xaxis", ""});
   EXPECT_TRUE(dispatch(deviceEvent(MouseDeviceType, 0, SI_XAXIS, 0, SI_MOVE, 3.0f)));
   EXPECT_FALSE(dispatch(deviceEvent(MouseDeviceType, 0, SI_YAXIS, 0, SI_MOVE, 3.0f)));
   EXPECT_FALSE(dispatch(deviceEvent(KeyboardDeviceType, 0, SI_XAXIS, 0, SI_MOVE, 3.0f)));
   EXPECT_TRUE(takeCalls().empty());
}
} // namespace
