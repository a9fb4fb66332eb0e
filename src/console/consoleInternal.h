// Inside the console: namespaces with their function entries, the global
// variable dictionary, and the interpreter state the console core reads
// (trace flag, frame depth, executing file, current object). Nothing outside
// src/console/ includes this. Main thread only; nothing here is locked.
#pragma once

#include "console/compiler/compiler.h"
#include "console/console.h"

#include "core/vector.h"

#include <cstring>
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
   CodeBlock* mCode = nullptr; // script functions; one counted reference
   U32 mFunctionOffset = 0;    // code index of the body; 0 for a bare declaration
   // Set by the interpreter once it has checked that calls of this script
   // function may begin the short way; cleared whenever the entry changes.
   bool mPlainCall = false;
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
   // Script functions run their block from the code index.
   const char* execute(S32 argc, const char** argv, SimObject* thisObject);
   // Drops the code block reference of a script function.
   void clearCode();

private:
   bool argCountIsValid(S32 argc) const;
   const char* executeScript(S32 argc, const char** argv);
};

// A namespace: the global one (no name), one per class and script class, its
// parent chain following the class hierarchy. A package's version of a
// namespace is a second namespace of the same name with the package's name;
// while the package is active it sits right behind the base in the parent
// chain and holds the functions the package replaced. Namespaces live until
// the console shuts down.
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
   // Open-addressed table of every entry visible here (the first of each name
   // along the parent chain): this namespace's own, or its parent's when it
   // has no entries of its own. Valid while mHashSequence equals the global
   // entry sequence and the parent chain is the one it was built over
   // (mHashChain; checked again only after some link changed).
   NamespaceEntry** mHashTable = nullptr;
   U32 mHashSize = 0;
   U32 mHashSequence = 0;
   U32 mLinkSequence = 0;
   std::vector<NamespaceEntry*> mOwnTable;
   std::vector<Namespace*> mHashChain;
   const char* mLastGroupUsage = nullptr;

   // The namespace with exactly this name and package, created when missing.
   static Namespace* find(StringTableEntry name, StringTableEntry package = nullptr);
   // Null before init and after shutdown.
   static Namespace* global();
   static void init();
   static void shutdown();
   // Head of the list of every namespace (newest first).
   static Namespace* getNamespaceList();
   // Every lookup table goes stale: called whenever an entry is added (not
   // when one is defined again) and when a package is activated or
   // deactivated.
   static void invalidateLookups();
   // Changes whenever what a lookup finds may change (an entry added, a
   // package switched, a parent linked or unlinked): what was looked up under
   // one value stays valid while it holds.
   static U32 lookupSequence() { return smResultSequence; }

   // The first entry of that interned name along the parent chain, or null;
   // through the cached lookup table.
   NamespaceEntry* lookup(StringTableEntry name);
   // The same by walking the entry lists.
   NamespaceEntry* lookupRecursive(StringTableEntry name);
   // The entry of that name in this namespace, emptied of its code, or a new
   // one; reused (when given) says which.
   NamespaceEntry* createLocalEntry(StringTableEntry name, bool* reused = nullptr);

   // A script function of block at code index offset (takes a reference).
   void addFunction(StringTableEntry name, CodeBlock* block, U32 offset);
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

   // Every entry visible here, sorted by function name ignoring case.
   void getEntryList(Vector<NamespaceEntry*>* list);
   // As VariableDictionary::tabComplete, over the functions visible here.
   const char* tabComplete(const char* prevText, S32 baseLen, bool forward);

   // --- packages ---
   static bool isPackage(StringTableEntry name);
   // At most MaxActivePackages; a null or already active name does nothing.
   static void activatePackage(StringTableEntry name);
   // Also deactivates every package activated after it.
   static void deactivatePackage(StringTableEntry name);
   static U32 getActivePackageCount();
   static StringTableEntry getActivePackage(U32 index);
   // Around a function declaration: every package off, then back in order.
   static void unlinkPackages();
   static void relinkPackages();
   enum
   {
      MaxActivePackages = 512
   };

