// PathCamera: the knot window, travel along the spline, the ghost update and
// the script methods.
#include "game/camera/pathCamera.h"

#include "console/console.h"
#include "core/bitStream.h"
#include "math/mAngAxis.h"
#include "shapes/tsShape.h"
#include "sim/container.h"
#include "sim/net/netConnection.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

IMPLEMENT_CO_DATABLOCK_V1(PathCameraData);
IMPLEMENT_CO_NETOBJECT_V1(PathCamera);

namespace
{
constexpr const char* kBadPathCamera = "Invalid packet PathCamera::unpackUpdate()";

// A plain function around the overloaded std::isfinite, so that unpackUpdate can hand it to
// std::all_of as a predicate.
bool finiteValue(F32 value)
{
   return std::isfinite(value);
}

// "Position Only" 1, "Kink" 2, anything else 0.
U32 knotType(const char* text)
{
   if (!strcasecmp(text, "Position Only"))
      return CameraSpline::Knot::PositionOnly;
   if (!strcasecmp(text, "Kink"))
      return CameraSpline::Knot::Kink;
   return CameraSpline::Knot::Normal;
}

// "Linear" 0, anything else 1.
U32 knotPathKind(const char* text)
{
   return strcasecmp(text, "Linear") ? CameraSpline::Knot::Spline : CameraSpline::Knot::Linear;
}

// A knot from script: "px py pz ax ay az angle", speed, type and path kind.
CameraSpline::Knot* scriptKnot(const char** argv)
{
   // Numbers that sscanf does not reach keep these defaults: "1 2" gives the position (1, 2, 0)
   // and a zero angle about the z axis. The script arguments begin at argv[2], after the method
   // name and the object.
   Point3F position(0, 0, 0), axis(0, 0, 1);
   F32 angle = 0.0f;
   std::sscanf(argv[2], "%f %f %f %f %f %f %f", &position.x, &position.y, &position.z, &axis.x, &axis.y,
               &axis.z, &angle);
   QuatF orientation(AxisAngleF(axis, angle));
   return new CameraSpline::Knot(position, orientation, F32(std::atof(argv[3])), knotType(argv[4]),
                                 knotPathKind(argv[5]));
}
} // namespace

PathCamera::PathCamera()
{
   // Ghosting waits until it is needed: onAdd sets the flag for a datablock with a shape,
   // setControllingConnection for a client that takes control.
   mNetFlags &= ~U32(Ghostable);
   mTypeMask |= CameraObjectType;
   MatrixF start;
   start.setPosition(Point3F(0, 0, 700));
   SceneObject::setTransform(start);
}

bool PathCamera::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Knots pushed before registration are kept. Without any, one knot at the present transform
   // gives the ticks a spline point to evaluate.
   if (mKnotCount == 0)
   {
      mSpline.removeAll();
      mSpline.pushBack(new CameraSpline::Knot(getPosition(), QuatF(getTransform()), 1.0f));
      mKnotCount = 1;
   }
   mObjBox.minExtents = -mObjScale;
   mObjBox.maxExtents = mObjScale;
   resetWorldBox();
   ShapeBaseData* data = getShapeData();
   // With a shape the camera enters the scene and is always in scope; without one it only joins
   // its side's container. mInScene records which, so that onRemove undoes the same one.
   if (data && data->shape)
   {
      mNetFlags |= Ghostable;
      setScopeAlways();
      addToScene();
      mInScene = true;
   }
   else
      (isGhost() ? gClientContainer : gServerContainer).addObject(this);
   return true;
}

void PathCamera::onRemove()
{
   if (mInScene)
   {
      clearScopeAlways();
      removeFromScene();
      mInScene = false;
   }
   else if (Container* container = getContainer())
      container->removeObject(this);
   Parent::onRemove();
}

bool PathCamera::assignDataBlock(GameBaseData* dataBlock)
{
   if (!dynamic_cast<PathCameraData*>(dataBlock) || !Parent::assignDataBlock(dataBlock))
      return false;
   return notifyNewDataBlock();
}

// The client that looks through the camera needs its ghost.
void PathCamera::setControllingConnection(NetConnection* connection)
{
   if (connection && !isGhost())
      mNetFlags |= Ghostable;
   Parent::setControllingConnection(connection);
}

