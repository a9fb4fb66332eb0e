// First-generation chunk files: the chunk tree read from files that
// tools/makeChunkFile.py writes from the layout (pre-order, labels,
// neighbours, mesh records), damaged files refused with errors, and
// AtlasMesher's records: its limits, its collision block and a whole file
// meshed over a height function, checked by the Python reader and read back.
#include "../core/consoleCapture.h"
#include "chunkFileTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace
{
// Builds the path of one fixture inside the folder chuFixtures() names. The result is a plain
// string, because the tests hand the same path to chuLoad and then to chuLoadLeaves.
std::string chuFixture(const char* name)
{
   return chuFixtures() / name;
}

// Looks for text as a part of one captured error line, so a test can name the telling words and
// leave out paths and numbers around them. Warnings are not searched: a message printed at another
// severity counts as missing.
bool chuErrorsContain(const ConsoleCapture& capture, const std::string& text)
{
   for (const std::string& line : capture.errors())
      if (line.find(text) != std::string::npos)
         return true;
   return false;
}

TEST(AtlasChunkTree, DepthThreeReadsItsRecordsInPreOrder)
{
   auto resource = chuLoad(chuFixture("depth3.chu"));
   ASSERT_TRUE(resource);
   EXPECT_EQ(3, resource->mTreeDepth);
   EXPECT_EQ(21u, resource->mChunkCount);
   EXPECT_EQ(4, resource->mCollisionDepth);
   EXPECT_EQ(8, resource->mCollisionGridSize);
   // Labels count level by level and row by row, while the file stores each chunk before its
   // children. Level 1 holds labels 1 to 4 and level 2 holds 5 + 4 * y + x, so chunk 1 at (0, 0)
   // is followed by 5, 6, 9 and 10, and then comes chunk 2 with 7, 8, 11 and 12.
   const U32 order[21] = {0, 1, 5, 6, 9, 10, 2, 7, 8, 11, 12, 3, 13, 14, 17, 18, 4, 15, 16, 19, 20};
   for (U32 i = 0; i < 21; ++i)
   {
      AtlasResourceEntry* entry = resource->getEntryAt(i);
      ASSERT_NE(nullptr, entry);
      EXPECT_EQ(order[i], entry->mLabel) << "entry " << i;
      // Position and label are two different keys: getEntryAt counts in file order, getEntry goes
      // by label, and both must end at the same object. Entry 2, for example, is label 5.
      EXPECT_EQ(entry, resource->getEntry(entry->mLabel));
      EXPECT_EQ(U16(entry->mLevel << 8), entry->mLod);
      // Children by the label formula, each pointing back.
      for (U32 c = 0; c < 4; ++c)
      {
         AtlasResourceEntry* child = entry->mChildren[c];
         if (entry->mLevel == 2)
         {
            EXPECT_EQ(nullptr, child);
            continue;
         }
         ASSERT_NE(nullptr, child);
         EXPECT_EQ(entry, child->mParent);
         // nodeIndex takes the row before the column, and bit 1 of c picks the row, bit 0 the
         // column. Chunk 2 lies at x 1, y 0, so its child c = 2 lies at row 1, column 2 of level
         // 2: 5 + 4 * 1 + 2 = 11.
         EXPECT_EQ(AtlasTOC::nodeIndex(entry->mLevel + 1, 2 * entry->mY + S32(c >> 1),
                                       2 * entry->mX + S32(c & 1)),
                   child->mLabel);
      }
   }
   // One past the last entry must give null and not a stray pointer.
   EXPECT_EQ(nullptr, resource->getEntryAt(21));
   // Label 6 is level 2's (1, 0): +x is 7, -y outside, -x is 5, +y is 10.
   AtlasResourceEntry* six = resource->getEntry(6);
   const S32 expected[4] = {7, -1, 5, 10};
   for (U32 k = 0; k < 4; ++k)
      EXPECT_EQ(expected[k] < 0 ? nullptr : resource->getEntry(U32(expected[k])),
                six->mNeighbor[k])
          << k;
   // Its box: quarter-size chunks of 16 * 4 / 4 = 16 units, heights times 0.5.
   EXPECT_FLOAT_EQ(16.0f - 0.001f, six->mBox.minExtents.x);
   EXPECT_FLOAT_EQ(32.0f + 0.001f, six->mBox.maxExtents.x);
   EXPECT_FLOAT_EQ(-0.001f, six->mBox.minExtents.y);
   // The height bound is compared without the 0.001 margin that widens the box in x and y.
   EXPECT_FLOAT_EQ(F32(six->mMinHeight) * 0.5f, six->mBox.minExtents.z);
   EXPECT_EQ(resource->getLeaf(1, 0), six);
}

TEST(AtlasChunkTree, DepthOneIsOneChunkWithCollision)
{
   const std::string path = chuFixture("depth1.chu");
   auto resource = chuLoad(path);
   ASSERT_TRUE(resource);
   AtlasResourceEntry* root = resource->getRoot();
   ASSERT_NE(nullptr, root);
   EXPECT_EQ(0u, root->mLabel);
   EXPECT_EQ(nullptr, root->mParent);
   for (U32 k = 0; k < 4; ++k)
   {
      // A missing neighbour shows twice: as the label -1 read from the file and as the null
      // pointer the label resolves to. Both are checked, since the pointer alone would also be
      // null for a label out of range.
      EXPECT_EQ(-1, root->mNeighborLabel[k]);
      EXPECT_EQ(nullptr, root->mNeighbor[k]);
      EXPECT_EQ(nullptr, root->mChildren[k]);
   }
   // Loading the tree alone brings in no mesh for the test to look at; the leaves' records are
   // read here, and the root is itself the leaf in a tree of depth 1.
   ASSERT_TRUE(chuLoadLeaves(*resource, path));
   AtlasResourceInfo* info = root->getGeometry();
   ASSERT_NE(nullptr, info);
   EXPECT_TRUE(info->hasCollision());
   // The mesh is a 3 x 3 grid of points: 2 x 2 squares of two triangles give 8 triangles and 24
   // indices.
   EXPECT_EQ(9u, info->mVertexCount);
   EXPECT_EQ(24u, info->mIndexCount);
   EXPECT_EQ(8u, info->mTriangleCount);
   // The collision tree has four levels of 1 + 4 + 16 + 64 = 85 nodes, and its finest level of 8 x
   // 8 cells has one list start per cell.
   EXPECT_EQ(85u, info->mColNodes.size());
   EXPECT_EQ(64u, info->mColCellStarts.size());
   // The fixture's grid point (i, j) lies at (i/2, j/2) of the chunk with
   // the height int(5i + 1.5j) - 20, times the vertical scale 0.5.
   for (U32 i = 0; i < 3; ++i)
      for (U32 j = 0; j < 3; ++j)
      {
         // Points are stored with j running fastest. Point (2, 1) is vertex 7, and its height is
         // int(10 + 1.5) - 20 = -9, or -4.5 units after scaling. The cast to S32 must cut the
         // fraction off before the 20 is subtracted, as cutting -8.5 instead would give -8.
         const Point3F& p = info->mColVerts[i * 3 + j];
         EXPECT_FLOAT_EQ(F32(i) * 0.5f, p.x);
         EXPECT_FLOAT_EQ(F32(j) * 0.5f, p.y);
         EXPECT_FLOAT_EQ(F32(S32(5 * i + 1.5 * j) - 20) * 0.5f, p.z);
      }
   // Prepared without a device: the index list stays for collision, the
   // drawing copy goes.
   EXPECT_TRUE(info->mVertices.empty());
   EXPECT_EQ(24u, info->mIndices.size());
}

TEST(AtlasChunkTree, NeighbourLabelsOutOfRangeResolveToNone)
{
   auto resource = chuLoad(chuFixture("wild_neighbour.chu"));
   ASSERT_TRUE(resource);
   AtlasResourceEntry* first = resource->getEntryAt(1); // labels 999, -5, -1, 0
   // The label keeps the value read from the file even when it names no chunk; the bad value shows
   // in the pointer, which must be null. Too large, negative and -1 all end the same way, and the
   // valid label 0 beside them still resolves, so one bad neighbour does not spoil the others or
   // the load.
   EXPECT_EQ(999, first->mNeighborLabel[0]);
   EXPECT_EQ(nullptr, first->mNeighbor[0]);
   EXPECT_EQ(nullptr, first->mNeighbor[1]);
   EXPECT_EQ(nullptr, first->mNeighbor[2]);
   EXPECT_EQ(resource->getRoot(), first->mNeighbor[3]);
}

TEST(AtlasChunkTree, DamagedFilesAreRefusedWithErrors)
{
   struct Case
   {
      const char* file;
      const char* error;
   };
   // Different kinds of damage may share a message: a chunk count too small or too large and a
   // depth of 0 or 16 are all reported as an incomplete tree. A depth and count that agree but
   // promise more records than the file holds are told apart by the message about records that do
   // not fit.
   const Case cases[] = {
       {"short_header.chu", "too short for its header"},
       {"short_count.chu", "is not a complete tree"},
       {"long_count.chu", "is not a complete tree"},
       {"depth0.chu", "is not a complete tree"},
       {"depth16.chu", "is not a complete tree"},
       {"depth9_short.chu", "chunk records do not fit the file"},
       {"collision0.chu", "collision tree depth 0 is outside"},
       {"collision9.chu", "collision tree depth 9 is outside"},
       {"bad_sentinel.chu", "Bad sentinel!"},
       {"bad_label.chu", "out of range chunk label (label=5"},
       {"twice_label.chu", "chunk label 1 met twice."},
       {"short_table.chu", "chunk records do not fit the file"},
   };
   for (const Case& c : cases)
   {
      // The capture is made anew for each file, so a message from an earlier case cannot satisfy a
      // later one.
      ConsoleCapture capture;
      EXPECT_FALSE(chuLoad(chuFixture(c.file))) << c.file;
      EXPECT_TRUE(chuErrorsContain(capture, c.error)) << c.file;
   }
}

TEST(AtlasChunkTree, DamagedMeshRecordsAreRefusedWithErrors)
{
   struct Case
   {
      const char* file;
      const char* error;
   };
   const Case cases[] = {
       {"record_bad_index.chu", "index 9 names no vertex"},
       {"record_bad_list.chu", "collision list names no triangle"},
       {"record_bad_start.chu", "collision cell starts past its list"},
       {"record_open_list.chu", "collision list is not closed"},
       {"record_bad_mesh_sentinel.chu", "AtlasResourceInfo::read - bad sentinel."},
       {"record_no_indices.chu", "no indices in file!"},
       {"record_huge_indices.chu", "indices run past the end of the file"},
       {"record_bad_flag.chu", "bad colDataFlag!"},
       {"record_bad_sent2.chu", "invalid sent2"},
       {"record_no_postscript.chu", "missing postscript!"},
   };
   for (const Case& c : cases)
   {
      const std::string path = chuFixture(c.file);
      auto resource = chuLoad(path);
      // Damage inside a mesh record does not stop the tree from loading, because the records are
      // read later by chuLoadLeaves. The capture therefore starts after this point and holds what
      // the leaf read prints.
      ASSERT_TRUE(resource) << c.file;
      ConsoleCapture capture;
      EXPECT_FALSE(chuLoadLeaves(*resource, path)) << c.file;
      // A refused record must leave the root without geometry; a half-read mesh kept here would be
      // used by later collision or drawing calls.
      EXPECT_EQ(nullptr, resource->getRoot()->getGeometry()) << c.file;
      EXPECT_TRUE(chuErrorsContain(capture, c.error)) << c.file;
   }
}

TEST(AtlasChunkTree, TheResourceManagerLoadsChunkFilesOnce)
{
   TempDir folder;
   std::filesystem::create_directories(folder / "t");
   for (const char* name : {"depth3.chu", "short_count.chu"})
      writeFileBytes(folder / (std::string("t/") + name), readFileBytes(chuFixture(name)));
   // The mod path and the resource names below are relative, so the process has to stand in the
   // temporary folder. Locals are destroyed in reverse order: the manager goes first, then the old
   // working directory returns, and the folder is removed last.
   WorkingDirectory here(folder.path());
   ResourceManagerScope manager;
   // The extension has to be registered before the first load, since this is how the manager
   // learns which function builds an object from a .chu file.
   ResourceManager->registerExtension(".chu", createAtlasResource);
   const char* paths[] = {"t"};
   ResourceManager->setModPaths(1, paths);
   ResourceObject* first = ResourceManager->load("t/depth3.chu");
   ASSERT_NE(nullptr, first);
   auto* resource = dynamic_cast<AtlasResource*>(first->mInstance);
   ASSERT_NE(nullptr, resource);
   EXPECT_EQ(21u, resource->mChunkCount);
   // The second load must hand back the same resource object with the same instance. A second read
   // of the file would give two trees for one name.
   EXPECT_EQ(first, ResourceManager->load("t/depth3.chu"));
   EXPECT_EQ(resource, first->mInstance);
   ConsoleCapture capture;
   EXPECT_EQ(nullptr, ResourceManager->load("t/short_count.chu"));
   EXPECT_TRUE(chuErrorsContain(capture, "is not a complete tree"));
   // Two successful loads are paired with two unlocks. The failed load returned null and holds
   // nothing to unlock.
   ResourceManager->unlock(first);
   ResourceManager->unlock(first);
}

// --- the writer -------------------------------------------------------------------------------

// Writes the 29 bytes of a chunk header the generator writes before the
// mesher's record.
void chuWriteHeaderStart(Stream& out)
{
   // The mesher's own part of the entry begins at byte 29, and the caller reads the record's
   // offset from byte 33. Zeros will do for the bytes before it, because the test does not look at
   // them, but their number matters: it shifts all later positions.
   for (U32 i = 0; i < 29; ++i)
      out.write(U8(0));
}

TEST(AtlasChunkWriter, WritesAtMost65535Vertices)
{
   TempDir folder;
   // The grid offers 257 * 257 = 66049 samples, just enough to name 65536 different vertices.
   AtlasHeightfield field(8, 1.0f, 1.0f); // 257 x 257 samples
   // The two counts lie on both sides of the limit: 65535 is the largest count a 16-bit field can
   // hold, and 65536 would wrap to 0.
   for (const U32 count : {65535u, 65536u})
   {
      const std::string path = folder / (std::to_string(count) + ".bin");
      FileStream out;
      ASSERT_TRUE(out.open(path.c_str(), Stream::ReadWrite));
      chuWriteHeaderStart(out);
      AtlasMesher mesher(&field, 8);
      for (U32 i = 0; i < count; ++i)
         mesher.getVertex(S32(i / 257), S32(i % 257));
      // One triangle is enough, but without it write would refuse the mesh for having no indices
      // and the vertex limit would not be what is tested.
      mesher.addTriangle(0, 1, 2);
      ConsoleCapture capture;
      const bool written = mesher.write(out, 1, false);
      EXPECT_EQ(count == 65535, written) << count;
      out.close();
      const std::vector<U8> bytes = readFileBytes(path);
      if (!written)
      {
         // The refusal has to come before the first byte goes out: the stream keeps the 29 bytes
         // the test itself wrote and no part of an entry.
         EXPECT_EQ(29u, bytes.size()) << "nothing written";
         EXPECT_TRUE(chuErrorsContain(capture, "too many vertices! (> 65535)"));
         continue;
      }
      // The header points at the record, which holds every vertex.
      ASSERT_GE(bytes.size(), 41u);
      // The offset is stored with its low byte first. The highest byte is cast to U32 before the
      // shift, so a value of 128 or more does not run into the sign bit of an int.
      const U32 record = bytes[33] | bytes[34] << 8 | bytes[35] << 16 | U32(bytes[36]) << 24;
      EXPECT_EQ(37u, record);
      EXPECT_EQ(0xFFFFu, U32(bytes[record + 4] | bytes[record + 5] << 8));
      // After the 37-byte entry come 4 bytes that open the record, 2 for the vertex count, 8 per
      // vertex, 4 for the index count and 6 for the three 16-bit indices of one triangle; 4 + 1 +
      // 4 bytes close a record without collision data. The sum is 524342.
      EXPECT_EQ(37u + 4 + 2 + 65535 * 8 + 4 + 6 + 4 + 1 + 4, bytes.size());
   }
}

TEST(AtlasChunkWriter, RefusesChunksWithoutTrianglesOrWithStrayCorners)
{
   TempDir folder;
   AtlasHeightfield field(2, 1.0f, 1.0f);
   for (const bool stray : {false, true})
   {
      FileStream out;
      ASSERT_TRUE(out.open((folder / (stray ? "stray.bin" : "empty.bin")).c_str(),
                           Stream::ReadWrite));
      AtlasMesher mesher(&field, 2);
      mesher.getVertex(0, 0);
      mesher.getVertex(1, 0);
      if (stray)
         mesher.addTriangle(0, 1, 2);
      ConsoleCapture capture;
      EXPECT_FALSE(mesher.write(out, 0, true));
      EXPECT_TRUE(chuErrorsContain(capture, stray ? "triangle corner 2 names no vertex"
                                                  : "AtlasMesher::write - no indices to write?!?"));
      // Both refusals must leave the stream empty, so a failed mesh cannot leave half an entry in
      // a chunk file.
      EXPECT_EQ(0u, out.getStreamSize());
   }
}

TEST(AtlasChunkWriter, PrintsTheLevelsThatHaveChunks)
{
   AtlasChunkStatistics statistics;
   // The averages are sums over counts: 2048 / 16 = 128 and 99 / 1 = 99. Level 1 has a count of 0
   // and must get no line, as its average would be a division by zero.
   statistics.chunkCount[0] = 16;
   statistics.triangleSum[0] = 2048;
   statistics.chunkCount[2] = 1;
   statistics.triangleSum[2] = 99;
   ConsoleCapture capture;
   printChunkStatistics(statistics);
   std::vector<std::string> lines;
   for (const auto& line : capture.all())
      lines.push_back(line.second);
   // Comparing the whole list fixes the order and the number of lines too, so an extra line for an
   // empty level fails the test. The doubled backslashes stand for one printed backslash.
   const std::vector<std::string> expected = {
       "=== Chunk Statistics ===\\",
       "\\===== Level    Count    Avg. Size",
       "            0          16      128.000000",
       "            2           1       99.000000",
   };
   EXPECT_EQ(expected, lines);
}

// A field whose coarser level lifts one sample far beyond 16 bits' reach.
class ChuOverflowField : public AtlasHeightfield
{
public:
   ChuOverflowField() : AtlasHeightfield(3, 1.0f, 1.0f) {}
   S32 getHeightAtLOD(S32 x, S32 z, S32) const override
   {
      // The level asked for is ignored, so the lift applies to each coarser height of the far
      // corner. Its own sample is 156 in the test below, which makes the lifted height 40156 and
      // the difference 40000, both above the 32767 a signed 16-bit value can hold. The S32 return
      // type carries them unharmed to the mesher.
      return x == 8 && z == 8 ? sample(x, z) + 40000 : sample(x, z);
   }
};

TEST(AtlasChunkWriter, UntouchedCellsKeepAnEmptyRangeAndOverflowsWarn)
{
   TempDir folder;
   ChuOverflowField field;
   // The slope gives each triangle corner its own height: 100 at (0, 0), 110 at (1, 0) and 97 at
   // (0, 1). The triangle's range is therefore 97 to 110.
   for (S32 x = 0; x <= 8; ++x)
      for (S32 y = 0; y <= 8; ++y)
         field.setSample(x, y, S16(100 + 10 * x - 3 * y));
   const std::string path = folder / "corner.chu";
   ConsoleCapture capture;
   // Depth 1: one 8 x 8-sample chunk, one triangle in its (0, 0) corner; the
   // far corners only set the bounds.
   ASSERT_TRUE(chuWriteFile(path, field, 1,
                            [](AtlasMesher& mesher, S32, S32, S32, S32)
                            {
                               mesher.addTriangle(mesher.getVertex(0, 0), mesher.getVertex(1, 0),
                                                  mesher.getVertex(0, 1));
                               // These two vertices belong to no triangle. Their heights, 156 and
                               // 180, lie above the triangle's range, so they would show in the
                               // node checks below if loose vertices were counted.
                               mesher.getVertex(8, 8);
                               mesher.getVertex(8, 0);
                            }));
   // Exactly one warning is due, as one vertex is lifted and the others have equal fine and coarse
   // heights. The overflow is a warning and not an error: the file is still written and must still
   // load.
   ASSERT_EQ(1u, capture.warnings().size());
   EXPECT_EQ("AtlasMesher::writeVertex - overflow in lerpedHeight!", capture.warnings()[0]);

   auto resource = chuLoad(path);
   ASSERT_TRUE(resource);
   ASSERT_TRUE(chuLoadLeaves(*resource, path));
   const AtlasResourceInfo* info = resource->getRoot()->getGeometry();
   // Cells (0, 0), (1, 0) and (0, 1) touch the triangle; (5, 6) nothing.
   const AtlasResourceInfo::Node& used = info->getNode(3, 0, 0);
   EXPECT_EQ(97, used.minHeight);
   EXPECT_EQ(110, used.maxHeight);
   const AtlasResourceInfo::Node& empty = info->getNode(3, 5, 6);
   // An untouched cell keeps the inverted range, with its minimum above its maximum. Taking the
   // minimum and maximum with such a node changes nothing, so empty cells can be merged upwards
   // without a special case.
   EXPECT_EQ(32767, empty.minHeight);
   EXPECT_EQ(-32768, empty.maxHeight);
   EXPECT_EQ(AtlasResourceInfo::ListEnd, info->mColList[info->getCellStart(5, 6)]);
   // The first triangle is number 0, so its cell's list starts with 0, while the list of an
   // untouched cell starts with ListEnd at once.
   EXPECT_EQ(0u, info->mColList[info->getCellStart(1, 0)]);
   // Coarser nodes keep the touched range.
   EXPECT_EQ(97, info->getNode(0, 0, 0).minHeight);
   EXPECT_EQ(110, info->getNode(0, 0, 0).maxHeight);
   // This node covers the quarter that holds the loose vertex at (8, 8). It stays empty because
   // ranges come from triangles.
   EXPECT_EQ(32767, info->getNode(1, 1, 1).minHeight);
}

// The grid mesh and a skirt 10 units deep along the chunk's -y edge.
void chuSkirtedMesh(AtlasMesher& mesher, S32 x0, S32 y0, S32 size, S32 level)
{
   chuGridMesh(mesher, x0, y0, size, level);
   // The edge is cut into eight steps whatever the chunk's size: a chunk of 32 samples steps by 4,
   // a leaf of 8 by 1. Below 8 samples the division would give 0 and the loop would not end, hence
   // the 1.
   const S32 step = size >= 8 ? size / 8 : 1;
   for (S32 x = x0; x < x0 + size; x += step)
   {
      // The top vertices are asked for again by position and come back as the grid's own indices.
      // The skirt thus adds just its bottom vertices, nine for eight steps, as neighbouring steps
      // share theirs too.
      const U16 top0 = mesher.getVertex(x, y0), top1 = mesher.getVertex(x + step, y0);
      const U16 low0 = mesher.getSkirtVertex(x, y0, -3000);
      const U16 low1 = mesher.getSkirtVertex(x + step, y0, -3000);
      mesher.addTriangle(top0, low0, top1);
      mesher.addTriangle(low0, low1, top1);
   }
}

TEST(AtlasChunkWriter, AMeshedFilePassesTheIndependentReaderAndReadsBack)
{
   TempDir folder;
   const std::string path = folder / "rolling.chu";
   ChuRollingField field(5, 2.0f, 0.25f); // 33 x 33 samples, leaf chunks of 8
   ASSERT_TRUE(chuWriteFile(path, field, 3, chuSkirtedMesh));

   // The Python reader: every record, label, range, list and node in place.
   std::istringstream lines(commandOutput(chuToolCommand() + "check '" + path + "'"));
   std::string line, last;
   U32 chunks = 0;
   while (std::getline(lines, line))
   {
      EXPECT_EQ(std::string::npos, line.find("ERROR")) << line;
      // A find from the back limited to position 0 tests whether the line begins with the word.
      // Other lines are kept in last, which ends up holding the reader's verdict.
      if (line.rfind("chunk ", 0) != 0)
      {
         last = line;
         continue;
      }
      ++chunks;
      U32 label, level, x, y, verts, indices, listed;
      S32 low, high;
      // All nine fields must be filled; a shorter match would leave variables unset for the checks
      // below.
      ASSERT_EQ(9, std::sscanf(line.c_str(),
                                "chunk %u level %u x %u y %u min %d max %d verts %u indices %u "
                                "listed %u",
                                &label, &level, &x, &y, &low, &high, &verts, &indices, &listed))
          << line;
      // 81 grid points and 9 skirt bottoms; 128 grid and 16 skirt triangles.
      EXPECT_EQ(90u, verts) << line;
      EXPECT_EQ(144u * 3, indices) << line;
      // The chunk's height range takes in the skirt, whose bottoms lie at the stored height -3000.
      EXPECT_EQ(-3000, low) << line;
      // Leaves list every grid triangle and no skirt.
      EXPECT_EQ(level == 2 ? 128u : 0u, listed) << line;
   }
   EXPECT_EQ(21u, chunks);
   EXPECT_EQ("OK", last);

   // Our reader: each vertex's height and morph delta from the field.
   auto resource = chuLoad(path);
   ASSERT_TRUE(resource);
   // A leaf spans 8 samples at a spacing of 2 units.
   EXPECT_FLOAT_EQ(16.0f, resource->mLeafChunkSize);
   FileStream in;
   ASSERT_TRUE(in.open(path.c_str(), Stream::Read));
   for (U32 i = 0; i < 21; ++i)
   {
      AtlasResourceEntry* entry = resource->getEntryAt(i);
      std::unique_ptr<AtlasResourceInfo> info(resource->readGeometry(in, entry));
      ASSERT_TRUE(info);
      EXPECT_EQ(entry->mLevel == 2, info->hasCollision());
      // The root covers 32 samples and a leaf 8. fromLeaves counts the other way, 2 for the root
      // and 0 for a leaf, because the field numbers its levels of detail from the finest.
      const S32 size = 32 >> entry->mLevel, fromLeaves = 2 - entry->mLevel;
      U32 skirts = 0;
      for (U32 v = 0; v < info->mVertexCount; ++v)
      {
         const F32* p = &info->mVertices[v * 5];
         // Positions in a mesh run from -1 to 1 across the chunk. In a leaf with mX 3, a value of
         // 0.5 gives 24 + 1.5 * 0.5 * 8 = sample 30. Rounding, rather than cutting, takes up the
         // small error left by the packed coordinates.
         const S32 x = entry->mX * size + S32(std::lround((p[0] + 1.0f) * 0.5f * F32(size)));
         const S32 y = entry->mY * size + S32(std::lround((p[1] + 1.0f) * 0.5f * F32(size)));
         const S32 h = field.sample(x, y);
         // Skirt bottoms are known by their exact height, -750 units, which a float holds without
         // error. They must not morph, so their delta is 0, and they are skipped before the field
         // is asked for a height they do not follow.
         if (p[2] == -3000 * 0.25f)
         {
            ++skirts;
            EXPECT_EQ(0.0f, p[3]);
            continue;
         }
         EXPECT_FLOAT_EQ(F32(h) * 0.25f, p[2]) << "chunk " << entry->mLabel << " vertex " << v;
         // The fourth value is the way to the next coarser level: the height there minus the
         // vertex's own, scaled like the height itself.
         EXPECT_FLOAT_EQ(F32(field.getHeightAtLOD(x, y, fromLeaves + 1) - h) * 0.25f, p[3])
             << "chunk " << entry->mLabel << " vertex " << v;
      }
      EXPECT_EQ(9u, skirts);
   }
}
} // namespace
