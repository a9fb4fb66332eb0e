// One input device: the keyboard or the mouse (whose events come through the
// window's pump; the device only records that it is acquired) or an SDL
// joystick, polled once per pass.
//
// A joystick's objects, in SDL's order: its axes (X, Y, Z, RX, RY, RZ, then
// sliders, each kind numbered from 0), its buttons (0x100 + n) and its hats
// (the first with the codes 516..521, later ones 530..535). Axes post a move
// on every poll, (2 raw - min - max) / (max - min) over SDL's -32768..32767;
// buttons and hats post when they change from the previous poll.
#include "platformSDL/dInputManager.h"

#include "console/console.h"
#include "platformSDL/sdlInternal.h"

#include <cmath>
#include <cstdio>

namespace
{
// Lies outside the hat angles 0 to 31500, so it cannot be mistaken for a position.
constexpr U32 HatCentred = 0xFFFF;
// Indexed by SDL's axis number, so the order decides which kind each axis becomes; axes past the
// end become sliders.
constexpr U16 kAxisKinds[] = {SI_XAXIS, SI_YAXIS, SI_ZAXIS, SI_RXAXIS, SI_RYAXIS, SI_RZAXIS};
constexpr S32 NoRange = 0; // min == max: the axis has no range

const char* typeName(U8 type)
{
   switch (type)
   {
   case MouseDeviceType: return "mouse";
   case KeyboardDeviceType: return "keyboard";
   case JoystickDeviceType: return "joystick";
   default: return "unknown";
   }
}
} // namespace

DInputDevice::DInputDevice(U8 type, U8 number, S32 joystickIndex)
   : mDeviceType(type), mDeviceNumber(number), mJoystickIndex(joystickIndex)
{
   std::snprintf(mName, sizeof(mName), "%s%d", typeName(type), number);
}

DInputDevice::~DInputDevice()
{
   // Must come before the joystick is closed, since the release is refused once a joystick device
   // has no handle. The haptic device was opened from the joystick, so it is closed first too, and
   // its effect goes with it.
   unacquire();
   if (mHaptic)
      SDL_HapticClose(mHaptic);
   mForceAxes = 0;
   if (mJoystick)
      SDL_JoystickClose(mJoystick);
}

bool DInputDevice::create()
{
   // Keyboard and mouse open nothing here: they keep a null joystick handle and an empty object
   // list, and creation succeeds.
   if (mDeviceType == JoystickDeviceType)
   {
      mJoystick = SDL_JoystickOpen(mJoystickIndex);
      if (!mJoystick)
      {
         Con::printf("  CreateDevice failed for the %s input device!", mName);
         return false;
      }
      buildObjects();
   }
   Con::printf("   %s input device created.", mName);
   return true;
}

void DInputDevice::buildObjects()
{
   S32 axes = SDL_JoystickNumAxes(mJoystick);
   for (S32 i = 0; i < axes; ++i)
   {
      // With eight axes, indices 0 to 5 take the named kinds at instance 0, and indices 6 and 7
      // become sliders 0 and 1.
      bool slider = i >= S32(std::size(kAxisKinds));
      U16 type = slider ? U16(SI_SLIDER) : kAxisKinds[i];
      U16 inst = slider ? U16(i - S32(std::size(kAxisKinds))) : 0;
      mObjects.push_back({type, inst, -32768, 32767, i});
   }
   for (S32 i = 0, n = SDL_JoystickNumButtons(mJoystick); i < n; ++i)
      mObjects.push_back({SI_BUTTON, U16(KEY_BUTTON0 + i), NoRange, NoRange, i});
   for (S32 i = 0, n = SDL_JoystickNumHats(mJoystick); i < n; ++i)
      mObjects.push_back({SI_POV, U16(i), NoRange, NoRange, i});
   // Runs parallel to mObjects, index for index, so the two must change together. The zeros are
   // placeholders that are not compared until a poll has filled them in.
   mPrevious.assign(mObjects.size(), 0);
   mHasPrevious = false;
}

bool DInputDevice::acquire()
{
   if (mDeviceType == JoystickDeviceType && !mJoystick)
      return false;
   if (mAcquired)
      return true;
   mAcquired = true;
   mHasPrevious = false; // the first poll after acquiring only reads
   Con::printf("%s input device acquired.", mName);
   return true;
}

bool DInputDevice::unacquire()
{
   // A joystick that was never opened cannot change state; releasing a device that is already
   // released counts as success.
   if (mDeviceType == JoystickDeviceType && !mJoystick)
      return false;
   if (!mAcquired)
      return true;
   mAcquired = false;
   Con::printf("%s input device unacquired.", mName);
   return true;
}

