// ParticleData: fields, validation with its warnings, texture preload, the
// datablock's share in starting a particle, the network form, and the
// global particle counter with its script functions.
#include "game/fx/particle.h"

#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "core/stringTable.h"
#include "gfx/gfxVertexColor.h"
#include "gfx/texture/gfxTextureProfile.h"
#include "math/mRandom.h"
#include "platform/platformTimer.h"
#include "sim/net/netConnection.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// Script values enter through the registered fields, and onAdd repairs or rejects them. packData
// then squeezes them into a bit stream that unpackData must read back in the same order and with
// the same widths. Values equal to the constructor's may travel as a single flag bit, so both ends
// need the same defaults. initParticle turns the stored ranges into one particle's random lifetime
// and spin. The particle counter at the end is separate: file-level state changed through add and
// recorded in a ring of samples whenever script asks for the count.
IMPLEMENT_CO_DATABLOCK_V1(ParticleData);

// Returns the platform's generator by reference, so each draw here advances the sequence for its
// other users too.
MRandomLCG& particleRandom()
{
   return Platform::randomGenerator();
}

// Maps a raw random number to base plus or minus variance, both ends included. With base 100,
// variance 10 and raw 25, the span is 21, the remainder 4 and the result 94.
S32 randomVariation(S32 base, S32 variance, U32 raw)
{
   const U32 span = 2u * U32(variance) + 1u;
   // The sum is taken in 64 bits because base plus the offset can leave the 32-bit range; the
   // clamp then pins it to the nearest limit instead of wrapping.
   const S64 value = S64(base) + S64(raw % span) - S64(variance);
   return S32(std::clamp<S64>(value, S32_MIN, S32_MAX));
}

// Keys set by script may lie outside 0..1: they are clamped first, so that
// the conversion to bytes stays defined.
void vertexColorFromColorF(GFXVertexColor& out, const ColorF& color)
{
   // NaN needs its own test: it compares false with both bounds, so clamp would hand it through
   // unchanged.
   auto unit = [](F32 value) { return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f); };
   out.set(ColorF(unit(color.red), unit(color.green), unit(color.blue), unit(color.alpha)));
}

namespace
{
// The constructor defaults the network form compares against.
const ParticleData& particleDataDefaults()
{
   // Built on first use and kept for the life of the program. It is a plain object that never goes
   // through onAdd, so it holds exactly what the constructor and the member initializers set.
   static const ParticleData prototype;
   return prototype;
}

// Null and empty both count as unset, so callers need no separate null test.
bool isNameSet(StringTableEntry name)
{
   return name && *name;
}
} // namespace

ParticleData::ParticleData()
{
   for (U32 i = 0; i < NumKeys; ++i)
   {
      colors[i].set(1.0f, 1.0f, 1.0f, 1.0f);
      sizes[i] = 1.0f;
   }
   // Key 1 already sits at the end of the 0..1 life span, so by default the last two keys are
   // spare and sentKeyCount returns 2.
   times[0] = 0.0f;
   times[1] = 1.0f;
   times[2] = 2.0f;
   times[3] = 2.0f;
}

void ParticleData::registerFields()
{
   Parent::registerFields();
   addField("dragCoefficient", TypeF32, Offset(dragCoefficient, ParticleData));
   addField("windCoefficient", TypeF32, Offset(windCoefficient, ParticleData));
   addField("gravityCoefficient", TypeF32, Offset(gravityCoefficient, ParticleData));
   addField("inheritedVelFactor", TypeF32, Offset(inheritedVelFactor, ParticleData));
   addField("constantAcceleration", TypeF32, Offset(constantAcceleration, ParticleData));
   addField("lifetimeMS", TypeS32, Offset(lifetimeMS, ParticleData));
   addField("lifetimeVarianceMS", TypeS32, Offset(lifetimeVarianceMS, ParticleData));
   addField("spinSpeed", TypeF32, Offset(spinSpeed, ParticleData));
   addField("spinRandomMin", TypeF32, Offset(spinRandomMin, ParticleData));
   addField("spinRandomMax", TypeF32, Offset(spinRandomMax, ParticleData));
   addField("useInvAlpha", TypeBool, Offset(useInvAlpha, ParticleData));
   addField("animateTexture", TypeBool, Offset(animateTexture, ParticleData));
   addField("framesPerSec", TypeS32, Offset(framesPerSec, ParticleData));
   addField("textureName", TypeFilename, Offset(textureNameList, ParticleData), MaxTextures);
   // An alias for textureName: both names write the same array, so for a given index the later
   // assignment wins.
   addField("animTexName", TypeFilename, Offset(textureNameList, ParticleData), MaxTextures);
   addField("colors", TypeColorF, Offset(colors, ParticleData), NumKeys);
   addField("sizes", TypeF32, Offset(sizes, ParticleData), NumKeys);
   addField("times", TypeF32, Offset(times, ParticleData), NumKeys);
}

