// Script variables: entries with their cached numbers, the dictionaries of the
// globals and of each running script function, export and deletion by
// pattern, and the interpreter's frame stack.
#include "console/consoleInternal.h"

#include "console/consoleTypes.h"
#include "console/interpreterStack.h"
#include "console/localSlots.h"
#include "core/blockCache.h"
#include "core/fileStream.h"
#include "core/patterns.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "platform/platformString.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <strings.h>

using Compiler::NoPlainInt;
using Compiler::readFloat;
using Compiler::readPlainInt;

namespace
{
// The text of every entry that has none of its own; its one byte stays 0.
char gEmptyText[1] = {0};

// Texts longer than this are not read as numbers.
constexpr size_t MaxNumericTextLength = 255;
// Export lines are formatted in a buffer of this size (longer lines are cut).
constexpr U32 ExportLineSize = 1024;
} // namespace

// --- entries ---------------------------------------------------------------------------

namespace
{
// Entries given back by dictionaries, chained on nextEntry, with their text
// buffers; reused by create so that calls do not allocate for their locals.
VariableEntry* gSpareEntries = nullptr;
U32 gSpareEntryCount = 0;
// Beyond these the spares are freed instead of kept.
constexpr U32 MaxSpareEntries = 4096;
constexpr U32 MaxSpareBuffer = 256;
} // namespace

namespace
{
// Entries beyond the spares come from the block cache: a function that
// fills an array of thousands makes and frees that many on every call.
VariableEntry* newEntry(StringTableEntry name)
{
   return new (BlockCache::allocate(sizeof(VariableEntry))) VariableEntry(name);
}

void deleteEntry(VariableEntry* entry)
{
   entry->~VariableEntry();
   BlockCache::release(entry, sizeof(VariableEntry));
}
} // namespace

VariableEntry::VariableEntry(StringTableEntry entryName) : name(entryName), sval(gEmptyText) {}

VariableEntry::~VariableEntry()
{
   releaseBuffer();
}

VariableEntry* VariableEntry::create(StringTableEntry entryName)
{
   VariableEntry* entry = gSpareEntries;
   if (!entry)
      return newEntry(entryName);
   gSpareEntries = entry->nextEntry;
   gSpareEntryCount--;
   entry->name = entryName;
   entry->nextEntry = nullptr;
   return entry;
}

// A spare is an empty string entry; a small buffer stays for its next use.
// Slot storage stays where it is.
void VariableEntry::recycle(VariableEntry* entry)
{
   if (LocalSlots::isStorage(entry))
   {
      entry->name = nullptr;
      entry->inTable = false;
      return;
   }
   if (gSpareEntryCount >= MaxSpareEntries)
   {
      deleteEntry(entry);
      return;
   }
   if (entry->bufferLen > MaxSpareBuffer)
      entry->releaseBuffer();
   if (entry->bufferLen) entry->sval[0] = 0;
   entry->type = TypeInternalString;
   entry->ival = 0;
   entry->fval = 0;
   entry->dataPtr = nullptr;
   entry->textLength = 0;
   entry->textIsPlainInt = false;
   entry->inTable = false;
   entry->nextEntry = gSpareEntries;
   gSpareEntries = entry;
   gSpareEntryCount++;
}

void VariableEntry::releaseSpares()
{
   while (VariableEntry* entry = gSpareEntries)
   {
      gSpareEntries = entry->nextEntry;
      deleteEntry(entry);
   }
   gSpareEntryCount = 0;
}

void VariableEntry::releaseBuffer()
{
   if (bufferLen) delete[] sval;
   sval = gEmptyText;
   bufferLen = 0;
}

U32 VariableEntry::getIntValue()
{
   if (type == TypeInternalFloat) return Compiler::floatToInt(fval);
   if (!isBound()) return ival;
   return U32(strToInt(Con::getData(type, dataPtr, 0)));
}

F32 VariableEntry::getFloatValue()
{
   if (!isBound()) return F32(fval);
   return F32(readFloat(Con::getData(type, dataPtr, 0)));
}

