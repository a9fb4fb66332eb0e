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
#include <cmath>
#include <utility>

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
   const bool inFirst = x >= 0 && x <= TerrainGrid::Mask && y >= 0 && y <= TerrainGrid::Mask;
   return !(inFirst && (square.flags & PyramidSquare::AllEmpty));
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
// square 1/256; z stays in world units) and walks the repetitions the ray
// crosses; in each it descends the square pyramid with an explicit stack,
// skipping squares whose height range the ray passes above or below, and
// visits the children a ray crosses in order along it.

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
   // The height at t in the file's units: 32 * (sz + dz * t), exactly.
   F64 zUnitsAt(F64 t) const { return sz32 + dz32 * t; }
   // Where the ray crosses the plane n . p = n . p0; never when parallel.
   F64 cross(F64 nx, F64 ny, F64 nz, F64 px, F64 py, F64 pz) const
   {
      const F64 denominator = nx * dx + ny * dy + nz * dz;
      if (denominator == 0.0)
         return kNever;
      return (nx * (px - sx) + ny * (py - sy) + nz * (pz - sz)) / denominator;
   }
};

struct TraversalEntry
{
   F64 tIn, tOut;
   S32 x, y, level;
};

// The two triangles of level-0 square (x, y): the ray's first crossing
// within [tIn, tOut], as t and the crossed plane's normal (block units).
bool castSquare(const TerrainFile& file, const RaySegment& ray, const TraversalEntry& entry,
                F64* tHit, Point3F* normal)
{
   const S32 x = entry.x, y = entry.y;
   const F64 h00 = file.getHeight(x, y) / 32.0, h10 = file.getHeight(x + 1, y) / 32.0;
   const F64 h01 = file.getHeight(x, y + 1) / 32.0, h11 = file.getHeight(x + 1, y + 1) / 32.0;
   const F64 step = 1.0 / TerrainGrid::Size;
   const F64 x0 = x * step, y0 = y * step;
   F64 p[3], n[3], d[2]; // plane P, plane N, dividing-plane normal (z = 0)
   F64 px, pz;           // the point both triangle planes pass through (y = y0)
   if (file.findSquare(0, x, y).flags & PyramidSquare::MainDiagonal)
   {
      p[0] = h00 - h10, p[1] = h10 - h11, p[2] = step;
      n[0] = h01 - h11, n[1] = h00 - h01, n[2] = step;
      d[0] = 1.0, d[1] = -1.0;
      px = x0, pz = h00;
   }
   else
   {
      p[0] = h01 - h11, p[1] = h10 - h11, p[2] = step;
      n[0] = h00 - h10, n[1] = h00 - h01, n[2] = step;
      d[0] = 1.0, d[1] = 1.0;
      px = x0 + step, pz = h10;
   }
   // The dividing plane passes through (px, y0): the diagonal's corner.
   auto side = [&](F64 t) {
      return d[0] * (ray.xAt(t) - px) + d[1] * (ray.yAt(t) - y0) >= 0.0;
   };
   // Each crossing is worked out only when needed (each costs a division).
   auto crossing = [&](bool onP) {
      const F64* plane = onP ? p : n;
      return ray.cross(plane[0], plane[1], plane[2], px, y0, pz);
   };
   const bool startP = side(0.0), endP = side(1.0);
   auto hit = [&](bool onP, F64 t) {
      *tHit = t;
      const F64* plane = onP ? p : n;
      normal->set(F32(plane[0]), F32(plane[1]), F32(plane[2]));
      return true;
   };
   if (startP == endP)
   {
      const F64 t = crossing(startP);
      return t >= entry.tIn && t <= entry.tOut && hit(startP, t);
   }
   const F64 tD = ray.cross(d[0], d[1], 0.0, px, y0, 0.0);
   const F64 tStartSide = crossing(startP);
   if (tStartSide >= entry.tIn && tStartSide <= tD && tStartSide <= entry.tOut && tStartSide != 0.0)
      return hit(startP, tStartSide);
   const F64 tEndSide = crossing(endP);
   return tEndSide >= entry.tIn && tEndSide >= tD && tEndSide <= entry.tOut && hit(endP, tEndSide);
}

// Whether the ray can meet anything inside the pyramid square of `entry`:
// false when it passes above or below the square's height range over
// [tIn, tOut], or when the square is all holes and holes count (the first
// repetition, unless holes collide). Heights are compared in the file's
// units (1/32 world unit): the ray's heights are scaled by 32 instead of
// each square's limits divided by it, which gives the same answers (a scale
// by a power of two is exact).
struct SquareFilter
{
   const TerrainFile& file;
   const RaySegment& ray;
   U16 holeFlags; // AllEmpty in the first repetition when holes do not collide, else 0

