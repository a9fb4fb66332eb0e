// PhysicalZone: fields and their clamps, the volume, the object test, the
// box convex movers sweep against, the network form and the script
// methods; and the console type of the volume's script form.
#include "game/physicalZone.h"

#include "console/consoleObject.h"
#include "math/mathTypes.h"
#include "core/bitStream.h"
#include "math/mMathFn.h"
#include "math/mathUtils.h"
#include "sim/netConnection.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// Keeps a convex volume that changes the gravity and force of objects inside it, and defines the
// console type that reads and writes such a volume as text. setPolyhedron derives the object box
// and the clip planes from the volume, and resetClipBase keeps the clip list in step with
// placement and scale; testObject relies on both. applyPhysicalZones finds zones by world box and
// lets testObject decide. The host marks changes with two mask bits, and packUpdate sends them in
// the order in which unpackUpdate reads them.
IMPLEMENT_CO_NETOBJECT_V1(PhysicalZone);

// --- the volume's script form --------------------------------------------------------------------

namespace
{
// The twelve edges of a parallelepiped: faces, then vertices.
constexpr U32 kZoneBoxEdges[12][4] = {{0, 1, 0, 1}, {0, 4, 1, 5}, {0, 3, 5, 3}, {0, 2, 3, 0},
                                      {3, 2, 3, 6}, {2, 5, 6, 2}, {2, 1, 2, 0}, {4, 1, 1, 4},
                                      {1, 5, 4, 2}, {4, 5, 4, 7}, {3, 4, 5, 7}, {3, 5, 7, 6}};

// A cross product is as long as the face's area, so it is normalized to make plane distances true
// lengths.
PlaneF planeThrough(const Point3F& normal, const Point3F& point)
{
   Point3F n = normal;
   n.normalize();
   return PlaneF(point, n);
}

// The point order must match kZoneBoxEdges, and the getter below relies on both. Which way the
// normals face depends on the order of the vectors: with A (1 0 0), B (0 -1 0), C (0 0 1), plane 0
// has the normal (0 1 0) and faces out of the volume, while B (0 1 0) makes the same normal face
// into it.
void buildParallelepiped(const Point3F& o, const Point3F& a, const Point3F& b, const Point3F& c, Polyhedron& out)
{
   out.pointList.setSize(8);
   out.pointList[0] = o;
   out.pointList[1] = o + a;
   out.pointList[2] = o + b;
   out.pointList[3] = o + c;
   out.pointList[4] = o + a + b;
   out.pointList[5] = o + a + c;
   out.pointList[6] = o + b + c;
   out.pointList[7] = o + a + b + c;
   const Point3F& far = out.pointList[7];
   out.planeList.setSize(6);
   out.planeList[0] = planeThrough(mCross(c, a), o);
   out.planeList[1] = planeThrough(mCross(a, b), o);
   out.planeList[2] = planeThrough(mCross(b, c), o);
   out.planeList[3] = planeThrough(mCross(b, a), far);
   out.planeList[4] = planeThrough(mCross(c, b), far);
   out.planeList[5] = planeThrough(mCross(a, c), far);
   out.edgeList.setSize(12);
   for (U32 i = 0; i < 12; ++i)
   {
      out.edgeList[i].face[0] = kZoneBoxEdges[i][0];
      out.edgeList[i].face[1] = kZoneBoxEdges[i][1];
      out.edgeList[i].vertex[0] = kZoneBoxEdges[i][2];
      out.edgeList[i].vertex[1] = kZoneBoxEdges[i][3];
   }
}
} // namespace

// The type's data is a whole Polyhedron, so the set and get functions below cast dptr to that.
ConsoleType(TypeTriggerPolyhedron, sizeof(Polyhedron), "TriggerPolyhedron");

