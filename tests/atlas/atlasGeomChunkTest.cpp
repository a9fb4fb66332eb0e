// Geometry chunk payloads: byte fixtures of every TOC version layout written
// by tools/makeAtlasPayloads.py (with and without collision) parse to the
// script's values; write then read gives the same chunk; damaged collision
// data is dropped and damaged geometry refused; the write statistics.
#include "atlas/editor/atlasDiscreteMesh.h"
#include "atlas/resource/atlasCollision.h"
#include "atlas/resource/atlasGeomChunk.h"

#include "../core/consoleCapture.h"
#include "atlasPayTestSupport.h"
#include "core/memStream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <fstream>
#include <iterator>

namespace
{
// Succeeds only when the parser accepts the payload and ends exactly on its last byte, so a read
// that leaves trailing bytes counts as a failure too.
bool readChunk(AtlasGeomChunk& chunk, std::vector<U8>& bytes)
{
   MemStream stream(U32(bytes.size()), bytes.data());
   return chunk.read(stream) && stream.getPosition() == bytes.size();
}

// The stream position after the write gives the payload's length; only that part of the 64 KiB
// buffer is returned. A failed write is recorded by EXPECT_TRUE, but the bytes written so far
// still come back.
std::vector<U8> writeChunk(AtlasGeomChunk& chunk)
{
   MemStream stream(1 << 16);
   EXPECT_TRUE(chunk.write(stream));
   const U8* base = static_cast<const U8*>(stream.getBuffer());
   return std::vector<U8>(base, base + stream.getPosition());
}

// An ASSERT here leaves only this helper, and the calling test goes on. The size checks must come
// before the memcmp and the node loop, which would otherwise run past the shorter array. mTCRect
// and mFormatVersion are not compared.
void expectSameChunk(const AtlasGeomChunk& a, const AtlasGeomChunk& b)
{
   EXPECT_EQ(a.mIndex, b.mIndex);
   EXPECT_EQ(a.mExcludedIndexCount, b.mExcludedIndexCount);
   ASSERT_EQ(a.mVert.size(), b.mVert.size());
   // Compares raw bytes at 52 a vertex, so floats must match bit for bit: 0 and -0 would differ
   // here.
   EXPECT_EQ(0, std::memcmp(a.mVert.data(), b.mVert.data(), a.mVert.size() * 52));
   EXPECT_EQ(a.mBounds, b.mBounds);
   EXPECT_EQ(a.hasCollision(), b.hasCollision());
   EXPECT_EQ(a.mColTreeDepth, b.mColTreeDepth);
   ASSERT_EQ(a.mColTree.size(), b.mColTree.size());
   for (size_t i = 0; i < a.mColTree.size(); ++i)
      EXPECT_TRUE(a.mColTree[i].minZ == b.mColTree[i].minZ && a.mColTree[i].maxZ == b.mColTree[i].maxZ);
   EXPECT_EQ(a.mColCellOffsets, b.mColCellOffsets);
   EXPECT_EQ(a.mColCellLists, b.mColCellLists);
}

// The parameter pairs a TOC format version with whether the fixture was written with collision
// data; together they also form the fixture's file name.
class AtlasGeomChunkTest : public ::testing::TestWithParam<std::pair<U32, bool>>
{
};

// The fixture mesh of the script: vertex k at (10x, 10y, x + y) ...
TEST_P(AtlasGeomChunkTest, AStoredPayloadParsesToTheScriptsMesh)
{
   const U32 version = GetParam().first;
   const bool collision = GetParam().second;
   std::vector<U8> bytes =
       payloadFixture("geom_" + std::to_string(version) + (collision ? "_collision" : "") + ".bin");
   AtlasGeomChunk chunk;
   // Set before the read because the payload is parsed by this version's layout. The copy read
   // back further down keeps its default version, which must therefore suit the version-140 bytes
   // that write produces.
   chunk.mFormatVersion = version;
   ASSERT_TRUE(readChunk(chunk, bytes));
   ASSERT_EQ(9u, chunk.mVert.size());
   // Nine vertices form a 3 x 3 grid: four cells of two triangles give 24 indices. The excluded
   // count of 3 is one triangle's worth.
   ASSERT_EQ(24u, chunk.mIndex.size());
   EXPECT_EQ(3u, chunk.mExcludedIndexCount);
   // Vertex k lies at column k % 3, row k / 3, so the first cell has corners 0, 1, 3 and 4 and is
   // split along the diagonal from 0 to 4.
   EXPECT_EQ(std::vector<U16>({0, 1, 4, 0, 4, 3}),
             std::vector<U16>(chunk.mIndex.begin(), chunk.mIndex.begin() + 6));
   for (U32 k = 0; k < 9; ++k)
   {
      const AtlasGeomChunk::Vertex& v = chunk.mVert[k];
      // For k = 5 this gives x = 2, y = 1: point (20, 10, 3), texCoord (1, 0.5) and pointMorph (0,
      // 0, 1.25).
      const F32 x = F32(k % 3), y = F32(k / 3);
      EXPECT_EQ(Point3F(10 * x, 10 * y, x + y), v.point) << k;
      EXPECT_EQ(Point2F(x / 2, y / 2), v.texCoord) << k;
      EXPECT_EQ(Point2F(0.5f, 0), v.texMorph) << k;
      EXPECT_EQ(Point3F(0, 0, F32(k) / 4), v.pointMorph) << k;
      EXPECT_EQ(version >= 140 ? Point3F(0, 0.6f, 0.8f) : Point3F(0, 0, 1), v.normal) << k;
   }
   // Bounds stored, or at 100 and below those of the positions.
   EXPECT_EQ(Box3F(0, 0, 0, 20, 20, 4), chunk.getBounds());
   // The texture rectangle takes in the morph of 0.5 in u.
   EXPECT_FLOAT_EQ(0.0f, chunk.mTCRect[0]);
   // Elements 2 and 3 are extents, not maxima. In u the plain coordinates start at 0 and the
   // morphed ones reach 1 + 0.5, giving 1.5; v has no morph and stays at 1.
   EXPECT_FLOAT_EQ(1.5f, chunk.mTCRect[2]);
   EXPECT_FLOAT_EQ(1.0f, chunk.mTCRect[3]);
   EXPECT_EQ(collision && version >= 120, chunk.hasCollision());
   if (chunk.hasCollision())
   {
      // Depth 2 means one root and its four children, hence five nodes.
      EXPECT_EQ(2, chunk.mColTreeDepth);
      EXPECT_EQ(5u, chunk.mColTree.size());
      // Cell lists hold offsets into mIndex where triangles start, each list closed by 0xFFFF. The
      // first cell holds the triangles at 0 and 3, the two checked above.
      EXPECT_EQ(std::vector<U16>({0, 3, 0xFFFF}),
                std::vector<U16>(chunk.mColCellLists.begin(), chunk.mColCellLists.begin() + 3));
      // The root spans the whole mesh, whose highest vertex is the last one: x + y = 2 + 2.
      EXPECT_EQ(4.0f, chunk.getNode(0, 0, 0).maxZ);
   }

   // Written again (always as version 140) and read back: the same chunk.
   std::vector<U8> again = writeChunk(chunk);
   AtlasGeomChunk copy;
   ASSERT_TRUE(readChunk(copy, again));
   expectSameChunk(chunk, copy);
   // A version-140 fixture is written byte for byte as the script wrote it.
   if (version == 140)
      EXPECT_EQ(bytes, again);
   // generateCopy keeps geometry and collision.
   std::unique_ptr<AtlasChunk> dup(chunk.generateCopy(-1));
   expectSameChunk(chunk, *static_cast<AtlasGeomChunk*>(dup.get()));
   EXPECT_EQ(nullptr, dup->mOwningTOC);
}

// Version 100 is run without collision only; each later version has both forms.
INSTANTIATE_TEST_SUITE_P(Versions, AtlasGeomChunkTest,
                         ::testing::Values(std::make_pair(100u, false), std::make_pair(120u, false),
                                           std::make_pair(120u, true), std::make_pair(135u, false),
                                           std::make_pair(135u, true), std::make_pair(140u, false),
                                           std::make_pair(140u, true)));

// Byte surgery on the version-140 fixture with collision.
class AtlasGeomChunkDamageTest : public ::testing::Test
{
public:
   // Also called by hand inside the tests to reload the fixture, so that one case's damage does
   // not carry into the next. The members are public because the damage lambdas reach them through
   // a reference to this base class, which protected access would forbid.
   void SetUp() override { mBytes = payloadFixture("geom_140_collision.bin"); }
   // Offsets in the fixture: base 4, bounds 24, counts 8, indices 48, vertex
   // count 4, vertices 9 x 52, then the flag.
   static constexpr size_t IndicesAt = 4 + 24 + 8;
   // Comes to 36 + 48 + 4 + 468 = 556. The flag is a single byte, so whatever follows it sits at
   // odd offsets.
   static constexpr size_t FlagAt = IndicesAt + 48 + 4 + 9 * 52;
   // Overwrites in place, keeping the payload's length. memcpy is needed because the target may be
   // unaligned, as the depth at FlagAt + 1 is.
   void putU32(size_t at, U32 v) { std::memcpy(&mBytes[at], &v, 4); }
   void putU16(size_t at, U16 v) { std::memcpy(&mBytes[at], &v, 2); }
   std::vector<U8> mBytes;
};

TEST_F(AtlasGeomChunkDamageTest, DamagedCollisionDataIsDroppedAndTheGeometryKept)
{
   // After the flag and the 4-byte depth come five nodes of two floats, the cell count, four U16
   // list starts, the length of the lists and the lists themselves. These offsets hold only for
   // the fixture's depth of 2.
   const size_t nodesAt = FlagAt + 1 + 4;
   const size_t cellCountAt = nodesAt + 5 * 8;
   const size_t tableAt = cellCountAt + 4;
   const size_t listLengthAt = tableAt + 4 * 2;
   const size_t listsAt = listLengthAt + 4;
   struct Case
   {
      const char* what;
      std::function<void(AtlasGeomChunkDamageTest&)> damage;
   };
   // The values sit just outside what is valid: triangle offsets must be multiples of 3 below the
   // 24 indices, and entry 11, which normally closes the last list, is replaced by an ordinary
   // offset.
   const Case cases[] = {
       {"depth 9", [&](auto& t) { t.putU32(FlagAt + 1, 9); }},
       {"depth 0", [&](auto& t) { t.putU32(FlagAt + 1, 0); }},
       {"a cell list starts past the lists", [&](auto& t) { t.putU16(tableAt + 2, 500); }},
       {"an offset not a whole triangle", [&](auto& t) { t.putU16(listsAt, 1); }},
       {"an offset past the indices", [&](auto& t) { t.putU16(listsAt, 24); }},
       {"the last list is not ended", [&](auto& t) { t.putU16(listsAt + 11 * 2, 3); }},
   };
   for (const Case& c : cases)
   {
      SetUp();
      c.damage(*this);
      AtlasGeomChunk chunk;
      ConsoleCapture capture;
      // readChunk also checks the end position, so the reader has to get past the dropped
      // collision data and consume the payload to its end.
      EXPECT_TRUE(readChunk(chunk, mBytes)) << c.what;
      EXPECT_FALSE(chunk.hasCollision()) << c.what;
      EXPECT_EQ(1u, capture.errors().size()) << c.what;
      EXPECT_EQ(9u, chunk.mVert.size()) << c.what;
      AtlasGeomChunkTracer tracer(&chunk);
      RayInfo info;
      // This vertical ray passes through the first grid cell, yet must report no hit: without
      // collision data the tracer has no tree to walk.
      EXPECT_FALSE(tracer.cast(Point3F(5, 5, 10), Point3F(5, 5, -10), &info));
   }
   // A cell count that is not 4^(depth-1) (the rest shifted to stay readable).
   SetUp();
   putU32(cellCountAt, 3);
   // With a count of 3 the reader expects three table entries, so the fourth (bytes 6 and 7 of the
   // table) is removed. The list length then follows directly, and the count is the only thing
   // wrong.
   mBytes.erase(mBytes.begin() + tableAt + 6, mBytes.begin() + tableAt + 8);
   AtlasGeomChunk chunk;
   ConsoleCapture capture;
   EXPECT_TRUE(readChunk(chunk, mBytes));
   EXPECT_FALSE(chunk.hasCollision());
}

TEST_F(AtlasGeomChunkDamageTest, DamagedGeometryIsRefused)
{
   // Index 9 is the first past vertices 0 to 8, and 25 exceeds the 24 indices by one. The index
   // count lies 8 bytes before the indices, the excluded count 4 before, and the vertex count
   // straight after them.
   const std::pair<const char*, std::function<void(AtlasGeomChunkDamageTest&)>> cases[] = {
       {"an index past the vertices", [](auto& t) { t.putU16(IndicesAt + 2, 9); }},
       {"more indices than bytes", [](auto& t) { t.putU32(IndicesAt - 8, 0x7FFFFFFF); }},
       {"more excluded than indices", [](auto& t) { t.putU32(IndicesAt - 4, 25); }},
       {"more vertices than bytes", [](auto& t) { t.putU32(IndicesAt + 48, 1000000); }},
       {"a wrong closing sentinel", [](auto& t) { t.mBytes[t.mBytes.size() - 1] ^= 1; }},
   };
   for (const auto& c : cases)
   {
      SetUp();
      c.second(*this);
      AtlasGeomChunk chunk;
      ConsoleCapture capture;
      EXPECT_FALSE(readChunk(chunk, mBytes)) << c.first;
      // readChunk would also return false for leftover bytes, so the logged error shows that the
      // refusal was reported.
      EXPECT_FALSE(capture.errors().empty()) << c.first;
   }
   // An unknown collision flag is reported; the sentinel still closes the payload.
   SetUp();
   std::vector<U8> bytes = payloadFixture("geom_140.bin");
   // FlagAt holds for this fixture as well, since the flag comes before any collision data.
   // Nothing but the sentinel follows it, so the reader stays in step after the unknown value.
   bytes[FlagAt] = 0x33;
   AtlasGeomChunk chunk;
   ConsoleCapture capture;
   EXPECT_TRUE(readChunk(chunk, bytes));
   ASSERT_EQ(1u, capture.errors().size());
   EXPECT_EQ("AtlasGeomChunk::read - unknown collision flag!", capture.errors()[0]);
}

TEST(AtlasGeomChunkStatistics, OneChunkWrittenLeavesTwentyEightOtherBytes)
{
   // The statistics are static and add up over every chunk written in the process, so earlier
   // tests would otherwise show in the report.
   AtlasGeomChunk::smIOStats = {};
   AtlasGeomChunk chunk;
   chunk.mVert.resize(3);
   chunk.mIndex = {0, 1, 2};
   std::vector<U8> bytes = writeChunk(chunk);
   // Without collision: the flag and the sentinel after the vertices.
   EXPECT_EQ(4u + 24 + 8 + 6 + 4 + 3 * 52 + 1 + 4, bytes.size());
   ConsoleCapture capture;
   Con::evaluate("AtlasGeomChunk_dumpIOStatistics();");
   const auto lines = capture.at(Con::Normal);
   ASSERT_EQ(8u, lines.size());
   EXPECT_EQ("AtlasGeomChunk IO Report -------------------------------------------", lines[0]);
   // Index bytes are the two counts and three U16 indices, 8 + 6 = 14, or 6.76 percent of 207. The
   // vertex line likewise includes its 4-byte count: 4 + 156 = 160.
   EXPECT_EQ("        index      bytes =         14           14.0     6.76", lines[2]);
   EXPECT_EQ("        vertex     bytes =        160          160.0     77.29", lines[3]);
   EXPECT_EQ("        collision  bytes =          5            5.0     2.42", lines[4]);
   // The other bytes are the leading 4 and the 24 of the bounds.
   EXPECT_EQ("        other      bytes =         28           28.0     13.53", lines[5]);
   EXPECT_EQ("", lines[6]);
   EXPECT_EQ("   total bytes written =      207b, chunks written =        1, avg. chunk size = "
             "207.00b",
             lines[7]);
   // Dumping the report also resets the counters.
   EXPECT_EQ(0u, AtlasGeomChunk::smIOStats.totalBytes);
}

TEST(AtlasGeomChunkPoints, NearestAndFarthestCornersAndTheTextureRectangle)
{
   AtlasGeomChunk chunk;
   chunk.mBounds = Box3F(0, 0, 0, 10, 10, 10);
   const F32 rect[4] = {0.25f, 0.5f, 0.125f, 0.25f};
   std::copy(rect, rect + 4, chunk.mTCRect);
   Point3F nearest, farthest;
   Point2F texMin, texMax;
   chunk.calculatePoints(Point3F(-5, 3, 20), nearest, farthest, texMin, texMax);
   // Nearest clamps each axis to the box: -5 becomes 0, 3 stays, 20 becomes 10. Farthest takes the
   // more distant end of each axis, so y = 3 gives 10 and z = 20 gives 0.
   EXPECT_EQ(Point3F(0, 3, 10), nearest);
   EXPECT_EQ(Point3F(10, 10, 0), farthest);
   EXPECT_EQ(Point2F(0.25f, 0.5f), texMin);
   // The rectangle is stored as origin and size: 0.25 + 0.125 and 0.5 + 0.25.
   EXPECT_EQ(Point2F(0.375f, 0.75f), texMax);
   chunk.calculatePoints(Point3F(5, 6, 4), nearest, farthest, texMin, texMax);
   EXPECT_EQ(Point3F(5, 6, 4), nearest);
   // A point inside the box is its own nearest point. x = 5 is equally far from both ends, and the
   // tie goes to the maximum.
   EXPECT_EQ(Point3F(10, 0, 10), farthest);
}
} // namespace

