// Key strings of the light and sun objects.
#include "game/fx/fxKeys.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace fxKeys
{
U32 countKeys(StringTableEntry keys)
{
   return keys ? U32(std::strlen(keys)) : 0;
}

namespace
{
F32 keyValue(char key)
{
   const char upper = key >= 'a' && key <= 'z' ? char(key - 'a' + 'A') : key;
   return F32(S32(upper) - S32('A'));
}
} // namespace

F32 interpolateKey(StringTableEntry keys, S32 index, S32 next, F32 min, F32 max, F32 fraction)
{
   const S32 count = S32(countKeys(keys));
   if (count == 0)
      return min;
   const auto clampIndex = [count](S32 i) { return i < 0 ? 0 : (i >= count ? count - 1 : i); };
   const F32 k0 = keyValue(keys[clampIndex(index)]);
   const F32 k1 = keyValue(keys[clampIndex(next)]);
   return min + (max - min) * 0.04f * (k0 + fraction * (k1 - k0));
}

KeyPosition advanceChannel(F32& elapsed, F32 time, F32 scale, bool lerp, F32 dt)
{
   const F32 period = time < 0.1f || !std::isfinite(time) ? 0.1f : time;
   elapsed += dt;
   if (!std::isfinite(elapsed) || elapsed < 0.0f)
      elapsed = 0.0f;
   if (elapsed > period)
   {
      // The loop of whole passes, as a remainder: a long pause (or a clock
      // that jumped) costs no more than a short one.
      elapsed = std::fmod(elapsed, period);
      if (elapsed == 0.0f)
         elapsed = period;
   }
   KeyPosition position;
   // Key strings hold at most 255 keys: a position beyond that (from a
   // received time close to 0) or one that is not a number stands at the
   // last or first key instead of overflowing the index.
   F32 u = scale * elapsed;
   u = std::isfinite(u) ? std::clamp(u, 0.0f, 256.0f) : 0.0f;
   position.index = S32(std::floor(u));
   if (lerp)
   {
      position.next = S32(std::ceil(u));
      position.fraction = u - F32(position.index);
   }
   else
      position.next = position.index;
   return position;
}

bool colourFromKeys(const ColourKeys& keys, const ColorF& min, const ColorF& max,
                    const KeyPosition& at, ColorF& colour)
{
   if (countKeys(keys.red) == 0)
      return false;
   const auto channel = [&](StringTableEntry text, F32 low, F32 high, F32& out) {
      if (countKeys(text) == 0)
         return false;
      out = interpolateKey(text, at.index, at.next, low, high, at.fraction);
      return true;
   };
   const bool red = channel(keys.red, min.red, max.red, colour.red);
   const bool green = channel(keys.single ? keys.red : keys.green, min.green, max.green, colour.green);
   const bool blue = channel(keys.single ? keys.red : keys.blue, min.blue, max.blue, colour.blue);
   return red && green && blue;
}

F32 timeScale(U32 count, F32 time, F32 previous)
{
   if (time == 0.0f)
      return previous;
   return (F32(count) - 1.0f) / time;
}
} // namespace fxKeys
