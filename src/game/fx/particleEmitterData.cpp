// ParticleEmitterData: fields, the particles string, preload, the index
// buffer shared by the datablock's emitters, and the network form.
#include "game/fx/particleEmitter.h"

#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "gfx/gfxDevice.h"
#include "sim/net/netConnection.h"

#include <algorithm>
#include <cstring>
#include <string>

// Turns a script's description of an emitter into resolved particle kinds, a packet and an index
// buffer. Where the script is read, onAdd checks the period and turns the particles string into
// ids; packData sends the numbers and those ids, but not the string. unpackData stores the ids,
// and preload looks them up, so on a receiving client the pointers exist only after it has run.
// There preload also sizes and fills the index buffer, which needs the resolved kinds for their
// lifetimes. particleIds is the lasting record; particleDataBlocks is rebuilt from it.
IMPLEMENT_CO_DATABLOCK_V1(ParticleEmitterData);

ConsoleDataBlockPtrType(TypeParticleEmitterDataPtr, ParticleEmitterData);

namespace
{
// packData and unpackData both measure against this one default-constructed object, built on the
// first call. A value that equals its default costs a single 0 bit, and the reader fills in the
// default from its own copy, so both ends must have the same defaults.
const ParticleEmitterData& emitterDataDefaults()
{
   static const ParticleEmitterData prototype;
   return prototype;
}

const char* emitterDataName(const SimObject* object)
{
   return object->getName() ? object->getName() : "";
}
} // namespace

void ParticleEmitterData::registerFields()
{
   Parent::registerFields();
   addField("ejectionPeriodMS", TypeS32, Offset(ejectionPeriodMS, ParticleEmitterData));
   addField("periodVarianceMS", TypeS32, Offset(periodVarianceMS, ParticleEmitterData));
   addField("ejectionVelocity", TypeF32, Offset(ejectionVelocity, ParticleEmitterData));
   addField("velocityVariance", TypeF32, Offset(velocityVariance, ParticleEmitterData));
   addField("ejectionOffset", TypeF32, Offset(ejectionOffset, ParticleEmitterData));
   addField("thetaMin", TypeF32, Offset(thetaMin, ParticleEmitterData));
   addField("thetaMax", TypeF32, Offset(thetaMax, ParticleEmitterData));
   addField("phiReferenceVel", TypeF32, Offset(phiReferenceVel, ParticleEmitterData));
   addField("phiVariance", TypeF32, Offset(phiVariance, ParticleEmitterData));
   addField("overrideAdvance", TypeBool, Offset(overrideAdvance, ParticleEmitterData));
   addField("orientParticles", TypeBool, Offset(orientParticles, ParticleEmitterData));
   addField("orientOnVelocity", TypeBool, Offset(orientOnVelocity, ParticleEmitterData));
   addField("particles", TypeString, Offset(particleString, ParticleEmitterData));
   addField("lifetimeMS", TypeS32, Offset(lifetimeMS, ParticleEmitterData));
   addField("lifetimeVarianceMS", TypeS32, Offset(lifetimeVarianceMS, ParticleEmitterData));
   addField("useEmitterSizes", TypeBool, Offset(useEmitterSizes, ParticleEmitterData));
   addField("useEmitterColors", TypeBool, Offset(useEmitterColors, ParticleEmitterData));
   // The emitters' budget of live particles, with the emitters' datablock.
   Con::addVariable("pref::Particles::maxLive", &ParticleEmitter::smMaxLive);
}

