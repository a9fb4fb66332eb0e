// The console, the simulation and the global action map for every test of
// this folder.
#include "../actionMapEnvironment.h"

namespace
{
testing::Environment* const gEnvironment =
   testing::AddGlobalTestEnvironment(new ActionMapEnvironment);
} // namespace
