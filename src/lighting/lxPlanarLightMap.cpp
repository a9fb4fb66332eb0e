// The planar light map: the lexel lists of one interior surface, the zone
// gate against the instance's zones, shadow rays against the nearby
// casters and the interior itself, and the tangent-space directions.
#include "lighting/lxPlanarLightMap.h"

#include "console/simObjects/simObject.h"
#include "interior/interior.h"
#include "interior/interiorInstance.h"
#include "lighting/lightManager.h"
#include "lighting/lxLightingModel.h"
#include "platform/platformTimer.h"
#include "sceneGraph/sceneGraph.h"
#include "sim/container.h"

#include <cmath>

namespace
{
// The shadow casters of the instance being lit (collectShadowCasters).
Vector<SimObjectPtr<SceneObject>>& shadowCasters()
{
   static Vector<SimObjectPtr<SceneObject>> casters;
   return casters;
}

// A world segment in an object's unscaled object space, as its castRay
// expects it.
void segmentToObject(const SceneObject& object, const Point3F& from, const Point3F& to,
                     Point3F& objFrom, Point3F& objTo)
{
   const Point3F& scale = object.getScale();
   object.getWorldTransform().mulPoint(from, objFrom);
   object.getWorldTransform().mulPoint(to, objTo);
   objFrom.set(objFrom.x / scale.x, objFrom.y / scale.y, objFrom.z / scale.z);
   objTo.set(objTo.x / scale.x, objTo.y / scale.y, objTo.z / scale.z);
}

// Surfaces meet where their corners coincide: levels may store a corner
// once per surface, so corners are compared by position.
bool holdsCorner(const std::vector<Point3F>& corners, const Point3F& p)
{
   for (const Point3F& corner : corners)
      if ((corner - p).lenSquared() <= 1e-8f)
         return true;
   return false;
}

bool hasAnyColour(const ColorF& c)
{
   return c.red > 0.0f || c.green > 0.0f || c.blue > 0.0f;
}
} // namespace

// What one lightLexels shares between its lexels.
struct lxPlanarLightMap::LightContext
{
   lxLightingModel& model;
   SceneLight& light;
   ZoneGate gate;
   bool shadows;
   lxPlanarRules::SelfShadow self;
};

lxPlanarLightMap::lxPlanarLightMap(U32 width, U32 height, InteriorInstance* instance,
                                   Interior* detail, U32 surfaceIndex, const Point3F& surfaceNormal)
    : lxLightMap(width, height), mInstance(instance), mDetail(detail), mSurfaceIndex(surfaceIndex),
      mNormal(surfaceNormal)
{
   mTangentRows[0].set(1, 0, 0);
   mTangentRows[1].set(0, 1, 0);
   mTangentRows[2].set(0, 0, 1);
}

// --- shadow casters --------------------------------------------------------------------------

void lxPlanarLightMap::collectShadowCasters(Container* container)
{
   clearShadowCasters();
   if (!container)
      return;
   constexpr F32 kFar = 1e9f;
   Vector<SceneObject*> found;
   container->findObjects(Box3F(-kFar, -kFar, -kFar, kFar, kFar, kFar), ShadowCasterObjectMask,
                          found);
   for (SceneObject* object : found)
      shadowCasters().push_back(SimObjectPtr<SceneObject>(object));
}

void lxPlanarLightMap::clearShadowCasters()
{
   shadowCasters().clear();
}

U32 lxPlanarLightMap::getShadowCasterCount()
{
   return U32(shadowCasters().size());
}

// --- preparation -----------------------------------------------------------------------------

