// AdvancedCamera: modes, orbit inputs, the frame and tick steps, control data
// and script methods.
#include "stormgild/battleview/advancedCamera.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "game/fx/cameraFXMgr.h"
#include "game/objects/missionArea.h"
#include "game/connection/moveRecord.h"
#include "game/player/player.h"
#include "gui/core/guiCanvas.h"
#include "math/mMathFn.h"
#include "math/mathTypes.h"
#include "math/mathUtils.h"
#include "platform/platformString.h"
#include "sim/net/netConnection.h"
#include "stormgild/battleview/dummyObject.h"
#include "stormgild/battleview/groundHeight.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/match/match.h"
#include "terrain/terrData.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

// Keeps a battle view camera placed and aimed, and on client ticks steers the object it follows.
// The frame step takes script variables into the orbit angles and zoom, picks a position for the
// current mode, keeps it above the ground, then turns the camera to its look-at point. The tick
// step turns a move into a target point for the DummyObject held as the player object. Control
// data carries mode, offsets, limits and followed objects in one fixed order that writer and
// reader share. Followed objects must be set before a mode that needs them.
IMPLEMENT_CO_DATABLOCK_V1(AdvancedCameraData);
IMPLEMENT_CO_NETOBJECT_V1(AdvancedCamera);

using Thaumarchs::DummyObject;

namespace
{
constexpr F32 Pi = 3.14159265f;
constexpr F32 TwoPi = 2.0f * Pi;
constexpr F32 Radian = Pi / 180.0f;
// A follow-terrain ray looks this far down, against terrain, interiors
// and statics.
constexpr F32 FollowRayBottom = -20000.0f;
constexpr U32 FollowRayMask = 0x8c;

// A missing coupling or match counts as not running, and the tick step then skips scrolling and
// steering.
bool matchRunning()
{
   auto* coupling = Thaumarchs::GameServer::ServerCoupling::findInstance();
   auto* match = coupling ? coupling->getMatch() : nullptr;
   return match && match->mState == Thaumarchs::GameServer::Match::Running;
}

// A script variable's number, or nothing when it is empty.
bool readInput(const char* name, F32* value)
{
   const char* text = Con::getVariable(name);
   if (!text || !*text)
      return false;
   *value = F32(std::atof(text));
   // Text that is no number comes out of atof as 0 and still counts as input. Infinity and NaN are
   // refused, but *value is already overwritten by then, so callers may use it only when the
   // answer is true.
   return std::isfinite(*value);
}

// Measured from the +y axis toward +x, since x goes first into atan2, and moved into 0 to 2 pi.
// (1, 0) gives pi / 2; (-1, 0) gives -pi / 2, which becomes 3 pi / 2.
F32 angleOf(F32 x, F32 y)
{
   F32 angle = std::atan2(x, y);
   return angle < 0.0f ? angle + TwoPi : angle;
}

const char* formatPoint(const Point3F& point)
{
   char* buffer = Con::getReturnBuffer(96);
   std::snprintf(buffer, 96, "%f %f %f", point.x, point.y, point.z);
   return buffer;
}

Point3F parsePoint(const char* text)
{
   // Numbers missing from the text stay 0: "5 6" gives (5, 6, 0).
   Point3F point(0.0f, 0.0f, 0.0f);
   std::sscanf(text, "%f %f %f", &point.x, &point.y, &point.z);
   return point;
}
} // namespace

// --- datablock ----------------------------------------------------------------------------------

void AdvancedCameraData::registerFields()
{
   Parent::registerFields();
   addField("lookAtOffset", TypePoint3F, Offset(lookAtOffset, AdvancedCameraData));
   addField("thirdPersonOffset", TypePoint3F, Offset(thirdPersonOffset, AdvancedCameraData));
   addField("godViewOffset", TypePoint3F, Offset(godViewOffset, AdvancedCameraData));
   addField("maxTerrainDiff", TypeF32, Offset(maxTerrainDiff, AdvancedCameraData));
   addField("orbitOffset", TypePoint3F, Offset(orbitOffset, AdvancedCameraData));
   addField("orbitMinMaxZoom", TypePoint2F, Offset(orbitMinMaxZoom, AdvancedCameraData));
   // The limits hold the minimum in x and the maximum in y. They are in degrees, unlike the
   // camera's own declination, which is kept in radians.
   addField("orbitMinMaxDeclination", TypePoint2F,
            Offset(orbitMinMaxDeclination, AdvancedCameraData));
   addField("damping", TypeF32, Offset(damping, AdvancedCameraData));
}

