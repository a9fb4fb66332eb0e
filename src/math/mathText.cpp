/*
 * Number reading and writing built on two shared templates. The scan overloads call readNumber
 * until the count is met or a read fails, and the format overloads append one snprintf result
 * after another. Nothing is kept between calls; the results live in the caller's arrays and
 * buffers.
 */
#include "math/mathTextInternal.h"

#include "platform/platformString.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

S32 MathText::toInt(const char* text)
{
   return text ? strToInt(text) : 0;
}

F32 MathText::toFloat(const char* text)
{
   return text ? strToFloat(text) : 0.0f;
}

F64 MathText::toDouble(const char* text)
{
   if (!text) return 0.0;
   // Refuses spellings that strtod would accept, such as "inf", "nan" or the hexadecimal "0x10".
   // An empty text passes the check and converts to 0.
   for (const char* c = text; *c; ++c)
      if (!std::strchr(" \t+-.0123456789eE", *c)) return 0.0;
   return std::strtod(text, nullptr);
}

namespace
{
// One number at text, leading white space skipped, as the scan conversions
// "%d" and "%g" read it; text moves past it. False when none is there.
bool readNumber(const char*& text, S32& value)
{
   char* end;
   const long read = std::strtol(text, &end, 10);
   // With no number found, end stays at the start; text and value are changed only past this
   // point.
   if (end == text) return false;
   value = S32(read);
   text = end;
   return true;
}

bool readNumber(const char*& text, F32& value)
{
   char* end;
   const F32 read = std::strtof(text, &end);
   if (end == text) return false;
   value = read;
   text = end;
   return true;
}

template <typename T> U32 scanNumbers(const char* text, T* values, U32 count)
{
   if (!text) return 0;
   U32 read = 0;
   // "3,4" read as integers gives a count of 1: after the 3, text stands at the comma and the next
   // read fails.
   while (read < count && readNumber(text, values[read]))
      ++read;
   return read;
}

template <typename T>
void formatNumbers(char* buffer, U32 size, const T* values, U32 count, const char* conversion)
{
   if (size == 0) return;
   buffer[0] = 0;
   U32 length = 0;
   // snprintf returns the length it wanted, so length can pass size; the test then ends the loop
   // before size - length could wrap. With size 4, the integers 12 and 345 leave "12 " and a
   // length of 6.
   for (U32 i = 0; i < count && length < size; ++i)
   {
      const int written =
          std::snprintf(buffer + length, size - length, conversion, i == 0 ? "" : " ", values[i]);
      if (written < 0) break;
      length += U32(written);
   }
}
} // namespace

U32 MathText::scan(const char* text, S32* values, U32 count)
{
   return scanNumbers(text, values, count);
}

U32 MathText::scan(const char* text, F32* values, U32 count)
{
   return scanNumbers(text, values, count);
}

void MathText::format(char* buffer, U32 size, const S32* values, U32 count)
{
   formatNumbers(buffer, size, values, count, "%s%d");
}

void MathText::format(char* buffer, U32 size, const F32* values, U32 count)
{
   formatNumbers(buffer, size, values, count, "%s%g");
}
