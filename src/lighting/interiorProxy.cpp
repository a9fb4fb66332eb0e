// The interior proxy: which lights an instance takes, the grid of each
// surface's light-map rectangle, lighting the surfaces in slices, and the
// light maps' differences from the base ones in the cache chunks.
#include "lighting/interiorProxy.h"

#include "console/console.h"
#include "gfx/bitmap/gBitmap.h"
#include "interior/interiorInstance.h"
#include "interior/interiorLMManager.h"
#include "interior/interiorRes.h"
#include "lighting/lightManager.h"
#include "lighting/lxLightingModel.h"
#include "lighting/lxPlanarLightMap.h"
#include "math/mMathFn.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Light maps of a placed interior have no border texels round a surface's
// rectangle.
constexpr S32 kLightMapBorder = 0;

F32 planeAxis(const PlaneF& plane, U32 axis)
{
   return (&plane.x)[axis];
}

bool gridIsFinite(const Point3F& p)
{
   return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

Point3F scaledBy(const Point3F& p, const Point3F& scale)
{
   return Point3F(p.x * scale.x, p.y * scale.y, p.z * scale.z);
}

// --- light-map bitmaps as the cache sees them: width x height pixels of
// three channel bytes (a zero dimension counts as 1). Bitmaps with more
// bytes a pixel keep the others as they are.

U32 cacheMapWidth(const GBitmap& bitmap)
{
   return std::max(1u, bitmap.getWidth());
}

U32 cacheMapHeight(const GBitmap& bitmap)
{
   return std::max(1u, bitmap.getHeight());
}

bool sameCacheMapSize(const GBitmap& a, const GBitmap& b)
{
   return cacheMapWidth(a) == cacheMapWidth(b) && cacheMapHeight(a) == cacheMapHeight(b);
}

// Pixels both bitmaps really have, with three channels each.
bool channelsFit(const GBitmap& a, const GBitmap& b)
{
   return a.getBytesPerPixel() >= 3 && b.getBytesPerPixel() >= 3 && a.getWidth() == b.getWidth() &&
          a.getHeight() == b.getHeight() &&
          U64(a.getWidth()) * a.getHeight() * a.getBytesPerPixel() <= a.getByteSize() &&
          U64(b.getWidth()) * b.getHeight() * b.getBytesPerPixel() <= b.getByteSize();
}

// out = f(a, b) per channel byte of every pixel; the bitmaps fit
// (channelsFit of each pair).
template <class Combine>
void combineChannels(GBitmap& out, const GBitmap& a, const GBitmap& b, Combine combine)
{
   const U32 pixels = out.getWidth() * out.getHeight();
   const U32 outStep = out.getBytesPerPixel(), aStep = a.getBytesPerPixel(),
             bStep = b.getBytesPerPixel();
   U8* o = out.getWritableBits();
   const U8* pa = a.getBits();
   const U8* pb = b.getBits();
   for (U32 i = 0; i < pixels; ++i)
      for (U32 c = 0; c < 3; ++c)
         o[i * outStep + c] = combine(pa[i * aStep + c], pb[i * bStep + c]);
}

// A new three-byte bitmap of source's size; source's channels copied.
std::unique_ptr<GBitmap> channelCopy(const GBitmap& source, const GBitmap* minus)
{
   auto out = std::make_unique<GBitmap>(cacheMapWidth(source), cacheMapHeight(source), false,
                                        GFXFormatR8G8B8);
   std::memset(out->getWritableBits(), 0, out->getByteSize());
   if (source.getWidth() == 0 || source.getHeight() == 0)
      return out;
   if (minus)
      combineChannels(*out, source, *minus, [](U8 own, U8 base) { return U8(own - base); });
   else
      combineChannels(*out, source, source, [](U8 own, U8) { return own; });
   return out;
}

GBitmap* slotBitmap(const GFXTexHandle* slot)
{
   return slot && *slot ? slot->getBitmap() : nullptr;
}
} // namespace

SceneLighting::InteriorProxy* createInteriorProxy(SceneObject* object, bool vertexLightingAtStart)
{
   if (!dynamic_cast<InteriorInstance*>(object))
      return nullptr;
   return new SceneLighting::InteriorProxy(object, vertexLightingAtStart);
}

SceneLighting::ObjectProxy* createInteriorProxyForPass(SceneObject* object)
{
   return createInteriorProxy(object, Con::getBoolVariable("$pref::Interior::VertexLighting"));
}

