// Stand-in for the interpreter's entry until the interpreter is linked in:
// the interpreter defines CodeBlock::exec, which replaces this weak
// definition. The stand-in runs nothing and answers "", but keeps the
// lifetime rule of a run: the block is referenced while it "runs", so a block
// that nothing else holds (top-level code from compileExec) is destroyed.
#include "console/codeBlock.h"

__attribute__((weak)) const char* CodeBlock::exec(U32, const char*, Namespace*, U32,
                                                  const char**, bool, StringTableEntry, S32)
{
   incRefCount();
   decRefCount();
   return "";
}
