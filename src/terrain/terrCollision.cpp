// Terrain collision: convexes and polygon lists for a box, and ray casts
// through the square pyramid across the repetitions of the block.
//
// Holes count only inside the first repetition (grid squares 0..255 in x
// and y); every other repetition is solid.
#include "terrain/terrCollision.h"

#include "collision/abstractPolyList.h"
#include "math/mathUtils.h"
#include "terrain/terrData.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <type_traits>
#include <typeinfo>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// --- TerrainConvex -------------------------------------------------------------------------

namespace
{
// Vertex sets (indices into point) and features (local vertex indices) of
// the three kinds of terrain convex, without and with the main diagonal.
struct ConvexShape
{
   U32 vertexCount;
   U32 vertices[4];
   U32 edgeCount;
   U32 edges[3][2];
   U32 faceCount;
   U32 faces[2][4]; // normal index, three local vertices
};

constexpr ConvexShape kWhole[2] = {
    {4, {0, 1, 2, 3}, 3, {{0, 1}, {1, 2}, {1, 3}}, 2, {{0, 0, 1, 3}, {1, 1, 2, 3}}},
    {4, {0, 1, 2, 3}, 3, {{0, 1}, {1, 2}, {0, 2}}, 2, {{0, 0, 1, 2}, {1, 0, 2, 3}}},
};
constexpr ConvexShape kHalfA[2] = {
    {3, {0, 1, 3}, 1, {{0, 1}}, 1, {{0, 0, 1, 2}}},
    {3, {0, 1, 2}, 2, {{0, 1}, {1, 2}}, 1, {{0, 0, 1, 2}}},
};
constexpr ConvexShape kOtherHalf[2] = {
    {3, {1, 2, 3}, 2, {{0, 1}, {2, 0}}, 1, {{1, 0, 1, 2}}},
    {3, {0, 2, 3}, 1, {{0, 1}}, 1, {{1, 0, 1, 2}}},
};

const ConvexShape& shapeOf(const TerrainConvex& convex)
{
   const U32 main = convex.mainDiagonal ? 1 : 0;
   if (!convex.square)
      return kWhole[main];
   return convex.halfA ? kHalfA[main] : kOtherHalf[main];
}
} // namespace

TerrainConvex::TerrainConvex(const TerrainConvex& other) : Convex()
{
   mConvexType = TerrainConvexType;
   mObject = other.mObject;
   mainDiagonal = other.mainDiagonal;
   squareId = other.squareId;
   material = other.material;
   std::copy(other.point, other.point + 4, point);
   std::copy(other.normal, other.normal + 2, normal);
   box = other.box;
}

U32 TerrainConvex::getVertexSet(const U32** indices) const
{
   const ConvexShape& shape = shapeOf(*this);
   *indices = shape.vertices;
   return shape.vertexCount;
}

Point3F TerrainConvex::support(const Point3F& direction) const
{
   const ConvexShape& shape = shapeOf(*this);
   U32 best = shape.vertices[0];
   F32 bestDot = mDot(point[best], direction);
   for (U32 i = 1; i < shape.vertexCount; ++i)
   {
      const F32 dot = mDot(point[shape.vertices[i]], direction);
      if (dot > bestDot)
         best = shape.vertices[i], bestDot = dot;
   }
   return point[best];
}

void TerrainConvex::getFeatures(const MatrixF& matrix, const Point3F&, ConvexFeature* feature)
{
   const ConvexShape& shape = shapeOf(*this);
   feature->material = 0;
   feature->object = mObject;
   const U32 base = U32(feature->mVertexList.size());
   for (U32 i = 0; i < shape.vertexCount; ++i)
   {
      Point3F p;
      matrix.mulPoint(point[shape.vertices[i]], p);
      feature->mVertexList.push_back(p);
   }
   for (U32 i = 0; i < shape.edgeCount; ++i)
      feature->mEdgeList.push_back({{base + shape.edges[i][0], base + shape.edges[i][1]}});
   for (U32 i = 0; i < shape.faceCount; ++i)
   {
      const U32* face = shape.faces[i];
      feature->mFaceList.push_back(
          {normal[face[0]], {base + face[1], base + face[2], base + face[3]}});
   }
}

void TerrainConvex::getPolyList(AbstractPolyList* list)
{
   const ConvexShape& shape = shapeOf(*this);
   list->setTransform(&mObject->getTransform(), mObject->getScale());
   list->setObject(mObject);
   U32 index[4];
   for (U32 i = 0; i < shape.vertexCount; ++i)
      index[i] = list->addPoint(point[shape.vertices[i]]);
   for (U32 i = 0; i < shape.faceCount; ++i)
   {
      const U32* face = shape.faces[i];
      list->begin(0, face[0]);
      for (U32 k = 1; k <= 3; ++k)
         list->vertex(index[face[k]]);
      list->plane(index[face[1]], index[face[2]], index[face[3]]);
      list->end();
   }
}

// --- the process-wide convex list ----------------------------------------------------------

namespace
{
// The ring's head; whatever convexes remain at exit are deleted with it.
struct ConvexListHead
{
   Convex head;
   ~ConvexListHead() { head.deleteAll(); }
};
} // namespace

Convex& TerrainBlock::getConvexList()
{
   static ConvexListHead list;
   return list.head;
}

// --- box queries ---------------------------------------------------------------------------