const char* VariableEntry::getStringValue()
{
   switch (type)
   {
   case TypeInternalInt:
      return Con::getData(TypeS32, &ival, 0);
   case TypeInternalFloat:
   {
      F32 value = F32(fval);
      return Con::getData(TypeF32, &value, 0);
   }
   case TypeInternalString:
      return sval;
   default:
      return Con::getData(type, dataPtr, 0);
   }
}

// A number goes into a bound variable as the text its own type makes of it.
void VariableEntry::setBoundFrom(S32 numberType, void* number)
{
   const char* text = Con::getData(numberType, number, 0);
   Con::setData(type, dataPtr, 0, 1, &text);
}

// Numbers keep the text buffer for the next text the variable takes.
void VariableEntry::setIntValue(U32 value)
{
   if (isBound())
      return setBoundFrom(TypeS32, &value);
   ival = value;
   fval = F32(value);
   type = TypeInternalInt;
}

void VariableEntry::setFloatValue(F32 value)
{
   if (isBound())
      return setBoundFrom(TypeF32, &value);
   fval = value;
   type = TypeInternalFloat;
}

void VariableEntry::setStringValue(const char* value)
{
   if (isBound())
   {
      Con::setData(type, dataPtr, 0, 1, &value);
      return;
   }
   setStringValue(value, U32(std::strlen(value)), NoPlainInt);
}

// The buffer holds at least (length + 16) with its low four bits cleared and
// is kept while it is large enough; it grows by half at least, so that text
// appended to a variable again and again is not copied to a new buffer each
// time. Texts longer than MaxNumericTextLength read as 0.
void VariableEntry::setStringValue(const char* value, U32 length, S64 plainInt)
{
   if (isBound())
   {
      Con::setData(type, dataPtr, 0, 1, &value);
      return;
   }
   S32 plain = S32(plainInt);
   textIsPlainInt = plainInt != NoPlainInt || (length <= 10 && readPlainInt(value, plain));
   bool numeric = length <= MaxNumericTextLength;
   fval = textIsPlainInt ? F32(plain) : numeric ? F32(readFloat(value)) : 0.0f;
   ival = textIsPlainInt ? U32(plain) : numeric ? U32(strToInt(value)) : 0;
   type = TypeInternalString;
   U32 needed = U32(length + 16) & ~15u;
   if (bufferLen < needed)
   {
      U32 capacity = std::max(needed, (bufferLen + bufferLen / 2 + 15) & ~15u);
      char* grown = new char[capacity];
      releaseBuffer();
      sval = grown;
      bufferLen = capacity;
   }
   std::memmove(sval, value, length);
   sval[length] = 0;
   textLength = length;
}

void VariableEntry::bind(S32 typeId, void* storage)
{
   releaseBuffer();
   type = typeId;
   dataPtr = storage;
}

// --- dictionaries ---------------------------------------------------------------------

VariableDictionary::VariableDictionary() : hashTable(new HashTableData)
{
   hashTable->owner = this;
   hashTable->size = InitialBucketCount;
   hashTable->count = 0;
   hashTable->data.setSize(InitialBucketCount);
   std::fill(hashTable->data.begin(), hashTable->data.end(), nullptr);
}

VariableDictionary::VariableDictionary(VariableDictionary* ref) : hashTable(ref->hashTable) {}

VariableDictionary::~VariableDictionary()
{
   if (hashTable->owner != this) return;
   freeEntries();
   delete hashTable;
}

// Puts an entry at the head of its bucket (the table grows first when the
// count then exceeds twice the bucket count).
void VariableDictionary::link(VariableEntry* entry) const
{
   if (++hashTable->count > hashTable->size * 2) grow();
   entry->nameHash = StringTable::entryHash(entry->name);
   U32 bucket = bucketOf(entry->nameHash);
   entry->nextEntry = hashTable->data[bucket];
   hashTable->data[bucket] = entry;
   entry->inTable = true;
}

