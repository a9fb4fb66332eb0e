// The lighting pass's proxy for one placed interior. Every surface of every
// detail level gets a planar light map placed over its rectangle of the
// light map (the grid follows the surface's light-map texture generation),
// lit by every static light the instance accepted and blended into the
// instance's own light-map and light-direction bitmaps, which the interior
// light-map manager copies from the base ones on first use.
//
// The work is spread over the pass's steps: each applyLight lights a share
// of the surfaces (all accepted lights at once), the last light the rest.
//
// Cache chunks hold, per detail level, the instance's light maps as the
// byte-wise difference (modulo 256) from the base light maps, and copies of
// its direction maps; restoring adds the difference back. A chunk that does
// not fit the instance (other detail count, more or other-sized maps, too
// few bytes) is refused before anything is written, and the pass relights.
//
// The instance is held by the base's safe pointer and checked at every
// entry. Main thread only.
#pragma once

#include "interior/interior.h"
#include "lighting/sceneLighting.h"

#include <vector>

class InteriorInstance;
class lxPlanarLightMap;

class SceneLighting::InteriorProxy : public SceneLighting::ObjectProxy
{
public:
   // One surface to light.
   struct SurfaceEntry
   {
      U32 detail;
      U32 surface;
   };
   // The axes a surface's light-map grid runs along (0 x, 1 y, 2 z).
   struct Axes
   {
      U32 u, v, n;
   };
   // Lexel (0, 0) and the steps to the next lexel along a row and down a
   // column, in the interior's own space.
   struct GridPlacement
   {
      Point3F origin;
      Point3F stepX;
      Point3F stepY;
   };

   // vertexLightingAtStart: $pref::Interior::VertexLighting when the pass
   // began.
   InteriorProxy(SceneObject* object, bool vertexLightingAtStart);
   ~InteriorProxy() override;

   U32 getValidationCrc() override;
   bool loadResources() override;
   bool prepareLight(SceneLight* light) override;
   void applyLight(SceneLight* light) override;
   bool storeToChunk(PersistInfo::PersistChunk* chunk) override;
   bool restoreFromChunk(PersistInfo::PersistChunk* chunk) override;

   // Lights one surface with every accepted light.
   void lightSurface(const SurfaceEntry& entry);

   // The axes from the light-map texture generation planes: the normal axis
   // is the one both planes leave out. False when they share no zero axis.
   static bool chooseAxes(const PlaneF& planeX, const PlaneF& planeY, Axes& out);
   // The grid of a light-map rectangle starting at texel (x0, y0) of a light
   // map textureWidth texels wide, on the plane. False (nothing placed) when
   // the axes are undefined or a divisor is 0.
   static bool placeGrid(const PlaneF& planeX, const PlaneF& planeY, const PlaneF& plane, S32 x0,
                         S32 y0, U32 textureWidth, GridPlacement& out);

   const std::vector<SurfaceEntry>& getSurfaces() const { return mSurfaces; }
   const std::vector<SceneLight*>& getLights() const { return mLights; }
   S32 getNextSurface() const { return mNextSurface; }
   S32 getSurfacesPerLight() const { return mSurfacesPerLight; }

private:
   // A surface's rectangle of its light map (lightMap: the map's index).
   struct MapRect
   {
      U32 width = 0, height = 0;
      S32 x0 = 0, y0 = 0;
      U32 lightMap = 0;
   };
   static MapRect mapRectOf(const Interior& level, U32 surfaceIndex);
   static void placeInWorld(lxPlanarLightMap& map, const GridPlacement& grid,
                            const InteriorInstance& interior);
   InteriorInstance* instance() const;
   bool lightReachesSurface(const SceneLight& light, const Interior::Surface& surface,
                            const PlaneF& worldPlane) const;
   U32 baseTextureWidth(const Interior& level, U32 lightMap) const;
   void mergeIntoOwnMaps(lxPlanarLightMap& map, const Interior& level, U32 lightMap, S32 x0,
                         S32 y0);
   void warnSkippedSurface(const SurfaceEntry& entry);

   bool mVertexLightingAtStart;
   std::vector<SceneLight*> mLights; // the pass's; not owned
   std::vector<SurfaceEntry> mSurfaces;
   S32 mNextSurface = 0;
   S32 mSurfacesPerLight = 0;
   bool mWarnedSkip = false;
};

// The proxy for a placed interior (a client-side InteriorInstance), or null
// for any other object. The caller owns it.
SceneLighting::InteriorProxy* createInteriorProxy(SceneObject* object, bool vertexLightingAtStart);
// The lighting pass's factory hook: createInteriorProxy with
// $pref::Interior::VertexLighting as it is now, which is its value at the
// pass's start when the pass gathers its objects.
SceneLighting::ObjectProxy* createInteriorProxyForPass(SceneObject* object);
