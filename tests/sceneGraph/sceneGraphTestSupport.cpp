#include "sceneGraphTestSupport.h"

#include "gfx/gfxDevice.h"
#include "gfx/gfxVertexBuffer.h"
#include "gfx/gfxVertexTypes.h"
#include "math/mMathFn.h"

// --- TestBox ----------------------------------------------------------------------------------

bool TestBox::prepareRender(SceneState* state, U32 key, U32, bool)
{
   // An object in several zones can be reached more than once in a traversal. Comparing both state
   // and key lets it count and queue itself once for each pair, so prepared can be checked
   // exactly.
   if (getLastState() == state && getLastStateKey() == key)
      return false;
   setLastState(state, key);
   ++prepared;
   preparedState = state;
   visibleWhenPrepared = state->isObjectVisible(this);
   gRenderInstManager.addObjectInst(this, state);
   return false;
}

// The box's faces in its colour mixed toward the fog colour by the state's
// fog at the box's centre, unlit.
void TestBox::renderObject(SceneState* state, RenderInst*)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device || !state)
      return;
   const Point3F centre = getWorldBox().getCenter();
   const Point3F camera = state->getCameraPosition();
   // One fog value, taken at the centre, serves the whole box, so every pixel of it has the same
   // colour and can be compared with a computed one.
   const F32 fog = state->fogFactor((centre - camera).len(), centre.z - camera.z);
   const ColorF& fogColour = state->getFogColor();
   auto mix = [&](U8 own, F32 other) {
      // Adding 0.5 rounds, since the cast truncates: own 220 and fog colour 0.4 at fog 0.5 give
      // 110 + 51 + 0.5, stored as 161. The clamp keeps the value within a byte before the cast.
      return U8(mClampF(F32(own) * (1.0f - fog) + other * 255.0f * fog + 0.5f, 0.0f, 255.0f));
   };
   const ColorI shade(mix(colour.red, fogColour.red), mix(colour.green, fogColour.green),
                      mix(colour.blue, fogColour.blue), 255);
   // Without culling, the winding of the faces below does not matter.
   device->setRenderState(GFXRSCullMode, GFXCullNone);
   device->setRenderState(GFXRSLighting, 0);
   device->setTextureStageState(0, GFXTSSColorOp, GFXTOPDisable);
   const Box3F& box = getWorldBox();
   const Point3F lo = box.minExtents, hi = box.maxExtents;
   // Corners 0 to 3 go round the bottom and 4 to 7 round the top in the same order, so corner i +
   // 4 stands above corner i.
   const Point3F c[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z},
                         {lo.x, hi.y, lo.z}, {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z},
                         {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
   // Each face lists its corners in turn round the edge, which lets order cut it into the
   // triangles 0 1 2 and 0 2 3.
   const U32 faces[6][4] = {{0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6},
                            {3, 0, 4, 7}, {4, 5, 6, 7}, {0, 3, 2, 1}};
   GFXVertexBufferHandle buffer;
   // Six faces of two triangles make 36 vertices, drawn as 12 primitives. All three numbers have
   // to change together.
   buffer.set(device, 36, GFXVertexPC::FormatCode, sizeof(GFXVertexPC), GFXBufferTypeVolatile);
   GFXVertexPC* v = static_cast<GFXVertexPC*>(buffer.lock(0, 36));
   const U32 order[6] = {0, 1, 2, 0, 2, 3};
   for (U32 f = 0; f < 6; ++f)
      for (U32 i = 0; i < 6; ++i)
         v[f * 6 + i] = {c[faces[f][order[i]]], shade};
   buffer.unlock();
   device->setCurrentVertexBuffer(buffer);
   device->drawPrimitive(GFXTriangleList, 0, 12);
}

// --- TestZoneManager --------------------------------------------------------------------------

bool TestZoneManager::onSceneAdd(SceneGraph* graph)
{
   // The other methods count on exactly two zones in a row, mZoneRangeStart and the one after it.
   graph->registerZones(this, 2);
   return SceneObject::onSceneAdd(graph);
}

void TestZoneManager::onSceneRemove()
{
   // The graph is fetched before the base class takes the object out, so unregistering does not
   // depend on what getSceneManager returns afterwards.
   SceneGraph* graph = getSceneManager();
   SceneObject::onSceneRemove();
   if (graph)
      graph->unregisterZones(this);
}

bool TestZoneManager::listOverlappedZones(SceneObject* object, U32* zones, U32* count)
{
   const Box3F& mine = getWorldBox();
   const Box3F& theirs = object->getWorldBox();
   const F32 middle = mine.getCenter().x;
   *count = 0;
   // With the middle at x = 0, a box from -1 to 1 is listed in both zones and one from 0 to 2 only
   // in the second. zones therefore needs room for two entries.
   if (theirs.minExtents.x < middle)
      zones[(*count)++] = U32(mZoneRangeStart);
   if (theirs.maxExtents.x >= middle)
      zones[(*count)++] = U32(mZoneRangeStart + 1);
   // Reaching outside: the outside's zones as well.
   return !(mine.isContained(theirs.minExtents) && mine.isContained(theirs.maxExtents));
}

U32 TestZoneManager::getZoneOfPoint(const Point3F& point)
{
   const Box3F& mine = getWorldBox();
   // Zone 0 stands for the outside. A point exactly on the middle belongs to the second zone, in
   // step with listOverlappedZones.
   if (!mine.isContained(point))
      return 0;
   return U32(mZoneRangeStart) + (point.x >= mine.getCenter().x ? 1 : 0);
}