// Takes the volume as one string; twelve separate arguments are refused. Every refusal leaves the
// old volume in place. The text 0 0 0 1 0 0 0 -1 0 0 0 1 gives a unit cube with point 0 at the
// origin and point 7 at (1, -1, 1).
ConsoleSetType(TypeTriggerPolyhedron)
{
   if (argc != 1)
   {
      Con::printf("(TypeTriggerPolyhedron) multiple args not supported for polyhedra");
      return;
   }
   F32 v[12];
   // sscanf returns the number of values converted, so a text with fewer than 12 numbers is
   // refused, while anything after the twelfth is ignored.
   if (std::sscanf(argv[0], "%g %g %g %g %g %g %g %g %g %g %g %g", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6],
                   &v[7], &v[8], &v[9], &v[10], &v[11]) != 12)
   {
      Con::printf("Bad polyhedron!");
      return;
   }
   buildParallelepiped(Point3F(v[0], v[1], v[2]), Point3F(v[3], v[4], v[5]), Point3F(v[6], v[7], v[8]),
                       Point3F(v[9], v[10], v[11]), *static_cast<Polyhedron*>(dptr));
}

// Recovers the edge vectors from the edge list, so it needs edges 0, 3 and 6 to touch point 0, as
// buildParallelepiped lays them out. A volume with fewer than 8 points or 7 edges reads back as an
// empty text.
ConsoleGetType(TypeTriggerPolyhedron)
{
   const Polyhedron& p = *static_cast<const Polyhedron*>(dptr);
   char* buffer = Con::getReturnBuffer(1024);
   if (p.pointList.size() < 8 || p.edgeList.size() < 7)
   {
      buffer[0] = 0;
      return buffer;
   }
   const Point3F& o = p.pointList[0];
   auto away = [&p, &o](U32 edge)
   {
      const Polyhedron::Edge& e = p.edgeList[edge];
      // Edges may store point 0 at either end: edge 3 is kept as 3, 0, so the other end is point 3
      // and the difference is C. An index past the points yields a zero vector.
      const U32 other = e.vertex[0] == 0 ? e.vertex[1] : e.vertex[0];
      return other < U32(p.pointList.size()) ? p.pointList[other] - o : Point3F(0.0f, 0.0f, 0.0f);
   };
   const Point3F a = away(0), c = away(3), b = away(6);
   // The largest float takes 48 characters in this format with its sign, so twelve values and
   // their spaces stay under 600 and fit the buffer. The vectors go out in the order A, B, C that
   // the setter expects.
   std::snprintf(buffer, 1024, "%7.7f %7.7f %7.7f %7.7f %7.7f %7.7f %7.7f %7.7f %7.7f %7.7f %7.7f %7.7f", o.x, o.y,
                 o.z, a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z);
   return buffer;
}

// --- the zone -------------------------------------------------------------------------------------

PhysicalZone::PhysicalZone()
{
   mNetFlags |= Ghostable | ScopeAlways;
   mTypeMask |= PhysicalZoneObjectType;
   mObjBox = Box3F(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
}

// The box convexes point back at this zone, so they are deleted with it even when onRemove never
// ran.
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
   // A script assignment fills mPolyhedron alone; the box and the clip planes follow when onAdd
   // passes the volume to setPolyhedron.
   addField("polyhedron", TypeTriggerPolyhedron, Offset(mPolyhedron, PhysicalZone));
   endGroup("Misc");
}

