#include "platform/platformString.h"

#include "console/console.h"
#include "platform/platformAssert.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

// --- memory -----------------------------------------------------------------------

void* memAlloc(dsize_t size)
{
   return std::malloc(size);
}

void memFree(void* block)
{
   std::free(block);
}

void* memRealloc(void* block, dsize_t size)
{
   return std::realloc(block, size);
}

void* memCopy(void* dst, const void* src, dsize_t size)
{
   return size ? std::memcpy(dst, src, size) : dst;
}

void* memMove(void* dst, const void* src, dsize_t size)
{
   return size ? std::memmove(dst, src, size) : dst;
}

void* memSet(void* dst, S32 value, dsize_t size)
{
   return size ? std::memset(dst, value, size) : dst;
}

char* strDuplicate(const char* text, const char*, U32)
{
   if (!text)
      return nullptr;
   dsize_t size = std::strlen(text) + 1;
   char* copy = static_cast<char*>(memAlloc(size));
   if (copy)
      std::memcpy(copy, text, size);
   return copy;
}

namespace
{
// Totals of a walk over the heap's tree of free blocks. Depth counts from 1 at
// the root; the minimum starts at 1000 so that any block found lowers it.
struct FreeBlockTotals
{
   S32 blocks = 0;
   S32 maxDepth = 0;
   S32 minDepth = 1000;
   S64 depthSum = 0;

   // The mean depth of the blocks found; 0 when there are none.
   F64 averageDepth() const { return blocks ? F64(depthSum) / blocks : 0.0; }
};
} // namespace

void freeMemoryDump()
{
   // The engine allocates through the C heap, whose free blocks it does not
   // track: the tree is empty, so no size class has a line of its own and only
   // the totals are reported.
   FreeBlockTotals totals;
   Con::printf("Total free blocks: %d  Max Depth: %d  Min Depth: %d  Average Depth: %f",
               totals.blocks, totals.maxDepth, totals.minDepth, totals.averageDepth());
}

// --- copying and joining -------------------------------------------------------------

dsize_t strLength(const char* text)
{
   return std::strlen(text);
}

char* strCopy(char* dst, const char* src)
{
   return std::strcpy(dst, src);
}

char* strCopyN(char* dst, const char* src, dsize_t n)
{
   return std::strncpy(dst, src, n);
}

char* strConcat(char* dst, const char* src)
{
   return std::strcat(dst, src);
}

char* strConcatN(char* dst, const char* src, dsize_t n)
{
   return std::strncat(dst, src, n);
}

char* strJoin(char* dst, dsize_t size, ...)
{
   if (size == 0)
      return dst;
   // The text already in dst counts against the room, as if it had been joined.
   dsize_t used = strnlen(dst, size - 1);
   va_list args;
   va_start(args, size);
   for (const char* text = va_arg(args, const char*); text; text = va_arg(args, const char*))
   {
      dsize_t length = strnlen(text, size - 1 - used);
      std::memcpy(dst + used, text, length);
      used += length;
   }
   va_end(args);
   dst[used] = 0;
   return dst;
}

// --- comparing and searching -----------------------------------------------------------

namespace
{
S32 sign(S32 value)
{
   return (value > 0) - (value < 0);
}
} // namespace

S32 strCompare(const char* a, const char* b)
{
   return sign(std::strcmp(a, b));
}

S32 strCompareN(const char* a, const char* b, dsize_t n)
{
   return sign(std::strncmp(a, b, n));
}

S32 strCompareNoCase(const char* a, const char* b)
{
   return sign(strcasecmp(a, b));
}

S32 strCompareNoCaseN(const char* a, const char* b, dsize_t n)
{
   return sign(strncasecmp(a, b, n));
}

const char* strFindChar(const char* text, S32 c)
{
   return std::strchr(text, c);
}

char* strFindChar(char* text, S32 c)
{
   return std::strchr(text, c);
}

const char* strFindLastChar(const char* text, S32 c)
{
   return std::strrchr(text, c);
}

char* strFindLastChar(char* text, S32 c)
{
   return std::strrchr(text, c);
}

const char* strFindSubstring(const char* text, const char* sub)
{
   return std::strstr(text, sub);
}

char* strFindSubstring(char* text, const char* sub)
{
   return std::strstr(text, sub);
}

dsize_t strSpanExcluding(const char* text, const char* set)
{
   return std::strcspn(text, set);
}

