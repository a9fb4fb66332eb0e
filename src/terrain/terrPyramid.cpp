// The square pyramid and chunk records derived from a terrain file, the
// surface queries that define the terrain's triangles, and the terrain
// editor's refreshes of the derived data.
//
// Every consumer cuts a grid square the same way: along its MainDiagonal
// from (x, y) to (x + 1, y + 1) when the level-0 flag is set, otherwise from
// (x + 1, y) to (x, y + 1). Level 0 alternates in a checkerboard.
#include "terrain/terrData.h"

#include "terrain/blender.h"
#include "terrain/terrRender.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// Building the derived data is arithmetic over every point of the grid, once
// per pyramid level. Its branches are loop bounds and the memory it reads is
// fixed in size, so a fuzzing build's coverage tracing learns nothing from
// it, while tracing each of its comparisons and address checks made it
// several times slower than the rest of a file's load together.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((no_sanitize("coverage"))), apply_to = function)
#endif

namespace
{
// The error of a segment's midpoint against the average of its ends.
U16 midpointError(const TerrainFile& file, S32 ax, S32 ay, S32 bx, S32 by, S32 mx, S32 my)
{
   const U16* heights = file.mHeightMap;
   using TerrainGrid::index;
   const S32 average = (S32(heights[index(ax, ay)]) + S32(heights[index(bx, by)])) >> 1;
   return U16(std::abs(average - S32(heights[index(mx, my)])));
}

// Largest errors of drawing squares along each diagonal, kept per square of
// one band while its rows are scanned.
struct SquareScan
{
   F32 dev45 = 0.0f;
   F32 devOther = 0.0f;
};

F32 planeError(F32 plane, U16 height)
{
   return std::min(std::fabs(plane - F32(height)), 65535.0f);
}

// The planes of a square's four triangles along one of its rows (dy). Main
// split: above its diagonal (dx < dy) the triangle through (0,0), (0,1),
// (1,1) (A), below it the one through (0,0), (1,0), (1,1) (B). Other split:
// before its diagonal (dx < s - dy) the triangle through (0,0), (1,0), (0,1)
// (C), after it the one through (1,0), (1,1), (0,1) (D). fx = dx / s.
struct RowPlanes
{
   F32 h00, slopeA, slopeX, slopeD, rowA, rowB, rowC, rowD;

