// RTSCamera, its datablock, its update event and its script methods.
#include "stormgild/battleview/rtsCamera.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "game/connection/gameConnection.h"
#include "game/connection/moveRecord.h"
#include "math/mMathFn.h"
#include "sim/net/netConnection.h"
#include "stormgild/battleview/groundHeight.h"
#include "terrain/terrData.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// Holds a camera at a height above the terrain and moves, raises and tilts it smoothly. Scripts
// set targets for orbit distance, pitch and yaw; a tick keeps the previous values, steps the
// current ones toward the targets and adds the player's move, and blendTick shows a state between
// previous and current. Host and client exchange RTSCameraUpdate events: the host's carry the
// transform with the changed target, the ghost's carry the transform after a move or a placement.
// A received event has to pass the checks in onReceived before applyUpdate changes the camera.
IMPLEMENT_CO_DATABLOCK_V1(RTSCameraData);
IMPLEMENT_CO_NETOBJECT_V1(RTSCamera);
IMPLEMENT_CO_NETEVENT_V1(RTSCameraUpdate);

namespace
{
constexpr F32 DegreesPerRadian = 180.0f / 3.14159265f;

F32 toDegrees(F32 radians)
{
   return radians * DegreesPerRadian;
}

F32 toRadians(F32 degrees)
{
   return degrees / DegreesPerRadian;
}

// value moved toward target by at most step.
F32 stepToward(F32 value, F32 target, F32 step)
{
   if (value < target)
      return std::min(value + step, target);
   if (value > target)
      return std::max(value - step, target);
   return value;
}

// The smoothed value between ticks: from prev toward current by the part
// of one tick's step that has passed; prev catches up once it would pass.
F32 blendToward(F32& prev, F32 current, F32 step, F32 fraction)
{
   const F32 sign = current > prev ? 1.0f : -1.0f;
   const F32 shown = prev + (1.0f - fraction) * sign * step;
   if ((sign > 0.0f && shown >= current) || (sign < 0.0f && shown <= current))
   {
      prev = current;
      return current;
   }
   return shown;
}

bool finiteMatrix(const MatrixF& matrix)
{
   for (U32 i = 0; i < 16; ++i)
      if (!std::isfinite(matrix[i]))
         return false;
   return true;
}

} // namespace

// --- datablock ---------------------------------------------------------------------------------

void RTSCameraData::registerFields()
{
   Parent::registerFields();
   addField("movementSpeed", TypeF32, Offset(movementSpeed, RTSCameraData));
   addField("pitchAngle", TypeF32, Offset(pitchAngle, RTSCameraData));
   addField("maxHeight", TypeF32, Offset(maxHeight, RTSCameraData));
   addField("minHeight", TypeF32, Offset(minHeight, RTSCameraData));
   addField("orbitStep", TypeF32, Offset(orbitStep, RTSCameraData));
   addField("angleStep", TypeF32, Offset(angleStep, RTSCameraData));
   addField("maxAngle", TypeF32, Offset(maxAngle, RTSCameraData));
   addField("minAngle", TypeF32, Offset(minAngle, RTSCameraData));
}

// The order of this list is the wire format: unpackData reads the same fields in the same order,
// so a change here needs the same change there.
void RTSCameraData::packData(BitStream* stream)
{
   Parent::packData(stream);
   for (F32 value : {movementSpeed, pitchAngle, maxHeight, minHeight, orbitStep})
      stream->write(value);
}

void RTSCameraData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   for (F32* field : {&movementSpeed, &pitchAngle, &maxHeight, &minHeight, &orbitStep})
      BattleGround::readFinite(stream, *field);
}

// --- life --------------------------------------------------------------------------------------

RTSCamera::RTSCamera()
{
   mTypeMask |= CameraObjectType;
   mNetFlags |= Ghostable;
}

// The box is set from the scale before resetWorldBox derives the world box from it, and both come
// before the object enters the scene.
bool RTSCamera::onAdd()
{
   if (!Parent::onAdd())
      return false;
   mObjBox.minExtents = -mObjScale;
   mObjBox.maxExtents = mObjScale;
   resetWorldBox();
   addToScene();
   mTerrain = BattleGround::sideTerrain(isGhost());
   const Point3F position = getPosition();
   // Ticks place the camera from mPosX and mPosY, not from its transform, so both are seeded from
   // the starting position; otherwise the first tick would move it elsewhere. Equal previous
   // values mean there is no movement to blend yet.
   mPosX = mPrevPosX = position.x;
   mPosY = mPrevPosY = position.y;
   return true;
}

