// The input script functions: device classes on and off, pad queries,
// rumble, DirectInput activation and the clipboard. Each needs an enabled
// manager and otherwise does nothing (false, "" or -1). Registered counts
// include the function name.
#include "console/consoleObject.h"
#include "console/consoleTypes.h"
#include "platform/platformInput.h"
#include "platformSDL/dInputManager.h"

#include <cstdio>
#include <cstdlib>
#include <strings.h>

namespace
{
// Each function asks again instead of keeping the pointer, because Input::init and Input::destroy
// delete the manager. One that exists but is not enabled counts as none.
DInputManager* manager()
{
   DInputManager* m = DInputManager::get();
   return m && m->isEnabled() ? m : nullptr;
}

// The pad property names in the order of their codes.
constexpr struct
{
   const char* name;
   S32 code;
} kPadProperties[] = {
   {"XI_THUMBLX", XI_THUMBLX},           {"XI_THUMBLY", XI_THUMBLY},
   {"XI_THUMBRX", XI_THUMBRX},           {"XI_THUMBRY", XI_THUMBRY},
   {"XI_LEFT_TRIGGER", XI_LEFT_TRIGGER}, {"XI_RIGHT_TRIGGER", XI_RIGHT_TRIGGER},
   {"XI_DPAD_UP", XI_DPAD_UP},           {"XI_DPAD_DOWN", XI_DPAD_DOWN},
   {"XI_DPAD_LEFT", XI_DPAD_LEFT},       {"XI_DPAD_RIGHT", XI_DPAD_RIGHT},
   {"XI_START", XI_START},               {"XI_BACK", XI_BACK},
   {"XI_LEFT_THUMB", XI_LEFT_THUMB},     {"XI_RIGHT_THUMB", XI_RIGHT_THUMB},
   {"XI_LEFT_SHOULDER", XI_LEFT_SHOULDER}, {"XI_RIGHT_SHOULDER", XI_RIGHT_SHOULDER},
   {"XI_A", XI_A},                       {"XI_B", XI_B},
   {"XI_X", XI_X},                       {"XI_Y", XI_Y},
};

// enableMouse / enableJoystick: sets the preference and, while input is
// active, replaces it by whether the class could be activated.
bool enableClass(bool& preference, bool active, bool (DInputManager::*activateClass)(),
                 const char* what)
{
   DInputManager* m = manager();
   if (!m)
      return false;
   // Both must hold to stop here: a class that is wanted but not running goes on and is activated
   // again.
   if (preference && active)
      return true;
   preference = true;
   // While input is inactive no device is touched, the preference stays true and the call reports
   // success; Input::activate reads the preference later. While input is active a failed
   // activation turns the preference back to false.
   if (Input::isActive())
      preference = (m->*activateClass)();
   if (preference)
      Con::printf("DirectInput %s enabled.", what);
   else
      Con::warnf("DirectInput %s failed to enable!", what);
   return preference;
}

// The preference decides, not the device: when it is already false nothing is deactivated or
// printed. Once cleared, it also keeps Input::activate from starting the class.
void disableClass(bool& preference, void (DInputManager::*deactivateClass)(), const char* what)
{
   DInputManager* m = manager();
   if (!m || !preference)
      return;
   (m->*deactivateClass)();
   preference = false;
   Con::printf("DirectInput %s disabled.", what);
}

void echoClass(const char* what, bool preference, bool active)
{
   // The words are put together from halves: preference true and active false print "- Mouse is
   // enabled and inactive."
   Con::printf("- %s is %sabled and %sactive.", what, preference ? "en" : "dis",
               active ? "" : "in");
}
} // namespace

// Goes straight to the manager, with no look at the keyboard preference or at whether input is
// active.
ConsoleFunction(activateKeyboard, bool, 1, 1, "")
{
   DInputManager* m = manager();
   return m && m->activateKeyboard();
}

// Leaves the preference alone. Input::deactivate notes whether the keyboard is active at that
// moment, and Input::activate brings it back only if it was.
ConsoleFunction(deactivateKeyboard, void, 1, 1, "")
{
   if (DInputManager* m = manager())
      m->deactivateKeyboard();
}

ConsoleFunction(enableMouse, bool, 1, 1, "")
{
   DInputManager* m = manager();
   // The arguments are evaluated before enableClass makes its own check, so a null manager has to
   // be caught here too.
   return enableClass(DInputManager::smMouseEnabled, m && m->isMouseActive(),
                      &DInputManager::activateMouse, "mouse");
}

ConsoleFunction(disableMouse, void, 1, 1, "")
{
   disableClass(DInputManager::smMouseEnabled, &DInputManager::deactivateMouse, "mouse");
}