SceneLighting::InteriorProxy::InteriorProxy(SceneObject* object, bool vertexLightingAtStart)
    : ObjectProxy(object), mVertexLightingAtStart(vertexLightingAtStart)
{
}

SceneLighting::InteriorProxy::~InteriorProxy() = default;

InteriorInstance* SceneLighting::InteriorProxy::instance() const
{
   return dynamic_cast<InteriorInstance*>(object.getObject());
}

U32 SceneLighting::InteriorProxy::getValidationCrc()
{
   InteriorInstance* interior = instance();
   return interior ? interior->getFileCrc() : 0;
}

bool SceneLighting::InteriorProxy::loadResources()
{
   InteriorInstance* interior = instance();
   return interior && interior->getResource() && interior->getNumDetailLevels() > 0;
}

// --- lights -----------------------------------------------------------------------------------

bool SceneLighting::InteriorProxy::prepareLight(SceneLight* light)
{
   InteriorInstance* interior = instance();
   if (!interior || !light || !LightManager::relightFilterAllows(interior->getWorldBox(), false))
      return false;
   {
      lxModelScope scope(light);
      if (!scope.model().canReach(interior->getWorldBox()))
         return true;
   }
   mLights.push_back(light);
   if (mLights.size() == 1)
   {
      ++LightingStats::get().interiorObjectIncludedCount;
      lxPlanarLightMap::collectShadowCasters(interior->getContainer());
      mNextSurface = 0;
      mSurfaces.clear();
      for (U32 detail = 0; detail < interior->getNumDetailLevels(); ++detail)
         for (U32 surface = 0; surface < interior->getDetailLevel(detail)->mSurfaces.size();
              ++surface)
            mSurfaces.push_back({detail, surface});
   }
   mSurfacesPerLight = S32(mSurfaces.size() / mLights.size());
   return true;
}

void SceneLighting::InteriorProxy::applyLight(SceneLight* light)
{
   ++LightingStats::get().interiorObjectIlluminationCount;
   const bool last = !mLights.empty() && light == mLights.back();
   for (S32 done = 0; mNextSurface < S32(mSurfaces.size()) && (last || done < mSurfacesPerLight);
        ++done)
   {
      if (!instance())
         return;
      lightSurface(mSurfaces[size_t(mNextSurface++)]);
   }
}

// --- one surface ------------------------------------------------------------------------------

bool SceneLighting::InteriorProxy::chooseAxes(const PlaneF& px, const PlaneF& py, Axes& out)
{
   if (px.x == 0.0f && py.x == 0.0f)
      out = px.y == 0.0f ? Axes{2, 1, 0} : Axes{1, 2, 0};
   else if (px.y == 0.0f && py.y == 0.0f)
      out = px.x == 0.0f ? Axes{2, 0, 1} : Axes{0, 2, 1};
   else if (px.z == 0.0f && py.z == 0.0f)
      out = px.x == 0.0f ? Axes{1, 0, 2} : Axes{0, 1, 2};
   else
      return false;
   return true;
}

// Texel (x0, y0) of the light map is where the texture generation gives
// (x0 / T, y0 / T); the grid runs along u and v one texel at a time and
// climbs the plane along n.
bool SceneLighting::InteriorProxy::placeGrid(const PlaneF& px, const PlaneF& py,
                                             const PlaneF& plane, S32 x0, S32 y0, U32 textureWidth,
                                             GridPlacement& out)
{
   Axes a;
   if (!chooseAxes(px, py, a))
      return false;
   const F32 pu = planeAxis(px, a.u), pv = planeAxis(py, a.v);
   const F32 nu = planeAxis(plane, a.u), nv = planeAxis(plane, a.v), nn = planeAxis(plane, a.n);
   const F32 t = F32(textureWidth);
   if (pu == 0.0f || pv == 0.0f || nn == 0.0f || t == 0.0f)
      return false;
   const F32 s = 1.0f / (t * pu);
   Point3F origin, stepX, stepY;
   origin[a.u] = (F32(x0) / t - px.d) / pu;
   origin[a.v] = (F32(y0) * pv * s - py.d) / pv;
   origin[a.n] = -(nu * origin[a.u] + nv * origin[a.v] + plane.d) / nn;
   stepX[a.u] = 1.0f;
   stepX[a.v] = 0.0f;
   stepX[a.n] = -nu / nn;
   stepY[a.u] = 0.0f;
   stepY[a.v] = 1.0f;
   stepY[a.n] = -nv / nn;
   out.origin = origin;
   out.stepX = stepX * s;
   out.stepY = stepY * s;
   return gridIsFinite(out.origin) && gridIsFinite(out.stepX) && gridIsFinite(out.stepY);
}

