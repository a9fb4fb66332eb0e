// Helpers of the game's script functions and methods: text results copied
// into the console's return buffer (valid until the script copies them), and
// entry points that turn any failure into an error line and a plain answer.
#pragma once

#include "console/console.h"
#include "console/consoleObject.h"

#include <cstring>
#include <exception>
#include <string>

namespace Thaumarchs
{
inline const char* returnText(const std::string& text)
{
   char* buffer = Con::getReturnBuffer(U32(text.size() + 1));
   std::memcpy(buffer, text.c_str(), text.size() + 1);
   return buffer;
}

// Runs body and answers its result; a failure prints failure at error level
// (nothing for null) and answers fallback.
template <class Result, class Body>
Result guardScriptCall(const char* failure, Result fallback, Body body)
{
   try
   {
      return body();
   }
   catch (const std::exception&)
   {
      if (failure)
         Con::errorf("%s", failure);
      return fallback;
   }
}
} // namespace Thaumarchs

// A script method without arguments of className that answers an
// expression over `object`: a value of type, or a text.
#define THAUM_SCRIPT_VALUE(className, method, type, value)                                         \
   ConsoleMethod(className, method, type, 2, 2, "")                                                \
   {                                                                                               \
      return type(value);                                                                          \
   }
#define THAUM_SCRIPT_TEXT(className, method, text)                                                 \
   ConsoleMethod(className, method, const char*, 2, 2, "")                                         \
   {                                                                                               \
      return ::Thaumarchs::returnText(text);                                                       \
   }
