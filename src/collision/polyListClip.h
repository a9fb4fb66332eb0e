// The records of the clipping polygon lists and their shared clip step.
#pragma once

#include "core/vector.h"
#include "math/mPlane.h"
#include "math/mPoint.h"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

class SceneObject;

// A list-space point; bit i of mask is set when it lies strictly in front
// of clip plane i (the clip set has at most 32 planes).
struct PolyListVertex
{
   Point3F point;
   U32 mask = 0;
};

struct PolyListPoly
{
   PlaneF plane;
   SceneObject* object = nullptr;
   U32 material = 0;
   U32 vertexStart = 0; // first of its entries in the index list
   U32 vertexCount = 0;
   U32 surfaceKey = 0;
   U32 polyFlags = 0; // clipping lists: 1 when gPolyFromInterior was on at begin
};

// A clip set made ready to measure points against: the planes regrouped four
// by four, component by component, so that one pass of four-wide arithmetic
// measures a point against four planes with exactly the arithmetic of
// PlaneF::distToPlane (masks come out as a plane-by-plane loop makes them).
class PolyListClipSet
{
public:
   enum : U32
   {
      MaxPlanes = 32,
   };

   // Makes the set ready for planes (those beyond MaxPlanes are left out:
   // the lists refuse such sets before they clip); nothing is redone when it
   // is ready for the same planes already.
   void prepare(const Vector<PlaneF>& planes);

   // Bit i is set when the point lies strictly in front of plane i.
   U32 frontMask(const Point3F& p) const
   {
#if defined(__SSE__)
      // Per lane x * p.x + y * p.y + z * p.z + d, summed in that order.
      const __m128 px = _mm_set1_ps(p.x), py = _mm_set1_ps(p.y), pz = _mm_set1_ps(p.z);
      const __m128 zero = _mm_setzero_ps();
      U32 mask = 0;
      for (U32 g = 0; g < mGroups; ++g)
      {
         __m128 dist = _mm_add_ps(_mm_mul_ps(mX[g], px), _mm_mul_ps(mY[g], py));
         dist = _mm_add_ps(_mm_add_ps(dist, _mm_mul_ps(mZ[g], pz)), mD[g]);
         mask |= U32(_mm_movemask_ps(_mm_cmpgt_ps(dist, zero))) << (4 * g);
      }
      return mask;
#else
      U32 mask = 0;
      for (U32 i = 0; i < mCount; ++i)
         if (mPlanes[i].distToPlane(p) > 0.0f)
            mask |= 1u << i;
      return mask;
#endif
   }

   // The mask of a point made on plane i: the first later plane it lies in
   // front of, or none (the planes up to i have been clipped against).
   U32 laterPlaneMask(U32 i, const Point3F& p) const
   {
      const U32 later = frontMask(p) & ~((2u << i) - 1u);
      return later & (0u - later);
   }

   U32 size() const { return mCount; }
   const PlaneF& plane(U32 i) const { return mPlanes[i]; }

private:
   U32 mCount = 0;
   PlaneF mPlanes[MaxPlanes]; // what the set was made ready for
#if defined(__SSE__)
   U32 mGroups = 0;
   __m128 mX[MaxPlanes / 4], mY[MaxPlanes / 4], mZ[MaxPlanes / 4], mD[MaxPlanes / 4];
#endif
};

// The clip set's mask of a point.
U32 polyListMask(const Vector<PlaneF>& clipPlanes, const Point3F& point);

// Closes the polygon whose indices run from poly.vertexStart to the end of
// indices: it is dropped when its plane faces along filterNormal (positive
// dot product) or it lies wholly in front of one clip plane, else clipped to
// the part behind every plane. Clipping appends each new run behind the old
// one (new vertices stay in the list) and copies the last run down to
// vertexStart. False when dropped: the indices are then cut back to
// vertexStart and the caller removes the polygon.
bool polyListClip(const Vector<PlaneF>& clipPlanes, const Point3F& filterNormal, PolyListPoly& poly,
                  Vector<PolyListVertex>& vertices, Vector<U32>& indices);
// The same with the clip set made ready (the lists keep theirs between
// polygons).
bool polyListClip(const PolyListClipSet& clipSet, const Point3F& filterNormal, PolyListPoly& poly,
                  Vector<PolyListVertex>& vertices, Vector<U32>& indices);