U32 SceneLighting::InteriorProxy::baseTextureWidth(const Interior& level, U32 lightMap) const
{
   const GFXTexHandle base =
       InteriorLightMapManager::get().getLightMapTexture(level.mLMHandle, 0, lightMap);
   const GBitmap* bitmap = base ? base.getBitmap() : nullptr;
   return bitmap ? std::max(1u, bitmap->getWidth()) : 1u;
}

bool SceneLighting::InteriorProxy::lightReachesSurface(const SceneLight& light,
                                                       const Interior::Surface& surface,
                                                       const PlaneF& worldPlane) const
{
   if (light.type == SceneLight::Vector)
      return (surface.surfaceFlags & Interior::SurfaceOutsideVisible) != 0;
   return worldPlane.distToPlane(light.position) > 0.0f || light.localAmbientAmount > 0.0f;
}

void SceneLighting::InteriorProxy::warnSkippedSurface(const SurfaceEntry& entry)
{
   if (mWarnedSkip)
      return;
   mWarnedSkip = true;
   Con::warnf(
       "InteriorProxy: surface %u of detail level %u has no usable light-map axes; it is not lit.",
       entry.surface, entry.detail);
}

void SceneLighting::InteriorProxy::lightSurface(const SurfaceEntry& entry)
{
   InteriorInstance* interior = instance();
   if (!interior || entry.detail >= interior->getNumDetailLevels())
      return;
   Interior& level = *interior->getDetailLevel(entry.detail);
   if (entry.surface >= level.mSurfaces.size() || entry.surface >= level.mLMTexGenEQs.size())
      return;
   const Interior::Surface& surface = level.mSurfaces[entry.surface];
   const MapRect rect = mapRectOf(level, entry.surface);
   if (!rect.width || !rect.height)
      return;
   const PlaneF plane = level.getPlane(surface.planeIndex);
   const Interior::TexGenPlanes& tg = level.mLMTexGenEQs[entry.surface];
   GridPlacement grid;
   if (!placeGrid(tg.planeX, tg.planeY, plane, rect.x0, rect.y0,
                  baseTextureWidth(level, rect.lightMap), grid))
   {
      warnSkippedSurface(entry);
      return;
   }
   PlaneF worldPlane;
   mTransformPlane(interior->getTransform(), interior->getScale(), plane, worldPlane);
   Point3F normal = worldPlane.getNormal();
   if (normal.len() > 0.0f)
      normal.normalize();
   lxPlanarLightMap map(rect.width, rect.height, interior, &level, entry.surface, normal);
   placeInWorld(map, grid, *interior);
   map.prepare();
   for (SceneLight* light : mLights)
      if (lightReachesSurface(*light, surface, worldPlane))
         map.lightLexels(light);
   if (map.isLit())
      mergeIntoOwnMaps(map, level, rect.lightMap, rect.x0, rect.y0);
}

// The surface's rectangle of its light map, with the border round it.
SceneLighting::InteriorProxy::MapRect SceneLighting::InteriorProxy::mapRectOf(const Interior& level,
                                                                              U32 surfaceIndex)
{
   const Interior::Surface& surface = level.mSurfaces[surfaceIndex];
   MapRect rect;
   rect.width = surface.mapSizeX + 2 * kLightMapBorder;
   rect.height = surface.mapSizeY + 2 * kLightMapBorder;
   rect.x0 = S32(surface.mapOffsetX) - kLightMapBorder;
   rect.y0 = S32(surface.mapOffsetY) - kLightMapBorder;
   rect.lightMap =
       surfaceIndex < level.mNormalLMapIndices.size() ? level.mNormalLMapIndices[surfaceIndex] : 0;
   return rect;
}

// The grid scaled by the instance's scale and carried into the world by its
// transform (the origin as a point, the steps as directions).
void SceneLighting::InteriorProxy::placeInWorld(lxPlanarLightMap& map, const GridPlacement& grid,
                                                const InteriorInstance& interior)
{
   const MatrixF& transform = interior.getTransform();
   const Point3F& scale = interior.getScale();
   transform.mulPoint(scaledBy(grid.origin, scale), map.origin);
   transform.mulVector(scaledBy(grid.stepX, scale), map.stepX);
   transform.mulVector(scaledBy(grid.stepY, scale), map.stepY);
}

