// Triggers: the volume's console type, its network form and object test
// (shared with PhysicalZone), TriggerData, the trigger's objects inside
// with their enter, leave and tick scripts, its network form and script
// methods, and the datablock's default handlers.
#include "game/objects/trigger.h"

#include "console/console.h"
#include "console/consoleObject.h"
#include "console/simObjects/simSet.h"
#include "core/bitStream.h"
#include "game/gameProcess.h"
#include "game/player/playerCollision.h"
#include "math/mMathFn.h"
#include "platform/platformString.h"
#include "sim/net/netConnection.h"

#include <algorithm>
#include <cstdio>
#include <vector>

// Builds, stores, sends and tests a convex volume, and keeps the list of objects inside a trigger.
// Objects are offered through potentialEnterObject, then retested periodically by simulateTick,
// and each change is told to the datablock's script methods with object ids. The default handlers
// at the end pass these events on to the members of the trigger's group. Scripts may delete the
// trigger or its objects at nearly every call, so lists are changed before a script runs and the
// trigger is checked afterwards where work remains.
IMPLEMENT_CO_DATABLOCK_V1(TriggerData);
IMPLEMENT_CO_NETOBJECT_V1(Trigger);

// --- the volume --------------------------------------------------------------------------------

namespace
{
// The twelve edges of the parallelepiped: faces, then vertices.
constexpr U32 kTriggerEdges[12][4] = {{0, 1, 0, 1}, {0, 4, 1, 5}, {0, 3, 5, 3}, {0, 2, 3, 0},
                                      {3, 2, 3, 6}, {2, 5, 6, 2}, {2, 1, 2, 0}, {4, 1, 1, 4},
                                      {1, 5, 4, 2}, {4, 5, 4, 7}, {3, 4, 5, 7}, {3, 5, 7, 6}};

// The normal is taken by value because it is normalised in place; cross products of edge vectors
// have the length of the face's area.
PlaneF planeThrough(Point3F normal, const Point3F& point)
{
   normal.normalize();
   return PlaneF(point, normal);
}
} // namespace

// Points 1 to 3 are the ends of a, b and c, and point 7 is the corner opposite o. The order of the
// points and planes is fixed, since kTriggerEdges refers to them by index and the console text is
// read back through edges 0, 3 and 6.
void buildTriggerPolyhedron(const Point3F& o, const Point3F& a, const Point3F& b, const Point3F& c,
                            Polyhedron& out)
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
   // Three faces meet at o and three at the far corner, with opposite faces using swapped cross
   // products. The handedness of a, b, c decides the side: with a = (1,0,0), b = (0,-1,0), c =
   // (0,0,1) plane 1 gets a x b = (0,0,-1), out of the box, as do the others; b = (0,1,0) would
   // turn all six inward.
   out.planeList[0] = planeThrough(mCross(c, a), o);
   out.planeList[1] = planeThrough(mCross(a, b), o);
   out.planeList[2] = planeThrough(mCross(b, c), o);
   out.planeList[3] = planeThrough(mCross(b, a), far);
   out.planeList[4] = planeThrough(mCross(c, b), far);
   out.planeList[5] = planeThrough(mCross(a, c), far);
   out.edgeList.setSize(12);
   for (U32 i = 0; i < 12; ++i)
   {
      out.edgeList[i].face[0] = kTriggerEdges[i][0];
      out.edgeList[i].face[1] = kTriggerEdges[i][1];
      out.edgeList[i].vertex[0] = kTriggerEdges[i][2];
      out.edgeList[i].vertex[1] = kTriggerEdges[i][3];
   }
}

ConsoleType(TypeTriggerPolyhedron, sizeof(Polyhedron), "TriggerPolyhedron");

