// Dynamic libraries over dlopen. Each library is loaded with its symbols
// resolved at once and kept local to it.
#include "platform/platformLibrary.h"

#include "console/console.h"

#include <dlfcn.h>

namespace
{
typedef bool (*OpenHook)();
typedef void (*CloseHook)();
} // namespace

class PosixDLibrary : public DLibrary
{
public:
   ~PosixDLibrary() override;
   bool open(const char* path);
   void* bind(const char* name) override;

private:
   void* mHandle = nullptr; // the dlopen handle; null when nothing is loaded
};

PosixDLibrary::~PosixDLibrary()
{
   if (!mHandle)
      return;
   if (CloseHook close = reinterpret_cast<CloseHook>(bind("dllclose")))
      close();
   dlclose(mHandle);
}

bool PosixDLibrary::open(const char* path)
{
   mHandle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
   if (!mHandle)
   {
      Con::warnf("Platform::openLibrary - could not load '%s': %s", path, dlerror());
      return false;
   }
   OpenHook hook = reinterpret_cast<OpenHook>(bind("dllopen"));
   if (hook && !hook())
   {
      Con::warnf("Platform::openLibrary - '%s' refused to open", path);
      dlclose(mHandle);
      mHandle = nullptr;
      return false;
   }
   return true;
}

void* PosixDLibrary::bind(const char* name)
{
   if (!mHandle || !name)
      return nullptr;
   return dlsym(mHandle, name);
}

DLibraryRef Platform::openLibrary(const char* path)
{
   if (!path || !*path)
      return DLibraryRef();
   // Counted at once: a library that fails to open dies with this reference.
   StrongRefPtr<PosixDLibrary> library(new PosixDLibrary);
   if (!library->open(path))
      return DLibraryRef();
   return library;
}