void AdvancedCameraData::packData(BitStream* stream)
{
   Parent::packData(stream);
   // Eighteen floats in a fixed order. unpackData must list the same fields in the same order, or
   // each value after the difference lands in the wrong field.
   for (F32 value :
        {lookAtOffset.x, lookAtOffset.y, lookAtOffset.z, thirdPersonOffset.x, thirdPersonOffset.y,
         thirdPersonOffset.z, godViewOffset.x, godViewOffset.y, godViewOffset.z, maxTerrainDiff,
         orbitOffset.x, orbitOffset.y, orbitOffset.z, orbitMinMaxZoom.x, orbitMinMaxZoom.y,
         orbitMinMaxDeclination.x, orbitMinMaxDeclination.y, damping})
      stream->write(value);
}

void AdvancedCameraData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   for (F32* field : {&lookAtOffset.x, &lookAtOffset.y, &lookAtOffset.z, &thirdPersonOffset.x,
                      &thirdPersonOffset.y, &thirdPersonOffset.z, &godViewOffset.x,
                      &godViewOffset.y, &godViewOffset.z, &maxTerrainDiff, &orbitOffset.x,
                      &orbitOffset.y, &orbitOffset.z, &orbitMinMaxZoom.x, &orbitMinMaxZoom.y,
                      &orbitMinMaxDeclination.x, &orbitMinMaxDeclination.y, &damping})
      BattleGround::readFinite(stream, *field);
}

// --- life ---------------------------------------------------------------------------------------

AdvancedCamera::AdvancedCamera(bool clientOnly)
{
   mTypeMask |= CameraObjectType;
   // The camera is ghosted only while the editor is open: onEditorEnter sets this flag again and
   // onEditorLeave clears it.
   mNetFlags &= ~Ghostable;
   const S32 pitch = Con::getIntVariable("$pref::camera::pitch");
   // An unset preference reads as 0, so 0 stands for the default of 55 degrees here, kept as about
   // 0.96 radians.
   mDeclination = F32(pitch == 0 ? 55 : pitch) * Radian;
   // 270 degrees: the cosine is 0 and the sine -1, so an orbit starts on the -y side of the
   // followed object.
   mAzimuth = 3.0f * Pi / 2.0f;
   if (clientOnly)
      makeClientOnly();
}

bool AdvancedCamera::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // The values are copied so that script and control data can change one camera without touching
   // the datablock that others may share. A camera without a datablock keeps its members as they
   // are.
   if (mCameraData)
   {
      mGodViewOffset = mCameraData->godViewOffset;
      mThirdPersonOffset = mCameraData->thirdPersonOffset;
      mLookAtOffset = mCameraData->lookAtOffset;
      mOrbitOffset = mCameraData->orbitOffset;
      mZoomRange = mCameraData->orbitMinMaxZoom;
      mDeclinationRange = mCameraData->orbitMinMaxDeclination;
      mDamping = mCameraData->damping;
      mMaxTerrainDiff = mCameraData->maxTerrainDiff;
   }
   // The box reaches one scale to each side of the origin. It must be set before resetWorldBox,
   // which works from it, and both come before the object enters the scene.
   mObjBox.minExtents = -mObjScale;
   mObjBox.maxExtents = mObjScale;
   resetWorldBox();
   addToScene();
   // Looked up once, here. When it is null, getGroundHeight casts a ray instead.
   mTerrain = BattleGround::sideTerrain(isGhost());
   return true;
}

void AdvancedCamera::onRemove()
{
   removeFromScene();
   Parent::onRemove();
}

void AdvancedCamera::onObjectDeleted(SimObject* object)
{
   // Clearing through watch also moves the tick order to the followed object that remains. Both
   // slots are tested because one object may fill both.
   if (object == mPlayerObject.getObject())
      watch(mPlayerObject, nullptr);
   if (object == mTargetObject.getObject())
      watch(mTargetObject, nullptr);
   Parent::onObjectDeleted(object);
}

void AdvancedCamera::onEditorEnter()
{
   Parent::onEditorEnter();
   mNetFlags |= Ghostable;
}

void AdvancedCamera::onEditorLeave()
{
   Parent::onEditorLeave();
   mNetFlags &= ~Ghostable;
}

bool AdvancedCamera::assignDataBlock(GameBaseData* dataBlock)
{
   // A datablock of another type is refused before the parent sees it, and mCameraData changes
   // only once the parent has accepted it.
   auto* data = dynamic_cast<AdvancedCameraData*>(dataBlock);
   if (!data || !Parent::assignDataBlock(dataBlock))
      return false;
   mCameraData = data;
   return true;
}

U32 AdvancedCamera::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   // Goes to GameBase by name instead of through Parent. unpackUpdate must call the same class, or
   // the reader would expect bits that were never written.
   return GameBase::packUpdate(connection, mask, stream);
}

void AdvancedCamera::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   GameBase::unpackUpdate(connection, stream);
}

void AdvancedCamera::getCameraTransform(F32*, MatrixF* out)
{
   getEyeTransform(out);
}