char* strTokenize(char* text, const char* delimiters)
{
   thread_local char* next = nullptr;
   return strtok_r(text, delimiters, &next);
}

char* strToUpper(char* text)
{
   for (char* c = text; *c; ++c)
      *c = char(std::toupper(U8(*c)));
   return text;
}

char* strToLower(char* text)
{
   for (char* c = text; *c; ++c)
      *c = char(std::tolower(U8(*c)));
   return text;
}

// --- characters and numbers ---------------------------------------------------------------
// The classification functions take an unsigned char value; a plain char above
// 0x7F is negative and would be out of their range.

bool charIsDigit(char c)
{
   return std::isdigit(U8(c)) != 0;
}

bool charIsAlNum(char c)
{
   return std::isalnum(U8(c)) != 0;
}

bool charIsAlpha(char c)
{
   return std::isalpha(U8(c)) != 0;
}

bool charIsSpace(char c)
{
   return std::isspace(U8(c)) != 0;
}

S32 strToInt(const char* text)
{
   if (!text)
      return 0;
   // Up to nine digits cannot overflow: read them here, the rest by strtol.
   const char* at = text;
   while (*at == ' ' || (*at >= '\t' && *at <= '\r'))
      ++at;
   bool negative = *at == '-';
   at += *at == '+' || *at == '-';
   S32 digits = 0;
   U32 count = 0;
   auto digit = [](char c) { return c >= '0' && c <= '9'; };
   for (; count < 9 && digit(at[count]); ++count)
      digits = digits * 10 + (at[count] - '0');
   if (!digit(at[count]))
      return negative ? -digits : digits;
   long value = std::strtol(text, nullptr, 10);
   if (value > S32_MAX)
      return S32_MAX;
   if (value < S32_MIN)
      return S32_MIN;
   return S32(value);
}

namespace
{
bool isFloatChar(char c)
{
   return charIsDigit(c) || c == ' ' || c == '\t' || c == '+' || c == '-' || c == '.' || c == 'e' ||
          c == 'E';
}
} // namespace

F32 strToFloat(const char* text)
{
   if (!text)
      return 0.0f;
   for (const char* c = text; *c; ++c)
      if (!isFloatChar(*c))
         return 0.0f;
   // The characters allowed keep hexadecimal, "inf" and "nan" forms out. The
   // process stays in the C locale, so '.' is the decimal point.
   return std::strtof(text, nullptr);
}

bool strToBool(const char* text)
{
   if (!text)
      return false;
   return strCompareNoCase(text, "true") == 0 || strToFloat(text) != 0.0f;
}

// --- formatting and scanning -------------------------------------------------------------------

S32 strFormat(char* buffer, dsize_t size, const char* format, ...)
{
   va_list args;
   va_start(args, format);
   S32 result = strFormatV(buffer, size, format, args);
   va_end(args);
   return result;
}

S32 strFormatV(char* buffer, dsize_t size, const char* format, va_list args)
{
   if (size == 0)
      return std::vsnprintf(nullptr, 0, format, args);
   S32 result = std::vsnprintf(buffer, size, format, args);
   if (result < 0 || dsize_t(result) >= size)
      buffer[size - 1] = 0;
   return result;
}

const char* scratchFormat(const char* format, ...)
{
   static char scratch[4096];
   va_list args;
   va_start(args, format);
   strFormatV(scratch, sizeof(scratch), format, args);
   va_end(args);
   return scratch;
}

namespace
{
// The output pointers a scan format takes: one per conversion, where "%%" is a
// literal percent sign and "%*" a conversion that stores nothing.
S32 countScanPointers(const char* format)
{
   S32 count = 0;
   for (const char* p = std::strchr(format, '%'); p; p = std::strchr(p, '%'))
   {
      if (p[1] == '%')
      {
         p += 2;
         continue;
      }
      if (p[1] != '*')
         ++count;
      ++p;
   }
   return count;
}
} // namespace

S32 strScan(const char* text, const char* format, ...)
{
   if (!text || !format)
      return 0;
   S32 pointers = countScanPointers(format);
   if (pointers == 0 || pointers > StrScanMaxPointers)
      return 0;
   va_list args;
   va_start(args, format);
   S32 converted = std::vsscanf(text, format, args);
   va_end(args);
   return converted < 0 ? 0 : converted;
}