void lxPlanarLightMap::prepare()
{
   ++LightingStats::get().interiorSurfaceIncludedCount;
   mWinding.clear();
   mCorners.clear();
   mInside.clear();
   mBorder.clear();
   if (!mDetail || mSurfaceIndex >= mDetail->mSurfaces.size())
      return;
   U32 points[32], count = 0;
   mDetail->getFanPoints(mSurfaceIndex, points, &count);
   const Point3F scale = mInstance ? mInstance->getScale() : Point3F(1, 1, 1);
   for (U32 k = 0; k < count; ++k)
   {
      Point3F p = mDetail->mPoints[points[k]];
      p.set(p.x * scale.x, p.y * scale.y, p.z * scale.z);
      if (mInstance)
         mInstance->getTransform().mulPointInPlace(p);
      mWinding.push_back(p);
      mCorners.push_back(mDetail->mPoints[points[k]]);
      if (k == 0)
         mSurfaceBox = Box3F(p, p);
      else
         mSurfaceBox.extend(p);
   }
   computeTangentFrame();
   // The fan order runs clockwise seen from the front; the inside rule
   // walks the edges the other way round.
   const std::vector<Point3F> counterClockwise(mWinding.rbegin(), mWinding.rend());
   const U32 mask = currentQualityMask();
   for (U32 y = 0; y < mHeight; ++y)
      for (U32 x = 0; x < mWidth; ++x)
      {
         if ((y & mask) || (x & mask))
            continue;
         Lexel lexel;
         lexel.column = x;
         lexel.row = y;
         lexel.position = origin + stepX * F32(x) + stepY * F32(y);
         const bool inside =
             lxPlanarRules::isInsideWinding(mNormal, counterClockwise, lexel.position);
         (inside ? mInside : mBorder).push_back(lexel);
      }
}

// Object space to tangent space: the frame's columns are the tangent, the
// binormal and the normal, so its inverse has the rows B x N, N x T, T x B
// over the determinant. The frame is the one the level was prepared for
// rendering with, else the surface's texture-generation vectors and its
// normal; a degenerate frame leaves object space as it is.
void lxPlanarLightMap::computeTangentFrame()
{
   const Interior::Surface& surface = mDetail->mSurfaces[mSurfaceIndex];
   const auto invert = [this](const Point3F& t, const Point3F& b, const Point3F& n)
   {
      const F32 det = mDot(t, mCross(b, n));
      if (!(std::fabs(det) > 1e-12f))
         return false;
      mTangentRows[0] = mCross(b, n) / det;
      mTangentRows[1] = mCross(n, t) / det;
      mTangentRows[2] = mCross(t, b) / det;
      return true;
   };
   if (invert(surface.T, surface.B, surface.N) || surface.texGenIndex >= mDetail->mTexGenEQs.size())
      return;
   const Interior::TexGenPlanes& tex = mDetail->mTexGenEQs[surface.texGenIndex];
   invert(tex.planeX.getNormal(), tex.planeY.getNormal(),
          mDetail->getPlane(surface.planeIndex).getNormal());
}

Point3F lxPlanarLightMap::toTangentSpace(const Point3F& worldDirection) const
{
   Point3F local = worldDirection;
   if (mInstance)
      mInstance->getWorldTransform().mulVectorInPlace(local);
   return Point3F(mDot(mTangentRows[0], local), mDot(mTangentRows[1], local),
                  mDot(mTangentRows[2], local));
}

// --- lighting ----------------------------------------------------------------------------------

// The light stands in one of the instance's zones (the outside left out),
// or in the zone of the surface.
bool lxPlanarLightMap::lightInZone(const SceneLight& light) const
{
   if (!mInstance)
      return false;
   for (const ZoneRef* ref = mInstance->getZoneRefHead(); ref; ref = ref->nextInObj)
      if (ref->zone >= 1 && light.isInZone(S32(ref->zone)))
         return true;
   S32 zone = -1;
   if (mDetail && mSurfaceIndex < mDetail->mSurfaceZone.size())
      zone = mDetail->mSurfaceZone[mSurfaceIndex];
   U32 sceneZone = 0;
   if (zone >= 0 && mInstance->getZoneRangeStart() >= 0)
      sceneZone = U32(mInstance->getZoneRangeStart() + zone);
   else if (const ZoneRef* first = mInstance->getZoneRefHead())
      sceneZone = first->zone;
   return light.isInZone(S32(sceneZone));
}

// The casters whose boxes meet the box spanned by the surface and the
// light. A directional light's rays end 100 units back along its travel
// from each lexel (lightPoint), so its box is the surface's carried there.
void lxPlanarLightMap::gatherOccluders(const SceneLight& light)
{
   occluders.clear();
   Box3F span = mSurfaceBox;
   if (light.type == SceneLight::Vector)
   {
      span.extend(lightPoint(light, mSurfaceBox.minExtents));
      span.extend(lightPoint(light, mSurfaceBox.maxExtents));
   }
   else
      span.extend(light.position);
   for (const SimObjectPtr<SceneObject>& caster : shadowCasters())
      if (caster && caster.getObject() != mInstance && caster->getWorldBox().isOverlapped(span))
         occluders.push_back(caster.getObject());
}

