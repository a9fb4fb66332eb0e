// The interpreter's plan of a code block, made at its first run: where each
// variable-selecting instruction finds its variable, and which handler runs
// each instruction. The code itself (and so the compiled file) is untouched.
//
// Variable slots: each SELECT_VAR (and each parameter name of a function)
// gets a slot, so that the interpreter finds the variable again without
// hashing its name. A local name (any name not beginning with '$') gets a
// slot of its function, or of the block's top-level code; every run of that
// code holds one array of local slots, filled as it meets its variables (the
// entries live in the run's frame, which outlives the run's look-ups). A
// global name gets a slot of the block that remembers its entry, valid while
// no variable has been removed since (the variable epoch). Slots only save
// look-ups: a variable reached by an indexed name, a run without room for its
// slots, or code the layout walk cannot follow goes through the dictionaries
// by name as before. A function whose parameters are distinct local names
// has them as its first slots, in order, so that a call binds its arguments
// straight into them.
//
// Call sites: each function and method call remembers what it found (the
// function; for a method also the object), valid while namespace lookups
// have not gone stale since (a function declared, a package activated or
// deactivated) and, for a method, while the object lives with the same id
// and namespace.
//
// Dispatch: the handler of each code index is its opcode, or one of the
// fused handlers below that does a common run of instructions at once (a
// variable load, an assignment statement, `x += y`, a comparison and its
// branch, a loop's step with its test, a call's argument frame with its
// first argument). A fused run never spans a line record (where a breakpoint may be
// written) nor a jump; a jump into the middle of one finds the handlers of
// its own instructions there. Breakpoints and the interpreter's own rewrites
// of the code refresh the dispatch. Main thread only.
#pragma once

#include "console/opcodes.h"
#include "console/simObjects/simObject.h"

#include <vector>

class CodeBlock;
class Namespace;
class NamespaceEntry;
class VariableEntry;

// What a method call site found last: the object of an id (until it is
// deleted), and the function of a name in a namespace (until lookups go
// stale, Namespace::lookupSequence).
struct MethodCallSite
{
   U32 id = 0;
   SimObjectPtr<SimObject> object;
   Namespace* ns = nullptr;
   U32 sequence = 0;
   NamespaceEntry* entry = nullptr;
};

// What a function call site found last: the function of its name and
// namespace, until lookups go stale (Namespace::lookupSequence).
struct FunctionCallSite
{
   U32 sequence = 0;
   NamespaceEntry* entry = nullptr;
};