private:
   static inline U32 smLookupSequence = 0; // entries and packages
   static inline U32 smLinkSequence = 0;   // parent links
   static inline U32 smResultSequence = 0; // either

   NamespaceEntry* addEntry(StringTableEntry name, S32 type, const char* usage, S32 minArgs,
                            S32 maxArgs);
   NamespaceEntry* addMarker(const char* name, S32 counter, S32 type, const char* usage);
   Namespace* base();
   bool tableIsCurrent();
   void buildHashTable();
   static void linksChanged();
   void insertIntoTable(NamespaceEntry* entry);
   void swapEntriesWith(Namespace* other);
};

// A script variable: its text with the integer and float read from it cached
// beside it, or a number set directly (the text made on demand), or a binding
// to compiled storage of a console type (type id >= 0). Entries are recycled
// (create / recycle) so that calls do not allocate for their locals.
class VariableEntry
{
public:
   enum
   {
      TypeInternalInt = -3,
      TypeInternalFloat = -2,
      TypeInternalString = -1,
   };
   StringTableEntry name = nullptr; // '$' or '%' included
   VariableEntry* nextEntry = nullptr;
   S32 type = TypeInternalString;
   U32 nameHash = 0; // StringTable::entryHash of name, set as it joins a table
   char* sval; // owned unless it is the shared empty text
   U32 ival = 0; // for a float, getIntValue truncates fval instead
   // The float value, a single-precision number (each store narrows it),
   // kept widened so that the interpreter's loads convert nothing.
   F64 fval = 0;
   U32 bufferLen = 0;       // capacity of sval; 0 for the shared empty text
   void* dataPtr = nullptr; // storage of a bound variable
   U32 textLength = 0;      // of sval, for the string type
   bool textIsPlainInt = false; // sval is the plain integer ival (readPlainInt)
   bool inTable = false;        // in its dictionary's buckets (not pending)

   VariableEntry() : VariableEntry(nullptr) {}
   explicit VariableEntry(StringTableEntry entryName);
   ~VariableEntry();
   VariableEntry(const VariableEntry&) = delete;
   VariableEntry& operator=(const VariableEntry&) = delete;

   // A new string-typed empty entry, from the spare entries when there are.
   static VariableEntry* create(StringTableEntry entryName);
   // Makes this (unused) entry a new string-typed empty one of that name,
   // keeping its text buffer.
   void activate(StringTableEntry entryName)
   {
      name = entryName;
      nextEntry = nullptr;
      type = TypeInternalString;
      sval[0] = 0; // the shared empty text, or this entry's buffer
      textLength = 0;
      textIsPlainInt = false;
      inTable = false;
      ival = 0;
      fval = 0;
      dataPtr = nullptr;
   }
   // activate, then the integer value set (an internal integer's text is
   // made from the value, so the text fields are left as they are).
   void activateInt(StringTableEntry entryName, U32 value)
   {
      name = entryName;
      nextEntry = nullptr;
      type = TypeInternalInt;
      inTable = false;
      ival = value;
      fval = F32(value);
      dataPtr = nullptr;
   }
   // Returns an entry to the spares (or frees it).
   static void recycle(VariableEntry* entry);
   // Frees the spares (console shutdown).
   static void releaseSpares();

   bool isBound() const { return type >= 0; }
   U32 getIntValue();
   F32 getFloatValue();
   // Valid until the variable changes (numbers: until the next formatting).
   const char* getStringValue();
   void setIntValue(U32 value);
   void setFloatValue(F32 value);
   void setStringValue(const char* value);
   // length bytes of value; plainInt is its plain-integer value when the
   // caller knows it (NoPlainInt: read from the text).
   void setStringValue(const char* value, U32 length, S64 plainInt);
   // The same for a text in the interpreter's string stack, where 16 bytes
   // can be read at any text: a short plain integer is copied in one move.
   void setStackText(const char* value, U32 length, S64 plainInt)
   {
      if (plainInt == Compiler::NoPlainInt || isBound() || length >= 16 || bufferLen < 16)
         return setStringValue(value, length, plainInt);
      std::memcpy(sval, value, 16);
      sval[length] = 0;
      textLength = length;
      textIsPlainInt = true;
      ival = U32(S32(plainInt));
      fval = F32(S32(plainInt));
      type = TypeInternalString;
   }
   // Makes the entry a binding to storage of console type typeId.
   void bind(S32 typeId, void* storage);

private:
   void releaseBuffer();
   void setBoundFrom(S32 numberType, void* number);
};

