// Namespaces with their function entries, and the global variables.
//
// This is the least the console core needs: namespaces found by interned
// name and package, parent links, entries for the compiled callbacks and the
// markers, and lookup along the parent chain. Packages and the cached lookup
// tables grow on this.
#include "console/consoleInternal.h"

#include "console/codeBlock.h"
#include "console/consoleTypes.h"
#include "core/stringTable.h"

#include <cstdio>
#include <cstdlib>
#include <string>

// --- entries -------------------------------------------------------------------------

bool NamespaceEntry::argCountIsValid(S32 argc) const
{
   if ((mMinArgs && argc < mMinArgs) || (mMaxArgs && argc > mMaxArgs))
   {
      Con::warnfWithCategory(Con::Script, "%s::%s - wrong number of arguments.",
                             mNamespace->mName ? mNamespace->mName : "", mFunctionName);
      Con::warnfWithCategory(Con::Script, "usage: %s", mUsage ? mUsage : "");
      return false;
   }
   return true;
}

// A script function runs its body from the DECLARE_FUNCTION's operands; a
// declaration without body answers "".
const char* NamespaceEntry::executeScript(S32 argc, const char** argv)
{
   if (!mCode || !mFunctionOffset)
      return "";
   return mCode->exec(mFunctionOffset, argv[0], mNamespace, U32(argc), argv, false, mPackage, -1);
}

const char* NamespaceEntry::execute(S32 argc, const char** argv, SimObject* thisObject)
{
   if (mType == ScriptFunctionType)
      return executeScript(argc, argv);
   if (mType < StringCallbackType)
      return ""; // markers
   if (!argCountIsValid(argc))
      return "";
   char* number = Con::getReturnBuffer(32);
   switch (mType)
   {
   case StringCallbackType:
      return cb.mStringCallbackFunc(thisObject, argc, argv);
   case IntCallbackType:
      std::snprintf(number, 32, "%d", cb.mIntCallbackFunc(thisObject, argc, argv));
      return number;
   case FloatCallbackType:
      std::snprintf(number, 32, "%g", double(cb.mFloatCallbackFunc(thisObject, argc, argv)));
      return number;
   case BoolCallbackType:
      std::snprintf(number, 32, "%d", cb.mBoolCallbackFunc(thisObject, argc, argv) ? 1 : 0);
      return number;
   default:
      cb.mVoidCallbackFunc(thisObject, argc, argv);
      return "";
   }
}

// --- namespaces ----------------------------------------------------------------------

namespace
{
Namespace* gNamespaceList = nullptr;
Namespace* gGlobalNamespace = nullptr;
S32 gOverloadCounter = 0;
S32 gGroupCounter = 0;
} // namespace

Namespace* Namespace::find(StringTableEntry name, StringTableEntry package)
{
   for (Namespace* walk = gNamespaceList; walk; walk = walk->mNext)
      if (walk->mName == name && walk->mPackage == package)
         return walk;
   Namespace* made = new Namespace;
   made->mName = name;
   made->mPackage = package;
   made->mNext = gNamespaceList;
   gNamespaceList = made;
   return made;
}

Namespace* Namespace::global()
{
   return gGlobalNamespace;
}

void Namespace::init()
{
   gGlobalNamespace = find(nullptr, nullptr);
}

// Frees every namespace and entry: the names they hold belong to a string
// table that may be rebuilt before the console starts again.
void Namespace::shutdown()
{
   while (Namespace* ns = gNamespaceList)
   {
      gNamespaceList = ns->mNext;
      Con::releaseScriptFunctions(ns->mEntryList);
      while (NamespaceEntry* entry = ns->mEntryList)
      {
         ns->mEntryList = entry->mNext;
         delete entry;
      }
      delete ns;
   }
   gGlobalNamespace = nullptr;
   gOverloadCounter = gGroupCounter = 0;
}

NamespaceEntry* Namespace::lookup(StringTableEntry name)
{
   for (Namespace* ns = this; ns; ns = ns->mParent)
      for (NamespaceEntry* entry = ns->mEntryList; entry; entry = entry->mNext)
         if (entry->mFunctionName == name)
            return entry;
   return nullptr;
}

