// Code generation, checked by listing the code of small scripts. The expected
// listings are worked out by hand from the instruction set and the node
// rules (sizes, offsets, constant table order); names are compared lowered
// because interning keeps the first spelling of a name.
#include "../compilerTestSupport.h"

#include "../../core/consoleCapture.h"

#include <gtest/gtest.h>

#include <cmath>

using CompilerTest::listing;
using CompilerTest::lower;

namespace
{
// A script and its expected listing. Each line gives the code index, the instruction and its
// operands. String constants show offset and text, float constants show index=value, and null
// stands for an absent name. Jump operands are absolute code indexes.
struct ListingCase
{
   const char* script;
   const char* code;
};

// Offsets count every string added before, NUL included: in the %i < 3 case the name %i takes
// bytes 0 to 2, so "1" is at 3. Numeric operators push their right operand first, string operators
// their left. A while or for tests its condition twice, once to skip the loop and once after the
// body to repeat it. In the while case the body starts at 4, continue goes to the second test at 8
// and break leaves for 12.
const ListingCase kListings[] = {
   {"function f() { %x = 5; }",
    "0: DECLARE_FUNCTION \"f\" null null 1 14 0\n"
    "7: PUSH_INT_CONST 5\n"
    "9: SELECT_VAR_CREATE \"%x\"\n"
    "11: STORE_VAR_INT\n"
    "12: INT_TO_NONE\n"
    "13: RETURN\n"
    "14: RETURN\n"},
   {"%s = \"a\" @ \"b\";",
    "0: PUSH_STRING_CONST 0 \"a\"\n"
    "2: STRING_ADVANCE\n"
    "3: PUSH_STRING_CONST 2 \"b\"\n"
    "5: STRING_REWIND\n"
    "6: SELECT_VAR_CREATE \"%s\"\n"
    "8: STORE_VAR_STRING\n"
    "9: STRING_TO_NONE\n"
    "10: RETURN\n"},
   {"if (%i < 3) echo(1);",
    "0: PUSH_FLOAT_CONST 0=3\n"
    "2: SELECT_VAR \"%i\"\n"
    "4: LOAD_VAR_FLOAT\n"
    "5: FLOAT_LT\n"
    "6: JUMP_INT_ZERO 17\n"
    "8: PUSH_ARG_FRAME\n"
    "9: PUSH_STRING_CONST 3 \"1\"\n"
    "11: PUSH_ARG\n"
    "12: CALL_UNRESOLVED \"echo\" null 0\n"
    "16: STRING_TO_NONE\n"
    "17: RETURN\n"},
   {"if (%f) x(); else y();",
    "0: SELECT_VAR \"%f\"\n"
    "2: LOAD_VAR_FLOAT\n"
    "3: JUMP_FLOAT_ZERO 13\n"
    "5: PUSH_ARG_FRAME\n"
    "6: CALL_UNRESOLVED \"x\" null 0\n"
    "10: STRING_TO_NONE\n"
    "11: JUMP 19\n"
    "13: PUSH_ARG_FRAME\n"
    "14: CALL_UNRESOLVED \"y\" null 0\n"
    "18: STRING_TO_NONE\n"
    "19: RETURN\n"},
   {"%a++; %a |= 4;",
    "0: PUSH_FLOAT_CONST 0=1\n"
    "2: SELECT_VAR_CREATE \"%a\"\n"
    "4: LOAD_VAR_FLOAT\n"
    "5: FLOAT_ADD\n"
    "6: STORE_VAR_FLOAT\n"
    "7: FLOAT_TO_NONE\n"
    "8: PUSH_INT_CONST 4\n"
    "10: SELECT_VAR_CREATE \"%a\"\n"
    "12: LOAD_VAR_INT\n"
    "13: INT_OR\n"
    "14: STORE_VAR_INT\n"
    "15: INT_TO_NONE\n"
    "16: RETURN\n"},
   {"%r = ~\"3\";",
    "0: PUSH_INT_CONST 3\n"
    "2: INT_COMPLEMENT\n"
    "3: SELECT_VAR_CREATE \"%r\"\n"
    "5: STORE_VAR_INT\n"
    "6: INT_TO_NONE\n"
    "7: RETURN\n"},
   {"for (%i = 0; %i < 2; %i @ \"x\") {}",
    "0: PUSH_INT_CONST 0\n"
    "2: SELECT_VAR_CREATE \"%i\"\n"
    "4: STORE_VAR_INT\n"
    "5: INT_TO_NONE\n"
    "6: PUSH_FLOAT_CONST 0=2\n"
    "8: SELECT_VAR \"%i\"\n"
    "10: LOAD_VAR_FLOAT\n"
    "11: FLOAT_LT\n"
    "12: JUMP_INT_ZERO 30\n"
    "14: SELECT_VAR \"%i\"\n"
    "16: LOAD_VAR_STRING\n"
    "17: STRING_ADVANCE\n"
    "18: PUSH_STRING_CONST 3 \"x\"\n"
    "20: STRING_REWIND\n"
    "21: STRING_TO_NONE\n"
    "22: PUSH_FLOAT_CONST 0=2\n"
    "24: SELECT_VAR \"%i\"\n"
    "26: LOAD_VAR_FLOAT\n"
    "27: FLOAT_LT\n"
    "28: JUMP_INT_NONZERO 14\n"
    "30: RETURN\n"},
   {"while (1) { continue; break; }",
    "0: PUSH_INT_CONST 1\n"
    "2: JUMP_INT_ZERO 12\n"
    "4: JUMP 8\n"
    "6: JUMP 12\n"
    "8: PUSH_INT_CONST 1\n"
    "10: JUMP_INT_NONZERO 4\n"
    "12: RETURN\n"},
   {"do { x(); } while (%a)",
    "0: PUSH_ARG_FRAME\n"
    "1: CALL_UNRESOLVED \"x\" null 0\n"
    "5: STRING_TO_NONE\n"
    "6: SELECT_VAR \"%a\"\n"
    "8: LOAD_VAR_FLOAT\n"
    "9: JUMP_FLOAT_NONZERO 0\n"
    "11: RETURN\n"},
   {"%r = %a && %b;",
    "0: SELECT_VAR \"%a\"\n"
    "2: LOAD_VAR_INT\n"
    "3: JUMP_ZERO_KEEP 8\n"
    "5: SELECT_VAR \"%b\"\n"
    "7: LOAD_VAR_INT\n"
    "8: SELECT_VAR_CREATE \"%r\"\n"
    "10: STORE_VAR_INT\n"
    "11: INT_TO_NONE\n"
    "12: RETURN\n"},
   {"%r = %a $= \"x\" ? 1 : 2.5;",
    "0: SELECT_VAR \"%a\"\n"
    "2: LOAD_VAR_STRING\n"
    "3: STRING_ADVANCE_NUL\n"
    "4: PUSH_STRING_CONST 3 \"x\"\n"
    "6: STRING_COMPARE\n"
    "7: JUMP_INT_ZERO 13\n"
    "9: PUSH_INT_CONST 1\n"
    "11: JUMP 15\n"
    "13: PUSH_INT_CONST 2\n"
    "15: SELECT_VAR_CREATE \"%r\"\n"
    "17: STORE_VAR_INT\n"
    "18: INT_TO_NONE\n"
    "19: RETURN\n"},
   {"%a[1, %j] = \"v\";",
    "0: PUSH_STRING_CONST 0 \"v\"\n"
    "2: STRING_ADVANCE\n"
    "3: PUSH_IDENT_CONST \"%a\"\n"
    "5: STRING_ADVANCE\n"
    "6: PUSH_STRING_CONST 5 \"1\"\n"
    "8: STRING_ADVANCE_UNDERSCORE\n"
    "9: SELECT_VAR \"%j\"\n"
    "11: LOAD_VAR_STRING\n"
    "12: STRING_REWIND\n"
    "13: STRING_REWIND\n"
    "14: SELECT_VAR_INDEXED_CREATE\n"
    "15: STRING_REWIND_TERMINATE\n"
    "16: STORE_VAR_STRING\n"
    "17: STRING_TO_NONE\n"
    "18: RETURN\n"},
   {"%o.go(1);",
    "0: PUSH_ARG_FRAME\n"
    "1: SELECT_VAR \"%o\"\n"
    "3: LOAD_VAR_STRING\n"
    "4: PUSH_ARG\n"
    "5: PUSH_STRING_CONST 3 \"1\"\n"
    "7: PUSH_ARG\n"
    "8: CALL \"go\" null 1\n"
    "12: STRING_TO_NONE\n"
    "13: RETURN\n"},
   {"%o.f[%i] -= -2;",
    "0: PUSH_FLOAT_CONST 0=2\n"
    "2: FLOAT_NEG\n"
    "3: SELECT_VAR \"%i\"\n"
    "5: LOAD_VAR_STRING\n"
    "6: STRING_ADVANCE\n"
    "7: SELECT_VAR \"%o\"\n"
    "9: LOAD_VAR_STRING\n"
    "10: SELECT_OBJECT\n"
    "11: SELECT_FIELD \"f\"\n"
    "13: STRING_REWIND_TERMINATE\n"
    "14: SELECT_FIELD_INDEX\n"
    "15: LOAD_FIELD_FLOAT\n"
    "16: FLOAT_SUB\n"
    "17: STORE_FIELD_FLOAT\n"
    "18: FLOAT_TO_NONE\n"
    "19: RETURN\n"},
   {"new ClassOne(objName) { fieldOne = 1; new ClassTwo(); };",
    "0: PUSH_INT_CONST 0\n"
    "2: PUSH_ARG_FRAME\n"
    "3: PUSH_IDENT_CONST \"ClassOne\"\n"
    "5: PUSH_ARG\n"
    "6: PUSH_IDENT_CONST \"objName\"\n"
    "8: PUSH_ARG\n"
    "9: NEW_OBJECT \"\" 0 39\n"
    "13: PUSH_STRING_CONST 18 \"1\"\n"
    "15: STRING_ADVANCE\n"
    "16: SELECT_NEW_OBJECT\n"
    "17: SELECT_FIELD \"fieldOne\"\n"
    "19: STRING_REWIND_TERMINATE\n"
    "20: STORE_FIELD_STRING\n"
    "21: STRING_TO_NONE\n"
    "22: REGISTER_OBJECT 1\n"
    "24: PUSH_ARG_FRAME\n"
    "25: PUSH_IDENT_CONST \"ClassTwo\"\n"
    "27: PUSH_ARG\n"
    "28: PUSH_ARG\n"
    "29: NEW_OBJECT \"\" 0 37\n"
    "33: REGISTER_OBJECT 0\n"
    "35: CLOSE_OBJECT 0\n"
    "37: CLOSE_OBJECT 1\n"
    "39: INT_TO_NONE\n"
    "40: RETURN\n"},
   {"datablock DataClass(dataName : baseData) { x = 2; };",
    "0: PUSH_INT_CONST 0\n"
    "2: PUSH_ARG_FRAME\n"
    "3: PUSH_IDENT_CONST \"DataClass\"\n"
    "5: PUSH_ARG\n"
    "6: PUSH_IDENT_CONST \"dataName\"\n"
    "8: PUSH_ARG\n"
    "9: NEW_OBJECT \"baseData\" 1 26\n"
    "13: PUSH_STRING_CONST 28 \"2\"\n"
    "15: STRING_ADVANCE\n"
    "16: SELECT_NEW_OBJECT\n"
    "17: SELECT_FIELD \"x\"\n"
    "19: STRING_REWIND_TERMINATE\n"
    "20: STORE_FIELD_STRING\n"
    "21: STRING_TO_NONE\n"
    "22: REGISTER_OBJECT 1\n"
    "24: CLOSE_OBJECT 1\n"
    "26: INT_TO_NONE\n"
    "27: RETURN\n"},
   {"Parent::go(); %r = *%t;",
    "0: PUSH_ARG_FRAME\n"
    "1: CALL \"go\" \"Parent\" 2\n"
    "5: STRING_TO_NONE\n"
    "6: PUSH_INT_CONST 0\n"
    "8: INT_TO_STRING\n"
    "9: SELECT_VAR_CREATE \"%r\"\n"
    "11: STORE_VAR_STRING\n"
    "12: STRING_TO_NONE\n"
    "13: RETURN\n"},
};
} // namespace

