// CodeBlock lifetime, the code block list, line records and breakpoints.
#include "console/codeBlock.h"

#include "console/execPlan.h"
#include "console/telnetDebugger.h"
#include "core/stringTable.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

// Keeps a compiled block's storage, its place in the list of named blocks, and the mapping between
// code indexes and source lines. Line records share one allocation with the code; calcBreakList
// reads them while they hold plain lines, and convertLineBreaks then packs each line with its
// opcode. The line searches and breakpoint methods read that packed form. A breakpoint overwrites
// a code word, and clearing it restores the opcode from the record.
CodeBlock* CodeBlock::smCodeBlockList = nullptr;
CodeBlock* CodeBlock::smCurrentCodeBlock = nullptr;

CodeBlock::CodeBlock() : mModPath(StringTable::empty())
{
}

CodeBlock::~CodeBlock()
{
   // The execution plan goes first: leaving the code list restores the
   // breakpoints' words, which need not rebuild the plan of code about to go.
   delete mExecPlan;
   // While this is null, codeChanged does nothing during the removal below, and the delete in
   // freeAll has no effect.
   mExecPlan = nullptr;
   if (mName)
      removeFromCodeList();
   // Comes last because removeFromCodeList writes saved opcodes back into mCode.
   freeAll();
}

void CodeBlock::freeAll()
{
   delete[] mGlobalStrings;
   delete[] mFunctionStrings;
   delete[] mGlobalFloats;
   delete[] mFunctionFloats;
   delete[] mCode;
   delete[] mBreakList;
   delete mExecPlan;
   mExecPlan = nullptr;
   mGlobalStrings = mFunctionStrings = nullptr;
   mGlobalFloats = mFunctionFloats = nullptr;
   // The records lie inside the mCode allocation, so their pointer is cleared with it and never
   // deleted itself.
   mCode = mLineBreakPairs = nullptr;
   mBreakList = nullptr;
   mGlobalStringsMaxLen = mFunctionStringsMaxLen = 0;
   mGlobalFloatCount = mFunctionFloatCount = 0;
   mCodeSize = mLineBreakPairCount = mBreakListSize = 0;
}

void CodeBlock::evenFloatTables()
{
   // With counts 3 and 5 the room is 5: the shorter table is copied into 5 entries, the last two
   // 0. The counts themselves stay 3 and 5.
   const U32 room = getFloatTableRoom();
   for (auto [table, count] : {std::pair{&mGlobalFloats, mGlobalFloatCount},
                               std::pair{&mFunctionFloats, mFunctionFloatCount}})
   {
      if (count >= room)
         continue;
      F64* wide = new F64[room]();
      if (*table)
         std::copy_n(*table, count, wide);
      delete[] *table;
      *table = wide;
   }
}

// The name is interned; the mod path is the text before its first '/'.
void CodeBlock::setName(const char* fileName, bool withModPath)
{
   mName = fileName ? StringTable::insert(fileName, true) : nullptr;
   mModPath = StringTable::empty();
   // "base/a.cs" gives "base"; a name without a slash keeps the empty path.
   const char* slash = mName && withModPath ? std::strchr(mName, '/') : nullptr;
   if (slash)
      mModPath = StringTable::insertN(mName, S32(slash - mName), true);
}

void CodeBlock::allocateCode(U32 codeSize, U32 lineBreakCount)
{
   delete[] mCode;
   mCodeSize = codeSize;
   mLineBreakPairCount = lineBreakCount;
   // Code size 10 with 3 records takes 16 words, the records starting at word 10. Widening before
   // the multiplication keeps the sum from wrapping at 32 bits.
   mCode = new CodeWord[size_t(codeSize) + size_t(lineBreakCount) * 2]();
   mLineBreakPairs = mCode + codeSize;
}

// --- the code block list ---------------------------------------------------------------

