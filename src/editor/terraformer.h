// Terraformer: the script object with which editor scripts generate terrain.
// It works on square heightfields of floats in numbered registers: noise
// fills them (fBm, rigid multifractal, sinus, canyon), operations reshape
// them (scale, smoothing, curve filters, blends, turbulence, erosion), masks
// are derived from them, and finally a register goes into the terrain block
// "Terrain", its material alpha maps, a bitmap, a height file or a preview
// control (terraformerIO.cpp).
//
// Registers are created on first use with the current edge length, zero
// filled, and live as long as the terraformer. Every read and write of a
// register wraps with its own edge length, so a register made before the
// block size changed is never indexed outside its values. Four scratch
// registers serve as working storage. Everything runs on the main thread
// inside the script call.
#pragma once

#include "console/simObjects/simObject.h"
#include "math/mRandom.h"

#include <memory>
#include <vector>

class Filter;
class GBitmap;
class TerrainFile;

// A register coordinate from a float, toward zero; values beyond S32 (huge
// shifts or radii, infinities) saturate and NaN gives 0, so that the wrap
// that follows always has an integer to work on.
inline S32 truncCoordinate(F32 v)
{
   if (!(v == v))
      return 0;
   if (v >= 2147483520.0f)
      return 2147483520;
   if (v <= -2147483648.0f)
      return S32(-2147483647 - 1);
   return S32(v);
}

// One register: size x size values, row by row (x + y * size).
struct Heightfield
{
   Heightfield(S32 number, U32 shift);

   S32 number;
   U32 shift; // log2 of the edge length
   S32 size;
   std::vector<F32> values;

   F32& at(S32 x, S32 y) { return values[U32(x & (size - 1)) + (U32(y & (size - 1)) << shift)]; }
   F32 at(S32 x, S32 y) const
   {
      return values[U32(x & (size - 1)) + (U32(y & (size - 1)) << shift)];
   }
   void fill(F32 value) { std::fill(values.begin(), values.end(), value); }
};

// Gradient noise over a 256-entry permutation and 256 unit gradients, both
// repeated after the first 256 entries, made from an MRandomLCG.
class NoiseGenerator
{
public:
   // Rebuilds the tables unless the seed is the one they were made from.
   void setSeed(S32 seed);
   // Gradient noise at (x, y), the lattice repeating every `period` cells.
   F32 noise(F32 x, F32 y, S32 period) const;
   // Sum over f = 32, 16, 8, 4 of |noise(x f, y f, period f)| / f.
   F32 turbulence(F32 x, F32 y) const;

private:
   static constexpr U32 TableSize = 256 + 258;
   MRandomLCG mRandom{0};
   S32 mSeed = 0;
   bool mSeeded = false; // a first seed of 0 builds the tables too
   S32 mPermutation[TableSize] = {};
   F32 mGradient[TableSize][2] = {};
};

class Terraformer : public SimObject
{
public:
   typedef SimObject Parent;
   DECLARE_CONOBJECT(Terraformer);

   static constexpr S32 ScratchCount = 4;
   static constexpr S32 MaxBlockSize = 4096;

   struct Range
   {
      F32 min, max;
      // (v - min) / (max - min); 0 on flat data.
      F32 normalise(F32 v) const;
   };

   // --- settings -----------------------------------------------------------------------------
   // False with an error for a block size outside 1..MaxBlockSize.
   bool setTerrainInfo(S32 blockSize, F32 spacing, F32 minHeight, F32 heightRange, F32 waterLevel);
   void setShift(F32 x, F32 y) { mShiftX = x, mShiftY = y; }
   S32 getSize() const { return mSize; }
   S32 getMask() const { return mMask; }
   F32 getPointSpacing() const { return mPointSpacing; }
   F32 getMinHeight() const { return mMinHeight; }
   F32 getHeightRange() const { return mHeightRange; }
   F32 getWaterLevel() const { return mWaterLevel; }
   F32 getShiftX() const { return mShiftX; }
   F32 getShiftY() const { return mShiftY; }
   static S32 generateSeed(U32 milliseconds);

