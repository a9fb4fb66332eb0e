// Camera and CameraData: flight, orbits, the eye point, the network forms
// and the script methods.
#include "game/camera/camera.h"

#include "console/console.h"
#include "core/bitStream.h"
#include "game/connection/moveRecord.h"
#include "math/mAngAxis.h"
#include "math/mMathFn.h"
#include "platform/platformString.h"
#include "sim/container.h"
#include "sim/net/netConnection.h"

#include <algorithm>
#include <cmath>

// Turns a connection's moves into a viewpoint that flies along its own axes or hangs back from a
// pivot. mRot holds the angles, and setPosition rebuilds the matrix from them. On ghosts
// simulateTick leaves the tick's end state and a delta, which blendTick draws between. The orbited
// object is a raw pointer, so its delete notification and tick order are set and cleared along
// with it. Control data and ghost updates are separate paths, and each reader must follow its
// writer's order.
IMPLEMENT_CO_DATABLOCK_V1(CameraData);
IMPLEMENT_CO_NETOBJECT_V1(Camera);

namespace
{
F32 gMovementSpeed = 40.0f;
constexpr U32 ModeBits = 3;
} // namespace

void Camera::registerFields()
{
   Parent::registerFields();
   Con::addVariable("Camera::movementSpeed", &gMovementSpeed);
}

Camera::Camera()
{
   mNetFlags &= ~Ghostable;
   mTypeMask |= CameraObjectType;
   MatrixF start;
   start.setPosition(Point3F(0.0f, 0.0f, 100.0f));
   SceneObject::setTransform(start);
}

bool Camera::assignDataBlock(GameBaseData* dataBlock)
{
   return dynamic_cast<CameraData*>(dataBlock) && Parent::assignDataBlock(dataBlock);
}

bool Camera::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // A scale of 1 gives a cube 2 units wide. The box must be set before the world box is reset,
   // and both before the scene takes the camera.
   mObjBox.minExtents = -mObjScale;
   mObjBox.maxExtents = mObjScale;
   resetWorldBox();
   addToScene();
   return true;
}

void Camera::onRemove()
{
   removeFromScene();
   Parent::onRemove();
}

// The client that drives the camera needs its ghost.
void Camera::setControllingConnection(NetConnection* connection)
{
   // Only a server object with a real connection gains the flag. Passing null later does not clear
   // it, so a released camera stays ghostable.
   if (connection && !isGhost())
      mNetFlags |= Ghostable;
   Parent::setControllingConnection(connection);
}

// --- placing -----------------------------------------------------------------------------------------

void Camera::setPosition(const Point3F& position, const Point3F& rotation)
{
   MatrixF pitch(EulerF(rotation.x, 0.0f, 0.0f));
   MatrixF transform(EulerF(0.0f, 0.0f, rotation.z));
   // Multiplying on the right pitches a vector first and then turns it about the world's z axis,
   // so no roll appears. rotation.y has no part in the matrix.
   transform.mul(pitch);
   transform.setPosition(position);
   // Calls the base version because Camera::setTransform ends in this method and would recurse
   // without end.
   SceneObject::setTransform(transform);
   mRot = rotation;
}

void Camera::setTransform(const MatrixF& transform)
{
   const Point3F forward = transform.getColumn(1);
   Point3F rotation(0.0f, 0.0f, 0.0f);
   // Forward (0, 0, 1) gives pitch -pi/2, so looking up is negative; forward (1, 0, 0) gives yaw
   // pi/2. Any roll in the matrix is lost.
   rotation.x = -std::atan2(forward.z, std::sqrt(forward.x * forward.x + forward.y * forward.y));
   rotation.z = -std::atan2(-forward.x, forward.y);
   setPosition(transform.getPosition(), rotation);
}

// Needs a non-null object and no current one: it overwrites the pointer without clearing the old
// notification, so both callers run dropOrbitObject first. Ticking after the object lets the
// camera follow its newest position.
void Camera::watchOrbitObject(GameBase* object)
{
   mOrbitObject = object;
   setTickAfter(object);
   deleteNotify(object);
}

