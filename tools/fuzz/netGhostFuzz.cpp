// Fuzz target: arbitrary data packets into an established local connection
// pair that ghosts: the initiator holds the receiving table, the host the
// ghosting tables with ghosting active, a few ghostable objects in scope
// (a game object with a datablock among them) and two scope-always objects.
// Ghost sections, ghost-always events and connection messages reach both
// ends through the packet header and the body handler. Nothing may crash,
// hang, leak or read outside its buffers; a bad packet sets the packet error
// and is dropped.
//
// The input is a list of records: one op byte, one length byte L, L bytes.
// Op bit 0 picks the receiving end, bit 1 whether the bytes are a whole
// datagram (header first) or a body after the header, bit 2 whether both
// ends then send a packet each (which the partner receives at once), bit 3
// marks every object dirty, bit 4 deletes the host's next object and makes
// a new one (bit 0 a scope-always one, else bit 6 a game object, a shape
// object when bit 1 is set too, mounted on the first shape), bit 5 resets or
// activates ghosting, bit 7 runs a tick of both tick lists. A shape starts
// with damage, a thread, a sound, a cloak, names and a mount, so that every
// section of its update travels.
#include "console/sim.h"
#include "core/bitStream.h"
#include "game/gameBase.h"
#include "game/gameProcess.h"
#include "game/shapeBase/shapeBase.h"
#include "game/net/netTest.h"
#include "netFuzzSupport.h"
#include "sim/net/netConnection.h"
#include "sim/net/netObject.h"

#include <cstddef>
#include <cstdint>

