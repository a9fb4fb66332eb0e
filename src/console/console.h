// The console: the engine's single entry point for text output and for calling
// into scripts from compiled code.
//
// It prints messages at three levels to its consumers and to "console.log",
// reads and writes script variables by name, calls registered functions and
// methods by name, and evaluates script text through the compiler once one is
// registered. `Con::init` starts it (the calling thread becomes the main
// thread) after the string table exists; `Con::shutdown` stops it.
//
// Threads: printing is serialised and may happen on any thread; consumers run
// with the printer lock held and must not wait for another printing thread.
// `Con::executeGlobal` may be called from any thread (off the main thread it
// posts to the simulation and waits). Everything else is main-thread only.
//
// Start with console.h (this), consoleObject.h (registration of functions and
// classes), consoleTypes.h (text <-> storage) and sim.h (objects and events;
// the object model itself is in simObjects/).
#pragma once

#include "platform/types.h"

#include <cstdarg>

class SimObject;
class Namespace;
struct EnumTable;

// Registered compiled functions: (object, argc, argv) with argv[0] the
// function name; for methods argv[1] is the object's id as text.
typedef const char* (*StringCallback)(SimObject* object, S32 argc, const char** argv);
typedef S32 (*IntCallback)(SimObject* object, S32 argc, const char** argv);
typedef F32 (*FloatCallback)(SimObject* object, S32 argc, const char** argv);
typedef void (*VoidCallback)(SimObject* object, S32 argc, const char** argv);
typedef bool (*BoolCallback)(SimObject* object, S32 argc, const char** argv);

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

// Size of the one buffer a message is formatted into; longer text is cut.
constexpr U32 MaxMessageLength = 4096;

// --- start and stop ------------------------------------------------------------
// Starts the console; the calling thread becomes the main thread and holds the
// console-thread mutex until shutdown.
void init();
void shutdown();
bool isActive();
// True on the thread that ran init (and before init, on any thread).
bool isMainThread();

// --- printing ---------------------------------------------------------------------
// A consumer sees every printed message after it has been formatted.
typedef void (*ConsumerCallback)(U32 level, const char* line);
void addConsumer(ConsumerCallback consumer);
void removeConsumer(ConsumerCallback consumer);

// A filter sees (category, text) before the consumers; false drops the message.
typedef bool (*MessageFilter)(S32 category, const char* text);
void setMessageFilter(MessageFilter filter);

// While quiet, printed messages are dropped before they are formatted: no
// filter, consumer, terminal, log buffer or log file sees them. For runs of
// the engine whose messages nobody reads (fuzzers, benchmarks), where a
// script that keeps calling what does not exist would otherwise format a
// warning per call. Off by default.
void setQuiet(bool quiet);
bool isQuiet();

void logMessage(ConsoleLogLevel level, S32 category, const char* format, va_list args);
void printv(ConsoleLogLevel level, ConsoleLogCategory category, const char* format, va_list args);
void printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void warnf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void errorf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void warnf(ConsoleLogCategory category, const char* format, ...)
   __attribute__((format(printf, 2, 3)));
void errorf(ConsoleLogCategory category, const char* format, ...)
   __attribute__((format(printf, 2, 3)));
void warnfWithCategory(S32 category, const char* format, ...) __attribute__((format(printf, 2, 3)));
void errorfWithCategory(S32 category, const char* format, ...)
   __attribute__((format(printf, 2, 3)));

// Removes, in place, every byte that read as S8 is below 18 except 8, 9, 10
// and 13 (so bytes 128..255 go as well).
void stripColorCodes(char* text);
// Writes text to dest with the script escapes written out (\t \n \r \" \' \\,
// \cN, \cr \cp \co, \xHH). dest must hold 4 * strlen(src) + 1 bytes.
void expandEscape(char* dest, const char* src);

// --- the console log file "console.log" ------------------------------------------
// Mode low bits: 0 off, 1 open-append-close per line, 2 keep open; bit value 4
// writes the log buffer before the first line.
void setLogMode(S32 mode);
S32 getLogMode();

struct ConsoleLogEntry
{
   U32 level;
   S32 category;
   const char* text;
};
// The log buffer (locked until unlockLog); nothing appends to it while printing.
void getLockLog(ConsoleLogEntry*& entries, U32& count);
void unlockLog();
void clearLog();