// X(name): handlers past the opcodes, in this order.
#define THAUM_FUSED_LIST(X)                                                                        \
   X(LOAD_VAR_INT)        /* SELECT_VAR[_CREATE] v; LOAD_VAR_INT */                                \
   X(LOAD_VAR_FLOAT)      /* SELECT_VAR[_CREATE] v; LOAD_VAR_FLOAT */                              \
   X(LOAD_VAR_STRING)     /* SELECT_VAR[_CREATE] v; LOAD_VAR_STRING */                             \
   X(ASSIGN_INT)          /* SELECT_VAR_CREATE v; STORE_VAR_INT; INT_TO_NONE */                    \
   X(ASSIGN_FLOAT)        /* SELECT_VAR_CREATE v; STORE_VAR_FLOAT; FLOAT_TO_NONE */                \
   X(ASSIGN_STRING)       /* SELECT_VAR_CREATE v; STORE_VAR_STRING; STRING_TO_NONE */              \
   X(UPDATE_FLOAT_ADD)    /* SELECT_VAR_CREATE v; LOAD_VAR_FLOAT; FLOAT_ADD; */                    \
   X(UPDATE_FLOAT_SUB)    /*    STORE_VAR_FLOAT; FLOAT_TO_NONE (and the same */                    \
   X(UPDATE_FLOAT_MUL)    /*    with SUB, MUL, DIV) */                                             \
   X(UPDATE_FLOAT_DIV)                                                                             \
   X(FLOAT_EQ_JUMP_ZERO)  /* FLOAT_EQ; JUMP_INT_ZERO t (and every comparison */                    \
   X(FLOAT_EQ_JUMP_NONZERO) /* with either jump) */                                                \
   X(FLOAT_GT_JUMP_ZERO)                                                                           \
   X(FLOAT_GT_JUMP_NONZERO)                                                                        \
   X(FLOAT_GE_JUMP_ZERO)                                                                           \
   X(FLOAT_GE_JUMP_NONZERO)                                                                        \
   X(FLOAT_LT_JUMP_ZERO)                                                                           \
   X(FLOAT_LT_JUMP_NONZERO)                                                                        \
   X(FLOAT_LE_JUMP_ZERO)                                                                           \
   X(FLOAT_LE_JUMP_NONZERO)                                                                        \
   X(FLOAT_NE_JUMP_ZERO)                                                                           \
   X(FLOAT_NE_JUMP_NONZERO)                                                                        \
   X(CONST_FLOAT_ADD)     /* PUSH_FLOAT_CONST c; SELECT_VAR[_CREATE] v; */                         \
   X(CONST_FLOAT_SUB)     /*    LOAD_VAR_FLOAT; FLOAT_ADD (v + c; and SUB, */                      \
   X(CONST_FLOAT_MUL)     /*    MUL, DIV) */                                                       \
   X(CONST_FLOAT_DIV)                                                                              \
   X(CONST_UPDATE_ADD)    /* PUSH_FLOAT_CONST c; then UPDATE_FLOAT_ADD's run */                    \
   X(CONST_UPDATE_SUB)    /*    (v += c, v++; and SUB, MUL, DIV) */                                \
   X(CONST_UPDATE_MUL)                                                                             \
   X(CONST_UPDATE_DIV)                                                                             \
   X(CONST_EQ_JUMP_ZERO)  /* PUSH_FLOAT_CONST c; SELECT_VAR[_CREATE] v; */                         \
   X(CONST_EQ_JUMP_NONZERO) /*  LOAD_VAR_FLOAT; FLOAT_EQ; JUMP_INT_ZERO t */                       \
   X(CONST_GT_JUMP_ZERO)  /*    (every comparison with either jump) */                             \
   X(CONST_GT_JUMP_NONZERO)                                                                        \
   X(CONST_GE_JUMP_ZERO)                                                                           \
   X(CONST_GE_JUMP_NONZERO)                                                                        \
   X(CONST_LT_JUMP_ZERO)                                                                           \
   X(CONST_LT_JUMP_NONZERO)                                                                        \
   X(CONST_LE_JUMP_ZERO)                                                                           \
   X(CONST_LE_JUMP_NONZERO)                                                                        \
   X(CONST_NE_JUMP_ZERO)                                                                           \
   X(CONST_NE_JUMP_NONZERO)                                                                        \
   X(VARS_EQ_JUMP_ZERO)   /* SELECT_VAR[_CREATE] a; LOAD_VAR_FLOAT; */                             \
   X(VARS_EQ_JUMP_NONZERO) /*   SELECT_VAR[_CREATE] b; LOAD_VAR_FLOAT; */                          \
   X(VARS_GT_JUMP_ZERO)   /*    FLOAT_EQ; JUMP_INT_ZERO t (b == a; and every */                    \
   X(VARS_GT_JUMP_NONZERO) /*   comparison with either jump) */                                    \
   X(VARS_GE_JUMP_ZERO)                                                                            \
   X(VARS_GE_JUMP_NONZERO)                                                                         \
   X(VARS_LT_JUMP_ZERO)                                                                            \
   X(VARS_LT_JUMP_NONZERO)                                                                         \
   X(VARS_LE_JUMP_ZERO)                                                                            \
   X(VARS_LE_JUMP_NONZERO)                                                                         \
   X(VARS_NE_JUMP_ZERO)                                                                            \
   X(VARS_NE_JUMP_NONZERO)                                                                         \
   X(FLOAT_ARG)           /* FLOAT_TO_STRING; PUSH_ARG */                                          \
   X(INT_ARG)             /* INT_TO_STRING; PUSH_ARG */                                            \
   X(VAR_ARG)             /* SELECT_VAR[_CREATE] v; LOAD_VAR_STRING; PUSH_ARG */                   \
   X(FLOAT_ARG_CALL)      /* FLOAT_ARG's run, then a CALL[_UNRESOLVED] (and the */                 \
   X(INT_ARG_CALL)        /*    same after INT_ARG and VAR_ARG) */                                 \
   X(VAR_ARG_CALL)                                                                                 \
   X(FLOAT_RETURN)        /* FLOAT_TO_STRING; RETURN */                                            \
   X(VAR_RETURN)          /* SELECT_VAR[_CREATE] v; LOAD_VAR_STRING; RETURN */                     \
   X(VARS_UPDATE_ADD)     /* SELECT_VAR[_CREATE] a; LOAD_VAR_FLOAT; then */                        \
   X(VARS_UPDATE_SUB)     /*    UPDATE_FLOAT_ADD's run on b (b += a; and SUB, */                   \
   X(VARS_UPDATE_MUL)     /*    MUL, DIV) */                                                       \
   X(VARS_UPDATE_DIV)                                                                              \
   X(STEP_VARS_EQ_JUMP)   /* CONST_UPDATE_ADD's run (v++, v += c), */                              \
   X(STEP_VARS_GT_JUMP)   /*    then VARS_EQ_JUMP_NONZERO's run (a loop's step */                  \
   X(STEP_VARS_GE_JUMP)   /*    and test: every comparison) */                                     \
   X(STEP_VARS_LT_JUMP)                                                                            \
   X(STEP_VARS_LE_JUMP)                                                                            \
   X(STEP_VARS_NE_JUMP)                                                                            \
   X(STEP_CONST_EQ_JUMP)  /* the same step, then CONST_EQ_JUMP_NONZERO's run */                    \
   X(STEP_CONST_GT_JUMP)  /*    (every comparison) */                                              \
   X(STEP_CONST_GE_JUMP)                                                                           \
   X(STEP_CONST_LT_JUMP)                                                                           \
   X(STEP_CONST_LE_JUMP)                                                                           \
   X(STEP_CONST_NE_JUMP)                                                                           \
   X(STEP_SAME_EQ_JUMP)   /* STEP_VARS_EQ_JUMP's run whose test's left operand */                  \
   X(STEP_SAME_GT_JUMP)   /*    is the stepped variable (i++ ... i < n): that */                   \
   X(STEP_SAME_GE_JUMP)   /*    variable is selected once (every comparison) */                    \
   X(STEP_SAME_LT_JUMP)                                                                            \
   X(STEP_SAME_LE_JUMP)                                                                            \
   X(STEP_SAME_NE_JUMP)                                                                            \
   X(STEP_VARS_EQ_JUMP_DOWN) /* the same eighteen with CONST_UPDATE_SUB's step */                  \
   X(STEP_VARS_GT_JUMP_DOWN) /*    (v--, v -= c), in the same order */                             \
   X(STEP_VARS_GE_JUMP_DOWN)                                                                       \
   X(STEP_VARS_LT_JUMP_DOWN)                                                                       \
   X(STEP_VARS_LE_JUMP_DOWN)                                                                       \
   X(STEP_VARS_NE_JUMP_DOWN)                                                                       \
   X(STEP_CONST_EQ_JUMP_DOWN)                                                                      \
   X(STEP_CONST_GT_JUMP_DOWN)                                                                      \
   X(STEP_CONST_GE_JUMP_DOWN)                                                                      \
   X(STEP_CONST_LT_JUMP_DOWN)                                                                      \
   X(STEP_CONST_LE_JUMP_DOWN)                                                                      \
   X(STEP_CONST_NE_JUMP_DOWN)                                                                      \
   X(STEP_SAME_EQ_JUMP_DOWN)                                                                       \
   X(STEP_SAME_GT_JUMP_DOWN)                                                                       \
   X(STEP_SAME_GE_JUMP_DOWN)                                                                       \
   X(STEP_SAME_LT_JUMP_DOWN)                                                                       \
   X(STEP_SAME_LE_JUMP_DOWN)                                                                       \
   X(STEP_SAME_NE_JUMP_DOWN)                                                                       \
   X(CONST_ARG)           /* CONST_FLOAT_ADD's run (any of the four); */                           \
   X(CONST_ARG_CALL)      /*    FLOAT_TO_STRING; PUSH_ARG (and then a call, */                     \
   X(CONST_RETURN)        /*    or instead of PUSH_ARG, RETURN) */                                 \
   X(OPERATION_RETURN)    /* FLOAT_ADD (SUB, MUL, DIV); FLOAT_TO_STRING; RETURN */                 \
   X(FRAME_VAR_ARG)       /* PUSH_ARG_FRAME, then the run of VAR_ARG (the same */                  \
   X(FRAME_VAR_ARG_CALL)  /*    with VAR_ARG_CALL, CONST_ARG and */                                \
   X(FRAME_CONST_ARG)     /*    CONST_ARG_CALL: a call's first argument) */                        \
   X(FRAME_CONST_ARG_CALL)                                                                         \
   X(INDEXED_VAR)         /* PUSH_IDENT_CONST a; STRING_ADVANCE; SELECT_VAR[_CREATE] */            \
                          /*    v; LOAD_VAR_STRING; STRING_REWIND; */                              \
                          /*    SELECT_VAR_INDEXED[_CREATE] (a[v]), before a */                    \
                          /*    load, a number store or STRING_REWIND_TERMINATE */

