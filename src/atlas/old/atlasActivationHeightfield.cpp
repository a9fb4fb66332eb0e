/*
 * Turns a square heightfield into a chunked level-of-detail terrain file. Bisecting triangles
 * measures the height error at each midpoint and turns it into an activation level; propagation
 * then raises the vertices that others depend on, and a quadtree walk meshes each chunk from the
 * vertices whose level reaches the chunk's own. Chunk level 0 is the finest, mTopLevel the root.
 * The steps share one activation grid, so levels must be calculated and then propagated before any
 * chunk is meshed. A subclass swaps in its own mesher, name and statistics while the walk stays
 * the same.
 */
#include "atlas/old/atlasActivationHeightfield.h"

#include "atlas/core/atlasTOC.h"
#include "atlas/old/atlasResourceEntry.h"
#include "console/console.h"
#include "core/fileStream.h"
#include "core/resManager.h"
#include "platform/platformString.h"

#include <cstdio>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

// Set to true to check the propagated levels and dump the internal arrays
// under "demo/" on every run.
static constexpr bool kChunkGenDiagnostics = false;

AtlasGenerationStatistics AtlasActivationHeightfield::smStatistics;
AtlasGenerationStatistics AtlasOldActivationHeightfield::smStatistics;
// One strip buffer serves all instances; generateBlock empties it on entry and has used it up when
// it returns, so only one block can be built at a time.
std::vector<U16> AtlasActivationHeightfield::smStrip;

namespace
{
S32 lowestSetBit(S32 g)
{
   // Zero has no set bit, so the loop below would never find one. Otherwise 12 (binary 1100) gives
   // 2.
   if (g == 0)
      return 0;
   S32 bit = 0;
   while (!(g & (1 << bit)))
      ++bit;
   return bit;
}
} // namespace

AtlasActivationHeightfield::AtlasActivationHeightfield(U32 logSize, F32 spacing, F32 verticalScale)
    : AtlasHeightfield(logSize, spacing, verticalScale)
{
   // -1 marks a vertex that was never activated. It lies below chunk level 0, so no mesh picks
   // such a vertex up.
   mActivation.assign(size_t(getSize()) * getSize(), S8(-1));
}

std::unique_ptr<AtlasMesher> AtlasActivationHeightfield::createMesher(U32 logSize) const
{
   return std::make_unique<AtlasMesher>(this, logSize);
}

AtlasOldActivationHeightfield::AtlasOldActivationHeightfield(U32 logSize, F32 spacing,
                                                             F32 verticalScale)
    : AtlasActivationHeightfield(logSize, spacing, verticalScale)
{
   // The shared code in the base class reports and counts through these two members, so
   // redirecting them keeps this class's messages and totals apart.
   mName = "AtlasOldActivationHeightfield";
   mStatistics = &smStatistics;
}

std::unique_ptr<AtlasMesher> AtlasOldActivationHeightfield::createMesher(U32 logSize) const
{
   return std::make_unique<AtlasOldMesher>(this, logSize);
}

bool AtlasOldActivationHeightfield::loadRawU16(Stream& stream)
{
   // The size must match exactly: a side of 257 samples needs 257 * 257 * 2 = 132,098 bytes.
   if (stream.getStreamSize() != getSize() * getSize() * 2)
   {
      Con::errorf("AtlasOldHeightfield::loadRawU16 - unexpected file size; file is too small. Did "
                  "you maybe export as 8bit RAW intead of 16bit raw? Or maybe size of RAW is not "
                  "pow2+1? (ie, 257 instead of 256, 4097 instead of 4096)");
      return false;
   }
   const size_t count = size_t(getSize()) * getSize();
   std::vector<U8> bytes(count * 2);
   if (!stream.readBytes(U32(bytes.size()), bytes.data()))
   {
      Con::errorf("AtlasOldHeightfield::loadRaw16 - Failed to read data!");
      return false;
   }
   storeRaw16(bytes);
   return true;
}

// Powers of two are tried first, which settles size 2: it is both 2^1 and 2^0 + 1, and gives 1.
// 256 and 257 both give 8; 100 gives -1.
S32 AtlasActivationHeightfield::logSizeOf(S32 size)
{
   // Both 2^n and 2^n + 1 name n.
   for (S32 n = 0; n < 31; ++n)
      if (size == (1 << n))
         return n;
   for (S32 n = 0; n < 31; ++n)
      if (size == (1 << n) + 1)
         return n;
   return -1;
}

