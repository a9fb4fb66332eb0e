#include "core/stringTable.h"

#include "core/chunkedAllocator.h"
#include "platform/platformThread.h"

#include <atomic>
#include <cstring>
#include <strings.h>

namespace
{
constexpr S32 kChunkSize = 16376;
constexpr U32 kInitialBuckets = 29;

// A node keeps the hash of its text (bucketHash) so that a look-up compares
// texts only with the nodes of the same hash.
struct Node
{
   const char* text;
   Node* next;
   U32 hash;
};

// The hash that picks a bucket, over the bytes with ASCII letters folded so
// that both comparison modes find a text in one bucket. Every name looked up
// passes through it, so it takes eight bytes a step: each word folded at
// once, multiplied in and shifted down. It mixes every byte into every bit:
// names that differ in a digit or two (item1, item2, ...), which share few
// values of hashString, spread over the table.
constexpr U64 kOnes = 0x0101010101010101ull;
constexpr U64 kHighBits = kOnes * 0x80;
constexpr U64 kMix = 0x9E3779B97F4A7C15ull;

// A byte below 0x80 that lies in 'A'..'Z' gets its 0x20 bit; the sums
// cannot carry from one byte into the next.
U64 foldWord(U64 word)
{
   const U64 low = word & ~kHighBits;
   const U64 fromA = low + kOnes * (0x80 - 'A');
   const U64 pastZ = low + kOnes * (0x80 - 'Z' - 1);
   return word | ((fromA & ~pastZ & ~word & kHighBits) >> 2);
}

U64 mixWord(U64 hash, U64 word)
{
   hash = (hash ^ foldWord(word)) * kMix;
   return hash ^ (hash >> 29);
}

// The last 1..7 bytes as the low bytes of a word, read four, two and one
// at a time (never past the text).
U64 tailWord(const char* text, U32 count)
{
   U64 word = 0;
   U32 shift = 0;
   if (count & 4)
   {
      U32 four;
      std::memcpy(&four, text, 4);
      word = four;
      text += 4, shift = 32;
   }
   if (count & 2)
   {
      U16 two;
      std::memcpy(&two, text, 2);
      word |= U64(two) << shift;
      text += 2, shift += 16;
   }
   if (count & 1) word |= U64(U8(*text)) << shift;
   return word;
}

U32 bucketHash(const char* text, U32 length)
{
   U64 hash = length;
   U32 at = 0;
   for (; at + 8 <= length; at += 8)
   {
      U64 word;
      std::memcpy(&word, text + at, 8);
      hash = mixWord(hash, word);
   }
   if (at < length)
      hash = mixWord(hash, tailWord(text + at, length - at));
   hash *= kMix;
   return U32(hash ^ (hash >> 32));
}

// Case-folding hash table: entry b is the low byte of f * f, f being b with
// upper-case ASCII letters folded to lower case.
struct HashTable
{
   U8 values[256];
   HashTable()
   {
      for (U32 b = 0; b < 256; ++b)
      {
         U32 f = (b >= 'A' && b <= 'Z') ? b + ('a' - 'A') : b;
         values[b] = U8(f * f);
      }
   }
};

const HashTable& hashTable()
{
   static const HashTable table;
   return table;
}

struct Table
{
   Node** buckets = nullptr;
   U32 bucketCount = 0;
   U32 entryCount = 0;
   ChunkedAllocator storage{kChunkSize};
   // Loader threads (terrain and atlas files) name things too: every look-up
   // and insertion holds the lock, as an insertion may rebuild the buckets
   // under a reader. The entries themselves never move, so what a call
   // returns stays valid without it.
   QuickMutex lock;

   Table() { setBuckets(kInitialBuckets); }
   ~Table() { delete[] buckets; }