   RowPlanes() = default;
   RowPlanes(F32 fy, F32 h00_, F32 h10, F32 h01, F32 h11)
       : h00(h00_), slopeA(h11 - h01), slopeX(h10 - h00_), slopeD(h01 - h11),
         rowA(h00_ + fy * (h01 - h00_)), rowB(fy * (h11 - h10)), rowC(fy * (h01 - h00_)),
         rowD(h10 + fy * (h11 - h10))
   {
   }
   F32 a(F32 fx) const { return rowA + fx * slopeA; }
   F32 b(F32 fx) const { return h00 + fx * slopeX + rowB; }
   F32 c(F32 fx) const { return h00 + fx * slopeX + rowC; }
   F32 d(F32 fx) const { return rowD + (1.0f - fx) * slopeD; }
};

// Where a point lies against a diagonal: in the first triangle, the second,
// or on the diagonal and so in both.
enum class Side
{
   First,
   Second,
   Both
};

Side sideOf(S32 dx, S32 diagonal)
{
   return dx < diagonal ? Side::First : dx > diagonal ? Side::Second : Side::Both;
}

template <Side Main, Side Other>
[[gnu::always_inline]] inline void scanPoint(SquareScan& scan, const RowPlanes& planes, F32 fx, U16 h)
{
   if constexpr (Main != Side::Second)
      scan.dev45 = std::max(scan.dev45, planeError(planes.a(fx), h));
   if constexpr (Main != Side::First)
      scan.dev45 = std::max(scan.dev45, planeError(planes.b(fx), h));
   if constexpr (Other != Side::Second)
      scan.devOther = std::max(scan.devOther, planeError(planes.c(fx), h));
   if constexpr (Other != Side::First)
      scan.devOther = std::max(scan.devOther, planeError(planes.d(fx), h));
}

// Calls visit.operator()<Main, Other>() with the sides as template arguments.
template <class Visit>
void withSides(Side main, Side other, Visit&& visit)
{
   auto second = [&]<Side M>() {
      switch (other)
      {
      case Side::First:
         return visit.template operator()<M, Side::First>();
      case Side::Second:
         return visit.template operator()<M, Side::Second>();
      case Side::Both:
         return visit.template operator()<M, Side::Both>();
      }
   };
   switch (main)
   {
   case Side::First:
      return second.template operator()<Side::First>();
   case Side::Second:
      return second.template operator()<Side::Second>();
   case Side::Both:
      return second.template operator()<Side::Both>();
   }
}

// One row (dy) of every square of a band (n squares of size s from column
// 0) against the planes of the triangles each point lies in. The diagonals
// cross the row at dx = dy and dx = s - dy; the row is cut there into
// stretches in which every point lies in the same triangles, and each
// stretch is scanned with the longer of its two loops (squares, points)
// innermost. Columns wrap: the band's last square ends on column 0.
void scanBandRow(SquareScan* scans, const RowPlanes* planes, const U16* row, S32 n, S32 s, S32 dy,
                 F32 inv)
{
   const S32 cross = s - dy, low = std::min(dy, cross), high = std::max(dy, cross);
   const S32 cuts[6] = {0, low, low + 1, high, high + 1, s + 1};
   for (S32 k = 0; k < 5; ++k)
   {
      // A point on both diagonals (low == high) is scanned once.
      const S32 from = std::max(cuts[k], k > 0 ? cuts[k - 1] : 0), to = cuts[k + 1];
      if (from >= to)
         continue;
      withSides(sideOf(from, dy), sideOf(from, cross), [&]<Side Main, Side Other>() {
         if (to - from >= n)
            for (S32 i = 0; i < n; ++i)
               for (S32 dx = from; dx < to; ++dx)
                  scanPoint<Main, Other>(scans[i], planes[i], F32(dx) * inv,
                                         row[(i * s + dx) & TerrainGrid::Mask]);
         else
            for (S32 dx = from; dx < to; ++dx)
            {
               const F32 fx = F32(dx) * inv;
               for (S32 i = 0; i < n; ++i)
                  scanPoint<Main, Other>(scans[i], planes[i], fx, row[(i * s + dx) & TerrainGrid::Mask]);
            }
      });
   }
}

// The split of a square of level 1 or above.
bool chooseMainDiagonal(const TerrainFile& file, U32 level, S32 i, S32 j, const SquareScan& scan)
{
   const bool checker = ((i ^ j) & 1) == 0;
   const bool byError = scan.dev45 < scan.devOther;
   if (level > 3)
      return byError;
   const S32 parents = TerrainGrid::Size >> (level + 1);
   const bool parentMain =
       file.mLevels[level + 1][(j >> 1) * parents + (i >> 1)].flags & PyramidSquare::MainDiagonal;
   return checker == parentMain ? checker : byError;
}

// A level-0 square's height range from its corners.
void rangeFromCorners(TerrainFile& file, S32 x, S32 y)
{
   const U16 corners[4] = {file.getHeight(x, y), file.getHeight(x + 1, y), file.getHeight(x, y + 1),
                           file.getHeight(x + 1, y + 1)};
   PyramidSquare& square = file.findSquare(0, x, y);
   square.minHeight = *std::min_element(corners, corners + 4);
   square.maxHeight = *std::max_element(corners, corners + 4);
}

// A square's height range from its four children (their points together are
// its points); returns the children's flags ANDed (low word) and ORed (high).
U32 rangeFromChildren(PyramidSquare& square, const PyramidSquare* const (&children)[4])
{
   square.minHeight = 0xFFFF;
   square.maxHeight = 0;
   U32 all = 0xFFFF, any = 0;
   for (const PyramidSquare* child : children)
   {
      square.minHeight = std::min(square.minHeight, child->minHeight);
      square.maxHeight = std::max(square.maxHeight, child->maxHeight);
      all &= child->flags;
      any |= child->flags;
   }
   return all | any << 16;
}

U32 rangeFromChildren(TerrainFile& file, U32 level, S32 x, S32 y)
{
   const S32 half = 1 << (level - 1);
   const PyramidSquare* const children[4] = {
       &file.findSquare(level - 1, x, y), &file.findSquare(level - 1, x + half, y),
       &file.findSquare(level - 1, x, y + half), &file.findSquare(level - 1, x + half, y + half)};
   return rangeFromChildren(file.findSquare(level, x, y), children);
}

// Level 0 from the grid: each square's height range from its corners, its
// hole flags, and its split, which alternates in a checkerboard (a square of
// one grid square fits its corners exactly: no error).
void buildLevelZero(TerrainFile& file)
{
   using namespace TerrainGrid;
   for (S32 y = 0; y < Size; ++y)
   {
      const U16* row = file.mHeightMap + index(0, y);
      const U16* next = file.mHeightMap + index(0, y + 1);
      const U16* flags = file.mFlagMap + index(0, y);
      PyramidSquare* squares = &file.findSquare(0, 0, y);
      for (S32 x = 0; x < Size; ++x)
      {
         const S32 x1 = (x + 1) & Mask;
         PyramidSquare& square = squares[x];
         square.minHeight = std::min(std::min(row[x], row[x1]), std::min(next[x], next[x1]));
         square.maxHeight = std::max(std::max(row[x], row[x1]), std::max(next[x], next[x1]));
         square.flags = (flags[x] & TerrainFile::Empty)
                            ? U16(PyramidSquare::AllEmpty | PyramidSquare::AnyEmpty)
                            : U16(0);
         if (((x ^ y) & 1) == 0)
            square.flags |= PyramidSquare::MainDiagonal;
         square.deviance = 0;
      }
   }
}

// Height ranges and holes of one level above 0 from its children.
void buildLevelRanges(TerrainFile& file, U32 level)
{
   const S32 n = TerrainGrid::Size >> level;
   const PyramidSquare* children = file.mLevels[level - 1];
   PyramidSquare* squares = file.mLevels[level];
   for (S32 j = 0; j < n; ++j)
      for (S32 i = 0; i < n; ++i)
      {
         const PyramidSquare* first = children + 2 * j * 2 * n + 2 * i;
         const PyramidSquare* const four[4] = {first, first + 1, first + 2 * n, first + 2 * n + 1};
         const U32 flags = rangeFromChildren(squares[j * n + i], four);
         squares[j * n + i].flags =
             U16((flags & PyramidSquare::AllEmpty) | (flags >> 16 & PyramidSquare::AnyEmpty));
      }
}

// Splits and errors of every square of one level above 0, a band of squares
// at a time, a row of the band at a time. Levels 1 to 3 read their parent's
// split: the level above is done first.
void buildLevelSplits(TerrainFile& file, U32 level)
{
   using namespace TerrainGrid;
   const S32 s = 1 << level, n = Size >> level;
   const F32 inv = 1.0f / F32(s);
   SquareScan scans[Size / 2];
   RowPlanes planes[Size / 2];
   for (S32 j = 0; j < n; ++j)
   {
      const U16* top = file.mHeightMap + index(0, j * s);
      const U16* bottom = file.mHeightMap + index(0, j * s + s);
      std::fill(scans, scans + n, SquareScan());
      for (S32 dy = 0; dy <= s; ++dy)
      {
         const F32 fy = F32(dy) * inv;
         for (S32 i = 0; i < n; ++i)
         {
            const S32 x0 = i * s, x1 = (x0 + s) & Mask;
            planes[i] = RowPlanes(fy, F32(top[x0]), F32(top[x1]), F32(bottom[x0]), F32(bottom[x1]));
         }
         scanBandRow(scans, planes, file.mHeightMap + index(0, j * s + dy), n, s, dy, inv);
      }
      PyramidSquare* squares = file.mLevels[level] + j * n;
      for (S32 i = 0; i < n; ++i)
      {
         const bool main = chooseMainDiagonal(file, level, i, j, scans[i]);
         if (main)
            squares[i].flags |= PyramidSquare::MainDiagonal;
         squares[i].deviance = U16(main ? scans[i].dev45 : scans[i].devOther);
      }
   }
}

// Each material's bit on every level-0 square with that material's alpha
// above zero at one of its corners (as computeMaterialBits, a row at a time).
void buildMaterialBits(TerrainFile& file)
{
   using namespace TerrainGrid;
   for (U32 m = 0; m < MaterialSlots; ++m)
   {
      const U8* map = file.mMaterialAlphaMap[m].get();
      if (!map)
         continue;
      const U16 bit = U16(0x08 << m);
      for (S32 y = 0; y < Size; ++y)
      {
         const U8* row = map + index(0, y);
         const U8* next = map + index(0, y + 1);
         PyramidSquare* squares = &file.findSquare(0, 0, y);
         for (S32 x = 0; x < Size; ++x)
         {
            const S32 x1 = (x + 1) & Mask;
            if (row[x] | row[x1] | next[x] | next[x1])
               squares[x].flags |= bit;
         }
      }
   }
}

// Level 1 gathers its children's material bits; the renderer reads them
// from mLevel1Flags.
void gatherLevelOneFlags(TerrainFile& file, S32 x, S32 y)
{
   using TerrainGrid::index;
   const PyramidSquare* children = file.mLevels[0];
   const U32 at = ((y & TerrainGrid::Mask) >> 1) * 128 + ((x & TerrainGrid::Mask) >> 1);
   PyramidSquare& parent = file.mLevels[1][at];
   parent.flags |= (children[index(x, y)].flags | children[index(x + 1, y)].flags |
                    children[index(x, y + 1)].flags | children[index(x + 1, y + 1)].flags) &
                   ~U16(0x07);
   file.mLevel1Flags[at] = parent.flags;
}
} // namespace

