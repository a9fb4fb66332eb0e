// The collision side of meshes: polygon lists, convex features, support
// points, the convex hull with its quick ray cast and the exact ray cast
// against the triangles. Outward faces turn clockwise as seen from outside:
// a triangle (V0, V1, V2) faces along (V2 - V0) x (V1 - V0).
#include "shapes/tsMesh.h"

#include "collision/abstractPolyList.h"
#include "collision/convex.h"
#include "math/mPlane.h"
#include "sim/container.h"

#include <cmath>
#include <cstring>
#include <vector>

// Answers geometric queries about one frame of a mesh, using its vertex arrays and the triangles
// that forEachTriangle hands out. Polygon lists, features, support points and the exact ray cast
// fetch the frame through frameVertices and give up when it returns null. The quick ray cast works
// instead on planes that buildConvexHull stores in the mesh at the first cast, so later casts no
// longer look at the vertices. Sorted meshes, and skinned ones for the hull and quick cast,
// override these methods to report nothing.
const Point3F* TSMesh::frameVertices(S32 frame) const
{
   // The whole frame must fit, worked out in 64 bits so that a large frame number cannot wrap.
   // With 8 vertices a frame and 20 in all, frame 1 ends at 16 and passes; frame 2 would end at 24
   // and gives null.
   if (!verts || frame < 0 || vertsPerFrame <= 0 || (S64(frame) + 1) * vertsPerFrame > numVerts)
      return nullptr;
   return verts + S64(frame) * vertsPerFrame;
}

namespace
{
// Whether the three indices name vertices of one frame.
bool inFrame(const TSMesh& mesh, U16 a, U16 b, U16 c)
{
   return a < mesh.vertsPerFrame && b < mesh.vertsPerFrame && c < mesh.vertsPerFrame;
}
} // namespace

// Adds the frame's vertices, then one polygon for each valid triangle. True does not promise a
// polygon; false means there was no list or no such frame.
bool TSMesh::buildPolyList(S32 frame, AbstractPolyList* list, U32& surfaceKey)
{
   const Point3F* vertices = frameVertices(frame);
   if (!vertices || !list)
      return false;
   // Only the first index is kept: the list numbers the others in turn.
   const U32 base = list->addPoint(vertices[0]);
   for (S32 i = 1; i < vertsPerFrame; ++i)
      list->addPoint(vertices[i]);
   forEachTriangle(
       [&](U16 a, U16 b, U16 c, const TSDrawPrimitive& prim)
       {
          if (!inFrame(*this, a, b, c))
             return;
          // The key is the caller's counter, raised once for each polygon added, so numbering runs
          // on over several calls. Skipped triangles use up no key.
          list->begin(prim.matIndex & TSDrawPrimitive::MaterialMask, surfaceKey++);
          list->vertex(base + a);
          list->vertex(base + b);
          list->vertex(base + c);
          list->plane(base + a, base + b, base + c);
          list->end();
       });
   return true;
}

bool TSSortedMesh::buildPolyList(S32, AbstractPolyList*, U32&)
{
   return false;
}