NamespaceEntry* Namespace::createLocalEntry(StringTableEntry name)
{
   for (NamespaceEntry* entry = mEntryList; entry; entry = entry->mNext)
      if (entry->mFunctionName == name)
      {
         entry->mCode = nullptr;
         return entry;
      }
   NamespaceEntry* entry = new NamespaceEntry;
   entry->mNamespace = this;
   entry->mFunctionName = name;
   entry->mPackage = mPackage;
   entry->mNext = mEntryList;
   mEntryList = entry;
   return entry;
}

NamespaceEntry* Namespace::addEntry(StringTableEntry name, S32 type, const char* usage,
                                    S32 minArgs, S32 maxArgs)
{
   NamespaceEntry* entry = createLocalEntry(name);
   entry->mType = type;
   entry->mUsage = usage;
   entry->mMinArgs = minArgs;
   entry->mMaxArgs = maxArgs;
   return entry;
}

// Markers are named name_N with their own counter, min -1, max -2.
NamespaceEntry* Namespace::addMarker(const char* name, S32 counter, S32 type, const char* usage)
{
   char buffer[512];
   std::snprintf(buffer, sizeof(buffer), "%s_%d", name, counter);
   NamespaceEntry* entry = addEntry(StringTable::insert(buffer), type, usage, -1, -2);
   entry->cb.mGroupName = name;
   return entry;
}

void Namespace::addOverload(const char* name, const char* usage)
{
   addMarker(name, gOverloadCounter++, NamespaceEntry::OverloadMarker, usage);
}

// A null usage repeats the last group's text, so a closing divider carries the
// opening one's.
void Namespace::markGroup(const char* name, const char* usage)
{
   if (usage)
      mLastGroupUsage = usage;
   addMarker(name, gGroupCounter++, NamespaceEntry::GroupMarker, usage ? usage : mLastGroupUsage);
}

Namespace* Namespace::base()
{
   Namespace* walk = this;
   while (walk->mParent && walk->mParent->mName == mName)
      walk = walk->mParent;
   return walk;
}

bool Namespace::setParent(Namespace* parent)
{
   Namespace* ns = base();
   if (ns->mParent && ns->mParent != parent)
   {
      Con::errorf("Error: cannot change namespace parent linkage for %s from %s to %s.",
                  ns->mName ? ns->mName : "", ns->mParent->mName ? ns->mParent->mName : "",
                  parent && parent->mName ? parent->mName : "");
      return false;
   }
   ns->mRefCountToParent++;
   ns->mParent = parent;
   return true;
}

bool Namespace::unlinkParent(Namespace* parent)
{
   Namespace* ns = base();
   if (ns->mParent != parent)
   {
      Con::errorf("Error, cannot unlink namespace parent linkage for %s for %s.",
                  ns->mName ? ns->mName : "", parent && parent->mName ? parent->mName : "");
      return false;
   }
   if (ns->mRefCountToParent && --ns->mRefCountToParent == 0)
      ns->mParent = nullptr;
   return true;
}

// --- global variables -----------------------------------------------------------------

VariableEntry* VariableDictionary::lookup(StringTableEntry name)
{
   auto found = mEntries.find(name);
   return found == mEntries.end() ? nullptr : &found->second;
}

VariableEntry* VariableDictionary::add(StringTableEntry name)
{
   VariableEntry& entry = mEntries[name];
   entry.name = name;
   return &entry;
}

void VariableDictionary::remove(StringTableEntry name)
{
   mEntries.erase(name);
}

const char* VariableDictionary::getVariable(StringTableEntry name)
{
   VariableEntry* entry = lookup(name);
   if (!entry)
      return "";
   if (entry->type >= 0)
      return Con::getData(entry->type, entry->storage, 0);
   return entry->value.c_str();
}

void VariableDictionary::setVariable(StringTableEntry name, const char* value)
{
   VariableEntry* entry = add(name);
   if (!value)
      value = "";
   if (entry->type >= 0)
      Con::setData(entry->type, entry->storage, 0, 1, &value);
   else
      entry->value = value;
}

