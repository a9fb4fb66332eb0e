// The interpreter: CodeBlock::exec runs word code from a code index, either
// the top-level code of a block or the body of one script function.
//
// Three value stacks (interpreterStack.h) are shared by every nested run;
// compiled callbacks may re-enter scripts. Calls go through namespaces to
// script functions or to the five compiled callback kinds. A script function
// called from script runs in its caller's loop (runCode), so script
// recursion does not nest on the machine stack; a call from the engine or
// from a compiled function runs a loop of its own (runBlock). Most calls
// from script to script take a short way (shortCall): the call site
// remembers its function, the arguments go straight from the string stack
// into the callee's parameter slots, and the callee's variable frame is made
// only when something looks for a variable by name, lists the frames or
// traces (makeLazyFrames). A call whose arguments are integers its own
// handler has in hand (one arithmetic argument, or two variables) makes no
// argument frame at all (numbersCall), and an integer result that the caller
// reads as a float goes to its float stack (handsFloatResult).
//
// Variables are found through the slots of execPlan.h rather than by name
// once a run has met them, and common runs of instructions have handlers of
// their own. Numbers made into text on the string stack keep their
// plain-integer value beside the text (interpreterStack.h), so that passing
// a number through an argument, a return value or a variable reads it back
// without parsing; a number's text is written whenever a text is read, so
// whatever reads a value as text sees exactly what it always did.
//
// Limits that turn faults into errors: script calls nest at most
// MaxRunDepth deep, and a run through the engine (a loop of its own) begins
// only while the machine stack keeps MachineStackReserve free; past either
// the whole script call is abandoned, back to the engine's entry, with one
// console error (runaway recursion ends at once rather than fanning out).
// The value stacks are bounded; a store with no current variable does
// nothing; field-index text is cut to its 256-byte buffer; integer modulo
// by zero gives 0.
#include "console/codeBlock.h"

#include "console/consoleInternal.h"
#include "console/execPlan.h"
#include "console/interpreterStack.h"
#include "console/localSlots.h"
#include "console/sim.h"
#include "console/simObjects/simDataBlock.h"
#include "console/simObjects/simObject.h"
#include "console/simObjects/simSet.h"
#include "console/telnetDebugger.h"
#include "core/stringTable.h"
#include "platform/platformThread.h"
#include "sim/net/netStringTable.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <strings.h>
#include <vector>

using namespace Compiler;

namespace
{
// Nested runs (script calls, evaluated text, scripts called from compiled
// functions): as many as the value stacks and argument frames hold, so that
// a script recursing 1,000 deep (a tree walk) runs. Script calls from script
// continue in their caller's loop and take no machine stack; runs begun by
// the engine nest on it, through engine code whose frames are large in
// sanitizer builds, and stop while MachineStackReserve is left for the
// engine code in between and the way back.
constexpr U32 MaxRunDepth = ScriptStringStack::MaxStackDepth;
constexpr U64 MachineStackReserve = 1024 * 1024;
constexpr U32 FieldIndexSize = 256;

U32 gRunDepth = 0;     // nested exec runs
bool gAbandon = false; // set when the depth limit is hit; unwinds every run

ScriptStringStack& strings()
{
   return Interpreter::stringStack();
}

StringTableEntry identAt(const CodeWord* code, U32 ip)
{
   return reinterpret_cast<StringTableEntry>(code[ip]);
}

const char* nameOr(const char* text)
{
   return text ? text : "";
}

// An object under construction, from NEW_OBJECT to its REGISTER_OBJECT; the
// last one is the innermost `new` of this run. The pointer clears itself when
// a field initialiser's call deletes the object.
struct Construction
{
   SimObjectPtr<SimObject> object;
   U32 failIp;
   bool dataBlock; // a SimDataBlock, preloaded when registered
};

// Every run's objects under construction, the innermost run's last.
std::vector<Construction> gConstructions;

std::vector<Construction>& constructions()
{
   return gConstructions;
}

// The objects one run is constructing: the last `count` of the shared list
// (inner runs take theirs off before the run goes on).
struct RunConstructions
{
   U32 count = 0;

   bool empty() const { return count == 0; }
   Construction& back() { return constructions().back(); }
   void pop_back()
   {
      constructions().pop_back();
      count--;
   }
   void push_back(const Construction& c)
   {
      constructions().push_back(c);
      count++;
   }
};

// Where the stacks stood when a run began; an abandoned run returns them there.
struct StackMarks
{
   ScriptStringStack::Mark text;
   U32 intTop, floatTop;
};

// One run of code: the top-level code of a block, or one call of a script
// function. The run at each depth is kept from call to call (gRuns); a call
// from script to script starts its run in the caller's loop (runCode), a
// call from the engine or a compiled function in a loop of its own.
struct Run
{
   CodeBlock* block = nullptr;
   CodeWord* code = nullptr;
   U32 ip = 0;
   const char* functionName = "";
   StringTableEntry frameName = nullptr; // interned, for the frame of a function
   Namespace* ns = nullptr;
   StringTableEntry package = nullptr;
   bool noCalls = false;
   bool isFunction = false;
   char* constStrings = nullptr;
   U32 constStringsLen = 0;
   const F64* constFloats = nullptr;
   U32 constFloatCount = 0;
   SimObject* fieldObject = nullptr;
   StringTableEntry field = nullptr;
   ExecPlan* slots = nullptr;
   // The plan's slot and dispatch arrays (for the loop), which live as long
   // as the plan and keep their places.
   const U16* slotOf = nullptr;
   U8* dispatch = nullptr;
   VariableEntry** locals = nullptr; // this run's local slots
   U32 localCount = 0;
   VariableDictionary* ownFrame = nullptr; // the frame this run pushed
   bool pushedFrame = false;
   // A call begun the short way has no frame until something needs it
   // (makeLazyFrames); its locals live in its slots alone until then.
   bool lazyFrame = false;
   RunConstructions building;
   // A run in a loop of its own returns the stacks to its marks when it is
   // abandoned; a run begun in its caller's loop leaves that to the loop's
   // first run, which is abandoned with it.
   bool ownsLoop = false;
   StackMarks marks = {};
   CodeBlock* previousBlock = nullptr;
   // The run holds a reference to its block, unless its caller runs the
   // same block (whose reference then keeps it alive for both).
   bool holdsBlock = true;
   Run* caller = nullptr; // the run whose loop called this one, continued on return
   // A method call's caller's current object, restored when the run ends.
   SimObjectPtr<SimObject> callerObject;
   bool restoresObject = false;
   std::unique_ptr<VariableDictionary> frame; // made at first use, kept
   char fieldIndex[FieldIndexSize] = {};

