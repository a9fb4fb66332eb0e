// ExplosionData: fields, the repairs of onAdd, the references resolved from
// network ids, the shape preload and the network form.
#include "game/fx/explosion.h"

#include "audio/audioDataBlock.h"
#include "console/consoleTypes.h"
#include "console/typeValidators.h"
#include "core/bitStream.h"
#include "core/stringTable.h"
#include "game/fx/debris.h"
#include "game/fx/particleEmitter.h"
#include "game/shapeBase/shapeBase.h"
#include "math/mathTypes.h"
#include "shapes/tsShape.h"
#include "shapes/tsShapeInstance.h"
#include "sim/net/netConnection.h"

#include <algorithm>
#include <cstdio>

IMPLEMENT_CO_DATABLOCK_V1(ExplosionData);

ConsoleDataBlockPtrType(TypeExplosionDataPtr, ExplosionData);

namespace
{
// An unnamed object yields an empty string, because the result goes to %s in the warnings and must
// not be null.
const char* explosionDataName(const SimObject* object)
{
   return object->getName() ? object->getName() : "";
}

// The upper limit of 20 is part of the network form: packData divides the light radii by 20 and
// unpackData multiplies by it, so a new limit has to change in all three places.
FRangeValidator gLightRadiusRange(0.0f, 20.0f);

// Sends a presence bit, then the id counted from SimDataBlock::FirstId. A block with id FirstId +
// 5 goes out as a set flag and the number 5; a null block costs the flag alone.
void writeExplosionReference(BitStream* stream, const SimObject* block)
{
   if (stream->writeFlag(block != nullptr))
      stream->writeInt(S32(block->getId() - SimDataBlock::FirstId), GameBase::DataBlockIdBits);
}

S32 readExplosionReference(BitStream* stream)
{
   // Zero stands for no reference; onAdd and resolveId skip the lookup for it.
   if (!stream->readFlag())
      return 0;
   return stream->readInt(GameBase::DataBlockIdBits) + S32(SimDataBlock::FirstId);
}

// Resolves a received id into the pointer when it is still empty.
template <class T> void resolveId(T*& pointer, S32 id, const char* what)
{
   // A pointer that is already set, for example by a script field, wins over the id.
   if (pointer || id == 0)
      return;
   // The cast gives null for an unknown id and also for an object of another class, so a wrong id
   // ends in the error below and not in a pointer of the wrong type.
   pointer = dynamic_cast<T*>(Sim::findObject(U32(id)));
   if (!pointer)
      Con::errorf("ExplosionData::onAdd: Invalid packet, bad datablockId(%s): 0x%x", what, U32(id));
}

// Each repair: a test, its warning and the value it leaves.
void repairBelow(F32& value, F32 limit, const char* warning, const char* name)
{
   // A value equal to the limit passes without a warning. The warning text is used as the format
   // string, so it must hold exactly one %s for the name.
   if (value < limit)
   {
      Con::warnf(warning, name);
      value = limit;
   }
}

void repairAbove(F32& value, F32 limit, const char* warning, const char* name)
{
   if (value > limit)
   {
      Con::warnf(warning, name);
      value = limit;
   }
}

void repairAbove(S32& value, S32 limit, const char* warning, const char* name)
{
   if (value > limit)
   {
      Con::warnf(warning, name);
      value = limit;
   }
}
} // namespace

ExplosionData::ExplosionData() = default;