void PathCamera::getCameraTransform(F32*, MatrixF* out)
{
   getRenderEyeTransform(out);
}

// --- the window -----------------------------------------------------------------------------------

void PathCamera::pushBack(CameraSpline::Knot* knot)
{
   // Kept knots must not change their absolute numbers, so dropping the oldest moves the base up.
   // With base 0 and 20 knots (0 to 19), a push leaves the knots 1 to 20 and base 1.
   if (mKnotCount == MaxKnots)
   {
      delete mSpline.remove(mSpline.front());
      ++mKnotBase;
   }
   else
      ++mKnotCount;
   mSpline.pushBack(knot);
   markDirty(WindowMask);
   // The stretch the camera stood on may have gone with the dropped knot; it then moves to the new
   // first knot, in that example from 0.5 to 1.
   if (mPathPosition < F32(mKnotBase))
   {
      mPathPosition = F32(mKnotBase);
      markDirty(PositionMask);
   }
}

void PathCamera::pushFront(CameraSpline::Knot* knot)
{
   if (mKnotCount == MaxKnots)
      delete mSpline.remove(mSpline.back());
   else
      ++mKnotCount;
   // The new knot takes the number before the first one, so the others keep theirs; the base may
   // become negative.
   --mKnotBase;
   mSpline.pushFront(knot);
   markDirty(WindowMask);
   // Matters when a full window lost its last knot: base 0 becomes -1, the last knot is now 18,
   // and a camera at 18.6 is pulled back to 18.
   if (mPathPosition > F32(mKnotBase + MaxKnots - 1))
   {
      mPathPosition = F32(mKnotBase + MaxKnots - 1);
      markDirty(PositionMask);
   }
}

void PathCamera::popFront()
{
   if (mKnotCount < 2)
      return;
   delete mSpline.remove(mSpline.front());
   --mKnotCount;
}

void PathCamera::setPathPosition(F32 position)
{
   // With base 5 and 4 knots the range is 5 to 8, so 10 becomes 8. The max covers an empty window,
   // where the upper bound would fall below the lower one, which std::clamp does not allow.
   mPathPosition = std::clamp(position, F32(mKnotBase), F32(mKnotBase + std::max(mKnotCount - 1, 0)));
   MatrixF transform;
   interpolateMatrix(mPathPosition, &transform);
   setTransform(transform);
   markDirty(PositionMask);
}

void PathCamera::setTarget(F32 position)
{
   // The target is not clamped to the window: one beyond the last knot stays set while the camera
   // waits there, and is reached once enough knots are pushed. A target equal to the position
   // counts as reached at once.
   mTarget = position;
   mTargetSet = true;
   if (position > mPathPosition)
      mState = Forward;
   else if (position < mPathPosition)
      mState = Backward;
   else
   {
      mState = Stop;
      mTargetSet = false;
   }
   markDirty(StateMask);
}

void PathCamera::setState(State state)
{
   // The target is left alone, so a camera stopped and then sent on in the same direction still
   // halts at it.
   mState = state;
   markDirty(StateMask);
}

void PathCamera::reset(F32 speed)
{
   CameraSpline::Knot knot;
   // Sampled before the spline is emptied and the base cleared. The sample becomes the only knot,
   // so the camera stays in place while the numbering starts again at 0.
   mSpline.value(mPathPosition - F32(mKnotBase), &knot);
   if (speed != 0.0f)
      knot.speed = speed;
   mSpline.removeAll();
   mSpline.pushBack(new CameraSpline::Knot(knot.position, knot.orientation, knot.speed, knot.type,
                                           knot.pathKind));
   mKnotBase = 0;
   mKnotCount = 1;
   mPathPosition = 0.0f;
   mTargetSet = false;
   mState = Forward;
   markDirty(StateMask);
}

void PathCamera::interpolateMatrix(F32 position, MatrixF* out)
{
   CameraSpline::Knot knot;
   // From absolute to window parameter: 7.25 with base 5 asks the spline for 2.25, between its
   // third and fourth knots.
   mSpline.value(position - F32(mKnotBase), &knot);
   knot.orientation.toMatrix(*out);
   out->setPosition(knot.position);
}

