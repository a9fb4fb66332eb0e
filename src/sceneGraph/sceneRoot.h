// SceneRoot: the root scene object of a scene graph, one per graph. It owns
// zone 0, the outside, whose box spans the whole world, and is where every
// traversal and scoping walk ends. It draws nothing.
#pragma once

#include "sim/sceneObject.h"

class SceneRoot : public SceneObject
{
public:
   typedef SceneObject Parent;
   SceneRoot();
   ~SceneRoot() override;

   bool onSceneAdd(SceneGraph* graph) override;
   void onSceneRemove() override;
   bool listOverlappedZones(SceneObject* object, U32* zones, U32* count) override;
   U32 getZoneOfPoint(const Point3F& point) override;
   bool scopeZones(const Point3F& camera, F32 visibleDistance, U8* zoneScope) override;
   bool prepareRender(SceneState* state, U32 key, U32 startZone, bool modifyBase) override;
};

extern SceneRoot* gClientSceneRoot;
extern SceneRoot* gServerSceneRoot;
