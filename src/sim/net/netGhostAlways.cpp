// The ghost-always phase of NetConnection's ghosting. When the host
// activates ghosting, every scope-always object ("GhostAlwaysSet") gets a
// record with one of the highest ghost indices and travels to the client as
// a reliable ordered event between two connection messages:
//
//   host                                   client
//   ConnMsgGhostAlwaysStart (seq, n)  ->   "onGhostAlwaysStarted"(n)
//   GhostAlwaysObjectEvent x n        ->   queued, loaded in order
//   ConnMsgGhostAlwaysDone (seq)      ->   end entry queued
//   "onGhostAlwaysObjectsReceived"    <-   ConnMsgReadyForGhosts (seq)
//
// The client loads the queue object by object; an object that fails to
// register because resource files are missing starts a file download
// (netDownload.cpp), after which loading resumes. Normal ghosting starts
// when the host has the ready message of its current sequence.
#include "console/consoleTypes.h"
#include "console/sim.h"
#include "console/simObjects/simSet.h"
#include "core/bitStream.h"
#include "core/resManager.h"
#include "sim/net/netConnection.h"
#include "sim/net/netEvent.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
constexpr U32 kAllStateBits = 0xFFFFFFFFu;

// One scope-always object: ghost index (12 bits), flag object exists, then
// its class index and its packUpdate data of all bits. The host looks the
// object up by id when packing; a recording writes the object it holds.
class GhostAlwaysObjectEvent : public NetEvent
{
public:
   typedef NetEvent Parent;
   DECLARE_CONOBJECT(GhostAlwaysObjectEvent);
   GhostAlwaysObjectEvent(U32 objectId = 0, U32 index = 0) : mObjectId(objectId), mIndex(index) {}
   ~GhostAlwaysObjectEvent() override { delete mObject; }

   // What the update leaves unsent waits on the object's ghost record.
   void pack(NetConnection* connection, BitStream* stream) override
   {
      auto* object = dynamic_cast<NetObject*>(Sim::findObject(mObjectId));
      connection->keepGhostBits(object, write(connection, stream, object));
   }
   void writeEvent(NetConnection* connection, BitStream* stream) override
   {
      write(connection, stream, mObject);
   }
   void unpack(NetConnection* connection, BitStream* stream) override;
   void onReceived(NetConnection* connection) override;

private:
   // Answers the bits the object's update left unsent.
   U32 write(NetConnection* connection, BitStream* stream, NetObject* object)
   {
      stream->writeInt(S32(mIndex), NetConnection::GhostIndexBits);
      if (stream->writeFlag(object != nullptr) && connection->writeGhostClass(stream, object))
         return object->packUpdate(connection, kAllStateBits, stream);
      return 0;
   }

   U32 mObjectId;
   U32 mIndex;
   NetObject* mObject = nullptr; // received, not registered; owned until handed on
};
IMPLEMENT_CO_NETEVENT_V1(GhostAlwaysObjectEvent);

// Ghost-always traffic needs the receiving table.
bool checkReceivingTable(NetConnection* connection)
{
   if (connection->hasReceivingTable())
      return true;
   NetConnection::setPacketError("Invalid packet.");
   return false;
}

void GhostAlwaysObjectEvent::unpack(NetConnection* connection, BitStream* stream)
{
   if (!checkReceivingTable(connection))
      return;
   mIndex = U32(stream->readInt(NetConnection::GhostIndexBits));
   if (!stream->readFlag())
   {
      mObject = new NetObject; // stands in for an object the host no longer has
      return;
   }
   mObject = connection->readGhostClass(stream, mIndex);
   if (mObject)
      mObject->unpackUpdate(connection, stream);
}

void GhostAlwaysObjectEvent::onReceived(NetConnection* connection)
{
   if (!checkReceivingTable(connection) || !mObject)
      return;
   NetObject* object = mObject;
   mObject = nullptr;
   connection->queueGhostAlwaysObject(object, mIndex);
   // Last: the script may delete the connection.
   Con::executef(1, "onGhostAlwaysObjectReceived");
}

SimSet* ghostAlwaysSet()
{
   return dynamic_cast<SimSet*>(Sim::getStandardObject("GhostAlwaysSet"));
}
} // namespace

