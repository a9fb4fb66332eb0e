// The interpreter: CodeBlock::exec runs word code from a code index, either
// the top-level code of a block or the body of one script function.
//
// Three value stacks (interpreterStack.h) are shared by every nested run;
// compiled callbacks may re-enter scripts. Calls go through namespaces to
// script functions (a nested exec) or to the five compiled callback kinds.
//
// Limits that turn faults into errors: script calls nest at most
// MaxRunDepth deep (deeper calls abandon the whole script call, back to the
// engine's entry, with one console error); the value stacks are bounded;
// a store with no current variable does nothing; field-index text is cut to
// its 256-byte buffer; integer modulo by zero gives 0.
#include "console/codeBlock.h"

#include "console/consoleInternal.h"
#include "console/interpreterStack.h"
#include "console/sim.h"
#include "console/simDataBlock.h"
#include "console/simObject.h"
#include "console/simSet.h"
#include "core/stringTable.h"
#include "sim/netStringTable.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

using namespace Compiler;

namespace
{
// Nested runs (script calls, evaluated text, scripts called from compiled
// functions) are limited so that runaway recursion ends with an error before
// it exhausts the machine stack.
constexpr U32 MaxRunDepth = 512;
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
};

// The locals of one exec run.
struct Run
{
   CodeBlock* block;
   CodeWord* code;
   U32 ip;
   const char* functionName;
   Namespace* ns;
   StringTableEntry package;
   bool noCalls;
   char* constStrings = nullptr;
   U32 constStringsLen = 0;
   const F64* constFloats = nullptr;
   U32 constFloatCount = 0;
   VariableEntry* var = nullptr;
   SimObject* fieldObject = nullptr;
   StringTableEntry field = nullptr;
   char fieldIndex[FieldIndexSize] = {};
   std::vector<Construction> building;
   bool pushedFrame = false;

   Run(CodeBlock* b, U32 start, const char* function, Namespace* n, StringTableEntry pkg, bool off)
       : block(b), code(b->mCode), ip(start), functionName(function), ns(n), package(pkg),
         noCalls(off)
   {
   }
   const char* fileLine(U32 at) const { return block->getFileLine(at); }
   const char* fieldIndexOrNull() const { return fieldIndex[0] ? fieldIndex : nullptr; }
};

// --- variables -------------------------------------------------------------------------

void warnUndefined(const char* name)
{
   if (Con::getBoolVariable("$Con::warnUndefinedVariables"))
      Con::warnfWithCategory(Con::Script, "Variable referenced before assignment: %s", name);
}

