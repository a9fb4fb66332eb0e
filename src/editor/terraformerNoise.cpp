// The terraformer's noise: the gradient noise generator and the registers
// it fills (fBm, rigid multifractal, sinus, canyon). Noise inputs are
// dyadic fractions of the edge length, so the lattice cells a point falls in
// do not depend on rounding.
#include "editor/terraformer.h"

#include "gui/editor/guiFilterCtrl.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr F32 TwoPi = 6.2831853f;

// Smoothstep easing: 0, 0.5 and 1 map to themselves and the slope is zero at both ends, so noise
// blended with it has no crease where two lattice cells meet.
F32 sCurve(F32 t)
{
   return t * t * (3.0f - 2.0f * t);
}

// The blend factor comes first: t = 0 gives a and t = 1 gives b.
F32 lerp(F32 t, F32 a, F32 b)
{
   return a + t * (b - a);
}

// Folds a lattice coordinate into 0..period-1; a period of 0 or less leaves it as it is. c must
// not be negative, because % would keep the sign.
S32 wrapPeriod(S32 c, S32 period)
{
   return period > 0 ? c % period : c;
}

// The octaves of fBm and the rigid multifractal: the interval (0 as 1, at
// most 128), 1..5 octaves of amplitude (2^i)^-H for H = clamp(1 - roughness,
// 0, 1), and the first octave's step between register points.
struct Octaves
{
   // Members initialise in declaration order, so step sees the clamped interval; this-> is needed
   // because the parameter hides the member. Interval 4 on a 256 register gives step 1/64, so the
   // register spans four lattice cells.
   Octaves(S32 interval, F32 roughness, S32 octaves, S32 size)
      : interval(interval <= 0 ? 1 : std::min(interval, 128)), count(std::clamp(octaves, 1, 5)),
        step(F32(this->interval) / F32(size))
   {
      // Roughness 1 gives h = 0 and equal amplitudes; roughness 0 gives 1, 1/2, 1/4 and so on. The
      // first amplitude is 1 for any h.
      const F32 h = std::clamp(1.0f - roughness, 0.0f, 1.0f);
      for (S32 i = 0; i < count; ++i)
         amplitude[i] = std::pow(F32(1 << i), -h);
   }
   // Step and interval double from one octave to the next.
   void next()
   {
      step *= 2.0f;
      interval *= 2;
   }

   S32 interval;
   S32 count;
   F32 step;
   F32 amplitude[5] = {};
};
} // namespace

// --- the generator -----------------------------------------------------------------------------

void NoiseGenerator::setSeed(S32 seed)
{
   // The tables depend on the seed alone, so the same seed keeps them. mSeeded makes the first
   // call build them even if the seed equals mSeed's starting value.
   if (mSeeded && seed == mSeed)
      return;
   mSeeded = true;
   mSeed = seed;
   mRandom.setSeed(seed);
   for (S32 i = 0; i < 256; ++i)
   {
      mPermutation[i] = i;
      F32 gx = 2.0f * mRandom.nextUnit() - 1.0f;
      F32 gy = 2.0f * mRandom.nextUnit() - 1.0f;
      const F32 length = std::sqrt(gx * gx + gy * gy);
      // A zero vector has no direction and stays zero instead of being divided by its length.
      if (length > 0.0f)
         gx /= length, gy /= length;
      mGradient[i][0] = gx;
      mGradient[i][1] = gy;
   }
   for (S32 i = 255; i > 0; --i)
      std::swap(mPermutation[i], mPermutation[mRandom.nextRaw() & 255]);
   // Repeats the start of both tables past 256, so that noise can index with a permutation value
   // plus a coordinate (at most 255 + 255) without wrapping the sum.
   for (S32 i = 0; i < 258; ++i)
   {
      mPermutation[256 + i] = mPermutation[i];
      mGradient[256 + i][0] = mGradient[i][0];
      mGradient[256 + i][1] = mGradient[i][1];
   }
}

F32 NoiseGenerator::noise(F32 x, F32 y, S32 period) const
{
   // The cast truncates toward zero, so x and y must not be negative for fx and fy to lie in 0..1.
   const S32 tx = S32(x), ty = S32(y);
   const F32 fx = x - F32(tx), fy = y - F32(ty);
   // With period 4, a point in cell 3 has its right corner at 4 % 4 = 0, the left corner of cell
   // 0, so the pattern joins up there.
   const S32 x0 = wrapPeriod(tx & 255, period), x1 = wrapPeriod((tx + 1) & 255, period);
   const S32 y0 = wrapPeriod(ty & 255, period), y1 = wrapPeriod((ty + 1) & 255, period);
   // The corner's hashed gradient dotted with the offset from that corner. The offset is zero on a
   // lattice point, so noise is 0 there.
   auto corner = [&](S32 cx, S32 cy, F32 dx, F32 dy) {
      const F32* g = mGradient[mPermutation[mPermutation[cx] + cy]];
      return g[0] * dx + g[1] * dy;
   };
   const F32 sx = sCurve(fx), sy = sCurve(fy);
   const F32 bottom = lerp(sx, corner(x0, y0, fx, fy), corner(x1, y0, fx - 1.0f, fy));
   const F32 top = lerp(sx, corner(x0, y1, fx, fy - 1.0f), corner(x1, y1, fx - 1.0f, fy - 1.0f));
   return lerp(sy, bottom, top);
}

