// Fuzz target: arbitrary frames of every type the receive factory knows,
// through the connection controller's reader into its main-thread dispatch,
// with a match in place so that the relay and hole-punching handlers run.
// Nothing may crash, hang, leak or read outside its buffers.
//
// The input is a list of records: one op byte, one length byte L, L bytes.
// Each record is one frame on a fresh connection: its type is the op's pick
// among the registered types (op below 0x80) or the op's low 7 bits (any
// type, most unknown); its body is the L bytes. The controller reads it,
// polls (dispatching what was queued) and runs 1.5 s of simulation time, so
// that the events the frame started (datagrams, retries, notices) run too.
// Datagrams go nowhere.
#include "console/console.h"
#include "console/sim.h"
#include "console/simObjects/simSet.h"
#include "core/stringTable.h"
#include "fuzzSupport.h"
#include "gameServerFuzzSupport.h"
#include "sim/net/netInterface.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/gameserver/wire/networkMessage.h"
#include "stormgild/gameserver/wire/socket.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace Thaumarchs::GameServer;

namespace
{
std::vector<U8> gRegistered;

bool setUp()
{
   startQuietSimulation();
   NetInterface::setDatagramSender([](const NetAddress&, const U8*, U32) {});
   Con::setVariable("$Pref::MatchServer::IP", "127.0.0.1");
   Con::setVariable("$Pref::MatchServer::HPPort", "7002");
   for (U32 type = 0; type < 256; ++type)
      if (NetworkMessage::getMaker(U8(type)))
         gRegistered.push_back(U8(type));
   return true;
}

// A match of two players hosted by the peer, so that this client connects.
void giveMatch(ServerCoupling& coupling)
{
   auto* match = new Match;
   match->registerObject();
   match->mLocalPlayerId = 1;
   match->addPlayer(1);
   match->addPlayer(2).mAddress = SocketAddress{{127, 0, 0, 1}, 30000};
   match->setHostPlayer(2);
   coupling.setMatch(match);
}

void feedFrame(ServerCoupling& coupling, U8 type, const uint8_t* body, size_t length)
{
   U32 n = U32(length);
   std::vector<U8> frame = {0x00, 0x21, type, U8(n >> 24), U8(n >> 16), U8(n >> 8), U8(n)};
   frame.insert(frame.end(), body, body + length);
   int ends[2];
   if (!feedSocketPair(frame.data(), frame.size(), ends))
      return;
   coupling.attachSocket(std::make_shared<Socket>(ends[0]));
   giveMatch(coupling);
   coupling.readIncoming();
   coupling.poll();
   for (int step = 0; step < 15; ++step)
      Sim::advanceTime(100);
   ::close(ends[1]);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   static bool ready = setUp();
   (void)ready;
   ServerCoupling* coupling = ServerCoupling::getInstance();
   forEachRecord(data, size, [&](uint8_t op, const uint8_t* body, size_t length) {
      U8 type = op < 0x80 ? gRegistered[op % gRegistered.size()] : U8(op & 0x7F);
      feedFrame(*coupling, type, body, length);
   });
   ServerCoupling::destroyInstance();
   return 0;
}
