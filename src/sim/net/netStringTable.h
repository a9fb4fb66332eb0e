// NetStringTable: the process's tagged strings. Every text that travels often
// between client and server gets a small number, its id, kept alive by two
// reference counts: handle references (engine code, events, connection
// tables) and script references (addTaggedString). Scripts hold a tagged
// string as the character 0x01 followed by the id in decimal.
//
// Ids start at 1 (0 is no string) and index an entry array of 16 entries
// that doubles when no entry is free. Texts live in a chunk allocator until
// the table is destroyed; a freed entry's id is re-used for the next new
// text. Every id taken from outside (scripts, packets) is checked: an id of
// no live entry has no text and changes nothing. Main thread only.
#pragma once

#include "platform/types.h"

#include <string>

namespace NetStringTable
{
// Created at engine start-up and destroyed at shutdown; the first use
// creates it too, so that tests and tools need no start-up.
void create();
void destroy();
bool exists();

// The id of text (compared exactly) with one more handle reference, or a new
// entry for it with one handle reference.
U32 addString(const char* text);
void retainString(U32 id);
void addScriptReference(U32 id);
// Drops a script reference (script true) or a handle reference; the entry is
// freed when both counts reach 0.
void releaseString(U32 id, bool script = false);
// The text, or null when the id has no references of either kind.
const char* lookupString(U32 id);
// Writes 0x01, the id and a blank, then the text with %1..%9 replaced by
// the arguments (a tagged argument contributes what follows its first
// blank); cut to size - 1 characters. An id without text gives "<NULL>".
void expandTaggedString(U32 id, char* buffer, U32 size, S32 argc, const char* const* argv);
// The entry array's size (introspection for tests and dumps).
U32 getCapacity();
// The id a tag names: the decimal number after its 0x01 (a bare number is
// taken too). What follows the digits, such as the blank and text of an
// expanded tag, is ignored. 0 without digits or beyond 32 bits.
U32 tagToId(const char* tag);
} // namespace NetStringTable

// The script functions of tagged strings, as plain functions a registration
// wraps: the tagged string of text (one more script reference), the release
// of one script reference, and a tag's text (with or without the 0x01;
// empty when none).
std::string addTaggedString(const char* text);
void removeTaggedString(const char* tag);
const char* getTaggedString(const char* tag);

// --- per connection ------------------------------------------------------------------

class BitStream;
class NetConnection;

// A connection's mapping of tagged-string ids to 5-bit indices. Sending: 32
// slots re-used least recently used first; the first use of an id queues a
// NetStringEvent that tells the peer the text of the index, and until that
// event is delivered the id is not confirmed (its users send the text).
// Receiving: the 32 ids the peer mapped. Every slot and remote id holds one
// handle reference, released when replaced or when the table is destroyed.
class ConnectionStringTable
{
public:
   static constexpr U32 EntryCount = 32;
   static constexpr U32 EntryBitSize = 5;

   explicit ConnectionStringTable(NetConnection* parent);
   ~ConnectionStringTable();
   ConnectionStringTable(const ConnectionStringTable&) = delete;
   ConnectionStringTable& operator=(const ConnectionStringTable&) = delete;

   // The slot of id, now the most recently used; a new mapping takes the
   // least recently used slot and queues its NetStringEvent.
   U32 getSendIndex(U32 id, bool* confirmed);
   // The slot of a mapped id, 0 when not mapped.
   U32 findSendIndex(U32 id) const;
   // The mapping's event was delivered: confirmed if the slot still holds id.
   void confirm(U32 index, U32 id);
   // Index (below EntryCount; checked) of the peer's mapping becomes id.
   void mapRemoteString(U32 index, U32 id);
   // The peer's id of index with a new handle reference, or 0.
   U32 lookupRemoteString(U32 index) const;

   // Recorded state (connection recordings): for each of the 32 remote
   // strings a flag present and, when present, its text (at most 255
   // characters). A connection without a table writes 32 absent flags.
   static void writeRecordedState(const ConnectionStringTable* table, BitStream* stream);
   // Reads the 32 entries into ids: a present text is added to the
   // NetStringTable and its id holds one handle reference the caller
   // releases; absent entries are 0. False (all ids released and 0) when
   // the stream runs short.
   static bool readRecordedState(BitStream* stream, U32 ids[EntryCount]);

private:
   struct Slot
   {
      U32 id = 0;
      U32 index = 0;
      bool receiveConfirmed = false;
      Slot* nextHash = nullptr;
      Slot* prevUse = nullptr;
      Slot* nextUse = nullptr;
   };
   void unlinkUse(Slot* slot);
   void linkMostRecent(Slot* slot);
   void unlinkHash(Slot* slot);

   NetConnection* mParent;
   Slot mSlots[EntryCount];
   Slot* mBuckets[EntryCount] = {};
   Slot mLeastRecent; // sentinels of the use order
   Slot mMostRecent;
   U32 mRemoteStrings[EntryCount] = {};
};
