// DummyObject: the advanced camera's followed object.
#include "stormgild/battleview/dummyObject.h"

#include "console/console.h"
#include "game/gameFunctions.h"
#include "game/objects/missionArea.h"
#include "gfx/gfxDevice.h"
#include "gfx/primBuilder.h"
#include "sceneGraph/sceneGraph.h"
#include "stormgild/ambience/ambientSound.h"
#include "stormgild/battleview/groundHeight.h"

#include <cmath>

namespace Thaumarchs
{
// Moves an object over the ground in ticks and draws the shown audio map around it. simulateTick
// takes a limited step toward the target point, lets findGround set the height, then marks the
// change for the network on the host or updates the render transform on a ghost. Drawing is
// separate: prepareRender queues the object only while a map is shown, and renderObject lays a
// grid on the ground through gridPoint and colours it from the map.
IMPLEMENT_CO_NETOBJECT_V1(DummyObject);

namespace
{
// Buildings' type bits: the second ground a ray tries.
constexpr U32 BuildingRayMask = 0x10000;
} // namespace

DummyObject::DummyObject(bool clientOnly)
{
   if (clientOnly)
      makeClientOnly();
}

bool DummyObject::assignDataBlock(GameBaseData* dataBlock)
{
   return Parent::assignDataBlock(dataBlock);
}

// Tries the terrain block, then a ray against terrain, then a ray against buildings; the first
// success ends the search. On failure the caller's height is left untouched, which simulateTick
// relies on.
bool DummyObject::findGround(F32 x, F32 y, F32* height) const
{
   const bool client = isGhost();
   F32 found = 0.0f;
   const Point3F render = getRenderPosition();
   const bool hit =
       BattleGround::terrainHeightAt(BattleGround::sideTerrain(client), x, y, &found) ||
       BattleGround::rayHeightAt(client, render.x, render.y, 1000.0f, -1000.0f,
                                 BattleGround::TerrainRayMask, &found) ||
       BattleGround::rayHeightAt(client, render.x, render.y, 1000.0f, -1000.0f, BuildingRayMask,
                                 &found);
   if (!hit)
      return false;
   *height = std::max(found, MissionArea::getGlobalFlightFloor());
   return true;
}

void DummyObject::simulateTick(const MoveRecord*)
{
   Point3F position = getPosition();
   mLastPos = position;
   Point3F step(mTargetPoint.x - position.x, mTargetPoint.y - position.y, 0.0f);
   bool moved = false;
   // This compares squared lengths, so 0.01 means 0.1 units: any closer and the dummy counts as
   // arrived and stops stepping.
   if (step.lenSquared() > 0.01f)
   {
      // From 12 units away the steps are 4.8, 4.8 and 2.4; the last is not scaled, so it lands on
      // the target without overshooting.
      if (step.lenSquared() > MaxStep * MaxStep)
         step *= MaxStep / step.len();
      mVelocity = step * TicksPerSecond;
      position += step;
      moved = true;
   }
   F32 ground = mGroundHeight;
   if (findGround(position.x, position.y, &ground))
   {
      mGroundHeight = ground;
      // The tolerance keeps tiny height differences from marking the object dirty every tick.
      if (std::fabs(position.z - mGroundHeight) > 0.01f)
      {
         position.z = mGroundHeight;
         moved = true;
      }
   }
   if (moved && !isGhost())
      markDirty(MoveMask);
   MatrixF transform;
   if (isGhost())
   {
      TickDelta& delta = mDelta;
      // A pending correction is spread over several ticks: each adds one catchUpStep on top of the
      // normal step until the count reaches 0.
      if (delta.catchUpTicks > 0)
      {
         Con::errorf("Warp");
         position += delta.catchUpStep;
         --delta.catchUpTicks;
      }
      transform.setPosition(position);
      // The qualified call skips virtual dispatch, so no override of setTransform in a derived
      // class runs here.
      ShapeBase::setTransform(transform);
      setRenderTransform(transform);
   }
   else
   {
      transform.setPosition(position);
      ShapeBase::setTransform(transform);
   }
}

void DummyObject::advanceFrame(F32)
{
   // The render transform is a plain copy of the tick's, without interpolation between ticks.
   setRenderTransform(getTransform());
}

// --- the shown audio map --------------------------------------------------------------------------

namespace
{
// Gives null unless a sound is shown and its map is loaded, so callers need only one test.
const AudioMap* shownAudioMap()
{
   const AmbientSound* sound = AmbientSound::getShownAudioMap();
   return sound && sound->getAudioMap().isLoaded() ? &sound->getAudioMap() : nullptr;
}

constexpr F32 kGroundRayReach = 1024.0f;
constexpr F32 kAboveGround = 0.5f;
constexpr F32 kAudioMapAlpha = 0.9f;
} // namespace

bool DummyObject::prepareRender(SceneState* state, U32, U32, bool)
{
   SceneGraph* scene = getSceneManager();
   // The overlay is left out of reflection passes; without a scene graph the pass counts as a
   // normal one.
   if (shownAudioMap() && !(scene && scene->isReflectPass()))
      submitObjectRender(this, state, nullptr, true);
   return false;
}

Point3F DummyObject::gridPoint(U32 i, U32 j) const
{
   const Point3F centre = getRenderPosition();
   const F32 half = F32(GridPoints / 2);
   // Index i runs along y and j along x. The extra half spacing centres the even-sized grid: j = 0
   // lies at (0 - 16) * 4 + 2 = -62 and j = 31 at +62 from the dummy. A point whose ray misses
   // stays at the dummy's height.
   Point3F point(centre.x + (F32(j) - half) * GridSpacing + GridSpacing / 2,
                 centre.y + (F32(i) - half) * GridSpacing + GridSpacing / 2, centre.z);
   F32 ground = 0.0f;
   if (BattleGround::rayHeightAt(isGhost(), point.x, point.y, centre.z + kGroundRayReach,
                                 centre.z - kGroundRayReach, BattleGround::TerrainRayMask, &ground))
      point.z = ground + kAboveGround;
   return point;
}

void DummyObject::renderObject(SceneState*, RenderInst* inst)
{
   GFXDevice* device = GFXDevice::getActive();
   const AudioMap* map = shownAudioMap();
   if (!device || !map)
      return;
   // Heights are found once per point before drawing, because an inner point is used by six
   // triangle corners and would otherwise cost six rays.
   Point3F points[GridPoints][GridPoints];
   for (U32 i = 0; i < GridPoints; ++i)
      for (U32 j = 0; j < GridPoints; ++j)
         points[i][j] = gridPoint(i, j);
   ObjectRenderScope scope(device, inst);
   setBlendedOverlayStates(device, OverlayVertexColour);
   device->setTexture(0, nullptr);
   // The count given here must equal what the loops below emit: six vertices for each of the 31 x
   // 31 cells.
   GFX::primBegin(GFXTriangleList, AudioMapVertices);
   const auto vertex = [&](U32 i, U32 j)
   {
      const Point3F& p = points[i][j];
      const F32 level = map->sample(p.x, p.y);
      GFX::primColor4f(level, level, level, kAudioMapAlpha);
      GFX::primVertex3fv(p);
   };
   for (U32 i = 0; i + 1 < GridPoints; ++i)
      for (U32 j = 0; j + 1 < GridPoints; ++j)
      {
         vertex(i, j);
         vertex(i, j + 1);
         vertex(i + 1, j + 1);
         vertex(i, j);
         vertex(i + 1, j + 1);
         vertex(i + 1, j);
      }
   GFX::primEnd();
}
} // namespace Thaumarchs