// Parses into a local array first, so bad text prints a message and leaves the field as it was. "0
// 0 0 1 0 0 0 -1 0 0 0 1" gives a box from (0,-1,0) to (1,0,1). Only the polyhedron is written;
// the object's box and test follow when the volume is set through its setter.
ConsoleSetType(TypeTriggerPolyhedron)
{
   if (argc != 1)
   {
      Con::printf("(TypeTriggerPolyhedron) multiple args not supported for polyhedra");
      return;
   }
   F32 v[12];
   if (std::sscanf(argv[0], "%g %g %g %g %g %g %g %g %g %g %g %g", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6],
                   &v[7], &v[8], &v[9], &v[10], &v[11]) != 12)
   {
      Con::printf("Bad polyhedron!");
      return;
   }
   buildTriggerPolyhedron(Point3F(v[0], v[1], v[2]), Point3F(v[3], v[4], v[5]), Point3F(v[6], v[7], v[8]),
                          Point3F(v[9], v[10], v[11]), *static_cast<Polyhedron*>(dptr));
}

// The corner is point 0; A, B and C are the far ends of edges 0, 6 and 3
// (the edges at point 0) less the corner. A volume that is not a trigger
// box (none yet, or a peer's odd one) reads as an empty text.
ConsoleGetType(TypeTriggerPolyhedron)
{
   const Polyhedron& p = *static_cast<const Polyhedron*>(dptr);
   char* buffer = Con::getReturnBuffer(1024);
   buffer[0] = 0;
   // Edge 6 is the highest one read below, hence at least seven edges.
   if (p.pointList.empty() || p.edgeList.size() < 7)
      return buffer;
   const Point3F& o = p.pointList[0];
   auto away = [&p, &o](U32 edge)
   {
      const Polyhedron::Edge& e = p.edgeList[edge];
      // Edges 3 and 6 store point 0 as their second vertex and edge 0 as its first, so the end
      // that is not 0 is chosen. For edge 3 that is point 3, which gives c.
      const U32 other = e.vertex[0] == 0 ? e.vertex[1] : e.vertex[0];
      return other < U32(p.pointList.size()) ? p.pointList[other] - o : Point3F(0.0f, 0.0f, 0.0f);
   };
   // Written back in the order a, b, c that the setter expects, though c comes from the lower edge
   // number; swapping them would mirror the volume on a reload.
   const Point3F a = away(0), c = away(3), b = away(6);
   std::snprintf(buffer, 1024, "%7.7f %7.7f %7.7f %7.7f %7.7f %7.7f %7.7f %7.7f %7.7f %7.7f %7.7f %7.7f", o.x, o.y,
                 o.z, a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z);
   return buffer;
}

