// The Ogg Vorbis reader against oggdec's decoding of files made by oggenc:
// whole files, a chained file across its join, exact and page seeks in
// samples and seconds, an unseekable stream, and damaged input.
#include "audioTestSupport.h"

#include "audio/vorbisFile.h"
#include "core/memStream.h"

#include <gtest/gtest.h>
#include <vorbis/codec.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A memory stream that cannot move: the reader takes it as unseekable.
class UnseekableStream : public MemStream
{
public:
   using MemStream::MemStream;
   // Only a query for CanPosition alone is denied; a mask that joins it with other bits still gets
   // MemStream's answer.
   bool hasCapability(U32 capability) const override
   {
      return capability != CanPosition && MemStream::hasCapability(capability);
   }
};

// A reader open on a fixture held in memory.
struct OpenFile
{
   // The stream is given a pointer into this vector, so the bytes are declared first: members are
   // destroyed in reverse order, and the memory outlives both the stream and the reader.
   std::vector<U8> bytes;
   std::unique_ptr<MemStream> stream;
   OggVorbisFile reader;
   S32 openResult = 0;

   explicit OpenFile(std::vector<U8> data, bool seekable = true) : bytes(std::move(data))
   {
      U32 size = U32(bytes.size());
      stream.reset(seekable ? new MemStream(size, bytes.data(), true, false)
                            : new UnseekableStream(size, bytes.data(), true, false));
      // The result is kept rather than asserted, so that tests of damaged input can expect a
      // particular error code.
      openResult = reader.ov_open(stream.get(), nullptr, 0);
   }
};

// Reads up to count samples (all channels) with ov_read; links records the
// link of every sample read.
std::vector<S16> readSamples(OggVorbisFile& reader, size_t count, std::vector<S32>* links = nullptr)
{
   // count covers all channels together, so 3000 samples of a stereo file are 1500 per channel.
   std::vector<S16> samples;
   char buffer[4096];
   while (samples.size() < count)
   {
      S32 link = -1;
      S32 got = reader.ov_read(buffer, 4096, false, &link);
      // A hole is a negative result too, so it must be tested before the check below, which would
      // end the reading at the first gap.
      if (got == OV_HOLE)
         continue;
      if (got <= 0)
         break;
      // Two bytes make one sample, low byte first: 0x34 0x12 gives 0x1234. The U8 casts keep a
      // negative char from spreading its sign into the high byte.
      for (S32 i = 0; i + 1 < got; i += 2)
         samples.push_back(S16(U16(U8(buffer[i]) | (U8(buffer[i + 1]) << 8))));
      // One read reports one link, which is noted for each of its got / 2 samples. The list is not
      // cut to count below, so it can end up longer than the samples.
      if (links)
         links->insert(links->end(), size_t(got / 2), link);
   }
   // A read can bring up to 2048 samples and so overshoot count. The surplus is dropped here, but
   // the reader has already moved past it.
   if (samples.size() > count)
      samples.resize(count);
   return samples;
}

// The samples agree with the reference from `from` on, each within 1.
void expectNear(const std::vector<S16>& reference, size_t from, const std::vector<S16>& samples,
                const std::string& what)
{
   // A failed ASSERT leaves only this helper; the calling test goes on.
   ASSERT_LE(from + samples.size(), reference.size()) << what;
   // Holds the position, counted from 1, of the first sample that is off, with 0 for none; later
   // mismatches do not replace it. Empty samples therefore pass, and a caller that needs some must
   // check for them.
   size_t worst = 0;
   for (size_t i = 0; i < samples.size(); ++i)
      if (std::abs(samples[i] - reference[from + i]) > 1)
         worst = worst ? worst : i + 1;
   EXPECT_EQ(0u, worst) << what << ": sample " << (worst - 1) << " differs by more than 1";
}

class VorbisFileTest : public testing::Test
{
protected:
   // A fatal failure here keeps the test body from running, so missing tools fail the tests
   // instead of skipping them.
   void SetUp() override { ASSERT_TRUE(OggFixtures::get().ok()) << "sox, oggenc and oggdec"; }
   const OggFixtures& fixtures() const { return OggFixtures::get(); }
};

