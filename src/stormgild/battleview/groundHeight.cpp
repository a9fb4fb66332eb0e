// Terrain and ray heights of the battle's ground.
#include "stormgild/battleview/groundHeight.h"

#include "core/bitStream.h"
#include "game/objects/missionArea.h"
#include "math/mMatrix.h"
#include "sceneGraph/sceneGraph.h"
#include "sim/container.h"
#include "terrain/terrData.h"

#include <cmath>

namespace BattleGround
{
// Answers questions about the ground for one side at a time, the client flag choosing between the
// client's and the host's scene or container. A caller passes the block from sideTerrain to
// terrainHeightAt, which accepts null, and can turn to rayHeightAt when that fails. The remaining
// helpers bound positions and filter network values.
TerrainBlock* sideTerrain(bool client)
{
   SceneGraph* scene = client ? gClientSceneGraph : gServerSceneGraph;
   return scene ? dynamic_cast<TerrainBlock*>(scene->getCurrentTerrain()) : nullptr;
}

bool terrainHeightAt(const TerrainBlock* terrain, F32 x, F32 y, F32* height)
{
   if (!terrain)
      return false;
   Point3F local;
   terrain->getWorldTransform().mulPoint(Point3F(x, y, 0.0f), local);
   const Point3F& scale = terrain->getScale();
   // The scale is tested before the division; with a scale of 2, a local x of 100 looks up 50.
   return scale.x != 0.0f && scale.y != 0.0f &&
          terrain->getHeight(Point2F(local.x / scale.x, local.y / scale.y), height);
}

bool rayHeightAt(bool client, F32 x, F32 y, F32 top, F32 bottom, U32 mask, F32* height)
{
   // hit.t is the fraction of the way down: from 1000 to -1000, a t of 0.4 gives 1000 - 2000 * 0.4
   // = 200.
   RayInfo hit;
   Container& container = client ? gClientContainer : gServerContainer;
   if (!container.castRay(Point3F(x, y, top), Point3F(x, y, bottom), mask, &hit))
      return false;
   *height = top + (bottom - top) * hit.t;
   return true;
}
bool inGroundRect(const RectF& rect, const Point3F& point)
{
   return point.x >= rect.point.x && point.x < rect.point.x + rect.extent.x &&
          point.y >= rect.point.y && point.y < rect.point.y + rect.extent.y;
}

// Unlike inGroundRect, the far edge itself is a valid result here: with x from -512 to 512, 600
// becomes 512.
Point2F insideMissionArea(F32 x, F32 y)
{
   const RectI& area = MissionArea::getGlobalArea();
   const F32 x0 = F32(area.point.x), y0 = F32(area.point.y);
   const F32 x1 = x0 + F32(area.extent.x), y1 = y0 + F32(area.extent.y);
   return Point2F(x <= x0 ? x0 : (x >= x1 ? x1 : x), y <= y0 ? y0 : (y >= y1 ? y1 : y));
}

void readFinite(BitStream* stream, F32& field)
{
   // Reading into a local takes the value off the stream even when it is rejected, so later reads
   // stay aligned.
   F32 value = 0.0f;
   stream->read(&value);
   if (std::isfinite(value))
      field = value;
}
} // namespace BattleGround