   const char* fileLine(U32 at) const { return block->getFileLine(at); }
   const char* fieldIndexOrNull() const { return fieldIndex[0] ? fieldIndex : nullptr; }
};

// The runs, each made when its depth is first reached and kept to the
// process's end: made all at once before main, their 500 kB would be written
// (and faulted in) page by page at every start.
alignas(Run) unsigned char gRunStorage[sizeof(Run) * MaxRunDepth];
Run* const gRuns = reinterpret_cast<Run*>(gRunStorage);
U32 gRunsMade = 0;
struct MadeRuns
{
   ~MadeRuns()
   {
      while (gRunsMade > 0)
         gRuns[--gRunsMade].~Run();
   }
} gMadeRuns;

// The run at the first depth never reached before.
__attribute__((noinline)) Run& makeRun()
{
   new (&gRuns[gRunsMade]) Run;
   return gRuns[gRunsMade++];
}

// The run at depth, which is at most one deeper than any before.
THAUM_INTERP_INLINE Run& runAt(U32 depth)
{
   if (__builtin_expect(depth == gRunsMade, 0)) return makeRun();
   return gRuns[depth];
}

// The runs from this depth up whose frames are not made yet (while the
// evaluation state's framesPending is set): always the innermost runs, since
// making one makes all.
Run* gFirstLazyRun = gRuns;

// What a run starts from: the code index, and for a function call its name
// (as called, and interned for its frame), namespace, package and arguments.
struct RunStart
{
   U32 ip;
   const char* functionName;
   StringTableEntry frameName;
   Namespace* ns;
   StringTableEntry package;
   U32 argc;
   const char** argv; // null for top-level code
   const ScriptArgInfo* argInfo;
   bool noCalls;
   S32 frameSelector;
   bool inCallerLoop; // begun by a call from script, in the caller's loop
};

// --- variables -------------------------------------------------------------------------

void warnUndefined(const char* name)
{
   if (Con::warnsUndefinedVariables())
      Con::warnfWithCategory(Con::Script, "Variable referenced before assignment: %s", name);
}

// The dictionary a name's variable lives in: the globals for a '$' name,
// else the top frame's (null outside a function).
VariableDictionary* dictionaryOf(const char* name)
{
   return name[0] == '$' ? &Con::evalState().globalVars : Con::topFrameVars();
}

// dictionaryOf, with a warning when a local is named outside a function.
VariableDictionary* scopeOf(const char* name, bool create)
{
   VariableDictionary* vars = dictionaryOf(name);
   if (!vars && create)
      Con::warnfWithCategory(Con::Script, "Accessing local variable in global scope... failed: %s",
                             name);
   else if (!vars)
      warnUndefined(name);
   return vars;
}

// The variable of that name, created when asked; null when it does not
// exist or a local is named outside a function.
VariableEntry* selectVariable(StringTableEntry name, bool create)
{
   VariableDictionary* vars = scopeOf(name, create);
   VariableEntry* entry = !vars ? nullptr : create ? vars->add(name) : vars->lookup(name);
   if (vars && !entry) warnUndefined(name);
   return entry;
}

// The same for the first length bytes of name, which end there (an indexed
// name built at run time): found without interning it.
VariableEntry* selectNamed(const char* name, U32 length, bool create)
{
   VariableDictionary* vars = scopeOf(name, create);
   VariableEntry* entry =
       !vars ? nullptr : create ? vars->addText(name, length) : vars->lookupText(name, length);
   if (vars && !entry) warnUndefined(name);
   return entry;
}

// The index an element's name ends in, when the variable holds a plain
// integer (its text is the integer's digits); false for any other text.
bool plainIndexOf(const VariableEntry* var, S32& index)
{
   if (!var) return false;
   switch (var->type)
   {
   case VariableEntry::TypeInternalInt:
      index = S32(var->ival);
      return true;
   case VariableEntry::TypeInternalFloat:
      if (!Compiler::floatIsPlainInt(var->fval)) return false;
      index = S32(var->fval);
      return true;
   case VariableEntry::TypeInternalString:
   {
      // Only a text of the integer's own digits ("7", not "007").
      const S32 value = S32(var->ival);
      const U32 magnitude = value < 0 ? 0u - U32(value) : U32(value);
      index = value;
      return var->textIsPlainInt &&
             var->textLength == Compiler::decimalDigits(magnitude) + (value < 0 ? 1 : 0);
   }
   default:
      return false;
   }
}

// The variable of array[index] for an integer index, as the scope remembers
// it; else its name (the array's, then the index's digits) is written as the
// current string and looked up, and the element remembered.
VariableEntry* selectElement(ScriptStringStack& text, StringTableEntry array, S32 index,
                             bool create)
{
   VariableDictionary* vars = dictionaryOf(array);
   if (vars)
      if (VariableEntry* known = vars->element(array, index)) return known;
   text.setInt(U32(index));
   text.prependText(array, U32(std::strlen(array)));
   VariableEntry* entry = selectNamed(text.getString(), text.getLength(), create);
   if (entry && vars) vars->rememberElement(array, index, entry);
   return entry;
}

// The variable named by the identifier at at + 1 (a SELECT_VAR's operand or a
// parameter name): through the slot at `at` once the run has met it, else
// selected by name and remembered in the slot.
inline VariableEntry* selectSlotted(Run& run, U32 at, bool create)
{
   const U16 slot = run.slots->slotAt(at);
   if (slot < run.localCount && run.locals[slot]) return run.locals[slot];
   if (slot < run.localCount && (run.ownFrame || run.lazyFrame))
   {
      // A local of the run's own frame, made pending in it when new; without
      // a frame yet nothing has named it, so only its slot can hold it.
      StringTableEntry name = identAt(run.code, at + 1);
      VariableEntry& storage = LocalSlots::storageOf(run.locals + slot);
      VariableEntry* entry = run.ownFrame ? run.ownFrame->slotVariable(name, create, storage)
                             : create     ? (storage.activate(name), &storage)
                                          : nullptr;
      if (!entry) warnUndefined(name);
      return run.locals[slot] = entry;
   }
   const bool global = slot != ExecPlan::None && (slot & ExecPlan::GlobalFlag);
   if (global)
      if (VariableEntry* entry = run.slots->global(slot)) return entry;
   VariableEntry* entry = selectVariable(identAt(run.code, at + 1), create);
   if (entry && global)
      run.slots->rememberGlobal(slot, entry);
   else if (entry && slot < run.localCount)
      run.locals[slot] = entry;
   return entry;
}

U32 loadInt(VariableEntry* var)
{
   if (!var) return 0;
   if (var->type == VariableEntry::TypeInternalFloat) return floatToInt(var->fval);
   return var->isBound() ? var->getIntValue() : var->ival;
}

F64 loadFloat(VariableEntry* var)
{
   return !var ? 0 : var->isBound() ? var->getFloatValue() : var->fval;
}

// The variable's text as the current string, with its plain integer when it
// is known (an integer's text is written when it is asked for).
THAUM_INTERP_INLINE void loadString(ScriptStringStack& text, VariableEntry* var)
{
   if (!var) return text.setString("");
   switch (var->type)
   {
   case VariableEntry::TypeInternalInt:
      return text.setInt(var->ival);
   case VariableEntry::TypeInternalFloat:
      return text.setFloat(var->fval);
   case VariableEntry::TypeInternalString:
      return text.setText(var->sval, var->textLength,
                          var->textIsPlainInt ? S64(S32(var->ival)) : NoPlainInt,
                          var->bufferLen >= 16);
   default:
      return text.setString(var->getStringValue());
   }
}

// The variable the current string names (SELECT_VAR_INDEXED), kept out of
// the interpreter's loop.
__attribute__((noinline)) VariableEntry* selectNamedByText(ScriptStringStack& text, bool create)
{
   return selectNamed(text.getString(), text.getLength(), create);
}

// FUSED_INDEXED_VAR's select of array[index] (index: the variable the run
// selected). An element the frame remembers is found without its name (what
// follows never reads it, see the plan); otherwise the name is built in
// place, the array's name and then the index's text. Kept out of the
// interpreter's loop, whose registers it would crowd.
__attribute__((noinline)) VariableEntry* selectIndexed(const Run& run, U32 at,
                                                       VariableEntry* index,
                                                       ScriptStringStack& text)
{
   const StringTableEntry array = identAt(run.code, at + 1);
   const bool create = U32(run.code[at + 7]) == OP_SELECT_VAR_INDEXED_CREATE;
   if (!text.canAdvance())
   {
      // The instructions' own steps, whose advance reports the overflow.
      text.setString(array);
      text.advance();
      loadString(text, index);
      text.rewind();
      return selectNamedByText(text, create);
   }
   S32 plainIndex;
   if (array && plainIndexOf(index, plainIndex))
      return selectElement(text, array, plainIndex, create);
   loadString(text, index);
   text.prependText(array ? array : "", array ? U32(std::strlen(array)) : 0);
   return selectNamed(text.getString(), text.getLength(), create);
}

// The variable's text pushed as an argument (loadString, then push).
THAUM_INTERP_INLINE void pushVariable(ScriptStringStack& text, VariableEntry* var)
{
   if (var && var->type == VariableEntry::TypeInternalInt) return text.pushInt(S32(var->ival));
   if (var && var->type == VariableEntry::TypeInternalFloat) return text.pushFloat(var->fval);
   loadString(text, var);
   text.push();
}

// Stores of numbers into internal variables; a bound variable's store goes
// through its console type. A float is narrowed to single precision as it is
// stored; its integer value is made when it is read.
void storeInt(VariableEntry* var, U32 value)
{
   if (var->isBound()) return var->setIntValue(value);
   var->ival = value;
   var->fval = F32(value);
   var->type = VariableEntry::TypeInternalInt;
}

THAUM_INTERP_INLINE void storeFloat(VariableEntry* var, F64 value)
{
   const F32 narrowed = F32(value);
   if (var->isBound()) return var->setFloatValue(narrowed);
   // A value single precision holds exactly (a loop's counter, a sum of
   // small integers) is stored as it is, so that the narrowing is not on
   // the path from one store of the variable to the next.
   if (__builtin_expect(F64(narrowed) == value, 1))
      var->fval = value;
   else
      var->fval = narrowed;
   var->type = VariableEntry::TypeInternalFloat;
}

// Whether the number may stand for its text in the variable: a local, not
// bound, and a non-negative integer, whose every reading (text, integer,
// float) is the one its text would give (a negative integer store reads as a
// float through its unsigned value). Globals keep the type they were given,
// which `export` shows (numbers unquoted).
THAUM_INTERP_INLINE bool holdsNumberForText(const VariableEntry* var, S64 value)
{
   return value >= 0 && !var->isBound() && var->name && var->name[0] != '$';
}

// The current string into the variable; a number whose text is not written
// goes into a local as the number.
THAUM_INTERP_INLINE void storeText(VariableEntry* var, ScriptStringStack& text)
{
   if (text.hasPendingText() && holdsNumberForText(var, text.getPlainInt()))
      return storeInt(var, U32(text.getPlainInt()));
   var->setStackText(text.getString(), text.getLength(), text.getPlainInt());
}

// An argument given as a number without its text, into a parameter.
void storeNumberArgument(VariableEntry* var, S32 value)
{
   if (holdsNumberForText(var, value)) return storeInt(var, U32(value));
   char number[16];
   var->setStringValue(number, Compiler::formatInt(number, value), value);
}

// --- fields --------------------------------------------------------------------------------

void copyFieldIndex(Run& run)
{
   std::snprintf(run.fieldIndex, FieldIndexSize, "%s", strings().getString());
}

const char* loadField(Run& run)
{
   if (!run.fieldObject || !run.field) return nullptr;
   return run.fieldObject->getDataField(run.field, run.fieldIndexOrNull());
}

void storeField(Run& run)
{
   if (run.fieldObject && run.field)
      run.fieldObject->setDataField(run.field, run.fieldIndexOrNull(), strings().getString());
}

// --- entering and leaving -----------------------------------------------------------------

// "Entering " / "Leaving " with the package in brackets and the namespace.
std::string traceHead(const Run& run, const char* verb)
{
   std::string line = verb;
   if (run.package) line += std::string("[") + run.package + "]";
   if (run.ns && run.ns->mName) line += std::string(run.ns->mName) + "::";
   return line + run.functionName;
}

void traceEntry(const Run& run, const char** argv, U32 count)
{
   std::string line = traceHead(run, "Entering ") + "(";
   for (U32 i = 1; i <= count; i++)
      line += std::string(i > 1 ? ", " : "") + argv[i];
   Con::printf("%.1023s)", line.c_str());
}

void traceExit(const Run& run)
{
   std::string line = traceHead(run, "Leaving ") + "() - return " + strings().getString();
   Con::printf("%.1023s", line.c_str());
}

// A frame of the run's own, whose new locals the run keeps pending in its
// slots.
THAUM_INTERP_INLINE void pushOwnFrame(Con::EvalState& state, Run& run, StringTableEntry name, Namespace* ns)
{
   if (!run.frame) run.frame = std::make_unique<VariableDictionary>();
   run.ownFrame = run.frame.get();
   state.pushKeptFrame(run.ownFrame, name, ns);
   run.pushedFrame = true;
   run.ownFrame->setPendingSlots(run.locals, run.localCount);
}

// The variable of the parameter named at at + 1, at the start of a call: a
// local slot still empty in a frame whose table holds nothing yet takes its
// slot's storage at once (what selectSlotted would find); anything else (a
// '$' name, a name given twice, no slots) is selected by name.
THAUM_INTERP_INLINE VariableEntry* parameterVariable(Run& run, U32 at)
{
   const U16 slot = run.slots->slotAt(at);
   if (slot >= run.localCount || run.locals[slot] || run.ownFrame->hashTable->count != 0)
      return selectSlotted(run, at, true);
   VariableEntry& storage = LocalSlots::storageOf(run.locals + slot);
   storage.activate(identAt(run.code, at + 1));
   return run.locals[slot] = &storage;
}

// A function call: parameters become variables of a new frame ('$' names are
// globals); execution starts after the parameter names. argInfo (or null)
// is what is known of the argument texts.
THAUM_INTERP_INLINE void enterFunction(Run& run, U32 argc, const char** argv, const ScriptArgInfo* argInfo)
{
   U32 paramCount = U32(run.code[run.ip + 5]);
   U32 count = paramCount < argc - 1 ? paramCount : argc - 1;
   Con::EvalState& state = Con::evalState();
   if (state.traceOn)
   {
      // Arguments from the string stack (argInfo) may be numbers without text.
      if (argInfo) strings().writeArgumentTexts();
      traceEntry(run, argv, count);
   }
   pushOwnFrame(state, run, run.frameName, run.ns);
   for (U32 i = 0; i < count; i++)
      if (VariableEntry* entry = parameterVariable(run, run.ip + 5 + i))
      {
         const char* text = argv[i + 1];
         if (argInfo && argInfo[i + 1].textPending())
            storeNumberArgument(entry, S32(argInfo[i + 1].plainInt));
         else if (argInfo)
            entry->setStackText(text, argInfo[i + 1].length, argInfo[i + 1].plainInt);
         else
            entry->setStringValue(text, U32(std::strlen(text)), NoPlainInt);
      }
   run.ip += 6 + paramCount;
   run.constStrings = run.block->mFunctionStrings;
   run.constStringsLen = run.block->mFunctionStringsMaxLen;
   run.constFloats = run.block->mFunctionFloats;
   run.constFloatCount = run.block->mFunctionFloatCount;
}

void enterTopLevel(Run& run, S32 frameSelector)
{
   run.constStrings = run.block->mGlobalStrings;
   run.constStringsLen = run.block->mGlobalStringsMaxLen;
   run.constFloats = run.block->mGlobalFloats;
   run.constFloatCount = run.block->mGlobalFloatCount;
   if (frameSelector < 0)
      pushOwnFrame(Con::evalState(), run, nullptr, nullptr);
   else
      run.pushedFrame = Con::pushSharedFrame(U32(frameSelector));
}

// The block becomes current, and its file the executing one.
void switchCurrentBlock(CodeBlock* block)
{
   CodeBlock::setCurrentBlock(block);
   if (block && block->mName && Con::evalState().currentFile != block->mName)
   {
      Con::evalState().currentFile = block->mName;
      Con::setVariable("$Con::Root", block->mModPath);
   }
}

// A block already current changes nothing: the executing file was set when it
// became current, and only switchCurrentBlock changes either.
THAUM_INTERP_INLINE void makeCurrent(CodeBlock* block)
{
   if (block != CodeBlock::getCurrentBlock()) switchCurrentBlock(block);
}

// Top-level code runs once: its constant tables are freed afterwards.
void freeGlobalTables(CodeBlock* block)
{
   delete[] block->mGlobalStrings;
   delete[] block->mGlobalFloats;
   block->mGlobalStrings = nullptr;
   block->mGlobalFloats = nullptr;
   block->mGlobalStringsMaxLen = 0;
   block->mGlobalFloatCount = 0;
}

// Objects still under construction when a run is abandoned were never
// registered; nothing else holds them.
THAUM_INTERP_INLINE void dropConstructions(Run& run)
{
   while (!run.building.empty())
   {
      SimObject* object = run.building.back().object;
      run.building.pop_back();
      if (object && !object->isProperlyAdded()) delete object;
   }
}

// The block and index executing in the run's own frame, for backtraces (a
// frame made later takes the run's position then).
THAUM_INTERP_INLINE void recordPosition(const Run& run, U32 at)
{
   if (VariableDictionary* frame = run.ownFrame)
   {
      frame->code = run.block;
      frame->ip = at;
   }
}

// The frames of the runs begun the short way, made in call order when
// anything uses the frame stack (Con::EvalState::syncFrames).
void makeLazyFrames()
{
   Con::EvalState& state = Con::evalState();
   state.framesPending = false;
   for (Run* lazy = gFirstLazyRun; lazy < gRuns + gRunDepth; lazy++)
   {
      Run& run = *lazy;
      if (!run.lazyFrame) continue;
      run.lazyFrame = false;
      pushOwnFrame(state, run, run.frameName, run.ns);
      recordPosition(run, run.ip);
   }
}

// A run begun without its frame.
THAUM_INTERP_INLINE void deferFrame(Con::EvalState& state, Run& run)
{
   run.lazyFrame = true;
   if (state.framesPending) return;
   state.framesPending = true;
   state.makePendingFrames = makeLazyFrames;
   gFirstLazyRun = &run;
}

// A run's frame goes: popped when it was made, else no longer pending.
THAUM_INTERP_INLINE void dropFrame(Con::EvalState& state, Run& run)
{
   if (run.lazyFrame)
   {
      run.lazyFrame = false;
      if (gFirstLazyRun == &run) state.framesPending = false;
   }
   else if (run.pushedFrame)
      state.popFrame();
}

// Objects left unregistered (an abandoned run, malformed code) are deleted;
// the frame is popped; top-level code's tables are freed.
THAUM_INTERP_INLINE void leaveRun(Con::EvalState& state, Run& run, bool finished)
{
   dropConstructions(run);
   if (!finished && run.ownsLoop)
   {
      strings().restore(run.marks.text);
      strings().setString("");
      Interpreter::intStack().setTop(run.marks.intTop);
      Interpreter::floatStack().setTop(run.marks.floatTop);
   }
   // A frame of the run's own (not one shared with a frame below) is left.
   if (state.debuggerHooks && (run.ownFrame || run.lazyFrame) && TelDebugger)
      TelDebugger->popStackFrame();
   dropFrame(state, run);
   if (!run.isFunction)
      freeGlobalTables(run.block);
   else if (state.traceOn)
      traceExit(run);
}

// Whether a run may begin; past the depth limit the whole script call is
// abandoned, with one error.
THAUM_INTERP_INLINE bool mayBegin(CodeBlock* block, const RunStart& start)
{
   const bool stackLeft =
       start.inCallerLoop || Platform::getStackRoomLeft() >= MachineStackReserve;
   if (!gAbandon && block->mCode && start.ip < block->mCodeSize && gRunDepth < MaxRunDepth &&
       stackLeft)
      return true;
   if (gAbandon)
      return false;
   if (gRunDepth >= MaxRunDepth)
   {
      Con::errorf("Script call depth limit (%u) reached calling %s; the script call is "
                  "abandoned.",
                  MaxRunDepth, nameOr(start.functionName));
      gAbandon = true;
   }
   else if (!stackLeft)
   {
      Con::errorf("Script call depth limit (the machine stack, at %u runs) reached calling %s; "
                  "the script call is abandoned.",
                  gRunDepth, nameOr(start.functionName));
      // Outside any run there is nothing to unwind (and nothing would end it).
      gAbandon = gRunDepth > 0;
   }
   return false;
}

// Begins the run of the next depth: its frame, parameters, locals and the
// block made current. Null when it may not begin.
THAUM_INTERP_INLINE Run* beginRun(CodeBlock* block, const RunStart& start)
{
   // The reference is taken first so that a block nothing else holds (fresh
   // evaluated text) is destroyed even when it does not run.
   block->incRefCount();
   if (!mayBegin(block, start))
   {
      block->decRefCount();
      return nullptr;
   }
   if (gRunDepth == 0) Interpreter::clearOverflowReport();
   Run& run = runAt(gRunDepth++);
   if (!block->mExecPlan) block->mExecPlan = new ExecPlan(*block);
   run.ownsLoop = !start.inCallerLoop;
   if (run.ownsLoop)
      run.marks = {strings().mark(), Interpreter::intStack().getTop(),
                   Interpreter::floatStack().getTop()};
   run.block = block;
   run.holdsBlock = true;
   run.code = block->mCode;
   run.ip = start.ip;
   run.functionName = nameOr(start.functionName);
   run.frameName = start.frameName;
   run.ns = start.ns;
   run.package = start.package;
   run.noCalls = start.noCalls;
   run.isFunction = start.argv != nullptr;
   run.fieldObject = nullptr;
   run.field = nullptr;
   run.fieldIndex[0] = 0;
   run.slots = block->mExecPlan;
   run.slotOf = run.slots->slotData();
   run.dispatch = run.slots->dispatchData();
   run.building.count = 0;
   run.pushedFrame = false;
   run.ownFrame = nullptr;
   run.lazyFrame = false;
   run.caller = nullptr;
   const U32 localCount = run.slots->localCount(run.isFunction ? start.ip : 0);
   VariableEntry** locals = LocalSlots::take(localCount);
   run.locals = locals ? locals : LocalSlots::none();
   run.localCount = locals ? localCount : 0;
   if (run.isFunction)
      enterFunction(run, start.argc ? start.argc : 1, start.argv, start.argInfo);
   else
      enterTopLevel(run, start.frameSelector);
   if (Con::evalState().debuggerHooks && run.ownFrame && TelDebugger)
      TelDebugger->pushStackFrame();
   run.previousBlock = CodeBlock::getCurrentBlock();
   makeCurrent(block);
   return &run;
}

// Ends the innermost run (finished, or abandoned); its result is the
// current string.
THAUM_INTERP_INLINE void endRun(Con::EvalState& state, Run& run, bool finished)
{
   leaveRun(state, run, finished);
   LocalSlots::release(run.locals, run.localCount);
   makeCurrent(run.previousBlock);
   if (!run.previousBlock) state.currentFile = nullptr;
   if (run.restoresObject)
   {
      state.thisObject = run.callerObject;
      if (run.callerObject) run.callerObject = nullptr;
      run.restoresObject = false;
   }
   if (--gRunDepth == 0)
   {
      gAbandon = false;
      strings().releaseRetired();
   }
   if (run.holdsBlock) run.block->decRefCount();
}

// --- constants ---------------------------------------------------------------------------

const char* constString(const Run& run, U32 offset)
{
   return run.constStrings && offset < run.constStringsLen ? run.constStrings + offset : "";
}

// The first run of a tagged literal: the text joins the tagged-string table
// and its slot in the constant table is overwritten with 0x01 and the id, so
// the instruction becomes a plain string push. The compiler reserves at least
// 7 bytes for a tagged text (the file reader checks that they exist), room
// for ids up to 99999; a larger id keeps the text in place and the literal
// runs untagged, with an error, rather than overwrite its neighbour.
void tagConstant(Run& run, U32 at)
{
   const U32 offset = U32(run.code[at + 1]);
   if (!run.constStrings || offset >= run.constStringsLen)
      return;
   char* text = run.constStrings + offset;
   run.code[at] = OP_PUSH_STRING_CONST;
   if (text[0] == 1)
      return;
   const U32 room = std::max<U32>(U32(std::strlen(text)) + 1, TaggedConstantMinSize);
   const U32 id = NetStringTable::addString(text);
   char tag[16];
   const S32 length = std::snprintf(tag, sizeof(tag), "\x01%u", id);
   if (U32(length) + 1 > room || offset + U32(length) + 1 > run.constStringsLen)
   {
      Con::errorf("%s: tagged string id %u does not fit its constant; it runs untagged.",
                  run.fileLine(at), id);
      return;
   }
   std::memcpy(text, tag, U32(length) + 1);
}

F64 constFloat(const Run& run, U32 index)
{
   // A table with entries is never null.
   return __builtin_expect(index < run.constFloatCount, 1) ? run.constFloats[index] : 0.0;
}

// The constant of a fused instruction, whose index the plan checked against
// the block's float table room (either table has that many entries).
inline F64 fusedConstFloat(const Run& run, CodeWord index)
{
   return run.constFloats[U32(index)];
}

// --- calls ---------------------------------------------------------------------------------

void warnWrongArgs(const Run& run, U32 at, NamespaceEntry* entry)
{
   Con::warnfWithCategory(Con::Script, "%s: %s::%s - wrong number of arguments.", run.fileLine(at),
                          nameOr(entry->mNamespace->mName), entry->mFunctionName);
   Con::warnfWithCategory(Con::Script, "%s: usage: %s", run.fileLine(at), nameOr(entry->mUsage));
}

// Hands an int or float callback result to the next instruction when it
// converts the call's text: no text is made for a result used as a number.
void handNumber(Run& run, U32 value, F64 asFloat, bool isFloat)
{
   U32 next = U32(run.code[run.ip]);
   if (next == OP_STRING_TO_INT)
      Interpreter::intStack().push(isFloat ? floatToInt(asFloat) : value);
   else if (next == OP_STRING_TO_FLOAT)
      Interpreter::floatStack().push(isFloat ? asFloat : F64(S32(value)));
   else if (next != OP_STRING_TO_NONE)
   {
      isFloat ? strings().setFloat(asFloat) : strings().setInt(value);
      return;
   }
   run.ip++;
}

// Calls a compiled function with its arguments kept out of reach of any
// script it runs: the string stack's work moves past their texts, and the
// callback gets its own copy of the argument vector, which the calls of that
// script would otherwise refill.
void callCompiled(Run& run, U32 at, NamespaceEntry* entry, U32 argc, const char** sharedArgv,
                  U32 argsEnd)
{
   if ((entry->mMinArgs && S32(argc) < entry->mMinArgs) ||
       (entry->mMaxArgs && S32(argc) > entry->mMaxArgs))
   {
      warnWrongArgs(run, at, entry);
      strings().setString("");
      return;
   }
   strings().writeArgumentTexts();
   const char* argv[ScriptStringStack::MaxArgs + 1];
   std::copy(sharedArgv, sharedArgv + argc, argv);
   SimObject* object = Con::evalState().thisObject;
   S32 count = S32(argc);
   U32 start = strings().getStart();
   strings().setStart(argsEnd);
   switch (entry->mType)
   {
   case NamespaceEntry::StringCallbackType:
   {
      const char* result = entry->cb.mStringCallbackFunc(object, count, argv);
      strings().setStart(start);
      strings().setString(result);
      return;
   }
   case NamespaceEntry::IntCallbackType:
   {
      U32 value = U32(entry->cb.mIntCallbackFunc(object, count, argv));
      strings().setStart(start);
      return handNumber(run, value, 0, false);
   }
   case NamespaceEntry::BoolCallbackType:
   {
      U32 value = entry->cb.mBoolCallbackFunc(object, count, argv) ? 1 : 0;
      strings().setStart(start);
      return handNumber(run, value, 0, false);
   }
   case NamespaceEntry::FloatCallbackType:
   {
      F64 value = entry->cb.mFloatCallbackFunc(object, count, argv);
      strings().setStart(start);
      return handNumber(run, 0, value, true);
   }
   case NamespaceEntry::VoidCallbackType:
      entry->cb.mVoidCallbackFunc(object, count, argv);
      strings().setStart(start);
      if (U32(run.code[run.ip]) != OP_STRING_TO_NONE)
         Con::warnf("%s: Call to %s in %s uses result of void function call.", run.fileLine(at),
                    argv[0], nameOr(run.functionName));
      return;
   default:
      strings().setStart(start);
      strings().setString("");
   }
}

// What a found entry does: a compiled function is called here; a script
// function's run is begun and returned, for the caller's loop to continue
// with. Null when nothing is left to run (the current string holds the
// result).
Run* callEntry(Run& run, U32 at, NamespaceEntry* entry, U32 argc, const char** argv, U32 argsEnd,
               const ScriptArgInfo* argInfo)
{
   if (run.noCalls)
   {
      strings().setString("");
      return nullptr;
   }
   if (entry->mType != NamespaceEntry::ScriptFunctionType)
   {
      callCompiled(run, at, entry, argc, argv, argsEnd);
      return nullptr;
   }
   Run* callee = nullptr;
   if (entry->mCode && entry->mFunctionOffset)
      callee = beginRun(entry->mCode, {entry->mFunctionOffset, argv[0], entry->mFunctionName,
                                       entry->mNamespace, entry->mPackage, argc, argv, argInfo,
                                       false, -1, true});
   if (!callee) strings().setString("");
   return callee;
}

void warnUnknownCommand(const Run& run, U32 at, const char* name, SimObject* object)
{
   // Nothing of it is shown while the console is quiet: skip the source line
   // look-up and the chain.
   if (run.noCalls || Con::isQuiet()) return;
   strings().writeArgumentTexts();
   Con::warnf("%s: Unknown command %s.", run.fileLine(at), name);
   if (!object) return;
   // Built on the stack: scripts that call what a class lacks print this
   // often. A chain longer than the buffer is cut.
   char chain[1024];
   size_t used = 0;
   for (Namespace* ns = object->getNamespace(); ns && used + 1 < sizeof(chain); ns = ns->mParent)
   {
      int wrote = std::snprintf(chain + used, sizeof(chain) - used, "%s%s", used ? " -> " : "",
                                nameOr(ns->mName));
      used = wrote < 0 ? sizeof(chain) : used + size_t(wrote);
   }
   if (!used) chain[0] = 0;
   Con::warnf("  Object %s(%d) %s", nameOr(object->getName()), S32(object->getId()), chain);
}

// The function a call site remembers, while lookups have not gone stale
// since (a function declared or a package activated or deactivated makes
// every site look again).
THAUM_INTERP_INLINE NamespaceEntry* rememberedFunction(Run& run, U32 at)
{
   const FunctionCallSite* site = run.slots->functionCallSite(run.slotOf[at]);
   return site && site->sequence == Namespace::lookupSequence() ? site->entry : nullptr;
}

// The function a function call (namespace and name in its operands) runs:
// looked up when the call site does not remember it.
NamespaceEntry* resolveCall(Run& run, U32 at)
{
   if (NamespaceEntry* entry = rememberedFunction(run, at)) return entry;
   StringTableEntry name = identAt(run.code, at + 1);
   StringTableEntry nsName = identAt(run.code, at + 2);
   NamespaceEntry* entry = Namespace::find(nsName)->lookup(name);
   if (!entry)
   {
      Con::warnf("%s: Unable to find function %s%s%s", run.fileLine(at), nameOr(nsName),
                 nsName ? "::" : "", name);
      return nullptr;
   }
   if (FunctionCallSite* site = run.slots->functionCallSite(run.slotOf[at]))
      *site = {Namespace::lookupSequence(), entry};
   return entry;
}

// Whether a text whose plain integer is plainInt names an object by id: a
// non-negative plain integer is an id (the reading Sim::findObject would make
// of its text); a negative one is looked for by its text.
bool namesId(S64 plainInt)
{
   return plainInt != NoPlainInt && plainInt >= 0;
}

// The object the current string names.
SimObject* findObjectNamed(ScriptStringStack& text)
{
   const S64 plainInt = text.getPlainInt();
   return namesId(plainInt) ? Sim::findObject(U32(plainInt)) : Sim::findObject(text.getString());
}

// The object a method is called on, first looked for by id in what the call
// site found last.
SimObject* findTarget(const char* text, S64 plainInt, MethodCallSite* site)
{
   const bool byId = namesId(plainInt);
   const U32 id = U32(plainInt);
   if (byId && site && site->object && site->id == id && site->object->getId() == id &&
       site->object->isProperlyAdded())
      return site->object;
   strings().writeArgumentTexts();
   SimObject* object = byId ? Sim::findObject(id) : Sim::findObject(text);
   if (byId && site && object)
   {
      site->id = id;
      site->object = object;
   }
   return object;
}

// The function of that name for the object's namespace (null without one).
NamespaceEntry* findMethod(SimObject* object, StringTableEntry name, MethodCallSite* site)
{
   Namespace* ns = object->getNamespace();
   if (!ns) return nullptr;
   if (site && site->ns == ns && site->sequence == Namespace::lookupSequence()) return site->entry;
   NamespaceEntry* entry = ns->lookup(name);
   if (site)
   {
      site->ns = ns;
      site->sequence = Namespace::lookupSequence();
      site->entry = entry;
   }
   return entry;
}

// A method call: the object named by argv[1] is current while its namespace's
// function runs; the caller's current object is restored afterwards (unless
// the call deleted it), by the callee's run when one was begun.
Run* callMethod(Run& run, U32 at, U32 argc, const char** argv, U32 argsEnd,
                const ScriptArgInfo* argInfo)
{
   StringTableEntry name = identAt(run.code, at + 1);
   MethodCallSite* site = run.slots->methodCallSite(at);
   SimObject* object = argc > 1 ? findTarget(argv[1], argInfo[1].plainInt, site) : nullptr;
   if (!object)
   {
      if (!Con::isQuiet())
      {
         strings().writeArgumentTexts();
         Con::warnf("%s: Unable to find object: '%s' attempting to call function '%s'",
                    run.fileLine(at), argc > 1 ? argv[1] : "", name);
      }
      strings().setString("");
      return nullptr;
   }
   Con::EvalState& state = Con::evalState();
   SimObjectPtr<SimObject> saved = state.thisObject;
   state.thisObject = object;
   NamespaceEntry* entry = findMethod(object, name, site);
   Run* callee = nullptr;
   if (!entry)
   {
      warnUnknownCommand(run, at, name, object);
      strings().setString("");
   }
   else
      callee = callEntry(run, at, entry, argc, argv, argsEnd, argInfo);
   if (!callee)
      state.thisObject = saved;
   else
   {
      callee->callerObject = saved;
      callee->restoresObject = true;
   }
   return callee;
}

// CALL_UNRESOLVED and CALL: the instruction at `at`, run.ip already past it.
// Answers the run of a script function to continue with, or null.
Run* startCall(Run& run, U32 at)
{
   StringTableEntry name = identAt(run.code, at + 1);
   U32 kind = U32(run.code[at + 3]);
   NamespaceEntry* entry = nullptr;
   U32 argc, argsEnd;
   const char** argv;
   if (kind == FunctionCall && !(entry = resolveCall(run, at)))
   {
      strings().getArgcArgv(name, argc, argv, argsEnd);
      strings().setString("");
      return nullptr;
   }
   recordPosition(run, at);
   strings().getArgcArgv(name, argc, argv, argsEnd, true);
   const ScriptArgInfo* argInfo = strings().getArgInfo();
   if (kind == MethodCall) return callMethod(run, at, argc, argv, argsEnd, argInfo);
   if (kind != FunctionCall)
      entry = run.ns && run.ns->mParent ? run.ns->mParent->lookup(name) : nullptr;
   if (!entry)
   {
      warnUnknownCommand(run, at, name, nullptr);
      strings().setString("");
      return nullptr;
   }
   return callEntry(run, at, entry, argc, argv, argsEnd, argInfo);
}

// --- the short way of a call from script to script --------------------------------------
//
// A script function called from script whose parameters are plain (each its
// own slot, execPlan.h) begins in the caller's loop without the generic
// steps: its arguments are read where they lie on the string stack, bound
// straight into its parameters' slots (numbers as numbers), and its frame is
// made only when something needs it. Anything else (a trace, a compiled
// function, a method whose object or function the call site does not
// remember, the depth limit) takes the generic way of startCall.

// Whether the entry is a script function with plain parameters, its code
// planned (remembered in the entry, which forgets it when it changes).
bool isPlainFunction(NamespaceEntry* entry)
{
   const CodeBlock* block = entry->mCode;
   entry->mPlainCall = entry->mType == NamespaceEntry::ScriptFunctionType && block &&
                       block->mExecPlan && entry->mFunctionOffset &&
                       entry->mFunctionOffset < block->mCodeSize &&
                       block->mExecPlan->plainParameters(entry->mFunctionOffset);
   return entry->mPlainCall;
}

// Whether a call of the entry may take the short way.
THAUM_INTERP_INLINE bool takesShortCall(const Con::EvalState& state, const Run& caller,
                                        NamespaceEntry* entry)
{
   return (entry->mPlainCall || isPlainFunction(entry)) && !caller.noCalls && !gAbandon &&
          gRunDepth < MaxRunDepth && !state.traceOn && !state.debuggerHooks;
}

// A fresh parameter's storage takes a number argument given without its
// text: a non-negative one stands for its text (holdsNumberForText).
THAUM_INTERP_INLINE void bindNumber(VariableEntry& storage, StringTableEntry name, S32 value)
{
   if (value >= 0) return storage.activateInt(name, U32(value));
   storage.activate(name);
   storeNumberArgument(&storage, value);
}

// Parameter i of a plain function takes argument i of the frame.
THAUM_INTERP_INLINE void bindParameters(Run& run, U32 firstOperand, ScriptStringStack& text,
                                        const ScriptStringStack::ArgumentFrame& args)
{
   const U32 paramCount = U32(run.code[firstOperand + 5]);
   const U32 count = paramCount < args.count ? paramCount : args.count;
   for (U32 i = 0; i < count; i++)
   {
      VariableEntry& storage = LocalSlots::storageOf(run.locals + i);
      run.locals[i] = &storage;
      StringTableEntry name = identAt(run.code, firstOperand + 6 + i);
      const ScriptArgInfo& info = text.argumentInfo(args.first + i);
      if (info.textPending())
         bindNumber(storage, name, S32(info.plainInt));
      else
      {
         storage.activate(name);
         storage.setStackText(text.argumentText(args.first + i), info.length, info.plainInt);
      }
   }
}

// Begins the call of a plain script function (takesShortCall) from the
// caller's call instruction at `at`, its parameters still to be bound; null,
// with nothing changed, when the function's locals find no room.
THAUM_INTERP_INLINE Run* enterShortCall(Con::EvalState& state, Run& caller, U32 at,
                                        NamespaceEntry* entry)
{
   CodeBlock* block = entry->mCode;
   ExecPlan* plan = block->mExecPlan;
   const U32 firstOperand = entry->mFunctionOffset;
   const U32 localCount = plan->functionLocalCount(firstOperand);
   VariableEntry** locals = LocalSlots::take(localCount);
   if (!locals) return nullptr;
   caller.ip = at + 4;
   const bool holdsBlock = block != caller.block;
   if (holdsBlock) block->incRefCount();
   // The caller is the innermost run: the callee's depth is the count of
   // runs.
   Run& run = runAt(gRunDepth++);
   run.block = block;
   run.holdsBlock = holdsBlock;
   run.code = block->mCode;
   run.ip = firstOperand + 6 + U32(run.code[firstOperand + 5]);
   run.functionName = identAt(caller.code, at + 1);
   run.frameName = entry->mFunctionName;
   run.ns = entry->mNamespace;
   run.package = entry->mPackage;
   run.noCalls = false;
   run.isFunction = true;
   run.ownsLoop = false;
   run.constStrings = block->mFunctionStrings;
   run.constStringsLen = block->mFunctionStringsMaxLen;
   run.constFloats = block->mFunctionFloats;
   run.constFloatCount = block->mFunctionFloatCount;
   run.fieldObject = nullptr;
   run.field = nullptr;
   run.fieldIndex[0] = 0;
   run.slots = plan;
   run.slotOf = plan->slotData();
   run.dispatch = plan->dispatchData();
   run.locals = locals;
   run.localCount = localCount;
   run.building.count = 0;
   run.pushedFrame = false;
   run.ownFrame = nullptr;
   run.caller = &caller;
   deferFrame(state, run);
   run.previousBlock = CodeBlock::getCurrentBlock();
   makeCurrent(block);
   return &run;
}

// Begins the call of a plain script function with the arguments of the open
// frame, which it closes (enterShortCall).
THAUM_INTERP_INLINE Run* beginShortCall(Con::EvalState& state, Run& caller, U32 at,
                                        NamespaceEntry* entry, ScriptStringStack& text,
                                        const ScriptStringStack::ArgumentFrame& args)
{
   Run* run = enterShortCall(state, caller, at, entry);
   if (!run) return nullptr;
   bindParameters(*run, entry->mFunctionOffset, text, args);
   text.dropArguments();
   return run;
}

// The function a method call runs when its site remembers both the object
// its first argument names and the function found for it (findTarget,
// findMethod); null when either may have changed.
THAUM_INTERP_INLINE NamespaceEntry* rememberedMethod(Run& run, U32 at, U32 argCount,
                                                     S64 plainInt, SimObject*& object)
{
   MethodCallSite* site = run.slots->methodCallSite(at);
   if (!site || !argCount || !site->object || !site->entry) return nullptr;
   object = site->object;
   if (!namesId(plainInt) || site->id != U32(plainInt) || object->getId() != site->id ||
       !object->isProperlyAdded() || site->ns != object->getNamespace() ||
       site->sequence != Namespace::lookupSequence())
      return nullptr;
   return site->entry;
}

// The function the call at `at` runs when its site remembers it, for a call
// whose first argument's plain integer is firstPlainInt (a method's object,
// set in `object`); null for a parent call or when it may have changed.
THAUM_INTERP_INLINE NamespaceEntry* rememberedCall(Run& run, U32 at, U32 argCount,
                                                   S64 firstPlainInt, SimObject*& object)
{
   const U32 kind = U32(run.code[at + 3]);
   if (kind == ParentCall) return nullptr;
   return kind == FunctionCall ? rememberedFunction(run, at)
                               : rememberedMethod(run, at, argCount, firstPlainInt, object);
}

// A method's object is current while its run lasts; the caller's current
// object comes back when the run ends (the callee's safe pointer is null
// between runs).
THAUM_INTERP_INLINE void enterMethod(Con::EvalState& state, Run& callee, SimObject* object)
{
   if (state.thisObject) callee.callerObject = state.thisObject;
   callee.restoresObject = true;
   state.thisObject = object;
}

// The call at `at` the short way, when it may take it: the callee's run, or
// null (nothing changed) for the generic way.
THAUM_INTERP_INLINE Run* shortCall(Con::EvalState& state, Run& run, U32 at,
                                   ScriptStringStack& text)
{
   ScriptStringStack::ArgumentFrame args;
   if (!text.peekArguments(args)) return nullptr;
   SimObject* object = nullptr;
   NamespaceEntry* entry = rememberedCall(
       run, at, args.count, args.count ? text.argumentInfo(args.first).plainInt : NoPlainInt, object);
   if (!entry || !takesShortCall(state, run, entry)) return nullptr;
   Run* callee = beginShortCall(state, run, at, entry, text, args);
   if (callee && object) enterMethod(state, *callee, object);
   return callee;
}

// The call at `at` whose `count` arguments are the plain integers `values`,
// which have no frame on the string stack yet: begun the short way when the
// call site remembers its function (binding each number as the frame would
// hold it), else null with nothing changed.
THAUM_INTERP_INLINE Run* numbersCall(Con::EvalState& state, Run& caller, U32 at,
                                     const S32* values, U32 count)
{
   SimObject* object = nullptr;
   NamespaceEntry* entry = rememberedCall(caller, at, count, values[0], object);
   if (!entry || !takesShortCall(state, caller, entry)) return nullptr;
   Run* run = enterShortCall(state, caller, at, entry);
   if (!run) return nullptr;
   const U32 firstOperand = entry->mFunctionOffset;
   const U32 paramCount = U32(run->code[firstOperand + 5]);
   for (U32 i = 0; i < count && i < paramCount; i++)
   {
      VariableEntry& storage = LocalSlots::storageOf(run->locals + i);
      run->locals[i] = &storage;
      bindNumber(storage, identAt(run->code, firstOperand + 6 + i), values[i]);
   }
   if (object) enterMethod(state, *run, object);
   return run;
}

// numbersCall with one argument, the number value: only a plain integer
// (which the frame would hold as the number).
THAUM_INTERP_INLINE Run* numberCall(Con::EvalState& state, Run& caller, U32 at, F64 value)
{
   if (!Compiler::floatIsPlainInt(value)) return nullptr;
   const S32 number = S32(value);
   return numbersCall(state, caller, at, &number, 1);
}

// The plain integer a variable is pushed as when it is an argument (its
// text unwritten, pushVariable); false when it is pushed as a text.
THAUM_INTERP_INLINE bool argumentNumber(const VariableEntry* var, S32& number)
{
   if (var && var->type == VariableEntry::TypeInternalInt)
      number = S32(var->ival);
   else if (var && var->type == VariableEntry::TypeInternalFloat &&
            Compiler::floatIsPlainInt(var->fval))
      number = S32(var->fval);
   else
      return false;
   return true;
}

// --- object creation ---------------------------------------------------------------------

void creationError(const Run& run, U32 at, const char* format, const char* name)
{
   char text[512];
   std::snprintf(text, sizeof(text), format, name);
   Con::errorf("%s: %s", run.fileLine(at), text);
}

// The existing datablock of that name; `refused` when it is of another class.
SimObject* findDataBlock(const char* className, const char* objectName, bool& refused)
{
   refused = false;
   if (!objectName[0] || !Sim::getDataBlockGroup()) return nullptr;
   SimObject* found = Sim::getDataBlockGroup()->findObject(StringTable::insert(objectName));
   if (found && strcasecmp(found->getClassName(), className) != 0)
   {
      Con::errorf("Cannot re-declare data block %s with a different class.", objectName);
      refused = true;
      return nullptr;
   }
   return found;
}

// What object creation asks of a class's instances: whether they are
// simulation objects and datablocks. Every instance a class representation
// makes is of that one class, so the answers are worked out from the first
// instance and kept by representation (a small table; a representation
// that meets another in its entry is worked out again).
struct ClassFacts
{
   const AbstractClassRep* rep = nullptr;
   bool simObject = false;
   bool dataBlock = false;
};

const ClassFacts& factsOf(const AbstractClassRep* rep, ConsoleObject* instance)
{
   static ClassFacts known[64];
   ClassFacts& facts = known[(uintptr_t(rep) >> 4) % 64];
   if (facts.rep != rep)
      facts = {rep, dynamic_cast<SimObject*>(instance) != nullptr,
               dynamic_cast<SimDataBlock*>(instance) != nullptr};
   return facts;
}

// The class representation of that name. Scripts make many objects of one
// class in a row: the last one found is tried first (representations live
// for the process).
AbstractClassRep* classNamed(const char* className)
{
   thread_local AbstractClassRep* last = nullptr;
   if (last && std::strcmp(last->getClassName(), className) == 0) return last;
   AbstractClassRep* rep = AbstractClassRep::findClassRep(className);
   if (rep) last = rep;
   return rep;
}

SimObject* instantiate(const Run& run, U32 at, const char* className, bool isDataBlock,
                       bool& madeDataBlock)
{
   AbstractClassRep* rep = classNamed(className);
   ConsoleObject* made = rep ? rep->createInstance() : nullptr;
   if (!made)
   {
      creationError(run, at, "Unable to instantiate non-conobject class %s.", className);
      return nullptr;
   }
   const ClassFacts& facts = factsOf(rep, made);
   madeDataBlock = facts.dataBlock;
   if (isDataBlock && !facts.dataBlock)
   {
      creationError(run, at, "Unable to instantiate non-datablock class %s.", className);
      delete made;
      return nullptr;
   }
   SimObject* object = facts.simObject ? static_cast<SimObject*>(made) : nullptr;
   if (!object)
   {
      creationError(run, at, "Unable to instantiate non-SimObject class %s.", className);
      delete made;
      return nullptr;
   }
   if (isDataBlock) static_cast<SimDataBlock*>(object)->assignId();
   return object;
}

// Parent fields, name and constructor arguments of a new object; false when
// the constructor arguments are refused (the object is then deleted).
bool prepareObject(const Run& run, U32 at, SimObject* object, StringTableEntry parentName, U32 argc,
                   const char** argv, bool isDataBlock)
{
   if (parentName && parentName[0])
   {
      if (SimObject* parent = Sim::findObject(parentName))
         object->assignFieldsFrom(parent);
      else
         Con::errorf("%s: Unable to find parent object %s for %s.", run.fileLine(at), parentName,
                     argv[1]);
   }
   if (argv[2][0]) object->assignName(argv[2]);
   if (!object->processConstructorArgs(S32(argc) - 3, argv + 3))
   {
      delete object;
      return false;
   }
   if (!isDataBlock)
   {
      object->setModStaticFields(true);
      object->setModDynamicFields(true);
   }
   return true;
}

// NEW_OBJECT (parent, datablock flag, fail index); the string stack holds
// class name, object name and the constructor arguments.
void newObject(Run& run, U32 at)
{
   StringTableEntry parentName = identAt(run.code, at + 1);
   bool isDataBlock = run.code[at + 2] != 0;
   U32 failIp = U32(run.code[at + 3]);
   run.ip = at + 4;
   U32 argc, argsEnd;
   const char** argv;
   strings().getArgcArgv(nullptr, argc, argv, argsEnd);
   if (run.noCalls || argc < 3)
   {
      run.ip = failIp;
      return;
   }
   bool refused = false;
   SimObject* object = isDataBlock ? findDataBlock(argv[1], argv[2], refused) : nullptr;
   // Whether the object is a datablock: asked of one found, told by its
   // class for one made.
   bool dataBlock = object && dynamic_cast<SimDataBlock*>(object);
   if (!object && !refused)
   {
      object = instantiate(run, at, argv[1], isDataBlock, dataBlock);
      if (object && !prepareObject(run, at, object, parentName, argc, argv, isDataBlock))
         object = nullptr;
   }
   if (!object)
      run.ip = failIp;
   else
      run.building.push_back({object, failIp, dataBlock});
}

SimGroup* instantGroup()
{
   SimGroup* group = nullptr;
   const char* name = Con::evalState().globalVars.getVariable(Con::internName("$instantGroup"));
   if (name[0] && Sim::findObject(name, group)) return group;
   return Sim::getRootGroup();
}

// Files a registered object: a root object without a group in the instant
// group, a child in the group (or set) whose id is on the int stack.
void fileObject(SimObject* object, bool isRoot)
{
   SimGroup* root = Sim::getRootGroup();
   if (isRoot)
   {
      if (!object->getGroup() && root) instantGroup()->addObject(object);
      Interpreter::intStack().top() = object->getId();
      return;
   }
   SimObject* container = Sim::findObject(Interpreter::intStack().top());
   if (SimGroup* group = dynamic_cast<SimGroup*>(container))
      group->addObject(object);
   else if (root)
   {
      root->addObject(object);
      if (SimSet* set = dynamic_cast<SimSet*>(container)) set->addObject(object);
   }
   Interpreter::intStack().push(object->getId());
}

// A failed registration leaves an unregistered object for its creator to
// delete. An object that its own onAdd (or anything that runs) deleted
// counts as failed too: the safe pointer, cleared when the object goes,
// tells after a registration that answered true.
bool registerAndPreload(const Run& run, U32 at, SimObject* object)
{
   if (!object->isProperlyAdded() && !object->registerObject())
   {
      Con::warnf("%s: Register object failed for object %s of class %s.", run.fileLine(at),
                 nameOr(object->getName()), object->getClassName());
      delete object;
      return false;
   }
   return true;
}

bool preloadDataBlock(const Run& run, U32 at, SimObject* object, bool isDataBlock)
{
   if (!isDataBlock) return true;
   SimDataBlock* dataBlock = static_cast<SimDataBlock*>(object);
   char error[256] = {};
   if (!dataBlock->preload(false, error))
   {
      Con::errorf("%s: preload failed for %s: %s.", run.fileLine(at), nameOr(object->getName()),
                  error);
      object->deleteObject();
      return false;
   }
   return true;
}

// REGISTER_OBJECT (root flag).
void registerObject(Run& run, U32 at)
{
   bool isRoot = run.code[at + 1] != 0;
   run.ip = at + 2;
   if (run.building.empty()) return;
   SimObjectPtr<SimObject> object = run.building.back().object;
   U32 failIp = run.building.back().failIp;
   const bool dataBlock = run.building.back().dataBlock;
   run.building.pop_back();
   if (!object || !registerAndPreload(run, at, object) || !object ||
       !preloadDataBlock(run, at, object, dataBlock))
   {
      run.ip = failIp;
      return;
   }
   fileObject(object, isRoot);
}

// CLOSE_OBJECT (keep flag): the object is complete; a child's id is popped.
void closeObject(Run& run, U32 at)
{
   if (!run.code[at + 1]) Interpreter::intStack().pop();
   run.ip = at + 2;
}

// --- declarations --------------------------------------------------------------------------

// DECLARE_FUNCTION: registers the function (unless no-calls) and skips its body.
void declareFunction(Run& run, U32 at)
{
   StringTableEntry name = identAt(run.code, at + 1);
   StringTableEntry nsName = identAt(run.code, at + 2);
   StringTableEntry package = identAt(run.code, at + 3);
   bool hasBody = run.code[at + 4] != 0;
   if (!run.noCalls && name)
      Con::addScriptFunction(Namespace::find(nsName, package), name, run.block,
                             hasBody ? at + 1 : 0);
   run.ip = U32(run.code[at + 5]);
}
} // namespace