F32 AdvancedCamera::getDamageFlash() const
{
   // On the server side the flash of the followed shape is passed on, so the viewer sees what the
   // player object suffers. A ghost, or a camera following nothing with a shape, answers with its
   // own value. getWhiteOut works the same way.
   auto* shape = dynamic_cast<ShapeBase*>(mPlayerObject.getObject());
   return !isGhost() && shape ? shape->getDamageFlash() : Parent::getDamageFlash();
}

F32 AdvancedCamera::getWhiteOut() const
{
   auto* shape = dynamic_cast<ShapeBase*>(mPlayerObject.getObject());
   return !isGhost() && shape ? shape->getWhiteOut() : Parent::getWhiteOut();
}

// --- followed objects and modes
// ---------------------------------------------------------------------

void AdvancedCamera::watch(SimObjectPtr<GameBase>& slot, GameBase* object)
{
   // The notice is cleared while the slot still names the old object; after the assignment there
   // would be nothing left to clear it from.
   if (slot)
   {
      clearNotify(slot);
      clearTickAfter();
   }
   slot = object;
   if (object)
   {
      // The delete notice is what brings onObjectDeleted here, so the slot is emptied in time.
      // Ticking after the object lets the camera see where it has moved in the same tick.
      deleteNotify(object);
      setTickAfter(object);
   }
   // The engine keeps one object to tick after: the player object first.
   else if (mPlayerObject)
      setTickAfter(mPlayerObject);
   else if (mTargetObject)
      setTickAfter(mTargetObject);
}

void AdvancedCamera::setPlayerObject(GameBase* object)
{
   watch(mPlayerObject, object);
}

void AdvancedCamera::setTargetObject(GameBase* object)
{
   watch(mTargetObject, object);
   // watch has just placed the camera after the target; the player object takes that single place
   // back.
   if (mPlayerObject)
      setTickAfter(mPlayerObject);
}

bool AdvancedCamera::setMode(S32 mode)
{
   if (mode < TrackMode || mode > StaticMode)
      return false;
   // Tested before the general player test so that the message names both objects. A refused mode
   // leaves the current one in force.
   if (mode == ThirdPersonTargetMode && (!mPlayerObject || !mTargetObject))
   {
      Con::errorf("AdvancedCamera: missing player and target object prior to changing mode");
      return false;
   }
   // The test holds only at the moment of the change: an object cleared later does not alter the
   // mode, so the placing code checks for null again.
   if (mode != StaticMode && !mPlayerObject)
   {
      Con::errorf("AdvancedCamera: missing player object prior to changing mode");
      return false;
   }
   mMode = mode;
   return true;
}

// --- placing
// ------------------------------------------------------------------------------------------

bool AdvancedCamera::getLookAtPoint(Point3F* point) const
{
   // Each false answer leaves *point untouched, and getViewRect relies on that to keep its centre
   // at the origin.
   if (mMode == StaticMode)
      return false;
   GameBase* followed =
       mMode == ThirdPersonTargetMode ? mTargetObject.getObject() : mPlayerObject.getObject();
   if (!followed)
      return false;
   // The offset is in the followed object's own frame, so the look-at point turns with it.
   followed->getRenderTransform().mulPoint(mLookAtOffset, *point);
   return true;
}

void AdvancedCamera::applyPosition(const Point3F& position)
{
   MatrixF orientation;
   Point3F lookAt;
   // getLookAtPoint has to run before the length test, which reads the point it fills in. The
   // length test keeps a zero vector out of normalize. If any part fails, the camera keeps its
   // last rotation.
   if (dynamic_cast<ShapeBase*>(mPlayerObject.getObject()) && getLookAtPoint(&lookAt) &&
       (lookAt - position).lenSquared() > 0.0f)
   {
      Point3F dir = lookAt - position;
      dir.normalize();
      // The angles are stored so that a later call without a look-at point can rebuild the same
      // view. Looking down gives a positive x: a direction of (0, 0.6, -0.8) yields z = 0 and x =
      // 0.93, about 53 degrees.
      mCameraRotation.z = angleOf(dir.x, dir.y);
      mCameraRotation.x = -std::atan2(dir.z, std::sqrt(dir.x * dir.x + dir.y * dir.y));
      matrixFromDirection(orientation, dir);
   }
   else
   {
      // Yaw first, then pitch within the yawed frame, which leaves the view without roll. The
      // other order would tilt the horizon.
      orientation = MatrixF(EulerF(0.0f, 0.0f, mCameraRotation.z));
      orientation.mul(MatrixF(EulerF(mCameraRotation.x, 0.0f, 0.0f)));
   }
   orientation.setPosition(position);
   SceneObject::setTransform(orientation);
}

F32 AdvancedCamera::getGroundHeight(F32 x, F32 y) const
{
   // Where no ground is found the answer is 0, so a caller cannot tell this from ground at height
   // 0.
   F32 height = 0.0f;
   if (mTerrain)
      return BattleGround::terrainHeightAt(mTerrain, x, y, &height) ? height : 0.0f;
   return BattleGround::rayHeightAt(isGhost(), x, y, 1000.0f, -1000.0f,
                                    BattleGround::TerrainRayMask, &height)
              ? height
              : 0.0f;
}

