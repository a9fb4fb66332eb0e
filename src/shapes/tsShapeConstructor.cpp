// TSShapeConstructor: fields, network form and the preload that imports
// sequence files into the base shape.
#include "shapes/tsShapeConstructor.h"

#include "console/console.h"
#include "core/bitStream.h"
#include "core/stream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

IMPLEMENT_CO_DATABLOCK_V1(TSShapeConstructor);

namespace
{
// "sequence0" .. "sequence126": the slot fields' names.
const char* slotFieldName(S32 slot)
{
   // The longest name, "sequence126", takes 12 bytes with its terminator.
   char name[16];
   std::snprintf(name, sizeof(name), "sequence%i", slot);
   // The buffer ends with this call, so the string table's pointer is returned instead.
   return StringTable::insert(name);
}

bool isSeparator(char c)
{
   return c == ' ' || c == '\t';
}
} // namespace

void TSShapeConstructor::registerFields()
{
   Parent::registerFields();
   addGroup("Media");
   addField("baseShape", TypeFilename, Offset(baseShape, TSShapeConstructor));
   endGroup("Media");
   addGroup("Sequences");
   // The slots lie side by side in one array, so slot i is found i pointers after the first and
   // can be registered as a field of its own.
   const U32 first = Offset(sequence, TSShapeConstructor);
   for (S32 i = 0; i < MaxSequences; ++i)
      addField(slotFieldName(i), TypeFilename, first + U32(i * sizeof(StringTableEntry)));
   endGroup("Sequences");
}

void TSShapeConstructor::packData(BitStream* stream)
{
   Parent::packData(stream);
   stream->writeString(baseShape ? baseShape : "", 255);
   S32 count = 0;
   for (StringTableEntry slot : sequence)
      count += slot && *slot ? 1 : 0;
   // Seven bits hold 0 to 127, which is exactly the range MaxSequences allows. The count must use
   // the same test as the loop below, or the reader would take too many or too few strings.
   stream->writeInt(count, 7);
   // Gaps close up on the way: texts in slots 0 and 2 arrive in slots 0 and 1.
   for (StringTableEntry slot : sequence)
      if (slot && *slot)
         stream->writeString(slot, 255);
}

void TSShapeConstructor::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   // Room for the 255 characters packData allows, plus the terminator.
   char text[256];
   stream->readString(text);
   baseShape = StringTable::insert(text);
   const S32 count = stream->readInt(7);
   // Runs over all slots, not just the received ones, so that texts from before do not linger past
   // the count.
   for (S32 i = 0; i < MaxSequences; ++i)
   {
      if (i < count)
         stream->readString(text);
      sequence[i] = i < count ? StringTable::insert(text) : nullptr;
   }
}

bool TSShapeConstructor::preload(bool server, char errorBuffer[256])
{
   if (!Parent::preload(server, errorBuffer))
      return false;
   // Dropped first, so that a refused path leaves no shape rather than the previous one.
   mShape = nullptr;
   if (ResourceManager && ResourceManager->isDataFileAllowed(baseShape, server))
      mShape = ResourceManager->load(baseShape);
   TSShape* shape = getShape();
   if (!shape)
      return false;
   // The flag lives on the shape, so another constructor that gets the same loaded shape does not
   // import its sequences a second time.
   if (shape->sequencesConstructed)
      return true;

   bool missing = false;
   for (S32 i = 0; i < MaxSequences && sequence[i] && *sequence[i]; ++i)
   {
      const char* slot = sequence[i];
      // A slot is a path of at most 255 characters, then an optional new name.
      const size_t length = std::strlen(slot);
      if (length > 255)
      {
         // The slot does not fit the error buffer whole: its start names it,
         // and the shape's name still fits after it.
         std::snprintf(errorBuffer, 256, "Load sequence %.200s failed for %s", slot, baseShape);
         return false;
      }
      char path[256];
      // The copy includes the terminator and is cut at the first separator; blank and tab point
      // into the uncut slot, where the new name is still readable.
      std::memcpy(path, slot, length + 1);
      const char* blank = std::strchr(slot, ' ');
      const char* tab = std::strchr(slot, '\t');
      const size_t pathEnd = std::strcspn(slot, " \t");
      path[pathEnd] = '\0';

      Stream* stream = nullptr;
      if (ResourceManager->isDataFileAllowed(path, server))
         stream = ResourceManager->openStreamByPath(path);
      // A stream can be returned and still not be usable, in which case it has to be closed before
      // moving on.
      if (!stream || stream->getStatus() != Stream::Ok)
      {
         if (stream)
            ResourceManager->closeStream(stream);
         std::snprintf(errorBuffer, 256, "Missing sequence %s for %s", slot, baseShape);
         // The loop goes on to the remaining slots, so the error buffer ends up naming the last
         // one that went wrong.
         missing = true;
         continue;
      }
      // The status is asked again after the import, and before the stream is closed. Closing comes
      // ahead of the result test so that both outcomes release it.
      const bool imported = shape->importSequences(*stream) && stream->getStatus() == Stream::Ok;
      ResourceManager->closeStream(stream);
      if (!imported)
      {
         std::snprintf(errorBuffer, 256, "Load sequence %s failed for %s", slot, baseShape);
         return false;
      }

      // The new name starts after the later of the first blank and the first
      // tab, past any further separators.
      if (!blank && !tab)
         continue;
      // A separator that is absent counts as the slot's start, which never wins against one that
      // was found. For "a.dsq", a tab and "run", the tab is at 5 and the name starts at 6.
      const char* name = std::max(blank ? blank : slot, tab ? tab : slot) + 1;
      while (isSeparator(*name))
         ++name;
      // Nothing but separators after the path means no new name, and last() needs at least one
      // sequence.
      if (!*name || shape->sequences.empty())
         continue;
      // Sequences refer to names by index, so a name the shape already has is reused and a new one
      // is appended at the end of the list.
      S32 index = shape->findName(name);
      if (index < 0)
      {
         shape->names.push_back(StringTable::insert(name, false));
         index = shape->names.size() - 1;
      }
      shape->sequences.last().nameIndex = index;
   }
   if (missing)
      return false;
   shape->sequencesConstructed = true;
   return true;
}
