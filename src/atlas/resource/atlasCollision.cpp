/*
 * Builds a chunk's collision grid from its triangles and answers the box, convex and ray queries
 * made on it. generateCollision turns mIndex and mVert into three linked arrays: heights in
 * mColTree, list starts in mColCellOffsets and triangle lists in mColCellLists. buildCollisionInfo
 * walks the cells under a box and either feeds a polygon list or hands triangles to
 * addConvexForTriangle. The tracer maps a ray to the unit square, lets castRay descend by the
 * height bounds, and tests triangles in castLeafRay. A triangle is named throughout by the offset
 * of its first index, and a cell by x * n + y, so builder and queries must keep both conventions
 * alike.
 */
#include "atlas/resource/atlasCollision.h"

#include "atlas/core/atlasTOC.h"
#include "atlas/resource/atlasGeomChunk.h"
#include "collision/abstractPolyList.h"
#include "console/console.h"
#include "math/mPlane.h"
#include "math/mathUtils.h"
#include "sim/sceneObject.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

// --- primitives -----------------------------------------------------------------------------

bool castRayTriangle(const Point3F& start, const Point3F& direction, const Point3F& p,
                     const Point3F& q, const Point3F& r, F32& t, Point2F& barycentric)
{
   // Solves start + t * direction = p + u * e1 + v * e2, giving up as soon as one unknown leaves
   // its range. The direction is not normalised, so t is a fraction of the segment: with a
   // direction 10 units long, a hit 4 units along gives t = 0.4.
   const Point3F e1 = q - p, e2 = r - p;
   const Point3F h = mCross(direction, e2);
   const F32 det = mDot(e1, h);
   // A determinant near zero means that the segment runs parallel to the triangle or that the
   // triangle has no area; dividing by it would give meaningless weights. Taking the absolute
   // value lets both facings through.
   if (std::fabs(det) < 0.00001f)
      return false;
   const F32 inv = 1.0f / det;
   const Point3F s = start - p;
   const F32 u = inv * mDot(s, h);
   if (u < 0.0f || u > 1.0f)
      return false;
   const Point3F qv = mCross(s, e1);
   const F32 v = inv * mDot(direction, qv);
   // The sum has to be tested too: u = 0.7 and v = 0.5 are each in range, yet the point lies
   // beyond the edge from q to r.
   if (v < 0.0f || u + v > 1.0f)
      return false;
   const F32 hit = inv * mDot(e2, qv);
   if (hit < 0.0f || hit > 1.0f)
      return false;
   // The outputs are written only here, so after a miss the caller's t and barycentric are
   // unchanged.
   t = hit;
   barycentric.set(u, v);
   return true;
}

bool boxOverlapsTriangle(const Point3F& boxMin, const Point3F& boxMax, const Point3F& a,
                         const Point3F& b, const Point3F& c)
{
   // The overlap test wants a centre and half sizes, not corners: a box from 2 to 6 goes in as
   // centre 4 and half size 2.
   return triBoxOverlap((boxMin + boxMax) * 0.5f, (boxMax - boxMin) * 0.5f, a, b, c);
}

namespace
{
// The unit normal of the plane through three points, as the polygon lists
// take it.
Point3F planeNormal(const Point3F& a, const Point3F& b, const Point3F& c)
{
   PlaneF plane;
   plane.setFromPoints(a, b, c);
   return plane.getNormal();
}
} // namespace

// --- building the grid ----------------------------------------------------------------------

const AtlasGeomChunk::ColNode& AtlasGeomChunk::getNode(S32 level, S32 x, S32 y) const
{
   return mColTree[AtlasTOC::nodeIndex(level, x, y)];
}