// When a listing changes, check the index column first: one instruction that grows by a word moves
// all later indexes and the jump targets that point past it. The last operand of NEW_OBJECT moves
// likewise, being the index just after that object's CLOSE_OBJECT: 39 for the outer object of the
// nested case and 37 for the inner one.
TEST(CompilerCodeGenTest, GoldenListings)
{
   // The failure message carries the script, since all cases share this one line.
   for (const ListingCase& c : kListings)
      EXPECT_EQ(lower(c.code), lower(listing(c.script))) << "script: " << c.script;
}

TEST(CompilerCodeGenTest, NothingParsedCompilesNothing)
{
   CodeBlock* block = new CodeBlock;
   block->incRefCount();
   // Compiling to memory reports false and leaves no code for a script without statements. This
   // differs from compiling to a file, where the same input gives a single RETURN.
   EXPECT_FALSE(block->compileToMemory(nullptr, "// nothing but a comment\n"));
   EXPECT_EQ(0u, block->mCodeSize);
   block->decRefCount();
   // A fresh block that compiles nothing destroys itself (the leak check sees it).
   EXPECT_STREQ("", (new CodeBlock)->compileExec(nullptr, "", false));
}

TEST(CompilerCodeGenTest, KeywordDialectCompilesToTheSameCode)
{
   // The .bas name selects the keyword dialect for the second listing; the first uses the default
   // one.
   EXPECT_EQ(listing("if (%i < 3) echo(1);"), listing("if %i < 3 then echo(1) end", "k.bas"));
   EXPECT_EQ(listing("function f() { %x = 5; }"), listing("sub f() %x = 5 end", "k.bas"));
}

