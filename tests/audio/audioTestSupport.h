// Helpers of the audio tests: an OpenAL context on OpenAL Soft's null
// backend, sound fixtures made by sox and oggenc with oggdec's decoding of
// them as the reference, and WAV files written byte by byte from the format's
// description.
#pragma once

#include "../fileTestSupport.h"
#include "audio/openAL.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

// The system's OpenAL with a current context on the null device, for the
// life of the object. ok() tells whether all of it came up.
class OpenALContext
{
public:
   OpenALContext()
   {
      OpenAL::setLibraryName(nullptr);
      if (!OpenAL::load())
         return;
      mDevice = OpenAL::alcOpenDevice(nullptr);
      mContext = mDevice ? OpenAL::alcCreateContext(mDevice, nullptr) : nullptr;
      if (mContext)
         OpenAL::alcMakeContextCurrent(mContext);
   }
   ~OpenALContext()
   {
      OpenAL::alcMakeContextCurrent(nullptr);
      if (mContext)
         OpenAL::alcDestroyContext(mContext);
      if (mDevice)
         OpenAL::alcCloseDevice(mDevice);
      OpenAL::unload();
   }
   OpenALContext(const OpenALContext&) = delete;
   OpenALContext& operator=(const OpenALContext&) = delete;

   bool ok() const { return mContext != nullptr; }

private:
   ALCdevice* mDevice = nullptr;
   ALCcontext* mContext = nullptr;
};

// Runs a shell command quietly; true when it succeeded.
inline bool runQuietly(const std::string& command)
{
   return std::system(("(" + command + ") >/dev/null 2>&1").c_str()) == 0;
}

// 16-bit little-endian samples of a raw file (oggdec's -R output).
inline std::vector<S16> readRawS16(const std::string& path)
{
   std::vector<U8> bytes = readFileBytes(path);
   std::vector<S16> samples(bytes.size() / 2);
   for (size_t i = 0; i < samples.size(); ++i)
      samples[i] = S16(U16(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
   return samples;
}

// Ogg Vorbis files made once per test program in a temporary folder, each
// with oggdec's decoding beside it ("<name>.ogg.raw"; for the chained file,
// the decodings of its two links one after the other):
//   mono.ogg     10 s of pink noise at 22050 Hz, mono   (220500 samples, 15 pages)
//   stereo.ogg   1.5 s of a tone and noise at 44100 Hz  (66150 samples)
//   second.ogg   2 s of brown noise at 22050 Hz, mono   (44100 samples)
//   chained.ogg  mono.ogg followed by second.ogg: two links
//   three.ogg    0.2 s of a tone in three channels at 8000 Hz
//   long.ogg     20 s of two tones at 44100 Hz, stereo  (882000 samples)
// The sounds stay below half of full scale, where the reader's conversion
// (x * 32767, cut toward zero) and oggdec's (x * 32768, rounded) differ by
// at most 1.
class OggFixtures
{
public:
   static const OggFixtures& get()
   {
      static OggFixtures fixtures;
      return fixtures;
   }
   std::string path(const std::string& name) const { return mDir / name; }
   std::vector<U8> bytes(const std::string& name) const { return readFileBytes(path(name)); }
   std::vector<S16> reference(const std::string& name) const
   {
      return readRawS16(path(name + ".raw"));
   }
   bool ok() const { return mOk; }

private:
   OggFixtures()
   {
      const std::string d = "cd '" + mDir.path() + "' && ";
      mOk = make(d, "mono", "-r 22050 -c 1", "10 pinknoise", 11) &&
            make(d, "stereo", "-r 44100 -c 2", "1.5 sine 440 pinknoise", 22) &&
            make(d, "second", "-r 22050 -c 1", "2 brownnoise", 33) &&
            make(d, "three", "-r 8000 -c 3", "0.2 sine 300", 44) &&
            make(d, "long", "-r 44100 -c 2", "20 sine 440 sine 660", 55) &&
            runQuietly(d + "cat mono.ogg second.ogg > chained.ogg") &&
            runQuietly(d + "cat mono.ogg.raw second.ogg.raw > chained.ogg.raw");
   }
   bool make(const std::string& d, const std::string& name, const std::string& format,
             const std::string& synth, int serial)
   {
      return runQuietly(d + "sox -n " + format + " -b 16 " + name + ".wav synth " + synth +
                        " vol 0.3") &&
             runQuietly(d + "oggenc -Q -q 3 --serial " + std::to_string(serial) + " -o " + name +
                        ".ogg " + name + ".wav") &&
             runQuietly(d + "oggdec -Q -R -b 16 -e 0 -s 1 -o " + name + ".ogg.raw " + name +
                        ".ogg");
   }

   TempDir mDir;
   bool mOk = false;
};

// --- WAV bytes written from the format's description --------------------------------

inline void appendLE(std::vector<U8>& out, U32 value, U32 bytes)
{
   for (U32 i = 0; i < bytes; ++i)
      out.push_back(U8(value >> (8 * i)));
}

// One chunk: id, the size its header claims, and its body (padded to an
// even length when written).
struct WavChunk
{
   std::string id;
   std::vector<U8> body;
   S64 claimedSize = -1; // -1: the body's length
};

inline WavChunk wavFormatChunk(U16 tag, U16 channels, U32 rate, U16 bits)
{
   std::vector<U8> body;
   appendLE(body, tag, 2);
   appendLE(body, channels, 2);
   appendLE(body, rate, 4);
   appendLE(body, rate * channels * bits / 8, 4); // byte rate
   appendLE(body, channels * bits / 8, 2);        // block align
   appendLE(body, bits, 2);
   return {"fmt ", body};
}

// "RIFF" | form length | "WAVE" | chunks; the form length covers the chunks
// unless given.
inline std::vector<U8> wavFile(const std::vector<WavChunk>& chunks, S64 formLength = -1)
{
   std::vector<U8> form = {'W', 'A', 'V', 'E'};
   for (const WavChunk& chunk : chunks)
   {
      form.insert(form.end(), chunk.id.begin(), chunk.id.end());
      appendLE(form, U32(chunk.claimedSize >= 0 ? chunk.claimedSize : S64(chunk.body.size())), 4);
      form.insert(form.end(), chunk.body.begin(), chunk.body.end());
      if (chunk.body.size() % 2)
         form.push_back(0);
   }
   std::vector<U8> file = {'R', 'I', 'F', 'F'};
   appendLE(file, U32(formLength >= 0 ? formLength : S64(form.size())), 4);
   file.insert(file.end(), form.begin(), form.end());
   return file;
}
