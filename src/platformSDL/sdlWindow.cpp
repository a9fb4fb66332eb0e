// The game window over SDL2: platform start-up and shutdown, video
// initialisation, the window's size, mode and flashing, the cursor lock and
// the per-pass step the main loop calls.
//
// SDL's video subsystem starts with the platform (the desktop size is read
// then); the window opens later, from createCanvas. SDL's own handlers for
// SIGINT and SIGTERM stay off: the process layer turns those into quits, and
// closing the last window must not quit by itself (it posts "quit();").
#include "platformSDL/sdlInternal.h"

#include "console/console.h"
#include "gfx/GL/gfxGLDevice.h"
#include "gfx/gfxDevice.h"
#include "gui/core/guiCanvas.h"
#include "lighting/lxDRLSystem.h"
#include "platform/gameInterface.h"
#include "platform/platformAssert.h"
#include "platform/platformFont.h"
#include "platform/platformGL.h"
#include "platform/platformInput.h"
#include "platform/platformProcess.h"
#include "platform/platformRedBook.h"
#include "platform/platformTimer.h"
#include "platformSDL/dInputManager.h"
#include "platformSDL/winConsole.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

SDLPlatformState gSDLPlatform;

namespace
{
// The window title is cut to this many characters.
constexpr U32 MaxTitleChars = 63;
// Video modes beyond this edge are refused as a misread preference.
constexpr U32 MaxModeEdge = 16384;

bool startDriver(const char* driver)
{
   if (driver)
      SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver, SDL_HINT_OVERRIDE);
   return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

void readDesktop()
{
   Platform::DesktopResolution& desktop = gSDLPlatform.desktop;
   desktop = Platform::DesktopResolution();
   SDL_DisplayMode mode;
   if (!gSDLPlatform.videoStarted || SDL_GetDesktopDisplayMode(0, &mode) != 0)
      return;
   desktop.width = U32(mode.w);
   desktop.height = U32(mode.h);
   desktop.bitsPerPixel = U32(SDL_BYTESPERPIXEL(mode.format)) * 8;
}

// The mode the preferences ask for: "$pref::Video::resolution" as
// "width height depth" (640 480 32 when empty or unreadable) and
// "$pref::Video::fullScreen" (true by default).
Platform::VideoMode preferredVideoMode()
{
   Platform::VideoMode mode;
   const char* text = Con::getVariable("$pref::Video::resolution");
   // "width height depth"; the game's preference files store only "width
   // height", which keeps the 32-bit depth.
   unsigned width = 0, height = 0, depth = 32;
   if (text && *text)
   {
      if (std::sscanf(text, "%u %u %u", &width, &height, &depth) >= 2 && width > 0 &&
          height > 0 && width <= MaxModeEdge && height <= MaxModeEdge)
      {
         mode.width = width;
         mode.height = height;
         mode.bitDepth = depth;
      }
      else
         Con::warnf("Platform::initVideo - bad resolution '%s', using 640 480 32", text);
   }
   mode.fullScreen = Con::getBoolVariable("$pref::Video::fullScreen", true);
   return mode;
}

// Copies at most MaxTitleChars characters of a UTF-8 title, never cutting
// inside a character.
void cutTitle(const char* title, char (&out)[MaxTitleChars * 4 + 1])
{
   U32 length = 0, chars = 0;
   for (; title[length] && length < sizeof(out) - 1; ++length)
   {
      bool startsChar = (U8(title[length]) & 0xC0) != 0x80;
      if (startsChar && ++chars > MaxTitleChars)
         break;
   }
   while (length > 0 && length < sizeof(out) - 1 && (U8(title[length]) & 0xC0) == 0x80)
      --length; // the buffer ended inside a character
   std::memcpy(out, title, length);
   out[length] = 0;
}

void destroyWindow()
{
   if (!gSDLPlatform.window)
      return;
   SDL_DestroyWindow(gSDLPlatform.window);
   gSDLPlatform.window = nullptr;
   gSDLPlatform.windowActive = false;
}

void centreOfClient(S32* x, S32* y)
{
   SDL_GetWindowSize(gSDLPlatform.window, x, y);
   *x /= 2;
   *y /= 2;
}

// Puts a locked cursor at the centre. Under X11 the warp reaches the mouse
// state only when the server reports it; until then the state still shows
// the position (fromX, fromY) whose distance was just counted.
void warpLockedCursor(SDL_Window* window, S32 fromX, S32 fromY, S32 centreX, S32 centreY)
{
   SDL_WarpMouseInWindow(window, centreX, centreY);
   gSDLPlatform.warpPending = fromX != centreX || fromY != centreY;
   gSDLPlatform.countedPos[0] = fromX;
   gSDLPlatform.countedPos[1] = fromY;
}
} // namespace