TEST(CompilerCodeGenTest, BreakOutsideALoopWarnsAndEmitsNothing)
{
   ConsoleCapture capture;
   // A switch is not a loop, so its break has no target. The case body ends up empty, and the
   // conditional jump at 6 leads to 8, the instruction right after it.
   EXPECT_EQ(lower("0: PUSH_FLOAT_CONST 0=1\n"
                   "2: SELECT_VAR \"%a\"\n"
                   "4: LOAD_VAR_FLOAT\n"
                   "5: FLOAT_EQ\n"
                   "6: JUMP_INT_ZERO 8\n"
                   "8: RETURN\n"),
             lower(listing("switch (%a) {\ncase 1: break;\n}", "sw.cs")));
   // The line in the message is that of the break itself. The list holds it once, so the two
   // passes over the code must not both warn.
   EXPECT_EQ(std::vector<std::string>{"sw.cs (2): break outside of loop... ignoring."},
             capture.warnings());
}

TEST(CompilerCodeGenTest, StringConstantsShareEntries)
{
   // The tagged text takes 7 bytes so its id can be written over it.
   EXPECT_EQ(lower("0: PUSH_ARG_FRAME\n"
                   "1: PUSH_TAG_CONST 0 \"a\"\n"
                   "3: PUSH_ARG\n"
                   "4: PUSH_STRING_CONST 7 \"a\"\n"
                   "6: PUSH_ARG\n"
                   "7: PUSH_STRING_CONST 7 \"a\"\n"
                   "9: PUSH_ARG\n"
                   "10: CALL_UNRESOLVED \"echo\" null 0\n"
                   "14: STRING_TO_NONE\n"
                   "15: RETURN\n"),
             lower(listing("echo('a', \"a\", \"a\");")));
   // Arguments are passed as text, so the string "5" and the numbers 5 and 5.0 all become the same
   // entry at offset 0. The indexes 1, 4 and 7 follow from one word for the frame and three for
   // each argument.
   std::string numbers = listing("echo(\"5\", 5, 5.0);");
   EXPECT_NE(std::string::npos, numbers.find("1: PUSH_STRING_CONST 0 \"5\""));
   EXPECT_NE(std::string::npos, numbers.find("4: PUSH_STRING_CONST 0 \"5\""));
   EXPECT_NE(std::string::npos, numbers.find("7: PUSH_STRING_CONST 0 \"5\""));
}