// --- travel ------------------------------------------------------------------------------------------

bool PathCamera::advancePosition(S32 ms)
{
   const F32 old = mPathPosition;
   mBlendParamDelta = mPathPosition;
   const F32 last = F32(std::max(mKnotCount - 1, 0));
   switch (mState)
   {
   case Forward:
      // The base comes off for the spline and goes back on afterwards. At the last knot the min
      // holds the camera, but the state stays Forward, so it travels on when knots are added.
      mPathPosition = std::min(mSpline.advanceTime(mPathPosition - F32(mKnotBase), ms), last) + F32(mKnotBase);
      if (mTargetSet && mPathPosition >= mTarget)
      {
         mPathPosition = mTarget;
         mTargetSet = false;
         mState = Stop;
      }
      break;
   case Backward:
      mPathPosition = std::max(mSpline.advanceTime(mPathPosition - F32(mKnotBase), -ms), 0.0f) + F32(mKnotBase);
      if (mTargetSet && mPathPosition <= mTarget)
      {
         mPathPosition = mTarget;
         mTargetSet = false;
         mState = Stop;
      }
      break;
   default:
      break;
   }
   mBlendParam = mPathPosition;
   // Blending runs back from the new position: after a move from 2.0 to 2.5 the delta is -0.5, so
   // in blendTick a fraction of 1 shows 2.0 and a fraction of 0 shows 2.5.
   mBlendParamDelta = old - mPathPosition;
   // The callback depends on the whole part changing and passes the new one, at most once a tick:
   // 2.9 to 3.1 reports 3, 3.1 to 2.9 reports 2.
   const S32 node = S32(std::floor(mPathPosition));
   if (node != S32(std::floor(old)) && !isGhost() && getDataBlock())
   {
      // The pointer becomes null when the script deletes the camera; no member may be touched
      // after the callback until it has been checked.
      SimObjectPtr<PathCamera> self(this);
      char number[16];
      std::snprintf(number, sizeof(number), "%d", node);
      Con::executefObject(getDataBlock(), 3, "onNode", getIdString(), number);
      if (!self)
         return false;
   }
   return true;
}

void PathCamera::simulateTick(const MoveRecord* move)
{
   // Held across both calls, since the parent's tick might delete the camera as well as "onNode";
   // in either case the transform below must not be reached.
   SimObjectPtr<PathCamera> self(this);
   Parent::simulateTick(move);
   if (!self || !advancePosition(TickMs))
      return;
   MatrixF transform;
   interpolateMatrix(mPathPosition, &transform);
   setTransform(transform);
}

void PathCamera::blendTick(F32 fraction)
{
   Parent::blendTick(fraction);
   MatrixF transform;
   interpolateMatrix(mBlendParam + mBlendParamDelta * fraction, &transform);
   setRenderTransform(transform);
}

// --- network -----------------------------------------------------------------------------------------

U32 PathCamera::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 left = Parent::packUpdate(connection, mask, stream);
   if (stream->writeFlag(mask & StateMask))
      stream->writeInt(mState, StateBits);
   if (stream->writeFlag(mask & PositionMask))
      stream->write(mPathPosition);
   // The second flag exists in the stream only when the first is set; unpackUpdate nests its reads
   // in the same way.
   if (stream->writeFlag(mask & TargetMask) && stream->writeFlag(mTargetSet))
      stream->write(mTarget);
   if (stream->writeFlag(mask & WindowMask))
   {
      stream->write(mKnotBase);
      stream->write(mKnotCount);
      CameraSpline::Knot* knot = mSpline.front();
      // The reader takes exactly mKnotCount knots, so count and spline must agree, or everything
      // after them is misread.
      for (S32 i = 0; knot && i < mKnotCount; ++i, knot = knot->nextKnot)
      {
         stream->write(knot->position.x);
         stream->write(knot->position.y);
         stream->write(knot->position.z);
         stream->write(knot->orientation.x);
         stream->write(knot->orientation.y);
         stream->write(knot->orientation.z);
         stream->write(knot->orientation.w);
         stream->write(knot->speed);
         stream->writeInt(S32(knot->type), 2);
         stream->writeInt(S32(knot->pathKind), 1);
      }
   }
   stream->writeFlag(getControllingConnection() == connection && !(mask & InitialUpdateMask));
   return left;
}

