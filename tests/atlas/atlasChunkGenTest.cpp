// The chunked geometry generator: activation levels from vertical errors,
// the chunk table and meshes it writes (flat fields, depth 1, pre-order,
// skirts), the raw loader, and the console command from a Python-written
// raw heightfield to a file that both readers accept and whose leaves
// follow the function; bad arguments and short files stop with messages.
#include "../core/consoleCapture.h"
#include "atlas/old/atlasActivationHeightfield.h"
#include "atlasToolFolder.h"
#include "chunkFileTestSupport.h"
#include "collision/collision.h"
#include "core/memStream.h"
#include "core/resManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <random>
#include <sstream>

namespace
{
// Opens the file for writing so that it starts out empty, closes it, and opens it again for
// reading and writing, the mode the generator is given. The stream closes when the function
// returns, so callers can read the result back at once. A failed open gives false, just as a
// failed run does.
bool chuGenWrite(AtlasActivationHeightfield& field, S32 depth, F32 baseMaxError,
                 const std::string& path)
{
   FileStream out;
   if (!out.open(path.c_str(), Stream::Write))
      return false;
   out.close();
   if (!out.open(path.c_str(), Stream::ReadWrite))
      return false;
   return field.generateChunkFile(out, depth, baseMaxError);
}

bool chuGenErrorsContain(const ConsoleCapture& capture, const std::string& text)
{
   for (const std::string& line : capture.errors())
      if (line.find(text) != std::string::npos)
         return true;
   return false;
}

// The lines of makeChunkFile.py check; the last one is "OK" for a sound file.
std::string chuGenCheck(const std::string& path, U32& chunks)
{
   std::istringstream lines(commandOutput(chuToolCommand() + "check '" + path + "'"));
   std::string line, last;
   // The count starts from 0 on each call, so callers may reuse their variable. If the tool prints
   // nothing, last stays empty and the caller's comparison with OK fails.
   chunks = 0;
   while (std::getline(lines, line))
   {
      EXPECT_EQ(std::string::npos, line.find("ERROR")) << line;
      if (line.rfind("chunk ", 0) == 0)
         ++chunks;
      else
         last = line;
   }
   return last;
}

// Children may reach above or below their parent: a notice, the only
// error a sound run prints.
void expectOnlyRangeNotices(const ConsoleCapture& capture)
{
   // A loop over no lines passes, so the notice is allowed but not demanded.
   for (const std::string& line : capture.errors())
      EXPECT_NE(std::string::npos, line.find("exceeded! May have paging issues!")) << line;
}

// Reads every chunk's mesh record in table order and hands it to check;
// the number of records read.
U32 chuGenEachChunk(
    const std::string& path,
    const std::function<void(const AtlasResourceEntry&, const AtlasResourceInfo&)>& check)
{
   auto resource = chuLoad(path);
   FileStream in;
   // A tree or file that cannot be opened gives 0, and an unreadable record ends the walk early.
   // Callers compare the result with the expected number of chunks; without that, a check that did
   // not run would pass unnoticed.
   if (!resource || !in.open(path.c_str(), Stream::Read))
      return 0;
   U32 read = 0;
   for (U32 i = 0; i < resource->mChunkCount; ++i)
   {
      AtlasResourceEntry* entry = resource->getEntryAt(i);
      // The mesh lives for one turn of the loop, so check must not keep a reference to it.
      std::unique_ptr<AtlasResourceInfo> info(resource->readGeometry(in, entry));
      if (!info)
         return read;
      check(*entry, *info);
      ++read;
   }
   return read;
}

bool isSkirtVertex(const AtlasResourceInfo& info, U16 v, F32 floor)
{
   // A vertex takes five floats and the third is its height. The caller picks a floor below the
   // real surface, which works as long as the surface stays above it.
   return info.mVertices[size_t(v) * 5 + 2] < floor;
}

TEST(AtlasChunkGen, AnErrorActivatesTheMidpointByItsRatioToTheBaseError)
{
   // 3 x 3 samples, all 0 but the centre (4 units at 0.25: an error of 1).
   struct Case
   {
      F32 ratio; // error / baseMaxError
      S32 level;
   };
   // The levels follow the ratio rounded to the nearest whole number, 1.49 giving 1 and 2.6 giving
   // 3. The threshold comes before the rounding: 0.999 would round to 1 but is below the base
   // error, so the sample stays inactive at -1.
   const Case cases[] = {{1.0f, 1}, {0.49f, -1}, {0.999f, -1}, {1.49f, 1}, {2.0f, 2}, {2.6f, 3}};
   for (const Case& c : cases)
   {
      AtlasActivationHeightfield field(1, 1.0f, 0.25f);
      field.setSample(1, 1, 4);
      // The centre's error is 1, so a base error of 1 / ratio makes the ratio exactly the one in
      // the table; for 2 the base error is 0.5.
      ASSERT_TRUE(field.calculateActivationLevels(1.0f / c.ratio));
      for (S32 x = 0; x <= 2; ++x)
         for (S32 z = 0; z <= 2; ++z)
            EXPECT_EQ(x == 1 && z == 1 ? c.level : -1, field.getActivationLevel(x, z))
                << c.ratio << " at " << x << ", " << z;
   }

   // The centre keeps its height at its level and is interpolated away
   // above it.
   AtlasActivationHeightfield field(1, 1.0f, 0.25f);
   field.setSample(1, 1, 4);
   field.setSample(2, 2, 10);
   // The centre is judged against the middle of the diagonal from (0, 0) to (2, 2), which is (0 +
   // 10) / 2 = 5.
   ASSERT_TRUE(field.calculateActivationLevels(0.5f)); // error |4 - 5| * 0.25 = 0.25 < 0.5
   EXPECT_EQ(-1, field.getActivationLevel(1, 1));
   // The height 13 lies 8 above the interpolated 5, which is 2 units at the scale 0.25 and four
   // times the base error. This gives level 4.
   field.setSample(1, 1, 13); // error 2 = 4 * 0.5
   ASSERT_TRUE(field.calculateActivationLevels(0.5f));
   EXPECT_EQ(4, field.getActivationLevel(1, 1));
   EXPECT_EQ(13, field.getHeightAtLOD(1, 1, 4));
   // One level above its activation the centre falls back to the diagonal's 5, while the corner
   // (2, 2) still gives its own 10: corners are not midpoints and have nothing to be interpolated
   // from.
   EXPECT_EQ(5, field.getHeightAtLOD(1, 1, 5));
   EXPECT_EQ(10, field.getHeightAtLOD(2, 2, 5));
}

TEST(AtlasChunkGen, AnErrorThatIsNoNumberStopsTheRun)
{
   // A vertical scale that is no number makes the errors so too. Comparisons with such a value are
   // false, so a plain threshold test would let it pass as a small error; the run has to stop with
   // a message.
   AtlasActivationHeightfield field(2, 1.0f, std::nanf(""));
   field.setSample(2, 2, 7);
   ConsoleCapture capture;
   EXPECT_FALSE(field.calculateActivationLevels(1.0f));
   EXPECT_TRUE(chuGenErrorsContain(capture, "encountered invalid error metric"));
}

TEST(AtlasChunkGen, PropagationClosesEverySquare)
{
   AtlasActivationHeightfield field(5, 1.0f, 1.0f);
   for (S32 x = 0; x <= 32; ++x)
      for (S32 z = 0; z <= 32; ++z)
         field.setSample(x, z, S16(std::lround(200.0 * std::sin(x * 0.4) * std::cos(z * 0.3))));
   // Errors are measured sample by sample, so an active midpoint may lack the neighbours its
   // triangles need. The next check expects such gaps, which proves that this field really gives
   // the propagation work to do.
   ASSERT_TRUE(field.calculateActivationLevels(1.0f));
   {
      // This capture ends with its block, keeping the expected warnings away from the second
      // check, which must print none.
      ConsoleCapture capture;
      EXPECT_FALSE(field.checkPropagation()); // error levels alone leave gaps
      EXPECT_FALSE(capture.warnings().empty());
   }
   field.propagateActivationLevels();
   ConsoleCapture capture;
   EXPECT_TRUE(field.checkPropagation());
   EXPECT_TRUE(capture.warnings().empty());
}

TEST(AtlasChunkGen, SizesSelectTheLogSizeAndTheRawReadTakesEverySample)
{
   // Both 2^n and 2^n + 1 are taken, so 512 and 513 give 9. The size 2 could be read as 2^1 or 2^0
   // + 1 and must give 1. Zero, negative and other sizes give -1.
   const std::pair<S32, S32> sizes[] = {{512, 9},  {513, 9},  {2, 1},  {3, 1},
                                        {514, -1}, {500, -1}, {0, -1}, {-4, -1}};
   for (const auto& [size, logSize] : sizes)
      EXPECT_EQ(logSize, AtlasActivationHeightfield::logSizeOf(size)) << size;

   const U32 samples = 513 * 513;
   std::vector<U8> raw(samples * 2);
   for (U32 i = 0; i < samples; ++i)
   {
      // The low byte changes from sample to sample and the high byte every eight, so swapped
      // bytes, a shifted start or exchanged axes would give other heights.
      raw[2 * i] = U8(i * 7);
      raw[2 * i + 1] = U8(i >> 3);
   }
   AtlasHeightfield field(9, 1.0f, 1.0f);
   MemStream stream(U32(raw.size()), raw.data(), true, false);
   ASSERT_TRUE(field.loadRaw16(stream));
   // Stored values are unsigned with the low byte first, and 32768 is taken off to centre them on
   // 0. Rows follow x and z runs fastest: sample 4000 lies at (7, 409), its bytes are 96 and 244,
   // and its height is 62560 - 32768 = 29792.
   for (U32 i : {0u, 1u, 513u, 4000u, samples - 1})
      EXPECT_EQ(S32(raw[2 * i] | raw[2 * i + 1] << 8) - 32768,
                field.sample(S32(i / 513), S32(i % 513)))
          << i;

   ConsoleCapture capture;
   // One byte less leaves the last sample without its high half, the smallest shortage a read can
   // meet.
   MemStream shortStream(U32(raw.size() - 1), raw.data(), true, false);
   EXPECT_FALSE(field.loadRaw16(shortStream));
   EXPECT_TRUE(chuGenErrorsContain(capture, "AtlasHeightfield::loadRaw16 - Failed to read data!"));
}

TEST(AtlasChunkGen, AFlatFieldGivesTwoTrianglesAndSkirtsAChunk)
{
   TempDir folder;
   const std::string path = folder / "flat.chu";
   AtlasActivationHeightfield field(4, 2.0f, 0.5f);
   // The field has 17 x 17 samples, and depth 3 splits it into 4 x 4 leaves of 4 samples. No
   // sample has an error, so the vertices needed are those at multiples of 4.
   ASSERT_TRUE(chuGenWrite(field, 3, 0.5f, path));
   // Only chunk corners became vertices.
   for (S32 x = 0; x <= 16; ++x)
      for (S32 z = 0; z <= 16; ++z)
         EXPECT_EQ(x % 4 == 0 && z % 4 == 0, field.getActivationLevel(x, z) >= 0) << x << ", " << z;

   const U32 read = chuGenEachChunk(
       path,
       [](const AtlasResourceEntry& entry, const AtlasResourceInfo& chunk)
       {
          const AtlasResourceInfo* info = &chunk;
          EXPECT_EQ(8u, info->mVertexCount) << entry.mLabel; // four corners and their skirt bottoms
          U32 surface = 0, skirt = 0;
          F32 area = 0.0f;
          for (U32 t = 0; t + 3 <= info->mIndices.size(); t += 3)
          {
             const U16* v = &info->mIndices[t];
             // A triangle with a repeated corner covers no area. It is skipped here so that the
             // counts below are of triangles that can be seen.
             if (v[0] == v[1] || v[1] == v[2] || v[0] == v[2])
                continue;
             // The surface lies at height 0, so one corner below -0.1 is enough to mark a triangle
             // as part of the skirt.
             if (isSkirtVertex(*info, v[0], -0.1f) || isSkirtVertex(*info, v[1], -0.1f) ||
                 isSkirtVertex(*info, v[2], -0.1f))
             {
                ++skirt;
                continue;
             }
             ++surface;
             const F32* a = &info->mVertices[v[0] * 5];
             const F32* b = &info->mVertices[v[1] * 5];
             const F32* c = &info->mVertices[v[2] * 5];
             // Half the cross product of two edges is the triangle's area seen from above; its
             // absolute value makes the winding irrelevant. Two triangles that together give 4
             // cover the 2 x 2 square, provided they do not overlap.
             area +=
                 std::fabs((b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1])) * 0.5f;
          }
          EXPECT_EQ(2u, surface) << "chunk " << entry.mLabel;
          // Each of the four sides is a single edge here, and its skirt is one quad of two
          // triangles.
          EXPECT_EQ(8u, skirt) << "chunk " << entry.mLabel;
          EXPECT_FLOAT_EQ(4.0f, area) << "chunk " << entry.mLabel; // the whole -1..1 square
       });
   EXPECT_EQ(21u, read);
}

