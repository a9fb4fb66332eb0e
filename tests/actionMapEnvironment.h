// A test environment that starts the string table, the console and the
// simulation once for a test program, on the test runner's thread, with the
// global action map pushed first as at start-up, so that input events can
// reach action maps and script functions.
#pragma once

#include "console/console.h"
#include "console/sim.h"
#include "core/stringTable.h"
#include "sim/actionMap.h"

#include <gtest/gtest.h>

class ActionMapEnvironment : public testing::Environment
{
public:
   void SetUp() override
   {
      StringTable::create();
      Con::init();
      Sim::init();
      ActionMap::createGlobal();
   }
   void TearDown() override
   {
      ActionMap::destroyGlobal();
      Sim::shutdown();
      Con::shutdown();
      StringTable::destroy();
   }
};