bool AtlasGeomChunk::generateCollision()
{
   // The old data goes first, so each failure below leaves the chunk without collision rather than
   // with a grid that no longer matches its triangles.
   dropCollision();
   if (mColTreeDepth < 1 || mColTreeDepth > MaxCollisionDepth || mIndex.size() >= ListEnd)
   {
      Con::errorf("AtlasGeomChunk::generateCollision - depth %d or %u indices do not fit the "
                  "collision data; no collision.",
                  mColTreeDepth, U32(mIndex.size()));
      return false;
   }
   const S32 depth = mColTreeDepth;
   const U32 n = getCellsPerSide();
   const Point3F low = mBounds.minExtents, high = mBounds.maxExtents;
   const F32 cellWidth = (high.x - low.x) / F32(n), cellHeight = (high.y - low.y) / F32(n);
   // The excluded indices are the last ones in the list: with 300 indices and 60 excluded, the
   // first 240, or 80 triangles, can collide. The minimum keeps the unsigned subtraction from
   // wrapping when the excluded count is larger than the list.
   const U32 collidable = U32(mIndex.size()) - std::min<U32>(mExcludedIndexCount, mIndex.size());

   // The usable triangles once: whole, inside the collidable indices, three
   // different corners.
   std::vector<U16> triangles;
   for (U32 i = 0; i + 3 <= collidable; i += 3)
   {
      const U16 a = mIndex[i], b = mIndex[i + 1], c = mIndex[i + 2];
      if (a != b && b != c && a != c)
         triangles.push_back(U16(i));
   }

   std::vector<std::vector<U16>> lists(size_t(n) * n);
   // A cell starts with an inverted height range, so one that gets no triangle stays inverted: for
   // bounds from 0 to 10 it keeps minimum 11 and maximum -1. The first triangle within the bounds
   // replaces both values.
   std::vector<ColNode> cells(size_t(n) * n, ColNode{high.z + 1.0f, low.z - 1.0f});
   for (U32 x = 0; x < n; ++x)
      for (U32 y = 0; y < n; ++y)
      {
         // The cell box reaches one unit below and above the bounds, so only the horizontal
         // position decides which cells a triangle joins, and rounding at the lowest or highest
         // point cannot drop it.
         const Point3F boxMin(low.x + F32(x) * cellWidth, low.y + F32(y) * cellHeight,
                              low.z - 1.0f);
         const Point3F boxMax(low.x + F32(x + 1) * cellWidth, low.y + F32(y + 1) * cellHeight,
                              high.z + 1.0f);
         std::vector<U16>& list = lists[x * n + y];
         ColNode& cell = cells[x * n + y];
         for (U16 offset : triangles)
         {
            const Point3F& p0 = mVert[mIndex[offset]].point;
            const Point3F& p1 = mVert[mIndex[offset + 1]].point;
            const Point3F& p2 = mVert[mIndex[offset + 2]].point;
            if (!boxOverlapsTriangle(boxMin, boxMax, p0, p1, p2))
               continue;
            list.push_back(offset);
            // The heights of the whole triangle count, even where its corners lie outside the
            // cell. The range may be wider than the surface within the cell but is not narrower,
            // so a height test does not skip a triangle that matters.
            cell.minZ = std::min({cell.minZ, p0.z, p1.z, p2.z});
            cell.maxZ = std::max({cell.maxZ, p0.z, p1.z, p2.z});
         }
      }

   // Each cell costs one entry more than its triangles, for its ListEnd, so 16 empty cells still
   // need 16 entries. The total is checked before the member arrays are filled because the list
   // starts are stored in 16 bits.
   size_t length = 0;
   for (const auto& list : lists)
      length += list.size() + 1;
   if (length >= ListEnd)
   {
      Con::errorf("AtlasGeomChunk::generateCollision - %u list entries do not fit 16-bit "
                  "offsets; no collision.",
                  U32(length));
      return false;
   }

   mColTree.assign(AtlasTOC::stubCountForDepth(depth), ColNode{0.0f, 0.0f});
   for (U32 x = 0; x < n; ++x)
      for (U32 y = 0; y < n; ++y)
         mColTree[AtlasTOC::nodeIndex(depth - 1, S32(x), S32(y))] = cells[x * n + y];
   // Parents are built from the level below, so the loop has to run from the deepest inner level
   // up to the root. Node (1, 0) joins the children with x 2 to 3 and y 0 to 1. Its starting range
   // lies outside that of an empty cell, so a child's values always replace it.
   for (S32 level = depth - 2; level >= 0; --level)
      for (S32 x = 0; x < (1 << level); ++x)
         for (S32 y = 0; y < (1 << level); ++y)
         {
            ColNode node{high.z + 100.0f, low.z - 100.0f};
            for (S32 i = 0; i < 4; ++i)
            {
               const ColNode& child = getNode(level + 1, 2 * x + (i >> 1), 2 * y + (i & 1));
               node.minZ = std::min(node.minZ, child.minZ);
               node.maxZ = std::max(node.maxZ, child.maxZ);
            }
            mColTree[AtlasTOC::nodeIndex(level, x, y)] = node;
         }

   mColCellOffsets.resize(size_t(n) * n);
   mColCellLists.clear();
   mColCellLists.reserve(length);
   // Lists are laid end to end in cell order. Lists of 3, 0 and 2 triangles start at 0, 4 and 5,
   // the empty one being just its ListEnd.
   for (size_t cell = 0; cell < lists.size(); ++cell)
   {
      mColCellOffsets[cell] = U16(mColCellLists.size());
      mColCellLists.insert(mColCellLists.end(), lists[cell].begin(), lists[cell].end());
      mColCellLists.push_back(ListEnd);
   }
   return true;
}

