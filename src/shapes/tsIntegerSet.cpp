#include "shapes/tsIntegerSet.h"

#include "core/stream.h"

#include <bit>

void TSIntegerSet::clearAll()
{
   for (U32& word : mBits)
      word = 0;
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
