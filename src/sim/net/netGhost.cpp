// NetConnection's ghosting: the host's ghost records and their three runs,
// scoping, the ghost section of its data packets and what a delivered or
// lost packet means for the records; the client's receiving table and the
// reading of the ghost section. The ghost-always phase is in
// netGhostAlways.cpp.
#include "console/consoleTypes.h"
#include "console/sim.h"
#include "core/bitStream.h"
#include "platform/platformAssert.h"
#include "sim/net/netConnection.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

namespace
{
constexpr U32 kLookupMask = NetConnection::MaxGhostCount - 1;
constexpr U32 kAllBits = 0xFFFFFFFFu;
// The priority of a deletion: before every update.
constexpr F32 kDeletionPriority = 10000.0f;
// Bits of the smallest ghost section that says something: the ghosting flag,
// the index width and the end flag.
constexpr S32 kGhostSectionHeadBits = 1 + S32(NetConnection::GhostIndexWidthBits) + 1;
} // namespace

// --- tables -------------------------------------------------------------------------------

NetConnection::GhostTables::GhostTables()
    : array(std::make_unique<GhostRecord*[]>(MaxGhostCount)),
      lookup(std::make_unique<GhostRecord*[]>(MaxGhostCount))
{
   static_assert(MaxGhostCount % BlockRecords == 0, "whole blocks of records");
   for (std::unique_ptr<GhostRecord[]>& block : blocks)
      block = std::make_unique<GhostRecord[]>(BlockRecords);
}

void NetConnection::allocateGhostingTables()
{
   if (mGhostTables)
      return;
   mGhostTables = std::make_unique<GhostTables>();
   for (U32 i = 0; i < MaxGhostCount; ++i)
   {
      GhostRecord& record = mGhostTables->record(i);
      record.index = i;
      record.connection = this;
   }
   arrangeGhostArray(0);
}

void NetConnection::allocateReceivingTable()
{
   if (!mLocalGhosts)
      mLocalGhosts = std::make_unique<NetObject*[]>(MaxGhostCount);
}

// Every record free: the first reserved slots of the array point at the
// last usable pool records (the highest usable index first), the others at
// the pool from 0 up; the last slot keeps the never-used record 4095.
void NetConnection::arrangeGhostArray(U32 reserved)
{
   GhostTables& tables = *mGhostTables;
   AssertFatal(tables.usedCount == 0, "NetConnection::arrangeGhostArray - records in use");
   AssertFatal(reserved <= UsableGhostCount, "NetConnection::arrangeGhostArray - too many reserved");
   for (U32 i = 0; i < MaxGhostCount; ++i)
   {
      GhostRecord* record = i == NoGhostIndex ? &tables.record(NoGhostIndex)
                            : i < reserved    ? &tables.record(UsableGhostCount - 1 - i)
                                              : &tables.record(i - reserved);
      tables.array[i] = record;
      record->arrayIndex = i;
   }
}

U32 NetConnection::getGhostRecordsInUse() const
{
   return mGhostTables ? mGhostTables->usedCount : 0;
}

U32 NetConnection::getDirtyGhostRecords() const
{
   return mGhostTables ? mGhostTables->dirtyCount : 0;
}

// --- record runs ------------------------------------------------------------------------------

void NetConnection::swapGhostSlots(U32 a, U32 b)
{
   GhostRecord** array = mGhostTables->array.get();
   std::swap(array[a], array[b]);
   array[a]->arrayIndex = a;
   array[b]->arrayIndex = b;
}

// Clean run -> dirty run.
void NetConnection::ghostPushToDirty(GhostRecord* record)
{
   GhostTables& tables = *mGhostTables;
   if (record->arrayIndex < tables.dirtyCount || record->arrayIndex >= tables.usedCount)
      return;
   swapGhostSlots(record->arrayIndex, tables.dirtyCount++);
}