// --- box queries ----------------------------------------------------------------------------

bool AtlasGeomChunk::buildCollisionInfo(const Box3F& box, Convex* workingList,
                                        AbstractPolyList* polyList, SceneObject* object)
{
   // Exactly one of the two receivers must be given: comparing the negated pointers refuses both
   // together as well as neither.
   if (mColTree.empty() || (!workingList == !polyList))
      return false;
   // Scratch of the main thread, kept between queries.
   static std::vector<U8> visited;
   static std::vector<U32> pointIndex;
   // A triangle is listed in each cell it overlaps; this holds one flag per triangle, cleared for
   // each query, so that it is handled once however many cells the box covers.
   visited.assign(mIndex.size() / 3, 0);
   if (polyList)
      pointIndex.assign(mVert.size(), U32_MAX);
   else
      mConvexList.collectGarbage();

   const U32 n = getCellsPerSide();
   const Point3F low = mBounds.minExtents, high = mBounds.maxExtents;
   const F32 cellWidth = (high.x - low.x) / F32(n), cellHeight = (high.y - low.y) / F32(n);
   // A cell coordinate clamped to 0..n; a flat chunk or a box of no number
   // gives no cells rather than a wild index.
   auto toCell = [n](F32 v) -> S32
   {
      if (!(v > 0.0f))
         return 0;
      return v >= F32(n) ? S32(n) : S32(v);
   };
   // Turns an extent into a half-open cell range. With cells 10 wide from origin 0, an extent from
   // 12 to 25 gives first 1 and last 3, which visits cells 1 and 2. An extent wholly beyond either
   // side clamps both ends to the same number and visits nothing.
   auto cellRange = [&](F32 from, F32 to, F32 origin, F32 cell, S32& first, S32& last)
   {
      first = toCell(std::floor((from - origin) / cell));
      last = toCell(std::ceil((to - origin) / cell));
   };
   S32 x0, x1, y0, y1;
   cellRange(box.minExtents.x, box.maxExtents.x, low.x, cellWidth, x0, x1);
   cellRange(box.minExtents.y, box.maxExtents.y, low.y, cellHeight, y0, y1);

   bool added = false;
   for (S32 x = x0; x < x1; ++x)
      for (S32 y = y0; y < y1; ++y)
      {
         const ColNode& node = getNode(mColTreeDepth - 1, x, y);
         if (node.maxZ < box.minExtents.z || node.minZ > box.maxExtents.z)
            continue;
         for (U32 i = mColCellOffsets[x * n + y]; mColCellLists[i] != ListEnd; ++i)
         {
            const U16 offset = mColCellLists[i];
            if (visited[offset / 3])
               continue;
            // Marked before the exact test, since that test uses the query box and not the cell:
            // meeting the triangle again in another cell would give the same answer.
            visited[offset / 3] = 1;
            if (workingList)
            {
               addConvexForTriangle(offset, workingList, object, box);
               // In convex mode the result says that a listed triangle was met in a cell whose
               // heights touch the box; addConvexForTriangle may still decline it or find its
               // convex already present.
               added = true;
               continue;
            }
            const Point3F* p[3] = {&mVert[mIndex[offset]].point, &mVert[mIndex[offset + 1]].point,
                                   &mVert[mIndex[offset + 2]].point};
            // The cell lists only give candidates, so each triangle is tested against the query
            // box itself before it is added.
            if (!boxOverlapsTriangle(box.minExtents, box.maxExtents, *p[0], *p[1], *p[2]))
               continue;
            U32 corner[3];
            for (U32 k = 0; k < 3; ++k)
            {
               U32& slot = pointIndex[mIndex[offset + k]];
               // A vertex is added to the polygon list when first used, and its number is kept for
               // the neighbours that share it. U32_MAX marks a vertex not yet added.
               if (slot == U32_MAX)
                  slot = polyList->addPoint(*p[k]);
               corner[k] = slot;
            }
            polyList->begin(0, offset);
            for (U32 k = 0; k < 3; ++k)
               polyList->vertex(corner[k]);
            polyList->plane(corner[0], corner[1], corner[2]);
            polyList->end();
            added = true;
         }
      }
   return added;
}

