// Inside the console: namespaces with their function entries, the global
// variable dictionary, and the interpreter state the console core reads
// (trace flag, frame depth, executing file, current object). Nothing outside
// src/console/ includes this. Main thread only; nothing here is locked.
#pragma once

#include "console/console.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class AbstractClassRep;
class CodeBlock;

// One function of a namespace: a compiled callback, a script function, or a
// marker (group divider, overload note).
class NamespaceEntry
{
public:
   enum Kind
   {
      GroupMarker = -3,
      OverloadMarker = -2,
      InvalidFunctionType = -1,
      ScriptFunctionType = 0,
      StringCallbackType = 1,
      IntCallbackType = 2,
      FloatCallbackType = 3,
      VoidCallbackType = 4,
      BoolCallbackType = 5,
   };

   Namespace* mNamespace = nullptr;
   NamespaceEntry* mNext = nullptr;
   StringTableEntry mFunctionName = nullptr;
   S32 mType = InvalidFunctionType;
   S32 mMinArgs = 0; // counting argv[0]; 0 is no limit
   S32 mMaxArgs = 0;
   const char* mUsage = nullptr;
   StringTableEntry mPackage = nullptr;
   CodeBlock* mCode = nullptr; // script functions; set by the compiler
   U32 mFunctionOffset = 0;
   union
   {
      StringCallback mStringCallbackFunc;
      IntCallback mIntCallbackFunc;
      FloatCallback mFloatCallbackFunc;
      VoidCallback mVoidCallbackFunc;
      BoolCallback mBoolCallbackFunc;
      const char* mGroupName;
   } cb = {nullptr};

   // Stores a compiled callback and the kind that goes with it.
   void setCallback(StringCallback f) { mType = StringCallbackType, cb.mStringCallbackFunc = f; }
   void setCallback(IntCallback f) { mType = IntCallbackType, cb.mIntCallbackFunc = f; }
   void setCallback(FloatCallback f) { mType = FloatCallbackType, cb.mFloatCallbackFunc = f; }
   void setCallback(VoidCallback f) { mType = VoidCallbackType, cb.mVoidCallbackFunc = f; }
   void setCallback(BoolCallback f) { mType = BoolCallbackType, cb.mBoolCallbackFunc = f; }

   // Checks the argument count (printing the usage when it is wrong) and calls
   // the callback with thisObject; the result is valid until the next call.
   const char* execute(S32 argc, const char** argv, SimObject* thisObject);

private:
   bool argCountIsValid(S32 argc) const;
   const char* executeScript(S32 argc, const char** argv);
};

// A namespace: the global one (no name), one per class and script class, its
// parent chain following the class hierarchy. Namespaces live until the console
// shuts down.
class Namespace
{
public:
   StringTableEntry mName = nullptr;
   StringTableEntry mPackage = nullptr;
   Namespace* mParent = nullptr;
   Namespace* mNext = nullptr;
   AbstractClassRep* mClassRep = nullptr;
   U32 mRefCountToParent = 0;
   NamespaceEntry* mEntryList = nullptr;
   const char* mLastGroupUsage = nullptr;

   // The namespace with exactly this name and package, created when missing.
   static Namespace* find(StringTableEntry name, StringTableEntry package = nullptr);
   // Null before init and after shutdown.
   static Namespace* global();
   static void init();
   static void shutdown();

   // The first entry of that interned name along the parent chain, or null.
   NamespaceEntry* lookup(StringTableEntry name);
   NamespaceEntry* lookupRecursive(StringTableEntry name) { return lookup(name); }
   NamespaceEntry* createLocalEntry(StringTableEntry name);

   // A compiled callback; its type decides the entry's kind (1 to 5).
   template <class Callback>
   void addCommand(StringTableEntry name, Callback cb, const char* usage, S32 minArgs, S32 maxArgs)
   {
      addEntry(name, NamespaceEntry::InvalidFunctionType, usage, minArgs, maxArgs)->setCallback(cb);
   }
   void addOverload(const char* name, const char* usage);
   void markGroup(const char* name, const char* usage);

   // Parent links of the base namespace; a different parent already linked is
   // refused with an error.
   bool setParent(Namespace* parent);
   bool unlinkParent(Namespace* parent);

   // As VariableDictionary::tabComplete, over the functions visible here.
   const char* tabComplete(const char* prevText, S32 baseLen, bool forward);

private:
   NamespaceEntry* addEntry(StringTableEntry name, S32 type, const char* usage, S32 minArgs,
                            S32 maxArgs);
   NamespaceEntry* addMarker(const char* name, S32 counter, S32 type, const char* usage);
   Namespace* base();
};

