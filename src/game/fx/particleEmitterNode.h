// Particle emitter nodes: placeable, ghosted scene objects that keep a
// particle emitter running at a fixed place of a mission (smoke from a
// chimney, sparks, mist). The host holds the node and its settings; each
// client builds its own ParticleEmitter for the node's ghost and feeds it
// every frame along the node's up axis. The node's datablock only sets how
// fast the node's clock runs against real time (0.01 to 100).
//
// Update (every update, after GameBase's part):
//
//   16 x 32  object-to-world transform, the elements in stored order (F32)
//   3 x 32   object scale (F32)
//   1        emitter datablock follows   [17 its id - 3]
//
// A client resolves the emitter datablock when the ghost is added; later
// changes of the id are not applied. When the ghost goes, its emitter is
// told to delete itself once its particles have died. Main thread only.
#pragma once

#include "game/gameBase.h"

class ParticleEmitter;
class ParticleEmitterData;

class ParticleEmitterNodeData : public GameBaseData
{
public:
   typedef GameBaseData Parent;
   DECLARE_CONOBJECT(ParticleEmitterNodeData);
   static void registerFields();

   bool onAdd() override;
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   F32 timeMultiple = 1.0f;
};

class ParticleEmitterNode : public GameBase
{
public:
   typedef GameBase Parent;
   DECLARE_CONOBJECT(ParticleEmitterNode);
   static void registerFields();

   ParticleEmitterNode();

   bool onAdd() override;
   void onRemove() override;
   bool assignDataBlock(GameBaseData* dataBlock) override;
   void advanceFrame(F32 seconds) override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;

   // Gives the client's emitter another datablock (nothing on the host).
   void setEmitterDataBlock(GameBaseData* data);
   ParticleEmitter* getClientEmitter() const;
   ParticleEmitterData* getEmitterDataBlock() const { return mEmitterDatablock; }

private:
   SimObjectPtr<ParticleEmitterNodeData> mNodeData; // null once a script deleted it
   ParticleEmitterData* mEmitterDatablock = nullptr;
   S32 mEmitterDatablockId = 0;
   SimObjectPtr<ParticleEmitter> mClientEmitter;
   F32 mVelocity = 1.0f;
};