// --- polling -----------------------------------------------------------------------

S32 DInputDevice::hatDirection(U32 raw)
{
   // Has to be tested before the arithmetic, which would turn 65535 into 3, a left press.
   if ((raw & 0xFFFF) == HatCentred)
      return -1;
   // Quarter turns clockwise from up: 0 up, 1 right, 2 down, 3 left. A diagonal goes to its
   // clockwise neighbour: 4500 gives 36000 / 9000 + 1 = 5, so 1 (right), and 31500 gives 8, so 0
   // (up).
   return S32(((raw & 0xFFFF) + 31500) / 9000 + 1) % 4;
}

// Angles are hundredths of a degree clockwise from up. The centred position, and any combination
// not listed, reads as centred.
U32 DInputDevice::hatFromSDL(U8 position)
{
   switch (position)
   {
   case SDL_HAT_UP: return 0;
   case SDL_HAT_RIGHTUP: return 4500;
   case SDL_HAT_RIGHT: return 9000;
   case SDL_HAT_RIGHTDOWN: return 13500;
   case SDL_HAT_DOWN: return 18000;
   case SDL_HAT_LEFTDOWN: return 22500;
   case SDL_HAT_LEFT: return 27000;
   case SDL_HAT_LEFTUP: return 31500;
   default: return HatCentred;
   }
}

bool DInputDevice::process()
{
   // Keyboard and mouse have no joystick handle, so polling them ends here with false.
   if (!mAcquired || !mJoystick)
      return false;
   if (!SDL_JoystickGetAttached(mJoystick))
      return false;
   for (size_t i = 0; i < mObjects.size(); ++i)
   {
      const Object& object = mObjects[i];
      S32 raw = 0;
      if (object.objType == SI_BUTTON)
         raw = SDL_JoystickGetButton(mJoystick, object.sdlIndex) ? 0x80 : 0;
      else if (object.objType == SI_POV)
         raw = S32(hatFromSDL(SDL_JoystickGetHat(mJoystick, object.sdlIndex)));
      else
         raw = SDL_JoystickGetAxis(mJoystick, object.sdlIndex);

      // Buttons and hats need an earlier reading to compare with, so one already held at the first
      // poll posts no make. Axes need none and post from that poll on.
      if (object.objType == SI_BUTTON && mHasPrevious && raw != mPrevious[i])
         postEvent(object, raw ? SI_MAKE : SI_BREAK, raw ? 1.0f : 0.0f);
      else if (object.objType == SI_POV && mHasPrevious && raw != mPrevious[i])
         postHat(object, U32(raw), U32(mPrevious[i]));
      else if (object.objType != SI_BUTTON && object.objType != SI_POV)
         postAxis(object, raw);
      // Stored only after posting, because postHat needs the old position to break the old
      // direction.
      mPrevious[i] = raw;
   }
   mHasPrevious = true;
   return true;
}

void DInputDevice::postEvent(const Object& object, U8 action, F32 value)
{
   SDLPlatform::postInput(mDeviceType, mDeviceNumber, object.objType, object.objInst, action,
                          value, gSDLPlatform.modifierKeys);
}

void DInputDevice::postAxis(const Object& object, S32 raw)
{
   F32 value = F32(raw);
   // Equal bounds would divide by zero, so such an object passes its raw value through. For a real
   // axis -32768 gives -1 and 32767 gives 1, while raw 0 gives 1/65535, not exactly zero.
   if (object.max != object.min)
      value = F32(2.0 * raw - object.min - object.max) / F32(object.max - object.min);
   postEvent(object, SI_MOVE, value);
}

// x then y moves, then the break of the old direction and the make of the new.
void DInputDevice::postHat(const Object& object, U32 raw, U32 previous)
{
   // The second hat and any after it share one set of codes.
   U16 base = object.objInst == 0 ? U16(SI_XPOV) : U16(SI_XPOV2);
   F32 x = 0.5f, y = 0.5f;
   if ((raw & 0xFFFF) != HatCentred)
   {
      // Maps the angle onto 0..1 with 0.5 at rest: up gives y = 0, right gives x = 1, down gives y
      // = 1.
      F64 theta = F64(raw & 0xFFFF) * M_PI / 18000.0;
      x = F32((std::sin(theta) + 1.0) / 2.0);
      y = F32((1.0 - std::cos(theta)) / 2.0);
   }
   postEvent({base, base, 0, 0, 0}, SI_MOVE, x);
   postEvent({U16(base + 1), U16(base + 1), 0, 0, 0}, SI_MOVE, y);
   // Direction codes: up b + 2, down b + 3, left b + 4, right b + 5.
   static constexpr U16 kOffsets[] = {2, 5, 3, 4}; // up, right, down, left
   S32 before = hatDirection(previous), after = hatDirection(raw);
   // Turning from 4500 to 9000 stays within right, so only the moves are posted and the press is
   // held.
   if (before == after)
      return;
   // A centred hat is -1 and has no code. Going from right to down breaks base + 5, then makes
   // base + 3; going from centre to up only makes base + 2.
   if (before >= 0)
   {
      U16 code = U16(base + kOffsets[before]);
      postEvent({code, code, 0, 0, 0}, SI_BREAK, 0.0f);
   }
   if (after >= 0)
   {
      U16 code = U16(base + kOffsets[after]);
      postEvent({code, code, 0, 0, 0}, SI_MAKE, 1.0f);
   }
}

