// The string table, the console and the simulation, once for the streamed
// terrain tests.
#include "console/console.h"
#include "console/sim.h"
#include "core/stringTable.h"

#include <gtest/gtest.h>

namespace
{
class AtlasEnvironment : public testing::Environment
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

testing::Environment* const gEnvironment = testing::AddGlobalTestEnvironment(new AtlasEnvironment);
} // namespace
