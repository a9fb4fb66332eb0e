// Reading a compiled script file into a code block. Nothing read is trusted:
// each count is checked against the bytes left in the stream before anything
// is allocated for it, and the code is decoded instruction by instruction
// against the opcode list before the block is used, so that a damaged or
// hostile file is refused instead of steering the interpreter out of bounds.
#include "console/codeBlock.h"

#include "console/console.h"
#include "core/stream.h"
#include "core/stringTable.h"

#include <cstring>

using namespace Compiler;

namespace
{
// What a code word is, found by decoding the code from index 0.
enum WordRole : U8
{
   RoleOperand = 0,
   RoleInstruction = 1,
   RoleIdentifier = 2, // an operand that holds interned text in memory
};

U64 bytesLeft(Stream& stream)
{
   U32 size = stream.getStreamSize();
   U32 position = stream.getPosition();
   return size > position ? size - position : 0;
}

// Reads a U32 count whose items take itemSize bytes each; false when the
// stream holds fewer bytes than they need.
bool readCount(Stream& stream, U64& left, U32 itemSize, U32& count)
{
   if (left < 4 || !stream.read(&count))
      return false;
   left -= 4;
   return U64(count) * itemSize <= left;
}

bool readStringTable(Stream& stream, U64& left, char*& table, U32& length)
{
   if (!readCount(stream, left, 1, length))
      return false;
   table = new char[size_t(length) + 1];
   table[length] = 0;
   if (length && !stream.readBytes(length, table))
      return false;
   left -= length;
   return true;
}

bool readFloatTable(Stream& stream, U64& left, F64*& table, U32& count)
{
   if (!readCount(stream, left, 8, count))
      return false;
   table = new F64[count ? count : 1];
   for (U32 i = 0; i < count; i++)
      if (!stream.read(&table[i]))
         return false;
   left -= U64(count) * 8;
   return true;
}
} // namespace

bool CodeBlock::read(const char* fileName, Stream& stream)
{
   freeAll();
   U64 left = bytesLeft(stream);
   std::vector<U8> roles;
   bool ok = readTables(stream, left) && readCode(stream, left) && verifyCode(roles) &&
             verifyLineBreaks(roles);
   // The identifier fix-ups may only fill identifier operands.
   ok = ok && readIdentifiers(stream, left, roles);
   if (!ok)
   {
      Con::errorf(Con::Script, "exec: invalid script file %s.", fileName ? fileName : "");
      freeAll();
      return false;
   }
   setName(fileName, true);
   if (mName)
      addToCodeList();
   if (mLineBreakPairCount)
      calcBreakList();
   convertLineBreaks();
   announceToDebugger();
   return true;
}

bool CodeBlock::readTables(Stream& stream, U64& left)
{
   if (!readStringTable(stream, left, mGlobalStrings, mGlobalStringsMaxLen) ||
       !readStringTable(stream, left, mFunctionStrings, mFunctionStringsMaxLen) ||
       !readFloatTable(stream, left, mGlobalFloats, mGlobalFloatCount) ||
       !readFloatTable(stream, left, mFunctionFloats, mFunctionFloatCount))
      return false;
   evenFloatTables();
   return true;
}

// C and L, then C words (a byte, or 255 and a U32) and 2L record words.
bool CodeBlock::readCode(Stream& stream, U64& left)
{
   U32 codeSize, lineBreaks;
   if (!readCount(stream, left, 1, codeSize) || codeSize == 0 ||
       !readCount(stream, left, 8, lineBreaks) || U64(codeSize) + U64(lineBreaks) * 8 > left)
      return false;
   allocateCode(codeSize, lineBreaks);
   for (U32 i = 0; i < codeSize; i++)
   {
      U8 byte;
      if (!stream.read(&byte))
         return false;
      U32 word = byte;
      if (byte == 255 && !stream.read(&word))
         return false;
      left -= byte == 255 ? 5 : 1;
      mCode[i] = word;
   }
   for (U32 i = 0; i < lineBreaks * 2; i++)
   {
      U32 word;
      if (left < 4 || !stream.read(&word))
         return false;
      left -= 4;
      mLineBreakPairs[i] = word;
   }
   return true;
}

// I, then per identifier: offset, use count N, N code indexes. Each index must
// be an identifier operand; the operand gets the interned text at the offset.
bool CodeBlock::readIdentifiers(Stream& stream, U64& left, const std::vector<U8>& roles)
{
   U32 count;
   if (!readCount(stream, left, 8, count))
      return false;
   for (U32 i = 0; i < count; i++)
   {
      U32 offset, uses;
      if (!stream.read(&offset) || !readCount(stream, left, 4, uses))
         return false;
      left -= 4;
      StringTableEntry text = offset < mGlobalStringsMaxLen
                                 ? StringTable::insert(mGlobalStrings + offset)
                                 : StringTable::empty();
      for (U32 j = 0; j < uses; j++)
      {
         U32 index;
         if (!stream.read(&index) || index >= mCodeSize || roles[index] != RoleIdentifier)
            return false;
         left -= 4;
         mCode[index] = CodeWord(text);
      }
   }
   return true;
}

