// Script text through the console for the interpreter's tests: evaluation,
// the value of an expression, and a look through captured console lines.
#pragma once

#include "console/console.h"

#include <string>
#include <vector>

namespace ScriptTest
{
inline std::string eval(const std::string& text)
{
   return Con::evaluate(text.c_str());
}

// $r = expression; then the value of $r.
inline std::string valueOf(const std::string& expression)
{
   eval("$r = " + expression + ";");
   return Con::getVariable("$r");
}

inline bool anyLineContains(const std::vector<std::string>& lines, const std::string& part)
{
   for (const std::string& line : lines)
      if (line.find(part) != std::string::npos) return true;
   return false;
}
} // namespace ScriptTest
