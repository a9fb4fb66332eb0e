// Variable look-ups without names: each SELECT_VAR of a code block (and each
// parameter name of its functions) gets a slot, so that the interpreter finds
// the variable again without hashing its name.
//
// A local name ('%' or any name not beginning with '$') gets a slot of its
// function, or of the block's top-level code; every run of that code holds
// one array of local slots, filled as it meets its variables (the entries
// live in the run's frame, which outlives the run's look-ups). A global name
// gets a slot of the block that remembers its entry, valid while no variable
// has been removed since (the variable epoch).
//
// Slots only save look-ups: a variable reached by an indexed name, a run
// without room for its slots, or code the layout walk cannot follow goes
// through the dictionaries by name as before. Main thread only.
#pragma once

#include "platform/types.h"

#include <vector>

class CodeBlock;
class VariableEntry;

class VariableSlots
{
public:
   enum : U16
   {
      None = 0xFFFF,
      GlobalFlag = 0x8000, // a global slot; the low bits index the block's
   };

   // Walks the block's code once (its breakpoints read as the instructions
   // they replace).
   explicit VariableSlots(const CodeBlock& block);

   // The slot of the instruction (or parameter name) at ip: a local slot
   // index, GlobalFlag | a global slot index, or None.
   U16 slotAt(U32 ip) const { return ip < mSlots.size() ? mSlots[ip] : U16(None); }
   // The local slots of the function whose body starts at the DECLARE_FUNCTION
   // operands at firstOperand, or of top-level code for 0 (no function).
   U32 localCount(U32 firstOperand) const;

   // The entry a global slot remembers, or null when it is stale.
   VariableEntry* global(U16 slot) const;
   void rememberGlobal(U16 slot, VariableEntry* entry);

private:
   struct Remembered
   {
      VariableEntry* entry;
      U32 epoch;
   };
   // Per code index; at a DECLARE_FUNCTION, its function's local count.
   std::vector<U16> mSlots;
   std::vector<Remembered> mGlobals; // per global slot
   U32 mTopLevelLocals = 0;
};

namespace Interpreter
{
// The local slots of one run: count null entries on a stack shared by all
// runs, or null when it has no room (the run then looks names up). Released
// in reverse order with the same count.
VariableEntry** takeLocalSlots(U32 count);
void releaseLocalSlots(VariableEntry** slots, U32 count);
} // namespace Interpreter
