// Fuzz target: the six unit image and ring events as a client reads them
// from its server, and what it does with them (ghost indices that resolve
// to nothing, names the registry does not know, any count and slot).
// Nothing may crash, hang, leak or read outside its buffers.
//
// The input is a list of records: one op byte, one length byte L, L bytes.
// Op modulo 6 picks the event class the bytes are read as.
#include "console/sim.h"
#include "core/bitStream.h"
#include "fuzzSupport.h"
#include "game/connection/gameConnection.h"
#include "stormgild/unit/squad/unitEvents.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace
{
using namespace Thaumarchs;

NetEvent* makeEvent(U8 op)
{
   switch (op % 6)
   {
   case 0: return new UnitMountInititalImagesEvent;
   case 1: return new SquadMountUnitImageEvent;
   case 2: return new SquadUnmountUnitImageEvent;
   case 3: return new SquadMountUnitRingEvent;
   case 4: return new SquadUnmountUnitRingEvent;
   default: return new SquadPlayAbilitySoundEvent;
   }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
   startQuietSimulation();
   return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   GameConnection connection;
   forEachRecord(data, size,
                 [&](U8 op, const uint8_t* bytes, size_t length)
                 {
                    U8 buffer[256] = {};
                    for (size_t i = 0; i < length; ++i)
                       buffer[i] = bytes[i];
                    BitStream stream(buffer, S32(length));
                    std::unique_ptr<NetEvent> event(makeEvent(op));
                    event->unpack(&connection, &stream);
                    if (!NetConnection::getPacketError()[0] && !stream.hasError())
                       event->onReceived(&connection);
                    NetConnection::clearPacketError();
                 });
   return 0;
}