   // --- registers ---------------------------------------------------------------------------
   Heightfield* getRegister(S32 number);
   Heightfield* getScratch(S32 index);
   Range getMinMax(const Heightfield& field) const;
   void copyRegister(const Heightfield& source, Heightfield& destination) const;

   // --- noise --------------------------------------------------------------------------------
   void fBm(Heightfield& dst, S32 interval, F32 roughness, S32 octaves, S32 seed);
   void rigidMultiFractal(Heightfield& dst, S32 interval, F32 roughness, S32 octaves, S32 seed);
   void sinus(Heightfield& dst, const Filter& curve, S32 seed);
   void canyon(Heightfield& dst, S32 frequency, F32 roughness, S32 seed);

   // --- operations (source and destination may be one register) -------------------------
   void scale(const Heightfield& src, Heightfield& dst, F32 newMin, F32 newMax);
   enum class SmoothKind
   {
      All,
      Water,
      Ridges,
   };
   void smooth(const Heightfield& src, Heightfield& dst, F32 factor, S32 iterations, SmoothKind kind);
   void filter(const Heightfield& src, Heightfield& dst, const Filter& curve);
   enum class BlendOp
   {
      Add,
      Subtract,
      Max,
      Min,
      Multiply,
   };
   void blend(const Heightfield& a, const Heightfield& b, Heightfield& dst, F32 factor, BlendOp op);
   void turbulence(const Heightfield& src, Heightfield& dst, F32 factor, F32 radius);
   void erodeHydraulic(const Heightfield& src, Heightfield& dst, S32 iterations);
   void erodeThermal(const Heightfield& src, Heightfield& dst, F32 talusDegrees, F32 materialLoss,
                     S32 iterations);

   // --- masks --------------------------------------------------------------------------------
   void maskFBm(Heightfield& dst, S32 interval, F32 roughness, S32 seed, const Filter& curve,
                const Heightfield* mask);
   void maskHeight(const Heightfield& src, Heightfield& dst, const Filter& curve, const Heightfield* mask);
   void maskSlope(const Heightfield& src, Heightfield& dst, const Filter& curve, const Heightfield* mask);
   void maskWater(const Heightfield& src, Heightfield& dst, const Heightfield* mask);
   void mergeMasks(const std::vector<S32>& numbers, Heightfield& dst);

   // --- output helpers (terraformerIO.cpp) --------------------------------------------
   // Size x size, R G B, image row r showing register row size - 1 - r:
   // colour-coded by the register's range and the water level, or grey by value.
   std::unique_ptr<GBitmap> makeColourBitmap(const Heightfield& field) const;
   static std::unique_ptr<GBitmap> makeGreyBitmap(const Heightfield& field);
   // The colour of a normalised value l at a water level.
   static void colourOf(F32 l, F32 waterLevel, U8 rgb[3]);
   // trunc((v - min) size / (max - min) 32), clamped to 16 bits, for every point.
   std::vector<U16> heightFieldWords(const Heightfield& field) const;

   // The alpha maps (all eight, missing ones created) and the base material
   // map of a 256 x 256 terrain from mask registers, register k adding to
   // material slot slots[k]; weights below 15% of a point's total are dropped.
   static void computeMaterials(const std::vector<const Heightfield*>& registers, const std::vector<S32>& slots,
                                TerrainFile& file);

   static S32 detailOctaves(const char* word);
   static BlendOp blendOperation(const char* word);

private:
   void multiplyByMask(Heightfield& dst, const Heightfield* mask) const;
   void smoothPass(const Heightfield& from, Heightfield& to, F32 f, SmoothKind kind, F32 threshold) const;
   void scaleToUnit(const Heightfield& src, Heightfield& dst);

   S32 mSize = 256;
   S32 mMask = 255;
   U32 mShift = 8;
   F32 mPointSpacing = 8.0f;
   F32 mMinHeight = 100.0f;
   F32 mHeightRange = 300.0f;
   F32 mWaterLevel = 0.0f;
   F32 mShiftX = 0.0f;
   F32 mShiftY = 0.0f;

   std::vector<std::unique_ptr<Heightfield>> mRegisters;
   std::unique_ptr<Heightfield> mScratch[ScratchCount];
   NoiseGenerator mNoise;
   MRandomR250 mRandom{0};
};
