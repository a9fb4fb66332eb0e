// The configuration TOC's slots by name.
#include "atlas/core/atlasResourceTOCs.h"

#include "console/console.h"
#include "platform/platformThread.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

void AtlasResourceConfigTOC::initialize(U32 slotCount)
{
   initEmpty(0, slotCount);
   // Cleared so that the next loadAll goes over the new slots instead of returning early.
   mAllConfigsLoaded = false;
}

// An empty name marks a free slot, and the first free one is taken. Existing names are not
// compared, so a name added twice occupies two slots.
bool AtlasResourceConfigTOC::addConfig(const char* name, AtlasConfigChunk* chunk)
{
   for (U32 i = 0; i < getStubCount(); ++i)
   {
      AtlasResourceConfigStub* stub = getStub(i);
      if (stub->mName[0])
         continue;
      {
         // The stored name stays NUL-terminated. The IO thread writes
         // records under this lock, so it never sees half a name.
         MutexLocker lock(mRecordMutex);
         const size_t length =
             std::min(std::strlen(name), size_t(AtlasResourceConfigStub::NameSize - 1));
         std::memcpy(stub->mName, name, length);
         stub->mName[length] = '\0';
      }
      return setChunk(stub, chunk, true);
   }
   Con::errorf("AtlasResourceConfigTOC::addConfig - could not add config due to full TOC!");
   return false;
}

void AtlasResourceConfigTOC::loadAll(bool force)
{
   if (mAllConfigsLoaded && !force)
      return;
   for (U32 i = 0; i < getStubCount(); ++i)
   {
      AtlasResourceConfigStub* stub = getStub(i);
      if (stub->mName[0] && !stub->mChunk)
         immediateLoad(stub, 0);
   }
   // The flag records that a pass was made, not that each load worked: a slot still without a
   // chunk is tried again only with force.
   mAllConfigsLoaded = true;
}

// The first call may load chunks before it searches. Names match without regard to case, the
// lowest matching slot that holds a chunk wins, and the chunk argument is left untouched when
// nothing is found.
bool AtlasResourceConfigTOC::getConfig(const char* name, AtlasConfigChunk*& chunk)
{
   loadAll(false);
   for (U32 i = 0; i < getStubCount(); ++i)
   {
      AtlasResourceConfigStub* stub = getStub(i);
      if (stub->mName[0] && stub->mChunk && strcasecmp(stub->mName, name) == 0)
      {
         chunk = stub->mChunk;
         return true;
      }
   }
   Con::warnf("AtlasResourceConfigTOC::getConfig - no config chunk named '%s' found!", name);
   return false;
}
