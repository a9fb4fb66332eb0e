// TerrainFile: one loaded ".ter" file, shared by the server's and the
// client's TerrainBlock through counted resource handles, and the data
// derived from it on load (the square pyramid and the chunk records).
//
// The grid is 256 x 256 points that repeats in x and y: every coordinate is
// taken modulo 256, point (x, y) has index y * 256 + x, and square (x, y) is
// the cell whose lowest corner is point (x, y). Heights are 1/32 world unit.
//
// File layout (little-endian; written at version 3, versions 1 to 3 read):
//
//   offset   size      field
//   0        1         version
//   1        131072    65536 U16 heights, point order
//   131073   65536     per square: bits 0-2 base material, bit 7 Modified
//   196609   variable  8 names: length byte L, L bytes (L = 0: free slot)
//   then     65536 ea. alpha map per non-empty name, point order (not in v1)
//   then     4 + n     texture script: U32 n, n bytes (version 3 only)
//   then     4 + n     heightfield script: U32 n, n bytes (version 3 only)
//
// Every read is checked: a file that ends early, or whose script length runs
// past its end, is refused with a console error. Main thread only.
#pragma once

#include "core/resManager.h"
#include "core/stringTable.h"
#include "platform/types.h"

#include <memory>
#include <optional>
#include <string>

class Stream;

namespace TerrainGrid
{
constexpr U32 Shift = 8;
constexpr S32 Size = 256;
constexpr S32 Mask = 255;
constexpr U32 Points = 65536;
constexpr U32 Levels = 9;       // pyramid levels 0 (grid squares) to 8 (the block)
constexpr U32 ChunkShift = 2;   // a chunk is 4 x 4 squares
constexpr S32 ChunksPerSide = 64;
constexpr U32 MaterialSlots = 8;
// Queries refuse positions farther out than this many squares (2^24, where
// a float still tells squares apart), so that grid coordinates fit S32.
constexpr F32 MaxGridCoordinate = 16777216.0f;

inline U32 index(S32 x, S32 y)
{
   return (U32(y & Mask) << Shift) | U32(x & Mask);
}

// Whether square (x, y) lies in the first repetition of the block, the only
// one whose holes collision lets through.
inline bool inFirstRepetition(S32 x, S32 y)
{
   return x >= 0 && x <= Mask && y >= 0 && y <= Mask;
}
} // namespace TerrainGrid

// One square of one pyramid level: heights in grid units over the square
// (corners included), the error of drawing it as two triangles with its
// split, and its flags.
struct PyramidSquare
{
   enum Flags : U16
   {
      MainDiagonal = 0x01, // split from its lowest corner to the opposite one
      AllEmpty = 0x02,     // every grid square inside is a hole
      AnyEmpty = 0x04,     // some grid square inside is a hole (as at load)
      MaterialShift = 3,   // 0x08 << m: material m present (levels 0 and 1)
   };
   U16 minHeight = 0;
   U16 maxHeight = 0;
   U16 deviance = 0;
   U16 flags = 0;
};

// The plane that best fits the heights of one cell of 8 x 8 squares (a
// square of pyramid level 3), in grid units over the cell's own corner
// (x and y from 0 to 8 squares), and how far the heights lie below and
// above it, a height unit of margin included: the terrain over the cell
// lies between plane - below and plane + above. Far tighter than the cell's
// height range on a slope; ray casts turn away the cells whose band the ray
// misses. Until the pyramid is built the band is unbounded.
struct CellPlane
{
   F32 height = 0.0f;
   F32 slopeX = 0.0f;
   F32 slopeY = 0.0f;
   F32 below = 1e30f;
   F32 above = 1e30f;
};

// One chunk of 4 x 4 squares: the height errors of drawing it at detail
// levels 0, 1 and 2, and its holes (bit r * 4 + c for square (c, r)).
struct ChunkDeviance
{
   U16 deviance[3] = {};
   U16 emptyMask = 0;
};

class TerrainFile : public ResourceInstance
{
public:
   // The per-square flag word.
   enum SquareFlags : U16
   {
      Empty = 0x08,
      Modified = 0x80, // the only bit the file keeps
   };
   static constexpr U8 FileVersion = 3;
   static constexpr U32 PyramidSquareCount = (1u << 18) / 3; // 4^0 + ... + 4^8
   static constexpr U32 PlaneCellShift = 3; // a plane cell is a level-3 square
   static constexpr S32 PlaneCellsPerSide = TerrainGrid::Size >> PlaneCellShift;

