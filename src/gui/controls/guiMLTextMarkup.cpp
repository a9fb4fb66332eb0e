#include "gui/controls/guiMLTextMarkup.h"

#include "console/consoleObject.h"

#include <cctype>
#include <cstring>

const MLTagKeyword gMLTagKeywords[] = {
    {"br>", MLTagArguments::None, false},
    {"font:", MLTagArguments::FaceAndSize, true},
    {"tag:", MLTagArguments::One, true},
    {"color:", MLTagArguments::Colour, true},
    {"shadowcolor:", MLTagArguments::Colour, false},
    {"linkcolor:", MLTagArguments::Colour, false},
    {"linkcolorhl:", MLTagArguments::Colour, false},
    {"shadow:", MLTagArguments::Pair, false},
    {"bitmap:", MLTagArguments::One, true},
    {"bitmapk:", MLTagArguments::One, false},
    {"spush>", MLTagArguments::None, true},
    {"spop>", MLTagArguments::None, true},
    {"sbreak>", MLTagArguments::None, true},
    {"just:left>", MLTagArguments::None, true},
    {"just:right>", MLTagArguments::None, true},
    {"just:center>", MLTagArguments::None, true},
    {"a:", MLTagArguments::One, true},
    {"/a>", MLTagArguments::None, true},
    {"lmargin%:", MLTagArguments::One, true},
    {"lmargin:", MLTagArguments::One, true},
    {"rmargin%:", MLTagArguments::One, true},
    {"rmargin:", MLTagArguments::One, true},
    {"clip:", MLTagArguments::One, true},
    {"/clip>", MLTagArguments::None, true},
    {"div:", MLTagArguments::One, true},
    {"tab:", MLTagArguments::List, true},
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
   size_t count = text.size() < keyword.size() ? text.size() : keyword.size();
   for (size_t i = 0; i < count; ++i)
      if (!sameLetters(text[i], keyword[i]))
         return false;
   return true;
}

// An argument of the layout: at least one character from at, ending at one
// of the terminators; the run also ends at ':', '>', a newline or the end.
// The index of the terminator found, or npos when the argument is malformed.
size_t argumentEnd(std::string_view tag, size_t at, std::string_view terminators)
{
   size_t end = at;
   while (end < tag.size() && std::strchr(":>\n", tag[end]) == nullptr &&
          terminators.find(tag[end]) == std::string_view::npos)
      ++end;
   if (end == at || end >= tag.size() || terminators.find(tag[end]) == std::string_view::npos)
      return std::string_view::npos;
   return end;
}

// Length of the arguments and the closing ">" from at, or 0 when malformed.
// Colours count only with six characters, the form StripMLControlChars takes.
size_t argumentsLength(std::string_view tag, size_t at, MLTagArguments arguments)
{
   size_t end = std::string_view::npos;
   switch (arguments)
   {
   case MLTagArguments::None:
      return at; // the keyword held the ">"
   case MLTagArguments::One:
      end = argumentEnd(tag, at, ">");
      break;
   case MLTagArguments::Colour:
      end = argumentEnd(tag, at, ">");
      if (end != std::string_view::npos && end - at != 6)
         end = std::string_view::npos;
      break;
   case MLTagArguments::FaceAndSize:
   case MLTagArguments::Pair:
      end = argumentEnd(tag, at, ":");
      if (end != std::string_view::npos)
         end = argumentEnd(tag, end + 1, ">");
      break;
   case MLTagArguments::List:
      for (end = argumentEnd(tag, at, ",>"); end != std::string_view::npos && tag[end] == ',';)
         end = argumentEnd(tag, end + 1, ",>");
      break;
   }
   return end == std::string_view::npos ? 0 : end + 1;
}

// Length of the stripped tag that begins at text's "<", or 0 when none does.
size_t strippedTagLength(std::string_view text)
{
   std::string_view tag = text.substr(0, MLMaxTagLength);
   std::string_view afterLess = tag.substr(1);
   for (U32 i = 0; i < gMLTagKeywordCount; ++i)
   {
      const MLTagKeyword& entry = gMLTagKeywords[i];
      size_t length = std::strlen(entry.keyword);
      if (afterLess.size() < length || !agreesWith(afterLess, entry.keyword))
         continue;
      // The first keyword that matches decides, as in the layout.
      if (!entry.stripped)
         return 0;
      return argumentsLength(tag, 1 + length, entry.arguments);
   }
   return 0;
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
   char* buffer = Con::getReturnBuffer(MLStrippedTextLength + 1);
   std::memcpy(buffer, stripped.c_str(), stripped.size() + 1);
   return buffer;
}
