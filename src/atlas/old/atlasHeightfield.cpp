/*
 * Turns raw unsigned 16-bit samples into signed heights. The whole block is read before storeRaw16
 * converts it, so a short stream leaves the heights as they were.
 */
#include "atlas/old/atlasHeightfield.h"

#include "console/console.h"
#include "core/stream.h"

bool AtlasHeightfield::loadRaw16(Stream& stream)
{
   const size_t count = size_t(getSize()) * getSize();
   std::vector<U8> bytes(count * 2);
   if (!stream.readBytes(U32(bytes.size()), bytes.data()))
   {
      Con::errorf("AtlasHeightfield::loadRaw16 - Failed to read data!");
      return false;
   }
   storeRaw16(bytes);
   return true;
}

void AtlasHeightfield::storeRaw16(const std::vector<U8>& bytes)
{
   // The shorter of the two arrays ends the loop, and an odd last byte is ignored. Bytes 00 80
   // make 32768 and are stored as 0; bytes 00 00 become -32768.
   for (size_t i = 0; i < mHeights.size() && 2 * i + 1 < bytes.size(); ++i)
      mHeights[i] = S16(S32(bytes[2 * i] | bytes[2 * i + 1] << 8) - 32768);
}