void SceneLighting::InteriorProxy::mergeIntoOwnMaps(lxPlanarLightMap& map, const Interior& level,
                                                    U32 lightMap, S32 x0, S32 y0)
{
   InteriorLightMapManager& manager = InteriorLightMapManager::get();
   const S32 entry = instance()->getLightMapEntry();
   GBitmap* own = slotBitmap(manager.getOwnLightMap(level.mLMHandle, entry, lightMap));
   if (!own)
      return;
   GBitmap* direction = slotBitmap(manager.getOwnLightDirMap(level.mLMHandle, entry, lightMap));
   map.mergeLighting(own, direction, x0, y0);
}

// --- the cache chunk ----------------------------------------------------------------------------

namespace
{
// The base entry's bitmap of a light map, read again from the interior file
// when the base keeps none.
const GBitmap* baseBitmap(S32 handle, S32 entry, U32 lightMap)
{
   InteriorLightMapManager& manager = InteriorLightMapManager::get();
   const auto find = [&]() -> const GBitmap*
   {
      Vector<GFXTexHandle>* base = manager.getLightMapList(handle, 0);
      return base && lightMap < base->size() ? (*base)[lightMap].getBitmap() : nullptr;
   };
   if (const GBitmap* bitmap = find())
      return bitmap;
   manager.reloadBaseLightMaps(handle, entry);
   return find();
}

// One stored map checked against the instance: where its bytes go.
struct RestoreStep
{
   const GBitmap* difference;
   const GBitmap* direction; // null: none stored
   const GBitmap* base;
   GBitmap* ownLightMap;
   GBitmap* ownDirection;
};

bool refuseRestore(const char* why, U32 detail, U32 value)
{
   Con::warnf("InteriorProxy: the cached light maps do not fit the interior (%s, detail level %u, "
              "%u); relighting.",
              why, detail, value);
   return false;
}

// Every stored map checked against the instance before a byte is written:
// the detail count, the counts against what the chunk holds and what the
// base has, the indices, and the sizes of the maps and direction maps.
// Where one stored map (index j of the level with light-map handle
// `handle`) goes, or false when it does not fit.
bool planMap(const PersistInfo::InteriorChunk& in, size_t at, S32 handle, S32 entry, U32 detail,
             std::vector<RestoreStep>& steps)
{
   InteriorLightMapManager& manager = InteriorLightMapManager::get();
   const U32 j = in.mapIndices[at];
   const GBitmap* difference = in.lightMaps[at].get();
   const GBitmap* baseMap = baseBitmap(handle, entry, j);
   if (!difference || !baseMap || !sameCacheMapSize(*difference, *baseMap))
      return refuseRestore("a light map's size", detail, j);
   if (baseMap->getWidth() == 0 || baseMap->getHeight() == 0)
      return true; // no texels to restore
   GBitmap* own = slotBitmap(manager.getOwnLightMap(handle, entry, j));
   if (!own || !channelsFit(*own, *baseMap) || !channelsFit(*difference, *baseMap))
      return refuseRestore("a light map's bytes", detail, j);
   const GBitmap* direction =
       at < in.lightDirectionMaps.size() ? in.lightDirectionMaps[at].get() : nullptr;
   GBitmap* ownDirection = nullptr;
   if (direction)
   {
      ownDirection = slotBitmap(manager.getOwnLightDirMap(handle, entry, j));
      if (!ownDirection || !channelsFit(*ownDirection, *direction))
         return refuseRestore("a direction map's size", detail, j);
   }
   steps.push_back({difference, direction, baseMap, own, ownDirection});
   return true;
}

// Every stored map checked against the instance before a byte is written:
// the detail count, the counts against what the chunk holds and what the
// base has, the indices, and the sizes of the maps and direction maps.
bool planRestore(InteriorInstance& interior, const PersistInfo::InteriorChunk& in,
                 std::vector<RestoreStep>& steps)
{
   const U32 levels = interior.getNumDetailLevels();
   if (in.detailMapCounts.size() != levels)
      return refuseRestore("another detail count", levels, U32(in.detailMapCounts.size()));
   const size_t held = std::min(in.mapIndices.size(), in.lightMaps.size());
   size_t cursor = 0;
   for (U32 detail = 0; detail < levels; ++detail)
   {
      const U32 count = in.detailMapCounts[detail];
      if (count > held - cursor)
         return refuseRestore("more maps than the chunk holds", detail, count);
      const S32 handle = interior.getDetailLevel(detail)->mLMHandle;
      const Vector<GFXTexHandle>* base = InteriorLightMapManager::get().getLightMapList(handle, 0);
      const U32 baseCount = base ? U32(base->size()) : 0;
      if (count > baseCount)
         return refuseRestore("more maps than the interior has", detail, count);
      for (U32 k = 0; k < count; ++k, ++cursor)
      {
         if (in.mapIndices[cursor] >= baseCount)
            return refuseRestore("a map index", detail, in.mapIndices[cursor]);
         if (!planMap(in, cursor, handle, interior.getLightMapEntry(), detail, steps))
            return false;
      }
   }
   return true;
}

// Appends detail level `detail`'s own light maps (as differences from the
// base) and direction maps to the chunk; false when a map has no base of
// its size.
bool storeDetailLevel(PersistInfo::InteriorChunk& out, S32 handle, S32 entry, U32 detail)
{
   InteriorLightMapManager& manager = InteriorLightMapManager::get();
   Vector<GFXTexHandle>* own = manager.getLightMapList(handle, entry);
   Vector<GFXTexHandle>* directions = manager.getLightDirList(handle, entry);
   U32 stored = 0;
   for (U32 j = 0; own && j < own->size(); ++j)
   {
      if (!(*own)[j])
         continue;
      const GBitmap* mine = (*own)[j].getBitmap();
      const GBitmap* base = baseBitmap(handle, entry, j);
      if (!mine || !base || !channelsFit(*mine, *base))
      {
         Con::warnf(
             "InteriorProxy: light map %u of detail level %u has no base of its size; not stored.",
             j, detail);
         return false;
      }
      out.mapIndices.push_back(j);
      out.lightMaps.push_back(channelCopy(*mine, base));
      const GBitmap* direction =
          directions && j < directions->size() ? (*directions)[j].getBitmap() : nullptr;
      // The cache keeps direction maps of their light map's size only.
      const bool keep =
          direction && channelsFit(*direction, *direction) && sameCacheMapSize(*direction, *mine);
      out.lightDirectionMaps.push_back(keep ? channelCopy(*direction, nullptr) : nullptr);
      ++stored;
   }
   out.detailMapCounts.push_back(stored);
   return true;
}
} // namespace

