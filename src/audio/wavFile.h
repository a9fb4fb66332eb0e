// The RIFF walk of WAV files, shared by AudioBuffer (whole files) and
// WavStreamSource (files read piece by piece). All numbers little-endian:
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
#pragma once

#include "platform/types.h"

class Stream;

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
   U32 getFrameBytes() const { return U32(channels) * bits / 8; }
};

// Where a WAV file's samples lie.
struct WavData
{
   WavFormat format;
   U32 start = 0;     // stream position of the first sample byte
   U32 available = 0; // bytes of the chunk the file holds
   U32 claimed = 0;   // the size the chunk header claims

   // The whole frames of the available bytes.
   U32 getSampleBytes() const { return available - available % format.getFrameBytes(); }
};

// Walks the chunks of the stream, which stands at the file's start, and
// leaves it at the first sample byte. False, with a warning naming the file
// (name is only for the messages) and the reason, for a file that is not a
// playable WAV file or holds no samples.
bool readWavHeader(Stream& stream, const char* name, WavData& out);