TEST(CompilerCodeGenTest, FunctionsUseTheirOwnConstantTables)
{
   CodeBlock* block = new CodeBlock;
   block->incRefCount();
   // The numbers are operands of @, so they are stored as the text 1.5 and 2.5 in the string
   // tables. Within a statement the value is added before the variable's name, which explains why
   // %g comes after top.
   ASSERT_TRUE(block->compileToMemory(nullptr, "%g = 1.5 @ \"top\";\n"
                                               "function f() { %l = 2.5 @ \"inner\"; }"));
   // The local variable's name is an identifier: it lives in the global table.
   EXPECT_EQ(std::string("1.5\0" "top\0" "%g\0" "f\0" "%l\0", 16),
             lower(std::string(block->mGlobalStrings, block->mGlobalStringsMaxLen)));
   // Ten bytes: four for 2.5 and six for inner, each with its NUL. Nothing from the top-level
   // statement may appear here.
   EXPECT_EQ(std::string("2.5\0" "inner\0", 10),
             std::string(block->mFunctionStrings, block->mFunctionStringsMaxLen));
   block->decRefCount();
}

TEST(CompilerCodeGenTest, StringConstantsAsNumbers)
{
   ConsoleCapture capture;
   // The minus sign forces each string to be read as a number at compile time. The words true and
   // false are understood in either case as 1 and 0, while other text without a number gives 0 and
   // a warning.
   std::string code = listing("%a = -\"12.5\"; %b = -\"TRUE\"; %c = -\"false\"; %d = -\"zz\";",
                              "num.cs");
   EXPECT_NE(std::string::npos, code.find("PUSH_FLOAT_CONST 0=12.5"));
   EXPECT_NE(std::string::npos, code.find("PUSH_FLOAT_CONST 1=1"));
   EXPECT_NE(std::string::npos, code.find("PUSH_FLOAT_CONST 2=0"));
   // Only "zz" may warn: "false" also gives 0, but that is its meaning.
   EXPECT_EQ(std::vector<std::string>{"num.cs (1): string always evaluates to 0."},
             capture.warnings());
}

