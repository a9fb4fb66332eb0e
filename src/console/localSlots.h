// The local variables of running script code, by slot (see execPlan.h): each
// run takes an array of slot pointers, filled as the run meets its locals,
// and beside each slot the storage of the entry the run's own frame makes for
// that local (a pending entry, see VariableDictionary), whose text buffer is
// kept from call to call. Runs take and release slots in stack order; slots
// above the top are null. Main thread only.
#pragma once

#include "console/consoleInternal.h"

#include <algorithm>

class LocalSlots
{
public:
   enum
   {
      Capacity = 8192
   };

   // count null slots for a run, or null when there is no room (the run then
   // looks its variables up by name).
   static VariableEntry** take(U32 count)
   {
      if (!count || count > Capacity - sTop) return nullptr;
      if (sTop + count > sMade) makeStorage(sTop + count);
      VariableEntry** slots = sSlots + sTop;
      sTop += count;
      return slots;
   }
   // The run's slots, in reverse order of taking.
   static void release(VariableEntry** slots, U32 count)
   {
      if (!slots) return;
      // Most functions have a few locals: cleared in place rather than by a
      // library call.
      if (count <= 2)
      {
         slots[0] = nullptr;
         slots[count - 1] = nullptr;
      }
      else
         std::fill_n(slots, count, nullptr);
      sTop -= count;
   }
   // The storage beside a slot.
   static VariableEntry& storageOf(VariableEntry* const* slot) { return storage()[slot - sSlots]; }
   // Whether the entry is slot storage (never freed nor kept as a spare).
   static bool isStorage(const VariableEntry* entry)
   {
      return entry >= storage() && entry < storage() + Capacity;
   }
   // A removed entry is dropped from every slot.
   static void forget(VariableEntry* entry);

private:
   // The storage entries are made as the slots first reach them, so that a
   // start-up does not make (and touch the memory of) thousands of entries
   // that the deepest script calls never reach.
   static VariableEntry* storage() { return reinterpret_cast<VariableEntry*>(sStorageBytes); }
   static void makeStorage(U32 end);
   friend struct LocalSlotsStorageRelease;

   static VariableEntry* sSlots[Capacity];
   alignas(VariableEntry) static unsigned char sStorageBytes[Capacity * sizeof(VariableEntry)];
   static U32 sMade; // entries made, from the first
   static U32 sTop;
};