// --- building --------------------------------------------------------------------------------

void TerrainFile::computeChunkDeviance(S32 cx, S32 cy)
{
   const S32 x0 = cx * 4, y0 = cy * 4;
   ChunkDeviance& record = chunk(cx, cy);
   U16 dev = 0;
   for (S32 k = 0; k <= 4; k += 2)
      for (S32 a = 0; a <= 2; a += 2)
      {
         dev = std::max(dev, midpointError(*this, x0 + a, y0 + k, x0 + a + 2, y0 + k, x0 + a + 1,
                                           y0 + k));
         dev = std::max(dev, midpointError(*this, x0 + k, y0 + a, x0 + k, y0 + a + 2, x0 + k,
                                           y0 + a + 1));
      }
   record.deviance[0] = dev;
   for (S32 by = y0; by <= y0 + 2; by += 2)
      for (S32 bx = x0; bx <= x0 + 2; bx += 2)
      {
         dev = std::max(dev, midpointError(*this, bx, by, bx + 2, by + 2, bx + 1, by + 1));
         dev = std::max(dev, midpointError(*this, bx + 2, by, bx, by + 2, bx + 1, by + 1));
      }
   record.deviance[1] = dev;
   dev = std::max(dev, midpointError(*this, x0, y0, x0 + 4, y0, x0 + 2, y0));
   dev = std::max(dev, midpointError(*this, x0, y0 + 4, x0 + 4, y0 + 4, x0 + 2, y0 + 4));
   dev = std::max(dev, midpointError(*this, x0, y0, x0, y0 + 4, x0, y0 + 2));
   dev = std::max(dev, midpointError(*this, x0 + 4, y0, x0 + 4, y0 + 4, x0 + 4, y0 + 2));
   record.deviance[2] = dev;
   record.emptyMask = 0;
   for (S32 r = 0; r < 4; ++r)
      for (S32 c = 0; c < 4; ++c)
         if (getFlags(x0 + c, y0 + r) & Empty)
            record.emptyMask |= U16(1 << (r * 4 + c));
}

