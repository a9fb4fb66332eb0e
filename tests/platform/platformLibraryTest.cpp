/*
 * Opens real shared libraries through Platform::openLibrary() and checks binding, the optional
 * dllopen and dllclose hooks, and unloading. The test libraries' paths come from TESTLIB_ macros
 * defined outside the code. A DLibraryRef keeps its library loaded, and dropping the last one
 * closes it, which the tests confirm by asking the dynamic loader directly. Failures are read from
 * warnings gathered in gWarnings, which a test clears before it adds the consumer.
 */
#include "platform/platformLibrary.h"

#include "console/console.h"

#include <gtest/gtest.h>

#include <cmath>
#include <dlfcn.h>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> gWarnings;

void collectWarning(U32 level, const char* line)
{
   if (level == Con::Warning)
      gWarnings.push_back(line);
}

// True while the dynamic loader still has the library at path loaded.
bool isLoaded(const char* path)
{
   // RTLD_NOLOAD gives a handle only for a library already loaded, but that handle counts as a
   // reference. Without the dlclose() below, the probe itself would keep the library in memory.
   void* handle = dlopen(path, RTLD_LAZY | RTLD_NOLOAD);
   if (handle)
      dlclose(handle);
   return handle != nullptr;
}

template <typename Fn> Fn bindAs(DLibrary& library, const char* name)
{
   return reinterpret_cast<Fn>(library.bind(name));
}
} // namespace

TEST(OpenLibrary, BindsExportsOfASystemLibrary)
{
   DLibraryRef library = Platform::openLibrary("libm.so.6");
   ASSERT_TRUE(library);
   auto cosine = bindAs<double (*)(double)>(*library, "cos");
   ASSERT_NE(nullptr, cosine);
   EXPECT_EQ(1.0, cosine(0.0));
   EXPECT_EQ(nullptr, library->bind("noSuchExport"));
   EXPECT_EQ(nullptr, library->bind(nullptr));
}

TEST(OpenLibrary, LibraryWithoutDllopenOpensWhenLoaded)
{
   DLibraryRef library = Platform::openLibrary(TESTLIB_PLAIN_PATH);
   ASSERT_TRUE(library);
   auto add = bindAs<int (*)(int, int)>(*library, "addNumbers");
   ASSERT_NE(nullptr, add);
   EXPECT_EQ(5, add(2, 3));
   // The hook is optional: a library that does not export it still opens.
   EXPECT_EQ(nullptr, library->bind("dllopen"));
}

TEST(OpenLibrary, DllopenRunsOnOpenAndDllcloseOnLastRelease)
{
   // Lives outside the inner scope and outside the library, so the count can be read after the
   // library has been unloaded.
   S32 closes = 0;
   {
      DLibraryRef library = Platform::openLibrary(TESTLIB_ACCEPT_PATH);
      ASSERT_TRUE(library);
      EXPECT_EQ(1, bindAs<int (*)()>(*library, "getOpenCalls")());
      bindAs<void (*)(int*)>(*library, "setCloseCounter")(&closes);
      DLibraryRef second = library;
      // Drops one of two references; second still holds the library until the scope ends.
      library = nullptr;
      EXPECT_EQ(0, closes) << "a reference is still held";
   }
   EXPECT_EQ(1, closes);
   EXPECT_FALSE(isLoaded(TESTLIB_ACCEPT_PATH));
}

TEST(OpenLibrary, RefusedByDllopenIsUnloadedAndNull)
{
   gWarnings.clear();
   Con::addConsumer(collectWarning);
   DLibraryRef library = Platform::openLibrary(TESTLIB_REFUSE_PATH);
   Con::removeConsumer(collectWarning);
   EXPECT_FALSE(library);
   EXPECT_FALSE(isLoaded(TESTLIB_REFUSE_PATH));
   ASSERT_EQ(1u, gWarnings.size());
   EXPECT_NE(std::string::npos, gWarnings[0].find("refused"));
}

TEST(OpenLibrary, MissingFileOrEmptyPathGivesNull)
{
   gWarnings.clear();
   Con::addConsumer(collectWarning);
   EXPECT_FALSE(Platform::openLibrary("/nonexistent/libNothing.so"));
   EXPECT_FALSE(Platform::openLibrary(""));
   EXPECT_FALSE(Platform::openLibrary(nullptr));
   Con::removeConsumer(collectWarning);
   // Three opens fail but one warning is expected: the empty and the null path are refused
   // silently.
   ASSERT_EQ(1u, gWarnings.size());
   EXPECT_NE(std::string::npos, gWarnings[0].find("/nonexistent/libNothing.so"));
}
