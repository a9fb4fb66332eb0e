// AtlasHeightfield: a square field of (N+1) x (N+1) signed 16-bit height
// samples, N = 2^logSize, that the chunk generator meshes into a chunk file.
// Sample (x, z) is element x * (N+1) + z. A sample's world position is
// (x * spacing, z * spacing, height * verticalScale).
//
// getHeightAtLOD gives the height a sample has in the mesh of a coarser
// level (the morph target the chunk writer stores); this plain field keeps
// every sample at every level, the generator's field answers from its
// activation levels.
#pragma once

#include "platform/types.h"

#include <vector>

class Stream;

class AtlasHeightfield
{
public:
   AtlasHeightfield(U32 logSize, F32 spacing, F32 verticalScale)
       : mLogSize(logSize), mBaseLevel(S32(logSize) - 1), mSpacing(spacing),
         mVerticalScale(verticalScale)
   {
      const size_t side = (size_t(1) << logSize) + 1;
      mHeights.assign(side * side, 0);
   }
   virtual ~AtlasHeightfield() = default;

   U32 getSize() const { return (1u << mLogSize) + 1; } // samples per side
   S16 sample(S32 x, S32 z) const { return mHeights[size_t(x) * getSize() + size_t(z)]; }
   void setSample(S32 x, S32 z, S16 height)
   {
      mHeights[size_t(x) * getSize() + size_t(z)] = height;
   }
   virtual S32 getHeightAtLOD(S32 x, S32 z, S32 /*level*/) const { return sample(x, z); }

   // Reads the samples of a raw file: getSize()^2 little-endian unsigned
   // 16-bit values, row (x) by row, each stored as value - 32768. False,
   // with an error, when the stream holds fewer.
   bool loadRaw16(Stream& stream);
   // Stores little-endian unsigned 16-bit samples as value - 32768.
   void storeRaw16(const std::vector<U8>& bytes);

   std::vector<S16> mHeights;
   U32 mLogSize;
   S32 mBaseLevel;
   S32 mTopLevel = 0; // tree depth - 1 of the run
   F32 mSpacing;
   F32 mVerticalScale;
};
