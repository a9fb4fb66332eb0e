// Calls of script functions by name with texts as their arguments. A text
// from outside (a server's message) passed this way stays one argument: it
// is never read as script, whatever quotes or semicolons it holds.
#pragma once

#include <string>
#include <vector>

namespace Thaumarchs
{
// Calls the global function name, or "Namespace::function" in that
// namespace, with the arguments; its result (valid until the next call). An
// unknown function is warned about as the console does and answers "".
const char* callScriptFunction(const std::string& name,
                               const std::vector<std::string>& arguments = {});
} // namespace Thaumarchs
