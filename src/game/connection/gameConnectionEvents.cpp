// The connection events of a game connection and the datablock transfer.
#include "game/connection/gameConnectionEvents.h"

#include "audio/audioDataBlock.h"
#include "audio/audioSource.h"
#include "console/console.h"
#include "console/simObjects/simDataBlock.h"
#include "core/bitStream.h"
#include "core/resManager.h"
#include "game/connection/gameConnection.h"
#include "game/gameBase.h"
#include "math/mQuat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

IMPLEMENT_CO_SERVEREVENT_V1(SimDataBlockEvent);
IMPLEMENT_CO_SERVEREVENT_V1(Sim2DAudioEvent);
IMPLEMENT_CO_SERVEREVENT_V1(Sim3DAudioEvent);
IMPLEMENT_CO_SERVEREVENT_V1(SetMissionCRCEvent);

namespace
{
constexpr const char* kBadDataBlock = "Invalid packet in SimDataBlockEvent::unpack()";
constexpr const char* kDataBlockInUse =
   "A '%s' datablock with id: %d is in use: the server cannot replace it with a new '%s' datablock.";

// Ids travel as an offset from SimDataBlock::FirstId, to fit in IdBits; an id 5 above FirstId is
// sent as 5. The pack methods subtract what is added here.
U32 readProfileId(BitStream* stream)
{
   return U32(stream->readInt(SimDataBlockEvent::IdBits)) + SimDataBlock::FirstId;
}

const AudioProfile* findProfile(U32 id)
{
   return dynamic_cast<AudioProfile*>(Sim::findObject(id));
}

// A datablock some game object uses: replacing it would pull the ground
// from under that object (ghosts keep their datablock until the host
// changes it by an update).
bool isInUse(SimObject* dataBlock)
{
   auto* used = dynamic_cast<GameBaseData*>(dataBlock);
   return used && used->getUserCount() > 0;
}
} // namespace

// --- SimDataBlockEvent ---------------------------------------------------------------------------

SimDataBlockEvent::SimDataBlockEvent(SimDataBlock* dataBlock, U32 index, U32 total,
                                     U32 missionSequence)
   : mId(dataBlock ? dataBlock->getId() : 0), mIndex(index), mTotal(total),
     mMissionSequence(missionSequence)
{
}

SimDataBlockEvent::~SimDataBlockEvent()
{
   // unpack creates the object, and the event owns it until onReceived registers it and sets
   // mObject to null. When its fields were only copied into an existing datablock, it ends here.
   delete mObject; // never handed over
}

void SimDataBlockEvent::writeFields(NetConnection* connection, BitStream* stream,
                                    SimDataBlock* dataBlock)
{
   stream->writeInt(S32(mId - SimDataBlock::FirstId), IdBits);
   connection->writeNetClassIndex(stream, NetClassTypeDataBlock,
                                  U32(connection->getNetClassId(dataBlock)));
   stream->writeInt(S32(mIndex), IndexBits);
   stream->writeInt(S32(mTotal), TotalBits);
   dataBlock->packData(stream);
}

void SimDataBlockEvent::pack(NetConnection* connection, BitStream* stream)
{
   auto* game = static_cast<GameConnection*>(connection);
   // Looked up by id at sending time, so a datablock deleted after the event was queued just
   // yields a false flag.
   auto* dataBlock = dynamic_cast<SimDataBlock*>(Sim::findObject(mId));
   // Only datablocks changed since the last completed transfer go out: with a connection key of
   // 40, one with key 40 is left out and one with key 41 is sent.
   const bool send = dataBlock && connection->getNetClassId(dataBlock) >= 0 &&
                     game->getDataBlockModifiedKey() < dataBlock->getModifiedKey();
   // The event still travels with just this flag, and its delivery still moves the transfer on
   // through onDelivered.
   if (!stream->writeFlag(send))
      return;
   game->raiseMaxDataBlockModifiedKey(dataBlock->getModifiedKey());
   writeFields(connection, stream, dataBlock);
}

void SimDataBlockEvent::writeEvent(NetConnection* connection, BitStream* stream)
{
   // Packs the received object itself, as it has not been registered yet and cannot be found by
   // id. After onReceived has handed it over, mObject is null and only a false flag is written.
   if (stream->writeFlag(mProcess && mObject))
      writeFields(connection, stream, mObject);
}

