// Compiling script text into a code block: to a compiled file or in memory.
#include "console/codeBlock.h"

#include "console/compiler/ast.h"
#include "console/console.h"
#include "core/fileStream.h"
#include "core/resManager.h"
#include "core/unicode.h"
#include "platform/platformAssert.h"

#include <cstring>
#include <strings.h>

using namespace Compiler;

namespace
{
// Parses script text into the statement list with the front end of the file
// name's extension. Answers false on a syntax error; the items before it stay
// in the list.
bool parseScript(const char* fileName, const char* script, IdentWriter writer)
{
   gSyntaxError = false;
   freeNodes();
   gIdentWriter = writer;
   const ScriptParser* parser = getParserForFile(fileName);
   AssertFatal(parser, "CodeBlock::compile - no parser available!");
   parser->setScanBuffer(skipUTF8BOM(script), fileName);
   parser->restart();
   parser->parse();
   return !gSyntaxError;
}

template <class T>
T* copyArray(const std::vector<T>& values)
{
   if (values.empty())
      return nullptr;
   T* copy = new T[values.size()];
   std::memcpy(copy, values.data(), values.size() * sizeof(T));
   return copy;
}

// A string table with a zero byte after its end, so that every offset inside
// it reads a terminated text.
char* copyStrings(const std::vector<char>& bytes)
{
   char* copy = new char[bytes.size() + 1];
   if (!bytes.empty())
      std::memcpy(copy, bytes.data(), bytes.size());
   copy[bytes.size()] = 0;
   return copy;
}
} // namespace

// Both passes over the statement list into this block's code array:
// precompile sizes it (and fills the tables), compile writes it, RETURN ends it.
bool CodeBlock::compileTree(bool reportMismatchAsError)
{
   resetTables();
   gInFunction = false;
   gLineBreakCount = 0;
   U32 codeSize = precompileBlock(gStatementList, 0) + 1;
   allocateCode(codeSize, gLineBreakCount);
   gLineBreaks = mLineBreakPairs;
   gLineBreaksWritten = 0;
   U32 last = compileBlock(gStatementList, mCode, 0, 0, 0);
   bool matched = last == codeSize - 1 && gLineBreaksWritten == gLineBreakCount;
   if (!matched)
   {
      const char* text = "CodeBlock::compile - precompile size mismatch, a precompile/compile "
                         "function pair is probably mismatched.";
      if (reportMismatchAsError)
         Con::errorf("%s", text);
      else
         Con::warnf("%s", text);
   }
   mCode[last < codeSize ? last : codeSize - 1] = OP_RETURN;
   gLineBreaks = nullptr;
   return matched;
}

void CodeBlock::copyTables()
{
   mGlobalStrings = copyStrings(gGlobalStrings.build());
   mGlobalStringsMaxLen = gGlobalStrings.getTotalLength();
   mFunctionStrings = copyStrings(gFunctionStrings.build());
   mFunctionStringsMaxLen = gFunctionStrings.getTotalLength();
   mGlobalFloats = copyArray(gGlobalFloats.getValues());
   mGlobalFloatCount = gGlobalFloats.getCount();
   mFunctionFloats = copyArray(gFunctionFloats.getValues());
   mFunctionFloatCount = gFunctionFloats.getCount();
   evenFloatTables();
}

namespace
{
// The client's resource manager opens the compiled file, so that it knows the
// file at once; command-line tools run without one and write where told.
bool openCompiledFile(FileStream& stream, const char* codeFileName)
{
   if (ResourceManager) return ResManager::openFileForWrite(stream, codeFileName);
   return stream.open(codeFileName, Stream::Write);
}
} // namespace

bool CodeBlock::compile(const char* codeFileName, const char* fileName, const char* script)
{
   if (!parseScript(fileName, script, writeIdentForFile))
   {
      freeNodes();
      return false;
   }
   FileStream stream;
   if (!openCompiledFile(stream, codeFileName))
   {
      freeNodes();
      return false;
   }
   compileTree(true);
   freeNodes();
   bool written = writeFile(stream) && stream.flush();
   stream.close();
   // The constant tables served this file only: their texts go now rather
   // than at the next compile.
   resetTables();
   return written;
}

// The file layout of codeBlock.h after the version and magic.
bool CodeBlock::writeFile(Stream& stream) const
{
   bool ok = stream.write(Version) && stream.write(FileMagic);
   for (const StringConstTable* table : {&gGlobalStrings, &gFunctionStrings})
   {
      std::vector<char> bytes = table->build();
      ok = ok && stream.write(U32(bytes.size())) &&
           (bytes.empty() || stream.writeBytes(U32(bytes.size()), bytes.data()));
   }
   for (const FloatConstTable* table : {&gGlobalFloats, &gFunctionFloats})
   {
      ok = ok && stream.write(table->getCount());
      for (F64 value : table->getValues())
         ok = ok && stream.write(value);
   }
   ok = ok && stream.write(mCodeSize) && stream.write(mLineBreakPairCount);
   for (U32 i = 0; i < mCodeSize && ok; i++)
   {
      U32 word = U32(mCode[i]);
      ok = word < 255 ? stream.write(U8(word)) : stream.write(U8(255)) && stream.write(word);
   }
   for (U32 i = 0; i < mLineBreakPairCount * 2 && ok; i++)
      ok = stream.write(U32(mLineBreakPairs[i]));
   return ok && gIdentFixups.write(stream);
}

bool CodeBlock::compileToMemory(const char* fileName, const char* script)
{
   freeAll();
   setName(fileName, false);
   if (mName)
      addToCodeList();
   parseScript(fileName, script, writeIdentInMemory);
   if (!gStatementList)
   {
      freeNodes();
      return false;
   }
   compileTree(false);
   copyTables();
   resetTables(); // the block has its copies
   freeNodes();
   if (mName && mLineBreakPairCount)
      calcBreakList();
   convertLineBreaks();
   announceToDebugger();
   return true;
}

const char* CodeBlock::compileExec(const char* fileName, const char* script, bool noCalls,
                                   S32 frameSelector)
{
   if (!compileToMemory(fileName, script))
   {
      incRefCount();
      decRefCount();
      return "";
   }
   return exec(0, fileName, nullptr, 0, nullptr, noCalls, nullptr, frameSelector);
}

std::string CodeBlock::getCompiledFileName(const char* scriptName)
{
   const char* base = std::strrchr(scriptName, '/');
   const char* dot = std::strchr(base ? base : scriptName, '.');
   bool editor = dot && (!strcasecmp(dot, ".ed.cs") || !strcasecmp(dot, ".ed.gui"));
   return std::string(scriptName) + (editor ? ".edso" : ".dso");
}