bool AtlasActivationHeightfield::checkParameters(const char* command, U32 logSize, S32 depth,
                                                 F32 baseMaxError)
{
   if (logSize < 1 || logSize > MaxLogSize)
   {
      Con::errorf("%s - the size must be a power of two (or one more) from 2 to %d.", command,
                  1 << MaxLogSize);
      return false;
   }
   // The leaves keep at least two samples a side and their (side + 1)^2
   // vertices within 16-bit indices.
   const S32 deepest = S32(logSize), shallowest = std::max(1, S32(logSize) - 6);
   // A leaf side is 2^(logSize - depth + 1) cells. For logSize 10 the depth runs from 4 (128
   // cells, 129 * 129 = 16,641 vertices) to 10 (2 cells); one level shallower would need 257 * 257
   // = 66,049 vertices, more than 16 bits can index.
   if (depth < shallowest || depth > deepest)
   {
      Con::errorf("%s - the depth must lie between %d and %d for size %d (got %d).", command,
                  shallowest, deepest, 1 << logSize, depth);
      return false;
   }
   // Written as a negated comparison so that NaN is refused too. Zero must not pass because the
   // error is later divided by this value.
   if (!(baseMaxError > 0.0f) || !std::isfinite(baseMaxError))
   {
      Con::errorf("%s - the base error must be a number above 0.", command);
      return false;
   }
   return true;
}

// Levels only ever rise, so the callers may activate a vertex repeatedly and in any order. A
// wanted level of -1 changes nothing. The vertex is counted as output on its first activation
// only, which keeps vertices shared by several chunks from being counted twice.
void AtlasActivationHeightfield::activate(S32 x, S32 z, S32 level)
{
   // Levels are kept as signed bytes; anything above the deepest tree
   // behaves alike, so large levels are kept at 127.
   const S8 wanted = S8(std::min(level, 127));
   S8& stored = mActivation[index(x, z)];
   if (stored < wanted)
   {
      if (stored == -1)
         ++mStatistics->outputVertices;
      stored = wanted;
   }
}

// --- activation -------------------------------------------------------------------------------

bool AtlasActivationHeightfield::update(F32 baseMaxError, Point apex, Point right, Point left)
{
   // Left and right are the ends of the triangle's longest side. Once they are neighbours, also
   // diagonally, no sample lies between them to test.
   if (std::abs(left.x - right.x) <= 1 && std::abs(left.z - right.z) <= 1)
      return true;
   const Point m{right.x + (left.x - right.x) / 2, right.z + (left.z - right.z) / 2};
   const S32 mean = (height(right) + height(left)) / 2;
   const F32 err = F32(std::abs(height(m) - mean)) * mVerticalScale;
   // The negated test also catches NaN, which would slip through the comparison below.
   if (!(err >= 0.0f))
   {
      Con::errorf("%s::update - encountered invalid error metric!", mName);
      return false;
   }
   if (err >= baseMaxError)
   {
      // The level is the error in units of the base error, rounded: an error of 5 with a base of 2
      // gives floor(2.5 + 0.5) = 3, so the vertex appears in chunks of levels 0 to 3. The clamp
      // comes before the cast because a huge quotient would not fit an integer.
      const F64 level = std::floor(F64(err) / F64(baseMaxError) + 0.5);
      activate(m.x, m.z, S32(std::clamp(level, 0.0, 255.0)));
   }
   // Each half has its right angle at m and one of the old short sides as its longest side.
   // getHeightAtLOD descends through the same halves, so the two must keep the same corner order.
   return update(baseMaxError, m, apex, right) && update(baseMaxError, m, left, apex);
}

bool AtlasActivationHeightfield::calculateActivationLevels(F32 baseMaxError)
{
   // The two triangles meet along the diagonal from (0, 0) to (n, n) and together cover the whole
   // field.
   const S32 n = S32(getSize()) - 1;
   return update(baseMaxError, {0, n}, {n, n}, {0, 0}) &&
          update(baseMaxError, {n, 0}, {0, 0}, {n, n});
}

