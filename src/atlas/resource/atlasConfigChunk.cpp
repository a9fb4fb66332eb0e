/*
 * Keeps text settings in a linked list that owns the entries, with a map beside it for finding
 * them by interned name. setEntry is the one way in, also for read, so the list and the map stay
 * in step and the map's size serves as the entry count. write walks the list from its newest
 * entry, and read empties the chunk before refilling it.
 */
#include "atlas/resource/atlasConfigChunk.h"

#include "console/console.h"
#include "core/stream.h"

#include <cstring>
#include <strings.h>
#include <vector>

AtlasConfigChunk::~AtlasConfigChunk()
{
   clear();
}

void AtlasConfigChunk::clear()
{
   while (mEntries)
   {
      Entry* next = mEntries->next;
      delete mEntries;
      mEntries = next;
   }
   mIndex.clear();
}

bool AtlasConfigChunk::setEntry(const char* name, const char* value)
{
   const StringTableEntry key = StringTable::insert(name, true);
   const StringTableEntry text = StringTable::insert(value, true);
   // Interning gives equal names the same pointer, so the map can compare pointers instead of
   // characters.
   if (const auto found = mIndex.find(key); found != mIndex.end())
   {
      found->second->value = text;
      return true;
   }
   if (mIndex.size() >= MaxEntries)
   {
      Con::errorf("AtlasConfigChunk::setEntry - the configuration already holds %u entries; '%s' is "
                  "not added.",
                  MaxEntries, key);
      return false;
   }
   mEntries = new Entry{key, text, mEntries};
   mIndex.emplace(key, mEntries);
   return true;
}

bool AtlasConfigChunk::getEntry(const char* name, const char*& value) const
{
   // Ignoring case rules out the index, hence the walk. If both "Size" and "size" exist, the one
   // added last is found. The value is untouched on failure.
   for (const Entry* e = mEntries; e; e = e->next)
      if (strcasecmp(e->name, name) == 0)
      {
         value = e->value;
         return true;
      }
   return false;
}

namespace
{
bool writeText(Stream& stream, const char* text)
{
   const U32 length = U32(std::strlen(text));
   return stream.write(length) && stream.writeBytes(length, text);
}

// A length-prefixed text of at most the limit; false for a longer one or a
// stream that ran out.
bool readText(Stream& stream, std::vector<char>& text)
{
   U32 length = 0;
   // The limit is checked before the buffer is sized, so a damaged length cannot demand a huge
   // allocation.
   if (!stream.read(&length) || length > AtlasConfigChunk::MaxTextLength)
      return false;
   // The extra character stays zero and ends the text, since the stream holds none.
   text.assign(length + 1, '\0');
   return stream.readBytes(length, text.data());
}
} // namespace

bool AtlasConfigChunk::write(Stream& stream)
{
   if (!AtlasChunk::write(stream) || !stream.write(getEntryCount()))
      return false;
   for (const Entry* e = mEntries; e; e = e->next)
      if (!writeText(stream, e->name) || !writeText(stream, e->value))
         return false;
   return true;
}

bool AtlasConfigChunk::read(Stream& stream)
{
   clear();
   U32 count = 0;
   if (!AtlasChunk::read(stream) || !stream.read(&count))
      return false;
   if (count > MaxEntries)
   {
      Con::errorf("AtlasConfigChunk::read - the configuration claims %u entries, more than %u; it is "
                  "refused.",
                  count, MaxEntries);
      return false;
   }
   std::vector<char> name, value;
   for (U32 i = 0; i < count; ++i)
   {
      // Entries read before the damaged one remain in the chunk, so a caller has to heed the false
      // result.
      if (!readText(stream, name) || !readText(stream, value))
      {
         Con::errorf("AtlasConfigChunk::read - entry %u of %u is damaged or longer than %u "
                     "characters; the configuration is refused.",
                     i, count, MaxTextLength);
         return false;
      }
      // Within the cap every entry finds room.
      setEntry(name.data(), value.data());
   }
   return true;
}

void AtlasConfigChunk::generate(AtlasChunk*[4])
{
   Con::errorf("AtlasConfigChunk::generate - Not a quadtree chunk type!");
}

AtlasChunk* AtlasConfigChunk::generateCopy(S32)
{
   Con::errorf("AtlasConfigChunk::generateCopy - not implemented atm.");
   return nullptr;
}