// Dirty run -> clean run.
void NetConnection::ghostPushToClean(GhostRecord* record)
{
   GhostTables& tables = *mGhostTables;
   if (record->arrayIndex >= tables.dirtyCount)
      return;
   swapGhostSlots(record->arrayIndex, --tables.dirtyCount);
}

// Clean run -> free run.
void NetConnection::ghostPushToFree(GhostRecord* record)
{
   GhostTables& tables = *mGhostTables;
   if (record->arrayIndex < tables.dirtyCount || record->arrayIndex >= tables.usedCount)
      return;
   swapGhostSlots(record->arrayIndex, --tables.usedCount);
}

// A record without object or refs goes back to the free run, cleared.
void NetConnection::freeGhostRecord(GhostRecord* record)
{
   AssertFatal(!record->object && !record->updateChain,
               "NetConnection::freeGhostRecord - record still in use");
   ghostPushToClean(record);
   ghostPushToFree(record);
   record->updateMask = 0;
   record->flags = 0;
   record->priority = 0.0f;
   record->updateSkipCount = 0;
}

GhostRecord* NetConnection::findGhostRecord(NetObject* object) const
{
   if (!mGhostTables || !object)
      return nullptr;
   GhostRecord* walk = mGhostTables->lookup[object->getId() & kLookupMask];
   while (walk && walk->object != object)
      walk = walk->nextLookup;
   return walk;
}

void NetConnection::keepGhostBits(NetObject* object, U32 bits)
{
   GhostRecord* record = findGhostRecord(object);
   if (!record || !bits)
      return;
   if (!record->updateMask)
      ghostPushToDirty(record);
   record->updateMask |= bits;
}

// The first free record, moved into the dirty run with all bits set and
// linked to the object and its bucket; null when all are in use.
GhostRecord* NetConnection::allocGhostRecord(NetObject* object)
{
   GhostTables& tables = *mGhostTables;
   if (tables.usedCount >= UsableGhostCount)
      return nullptr;
   GhostRecord* record = tables.array[tables.usedCount++];
   record->updateMask = kAllBits;
   ghostPushToDirty(record);
   record->object = object;
   record->updateSkipCount = 0;
   record->prevObjectRef = nullptr;
   record->nextObjectRef = object->mFirstGhostRecord;
   if (object->mFirstGhostRecord)
      object->mFirstGhostRecord->prevObjectRef = record;
   object->mFirstGhostRecord = record;
   record->lookupBucket = object->getId() & kLookupMask;
   record->nextLookup = tables.lookup[record->lookupBucket];
   tables.lookup[record->lookupBucket] = record;
   return record;
}

// Unlinks the record from its object and bucket; the client's ghost is to
// be deleted, so the record is dirty with all bits.
void NetConnection::detachObject(GhostRecord* record)
{
   NetObject* object = record->object;
   if (!object)
      return;
   if (record->prevObjectRef)
      record->prevObjectRef->nextObjectRef = record->nextObjectRef;
   else
      object->mFirstGhostRecord = record->nextObjectRef;
   if (record->nextObjectRef)
      record->nextObjectRef->prevObjectRef = record->prevObjectRef;
   record->prevObjectRef = record->nextObjectRef = nullptr;
   GhostRecord** link = &mGhostTables->lookup[record->lookupBucket];
   while (*link && *link != record)
      link = &(*link)->nextLookup;
   if (*link)
      *link = record->nextLookup;
   record->nextLookup = nullptr;
   record->object = nullptr;
   record->flags |= GhostRecord::ToBeDeleted;
   if (!record->updateMask)
   {
      record->updateMask = kAllBits;
      ghostPushToDirty(record);
   }
}

// --- scope -----------------------------------------------------------------------------------