Point3F AdvancedCamera::getWantedPosition() const
{
   Point3F wanted(0.0f, 0.0f, 0.0f);
   GameBase* player = mPlayerObject;
   switch (mMode)
   {
   case TrackMode:
   case StaticMode:
      // Both modes hold the position last given by script or control data.
      return mCameraPosition;
   case GodViewMode:
      // The offset is added along the world axes, so turning the player object does not swing the
      // camera. Without a player object the answer is the origin.
      if (player)
         wanted = player->getRenderPosition() + mGodViewOffset;
      return wanted;
   case ThirdPersonMode:
      if (!player)
         return wanted;
      if (auto* walker = dynamic_cast<Player*>(player); walker && mVerticalFreedom)
      {
         // Only the y offset swings with the pitch of the head. The height is added afterwards
         // along world z, so it does not change as the head tilts.
         MatrixF turned = player->getRenderTransform();
         turned.mul(MatrixF(EulerF(walker->getHeadRotation().x, 0.0f, 0.0f)));
         turned.mulPoint(Point3F(0.0f, mThirdPersonOffset.y, 0.0f), wanted);
         wanted.z += mThirdPersonOffset.z;
      }
      else
         player->getRenderTransform().mulPoint(mThirdPersonOffset, wanted);
      return wanted;
   case ThirdPersonTargetMode:
   {
      if (!player || !mTargetObject)
         return wanted;
      MatrixF frame = player->getRenderTransform();
      Point3F forward = mTargetObject->getPosition() - player->getPosition();
      // Column 1 is the forward axis. Pointing it at the target puts the camera in line with both
      // objects. When they stand at the same point there is no direction, and the player object's
      // own forward axis stays.
      if (forward.lenSquared() > 0.0f)
      {
         forward.normalize();
         frame.setColumn(1, forward);
      }
      frame.mulPoint(mThirdPersonOffset, wanted);
      return wanted;
   }
   case OrbitMode:
      if (!player)
         return wanted;
      player->getRenderTransform().mulPoint(mOrbitOffset, wanted);
      // Declination is measured from straight up: 0 is overhead, 90 degrees is level. With 55
      // degrees, azimuth 270 and zoom 10 the camera stands about 8.2 toward -y and 5.7 above the
      // orbit point.
      wanted += Point3F(std::sin(mDeclination) * std::cos(mAzimuth) * mZoom,
                        std::sin(mAzimuth) * std::sin(mDeclination) * mZoom,
                        std::cos(mDeclination) * mZoom);
      return wanted;
   default:
      Con::errorf("process tick with no mode");
      return wanted;
   }
}

// The rise toward the third-person height over the ground, at most
// maxTerrainDiff from the wanted height.
void AdvancedCamera::followTerrain(Point3F* position) const
{
   F32 ground = 0.0f;
   if (!BattleGround::rayHeightAt(true, position->x, position->y, position->z, FollowRayBottom,
                                  FollowRayMask, &ground))
      return;
   // With a third-person height of 5 and the camera 3 above the ground, the rise is 2; a
   // maxTerrainDiff of 1.5 limits it to 1.5. Too high a camera gives a negative rise and is
   // lowered. std::clamp needs maxTerrainDiff to be 0 or more.
   const F32 rise = mThirdPersonOffset.z - (position->z - ground);
   if (std::fabs(rise) < 0.2f)
      return;
   position->z += std::clamp(rise, -mMaxTerrainDiff, mMaxTerrainDiff);
}

void AdvancedCamera::setTargetPosition(const Point3F& point)
{
   auto* dummy = dynamic_cast<DummyObject*>(mPlayerObject.getObject());
   if (!dummy)
      return;
   const Point2F held = BattleGround::insideMissionArea(point.x, point.y);
   dummy->setPosition(Point3F(held.x, held.y, point.z));
}

void AdvancedCamera::moveToPosition(const Point3F& point, F32 speed)
{
   // Only records the order; simulateTick makes the steps, on a ghost while the match runs. A
   // second call replaces the first. The height is dropped because the movement is level.
   mMovingToPosition = true;
   mMoveTarget.set(point.x, point.y, 0.0f);
   mMoveSpeed = speed;
}

RectF AdvancedCamera::getViewRect() const
{
   Point3F centre(0.0f, 0.0f, 0.0f);
   if (mPlayerObject)
      centre = mPlayerObject->getPosition();
   else
      getLookAtPoint(&centre);
   // The field of view's sine is taken of its value as kept (degrees).
   const F32 halfWidth = mZoom * 0.2f * std::sin(const_cast<AdvancedCamera*>(this)->getCameraFov());
   F32 sine = std::sin(mCameraRotation.x);
   // A level view would divide by zero below. With 0.001 instead, a half width of 2 gives a half
   // depth of 500, while a sine of 0.5 gives 1.
   if (sine == 0.0f)
      sine = 0.001f;
   const F32 halfDepth = halfWidth / sine * 0.25f;
   return RectF(centre.x - halfWidth, centre.y - halfDepth, 2.0f * halfWidth, 2.0f * halfDepth);
}