// --- script text -------------------------------------------------------------------
// Evaluates script text (compiled in memory and run at once) and returns its
// result, valid until the next script activity. With a file name the text
// runs in a new variable frame, without one it shares the innermost script
// function's variables.
const char* evaluate(const char* text, bool echo = false, const char* fileName = nullptr);
const char* evaluatef(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Replaces the compiler and interpreter for evaluate (null restores them).
typedef const char* (*Evaluator)(const char* text, StringTableEntry fileName);
void setEvaluator(Evaluator evaluator);

// --- calls by name ----------------------------------------------------------------
// Calls the global function argv[0]; off the main thread the call is posted to
// the main thread and waited for. The result is valid until the next call.
const char* executeGlobal(S32 argc, const char* argv[]);
// Calls the method argv[0] on object; argv[1] is overwritten with its id.
const char* execute(SimObject* object, S32 argc, const char* argv[]);
// Older name of executeGlobal, kept for its callers.
const char* execute(S32 argc, const char* argv[]);
// executeGlobal with argc text arguments (at most 128).
const char* executef(S32 argc, ...);
// Calls the method named by the first of argc texts on object (at most 127).
const char* executefObject(SimObject* object, S32 argc, ...);

// --- variables ------------------------------------------------------------------------
void setVariable(const char* name, const char* value);
const char* getVariable(const char* name);
void setIntVariable(const char* name, S32 value);
void setFloatVariable(const char* name, F32 value);
void setBoolVariable(const char* name, bool value);
S32 getIntVariable(const char* name, S32 def = 0);
F32 getFloatVariable(const char* name, F32 def = 0.0f);
bool getBoolVariable(const char* name, bool def = false);

// Binds a script global to compiled storage of a console type: reads and
// writes of the variable go through the type to the storage. Always true.
bool addVariable(const char* name, S32 typeId, void* storage);
bool addVariable(const char* name, S32* value);
bool addVariable(const char* name, F32* value);
bool addVariable(const char* name, bool* value);
bool removeVariable(const char* name);

// Element index of storage through a console type.
void setData(S32 typeId, void* storage, S32 index, S32 argc, const char** argv,
             const EnumTable* table = nullptr, U32 flag = 0);
const char* getData(S32 typeId, void* storage, S32 index, const EnumTable* table = nullptr,
                    U32 flag = 0);

// --- namespaces and functions --------------------------------------------------
void addCommand(const char* nsName, const char* name, StringCallback cb, const char* usage,
                S32 minArgs, S32 maxArgs);
void addCommand(const char* nsName, const char* name, IntCallback cb, const char* usage,
                S32 minArgs, S32 maxArgs);
void addCommand(const char* nsName, const char* name, FloatCallback cb, const char* usage,
                S32 minArgs, S32 maxArgs);
void addCommand(const char* nsName, const char* name, VoidCallback cb, const char* usage,
                S32 minArgs, S32 maxArgs);
void addCommand(const char* nsName, const char* name, BoolCallback cb, const char* usage,
                S32 minArgs, S32 maxArgs);
void markCommandGroup(const char* nsName, const char* group, const char* usage);
void addOverload(const char* nsName, const char* name, const char* usage);
bool isFunction(const char* name);
// The namespace of that name (created when missing); null names the global one.
Namespace* lookupNamespace(const char* name);
bool linkNamespaces(const char* parentName, const char* childName);
bool unlinkNamespaces(const char* parentName, const char* childName);
bool classLinkNamespaces(Namespace* parent, Namespace* child);
// Walks the static registration records into namespace entries.
void registerAllFunctions();

// Completes the word before cursorPos in inputBuffer to the next (or, not
// forward, the previous) function, variable or method name, the whole text
// kept within maxResultLength bytes; returns the new cursor position. Repeated
// calls on the text it left cycle through the candidates. The text console
// uses it for its tab key.
S32 tabComplete(char* inputBuffer, S32 cursorPos, S32 maxResultLength, bool forward);

// --- file names ---------------------------------------------------------------------
// Expands "~/" (mod directory) and "./" (directory of the executing script).
bool expandScriptFilename(char* out, U32 outSize, const char* fileName);

// A script dialect's compiler front end, chosen by file extension.
struct ScriptParser
{
   ScriptParser* next;
   const char* extension;
   const char* (*getCurrentFile)();
   S32 (*getCurrentLine)();
   S32 (*parse)();
   void (*restart)(void* input);
   void (*setScanBuffer)(const char* text, const char* fileName);
};
bool addScriptParser(const char* extension, const char* (*getCurrentFile)(),
                     S32 (*getCurrentLine)(), S32 (*parse)(), void (*restart)(void*),
                     void (*setScanBuffer)(const char*, const char*), bool isDefault);
ScriptParser* getParserForFile(const char* fileName);
// Empties the registry (Con::shutdown).
void removeScriptParsers();

// --- scratch text ---------------------------------------------------------------------
// A buffer of at least size bytes for a result text. Buffers come from a
// per-thread ring and stay valid for the next 63 requests of the thread.
char* getReturnBuffer(U32 size);
char* getArgBuffer(U32 size);
} // namespace Con
