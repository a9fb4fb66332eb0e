/*
 * Folds chat text byte by byte to the letters A to Z and walks a letter trie with them, so that
 * one listed word catches many spellings. addBadWord grows the trie; matchAt walks it from one
 * start, and containsBadWords and filterString try successive starts, the latter overwriting the
 * letters found in a copy. Adding and searching share one fold table, so a change to it affects
 * both. The script functions work on one global filter, which initBadWordFilter must make first;
 * until then they log an error and return the text unchanged or false.
 */
#include "game/chat/badWordFilter.h"

#include "console/console.h"
#include "console/consoleObject.h"
#include "game/gameFunctions.h"

#include <cstring>

namespace
{
// Bytes 0x80 and above that stand for a letter: accented letters and
// look-alike signs of Windows-1252.
struct HighLetter
{
   // Both ends are included; a single byte has first equal to last.
   U8 first, last;
   char letter;
};
constexpr HighLetter kHighLetters[] = {
   {0x80, 0x80, 'C'}, {0x83, 0x83, 'F'}, {0x86, 0x87, 'T'}, {0x8A, 0x8A, 'S'}, {0x8C, 0x8C, 'C'},
   {0x8E, 0x8E, 'Z'}, {0x9A, 0x9A, 'S'}, {0x9C, 0x9C, 'C'}, {0x9E, 0x9E, 'Z'}, {0x9F, 0x9F, 'Y'},
   {0xA2, 0xA2, 'C'}, {0xA3, 0xA3, 'L'}, {0xA4, 0xA4, 'O'}, {0xA5, 0xA5, 'Y'}, {0xA7, 0xA7, 'S'},
   {0xA9, 0xA9, 'C'}, {0xAA, 0xAA, 'A'}, {0xAE, 0xAE, 'R'}, {0xB2, 0xB2, 'U'}, {0xB3, 0xB3, 'T'},
   {0xB5, 0xB5, 'U'}, {0xB6, 0xB6, 'P'}, {0xB9, 0xB9, 'I'}, {0xBA, 0xBA, 'O'}, {0xC0, 0xC6, 'A'},
   {0xC7, 0xC7, 'C'}, {0xC8, 0xCB, 'E'}, {0xCC, 0xCF, 'I'}, {0xD0, 0xD0, 'D'}, {0xD1, 0xD1, 'N'},
   {0xD2, 0xD6, 'O'}, {0xD7, 0xD7, 'X'}, {0xD8, 0xD8, 'O'}, {0xD9, 0xDC, 'U'}, {0xDD, 0xDD, 'Y'},
   {0xDE, 0xDE, 'D'}, {0xDF, 0xDF, 'B'}, {0xE0, 0xE6, 'A'}, {0xE7, 0xE7, 'C'}, {0xE8, 0xEB, 'E'},
   {0xEC, 0xEF, 'I'}, {0xF0, 0xF0, 'D'}, {0xF1, 0xF1, 'N'}, {0xF2, 0xF6, 'O'}, {0xF8, 0xF8, 'O'},
   {0xF9, 0xFC, 'U'}, {0xFD, 0xFD, 'Y'}, {0xFE, 0xFE, 'D'}, {0xFF, 0xFF, 'Y'},
};

constexpr std::array<char, 256> makeFoldTable()
{
   std::array<char, 256> table{};
   // Everything starts as skipped, and the later steps overwrite the bytes that count as letters.
   // The digits 2 to 9 and the space therefore act as separators.
   for (U32 byte = 0; byte < 256; ++byte)
      table[byte] = '-';
   for (char c = 'A'; c <= 'Z'; ++c)
   {
      table[U8(c)] = c;
      table[U8(c - 'A' + 'a')] = c;
   }
   table[U8('0')] = 'O';
   table[U8('1')] = 'I';
   for (const HighLetter& high : kHighLetters)
      for (U32 byte = high.first; byte <= high.last; ++byte)
         table[byte] = high.letter;
   return table;
}
constexpr std::array<char, 256> kFoldTable = makeFoldTable();

// How far the replacement sequence moves after each replaced word.
constexpr U8 kStepTable[32] = {1, 2, 1, 3, 2, 5, 1, 4, 3, 1, 2, 7, 1, 2, 4, 1,
                               3, 1, 5, 2, 1, 6, 2, 1, 4, 3, 1, 2, 8, 1, 3, 2};

// Made-up words no chat needs, so that the filter is seen at work without
// touching real language; mods add their own with addBadWord.
constexpr const char* kBuiltInWords[] = {"xyzzy",  "plugh",  "frotz",   "grault",   "garply", "wibblex",
                                         "zorchq", "flarpz", "quuxbar", "blorbflx", "snarfz"};

std::unique_ptr<BadWordFilter> gFilter;

S32 letterIndex(char folded)
{
   // Only for A to Z: '-' would give -20, outside the node, so callers must sort it out first.
   return folded - 'A';
}
} // namespace

char BadWordFilter::foldTable(U8 byte)
{
   return kFoldTable[byte];
}

const char* BadWordFilter::defaultReplacement()
{
   return "thaumarch";
}

BadWordFilter::BadWordFilter()
{
   // The root must exist before any walk, since adding and matching both start at node 0.
   mNodes.emplace_back();
   mNodes.back().fill(NoWord);
}

// --- the word list -------------------------------------------------------------------------------

