// The interpreter's plan of a code block (see execPlan.h).
#include "console/execPlan.h"

#include "console/codeBlock.h"
#include "console/interpreterStack.h"
#include "console/localSlots.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

using namespace Compiler;

namespace
{
// Bumped whenever a variable entry is removed from a dictionary that stays.
U32 gVariableEpoch = 1;

// Slot numbers of one scope's names, handed out in order of first use. An
// open-addressed table keyed by the interned name's address, whose pairs are
// live only while they carry the table's current stamp: a plan is made at a
// block's first run and most blocks run once (evaluated text), so the tables
// are kept from plan to plan and emptied by a new stamp, without a pass over
// them or a trip to the heap.
class SlotNames
{
public:
   explicit SlotNames(U32 limit) : mLimit(limit), mTable(16, Pair{nullptr, 0, 0}) {}

   U32 size() const { return mCount; }

   U16 slotOf(StringTableEntry name)
   {
      Pair* pair = find(name);
      if (pair->stamp == mStamp)
         return pair->slot;
      if (mCount >= mLimit)
         return ExecPlan::None;
      *pair = Pair{name, U16(mCount++), mStamp};
      if (mCount * 2 > mTable.size())
         grow();
      return U16(mCount - 1);
   }

   void clear()
   {
      mCount = 0;
      if (++mStamp == 0) // after 4 billion clears: no pair may look live
      {
         std::fill(mTable.begin(), mTable.end(), Pair{nullptr, 0, 0});
         mStamp = 1;
      }
   }

private:
   struct Pair
   {
      StringTableEntry name;
      U16 slot;
      U32 stamp;
   };

   // The live pair of the name, or the pair where it would go.
   Pair* find(StringTableEntry name)
   {
      const size_t mask = mTable.size() - 1;
      size_t at = (reinterpret_cast<uintptr_t>(name) >> 3) * 0x9E3779B97F4A7C15ull >> 40 & mask;
      while (mTable[at].stamp == mStamp && mTable[at].name != name)
         at = (at + 1) & mask;
      return &mTable[at];
   }

   void grow()
   {
      std::vector<Pair> old(mTable.size() * 2, Pair{nullptr, 0, 0});
      old.swap(mTable);
      for (const Pair& pair : old)
         if (pair.stamp == mStamp)
            *find(pair.name) = pair;
   }

   U32 mLimit;
   U32 mCount = 0;
   U32 mStamp = 1;
   std::vector<Pair> mTable; // a power of two long, never more than half live
};

// The three scopes of a plan (globals, top-level locals, a function's
// locals), kept for the next plan. Plans are made on the main thread and
// run no script while they are made.
struct PlanScopes
{
   SlotNames globals{ExecPlan::GlobalFlag - 1};
   SlotNames topLevel{ExecPlan::GlobalFlag - 1};
   SlotNames function{ExecPlan::GlobalFlag - 1};
};

PlanScopes& planScopes()
{
   static PlanScopes scopes;
   scopes.globals.clear();
   scopes.topLevel.clear();
   scopes.function.clear();
   return scopes;
}

// The words of each opcode's instruction and whether its last operand counts
// further words (the parameter names of a function), read once from the
// opcode layouts.
struct OpcodeShape
{
   U8 words;
   bool counted;
};

const OpcodeShape* opcodeShapes()
{
   static const std::array<OpcodeShape, OP_COUNT> shapes = []
   {
      std::array<OpcodeShape, OP_COUNT> table{};
      for (U32 opcode = 0; opcode < OP_COUNT; opcode++)
      {
         const char* layout = getOpcodeLayout(opcode);
         const size_t length = 1 + std::strlen(layout);
         table[opcode] = {U8(length), length > 1 && layout[length - 2] == '*'};
      }
      return table;
   }();
   return shapes.data();
}

// Whether an opcode may begin a fused run (see handlerAt).
const bool* fusedRunStarts()
{
   static const std::array<bool, OP_COUNT> starts = []
   {
      std::array<bool, OP_COUNT> table{};
      for (U32 opcode : {OP_PUSH_FLOAT_CONST, OP_FLOAT_TO_STRING, OP_INT_TO_STRING,
                         OP_SELECT_VAR, OP_SELECT_VAR_CREATE, OP_PUSH_IDENT_CONST})
         table[opcode] = true;
      for (U32 opcode = OP_FLOAT_EQ; opcode <= OP_FLOAT_NE; opcode++)
         table[opcode] = true;
      for (U32 opcode = OP_FLOAT_ADD; opcode <= OP_FLOAT_DIV; opcode++)
         table[opcode] = true;
      table[OP_PUSH_ARG_FRAME] = true;
      return table;
   }();
   return starts.data();
}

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
U32 instructionLength(const CodeBlock& block, U32 ip, U32 opcode, const OpcodeShape* shapes)
{
   const OpcodeShape shape = shapes[opcode];
   U64 length = shape.words;
   if (shape.counted)
   {
      if (ip + length - 2 >= block.mCodeSize)
         return 0;
      length += block.mCode[ip + length - 2] - 1; // the parameter names
   }
   return ip + length <= block.mCodeSize ? U32(length) : 0;
}

// The words of a fused run from its first instruction at ip: the opcode at
// ip + offset when it may join the run, OP_INVALID past the code or at a
// line record (a run never spans one, so a breakpoint never lands inside it).
struct RunWords
{
   const CodeBlock& block;
   U32 ip;
   const std::vector<bool>& record;

