// StringTable: the engine's one table of interned strings.
//
// An interned string (StringTableEntry) is compared by address: names, field
// names and many keys are interned once and then compared as pointers. Texts
// and list nodes are carved from 16376-byte arena chunks and never freed
// one by one; everything lives until `destroy` at shutdown. Main thread only.
#pragma once

#include "platform/types.h"

// Whether an interned text (a name, a field's value) is present and not empty.
inline bool isSet(StringTableEntry text)
{
   return text && *text;
}

class StringTable
{
public:
   // Creates the table (29 buckets) unless it exists; `destroy` frees every text.
   static void create();
   static void destroy();
   static bool exists();
   // Changes whenever the table is made or destroyed: an entry kept from
   // under another value may have been freed with its table.
   static U32 generation();

   // Interns text and returns the table's copy. Case-insensitive interning
   // returns an existing entry that differs only in letter case.
   static StringTableEntry insert(const char* text, bool caseSensitive = false);
   // Interns the first `length` bytes (at most 255) of text.
   static StringTableEntry insertN(const char* text, S32 length, bool caseSensitive = false);
   // Like insert, but never adds: null when the text is not interned.
   static StringTableEntry lookup(const char* text, bool caseSensitive = false);
   static StringTableEntry lookupN(const char* text, S32 length, bool caseSensitive = false);

   // Case-folding hash shared by both comparison modes.
   static U32 hashString(const char* text);
   static U32 hashStringN(const char* text, S32 length);

   // The hash the table files a text under (letter case folded): the same for
   // every spelling of a name, and well mixed in every bit. A table of
   // interned names that can also be asked by text (a variable's name built
   // at run time) files its names under it.
   static U32 textHash(const char* text, U32 length);
   // textHash of an interned text, kept with it: entry must be one this
   // table returned.
   static U32 entryHash(StringTableEntry entry);

   static void resize(U32 newCount);
   static U32 getBucketCount();
   static U32 getEntryCount();

   // The interned empty string.
   static StringTableEntry empty();
};

// The first of the engine's prime table sizes greater than n (the last when
// none is greater). Used to size hash maps.
U32 nextBucketCount(U32 n);
