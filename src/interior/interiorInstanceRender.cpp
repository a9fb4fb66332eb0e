// InteriorInstance drawing: the detail selection, the render preparation
// that runs the zone traversal and queues a render request, and the
// request's drawing through Interior::render.
#include "interior/interiorInstance.h"

#include "console/console.h"
#include "editor/editorFlag.h"
#include "gfx/gfxDevice.h"
#include "gfx/reflectPlane.h"
#include "gfx/renderInstance/renderInstMgr.h"
#include "interior/interiorRes.h"
#include "sceneGraph/reflectionView.h"
#include "sceneGraph/sceneGraph.h"

#include <algorithm>
#include <cmath>

namespace
{
// The hidden flag counts only while a mission is being edited; at other times a hidden building is
// still prepared and drawn.
bool hiddenInEditor(InteriorInstance* object)
{
   return isEditingMission() && object->isHidden();
}
} // namespace

// Tries the cheap answers first: a single level, a forced level, then level 0 for a camera inside
// the object box. Otherwise it estimates the building's size in pixels and takes the first level
// whose mMinPixels lies below that size. The levels therefore have to run from finest to coarsest;
// the last is the fallback, and its own mMinPixels is not consulted.
U32 InteriorInstance::selectDetailLevel(SceneState* state, const Point3F& camera)
{
   // The clamped value is written back, so a preference of 0.1 becomes 0.3 for the console too.
   F32 adjust = Con::getFloatVariable("pref::Interior::detailAdjust", 1.0f);
   if (adjust < 0.3f || adjust > 1.0f)
   {
      adjust = std::clamp(adjust, 0.3f, 1.0f);
      Con::setFloatVariable("pref::Interior::detailAdjust", adjust);
   }
   const U32 count = getNumDetailLevels();
   if (count <= 1)
      return 0;
   if (mForcedDetailLevel >= 0 && U32(mForcedDetailLevel) < count)
      return U32(mForcedDetailLevel);
   // Dividing by the scale after the transform brings the camera into the unscaled space that
   // mObjBox and the bounding sphere use.
   Point3F eye;
   getRenderWorldTransform().mulPoint(camera, eye);
   eye.set(eye.x / mObjScale.x, eye.y / mObjScale.y, eye.z / mObjScale.z);
   const Box3F& box = mObjBox;
   if (eye.x >= box.minExtents.x && eye.y >= box.minExtents.y && eye.z >= box.minExtents.z &&
       eye.x < box.maxExtents.x && eye.y < box.maxExtents.y && eye.z < box.maxExtents.z)
      return 0;

   // Merges the frustum and viewport of the rendered zones the object touches. The inverted start
   // values let the first such zone set each bound, and they stay inverted when no zone is
   // rendered, which the test after the loop turns into the coarsest level.
   F64 left = 1e30, right = -1e30, bottom = 1e30, top = -1e30;
   S32 vx0 = S32_MAX, vy0 = S32_MAX, vx1 = S32_MIN, vy1 = S32_MIN;
   for (const ZoneRef* ref = getZoneRefHead(); ref; ref = ref->nextInObj)
   {
      if (ref->zone >= state->getZoneCount() || !state->getZoneState(ref->zone).render)
         continue;
      const SceneState::ZoneState& zone = state->getZoneState(ref->zone);
      left = std::min(left, zone.frustum[0]);
      right = std::max(right, zone.frustum[1]);
      bottom = std::min(bottom, zone.frustum[2]);
      top = std::max(top, zone.frustum[3]);
      vx0 = std::min(vx0, zone.viewport.point.x);
      vy0 = std::min(vy0, zone.viewport.point.y);
      vx1 = std::max(vx1, zone.viewport.point.x + zone.viewport.extent.x);
      vy1 = std::max(vy1, zone.viewport.point.y + zone.viewport.extent.y);
   }
   if (right <= left)
      return count - 1;
   const Interior* coarsest = getDetailLevel(count - 1);
   // The floor of 0.001 keeps the division below finite when the camera sits at the centre of the
   // sphere.
   const F32 distance = std::max((eye - coarsest->mBoundingSphereCenter).len(), 0.001f);
   const F32 largest =
       std::max({std::fabs(mObjScale.x), std::fabs(mObjScale.y), std::fabs(mObjScale.z)});
   // Radius over distance, times the pixels that one unit covers at distance one. With adjust and
   // scale 1, radius 10, distance 100, a viewport 800 wide, near plane 0.1 and a frustum 0.2 wide,
   // this is 0.1 * 400 = 40; levels with mMinPixels 100 and 30 then give level 1.
   const F64 size = adjust * (coarsest->mBoundingSphereRadius / distance) *
                    (F64(vx1 - vx0) * state->getNearPlane() / (right - left)) * largest;
   for (U32 i = 0; i + 1 < count; ++i)
      if (F64(getDetailLevel(i)->mMinPixels) < size)
         return i;
   return count - 1;
}

