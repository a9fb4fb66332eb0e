// Namespaces with their function entries, their cached lookup tables, and
// packages. Variables are in consoleDictionary.cpp.
#include "console/consoleInternal.h"

#include "console/codeBlock.h"
#include "core/stringTable.h"

#include <algorithm>
#include <cstdio>
#include <strings.h>
#include <unordered_map>
#include <utility>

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

void NamespaceEntry::clearCode()
{
   if (mCode) mCode->decRefCount();
   mCode = nullptr;
   mPlainCall = false;
}

// A script function runs its body from the DECLARE_FUNCTION's operands; a
// declaration without body answers "".
const char* NamespaceEntry::executeScript(S32 argc, const char** argv)
{
   if (!mCode || !mFunctionOffset)
      return "";
   return mCode->execFunction(mFunctionOffset, argv[0], mFunctionName, mNamespace, U32(argc), argv,
                              mPackage, nullptr);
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
// Active packages in activation order; the saved count is the number active
// before a declaration unlinked them.
StringTableEntry gActivePackages[Namespace::MaxActivePackages];
U32 gNumActivePackages = 0;
U32 gOldNumActivePackages = 0;

// Hash of an interned name: its address shifted right by 2.
U32 nameHash(StringTableEntry name)
{
   return U32(uintptr_t(name) >> 2);
}

// Every namespace by its interned name and package: objects link theirs by
// name whenever they are added, and the list holds one per class and more.
struct NamespaceKeyHash
{
   size_t operator()(const std::pair<StringTableEntry, StringTableEntry>& key) const
   {
      return size_t(nameHash(key.first)) * 31 + nameHash(key.second);
   }
};
using NamespaceIndex =
   std::unordered_map<std::pair<StringTableEntry, StringTableEntry>, Namespace*, NamespaceKeyHash>;
NamespaceIndex& namespaceIndex()
{
   static auto* index = new NamespaceIndex; // kept past the statics, as the list is
   return *index;
}
} // namespace

Namespace* Namespace::find(StringTableEntry name, StringTableEntry package)
{
   Namespace*& found = namespaceIndex()[{name, package}];
   if (found) return found;
   Namespace* made = found = new Namespace;
   made->mName = name;
   made->mPackage = package;
   made->mNext = gNamespaceList;
   gNamespaceList = made;
   return made;
}

Namespace* Namespace::getNamespaceList()
{
   return gNamespaceList;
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
   namespaceIndex().clear();
   while (Namespace* ns = gNamespaceList)
   {
      gNamespaceList = ns->mNext;
      while (NamespaceEntry* entry = ns->mEntryList)
      {
         ns->mEntryList = entry->mNext;
         entry->clearCode();
         delete entry;
      }
      delete ns;
   }
   gGlobalNamespace = nullptr;
   gOverloadCounter = gGroupCounter = 0;
   gNumActivePackages = gOldNumActivePackages = 0;
   invalidateLookups();
}

void Namespace::invalidateLookups()
{
   smLookupSequence++;
   smResultSequence++;
}

// Tables stay until a lookup finds their chain changed.
void Namespace::linksChanged()
{
   smLinkSequence++;
   smResultSequence++;
}

// --- lookup ----------------------------------------------------------------------------

NamespaceEntry* Namespace::lookupRecursive(StringTableEntry name)
{
   for (Namespace* ns = this; ns; ns = ns->mParent)
      for (NamespaceEntry* entry = ns->mEntryList; entry; entry = entry->mNext)
         if (entry->mFunctionName == name) return entry;
   return nullptr;
}

// After a link changed anywhere, a table stays valid when the chain it was
// built over is still this namespace's chain; one walk settles that until
// the next change.
bool Namespace::tableIsCurrent()
{
   if (!mHashTable || mHashSequence != smLookupSequence)
      return false;
   if (mLinkSequence == smLinkSequence)
      return true;
   size_t depth = 0;
   for (Namespace* ns = this; ns; ns = ns->mParent, ++depth)
      if (depth == mHashChain.size() || mHashChain[depth] != ns)
         return false;
   if (depth != mHashChain.size())
      return false;
   mLinkSequence = smLinkSequence;
   return true;
}

