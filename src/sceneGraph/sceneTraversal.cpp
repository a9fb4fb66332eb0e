// The scene graph's render entry point and the traversal that decides what
// is drawn: zones from the camera's outwards, then every object in the view
// frustum's box that survives the distance, fog, frustum and terrain tests,
// zone managers before the objects in their zones.
#include "sceneGraph/sceneGraph.h"

#include "console/console.h"
#include "console/sim.h"
#include "gfx/gfxDevice.h"
#include "gfx/materials/glowBuffer.h"
#include "gfx/renderInstance/renderInstMgr.h"
#include "lighting/lightManager.h"
#include "sceneGraph/detailManager.h"
#include "sim/container.h"
#include "sim/sceneObject.h"

#include <algorithm>
#include <cmath>

namespace
{
// Shared by all graphs, since the lookup runs in each renderScene and would otherwise repeat the
// error every frame.
bool gGlowBufferReported = false;

// Portals nest at most this deep.
constexpr U32 kMaxPortalDepth = 4;
// Objects this large in both horizontal directions are never hidden by hills.
constexpr F32 kMaxTerrainOccludedExtent = 85.0f;

// The view volume of one traversal and the objects found in it.
struct CullFrustum
{
   Point3F camera;
   // Kept squared, so that cullObject can reject by distance before it takes a square root for the
   // fog test.
   F32 visibleSquared;
   PlaneF planes[5];
   Box3F box;
   SceneState* state;
   // Points to a local vector of traverseZones, valid only while the search runs.
   Vector<SceneObject*>* found;
};

// Distance, fog and frustum: what survives is collected.
void cullObject(SceneObject* object, void* key)
{
   CullFrustum& frustum = *static_cast<CullFrustum*>(key);
   const Box3F& box = object->getWorldBox();
   // Measured to the nearest point of the box, so it is 0 when the camera is inside, and a large
   // object stays as long as any part of it is within range.
   const F32 squared = (box.getClosestPoint(frustum.camera) - frustum.camera).lenSquared();
   if (squared >= frustum.visibleSquared)
      return;
   if (!frustum.state->isFogVisible(std::sqrt(squared), box.maxExtents.z, box.minExtents.z))
      return;
   if (isRenderBoxOutside(object, frustum.planes))
      return;
   frustum.found->push_back(object);
}

const char* nameOf(const SceneObject* object)
{
   return object->getName() ? object->getName() : "";
}
} // namespace

void SceneGraph::lookUpGlowBuffer()
{
   // The cast gives null both when the object is missing and when it is of another class.
   mGlowBuffer = dynamic_cast<GlowBuffer*>(Sim::findObject("GlowBufferData"));
   if (!mGlowBuffer && !gGlowBufferReported)
   {
      gGlowBufferReported = true;
      Con::errorf("Missing glow buffer datablock.  Check glowBuffer.cs");
   }
}

F32 SceneGraph::visibleDistanceMod()
{
   const F32 mod = Con::getFloatVariable("$pref::visibleDistanceMod", 1.0f);
   // NaN is replaced before the clamp, which would pass it through. The check below is written as
   // a negated equality so that it also holds for NaN, and the corrected value is stored: 0.2
   // becomes 0.5, and 3 becomes 1.
   const F32 clamped = std::isnan(mod) ? 1.0f : std::clamp(mod, 0.5f, 1.0f);
   if (!(clamped == mod))
      Con::setFloatVariable("$pref::visibleDistanceMod", clamped);
   return clamped;
}