// --- the run loop ---------------------------------------------------------------------------

namespace
{
// Two-operand operations: the left operand is the one popped first.
bool compareFloats(U32 op, F64 left, F64 right)
{
   switch (op)
   {
   case OP_FLOAT_EQ:
      return left == right;
   case OP_FLOAT_GT:
      return left > right;
   case OP_FLOAT_GE:
      return left >= right;
   case OP_FLOAT_LT:
      return left < right;
   case OP_FLOAT_LE:
      return left <= right;
   default:
      return left != right;
   }
}

// Shifts count modulo 32; modulo by zero gives 0 instead of a trap.
U32 intOperation(U32 op, U32 left, U32 right)
{
   switch (op)
   {
   case OP_INT_XOR:
      return left ^ right;
   case OP_INT_MOD:
      return right ? left % right : 0;
   case OP_INT_AND:
      return left & right;
   case OP_INT_OR:
      return left | right;
   case OP_INT_SHR:
      return left >> (right & 31);
   case OP_INT_SHL:
      return left << (right & 31);
   case OP_LOGICAL_AND:
      return left && right;
   default:
      return left || right;
   }
}

F64 floatOperation(U32 op, F64 left, F64 right)
{
   switch (op)
   {
   case OP_FLOAT_ADD:
      return left + right;
   case OP_FLOAT_SUB:
      return left - right;
   case OP_FLOAT_MUL:
      return left * right;
   default:
      return left / right;
   }
}

// var op= right (loadFloat, the operation, storeFloat; nothing without a
// variable): a variable that already holds an internal float (a counter, a
// sum) is read and written without the checks of a change of type.
THAUM_INTERP_INLINE void updateFloat(VariableEntry* var, U32 op, F64 right)
{
   if (!var) return;
   if (var->type != VariableEntry::TypeInternalFloat)
      return storeFloat(var, floatOperation(op, loadFloat(var), right));
   const F64 result = floatOperation(op, var->fval, right);
   const F32 narrowed = F32(result);
   if (__builtin_expect(F64(narrowed) == result, 1))
      var->fval = result;
   else
      var->fval = narrowed;
}

// var op= right for a variable that holds an internal float (updateFloat's
// common case, the caller having checked the type); answers the value stored.
THAUM_INTERP_INLINE F64 updateInternalFloat(VariableEntry* var, U32 op, F64 right)
{
   const F64 result = floatOperation(op, var->fval, right);
   const F32 narrowed = F32(result);
   const F64 stored = __builtin_expect(F64(narrowed) == result, 1) ? result : F64(narrowed);
   var->fval = stored;
   return stored;
}

// The loop's steps, as functions so that a build without optimisation does
// not give each use of them its own room on the machine stack.

// The handler of the instruction at ip, which becomes `at`; ip moves past
// the opcode.
inline U32 fetch(const U8* dispatch, U32& ip, U32& at)
{
   at = ip;
   return dispatch[ip++];
}

// After a jump's opcode: its target when taken, else the next instruction.
inline U32 jumpTarget(const CodeWord* code, U32 ip, bool taken)
{
   return taken ? U32(code[ip]) : ip + 1;
}

// The local a run has already met at the instruction at `at`, or null: any
// slot number reads within the run's slots, null past its count
// (localSlots.h).
inline VariableEntry* cachedLocal(const U16* slotOf, VariableEntry* const* locals, U32 at)
{
   return locals[slotOf[at]];
}

// cachedLocal when that local holds an internal float (a counter, a sum),
// else null.
THAUM_INTERP_INLINE VariableEntry* cachedFloatLocal(const U16* slotOf, VariableEntry* const* locals,
                                                    U32 at)
{
   VariableEntry* var = locals[slotOf[at]];
   return __builtin_expect(var && var->type == VariableEntry::TypeInternalFloat, 1) ? var : nullptr;
}

// Whether a function's result, the number value, may skip its text: the
// run returns to a caller in the same loop whose next instruction converts
// the result's text to a float, which would give value again (a plain
// integer's text reads back as itself; any other number's text is a rounded
// form, so it takes the text's way). No trace waits to print the text.
// `exact` says the value is a plain integer's (its text reads back as it).
THAUM_INTERP_INLINE bool handsFloatResult(const Con::EvalState& state, const Run& run, F64 value,
                                          bool exact = false)
{
   const Run* caller = run.caller;
   return U32(caller->code[caller->ip]) == OP_STRING_TO_FLOAT && !state.traceOn &&
          (exact || Compiler::floatIsPlainInt(value));
}

// A variable's result handed on as a number (handsFloatResult) when its
// text needs no parsing: an internal integer, or a text known as a plain
// integer, reads back as that integer; an internal float is checked.
THAUM_INTERP_INLINE bool handsVariableResult(const Con::EvalState& state, const Run& run,
                                             const VariableEntry* var, F64& value)
{
   if (!var) return false;
   const bool plainInt = var->type == VariableEntry::TypeInternalInt ||
                         (var->type == VariableEntry::TypeInternalString && var->textIsPlainInt);
   if (plainInt)
      value = F64(S32(var->ival));
   else if (var->type == VariableEntry::TypeInternalFloat)
      value = var->fval;
   else
      return false;
   return handsFloatResult(state, run, value, plainInt);
}

// Runs `base` from its ip to RETURN (or an opcode outside the set), and the
// runs of the script functions it calls, which begin and end in this loop
// (run->caller is the run to continue when one returns). Answers false when
// the script call is abandoned, after ending every run it began.
//
// Each opcode, and each fused run of instructions (execPlan.h), has its own
// handler, reached through a table of label addresses by the plan's dispatch
// byte of the code index (one indirect jump per handler, each predicted
// apart). The code index, the selected variable and the tops of the value
// stacks stay in locals; the run's code, plan arrays and local slots are read
// through the run where they are used, since every value the handlers carry
// from one to the next costs moves at each dispatch. Helpers that work on the
// run get the index in run->ip and hand it back there. A call abandoned deeper
// down stops this loop after the instruction that called out, and at every
// jump, so a loop cannot outlive it.
//
// Built without optimisation, every check site of the undefined-behaviour
// sanitizer takes its own room in this function's frame, and the loop nests
// once per run the engine begins: its pointer checks are left out so that
// such nesting stays cheap in a sanitized build. The address sanitizer
// still checks every access.
//
// The loop jumps to each handler from the end of the previous one; GCC would
// otherwise merge those jumps into one shared jump.
#if defined(__GNUC__) && !defined(__clang__)
#define THAUM_SEPARATE_DISPATCH __attribute__((optimize("no-gcse", "no-crossjumping")))
#else
#define THAUM_SEPARATE_DISPATCH
#endif
THAUM_SEPARATE_DISPATCH
__attribute__((no_sanitize("alignment", "null", "pointer-overflow"))) bool runCode(Run& base)
{
#define THAUM_OPCODE_LABEL(name, layout) &&op_##name,
#define THAUM_FUSED_LABEL(name) &&fused_##name,
   static void* const kHandlers[] = {THAUM_OPCODE_LIST(THAUM_OPCODE_LABEL)
                                         THAUM_FUSED_LIST(THAUM_FUSED_LABEL)};
#undef THAUM_FUSED_LABEL
#undef THAUM_OPCODE_LABEL
   static_assert(sizeof(kHandlers) / sizeof(kHandlers[0]) == HANDLER_COUNT);

   HeldStack<U32> ints(Interpreter::intStack());
   HeldStack<F64> floats(Interpreter::floatStack());
   ScriptStringStack& text = strings();
   Con::EvalState& state = Con::evalState();
   Run* run = &base;
   VariableEntry* var;
   U32 ip, at;
   F64 returned; // a result handed to the caller as a number (return_float)
   // The run's position in the loop's locals, no variable selected.
#define LOAD_RUN() (ip = run->ip, var = nullptr)
   LOAD_RUN();

#define NEXT() goto* kHandlers[fetch(run->dispatch, ip, at)]
   // Around anything that may use the value stacks or run script.
#define PUBLISH() (ints.publish(), floats.publish())
#define ADOPT() (ints.adopt(), floats.adopt())
#define ADOPT_UNLESS_ABANDONED()                                                                   \
   do                                                                                              \
   {                                                                                               \
      if (gAbandon)                                                                                \
         goto abandoned;                                                                           \
      ADOPT();                                                                                     \
   } while (0)
   // A helper that works on the run and may run script.
#define CALL_OUT(helper)                                                                           \
   do                                                                                              \
   {                                                                                               \
      run->ip = ip;                                                                                \
      PUBLISH();                                                                                   \
      helper(*run, at);                                                                            \
      ip = run->ip;                                                                                \
      ADOPT_UNLESS_ABANDONED();                                                                    \
   } while (0)
#define JUMP_IF(condition)                                                                         \
   do                                                                                              \
   {                                                                                               \
      ip = jumpTarget(run->code, ip, condition);                                                   \
      if (gAbandon)                                                                                \
         goto abandoned;                                                                           \
      NEXT();                                                                                      \
   } while (0)
#define FLOAT_COMPARISON(name)                                                                     \
   op_##name:                                                                                      \
   {                                                                                               \
      const F64 left = floats.pop();                                                               \
      ints.push(compareFloats(OP_##name, left, floats.pop()) ? 1 : 0);                             \
      NEXT();                                                                                      \
   }
#define INT_OPERATION(name)                                                                        \
   op_##name:                                                                                      \
   {                                                                                               \
      const U32 left = ints.pop();                                                                 \
      ints.push(intOperation(OP_##name, left, ints.pop()));                                        \
      NEXT();                                                                                      \
   }
#define FLOAT_OPERATION(name)                                                                      \
   op_##name:                                                                                      \
   {                                                                                               \
      const F64 left = floats.pop();                                                               \
      floats.push(floatOperation(OP_##name, left, floats.pop()));                                  \
      NEXT();                                                                                      \
   }
   // The SELECT_VAR or SELECT_VAR_CREATE at `at` (or at `at` + offset),
   // as its opcode says.
#define SELECT_VARIABLE_AT(offset)                                                                 \
   do                                                                                              \
   {                                                                                               \
      var = cachedLocal(run->slotOf, run->locals, at + (offset));                               \
      if (!var)                                                                                    \
      {                                                                                            \
         PUBLISH();                                                                                \
         var = selectSlotted(*run, at + (offset),                                                  \
                             U32(run->code[at + (offset)]) == OP_SELECT_VAR_CREATE);               \
         ADOPT();                                                                                  \
      }                                                                                            \
   } while (0)
#define SELECT_VARIABLE() SELECT_VARIABLE_AT(0)
   // The selected variable at `at` + offset op= right (updateFloat): at once
   // when it is a local the run has met holding an internal float.
#define UPDATE_VARIABLE_AT(offset, op, right)                                                      \
   do                                                                                              \
   {                                                                                               \
      var = cachedFloatLocal(run->slotOf, run->locals, at + (offset));                             \
      if (__builtin_expect(var != nullptr, 1))                                                     \
         updateInternalFloat(var, op, right);                                                      \
      else                                                                                         \
      {                                                                                            \
         SELECT_VARIABLE_AT(offset);                                                               \
         updateFloat(var, op, right);                                                              \
      }                                                                                            \
   } while (0)
   // A function's float result: to the caller's float stack when that is
   // where its text would go, else as the text.
#define RETURN_FLOAT(value)                                                                        \
   do                                                                                              \
   {                                                                                               \
      if (run != &base && handsFloatResult(state, *run, value))                                   \
      {                                                                                            \
         returned = value;                                                                         \
         goto return_float;                                                                        \
      }                                                                                            \
      text.setFloat(value);                                                                        \
      goto op_RETURN;                                                                              \
   } while (0)
   // PUSH_FLOAT_CONST c; SELECT_VAR v; LOAD_VAR_FLOAT: v, and c as pushed.
#define LOAD_VARIABLE_AND_CONSTANT(value, constant)                                                \
   SELECT_VARIABLE_AT(2);                                                                          \
   const F64 value = loadFloat(var);                                                               \
   const F64 constant = fusedConstFloat(*run, run->code[at + 1])
#define CONSTANT_OPERATION(name)                                                                   \
   fused_CONST_##name:                                                                             \
   {                                                                                               \
      LOAD_VARIABLE_AND_CONSTANT(value, constant);                                                 \
      floats.push(floatOperation(OP_##name, value, constant));                                     \
      ip = at + 6;                                                                                 \
      NEXT();                                                                                      \
   }
#define CONSTANT_UPDATE(name)                                                                      \
   fused_CONST_UPDATE_##name:                                                                      \
   {                                                                                               \
      const F64 constant = fusedConstFloat(*run, run->code[at + 1]);                               \
      UPDATE_VARIABLE_AT(2, OP_FLOAT_##name, constant);                                            \
      ip = at + 8;                                                                                 \
      NEXT();                                                                                      \
   }
#define CONSTANT_COMPARISON_JUMP(name)                                                             \
   fused_CONST_##name##_JUMP_ZERO:                                                                 \
   {                                                                                               \
      LOAD_VARIABLE_AND_CONSTANT(value, constant);                                                 \
      ip = at + 7;                                                                                 \
      JUMP_IF(!compareFloats(OP_FLOAT_##name, value, constant));                                   \
   }                                                                                               \
   fused_CONST_##name##_JUMP_NONZERO:                                                              \
   {                                                                                               \
      LOAD_VARIABLE_AND_CONSTANT(value, constant);                                                 \
      ip = at + 7;                                                                                 \
      JUMP_IF(compareFloats(OP_FLOAT_##name, value, constant));                                    \
   }
   // a and b loaded and compared; the left operand is b (popped first).
#define COMPARE_VARIABLES(name)                                                                    \
   SELECT_VARIABLE();                                                                              \
   const F64 right = loadFloat(var);                                                               \
   SELECT_VARIABLE_AT(3);                                                                          \
   const bool holds = compareFloats(OP_FLOAT_##name, loadFloat(var), right);                       \
   ip = at + 8
#define VARIABLES_COMPARISON_JUMP(name)                                                            \
   fused_VARS_##name##_JUMP_ZERO:                                                                  \
   {                                                                                               \
      COMPARE_VARIABLES(name);                                                                     \
      JUMP_IF(!holds);                                                                             \
   }                                                                                               \
   fused_VARS_##name##_JUMP_NONZERO:                                                               \
   {                                                                                               \
      COMPARE_VARIABLES(name);                                                                     \
      JUMP_IF(holds);                                                                              \
   }
#define FLOAT_COMPARISON_JUMP(name)                                                                \
   fused_##name##_JUMP_ZERO:                                                                       \
   {                                                                                               \
      const F64 left = floats.pop();                                                               \
      const bool holds = compareFloats(OP_##name, left, floats.pop());                             \
      ip = at + 2;                                                                                 \
      JUMP_IF(!holds);                                                                             \
   }                                                                                               \
   fused_##name##_JUMP_NONZERO:                                                                    \
   {                                                                                               \
      const F64 left = floats.pop();                                                               \
      const bool holds = compareFloats(OP_##name, left, floats.pop());                             \
      ip = at + 2;                                                                                 \
      JUMP_IF(holds);                                                                              \
   }
   // b op= a, with a's value read before b is selected.
#define VARIABLES_UPDATE(name)                                                                     \
   fused_VARS_UPDATE_##name:                                                                       \
   {                                                                                               \
      SELECT_VARIABLE();                                                                           \
      const F64 right = loadFloat(var);                                                            \
      UPDATE_VARIABLE_AT(3, OP_FLOAT_##name, right);                                               \
      ip = at + 9;                                                                                 \
      NEXT();                                                                                      \
   }
   // A loop's step (v += c, or v -= c with the sign -, from a CONST_UPDATE
   // run; `down` names the handler of the second), then its test from at + 8,
   // whose jump (back into the loop) is taken while it holds. v - c is v + -c
   // exactly (signed zeros and NaNs alike), so the step is one addition.
#define LOOP_STEP(sign)                                                                            \
   {                                                                                               \
      const F64 step = fusedConstFloat(*run, run->code[at + 1]);                                   \
      UPDATE_VARIABLE_AT(2, OP_FLOAT_ADD, sign step);                                              \
   }
#define STEP_VARIABLES_COMPARISON_JUMP(name, down, sign)                                           \
   fused_STEP_VARS_##name##_JUMP##down:                                                            \
   {                                                                                               \
      LOOP_STEP(sign);                                                                             \
      SELECT_VARIABLE_AT(8);                                                                       \
      const F64 right = loadFloat(var);                                                            \
      SELECT_VARIABLE_AT(11);                                                                      \
      const bool holds = compareFloats(OP_FLOAT_##name, loadFloat(var), right);                    \
      ip = at + 16;                                                                                \
      JUMP_IF(holds);                                                                              \
   }
   // The same, the stepped variable being the test's left operand: found
   // once (selecting the other cannot remove it), unless the step found none.
#define STEP_SAME_COMPARISON_JUMP(name, down, sign)                                                \
   fused_STEP_SAME_##name##_JUMP##down:                                                            \
   {                                                                                               \
      const F64 step = fusedConstFloat(*run, run->code[at + 1]);                                   \
      const F64 signedStep = sign step;                                                            \
      VariableEntry* const counter = cachedFloatLocal(run->slotOf, run->locals, at + 2);           \
      VariableEntry* const limit = cachedLocal(run->slotOf, run->locals, at + 8);                  \
      if (__builtin_expect(counter && limit && !limit->isBound(), 1))                              \
      {                                                                                            \
         const F64 left = updateInternalFloat(counter, OP_FLOAT_ADD, signedStep);                  \
         var = counter;                                                                            \
         ip = at + 16;                                                                             \
         JUMP_IF(compareFloats(OP_FLOAT_##name, left, limit->fval));                               \
      }                                                                                            \
      UPDATE_VARIABLE_AT(2, OP_FLOAT_ADD, signedStep);                                             \
      VariableEntry* const stepped = var;                                                          \
      SELECT_VARIABLE_AT(8);                                                                       \
      const F64 right = loadFloat(var);                                                            \
      var = stepped;                                                                               \
      if (!var)                                                                                    \
         SELECT_VARIABLE_AT(11);                                                                   \
      const bool holds = compareFloats(OP_FLOAT_##name, loadFloat(var), right);                    \
      ip = at + 16;                                                                                \
      JUMP_IF(holds);                                                                              \
   }
#define STEP_CONSTANT_COMPARISON_JUMP(name, down, sign)                                            \
   fused_STEP_CONST_##name##_JUMP##down:                                                           \
   {                                                                                               \
      LOOP_STEP(sign);                                                                             \
      SELECT_VARIABLE_AT(10);                                                                      \
      const bool holds = compareFloats(OP_FLOAT_##name, loadFloat(var),                            \
                                       fusedConstFloat(*run, run->code[at + 9]));                  \
      ip = at + 15;                                                                                \
      JUMP_IF(holds);                                                                              \
   }
#define UPDATE_FLOAT(name)                                                                         \
   fused_UPDATE_##name:                                                                            \
   {                                                                                               \
      SELECT_VARIABLE();                                                                              \
      const F64 right = floats.pop();                                                              \
      const F64 result = floatOperation(OP_##name, loadFloat(var), right);                         \
      if (var) storeFloat(var, result);                                                       \
      ip = at + 6;                                                                                 \
      NEXT();                                                                                      \
   }

   NEXT();

op_DECLARE_FUNCTION:
   CALL_OUT(declareFunction);
   NEXT();
op_NEW_OBJECT:
   CALL_OUT(newObject);
   NEXT();
op_REGISTER_OBJECT:
   CALL_OUT(registerObject);
   NEXT();
op_CLOSE_OBJECT:
   CALL_OUT(closeObject);
   NEXT();
op_JUMP_FLOAT_ZERO:
   JUMP_IF(floats.pop() == 0);
op_JUMP_INT_ZERO:
   JUMP_IF(ints.pop() == 0);
op_JUMP_FLOAT_NONZERO:
   JUMP_IF(floats.pop() != 0);
op_JUMP_INT_NONZERO:
   JUMP_IF(ints.pop() != 0);
op_JUMP_ZERO_KEEP:
{
   // The 0 stays as the result when jumping; a non-zero value is dropped.
   const bool jump = ints.top() == 0;
   if (!jump) ints.pop();
   JUMP_IF(jump);
}
op_JUMP_NONZERO_KEEP:
{
   const bool jump = ints.top() != 0;
   if (!jump) ints.pop();
   JUMP_IF(jump);
}
op_JUMP:
   JUMP_IF(true);
op_RETURN:
op_INVALID:
   // This run ends; the caller's loop continues after its call.
   PUBLISH();
   if (run == &base) return true;
   {
      Run* caller = run->caller;
      endRun(state, *run, true);
      run = caller;
   }
   ADOPT();
   LOAD_RUN();
   run->fieldObject = nullptr;
   NEXT();
return_float:
   // The result goes to the caller's float stack and its conversion is
   // skipped (handsFloatResult); the current string is left empty.
   PUBLISH();
   {
      Run* caller = run->caller;
      text.clearCurrent();
      endRun(state, *run, true);
      run = caller;
   }
   ADOPT();
   LOAD_RUN();
   run->fieldObject = nullptr;
   floats.push(returned);
   ip++;
   NEXT();
   FLOAT_COMPARISON(FLOAT_EQ)
   FLOAT_COMPARISON(FLOAT_GT)
   FLOAT_COMPARISON(FLOAT_GE)
   FLOAT_COMPARISON(FLOAT_LT)
   FLOAT_COMPARISON(FLOAT_LE)
   FLOAT_COMPARISON(FLOAT_NE)
   INT_OPERATION(INT_XOR)
   INT_OPERATION(INT_MOD)
   INT_OPERATION(INT_AND)
   INT_OPERATION(INT_OR)
   INT_OPERATION(INT_SHR)
   INT_OPERATION(INT_SHL)
   INT_OPERATION(LOGICAL_AND)
   INT_OPERATION(LOGICAL_OR)
op_INT_NOT:
   ints.top() = ints.top() == 0;
   NEXT();
op_FLOAT_NOT:
   ints.push(floats.pop() == 0 ? 1 : 0);
   NEXT();
op_INT_COMPLEMENT:
   ints.top() = ~ints.top();
   NEXT();
   FLOAT_OPERATION(FLOAT_ADD)
   FLOAT_OPERATION(FLOAT_SUB)
   FLOAT_OPERATION(FLOAT_MUL)
   FLOAT_OPERATION(FLOAT_DIV)
op_FLOAT_NEG:
   floats.top() = -floats.top();
   NEXT();
op_SELECT_VAR:
op_SELECT_VAR_CREATE:
   SELECT_VARIABLE();
   ip++;
   NEXT();
op_SELECT_VAR_INDEXED:
   PUBLISH();
   var = selectNamedByText(text, false);
   ADOPT();
   NEXT();
op_SELECT_VAR_INDEXED_CREATE:
   PUBLISH();
   var = selectNamedByText(text, true);
   ADOPT();
   NEXT();
op_LOAD_VAR_INT:
   ints.push(loadInt(var));
   NEXT();
op_LOAD_VAR_FLOAT:
   floats.push(loadFloat(var));
   NEXT();
op_LOAD_VAR_STRING:
   loadString(text, var);
   NEXT();
op_STORE_VAR_INT:
   if (var) storeInt(var, ints.top());
   NEXT();
op_STORE_VAR_FLOAT:
   if (var) storeFloat(var, floats.top());
   NEXT();
op_STORE_VAR_STRING:
   if (var) storeText(var, text);
   NEXT();
op_SELECT_OBJECT:
   run->fieldObject = findObjectNamed(text);
   NEXT();
op_SELECT_NEW_OBJECT:
   run->fieldObject = run->building.empty() ? nullptr : run->building.back().object;
   NEXT();
op_SELECT_FIELD:
   run->field = identAt(run->code, ip++);
   run->fieldIndex[0] = 0;
   NEXT();
op_SELECT_FIELD_INDEX:
   copyFieldIndex(*run);
   NEXT();
op_LOAD_FIELD_INT:
{
   PUBLISH();
   const char* value = loadField(*run);
   ADOPT_UNLESS_ABANDONED();
   ints.push(value ? readInt(value) : 0);
   NEXT();
}
op_LOAD_FIELD_FLOAT:
{
   PUBLISH();
   const char* value = loadField(*run);
   ADOPT_UNLESS_ABANDONED();
   floats.push(value ? readFloat(value) : 0);
   NEXT();
}
op_LOAD_FIELD_STRING:
{
   PUBLISH();
   const char* value = loadField(*run);
   ADOPT_UNLESS_ABANDONED();
   text.setString(value);
   NEXT();
}
op_STORE_FIELD_INT:
   text.setInt(ints.top());
   PUBLISH();
   storeField(*run);
   ADOPT_UNLESS_ABANDONED();
   NEXT();
op_STORE_FIELD_FLOAT:
   text.setFloat(floats.top());
   PUBLISH();
   storeField(*run);
   ADOPT_UNLESS_ABANDONED();
   NEXT();
op_STORE_FIELD_STRING:
   PUBLISH();
   storeField(*run);
   ADOPT_UNLESS_ABANDONED();
   NEXT();
op_STRING_TO_INT:
   ints.push(text.getPlainInt() != NoPlainInt ? U32(text.getPlainInt())
                                              : readInt(text.getString()));
   NEXT();
op_STRING_TO_FLOAT:
   floats.push(text.getPlainInt() != NoPlainInt ? F64(text.getPlainInt())
                                                : readFloat(text.getString()));
   NEXT();
op_STRING_TO_NONE:
   NEXT();
op_FLOAT_TO_INT:
   ints.push(floatToInt(floats.pop()));
   NEXT();
op_FLOAT_TO_STRING:
   text.setFloat(floats.pop());
   NEXT();
op_FLOAT_TO_NONE:
   floats.pop();
   NEXT();
op_INT_TO_FLOAT:
   floats.push(F64(ints.pop()));
   NEXT();
op_INT_TO_STRING:
   text.setInt(ints.pop());
   NEXT();
op_INT_TO_NONE:
   ints.pop();
   NEXT();
op_PUSH_INT_CONST:
   ints.push(U32(run->code[ip++]));
   NEXT();
op_PUSH_FLOAT_CONST:
   floats.push(constFloat(*run, U32(run->code[ip++])));
   NEXT();
op_PUSH_TAG_CONST:
   tagConstant(*run, at);
   run->dispatch[at] = U8(run->code[at]);
   text.setString(constString(*run, U32(run->code[ip++])));
   NEXT();
op_PUSH_STRING_CONST:
   text.setString(constString(*run, U32(run->code[ip++])));
   NEXT();
op_PUSH_IDENT_CONST:
   text.setString(identAt(run->code, ip++));
   NEXT();
op_CALL_UNRESOLVED:
op_CALL:
   if (Run* callee = shortCall(state, *run, at, text))
   {
      run = callee;
      LOAD_RUN();
      NEXT();
   }
{
   run->ip = at + 4;
   PUBLISH();
   Run* callee = startCall(*run, at);
   ADOPT_UNLESS_ABANDONED();
   if (callee)
   {
      callee->caller = run;
      run = callee;
   }
   else
      run->fieldObject = nullptr;
   LOAD_RUN();
   NEXT();
}
op_STRING_ADVANCE:
   text.advance();
   NEXT();
op_STRING_ADVANCE_CHAR:
   text.advanceChar(char(run->code[ip++]));
   NEXT();
op_STRING_ADVANCE_UNDERSCORE:
   text.advanceChar('_');
   NEXT();
op_STRING_ADVANCE_NUL:
   text.advanceChar(0);
   NEXT();
op_STRING_REWIND:
   text.rewind();
   NEXT();
op_STRING_REWIND_TERMINATE:
   text.rewindTerminate();
   NEXT();
op_STRING_COMPARE:
   ints.push(text.compare() ? 1 : 0);
   NEXT();
op_PUSH_ARG:
   text.push();
   NEXT();
op_PUSH_ARG_FRAME:
   text.pushFrame();
   NEXT();
op_DEBUG_BREAK:
{
   // The debugger stops here first (it may run script); then the
   // instruction the breakpoint replaced runs in its place.
   U32 line, saved;
   run->block->findBreakLine(at, line, saved);
   recordPosition(*run, at);
   if (line && TelDebugger)
   {
      run->ip = at;
      PUBLISH();
      TelDebugger->executionStopped(run->block, line);
      ADOPT_UNLESS_ABANDONED();
   }
   if (saved == OP_DEBUG_BREAK) goto op_RETURN;
   goto* kHandlers[saved < OP_COUNT ? saved : U32(OP_INVALID)];
}

fused_INDEXED_VAR:
   SELECT_VARIABLE_AT(3);
   PUBLISH();
   var = selectIndexed(*run, at, var, text);
   ADOPT();
   ip = at + 8;
   NEXT();
fused_LOAD_VAR_INT:
   SELECT_VARIABLE();
   ints.push(loadInt(var));
   ip = at + 3;
   NEXT();
fused_LOAD_VAR_FLOAT:
   SELECT_VARIABLE();
   floats.push(loadFloat(var));
   ip = at + 3;
   NEXT();
fused_LOAD_VAR_STRING:
   SELECT_VARIABLE();
   loadString(text, var);
   ip = at + 3;
   NEXT();
fused_ASSIGN_INT:
   SELECT_VARIABLE();
   if (var) storeInt(var, ints.top());
   ints.pop();
   ip = at + 4;
   NEXT();
fused_ASSIGN_FLOAT:
   SELECT_VARIABLE();
   if (var) storeFloat(var, floats.top());
   floats.pop();
   ip = at + 4;
   NEXT();
fused_ASSIGN_STRING:
   SELECT_VARIABLE();
   if (var) storeText(var, text);
   ip = at + 4;
   NEXT();
   UPDATE_FLOAT(FLOAT_ADD)
   UPDATE_FLOAT(FLOAT_SUB)
   UPDATE_FLOAT(FLOAT_MUL)
   UPDATE_FLOAT(FLOAT_DIV)
   FLOAT_COMPARISON_JUMP(FLOAT_EQ)
   FLOAT_COMPARISON_JUMP(FLOAT_GT)
   FLOAT_COMPARISON_JUMP(FLOAT_GE)
   FLOAT_COMPARISON_JUMP(FLOAT_LT)
   FLOAT_COMPARISON_JUMP(FLOAT_LE)
   FLOAT_COMPARISON_JUMP(FLOAT_NE)
   VARIABLES_COMPARISON_JUMP(EQ)
   VARIABLES_COMPARISON_JUMP(GT)
   VARIABLES_COMPARISON_JUMP(GE)
   VARIABLES_COMPARISON_JUMP(LT)
   VARIABLES_COMPARISON_JUMP(LE)
   VARIABLES_COMPARISON_JUMP(NE)
   CONSTANT_OPERATION(FLOAT_ADD)
   CONSTANT_OPERATION(FLOAT_SUB)
   CONSTANT_OPERATION(FLOAT_MUL)
   CONSTANT_OPERATION(FLOAT_DIV)
   CONSTANT_UPDATE(ADD)
   CONSTANT_UPDATE(SUB)
   CONSTANT_UPDATE(MUL)
   CONSTANT_UPDATE(DIV)
   CONSTANT_COMPARISON_JUMP(EQ)
   CONSTANT_COMPARISON_JUMP(GT)
   CONSTANT_COMPARISON_JUMP(GE)
   CONSTANT_COMPARISON_JUMP(LT)
   CONSTANT_COMPARISON_JUMP(LE)
   CONSTANT_COMPARISON_JUMP(NE)
fused_FLOAT_ARG:
   text.pushFloat(floats.pop());
   ip = at + 2;
   NEXT();
fused_INT_ARG:
   text.pushInt(S32(ints.pop()));
   ip = at + 2;
   NEXT();
fused_VAR_ARG:
   SELECT_VARIABLE();
   pushVariable(text, var);
   ip = at + 4;
   NEXT();
   // The call after an argument's run: its index becomes `at`.
fused_FLOAT_ARG_CALL:
   text.pushFloat(floats.pop());
   at += 2;
   goto op_CALL;
fused_INT_ARG_CALL:
   text.pushInt(S32(ints.pop()));
   at += 2;
   goto op_CALL;
fused_VAR_ARG_CALL:
   SELECT_VARIABLE();
   pushVariable(text, var);
   at += 4;
   goto op_CALL;
fused_FLOAT_RETURN:
{
   const F64 result = floats.pop();
   RETURN_FLOAT(result);
}
fused_VAR_RETURN:
{
   SELECT_VARIABLE();
   F64 result;
   if (run != &base && handsVariableResult(state, *run, var, result))
   {
      returned = result;
      goto return_float;
   }
   loadString(text, var);
   goto op_RETURN;
}
   // v op c (the operation read from the code), then pushed as an argument,
   // also before its call, or returned.
   // An argument frame, then its first argument's run from the next index.
fused_FRAME_VAR_ARG:
   at++;
   if (run->dispatch[at + 4] == FUSED_VAR_ARG_CALL)
   {
      // Two variables and the call (`%object.method(%value)`, `f(%a, %b)`),
      // whose frame is made only when the call does not begin at once with
      // the numbers (numbersCall).
      SELECT_VARIABLE();
      VariableEntry* const first = var;
      SELECT_VARIABLE_AT(4);
      S32 numbers[2];
      if (argumentNumber(first, numbers[0]) && argumentNumber(var, numbers[1]))
         if (Run* callee = numbersCall(state, *run, at + 8, numbers, 2))
         {
            run = callee;
            LOAD_RUN();
            NEXT();
         }
      text.pushFrame();
      pushVariable(text, first);
      pushVariable(text, var);
      at += 8;
      goto op_CALL;
   }
   text.pushFrame();
   goto fused_VAR_ARG;
fused_FRAME_VAR_ARG_CALL:
   text.pushFrame();
   at++;
   goto fused_VAR_ARG_CALL;
fused_FRAME_CONST_ARG:
   text.pushFrame();
   at++;
   goto fused_CONST_ARG;
fused_FRAME_CONST_ARG_CALL:
   // The one argument of a call, whose frame is made only when the call
   // does not begin at once with the number (numberCall).
   at++;
{
   LOAD_VARIABLE_AND_CONSTANT(value, constant);
   const F64 argument = floatOperation(U32(run->code[at + 5]), value, constant);
   at += 8;
   if (Run* callee = numberCall(state, *run, at, argument))
   {
      run = callee;
      LOAD_RUN();
      NEXT();
   }
   text.pushFrame();
   text.pushFloat(argument);
   goto op_CALL;
}
fused_CONST_ARG:
{
   LOAD_VARIABLE_AND_CONSTANT(value, constant);
   text.pushFloat(floatOperation(U32(run->code[at + 5]), value, constant));
   ip = at + 8;
   NEXT();
}
fused_CONST_ARG_CALL:
{
   LOAD_VARIABLE_AND_CONSTANT(value, constant);
   text.pushFloat(floatOperation(U32(run->code[at + 5]), value, constant));
   at += 8;
   goto op_CALL;
}
fused_CONST_RETURN:
{
   LOAD_VARIABLE_AND_CONSTANT(value, constant);
   const F64 result = floatOperation(U32(run->code[at + 5]), value, constant);
   RETURN_FLOAT(result);
}
fused_OPERATION_RETURN:
{
   const F64 left = floats.pop();
   const F64 result = floatOperation(U32(run->code[at]), left, floats.pop());
   RETURN_FLOAT(result);
}
   VARIABLES_UPDATE(ADD)
   VARIABLES_UPDATE(SUB)
   VARIABLES_UPDATE(MUL)
   VARIABLES_UPDATE(DIV)
   STEP_VARIABLES_COMPARISON_JUMP(EQ, , +)
   STEP_VARIABLES_COMPARISON_JUMP(GT, , +)
   STEP_VARIABLES_COMPARISON_JUMP(GE, , +)
   STEP_VARIABLES_COMPARISON_JUMP(LT, , +)
   STEP_VARIABLES_COMPARISON_JUMP(LE, , +)
   STEP_VARIABLES_COMPARISON_JUMP(NE, , +)
   STEP_SAME_COMPARISON_JUMP(EQ, , +)
   STEP_SAME_COMPARISON_JUMP(GT, , +)
   STEP_SAME_COMPARISON_JUMP(GE, , +)
   STEP_SAME_COMPARISON_JUMP(LT, , +)
   STEP_SAME_COMPARISON_JUMP(LE, , +)
   STEP_SAME_COMPARISON_JUMP(NE, , +)
   STEP_CONSTANT_COMPARISON_JUMP(EQ, , +)
   STEP_CONSTANT_COMPARISON_JUMP(GT, , +)
   STEP_CONSTANT_COMPARISON_JUMP(GE, , +)
   STEP_CONSTANT_COMPARISON_JUMP(LT, , +)
   STEP_CONSTANT_COMPARISON_JUMP(LE, , +)
   STEP_CONSTANT_COMPARISON_JUMP(NE, , +)
   STEP_VARIABLES_COMPARISON_JUMP(EQ, _DOWN, -)
   STEP_VARIABLES_COMPARISON_JUMP(GT, _DOWN, -)
   STEP_VARIABLES_COMPARISON_JUMP(GE, _DOWN, -)
   STEP_VARIABLES_COMPARISON_JUMP(LT, _DOWN, -)
   STEP_VARIABLES_COMPARISON_JUMP(LE, _DOWN, -)
   STEP_VARIABLES_COMPARISON_JUMP(NE, _DOWN, -)
   STEP_CONSTANT_COMPARISON_JUMP(EQ, _DOWN, -)
   STEP_CONSTANT_COMPARISON_JUMP(GT, _DOWN, -)
   STEP_CONSTANT_COMPARISON_JUMP(GE, _DOWN, -)
   STEP_CONSTANT_COMPARISON_JUMP(LT, _DOWN, -)
   STEP_CONSTANT_COMPARISON_JUMP(LE, _DOWN, -)
   STEP_CONSTANT_COMPARISON_JUMP(NE, _DOWN, -)
   STEP_SAME_COMPARISON_JUMP(EQ, _DOWN, -)
   STEP_SAME_COMPARISON_JUMP(GT, _DOWN, -)
   STEP_SAME_COMPARISON_JUMP(GE, _DOWN, -)
   STEP_SAME_COMPARISON_JUMP(LT, _DOWN, -)
   STEP_SAME_COMPARISON_JUMP(LE, _DOWN, -)
   STEP_SAME_COMPARISON_JUMP(NE, _DOWN, -)

abandoned:
   while (run != &base)
   {
      Run* caller = run->caller;
      endRun(state, *run, false);
      run = caller;
   }
   return false;

#undef LOAD_RUN
#undef STEP_CONSTANT_COMPARISON_JUMP
#undef STEP_VARIABLES_COMPARISON_JUMP
#undef STEP_SAME_COMPARISON_JUMP
#undef LOOP_STEP
#undef VARIABLES_UPDATE
#undef UPDATE_FLOAT
#undef FLOAT_COMPARISON_JUMP
#undef VARIABLES_COMPARISON_JUMP
#undef COMPARE_VARIABLES
#undef CONSTANT_COMPARISON_JUMP
#undef CONSTANT_UPDATE
#undef CONSTANT_OPERATION
#undef LOAD_VARIABLE_AND_CONSTANT
#undef RETURN_FLOAT
#undef SELECT_VARIABLE
#undef SELECT_VARIABLE_AT
#undef FLOAT_OPERATION
#undef INT_OPERATION
#undef FLOAT_COMPARISON
#undef JUMP_IF
#undef CALL_OUT
#undef ADOPT_UNLESS_ABANDONED
#undef ADOPT
#undef PUBLISH
#undef NEXT
}

// A run in a loop of its own (an engine call, evaluated text, a call from a
// compiled function); its result is the current string.
const char* runBlock(CodeBlock* block, const RunStart& start)
{
   Run* run = beginRun(block, start);
   if (!run) return "";
   const bool finished = runCode(*run);
   endRun(Con::evalState(), *run, finished);
   return strings().getString();
}
} // namespace

const char* CodeBlock::exec(U32 ip, const char* functionName, Namespace* thisNamespace, U32 argc,
                            const char** argv, bool noCalls, StringTableEntry packageName,
                            S32 frameSelector)
{
   StringTableEntry frameName = argv ? StringTable::insert(nameOr(functionName)) : nullptr;
   return runBlock(this, {ip, functionName, frameName, thisNamespace, packageName, argc, argv,
                          nullptr, noCalls, frameSelector, false});
}

const char* CodeBlock::execFunction(U32 ip, const char* functionName, StringTableEntry frameName,
                                    Namespace* thisNamespace, U32 argc, const char** argv,
                                    StringTableEntry packageName, const ScriptArgInfo* argInfo)
{
   return runBlock(this, {ip, functionName, frameName, thisNamespace, packageName, argc, argv,
                          argInfo, false, -1, false});
}