bool AdvancedCamera::isInCameraView(const Point3F& point) const
{
   return BattleGround::inGroundRect(getViewRect(), point);
}

// --- frames and ticks
// -------------------------------------------------------------------------------------

void AdvancedCamera::updateInputs(F32 seconds)
{
   F32 value = 0.0f;
   if (readInput("$advCamera::azimuth", &value))
      mAzimuth = value * Radian;
   if (readInput("$advCamera::declination", &value))
      mDeclination = value * Radian;
   if (readInput("$advCamera::zoomDistance", &value))
      mZoom = value;
   const bool locked = Con::getBoolVariable("$pref::camera::locked");
   // Comes after the script's declination so that the lock wins over it.
   if (locked)
      mDeclination = F32(Con::getIntVariable("$pref::camera::pitch")) * Radian;
   // The minimum is applied last, so it wins if the two limits are ever crossed.
   mZoom = std::max(std::min(mZoom, mZoomRange.y), mZoomRange.x);
   // Emptied so that each value is taken once. Left in place, it would overwrite the movement
   // below on every frame.
   for (const char* name :
        {"$advCamera::azimuth", "$advCamera::declination", "$advCamera::zoomDistance"})
      Con::setVariable(name, "");

   auto input = [](const char* name)
   {
      const F32 value = Con::getFloatVariable(name);
      return std::isfinite(value) ? value : 0.0f;
   };
   // Inputs add to a velocity that outlives the frame and fades through the damping below. Scaling
   // by the frame time keeps the push independent of the frame rate.
   mYawVelocity += seconds * input("$advCamera::Yaw");
   mPitchVelocity += seconds * input("$advCamera::Pitch");
   mZoomVelocity += seconds * input("$advCamera::Zoom");
   for (const char* name : {"$advCamera::Yaw", "$advCamera::Pitch", "$advCamera::Zoom"})
      Con::setVariable(name, "0");

   if (!locked)
   {
      const F32 degrees = mDeclination / Radian + mPitchVelocity;
      // Only the limit in the direction of movement applies. With a range of 10 to 80 and a
      // declination of 85 set by script, a velocity of -1 gives 84, while +1 gives 80.
      if (mPitchVelocity < 0.0f)
         mDeclination = std::max(degrees, mDeclinationRange.x) * Radian;
      else if (mPitchVelocity > 0.0f)
         mDeclination = std::min(degrees, mDeclinationRange.y) * Radian;
   }
   if (mYawVelocity > 0.0f)
   {
      F32 degrees = mAzimuth / Radian + mYawVelocity;
      // Wraps by one turn: 359 + 2 becomes 1.
      if (degrees >= 360.0f)
         degrees -= 360.0f;
      mAzimuth = degrees * Radian;
   }
   else if (mYawVelocity < 0.0f)
   {
      F32 degrees = mAzimuth / Radian + mYawVelocity;
      if (degrees <= 0.0f)
         degrees += 360.0f;
      mAzimuth = degrees * Radian;
   }
   if (mZoomVelocity < 0.0f)
      mZoom = std::max(mZoom + mZoomVelocity, mZoomRange.x);
   else if (mZoomVelocity > 0.0f)
      mZoom = std::min(mZoom + mZoomVelocity, mZoomRange.y);
   // The exponent makes the fading independent of the frame rate. With a damping of 0.5, one frame
   // of 0.1 seconds halves the velocity, and two of 0.05 seconds multiply it by 0.707 twice, which
   // is also a half.
   const F32 damping = std::pow(mDamping, 10.0f * seconds);
   mYawVelocity *= damping;
   mPitchVelocity *= damping;
   mZoomVelocity *= damping;
}

void AdvancedCamera::advanceFrame(F32 seconds)
{
   // The parent's step may delete the camera; this pointer then turns null, and no member may be
   // touched afterwards.
   SimObjectPtr<AdvancedCamera> self(this);
   Parent::advanceFrame(seconds);
   if (!self)
      return;
   updateInputs(seconds);
   Point3F wanted = getWantedPosition();
   if (mFollowTerrain && mPlayerObject)
      followTerrain(&wanted);
   // Runs after followTerrain, which can lower the camera. The position is raised to
   // GroundClearance above the ground if it is nearer than that; track mode keeps its position as
   // given.
   if (mMode != TrackMode && mPlayerObject)
   {
      const F32 ground = getGroundHeight(wanted.x, wanted.y);
      if (ground >= wanted.z - GroundClearance)
         wanted.z = ground + GroundClearance;
   }
   applyPosition(wanted);
   // The shake goes on top of the finished transform. applyPosition builds that anew each frame,
   // so the shake does not add up.
   if (isGhost())
   {
      gCameraFXList.update(seconds);
      MatrixF shaken = getTransform();
      shaken.mul(gCameraFXList.getTransform());
      SceneObject::setTransform(shaken);
   }
}

