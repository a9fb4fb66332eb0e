// PhysicalZone: fields and their clamps, the volume, the object test, the
// box convex movers sweep against, the network form and the script
// methods. The volume's console type, network form and test are the
// trigger's (trigger.h).
#include "game/objects/physicalZone.h"

#include "console/consoleObject.h"
#include "core/bitStream.h"
#include "game/player/playerCollision.h"
#include "math/mMathFn.h"
#include "math/mathTypes.h"
#include "math/mathUtils.h"
#include "sim/net/netConnection.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// Keeps a convex volume in the scene and answers whether an object reaches into it, while the
// effects themselves are added up by applyPhysicalZones for the object that asks. Script fields
// are clamped when the zone is added, then setPolyhedron derives the object box and the clipping
// test from the volume. Later moves go through setTransform, which refreshes the test's placement
// and, on the server, schedules a full update. Ghosts get volume, factors and active state from
// unpackUpdate and ignore activate and deactivate.
IMPLEMENT_CO_NETOBJECT_V1(PhysicalZone);

// --- the zone -------------------------------------------------------------------------------------

PhysicalZone::PhysicalZone()
{
   mNetFlags |= Ghostable | ScopeAlways;
   mTypeMask |= PhysicalZoneObjectType;
   // The same unit cube that polyhedronBounds gives for a volume without points, so the box is
   // valid before a polyhedron is set.
   mObjBox = Box3F(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
}

PhysicalZone::~PhysicalZone()
{
   mConvexList.deleteAll();
}

void PhysicalZone::registerFields()
{
   Parent::registerFields();
   addGroup("Misc");
   addField("velocityMod", TypeF32, Offset(mVelocityMod, PhysicalZone));
   addField("gravityMod", TypeF32, Offset(mGravityMod, PhysicalZone));
   addField("appliedForce", TypePoint3F, Offset(mAppliedForce, PhysicalZone));
   addField("polyhedron", TypeTriggerPolyhedron, Offset(mPolyhedron, PhysicalZone));
   endGroup("Misc");
}

bool PhysicalZone::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Values inside the bound pass silently; others are reported and pulled to the nearest limit,
   // so a velocityMod of 55 becomes 40 and a force of -50000 on y becomes -40000. The axis is
   // passed only for texts that hold a %s.
   auto clampReported = [](F32& value, F32 bound, const char* text, const char* axis)
   {
      if (value >= -bound && value <= bound)
         return;
      if (axis)
         Con::errorf(text, axis);
      else
         Con::errorf("%s", text);
      value = std::clamp(value, -bound, bound);
   };
   clampReported(mVelocityMod, 40.0f, "PhysicalZone: velocity mod out of range.  [-40, 40]", nullptr);
   clampReported(mGravityMod, 40.0f, "PhysicalZone: GravityMod out of range.  [-40, 40]", nullptr);
   const char* axes[3] = {"x", "y", "z"};
   for (U32 i = 0; i < 3; ++i)
      clampReported(mAppliedForce[i], 40000.0f, "PhysicalZone: applied force: %s out of range.  [-40000, 40000]",
                    axes[i]);
   // setPolyhedron assigns its argument to mPolyhedron, so it is handed a copy rather than a
   // reference to the very member it overwrites.
   const Polyhedron own = mPolyhedron;
   setPolyhedron(own);
   addToScene();
   return true;
}

void PhysicalZone::onRemove()
{
   mConvexList.deleteAll();
   removeFromScene();
   Parent::onRemove();
}

// The single path for a new volume: the box, the placement and the planes held by mTest must
// change together. Writing mPolyhedron alone would leave testObject clipping against the old
// planes.
void PhysicalZone::setPolyhedron(const Polyhedron& polyhedron)
{
   mPolyhedron = polyhedron;
   mObjBox = polyhedronBounds(mPolyhedron);
   const MatrixF transform = getTransform();
   // Applying the unchanged transform again runs the override below, which also marks the server's
   // zone for a full update.
   setTransform(transform);
   mTest.setVolume(mPolyhedron, *this);
}

void PhysicalZone::setTransform(const MatrixF& transform)
{
   Parent::setTransform(transform);
   // mTest caches a world-to-object matrix, so it has to be rebuilt after each move or the test
   // would still look at the old place.
   mTest.setPlacement(*this);
   if (!isGhost())
      markDirty(InitialUpdateMask);
}