// --- host -------------------------------------------------------------------------------------

// The scope-always objects get the indices 4095 - n .. 4094, the first
// object of the set the highest; other ghosts take indices from 0 up (4095
// stays free: it is "none" in the 12-bit references of ghost updates).
// Activating again first resets the ghosting that runs.
void NetConnection::activateGhosting()
{
   if (!mGhostTables)
   {
      Con::errorf("NetConnection::activateGhosting - the connection has no ghosting tables");
      return;
   }
   if (mScoping || mGhostTables->usedCount)
      resetGhosting();
   ++mGhostingSequence;
   SimSet* set = ghostAlwaysSet();
   U32 count = std::min<U32>(set ? set->size() : 0, UsableGhostCount);
   arrangeGhostArray(count);
   mScoping = true;
   for (U32 i = 0; i < count; ++i)
   {
      auto* object = dynamic_cast<NetObject*>(set->at(i));
      if (object && object->isScopeable())
         markInScope(object);
   }
   // The count the client is told is what this connection will send: the
   // set may hold objects it does not take (local-only ones on a network
   // connection).
   sendConnectionMessage(ConnMsgGhostAlwaysStart, mGhostingSequence, mGhostTables->dirtyCount);
   sendGhostAlwaysObjects();
   sendConnectionMessage(ConnMsgGhostAlwaysDone, mGhostingSequence);
}

// Every pending record (all scope-always) goes as an event instead of in
// the ghost section.
void NetConnection::sendGhostAlwaysObjects()
{
   GhostTables& tables = *mGhostTables;
   for (U32 i = tables.dirtyCount; i-- > 0;)
   {
      GhostRecord* record = tables.array[i];
      record->updateMask = 0;
      ghostPushToClean(record);
      record->flags = (record->flags & ~U32(GhostRecord::NotYetGhosted)) |
                      GhostRecord::SentInGhostAlwaysPhase;
      queueEvent(new GhostAlwaysObjectEvent(record->object->getId(), record->index));
   }
}

void NetConnection::resetGhosting()
{
   if (!mGhostTables)
      return;
   mGhosting = false;
   mScoping = false;
   sendConnectionMessage(ConnMsgEndGhosting, mGhostingSequence);
   ++mGhostingSequence;
   clearGhostState();
}

void NetConnection::onReadyForGhosts(U32 sequence)
{
   if (sequence != mGhostingSequence || !mScoping)
      return;
   Con::printf("Ghost Always objects received.");
   mGhosting = true;
   GhostTables& tables = *mGhostTables;
   for (U32 i = 0; i < tables.usedCount; ++i)
      tables.array[i]->flags &=
         ~U32(GhostRecord::SentInGhostAlwaysPhase | GhostRecord::CreationInFlight);
   // Last: the script may delete the connection (a host that kicks the client).
   Con::executefObject(this, 1, "onGhostAlwaysObjectsReceived");
}

// --- connection messages -------------------------------------------------------------------

// The host's messages need the client's receiving table and the client's
// message the host's ghosting tables: anything else is "Invalid packet.".
bool NetConnection::handleGhostMessage(U32 message, U32 sequence, U32 ghostCount)
{
   bool fromHost = message == ConnMsgGhostAlwaysStart || message == ConnMsgGhostAlwaysDone ||
                   message == ConnMsgEndGhosting;
   if (!fromHost && message != ConnMsgReadyForGhosts)
      return false;
   if (fromHost ? !mLocalGhosts : !mGhostTables)
   {
      setPacketError("Invalid packet.");
      return true;
   }
   if (message == ConnMsgGhostAlwaysStart)
   {
      char count[16];
      std::snprintf(count, sizeof(count), "%u", ghostCount);
      Con::executef(2, "onGhostAlwaysStarted", count);
   }
   else if (message == ConnMsgGhostAlwaysDone)
   {
      mGhostingSequence = sequence;
      appendGhostAlwaysEntry({nullptr, sequence});
   }
   else if (message == ConnMsgEndGhosting)
   {
      releaseLocalGhosts(true);
      deleteGhostAlwaysQueue();
   }
   else
      onReadyForGhosts(sequence);
   return true;
}

// --- client: the loading queue ------------------------------------------------------------------

