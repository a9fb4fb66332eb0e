/*
 * Removes or defuses markup tags in plain strings, working from a keyword table expanded here from
 * the header's list. Stripping copies the text one UTF-8 sequence at a time and asks at each "<"
 * how long a removable tag is, while neutralising goes byte by byte and compares what follows each
 * "<" with the keywords. The script function wraps the stripping and copies its result into a
 * console return buffer.
 */
#include "gui/controls/guiMLTextMarkup.h"

#include "console/consoleObject.h"

#include <cctype>
#include <cstring>

const MLTagKeyword gMLTagKeywords[] = {
#define ML_TAG_ENTRY(name, keyword, stripped) {keyword, stripped, MLTag::name},
   ML_TAG_KEYWORDS(ML_TAG_ENTRY)
#undef ML_TAG_ENTRY
};
const U32 gMLTagKeywordCount = U32(sizeof(gMLTagKeywords) / sizeof(gMLTagKeywords[0]));

namespace
{
// U+2039 SINGLE LEFT-POINTING ANGLE QUOTATION MARK, in UTF-8.
const char kNeutralLessThan[] = "\xE2\x80\xB9";

bool sameLetters(char a, char b)
{
   return std::tolower(static_cast<unsigned char>(a)) ==
          std::tolower(static_cast<unsigned char>(b));
}

// True when text and keyword agree on every character both have.
bool agreesWith(std::string_view text, std::string_view keyword)
{
   // Only the shorter length is compared: "fo" agrees with "font:" after two characters, and an
   // empty text agrees with every keyword.
   size_t count = text.size() < keyword.size() ? text.size() : keyword.size();
   for (size_t i = 0; i < count; ++i)
      if (!sameLetters(text[i], keyword[i]))
         return false;
   return true;
}

// Length of the stripped tag that begins at text's "<", or 0 when none does.
size_t strippedTagLength(std::string_view text)
{
   std::string_view tag = text.substr(0, MLMaxTagLength);
   // The caller has seen a "<", so tag holds at least one character and substr(1) cannot throw.
   std::string_view afterLess = tag.substr(1);
   // The first keyword that matches decides, as in the layout.
   const MLTagKeyword* entry = findMLTagKeyword(afterLess.data(), afterLess.size());
   if (!entry)
      return 0;
   // Searched within the first 1023 bytes only; "<font:x>" closes at 7 and gives 8.
   size_t close = tag.find('>', 1);
   return entry->stripped && close != std::string_view::npos ? close + 1 : 0;
}

// Bytes of the UTF-8 sequence led by lead (1 for a stray byte).
size_t sequenceLength(unsigned char lead)
{
   if (lead >= 0xF0)
      return 4;
   if (lead >= 0xE0)
      return 3;
   if (lead >= 0xC0)
      return 2;
   return 1;
}
} // namespace

std::string StripMLControlChars(std::string_view text)
{
   std::string out;
   size_t at = 0;
   while (at < text.size())
   {
      unsigned char c = static_cast<unsigned char>(text[at]);
      if (c < 32)
      {
         ++at;
         continue;
      }
      size_t tag = c == '<' ? strippedTagLength(text.substr(at)) : 0;
      if (tag > 0)
      {
         at += tag;
         continue;
      }
      size_t length = sequenceLength(c);
      if (length > text.size() - at)
         length = text.size() - at;
      // With 62 bytes written, a two-byte sequence ends the copy instead of being split.
      if (out.size() + length > MLStrippedTextLength)
         break;
      out.append(text.substr(at, length));
      at += length;
   }
   return out;
}

std::string neutraliseMLText(std::string_view text)
{
   std::string out;
   out.reserve(text.size());
   for (size_t at = 0; at < text.size(); ++at)
   {
      bool couldBeTag = false;
      if (text[at] == '<')
         for (U32 i = 0; i < gMLTagKeywordCount && !couldBeTag; ++i)
            couldBeTag = agreesWith(text.substr(at + 1), gMLTagKeywords[i].keyword);
      if (couldBeTag)
         out += kNeutralLessThan;
      else
         out += text[at];
   }
   return out;
}

ConsoleFunction(StripMLControlChars, const char*, 2, 2, "")
{
   std::string stripped = StripMLControlChars(argv[1]);
   // One byte more than the longest result, for the terminator copied below.
   char* buffer = Con::getReturnBuffer(MLStrippedTextLength + 1);
   std::memcpy(buffer, stripped.c_str(), stripped.size() + 1);
   return buffer;
}
