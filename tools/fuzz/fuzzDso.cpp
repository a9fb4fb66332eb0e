// libFuzzer target: compiled script files (after the version and magic words)
// through CodeBlock::read; an accepted file is also listed and its line
// records searched, as the interpreter and the debugger would.
#include "console/codeBlock.h"
#include "core/memStream.h"
#include "fuzzSupport.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   quietConsole();
   std::vector<U8> bytes(data, data + size);
   MemStream stream(U32(bytes.size()), bytes.empty() ? nullptr : bytes.data(), true, false);
   CodeBlock* block = new CodeBlock;
   block->incRefCount();
   if (block->read("fuzz.cs", stream))
   {
      block->disassemble();
      U32 line, op;
      for (U32 ip = 0; ip < block->mCodeSize; ip++)
         block->findBreakLine(ip, line, op);
      block->setAllBreaks();
      block->clearAllBreaks();
   }
   block->decRefCount();
   return 0;
}