// Handles the square around c that reaches 2^k samples to each side. While k is above the target
// it only descends, so one call touches just the squares of the target size.
void AtlasActivationHeightfield::propagateActivationLevel(Point c, S32 k, S32 target)
{
   const S32 h = 1 << k;
   if (target < k)
   {
      const S32 q = h / 2;
      propagateActivationLevel({c.x - q, c.z - q}, k - 1, target);
      propagateActivationLevel({c.x + q, c.z - q}, k - 1, target);
      propagateActivationLevel({c.x - q, c.z + q}, k - 1, target);
      propagateActivationLevel({c.x + q, c.z + q}, k - 1, target);
      return;
   }
   // Each quarter's centre lifts the midpoints of the two outer edges it touches. Squares with k =
   // 0 have no quarters, so only their centre is raised below.
   if (k > 0)
   {
      const S32 q = h / 2;
      const S32 a = level({c.x + q, c.z - q});
      activate(c.x + h, c.z, a);
      activate(c.x, c.z - h, a);
      const S32 b = level({c.x - q, c.z - q});
      activate(c.x, c.z - h, b);
      activate(c.x - h, c.z, b);
      const S32 cc = level({c.x - q, c.z + q});
      activate(c.x - h, c.z, cc);
      activate(c.x, c.z + h, cc);
      const S32 d = level({c.x + q, c.z + q});
      activate(c.x, c.z + h, d);
      activate(c.x + h, c.z, d);
   }
   // The centre comes last, as it must reach the highest of its four edge midpoints. Meshing stops
   // descending at an inactive vertex, so a lower centre would cut off active vertices beneath it.
   activate(c.x, c.z, level({c.x + h, c.z}));
   activate(c.x, c.z, level({c.x, c.z - h}));
   activate(c.x, c.z, level({c.x, c.z + h}));
   activate(c.x, c.z, level({c.x - h, c.z}));
}

void AtlasActivationHeightfield::propagateActivationLevels()
{
   // Small squares go first because larger ones read their finished centres. Two passes are needed
   // per size: an edge midpoint is shared by two squares, and the second square may raise it after
   // the first has already set its centre. The second pass picks that up.
   const S32 half = S32(getSize() - 1) / 2;
   for (S32 target = 0; target < S32(mLogSize); ++target)
      for (S32 pass = 0; pass < 2; ++pass)
         propagateActivationLevel({half, half}, S32(mLogSize) - 1, target);
}

// Tests the rules that propagation establishes, from the smallest squares upwards, and changes no
// level. It answers the level of the centre, which the caller compares with its edge midpoints.
S32 AtlasActivationHeightfield::checkPropagation(Point c, S32 k, bool& good)
{
   const S32 h = 1 << k;
   if (k > 0)
   {
      const S32 q = h / 2;
      const S32 l0 = checkPropagation({c.x + q, c.z - q}, k - 1, good);
      const S32 l1 = checkPropagation({c.x - q, c.z - q}, k - 1, good);
      const S32 l2 = checkPropagation({c.x - q, c.z + q}, k - 1, good);
      const S32 l3 = checkPropagation({c.x + q, c.z + q}, k - 1, good);
      const struct
      {
         Point edge;
         S32 first, second;
         const char* tag;
      } edges[4] = {{{c.x + h, c.z}, l0, l3, "ee"},
                    {{c.x, c.z - h}, l0, l1, "en"},
                    {{c.x - h, c.z}, l1, l2, "ew"},
                    {{c.x, c.z + h}, l2, l3, "es"}};
      for (const auto& e : edges)
      {
         const S32 edgeLevel = level(e.edge);
         for (S32 child : {e.first, e.second})
            if (edgeLevel < child)
            {
               Con::warnf("%s::checkPropagation - error! %s! lev = %d, cx "
                          "= %d, cz = %d, alev = %d\n",
                          mName, e.tag, k, c.x, c.z, child);
               good = false;
            }
      }
   }
   const S32 ee = level({c.x + h, c.z}), en = level({c.x, c.z - h});
   const S32 ew = level({c.x - h, c.z}), es = level({c.x, c.z + h});
   const S32 maxAct = std::max({-1, ee, en, ew, es});
   const S32 centre = level(c);
   if (centre < maxAct)
   {
      Con::warnf("%s::checkPropagation - error! center! lev = %d, cx = %d, "
                 "cz = %d, alev = %d, max_act = %d ee = %d en = %d ew = %d es = %d\n",
                 mName, k, c.x, c.z, centre, maxAct, ee, en, ew, es);
      good = false;
      // Answering the level the centre needs, not the one it has, lets the check of the larger
      // square go on with the right demand.
      return maxAct;
   }
   return centre;
}