void TerrainFile::computeCellPlane(S32 cx, S32 cy)
{
   constexpr S32 n = 1 << PlaneCellShift, half = n / 2;
   const S32 x0 = cx * n, y0 = cy * n;
   // Least squares over the cell's (n + 1) x (n + 1) points, about its
   // middle point: the offsets' squares sum to (n + 1) * (1 + 4 + ... + 16)
   // along each axis, and the slopes do not interact.
   F64 sum = 0.0, sumX = 0.0, sumY = 0.0;
   for (S32 v = 0; v <= n; ++v)
      for (S32 u = 0; u <= n; ++u)
      {
         const F64 h = getHeight(x0 + u, y0 + v);
         sum += h, sumX += (u - half) * h, sumY += (v - half) * h;
      }
   F64 squares = 0.0;
   for (S32 k = -half; k <= half; ++k)
      squares += F64((n + 1) * k * k);
   CellPlane& plane = mCellPlanes[cellPlaneIndex(cx, cy)];
   plane.slopeX = F32(sumX / squares);
   plane.slopeY = F32(sumY / squares);
   plane.height = F32(sum / ((n + 1) * (n + 1)) - half * F64(plane.slopeX) - half * F64(plane.slopeY));
   // The band around the plane as stored, over every point: the terrain
   // between points is made of triangles through them, so it lies within
   // the points' band too. A height unit of margin covers the rounding of
   // the band and of a cast's own arithmetic.
   F64 below = 0.0, above = 0.0;
   for (S32 v = 0; v <= n; ++v)
      for (S32 u = 0; u <= n; ++u)
      {
         const F64 off = getHeight(x0 + u, y0 + v) -
                         (F64(plane.height) + F64(plane.slopeX) * u + F64(plane.slopeY) * v);
         below = std::max(below, -off), above = std::max(above, off);
      }
   plane.below = F32(below + 1.0);
   plane.above = F32(above + 1.0);
}

