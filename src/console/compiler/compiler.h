// The compiler folder (console/compiler/): script text to word code. The
// scanner, the parsers of both dialects, the syntax tree, the code generator
// and the string escapes live here; the code block they fill, the
// interpreter that runs it, the console and the object model are in
// console/.
//
// The script compiler: two front ends (the C-like dialect of ".cs" files and
// of console text, and the keyword dialect of ".bas" files), one syntax tree
// (ast.h) and a two-pass code generator that writes word code (opcodes.h)
// into a CodeBlock (codeBlock.h).
//
// A newcomer starts at CodeBlock::compile / compileToMemory, which drive the
// steps in order: pick a ScriptParser by extension, parse into the statement
// list, precompile (sizes, constant tables, identifier table), allocate,
// compile. The tables, counters and the node arena are process globals used
// by the one thread that compiles scripts (the main thread); nothing here is
// reentrant. Nodes live in the node arena until the next compile empties it.
#pragma once

#include "console/opcodes.h"
#include "platform/types.h"

#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

// The small steps of the interpreter's loop and of its calls, which an
// optimising build always inlines (the compiler leaves some as calls of
// their own in the large loop). A build without optimisation keeps them
// apart, so that the loop's machine-stack frame stays small.
#if defined(__OPTIMIZE__)
#define THAUM_INTERP_INLINE inline __attribute__((always_inline))
#else
#define THAUM_INTERP_INLINE inline
#endif

class ChunkedAllocator;
class CodeBlock;
class Stream;
struct StmtNode;

// One word of code in memory. Files store each word as a U32; in memory an
// identifier operand holds its interned text pointer and a resolved call its
// namespace entry, so a word must hold a pointer on the 64-bit build.
typedef uintptr_t CodeWord;
static_assert(sizeof(CodeWord) >= sizeof(U32) && sizeof(CodeWord) >= sizeof(void*));

// The kind of value a parent wants from an expression.
enum ValueKind : U32
{
   KindNone = 0,   // the value is discarded
   KindInt = 1,    // 32-bit, unsigned in arithmetic
   KindFloat = 2,  // 64-bit
   KindString = 3,
};

// A script front end, chosen by file extension. parse answers 0 on success,
// 1 on a syntax error, 2 when the nesting limit (the parser stack) overflows.
struct ScriptParser
{
   const char* extension;
   void (*setScanBuffer)(const char* text, const char* fileName);
   void (*restart)();
   S32 (*parse)();
   const char* (*getCurrentFile)();
   S32 (*getCurrentLine)();
};

