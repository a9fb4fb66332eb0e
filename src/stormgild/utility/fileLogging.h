// The game's trace categories and the test log. Game code writes traces
// (damage, abilities, auras, buffs, threat, AI, mob AI, localisation) with a
// category of 5 to 13; each category is shown only while its switch
// variable $pref::Testing::<Name> is true, and every trace shown is also
// appended, with the time since start-up, to "test_logging.txt".
//
// The process-wide FileLogging (getGameLog) is the filter, installed by the
// game as the console's message filter: traces go to the console with their
// category and the filter decides. Any thread may trace: a trace from
// another thread is handed to the main thread (the simulation's event
// queue), where the switch variables and the console live, and shown there.
// The filter serialises its own writes.
#pragma once

#include "platform/types.h"

#include <atomic>
#include <mutex>
#include <string>

namespace Thaumarchs
{
// category number, name; the switch variable is "$pref::Testing::" + name.
#define THAUM_TRACE_CATEGORIES(X)                                                                  \
   X(5, General)                                                                                   \
   X(6, Damage)                                                                                    \
   X(7, Abilities)                                                                                 \
   X(8, Aura)                                                                                      \
   X(9, Buff)                                                                                      \
   X(10, Aggro)                                                                                    \
   X(11, AI)                                                                                       \
   X(12, MobAI)                                                                                    \
   X(13, Localization)

enum class TraceCategory : S32
{
#define THAUM_TRACE_ENUM(number, name) name = number,
   THAUM_TRACE_CATEGORIES(THAUM_TRACE_ENUM)
#undef THAUM_TRACE_ENUM
};

constexpr S32 FirstTraceCategory = 5;
constexpr S32 LastTraceCategory = 13;

// The switch variable of a category, or null outside 5..13.
const char* getTraceSwitch(S32 category);

// A console message filter: true lets the message through.
class Logging
{
public:
   virtual ~Logging() = default;
   virtual bool log(S32 category, const char* text) = 0;
};

class FileLogging : public Logging
{
public:
   explicit FileLogging(const std::string& path = "test_logging.txt");

   // Categories outside 5..13 pass untouched. Inside, a switched-off category
   // is dropped; a switched-on one is written as "[+%4d.%03d]" (seconds and
   // milliseconds since this object was made) + text + LF and passes. The
   // file is emptied at the first line written in the run. A file that cannot
   // be opened is not written; the message still passes. Off the main thread
   // no console variable is read: a switch counts as the main thread last
   // read it.
   bool log(S32 category, const char* text) override;
   // Whether log would let a message of category through.
   bool isShown(S32 category);

   // Where the lines go; a new path is emptied again at its first line.
   void setPath(const std::string& path);

private:
   void writeLine(const char* text);
   bool isSwitchedOn(S32 category);

   std::atomic<bool> mSwitchSeen[LastTraceCategory - FirstTraceCategory + 1] = {};
   std::mutex mLock;
   std::string mPath;
   U32 mStartTick;
   bool mFileStarted = false;
};

// The process-wide filter, made before main runs.
FileLogging& getGameLog();

// Makes the game log the console's message filter (the game does at start).
void installGameLogFilter();

// Whether a trace of category would be shown now: not while the console is
// quiet, nor while the game log filters and the category's switch is off.
// A caller that must gather names or format values for a trace asks first,
// so that a trace nobody sees costs nothing. Main thread.
bool isTraceShown(S32 category);

// Formats a trace and prints it at error level with its category, which the
// console's message filter (the game log) lets through or not; from another
// thread, later on the main thread.
void traceErrorf(TraceCategory category, const char* format, ...)
   __attribute__((format(printf, 2, 3)));
} // namespace Thaumarchs