class EvalStateFrames;

// Variables of one scope: the globals ('$' names) or one running script
// function's locals ('%' names). Keyed by interned name (so case-blind), in
// a hash table whose buckets are chained on the entries' nextEntry.
class VariableDictionary
{
public:
   // A frame may share another frame's table; only the owner frees it.
   //
   // The interpreter makes a running function's locals through its slots
   // (execPlan.h) and leaves them out of the table while nothing looks for a
   // name there: they are "pending", found through the run's slot array, and
   // join the table before any look-up, change or listing by name.
   struct HashTableData
   {
      VariableDictionary* owner;
      S32 size;  // bucket count: 15, 59, 235, ...
      S32 count; // entries in the buckets (pending ones not counted)
      Vector<VariableEntry*> data;
      VariableEntry** pending = nullptr; // the owning run's slots
      U32 pendingCount = 0;
      // The variables the elements of arrays named (see element): per array,
      // by index, dense from 0 (an array walked by index reads its entries
      // in order). Emptied whenever the table loses a variable.
      struct ArrayElements
      {
         StringTableEntry array;
         U32 remembered; // entries set
         std::vector<VariableEntry*> byIndex;
      };
      std::vector<ArrayElements> arrays;
   };

   VariableDictionary();
   // A frame dictionary that uses ref's table.
   explicit VariableDictionary(VariableDictionary* ref);
   ~VariableDictionary();
   VariableDictionary(const VariableDictionary&) = delete;
   VariableDictionary& operator=(const VariableDictionary&) = delete;

   HashTableData* hashTable;
   // For a frame: what runs in it (kept by the interpreter for backtraces).
   StringTableEntry scopeName = nullptr;
   Namespace* scopeNamespace = nullptr;
   CodeBlock* code = nullptr;
   U32 ip = 0;
   bool kept = false; // pushed by pushKeptFrame

   VariableEntry* lookup(StringTableEntry name);
   VariableEntry* add(StringTableEntry name);
   // The variable named by the first length bytes of text, which end there
   // (a name built at run time, not interned: no trip to the string table
   // unless a new variable is made); letter case does not matter.
   VariableEntry* lookupText(const char* text, U32 length);
   VariableEntry* addText(const char* text, U32 length);
   // The variable an array's element with an integer index names (the
   // array's name followed by the index's digits), as remembered by
   // rememberElement since the table last lost a variable; null when not.
   // An array walked by index finds its variables without building names.
   VariableEntry* element(StringTableEntry array, S32 index) const;
   void rememberElement(StringTableEntry array, S32 index, VariableEntry* entry);
   void remove(VariableEntry* entry);
   void remove(StringTableEntry name);
   void reset();
   // reset without telling the interpreter: for a frame nothing refers to.
   void empty()
   {
      if (hashTable->count || hashTable->size != InitialBucketCount || !hashTable->arrays.empty())
         return emptyTable();
      // Only pending entries (slot storage, see LocalSlots): nothing to free.
      hashTable->pending = nullptr;
      hashTable->pendingCount = 0;
   }
   enum
   {
      InitialBucketCount = 15
   };
   S32 getBucketCount() const { return absorbPending(), hashTable->size; }
   S32 getCount() const { return absorbPending(), hashTable->count; }

   // The slots of the run that owns this frame (count of them), whose
   // entries are this frame's pending locals; null when the run ends.
   void setPendingSlots(VariableEntry** slots, U32 count)
   {
      if (hashTable->pendingCount) absorbPending();
      hashTable->pending = slots;
      hashTable->pendingCount = slots ? count : 0;
   }
   // For a slot of the owning run: the variable of that name; when missing
   // and create is set, the slot's storage made into it, pending. When no
   // entry is in the table, the name cannot be there (a pending local of that
   // name would be in the slot).
   VariableEntry* slotVariable(StringTableEntry name, bool create, VariableEntry& storage)
   {
      if (hashTable->count) return create ? add(name) : lookup(name);
      if (!create) return nullptr;
      storage.activate(name);
      return &storage;
   }