// Leaves mMode alone, so the caller must choose the mode itself.
void Camera::dropOrbitObject()
{
   if (!mOrbitObject)
      return;
   clearTickAfter();
   clearNotify(mOrbitObject);
   mOrbitObject = nullptr;
}

void Camera::onObjectDeleted(SimObject* object)
{
   if (object == mOrbitObject)
   {
      mOrbitObject = nullptr;
      clearTickAfter();
      if (mMode == OrbitObjectMode)
         mMode = OrbitPointMode; // keeps orbiting the last point
   }
   Parent::onObjectDeleted(object);
}

void Camera::setFlyMode()
{
   mMode = FlyMode;
   dropOrbitObject();
}

// A given object wins over position, and its box centre is the first pivot. The camera is left at
// the pivot itself; the next tick or blend pulls it back using the distances stored here.
void Camera::setOrbitMode(GameBase* object, const Point3F& position, const Point3F& axis, F32 angle,
                          F32 minDistance, F32 maxDistance, F32 currentDistance,
                          bool observingOwnObject)
{
   mObservingOwnObject = observingOwnObject;
   dropOrbitObject();
   if (object)
   {
      watchOrbitObject(object);
      mOrbitPoint = object->getBoxCenter();
      mMode = OrbitObjectMode;
   }
   else
   {
      mMode = OrbitPointMode;
      mOrbitPoint = position;
   }
   MatrixF rotation;
   AxisAngleF(axis, angle).toMatrix(rotation);
   rotation.setPosition(mOrbitPoint);
   setTransform(rotation);
   mMinOrbitDistance = minDistance;
   mMaxOrbitDistance = maxDistance;
   mCurOrbitDistance = currentDistance;
}

void Camera::refreshOrbitPoint()
{
   if (mMode != OrbitObjectMode || !mOrbitObject)
      return;
   if (auto* shape = dynamic_cast<ShapeBase*>(mOrbitObject))
   {
      MatrixF eye;
      shape->getRenderEyeTransform(&eye);
      mOrbitPoint = eye.getPosition();
   }
   else
      mOrbitPoint = mOrbitObject->getBoxCenter();
}

// Expects the camera's own position to be the pivot, so callers run setPosition first. With
// distances 0 and 10 and fraction 1 the eye goes 10 units back; a wall met squarely 6 units behind
// limits that to 6 - 0.05 = 5.95.
void Camera::validateEyePoint(F32 fraction, MatrixF* matrix)
{
   if (fraction == 0.0f)
      return;
   const Point3F forward = matrix->getColumn(1);
   const F32 distance = fraction * (mMaxOrbitDistance - mMinOrbitDistance);
   const Point3F start = getPosition();
   GameBase* orbit = mOrbitObject;
   // The ray starts at the pivot, which may lie inside the orbited object or the camera's box.
   // Each suspend needs its resume below, so no return may be added in between.
   if (orbit)
      orbit->suspendCollision();
   suspendCollision();
   Container& container = isGhost() ? gClientContainer : gServerContainer;
   RayInfo hit;
   Point3F end = start - forward * distance;
   // The ray runs past the wanted distance so that a slanted surface just beyond it still counts:
   // for distance 10, a hit at 10.02 with facing 0.5 gives 10.02 - 0.1 = 9.92.
   if (container.castRay(start, start - forward * (2.5f * distance), OrbitRayMask, &hit))
   {
      const F32 facing = mDot(forward, hit.normal);
      if (facing > 0.01f)
      {
         // Dividing by facing turns a gap square to the surface into one along the ray, so the eye
         // keeps CameraRadius off a slanted wall too.
         const F32 clear = mDot(start - hit.point, forward) - CameraRadius / facing;
         // The inner max matters when the maximum distance is below the minimum: std::clamp is
         // undefined if its upper bound is under its lower one.
         end = start - forward * std::clamp(clear, 0.0f, std::max(distance, 0.0f));
      }
   }
   matrix->setPosition(end);
   resumeCollision();
   if (orbit)
      orbit->resumeCollision();
}

// --- ticks ---------------------------------------------------------------------------------------------

