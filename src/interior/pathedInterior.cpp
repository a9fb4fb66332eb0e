// PathedInterior and its datablock: loading the sub-object, the path
// position's stepping on the server, the network form and the client's
// placement along the path.
#include "interior/pathedInterior.h"

#include "audio/audioDataBlock.h"
#include "collision/abstractPolyList.h"
#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/simObjects/simSet.h"
#include "core/bitStream.h"
#include "core/stringTable.h"
#include "interior/interior.h"
#include "interior/interiorPlacement.h"
#include "interior/interiorRes.h"
#include "math/mathTypes.h"
#include "sim/net/netConnection.h"
#include "sim/path.h"
#include "sim/pathManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// Places one sub-object of an interior file in the world and keeps its position on a path in
// milliseconds. On the server, scripts set a position or target, simulateTick steps the position,
// and packUpdate sends what the dirty bits select. A ghost stores those values in unpackUpdate, is
// loaded and placed in onAdd, and is moved by later positions through placeOnPath. Both sides
// depend on the path index: the server finds it in the object's group, the ghost receives it, and
// it decides the bit width of the times. The datablock sends its sounds as ids, which preload
// resolves.
IMPLEMENT_CO_DATABLOCK_V1(PathedInteriorData);
IMPLEMENT_CO_NETOBJECT_V1(PathedInterior);

// --- the datablock ---------------------------------------------------------------------------

void PathedInteriorData::registerFields()
{
   addField("StartSound", TypeAudioProfilePtr, Offset(sound[StartSound], PathedInteriorData));
   addField("SustainSound", TypeAudioProfilePtr, Offset(sound[SustainSound], PathedInteriorData));
   addField("StopSound", TypeAudioProfilePtr, Offset(sound[StopSound], PathedInteriorData));
   Parent::registerFields();
}

void PathedInteriorData::packData(BitStream* stream)
{
   Parent::packData(stream);
   // Each slot costs one flag, plus 17 bits of id relative to FirstId when set, so FirstId + 5
   // travels as 5. unpackData must read the slots in this same order.
   for (AudioProfile* profile : sound)
      if (stream->writeFlag(profile))
         stream->writeInt(S32(profile->getId() - SimDataBlock::FirstId), 17);
}

void PathedInteriorData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   for (U32 i = 0; i < SoundCount; ++i)
   {
      // Cleared so that a slot sent empty does not keep an earlier profile.
      sound[i] = nullptr;
      mSoundId[i] = stream->readFlag() ? U32(stream->readInt(17)) + SimDataBlock::FirstId : 0;
   }
}

bool PathedInteriorData::preload(bool server, char errorBuffer[256])
{
   if (!Parent::preload(server, errorBuffer))
      return false;
   // An id that names no sound profile gives none.
   for (U32 i = 0; i < SoundCount; ++i)
      if (!server && mSoundId[i])
         sound[i] = dynamic_cast<AudioProfile*>(Sim::findObject(mSoundId[i]));
   return true;
}

// --- the object ------------------------------------------------------------------------------

PathedInterior::PathedInterior()
{
   mNetFlags |= Ghostable | ScopeAlways;
   mTypeMask |= InteriorObjectType;
}

void PathedInterior::registerFields()
{
   Parent::registerFields();
   addField("interiorResource", TypeFilename, Offset(mInteriorResource, PathedInterior));
   addField("interiorIndex", TypeS32, Offset(mInteriorIndex, PathedInterior));
   addField("basePosition", TypeMatrixPosition, Offset(mBaseTransform, PathedInterior));
   addField("baseRotation", TypeMatrixRotation, Offset(mBaseTransform, PathedInterior));
   addField("baseScale", TypePoint3F, Offset(mBaseScale, PathedInterior));
}

// Null covers both an unloaded resource and an index out of range. The sign is tested before the
// cast, since -1 as a U32 would be a huge number.
Interior* PathedInterior::getInterior() const
{
   InteriorResource* res = mInteriorRes.getObject();
   return res && mInteriorIndex >= 0 && U32(mInteriorIndex) < res->getNumSubObjects()
              ? res->getSubObject(U32(mInteriorIndex))
              : nullptr;
}

bool PathedInterior::loadInterior()
{
   const char* name = mInteriorResource ? mInteriorResource : "";
   // A ghost's file name is the host's choice: only a ".dif" data file of
   // the mod paths is opened for it.
   if (isGhost() && !(ResourceManager && ResManager::hasExtension(name, ".dif") &&
                      ResourceManager->isDataFileAllowed(name, false)))
   {
      Con::errorf("PathedInterior: refused the interior file name '%s'", name);
      NetConnection::setPacketError("PathedInterior: refused the interior file name '%s'", name);
      return false;
   }
   // An empty name skips the load; the getInterior test below then reports it like a missing file
   // or a bad index.
   if (ResourceManager && *name)
      mInteriorRes = ResourceManager->load(name, true);
   if (!getInterior())
   {
      mInteriorRes.unlock();
      Con::errorf("PathedInterior: unable to load sub-object %d of interior: %s", mInteriorIndex,
                  name);
      NetConnection::setPacketError("PathedInterior: unable to load interior: %s", name);
      return false;
   }
   return true;
}