void NetConnection::markInScope(NetObject* object)
{
   if (!mScoping || !mGhostTables || !object || !object->isProperlyAdded())
      return;
   // A ghost, an object that is not ghostable or whose class cannot travel
   // is never sent; a local-only object only over a local connection.
   if (!object->isScopeable() || getNetClassId(object) < 0)
      return;
   if (object->isScopeLocal() && !isLocalConnection())
      return;
   // An object that became scope-always after it was scoped keeps its record
   // in scope too: scoping passes no longer pick it.
   U32 scopeFlags = GhostRecord::InScope;
   if (object->getNetFlags() & NetObject::ScopeAlways)
      scopeFlags |= GhostRecord::ScopeAlways;
   if (GhostRecord* record = findGhostRecord(object))
   {
      record->flags |= scopeFlags;
      return;
   }
   GhostRecord* record = allocGhostRecord(object);
   if (record)
      record->flags = GhostRecord::NotYetGhosted | scopeFlags;
}

void NetConnection::setScopedByScript(NetObject* object, bool scoped)
{
   markInScope(object);
   GhostRecord* record = findGhostRecord(object);
   if (!record)
      return;
   if (scoped)
      record->flags |= GhostRecord::ScopedByScript;
   else
      record->flags &= ~U32(GhostRecord::ScopedByScript);
}

// --- writing --------------------------------------------------------------------------------

// Steps before the writing of a send pass: skip counts, scoping, detaching
// what left scope, then priorities and the dirty run sorted by priority
// (highest last). Answers the largest pending index.
U32 NetConnection::prepareGhostPass(CameraScopeInfo* camera)
{
   GhostTables& tables = *mGhostTables;
   for (U32 i = 0; i < tables.dirtyCount; ++i)
   {
      GhostRecord* record = tables.array[i];
      ++record->updateSkipCount;
      if (!(record->flags & (GhostRecord::ScopeAlways | GhostRecord::ScopedByScript)))
         record->flags &= ~U32(GhostRecord::InScope);
   }
   if (NetObject* scopeObject = mScopeObject)
      scopeObject->queryScope(this, camera);
   for (U32 i = tables.dirtyCount; i-- > 0;)
      if (!(tables.array[i]->flags & GhostRecord::InScope))
         detachObject(tables.array[i]);
   U32 largestIndex = prioritiseGhosts(camera);
   // Equal priorities: the lower index is written first.
   std::sort(tables.array.get(), tables.array.get() + tables.dirtyCount,
             [](const GhostRecord* a, const GhostRecord* b) {
                return a->priority != b->priority ? a->priority < b->priority : a->index > b->index;
             });
   for (U32 i = 0; i < tables.dirtyCount; ++i)
      tables.array[i]->arrayIndex = i;
   return largestIndex;
}

// Frees the records that are to be deleted but were never sent and sets the
// others' priorities: 0 while a creation or deletion is in flight, a
// deletion before every update. Answers the largest index it met.
U32 NetConnection::prioritiseGhosts(CameraScopeInfo* camera)
{
   GhostTables& tables = *mGhostTables;
   U32 largestIndex = 0;
   for (U32 i = tables.dirtyCount; i-- > 0;)
   {
      GhostRecord* record = tables.array[i];
      largestIndex = std::max(largestIndex, record->index);
      U32 flags = record->flags;
      if ((flags & GhostRecord::ToBeDeleted) && (flags & GhostRecord::NotYetGhosted))
         freeGhostRecord(record);
      else if (flags & (GhostRecord::CreationInFlight | GhostRecord::DeletionInFlight))
         record->priority = 0.0f;
      else if (flags & GhostRecord::ToBeDeleted)
         record->priority = kDeletionPriority;
      else
         record->priority = record->object->updatePriority(camera, record->updateMask,
                                                           S32(record->updateSkipCount));
   }
   return largestIndex;
}

bool NetConnection::writeGhostClass(BitStream* stream, NetObject* object) const
{
   S32 classId = getNetClassId(object);
   if (classId < 0)
      return false;
   writeNetClassIndex(stream, NetClassTypeObject, U32(classId));
   return true;
}

