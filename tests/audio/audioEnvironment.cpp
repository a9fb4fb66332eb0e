// Starts the console and the simulation once for every test of this folder,
// and points OpenAL Soft at its null backend, so that buffers can be made on
// a machine without sound hardware.
#include "audio/openAL.h"
#include "console/console.h"
#include "console/sim.h"
#include "core/stringTable.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
class AudioEnvironment : public testing::Environment
{
public:
   void SetUp() override
   {
      setenv("ALSOFT_DRIVERS", "null", 1);
      setenv("ALSOFT_LOGLEVEL", "0", 1);
      StringTable::create();
      Con::init();
      Sim::init();
   }
   void TearDown() override
   {
      OpenAL::unload();
      Sim::shutdown();
      Con::shutdown();
      StringTable::destroy();
   }
};

testing::Environment* const gEnvironment =
   testing::AddGlobalTestEnvironment(new AudioEnvironment);
} // namespace
