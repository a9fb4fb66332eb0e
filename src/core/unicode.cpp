#include "core/unicode.h"

#include "console/console.h"
#include "core/frameTemp.h"

#include <cstring>

namespace
{
// Sequence length by lead byte / 2. 0 marks a byte that cannot lead a sequence:
// the continuation bytes 80-BF and FE-FF.
const U8 kUTF8Length[128] = {
   1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // 00-1F
   1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // 20-3F
   1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // 40-5F
   1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // 60-7F
   0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // 80-9F
   0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // A0-BF
   2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, // C0-DF
   3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 6, 0, // E0-FF
};
static_assert(sizeof(kUTF8Length) == 128, "one entry per pair of byte values");

// Bits of the lead byte that carry the value, by sequence length.
const U8 kUTF8LeadMask[7] = {0, 0x7F, 0x1F, 0x0F, 0x07, 0x03, 0x01};

U32 utf8Length(UTF8 byte)
{
   return kUTF8Length[U8(byte) >> 1];
}

// The UTF-16 and UTF-32 byte order marks, which the engine does not read. A
// UTF-32 LE mark starts like a UTF-16 LE one, so it is tried first.
struct ForeignBOM
{
   U8 bytes[4];
   U32 length;
   const char* encoding;
};
const ForeignBOM kForeignBOMs[] = {
   {{0xFE, 0xFF}, 2, "UTF16 BE"},
   {{0xFF, 0xFE, 0x00, 0x00}, 4, "UTF32 LE"},
   {{0xFF, 0xFE}, 2, "UTF16 LE"},
   {{0x00, 0x00, 0xFE, 0xFF}, 4, "UTF32 BE"},
};
} // namespace

UTF32 validCodePoint(UTF32 value)
{
   if ((value >= 0xD800 && value <= 0xDFFF) || value > 0xFFFF)
      return kReplacementChar;
   return value;
}

UTF32 decodeUTF8(const UTF8* text, U32& consumed)
{
   consumed = 1;
   U32 length = utf8Length(text[0]);
   if (length == 0)
      return kReplacementChar;
   UTF32 value = U8(text[0]) & kUTF8LeadMask[length];
   for (U32 i = 1; i < length; ++i)
   {
      // A byte that is not a continuation (the terminating 0 included) ends
      // the sequence early: only the lead byte is consumed.
      if (utf8Length(text[i]) != 0)
         return kReplacementChar;
      value = (value << 6) | (U8(text[i]) & 0x3F);
   }
   consumed = length;
   return validCodePoint(value);
}

UTF32 decodeUTF16(const UTF16* text, U32& consumed)
{
   // Units are classed by unit / 1024: 54 high surrogate, 55 low surrogate.
   consumed = 1;
   U32 kind = text[0] >> 10;
   if (kind == 54 && (text[1] >> 10) == 55)
      consumed = 2;
   if (kind == 54 || kind == 55)
      return kReplacementChar;
   return text[0];
}

U32 oneUTF32toUTF8(UTF32 codePoint, UTF8* buffer)
{
   UTF32 c = validCodePoint(codePoint);
   if (c < 0x80)
   {
      buffer[0] = UTF8(c);
      return 1;
   }
   if (c < 0x800)
   {
      buffer[0] = UTF8(0xC0 | (c >> 6));
      buffer[1] = UTF8(0x80 | (c & 0x3F));
      return 2;
   }
   buffer[0] = UTF8(0xE0 | (c >> 12));
   buffer[1] = UTF8(0x80 | ((c >> 6) & 0x3F));
   buffer[2] = UTF8(0x80 | (c & 0x3F));
   return 3;
}

namespace
{
// Decodes characters from 0-terminated source text and encodes them into out
// while fewer than capacity - room elements are used (room: the most one
// character can take), then terminates. Returns the elements written.
template <typename In, typename Out, typename Decode, typename Encode>
U32 convertText(const In* in, Out* out, U32 capacity, U32 room, Decode decode, Encode encode)
{
   if (!out || capacity == 0)
      return 0;
   U32 used = 0;
   while (in && *in && used + room < capacity)
   {
      U32 consumed;
      UTF32 c = decode(in, consumed);
      in += consumed;
      used += encode(c, out + used);
   }
   out[used] = 0;
   return used;
}

U32 oneUTF32toUTF16(UTF32 codePoint, UTF16* buffer)
{
   *buffer = UTF16(validCodePoint(codePoint));
   return 1;
}
} // namespace

U32 convertUTF8toUTF16(const UTF8* utf8, UTF16* utf16Buffer, U32 capacity)
{
   return convertText(utf8, utf16Buffer, capacity, 1, decodeUTF8, oneUTF32toUTF16);
}

U32 convertUTF16toUTF8(const UTF16* utf16, UTF8* utf8Buffer, U32 capacity)
{
   return convertText(utf16, utf8Buffer, capacity, 3, decodeUTF16, oneUTF32toUTF8);
}

bool isUTF8BOM(const U8* bytes, U32 size)
{
   if (!bytes)
      return false;
   if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
      return true;
   for (const ForeignBOM& bom : kForeignBOMs)
      if (size >= bom.length && std::memcmp(bytes, bom.bytes, bom.length) == 0)
      {
         Con::warnf("Encountered a %s BOM in this file; Quorix does NOT support this file "
                    "encoding. Use UTF8!",
                    bom.encoding);
         break;
      }
   return false;
}

const UTF8* skipUTF8BOM(const UTF8* text)
{
   if (!text)
      return text;
   // Only the bytes up to the terminator are readable; it counts as one.
   U32 readable = U32(strnlen(text, 3)) + 1;
   return isUTF8BOM(reinterpret_cast<const U8*>(text), readable) ? text + 3 : text;
}

UTF16* convertUTF8NtoUTF16Temp(const UTF8* utf8, U32 bytes, U32& units)
{
   units = 0;
   UTF8* copy = static_cast<UTF8*>(FrameTemp::alloc(bytes + 1));
   UTF16* wide = static_cast<UTF16*>(FrameTemp::alloc((bytes + 1) * sizeof(UTF16)));
   if (!copy || !wide)
      return nullptr;
   if (utf8 && bytes)
      std::memcpy(copy, utf8, bytes);
   copy[bytes] = 0;
   units = convertUTF8toUTF16(copy, wide, bytes + 1);
   return wide;
}

U32 utf8PrefixLength(const UTF8* text, U32 maxBytes)
{
   if (!text)
      return 0;
   U32 length = 0;
   while (length < maxBytes && text[length])
      ++length;
   // A cut before a continuation byte moves back to its sequence's lead.
   if (length == maxBytes && text[length])
      while (length > 0 && (U8(text[length]) & 0xC0) == 0x80)
         --length;
   return length;
}
