// Shared pieces of the action map tests: script functions that record their
// calls, an evaluator that records the command texts it is given, a map
// fixture and input events.
#pragma once

#include "console/console.h"
#include "platform/event.h"
#include "sim/actionMap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// "name(value)" for every call of the recording functions and "eval:text"
// for every command evaluated, oldest first.
std::vector<std::string>& recordedCalls();

// A registered ActionMap named name, deleted by the fixture.
class ActionMapTest : public ::testing::Test
{
protected:
   void SetUp() override;
   void TearDown() override;
   ActionMap* newMap(const char* name);
   // bind through the script method, as scripts call it.
   void bind(ActionMap* map, std::vector<const char*> args);
   std::vector<std::string> takeCalls();

   std::vector<ActionMap*> mMaps;
};

InputEvent keyEvent(U16 code, U8 action, U8 modifier = 0);
InputEvent deviceEvent(U16 deviceType, U32 inst, U16 objType, U16 objInst, U8 action, F32 value);
