// The compiled script file: bytes written by compile against fixtures built
// from the format's description, reading fixtures back, the round trip over
// a generated corpus, and damaged or hostile files refused without harm.
#include "compilerTestSupport.h"

#include "../core/consoleCapture.h"
#include "../fileTestSupport.h"
#include "core/memStream.h"
#include "core/stringTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

using CompilerTest::lower;

namespace
{
using Bytes = std::vector<U8>;

// Writes the low byte first whatever the machine's own order, so 1000 goes out as E8 03 00 00.
void putU32(Bytes& out, U32 value)
{
   for (int i = 0; i < 4; i++)
      out.push_back(U8(value >> (8 * i)));
}

// A compiled file described field by field; bytes() lays it out as the format
// says: tables with their lengths, code words as one byte or 255 + U32,
// records, identifier fix-ups.
struct DsoFixture
{
   std::string globalStrings;
   std::string functionStrings;
   std::vector<F64> globalFloats;
   std::vector<F64> functionFloats;
   // One entry per code word, before any escaping. Identifier operands stay 0 here and get their
   // names through idents.
   std::vector<U32> code;
   std::vector<U32> records; // line, index, line, index, ...
   // Each entry pairs an offset into globalStrings with the code indexes that take that name: {7,
   // {3, 9}} puts the text at offset 7 into words 3 and 9.
   std::vector<std::pair<U32, std::vector<U32>>> idents;

   // Lengths and counts are derived from the fields, so a test can change a table or the code and
   // still get a file whose framing agrees with itself. A wrong count has to be patched into the
   // finished bytes. Without the header, the first byte belongs to the global string length.
   Bytes bytes(bool withHeader = true) const
   {
      Bytes out;
      if (withHeader)
      {
         putU32(out, 36);
         putU32(out, 623412);
      }
      for (const std::string* table : {&globalStrings, &functionStrings})
      {
         putU32(out, U32(table->size()));
         out.insert(out.end(), table->begin(), table->end());
      }
      for (const std::vector<F64>* table : {&globalFloats, &functionFloats})
      {
         // Counts values, not bytes: a table with one float writes 1 here and eight bytes after
         // it.
         putU32(out, U32(table->size()));
         for (F64 value : *table)
         {
            // The bit pattern is copied, not converted, and its low half goes first. 2.5 is
            // 0x4004000000000000, so it becomes the words 0 and 0x40040000.
            U64 bits;
            std::memcpy(&bits, &value, 8);
            putU32(out, U32(bits));
            putU32(out, U32(bits >> 32));
         }
      }
      // Both counts stand ahead of the code words. An escaped word still counts as one, so this is
      // not the byte length of the code.
      putU32(out, U32(code.size()));
      putU32(out, U32(records.size() / 2));
      for (U32 word : code)
      {
         // 255 is the escape mark, so the value 255 itself needs the long form; 254 is the largest
         // word that fits in one byte.
         if (word < 255)
            out.push_back(U8(word));
         else
         {
            out.push_back(255);
            putU32(out, word);
         }
      }
      for (U32 word : records)
         putU32(out, word);
      putU32(out, U32(idents.size()));
      for (const auto& ident : idents)
      {
         putU32(out, ident.first);
         putU32(out, U32(ident.second.size()));
         for (U32 use : ident.second)
            putU32(out, use);
      }
      return out;
   }
};

// "function f() { $x = 254; }"
DsoFixture functionFixture()
{
   DsoFixture f;
   // The length is passed because a string built from the literal alone would stop at the first
   // NUL. It puts f at offset 0 and $x at offset 2.
   f.globalStrings = std::string("f\0$x\0", 5);
   // Fifteen words, indexes 0 to 14. Word 5 holds the end index 14, the first word after the body,
   // so word 13 is the function's own RETURN and word 14 the one that ends the top-level code. The
   // damage cases below address these words by number.
   f.code = {0, 0, 0, 0, 1, 14, 0, // DECLARE_FUNCTION f, has body, end 14, no parameters
             63, 254,               // PUSH_INT_CONST 254
             35, 0,                 // SELECT_VAR_CREATE $x
             41, 62, 11,            // STORE_VAR_INT INT_TO_NONE RETURN
             11};                   // RETURN
   f.records = {1, 7};
   // The name f goes into word 1, and $x into word 10, the operand of the SELECT_VAR_CREATE at 9.
   f.idents = {{0, {1}}, {2, {10}}};
   return f;
}

// The numbers at the left are code indexes, so the gap to the next line is the instruction's size:
// DECLARE_FUNCTION takes words 0 to 6.
const char* const kFunctionListing = "0: DECLARE_FUNCTION \"f\" null null 1 14 0\n"
                                     "7: PUSH_INT_CONST 254\n"
                                     "9: SELECT_VAR_CREATE \"$x\"\n"
                                     "11: STORE_VAR_INT\n"
                                     "12: INT_TO_NONE\n"
                                     "13: RETURN\n"
                                     "14: RETURN\n";

// Reads file bytes after the version and magic words into block.
bool readBytes(CodeBlock& block, const Bytes& bytes, const char* name = "bad.cs")
{
   // The min keeps the start iterator in range for input shorter than the header. The eight
   // dropped bytes are not looked at, so a test may fill them with anything.
   Bytes body(bytes.begin() + std::min<size_t>(8, bytes.size()), bytes.end());
   MemStream stream(U32(body.size()), body.empty() ? nullptr : body.data(), true, false);
   return block.read(name, stream);
}

// Goes through a real file in the test's directory and reads it back. The name serves twice: it
// becomes the output file's name, and its extension selects the script dialect.
Bytes compileToBytes(const TempDir& dir, const char* name, const char* script)
{
   std::string output = dir / (std::string(name) + ".dso");
   CodeBlock block;
   EXPECT_TRUE(block.compile(output.c_str(), name, script));
   return readFileBytes(output);
}
} // namespace

