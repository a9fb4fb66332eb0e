// libFuzzer target: generated scripts through the compiler and the
// interpreter, aimed at the object model. The fuzzer's bytes drive a small
// grammar, so nearly every script is valid and reaches the interpreter:
// script classes whose onAdd, onRemove and methods create, delete, move and
// schedule objects (their callers included), groups and sets with nested
// children, datablocks, packages, parent calls, evaluated text and scheduled
// events that run as simulation time advances.
//
// Every statement inside a function body is guarded by fzTick(), a compiled
// function that answers true for a fixed number of calls per input (and
// while the input has made fewer than a fixed number of objects), so that
// callbacks creating objects that run the same callbacks end, however the
// grammar combines them. Each input starts with a fresh simulation; the
// functions it declares replace those of the last input (every callback of
// every pool class is declared each time).
#include "console/codeBlock.h"
#include "console/console.h"
#include "console/sim.h"
#include "console/simObjects/simObject.h"
#include "core/stringTable.h"
#include "fuzzSupport.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
constexpr U32 TickBudget = 1500;
// Objects an input may make before its guarded statements stop: a few
// inputs in ten made thousands (callbacks making objects whose callbacks
// make more), which took nearly all of the target's time and reached no
// code that a few hundred objects do not. Not fewer: inputs near the
// limit take most of the target's time, but only chains of callbacks that
// long (each making the next object) nest deep enough to reach the
// interpreter's stop for runs nested too deep, and what it drops.
constexpr U32 ObjectBudget = 400;
// Call depth and text length the interpreter's kept runs are made for at
// start (see startOnce).
constexpr U32 WarmDepth = 256;
constexpr size_t WarmTextLength = 64;
U32 gTicksLeft = 0;
U32 gFirstObjectId = 0;

bool fzTick(SimObject*, S32, const char**)
{
   if (!gTicksLeft || Sim::nextObjectId() - gFirstObjectId >= ObjectBudget) return false;
   --gTicksLeft;
   return true;
}

const char* const kClasses[] = {"FzA", "FzB", "FzC"};
const char* const kMethods[] = {"m0", "m1", "m2"};
const char* const kFunctions[] = {"fzF0", "fzF1"};
const char* const kNames[] = {"FzN0", "FzN1", "FzN2", "FzN3"};
const char* const kPackages[] = {"FzPkg0", "FzPkg1"};
const char* const kCallbacks[] = {"onAdd", "onRemove", "m0", "m1", "m2"};
constexpr U32 GlobalCount = 6; // $fzO0 .. $fzO5

// Where a statement is generated: top level, a function, or a method of a
// class (where %this and Parent:: exist).
struct Scope
{
   bool inFunction = false;
   bool inMethod = false;
   U32 depth = 0;
};

// Writes the script into one text as it goes (the fuzzer's bytes are
// consumed in the order the script reads), so that no piece is built as a
// text of its own and copied again into the one around it.
class ScriptGenerator
{
public:
   explicit ScriptGenerator(FuzzedDataProvider& data) : mData(data) {}

   std::string script()
   {
      for (const char* cls : kClasses)
         for (const char* callback : kCallbacks)
            functionDefinition(cls, callback, "%this, %a, %b", true);
      for (const char* function : kFunctions)
         functionDefinition(nullptr, function, "%a, %b", false);
      for (const char* package : kPackages)
         if (mData.ConsumeBool()) packageDefinition(package);
      Scope top;
      for (U32 count = mData.ConsumeIntegralInRange<U32>(1, 24); count-- && mData.remaining_bytes();)
      {
         statement(top);
         mOut += '\n';
      }
      return std::move(mOut);
   }

private:
   template <size_t N>
   const char* pick(const char* const (&pool)[N])
   {
      return pool[mData.ConsumeIntegralInRange<size_t>(0, N - 1)];
   }

   void number(U32 low, U32 high)
   {
      char digits[12];
      const int length = std::snprintf(digits, sizeof digits, "%u",
                                       mData.ConsumeIntegralInRange<U32>(low, high));
      mOut.append(digits, size_t(length));
   }

   void global()
   {
      mOut += "$fzO";
      number(0, GlobalCount - 1);
   }

   // Appends text as the inside of a string literal: quotes and backslashes
   // escaped.
   void appendQuoted(const std::string& text)
   {
      for (char c : text)
      {
         if (c == '"' || c == '\\') mOut += '\\';
         mOut += c;
      }
   }

