// dsoc: compiles script files into compiled script files beside them.
//
//   dsoc FILE...
//
// Each FILE is compiled with the front end of its extension and written as
// FILE.dso (FILE.edso for editor scripts, *.ed.cs and *.ed.gui). The
// compiler's messages go to the standard error stream. The exit code is 0
// when every file compiled, 1 otherwise.
#include "console/codeBlock.h"
#include "console/console.h"
#include "core/fileStream.h"

#include <cstdio>
#include <vector>

namespace
{
void printMessage(U32 level, const char* line)
{
   std::fprintf(level == Con::Normal ? stdout : stderr, "%s\n", line);
}

// The whole file, zero-terminated; empty when it cannot be read.
std::vector<char> readScript(const char* path)
{
   FileStream stream;
   std::vector<char> text;
   if (!stream.open(path, Stream::Read))
      return text;
   U32 size = stream.getStreamSize();
   text.resize(size_t(size) + 1, 0);
   if (!size || !stream.readBytes(size, text.data()))
      text.clear();
   return text;
}

bool compileFile(const char* path)
{
   std::vector<char> script = readScript(path);
   if (script.empty())
   {
      Con::errorf(Con::Script, "compile: invalid script file %s.", path);
      return false;
   }
   std::string output = CodeBlock::getCompiledFileName(path);
   CodeBlock block;
   if (block.compile(output.c_str(), path, script.data()))
      return true;
   Con::errorf("dsoc: %s was not compiled.", path);
   return false;
}
} // namespace

int main(int argc, char** argv)
{
   if (argc < 2)
   {
      std::fprintf(stderr, "usage: dsoc FILE...\n");
      return 2;
   }
   Con::addConsumer(printMessage);
   bool ok = true;
   for (int i = 1; i < argc; i++)
      ok = compileFile(argv[i]) && ok;
   Con::removeConsumer(printMessage);
   return ok ? 0 : 1;
}