// --- writing ----------------------------------------------------------------------

TEST(CodeBlockFileTest, EmptyScriptIsOneReturnWord)
{
   TempDir dir;
   // 37 bytes in all: the header, six zero or one counts, a single code byte and the identifier
   // count. A script without statements still gets a RETURN, so the file stays readable as code.
   Bytes expected = {0x24, 0, 0, 0, 0x34, 0x83, 0x09, 0, // version 36, magic 623412
                     0, 0, 0, 0,  0, 0, 0, 0,             // no strings
                     0, 0, 0, 0,  0, 0, 0, 0,             // no floats
                     1, 0, 0, 0,  0, 0, 0, 0,             // one code word, no records
                     11,                                  // RETURN
                     0, 0, 0, 0};                         // no identifiers
   EXPECT_EQ(expected, compileToBytes(dir, "empty.cs", ""));
   // The leading bytes are the UTF-8 byte order mark. It must be skipped and leave no trace in the
   // output.
   EXPECT_EQ(expected, compileToBytes(dir, "comment.cs", "\xEF\xBB\xBF// only a comment\n"));
}

TEST(CodeBlockFileTest, WordsFrom255AreEscapedAndIdentifiersAreFixUps)
{
   TempDir dir;
   DsoFixture f;
   f.globalStrings = std::string("$x\0", 3);
   // 1000 is one entry here although it takes five bytes in the file. The fix-up index 3 therefore
   // counts words: 63 is word 0, 1000 word 1, 35 word 2 and the name operand word 3.
   f.code = {63, 1000, 35, 0, 41, 62, 11}; // PUSH_INT_CONST 1000; SELECT_VAR_CREATE $x; ...
   f.idents = {{0, {3}}};
   Bytes bytes = compileToBytes(dir, "big.cs", "$x = 1000;");
   EXPECT_EQ(f.bytes(), bytes);
   // The escape on the wire: 255 then the word.
   const Bytes escaped = {63, 255, 0xE8, 0x03, 0, 0, 35};
   // The trailing 35 in the pattern shows that the next opcode follows the four value bytes
   // directly.
   EXPECT_NE(bytes.end(), std::search(bytes.begin(), bytes.end(), escaped.begin(), escaped.end()));
}

TEST(CodeBlockFileTest, FunctionWithLineRecord)
{
   TempDir dir;
   // The same fixture is read back in ReadsAHandMadeFile, so writer and reader are each held to
   // the hand-made bytes and not merely to each other.
   EXPECT_EQ(functionFixture().bytes(), compileToBytes(dir, "f.cs", "function f() { $x = 254; }"));
}