Box3F polyhedronBounds(const Polyhedron& polyhedron)
{
   if (polyhedron.pointList.empty())
      return Box3F(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
   // Starts inside out so that the first point replaces both extents. Points (0,-1,0) and (1,0,1)
   // alone already give exactly those two corners as minimum and maximum.
   Box3F box(1e10f, 1e10f, 1e10f, -1e10f, -1e10f, -1e10f);
   for (const Point3F& p : polyhedron.pointList)
      for (U32 axis = 0; axis < 3; ++axis)
      {
         box.minExtents[axis] = std::min(box.minExtents[axis], p[axis]);
         box.maxExtents[axis] = std::max(box.maxExtents[axis], p[axis]);
      }
   return box;
}

// Keeps its own copy of the planes, so it must be called again whenever the polyhedron changes; a
// mere move or new scale needs only setPlacement.
void PolyhedronTest::setVolume(const Polyhedron& polyhedron, const SceneObject& owner)
{
   mList.clear();
   mList.mPlaneList = polyhedron.planeList;
   setPlacement(owner);
}

// World space into the owner's unscaled object space.
void PolyhedronTest::setPlacement(const SceneObject& owner)
{
   const Point3F& scale = owner.getScale();
   MatrixF base;
   base.scale(Point3F(1.0f / scale.x, 1.0f / scale.y, 1.0f / scale.z));
   // The inverse scale is applied after the world-to-object transform. For an owner at x = 10 with
   // scale 2, world x = 14 becomes 4 and then 2, which is comparable with the polyhedron's own
   // coordinates.
   base.mul(owner.getWorldTransform());
   mList.setBaseTransform(base);
}

// Lets the object put its polygons into a list that clips them against the volume's planes;
// whatever survives means contact. The polyhedron is used only to reject a volume without points,
// since the planes come from the last setVolume.
bool PolyhedronTest::holds(const Polyhedron& polyhedron, const SceneObject& owner, SceneObject* object)
{
   if (polyhedron.pointList.empty() || !object)
      return false;
   // Drops what the previous object left behind, which would otherwise count as a hit for this
   // one.
   mList.clear();
   const Box3F& box = owner.getWorldBox();
   // The sphere encloses the whole box: its radius is half the diagonal, about 1.73 for a box with
   // sides of 2.
   const SphereF sphere(box.getCenter(), (box.maxExtents - box.getCenter()).len());
   object->buildPolyList(&mList, box, sphere);
   return !mList.isEmpty();
}

// --- the volume's network form ----------------------------------------------------------------

void writePolyhedron(BitStream* stream, const Polyhedron& polyhedron)
{
   // Each list is preceded by its count. Edges go last because the reader checks their indices
   // against the point and plane counts it already holds.
   stream->write(U32(polyhedron.pointList.size()));
   for (const Point3F& p : polyhedron.pointList)
   {
      stream->write(p.x);
      stream->write(p.y);
      stream->write(p.z);
   }
   stream->write(U32(polyhedron.planeList.size()));
   for (const PlaneF& p : polyhedron.planeList)
   {
      stream->write(p.x);
      stream->write(p.y);
      stream->write(p.z);
      stream->write(p.d);
   }
   stream->write(U32(polyhedron.edgeList.size()));
   for (const Polyhedron::Edge& e : polyhedron.edgeList)
   {
      stream->write(e.face[0]);
      stream->write(e.face[1]);
      stream->write(e.vertex[0]);
      stream->write(e.vertex[1]);
   }
}

namespace
{
// A count from the peer: false on a stream error, or (with the packet
// error) above cap.
bool readVolumeCount(BitStream* stream, U32 cap, U32* count, const char* owner, const char* what)
{
   *count = 0;
   stream->read(count);
   if (stream->hasError())
      return false;
   if (*count <= cap)
      return true;
   char text[96];
   // Owner and part make up the text, for example "Invalid packet (trigger points)."
   std::snprintf(text, sizeof(text), "Invalid packet (%s %s).", owner, what);
   NetConnection::setPacketError(text);
   return false;
}

bool isFinite(const Polyhedron& volume)
{
   for (const Point3F& point : volume.pointList)
      if (!point.isFinite())
         return false;
   // Planes are checked as well as points, because they arrive as separate numbers and are not
   // recomputed from the points.
   for (const PlaneF& plane : volume.planeList)
      if (!plane.getNormal().isFinite() || !std::isfinite(plane.d))
         return false;
   return true;
}
} // namespace

// Fills out step by step, so after a false result it may hold part of a volume; callers read into
// a local and discard it then.
bool readPolyhedron(BitStream* stream, Polyhedron* out, const char* owner)
{
   U32 count = 0;
   // The cap is checked before the list is sized, so a wild count cannot ask for a huge
   // allocation.
   if (!readVolumeCount(stream, MaxNetPolyhedronPoints, &count, owner, "points"))
      return false;
   out->pointList.setSize(count);
   for (Point3F& p : out->pointList)
   {
      stream->read(&p.x);
      stream->read(&p.y);
      stream->read(&p.z);
   }
   if (!readVolumeCount(stream, MaxNetPolyhedronPlanes, &count, owner, "planes"))
      return false;
   out->planeList.setSize(count);
   for (PlaneF& p : out->planeList)
   {
      stream->read(&p.x);
      stream->read(&p.y);
      stream->read(&p.z);
      stream->read(&p.d);
   }
   if (!readVolumeCount(stream, MaxNetPolyhedronEdges, &count, owner, "edges"))
      return false;
   out->edgeList.setSize(count);
   const U32 planes = out->planeList.size(), points = out->pointList.size();
   for (Polyhedron::Edge& e : out->edgeList)
   {
      e = Polyhedron::Edge{{0, 0}, {0, 0}};
      stream->read(&e.face[0]);
      stream->read(&e.face[1]);
      stream->read(&e.vertex[0]);
      stream->read(&e.vertex[1]);
      // Checked before the indices, so a stream that ran out is not reported as a bad edge.
      if (stream->hasError())
         return false;
      // Indices must be below the counts just read: with 8 points, vertex 7 is accepted and 8 is
      // refused. Later code can then index the lists by edge.
      if (e.face[0] >= planes || e.face[1] >= planes || e.vertex[0] >= points || e.vertex[1] >= points)
      {
         char text[96];
         std::snprintf(text, sizeof(text), "Invalid packet (%s edge).", owner);
         NetConnection::setPacketError(text);
         return false;
      }
   }
   // Single coordinate reads are not checked; an error among them shows up at the next count, at
   // an edge, or here when there are no edges.
   return !stream->hasError();
}

// --- TriggerData -------------------------------------------------------------------------------

void TriggerData::registerFields()
{
   Parent::registerFields();
   addField("tickPeriodMS", TypeS32, Offset(tickPeriodMS, TriggerData));
}

void TriggerData::packData(BitStream* stream)
{
   Parent::packData(stream);
   stream->write(tickPeriodMS);
}

void TriggerData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   stream->read(&tickPeriodMS);
}