TEST(AtlasChunkGen, DepthOneIsOneRootLeafWithoutNeighbours)
{
   TempDir folder;
   const std::string path = folder / "one.chu";
   AtlasActivationHeightfield field(3, 4.0f, 0.25f);
   for (S32 x = 0; x <= 8; ++x)
      for (S32 z = 0; z <= 8; ++z)
         field.setSample(x, z, S16(x * x * 9 - z * 20));
   ASSERT_TRUE(chuGenWrite(field, 1, 0.5f, path));

   FileStream raw;
   ASSERT_TRUE(raw.open(path.c_str(), Stream::Read));
   // The chunk table starts right behind the file header, so this is the first entry. Its fields
   // are read by hand, which checks the bytes without help from AtlasResource.
   ASSERT_TRUE(raw.setPosition(AtlasResource::HeaderSize));
   U32 sentinel = 0;
   S32 labels[5] = {};
   // The start value is one the test does not accept, so a level that was not read cannot pass for
   // 0.
   U8 level = 0xFF;
   ASSERT_TRUE(raw.read(&sentinel));
   for (S32& label : labels)
      ASSERT_TRUE(raw.read(&label));
   ASSERT_TRUE(raw.read(&level));
   EXPECT_EQ(AtlasResourceEntry::Sentinel, sentinel);
   // The first label is the chunk's own and the next four are its neighbours, which a single chunk
   // does not have.
   EXPECT_EQ(0, labels[0]);
   for (S32 i = 1; i < 5; ++i)
      EXPECT_EQ(-1, labels[i]);
   EXPECT_EQ(0, level);

   auto resource = chuLoad(path);
   ASSERT_TRUE(resource);
   EXPECT_EQ(1u, resource->mChunkCount);
   EXPECT_FLOAT_EQ(32.0f, resource->mLeafChunkSize);
   // The stream still stands in the middle of the entry. readGeometry has to find the mesh record
   // by the entry it is given and not by the stream's position.
   std::unique_ptr<AtlasResourceInfo> info(resource->readGeometry(raw, resource->getEntryAt(0)));
   ASSERT_TRUE(info);
   EXPECT_TRUE(info->hasCollision());
}