CodeBlock* CodeBlock::find(StringTableEntry name)
{
   // Names are compared by pointer, so the argument must be interned like mName.
   for (CodeBlock* walk = smCodeBlockList; walk; walk = walk->mNextFile)
      if (walk->mName == name)
         return walk;
   return nullptr;
}

StringTableEntry CodeBlock::getCurrentFilePath()
{
   // Null when no block is current or the current one has no name.
   return smCurrentCodeBlock ? smCurrentCodeBlock->mName : nullptr;
}

// This block becomes the head; a listed block of the same name is unlinked
// (its owners keep it alive).
void CodeBlock::addToCodeList()
{
   for (CodeBlock** link = &smCodeBlockList; *link; link = &(*link)->mNextFile)
   {
      // Also matches this block if it is already listed, so adding it again moves it to the head
      // instead of linking it to itself.
      if ((*link)->mName == mName)
      {
         CodeBlock* old = *link;
         *link = old->mNextFile;
         old->mNextFile = nullptr;
         break;
      }
   }
   mNextFile = smCodeBlockList;
   smCodeBlockList = this;
}

void CodeBlock::removeFromCodeList()
{
   // A block displaced by a newer one of its name is not found here, but its breakpoints are still
   // cleared and the debugger is still told.
   for (CodeBlock** link = &smCodeBlockList; *link; link = &(*link)->mNextFile)
   {
      if (*link == this)
      {
         *link = mNextFile;
         break;
      }
   }
   mNextFile = nullptr;
   clearAllBreaks();
   if (TelDebugger)
      TelDebugger->removeCodeBlock(this);
}

void CodeBlock::announceToDebugger()
{
   if (mName && TelDebugger)
      TelDebugger->addCodeBlock(this);
}

// --- line records ------------------------------------------------------------------------

// Run lengths over the distinct lines that have records, in line order:
// (lines skipped, lines present) pairs, the first gap counted from line 0.
void CodeBlock::calcBreakList()
{
   std::vector<U32> lines;
   for (U32 i = 0; i < mLineBreakPairCount; i++)
      lines.push_back(U32(mLineBreakPairs[i * 2]));
   std::sort(lines.begin(), lines.end());
   lines.erase(std::unique(lines.begin(), lines.end()), lines.end());

   std::vector<U32> list;
   U32 previous = 0;
   U32 run = 0;
   for (U32 line : lines)
   {
      if (run && line == previous + 1)
         run++;
      else
      {
         if (run)
            list.push_back(run);
         list.push_back(line > previous ? line - previous - 1 : 0);
         run = 1;
      }
      previous = line;
   }
   if (run)
      list.push_back(run);

   delete[] mBreakList;
   mBreakListSize = U32(list.size());
   mBreakList = new U32[list.size() ? list.size() : 1];
   std::copy(list.begin(), list.end(), mBreakList);
}

void CodeBlock::convertLineBreaks()
{
   for (U32 i = 0; i < mLineBreakPairCount; i++)
   {
      CodeWord* pair = mLineBreakPairs + i * 2;
      pair[0] = (pair[0] << 8) | (mCode[pair[1]] & 0xFF);
   }
}

void CodeBlock::findBreakLine(U32 ip, U32& line, U32& instruction) const
{
   line = 0;
   instruction = Compiler::OP_INVALID;
   if (!mLineBreakPairCount || ip >= mCodeSize || ip < mLineBreakPairs[1])
      return;
   // The last record whose code index is at or before ip.
   U32 low = 0;
   U32 high = mLineBreakPairCount;
   // Record low is at or before ip, and high is the end or a record past ip; this needs records
   // ascending by code index. With indexes 0, 4, 9 and ip 6, low ends at 1.
   while (high - low > 1)
   {
      U32 middle = (low + high) / 2;
      if (mLineBreakPairs[middle * 2 + 1] <= ip)
         low = middle;
      else
         high = middle;
   }
   line = U32(mLineBreakPairs[low * 2] >> 8);
   instruction = U32(mLineBreakPairs[low * 2] & 0xFF);
}

