#include "core/crc.h"

#include "core/stream.h"

namespace
{
// 256 entries: entry i is i shifted right 8 times, each shift XORing the
// polynomial when the bit shifted out was 1.
struct CRCTable
{
   U32 entries[256];

   CRCTable()
   {
      for (U32 i = 0; i < 256; ++i)
      {
         U32 c = i;
         for (S32 bit = 0; bit < 8; ++bit)
            c = (c >> 1) ^ ((c & 1) ? 0xEDB88320u : 0);
         entries[i] = c;
      }
   }
};

// Built on first use; the language makes the first build thread-safe.
const U32* crcTable()
{
   static const CRCTable table;
   return table.entries;
}

constexpr U32 StreamBlockSize = 4096;
} // namespace

U32 calculateCRC(const void* data, U32 length, U32 crc)
{
   const U32* table = crcTable();
   const U8* bytes = static_cast<const U8*>(data);
   for (U32 i = 0; i < length; ++i)
      crc = (crc >> 8) ^ table[(bytes[i] ^ crc) & 0xFF];
   return crc;
}

U32 calculateCRCStream(Stream& stream, U32 crc)
{
   if (!stream.setPosition(0))
      return crc;
   U8 block[StreamBlockSize];
   U32 size = stream.getStreamSize();
   for (U32 done = 0; done < size;)
   {
      U32 count = size - done < StreamBlockSize ? size - done : StreamBlockSize;
      if (!stream.readBytes(count, block))
         break;
      crc = calculateCRC(block, count, crc);
      done += count;
   }
   stream.setPosition(0);
   return crc;
}
