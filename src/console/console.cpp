// The console core: start and stop, printing, the console log file, and the
// text helpers of printing. Calls by name, variables and evaluation are in
// consoleExec.cpp.
#include "console/console.h"
#include "console/consoleFork.h"

#include "console/compiler/compiler.h"
#include "console/consoleInternal.h"
#include "console/consoleObject.h"
#include "console/consoleTypes.h"
#include "core/fileStream.h"
#include "platform/platformThread.h"
#include "platform/platformTimer.h"

#include <cstdio>
#include <cstring>

namespace
{
struct ConsoleState
{
   bool active = false;
   void* threadMutex = nullptr; // held by the main thread from init to shutdown
   Vector<Con::ConsumerCallback> consumers;
   bool quiet = false;
   Con::MessageFilter filter = nullptr;
   S32 logMode = 0;
   bool newLogFile = true;
   FileStream* logFile = nullptr; // open while the mode is 2
   Vector<Con::ConsoleLogEntry> logBuffer;
   bool logBufferLocked = false;
   bool timestampBaseSet = false;
   U32 timestampBase = 0;
   Con::TickSource tickSource = &Platform::getTickCount;

   // The console variables bound at init.
   bool logBufferEnabled = true;
   S32 printLevel = 10;
   bool warnUndefinedVariables = false;
   StringTableEntry root = nullptr;
   bool useTimestamp = false;
};

ConsoleState& state()
{
   static ConsoleState s;
   return s;
}

// Serialises printing; made on first use, by whichever thread prints first.
void* printerLock()
{
   static void* lock = Mutex::create();
   return lock;
}

const char* const kLogFileName = "console.log";

void bindConsoleVariables()
{
   ConsoleState& s = state();
   Con::setVariable("$Con::prompt", "% ");
   Con::addVariable("Con::logBufferEnabled", TypeBool, &s.logBufferEnabled);
   Con::addVariable("Con::printLevel", TypeS32, &s.printLevel);
   Con::addVariable("Con::warnUndefinedVariables", TypeBool, &s.warnUndefinedVariables);
   Con::addVariable("Con::File", TypeString, &Con::evalState().currentFile);
   Con::addVariable("Con::Root", TypeString, &s.root);
   Con::addVariable("$pref::Console::useTimestamp", TypeBool, &s.useTimestamp);
}
} // namespace