const char* CodeBlock::getFileLine(U32 ip) const
{
   static char buffer[256];
   U32 line, instruction;
   findBreakLine(ip, line, instruction);
   // An overlong name is cut to fit, and the line number is then lost with it.
   std::snprintf(buffer, sizeof(buffer), "%s (%u)", mName ? mName : "<input>", line);
   return buffer;
}

U32 CodeBlock::findFirstBreakLine(U32 line) const
{
   // Takes the first match in record order; 0 means no record is at or past the line.
   for (U32 i = 0; i < mLineBreakPairCount; i++)
   {
      U32 recordLine = U32(mLineBreakPairs[i * 2] >> 8);
      if (recordLine >= line)
         return recordLine;
   }
   return 0;
}

std::vector<U32> CodeBlock::getBreakableLines() const
{
   std::vector<U32> lines;
   U32 line = 0;
   for (U32 i = 0; i + 1 < mBreakListSize; i += 2)
   {
      // The gap stops one line short of the next run: the pair (2, 2) moves line to 2, then yields
      // 3 and 4.
      line += mBreakList[i];
      for (U32 n = 0; n < mBreakList[i + 1]; ++n)
         lines.push_back(++line);
   }
   return lines;
}

// Breakpoints change the code; the interpreter's dispatch follows.
void CodeBlock::codeChanged()
{
   if (mExecPlan)
      mExecPlan->refreshDispatch(*this);
}

bool CodeBlock::setBreakpoint(U32 line)
{
   for (U32 i = 0; i < mLineBreakPairCount; i++)
   {
      if (U32(mLineBreakPairs[i * 2] >> 8) == line)
      {
         // Only the line's first record is armed, the same one clearBreakpoint restores. The
         // opcode stays in the record, so arming twice loses nothing.
         mCode[mLineBreakPairs[i * 2 + 1]] = Compiler::OP_DEBUG_BREAK;
         codeChanged();
         return true;
      }
   }
   return false;
}

void CodeBlock::clearBreakpoint(U32 line)
{
   for (U32 i = 0; i < mLineBreakPairCount; i++)
   {
      if (U32(mLineBreakPairs[i * 2] >> 8) == line)
      {
         mCode[mLineBreakPairs[i * 2 + 1]] = mLineBreakPairs[i * 2] & 0xFF;
         codeChanged();
         return;
      }
   }
}

void CodeBlock::setAllBreaks()
{
   // Arms every record, including several of one line, so clearAllBreaks is the way to undo it.
   for (U32 i = 0; i < mLineBreakPairCount; i++)
      mCode[mLineBreakPairs[i * 2 + 1]] = Compiler::OP_DEBUG_BREAK;
   codeChanged();
}

void CodeBlock::clearAllBreaks()
{
   // Rewriting a word that was never armed puts back the same opcode.
   for (U32 i = 0; i < mLineBreakPairCount; i++)
      mCode[mLineBreakPairs[i * 2 + 1]] = mLineBreakPairs[i * 2] & 0xFF;
   codeChanged();
}

std::string CodeBlock::getFunctionArgs(U32 ip) const
{
   std::string args;
   // The instruction's fixed part is 7 words: the parameter count is at ip + 6 and the names start
   // at ip + 7.
   if (ip + 7 > mCodeSize || mCode[ip] != Compiler::OP_DECLARE_FUNCTION)
      return args;
   U32 argc = U32(mCode[ip + 6]);
   for (U32 i = 0; i < argc && ip + 7 + i < mCodeSize; i++)
   {
      const char* name = reinterpret_cast<const char*>(mCode[ip + 7 + i]);
      if (i)
         args += ", ";
      args += "var ";
      // Drops one leading sigil: "%a" and "$b" give "var a, var b", while a lone "%" becomes
      // "JUNK".
      if (name && (*name == '$' || *name == '%'))
         name++;
      args += name && *name ? name : "JUNK";
   }
   return args;
}