ConsoleFunction(enableJoystick, bool, 1, 1, "")
{
   DInputManager* m = manager();
   return enableClass(DInputManager::smJoystickEnabled, m && m->isJoystickActive(),
                      &DInputManager::activateJoystick, "joystick");
}

ConsoleFunction(disableJoystick, void, 1, 1, "")
{
   disableClass(DInputManager::smJoystickEnabled, &DInputManager::deactivateJoystick, "joystick");
}

// Tells the preference, not whether a joystick is present or active.
ConsoleFunction(isJoystickEnabled, bool, 1, 1, "")
{
   return manager() && DInputManager::smJoystickEnabled;
}

ConsoleFunction(isJoystickDetected, bool, 1, 1, "")
{
   DInputManager* m = manager();
   return m && m->isJoystickDetected();
}

ConsoleFunction(getJoystickAxes, const char*, 2, 2, "")
{
   DInputManager* m = manager();
   if (!m)
      return "";
   std::string text = m->getJoystickAxesString(U32(std::strtoul(argv[1], nullptr, 10)));
   // The string ends with this function, so its text is copied to a console return buffer, with
   // one byte more for the terminator.
   char* out = Con::getReturnBuffer(U32(text.size() + 1));
   std::snprintf(out, text.size() + 1, "%s", text.c_str());
   return out;
}

ConsoleFunction(enableXInput, bool, 1, 1, "")
{
   DInputManager* m = manager();
   if (!m)
      return false;
   if (m->isXInputActive())
      return true;
   // While input is inactive nothing is activated, and the result only tells whether XInput is
   // loaded already.
   if (Input::isActive())
      m->activateXInput();
   if (m->isXInputLoaded())
      Con::printf("XInput enabled.");
   else
      Con::warnf("XInput failed to enable!");
   return m->isXInputLoaded();
}

ConsoleFunction(disableXInput, void, 1, 1, "")
{
   if (DInputManager* m = manager())
   {
      m->deactivateXInput();
      Con::printf("XInput disabled.");
   }
}

ConsoleFunction(resetXInput, void, 1, 1, "")
{
   if (DInputManager* m = manager())
      m->resetXInput();
}

ConsoleFunction(isXInputConnected, bool, 2, 2, "")
{
   DInputManager* m = manager();
   return m && m->isXInputConnected(std::atoi(argv[1]));
}

ConsoleFunction(getXInputState, S32, 3, 4, "")
{
   DInputManager* m = manager();
   if (!m)
      return -1;
   // The count includes the function name, so getXInputState(0, "xi_a", 1) has argc 4 and sets
   // current; without the last argument, or with a value other than 1, it is false.
   bool current = argc > 3 && std::atoi(argv[3]) == 1;
   for (const auto& property : kPadProperties)
      if (!strcasecmp(property.name, argv[2]))
         return m->getXInputState(std::atoi(argv[1]), property.code, current);
   // An unknown property name gives the same -1 as a missing manager.
   return -1;
}

ConsoleFunction(echoInputState, void, 1, 1, "")
{
   DInputManager* m = manager();
   if (!m)
   {
      Con::printf("DirectInput is not enabled.");
      return;
   }
   Con::printf("DirectInput is enabled %s.", Input::isActive() ? "and active" : "but inactive");
   echoClass("Keyboard", DInputManager::smKeyboardEnabled, m->isKeyboardActive());
   echoClass("Mouse", DInputManager::smMouseEnabled, m->isMouseActive());
   echoClass("Joystick", DInputManager::smJoystickEnabled, m->isJoystickActive());
}

ConsoleFunction(rumble, void, 4, 4, "")
{
   DInputManager* m = manager();
   if (!m)
   {
      Con::printf("DirectInput/XInput is not enabled.");
      return;
   }
   // The first argument is passed on as text; only the other two become numbers.
   m->rumble(argv[1], strToFloat(argv[2]), strToFloat(argv[3]));
}

// Input::activate does nothing more than clear the held modifier keys unless $enableDirectInput is
// set.
ConsoleFunction(activateDirectInput, void, 1, 1, "")
{
   Input::activate();
}

ConsoleFunction(deactivateDirectInput, void, 1, 1, "")
{
   Input::deactivate();
}

// Works without a manager but needs SDL's video; an empty clipboard and a failed read both give
// "".
ConsoleFunction(getClipboard, const char*, 1, 1, "")
{
   return Input::getClipboard();
}

ConsoleFunction(setClipboard, bool, 2, 2, "")
{
   return Input::setClipboard(argv[1]);
}
