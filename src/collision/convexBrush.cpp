/*
 * Builds a convex solid from face planes alone, then emits it as polygons or tests segments
 * against it. Faces are added first; processBrush then finds the corners, winds each face, pairs
 * faces along edges and checks that the solid is closed and convex, each stage using what the one
 * before left in mFaces. A failing stage records a status and a text and stops the processing.
 * Polygon output needs the corners and windings, while ray casts clip against the planes only.
 */
#include "collision/convexBrush.h"

#include "collision/abstractPolyList.h"
#include "console/console.h"
#include "math/mMathFn.h"
#include "math/mathUtils.h"
#include "sim/container.h"

#include <cstdio>

namespace
{
// Points this close to a plane lie on it; corners may stand this far out.
constexpr F32 PlaneTolerance = 0.005f;
// Three planes meet in a point only when their normals' triple product is
// at least this large.
constexpr F32 MinTripleProduct = 1e-7f;

// 1 in front of the plane, -1 behind it, 0 on it.
S32 whichSide(const PlaneF& plane, const Point3F& p)
{
   // A distance of exactly the tolerance already counts as off the plane.
   const F32 dist = plane.distToPlane(p);
   return dist >= PlaneTolerance ? 1 : dist <= -PlaneTolerance ? -1 : 0;
}

void appendOnce(Vector<U32>& set, U32 index)
{
   for (U32 v : set)
      if (v == index)
         return;
   set.push_back(index);
}

Point3F unitFrom(const Point3F& from, const Point3F& to)
{
   Point3F dir = to - from;
   dir.normalize();
   return dir;
}
} // namespace

ConvexBrush::ConvexBrush() : mDebugText(StringTable::insert("")) {}

// The common point of three planes (Cramer's rule); false when two of them
// are (nearly) parallel.
static bool intersectPlanes(const PlaneF& a, const PlaneF& b, const PlaneF& c, Point3F& out)
{
   const Point3F na = a.getNormal(), nb = b.getNormal(), nc = c.getNormal();
   const Point3F bc = mCross(nb, nc);
   const F32 det = mDot(na, bc);
   // The product also vanishes when the three normals lie in one plane, as for three sides of a
   // prism, which share no single point.
   if (floatAbs(det) < MinTripleProduct)
      return false;
   // For the planes x = 1, y = 2 and z = 3, the d values are -1, -2 and -3 and det is 1, which
   // gives (1, 2, 3).
   out = (bc * -a.d + mCross(nc, na) * -b.d + mCross(na, nb) * -c.d) / det;
   return true;
}

// --- faces ---------------------------------------------------------------------------------

void ConvexBrush::addPlane(const PlaneF& plane)
{
   // A face and its texture info are added together, so one index serves both lists. The plane is
   // reached through the index addPlane returns, which is not assumed to equal the face's index.
   OptimizedPolyList::Poly& face = mFaces.mPolyList.emplace_back();
   face.plane = S32(mFaces.addPlane(plane));
   face.material = 0;
   mTexInfos.emplace_back().texture = StringTable::insert("");
}

void ConvexBrush::addFace(const PlaneF& plane, const F32 texGens[8], const F32 scale[2],
                          const char* texture)
{
   // Must come first: it appends the texture info that last() then picks up.
   addPlane(plane);
   BrushTexInfo& info = mTexInfos.last();
   // The eight values fill two rows of four, so i = 5 goes to [1][1].
   for (U32 i = 0; i < 8; ++i)
      info.texGens[i / 4][i % 4] = texGens[i];
   info.scale[0] = scale[0];
   info.scale[1] = scale[1];
   info.texture = StringTable::insert(texture ? texture : "");
}

void ConvexBrush::addFace(const PlaneF& plane, const F32 texGens[8], const F32 scale[2],
                          const char* texture, S32 material)
{
   addFace(plane, texGens, scale, texture);
   // Set after the call, because addPlane resets the material to 0.
   mFaces.mPolyList.last().material = material;
}

void ConvexBrush::addFace(const PlaneF& plane, const F32 texGens[8], const F32 scale[2],
                          S32 material)
{
   addFace(plane, texGens, scale, "", material);
}

const PlaneF& ConvexBrush::facePlane(U32 face) const
{
   return mFaces.mPlaneList[U32(mFaces.mPolyList[face].plane)];
}

void ConvexBrush::fail(Status status, const char* text)
{
   mStatus = status;
   mDebugText = StringTable::insert(text);
}

// --- processing ----------------------------------------------------------------------------