// --- validation -----------------------------------------------------------------------------

// Repairs run in order; a spin or frame value out of range also fails the
// datablock (each check returns at its first failure).
bool ParticleData::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // An unnamed datablock has a null name, which must not reach the %s of the warnings below.
   const char* name = getName() ? getName() : "";
   if (dragCoefficient < 0.0f)
   {
      Con::warnf("ParticleData(%s) drag coeff less than 0", name);
      dragCoefficient = 0.0f;
   }
   if (lifetimeMS < 1)
   {
      Con::warnf("ParticleData(%s) lifetime < 1 ms", name);
      lifetimeMS = 1;
   }
   // Runs after the lifetime repair and relies on it. Keeping the variance below the lifetime
   // leaves the shortest possible life at 1 ms: lifetime 1000 with variance 1000 becomes 999, and
   // 1000 - 999 = 1.
   if (lifetimeVarianceMS >= lifetimeMS)
   {
      Con::warnf("ParticleData(%s) lifetimeVariance >= lifetime", name);
      lifetimeVarianceMS = lifetimeMS - 1;
   }
   auto outOfRange = [](F32 value) { return value > 10000.0f || value < -10000.0f; };
   if (outOfRange(spinSpeed))
   {
      Con::warnf("ParticleData(%s) spinSpeed invalid", name);
      return false;
   }
   if (outOfRange(spinRandomMin))
   {
      Con::warnf("ParticleData(%s) spinRandomMin invalid", name);
      spinRandomMin = -360.0f;
      return false;
   }
   if (spinRandomMin > spinRandomMax)
   {
      Con::warnf("ParticleData(%s) spinRandomMin greater than spinRandomMax", name);
      spinRandomMin = spinRandomMax - (spinRandomMin - spinRandomMax);
      return false;
   }
   if (outOfRange(spinRandomMax))
   {
      Con::warnf("ParticleData(%s) spinRandomMax invalid", name);
      spinRandomMax = 360.0f;
      return false;
   }
   if (frameCount > MaxTextures)
   {
      Con::warnf("ParticleData(%s) numFrames invalid", name);
      frameCount = MaxTextures;
      return false;
   }
   // The unsigned cast lets one comparison reject negative rates as well, since -1 becomes
   // 4294967295.
   if (U32(framesPerSec) > 200)
   {
      Con::warnf("ParticleData(%s) framesPerSec invalid", name);
      framesPerSec = 20;
      return false;
   }
   times[0] = 0.0f;
   // Each time is compared with its already repaired predecessor, so one pass leaves the times in
   // non-decreasing order: 0, 0.8, 0.5, 1 becomes 0, 0.8, 0.8, 1.
   for (U32 i = 1; i < NumKeys; ++i)
      if (times[i - 1] > times[i])
      {
         Con::warnf("ParticleData(%s) times[%d] < times[%d]", name, S32(i), S32(i - 1));
         times[i] = times[i - 1];
      }
   return true;
}

// --- textures ---------------------------------------------------------------------------------

bool ParticleData::preload(bool server, char errorBuffer[256])
{
   if (!Parent::preload(server, errorBuffer))
      return false;
   // The server needs no textures and succeeds before touching any texture state.
   if (server)
      return true;
   bool allLoaded = true;
   frameCount = 0;
   for (U32 i = 0; i < MaxTextures; ++i)
   {
      if (!isNameSet(textureNameList[i]))
         continue;
      textures[i] = GFXTexHandle(textureNameList[i], &GFXDefaultStaticDiffuseProfile);
      ++frameCount;
      // A missing texture doesn't stop the loop, so the remaining ones still load. The buffer ends
      // up naming the last one missing, and its frame has been counted all the same.
      if (!textures[i])
      {
         std::snprintf(errorBuffer, 256, "Missing particle texture: %s", textureNameList[i]);
         allLoaded = false;
      }
   }
   return allLoaded;
}

