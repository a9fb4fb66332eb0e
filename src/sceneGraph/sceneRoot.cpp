/*
 * Holds a graph's outermost zone: registers it when added, names it in answer to overlap and
 * scoping questions, and when prepared gives it the state's whole base view.
 */
#include "sceneGraph/sceneRoot.h"

#include "sceneGraph/sceneGraph.h"

SceneRoot* gClientSceneRoot = nullptr;
SceneRoot* gServerSceneRoot = nullptr;

SceneRoot::SceneRoot()
{
   mObjBox = Box3F(-1e10f, -1e10f, -1e10f, 1e10f, 1e10f, 1e10f);
   resetWorldBox();
   resetRenderWorldBox();
}

// Leaves while still a root, so that its zones go with it.
SceneRoot::~SceneRoot()
{
   removeFromScene();
}

bool SceneRoot::onSceneAdd(SceneGraph* graph)
{
   graph->registerZones(this, 1);
   return Parent::onSceneAdd(graph);
}

void SceneRoot::onSceneRemove()
{
   // Fetched first, so that the zone goes back to the same graph once the parent's removal has
   // run.
   SceneGraph* graph = getSceneManager();
   Parent::onSceneRemove();
   if (graph)
      graph->unregisterZones(this);
}

bool SceneRoot::listOverlappedZones(SceneObject*, U32* zones, U32* count)
{
   zones[0] = U32(mZoneRangeStart);
   *count = 1;
   return false;
}

U32 SceneRoot::getZoneOfPoint(const Point3F&)
{
   return 0;
}

bool SceneRoot::scopeZones(const Point3F&, F32, U8* zoneScope)
{
   zoneScope[mZoneRangeStart] = 1;
   return false;
}

bool SceneRoot::prepareRender(SceneState* state, U32 key, U32, bool)
{
   setLastState(state, key);
   SceneState::ZoneState& zone = state->getZoneState(U32(mZoneRangeStart));
   const SceneState::ZoneState& base = state->getBaseZoneState();
   for (U32 i = 0; i < 4; ++i)
      zone.frustum[i] = base.frustum[i];
   zone.viewport = base.viewport;
   zone.render = true;
   // False ends the outward walk in SceneGraph::traverseZones, so no zone beyond this one is
   // looked for.
   return false;
}
