// Dynamic libraries: a library loaded at run time and the addresses of its
// exports. Platform::openLibrary hands out a counted reference; the library is
// unloaded when the last reference goes.
//
// A library may export "dllopen" (bool, no arguments), called once it is
// loaded: false refuses the open and the library is unloaded again. It may
// export "dllclose" (no arguments), called just before it is unloaded.
#pragma once

#include "platform/refBase.h"

class DLibrary : public RefBase
{
public:
   // The address of the export name, or null when the library lacks it or
   // nothing is loaded.
   virtual void* bind(const char* name) = 0;
};

typedef StrongRefPtr<DLibrary> DLibraryRef;

namespace Platform
{
// Loads the library at path (8-bit text). Null when it cannot be loaded or its
// "dllopen" refuses.
DLibraryRef openLibrary(const char* path);
} // namespace Platform