// The zone traversal runs on detail level 0 whatever level is drawn, because the scene's zone
// numbers follow that level. Returns what the traversal reported, or false when the object is
// skipped.
bool InteriorInstance::prepareRender(SceneState* state, U32 stateKey, U32 startZone,
                                     bool modifyBaseState)
{
   if ((getLastState() == state && getLastStateKey() == stateKey) || hiddenInEditor(this))
      return false;
   // Marked before the later tests, so a second call with the same state and key returns at once
   // even if this one queues nothing.
   setLastState(state, stateKey);
   Interior* level = getDetailLevel(0);
   if (!level)
      return false;
   const Point3F& camera = state->getCameraPosition();
   Point3F eye;
   getRenderWorldTransform().mulPoint(camera, eye);
   eye.set(eye.x / mObjScale.x, eye.y / mObjScale.y, eye.z / mObjScale.z);
   // Without a start zone the traversal begins where the camera is, with a negative answer taken
   // as zone 0, the outside. A given scene zone is turned back into an interior zone: with a range
   // start of 5, scene zone 7 is interior zone 3.
   const S32 start = startZone == U32(-1) ? std::max(level->getZoneForPoint(eye), 0)
                                          : S32(startZone) - mZoneRangeStart + 1;
   // With modifyBaseState set, the traversal must run even for an object that is not itself
   // visible, since it changes the state of the zones around it.
   if (!modifyBaseState && !state->isObjectVisible(this))
      return false;
   const U32 detail = startZone == U32(-1) ? selectDetailLevel(state, camera) : 0;

   const ZoneRef* first = getZoneRefHead();
   // The traversal starts from the first rendered zone the object lies in. If none is rendered
   // this stays the first zone of the list, and 0 for an object in no zone.
   U32 baseZone = first ? first->zone : 0;
   bool spans = false;
   if (getZoneCount() > 1)
   {
      U32 rendered = 0;
      for (const ZoneRef* ref = first; ref; ref = ref->nextInObj)
         if (ref->zone < state->getZoneCount() && state->getZoneState(ref->zone).render)
            if (rendered++ == 0)
               baseZone = ref->zone;
      spans = rendered > 1;
   }
   const bool outside = level->computeZoneVisibility(
       state, baseZone, start, U32(std::max(mZoneRangeStart, 0)), getRenderTransform(), mObjScale,
       modifyBaseState, spans, state->isMirrored());

   SceneState::InteriorZoneRender request;
   request.interior = this;
   request.data[0] = stateKey;
   request.data[1] = U32(-1);
   request.zoneOrDetail = detail;
   GFXDevice* device = GFXDevice::getActive();
   // The request is drawn later, when the device may hold another world matrix, so the current one
   // is kept with it and renderQueued puts it back.
   request.worldMatrix = gRenderInstManager.allocMatrix(device ? device->getWorldMatrix() : MatrixF());
   state->queueInteriorZone(request);
   return outside;
}

void InteriorInstance::renderQueued(const SceneState::InteriorZoneRender& render, SceneState* state)
{
   auto* object = dynamic_cast<InteriorInstance*>(render.interior);
   Interior* level = object ? object->getDetailLevel(render.zoneOrDetail) : nullptr;
   GFXDevice* device = GFXDevice::getActive();
   if (!level || !device)
      return;
   device->pushWorldMatrix();
   if (render.worldMatrix)
      device->setWorldMatrix(*render.worldMatrix);
   level->render(object, state);
   device->popWorldMatrix();
}