namespace Compiler
{
// --- front ends ---------------------------------------------------------------
// The front end for a file name: the one whose extension equals the text
// after the last '.' ignoring case, else the C-like default ("cs").
const ScriptParser* getParserForFile(const char* fileName);
const ScriptParser* getDefaultParser();
// Adds both front ends to the console's parser registry (Con::init).
void registerScriptParsers();

// Set by every syntax error of either dialect; read after parsing.
extern bool gSyntaxError;
// The statement list: top-level items in source order, appended as parsed.
extern StmtNode* gStatementList;
void clearStatementList();
void appendStatement(StmtNode* item);

// The file and line of the front end that is parsing (nodes take them).
StringTableEntry getCurrentFile();
S32 getCurrentLine();

// --- escapes ----------------------------------------------------------------
// Collapses the escapes of script string text in place (\xHH, \c0-\c9,
// \cr \cp \co, \n \r \t, backslash + any other character). When the first
// byte of the result is 1 the result is prefixed with 2, so `text` must have
// room for strlen(text) + 2 bytes. A malformed \x or \c answers false and
// leaves the text collapsed up to that escape, the rest unchanged.
bool collapseEscape(char* text);
// Writes src with escapes written out into dest (destSize bytes with the
// terminating zero); an escape that does not fit whole is left out. Answers
// the length written. Collapsing the result gives src back, unless src
// begins with the byte 1 (which collapses with the prefix above).
U32 expandEscape(char* dest, U32 destSize, const char* src);

// --- numbers ------------------------------------------------------------------
// The decimal reading of text as a float, in the C locale: leading blanks,
// a sign, digits, fraction and exponent; 0 when there is no number.
F64 readFloat(const char* text);
// floatToInt of a value outside the 32-bit range (or NaN).
U32 floatToIntOutOfRange(F64 value);
// F64 to the interpreter's int: truncated toward zero, low 32 bits of the
// 64-bit result; values beyond the 64-bit range saturate, NaN gives 0.
inline U32 floatToInt(F64 value)
{
   // Within the 32-bit range the 64-bit truncation keeps the same low bits.
   if (value > -2147483648.0 && value < 2147483648.0) return U32(S32(value));
   return floatToIntOutOfRange(value);
}
// The decimal reading of text as a 64-bit integer (leading blanks, a sign,
// digits), its low 32 bits; 0 when there is no number.
U32 readInt(const char* text);
// Whether text is a plain integer: an optional '-' and 1 to 9 digits, nothing
// else, and not a negative zero. Every reading of such a text (as float, as integer, as an object id)
// is its value, so the value can stand for the text's readings.
bool readPlainInt(const char* text, S32& value);
// A text's plain-integer value kept beside the text, or NoPlainInt.
constexpr S64 NoPlainInt = S64(-0x7FFFFFFFFFFFFFFFLL - 1);
// Whether formatFloat writes value as a plain integer (see readPlainInt).
THAUM_INTERP_INLINE bool floatIsPlainInt(F64 value)
{
   if (!(std::fabs(value) < 1e6)) return false; // NaN too
   const S32 whole = S32(value);
   return F64(whole) == value && (whole != 0 || !std::signbit(value));
}
// The count of decimal digits of value.
inline U32 decimalDigits(U32 value)
{
   U32 digits = 1;
   for (; value >= 10000; value /= 10000)
      digits += 4;
   return digits + (value >= 10) + (value >= 100) + (value >= 1000);
}
// "%d" into out (at least 12 bytes); the length written. The digits go
// straight to their places, two at a time from the end (a text assembled
// elsewhere and copied out would be read back before its bytes were stored).
inline U32 formatInt(char* out, S32 value)
{
   static constexpr char kPairs[] = "0001020304050607080910111213141516171819"
                                    "2021222324252627282930313233343536373839"
                                    "4041424344454647484950515253545556575859"
                                    "6061626364656667686970717273747576777879"
                                    "8081828384858687888990919293949596979899";
   U32 magnitude = value < 0 ? 0u - U32(value) : U32(value);
   const U32 length = decimalDigits(magnitude) + (value < 0);
   out[0] = '-';
   out[length] = 0;
   char* at = out + length;
   while (magnitude >= 100)
   {
      at -= 2;
      std::memcpy(at, kPairs + (magnitude % 100) * 2, 2);
      magnitude /= 100;
   }
   if (magnitude >= 10)
      std::memcpy(at - 2, kPairs + magnitude * 2, 2);
   else
      at[-1] = char('0' + magnitude);
   return length;
}
// "%g" into out (at least 32 bytes); the length written. Whole floats below
// a million print as their integer, without the C library.
U32 formatFloatText(char* out, F64 value);
inline U32 formatFloat(char* out, F64 value)
{
   return floatIsPlainInt(value) ? formatInt(out, S32(value)) : formatFloatText(out, value);
}

// --- constant tables ------------------------------------------------------------
// Texts of one code block's global or function code. Each entry sits at a byte
// offset of the built table; tagged strings reserve at least 7 bytes so that
// the interpreter can write the tag id over them in place.
constexpr unsigned TaggedConstantMinSize = 7;
class StringConstTable
{
public:
   U32 add(const char* text, bool caseSensitive = true, bool isTag = false);
   U32 addInt(U32 value);
   U32 addFloat(F64 value);
   void reset();
   U32 getTotalLength() const { return mTotalLength; }
   U32 getCount() const { return U32(mEntries.size()); }
   // The table's bytes: every text at its offset, zero-terminated.
   std::vector<char> build() const;

private:
   struct Entry
   {
      std::string text;
      U32 offset;
      bool isTag;
   };
   // Open-addressed indexes of the first entry per (tag flag, text), exact
   // and with letters folded: entry index + 1 per slot, 0 for none. Their
   // size is a power of two at least twice the entry count.
   struct Index
   {
      std::vector<U32> slots;
      bool folded;
   };
   U32 find(const Index& index, const char* text, U32 length, bool isTag, U32 hash) const;
   void insert(Index& index, U32 entry, U32 hash);
   void grow(Index& index);
   static U32 hashText(const char* text, U32 length, bool isTag, bool folded);

