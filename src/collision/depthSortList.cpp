#include "collision/depthSortList.h"

#include "math/mMathFn.h"

#include <algorithm>

namespace
{
// A polygon faces the light when its normal's y is below this.
constexpr F32 FacingLimit = -0.05f;
// Depths closer than this do not order two polygons.
constexpr F32 DepthTolerance = 0.01f;
// A vertex within this fraction of the plane normal's length lies on it.
constexpr F32 OnPlaneTolerance = 0.0005f;

// Where p lies from the vertical plane through the edge a -> b (x and z
// only): negative on the inner side of a list polygon's edge.
F32 edgeSide(const Point3F& a, const Point3F& b, const Point3F& p)
{
   return (a.z - b.z) * (p.x - a.x) + (b.x - a.x) * (p.z - a.z);
}

// The normal of that plane (its k is normal . a).
Point3F edgeNormal(const Point3F& a, const Point3F& b)
{
   return Point3F(a.z - b.z, 0.0f, b.x - a.x);
}
} // namespace

DepthSortList::DepthSortList()
{
   mNormal.set(0.0f, 1.0f, 0.0f);
}

void DepthSortList::set(const MatrixF& view, const Point3F& extents)
{
   mBaseMatrix = view;
   mNormal.set(0.0f, 1.0f, 0.0f);
   mExtent = extents * 0.5f;
   mPlaneList.clear();
   mPlaneList.push_back(PlaneF(-1, 0, 0, -mExtent.x));
   mPlaneList.push_back(PlaneF(1, 0, 0, -mExtent.x));
   mPlaneList.push_back(PlaneF(0, -1, 0, 0));
   mPlaneList.push_back(PlaneF(0, 1, 0, -2.0f * mExtent.y));
   mPlaneList.push_back(PlaneF(0, 0, -1, -mExtent.z));
   mPlaneList.push_back(PlaneF(0, 0, 1, -mExtent.z));
}

void DepthSortList::clear()
{
   ClippedPolyList::clear();
   mPolyExtentsList.clear();
   mPolyIndexList.clear();
   mBase = -1;
   mMaxTouched = 0;
}

bool DepthSortList::getMapping(MatrixF* mat, Box3F* box)
{
   *mat = mMatrix;
   mat->inverse();
   *box = Box3F(-mExtent.x, 0.0f, -mExtent.z, mExtent.x, 2.0f * mExtent.y, mExtent.z);
   return true;
}

void DepthSortList::dropOpenPolygon()
{
   while (mPolyList.size() > mPolyExtentsList.size())
   {
      mIndexList.setSize(mPolyList.last().vertexStart);
      mPolyList.pop_back();
   }
}

void DepthSortList::begin(U32 material, U32 surfaceKey)
{
   dropOpenPolygon();
   ClippedPolyList::begin(material, surfaceKey);
}

void DepthSortList::end()
{
   // The extents run parallel to the polygons: one more polygon is the open one.
   if (mPolyList.size() != mPolyExtentsList.size() + 1)
      return;
   PolyListPoly& poly = mPolyList.last();
   if (poly.plane.y >= FacingLimit)
   {
      mIndexList.setSize(poly.vertexStart);
      mPolyList.pop_back();
      return;
   }
   if (!closePolygon())
      return;
   mPolyExtentsList.push_back(getPolyExtents(mPolyList.last()));
   mPolyIndexList.push_back(mPolyList.size() - 1);
}

DepthSortList::PolyExtents DepthSortList::getPolyExtents(const PolyListPoly& poly) const
{
   const Point3F first = vertexPoint(poly, 0);
   PolyExtents e = {first.x, first.x, first.y, first.y, first.z, first.z};
   for (U32 k = 1; k < poly.vertexCount; ++k)
   {
      const Point3F p = vertexPoint(poly, k);
      if (p.x < e.xMin)
         e.xMin = p.x;
      else if (p.x > e.xMax)
         e.xMax = p.x;
      if (p.y < e.yMin)
         e.yMin = p.y;
      else if (p.y > e.yMax)
         e.yMax = p.y;
      if (p.z < e.zMin)
         e.zMin = p.z;
      else if (p.z > e.zMax)
         e.zMax = p.z;
   }
   return e;
}

