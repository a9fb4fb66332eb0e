#include "math/mRandom.h"

#include "console/console.h"
#include "platform/gameInterface.h"

namespace
{
// The global seed sequence; constant-initialised, so generators built during
// static initialisation in any file see it ready.
U32 gGlobalSeed = U32(MRandomLCG::InitialGlobalSeed);

// The seed the scripts gave last (or the journal replayed).
S32 gLastScriptSeed = 0;

constexpr S32 LcgModulus = 2147483647; // 2^31 - 1
constexpr S32 LcgMultiplier = 16807;
constexpr S32 SchrageQuotient = 127773; // modulus / multiplier
constexpr S32 SchrageRemainder = 2836;  // modulus % multiplier
} // namespace

MRandomLCG gRandomGenerator;
MRandomLCG gDirectionRandom(S32(0xDEADBEEFu));

F32 MRandomGenerator::nextUnit()
{
   // Raw values within 64 of 2^31 would round to 1.0 in single precision;
   // they give the largest F32 below 1 so that the result stays below 1.
   const F32 unit = F32(F64(nextRaw()) * (1.0 / 2147483648.0));
   return unit < 1.0f ? unit : 0.99999994f;
}

S32 MRandomGenerator::randI(S32 i, S32 n)
{
   const U32 range = U32(n) - U32(i) + 1u;
   const U32 raw = nextRaw();
   const U32 offset = range == 0 ? raw : raw % range;
   return S32(U32(i) + offset);
}

F32 MRandomGenerator::randF(F32 a, F32 b) { return a + nextUnit() * (b - a); }

// --- MRandomLCG ------------------------------------------------------------------

S32 MRandomLCG::nextGlobalSeed()
{
   gGlobalSeed = ((gGlobalSeed * 22695477u + 1u) >> 16) & 0x7FFFu;
   return S32(gGlobalSeed);
}

void MRandomLCG::resetGlobalSeed(S32 value) { gGlobalSeed = U32(value); }

MRandomLCG::MRandomLCG() : mState(nextGlobalSeed()) {}

U32 MRandomLCG::nextRaw()
{
   if (mState > SchrageQuotient)
   {
      const S32 hi = mState / SchrageQuotient;
      const S32 lo = mState % SchrageQuotient;
      mState = lo * LcgMultiplier - hi * SchrageRemainder;
      if (mState <= 0) mState += LcgModulus;
   }
   else
   {
      // Small and negative states: the product wraps to 32 bits and the
      // remainder keeps the sign of the dividend.
      const S32 product = S32(U32(mState) * U32(LcgMultiplier));
      mState = product % LcgModulus;
   }
   return U32(mState);
}

// --- MRandomR250 -----------------------------------------------------------------

MRandomR250::MRandomR250() { setSeed(MRandomLCG::nextGlobalSeed()); }

void MRandomR250::setSeed(S32 seed)
{
   mSeed = seed;
   mIndex = 0;
   MRandomLCG source(seed);
   for (U32& word : mBuffer)
      word = source.nextRaw();
   for (U32& word : mBuffer)
      if (source.nextRaw() > 0x40000000u)
         word |= 0x80000000u;
   // Makes 32 of the words linearly independent: word 3 + 7k keeps its bits
   // below bit 31 - k, has that bit set and the ones above it cleared.
   U32 mask = 0xFFFFFFFFu, bit = 0x80000000u;
   for (U32 k = 0; k < 32; ++k, mask >>= 1, bit >>= 1)
      mBuffer[3 + 7 * k] = (mBuffer[3 + 7 * k] & mask) | bit;
}

U32 MRandomR250::nextRaw()
{
   const S32 j = mIndex;
   const S32 other = j < 147 ? j + 103 : j - 147;
   mBuffer[j] ^= mBuffer[other];
   mIndex = j == S32(WordCount) - 1 ? 0 : j + 1;
   return mBuffer[j] >> 1;
}

// --- the engine-wide generator -----------------------------------------------

void setRandomSeed(S32 seed)
{
   if (Game && Game->isJournalReading())
   {
      U32 recorded;
      if (Game->journalRead(&recorded))
         gLastScriptSeed = S32(recorded);
      else
         Con::errorf("setRandomSeed - the journal holds no seed; keeping seed %d",
                     gLastScriptSeed);
   }
   else
   {
      gLastScriptSeed = seed;
      if (Game && Game->isJournalWriting())
         Game->journalWrite(U32(seed));
   }
   gRandomGenerator.setSeed(gLastScriptSeed);
}