bool PathedInterior::onAdd()
{
   // Loading comes first, so the parent's onAdd never runs without an interior and the code below
   // can use getInterior unchecked.
   if (!loadInterior() || !Parent::onAdd())
      return false;
   Interior* interior = getInterior();
   mObjBox = interior->mBoundingBox;
   setScale(mBaseScale);
   setTransform(mBaseTransform);
   if (isGhost())
   {
      if (!interior->prepForRendering(mInteriorRes.getEntry()->getFullPath()))
         return false;
      // Ghosts skip resolvePath, where the server takes its offset, so it is taken here, before
      // placeOnPath adds the path's point to it.
      mBaseOffset = mBaseTransform.getColumn(3);
      placeOnPath();
   }
   addToScene();
   return true;
}

void PathedInterior::onRemove()
{
   removeFromScene();
   Parent::onRemove();
}

bool PathedInterior::assignDataBlock(GameBaseData* dataBlock)
{
   // A datablock of another type leaves mData null; the parent's method alone decides the result.
   mData = dynamic_cast<PathedInteriorData*>(dataBlock);
   return Parent::assignDataBlock(dataBlock);
}

bool PathedInterior::buildPolyList(AbstractPolyList* list, const Box3F& box, const SphereF&)
{
   Interior* interior = getInterior();
   if (!interior)
      return false;
   list->setTransform(&mObjToWorld, mObjScale);
   list->setObject(this);
   return interior->buildPolyList(list, box, mWorldToObj, mObjScale);
}

// --- the path --------------------------------------------------------------------------------

void PathedInterior::resolvePath()
{
   // Once an index is set, the path and the base offset stay fixed, even if the group or
   // mBaseTransform changes. Until then each call searches again, so a path that joins the group
   // later is still found.
   if (isGhost() || mPathIndex != -1)
      return;
   if (SimGroup* group = getGroup())
      for (SimObject* member : *group)
         if (auto* path = dynamic_cast<Path*>(member))
         {
            mPathIndex = path->getPathId();
            break;
         }
   mBaseOffset = mBaseTransform.getColumn(3);
}

U32 PathedInterior::pathTotalTime() const
{
   // With no manager or path the time is 0, which makes the setters clamp to 0 and simulateTick
   // stand still.
   const PathManager* paths = isGhost() ? gClientPathManager : gServerPathManager;
   return paths && mPathIndex >= 0 ? paths->getPathTotalTime(U32(mPathIndex)) : 0;
}

U32 PathedInterior::pathTimeBits() const
{
   // Writer and reader each take the width from their own manager, so both must give the same one
   // or the rest of the update is misread.
   const PathManager* paths = isGhost() ? gClientPathManager : gServerPathManager;
   return paths && mPathIndex >= 0 ? paths->getPathTimeBits(U32(mPathIndex)) : 1;
}

bool PathedInterior::getPathPoint(const PathManager& paths, S32 pathIndex, F64 time, Point3F* point)
{
   const PathEntry* entry = pathIndex >= 0 ? paths.getPath(U32(pathIndex)) : nullptr;
   if (!entry || entry->positions.empty())
      return false;
   const U32 count = entry->positions.size();
   *point = entry->positions[0];
   // A path of no length stays at its first marker; the fmod below would have no valid divisor.
   if (entry->totalTime == 0)
      return true;
   // With a total of 1500, a time of 1750 becomes 250 and -200 becomes 1300. The total itself
   // becomes 0, the first marker.
   F64 t = std::fmod(time, F64(entry->totalTime));
   if (t < 0)
      t += entry->totalTime;
   F64 start = 0;
   for (U32 i = 0; i < count && i < entry->msToNext.size(); ++i)
   {
      const F64 span = entry->msToNext[i];
      // With spans of 1000 and 500, t = 1250 falls in the second span at f = 0.5. Spans of zero
      // are passed over, which also keeps the division valid.
      if (span > 0 && t < start + span)
      {
         const F32 f = F32((t - start) / span);
         const Point3F& a = entry->positions[i];
         // The modulo closes the loop: the last marker's span leads back to the first marker.
         const Point3F& b = entry->positions[(i + 1) % count];
         *point = a + (b - a) * f;
         return true;
      }
      start += span;
   }
   *point = entry->positions[count - 1];
   return true;
}

void PathedInterior::placeOnPath()
{
   Point3F point;
   if (!gClientPathManager || !getPathPoint(*gClientPathManager, mPathIndex, mPathPosition, &point))
      return;
   // Only the translation is replaced, so the rotation stays. The path's point is added to the
   // base offset, which makes markers act as displacements rather than world positions.
   MatrixF transform = getTransform();
   transform.setColumn(3, mBaseOffset + point);
   setTransform(transform);
}