U16 TerrainFile::computeMaterialBits(S32 x, S32 y) const
{
   U16 bits = 0;
   for (U32 m = 0; m < TerrainGrid::MaterialSlots; ++m)
   {
      const U8* map = mMaterialAlphaMap[m].get();
      if (map && (map[TerrainGrid::index(x, y)] || map[TerrainGrid::index(x + 1, y)] ||
                  map[TerrainGrid::index(x, y + 1)] || map[TerrainGrid::index(x + 1, y + 1)]))
         bits |= U16(0x08 << m);
   }
   return bits;
}

void TerrainFile::buildSquarePyramid()
{
   for (S32 cy = 0; cy < TerrainGrid::ChunksPerSide; ++cy)
      for (S32 cx = 0; cx < TerrainGrid::ChunksPerSide; ++cx)
         computeChunkDeviance(cx, cy);
   // Height ranges and holes bottom-up: a square's points are its four
   // children's points, its grid squares theirs.
   buildLevelZero(*this);
   for (U32 level = 1; level < TerrainGrid::Levels; ++level)
      buildLevelRanges(*this, level);
   // Splits and errors top-down: levels 1 to 3 follow their parent's split.
   for (U32 level = TerrainGrid::Levels - 1; level >= 1; --level)
      buildLevelSplits(*this, level);
   buildMaterialBits(*this);
   for (S32 cy = 0; cy < PlaneCellsPerSide; ++cy)
      for (S32 cx = 0; cx < PlaneCellsPerSide; ++cx)
         computeCellPlane(cx, cy);
   for (S32 y = 0; y < TerrainGrid::Size; y += 2)
      for (S32 x = 0; x < TerrainGrid::Size; x += 2)
         gatherLevelOneFlags(*this, x, y);
}

