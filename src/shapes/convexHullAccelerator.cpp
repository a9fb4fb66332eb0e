// Building the convex hull accelerators of a shape's collision details.
#include "shapes/convexHullAccelerator.h"

#include "collision/convex.h"
#include "math/mMatrix.h"
#include "shapes/tsMesh.h"
#include "shapes/tsShape.h"

#include <algorithm>

namespace
{
// Two faces lie in one plane when their normals agree this closely.
constexpr F32 kSameNormal = 0.999f;

template <class T> bool contains(const std::vector<T>& list, const T& value)
{
   return std::find(list.begin(), list.end(), value) != list.end();
}

// The value must be in the list; an absent one would give the list's size.
template <class T> U16 positionOf(const std::vector<T>& list, const T& value)
{
   return U16(std::find(list.begin(), list.end(), value) - list.begin());
}
} // namespace

ConvexHullAccelerator::ConvexHullAccelerator(const ConvexFeature& features)
{
   // Weld: each vertex a face uses joins the kept list unless an equal
   // point is there already; faces take the kept indices.
   const U32 count = U32(features.mVertexList.size());
   // Vertices that no face uses are left out, and corners beyond the vertex list are ignored.
   std::vector<U8> referenced(count, 0);
   for (const ConvexFeature::Face& face : features.mFaceList)
      for (U32 corner : face.vertex)
         if (corner < count)
            referenced[corner] = 1;
   std::vector<U32> keptIndex(count, 0);
   for (U32 i = 0; i < count; ++i)
   {
      if (!referenced[i])
         continue;
      // Used points A, B, A keep A and B and map to 0, 1, 0. Equality is exact, so points that
      // nearly meet stay apart.
      const Point3F& p = features.mVertexList[i];
      U32 kept = 0;
      while (kept < vertexList.size() && !(vertexList[kept] == p))
         ++kept;
      if (kept == vertexList.size())
         vertexList.push_back(p);
      keptIndex[i] = kept;
   }
   struct Face
   {
      U32 corner[3];
   };
   std::vector<Face> faces;
   faces.reserve(size_t(features.mFaceList.size()));
   for (const ConvexFeature::Face& face : features.mFaceList)
   {
      Face welded;
      // A corner beyond the vertex list becomes index 0.
      for (U32 c = 0; c < 3; ++c)
         welded.corner[c] = face.vertex[c] < count ? keptIndex[face.vertex[c]] : 0;
      // Faces whose corners weld together are kept too, so that face f still matches
      // normalList[f].
      faces.push_back(welded);
   }
   numVerts = S32(vertexList.size());
   for (const ConvexFeature::Face& face : features.mFaceList)
      normalList.push_back(face.normal);

   emitStrings.resize(vertexList.size());
   for (U32 v = 0; v < vertexList.size(); ++v)
   {
      // The faces at v, then every face coplanar with one already listed.
      std::vector<U32> faceList;
      for (U32 f = 0; f < faces.size(); ++f)
         if (faces[f].corner[0] == v || faces[f].corner[1] == v || faces[f].corner[2] == v)
            faceList.push_back(f);
      for (U32 f = 0; f < faces.size(); ++f)
      {
         if (contains(faceList, f))
            continue;
         // The list grows during this pass, so a face can also join through one that joined before
         // it. Only normals are compared, since on a convex hull two faces with the same normal
         // share a plane. For unit normals the limit is about 2.6 degrees.
         for (size_t k = 0; k < faceList.size(); ++k)
            if (mDot(normalList[f], normalList[faceList[k]]) > kSameNormal)
            {
               faceList.push_back(f);
               break;
            }
      }
      std::vector<U32> vertices;
      std::vector<std::pair<U32, U32>> edges;
      for (U32 f : faceList)
         for (U32 corner : faces[f].corner)
            if (!contains(vertices, corner))
               vertices.push_back(corner);
      for (U32 f : faceList)
         for (U32 e = 0; e < 3; ++e)
         {
            const U32 a = faces[f].corner[e], b = faces[f].corner[(e + 1) % 3];
            // Neighbouring faces may walk their common edge in opposite directions; putting the
            // smaller index first makes (5, 2) and (2, 5) the same edge.
            const std::pair<U32, U32> edge(std::min(a, b), std::max(a, b));
            if (!contains(edges, edge))
               edges.push_back(edge);
         }

      std::vector<U16>& emit = emitStrings[v];
      // The exact final size. A tetrahedron's vertex has 4 vertices, 6 edges and 3 faces listed: 3
      // + 4 + 12 + 12 = 31 entries.
      emit.reserve(3 + vertices.size() + 2 * edges.size() + 4 * faceList.size());
      emit.push_back(U16(vertices.size()));
      for (U32 vertex : vertices)
         emit.push_back(U16(vertex));
      emit.push_back(U16(edges.size()));
      for (const auto& [a, b] : edges)
      {
         // Positions refer to this string's own vertex list, not to vertexList, while faces below
         // are named by their index in normalList.
         emit.push_back(positionOf(vertices, a));
         emit.push_back(positionOf(vertices, b));
      }
      emit.push_back(U16(faceList.size()));
      for (U32 f : faceList)
      {
         emit.push_back(U16(f));
         for (U32 corner : faces[f].corner)
            emit.push_back(positionOf(vertices, corner));
      }
   }
}

ConvexHullAccelerator* TSShape::getAccelerator(S32 detail)
{
   // Null also comes back when computeAccelerator leaves the slot empty, for a billboard or a hull
   // too large; such a detail is tried again on the next call.
   if (detail < 0 || detail >= S32(collisionAccelerators.size()))
      return nullptr;
   if (!collisionAccelerators[detail])
      computeAccelerator(detail);
   return collisionAccelerators[detail];
}

void TSShape::computeAccelerator(S32 detail)
{
   if (detail < 0 || detail >= S32(collisionAccelerators.size()) || collisionAccelerators[detail])
      return;
   const Detail& d = details[detail];
   if (d.subShapeNum < 0)
      return; // a billboard has no geometry
   ConvexFeature features;
   // No node transform or scale goes into the features.
   const MatrixF identity;
   const Point3F unitScale(1.0f, 1.0f, 1.0f);
   const S32 first = subShapeFirstObject[d.subShapeNum];
   const S32 end = first + subShapeNumObjects[d.subShapeNum];
   for (S32 o = first; o < end; ++o)
   {
      const Object& object = objects[o];
      // An object with fewer meshes than this detail's number has none to add.
      if (d.objectDetailNum >= object.numMeshes)
         continue;
      if (TSMesh* mesh = meshes[object.startMeshIndex + d.objectDetailNum])
         mesh->getFeatures(0, identity, unitScale, &features, materialList);
   }
   // 16-bit emit strings: a hull beyond their reach gets no accelerator.
   if (features.mVertexList.size() > 0xFFFF || features.mFaceList.size() > 0xFFFF)
      return;
   // The shape owns the accelerator until deleteAccelerators.
   collisionAccelerators[detail] = new ConvexHullAccelerator(features);
}

void TSShape::deleteAccelerators()
{
   for (ConvexHullAccelerator*& accelerator : collisionAccelerators)
   {
      delete accelerator;
      // A null slot lets getAccelerator build the detail anew. Pointers handed out earlier are
      // dead from here on.
      accelerator = nullptr;
   }
}