TEST(AtlasChunkGen, EntriesAre37BytesInPreOrderAndSkirtsStartAtTheSouthEastCorner)
{
   TempDir folder;
   const std::string path = folder / "rolling.chu";
   AtlasActivationHeightfield field(5, 2.0f, 0.25f);
   for (S32 x = 0; x <= 32; ++x)
      for (S32 z = 0; z <= 32; ++z)
         field.setSample(
             x, z, S16(std::lround(400.0 * std::sin(x * 0.37) * std::cos(z * 0.23) + 15.0 * x)));
   ASSERT_TRUE(chuGenWrite(field, 3, 0.5f, path));

   // The independent reader walks the table with 37-byte entries in
   // pre-order and checks labels, neighbours, ranges and records.
   U32 chunks = 0;
   EXPECT_EQ("OK", chuGenCheck(path, chunks));
   EXPECT_EQ(21u, chunks);

   const U32 read =
       chuGenEachChunk(path,
                       [](const AtlasResourceEntry& entry, const AtlasResourceInfo& chunk)
                       {
                          const AtlasResourceInfo* info = &chunk;
                          // A failed assertion leaves just this lambda, not the test, but it does
                          // guard the index reads below for this chunk.
                          ASSERT_GE(info->mIndices.size(), 6u);
                          // The first quad: the south-east corner, its skirt bottom below it,
                          // then the next edge vertex northwards on the east side.
                          const U16* first = &info->mIndices[0];
                          const F32* top = &info->mVertices[first[0] * 5];
                          const F32* low = &info->mVertices[first[1] * 5];
                          const F32* next = &info->mVertices[first[2] * 5];
                          // East is +x and south is +y, so the south-east corner is (1, 1). The
                          // next edge vertex keeps x at 1 and has a smaller y. How far it lies
                          // from the corner depends on the chunk's detail, so only the direction
                          // is checked.
                          EXPECT_FLOAT_EQ(1.0f, top[0]) << entry.mLabel;
                          EXPECT_FLOAT_EQ(1.0f, top[1]) << entry.mLabel;
                          EXPECT_FLOAT_EQ(top[0], low[0]);
                          EXPECT_FLOAT_EQ(top[1], low[1]);
                          EXPECT_LT(low[2], top[2]);
                          EXPECT_FLOAT_EQ(1.0f, next[0]) << entry.mLabel;
                          EXPECT_LT(next[1], 1.0f) << entry.mLabel;
                       });
   EXPECT_EQ(21u, read);
}

