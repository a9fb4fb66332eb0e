// Thaumarchs::DummyObject: the invisible player-based object that the
// advanced camera follows. Each 32 ms tick it glides toward its target point
// (only x and y count) by at most 4.8 units and keeps to the ground, never
// below the mission area's flight floor. It is never drawn. A client-only
// dummy (the lobby's island view) counts as a ghost and is scoped by no
// connection.
//
// While the script function showAudioMap has selected an ambient sound whose
// audio map is loaded, the dummy draws that map on the ground around itself:
// a 32 x 32 grid of points 4 units apart, each cell two triangles (5766
// vertices), grey by the map's factor under each point, 90 % opaque,
// blended over the scene.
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
   // The shape is never submitted for drawing; the shown audio map is.
   bool prepareRender(SceneState* state, U32 stateKey, U32 startZone,
                      bool modifyBaseState) override;
   using Parent::renderObject;
   void renderObject(SceneState* state, RenderInst* inst) override;

   // The audio map's grid: GridPoints x GridPoints points GridSpacing apart.
   static constexpr U32 GridPoints = 32;
   static constexpr F32 GridSpacing = 4.0f;
   static constexpr U32 AudioMapVertices = (GridPoints - 1) * (GridPoints - 1) * 6;

   void setTargetPoint(const Point3F& point) { mTargetPoint = point; }
   const Point3F& getTargetPoint() const { return mTargetPoint; }
   F32 getGroundHeight() const { return mGroundHeight; }

private:
   // The ground at (x, y), raised to the flight floor; false when neither
   // the terrain nor a ray finds ground.
   bool findGround(F32 x, F32 y, F32* height) const;
   // The grid point (i, j) on the ground under it (0.5 above a terrain hit).
   Point3F gridPoint(U32 i, U32 j) const;

   Point3F mTargetPoint{0.0f, 0.0f, 0.0f};
   F32 mGroundHeight = 260.0f;
};
} // namespace Thaumarchs