namespace
{
class GhostFuzzConnection : public NetConnection
{
public:
   typedef NetConnection Parent;
   DECLARE_CONOBJECT(GhostFuzzConnection);
   bool acceptsRemoteCreation() const override { return true; }
   void onConnectionEstablished(bool isInitiator) override
   {
      if (isInitiator)
         allocateReceivingTable();
      else
         allocateGhostingTables();
   }
};
IMPLEMENT_CONOBJECT(GhostFuzzConnection);

// Carries a count and that many bytes; the count is checked by its width.
class FuzzGhost : public NetObject
{
public:
   typedef NetObject Parent;
   DECLARE_CONOBJECT(FuzzGhost);
   FuzzGhost() { mNetFlags |= Ghostable; }
   U32 packUpdate(NetConnection*, U32 mask, BitStream* stream) override
   {
      stream->writeInt(S32(mCount), 4);
      stream->writeBits(S32(mCount * 8), mBytes);
      return mask & 0x4;
   }
   void unpackUpdate(NetConnection*, BitStream* stream) override
   {
      mCount = U32(stream->readInt(4));
      stream->readBits(S32(mCount * 8), mBytes);
   }
   U32 mCount = 3;
   U8 mBytes[16] = {1, 2, 3};
};
IMPLEMENT_CO_NETOBJECT_V1(FuzzGhost);

// The datablocks of the game and shape objects; their ghosts' updates name
// them by id.
GameBaseData* gFuzzDataBlock = nullptr;
ShapeBaseData* gFuzzShapeData = nullptr;
AudioProfile* gFuzzProfile = nullptr;
// The first shape made for an input: later shapes ride on it.
SimObjectPtr<ShapeBase> gFirstShape;

enum class Kind
{
   ScopeAlways,
   Ghost,
   Game,
   Shape,
};

ShapeBase* makeShape()
{
   auto* shape = new ShapeBase;
   shape->setDataBlock(gFuzzShapeData);
   shape->setDamageLevel(0.5f);
   shape->setThreadSequence(1, 5);
   shape->playAudio(2, gFuzzProfile);
   shape->setCloakedState(true);
   shape->startFade(1.0f, 0.0f, true);
   shape->setShapeName("fuzz");
   shape->setSkinName("skin");
   shape->setupInvincibleEffect(1.0f, 0.5f);
   return shape;
}

NetObject* makeObject(Kind kind)
{
   NetObject* object = nullptr;
   if (kind == Kind::ScopeAlways)
      object = new SimpleNetObject;
   else if (kind == Kind::Ghost)
      object = new FuzzGhost;
   else if (kind == Kind::Shape)
      object = makeShape();
   else
   {
      auto* game = new GameBase;
      game->setDataBlock(gFuzzDataBlock);
      object = game;
   }
   object->registerObject();
   Sim::getRootGroup()->addObject(object);
   if (auto* shape = dynamic_cast<ShapeBase*>(object))
   {
      if (gFirstShape)
         gFirstShape->mountObject(shape, 3);
      else
         gFirstShape = shape;
   }
   return object;
}

void exchange(NetConnection* ends[2])
{
   NetObject::collapseDirtyList();
   for (U32 i = 0; i < 2; ++i)
      if (ends[i]) ends[i]->checkPacketSend(true);
}

constexpr U32 kObjectCount = 5;

// One record's side effects on the host's objects and ghosting; *next is
// the object a bit-4 record replaces.
void changeObjects(U8 op, NetConnection* host, SimObjectPtr<NetObject> objects[], U32* next)
{
   if (op & 8)
      for (U32 i = 0; i < kObjectCount; ++i)
         if (objects[i]) objects[i]->markDirty(op);
   if (op & 16)
   {
      if (objects[*next]) objects[*next]->deleteObject();
      objects[*next] = makeObject((op & 1)    ? Kind::ScopeAlways
                                  : (op & 64) ? ((op & 2) ? Kind::Shape : Kind::Game)
                                              : Kind::Ghost);
      *next = (*next + 1) % kObjectCount;
   }
   if ((op & 32) && host)
   {
      if (host->isScoping())
         host->resetGhosting();
      else
         host->activateGhosting();
   }
   if (op & 128)
   {
      getServerTickList().tickObjects();
      getClientTickList().tickObjects();
   }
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
   initNetFuzzing();
   gFuzzDataBlock = new GameBaseData;
   gFuzzDataBlock->assignId();
   gFuzzDataBlock->registerObject();
   gFuzzShapeData = new ShapeBaseData;
   gFuzzShapeData->assignId();
   gFuzzShapeData->registerObject();
   gFuzzProfile = new AudioProfile;
   gFuzzProfile->assignId();
   gFuzzProfile->registerObject();
   return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   SimObjectPtr<NetObject> objects[kObjectCount];
   for (U32 i = 0; i < kObjectCount; ++i)
      objects[i] = makeObject(i < 2    ? Kind::ScopeAlways
                              : i == 2 ? Kind::Game
                              : i == 3 ? Kind::Ghost
                                       : Kind::Shape);
   U32 next = 0;
   auto* client = new GhostFuzzConnection;
   client->registerObject();
   if (*client->connectLocal())
   {
      for (U32 i = 0; i < kObjectCount; ++i)
         objects[i]->deleteObject();
      return 0;
   }
   NetConnection* host = NetConnection::getLocalClientConnection();
   SimObjectPtr<NetConnection> ends[2] = {client, host};
   NetObject* scope = new NetObject;
   scope->registerObject();
   host->setScopeObject(scope);
   host->activateGhosting();
   NetConnection* live[2] = {ends[0], ends[1]};
   for (U32 i = 0; i < 4; ++i)
      exchange(live);

   forEachRecord(data, size,
                 [&](U8 op, const uint8_t* bytes, size_t length)
                 {
                    changeObjects(op, ends[1], objects, &next);
                    if (NetConnection* end = ends[op & 1]) feed(end, bytes, length, (op & 2) != 0);
                    NetConnection* now[2] = {ends[0], ends[1]};
                    if (op & 4) exchange(now);
                 });
   for (NetConnection* end : ends)
      if (end) end->deleteObject();
   for (U32 i = 0; i < kObjectCount; ++i)
      if (objects[i]) objects[i]->deleteObject();
   scope->deleteObject();
   return 0;
}