// A period of 0 or less would make every client divide by zero (or spin)
// when it sizes the pool and times the emission: such a datablock is
// refused. The particles string names the particle kinds by name or id.
bool ParticleEmitterData::onAdd()
{
   if (!Parent::onAdd())
      return false;
   const char* name = emitterDataName(this);
   if (ejectionPeriodMS <= 0)
   {
      Con::warnf("ParticleEmitterData(%s) ejectionPeriodMS must be above 0", name);
      return false;
   }
   // Without a string the lists stay as they are, so ids stored by unpackData survive for preload.
   if (!particleString)
      return true;
   // strtok writes terminators into the text it splits, so it works on a copy and the field keeps
   // its full string.
   std::string tokens(particleString);
   const char* separators = " \t";
   if (tokens.find_first_not_of(separators) == std::string::npos)
   {
      Con::warnf("ParticleEmitterData(%s) invalid particles string.  No datablocks found", name);
      return false;
   }
   particleDataBlocks.clear();
   particleIds.clear();
   for (char* token = std::strtok(tokens.data(), separators); token;
        token = std::strtok(nullptr, separators))
   {
      ParticleData* data = nullptr;
      // An unknown name costs a warning and is left out; the datablock is refused only when no
      // name at all resolves. With "smoke nothing", where only smoke exists, both lists end up
      // with one entry.
      if (Sim::findObject(token, data))
      {
         particleDataBlocks.push_back(data);
         particleIds.push_back(S32(data->getId()));
      }
      else
         Con::warnf("ParticleEmitterData(%s) unable to find particle datablock: %s", name, token);
   }
   if (particleDataBlocks.empty())
   {
      Con::warnf("ParticleEmitterData(%s) unable to find any particle datablocks", name);
      return false;
   }
   return true;
}

bool ParticleEmitterData::preload(bool server, char errorBuffer[256])
{
   if (!Parent::preload(server, errorBuffer))
      return false;
   // The pointers are built anew from the ids, which a client got without any pointers. An id that
   // finds no particle datablock is warned about and skipped, and loading still succeeds, so
   // particleDataBlocks can be shorter than particleIds.
   particleDataBlocks.clear();
   for (S32 id : particleIds)
   {
      if (auto* data = dynamic_cast<ParticleData*>(Sim::findObject(U32(id))))
         particleDataBlocks.push_back(data);
      else
         Con::warnf("ParticleEmitterData(%s) unable to find particle datablock: %d", emitterDataName(this), id);
   }
   // Only the drawing side needs indices. The -1 asks for the computed estimate instead of a given
   // size.
   if (!server)
      buildIndexBuffer(-1);
   return true;
}

// Particle k uses vertices 4k..4k+3 as two triangles (0 1 3, 1 3 2). The
// estimate counts how many particles of each kind can live at once; it is
// capped where 16-bit indices end.
void ParticleEmitterData::buildIndexBuffer(S32 overrideSize)
{
   // The shortest gap between two particles gives the highest count. A period of 100 with a
   // variance of 20 gives 80; a variance as large as the period gives 1, which keeps the division
   // below from dividing by zero.
   const U32 period = U32(std::max(1, ejectionPeriodMS - periodVarianceMS));
   S64 estimate = 0;
   // The sum is 64 bits wide so that a long lifetime plus its variance cannot overflow. A lifetime
   // of 1000 with a variance of 200 over a period of 80 adds 15, and the spare 8 make it 23.
   for (const ParticleData* data : particleDataBlocks)
      if (data)
         estimate += std::max<S64>(0, S64(data->lifetimeMS) + data->lifetimeVarianceMS) / period;
   estimate += 8;
   if (overrideSize != -1)
      estimate = overrideSize;
   // The clamp also holds for a given size: too large a one is cut to MaxParticles, and a negative
   // one other than -1 becomes 0, which builds no buffer.
   poolSizeEstimate = S32(std::clamp<S64>(estimate, 0, ParticleEmitter::MaxParticles));

   GFXDevice* device = GFXDevice::getActive();
   if (!device || poolSizeEstimate == 0)
      return;
   // Six indices make the two triangles of a quad, so 23 particles take 138.
   const U32 indexCount = 6u * U32(poolSizeEstimate);
   indexBuffer.set(device, indexCount, 0, GFXBufferTypeStatic);
   U16* index = indexBuffer.lock();
   if (!index)
      return;
   for (U32 k = 0; k < U32(poolSizeEstimate); ++k)
   {
      // Particle 2 starts at vertex 8 and gets the indices 8 9 11 and 9 11 10.
      const U16 base = U16(4 * k);
      const U16 quad[6] = {base, U16(base + 1), U16(base + 3), U16(base + 1), U16(base + 3),
                           U16(base + 2)};
      std::memcpy(index + 6 * k, quad, sizeof(quad));
   }
   indexBuffer.unlock();
}

