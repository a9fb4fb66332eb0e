/*
 * Resolves the entries in order and stops at the first missing name.
 */
#include "platform/lazyLibrary.h"

bool LazyLibrary::load(const Entry* entries, size_t count)
{
   if (mTried)
      return bool(mLibrary);
   // Set before the attempt, so a failure is remembered too.
   mTried = true;
   mLibrary = Platform::openLibrary(mPath.c_str());
   if (!mLibrary)
   {
      mError = "cannot load '" + mPath + "'";
      return false;
   }
   for (size_t i = 0; i < count; ++i)
   {
      void* address = mLibrary->bind(entries[i].name);
      if (!address)
      {
         mError = "'" + mPath + "' lacks '" + entries[i].name + "'";
         // Empties mLibrary, so later calls return false.
         mLibrary = DLibraryRef();
         return false;
      }
      *entries[i].address = address;
   }
   return true;
}