// The quoted names are what scripts use, and some differ from the member behind them: emitter
// fills emitterList and subExplosion fills explosionList. Only the two light radii get a validator
// here; other ranges wait for onAdd.
void ExplosionData::registerFields()
{
   Parent::registerFields();
   addField("explosionShape", TypeFilename, Offset(explosionShapeName, ExplosionData));
   addField("soundProfile", TypeAudioProfilePtr, Offset(soundProfile, ExplosionData));
   addField("faceViewer", TypeBool, Offset(faceViewer, ExplosionData));
   addField("particleEmitter", TypeParticleEmitterDataPtr, Offset(particleEmitter, ExplosionData));
   addField("particleDensity", TypeS32, Offset(particleDensity, ExplosionData));
   addField("particleRadius", TypeF32, Offset(particleRadius, ExplosionData));
   addField("explosionScale", TypePoint3F, Offset(explosionScale, ExplosionData));
   addField("playSpeed", TypeF32, Offset(playSpeed, ExplosionData));
   addField("emitter", TypeParticleEmitterDataPtr, Offset(emitterList, ExplosionData), EC_NUM_EMITTERS);
   addField("debris", TypeDebrisDataPtr, Offset(debrisList, ExplosionData), 1);
   addField("debrisThetaMin", TypeF32, Offset(debrisThetaMin, ExplosionData));
   addField("debrisThetaMax", TypeF32, Offset(debrisThetaMax, ExplosionData));
   addField("debrisPhiMin", TypeF32, Offset(debrisPhiMin, ExplosionData));
   addField("debrisPhiMax", TypeF32, Offset(debrisPhiMax, ExplosionData));
   addField("debrisNum", TypeS32, Offset(debrisNum, ExplosionData));
   addField("debrisNumVariance", TypeS32, Offset(debrisNumVariance, ExplosionData));
   addField("debrisVelocity", TypeF32, Offset(debrisVelocity, ExplosionData));
   addField("debrisVelocityVariance", TypeF32, Offset(debrisVelocityVariance, ExplosionData));
   addField("subExplosion", TypeExplosionDataPtr, Offset(explosionList, ExplosionData),
            EC_MAX_SUB_EXPLOSIONS);
   addField("delayMS", TypeS32, Offset(delayMS, ExplosionData));
   addField("delayVariance", TypeS32, Offset(delayVariance, ExplosionData));
   addField("lifetimeMS", TypeS32, Offset(lifetimeMS, ExplosionData));
   addField("lifetimeVariance", TypeS32, Offset(lifetimeVariance, ExplosionData));
   addField("offset", TypeF32, Offset(offset, ExplosionData));
   addField("times", TypeF32, Offset(times, ExplosionData), EC_NUM_TIME_KEYS);
   addField("sizes", TypePoint3F, Offset(sizes, ExplosionData), EC_NUM_TIME_KEYS);
   addField("shakeCamera", TypeBool, Offset(shakeCamera, ExplosionData));
   addField("camShakeFreq", TypePoint3F, Offset(camShakeFreq, ExplosionData));
   addField("camShakeAmp", TypePoint3F, Offset(camShakeAmp, ExplosionData));
   addField("camShakeDuration", TypeF32, Offset(camShakeDuration, ExplosionData));
   addField("camShakeRadius", TypeF32, Offset(camShakeRadius, ExplosionData));
   addField("camShakeFalloff", TypeF32, Offset(camShakeFalloff, ExplosionData));
   addField("impactBomb", TypeBool, Offset(impactBomb, ExplosionData));
   addField("impactForce", TypeS32, Offset(impactForce, ExplosionData));
   addFieldWithValidator("lightStartRadius", TypeF32, Offset(lightStartRadius, ExplosionData),
                         &gLightRadiusRange);
   addFieldWithValidator("lightEndRadius", TypeF32, Offset(lightEndRadius, ExplosionData),
                         &gLightRadiusRange);
   addField("lightStartColor", TypeColorF, Offset(lightStartColor, ExplosionData));
   addField("lightEndColor", TypeColorF, Offset(lightEndColor, ExplosionData));
}

// --- onAdd ------------------------------------------------------------------------------------