bool SceneLighting::InteriorProxy::storeToChunk(PersistInfo::PersistChunk* chunk)
{
   auto* out = dynamic_cast<PersistInfo::InteriorChunk*>(chunk);
   if (!out)
      return false;
   out->chunkCrc = validationCrc;
   out->detailMapCounts.clear();
   out->mapIndices.clear();
   out->lightMaps.clear();
   out->lightDirectionMaps.clear();
   InteriorInstance* interior = instance();
   if (!interior)
      return false;
   for (U32 detail = 0; detail < interior->getNumDetailLevels(); ++detail)
      if (!storeDetailLevel(*out, interior->getDetailLevel(detail)->mLMHandle,
                            interior->getLightMapEntry(), detail))
         return false;
   return true;
}

bool SceneLighting::InteriorProxy::restoreFromChunk(PersistInfo::PersistChunk* chunk)
{
   if (!chunk)
      return false;
   ObjectProxy::restoreFromChunk(chunk);
   InteriorInstance* interior = instance();
   if (!interior)
      return false;
   if (Con::getBoolVariable("$pref::Interior::VertexLighting") != mVertexLightingAtStart)
      return false;
   if (mVertexLightingAtStart)
      return true;
   const auto* in = dynamic_cast<const PersistInfo::InteriorChunk*>(chunk);
   if (!in)
      return false;
   std::vector<RestoreStep> steps;
   if (!planRestore(*interior, *in, steps))
      return false;
   for (const RestoreStep& step : steps)
   {
      combineChannels(*step.ownLightMap, *step.difference, *step.base,
                      [](U8 difference, U8 base) { return U8(difference + base); });
      if (step.direction)
         combineChannels(*step.ownDirection, *step.direction, *step.direction,
                         [](U8 stored, U8) { return stored; });
   }
   return true;
}