enum FusedInstruction : U32
{
   FUSED_BEFORE_FIRST = Compiler::OP_COUNT - 1,
#define THAUM_FUSED_ENUM(name) FUSED_##name,
   THAUM_FUSED_LIST(THAUM_FUSED_ENUM)
#undef THAUM_FUSED_ENUM
   HANDLER_COUNT
};

class ExecPlan
{
public:
   enum : U16
   {
      None = 0xFFFF,
      GlobalFlag = 0x8000, // a global slot; the low bits index the block's
   };

   // Walks the block's code once (its breakpoints read as the instructions
   // they replace).
   explicit ExecPlan(const CodeBlock& block);

   // The slot of the instruction (or parameter name) at ip: a local slot
   // index, GlobalFlag | a global slot index, or None.
   U16 slotAt(U32 ip) const { return ip < mSlots.size() ? mSlots[ip] : U16(None); }
   // The slots of every code index (as slotAt, for the interpreter's loop).
   const U16* slotData() const { return mSlots.data(); }
   // The local slots of the function whose body starts at the DECLARE_FUNCTION
   // operands at firstOperand, or of top-level code for 0 (no function).
   U32 localCount(U32 firstOperand) const
   {
      if (!firstOperand) return mTopLevelLocals;
      const U16 count = slotAt(firstOperand - 1);
      return count == None ? 0 : count;
   }