void SimDataBlockEvent::unpack(NetConnection* connection, BitStream* stream)
{
   if (!stream->readFlag())
      return;
   mProcess = true;
   mId = U32(stream->readInt(IdBits)) + SimDataBlock::FirstId;
   ConsoleObject* object = connection->readNetClassObject(stream, NetClassTypeDataBlock);
   mIndex = U32(stream->readInt(IndexBits));
   mTotal = U32(stream->readInt(TotalBits));
   mObject = dynamic_cast<SimDataBlock*>(object);
   if (!mObject)
   {
      delete object;
      NetConnection::setPacketError("%s", kBadDataBlock);
      return;
   }
   const S32 start = stream->getCurPos();
   mObject->unpackData(stream);
   // Positions are in bits, so the size is rounded up to bytes: 17 bits give (17 + 7) / 8 = 3.
   // countDataBlockBytes adds this up later.
   mFieldBytes = U32(stream->getCurPos() - start + 7) / 8;
}

// Takes one of three ways: a datablock of the same id and class is updated in place, one of
// another class is refused if in use or else deleted, and a free id gets the new object. Only new
// objects go through the load list.
void SimDataBlockEvent::onReceived(NetConnection* connection)
{
   if (!mProcess || !mObject)
      return;
   if (auto* receiver = dynamic_cast<GameConnection*>(connection);
       receiver && !receiver->countDataBlockBytes(mFieldBytes))
      return;
   // The script function called below can delete the connection. The cast on alive then gives
   // null, as it does for a connection of another kind.
   SimObjectPtr<NetConnection> alive(connection);
   char index[16], total[16];
   std::snprintf(index, sizeof(index), "%u", mIndex);
   std::snprintf(total, sizeof(total), "%u", mTotal);
   Con::executef(3, "onDataBlockObjectReceived", index, total);
   auto* game = dynamic_cast<GameConnection*>(alive.getObject());
   if (!game)
      return;

   SimObject* existing = Sim::findObject(mId);
   if (existing && std::strcmp(existing->getClassName(), mObject->getClassName()) == 0)
   {
      // The same datablock again: its fields are copied over in place.
      auto* target = static_cast<SimDataBlock*>(existing);
      // Copying through packData and unpackData carries over just the fields sent over the network
      // and leaves the object at its address with its id, so pointers to it stay valid.
      InfiniteBitStream fields;
      mObject->packData(&fields);
      const S32 bits = fields.getCurPos();
      fields.setCurPos(0);
      target->unpackData(&fields);
      // Reader and writer of a class must agree to the bit; if 300 bits were packed and 292 read,
      // the fields are out of step and the packet is refused.
      if (fields.getCurPos() != bits)
      {
         NetConnection::setPacketError("%s", kBadDataBlock);
         return;
      }
      char error[NetConnection::ErrorBufferSize] = {};
      if (!target->preload(false, error))
         NetConnection::setPacketError("%s", error[0] ? error : "Invalid packet.");
      return;
   }
   if (existing && isInUse(existing))
   {
      NetConnection::setPacketError(kDataBlockInUse, existing->getClassName(), S32(mId),
                                    mObject->getClassName());
      return;
   }
   if (!game->countNewDataBlock())
      return;
   if (existing)
   {
      Con::warnf("A '%s' datablock with id: %d already existed. Clobbering it with new '%s' "
                 "datablock from server.",
                 existing->getClassName(), S32(mId), mObject->getClassName());
      // The old object must go first, since registerObject needs the id free. Deleting it can end
      // the connection as well, hence the check.
      existing->deleteObject();
      if (!alive)
         return;
   }
   SimDataBlock* dataBlock = mObject;
   // Cleared before registering so that the destructor cannot delete the object a second time;
   // from here on this method owns it until game takes it.
   mObject = nullptr;
   if (!dataBlock->registerObject(mId))
   {
      delete dataBlock;
      NetConnection::setPacketError("%s", kBadDataBlock);
      return;
   }
   game->addObject(dataBlock);
   game->appendDataBlockLoad(dataBlock);
}

void SimDataBlockEvent::onDelivered(NetConnection* connection, bool delivered)
{
   if (auto* game = dynamic_cast<GameConnection*>(connection); game && delivered)
      game->onDataBlockDelivered(mIndex, mTotal, mMissionSequence);
}

// --- sounds --------------------------------------------------------------------------------------

Sim2DAudioEvent::Sim2DAudioEvent(const AudioProfile* profile)
   : mProfileId(profile ? profile->getId() : 0)
{
}

void Sim2DAudioEvent::pack(NetConnection*, BitStream* stream)
{
   stream->writeInt(S32(mProfileId - SimDataBlock::FirstId), SimDataBlockEvent::IdBits);
}

