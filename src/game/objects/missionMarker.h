// Mission markers: shape objects that only describe the mission. They carry
// a MissionMarkerData datablock, are ghosted to every client (scope always)
// so that clients know where they are, and are in the scene only while the
// mission editor is open (isEditingMission), so players never see them.
//
//   MissionMarker  update bit 22: transform and scale
//   WayPoint       a named, team-tagged point; bits 23 name, 24 team,
//                  25 hidden; ghosts join "WayPointSet"
//   SpawnSphere    a weighted spawn volume; bit 23: radius, sphereWeight,
//                  indoorWeight, outdoorWeight (each 100 by default)
//
// Peer values that are not finite are packet errors. Main thread only.
#pragma once

#include "game/shapeBase/shapeBase.h"

class MissionMarkerData : public ShapeBaseData
{
public:
   typedef ShapeBaseData Parent;
   DECLARE_CONOBJECT(MissionMarkerData);
};

class MissionMarker : public ShapeBase
{
public:
   typedef ShapeBase Parent;
   DECLARE_CONOBJECT(MissionMarker);

   static constexpr U32 PositionMask = Parent::NextFreeMask; // 0x400000
   static constexpr U32 NextFreeMask = PositionMask << 1;

   MissionMarker();

   bool onAdd() override;
   void onRemove() override;
   void afterFieldEdit() override;
   bool assignDataBlock(GameBaseData* dataBlock) override;
   void setTransform(const MatrixF& transform) override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;

   // The editor opened or closed: the marker joins or leaves the scene.
   void onEditorEnter() override;
   void onEditorLeave() override;
   bool isInScene() const { return mAddedToScene; }

protected:
   bool mAddedToScene = false;
};

class WayPoint;

// The "team" field of a waypoint: its number and, once the waypoint is added
// on the server, the waypoint whose team bit a new number marks dirty.
struct WayPointTeam
{
   S32 team = 0;
   WayPoint* owner = nullptr;
};
extern S32 TypeWayPointTeam;

class WayPoint : public MissionMarker
{
public:
   typedef MissionMarker Parent;
   DECLARE_CONOBJECT(WayPoint);
   static void registerFields();

   static constexpr U32 NameMask = Parent::NextFreeMask; // 0x800000
   static constexpr U32 TeamMask = NameMask << 1;        // 0x1000000
   static constexpr U32 HideMask = TeamMask << 1;        // 0x2000000
   static constexpr U32 MaxNameLength = 255;

   WayPoint();

   bool onAdd() override;
   void afterFieldEdit() override;
   // Only the flag: the waypoint stays in or out of the scene as it is.
   void setHidden(bool hidden) override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;

   StringTableEntry getLabel() const { return mName; }
   S32 getTeam() const { return mTeam.team; }

private:
   StringTableEntry mName;
   WayPointTeam mTeam;
};

class SpawnSphere : public MissionMarker
{
public:
   typedef MissionMarker Parent;
   DECLARE_CONOBJECT(SpawnSphere);
   static void registerFields();

   static constexpr U32 UpdateSphereMask = Parent::NextFreeMask; // 0x800000

   bool onAdd() override;
   void afterFieldEdit() override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;

   F32 getRadius() const { return mRadius; }
   F32 getSphereWeight() const { return mSphereWeight; }
   F32 getIndoorWeight() const { return mIndoorWeight; }
   F32 getOutdoorWeight() const { return mOutdoorWeight; }

private:
   F32 mRadius = 100.0f;
   F32 mSphereWeight = 100.0f;
   F32 mIndoorWeight = 100.0f;
   F32 mOutdoorWeight = 100.0f;
};