   // "function [nameSpace::]name(params) { ... }": each statement of the body
   // is guarded by fzTick().
   void functionDefinition(const char* nameSpace, const char* name, const char* params,
                           bool method)
   {
      Scope scope;
      scope.inFunction = true;
      scope.inMethod = method;
      mOut += "function ";
      if (nameSpace) (mOut += nameSpace) += "::";
      ((((mOut += name) += "(") += params) += ") {\n");
      for (U32 count = mData.ConsumeIntegralInRange<U32>(0, 4); count--;)
      {
         mOut += "   if (fzTick()) ";
         statement(scope);
         mOut += '\n';
      }
      mOut += "}\n";
   }

   void packageDefinition(const char* package)
   {
      ((mOut += "package ") += package) += " {\n";
      const char* cls = pick(kClasses);
      functionDefinition(cls, pick(kMethods), "%this, %a, %b", true);
      functionDefinition(nullptr, pick(kFunctions), "%a, %b", false);
      mOut += "};\n";
   }

   // --- values ----------------------------------------------------------------------

   // Something that may name an object: a held id, a name, a field, a member.
   void objectRef(const Scope& scope)
   {
      switch (mData.ConsumeIntegralInRange(0, scope.inMethod ? 11 : 7))
      {
      case 0:
      case 1:
         return global();
      case 2:
         mOut += pick(kNames);
         return;
      case 3:
         ((mOut += "nameToID(") += pick(kNames)) += ")";
         return;
      case 4:
         global();
         mOut += ".getObject(";
         number(0, 3);
         mOut += ")";
         return;
      case 5:
         global();
         mOut += ".partner";
         return;
      case 6:
         mOut += mData.ConsumeBool() ? "0" : "\"\"";
         return;
      case 7:
         if (scope.inFunction)
            mOut += "%a";
         else
            global();
         return;
      case 8:
      case 9:
         mOut += "%this";
         return;
      case 10:
         mOut += "%this.partner";
         return;
      default:
         mOut += "%this.getGroup()";
         return;
      }
   }

   void value(const Scope& scope)
   {
      switch (mData.ConsumeIntegralInRange(0, 3))
      {
      case 0:
         return number(0, 100);
      case 1:
         ((mOut += "\"") += pick(kNames)) += "\"";
         return;
      case 2:
         return objectRef(scope);
      default:
         mOut += "isObject(";
         objectRef(scope);
         mOut += ")";
         return;
      }
   }

   void arguments(const Scope& scope)
   {
      for (U32 count = mData.ConsumeIntegralInRange<U32>(0, 2), at = 0; at < count; ++at)
      {
         if (at) mOut += ", ";
         value(scope);
      }
   }

   // --- object creation --------------------------------------------------------------

   void fields(const Scope& scope)
   {
      if (mData.ConsumeBool()) ((mOut += " class = ") += pick(kClasses)) += ";";
      if (mData.ConsumeBool()) ((mOut += " superClass = ") += pick(kClasses)) += ";";
      if (mData.ConsumeBool())
      {
         mOut += " partner = ";
         objectRef(scope);
         mOut += ";";
      }
      if (mData.ConsumeBool())
      {
         mOut += " note = ";
         value(scope);
         mOut += ";";
      }
   }

   void objectName()
   {
      if (mData.ConsumeBool()) mOut += pick(kNames);
   }

   // A name, sometimes with the object whose fields the new one copies.
   void objectNameAndParent()
   {
      objectName();
      if (!mData.ConsumeIntegralInRange(0, 3)) (mOut += " : ") += pick(kNames);
   }

   void newObject(const Scope& scope, U32 nesting)
   {
      static const char* const kKinds[] = {"ScriptObject", "ScriptObject", "ScriptGroup",
                                           "SimGroup", "SimSet"};
      ((mOut += "new ") += pick(kKinds)) += "(";
      objectNameAndParent();
      mOut += ") {";
      fields(scope);
      // Children of an object that is no set land in the root group.
      if (nesting < 2)
         for (U32 count = mData.ConsumeIntegralInRange<U32>(0, 2); count--;)
         {
            mOut += " ";
            newObject(scope, nesting + 1);
            mOut += ";";
         }
      mOut += " }";
   }

   // Mostly real datablocks; sometimes a class that is none, or a name that
   // an object of another class holds.
   void dataBlock()
   {
      static const char* const kData[] = {"FzData0", "FzData1", "FzData0", "FzN0"};
      static const char* const kDataClasses[] = {"SimDataBlock", "SimDataBlock", "ScriptObject"};
      ((mOut += "datablock ") += pick(kDataClasses)) += "(";
      (mOut += pick(kData)) += ") { level = ";
      number(0, 9);
      mOut += "; };";
   }

