// The clip step of the clipping lists. It runs for every polygon an object
// emits into a collision query, so it is written for speed:
// - a point is measured against four planes at once (the planes regrouped
//   component by component), with exactly the arithmetic of
//   PlaneF::distToPlane, so masks come out as the plane-by-plane loop makes
//   them;
// - a polygon inside every plane it touches, or beyond one of them, is
//   settled from its vertices' masks alone;
// - a clipped polygon's runs live in small buffers on the stack (the heap
//   only for long runs), and new vertices go straight into the vertex list,
//   with room reserved per plane so that appending never moves what is read.
#include "collision/polyListClip.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

void PolyListClipSet::prepare(const Vector<PlaneF>& planes)
{
   const U32 count = std::min(planes.size(), U32(MaxPlanes));
   const PlaneF* plane = planes.address();
   if (count == mCount && (count == 0 || std::memcmp(mPlanes, plane, count * sizeof(PlaneF)) == 0))
      return;
   mCount = count;
   for (U32 i = 0; i < count; ++i)
      mPlanes[i] = plane[i];
#if defined(__SSE__)
   mGroups = (count + 3) / 4;
   for (U32 g = 0; g < mGroups; ++g, plane += 4)
   {
      // A missing plane of the last group is (0, 0, 0, 0): no point lies
      // strictly in front of it, and its bit is beyond the set anyway.
      const U32 here = count - 4 * g;
      __m128 a = _mm_loadu_ps(&plane[0].x);
      __m128 b = here > 1 ? _mm_loadu_ps(&plane[1].x) : _mm_setzero_ps();
      __m128 c = here > 2 ? _mm_loadu_ps(&plane[2].x) : _mm_setzero_ps();
      __m128 d = here > 3 ? _mm_loadu_ps(&plane[3].x) : _mm_setzero_ps();
      _MM_TRANSPOSE4_PS(a, b, c, d);
      mX[g] = a, mY[g] = b, mZ[g] = c, mD[g] = d;
   }
#endif
}

namespace
{
// Room for a run of vertex indices: on the stack for the polygons queries
// meet, on the heap for longer ones.
class RunRoom
{
public:
   U32* get(U32 count)
   {
      if (count <= InlineCount)
         return mInline;
      if (mHeap.size() < count)
         mHeap.resize(count);
      return mHeap.data();
   }

private:
   static constexpr U32 InlineCount = 32;
   U32 mInline[InlineCount];
   std::vector<U32> mHeap;
};

// Clips the run in[0, count) against plane i into out (room for 2 * count);
// the new run's length. New vertices are appended to vertices.
U32 clipRun(const PolyListClipSet& set, U32 i, const U32* in, U32 count, U32* out,
            Vector<PolyListVertex>& vertices)
{
   // A run of n edges adds at most n vertices: with room reserved for
   // them, the storage read below stays where it is.
   vertices.reserve(vertices.size() + count);
   const PolyListVertex* verts = vertices.address();
   const PlaneF& plane = set.plane(i);
   const U32 bit = 1u << i;
   U32 length = 0;
   const PolyListVertex* a = &verts[in[count - 1]];
   for (U32 k = 0; k < count; ++k)
   {
      const U32 current = in[k];
      const PolyListVertex* b = &verts[current];
      if ((a->mask ^ b->mask) & bit)
      {
         const Point3F edge = b->point - a->point;
         const F32 t = -plane.distToPlane(a->point) / mDot(plane.getNormal(), edge);
         const Point3F point = a->point + edge * t;
         out[length++] = vertices.size();
         vertices.push_back({point, set.laterPlaneMask(i, point)});
      }
      out[length] = current;
      length += (b->mask & bit) ? 0 : 1;
      a = b;
   }
   return length;
}
} // namespace

U32 polyListMask(const Vector<PlaneF>& clipPlanes, const Point3F& point)
{
   PolyListClipSet set;
   set.prepare(clipPlanes);
   return set.frontMask(point);
}

bool polyListClip(const Vector<PlaneF>& clipPlanes, const Point3F& filterNormal, PolyListPoly& poly,
                  Vector<PolyListVertex>& vertices, Vector<U32>& indices)
{
   PolyListClipSet set;
   set.prepare(clipPlanes);
   return polyListClip(set, filterNormal, poly, vertices, indices);
}

bool polyListClip(const PolyListClipSet& set, const Point3F& filterNormal, PolyListPoly& poly,
                  Vector<PolyListVertex>& vertices, Vector<U32>& indices)
{
   const U32 start = poly.vertexStart;
   const U32 count = indices.size() - start;
   U32 orMask = 0, andMask = ~0u;
   const PolyListVertex* verts = vertices.address();
   const U32* index = indices.address() + start;
   for (U32 k = 0; k < count; ++k)
   {
      orMask |= verts[index[k]].mask;
      andMask &= verts[index[k]].mask;
   }
   if (mDot(poly.plane.getNormal(), filterNormal) > 0.0f || count == 0 || (orMask && andMask))
   {
      indices.setSize(start);
      return false;
   }
   if (!orMask)
   {
      poly.vertexCount = count; // inside every plane: kept as it is
      return true;
   }

   // Each plane some vertex lies in front of, in order; the run moves
   // between two buffers and is written back over the polygon's indices.
   RunRoom rooms[2];
   U32* run = rooms[0].get(count);
   for (U32 k = 0; k < count; ++k)
      run[k] = index[k];
   U32 length = count, side = 0;
   for (U32 planesLeft = orMask; planesLeft; planesLeft &= planesLeft - 1)
   {
      const U32 i = U32(std::countr_zero(planesLeft));
      side ^= 1;
      U32* next = rooms[side].get(2 * length);
      length = clipRun(set, i, run, length, next, vertices);
      if (length < 3)
      {
         indices.setSize(start);
         return false;
      }
      run = next;
   }
   indices.setSize(start + length);
   U32* out = indices.address() + start;
   for (U32 k = 0; k < length; ++k)
      out[k] = run[k];
   poly.vertexCount = length;
   return true;
}
