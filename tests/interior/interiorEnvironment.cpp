// The string table and the console, once for the interior test program.
#include "console/console.h"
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
   }
   void TearDown() override
   {
      Con::shutdown();
      StringTable::destroy();
   }
};

testing::Environment* const gEnvironment =
    testing::AddGlobalTestEnvironment(new InteriorEnvironment);
} // namespace
