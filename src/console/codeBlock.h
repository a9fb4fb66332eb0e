// CodeBlock: one compiled unit of script (a file or a piece of evaluated
// text): its word code, constant tables and line records.
//
// Blocks are reference counted: the interpreter holds one reference while it
// runs a block and each script function registered from it holds one; the
// block deletes itself when the count returns to 0. Named blocks are listed
// (one per name, newest first) for the debugger and for find(). Main thread
// only; the list and the executing block are unguarded globals.
//
// Compiled script file (".dso"), all numbers little-endian U32 unless noted:
//
//   version 36 | magic 623412
//   G | G bytes global strings       F | F bytes function strings
//   NG | NG x F64 global floats      NF | NF x F64 function floats
//   C (code words) | L (line records)
//   C code words: a byte 0..254, or the byte 255 and the word as U32
//   L x (line, code index)
//   I | I x (string offset, use count N, N x code index)
//
// Identifier operands are 0 in the file; reading puts the interned text of
// the global string table at each listed code index (an offset at or past G
// stands for the empty text).
#pragma once

#include "console/compiler/compiler.h"

#include <string>
#include <vector>

class Stream;
class Namespace;
class ExecPlan;
struct ScriptArgInfo;

class CodeBlock
{
public:
   static constexpr U32 Version = 36;
   static constexpr U32 FileMagic = 623412;

   CodeBlock();
   ~CodeBlock();
   CodeBlock(const CodeBlock&) = delete;
   CodeBlock& operator=(const CodeBlock&) = delete;

   void incRefCount() { mRefCount++; }
   // Deletes the block when the count reaches 0.
   void decRefCount()
   {
      if (mRefCount > 0) mRefCount--;
      if (mRefCount == 0) delete this;
   }

   // --- compiling ---
   // Parses script text (by the front end of fileName's extension) and writes
   // the compiled file codeFileName. False on a syntax error or when the file
   // cannot be opened; nothing is written after a syntax error.
   bool compile(const char* codeFileName, const char* fileName, const char* script);
   // Parses and compiles into this block; identifier operands hold their
   // interned text. Items before a syntax error are kept. A named block joins
   // the code block list. False when nothing was parsed.
   bool compileToMemory(const char* fileName, const char* script);
   // compileToMemory, then runs the code from index 0. The result text, or ""
   // when nothing was parsed (the block is then destroyed).
   const char* compileExec(const char* fileName, const char* script, bool noCalls,
                           S32 frameSelector = -1);

   // The compiled file of a script: the name followed by ".edso" for editor
   // scripts (the file name's text from its first '.' is ".ed.cs" or
   // ".ed.gui", ignoring case), else by ".dso".
   static std::string getCompiledFileName(const char* scriptName);

   // Reads a compiled file from stream, positioned after the version and magic
   // words (the caller checks those). Every count, offset, index, opcode and
   // target is checked; a short, damaged or hostile file prints
   // "exec: invalid script file %s." and answers false, leaving the block empty.
   bool read(const char* fileName, Stream& stream);

   // The interpreter: runs code from index ip (defined with the interpreter).
   const char* exec(U32 ip, const char* functionName, Namespace* thisNamespace, U32 argc,
                    const char** argv, bool noCalls, StringTableEntry packageName,
                    S32 frameSelector);
   // exec of a script function through its namespace entry: frameName is the
   // function's interned name; argInfo (or null) holds, beside argv, what is
   // known of each argument text (its length and plain integer).
   const char* execFunction(U32 ip, const char* functionName, StringTableEntry frameName,
                            Namespace* thisNamespace, U32 argc, const char** argv,
                            StringTableEntry packageName, const ScriptArgInfo* argInfo);

   // --- the code block list ---
   static CodeBlock* find(StringTableEntry name);
   static CodeBlock* getCodeBlockList() { return smCodeBlockList; }
   static CodeBlock* getCurrentBlock() { return smCurrentCodeBlock; }
   static void setCurrentBlock(CodeBlock* block) { smCurrentCodeBlock = block; }
   static StringTableEntry getCurrentFilePath();
   void addToCodeList();
   // Unlinks the block, disarms its lines and detaches the debugger's
   // breakpoints from it.
   void removeFromCodeList();
   // A loaded named block is offered to a connected script debugger, which
   // arms its breakpoints in it.
   void announceToDebugger();