void VariableDictionary::absorbPending() const
{
   for (U32 i = 0; i < hashTable->pendingCount; i++)
      if (VariableEntry* entry = hashTable->pending[i]; entry && !entry->inTable) link(entry);
}

VariableEntry* VariableDictionary::lookup(StringTableEntry name)
{
   absorbPending();
   for (VariableEntry* walk = hashTable->data[bucketOf(StringTable::entryHash(name))]; walk;
        walk = walk->nextEntry)
      if (walk->name == name) return walk;
   return nullptr;
}

VariableEntry* VariableDictionary::lookupText(const char* text, U32 length)
{
   absorbPending();
   const U32 hash = StringTable::textHash(text, length);
   for (VariableEntry* walk = hashTable->data[bucketOf(hash)]; walk; walk = walk->nextEntry)
   {
      if (walk->nameHash != hash) continue;
      // Names are mostly spelled as they were first interned: the exact
      // comparison first.
      const char* name = walk->name;
      if ((std::memcmp(name, text, length) == 0 || strncasecmp(name, text, length) == 0) &&
          name[length] == 0)
         return walk;
   }
   return nullptr;
}

// Rebuilds with bucket count x 4 - 1 buckets (15, 59, 235, ...).
void VariableDictionary::grow() const
{
   Vector<VariableEntry*> entries;
   entries.reserve(U32(hashTable->count));
   for (S32 i = 0; i < hashTable->size; ++i)
      for (VariableEntry* walk = hashTable->data[i]; walk; walk = walk->nextEntry)
         entries.push_back(walk);
   hashTable->size = hashTable->size * 4 - 1;
   hashTable->data.setSize(U32(hashTable->size));
   std::fill(hashTable->data.begin(), hashTable->data.end(), nullptr);
   for (VariableEntry* entry : entries)
   {
      U32 bucket = bucketOf(entry->nameHash);
      entry->nextEntry = hashTable->data[bucket];
      hashTable->data[bucket] = entry;
   }
}

VariableEntry* VariableDictionary::add(StringTableEntry name)
{
   if (VariableEntry* existing = lookup(name)) return existing;
   VariableEntry* entry = VariableEntry::create(name);
   link(entry);
   return entry;
}

VariableDictionary::HashTableData::ArrayElements* VariableDictionary::elementsOf(
    StringTableEntry array) const
{
   for (HashTableData::ArrayElements& elements : hashTable->arrays)
      if (elements.array == array)
         return &elements;
   return nullptr;
}

VariableEntry* VariableDictionary::element(StringTableEntry array, S32 index) const
{
   const HashTableData::ArrayElements* elements = elementsOf(array);
   return elements && U32(index) < elements->byIndex.size() ? elements->byIndex[U32(index)]
                                                             : nullptr;
}

void VariableDictionary::rememberElement(StringTableEntry array, S32 index, VariableEntry* entry)
{
   // A few arrays, each held densely: an index far past what is remembered
   // (a sparse array, a negative index) is looked up by name each time.
   constexpr size_t MaxArrays = 8, Slack = 64;
   HashTableData::ArrayElements* elements = elementsOf(array);
   if (!elements)
   {
      std::vector<HashTableData::ArrayElements>& arrays = hashTable->arrays;
      if (arrays.size() >= MaxArrays) return;
      elements = &arrays.emplace_back(HashTableData::ArrayElements{array, 0, {}});
   }
   const size_t limit = 2 * size_t(elements->remembered) + Slack;
   if (index < 0 || size_t(index) >= limit) return;
   std::vector<VariableEntry*>& byIndex = elements->byIndex;
   if (size_t(index) >= byIndex.size())
      byIndex.resize(std::min(limit, std::max(size_t(index) + 1, byIndex.size() * 2)), nullptr);
   if (!byIndex[size_t(index)]) elements->remembered++;
   byIndex[size_t(index)] = entry;
}

void VariableDictionary::forgetElements() const
{
   hashTable->arrays.clear();
}