   void setBuckets(U32 count)
   {
      Node* all = nullptr;
      for (U32 i = 0; i < bucketCount; ++i)
         for (Node* n = buckets[i]; n;)
         {
            Node* next = n->next;
            n->next = all;
            all = n;
            n = next;
         }
      delete[] buckets;
      buckets = new Node*[count]();
      bucketCount = count;
      while (all)
      {
         Node* next = all->next;
         Node*& head = buckets[all->hash % count];
         all->next = head;
         head = all;
         all = next;
      }
   }
};

Table* gTable = nullptr;
std::atomic<U32> gGeneration{0};

Table& table()
{
   if (!gTable)
      StringTable::create();
   return *gTable;
}

// Finds an entry whose text is exactly the first length bytes of text.
StringTableEntry findN(Table& t, const char* text, U32 length, bool caseSensitive)
{
   U32 hash = bucketHash(text, length);
   for (Node* n = t.buckets[hash % t.bucketCount]; n; n = n->next)
   {
      if (n->hash != hash)
         continue;
      // Most look-ups spell a name as it was interned: the exact comparison
      // first, the case-blind one only when it fails.
      bool same = std::strncmp(n->text, text, length) == 0 ||
                  (!caseSensitive && strncasecmp(n->text, text, length) == 0);
      if (same && n->text[length] == 0)
         return n->text;
   }
   return nullptr;
}

// A node and its text are carved as one piece: the node, then the 0-terminated
// text. The storage advances in steps of 4 bytes, but a node holds pointers, so
// every piece is a multiple of the node's alignment and every node stays aligned.
StringTableEntry addN(Table& t, const char* text, U32 length)
{
   constexpr U32 align = alignof(Node);
   U32 size = (U32(sizeof(Node)) + length + 1 + align - 1) & ~(align - 1);
   Node* node = static_cast<Node*>(t.storage.alloc(size));
   char* copy = reinterpret_cast<char*>(node + 1);
   std::memcpy(copy, text, length);
   copy[length] = 0;
   node->text = copy;
   node->next = nullptr;
   node->hash = bucketHash(copy, length);
   Node** tail = &t.buckets[node->hash % t.bucketCount];
   while (*tail)
      tail = &(*tail)->next;
   *tail = node;
   if (++t.entryCount > 2 * t.bucketCount)
      t.setBuckets(4 * t.bucketCount - 1);
   return copy;
}
} // namespace

void StringTable::create()
{
   if (!gTable)
   {
      gTable = new Table;
      gGeneration.fetch_add(1, std::memory_order_relaxed);
   }
}

void StringTable::destroy()
{
   delete gTable;
   gTable = nullptr;
   gGeneration.fetch_add(1, std::memory_order_relaxed);
}

U32 StringTable::generation()
{
   return gGeneration.load(std::memory_order_relaxed);
}

bool StringTable::exists()
{
   return gTable != nullptr;
}

U32 StringTable::hashString(const char* text)
{
   return text ? hashStringN(text, S32_MAX) : 0;
}

U32 StringTable::hashStringN(const char* text, S32 length)
{
   if (!text)
      return 0;
   const U8* values = hashTable().values;
   U32 hash = 0;
   for (S32 i = 0; i < length && text[i]; ++i)
      hash = (hash << 1) ^ values[U8(text[i])];
   return hash;
}

U32 StringTable::textHash(const char* text, U32 length)
{
   return bucketHash(text, length);
}

U32 StringTable::entryHash(StringTableEntry entry)
{
   // The node is carved right before its text (addN).
   return (reinterpret_cast<const Node*>(entry) - 1)->hash;
}

StringTableEntry StringTable::insert(const char* text, bool caseSensitive)
{
   if (!text)
      text = "";
   Table& t = table();
   U32 length = U32(std::strlen(text));
   QuickMutex::Holder hold(t.lock);
   if (StringTableEntry found = findN(t, text, length, caseSensitive))
      return found;
   return addN(t, text, length);
}

StringTableEntry StringTable::insertN(const char* text, S32 length, bool caseSensitive)
{
   if (!text || length < 0)
      return insert("");
   U32 n = U32(strnlen(text, U32(length) > 255 ? 255 : U32(length)));
   Table& t = table();
   QuickMutex::Holder hold(t.lock);
   if (StringTableEntry found = findN(t, text, n, caseSensitive))
      return found;
   return addN(t, text, n);
}

StringTableEntry StringTable::lookup(const char* text, bool caseSensitive)
{
   if (!text)
      return nullptr;
   Table& t = table();
   QuickMutex::Holder hold(t.lock);
   return findN(t, text, U32(std::strlen(text)), caseSensitive);
}

StringTableEntry StringTable::lookupN(const char* text, S32 length, bool caseSensitive)
{
   if (!text || length < 0)
      return nullptr;
   Table& t = table();
   QuickMutex::Holder hold(t.lock);
   return findN(t, text, U32(strnlen(text, U32(length))), caseSensitive);
}

void StringTable::resize(U32 newCount)
{
   if (newCount == 0)
      return;
   Table& t = table();
   QuickMutex::Holder hold(t.lock);
   t.setBuckets(newCount);
}

U32 StringTable::getBucketCount()
{
   Table& t = table();
   QuickMutex::Holder hold(t.lock);
   return t.bucketCount;
}

U32 StringTable::getEntryCount()
{
   Table& t = table();
   QuickMutex::Holder hold(t.lock);
   return t.entryCount;
}

StringTableEntry StringTable::empty()
{
   return insert("");
}

U32 nextBucketCount(U32 n)
{
   static const U32 primes[] = {53,       97,        193,       389,       769,       1543,
                                3079,     6151,      12289,     24593,     49157,     98317,
                                196613,   393241,    786433,    1572869,   3145739,   6291469,
                                12582917, 25165843,  50331653,  100663319, 201326611, 402653189,
                                805306457, 1610612741, 3221225473u, 4294967291u};
   for (U32 prime : primes)
      if (prime > n)
         return prime;
   return primes[arrayCount(primes) - 1];
}