void AdvancedCamera::scrollAtScreenEdges()
{
   bool left = false, right = false, forward = false, backward = false;
   if (Canvas)
   {
      const Point2F cursor = Canvas->getCursorPos();
      const Point2I extent = Canvas->getExtent();
      // The outer two pixels count as the edge: in a canvas 800 wide, left is below 2 and right
      // above 798. Without a canvas all four stay false, which tells the script to stop scrolling.
      left = cursor.x < 2.0f;
      right = !left && cursor.x > F32(extent.x - 2);
      forward = cursor.y < 2.0f;
      backward = !forward && cursor.y > F32(extent.y - 2);
   }
   SimObjectPtr<AdvancedCamera> self(this);
   // Script code can delete the camera, so self is tested after each call that has more work
   // behind it.
   Con::evaluatef("moveLeftMouse( %d ); moveRightMouse( %d ); moveForwardMouse( %d ); "
                  "moveBackwardMouse( %d );",
                  left, right, forward, backward);
   if (!self)
      return;
   Con::evaluate("moveEvaluate();");
   if (!self)
      return;
   // The edges form a bit mask of 1, 2, 4 and 8; the top left corner gives 1 + 4 = 5.
   Con::evaluatef("PlayGui.overrideMouseCursor( %d );",
                  S32(left) + 2 * right + 4 * forward + 8 * backward);
}

void AdvancedCamera::simulateTick(const MoveRecord* move)
{
   SimObjectPtr<AdvancedCamera> self(this);
   if (isGhost() && matchRunning())
   {
      scrollAtScreenEdges();
      if (!self)
         return;
      GameBase* player = mPlayerObject;
      if (move)
      {
         const Point2F m(move->x, move->y);
         Point2F s = m * 16.0f;
         if (!Con::getBoolVariable("Pref::Input::LockCameraMove"))
         {
            // Turns the step from the camera's view into world axes. The yaw runs from +y toward
            // +x, against the usual sense, hence the minus. At a yaw of 90 degrees, a step of (0,
            // 16) becomes (16, 0).
            const F32 c = std::cos(-mCameraRotation.z), n = std::sin(-mCameraRotation.z);
            s = Point2F(c * s.x - n * s.y, n * s.x + c * s.y);
         }
         const Point3F at = player ? player->getPosition() : Point3F(0.0f, 0.0f, 0.0f);
         const Point2F to = BattleGround::insideMissionArea(at.x + m.x + s.x, at.y + m.y + s.y);
         if (to.x != 0.0f || to.y != 0.0f)
         {
            if (auto* dummy = dynamic_cast<DummyObject*>(player))
               dummy->setTargetPoint(Point3F(to.x, to.y, at.z));
         }
         else if (player)
            player->setVelocity(Point3F(0.0f, 0.0f, 0.0f));
      }
      else if (player)
         player->setVelocity(Point3F(0.0f, 0.0f, 0.0f));

      if (mMovingToPosition && mPlayerObject)
      {
         // The step's length is mMoveSpeed * (distance + ArriveDistance), so the speed acts as a
         // share of the way per tick: the movement slows near the target but does not die out
         // before it arrives.
         const Point3F at = mPlayerObject->getPosition();
         Point3F d(mMoveTarget.x - at.x, mMoveTarget.y - at.y, 0.0f);
         const F32 distance = d.len();
         // At the target itself there is no direction to step in.
         if (distance > 0.0f)
            setTargetPosition(at + d * (mMoveSpeed / distance) * (distance + ArriveDistance));
         // The distance is the one from before this tick's step, so that step is still made when
         // the order ends.
         if (distance < ArriveDistance)
            mMovingToPosition = false;
      }
   }
   Parent::simulateTick(move);
}

// --- control data
// -------------------------------------------------------------------------------------------

