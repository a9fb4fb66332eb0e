/*
 * Cuts a box along the planes of a BSP tree and records a volume for each piece that reaches a
 * leaf. A piece is a chain of edges linked by index through next, ending at -1. Splitting appends
 * new edges and leaves the old chains as they were, so pieces waiting on the stack and volumes
 * already recorded stay valid. buildBox must run first: it resets the lists and stores the whole
 * box as volume 0, where intersect starts.
 */
#include "collision/polytope.h"

#include "collision/polyhedron.h"

Polytope::Polytope()
{
   mEdgeList.reserve(100);
   mFaceList.reserve(200);
   mVertexList.reserve(100);
   mVolumeList.reserve(20);
}

// Passing a list's head as next and keeping the returned index as the new head puts the edge at
// the front of that list.
S32 Polytope::addEdge(U32 v0, U32 v1, U32 f0, U32 f1, S32 next)
{
   Edge& edge = mEdgeList.emplace_back();
   edge.vertex[0] = v0;
   edge.vertex[1] = v1;
   edge.face[0] = f0;
   edge.face[1] = f1;
   edge.next = next;
   return S32(mEdgeList.size() - 1);
}

void Polytope::buildBox(const MatrixF& m, const Box3F& b)
{
   mSideCount = 0;
   mEdgeList.clear();
   mFaceList.clear();
   mVertexList.clear();
   mVolumeList.clear();

   Point3F corners[8];
   buildBoxCorners(m, b, corners);
   PlaneF planes[6];
   buildBoxPlanes(m, corners, planes);
   for (const Point3F& corner : corners)
      mVertexList.push_back({corner, 0});
   for (const PlaneF& plane : planes)
      mFaceList.push_back({plane, 1, 0});

   // Twelve edges chained in the order they are made.
   for (U32 i = 0; i < 4; ++i)
   {
      const U32 j = (i + 1) % 4, k = (i + 3) % 4;
      // The size is read before the edge is appended, so edge 0 gets next = 1; the last link would
      // point past the end and is set to -1 after the loop.
      addEdge(i, j, i, 4, S32(mEdgeList.size() + 1));
      addEdge(i + 4, j + 4, i, 5, S32(mEdgeList.size() + 1));
      addEdge(i, i + 4, i, k, S32(mEdgeList.size() + 1));
   }
   mEdgeList.last().next = -1;
   mVolumeList.push_back({0, -1, nullptr});
}

bool Polytope::intersectEdge(const PlaneF& plane, const Point3F& a, const Point3F& b)
{
   const Point3F normal = plane.getNormal();
   const F32 den = mDot(normal, b - a);
   if (den == 0.0f)
      return false;
   // With a 3 in front of the plane and b 1 behind it, den is -4 and t is 0.75. The new vertex is
   // appended only on success, so the caller finds it at the end of mVertexList.
   const F32 t = -(mDot(normal, a) + plane.d) / den;
   mVertexList.push_back({a + (b - a) * t, 0});
   return true;
}

void Polytope::splitList(S32 list, const PlaneF& plane, S32& frontList, S32& backList)
{
   // The front volume is closed by the negated plane, the back one by the plane.
   const U32 frontFace = mFaceList.size();
   mFaceList.push_back({PlaneF(-plane.x, -plane.y, -plane.z, -plane.d), 0, 0});
   const U32 backFace = mFaceList.size();
   mFaceList.push_back({plane, 0, 0});
   ++mSideCount;
   // The split number is part of the tag, so tags from earlier splits go stale without being
   // cleared: split 1 uses 2 and 3, split 2 uses 4 and 5. New vertices start at 0, which matches
   // no split.
   const U32 frontTag = mSideCount << 1, backTag = frontTag | 1;

   // Faces crossed by this split: the first crossing vertex waits in the
   // face's vertex until the second one closes the cut.
   Vector<bool> crossed;
   crossed.setSize(mFaceList.size());
   for (U32 i = 0; i < crossed.size(); ++i)
      crossed[i] = false;

   // Measures a vertex once per split however many edges share it; a point exactly on the plane
   // counts as front.
   auto classify = [&](U32 v) {
      Vertex& vertex = mVertexList[v];
      if ((vertex.side >> 1) != mSideCount)
         vertex.side = plane.distToPlane(vertex.point) >= 0.0f ? frontTag : backTag;
      return vertex.side == frontTag;
   };
   auto crossFace = [&](U32 face, U32 vertex) {
      if (!crossed[face])
      {
         crossed[face] = true;
         mFaceList[face].vertex = S32(vertex);
         return;
      }
      const U32 first = U32(mFaceList[face].vertex);
      // The two crossings of a face bound one new edge, which both pieces need: each gets its own
      // copy, joined to the face that closes it.
      frontList = addEdge(first, vertex, face, frontFace, frontList);
      backList = addEdge(first, vertex, face, backFace, backList);
   };

   frontList = backList = -1;
   for (S32 e = list; e != -1;)
   {
      // Copied by value, because addEdge appends to the same list and may move its storage.
      const Edge edge = mEdgeList[U32(e)];
      e = edge.next;
      const bool front0 = classify(edge.vertex[0]), front1 = classify(edge.vertex[1]);
      if (front0 == front1)
      {
         S32& target = front0 ? frontList : backList;
         // An uncut edge is copied too, since relinking the original would break the chain being
         // walked.
         target = addEdge(edge.vertex[0], edge.vertex[1], edge.face[0], edge.face[1], target);
         continue;
      }
      if (!intersectEdge(plane, mVertexList[edge.vertex[0]].point, mVertexList[edge.vertex[1]].point))
         continue;
      const U32 cut = mVertexList.size() - 1;
      mVertexList[cut].side = front0 ? backTag : frontTag; // lies on the plane: either side
      const U32 frontEnd = front0 ? edge.vertex[0] : edge.vertex[1];
      const U32 backEnd = front0 ? edge.vertex[1] : edge.vertex[0];
      frontList = addEdge(frontEnd, cut, edge.face[0], edge.face[1], frontList);
      backList = addEdge(backEnd, cut, edge.face[0], edge.face[1], backList);
      crossFace(edge.face[0], cut);
      crossFace(edge.face[1], cut);
   }
}

void Polytope::intersect(SceneObject* object, const BSPNode* root)
{
   if (!root || mVolumeList.empty())
      return;
   Vector<StackElement> stack;
   stack.reserve(50);
   // Starting from volume 0 lets several trees be cut against the same box, their volumes adding
   // up in mVolumeList.
   stack.push_back({mVolumeList[0].edgeList, root});
   while (!stack.empty())
   {
      const StackElement element = stack.last();
      stack.pop_back();
      const BSPNode* node = element.node;
      if (!node->front && !node->back)
      {
         mVolumeList.push_back({element.edgeList, node->value, object});
         continue;
      }
      S32 frontList, backList;
      splitList(element.edgeList, node->plane, frontList, backList);
      // A piece with no edges on one side ends there, and so does a part whose child is null:
      // neither leaves a volume.
      if (node->front && frontList != -1)
         stack.push_back({frontList, node->front});
      if (node->back && backList != -1)
         stack.push_back({backList, node->back});
   }
}
