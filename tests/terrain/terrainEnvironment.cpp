// The string table, the console (with the terrain renderer's variables) and
// the simulation, once for the terrain test program.
#include "console/console.h"
#include "console/sim.h"
#include "core/stringTable.h"
#include "terrain/terrRender.h"

#include <gtest/gtest.h>

namespace
{
class TerrainEnvironment : public testing::Environment
{
public:
   void SetUp() override
   {
      StringTable::create();
      Con::init();
      Sim::init();
      TerrainRender::init();
   }
   void TearDown() override
   {
      TerrainRender::shutdown();
      Sim::shutdown();
      Con::shutdown();
      StringTable::destroy();
   }
};

testing::Environment* const gEnvironment =
    testing::AddGlobalTestEnvironment(new TerrainEnvironment);
} // namespace
