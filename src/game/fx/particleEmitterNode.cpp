// ParticleEmitterNode and its datablock: the host's placed node, the
// client's emitter for its ghost, and the node's update.
#include "game/fx/particleEmitterNode.h"

#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "game/fx/particleEmitter.h"
#include "platform/platformString.h"
#include "sim/net/netConnection.h"

#include <cmath>

// Keeps an emitter running at a placed node on each client, driven by the node's ghost. The host
// sends the transform, scale and emitter datablock id; unpackUpdate stores the id, onAdd resolves
// it and creates the emitter, and advanceFrame feeds that emitter every frame until onRemove lets
// it go. The host's own node never gets an emitter, so the methods that use mClientEmitter test it
// first. The node's datablock contributes one number, the clock factor that advanceFrame applies.
IMPLEMENT_CO_DATABLOCK_V1(ParticleEmitterNodeData);
IMPLEMENT_CO_NETOBJECT_V1(ParticleEmitterNode);

// --- datablock ------------------------------------------------------------------------------------

void ParticleEmitterNodeData::registerFields()
{
   Parent::registerFields();
   addField("timeMultiple", TypeF32, Offset(timeMultiple, ParticleEmitterNodeData));
}

bool ParticleEmitterNodeData::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // A value out of range is pulled to the nearer end and the datablock is kept: 0 becomes 0.01
   // and 500 becomes 100.
   if (timeMultiple < 0.01f || timeMultiple > 100.0f)
   {
      Con::warnf("ParticleEmitterNodeData::onAdd(%s): timeMultiple must be between 0.01 and 100",
                 getName() ? getName() : "");
      timeMultiple = timeMultiple < 0.01f ? 0.01f : 100.0f;
   }
   return true;
}

void ParticleEmitterNodeData::packData(BitStream* stream)
{
   Parent::packData(stream);
   stream->write(timeMultiple);
}

void ParticleEmitterNodeData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   stream->read(&timeMultiple);
}

// --- the node --------------------------------------------------------------------------------------

ParticleEmitterNode::ParticleEmitterNode()
{
   mNetFlags |= Ghostable;
   mTypeMask |= EnvironmentObjectType;
}

void ParticleEmitterNode::registerFields()
{
   Parent::registerFields();
   addField("emitter", TypeParticleEmitterDataPtr, Offset(mEmitterDatablock, ParticleEmitterNode));
   addField("velocity", TypeF32, Offset(mVelocity, ParticleEmitterNode));
}

ParticleEmitter* ParticleEmitterNode::getClientEmitter() const
{
   return mClientEmitter;
}

bool ParticleEmitterNode::assignDataBlock(GameBaseData* dataBlock)
{
   // The type is tested before the parent takes the datablock, so one of the wrong kind changes
   // nothing. The notification comes last, when mNodeData already points at the new datablock.
   auto* data = dynamic_cast<ParticleEmitterNodeData*>(dataBlock);
   if (!data || !Parent::assignDataBlock(dataBlock))
      return false;
   mNodeData = data;
   return notifyNewDataBlock();
}

bool ParticleEmitterNode::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // A node whose emitter field is set already has its pointer. A ghost has only the id from
   // unpackUpdate, where 0 stands for no datablock.
   if (!mEmitterDatablock && mEmitterDatablockId != 0)
   {
      mEmitterDatablock = dynamic_cast<ParticleEmitterData*>(Sim::findObject(U32(mEmitterDatablockId)));
      if (!mEmitterDatablock)
         Con::errorf("ParticleEmitterNode::onAdd: Invalid packet, bad datablockId(mEmitterDatablock): %d",
                     mEmitterDatablockId);
   }
   // A node with nothing to emit is refused on the host and on the client alike.
   if (!mEmitterDatablock)
      return false;
   if (isGhost())
   {
      mClientEmitter = ParticleEmitter::create(mEmitterDatablock);
      if (!mClientEmitter)
      {
         Con::warnf("Could not register base emitter for particle of class: %s",
                    mDataBlock && mDataBlock->getName() ? mDataBlock->getName() : "");
         return false;
      }
   }
   // A unit cube around the node's position. It has to be set before the world box is computed
   // from it and the node enters the scene.
   mObjBox = Box3F(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
   resetWorldBox();
   addToScene();
   return true;
}

