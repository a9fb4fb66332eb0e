// Libraries loaded at their first use: bound once and kept, and a library
// that cannot be loaded or lacks an entry tried once, with the reason kept.
#include "platform/lazyLibrary.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <string>

namespace
{
// With RTLD_NOLOAD, dlopen gives a handle only for a library already in the process and loads
// nothing. A handle found this way adds a reference, which must be dropped, or the check itself
// would keep the library loaded.
bool isLibraryLoaded(const char* path)
{
   void* handle = dlopen(path, RTLD_LAZY | RTLD_NOLOAD);
   if (handle)
      dlclose(handle);
   return handle != nullptr;
}

using AddFn = int (*)(int, int);
using CountFn = int (*)();
} // namespace

TEST(LazyLibrary, LoadsAtTheFirstUseBindsEveryEntryAndKeepsTheLibrary)
{
   {
      LazyLibrary library(TESTLIB_ACCEPT_PATH);
      // Constructing the object loads nothing yet.
      EXPECT_FALSE(isLibraryLoaded(TESTLIB_ACCEPT_PATH));
      AddFn add = nullptr;
      CountFn opens = nullptr;
      // Each entry pairs a symbol name with the address of the pointer to fill, so the pointers
      // have to outlive the load call.
      const LazyLibrary::Entry entries[] = {{"addNumbers", reinterpret_cast<void**>(&add)},
                                            {"getOpenCalls", reinterpret_cast<void**>(&opens)}};
      ASSERT_TRUE(library.load(entries, 2)) << library.error();
      ASSERT_TRUE(add && opens);
      EXPECT_EQ(5, add(2, 3));
      EXPECT_TRUE(library.load(entries, 2));
      // The counter lives in the library, so a value of 1 after two load calls shows that the
      // second reused the first.
      EXPECT_EQ(1, opens()) << "loaded once";
      EXPECT_TRUE(library.error().empty());
      EXPECT_TRUE(isLibraryLoaded(TESTLIB_ACCEPT_PATH));
   }
   // The inner block has ended and destroyed the object, which releases the library; the bound
   // pointers must not be called after that.
   EXPECT_FALSE(isLibraryLoaded(TESTLIB_ACCEPT_PATH));
}

TEST(LazyLibrary, ALibraryLackingAnEntryIsUnloadedAndTheReasonKept)
{
   LazyLibrary library(TESTLIB_PLAIN_PATH);
   AddFn add = nullptr;
   void* missing = nullptr;
   const LazyLibrary::Entry entries[] = {{"addNumbers", reinterpret_cast<void**>(&add)},
                                         {"subtractNumbers", &missing}};
   EXPECT_FALSE(library.load(entries, 2));
   EXPECT_EQ(std::string("'") + TESTLIB_PLAIN_PATH + "' lacks 'subtractNumbers'", library.error());
   EXPECT_FALSE(isLibraryLoaded(TESTLIB_PLAIN_PATH));
   // This call asks only for the entry that does exist, so it can fail only because the first
   // result is kept.
   EXPECT_FALSE(library.load(entries, 1)) << "tried once";
   EXPECT_EQ(nullptr, missing);
}

TEST(LazyLibrary, AMissingLibraryIsTriedOnce)
{
   namespace fs = std::filesystem;
   // The process id keeps runs at the same time out of each other's folder.
   const fs::path folder = fs::temp_directory_path() / ("lazyLibrary" + std::to_string(getpid()));
   fs::create_directories(folder);
   const std::string path = (folder / "libLater.so").string();
   LazyLibrary library(path);
   AddFn add = nullptr;
   const LazyLibrary::Entry entry = {"addNumbers", reinterpret_cast<void**>(&add)};
   EXPECT_FALSE(library.load(&entry, 1));
   EXPECT_EQ("cannot load '" + path + "'", library.error());
   // Where the library appears afterwards, the process still goes without it.
   fs::copy_file(TESTLIB_PLAIN_PATH, path);
   // The file is a loadable library by now, so this failure comes from the remembered attempt and
   // not from the disk.
   EXPECT_FALSE(library.load(&entry, 1));
   EXPECT_EQ(nullptr, add);
   EXPECT_FALSE(isLibraryLoaded(path.c_str()));
   fs::remove_all(folder);
}
