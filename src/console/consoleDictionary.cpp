// Script variables: entries with their cached numbers, the dictionaries of the
// globals and of each running script function, export and deletion by
// pattern, and the interpreter's frame stack.
#include "console/consoleInternal.h"

#include "console/consoleTypes.h"
#include "core/fileStream.h"
#include "core/patterns.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "platform/platformString.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

namespace
{
// The text of every entry that has none of its own; never written.
char gEmptyText[1] = {0};

// A new table: 15 buckets.
constexpr S32 InitialBucketCount = 15;
// Texts longer than this are not read as numbers.
constexpr size_t MaxNumericTextLength = 255;
// Export lines are formatted in a buffer of this size (longer lines are cut).
constexpr U32 ExportLineSize = 1024;
} // namespace

// --- entries ---------------------------------------------------------------------------

VariableEntry::VariableEntry(StringTableEntry entryName) : name(entryName), sval(gEmptyText) {}

VariableEntry::~VariableEntry()
{
   releaseBuffer();
}

void VariableEntry::releaseBuffer()
{
   if (bufferLen) delete[] sval;
   sval = gEmptyText;
   bufferLen = 0;
}

U32 VariableEntry::getIntValue()
{
   if (!isBound()) return ival;
   return U32(strToInt(Con::getData(type, dataPtr, 0)));
}

F32 VariableEntry::getFloatValue()
{
   if (!isBound()) return fval;
   return F32(std::strtod(Con::getData(type, dataPtr, 0), nullptr));
}

