/*
 * Works out what one view can see, how much fog lies in the way, and draws what was queued for it.
 * The constructor inverts the world-to-camera matrix, copies the fog volumes and turns them into
 * bands around the fog height; height fog is read from those bands, so a new height rebuilds them.
 * Frustum edges given at the near plane are scaled out to the far plane, and the corners found
 * there give the clip planes, cached per zone. Once the traversal has filled the queues,
 * renderImages drains them.
 */
#include "sceneGraph/sceneState.h"

#include "gfx/gfxDevice.h"
#include "gfx/renderInstance/renderInstMgr.h"
#include "sceneGraph/sceneGraph.h"
#include "sim/sceneObject.h"

#include <cmath>

namespace
{
// A plane through three points whose normal is (p1 - p2) x (p3 - p2).
PlaneF planeThrough(const Point3F& p1, const Point3F& p2, const Point3F& p3)
{
   PlaneF plane;
   plane.setFromPoints(p1, p2, p3);
   return plane;
}

PlaneF negated(const PlaneF& p)
{
   return PlaneF(-p.x, -p.y, -p.z, -p.d);
}

SceneState::InteriorZoneRenderer gInteriorZoneRenderer = nullptr;
} // namespace

void buildFrustumPlanes(PlaneF planes[5], const Point3F& apex, const Point3F& c0, const Point3F& c1,
                        const Point3F& c2, const Point3F& c3)
{
   planes[0] = planeThrough(apex, c0, c1);
   planes[1] = planeThrough(apex, c2, c0);
   planes[2] = planeThrough(apex, c3, c2);
   planes[3] = planeThrough(apex, c1, c3);
   // The far plane doubles as the test for mirroring. With the apex at the origin and the far
   // corners at y = 10, an unmirrored view gives it the normal -y, so the apex is in front.
   // Mirroring reverses the winding and puts the apex behind.
   planes[4] = planeThrough(c0, c2, c3);
   // A mirrored camera turns every plane outwards.
   if (planes[4].distToPlane(apex) <= -0.005f)
      for (U32 i = 0; i < 5; ++i)
         planes[i] = negated(planes[i]);
}

void buildViewPlanes(const F64 frustum[6], const MatrixF& cameraToWorld, const Point3F& cameraPoint,
                     PlaneF& farPlane, PlaneF sidePlanes[4])
{
   const F64 left = frustum[0], right = frustum[1], bottom = frustum[2], top = frustum[3];
   const F64 nearPlane = frustum[4], farDistance = frustum[5];
   // Scaling all three coordinates by 1000 keeps each corner's direction from the camera, so the
   // side planes stay the same, but spreads the points apart: a near rectangle at 0.1 would
   // otherwise give nearly coincident points and imprecise normals.
   Point3F leftTop(F32(left * 1000.0), F32(nearPlane * 1000.0), F32(top * 1000.0));
   Point3F leftBottom(F32(left * 1000.0), F32(nearPlane * 1000.0), F32(bottom * 1000.0));
   Point3F rightTop(F32(right * 1000.0), F32(nearPlane * 1000.0), F32(top * 1000.0));
   Point3F rightBottom(F32(right * 1000.0), F32(nearPlane * 1000.0), F32(bottom * 1000.0));
   Point3F farPoint(0.0f, F32(farDistance), 0.0f);
   cameraToWorld.mulPointInPlace(leftTop);
   cameraToWorld.mulPointInPlace(leftBottom);
   cameraToWorld.mulPointInPlace(rightTop);
   cameraToWorld.mulPointInPlace(rightBottom);
   cameraToWorld.mulPointInPlace(farPoint);
   Point3F towardCamera = cameraPoint - farPoint;
   towardCamera.normalize();
   farPlane.setFromPointNormal(farPoint, towardCamera);
   sidePlanes[0] = planeThrough(cameraPoint, leftTop, leftBottom);
   sidePlanes[1] = planeThrough(cameraPoint, rightBottom, rightTop);
   sidePlanes[2] = planeThrough(cameraPoint, rightTop, leftTop);
   sidePlanes[3] = planeThrough(cameraPoint, leftBottom, rightBottom);
}

