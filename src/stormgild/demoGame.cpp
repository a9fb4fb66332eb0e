#include "stormgild/demoGame.h"

namespace Thaumarchs
{
S32 DemoGame::main(S32, const char**)
{
   return 0;
}

// The one game object of the process, constructed before main() runs.
static DemoGame sGame;
} // namespace Thaumarchs