void Sim2DAudioEvent::unpack(NetConnection*, BitStream* stream)
{
   mProfileId = readProfileId(stream);
}

void Sim2DAudioEvent::onReceived(NetConnection*)
{
   if (const AudioProfile* profile = findProfile(mProfileId))
      alxPlayProfile(profile);
}

Sim3DAudioEvent::Sim3DAudioEvent(const AudioProfile* profile, const MatrixF& transform)
   : mProfileId(profile ? profile->getId() : 0), mTransform(transform)
{
}

void Sim3DAudioEvent::pack(NetConnection*, BitStream* stream)
{
   stream->writeInt(S32(mProfileId - SimDataBlock::FirstId), SimDataBlockEvent::IdBits);
   const AudioProfile* profile = findProfile(mProfileId);
   const AudioDescription* description = profile ? profile->mDescriptionObject : nullptr;
   // Direction matters only to a sound with a cone, so for others the rotation is left out and the
   // receiver keeps the identity.
   const bool coned = description && (description->getDescription()->mConeInsideAngle != 0 ||
                                      description->getDescription()->mConeOutsideAngle != 0);
   if (stream->writeFlag(coned))
   {
      QuatF rotation(mTransform);
      rotation.normalize();
      stream->writeFloat(rotation.x, OrientationBits);
      stream->writeFloat(rotation.y, OrientationBits);
      stream->writeFloat(rotation.z, OrientationBits);
      stream->writeFlag(rotation.w < 0.0f);
   }
   stream->writePackedPoint(mTransform.getPosition(), PositionScale);
}

void Sim3DAudioEvent::unpack(NetConnection*, BitStream* stream)
{
   mProfileId = readProfileId(stream);
   mTransform.setIdentity();
   if (stream->readFlag())
   {
      QuatF rotation;
      rotation.x = stream->readFloat(OrientationBits);
      rotation.y = stream->readFloat(OrientationBits);
      rotation.z = stream->readFloat(OrientationBits);
      const F32 length = rotation.x * rotation.x + rotation.y * rotation.y + rotation.z * rotation.z;
      // length holds the squared length. Rounding to OrientationBits can push it above 1, and min
      // keeps sqrt from a negative number. With x = 0, y = 0, z = 0.6 it is 0.36, so w is 0.8, or
      // -0.8 if the flag is set.
      rotation.w = std::sqrt(1.0f - std::min(1.0f, length));
      if (stream->readFlag())
         rotation.w = -rotation.w;
      rotation.toMatrix(mTransform);
   }
   Point3F position;
   stream->readPackedPoint(&position, PositionScale);
   mTransform.setPosition(position);
}

void Sim3DAudioEvent::onReceived(NetConnection*)
{
   if (const AudioProfile* profile = findProfile(mProfileId))
      alxPlayProfile(profile, &mTransform);
}

// --- the mission checksum --------------------------------------------------------------------------

void SetMissionCRCEvent::pack(NetConnection*, BitStream* stream)
{
   stream->write(mCrc);
}

void SetMissionCRCEvent::unpack(NetConnection*, BitStream* stream)
{
   stream->read(&mCrc);
}

void SetMissionCRCEvent::onReceived(NetConnection* connection)
{
   if (auto* game = dynamic_cast<GameConnection*>(connection))
      game->setMissionCRC(mCrc);
}

// --- the datablock transfer ---------------------------------------------------------------------

void GameConnection::transmitDataBlocks(U32 sequence)
{
   mDataBlockSequence = sequence;
   SimDataBlockGroup* group = Sim::getDataBlockGroup();
   const U32 total = group ? group->size() : 0;
   U32 first = 0;
   // Skips only the leading datablocks the client already has. Unchanged ones further on are still
   // queued, but pack sends them as a bare flag.
   while (first < total &&
          static_cast<SimDataBlock*>(group->at(first))->getModifiedKey() <= mDataBlockModifiedKey)
      ++first;
   if (first == total)
   {
      sendConnectionMessage(DataBlocksDone, sequence);
      return;
   }
   // pack raises this as datablocks go out, and it becomes the confirmed key only when the last
   // one is delivered.
   mMaxDataBlockModifiedKey = mDataBlockModifiedKey;
   // Fills a window of DataBlockQueueCount events; each delivery then queues the one that far
   // ahead. With a window of 4 and 10 datablocks, 0 to 3 go now, the delivery of 0 queues 4, and
   // that of 9 ends the transfer.
   for (U32 index = first; index < total && index < first + DataBlockQueueCount; ++index)
      queueEvent(new SimDataBlockEvent(static_cast<SimDataBlock*>(group->at(index)), index, total,
                                       sequence));
}