void PathedInterior::setPathPosition(S32 position)
{
   resolvePath();
   const S32 total = S32(pathTotalTime());
   position = std::clamp(position, 0, total);
   // The target moves along with the position, which also ends a run; otherwise the next tick
   // would step away again.
   mTargetPosition = position;
   mPathPosition = position;
   markDirty(PositionMask | TargetMask);
}

void PathedInterior::setTargetPosition(S32 position)
{
   resolvePath();
   const S32 total = S32(pathTotalTime());
   // -1 and -2 pass through as run commands. With a total of 4000, -5 gives 0 and 9000 gives 4000.
   if (position < RunBackward)
      position = 0;
   if (position > total)
      position = total;
   if (position == mTargetPosition)
      return;
   mTargetPosition = position;
   markDirty(TargetMask);
}

void PathedInterior::simulateTick(const MoveRecord* move)
{
   Parent::simulateTick(move);
   // The position stays within 0..total, so the negative run values never equal it and a run does
   // not end here.
   if (isGhost() || F64(mTargetPosition) == mPathPosition)
      return;
   // A path of no length has nowhere to go: stepping it would wrap forever.
   const U32 total = pathTotalTime();
   if (total == 0)
      return;
   F64 step;
   // A run takes the full 32 ms each tick. A fixed target takes at most that, so going from 100 to
   // 150 takes steps of 32 and 18 and lands exactly.
   if (mTargetPosition == RunForward)
      step = TickMs;
   else if (mTargetPosition == RunBackward)
      step = -TickMs;
   else
      step =
          std::clamp(std::trunc(F64(mTargetPosition) - mPathPosition), F64(-TickMs), F64(TickMs));
   // Into 0..total (the total itself included), by fmod rather than by a
   // loop, so no position a script or a tiny path makes can spin it.
   mPathPosition += step;
   // With a total of 1000, 990 + 32 wraps to 22. An exact multiple of the total becomes the total,
   // not 0.
   if (mPathPosition > total)
   {
      mPathPosition = std::fmod(mPathPosition, F64(total));
      if (mPathPosition == 0)
         mPathPosition = total;
   }
   else if (mPathPosition < 0)
   {
      // fmod keeps the sign, so with a total of 1000, 10 - 32 gives -22 and then 978.
      mPathPosition = std::fmod(mPathPosition, F64(total));
      if (mPathPosition < 0)
         mPathPosition += total;
   }
}

// --- network form ----------------------------------------------------------------------------

U32 PathedInterior::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 retMask = Parent::packUpdate(connection, mask, stream);
   // Has to run before the index is written and tested below; an object no script has touched gets
   // its path here.
   resolvePath();
   if (stream->writeFlag(mask & InitialUpdateMask))
   {
      stream->writeString(mInteriorResource ? mInteriorResource : "", 255);
      stream->writeInt(mInteriorIndex, 32);
      writePlacement(stream, mBaseTransform, mBaseScale);
      stream->writeInt(mPathIndex, 32);
   }
   const bool known = mPathIndex != -1;
   if (stream->writeFlag((mask & PositionMask) && known))
      stream->writeInt(S32(mPathPosition), pathTimeBits());
   if (stream->writeFlag((mask & TargetMask) && known))
   {
      // The run values do not fit the path's time bits, so one flag marks them and a second tells
      // forward from backward.
      if (stream->writeFlag(mTargetPosition < 0))
         stream->writeFlag(mTargetPosition == RunForward);
      else
         stream->writeInt(mTargetPosition, pathTimeBits());
   }
   return retMask;
}

void PathedInterior::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   if (stream->readFlag())
   {
      char text[256];
      stream->readString(text);
      mInteriorResource = StringTable::insert(text, true);
      mInteriorIndex = stream->readInt(32);
      MatrixF transform;
      Point3F scale;
      // A rejected placement leaves the former base transform and scale in place.
      if (readPlacement(stream, transform, scale, "PathedInterior"))
      {
         mBaseTransform = transform;
         mBaseScale = scale;
      }
      // Read ahead of the times below, because pathTimeBits looks up their width by this index.
      mPathIndex = stream->readInt(32);
   }
   if (stream->readFlag())
   {
      mPathPosition = U32(stream->readInt(pathTimeBits()));
      // Before the object is added, the position is only stored; onAdd does the placing.
      if (isProperlyAdded())
         placeOnPath();
   }
   if (stream->readFlag())
   {
      if (stream->readFlag())
         mTargetPosition = stream->readFlag() ? RunForward : RunBackward;
      else
         mTargetPosition = stream->readInt(pathTimeBits());
   }
}

// --- script interface ------------------------------------------------------------------------

ConsoleMethod(PathedInterior, setPathPosition, void, 3, 3, "(position)")
{
   // atoi turns text that is not a number into 0, the start of the path.
   object->setPathPosition(std::atoi(argv[2]));
}

ConsoleMethod(PathedInterior, setTargetPosition, void, 3, 3, "(position)")
{
   object->setTargetPosition(std::atoi(argv[2]));
}
