/*
 * Carries a trace from game code to the console and the test log. traceErrorf formats the text and
 * prints it through the console, at once on the main thread or by a posted event from another.
 * Once installGameLogFilter has run, the console's filter passes the message to log, which appends
 * it to the file and answers whether it may show. Switch states are cached in atomics so that
 * other threads can ask without reading console variables.
 */
#include "stormgild/utility/fileLogging.h"

#include "console/console.h"
#include "console/sim.h"
#include "console/simObjects/simSet.h"
#include "platform/platformTimer.h"

#include <cstdarg>
#include <cstdio>

namespace Thaumarchs
{
const char* getTraceSwitch(S32 category)
{
   // Each category expands to one case whose literals join: 6 with Damage returns
   // "$pref::Testing::Damage".
   switch (category)
   {
#define THAUM_TRACE_SWITCH(number, name)                                                           \
   case number:                                                                                    \
      return "$pref::Testing::" #name;
      THAUM_TRACE_CATEGORIES(THAUM_TRACE_SWITCH)
#undef THAUM_TRACE_SWITCH
   default:
      return nullptr;
   }
}

FileLogging::FileLogging(const std::string& path)
   : mPath(path), mStartTick(Platform::getTickCount())
{
}

void FileLogging::setPath(const std::string& path)
{
   std::lock_guard<std::mutex> hold(mLock);
   mPath = path;
   mFileStarted = false;
}

bool FileLogging::log(S32 category, const char* text)
{
   if (!getTraceSwitch(category))
      return true;
   if (!isSwitchedOn(category))
      return false;
   writeLine(text);
   return true;
}

bool FileLogging::isShown(S32 category)
{
   return !getTraceSwitch(category) || isSwitchedOn(category);
}

// Reading a console variable interns its name and walks the dictionary, which
// only the main thread may do.
bool FileLogging::isSwitchedOn(S32 category)
{
   // Category 5 is slot 0, so callers must first rule out other numbers through getTraceSwitch.
   std::atomic<bool>& seen = mSwitchSeen[category - FirstTraceCategory];
   if (Con::isMainThread())
      seen = Con::getBoolVariable(getTraceSwitch(category), false);
   return seen;
}

void FileLogging::writeLine(const char* text)
{
   std::lock_guard<std::mutex> hold(mLock);
   // The file is emptied once per path; the flag is set even if that open fails, so later lines
   // only append.
   if (!mFileStarted)
   {
      if (FILE* file = std::fopen(mPath.c_str(), "w"))
         std::fclose(file);
      mFileStarted = true;
   }
   FILE* file = std::fopen(mPath.c_str(), "a");
   if (!file)
      return;
   // Unsigned subtraction stays right across one wrap of the tick count. 12345 ms is written as
   // "[+  12.345]".
   U32 elapsed = Platform::getTickCount() - mStartTick;
   std::fprintf(file, "[+%4u.%03u]%s\n", elapsed / 1000, elapsed % 1000, text);
   std::fclose(file);
}

FileLogging& getGameLog()
{
   static FileLogging log;
   return log;
}

// Made with the process, so that its start tick is the program's start.
[[maybe_unused]] static FileLogging& sGameLogAtStart = getGameLog();

namespace
{
bool gGameLogFilters = false;
} // namespace

void installGameLogFilter()
{
   Con::setMessageFilter([](S32 category, const char* text) { return getGameLog().log(category, text); });
   gGameLogFilters = true;
}

bool isTraceShown(S32 category)
{
   if (Con::isQuiet())
      return false;
   // Until the filter is installed no category is dropped here, so each one counts as shown.
   return !gGameLogFilters || getGameLog().isShown(category);
}

namespace
{
// The console's message filter (the game log) decides whether it shows.
void showTrace(S32 category, const char* text)
{
   Con::errorfWithCategory(category, "%s", text);
}

// A trace made on another thread, shown when the main thread runs it.
class TraceEvent : public SimEvent
{
public:
   TraceEvent(S32 category, const char* text) : mCategory(category), mText(text) {}
   void run(SimObject*) override { showTrace(mCategory, mText.c_str()); }

private:
   S32 mCategory;
   std::string mText;
};
} // namespace

void traceErrorf(TraceCategory category, const char* format, ...)
{
   // Longer texts are cut to 4095 characters. The event keeps its own copy, because this buffer is
   // gone when it runs.
   char text[4096];
   va_list args;
   va_start(args, format);
   std::vsnprintf(text, sizeof(text), format, args);
   va_end(args);
   if (Con::isMainThread())
      showTrace(S32(category), text);
   else
      Sim::postEventIn(Sim::getRootGroup(), new TraceEvent(S32(category), text), 0);
}
} // namespace Thaumarchs