void GameConnection::onDataBlockDelivered(U32 index, U32 total, U32 sequence)
{
   if (isRemoving() || sequence != mDataBlockSequence)
      return;
   if (index + 1 == total)
   {
      // Taken over only at the end, so a transfer broken off midway leaves the old key and the
      // next one starts from there again.
      mDataBlockModifiedKey = mMaxDataBlockModifiedKey;
      sendConnectionMessage(DataBlocksDone, sequence);
      return;
   }
   // The group may have changed since: an index past its end sends nothing.
   SimDataBlockGroup* group = Sim::getDataBlockGroup();
   const U32 next = index + DataBlockQueueCount;
   if (next < total && group && next < group->size())
      queueEvent(new SimDataBlockEvent(static_cast<SimDataBlock*>(group->at(next)), next, total,
                                       sequence));
}

bool GameConnection::countDataBlockBytes(U32 bytes)
{
   mDataBlockBytes += bytes;
   if (mDataBlockBytes <= MaxDataBlockBytes)
      return true;
   setPacketError("The server sent more than %u bytes of datablocks.", MaxDataBlockBytes);
   return false;
}

bool GameConnection::countNewDataBlock()
{
   if (mDataBlocksReceived >= MaxDataBlocks)
   {
      setPacketError("The server sent more than %u datablocks.", MaxDataBlocks);
      return false;
   }
   ++mDataBlocksReceived;
   return true;
}

void GameConnection::raiseMaxDataBlockModifiedKey(S32 key)
{
   mMaxDataBlockModifiedKey = std::max(mMaxDataBlockModifiedKey, key);
}

// The head of the list is preloaded at once; later ones wait for it (it
// may be waiting for files from the host).
void GameConnection::appendDataBlockLoad(SimDataBlock* dataBlock)
{
   mDataBlockLoadList.push_back({dataBlock, false});
   if (mDataBlockLoadList.size() == 1)
      preloadNextDataBlock(true);
}

// Preloads the received datablocks in order. A datablock that lacks files
// waits while they are fetched from the host (only data files, see
// NetConnection::isDownloadableFile); a failure without missing files, or a
// second failure after a download run that saved nothing, ends the
// connection with the datablock's error.
void GameConnection::preloadNextDataBlock(bool hadNewFiles)
{
   // hadNewFiles is true for a first try or after files were saved, and false when a download
   // brought nothing. If files are missing, the error is kept, the files are asked for and the
   // datablock stays at the front. Failing again with false reports the kept error.
   while (!mDataBlockLoadList.empty() && !getPacketError()[0])
   {
      DataBlockLoad& entry = mDataBlockLoadList.front();
      // This marker stands behind the datablocks, so the host is told of the end only after those
      // before it have been dealt with.
      if (entry.endOfTransfer)
      {
         mDataBlockLoadList.erase(mDataBlockLoadList.begin());
         sendConnectionMessage(DataBlocksDownloadDone, mDataBlockSequence);
         setMissingFileLog(false);
         setPreloadingDataBlocks(false);
         return;
      }
      SimDataBlock* dataBlock = entry.dataBlock;
      if (!dataBlock)
      {
         mDataBlockLoadList.erase(mDataBlockLoadList.begin());
         continue;
      }
      if (hadNewFiles)
         setMissingFileLog(true);
      // Cleared for each datablock so that the log holds only what this preload misses.
      if (ResourceManager)
         ResourceManager->clearMissingFileLog();
      setPreloadingDataBlocks(true);
      char error[ErrorBufferSize] = {};
      const bool loaded = dataBlock->preload(false, error);
      setPreloadingDataBlocks(false);
      if (loaded)
      {
         mDataBlockLoadList.erase(mDataBlockLoadList.begin());
         // The next datablock gets a first try of its own, not judged by an earlier download that
         // saved nothing.
         hadNewFiles = true;
         continue;
      }
      if (!error[0])
         std::strcpy(error, "Invalid packet.");
      if (!hadNewFiles && mLastFileError[0])
      {
         setMissingFileLog(false);
         setPacketError("%s", mLastFileError);
         return;
      }
      if (!collectMissingFiles())
      {
         setPacketError("%s", error);
         return;
      }
      std::snprintf(mLastFileError, sizeof(mLastFileError), "%s", error);
      mFilesDownloaded = 0;
      sendNextFileRequest();
      return;
   }
}
