// The console, the simulation and the global action map for every test of
// this folder, with the US keyboard layout's characters in the layout table.
#include "../actionMapEnvironment.h"
#include "platform/platformInput.h"

namespace
{
class SimEnvironment : public ActionMapEnvironment
{
public:
   void SetUp() override
   {
      ActionMapEnvironment::SetUp();
      ASSERT_TRUE(Input::buildLayoutTable("us", nullptr));
   }
};

testing::Environment* const gEnvironment =
   testing::AddGlobalTestEnvironment(new SimEnvironment);
} // namespace
