// Mission paths: a Path is a group of Markers, each with a sequence number,
// the milliseconds to the next marker and a smoothing type. On the server
// a path becomes an entry of the server path manager (updatePath), which
// sends it to every client holding the table; "pathOnMissionLoadDone"
// updates every path below "MissionGroup" once the mission is loaded.
//
// A marker is numbered by the group it joins (its member count then) and
// is shown only while the mission editor is open: then it is ghosted to
// every client and in the scene. Its ghost update is the transform (rigid
// form); non-finite values from the peer are a packet error.
// Main thread only.
#pragma once

#include "console/simObjects/simSet.h"
#include "sim/sceneObject.h"

class Marker : public SceneObject
{
public:
   typedef SceneObject Parent;
   DECLARE_CONOBJECT(Marker);
   static void registerFields();

   enum MarkerType : S32
   {
      Normal = 0,
      PositionOnly = 1,
      Kink = 2,
   };
   enum SmoothingType : S32
   {
      SmoothingLinear = 0,
      SmoothingSpline = 1,
   };
   static constexpr U32 PositionMask = 1 << 1;

   Marker();

   bool onAdd() override;
   void onRemove() override;
   void onGroupAdd() override;
   void onEditorEnter() override;
   void onEditorLeave() override;
   void setTransform(const MatrixF& transform) override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;

   S32 getSeqNum() const { return mSeqNum; }
   void setSeqNum(S32 seqNum) { mSeqNum = seqNum; }
   S32 getMsToNext() const { return mMSToNext; }
   S32 getSmoothingType() const { return mSmoothingType; }
   S32 getMarkerType() const { return mType; }
   bool isInEditorMode() const { return mInEditorMode; }

private:
   S32 mSeqNum = 0;
   S32 mType = Normal;
   S32 mMSToNext = 1000;
   S32 mSmoothingType = SmoothingSpline;
   bool mInEditorMode = false;
};

class Path : public SimGroup
{
public:
   typedef SimGroup Parent;
   DECLARE_CONOBJECT(Path);
   static void registerFields();

   static constexpr S32 NoPathId = -1;

   void addObject(SimObject* object) override;
   void removeObject(SimObject* object) override;

   // Server: takes an id when it has none, then hands the markers in
   // sequence order to the server path manager.
   void updatePath();
   S32 getPathId() const { return mPathId; }
   bool isLooping() const { return mIsLooping; }

private:
   S32 mPathId = NoPathId;
   bool mIsLooping = true;
};
