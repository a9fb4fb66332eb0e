// NetConnection's event queues: events queued for sending, the notes of the
// packets that carried them, the ordered events received ahead of their turn
// and the ordered deliveries acknowledged ahead of theirs.
//
// Lists (all singly linked through EventNote::next):
//   ordered send queue    sorted by sequence; lost ordered events go back in.
//                         An ordered event takes its sequence when it is first
//                         written into a packet, so that one found unsendable
//                         then is dropped without leaving a gap in the stream
//   unordered send queue  lost guaranteed events go back to its head
//   waiting receive list  ordered events received, sorted by full sequence
//   delivery wait list    ordered events delivered ahead of an earlier one
#include "sim/net/netConnection.h"

#include "console/console.h"
#include "core/bitStream.h"
#include "core/chunkedAllocator.h"
#include "platform/platformAssert.h"
#include "sim/net/netEvent.h"

namespace
{
constexpr S32 kEventSequenceMask = (1 << NetConnection::EventSequenceBits) - 1;
// Bits kept free after an event so that every section's end fits: the end
// flags of the event sections still open and the ghost section's flag.
constexpr S32 kAfterUnorderedBits = 3;
constexpr S32 kAfterOrderedBits = 2;
static_assert(NetConnection::MaxEventEntryBits + kAfterUnorderedBits ==
              NetConnection::MaxPacketBodyBits);
// The sequence of a queued ordered event that was never written: it sorts
// after every sequenced one.
constexpr S32 kUnsequenced = S32_MAX;

// Notes of all connections: one free list over chunks that are released
// when no note is in use.
ChunkedAllocator gNoteAllocator(16376);
NetConnection::EventNote* gFreeNotes = nullptr;
U32 gNotesInUse = 0;

NetConnection::EventNote* allocNote(NetEvent* event, S32 sequence)
{
   NetConnection::EventNote* note = gFreeNotes;
   if (note)
      gFreeNotes = note->next;
   else
      note = static_cast<NetConnection::EventNote*>(
         gNoteAllocator.alloc(sizeof(NetConnection::EventNote)));
   ++gNotesInUse;
   note->event = event;
   note->sequence = sequence;
   note->next = nullptr;
   return note;
}

void freeNote(NetConnection::EventNote* note)
{
   note->next = gFreeNotes;
   gFreeNotes = note;
   if (--gNotesInUse == 0)
   {
      gFreeNotes = nullptr;
      gNoteAllocator.freeBlocks();
   }
}

// Inserts a note before the first one with a sequence >= its own.
void insertSorted(NetConnection::EventNote** list, NetConnection::EventNote* note)
{
   while (*list && (*list)->sequence < note->sequence)
      list = &(*list)->next;
   note->next = *list;
   *list = note;
}

void appendNote(NetConnection::EventNote** list, NetConnection::EventNote* note)
{
   while (*list)
      list = &(*list)->next;
   *list = note;
}

NetConnection::EventNote* popNote(NetConnection::EventNote** list)
{
   NetConnection::EventNote* note = *list;
   *list = note->next;
   note->next = nullptr;
   return note;
}

// The event gets its delivery notice and the note's reference is released.
void retire(NetConnection* connection, NetConnection::EventNote* note, bool delivered)
{
   note->event->onDelivered(connection, delivered);
   note->event->decRef();
   freeNote(note);
}
} // namespace

U32 NetConnection::getEventNotesInUse()
{
   return gNotesInUse;
}

// An event no packet can carry is refused here, before it takes a place in
// the ordered stream: its peer would otherwise wait for it for ever.
bool NetConnection::queueEvent(NetEvent* event)
{
   event->incRef();
   if (!mSendingEvents)
   {
      event->decRef();
      return false;
   }
   U8 scratch[MaxPacketDataSize];
   BitStream item(scratch, S32(MaxPacketDataSize));
   bool ordered = event->mGuaranteeType == NetEvent::GuaranteedOrdered;
   S32 noPrevious = -2; // measures the longest form, with the sequence written
   const char* reason = nullptr;
   if (!packEventEntry(&item, event, 0, ordered ? &noPrevious : nullptr, &reason))
   {
      Con::errorf("NetConnection::queueEvent - cannot send an event of class %s: %s",
                  event->getClassName(), reason);
      event->onDelivered(this, false);
      event->decRef();
      return false;
   }
   if (ordered)
      appendNote(&mOrderedSendHead, allocNote(event, kUnsequenced));
   else
      appendNote(&mUnorderedSendHead, allocNote(event, -1));
   return true;
}

