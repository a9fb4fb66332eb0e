/*
 * Interns texts in one process-wide table and gives each an id, its index in the entry array. A
 * text is looked up through its hash bucket; a new one takes the head of the free chain and joins
 * both its bucket and the list of live entries. Engine and script references are counted apart,
 * and the release that brings both to zero puts the entry back on the free chain. The functions
 * that take an id go through one live-entry check, so an id whose entry is free has no effect. The
 * script-facing functions at the end translate between tags and ids on top of these calls.
 */
#include "sim/net/netStringTable.h"

#include "console/console.h"
#include "core/chunkedAllocator.h"
#include "core/stringTable.h"
#include "core/vector.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{
constexpr U32 kInitialCapacity = 16;
constexpr U32 kBucketCount = 2128;
constexpr S32 kTextChunkSize = 65536;

// One id. A free entry's next is the next free one (-1 ends the chain); a
// live one's next is the next of its bucket (0 ends it).
struct Entry
{
   const char* text = nullptr;
   U32 handleRefs = 0;
   U32 scriptRefs = 0;
   S32 next = 0;
   // Neighbours in the list of live entries, by id; 0 ends it. prevLive is the newer one.
   U32 prevLive = 0;
   U32 nextLive = 0;
};

struct Table
{
   // Entry 0 is never handed out, so 0 can mean "none" in buckets and links.
   Vector<Entry> entries;
   S32 firstFree = 1;
   U32 newestEntry = 0;
   U32 buckets[kBucketCount] = {};
   ChunkedAllocator texts{kTextChunkSize};

   // Entries from..size-1 become the free chain, in order.
   void chainFree(U32 from)
   {
      // With 16 entries, chainFree(1) links 1 to 2 and so on up to 15, which gets -1. The old
      // firstFree is overwritten, so the chain must be empty or new when this runs.
      for (U32 i = from; i < entries.size(); ++i)
         entries[i].next = i + 1 < entries.size() ? S32(i + 1) : -1;
      firstFree = S32(from);
   }
};

std::unique_ptr<Table> gTable;

Table& table()
{
   if (!gTable)
      NetStringTable::create();
   return *gTable;
}

// The live entry of id, or null.
Entry* liveEntry(U32 id)
{
   if (!gTable || id == 0 || id >= gTable->entries.size())
      return nullptr;
   Entry& entry = gTable->entries[id];
   // The counts alone decide whether an entry is live; freeEntry and growth leave both at 0.
   return entry.handleRefs || entry.scriptRefs ? &entry : nullptr;
}

U32 bucketOf(const char* text)
{
   return StringTable::hashString(text) % kBucketCount;
}

U32 takeFreeEntry(Table& t)
{
   if (t.firstFree < 0)
   {
      U32 oldSize = t.entries.size();
      t.entries.setSize(oldSize * 2);
      for (U32 i = oldSize; i < t.entries.size(); ++i)
         t.entries[i] = Entry();
      // Growing from 16 to 32 entries chains 16..31; ids already handed out keep their index.
      t.chainFree(oldSize);
   }
   U32 id = U32(t.firstFree);
   t.firstFree = t.entries[id].next;
   return id;
}

void freeEntry(Table& t, U32 id)
{
   Entry& entry = t.entries[id];
   // walk points at the link itself, so a bucket's head and a later entry are unlinked alike.
   // Bucket links are never negative, so an S32 next reads as the same U32 id.
   for (U32* walk = &t.buckets[bucketOf(entry.text)]; *walk; walk = reinterpret_cast<U32*>(
                                                               &t.entries[*walk].next))
      if (*walk == id)
      {
         *walk = U32(entry.next);
         break;
      }
   if (entry.prevLive)
      t.entries[entry.prevLive].nextLive = entry.nextLive;
   else
      t.newestEntry = entry.nextLive;
   if (entry.nextLive)
      t.entries[entry.nextLive].prevLive = entry.prevLive;
   // Must follow the unlinking, which still needs the entry's text and links. The freed id becomes
   // the head of the chain and is the next one re-used.
   entry = Entry();
   entry.next = t.firstFree;
   t.firstFree = S32(id);
}
} // namespace

U32 NetStringTable::tagToId(const char* tag)
{
   if (*tag == 1)
      ++tag;
   U64 id = 0;
   // id is at most U32_MAX before each step, so the product fits U64. 0x01 followed by "12 hello"
   // gives 12.
   for (; *tag >= '0' && *tag <= '9'; ++tag)
      if ((id = id * 10 + U64(*tag - '0')) > U32_MAX)
         return 0;
   return U32(id);
}

void NetStringTable::create()
{
   // A second call replaces the table, dropping its texts and ids.
   gTable = std::make_unique<Table>();
   gTable->entries.setSize(kInitialCapacity);
   gTable->chainFree(1);
}

void NetStringTable::destroy()
{
   gTable.reset();
}