#if defined(__clang__)
#pragma clang attribute pop
#endif

// --- surface queries -------------------------------------------------------------------------

bool TerrainBlock::getHeightAndNormal(const Point2F& pos, Point3F* normal, F32* height,
                                      bool normalize) const
{
   return getSurface(pos, normal, height, normalize, Holes::EveryRepetition);
}

bool TerrainBlock::getSurface(const Point2F& pos, Point3F* normal, F32* height, bool normalize,
                              Holes holes) const
{
   const TerrainFile* file = getFile();
   if (!file)
      return false;
   const F32 gx = pos.x / F32(mSquareSize), gy = pos.y / F32(mSquareSize);
   if (!(std::fabs(gx) < TerrainGrid::MaxGridCoordinate && std::fabs(gy) < TerrainGrid::MaxGridCoordinate))
      return false; // also refuses NaN
   const S32 x = S32(std::floor(gx)), y = S32(std::floor(gy));
   const F32 fx = gx - F32(x), fy = gy - F32(y);
   const PyramidSquare& square = file->findSquare(0, x, y);
   if ((square.flags & PyramidSquare::AllEmpty) &&
       (holes == Holes::EveryRepetition ||
        (holes == Holes::FirstRepetition && TerrainGrid::inFirstRepetition(x, y))))
      return false;
   const F32 h00 = file->getHeight(x, y) / 32.0f, h10 = file->getHeight(x + 1, y) / 32.0f;
   const F32 h01 = file->getHeight(x, y + 1) / 32.0f;
   const F32 h11 = file->getHeight(x + 1, y + 1) / 32.0f;
   const F32 size = F32(mSquareSize);
   F32 h;
   Point3F n;
   if (square.flags & PyramidSquare::MainDiagonal)
   {
      if (fy < fx)
         h = h00 + fx * (h10 - h00) + fy * (h11 - h10), n.set(h00 - h10, h10 - h11, size);
      else
         h = h00 + fy * (h01 - h00) + fx * (h11 - h01), n.set(h01 - h11, h00 - h01, size);
   }
   else if (fy < 1.0f - fx)
      h = h00 + fx * (h10 - h00) + fy * (h01 - h00), n.set(h00 - h10, h00 - h01, size);
   else
      h = h10 + fy * (h11 - h10) + (1.0f - fx) * (h01 - h11), n.set(h01 - h11, h10 - h11, size);
   if (normalize)
      n.normalize();
   if (height)
      *height = h;
   if (normal)
      *normal = n;
   return true;
}

bool TerrainBlock::getHeight(const Point2F& pos, F32* height) const
{
   return getHeightAndNormal(pos, nullptr, height, false);
}

bool TerrainBlock::getSurfaceNormal(const Point2F& pos, Point3F* normal, bool normalize) const
{
   return getHeightAndNormal(pos, normal, nullptr, normalize);
}

// --- editor refreshes ------------------------------------------------------------------------

void TerrainBlock::setGridHeight(const Point2I& point, F32 height)
{
   if (TerrainFile* file = getFile())
      file->mHeightMap[TerrainGrid::index(point.x, point.y)] = U16(S32(height * 32.0f));
}

void TerrainBlock::rebuildPyramid()
{
   if (TerrainFile* file = getFile())
      file->buildSquarePyramid();
}