   // --- statements --------------------------------------------------------------------

   // "<global> = new ...;"
   void assignNewObject(const Scope& scope, U32 nesting)
   {
      global();
      mOut += " = ";
      newObject(scope, nesting);
      mOut += ";";
   }

   void statement(Scope scope)
   {
      if (++scope.depth > 3) return assignNewObject(scope, 1);
      const U32 kinds = scope.inMethod ? 22 : 20;
      switch (mData.ConsumeIntegralInRange<U32>(0, kinds - 1))
      {
      case 0:
      case 1:
         return assignNewObject(scope, 0);
      case 2:
      case 3:
         objectRef(scope);
         mOut += ".delete();";
         return;
      case 4:
         objectRef(scope);
         ((mOut += ".") += pick(kMethods)) += "(";
         arguments(scope);
         mOut += ");";
         return;
      case 5:
         global();
         mOut += ".add(";
         objectRef(scope);
         mOut += ");";
         return;
      case 6:
         global();
         mOut += ".remove(";
         objectRef(scope);
         mOut += ");";
         return;
      case 7:
      {
         static const char* const kSetCalls[] = {".clear();", ".bringToFront(", ".pushToBack(",
                                                 ".reorderChild("};
         const char* call = pick(kSetCalls);
         global();
         mOut += call;
         if (call[1] == 'c') return;
         objectRef(scope);
         if (call[3] == 'o')
         {
            mOut += ", ";
            objectRef(scope);
         }
         mOut += ");";
         return;
      }
      case 8:
         mOut += "$fzEv = ";
         objectRef(scope);
         mOut += ".schedule(";
         number(0, 200);
         (mOut += ", ") += pick(kMethods);
         if (mData.ConsumeBool())
         {
            mOut += ", ";
            value(scope);
         }
         mOut += ");";
         return;
      case 9:
         mOut += "$fzEv = schedule(";
         number(0, 200);
         mOut += ", ";
         objectRef(scope);
         ((mOut += ", ") += pick(kFunctions)) += ");";
         return;
      case 10:
         mOut += "cancel($fzEv);";
         return;
      case 11:
         (mOut += pick(kFunctions)) += "(";
         arguments(scope);
         mOut += ");";
         return;
      case 12:
         objectRef(scope);
         mOut += ".partner = ";
         objectRef(scope);
         mOut += ";";
         return;
      case 13:
         objectRef(scope);
         mOut += ".setName(\"";
         objectName();
         mOut += "\");";
         return;
      case 14:
         // Datablocks are declared at top level only.
         if (!scope.inFunction) return dataBlock();
         global();
         mOut += ".delete();";
         return;
      case 15:
         mOut += mData.ConsumeBool() ? "activatePackage(" : "deactivatePackage(";
         (mOut += pick(kPackages)) += ");";
         return;
      case 16:
      {
         // The statement is written in place, then moved out and quoted.
         const size_t at = mOut.size();
         statement(scope);
         const std::string inner = mOut.substr(at);
         mOut.resize(at);
         mOut += "eval(\"";
         appendQuoted(inner);
         mOut += "\");";
         return;
      }
      case 17:
         mOut += "for ($fzI = 0; $fzI < ";
         number(1, 4);
         mOut += " && fzTick(); $fzI++) ";
         return statement(scope);
      case 18:
         mOut += "if (isObject(";
         objectRef(scope);
         mOut += ")) ";
         statement(scope);
         mOut += " else ";
         return statement(scope);
      case 19:
         mOut += "$instantGroup = ";
         if (mData.ConsumeBool())
            global();
         else
            mOut += "\"\"";
         mOut += ";";
         return;
      case 20:
         ((mOut += "Parent::") += pick(kCallbacks)) += "(%this, ";
         value(scope);
         mOut += ");";
         return;
      default:
         mOut += mData.ConsumeBool() ? "%this.getGroup().delete();" : "%this.getGroup().clear();";
         return;
      }
   }

   FuzzedDataProvider& mData;
   std::string mOut;
};

// Every function an input may define (its callbacks, its functions and those
// of its packages), with empty bodies: run after each input, so that the
// code the input compiled is freed before the input ends and the same
// blank code stands in its place. Compiled once; the process keeps a
// reference to the block, so that running it again only declares its
// functions.
std::string blankScript()
{
   std::string functions;
   for (const char* cls : kClasses)
      for (const char* callback : kCallbacks)
         functions += std::string("function ") + cls + "::" + callback + "(%this, %a, %b) {}\n";
   for (const char* function : kFunctions)
      functions += std::string("function ") + function + "(%a, %b) {}\n";
   std::string all = functions;
   for (const char* package : kPackages)
      all += std::string("package ") + package + " {\n" + functions + "};\n";
   return all;
}