// Appends the frame to whatever the feature already holds. Vertices go through mat first, so the
// face normals come out in the space mat leads to.
void TSMesh::getFeatures(S32 frame, const MatrixF& mat, const Point3F&, ConvexFeature* feature,
                         TSMaterialList*)
{
   const Point3F* vertices = frameVertices(frame);
   if (!vertices || !feature)
      return;
   // Mesh indices must be shifted past the vertices already there: with 8 present, the mesh's
   // vertex 3 becomes number 11.
   const U32 first = feature->mVertexList.size();
   for (S32 i = 0; i < vertsPerFrame; ++i)
   {
      Point3F p;
      mat.mulPoint(vertices[i], p);
      feature->mVertexList.push_back(p);
   }
   // Neighbouring triangles may walk a shared edge in opposite directions. With the lower index
   // first, (5, 2) and (2, 5) become the same pair and are stored once. Each call searches the
   // whole edge list, so the cost grows with the square of the edge count.
   const auto addEdge = [feature](U32 a, U32 b)
   {
      const U32 lo = std::min(a, b), hi = std::max(a, b);
      for (const ConvexFeature::Edge& edge : feature->mEdgeList)
         if (edge.vertex[0] == lo && edge.vertex[1] == hi)
            return;
      feature->mEdgeList.push_back({{lo, hi}});
   };
   forEachTriangle(
       [&](U16 a, U16 b, U16 c, const TSDrawPrimitive&)
       {
          if (!inFrame(*this, a, b, c))
             return;
          const U32 i0 = first + a, i1 = first + b, i2 = first + c;
          PlaneF plane;
          plane.setFromPoints(feature->mVertexList[i0], feature->mVertexList[i1],
                              feature->mVertexList[i2]);
          feature->mFaceList.push_back({plane.getNormal(), {i0, i1, i2}});
          addEdge(i0, i1);
          addEdge(i1, i2);
          addEdge(i2, i0);
       });
}

// Looks for the vertex farthest along v that beats the caller's current maximum. Maximum and point
// are replaced together or not at all, so the caller can chain calls over several meshes.
void TSMesh::support(S32 frame, const Point3F& v, F32* currMaxDP, Point3F* currSupport)
{
   const Point3F* vertices = frameVertices(frame);
   if (!vertices || !currMaxDP || !currSupport)
      return;
   S32 best = -1;
   F32 bestDP = *currMaxDP;
   for (S32 i = 0; i < vertsPerFrame; ++i)
   {
      const F32 dp = mDot(v, vertices[i]);
      // Strictly greater, so the first of equal vertices wins: from a maximum of 2, products 1, 3,
      // 3 choose the second vertex.
      if (dp > bestDP)
      {
         bestDP = dp;
         best = i;
      }
   }
   if (best >= 0)
   {
      *currMaxDP = bestDP;
      *currSupport = vertices[best];
   }
}

// --- convex hull -------------------------------------------------------------------------------

