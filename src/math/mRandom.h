// Pseudo-random generators. Default-constructed generators seed themselves
// from one global seed sequence, so two generators built one after the other
// differ, while a generator built with an explicit seed is reproducible.
//
// gRandomGenerator is the engine-wide generator behind the script functions
// getRandom, setRandomSeed and getRandomSeed; its script seeding passes
// through the journal so that a played-back journal draws the same numbers.
// gDirectionRandom serves the random cone directions (mathUtils.h).
// Neither the generators nor the seed sequence are locked: main thread only.
#pragma once

#include "platform/types.h"

class MRandomGenerator
{
public:
   virtual ~MRandomGenerator() = default;
   // Restarts the sequence.
   virtual void setSeed(S32 seed) = 0;
   virtual U32 nextRaw() = 0;
   // The next raw value, as an unsigned 32-bit number, times 2^-31.
   virtual F32 nextUnit();

   // i + (raw mod (n - i + 1)), the modulo on unsigned 32-bit values. A range
   // covering all 2^32 values wraps to 0; every value is then in range and
   // the raw value itself is the remainder.
   S32 randI(S32 i, S32 n);
   // a + u (b - a), u being the next unit value.
   F32 randF(F32 a, F32 b);
};

// Park-Miller minimal standard generator: s = s * 16807 mod (2^31 - 1), by
// Schrage's method so that nothing overflows 32 bits. Raw values of a positive
// state lie in 1..2^31-2, so nextUnit lies in (0, 1). A state of 0 stays 0.
class MRandomLCG : public MRandomGenerator
{
public:
   // The global seed sequence's value at program start (0x5208DD0D).
   static constexpr S32 InitialGlobalSeed = 1376312589;

   // Seeds with the next value of the global seed sequence (0..32767).
   MRandomLCG();
   explicit MRandomLCG(S32 seed) : mState(seed) {}

   void setSeed(S32 seed) override { mState = seed; }
   U32 nextRaw() override;
   // The state, which is also what a script asking for the seed is told.
   S32 getSeed() const { return mState; }

   // Advances the global seed sequence and answers its new value:
   // next = ((next * 22695477 + 1) >> 16) & 0x7FFF in unsigned 32-bit arithmetic.
   static S32 nextGlobalSeed();
   // Restarts the global seed sequence (tests replay the start-up seeds).
   static void resetGlobalSeed(S32 value = InitialGlobalSeed);

private:
   S32 mState;
};

// R250 shift-register generator: 250 words, each new word the XOR of the
// words 147 and 250 places back; raw values are 31-bit (0..2^31-1).
class MRandomR250 : public MRandomGenerator
{
public:
   // Seeds with the next value of the global seed sequence.
   MRandomR250();
   explicit MRandomR250(S32 seed) { setSeed(seed); }

   // Fills the words from an MRandomLCG of that seed.
   void setSeed(S32 seed) override;
   U32 nextRaw() override;
   // The seed last given.
   S32 getSeed() const { return mSeed; }

   static constexpr U32 WordCount = 250;

private:
   S32 mSeed = 0;
   U32 mBuffer[WordCount] = {};
   S32 mIndex = 0;
};

extern MRandomLCG gRandomGenerator;
extern MRandomLCG gDirectionRandom;

// Seeds gRandomGenerator for scripts. While a journal plays back, the seed is
// the one the journal recorded (4 bytes) and `seed` is ignored; otherwise
// `seed` is used and, while a journal records, written to it.
void setRandomSeed(S32 seed);