U32 DepthSortList::appendPolygon(const PolyListPoly& poly)
{
   mPolyList.push_back(poly);
   mPolyExtentsList.push_back(getPolyExtents(poly));
   return mPolyList.size() - 1;
}

// --- ordering ------------------------------------------------------------------------------

void DepthSortList::sort()
{
   std::stable_sort(mPolyIndexList.begin(), mPolyIndexList.end(),
                    [this](U32 a, U32 b)
                    { return mPolyExtentsList[a].yMin < mPolyExtentsList[b].yMin; });
   mBase = 0;
   mMaxTouched = 0;
}

void DepthSortList::setReference()
{
   mBasePoly = mPolyIndexList[U32(mBase)];
}

bool DepthSortList::anyVertexBeyond(const PolyListPoly& poly, const PlaneF& plane, F32 side) const
{
   for (U32 k = 0; k < poly.vertexCount; ++k)
      if (plane.distToPlane(vertexPoint(poly, k)) * side > DepthTolerance)
         return true;
   return false;
}

// Nearest first, each later polygon that could hide part of the reference
// (it reaches in front of the reference's plane where their outlines
// overlap) is resolved; the scan stops where the untouched rest of the
// order lies wholly deeper than the reference.
bool DepthSortList::sortNext()
{
   if (mBase < 0)
      sort();
   if (U32(mBase) >= mPolyIndexList.size())
      return false;
   mMoves = 0;
   mLastWasMove = false;
   setReference();
   for (U32 i = U32(mBase) + 1; i < mPolyIndexList.size(); ++i)
   {
      const U32 s = mPolyIndexList[i];
      const PolyExtents& se = mPolyExtentsList[s];
      const PolyExtents& re = mPolyExtentsList[mBasePoly];
      if (S32(i) > mMaxTouched && se.yMin + DepthTolerance >= re.yMax)
         break;
      if (se.xMax <= re.xMin || se.xMin >= re.xMax || se.zMax <= re.zMin || se.zMin >= re.zMax)
         continue;
      const PolyListPoly& r = mPolyList[mBasePoly];
      const PolyListPoly& sp = mPolyList[s];
      if (!anyVertexBeyond(sp, r.plane, 1.0f) || !anyVertexBeyond(r, sp.plane, -1.0f) ||
          !overlap(mBasePoly, s))
         continue;
      i = handleOverlap(i);
   }
   ++mBase;
   return true;
}

U32 DepthSortList::moveInFront(U32 i)
{
   const U32 s = mPolyIndexList[i];
   mPolyIndexList.erase(i);
   mPolyIndexList.insert(U32(mBase), s);
   mMaxTouched = std::max(mMaxTouched, S32(i));
   setReference();
   mLastWasMove = true;
   return U32(mBase);
}

U32 DepthSortList::handleOverlap(U32 i)
{
   const U32 s = mPolyIndexList[i];
   const PolyListPoly r = mPolyList[mBasePoly];
   const PolyListPoly sp = mPolyList[s];
   // The other wholly on the light's side of the reference's plane, or the
   // reference wholly behind the other's: the other simply comes first.
   if (!mLastWasMove &&
       (!anyVertexBeyond(r, sp.plane, 1.0f) || !anyVertexBeyond(sp, r.plane, -1.0f)))
      return moveInFront(i);

   PolyListPoly front, back;
   if (splitPoly(r, sp.plane.getNormal(), -sp.plane.d, front, back, Split))
   {
      // The reference keeps its part on the light's side; the rest follows it.
      mPolyList[mBasePoly] = front;
      mPolyExtentsList[mBasePoly] = getPolyExtents(front);
      mPolyIndexList.insert(U32(mBase) + 1, appendPolygon(back));
      if (mMaxTouched > mBase)
         ++mMaxTouched;
      mMaxTouched = std::max(mMaxTouched, mBase + 1);
      mLastWasMove = false;
      return i + 1;
   }
   if (splitPoly(sp, r.plane.getNormal(), -r.plane.d, front, back, Split))
   {
      // The other's part on the light's side becomes the reference.
      mPolyList[s] = back;
      mPolyExtentsList[s] = getPolyExtents(back);
      mPolyIndexList.insert(U32(mBase), appendPolygon(front));
      mMaxTouched = std::max(mMaxTouched, S32(i)) + 1;
      setReference();
      mLastWasMove = false;
      return U32(mBase);
   }
   // Neither splits: moves, as many as twice the positions left, then the
   // order stands.
   if (mMoves < 2 * (mPolyIndexList.size() - U32(mBase)))
   {
      ++mMoves;
      return moveInFront(i);
   }
   return i;
}