namespace Con
{
// --- start and stop -------------------------------------------------------------------

void init()
{
   ConsoleState& s = state();
   if (s.active)
      return; // already started: a second start would take a second thread mutex
   s.active = true;
   s.warnUndefinedVariables = false;
   s.newLogFile = true;
   // A second init without shutdown keeps the mutex this thread already holds.
   if (!s.threadMutex)
   {
      s.threadMutex = Mutex::create();
      Mutex::lock(s.threadMutex);
   }
   Namespace::init();
   registerAllFunctions();
   Compiler::registerScriptParsers();
   bindConsoleVariables();
   ConsoleBaseType::initialize();
   AbstractClassRep::initializeClasses();
}

void shutdown()
{
   ConsoleState& s = state();
   s.active = false;
   setLogMode(0);
   s.logBufferLocked = false;
   clearLog();
   for (AbstractClassRep* rep = AbstractClassRep::getClassList(); rep; rep = rep->nextClass)
      rep->mNamespace = nullptr;
   Namespace::shutdown();
   removeScriptParsers();
   while (!evalState().frames().empty())
      evalState().popFrame();
   evalState().globalVars.reset();
   evalState().releaseSpares();
   if (s.threadMutex)
   {
      Mutex::unlock(s.threadMutex);
      Mutex::destroy(s.threadMutex);
      s.threadMutex = nullptr;
   }
}

bool warnsUndefinedVariables()
{
   return state().warnUndefinedVariables;
}

bool isActive()
{
   return state().active;
}

void adoptMainThread()
{
   ConsoleState& s = state();
   if (!s.threadMutex)
      return;
   // The copy is owned by a thread of another process: it is left as it is.
   s.threadMutex = Mutex::create();
   Mutex::lock(s.threadMutex);
}

bool isMainThread()
{
   void* mutex = state().threadMutex;
   if (!mutex)
      return true;
   if (!Mutex::lock(mutex, false))
      return false;
   Mutex::unlock(mutex);
   return true;
}

void setTimestampClock(TickSource source)
{
   state().tickSource = source ? source : &Platform::getTickCount;
   state().timestampBaseSet = false;
}

// --- printing -------------------------------------------------------------------------

void addConsumer(ConsumerCallback consumer)
{
   MutexLocker lock(printerLock());
   state().consumers.push_back(consumer);
}

void removeConsumer(ConsumerCallback consumer)
{
   MutexLocker lock(printerLock());
   S32 index = state().consumers.find_next(consumer);
   if (index >= 0)
      state().consumers.erase(U32(index));
}

void setMessageFilter(MessageFilter filter)
{
   MutexLocker lock(printerLock());
   state().filter = filter;
}

void setQuiet(bool quiet)
{
   MutexLocker lock(printerLock());
   state().quiet = quiet;
}

bool isQuiet()
{
   return state().quiet;
}

namespace
{
void writeLogLine(const char* line);

// Trace indentation and the time stamp that begin a message; returns the length.
U32 messagePrefix(char* buffer, U32 size)
{
   ConsoleState& s = state();
   U32 length = 0;
   if (evalState().traceOn)
   {
      evalState().syncFrames(); // the depth counts every running call
      for (S32 i = 0; i < evalState().frameDepth && length + 3 < size; ++i, length += 3)
         std::memcpy(buffer + length, "   ", 3);
   }
   buffer[length] = 0;
   if (s.useTimestamp)
   {
      U32 now = s.tickSource();
      if (!s.timestampBaseSet)
         s.timestampBase = now, s.timestampBaseSet = true;
      U32 elapsed = now - s.timestampBase;
      length += U32(std::snprintf(buffer + length, size - length, "[+%4u.%03u]", elapsed / 1000,
                                  elapsed % 1000));
   }
   return length < size ? length : size - 1;
}

// The log buffer keeps at most this many lines: past it the oldest eighth
// goes at once, so that a chatty session costs bounded memory and each
// line a small share of one move.
constexpr U32 kLogBufferLineLimit = 1024;

// Each line of the message becomes an entry of the log buffer, unless a
// reader holds the buffer (then the lines are not kept). Called under the
// printer lock.
void keepLogLines(ConsoleLogLevel level, S32 category, const char* text)
{
   ConsoleState& s = state();
   if (s.logBufferLocked)
      return;
   for (const char* line = text;;)
   {
      const char* end = std::strchr(line, '\n');
      const size_t length = end ? size_t(end - line) : std::strlen(line);
      if (s.logBuffer.size() >= kLogBufferLineLimit)
      {
         const U32 dropped = kLogBufferLineLimit / 8;
         for (U32 i = 0; i < dropped; ++i)
            delete[] s.logBuffer[i].text;
         std::memmove(s.logBuffer.address(), s.logBuffer.address() + dropped,
                      (s.logBuffer.size() - dropped) * sizeof(Con::ConsoleLogEntry));
         s.logBuffer.setSize(s.logBuffer.size() - dropped);
      }
      char* copy = new char[length + 1];
      std::memcpy(copy, line, length);
      copy[length] = 0;
      s.logBuffer.push_back({U32(level), category, copy});
      if (!end)
         break;
      line = end + 1;
   }
}

// Tabs become '^' and each line of the message goes to the log file.
void logLines(char* text)
{
   for (char* c = text; *c; ++c)
      if (*c == '\t')
         *c = '^';
   for (char* line = text;;)
   {
      char* end = std::strchr(line, '\n');
      if (end)
         *end = 0;
      writeLogLine(line);
      if (!end)
         break;
      *end = '\n';
      line = end + 1;
   }
}
} // namespace

void logMessage(ConsoleLogLevel level, S32 category, const char* format, va_list args)
{
   MutexLocker lock(printerLock());
   ConsoleState& s = state();
   if (s.quiet)
      return;
   char buffer[MaxMessageLength];
   U32 offset = messagePrefix(buffer, sizeof(buffer));
   std::vsnprintf(buffer + offset, sizeof(buffer) - offset, format, args);
   if (s.filter && !s.filter(category, buffer))
      return;
   for (ConsumerCallback consumer : s.consumers)
      consumer(level, buffer);
   if (s.consumers.empty()) // nothing shows messages yet: the terminal does
   {
      // A line at a time also into a pipe, so that whoever reads the output
      // (a launcher, a log collector) sees each line as it happens rather
      // than when the process ends.
      std::FILE* stream = level == Normal ? stdout : stderr;
      std::fprintf(stream, "%s\n", buffer);
      std::fflush(stream);
   }
   if (!s.logBufferEnabled && s.logMode == 0)
      return;
   // The buffer keeps the lines as printed (the file's copy has its tabs
   // replaced), after a new log file has taken the lines kept so far.
   char kept[MaxMessageLength];
   if (s.logBufferEnabled)
      std::memcpy(kept, buffer, std::strlen(buffer) + 1);
   logLines(buffer);
   if (s.logBufferEnabled)
      keepLogLines(level, category, kept);
}

void printv(ConsoleLogLevel level, ConsoleLogCategory category, const char* format, va_list args)
{
   logMessage(level, category, format, args);
}

#define CON_PRINT(level, category)                                                                 \
   va_list args;                                                                                   \
   va_start(args, format);                                                                         \
   logMessage(level, category, format, args);                                                      \
   va_end(args)

void printf(const char* format, ...) { CON_PRINT(Normal, General); }
void warnf(const char* format, ...) { CON_PRINT(Warning, General); }
void errorf(const char* format, ...) { CON_PRINT(Error, General); }
void warnf(ConsoleLogCategory category, const char* format, ...) { CON_PRINT(Warning, category); }
void errorf(ConsoleLogCategory category, const char* format, ...) { CON_PRINT(Error, category); }
void warnfWithCategory(S32 category, const char* format, ...) { CON_PRINT(Warning, category); }
void errorfWithCategory(S32 category, const char* format, ...) { CON_PRINT(Error, category); }

#undef CON_PRINT

// --- the console log file ---------------------------------------------------------------

namespace
{
void writeText(FileStream& file, const char* text)
{
   file.writeBytes(U32(std::strlen(text)), text);
}

// The date header, then (mode bit 4) the log buffer.
void startLogFile(FileStream& file)
{
   ConsoleState& s = state();
   LocalTime t;
   Platform::getLocalTime(t);
   char header[128];
   std::snprintf(header, sizeof(header), "//-------------------------- %d/%d/%d -- %02d:%02d:%02d -----\r\n",
                 t.month + 1, t.monthDay, t.year + 1900, t.hour, t.min, t.sec);
   writeText(file, header);
   s.newLogFile = false;
   if (!(s.logMode & 4))
      return;
   s.logMode &= ~4;
   for (const ConsoleLogEntry& entry : s.logBuffer)
   {
      writeText(file, entry.text);
      writeText(file, "\r\n");
   }
}

void writeLogLine(const char* line)
{
   ConsoleState& s = state();
   S32 mode = s.logMode & 3;
   if (mode == 0)
      return;
   FileStream perLine;
   FileStream* file = s.logFile;
   if (mode == 1)
      file = perLine.open(kLogFileName, Stream::ReadWrite) ? &perLine : nullptr;
   if (!file || (file->getStatus() != Stream::Ok && file->getStatus() != Stream::EndOfStream))
      return;
   file->setPosition(file->getStreamSize());
   if (s.newLogFile)
      startLogFile(*file);
   writeText(*file, line);
   writeText(*file, "\r\n");
   file->flush();
}
} // namespace

void setLogMode(S32 mode)
{
   MutexLocker lock(printerLock());
   ConsoleState& s = state();
   if ((mode & 3) == (s.logMode & 3))
      return;
   if ((s.logMode & 3) == 0)
      s.newLogFile = true;
   if ((s.logMode & 3) == 2)
   {
      delete s.logFile;
      s.logFile = nullptr;
   }
   else if ((mode & 3) == 2)
   {
      s.logFile = new FileStream;
      if (!s.logFile->open(kLogFileName, Stream::Write))
         Con::errorf("Con::setLogMode - could not open %s", kLogFileName);
   }
   s.logMode = mode;
}

S32 getLogMode()
{
   return state().logMode;
}

// The flag changes under the printer lock: a line printed on another thread
// is either kept before the reader takes the buffer or not kept at all.
void getLockLog(ConsoleLogEntry*& entries, U32& count)
{
   MutexLocker lock(printerLock());
   ConsoleState& s = state();
   s.logBufferLocked = true;
   entries = s.logBuffer.address();
   count = s.logBuffer.size();
}

void unlockLog()
{
   MutexLocker lock(printerLock());
   state().logBufferLocked = false;
}

void clearLog()
{
   MutexLocker lock(printerLock());
   ConsoleState& s = state();
   if (s.logBufferLocked)
      return;
   for (ConsoleLogEntry& entry : s.logBuffer)
      delete[] entry.text;
   s.logBuffer.clear();
}

// --- text helpers ------------------------------------------------------------------------

void stripColorCodes(char* text)
{
   char* out = text;
   for (const char* in = text; *in; ++in)
   {
      S8 c = S8(*in);
      if (c >= 18 || c == 8 || c == 9 || c == 10 || c == 13)
         *out++ = *in;
   }
   *out = 0;
}

namespace
{
// The escape of one byte, or null when it is written as itself.
const char* escapeOf(U8 c, char* scratch)
{
   static const char* const kColour[] = {"",    "\\c0", "\\c1", "\\c2", "\\c3", "\\c4", "\\c5",
                                         "\\c6", "",    "",    "",    "\\c7", "\\c8", "",
                                         "\\c9", "\\cr", "\\cp", "\\co"};
   switch (c)
   {
   case '\t': return "\\t";
   case '\n': return "\\n";
   case '\r': return "\\r";
   case '"': return "\\\"";
   case '\'': return "\\'";
   case '\\': return "\\\\";
   default: break;
   }
   if (c >= 32)
      return nullptr;
   if (c < 18 && kColour[c][0])
      return kColour[c];
   std::snprintf(scratch, 8, "\\x%02X", c);
   return scratch;
}
} // namespace

void expandEscape(char* dest, const char* src)
{
   char scratch[8];
   for (; *src; ++src)
   {
      const char* escape = escapeOf(U8(*src), scratch);
      if (!escape)
      {
         *dest++ = *src;
         continue;
      }
      size_t length = std::strlen(escape);
      std::memcpy(dest, escape, length);
      dest += length;
   }
   *dest = 0;
}
} // namespace Con