bool AtlasActivationHeightfield::checkPropagation()
{
   bool good = true;
   const S32 half = S32(getSize() - 1) / 2;
   checkPropagation({half, half}, S32(mLogSize) - 1, good);
   return good;
}

// --- heights and labels -----------------------------------------------------------------------

S32 AtlasActivationHeightfield::getHeightAtLOD(S32 x, S32 z, S32 lod) const
{
   // Follows the bisection down to the triangle that holds the point at this level of detail, then
   // reads the height off that triangle's plane. The answer is thus what a mesh of that level
   // shows there, not the stored sample.
   const S32 n = S32(getSize()) - 1;
   const Point p{x, z};
   Point apex{n, 0}, right{0, 0}, left{n, n};
   if (x < z)
   {
      apex = {0, n};
      right = {n, n};
      left = {0, 0};
   }
   for (;;)
   {
      if (p == apex || p == right || p == left)
         return height(p);
      // In a triangle this small every grid point is a corner, so this only ends the loop for a
      // point the test above missed.
      if (std::abs(left.x - right.x) <= 1 && std::abs(left.z - right.z) <= 1)
         return height(apex);
      const Point m{right.x + (left.x - right.x) / 2, right.z + (left.z - right.z) / 2};
      const S32 dx = left.x - right.x, dz = left.z - right.z;
      // Half the squared longest side equals the squared short side, so wr and wl are the point's
      // distances from the apex along the two short sides, as fractions of their length.
      const F32 w = 1.0f / F32((dx * dx + dz * dz) / 2);
      const F32 wr =
          w * F32((right.x - apex.x) * (p.x - apex.x) + (right.z - apex.z) * (p.z - apex.z));
      const F32 wl =
          w * F32((left.x - apex.x) * (p.x - apex.x) + (left.z - apex.z) * (p.z - apex.z));
      // An inactive midpoint means the triangle is not split at this level. With short sides of 4,
      // heights 10 at the apex and left and 20 at the right, a point 1 step towards the right has
      // wr = 0.25 and gives floor(12.5 + 0.5) = 13.
      if (level(m) < lod)
      {
         const F32 ha = F32(height(apex));
         return S32(std::floor(ha + wr * (F32(height(right)) - ha) + wl * (F32(height(left)) - ha) +
                               0.5f));
      }
      // The larger weight tells which half holds the point. The old apex is saved first because it
      // becomes a corner of that half.
      if (wr >= wl)
      {
         const Point oldApex = apex;
         apex = m;
         left = right;
         right = oldApex;
      }
      else
      {
         const Point oldApex = apex;
         apex = m;
         right = left;
         left = oldApex;
      }
   }
}

// Takes a chunk's centre, whose lowest set bit d gives the chunk side 2^(d + 1) and so the
// quadtree level e. The mask yields (4^e - 1) / 3, the count of nodes in the coarser levels. For
// logSize 8 the centre (96, 32) has d = 5, e = 2 and label 5 + 0 * 4 + 1 = 6. Centres outside the
// field give -1, which marks a missing neighbour.
S32 AtlasActivationHeightfield::chunkLabel(S32 cx, S32 cz) const
{
   const S32 n = S32(getSize()) - 1;
   if (cx < 0 || cz < 0 || cx >= n || cz >= n)
      return -1;
   const S32 d = lowestSetBit(cx | cz);
   const S32 e = S32(mLogSize) - d - 1;
   const S32 levelBase = S32(((1u << (2 * e)) - 1) & 0x55555555u);
   return ((cz >> (d + 1)) << e) + levelBase + (cx >> (d + 1));
}

S32 AtlasActivationHeightfield::boundaryLevel(S32 g) const
{
   return std::max(0, std::min(mTopLevel, mTopLevel - mBaseLevel + lowestSetBit(g)));
}