// --- network form -------------------------------------------------------------------------------

void ParticleEmitterData::packData(BitStream* stream)
{
   // The stream carries no names or tags: unpackData must read the same fields in the same order
   // and with the same bit widths.
   Parent::packData(stream);
   const ParticleEmitterData& d = emitterDataDefaults();
   stream->writeInt(ejectionPeriodMS, 10);
   stream->writeInt(periodVarianceMS, 10);
   // Speeds travel as whole hundredths: 2.5 goes as 250 and comes back as 2.5, while anything
   // finer than 0.01 is cut off.
   stream->writeInt(S32(ejectionVelocity * 100.0f), 16);
   stream->writeInt(S32(velocityVariance * 100.0f), 14);
   if (stream->writeFlag(ejectionOffset != d.ejectionOffset))
      stream->writeInt(S32(ejectionOffset * 100.0f), 16);
   // The angles lose their fraction: 90.7 arrives as 90. Eight bits hold 0 to 255.
   stream->writeInt(S32(thetaMin), 8);
   stream->writeInt(S32(thetaMax), 8);
   if (stream->writeFlag(phiReferenceVel != d.phiReferenceVel))
      stream->writeInt(S32(phiReferenceVel), 9);
   if (stream->writeFlag(phiVariance != d.phiVariance))
      stream->writeInt(S32(phiVariance), 9);
   stream->writeFlag(overrideAdvance);
   stream->writeFlag(orientParticles);
   stream->writeFlag(orientOnVelocity);
   stream->write(lifetimeMS);
   stream->write(lifetimeVarianceMS);
   stream->writeFlag(useEmitterSizes);
   stream->writeFlag(useEmitterColors);
   stream->write(S32(particleIds.size()));
   for (S32 id : particleIds)
      stream->write(id);
}

// The id count comes from the peer: more than MaxParticleIds, or more than
// the bits left can hold, is a packet error and no ids are taken.
void ParticleEmitterData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   const ParticleEmitterData& d = emitterDataDefaults();
   ejectionPeriodMS = stream->readInt(10);
   periodVarianceMS = stream->readInt(10);
   ejectionVelocity = F32(stream->readInt(16)) * 0.01f;
   velocityVariance = F32(stream->readInt(14)) * 0.01f;
   ejectionOffset = stream->readFlag() ? F32(stream->readInt(16)) * 0.01f : d.ejectionOffset;
   thetaMin = F32(stream->readInt(8));
   thetaMax = F32(stream->readInt(8));
   phiReferenceVel = stream->readFlag() ? F32(stream->readInt(9)) : d.phiReferenceVel;
   phiVariance = stream->readFlag() ? F32(stream->readInt(9)) : d.phiVariance;
   overrideAdvance = stream->readFlag();
   orientParticles = stream->readFlag();
   orientOnVelocity = stream->readFlag();
   stream->read(&lifetimeMS);
   stream->read(&lifetimeVarianceMS);
   useEmitterSizes = stream->readFlag();
   useEmitterColors = stream->readFlag();
   U32 count = 0;
   stream->read(&count);
   // Cleared ahead of the count check, so a refused packet leaves an empty list and not the ids of
   // an earlier one.
   particleIds.clear();
   const S64 bitsLeft = S64(stream->getReadLimitBits()) - stream->getCurPos();
   if (count > MaxParticleIds || S64(count) * 32 > bitsLeft)
   {
      stream->setError();
      NetConnection::setPacketError("Invalid packet: ParticleEmitterData(%s) particle count %u.",
                                    emitterDataName(this), count);
      return;
   }
   for (U32 i = 0; i < count; ++i)
   {
      S32 id = 0;
      stream->read(&id);
      particleIds.push_back(id);
   }
}