   TerrainFile();
   ~TerrainFile() override;
   TerrainFile(const TerrainFile&) = delete;
   TerrainFile& operator=(const TerrainFile&) = delete;

   // The ".ter" reader: a new file (the caller owns it) or null with a
   // console error.
   static TerrainFile* load(Stream& stream);
   // The same reader into this file, which must be fresh from the
   // constructor: false with a console error, and the file is then fit only
   // to be destroyed. (Lets a caller keep the file's memory of its own.)
   bool read(Stream& stream);
   // Writes version 3 through the resource manager; slots whose alpha map
   // is missing or all zero lose their names first.
   bool writeFile(const char* fileName);

   // --- grid access (coordinates wrap) ------------------------------------------------
   U16 getHeight(S32 x, S32 y) const { return mHeightMap[TerrainGrid::index(x, y)]; }
   U16 getFlags(S32 x, S32 y) const { return mFlagMap[TerrainGrid::index(x, y)]; }
   // The square of `level` holding grid square (x, y).
   PyramidSquare& findSquare(U32 level, S32 x, S32 y)
   {
      return mLevels[level][(U32(y & TerrainGrid::Mask) >> level << (8 - level)) +
                            (U32(x & TerrainGrid::Mask) >> level)];
   }
   const PyramidSquare& findSquare(U32 level, S32 x, S32 y) const
   {
      return const_cast<TerrainFile*>(this)->findSquare(level, x, y);
   }
   ChunkDeviance& chunk(S32 cx, S32 cy) { return mChunks[(cy & 63) * 64 + (cx & 63)]; }
   // Plane cell (cx, cy), wrapped, in mCellPlanes.
   static U32 cellPlaneIndex(S32 cx, S32 cy)
   {
      return U32(cy & (PlaneCellsPerSide - 1)) * PlaneCellsPerSide +
             U32(cx & (PlaneCellsPerSide - 1));
   }
   const CellPlane& cellPlane(S32 cx, S32 cy) const { return mCellPlanes[cellPlaneIndex(cx, cy)]; }

   // --- derived data (terrPyramid.cpp) ---------------------------------------------------
   void buildSquarePyramid();
   void computeChunkDeviance(S32 cx, S32 cy);
   // The plane and band of plane cell (cx, cy) (wrapped) from the heights.
   void computeCellPlane(S32 cx, S32 cy);
   // Material bits of level-0 square (x, y) from the alpha maps at its corners.
   U16 computeMaterialBits(S32 x, S32 y) const;

   // --- scripts --------------------------------------------------------------------------
   void setTextureScript(const char* text) { mTextureScript = text; }
   void setHeightfieldScript(const char* text) { mHeightfieldScript = text; }
   const char* getTextureScript() const { return mTextureScript ? mTextureScript->c_str() : ""; }
   const char* getHeightfieldScript() const
   {
      return mHeightfieldScript ? mHeightfieldScript->c_str() : "";
   }

   U16 mHeightMap[TerrainGrid::Points] = {};
   U8 mBaseMaterialMap[TerrainGrid::Points] = {};
   U16 mFlagMap[TerrainGrid::Points] = {};
   // Level 8 first, level 0 last; mLevels[L] points at level L's squares.
   PyramidSquare mPyramid[PyramidSquareCount];
   PyramidSquare* mLevels[TerrainGrid::Levels];
   ChunkDeviance mChunks[64 * 64];
   CellPlane mCellPlanes[PlaneCellsPerSide * PlaneCellsPerSide];
   U16 mLevel1Flags[128 * 128] = {};
   StringTableEntry mMaterialFileName[TerrainGrid::MaterialSlots] = {};
   std::unique_ptr<U8[]> mMaterialAlphaMap[TerrainGrid::MaterialSlots];
   std::optional<std::string> mTextureScript;
   std::optional<std::string> mHeightfieldScript;

private:
   bool readBody(Stream& stream, U8 version);
   bool writeBody(Stream& stream);
   bool clearEmptyAlphaSlots(U32 slot);
};