// Projects the box onto each plane normal: reach is how far the box extends from its centre along
// it. With an unrotated box of half size (1, 2, 3) and the normal (0, 0, 1), reach is 3, so a
// centre 4 behind the plane is out and one 3 behind is kept. A box near a frustum corner can be
// out of view yet behind no single plane; it counts as inside.
bool isRenderBoxOutside(const SceneObject* object, const PlaneF planes[5])
{
   const Box3F& box = object->getObjBox();
   const Point3F& scale = object->getScale();
   const MatrixF& transform = object->getRenderTransform();
   Point3F centre = box.getCenter();
   centre.set(centre.x * scale.x, centre.y * scale.y, centre.z * scale.z);
   transform.mulPointInPlace(centre);
   const Point3F half = box.getExtents() * 0.5f;
   const Point3F axes[3] = {transform.getColumn(0) * (half.x * scale.x),
                            transform.getColumn(1) * (half.y * scale.y),
                            transform.getColumn(2) * (half.z * scale.z)};
   for (U32 i = 0; i < 5; ++i)
   {
      const Point3F n = planes[i].getNormal();
      const F32 reach = std::fabs(mDot(n, axes[0])) + std::fabs(mDot(n, axes[1])) +
                        std::fabs(mDot(n, axes[2]));
      if (planes[i].distToPlane(centre) + reach < 0.0f)
         return true;
   }
   return false;
}

SceneState::SceneState(SceneState* parent, U32 zoneCount, F64 left, F64 right, F64 bottom, F64 top,
                       F64 nearPlane, F64 farPlane, const RectI& viewport,
                       const Point3F& cameraPosition, const MatrixF& cameraMatrix, F32 fogStart,
                       F32 fogEnd, const ColorF& fogColor, U32 fogVolumeCount,
                       const FogVolume* fogVolumes, F32 visibleDistanceMod)
    : mCamPosition(cameraPosition), mNearPlane(nearPlane), mFarPlane(farPlane),
      mVisFactor(visibleDistanceMod), mParent(parent), mFogColor(fogColor), mFogStart(fogStart),
      mFogEnd(fogEnd), mFogHeight(cameraPosition.z), mCamMatrix(cameraMatrix),
      mCamToWorld(cameraMatrix)
{
   mCamToWorld.inverse();
   mZoneStates.setSize(zoneCount);
   for (U32 i = 0; i < zoneCount; ++i)
      mZoneStates[i] = ZoneState();
   mBaseZoneState.frustum[0] = left;
   mBaseZoneState.frustum[1] = right;
   mBaseZoneState.frustum[2] = bottom;
   mBaseZoneState.frustum[3] = top;
   mBaseZoneState.viewport = viewport;
   // Clipped to the size of mFogVolumes; a null array counts as no volumes.
   mFogVolumeCount = fogVolumes ? (fogVolumeCount < 3 ? fogVolumeCount : 3) : 0;
   for (U32 i = 0; i < mFogVolumeCount; ++i)
      mFogVolumes[i] = fogVolumes[i];
   setupFog();
}

SceneState::~SceneState()
{
   // Deletes the whole tree below, so a state passed to addChild must come from new and have one
   // parent only.
   for (SceneState* child : mChildStates)
      delete child;
}

void SceneState::setPortal(SceneObject* owner, U32 index)
{
   mPortalOwner = owner;
   mPortalIndex = S32(index);
}

void SceneState::setInteriorZoneRenderer(InteriorZoneRenderer renderer)
{
   gInteriorZoneRenderer = renderer;
}

// --- planes -------------------------------------------------------------------------------

void SceneState::getFarCorners(const F64 frustum[4], Point3F corners[4]) const
{
   // Similar triangles: with near 0.1 and far 1000 the ratio is 10000, so a left edge of -0.05
   // becomes -500. A near distance of 0 collapses the corners to one point instead of dividing by
   // zero.
   const F64 r = mNearPlane != 0.0 ? mFarPlane / mNearPlane : 0.0;
   const F32 y = F32(mFarPlane);
   const F32 left = F32(frustum[0] * r), right = F32(frustum[1] * r);
   const F32 bottom = F32(frustum[2] * r), top = F32(frustum[3] * r);
   corners[0].set(left, y, top);
   corners[1].set(left, y, bottom);
   corners[2].set(right, y, top);
   corners[3].set(right, y, bottom);
   for (U32 i = 0; i < 4; ++i)
      mCamToWorld.mulPointInPlace(corners[i]);
}

