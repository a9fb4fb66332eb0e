// The device manager: start-up of SDL's joystick, game controller and haptic
// subsystems, the devices found then, the pad slots, activation by device
// class and the per-pass step.
//
// Game controllers are the pads (at most four, in the order SDL lists them;
// a slot freed by a detached controller is taken by the next one attached);
// every other joystick is a "joystick" device. The pads are read as XInput
// would report them: y axes point up, triggers 0..255, buttons as the bits
// 0x1 up, 0x2 down, 0x4 left, 0x8 right, 0x10 start, 0x20 back, 0x40 left
// stick, 0x80 right stick, 0x100 left shoulder, 0x200 right shoulder,
// 0x1000 A, 0x2000 B, 0x4000 X, 0x8000 Y.
#include "platformSDL/dInputManager.h"

#include "console/console.h"
#include "platform/gameInterface.h"
#include "platformSDL/sdlInternal.h"
#include "sim/actionMap.h"

#include <cmath>

// These switches are read only inside activateKeyboard, activateMouse and activateJoystick.
// Clearing one blocks a later activation but does not release a device that is already acquired.
bool DInputManager::smKeyboardEnabled = true;
bool DInputManager::smMouseEnabled = false;
bool DInputManager::smJoystickEnabled = false;

namespace
{
// Set by enable; the manager enabled last is the one that get and the SDLInput queries see.
DInputManager* gManager = nullptr;

// Sticks whose two axes both lie strictly inside this read as centred.
constexpr F32 StickDeadZone = 7864.0796f; // 0.24 of full scale

struct PadButton
{
   SDL_GameControllerButton sdl;
   U16 mask;
   U16 code;
};
// One row ties SDL's button to its bit in PadState::buttons and to the code posted for it.
// readPad, postPad and getXInputState all walk this table, so a button added here reaches all
// three.
constexpr PadButton kPadButtons[] = {
   {SDL_CONTROLLER_BUTTON_DPAD_UP, 0x1, XI_DPAD_UP},
   {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 0x2, XI_DPAD_DOWN},
   {SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0x4, XI_DPAD_LEFT},
   {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 0x8, XI_DPAD_RIGHT},
   {SDL_CONTROLLER_BUTTON_START, 0x10, XI_START},
   {SDL_CONTROLLER_BUTTON_BACK, 0x20, XI_BACK},
   {SDL_CONTROLLER_BUTTON_LEFTSTICK, 0x40, XI_LEFT_THUMB},
   {SDL_CONTROLLER_BUTTON_RIGHTSTICK, 0x80, XI_RIGHT_THUMB},
   {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 0x100, XI_LEFT_SHOULDER},
   {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 0x200, XI_RIGHT_SHOULDER},
   {SDL_CONTROLLER_BUTTON_A, 0x1000, XI_A},
   {SDL_CONTROLLER_BUTTON_B, 0x2000, XI_B},
   {SDL_CONTROLLER_BUTTON_X, 0x4000, XI_X},
   {SDL_CONTROLLER_BUTTON_Y, 0x8000, XI_Y},
};

constexpr U32 InitFlags = SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER;
// The subsystems holdSubsystems started and holds.
U32 gHeldSubsystems = 0;

void postPadEvent(U32 pad, U16 code, U8 action, F32 value)
{
   // The code goes out as both object type and object instance, and pad events carry no modifier
   // keys.
   SDLPlatform::postInput(GamepadDeviceType, pad, code, code, action, value, 0);
}

S16 flipAxis(Sint16 value)
{
   // Negating -32768 gives 32768, which does not fit an S16, so that one value becomes 32767.
   return value == -32768 ? S16(32767) : S16(-value);
}

U8 triggerValue(Sint16 value)
{
   // Scales 0..32767 to 0..255, rounding to nearest by adding half the divisor: 64 gives 0, 65
   // gives 1, 16384 gives 128 and 32767 gives 255. Negative readings count as released.
   return value <= 0 ? 0 : U8((S32(value) * 255 + 16383) / 32767);
}

void applyStickDeadZone(S16& x, S16& y)
{
   // Both axes must be inside the zone: (7000, 500) becomes (0, 0), while (20000, 500) keeps its
   // small y, so a pushed stick is not snapped to an axis.
   if (std::fabs(F32(x)) < StickDeadZone && std::fabs(F32(y)) < StickDeadZone)
      x = y = 0;
}
} // namespace