void lxPlanarLightMap::lightLexels(SceneLight* light)
{
   if (!light)
      return;
   LightingStats& stats = LightingStats::get();
   const U32 start = Platform::getTickCount();
   ++stats.interiorSurfaceIlluminationCount;
   const ZoneGate gate = zoneGate(*light, lightInZone(*light));
   if (gate.any())
   {
      lxModelScope scope(light);
      if (scope.model().canReach(mSurfaceBox))
      {
         ++stats.interiorSurfaceIlluminatedCount;
         stats.interiorLexelCount += S32(mInside.size() + mBorder.size());
         LightContext context{scope.model(), *light, gate, shadowsTested(*light), {}};
         occluders.clear();
         if (context.shadows)
            gatherOccluders(*light);
         for (const Lexel& lexel : mInside)
            lightLexel(context, lexel, true);
         for (const Lexel& lexel : mBorder)
            lightLexel(context, lexel, false);
      }
   }
   stats.interiorLexelTime += F32(Platform::getTickCount() - start);
}

void lxPlanarLightMap::lightLexel(LightContext& context, const Lexel& lexel, bool inside)
{
   const size_t index = size_t(lexel.column) + size_t(mWidth) * size_t(lexel.row);
   if (index >= mLexelColors.size())
      return;
   ColorF diffuse(0, 0, 0, 1), ambient(0, 0, 0, 1);
   Point3F vector(0, 0, 0);
   context.model.lightAt(lexel.position, mNormal, diffuse, ambient, vector);
   ColorF& colour = mLexelColors[index];
   ColorF& direction = mLexelDirections[index];
   if (context.gate.diffuse && diffuseCounts(diffuse) &&
       !shadowed(context, lexel.position, lightPoint(context.light, lexel.position), inside))
   {
      colour = LightColors::addColors(colour, diffuse);
      const Point3F d = toTangentSpace(vector);
      direction = LightColors::addColors(direction, ColorF(d.x, d.y, d.z, 0));
      mLit = true;
   }
   if (context.gate.ambient && hasAnyColour(ambient))
   {
      colour = LightColors::addColors(colour, ambient);
      const Point3F n = toTangentSpace(mNormal);
      direction = LightColors::addColors(direction, ColorF(n.x, n.y, n.z, 0));
      mLit = true;
   }
}

bool lxPlanarLightMap::shadowed(LightContext& context, const Point3F& from, const Point3F& to,
                                bool inside)
{
   if (!context.shadows)
      return false;
   return shadowedByOccluders(from, to) || shadowedBySelf(context, from, to, inside);
}

bool lxPlanarLightMap::shadowedByOccluders(const Point3F& from, const Point3F& to)
{
   for (SceneObject* occluder : occluders)
   {
      ++LightingStats::get().interiorOccluderCount;
      Point3F objFrom, objTo;
      segmentToObject(*occluder, from, to, objFrom, objTo);
      RayInfo hit;
      if (occluder->castRay(objFrom, objTo, &hit))
         return true;
   }
   return false;
}

// A hit on the lit surface itself is no shadow; a hit on another surface
// is judged by the corners the two share; a hit on no surface shadows.
bool lxPlanarLightMap::shadowedBySelf(LightContext& context, const Point3F& from, const Point3F& to,
                                      bool inside)
{
   if (!mInstance || !mDetail)
      return false;
   Point3F objFrom, objTo;
   segmentToObject(*mInstance, from, to, objFrom, objTo);
   RayInfo hit;
   if (!mDetail->castRay(objFrom, objTo, &hit))
      return false;
   if (hit.face == S32(mSurfaceIndex))
      return false;
   U32 shared = 0;
   if (hit.face >= 0 && U32(hit.face) < mDetail->mSurfaces.size())
   {
      U32 points[32], count = 0;
      mDetail->getFanPoints(U32(hit.face), points, &count);
      for (U32 k = 0; k < count; ++k)
         shared += holdsCorner(mCorners, mDetail->mPoints[points[k]]);
   }
   return context.self.shadows(hit.face, shared, inside);
}