void RTSCamera::onRemove()
{
   removeFromScene();
   Parent::onRemove();
}

// A datablock of another type is refused before the parent takes it. mCameraData has to be set
// before setPitch, which reads its angle limits from there; the pitch applies at once and is not
// sent.
bool RTSCamera::assignDataBlock(GameBaseData* dataBlock)
{
   auto* data = dynamic_cast<RTSCameraData*>(dataBlock);
   if (!data || !Parent::assignDataBlock(dataBlock))
      return false;
   mCameraData = data;
   setPitch(data->pitchAngle, false, false);
   return true;
}

// This class adds nothing of its own to the ghost update; its placement and targets travel as
// RTSCameraUpdate events.
U32 RTSCamera::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   return GameBase::packUpdate(connection, mask, stream);
}

void RTSCamera::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   GameBase::unpackUpdate(connection, stream);
}

void RTSCamera::getCameraTransform(F32*, MatrixF* out)
{
   getEyeTransform(out);
}

// --- placing -----------------------------------------------------------------------------------

F32 RTSCamera::getTerrainHeight(F32 x, F32 y) const
{
   F32 height = 0.0f;
   return BattleGround::terrainHeightAt(mTerrain, x, y, &height) ? height : 0.0f;
}

// Yaw comes first and pitch is multiplied onto it, so the camera tilts about its own turned side
// axis and never rolls. height is above the ground: with terrain at 12 and height 30 the camera
// stands at z = 42.
void RTSCamera::placeTransform(F32 pitch, F32 yaw, F32 x, F32 y, F32 height)
{
   MatrixF transform(EulerF(0.0f, 0.0f, yaw));
   transform.mul(MatrixF(EulerF(pitch, 0.0f, 0.0f)));
   transform.setPosition(Point3F(x, y, getTerrainHeight(x, y) + height));
   setTransform(transform);
}

// Takes degrees, stores radians. Deferred calls change only the target and leave the turning to
// the ticks; others also set the current pitch and place the camera immediately. The event carries
// the unclamped degrees, and applyUpdate clamps them again on the other side.
void RTSCamera::setPitch(F32 degrees, bool send, bool deferred)
{
   const F32 low = mCameraData ? mCameraData->minAngle : 20.0f;
   const F32 high = mCameraData ? mCameraData->maxAngle : 90.0f;
   mPitch = toRadians(std::clamp(degrees, low, high));
   if (!deferred)
   {
      mCurrentPitch = mPitch;
      placeTransform(mCurrentPitch, mCurrentYaw, getPosition().x, getPosition().y, mCurrentHeight);
   }
   if (send)
      sendUpdate({}, degrees, {}, "This camera's not in control of anything!");
}

void RTSCamera::setYaw(F32 degrees, bool send, bool deferred)
{
   mYaw = toRadians(degrees);
   // A target yaw beyond one turn either way takes whole turns off the
   // target, current and previous yaw together, so the camera does not
   // spin back the long way (the remainder, not a loop: a huge value would
   // never shrink by single turns).
   if (std::isfinite(mYaw) && std::fabs(mYaw) > TwoPi)
   {
      // For a target of 363 degrees with the camera at 358, one turn is taken off: the target
      // becomes 3 and the current yaw -2, so 5 degrees remain to turn as before.
      const F32 wrapped = std::fmod(mYaw, TwoPi);
      const F32 turns = mYaw - wrapped;
      mYaw = wrapped;
      mCurrentYaw -= turns;
      mPrevYaw -= turns;
      // If more than two turns still separate current and target, stepping there would spin the
      // camera for a long time, so all three yaws jump to the target. The negated comparison also
      // catches a NaN.
      if (!(std::fabs(mCurrentYaw - mYaw) <= 2.0f * TwoPi))
         mCurrentYaw = mPrevYaw = mYaw;
   }
   if (!deferred)
   {
      mCurrentYaw = mYaw;
      placeTransform(mCurrentPitch, mCurrentYaw, getPosition().x, getPosition().y, mCurrentHeight);
   }
   if (send)
      sendUpdate({}, {}, degrees, "This camera\xB4s not in control of anything!");
}

