// Mission markers: MissionMarker, WayPoint with its team type, SpawnSphere.
#include "game/objects/missionMarker.h"

#include "console/consoleTypes.h"
#include "console/simObjects/simSet.h"
#include "core/bitStream.h"
#include "core/stringTable.h"
#include "editor/editorFlag.h"
#include "sim/net/netConnection.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

// Each marker class writes its parent's part of an update first and then its own sections, each
// behind a flag, and unpackUpdate reads them back in the same order. Field edits bypass the
// setters, so afterFieldEdit marks the matching bits at every level of the hierarchy. Scene
// membership is separate from being added: onAdd, onRemove and the two editor callbacks share one
// flag that keeps joining and leaving paired. WayPoint and SpawnSphere both start at the first bit
// after the base marker's, which works because neither derives from the other.
IMPLEMENT_CO_DATABLOCK_V1(MissionMarkerData);
IMPLEMENT_CO_NETOBJECT_V1(MissionMarker);
IMPLEMENT_CO_NETOBJECT_V1(WayPoint);
IMPLEMENT_CO_NETOBJECT_V1(SpawnSphere);

namespace
{
bool isFinitePoint(const Point3F& p)
{
   return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

bool isFiniteMatrix(const MatrixF& m)
{
   for (U32 i = 0; i < 16; ++i)
      if (!std::isfinite(m[i]))
         return false;
   return true;
}
} // namespace

// --- the team type ------------------------------------------------------------------------------

ConsoleType(TypeWayPointTeam, sizeof(WayPointTeam), "WayPointTeam");
// Before the waypoint is added the owner is null, so a team given at creation is stored without
// marking anything; WayPoint::onAdd marks it later. An empty argument list leaves the old number,
// and text that is no number gives 0.
ConsoleSetType(TypeWayPointTeam)
{
   auto* team = static_cast<WayPointTeam*>(dptr);
   if (argc < 1)
      return;
   team->team = std::atoi(argv[0]);
   if (team->owner && !team->owner->isGhost())
      team->owner->markDirty(WayPoint::TeamMask);
}
ConsoleGetType(TypeWayPointTeam)
{
   // The longest 32-bit number, -2147483648, needs 11 characters and a terminator, so 16 bytes
   // hold any team.
   char* buffer = Con::getReturnBuffer(16);
   std::snprintf(buffer, 16, "%d", static_cast<WayPointTeam*>(dptr)->team);
   return buffer;
}

// --- MissionMarker -------------------------------------------------------------------------------

MissionMarker::MissionMarker()
{
   mTypeMask |= StaticObjectType | StaticShapeObjectType;
   mNetFlags |= ScopeAlways | Ghostable;
}

bool MissionMarker::onAdd()
{
   // A marker without a datablock fails to add, even when the parent accepted it.
   if (!Parent::onAdd() || !getDataBlock())
      return false;
   // With the editor closed the marker is still added and ghosted, just not in the scene;
   // onEditorEnter puts it there later.
   if (isEditingMission())
   {
      addToScene();
      mAddedToScene = true;
   }
   return true;
}

void MissionMarker::onRemove()
{
   // Leaves the scene before the parent's removal runs, and only if it had joined.
   if (mAddedToScene)
   {
      removeFromScene();
      mAddedToScene = false;
   }
   Parent::onRemove();
}

void MissionMarker::onEditorEnter()
{
   // A marker created while the editor is open has already joined in onAdd, so it must not join
   // twice.
   if (mAddedToScene)
      return;
   addToScene();
   mAddedToScene = true;
}

void MissionMarker::onEditorLeave()
{
   if (!mAddedToScene)
      return;
   removeFromScene();
   mAddedToScene = false;
}

void MissionMarker::afterFieldEdit()
{
   Parent::afterFieldEdit();
   // An edit may have written position or scale directly, without passing through setTransform.
   markDirty(PositionMask);
}

void MissionMarker::setTransform(const MatrixF& transform)
{
   Parent::setTransform(transform);
   markDirty(PositionMask);
}

bool MissionMarker::assignDataBlock(GameBaseData* dataBlock)
{
   // The cast also turns away null. It comes first, so a datablock of the wrong type never reaches
   // the parent, and the notification runs only once the parent has accepted the new one.
   if (!dynamic_cast<MissionMarkerData*>(dataBlock) || !Parent::assignDataBlock(dataBlock))
      return false;
   return notifyNewDataBlock();
}

U32 MissionMarker::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   // The parent's leftover bits are returned unchanged: the section below is written whole, so it
   // never adds any of its own.
   const U32 left = Parent::packUpdate(connection, mask, stream);
   if (stream->writeFlag(mask & PositionMask))
   {
      stream->writeTransform(getTransform());
      const Point3F& scale = getScale();
      stream->write(scale.x);
      stream->write(scale.y);
      stream->write(scale.z);
   }
   return left;
}