   // The text of the variable, "" when missing (with a warning when
   // $Con::warnUndefinedVariables is set).
   const char* getVariable(StringTableEntry name, bool* entValid = nullptr);
   void setVariable(StringTableEntry name, const char* value);
   void addVariable(const char* name, S32 type, void* storage);

   // Writes (or, without a file name, prints) an assignment for every
   // variable matching pattern, sorted by name; file lines end in CR LF.
   void exportVariables(const char* pattern, const char* fileName, bool append);
   void deleteVariables(const char* pattern);
   // The next name after (or before) prevText sharing its first baseLen
   // characters, case-blind; null when none.
   const char* tabComplete(const char* prevText, S32 baseLen, bool forward);

private:
   void emptyTable();
   // Drops every remembered element (their variables may go).
   void forgetElements() const;
   // The remembered elements of an array, or null.
   HashTableData::ArrayElements* elementsOf(StringTableEntry array) const;
   U32 bucketOf(U32 nameHash) const
   {
      // The hash's high bits scaled to the bucket count: no division.
      return U32((U64(nameHash) * U32(hashTable->size)) >> 32);
   }
   void link(VariableEntry* entry) const;
   void absorbPending() const;
   void grow() const;
   void freeEntries();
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

// The interpreter's state: the globals, the frames of the running script
// functions (locals), the variable a store goes to, and what the console
// core reads (trace flag, frame depth, executing file, current object).
struct EvalState
{
   VariableDictionary globalVars;
   Vector<VariableDictionary*> spareFrames; // emptied frames kept for the next calls
   enum
   {
      MaxSpareFrames = 64
   };
   VariableEntry* currentVariable = nullptr;
   S32 frameDepth = 0;                     // script frames running; indents traces
   bool traceOn = false;                   // the script function trace sets it
   bool debuggerHooks = false;             // a script debugger's client is connected
   StringTableEntry currentFile = nullptr; // file of the executing code block
   SimObject* thisObject = nullptr;        // object of the method being called

   // The interpreter makes the frame of a script call only when something
   // needs it: until then the frames of the innermost calls are pending, and
   // every use of the frame stack below has them made first (in call order,
   // by makePendingFrames).
   bool framesPending = false;
   void (*makePendingFrames)() = nullptr;
   void syncFrames()
   {
      if (framesPending) makePendingFrames();
   }

   // The frames, the running function's last; owned.
   const Vector<VariableDictionary*>& frames()
   {
      syncFrames();
      return stack;
   }
   // A frame with a table of its own for a script function's locals.
   void pushFrame(StringTableEntry frameName, Namespace* ns);
   // A frame its owner keeps from call to call (the interpreter's runs):
   // emptied, not freed, when popped.
   void pushKeptFrame(VariableDictionary* frame, StringTableEntry frameName, Namespace* ns)
   {
      syncFrames();
      frame->scopeName = frameName;
      frame->scopeNamespace = ns;
      frame->code = nullptr;
      frame->ip = 0;
      frame->kept = true;
      stack.push_back(frame);
      frameDepth = S32(stack.size());
   }
   // A frame sharing the table of the frame at stackIndex.
   void pushFrameRef(S32 stackIndex);
   void popFrame()
   {
      syncFrames();
      if (stack.empty()) return;
      VariableDictionary* frame = stack.last();
      stack.pop_back();
      frameDepth = S32(stack.size());
      currentVariable = nullptr;
      if (frame->kept)
         frame->empty();
      else
         dropFrame(frame);
   }
   // Frees the spare frames and entries (console shutdown).
   void releaseSpares();
   // The innermost frame, or null at top level.
   VariableDictionary* topFrame()
   {
      syncFrames();
      return stack.empty() ? nullptr : stack.last();
   }
   // The variable named name (with its sigil) in the innermost scope it
   // belongs to: '%' names in the top frame (null at top level), others global.
   VariableEntry* findVariable(StringTableEntry name);
   VariableEntry* addVariable(StringTableEntry name);

private:
   // A popped frame that is not kept: emptied into the spares, or freed.
   void dropFrame(VariableDictionary* frame);