   // localCount of a function whose first operand lies inside the code.
   U32 functionLocalCount(U32 firstOperand) const
   {
      const U16 count = mSlots[firstOperand - 1];
      return count == None ? 0 : count;
   }
   // Whether the parameters of that function take its first local slots in
   // order (parameter i, slot i): each a distinct local name.
   bool plainParameters(U32 firstOperand) const { return slotAt(firstOperand + 3) == 1; }

   // The entry a global slot remembers, or null when it is stale.
   VariableEntry* global(U16 slot) const;
   void rememberGlobal(U16 slot, VariableEntry* entry);

   // The memory of the method call (CALL of kind MethodCall) at ip, or null.
   MethodCallSite* methodCallSite(U32 ip)
   {
      const U16 site = slotAt(ip);
      return site < mMethodCalls.size() ? &mMethodCalls[site] : nullptr;
   }
   // The memory of a function call (kind FunctionCall) by the slot of its
   // code index, or null.
   FunctionCallSite* functionCallSite(U16 site)
   {
      return site < mFunctionCalls.size() ? &mFunctionCalls[site] : nullptr;
   }

   // The handler of each code index: an opcode or a FusedInstruction.
   U8* dispatchData() { return mDispatch.data(); }
   // After the block's code changed (breakpoints set or cleared).
   void refreshDispatch(const CodeBlock& block);

private:
   // Sets every index's handler to its own word; answers which indexes carry
   // a line record (no fused run spans one).
   std::vector<bool> startDispatch(const CodeBlock& block);

   struct Remembered
   {
      VariableEntry* entry;
      U32 epoch;
   };
   // Per code index; at a DECLARE_FUNCTION, its function's local count, and
   // at its body flag, whether its parameters are plain; at a method or
   // function call, the index of its MethodCallSite or FunctionCallSite.
   std::vector<U16> mSlots;
   std::vector<Remembered> mGlobals; // per global slot
   std::vector<MethodCallSite> mMethodCalls; // indexed by the slot of their CALL
   std::vector<FunctionCallSite> mFunctionCalls; // the same for function calls
   U32 mTopLevelLocals = 0;
   std::vector<U8> mDispatch; // per code index
};

static_assert(HANDLER_COUNT <= 256, "handlers are dispatched through bytes");
// A loop's step and test counting down is its counting-up handler this far on.
constexpr U32 StepDownHandlers = FUSED_STEP_VARS_EQ_JUMP_DOWN - FUSED_STEP_VARS_EQ_JUMP;
static_assert(FUSED_STEP_SAME_NE_JUMP_DOWN - FUSED_STEP_SAME_NE_JUMP == StepDownHandlers);

