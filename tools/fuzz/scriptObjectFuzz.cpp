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
#include "console/simObject.h"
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
// code that a few hundred objects do not.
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

class ScriptGenerator
{
public:
   explicit ScriptGenerator(FuzzedDataProvider& data) : mData(data) {}

   std::string script()
   {
      std::string text;
      for (const char* cls : kClasses)
         for (const char* callback : kCallbacks)
            text += functionDefinition(std::string(cls) + "::" + callback, "%this, %a, %b", true);
      for (const char* function : kFunctions)
         text += functionDefinition(function, "%a, %b", false);
      for (const char* package : kPackages)
         if (mData.ConsumeBool()) text += packageDefinition(package);
      Scope top;
      for (U32 count = mData.ConsumeIntegralInRange<U32>(1, 24); count-- && mData.remaining_bytes();)
         text += statement(top) + "\n";
      return text;
   }

private:
   template <size_t N>
   const char* pick(const char* const (&pool)[N])
   {
      return pool[mData.ConsumeIntegralInRange<size_t>(0, N - 1)];
   }

   std::string number(U32 low, U32 high)
   {
      return std::to_string(mData.ConsumeIntegralInRange<U32>(low, high));
   }

   std::string global() { return "$fzO" + number(0, GlobalCount - 1); }

   // Text for a string literal: quotes and backslashes escaped.
   static std::string quoted(const std::string& text)
   {
      std::string out;
      for (char c : text)
      {
         if (c == '"' || c == '\\') out += '\\';
         out += c;
      }
      return out;
   }

   std::string functionDefinition(const std::string& name, const char* params, bool method)
   {
      Scope scope;
      scope.inFunction = true;
      scope.inMethod = method;
      std::string body;
      for (U32 count = mData.ConsumeIntegralInRange<U32>(0, 4); count--;)
         body += "   if (fzTick()) " + statement(scope) + "\n";
      return "function " + name + "(" + params + ") {\n" + body + "}\n";
   }

   std::string packageDefinition(const char* package)
   {
      std::string text = std::string("package ") + package + " {\n";
      text += functionDefinition(std::string(pick(kClasses)) + "::" + pick(kMethods),
                                 "%this, %a, %b", true);
      text += functionDefinition(pick(kFunctions), "%a, %b", false);
      return text + "};\n";
   }

   // --- values ----------------------------------------------------------------------

   // Something that may name an object: a held id, a name, a field, a member.
   std::string objectRef(const Scope& scope)
   {
      switch (mData.ConsumeIntegralInRange(0, scope.inMethod ? 11 : 7))
      {
      case 0:
      case 1:
         return global();
      case 2:
         return pick(kNames);
      case 3:
         return "nameToID(" + std::string(pick(kNames)) + ")";
      case 4:
         return global() + ".getObject(" + number(0, 3) + ")";
      case 5:
         return global() + ".partner";
      case 6:
         return mData.ConsumeBool() ? "0" : "\"\"";
      case 7:
         return scope.inFunction ? "%a" : global();
      case 8:
      case 9:
         return "%this";
      case 10:
         return "%this.partner";
      default:
         return "%this.getGroup()";
      }
   }

   std::string value(const Scope& scope)
   {
      switch (mData.ConsumeIntegralInRange(0, 3))
      {
      case 0:
         return number(0, 100);
      case 1:
         return "\"" + std::string(pick(kNames)) + "\"";
      case 2:
         return objectRef(scope);
      default:
         return "isObject(" + objectRef(scope) + ")";
      }
   }

   std::string arguments(const Scope& scope)
   {
      std::string text;
      for (U32 count = mData.ConsumeIntegralInRange<U32>(0, 2); count--;)
         text += (text.empty() ? "" : ", ") + value(scope);
      return text;
   }

   // --- object creation --------------------------------------------------------------

   std::string fields(const Scope& scope)
   {
      std::string text;
      if (mData.ConsumeBool()) text += std::string(" class = ") + pick(kClasses) + ";";
      if (mData.ConsumeBool()) text += std::string(" superClass = ") + pick(kClasses) + ";";
      if (mData.ConsumeBool()) text += " partner = " + objectRef(scope) + ";";
      if (mData.ConsumeBool()) text += " note = " + value(scope) + ";";
      return text;
   }

   std::string objectName()
   {
      return mData.ConsumeBool() ? pick(kNames) : "";
   }

