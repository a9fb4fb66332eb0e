// ObjectShadows: a shape's shadow set, the shadow projectors of the lights
// that cast its shadow (one per light, keyed by the light record's address),
// made the first time a light draws the shape's shadow and deleted once they
// have not drawn for 3 seconds. With $pref::LightManager::
// lxMultipleDynamicShadows cleared a shape casts one shadow, from ownLight,
// whose direction blends the two strongest lights.
//
// Every ShapeBase owns one. Sets that have drawn are in a process-wide list
// (not owned) that cleanupShadowSets walks on every time event; a set leaves
// it when its shape has not been drawn for 3 seconds or is destroyed.
// Main thread only.
#pragma once

#include "lighting/sceneLight.h"
#include "platform/types.h"

#include <map>
#include <memory>

class ShapeBase;
class TSShapeInstance;
class lxShadowProjector;

class ObjectShadows
{
public:
   ObjectShadows();
   ~ObjectShadows();
   ObjectShadows(const ObjectShadows&) = delete;
   ObjectShadows& operator=(const ObjectShadows&) = delete;

   // Draws the shape's shadows for the lights the light manager chose for it
   // (called between its light set-up and reset).
   void render(ShapeBase* shape, TSShapeInstance* instance, F32 distance);
   // render in two halves: prepare brings the shadow textures of the chosen
   // lights up to date, draw then draws the receivers of what this frame
   // prepared. A frame prepares every set before it draws any.
   // A set not prepared since its last draw does both halves in draw.
   void prepare(ShapeBase* shape, TSShapeInstance* instance, F32 distance);
   void draw(ShapeBase* shape, TSShapeInstance* instance, F32 distance);
   // Deletes every projector and leaves the process-wide list.
   void clear();

   // Every time event: at most once every 2000 ms, drops the projectors
   // idle for 3000 ms and clears the sets whose shapes were not drawn for
   // that long.
   static void cleanupShadowSets();

   bool isActive() const { return mActive; }
   U32 getProjectorCount() const { return U32(mProjectors.size()); }
   // The projector of a light, or null.
   lxShadowProjector* getProjector(const SceneLight* light) const;
   SceneLight& getOwnLight() { return mOwnLight; }
   // How many sets are in the process-wide list.
   static U32 getActiveSetCount();

private:
   // fn(projector) for each light that casts the shape's shadow now.
   template <class Fn> void forEachCaster(ShapeBase* shape, TSShapeInstance* instance, Fn&& fn);
   lxShadowProjector& projectorFor(ShapeBase* shape, SceneLight* light,
                                   TSShapeInstance* instance);
   // Drops idle projectors; false when the whole set went idle and was cleared.
   void cleanup(U32 now);

   bool mActive = false;
   bool mPrepared = false; // prepared since the last draw
   U32 mLastUseTime = 0;
   std::map<const SceneLight*, std::unique_ptr<lxShadowProjector>> mProjectors;
   SceneLight mOwnLight;
};
