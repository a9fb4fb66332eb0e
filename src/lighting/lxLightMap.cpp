// Light maps: the grids, the zone gate, the quality filter and blur, the
// merges into the streamed terrain's and the interiors' bitmaps, and the
// terrain block's lexels with their shadow rays.
#include "lighting/lxLightMap.h"

#include "console/console.h"
#include "gfx/bitmap/gBitmap.h"
#include "lighting/lightManager.h"
#include "lighting/lxLightingModel.h"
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
   const F32 scaled = value * 255.0f;
   if (!(scaled > 0.0f))
      return 0;
   return scaled >= 255.0f ? 255 : U8(scaled);
}

// Binds the light's model for the duration of one lightLexels.
class ModelScope
{
public:
   explicit ModelScope(SceneLight* light) : mModel(lxLightingModel::find(light->lightingModelName))
   {
      mModel.setupLight(light);
      mModel.prepare();
   }
   ~ModelScope() { mModel.reset(); }
   lxLightingModel& model() { return mModel; }

private:
   lxLightingModel& mModel;
};
} // namespace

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
   if (!lightMap || !directionMap)
      return;
   // Both bitmaps share the placement: a pixel is written only where both
   // have it.
   const U32 width = std::min(lightMap->getWidth(), directionMap->getWidth());
   const U32 height = std::min(lightMap->getHeight(), directionMap->getHeight());
   forEachTargetPixel(width, height, x0, y0, [&](U32 index, U32 px, U32 py) {
      blendPlanarPixel(mLexelColors[index], mLexelDirections[index], lightMap->getAddress(px, py),
                       directionMap->getAddress(px, py));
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