bool NetStringTable::exists()
{
   return gTable != nullptr;
}

U32 NetStringTable::getCapacity()
{
   return gTable ? gTable->entries.size() : 0;
}

U32 NetStringTable::addString(const char* text)
{
   Table& t = table();
   U32 bucket = bucketOf(text);
   for (U32 walk = t.buckets[bucket]; walk; walk = U32(t.entries[walk].next))
      if (std::strcmp(t.entries[walk].text, text) == 0)
      {
         ++t.entries[walk].handleRefs;
         return walk;
      }
   U32 id = takeFreeEntry(t);
   // Taken only after takeFreeEntry, which may resize the array and move its entries.
   Entry& entry = t.entries[id];
   size_t length = std::strlen(text) + 1;
   char* copy = static_cast<char*>(t.texts.alloc(U32(length)));
   std::memcpy(copy, text, length);
   entry = Entry();
   entry.text = copy;
   entry.handleRefs = 1;
   entry.next = S32(t.buckets[bucket]);
   t.buckets[bucket] = id;
   entry.nextLive = t.newestEntry;
   if (t.newestEntry)
      t.entries[t.newestEntry].prevLive = id;
   t.newestEntry = id;
   return id;
}

void NetStringTable::retainString(U32 id)
{
   // Only a live entry can be retained; a freed id is not revived.
   if (Entry* entry = liveEntry(id))
      ++entry->handleRefs;
}

void NetStringTable::addScriptReference(U32 id)
{
   if (Entry* entry = liveEntry(id))
      ++entry->scriptRefs;
}

// A release without a reference of that kind changes nothing: a handle
// release is a caller's mistake and is ignored so that no count wraps.
void NetStringTable::releaseString(U32 id, bool script)
{
   Entry* entry = liveEntry(id);
   if (!entry)
      return;
   U32& count = script ? entry->scriptRefs : entry->handleRefs;
   // Reached when only the other kind of reference keeps the entry alive, such as a script release
   // of a string that only engine code holds.
   if (count == 0)
   {
      if (script)
         Con::errorf("removeTaggedString failed!  Ref count is already 0 for string: %s",
                     entry->text);
      return;
   }
   if (--count == 0 && entry->handleRefs == 0 && entry->scriptRefs == 0)
      freeEntry(*gTable, id);
}

const char* NetStringTable::lookupString(U32 id)
{
   Entry* entry = liveEntry(id);
   return entry ? entry->text : nullptr;
}

namespace
{
// Appends text to out while it fits (size - 1 characters in all).
void appendText(char* out, U32 size, U32* length, const char* text)
{
   // Leaves the last place for the terminator, which the caller writes.
   while (*text && *length + 1 < size)
      out[(*length)++] = *text++;
}

// A tagged argument contributes what follows its first blank.
const char* argumentText(const char* argument)
{
   if (*argument != 1)
      return argument;
   // 0x01 followed by "7 Bob" contributes "Bob"; a tag without a blank contributes nothing.
   const char* blank = std::strchr(argument, ' ');
   return blank ? blank + 1 : "";
}
} // namespace

void NetStringTable::expandTaggedString(U32 id, char* buffer, U32 size, S32 argc,
                                        const char* const* argv)
{
   if (size == 0)
      return;
   char prefix[16];
   std::snprintf(prefix, sizeof(prefix), "\x01%u ", id);
   U32 length = 0;
   appendText(buffer, size, &length, prefix);
   const char* text = lookupString(id);
   if (!text)
      text = "<NULL>";
   for (; *text && length + 1 < size; ++text)
   {
      if (*text != '%')
      {
         buffer[length++] = *text;
         continue;
      }
      // A '%' at the very end is dropped and ends the text.
      if (!text[1])
         break;
      ++text;
      if (*text >= '1' && *text <= '9')
      {
         S32 index = *text - '1';
         // A placeholder beyond the arguments is skipped and the expansion goes on, whereas
         // buildTaggedString stops there.
         if (index < argc)
            appendText(buffer, size, &length, argumentText(argv[index]));
      }
      else
         buffer[length++] = *text; // '%' before anything else is dropped
   }
   buffer[length] = 0;
}

// --- script functions ---------------------------------------------------------------------------

std::string addTaggedString(const char* text)
{
   U32 id = NetStringTable::addString(text);
   // The script reference must come before the handle release; otherwise a new entry would reach
   // zero on both counts and be freed.
   NetStringTable::addScriptReference(id);
   NetStringTable::releaseString(id, false);
   return "\x01" + std::to_string(id);
}

void removeTaggedString(const char* tag)
{
   // A malformed tag gives id 0, which releases nothing.
   NetStringTable::releaseString(NetStringTable::tagToId(tag), true);
}

const char* getTaggedString(const char* tag)
{
   const char* text = NetStringTable::lookupString(NetStringTable::tagToId(tag));
   return text ? text : "";
}
