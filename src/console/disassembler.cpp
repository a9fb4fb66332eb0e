// Listings of word code, one instruction per line, for tests and diagnostics:
//   "7: PUSH_STRING_CONST 0 \"abc\""
// Identifiers and string constants are quoted (escapes written out), a null
// identifier reads null, float constants read index=value, everything else is
// the plain number.
#include "console/codeBlock.h"

#include <cstdio>
#include <cstring>

using namespace Compiler;

namespace
{
struct Lister
{
   const CodeBlock& block;
   bool inFunction;
   std::string& out;

   void quoted(const char* text)
   {
      std::vector<char> buffer(std::strlen(text) * 4 + 1);
      expandEscape(buffer.data(), U32(buffer.size()), text);
      out += '"';
      out += buffer.data();
      out += '"';
   }

   void operand(char kind, CodeWord value)
   {
      out += ' ';
      const char* strings = inFunction ? block.mFunctionStrings : block.mGlobalStrings;
      U32 stringsLength = inFunction ? block.mFunctionStringsMaxLen : block.mGlobalStringsMaxLen;
      const F64* floats = inFunction ? block.mFunctionFloats : block.mGlobalFloats;
      U32 floatCount = inFunction ? block.mFunctionFloatCount : block.mGlobalFloatCount;
      char number[64];
      if (kind == 'i' || kind == 'e')
         value ? quoted(reinterpret_cast<const char*>(value)) : void(out += "null");
      else if (kind == 'F' && floats && value < floatCount)
      {
         std::snprintf(number, sizeof(number), "%u=%g", U32(value), floats[value]);
         out += number;
      }
      else
      {
         std::snprintf(number, sizeof(number), "%u", U32(value));
         out += number;
         if (kind == 's' && strings && value < stringsLength)
         {
            out += ' ';
            quoted(strings + value);
         }
      }
   }
};
} // namespace

std::string CodeBlock::disassemble() const
{
   std::string out;
   U32 functionEnd = 0;
   for (U32 ip = 0; ip < mCodeSize;)
   {
      U32 opcode = U32(mCode[ip]);
      char line[32];
      std::snprintf(line, sizeof(line), "%u: ", ip);
      out += line;
      out += getOpcodeName(opcode);
      Lister lister{*this, ip < functionEnd, out};
      const char* layout = getOpcodeLayout(opcode);
      U32 operands = U32(std::strlen(layout));
      if (operands && layout[operands - 1] == '*')
         operands += U32(mCode[ip + operands - 1]) - 1; // parameter names
      for (U32 n = 0; n < operands && ip + 1 + n < mCodeSize; n++)
      {
         char kind = n < std::strlen(layout) && layout[n] != '*' ? layout[n] : 'i';
         lister.operand(kind, mCode[ip + 1 + n]);
      }
      out += '\n';
      if (opcode == OP_DECLARE_FUNCTION && ip + 5 < mCodeSize)
         functionEnd = U32(mCode[ip + 5]);
      ip += 1 + operands;
   }
   return out;
}