CodeBlock* gBlank = nullptr;

void runBlank()
{
   gBlank->exec(0, nullptr, nullptr, 0, nullptr, false, nullptr, -1);
}

// Starts the console once; each input then gets a fresh simulation.
void startOnce()
{
   static bool started = [] {
      StringTable::create();
      Con::init();
      // Nobody reads the messages of a quiet run: they are not even formatted.
      if (!std::getenv("FUZZ_PRINT_SCRIPT"))
      {
         quietConsole();
         Con::setQuiet(true);
      }
      // Kept messages would pile up from input to input.
      Con::setVariable("$Con::logBufferEnabled", "0");
      Con::addCommand(nullptr, "fzTick", fzTick, "fzTick()", 1, 1);
      // Globals and packages of the last input go, so that each input starts
      // the same; compiled once, called before each input.
      Con::evaluate("function fzReset() { deleteVariables(\"$fz*\"); $instantGroup = \"\";"
                    " deactivatePackage(FzPkg0); deactivatePackage(FzPkg1); }",
                    false, "fuzz/objectsFixed.cs");
      gBlank = new CodeBlock;
      if (!gBlank->compileToMemory(StringTable::insert("fuzz/objectsBlank.cs"),
                                   blankScript().c_str()))
         abort();
      gBlank->incRefCount();
      // The interpreter keeps a run, with its variables, for each call depth
      // it has reached, and each variable keeps the room of its longest
      // text: made now, for the depths and texts most inputs reach, an input
      // that calls deeper than any before does not end with more blocks than
      // it began with (which libFuzzer answers by running it again and
      // scanning the heap for leaks).
      const std::string text(WarmTextLength, 'w');
      // The deepest call evaluates text, which shares its caller's variables:
      // that makes the frame of every call below it.
      const std::string warm = "function fzWarm(%this, %a, %b) { if (%this > 0)"
                               " fzWarm(%this - 1, %a, %b); else eval(\"%a = %b;\"); }"
                               "fzWarm(" + std::to_string(WarmDepth) + ", \"" + text + "\", \"" +
                               text + "\");";
      Con::evaluate(warm.c_str(), false, "fuzz/objectsWarm.cs");
      // The first input starts as every later one does: after the blank code.
      runBlank();
      return true;
   }();
   (void)started;
}

// Scripts may detach members from their group (remove, clear): such objects
// belong to nothing, and the game keeps them until it exits. The fuzzer
// deletes them before the simulation shuts down, so that only true leaks
// show. Dynamic ids are handed out in order from firstId.
void deleteDetachedObjects(U32 firstId)
{
   gTicksLeft = 0; // their onRemove callbacks make nothing new
   const U32 endId = Sim::nextObjectId();
   for (U32 id = firstId; id < endId; ++id)
      if (SimObject* object = Sim::findObject(id); object && !object->getGroup())
         object->deleteObject();
}

} // namespace

// The wide targets' options with short allocation stacks (see
// fuzzSupport.h): the interpreter's stacks run deep, and walking and storing
// them took a twentieth of the target's time.
extern "C" const char* __asan_default_options()
{
   return kWideTargetShortStackAsanOptions;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
   usePlainSchedule(argc, argv);
   return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   startOnce();
   FuzzedDataProvider provider(data, size);
   std::string script = ScriptGenerator(provider).script();
   // FUZZ_PRINT_SCRIPT=1 shows the script of a reproducer and its messages.
   static const bool print = std::getenv("FUZZ_PRINT_SCRIPT") != nullptr;
   if (print) std::fprintf(stderr, "%s\n", script.c_str());
   Sim::init();
   const U32 firstId = Sim::nextObjectId();
   gFirstObjectId = firstId;
   Con::executef(1, "fzReset");
   gTicksLeft = TickBudget;
   Con::evaluate(script.c_str(), false, "fuzz/objects.cs");
   for (int step = 0; step < 6; ++step)
      Sim::advanceTime(50);
   deleteDetachedObjects(firstId);
   Sim::shutdown();
   // The input's code goes with it: libFuzzer runs again, and then scans
   // for leaks, every input that leaves more allocations than it found.
   Con::executef(1, "fzReset");
   runBlank();
   return 0;
}