TEST(CompilerCodeGenTest, ConversionTable)
{
   using namespace Compiler;
   // The first argument is the kind at hand and the second the kind wanted.
   EXPECT_EQ(U32(OP_STRING_TO_INT), conversionOp(KindString, KindInt));
   EXPECT_EQ(U32(OP_STRING_TO_FLOAT), conversionOp(KindString, KindFloat));
   EXPECT_EQ(U32(OP_STRING_TO_NONE), conversionOp(KindString, KindNone));
   EXPECT_EQ(U32(OP_FLOAT_TO_INT), conversionOp(KindFloat, KindInt));
   EXPECT_EQ(U32(OP_FLOAT_TO_STRING), conversionOp(KindFloat, KindString));
   EXPECT_EQ(U32(OP_FLOAT_TO_NONE), conversionOp(KindFloat, KindNone));
   EXPECT_EQ(U32(OP_INT_TO_FLOAT), conversionOp(KindInt, KindFloat));
   EXPECT_EQ(U32(OP_INT_TO_STRING), conversionOp(KindInt, KindString));
   EXPECT_EQ(U32(OP_INT_TO_NONE), conversionOp(KindInt, KindNone));
   // OP_INVALID says that no conversion instruction exists, either because there is no value to
   // convert or because the kinds already agree. It must not reach the code, as the file reader
   // refuses that opcode.
   EXPECT_EQ(U32(OP_INVALID), conversionOp(KindNone, KindInt));
   EXPECT_EQ(U32(OP_INVALID), conversionOp(KindInt, KindInt));
}