// --- meshes -----------------------------------------------------------------------------------

void AtlasActivationHeightfield::generateSkirt(AtlasMesher& mesher, Point from, Point to,
                                               S32 chunkLevel)
{
   const Point step{to.x > from.x   ? 1
                    : to.x < from.x ? -1
                                    : 0,
                    to.z > from.z   ? 1
                    : to.z < from.z ? -1
                                    : 0};
   const S32 steps = std::abs(to.x - from.x) + std::abs(to.z - from.z) + 1;
   // A side running along x lies on a line of constant z, and the other way round; that constant
   // coordinate decides the level.
   const S32 boundary = boundaryLevel(step.x != 0 ? from.z : from.x);
   // Looks at most two levels coarser than the chunk: chunk level 1, boundary 3 and mTopLevel 5
   // give 1 + min(4 - 1, 2) = 3. The result may fall below chunkLevel, and then the loop over
   // levels does not run.
   const S32 lastLevel = chunkLevel + std::min(std::min(mTopLevel, boundary + 1) - chunkLevel, 2);

   // Each entry is one below the lowest height since the previous active vertex, inactive samples
   // included, so the skirt also reaches under detail this chunk leaves out. The lowest 16-bit
   // value is kept as it is, since subtracting would wrap.
   std::vector<S32> bottoms;
   S32 m = height(from);
   Point p = from;
   for (S32 i = 0; i < steps; ++i, p = {p.x + step.x, p.z + step.z})
   {
      m = std::min(m, height(p));
      if (level(p) < chunkLevel)
         continue;
      for (S32 j = chunkLevel; j <= lastLevel; ++j)
         m = std::min(m, getHeightAtLOD(p.x, p.z, j));
      bottoms.push_back(m == -32768 ? m : m - 1);
      // The next stretch starts at this vertex, so its height counts for both neighbouring
      // stretches.
      m = height(p);
   }

   size_t k = 0;
   U16 previousTop = 0, previousLow = 0;
   p = from;
   for (S32 i = 0; i < steps; ++i, p = {p.x + step.x, p.z + step.z})
   {
      if (level(p) < chunkLevel)
         continue;
      S32 bottom = bottoms[k];
      // A vertex borders two stretches and takes the lower bottom, so the straight lower edge
      // stays below both. For heights 10, 7 (inactive) and 9, with no lower coarse heights, the
      // bottoms are 9 and 6, and the first vertex drops to 6.
      if (k + 1 < bottoms.size())
         bottom = std::min(bottom, bottoms[k + 1]);
      const U16 top = mesher.getVertex(p.x, p.z);
      const U16 low = mesher.getSkirtVertex(p.x, p.z, S16(bottom));
      if (k > 0)
      {
         mesher.addTriangle(previousTop, previousLow, top);
         mesher.addTriangle(previousLow, low, top);
      }
      previousTop = top;
      previousLow = low;
      ++k;
   }
}

void AtlasActivationHeightfield::emit(AtlasMesher& mesher, Point p)
{
   smStrip.push_back(mesher.getVertex(p.x, p.z));
}

// Visits the triangle in order: left half, top, right half, so that successive vertices form one
// continuous strip. An inactive top ends the descent, which relies on propagation having raised
// every vertex above an active one.
void AtlasActivationHeightfield::generateQuadrant(AtlasMesher& mesher, Point left, Point top,
                                                  Point right, S32 k)
{
   if (k < 1 || level(top) < mChunkLevel)
      return;
   const Point base{(left.x + right.x) / 2, (left.z + right.z) / 2};
   generateQuadrant(mesher, left, base, top, k - 1);
   // A vertex that is already one of the last two strip entries is not added again.
   if (!(mSlots[0] == top) && !(mSlots[1] == top))
   {
      // mSlots holds the last two strip vertices and mSlot the newer one. When the depths differ
      // in parity, the older one is replaced. At equal parity the strip must turn: the older
      // vertex is repeated and the newer one replaced.
      if ((mRecursion + k) & 1)
         mSlot ^= 1;
      else
         emit(mesher, mSlots[1 - mSlot]);
      emit(mesher, top);
      mSlots[mSlot] = top;
      mRecursion = k;
   }
   generateQuadrant(mesher, top, base, right, k - 1);
}

