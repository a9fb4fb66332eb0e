// Fuzz target: arbitrary bytes as a game connection's demo, played by a
// fresh connection through playDemo and the client's ticks, as a player
// would watch it: the start block (datablocks received as from a host, the
// camera and move state, the mission file, the "demo" fields, the
// networking core's state, the control and camera objects), then the
// recorded packets, send steps and moves, one move per tick. Nothing may
// crash, hang, leak or read outside its buffers; a bad demo is refused or
// ends its playback with an error, and the connection deletes itself.
//
// The input is the file; it is written below a scratch working directory,
// whose mod path "common" holds the player shape of the tests' fixtures
// (the target runs from the project's root). The seed
// is a client's recording of its host's player walking (made by the demo
// tests), with the datablocks, player ghost and moves the player needs.
#include "console/console.h"
#include "console/sim.h"
#include "core/fileStream.h"
#include "core/resManager.h"
#include "game/connection/gameConnection.h"
#include "game/gameProcess.h"
#include "netFuzzSupport.h"
#include "platform/platformTimer.h"
#include "sim/pathManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

namespace
{
constexpr const char* kDemo = "demos/fuzz.dem";
constexpr U32 kFrameMs = 32;
// A file of 4096 bytes holds fewer blocks, so fewer moves and ticks.
constexpr U32 kMaxFrames = 2100;
} // namespace

// Freed blocks held back 16 MB, no fill of new blocks (see fuzzSupport.h).
extern "C" const char* __asan_default_options()
{
   return kWideTargetAsanOptions;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
   usePlainSchedule(argc, argv);
   const std::filesystem::path shape =
      std::filesystem::absolute("tests/fixtures/game/player/playerTest.dts");
   enterScratchDirectory("thaumDemoFuzz");
   std::filesystem::create_directories("common/shapes");
   std::error_code missing; // without the shape the seed's datablock fails to preload
   std::filesystem::copy_file(shape, "common/shapes/playerTest.dts", missing);
   initNetFuzzing();
   ResManager::create();
   ResourceManager->registerExtension(".dts", constructTSShape);
   const char* paths[] = {"common"};
   ResourceManager->setModPaths(1, paths);
   PathManager::init();
   registerMoveVariables();
   return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   FileStream file;
   if (!ResourceManager->openForWrite(file, kDemo, Stream::Write) || !file.writeBytes(U32(size), data))
      abort();
   file.close();

   auto* player = new GameConnection;
   if (!player->registerObject())
      abort();
   SimObjectPtr<GameConnection> alive(player);
   if (player->playDemo(kDemo))
      for (U32 frame = 0; frame < kMaxFrames && alive; ++frame)
      {
         Platform::advanceTime(kFrameMs);
         Sim::advanceTime(kFrameMs);
         clientProcess(kFrameMs);
      }
   if (alive)
      alive->deleteObject();
   Sim::advanceTime(kFrameMs); // the end's script event
   return 0;
}