// --- starting a particle ----------------------------------------------------------------------

void ParticleData::initParticle(Particle* particle, const Point3F& inheritVelocity) const
{
   MRandomLCG& random = particleRandom();
   particle->datablock = this;
   particle->velocity += inheritVelocity * inheritedVelFactor;
   // Taken after the inherited part is added, so the acceleration follows the final velocity and
   // not just the ejection velocity.
   particle->acceleration = particle->velocity * constantAcceleration;
   particle->lifetimeMS = U32(lifetimeMS);
   if (lifetimeVarianceMS != 0)
   {
      const U32 span = 2u * U32(lifetimeVarianceMS) + 1u;
      // The offset may be negative and relies on unsigned wraparound. With lifetime 1000 and
      // variance 100, the span is 201; a remainder of 0 adds -100 modulo 2^32, giving 900. A zero
      // variance draws no number, which shifts the random sequence for what follows.
      particle->lifetimeMS += (random.nextRaw() % span) - U32(lifetimeVarianceMS);
   }
   // Spin speed 10 with a random range of -90 to 90 and a draw of 0.5 gives 10 - 90 + 90 = 10.
   particle->spinRate = spinSpeed + spinRandomMin + random.nextUnit() * (spinRandomMax - spinRandomMin);
}

// --- network form -------------------------------------------------------------------------------

U32 ParticleData::sentKeyCount() const
{
   for (U32 i = 0; i < NumKeys - 1; ++i)
      if (times[i] >= 1.0f)
         return i + 1;
   return NumKeys;
}

namespace
{
// Costs one bit when the value is still the default, otherwise the flag followed by the full,
// unquantized float.
void writeParticleFloat(BitStream* stream, F32 value, F32 defaultValue)
{
   if (stream->writeFlag(value != defaultValue))
      stream->write(value);
}

F32 readParticleFloat(BitStream* stream, F32 defaultValue)
{
   F32 value = defaultValue;
   if (stream->readFlag())
      stream->read(&value);
   return value;
}

// Stops at the first unset name, so names after a gap are not sent.
U32 leadingTextureNames(const StringTableEntry* names, U32 count)
{
   U32 n = 0;
   while (n < count && isNameSet(names[n]))
      ++n;
   return n;
}
} // namespace

void ParticleData::packData(BitStream* stream)
{
   const ParticleData& d = particleDataDefaults();
   // The quantized floats are scaled to the unit range first: drag covers 0 to 5 here, gravity -10
   // to 10, and sizes 0 to 50. unpackData multiplies by the same factors, so change both together.
   stream->writeFloat(dragCoefficient / 5.0f, 10);
   writeParticleFloat(stream, windCoefficient, d.windCoefficient);
   stream->writeSignedFloat(gravityCoefficient / 10.0f, 12);
   stream->writeFloat(inheritedVelFactor, 9);
   writeParticleFloat(stream, constantAcceleration, d.constantAcceleration);
   stream->write(lifetimeMS);
   stream->write(lifetimeVarianceMS);
   writeParticleFloat(stream, spinSpeed, d.spinSpeed);
   if (stream->writeFlag(spinRandomMin != d.spinRandomMin || spinRandomMax != d.spinRandomMax))
   {
      // The offset of 1000 makes the value non-negative for 11 bits, covering -1000 to 1047. A
      // minimum of -360 travels as 640 and comes back as -360; fractions are dropped.
      stream->writeInt(S32(spinRandomMin + 1000.0f), 11);
      stream->writeInt(S32(spinRandomMax + 1000.0f), 11);
   }
   stream->writeFlag(useInvAlpha);
   const U32 keys = sentKeyCount();
   // Sent as count minus one so that 1 to 4 keys fit in two bits.
   stream->writeInt(S32(keys - 1), 2);
   for (U32 i = 0; i < keys; ++i)
   {
      stream->writeFloat(colors[i].red, 7);
      stream->writeFloat(colors[i].green, 7);
      stream->writeFloat(colors[i].blue, 7);
      stream->writeFloat(colors[i].alpha, 7);
      stream->writeFloat(sizes[i] / 50.0f, 14);
      stream->writeFloat(times[i], 8);
   }
   const U32 names = leadingTextureNames(textureNameList, MaxTextures);
   stream->writeInt(S32(names), 6);
   for (U32 i = 0; i < names; ++i)
      stream->writeString(textureNameList[i]);
}