// Their outlines overlap when two edges cross, a midpoint of an edge of a
// lies strictly inside b, or b's centroid lies inside a or on its border.
bool DepthSortList::overlap(U32 a, U32 b) const
{
   const PolyListPoly& pa = mPolyList[a];
   const PolyListPoly& pb = mPolyList[b];
   const U32 na = pa.vertexCount, nb = pb.vertexCount;
   for (U32 i = 0, ip = na - 1; i < na; ip = i++)
   {
      const Point3F a0 = vertexPoint(pa, ip), a1 = vertexPoint(pa, i);
      for (U32 j = 0, jp = nb - 1; j < nb; jp = j++)
      {
         const Point3F b0 = vertexPoint(pb, jp), b1 = vertexPoint(pb, j);
         if (edgeSide(a0, a1, b0) * edgeSide(a0, a1, b1) < 0.0f &&
             edgeSide(b0, b1, a0) * edgeSide(b0, b1, a1) < 0.0f)
            return true;
      }
   }
   for (U32 i = 0, ip = na - 1; i < na; ip = i++)
   {
      const Point3F mid = (vertexPoint(pa, ip) + vertexPoint(pa, i)) * 0.5f;
      bool inside = true;
      for (U32 j = 0, jp = nb - 1; j < nb && inside; jp = j++)
         inside = edgeSide(vertexPoint(pb, jp), vertexPoint(pb, j), mid) < 0.0f;
      if (inside)
         return true;
   }
   Point3F centroid(0, 0, 0);
   for (U32 j = 0; j < nb; ++j)
      centroid += vertexPoint(pb, j);
   centroid *= 1.0f / F32(nb);
   for (U32 i = 0, ip = na - 1; i < na; ip = i++)
      if (edgeSide(vertexPoint(pa, ip), vertexPoint(pa, i), centroid) > 0.0f)
         return false;
   return true;
}

// --- splitting and clipping ----------------------------------------------------------------

bool DepthSortList::splitPoly(const PolyListPoly& poly, const Point3F& normal, F32 k,
                              PolyListPoly& front, PolyListPoly& back, SplitMode mode)
{
   mFrontIndices.clear();
   mBackIndices.clear();
   const U32 vertexMark = mVertexList.size();
   const F32 onLimit = OnPlaneTolerance * OnPlaneTolerance * normal.lenSquared();
   auto sideOf = [&](F32 s) { return s * s <= onLimit ? 0 : s > 0.0f ? 1 : -1; };
   bool strictFront = false, strictBack = false;
   const U32 count = poly.vertexCount;
   U32 prevIndex = count ? mIndexList[poly.vertexStart + count - 1] : 0;
   F32 prevDist = count ? mDot(normal, mVertexList[prevIndex].point) - k : 0.0f;
   for (U32 v = 0; v < count; ++v)
   {
      const U32 index = mIndexList[poly.vertexStart + v];
      const Point3F point = mVertexList[index].point;
      const F32 dist = mDot(normal, point) - k;
      const S32 side = sideOf(dist), prevSide = sideOf(prevDist);
      if (side && prevSide && side != prevSide)
      {
         const Point3F from = mVertexList[prevIndex].point;
         PolyListVertex crossing;
         crossing.point = from + (point - from) * (prevDist / (prevDist - dist));
         mFrontIndices.push_back(mVertexList.size());
         mBackIndices.push_back(mVertexList.size());
         mVertexList.push_back(crossing);
      }
      if (side >= 0)
         mFrontIndices.push_back(index);
      if (side <= 0)
         mBackIndices.push_back(index);
      strictFront |= side > 0;
      strictBack |= side < 0;
      prevIndex = index;
      prevDist = dist;
   }

   front = poly;
   back = poly;
   front.vertexCount = back.vertexCount = 0;
   if (mode == Split &&
       (!strictFront || !strictBack || mFrontIndices.size() < 3 || mBackIndices.size() < 3))
   {
      mVertexList.setSize(vertexMark);
      return false;
   }
   if (strictFront)
   {
      front.vertexStart = mIndexList.size();
      front.vertexCount = mFrontIndices.size();
      for (U32 index : mFrontIndices)
         mIndexList.push_back(index);
   }
   if (strictBack)
   {
      back.vertexStart = mIndexList.size();
      back.vertexCount = mBackIndices.size();
      for (U32 index : mBackIndices)
         mIndexList.push_back(index);
   }
   return true;
}