void PathCamera::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   if (stream->readFlag())
      mState = stream->readInt(StateBits);
   if (stream->readFlag())
   {
      F32 position = 0.0f;
      stream->read(&position);
      if (!finiteValue(position))
         return NetConnection::setPacketError(kBadPathCamera);
      // With a delta of 0, blendTick shows the received position at every fraction until the next
      // tick, instead of sliding from the former one.
      mPathPosition = mBlendParam = position;
      mBlendParamDelta = 0.0f;
   }
   if (stream->readFlag())
   {
      mTargetSet = stream->readFlag();
      if (mTargetSet)
      {
         stream->read(&mTarget);
         if (!finiteValue(mTarget))
            return NetConnection::setPacketError(kBadPathCamera);
      }
   }
   if (stream->readFlag())
   {
      S32 base = 0, count = 0;
      stream->read(&base);
      stream->read(&count);
      // Checked before the old window is dropped and before a knot is allocated, so the received
      // count cannot drive the loop past 20.
      if (count < 0 || count > MaxKnots)
         return NetConnection::setPacketError(kBadPathCamera);
      mSpline.removeAll();
      mKnotBase = base;
      mKnotCount = 0;
      for (S32 i = 0; i < count; ++i)
      {
         auto* knot = new CameraSpline::Knot;
         stream->read(&knot->position.x);
         stream->read(&knot->position.y);
         stream->read(&knot->position.z);
         stream->read(&knot->orientation.x);
         stream->read(&knot->orientation.y);
         stream->read(&knot->orientation.z);
         stream->read(&knot->orientation.w);
         stream->read(&knot->speed);
         knot->type = U32(stream->readInt(2));
         knot->pathKind = U32(stream->readInt(1));
         mSpline.pushBack(knot);
         ++mKnotCount;
         const F32 values[] = {knot->position.x, knot->position.y, knot->position.z, knot->orientation.x,
                               knot->orientation.y, knot->orientation.z, knot->orientation.w, knot->speed};
         // The knot is already in the spline here, so on failure removeAll takes it out with the
         // rest, and the count goes back to 0 to match.
         if (!std::all_of(std::begin(values), std::end(values), finiteValue))
         {
            mSpline.removeAll();
            mKnotCount = 0;
            return NetConnection::setPacketError(kBadPathCamera);
         }
      }
   }
   // The value is not used, but the bit must be read so that the stream stands at the end of this
   // update.
   stream->readFlag();
}

// --- script methods ----------------------------------------------------------------------------------

ConsoleMethod(PathCamera, setPosition, void, 3, 3, "(position)")
{
   object->setPathPosition(F32(std::atof(argv[2])));
}

ConsoleMethod(PathCamera, setTarget, void, 3, 3, "(position)")
{
   object->setTarget(F32(std::atof(argv[2])));
}

ConsoleMethod(PathCamera, setState, void, 3, 3, "(forward|backward|stop)")
{
   // Any word other than the two directions, a misspelt one included, stops the camera.
   if (!strcasecmp(argv[2], "forward"))
      object->setState(PathCamera::Forward);
   else if (!strcasecmp(argv[2], "backward"))
      object->setState(PathCamera::Backward);
   else
      object->setState(PathCamera::Stop);
}

ConsoleMethod(PathCamera, reset, void, 2, 3, "([speed])")
{
   // Without an argument the remaining knot gets speed 1; an explicit 0 keeps the speed found at
   // the current position.
   object->reset(argc > 2 ? F32(std::atof(argv[2])) : 1.0f);
}

ConsoleMethod(PathCamera, pushBack, void, 6, 6, "(transform, speed, type, path)")
{
   object->pushBack(scriptKnot(argv));
}

ConsoleMethod(PathCamera, pushFront, void, 6, 6, "(transform, speed, type, path)")
{
   object->pushFront(scriptKnot(argv));
}

ConsoleMethod(PathCamera, popFront, void, 2, 2, "()")
{
   object->popFront();
}