TEST(AtlasChunkGen, TheOldGeneratorWritesTheSameFileWithItsOwnTallies)
{
   TempDir folder;
   auto fill = [](AtlasActivationHeightfield& field)
   {
      for (S32 x = 0; x <= 32; ++x)
         for (S32 z = 0; z <= 32; ++z)
            field.setSample(x, z,
                            S16(std::lround(700.0 * std::cos(x * 0.29) * std::sin(z * 0.41))));
   };
   AtlasActivationHeightfield current(5, 2.0f, 0.125f);
   AtlasOldActivationHeightfield old(5, 2.0f, 0.125f);
   fill(current);
   fill(old);
   ASSERT_TRUE(chuGenWrite(current, 3, 0.5f, folder / "current.chu"));
   // The tally is static and belongs to the class, not to a field, so it is copied now, before
   // another run can change it.
   const U32 triangles = AtlasActivationHeightfield::smStatistics.perLevel.realTriangles;
   EXPECT_EQ(21u, AtlasActivationHeightfield::smStatistics.chunks);
   ASSERT_TRUE(chuGenWrite(old, 3, 0.5f, folder / "old.chu"));
   // The two generators must agree byte for byte, which covers vertex order and table layout as
   // well as shape.
   EXPECT_EQ(readFileBytes(folder / "current.chu"), readFileBytes(folder / "old.chu"));
   EXPECT_EQ(21u, AtlasOldActivationHeightfield::smStatistics.chunks);
   EXPECT_EQ(triangles, AtlasOldActivationHeightfield::smStatistics.perLevel.realTriangles);

   AtlasOldActivationHeightfield shallow(5, 2.0f, 0.125f);
   fill(shallow);
   ASSERT_TRUE(chuGenWrite(shallow, 2, 0.5f, folder / "shallow.chu"));
   // A tree of depth 2 has 1 + 4 = 5 chunks. The old class has just counted 21, so a tally that
   // was not reset would show 26.
   EXPECT_EQ(5u, AtlasOldActivationHeightfield::smStatistics.chunks);
   EXPECT_EQ(21u, AtlasActivationHeightfield::smStatistics.chunks); // a record of its own
}

