// Fuzz target: the effect datablocks as a client receives them, and the
// objects made from them. The input is a list of records (one op byte, one
// length byte L, L bytes); op % 6 picks what the bytes are:
//   0 a ParticleData's network form, registered as one of the kind ids
//   1 a ParticleEmitterData's, registered and preloaded (its ids may name
//     the particle kinds), then an emitter of it runs: segment emissions,
//     a burst, frames and its quads, with counts and times from the op
//   2 an ExplosionData's, registered and preloaded, then an explosion of it
//     is made and ticked (debris, sub-explosions and emitters included)
//   3 a DebrisData's, registered and preloaded
//   4 a ParticleEmitterNode ghost's update, then the ghost is added and fed
//   5 a ParticleEmitterNodeData's
// Datablocks take the ids 3 + (op / 6) % 8 so that later records can name
// them. Nothing may crash, hang, leak or read outside its buffers; a bad
// block sets the error flag or the packet error and is dropped.
#include "core/bitStream.h"
#include "fuzzSupport.h"
#include "game/fx/debris.h"
#include "game/fx/explosion.h"
#include "game/fx/particleEmitter.h"
#include "game/fx/particleEmitterNode.h"
#include "game/gameProcess.h"
#include "math/mRandom.h"
#include "platform/platformTimer.h"
#include "sim/net/netConnection.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
class EffectsFuzzConnection : public NetConnection
{
public:
   typedef NetConnection Parent;
   DECLARE_CONOBJECT(EffectsFuzzConnection);
   bool acceptsRemoteCreation() const override { return true; }
   void onConnectionEstablished(bool isInitiator) override
   {
      if (isInitiator)
         allocateReceivingTable();
      else
         allocateGhostingTables();
   }
};
IMPLEMENT_CONOBJECT(EffectsFuzzConnection);

class FuzzNodeGhost : public ParticleEmitterNode
{
public:
   FuzzNodeGhost() { mNetFlags |= IsGhost; }
};

constexpr U32 kIdSlots = 8;

// Reads a datablock from the bytes and registers it under the slot's id;
// null when the bytes are bad or the datablock refuses itself.
template <class T> T* receive(const uint8_t* bytes, size_t length, U32 slot)
{
   std::vector<U8> buffer(bytes, bytes + length);
   buffer.resize(length + 1);
   BitStream stream(buffer.data(), S32(length));
   auto* block = new T;
   NetConnection::clearPacketError();
   block->unpackData(&stream);
   if (stream.hasError() || *NetConnection::getPacketError())
   {
      delete block;
      return nullptr;
   }
   const U32 id = SimDataBlock::FirstId + slot;
   if (SimObject* old = Sim::findObject(id))
      old->deleteObject();
   if (!block->registerObject(id))
   {
      delete block;
      return nullptr;
   }
   char error[256] = {};
   if (!block->preload(false, error))
   {
      block->deleteObject();
      return nullptr;
   }
   return block;
}

void runEmitter(ParticleEmitterData* data, U8 op, const uint8_t* bytes, size_t length)
{
   SimObjectPtr<ParticleEmitter> emitter = ParticleEmitter::create(data);
   if (!emitter)
      return;
   const U32 ms = length ? U32(bytes[0]) * 8u : 100u;
   emitter->emitParticles(Point3F(0, 0, 0), Point3F(3, 1, 2), Point3F(0, 0, 1), Point3F(1, 0, 0), ms);
   if (emitter)
      emitter->emitBurst(Point3F(1, 1, 1), Point3F(0, 0, F32(op & 1)), 2.0f, Point3F(0, 0, 0), op);
   for (U32 frame = 0; frame < 4 && emitter; ++frame)
   {
      emitter->advanceFrame(0.05f * F32(frame + 1));
      if (emitter)
         emitter->buildVertices(Point3F(0, -10, 0));
   }
   if (emitter)
      emitter->deleteObject();
}

void runExplosion(ExplosionData* data)
{
   auto* explosion = new Explosion;
   explosion->setDataBlock(data);
   explosion->setInitialState(Point3F(0, 0, 0), Point3F(0, 0, 1), 1.0f);
   SimObjectPtr<Explosion> alive = registerOrDelete(explosion);
   for (U32 tick = 0; tick < 6 && alive; ++tick)
   {
      alive->advanceFrame(0.032f);
      getClientTickList().tickObjects();
   }
   if (alive)
      alive->deleteObject();
}

void runNode(const uint8_t* bytes, size_t length, NetConnection* connection)
{
   std::vector<U8> buffer(bytes, bytes + length);
   buffer.resize(length + 1);
   BitStream stream(buffer.data(), S32(length));
   auto* ghost = new FuzzNodeGhost;
   NetConnection::clearPacketError();
   ghost->unpackUpdate(connection, &stream);
   if (stream.hasError() || *NetConnection::getPacketError())
   {
      delete ghost;
      return;
   }
   SimObjectPtr<ParticleEmitterNode> alive = registerOrDelete(static_cast<ParticleEmitterNode*>(ghost));
   for (U32 frame = 0; frame < 3 && alive; ++frame)
      alive->advanceFrame(0.02f);
   if (alive)
      alive->deleteObject();
}

// The local connection pair a node ghost reads its update through, made
// once: its ghosting tables are large, and no input reaches the pair other
// than as the reading connection. Made again only if an input removed it.
SimObjectPtr<NetConnection> gServer;
SimObjectPtr<NetConnection> gHost;

NetConnection* readingConnection()
{
   if (gServer && gHost)
      return gServer;
   if (gServer)
      gServer->deleteObject();
   if (gHost)
      gHost->deleteObject();
   auto* client = new EffectsFuzzConnection;
   client->registerObject();
   if (*client->connectLocal())
      return nullptr;
   gServer = client;
   gHost = NetConnection::getLocalClientConnection();
   return gServer;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
   startQuietSimulation();
   readingConnection();
   return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   Platform::randomGenerator().setSeed(1);
   auto* cleanup = new SimGroup;
   cleanup->registerObject("ClientMissionCleanup");
   SimObjectPtr<NetConnection> server = readingConnection();
   forEachRecord(data, size, [&](uint8_t op, const uint8_t* bytes, size_t length) {
      const U32 slot = (op / 6u) % kIdSlots;
      switch (op % 6)
      {
      case 0:
         receive<ParticleData>(bytes, length, slot);
         break;
      case 1:
         if (auto* emitterData = receive<ParticleEmitterData>(bytes, length, slot))
            runEmitter(emitterData, op, bytes, length);
         break;
      case 2:
         if (auto* explosionData = receive<ExplosionData>(bytes, length, slot))
            runExplosion(explosionData);
         break;
      case 3:
         receive<DebrisData>(bytes, length, slot);
         break;
      case 4:
         if (server)
            runNode(bytes, length, server);
         break;
      default:
         receive<ParticleEmitterNodeData>(bytes, length, slot);
         break;
      }
   });
   for (U32 slot = 0; slot < kIdSlots; ++slot)
      if (SimObject* block = Sim::findObject(SimDataBlock::FirstId + slot))
         block->deleteObject();
   cleanup->deleteObject();
   NetConnection::clearPacketError();
   return 0;
}