namespace
{
// Checks one operand word of an instruction against its layout letter.
struct OperandCheck
{
   const CodeBlock& block;
   bool inFunction;
   U32 opcode;
   std::vector<U32>& targets;

   bool check(char letter, CodeWord value) const
   {
      U32 strings = inFunction ? block.mFunctionStringsMaxLen : block.mGlobalStringsMaxLen;
      switch (letter)
      {
      case 'i':
      case 'e': return value == 0; // identifiers arrive through the fix-ups
      case 't': targets.push_back(U32(value)); return true;
      case 'f': return value <= 1;
      case 'F': return value < (inFunction ? block.mFunctionFloatCount : block.mGlobalFloatCount);
      // A tag is replaced in place by its id: it owns at least 7 bytes.
      case 's':
         return value < strings &&
                (opcode != OP_PUSH_TAG_CONST || value + TaggedConstantMinSize <= strings);
      // A resolved call (kind 0 with an entry) never comes from a file.
      case 'k': return value <= ParentCall && (opcode != OP_CALL || value != FunctionCall);
      default: return true;
      }
   }
};
} // namespace

// Decodes the code from index 0: every opcode must be one the compiler emits,
// every instruction must fit, operands must be in range for the tables their
// code uses, function bodies must not nest and must end in RETURN, the code
// must end in RETURN, and every jump target must be an instruction of the
// same function (or of the top level). roles gets what each word is.
bool CodeBlock::verifyCode(std::vector<U8>& roles) const
{
   roles.assign(mCodeSize, RoleOperand);
   std::vector<U32> regions(mCodeSize, 0); // per instruction: 0 top level, else its function
   std::vector<U32> targets, targetRegions;
   U32 functionEnd = 0, region = 0, lastInstruction = 0;
   for (U32 ip = 0; ip < mCodeSize;)
   {
      if (region && ip >= functionEnd)
      {
         if (ip != functionEnd || mCode[lastInstruction] != OP_RETURN)
            return false;
         region = 0;
      }
      bool declaration = mCode[ip] == OP_DECLARE_FUNCTION;
      if (mCode[ip] >= OP_DEBUG_BREAK || (declaration && region))
         return false;
      roles[ip] = RoleInstruction;
      regions[ip] = region;
      lastInstruction = ip;
      size_t firstTarget = targets.size();
      U32 next = decodeOperands(ip, region != 0, roles, targets);
      targetRegions.resize(targets.size(), region);
      if (!next || (declaration && targets[firstTarget] <= next))
         return false;
      if (declaration)
      {
         functionEnd = targets[firstTarget];
         region = ip + 1;
      }
      ip = next;
   }
   if (region || mCode[lastInstruction] != OP_RETURN)
      return false;
   for (size_t i = 0; i < targets.size(); i++)
      if (targets[i] >= mCodeSize || roles[targets[i]] != RoleInstruction ||
          regions[targets[i]] != targetRegions[i])
         return false;
   return true;
}

// Checks the operands of the instruction at ip against its layout; answers
// the index after them, or 0 when one is out of range or past the code.
U32 CodeBlock::decodeOperands(U32 ip, bool inFunction, std::vector<U8>& roles,
                              std::vector<U32>& targets) const
{
   U32 opcode = U32(mCode[ip]);
   OperandCheck checker{*this, inFunction, opcode, targets};
   U32 at = ip + 1;
   for (const char* letter = getOpcodeLayout(opcode); *letter; letter++)
   {
      U64 count = 1;
      char kind = *letter;
      if (kind == '*')
      {
         count = mCode[at - 1]; // the parameter names that follow
         kind = 'i';
      }
      if (U64(at) + count > mCodeSize)
         return 0;
      for (U64 n = 0; n < count; n++, at++)
      {
         if (!checker.check(kind, mCode[at]))
            return 0;
         roles[at] = kind == 'i' || kind == 'e' ? RoleIdentifier : RoleOperand;
      }
   }
   return at;
}

// Records point at instructions (a breakpoint is written there) in code order.
bool CodeBlock::verifyLineBreaks(const std::vector<U8>& roles) const
{
   U32 previous = 0;
   for (U32 i = 0; i < mLineBreakPairCount; i++)
   {
      CodeWord line = mLineBreakPairs[i * 2];
      CodeWord index = mLineBreakPairs[i * 2 + 1];
      if (index >= mCodeSize || roles[index] != RoleInstruction || index < previous ||
          line > 0xFFFFFF)
         return false;
      previous = U32(index);
   }
   return true;
}
