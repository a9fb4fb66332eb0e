// Shared inside src/math only: reading numbers from script text and writing
// them back, for the console types and the script math functions. Numbers in
// script text always use the C locale.
//
// toInt and toFloat are the platform string functions strToInt and
// strToFloat, with a null text reading as 0.
#pragma once

#include "platform/types.h"

namespace MathText
{
// The standard text-to-integer conversion (as atoi, without its undefined
// overflow: out-of-range text keeps the low 32 bits of the saturated value).
S32 toInt(const char* text);
// 0 unless every character is a blank, tab, '+', '-', '.', a digit, 'e' or
// 'E'; otherwise the standard text-to-float conversion.
F32 toFloat(const char* text);
// The same in double precision.
F64 toDouble(const char* text);

// Reads up to count numbers separated by white space from the start of text
// into values, as a formatted scan of "%d %d ..." / "%g %g ..." does: it stops
// at the first text that is not a number. Values not read keep what they
// held. Returns the count read. A null text reads nothing.
U32 scan(const char* text, S32* values, U32 count);
U32 scan(const char* text, F32* values, U32 count);

// Writes count values as "%d" / "%g" separated by single blanks, cut to
// size bytes (always 0-terminated when size > 0).
void format(char* buffer, U32 size, const S32* values, U32 count);
void format(char* buffer, U32 size, const F32* values, U32 count);
} // namespace MathText
