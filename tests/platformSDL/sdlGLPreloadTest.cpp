// The GL driver's preload: what it plans to load for each video driver, where
// it finds Mesa's driver, and, in a fresh process that has loaded no GL
// library yet, that the platform's early start leaves the driver loaded for
// the context, loaded by the thread that serves the plan (or a worker where
// none does), and the input subsystems held only until the input manager
// holds them itself.
#include "platform/platformGL.h"
#include "platform/platformInput.h"
#include "platformSDL/sdlInternal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <link.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// A scratch folder removed with the test.
struct ScratchDir
{
   fs::path path;
   ScratchDir()
   {
      char name[] = "/tmp/glPreloadTest.XXXXXX";
      path = mkdtemp(name);
   }
   ~ScratchDir() { fs::remove_all(path); }
   // An empty file at the relative path, its folders made.
   std::string touch(const std::string& relative) const
   {
      fs::path file = path / relative;
      fs::create_directories(file.parent_path());
      std::ofstream(file).put('x');
      return file.string();
   }
   // A DRM class folder with one render node driven by the named kernel driver.
   void renderNode(const char* node, const char* driver) const
   {
      fs::path device = path / node / "device";
      fs::create_directories(device);
      fs::create_directory_symlink(std::string("../../../bus/pci/drivers/") + driver,
                                   device / "driver");
   }
};

std::vector<std::string> names(const SDLPlatform::GLPreloadPlan& plan)
{
   return std::vector<std::string>(plan.libraries.begin(), plan.libraries.end());
}

const std::vector<std::string> kEGL = {"libGL.so.1", "libEGL.so.1", "libEGL_mesa.so.0"};
const std::vector<std::string> kGLX = {"libGL.so.1", "libGLX_mesa.so.0"};
} // namespace

TEST(GLPreloadPlan, FollowsTheLibrariesSDLLoadsForEachVideoDriver)
{
   ScratchDir drm; // no render node: the software rasteriser
   const struct
   {
      const char* driver;
      bool forceEGL;
      std::vector<std::string> libraries;
   } cases[] = {
      {"offscreen", false, kEGL},
      {"wayland", false, kEGL},
      {"kmsdrm", false, kEGL},
      {"x11", false, kGLX},
      {"x11", true, kEGL},
      {"dummy", false, {}},
      {"somethingElse", false, {}},
      {nullptr, false, {}},
   };
   for (const auto& c : cases)
   {
      SCOPED_TRACE(c.driver ? c.driver : "(none)");
      const SDLPlatform::GLPreloadPlan plan =
          SDLPlatform::planGLPreload(c.driver, c.forceEGL, drm.path.c_str());
      EXPECT_EQ(c.libraries, names(plan));
      EXPECT_EQ(!c.libraries.empty(), plan.mesaDriver);
   }
}

TEST(GLPreloadPlan, LeavesTheVendorLibrariesAloneWhereAProprietaryDriverRunsTheCard)
{
   ScratchDir mesaCard, nvidiaCard, bothCards;
   mesaCard.renderNode("renderD128", "i915");
   nvidiaCard.renderNode("renderD128", "nvidia");
   bothCards.renderNode("renderD128", "i915");
   bothCards.renderNode("renderD129", "nvidia");
   nvidiaCard.touch("card0/device/vendor"); // not a render node: not looked at

   EXPECT_EQ(kEGL, names(SDLPlatform::planGLPreload("offscreen", false, mesaCard.path.c_str())));
   for (const ScratchDir* dir : {&nvidiaCard, &bothCards})
   {
      const SDLPlatform::GLPreloadPlan plan =
          SDLPlatform::planGLPreload("offscreen", false, dir->path.c_str());
      EXPECT_EQ((std::vector<std::string>{"libGL.so.1", "libEGL.so.1"}), names(plan));
      EXPECT_FALSE(plan.mesaDriver);
   }
   const SDLPlatform::GLPreloadPlan glx =
       SDLPlatform::planGLPreload("x11", false, nvidiaCard.path.c_str());
   EXPECT_EQ((std::vector<std::string>{"libGL.so.1"}), names(glx));
   // A machine without the DRM class folder is planned as one without cards.
   EXPECT_EQ(kEGL, names(SDLPlatform::planGLPreload("offscreen", false, "/nonexistent/drm")));
}