void MissionMarker::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   if (!stream->readFlag())
      return;
   MatrixF transform;
   Point3F scale;
   stream->readTransform(&transform);
   stream->read(&scale.x);
   stream->read(&scale.y);
   stream->read(&scale.z);
   // Both values are read completely and tested before either is applied, so a bad packet leaves
   // the marker where it was. One NaN or infinity among the 16 matrix entries or the three scale
   // factors is enough to reject it.
   if (!isFiniteMatrix(transform) || !isFinitePoint(scale))
   {
      NetConnection::setPacketError("Invalid packet MissionMarker::unpackUpdate()");
      return;
   }
   setTransform(transform);
   setScale(scale);
}

// --- WayPoint ----------------------------------------------------------------------------------------

WayPoint::WayPoint() : mName(StringTable::insert(""))
{
}

void WayPoint::registerFields()
{
   Parent::registerFields();
   addGroup("Misc");
   addField("name", TypeCaseString, Offset(mName, WayPoint));
   addField("team", TypeWayPointTeam, Offset(mTeam, WayPoint));
   endGroup("Misc");
}

bool WayPoint::onAdd()
{
   if (!Parent::onAdd())
      return false;
   if (isGhost())
   {
      // Without the set the ghost is still added; it just is not listed.
      if (auto* set = dynamic_cast<SimSet*>(Sim::findObject("WayPointSet")))
         set->addObject(this);
   }
   else
   {
      // From here on a new team number marks the team bit. Numbers set earlier could not, so the
      // next line sends name and team once. Ghosts keep a null owner and never mark anything.
      mTeam.owner = this;
      markDirty(NameMask | TeamMask);
   }
   return true;
}

void WayPoint::afterFieldEdit()
{
   Parent::afterFieldEdit();
   // An emptied name becomes the table's empty string, so packUpdate never hands a null pointer to
   // writeString.
   if (!mName || !*mName)
      mName = StringTable::insert("");
   markDirty(NameMask | TeamMask);
}

void WayPoint::setHidden(bool hidden)
{
   if (!isGhost())
      markDirty(HideMask);
   mHidden = hidden;
}

U32 WayPoint::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 left = Parent::packUpdate(connection, mask, stream);
   if (stream->writeFlag(mask & NameMask))
      stream->writeString(mName, MaxNameLength);
   if (stream->writeFlag(mask & TeamMask))
      stream->write(mTeam.team);
   // Two flags: the first tells whether a state follows, the second is the state. Hiding a
   // waypoint with no other change writes 0 for the name, 0 for the team, then 1 and 1.
   if (stream->writeFlag(mask & HideMask))
      stream->writeFlag(mHidden);
   return left;
}

void WayPoint::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   if (stream->readFlag())
   {
      // Room for MaxNameLength, 255, and the terminator; change both together. The buffer ends
      // with this block, so the name is kept as a string table entry.
      char name[256];
      stream->readString(name);
      mName = StringTable::insert(name, true);
   }
   if (stream->readFlag())
      stream->read(&mTeam.team);
   if (stream->readFlag())
      mHidden = stream->readFlag();
}

// --- SpawnSphere -------------------------------------------------------------------------------------

void SpawnSphere::registerFields()
{
   Parent::registerFields();
   addGroup("Dimensions");
   addField("radius", TypeF32, Offset(mRadius, SpawnSphere));
   endGroup("Dimensions");
   addGroup("Weight");
   addField("sphereWeight", TypeF32, Offset(mSphereWeight, SpawnSphere));
   addField("indoorWeight", TypeF32, Offset(mIndoorWeight, SpawnSphere));
   addField("outdoorWeight", TypeF32, Offset(mOutdoorWeight, SpawnSphere));
   endGroup("Weight");
}

bool SpawnSphere::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Sends the values the fields were given at creation, which set no bit themselves.
   if (!isGhost())
      markDirty(UpdateSphereMask);
   return true;
}

void SpawnSphere::afterFieldEdit()
{
   // The parent marks its position bit too, so editing just the radius also resends transform and
   // scale.
   Parent::afterFieldEdit();
   markDirty(UpdateSphereMask);
}

U32 SpawnSphere::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 left = Parent::packUpdate(connection, mask, stream);
   // One bit covers all four values, so a change to one sends them all, in the order unpackUpdate
   // reads them.
   if (stream->writeFlag(mask & UpdateSphereMask))
   {
      stream->write(mRadius);
      stream->write(mSphereWeight);
      stream->write(mIndoorWeight);
      stream->write(mOutdoorWeight);
   }
   return left;
}

void SpawnSphere::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   // Without the flag the ghost keeps the values it has, at first the defaults of 100.
   if (!stream->readFlag())
      return;
   stream->read(&mRadius);
   stream->read(&mSphereWeight);
   stream->read(&mIndoorWeight);
   stream->read(&mOutdoorWeight);
}
