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

namespace
{
// The error of a segment's midpoint against the average of its ends.
U16 midpointError(const TerrainFile& file, S32 ax, S32 ay, S32 bx, S32 by, S32 mx, S32 my)
{
   const S32 average = (S32(file.getHeight(ax, ay)) + S32(file.getHeight(bx, by))) >> 1;
   return U16(std::abs(average - S32(file.getHeight(mx, my))));
}

// The largest errors of one pyramid square drawn along each diagonal.
struct SquareScan
{
   F32 dev45 = 0.0f;
   F32 devOther = 0.0f;
};

F32 planeError(F32 plane, U16 height)
{
   return std::min(std::fabs(plane - F32(height)), 65535.0f);
}

// Every point of the square (corners and far edges included) against the
// planes of its triangles, each point only against the triangles it lies
// in. A square of one grid square fits its corners exactly (both errors 0):
// callers skip level 0.
SquareScan scanSquare(const TerrainFile& file, S32 x0, S32 y0, S32 s)
{
   SquareScan scan;
   const F32 h00 = file.getHeight(x0, y0), h01 = file.getHeight(x0, y0 + s);
   const F32 h11 = file.getHeight(x0 + s, y0 + s), h10 = file.getHeight(x0 + s, y0);
   const F32 inv = 1.0f / F32(s);
   // The far column wraps to the grid's first when the square ends the grid.
   const S32 lastColumn = (x0 + s) & TerrainGrid::Mask;
   for (S32 dy = 0; dy <= s; ++dy)
   {
      const U16* row = file.mHeightMap + TerrainGrid::index(0, y0 + dy);
      const F32 fy = F32(dy) * inv;
      const F32 rowA = h00 + fy * (h01 - h00), rowB = fy * (h11 - h10);
      const F32 rowC = fy * (h01 - h00), rowD = h10 + fy * (h11 - h10);
      for (S32 dx = 0; dx <= s; ++dx)
      {
         const U16 h = row[dx < s ? x0 + dx : lastColumn];
         const F32 fx = F32(dx) * inv;
         F32 dev45, devOther;
         if (dx < dy)
            dev45 = planeError(rowA + fx * (h11 - h01), h);
         else if (dx > dy)
            dev45 = planeError(h00 + fx * (h10 - h00) + rowB, h);
         else
            dev45 = std::max(planeError(rowA + fx * (h11 - h01), h),
                             planeError(h00 + fx * (h10 - h00) + rowB, h));
         if (dx + dy < s)
            devOther = planeError(h00 + fx * (h10 - h00) + rowC, h);
         else if (dx + dy > s)
            devOther = planeError(rowD + (1.0f - fx) * (h01 - h11), h);
         else
            devOther = std::max(planeError(h00 + fx * (h10 - h00) + rowC, h),
                                planeError(rowD + (1.0f - fx) * (h01 - h11), h));
         scan.dev45 = std::max(scan.dev45, dev45);
         scan.devOther = std::max(scan.devOther, devOther);
      }
   }
   return scan;
}

bool chooseMainDiagonal(const TerrainFile& file, U32 level, S32 i, S32 j, const SquareScan& scan)
{
   const bool checker = ((i ^ j) & 1) == 0;
   if (level == 0)
      return checker;
   const bool byError = scan.dev45 < scan.devOther;
   if (level > 3)
      return byError;
   const S32 s = 1 << level;
   const bool parentMain =
       file.findSquare(level + 1, i * s, j * s).flags & PyramidSquare::MainDiagonal;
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
U32 rangeFromChildren(TerrainFile& file, U32 level, S32 x, S32 y)
{
   const S32 half = 1 << (level - 1);
   PyramidSquare& square = file.findSquare(level, x, y);
   square.minHeight = 0xFFFF;
   square.maxHeight = 0;
   U32 all = 0xFFFF, any = 0;
   for (S32 k = 0; k < 4; ++k)
   {
      const PyramidSquare& child = file.findSquare(level - 1, x + (k & 1) * half, y + (k >> 1) * half);
      square.minHeight = std::min(square.minHeight, child.minHeight);
      square.maxHeight = std::max(square.maxHeight, child.maxHeight);
      all &= child.flags;
      any |= child.flags;
   }
   return all | any << 16;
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
   // children's points, its grid squares theirs. Level 0 from its corners.
   for (S32 y = 0; y < TerrainGrid::Size; ++y)
      for (S32 x = 0; x < TerrainGrid::Size; ++x)
      {
         rangeFromCorners(*this, x, y);
         findSquare(0, x, y).flags =
             (getFlags(x, y) & Empty) ? PyramidSquare::AllEmpty | PyramidSquare::AnyEmpty : 0;
      }
   for (U32 level = 1; level < TerrainGrid::Levels; ++level)
   {
      const S32 s = 1 << level;
      for (S32 y = 0; y < TerrainGrid::Size; y += s)
         for (S32 x = 0; x < TerrainGrid::Size; x += s)
         {
            const U32 flags = rangeFromChildren(*this, level, x, y);
            findSquare(level, x, y).flags =
                U16((flags & PyramidSquare::AllEmpty) | (flags >> 16 & PyramidSquare::AnyEmpty));
         }
   }
   // Splits and errors top-down: levels 1 to 3 follow their parent's split.
   // Level 0 alternates and fits its corners exactly.
   for (S32 level = TerrainGrid::Levels - 1; level >= 0; --level)
   {
      const S32 n = 1 << (8 - level), s = 1 << level;
      for (S32 j = 0; j < n; ++j)
         for (S32 i = 0; i < n; ++i)
         {
            const SquareScan scan = level > 0 ? scanSquare(*this, i * s, j * s, s) : SquareScan();
            PyramidSquare& square = findSquare(U32(level), i * s, j * s);
            const bool main = chooseMainDiagonal(*this, U32(level), i, j, scan);
            if (main)
               square.flags |= PyramidSquare::MainDiagonal;
            square.deviance = U16(main ? scan.dev45 : scan.devOther);
         }
   }
   for (S32 y = 0; y < TerrainGrid::Size; ++y)
      for (S32 x = 0; x < TerrainGrid::Size; ++x)
         findSquare(0, x, y).flags |= computeMaterialBits(x, y);
   for (S32 y = 0; y < TerrainGrid::Size; y += 2)
      for (S32 x = 0; x < TerrainGrid::Size; x += 2)
      {
         PyramidSquare& parent = findSquare(1, x, y);
         for (S32 k = 0; k < 4; ++k)
            parent.flags |= findSquare(0, x + (k & 1), y + (k >> 1)).flags & ~U16(0x07);
         mLevel1Flags[(y >> 1) * 128 + (x >> 1)] = parent.flags;
      }
}

// --- surface queries -------------------------------------------------------------------------

bool TerrainBlock::getHeightAndNormal(const Point2F& pos, Point3F* normal, F32* height,
                                      bool normalize) const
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
   if (square.flags & PyramidSquare::AllEmpty)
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
      {
         PyramidSquare& parent = file->findSquare(1, x, y);
         for (S32 k = 0; k < 4; ++k)
            parent.flags |= file->findSquare(0, x + (k & 1), y + (k >> 1)).flags & ~U16(0x07);
         file->mLevel1Flags[((y & 255) >> 1) * 128 + ((x & 255) >> 1)] = parent.flags;
      }
   TerrainRender::flushTextureRect(min.x, min.y, max.x - min.x, max.y - min.y);
   if (mBlender)
      mBlender->updateOpacityMaps();
}