void Camera::simulateTick(const MoveRecord* move)
{
   Parent::simulateTick(move);
   if (!move)
      return;
   const Point3F oldPosition = getPosition();
   const Point3F oldRotation = mRot;
   // Move angles arrive as 0..2 pi: a turn above pi is a turn the other way.
   const F32 pitch = move->pitch > M_PI_F ? move->pitch - M_2PI_F : move->pitch;
   // A move pitch of 6.2 has become about -0.083 by now; unfolded it would slam into the limit.
   // PitchLimit lies just under pi/2, so the view stops short of vertical.
   mRot.x = std::clamp(mRot.x + pitch, -PitchLimit, PitchLimit);
   mRot.z += move->yaw;

   Point3F position;
   if (mMode == OrbitObjectMode || mMode == OrbitPointMode)
   {
      // The order matters: refresh the pivot, put the camera on it with the new angles, then cast
      // from there. The base setTransform stores the eye without deriving mRot again.
      refreshOrbitPoint();
      setPosition(mOrbitPoint, mRot);
      MatrixF eye = getTransform();
      validateEyePoint(1.0f, &eye);
      SceneObject::setTransform(eye);
      position = mOrbitPoint;
   }
   else
   {
      const F32 speed = gMovementSpeed * (move->trigger[0] || move->trigger[1] ? 2.0f : 1.0f);
      // At the default speed a full move covers 0.032 * 40 = 1.28 units a tick, or 2.56 with a
      // trigger held.
      const F32 step = TickSeconds * speed;
      // This matrix still has the angles from before this move, as setPosition has not run yet;
      // the new angles steer the next step.
      const MatrixF& transform = getTransform();
      position = oldPosition + transform.getColumn(0) * (move->x * step) +
                 transform.getColumn(1) * (move->y * step) +
                 transform.getColumn(2) * (move->z * step);
      setPosition(position, mRot);
   }
   if (isGhost())
   {
      // Stores the tick's end and the way back to its start: moving x from 10 to 12 gives delta
      // -2, and blendTick at 0.25 shows 11.5.
      mBlendPos = position;
      mBlendRot = mRot;
      mBlendPosDelta = oldPosition - position;
      mBlendRotDelta = oldRotation - mRot;
   }
   markDirty(MoveMask);
}

void Camera::blendTick(F32 fraction)
{
   Parent::blendTick(fraction);
   // A fraction of 1 is the tick's start and 0 its end. Working from the stored end state keeps
   // repeated calls from adding up, though setPosition writes the blended angles into mRot each
   // time.
   const Point3F rotation = mBlendRot + mBlendRotDelta * fraction;
   if (mMode == OrbitObjectMode || mMode == OrbitPointMode)
   {
      refreshOrbitPoint();
      setPosition(mOrbitPoint, rotation);
      MatrixF eye = getTransform();
      validateEyePoint(1.0f, &eye);
      SceneObject::setTransform(eye);
   }
   else
      setPosition(mBlendPos + mBlendPosDelta * fraction, rotation);
}

// --- network -----------------------------------------------------------------------------------------

U32 Camera::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 remaining = Parent::packUpdate(connection, mask, stream);
   if (stream->writeFlag(connection && getControllingConnection() == connection &&
                         !(mask & InitialUpdateMask)))
      return remaining;
   if (stream->writeFlag(mask & MoveMask))
   {
      const Point3F position = getPosition();
      stream->write(position.x);
      stream->write(position.y);
      stream->write(position.z);
      stream->write(mRot.x);
      stream->write(mRot.z);
   }
   return remaining;
}

namespace
{
bool finite(const Point3F& p)
{
   return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}
} // namespace

void Camera::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   // The second flag is in the stream only when the first is clear, and the short circuit reads it
   // only then.
   if (stream->readFlag() || !stream->readFlag())
      return;
   Point3F position, rotation(0.0f, 0.0f, 0.0f);
   stream->read(&position.x);
   stream->read(&position.y);
   stream->read(&position.z);
   stream->read(&rotation.x);
   stream->read(&rotation.z);
   if (stream->hasError())
      return;
   if (!finite(position) || !finite(rotation))
   {
      NetConnection::setPacketError("Invalid packet Camera::unpackUpdate()");
      return;
   }
   setPosition(position, rotation);
   // Zero deltas make the camera jump to the received place instead of sliding there from the old
   // one.
   mBlendPos = position;
   mBlendRot = rotation;
   mBlendPosDelta.set(0.0f, 0.0f, 0.0f);
   mBlendRotDelta.set(0.0f, 0.0f, 0.0f);
}