bool ConvexBrush::processBrush()
{
   // Each way out below moves the status on from Unprocessed, so a second call returns false even
   // after success. The stages append to the face lists, and running them twice would add ranges
   // and edges again.
   if (mStatus != Unprocessed)
      return false;
   const U32 faceCount = mFaces.mPolyList.size();
   // Four planes are the fewest that can enclose a volume, as in a tetrahedron.
   if (faceCount <= 3)
   {
      char text[512];
      std::snprintf(text, sizeof(text),
                    "This brush only has %d planes which is insufficent to create a convex "
                    "volume. Possibly a badly formatted .map?",
                    S32(faceCount));
      fail(ShortPlanes, text);
      return false;
   }

   calcVertices();
   // calcVertices reports nothing itself; planes that enclose no volume show up here as faces with
   // too few corners.
   for (const OptimizedPolyList::Poly& face : mFaces.mPolyList)
      if (face.vertexCount < 3)
      {
         fail(BadFaces, "There are bad faces on this brush. This is most likely caused by a flat "
                        "or non-volumetric brush.");
         return false;
      }

   Vector<U32> corners, winding;
   for (U32 f = 0; f < faceCount; ++f)
   {
      const OptimizedPolyList::Poly& face = mFaces.mPolyList[f];
      // The pointer stays valid through the loop because createWinding only reads the face lists
      // and never grows the index list.
      U32* range = mFaces.mIndexList.address() + face.vertexStart;
      corners.clear();
      for (U32 k = 0; k < face.vertexCount; ++k)
         corners.push_back(range[k]);
      if (!createWinding(corners, facePlane(f), winding))
      {
         fail(BadWindings, "Unable to generate windings for some of the faces. This is often "
                           "caused by having brushes that are too thin.");
         return false;
      }
      // The winding is a reordering of the same corners, so it fits the face's range exactly.
      for (U32 k = 0; k < face.vertexCount; ++k)
         range[k] = winding[k];
   }

   // Edges join neighbouring corners, so they can be built only once each range is in winding
   // order.
   buildEdges();
   if (!validateEdges())
      return false;
   calcBounds();
   mStatus = Good;
   return true;
}

// Every triple of face planes meets in a corner candidate, kept when it
// lies inside every plane (within the tolerance); close corners are one
// point of the face list. Each face gets the corners of its plane in the
// order they were found.
void ConvexBrush::calcVertices()
{
   const U32 faceCount = mFaces.mPolyList.size();
   Vector<Vector<U32>> sets;
   sets.setSize(faceCount);
   // Three planes may well meet outside the solid, so each candidate is tested against all faces.
   // The tolerance keeps rounding from rejecting a corner against the very planes that made it.
   auto inside = [&](const Point3F& p)
   {
      for (U32 f = 0; f < faceCount; ++f)
         if (facePlane(f).distToPlane(p) >= PlaneTolerance)
            return false;
      return true;
   };
   for (U32 i = 0; i < faceCount; ++i)
      for (U32 j = i + 1; j < faceCount; ++j)
         for (U32 k = j + 1; k < faceCount; ++k)
         {
            Point3F corner;
            if (!intersectPlanes(facePlane(i), facePlane(j), facePlane(k), corner) ||
                !inside(corner))
               continue;
            // A cube has 20 triples of planes, of which 12 hold a parallel pair and 8 give its
            // corners. Where more than three planes meet, the point is found repeatedly: a
            // four-sided pyramid's apex comes from 4 triples, and appendOnce lists it once for
            // each face.
            const U32 index = mFaces.addPoint(corner);
            appendOnce(sets[i], index);
            appendOnce(sets[j], index);
            appendOnce(sets[k], index);
         }
   for (U32 f = 0; f < faceCount; ++f)
   {
      OptimizedPolyList::Poly& face = mFaces.mPolyList[f];
      // Noted before the face's indices are appended, so that each face owns one unbroken range.
      face.vertexStart = mFaces.mIndexList.size();
      face.vertexCount = sets[f].size();
      for (U32 index : sets[f])
         mFaces.mIndexList.push_back(index);
   }
}