void AdvancedCamera::writeControlData(NetConnection* connection, BitStream* stream)
{
   Parent::writeControlData(connection, stream);
   const Point3F position = getPosition();
   // Points packed after this may be relative to the origin, so the reader sets the same one
   // before it reads on.
   stream->setPackOrigin(position);
   for (F32 value :
        {position.x,          position.y,           position.z,           mCameraPosition.x,
         mCameraPosition.y,   mCameraPosition.z,    mLookAtOffset.x,      mLookAtOffset.y,
         mLookAtOffset.z,     mThirdPersonOffset.x, mThirdPersonOffset.y, mThirdPersonOffset.z,
         mGodViewOffset.x,    mGodViewOffset.y,     mGodViewOffset.z,     mOrbitOffset.x,
         mOrbitOffset.y,      mOrbitOffset.z,       mZoomRange.x,         mZoomRange.y,
         mDeclinationRange.x, mDeclinationRange.y})
      stream->write(value);
   stream->writeInt(mMode, ModeBits);
   stream->writeFlag(mFollowTerrain);
   stream->writeFlag(mVerticalFreedom);
   for (GameBase* object : {mPlayerObject.getObject(), mTargetObject.getObject()})
   {
      // An object without a ghost on this connection is sent as none, and the reader then clears
      // its slot.
      const S32 index = object && connection ? connection->getGhostIndex(object) : -1;
      if (stream->writeFlag(index >= 0))
         stream->writeInt(index, GhostIndexBits);
   }
}

void AdvancedCamera::readControlData(NetConnection* connection, BitStream* stream)
{
   Parent::readControlData(connection, stream);
   Point3F position;
   // The position serves only as the pack origin here. It is not applied to the camera, which the
   // next frame places by its mode.
   for (U32 i = 0; i < 3; ++i)
      stream->read(&position[i]);
   if (std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(position.z))
      stream->setPackOrigin(position);
   for (F32* field :
        {&mCameraPosition.x, &mCameraPosition.y, &mCameraPosition.z, &mLookAtOffset.x,
         &mLookAtOffset.y, &mLookAtOffset.z, &mThirdPersonOffset.x, &mThirdPersonOffset.y,
         &mThirdPersonOffset.z, &mGodViewOffset.x, &mGodViewOffset.y, &mGodViewOffset.z,
         &mOrbitOffset.x, &mOrbitOffset.y, &mOrbitOffset.z, &mZoomRange.x, &mZoomRange.y,
         &mDeclinationRange.x, &mDeclinationRange.y})
      BattleGround::readFinite(stream, *field);
   const S32 mode = S32(stream->readInt(ModeBits));
   // 6 and 7 are no mode: the one held stays.
   if (mode <= StaticMode)
      mMode = mode;
   mFollowTerrain = stream->readFlag();
   mVerticalFreedom = stream->readFlag();
   GameBase* objects[2] = {nullptr, nullptr};
   for (GameBase*& object : objects)
      if (stream->readFlag())
      {
         const S32 index = S32(stream->readInt(GhostIndexBits));
         object = connection ? dynamic_cast<GameBase*>(connection->resolveGhost(index)) : nullptr;
      }
   // Only a change goes through watch, so an unchanged object keeps its notice and tick order.
   if (objects[0] != mPlayerObject.getObject())
      setPlayerObject(objects[0]);
   if (objects[1] != mTargetObject.getObject())
      setTargetObject(objects[1]);
}

// --- script methods
// -----------------------------------------------------------------------------------------

namespace
{
GameBase* findGameBase(const char* text)
{
   // An object that exists but is no GameBase is reported as not found too.
   GameBase* object = dynamic_cast<GameBase*>(Sim::findObject(text));
   if (!object)
      Con::errorf("Object not found");
   return object;
}
} // namespace

ConsoleMethod(AdvancedCamera, setPlayerObject, bool, 3, 3, "(object)")
{
   // The first script argument is argv[2], after the method name and the object, and the counts of
   // 3 include those two. A failed search leaves the followed object as it was.
   GameBase* found = findGameBase(argv[2]);
   if (found)
      object->setPlayerObject(found);
   return found != nullptr;
}

ConsoleMethod(AdvancedCamera, setTargetObject, bool, 3, 3, "(object)")
{
   GameBase* found = findGameBase(argv[2]);
   if (found)
      object->setTargetObject(found);
   return found != nullptr;
}

ConsoleMethod(AdvancedCamera, clearPlayerObject, bool, 2, 2, "()")
{
   // The mode stays as it is; a mode that follows the player object then places the camera from
   // the origin.
   object->setPlayerObject(nullptr);
   return true;
}

ConsoleMethod(AdvancedCamera, clearTargetObject, bool, 2, 2, "()")
{
   object->setTargetObject(nullptr);
   return true;
}

// The mode setters answer true even when they refuse.
#define ADVANCED_CAMERA_MODE(name, mode)                                                           \
   ConsoleMethod(AdvancedCamera, name, bool, 2, 2, "()")                                           \
   {                                                                                               \
      object->setMode(AdvancedCamera::mode);                                                       \
      return true;                                                                                 \
   }
// Script learns of a refusal only from the console error, so the followed objects have to be set
// before these calls.
ADVANCED_CAMERA_MODE(setTrackMode, TrackMode)
ADVANCED_CAMERA_MODE(setGodViewMode, GodViewMode)
ADVANCED_CAMERA_MODE(setThirdPersonMode, ThirdPersonMode)
ADVANCED_CAMERA_MODE(setThirdPersonTargetMode, ThirdPersonTargetMode)
ADVANCED_CAMERA_MODE(setOrbitMode, OrbitMode)
ADVANCED_CAMERA_MODE(setStaticMode, StaticMode)
#undef ADVANCED_CAMERA_MODE

