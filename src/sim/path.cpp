// Path and Marker: mission paths over the server path manager.
#include "sim/path.h"

#include "console/consoleTypes.h"
#include "console/sim.h"
#include "core/bitStream.h"
#include "editor/editorFlag.h"
#include "sim/net/netConnection.h"
#include "sim/pathManager.h"

#include <algorithm>
#include <cmath>
#include <deque>

IMPLEMENT_CONOBJECT(Path);
IMPLEMENT_CO_NETOBJECT_V1(Marker);

namespace
{
const EnumTable::Enums kMarkerTypes[] = {
    {Marker::Normal, "Normal"},
    {Marker::PositionOnly, "Position Only"},
    {Marker::Kink, "Kink"},
};
// The count must match the rows above, so a fourth marker type needs 4 here.
const EnumTable kMarkerTypeTable = {3, kMarkerTypes};

const EnumTable::Enums kSmoothingTypes[] = {
    {Marker::SmoothingSpline, "Spline"},
    {Marker::SmoothingLinear, "Linear"},
};
const EnumTable kSmoothingTypeTable = {2, kSmoothingTypes};

// Half of each edge: the box built in onAdd runs from -0.25 to 0.25, 0.5 units a side.
constexpr F32 kMarkerHalfSize = 0.25f;
} // namespace

// --- Marker ----------------------------------------------------------------------------------------

Marker::Marker()
{
   mTypeMask |= MarkerObjectType;
   // Markers start unghosted; onEditorEnter sets this bit and onEditorLeave clears it again.
   mNetFlags &= ~U32(Ghostable);
}

void Marker::registerFields()
{
   Parent::registerFields();
   addGroup("Misc");
   addField("seqNum", TypeS32, Offset(mSeqNum, Marker));
   addField("type", TypeEnum, Offset(mType, Marker), 1, &kMarkerTypeTable);
   addField("msToNext", TypeS32, Offset(mMSToNext, Marker));
   addField("smoothingType", TypeEnum, Offset(mSmoothingType, Marker), 1, &kSmoothingTypeTable);
   endGroup("Misc");
}

bool Marker::onAdd()
{
   if (!Parent::onAdd())
      return false;
   mObjBox = Box3F(Point3F(-kMarkerHalfSize, -kMarkerHalfSize, -kMarkerHalfSize),
                   Point3F(kMarkerHalfSize, kMarkerHalfSize, kMarkerHalfSize));
   // Follows the change of mObjBox, from which the world box is derived.
   resetWorldBox();
   if (isEditingMission())
      onEditorEnter();
   return true;
}

void Marker::onRemove()
{
   if (isEditingMission())
      onEditorLeave();
   Parent::onRemove();
}

void Marker::onGroupAdd()
{
   // Counts members of any type, not just markers, so numbers may have gaps. updatePath uses them
   // only for ordering.
   mSeqNum = S32(getGroup()->size());
}

void Marker::onEditorEnter()
{
   // A repeated call stops here, so the marker is not added to the scene twice.
   if (mInEditorMode)
      return;
   mInEditorMode = true;
   mNetFlags |= Ghostable;
   setScopeAlways();
   addToScene();
}

void Marker::onEditorLeave()
{
   // onRemove may call this for a marker that never entered editor mode; there is then nothing to
   // undo.
   if (!mInEditorMode)
      return;
   mInEditorMode = false;
   removeFromScene();
   mNetFlags &= ~U32(Ghostable);
   clearScopeAlways();
}

void Marker::setTransform(const MatrixF& transform)
{
   Parent::setTransform(transform);
   markDirty(PositionMask);
}

U32 Marker::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 left = Parent::packUpdate(connection, mask, stream);
   // Written whatever the mask holds, because unpackUpdate reads it unconditionally. Making one
   // side conditional would put the stream out of step.
   stream->writeTransform(getTransform());
   return left;
}