bool ExplosionData::onAdd()
{
   // Resolves received ids, repairs ranges with a warning and asks for delete notices. An
   // unresolved reference is only logged; the sole way to fail is the parent's refusal.
   if (!Parent::onAdd())
      return false;
   const char* name = explosionDataName(this);
   // unpackData stores only ids, so a freshly received block arrives here with an empty pointer
   // and the id set.
   if (!soundProfile && soundProfileId != 0)
   {
      soundProfile = dynamic_cast<AudioProfile*>(Sim::findObject(U32(soundProfileId)));
      if (!soundProfile)
         Con::errorf("Error, unable to load sound profile for explosion datablock");
   }
   if (!particleEmitter && particleEmitterId != 0)
   {
      particleEmitter = dynamic_cast<ParticleEmitterData*>(Sim::findObject(U32(particleEmitterId)));
      if (!particleEmitter)
         Con::errorf("Error, unable to load particle emitter for explosion datablock");
   }
   // One warning covers the three axes, then std::max lifts just the small ones: (0, 1, 2) becomes
   // (0.01, 1, 2). The limit equals one step of the network form, which sends hundredths.
   if (explosionScale.x < 0.01f || explosionScale.y < 0.01f || explosionScale.z < 0.01f)
   {
      Con::warnf("ExplosionData(%s)::onAdd: ExplosionScale components must be >= 0.01", name);
      explosionScale.set(std::max(explosionScale.x, 0.01f), std::max(explosionScale.y, 0.01f),
                         std::max(explosionScale.z, 0.01f));
   }
   repairBelow(debrisThetaMin, 0.0f, "ExplosionData(%s) debrisThetaMin < 0.0", name);
   repairAbove(debrisThetaMax, 180.0f, "ExplosionData(%s) debrisThetaMax > 180.0", name);
   // Must follow the cap on debrisThetaMax. With a minimum of 200 and a maximum of 250, the
   // maximum drops to 180 first and the minimum then follows it to 180. The phi pair below keeps
   // the same order.
   repairAbove(debrisThetaMin, debrisThetaMax, "ExplosionData(%s) debrisThetaMin > debrisThetaMax", name);
   repairBelow(debrisPhiMin, 0.0f, "ExplosionData(%s) debrisPhiMin < 0.0", name);
   repairAbove(debrisPhiMax, 360.0f, "ExplosionData(%s) debrisPhiMax > 360.0", name);
   repairAbove(debrisPhiMin, debrisPhiMax, "ExplosionData(%s) debrisPhiMin > debrisPhiMax", name);
   repairAbove(debrisNum, 1000, "ExplosionData(%s) debrisNum > 1000", name);
   repairAbove(debrisNumVariance, 1000, "ExplosionData(%s) debrisNumVariance > 1000", name);
   repairBelow(debrisVelocity, 0.1f, "ExplosionData(%s) debrisVelocity < 0.1", name);
   repairAbove(debrisVelocityVariance, 1000.0f, "ExplosionData(%s) debrisVelocityVariance > 1000", name);
   // 0.05 is one step of the network form, which sends playSpeed times 20, so the slowest speed
   // still travels as 1 and not as 0.
   repairBelow(playSpeed, 0.05f, "ExplosionData(%s) playSpeed < 0.05", name);
   if (lifetimeMS < 1)
   {
      Con::warnf("ExplosionData(%s) lifetimeMS < 1", name);
      lifetimeMS = 1;
   }
   // Needs the repaired lifetimeMS: a lifetime of 0 with a variance of 50 ends as 1 and 1.
   repairAbove(lifetimeVariance, lifetimeMS, "ExplosionData(%s) lifetimeVariance > lifetimeMS", name);
   if (delayMS < 0)
   {
      Con::warnf("ExplosionData(%s) delayMS < 0", name);
      delayMS = 0;
   }
   repairAbove(delayVariance, delayMS, "ExplosionData(%s) delayVariance > delayMS", name);
   repairBelow(offset, 0.0f, "ExplosionData(%s) offset < 0.0", name);

   resolveId(debrisList[0], debrisId, "debris");
   for (U32 i = 0; i < EC_NUM_EMITTERS; ++i)
      resolveId(emitterList[i], emitterIds[i], "particle emitter");
   for (U32 i = 0; i < EC_MAX_SUB_EXPLOSIONS; ++i)
      resolveId(explosionList[i], explosionIds[i], "explosion");
   // Comes after the ids are resolved, so that references received from the network are covered
   // too.
   if (debrisList[0])
      deleteNotify(debrisList[0]);
   for (ExplosionData* sub : explosionList)
      if (sub)
         deleteNotify(sub);
   return true;
}

// Empties the slots for which onAdd asked for notices, so that they keep no pointer to the deleted
// object. The loop runs to the end because two slots may name the same sub explosion.
void ExplosionData::onObjectDeleted(SimObject* object)
{
   Parent::onObjectDeleted(object);
   if (debrisList[0] == object)
      debrisList[0] = nullptr;
   for (ExplosionData*& sub : explosionList)
      if (sub == object)
         sub = nullptr;
}

// --- preload --------------------------------------------------------------------------------

TSShape* ExplosionData::getShape() const
{
   return explosionShape.getObject();
}