void AtlasActivationHeightfield::generateBlock(AtlasMesher& mesher, S32 chunkLevel, S32 logSize,
                                               Point c)
{
   smStrip.clear();
   const S32 h = 1 << (logSize - 1);
   const Point q[4] = {
       {c.x + h, c.z + h}, {c.x + h, c.z - h}, {c.x - h, c.z - h}, {c.x - h, c.z + h}};
   // No grid point equals this value, so the first comparisons cannot match a slot by accident.
   const Point nowhere{INT_MIN, INT_MIN};
   mSlots[0] = mSlots[1] = nowhere;
   mSlot = 0;
   mRecursion = 0;
   mChunkLevel = chunkLevel;

   emit(mesher, q[0]);
   mSlots[mSlot] = q[0];
   for (S32 i = 0; i < 4; ++i)
   {
      // The same turn rule as in generateQuadrant, for a corner counted at depth 2 * logSize + 1.
      // Each halving of the square takes two bisections, hence the factor 2.
      if (!(mRecursion & 1))
         mSlot ^= 1;
      else
         emit(mesher, mSlots[1 - mSlot]);
      emit(mesher, q[i]);
      mSlots[mSlot] = q[i];
      mRecursion = 2 * logSize + 1;
      generateQuadrant(mesher, q[i], c, q[(i + 1) % 4], 2 * logSize);
   }
   // Closes the ring around the centre unless the strip already ends at the first corner.
   if (!(mSlots[0] == q[0]) && !(mSlots[1] == q[0]))
      emit(mesher, q[0]);

   // Every second triangle is reversed because a strip alternates its winding: a, b, c, d gives
   // (a, b, c) and (d, c, b). Repeated vertices give triangles without area.
   for (size_t i = 0; i + 2 < smStrip.size(); ++i)
   {
      if (i % 2 == 0)
         mesher.addTriangle(smStrip[i], smStrip[i + 1], smStrip[i + 2]);
      else
         mesher.addTriangle(smStrip[i + 2], smStrip[i + 1], smStrip[i]);
   }
}

// --- the file ---------------------------------------------------------------------------------

void AtlasActivationHeightfield::generateEmptyTOC(Stream& stream, U32 count)
{
   const U32 start = stream.getPosition();
   const std::vector<U8> empty(size_t(count) * AtlasResourceEntry::HeaderSize, 0xFF);
   stream.writeBytes(U32(empty.size()), empty.data());
   // Going back to the start lets the entries overwrite the filler, while the table's full size is
   // already reserved.
   stream.setPosition(start);
}

