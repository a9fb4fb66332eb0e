// AtlasConfigChunk: a small dictionary of text settings stored in a streamed
// terrain file's configuration TOC, under the stub's name (the tools store a
// configuration named "schema" that says which texture TOC plays which role).
//
// Stored payload (inside the chunk frame; head 0x48676643 "CfgH", tail
// 0x54676643 "CfgT"):
//
//   field            size    content
//   previous offset  4       u32 (base field)
//   entry count      4       u32
//   per entry, in list order:
//     name           4 + n   u32 length n (at most 4096), n characters
//     value          4 + m   u32 length m (at most 4096), m characters
//
// Entries are kept newest first: a chunk read back holds its entries in the
// reverse of the file's order, and writing it again reverses them once more.
// A name or value longer than 4096 characters, a count above MaxEntries, or a
// count the bytes cannot hold, stops the read: the chunk is refused.
//
// Configurations are small (the schema uses a few dozen entries); a chunk
// holds at most MaxEntries of them, found by name through an index, so that
// reading one is linear in its size.
#pragma once

#include "atlas/core/atlasChunk.h"
#include "core/stringTable.h"

#include <unordered_map>

class AtlasConfigChunk : public AtlasChunk
{
public:
   static constexpr U32 HeadSentinel = 0x48676643;
   static constexpr U32 TailSentinel = 0x54676643;
   static constexpr U32 MaxTextLength = 4096;
   static constexpr U32 MaxEntries = 1024;

   struct Entry
   {
      StringTableEntry name;  // interned case-sensitively
      StringTableEntry value;
      Entry* next;
   };

   AtlasConfigChunk() = default;
   ~AtlasConfigChunk() override;
   AtlasConfigChunk(const AtlasConfigChunk&) = delete;
   AtlasConfigChunk& operator=(const AtlasConfigChunk&) = delete;

   // An entry of the same (case-sensitive) name takes the value; otherwise a
   // new entry goes to the front. False, with an error and nothing added,
   // for a new name when the chunk already holds MaxEntries entries.
   bool setEntry(const char* name, const char* value);
   // The first entry whose name equals name ignoring case.
   bool getEntry(const char* name, const char*& value) const;
   const Entry* getEntries() const { return mEntries; }
   U32 getEntryCount() const { return U32(mIndex.size()); }

   bool write(Stream& stream) override;
   bool read(Stream& stream) override;
   // Configurations are no quadtree and make no copies: both report an error.
   void generate(AtlasChunk* children[4]) override;
   AtlasChunk* generateCopy(S32 format) override;
   U32 getHeadSentinel() override { return HeadSentinel; }
   U32 getTailSentinel() override { return TailSentinel; }

private:
   void clear();

   Entry* mEntries = nullptr;
   std::unordered_map<StringTableEntry, Entry*> mIndex; // every entry by its interned name
};
