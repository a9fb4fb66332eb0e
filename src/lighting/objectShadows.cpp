// Shadow sets: the projectors of a shape's lights, the process-wide list of
// sets that draw, and its clean-up. See objectShadows.h.
#include "lighting/objectShadows.h"

#include "game/shapeBase/shapeBase.h"
#include "gfx/gfxDevice.h"
#include "gfx/renderInstance/renderElemMgr.h"
#include "lighting/lightManager.h"
#include "lighting/shadowCache.h"
#include "lighting/shadowProjector.h"
#include "platform/platformTimer.h"
#include "sceneGraph/sceneState.h"
#include "shapes/tsShapeInstance.h"

#include <iterator>

namespace
{
constexpr U32 kSetCleanupInterval = 2000;
constexpr U32 kSetIdleLimit = 3000;

// The sets that have drawn, not owned: each set leaves on clear.
Vector<ObjectShadows*>& activeSets()
{
   static Vector<ObjectShadows*> sSets;
   return sSets;
}

U32 gLastSetCleanup = 0;

// The shape's shadows, drawn for a shadow render instance between the light
// manager's set-up of the shape's lights and their reset.
void renderShapeShadows(ShapeBase* shape, SceneState*, F32 distance)
{
   LightManager::ObjectScope lighting(shape);
   shape->getShadows().draw(shape, shape->getShapeInstance(), distance);
}

// The first half, for every shadow instance of a bin before any is drawn.
void prepareShapeShadows(SceneObject* object, SceneState* state)
{
   auto* shape = dynamic_cast<ShapeBase*>(object);
   GFXDevice* device = GFXDevice::getActive();
   if (!shape || !state || !device || !shape->getShapeInstance())
      return;
   const F32 distance = (shape->getRenderPosition() - state->getCameraPosition()).len();
   const MatrixF projection = device->getProjectionMatrix();
   device->pushWorldMatrix();
   {
      LightManager::ObjectScope lighting(shape);
      shape->getShadows().prepare(shape, shape->getShapeInstance(), distance);
   }
   device->popWorldMatrix();
   device->setProjectionMatrix(projection);
}

const bool gRendererInstalled = (ShapeBase::sShadowRenderer = &renderShapeShadows,
                                 RenderObjectMgr::sShadowPrepare = &prepareShapeShadows, true);
} // namespace

ObjectShadows::ObjectShadows()
{
   mOwnLight.color = ColorF(0.5f, 0.5f, 0.5f, 1.0f);
}

ObjectShadows::~ObjectShadows()
{
   clear();
}

U32 ObjectShadows::getActiveSetCount()
{
   (void)gRendererInstalled;
   return activeSets().size();
}

lxShadowProjector* ObjectShadows::getProjector(const SceneLight* light) const
{
   auto found = mProjectors.find(light);
   return found == mProjectors.end() ? nullptr : found->second.get();
}

lxShadowProjector& ObjectShadows::projectorFor(ShapeBase* shape, SceneLight* light,
                                               TSShapeInstance* instance)
{
   std::unique_ptr<lxShadowProjector>& slot = mProjectors[light];
   if (!slot)
      slot = std::make_unique<lxShadowProjector>(shape, light, instance);
   return *slot;
}

template <class Fn>
void ObjectShadows::forEachCaster(ShapeBase* shape, TSShapeInstance* instance, Fn&& fn)
{
   if (!mActive)
   {
      activeSets().push_back(this);
      mActive = true;
   }
   mLastUseTime = Platform::getTickCount();
   if (!LightManager::prefs().multipleDynamicShadows)
   {
      fn(projectorFor(shape, &mOwnLight, instance));
      return;
   }
   LightManager* manager = LightManager::of(shape);
   if (!manager)
      return;
   // A copy: drawing a shadow must not see the list change under it.
   const LightManager::LightList lights = manager->getBestLights();
   for (SceneLight* light : lights)
      if (light->castsShadows)
         fn(projectorFor(shape, light, instance));
   if (instance)
      instance->clearPoseChanged();
}

void ObjectShadows::render(ShapeBase* shape, TSShapeInstance* instance, F32 distance)
{
   forEachCaster(shape, instance, [distance](lxShadowProjector& projector)
                 { projector.render(distance); });
}

void ObjectShadows::prepare(ShapeBase* shape, TSShapeInstance* instance, F32 distance)
{
   mPrepared = true;
   forEachCaster(shape, instance, [distance](lxShadowProjector& projector)
                 { projector.prepare(distance); });
}

void ObjectShadows::draw(ShapeBase* shape, TSShapeInstance* instance, F32 distance)
{
   if (!mPrepared)
   {
      render(shape, instance, distance);
      return;
   }
   mPrepared = false;
   // Only the projectors prepare reached draw anything.
   for (auto& [light, projector] : mProjectors)
      projector->draw(distance);
}

void ObjectShadows::clear()
{
   mProjectors.clear();
   mPrepared = false;
   if (!mActive)
      return;
   Vector<ObjectShadows*>& sets = activeSets();
   for (U32 i = 0; i < sets.size(); ++i)
      if (sets[i] == this)
      {
         sets.erase(i);
         break;
      }
   mActive = false;
}

void ObjectShadows::cleanup(U32 now)
{
   if (now < mLastUseTime)
   {
      mLastUseTime = 0;
      return;
   }
   if (now - mLastUseTime >= kSetIdleLimit)
   {
      clear();
      return;
   }
   for (auto it = mProjectors.begin(); it != mProjectors.end();)
   {
      U32 last = it->second->getLastRenderTime();
      const bool idle = lxShadowTimers::intervalElapsed(now, last, kSetIdleLimit);
      it->second->setLastRenderTime(last);
      it = idle ? mProjectors.erase(it) : std::next(it);
   }
}

void ObjectShadows::cleanupShadowSets()
{
   const U32 now = Platform::getTickCount();
   if (!lxShadowTimers::intervalElapsed(now, gLastSetCleanup, kSetCleanupInterval))
      return;
   // Clearing a set takes it out of the list: walk a copy.
   const Vector<ObjectShadows*> sets = activeSets();
   for (ObjectShadows* set : sets)
      set->cleanup(now);
}