const char* VariableEntry::getStringValue()
{
   switch (type)
   {
   case TypeInternalInt:
      return Con::getData(TypeS32, &ival, 0);
   case TypeInternalFloat:
      return Con::getData(TypeF32, &fval, 0);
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

void VariableEntry::setIntValue(U32 value)
{
   if (isBound())
      return setBoundFrom(TypeS32, &value);
   ival = value;
   fval = F32(value);
   releaseBuffer();
   type = TypeInternalInt;
}

void VariableEntry::setFloatValue(F32 value)
{
   if (isBound())
      return setBoundFrom(TypeF32, &value);
   fval = value;
   ival = U32(S32(value));
   releaseBuffer();
   type = TypeInternalFloat;
}

// The buffer grows to (length + 16) with its low four bits cleared and is
// kept while it is large enough.
void VariableEntry::setStringValue(const char* value)
{
   if (isBound())
   {
      Con::setData(type, dataPtr, 0, 1, &value);
      return;
   }
   size_t length = std::strlen(value);
   bool numeric = length <= MaxNumericTextLength;
   fval = numeric ? F32(std::strtod(value, nullptr)) : 0.0f;
   ival = numeric ? U32(strToInt(value)) : 0;
   type = TypeInternalString;
   U32 needed = U32(length + 16) & ~15u;
   if (bufferLen < needed)
   {
      char* grown = new char[needed];
      releaseBuffer();
      sval = grown;
      bufferLen = needed;
   }
   std::memcpy(sval, value, length + 1);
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

U32 VariableDictionary::bucketOf(StringTableEntry name) const
{
   return U32(uintptr_t(name) >> 2) % U32(hashTable->size);
}

VariableEntry* VariableDictionary::lookup(StringTableEntry name)
{
   for (VariableEntry* walk = hashTable->data[bucketOf(name)]; walk; walk = walk->nextEntry)
      if (walk->name == name) return walk;
   return nullptr;
}

// Rebuilds with bucket count x 4 - 1 buckets (15, 59, 235, ...).
void VariableDictionary::grow()
{
   Vector<VariableEntry*> entries;
   for (S32 i = 0; i < hashTable->size; ++i)
      for (VariableEntry* walk = hashTable->data[i]; walk; walk = walk->nextEntry)
         entries.push_back(walk);
   hashTable->size = hashTable->size * 4 - 1;
   hashTable->data.setSize(U32(hashTable->size));
   std::fill(hashTable->data.begin(), hashTable->data.end(), nullptr);
   for (VariableEntry* entry : entries)
   {
      U32 bucket = bucketOf(entry->name);
      entry->nextEntry = hashTable->data[bucket];
      hashTable->data[bucket] = entry;
   }
}

VariableEntry* VariableDictionary::add(StringTableEntry name)
{
   if (VariableEntry* existing = lookup(name)) return existing;
   if (++hashTable->count > hashTable->size * 2) grow();
   VariableEntry* entry = new VariableEntry(name);
   U32 bucket = bucketOf(name);
   entry->nextEntry = hashTable->data[bucket];
   hashTable->data[bucket] = entry;
   return entry;
}

void VariableDictionary::remove(VariableEntry* entry)
{
   for (VariableEntry** link = &hashTable->data[bucketOf(entry->name)]; *link;
        link = &(*link)->nextEntry)
      if (*link == entry)
      {
         *link = entry->nextEntry;
         hashTable->count--;
         if (Con::evalState().currentVariable == entry) Con::evalState().currentVariable = nullptr;
         delete entry;
         return;
      }
}

void VariableDictionary::remove(StringTableEntry name)
{
   if (VariableEntry* entry = lookup(name)) remove(entry);
}

void VariableDictionary::freeEntries()
{
   for (VariableEntry*& head : hashTable->data)
      while (VariableEntry* entry = head)
      {
         head = entry->nextEntry;
         delete entry;
      }
   hashTable->count = 0;
}

// The bucket array keeps its size; only the first 15 buckets are used again.
void VariableDictionary::reset()
{
   freeEntries();
   hashTable->size = InitialBucketCount;
   Con::evalState().currentVariable = nullptr;
}

const char* VariableDictionary::getVariable(StringTableEntry name, bool* entValid)
{
   if (VariableEntry* entry = lookup(name))
   {
      if (entValid) *entValid = true;
      return entry->getStringValue();
   }
   if (entValid) *entValid = false;
   VariableEntry* warn =
       Con::evalState().globalVars.lookup(StringTable::insert("$Con::warnUndefinedVariables"));
   if (warn && warn->getIntValue()) Con::warnf(" *** Accessed undefined variable '%s'", name);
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

} // namespace

void VariableDictionary::exportVariables(const char* pattern, const char* fileName, bool append)
{
   Vector<VariableEntry*> sorted;
   for (VariableEntry* head : hashTable->data)
      for (VariableEntry* walk = head; walk; walk = walk->nextEntry)
         if (matchesPattern(pattern, walk->name)) sorted.push_back(walk);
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
   Vector<VariableEntry*> doomed;
   for (VariableEntry* head : hashTable->data)
      for (VariableEntry* walk = head; walk; walk = walk->nextEntry)
         if (matchesPattern(pattern, walk->name)) doomed.push_back(walk);
   for (VariableEntry* entry : doomed)
      remove(entry);
}

const char* VariableDictionary::tabComplete(const char* prevText, S32 baseLen, bool forward)
{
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
   VariableDictionary* frame = new VariableDictionary;
   frame->scopeName = frameName;
   frame->scopeNamespace = ns;
   stack.push_back(frame);
}

void EvalState::pushFrameRef(S32 stackIndex)
{
   AssertFatal(stackIndex >= 0 && U32(stackIndex) < stack.size(), "pushFrameRef - bad frame");
   VariableDictionary* shared = stack[U32(stackIndex)];
   VariableDictionary* frame = new VariableDictionary(shared);
   frame->scopeName = shared->scopeName;
   frame->scopeNamespace = shared->scopeNamespace;
   stack.push_back(frame);
}

// The current variable may live in the frame being dropped.
void EvalState::popFrame()
{
   if (stack.empty()) return;
   VariableDictionary* frame = stack.last();
   stack.pop_back();
   currentVariable = nullptr;
   delete frame;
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

EvalState& evalState()
{
   static EvalState state;
   return state;
}

StringTableEntry prependSigil(const char* name, char sigil)
{
   if (name[0] == sigil) return StringTable::insert(name);
   std::string withSigil(1, sigil);
   withSigil += name;
   return StringTable::insert(withSigil.c_str());
}
} // namespace Con
