// Pseudo-random generators. Default-constructed generators seed themselves
// from one global seed sequence, so two generators built one after the other
// differ, while a generator built with an explicit seed is reproducible.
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
};

// Park-Miller minimal standard generator: s = s * 16807 mod (2^31 - 1), by
// Schrage's method so that nothing overflows 32 bits. Raw values of a positive
// state lie in 1..2^31-2, so nextUnit lies in (0, 1). A state of 0 stays 0.
class MRandomLCG : public MRandomGenerator
{
public:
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

private:
   S32 mState;
};