bool TSMesh::buildConvexHull()
{
   // False here only means that nothing new was built; the planes of the earlier call stay valid.
   if (!mPlaneNormals.empty())
      return false;
   // Capped by the vertices present, so that a frame count too large for the array never leads to
   // a frame outside it.
   const S32 frames = vertsPerFrame > 0 ? std::min(numFrames, numVerts / vertsPerFrame) : 0;
   // Each frame's planes, then every frame padded with its last plane to
   // the largest count.
   std::vector<std::vector<Point3F>> normals(size_t(std::max(frames, 0)));
   std::vector<std::vector<F32>> constants(size_t(std::max(frames, 0)));
   for (S32 f = 0; f < frames; ++f)
   {
      const Point3F* v = frameVertices(f);
      forEachTriangle(
          [&](U16 a, U16 b, U16 c, const TSDrawPrimitive& prim)
          {
             if (!inFrame(*this, a, b, c))
                return;
             const U16 corner[3] = {a, b, c};
             Point3F normal;
             S32 base = -1;
             for (S32 k = 0; k < 3 && base < 0; ++k)
             {
                const Point3F& v0 = v[corner[k]];
                const Point3F& v1 = v[corner[(k + 1) % 3]];
                const Point3F& v2 = v[corner[(k + 2) % 3]];
                normal = mCross(v2 - v0, v1 - v0);
                // The squared length is the square of twice the area, so triangles below an area
                // of about 0.016 give no plane. Each corner is tried as base because rounding can
                // differ between them.
                if (normal.lenSquared() >= 0.001f)
                   base = k;
             }
             if (base < 0)
                return;
             normal.normalize();
             // Points on the plane have this product with the normal; a greater one lies outside.
             const F32 k = mDot(normal, v[corner[base]]);
             // Triangles of one flat face share a plane: normals within about 8 degrees and
             // constants within 0.01 count as equal, and the first is kept. A cube's 12 triangles
             // thus leave 6 planes.
             for (size_t i = 0; i < normals[f].size(); ++i)
                if (mDot(normals[f][i], normal) > 0.99f && std::fabs(k - constants[f][i]) < 0.01f)
                   return;
             normals[f].push_back(normal);
             constants[f].push_back(k);
             // Only frame 0 records materials, one for each plane kept; castRay uses this list for
             // every frame.
             if (f == 0)
                mPlaneMaterials.push_back(prim.matIndex & TSDrawPrimitive::MaterialMask);
          });
   }
   size_t perFrame = 0;
   for (S32 f = 0; f < frames; ++f)
      perFrame = std::max(perFrame, normals[f].size());
   for (S32 f = 0; f < frames; ++f)
   {
      std::vector<Point3F>& n = normals[f];
      std::vector<F32>& k = constants[f];
      if (n.empty())
         continue;
      // Equal counts let castRay find a frame's planes by multiplication. A repeated plane changes
      // no result, because the comparisons there are strict.
      while (n.size() < perFrame)
      {
         n.push_back(n.back());
         k.push_back(k.back());
      }
      if (f == 0)
         while (mPlaneMaterials.size() < perFrame)
            mPlaneMaterials.push_back(mPlaneMaterials.last());
   }
   // A frame without planes (all degenerate) gets none from the others: its
   // rays miss, as the empty hull of frame 0 makes them miss.
   mPlanesPerFrame = S32(perFrame);
   for (S32 f = 0; f < frames; ++f)
      for (size_t i = 0; i < perFrame; ++i)
      {
         // With a zero normal and constant 1, both ends of a segment get distance -1: they count
         // as inside, no plane is ever entered and the cast misses.
         mPlaneNormals.push_back(i < normals[f].size() ? normals[f][i] : Point3F(0, 0, 0));
         mPlaneConstants.push_back(i < constants[f].size() ? constants[f][i] : 1.0f);
      }
   return true;
}

bool TSSkinMesh::buildConvexHull()
{
   return false;
}

bool TSSortedMesh::buildConvexHull()
{
   return false;
}

// Clips the segment against the frame's planes, keeping the latest entry and the earliest exit; it
// hits if the entry comes first. Crossing a slab from x = 0 to 1 on the way from x = -1 to 3
// enters at 1/4 and leaves at 2/4, so t is 0.25.
bool TSMesh::castRay(S32 frame, const Point3F& start, const Point3F& end, RayInfo* info)
{
   if (mPlaneNormals.empty())
      buildConvexHull();
   if (mPlanesPerFrame <= 0 || frame < 0 ||
       S64(frame + 1) * mPlanesPerFrame > S64(mPlaneNormals.size()))
      return false;
   // Fractions kept as numerator / denominator (denominators positive).
   F32 enterNum = -0.01f, enterDen = 1.0f;
   F32 leaveNum = 1.01f, leaveDen = 1.0f;
   S32 entering = -1;
   const S32 first = frame * mPlanesPerFrame;
   for (S32 i = first; i < first + mPlanesPerFrame; ++i)
   {
      const Point3F& normal = mPlaneNormals[i];
      const F32 d1 = mDot(normal, start) - mPlaneConstants[i];
      const F32 d2 = mDot(normal, end) - mPlaneConstants[i];
      // Both ends lie on the same side, so this plane either rules out a hit or sets no limit.
      if (d1 * d2 > 0.0f)
      {
         if (d1 > 0.0f)
            return false; // wholly outside this plane
         continue;
      }
      // The crossing's fraction of the segment: distances 3 and -1 give 3/4.
      const F32 num = std::fabs(d1), den = std::fabs(d1 - d2);
      // f > g as n/d > m/e with positive denominators.
      const auto above = [](F32 n, F32 d, F32 m, F32 e) { return n * e > m * d; };
      if (d1 > 0.0f)
      {
         if (above(num, den, enterNum, enterDen) && above(num, den, leaveNum, leaveDen))
            return false;
         if (above(num, den, enterNum, enterDen))
         {
            enterNum = num;
            enterDen = den;
            entering = i;
         }
      }
      else
      {
         // Leaving one plane before entering another means that the segment passes the hull by.
         if (above(enterNum, enterDen, num, den) && above(leaveNum, leaveDen, num, den))
            return false;
         if (above(leaveNum, leaveDen, num, den))
         {
            leaveNum = num;
            leaveDen = den;
         }
      }
   }
   if (entering < 0)
      return false; // the segment starts inside
   if (info)
   {
      // A fraction of the segment, unlike the distance that castRayRendered reports.
      info->t = enterDen != 0.0f ? enterNum / enterDen : 0.0f;
      info->normal = mPlaneNormals[entering];
      const U32 plane = U32(entering - first);
      info->face = plane < mPlaneMaterials.size() ? S32(mPlaneMaterials[plane]) : -1;
   }
   return true;
}

