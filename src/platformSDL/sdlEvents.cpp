// The message pump: SDL's queued events become the engine's events.
//
//   window close, Alt+F4     -> ConsoleEvent "quit();" (the scripts decide)
//   SDL_QUIT, postQuitMessage -> QuitEvent
//   focus gained / lost       -> activation: modifiers reset, held mouse
//                                buttons released, the mouse lock re-applied,
//                                the input devices activated or deactivated
//   mouse motion              -> MouseMoveEvent (client pixels) unless locked
//   mouse buttons             -> InputEvent button 0x100 left, 0x101 right, 0x102 middle
//   wheel                     -> InputEvent Z axis, 120 per notch; less than a notch is dropped
//   keys                      -> the keyboard step (sdlKeyboard.cpp), a press
//                                with the text input that follows it
//   text input                -> character events (sdlKeyboard.cpp)
//   keymap changed            -> the layout table is built again
//
// While the input manager's mouse is acquired the mouse reports as that
// device does instead: relative X and Y axis moves only (each pass puts the
// cursor back to the window's centre), buttons 0x100 left, 0x101 right,
// 0x102 middle, 0x103 and 0x104 the side buttons, and the wheel's every
// movement as a Z axis move of 120 per notch.
//
// Input arrives only while the platform is ready (between init and shutdown).
#include "platformSDL/sdlInternal.h"

#include "gfx/gfxDevice.h"

#include "console/console.h"
#include "platform/event.h"
#include "platform/gameInterface.h"
#include "platform/platformInput.h"
#include "platformSDL/dInputManager.h"

#include <cmath>
#include <cstdlib>