// The client's particles fade out by themselves.
void ParticleEmitterNode::onRemove()
{
   removeFromScene();
   if (mClientEmitter)
   {
      mClientEmitter->setDeleteWhenEmpty();
      mClientEmitter = nullptr;
   }
   Parent::onRemove();
}

void ParticleEmitterNode::advanceFrame(F32 seconds)
{
   Parent::advanceFrame(seconds);
   if (!mClientEmitter)
      return;
   // Column 2 of the transform is the node's own z axis, so turning the node turns the stream of
   // particles.
   const Point3F axis = getTransform().getColumn(2);
   const Point3F point = getPosition();
   // mNodeData becomes null when the datablock is deleted; the node then runs at normal speed.
   const F32 timeMultiple = mNodeData ? mNodeData->timeMultiple : 1.0f;
   // Start and end are the same point, since the node does not travel during the frame. A frame of
   // 0.25 s at a timeMultiple of 2 emits for 500 ms; the fraction of a millisecond is dropped.
   mClientEmitter->emitParticles(point, point, axis, axis * mVelocity,
                                 U32(seconds * timeMultiple * 1000.0f));
}

void ParticleEmitterNode::setEmitterDataBlock(GameBaseData* data)
{
   // Only the running emitter changes. mEmitterDatablock keeps its value, so getEmitterDataBlock
   // still returns the one the node was added with.
   if (mClientEmitter && data)
      mClientEmitter->setDataBlock(data);
}

// --- network form -----------------------------------------------------------------------------------

U32 ParticleEmitterNode::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 retMask = Parent::packUpdate(connection, mask, stream);
   // The mask is not consulted from here on: each update carries the full transform and scale.
   const MatrixF& transform = getTransform();
   for (U32 i = 0; i < 16; ++i)
      stream->write(transform[i]);
   stream->write(mObjScale.x);
   stream->write(mObjScale.y);
   stream->write(mObjScale.z);
   if (stream->writeFlag(mEmitterDatablock != nullptr))
      stream->writeInt(S32(mEmitterDatablock->getId() - SimDataBlock::FirstId), DataBlockIdBits);
   return retMask;
}

// A transform or scale that is not finite cannot come from a host: it is a
// packet error and the node keeps its place.
void ParticleEmitterNode::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   // Values are read into locals and all of them are read even after a bad one, so the node
   // changes only when the whole set is finite and the stream stays in step for the id that
   // follows.
   MatrixF transform;
   Point3F scale;
   bool finite = true;
   for (U32 i = 0; i < 16; ++i)
   {
      stream->read(&transform[i]);
      finite = finite && std::isfinite(transform[i]);
   }
   for (F32* value : {&scale.x, &scale.y, &scale.z})
   {
      stream->read(value);
      finite = finite && std::isfinite(*value);
   }
   // Adds back the FirstId that packUpdate took off; a cleared flag gives 0, which onAdd reads as
   // no datablock.
   mEmitterDatablockId = stream->readFlag() ? stream->readInt(DataBlockIdBits) + S32(SimDataBlock::FirstId) : 0;
   if (!finite)
   {
      NetConnection::setPacketError("Invalid packet: ParticleEmitterNode transform.");
      return;
   }
   setScale(scale);
   setTransform(transform);
}

ConsoleMethod(ParticleEmitterNode, setEmitterDataBlock, void, 3, 3, "")
{
   // The script passes the datablock as a number. An object of another kind, or none, leaves the
   // emitter unchanged.
   auto* data = dynamic_cast<GameBaseData*>(Sim::findObject(U32(strToInt(argv[2]))));
   if (data)
      object->setEmitterDataBlock(data);
}
