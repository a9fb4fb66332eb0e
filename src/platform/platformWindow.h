// The platform's window and message pump: start-up, one pump per main-loop
// pass (window messages, text console, input devices, idle sleep), the game
// window itself, the cursor lock, window flashing, the desktop and shutdown.
//
// Everything the user does reaches the engine as events posted to the game
// object from `Platform::process`; nothing here calls the simulation. The
// window exists from `initVideo` (behind createCanvas) to `shutdown`.
// Main thread only.
#pragma once

#include "platform/types.h"

namespace Platform
{
// Optional, on the process's first thread before any other thread exists:
// starts what of the window layer may fork or load libraries, and plans the
// GL driver's preload (PlatformGL::planPreload). init does whatever was not
// done, and says what failed.
void startEarly();
void init();
void shutdown();
// One pass of the message pump; posts what happened as events.
void process();

// --- the window ------------------------------------------------------------
// The mode the window was opened with or last switched to.
struct VideoMode
{
   U32 width = 640;
   U32 height = 480;
   U32 bitDepth = 32;
   U32 refreshRate = 60;
   bool fullScreen = true;
};

// Opens the game window titled title (UTF-8) in the mode the preferences
// $pref::Video::resolution ("w h bpp") and $pref::Video::fullScreen give. An
// earlier window is closed first.
void initVideo(const char* title);
bool hasWindow();
const VideoMode& getVideoMode();
// Applies a mode: full screen or windowed, then the window size and place.
void setVideoMode(const VideoMode& mode);
// Sizes the window's client area; centred on the desktop, at (0, 0) when fullScreen.
void setWindowSize(U32 width, U32 height, bool fullScreen);
void minimizeWindow();
// Whether the game window is minimised (nothing of it is shown); false
// without a window.
bool isWindowMinimized();
// Flashes the window's task-bar entry, only while the window is minimised.
// count is how often the system should flash it where it can count.
void flashWindow(S32 count);
void stopWindowFlash();

// --- the cursor ------------------------------------------------------------
// Locked: the cursor is hidden, confined to the window and re-centred every
// pass; its movement arrives as mouse X and Y axis events. Unlocked: it goes
// back to where the canvas last saw it.
void lockMouse(bool locked);
bool isMouseLocked();

// Asks the pump to quit: the next `process` posts a QuitEvent.
void postQuitMessage(U32 code);

// --- the desktop -----------------------------------------------------------
struct DesktopResolution
{
   U32 width = 0;
   U32 height = 0;
   U32 bitsPerPixel = 0;
};
// Read at `init`; all zero before or when no display answers.
const DesktopResolution& getDesktopResolution();

// The user's double-click interval in milliseconds.
U32 getDoubleClickTime();

// Whether this is the Korean build: the setting $pref::Platform::isKoreanBuild
// (false by default).
bool isKoreanBuild();
// Starts the desktop's web browser on url (xdg-open, the address as one
// argument, no shell). Only addresses isBrowsableAddress accepts are opened.
// False, with a console error, when refused or it could not start.
bool openWebBrowser(const char* url);
// An http or https address (or "file://" and the absolute path of an
// existing file), without blanks or control characters: nothing else can
// make the opener start a program.
bool isBrowsableAddress(const char* url);

// Shows or hides the text console on the process's terminal.
void enableWinConsole(bool enable);
} // namespace Platform

// The behaviour of the script function createCanvas(title): opens the window
// and creates the one canvas. A second call is a fatal error. True.
bool createCanvas(const char* title);
