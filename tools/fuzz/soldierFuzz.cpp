// Fuzz target: what a host sends a client about battle soldiers: the
// UnitData network form with its preload, and a soldier's ghost update read
// by a client-side unit of a squad, between ticks (which step, warp, emit
// and turn) and frames. Nothing may crash, hang, leak or read outside its
// buffers; a bad record sets the packet error, which is cleared for the next.
//
// The input is a list of records: one op byte, one length byte L, L bytes.
// Op bits 0-1: 0 a UnitData (then preloaded), 1 a unit update, 2 a new unit
// ghost (the old one is deleted), 3 the unit's state and destination from
// the bytes. Op bit 3 runs a tick, bit 4 a frame.
#include "console/sim.h"
#include "core/bitStream.h"
#include "fuzzSupport.h"
#include "sim/net/netConnection.h"
#include "stormgild/unit/squad/squad.h"
#include "stormgild/unit/soldier/unit.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{
using Thaumarchs::Squad;
using Thaumarchs::Unit;
using Thaumarchs::UnitData;

class FuzzSoldier : public Unit
{
public:
   FuzzSoldier() { mNetFlags |= IsGhost; }
   void setFromBytes(const U8* bytes, size_t length)
   {
      if (length < 13)
         return;
      mState = S8(bytes[0]);
      std::memcpy(&mDestination, bytes + 1, 12);
   }
};

UnitData* gFuzzData = nullptr;
Squad* gFuzzSquad = nullptr;

FuzzSoldier* makeSoldier()
{
   auto* unit = new FuzzSoldier;
   unit->setDataBlock(gFuzzData);
   unit = registerOrDelete(unit);
   if (unit)
   {
      unit->setSquad(gFuzzSquad);
      unit->setSpeed(5.0f);
   }
   return unit;
}
} // namespace

// Freed blocks held back 16 MB, no fill of new blocks (see fuzzSupport.h).
extern "C" const char* __asan_default_options()
{
   return kWideTargetAsanOptions;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
   usePlainSchedule(argc, argv);
   startQuietSimulation();
   gFuzzData = new UnitData;
   gFuzzData->assignId();
   gFuzzData->registerObject();
   char error[256] = {};
   gFuzzData->preload(true, error);
   // The squad only answers the units' questions: it stays out of the scene.
   gFuzzSquad = new Squad;
   gFuzzSquad->makeClientOnly();
   return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   NetConnection connection;
   SimObjectPtr<FuzzSoldier> unit = makeSoldier();
   forEachRecord(data, size,
                 [&](U8 op, const uint8_t* bytes, size_t length)
                 {
                    U8 buffer[256] = {};
                    for (size_t i = 0; i < length; ++i)
                       buffer[i] = bytes[i];
                    BitStream stream(buffer, S32(length));
                    switch (op & 3)
                    {
                    case 0:
                    {
                       UnitData block;
                       block.unpackData(&stream);
                       char error[256] = {};
                       block.preload(false, error);
                       break;
                    }
                    case 1:
                       if (unit)
                          unit->unpackUpdate(&connection, &stream);
                       break;
                    case 2:
                       if (unit)
                          unit->deleteObject();
                       unit = makeSoldier();
                       break;
                    default:
                       if (unit)
                          unit->setFromBytes(buffer, length);
                       break;
                    }
                    NetConnection::clearPacketError();
                    if (unit && (op & 8))
                       unit->simulateTick(nullptr);
                    if (unit && (op & 16))
                       unit->advanceFrame(0.016f);
                 });
   if (unit)
      unit->deleteObject();
   return 0;
}