// Changes only the target; stepTowardTargets brings mCurrentHeight to it over the following ticks.
void RTSCamera::setOrbitDistance(F32 distance, bool send)
{
   mOrbitDistance = distance;
   if (send)
      sendHeightUpdate();
}

void RTSCamera::sendHeightUpdate()
{
   sendUpdate(mOrbitDistance, {}, {}, "This camera's not in control of anything!");
}

// Without a controlling connection there is nobody to tell: a warning is printed, but the target
// the caller has already set stays. The event also copies the camera's present transform, so the
// receiver is placed there as well.
void RTSCamera::sendUpdate(std::optional<F32> height, std::optional<F32> pitch,
                           std::optional<F32> yaw, const char* warning)
{
   NetConnection* connection = getControllingConnection();
   if (!connection)
   {
      Con::warnf("%s", warning);
      return;
   }
   connection->queueEvent(new RTSCameraUpdate(this, connection, height, pitch, yaw));
}

// Does nothing on the host's own camera. The event copies the transform when it is constructed, so
// callers must set the transform before calling this.
void RTSCamera::sendPlacementToServer()
{
   if (!isGhost())
      return;
   if (auto* server = GameConnection::getConnectionToServer())
      server->queueEvent(new RTSCameraUpdate(this, server));
}

void RTSCamera::placeAt(F32 x, F32 y)
{
   // Standing back by the orbit distance alone would leave (x, y) short of
   // the look-at point, low in the view (under the combat display's panel
   // at a shallow pitch). The distance is the one the camera settles at (its
   // height and pitch still step toward a newly set orbit distance and
   // pitch), so the place does not depend on how far those steps have come.
   const Point3F forward = getTransform().getColumn(1);
   // The height is the side opposite the pitch angle, so the distance along the view is height /
   // sin(pitch). For orbit distance 30 and a settled pitch of 30 degrees that is 60, about 52 of
   // it horizontal. The substitute sine keeps a level view from dividing by zero.
   F32 sine = std::sin(mPitch);
   if (std::fabs(sine) < 0.000001f)
      sine = 0.001f;
   const F32 distance = mOrbitDistance / sine;
   const F32 placedX = x - forward.x * distance;
   const F32 placedY = y - forward.y * distance;
   MatrixF transform = getTransform();
   transform.setPosition(
       Point3F(placedX, placedY, getTerrainHeight(placedX, placedY) + mCurrentHeight));
   setTransform(transform);
   // Previous and current position are set together, so blendTick does not glide from the old
   // place to the new one.
   mPosX = mPrevPosX = placedX;
   mPosY = mPrevPosY = placedY;
   sendPlacementToServer();
}

// Uses the current height and pitch, not the targets, so the result follows the camera while it is
// still moving: height 20 at 30 degrees gives 40.
F32 RTSCamera::getLookAtDistance() const
{
   F32 sine = std::sin(mCurrentPitch);
   if (std::fabs(sine) < 0.000001f)
      sine = 0.001f;
   return mCurrentHeight / sine;
}

Point3F RTSCamera::getLookAtPoint() const
{
   return getPosition() + getTransform().getColumn(1) * getLookAtDistance();
}

// The field of view is kept in degrees; its sine is taken of the angle.
RectF RTSCamera::getGroundViewRect()
{
   F32 sine = std::sin(mCurrentPitch);
   if (std::fabs(sine) < 0.000001f)
      sine = 0.001f;
   const Point3F focus = getLookAtPoint();
   const F32 halfWidth = mCurrentHeight * std::sin(toRadians(getCameraFov()));
   const F32 halfDepth = halfWidth / sine * 0.75f;
   return RectF(focus.x - halfWidth, focus.y - halfDepth, 2.0f * halfWidth, 2.0f * halfDepth);
}

bool RTSCamera::isInCameraView(const Point3F& point)
{
   return BattleGround::inGroundRect(getGroundViewRect(), point);
}