// --- SDL video ---------------------------------------------------------------

bool SDLPlatform::startVideo(bool quiet)
{
   if (gSDLPlatform.videoStarted)
      return true;
   SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
   SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
   // The configured driver first; where no display answers, the headless
   // ones. With no display named and no driver asked for, SDL's own search
   // would only fail (noisily), so it is skipped.
   bool named = std::getenv("SDL_VIDEODRIVER") || std::getenv("DISPLAY") ||
                std::getenv("WAYLAND_DISPLAY");
   bool started = (named && startDriver(nullptr)) || startDriver("offscreen") ||
                  startDriver("dummy");
   if (!started && !quiet)
      Con::errorf("Platform::init - no video driver starts: %s", SDL_GetError());
   gSDLPlatform.videoStarted = started;
   return started;
}

void SDLPlatform::stopVideo()
{
   if (!gSDLPlatform.videoStarted)
      return;
   SDL_QuitSubSystem(SDL_INIT_VIDEO);
   gSDLPlatform.videoStarted = false;
}

bool SDLPlatform::isHeadless()
{
   const char* driver = gSDLPlatform.videoStarted ? SDL_GetCurrentVideoDriver() : nullptr;
   return !driver || !std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy");
}

// --- start-up, the pass, shutdown ----------------------------------------------

// The parts of SDL that may fork or load libraries start here, on the
// process's only thread, then fontconfig's worker; the GL driver's preload
// is planned, to run beside the game thread. While it runs, the dynamic
// loader's locks are held for as long as the driver takes to load, and
// loading a library or starting a thread waits: so everything that does
// either before the window goes first.
void Platform::startEarly()
{
   if (!SDLPlatform::startVideo(true))
      return; // init tries again and says why
   DInputManager::holdSubsystems();
   Platform::startFontconfigEarly();
   PlatformGL::planPreload();
}

void Platform::init()
{
   Con::printf("Initializing platform...");
   Con::setVariable("$platform", "windows"); // the scripts test for this value
   if (!WindowsConsole)
      WindowsConsole = new WinConsole();
   WinConsole::setTabCompleter([](char* line, U32 cursor, U32 maxLength, bool forward) {
      return U32(Con::tabComplete(line, S32(cursor), S32(maxLength), forward));
   });
   gSDLPlatform.modifierKeys = 0;
   for (bool& down : gSDLPlatform.mouseButtonDown)
      down = false;
   SDLPlatform::startVideo();
   gSDLPlatform.capsLockOn = gSDLPlatform.videoStarted && (SDL_GetModState() & KMOD_CAPS);
   readDesktop();
   Input::init();
   RedBook::init();
   // The input manager holds SDL's input subsystems itself now.
   DInputManager::releaseHeldSubsystems();
   GFXGLDevice::registerBackend();
   Con::printf("Creating GFXDevice...");
   gSDLPlatform.platformReady = true;
   Con::printf("Done");
}

void Platform::shutdown()
{
   gSDLPlatform.platformReady = false;
   PlatformGL::finishPreload();
   Input::destroy();
   lockMouse(false);
   delete WindowsConsole;
   WindowsConsole = nullptr;
   GFXDevice::destroyAll();
   destroyWindow();
   SDLPlatform::stopVideo();
   gSDLPlatform.cursorHidden = false;
}

void Platform::process()
{
   // The acquired mouse reports relative moves; its cursor stays centred.
   if (SDLInput::mouseAcquired())
      SDLPlatform::centreCursor();
   else
      SDLPlatform::cursorStep();
   if (WindowsConsole)
      WindowsConsole->process();
   postPendingQuit();
   if (SDLPlatform::pumpEvents() && Game)
      Game->postEvent(QuitEvent());
   Input::process();
   SDLPlatform::reapChildren();
   // A replayed journal runs as fast as it can; otherwise yield, or rest a
   // millisecond while there is no window to pump.
   if (!Game || !Game->isJournalReading())
      Platform::sleep(gSDLPlatform.window ? 0 : 1);
}

void Platform::postQuitMessage(U32)
{
   gSDLPlatform.quitRequested = true;
}

// --- the window ------------------------------------------------------------