// --- writing ---------------------------------------------------------------------------------

bool NetConnection::packEventEntry(BitStream* item, NetEvent* event, S32 sequence,
                                   const S32* lastSequence, const char** reason)
{
   S32 classId = getNetClassId(event);
   if (classId < 0)
   {
      *reason = "its class has no id on this connection";
      return false;
   }
   item->writeFlag(true);
   if (lastSequence && !item->writeFlag(sequence == *lastSequence + 1))
      item->writeInt(sequence & kEventSequenceMask, EventSequenceBits);
   writeNetClassIndex(item, NetClassTypeEvent, U32(classId));
   event->pack(this, item);
   if (item->hasError() || item->getCurPos() > MaxEventEntryBits)
   {
      *reason = "it is larger than a packet";
      return false;
   }
   return true;
}

// The entry is packed into a scratch stream first and copied only when it
// fits the packet's buffer, so that a packet is never sent with an event
// cut off.
NetConnection::WriteResult NetConnection::writeEvent(BitStream* stream, EventNote* note,
                                                     S32 sequence, S32* lastSequence)
{
   U8 scratch[MaxPacketDataSize];
   BitStream item(scratch, S32(MaxPacketDataSize));
   const char* reason = nullptr;
   if (!packEventEntry(&item, note->event, sequence, lastSequence, &reason))
   {
      Con::errorf("NetConnection::writePacket - cannot send an event of class %s: %s",
                  note->event->getClassName(), reason);
      return Unsendable;
   }
   S32 after = lastSequence ? kAfterOrderedBits : kAfterUnorderedBits;
   if (item.getCurPos() + after > S32(MaxPacketDataSize * 8) - stream->getCurPos())
      return NoRoom;
   stream->writeBits(item.getCurPos(), scratch);
   if (lastSequence)
      *lastSequence = sequence;
   return Written;
}

// Moves notes from the queue into the packet's list while the packet has not
// passed its nominal size (and, ordered, while the sequence is inside the
// window of unacknowledged events). An ordered event written for the first
// time takes the next sequence; one that has become unsendable before that
// is dropped without one.
void NetConnection::writeQueue(BitStream* stream, EventNote** queue, EventNote*** packetTail,
                               bool ordered)
{
   S32 lastSequence = -2;
   while (*queue && stream->getCurPos() <= stream->getReadLimitBits())
   {
      EventNote* head = *queue;
      S32 sequence = head->sequence == kUnsequenced ? mNextSendEventSeq : head->sequence;
      if (ordered && sequence > mLastAckedEventSeq + MaxUnackedOrderedEvents)
         break;
      WriteResult result = writeEvent(stream, head, sequence, ordered ? &lastSequence : nullptr);
      if (result == NoRoom)
         break;
      EventNote* note = popNote(queue);
      if (result == Unsendable)
      {
         retire(this, note, false);
         continue;
      }
      if (note->sequence == kUnsequenced)
         note->sequence = mNextSendEventSeq++;
      **packetTail = note;
      *packetTail = &note->next;
   }
   stream->writeFlag(false);
}

void NetConnection::eventWritePacket(BitStream* stream, PacketNotify* notify)
{
   EventNote** packetTail = &notify->eventList;
   while (*packetTail)
      packetTail = &(*packetTail)->next;
   writeQueue(stream, &mUnorderedSendHead, &packetTail, false);
   writeQueue(stream, &mOrderedSendHead, &packetTail, true);
   for (EventNote* note = notify->eventList; note; note = note->next)
      note->event->onSent(this);
}

// --- reading ---------------------------------------------------------------------------------

// One event's class index and data; null (with the packet error set) for a
// bad index, a class that is not an event, a forbidden direction or data
// that ran past the packet. The caller owns one reference.
NetEvent* NetConnection::readEvent(BitStream* stream)
{
   ConsoleObject* object = readNetClassObject(stream, NetClassTypeEvent);
   NetEvent* event = dynamic_cast<NetEvent*>(object);
   if (!event)
   {
      delete object;
      setPacketError("Invalid packet.");
      return nullptr;
   }
   S32 dir = event->getClassRep()->mNetEventDir;
   if ((dir == NetEventDirServerToClient && !isConnectionToServer()) ||
       (dir == NetEventDirClientToServer && isConnectionToServer()))
      setPacketError("Invalid Packet.");
   else
   {
      event->mSourceId = getId();
      event->unpack(this, stream);
      if (stream->hasError() && !smErrorBuffer[0])
         setPacketError("Invalid packet.");
   }
   event->incRef();
   if (!smErrorBuffer[0])
      return event;
   event->decRef();
   return nullptr;
}

