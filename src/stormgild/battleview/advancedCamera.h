// AdvancedCamera: the battle's camera (the control object of the connection
// to the battle's host) and the lobby island view's camera. It follows a
// player object, usually a Thaumarchs::DummyObject, in one of six modes:
// track (stays at its stored position, turning to the player), god view,
// third person, third person with a target, orbit (azimuth, declination
// and zoom from the "$advCamera::" inputs, with damped velocities) and
// static. On a client it moves the dummy with the player's moves and, while
// the match runs, with the mouse at the screen's edges; it keeps 10 units
// above the ground and applies the camera effects (shakes) every frame.
//
// AdvancedCameraData after ShapeBaseData's form: the 18 floats of
// lookAtOffset, thirdPersonOffset, godViewOffset, maxTerrainDiff,
// orbitOffset, orbitMinMaxZoom, orbitMinMaxDeclination, damping (raw).
//
// Control data after ShapeBase's (bits, lowest first): F32 x, y, z of the
// camera (the pack origin); F32 x, y, z of the stored position; the
// look-at, third-person, god-view and orbit offsets (3 F32 each); F32 zoom
// min, max, declination min, max; 3 mode; 1 follow terrain; 1 vertical
// freedom; for the player and the target object: 1 ghosted, then 12 ghost
// index.
//
// The camera is not ghostable; a client-only one is made for views outside
// a battle. Main thread only.
#pragma once

#include "game/shapeBase/shapeBase.h"
#include "math/mPoint.h"
#include "math/mRect.h"

#include "terrain/terrData.h"

class AdvancedCameraData : public ShapeBaseData
{
public:
   typedef ShapeBaseData Parent;
   DECLARE_CONOBJECT(AdvancedCameraData);
   static void registerFields();
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   Point3F lookAtOffset{0.0f, 0.0f, 2.0f};
   Point3F thirdPersonOffset{0.0f, -2.0f, 2.0f};
   Point3F godViewOffset{0.0f, -10.0f, 10.0f};
   F32 maxTerrainDiff = 2.0f;
   Point3F orbitOffset{0.0f, 0.0f, 5.0f};
   Point2F orbitMinMaxZoom{1.0f, 1000.0f};
   Point2F orbitMinMaxDeclination{10.0f, 100.0f};
   F32 damping = 0.25f;
};

class AdvancedCamera : public ShapeBase
{
public:
   typedef ShapeBase Parent;
   DECLARE_CONOBJECT(AdvancedCamera);

   enum Mode : S32
   {
      TrackMode = 0,
      GodViewMode = 1,
      ThirdPersonMode = 2,
      ThirdPersonTargetMode = 3,
      OrbitMode = 4,
      StaticMode = 5,
   };
   static constexpr U32 ModeBits = 3;
   static constexpr U32 GhostIndexBits = 12;
   // Above the ground the camera keeps at least this.
   static constexpr F32 GroundClearance = 10.0f;
   // A move to a position ends once closer than this.
   static constexpr F32 ArriveDistance = 10.0f;

   explicit AdvancedCamera(bool clientOnly = false);
   bool onAdd() override;
   void onRemove() override;
   void onObjectDeleted(SimObject* object) override;
   void onEditorEnter() override;
   void onEditorLeave() override;
   bool assignDataBlock(GameBaseData* dataBlock) override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   void simulateTick(const MoveRecord* move) override;
   void advanceFrame(F32 seconds) override;
   void writeControlData(NetConnection* connection, BitStream* stream) override;
   void readControlData(NetConnection* connection, BitStream* stream) override;
   void getCameraTransform(F32* position, MatrixF* out) override;
   F32 getDamageFlash() const override;
   F32 getWhiteOut() const override;

   // --- followed objects and modes -------------------------------------------------------
   void setPlayerObject(GameBase* object);
   void setTargetObject(GameBase* object);
   GameBase* getPlayerObject() const { return mPlayerObject; }
   GameBase* getTargetObject() const { return mTargetObject; }
   // False (with its error) when the mode needs an object that is missing;
   // the mode is then kept.
   bool setMode(S32 mode);
   S32 getMode() const { return mMode; }
   void setFollowTerrain(bool on) { mFollowTerrain = on; }
   void setVerticalFreedom(bool on) { mVerticalFreedom = on; }

   // --- placing ------------------------------------------------------------------------------
   // The followed object's render transform applied to the look-at offset;
   // false in static mode or without the followed object.
   bool getLookAtPoint(Point3F* point) const;
   // Orientation toward the look-at point (or the stored rotation) at
   // position.
   void applyPosition(const Point3F& position);
   // Places a DummyObject player object at the point's x and y, held in the
   // mission area; its target point does not change.
   void setTargetPosition(const Point3F& point);
   // Glides the player object toward (x, y) at speed (see simulateTick).
   void moveToPosition(const Point3F& point, F32 speed);
   bool isMovingToPosition() const { return mMovingToPosition; }
   // The ground rectangle in view, world aligned.
   RectF getViewRect() const;
   bool isInCameraView(const Point3F& point) const;
   F32 getGroundHeight(F32 x, F32 y) const;
   // The wanted position of this frame's mode, before ground and terrain.
   Point3F getWantedPosition() const;

   // --- orbit inputs ---------------------------------------------------------------------------
   // The frame's share of the "$advCamera::" inputs, with damping.
   void updateInputs(F32 seconds);
   F32 getAzimuth() const { return mAzimuth; }
   F32 getDeclination() const { return mDeclination; }
   F32 getZoom() const { return mZoom; }

   Point3F mCameraPosition{0.0f, 0.0f, 0.0f};
   // x pitch, z yaw; radians.
   Point3F mCameraRotation{0.0f, 0.0f, 0.0f};
   Point3F mGodViewOffset{0.0f, -10.0f, 10.0f};
   Point3F mThirdPersonOffset{0.0f, -2.0f, 2.0f};
   Point3F mLookAtOffset{0.0f, 0.0f, 2.0f};
   Point3F mOrbitOffset{0.0f, 0.0f, 5.0f};
   Point2F mZoomRange{1.0f, 1000.0f};
   Point2F mDeclinationRange{10.0f, 100.0f};

private:
   void watch(SimObjectPtr<GameBase>& slot, GameBase* object);
   // The screen-edge scrolling of the tick.
   void scrollAtScreenEdges();
   // p's height brought toward the third-person height over the ground.
   void followTerrain(Point3F* position) const;

   SimObjectPtr<GameBase> mPlayerObject;
   SimObjectPtr<GameBase> mTargetObject;
   SimObjectPtr<AdvancedCameraData> mCameraData; // null once a script deleted it
   S32 mMode = ThirdPersonMode;
   bool mFollowTerrain = false;
   bool mVerticalFreedom = false;
   bool mWasGhostable = false;
   F32 mDamping = 0.6f;
   F32 mMaxTerrainDiff = 2.0f;
   F32 mZoom = 55.0f;
   F32 mDeclination = 0.0f;
   F32 mAzimuth = 0.0f;
   F32 mYawVelocity = 0.0f;
   F32 mPitchVelocity = 0.0f;
   F32 mZoomVelocity = 0.0f;
   bool mMovingToPosition = false;
   Point3F mMoveTarget{0.0f, 0.0f, 0.0f};
   F32 mMoveSpeed = 0.0f;
   SimObjectPtr<TerrainBlock> mTerrain;
};