TEST(AtlasChunkGen, TheOldMesherFindsVerticesAsTheCurrentOneDoes)
{
   AtlasHeightfield field(4, 1.0f, 1.0f);
   AtlasMesher current(&field, 4);
   AtlasOldMesher old(&field, 4);
   struct Call
   {
      S32 x, y;
      bool skirt;
      S16 height;
   };
   // Many samples share buckets; skirt vertices never merge with ordinary
   // ones, nor with skirt vertices of another height.
   std::vector<Call> calls;
   // 17 is prime and both coordinates depend on i modulo 17, so the 60 calls name 17 samples again
   // and again. Most of them must find an existing vertex rather than make one.
   for (S32 i = 0; i < 60; ++i)
      calls.push_back({(i * 7) % 17, (i * 5) % 17, false, 0});
   // Every third call asks for a skirt vertex, at height 0 or -1: i = 3 gives -1 and i = 6 gives
   // 0. The rest are ordinary vertices that may meet the samples of the first round.
   for (S32 i = 0; i < 60; ++i)
      calls.push_back({(i * 3) % 17, (i * 11) % 17, i % 3 == 0, S16(-(i % 2))});
   std::vector<U32> buckets(AtlasOldMesher::BucketCount, 0);
   for (const Call& c : calls)
   {
      const U16 a =
          c.skirt ? current.getSkirtVertex(c.x, c.y, c.height) : current.getVertex(c.x, c.y);
      const U16 b = c.skirt ? old.getSkirtVertex(c.x, c.y, c.height) : old.getVertex(c.x, c.y);
      // Indices are compared after each call, so the meshers must agree on when a vertex is new as
      // well as on the final count.
      EXPECT_EQ(a, b) << c.x << ", " << c.y << (c.skirt ? " skirt" : "");
      ++buckets[AtlasOldMesher::bucketOf(c.x, c.y)];
   }
   EXPECT_EQ(current.getVertexCount(), old.getVertexCount());
   // A bucket function that sent all samples to a few buckets would still give right indices; this
   // shows that they do spread.
   EXPECT_GT(std::count_if(buckets.begin(), buckets.end(), [](U32 n) { return n > 0; }), 10);
}