TEST(GLPreloadPlan, FindsMesasDriverBesideItsVendorLibraryOrOnTheDriversPath)
{
   ScratchDir root;
   const std::string beside = root.touch("lib/dri/swrast_dri.so");
   const std::string onPath = root.touch("second/swrast_dri.so");
   const std::string vendor = (root.path / "lib/libEGL_mesa.so.0").string();
   const std::string empty = (root.path / "empty").string();
   fs::create_directories(empty);
   const std::string second = (root.path / "second").string();

   EXPECT_EQ(beside, SDLPlatform::mesaDriverFile(vendor.c_str(), nullptr));
   EXPECT_EQ(beside, SDLPlatform::mesaDriverFile(vendor.c_str(), ""));
   // The path's folders in order; the first that holds the driver wins, and
   // the folder beside the vendor library is not searched then (as Mesa does).
   EXPECT_EQ(onPath, SDLPlatform::mesaDriverFile(vendor.c_str(), (empty + ":" + second).c_str()));
   EXPECT_EQ(onPath, SDLPlatform::mesaDriverFile(vendor.c_str(), ("::" + second).c_str()));
   EXPECT_EQ("", SDLPlatform::mesaDriverFile(vendor.c_str(), empty.c_str()));
   EXPECT_EQ("", SDLPlatform::mesaDriverFile(vendor.c_str(), (empty + ":").c_str()));
   // Nothing beside a vendor library without a driver folder, or without a folder at all.
   EXPECT_EQ("", SDLPlatform::mesaDriverFile((root.path / "second/libEGL_mesa.so.0").c_str(),
                                             nullptr));
   EXPECT_EQ("", SDLPlatform::mesaDriverFile("libEGL_mesa.so.0", nullptr));
   EXPECT_EQ("", SDLPlatform::mesaDriverFile(nullptr, nullptr));
}

