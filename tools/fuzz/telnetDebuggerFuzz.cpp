// libFuzzer target: the script debugger's command lines, as a remote client
// sends them after the password, through a socket pair: the line cutter,
// every command (breakpoints set, moved, dropped and cleared in a loaded
// file, stepping, evaluation in a frame, the file and break lists), then a
// call of the file's functions, which stops wherever the input armed a line
// and runs the breakpoints' conditions; the client's close lets it go on.
//
// Script text in the input (expressions, conditions) loses its parentheses
// and braces, so that it can neither call a function nor loop: the target
// fuzzes the debugger, not what scripts may do.
#include "console/console.h"
#include "console/telnetDebugger.h"
#include "fuzzSupport.h"

#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
// Lines 1-3 hold no code; records on 5, 6, 11 and 12.
const char* const kScript = "// 1\n"
                            "// 2\n"
                            "function fuzzOuter(%x)\n"
                            "{\n"
                            "   %x = %x + 2;\n"
                            "   return fuzzInner(%x * 10);\n"
                            "}\n"
                            "function fuzzInner(%x)\n"
                            "{\n"
                            "   // 10\n"
                            "   %y = %x + 1;\n"
                            "   return %y;\n"
                            "}\n";

void start()
{
   startQuietSimulation();
   Con::evaluate(kScript, false, "fuzz/main.cs");
   TelnetDebugger::create();
   Con::evaluate("dbgSetParameters(0, \"fuzz words\");");
}

void drain(int socket)
{
   char chunk[4096];
   while (::recv(socket, chunk, sizeof(chunk), MSG_DONTWAIT) > 0)
   {
   }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   static bool started = (start(), true);
   (void)started;
   int ends[2];
   if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
      return 0;
   std::string input = "fuzz words\n";
   for (size_t i = 0; i < size; i++)
   {
      const char c = char(data[i]);
      input += c == '(' || c == ')' || c == '{' || c == '}' ? '_' : c;
   }
   TelDebugger->adoptClient(U32(ends[0]));
   (void)::send(ends[1], input.data(), input.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
   TelDebugger->process();
   drain(ends[1]);
   // From here on the client has said all: a stop sees its close and goes on.
   ::shutdown(ends[1], SHUT_WR);
   Con::executef(2, "fuzzOuter", "1");
   TelDebugger->process();
   drain(ends[1]);
   ::close(ends[1]);
   return 0;
}