// The console command in a folder of its own, with the resource manager.
class AtlasChunkGenCommand : public AtlasToolFolder
{
};

// Height units (stored value - 32768) of the test landscape.
F64 chuGenFunction(F64 x, F64 z)
{
   // The same formula stands in the Python script below and the two must change together. Over
   // samples 0 to 512 it stays between -9584 and 12144, so the stored values fit 16 unsigned bits.
   return 6000.0 * std::sin(x / 37.0) * std::cos(z / 53.0) + 12.0 * x - 7.0 * z;
}

TEST_F(AtlasChunkGenCommand, ARawHeightfieldBecomesAFileWhoseLeavesFollowIt)
{
   // The script uses single quotes throughout because the shell command wraps it in double ones.
   // It writes x as the outer loop and z as the inner, the order in which loadRaw16 reads samples.
   const std::string script =
       "import math, struct\n"
       "with open('terrain/hills.raw', 'wb') as f:\n"
       "    for x in range(513):\n"
       "        f.write(b''.join(struct.pack('<H', round(32768 + 6000 * math.sin(x / 37.0) *\n"
       "            math.cos(z / 53.0) + 12.0 * x - 7.0 * z)) for z in range(513)))\n";
   ASSERT_EQ(0, std::system(("python3 -c \"" + script + "\"").c_str()));
   // The folder is scanned after the raw file is written, so that the resource manager knows the
   // file when the command asks for it.
   scan();
   // These repeat the numbers in the command string below; a change in one place needs the same
   // change in the other.
   const F32 spacing = 2.0f, scale = 0.03125f, baseMaxError = 0.5f;
   {
      ConsoleCapture capture;
      Con::evaluate("generateChunkFileFromRaw16(\"terrain/hills.raw\", 513, 2, 0.03125, "
                    "\"terrain/hills.chu\", 0.5, 5);");
      expectOnlyRangeNotices(capture);
   }
   const std::string path = mRoot / "terrain/hills.chu";
   U32 chunks = 0;
   EXPECT_EQ("OK", chuGenCheck(path, chunks));
   // Depth 5 gives 1 + 4 + 16 + 64 + 256 = 341 chunks.
   EXPECT_EQ(341u, chunks);

   auto resource = chuLoad(path);
   ASSERT_TRUE(resource);
   // The 512 steps of the field are split among 16 leaves a side, leaving 32 samples for each.
   EXPECT_FLOAT_EQ(32.0f * spacing, resource->mLeafChunkSize);
   ASSERT_TRUE(chuLoadLeaves(*resource, path));
   std::mt19937 random(116);
   std::uniform_real_distribution<F32> across(0.0f, 512.0f * spacing);
   U32 hits = 0;
   F64 worst = 0.0;
   for (U32 i = 0; i < 1000; ++i)
   {
      const F32 x = across(random), y = across(random);
      RayInfo info;
      // The ray falls straight down from 1000 to -1000, well outside the landscape's range of
      // about -300 to 380 units. A miss is left out of the height check but shows in hits, which
      // must reach 1000, so holes between leaves are found too.
      if (!resource->castRay(Point3F(x, y, 1000.0f), Point3F(x, y, -1000.0f), &info))
         continue;
      ++hits;
      // The hit is given as a fraction of the ray: 0.4 would mean 1000 - 800 = 200 units.
      const F64 height = 1000.0 - 2000.0 * F64(info.t);
      const F64 expected = chuGenFunction(x / spacing, y / spacing) * scale;
      worst = std::max(worst, std::fabs(height - expected));
   }
   EXPECT_EQ(1000u, hits);
   EXPECT_LE(worst, 2.0 * baseMaxError);
   EXPECT_GT(worst, 0.0); // the leaves do leave samples out
}

