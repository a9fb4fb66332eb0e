// ConsoleLogger: a script object that copies console messages of at least a
// chosen level into a file of its own ("new ConsoleLogger(name, fileName
// [, append])"). All loggers share one console consumer, installed the first
// time a logger is set up and kept until exit; it writes each message to
// every attached logger in attach order, followed by CR LF.
//
// Main thread for attach and detach; the consumer runs under the console's
// printer lock.
#pragma once

#include "console/simObjects/simObject.h"
#include "core/fileStream.h"

class ConsoleLogger : public SimObject
{
public:
   typedef SimObject Parent;
   DECLARE_CONOBJECT(ConsoleLogger);

   enum Level
   {
      LevelNormal = 0,
      LevelWarning = 1,
      LevelError = 2,
   };

   ConsoleLogger() = default;
   ~ConsoleLogger() override;

   static void registerFields();
   // (fileName [, append]): false without arguments (no object is made);
   // otherwise attaches and answers true whether or not that worked.
   bool processConstructorArgs(S32 argc, const char** argv) override;

   // Opens the file (appending or truncating) and joins the active list.
   // False without a file name or when already attached.
   bool attach();
   // Closes the file and leaves the active list; false when not attached.
   bool detach();
   // Writes text and CR LF to the file.
   void log(const char* text);

   bool isAttached() const { return mAttached; }
   StringTableEntry getFileName() const { return mFileName; }
   S32 getLevel() const { return mLevel; }
   void setLevel(S32 level) { mLevel = level; }

   static void initConsumer();
   static void logCallback(U32 level, const char* text);

private:
   bool mAttached = false;
   FileStream mStream;
   bool mAppend = false;
   StringTableEntry mFileName = nullptr;
   S32 mLevel = LevelNormal;
};
