// DummyObject: the advanced camera's followed object.
#include "stormgild/battleview/dummyObject.h"

#include "console/console.h"
#include "game/objects/missionArea.h"
#include "stormgild/battleview/groundHeight.h"

#include <cmath>

namespace Thaumarchs
{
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
   if (step.lenSquared() > 0.01f)
   {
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
      if (delta.catchUpTicks > 0)
      {
         Con::errorf("Warp");
         position += delta.catchUpStep;
         --delta.catchUpTicks;
      }
      transform.setPosition(position);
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
   setRenderTransform(getTransform());
}
} // namespace Thaumarchs