bool TSSkinMesh::castRay(S32, const Point3F&, const Point3F&, RayInfo*)
{
   return false;
}

bool TSSortedMesh::castRay(S32, const Point3F&, const Point3F&, RayInfo*)
{
   return false;
}

// Tests every triangle and keeps the nearest front-side hit. The end point only sets the
// direction, so a hit beyond it still counts.
bool TSMesh::castRayRendered(S32 frame, const Point3F& start, const Point3F& end, RayInfo* info)
{
   const Point3F* v = frameVertices(frame);
   if (!v)
      return false;
   Point3F dir = end - start;
   // Equal end points give no direction to normalize.
   if (dir.lenSquared() == 0.0f)
      return false;
   dir.normalize();
   bool hit = false;
   F32 nearest = F32_MAX;
   forEachTriangle(
       [&](U16 a, U16 b, U16 c, const TSDrawPrimitive& prim)
       {
          if (!inFrame(*this, a, b, c))
             return;
          // Front faces turn clockwise: test (V0, V2, V1) counter-clockwise.
          const Point3F& p0 = v[a];
          const Point3F e1 = v[c] - p0, e2 = v[b] - p0;
          const Point3F pvec = mCross(dir, e2);
          const F32 det = mDot(e1, pvec);
          // The determinant is positive only when the ray runs against the outward normal, so this
          // drops back faces as well as triangles seen edge-on.
          if (det < 1e-6f)
             return;
          const Point3F tvec = start - p0;
          const F32 u = mDot(tvec, pvec) / det;
          if (u < 0.0f || u > 1.0f)
             return;
          const Point3F qvec = mCross(tvec, e1);
          const F32 w = mDot(dir, qvec) / det;
          if (w < 0.0f || u + w > 1.0f)
             return;
          const F32 distance = mDot(e2, qvec) / det;
          // At equal distances the triangle met first stays.
          if (distance < 0.0f || distance >= nearest)
             return;
          nearest = distance;
          hit = true;
          if (!info)
             return;
          info->distance = distance;
          info->point = start + dir * distance;
          info->normal = mCross(e1, e2);
          info->normal.normalize();
          info->face = S32(prim.matIndex & TSDrawPrimitive::MaterialMask);
          // Weights: u for V2 (the first edge), w for V1.
          const auto tex = [this](U16 i) { return i < numTVerts ? tverts[i] : Point2F(0, 0); };
          // The three weights sum to 1: u = 0.25 and w = 0.5 leave 0.25 for V0.
          const Point2F t = tex(a) * (1.0f - u - w) + tex(c) * u + tex(b) * w;
          // Copies the float's bits without converting the value, so a reader must copy them back
          // the same way.
          std::memcpy(&info->data[0], &t.x, sizeof(F32));
          std::memcpy(&info->data[1], &t.y, sizeof(F32));
       });
   return hit;
}