bool PhysicalZone::testObject(SceneObject* object)
{
   return mTest.holds(mPolyhedron, *this, object);
}

void PhysicalZone::activate()
{
   if (isGhost())
      return;
   // Only a real change marks the zone dirty, so repeated calls from scripts cause no traffic.
   if (!mActive)
      markDirty(ActiveMask);
   mActive = true;
}

void PhysicalZone::deactivate()
{
   if (isGhost())
      return;
   if (mActive)
      markDirty(ActiveMask);
   mActive = false;
}

void PhysicalZone::collectConvexes(const Box3F& box, Convex* working)
{
   mConvexList.collectGarbage();
   // Movers sweep against the object box, not the polyhedron: a skewed volume is met at its
   // bounds, and only testObject uses the exact planes.
   if (boxInObjectSpace(this, box).isOverlapped(mObjBox))
      addBoxConvexOnce(&mConvexList, working, new BoxConvex, this, mObjBox);
}

// --- network ----------------------------------------------------------------------------------------

U32 PhysicalZone::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   // The parent's leftover mask is returned as it is, because nothing written here is ever
   // postponed.
   const U32 remaining = Parent::packUpdate(connection, mask, stream);
   if (stream->writeFlag(mask & InitialUpdateMask))
   {
      const MatrixF& transform = getTransform();
      for (U32 i = 0; i < 16; ++i)
         stream->write(transform[i]);
      for (U32 axis = 0; axis < 3; ++axis)
         stream->write(mObjScale[axis]);
      writePolyhedron(stream, mPolyhedron);
      stream->write(mVelocityMod);
      stream->write(mGravityMod);
      stream->write(mAppliedForce.x);
      stream->write(mAppliedForce.y);
      stream->write(mAppliedForce.z);
   }
   // Written outside the full block, so an update marked with ActiveMask alone costs just the two
   // flags here.
   stream->writeFlag(mActive);
   return remaining;
}

void PhysicalZone::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   if (stream->readFlag())
   {
      MatrixF transform;
      for (U32 i = 0; i < 16; ++i)
         stream->read(&transform[i]);
      Point3F scale;
      for (U32 axis = 0; axis < 3; ++axis)
         stream->read(&scale[axis]);
      Polyhedron volume;
      if (!readPolyhedron(stream, &volume, "physical zone"))
         return;
      // Everything is read into locals first and stored after the error check, so a truncated
      // update leaves the zone's volume, factors and placement as they were.
      F32 velocityMod = 1.0f, gravityMod = 1.0f;
      Point3F force;
      stream->read(&velocityMod);
      stream->read(&gravityMod);
      stream->read(&force.x);
      stream->read(&force.y);
      stream->read(&force.z);
      if (stream->hasError())
         return;
      mVelocityMod = velocityMod;
      mGravityMod = gravityMod;
      mAppliedForce = force;
      setPolyhedron(volume);
      // The scale has to be stored before setTransform, since the test's placement divides by the
      // current scale; setPolyhedron above still ran with the old one.
      mObjScale = scale;
      setTransform(transform);
   }
   mActive = stream->readFlag();
}

// --- script methods and the shapes' query --------------------------------------------------------------

ConsoleMethod(PhysicalZone, activate, void, 2, 2, "")
{
   object->activate();
}

ConsoleMethod(PhysicalZone, deactivate, void, 2, 2, "")
{
   object->deactivate();
}

// Results are accumulated into the caller's values, which must therefore be initialised, normally
// to 1 and a zero vector. Two zones with gravity factors 0.5 and 3 turn 1 into 1.5, and their
// forces add up. An object outside a container leaves both values untouched.
void applyPhysicalZones(SceneObject* object, F32* gravityMod, Point3F* appliedForce)
{
   Container* container = object->getContainer();
   if (!container)
      return;
   Vector<SceneObject*> zones;
   // The world box query only gathers candidates; testObject then decides with the volume's
   // planes.
   container->findObjects(object->getWorldBox(), PhysicalZoneObjectType, zones);
   for (SceneObject* found : zones)
   {
      auto* zone = dynamic_cast<PhysicalZone*>(found);
      if (zone && zone->isActive() && zone->testObject(object))
      {
         *gravityMod *= zone->getGravityMod();
         *appliedForce += zone->getForce();
      }
   }
}