F32 NoiseGenerator::turbulence(F32 x, F32 y) const
{
   // Sums frequencies 32, 16, 8 and 4, each weighted by 1/f, so the coarsest counts most. The
   // period equals the frequency, which makes the sum repeat over a unit square.
   F32 sum = 0.0f;
   for (S32 f = 32; f >= 4; f /= 2)
      sum += std::fabs(noise(x * F32(f), y * F32(f), f)) / F32(f);
   return sum;
}

// --- the noise registers -----------------------------------------------------------------------

void Terraformer::fBm(Heightfield& dst, S32 interval, F32 roughness, S32 octaves, S32 seed)
{
   Octaves o(interval, roughness, octaves, mSize);
   mNoise.setSeed(seed);
   dst.fill(0.0f);
   for (S32 i = 0; i < o.count; ++i, o.next())
      for (S32 y = 0; y < mSize; ++y)
         for (S32 x = 0; x < mSize; ++x)
            dst.at(x, y) += o.amplitude[i] * mNoise.noise(F32(x) * o.step, F32(y) * o.step, o.interval);
}

void Terraformer::rigidMultiFractal(Heightfield& dst, S32 interval, F32 roughness, S32 octaves, S32 seed)
{
   Octaves o(interval, roughness, octaves, mSize);
   mNoise.setSeed(seed);
   // Holds the previous octave's signal for each point. dst must be another field than scratch 0,
   // or the running sum would be overwritten.
   Heightfield& weight = *getScratch(0);
   for (S32 y = 0; y < mSize; ++y)
      for (S32 x = 0; x < mSize; ++x)
      {
         const F32 n = 1.0f - std::fabs(mNoise.noise(F32(x) * o.step, F32(y) * o.step, o.interval));
         dst.at(x, y) = weight.at(x, y) = n * (n + 0.1f);
      }
   for (S32 i = 1; i < o.count; ++i)
   {
      o.next();
      for (S32 y = 0; y < mSize; ++y)
         for (S32 x = 0; x < mSize; ++x)
         {
            // The previous octave's signal gates this one: 0.5 or more lets it through in full, 0
            // suppresses it, so detail gathers on the ridges.
            const F32 w = std::clamp(2.0f * weight.at(x, y), 0.0f, 1.0f);
            const F32 n = 1.0f - std::fabs(mNoise.noise(F32(x) * o.step, F32(y) * o.step, o.interval));
            const F32 s = n * (n + 0.2f) * w;
            dst.at(x, y) += o.amplitude[i] * s;
            weight.at(x, y) = s;
         }
   }
   for (F32& v : dst.values)
      v = (v - 1.0f) * 0.5f;
}

void Terraformer::sinus(Heightfield& dst, const Filter& curve, S32 seed)
{
   // mRandom supplies the phases below and is separate from the generator's own tables, so both
   // need the seed for a repeatable result.
   mRandom.setSeed(seed);
   mNoise.setSeed(seed);
   dst.fill(0.0f);
   for (S32 i = 0; i <= 30; i += 2)
   {
      // Sixteen rounds sample the curve from 0 to 1 in steps of 1/15; its value is that
      // frequency's amplitude.
      const F32 amplitude = curve.getValue(F32(i) * 0.033333335f);
      const F32 p = mRandom.nextUnit() * TwoPi;
      const F32 q = mRandom.nextUnit() * TwoPi;
      // i + 1 whole waves fit across the edge, and the noise that modulates them has i + 2 cells
      // with a matching period.
      const F32 g = F32(i + 1) / F32(mSize) * TwoPi;
      const F32 u = F32(i + 2) / F32(mSize);
      for (S32 y = 0; y < mSize; ++y)
         for (S32 x = 0; x < mSize; ++x)
            dst.at(x, y) += amplitude * mNoise.noise(F32(x) * u, F32(y) * u, i + 2) *
                            (std::cos(q + g * F32(y)) + std::sin(p + g * F32(x)));
   }
}

void Terraformer::canyon(Heightfield& dst, S32 frequency, F32 roughness, S32 seed)
{
   mNoise.setSeed(seed);
   for (S32 y = 0; y < mSize; ++y)
      for (S32 x = 0; x < mSize; ++x)
      {
         // With roughness 0 this is a plain cosine with frequency waves along x; turbulence shifts
         // the phase and bends the valleys. The result stays in -1..1.
         const F32 u = F32(x) / F32(mSize), v = F32(y) / F32(mSize);
         dst.at(x, y) = std::cos(roughness * 40.0f * mNoise.turbulence(u, v) + F32(frequency) * u * TwoPi);
      }
}
