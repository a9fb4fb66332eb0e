// Starts the string table, the console and the simulation once for every
// test of this folder, with the global action map pushed first as at
// start-up and the US keyboard layout's characters in the layout table.
#include "console/console.h"
#include "console/sim.h"
#include "core/stringTable.h"
#include "platform/platformInput.h"
#include "sim/actionMap.h"

#include <gtest/gtest.h>

namespace
{
class SimEnvironment : public testing::Environment
{
public:
   void SetUp() override
   {
      StringTable::create();
      Con::init();
      Sim::init();
      ActionMap::createGlobal();
      ASSERT_TRUE(Input::buildLayoutTable("us", nullptr));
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
   testing::AddGlobalTestEnvironment(new SimEnvironment);
} // namespace