// The table holds the first entry of each name along the chain, this
// namespace's entries before its parents'. Its size is odd and about 1.5
// times the count, so probing always meets an empty slot. A namespace
// without entries uses its parent's table: any change that rebuilds that one
// changes this one's chain or sequence as well.
void Namespace::buildHashTable()
{
   mHashChain.clear();
   for (Namespace* ns = this; ns; ns = ns->mParent)
      mHashChain.push_back(ns);
   mHashSequence = smLookupSequence;
   mLinkSequence = smLinkSequence;
   if (!mEntryList && mParent)
   {
      if (!mParent->tableIsCurrent())
         mParent->buildHashTable();
      mHashTable = mParent->mHashTable;
      mHashSize = mParent->mHashSize;
      return;
   }
   // Every entry along the chain is counted, shadowed ones too: an upper
   // bound found without a search per entry, so a rebuild stays linear.
   U32 count = 0;
   for (Namespace* ns = this; ns; ns = ns->mParent)
      for (NamespaceEntry* entry = ns->mEntryList; entry; entry = entry->mNext)
         count++;
   mHashSize = count + count / 2 + 1;
   mHashSize += (mHashSize & 1) ? 0 : 1;
   mOwnTable.assign(mHashSize, nullptr);
   mHashTable = mOwnTable.data();
   for (Namespace* ns = this; ns; ns = ns->mParent)
      for (NamespaceEntry* entry = ns->mEntryList; entry; entry = entry->mNext)
         insertIntoTable(entry);
}

// Probes from the name's slot: the first empty slot takes the entry, a slot
// already holding the name keeps the earlier (shadowing) entry.
void Namespace::insertIntoTable(NamespaceEntry* entry)
{
   for (U32 slot = nameHash(entry->mFunctionName) % mHashSize;; slot = (slot + 1) % mHashSize)
   {
      if (!mHashTable[slot]) mHashTable[slot] = entry;
      if (mHashTable[slot]->mFunctionName == entry->mFunctionName) return;
   }
}

NamespaceEntry* Namespace::lookup(StringTableEntry name)
{
   if (!tableIsCurrent()) buildHashTable();
   for (U32 slot = nameHash(name) % mHashSize; mHashTable[slot]; slot = (slot + 1) % mHashSize)
      if (mHashTable[slot]->mFunctionName == name) return mHashTable[slot];
   return nullptr;
}

void Namespace::getEntryList(Vector<NamespaceEntry*>* list)
{
   if (!tableIsCurrent()) buildHashTable();
   for (U32 slot = 0; slot < mHashSize; ++slot)
      if (mHashTable[slot]) list->push_back(mHashTable[slot]);
   std::sort(list->begin(), list->end(),
             [](NamespaceEntry* a, NamespaceEntry* b)
             { return strcasecmp(a->mFunctionName, b->mFunctionName) < 0; });
}

// --- entries -----------------------------------------------------------------------------

