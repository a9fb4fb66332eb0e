// The slots of a code block's variable look-ups, and the stack of local slots
// (see variableSlots.h).
#include "console/variableSlots.h"

#include "console/codeBlock.h"
#include "console/interpreterStack.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

using namespace Compiler;

namespace
{
// Room for the local slots of every nested run; a run that finds no room
// looks its variables up by name.
constexpr U32 LocalSlotStackSize = 16384;
VariableEntry* gLocalSlots[LocalSlotStackSize];
U32 gLocalSlotTop = 0;

// Bumped whenever a variable entry is removed from a dictionary that stays.
U32 gVariableEpoch = 1;

// Slot numbers of one scope's names, handed out in order of first use.
struct SlotNames
{
   std::unordered_map<StringTableEntry, U16> numbers;
   U32 limit;

   U16 slotOf(StringTableEntry name)
   {
      auto found = numbers.find(name);
      if (found != numbers.end())
         return found->second;
      if (numbers.size() >= limit)
         return VariableSlots::None;
      return numbers[name] = U16(numbers.size());
   }
};

// The opcode the instruction at ip stands for: a breakpoint reads as the
// instruction it replaced.
U32 opcodeAt(const CodeBlock& block, U32 ip)
{
   U32 opcode = U32(block.mCode[ip]);
   if (opcode != OP_DEBUG_BREAK)
      return opcode;
   U32 line, saved;
   block.findBreakLine(ip, line, saved);
   return saved;
}

// Words of the instruction at ip, or 0 when it does not fit the code.
U32 instructionLength(const CodeBlock& block, U32 ip, U32 opcode)
{
   const char* layout = getOpcodeLayout(opcode);
   U64 length = 1 + std::strlen(layout);
   if (length > 1 && layout[length - 2] == '*')
   {
      if (ip + length - 2 >= block.mCodeSize)
         return 0;
      length += block.mCode[ip + length - 2] - 1; // the parameter names
   }
   return ip + length <= block.mCodeSize ? U32(length) : 0;
}
} // namespace

VariableSlots::VariableSlots(const CodeBlock& block) : mSlots(block.mCodeSize, None)
{
   SlotNames globals{{}, GlobalFlag - 1};
   SlotNames topLevel{{}, GlobalFlag - 1};
   SlotNames function{{}, GlobalFlag - 1};
   SlotNames* locals = &topLevel;
   U32 functionAt = 0, functionEnd = 0;
   auto assign = [&](U32 at)
   {
      auto name = reinterpret_cast<StringTableEntry>(block.mCode[at + 1]);
      if (!name)
         return;
      U16 slot = name[0] == '$' ? globals.slotOf(name) : locals->slotOf(name);
      mSlots[at] = slot == None || name[0] != '$' ? slot : U16(slot | GlobalFlag);
   };
   for (U32 ip = 0; ip < block.mCodeSize;)
   {
      if (locals == &function && ip >= functionEnd)
      {
         mSlots[functionAt] = U16(function.numbers.size());
         locals = &topLevel;
      }
      U32 opcode = opcodeAt(block, ip);
      U32 length = opcode < OP_INVALID ? instructionLength(block, ip, opcode) : 0;
      if (!length)
         break;
      if (opcode == OP_SELECT_VAR || opcode == OP_SELECT_VAR_CREATE)
         assign(ip);
      if (opcode == OP_DECLARE_FUNCTION && block.mCode[ip + 4] && locals == &topLevel)
      {
         // The body follows the parameter names, whose slots sit at their own
         // indexes (one before each name, as for a SELECT_VAR).
         locals = &function;
         function.numbers.clear();
         functionAt = ip;
         functionEnd = U32(std::min<U64>(block.mCode[ip + 5], block.mCodeSize));
         for (U32 at = ip + 6; at + 1 < ip + length; at++)
            assign(at);
      }
      ip += length;
   }
   if (locals == &function)
      mSlots[functionAt] = U16(function.numbers.size());
   mTopLevelLocals = U32(topLevel.numbers.size());
   mGlobals.assign(globals.numbers.size(), Remembered{nullptr, 0});
}

U32 VariableSlots::localCount(U32 firstOperand) const
{
   if (!firstOperand)
      return mTopLevelLocals;
   U16 count = slotAt(firstOperand - 1);
   return count == None ? 0 : count;
}

VariableEntry* VariableSlots::global(U16 slot) const
{
   const Remembered& remembered = mGlobals[slot & ~GlobalFlag];
   return remembered.epoch == gVariableEpoch ? remembered.entry : nullptr;
}

void VariableSlots::rememberGlobal(U16 slot, VariableEntry* entry)
{
   mGlobals[slot & ~GlobalFlag] = {entry, gVariableEpoch};
}

namespace Interpreter
{
VariableEntry** takeLocalSlots(U32 count)
{
   if (!count || count > LocalSlotStackSize - gLocalSlotTop)
      return nullptr;
   VariableEntry** slots = gLocalSlots + gLocalSlotTop;
   std::fill(slots, slots + count, nullptr);
   gLocalSlotTop += count;
   return slots;
}

void releaseLocalSlots(VariableEntry** slots, U32 count)
{
   if (slots)
      gLocalSlotTop -= count;
}

void forgetVariables()
{
   std::fill(gLocalSlots, gLocalSlots + gLocalSlotTop, nullptr);
   gVariableEpoch++;
}
} // namespace Interpreter