   const PyramidSquare* square(const TraversalEntry& entry) const
   {
      return &file.findSquare(U32(entry.level), entry.x, entry.y);
   }
   // The four grid squares of a level-1 square and their corners' heights.
   void prefetchLeaves(const TraversalEntry& entry) const
   {
      for (S32 row = 0; row < 2; ++row)
         __builtin_prefetch(&file.findSquare(0, entry.x, entry.y + row));
      for (S32 row = 0; row < 3; ++row)
         __builtin_prefetch(&file.mHeightMap[TerrainGrid::index(entry.x, entry.y + row)]);
   }
   // Without branches: whether a child is kept is as good as random. zIn
   // and zOut are the ray's heights at the ends, in file units.
   bool crossable(const PyramidSquare& found, F64 zIn, F64 zOut) const
   {
      const F64 low = found.minHeight, high = found.maxHeight;
      const bool below = (zIn <= low) & (zOut <= low);
      const bool above = (zIn >= high) & (zOut >= high);
      const bool hole = (found.flags & holeFlags) != 0;
      return !(below | above | hole);
   }
   bool crossable(const TraversalEntry& entry) const
   {
      return crossable(*square(entry), ray.zUnitsAt(entry.tIn), ray.zUnitsAt(entry.tOut));
   }
};

// Pushes the children of `entry` that the ray crosses and that it can meet
// anything in, the first along the ray on top. The children's squares are
// fetched together before any is tested, so their memory loads overlap.
void pushChildren(const SquareFilter& filter, const TraversalEntry& entry,
                  TraversalEntry* stack, S32& top)
{
   const RaySegment& ray = filter.ray;
   const S32 half = 1 << (entry.level - 1);
   const F64 midX = F64(entry.x + half) / TerrainGrid::Size;
   const F64 midY = F64(entry.y + half) / TerrainGrid::Size;
   F64 tx = ray.dx == 0.0 ? kNever : (midX - ray.sx) * ray.invDx;
   F64 ty = ray.dy == 0.0 ? kNever : (midY - ray.sy) * ray.invDy;
   tx = tx < entry.tIn ? kNever : tx;
   ty = ty < entry.tIn ? kNever : ty;
   const S32 cx = entry.x + (ray.xAt(entry.tIn) > midX ? half : 0);
   const S32 cy = entry.y + (ray.yAt(entry.tIn) > midY ? half : 0);
   const S32 ox = cx == entry.x ? entry.x + half : entry.x; // across the x middle
   const S32 oy = cy == entry.y ? entry.y + half : entry.y;
   const S32 level = entry.level - 1;
   const F64 tIn = entry.tIn, tOut = entry.tOut;
   // Up to three children along the ray: the one the ray enters in, the one
   // across the first middle line it crosses, and the one across both.
   const F64 t1 = std::min(tx, ty), t2 = std::max(tx, ty);
   const bool hasSecond = t1 <= tOut, hasThird = t2 <= tOut && t1 != t2;
   const F64 out0 = std::min(t1, tOut);
   const F64 out1 = t1 == t2 ? tOut : std::min(t2, tOut);
   const TraversalEntry children[3] = {
       {tIn, out0, cx, cy, level},
       {t1, out1, tx <= ty ? ox : cx, ty <= tx ? oy : cy, level},
       {t2, tOut, ox, oy, level}};
   const PyramidSquare* squares[3];
   for (S32 i = 0; i < 3; ++i)
   {
      squares[i] = filter.square(children[i]);
      __builtin_prefetch(squares[i]);
   }
   // Neighbouring children share the ray's height at their common boundary.
   const F64 zIn = ray.zUnitsAt(tIn), z0 = ray.zUnitsAt(out0), z1 = ray.zUnitsAt(out1),
             zOut = ray.zUnitsAt(tOut);
   const bool keep0 = filter.crossable(*squares[0], zIn, z0);
   const bool keep1 = hasSecond & filter.crossable(*squares[1], z0, z1);
   const bool keep2 = hasThird & filter.crossable(*squares[2], z1, zOut);
   // The squares and heights beneath a kept child of level 1 are next to be
   // needed and the least likely to be in the cache: fetch them now.
   if (level == 1)
   {
      const bool keep[3] = {keep0, keep1, keep2};
      for (S32 i = 0; i < 3; ++i)
         if (keep[i])
            filter.prefetchLeaves(children[i]);
   }
   // Written unconditionally, kept by moving the top (the stack has room).
   stack[top] = children[2];
   top += keep2;
   stack[top] = children[1];
   top += keep1;
   stack[top] = children[0];
   top += keep0;
}
// The smallest pyramid square of the repetition at (gridX, gridY) that
// holds the whole segment [tStart, tEnd]: the walk starts there instead of at
// the block's square, which a short segment would descend through in vain.
TraversalEntry startingSquare(const RaySegment& ray, F64 tStart, F64 tEnd, S32 gridX, S32 gridY)
{
   constexpr F64 kSlack = 1e-6; // grid units, against rounding at square edges
   const F64 size = TerrainGrid::Size;
   auto cell = [&](F64 v, S32 origin) {
      return std::clamp(S32(std::floor(v)) - origin, 0, TerrainGrid::Mask);
   };
   const F64 x0 = ray.xAt(tStart) * size, x1 = ray.xAt(tEnd) * size;
   const F64 y0 = ray.yAt(tStart) * size, y1 = ray.yAt(tEnd) * size;
   const S32 loX = cell(std::min(x0, x1) - kSlack, gridX), hiX = cell(std::max(x0, x1) + kSlack, gridX);
   const S32 loY = cell(std::min(y0, y1) - kSlack, gridY), hiY = cell(std::max(y0, y1) + kSlack, gridY);
   S32 level = 0;
   while ((((loX ^ hiX) | (loY ^ hiY)) >> level) != 0)
      ++level;
   return {tStart, tEnd, gridX + (loX >> level << level), gridY + (loY >> level << level), level};
}
// The ray's first crossing of the terrain in the repetition at grid
// (gridX, gridY), between tStart and tEnd.
bool castRepetition(const SquareFilter& filter, F64 tStart, F64 tEnd, S32 gridX, S32 gridY,
                    F64* tHit, Point3F* normal)
{
   // Each level pushes at most three entries and pops one: 2 * 8 + 1 at most,
   // and a push writes up to two slots past the top.
   TraversalEntry stack[2 * (TerrainGrid::Levels - 1) + 3];
   S32 top = 0;
   const TraversalEntry first = startingSquare(filter.ray, tStart, tEnd, gridX, gridY);
   if (filter.crossable(first))
      stack[top++] = first;
   while (top > 0)
   {
      const TraversalEntry entry = stack[--top];
      if (entry.level > 0)
         pushChildren(filter, entry, stack, top);
      else if (castSquare(filter.file, filter.ray, entry, tHit, normal))
         return true;
   }
   return false;
}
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