// --- Trigger: life cycle -----------------------------------------------------------------------

Trigger::Trigger()
{
   // Clients normally get no ghost of a trigger; onEditorEnter turns ghosting on, and
   // onEditorLeave off again.
   mNetFlags &= ~U32(Ghostable);
   mTypeMask |= TriggerObjectType;
   mObjBox = polyhedronBounds(mPolyhedron);
}

Trigger::~Trigger()
{
   mConvexList.deleteAll();
}

void Trigger::registerFields()
{
   Parent::registerFields();
   addField("polyhedron", TypeTriggerPolyhedron, Offset(mPolyhedron, Trigger));
}

bool Trigger::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Runs before the volume is built, so a polyhedron the script assigns is still picked up by the
   // copy below.
   if (!isGhost())
      Con::executefObject(this, 2, "onAdd", getIdString()); // a deletion now waits for the add to end
   // A copy, because the setter assigns its argument to this same member.
   const Polyhedron own = mPolyhedron;
   setTriggerPolyhedron(own);
   addToScene();
   return true;
}

void Trigger::onRemove()
{
   if (!isGhost())
      Con::executefObject(this, 2, "onRemove", getIdString());
   // Without this, the later deletion of an object still inside would notify a trigger that is
   // gone. The objects are dropped without onLeaveTrigger calls.
   for (GameBase* object : mObjects)
      clearNotify(object);
   mObjects.clear();
   mConvexList.deleteAll();
   removeFromScene();
   Parent::onRemove();
}

void Trigger::onEditorEnter()
{
   mNetFlags |= Ghostable;
   setScopeAlways();
}

void Trigger::onEditorLeave()
{
   // Undoes onEditorEnter in reverse order.
   clearScopeAlways();
   mNetFlags &= ~U32(Ghostable);
}

bool Trigger::assignDataBlock(GameBaseData* dataBlock)
{
   // The type is checked first, so a datablock of another class never replaces the current one.
   if (!dynamic_cast<TriggerData*>(dataBlock) || !Parent::assignDataBlock(dataBlock))
      return false;
   return notifyNewDataBlock();
}

// --- the volume --------------------------------------------------------------------------------

void Trigger::setTriggerPolyhedron(const Polyhedron& polyhedron)
{
   mPolyhedron = polyhedron;
   mObjBox = polyhedronBounds(mPolyhedron);
   const MatrixF transform = getTransform();
   setTransform(transform);
   mTest.setVolume(mPolyhedron, *this);
}

void Trigger::setTransform(const MatrixF& transform)
{
   Parent::setTransform(transform);
   // The test holds its own world-to-object matrix, which goes stale with each move.
   mTest.setPlacement(*this);
   if (!isGhost())
      markDirty(InitialUpdateMask);
}