// A global variable: its text, or a binding to compiled storage of a console
// type (type id >= 0).
struct VariableEntry
{
   StringTableEntry name = nullptr;
   S32 type = -1; // -1 text, 0 or more the console type of a bound variable
   std::string value;
   void* storage = nullptr;
};

// The global variables ('$' names), keyed by interned name (so case-blind).
class VariableDictionary
{
public:
   VariableEntry* lookup(StringTableEntry name);
   VariableEntry* add(StringTableEntry name);
   void remove(StringTableEntry name);
   void reset() { mEntries.clear(); }
   const char* getVariable(StringTableEntry name);
   void setVariable(StringTableEntry name, const char* value);
   void addVariable(const char* name, S32 type, void* storage);
   // The next name after (or before) prevText sharing its first baseLen
   // characters, case-blind; null when none.
   const char* tabComplete(const char* prevText, S32 baseLen, bool forward);

private:
   std::map<StringTableEntry, VariableEntry> mEntries;
};

namespace Con
{
// Tab completion's choice among names: the nearest after (forward) or before
// prevText in case-blind order among those sharing its first baseLen
// characters; backward from the bare base, the greatest. Null when none.
class CompletionPicker
{
public:
   CompletionPicker(const char* prevText, S32 baseLen, bool forward)
      : mPrev(prevText), mBaseLen(baseLen), mForward(forward)
   {
   }
   void offer(const char* name);
   const char* best() const { return mBest; }

private:
   const char* mPrev;
   S32 mBaseLen;
   bool mForward;
   const char* mBest = nullptr;
};

// What the interpreter keeps current for the console core.
struct EvalState
{
   VariableDictionary globalVars;
   S32 frameDepth = 0;                   // script frames running; indents traces
   bool traceOn = false;                 // the script function trace sets it
   StringTableEntry currentFile = nullptr; // file of the executing code block
   SimObject* thisObject = nullptr;      // object of the method being called
};
EvalState& evalState();

// The clock of message time stamps (the platform tick count); tests replace it.
typedef U32 (*TickSource)();
void setTimestampClock(TickSource source);

// The name with '$' (or the given sigil) in front when it lacks one.
StringTableEntry prependSigil(const char* name, char sigil);
} // namespace Con

// --- interpreter support ---------------------------------------------------------------
// What the interpreter needs beyond the dictionaries and namespaces above:
// numeric access to a variable, script-function entries, and the stack of
// variable frames (one per running script function).

namespace Con
{
// A variable's value as an integer / a 32-bit float (the float variable's
// precision), and stores of the three kinds (a bound variable goes through its
// console type).
U32 getVariableIntValue(VariableEntry* entry);
F32 getVariableFloatValue(VariableEntry* entry);
const char* getVariableStringValue(VariableEntry* entry);
void setVariableIntValue(VariableEntry* entry, U32 value);
void setVariableFloatValue(VariableEntry* entry, F32 value);
void setVariableStringValue(VariableEntry* entry, const char* value);

// Registers the script function name in ns: an entry of that name in ns's own
// list is reused (its old code block reference dropped); the entry takes a
// reference on block. ip is the code index of the first operand of the
// function's DECLARE_FUNCTION (0 for a declaration without body).
void addScriptFunction(Namespace* ns, StringTableEntry name, CodeBlock* block, U32 ip);
// Drops the code block reference of every script function (console shutdown).
void releaseScriptFunctions(NamespaceEntry* list);

// One running script function's variables. Frames pushed for evaluated text
// may share the dictionary of an earlier frame.
struct ScriptFrame
{
   std::shared_ptr<VariableDictionary> vars;
   StringTableEntry functionName = nullptr;
   Namespace* ns = nullptr;
   CodeBlock* code = nullptr; // block and index executing in this frame
   U32 ip = 0;
};
std::vector<ScriptFrame>& scriptFrames();
void pushFrame(StringTableEntry functionName, Namespace* ns);
// A frame sharing the variables of the frame `levels` below the top (0: the
// top itself); false (nothing pushed) when there is no such frame.
bool pushSharedFrame(U32 levels);
void popFrame();
// The variables of the innermost frame, or null outside script functions.
VariableDictionary* topFrameVars();
// Sets a '%' variable (the sigil is added when missing) of the innermost
// frame; does nothing outside script functions.
void setLocalVariable(const char* name, const char* value);
} // namespace Con