TEST(CompilerCodeGenTest, FloatToIntTruncatesAndSaturates)
{
   using Compiler::floatToInt;
   EXPECT_EQ(2u, floatToInt(2.9));
   // Rounds toward zero, so -2.9 becomes -2 and not -3; as an unsigned word that is 0xFFFFFFFE.
   EXPECT_EQ(U32(-2), floatToInt(-2.9));
   // 5000000000 less 4294967296 is 705032704, or 0x2A05F200. Values that fit 64 bits wrap in this
   // way and do not stop at the 32-bit limit.
   EXPECT_EQ(0x2A05F200u, floatToInt(5e9)); // low 32 bits of 5000000000
   // These results match the low halves of the largest and smallest 64-bit integers, all ones and
   // all zeros.
   EXPECT_EQ(0xFFFFFFFFu, floatToInt(1e300));
   EXPECT_EQ(0u, floatToInt(-1e300));
   // 0.0 / 0.0 is a NaN, which has no integer value and must give 0.
   EXPECT_EQ(0u, floatToInt(0.0 / 0.0));
}

TEST(CompilerCodeGenTest, ReadFloatIsADecimalReading)
{
   using Compiler::readFloat;
   // Leading blanks are skipped and reading stops at the first character that does not belong to a
   // number.
   EXPECT_EQ(12.0, readFloat("  12abc"));
   EXPECT_EQ(-150.0, readFloat("-1.5e2"));
   EXPECT_EQ(0.5, readFloat(".5"));
   EXPECT_EQ(3.0, readFloat("+3"));
   // The C library's strtod would read this as 16 and the next one as infinity. Here reading stops
   // at the x, leaving 0, and words are not numbers.
   EXPECT_EQ(0.0, readFloat("0x10"));
   EXPECT_EQ(0.0, readFloat("inf"));
   EXPECT_EQ(0.0, readFloat("abc"));
   EXPECT_EQ(0.0, readFloat(""));
   // Too large an exponent still overflows to infinity, although the word inf is not accepted.
   EXPECT_TRUE(std::isinf(readFloat("1e999")));
}

// The size the first pass computes is the size the second pass writes, for
// every shape the generator makes, in both dialects.
TEST(CompilerCodeGenTest, PrecompileSizeEqualsEmittedSizeOverAGeneratedCorpus)
{
   for (U32 seed = 1; seed <= 150; seed++)
   {
      for (bool keyword : {false, true})
      {
         std::string script = CompilerTest::ScriptGenerator(seed, keyword).script(6);
         // Created anew for each script, so that the messages checked below belong to that script
         // alone.
         ConsoleCapture capture;
         CodeBlock* block = new CodeBlock;
         block->incRefCount();
         // A null name means the default dialect, so only the keyword scripts need a name with an
         // extension.
         EXPECT_TRUE(block->compileToMemory(keyword ? "gen.bas" : nullptr, script.c_str()));
         EXPECT_FALSE(Compiler::gSyntaxError) << "seed " << seed << "\n" << script;
         EXPECT_TRUE(capture.errors().empty()) << "seed " << seed << "\n" << script;
         // Other warnings are allowed, since a generated script may well cause them; only a size
         // mismatch between the passes counts as a failure.
         for (const std::string& warning : capture.warnings())
            EXPECT_EQ(std::string::npos, warning.find("mismatch")) << "seed " << seed;
         // The listing decodes instruction by instruction up to the final RETURN.
         std::string code = block->disassemble();
         // The last word must be decoded as an instruction of its own. If an earlier one were
         // listed with the wrong size, the walk would be out of step and could miss this index.
         EXPECT_NE(std::string::npos,
                   code.find(std::to_string(block->mCodeSize - 1) + ": RETURN\n"))
            << "seed " << seed;
         block->decRefCount();
      }
   }
}