// From the last corner, each next corner is the one turned least about the
// corners' centre among those clockwise of the one before (seen along the
// normal, at least the tolerance beyond the plane through it, the centre
// and the normal).
bool ConvexBrush::createWinding(const Vector<U32>& corners, const PlaneF& plane,
                                Vector<U32>& winding)
{
   winding.clear();
   if (corners.size() < 3)
      return false;
   const Vector<Point3F>& points = mFaces.mPoints;
   Point3F centre(0, 0, 0);
   for (U32 index : corners)
      centre += points[index];
   centre *= 1.0f / F32(corners.size());
   // A third point straight above the centre makes the side plane below stand upright on the face.
   const Point3F above = centre + plane.getNormal();

   Vector<U32> left = corners;
   winding.push_back(left.last());
   left.pop_back();
   while (!left.empty())
   {
      const Point3F& last = points[winding.last()];
      const Point3F u = unitFrom(centre, last);
      PlaneF side;
      side.setFromPoints(last, centre, above);
      S32 best = -1;
      F32 bestDot = 0.0f;
      for (U32 k = 0; k < left.size(); ++k)
      {
         const Point3F& p = points[left[k]];
         // This drops corners behind the side plane and those in line with the centre. On a
         // square, the opposite corner lies at distance 0 and one neighbour is behind, so just the
         // other neighbour remains.
         if (side.distToPlane(p) < PlaneTolerance)
            continue;
         // Both directions have unit length, so the largest dot product means the smallest turn.
         const F32 dot = mDot(unitFrom(centre, p), u);
         // The test on best lets the first candidate in even when its dot product is negative.
         if (best < 0 || dot > bestDot)
            best = S32(k), bestDot = dot;
      }
      // The last corner has no rival for its place, so it is taken even when the side test
      // rejected it.
      if (best < 0 && left.size() == 1)
         best = 0;
      if (best < 0)
      {
         Con::printf("ConvexBrush::createWinding(): was unable to find the next winding point");
         for (const Vector<U32>* group : {&winding, &left})
            for (U32 k = 0; k < group->size(); ++k)
            {
               const Point3F& p = points[(*group)[k]];
               Con::printf("   point %d (%g, %g, %g)", S32(k), p.x, p.y, p.z);
            }
         return false;
      }
      // Each round moves one corner from left to winding, so the loop ends and no corner is lost
      // or repeated.
      winding.push_back(left[U32(best)]);
      left.erase(U32(best));
   }
   return true;
}

// The two faces at an edge may walk it in opposite directions; putting the ends in a fixed order
// lets both find the same entry. A cube's 6 faces make 24 calls but 12 edges.
void ConvexBrush::addEdge(U32 a, U32 b, S32 face)
{
   // Corner indices are compared as the 16-bit values brush files keep.
   if (U16(b) < U16(a))
      std::swap(a, b);
   OptimizedPolyList::Edge* edge = nullptr;
   for (OptimizedPolyList::Edge& e : mFaces.mEdgeList)
      if (e.vertexes[0] == S32(a) && e.vertexes[1] == S32(b))
         edge = &e;
   if (!edge)
   {
      edge = &mFaces.mEdgeList.emplace_back();
      edge->vertexes[0] = S32(a);
      edge->vertexes[1] = S32(b);
   }
   // A negative face index marks a free slot. The face that creates the edge takes the first, and
   // the next one to reach it takes the second.
   if (edge->faces[0] < 0)
      edge->faces[0] = face;
   else if (edge->faces[1] < 0)
      edge->faces[1] = face;
}

void ConvexBrush::buildEdges()
{
   for (U32 f = 0; f < mFaces.mPolyList.size(); ++f)
   {
      const OptimizedPolyList::Poly& face = mFaces.mPolyList[f];
      const U32* range = mFaces.mIndexList.address() + face.vertexStart;
      // The remainder closes the loop: with 4 corners, k = 3 joins the last to the first.
      for (U32 k = 0; k < face.vertexCount; ++k)
         addEdge(range[k], range[(k + 1) % face.vertexCount], S32(f));
   }
}

// An edge is convex when a corner of its first face off the edge lies
// clearly behind the plane of its second face.
bool ConvexBrush::validateEdges()
{
   // This pass must finish before the next, which uses faces[1] as an index without testing it.
   for (const OptimizedPolyList::Edge& edge : mFaces.mEdgeList)
      if (edge.faces[1] < 0)
      {
         fail(Malformed, "There are missing faces on this brush. This is caused by having "
                         "concave edges in the brush.");
         return false;
      }
   for (OptimizedPolyList::Edge& edge : mFaces.mEdgeList)
   {
      const OptimizedPolyList::Poly& first = mFaces.mPolyList[U32(edge.faces[0])];
      const U32* range = mFaces.mIndexList.address() + first.vertexStart;
      S32 test = -1;
      // Finds a corner of the first face that is not an end of the edge.
      for (U32 k = 0; k < first.vertexCount && test < 0; ++k)
         if (S32(range[k]) != edge.vertexes[0] && S32(range[k]) != edge.vertexes[1])
            test = S32(range[k]);
      const PlaneF& other = facePlane(U32(edge.faces[1]));
      // A corner lying on the other plane fails as well, so two neighbouring faces in one plane
      // count as concave.
      if (test >= 0 && whichSide(other, mFaces.mPoints[U32(test)]) < 0)
      {
         edge.kind = Convex;
         continue;
      }
      edge.kind = Concave;
      // The loop goes on after a failure so that each edge still gets its kind; the status tells
      // the result at the end.
      fail(Malformed, "Found some concave edges on this brush.");
   }
   return mStatus != Malformed;
}

