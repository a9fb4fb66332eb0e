// The string table, the console and the frame-temporary buffer, once for
// the interior test program.
#include "console/console.h"
#include "core/frameTemp.h"
#include "core/stringTable.h"

#include <gtest/gtest.h>

namespace
{
class InteriorEnvironment : public testing::Environment
{
public:
   void SetUp() override
   {
      StringTable::create();
      Con::init();
      FrameTemp::init();
   }
   void TearDown() override
   {
      FrameTemp::shutdown();
      Con::shutdown();
      StringTable::destroy();
   }
};

testing::Environment* const gEnvironment =
    testing::AddGlobalTestEnvironment(new InteriorEnvironment);
} // namespace