namespace
{
// Lists the display adapters; the chosen one: the first when
// $pref::Video::displayDevice is "D3D", else the second where there is one.
const GFXDisplayAdapter* chooseAdapter(Vector<GFXDisplayAdapter>& adapters)
{
   GFXInit::enumerateAdapters();
   GFXInit::getAdapters(adapters);
   for (const GFXDisplayAdapter& adapter : adapters)
   {
      const char* kind = adapter.type == GFXAdapterDirect3D9 ? "Direct 3D device found"
                         : adapter.type == GFXAdapterOpenGL  ? "OpenGL device found"
                                                             : "Unknown device found";
      Con::printf("%s", kind);
      Con::printf(" ");
   }
   if (adapters.empty())
      return nullptr;
   const bool first = !std::strcmp(Con::getVariable("$pref::Video::displayDevice"), "D3D");
   return &adapters[first || adapters.size() == 1 ? 0 : 1];
}

GFXVideoMode deviceMode(const Platform::VideoMode& mode)
{
   GFXVideoMode out;
   out.width = S32(mode.width);
   out.height = S32(mode.height);
   out.bitDepth = mode.bitDepth;
   out.refreshRate = mode.refreshRate;
   out.fullScreen = mode.fullScreen;
   return out;
}
} // namespace

void Platform::initVideo(const char* title)
{
   Con::printf("Video Init:");
   Vector<GFXDisplayAdapter> adapters;
   const GFXDisplayAdapter* adapter = SDLPlatform::startVideo() ? chooseAdapter(adapters) : nullptr;
   if (!adapter)
   {
      Con::errorf("Could not find a display adapter");
      return;
   }
   // The devices of an earlier window go with it.
   GFXDevice::destroyAll();
   destroyWindow();
   GFXInit::createDevice(*adapter);
   gSDLPlatform.videoMode = preferredVideoMode();
   const VideoMode& mode = gSDLPlatform.videoMode;
   char cutText[MaxTitleChars * 4 + 1];
   cutTitle(title ? title : "", cutText);
   S32 place = mode.fullScreen ? 0 : S32(SDL_WINDOWPOS_CENTERED);
   U32 flags = SDL_WINDOW_SHOWN | (mode.fullScreen ? SDL_WINDOW_FULLSCREEN : 0);
   if (adapter->type == GFXAdapterOpenGL)
   {
      SDLPlatform::setGLWindowAttributes(true);
      flags |= SDL_WINDOW_OPENGL;
   }
   gSDLPlatform.window = SDL_CreateWindow(cutText, place, place, S32(mode.width),
                                          S32(mode.height), flags);
   if (!gSDLPlatform.window)
      Con::errorf("Platform::initVideo - could not create the window: %s", SDL_GetError());
   else
      SDLPlatform::setCursorHidden(true);
   for (U32 i = 0; i < GFXDevice::getDeviceCount(); ++i)
   {
      GFXDevice::setActive(S32(i));
      GFXDevice::getDevice(i)->init(deviceMode(mode));
   }
}

bool Platform::hasWindow()
{
   return gSDLPlatform.window != nullptr;
}

const Platform::VideoMode& Platform::getVideoMode()
{
   return gSDLPlatform.videoMode;
}

void Platform::setVideoMode(const VideoMode& mode)
{
   gSDLPlatform.videoMode = mode;
   if (!gSDLPlatform.window)
      return;
   if (mode.fullScreen)
   {
      SDL_DisplayMode display = {SDL_PIXELFORMAT_UNKNOWN, S32(mode.width), S32(mode.height),
                                 S32(mode.refreshRate), nullptr};
      SDL_SetWindowDisplayMode(gSDLPlatform.window, &display);
   }
   SDL_SetWindowFullscreen(gSDLPlatform.window, mode.fullScreen ? SDL_WINDOW_FULLSCREEN : 0);
   setWindowSize(mode.width, mode.height, mode.fullScreen);
}

void Platform::setWindowSize(U32 width, U32 height, bool fullScreen)
{
   if (!gSDLPlatform.window || width == 0 || height == 0)
      return;
   SDL_SetWindowSize(gSDLPlatform.window, S32(width), S32(height));
   S32 place = fullScreen ? 0 : S32(SDL_WINDOWPOS_CENTERED);
   SDL_SetWindowPosition(gSDLPlatform.window, place, place);
}

void Platform::minimizeWindow()
{
   if (gSDLPlatform.window)
      SDL_MinimizeWindow(gSDLPlatform.window);
}

bool Platform::isWindowMinimized()
{
   return gSDLPlatform.window && (SDL_GetWindowFlags(gSDLPlatform.window) & SDL_WINDOW_MINIMIZED);
}

