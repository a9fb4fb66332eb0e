// Trigger: an invisible parallelepiped of the mission that tells scripts
// when game objects enter it, stay in it and leave it. It lives on the host
// only (ghosted, always in scope, only while the world editor runs). Moving
// objects (the player's ground contact) offer themselves through
// potentialEnterObject; the trigger keeps the objects inside, re-tests them
// every tickPeriodMS and calls its TriggerData's script methods:
//   "onEnterTrigger" (datablock, trigger, object)  an object came in
//   "onLeaveTrigger" (datablock, trigger, object)  it left or was deleted
//   "onTickTrigger"  (datablock, trigger)           after a re-test, objects inside
// The datablock's default methods tell the other objects of the trigger's
// group ("onTrigger" with 1 or 0, "onTriggerTick"). Every script may delete
// the trigger or any object inside: both are held by safe pointers and
// checked after each call.
//
// The volume's script form is the console type TypeTriggerPolyhedron (also
// PhysicalZone's): one text of 12 numbers, corner O and edge vectors A, B, C.
// Points 0 O, 1 O+A, 2 O+B, 3 O+C, 4 O+A+B, 5 O+A+C, 6 O+B+C, 7 O+A+B+C;
// planes 0 CxA, 1 AxB, 2 BxC through point 0, 3 BxA, 4 CxB, 5 AxC through
// point 7; twelve edges (faces, vertices). It reads back with "%7.7f".
//
// The volume's network form (shared with PhysicalZone):
//   32 point count (at most MaxNetPolyhedronPoints), points as 3 F32
//   32 plane count (at most MaxNetPolyhedronPlanes), planes as x y z d F32
//   32 edge count (at most MaxNetPolyhedronEdges), edges as 4 x 32: face 0, face 1,
//      vertex 0, vertex 1 (each below the plane or point count)
// A count above its cap or an index out of range is a packet error.
//
// Trigger update (after GameBase's), in full every time:
//   transform (BitStream::writeTransform), 3 F32 scale, the volume.
// TriggerData (after GameBaseData's): 32 tickPeriodMS.
// Main thread only.
#pragma once

#include "collision/convex.h"
#include "collision/earlyOutPolyList.h"
#include "collision/polyhedron.h"
#include "console/consoleTypes.h"
#include "game/gameBase.h"

extern S32 TypeTriggerPolyhedron;

// --- the volume, shared with PhysicalZone --------------------------------------------------------

constexpr U32 MaxNetPolyhedronPlanes = 32;
constexpr U32 MaxNetPolyhedronPoints = 256;
constexpr U32 MaxNetPolyhedronEdges = 512;

// The parallelepiped of corner o and edge vectors a, b, c.
void buildTriggerPolyhedron(const Point3F& o, const Point3F& a, const Point3F& b, const Point3F& c,
                            Polyhedron& out);
void writePolyhedron(BitStream* stream, const Polyhedron& polyhedron);
// Reads a peer's volume into out. False on a stream error (out is then
// partly read) or on a count or index the volume cannot have, which also
// sets the packet error "Invalid packet (<owner> points|planes|edges|edge).".
bool readPolyhedron(BitStream* stream, Polyhedron* out, const char* owner);
// The points' bounds; -0.5 .. 0.5 on every axis without points.
Box3F polyhedronBounds(const Polyhedron& polyhedron);

// Whether objects reach into a volume: the volume's planes in its owner's
// unscaled object space, tested with an early-out list.
class PolyhedronTest
{
public:
   // Takes the planes of the volume and the owner's current placement.
   void setVolume(const Polyhedron& polyhedron, const SceneObject& owner);
   // After the owner moved or was scaled.
   void setPlacement(const SceneObject& owner);
   // False for a volume without points; otherwise whether any vertex or
   // polygon of object lies inside.
   bool holds(const Polyhedron& polyhedron, const SceneObject& owner, SceneObject* object);

private:
   EarlyOutPolyList mList;
};

// --- the trigger -------------------------------------------------------------------------------

class TriggerData : public GameBaseData
{
public:
   typedef GameBaseData Parent;
   DECLARE_CONOBJECT(TriggerData);
   static void registerFields();

   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   // Milliseconds between re-tests of the objects inside (compared unsigned).
   S32 tickPeriodMS = 100;
};

class Trigger : public GameBase
{
public:
   typedef GameBase Parent;
   DECLARE_CONOBJECT(Trigger);
   static void registerFields();

   Trigger();
   ~Trigger() override;

   bool onAdd() override;
   void onRemove() override;
   void onObjectDeleted(SimObject* object) override;
   void onEditorEnter() override;
   void onEditorLeave() override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   void setTransform(const MatrixF& transform) override;
   void collectConvexes(const Box3F& box, Convex* working) override;
   bool assignDataBlock(GameBaseData* dataBlock) override;
   void simulateTick(const MoveRecord* move) override;

   // Host only: a moving object that touches the trigger. It enters (and
   // "onEnterTrigger" runs) when it is not inside yet and reaches in.
   void potentialEnterObject(GameBase* object);
   bool testObject(SceneObject* object);
   void setTriggerPolyhedron(const Polyhedron& polyhedron);

   const Polyhedron& getTriggerPolyhedron() const { return mPolyhedron; }
   U32 getNumObjects() const { return mObjects.size(); }
   // Null for an index outside 0 .. count - 1.
   GameBase* getObject(S32 index) const;

private:
   S32 indexOf(SimObject* object) const;
   // Takes the object out (no script runs); false when it was not inside.
   bool takeOut(SimObject* object);
   // The datablock's method with this trigger's id and, when given, the
   // object's; the script may delete anything.
   void tellDataBlock(const char* method, SimObject* object);
   void retestObjects();

   Polyhedron mPolyhedron;
   PolyhedronTest mTest;
   // The objects inside, each watched by a delete notification.
   Vector<GameBase*> mObjects;
   U32 mLastThink = 0;
   Convex mConvexList;
};
