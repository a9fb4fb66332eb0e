#include "core/patterns.h"

#include "console/console.h"

#include <cstring>

namespace
{
// ASCII case folding; other bytes are unchanged. Texts use the C locale.
char toUpperAscii(char c)
{
   return (c >= 'a' && c <= 'z') ? char(c - ('a' - 'A')) : c;
}

bool sameChar(char patternChar, char textChar, bool caseSensitive)
{
   if (patternChar == '?')
      return true;
   if (caseSensitive)
      return patternChar == textChar;
   return toUpperAscii(patternChar) == toUpperAscii(textChar);
}

// A reservation is only a hint; an absurd maximum must not reserve gigabytes.
constexpr U32 kMaxReserved = 1024;
} // namespace

// Matching walks pattern and text together. At a '*' it remembers where the
// star stood and first lets it match nothing; on a later mismatch it returns
// there and lets the star swallow one more character. Only the latest star
// needs revisiting (an earlier star's extra characters can always be given to
// the later one), so the work is bounded by pattern length x text length and
// nothing recurses. The text ending while pattern is left, a trailing '*'
// included, is a mismatch.
bool matchesPattern(const char* pattern, const char* text, bool caseSensitive)
{
   if (!pattern || !text)
      return false;
   const char* starPattern = nullptr;
   const char* starText = nullptr;
   while (*text)
   {
      if (*pattern == '*')
      {
         starPattern = ++pattern;
         starText = text;
      }
      else if (*pattern && sameChar(*pattern, *text, caseSensitive))
      {
         ++pattern;
         ++text;
      }
      else if (starPattern)
      {
         pattern = starPattern;
         text = ++starText;
      }
      else
         return false;
   }
   return *pattern == 0;
}

bool matchesAnyPattern(const char* patterns, const char* text, bool caseSensitive)
{
   if (!patterns || !text)
      return false;
   // The list is cut into 0-terminated patterns in place; empty ones are skipped.
   std::string list(patterns);
   for (char& c : list)
      if (c == ' ' || c == '\t')
         c = 0;
   for (size_t start = 0; start < list.size(); start += std::strlen(list.c_str() + start) + 1)
      if (list[start] && matchesPattern(list.c_str() + start, text, caseSensitive))
         return true;
   return false;
}

PatternMatchList::PatternMatchList(const char* pattern, U32 maximumMatches)
   : mMaximumMatches(maximumMatches)
{
   setPattern(pattern);
   mMatches.reserve(maximumMatches < kMaxReserved ? maximumMatches : kMaxReserved);
}

void PatternMatchList::setPattern(const char* pattern)
{
   mPattern = pattern ? pattern : "";
   for (char& c : mPattern)
      c = toUpperAscii(c);
}

bool PatternMatchList::offer(const char* text, bool caseSensitive)
{
   if (!text || mMatches.size() >= mMaximumMatches)
      return false;
   size_t length = strnlen(text, MaxTextLength + 1);
   if (length > MaxTextLength)
   {
      Con::errorf("PatternMatchList::offer - text of more than %u characters refused: '%.64s...'",
                  MaxTextLength, text);
      return false;
   }
   char upper[MaxTextLength + 1];
   for (size_t i = 0; i <= length; ++i)
      upper[i] = toUpperAscii(text[i]);
   if (!matchesPattern(mPattern.c_str(), upper, caseSensitive))
      return false;
   mMatches.push_back(text);
   return true;
}