   U32 operator()(U32 offset) const
   {
      const U32 at = ip + offset;
      return at < block.mCodeSize && !record[at] ? U32(block.mCode[at]) : U32(OP_INVALID);
   }
   // Whether the code reaches ip + offset (a jump's target word).
   bool reaches(U32 offset) const { return ip + offset < block.mCodeSize; }
   // Whether the operand words at two offsets name one identifier (not null).
   bool sameIdentifier(U32 a, U32 b) const
   {
      return reaches(a) && reaches(b) && block.mCode[ip + a] && block.mCode[ip + a] == block.mCode[ip + b];
   }
};

bool isSelect(U32 opcode)
{
   return opcode == OP_SELECT_VAR || opcode == OP_SELECT_VAR_CREATE;
}

bool isComparison(U32 opcode)
{
   return opcode >= OP_FLOAT_EQ && opcode <= OP_FLOAT_NE;
}

bool isArithmetic(U32 opcode)
{
   return opcode >= OP_FLOAT_ADD && opcode <= OP_FLOAT_DIV;
}

// Whether a constant operand indexes within the block's float tables (each
// has room for the longer one's indexes), so that a fused handler reads it
// without a check of its own.
bool withinFloatTables(const RunWords& joined, U32 offset)
{
   return joined.reaches(offset) &&
          joined.block.mCode[joined.ip + offset] < joined.block.getFloatTableRoom();
}

// A loop's test after its step, at offset: a comparison of two variables or
// of a variable with a constant that jumps back while it holds. 0 when there
// is none.
U32 loopTestHandler(const RunWords& joined, U32 offset)
{
   const U32 first = joined(offset);
   if (isSelect(first) && joined(offset + 2) == OP_LOAD_VAR_FLOAT &&
       isSelect(joined(offset + 3)) && joined(offset + 5) == OP_LOAD_VAR_FLOAT &&
       isComparison(joined(offset + 6)) && joined(offset + 7) == OP_JUMP_INT_NONZERO &&
       joined.reaches(offset + 8))
   {
      // The left operand (popped first) is the second variable; the stepped
      // one's name is the operand at 3.
      const bool same = joined.sameIdentifier(3, offset + 4);
      return (same ? FUSED_STEP_SAME_EQ_JUMP : FUSED_STEP_VARS_EQ_JUMP) + (joined(offset + 6) - OP_FLOAT_EQ);
   }
   if (first == OP_PUSH_FLOAT_CONST && isSelect(joined(offset + 2)) &&
       joined(offset + 4) == OP_LOAD_VAR_FLOAT && isComparison(joined(offset + 5)) &&
       joined(offset + 6) == OP_JUMP_INT_NONZERO && joined.reaches(offset + 7) &&
       withinFloatTables(joined, offset + 1))
      return FUSED_STEP_CONST_EQ_JUMP + (joined(offset + 5) - OP_FLOAT_EQ);
   return 0;
}

// The runs that begin PUSH_FLOAT_CONST c; SELECT_VAR[_CREATE] v;
// LOAD_VAR_FLOAT, by what follows; the opcode when none (or when c indexes
// past the float tables: the file check refuses that for its own table).
U32 constantRunHandler(const RunWords& joined)
{
   const U32 select = joined(2), operation = joined(5);
   if (!isSelect(select) || joined(4) != OP_LOAD_VAR_FLOAT || !withinFloatTables(joined, 1))
      return OP_PUSH_FLOAT_CONST;
   const bool update = select == OP_SELECT_VAR_CREATE && joined(6) == OP_STORE_VAR_FLOAT &&
                       joined(7) == OP_FLOAT_TO_NONE;
   const bool step = update && (operation == OP_FLOAT_ADD || operation == OP_FLOAT_SUB);
   if (const U32 stepAndTest = step ? loopTestHandler(joined, 8) : 0)
      return operation == OP_FLOAT_SUB ? stepAndTest + StepDownHandlers : stepAndTest;
   if (isArithmetic(operation) && !update && joined(6) == OP_FLOAT_TO_STRING)
   {
      // The result as an argument (of a call that follows) or returned.
      const U32 then = joined(7), call = joined(8);
      if (then == OP_RETURN)
         return FUSED_CONST_RETURN;
      if (then == OP_PUSH_ARG)
         return call == OP_CALL || call == OP_CALL_UNRESOLVED ? FUSED_CONST_ARG_CALL
                                                              : FUSED_CONST_ARG;
   }
   if (isArithmetic(operation))
      return (update ? FUSED_CONST_UPDATE_ADD : FUSED_CONST_FLOAT_ADD) +
             (operation - OP_FLOAT_ADD);
   const U32 jump = joined(6);
   if (isComparison(operation) && (jump == OP_JUMP_INT_ZERO || jump == OP_JUMP_INT_NONZERO))
      return FUSED_CONST_EQ_JUMP_ZERO + (operation - OP_FLOAT_EQ) * 2 +
             (jump == OP_JUMP_INT_NONZERO ? 1 : 0);
   return OP_PUSH_FLOAT_CONST;
}

// An argument frame joins the run of its first argument, given as that
// run's handler.
U32 frameRunHandler(U32 first)
{
   switch (first)
   {
   case FUSED_VAR_ARG:
      return FUSED_FRAME_VAR_ARG;
   case FUSED_VAR_ARG_CALL:
      return FUSED_FRAME_VAR_ARG_CALL;
   case FUSED_CONST_ARG:
      return FUSED_FRAME_CONST_ARG;
   case FUSED_CONST_ARG_CALL:
      return FUSED_FRAME_CONST_ARG_CALL;
   default:
      return OP_PUSH_ARG_FRAME;
   }
}

// The fused handler for the instructions from ip, or the opcode at ip. A
// run is fused only when none of its later instructions carries a line
// record (`record`).
U32 handlerAt(const CodeBlock& block, U32 ip, const std::vector<bool>& record,
              const bool* runStarts)
{
   const U32 opcode = U32(block.mCode[ip]);
   if (opcode >= OP_COUNT)
      return OP_INVALID;
   if (!runStarts[opcode])
      return opcode;
   const RunWords joined{block, ip, record};
   if (opcode == OP_PUSH_FLOAT_CONST)
      return constantRunHandler(joined);
   // A call whose last argument the run pushes joins it.
   auto withCall = [&](U32 offset, U32 handler)
   {
      const U32 call = joined(offset);
      return call == OP_CALL || call == OP_CALL_UNRESOLVED
                 ? handler + (FUSED_FLOAT_ARG_CALL - FUSED_FLOAT_ARG)
                 : handler;
   };
   if (opcode == OP_PUSH_ARG_FRAME)
   {
      // The first argument's run is never another frame's, so this looks
      // one run ahead at most.
      const U32 next = joined(1);
      return isSelect(next) || next == OP_PUSH_FLOAT_CONST
                 ? frameRunHandler(handlerAt(block, ip + 1, record, runStarts))
                 : opcode;
   }
   if (opcode == OP_PUSH_IDENT_CONST)
   {
      // An element's select, when what follows never reads the current
      // string (the element's name): a load (a text load replaces it; code
      // writes a string before it reads one), a store of a number, or the
      // end of an assignment of a text, which cuts it off.
      const U32 select = joined(7), then = joined(8);
      const bool nameUnread = then == OP_LOAD_VAR_INT || then == OP_LOAD_VAR_FLOAT ||
                              then == OP_LOAD_VAR_STRING || then == OP_STORE_VAR_INT ||
                              then == OP_STORE_VAR_FLOAT || then == OP_STRING_REWIND_TERMINATE;
      return joined(2) == OP_STRING_ADVANCE && isSelect(joined(3)) &&
                     joined(5) == OP_LOAD_VAR_STRING && joined(6) == OP_STRING_REWIND &&
                     (select == OP_SELECT_VAR_INDEXED || select == OP_SELECT_VAR_INDEXED_CREATE) &&
                     nameUnread
                 ? FUSED_INDEXED_VAR
                 : opcode;
   }
   if (opcode == OP_FLOAT_TO_STRING && joined(1) == OP_RETURN)
      return FUSED_FLOAT_RETURN;
   if (isArithmetic(opcode))
      return joined(1) == OP_FLOAT_TO_STRING && joined(2) == OP_RETURN ? FUSED_OPERATION_RETURN
                                                                       : opcode;
   if (opcode == OP_FLOAT_TO_STRING || opcode == OP_INT_TO_STRING)
   {
      if (joined(1) != OP_PUSH_ARG)
         return opcode;
      return withCall(2, opcode == OP_FLOAT_TO_STRING ? FUSED_FLOAT_ARG : FUSED_INT_ARG);
   }
   if (opcode >= OP_FLOAT_EQ && opcode <= OP_FLOAT_NE)
   {
      const U32 jump = joined(1);
      if (jump == OP_JUMP_INT_ZERO || jump == OP_JUMP_INT_NONZERO)
         return FUSED_FLOAT_EQ_JUMP_ZERO + (opcode - OP_FLOAT_EQ) * 2 +
                (jump == OP_JUMP_INT_NONZERO ? 1 : 0);
      return opcode;
   }
   if (opcode != OP_SELECT_VAR && opcode != OP_SELECT_VAR_CREATE)
      return opcode < OP_COUNT ? opcode : U32(OP_INVALID);
   const U32 next = joined(2);
   if (opcode == OP_SELECT_VAR_CREATE)
   {
      const U32 after = joined(3);
      if (next == OP_LOAD_VAR_FLOAT && after >= OP_FLOAT_ADD && after <= OP_FLOAT_DIV &&
          joined(4) == OP_STORE_VAR_FLOAT && joined(5) == OP_FLOAT_TO_NONE)
         return FUSED_UPDATE_FLOAT_ADD + (after - OP_FLOAT_ADD);
      if (next == OP_STORE_VAR_INT && after == OP_INT_TO_NONE)
         return FUSED_ASSIGN_INT;
      if (next == OP_STORE_VAR_FLOAT && after == OP_FLOAT_TO_NONE)
         return FUSED_ASSIGN_FLOAT;
      if (next == OP_STORE_VAR_STRING && after == OP_STRING_TO_NONE)
         return FUSED_ASSIGN_STRING;
   }
   if (next == OP_LOAD_VAR_INT)
      return FUSED_LOAD_VAR_INT;
   const U32 second = joined(3), comparison = joined(6), jump = joined(7);
   if (next == OP_LOAD_VAR_FLOAT && second == OP_SELECT_VAR_CREATE &&
       joined(5) == OP_LOAD_VAR_FLOAT && isArithmetic(joined(6)) &&
       joined(7) == OP_STORE_VAR_FLOAT && joined(8) == OP_FLOAT_TO_NONE)
      return FUSED_VARS_UPDATE_ADD + (joined(6) - OP_FLOAT_ADD);
   if (next == OP_LOAD_VAR_FLOAT && isSelect(second) &&
       joined(5) == OP_LOAD_VAR_FLOAT && isComparison(comparison) &&
       (jump == OP_JUMP_INT_ZERO || jump == OP_JUMP_INT_NONZERO))
      return FUSED_VARS_EQ_JUMP_ZERO + (comparison - OP_FLOAT_EQ) * 2 +
             (jump == OP_JUMP_INT_NONZERO ? 1 : 0);
   if (next == OP_LOAD_VAR_FLOAT)
      return FUSED_LOAD_VAR_FLOAT;
   if (next == OP_LOAD_VAR_STRING && joined(3) == OP_RETURN)
      return FUSED_VAR_RETURN;
   if (next == OP_LOAD_VAR_STRING)
      return joined(3) == OP_PUSH_ARG ? withCall(4, FUSED_VAR_ARG) : FUSED_LOAD_VAR_STRING;
   return opcode;
}
} // namespace