bool AtlasActivationHeightfield::generateNodeData(Stream& stream, Point corner, S32 logSize,
                                                  S32 chunkLevel, S16 parentMin, S16 parentMax)
{
   const U32 start = stream.getPosition();
   ++mStatistics->chunks;
   const S32 size = 1 << logSize;
   const Point c{corner.x + size / 2, corner.z + size / 2};

   // Neighbours follow in the order +x, -z, -x, +z; a missing one is stored as 0xFFFFFFFF. The
   // stored level counts from the root, the reverse of chunkLevel: with depth 4 the root has
   // chunkLevel 3 and stores 0.
   bool ok =
       stream.write(AtlasResourceEntry::Sentinel) && stream.write(U32(chunkLabel(c.x, c.z))) &&
       stream.write(U32(chunkLabel(c.x + size, c.z))) &&
       stream.write(U32(chunkLabel(c.x, c.z - size))) &&
       stream.write(U32(chunkLabel(c.x - size, c.z))) &&
       stream.write(U32(chunkLabel(c.x, c.z + size))) && stream.write(U8(mTopLevel - chunkLevel)) &&
       stream.write(U16(corner.x >> logSize)) && stream.write(U16(corner.z >> logSize));
   if (!ok)
   {
      Con::errorf("%s::generateNodeData - the stream refused the chunk "
                  "entry.",
                  mName);
      return false;
   }

   const std::unique_ptr<AtlasMesher> made = createMesher(U32(logSize));
   AtlasMesher& mesher = *made;
   mesher.setStatistics(&mStatistics->perLevel);
   const Point se{corner.x + size, corner.z + size}, ne{corner.x + size, corner.z};
   const Point nw = corner, sw{corner.x, corner.z + size};
   // The corners must be active before the skirts are built: generateBlock adds them without a
   // test, whereas generateSkirt skips any vertex below chunkLevel and would leave gaps there.
   for (const Point& p : {nw, ne, sw, se})
      activate(p.x, p.z, chunkLevel);
   // The sides run in one direction around the chunk, which gives all four skirts the same facing.
   generateSkirt(mesher, se, ne, chunkLevel);
   generateSkirt(mesher, ne, nw, chunkLevel);
   generateSkirt(mesher, nw, sw, chunkLevel);
   generateSkirt(mesher, sw, se, chunkLevel);
   generateBlock(mesher, chunkLevel, logSize, c);
   const U32 trianglesBefore = mStatistics->perLevel.realTriangles;
   if (!mesher.write(stream, chunkLevel, chunkLevel == 0))
      return false;

   mStatistics->perLevel.chunkCount[chunkLevel] += 1;
   mStatistics->perLevel.triangleSum[chunkLevel] +=
       mStatistics->perLevel.realTriangles - trianglesBefore;
   // A range wider than the parent's is only reported; the file is still written.
   if (mesher.getMaxHeight() > parentMax)
      Con::errorf("%s::generateNodeData - Max exceeded! May have paging "
                  "issues!",
                  mName);
   if (mesher.getMinHeight() < parentMin)
      Con::errorf("%s::generateNodeData - Min exceeded! May have paging "
                  "issues!",
                  mName);
   // Entries are packed one after another, so the next one must begin exactly here or it would
   // overwrite part of this one.
   if (stream.getPosition() != start + AtlasResourceEntry::HeaderSize)
   {
      Con::errorf("%s::generateNodeData - Invalid header size!", mName);
      return false;
   }
   if (chunkLevel > 0)
   {
      const S32 half = size / 2;
      const S16 low = mesher.getMinHeight(), high = mesher.getMaxHeight();
      const Point children[4] = {corner,
                                 {corner.x + half, corner.z},
                                 {corner.x, corner.z + half},
                                 {corner.x + half, corner.z + half}};
      // Children follow depth first, so entries are not stored in label order; the label in each
      // entry identifies it. This chunk's height range becomes the bound for its children.
      for (const Point& child : children)
         if (!generateNodeData(stream, child, logSize - 1, chunkLevel - 1, low, high))
            return false;
   }
   return true;
}