// The interior draws through its render request; this only leaves the
// object's transform in the first vertex shader constants.
void InteriorInstance::renderObject(SceneState*, RenderInst*)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device || hiddenInEditor(this))
      return;
   device->pushWorldMatrix();
   MatrixF world = getRenderTransform();
   world.scale(mObjScale);
   device->multWorldMatrix(world);
   // Projection times world, read before the pop restores the old world matrix. The transposed
   // result fills constants 0 to 3, four floats each.
   MatrixF shader = device->getProjectionMatrix();
   shader.mul(device->getWorldMatrix());
   shader.transpose();
   device->setVertexShaderConstF(0, reinterpret_cast<const F32*>(&shader), 4);
   device->popWorldMatrix();
}

// --- reflections -------------------------------------------------------------------------------

namespace
{
// An interior-space plane in world space.
PlaneF worldPlane(const PlaneF& plane, const MatrixF& toWorld, const Point3F& scale)
{
   // Under a non-uniform scale points are multiplied but normals divided, or the plane would tilt:
   // with scale (2, 1, 1) the normal (0.71, 0.71, 0) becomes (0.35, 0.71, 0) before it is
   // normalised. The point, -d times the normal, lies on the plane as long as the normal has unit
   // length.
   Point3F normal(plane.x / scale.x, plane.y / scale.y, plane.z / scale.z);
   const Point3F point(-plane.d * plane.x * scale.x, -plane.d * plane.y * scale.y,
                       -plane.d * plane.z * scale.z);
   Point3F worldPoint, worldNormal;
   toWorld.mulPoint(point, worldPoint);
   toWorld.mulVector(normal, worldNormal);
   worldNormal.normalize();
   return PlaneF(worldPoint, worldNormal);
}
} // namespace

void InteriorInstance::updateReflection()
{
   GFXDevice* device = GFXDevice::getActive();
   SceneGraph* graph = getSceneManager();
   if (!device || !graph || mReflectPlanes.empty())
      return;
   ReflectionView view;
   if (!view.begin())
      return;
   const CameraSetup& camera = view.getCamera();
   const MatrixF& viewProjection = view.getViewProjection();
   // Both early returns come before this, so the flag is not left set; a new exit from the loop
   // would have to clear it and end the view.
   graph->setReflectPass(true);

   for (Interior::ReflectPlane& plane : mReflectPlanes)
   {
      ReflectPlane mirror;
      mirror.setPlane(worldPlane(plane.plane, getRenderTransform(), mObjScale));
      // The texture is made on the first pass and kept in the plane, so later passes draw into the
      // same one.
      if (!plane.texture)
      {
         mirror.setupTexture(plane.textureSize);
         plane.texture = mirror.getTexture();
      }
      MatrixF reflectedView = mirror.getReflectionMatrix(camera.cameraMatrix);
      reflectedView.inverse();
      device->setProjectionMatrix(viewProjection);
      device->setWorldMatrix(reflectedView);
      // The graph is given the plain projection before the device switches to the one clipped at
      // the mirror plane.
      graph->setNonClipProjection(viewProjection);
      device->setProjectionMatrix(mirror.getFrustumClipProj(reflectedView));
      device->pushActiveRenderTarget();
      device->setRenderTarget(plane.texture);
      device->clear(GFXDevice::ClearTarget | GFXDevice::ClearZBuffer | GFXDevice::ClearStencil,
                    ColorI(0, 0, 0, 255), 1.0f, 0);
      graph->renderScene(~U32(StaticObjectType | TerrainObjectType | StaticRenderedObjectType));
      device->popActiveRenderTarget();
   }
   // Only depth and stencil are cleared here; the colour already in the restored target stays.
   device->clear(GFXDevice::ClearZBuffer | GFXDevice::ClearStencil, ColorI(0, 0, 0, 0), 1.0f, 0);
   graph->setReflectPass(false);
   view.end();
}