ConsoleMethod(AdvancedCamera, setFollowTerrainMode, bool, 3, 3, "(on)")
{
   object->setFollowTerrain(strToBool(argv[2]));
   return true;
}

ConsoleMethod(AdvancedCamera, setVerticalFreedomMode, bool, 3, 3, "(on)")
{
   object->setVerticalFreedom(strToBool(argv[2]));
   return true;
}

// Each use makes a setter and a getter for one member. A new value replaces the one copied from
// the datablock and goes out with the control data.
#define ADVANCED_CAMERA_OFFSET(setter, getter, member)                                             \
   ConsoleMethod(AdvancedCamera, setter, void, 3, 3, "(\"x y z\")")                                \
   {                                                                                               \
      object->member = parsePoint(argv[2]);                                                        \
   }                                                                                               \
   ConsoleMethod(AdvancedCamera, getter, const char*, 2, 2, "()")                                  \
   {                                                                                               \
      return formatPoint(object->member);                                                          \
   }
ADVANCED_CAMERA_OFFSET(setLookAtOffset, getLookAtOffset, mLookAtOffset)
ADVANCED_CAMERA_OFFSET(setThirdPersonOffset, getThirdPersonOffset, mThirdPersonOffset)
ADVANCED_CAMERA_OFFSET(setGodViewOffset, getGodViewOffset, mGodViewOffset)
ADVANCED_CAMERA_OFFSET(setOrbitOffset, getOrbitOffset, mOrbitOffset)
#undef ADVANCED_CAMERA_OFFSET

ConsoleMethod(AdvancedCamera, setOrbitMinMaxZoom, void, 3, 3, "(\"min max\")")
{
   // A number missing from the text leaves its limit unchanged: "5" sets only the minimum. The
   // zoom is brought into the new range by the next frame's updateInputs.
   std::sscanf(argv[2], "%f %f", &object->mZoomRange.x, &object->mZoomRange.y);
}

ConsoleMethod(AdvancedCamera, setOrbitMinMaxDeclination, void, 3, 3, "(\"min max\")")
{
   // In degrees. The camera does not move at once; the limits act when a pitch velocity next
   // changes the declination.
   std::sscanf(argv[2], "%f %f", &object->mDeclinationRange.x, &object->mDeclinationRange.y);
}

ConsoleMethod(AdvancedCamera, getDummyObject, S32, 2, 2, "()")
{
   return object->getPlayerObject() ? S32(object->getPlayerObject()->getId()) : -1;
}

ConsoleMethod(AdvancedCamera, getDummyPosition, const char*, 2, 2, "()")
{
   return formatPoint(object->getPlayerObject() ? object->getPlayerObject()->getPosition()
                                                : Point3F(0.0f, 0.0f, 0.0f));
}

ConsoleMethod(AdvancedCamera, setDummyPosition, void, 3, 3, "(\"x y z\")")
{
   // Moves the dummy there at once, held inside the mission area, whereas moveDummy only hands it
   // a target point.
   object->setTargetPosition(parsePoint(argv[2]));
}

ConsoleMethod(AdvancedCamera, moveDummy, void, 3, 3, "(\"x y z\")")
{
   if (auto* dummy = dynamic_cast<DummyObject*>(object->getPlayerObject()))
      dummy->setTargetPoint(parsePoint(argv[2]));
}

ConsoleMethod(AdvancedCamera, moveToPosition, void, 4, 4, "(\"x y z\", speed)")
{
   object->moveToPosition(parsePoint(argv[2]), F32(std::atof(argv[3])));
}

ConsoleMethod(AdvancedCamera, setCameraPosition, void, 3, 3, "(\"x y z\")")
{
   object->mCameraPosition = parsePoint(argv[2]);
   // Applied at once so that a script reading the position next gets the new one. Modes other than
   // track and static place the camera elsewhere again on the next frame.
   object->applyPosition(object->mCameraPosition);
}

ConsoleMethod(AdvancedCamera, getCameraPosition, const char*, 2, 2, "()")
{
   const Point3F position = object->getPosition();
   char* buffer = Con::getReturnBuffer(128);
   // After the comma come the rotations about x and z in radians; the 0 between them stands for
   // the missing roll.
   std::snprintf(buffer, 128, "%f %f %f, %f 0 %f", position.x, position.y, position.z,
                 object->mCameraRotation.x, object->mCameraRotation.z);
   return buffer;
}

ConsoleMethod(AdvancedCamera, isInCameraView, bool, 3, 3, "(\"x y z\")")
{
   return object->isInCameraView(parsePoint(argv[2]));
}