// --- ticks -------------------------------------------------------------------------------------

void RTSCamera::stepTowardTargets()
{
   mPrevYaw = mCurrentYaw;
   mPrevHeight = mCurrentHeight;
   mPrevPosX = mPosX;
   mPrevPosY = mPosY;
   mPrevPitch = mCurrentPitch;
   const F32 speed = mCameraData ? mCameraData->movementSpeed : 40.0f;
   mCurrentHeight = stepToward(mCurrentHeight, mOrbitDistance, speed * TickSeconds);
   mCurrentPitch = stepToward(mCurrentPitch, mPitch, AngleStep);
   mCurrentYaw = stepToward(mCurrentYaw, mYaw, AngleStep);
}

// Turns the move from the camera's axes into the world's, so forward follows the view. At yaw 90
// degrees c is 0 and s is -1, and a pure forward step (0, dy) becomes (dy, 0), along world x.
Point2F RTSCamera::moveStep(const MoveRecord& move) const
{
   const F32 speed = mCameraData ? mCameraData->movementSpeed : 40.0f;
   const F32 dx = move.x * speed * TickSeconds;
   const F32 dy = move.y * speed * TickSeconds;
   const F32 c = std::cos(-mCurrentYaw), s = std::sin(-mCurrentYaw);
   return Point2F(c * dx - s * dy, s * dx + c * dy);
}

void RTSCamera::simulateTick(const MoveRecord* move)
{
   Parent::simulateTick(move);
   stepTowardTargets();
   // Places the camera at the position, pitch and yaw from before this tick's step; the frames
   // that follow blend on from there. The height is already the new one.
   placeTransform(mPrevPitch, mPrevYaw, mPosX, mPosY, mCurrentHeight);
   if (move)
   {
      const Point2F step = moveStep(*move);
      mPosX += step.x;
      mPosY += step.y;
      // The transform sent is the one placed above, which does not yet contain this tick's step.
      sendPlacementToServer();
   }
   updateContainerIfControlled();
}

void RTSCamera::updateContainerIfControlled()
{
   if (getControllingConnection() && getContainer())
      updateContainer();
}

// Runs between ticks with the part of the tick that remains: at 0.75 a quarter of the position
// step is shown. Ground height is looked up at the blended x and y, so the camera follows the
// terrain between ticks as well.
void RTSCamera::blendTick(F32 fraction)
{
   if (fraction == 0.0f)
      return;
   bool changed = false;
   Point3F position = getPosition();
   const F32 dx = mPosX - mPrevPosX, dy = mPosY - mPrevPosY;
   // Steps of 0.1 units or less are not blended; the position then stays where the transform has
   // it.
   if (dx * dx + dy * dy > 0.01f)
   {
      position.x = mPrevPosX + dx * (1.0f - fraction);
      position.y = mPrevPosY + dy * (1.0f - fraction);
      changed = true;
   }
   F32 height = mCurrentHeight;
   if (mCurrentHeight != mPrevHeight)
   {
      const F32 speed = mCameraData ? mCameraData->movementSpeed : 40.0f;
      height = blendToward(mPrevHeight, mCurrentHeight, speed * TickSeconds, fraction);
      changed = true;
   }
   // Pitch and yaw are shown together, each from its own smoothing.
   F32 pitch = mPrevPitch, yaw = mPrevYaw;
   bool turned = false;
   if (mCurrentPitch != mPrevPitch)
   {
      pitch = blendToward(mPrevPitch, mCurrentPitch, AngleStep, fraction);
      turned = true;
   }
   if (mCurrentYaw != mPrevYaw)
   {
      yaw = blendToward(mPrevYaw, mCurrentYaw, AngleStep, fraction);
      turned = true;
   }
   if (!changed && !turned)
      return;
   // The rotation is rebuilt from the angles only when one of them changed; otherwise the existing
   // one is kept and just the position replaced.
   MatrixF transform = getTransform();
   if (turned)
   {
      transform = MatrixF(EulerF(0.0f, 0.0f, yaw));
      transform.mul(MatrixF(EulerF(pitch, 0.0f, 0.0f)));
   }
   transform.setPosition(
       Point3F(position.x, position.y, getTerrainHeight(position.x, position.y) + height));
   setTransform(transform);
   setRenderTransform(transform);
}

