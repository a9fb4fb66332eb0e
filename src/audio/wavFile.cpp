// The RIFF walk of WAV files (the layout is drawn in wavFile.h).
#include "audio/wavFile.h"

#include "console/console.h"
#include "core/stream.h"

#include <algorithm>
#include <cstring>

namespace
{
// Assembling the value from single bytes makes it independent of the machine's byte order and the
// buffer's alignment. Each byte is widened to U32 first, because a plain int shifted by 24 could
// reach the sign bit. Bytes 44 AC 00 00 give 0xAC44, which is 44100.
U32 readU32(const U8* bytes)
{
   return U32(bytes[0]) | (U32(bytes[1]) << 8) | (U32(bytes[2]) << 16) | (U32(bytes[3]) << 24);
}

U16 readU16(const U8* bytes)
{
   return U16(bytes[0] | (bytes[1] << 8));
}

bool readWavFormat(Stream& stream, U32 body, const char* name, WavFormat& format)
{
   U8 bytes[16];
   // The size is tested before the read, so a short chunk is not filled up with bytes of whatever
   // follows it.
   if (body < 16 || !stream.readBytes(16, bytes))
   {
      Con::warnf("AudioBuffer: the format chunk of '%s' is cut short", name);
      return false;
   }
   format.tag = readU16(bytes);
   format.channels = readU16(bytes + 2);
   format.rate = readU32(bytes + 4);
   format.bits = readU16(bytes + 14);
   if (format.isPlayable())
      return true;
   Con::warnf("AudioBuffer: '%s' is format %u with %u channels of %u bits at %u Hz; only 8 "
              "or 16-bit PCM in mono or stereo plays",
              name, format.tag, format.channels, format.bits, format.rate);
   return false;
}

// The samples of a "data" chunk whose body (cut to the file) is body bytes.
bool takeWavData(Stream& stream, U32 body, U32 claimed, const char* name, WavData& out)
{
   out.start = stream.getPosition();
   out.available = body;
   out.claimed = claimed;
   // getSampleBytes divides by the frame size, so out.format must already have passed isPlayable.
   // With 4-byte frames (16-bit stereo), 10 bytes count as 8, and 3 bytes count as none and are
   // refused.
   if (out.getSampleBytes() > 0)
      return true;
   Con::warnf("AudioBuffer: '%s' holds no samples", name);
   return false;
}
} // namespace

bool readWavHeader(Stream& stream, const char* name, WavData& out)
{
   const U64 streamSize = stream.getStreamSize();
   U8 header[12];
   if (!stream.readBytes(12, header))
   {
      Con::warnf("AudioBuffer: '%s' is too short for a WAV file", name);
      return false;
   }
   const U32 formLength = readU32(header + 4);
   // The sum is made in 64 bits because a form length near the U32 limit would wrap to a tiny end.
   const U64 formEnd = std::min<U64>(8 + U64(formLength) + (formLength & 1), streamSize);
   bool haveFormat = false;
   // Asking for a whole chunk header also keeps formEnd - at - 8 below from going under zero.
   for (U64 at = 12; at + 8 <= formEnd;)
   {
      U8 chunk[8];
      if (!stream.setPosition(U32(at)) || !stream.readBytes(8, chunk))
         break;
      const U32 size = readU32(chunk + 4);
      const U32 body = U32(std::min<U64>(size, formEnd - at - 8));
      if (std::memcmp(chunk, "fmt ", 4) == 0)
      {
         if (!readWavFormat(stream, body, name, out.format))
            return false;
         haveFormat = true;
      }
      else if (std::memcmp(chunk, "data", 4) == 0)
      {
         if (haveFormat)
            return takeWavData(stream, body, size, name, out);
         Con::warnf("AudioBuffer: '%s' has samples before their format", name);
         return false;
      }
      // The step uses the claimed size, not the cut one, so a chunk running past the form ends the
      // walk. A 5-byte chunk at 12 puts the next one at 12 + 8 + 5 + 1 = 26.
      at += 8 + U64(size) + (size & 1);
   }
   Con::warnf("AudioBuffer: '%s' holds no samples", name);
   return false;
}