TEST(CodeBlockFileTest, FloatTablesAndTaggedStrings)
{
   TempDir dir;
   DsoFixture f;
   // The tagged text t fills seven bytes, its letter and six NULs, which moves $y to offset 7 and
   // makes the table ten bytes long.
   f.globalStrings = std::string("t\0\0\0\0\0\0$y\0", 10);
   f.globalFloats = {2.5};
   f.code = {65, 0, 35, 0, 43, 56,      // PUSH_TAG_CONST 't'; SELECT_VAR_CREATE $y; STORE_VAR_STRING
             64, 0, 35, 0, 42, 59, 11}; // PUSH_FLOAT_CONST 2.5; SELECT_VAR_CREATE $y; STORE_VAR_FLOAT
   // One entry covers both assignments to $y: the name is stored once and fixed up at words 3 and
   // 9.
   f.idents = {{7, {3, 9}}};
   EXPECT_EQ(f.bytes(), compileToBytes(dir, "t.cs", "$y = 't'; $y = 2.5;"));
}

TEST(CodeBlockFileTest, SyntaxErrorWritesNothing)
{
   TempDir dir;
   ConsoleCapture capture;
   std::string output = dir / "bad.cs.dso";
   CodeBlock block;
   // The first statement is valid, so this also shows that an error later in the script keeps the
   // whole file from being written.
   EXPECT_FALSE(block.compile(output.c_str(), "bad.cs", "x(); %a = ;"));
   EXPECT_FALSE(std::filesystem::exists(output));
   EXPECT_EQ(std::vector<std::string>{"bad.cs Line: 1 - Syntax error."}, capture.errors());
   // A valid script still fails when its output cannot be created, here because the directory does
   // not exist.
   EXPECT_FALSE(block.compile((dir / "missing/dir/x.dso").c_str(), "x.cs", "x();"));
}

TEST(CodeBlockFileTest, KeywordDialectByExtension)
{
   TempDir dir;
   // The two names differ, yet the bytes must match, so a compiled file cannot carry its script's
   // name. The upper case extension shows that its case does not matter.
   EXPECT_EQ(compileToBytes(dir, "k.cs", "if ($a) { x(); }"),
             compileToBytes(dir, "k.BAS", "if $a then x() end"));
}

// --- reading ----------------------------------------------------------------------

TEST(CodeBlockFileTest, ReadsAHandMadeFile)
{
   CodeBlock* block = new CodeBlock;
   // The test takes a reference before reading and drops it at the end, since the block is on the
   // heap and is listed under its name once read.
   block->incRefCount();
   ASSERT_TRUE(readBytes(*block, functionFixture().bytes(), "mods/f.cs"));
   EXPECT_EQ(lower(kFunctionListing), lower(block->disassemble()));
   // The mod path is the part of the name before the slash.
   EXPECT_STREQ("mods", block->mModPath);
   EXPECT_EQ(block, CodeBlock::find(StringTable::insert("mods/f.cs", true)));
   ASSERT_EQ(1u, block->mLineBreakPairCount);
   // The file holds only line and index. In memory the first word of a pair also packs the opcode
   // found at that index into its low byte: (1 << 8) | 63 is 319.
   EXPECT_EQ((1u << 8) | 63u, block->mLineBreakPairs[0]);
   EXPECT_EQ(7u, block->mLineBreakPairs[1]);
   EXPECT_EQ((std::vector<U32>{0, 1}), std::vector<U32>(block->mBreakList, block->mBreakList + 2));
   block->decRefCount();
}

TEST(CodeBlockFileTest, IdentifierOffsetPastTheTableIsTheEmptyText)
{
   DsoFixture f = functionFixture();
   // Entry 1 names the operand at word 10. The table is only five bytes long, so 99 points outside
   // it; unlike a bad code index, this does not refuse the file.
   f.idents[1].first = 99;
   CodeBlock block;
   ASSERT_TRUE(readBytes(block, f.bytes(), nullptr));
   EXPECT_EQ(CodeWord(StringTable::empty()), block.mCode[10]);
}

TEST(CodeBlockFileTest, ResolvedCallKindsAreRefused)
{
   DsoFixture f;
   // Word 4 is the call kind. The two name operands are 0 and have no fix-ups, which the reader
   // accepts, so the kind is the only thing that differs between the two reads.
   f.code = {78, 69, 0, 0, 1, 56, 11}; // PUSH_ARG_FRAME; CALL kind 1; STRING_TO_NONE; RETURN
   CodeBlock good;
   EXPECT_TRUE(readBytes(good, f.bytes(), nullptr));
   f.code[4] = 0; // a CALL of kind 0 would hold a namespace entry
   CodeBlock bad;
   EXPECT_FALSE(readBytes(bad, f.bytes(), nullptr));
}