void ConvexBrush::calcBounds()
{
   if (mFaces.mPoints.empty())
      return;
   // The box starts inside out, so the first point sets both extents.
   mBounds.minExtents.set(1e10f, 1e10f, 1e10f);
   mBounds.maxExtents.set(-1e10f, -1e10f, -1e10f);
   for (const Point3F& p : mFaces.mPoints)
   {
      mBounds.minExtents.setMin(p);
      mBounds.maxExtents.setMax(p);
   }
}

// Shrinks the brush by factor, which must not be zero. Normals keep their direction, so only the
// plane distances change: with factor 2, the plane x = 4 has its d go from -4 to -2, and its point
// (4, 0, 0) moves to (2, 0, 0).
void ConvexBrush::setScale(F32 factor)
{
   mScaleFactor = factor;
   const F32 inverse = 1.0f / factor;
   for (Point3F& p : mFaces.mPoints)
      p *= inverse;
   for (PlaneF& plane : mFaces.mPlaneList)
      plane.d /= factor;
   calcBounds();
}

// --- emitting and ray casts ----------------------------------------------------------------

bool ConvexBrush::getPolyList(AbstractPolyList* list)
{
   // Points are made by processBrush, so a brush that has not been processed ends here.
   if (mFaces.mPoints.empty() || mFaces.mPolyList.empty())
   {
      Con::errorf("ConvexBrush::getPolyList(): no verts or faces");
      return false;
   }
   PlaneTransformer transformer;
   transformer.set(mTransform, Point3F(1, 1, 1));
   for (U32 f = 0; f < mFaces.mPolyList.size(); ++f)
   {
      const OptimizedPolyList::Poly& face = mFaces.mPolyList[f];
      if (face.vertexCount < 3)
      {
         Con::errorf("ConvexBrush::getPolyList(): ran into a face with less than 3 verts");
         continue;
      }
      list->begin(0, f);
      for (U32 k = 0; k < face.vertexCount; ++k)
      {
         Point3F moved;
         mTransform.mulPoint(mFaces.mPoints[mFaces.mIndexList[face.vertexStart + k]], moved);
         // Points are added anew for each face, so a corner shared by three faces is handed over
         // three times.
         list->vertex(list->addPoint(moved));
      }
      PlaneF plane;
      transformer.transform(facePlane(f), plane);
      list->plane(list->addPlane(plane));
      list->end();
   }
   return true;
}

bool ConvexBrush::castRay(const Point3F& start, const Point3F& end, RayInfo* info)
{
   if (mStatus == Deleted)
      return false;
   // The segment is brought into the brush's space instead of moving every plane out. Such a
   // mapping keeps ratios along a line, so the t found there also holds for the caller's segment.
   MatrixF toBrush = mTransform;
   toBrush.inverse();
   Point3F from, to;
   toBrush.mulPoint(start, from);
   toBrush.mulPoint(end, to);
   for (Point3F* p : {&from, &to})
      p->set(p->x / mScale.x, p->y / mScale.y, p->z / mScale.z);

   F32 enter = -0.01f, leave = 1.01f;
   S32 entryPlane = -1;
   for (U32 i = 0; i < mFaces.mPlaneList.size(); ++i)
   {
      const PlaneF& plane = mFaces.mPlaneList[i];
      const F32 ds = plane.distToPlane(from), de = plane.distToPlane(to);
      // Both ends are in front of one plane, so the whole segment is outside the solid.
      if (ds > 0.0f && de > 0.0f)
         return false;
      if ((ds < 0.0f && de < 0.0f) || ds == de)
         continue; // the plane does not restrict (or the segment lies in it)
      // Going from x = -3 to 3 through a box reaching from -1 to 1, the -x plane has distances 2
      // and -4, so enter is 2/6; the +x plane has -4 and 2, so leave is 4/6, and the hit is at
      // 0.333.
      const F32 t = floatAbs(ds) / floatAbs(ds - de);
      if (ds > 0.0f)
      {
         if (t > enter)
            enter = t, entryPlane = S32(i);
      }
      else if (t < leave)
         leave = t;
      // The segment left through one plane before entering through another, so it misses.
      if (enter > leave)
         return false;
   }
   // A segment that starts behind all the planes enters through none and counts as no hit.
   if (entryPlane < 0)
      return false;
   if (info)
   {
      info->t = enter;
      info->normal = mFaces.mPlaneList[U32(entryPlane)].getNormal();
      // The clip loop knows only the plane's index, so the face is looked up; the first one on
      // that plane supplies the material.
      for (const OptimizedPolyList::Poly& face : mFaces.mPolyList)
         if (face.plane == entryPlane)
         {
            info->face = face.material;
            break;
         }
   }
   return true;
}