   Vector<VariableDictionary*> stack;
};
// The one evaluation state (made on first use).
inline EvalState& evalState()
{
   static EvalState state;
   return state;
}

// $Con::warnUndefinedVariables: reading a missing variable warns.
bool warnsUndefinedVariables();

// The clock of message time stamps (the platform tick count); tests replace it.
typedef U32 (*TickSource)();
void setTimestampClock(TickSource source);

// The script functions exec and compile.
bool executeFile(const char* fileName, bool noCalls, bool journalScript);
bool compileFile(const char* fileName);
// "->Namespace::function" for every frame from the bottom.
std::string backtraceText();

// --- helpers of the console function library ---
// A copy of length bytes of text (terminated) in a return buffer.
char* returnText(const char* text, size_t length);
char* returnText(const std::string& text);
// strformat: the format applied to value in 64 bytes; "" with an error for a
// format without exactly one known conversion.
const char* strFormatValue(const char* format, const char* value);
const char* getSubStr(const char* text, S32 start, S32 count);
const char* strSwizzle(const char* text, S32 count);
const char* strReplace(const char* text, const char* from, const char* to);

// Files: a file or a directory tree copied inside the working directory; the
// page opened in the browser (http, https, or a local file's file:// form);
// whether a file may be written; sub-directory names joined with blanks.
bool pathCopy(const char* from, const char* to, bool noOverwrite);
bool gotoWebPage(const char* address);
bool isWriteableFileName(const char* fileName);
const char* getDirectoryList(const char* path, S32 depth);
// Whether the resource manager knows a file under that directory path.
bool isResourceDirectory(const char* path);

// The name with '$' (or the given sigil) in front when it lacks one.
StringTableEntry prependSigil(const char* name, char sigil);
// StringTable::insert(text), through a small cache of the texts named
// before at the same address.
StringTableEntry internName(const char* text);
// StringTable::lookup(text) the same way: null when no such name exists.
StringTableEntry findName(const char* text);
} // namespace Con

// --- interpreter support ---------------------------------------------------------------
// What the interpreter reaches through: numeric access to a variable,
// script-function entries, and the frames of the evaluation state.

namespace Con
{
// A variable's value as an integer / a 32-bit float / text, and stores of the
// three kinds (a bound variable goes through its console type).
inline U32 getVariableIntValue(VariableEntry* entry) { return entry->getIntValue(); }
inline F32 getVariableFloatValue(VariableEntry* entry) { return entry->getFloatValue(); }
inline const char* getVariableStringValue(VariableEntry* entry) { return entry->getStringValue(); }
inline void setVariableIntValue(VariableEntry* entry, U32 value) { entry->setIntValue(value); }
inline void setVariableFloatValue(VariableEntry* entry, F32 value) { entry->setFloatValue(value); }
inline void setVariableStringValue(VariableEntry* entry, const char* value)
{
   entry->setStringValue(value);
}

// Registers the script function name in ns (an entry of that name is reused
// and its old code block reference dropped); ip is the code index of the first
// operand of the function's DECLARE_FUNCTION (0 for a declaration without body).
// Active packages swap entry lists between namespaces, so they are all
// deactivated around the declaration and reactivated in order afterwards.
inline void addScriptFunction(Namespace* ns, StringTableEntry name, CodeBlock* block, U32 ip)
{
   Namespace::unlinkPackages();
   ns->addFunction(name, block, ip);
   Namespace::relinkPackages();
}

// Frames of running script functions, kept in the evaluation state; the
// frame depth that indents traces follows them.
void pushFrame(StringTableEntry functionName, Namespace* ns);
// A frame sharing the variables of the frame `levels` below the top (0: the
// top itself); false (nothing pushed) when there is no such frame.
bool pushSharedFrame(U32 levels);
void popFrame();
// The variables of the innermost frame, or null outside script functions.
inline VariableDictionary* topFrameVars() { return evalState().topFrame(); }
// Sets a '%' variable (the sigil is added when missing) of the innermost
// frame; does nothing outside script functions.
void setLocalVariable(const char* name, const char* value);
} // namespace Con