DInputManager::DInputManager() = default;

DInputManager::~DInputManager()
{
   disable();
}

DInputManager* DInputManager::get()
{
   return gManager;
}

bool DInputManager::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // The result is ignored, so adding the manager succeeds even when no device could be acquired.
   // This goes straight to the devices: the smXxxEnabled switches are not consulted and the
   // mXxxActive flags do not change.
   activate(AnyNumber, AnyNumber);
   return true;
}

void DInputManager::onRemove()
{
   deactivate(AnyNumber, AnyNumber);
   Parent::onRemove();
}

// --- enable, disable, devices ----------------------------------------------------------

void DInputManager::holdSubsystems()
{
   // Any subsystem already held ends the call, so the holds are not taken twice. If both starts
   // failed the value is still 0 and a later call tries again.
   if (gHeldSubsystems)
      return;
   if (SDL_InitSubSystem(InitFlags) == 0)
      gHeldSubsystems |= InitFlags;
   if (SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0)
      gHeldSubsystems |= SDL_INIT_HAPTIC;
}

// SDL counts the starts of each subsystem, so giving back these holds leaves the subsystems
// running for a manager that has started them itself. Only what was really started is given back,
// and zeroing the flags makes a second call do nothing.
void DInputManager::releaseHeldSubsystems()
{
   if (gHeldSubsystems & SDL_INIT_HAPTIC)
      SDL_QuitSubSystem(SDL_INIT_HAPTIC);
   if (gHeldSubsystems & InitFlags)
      SDL_QuitSubSystem(InitFlags);
   gHeldSubsystems = 0;
}

bool DInputManager::enable()
{
   // Enabling again starts from nothing: old devices, pads and subsystem holds go first. On a
   // manager that is not enabled this returns at once.
   disable();
   if (SDL_InitSubSystem(InitFlags) != 0)
   {
      disable();
      return false;
   }
   // The manager polls; SDL's joystick events would only pile up unread.
   SDL_JoystickEventState(SDL_IGNORE);
   SDL_InitSubSystem(SDL_INIT_HAPTIC); // optional: joysticks without it do not rumble
   SDL_GameControllerEventState(SDL_IGNORE);
   // With mResendAll set, the first pad pass reports all four slots, the empty ones included.
   mXInputLoaded = mResendAll = mStickDeadZone = true;
   enumerateDevices();
   mEnabled = true;
   gManager = this;
   return true;
}

// Undoes enable in reverse: devices and controllers are closed while their SDL subsystems still
// run, since quitting those would invalidate the handles. Does nothing unless enabled, so the
// destructor may call it at any time.
void DInputManager::disable()
{
   if (!mEnabled)
      return;
   deactivate(AnyNumber, AnyNumber);
   deleteDevices();
   for (Pad& pad : mPads)
   {
      if (pad.controller)
         SDL_GameControllerClose(pad.controller);
      pad = Pad();
   }
   if (SDL_WasInit(SDL_INIT_HAPTIC))
      SDL_QuitSubSystem(SDL_INIT_HAPTIC);
   // mEnabled is set only after InitFlags started, so this quit always matches a start made by
   // enable.
   SDL_QuitSubSystem(InitFlags);
   mXInputLoaded = false;
   mResendAll = true;
   mKeyboardActive = mMouseActive = mJoystickActive = mXInputActive = false;
   mEnabled = false;
   // Another manager may have been enabled since; its pointer must survive.
   if (gManager == this)
      gManager = nullptr;
}

void DInputManager::deleteDevices()
{
   // The set shrinks in the loop, so the last device is fetched afresh each time, and it leaves
   // the set before it is deleted.
   while (!empty())
   {
      SimObject* device = last();
      removeObject(device);
      delete device;
   }
}

