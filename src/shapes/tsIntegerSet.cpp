/*
 * Works on a fixed 192-bit set a word at a time, bit i sitting in word i / 32 at position i % 32.
 * Ranges are applied through per-word masks, and searches skip words with no member.
 */
#include "shapes/tsIntegerSet.h"

#include "core/stream.h"

#include <bit>

namespace
{
// The mask of the bits of word w that lie below n.
U32 maskBelow(U32 w, U32 n)
{
   const U32 first = w * 32;
   if (n <= first)
      return 0;
   // Shifting by 32 is undefined, so a word wholly below n takes the full mask: n = 40 gives ~0u
   // for word 0 and 0xFF for word 1.
   return n - first >= 32 ? ~0u : (1u << (n - first)) - 1;
}
} // namespace

void TSIntegerSet::setAll(U32 n)
{
   for (U32 w = 0; w < MaxWords; ++w)
      mBits[w] |= maskBelow(w, n);
}

void TSIntegerSet::clearAll(U32 n)
{
   for (U32 w = 0; w < MaxWords; ++w)
      mBits[w] &= ~maskBelow(w, n);
}

bool TSIntegerSet::testAll(U32 n) const
{
   for (U32 w = 0; w < MaxWords; ++w)
      if (mBits[w] & maskBelow(w, n))
         return true;
   return false;
}

U32 TSIntegerSet::next(U32 index) const
{
   U32 i = index + 1; // U32(-1) + 1 starts at 0
   while (i < MaxBits)
   {
      // The shift drops bits below i, so the trailing zeros are the distance to go: with only bit
      // 37 set, i = 33 leaves 16, and 33 + 4 = 37.
      const U32 word = mBits[i >> 5] >> (i & 31);
      if (word)
         return i + U32(std::countr_zero(word));
      i = (i | 31) + 1;
   }
   return MaxBits;
}

bool TSIntegerSet::isEmpty() const
{
   for (U32 word : mBits)
      if (word)
         return false;
   return true;
}

U32 TSIntegerSet::count() const
{
   U32 n = 0;
   for (U32 word : mBits)
      n += U32(std::popcount(word));
   return n;
}

U32 TSIntegerSet::end() const
{
   // Scans from the top word down; highest member 37 has 26 leading zeros in word 1, giving 32 +
   // 32 - 26 = 38.
   for (U32 i = MaxWords; i-- > 0;)
      if (mBits[i])
         return i * 32 + 32 - U32(std::countl_zero(mBits[i]));
   return 0;
}

bool TSIntegerSet::read(Stream& stream)
{
   S32 unused = 0, words = 0;
   if (!stream.read(&unused) || !stream.read(&words) || words < 0 || words > S32(MaxWords))
      return false;
   U32 bits[MaxWords] = {};
   for (S32 i = 0; i < words; ++i)
      if (!stream.read(&bits[i]))
         return false;
   for (U32 i = 0; i < MaxWords; ++i)
      mBits[i] = bits[i];
   return true;
}