bool PhysicalZone::onAdd()
{
   if (!Parent::onAdd())
      return false;
   auto clampReported = [](F32& value, F32 bound, const char* text, const char* axis)
   {
      // The bounds themselves are allowed: 40 passes silently, while 45 is reported and becomes
      // 40.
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
   // setPolyhedron assigns its argument to mPolyhedron, so it gets a copy and not the member
   // itself.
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

void PhysicalZone::setPolyhedron(const Polyhedron& polyhedron)
{
   mPolyhedron = polyhedron;
   if (mPolyhedron.pointList.empty())
      mObjBox = Box3F(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
   else
   {
      // Starts inside out so that the first point replaces both ends on every axis. Points with x
      // of 0 and 1 and y of -1 and 0 end as exactly those ranges.
      mObjBox = Box3F(1e10f, 1e10f, 1e10f, -1e10f, -1e10f, -1e10f);
      for (const Point3F& p : mPolyhedron.pointList)
         for (U32 axis = 0; axis < 3; ++axis)
         {
            mObjBox.minExtents[axis] = std::min(mObjBox.minExtents[axis], p[axis]);
            mObjBox.maxExtents[axis] = std::max(mObjBox.maxExtents[axis], p[axis]);
         }
   }
   // Setting the unchanged transform again runs the zone's own setTransform, which on the host
   // marks the volume to be sent. The local copy keeps the argument apart from the matrix being
   // replaced.
   const MatrixF transform = getTransform();
   setTransform(transform);
   mClippedList.clear();
   mClippedList.mPlaneList = mPolyhedron.planeList;
   resetClipBase();
}

// The base takes world points into the zone's unscaled object space, where the planes lie: the
// world transform applies first, then the division by the scale. For an unrotated zone at x = 10
// with scale 2, world x = 13 becomes 3 and then 1.5. It has to run again whenever transform or
// scale changes.
void PhysicalZone::resetClipBase()
{
   MatrixF base;
   base.scale(Point3F(1.0f / mObjScale.x, 1.0f / mObjScale.y, 1.0f / mObjScale.z));
   base.mul(getWorldTransform());
   mClippedList.setBaseTransform(base);
}

void PhysicalZone::setTransform(const MatrixF& transform)
{
   Parent::setTransform(transform);
   resetClipBase();
   // The placement shares its mask bit with the volume, so each move sends the points, planes and
   // edges again.
   if (!isGhost())
      markDirty(InitialUpdateMask);
}

// The world box and sphere only tell the object where to look; the clip planes decide, and any
// polygon left in the list counts as inside. A zone without points holds nothing.
bool PhysicalZone::testObject(SceneObject* object)
{
   if (mPolyhedron.pointList.empty())
      return false;
   // Polygons left from the last object tested would otherwise count as a hit for this one.
   mClippedList.clear();
   const Box3F& box = getWorldBox();
   const SphereF sphere(box.getCenter(), (box.maxExtents - box.getCenter()).len());
   object->buildPolyList(&mClippedList, box, sphere);
   return !mClippedList.isEmpty();
}

// Host only, as a ghost takes the flag from unpackUpdate. A repeated call marks nothing, so it
// causes no further update.
void PhysicalZone::activate()
{
   if (isGhost())
      return;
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
   Box3F local;
   mTransformBox(box, getWorldTransform(), local);
   // Dividing by the scale makes the query box comparable with mObjBox, which is unscaled.
   for (Point3F* corner : {&local.minExtents, &local.maxExtents})
      corner->set(corner->x / mObjScale.x, corner->y / mObjScale.y, corner->z / mObjScale.z);
   if (!local.isOverlapped(mObjBox))
      return;
   WorkingListEntry* head = working->getWorkingList();
   // One box per zone is enough for a working list, so a box found from an earlier query ends the
   // call.
   for (WorkingListEntry* entry = head->wLink.next; entry != head; entry = entry->wLink.next)
      if (entry->mConvex->getObject() == this && entry->mConvex->getType() == BoxConvexType)
         return;
   auto* convex = new BoxConvex;
   convex->mObject = this;
   convex->mCenter = mObjBox.getCenter();
   // BoxConvex takes half sizes: a box from 0 to 4 gives centre 2 and size 2. For a slanted volume
   // this box is larger than the volume, which testObject measures by its planes.
   convex->mSize = mObjBox.getExtents() * 0.5f;
   mConvexList.linkIntoList(convex);
   working->addToWorkingList(convex);
}

// --- network ----------------------------------------------------------------------------------------

U32 PhysicalZone::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 remaining = Parent::packUpdate(connection, mask, stream);
   if (stream->writeFlag(mask & InitialUpdateMask))
   {
      const MatrixF& transform = getTransform();
      for (U32 i = 0; i < 16; ++i)
         stream->write(transform[i]);
      for (U32 axis = 0; axis < 3; ++axis)
         stream->write(mObjScale[axis]);
      stream->write(U32(mPolyhedron.pointList.size()));
      for (const Point3F& p : mPolyhedron.pointList)
      {
         stream->write(p.x);
         stream->write(p.y);
         stream->write(p.z);
      }
      stream->write(U32(mPolyhedron.planeList.size()));
      for (const PlaneF& p : mPolyhedron.planeList)
      {
         stream->write(p.x);
         stream->write(p.y);
         stream->write(p.z);
         stream->write(p.d);
      }
      stream->write(U32(mPolyhedron.edgeList.size()));
      for (const Polyhedron::Edge& e : mPolyhedron.edgeList)
      {
         stream->write(e.face[0]);
         stream->write(e.face[1]);
         stream->write(e.vertex[0]);
         stream->write(e.vertex[1]);
      }
      stream->write(mVelocityMod);
      stream->write(mGravityMod);
      stream->write(mAppliedForce.x);
      stream->write(mAppliedForce.y);
      stream->write(mAppliedForce.z);
   }
   // Outside the block above, so the flag goes out with every update and ActiveMask only has to
   // trigger one.
   stream->writeFlag(mActive);
   return remaining;
}

namespace
{
// Called before each setSize, so a count from the peer is held to its cap before it sizes a list
// or drives a loop.
bool readZoneCount(BitStream* stream, U32 cap, U32* count)
{
   stream->read(count);
   return !stream->hasError() && *count <= cap;
}
} // namespace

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
      // Everything is read into locals first, so a refused block leaves the volume, placement,
      // modifiers and active flag as they were.
      Polyhedron volume;
      U32 count = 0;
      if (!readZoneCount(stream, MaxNetPoints, &count))
      {
         NetConnection::setPacketError("Invalid packet (physical zone points).");
         return;
      }
      volume.pointList.setSize(count);
      for (Point3F& p : volume.pointList)
      {
         stream->read(&p.x);
         stream->read(&p.y);
         stream->read(&p.z);
      }
      if (!readZoneCount(stream, MaxNetPlanes, &count))
      {
         NetConnection::setPacketError("Invalid packet (physical zone planes).");
         return;
      }
      volume.planeList.setSize(count);
      for (PlaneF& p : volume.planeList)
      {
         stream->read(&p.x);
         stream->read(&p.y);
         stream->read(&p.z);
         stream->read(&p.d);
      }
      if (!readZoneCount(stream, MaxNetEdges, &count))
      {
         NetConnection::setPacketError("Invalid packet (physical zone edges).");
         return;
      }
      volume.edgeList.setSize(count);
      const U32 planes = volume.planeList.size(), points = volume.pointList.size();
      for (Polyhedron::Edge& e : volume.edgeList)
      {
         stream->read(&e.face[0]);
         stream->read(&e.face[1]);
         stream->read(&e.vertex[0]);
         stream->read(&e.vertex[1]);
         // With 6 planes and 8 points, face 5 and vertex 7 pass and vertex 8 is refused. After a
         // stream error the indices mean nothing, and the test below the modifiers then drops the
         // update.
         if (!stream->hasError() &&
             (e.face[0] >= planes || e.face[1] >= planes || e.vertex[0] >= points || e.vertex[1] >= points))
         {
            NetConnection::setPacketError("Invalid packet (physical zone edge).");
            return;
         }
      }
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
      // setPolyhedron has just built the clip base with the old scale. Storing the new scale
      // before setTransform lets that call rebuild the base from both new values.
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

// Changes the caller's values and does not set them, so they must hold starting values. From a
// gravity of 1, zones of 0.5 and 2 give 1 again, and forces of 100 and -40 along z add up to 60.
// Without a container both stay unchanged.
void applyPhysicalZones(SceneObject* object, F32* gravityMod, Point3F* appliedForce)
{
   Container* container = object->getContainer();
   if (!container)
      return;
   Vector<SceneObject*> zones;
   container->findObjects(object->getWorldBox(), PhysicalZoneObjectType, zones);
   for (SceneObject* found : zones)
   {
      auto* zone = dynamic_cast<PhysicalZone*>(found);
      // The world box query can return a zone the object merely comes near, so the polygon test
      // decides; it comes last because it is the costly one.
      if (zone && zone->isActive() && zone->testObject(object))
      {
         *gravityMod *= zone->getGravityMod();
         *appliedForce += zone->getForce();
      }
   }
}
