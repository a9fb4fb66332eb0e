// Light maps: the grids, the zone gate, the quality filter and blur, the
// merges into the streamed terrain's and the interiors' bitmaps, and the
// terrain block's lexels with their shadow rays.
#include "lighting/lxLightMap.h"

#include "console/console.h"
#include "gfx/bitmap/gBitmap.h"
#include "lighting/lightManager.h"
#include "lighting/lxLightingModel.h"
#include "math/mathUtils.h"
#include "platform/platformTimer.h"
#include "sim/container.h"
#include "terrain/terrData.h"

#include <algorithm>
#include <cmath>

namespace
{
// The constant the merges read a byte back with (about 1 / 255).
constexpr F32 kByteScale = 0.0039215f;

U8 toByte(F32 value)
{
   return lxLightMap::channelToByte(value);
}

// A zero vector stays zero.
void normalizeIfLong(Point3F& v)
{
   if (v.len() > 0.0f)
      v.normalize();
}

using ModelScope = lxModelScope;
} // namespace

lxModelScope::lxModelScope(SceneLight* light)
    : mModel(lxLightingModel::find(light->lightingModelName))
{
   mModel.setupLight(light);
   mModel.prepare();
}

lxModelScope::~lxModelScope()
{
   mModel.reset();
}

lxLightMap::lxLightMap(U32 width, U32 height)
    : mWidth(width), mHeight(height), mLexelColors(size_t(width) * height, ColorF(0, 0, 0, 0)),
      mLexelDirections(size_t(width) * height, ColorF(0, 0, 0, 0))
{
}

// --- filters -------------------------------------------------------------------------------------

U32 lxLightMap::qualityMask(S32 quality)
{
   return quality == 1 ? 1u : quality == 2 ? 3u : 0u;
}

U32 lxLightMap::currentQualityMask()
{
   return qualityMask(LightManager::prefs().lightingProfileQuality);
}

// Each source lexel lies at or before its targets in both directions and is
// its own source, so the copy can run in place.
void lxLightMap::applyQualityFilter(Grid& grid, U32 mask) const
{
   if (!mask)
      return;
   for (U32 y = 0; y < mHeight; ++y)
      for (U32 x = 0; x < mWidth; ++x)
         grid[x + mWidth * y] = grid[(x & ~mask) + mWidth * (y & ~mask)];
}

void lxLightMap::blur(Grid& grid) const
{
   if (mWidth < 3 || mHeight < 3)
      return;
   static const F32 kWeights[3][3] = {{0.1f, 0.125f, 0.1f}, {0.125f, 0.1f, 0.125f},
                                      {0.1f, 0.125f, 0.1f}};
   const Grid source = grid;
   for (U32 y = 1; y + 1 < mHeight; ++y)
      for (U32 x = 1; x + 1 < mWidth; ++x)
      {
         ColorF sum(0, 0, 0, 1);
         for (U32 j = 0; j < 3; ++j)
            for (U32 i = 0; i < 3; ++i)
            {
               const ColorF& c = source[(x + i - 1) + mWidth * (y + j - 1)];
               const F32 w = kWeights[j][i];
               sum.red += c.red * w;
               sum.green += c.green * w;
               sum.blue += c.blue * w;
            }
         grid[x + mWidth * y] = sum;
      }
}

// --- merges -----------------------------------------------------------------------------------------

template <class Visit>
void lxLightMap::forEachTargetPixel(U32 width, U32 height, S32 x0, S32 y0, Visit visit)
{
   const S64 w = width, h = height;
   U32 skipped = 0;
   for (U32 y = 0; y < mHeight; ++y)
      for (U32 x = 0; x < mWidth; ++x)
      {
         const S64 px = S64(x0) + x, py = S64(y0) + y;
         if (px < 0 || py < 0 || px >= w || py >= h)
         {
            ++skipped;
            continue;
         }
         visit(x + mWidth * y, U32(px), U32(py));
      }
   if (skipped)
      Con::warnf("lxLightMap: %u lexels fall outside the %ux%u light map at (%d, %d); skipped.",
                 skipped, width, height, x0, y0);
}