bool TerrainBlock::setupSquareRange(const Box3F& box, SquareRange* range) const
{
   const TerrainFile* file = getFile();
   if (!file || box.maxExtents.z < -0.5f ||
       file->findSquare(8, 0, 0).maxHeight / 32.0f < box.minExtents.z)
      return false;
   Box3F local;
   mTransformBox(box, mWorldToObj, local);
   const F32 size = F32(mSquareSize);
   for (U32 i = 0; i < 2; ++i)
      if (!(std::fabs(local.minExtents[i] / size) < TerrainGrid::MaxGridCoordinate &&
            std::fabs(local.maxExtents[i] / size) < TerrainGrid::MaxGridCoordinate))
         return false;
   range->xStart = S32(std::floor(local.minExtents.x / size));
   range->xEnd = S32(std::ceil(local.maxExtents.x / size));
   range->yStart = S32(std::floor(local.minExtents.y / size));
   range->yEnd = S32(std::ceil(local.maxExtents.y / size));
   range->top = U16(std::clamp(S32(local.maxExtents.z * 32.0f), 0, 65535));
   range->bottom =
       local.minExtents.z < 0.0f ? 0 : U16(std::min(S32(local.minExtents.z * 32.0f), 65535));
   return true;
}

bool TerrainBlock::squareTakesPart(const SquareRange& range, S32 x, S32 y) const
{
   const PyramidSquare& square = getFile()->findSquare(0, x, y);
   if (square.minHeight > range.top || square.maxHeight < range.bottom)
      return false;
   return !(TerrainGrid::inFirstRepetition(x, y) && (square.flags & PyramidSquare::AllEmpty));
}

