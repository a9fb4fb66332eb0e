// Script string escapes, collapsed by the scanner and expanded wherever text
// is written back as script.
#include "console/compiler/compiler.h"

#include <cstdio>
#include <cstring>

namespace Compiler
{
namespace
{
// The bytes of \c0 to \c9: the text colour codes, skipping 8, 9, 10 and 13
// (backspace, tab, LF, CR), then \cr \cp \co.
const U8 gColourBytes[10] = {1, 2, 3, 4, 5, 6, 7, 11, 12, 14};
const U8 gControlBytes[3] = {15, 16, 17};
const char gControlLetters[3] = {'r', 'p', 'o'};

S32 hexValue(char c)
{
   if (c >= '0' && c <= '9')
      return c - '0';
   if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f')
      return (c | 0x20) - 'a' + 10;
   return -1;
}

// Decodes the escape at src (which starts with a backslash) into *out and
// answers the number of source bytes it takes, or 0 when it is malformed.
U32 decodeEscape(const char* src, U8* out)
{
   switch (src[1])
   {
   case 0: *out = '\\'; return 1;
   case 'n': *out = '\n'; return 2;
   case 'r': *out = '\r'; return 2;
   case 't': *out = '\t'; return 2;
   case 'x':
   {
      S32 high = hexValue(src[2]);
      S32 low = high < 0 ? -1 : hexValue(src[3]);
      if (low < 0)
         return 0;
      *out = U8(high * 16 + low);
      return 4;
   }
   case 'c':
      if (src[2] >= '0' && src[2] <= '9')
      {
         *out = gColourBytes[src[2] - '0'];
         return 3;
      }
      for (U32 i = 0; i < 3; i++)
         if (src[2] == gControlLetters[i])
         {
            *out = gControlBytes[i];
            return 3;
         }
      return 0;
   default: *out = U8(src[1]); return 2;
   }
}
} // namespace

bool collapseEscape(char* text)
{
   char* src = text;
   char* dst = text;
   while (*src)
   {
      if (*src != '\\')
      {
         *dst++ = *src++;
         continue;
      }
      U8 byte;
      U32 used = decodeEscape(src, &byte);
      if (!used)
      {
         std::memmove(dst, src, std::strlen(src) + 1);
         return false;
      }
      *dst++ = char(byte);
      src += used;
   }
   *dst = 0;
   // A leading byte 1 would read as a tagged-string reference.
   if (text[0] == 1)
   {
      std::memmove(text + 1, text, std::strlen(text) + 1);
      text[0] = 2;
   }
   return true;
}

namespace
{
// The escape for one byte into buffer (at least 5 bytes); false when the byte
// stands for itself.
bool escapeFor(U8 byte, char* buffer)
{
   switch (byte)
   {
   case '\t': std::strcpy(buffer, "\\t"); return true;
   case '\n': std::strcpy(buffer, "\\n"); return true;
   case '\r': std::strcpy(buffer, "\\r"); return true;
   case '"': std::strcpy(buffer, "\\\""); return true;
   case '\'': std::strcpy(buffer, "\\'"); return true;
   case '\\': std::strcpy(buffer, "\\\\"); return true;
   default: break;
   }
   for (U32 i = 0; i < 10; i++)
      if (byte == gColourBytes[i])
      {
         std::snprintf(buffer, 5, "\\c%u", i);
         return true;
      }
   for (U32 i = 0; i < 3; i++)
      if (byte == gControlBytes[i])
      {
         std::snprintf(buffer, 5, "\\c%c", gControlLetters[i]);
         return true;
      }
   if (byte < 32)
   {
      std::snprintf(buffer, 5, "\\x%02X", byte);
      return true;
   }
   return false;
}
} // namespace

U32 expandEscape(char* dest, U32 destSize, const char* src)
{
   if (!destSize)
      return 0;
   U32 length = 0;
   for (; *src; src++)
   {
      char escape[5] = {*src, 0};
      escapeFor(U8(*src), escape);
      U32 size = U32(std::strlen(escape));
      if (length + size + 1 > destSize)
         break;
      std::memcpy(dest + length, escape, size);
      length += size;
   }
   dest[length] = 0;
   return length;
}
} // namespace Compiler
