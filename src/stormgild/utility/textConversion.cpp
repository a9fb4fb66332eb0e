// The engine's own UTF helpers stop at the basic plane; these conversions
// keep every character, as the platform's wide-text conversions do.
#include "stormgild/utility/textConversion.h"

#include "platform/types.h"

namespace Thaumarchs
{
namespace
{
constexpr char32_t Replacement = 0xFFFD;

bool isHighSurrogate(char32_t unit)
{
   return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLowSurrogate(char32_t unit)
{
   return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The code point at text[at]; at moves past it. A lone surrogate is U+FFFD.
char32_t nextUtf16(const std::u16string& text, size_t& at)
{
   char32_t unit = text[at++];
   if (isHighSurrogate(unit) && at < text.size() && isLowSurrogate(text[at]))
      return 0x10000 + ((unit - 0xD800) << 10) + (char32_t(text[at++]) - 0xDC00);
   return isHighSurrogate(unit) || isLowSurrogate(unit) ? Replacement : unit;
}

void appendUtf8(std::string& out, char32_t c)
{
   if (c < 0x80)
      out.push_back(char(c));
   else if (c < 0x800)
   {
      out.push_back(char(0xC0 | (c >> 6)));
      out.push_back(char(0x80 | (c & 0x3F)));
   }
   else if (c < 0x10000)
   {
      out.push_back(char(0xE0 | (c >> 12)));
      out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(char(0x80 | (c & 0x3F)));
   }
   else
   {
      out.push_back(char(0xF0 | (c >> 18)));
      out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(char(0x80 | (c & 0x3F)));
   }
}

// The code point at text[at]; at moves past it. A malformed, overlong or
// cut sequence, an encoded surrogate or a value above U+10FFFF gives U+FFFD
// and moves one byte on.
size_t sequenceLength(U8 lead)
{
   if (lead < 0x80)
      return 1;
   if (lead >= 0xC2 && lead <= 0xDF)
      return 2;
   if (lead >= 0xE0 && lead <= 0xEF)
      return 3;
   if (lead >= 0xF0 && lead <= 0xF4)
      return 4;
   return 0;
}

// Decodes the sequence of length bytes at bytes into value; false when it is
// malformed, overlong, an encoded surrogate or above U+10FFFF.
bool decodeSequence(const char* bytes, size_t length, char32_t& value)
{
   value = length == 1 ? U8(bytes[0]) : U8(bytes[0]) & (0x7F >> length);
   for (size_t i = 1; i < length; ++i)
   {
      if ((U8(bytes[i]) & 0xC0) != 0x80)
         return false;
      value = (value << 6) | (U8(bytes[i]) & 0x3F);
   }
   static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
   return value >= smallest[length] && value <= 0x10FFFF && !isHighSurrogate(value) &&
          !isLowSurrogate(value);
}

// The code point at text[at]; at moves past it, or one byte on when the
// sequence there is bad (U+FFFD).
char32_t nextUtf8(const std::string& text, size_t& at)
{
   size_t length = sequenceLength(U8(text[at]));
   char32_t value = 0;
   if (length != 0 && at + length <= text.size() && decodeSequence(text.data() + at, length, value))
   {
      at += length;
      return value;
   }
   ++at;
   return Replacement;
}

void appendUtf16(std::u16string& out, char32_t c)
{
   if (c < 0x10000)
   {
      out.push_back(char16_t(c));
      return;
   }
   c -= 0x10000;
   out.push_back(char16_t(0xD800 + (c >> 10)));
   out.push_back(char16_t(0xDC00 + (c & 0x3FF)));
}
} // namespace

std::string utf16ToUtf8String(const std::u16string& text)
{
   std::string out;
   out.reserve(text.size());
   for (size_t at = 0; at < text.size();)
      appendUtf8(out, nextUtf16(text, at));
   return out;
}

const char* textToUtf8(const std::u16string& text)
{
   static thread_local std::string buffer;
   buffer = utf16ToUtf8String(text);
   return buffer.c_str();
}

void appendUtf8(std::vector<std::string>& list, const std::u16string& text)
{
   list.push_back(utf16ToUtf8String(text));
}

std::u16string ansiToUtf16String(const std::string& text)
{
   std::u16string out;
   out.reserve(text.size());
   for (size_t at = 0; at < text.size();)
      appendUtf16(out, nextUtf8(text, at));
   return out;
}
} // namespace Thaumarchs