// One entry: flag 1, index, flag deleted; unless deleted, a new ghost's
// class index and the object's data. Answers the entry's kind; *remaining
// gets the bits packUpdate left. False in *classWritten for a class that
// cannot travel.
U32 NetConnection::packGhost(BitStream* item, GhostRecord* record, U32 indexWidth,
                             U32* remaining, bool* classWritten)
{
   item->writeFlag(true);
   item->writeInt(S32(record->index), S32(indexWidth));
   *remaining = 0;
   *classWritten = true;
   if (item->writeFlag(record->flags & GhostRecord::ToBeDeleted))
      return GhostUpdateRef::Deletion;
   U32 kind = (record->flags & GhostRecord::NotYetGhosted) ? GhostUpdateRef::Creation
                                                           : GhostUpdateRef::Update;
   if (kind == GhostUpdateRef::Creation)
      *classWritten = writeGhostClass(item, record->object);
   *remaining = record->object->packUpdate(this, record->updateMask, item);
   return kind;
}

// The ghost is written into a scratch stream first and copied only when it
// fits the packet's buffer with the section's end flag, so that a packet is
// never sent with a ghost cut off; one that does not fit keeps its mask for
// the next packet. A ghost that no packet can carry (a class that cannot
// travel, or an entry larger than a packet) is reported and its pending
// bits are dropped, so that it is not packed again in every pass.
bool NetConnection::writeGhost(BitStream* stream, GhostRecord* record, U32 indexWidth,
                               GhostUpdateRef** packetList)
{
   U8 scratch[MaxPacketDataSize];
   BitStream item(scratch, S32(MaxPacketDataSize));
   U32 remaining;
   bool classWritten;
   U32 kind = packGhost(&item, record, indexWidth, &remaining, &classWritten);
   if (item.hasError() || !classWritten || item.getCurPos() > MaxGhostEntryBits)
   {
      Con::errorf("NetConnection::writePacket - cannot send a ghost of class %s: %s",
                  record->object->getClassName(),
                  classWritten ? "it is larger than a packet" : "its class cannot travel");
      record->updateMask = 0;
      ghostPushToClean(record);
      return false;
   }
   if (item.getCurPos() + 1 > S32(MaxPacketDataSize * 8) - stream->getCurPos())
      return false;
   stream->writeBits(item.getCurPos(), scratch);

   auto* ref = new GhostUpdateRef;
   ref->kind = kind;
   ref->record = record;
   ref->mask = kind == GhostUpdateRef::Deletion ? record->updateMask
                                                : record->updateMask & ~remaining;
   ref->nextInPacket = *packetList;
   *packetList = ref;
   ref->nextOlder = record->updateChain;
   record->updateChain = ref;
   applyGhostWritten(record, kind, remaining);
   return true;
}

void NetConnection::applyGhostWritten(GhostRecord* record, U32 kind, U32 remaining)
{
   if (kind == GhostUpdateRef::Deletion)
      record->flags = (record->flags & ~U32(GhostRecord::ToBeDeleted)) |
                      GhostRecord::DeletionInFlight;
   else if (kind == GhostUpdateRef::Creation)
      record->flags = (record->flags & ~U32(GhostRecord::NotYetGhosted)) |
                      GhostRecord::CreationInFlight;
   record->updateMask = remaining;
   if (!remaining)
      ghostPushToClean(record);
   record->updateSkipCount = 0;
}

void NetConnection::ghostWritePacket(BitStream* stream, PacketNotify* notify)
{
   if (!mGhostTables)
      return;
   // A packet too full for anything of the section says "not ghosting".
   bool room = S32(MaxPacketDataSize * 8) - stream->getCurPos() >= kGhostSectionHeadBits;
   if (!stream->writeFlag(mGhosting && room))
      return;
   CameraScopeInfo camera;
   buildCameraScopeInfo(&camera);
   U32 largestIndex = prepareGhostPass(&camera);
   U32 width = std::max<U32>(MinGhostIndexWidth, U32(std::bit_width(largestIndex)));
   stream->writeInt(S32(width - MinGhostIndexWidth), GhostIndexWidthBits);

   GhostTables& tables = *mGhostTables;
   for (U32 i = tables.dirtyCount; i-- > 0 && stream->getCurPos() <= stream->getReadLimitBits();)
   {
      GhostRecord* record = tables.array[i];
      if (!(record->flags & (GhostRecord::CreationInFlight | GhostRecord::DeletionInFlight)))
         writeGhost(stream, record, width, &notify->ghostList);
   }
   stream->writeFlag(false);
}