// The shape file name may come from the host: only a relative name below a
// mod path is opened (as for shape datablocks).
bool ExplosionData::preload(bool server, char errorBuffer[256])
{
   if (!Parent::preload(server, errorBuffer))
      return false;
   // Having no shape is a valid state: preload succeeds with the resource released and no
   // animation.
   if (!explosionShapeName || !*explosionShapeName)
   {
      explosionShape.unlock();
      explosionAnimation = -1;
      return true;
   }
   ResourceObject* entry = nullptr;
   // A refused name leaves entry null and so ends in the same error as a file that cannot be
   // loaded.
   if (ResourceManager && ShapeBaseData::isShapeFileAllowed(explosionShapeName, server))
      entry = ResourceManager->load(explosionShapeName);
   explosionShape = entry;
   if (!explosionShape)
   {
      // snprintf cuts the text to the caller's 256 bytes and still terminates it, so a long shape
      // name cannot overrun errorBuffer.
      std::snprintf(errorBuffer, 256, "ExplosionData: Couldn't load shape \"%s\"", explosionShapeName);
      return false;
   }
   TSShape* shape = getShape();
   // The shape's name table turns the name into an index, and findSequence looks for a sequence by
   // that index; a missing name leaves -1.
   const S32 nameIndex = shape->findName("ambient");
   explosionAnimation = nameIndex >= 0 ? shape->findSequence(nameIndex) : -1;
   // One instance built and dropped loads the shape's materials on a client.
   const TSShapeInstance loaded(explosionShape, !server);
   return true;
}

// --- network form -------------------------------------------------------------------------------

U32 ExplosionData::sentKeyCount() const
{
   // Keys after the first one at 1.0 or later are not sent. Times of 0, 1, 1, 1 give 2; times of
   // 0, 0.3, 0.6, 0.9 give all four.
   for (U32 i = 0; i < EC_NUM_TIME_KEYS; ++i)
      if (times[i] >= 1.0f)
         return i + 1;
   return EC_NUM_TIME_KEYS;
}

// Writes untagged values in the order and bit widths that unpackData reads, so a change here needs
// its twin there. Many values are scaled to integers first, and the receiver gets them with the
// rest cut off.
void ExplosionData::packData(BitStream* stream)
{
   Parent::packData(stream);
   stream->writeString(explosionShapeName ? explosionShapeName : "");
   writeExplosionReference(stream, soundProfile);
   writeExplosionReference(stream, particleEmitter);
   stream->writeInt(particleDensity, 14);
   stream->write(particleRadius);
   stream->writeFlag(faceViewer);
   // A unit scale costs one bit. Otherwise hundredths are sent: 1.5 goes out as 150, and 16 bits
   // reach 655.35.
   if (stream->writeFlag(explosionScale.x != 1.0f || explosionScale.y != 1.0f || explosionScale.z != 1.0f))
   {
      stream->writeInt(S32(explosionScale.x * 100.0f), 16);
      stream->writeInt(S32(explosionScale.y * 100.0f), 16);
      stream->writeInt(S32(explosionScale.z * 100.0f), 16);
   }
   stream->writeInt(S32(playSpeed * 20.0f), 14);
   // Angles travel as whole degrees. The caps in onAdd fit the widths: 180 goes into 8 bits and
   // 360 needs 9.
   stream->writeInt(S32(debrisThetaMin), 8);
   stream->writeInt(S32(debrisThetaMax), 8);
   stream->writeInt(S32(debrisPhiMin), 9);
   stream->writeInt(S32(debrisPhiMax), 9);
   stream->writeInt(debrisNum, 10);
   stream->writeInt(debrisNumVariance, 10);
   stream->writeInt(S32(debrisVelocity * 10.0f), 14);
   stream->writeInt(S32(debrisVelocityVariance * 10.0f), 14);
   // Times are sent in units of 32 ms: 1000 >> 5 is 31, which comes back as 992. Base and variance
   // are rounded down alike, so a variance no greater than its base stays so.
   for (S32 value : {delayMS, delayVariance, lifetimeMS, lifetimeVariance})
      stream->writeInt(value >> 5, 16);
   stream->write(offset);
   stream->writeFlag(shakeCamera);
   for (F32 value : {camShakeFreq.x, camShakeFreq.y, camShakeFreq.z, camShakeAmp.x, camShakeAmp.y,
                     camShakeAmp.z, camShakeDuration, camShakeRadius, camShakeFalloff})
      stream->write(value);
   writeExplosionReference(stream, debrisList[0]);
   for (const ParticleEmitterData* emitter : emitterList)
      writeExplosionReference(stream, emitter);
   for (const ExplosionData* sub : explosionList)
      writeExplosionReference(stream, sub);
   const U32 keys = sentKeyCount();
   stream->writeInt(S32(keys), 3);
   for (U32 i = 0; i < keys; ++i)
      stream->writeFloat(times[i], 8);
   for (U32 i = 0; i < keys; ++i)
   {
      stream->writeInt(S32(sizes[i].x * 100.0f), 14);
      stream->writeInt(S32(sizes[i].y * 100.0f), 14);
      stream->writeInt(S32(sizes[i].z * 100.0f), 14);
   }
   // Brings the validated range of 0 to 20 down to 0 to 1: a radius of 5 is written as 0.25.
   stream->writeFloat(lightStartRadius / 20.0f, 8);
   stream->writeFloat(lightEndRadius / 20.0f, 8);
   // Alpha is not sent, so the receiver's two colours keep the alpha they had.
   for (const ColorF* color : {&lightStartColor, &lightEndColor})
   {
      stream->writeFloat(color->red, 7);
      stream->writeFloat(color->green, 7);
      stream->writeFloat(color->blue, 7);
   }
   stream->writeFlag(impactBomb);
}

