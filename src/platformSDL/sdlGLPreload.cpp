// Loading the OpenGL libraries and driver ahead of the context.
//
// Making the first context loads the window system's GL libraries and the
// driver behind them; with Mesa that is the gallium driver and LLVM, over a
// hundred megabytes to map and relocate, most of the context's cost. The
// process's first thread, idle while the game thread runs, loads the same
// files while the game thread starts the engine, so that SDL's own loads
// find them there (a worker does, where nothing serves the plan). Only the
// dynamic loader runs off the game thread: no SDL, EGL or GLX call.
//
// While a library is mapped and relocated the dynamic loader holds locks
// that starting a thread, loading a library, looking up a symbol and a
// thread's first use of thread-local storage with a destructor all wait for.
// So the plan is made after SDL's video and input starts (which load
// libraries and may fork), and the game thread sets it loading once the
// threads it needs before its window exist. What is loaded stays loaded to
// the end of the process, as the context's driver does anyway.
#include "platform/platformGL.h"

#include "platformSDL/sdlInternal.h"

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <link.h>
#include <mutex>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace
{
// The preload's course: planned on the process's first thread before the
// game thread exists, set loading by the game thread, loaded by the thread
// serving it (or a worker), waited for before SDL loads the same files. The
// lock and its signal are never destroyed: the serving thread may still wait
// on them while the process ends.
struct Preload
{
   bool planned = false;
   SDLPlatform::GLPreloadPlan plan;
   std::string driversPath; // LIBGL_DRIVERS_PATH, read when planned
   std::thread worker;
   bool serverWaiting = false; // a thread waits in servePreload
   bool serverLoading = false; // ... and was told to load
   std::thread::id loader;     // the thread of the last load
   std::vector<void*> handles; // kept: what they load stays to the end
   std::mutex& lock = *new std::mutex;
   std::condition_variable& changed = *new std::condition_variable;
   ~Preload()
   {
      if (worker.joinable())
         worker.join();
   }
} gPreload;

// The directory part of a path ("" for a bare name).
std::string directoryOf(const char* path)
{
   const char* slash = std::strrchr(path, '/');
   return slash ? std::string(path, size_t(slash - path)) : std::string();
}

void loadAhead(const SDLPlatform::GLPreloadPlan& plan, const std::string& driversPath)
{
   {
      std::lock_guard<std::mutex> hold(gPreload.lock);
      gPreload.loader = std::this_thread::get_id();
   }
   void* vendor = nullptr; // the last library of the plan, Mesa's vendor library
   for (const char* name : plan.libraries)
   {
      vendor = dlopen(name, RTLD_NOW | RTLD_LOCAL);
      if (vendor)
         gPreload.handles.push_back(vendor);
   }
   if (!plan.mesaDriver || !vendor)
      return;
   // Mesa's vendor library names its driver folder at build time: the
   // "dri" folder beside the library, unless LIBGL_DRIVERS_PATH says another.
   link_map* map = nullptr;
   if (dlinfo(vendor, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name)
      return;
   const std::string driver =
       SDLPlatform::mesaDriverFile(map->l_name, driversPath.empty() ? nullptr : driversPath.c_str());
   // The flags Mesa's own loader opens it with, so its load finds it as is.
   if (void* handle = driver.empty() ? nullptr : dlopen(driver.c_str(), RTLD_NOW | RTLD_GLOBAL))
      gPreload.handles.push_back(handle);
}
} // namespace

SDLPlatform::GLPreloadPlan SDLPlatform::planGLPreload(const char* videoDriver, bool forceEGL,
                                                      const char* drmClassDir)
{
   GLPreloadPlan plan;
   if (!videoDriver)
      return plan;
   const bool glx = !std::strcmp(videoDriver, "x11") && !forceEGL;
   const bool egl = !std::strcmp(videoDriver, "x11") || !std::strcmp(videoDriver, "offscreen") ||
                    !std::strcmp(videoDriver, "wayland") || !std::strcmp(videoDriver, "kmsdrm");
   if (!egl)
      return plan; // dummy and unknown drivers make no GL context here
   // SDL loads the GL dispatch library first, then EGL's where it draws through EGL.
   plan.libraries.push_back("libGL.so.1");
   if (!glx)
      plan.libraries.push_back("libEGL.so.1");
   if (hasProprietaryGPUDriver(drmClassDir))
      return plan; // its vendor library and driver are its own
   plan.libraries.push_back(glx ? "libGLX_mesa.so.0" : "libEGL_mesa.so.0");
   plan.mesaDriver = true;
   return plan;
}

bool SDLPlatform::hasProprietaryGPUDriver(const char* drmClassDir)
{
   DIR* dir = drmClassDir ? opendir(drmClassDir) : nullptr;
   if (!dir)
      return false;
   bool found = false;
   while (dirent* entry = readdir(dir))
   {
      if (std::strncmp(entry->d_name, "renderD", 7) != 0)
         continue;
      const std::string link = std::string(drmClassDir) + "/" + entry->d_name + "/device/driver";
      char target[512];
      const ssize_t length = readlink(link.c_str(), target, sizeof(target) - 1);
      if (length <= 0)
         continue;
      target[length] = 0;
      const char* name = std::strrchr(target, '/');
      name = name ? name + 1 : target;
      if (!std::strcmp(name, "nvidia"))
         found = true;
   }
   closedir(dir);
   return found;
}

std::string SDLPlatform::mesaDriverFile(const char* vendorPath, const char* driversPath)
{
   constexpr const char* File = "/swrast_dri.so";
   if (driversPath && *driversPath)
   {
      // Mesa searches the colon-separated folders in order.
      const char* start = driversPath;
      while (true)
      {
         const char* end = std::strchr(start, ':');
         const std::string candidate =
             std::string(start, end ? size_t(end - start) : std::strlen(start)) + File;
         if (end != start && access(candidate.c_str(), R_OK) == 0)
            return candidate;
         if (!end)
            return std::string();
         start = end + 1;
      }
   }
   const std::string folder = vendorPath ? directoryOf(vendorPath) : std::string();
   if (folder.empty())
      return std::string();
   const std::string candidate = folder + "/dri" + File;
   return access(candidate.c_str(), R_OK) == 0 ? candidate : std::string();
}

void PlatformGL::planPreload()
{
   std::lock_guard<std::mutex> hold(gPreload.lock);
   if (gPreload.planned || gPreload.serverLoading || gPreload.worker.joinable() ||
       !gSDLPlatform.videoStarted)
      return;
   gPreload.plan = SDLPlatform::planGLPreload(
       SDL_GetCurrentVideoDriver(), SDL_GetHintBoolean(SDL_HINT_VIDEO_X11_FORCE_EGL, SDL_FALSE),
       "/sys/class/drm");
   const char* driversPath = std::getenv("LIBGL_DRIVERS_PATH");
   gPreload.driversPath = driversPath ? driversPath : "";
   gPreload.planned = !gPreload.plan.libraries.empty();
}

void PlatformGL::startPreload()
{
   std::lock_guard<std::mutex> hold(gPreload.lock);
   if (!gPreload.planned)
      return;
   gPreload.planned = false;
   if (gPreload.serverWaiting)
   {
      gPreload.serverLoading = true;
      gPreload.changed.notify_all();
      return;
   }
   try
   {
      gPreload.worker = std::thread(loadAhead, gPreload.plan, gPreload.driversPath);
   }
   catch (const std::system_error&)
   {
      // No thread to spare: SDL loads everything itself when the context is made.
   }
}

void PlatformGL::servePreload()
{
   std::unique_lock<std::mutex> hold(gPreload.lock);
   if (!gPreload.planned)
      return;
   gPreload.serverWaiting = true;
   gPreload.changed.wait(hold, [] { return !gPreload.planned || gPreload.serverLoading; });
   gPreload.serverWaiting = false;
   if (!gPreload.serverLoading)
      return; // dropped
   hold.unlock();
   loadAhead(gPreload.plan, gPreload.driversPath);
   hold.lock();
   gPreload.serverLoading = false;
   gPreload.changed.notify_all();
}

void PlatformGL::finishPreload()
{
   std::unique_lock<std::mutex> hold(gPreload.lock);
   gPreload.planned = false;
   gPreload.changed.notify_all(); // a thread waiting to serve the plan returns
   gPreload.changed.wait(hold, [] { return !gPreload.serverLoading; });
   hold.unlock();
   if (gPreload.worker.joinable())
      gPreload.worker.join();
}

bool PlatformGL::isPreloadPending()
{
   std::lock_guard<std::mutex> hold(gPreload.lock);
   return gPreload.planned || gPreload.serverLoading || gPreload.worker.joinable();
}

std::thread::id SDLPlatform::preloadLoaderThread()
{
   std::lock_guard<std::mutex> hold(gPreload.lock);
   return gPreload.loader;
}

bool SDLPlatform::isPreloadServerWaiting()
{
   std::lock_guard<std::mutex> hold(gPreload.lock);
   return gPreload.serverWaiting;
}
