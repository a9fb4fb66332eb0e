// A connection's tagged-string slots and the event that maps one on the peer.
#include "console/console.h"
#include "core/bitStream.h"
#include "sim/net/netConnection.h"
#include "sim/net/netEvent.h"
#include "sim/net/netStringTable.h"

namespace
{
// Tells the peer the text of a slot: index (5 bits), then the text (the
// empty text for id 0). Ordered and guaranteed; holds a handle reference.
class NetStringEvent : public NetEvent
{
public:
   typedef NetEvent Parent;
   DECLARE_CONOBJECT(NetStringEvent);
   NetStringEvent(U32 index = 0, U32 id = 0) : mIndex(index), mId(id)
   {
      // The event's own reference keeps the text alive until it is packed, even if the slot is
      // given to another id meanwhile. On the receiving side the id starts as 0 and unpack fills
      // it in.
      NetStringTable::retainString(id);
   }
   ~NetStringEvent() override { NetStringTable::releaseString(mId); }
   void pack(NetConnection*, BitStream* stream) override
   {
      stream->writeInt(S32(mIndex), ConnectionStringTable::EntryBitSize);
      const char* text = NetStringTable::lookupString(mId);
      stream->writeString(text ? text : "");
   }
   void unpack(NetConnection*, BitStream* stream) override
   {
      char text[256];
      mIndex = U32(stream->readInt(ConnectionStringTable::EntryBitSize));
      stream->readString(text);
      // The reference that comes with addString's id becomes the event's, and the destructor
      // releases it. After a stream error the id stays 0.
      if (!stream->hasError())
         mId = NetStringTable::addString(text);
   }
   void onReceived(NetConnection* connection) override
   {
      Con::printf("Mapping string: %s to index: %d", NetStringTable::lookupString(mId),
                  S32(mIndex));
      if (ConnectionStringTable* table = connection->getStringTable())
         table->mapRemoteString(mIndex, mId);
   }
   void onDelivered(NetConnection* connection, bool delivered) override
   {
      ConnectionStringTable* table = connection->getStringTable();
      if (delivered && table && !connection->isRemoving())
         table->confirm(mIndex, mId);
   }

private:
   U32 mIndex;
   U32 mId;
};
IMPLEMENT_CO_NETEVENT_V1(NetStringEvent);
} // namespace

ConnectionStringTable::ConnectionStringTable(NetConnection* parent) : mParent(parent)
{
   // Two sentinels bound the use list, so linking and unlinking need no null checks. Slots are
   // appended in index order, which makes slot 0 the first to be handed out.
   mLeastRecent.nextUse = &mMostRecent;
   mMostRecent.prevUse = &mLeastRecent;
   for (U32 i = 0; i < EntryCount; ++i)
   {
      mSlots[i].index = i;
      linkMostRecent(&mSlots[i]);
   }
}

ConnectionStringTable::~ConnectionStringTable()
{
   for (U32 i = 0; i < EntryCount; ++i)
   {
      NetStringTable::releaseString(mSlots[i].id);
      NetStringTable::releaseString(mRemoteStrings[i]);
   }
}

void ConnectionStringTable::unlinkUse(Slot* slot)
{
   slot->prevUse->nextUse = slot->nextUse;
   slot->nextUse->prevUse = slot->prevUse;
}

void ConnectionStringTable::linkMostRecent(Slot* slot)
{
   slot->prevUse = mMostRecent.prevUse;
   slot->nextUse = &mMostRecent;
   slot->prevUse->nextUse = slot;
   mMostRecent.prevUse = slot;
}

// Finds the bucket from slot->id, so it must run before the id changes. A slot in no chain, such
// as one not yet used, is simply not found.
void ConnectionStringTable::unlinkHash(Slot* slot)
{
   for (Slot** walk = &mBuckets[slot->id & (EntryCount - 1)]; *walk; walk = &(*walk)->nextHash)
      if (*walk == slot)
      {
         *walk = slot->nextHash;
         break;
      }
   slot->nextHash = nullptr;
}