// --- updates -----------------------------------------------------------------------------------

void RTSCamera::applyUpdate(const MatrixF& transform, std::optional<F32> height,
                            std::optional<F32> pitch, std::optional<F32> yaw)
{
   setTransform(transform);
   if (height)
      mOrbitDistance = *height;
   if (pitch)
   {
      const F32 low = mCameraData ? mCameraData->minAngle : 20.0f;
      const F32 high = mCameraData ? mCameraData->maxAngle : 90.0f;
      mPitch = toRadians(std::clamp(*pitch, low, high));
   }
   if (yaw)
      setYaw(*yaw, false, true);
}

RTSCameraUpdate::RTSCameraUpdate(RTSCamera* camera, NetConnection* connection,
                                 std::optional<F32> height, std::optional<F32> pitch,
                                 std::optional<F32> yaw)
    : mHeight(height), mPitch(pitch), mYaw(yaw)
{
   if (!camera)
      return;
   mTransform = camera->getTransform();
   mFromGhostingSide = !camera->isGhost();
   // Both sides name the camera by its ghost index on this connection: the host looks it up there,
   // while the ghost carries it as its net index.
   mIndex = mFromGhostingSide ? (connection ? connection->getGhostIndex(camera) : -1)
                              : camera->getNetIndex();
}

// A negative index is written as a single false flag, which makes the receiver drop the event.
// Each optional value follows its own flag, in the order unpack reads them.
void RTSCameraUpdate::pack(NetConnection*, BitStream* stream)
{
   if (!stream->writeFlag(mIndex >= 0))
      return;
   stream->writeInt(mIndex, IndexBits);
   stream->writeTransform(mTransform);
   stream->writeFlag(mFromGhostingSide);
   for (const std::optional<F32>* value : {&mHeight, &mPitch, &mYaw})
      if (stream->writeFlag(value->has_value()))
         stream->write(**value);
}

void RTSCameraUpdate::unpack(NetConnection*, BitStream* stream)
{
   mIndex = -1;
   if (!stream->readFlag())
      return;
   mIndex = S32(stream->readInt(IndexBits));
   stream->readTransform(&mTransform);
   mFromGhostingSide = stream->readFlag();
   for (std::optional<F32>* value : {&mHeight, &mPitch, &mYaw})
   {
      value->reset();
      if (stream->readFlag())
      {
         F32 read = 0.0f;
         stream->read(&read);
         *value = read;
      }
   }
}

void RTSCameraUpdate::onReceived(NetConnection* connection)
{
   if (mIndex < 0 || !connection)
      return;
   // Only the host ghosts cameras: an update must come from the other side
   // of the receiving connection.
   const bool atClient = connection->isConnectionToServer();
   // A client accepts only events from the ghosting side and the host only events from a ghost, so
   // the flag must equal atClient.
   if (mFromGhostingSide != atClient)
   {
      Con::errorf("Received a RTSCameraUpdate for a RTSCamera that isn't ghosted!");
      return;
   }
   NetObject* object = atClient ? connection->resolveGhost(mIndex)
                                : connection->resolveObjectFromGhostIndex(mIndex);
   auto* camera = dynamic_cast<RTSCamera*>(object);
   if (!camera)
   {
      Con::errorf("Received a RTSCameraUpdate for a RTSCamera that isn't ghosted!");
      return;
   }
   // On the host, a client may move only the camera that is its own control object, not others
   // that are ghosted to it.
   if (!atClient)
   {
      auto* game = dynamic_cast<GameConnection*>(connection);
      if (!game || game->getControlObject() != camera)
      {
         Con::errorf("Refused a RTSCameraUpdate from client %d for a camera it does not control.",
                     connection->getId());
         return;
      }
   }
   // Checked before applyUpdate, so a refused update changes nothing. std::clamp would let a NaN
   // pitch through, and a NaN in the transform would carry into later placements.
   const bool finite = finiteMatrix(mTransform) && (!mHeight || std::isfinite(*mHeight)) &&
                       (!mPitch || std::isfinite(*mPitch)) && (!mYaw || std::isfinite(*mYaw));
   if (!finite)
   {
      Con::errorf("Refused a RTSCameraUpdate with a value that is not finite.");
      return;
   }
   camera->applyUpdate(mTransform, mHeight, mPitch, mYaw);
}