VariableEntry* VariableDictionary::addText(const char* text, U32 length)
{
   if (VariableEntry* existing = lookupText(text, length)) return existing;
   VariableEntry* entry = VariableEntry::create(StringTable::insert(text));
   link(entry);
   return entry;
}

void VariableDictionary::remove(VariableEntry* entry)
{
   absorbPending();
   for (VariableEntry** link = &hashTable->data[bucketOf(entry->nameHash)]; *link;
        link = &(*link)->nextEntry)
      if (*link == entry)
      {
         forgetElements();
         *link = entry->nextEntry;
         hashTable->count--;
         if (Con::evalState().currentVariable == entry) Con::evalState().currentVariable = nullptr;
         Interpreter::forgetVariable(entry);
         VariableEntry::recycle(entry);
         return;
      }
}

void VariableDictionary::remove(StringTableEntry name)
{
   if (VariableEntry* entry = lookup(name)) remove(entry);
}

// Pending entries are slot storage (LocalSlots), which stays with the slots;
// the table's own entries go back to the spares.
void VariableDictionary::freeEntries()
{
   forgetElements();
   HashTableData& table = *hashTable;
   table.pending = nullptr;
   table.pendingCount = 0;
   for (VariableEntry** head = table.data.begin(); table.count; ++head)
      while (VariableEntry* entry = *head)
      {
         *head = entry->nextEntry;
         VariableEntry::recycle(entry);
         table.count--;
      }
}

// The bucket array keeps its size; only the first 15 buckets are used again.
void VariableDictionary::reset()
{
   absorbPending();
   for (VariableEntry* head : hashTable->data)
      for (VariableEntry* walk = head; walk; walk = walk->nextEntry)
         Interpreter::forgetVariable(walk);
   empty();
   Con::evalState().currentVariable = nullptr;
}

void VariableDictionary::emptyTable()
{
   freeEntries();
   hashTable->size = InitialBucketCount;
}

const char* VariableDictionary::getVariable(StringTableEntry name, bool* entValid)
{
   if (VariableEntry* entry = lookup(name))
   {
      if (entValid) *entValid = true;
      return entry->getStringValue();
   }
   if (entValid) *entValid = false;
   if (Con::warnsUndefinedVariables()) Con::warnf(" *** Accessed undefined variable '%s'", name);
   return "";
}

void VariableDictionary::setVariable(StringTableEntry name, const char* value)
{
   add(name)->setStringValue(value ? value : "");
}

void VariableDictionary::addVariable(const char* name, S32 type, void* storage)
{
   add(Con::prependSigil(name, '$'))->bind(type, storage);
}

// --- export and deletion ------------------------------------------------------------------

namespace
{
// One assignment line: "name = value;" then end (CR LF or nothing); strings
// escaped and quoted. Cut to ExportLineSize - 1 bytes.
void formatExportLine(VariableEntry* entry, const char* end, char* line)
{
   if (entry->type == VariableEntry::TypeInternalInt)
      std::snprintf(line, ExportLineSize, "%s = %d;%s", entry->name, S32(entry->ival), end);
   else if (entry->type == VariableEntry::TypeInternalFloat)
      std::snprintf(line, ExportLineSize, "%s = %g;%s", entry->name, double(entry->fval), end);
   else
   {
      const char* value = entry->getStringValue();
      std::string escaped(std::strlen(value) * 4 + 1, '\0');
      Con::expandEscape(escaped.data(), value);
      std::snprintf(line, ExportLineSize, "%s = \"%s\";%s", entry->name, escaped.c_str(), end);
   }
}

// Secrets that export never writes or prints: a join password saved with the
// other preferences would lie in the clear in the user's folder.
bool isNeverExported(StringTableEntry name)
{
   static constexpr const char* secrets[] = {"$Pref::Server::Password"};
   for (const char* secret : secrets)
      if (strcasecmp(name, secret) == 0) return true;
   return false;
}

} // namespace