// --- reading --------------------------------------------------------------------------------

NetObject* NetConnection::readGhostClass(BitStream* stream, U32 index)
{
   ConsoleObject* created = readNetClassObject(stream, NetClassTypeObject);
   auto* ghost = dynamic_cast<NetObject*>(created);
   if (!ghost)
   {
      delete created;
      setPacketError("Invalid packet.");
      return nullptr;
   }
   ghost->mNetFlags |= NetObject::IsGhost;
   ghost->mNetIndex = S32(index);
   return ghost;
}

void NetConnection::storeGhost(NetObject* ghost, U32 index)
{
   mLocalGhosts[index] = ghost;
   ghost->mGhostOwner = this;
   ++mGhostsActive;
}

void NetConnection::ghostRemoved(NetObject* ghost)
{
   S32 index = ghost->mNetIndex;
   ghost->mGhostOwner = nullptr;
   if (mLocalGhosts && index >= 0 && U32(index) < MaxGhostCount && mLocalGhosts[index] == ghost)
   {
      mLocalGhosts[index] = nullptr;
      --mGhostsActive;
   }
}

// A new ghost: created, stored, unpacked, registered and owned by this
// connection's group. Anything wrong deletes it again.
bool NetConnection::readNewGhost(BitStream* stream, U32 index)
{
   NetObject* ghost = readGhostClass(stream, index);
   if (!ghost)
      return false;
   storeGhost(ghost, index);
   ghost->unpackUpdate(this, stream);
   if (!smErrorBuffer[0] && (stream->hasError() || !ghost->registerObject()))
      setPacketError("Invalid packet.");
   if (smErrorBuffer[0])
   {
      if (ghost->isProperlyAdded())
         ghost->deleteObject();
      else
         delete ghost;
      return false;
   }
   if (isLocalConnection() && mRemoteConnection)
      ghost->mServerObject = mRemoteConnection->resolveObjectFromGhostIndex(S32(index));
   addObject(ghost);
   return true;
}

// One entry after its index: a deletion needs a ghost, an update goes to
// the ghost, and an empty slot takes a new ghost.
bool NetConnection::readGhost(BitStream* stream, U32 index)
{
   NetObject* ghost = mLocalGhosts[index];
   if (stream->readFlag())
   {
      if (!ghost)
      {
         setPacketError("Invalid packet.");
         return false;
      }
      ghostRemoved(ghost);
      ghost->deleteObject();
      return true;
   }
   if (!ghost)
      return readNewGhost(stream, index);
   ghost->unpackUpdate(this, stream);
   if (!smErrorBuffer[0] && stream->hasError())
      setPacketError("Invalid packet.");
   return !smErrorBuffer[0];
}

void NetConnection::ghostReadPacket(BitStream* stream)
{
   if (!mLocalGhosts || smErrorBuffer[0] || !stream->readFlag())
      return;
   U32 width = U32(stream->readInt(GhostIndexWidthBits)) + MinGhostIndexWidth;
   if (width > GhostIndexBits)
   {
      setPacketError("Invalid packet.");
      return;
   }
   while (!smErrorBuffer[0] && stream->readFlag())
   {
      ++NetStats::ghostUpdates;
      U32 index = U32(stream->readInt(S32(width)));
      if (stream->hasError() || !readGhost(stream, index))
         return;
   }
}

// --- delivery and loss --------------------------------------------------------------------