const PlaneF* SceneState::getClipPlanes(U32 zone)
{
   ZoneState& state = mZoneStates[zone];
   // The planes are built once, so the zone's frustum must be final before the first call, or
   // clipPlanesValid cleared after a change.
   if (!state.clipPlanesValid)
   {
      Point3F corners[4];
      getFarCorners(state.frustum, corners);
      buildFrustumPlanes(state.clipPlanes, mCamPosition, corners[0], corners[1], corners[2],
                         corners[3]);
      state.clipPlanesValid = true;
   }
   return state.clipPlanes;
}

bool SceneState::isObjectVisible(SceneObject* object)
{
   // One rendered zone whose frustum reaches the box is enough; an object in no zone is not
   // visible. The size check must come before the zone is used as an index.
   for (const ZoneRef* ref = object->getZoneRefHead(); ref; ref = ref->nextInObj)
      if (ref->zone < mZoneStates.size() && mZoneStates[ref->zone].render &&
          !isRenderBoxOutside(object, getClipPlanes(ref->zone)))
         return true;
   return false;
}

void SceneState::renderImages()
{
   GFXDevice* device = GFXDevice::getActive();
   if (device && !mInteriorList.empty())
   {
      const MatrixF saved = device->getWorldMatrix();
      for (const InteriorZoneRender& render : mInteriorList)
      {
         // The pointer is followed only now, so the matrix must outlive the queueing. An entry
         // without one draws with the matrix left by the entry before it.
         if (render.worldMatrix)
            device->setWorldMatrix(*render.worldMatrix);
         if (gInteriorZoneRenderer)
            gInteriorZoneRenderer(render, this);
      }
      device->setWorldMatrix(saved);
   }
   if (gRenderInstManager.isInitialised())
   {
      gRenderInstManager.sort();
      gRenderInstManager.render();
      gRenderInstManager.clear();
   }
   mInteriorList.clear();
}

// --- fog ----------------------------------------------------------------------------------

void SceneState::setFogHeight(F32 height)
{
   mFogHeight = height;
   setupFog();
}

void SceneState::setupFog()
{
   // The 1000 avoids a division by zero when the two distances are equal.
   mFogInvRange = mFogEnd == mFogStart ? 1000.0f : 1.0f / (mFogEnd - mFogStart);
   mPosFogBands.clear();
   mNegFogBands.clear();
   // A volume without a positive visible distance (a bad sky setting) adds
   // no fog rather than an infinite amount.
   auto factorOf = [&](const FogVolume& volume) {
      // A percentage of 1 over a visible distance of 200 with a modifier of 0.5 gives 0.01 per
      // unit, full fog after 100 units of path.
      const F32 reach = mVisFactor * volume.visibleDistance;
      return reach > 0.0f ? volume.percentage / reach : 0.0f;
   };

   // Climbs from the fog height, so the volumes must be sorted from low to high. From height 10,
   // volumes 20..30 and 30..50 give a clear band of 10, then fog bands of 10 and 20. A camera
   // inside a volume starts with only the part of it above.
   F32 b = mFogHeight;
   for (U32 i = 0; i < mFogVolumeCount; ++i)
   {
      const FogVolume& volume = mFogVolumes[i];
      if (volume.maxHeight <= b)
         continue;
      if (b < volume.minHeight)
      {
         mPosFogBands.push_back({false, volume.minHeight - b, 0.0f, volume.color});
         b = volume.minHeight;
      }
      mPosFogBands.push_back({true, volume.maxHeight - b, factorOf(volume), volume.color});
      b = volume.maxHeight;
   }

   b = mFogHeight;
   // Downwards the volumes are taken from the highest; the index is signed so that the loop can
   // pass below 0.
   for (S32 i = S32(mFogVolumeCount) - 1; i >= 0; --i)
   {
      const FogVolume& volume = mFogVolumes[i];
      if (volume.minHeight >= b)
         continue;
      if (b > volume.maxHeight)
      {
         mNegFogBands.push_back({false, b - volume.maxHeight, 0.0f, volume.color});
         b = volume.maxHeight;
      }
      mNegFogBands.push_back({true, b - volume.minHeight, factorOf(volume), volume.color});
      b = volume.minHeight;
   }
}