bool TerrainBlock::castVerticalRay(const Point3F& start, const Point3F& end, RayInfo* info) const
{
   if (start.z == end.z)
      return false;
   F32 height = 0.0f;
   Point3F normal;
   if (!getHeightAndNormal(Point2F(start.x, start.y), &normal, &height, true))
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
   const TerrainFile* file = getFile();
   if (!file)
      return false;
   if (start.x == end.x && start.y == end.y)
      return castVerticalRay(start, end, info);
   // Block units: one repetition spans 1 in x and y; z stays in world units.
   const F64 blockSize = F64(mSquareSize) * TerrainGrid::Size;
   const F64 limit = F64(TerrainGrid::MaxGridCoordinate) / TerrainGrid::Size;
   for (F64 v : {start.x / blockSize, start.y / blockSize, end.x / blockSize, end.y / blockSize})
      if (!(std::fabs(v) < limit))
         return false;
   const F64 sx = start.x / blockSize, sy = start.y / blockSize;
   const F64 dx = end.x / blockSize - sx, dy = end.y / blockSize - sy;
   // The pyramid walk's segment: the same start, its movement from the
   // single-precision difference of the ends.
   RaySegment ray{sx, sy, start.z, (end.x - start.x) / blockSize, (end.y - start.y) / blockSize,
                  F64(end.z) - start.z, 0.0, 0.0, 0.0, 0.0};
   ray.sz32 = ray.sz * 32.0;
   ray.dz32 = ray.dz * 32.0;
   ray.invDx = ray.dx != 0.0 ? 1.0 / ray.dx : 0.0;
   ray.invDy = ray.dy != 0.0 ? 1.0 / ray.dy : 0.0;
   const U16 firstHoleFlags = holesCollide ? 0 : PyramidSquare::AllEmpty;
   S32 blockX = S32(std::floor(sx)), blockY = S32(std::floor(sy));
   const S32 stepX = dx > 0 ? 1 : -1, stepY = dy > 0 ? 1 : -1;
   F64 tStart = 0.0;
   for (;;)
   {
      const F64 tNextX = dx == 0 ? 1e20 : (blockX + (dx > 0 ? 1 : 0) - sx) / dx;
      const F64 tNextY = dy == 0 ? 1e20 : (blockY + (dy > 0 ? 1 : 0) - sy) / dy;
      const F64 tEnd = std::min({tNextX, tNextY, 1.0});
      F64 t = 0.0;
      Point3F normal;
      // Holes count only in the first repetition.
      const SquareFilter filter{*file, ray,
                                U16(blockX == 0 && blockY == 0 ? firstHoleFlags : 0)};
      if (castRepetition(filter, tStart, tEnd, blockX * TerrainGrid::Size,
                         blockY * TerrainGrid::Size, &t, &normal))
      {
         info->t = F32(t);
         info->normal = normal;
         info->normal.z *= F32(blockSize);
         info->normal.normalize();
         return true;
      }
      tStart = tEnd;
      if (tStart >= 1.0)
         return false;
      if (tNextX < tNextY)
         blockX += stepX;
      else
      {
         blockY += stepY;
         if (tNextX == tNextY)
            blockX += stepX;
      }
   }
}