void NetConnection::ghostPacketDelivered(PacketNotify* notify)
{
   while (GhostUpdateRef* ref = notify->ghostList)
   {
      notify->ghostList = ref->nextInPacket;
      GhostRecord* record = ref->record;
      unlinkGhostRef(ref, nullptr);
      if (ref->kind == GhostUpdateRef::Creation)
         record->flags &= ~U32(GhostRecord::CreationInFlight);
      else if (ref->kind == GhostUpdateRef::Deletion)
         freeGhostRecord(record);
      delete ref;
   }
}

// Takes the ref out of its record's chain; *newerBits gets the bits that
// newer refs of the record carry.
void NetConnection::unlinkGhostRef(GhostUpdateRef* ref, U32* newerBits)
{
   U32 newer = 0;
   GhostUpdateRef** link = &ref->record->updateChain;
   while (*link && *link != ref)
   {
      newer |= (*link)->mask;
      link = &(*link)->nextOlder;
   }
   if (*link)
      *link = ref->nextOlder;
   if (newerBits)
      *newerBits = newer;
}

// The bits a lost packet carried and no newer packet carries again are sent
// again; a lost creation or deletion is to be sent again.
void NetConnection::ghostPacketDropped(PacketNotify* notify)
{
   while (GhostUpdateRef* ref = notify->ghostList)
   {
      notify->ghostList = ref->nextInPacket;
      GhostRecord* record = ref->record;
      U32 newer = 0;
      unlinkGhostRef(ref, &newer);
      U32 back = ref->mask & ~newer;
      if (ref->kind == GhostUpdateRef::Creation)
         record->flags = (record->flags & ~U32(GhostRecord::CreationInFlight)) |
                         GhostRecord::NotYetGhosted;
      else if (ref->kind == GhostUpdateRef::Deletion)
         record->flags = (record->flags & ~U32(GhostRecord::DeletionInFlight)) |
                         GhostRecord::ToBeDeleted;
      if (ref->kind != GhostUpdateRef::Update && !(record->updateMask | back))
         back = kAllBits;
      if (back && !record->updateMask)
      {
         record->updateMask = back;
         ghostPushToDirty(record);
      }
      else
         record->updateMask |= back;
      delete ref;
   }
}

// --- clearing ---------------------------------------------------------------------------------

void NetConnection::dropGhostRefs()
{
   for (PacketNotify* walk = mNotifyQueueHead; walk; walk = walk->nextPacket)
      while (GhostUpdateRef* ref = walk->ghostList)
      {
         walk->ghostList = ref->nextInPacket;
         ref->record->updateChain = nullptr;
         delete ref;
      }
}

// The host's records: refs of packets in flight dropped, every record
// unlinked from its object and freed.
void NetConnection::clearGhostState()
{
   if (!mGhostTables)
      return;
   dropGhostRefs();
   GhostTables& tables = *mGhostTables;
   for (U32 i = 0; i < tables.usedCount; ++i)
   {
      GhostRecord* record = tables.array[i];
      detachObject(record);
      record->updateChain = nullptr;
   }
   for (U32 i = 0; i < MaxGhostCount; ++i)
   {
      GhostRecord& record = tables.record(i);
      record.updateMask = 0;
      record.flags = 0;
      record.updateSkipCount = 0;
      record.priority = 0.0f;
   }
   tables.dirtyCount = tables.usedCount = 0;
   arrangeGhostArray(0);
}

// The client's ghosts leave the receiving table and are deleted, or (when
// the connection goes and they left its group) stay alive but forget it.
void NetConnection::releaseLocalGhosts(bool deleteGhosts)
{
   if (!mLocalGhosts)
      return;
   for (U32 i = 0; i < MaxGhostCount; ++i)
      if (NetObject* ghost = mLocalGhosts[i])
      {
         ghostRemoved(ghost);
         if (deleteGhosts)
            ghost->deleteObject();
      }
}

// --- look-ups ------------------------------------------------------------------------------