void TerrainBlock::refreshEmptyBits()
{
   TerrainFile* file = getFile();
   if (!file)
      return;
   for (S32 cy = 0; cy < TerrainGrid::ChunksPerSide; ++cy)
      for (S32 cx = 0; cx < TerrainGrid::ChunksPerSide; ++cx)
      {
         U16 mask = 0;
         for (S32 k = 0; k < 16; ++k)
            if (file->getFlags(cx * 4 + (k & 3), cy * 4 + (k >> 2)) & TerrainFile::Empty)
               mask |= U16(1 << k);
         file->chunk(cx, cy).emptyMask = mask;
      }
   // Level 0 from the flags, every coarser level from its four children.
   for (U32 level = 0; level < TerrainGrid::Levels; ++level)
   {
      const S32 s = 1 << level;
      for (S32 y = 0; y < TerrainGrid::Size; y += s)
         for (S32 x = 0; x < TerrainGrid::Size; x += s)
         {
            bool all = true;
            if (level == 0)
               all = file->getFlags(x, y) & TerrainFile::Empty;
            else
               for (S32 k = 0; k < 4 && all; ++k)
                  all = file->findSquare(level - 1, x + (k & 1) * s / 2, y + (k >> 1) * s / 2)
                            .flags &
                        PyramidSquare::AllEmpty;
            U16& flags = file->findSquare(level, x, y).flags;
            flags = all ? (flags | PyramidSquare::AllEmpty) : (flags & ~PyramidSquare::AllEmpty);
         }
   }
}

namespace
{
// floor(a / b) for a positive b.
S32 floorDiv(S32 a, S32 b)
{
   return a >= 0 ? a / b : -((-a + b - 1) / b);
}
} // namespace

void TerrainBlock::refreshHeightRange(const Point2I& min, const Point2I& max)
{
   TerrainFile* file = getFile();
   if (!file)
      return;
   for (S32 cy = floorDiv(min.y - 1, 4); cy < floorDiv(max.y + 4, 4); ++cy)
      for (S32 cx = floorDiv(min.x - 1, 4); cx < floorDiv(max.x + 4, 4); ++cx)
         file->computeChunkDeviance(cx < 0 ? cx + 64 : cx, cy < 0 ? cy + 64 : cy);
   for (S32 y = min.y - 1; y <= max.y; ++y)
      for (S32 x = min.x - 1; x <= max.x; ++x)
         rangeFromCorners(*file, x, y);
   for (U32 level = 1; level < TerrainGrid::Levels; ++level)
   {
      const S32 s = 1 << level;
      for (S32 y = floorDiv(min.y - 1, s) * s; y <= max.y; y += s)
         for (S32 x = floorDiv(min.x - 1, s) * s; x <= max.x; x += s)
            rangeFromChildren(*file, level, x, y);
   }
   // A point on a cell line belongs to the cells on both sides of it.
   constexpr S32 n = 1 << TerrainFile::PlaneCellShift;
   for (S32 cy = floorDiv(min.y - 1, n); cy <= floorDiv(max.y, n); ++cy)
      for (S32 cx = floorDiv(min.x - 1, n); cx <= floorDiv(max.x, n); ++cx)
         file->computeCellPlane(cx, cy);
}

void TerrainBlock::refreshMaterialBits(const Point2I& min, const Point2I& max)
{
   TerrainFile* file = getFile();
   if (!file)
      return;
   for (S32 y = min.y - 1; y <= max.y; ++y)
      for (S32 x = min.x - 1; x <= max.x; ++x)
      {
         U16& flags = file->findSquare(0, x, y).flags;
         flags = U16((flags & 0x07) | file->computeMaterialBits(x, y));
      }
   for (S32 y = floorDiv(min.y - 2, 2) * 2; y <= max.y + 1; y += 2)
      for (S32 x = floorDiv(min.x - 2, 2) * 2; x <= max.x + 1; x += 2)
         gatherLevelOneFlags(*file, x, y);
   TerrainRender::flushTextureRect(min.x, min.y, max.x - min.x, max.y - min.y);
   if (mBlender)
      mBlender->updateOpacityMaps();
}