void AtlasGeomChunk::addConvexForTriangle(U16 offset, Convex* workingList, SceneObject* object,
                                          const Box3F& box)
{
   const Point3F p0 = mVert[mIndex[offset]].point;
   const Point3F p1 = mVert[mIndex[offset + 1]].point;
   const Point3F p2 = mVert[mIndex[offset + 2]].point;
   if (!boxOverlapsTriangle(box.minExtents, box.maxExtents, p0, p1, p2))
      return;
   // The working list is a ring that ends where it began, at its head. The type is checked before
   // the cast because the list may hold convexes of other classes.
   WorkingListEntry* head = workingList->getWorkingList();
   for (WorkingListEntry* e = head->wLink.next; e != head; e = e->wLink.next)
   {
      if (e->mConvex->getType() != AtlasConvex::Type)
         continue;
      // Two terrain objects over one file share the chunk but place its
      // triangles each by its own transform: one convex per object.
      const AtlasConvex* known = static_cast<const AtlasConvex*>(e->mConvex);
      if (known->mChunk == this && known->mTriangleOffset == offset && known->mObject == object)
         return;
   }
   AtlasConvex* convex = new AtlasConvex;
   // The chunk's ring takes the new convex, which ends with the chunk's destructor or with
   // releaseConvexes for its object. The working list only refers to it.
   mConvexList.linkIntoList(convex);
   workingList->addToWorkingList(convex);
   convex->mObject = object;
   convex->mChunk = this;
   convex->mTriangleOffset = offset;
   convex->mPoint[0] = p0;
   convex->mPoint[1] = p1;
   convex->mPoint[2] = p2;
   const Point3F normal = planeNormal(p0, p1, p2);
   convex->mNormal = normal;
   convex->mApex = (p0 + p1 + p2) * 0.33333334f - normal * 2.0f;
   convex->mBox = Box3F(p0, p0);
   convex->mBox.extend(p1);
   convex->mBox.extend(p2);
   // The box must include the apex as well: a level triangle at height 5 with an upward normal has
   // its apex at 3, so its box runs from 3 to 5 rather than being flat.
   convex->mBox.extend(convex->mApex);
}

void AtlasGeomChunk::releaseConvexes(const SceneObject* object)
{
   for (Convex* convex = mConvexList.getNext(); convex != &mConvexList;)
   {
      // The successor is fetched before the delete, as the deleted convex can no longer be asked
      // for it. The walk ends on reaching the list head, which is a member of the chunk and must
      // not be deleted.
      Convex* next = convex->getNext();
      if (convex->getObject() == object)
         delete convex;
      convex = next;
   }
}

// --- the convex -----------------------------------------------------------------------------

Box3F AtlasConvex::getBoundingBox(const MatrixF&, const Point3F&) const
{
   Con::errorf("AtlasChunkConvex::getBoundingBox(m,p) - Don't call me!");
   return mBox;
}

Box3F AtlasConvex::getBoundingBox() const
{
   if (!mObject)
      return mBox;
   // The scale is applied per axis in the object's own space, before the transform turns the box.
   // Without an owner there is nothing to apply and the box stays in chunk space.
   const Point3F& scale = mObject->getScale();
   const Box3F scaled(mBox.minExtents.x * scale.x, mBox.minExtents.y * scale.y,
                      mBox.minExtents.z * scale.z, mBox.maxExtents.x * scale.x,
                      mBox.maxExtents.y * scale.y, mBox.maxExtents.z * scale.z);
   Box3F out;
   mTransformBox(scaled, mObject->getTransform(), out);
   return out;
}

Point3F AtlasConvex::support(const Point3F& v) const
{
   // The corner with the largest product with v lies farthest in that direction, and v is taken in
   // chunk space. On a tie the earlier point wins, the apex coming last.
   const F32 d0 = mDot(mPoint[0], v), d1 = mDot(mPoint[1], v), d2 = mDot(mPoint[2], v);
   const Point3F* best = &mPoint[0];
   F32 bestDot = d0;
   if (d1 > bestDot)
      best = &mPoint[1], bestDot = d1;
   if (d2 > bestDot)
      best = &mPoint[2], bestDot = d2;
   return mDot(mApex, v) > bestDot ? mApex : *best;
}

