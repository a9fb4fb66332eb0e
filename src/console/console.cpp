// The console's first form: printing, consumers and variables. Script text
// evaluation answers "" until a compiler is registered.
#include "console/console.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace
{
struct BoundVariable
{
   enum Kind
   {
      Int,
      Float,
      Bool
   } kind;
   void* storage;
};

struct ConsoleState
{
   std::vector<Con::ConsumerCallback> consumers;
   std::map<std::string, std::string> variables;
   std::map<std::string, BoundVariable> bound;
   std::string scratch;
};

ConsoleState& state()
{
   static ConsoleState s;
   return s;
}

// Variable names ignore letter case and an optional leading '$'.
std::string variableKey(const char* name)
{
   if (*name == '$')
      ++name;
   std::string key(name);
   for (char& c : key)
      c = char(std::tolower(U8(c)));
   return key;
}

std::string formatBound(const BoundVariable& var)
{
   char buffer[64];
   switch (var.kind)
   {
   case BoundVariable::Int:
      std::snprintf(buffer, sizeof(buffer), "%d", *static_cast<S32*>(var.storage));
      break;
   case BoundVariable::Float:
      std::snprintf(buffer, sizeof(buffer), "%g", double(*static_cast<F32*>(var.storage)));
      break;
   case BoundVariable::Bool:
      std::snprintf(buffer, sizeof(buffer), "%d", *static_cast<bool*>(var.storage) ? 1 : 0);
      break;
   }
   return buffer;
}

void assignBound(const BoundVariable& var, const char* value)
{
   switch (var.kind)
   {
   case BoundVariable::Int:
      *static_cast<S32*>(var.storage) = S32(std::strtol(value, nullptr, 10));
      break;
   case BoundVariable::Float:
      *static_cast<F32*>(var.storage) = F32(std::strtod(value, nullptr));
      break;
   case BoundVariable::Bool:
      *static_cast<bool*>(var.storage) = std::strtod(value, nullptr) != 0.0 ||
                                          variableKey(value) == "true";
      break;
   }
}

template <typename T>
bool bindVariable(const char* name, T* storage, BoundVariable::Kind kind)
{
   if (!name || !storage)
      return false;
   state().bound[variableKey(name)] = BoundVariable{kind, storage};
   return true;
}
} // namespace

namespace Con
{
void addConsumer(ConsumerCallback consumer)
{
   state().consumers.push_back(consumer);
}

void removeConsumer(ConsumerCallback consumer)
{
   auto& list = state().consumers;
   for (auto it = list.begin(); it != list.end(); ++it)
      if (*it == consumer)
      {
         list.erase(it);
         return;
      }
}

void printv(ConsoleLogLevel level, ConsoleLogCategory, const char* format, va_list args)
{
   char buffer[4096];
   std::vsnprintf(buffer, sizeof(buffer), format, args);
   for (ConsumerCallback consumer : state().consumers)
      consumer(level, buffer);
   if (state().consumers.empty())
      std::fprintf(level == Normal ? stdout : stderr, "%s\n", buffer);
}

#define CON_PRINT(level, category)                                                                 \
   va_list args;                                                                                   \
   va_start(args, format);                                                                         \
   printv(level, category, format, args);                                                          \
   va_end(args)

void printf(const char* format, ...) { CON_PRINT(Normal, General); }
void warnf(const char* format, ...) { CON_PRINT(Warning, General); }
void errorf(const char* format, ...) { CON_PRINT(Error, General); }
void warnf(ConsoleLogCategory category, const char* format, ...) { CON_PRINT(Warning, category); }
void errorf(ConsoleLogCategory category, const char* format, ...) { CON_PRINT(Error, category); }

#undef CON_PRINT

bool gActive = false;

void init()
{
   gActive = true;
}

void shutdown()
{
   gActive = false;
}

bool isActive()
{
   return gActive;
}

void setVariable(const char* name, const char* value)
{
   std::string key = variableKey(name);
   auto bound = state().bound.find(key);
   if (bound != state().bound.end())
      assignBound(bound->second, value ? value : "");
   else
      state().variables[key] = value ? value : "";
}

const char* getVariable(const char* name)
{
   std::string key = variableKey(name);
   auto bound = state().bound.find(key);
   if (bound != state().bound.end())
   {
      state().scratch = formatBound(bound->second);
      return state().scratch.c_str();
   }
   auto it = state().variables.find(key);
   return it == state().variables.end() ? "" : it->second.c_str();
}

void setIntVariable(const char* name, S32 value)
{
   setVariable(name, std::to_string(value).c_str());
}

void setFloatVariable(const char* name, F32 value)
{
   char buffer[64];
   std::snprintf(buffer, sizeof(buffer), "%g", double(value));
   setVariable(name, buffer);
}

void setBoolVariable(const char* name, bool value)
{
   setVariable(name, value ? "1" : "0");
}

S32 getIntVariable(const char* name, S32 def)
{
   const char* value = getVariable(name);
   return *value ? S32(std::strtol(value, nullptr, 10)) : def;
}

F32 getFloatVariable(const char* name, F32 def)
{
   const char* value = getVariable(name);
   return *value ? F32(std::strtod(value, nullptr)) : def;
}

bool getBoolVariable(const char* name, bool def)
{
   const char* value = getVariable(name);
   if (!*value)
      return def;
   return variableKey(value) == "true" || std::strtod(value, nullptr) != 0.0;
}

bool addVariable(const char* name, S32* value) { return bindVariable(name, value, BoundVariable::Int); }
bool addVariable(const char* name, F32* value) { return bindVariable(name, value, BoundVariable::Float); }
bool addVariable(const char* name, bool* value) { return bindVariable(name, value, BoundVariable::Bool); }

bool removeVariable(const char* name)
{
   return state().bound.erase(variableKey(name)) + state().variables.erase(variableKey(name)) > 0;
}

const char* evaluate(const char*, bool, const char*)
{
   return "";
}

const char* evaluatef(const char* format, ...)
{
   char buffer[4096];
   va_list args;
   va_start(args, format);
   std::vsnprintf(buffer, sizeof(buffer), format, args);
   va_end(args);
   return evaluate(buffer);
}

const char* execute(S32, const char*[])
{
   return "";
}
} // namespace Con