// Widens a 7-bit sequence against the next one expected (the result lies in
// next .. next + 127) and keeps it waiting in sequence order. A second copy
// of a waiting sequence is dropped, which also bounds the list at 128.
void NetConnection::insertReceived(NetEvent* event, S32 sequence)
{
   S32 wide = sequence | (mNextReceiveEventSeq & ~kEventSequenceMask);
   if (wide < mNextReceiveEventSeq)
      wide += kEventSequenceMask + 1;
   EventNote** list = &mWaitingReceiveList;
   while (*list && (*list)->sequence < wide)
      list = &(*list)->next;
   if (*list && (*list)->sequence == wide)
   {
      event->decRef();
      return;
   }
   EventNote* note = allocNote(event, wide);
   note->next = *list;
   *list = note;
}

// Runs a received event and releases it. False when the event deleted the
// connection (a script may: a server command that kicks its client), after
// which nothing of the connection may be touched.
bool NetConnection::runReceivedEvent(NetEvent* event)
{
   SimObjectPtr<NetConnection> self(this);
   event->onReceived(this);
   event->decRef();
   return !self.isNull();
}

bool NetConnection::executeWaitingEvents()
{
   while (mWaitingReceiveList && mWaitingReceiveList->sequence == mNextReceiveEventSeq &&
          !smErrorBuffer[0])
   {
      EventNote* note = popNote(&mWaitingReceiveList);
      ++mNextReceiveEventSeq;
      NetEvent* event = note->event;
      freeNote(note);
      if (!runReceivedEvent(event))
         return false;
   }
   return true;
}

bool NetConnection::eventReadPacket(BitStream* stream)
{
   for (bool ordered : {false, true})
   {
      S32 previous = -2;
      while (!smErrorBuffer[0] && stream->readFlag())
      {
         S32 sequence = -1;
         if (ordered)
            sequence = stream->readFlag() ? (previous + 1) & kEventSequenceMask
                                          : stream->readInt(EventSequenceBits);
         previous = sequence;
         NetEvent* event = readEvent(stream);
         if (!event)
            return true;
         if (ordered)
            insertReceived(event, sequence);
         else if (!runReceivedEvent(event))
            return false;
      }
   }
   return executeWaitingEvents();
}

// --- delivery and loss --------------------------------------------------------------------------

// Ordered deliveries are announced in sequence order: an event delivered
// ahead of an earlier one waits for it.
void NetConnection::eventPacketDelivered(PacketNotify* notify)
{
   while (notify->eventList)
   {
      EventNote* note = popNote(&notify->eventList);
      if (note->event->mGuaranteeType != NetEvent::GuaranteedOrdered)
         retire(this, note, true);
      else
         insertSorted(&mDeliveryWaitList, note);
   }
   while (mDeliveryWaitList && mDeliveryWaitList->sequence == mLastAckedEventSeq + 1)
   {
      ++mLastAckedEventSeq;
      retire(this, popNote(&mDeliveryWaitList), true);
   }
}

// Ordered events return to their place in the ordered queue, guaranteed
// ones to the head of the unordered queue (keeping their own order), the
// others are reported undelivered.
void NetConnection::eventPacketDropped(PacketNotify* notify)
{
   EventNote** unorderedInsert = &mUnorderedSendHead;
   while (notify->eventList)
   {
      EventNote* note = popNote(&notify->eventList);
      switch (note->event->mGuaranteeType)
      {
      case NetEvent::GuaranteedOrdered:
         insertSorted(&mOrderedSendHead, note);
         break;
      case NetEvent::Guaranteed:
         note->next = *unorderedInsert;
         *unorderedInsert = note;
         unorderedInsert = &note->next;
         break;
      default:
         retire(this, note, false);
         break;
      }
   }
}

// Packets in flight count as lost, so reliable events are back in the
// queues; then every event still held is retired as delivered and the
// received ones never executed are released.
void NetConnection::clearEventQueues()
{
   while (mNotifyQueueHead)
      onPacketNotify(false);
   for (EventNote** list : {&mDeliveryWaitList, &mUnorderedSendHead, &mOrderedSendHead})
      while (*list)
         retire(this, popNote(list), true);
   while (mWaitingReceiveList)
   {
      EventNote* note = popNote(&mWaitingReceiveList);
      note->event->decRef();
      freeNote(note);
   }
}
