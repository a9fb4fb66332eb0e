// Script log files: the active list and the shared consumer.
#include "console/consoleLogger.h"

#include "console/consoleObject.h"
#include "console/consoleTypes.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "platform/platformString.h"

#include <cstring>

IMPLEMENT_CONOBJECT(ConsoleLogger);

namespace
{
// Attached loggers in attach order; bool: the consumer is installed.
Vector<ConsoleLogger*>& activeLoggers()
{
   static Vector<ConsoleLogger*> loggers;
   return loggers;
}
bool gConsumerInstalled = false;

const EnumTable::Enums kLevelEnums[] = {
    {ConsoleLogger::LevelNormal, "normal"},
    {ConsoleLogger::LevelWarning, "warning"},
    {ConsoleLogger::LevelError, "error"},
};
const EnumTable kLevelTable = {3, kLevelEnums};
} // namespace

void ConsoleLogger::registerFields()
{
   Parent::registerFields();
   addGroup("Logging");
   addField("level", TypeEnum, Offset(mLevel, ConsoleLogger), 1, &kLevelTable);
   endGroup("Logging");
}

void ConsoleLogger::initConsumer()
{
   if (gConsumerInstalled) return;
   Con::addConsumer(&logCallback);
   gConsumerInstalled = true;
}

void ConsoleLogger::logCallback(U32 level, const char* text)
{
   for (ConsoleLogger* logger : activeLoggers())
      if (U32(logger->mLevel) <= level) logger->log(text);
}

ConsoleLogger::~ConsoleLogger()
{
   detach();
   mStream.close();
}

bool ConsoleLogger::processConstructorArgs(S32 argc, const char** argv)
{
   if (argc == 0) return false;
   mFileName = StringTable::insert(argv[0]);
   mAppend = argc == 2 && strToBool(argv[1]);
   initConsumer();
   attach();
   return true;
}

// A file that cannot be opened is not reported: the logger is attached and
// its writes go nowhere. So are paths outside the working directory, which
// the resource manager refuses with an error.
bool ConsoleLogger::attach()
{
   if (!mFileName)
   {
      Con::errorf("ConsoleLogger failed to attach: no filename supplied.");
      return false;
   }
   initConsumer();
   if (mAttached) return false;
   ResManager::openFileForWrite(mStream, mFileName, mAppend);
   activeLoggers().push_back(this);
   mAttached = true;
   return true;
}

bool ConsoleLogger::detach()
{
   initConsumer();
   if (!mAttached) return false;
   mStream.close();
   Vector<ConsoleLogger*>& loggers = activeLoggers();
   for (U32 i = 0; i < loggers.size(); ++i)
      if (loggers[i] == this)
      {
         loggers.erase(i);
         break;
      }
   mAttached = false;
   return true;
}

void ConsoleLogger::log(const char* text)
{
   initConsumer();
   if (mStream.getStatus() == Stream::Closed) return;
   mStream.writeBytes(U32(std::strlen(text)), text);
   mStream.writeBytes(2, "\r\n");
}

ConsoleMethod(ConsoleLogger, attach, bool, 2, 2, "()")
{
   return object->attach();
}

ConsoleMethod(ConsoleLogger, detach, bool, 2, 2, "()")
{
   return object->detach();
}
