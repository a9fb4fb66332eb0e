// The sound file decoders of AudioBuffer.
//
// WAV: a RIFF form of chunks, all numbers little-endian:
//
//   "RIFF" | form length u32 | "WAVE" | chunk | chunk | ...
//   chunk: id (4 bytes) | size u32 | size bytes | a pad byte when size is odd
//   "fmt ": format tag u16 (1 = PCM) | channels u16 | sample rate u32 |
//           byte rate u32 | block align u16 | bits per sample u16 | ...
//   "data": the samples, frames of channels x bits / 8 bytes
//
// The chunks are walked by their sizes, never beyond the form or the stream:
// a size that runs past the end is cut to the bytes there. Only 8 or 16-bit
// PCM in mono or stereo is taken, and only a "data" chunk that follows its
// format; every other chunk is stepped over.
//
// Ogg Vorbis: decoded whole to 16-bit with the reader of vorbisFile.h. The
// samples that came out are kept: a file that ends before the length its
// pages claim, or a chain whose format changes, keeps what came before.
#include "audio/audioBuffer.h"

#include "audio/vorbisFile.h"
#include "console/console.h"
#include "core/stream.h"

#include <vorbis/codec.h>

#include <algorithm>
#include <cstring>

namespace
{
// OpenAL takes a buffer's size as a signed 32-bit count.
constexpr U32 kMaxSampleBytes = 0x7FFFFFFF;
// Bytes decoded at a time, and reserved ahead at most, for Ogg files.
constexpr U32 kOggPiece = 65536;
constexpr U32 kOggReserve = 4u << 20;

U32 readU32(const U8* bytes)
{
   return U32(bytes[0]) | (U32(bytes[1]) << 8) | (U32(bytes[2]) << 16) | (U32(bytes[3]) << 24);
}

U16 readU16(const U8* bytes)
{
   return U16(bytes[0] | (bytes[1] << 8));
}

// Little-endian 16-bit samples to the host's order, in place.
void littleEndianToHost16(std::vector<U8>& bytes)
{
   for (size_t at = 0; at + 1 < bytes.size(); at += 2)
   {
      S16 value = S16(readU16(&bytes[at]));
      std::memcpy(&bytes[at], &value, 2);
   }
}

struct WavFormat
{
   U16 tag = 0;
   U16 channels = 0;
   U32 rate = 0;
   U16 bits = 0;

   bool isPlayable() const
   {
      return tag == 1 && (channels == 1 || channels == 2) && (bits == 8 || bits == 16) && rate > 0;
   }
};

bool readWavFormat(Stream& stream, U32 body, const char* name, WavFormat& format)
{
   U8 bytes[16];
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

bool readWavData(Stream& stream, U32 body, U32 claimed, const WavFormat& format, const char* name,
                 AudioSampleData& out)
{
   out.setFormat(format.channels, format.bits, format.rate);
   U32 usable = body - body % out.getFrameBytes();
   if (usable == 0)
   {
      Con::warnf("AudioBuffer: '%s' holds no samples", name);
      return false;
   }
   out.bytes.resize(usable);
   if (!stream.readBytes(usable, out.bytes.data()))
   {
      Con::warnf("AudioBuffer: the samples of '%s' cannot be read", name);
      return false;
   }
   if (body < claimed)
      Con::warnf("AudioBuffer: '%s' is cut short: %u of %u sample bytes", name, body, claimed);
   if (format.bits == 16)
      littleEndianToHost16(out.bytes);
   return true;
}
} // namespace

void AudioSampleData::setFormat(U32 channelCount, U32 bits, U32 rate)
{
   channels = channelCount;
   bitsPerSample = bits;
   frequency = rate;
   if (channels == 1)
      format = bits == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
   else
      format = bits == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
}

bool AudioBuffer::decodeWAV(Stream& stream, const char* name, AudioSampleData& out)
{
   const U64 streamSize = stream.getStreamSize();
   U8 header[12];
   if (!stream.readBytes(12, header))
   {
      Con::warnf("AudioBuffer: '%s' is too short for a WAV file", name);
      return false;
   }
   const U32 formLength = readU32(header + 4);
   const U64 formEnd = std::min<U64>(8 + U64(formLength) + (formLength & 1), streamSize);
   WavFormat format;
   bool haveFormat = false;
   for (U64 at = 12; at + 8 <= formEnd;)
   {
      U8 chunk[8];
      if (!stream.setPosition(U32(at)) || !stream.readBytes(8, chunk))
         break;
      const U32 size = readU32(chunk + 4);
      const U32 body = U32(std::min<U64>(size, formEnd - at - 8));
      if (std::memcmp(chunk, "fmt ", 4) == 0)
      {
         if (!readWavFormat(stream, body, name, format))
            return false;
         haveFormat = true;
      }
      else if (std::memcmp(chunk, "data", 4) == 0)
      {
         if (haveFormat)
            return readWavData(stream, body, size, format, name, out);
         Con::warnf("AudioBuffer: '%s' has samples before their format", name);
         return false;
      }
      at += 8 + U64(size) + (size & 1);
   }
   Con::warnf("AudioBuffer: '%s' holds no samples", name);
   return false;
}

bool AudioBuffer::decodeOgg(Stream& stream, const char* name, AudioSampleData& out)
{
   OggVorbisFile reader;
   S32 result = reader.ov_open(&stream, nullptr, 0);
   if (result < 0)
   {
      Con::warnf("AudioBuffer: '%s' is not a readable Ogg Vorbis file (error %d)", name, result);
      return false;
   }
   const vorbis_info* info = reader.ov_info(-1);
   if (info->channels < 1 || info->channels > 2)
   {
      Con::warnf("AudioBuffer: '%s' has %d channels; only mono and stereo play", name,
                 info->channels);
      return false;
   }
   out.setFormat(U32(info->channels), 16, U32(info->rate));
   const U32 frameBytes = out.getFrameBytes();
   const S64 total = reader.ov_pcm_total(-1);
   const U64 maxBytes = kMaxSampleBytes - kMaxSampleBytes % frameBytes;
   const U64 claimed = total > 0 ? std::min<U64>(U64(total) * frameBytes, maxBytes) : maxBytes;
   out.bytes.reserve(size_t(std::min<U64>(claimed, kOggReserve)));
   while (out.bytes.size() < claimed)
   {
      size_t before = out.bytes.size();
      S32 piece = S32(std::min<U64>(kOggPiece, claimed - before));
      out.bytes.resize(before + size_t(piece));
      S32 got = reader.readPcm(reinterpret_cast<char*>(out.bytes.data() + before), piece);
      out.bytes.resize(before + size_t(got));
      if (got < piece)
         break;
   }
   if (out.bytes.empty())
   {
      Con::warnf("AudioBuffer: '%s' holds no samples", name);
      return false;
   }
   if (total > 0 && out.bytes.size() < claimed)
      Con::warnf("AudioBuffer: '%s' ends early: %u of %llu samples", name,
                 U32(out.bytes.size() / frameBytes), (unsigned long long)total);
   littleEndianToHost16(out.bytes);
   return true;
}