TEST_F(VorbisFileTest, WholeFilesDecodeToOggdecsSamples)
{
   struct Case
   {
      const char* name;
      S32 channels;
      long rate;
      S64 samples; // per channel
   };
   const Case cases[] = {
       {"mono.ogg", 1, 22050, 220500},
       {"stereo.ogg", 2, 44100, 66150},
       {"chained.ogg", 1, 22050, 220500 + 44100},
   };
   for (const Case& c : cases)
   {
      OpenFile file(fixtures().bytes(c.name));
      ASSERT_EQ(0, file.openResult) << c.name;
      EXPECT_TRUE(file.reader.ov_seekable());
      EXPECT_EQ(c.channels, file.reader.ov_info(-1)->channels) << c.name;
      EXPECT_EQ(c.rate, file.reader.ov_info(-1)->rate) << c.name;
      EXPECT_EQ(c.samples, file.reader.ov_pcm_total(-1)) << c.name;
      // The chained file gives (220500 + 44100) / 22050 = 12 seconds.
      EXPECT_DOUBLE_EQ(F64(c.samples) / F64(c.rate), file.reader.ov_time_total(-1)) << c.name;
      std::vector<S16> reference = fixtures().reference(c.name);
      // Asks for 1000 samples more than the reference holds, so that surplus output shows up as a
      // wrong size.
      std::vector<S16> samples = readSamples(file.reader, reference.size() + 1000);
      EXPECT_EQ(size_t(c.samples * c.channels), samples.size()) << c.name;
      EXPECT_EQ(reference.size(), samples.size()) << c.name;
      expectNear(reference, 0, samples, c.name);
      // The position counts samples per channel: the stereo file ends at 66150 although 132300
      // values were read.
      EXPECT_EQ(c.samples, file.reader.ov_pcm_tell()) << c.name;
   }
}

TEST_F(VorbisFileTest, AChainedFileKnowsItsLinksAndPlaysThroughTheJoin)
{
   OpenFile file(fixtures().bytes("chained.ogg"));
   ASSERT_EQ(0, file.openResult);
   EXPECT_EQ(220500, file.reader.ov_pcm_total(0));
   EXPECT_EQ(44100, file.reader.ov_pcm_total(1));
   // The links are numbered 0 and 1, so 2 is the first index out of range; -1 stands for the whole
   // file in the totals.
   EXPECT_EQ(OV_EINVAL, file.reader.ov_pcm_total(2));
   EXPECT_EQ(nullptr, file.reader.ov_info(2));
   std::vector<S32> links;
   // 300000 is more than the 264600 samples present, so the end of the file stops the reading and
   // links matches the samples in length.
   std::vector<S16> samples = readSamples(file.reader, 300000, &links);
   ASSERT_EQ(size_t(220500 + 44100), links.size());
   EXPECT_EQ(0, links[220499]);
   EXPECT_EQ(1, links[220500]);
   EXPECT_EQ(1, links.back());
}

// Exact seeks land on the sample asked for, and decoding from there gives
// the same samples as decoding from the start.
TEST_F(VorbisFileTest, ExactSeeksInSamplesAndSecondsLandOnTheSample)
{
   struct Case
   {
      const char* name;
      S64 sample;
   };
   // The chained cases sit on both sides of the join at 220500, and 66149 is the last stereo
   // sample.
   const Case cases[] = {
       {"mono.ogg", 0},         {"mono.ogg", 1},          {"mono.ogg", 777},
       {"mono.ogg", 100000},    {"mono.ogg", 220400},     {"stereo.ogg", 20001},
       {"chained.ogg", 220499}, {"chained.ogg", 220500},  {"chained.ogg", 220501},
       {"chained.ogg", 250000}, {"chained.ogg", 5},       {"stereo.ogg", 66149},
   };
   for (const Case& c : cases)
   {
      std::string what = std::string(c.name) + " @ " + std::to_string(c.sample);
      OpenFile file(fixtures().bytes(c.name));
      ASSERT_EQ(0, file.openResult) << what;
      readSamples(file.reader, 3000); // seek from somewhere in the middle
      ASSERT_EQ(0, file.reader.ov_pcm_seek(c.sample)) << what;
      EXPECT_EQ(c.sample, file.reader.ov_pcm_tell()) << what;
      S32 channels = file.reader.ov_info(-1)->channels;
      std::vector<S16> reference = fixtures().reference(c.name);
      // The reference interleaves the channels: stereo sample 20001 starts at value 40002.
      size_t from = size_t(c.sample * channels);
      // Near the end fewer than 4000 values remain: mono from 220400 leaves 100, stereo from 66149
      // leaves 2.
      std::vector<S16> samples = readSamples(file.reader, std::min<size_t>(4000, reference.size() - from));
      EXPECT_FALSE(samples.empty()) << what;
      expectNear(reference, from, samples, what);
   }
}