std::string DInputDevice::getAxesString() const
{
   // Indexed by distance from SI_XAXIS, so the letters must follow the order of the codes.
   static constexpr char kLetters[] = "XYZRUVS"; // 523..529
   U32 count = 0;
   std::string letters;
   for (const Object& object : mObjects)
      if (object.objType >= SI_XAXIS && object.objType <= SI_SLIDER)
      {
         ++count;
         letters += '\t';
         letters += kLetters[object.objType - SI_XAXIS];
      }
   std::string text = std::to_string(count) + letters;
   // Two axes X and Y give "2", tab, "X", tab, "Y". The cut at 63 characters may drop letters, but
   // the count still covers all axes.
   return text.substr(0, 63);
}

// --- force feedback ------------------------------------------------------------------

bool DInputDevice::createEffect()
{
   mHaptic = mJoystick ? SDL_HapticOpenFromJoystick(mJoystick) : nullptr;
   SDL_HapticEffect effect = {};
   effect.type = SDL_HAPTIC_CONSTANT;
   effect.constant.direction.type = SDL_HAPTIC_CARTESIAN;
   effect.constant.length = SDL_HAPTIC_INFINITY;
   if (mHaptic && (SDL_HapticQuery(mHaptic) & SDL_HAPTIC_CONSTANT))
      mEffect = SDL_HapticNewEffect(mHaptic, &effect);
   // Catches a missing haptic device, one without constant force and a refused effect alike.
   // Clearing the handle keeps the destructor from closing it again, and the negative mEffect
   // makes the next rumble call try afresh.
   if (mEffect < 0)
   {
      if (mHaptic)
         SDL_HapticClose(mHaptic);
      mHaptic = nullptr;
      Con::errorf("DInputDevice::rumbleJoystick - %s does not support force feedback.\n", mName);
      return false;
   }
   S32 axes = SDL_HapticNumAxes(mHaptic);
   mForceAxes = axes >= 2 ? 2 : 1;
   Con::printf("DInputDevice::rumbleJoystick - %s supports force feedback.\n", mName);
   return true;
}

bool DInputDevice::rumbleJoystick(F32 x, F32 y)
{
   // The effect is created on the first rumble and then reused.
   if (mEffect < 0 && !createEffect())
      return false;
   x = x < 0.0f ? 0.0f : x > 1.0f ? 1.0f : x;
   y = y < 0.0f ? 0.0f : y > 1.0f ? 1.0f : y;
   SDL_HapticEffect effect = {};
   effect.type = SDL_HAPTIC_CONSTANT;
   effect.constant.direction.type = SDL_HAPTIC_CARTESIAN;
   effect.constant.length = SDL_HAPTIC_INFINITY;
   // With one axis y is ignored. With two the vector's length counts: 0.3 and 0.4 give about 5000,
   // roughly half level, while 1 and 1 give about 14142, which is held at 32767.
   F32 magnitude = mForceAxes == 1 ? x * 10000.0f : 10000.0f * std::sqrt(x * x + y * y);
   effect.constant.direction.dir[0] = S32(x * 10000.0f);
   effect.constant.direction.dir[1] = mForceAxes == 1 ? 0 : S32(y * 10000.0f);
   // SDL's level runs to 32767 where DirectInput's magnitude runs to 10000.
   effect.constant.level = S16(magnitude > 10000.0f ? 32767 : magnitude * 32767.0f / 10000.0f);
   // The length is infinite, so the force lasts until a later call changes it; zero for both x and
   // y brings the level to 0.
   if (SDL_HapticUpdateEffect(mHaptic, mEffect, &effect) != 0 ||
       SDL_HapticRunEffect(mHaptic, mEffect, 1) != 0)
   {
      Con::errorf("DInputDevice::rumbleJoystick - %s - Failed to start rumble effect\n",
                  "Unknown Error");
      return false;
   }
   return true;
}
