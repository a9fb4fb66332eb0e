// The cameras (game/camera/): Camera, the free or orbiting viewpoint a
// connection controls, and PathCamera, which travels along a CameraSpline
// that scripts feed knot by knot. Both are shape objects owned by their
// simulation group; a path camera owns its spline and the spline owns its
// knots. Main thread only. A newcomer starts here, then pathCamera.h.
//
// Camera: a controllable viewpoint without a shape, a game connection's
// control or camera object. Driven by moves it flies (speed
// $Camera::movementSpeed, doubled while trigger 0 or 1 is held) or orbits
// an object (mode 3) or a point (mode 4) at a distance a ray keeps clear of
// obstacles. Its controlling client gets its whole state as control data;
// other clients get its position and orientation in the ghost update:
//
//   ghost update after GameBase's (bits, lowest first):
//     1 the receiving connection controls it (not the first update): then
//       nothing more
//     1 moved: F32 x, y, z, F32 pitch, F32 yaw
//   control data:
//     F32 x, y, z (also the stream's pack origin), F32 pitch, F32 yaw;
//     3 mode (0..4); in modes 3 and 4: F32 min, max, current distance;
//     mode 3: 1 observing its own object, 12 the orbited ghost's index;
//     mode 4: the point as a packed point (scale 0.01)
//
// A camera is not ghosted to everybody: a connection that takes it as its
// control or camera object makes it ghostable, so that it reaches that
// client. Main thread only.
#pragma once

#include "game/shapeBase/shapeBase.h"

class CameraData : public ShapeBaseData
{
public:
   typedef ShapeBaseData Parent;
   DECLARE_CONOBJECT(CameraData);
};

class Camera : public ShapeBase
{
public:
   typedef ShapeBase Parent;
   DECLARE_CONOBJECT(Camera);
   static void registerFields();

   enum Mode : S32
   {
      FlyMode = 2,
      OrbitObjectMode = 3,
      OrbitPointMode = 4,
   };
   static constexpr U32 MoveMask = 1u << 22;
   static constexpr F32 PitchLimit = 1.5706f;
   static constexpr F32 TickSeconds = 0.032f;
   static constexpr U32 OrbitRayMask = 57500;
   static constexpr F32 CameraRadius = 0.05f;
   static constexpr F32 OrbitPointScale = 0.01f;

   Camera();
   bool onAdd() override;
   void onRemove() override;
   void onObjectDeleted(SimObject* object) override;
   bool assignDataBlock(GameBaseData* dataBlock) override;

   // Turns about z by rotation.z and then about x by rotation.x, at position.
   void setPosition(const Point3F& position, const Point3F& rotation);
   // Any matrix: pitch and yaw from its forward column.
   void setTransform(const MatrixF& transform) override;
   void setFlyMode();
   void setOrbitMode(GameBase* object, const Point3F& position, const Point3F& axis, F32 angle,
                     F32 minDistance, F32 maxDistance, F32 currentDistance, bool observingOwnObject);
   // Moves the matrix's translation back along its forward column by the
   // fraction of the orbit distances, stopping short of what a ray hits.
   void validateEyePoint(F32 fraction, MatrixF* matrix);

   void simulateTick(const MoveRecord* move) override;
   void blendTick(F32 fraction) override;
   void setControllingConnection(NetConnection* connection) override;

   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   void writeControlData(NetConnection* connection, BitStream* stream) override;
   void readControlData(NetConnection* connection, BitStream* stream) override;

   // An observed object may lend its view.
   void getCameraTransform(F32* position, MatrixF* out) override;
   F32 getCameraFov() override;
   F32 getDefaultCameraFov() override;
   void setCameraFov(F32 fov) override;
   bool isValidCameraFov(F32 fov) override;
   F32 getDamageFlash() const override;
   F32 getWhiteOut() const override;

   S32 getMode() const { return mMode; }
   const Point3F& getRotation() const { return mRot; }
   const Point3F& getOrbitPoint() const { return mOrbitPoint; }
   GameBase* getOrbitObject() const { return mOrbitObject; }

private:
   void dropOrbitObject();
   void watchOrbitObject(GameBase* object);
   // Mode 3: the orbited object's eye (a shape) or box centre.
   void refreshOrbitPoint();
   // The orbited shape when it lends its view, else null.
   ShapeBase* observedShape() const;

   Point3F mRot{0.0f, 0.0f, 0.0f};
   Point3F mBlendPos{0.0f, 0.0f, 100.0f};
   Point3F mBlendRot{0.0f, 0.0f, 0.0f};
   Point3F mBlendPosDelta{0.0f, 0.0f, 0.0f};
   Point3F mBlendRotDelta{0.0f, 0.0f, 0.0f};
   GameBase* mOrbitObject = nullptr; // watched by delete notification
   F32 mMinOrbitDistance = 0.0f;
   F32 mMaxOrbitDistance = 0.0f;
   F32 mCurOrbitDistance = 0.0f;
   Point3F mOrbitPoint{0.0f, 0.0f, 0.0f};
   bool mObservingOwnObject = false;
   S32 mMode = FlyMode;
};