S32 NetConnection::getGhostIndex(NetObject* object) const
{
   if (!object)
      return -1;
   S32 index = object->getNetIndex();
   if (mLocalGhosts && index >= 0 && U32(index) < MaxGhostCount && mLocalGhosts[index] == object)
      return index;
   GhostRecord* record = findGhostRecord(object);
   if (record && !(record->flags & GhostRecord::NotLive))
      return S32(record->index);
   return -1;
}

NetObject* NetConnection::resolveGhost(S32 index) const
{
   if (!mLocalGhosts || index < 0 || U32(index) >= MaxGhostCount)
      return nullptr;
   return mLocalGhosts[index];
}

NetObject* NetConnection::resolveObjectFromGhostIndex(S32 index) const
{
   if (!mGhostTables || index < 0 || U32(index) >= MaxGhostCount)
      return nullptr;
   return mGhostTables->record(U32(index)).object;
}

// --- recorded ghost state ------------------------------------------------------------------

void NetConnection::ghostWriteStartBlock(ResizeBitStream* stream)
{
   if (!mLocalGhosts)
      return;
   stream->write(mGhostingSequence);
   for (U32 i = 0; i < MaxGhostCount; ++i)
      if (mLocalGhosts[i])
      {
         stream->ensureSpace();
         stream->writeFlag(true);
         stream->writeInt(S32(i), GhostIndexBits);
         writeGhostClass(stream, mLocalGhosts[i]);
      }
   stream->writeFlag(false);
   for (U32 i = 0; i < MaxGhostCount; ++i)
      if (mLocalGhosts[i])
      {
         stream->ensureSpace();
         mLocalGhosts[i]->packUpdate(this, kAllBits, stream);
      }
}

// Each listed ghost is created into its slot, then all are unpacked and
// registered in slot order. A slot listed twice, a bad class or bad data is
// "Invalid packet."; the ghosts not yet registered then go again.
void NetConnection::ghostReadStartBlock(BitStream* stream)
{
   if (!mLocalGhosts)
      return;
   stream->read(&mGhostingSequence);
   while (!smErrorBuffer[0] && stream->readFlag())
   {
      U32 index = U32(stream->readInt(GhostIndexBits));
      if (mLocalGhosts[index] || stream->hasError())
         setPacketError("Invalid packet.");
      else if (NetObject* ghost = readGhostClass(stream, index))
         storeGhost(ghost, index);
   }
   for (U32 i = 0; i < MaxGhostCount; ++i)
   {
      NetObject* ghost = mLocalGhosts[i];
      if (!ghost || ghost->isProperlyAdded())
         continue;
      if (!smErrorBuffer[0])
         ghost->unpackUpdate(this, stream);
      if (!smErrorBuffer[0] && (stream->hasError() || !ghost->registerObject()))
         setPacketError("Invalid packet.");
      if (smErrorBuffer[0])
         delete ghost;
      else
         addObject(ghost);
   }
}

// --- script methods -----------------------------------------------------------------------

ConsoleMethod(NetConnection, getGhostID, S32, 3, 3, "(object)")
{
   NetObject* target = nullptr;
   if (!Sim::findObject(argv[2], target))
   {
      Con::errorf("NetConnection::serverToGhostID - could not find specified object");
      return -1;
   }
   return object->getGhostIndex(target);
}

namespace
{
S32 idOf(SimObject* object)
{
   return object ? S32(object->getId()) : 0;
}
} // namespace

ConsoleMethod(NetConnection, resolveGhostID, S32, 3, 3, "(ghostIndex)")
{
   return idOf(object->resolveGhost(std::atoi(argv[2])));
}

ConsoleMethod(NetConnection, resolveObjectFromGhostIndex, S32, 3, 3, "(ghostIndex)")
{
   return idOf(object->resolveObjectFromGhostIndex(std::atoi(argv[2])));
}

ConsoleMethod(NetConnection, getGhostsActive, S32, 2, 2, "()")
{
   return S32(object->getGhostsActive());
}
