// libFuzzer target: script text through the scanner, the parser and both
// code generation passes. The first byte picks the dialect (even: C-like,
// odd: keyword); the rest is the text.
#include "console/codeBlock.h"
#include "fuzzSupport.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   quietConsole();
   if (size == 0)
      return 0;
   std::vector<char> text(data + 1, data + size);
   text.push_back(0);
   CodeBlock* block = new CodeBlock;
   block->incRefCount();
   if (block->compileToMemory(data[0] & 1 ? "fuzz.bas" : "fuzz.cs", text.data()))
      block->disassemble();
   block->decRefCount();
   return 0;
}