// The variable of that name ('$' global, else of the top frame), created when
// asked; null when it does not exist or a local is named outside a function.
VariableEntry* selectVariable(StringTableEntry name, bool create)
{
   VariableDictionary* vars = name[0] == '$' ? &Con::evalState().globalVars : Con::topFrameVars();
   if (!vars)
   {
      if (create)
         Con::warnfWithCategory(Con::Script,
                                "Accessing local variable in global scope... failed: %s", name);
      else
         warnUndefined(name);
      return nullptr;
   }
   VariableEntry* entry = create ? vars->add(name) : vars->lookup(name);
   if (!entry) warnUndefined(name);
   return entry;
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

// A function call: parameters become variables of a new frame ('$' names are
// globals); execution starts after the parameter names.
void enterFunction(Run& run, U32 argc, const char** argv)
{
   U32 paramCount = U32(run.code[run.ip + 5]);
   U32 count = paramCount < argc - 1 ? paramCount : argc - 1;
   if (Con::evalState().traceOn) traceEntry(run, argv, count);
   Con::pushFrame(StringTable::insert(run.functionName), run.ns);
   run.pushedFrame = true;
   for (U32 i = 0; i < count; i++)
      if (VariableEntry* entry = selectVariable(identAt(run.code, run.ip + 6 + i), true))
         Con::setVariableStringValue(entry, argv[i + 1]);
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
   {
      Con::pushFrame(nullptr, nullptr);
      run.pushedFrame = true;
   }
   else
      run.pushedFrame = Con::pushSharedFrame(U32(frameSelector));
}

void makeCurrent(CodeBlock* block)
{
   CodeBlock::setCurrentBlock(block);
   if (block && block->mName && Con::evalState().currentFile != block->mName)
   {
      Con::evalState().currentFile = block->mName;
      Con::setVariable("$Con::Root", block->mModPath);
   }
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
void dropConstructions(Run& run)
{
   for (Construction& c : run.building)
   {
      SimObject* object = c.object;
      c.object = nullptr;
      if (object && !object->isProperlyAdded()) delete object;
   }
   run.building.clear();
}

// The block and index executing in the top frame, for backtraces.
void recordPosition(const Run& run, U32 at)
{
   if (VariableDictionary* frame = Con::topFrameVars())
   {
      frame->code = run.block;
      frame->ip = at;
   }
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
   return run.constFloats && index < run.constFloatCount ? run.constFloats[index] : 0.0;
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
// script it runs: the string stack's work moves past them during the call.
void callCompiled(Run& run, U32 at, NamespaceEntry* entry, U32 argc, const char** argv, U32 argsEnd)
{
   if ((entry->mMinArgs && S32(argc) < entry->mMinArgs) ||
       (entry->mMaxArgs && S32(argc) > entry->mMaxArgs))
   {
      warnWrongArgs(run, at, entry);
      strings().setString("");
      return;
   }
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

void callEntry(Run& run, U32 at, NamespaceEntry* entry, U32 argc, const char** argv, U32 argsEnd)
{
   if (run.noCalls) return strings().setString("");
   if (entry->mType != NamespaceEntry::ScriptFunctionType)
      return callCompiled(run, at, entry, argc, argv, argsEnd);
   if (!entry->mCode || !entry->mFunctionOffset) return strings().setString("");
   strings().setString(entry->mCode->exec(entry->mFunctionOffset, argv[0], entry->mNamespace, argc,
                                          argv, false, entry->mPackage, -1));
}

void warnUnknownCommand(const Run& run, U32 at, const char* name, SimObject* object)
{
   if (run.noCalls) return;
   Con::warnf("%s: Unknown command %s.", run.fileLine(at), name);
   if (!object) return;
   std::string chain;
   for (Namespace* ns = object->getNamespace(); ns; ns = ns->mParent)
      chain += std::string(chain.empty() ? "" : " -> ") + nameOr(ns->mName);
   Con::warnf("  Object %s(%d) %s", nameOr(object->getName()), S32(object->getId()), chain.c_str());
}

NamespaceEntry* resolveCall(Run& run, U32 at)
{
   StringTableEntry name = identAt(run.code, at + 1);
   Namespace* ns = Namespace::find(identAt(run.code, at + 2));
   NamespaceEntry* entry = ns->lookup(name);
   if (!entry)
   {
      StringTableEntry nsName = identAt(run.code, at + 2);
      Con::warnf("%s: Unable to find function %s%s%s", run.fileLine(at), nameOr(nsName),
                 nsName ? "::" : "", name);
      return nullptr;
   }
   run.code[at] = OP_CALL;
   run.code[at + 2] = reinterpret_cast<CodeWord>(entry);
   return entry;
}

// CALL_UNRESOLVED and CALL: the instruction at `at`, run.ip already past it.
void doCall(Run& run, U32 at)
{
   StringTableEntry name = identAt(run.code, at + 1);
   U32 kind = U32(run.code[at + 3]);
   NamespaceEntry* entry = nullptr;
   if (U32(run.code[at]) == OP_CALL_UNRESOLVED && !(entry = resolveCall(run, at)))
   {
      U32 argc, argsEnd;
      const char** argv;
      strings().getArgcArgv(name, argc, argv, argsEnd);
      return strings().setString("");
   }
   recordPosition(run, at);
   U32 argc, argsEnd;
   const char** argv;
   strings().getArgcArgv(name, argc, argv, argsEnd);
   SimObjectPtr<SimObject> saved = Con::evalState().thisObject;
   SimObject* object = nullptr;
   if (kind == FunctionCall)
      entry = reinterpret_cast<NamespaceEntry*>(run.code[at + 2]);
   else if (kind == MethodCall)
   {
      object = argc > 1 ? Sim::findObject(argv[1]) : nullptr;
      if (!object)
      {
         Con::warnf("%s: Unable to find object: '%s' attempting to call function '%s'",
                    run.fileLine(at), argc > 1 ? argv[1] : "", name);
         return strings().setString("");
      }
      Con::evalState().thisObject = object;
      entry = object->getNamespace() ? object->getNamespace()->lookup(name) : nullptr;
   }
   else
      entry = run.ns && run.ns->mParent ? run.ns->mParent->lookup(name) : nullptr;
   if (!entry)
   {
      warnUnknownCommand(run, at, name, object);
      strings().setString("");
   }
   else
      callEntry(run, at, entry, argc, argv, argsEnd);
   if (kind == MethodCall) Con::evalState().thisObject = saved;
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

SimObject* instantiate(const Run& run, U32 at, const char* className, bool isDataBlock)
{
   ConsoleObject* made = AbstractClassRep::createByName(className);
   if (!made)
   {
      creationError(run, at, "Unable to instantiate non-conobject class %s.", className);
      return nullptr;
   }
   if (isDataBlock && !dynamic_cast<SimDataBlock*>(made))
   {
      creationError(run, at, "Unable to instantiate non-datablock class %s.", className);
      delete made;
      return nullptr;
   }
   SimObject* object = dynamic_cast<SimObject*>(made);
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
   if (!object && !refused)
   {
      object = instantiate(run, at, argv[1], isDataBlock);
      if (object && !prepareObject(run, at, object, parentName, argc, argv, isDataBlock))
         object = nullptr;
   }
   if (!object)
      run.ip = failIp;
   else
      run.building.push_back({object, failIp});
}

SimGroup* instantGroup()
{
   SimGroup* group = nullptr;
   const char* name = Con::getVariable("$instantGroup");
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

bool preloadDataBlock(const Run& run, U32 at, SimObject* object)
{
   SimDataBlock* dataBlock = dynamic_cast<SimDataBlock*>(object);
   char error[256] = {};
   if (dataBlock && !dataBlock->preload(false, error))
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
   run.building.pop_back();
   if (!object || !registerAndPreload(run, at, object) || !object ||
       !preloadDataBlock(run, at, object))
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

// Runs from run.ip to RETURN (or an opcode outside the set). Answers false
// when the run is abandoned.
bool runCode(Run& run)
{
   ScriptValueStack<U32>& ints = Interpreter::intStack();
   ScriptValueStack<F64>& floats = Interpreter::floatStack();
   ScriptStringStack& text = strings();
   CodeWord* code = run.code;
   for (;;)
   {
      U32 at = run.ip;
      U32 op = U32(code[run.ip++]);
   dispatch:
      switch (op)
      {
      case OP_DECLARE_FUNCTION:
         declareFunction(run, at);
         break;
      case OP_NEW_OBJECT:
         newObject(run, at);
         break;
      case OP_REGISTER_OBJECT:
         registerObject(run, at);
         break;
      case OP_CLOSE_OBJECT:
         closeObject(run, at);
         break;
      case OP_JUMP_FLOAT_ZERO:
         run.ip = floats.pop() == 0 ? U32(code[run.ip]) : run.ip + 1;
         break;
      case OP_JUMP_INT_ZERO:
         run.ip = ints.pop() == 0 ? U32(code[run.ip]) : run.ip + 1;
         break;
      case OP_JUMP_FLOAT_NONZERO:
         run.ip = floats.pop() != 0 ? U32(code[run.ip]) : run.ip + 1;
         break;
      case OP_JUMP_INT_NONZERO:
         run.ip = ints.pop() != 0 ? U32(code[run.ip]) : run.ip + 1;
         break;
      case OP_JUMP_ZERO_KEEP:
         if (ints.top())
            ints.pop(), run.ip++;
         else
            run.ip = U32(code[run.ip]);
         break;
      case OP_JUMP_NONZERO_KEEP:
         if (ints.top())
            run.ip = U32(code[run.ip]);
         else
            ints.pop(), run.ip++;
         break;
      case OP_JUMP:
         run.ip = U32(code[run.ip]);
         break;
      case OP_RETURN:
         return true;
      case OP_FLOAT_EQ:
      case OP_FLOAT_GT:
      case OP_FLOAT_GE:
      case OP_FLOAT_LT:
      case OP_FLOAT_LE:
      case OP_FLOAT_NE:
      {
         F64 left = floats.pop();
         ints.push(compareFloats(op, left, floats.pop()) ? 1 : 0);
         break;
      }
      case OP_INT_XOR:
      case OP_INT_MOD:
      case OP_INT_AND:
      case OP_INT_OR:
      case OP_INT_SHR:
      case OP_INT_SHL:
      case OP_LOGICAL_AND:
      case OP_LOGICAL_OR:
      {
         U32 left = ints.pop();
         ints.push(intOperation(op, left, ints.pop()));
         break;
      }
      case OP_INT_NOT:
         ints.top() = ints.top() == 0;
         break;
      case OP_FLOAT_NOT:
         ints.push(floats.pop() == 0 ? 1 : 0);
         break;
      case OP_INT_COMPLEMENT:
         ints.top() = ~ints.top();
         break;
      case OP_FLOAT_ADD:
      case OP_FLOAT_SUB:
      case OP_FLOAT_MUL:
      case OP_FLOAT_DIV:
      {
         F64 left = floats.pop();
         floats.push(floatOperation(op, left, floats.pop()));
         break;
      }
      case OP_FLOAT_NEG:
         floats.top() = -floats.top();
         break;
      case OP_SELECT_VAR:
      case OP_SELECT_VAR_CREATE:
         run.var = selectVariable(identAt(code, run.ip++), op == OP_SELECT_VAR_CREATE);
         break;
      case OP_SELECT_VAR_INDEXED:
      case OP_SELECT_VAR_INDEXED_CREATE:
         run.var = selectVariable(StringTable::insert(text.getString()),
                                  op == OP_SELECT_VAR_INDEXED_CREATE);
         break;
      case OP_LOAD_VAR_INT:
         ints.push(run.var ? Con::getVariableIntValue(run.var) : 0);
         break;
      case OP_LOAD_VAR_FLOAT:
         floats.push(run.var ? Con::getVariableFloatValue(run.var) : 0);
         break;
      case OP_LOAD_VAR_STRING:
         text.setString(run.var ? Con::getVariableStringValue(run.var) : "");
         break;
      case OP_STORE_VAR_INT:
         if (run.var) Con::setVariableIntValue(run.var, ints.top());
         break;
      case OP_STORE_VAR_FLOAT:
         if (run.var) Con::setVariableFloatValue(run.var, F32(floats.top()));
         break;
      case OP_STORE_VAR_STRING:
         if (run.var) Con::setVariableStringValue(run.var, text.getString());
         break;
      case OP_SELECT_OBJECT:
         run.fieldObject = Sim::findObject(text.getString());
         break;
      case OP_SELECT_NEW_OBJECT:
         run.fieldObject = run.building.empty() ? nullptr : run.building.back().object;
         break;
      case OP_SELECT_FIELD:
         run.field = identAt(code, run.ip++);
         run.fieldIndex[0] = 0;
         break;
      case OP_SELECT_FIELD_INDEX:
         copyFieldIndex(run);
         break;
      case OP_LOAD_FIELD_INT:
      {
         const char* value = loadField(run);
         ints.push(value ? U32(std::strtoll(value, nullptr, 10)) : 0);
         break;
      }
      case OP_LOAD_FIELD_FLOAT:
      {
         const char* value = loadField(run);
         floats.push(value ? readFloat(value) : 0);
         break;
      }
      case OP_LOAD_FIELD_STRING:
         text.setString(loadField(run));
         break;
      case OP_STORE_FIELD_INT:
         text.setInt(ints.top());
         storeField(run);
         break;
      case OP_STORE_FIELD_FLOAT:
         text.setFloat(floats.top());
         storeField(run);
         break;
      case OP_STORE_FIELD_STRING:
         storeField(run);
         break;
      case OP_STRING_TO_INT:
         ints.push(U32(std::strtoll(text.getString(), nullptr, 10)));
         break;
      case OP_STRING_TO_FLOAT:
         floats.push(readFloat(text.getString()));
         break;
      case OP_STRING_TO_NONE:
         break;
      case OP_FLOAT_TO_INT:
         ints.push(floatToInt(floats.pop()));
         break;
      case OP_FLOAT_TO_STRING:
         text.setFloat(floats.pop());
         break;
      case OP_FLOAT_TO_NONE:
         floats.pop();
         break;
      case OP_INT_TO_FLOAT:
         floats.push(F64(ints.pop()));
         break;
      case OP_INT_TO_STRING:
         text.setInt(ints.pop());
         break;
      case OP_INT_TO_NONE:
         ints.pop();
         break;
      case OP_PUSH_INT_CONST:
         ints.push(U32(code[run.ip++]));
         break;
      case OP_PUSH_FLOAT_CONST:
         floats.push(constFloat(run, U32(code[run.ip++])));
         break;
      case OP_PUSH_TAG_CONST:
         tagConstant(run, at);
         [[fallthrough]];
      case OP_PUSH_STRING_CONST:
         text.setString(constString(run, U32(code[run.ip++])));
         break;
      case OP_PUSH_IDENT_CONST:
         text.setString(identAt(code, run.ip++));
         break;
      case OP_CALL_UNRESOLVED:
      case OP_CALL:
         run.ip = at + 4;
         doCall(run, at);
         run.var = nullptr;
         run.fieldObject = nullptr;
         break;
      case OP_STRING_ADVANCE:
         text.advance();
         break;
      case OP_STRING_ADVANCE_CHAR:
         text.advanceChar(char(code[run.ip++]));
         break;
      case OP_STRING_ADVANCE_UNDERSCORE:
         text.advanceChar('_');
         break;
      case OP_STRING_ADVANCE_NUL:
         text.advanceChar(0);
         break;
      case OP_STRING_REWIND:
         text.rewind();
         break;
      case OP_STRING_REWIND_TERMINATE:
         text.rewindTerminate();
         break;
      case OP_STRING_COMPARE:
         ints.push(text.compare() ? 1 : 0);
         break;
      case OP_PUSH_ARG:
         text.push();
         break;
      case OP_PUSH_ARG_FRAME:
         text.pushFrame();
         break;
      case OP_DEBUG_BREAK:
      {
         U32 line, saved;
         run.block->findBreakLine(at, line, saved);
         recordPosition(run, at);
         op = saved;
         if (op == OP_DEBUG_BREAK) return true;
         goto dispatch;
      }
      default:
         return true;
      }
      if (gAbandon) return false;
   }
}

// Where the stacks stood when a run began; an abandoned run returns them there.
struct StackMarks
{
   ScriptStringStack::Mark text;
   U32 intTop, floatTop;
};

// Objects left unregistered (an abandoned run, malformed code) are deleted;
// the frame is popped; top-level code's tables are freed.
void leaveRun(Run& run, const StackMarks& marks, bool finished, bool isFunction)
{
   dropConstructions(run);
   if (!finished)
   {
      strings().restore(marks.text);
      strings().setString("");
      Interpreter::intStack().setTop(marks.intTop);
      Interpreter::floatStack().setTop(marks.floatTop);
   }
   if (run.pushedFrame) Con::popFrame();
   if (!isFunction)
      freeGlobalTables(run.block);
   else if (Con::evalState().traceOn)
      traceExit(run);
}
} // namespace

const char* CodeBlock::exec(U32 ip, const char* functionName, Namespace* thisNamespace, U32 argc,
                            const char** argv, bool noCalls, StringTableEntry packageName,
                            S32 frameSelector)
{
   // The reference is taken first so that a block nothing else holds (fresh
   // evaluated text) is destroyed even when it does not run.
   incRefCount();
   if (gAbandon || !mCode || ip >= mCodeSize || gRunDepth >= MaxRunDepth)
   {
      if (gRunDepth >= MaxRunDepth && !gAbandon)
      {
         Con::errorf("Script call depth limit (%u) reached calling %s; the script call is "
                     "abandoned.",
                     MaxRunDepth, functionName ? functionName : "");
         gAbandon = true;
      }
      decRefCount();
      return "";
   }
   if (gRunDepth++ == 0) Interpreter::clearOverflowReport();
   StackMarks marks = {strings().mark(), Interpreter::intStack().getTop(),
                       Interpreter::floatStack().getTop()};
   Run run(this, ip, functionName ? functionName : "", thisNamespace, packageName, noCalls);
   if (argv)
      enterFunction(run, argc ? argc : 1, argv);
   else
      enterTopLevel(run, frameSelector);
   CodeBlock* previous = getCurrentBlock();
   makeCurrent(this);

   leaveRun(run, marks, runCode(run), argv != nullptr);
   makeCurrent(previous);
   if (!previous) Con::evalState().currentFile = nullptr;
   if (--gRunDepth == 0)
   {
      gAbandon = false;
      strings().releaseRetired();
   }
   const char* result = strings().getString();
   decRefCount();
   return result;
}