   // A name, sometimes with the object whose fields the new one copies.
   std::string objectNameAndParent()
   {
      std::string name = objectName();
      return mData.ConsumeIntegralInRange(0, 3) ? name : name + " : " + pick(kNames);
   }

   std::string newObject(const Scope& scope, U32 nesting)
   {
      static const char* const kKinds[] = {"ScriptObject", "ScriptObject", "ScriptGroup",
                                           "SimGroup", "SimSet"};
      const char* kind = pick(kKinds);
      std::string text =
         std::string("new ") + kind + "(" + objectNameAndParent() + ") {" + fields(scope);
      // Children of an object that is no set land in the root group.
      if (nesting < 2)
         for (U32 count = mData.ConsumeIntegralInRange<U32>(0, 2); count--;)
            text += " " + newObject(scope, nesting + 1) + ";";
      return text + " }";
   }

   // Mostly real datablocks; sometimes a class that is none, or a name that
   // an object of another class holds.
   std::string dataBlock()
   {
      static const char* const kData[] = {"FzData0", "FzData1", "FzData0", "FzN0"};
      static const char* const kDataClasses[] = {"SimDataBlock", "SimDataBlock", "ScriptObject"};
      return std::string("datablock ") + pick(kDataClasses) + "(" + pick(kData) + ") { level = " +
             number(0, 9) + "; };";
   }

   // --- statements --------------------------------------------------------------------

   std::string statement(Scope scope)
   {
      if (++scope.depth > 3) return global() + " = " + newObject(scope, 1) + ";";
      const U32 kinds = scope.inMethod ? 22 : 20;
      switch (mData.ConsumeIntegralInRange<U32>(0, kinds - 1))
      {
      case 0:
      case 1:
         return global() + " = " + newObject(scope, 0) + ";";
      case 2:
      case 3:
         return objectRef(scope) + ".delete();";
      case 4:
         return objectRef(scope) + "." + pick(kMethods) + "(" + arguments(scope) + ");";
      case 5:
         return global() + ".add(" + objectRef(scope) + ");";
      case 6:
         return global() + ".remove(" + objectRef(scope) + ");";
      case 7:
      {
         static const char* const kSetCalls[] = {".clear();", ".bringToFront(", ".pushToBack(",
                                                 ".reorderChild("};
         const char* call = pick(kSetCalls);
         std::string text = global() + call;
         if (call[1] == 'c') return text;
         text += objectRef(scope);
         if (call[3] == 'o') text += ", " + objectRef(scope);
         return text + ");";
      }
      case 8:
         return "$fzEv = " + objectRef(scope) + ".schedule(" + number(0, 200) + ", " +
                pick(kMethods) + (mData.ConsumeBool() ? ", " + value(scope) : "") + ");";
      case 9:
         return "$fzEv = schedule(" + number(0, 200) + ", " + objectRef(scope) + ", " +
                pick(kFunctions) + ");";
      case 10:
         return "cancel($fzEv);";
      case 11:
         return std::string(pick(kFunctions)) + "(" + arguments(scope) + ");";
      case 12:
         return objectRef(scope) + ".partner = " + objectRef(scope) + ";";
      case 13:
         return objectRef(scope) + ".setName(\"" + objectName() + "\");";
      case 14:
         // Datablocks are declared at top level only.
         return scope.inFunction ? global() + ".delete();" : dataBlock();
      case 15:
         return std::string(mData.ConsumeBool() ? "activatePackage(" : "deactivatePackage(") +
                pick(kPackages) + ");";
      case 16:
         return "eval(\"" + quoted(statement(scope)) + "\");";
      case 17:
         return "for ($fzI = 0; $fzI < " + number(1, 4) + " && fzTick(); $fzI++) " +
                statement(scope);
      case 18:
         return "if (isObject(" + objectRef(scope) + ")) " + statement(scope) + " else " +
                statement(scope);
      case 19:
         return "$instantGroup = " + (mData.ConsumeBool() ? global() : std::string("\"\"")) + ";";
      case 20:
         return "Parent::" + std::string(pick(kCallbacks)) + "(%this, " + value(scope) + ");";
      default:
         return "%this.getGroup()." + std::string(mData.ConsumeBool() ? "delete();" : "clear();");
      }
   }

   FuzzedDataProvider& mData;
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

// Freed blocks held back 16 MB, no fill of new blocks (see fuzzSupport.h).
extern "C" const char* __asan_default_options()
{
   return kWideTargetAsanOptions;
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
