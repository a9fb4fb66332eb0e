/*
 * Records what the action maps call, so that tests can compare it as text. Four script functions
 * and a replacement evaluator append to one shared list, which SetUp clears and takeCalls empties.
 * The fixture installs the evaluator, owns the maps it made and undoes both afterwards.
 */
#include "actionMapTestSupport.h"

#include "console/consoleObject.h"
#include "console/sim.h"
#include "console/simObjects/simSet.h"

std::vector<std::string>& recordedCalls()
{
   // Built on first use and returned by reference, so all users share one list.
   static std::vector<std::string> calls;
   return calls;
}

namespace
{
// Reading argv[1] needs no check, since the functions below are declared with exactly two
// arguments, name included.
void record(const char** argv)
{
   recordedCalls().push_back(std::string(argv[0]) + "(" + argv[1] + ")");
}

const char* recordEvaluation(const char* text, StringTableEntry)
{
   recordedCalls().push_back(std::string("eval:") + text);
   return "";
}
} // namespace

ConsoleFunction(moveForward, void, 2, 2, "") { record(argv); }
ConsoleFunction(moveBack, void, 2, 2, "") { record(argv); }
ConsoleFunction(turn, void, 2, 2, "") { record(argv); }
ConsoleFunction(fire, void, 2, 2, "") { record(argv); }

void ActionMapTest::SetUp()
{
   recordedCalls().clear();
   Con::setEvaluator(&recordEvaluation);
}

void ActionMapTest::TearDown()
{
   // A map deleted during a test must be taken out of mMaps first.
   for (ActionMap* map : mMaps)
      map->deleteObject();
   Con::setEvaluator(nullptr);
}

ActionMap* ActionMapTest::newMap(const char* name)
{
   ActionMap* map = new ActionMap;
   // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
   EXPECT_TRUE(map->registerObject(name));
   mMaps.push_back(map);
   return map;
}

void ActionMapTest::bind(ActionMap* map, std::vector<const char*> args)
{
   args.insert(args.begin(), {"bind", nullptr});
   Con::execute(map, S32(args.size()), args.data());
}

std::vector<std::string> ActionMapTest::takeCalls()
{
   std::vector<std::string> calls;
   calls.swap(recordedCalls());
   return calls;
}

InputEvent keyEvent(U16 code, U8 action, U8 modifier)
{
   // A press carries 1 and other actions 0, the value the bound function receives.
   InputEvent event = deviceEvent(KeyboardDeviceType, 0, SI_KEY, code, action,
                                  action == SI_MAKE ? 1.0f : 0.0f);
   event.modifier = modifier;
   return event;
}

InputEvent deviceEvent(U16 deviceType, U32 inst, U16 objType, U16 objInst, U8 action, F32 value)
{
   InputEvent event;
   event.deviceType = deviceType;
   event.deviceInst = inst;
   event.objType = objType;
   event.objInst = objInst;
   event.action = action;
   event.fValue = value;
   return event;
}