std::vector<bool> ExecPlan::startDispatch(const CodeBlock& block)
{
   mDispatch.resize(block.mCodeSize);
   // Every index dispatches its own word first, as the code says.
   for (U32 ip = 0; ip < block.mCodeSize; ip++)
      mDispatch[ip] = U8(block.mCode[ip] < OP_COUNT ? block.mCode[ip] : CodeWord(OP_INVALID));
   std::vector<bool> record(block.mCodeSize, false);
   for (U32 i = 0; i < block.mLineBreakPairCount; i++)
      if (block.mLineBreakPairs[i * 2 + 1] < block.mCodeSize)
         record[block.mLineBreakPairs[i * 2 + 1]] = true;
   return record;
}

void ExecPlan::refreshDispatch(const CodeBlock& block)
{
   const std::vector<bool> record = startDispatch(block);
   const OpcodeShape* shapes = opcodeShapes();
   const bool* runStarts = fusedRunStarts();
   for (U32 ip = 0; ip < block.mCodeSize;)
   {
      const U32 opcode = opcodeAt(block, ip);
      const U32 length = opcode < OP_INVALID ? instructionLength(block, ip, opcode, shapes) : 0;
      if (!length)
         break;
      mDispatch[ip] = U8(handlerAt(block, ip, record, runStarts));
      ip += length;
   }
}

