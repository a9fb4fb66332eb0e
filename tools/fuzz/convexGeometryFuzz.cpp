// Fuzz target: convex brushes, the depth sort list and the shadow volume
// tree fed with planes and polygons made from the input (the first byte
// picks which; coordinates are pairs of bytes spread over -8..8). Every
// run must end, stay inside its buffers and keep its results sound: a
// good brush has faces of three corners or more and only convex edges, a
// ray's hit lies on the segment; an outline's pieces index points that were
// all written, each at a finite depth; a lit area is finite and not
// negative.
#include "collision/concretePolyList.h"
#include "collision/convexBrush.h"
#include "collision/depthSortList.h"
#include "fuzzSupport.h"
#include "lighting/sceneLight.h"
#include "sceneGraph/shadowVolumeTree.h"
#include "sim/container.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
class Reader
{
public:
   Reader(const uint8_t* data, size_t size) : mData(data), mSize(size) {}

   bool more() const { return mAt < mSize; }
   U8 byte() { return mAt < mSize ? mData[mAt++] : 0; }
   F32 coord()
   {
      const U32 raw = U32(byte()) << 8 | byte();
      return F32(raw) / 65535.0f * 16.0f - 8.0f;
   }
   Point3F point() { return Point3F(coord(), coord(), coord()); }
   U32 count(U32 most) { return byte() % (most + 1); }

private:
   const uint8_t* mData;
   size_t mSize;
   size_t mAt = 0;
};

void fuzzBrush(Reader& in)
{
   ConvexBrush brush;
   const U32 planes = in.count(20);
   for (U32 i = 0; i < planes; ++i)
   {
      Point3F normal = in.point();
      normal.normalize();
      brush.addPlane(PlaneF(normal.x, normal.y, normal.z, in.coord()));
   }
   const bool good = brush.processBrush();
   if (good != (brush.getStatus() == ConvexBrush::Good))
      abort();
   if (good)
   {
      for (const OptimizedPolyList::Poly& face : brush.mFaces.mPolyList)
         if (face.vertexCount < 3)
            abort();
      for (const OptimizedPolyList::Edge& edge : brush.mFaces.mEdgeList)
         if (edge.kind != ConvexBrush::Convex)
            abort();
   }
   ConcretePolyList list;
   brush.getPolyList(&list);
   while (in.more())
   {
      RayInfo info;
      const Point3F start = in.point();
      if (brush.castRay(start, in.point(), &info) && !(info.t >= -0.01f && info.t <= 1.01f))
         abort();
   }
}

void fuzzDepthSort(Reader& in)
{
   DepthSortList list;
   const Point3F extents(1.0f + in.byte() / 16.0f, 1.0f + in.byte() / 16.0f,
                         1.0f + in.byte() / 16.0f);
   list.set(MatrixF(), extents);
   MatrixF identity;
   list.setTransform(&identity, Point3F(1, 1, 1));
   const U32 polygons = in.count(12);
   for (U32 p = 0; p < polygons; ++p)
   {
      const U8 shape = in.byte();
      const U32 corners = 3 + shape % 4;
      U32 index[6];
      for (U32 k = 0; k < corners; ++k)
         index[k] = list.addPoint(in.point());
      gPolyFromInterior = (shape & 0x10) != 0;
      list.begin(0, p);
      gPolyFromInterior = true;
      for (U32 k = 0; k < corners; ++k)
         list.vertex(index[k]);
      list.plane(index[0], index[1], index[2]);
      if (!(shape & 0x20)) // else left open
         list.end();
   }
   for (U32 round = 0; round < 2 && in.more(); ++round)
   {
      Point3F outline[6];
      const U32 count = 3 + in.byte() % 4;
      for (U32 k = 0; k < count; ++k)
         outline[k] = in.point();
      Vector<PolyListPoly> pieces;
      Vector<Point3F> points;
      list.depthPartition(outline, count, pieces, points);
      for (const PolyListPoly& piece : pieces)
         if (piece.vertexStart + piece.vertexCount > points.size())
            abort();
      for (const Point3F& q : points)
         if (!std::isfinite(q.y))
            abort();
   }
}

void fuzzShadowTree(Reader& in)
{
   ShadowVolumeTree tree;
   SceneLight light;
   light.type = in.byte() % 8 == 0 ? SceneLight::Point : SceneLight::Vector;
   light.direction = in.point();
   light.direction.normalize();
   auto poly = [&](U32 most)
   {
      ShadowPoly* made = tree.allocPoly();
      const U32 count = in.count(most);
      for (U32 k = 0; k < count; ++k)
         made->mWinding.push_back(in.point());
      Point3F normal = in.point();
      normal.normalize();
      made->mPlane = PlaneF(normal.x, normal.y, normal.z, in.coord());
      return made;
   };
   const U32 casters = in.count(10);
   for (U32 c = 0; c < casters; ++c)
   {
      ShadowPoly* caster = poly(8);
      if (in.byte() & 1)
         caster->mSurface = tree.createSurface();
      tree.buildShadowVolume(caster, &light);
      tree.insertShadowPoly(&tree.mRoot, caster);
   }
   while (in.more())
   {
      const F32 lit = tree.getLitArea(tree.mRoot, poly(40));
      if (!std::isfinite(lit) || lit < 0.0f)
         abort();
   }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   static bool started = (startQuietSimulation(), true);
   (void)started;
   if (size < 1)
      return 0;
   Reader in(data + 1, size - 1);
   switch (data[0] % 3)
   {
   case 0:
      fuzzBrush(in);
      break;
   case 1:
      fuzzDepthSort(in);
      break;
   default:
      fuzzShadowTree(in);
      break;
   }
   return 0;
}