// --- script methods ----------------------------------------------------------------------------

ConsoleMethod(RTSCamera, getCameraPosition, const char*, 2, 2, "()")
{
   // Reads the render transform, so scripts get the smoothed position last shown. It is where the
   // camera stands, not the point it looks at.
   MatrixF render = object->getRenderTransform();
   char* buffer = Con::getReturnBuffer(64);
   std::snprintf(buffer, 64, "%f %f", render.getPosition().x, render.getPosition().y);
   return buffer;
}

// x and y name the ground point to look at; the camera itself is put back from it, so
// getCameraPosition afterwards returns other numbers.
ConsoleMethod(RTSCamera, setCameraPosition, void, 4, 4, "(x, y)")
{
   object->placeAt(F32(strToInt(argv[2])), F32(strToInt(argv[3])));
}

ConsoleMethod(RTSCamera, getOrbitDistance, F32, 2, 2, "()")
{
   return object->getOrbitDistance();
}

ConsoleMethod(RTSCamera, setOrbitDistance, void, 3, 3, "(distance)")
{
   object->setOrbitDistance(strToFloat(argv[2]), true);
}

ConsoleMethod(RTSCamera, increaseOrbitDistance, void, 2, 2, "()")
{
   const F32 step = object->getCameraData() ? object->getCameraData()->orbitStep : 10.0f;
   object->setOrbitDistance(object->getOrbitDistance() + step, true);
}

ConsoleMethod(RTSCamera, decreaseOrbitDistance, void, 2, 2, "()")
{
   const F32 step = object->getCameraData() ? object->getCameraData()->orbitStep : 10.0f;
   object->setOrbitDistance(object->getOrbitDistance() - step, true);
}

namespace
{
// The degrees one script call adds or takes away, unlike the constant AngleStep, which limits the
// turn per tick.
F32 angleStepOf(RTSCamera* camera)
{
   return camera->getCameraData() ? camera->getCameraData()->angleStep : 5.0f;
}
} // namespace

ConsoleMethod(RTSCamera, getPitchAngle, F32, 2, 2, "()")
{
   return toDegrees(object->getPitch());
}

ConsoleMethod(RTSCamera, setPitchAngle, void, 3, 3, "(degrees)")
{
   object->setPitch(strToFloat(argv[2]), true, true);
}

// setPitch clamps the sum: with a limit of 90, a step of 5 from 88 ends at 90. The turn is
// deferred, so the camera tilts there over the next ticks.
ConsoleMethod(RTSCamera, increasePitchAngle, void, 2, 2, "()")
{
   object->setPitch(toDegrees(object->getPitch()) + angleStepOf(object), true, true);
}

ConsoleMethod(RTSCamera, decreasePitchAngle, void, 2, 2, "()")
{
   object->setPitch(toDegrees(object->getPitch()) - angleStepOf(object), true, true);
}

ConsoleMethod(RTSCamera, getYawAngle, F32, 2, 2, "()")
{
   return toDegrees(object->getYaw());
}

ConsoleMethod(RTSCamera, setYawAngle, void, 3, 3, "(degrees)")
{
   object->setYaw(strToFloat(argv[2]), true, true);
}

// Needs no limit here, since setYaw takes whole turns off a target beyond 360 degrees.
ConsoleMethod(RTSCamera, increaseYawAngle, void, 2, 2, "()")
{
   object->setYaw(toDegrees(object->getYaw()) + angleStepOf(object), true, true);
}

ConsoleMethod(RTSCamera, decreaseYawAngle, void, 2, 2, "()")
{
   object->setYaw(toDegrees(object->getYaw()) - angleStepOf(object), true, true);
}

ConsoleMethod(RTSCamera, isInCameraView, bool, 3, 3, "(\"x y z\")")
{
   Point3F point(0.0f, 0.0f, 0.0f);
   // Numbers missing from the string keep their 0: "10 20" is tested as (10, 20, 0).
   std::sscanf(argv[2], "%f %f %f", &point.x, &point.y, &point.z);
   return object->isInCameraView(point);
}
