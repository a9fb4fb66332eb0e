// The OpenGL context the graphics device draws through. The platform owns it
// because it hangs on the platform's window: made on the game window (opened
// for OpenGL by initVideo when the OpenGL device was chosen), or on a small
// hidden window of its own when the game has none (headless runs, tests and
// benchmarks). One context at a time; main thread only.
#pragma once

#include "core/vector.h"
#include "platform/types.h"

#include <string>

namespace PlatformGL
{
struct ContextRequest
{
   S32 major = 4;
   S32 minor = 5;
   bool debug = false; // a debug context (KHR_debug messages)
};

// Loading the GL libraries and driver the context will need ahead of it,
// off the game thread, while the game thread starts up. planPreload decides
// what to load for the video driver SDL started (nothing for one that makes
// no GL context); call it after the platform's video start, on the thread
// that started it. startPreload sets what was planned loading, once: on the
// thread waiting in servePreload, else on a worker of its own.
// finishPreload waits for the load; createContext, the platform's shutdown
// and the game thread's end call it, and a plan not started by then is
// dropped.
void planPreload();
void startPreload();
void finishPreload();
// On a thread that is idle while the game thread runs (the process's first
// thread): waits for startPreload and loads the plan here, or returns as
// soon as finishPreload drops it. Returns at once when nothing is planned.
void servePreload();
// A plan waits to start, or its load has not been waited for.
bool isPreloadPending();

// Makes the context current on the game window, or on a hidden window of its
// own. False with the reason in error (the video driver's words) when none
// could be made; an earlier context is destroyed first.
bool createContext(const ContextRequest& request, std::string& error);
void destroyContext();
bool hasContext();
// The entry point of a GL function by name (for the entry-point loader).
void* getProcAddress(const char* name);

// Presents the window's back buffer.
void swapBuffers();
// 0: present at once; 1: wait for the vertical retrace. False when the
// driver refuses.
bool setSwapInterval(S32 interval);
// The size of the window's drawable area in pixels; 0 x 0 without a context.
void getDrawableSize(S32& width, S32& height);
} // namespace PlatformGL

namespace Platform
{
// One mode of the first display.
struct DisplayMode
{
   U32 width = 0;
   U32 height = 0;
   U32 refreshRate = 0;
   bool operator==(const DisplayMode&) const = default;
};
// The modes of the first display, largest first, each size and rate once;
// empty when no display answers.
void getDisplayModes(Vector<DisplayMode>& modes);
} // namespace Platform
