// Fuzz target: what a host sends a client about battle units: the
// RTSUnitData network form and a unit's ghost update read by a client-side
// unit, with image mounts and unmounts of any slot in between (the slots of
// host events and scripts are not checked by their senders). Between
// records the unit ticks, blends and advances a frame, so that the warp and
// the image records left behind are used. Nothing may crash, hang, leak or
// read outside its buffers; a bad record sets the packet error, which is
// cleared for the next.
//
// The input is a list of records: one op byte, one length byte L, L bytes.
// Op bits 0-1: 0 an RTSUnitData, 1 a unit update, 2 a new unit ghost (the
// old one is deleted), 3 mount (first byte even) or unmount the image
// description in the slot of the second byte (signed). Op bit 3 runs a
// tick, bit 4 a blend and a frame.
#include "console/sim.h"
#include "core/bitStream.h"
#include "fuzzSupport.h"
#include "sim/net/netConnection.h"
#include "stormgild/unit/body/rtsUnit.h"
#include "stormgild/unit/body/unitResources.h"

#include <cstddef>
#include <cstdint>

namespace
{
class FuzzUnit : public RTSUnit
{
public:
   FuzzUnit() { mNetFlags |= IsGhost; }
};

RTSUnitData* gFuzzUnitData = nullptr;
UnitImageData* gFuzzImage = nullptr;

RTSUnit* makeUnit()
{
   auto* unit = new FuzzUnit;
   unit->setDataBlock(gFuzzUnitData);
   return registerOrDelete(unit);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
   startQuietSimulation();
   gFuzzUnitData = new RTSUnitData;
   gFuzzUnitData->assignId();
   gFuzzUnitData->registerObject();
   char error[256] = {};
   gFuzzUnitData->preload(true, error);
   // A description that names itself as its sub-image and a ring.
   gFuzzImage = new UnitImageData;
   gFuzzImage->name = "FuzzImage";
   gFuzzImage->subImages = {"FuzzImage", "FuzzRing"};
   gFuzzImage->lifeTime = 10;
   gFuzzImage->resolve();
   return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   NetConnection connection;
   SimObjectPtr<RTSUnit> unit = makeUnit();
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
                       RTSUnitData block;
                       block.unpackData(&stream);
                       break;
                    }
                    case 1:
                       if (unit)
                          unit->unpackUpdate(&connection, &stream);
                       break;
                    case 2:
                       if (unit)
                          unit->deleteObject();
                       unit = makeUnit();
                       break;
                    default:
                       if (unit && length >= 2)
                       {
                          const S32 slot = S8(buffer[1]);
                          if (buffer[0] % 2 == 0)
                             unit->mountUnitImage(gFuzzImage, slot, -1, true);
                          else
                             unit->unmountUnitImage(slot);
                       }
                       break;
                    }
                    NetConnection::clearPacketError();
                    if (unit && (op & 8))
                       unit->simulateTick(nullptr);
                    if (unit && (op & 16))
                    {
                       unit->blendTick(0.5f);
                       if (unit)
                          unit->advanceFrame(0.016f);
                    }
                 });
   if (unit)
      unit->deleteObject();
   return 0;
}