void SceneGraph::renderScene(U32 typeMask)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device)
      return;
   lookUpGlowBuffer();

   const F32 mod = visibleDistanceMod();

   // The device's world matrix must hold the camera's view on entry; its inverse gives the camera
   // position.
   const MatrixF worldToCamera = device->getWorldMatrix();
   MatrixF cameraToWorld = worldToCamera;
   cameraToWorld.inverse();
   mCameraPosition = cameraToWorld.getPosition();

   F32 left, right, bottom, top, nearPlane, farPlane;
   device->getFrustum(&left, &right, &bottom, &top, &nearPlane, &farPlane);
   const RectI viewport = device->getViewport();

   // The far plane comes from the scaled visible distance, not from the device: 1000 with a
   // modifier of 0.5 draws to 500. The fog distances shrink by the same factor, so fog still
   // closes in before the cut.
   SceneState* root = new SceneState(nullptr, mNumZones, left, right, bottom, top, nearPlane,
                                     mVisibleDistance * mod, viewport, mCameraPosition,
                                     worldToCamera, mFogDistance * mod, mVisibleDistance * mod,
                                     mFogColor, mNumFogVolumes, mFogVolumes, mod);
   root->setMirrored(mReflectPass);
   if (mReflectPass)
      root->setFogHeight(mReflectPlaneHeight);
   if (mIsClient)
      buildFogTexture(root);

   // What the render bins draw this frame with.
   gRenderInstManager.setCameraPosition(mCameraPosition);
   gRenderInstManager.setWorldToCamera(worldToCamera);
   const F32 fogData[3] = {mHeightOffset, mInvHeightRange, mInvVisibleDistance};
   gRenderInstManager.setFog(mFogTexture.get(), fogData);
   gRenderInstManager.setGlowBuffer(mGlowBuffer);
   // Saved because a render can run inside another one, whose pass must be put back afterwards.
   const bool binsReflecting = gRenderInstManager.isReflectPass();
   gRenderInstManager.setReflectPass(mReflectPass);

   SceneObject* startObject;
   U32 startZone;
   findZone(mCameraPosition, startObject, startZone);

   // The outermost render of a frame gathers the lights; views rendered
   // inside it use the same ones.
   const bool gathersLights = mLightManager && mRenderDepth++ == 0;
   // The depth is raised and lowered only when there is a light manager, so one must not appear or
   // vanish between the two places.
   if (gathersLights)
      mLightManager->registerLights(false);
   DetailManager* details = DetailManager::get();
   if (details)
      details->begin();
   if (startObject)
      traverseZones(root, startObject, startZone, 0, typeMask);
   if (details)
      details->end();

   // Runs even when no start object was found, so the render bins are still drawn and emptied.
   renderStateTree(root);
   gRenderInstManager.setReflectPass(binsReflecting);
   if (mLightManager && --mRenderDepth == 0 && gathersLights)
      mLightManager->unregisterAllLights();
   // Takes the portal states below it along.
   delete root;
}

// Children are drawn first, so what lies behind a portal is ready before the view that shows it.
// Only the root has no portal owner; other states are drawn between their owner's beginPortal and
// endPortal, which receive the parent's state.
void SceneGraph::renderStateTree(SceneState* state)
{
   for (SceneState* child : state->getChildren())
      renderStateTree(child);
   SceneObject* owner = state->getPortalOwner();
   if (!owner)
   {
      state->renderImages();
      return;
   }
   const U32 portal = U32(state->getPortalIndex());
   owner->beginPortal(portal, state->getParent(), owner);
   state->renderImages();
   owner->endPortal(portal, state->getParent(), owner);
}