   // --- lines and breakpoints ---
   // "%s (%d)": the block's name (or "<input>") and the line of a code index,
   // in a shared buffer valid until the next call.
   const char* getFileLine(U32 ip) const;
   // The line and saved opcode of the record that covers ip (the last record
   // at or before it); line 0 and OP_INVALID outside all records.
   void findBreakLine(U32 ip, U32& line, U32& instruction) const;
   U32 findFirstBreakLine(U32 line) const;
   // The lines a breakpoint can be set on, ascending (the break list decoded).
   std::vector<U32> getBreakableLines() const;
   bool setBreakpoint(U32 line);
   void clearBreakpoint(U32 line);
   void setAllBreaks();
   void clearAllBreaks();
   // "var a, var b" for the DECLARE_FUNCTION at ip ("JUNK" for an empty name).
   std::string getFunctionArgs(U32 ip) const;

   // --- float tables ---
   // Each float table has room for this many entries, the longer one's count
   // (evenFloatTables); past its own count a table holds zeros.
   U32 getFloatTableRoom() const
   {
      return mGlobalFloatCount > mFunctionFloatCount ? mGlobalFloatCount : mFunctionFloatCount;
   }
   // Widens the shorter float table to the longer one's count, with zeros, so
   // that an index checked once against getFloatTableRoom reads within either
   // (the interpreter's fused instructions read their constants so).
   void evenFloatTables();

   // --- inspection ---
   // One line per instruction: "index: NAME operand ...", identifiers and
   // strings quoted, targets as indexes (see disassembler.cpp).
   std::string disassemble() const;

   StringTableEntry mName = nullptr;
   char* mGlobalStrings = nullptr;
   char* mFunctionStrings = nullptr;
   U32 mFunctionStringsMaxLen = 0;
   U32 mGlobalStringsMaxLen = 0;
   F64* mGlobalFloats = nullptr;
   F64* mFunctionFloats = nullptr;
   U32 mGlobalFloatCount = 0;
   U32 mFunctionFloatCount = 0;
   U32 mCodeSize = 0;
   // mCodeSize words of code followed by 2 × mLineBreakPairCount record words.
   CodeWord* mCode = nullptr;
   U32 mRefCount = 0;
   U32 mLineBreakPairCount = 0;
   // (first word, code index) pairs; in memory the first word is
   // (line << 8) | the opcode the code holds at that index without breakpoint.
   CodeWord* mLineBreakPairs = nullptr;
   // Alternating (lines skipped, lines present), the first from line 0.
   U32 mBreakListSize = 0;
   U32* mBreakList = nullptr;
   CodeBlock* mNextFile = nullptr;
   StringTableEntry mModPath;
   // The interpreter's plan of this code (variable slots, dispatch), made at
   // its first run.
   ExecPlan* mExecPlan = nullptr;

private:
   void codeChanged();
   void freeAll();
   void setName(const char* fileName, bool withModPath);
   void allocateCode(U32 codeSize, U32 lineBreakCount);
   void copyTables();
   bool compileTree(bool reportMismatchAsError);
   // Builds the break list from the records (in file form).
   void calcBreakList();
   // Turns the records' first words from lines into (line << 8) | opcode.
   void convertLineBreaks();
   // Reading and checking (codeBlockFile.cpp).
   bool readTables(Stream& stream, U64& left);
   bool readCode(Stream& stream, U64& left);
   bool readIdentifiers(Stream& stream, U64& left, const std::vector<U8>& roles);
   bool verifyCode(std::vector<U8>& roles) const;
   U32 decodeOperands(U32 ip, bool inFunction, std::vector<U8>& roles,
                      std::vector<U32>& targets) const;
   bool verifyLineBreaks(const std::vector<U8>& roles) const;
   bool writeFile(Stream& stream) const;

   static CodeBlock* smCodeBlockList;
   static CodeBlock* smCurrentCodeBlock;
};
