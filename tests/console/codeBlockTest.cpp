// Code blocks in memory: the code block list, line records, the break list,
// breakpoints and function argument text.
#include "compilerTestSupport.h"

#include "core/stringTable.h"

#include <gtest/gtest.h>

namespace
{
// A named block compiled in memory; released (and unlisted) on destruction.
struct BlockHolder
{
   CodeBlock* block = new CodeBlock;
   BlockHolder(const char* name, const char* script)
   {
      // The reference is taken before compiling and is the one the destructor gives back, so the
      // block lives exactly as long as its holder unless something else holds it too.
      block->incRefCount();
      // The result is not checked here; a script that failed to compile shows up in the
      // expectations of the test using it.
      block->compileToMemory(name, script);
   }
   ~BlockHolder() { block->decRefCount(); }
   CodeBlock* operator->() const { return block; }
};

const char* const kFunctionScript = "function g()\n"  // 1
                                    "{\n"             // 2
                                    "   %a = 1;\n"    // 3: code index 7
                                    "   %b = 2;\n"    // 4: 13
                                    "\n"              // 5
                                    "   %c = 3;\n"    // 6: 19
                                    "}\n"
                                    "%top = 1;\n";


TEST(CodeBlockTest, FunctionStatementsHaveLineRecordsAndTopLevelOnesDoNot)
{
   BlockHolder holder("lines.cs", kFunctionScript);
   ASSERT_EQ(3u, holder->mLineBreakPairCount);
   const U32 lines[] = {3, 4, 6};
   const U32 indexes[] = {7, 13, 19};
   for (U32 i = 0; i < 3; i++)
   {
      EXPECT_EQ((lines[i] << 8) | Compiler::OP_PUSH_INT_CONST, holder->mLineBreakPairs[i * 2]);
      EXPECT_EQ(indexes[i], holder->mLineBreakPairs[i * 2 + 1]);
   }
   // Lines 1-2 skipped, 3-4 present, 5 skipped, 6 present.
   ASSERT_EQ(4u, holder->mBreakListSize);
   EXPECT_EQ((std::vector<U32>{2, 2, 1, 1}),
             std::vector<U32>(holder->mBreakList, holder->mBreakList + 4));
}

TEST(CodeBlockTest, FindBreakLine)
{
   BlockHolder holder("lines.cs", kFunctionScript);
   U32 line, op;
   holder->findBreakLine(15, line, op);
   EXPECT_EQ(4u, line);
   EXPECT_EQ(U32(Compiler::OP_PUSH_INT_CONST), op);
   holder->findBreakLine(19, line, op);
   EXPECT_EQ(6u, line);
   holder->findBreakLine(3, line, op);
   EXPECT_EQ(0u, line);
   EXPECT_EQ(U32(Compiler::OP_INVALID), op);
   EXPECT_STREQ("lines.cs (6)", holder->getFileLine(20));
   EXPECT_EQ(6u, holder->findFirstBreakLine(5));
   EXPECT_EQ(3u, holder->findFirstBreakLine(0));
   EXPECT_EQ(0u, holder->findFirstBreakLine(7));
}

TEST(CodeBlockTest, BreakpointsReplaceAndRestoreTheOpcode)
{
   BlockHolder holder("lines.cs", kFunctionScript);
   EXPECT_TRUE(holder->setBreakpoint(4));
   EXPECT_EQ(U32(Compiler::OP_DEBUG_BREAK), holder->mCode[13]);
   // A line without a record cannot take a breakpoint, and the call says so.
   EXPECT_FALSE(holder->setBreakpoint(5));
   holder->clearBreakpoint(4);
   EXPECT_EQ(U32(Compiler::OP_PUSH_INT_CONST), holder->mCode[13]);
   holder->setAllBreaks();
   EXPECT_EQ(U32(Compiler::OP_DEBUG_BREAK), holder->mCode[7]);
   EXPECT_EQ(U32(Compiler::OP_DEBUG_BREAK), holder->mCode[19]);
   // Leaving the list undoes every breakpoint.
   holder->removeFromCodeList();
   EXPECT_EQ(U32(Compiler::OP_PUSH_INT_CONST), holder->mCode[7]);
   EXPECT_EQ(U32(Compiler::OP_PUSH_INT_CONST), holder->mCode[19]);
}

TEST(CodeBlockTest, AnonymousBlocksAreNotListedAndHaveNoBreakList)
{
   BlockHolder holder(nullptr, kFunctionScript);
   EXPECT_EQ(nullptr, holder->mName);
   EXPECT_EQ(0u, holder->mBreakListSize);
   EXPECT_EQ(3u, holder->mLineBreakPairCount);
   // Walks the whole list, since find needs a name and this block has none.
   for (CodeBlock* walk = CodeBlock::getCodeBlockList(); walk; walk = walk->mNextFile)
      EXPECT_NE(holder.block, walk);
   EXPECT_STREQ("<input> (3)", holder->getFileLine(7));
}

TEST(CodeBlockTest, CompilingTheSameNameTwiceKeepsOneListEntry)
{
   StringTableEntry name = StringTable::insert("a.cs", true);
   BlockHolder first("a.cs", "%x = 1;");
   BlockHolder second("a.cs", "%x = 2;");
   // The first block is still alive in its holder, but the later one has taken its place under the
   // name.
   EXPECT_EQ(second.block, CodeBlock::find(name));
   U32 entries = 0;
   // Names are interned, so comparing pointers is enough; each match adds 1.
   for (CodeBlock* walk = CodeBlock::getCodeBlockList(); walk; walk = walk->mNextFile)
      entries += walk->mName == name;
   EXPECT_EQ(1u, entries);
   EXPECT_EQ(StringTable::empty(), second->mModPath);
}

TEST(CodeBlockTest, DestroyingABlockUnlistsIt)
{
   StringTableEntry name = StringTable::insert("gone.cs", true);
   {
      // The inner scope makes the holder drop its reference before the final lookup.
      BlockHolder holder("gone.cs", "%x = 1;");
      EXPECT_EQ(holder.block, CodeBlock::find(name));
   }
   EXPECT_EQ(nullptr, CodeBlock::find(name));
}

TEST(CodeBlockTest, FunctionArgumentsText)
{
   BlockHolder holder(nullptr, "function f(%first, $second) {} function g() {}");
   // The leading % or $ of a parameter is replaced by the word var.
   EXPECT_EQ("var first, var second", CompilerTest::lower(holder->getFunctionArgs(0)));
   // Word 5 of a declaration is its end index, and the next declaration starts there, so this asks
   // for g, which has no parameters.
   EXPECT_EQ("", holder->getFunctionArgs(U32(holder->mCode[5])));
   EXPECT_EQ("", holder->getFunctionArgs(1)); // not a declaration
}

TEST(CodeBlockTest, CompiledFileNames)
{
   EXPECT_EQ("main.cs.dso", CodeBlock::getCompiledFileName("main.cs"));
   EXPECT_EQ("dir.x/ui.gui.dso", CodeBlock::getCompiledFileName("dir.x/ui.gui"));
   // An .ed part before .cs or .gui turns the added extension into .edso, whatever its case. It
   // counts only at the very end of the name, as the .bak case below shows, and dots in
   // directories play no part.
   EXPECT_EQ("tools/editor.ED.cs.edso", CodeBlock::getCompiledFileName("tools/editor.ED.cs"));
   EXPECT_EQ("a/panel.ed.gui.edso", CodeBlock::getCompiledFileName("a/panel.ed.gui"));
   EXPECT_EQ("a/x.ed.cs.bak.dso", CodeBlock::getCompiledFileName("a/x.ed.cs.bak"));
}

TEST(CodeBlockTest, CompileExecReleasesTheBlockAfterItsRun)
{
   StringTableEntry name = StringTable::insert("once.cs", true);
   CodeBlock* block = new CodeBlock;
   // No reference is taken first, so the run itself holds the only one. The pointer must not be
   // used after this call.
   block->compileExec("once.cs", "%x = 1;", false);
   // Nothing holds the block after its top-level code ran (the leak check
   // would report it otherwise), and it has left the list.
   EXPECT_EQ(nullptr, CodeBlock::find(name));
}

TEST(CodeBlockTest, CompilingKeepsNoConstantsOnceTheBlockHasItsTables)
{
   // Has constants both at top level and in a function, so that both pairs of compiler tables are
   // involved.
   BlockHolder holder("tables.cs", "$t = \"some text\" @ 2.5;\n"
                                   "function tables() { return \"inner\" @ 7.25; }\n");
   // The block reads its text from its own table, which must survive the emptying of the
   // compiler's tables checked below.
   EXPECT_STREQ("some text", holder->mGlobalStrings);
   // The compiler's tables are empty until the next compile fills them.
   EXPECT_EQ(0u, Compiler::gGlobalStrings.getCount());
   EXPECT_EQ(0u, Compiler::gFunctionStrings.getCount());
   EXPECT_EQ(0u, Compiler::gGlobalFloats.getCount());
   EXPECT_EQ(0u, Compiler::gFunctionFloats.getCount());
}
} // namespace