void SceneGraph::traverseZones(SceneState* state, SceneObject* start, U32 startZone, U32 depth,
                               U32 typeMask)
{
   // A fresh key for each traversal, nested ones included, lets zone managers tell this pass from
   // earlier ones.
   const U32 key = ++smStateKey;
   // The outward walk lets managers change the base view (the true passed to prepareRender). The
   // copy restores it and also gives the culling below the unchanged frustum.
   const SceneState::ZoneState savedBase = state->getBaseZoneState();

   // Outwards: each zone manager marks what it shows, until the root.
   SceneObject* manager = start;
   U32 zone = startZone;
   // The step limit stops the walk should zones own each other in a circle. Only the first zone
   // reference is followed, so a manager in several zones, or in none, is reported.
   for (U32 steps = 0; manager && steps <= mZoneManagers.size(); ++steps)
   {
      if (!manager->prepareRender(state, key, zone, true))
         break;
      if (manager->mNumCurrZones != 1)
         Con::errorf(SceneGraph::TraversalRootError, nameOf(manager), S32(manager->mNumCurrZones));
      if (!manager->mZoneRefHead)
         break;
      zone = manager->mZoneRefHead->zone;
      manager = getZoneOwner(zone);
   }
   state->getBaseZoneState() = savedBase;

   CullFrustum frustum;
   frustum.camera = state->getCameraPosition();
   Point3F corners[4];
   state->getFarCorners(savedBase.frustum, corners);
   buildFrustumPlanes(frustum.planes, frustum.camera, corners[0], corners[1], corners[2],
                      corners[3]);
   // Starting from the camera point and adding the four far corners encloses the whole view
   // pyramid.
   frustum.box = Box3F(frustum.camera, frustum.camera);
   for (const Point3F& corner : corners)
      frustum.box.extend(corner);
   const F32 visible = F32(state->getFarPlane());
   frustum.visibleSquared = visible * visible;
   frustum.state = state;
   Vector<SceneObject*> found;
   frustum.found = &found;

   // The frustum's box within the start object's, widened a little.
   Box3F search = frustum.box;
   const Box3F& startBox = start->getWorldBox();
   search.minExtents.setMax(startBox.minExtents);
   search.maxExtents.setMin(startBox.maxExtents);
   // Widened after the clip, so objects just outside the start object's box are still found.
   search.minExtents -= Point3F(5.0f, 5.0f, 5.0f);
   search.maxExtents += Point3F(5.0f, 5.0f, 5.0f);
   (mIsClient ? gClientContainer : gServerContainer).findObjects(search, typeMask, cullObject, &frustum);

   // States are 0 for not visited, 1 for in progress and 2 for done. All are reset before the
   // first visit, because traverseObject may jump ahead to a manager later in the list; the second
   // loop then skips it.
   for (SceneObject* object : found)
      object->mTraversalState = 0;
   for (SceneObject* object : found)
      if (object->mTraversalState == 0)
         traverseObject(object, state, key);

   // The root has depth 0, so views down to depth 4 are drawn, but portals seen in the last are
   // not followed.
   if (depth >= kMaxPortalDepth)
      return;
   GFXDevice* device = GFXDevice::getActive();
   for (const SceneState::PortalRecord& portal : state->getPortals())
   {
      SceneObject* owner = portal.owner;
      Point3F camera = state->getCameraPosition();
      owner->transformPortalPoint(portal.portalIndex, &camera);
      MatrixF view;
      owner->transformPortalView(portal.portalIndex, device ? device->getWorldMatrix() : MatrixF(), &view);
      SceneState::ZoneState& zoneState = state->getZoneState(portal.zoneIndex);
      F64 childFrustum[4];
      RectI childViewport;
      if (!owner->computePortalFrustum(portal.portalIndex, zoneState.frustum, state->getNearPlane(),
                                       state->getFarPlane(), zoneState.viewport, childFrustum,
                                       &childViewport, portal.flip != state->isMirrored()))
         continue;
      // Fog distances come from the outermost state, so fog does not change from one portal to the
      // next.
      SceneState* rootState = state;
      while (rootState->getParent())
         rootState = rootState->getParent();
      SceneState* child = new SceneState(
          state, mNumZones, childFrustum[0], childFrustum[1], childFrustum[2], childFrustum[3],
          state->getNearPlane(), state->getFarPlane(), childViewport, camera, view,
          rootState->getFogStart(), rootState->getFogEnd(), mFogColor, mNumFogVolumes, mFogVolumes,
          state->getVisibleDistanceMod());
      // Two mirrors cancel out: a flipping portal seen in a mirrored view gives an unmirrored
      // child.
      child->setMirrored(portal.flip != state->isMirrored());
      child->setPortal(owner, portal.portalIndex);
      if (device)
      {
         // The nested traversal derives its own portal views from the device's world matrix, so
         // the child's view must be set while it runs. The pop brings back this state's view, from
         // which the next portal starts.
         device->pushWorldMatrix();
         device->setWorldMatrix(view);
      }
      SceneObject* childStart;
      U32 childZone;
      findZone(portal.point, childStart, childZone);
      if (childStart)
         traverseZones(child, childStart, childZone, depth + 1, typeMask);
      if (device)
         device->popWorldMatrix();
      // Added even when no start was found, so the portal is still begun and ended; from here this
      // state owns the child.
      state->addChild(child);
   }
}