// References land in the id members as plain numbers, and the lookup of the blocks is left to
// onAdd.
void ExplosionData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   char buffer[256];
   stream->readString(buffer);
   // The buffer is local, so the name has to move into the string table to outlive this call.
   explosionShapeName = StringTable::insert(buffer, false);
   soundProfileId = readExplosionReference(stream);
   particleEmitterId = readExplosionReference(stream);
   particleDensity = stream->readInt(14);
   stream->read(&particleRadius);
   faceViewer = stream->readFlag();
   // The writer leaves out a unit scale, so it must be set first; otherwise an old scale would
   // survive.
   explosionScale.set(1.0f, 1.0f, 1.0f);
   if (stream->readFlag())
   {
      explosionScale.x = F32(stream->readInt(16)) * 0.01f;
      explosionScale.y = F32(stream->readInt(16)) * 0.01f;
      explosionScale.z = F32(stream->readInt(16)) * 0.01f;
   }
   playSpeed = F32(stream->readInt(14)) * 0.05f;
   debrisThetaMin = F32(stream->readInt(8));
   debrisThetaMax = F32(stream->readInt(8));
   debrisPhiMin = F32(stream->readInt(9));
   debrisPhiMax = F32(stream->readInt(9));
   debrisNum = stream->readInt(10);
   debrisNumVariance = stream->readInt(10);
   debrisVelocity = F32(stream->readInt(14)) * 0.1f;
   debrisVelocityVariance = F32(stream->readInt(14)) * 0.1f;
   for (S32* value : {&delayMS, &delayVariance, &lifetimeMS, &lifetimeVariance})
      *value = stream->readInt(16) << 5;
   stream->read(&offset);
   shakeCamera = stream->readFlag();
   for (F32* value : {&camShakeFreq.x, &camShakeFreq.y, &camShakeFreq.z, &camShakeAmp.x,
                      &camShakeAmp.y, &camShakeAmp.z, &camShakeDuration, &camShakeRadius,
                      &camShakeFalloff})
      stream->read(value);
   debrisId = readExplosionReference(stream);
   for (S32& id : emitterIds)
      id = readExplosionReference(stream);
   for (S32& id : explosionIds)
      id = readExplosionReference(stream);
   // Three bits reach 7; a writer sends at most the four keys there are.
   const U32 keys = U32(stream->readInt(3));
   // Counts of 5 to 7 would write past times and sizes. Both the stream and the connection are
   // told of the error, and the rest of the data stays unread.
   if (keys > EC_NUM_TIME_KEYS)
   {
      stream->setError();
      NetConnection::setPacketError("Invalid packet: ExplosionData(%s) key count %u.",
                                    explosionDataName(this), keys);
      return;
   }
   // Keys past the count keep the values they had before.
   for (U32 i = 0; i < keys; ++i)
      times[i] = stream->readFloat(8);
   for (U32 i = 0; i < keys; ++i)
   {
      sizes[i].x = F32(stream->readInt(14)) * 0.01f;
      sizes[i].y = F32(stream->readInt(14)) * 0.01f;
      sizes[i].z = F32(stream->readInt(14)) * 0.01f;
   }
   lightStartRadius = stream->readFloat(8) * 20.0f;
   lightEndRadius = stream->readFloat(8) * 20.0f;
   for (ColorF* color : {&lightStartColor, &lightEndColor})
   {
      color->red = stream->readFloat(7);
      color->green = stream->readFloat(7);
      color->blue = stream->readFloat(7);
   }
   impactBomb = stream->readFlag();
}