TEST_F(VorbisFileTest, PageSeeksLandAtOrBeforeTheSampleOnWhatFollows)
{
   OpenFile file(fixtures().bytes("chained.ogg"));
   ASSERT_EQ(0, file.openResult);
   std::vector<S16> reference = fixtures().reference("chained.ogg");
   for (S64 sample : {S64(0), S64(9000), S64(100000), S64(220500), S64(230000), S64(264599)})
   {
      ASSERT_EQ(0, file.reader.ov_pcm_seek_page(sample)) << sample;
      S64 at = file.reader.ov_pcm_tell();
      EXPECT_LE(at, sample);
      EXPECT_GE(at, 0);
      // The file is mono, so the position serves directly as an index into the reference.
      expectNear(reference, size_t(at), readSamples(file.reader, 2000), std::to_string(sample));
   }
}

TEST_F(VorbisFileTest, TimeSeeksAndTellsCountAcrossLinks)
{
   OpenFile file(fixtures().bytes("chained.ogg"));
   ASSERT_EQ(0, file.openResult);
   // 0.25 s into the second link (the first lasts 10 s), to the sample
   ASSERT_EQ(0, file.reader.ov_time_seek(10.25));
   // 0.25 s is 5512.5 samples, cut to 5512; the time read back is therefore allowed to be one
   // sample off.
   EXPECT_EQ(220500 + 5512, file.reader.ov_pcm_tell());
   EXPECT_NEAR(10.25, file.reader.ov_time_tell(), 1.0 / 22050);
   ASSERT_EQ(0, file.reader.ov_time_seek(0.5));
   EXPECT_EQ(11025, file.reader.ov_pcm_tell());
   EXPECT_NEAR(0.5, file.reader.ov_time_tell(), 1e-9);
   // The total time itself is refused, unlike ov_pcm_seek, which accepts the total sample count as
   // a position.
   EXPECT_EQ(OV_EINVAL, file.reader.ov_time_seek(file.reader.ov_time_total(-1)));
   EXPECT_EQ(OV_EINVAL, file.reader.ov_time_seek(-0.1));
}

TEST_F(VorbisFileTest, SeeksOutsideTheFileAreRefusedAndChangeNothing)
{
   OpenFile file(fixtures().bytes("mono.ogg"));
   ASSERT_EQ(0, file.openResult);
   readSamples(file.reader, 1000);
   const S64 before = file.reader.ov_pcm_tell();
   EXPECT_EQ(OV_EINVAL, file.reader.ov_pcm_seek(-1));
   EXPECT_EQ(OV_EINVAL, file.reader.ov_pcm_seek(220501));
   EXPECT_EQ(OV_EINVAL, file.reader.ov_raw_seek(S64(file.bytes.size()) + 1));
   // One check covers the three refused seeks, since none of them may move the position.
   EXPECT_EQ(before, file.reader.ov_pcm_tell());
   // The very end is a position: nothing follows it.
   ASSERT_EQ(0, file.reader.ov_pcm_seek(220500));
   char buffer[64];
   EXPECT_EQ(0, file.reader.ov_read(buffer, sizeof(buffer), false, nullptr));
   // A raw seek to the start plays from the first sample again.
   ASSERT_EQ(0, file.reader.ov_raw_seek(0));
   EXPECT_EQ(0, file.reader.ov_pcm_tell());
   expectNear(fixtures().reference("mono.ogg"), 0, readSamples(file.reader, 500), "raw seek");
}