// Leaves the use order alone, unlike getSendIndex. A result of 0 stands for slot 0 as well as for
// an id without a slot.
U32 ConnectionStringTable::findSendIndex(U32 id) const
{
   for (Slot* walk = mBuckets[id & (EntryCount - 1)]; walk; walk = walk->nextHash)
      if (walk->id == id)
         return walk->index;
   return 0;
}

U32 ConnectionStringTable::getSendIndex(U32 id, bool* confirmed)
{
   // The mask keeps the low 5 bits: ids 5 and 37 share bucket 5, so the chain is compared by full
   // id.
   for (Slot* walk = mBuckets[id & (EntryCount - 1)]; walk; walk = walk->nextHash)
      if (walk->id == id)
      {
         unlinkUse(walk);
         linkMostRecent(walk);
         *confirmed = walk->receiveConfirmed;
         return walk->index;
      }
   // No slot holds the id, so the least recently used one is taken over. It leaves its old hash
   // chain before its id is overwritten, and is fully set up before the event is queued.
   Slot* slot = mLeastRecent.nextUse;
   unlinkUse(slot);
   linkMostRecent(slot);
   unlinkHash(slot);
   NetStringTable::releaseString(slot->id);
   slot->id = id;
   NetStringTable::retainString(id);
   slot->receiveConfirmed = false;
   slot->nextHash = mBuckets[id & (EntryCount - 1)];
   mBuckets[id & (EntryCount - 1)] = slot;
   mParent->queueEvent(new NetStringEvent(slot->index, id));
   *confirmed = false;
   return slot->index;
}

// The slot may have been reassigned while its event was in flight. If slot 3 went from id 10 to id
// 40, a late confirm(3, 10) finds 40 there and is ignored; 40 waits for its own event.
void ConnectionStringTable::confirm(U32 index, U32 id)
{
   if (index < EntryCount && mSlots[index].id == id)
      mSlots[index].receiveConfirmed = true;
}

void ConnectionStringTable::mapRemoteString(U32 index, U32 id)
{
   if (index >= EntryCount)
      return;
   // Retaining before releasing keeps a repeated mapping of the same id from dropping its last
   // reference in between.
   NetStringTable::retainString(id);
   NetStringTable::releaseString(mRemoteStrings[index]);
   mRemoteStrings[index] = id;
}

U32 ConnectionStringTable::lookupRemoteString(U32 index) const
{
   U32 id = index < EntryCount ? mRemoteStrings[index] : 0;
   // This reference is for the caller to release. An index out of range has become id 0 by now.
   NetStringTable::retainString(id);
   return NetStringTable::lookupString(id) ? id : 0;
}

// --- recorded state ---------------------------------------------------------------------

void ConnectionStringTable::writeRecordedState(const ConnectionStringTable* table,
                                               BitStream* stream)
{
   for (U32 i = 0; i < EntryCount; ++i)
   {
      // Without a table the same 32 flags are written, all 0, so the reader needs no special case.
      const char* text = table ? NetStringTable::lookupString(table->mRemoteStrings[i]) : nullptr;
      if (stream->writeFlag(text != nullptr))
         stream->writeString(text);
   }
}

bool ConnectionStringTable::readRecordedState(BitStream* stream, U32 ids[EntryCount])
{
   // Runs through all entries even after a stream error, so every ids[i] is set and the cleanup
   // below can release them all. On success the references pass to the caller.
   for (U32 i = 0; i < EntryCount; ++i)
   {
      char text[256];
      ids[i] = 0;
      if (!stream->readFlag())
         continue;
      stream->readString(text);
      if (!stream->hasError())
         ids[i] = NetStringTable::addString(text);
   }
   if (!stream->hasError())
      return true;
   for (U32 i = 0; i < EntryCount; ++i)
   {
      NetStringTable::releaseString(ids[i]);
      ids[i] = 0;
   }
   return false;
}