void Platform::flashWindow(S32)
{
   // SDL cannot count flashes: the entry flashes until the window is focused.
   if (Platform::isWindowMinimized())
      SDL_FlashWindow(gSDLPlatform.window, SDL_FLASH_UNTIL_FOCUSED);
}

void Platform::stopWindowFlash()
{
   if (gSDLPlatform.window)
      SDL_FlashWindow(gSDLPlatform.window, SDL_FLASH_CANCEL);
}

const Platform::DesktopResolution& Platform::getDesktopResolution()
{
   return gSDLPlatform.desktop;
}

// --- the cursor ------------------------------------------------------------

void SDLPlatform::setCursorHidden(bool hidden)
{
   gSDLPlatform.cursorHidden = hidden;
   if (gSDLPlatform.videoStarted)
      SDL_ShowCursor(hidden ? SDL_DISABLE : SDL_ENABLE);
   if (Canvas)
      Canvas->mCursorHidden = hidden;
}

void Platform::lockMouse(bool locked)
{
   gSDLPlatform.mouseLocked = locked;
   gSDLPlatform.warpPending = false;
   SDL_Window* window = gSDLPlatform.window;
   if (!window)
      return;
   SDL_SetWindowGrab(window, SDL_FALSE);
   if (!gSDLPlatform.windowActive)
      return;
   if (!locked)
   {
      if (Canvas)
         SDL_WarpMouseInWindow(window, S32(Canvas->getCursorPos().x),
                               S32(Canvas->getCursorPos().y));
      return;
   }
   SDLPlatform::setCursorHidden(true);
   SDL_GetMouseState(&gSDLPlatform.lockedCursorPos[0], &gSDLPlatform.lockedCursorPos[1]);
   SDL_SetWindowGrab(window, SDL_TRUE);
   S32 x, y;
   centreOfClient(&x, &y);
   warpLockedCursor(window, gSDLPlatform.lockedCursorPos[0], gSDLPlatform.lockedCursorPos[1], x,
                    y);
}

bool Platform::isMouseLocked()
{
   return gSDLPlatform.mouseLocked;
}

void SDLPlatform::centreCursor()
{
   if (!gSDLPlatform.window)
      return;
   S32 x, y, centreX, centreY;
   SDL_GetMouseState(&x, &y);
   centreOfClient(&centreX, &centreY);
   if (x != centreX || y != centreY)
      SDL_WarpMouseInWindow(gSDLPlatform.window, centreX, centreY);
}

void SDLPlatform::cursorStep()
{
   if (!gSDLPlatform.window || !gSDLPlatform.windowActive)
      return;
   if (!gSDLPlatform.mouseLocked)
   {
      bool inside = SDL_GetMouseFocus() == gSDLPlatform.window;
      if (inside != gSDLPlatform.cursorHidden)
         setCursorHidden(inside);
      return;
   }
   S32 x, y, centreX, centreY;
   SDL_GetMouseState(&x, &y);
   centreOfClient(&centreX, &centreY);
   if (gSDLPlatform.warpPending && x == gSDLPlatform.countedPos[0] &&
       y == gSDLPlatform.countedPos[1])
      return; // the last warp has not arrived yet: nothing new moved
   gSDLPlatform.warpPending = false;
   if (x != centreX)
      postMouseAxis(SI_XAXIS, F32(x - centreX));
   if (y != centreY)
      postMouseAxis(SI_YAXIS, F32(y - centreY));
   if (x != centreX || y != centreY)
      warpLockedCursor(gSDLPlatform.window, x, y, centreX, centreY);
}

// --- the canvas --------------------------------------------------------------

bool createCanvas(const char* title)
{
   AssertISV(!Canvas, "cCreateCanvas: canvas has already been instantiated");
   if (Canvas)
      return true; // the assertion was answered with "go on": keep the one canvas
   Platform::initVideo(title);
   GuiCanvas* canvas = new GuiCanvas();
   canvas->mCursorHidden = gSDLPlatform.cursorHidden;
   if (!canvas->registerObject("Canvas"))
   {
      Con::errorf("createCanvas - the canvas could not be registered");
      delete canvas;
      return true;
   }
   Canvas = canvas;
   // The lighting kit's render-target formats, once the device exists.
   lxDRLSystem::selectFormats();
   return true;
}

// --- the text console ----------------------------------------------------------

void Platform::enableWinConsole(bool enable)
{
   if (WindowsConsole)
      WindowsConsole->enable(enable);
}