TEST_F(AtlasChunkGenCommand, BadArgumentsAndShortFilesStopWithMessages)
{
   // One sample is missing from the end, so the size argument is right and the failure comes from
   // reading the data.
   std::vector<U8> shortRaw(513 * 513 * 2 - 2, 0x80);
   writeFileBytes(mRoot / "terrain/short.raw", shortRaw);
   std::vector<U8> smallRaw(17 * 17 * 2, 0x80);
   writeFileBytes(mRoot / "terrain/small.raw", smallRaw);
   scan();
   struct Case
   {
      const char* raw;
      const char* size;
      const char* error;
      const char* depth;
      const char* message;
   };
   // The row with short.raw and depth 2 also shows the order of checks. Its leaves would need 257
   // * 257 = 66049 vertices, more than 65535, and the depth is refused although the file is too
   // short as well, so the arguments are judged before the samples are read.
   const Case cases[] = {
       {"terrain/short.raw", "513", "0.5", "5",
        "AtlasHeightfield::loadRaw16 - Failed to read data!"},
       {"terrain/none.raw", "17", "0.5", "2", "failed to load 'terrain/none.raw'!"},
       {"terrain/small.raw", "18", "0.5", "2", "is not a power of two"},
       {"terrain/small.raw", "12", "0.5", "2", "is not a power of two"},
       {"terrain/small.raw", "17", "0.5", "5", "the depth must lie between"},
       {"terrain/small.raw", "17", "0.5", "0", "the depth must lie between"},
       {"terrain/short.raw", "513", "0.5", "2", "the depth must lie between"}, // leaves of 257^2
       {"terrain/small.raw", "17", "0", "2", "the base error must be a number above 0"},
       {"terrain/small.raw", "1", "0.5", "1", "the size must be a power of two"},
   };
   for (const Case& c : cases)
   {
      ConsoleCapture capture;
      Con::evaluate((std::string("generateChunkFileFromRaw16(\"") + c.raw + "\", " + c.size +
                     ", 2, 0.03125, \"terrain/out.chu\", " + c.error + ", " + c.depth + ");")
                        .c_str());
      EXPECT_TRUE(chuGenErrorsContain(capture, c.message)) << c.raw << " " << c.size;
      // No refused run may leave an output file. All cases share one output name, so this must
      // hold from the first case on, and the run that succeeds has to come last.
      EXPECT_FALSE(std::filesystem::exists(mRoot / "terrain/out.chu")) << c.message;
   }
   // The old command insists on the exact size.
   std::vector<U8> longRaw(17 * 17 * 2 + 2, 0x80);
   // Two bytes too many make one extra sample, which the old command must refuse even though all
   // the samples it needs are there.
   writeFileBytes(mRoot / "terrain/long.raw", longRaw);
   scan();
   {
      ConsoleCapture capture;
      Con::evaluate("atlasOldGenerateChunkFileFromRaw16(\"terrain/long.raw\", 17, 2, 0.03125, "
                    "\"terrain/out.chu\", 0.5, 2);");
      EXPECT_TRUE(
          chuGenErrorsContain(capture, "AtlasOldHeightfield::loadRawU16 - unexpected file size"));
      EXPECT_FALSE(std::filesystem::exists(mRoot / "terrain/out.chu"));
   }
   {
      ConsoleCapture capture;
      Con::evaluate("atlasOldGenerateChunkFileFromRaw16(\"terrain/small.raw\", 17, 2, 0.03125, "
                    "\"terrain/old.chu\", 0.5, 2);");
      // With the exact size the old command works without any error, so the refusal above was
      // about the length alone.
      EXPECT_TRUE(capture.errors().empty());
      U32 chunks = 0;
      EXPECT_EQ("OK", chuGenCheck(mRoot / "terrain/old.chu", chunks));
      EXPECT_EQ(5u, chunks);
   }
   // The small file itself is sound.
   ConsoleCapture capture;
   // The same file and size failed above with bad depths and a zero base error; with good ones the
   // command must write the file, which shows that the earlier failures came from the arguments.
   Con::evaluate("generateChunkFileFromRaw16(\"terrain/small.raw\", 17, 2, 0.03125, "
                 "\"terrain/out.chu\", 0.5, 2);");
   EXPECT_TRUE(capture.errors().empty());
   EXPECT_TRUE(std::filesystem::exists(mRoot / "terrain/out.chu"));
}
TEST_F(AtlasChunkGenCommand, TheDemoRunAndTheReadTimingUseTheirFixedFiles)
{
   std::filesystem::create_directories(mRoot / "demo/data/terrains");
   {
      ConsoleCapture capture;
      // Neither input file exists yet, so both commands must report the failed load. They take no
      // arguments, and the files written below have to carry the names they look for.
      Con::evaluate("doChunkGen();");
      EXPECT_TRUE(chuGenErrorsContain(capture, "doChunkGen - failed to load!"));
      Con::evaluate("testCHF();");
      EXPECT_TRUE(chuGenErrorsContain(capture, "testCHF - failed to load!"));
   }
   // Every sample 1 above the middle: each of the 2045^2 picks adds its
   // eight neighbours.
   std::vector<U8> raw(size_t(2049) * 2049 * 2);
   // The bytes 1 and 128 make 32769, which is a height of 1 once 32768 is taken off.
   for (size_t i = 0; i < raw.size(); i += 2)
   {
      raw[i] = 1;
      raw[i + 1] = 0x80;
   }
   writeFileBytes(mRoot / "demo/data/terrains/test_16_2049.raw", raw);
   // Shrinking the buffer keeps the high bytes at 128 from the loop above; the next loop rewrites
   // the low bytes alone, so heights stay between 0 and 255.
   raw.resize(size_t(513) * 513 * 2);
   for (size_t i = 0; i < raw.size(); i += 2)
      raw[i] = U8(i * 13 / 1000); // a slope with steps
   writeFileBytes(mRoot / "demo/data/terrains/test_16_513.raw", raw);
   scan();

   ConsoleCapture capture;
   Con::evaluate("testCHF();");
   Con::evaluate("doChunkGen();");
   expectOnlyRangeNotices(capture);
   bool reported = false;
   for (const auto& [level, line] : capture.all())
      if (line.rfind(" Did 33488928 queries in ", 0) == 0)
      {
         reported = true;
         // With every height 1, the total counts the neighbours added: 2045 * 2045 * 8 = 33456200.
         // A wrong read or a skipped row would change it.
         EXPECT_NE(std::string::npos, line.find("Total=33456200")) << line;
      }
   EXPECT_TRUE(reported);
   U32 chunks = 0;
   EXPECT_EQ("OK", chuGenCheck(mRoot / "demo/data/terrains/small.chu", chunks));
   EXPECT_EQ(341u, chunks);
}
TEST_F(AtlasChunkGenCommand, TheDumpsWriteOneValueASampleRowByRow)
{
   AtlasActivationHeightfield field(2, 1.0f, 1.0f);
   for (S32 x = 0; x <= 4; ++x)
      for (S32 z = 0; z <= 4; ++z)
         field.setSample(x, z, S16((x * 5 + z * 3) % 7 * 10 - 20));
   // The heights run from -20 to 40 in steps of 10, so a base error of 4 lies below one step and
   // leaves some midpoints active. The last check of the loop's result depends on this.
   ASSERT_TRUE(field.calculateActivationLevels(4.0f));
   field.propagateActivationLevels();
   ASSERT_TRUE(field.dumpActivationLevels("terrain/activation.raw"));
   ASSERT_TRUE(field.dumpHeightAtLOD(1, "terrain/heights.raw"));
   const std::vector<U8> levels = readFileBytes(mRoot / "terrain/activation.raw");
   const std::vector<U8> heights = readFileBytes(mRoot / "terrain/heights.raw");
   ASSERT_EQ(16u, levels.size()); // the samples of x and z below 4
   // Heights take two bytes a sample and levels one, for the same 4 x 4 samples; the fifth row and
   // column of the field are left out.
   ASSERT_EQ(32u, heights.size());
   bool someActive = false;
   for (S32 x = 0; x < 4; ++x)
      for (S32 z = 0; z < 4; ++z)
      {
         const size_t i = size_t(x * 4 + z);
         // An inactive sample is stored as the byte 255, and the cast to S8 turns it back into -1.
         EXPECT_EQ(field.getActivationLevel(x, z), S8(levels[i])) << x << ", " << z;
         someActive = someActive || S8(levels[i]) >= 0;
         // Both sides are brought to 16 unsigned bits, so a negative height such as -20 compares
         // as 65516 with the two bytes joined low byte first.
         EXPECT_EQ(U16(field.getHeightAtLOD(x, z, 1)),
                   U16(heights[2 * i] | heights[2 * i + 1] << 8))
             << x << ", " << z;
      }
   // Without this, a dump of nothing but -1 would pass the comparison and prove little.
   EXPECT_TRUE(someActive);

   ConsoleCapture capture;
   // One path starts at the root and the other climbs out of the folder; both must be refused with
   // a message and a false result.
   EXPECT_FALSE(field.dumpActivationLevels("/activation.raw"));
   EXPECT_FALSE(field.dumpHeightAtLOD(0, "../heights.raw"));
   EXPECT_TRUE(chuGenErrorsContain(capture, "dumpActivationLevels - failed to open output file!"));
   EXPECT_TRUE(chuGenErrorsContain(capture, "dumpHeightAtLOD - failed to open output file!"));
}
} // namespace