void Marker::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   MatrixF transform;
   stream->readTransform(&transform);
   // All 16 elements are checked before setTransform, so one NaN or infinity rejects the whole
   // matrix.
   for (U32 i = 0; i < 16; ++i)
      if (!std::isfinite(transform[i]))
      {
         NetConnection::setPacketError("Invalid packet Marker::unpackUpdate()");
         return;
      }
   setTransform(transform);
}

// --- Path --------------------------------------------------------------------------------------------

void Path::registerFields()
{
   Parent::registerFields();
   addField("isLooping", TypeBool, Offset(mIsLooping, Path));
}

void Path::addObject(SimObject* object)
{
   // Becomes null if this path is deleted during the parent call, so members are not touched
   // afterwards.
   SimObjectPtr<Path> self(this);
   Parent::addObject(object);
   // Until the first updatePath gives the path an id, added markers cause no update. The group
   // test skips an object that did not end up in this path.
   if (self && mPathId != NoPathId && dynamic_cast<Marker*>(object) && object->getGroup() == this)
      updatePath();
}

void Path::removeObject(SimObject* object)
{
   // Must be read before the parent call, after which the object is no longer a member.
   const bool wasMember = isMember(object);
   Parent::removeObject(object);
   if (wasMember && mPathId != NoPathId && dynamic_cast<Marker*>(object))
      updatePath();
}

void Path::updatePath()
{
   // Without a manager no id is taken, so the path stays at NoPathId and a later call can still
   // allocate one.
   if (!gServerPathManager)
      return;
   if (mPathId == NoPathId)
      mPathId = S32(gServerPathManager->allocatePathId());

   std::vector<Marker*> markers;
   for (SimObject* object : *this)
      if (auto* marker = dynamic_cast<Marker*>(object))
         markers.push_back(marker);
   // Group order does not matter: markers numbered 3, 1, 2 are handed over as 1, 2, 3.
   std::sort(markers.begin(), markers.end(),
             [](const Marker* a, const Marker* b) { return a->getSeqNum() < b->getSeqNum(); });

   // Four parallel arrays: index i describes the same marker in each, so every pass of the loop
   // must push to all of them.
   Vector<Point3F> positions;
   Vector<QuatF> rotations;
   Vector<U32> msToNext;
   Vector<U32> smoothing;
   for (Marker* marker : markers)
   {
      positions.push_back(marker->getTransform().getPosition());
      rotations.push_back(QuatF(marker->getTransform()));
      msToNext.push_back(U32(marker->getMsToNext()));
      smoothing.push_back(U32(marker->getSmoothingType()));
   }
   gServerPathManager->updatePath(U32(mPathId), positions, rotations, msToNext, smoothing);
}

ConsoleMethod(Path, getPathId, S32, 2, 2, "()")
{
   return object->getPathId();
}

// Every path below the mission group, breadth first, takes its entry.
ConsoleFunction(pathOnMissionLoadDone, void, 1, 1, "()")
{
   auto* missionGroup = dynamic_cast<SimGroup*>(Sim::findObject("MissionGroup"));
   if (!missionGroup)
      return;
   // Queued groups are held through pointers that turn null on deletion, since updatePath runs
   // while others wait.
   std::deque<SimObjectPtr<SimGroup>> groups{SimObjectPtr<SimGroup>(missionGroup)};
   while (!groups.empty())
   {
      SimObjectPtr<SimGroup> group = groups.front();
      groups.pop_front();
      if (!group)
         continue;
      if (auto* path = dynamic_cast<Path*>(static_cast<SimGroup*>(group)))
         path->updatePath();
      // Tested again because updatePath has run since the last check, and the loop below walks the
      // group's members.
      if (!group)
         continue;
      // Paths are groups too, so their members are searched as well. If MissionGroup holds A and
      // B, and A holds path P, the visits go MissionGroup, A, B, P.
      for (SimObject* object : *group)
         if (auto* inner = dynamic_cast<SimGroup*>(object))
            groups.emplace_back(inner);
   }
}