NamespaceEntry* Namespace::createLocalEntry(StringTableEntry name, bool* reused)
{
   if (reused) *reused = false;
   for (NamespaceEntry* entry = mEntryList; entry; entry = entry->mNext)
      if (entry->mFunctionName == name)
      {
         entry->clearCode();
         if (reused) *reused = true;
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

NamespaceEntry* Namespace::addEntry(StringTableEntry name, S32 type, const char* usage, S32 minArgs,
                                    S32 maxArgs)
{
   bool reused = false;
   NamespaceEntry* entry = createLocalEntry(name, &reused);
   // A redefinition keeps its entry where it was, so every lookup table
   // (names to entries) stays as it is; what call sites found goes stale.
   if (reused)
      smResultSequence++;
   else
      invalidateLookups();
   entry->mPlainCall = false;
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

void Namespace::addFunction(StringTableEntry name, CodeBlock* block, U32 offset)
{
   NamespaceEntry* entry = addEntry(name, NamespaceEntry::ScriptFunctionType, nullptr, 0, 0);
   entry->mCode = block;
   entry->mFunctionOffset = offset;
   if (block) block->incRefCount();
}

void Namespace::addOverload(const char* name, const char* usage)
{
   addMarker(name, gOverloadCounter++, NamespaceEntry::OverloadMarker, usage);
}

// A null usage repeats the last group's text, so a closing divider carries the
// opening one's.
void Namespace::markGroup(const char* name, const char* usage)
{
   if (usage) mLastGroupUsage = usage;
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
   if (!ns->mParent)
   {
      for (Namespace* walk = parent; walk; walk = walk->mParent)
         if (walk == ns)
         {
            Con::errorf("Error: cannot link namespace %s under %s: it is already one of its "
                        "parents.",
                        ns->mName ? ns->mName : "", parent->mName ? parent->mName : "");
            return false;
         }
      ns->mParent = parent;
      linksChanged();
   }
   ns->mRefCountToParent++;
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
   {
      ns->mParent = nullptr;
      linksChanged();
   }
   return true;
}

// --- packages --------------------------------------------------------------------------

// Entries follow their list: each one's owner becomes the namespace now
// holding it.
void Namespace::swapEntriesWith(Namespace* other)
{
   std::swap(mEntryList, other->mEntryList);
   for (NamespaceEntry* entry = mEntryList; entry; entry = entry->mNext)
      entry->mNamespace = this;
   for (NamespaceEntry* entry = other->mEntryList; entry; entry = entry->mNext)
      entry->mNamespace = other;
}

bool Namespace::isPackage(StringTableEntry name)
{
   for (Namespace* walk = gNamespaceList; name && walk; walk = walk->mNext)
      if (walk->mPackage == name) return true;
   return false;
}

U32 Namespace::getActivePackageCount()
{
   return gNumActivePackages;
}

StringTableEntry Namespace::getActivePackage(U32 index)
{
   return index < gNumActivePackages ? gActivePackages[index] : nullptr;
}

// The package's namespace P goes right behind its base B and takes B's
// entries, while B (the namespace everybody refers to) takes the package's.
void Namespace::activatePackage(StringTableEntry name)
{
   if (gNumActivePackages == MaxActivePackages)
   {
      Con::printf("ActivatePackage(%s) failed - Max package limit reached: %d", name ? name : "",
                  S32(MaxActivePackages));
      return;
   }
   if (!name) return;
   for (U32 i = 0; i < gNumActivePackages; ++i)
      if (gActivePackages[i] == name) return;
   invalidateLookups();
   for (Namespace* walk = gNamespaceList; walk; walk = walk->mNext)
      if (walk->mPackage == name)
      {
         Namespace* parent = find(walk->mName);
         walk->mParent = parent->mParent;
         parent->mParent = walk;
         parent->swapEntriesWith(walk);
      }
   gActivePackages[gNumActivePackages++] = name;
}

// Undoes the packages from the last activated back to this one.
void Namespace::deactivatePackage(StringTableEntry name)
{
   U32 position = 0;
   while (position < gNumActivePackages && gActivePackages[position] != name)
      position++;
   if (position == gNumActivePackages) return;
   invalidateLookups();
   for (U32 i = gNumActivePackages; i-- > position;)
      for (Namespace* walk = gNamespaceList; walk; walk = walk->mNext)
         if (walk->mPackage == gActivePackages[i])
         {
            Namespace* parent = find(walk->mName);
            parent->mParent = walk->mParent;
            walk->mParent = nullptr;
            parent->swapEntriesWith(walk);
         }
   gNumActivePackages = position;
}

void Namespace::unlinkPackages()
{
   gOldNumActivePackages = gNumActivePackages;
   if (gNumActivePackages) deactivatePackage(gActivePackages[0]);
}

// The names stay in the array after deactivation, so they are read back from it.
void Namespace::relinkPackages()
{
   U32 count = gOldNumActivePackages;
   for (U32 i = 0; i < count; ++i)
      activatePackage(gActivePackages[i]);
}

// --- interpreter support ---------------------------------------------------------------------

namespace Con
{
void pushFrame(StringTableEntry functionName, Namespace* ns)
{
   evalState().pushFrame(functionName, ns);
}

bool pushSharedFrame(U32 levels)
{
   EvalState& state = evalState();
   const U32 depth = state.frames().size();
   if (levels >= depth)
      return false;
   state.pushFrameRef(S32(depth - 1 - levels));
   return true;
}

void popFrame()
{
   evalState().popFrame();
}

void setLocalVariable(const char* name, const char* value)
{
   if (VariableDictionary* vars = topFrameVars())
      vars->setVariable(prependSigil(name, '%'), value);
}
} // namespace Con
