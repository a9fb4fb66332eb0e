// The console: printing at three levels to the log and its consumers, script
// variables by name, and evaluation of script text. Everything the engine
// reports goes through here. Main thread, except where a function says so.
#pragma once

#include "platform/types.h"

#include <cstdarg>

namespace Con
{
enum ConsoleLogLevel
{
   Normal = 0,
   Warning = 1,
   Error = 2,
};

// Categories of messages: 0 general, 1 assertion reports, 2 script errors;
// 6 to 13 are the game's trace categories.
enum ConsoleLogCategory
{
   General = 0,
   Assert = 1,
   Script = 2,
};

// A consumer sees every printed line after it has been formatted.
typedef void (*ConsumerCallback)(U32 level, const char* line);
void addConsumer(ConsumerCallback consumer);
void removeConsumer(ConsumerCallback consumer);

void printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void warnf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void errorf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void warnf(ConsoleLogCategory category, const char* format, ...)
   __attribute__((format(printf, 2, 3)));
void errorf(ConsoleLogCategory category, const char* format, ...)
   __attribute__((format(printf, 2, 3)));
void printv(ConsoleLogLevel level, ConsoleLogCategory category, const char* format, va_list args);

// Starts and stops the console; the thread that calls init is the main thread.
void init();
void shutdown();
bool isActive();

// --- variables -------------------------------------------------------------
void setVariable(const char* name, const char* value);
const char* getVariable(const char* name);
void setIntVariable(const char* name, S32 value);
void setFloatVariable(const char* name, F32 value);
void setBoolVariable(const char* name, bool value);
S32 getIntVariable(const char* name, S32 def = 0);
F32 getFloatVariable(const char* name, F32 def = 0.0f);
bool getBoolVariable(const char* name, bool def = false);

// Binds a script variable to engine storage: reads and writes of the variable
// go straight to the pointed-to value.
bool addVariable(const char* name, S32* value);
bool addVariable(const char* name, F32* value);
bool addVariable(const char* name, bool* value);
bool removeVariable(const char* name);

// --- evaluation --------------------------------------------------------------
// Evaluates script text; the result of the last statement, or "" when no
// compiler is registered.
const char* evaluate(const char* text, bool echo = false, const char* fileName = nullptr);
const char* evaluatef(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Calls the script function argv[0] with the other arguments.
const char* execute(S32 argc, const char* argv[]);
} // namespace Con