void lxLightMap::mergeIntoAtlasBitmap(GBitmap* target, S32 x0, S32 y0)
{
   applyQualityFilter(mLexelColors, currentQualityMask());
   blur(mLexelColors);
   if (!target)
      return;
   forEachTargetPixel(target->getWidth(), target->getHeight(), x0, y0, [&](U32 index, U32 px, U32 py) {
      const ColorF& c = mLexelColors[index];
      U8* pixel = target->getAddress(px, py);
      pixel[0] = toByte(c.blue);
      pixel[1] = toByte(c.green);
      pixel[2] = toByte(c.red);
   });
}

void lxLightMap::mergeIntoPlanarBitmaps(GBitmap* lightMap, GBitmap* directionMap, S32 x0, S32 y0)
{
   const U32 mask = currentQualityMask();
   applyQualityFilter(mLexelColors, mask);
   applyQualityFilter(mLexelDirections, mask);
   blur(mLexelColors);
   blur(mLexelDirections);
   if (!lightMap)
      return;
   if (lightMap->getBytesPerPixel() < 3 || (directionMap && directionMap->getBytesPerPixel() < 3))
   {
      Con::warnf("lxLightMap: a planar merge needs bitmaps of three bytes a pixel; skipped.");
      return;
   }
   // The light map decides which lexels land; a direction pixel outside a
   // (smaller) direction map, or without one, is blended into a scratch
   // pixel and dropped.
   const U32 width = lightMap->getWidth(), height = lightMap->getHeight();
   forEachTargetPixel(width, height, x0, y0, [&](U32 index, U32 px, U32 py) {
      U8 scratch[3] = {128, 128, 128};
      const bool direction =
          directionMap && px < directionMap->getWidth() && py < directionMap->getHeight();
      blendPlanarPixel(mLexelColors[index], mLexelDirections[index], lightMap->getAddress(px, py),
                       direction ? directionMap->getAddress(px, py) : scratch);
   });
}

// The light pixel's bytes are blue, green, red; the direction pixel's are
// z, y, x, each component c stored as (c x 0.5 + 0.5) x 255. The new
// direction is the old one plus the lexel's, weighted by how much the lexel
// brightens the pixel.
void lxLightMap::blendPlanarPixel(const ColorF& colour, const ColorF& direction, U8* lightPixel,
                                  U8* directionPixel)
{
   Point3F d(direction.red, direction.green, direction.blue);
   if (d.len() > 0.0001f)
      d.normalize();
   const F32 oldBlue = lightPixel[0] * kByteScale, oldGreen = lightPixel[1] * kByteScale,
             oldRed = lightPixel[2] * kByteScale;
   F32 oldBrightness = (F32(lightPixel[0]) + lightPixel[1] + lightPixel[2]) * kByteScale;
   if (oldBrightness <= 0.00001f)
      oldBrightness = 0.00001f;
   const F32 ratio = (colour.red + colour.green + colour.blue) / oldBrightness;
   lightPixel[0] = toByte(oldBlue + colour.blue);
   lightPixel[1] = toByte(oldGreen + colour.green);
   lightPixel[2] = toByte(oldRed + colour.red);

   Point3F old;
   for (U32 i = 0; i < 3; ++i)
      old[2 - i] = (directionPixel[i] * kByteScale - 0.5f) * 2.0f;
   Point3F blended = old + d * ratio;
   if (blended.len() > 0.0001f)
      blended.normalize();
   for (U32 i = 0; i < 3; ++i)
      directionPixel[i] = toByte(blended[2 - i] * 0.5f + 0.5f);
}

U8 lxLightMap::channelToByte(F32 value)
{
   const F32 scaled = value * 255.0f;
   if (!(scaled > 0.0f))
      return 0;
   return scaled >= 255.0f ? 255 : U8(scaled);
}

// --- shared rules ---------------------------------------------------------------------------------

lxLightMap::ZoneGate lxLightMap::zoneGate(const SceneLight& light, bool inZone)
{
   ZoneGate gate;
   gate.diffuse = !light.diffuseRestrictZone || inZone;
   gate.ambient = !light.ambientRestrictZone || inZone;
   return gate;
}

bool lxLightMap::diffuseCounts(const ColorF& diffuse)
{
   constexpr F32 threshold = 0.0039215f;
   return diffuse.red > threshold || diffuse.green > threshold || diffuse.blue > threshold;
}

bool lxLightMap::shadowsTested(const SceneLight& light)
{
   return light.castsShadows && LightManager::prefs().lightingProfileAllowShadows;
}

