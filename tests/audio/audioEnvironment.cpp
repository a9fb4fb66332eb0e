// Starts the console and the simulation once for every test of this folder,
// and points OpenAL Soft at its null backend, so that buffers can be made on
// a machine without sound hardware.
#include "../consoleTestSupport.h"
#include "audio/openAL.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
class AudioTestEnvironment : public testing::Environment
{
public:
   void SetUp() override
   {
      setenv("ALSOFT_DRIVERS", "null", 1);
      setenv("ALSOFT_LOGLEVEL", "0", 1);
      startConsoleAndSimulation();
   }
   void TearDown() override
   {
      OpenAL::unload();
      stopConsoleAndSimulation();
   }
};

testing::Environment* const gEnvironment =
   testing::AddGlobalTestEnvironment(new AudioTestEnvironment);
} // namespace
