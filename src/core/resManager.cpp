#include "core/resManager.h"

#include "core/stringTable.h"

#include <cstring>

namespace
{
ResManager* gResManager = nullptr;
}

void ResManager::create()
{
   if (!gResManager)
      gResManager = new ResManager;
}

void ResManager::destroy()
{
   delete gResManager;
   gResManager = nullptr;
}

ResManager* ResManager::get()
{
   return gResManager;
}

void ResManager::registerExtension(const char* extension, RESOURCE_CREATE_FN createFn)
{
   StringTableEntry ext = StringTable::insert(extension);
   for (Registration& r : mRegistrations)
      if (r.extension == ext)
      {
         r.createFn = createFn;
         return;
      }
   mRegistrations.push_back({ext, createFn});
}

RESOURCE_CREATE_FN ResManager::getCreateFunction(const char* extension) const
{
   StringTableEntry ext = StringTable::lookup(extension);
   for (const Registration& r : mRegistrations)
      if (r.extension == ext)
         return r.createFn;
   return nullptr;
}

void ResManager::setModPaths(U32 count, const char** paths)
{
   mModPaths.clear();
   for (U32 i = 0; i < count; ++i)
      mModPaths.push_back(StringTable::insert(paths[i]));
}

bool ResManager::isWritablePath(const char* path)
{
   if (!path || !*path || path[0] == '/' || std::strchr(path, ':') || std::strchr(path, '\\'))
      return false;
   for (const char* part = path;;)
   {
      const char* end = std::strchr(part, '/');
      size_t length = end ? size_t(end - part) : std::strlen(part);
      if ((length == 1 || length == 2) && std::strncmp(part, "..", length) == 0)
         return false;
      if (!end)
         return true;
      part = end + 1;
   }
}