void AtlasConvex::getFeatures(const MatrixF& matrix, const Point3F&, ConvexFeature* feature)
{
   feature->material = 0;
   feature->object = mObject;
   // The feature lists may already hold another convex's data, so the indices below count from the
   // present end: with 4 vertices there already, the corners become 4 to 6 and the apex 7.
   const U32 b = U32(feature->mVertexList.size());
   const Point3F corners[4] = {mPoint[0], mPoint[1], mPoint[2], mApex};
   for (const Point3F& corner : corners)
   {
      Point3F p;
      matrix.mulPoint(corner, p);
      feature->mVertexList.push_back(p);
   }
   const U32 edges[6][2] = {{b, b + 1},     {b + 1, b + 2}, {b + 2, b},
                            {b + 3, b},     {b + 3, b + 1}, {b + 3, b + 2}};
   for (const auto& edge : edges)
      feature->mEdgeList.push_back({{edge[0], edge[1]}});
   // Normals are computed in chunk space and then turned as vectors, so that the matrix's
   // translation does not enter them as it does the points.
   auto face = [&](const Point3F& normal, U32 i0, U32 i1, U32 i2)
   {
      Point3F turned;
      matrix.mulVector(normal, turned);
      feature->mFaceList.push_back({turned, {i0, i1, i2}});
   };
   face(mNormal, b, b + 1, b + 2);
   face(planeNormal(mPoint[0], mPoint[1], mApex), b + 3, b, b + 1);
   face(planeNormal(mPoint[1], mPoint[2], mApex), b + 3, b + 1, b + 2);
   face(planeNormal(mPoint[2], mPoint[0], mApex), b + 3, b, b + 2);
}

void AtlasConvex::getPolyList(AbstractPolyList* list)
{
   if (mObject)
   {
      // The points below are in chunk space, so the list has to know the owner's transform and
      // scale before the first addPoint. Without an owner the list keeps whatever transform it
      // has.
      list->setTransform(&mObject->getTransform(), mObject->getScale());
      list->setObject(mObject);
   }
   U32 index[3];
   for (U32 k = 0; k < 3; ++k)
      index[k] = list->addPoint(mPoint[k]);
   list->begin(0, mTriangleOffset);
   for (U32 k = 0; k < 3; ++k)
      list->vertex(index[k]);
   list->plane(index[0], index[1], index[2]);
   list->end();
}

// --- rays -----------------------------------------------------------------------------------

AtlasGeomChunkTracer::AtlasGeomChunkTracer(AtlasGeomChunk* chunk)
    : QuadTreeTracer(U32(std::max(chunk->mColTreeDepth, 0))), mChunk(chunk)
{
}

bool AtlasGeomChunkTracer::cast(const Point3F& start, const Point3F& end, RayInfo* info)
{
   if (!mChunk->hasCollision())
      return false;
   // The depth is taken anew for each cast, because the chunk may have gained or changed its
   // collision data since the tracer was constructed.
   mTreeDepth = U32(mChunk->mColTreeDepth);
   const Box3F& bounds = mChunk->getBounds();
   mDirection = end - start;
   mStart = start;
   mEnd = end;
   // Only x and y are mapped, to the range 0 to 1; for bounds from 100 to 300, x = 150 becomes
   // 0.25. Heights stay as they are, so they compare directly with the tree's. The mapping is
   // linear, so a given t marks the same point of the ray in both spaces.
   mScale.set(1.0f / (bounds.maxExtents.x - bounds.minExtents.x),
              1.0f / (bounds.maxExtents.y - bounds.minExtents.y), 1.0f);
   mOffset.set(-bounds.minExtents.x, -bounds.minExtents.y, 0.0f);
   mBoxMode = Con::getIntVariable("$AtlasInstance2::rayCollisionDebugLevel") == 1;
   auto toUnit = [this](const Point3F& p)
   { return Point3F((p.x + mOffset.x) * mScale.x, (p.y + mOffset.y) * mScale.y, p.z); };
   const Point3F unitStart = toUnit(start), unitEnd = toUnit(end);
   return castRay(unitStart, unitEnd, info);
}

U32 AtlasGeomChunkTracer::nodeOf(U32 level, const Point2I& position) const
{
   // The tracer counts levels up from the cells and gives positions in cells, while the tree
   // counts down from the root. At depth 4, level 1 and position (5, 2) mean tree level 2, node
   // (2, 1).
   return AtlasTOC::nodeIndex(S32(mTreeDepth) - 1 - S32(level), position.x >> level,
                              position.y >> level);
}

