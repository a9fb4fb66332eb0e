// Light maps: the working grid of lexels (light-map texels) the mission
// lighting pass fills for one lit surface. A lighting proxy creates the map,
// places its grid (origin, stepX, stepY), prepares it, lets every static
// light add to it lexel by lexel and finally merges the result into the
// surface's own light-map storage; then the map is deleted.
//
// Grids: width x height four-float colours, index column + width x row.
// lexelColors holds the light, lexelDirections the accumulated light
// directions of planar surfaces (tangent space).
//
// Every light passes the zone gate first: its diffuse share counts when the
// light is not restricted to its zones or stands in the surface's zone, its
// ambient share likewise; a light allowed neither adds nothing. A diffuse
// result counts when one of red, green, blue exceeds 1/255; shadows are
// traced only when the light casts them and the preference allows shadows.
//
// Merges that would write outside the target bitmap skip those lexels and
// warn once per merge. Main thread only; LightingStats are counted here.
#pragma once

#include "core/color.h"
#include "core/vector.h"
#include "lighting/sceneLight.h"
#include "math/mBox.h"
#include "math/mPoint.h"

#include <vector>

class GBitmap;
class lxLightingModel;
class SceneObject;
class TerrainBlock;

// Binds a light's lighting model for the duration of one lightLexels: set
// up for the light and prepared on entry, reset on exit.
class lxModelScope
{
public:
   explicit lxModelScope(SceneLight* light);
   ~lxModelScope();
   lxModelScope(const lxModelScope&) = delete;
   lxModelScope& operator=(const lxModelScope&) = delete;
   lxLightingModel& model() { return mModel; }

private:
   lxLightingModel& mModel;
};

// The type bit of the objects that may shadow a light map: static shapes,
// interiors, terrains and streamed terrains carry it.
constexpr U32 ShadowCasterObjectMask = 1u << 28;

class lxLightMap
{
public:
   typedef std::vector<ColorF> Grid;

   lxLightMap(U32 width, U32 height);
   virtual ~lxLightMap() = default;
   lxLightMap(const lxLightMap&) = delete;
   lxLightMap& operator=(const lxLightMap&) = delete;

   // Builds the geometry data the lexels need; nothing by default.
   virtual void prepare() {}
   // Adds one light's contribution.
   virtual void lightLexels(SceneLight* light) = 0;

   U32 getWidth() const { return mWidth; }
   U32 getHeight() const { return mHeight; }
   ColorF& lexel(U32 x, U32 y) { return mLexelColors[x + mWidth * y]; }
   const Grid& getLexelColors() const { return mLexelColors; }
   Grid& getLexelColors() { return mLexelColors; }
   Grid& getLexelDirections() { return mLexelDirections; }

   // Lexel (0, 0)'s world position and the offsets to the next lexel along
   // a row and down a column; the proxy that creates the map sets them.
   Point3F origin{0, 0, 0};
   Point3F stepX{1, 0, 0};
   Point3F stepY{0, 1, 0};
   // The scene objects that may shadow this map.
   Vector<SceneObject*> occluders;

   // --- filters ---------------------------------------------------------------------------
   // The mask of the lighting profile's quality: 1 for quality 1 (every
   // second row and column lit), 3 for quality 2 (every fourth), else 0.
   static U32 qualityMask(S32 quality);
   // The mask of $pref::LightManager::lxLightingProfileQuality.
   static U32 currentQualityMask();
   // Every lexel takes the value of lexel (x & ~m, y & ~m).
   void applyQualityFilter(Grid& grid, U32 mask) const;
   // 3 x 3 kernel, 0.1 at the corners and the centre, 0.125 at the edges,
   // on every lexel off the border (alpha becomes 1); border lexels stay.
   void blur(Grid& grid) const;

   // --- merges into bitmaps -----------------------------------------------------------------
   // The streamed terrain's merge: quality filter and blur, then lexel
   // (x, y) into the four-byte pixel (x0 + x, y0 + y) as blue, green, red
   // (channel x 255, truncated, clamped); the fourth byte stays.
   void mergeIntoAtlasBitmap(GBitmap* target, S32 x0, S32 y0);
   // The interior surfaces' merge: quality filter and blur on both grids,
   // then each lexel blended into the three-byte pixels (x0 + x, y0 + y) of
   // the light map (blue, green, red) and the direction map (z, y, x; may
   // be null). Bitmaps of fewer than three bytes a pixel are refused.
   void mergeIntoPlanarBitmaps(GBitmap* lightMap, GBitmap* directionMap, S32 x0, S32 y0);
   // A channel as a byte: x 255, truncated, clamped to 0..255 (a value that
   // is not a number gives 0).
   static U8 channelToByte(F32 value);
   // One lexel's blend into a light-map pixel and a direction pixel.
   static void blendPlanarPixel(const ColorF& colour, const ColorF& direction, U8* lightPixel,
                                U8* directionPixel);