   std::vector<Entry> mEntries;
   Index mExact{{}, false};
   Index mFolded{{}, true};
   U32 mTotalLength = 0;
};

class FloatConstTable
{
public:
   // The index of an equal value already present, else the new last index.
   U32 add(F64 value);
   void reset();
   U32 getCount() const { return U32(mValues.size()); }
   const std::vector<F64>& getValues() const { return mValues; }

private:
   std::vector<F64> mValues;
   std::unordered_map<F64, U32> mIndex;
};

// For each identifier operand of a code block that goes to a file: the offset
// of its text in the global string table and the code indexes that use it,
// in order of first use.
class IdentFixupList
{
public:
   void addUse(U32 offset, U32 codeIndex);
   void reset();
   bool write(Stream& stream) const;
   U32 getCount() const { return U32(mEntries.size()); }

private:
   struct Entry
   {
      U32 offset;
      std::vector<U32> uses;
   };
   std::vector<Entry> mEntries;
   std::unordered_map<U32, U32> mByOffset;
};

extern StringConstTable gGlobalStrings, gFunctionStrings;
extern FloatConstTable gGlobalFloats, gFunctionFloats;
// The pair the code being precompiled adds to (the function pair inside a
// function declaration).
extern StringConstTable* gCurrentStrings;
extern FloatConstTable* gCurrentFloats;
extern IdentFixupList gIdentFixups;

// Line-break records: counted by precompile, written by compile, only while
// gInFunction is set. gLineBreaks points at the 2 × count words that follow
// the code: (line, code index) pairs.
extern bool gInFunction;
extern U32 gLineBreakCount;
extern CodeWord* gLineBreaks;
extern U32 gLineBreaksWritten;

// Empties the four constant tables and the fix-ups; the global pair is current.
void resetTables();
void useFunctionTables(bool inFunction);

// The arena of nodes and node texts; emptied before and after each compile.
ChunkedAllocator& getNodeAllocator();
void freeNodes();
// size bytes of the arena, aligned for any node.
void* allocNodeMemory(U32 size);
// A copy of text in the node arena, with `extra` spare bytes after it.
char* copyText(const char* text, U32 extra = 0);

// --- identifiers ----------------------------------------------------------------
// Adds a non-null identifier to the global string table (first pass).
void precompileIdent(StringTableEntry ident);
// The operand word for an identifier at a code index (second pass): for a
// compiled file the use is recorded as a fix-up and the word is 0; in memory
// the word is the interned pointer.
typedef CodeWord (*IdentWriter)(StringTableEntry ident, U32 codeIndex);
CodeWord writeIdentForFile(StringTableEntry ident, U32 codeIndex);
CodeWord writeIdentInMemory(StringTableEntry ident, U32 codeIndex);
extern IdentWriter gIdentWriter;
inline CodeWord compileIdent(StringTableEntry ident, U32 codeIndex)
{
   return gIdentWriter(ident, codeIndex);
}

// --- code generation entry points -------------------------------------------------
// The conversion opcode from one value kind to another (OP_INVALID when none).
U32 conversionOp(ValueKind from, ValueKind to);
U32 precompileBlock(StmtNode* block, U32 loopCount);
U32 compileBlock(StmtNode* block, CodeWord* code, U32 ip, U32 continuePoint, U32 breakPoint);
} // namespace Compiler
