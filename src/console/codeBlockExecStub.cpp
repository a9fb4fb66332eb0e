// Stand-in for the interpreter's entry until the interpreter is linked in:
// the interpreter defines CodeBlock::exec, which replaces this weak
// definition. Without it, compiled code is not run and the result is "".
#include "console/codeBlock.h"

__attribute__((weak)) const char* CodeBlock::exec(U32, const char*, Namespace*, U32,
                                                  const char**, bool, StringTableEntry, S32)
{
   return "";
}
