// The sound file decoders of AudioBuffer.
//
// WAV: the chunks are walked by wavFile.h; the samples of the "data" chunk
// are taken whole.
//
// Ogg Vorbis: decoded whole to 16-bit with the reader of vorbisFile.h. The
// samples that came out are kept: a file that ends before the length its
// pages claim, or a chain whose format changes, keeps what came before.
#include "audio/audioBuffer.h"

#include "audio/vorbisFile.h"
#include "audio/wavFile.h"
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

U16 readLittle16(const U8* bytes)
{
   return U16(bytes[0] | (bytes[1] << 8));
}

// Little-endian 16-bit samples to the host's order, in place.
void littleEndianToHost16(std::vector<U8>& bytes)
{
   for (size_t at = 0; at + 1 < bytes.size(); at += 2)
   {
      S16 value = S16(readLittle16(&bytes[at]));
      std::memcpy(&bytes[at], &value, 2);
   }
}

bool readWavSamples(Stream& stream, const WavData& wav, const char* name, AudioSampleData& out)
{
   out.setFormat(wav.format.channels, wav.format.bits, wav.format.rate);
   out.bytes.resize(wav.getSampleBytes());
   if (!stream.readBytes(U32(out.bytes.size()), out.bytes.data()))
   {
      Con::warnf("AudioBuffer: the samples of '%s' cannot be read", name);
      return false;
   }
   if (wav.available < wav.claimed)
      Con::warnf("AudioBuffer: '%s' is cut short: %u of %u sample bytes", name, wav.available,
                 wav.claimed);
   if (wav.format.bits == 16)
      littleEndianToHost16(out.bytes);
   return true;
}
} // namespace

void AudioSampleData::setFormat(U32 channelCount, U32 bits, U32 rate)
{
   channels = channelCount;
   bitsPerSample = bits;
   frequency = rate;
   format = alFormatOf(channels, bits);
}

ALenum alFormatOf(U32 channels, U32 bits)
{
   if (channels == 1)
      return bits == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
   return bits == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
}

bool AudioBuffer::decodeWAV(Stream& stream, const char* name, AudioSampleData& out)
{
   WavData wav;
   return readWavHeader(stream, name, wav) && readWavSamples(stream, wav, name, out);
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