bool TestZoneManager::scopeZones(const Point3F&, F32, U8* zoneScope)
{
   // Both zones are scoped whatever the point and distance, and the counter lets a test see that
   // the manager was asked.
   ++scoped;
   zoneScope[mZoneRangeStart] = 1;
   zoneScope[mZoneRangeStart + 1] = 1;
   return true;
}

bool TestZoneManager::prepareRender(SceneState* state, U32 key, U32 startZone, bool modifyBase)
{
   if (modifyBase)
   {
      // A traversal root: shows its zones and lets the walk go outwards.
      for (U32 i = 0; i < 2; ++i)
      {
         SceneState::ZoneState& zone = state->getZoneState(U32(mZoneRangeStart) + i);
         // Both zones start as copies of the base zone state, so they take on the view the
         // traversal began with, and are then marked for rendering.
         zone = state->getBaseZoneState();
         zone.render = true;
      }
      (void)startZone;
      return true;
   }
   // Reached from outside rather than as the root, the manager behaves like an ordinary box.
   return TestBox::prepareRender(state, key, startZone, modifyBase);
}

// --- StandInTerrain ---------------------------------------------------------------------------

StandInTerrain::StandInTerrain()
{
   mTypeMask = TerrainObjectType;
   mNetFlags |= IsGhost;
   mObjBox = Box3F(-2000, -2000, 0, 2000, 2000, 50);
   setTransform(MatrixF());
}

bool StandInTerrain::getTerrainHeight(const Point2F& point, F32& height)
{
   // The height depends on y alone, so the ridge runs along x without end, and both of its edges
   // count as ridge.
   height = point.y >= ridgeStart && point.y <= ridgeEnd ? ridgeHeight : 0.0f;
   return true;
}

bool StandInTerrain::getTerrainHeightRange(F32& lowest, F32& highest)
{
   lowest = 0.0f;
   highest = ridgeHeight;
   return true;
}

bool StandInTerrain::castRay(const Point3F& start, const Point3F& end, RayInfo* info)
{
   // The ray is sampled at 1001 points and the hit is the first one below ground after one at or
   // above it. It can lie up to a thousandth of the ray past the true surface. A ray starting
   // below ground reports nothing until it has come up and gone down again.
   const U32 steps = 1000;
   bool above = true;
   for (U32 i = 0; i <= steps; ++i)
   {
      const F32 t = F32(i) / F32(steps);
      const Point3F p = start + (end - start) * t;
      F32 ground;
      getTerrainHeight(Point2F(p.x, p.y), ground);
      const bool nowAbove = p.z >= ground;
      if (i > 0 && above && !nowAbove)
      {
         info->t = t;
         info->point = p;
         info->object = this;
         return true;
      }
      above = nowAbove;
   }
   return false;
}

// --- SceneGraphTest ----------------------------------------------------------------------------

void SceneGraphTest::SetUp()
{
   // A graph left over from another test would be overwritten and lost, so setup stops here if one
   // exists.
   ASSERT_FALSE(gClientSceneGraph);
   gClientSceneGraph = new SceneGraph(true);
   gServerSceneGraph = new SceneGraph(false);
   gClientSceneRoot = new SceneRoot;
   gClientSceneGraph->addObjectToScene(gClientSceneRoot);
   gServerSceneRoot = new SceneRoot;
   gServerSceneGraph->addObjectToScene(gServerSceneRoot);
}

void SceneGraphTest::TearDown()
{
   // The objects go first, while the graphs and roots they were added to still exist, then the
   // roots, and the graphs last.
   mObjects.clear();
   delete gClientSceneRoot;
   delete gServerSceneRoot;
   delete gClientSceneGraph;
   delete gServerSceneGraph;
   gClientSceneRoot = gServerSceneRoot = nullptr;
   // The pointers must be null again, or the check at the start of the next SetUp fails.
   gClientSceneGraph = gServerSceneGraph = nullptr;
}

TestBox* SceneGraphTest::addBox(const Box3F& box, const Point3F& position)
{
   TestBox* object = keep(new TestBox(box, position));
   object->addToScene();
   return object;
}

// heading is an angle in radians about z. mod scales the far, fog and visible distances alike, so
// 0.5 turns a visible distance of 500 into 250. The near rectangle of 2 by 1.5 has the same 4 to 3
// shape as the 64 by 48 viewport.
std::unique_ptr<SceneState> SceneGraphTest::makeState(const Point3F& position, F32 heading, F32 mod)
{
   MatrixF cameraToWorld(EulerF(0.0f, 0.0f, heading));
   cameraToWorld.setPosition(position);
   // The inverse is taken in place, so it works on a copy.
   MatrixF worldToCamera = cameraToWorld;
   worldToCamera.inverse();
   SceneGraph* graph = gClientSceneGraph;
   return std::make_unique<SceneState>(
       nullptr, graph->getZoneSlotCount(), -1.0, 1.0, -0.75, 0.75, 1.0,
       graph->getVisibleDistance() * mod, RectI(0, 0, 64, 48), position, worldToCamera,
       graph->getFogDistance() * mod, graph->getVisibleDistance() * mod, graph->getFogColor(),
       graph->getFogVolumeCount(), graph->getFogVolumes(), mod);
}

void SceneGraphTest::traverse(SceneState* state, U32 mask)
{
   SceneObject* start;
   U32 zone;
   // The walk starts in the zone that holds the state's camera, found in the client graph, so the
   // state has to be made for that graph.
   gClientSceneGraph->findZone(state->getCameraPosition(), start, zone);
   ASSERT_TRUE(start);
   gClientSceneGraph->traverseZones(state, start, zone, 0, mask);
}