TEST_F(VorbisFileTest, AnUnseekableStreamPlaysThroughButRefusesSeeksAndTotals)
{
   OpenFile file(fixtures().bytes("chained.ogg"), false);
   ASSERT_EQ(0, file.openResult);
   EXPECT_FALSE(file.reader.ov_seekable());
   // Totals answer OV_EINVAL here, while seeks answer OV_ENOSEEK.
   EXPECT_EQ(OV_EINVAL, file.reader.ov_pcm_total(-1));
   EXPECT_EQ(OV_ENOSEEK, file.reader.ov_pcm_seek(0));
   EXPECT_EQ(OV_ENOSEEK, file.reader.ov_time_seek(0));
   std::vector<S32> links;
   std::vector<S16> reference = fixtures().reference("chained.ogg");
   std::vector<S16> samples = readSamples(file.reader, reference.size() + 100, &links);
   EXPECT_EQ(reference.size(), samples.size());
   expectNear(reference, 0, samples, "unseekable");
   EXPECT_EQ(1, links.back());
}

TEST_F(VorbisFileTest, InitialBytesAreTakenBeforeTheStream)
{
   std::vector<U8> bytes = fixtures().bytes("mono.ogg");
   MemStream stream(U32(bytes.size()), bytes.data(), true, false);
   // The stream starts behind the first 100 bytes, which are handed to ov_open from memory
   // instead; together they make the whole file once.
   ASSERT_TRUE(stream.setPosition(100));
   OggVorbisFile reader;
   ASSERT_EQ(0, reader.ov_open(&stream, reinterpret_cast<const char*>(bytes.data()), 100));
   EXPECT_EQ(220500, reader.ov_pcm_total(-1));
   expectNear(fixtures().reference("mono.ogg"), 0, readSamples(reader, 220500), "initial bytes");
}

TEST_F(VorbisFileTest, DamagedInputIsRefusedOrPlaysWhatIsThere)
{
   std::vector<U8> whole = fixtures().bytes("mono.ogg");
   std::vector<U8> noise(5000);
   // The shifted term keeps the noise from simply repeating every 256 bytes, and the formula gives
   // the same input on every run.
   for (size_t i = 0; i < noise.size(); ++i)
      noise[i] = U8(i * 131 + (i >> 3));
   EXPECT_EQ(OV_ENOTVORBIS, OpenFile(noise).openResult);
   EXPECT_EQ(OV_ENOTVORBIS, OpenFile(fixtures().bytes("mono.ogg.raw")).openResult);
   // 200 bytes begin as Vorbis but end before its headers are complete, hence a different error
   // from the two above.
   EXPECT_EQ(OV_EBADHEADER,
             OpenFile(std::vector<U8>(whole.begin(), whole.begin() + 200)).openResult);

   // Cut in the middle: the pages that are whole still play, and say so.
   OpenFile half(std::vector<U8>(whole.begin(), whole.begin() + whole.size() / 2));
   ASSERT_EQ(0, half.openResult);
   S64 total = half.reader.ov_pcm_total(-1);
   EXPECT_GT(total, 0);
   EXPECT_LT(total, 220500);
   std::vector<S16> samples = readSamples(half.reader, 220500);
   // The shortened total must equal what really decodes; the file is mono, so no channel factor is
   // needed.
   EXPECT_EQ(size_t(total), samples.size());
   expectNear(fixtures().reference("mono.ogg"), 0, samples, "half");

   // A reader that was never opened must answer with an error code.
   OggVorbisFile closed;
   char buffer[16];
   EXPECT_EQ(OV_EINVAL, closed.ov_read(buffer, 16, false, nullptr));
   EXPECT_EQ(OV_EINVAL, closed.ov_pcm_tell());
   EXPECT_EQ(OV_EINVAL, closed.ov_pcm_seek(0));
}

TEST(VorbisSampleConversion, ScalesBy32767CutsTowardZeroAndClamps)
{
   // 0.5 gives 16383.5, cut to 16383, and -0.00004 gives about -1.31, cut to -1. The limits are
   // uneven: -1.0 scales to -32767, and only values beyond it reach -32768. NaN has no integer
   // value, so 0 is expected for it.
   const struct
   {
      F32 in;
      S16 out;
   } cases[] = {{1.0f, 32767},  {-1.0f, -32767}, {1.5f, 32767},   {-1.5f, -32768},
                {0.5f, 16383},  {-0.5f, -16383}, {0.00002f, 0},   {-0.00004f, -1},
                {0.0f, 0},      {NAN, 0}};
   for (const auto& c : cases)
      EXPECT_EQ(c.out, OggVorbisFile::convertSample(c.in)) << c.in;
}
} // namespace