ExecPlan::ExecPlan(const CodeBlock& block) : mSlots(block.mCodeSize, None)
{
   PlanScopes& scopes = planScopes();
   SlotNames& globals = scopes.globals;
   SlotNames& topLevel = scopes.topLevel;
   SlotNames& function = scopes.function;
   const OpcodeShape* shapes = opcodeShapes();
   const bool* runStarts = fusedRunStarts();
   // The dispatch is planned in the same walk (as refreshDispatch does it).
   const std::vector<bool> record = startDispatch(block);
   SlotNames* locals = &topLevel;
   U32 methodCalls = 0, functionCalls = 0;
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
         mSlots[functionAt] = U16(function.size());
         locals = &topLevel;
      }
      U32 opcode = opcodeAt(block, ip);
      U32 length = opcode < OP_INVALID ? instructionLength(block, ip, opcode, shapes) : 0;
      if (!length)
         break;
      mDispatch[ip] = U8(handlerAt(block, ip, record, runStarts));
      if (opcode == OP_SELECT_VAR || opcode == OP_SELECT_VAR_CREATE)
         assign(ip);
      const bool call = opcode == OP_CALL || opcode == OP_CALL_UNRESOLVED;
      if (call && block.mCode[ip + 3] == MethodCall && methodCalls < None)
         mSlots[ip] = U16(methodCalls++);
      if (call && block.mCode[ip + 3] == FunctionCall && functionCalls < None)
         mSlots[ip] = U16(functionCalls++);
      if (opcode == OP_DECLARE_FUNCTION && block.mCode[ip + 4] && locals == &topLevel)
      {
         // The body follows the parameter names, whose slots sit at their own
         // indexes (one before each name, as for a SELECT_VAR).
         locals = &function;
         function.clear();
         functionAt = ip;
         functionEnd = U32(std::min<U64>(block.mCode[ip + 5], block.mCodeSize));
         bool plain = true;
         for (U32 at = ip + 6; at + 1 < ip + length; at++)
         {
            assign(at);
            plain = plain && mSlots[at] == at - (ip + 6);
         }
         mSlots[ip + 4] = plain ? 1 : 0;
      }
      ip += length;
   }
   if (locals == &function)
      mSlots[functionAt] = U16(function.size());
   mTopLevelLocals = topLevel.size();
   mGlobals.assign(globals.size(), Remembered{nullptr, 0});
   mMethodCalls.resize(methodCalls);
   mFunctionCalls.resize(functionCalls);
}

VariableEntry* ExecPlan::global(U16 slot) const
{
   const Remembered& remembered = mGlobals[slot & ~GlobalFlag];
   return remembered.epoch == gVariableEpoch ? remembered.entry : nullptr;
}

void ExecPlan::rememberGlobal(U16 slot, VariableEntry* entry)
{
   mGlobals[slot & ~GlobalFlag] = {entry, gVariableEpoch};
}

namespace Interpreter
{
void forgetVariable(VariableEntry* entry)
{
   LocalSlots::forget(entry);
   gVariableEpoch++;
}
} // namespace Interpreter