void SceneGraph::traverseObject(SceneObject* object, SceneState* state, U32 key)
{
   // An object in no zone is marked done without being prepared.
   if (object->mNumCurrZones == 0)
   {
      object->mTraversalState = 2;
      return;
   }
   // Set before the managers are visited, so that two objects referring to each other's zones
   // cannot recurse forever.
   object->mTraversalState = 1;
   bool outsideOnly = true;
   for (ZoneRef* ref = object->mZoneRefHead; ref; ref = ref->nextInObj)
   {
      SceneObject* manager = getZoneOwner(ref->zone);
      if (manager && manager->mTraversalState == 0)
         traverseObject(manager, state, key);
      // Zone 0 is the outside; an object that also touches an interior zone may be seen from
      // within and skips the terrain test.
      outsideOnly = outsideOnly && ref->zone == 0;
   }
   object->mTraversalState = 2;

   // The cheap checks come first, and the box limit keeps out objects of practically endless size,
   // such as the scene root.
   if (mCurrTerrain && object->getWorldBox().minExtents.x > -100000.0f && outsideOnly &&
       isTerrainOccluded(object, state->getCameraPosition()))
      return;
   // No start zone and no change to the base view, unlike the outward walk in traverseZones.
   object->prepareRender(state, key, U32(-1), false);
}

// Hidden when, at three fractions of the way to the box's top, both
// diagonals across the top lie under the ground along their whole length
// while the line of sight to their middle hits the ground.
bool SceneGraph::isTerrainOccluded(const SceneObject* object, const Point3F& cameraWorld) const
{
   SceneObject* terrain = mCurrTerrain;
   const MatrixF& toTerrain = terrain->getWorldTransform();
   Point3F camera;
   toTerrain.mulPoint(cameraWorld, camera);
   F32 height;
   // From under the ground, terrain between camera and object proves nothing, so the object is
   // kept. A camera off the terrain has no height and goes on.
   if (terrain->getTerrainHeight(Point2F(camera.x, camera.y), height) && camera.z < height)
      return false;

   const Point3F extents = object->getObjBox().getExtents();
   // The smaller side decides: 200 by 40 is still tested, 90 by 100 is not.
   if ((extents.x < extents.y ? extents.x : extents.y) > kMaxTerrainOccludedExtent)
      return false;

   const Box3F& box = object->getWorldBox();
   // Only the top face is tested, since hills that hide it also hide what lies below. Corners 0
   // and 3 form one diagonal, 1 and 2 the other.
   const F32 z = box.maxExtents.z;
   Point3F corners[4] = {{box.minExtents.x, box.minExtents.y, z},
                         {box.minExtents.x, box.maxExtents.y, z},
                         {box.maxExtents.x, box.minExtents.y, z},
                         {box.maxExtents.x, box.maxExtents.y, z}};
   for (Point3F& corner : corners)
      toTerrain.mulPointInPlace(corner);

   const F32 fractions[3] = {0.75f, 0.5f, 0.25f};
   // One fraction that passes is enough; at 0.75 a corner 100 away is replaced by a point 75 away
   // on the same line of sight. If none passes, the object is drawn.
   for (F32 t : fractions)
   {
      const Point3F a = camera + (corners[0] - camera) * t;
      const Point3F b = camera + (corners[3] - camera) * t;
      RayInfo ray;
      if (terrain->castRay(a, b, &ray))
         continue;
      F32 groundAtA;
      // With no crossing between a and b, one end under the ground puts the whole diagonal under
      // it. Where the terrain gives no height, this fraction proves nothing.
      if (!terrain->getTerrainHeight(Point2F(a.x, a.y), groundAtA) || !(a.z < groundAtA))
         continue;
      const Point3F c = camera + (corners[1] - camera) * t;
      const Point3F d = camera + (corners[2] - camera) * t;
      // Both diagonals share their middle, already known to be underground, so no crossing here
      // means c to d is underground too.
      if (terrain->castRay(c, d, &ray))
         continue;
      if (terrain->castRay(camera, (c + d) * 0.5f, &ray))
         return true;
   }
   return false;
}
