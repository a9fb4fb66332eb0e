// Key animation of the light and sun objects. A key string is a row of
// letters, A (or a) standing for a channel's minimum and Z (or z) for its
// maximum; one pass through the keys takes the channel's time and then
// starts again. Only the length of a key string is precomputed.
#pragma once

#include "core/color.h"
#include "core/stringTable.h"
#include "platform/types.h"

namespace fxKeys
{
// Where one channel stands in its keys: the key at index, the one at next
// and how far between them.
struct KeyPosition
{
   S32 index = 0;
   S32 next = 0;
   F32 fraction = 0.0f;
};

// The number of keys of a string (its length); a missing string has none.
U32 countKeys(StringTableEntry keys);

// min + (max - min) x (k0 + fraction x (k1 - k0)) / 25 for the keys at index
// and next. Each index is clamped to the string's last key, so a key string
// shorter than the one that drives the channel's position (or a position
// carried past the end by rounding) holds its last key. An empty string
// gives min. Characters other than letters are not refused: they give
// values outside min..max.
F32 interpolateKey(StringTableEntry keys, S32 index, S32 next, F32 min, F32 max, F32 fraction);

// Advances a channel by dt seconds: the elapsed time loops at time (a time
// below 0.1 s loops as 0.1 s so that a bad field cannot stall it), and the
// key position is scale x elapsed, stepped when lerp is off.
KeyPosition advanceChannel(F32& elapsed, F32 time, F32 scale, bool lerp, F32 dt);

// The colour keys: red drives all three channels when single is set.
struct ColourKeys
{
   StringTableEntry red, green, blue;
   bool single;
};

// Writes each colour channel whose key string is not empty (green and blue
// from the red keys when single) at the colour channel's position; alpha is
// left alone. True when all three were written; nothing is written when the
// red keys are empty. Callers use their static colour otherwise.
bool colourFromKeys(const ColourKeys& keys, const ColorF& min, const ColorF& max,
                    const KeyPosition& at, ColorF& colour);

// The time scale of a channel, (count - 1) / time; previous when time is 0.
F32 timeScale(U32 count, F32 time, F32 previous);
} // namespace fxKeys