void Camera::writeControlData(NetConnection* connection, BitStream* stream)
{
   Parent::writeControlData(connection, stream);
   const Point3F position = getPosition();
   stream->setPackOrigin(position);
   stream->write(position.x);
   stream->write(position.y);
   stream->write(position.z);
   stream->write(mRot.x);
   stream->write(mRot.z);

   S32 mode = std::clamp(mMode, 0, 4);
   S32 orbitIndex = -1;
   Point3F point = mOrbitPoint;
   if (mode == OrbitObjectMode)
   {
      orbitIndex = mOrbitObject ? connection->getGhostIndex(mOrbitObject) : -1;
      // A client without a ghost of the object cannot resolve it, so it gets the box centre as a
      // fixed point. mMode is unchanged, and a later write returns to object mode once the ghost
      // exists.
      if (orbitIndex == -1)
      {
         mode = OrbitPointMode;
         if (mOrbitObject)
            point = mOrbitObject->getBoxCenter();
      }
   }
   stream->writeRangedU32(U32(mode), 0, 4);
   if (mode == OrbitObjectMode || mode == OrbitPointMode)
   {
      stream->write(mMinOrbitDistance);
      stream->write(mMaxOrbitDistance);
      stream->write(mCurOrbitDistance);
      if (mode == OrbitObjectMode)
      {
         stream->writeFlag(mObservingOwnObject);
         stream->writeInt(orbitIndex, NetConnection::GhostIndexBits);
      }
      else
         stream->writePackedPoint(point, OrbitPointScale);
   }
}

// Reads into locals that start from the current values and commits after all checks, so a refused
// packet leaves the camera's own fields as they were. Fly mode sends no distances or pivot, and
// the old ones stay.
void Camera::readControlData(NetConnection* connection, BitStream* stream)
{
   Parent::readControlData(connection, stream);
   Point3F position, rotation(0.0f, 0.0f, 0.0f);
   stream->read(&position.x);
   stream->read(&position.y);
   stream->read(&position.z);
   stream->setPackOrigin(position);
   stream->read(&rotation.x);
   stream->read(&rotation.z);
   const S32 mode = S32(stream->readRangedU32(0, 4));
   F32 minDistance = mMinOrbitDistance, maxDistance = mMaxOrbitDistance,
       curDistance = mCurOrbitDistance;
   bool observing = false;
   GameBase* orbit = nullptr;
   Point3F point = mOrbitPoint;
   if (mode == OrbitObjectMode || mode == OrbitPointMode)
   {
      stream->read(&minDistance);
      stream->read(&maxDistance);
      stream->read(&curDistance);
      if (mode == OrbitObjectMode)
      {
         observing = stream->readFlag();
         const S32 index = stream->readInt(NetConnection::GhostIndexBits);
         // The error test comes first so that an index from a failed read is not looked up. A
         // ghost that is no GameBase also ends as null.
         orbit = stream->hasError() ? nullptr : dynamic_cast<GameBase*>(connection->resolveGhost(index));
         if (!orbit)
         {
            NetConnection::setPacketError("Invalid packet Camera::readControlData()");
            return;
         }
      }
      else
         stream->readPackedPoint(&point, OrbitPointScale);
   }
   if (stream->hasError())
      return;
   if (!finite(position) || !finite(rotation) || !finite(point) || !std::isfinite(minDistance) ||
       !std::isfinite(maxDistance) || !std::isfinite(curDistance))
   {
      NetConnection::setPacketError("Invalid packet Camera::readControlData()");
      return;
   }
   mMode = mode;
   mObservingOwnObject = observing;
   mMinOrbitDistance = minDistance;
   mMaxOrbitDistance = maxDistance;
   mCurOrbitDistance = curDistance;
   mOrbitPoint = point;
   // An unchanged object keeps its notification and tick order. Outside object mode orbit is null,
   // so an old object is let go here.
   if (orbit != mOrbitObject)
   {
      dropOrbitObject();
      if (orbit)
         watchOrbitObject(orbit);
   }
   setPosition(position, rotation);
   mBlendPos = position;
   mBlendRot = rotation;
   mBlendPosDelta.set(0.0f, 0.0f, 0.0f);
   mBlendRotDelta.set(0.0f, 0.0f, 0.0f);
}

