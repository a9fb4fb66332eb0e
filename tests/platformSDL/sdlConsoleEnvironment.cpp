// Starts the string table, the console and the simulation once for every
// test of this folder, so that input events can reach action maps and
// script functions; the global action map is pushed first as at start-up.
#include "console/console.h"
#include "console/sim.h"
#include "core/stringTable.h"
#include "sim/actionMap.h"

#include <gtest/gtest.h>

namespace
{
class SDLConsoleEnvironment : public testing::Environment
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

testing::Environment* const gEnvironment =
   testing::AddGlobalTestEnvironment(new SDLConsoleEnvironment);
} // namespace