void NetConnection::queueGhostAlwaysObject(NetObject* object, U32 index)
{
   object->mNetFlags |= NetObject::IsGhost;
   object->mNetIndex = S32(index);
   if (isLocalConnection() && mRemoteConnection)
      object->mServerObject = mRemoteConnection->resolveObjectFromGhostIndex(S32(index));
   appendGhostAlwaysEntry({object, index});
}

// Appending to an empty queue starts loading.
void NetConnection::appendGhostAlwaysEntry(const GhostAlwaysEntry& entry)
{
   mGhostAlwaysQueue.push_back(entry);
   if (mGhostAlwaysQueue.size() == 1)
      loadGhostAlwaysObjects(true);
}

void NetConnection::deleteGhostAlwaysQueue()
{
   for (const GhostAlwaysEntry& entry : mGhostAlwaysQueue)
      delete entry.object;
   mGhostAlwaysQueue.clear();
}

void NetConnection::onFileDownloadsDone()
{
   loadGhostAlwaysObjects(mFilesDownloaded != 0);
}

// Registers the queued objects in order; the end entry sends the ready
// message with its sequence. hadNewFiles switches the missing-file log on
// for the head object (after a download run that saved nothing it would
// name the same files again); it is on for every later object.
void NetConnection::loadGhostAlwaysObjects(bool hadNewFiles)
{
   while (!mGhostAlwaysQueue.empty() && !smErrorBuffer[0])
   {
      GhostAlwaysEntry entry = mGhostAlwaysQueue.front();
      if (!entry.object)
      {
         mGhostAlwaysQueue.pop_front();
         sendConnectionMessage(ConnMsgReadyForGhosts, entry.index);
         setMissingFileLog(false);
         return;
      }
      if (mLocalGhosts[entry.index])
      {
         // A slot that holds a ghost cannot take another.
         mGhostAlwaysQueue.pop_front();
         delete entry.object;
         setPacketError("Invalid packet.");
         return;
      }
      if (!loadGhostAlwaysObject(entry, hadNewFiles))
      {
         onGhostAlwaysObjectFailed(hadNewFiles);
         return;
      }
      mGhostAlwaysQueue.pop_front();
      hadNewFiles = true;
   }
}

// Registers the object with the missing-file log on when asked; a
// registered object joins the group and fills its slot.
bool NetConnection::loadGhostAlwaysObject(const GhostAlwaysEntry& entry, bool hadNewFiles)
{
   if (hadNewFiles)
      setMissingFileLog(true);
   if (ResourceManager)
      ResourceManager->clearMissingFileLog();
   if (!entry.object->registerObject())
      return false;
   setMissingFileLog(false);
   mLastFileError[0] = 0;
   addObject(entry.object);
   storeGhost(entry.object, entry.index);
   return true;
}

// The head object failed to register. When it logged missing files not yet
// asked for, the error waits while they are fetched; otherwise it stands (a
// pass resumed without new files restores the error that started the run).
void NetConnection::onGhostAlwaysObjectFailed(bool hadNewFiles)
{
   if (!hadNewFiles && mLastFileError[0])
   {
      setMissingFileLog(false);
      setPacketError("%s", mLastFileError);
      return;
   }
   if (!smErrorBuffer[0])
      setPacketError("Invalid packet.");
   if (!collectMissingFiles())
      return;
   std::snprintf(mLastFileError, sizeof(mLastFileError), "%s", smErrorBuffer);
   clearPacketError();
   mFilesDownloaded = 0;
   sendNextFileRequest();
}

// Moves the logged files that missingFiles lacks to its end and switches
// the log off; true when any was added.
bool NetConnection::collectMissingFiles()
{
   if (!ResourceManager)
      return false;
   Vector<std::string> list;
   for (const std::string& name : mMissingFiles)
      list.push_back(name);
   U32 before = list.size();
   ResourceManager->getMissingFileList(list);
   ResourceManager->setMissingFileLogging(false);
   if (list.size() == before)
      return false;
   mMissingFiles.assign(list.begin(), list.end());
   return true;
}

void NetConnection::setMissingFileLog(bool on)
{
   if (ResourceManager)
      ResourceManager->setMissingFileLogging(on);
}
