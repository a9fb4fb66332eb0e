// The local variables of running script code, by slot (see execPlan.h): each
// run takes an array of slot pointers, filled as the run meets its locals,
// and beside each slot the storage of the entry the run's own frame makes for
// that local (a pending entry, see VariableDictionary), whose text buffer is
// kept from call to call. Runs take and release slots in stack order; slots
// above the top are null.
//
// Any slot number (a U16) reads within the array from any run's first slot:
// the array runs Reach entries past its capacity, never handed out and so
// always null, and a run without slots of its own reads from none(). A slot
// at or past a run's count, of any value, therefore reads null, and the
// interpreter finds a variable its run has met with one load and no range
// check. Main thread only.
#pragma once

#include "console/compiler/compiler.h"
#include "console/consoleInternal.h"

#include <algorithm>

class LocalSlots
{
public:
   enum
   {
      Capacity = 8192,
      Reach = 0x10000 // every U16 slot number
   };

   // count null slots for a run, or null when there is no room (the run then
   // looks its variables up by name).
   static THAUM_INTERP_INLINE VariableEntry** take(U32 count)
   {
      if (!count || count > Capacity - sTop) return nullptr;
      if (sTop + count > sMade) makeStorage(sTop + count);
      VariableEntry** slots = sSlots + sTop;
      sTop += count;
      return slots;
   }
   // The slots of a run that has none: every slot number reads null there.
   static VariableEntry** none() { return sSlots + Capacity; }
   // The run's slots, in reverse order of taking (none() and a count of 0
   // release nothing).
   static void release(VariableEntry** slots, U32 count)
   {
      if (!count) return;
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

   static VariableEntry* sSlots[Capacity + Reach];
   alignas(VariableEntry) static unsigned char sStorageBytes[Capacity * sizeof(VariableEntry)];
   static U32 sMade; // entries made, from the first
   static U32 sTop;
};