Point3F lxLightMap::lightPoint(const SceneLight& light, const Point3F& lexelPoint)
{
   if (light.type == SceneLight::Vector)
      return lexelPoint - light.direction * 100.0f;
   return light.position;
}

// --- terrain ---------------------------------------------------------------------------------------

lxTerrainLightMap::lxTerrainLightMap(U32 width, U32 height, TerrainBlock* terrain)
    : lxLightMap(width, height), mTerrain(terrain)
{
}

lxTerrainLightMap::Range lxTerrainLightMap::lexelRange(const SceneLight& light, F32 r) const
{
   const S32 lastColumn = S32(mWidth) - 1, lastRow = S32(mHeight) - 1;
   if (light.type == SceneLight::Vector)
      return {0, lastColumn, 0, lastRow};
   const auto bound = [](F32 at, F32 start, F32 step) {
      const F32 value = (at - start) * (1.0f / step);
      // Far outside the grid (or not a number): clamped below.
      if (!(value > -1e9f) || !(value < 1e9f))
         return value > 0.0f ? S32(1000000000) : S32(-1);
      return S32(value);
   };
   Range range;
   range.firstColumn = std::max(0, bound(light.position.x - r, origin.x, stepX.x));
   range.endColumn = std::min(lastColumn, bound(light.position.x + r, origin.x, stepX.x));
   range.firstRow = std::max(0, bound(light.position.y - r, origin.y, stepY.y));
   range.endRow = std::min(lastRow, bound(light.position.y + r, origin.y, stepY.y));
   return range;
}

void lxTerrainLightMap::lightLexels(SceneLight* light)
{
   if (!light || !mTerrain)
      return;
   const U32 start = Platform::getTickCount();
   const bool inZone = light->zone[0] == 0 || light->zone[1] == 0;
   const ZoneGate gate = zoneGate(*light, inZone);
   if (gate.any())
   {
      ModelScope scope(light);
      const Range range = lexelRange(*light, scope.model().getMaxRadius(false, false));
      const F32 half = F32(mTerrain->getSquareSize()) * TerrainGrid::Size * 0.5f;
      const bool shadows = shadowsTested(*light);
      for (S32 y = range.firstRow; y < range.endRow; ++y)
         for (S32 x = range.firstColumn; x < range.endColumn; ++x)
            lightLexel(scope.model(), *light, U32(x), U32(y), half, shadows, gate.diffuse);
   }
   LightingStats::get().terrainLexelTime += F32(Platform::getTickCount() - start);
}

void lxTerrainLightMap::lightLexel(lxLightingModel& model, SceneLight& light, U32 x, U32 y, F32 half, bool shadows,
                                   bool diffuseAllowed)
{
   ++LightingStats::get().terrainLexelCount;
   const F32 gx = origin.x + half + F32(x) * stepX.x + F32(y) * stepY.x;
   const F32 gy = origin.y + half + F32(x) * stepX.y + F32(y) * stepY.y;
   Point3F normal(0, 0, 1);
   F32 height = 0.0f;
   // A hole has no surface to light.
   if (!mTerrain->getHeightAndNormal(Point2F(gx, gy), &normal, &height))
      return;
   const Point3F point(gx - half, gy - half, height);
   ColorF diffuse(0, 0, 0, 1), ambient(0, 0, 0, 1);
   Point3F vector(0, 0, 0);
   model.lightAt(point, normal, diffuse, ambient, vector);
   if (!diffuseAllowed || !diffuseCounts(diffuse))
      return;
   if (shadows)
      if (Container* container = mTerrain->getContainer())
      {
         RayInfo hit;
         if (container->castRay(lightPoint(light, point), point + vector * 0.5f,
                                ShadowCasterObjectMask, &hit))
            return;
      }
   ColorF& c = lexel(x, y);
   c.red += diffuse.red;
   c.green += diffuse.green;
   c.blue += diffuse.blue;
   c.alpha += diffuse.alpha;
}

void lxTerrainLightMap::mergeLighting(ColorF* target)
{
   if (!target)
      return;
   blur(mLexelColors);
   for (size_t i = 0; i < mLexelColors.size(); ++i)
   {
      const ColorF& c = mLexelColors[i];
      target[i].red += c.red;
      target[i].green += c.green;
      target[i].blue += c.blue;
      target[i].alpha += c.alpha;
   }
}

// --- streamed terrain -------------------------------------------------------------------------------

