#include "math/mRandom.h"

namespace
{
// The global seed sequence; constant-initialised, so generators built during
// static initialisation in any file see it ready.
U32 gGlobalSeed = 1376312589u;

constexpr S32 LcgModulus = 2147483647; // 2^31 - 1
constexpr S32 LcgMultiplier = 16807;
constexpr S32 SchrageQuotient = 127773; // modulus / multiplier
constexpr S32 SchrageRemainder = 2836;  // modulus % multiplier
} // namespace

F32 MRandomGenerator::nextUnit()
{
   // Raw values within 64 of 2^31 would round to 1.0 in single precision;
   // they give the largest F32 below 1 so that the result stays below 1.
   const F32 unit = F32(F64(nextRaw()) * (1.0 / 2147483648.0));
   return unit < 1.0f ? unit : 0.99999994f;
}

S32 MRandomLCG::nextGlobalSeed()
{
   gGlobalSeed = ((gGlobalSeed * 22695477u + 1u) >> 16) & 0x7FFFu;
   return S32(gGlobalSeed);
}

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