bool Trigger::testObject(SceneObject* object)
{
   return mTest.holds(mPolyhedron, *this, object);
}

void Trigger::collectConvexes(const Box3F& box, Convex* working)
{
   mConvexList.collectGarbage();
   // The convex is made from the object box, so a skewed volume is swept against as its bounds.
   if (boxInObjectSpace(this, box).isOverlapped(mObjBox))
      addBoxConvexOnce(&mConvexList, working, new BoxConvex, this, mObjBox);
}

// --- the objects inside ------------------------------------------------------------------------

S32 Trigger::indexOf(SimObject* object) const
{
   for (U32 i = 0; i < mObjects.size(); ++i)
      if (mObjects[i] == object)
         return S32(i);
   return -1;
}

bool Trigger::takeOut(SimObject* object)
{
   const S32 index = indexOf(object);
   if (index < 0)
      return false;
   mObjects.erase(U32(index));
   return true;
}

GameBase* Trigger::getObject(S32 index) const
{
   return index >= 0 && index < S32(mObjects.size()) ? mObjects[U32(index)] : nullptr;
}

// Passes ids as text, each fitting 16 bytes since a 32-bit number has at most ten digits. Does
// nothing on a ghost or without a datablock. The script may delete the trigger, so callers must
// not touch members afterwards without checking.
void Trigger::tellDataBlock(const char* method, SimObject* object)
{
   if (isGhost() || !mDataBlock)
      return;
   char self[16], other[16];
   std::snprintf(self, sizeof(self), "%u", getId());
   if (!object)
   {
      Con::executefObject(mDataBlock, 2, method, self);
      return;
   }
   std::snprintf(other, sizeof(other), "%u", object->getId());
   Con::executefObject(mDataBlock, 3, method, self, other);
}

void Trigger::potentialEnterObject(GameBase* object)
{
   // The list lookup comes before the polygon test, which is the costly part, and keeps an object
   // from entering twice.
   if (isGhost() || !object || indexOf(object) >= 0 || !testObject(object))
      return;
   // Listed and watched before the script runs, so the handler already sees the object counted and
   // its deletion is noticed even from inside the handler.
   mObjects.push_back(object);
   deleteNotify(object);
   tellDataBlock("onEnterTrigger", object);
}

// The delete notification of that object is gone already.
void Trigger::onObjectDeleted(SimObject* object)
{
   Parent::onObjectDeleted(object);
   // Taken out first, so the leave handler counts only those who remain; its id can still be read
   // here.
   if (takeOut(object))
      tellDataBlock("onLeaveTrigger", object);
}

// --- the tick ----------------------------------------------------------------------------------

void Trigger::simulateTick(const MoveRecord* move)
{
   Parent::simulateTick(move);
   auto* data = dynamic_cast<TriggerData*>(mDataBlock);
   if (isGhost() || mObjects.empty() || !data)
      return;
   // Counts milliseconds since the last test, and only while something is inside. With ticks of 32
   // ms and a period of 100, the counter goes 0, 32, 64, 96, 128, and the fifth tick resets it and
   // tests. The comparison includes equality, so even a period of 0 skips one tick between tests.
   if (U32(data->tickPeriodMS) >= mLastThink)
   {
      mLastThink += GameTickList::TickMs;
      return;
   }
   mLastThink = 0;
   SimObjectPtr<Trigger> self(this);
   retestObjects();
   // Leave scripts may have deleted the trigger or emptied it; the tick is told only if both it
   // and some object remain.
   if (self && !mObjects.empty())
      tellDataBlock("onTickTrigger", nullptr);
}

// Last to first, over a copy: a leave script may delete this trigger, any
// object inside, or make others enter.
void Trigger::retestObjects()
{
   SimObjectPtr<Trigger> self(this);
   std::vector<SimObjectPtr<GameBase>> inside(mObjects.begin(), mObjects.end());
   for (size_t i = inside.size(); i-- > 0;)
   {
      GameBase* object = inside[i];
      // Skips objects deleted since the copy, those an earlier script already took out, and those
      // still inside.
      if (!object || indexOf(object) < 0 || testObject(object))
         continue;
      // Both steps precede the script: the handler then sees the new count, and an object it
      // deletes does not leave a second time through onObjectDeleted.
      takeOut(object);
      clearNotify(object);
      tellDataBlock("onLeaveTrigger", object);
      if (!self)
         return;
   }
}