// Keyboard, then mouse, then every joystick that is not a game controller.
void DInputManager::enumerateDevices()
{
   mJoysticksFound = 0;
   SDL_JoystickUpdate();
   U8 joysticks = 0;
   auto add = [this](DInputDevice* device) {
      // The device joins the set before create runs, so a failed create has to take it out again
      // before deleting it.
      addObject(device);
      if (!device->create())
      {
         removeObject(device);
         delete device;
      }
   };
   add(new DInputDevice(KeyboardDeviceType, 0, -1));
   add(new DInputDevice(MouseDeviceType, 0, -1));
   for (S32 i = 0, n = SDL_NumJoysticks(); i < n; ++i)
      if (!SDL_IsGameController(i))
      {
         ++mJoysticksFound; // counted even when it cannot be opened
         // Joystick numbers skip game controllers, while i stays SDL's own index: for pad, stick,
         // pad, stick the sticks get numbers 0 and 1 with indexes 1 and 3. A stick that fails to
         // open still uses up its number.
         add(new DInputDevice(JoystickDeviceType, joysticks++, i));
      }
}

// --- devices by type and number, activation -------------------------------------------

template <class Fn>
void DInputManager::forMatching(U8 type, U8 number, Fn fn)
{
   for (SimObject* object : *this)
   {
      // The cast is unchecked: nothing but DInputDevice objects may be put in this set. As the set
      // itself is being walked, fn must not add or remove devices.
      DInputDevice* device = static_cast<DInputDevice*>(object);
      if ((type == AnyNumber || device->getType() == type) &&
          (number == AnyNumber || device->getNumber() == number))
         fn(device);
   }
}

DInputDevice* DInputManager::findDevice(U8 type, U8 number)
{
   DInputDevice* found = nullptr;
   // Keeps the first match in set order; later matches are ignored.
   forMatching(type, number, [&found](DInputDevice* device) { found = found ? found : device; });
   return found;
}

bool DInputManager::activate(U8 type, U8 number)
{
   // Pads have no DInputDevice to acquire; mXInputActive alone decides whether they are polled.
   if (type == GamepadDeviceType)
      return true;
   bool any = false;
   // acquire stands left of the || so that it runs for each match; the other way round, the first
   // success would skip the rest.
   forMatching(type, number, [&any](DInputDevice* device) { any = device->acquire() || any; });
   return any;
}

void DInputManager::deactivate(U8 type, U8 number)
{
   if (type != GamepadDeviceType)
      forMatching(type, number, [](DInputDevice* device) { device->unacquire(); });
}

// When a condition fails, the flag is left alone and returned as it was, so the result tells
// whether the keyboard is active, not whether this call activated it. The mouse, joystick and pad
// versions work the same way.
bool DInputManager::activateKeyboard()
{
   if (mEnabled && Input::isActive() && smKeyboardEnabled)
      mKeyboardActive = activate(KeyboardDeviceType, 0);
   return mKeyboardActive;
}

void DInputManager::deactivateKeyboard()
{
   if (mEnabled && mKeyboardActive)
      deactivate(KeyboardDeviceType, AnyNumber), mKeyboardActive = false;
}

bool DInputManager::activateMouse()
{
   if (mEnabled && Input::isActive() && smMouseEnabled)
      mMouseActive = activate(MouseDeviceType, AnyNumber);
   return mMouseActive;
}

void DInputManager::deactivateMouse()
{
   if (mEnabled && mMouseActive)
      deactivate(MouseDeviceType, AnyNumber), mMouseActive = false;
}

bool DInputManager::activateJoystick()
{
   if (mEnabled && Input::isActive() && smJoystickEnabled)
      mJoystickActive = activate(JoystickDeviceType, AnyNumber);
   return mJoystickActive;
}

void DInputManager::deactivateJoystick()
{
   if (mEnabled && mJoystickActive)
      deactivate(JoystickDeviceType, AnyNumber), mJoystickActive = false;
}

bool DInputManager::activateXInput()
{
   if (mEnabled && Input::isActive())
      mXInputActive = activate(GamepadDeviceType, AnyNumber);
   return mXInputActive;
}

// Only the polling stops. Controllers stay open and the last samples stay in mPads, so the pad
// queries keep answering from them.
void DInputManager::deactivateXInput()
{
   if (mEnabled && mXInputActive)
      mXInputActive = false;
}

// --- the pass -------------------------------------------------------------------------

