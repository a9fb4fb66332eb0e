// DemoGame: the client's game object. It runs the engine's start-up, the
// game's settings and localisation, the main loop and the shutdown, and it
// routes each platform event to the subsystem that handles it.
#pragma once

#include "platform/gameInterface.h"

namespace Thaumarchs
{
class DemoGame : public GameInterface
{
public:
   S32 main(S32 argc, const char** argv) override;
};
} // namespace Thaumarchs