namespace
{
// One way to spoil functionFixture. The change is made to the fields before bytes() runs, so the
// lengths still match and the refusal has to come from the rule being broken.
struct Corruption
{
   const char* what;
   void (*apply)(DsoFixture& f);
};

// The indexes refer to functionFixture: 4 is the body flag, 5 the end index, 7 the first body
// opcode, 8 its operand, 10 the name operand, 13 and 14 the two RETURNs. For the end index, 99 is
// past the fifteen words, 10 falls on the operand of the instruction at 9, and 0 points back at
// the declaration. Any change to the fixture's layout means going through this table again.
const Corruption kCorruptions[] = {
   {"INVALID opcode", [](DsoFixture& f) { f.code[7] = 80; }},
   {"DEBUG_BREAK opcode", [](DsoFixture& f) { f.code[7] = 79; }},
   {"opcode past the list", [](DsoFixture& f) { f.code[7] = 1000; }},
   {"end index past the code", [](DsoFixture& f) { f.code[5] = 99; }},
   {"end index into an operand", [](DsoFixture& f) { f.code[5] = 10; }},
   {"end index backwards", [](DsoFixture& f) { f.code[5] = 0; }},
   {"flag out of range", [](DsoFixture& f) { f.code[4] = 2; }},
   {"parameter count past the code", [](DsoFixture& f) { f.code[6] = 0xFFFFFFFF; }},
   {"function body without RETURN", [](DsoFixture& f) { f.code[13] = 62; }},
   {"code not ending in RETURN", [](DsoFixture& f) { f.code[14] = 62; }},
   {"instruction cut by the code end", [](DsoFixture& f) { f.code[14] = 63; }},
   {"nested function", [](DsoFixture& f) {
       // Inserts an eight-word function at the start of the body: a declaration without a body
       // flag, ending at 15, and a RETURN at 14. It is consistent in itself, so only the nesting
       // is wrong.
       f.code.insert(f.code.begin() + 7, {0, 0, 0, 0, 0, 15, 0, 11});
       // The outer end index moves with the eight inserted words, from 14 to 22.
       f.code[5] = 22;
       // The record and the fix-ups were numbered for the unshifted code, so they are dropped to
       // keep them from causing the refusal instead.
       f.records = {};
       f.idents = {};
    }},
   {"float index past the table", [](DsoFixture& f) { f.code[7] = 64; f.code[8] = 0; }},
   {"string offset past the table", [](DsoFixture& f) { f.code[7] = 66; f.code[8] = 0; }},
   {"tag without room for its id", [](DsoFixture& f) {
       // Offset 0 is inside the table, but only three bytes follow it, while a tag constant needs
       // seven. Code inside a function uses the function string table, hence this one.
       f.functionStrings = std::string("ab\0", 3);
       f.code[7] = 65;
       f.code[8] = 0;
    }},
   {"identifier operand not 0", [](DsoFixture& f) { f.code[10] = 5; f.idents.pop_back(); }},
   {"fix-up into a number", [](DsoFixture& f) { f.idents[1].second = {8}; }},
   {"fix-up into an opcode", [](DsoFixture& f) { f.idents[1].second = {9}; }},
   {"fix-up past the code", [](DsoFixture& f) { f.idents[1].second = {15}; }},
   {"record into an operand", [](DsoFixture& f) { f.records = {1, 8}; }},
   {"record past the code", [](DsoFixture& f) { f.records = {1, 99}; }},
   {"records out of order", [](DsoFixture& f) { f.records = {1, 9, 2, 7}; }},
   {"empty code", [](DsoFixture& f) { f.code.clear(); f.records = {}; f.idents = {}; }},
};

// Raw count fields overwritten with huge values (offsets after the header).
struct CountField
{
   const char* what;
   // Counted in the bytes of bytes(false), so 0 is the global string length.
   size_t offset;
};
// The offsets follow from functionFixture: the length at 0 and five string bytes put the next
// length at 9, and the empty tables put the following counts at 13, 17, 21 and 25. The code starts
// at 29 with fifteen one-byte words, and one eight-byte record follows, so the identifier count is
// at 52.
const CountField kCounts[] = {
   {"global string length", 0},   {"function string length", 4 + 5},
   {"global float count", 13},    {"function float count", 17},
   {"code length", 21},           {"record count", 25},
   {"identifier count", 29 + 15 + 8},
};
} // namespace