   // --- what every kind shares ----------------------------------------------------------------
   struct ZoneGate
   {
      bool diffuse = false;
      bool ambient = false;
      bool any() const { return diffuse || ambient; }
   };
   static ZoneGate zoneGate(const SceneLight& light, bool inZone);
   // One of red, green, blue above 1/255.
   static bool diffuseCounts(const ColorF& diffuse);
   // The light casts shadows and the lighting profile allows them.
   static bool shadowsTested(const SceneLight& light);
   // Where shadow rays toward the light end: 100 units back along a
   // directional light's travel from the lexel, else the light's position.
   static Point3F lightPoint(const SceneLight& light, const Point3F& lexelPoint);

protected:
   // Visits the pixels (x0 + x, y0 + y) that lie inside a width x height
   // bitmap; the lexels that fall outside are skipped with one warning.
   template <class Visit> void forEachTargetPixel(U32 width, U32 height, S32 x0, S32 y0, Visit visit);

   U32 mWidth;
   U32 mHeight;
   Grid mLexelColors;
   Grid mLexelDirections;
};

// The light map of a terrain block. Its grid is addressed in the terrain's
// own coordinates: with half = squareSize x 256 / 2, lexel (x, y) stands at
// the grid point origin + half + x stepX + y stepY (x and y), and its world
// point is the grid point - half with the terrain's height there as z.
// Only diffuse light counts; the last row and column are never lit.
class lxTerrainLightMap : public lxLightMap
{
public:
   lxTerrainLightMap(U32 width, U32 height, TerrainBlock* terrain);

   void lightLexels(SceneLight* light) override;
   // Blurs the lexels and adds each one's four channels to the target
   // element of the same index (target holds width x height colours).
   void mergeLighting(ColorF* target);

   // The columns [first, end) and rows lit for a light.
   struct Range
   {
      S32 firstColumn, endColumn, firstRow, endRow;
   };
   Range lexelRange(const SceneLight& light, F32 maxRadius) const;

private:
   void lightLexel(lxLightingModel& model, SceneLight& light, U32 x, U32 y, F32 half, bool shadows, bool diffuseAllowed);

   TerrainBlock* mTerrain;
};

// What the streamed terrain hands a chunk's light map: the chunk's triangle
// list (three indices each) over per-vertex positions (object space) and
// texture coordinates, its local box and the texture-space rectangle the
// map covers.
struct lxAtlasChunkGeometry
{
   std::vector<Point3F> positions;
   std::vector<Point2F> texCoords;
   std::vector<U16> indices;
   Box3F localBox;
   Point2F texStart{0, 0};
   Point2F texExtent{1, 1};
};

// The light map of one streamed-terrain chunk. The map is square: lexel
// (x, y) stands at texture coordinate start + (x, y) x extent / width; its
// triangle is found through an 8 x 8 grid over the rectangle (the last
// triangle found is tried first), and its position and normal interpolated
// and taken into the world by the instance's transform. Lexels on no
// triangle stay black; with the quality mask only every second or fourth
// row and column is lit.
class lxAtlasLightMap : public lxLightMap
{
public:
   static constexpr U32 GridCells = 8;

   lxAtlasLightMap(U32 width, U32 height, SceneObject* instance, lxAtlasChunkGeometry geometry);

   // The chunk's world box and the triangle grid and normals (facing up in
   // object space whichever way a triangle is wound).
   void prepare() override;
   void lightLexels(SceneLight* light) override;
   void mergeLighting(GBitmap* target, S32 x0, S32 y0) { mergeIntoAtlasBitmap(target, x0, y0); }

   // The triangle under a texture coordinate and its barycentric weights
   // (of its second and third vertex); -1 for none.
   S32 findTriangle(const Point2F& uv, F32& a, F32& b);
   const Box3F& getWorldBox() const { return mWorldBox; }
   const std::vector<U16>& getCell(U32 cx, U32 cy) const { return mCells[cx + GridCells * cy]; }

private:
   bool insideTriangle(U32 triangle, const Point2F& uv, F32& a, F32& b) const;
   void lightLexel(lxLightingModel& model, SceneLight& light, U32 x, U32 y, const ZoneGate& gate,
                   bool shadows);

   SceneObject* mInstance;
   lxAtlasChunkGeometry mGeometry;
   Box3F mWorldBox;
   std::vector<std::vector<U16>> mCells;
   std::vector<Point3F> mFaceNormals;
   std::vector<Point3F> mVertexNormals;
   S32 mLastTriangle = -1;
};

// The rules an interior surface's light map lights by, apart from the
// interior itself: which grid points lie on the surface and which of the
// interior's own surfaces shadow it.
namespace lxPlanarRules
{
// A lexel lies inside the surface unless it is outside one of its edges:
// normal . (edge x (lexel - edge start)) < 0 for an edge of the winding
// (points in order, the last joined to the first). Outside lexels are
// border lexels: they are lit too, but trust fewer shadows.
bool isInsideWinding(const Point3F& normal, const std::vector<Point3F>& winding,
                     const Point3F& lexel);
// How many point indices two windings share.
U32 countSharedPoints(const std::vector<U32>& a, const std::vector<U32>& b);

// Whether a shadow ray that hit the interior's own surface `hit` (-1: no
// surface) shadows the lexel. A surface sharing two or more points with the
// lit one is its neighbour across an edge and never shadows it; one sharing
// none always does; one sharing a single corner shadows inside lexels (and
// is remembered) and border lexels only when an inside lexel remembered it.
class SelfShadow
{
public:
   bool shadows(S32 hit, U32 sharedPoints, bool insideLexel);

private:
   std::vector<S32> mRemembered;
};
} // namespace lxPlanarRules