F32 AtlasGeomChunkTracer::getSquareMin(U32 level, const Point2I& position) const
{
   return mChunk->mColTree[nodeOf(level, position)].minZ;
}

F32 AtlasGeomChunkTracer::getSquareMax(U32 level, const Point2I& position) const
{
   return mChunk->mColTree[nodeOf(level, position)].maxZ;
}

bool AtlasGeomChunkTracer::castLeafRay(const Point2I& position, const Point3F& start,
                                       const Point3F& end, F32 tStart, F32 tEnd, RayInfo* info)
{
   const U32 n = mChunk->getCellsPerSide();
   const U32 cell = U32(position.x) * n + U32(position.y);
   const AtlasGeomChunk::ColNode& node = mChunk->mColTree[nodeOf(0, position)];
   if (mBoxMode)
   {
      // In this mode the cell's height box stands in for its triangles. It is laid out in the unit
      // square because start and end are, and a hit leaves the face and the texture coordinate
      // unset.
      const Box3F box(F32(position.x) / F32(n), F32(position.y) / F32(n), node.minZ,
                      F32(position.x + 1) / F32(n), F32(position.y + 1) / F32(n), node.maxZ);
      F32 t;
      Point3F normal;
      if (!box.collideLine(start, end, t, normal) || t < tStart || t > tEnd)
         return false;
      info->t = t;
      info->normal = normal;
      return true;
   }
   // Only hits inside this cell's stretch of the ray count: a triangle that
   // also lies in a later cell may be hit there after a nearer triangle of
   // that cell, which its own walk finds first.
   constexpr F32 slack = 1e-5f;
   const std::vector<U16>& index = mChunk->mIndex;
   const std::vector<AtlasGeomChunk::Vertex>& vert = mChunk->mVert;
   F32 best = FLT_MAX;
   U16 bestOffset = 0;
   Point2F bestWeights;
   // Seen from above the ray is a line: a triangle wholly on one side of it
   // cannot be crossed, which three products tell before the full test.
   const F32 nx = -mDirection.y, ny = mDirection.x;
   const F32 side0 = nx * mStart.x + ny * mStart.y;
   // Rounding must never turn a grazed triangle away.
   const F32 margin = 1e-5f * (std::fabs(nx) + std::fabs(ny)) *
                      (1.0f + std::fabs(mStart.x) + std::fabs(mStart.y));
   for (U32 i = mChunk->mColCellOffsets[cell]; mChunk->mColCellLists[i] != AtlasGeomChunk::ListEnd;
        ++i)
   {
      const U16 offset = mChunk->mColCellLists[i];
      const Point3F& p0 = vert[index[offset]].point;
      const Point3F& p1 = vert[index[offset + 1]].point;
      const Point3F& p2 = vert[index[offset + 2]].point;
      const F32 s0 = nx * p0.x + ny * p0.y - side0;
      const F32 s1 = nx * p1.x + ny * p1.y - side0;
      const F32 s2 = nx * p2.x + ny * p2.y - side0;
      if ((s0 > margin && s1 > margin && s2 > margin) ||
          (s0 < -margin && s1 < -margin && s2 < -margin))
         continue;
      F32 t;
      Point2F weights;
      if (!castRayTriangle(mStart, mDirection, p0, p1, p2, t, weights))
         continue;
      // Keeps the nearest hit of the cell. The slack at both ends stops a hit on the border of two
      // cells from being lost to rounding in both.
      if (t < best && t >= tStart - slack && t <= tEnd + slack)
      {
         best = t;
         bestOffset = offset;
         bestWeights = weights;
      }
   }
   if (best == FLT_MAX)
      return false;
   const AtlasGeomChunk::Vertex& v0 = vert[index[bestOffset]];
   const AtlasGeomChunk::Vertex& v1 = vert[index[bestOffset + 1]];
   const AtlasGeomChunk::Vertex& v2 = vert[index[bestOffset + 2]];
   // The operand order fixes which side the normal points to. It follows the triangle's winding
   // alone, so a ray from below gets the same normal as one from above.
   Point3F normal = mCross(v2.point - v0.point, v1.point - v0.point);
   normal.normalize();
   info->t = best;
   info->normal = normal;
   info->face = S32(bestOffset); // the triangle's first index
   // The first corner carries the remaining weight: weights of 0.25 and 0.5 leave 0.25 for v0.
   mHitTexCoord = v0.texCoord + (v1.texCoord - v0.texCoord) * bestWeights.x +
                  (v2.texCoord - v0.texCoord) * bestWeights.y;
   return true;
}
