// The input device manager over SDL2: the keyboard and the mouse, joysticks
// (SDL joysticks that are not game controllers) and up to four game pads
// (SDL game controllers, reported as "xinput" pads 0..3).
//
// `DInputManager` owns one `DInputDevice` per keyboard, mouse and joystick
// found when it is enabled, and four pad slots that game controllers fill as
// they are attached. Once per main-loop pass (Input::process) it polls the
// acquired joysticks and the pads and posts their changes as InputEvents to
// the game object. The keyboard and the mouse still arrive through the
// window's event pump; while their devices are acquired the pump reports them
// the way the devices would (no key repeats; the mouse only as relative X
// and Y axis moves, its buttons and its wheel, with the cursor kept in the
// window's centre). Main thread only.
#pragma once

#include "platform/event.h"
#include "platform/platformInput.h"

#include <SDL.h>

#include <string>
#include <vector>

class DInputDevice : public SimObject
{
public:
   typedef SimObject Parent;

   // type 1 mouse, 2 keyboard, 3 joystick; joystickIndex is SDL's device
   // index of a joystick (-1 for the others).
   DInputDevice(U8 type, U8 number, S32 joystickIndex);
   ~DInputDevice() override;

   bool create();
   bool acquire();
   bool unacquire();
   // Polls a joystick and posts its changes; false when nothing was read.
   virtual bool process();
   bool rumbleJoystick(F32 x, F32 y);

   U8 getType() const { return mDeviceType; }
   U8 getNumber() const { return mDeviceNumber; }
   const char* getDeviceName() const { return mName; }
   bool isAcquired() const { return mAcquired; }
   // "%d" axis count, then a tab and a letter (X Y Z R U V S) per axis.
   std::string getAxesString() const;

   // One object of the device: its event codes and, for axes, the range.
   struct Object
   {
      U16 objType;
      U16 objInst;
      S32 min;
      S32 max;
      S32 sdlIndex; // axis, button or hat number within SDL's joystick
   };

   // Hat value in hundredths of a degree clockwise from up (0xFFFF centred)
   // to direction: 0 up, 1 right, 2 down, 3 left, -1 centred. Each direction
   // covers the 90 degrees around it; exactly 45 degrees past one is the next.
   static S32 hatDirection(U32 raw);
   // The hat value of an SDL hat position.
   static U32 hatFromSDL(U8 position);

private:
   void buildObjects();
   void postEvent(const Object& object, U8 action, F32 value);
   void postHat(const Object& object, U32 raw, U32 previous);
   void postAxis(const Object& object, S32 raw);
   bool createEffect();

   U8 mDeviceType;
   U8 mDeviceNumber;
   S32 mJoystickIndex;
   char mName[32];
   bool mAcquired = false;
   bool mHasPrevious = false; // a previous poll's state is at hand
   SDL_Joystick* mJoystick = nullptr;
   SDL_Haptic* mHaptic = nullptr;
   S32 mEffect = -1;
   U32 mForceAxes = 0; // at most 2
   std::vector<Object> mObjects;
   std::vector<S32> mPrevious; // per object: the last polled raw value
};

class DInputManager : public InputManager
{
public:
   typedef InputManager Parent;
   static constexpr U32 MaxPads = 4;
   static constexpr U8 AnyNumber = 255;

   // One sample of a pad, in XInput's terms: y axes point up, triggers 0..255.
   struct PadState
   {
      U16 buttons = 0;
      U8 leftTrigger = 0;
      U8 rightTrigger = 0;
      S16 thumbLX = 0, thumbLY = 0, thumbRX = 0, thumbRY = 0;
      bool connected = false;
   };

   DInputManager();
   ~DInputManager() override;

   // Starts SDL's joystick, game-controller and haptic subsystems ahead of
   // any manager and holds them (they load libraries: the platform's early
   // start does this before other threads run); released once a manager
   // holds them itself, or when none could.
   static void holdSubsystems();
   static void releaseHeldSubsystems();

   bool enable() override;
   void disable() override;
   void process() override;
   bool onAdd() override;
   void onRemove() override;

   void enumerateDevices();
   bool activate(U8 type, U8 number);
   void deactivate(U8 type, U8 number);
   bool activateKeyboard();
   void deactivateKeyboard();
   bool activateMouse();
   void deactivateMouse();
   bool activateJoystick();
   void deactivateJoystick();
   bool activateXInput();
   void deactivateXInput();
   bool isKeyboardActive() const { return mKeyboardActive; }
   bool isMouseActive() const { return mMouseActive; }
   bool isJoystickActive() const { return mJoystickActive; }
   bool isXInputActive() const { return mXInputActive; }
   bool isXInputLoaded() const { return mXInputLoaded; }
   bool isJoystickDetected() const { return mJoysticksFound > 0; }
   void resetXInput() { mResendAll = true; }

   bool rumble(const char* device, F32 x, F32 y);
   std::string getJoystickAxesString(U32 number);
   bool isXInputConnected(S32 pad) const;
   S32 getXInputState(S32 pad, S32 property, bool current) const;

   // The active manager, or null.
   static DInputManager* get();
   // The device preferences ($pref::Input::...Enabled).
   static bool smKeyboardEnabled;
   static bool smMouseEnabled;
   static bool smJoystickEnabled;

private:
   struct Pad
   {
      SDL_GameController* controller = nullptr;
      SDL_JoystickID instance = -1;
      PadState previous;
      PadState current;
   };
   void processXInput();
   void attachPads();
   void readPad(Pad& pad);
   void postPad(U32 number, const Pad& pad);
   DInputDevice* findDevice(U8 type, U8 number);
   // Calls fn on every device of that type and number (AnyNumber: any).
   template <class Fn>
   void forMatching(U8 type, U8 number, Fn fn);
   void deleteDevices();

   bool mKeyboardActive = false;
   bool mMouseActive = false;
   bool mJoystickActive = false;
   bool mXInputActive = false;
   bool mXInputLoaded = false;
   bool mResendAll = false;
   bool mStickDeadZone = false;
   U32 mJoysticksFound = 0;
   Pad mPads[MaxPads];
};

// The window pump asks these while the manager's devices are acquired.
namespace SDLInput
{
bool keyboardAcquired();
bool mouseAcquired();
} // namespace SDLInput
