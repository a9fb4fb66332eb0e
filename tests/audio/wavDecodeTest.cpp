// WAV decoding: files written byte by byte from the format's description
// (every playable format, odd-sized and unknown chunks on the way), files made
// by sox checked against sox's own raw output, and the files that are refused
// or cut short, each with its message.
#include "../core/consoleCapture.h"
#include "audioTestSupport.h"

#include "audio/audioBuffer.h"
#include "core/memStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
bool decode(std::vector<U8> bytes, AudioSampleData& out)
{
   MemStream stream(U32(bytes.size()), bytes.data(), true, false);
   return AudioBuffer::decodeWAV(stream, "test.wav", out);
}

// n bytes counting up from start (wrapping), as sample data.
std::vector<U8> pattern(size_t n, U8 start)
{
   std::vector<U8> bytes(n);
   for (size_t i = 0; i < n; ++i)
      bytes[i] = U8(start + 7 * i);
   return bytes;
}

// The data bytes as the decoder hands them to OpenAL: 16-bit samples in the
// host's order, read here from the little-endian file bytes.
std::vector<U8> hostOrder(const std::vector<U8>& fileBytes, U32 bits)
{
   if (bits == 8)
      return fileBytes;
   std::vector<U8> out(fileBytes.size());
   for (size_t i = 0; i + 1 < fileBytes.size(); i += 2)
   {
      S16 value = S16(U16(fileBytes[i] | (fileBytes[i + 1] << 8)));
      std::memcpy(&out[i], &value, 2);
   }
   return out;
}

TEST(WavDecode, PlayableFormatsDecodeAcrossExtraAndOddSizedChunks)
{
   struct Case
   {
      U16 channels, bits;
      U32 rate;
      std::vector<WavChunk> before; // chunks between the format and the data
      ALenum format;
   };
   const Case cases[] = {
       {1, 8, 11025, {{"LIST", pattern(5, 1)}}, AL_FORMAT_MONO8}, // odd size: a pad byte follows
       {2, 8, 22050, {{"fact", pattern(4, 2)}}, AL_FORMAT_STEREO8},
       {1, 16, 44100, {{"smpl", pattern(60, 3)}, {"junk", pattern(3, 4)}}, AL_FORMAT_MONO16},
       {2, 16, 48000, {}, AL_FORMAT_STEREO16},
   };
   for (const Case& c : cases)
   {
      std::vector<U8> data = pattern(c.channels * c.bits / 8 * 100, U8(c.rate));
      std::vector<WavChunk> chunks = {wavFormatChunk(1, c.channels, c.rate, c.bits)};
      chunks.insert(chunks.end(), c.before.begin(), c.before.end());
      chunks.push_back({"data", data});
      AudioSampleData out;
      ASSERT_TRUE(decode(wavFile(chunks), out)) << c.format;
      EXPECT_EQ(c.format, out.format);
      EXPECT_EQ(c.rate, out.frequency);
      EXPECT_EQ(hostOrder(data, c.bits), out.bytes) << c.format;
   }
}

TEST(WavDecode, ChunksBeforeTheFormatAndAPaddedOddChunkAreSteppedOver)
{
   std::vector<U8> data = pattern(40, 9);
   AudioSampleData out;
   ASSERT_TRUE(decode(wavFile({{"bext", pattern(7, 5)}, wavFormatChunk(1, 1, 8000, 8),
                               {"data", data}}),
                      out));
   EXPECT_EQ(data, out.bytes);
}

TEST(WavDecode, RefusedFilesFailWithAMessage)
{
   std::vector<U8> data = pattern(64, 3);
   struct Case
   {
      const char* what;
      std::vector<U8> file;
      const char* message;
   };
   const Case cases[] = {
       {"floating point", wavFile({wavFormatChunk(3, 1, 8000, 32), {"data", data}}),
        "is format 3 with 1 channels of 32 bits"},
       {"24-bit", wavFile({wavFormatChunk(1, 1, 8000, 24), {"data", data}}), "of 24 bits"},
       {"three channels", wavFile({wavFormatChunk(1, 3, 8000, 16), {"data", data}}),
        "with 3 channels"},
       {"rate 0", wavFile({wavFormatChunk(1, 1, 0, 16), {"data", data}}), "at 0 Hz"},
       {"data first", wavFile({{"data", data}, wavFormatChunk(1, 1, 8000, 16)}),
        "has samples before their format"},
       {"no data", wavFile({wavFormatChunk(1, 1, 8000, 16)}), "holds no samples"},
       {"cut format", wavFile({{"fmt ", pattern(10, 1)}, {"data", data}}),
        "format chunk of 'test.wav' is cut short"},
       {"cut header", std::vector<U8>{'R', 'I', 'F', 'F', 4, 0, 0}, "too short for a WAV"},
       {"less than a frame", wavFile({wavFormatChunk(1, 2, 8000, 16), {"data", pattern(3, 1)}}),
        "holds no samples"},
       {"form ends before the data", wavFile({wavFormatChunk(1, 1, 8000, 8), {"data", data}}, 28),
        "holds no samples"},
   };
   for (const Case& c : cases)
   {
      ConsoleCapture capture;
      AudioSampleData out;
      EXPECT_FALSE(decode(c.file, out)) << c.what;
      ASSERT_EQ(1u, capture.warnings().size()) << c.what;
      EXPECT_NE(std::string::npos, capture.warnings()[0].find(c.message))
         << c.what << ": " << capture.warnings()[0];
   }
}

TEST(WavDecode, DataCutShortKeepsTheWholeFramesThatArePresent)
{
   // The data chunk claims 1000 bytes of 16-bit stereo; the file ends after
   // 102, so 25 whole frames (100 bytes) are there.
   std::vector<U8> data = pattern(102, 1);
   std::vector<U8> file = wavFile({wavFormatChunk(1, 2, 8000, 16), {"data", data, 1000}});
   ConsoleCapture capture;
   AudioSampleData out;
   ASSERT_TRUE(decode(file, out));
   EXPECT_EQ(hostOrder(std::vector<U8>(data.begin(), data.begin() + 100), 16), out.bytes);
   EXPECT_EQ(std::vector<std::string>{"AudioBuffer: 'test.wav' is cut short: 102 of 1000 "
                                      "sample bytes"},
             capture.warnings());
}

TEST(WavDecode, FilesMadeBySoxMatchSoxsRawSamples)
{
   TempDir dir;
   struct Case
   {
      const char* name;
      const char* format;
      U32 bits;
   };
   const Case cases[] = {
       {"u8mono", "-r 11025 -c 1 -b 8 -e unsigned-integer", 8},
       {"s16stereo", "-r 22050 -c 2 -b 16 -e signed-integer", 16},
   };
   for (const Case& c : cases)
   {
      std::string d = "cd '" + dir.path() + "' && sox ";
      std::string name = c.name;
      ASSERT_TRUE(runQuietly(d + "-n " + c.format + " " + name + ".wav synth 0.05 sine 300"));
      ASSERT_TRUE(runQuietly(d + name + ".wav " + c.format + " -t raw " + name + ".raw"));
      AudioSampleData out;
      ASSERT_TRUE(decode(readFileBytes(dir / (name + ".wav")), out)) << name;
      std::vector<U8> raw = readFileBytes(dir / (name + ".raw"));
      ASSERT_FALSE(raw.empty());
      EXPECT_EQ(hostOrder(raw, c.bits), out.bytes) << name;
   }
}
} // namespace
