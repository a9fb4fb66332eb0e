// The OpenGL context over SDL: a compatibility-profile context on the game
// window, or on a hidden 16 x 16 window of its own when the game has none.
// The hidden window's framebuffer needs no depth or stencil: the device
// draws into framebuffers of its own there and nobody sees the window.
#include "platform/platformGL.h"

#include "platformSDL/sdlInternal.h"

#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <link.h>

namespace
{
SDL_GLContext gContext = nullptr;
SDL_Window* gContextWindow = nullptr; // the window the context draws to
SDL_Window* gHiddenWindow = nullptr;  // made for a context without a game window

void destroyHiddenWindow()
{
   if (gHiddenWindow)
      SDL_DestroyWindow(gHiddenWindow);
   gHiddenWindow = nullptr;
}

// Keeps the driver's libraries loaded to the end of the process. Drivers
// leave memory referenced only from their own globals; unloading them when
// the video subsystem stops gains nothing and makes that memory look lost to
// leak checkers.
void pinDriverLibraries()
{
   dl_iterate_phdr(
       [](dl_phdr_info* info, size_t, void*)
       {
          const char* name = info->dlpi_name;
          if (name && (std::strstr(name, "_dri.so") || std::strstr(name, "libgallium")))
             dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
          return 0;
       },
       nullptr);
}

SDL_Window* windowForContext(std::string& error)
{
   if (gSDLPlatform.window)
      return gSDLPlatform.window;
   SDLPlatform::setGLWindowAttributes(false);
   gHiddenWindow = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
   if (!gHiddenWindow)
      error = SDL_GetError();
   return gHiddenWindow;
}
} // namespace

void SDLPlatform::setGLWindowAttributes(bool depthStencil)
{
   SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
   SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
   SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
   SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
   SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
   SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depthStencil ? 24 : 0);
   SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, depthStencil ? 8 : 0);
}

bool PlatformGL::createContext(const ContextRequest& request, std::string& error)
{
   destroyContext();
   // SDL loads the libraries the preload may still be loading.
   finishPreload();
   if (!SDLPlatform::startVideo())
   {
      error = "no video driver starts";
      return false;
   }
   SDL_Window* window = windowForContext(error);
   if (!window)
      return false;
   SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, request.major);
   SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, request.minor);
   SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
   SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, request.debug ? SDL_GL_CONTEXT_DEBUG_FLAG : 0);
   gContext = SDL_GL_CreateContext(window);
   if (!gContext)
   {
      error = SDL_GetError();
      destroyHiddenWindow();
      return false;
   }
   gContextWindow = window;
   pinDriverLibraries();
   return true;
}

void PlatformGL::destroyContext()
{
   if (gContext)
   {
      SDL_GL_MakeCurrent(gContextWindow, nullptr);
      SDL_GL_DeleteContext(gContext);
   }
   gContext = nullptr;
   gContextWindow = nullptr;
   destroyHiddenWindow();
}

bool PlatformGL::hasContext()
{
   return gContext != nullptr;
}

void* PlatformGL::getProcAddress(const char* name)
{
   return SDL_GL_GetProcAddress(name);
}

void PlatformGL::swapBuffers()
{
   if (gContext)
      SDL_GL_SwapWindow(gContextWindow);
}

bool PlatformGL::setSwapInterval(S32 interval)
{
   return gContext && SDL_GL_SetSwapInterval(interval) == 0;
}

void PlatformGL::getDrawableSize(S32& width, S32& height)
{
   width = height = 0;
   if (gContext)
      SDL_GL_GetDrawableSize(gContextWindow, &width, &height);
}

void Platform::getDisplayModes(Vector<DisplayMode>& modes)
{
   modes.clear();
   if (!SDLPlatform::startVideo())
      return;
   const S32 count = SDL_GetNumDisplayModes(0);
   for (S32 i = 0; i < count; ++i)
   {
      SDL_DisplayMode mode;
      if (SDL_GetDisplayMode(0, i, &mode) != 0 || mode.w <= 0 || mode.h <= 0)
         continue;
      DisplayMode entry{U32(mode.w), U32(mode.h), U32(std::max(mode.refresh_rate, 0))};
      if (std::find(modes.begin(), modes.end(), entry) == modes.end())
         modes.push_back(entry);
   }
}