namespace
{
// A chunk of one triangle over the box's corners.
std::unique_ptr<AtlasGeomChunk> triangleChunk(const Box3F& box)
{
   // The first and last vertices are the box's extreme corners, so bounds worked out from the
   // positions equal the box set here by hand.
   auto chunk = std::make_unique<AtlasGeomChunk>();
   chunk->mVert.resize(3);
   chunk->mVert[0].point = box.minExtents;
   chunk->mVert[1].point = Point3F(box.maxExtents.x, box.minExtents.y, box.minExtents.z);
   chunk->mVert[2].point = box.maxExtents;
   for (U32 i = 0; i < 3; ++i)
   {
      chunk->mVert[i].normal.set(0, 0, 1);
      chunk->mVert[i].texCoord.set(F32(i) / 2, F32(i % 2));
   }
   chunk->mIndex = {0, 1, 2};
   chunk->mBounds = box;
   return chunk;
}

TEST(AtlasGeomChunkMeshes, AChunkGoesToADiscreteMeshAndBack)
{
   auto chunk = triangleChunk(Box3F(0, 0, 0, 4, 4, 2));
   std::unique_ptr<AtlasDiscreteMesh> mesh(chunk->toDiscreteMesh());
   ASSERT_EQ(3u, mesh->mVertexCount);
   EXPECT_FALSE(mesh->mHasMorph);
   AtlasGeomChunk back;
   ASSERT_TRUE(back.copyFromDiscreteMesh(mesh.get()));
   EXPECT_EQ(chunk->mIndex, back.mIndex);
   EXPECT_EQ(chunk->mVert[2].point, back.mVert[2].point);
   EXPECT_EQ(chunk->mVert[1].texCoord, back.mVert[1].texCoord);
   EXPECT_EQ(Box3F(0, 0, 0, 4, 4, 2), back.getBounds());
   // A chunk that has triangles takes no mesh.
   ConsoleCapture capture;
   // Both refusals, the chunk that already has triangles and the null mesh, log one error each,
   // which makes the two counted below.
   EXPECT_FALSE(back.copyFromDiscreteMesh(mesh.get()));
   EXPECT_FALSE(back.copyFromDiscreteMesh(nullptr));
   EXPECT_EQ(2u, capture.errors().size());
}

// Mesh reduction is not part of this engine: a generated parent has no
// triangles, and the bounds of its four children.
TEST(AtlasGeomChunkMeshes, AGeneratedParentTakesItsChildrensBounds)
{
   std::unique_ptr<AtlasGeomChunk> children[4] = {
       triangleChunk(Box3F(0, 0, 0, 4, 4, 1)), triangleChunk(Box3F(0, 4, -2, 4, 8, 1)),
       triangleChunk(Box3F(4, 0, 0, 8, 4, 7)), triangleChunk(Box3F(4, 4, 0, 8, 8, 1))};
   // The list only borrows the chunks; the unique_ptr array keeps ownership and must outlive the
   // generate call.
   AtlasChunk* list[4] = {children[0].get(), children[1].get(), children[2].get(),
                          children[3].get()};
   AtlasGeomChunk parent;
   ConsoleCapture capture;
   parent.generate(list);
   // The union takes its lowest z, -2, from the second child and its highest, 7, from the third.
   EXPECT_EQ(Box3F(0, 0, -2, 8, 8, 7), parent.getBounds());
   EXPECT_TRUE(parent.mIndex.empty());
   EXPECT_FALSE(parent.hasCollision());
   EXPECT_FALSE(capture.errors().empty());
}
} // namespace

// Generation places child i of both geometry and textures at column i & 1,
// row i >> 1 of the parent: the geometry's texture offsets (0, 0), (0.5, 0),
// (0, 0.5), (0.5, 0.5) are where the texture's quadrants are.
TEST(AtlasGeomChunkMeshes, ChildrenLandInTheTextureGenerationsQuadrants)
{
   // Each entry is {column, row}: child 2 has column 2 & 1 = 0 and row 2 >> 1 = 1.
   const U32 expected[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
   for (U32 i = 0; i < 4; ++i)
   {
      EXPECT_EQ(expected[i][0], AtlasChunk::childColumn(i)) << i;
      EXPECT_EQ(expected[i][1], AtlasChunk::childRow(i)) << i;
   }
}
