// Thaumarchs::DummyObject: the invisible player-based object that the
// advanced camera follows. Each 32 ms tick it glides toward its target point
// (only x and y count) by at most 4.8 units and keeps to the ground, never
// below the mission area's flight floor. It is never drawn. A client-only
// dummy (the lobby's island view) counts as a ghost and is scoped by no
// connection. The audio-map drawing of the ambient sounds is not part of it
// yet: the ambient sounds' audio maps do not exist.
//
// Main thread only.
#pragma once

#include "game/player/player.h"

namespace Thaumarchs
{
class DummyObject : public Player
{
public:
   typedef Player Parent;
   DECLARE_CONOBJECT(DummyObject);

   // Most a dummy moves in one tick: 150 units a second.
   static constexpr F32 MaxStep = 4.8f;
   static constexpr F32 TicksPerSecond = 31.25f;

   explicit DummyObject(bool clientOnly = false);
   bool assignDataBlock(GameBaseData* dataBlock) override;
   void simulateTick(const MoveRecord* move) override;
   void advanceFrame(F32 seconds) override;
   // The shape is never submitted for drawing.
   bool prepareRender(SceneState*, U32, U32, bool) override { return false; }

   void setTargetPoint(const Point3F& point) { mTargetPoint = point; }
   const Point3F& getTargetPoint() const { return mTargetPoint; }
   F32 getGroundHeight() const { return mGroundHeight; }

private:
   // The ground at (x, y), raised to the flight floor; false when neither
   // the terrain nor a ray finds ground.
   bool findGround(F32 x, F32 y, F32* height) const;

   Point3F mTargetPoint{0.0f, 0.0f, 0.0f};
   F32 mGroundHeight = 260.0f;
};
} // namespace Thaumarchs
