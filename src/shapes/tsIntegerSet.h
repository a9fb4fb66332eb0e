// TSIntegerSet: which nodes or objects a sequence animates, as 192 bits (at
// most 192 animated nodes and objects per shape).
//
// Stored form (shape and sequence files, little-endian):
//   S32 (not used)   S32 word count n (0..6)   n x U32 words 0..n-1
// the words the record leaves out are clear.
#pragma once

#include "platform/types.h"

class Stream;

class TSIntegerSet
{
public:
   enum : U32
   {
      MaxWords = 6,
      MaxBits = MaxWords * 32,
   };

   bool test(U32 index) const
   {
      return index < MaxBits && (mBits[index >> 5] & (1u << (index & 31)));
   }
   void set(U32 index)
   {
      if (index < MaxBits)
         mBits[index >> 5] |= 1u << (index & 31);
   }
   void clear(U32 index)
   {
      if (index < MaxBits)
         mBits[index >> 5] &= ~(1u << (index & 31));
   }
   // Bits 0 .. n - 1 (n clamped to MaxBits); the bits above keep their value.
   void setAll(U32 n = MaxBits);
   void clearAll(U32 n = MaxBits);
   // Whether any of bits 0 .. n - 1 is set.
   bool testAll(U32 n = MaxBits) const;
   // this = this | other
   void overlap(const TSIntegerSet& other)
   {
      for (U32 i = 0; i < MaxWords; ++i)
         mBits[i] |= other.mBits[i];
   }
   // this = this & ~other
   void takeAway(const TSIntegerSet& other)
   {
      for (U32 i = 0; i < MaxWords; ++i)
         mBits[i] &= ~other.mBits[i];
   }
   bool isEmpty() const;
   U32 count() const;
   // The lowest member; MaxBits for the empty set.
   U32 start() const { return next(U32(-1)); }
   // The lowest member above index (any index below 0 as U32(-1)); MaxBits
   // when none is left.
   U32 next(U32 index) const;
   // One more than the highest member; 0 for the empty set.
   U32 end() const;
   bool operator==(const TSIntegerSet&) const = default;
   U32 getWord(U32 i) const { return mBits[i]; }

   // False, with the set unchanged, when the stream fails or the record
   // holds more words than a set has.
   bool read(Stream& stream);

private:
   U32 mBits[MaxWords] = {};
};