TEST(CodeBlockFileTest, DamagedFilesAreRefused)
{
   for (const Corruption& corruption : kCorruptions)
   {
      // A fresh fixture for each case, as apply changes it in place.
      DsoFixture f = functionFixture();
      corruption.apply(f);
      ConsoleCapture capture;
      CodeBlock block;
      EXPECT_FALSE(readBytes(block, f.bytes())) << corruption.what;
      // Compares the whole list, so a second message for the same file would fail as well.
      EXPECT_EQ(std::vector<std::string>{"exec: invalid script file bad.cs."}, capture.errors())
         << corruption.what;
      // A refused block must keep no code and must not stay in the list, where a later find by
      // name would return it.
      EXPECT_EQ(nullptr, block.mCode) << corruption.what;
      EXPECT_EQ(nullptr, CodeBlock::find(StringTable::insert("bad.cs", true)));
   }
}

TEST(CodeBlockFileTest, HugeCountsAreRefusedBeforeAllocating)
{
   Bytes good = functionFixture().bytes(false);
   for (const CountField& field : kCounts)
   {
      // 0x40000000 is chosen for overflow: times 4 or 8 it wraps to 0 in 32 bits, so a size check
      // on the product would let it through. The last value is the length of the data itself, 80,
      // which is always more than what remains after a count.
      for (U32 value : {0xFFFFFFFFu, 0x40000000u, U32(good.size())})
      {
         Bytes bytes = good;
         for (int i = 0; i < 4; i++)
            bytes[field.offset + i] = U8(value >> (8 * i));
         // Eight zero bytes stand in for the header, because readBytes drops that many before
         // reading.
         Bytes withHeader(8, 0);
         withHeader.insert(withHeader.end(), bytes.begin(), bytes.end());
         ConsoleCapture capture;
         CodeBlock block;
         EXPECT_FALSE(readBytes(block, withHeader)) << field.what << " " << value;
      }
   }
}

TEST(CodeBlockFileTest, EveryTruncationIsRefused)
{
   Bytes bytes = functionFixture().bytes();
   // Starts at 8, where the body is empty, and stops one byte short of the whole file, so even the
   // loss of the last fix-up byte must be noticed.
   for (size_t length = 8; length < bytes.size(); length++)
   {
      ConsoleCapture capture;
      CodeBlock block;
      EXPECT_FALSE(readBytes(block, Bytes(bytes.begin(), bytes.begin() + length))) << length;
      EXPECT_EQ(1u, capture.errors().size()) << length;
   }
}

TEST(CodeBlockFileTest, RandomCorruptionNeverCrashes)
{
   TempDir dir;
   // The script is the same on every run, as its generator seed is fixed; only the damage varies.
   Bytes original =
      compileToBytes(dir, "corpus.cs", CompilerTest::ScriptGenerator(7, false).script(8).c_str());
   U32 seed = std::random_device()();
   std::mt19937 random(seed);
   // A failure prints the seed, which can be put in place of the random one to repeat the run.
   SCOPED_TRACE("seed " + std::to_string(seed));
   U32 accepted = 0;
   for (U32 round = 0; round < 400; round++)
   {
      Bytes bytes = original;
      // Changes one to four bytes, all after the header. A new byte may equal the old one, so a
      // round can leave the file as it was.
      for (U32 flips = 1 + random() % 4; flips > 0; flips--)
         bytes[8 + random() % (bytes.size() - 8)] = U8(random());
      ConsoleCapture capture;
      CodeBlock block;
      // Acceptance is not a failure: a changed digit in a float or letter in a string still makes
      // a valid file. What was accepted must then be sound enough for the disassembler to walk.
      if (readBytes(block, bytes, nullptr))
      {
         accepted++;
         EXPECT_FALSE(block.disassemble().empty());
      }
   }
   // At least one round has to be refused, or the reader would not be checking anything.
   EXPECT_LT(accepted, 400u);
}

// --- the round trip ------------------------------------------------------------------