namespace
{
// One wheel notch, in the engine's wheel units.
constexpr S32 WheelNotch = 120;

void post(const Event& event)
{
   if (Game)
      Game->postEvent(event);
}

void postMouse(U16 objType, U16 objInst, U8 action, F32 value)
{
   SDLPlatform::postInput(MouseDeviceType, 0, objType, objInst, action, value,
                          gSDLPlatform.modifierKeys);
}

// Button index 0 left, 1 right, 2 middle, 3 and 4 the side buttons; other
// SDL buttons have none (-1).
S32 buttonIndex(U8 sdlButton)
{
   switch (sdlButton)
   {
   case SDL_BUTTON_LEFT: return 0;
   case SDL_BUTTON_RIGHT: return 1;
   case SDL_BUTTON_MIDDLE: return 2;
   case SDL_BUTTON_X1: return 3;
   case SDL_BUTTON_X2: return 4;
   default: return -1;
   }
}

void postButton(S32 index, bool make)
{
   postMouse(SI_BUTTON, U16(KEY_BUTTON0 + index), make ? SI_MAKE : SI_BREAK, make ? 1.0f : 0.0f);
}

// The window's own buttons are left, right and middle.
void mouseButtonStep(S32 index, bool make)
{
   if (index > 2)
      return;
   SDLPlatform::cursorStep();
   if (!gSDLPlatform.mouseLocked)
      SDL_CaptureMouse(make ? SDL_TRUE : SDL_FALSE); // keep the button's break
   gSDLPlatform.mouseButtonDown[index] = make;
   postButton(index, make);
}

// SDL counts the wheel in notches (fractions from fine-grained wheels). The
// window drops less than a notch; the acquired mouse reports every movement.
void wheelStep(const SDL_MouseWheelEvent& wheel)
{
   F32 notches = wheel.preciseY != 0.0f ? wheel.preciseY : F32(wheel.y);
   if (wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
      notches = -notches;
   S32 delta = S32(std::lround(notches * F32(WheelNotch)));
   bool device = SDLInput::mouseAcquired();
   if (device ? delta != 0 : std::abs(delta) >= WheelNotch)
      SDLPlatform::postMouseAxis(SI_ZAXIS, F32(delta));
}

void mouseMotion(const SDL_MouseMotionEvent& motion)
{
   if (SDLInput::mouseAcquired())
   {
      if (motion.xrel)
         SDLPlatform::postMouseAxis(SI_XAXIS, F32(motion.xrel));
      if (motion.yrel)
         SDLPlatform::postMouseAxis(SI_YAXIS, F32(motion.yrel));
      return;
   }
   if (gSDLPlatform.mouseLocked)
      return; // the cursor step reports locked movement
   MouseMoveEvent event;
   event.xPos = motion.x;
   event.yPos = motion.y;
   event.modifier = gSDLPlatform.modifierKeys;
   post(event);
}

void mouseButton(const SDL_MouseButtonEvent& button)
{
   S32 index = buttonIndex(button.button);
   bool make = button.type == SDL_MOUSEBUTTONDOWN;
   if (index < 0)
      return;
   if (SDLInput::mouseAcquired())
      postButton(index, make);
   else
      mouseButtonStep(index, make);
}

void windowEvent(const SDL_WindowEvent& window)
{
   if (!gSDLPlatform.window || window.windowID != SDL_GetWindowID(gSDLPlatform.window))
      return;
   switch (window.event)
   {
   case SDL_WINDOWEVENT_MOVED:
      if (Game)
         Game->refreshWindow();
      break;
   case SDL_WINDOWEVENT_FOCUS_GAINED: SDLPlatform::activate(true); break;
   case SDL_WINDOWEVENT_FOCUS_LOST: SDLPlatform::activate(false); break;
   case SDL_WINDOWEVENT_CLOSE: SDLPlatform::postConsoleQuit(); break;
   default: break;
   }
}

// The text SDL's text input queued right behind a key press, taken off the
// queue into text; null when the next event is anything else.
const char* takeTypedText(SDL_Event& text)
{
   if (SDL_PeepEvents(&text, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) != 1 ||
       text.type != SDL_TEXTINPUT)
      return nullptr;
   SDL_PeepEvents(&text, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
   return text.text.text;
}

void inputEvent(const SDL_Event& event)
{
   SDL_Event text;
   switch (event.type)
   {
   case SDL_MOUSEMOTION: mouseMotion(event.motion); break;
   case SDL_MOUSEBUTTONDOWN:
   case SDL_MOUSEBUTTONUP: mouseButton(event.button); break;
   case SDL_MOUSEWHEEL: wheelStep(event.wheel); break;
   case SDL_KEYDOWN: SDLPlatform::keyboardStep(event.key, takeTypedText(text)); break;
   case SDL_KEYUP: SDLPlatform::keyboardStep(event.key); break;
   case SDL_TEXTINPUT: SDLPlatform::textInputStep(event.text.text); break;
   default: break;
   }
}
} // namespace

bool SDLPlatform::pumpEvents()
{
   bool quit = gSDLPlatform.quitRequested;
   gSDLPlatform.quitRequested = false;
   if (!gSDLPlatform.videoStarted)
      return quit;
   SDL_Event event;
   while (!quit && SDL_PollEvent(&event))
   {
      if (event.type == SDL_QUIT)
         quit = true;
      else
         handleEvent(event);
   }
   return quit;
}

void SDLPlatform::handleEvent(const SDL_Event& event)
{
   if (event.type == SDL_WINDOWEVENT)
      windowEvent(event.window);
   else if (event.type == SDL_KEYMAPCHANGED)
      Input::buildLayoutTable(nullptr, nullptr); // the player switched layouts
   else if (gSDLPlatform.platformReady)
      inputEvent(event);
}

void SDLPlatform::postInput(U16 deviceType, U32 deviceInst, U16 objType, U16 objInst, U8 action,
                            F32 value, U8 modifier)
{
   InputEvent event;
   event.deviceType = deviceType;
   event.deviceInst = deviceInst;
   event.objType = objType;
   event.objInst = objInst;
   event.action = action;
   event.fValue = value;
   event.modifier = modifier;
   post(event);
}

void SDLPlatform::postMouseAxis(U16 objType, F32 value)
{
   postMouse(objType, 0, SI_MOVE, value);
}

void SDLPlatform::postConsoleQuit()
{
   ConsoleEvent event;
   event.setText("quit();");
   post(event);
}

void SDLPlatform::activate(bool active)
{
   gSDLPlatform.windowActive = active;
   if (active)
      Input::activate();
   else
      Input::deactivate();
   if (active)
   {
      if (Game)
         Game->refreshWindow();
      gSDLPlatform.modifierKeys = 0; // keys let go elsewhere left no break here
      if (SDL_GetWindowFlags(gSDLPlatform.window) & SDL_WINDOW_MINIMIZED)
      {
         SDL_RestoreWindow(gSDLPlatform.window);
         Platform::setWindowSize(gSDLPlatform.videoMode.width, gSDLPlatform.videoMode.height,
                                 gSDLPlatform.videoMode.fullScreen);
         if (GFXDevice* device = GFXDevice::getActive())
            device->setVideoMode(device->getCurrentVideoMode());
         else
            Platform::setVideoMode(gSDLPlatform.videoMode);
      }
   }
   else
   {
      for (S32 i = 0; i < 3; ++i)
         if (gSDLPlatform.mouseButtonDown[i])
         {
            gSDLPlatform.mouseButtonDown[i] = false;
            postButton(i, false);
         }
   }
   Platform::lockMouse(gSDLPlatform.mouseLocked);
}

void SDLPlatform::toggleFullScreen()
{
   bool fullScreen = !gSDLPlatform.videoMode.fullScreen;
   if (GFXDevice* device = GFXDevice::getActive())
   {
      // The device switches the window with its mode.
      GFXVideoMode mode = device->getCurrentVideoMode();
      mode.fullScreen = fullScreen = !mode.fullScreen;
      device->setVideoMode(mode);
   }
   else
   {
      Platform::VideoMode mode = gSDLPlatform.videoMode;
      mode.fullScreen = fullScreen;
      Platform::setVideoMode(mode);
   }
   Con::setBoolVariable("$pref::Video::fullscreen", fullScreen);
}