lxAtlasLightMap::lxAtlasLightMap(U32 width, U32 height, SceneObject* instance,
                                 lxAtlasChunkGeometry geometry)
    : lxLightMap(width, height), mInstance(instance), mGeometry(std::move(geometry)),
      mCells(GridCells * GridCells)
{
}

void lxAtlasLightMap::prepare()
{
   const lxAtlasChunkGeometry& g = mGeometry;
   mWorldBox = g.localBox;
   if (mInstance)
      mTransformBox(g.localBox, mInstance->getTransform(), mWorldBox);
   const U32 triangles = U32(g.indices.size() / 3);
   const U32 vertices = U32(std::min(g.positions.size(), g.texCoords.size()));
   mFaceNormals.assign(triangles, Point3F(0, 0, 1));
   mVertexNormals.assign(vertices, Point3F(0, 0, 0));
   for (auto& cell : mCells)
      cell.clear();
   const Point2F cellSize(g.texExtent.x / GridCells, g.texExtent.y / GridCells);
   for (U32 t = 0; t < triangles && t < 0xFFFF; ++t)
   {
      const U16* v = &g.indices[t * 3];
      if (v[0] >= vertices || v[1] >= vertices || v[2] >= vertices)
         continue;
      const Point2F &t0 = g.texCoords[v[0]], &t1 = g.texCoords[v[1]], &t2 = g.texCoords[v[2]];
      // A triangle with two equal texture coordinates covers no lexel.
      if (t0 == t1 || t1 == t2 || t0 == t2)
         continue;
      Point3F e1 = g.positions[v[1]] - g.positions[v[0]], e2 = g.positions[v[2]] - g.positions[v[0]];
      normalizeIfLong(e1);
      normalizeIfLong(e2);
      Point3F n = mCross(e1, e2);
      normalizeIfLong(n);
      // The chunk is a piece of a height field: its faces look up, however
      // a triangle is wound (the terrain's own are clockwise from above).
      if (n.z < 0.0f)
         n = -n;
      mFaceNormals[t] = n;
      for (U32 i = 0; i < 3; ++i)
         mVertexNormals[v[i]] += n;
      const F32 minU = std::min({t0.x, t1.x, t2.x}), maxU = std::max({t0.x, t1.x, t2.x});
      const F32 minV = std::min({t0.y, t1.y, t2.y}), maxV = std::max({t0.y, t1.y, t2.y});
      for (U32 cy = 0; cy < GridCells; ++cy)
         for (U32 cx = 0; cx < GridCells; ++cx)
         {
            const F32 u0 = g.texStart.x + cx * cellSize.x, v0 = g.texStart.y + cy * cellSize.y;
            if (maxU >= u0 && minU <= u0 + cellSize.x && maxV >= v0 && minV <= v0 + cellSize.y)
               mCells[cx + GridCells * cy].push_back(U16(t));
         }
   }
   for (Point3F& n : mVertexNormals)
      normalizeIfLong(n);
}

bool lxAtlasLightMap::insideTriangle(U32 triangle, const Point2F& uv, F32& a, F32& b) const
{
   const U16* v = &mGeometry.indices[triangle * 3];
   const Point2F& p0 = mGeometry.texCoords[v[0]];
   const Point2F e1 = mGeometry.texCoords[v[1]] - p0, e2 = mGeometry.texCoords[v[2]] - p0;
   const Point2F d = uv - p0;
   const F32 det = e1.x * e2.y - e1.y * e2.x;
   if (det == 0.0f)
      return false;
   a = (d.x * e2.y - d.y * e2.x) / det;
   b = (e1.x * d.y - e1.y * d.x) / det;
   return a >= 0.0f && b >= 0.0f && a + b <= 1.0f;
}

S32 lxAtlasLightMap::findTriangle(const Point2F& uv, F32& a, F32& b)
{
   if (mLastTriangle >= 0 && insideTriangle(U32(mLastTriangle), uv, a, b))
      return mLastTriangle;
   const lxAtlasChunkGeometry& g = mGeometry;
   if (!(g.texExtent.x > 0.0f) || !(g.texExtent.y > 0.0f))
      return -1;
   const auto cellOf = [](F32 at, F32 start, F32 extent) {
      const F32 cell = (at - start) / extent * GridCells;
      return U32(std::clamp(cell, 0.0f, F32(GridCells - 1)));
   };
   const U32 cx = cellOf(uv.x, g.texStart.x, g.texExtent.x);
   const U32 cy = cellOf(uv.y, g.texStart.y, g.texExtent.y);
   for (U16 t : mCells[cx + GridCells * cy])
      if (insideTriangle(t, uv, a, b))
         return mLastTriangle = t;
   return -1;
}

