// PathCamera: a camera that travels along a spline through a sliding window
// of at most 20 knots, which scripts feed at either end. It moves at the
// speed the knots carry, forwards or backwards, may stop at a target
// position, and calls its datablock's "onNode" (camera id, knot number) on
// the server each time it passes a knot. Positions along the path are
// absolute: the spline's parameter plus knotBase, the absolute index of
// the window's first knot.
//
// Ghost update after the shape object's part (bits, in order):
//   1 state bits -> 3 pathState
//   1 position   -> F32 pathPosition
//   1 target     -> 1 targetSet [F32 pathTarget]
//   1 window     -> S32 knotBase, S32 knotCount (0..20), per knot F32 x3
//                   position, F32 x4 orientation, F32 speed, 2 type,
//                   1 path kind
//   1 the receiving connection controls the camera and this is no first
//     update
// A knot count outside 0..20 or a value that is not finite is a packet
// error. The position, target and state bits all include the window bit,
// so any change sends all four sections.
//
// Script callbacks may delete the camera: the tick checks after "onNode".
// Main thread only.
#pragma once

#include "game/camera/cameraSpline.h"
#include "game/shapeBase/shapeBase.h"

class PathCameraData : public ShapeBaseData
{
public:
   typedef ShapeBaseData Parent;
   DECLARE_CONOBJECT(PathCameraData);
};

class PathCamera : public ShapeBase
{
public:
   typedef ShapeBase Parent;
   DECLARE_CONOBJECT(PathCamera);

   enum State : S32
   {
      Forward = 0,
      Backward = 1,
      Stop = 2,
   };
   static constexpr U32 StateBits = 3;
   static constexpr S32 MaxKnots = 20;
   static constexpr U32 WindowMask = 1u << 22;
   static constexpr U32 PositionMask = WindowMask | 1u;
   static constexpr U32 TargetMask = WindowMask | 2u;
   static constexpr U32 StateMask = WindowMask | 3u;
   static constexpr S32 TickMs = 32;

   PathCamera();

   bool onAdd() override;
   void onRemove() override;
   bool assignDataBlock(GameBaseData* dataBlock) override;
   void setControllingConnection(NetConnection* connection) override;
   void getCameraTransform(F32* position, MatrixF* out) override;
   void simulateTick(const MoveRecord* move) override;
   void blendTick(F32 fraction) override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;

   // The camera takes ownership of the knots.
   void pushBack(CameraSpline::Knot* knot);
   void pushFront(CameraSpline::Knot* knot);
   void popFront();
   void setPathPosition(F32 position);
   void setTarget(F32 position);
   void setState(State state);
   void reset(F32 speed);
   // The transform at an absolute path position.
   void interpolateMatrix(F32 position, MatrixF* out);

   S32 getKnotBase() const { return mKnotBase; }
   S32 getKnotCount() const { return mKnotCount; }
   F32 getPathPosition() const { return mPathPosition; }
   S32 getState() const { return mState; }
   bool isTargetSet() const { return mTargetSet; }
   F32 getTarget() const { return mTarget; }
   CameraSpline& getSpline() { return mSpline; }

private:
   // Moves along the path by ms; false when "onNode" deleted the camera.
   bool advancePosition(S32 ms);

   F32 mBlendParam = 0.0f;
   F32 mBlendParamDelta = 0.0f;
   CameraSpline mSpline;
   S32 mKnotBase = 0;
   S32 mKnotCount = 0;
   F32 mPathPosition = 0.0f;
   S32 mState = Forward;
   F32 mTarget = 0.0f;
   bool mTargetSet = false;
   bool mInScene = false;
};