namespace
{
// The steps of the early start checked in a fresh process; the child's exit
// code names the first that failed.
enum EarlyStartStep
{
   Passed = 0,
   VideoNotStarted = 10,
   InputNotHeld,
   NothingPlanned,
   PlanNotDropped,
   ServerNotWaiting,
   ServerKeptWaiting,
   NotLoadedByServer,
   NotLoadedByWorker,
   DriverNotLoaded,
   ContextNotMade,
   InputHeldAfterInit,
   InputNotReleased,
};

const char* describe(int code)
{
   switch (code)
   {
   case VideoNotStarted: return "the early start did not start SDL's video";
   case InputNotHeld: return "the early start did not hold the joystick subsystem";
   case NothingPlanned: return "nothing was planned for the offscreen driver";
   case PlanNotDropped: return "a plan not started was not dropped by finishPreload";
   case ServerNotWaiting: return "servePreload did not wait for a planned preload";
   case ServerKeptWaiting: return "servePreload did not return once the plan was dropped";
   case NotLoadedByServer: return "the plan was not loaded by the thread serving it";
   case NotLoadedByWorker: return "without a serving thread the plan was not loaded by a worker";
   case DriverNotLoaded: return "the worker did not leave Mesa's driver loaded";
   case ContextNotMade: return "no context was made after the preload";
   case InputHeldAfterInit: return "the input manager did not hold the subsystems itself";
   case InputNotReleased: return "the early hold outlived the input manager";
   case 127: return "the fresh test program could not be started";
   default: return "the child failed";
   }
}

bool driverLoaded()
{
   void* vendor = dlopen("libEGL_mesa.so.0", RTLD_NOW | RTLD_NOLOAD);
   link_map* map = nullptr;
   const bool found = vendor && dlinfo(vendor, RTLD_DI_LINKMAP, &map) == 0 && map;
   const std::string driver = found ? SDLPlatform::mesaDriverFile(map->l_name, nullptr) : "";
   if (vendor)
      dlclose(vendor);
   void* handle = driver.empty() ? nullptr : dlopen(driver.c_str(), RTLD_NOW | RTLD_NOLOAD);
   if (handle)
      dlclose(handle);
   return handle != nullptr;
}

// Waits for the condition (another thread's doing), at most half a minute:
// a thread that never gets there fails the check instead of hanging it.
template <class Condition>
bool eventually(Condition condition)
{
   for (int i = 0; i < 30000 && !condition(); ++i)
      usleep(1000);
   return condition();
}

// A thread serving the plan, as the process's first thread does; whether it
// returned is seen without waiting for it.
struct Server
{
   std::atomic<bool> returned{false};
   std::thread thread{[this] {
      PlatformGL::servePreload();
      returned = true;
   }};
   ~Server() { thread.join(); }
};

int runEarlyStart()
{
   setenv("SDL_VIDEODRIVER", "offscreen", 1);
   unsetenv("LIBGL_DRIVERS_PATH");
   Platform::startEarly();
   if (!gSDLPlatform.videoStarted)
      return VideoNotStarted;
   if (!SDL_WasInit(SDL_INIT_JOYSTICK))
      return InputNotHeld;
   if (!PlatformGL::isPreloadPending())
      return NothingPlanned;
   {
      // A plan never started is dropped: nothing waits for it, and the
      // thread that waited to serve it returns.
      Server server;
      if (!eventually([] { return SDLPlatform::isPreloadServerWaiting(); }))
         return ServerNotWaiting;
      PlatformGL::finishPreload();
      if (PlatformGL::isPreloadPending())
         return PlanNotDropped;
      if (!eventually([&server] { return server.returned.load(); }))
         return ServerKeptWaiting;
   }
   {
      // Started, the plan loads on the serving thread; finishPreload waits
      // for it.
      PlatformGL::planPreload();
      Server server;
      if (!eventually([] { return SDLPlatform::isPreloadServerWaiting(); }))
         return ServerNotWaiting;
      PlatformGL::startPreload();
      PlatformGL::finishPreload();
      if (SDLPlatform::preloadLoaderThread() != server.thread.get_id())
         return NotLoadedByServer;
      if (!driverLoaded())
         return DriverNotLoaded;
      if (!eventually([&server] { return server.returned.load(); }))
         return ServerKeptWaiting;
   }
   // With nothing serving it, a worker of its own loads it.
   PlatformGL::planPreload();
   PlatformGL::startPreload();
   PlatformGL::finishPreload();
   const std::thread::id loader = SDLPlatform::preloadLoaderThread();
   if (loader == std::thread::id() || loader == std::this_thread::get_id())
      return NotLoadedByWorker;
   // Nothing planned: servePreload does not wait.
   PlatformGL::servePreload();
   std::string error;
   if (!PlatformGL::createContext(PlatformGL::ContextRequest(), error))
      return ContextNotMade;
   PlatformGL::destroyContext();
   Platform::init();
   if (!SDL_WasInit(SDL_INIT_JOYSTICK))
      return InputHeldAfterInit;
   Input::destroy();
   if (SDL_WasInit(SDL_INIT_JOYSTICK))
      return InputNotReleased;
   Platform::shutdown();
   return Passed;
}
} // namespace

// The checks run in a fresh copy of this test program (the other tests of
// the program load the GL driver), started with ChildVariable set.
constexpr const char* ChildVariable = "THAUM_GL_PRELOAD_TEST_CHILD";

TEST(GLPreload, TheEarlyStartLeavesTheDriverLoadedForTheContextAndHandsTheInputSubsystemsOn)
{
   if (std::getenv(ChildVariable))
   {
      alarm(300); // a thread left waiting ends the child, not the run
      _exit(runEarlyStart());
   }
   const pid_t child = fork();
   ASSERT_GE(child, 0);
   if (child == 0)
   {
      setenv(ChildVariable, "1", 1);
      const char* filter = "--gtest_filter=GLPreload.TheEarlyStartLeavesTheDriverLoadedForTheContext"
                           "AndHandsTheInputSubsystemsOn";
      execl("/proc/self/exe", "test_platformSDL", filter, static_cast<char*>(nullptr));
      _exit(127);
   }
   int status = 0;
   ASSERT_EQ(child, waitpid(child, &status, 0));
   ASSERT_TRUE(WIFEXITED(status));
   EXPECT_EQ(0, WEXITSTATUS(status)) << describe(WEXITSTATUS(status));
}