// The name count's six bits reach 63; more than the 50 entries is a packet
// error and the names stay as they were.
void ParticleData::unpackData(BitStream* stream)
{
   const ParticleData& d = particleDataDefaults();
   dragCoefficient = stream->readFloat(10) * 5.0f;
   windCoefficient = readParticleFloat(stream, d.windCoefficient);
   gravityCoefficient = stream->readSignedFloat(12) * 10.0f;
   inheritedVelFactor = stream->readFloat(9);
   constantAcceleration = readParticleFloat(stream, d.constantAcceleration);
   stream->read(&lifetimeMS);
   stream->read(&lifetimeVarianceMS);
   spinSpeed = readParticleFloat(stream, d.spinSpeed);
   // The defaults go in first because a clear flag means that neither limit follows in the stream.
   spinRandomMin = d.spinRandomMin;
   spinRandomMax = d.spinRandomMax;
   if (stream->readFlag())
   {
      spinRandomMin = F32(stream->readInt(11) - 1000);
      spinRandomMax = F32(stream->readInt(11) - 1000);
   }
   useInvAlpha = stream->readFlag();
   const U32 keys = U32(stream->readInt(2)) + 1;
   // Keys beyond the received count keep the values they had.
   for (U32 i = 0; i < keys; ++i)
   {
      colors[i].red = stream->readFloat(7);
      colors[i].green = stream->readFloat(7);
      colors[i].blue = stream->readFloat(7);
      colors[i].alpha = stream->readFloat(7);
      sizes[i] = stream->readFloat(14) * 50.0f;
      times[i] = stream->readFloat(8);
   }
   const U32 names = U32(stream->readInt(6));
   if (names > MaxTextures)
   {
      stream->setError();
      NetConnection::setPacketError("Invalid packet: ParticleData(%s) texture count %u above %u.",
                                    getName() ? getName() : "", names, MaxTextures);
      return;
   }
   for (U32 i = 0; i < names; ++i)
   {
      char buffer[256];
      stream->readString(buffer);
      textureNameList[i] = StringTable::insert(buffer, false);
   }
}

// --- the global counter -------------------------------------------------------------------------

namespace
{
constexpr U32 HistorySize = 256;
S32 gParticleCount = 0;
S32 gHistory[HistorySize] = {};
U32 gHistoryPosition = 0;
} // namespace

void ParticleCounter::add(S32 delta)
{
   gParticleCount += delta;
}

S32 ParticleCounter::current()
{
   return gParticleCount;
}

S32 ParticleCounter::sample()
{
   // The position moves before the write, so it always points at the newest sample. After slot 255
   // it wraps to 0 and overwrites the oldest.
   gHistoryPosition = (gHistoryPosition + 1) % HistorySize;
   gHistory[gHistoryPosition] = gParticleCount;
   return gParticleCount;
}

S32 ParticleCounter::maxSample()
{
   // Looks at the last 256 samples, not at every count reached. The floor of 0 covers a count
   // driven negative by add, for example when removals arrive after a reset.
   return std::max(0, *std::max_element(gHistory, gHistory + HistorySize));
}

void ParticleCounter::reset()
{
   gParticleCount = 0;
   gHistoryPosition = 0;
   std::fill(gHistory, gHistory + HistorySize, 0);
}

// Asking for the count also records it, so the history advances only as often as script polls.
ConsoleFunction(getParticleCount, S32, 1, 1, "")
{
   return ParticleCounter::sample();
}

// Records nothing itself; peaks between two getParticleCount calls don't show up here.
ConsoleFunction(getMaxParticleCount, S32, 1, 1, "")
{
   return ParticleCounter::maxSample();
}

ConsoleFunction(resetParticleCount, void, 1, 1, "")
{
   ParticleCounter::reset();
}
