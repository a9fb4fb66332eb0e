// Compiler globals: constant tables, identifier fix-ups, the node arena, the
// statement list and the number helpers shared by the passes.
#include "console/compiler/compiler.h"

#include "console/compiler/ast.h"
#include "core/chunkedAllocator.h"
#include "core/stream.h"
#include "core/stringTable.h"
#include "platform/platformAssert.h"

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace Compiler
{
bool gSyntaxError = false;
StmtNode* gStatementList = nullptr;

StringConstTable gGlobalStrings, gFunctionStrings;
FloatConstTable gGlobalFloats, gFunctionFloats;
StringConstTable* gCurrentStrings = &gGlobalStrings;
FloatConstTable* gCurrentFloats = &gGlobalFloats;
IdentFixupList gIdentFixups;

bool gInFunction = false;
U32 gLineBreakCount = 0;
CodeWord* gLineBreaks = nullptr;
U32 gLineBreaksWritten = 0;
IdentWriter gIdentWriter = writeIdentInMemory;

namespace
{
StmtNode* gStatementTail = nullptr;
} // namespace

// --- statement list ---------------------------------------------------------------

void clearStatementList()
{
   gStatementList = gStatementTail = nullptr;
}

void appendStatement(StmtNode* item)
{
   if (!gStatementList)
      gStatementList = item;
   else
      gStatementTail->mNext = item;
   gStatementTail = item;
   while (gStatementTail->mNext)
      gStatementTail = gStatementTail->mNext;
}

// --- node arena ---------------------------------------------------------------------

ChunkedAllocator& getNodeAllocator()
{
   static ChunkedAllocator allocator(16384);
   return allocator;
}

void freeNodes()
{
   // A few blocks stay for the next compile (text evaluated one piece at a
   // time compiles often); a large file's blocks go back to the heap. They
   // are all made at the first compile, so that a later one which needs
   // more than any before keeps nothing new.
   constexpr U32 KeptBlocks = 8;
   getNodeAllocator().recycleBlocks(KeptBlocks);
   getNodeAllocator().reserveSpare(KeptBlocks);
   clearStatementList();
}

void* allocNodeMemory(U32 size)
{
   // The arena aligns to 4; rounding every piece to 8 keeps nodes, which hold
   // pointers and doubles, aligned to 8 within its malloc'ed blocks.
   return getNodeAllocator().alloc((size + 7) & ~U32(7));
}

char* copyText(const char* text, U32 extra)
{
   U32 length = U32(std::strlen(text));
   char* copy = static_cast<char*>(allocNodeMemory(length + 1 + extra));
   std::memcpy(copy, text, length + 1);
   return copy;
}

// --- numbers ----------------------------------------------------------------------

namespace
{
bool isDecimalDigit(char c)
{
   return c >= '0' && c <= '9';
}

// Leading blanks as the C library's readings skip them.
const char* skipBlanks(const char* at)
{
   while (*at == ' ' || (*at >= '\t' && *at <= '\r'))
      ++at;
   return at;
}

// Powers of ten a double holds exactly.
constexpr F64 kExactTens[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// A decimal of at most 15 digits without exponent: its digits and the power
// of ten are both exact, so one division rounds exactly as strtod does.
// False (value untouched) for anything else.
bool readShortDecimal(const char* at, F64& value)
{
   bool negative = *at == '-';
   if (*at == '+' || *at == '-')
      ++at;
   U64 digits = 0;
   U32 count = 0, fraction = 0;
   for (; isDecimalDigit(*at); ++at, ++count)
      digits = digits * 10 + U64(*at - '0');
   if (*at == '.')
      for (++at; isDecimalDigit(*at); ++at, ++count, ++fraction)
         digits = digits * 10 + U64(*at - '0');
   if (count > 15 || (*at | 0x20) == 'e')
      return false;
   value = F64(digits) / kExactTens[fraction];
   value = negative ? -value : value;
   return true;
}
} // namespace

F64 readFloat(const char* text)
{
   // strtod in the C locale, whatever the process locale is; hexadecimal,
   // "inf" and "nan" are not decimal readings.
   static locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
   const char* at = skipBlanks(text);
   const char* number = at;
   if (*at == '+' || *at == '-')
      ++at;
   bool decimal = isDecimalDigit(at[0]) || (at[0] == '.' && isDecimalDigit(at[1]));
   if (!decimal || (at[0] == '0' && (at[1] | 0x20) == 'x'))
      return 0;
   F64 value;
   return readShortDecimal(number, value) ? value : strtod_l(text, nullptr, cLocale);
}

U32 readInt(const char* text)
{
   const char* at = skipBlanks(text);
   bool negative = *at == '-';
   const char* digits = at + (*at == '+' || *at == '-');
   U64 value = 0;
   U32 count = 0;
   for (; isDecimalDigit(digits[count]) && count < 18; ++count)
      value = value * 10 + U64(digits[count] - '0');
   if (isDecimalDigit(digits[count]))
      return U32(std::strtoll(text, nullptr, 10)); // long enough to saturate
   return U32(negative ? 0 - value : value);
}

bool readPlainInt(const char* text, S32& value)
{
   const char* at = text + (*text == '-');
   S32 magnitude = 0;
   U32 count = 0;
   for (; isDecimalDigit(at[count]); ++count)
   {
      if (count == 9)
         return false;
      magnitude = magnitude * 10 + (at[count] - '0');
   }
   // "-0" reads as the float -0, which no integer stands for.
   if (count == 0 || at[count] || (*text == '-' && magnitude == 0))
      return false;
   value = *text == '-' ? -magnitude : magnitude;
   return true;
}

U32 formatFloatText(char* out, F64 value)
{
   S32 written = std::snprintf(out, 32, "%g", value);
   return written < 32 ? U32(written) : 31;
}

U32 floatToIntOutOfRange(F64 value)
{
   if (std::isnan(value))
      return 0;
   if (value >= 9223372036854775807.0)
      return U32(S64(0x7FFFFFFFFFFFFFFFLL));
   if (value <= -9223372036854775808.0)
      return 0;
   return U32(U64(S64(value)));
}

// --- string constants --------------------------------------------------------------

namespace
{
char foldChar(char c)
{
   return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
}

// Whether two texts of the same length are equal (folded: ignoring case).
bool sameText(const char* a, const char* b, U32 length, bool folded)
{
   if (!folded)
      return std::memcmp(a, b, length) == 0;
   for (U32 i = 0; i < length; i++)
      if (foldChar(a[i]) != foldChar(b[i]))
         return false;
   return true;
}
} // namespace

// FNV-1a over the tag flag and the bytes.
U32 StringConstTable::hashText(const char* text, U32 length, bool isTag, bool folded)
{
   U32 hash = 2166136261u ^ (isTag ? 't' : 'p');
   for (U32 i = 0; i < length; i++)
      hash = (hash ^ U8(folded ? foldChar(text[i]) : text[i])) * 16777619u;
   return hash;
}

U32 StringConstTable::find(const Index& index, const char* text, U32 length, bool isTag,
                           U32 hash) const
{
   const U32 mask = U32(index.slots.size()) - 1;
   for (U32 slot = hash & mask; index.slots.size() && index.slots[slot]; slot = (slot + 1) & mask)
   {
      const Entry& entry = mEntries[index.slots[slot] - 1];
      if (entry.isTag == isTag && entry.text.size() == length &&
          sameText(entry.text.data(), text, length, index.folded))
         return index.slots[slot];
   }
   return 0;
}

void StringConstTable::insert(Index& index, U32 entry, U32 hash)
{
   if ((mEntries.size() + 1) * 2 > index.slots.size())
      grow(index);
   const U32 mask = U32(index.slots.size()) - 1;
   U32 slot = hash & mask;
   while (index.slots[slot])
      slot = (slot + 1) & mask;
   index.slots[slot] = entry + 1;
}

void StringConstTable::grow(Index& index)
{
   std::vector<U32> old;
   old.swap(index.slots);
   index.slots.assign(old.empty() ? 64 : old.size() * 2, 0);
   const U32 mask = U32(index.slots.size()) - 1;
   for (U32 held : old)
   {
      if (!held)
         continue;
      const Entry& entry = mEntries[held - 1];
      U32 slot = hashText(entry.text.data(), U32(entry.text.size()), entry.isTag, index.folded) & mask;
      while (index.slots[slot])
         slot = (slot + 1) & mask;
      index.slots[slot] = held;
   }
}

U32 StringConstTable::add(const char* text, bool caseSensitive, bool isTag)
{
   const U32 length = U32(std::strlen(text));
   const U32 exactHash = hashText(text, length, isTag, false);
   if (caseSensitive)
      if (U32 found = find(mExact, text, length, isTag, exactHash))
         return mEntries[found - 1].offset;
   const U32 foldedHash = hashText(text, length, isTag, true);
   if (!caseSensitive)
      if (U32 found = find(mFolded, text, length, isTag, foldedHash))
         return mEntries[found - 1].offset;

   U32 size = length + 1;
   if (isTag && size < TaggedConstantMinSize)
      size = TaggedConstantMinSize;
   const U32 index = U32(mEntries.size());
   // The first entry of a text stays the one found, in either index.
   const bool newExact = !find(mExact, text, length, isTag, exactHash);
   const bool newFolded = caseSensitive && !find(mFolded, text, length, isTag, foldedHash);
   mEntries.push_back({std::string(text, length), mTotalLength, isTag});
   if (newExact)
      insert(mExact, index, exactHash);
   if (newFolded || !caseSensitive)
      insert(mFolded, index, foldedHash);
   mTotalLength += size;
   return mEntries.back().offset;
}

U32 StringConstTable::addInt(U32 value)
{
   char buffer[32];
   formatInt(buffer, S32(value));
   return add(buffer, true, false);
}

U32 StringConstTable::addFloat(F64 value)
{
   char buffer[256];
   std::snprintf(buffer, sizeof(buffer), "%g", value);
   return add(buffer, true, false);
}

void StringConstTable::reset()
{
   mEntries.clear();
   mExact.slots.clear();
   mFolded.slots.clear();
   mTotalLength = 0;
}

std::vector<char> StringConstTable::build() const
{
   std::vector<char> bytes(mTotalLength, 0);
   for (const Entry& entry : mEntries)
      std::memcpy(bytes.data() + entry.offset, entry.text.c_str(), entry.text.size() + 1);
   return bytes;
}

// --- float constants ----------------------------------------------------------------

U32 FloatConstTable::add(F64 value)
{
   // 0 and -0 compare equal and share one entry, as an equality search would.
   F64 key = value == 0 ? 0.0 : value;
   auto found = mIndex.find(key);
   if (found != mIndex.end())
      return found->second;
   mValues.push_back(value);
   mIndex.emplace(key, U32(mValues.size() - 1));
   return U32(mValues.size() - 1);
}

void FloatConstTable::reset()
{
   mValues.clear();
   mIndex.clear();
}

// --- identifier fix-ups --------------------------------------------------------------

void IdentFixupList::addUse(U32 offset, U32 codeIndex)
{
   auto found = mByOffset.find(offset);
   if (found == mByOffset.end())
   {
      found = mByOffset.emplace(offset, U32(mEntries.size())).first;
      mEntries.push_back({offset, {}});
   }
   mEntries[found->second].uses.push_back(codeIndex);
}

void IdentFixupList::reset()
{
   mEntries.clear();
   mByOffset.clear();
}

// Count I, then per identifier: offset, use count N, N code indexes.
bool IdentFixupList::write(Stream& stream) const
{
   bool ok = stream.write(U32(mEntries.size()));
   for (const Entry& entry : mEntries)
   {
      ok = ok && stream.write(entry.offset) && stream.write(U32(entry.uses.size()));
      for (U32 use : entry.uses)
         ok = ok && stream.write(use);
   }
   return ok;
}

void resetTables()
{
   gGlobalStrings.reset();
   gFunctionStrings.reset();
   gGlobalFloats.reset();
   gFunctionFloats.reset();
   gIdentFixups.reset();
   useFunctionTables(false);
}

void useFunctionTables(bool inFunction)
{
   gCurrentStrings = inFunction ? &gFunctionStrings : &gGlobalStrings;
   gCurrentFloats = inFunction ? &gFunctionFloats : &gGlobalFloats;
}

// --- identifiers -------------------------------------------------------------------

void precompileIdent(StringTableEntry ident)
{
   if (ident)
      gGlobalStrings.add(ident, true, false);
}

CodeWord writeIdentForFile(StringTableEntry ident, U32 codeIndex)
{
   if (ident)
   {
      U32 before = gGlobalStrings.getCount();
      U32 offset = gGlobalStrings.add(ident, false, false);
      AssertFatal(before == gGlobalStrings.getCount(),
                  "writeIdentForFile - identifier missed by the first pass");
      gIdentFixups.addUse(offset, codeIndex);
   }
   return 0;
}

CodeWord writeIdentInMemory(StringTableEntry ident, U32)
{
   return CodeWord(ident);
}

// --- conversions ----------------------------------------------------------------------

U32 conversionOp(ValueKind from, ValueKind to)
{
   static const U32 table[4][4] = {
      {OP_INVALID, OP_INVALID, OP_INVALID, OP_INVALID},
      {OP_INT_TO_NONE, OP_INVALID, OP_INT_TO_FLOAT, OP_INT_TO_STRING},
      {OP_FLOAT_TO_NONE, OP_FLOAT_TO_INT, OP_INVALID, OP_FLOAT_TO_STRING},
      {OP_STRING_TO_NONE, OP_STRING_TO_INT, OP_STRING_TO_FLOAT, OP_INVALID},
   };
   if (from > KindString || to > KindString)
      return OP_INVALID;
   return table[from][to];
}

// --- opcode names ------------------------------------------------------------------------

namespace
{
#define THAUM_OPCODE_NAME(name, layout) #name,
const char* const gOpcodeNames[] = {THAUM_OPCODE_LIST(THAUM_OPCODE_NAME)};
#undef THAUM_OPCODE_NAME
#define THAUM_OPCODE_LAYOUT(name, layout) layout,
const char* const gOpcodeLayouts[] = {THAUM_OPCODE_LIST(THAUM_OPCODE_LAYOUT)};
#undef THAUM_OPCODE_LAYOUT
static_assert(arrayCount(gOpcodeNames) == OP_COUNT && arrayCount(gOpcodeLayouts) == OP_COUNT);
} // namespace

const char* getOpcodeName(U32 opcode)
{
   return opcode < OP_COUNT ? gOpcodeNames[opcode] : "?";
}

const char* getOpcodeLayout(U32 opcode)
{
   return opcode < OP_COUNT ? gOpcodeLayouts[opcode] : "";
}
} // namespace Compiler