void DInputManager::process()
{
   // With SDL's joystick events ignored, the state must be refreshed by hand before anything is
   // read. One call serves both the pads and the joysticks.
   SDL_JoystickUpdate();
   if (mXInputActive)
      processXInput();
   for (SimObject* object : *this)
      static_cast<DInputDevice*>(object)->process();
}

// Detached controllers free their slot; attached ones fill the free slots.
void DInputManager::attachPads()
{
   for (Pad& pad : mPads)
      if (pad.controller && !SDL_GameControllerGetAttached(pad.controller))
      {
         // The samples are left in place on purpose: readPad moves the connected one to previous,
         // and postPad then sees the change and reports the disconnection.
         SDL_GameControllerClose(pad.controller);
         pad.controller = nullptr;
         pad.instance = -1;
      }
   for (S32 i = 0, n = SDL_NumJoysticks(); i < n; ++i)
   {
      if (!SDL_IsGameController(i))
         continue;
      // Device indexes shift as devices come and go; the instance id stays with a device while it
      // is attached, so slots are matched by id.
      SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
      Pad* free = nullptr;
      bool known = false;
      for (Pad& pad : mPads)
      {
         known = known || (pad.controller && pad.instance == id);
         // The lowest free slot wins: with slots 0 to 2 taken, losing the pad in slot 1 gives the
         // next new controller slot 1, not 3.
         if (!pad.controller && !free)
            free = &pad;
      }
      // A failed open leaves the slot empty and is tried again next pass. A fifth controller finds
      // no free slot and waits until one is freed.
      if (!known && free && (free->controller = SDL_GameControllerOpen(i)))
         free->instance = id;
   }
}

void DInputManager::readPad(Pad& pad)
{
   // Must come before the reset below, because s refers to pad.current. An empty slot then reads
   // as all zeros and not connected.
   pad.previous = pad.current;
   PadState& s = pad.current;
   s = PadState();
   s.connected = pad.controller != nullptr;
   if (!s.connected)
      return;
   SDL_GameController* c = pad.controller;
   for (const PadButton& button : kPadButtons)
      if (SDL_GameControllerGetButton(c, button.sdl))
         s.buttons |= button.mask;
   s.leftTrigger = triggerValue(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
   s.rightTrigger = triggerValue(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
   s.thumbLX = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
   s.thumbLY = flipAxis(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY));
   s.thumbRX = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTX);
   s.thumbRY = flipAxis(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTY));
   // Applied before postPad compares samples, so drift around the centre produces no events.
   if (mStickDeadZone)
   {
      applyStickDeadZone(s.thumbLX, s.thumbLY);
      applyStickDeadZone(s.thumbRX, s.thumbRY);
   }
}

// Posts what changed; everything when resending or just connected.
void DInputManager::postPad(U32 number, const Pad& pad)
{
   const PadState& now = pad.current;
   const PadState& was = pad.previous;
   bool connectChanged = now.connected != was.connected;
   // A slot that has just emptied posts this break alone; a slot just filled goes on to post its
   // whole state.
   if (mResendAll || connectChanged)
      postPadEvent(number, XI_CONNECT, now.connected ? SI_MAKE : SI_BREAK, 0.0f);
   if (!now.connected)
      return;
   bool all = mResendAll || connectChanged;
   auto stick = [&](U16 code, S16 value, S16 old) {
      // Dividing by 32768 keeps the value within -1 to just under 1: 16384 gives 0.5.
      if (all || value != old)
         postPadEvent(number, code, SI_MOVE, F32(value) / 32768.0f);
   };
   stick(XI_THUMBLX, now.thumbLX, was.thumbLX);
   stick(XI_THUMBLY, now.thumbLY, was.thumbLY);
   stick(XI_THUMBRX, now.thumbRX, was.thumbRX);
   stick(XI_THUMBRY, now.thumbRY, was.thumbRY);
   if (all || now.leftTrigger != was.leftTrigger)
      postPadEvent(number, XI_LEFT_TRIGGER, SI_MOVE, F32(now.leftTrigger) / 255.0f);
   if (all || now.rightTrigger != was.rightTrigger)
      postPadEvent(number, XI_RIGHT_TRIGGER, SI_MOVE, F32(now.rightTrigger) / 255.0f);
   // A button's make carries the value 0, as its break does.
   for (const PadButton& button : kPadButtons)
   {
      bool down = (now.buttons & button.mask) != 0;
      if (all || down != ((was.buttons & button.mask) != 0))
         postPadEvent(number, button.code, down ? SI_MAKE : SI_BREAK, 0.0f);
   }
}

