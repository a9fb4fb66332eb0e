// PathedInterior: one sub-object of an interior file placed as a game
// object that keeps a position along a mission path, in milliseconds of
// path time. Scripts set the position and a target; the server steps the
// position toward the target by at most one tick (32 ms) per tick, or runs
// it forward (target -1) or backward (target -2) without end, wrapping at
// the path's total time. Clients receive the configuration and positions
// and stand the object at its base offset plus the path's point at that
// time (the path's markers interpolated by time).
//
// Update (after GameBase's):
//   flag InitialUpdateMask: string file (<= 255), U32 sub-object index,
//        16 floats base transform, 3 floats base scale, S32 path index
//   flag (PositionMask and path known): path position in the path's bits
//   flag (TargetMask and path known): flag negative
//        set:   flag forward (-1; clear: -2)
//        clear: target in the path's bits
//
// A file name a host sends is opened only as a plain ".dif" data file of
// the mod paths; otherwise the ghost is refused with a packet error.
// Main thread only.
#pragma once

#include "core/resManager.h"
#include "game/gameBase.h"

class AudioProfile;
class Interior;
class PathManager;
class InteriorResource;

class PathedInteriorData : public GameBaseData
{
public:
   typedef GameBaseData Parent;
   DECLARE_CONOBJECT(PathedInteriorData);
   static void registerFields();

   enum Sounds
   {
      StartSound,
      SustainSound,
      StopSound,
      SoundCount
   };

   bool preload(bool server, char errorBuffer[256]) override;
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   AudioProfile* sound[SoundCount] = {};

private:
   // Ids received before preload turns them into profiles (0: none).
   U32 mSoundId[SoundCount] = {};
};

class PathedInterior : public GameBase
{
public:
   typedef GameBase Parent;
   DECLARE_CONOBJECT(PathedInterior);
   static void registerFields();

   enum MaskBits : U32
   {
      TargetMask = Parent::NextFreeMask,        // 0x20
      PositionMask = Parent::NextFreeMask << 1, // 0x40
   };
   static constexpr S32 TickMs = 32;
   static constexpr S32 RunForward = -1;
   static constexpr S32 RunBackward = -2;

   PathedInterior();

   bool onAdd() override;
   void onRemove() override;
   bool assignDataBlock(GameBaseData* dataBlock) override;
   void simulateTick(const MoveRecord* move) override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   bool buildPolyList(AbstractPolyList* list, const Box3F& box, const SphereF& sphere) override;

   // Script interface (server): both clamp to 0..total time.
   void setPathPosition(S32 position);
   void setTargetPosition(S32 position);

   F64 getPathPosition() const { return mPathPosition; }
   S32 getTargetPosition() const { return mTargetPosition; }
   S32 getPathIndex() const { return mPathIndex; }
   const Point3F& getBaseOffset() const { return mBaseOffset; }
   Interior* getInterior() const;
   PathedInteriorData* getPathedData() const { return mData; }
   // The point of a path at a time (ms, wrapped into the path), from the
   // markers' positions and times; false for an unknown or empty path.
   static bool getPathPoint(const PathManager& paths, S32 pathIndex, F64 time, Point3F* point);

   StringTableEntry mInteriorResource = nullptr;
   S32 mInteriorIndex = 0;
   MatrixF mBaseTransform;
   Point3F mBaseScale{1.0f, 1.0f, 1.0f};

private:
   // Server, once: the first Path of the object's group, and the offset.
   void resolvePath();
   U32 pathTotalTime() const;
   U32 pathTimeBits() const;
   void placeOnPath();
   bool loadInterior();

   PathedInteriorData* mData = nullptr;
   Resource<InteriorResource> mInteriorRes;
   S32 mPathIndex = -1;
   F64 mPathPosition = 0.0;
   S32 mTargetPosition = 0;
   Point3F mBaseOffset{0.0f, 0.0f, 0.0f};
};
