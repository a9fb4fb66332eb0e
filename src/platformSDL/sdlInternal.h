// State and helpers shared by the SDL window layer's files (window, event
// pump, keyboard, message boxes). Nothing outside src/platformSDL/ includes
// this header; tests of the folder may, to drive the pump with made-up events.
#pragma once

#include "platform/platformWindow.h"
#include "platform/types.h"

#include <SDL.h>

#include <string>
#include <thread>
#include <vector>

// The window layer's one record, zeroed by static initialisation.
struct SDLPlatformState
{
   SDL_Window* window = nullptr;
   bool videoStarted = false; // SDL's video subsystem is up
   Platform::DesktopResolution desktop;
   Platform::VideoMode videoMode;
   bool windowActive = false;
   bool mouseLocked = false;
   bool cursorHidden = false; // hidden by this layer; mirrored into the canvas
   S32 lockedCursorPos[2] = {0, 0};
   // A locked cursor put back to the centre: until the window system reports
   // the warp, the mouse state still shows countedPos, already counted.
   bool warpPending = false;
   S32 countedPos[2] = {0, 0};
   bool mouseButtonDown[3] = {false, false, false}; // left, right, middle
   bool capsLockOn = false;
   U8 modifierKeys = 0; // SI_LSHIFT .. SI_RALT of the keys held now
   bool quitRequested = false;
   bool platformReady = false; // from the end of init to the start of shutdown
};

extern SDLPlatformState gSDLPlatform;

namespace SDLPlatform
{
// Starts SDL's video subsystem once: the configured driver, and where no
// display answers the offscreen driver, then the dummy one. False when none
// starts, with an error on the console unless quiet (before the console exists).
bool startVideo(bool quiet = false);
void stopVideo();
// The video driver is a headless one (offscreen, dummy): nobody sees a window.
bool isHeadless();
// The framebuffer attributes of windows made for OpenGL (set before one is
// made): 8-bit RGB without alpha, double-buffered; the game window also has
// a 24-bit depth and 8-bit stencil buffer, as the device draws straight into
// it when it can.
void setGLWindowAttributes(bool depthStencil);

// What the OpenGL libraries' preload loads for a video driver: the GL
// libraries SDL loads for it, in its order, ending with Mesa's vendor
// library when Mesa serves the context, and then Mesa's driver. Empty for
// drivers that make no GL context (dummy). forceEGL: SDL's X11 driver draws
// through EGL instead of GLX. Where a render node is driven by a proprietary
// driver (drmClassDir: the kernel's DRM class folder), only the dispatch
// libraries are loaded: the vendor's own libraries are not guessed.
struct GLPreloadPlan
{
   std::vector<const char*> libraries;
   bool mesaDriver = false;
};
GLPreloadPlan planGLPreload(const char* videoDriver, bool forceEGL, const char* drmClassDir);
bool hasProprietaryGPUDriver(const char* drmClassDir);
// Mesa's driver file for a vendor library loaded from vendorPath: in the
// first folder of driversPath (LIBGL_DRIVERS_PATH, colon-separated) that
// holds it, else in the "dri" folder beside the vendor library. Gallium's
// drivers are one file under many names, so the software rasteriser's name
// loads the one that serves every card. "" when there is none.
std::string mesaDriverFile(const char* vendorPath, const char* driversPath);
// The thread that ran the last preload (a default id before any), and
// whether a thread waits in PlatformGL::servePreload now.
std::thread::id preloadLoaderThread();
bool isPreloadServerWaiting();

// Runs the pump until SDL's queue is empty; true when a quit was met.
bool pumpEvents();
// Turns one SDL event into the engine's events.
void handleEvent(const SDL_Event& event);
// The per-pass cursor work: re-centring a locked cursor and posting its
// movement, or hiding the system cursor over the client area.
void cursorStep();
// Puts the cursor back to the centre of the window (the acquired mouse).
void centreCursor();
void setCursorHidden(bool hidden);

// The keyboard step of one key event; typed is the text SDL's text input
// gave for the key (the input event right after its press), or null.
void keyboardStep(const SDL_KeyboardEvent& key, const char* typed = nullptr);
// Text that SDL's text input gave without a key press of its own (an input
// method's commit): one character event per character.
void textInputStep(const char* typed);
// The engine key code of an SDL key by its position (scan code); 0 for keys
// the engine has no code for.
U16 keyCodeFromSDL(const SDL_Keysym& keysym);

// The window was activated or lost the activation.
void activate(bool active);
// Posts an InputEvent to the game object.
void postInput(U16 deviceType, U32 deviceInst, U16 objType, U16 objInst, U8 action, F32 value,
               U8 modifier);
// Posts a mouse axis movement (SI_XAXIS, SI_YAXIS, SI_ZAXIS) of value.
void postMouseAxis(U16 objType, F32 value);
// What closing the window does: the console event "quit();".
void postConsoleQuit();
// Alt+Enter: the current mode with full screen inverted, also kept in
// $pref::Video::fullscreen.
void toggleFullScreen();

// Collects the browser processes started by openWebBrowser that have ended.
void reapChildren();
} // namespace SDLPlatform