// --- camera queries ----------------------------------------------------------------------------------

ShapeBase* Camera::observedShape() const
{
   auto* shape = dynamic_cast<ShapeBase*>(mOrbitObject);
   ShapeBaseData* data = shape ? shape->getShapeData() : nullptr;
   // No test of mMode is needed, since each switch to another mode also drops the object.
   return data && data->observeThroughObject ? shape : nullptr;
}

void Camera::getCameraTransform(F32* position, MatrixF* out)
{
   if (ShapeBase* shape = observedShape())
      return shape->getCameraTransform(position, out);
   getRenderEyeTransform(out);
}

F32 Camera::getCameraFov()
{
   ShapeBase* shape = observedShape();
   return shape ? shape->getCameraFov() : Parent::getCameraFov();
}

F32 Camera::getDefaultCameraFov()
{
   // Reads the camera's own data block even while a shape lends its view.
   ShapeBaseData* data = getShapeData();
   return data ? data->cameraDefaultFov : Parent::getDefaultCameraFov();
}

void Camera::setCameraFov(F32 fov)
{
   if (ShapeBase* shape = observedShape())
      shape->setCameraFov(fov);
   else
      Parent::setCameraFov(fov);
}

bool Camera::isValidCameraFov(F32 fov)
{
   ShapeBase* shape = observedShape();
   return shape ? shape->isValidCameraFov(fov) : Parent::isValidCameraFov(fov);
}

F32 Camera::getDamageFlash() const
{
   auto* shape = dynamic_cast<ShapeBase*>(mOrbitObject);
   // Does not ask for observeThroughObject: on the server any orbited shape passes on its flash,
   // while a ghost uses its own value.
   if (mMode == OrbitObjectMode && shape && !isGhost())
      return shape->getDamageFlash();
   return Parent::getDamageFlash();
}

F32 Camera::getWhiteOut() const
{
   auto* shape = dynamic_cast<ShapeBase*>(mOrbitObject);
   if (mMode == OrbitObjectMode && shape && !isGhost())
      return shape->getWhiteOut();
   return Parent::getWhiteOut();
}

// --- script methods ----------------------------------------------------------------------------------

ConsoleMethod(Camera, getPosition, const char*, 2, 2, "()")
{
   const Point3F position = object->getPosition();
   char* text = Con::getReturnBuffer(100);
   std::snprintf(text, 100, "%g %g %g", position.x, position.y, position.z);
   return text;
}

ConsoleMethod(Camera, setOrbitMode, void, 7, 8,
              "(object, \"px py pz ax ay az angle\", min, max, current[, observingOwnObject])")
{
   GameBase* orbit = nullptr;
   if (!Sim::findObject(argv[2], orbit))
   {
      Con::warnf("Cannot orbit non-existing object.");
      object->setFlyMode();
      return;
   }
   Point3F position(0.0f, 0.0f, 0.0f), axis(0.0f, 0.0f, 1.0f);
   F32 angle = 0.0f;
   strScan(argv[3], "%g %g %g %g %g %g %g", &position.x, &position.y, &position.z, &axis.x,
           &axis.y, &axis.z, &angle);
   // Since an object was found, setOrbitMode takes the pivot from it and ignores the parsed
   // position; only axis and angle count from the string.
   object->setOrbitMode(orbit, position, axis, angle, strToFloat(argv[4]), strToFloat(argv[5]),
                        strToFloat(argv[6]), argc == 8 && strToBool(argv[7]));
}

ConsoleMethod(Camera, setFlyMode, void, 2, 2, "()")
{
   object->setFlyMode();
}