F32 SceneState::distanceFog(F32 x) const
{
   if (x <= mFogStart)
      return 0.0f;
   // u runs from -1 at the start to 0 at the end, so fog rises quickly and then levels off: from
   // 100 to 200, x = 150 gives 0.75. Past the end the parabola falls again, which is why fogFactor
   // uses 1 there.
   const F32 u = (x - mFogStart) * mFogInvRange - 1.0f;
   return 1.0f - u * u;
}

F32 SceneState::getHeightFog(F32 distance, F32 deltaZ) const
{
   const Vector<FogBand>& bands = deltaZ >= 0.0f ? mPosFogBands : mNegFogBands;
   // c is the path still to walk and g the height still to climb; each band takes its share of
   // both. For distance 100 and height 20, a clear band of 10 uses up 50 units, and a fog band of
   // factor 0.01 above it adds 50 * 0.01 = 0.5.
   F32 c = distance, g = std::fabs(deltaZ), fog = 0.0f;
   for (const FogBand& band : bands)
   {
      if (g < band.height)
      {
         if (band.isFog)
            fog += c * band.factor;
         break;
      }
      // The part of the path inside the band.
      const F32 inside = c * (band.height / g);
      if (band.isFog)
         fog += inside * band.factor;
      g -= band.height;
      c -= inside;
   }
   return fog;
}

F32 SceneState::fogFactor(F32 distance, F32 deltaZ) const
{
   const F32 d = distance > mFogEnd ? 1.0f : distanceFog(distance);
   const F32 fog = d + getHeightFog(distance, deltaZ);
   return fog < 1.0f ? fog : 1.0f;
}

bool SceneState::bandTest(F32 x, F32 d, F32 nearZ, F32 farZ, const Vector<FogBand>& bands) const
{
   if (bands.empty())
      return true;
   // x is the straight distance to the near edge, so s is the distance to the far edge at the same
   // horizontal offset: x = 50, nearZ = 30 and farZ = 75 give 40 across and s = 85.
   const F32 s = std::sqrt(x * x + farZ * farZ - nearZ * nearZ);
   const FogBand& first = bands[0];
   if (!first.isFog)
   {
      // A clear gap, then the volume beyond it.
      const F32 h1 = first.height;
      const F32 h2 = bands.size() > 1 ? bands[1].height : 0.0f;
      const F32 f2 = bands.size() > 1 ? bands[1].factor : 0.0f;
      if (nearZ < h1)
         return true;
      if (nearZ <= h1 + h2)
      {
         if (d + x * f2 * (nearZ - h1) / nearZ < 1.0f)
            return true;
         if (farZ < h1 + h2)
            return false;
      }
      // Beyond the volume a steeper line crosses it on a shorter path, so the far edge is the
      // least fogged and decides.
      return d + f2 * s * (h2 / farZ) < 1.0f;
   }
   const F32 h1 = first.height, f1 = first.factor;
   if (nearZ < h1)
   {
      if (d + x * f1 < 1.0f)
         return true;
      if (farZ < h1)
         return false;
   }
   return d + f1 * s * (h1 / farZ) < 1.0f;
}

bool SceneState::isFogVisible(F32 distance, F32 top, F32 bottom) const
{
   const F32 h = mFogHeight, x = distance;
   const F32 d = distanceFog(x);
   if (h > top)
      return bandTest(x, d, h - top, h - bottom, mNegFogBands);
   if (h < bottom)
      return bandTest(x, d, bottom - h, top - h, mPosFogBands);

   // The camera is within the object's height range.
   if (mPosFogBands.empty() || mNegFogBands.empty() || !mPosFogBands[0].isFog)
      return true;
   // Level sight stays in the fog, while steep sight may leave it sooner. With x = 30, a top 40
   // above and 20 of fog overhead, the path to the top is 50, of which 25 lies in fog, less than
   // the 30 of the level path.
   const F32 upHeight = mPosFogBands[0].height, upFactor = mPosFogBands[0].factor;
   if (d + x * upFactor < 1.0f)
      return true;
   const F32 up = top - h;
   if (up > upHeight && d + upFactor * std::sqrt(up * up + x * x) * upHeight / up < 1.0f)
      return true;
   const F32 downHeight = mNegFogBands[0].height, downFactor = mNegFogBands[0].factor;
   const F32 down = h - bottom;
   // The box ends inside the fog below, so looking down only lengthens the path through it.
   if (downHeight > down)
      return false;
   return d + std::sqrt(x * x + down * down) * (downHeight / down) * downFactor < 1.0f;
}
