// BadWordFilter: finds listed words in chat text however they are spelled
// (capitals, accented letters, look-alike digits, separators in between) and
// overwrites their letters. Scripts decide by $pref::enableBadWordFilter
// whether to use it ("filterString", "containsBadWords", "addBadWord").
//
// The words live in a letter trie. Each node has one 16-bit entry per
// letter A..Z:
//
//   0xFFFE          no listed word continues with this letter
//   0xFFFF          a listed word ends with this letter
//   0 .. 0xFFFD     the index of the node the words continue in
//
// Node 0 is the root. A word ending where a longer listed word goes on
// replaces the rest of that branch: the shorter word is found wherever the
// longer one is.
//
// Main thread only: the replacement step persists across calls.
#pragma once

#include "platform/types.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class BadWordFilter
{
public:
   static constexpr U32 MaxWordLength = 32;
   static constexpr U16 NoWord = 0xFFFE;
   static constexpr U16 WordEnds = 0xFFFF;
   // The letter A..Z a byte of Windows-1252 text stands for, or '-' for a
   // byte the walk skips.
   static char foldTable(U8 byte);

   BadWordFilter();

   // False for a word longer than MaxWordLength, with a byte that folds to
   // '-', or one a shorter listed word already covers; true otherwise (an
   // empty word changes nothing).
   bool addBadWord(std::string_view word);
   bool containsBadWords(std::string_view text) const;
   // A copy of text with the letters of every listed word overwritten from
   // replacement in turn (the default characters when it is empty); the
   // separators between them stay.
   std::string filterString(std::string_view text, std::string_view replacement = {});

   static const char* defaultReplacement();
   // The filter the script functions use, made at start-up
   // (initBadWordFilter, gameFunctions.h); null before.
   static BadWordFilter* get();
   static void create();

private:
   using Node = std::array<U16, 26>;
   // The end of the listed word starting at start (one past its last
   // letter), its letters' places in letters; 0 when none starts there.
   size_t matchAt(std::string_view text, size_t start, std::vector<size_t>* letters) const;

   std::vector<Node> mNodes;
   U32 mStep = 0;
};