bool AtlasActivationHeightfield::generateChunkFile(Stream& stream, S32 depth, F32 baseMaxError)
{
   const std::string command = std::string(mName) + "::generateChunkFile";
   if (!checkParameters(command.c_str(), mLogSize, depth, baseMaxError))
      return false;
   const S32 n = S32(getSize()) - 1;
   Con::printf("Generating chunked geometry (depth=%d, baseMaxError=%f)", depth, baseMaxError);
   // Set before any meshing, since boundaryLevel and the stored levels depend on it.
   mTopLevel = depth - 1;
   *mStatistics = AtlasGenerationStatistics();
   mStatistics->inputVertices = U32(n) * U32(n);

   Con::printf("   o Calculating activation levels...");
   if (!calculateActivationLevels(baseMaxError))
      return false;
   Con::printf("      - done.");
   Con::printf("   o Propagating activation levels...");
   propagateActivationLevels();
   Con::printf("      - done.");

   if (kChunkGenDiagnostics)
   {
      Con::printf("   o [debug] Checking activation levels...");
      checkPropagation();
      Con::printf("      - done.");
      Con::printf("   o [debug] Dumping internal representations...");
      for (S32 lod = 0; lod < S32(mLogSize); ++lod)
      {
         char path[64];
         std::snprintf(path, sizeof(path), "demo/heightDumpLOD%d.raw", lod);
         Con::printf("      - Dumping heights at level %d (%s)...", lod, path);
         dumpHeightAtLOD(lod, path);
      }
      Con::printf("      - Dumping activation levels (demo/activationDump.raw)");
      dumpActivationLevels("demo/activationDump.raw");
      Con::printf("      - done!");
   }

   Con::printf("   o Writing file header...");
   // Depth 4 gives 85 entries, one for each node that generateNodeData will write.
   const U32 count = AtlasTOC::stubCountForDepth(depth);
   // With spacing 2, logSize 8 and depth 4, a leaf spans 2 * 2^5 = 64 units.
   const F32 leafSize = std::ldexp(mSpacing, S32(mLogSize) - depth + 1);
   bool ok = stream.write(U32(0x33554843)) && stream.write(U16(400)) && stream.write(U16(depth)) &&
             stream.write(baseMaxError) && stream.write(mVerticalScale) && stream.write(leafSize) &&
             stream.write(count) && stream.write(U32(AtlasMesher::CollisionDepth));
   if (!ok)
   {
      Con::errorf("%s::generateChunkFile - the stream refused the header.", mName);
      return false;
   }
   Con::printf("      - done.");
   Con::printf("   o Generating empty TOC...");
   generateEmptyTOC(stream, count);
   Con::printf("      - done.");
   Con::printf("   o Generating meshes...");
   // The root has no parent range to stay within.
   if (!generateNodeData(stream, {0, 0}, S32(mLogSize), depth - 1, -32768, 32767))
      return false;
   Con::printf("      - done.");

   AtlasGenerationStatistics& s = *mStatistics;
   // Read only after the last chunk, when the stream has its full length.
   s.outputBytes = stream.getStreamSize();
   printChunkStatistics(s.perLevel);
   const F64 perChunk = s.chunks ? F64(s.outputVertices) / F64(s.chunks) : 0.0;
   Con::printf("========================================");
   Con::printf("                chunks: %10d", S32(s.chunks));
   Con::printf("           input verts: %10d", S32(s.inputVertices));
   Con::printf("          output verts: %10d", S32(s.outputVertices));
   Con::printf("");
   Con::printf("       avg verts/chunk: %10.0f", perChunk);
   // A shallower tree has fewer, larger chunks and so more vertices in each; a deeper one does the
   // opposite.
   if (perChunk < 1000.0)
      Con::printf("NOTE: verts/chunk is low; for higher poly throughput consider setting the tree "
                  "depth to %d and reprocessing.",
                  depth - 1);
   else if (perChunk > 5000.0)
      Con::printf("NOTE: verts/chunk is high; for smoother framerate consider setting the tree "
                  "depth to %d and reprocessing.",
                  depth + 1);
   Con::printf("          output bytes: %10d", S32(s.outputBytes));
   Con::printf("      bytes/input vert: %10.2f",
               s.inputVertices ? F64(s.outputBytes) / s.inputVertices : 0.0);
   Con::printf("     bytes/output vert: %10.2f",
               s.outputVertices ? F64(s.outputBytes) / s.outputVertices : 0.0);
   Con::printf("        real triangles: %10d", S32(s.perLevel.realTriangles));
   return true;
}

// --- dumps ------------------------------------------------------------------------------------

bool AtlasActivationHeightfield::dumpActivationLevels(const char* path) const
{
   FileStream out;
   if (!ResourceManager || !ResourceManager->openForWrite(out, path, Stream::ReadWrite))
   {
      Con::errorf("%s::dumpActivationLevels - failed to open output file!", mName);
      return false;
   }
   const S32 n = S32(getSize()) - 1;
   std::vector<S8> bytes;
   bytes.reserve(size_t(n) * n);
   // The closing row and column are left out, so the dump is n by n bytes, with z varying fastest.
   // Unused vertices appear as 0xFF.
   for (S32 x = 0; x < n; ++x)
      for (S32 z = 0; z < n; ++z)
         bytes.push_back(getActivationLevel(x, z));
   return out.writeBytes(U32(bytes.size()), bytes.data());
}

bool AtlasActivationHeightfield::dumpHeightAtLOD(S32 lod, const char* path) const
{
   FileStream out;
   if (!ResourceManager || !ResourceManager->openForWrite(out, path, Stream::ReadWrite))
   {
      Con::errorf("%s::dumpHeightAtLOD - failed to open output file!", mName);
      return false;
   }
   const S32 n = S32(getSize()) - 1;
   bool ok = true;
   // Testing ok in both loops ends the dump at the first refused write.
   for (S32 x = 0; x < n && ok; ++x)
      for (S32 z = 0; z < n && ok; ++z)
         ok = out.write(U16(getHeightAtLOD(x, z, lod)));
   return ok;
}
