// The battle view folder (stormgild/battleview/): the battle's cameras.
// RTSCamera hovers over the terrain and is steered by moves and scripts;
// ThaumCamera (thaumCamera.h) orbits a point of the ground; AdvancedCamera
// (advancedCamera.h) follows a player object, usually a DummyObject
// (dummyObject.h), and applies camera shakes (cameraShake.h). A newcomer
// starts here.
//
// RTSCamera: the strategy camera. It hovers mCurrentHeight above the terrain
// at (mPosX, mPosY), looks down at a pitch and turns about the vertical by a
// yaw (rotation Rz(yaw) * Rx(pitch)). Height, pitch and yaw step toward their
// targets every 32 ms tick (movementSpeed * 0.032 and 2 degrees) and are
// smoothed between ticks; moves slide it over the ground, turned by its yaw.
// Its own state travels in RTSCameraUpdate, not in the ghost update (which is
// GameBase's only).
//
// RTSCameraData after ShapeBaseData's form: F32 movementSpeed, pitchAngle,
// maxHeight, minHeight, orbitStep (raw). angleStep, minAngle and maxAngle stay
// at their defaults on a client.
//
// RTSCameraUpdate (bits, lowest first): 1 index valid (else nothing more);
// 13 ghost index; the transform (BitStream::writeTransform); 1 the sender
// ghosts the camera (the host); 1 height present, F32; 1 pitch present, F32
// degrees; 1 yaw present, F32 degrees. A host applies a client's update only
// to that client's own control object, and no update with a value that is
// not finite is applied anywhere.
//
// Main thread only.
#pragma once

#include "core/bitStream.h"
#include "game/shapeBase/shapeBase.h"
#include "sim/net/netEvent.h"

#include <optional>

#include "terrain/terrData.h"

class RTSCameraData : public ShapeBaseData
{
public:
   typedef ShapeBaseData Parent;
   DECLARE_CONOBJECT(RTSCameraData);
   static void registerFields();
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   F32 movementSpeed = 40.0f;
   F32 pitchAngle = 90.0f;
   F32 maxHeight = 1000.0f;
   F32 minHeight = 5.0f;
   F32 orbitStep = 10.0f;
   F32 angleStep = 5.0f;
   F32 maxAngle = 90.0f;
   F32 minAngle = 20.0f;
};

class RTSCamera : public ShapeBase
{
public:
   typedef ShapeBase Parent;
   DECLARE_CONOBJECT(RTSCamera);

   static constexpr F32 TickSeconds = 0.032f;
   // 2 degrees a tick for pitch and yaw.
   static constexpr F32 AngleStep = 0.0349066f;
   static constexpr F32 TwoPi = 6.2831855f;

   RTSCamera();
   bool onAdd() override;
   void onRemove() override;
   bool assignDataBlock(GameBaseData* dataBlock) override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   void simulateTick(const MoveRecord* move) override;
   void blendTick(F32 fraction) override;
   void writeControlData(NetConnection*, BitStream*) override {}
   void readControlData(NetConnection*, BitStream*) override {}
   void getCameraTransform(F32* position, MatrixF* out) override;

   RTSCameraData* getCameraData() const { return mCameraData; }

   // Target pitch in degrees, held to the datablock's minAngle..maxAngle.
   // Not deferred: the current pitch takes it at once. send: an update
   // with the unclamped value goes to the controlling connection.
   void setPitch(F32 degrees, bool send, bool deferred);
   // Target yaw in degrees; a target beyond one turn takes a turn off the
   // target, current and previous yaw together.
   void setYaw(F32 degrees, bool send, bool deferred);
   void setOrbitDistance(F32 distance, bool send);
   void sendHeightUpdate();
   // 0 without terrain.
   using SceneObject::getTerrainHeight;
   F32 getTerrainHeight(F32 x, F32 y) const;
   // Stands back from (x, y) along the forward axis by the look-at
   // distance, so that (x, y) is the point the camera looks at (the middle
   // of the view); no smoothing. A client tells its host.
   void placeAt(F32 x, F32 y);
   // The ground point the camera looks at: position + forward * (h / sin).
   Point3F getLookAtPoint() const;
   // h / sin(pitch): from the camera along its forward axis to that point.
   F32 getLookAtDistance() const;
   // x0, y0, width, depth of the world-aligned ground rectangle in view.
   RectF getGroundViewRect();
   bool isInCameraView(const Point3F& point);

   // An update received: transform and the present values (all finite).
   void applyUpdate(const MatrixF& transform, std::optional<F32> height, std::optional<F32> pitch,
                    std::optional<F32> yaw);

   // Radians.
   F32 getPitch() const { return mPitch; }
   F32 getCurrentPitch() const { return mCurrentPitch; }
   F32 getPrevPitch() const { return mPrevPitch; }
   F32 getYaw() const { return mYaw; }
   F32 getCurrentYaw() const { return mCurrentYaw; }
   F32 getPrevYaw() const { return mPrevYaw; }
   F32 getOrbitDistance() const { return mOrbitDistance; }
   F32 getCurrentHeight() const { return mCurrentHeight; }
   Point2F getGroundPosition() const { return Point2F(mPosX, mPosY); }

protected:
   // Rotation Rz(yaw) * Rx(pitch) at (x, y, terrain + height).
   void placeTransform(F32 pitch, F32 yaw, F32 x, F32 y, F32 height);
   // Steps 2 to 5 of the tick: previous values, then height, pitch and yaw
   // toward their targets.
   void stepTowardTargets();
   // The move's step turned by minus the current yaw.
   Point2F moveStep(const MoveRecord& move) const;
   // On a client: the host follows with an update without values.
   void sendPlacementToServer();
   // With a controlling connection and a container: the container update.
   void updateContainerIfControlled();
   // Queues an update on the controlling connection, or warns.
   void sendUpdate(std::optional<F32> height, std::optional<F32> pitch, std::optional<F32> yaw,
                   const char* warning);

   SimObjectPtr<RTSCameraData> mCameraData; // null once a script deleted it
   F32 mPrevHeight = 100.0f;
   F32 mCurrentHeight = 100.0f;
   F32 mOrbitDistance = 100.0f;
   F32 mPosX = 0.0f, mPosY = 0.0f;
   F32 mPrevPosX = 0.0f, mPrevPosY = 0.0f;
   F32 mPitch = 1.5707964f;
   F32 mCurrentPitch = 1.5707964f;
   F32 mPrevPitch = 1.5707964f;
   F32 mYaw = 0.0f;
   F32 mCurrentYaw = 0.0f;
   F32 mPrevYaw = 0.0f;
   SimObjectPtr<TerrainBlock> mTerrain;
};

class RTSCameraUpdate : public NetEvent
{
public:
   typedef NetEvent Parent;
   DECLARE_CONOBJECT(RTSCameraUpdate);
   static constexpr U32 IndexBits = 13;

   RTSCameraUpdate() = default;
   // The camera's index on connection: the host's ghost index there, or a
   // client ghost's own index.
   RTSCameraUpdate(RTSCamera* camera, NetConnection* connection, std::optional<F32> height = {},
                   std::optional<F32> pitch = {}, std::optional<F32> yaw = {});
   void pack(NetConnection* connection, BitStream* stream) override;
   void unpack(NetConnection* connection, BitStream* stream) override;
   void onReceived(NetConnection* connection) override;

   S32 mIndex = -1;
   MatrixF mTransform;
   bool mFromGhostingSide = false;
   std::optional<F32> mHeight, mPitch, mYaw;
};