void lxAtlasLightMap::lightLexels(SceneLight* light)
{
   if (!light)
      return;
   const U32 start = Platform::getTickCount();
   const ZoneGate gate = zoneGate(*light, light->zone[0] == 0 || light->zone[1] == 0);
   if (gate.any())
   {
      ModelScope scope(light);
      if (scope.model().canReach(mWorldBox))
      {
         const U32 mask = currentQualityMask();
         const bool shadows = shadowsTested(*light);
         for (U32 y = 0; y < mHeight; ++y)
            for (U32 x = 0; x < mWidth; ++x)
               if (!(y & mask) && !(x & mask))
                  lightLexel(scope.model(), *light, x, y, gate, shadows);
      }
   }
   LightingStats::get().terrainLexelTime += F32(Platform::getTickCount() - start);
}

void lxAtlasLightMap::lightLexel(lxLightingModel& model, SceneLight& light, U32 x, U32 y,
                                 const ZoneGate& gate, bool shadows)
{
   ++LightingStats::get().terrainLexelCount;
   const lxAtlasChunkGeometry& g = mGeometry;
   const F32 step = 1.0f / F32(mWidth);
   const Point2F uv(g.texStart.x + F32(x) * g.texExtent.x * step,
                    g.texStart.y + F32(y) * g.texExtent.y * step);
   F32 a = 0, b = 0;
   const S32 triangle = findTriangle(uv, a, b);
   if (triangle < 0)
      return;
   const U16* v = &g.indices[U32(triangle) * 3];
   const F32 w0 = 1.0f - a - b;
   Point3F point = g.positions[v[0]] * w0 + g.positions[v[1]] * a + g.positions[v[2]] * b;
   Point3F normal = mVertexNormals[v[0]] * w0 + mVertexNormals[v[1]] * a + mVertexNormals[v[2]] * b;
   if (mInstance)
   {
      mInstance->getTransform().mulPointInPlace(point);
      mInstance->getTransform().mulVectorInPlace(normal);
   }
   normalizeIfLong(normal);
   ColorF diffuse(0, 0, 0, 1), ambient(0, 0, 0, 1);
   Point3F vector(0, 0, 0);
   model.lightAt(point, normal, diffuse, ambient, vector);
   ColorF& c = lexel(x, y);
   if (gate.diffuse && diffuseCounts(diffuse))
   {
      RayInfo hit;
      Container* container = shadows && mInstance ? mInstance->getContainer() : nullptr;
      if (!container || !container->castRay(point + normal * 0.1f, lightPoint(light, point),
                                            ShadowCasterObjectMask, &hit))
         c = LightColors::addColors(c, diffuse);
   }
   if (gate.ambient && (ambient.red > 0.0f || ambient.green > 0.0f || ambient.blue > 0.0f))
      c = LightColors::addColors(c, ambient);
}

// --- planar surfaces' rules -------------------------------------------------------------------------

bool lxPlanarRules::isInsideWinding(const Point3F& normal, const std::vector<Point3F>& winding,
                                    const Point3F& lexel)
{
   const size_t n = winding.size();
   for (size_t i = 0; i < n; ++i)
   {
      const Point3F& start = winding[i];
      const Point3F edge = winding[(i + 1) % n] - start;
      if (mDot(normal, mCross(edge, lexel - start)) < 0.0f)
         return false;
   }
   return true;
}

U32 lxPlanarRules::countSharedPoints(const std::vector<U32>& a, const std::vector<U32>& b)
{
   U32 shared = 0;
   for (U32 point : a)
      if (std::find(b.begin(), b.end(), point) != b.end())
         ++shared;
   return shared;
}

bool lxPlanarRules::SelfShadow::shadows(S32 hit, U32 sharedPoints, bool insideLexel)
{
   if (hit < 0 || sharedPoints == 0)
      return true;
   if (sharedPoints >= 2)
      return false;
   const bool remembered = std::find(mRemembered.begin(), mRemembered.end(), hit) != mRemembered.end();
   if (!insideLexel)
      return remembered;
   if (!remembered)
      mRemembered.push_back(hit);
   return true;
}