void TerrainBlock::fillConvex(TerrainConvex* convex, S32 x, S32 y) const
{
   const TerrainFile& file = *getFile();
   const PyramidSquare& square = file.findSquare(0, x, y);
   const F32 size = F32(mSquareSize);
   convex->mObject = const_cast<TerrainBlock*>(this);
   convex->squareId = (U32(x) << 16) + (U32(y) & 0xFFFF);
   convex->material = file.getFlags(x, y) >> 8;
   const Box3F local(F32(x) * size, F32(y) * size, square.minHeight / 32.0f, F32(x + 1) * size,
                     F32(y + 1) * size, square.maxHeight / 32.0f);
   mTransformBox(local, mObjToWorld, convex->box);
   static constexpr S32 kCorner[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
   for (U32 i = 0; i < 4; ++i)
   {
      const S32 gx = x + kCorner[i][0], gy = y + kCorner[i][1];
      convex->point[i].set(F32(gx) * size, F32(gy) * size, file.getHeight(gx, gy) / 32.0f);
   }
   const Point3F* p = convex->point;
   convex->mainDiagonal = square.flags & PyramidSquare::MainDiagonal;
   if (convex->mainDiagonal)
   {
      convex->normal[0] = mCross(p[0] - p[1], p[2] - p[1]);
      convex->normal[1] = mCross(p[2] - p[3], p[0] - p[3]);
   }
   else
   {
      convex->normal[0] = mCross(p[3] - p[0], p[1] - p[0]);
      convex->normal[1] = mCross(p[1] - p[2], p[3] - p[2]);
   }
   convex->normal[0].normalize();
   convex->normal[1].normalize();
}

namespace
{
bool workingListHolds(Convex* convex, const SceneObject* object, U32 squareId)
{
   WorkingListEntry* head = convex->getWorkingList();
   for (WorkingListEntry* entry = head->wLink.next; entry != head; entry = entry->wLink.next)
      if (entry->mConvex->getType() == TerrainConvexType && entry->mConvex->mObject == object &&
          static_cast<TerrainConvex*>(entry->mConvex)->squareId == squareId)
         return true;
   return false;
}
} // namespace

void TerrainBlock::collectConvexes(const Box3F& box, Convex* convex)
{
   Convex& list = getConvexList();
   list.collectGarbage();
   SquareRange range;
   if (!setupSquareRange(box, &range))
      return;
   for (S32 y = range.yStart; y < range.yEnd; ++y)
      for (S32 x = range.xStart; x < range.xEnd; ++x)
      {
         if (!squareTakesPart(range, x, y) ||
             workingListHolds(convex, this, (U32(x) << 16) + (U32(y) & 0xFFFF)))
            continue;
         auto* first = new TerrainConvex;
         list.linkIntoList(first);
         convex->addToWorkingList(first);
         fillConvex(first, x, y);
         const Point3F* p = first->point;
         const F32 concavity = first->mainDiagonal ? mDot(p[3] - p[1], first->normal[0])
                                                   : mDot(p[2] - p[0], first->normal[0]);
         if (concavity <= 0.0f)
            continue;
         auto* second = new TerrainConvex(*first);
         list.linkIntoList(second);
         convex->addToWorkingList(second);
         second->halfA = false;
         first->square = second;
         second->square = first;
      }
}

bool TerrainBlock::buildPolyList(AbstractPolyList* polyList, const Box3F& box, const SphereF&)
{
   SquareRange range;
   if (!setupSquareRange(box, &range))
      return false;
   polyList->setTransform(&mObjToWorld, mObjScale);
   polyList->setObject(this);
   // At most 100 columns; the corners of the current and the next grid row
   // are shared between neighbouring squares through these slots.
   constexpr S32 kMaxColumns = 100;
   range.xEnd = std::min(range.xEnd, range.xStart + kMaxColumns);
   S32 rows[2][kMaxColumns + 1];
   std::fill(&rows[0][0], &rows[0][0] + 2 * (kMaxColumns + 1), -1);
   S32* current = rows[0];
   S32* next = rows[1];
   const TerrainFile& file = *getFile();
   const F32 size = F32(mSquareSize);
   bool emitted = false;
   for (S32 y = range.yStart; y < range.yEnd; ++y)
   {
      std::swap(current, next);
      std::fill(next, next + kMaxColumns + 1, -1);
      for (S32 x = range.xStart; x < range.xEnd; ++x)
      {
         if (!squareTakesPart(range, x, y))
            continue;
         emitted = true;
         const S32 column = x - range.xStart;
         S32* slot[4] = {&current[column], &next[column], &next[column + 1], &current[column + 1]};
         static constexpr S32 kCorner[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
         U32 c[4];
         for (U32 i = 0; i < 4; ++i)
         {
            if (*slot[i] < 0)
            {
               const S32 gx = x + kCorner[i][0], gy = y + kCorner[i][1];
               *slot[i] = S32(polyList->addPoint(
                   Point3F(F32(gx) * size, F32(gy) * size, file.getHeight(gx, gy) / 32.0f)));
            }
            c[i] = U32(*slot[i]);
         }
         const bool main = file.findSquare(0, x, y).flags & PyramidSquare::MainDiagonal;
         const U32 tri[2][3] = {{main ? c[0] : c[1], c[main ? 1 : 2], c[main ? 2 : 3]},
                                {main ? c[0] : c[1], c[main ? 2 : 3], c[main ? 3 : 0]}};
         const U32 material = file.getFlags(x, y) >> 8;
         const U32 key = 2 * ((U32(x & TerrainGrid::Mask) << 16) + U32(y & TerrainGrid::Mask));
         for (U32 t = 0; t < 2; ++t)
         {
            polyList->begin(material, key + t);
            for (U32 v : tri[t])
               polyList->vertex(v);
            polyList->plane(tri[t][0], tri[t][1], tri[t][2]);
            polyList->end();
         }
      }
   }
   return emitted;
}

// --- ray casts -----------------------------------------------------------------------------
//
// The cast works in block units (one repetition spans 1 in x and y, one
// square 1/256; z stays in world units) and walks the squares the ray's
// shadow crosses through every repetition it reaches, coarse cells first
// (see the grid walk below), skipping cells whose height range the ray
// passes above or below.

namespace
{
constexpr F64 kNever = 1e20;

struct RaySegment
{
   F64 sx, sy, sz; // start, block units (z world units)
   F64 dx, dy, dz; // end - start
   F64 invDx, invDy; // 1 / dx and 1 / dy (unused for an axis without movement)
   F64 sz32, dz32;   // sz and dz in the file's height units (32 per world unit)

   F64 xAt(F64 t) const { return sx + dx * t; }
   F64 yAt(F64 t) const { return sy + dy * t; }
   // Where the ray crosses the plane n . p = n . p0; never when parallel.
   F64 cross(F64 nx, F64 ny, F64 nz, F64 px, F64 py, F64 pz) const
   {
      const F64 denominator = nx * dx + ny * dy + nz * dz;
      if (denominator == 0.0)
         return kNever;
      return (nx * (px - sx) + ny * (py - sy) + nz * (pz - sz)) / denominator;
   }
};

// `ifTrue` when `condition` holds, else `otherwise`, by bit masks and
// without a branch: the conditions it serves are as good as random, and a
// branch on them would be mispredicted half the time. Compilers rebuild a
// branch from the plain mask expression, so the mask is hidden from the
// optimiser where the compiler allows.
F64 pick(bool condition, F64 ifTrue, F64 otherwise)
{
   U64 mask = 0 - U64(condition);
#if defined(__GNUC__) || defined(__clang__)
   asm("" : "+r"(mask));
#endif
   return std::bit_cast<F64>((std::bit_cast<U64>(ifTrue) & mask) |
                             (std::bit_cast<U64>(otherwise) & ~mask));
}

// Two doubles worked on together (plane P in lane 0, plane N in lane 1):
// each lane's operations are the scalar ones, so the results are the same
// as two scalar evaluations.
using F64Pair = F64 __attribute__((vector_size(16)));
using U64Pair = U64 __attribute__((vector_size(16)));

// `ifTrue` where `condition` holds, else `otherwise`, lane by lane, by masks.
F64Pair pickPair(bool condition, F64Pair ifTrue, F64Pair otherwise)
{
   U64 bits = 0 - U64(condition);
#if defined(__GNUC__) || defined(__clang__)
   asm("" : "+r"(bits));
#endif
   const U64Pair mask = {bits, bits};
   return F64Pair(((U64Pair)ifTrue & mask) | ((U64Pair)otherwise & ~mask));
}

// a + d where a < b, else a: by the comparison's mask where the processor
// has one (a branch would be as good as random, and the compilers rebuild
// one from a mask they can see through, or route the mask through the
// integer registers, which lengthens the chain of sums it is part of).
F64 addIfBelow(F64 a, F64 b, F64 d)
{
#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
   __m128d mask = _mm_set_sd(a);
   asm("cmpltsd %1, %0" : "+x"(mask) : "x"(_mm_set_sd(b)));
   return a + _mm_cvtsd_f64(_mm_and_pd(mask, _mm_set_sd(d)));
#else
   return a < b ? a + d : a;
#endif
}

// The two triangles of level-0 square (x, y) over the ray's interval
// [tIn, tOut]: the ray's first crossing, as t and the crossed plane's
// normal (block units). Kept out of the walks' loops, which call it for
// about one square a ray, so that their own values stay in registers.
[[gnu::noinline]] bool castSquare(const TerrainFile& file, const RaySegment& ray, F64 tIn,
                                  F64 tOut, S32 x, S32 y, F64* tHit, Point3F* normal)
{
   const F64 h00 = file.getHeight(x, y) / 32.0, h10 = file.getHeight(x + 1, y) / 32.0;
   const F64 h01 = file.getHeight(x, y + 1) / 32.0, h11 = file.getHeight(x + 1, y + 1) / 32.0;
   const F64 step = 1.0 / TerrainGrid::Size;
   const F64 x0 = x * step, y0 = y * step;
   // The split as data, not as a branch: it alternates square by square,
   // so a branch on it would be mispredicted half the time. Both splits
   // share the planes' y slopes; their x slopes trade places.
   const bool main = (file.findSquare(0, x, y).flags & PyramidSquare::MainDiagonal) != 0;
   const F64 slopeA = h00 - h10, slopeC = h01 - h11;
   // The planes' normals, P and N in the lanes: (nx, ny, step).
   const F64Pair nx = pickPair(main, F64Pair{slopeA, slopeC}, F64Pair{slopeC, slopeA});
   const F64Pair ny = {h10 - h11, h00 - h01};
   const F64 d1 = F64(1 - 2 * S32(main)); // dividing-plane normal (1, d1, 0)
   // The point both triangle planes pass through (y = y0).
   const F64Pair corner = pickPair(main, F64Pair{x0, h00}, F64Pair{x0 + step, h10});
   const F64 px = corner[0], pz = corner[1];
   // The dividing plane passes through (px, y0): the diagonal's corner.
   auto side = [&](F64 t) { return (ray.xAt(t) - px) + d1 * (ray.yAt(t) - y0) >= 0.0; };
   const bool startP = side(0.0), endP = side(1.0);
   // All three crossings at once, without branches: which of them decides
   // is as good as random, and their divisions overlap. A plane parallel
   // to the ray is never crossed.
   const F64Pair denominator = nx * ray.dx + ny * ray.dy + step * ray.dz;
   const F64Pair numerator = nx * (px - ray.sx) + ny * (y0 - ray.sy) + step * (pz - ray.sz);
   const U64Pair parallel = denominator == 0.0;
   const F64Pair never = {kNever, kNever}, one = {1.0, 1.0};
   const F64Pair divisor = F64Pair(((U64Pair)one & parallel) | ((U64Pair)denominator & ~parallel));
   const F64Pair crossings = F64Pair(((U64Pair)never & parallel) |
                                     ((U64Pair)(numerator / divisor) & ~parallel));
   const F64 tD = ray.cross(1.0, d1, 0.0, px, y0, 0.0);
   const F64 tStartSide = crossings[!startP], tEndSide = crossings[!endP];
   // Both ends on one side: that side's plane. Otherwise the start side's
   // crossing before the diagonal (not at the very start), else the end
   // side's crossing after it.
   const bool sameSide = startP == endP;
   const bool startHit = (tStartSide >= tIn) & (tStartSide <= tOut) &
                         (sameSide | ((tStartSide <= tD) & (tStartSide != 0.0)));
   const bool endHit = !sameSide & (tEndSide >= tIn) & (tEndSide >= tD) & (tEndSide <= tOut);
   if (!(startHit | endHit))
      return false;
   const bool onP = startHit ? startP : endP;
   *tHit = pick(startHit, tStartSide, tEndSide);
   normal->set(F32(nx[!onP]), F32(ny[!onP]), F32(step));
   return true;
}

// --- the grid walk -----------------------------------------------------------------------------
//
// The ray crosses cells of 8 x 8 squares in order, as a 2D DDA over the
// unwrapped grid (a cell's data is found by wrapping its coordinates); a
// cell whose height range the ray's heights over the cell can meet
// is walked again square by square, and each square it can meet gets the
// exact test. The first square that reports a hit holds the first hit. A
// cell's interval runs from where the walk entered it to the first of its
// exit crossings (or the end of its parent's): neighbours share their
// boundary t and a finer walk spans its parent cell's interval exactly, so
// no part of the ray falls between the squares tested. Where the ray
// passes exactly through a corner, both axes step at once, as the ray
// touches the two squares beside the corner only there.
//
// A cell is skipped when the ray passes above or below its height range
// over the cell's interval, or when it is all holes and holes count (the
// first repetition, unless holes collide). A coarse cell the ray can meet
// is walked only over the stretch where the ray's height also lies within
// the band around the cell's fitted plane (TerrainFile::cellPlane), which
// on a slope turns most of them away. The coarse walk goes a column at a
// time (see walkColumns); the square walk cell by cell. Heights are
// compared in the file's units (1/32 world unit): the ray's heights are
// scaled by 32 instead of each square's limits divided by it, which gives
// the same answers (a scale by a power of two is exact).
constexpr S32 kWalkLevels[] = {3, 0};
constexpr S32 kWalkDepth = S32(sizeof(kWalkLevels) / sizeof(kWalkLevels[0]));

// The cell of `size` grid squares holding block coordinate v, a point on a
// cell line counting to the lower cell (as the ray leaves it there).
// Without branches: the corrections are as good as random. The size is a
// power of two, so scaling by it and by the grid size is exact, and the
// comparisons below are exact.
S32 cellAt(F64 v, S32 size)
{
   const F64 grid = v * TerrainGrid::Size;
   S32 cell = S32(grid / size);
   cell -= S32(F64(cell) * size > grid); // truncation went towards zero
   return cell - S32(F64(cell) * size == grid);
}

struct GridWalk
{
   const TerrainFile& file;
   const RaySegment& ray;
   F64* tHit;
   Point3F* normal;
   // Per axis: the step between cells, whether the ray moves towards higher
   // cells, and the t from one grid line to the next (never without motion).
   S32 stepX, stepY, aheadX, aheadY;
   F64 lineX, lineY;
   F64 invDz32;   // 1 / the ray's climb in height units (0 when level)
   U16 holeFlags; // AllEmpty unless holes collide (it counts in the first repetition only)

   GridWalk(const TerrainFile& f, const RaySegment& r, F64* hit, Point3F* n)
       : file(f), ray(r), tHit(hit), normal(n), holeFlags(0)
   {
      stepX = ray.dx > 0 ? 1 : -1, stepY = ray.dy > 0 ? 1 : -1;
      aheadX = ray.dx > 0 ? 1 : 0, aheadY = ray.dy > 0 ? 1 : 0;
      lineX = ray.dx == 0.0 ? kNever : std::fabs(ray.invDx) / TerrainGrid::Size;
      lineY = ray.dy == 0.0 ? kNever : std::fabs(ray.invDy) / TerrainGrid::Size;
      invDz32 = ray.dz32 != 0.0 ? 1.0 / ray.dz32 : 0.0;
   }

   // Narrows [t0, t1] to where the ray's height lies within the square's
   // height range, widened by a height unit against rounding (the ray
   // climbs or falls).
   void clipToBand(const PyramidSquare& square, F64* t0, F64* t1) const
   {
      const F64 tLow = (F64(square.minHeight) - 1.0 - ray.sz32) * invDz32;
      const F64 tHigh = (F64(square.maxHeight) + 1.0 - ray.sz32) * invDz32;
      *t0 = std::max(*t0, std::min(tLow, tHigh));
      *t1 = std::min(*t1, std::max(tLow, tHigh));
   }

   // Narrows [t0, t1] to where the ray's height lies within the band
   // around plane cell (cx, cy)'s plane (unwrapped coordinates). Along the
   // ray, its height above the plane is linear in t: a + b t.
   void clipToPlane(S32 cx, S32 cy, F64* t0, F64* t1) const
   {
      const CellPlane& plane = file.cellPlane(cx, cy);
      constexpr S32 n = 1 << TerrainFile::PlaneCellShift;
      const F64 slopeX = plane.slopeX, slopeY = plane.slopeY;
      // The ray's start in grid units from the cell's corner (exact scales).
      const F64 u = ray.sx * TerrainGrid::Size - F64(cx) * n;
      const F64 v = ray.sy * TerrainGrid::Size - F64(cy) * n;
      const F64 a = ray.sz32 - plane.height - slopeX * u - slopeY * v;
      const F64 b = ray.dz32 - (slopeX * ray.dx + slopeY * ray.dy) * TerrainGrid::Size;
      if (b == 0.0)
      {
         if (!(a >= -F64(plane.below) && a <= F64(plane.above)))
            *t0 = kNever;
         return;
      }
      const F64 inverse = 1.0 / b;
      const F64 tLow = (-F64(plane.below) - a) * inverse;
      const F64 tHigh = (F64(plane.above) - a) * inverse;
      *t0 = std::max(*t0, std::min(tLow, tHigh));
      *t1 = std::min(*t1, std::max(tLow, tHigh));
   }

   // The t at which the ray crosses grid line X along an axis, or never.
   static F64 crossing(S32 line, F64 start, F64 delta, F64 inverse)
   {
      return delta == 0.0 ? kNever : (F64(line) / TerrainGrid::Size - start) * inverse;
   }

   // A walk's start over the cells of pyramid level `Level`: the crossings
   // of the first grid lines ahead of cell (cx, cy), and the cells just past
   // the far ends of the walk's range, where it stops. (The walk starts
   // inside its range and moves one cell at a time along each axis in one
   // direction; the stops are worked out without a branch on the
   // direction, which is as good as random.)
   struct WalkStart
   {
      F64 nextX, nextY;
      S32 stopX, stopY;
   };
   template <S32 Level>
   WalkStart startWalk(S32 cx, S32 cy, S32 firstX, S32 firstY, U32 cellsX, U32 cellsY) const
   {
      constexpr S32 size = 1 << Level;
      return {crossing((cx + aheadX) * size, ray.sx, ray.dx, ray.invDx),
              crossing((cy + aheadY) * size, ray.sy, ray.dy, ray.invDy),
              firstX - 1 + aheadX * (S32(cellsX) + 1), firstY - 1 + aheadY * (S32(cellsY) + 1)};
   }

   // Square (x, y) of pyramid level `Level` (its squares), wrapped.
   template <S32 Level>
   static const PyramidSquare& squareAt(const PyramidSquare* squares, S32 x, S32 y)
   {
      constexpr U32 rowShift = TerrainGrid::Shift - Level;
      constexpr S32 cellMask = TerrainGrid::Mask >> Level;
      return squares[(U32(y & cellMask) << rowShift) + U32(x & cellMask)];
   }

   // A cell of walk level `Depth` (not the last) that the ray's heights over
   // [ta, tb] can meet: unless it is all holes and holes count, the cells
   // of the next level inside it, over the stretch where the ray's height
   // lies within the cell's height range (and, at the plane cells' level,
   // within its plane's band). Holes count only in the first repetition (a
   // finer walk's caller passes no hole flags outside it); they are looked
   // at only for a cell the ray can meet, a cell or two a ray.
   template <S32 Depth, bool Falls>
   bool enterCell(const PyramidSquare& square, S32 cx, S32 cy, F64 ta, F64 tb, U16 holes) const
   {
      constexpr S32 level = kWalkLevels[Depth];
      constexpr U32 perRepetition = U32(TerrainGrid::Size >> level);
      if ((square.flags & holes) != 0 &&
          (Depth > 0 || (U32(cx) < perRepetition && U32(cy) < perRepetition)))
         return false;
      F64 tIn = ta, tOut = tb;
      if (ray.dz32 != 0.0)
         clipToBand(square, &tIn, &tOut);
      if constexpr (level == TerrainFile::PlaneCellShift)
         clipToPlane(cx, cy, &tIn, &tOut);
      return tIn <= tOut && walkChildren<Depth, Falls>(tIn, tOut, cx, cy);
   }

   // Walks the cells of the next walk level inside cell (cx, cy) of walk
   // level `Depth`, from t0 to t1, from the one holding the ray at t0. Out
   // of line, so that the compiler does not work out its values from the
   // cell in the parent's loop, at every step.
   template <S32 Depth, bool Falls>
   [[gnu::noinline]] bool walkChildren(F64 t0, F64 t1, S32 cx, S32 cy) const
   {
      constexpr S32 shift = kWalkLevels[Depth] - kWalkLevels[Depth + 1];
      constexpr S32 childSize = 1 << kWalkLevels[Depth + 1];
      constexpr S32 children = 1 << shift;
      const S32 firstX = cx << shift, firstY = cy << shift;
      const S32 childX =
          std::clamp(cellAt(ray.xAt(t0), childSize), firstX, firstX + children - 1);
      const S32 childY =
          std::clamp(cellAt(ray.yAt(t0), childSize), firstY, firstY + children - 1);
      // Holes count only in the first repetition, which holds all of this
      // cell's children or none of them.
      constexpr U32 parents = U32(TerrainGrid::Size >> kWalkLevels[Depth]);
      const U16 holes = U32(cx) < parents && U32(cy) < parents ? holeFlags : U16(0);
      return walk<Depth + 1, Falls>(t0, t1, childX, childY, firstX, firstY, U32(children),
                                    U32(children), holes);
   }

   // Walks the cells of walk level `Depth` from t0 to t1, from cell
   // (cx, cy), the one holding the ray at t0, within cells first .. first +
   // count - 1 along each axis (in the level's cell units, unwrapped: a
   // finer walk stays in its parent cell). Each level's loop is a function
   // of its own (a finer walk runs for a cell or two a ray) so that the
   // coarse loop keeps its values in registers. `Falls` tells whether the
   // ray's height falls (dz < 0).
   template <S32 Depth, bool Falls>
   [[gnu::noinline]] bool walk(F64 t0, F64 t1, S32 cx, S32 cy, S32 firstX, S32 firstY,
                               U32 cellsX, U32 cellsY, U16 holes) const
   {
      constexpr S32 level = kWalkLevels[Depth];
      constexpr S32 size = 1 << level;
      const PyramidSquare* const squares = file.mLevels[level];
      const F64 sz32 = ray.sz32, dz32 = ray.dz32;
      const WalkStart start = startWalk<level>(cx, cy, firstX, firstY, cellsX, cellsY);
      F64 nextX = start.nextX, nextY = start.nextY;
      const F64 deltaX = lineX * size, deltaY = lineY * size;
      const S32 stepCellX = stepX, stepCellY = stepY;
      const S32 stopX = start.stopX, stopY = start.stopY;
      F64 ta = t0, za = sz32 + dz32 * t0;
      // The cells in order: along the ray each cell's interval ends no
      // earlier than it starts, so the ray's height at its start (a falling
      // ray) or at its end (a rising one) is its highest over the cell,
      // without comparing the two. Only the first cell's interval can end
      // before its start (by rounding, when the ray starts within a hair of
      // a grid line); the walk then compares throughout.
      auto cells = [&](auto order) __attribute__((always_inline)) {
         for (;;)
         {
            const F64 tb = std::min(std::min(nextX, nextY), t1);
            const F64 zb = sz32 + dz32 * tb;
            const PyramidSquare& square = squareAt<level>(squares, cx, cy);
            constexpr bool ordered = decltype(order)::value;
            const F64 top = ordered ? (Falls ? za : zb) : std::max(za, zb);
            const F64 bottom = ordered ? (Falls ? zb : za) : std::min(za, zb);
            const F64 low = square.minHeight, high = square.maxHeight;
            const bool below = top <= low;
            const bool above = bottom >= high;
            if (!(below | above))
            {
               if constexpr (Depth + 1 < kWalkDepth)
               {
                  if (enterCell<Depth, Falls>(square, cx, cy, ta, tb, holes))
                     return true;
               }
               else if ((square.flags & holes) == 0 &&
                        castSquare(file, ray, ta, tb, cx, cy, tHit, normal))
                  return true;
            }
            if (tb >= t1)
               return false;
            if (nextX < nextY)
            {
               cx += stepCellX, nextX += deltaX;
               if (cx == stopX)
                  return false;
            }
            else if (nextY < nextX)
            {
               cy += stepCellY, nextY += deltaY;
               if (cy == stopY)
                  return false;
            }
            else
            {
               cx += stepCellX, nextX += deltaX, cy += stepCellY, nextY += deltaY;
               const bool leftX = cx == stopX, leftY = cy == stopY;
               if (leftX | leftY)
                  return false;
            }
            ta = tb;
            za = zb;
         }
      };
      if (std::min(std::min(nextX, nextY), t1) >= t0) [[likely]]
         return cells(std::true_type());
      return cells(std::false_type());
   }

   // The coarse walk, a column at a time along the axis the ray moves along
   // the most (the major axis): a step along the major axis is one column,
   // and the ray takes at most one step along the other axis inside a
   // column (rounding aside). The cells, their intervals and the order are
   // the cell walk's, from the same sums, so every result is the same; but
   // the minor step is taken by masks instead of a branch, which would be
   // as good as random, and one branch per column asks whether either of
   // its (one or two) cells can be met.
   template <bool Falls, bool XMajor>
   [[gnu::noinline]] bool walkColumns(F64 t0, F64 t1, S32 cx, S32 cy, S32 firstX, S32 firstY,
                                      U32 cellsX, U32 cellsY) const
   {
      constexpr S32 level = kWalkLevels[0];
      constexpr S32 size = 1 << level;
      const PyramidSquare* const squares = file.mLevels[level];
      const F64 sz32 = ray.sz32, dz32 = ray.dz32;
      const WalkStart start = startWalk<level>(cx, cy, firstX, firstY, cellsX, cellsY);
      // Major axis a, minor axis b.
      S32 ca = XMajor ? cx : cy, cb = XMajor ? cy : cx;
      F64 nextA = XMajor ? start.nextX : start.nextY, nextB = XMajor ? start.nextY : start.nextX;
      const F64 deltaA = (XMajor ? lineX : lineY) * size, deltaB = (XMajor ? lineY : lineX) * size;
      const S32 stepA = XMajor ? stepX : stepY, stepB = XMajor ? stepY : stepX;
      const S32 stopA = XMajor ? start.stopX : start.stopY;
      const S32 stopB = XMajor ? start.stopY : start.stopX;
      auto at = [&](S32 a, S32 b) -> const PyramidSquare& {
         return squareAt<level>(squares, XMajor ? a : b, XMajor ? b : a);
      };
      auto meets = [](const PyramidSquare& square, F64 za, F64 zb) {
         const F64 top = std::max(za, zb), bottom = std::min(za, zb);
         return !((top <= square.minHeight) | (bottom >= square.maxHeight));
      };
      auto enter = [&](S32 a, S32 b, F64 ta, F64 tb) {
         return enterCell<0, Falls>(at(a, b), XMajor ? a : b, XMajor ? b : a, ta, tb, holeFlags);
      };
      F64 ta = t0, za = sz32 + dz32 * t0;
      // As in the cell walk, along the ray each column's interval ends no
      // earlier than it starts, but for the first where the ray starts
      // within a hair of a grid line: only then are the heights compared.
      auto columns = [&](auto order) __attribute__((always_inline)) {
         constexpr bool ordered = decltype(order)::value;
         for (;;)
         {
            // Cell A from ta to tb1; where the ray steps along the minor
            // axis inside the column, cell B beyond it from tb1 to tb2.
            const F64 tb1 = std::min(std::min(nextA, nextB), t1);
            const F64 nextB2 = addIfBelow(nextB, nextA, deltaB);
            const bool splits = nextB < nextA;
            const S32 cb2 = cb + (splits ? stepB : 0);
            const F64 tb2 = std::min(std::min(nextA, nextB2), t1);
            const F64 z2 = sz32 + dz32 * tb2;
            const PyramidSquare& first = at(ca, cb);
            const PyramidSquare& second = at(ca, cb2);
            const F64 low = std::min(first.minHeight, second.minHeight);
            const F64 high = std::max(first.maxHeight, second.maxHeight);
            F64 top = Falls ? za : z2, bottom = Falls ? z2 : za;
            if constexpr (!ordered)
            {
               const F64 z1 = sz32 + dz32 * tb1;
               top = std::max(std::max(za, z1), z2), bottom = std::min(std::min(za, z1), z2);
            }
            // The column's cells together first; then one by one.
            if (!((top <= low) | (bottom >= high)))
            {
               const F64 z1 = sz32 + dz32 * tb1;
               if (meets(first, za, z1) && enter(ca, cb, ta, tb1))
                  return true;
               if (splits && tb1 < t1 && cb2 != stopB && meets(second, z1, z2) &&
                   enter(ca, cb2, tb1, tb2))
                  return true;
            }
            if ((tb2 >= t1) | (cb2 == stopB))
               return false;
            ta = tb2;
            za = z2;
            if (nextA < nextB2) [[likely]]
            {
               ca += stepA, nextA += deltaA, cb = cb2, nextB = nextB2;
               if (ca == stopA)
                  return false;
               continue;
            }
            // Through a corner (both axes step) or, by rounding, a second
            // minor step in the column, as the cell walk takes them.
            cb = cb2 + stepB, nextB = nextB2 + deltaB;
            if (nextA == nextB2)
               ca += stepA, nextA += deltaA;
            if ((ca == stopA) | (cb == stopB))
               return false;
         }
      };
      if (std::min(std::min(nextA, nextB), t1) >= t0) [[likely]]
         return columns(std::true_type());
      return columns(std::false_type());
   }

   // The ray's first crossing of the terrain: one walk over the coarsest
   // cells its shadow crosses, through every repetition (cells are found
   // by wrapping their coordinates).
   bool cast() const
   {
      // Only where the ray's height lies within the block's height range
      // (widened by a height unit against rounding) can it meet anything.
      const PyramidSquare& block = file.findSquare(TerrainGrid::Shift, 0, 0);
      F64 t0 = 0.0, t1 = 1.0;
      if (ray.dz32 != 0.0)
         clipToBand(block, &t0, &t1);
      else if (ray.sz32 < block.minHeight - 1.0 || ray.sz32 > block.maxHeight + 1.0)
         return false;
      if (!(t0 <= t1))
         return false;
      S32 cx, cy, firstX, firstY;
      U32 cellsX, cellsY;
      cellRange(ray.sx, ray.dx, t0, t1, &cx, &firstX, &cellsX);
      cellRange(ray.sy, ray.dy, t0, t1, &cy, &firstY, &cellsY);
      const bool xMajor = std::fabs(ray.dx) >= std::fabs(ray.dy);
      if (ray.dz32 < 0.0)
         return xMajor ? walkColumns<true, true>(t0, t1, cx, cy, firstX, firstY, cellsX, cellsY)
                       : walkColumns<true, false>(t0, t1, cx, cy, firstX, firstY, cellsX, cellsY);
      return xMajor ? walkColumns<false, true>(t0, t1, cx, cy, firstX, firstY, cellsX, cellsY)
                    : walkColumns<false, false>(t0, t1, cx, cy, firstX, firstY, cellsX, cellsY);
   }

   // Along an axis: the coarsest cell holding the ray at t0 and the cells
   // the walk may visit, from that cell to about the one at t1 with a few
   // cells of margin each way (they only stop a walk that rounding would
   // carry past its end). Along an axis without motion the ray stays in
   // one cell, and on a line between two repetitions it belongs to the
   // repetition above it (the one holding floor(start)), while on a line
   // inside a repetition it belongs to the cell below.
   void cellRange(F64 start, F64 delta, F64 t0, F64 t1, S32* cell, S32* first, U32* cells) const
   {
      constexpr S32 size = 1 << kWalkLevels[0];
      constexpr S32 perRepetition = TerrainGrid::Size >> kWalkLevels[0];
      const S32 from = cellAt(start + delta * t0, size);
      if (delta == 0.0)
      {
         S32 repetition = S32(start);
         if (F64(repetition) > start)
            --repetition; // truncation went towards zero
         *cell = std::clamp(from, repetition * perRepetition,
                            repetition * perRepetition + perRepetition - 1);
         *first = *cell;
         *cells = 1;
         return;
      }
      // Truncation lands within two cells of the end's cell.
      const S32 to = S32((start + delta * t1) * perRepetition);
      *cell = from;
      *first = std::min(from, to) - 3;
      *cells = U32(std::abs(to - from)) + 7;
   }
};

} // namespace

bool TerrainBlock::castRay(const Point3F& start, const Point3F& end, RayInfo* info)
{
   return castRayWithHoles(start, end, info, false);
}

bool TerrainBlock::getTerrainHeight(const Point2F& pos, F32& height)
{
   return getHeight(pos, &height);
}

bool TerrainBlock::getTerrainHeightRange(F32& lowest, F32& highest)
{
   const TerrainFile* file = getFile();
   if (!file)
      return false;
   const PyramidSquare& top = file->findSquare(TerrainGrid::Shift, 0, 0);
   lowest = top.minHeight / 32.0f;
   highest = top.maxHeight / 32.0f;
   return true;
}

bool TerrainBlock::castRayCoarse(const Point3F& start, const Point3F& end, RayInfo* info)
{
   return castRayWithHoles(start, end, info, false);
}

bool TerrainBlock::castVerticalRay(const Point3F& start, const Point3F& end, RayInfo* info,
                                   bool holesCollide) const
{
   if (start.z == end.z)
      return false;
   F32 height = 0.0f;
   Point3F normal;
   // The same holes as the walk below: the copies of a hole are solid.
   if (!getSurface(Point2F(start.x, start.y), &normal, &height, true,
                   holesCollide ? Holes::None : Holes::FirstRepetition))
      return false;
   const F32 t = (height - start.z) / (end.z - start.z);
   if (t < 0.0f || t > 1.0f)
      return false;
   info->t = t;
   info->normal = normal;
   return true;
}

bool TerrainBlock::castRayWithHoles(const Point3F& start, const Point3F& end, RayInfo* info,
                                    bool holesCollide)
{
   info->object = this;
   // The file without a dynamic cast on every cast when the handle holds a
   // TerrainFile itself (as the ".ter" creator makes).
   const ResourceObject* entry = mFile.getEntry();
   const ResourceInstance* instance = entry ? entry->mInstance : nullptr;
   const TerrainFile* file = instance && typeid(*instance) == typeid(TerrainFile)
                                 ? static_cast<const TerrainFile*>(instance)
                                 : getFile();
   if (!file)
      return false;
   if (start.x == end.x && start.y == end.y)
      return castVerticalRay(start, end, info, holesCollide);
   // A ray that stays clearly above or below the whole terrain meets
   // nothing: turned away before the walk's set-up and its divisions. (Two
   // height units of margin: the walk's own test, which also turns these
   // away, widens the range by one.)
   {
      const PyramidSquare& whole = file->findSquare(TerrainGrid::Shift, 0, 0);
      const F32 lowZ = std::min(start.z, end.z) * 32.0f, highZ = std::max(start.z, end.z) * 32.0f;
      if (lowZ > F32(whole.maxHeight) + 2.0f || highZ < F32(whole.minHeight) - 2.0f)
         return false;
   }
   // Block units: one repetition spans 1 in x and y; z stays in world units.
   const F64 blockSize = F64(mSquareSize) * TerrainGrid::Size;
   // A power-of-two block size (the usual one) divides exactly as a
   // multiplication by its reciprocal, which costs a fraction of a division;
   // the reciprocal is built from its exponent, without a division at the
   // head of every cast's chain of work.
   const bool powerOfTwo = mSquareSize > 0 && (mSquareSize & (mSquareSize - 1)) == 0;
   const S32 blockShift = std::countr_zero(U32(mSquareSize)) + TerrainGrid::Shift;
   const F64 inverseBlockSize =
       powerOfTwo ? std::bit_cast<F64>(U64(1023 - blockShift) << 52) : 1.0 / blockSize;
   auto toBlockUnits = [&](F64 v) { return powerOfTwo ? v * inverseBlockSize : v / blockSize; };
   const F64 sx = toBlockUnits(start.x), sy = toBlockUnits(start.y);
   const F64 ex = toBlockUnits(end.x), ey = toBlockUnits(end.y);
   const F64 limit = F64(TerrainGrid::MaxGridCoordinate) / TerrainGrid::Size;
   if (!(std::fabs(sx) < limit && std::fabs(sy) < limit && std::fabs(ex) < limit &&
         std::fabs(ey) < limit))
      return false;
   // The pyramid walk's segment: the same start, its movement from the
   // single-precision difference of the ends.
   RaySegment ray{sx, sy, start.z, toBlockUnits(end.x - start.x), toBlockUnits(end.y - start.y),
                  F64(end.z) - start.z, 0.0, 0.0, 0.0, 0.0};
   ray.sz32 = ray.sz * 32.0;
   ray.dz32 = ray.dz * 32.0;
   ray.invDx = ray.dx != 0.0 ? 1.0 / ray.dx : 0.0;
   ray.invDy = ray.dy != 0.0 ? 1.0 / ray.dy : 0.0;
   F64 t = 0.0;
   Point3F normal;
   GridWalk walk(*file, ray, &t, &normal);
   // Holes count only in the first repetition, and there only unless
   // they collide.
   walk.holeFlags = holesCollide ? 0 : PyramidSquare::AllEmpty;
   if (!walk.cast())
      return false;
   info->t = F32(t);
   // Normalised here (the same steps as Point3F::normalize, which is a call
   // through the math table): the plane's z part is never 0, so neither is
   // its length.
   normal.z *= F32(blockSize);
   const F32 squared = normal.x * normal.x + normal.y * normal.y + normal.z * normal.z;
   info->normal = normal * (1.0f / std::sqrt(squared));
   return true;
}
