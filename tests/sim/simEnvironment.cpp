// Starts the console and the simulation once for every test of this folder,
// on the test runner's thread, which thereby becomes the main thread.
#include "console/console.h"
#include "console/sim.h"
#include "core/stringTable.h"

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
   }
   void TearDown() override
   {
      Sim::shutdown();
      Con::shutdown();
      StringTable::destroy();
   }
};

testing::Environment* const gEnvironment = testing::AddGlobalTestEnvironment(new SimEnvironment);
} // namespace