void VariableDictionary::addVariable(const char* name, S32 type, void* storage)
{
   VariableEntry* entry = add(Con::prependSigil(name, '$'));
   entry->type = type;
   entry->storage = storage;
   entry->value.clear();
}

namespace Con
{
EvalState& evalState()
{
   static EvalState state;
   return state;
}

StringTableEntry prependSigil(const char* name, char sigil)
{
   if (name[0] == sigil)
      return StringTable::insert(name);
   std::string withSigil(1, sigil);
   withSigil += name;
   return StringTable::insert(withSigil.c_str());
}
} // namespace Con

// --- interpreter support ---------------------------------------------------------------------
// Variables keep their value as text here: numbers are formatted on store
// ("%d", "%g") and read back on load; a float reads back at 32-bit precision.

namespace Con
{
U32 getVariableIntValue(VariableEntry* entry)
{
   const char* text = getVariableStringValue(entry);
   return U32(std::strtoll(text, nullptr, 10));
}

F32 getVariableFloatValue(VariableEntry* entry)
{
   return F32(Compiler::readFloat(getVariableStringValue(entry)));
}

const char* getVariableStringValue(VariableEntry* entry)
{
   if (entry->type >= 0)
      return Con::getData(entry->type, entry->storage, 0);
   return entry->value.c_str();
}

void setVariableStringValue(VariableEntry* entry, const char* value)
{
   if (entry->type >= 0)
      Con::setData(entry->type, entry->storage, 0, 1, &value);
   else
      entry->value = value;
}

void setVariableIntValue(VariableEntry* entry, U32 value)
{
   char text[32];
   std::snprintf(text, sizeof(text), "%d", S32(value));
   setVariableStringValue(entry, text);
}

void setVariableFloatValue(VariableEntry* entry, F32 value)
{
   char text[32];
   std::snprintf(text, sizeof(text), "%g", double(value));
   setVariableStringValue(entry, text);
}

void addScriptFunction(Namespace* ns, StringTableEntry name, CodeBlock* block, U32 ip)
{
   for (NamespaceEntry* entry = ns->mEntryList; entry; entry = entry->mNext)
      if (entry->mFunctionName == name && entry->mCode)
      {
         entry->mCode->decRefCount();
         entry->mCode = nullptr;
      }
   NamespaceEntry* entry = ns->createLocalEntry(name);
   entry->mType = NamespaceEntry::ScriptFunctionType;
   entry->mUsage = nullptr;
   entry->mMinArgs = entry->mMaxArgs = 0;
   entry->mCode = block;
   entry->mFunctionOffset = ip;
   block->incRefCount();
}

void releaseScriptFunctions(NamespaceEntry* list)
{
   for (NamespaceEntry* entry = list; entry; entry = entry->mNext)
      if (CodeBlock* block = entry->mCode)
      {
         entry->mCode = nullptr;
         block->decRefCount();
      }
}

std::vector<ScriptFrame>& scriptFrames()
{
   static std::vector<ScriptFrame> frames;
   return frames;
}

void pushFrame(StringTableEntry functionName, Namespace* ns)
{
   ScriptFrame frame;
   frame.vars = std::make_shared<VariableDictionary>();
   frame.functionName = functionName;
   frame.ns = ns;
   scriptFrames().push_back(std::move(frame));
   evalState().frameDepth = S32(scriptFrames().size());
}

bool pushSharedFrame(U32 levels)
{
   std::vector<ScriptFrame>& frames = scriptFrames();
   if (levels >= frames.size())
      return false;
   ScriptFrame frame = frames[frames.size() - 1 - levels];
   frames.push_back(std::move(frame));
   evalState().frameDepth = S32(frames.size());
   return true;
}

void popFrame()
{
   if (!scriptFrames().empty())
      scriptFrames().pop_back();
   evalState().frameDepth = S32(scriptFrames().size());
}

VariableDictionary* topFrameVars()
{
   return scriptFrames().empty() ? nullptr : scriptFrames().back().vars.get();
}

void setLocalVariable(const char* name, const char* value)
{
   if (VariableDictionary* vars = topFrameVars())
      vars->setVariable(prependSigil(name, '%'), value);
}
} // namespace Con