bool BadWordFilter::addBadWord(std::string_view word)
{
   if (word.size() > MaxWordLength)
      return false;
   // The whole word is checked before the trie is touched, so a word refused here leaves no
   // half-built branch.
   for (char c : word)
      if (foldTable(U8(c)) == '-')
         return false;
   U32 node = 0;
   for (size_t i = 0; i < word.size(); ++i)
   {
      const bool last = i + 1 == word.size();
      U16& entry = mNodes[node][letterIndex(foldTable(U8(word[i])))];
      // This also refuses a word that is listed already.
      if (entry == WordEnds)
         return false; // a shorter listed word covers this one
      if (last)
      {
         // Also where a longer listed word goes on: the shorter one is
         // found first wherever the longer one stands.
         entry = WordEnds;
         return true;
      }
      if (entry == NoWord)
      {
         // Indices must stay below the two marker values, so 0xFFFD is the last one a node can
         // have.
         if (mNodes.size() >= NoWord)
            return false;
         // Written before the vector grows: emplace_back may move the nodes and leave the
         // reference entry dangling. For the same reason the entry is looked up afresh below.
         entry = U16(mNodes.size());
         mNodes.emplace_back();
         mNodes.back().fill(NoWord);
      }
      node = mNodes[node][letterIndex(foldTable(U8(word[i])))];
   }
   // Only an empty word gets here; any other returns at its last letter or earlier.
   return true;
}

// --- finding and replacing ------------------------------------------------------------------------

size_t BadWordFilter::matchAt(std::string_view text, size_t start, std::vector<size_t>* letters) const
{
   // For the listed word "xyzzy", the text "x.Y z-zY" gives the places 0, 2, 4, 6 and 7 and the
   // end 8. After a result of 0 the places may hold a partial walk and mean nothing.
   if (letters)
      letters->clear();
   U32 node = 0;
   for (size_t at = start; at < text.size(); ++at)
   {
      const char folded = foldTable(U8(text[at]));
      if (folded == '-')
         continue;
      const U16 entry = mNodes[node][letterIndex(folded)];
      if (entry == NoWord)
         return 0;
      if (letters)
         letters->push_back(at);
      if (entry == WordEnds)
         return at + 1;
      node = entry;
   }
   return 0;
}

bool BadWordFilter::containsBadWords(std::string_view text) const
{
   // Each byte is tried as a start and word boundaries play no part, so "plugh" is also found
   // inside a longer word.
   for (size_t start = 0; start < text.size(); ++start)
      if (matchAt(text, start, nullptr))
         return true;
   return false;
}

std::string BadWordFilter::filterString(std::string_view text, std::string_view replacement)
{
   // An empty replacement would make the modulo below divide by zero.
   if (replacement.empty())
      replacement = defaultReplacement();
   std::string out(text);
   std::vector<size_t> letters;
   letters.reserve(MaxWordLength);
   size_t start = 0;
   while (start < text.size())
   {
      const size_t end = matchAt(text, start, &letters);
      if (!end)
      {
         ++start;
         continue;
      }
      for (size_t at : letters)
      {
         // A new filter turns "plugh" into "thurc": mStep goes 0, 1, 3, 6, 7 through "thaumarch"
         // and ends at 11. It moves on after each letter and is kept between calls, so the next
         // word begins elsewhere in the sequence.
         out[at] = replacement[mStep % replacement.size()];
         mStep += kStepTable[mStep % 32];
      }
      // The search goes on after the match, so replaced words never overlap.
      start = end;
   }
   return out;
}

// --- the global filter and its script functions ----------------------------------------------------

BadWordFilter* BadWordFilter::get()
{
   return gFilter.get();
}

void BadWordFilter::create()
{
   // Calling this again starts a new filter: words added by scripts and the replacement step are
   // lost.
   gFilter = std::make_unique<BadWordFilter>();
   for (const char* word : kBuiltInWords)
      gFilter->addBadWord(word);
}

void initBadWordFilter()
{
   // Only an unset or empty preference gets the default; a "0" set earlier stays.
   if (!*Con::getVariable("$pref::enableBadWordFilter"))
      Con::setBoolVariable("$pref::enableBadWordFilter", true);
   BadWordFilter::create();
}

namespace
{
BadWordFilter* filterOrError(const char* function)
{
   BadWordFilter* filter = BadWordFilter::get();
   if (!filter)
      Con::errorf("%s - the word filter is not made yet.", function);
   return filter;
}
} // namespace

ConsoleFunction(filterString, const char*, 2, 3, "(text, [replacementCharacters])")
{
   BadWordFilter* filter = filterOrError("filterString");
   if (!filter)
      return argv[1];
   const std::string filtered = filter->filterString(argv[1], argc > 2 ? argv[2] : "");
   // The local string ends with this function, so the result, with its terminator, is copied to
   // the console's return buffer.
   char* out = Con::getReturnBuffer(U32(filtered.size() + 1));
   std::memcpy(out, filtered.c_str(), filtered.size() + 1);
   return out;
}

ConsoleFunction(containsBadWords, bool, 2, 2, "(text)")
{
   BadWordFilter* filter = filterOrError("containsBadWords");
   return filter && filter->containsBadWords(argv[1]);
}

ConsoleFunction(addBadWord, bool, 2, 2, "(word)")
{
   BadWordFilter* filter = filterOrError("addBadWord");
   return filter && filter->addBadWord(argv[1]);
}