// Each float table has room for the longer one's indexes, zeros past its
// own count, whether the block was compiled or read from its file (the
// interpreter's fused instructions read their constants unchecked within
// that room); the counts, and so what a file holds, stay each table's own.
TEST(CodeBlockFileTest, FloatTablesHaveTheLongerTablesRoom)
{
   TempDir dir;
   // One constant at top level and three in the function, so the global table is the shorter one
   // and needs two zeros of padding.
   const char* const script = "function f(%x) { return %x * 1.5 + 2.5 - 3.5; } $y = 0.25;";
   const Bytes bytes = compileToBytes(dir, "room.cs", script);
   CodeBlock* memory = new CodeBlock;
   memory->incRefCount();
   ASSERT_TRUE(memory->compileToMemory("room.cs", script));
   CodeBlock* file = new CodeBlock;
   file->incRefCount();
   ASSERT_TRUE(readBytes(*file, bytes, "room.cs"));
   for (CodeBlock* block : {memory, file})
   {
      EXPECT_EQ(1u, block->mGlobalFloatCount);
      EXPECT_EQ(3u, block->mFunctionFloatCount);
      // An assertion, because the lines below read three values from each table.
      ASSERT_EQ(3u, block->getFloatTableRoom());
      EXPECT_EQ((std::vector<F64>{0.25, 0, 0}),
                std::vector<F64>(block->mGlobalFloats, block->mGlobalFloats + 3));
      std::vector<F64> functionFloats(block->mFunctionFloats, block->mFunctionFloats + 3);
      // Sorted because the order in which code generation adds the constants is not what is tested
      // here.
      std::sort(functionFloats.begin(), functionFloats.end());
      EXPECT_EQ((std::vector<F64>{1.5, 2.5, 3.5}), functionFloats);
   }
   file->decRefCount();
   memory->decRefCount();
}

TEST(CodeBlockFileTest, CorpusReadsBackToTheSameCodeAndTables)
{
   TempDir dir;
   for (U32 seed = 1; seed <= 60; seed++)
   {
      for (bool keyword : {false, true})
      {
         // The extension has to agree with the dialect the generator was asked for, since the
         // compiler picks its dialect by it.
         const char* name = keyword ? "gen.bas" : "gen.cs";
         std::string script = CompilerTest::ScriptGenerator(seed, keyword).script(6);
         Bytes bytes = compileToBytes(dir, name, script.c_str());
         CodeBlock* memory = new CodeBlock;
         memory->incRefCount();
         // Compiles the same source a second time without a file, which gives the reference for
         // everything read back.
         ASSERT_TRUE(memory->compileToMemory(name, script.c_str()));
         CodeBlock* file = new CodeBlock;
         file->incRefCount();
         ASSERT_TRUE(readBytes(*file, bytes, name)) << "seed " << seed;

         // Raw code words hold addresses for names, so the listings are compared, where names
         // appear as text.
         EXPECT_EQ(memory->disassemble(), file->disassemble()) << "seed " << seed;
         // Built with explicit lengths so that the comparison runs over the NULs between the
         // strings.
         EXPECT_EQ(std::string(memory->mGlobalStrings, memory->mGlobalStringsMaxLen),
                   std::string(file->mGlobalStrings, file->mGlobalStringsMaxLen));
         EXPECT_EQ(std::string(memory->mFunctionStrings, memory->mFunctionStringsMaxLen),
                   std::string(file->mFunctionStrings, file->mFunctionStringsMaxLen));
         // The counts are asserted first because they bound the loops over both blocks.
         ASSERT_EQ(memory->mGlobalFloatCount, file->mGlobalFloatCount);
         ASSERT_EQ(memory->mFunctionFloatCount, file->mFunctionFloatCount);
         for (U32 i = 0; i < memory->mGlobalFloatCount; i++)
            EXPECT_EQ(memory->mGlobalFloats[i], file->mGlobalFloats[i]);
         for (U32 i = 0; i < memory->mFunctionFloatCount; i++)
            EXPECT_EQ(memory->mFunctionFloats[i], file->mFunctionFloats[i]);
         ASSERT_EQ(memory->mLineBreakPairCount, file->mLineBreakPairCount);
         // A pair is two words, the packed line and opcode and then the code index.
         for (U32 i = 0; i < memory->mLineBreakPairCount * 2; i++)
            EXPECT_EQ(memory->mLineBreakPairs[i], file->mLineBreakPairs[i]);
         file->decRefCount();
         memory->decRefCount();
      }
   }
}
