// Fuzz target: arbitrary bytes as a connection recording, played back on a
// fresh connection to a server: the header, the recorded state (protocol
// state, path table, remote strings, packets in flight, waiting events,
// ghosts) and the blocks with the packets they replay. Nothing may crash,
// hang, leak or read outside its buffers; a bad recording ends its playback
// with an error and deletes the connection.
//
// The input is the file itself; it is written below a scratch working
// directory through the resource manager, as a recording would be. The seed
// is a client's recording of ghosts, updates and a message (made by the
// recording tests, whose extra test classes shift some class ids).
#include "console/console.h"
#include "console/sim.h"
#include "console/simObjects/simObject.h"
#include "core/fileStream.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "fuzzSupport.h"
#include "sim/net/netConnection.h"
#include "sim/net/netStringTable.h"
#include "sim/pathManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
class PlaybackFuzzConnection : public NetConnection
{
public:
   typedef NetConnection Parent;
   DECLARE_CONOBJECT(PlaybackFuzzConnection);
};
IMPLEMENT_CONOBJECT(PlaybackFuzzConnection);

constexpr const char* kRecording = "demos/fuzz.rec";
// A playback runs one block per call; a file of 4096 bytes holds fewer.
constexpr U32 kMaxBlocks = 4096;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
   enterScratchDirectory("thaumPlaybackFuzz");
   StringTable::create();
   Con::init();
   Sim::init();
   quietConsole();
   ResManager::create();
   NetStringTable::create();
   PathManager::init();
   return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   FileStream file;
   if (!ResourceManager->openForWrite(file, kRecording, Stream::Write) ||
       !file.writeBytes(U32(size), data))
      abort();
   file.close();

   auto* player = new PlaybackFuzzConnection;
   player->registerObject();
   player->setTypeFlag(NetConnection::ConnectionToServer);
   player->allocateReceivingTable();
   SimObjectPtr<NetConnection> alive(player);
   if (player->startPlayback(kRecording))
      for (U32 block = 0; block < kMaxBlocks && player->playNextBlock(); ++block)
         ;
   if (!alive.isNull())
      alive->deleteObject();
   return 0;
}
