// The local slots of running script code (see localSlots.h).
#include "console/localSlots.h"

#include <algorithm>

#include <new>

VariableEntry* LocalSlots::sSlots[Capacity + Reach];
alignas(VariableEntry) unsigned char LocalSlots::sStorageBytes[Capacity * sizeof(VariableEntry)];
U32 LocalSlots::sMade = 0;
U32 LocalSlots::sTop = 0;

void LocalSlots::makeStorage(U32 end)
{
   for (; sMade < end; ++sMade)
      new (storage() + sMade) VariableEntry();
}

// The entries made are taken down with the process's other statics.
struct LocalSlotsStorageRelease
{
   ~LocalSlotsStorageRelease()
   {
      for (U32 i = LocalSlots::sMade; i > 0; --i)
         LocalSlots::storage()[i - 1].~VariableEntry();
      LocalSlots::sMade = 0;
   }
} gLocalSlotsStorageRelease;

void LocalSlots::forget(VariableEntry* entry)
{
   std::replace(sSlots, sSlots + sTop, entry, static_cast<VariableEntry*>(nullptr));
}