void DInputManager::processXInput()
{
   // Slots are settled first, then each pad is read and posted, so a controller attached since the
   // last pass is reported in this one.
   attachPads();
   for (U32 i = 0; i < MaxPads; ++i)
   {
      readPad(mPads[i]);
      postPad(i, mPads[i]);
   }
   // Cleared only after the loop, so that a requested resend covers every slot.
   mResendAll = false;
}

// --- rumble and queries ---------------------------------------------------------------

bool DInputManager::rumble(const char* device, F32 x, F32 y)
{
   U32 type = 0, number = 0;
   if (!ActionMap::getDeviceTypeAndInstance(device, type, number))
   {
      Con::printf("DInputManager::rumble: unknown device: %s", device);
      return false;
   }
   // Clamped first because the pad strengths are converted to Uint16, which cannot hold a negative
   // value or one above 65535.
   x = x < 0.0f ? 0.0f : x > 1.0f ? 1.0f : x;
   y = y < 0.0f ? 0.0f : y > 1.0f ? 1.0f : y;
   if (type == GamepadDeviceType)
   {
      SDL_GameController* pad = number < MaxPads ? mPads[number].controller : nullptr;
      if (pad) // SDL ends a rumble after at most about 65 seconds
         SDL_GameControllerRumble(pad, Uint16(x * 65535.0f), Uint16(y * 65535.0f), 0xFFFFFFFFu);
      // True for any pad name that parses, even when its slot is empty.
      return true;
   }
   if (type == JoystickDeviceType)
   {
      // The number is checked before it is narrowed to U8: 256 would turn into joystick 0, and 255
      // would match any joystick.
      DInputDevice* joystick = number < AnyNumber ? findDevice(JoystickDeviceType, U8(number)) : nullptr;
      if (joystick)
         return joystick->rumbleJoystick(x, y);
      Con::errorf("DInputManager::rumbleJoystick - Couldn't find device to rumble! This should "
                  "never happen!\n");
      return false;
   }
   Con::printf("DInputManager::rumble - only supports joystick and xinput devices");
   return false;
}

std::string DInputManager::getJoystickAxesString(U32 number)
{
   DInputDevice* joystick = number < AnyNumber ? findDevice(JoystickDeviceType, U8(number)) : nullptr;
   return joystick ? joystick->getAxesString() : std::string();
}

bool DInputManager::isXInputConnected(S32 pad) const
{
   // Answers from the last sample taken by processXInput, so it is false until a first pass has
   // run.
   return pad >= 0 && pad < S32(MaxPads) && mPads[pad].current.connected;
}

// property is one of the XI_ codes. Sticks and triggers return the stored integers, not the scaled
// event values, and buttons return 1 or 0. -1 means a bad pad or property, though a stick axis can
// also truly read -1.
S32 DInputManager::getXInputState(S32 pad, S32 property, bool current) const
{
   if (pad < 0 || pad >= S32(MaxPads))
      return -1;
   const PadState& s = current ? mPads[pad].current : mPads[pad].previous;
   switch (property)
   {
   case XI_THUMBLX: return s.thumbLX;
   case XI_THUMBLY: return s.thumbLY;
   case XI_THUMBRX: return s.thumbRX;
   case XI_THUMBRY: return s.thumbRY;
   case XI_LEFT_TRIGGER: return s.leftTrigger;
   case XI_RIGHT_TRIGGER: return s.rightTrigger;
   default: break;
   }
   for (const PadButton& button : kPadButtons)
      if (button.code == property)
         return (s.buttons & button.mask) ? 1 : 0;
   return -1;
}

// --- what the window pump asks --------------------------------------------------------------

bool SDLInput::keyboardAcquired()
{
   // Input::isActive is asked as well, because the manager's own flag may still be set while input
   // is inactive.
   return gManager && Input::isActive() && gManager->isKeyboardActive();
}

bool SDLInput::mouseAcquired()
{
   return gManager && Input::isActive() && gManager->isMouseActive();
}
