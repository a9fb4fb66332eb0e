#include "platform/platformAssert.h"

#include <cstdio>
#include <cstdlib>

namespace
{
PlatformAssert* gHandler = nullptr;
const char* const kTypeNames[] = {"Unknown", "Fatal-ISV", "Fatal", "Warning"};
} // namespace

const char* PlatformAssert::typeName(Type type)
{
   return (type >= Unknown && type <= Warning) ? kTypeNames[type] : kTypeNames[Unknown];
}

bool PlatformAssert::displayMessageBox(const char* title, const char* message, bool)
{
   std::fprintf(stderr, "%s\n%s\n", title, message);
   return false;
}

bool PlatformAssert::process(Type type, const char* file, U32 line, const char* message)
{
   std::printf("\n%s: (%s @ %ld) %s\n", typeName(type), file, long(line), message);
   if (type == Warning)
      return true;
   std::exit(1);
}

bool PlatformAssert::raise(Type type, const char* file, U32 line, const char* message)
{
   if (!gHandler)
   {
      std::printf("\n%s: (%s @ %ld) %s\n", typeName(type), file, long(line), message);
      return true;
   }
   return gHandler->process(type, file, line, message);
}

bool PlatformAssert::isProcessing()
{
   return gHandler && gHandler->mProcessing;
}

void PlatformAssert::create(PlatformAssert* handler)
{
   if (!gHandler)
      gHandler = handler ? handler : new PlatformAssert;
}

void PlatformAssert::destroy()
{
   delete gHandler;
   gHandler = nullptr;
}

PlatformAssert* PlatformAssert::get()
{
   return gHandler;
}
