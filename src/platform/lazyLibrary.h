// A library loaded when a feature first needs it, so that start-up neither
// maps nor relocates it: the first load() opens it and binds the entries it
// is given, and the library stays loaded to the process's end. A library that
// cannot be loaded or lacks an entry is tried once; every later load() is
// false with the same reason, which the feature reports where it is used.
//
// Main thread only, or guarded by its user.
#pragma once

#include "platform/platformLibrary.h"

#include <cstddef>
#include <string>

class LazyLibrary
{
public:
   // An entry's name and where its address goes (a function pointer's
   // storage, as dlsym's users write it).
   struct Entry
   {
      const char* name;
      void** address;
   };

   // path: a file path, or a library's name for the system's search.
   explicit LazyLibrary(std::string path) : mPath(std::move(path)) {}

   // True when the library is loaded and every entry bound (each address is
   // then set). The first call loads; the later ones return its outcome.
   bool load(const Entry* entries, size_t count);

   // Why the load failed; empty while it has not.
   const std::string& error() const { return mError; }

private:
   std::string mPath;
   DLibraryRef mLibrary;
   bool mTried = false;
   std::string mError;
};