void VariableDictionary::exportVariables(const char* pattern, const char* fileName, bool append)
{
   absorbPending();
   Vector<VariableEntry*> sorted;
   for (VariableEntry* head : hashTable->data)
      for (VariableEntry* walk = head; walk; walk = walk->nextEntry)
         if (matchesPattern(pattern, walk->name) && !isNeverExported(walk->name))
            sorted.push_back(walk);
   if (sorted.empty()) return;
   std::sort(sorted.begin(), sorted.end(),
             [](VariableEntry* a, VariableEntry* b) { return strcasecmp(a->name, b->name) < 0; });
   FileStream stream;
   if (fileName && !ResManager::openFileForWrite(stream, fileName, append))
   {
      Con::errorf("Unable to open file '%s for writing.", fileName);
      return;
   }
   char line[ExportLineSize];
   for (VariableEntry* entry : sorted)
   {
      formatExportLine(entry, fileName ? "\r\n" : "", line);
      if (fileName)
         stream.writeBytes(U32(std::strlen(line)), line);
      else
         Con::printf("%s", line);
   }
}

void VariableDictionary::deleteVariables(const char* pattern)
{
   absorbPending();
   Vector<VariableEntry*> doomed;
   for (VariableEntry* head : hashTable->data)
      for (VariableEntry* walk = head; walk; walk = walk->nextEntry)
         if (matchesPattern(pattern, walk->name)) doomed.push_back(walk);
   for (VariableEntry* entry : doomed)
      remove(entry);
}

const char* VariableDictionary::tabComplete(const char* prevText, S32 baseLen, bool forward)
{
   absorbPending();
   Con::CompletionPicker picker(prevText, baseLen, forward);
   for (VariableEntry* head : hashTable->data)
      for (VariableEntry* walk = head; walk; walk = walk->nextEntry)
         picker.offer(walk->name);
   return picker.best();
}

// --- the interpreter's state ---------------------------------------------------------------

namespace Con
{
void EvalState::pushFrame(StringTableEntry frameName, Namespace* ns)
{
   VariableDictionary* frame = nullptr;
   if (spareFrames.empty())
      frame = new VariableDictionary;
   else
   {
      frame = spareFrames.last();
      spareFrames.pop_back();
   }
   pushKeptFrame(frame, frameName, ns);
   frame->kept = false;
}


void EvalState::pushFrameRef(S32 stackIndex)
{
   syncFrames();
   AssertFatal(stackIndex >= 0 && U32(stackIndex) < stack.size(), "pushFrameRef - bad frame");
   VariableDictionary* shared = stack[U32(stackIndex)];
   VariableDictionary* frame = new VariableDictionary(shared);
   frame->scopeName = shared->scopeName;
   frame->scopeNamespace = shared->scopeNamespace;
   stack.push_back(frame);
   frameDepth = S32(stack.size());
}

// A frame with a table of its own is emptied and kept for the next call; its
// entries go back to the spares. Nothing else refers to them: a frame is only
// popped when the run that pushed it ends, after every run that shared it.
void EvalState::dropFrame(VariableDictionary* frame)
{
   if (frame->hashTable->owner != frame || spareFrames.size() >= MaxSpareFrames)
      delete frame;
   else
   {
      frame->empty();
      spareFrames.push_back(frame);
   }
}

void EvalState::releaseSpares()
{
   for (VariableDictionary* frame : spareFrames)
      delete frame;
   spareFrames.clear();
   VariableEntry::releaseSpares();
}

VariableEntry* EvalState::findVariable(StringTableEntry name)
{
   if (name[0] != '%') return globalVars.lookup(name);
   VariableDictionary* frame = topFrame();
   return frame ? frame->lookup(name) : nullptr;
}

VariableEntry* EvalState::addVariable(StringTableEntry name)
{
   if (name[0] != '%') return globalVars.add(name);
   VariableDictionary* frame = topFrame();
   return frame ? frame->add(name) : nullptr;
}

StringTableEntry prependSigil(const char* name, char sigil)
{
   if (name[0] == sigil) return internName(name);
   std::string withSigil(1, sigil);
   withSigil += name;
   return StringTable::insert(withSigil.c_str());
}
} // namespace Con