// --- network -----------------------------------------------------------------------------------

U32 Trigger::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 remaining = Parent::packUpdate(connection, mask, stream);
   stream->writeTransform(getTransform());
   for (U32 axis = 0; axis < 3; ++axis)
      stream->write(mObjScale[axis]);
   writePolyhedron(stream, mPolyhedron);
   return remaining;
}

void Trigger::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   MatrixF transform;
   stream->readTransform(&transform);
   Point3F scale;
   for (U32 axis = 0; axis < 3; ++axis)
      stream->read(&scale[axis]);
   Polyhedron volume;
   if (!readPolyhedron(stream, &volume, "trigger") || stream->hasError())
      return;
   // The update ends here: one that is not finite is dropped whole, as its
   // box would overlap every query.
   if (!transform.isFinite() || !scale.isFinite() || !isFinite(volume))
   {
      Con::errorf("Trigger::unpackUpdate: refused a transform, scale or volume that is not finite");
      return;
   }
   setTriggerPolyhedron(volume);
   // The scale goes in before the last setTransform, which rebuilds the test's placement from it.
   setScale(scale);
   setTransform(transform);
}

// --- script methods ----------------------------------------------------------------------------

ConsoleMethod(Trigger, getNumObjects, S32, 2, 2, "")
{
   return S32(object->getNumObjects());
}

ConsoleMethod(Trigger, getObject, S32, 3, 3, "")
{
   GameBase* inside = object->getObject(strToInt(argv[2]));
   // An index out of range, negative ones included, gives -1.
   return inside ? S32(inside->getId()) : -1;
}

namespace
{
// Calls method on every object of the trigger's group with the trigger's
// id (and value, when given). Each script may delete the trigger or any
// member: the members are held by safe pointers.
void tellTriggerGroup(const char* triggerName, const char* method, const char* value)
{
   auto* trigger = dynamic_cast<Trigger*>(Sim::findObject(triggerName));
   SimGroup* group = trigger ? trigger->getGroup() : nullptr;
   if (!group)
      return;
   char id[16];
   // Saved as text up front, since the trigger may be gone after the first member's script while
   // the others still need its id.
   std::snprintf(id, sizeof(id), "%u", trigger->getId());
   // Copied because scripts can add to or remove from the group during the loop. The trigger
   // belongs to this group, so it receives the call as well.
   std::vector<SimObjectPtr<SimObject>> members(group->begin(), group->end());
   for (SimObjectPtr<SimObject>& member : members)
   {
      if (!member)
         continue;
      if (value)
         Con::executefObject(member, 3, method, id, value);
      else
         Con::executefObject(member, 2, method, id);
   }
}
} // namespace

ConsoleMethod(TriggerData, onEnterTrigger, void, 4, 4, "")
{
   (void)object;
   // Sent for each object that enters, even if others are inside already.
   tellTriggerGroup(argv[2], "onTrigger", "1");
}

ConsoleMethod(TriggerData, onLeaveTrigger, void, 4, 4, "")
{
   (void)object;
   // Looked up again by id, as the trigger may no longer exist. The object has left the list by
   // now, so zero means the last one went: two objects entering and leaving give "1", "1" and a
   // single "0".
   auto* trigger = dynamic_cast<Trigger*>(Sim::findObject(argv[2]));
   if (trigger && trigger->getNumObjects() == 0)
      tellTriggerGroup(argv[2], "onTrigger", "0");
}

ConsoleMethod(TriggerData, onTickTrigger, void, 3, 3, "")
{
   (void)object;
   // Goes without a value, so members receive only the trigger's id.
   tellTriggerGroup(argv[2], "onTriggerTick", nullptr);
}