void sortArray(void* base, dsize_t count, dsize_t size, S32 (*compare)(const void*, const void*))
{
   if (base && count > 1)
      std::qsort(base, count, size, compare);
}

void Platform::outputString(const char* format, ...)
{
   va_list args;
   va_start(args, format);
   std::vprintf(format, args);
   va_end(args);
   std::fflush(stdout);
}

// --- UTF-16 -------------------------------------------------------------------------------

namespace
{
bool isHighSurrogate(UTF16 c)
{
   return c >= 0xD800 && c <= 0xDBFF;
}

// The number of continuation bytes after a UTF-8 lead byte; -1 for a byte that
// cannot start a sequence (a continuation byte, an overlong lead or one above
// U+10FFFF).
S32 utf8ExtraBytes(U8 lead)
{
   if (lead < 0x80)
      return 0;
   if (lead < 0xC2)
      return -1;
   return lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : lead < 0xF5 ? 3 : -1;
}

// Decodes the UTF-8 sequence at text and moves text past it. A malformed,
// overlong or surrogate sequence gives U+FFFD and moves one byte. The
// terminator is never passed: it is not a continuation byte.
UTF32 decodeUTF8Char(const U8*& text)
{
   static const UTF32 smallest[] = {0, 0x80, 0x800, 0x10000};
   S32 extra = utf8ExtraBytes(text[0]);
   bool valid = extra >= 0;
   UTF32 c = extra <= 0 ? text[0] : text[0] & (0x3F >> extra);
   for (S32 i = 1; valid && i <= extra; ++i)
   {
      valid = (text[i] & 0xC0) == 0x80;
      c = (c << 6) | (text[i] & 0x3F);
   }
   if (!valid || c < smallest[extra] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
   {
      ++text;
      return 0xFFFD;
   }
   text += extra + 1;
   return c;
}

// Stores text as UTF-16 in dst (dstChars units, terminated); a character that
// does not fit whole ends the text. Returns the units stored.
dsize_t storeUTF16(UTF16* dst, dsize_t dstChars, const char* text)
{
   dsize_t n = 0;
   for (const U8* p = reinterpret_cast<const U8*>(text); *p;)
   {
      UTF32 c = decodeUTF8Char(p);
      dsize_t units = c < 0x10000 ? 1 : 2;
      if (n + units > dstChars - 1)
         break;
      if (units == 2)
      {
         dst[n++] = UTF16(0xD800 + ((c - 0x10000) >> 10));
         c = 0xDC00 + ((c - 0x10000) & 0x3FF);
      }
      dst[n++] = UTF16(c);
   }
   dst[n] = 0;
   return n;
}
} // namespace

dsize_t strCopyUTF16(UTF16* dst, dsize_t dstChars, const UTF16* src)
{
   if (dstChars == 0)
      return 0;
   dsize_t n = 0;
   while (n < dstChars - 1 && src[n])
   {
      dst[n] = src[n];
      ++n;
   }
   // A pair cut after its first half would leave half a character.
   if (src[n] && n > 0 && isHighSurrogate(dst[n - 1]))
      --n;
   dst[n] = 0;
   return n;
}

dsize_t strFormatUTF16(UTF16* dst, dsize_t dstChars, const char* format, ...)
{
   if (dstChars == 0)
      return 0;
   va_list args, again;
   va_start(args, format);
   va_copy(again, args);
   S32 length = std::vsnprintf(nullptr, 0, format, args);
   std::vector<char> text(length > 0 ? dsize_t(length) + 1 : 1, 0);
   if (length > 0)
      std::vsnprintf(text.data(), text.size(), format, again);
   va_end(again);
   va_end(args);
   return storeUTF16(dst, dstChars, text.data());
}

// --- identifiers and character sets ---------------------------------------------------------

bool guidEqual(const U8 (&a)[16], const U8 (&b)[16])
{
   return std::memcmp(a, b, 16) == 0;
}

const char* getCharSetName(U32 code)
{
   static const char* const names[] = {
       "ansi", "symbol",     "shiftjis", "hangeul", "hangul", "gb2312",  "chinesebig5",
       "oem",  "johab",      "hebrew",   "arabic",  "greek",  "turkish", "vietnamese",
       "thai", "easteurope", "russian",  "mac",     "baltic",
   };
   static_assert(arrayCount(names) == 19);
   if (code < arrayCount(names))
      return names[code];
   AssertISV(false, "getCharSetName - unknown charset! Update table in platformString!");
   return "";
}