void DepthSortList::clipPoly(const PolyListPoly& p, const PolyListPoly& piece,
                             Vector<PolyListPoly>& aside, Vector<PolyListPoly>& pieces,
                             Vector<Point3F>& points)
{
   const U32 asideMark = aside.size();
   PolyListPoly rest = piece;
   for (U32 e = 0, ep = p.vertexCount - 1; e < p.vertexCount && rest.vertexCount; ep = e++)
   {
      const Point3F a = vertexPoint(p, ep), b = vertexPoint(p, e);
      const Point3F normal = edgeNormal(a, b);
      if (normal.lenSquared() == 0.0f)
         continue; // a zero-length edge bounds nothing
      PolyListPoly front, back;
      splitPoly(rest, normal, mDot(normal, a), front, back, Clip);
      if (front.vertexCount)
         aside.push_back(front);
      rest = back;
   }
   if (!rest.vertexCount)
   {
      // Nothing of the piece falls on p: it goes on whole.
      aside.setSize(asideMark);
      aside.push_back(piece);
      return;
   }
   // The part inside p's outline, dropped onto p's plane along the depth.
   PolyListPoly out = p;
   out.vertexStart = points.size();
   out.vertexCount = rest.vertexCount;
   for (U32 k = 0; k < rest.vertexCount; ++k)
   {
      Point3F q = vertexPoint(rest, k);
      q.y = -(p.plane.x * q.x + p.plane.z * q.z + p.plane.d) / p.plane.y;
      points.push_back(q);
   }
   pieces.push_back(out);
}

// Each settled polygon, nearest first, takes the part of every pending
// piece that falls on it; what an interior polygon does not take goes on
// to the next, while everything else sees through other polygons.
void DepthSortList::depthPartition(const Point3F* outline, U32 count, Vector<PolyListPoly>& pieces,
                                   Vector<Point3F>& points)
{
   if (!outline || count == 0)
      return;
   dropOpenPolygon();
   if (mBase < 0)
      sort();
   PolyListPoly whole;
   whole.vertexStart = mIndexList.size();
   whole.vertexCount = count;
   for (U32 k = 0; k < count; ++k)
   {
      mIndexList.push_back(mVertexList.size());
      mVertexList.push_back({outline[k], 0});
   }
   mPending.clear();
   mPending.push_back(whole);
   for (U32 pos = 0; !mPending.empty(); ++pos)
   {
      if (S32(pos) >= mBase && !sortNext())
         break;
      const PolyListPoly p = mPolyList[mPolyIndexList[pos]];
      const bool interior = (p.polyFlags & 1) != 0;
      mNextPending.clear();
      mDropped.clear();
      for (const PolyListPoly& piece : mPending)
         clipPoly(p, piece, interior ? mNextPending : mDropped, pieces, points);
      if (interior)
         mPending.swap(mNextPending);
   }
}
