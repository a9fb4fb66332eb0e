// The light map of one planar surface of a placed interior. The proxy that
// lights the interior places the grid (origin, stepX, stepY in world space);
// prepare sorts the grid points into inside lexels (on the surface) and
// border lexels (off it, lit so the blur and the texture filter have
// something to blend with), and lightLexels adds a light to both lists.
//
// Shadows: a ray from the lexel to the light is tested against the shadow
// casters near the surface (the process-wide list collectShadowCasters
// fills once per interior instance, the instance itself left out), then
// against the interior's own detail level, where lxPlanarRules decides
// whether the surface hit shadows this one (neighbours across an edge
// never do).
//
// Directions: each light vector (and, for ambient light, the surface
// normal) is carried into the surface's tangent space and summed in
// lexelDirections; the merge blends them into the direction map.
//
// A map lives for one surface's lighting; main thread only.
#pragma once

#include "lighting/lxLightMap.h"

class Container;
class Interior;
class InteriorInstance;

class lxPlanarLightMap : public lxLightMap
{
public:
   // A grid point and where it lies in the world.
   struct Lexel
   {
      F64 column = 0;
      F64 row = 0;
      Point3F position;
   };

   lxPlanarLightMap(U32 width, U32 height, InteriorInstance* instance, Interior* detail,
                    U32 surfaceIndex, const Point3F& surfaceNormal);

   // The surface's world winding and box; the lexel lists.
   void prepare() override;
   void lightLexels(SceneLight* light) override;
   // Quality filter and blur on both grids, then the blend into the light
   // map and the direction map (may be null) at (x0, y0).
   void mergeLighting(GBitmap* lightMap, GBitmap* directionMap, S32 x0, S32 y0)
   {
      mergeIntoPlanarBitmaps(lightMap, directionMap, x0, y0);
   }

   // Every object of the container that may cast a shadow (type bit 28)
   // becomes a shadow caster; objects deleted later are passed over.
   static void collectShadowCasters(Container* container);
   static void clearShadowCasters();
   static U32 getShadowCasterCount();

   bool isLit() const { return mLit; }
   const Box3F& getSurfaceBox() const { return mSurfaceBox; }
   const std::vector<Lexel>& getInsideLexels() const { return mInside; }
   const std::vector<Lexel>& getBorderLexels() const { return mBorder; }

private:
   struct LightContext;

   bool lightInZone(const SceneLight& light) const;
   void gatherOccluders(const SceneLight& light);
   Point3F toTangentSpace(const Point3F& worldDirection) const;
   void computeTangentFrame();
   void lightLexel(LightContext& context, const Lexel& lexel, bool inside);
   bool shadowed(LightContext& context, const Point3F& from, const Point3F& to, bool inside);
   bool shadowedByOccluders(const Point3F& from, const Point3F& to);
   bool shadowedBySelf(LightContext& context, const Point3F& from, const Point3F& to, bool inside);

   InteriorInstance* mInstance;
   Interior* mDetail;
   U32 mSurfaceIndex;
   Point3F mNormal;
   Box3F mSurfaceBox;
   std::vector<Point3F> mWinding; // world space, in fan order (clockwise from the front)
   std::vector<Point3F> mCorners; // the same points in the level's space
   std::vector<Lexel> mInside;
   std::vector<Lexel> mBorder;
   // Object space to tangent space: rows of the inverted tangent frame.
   Point3F mTangentRows[3];
   bool mLit = false;
};
