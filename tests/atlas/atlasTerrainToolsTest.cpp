// The terrain tools: import of first-generation chunk and texture files,
// tables from heightfields and images, assembly of playable files with
// their schema and texture conversion, and the whole pipeline from a raw
// heightfield and a JPEG image to a unique terrain whose leaves follow the
// heightfield. Damaged inputs and bad arguments stop with messages.
#include "atlas/old/atlasTQTFile.h"
#include "atlas/resource/atlasConfigChunk.h"
#include "atlas/resource/atlasGeomChunk.h"
#include "atlas/resource/atlasTexChunk.h"
#include "atlas/tools/atlasTableTools.h"
#include "atlasTestSupport.h"
#include "atlasToolFolder.h"
#include "core/fileStream.h"
#include "core/resManager.h"
#include "gfx/bitmap/gBitmap.h"
#include "gfx/texture/ddsFile.h"
#include "platform/platformString.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>
#include <sstream>

namespace
{
// Each test in a folder of its own; bitmaps and terrain files load as resources.
class AtlasTools : public AtlasToolFolder
{
protected:
   // The base class runs first because the registrations build on what it prepares. The three
   // extensions cover the PNG tiles, the JPEG sources and the .atlas files that the script
   // commands open by name.
   void SetUp() override
   {
      AtlasToolFolder::SetUp();
      ResourceManager->registerExtension(".png", constructBitmapPNG);
      ResourceManager->registerExtension(".jpg", constructBitmapJPEG);
      ResourceManager->registerExtension(".atlas", constructAtlasFileResource);
   }
   // The leading "return " makes the console hand back the command's result, so the script has to
   // be one expression, such as a single call. Tests that judge a command by its output lines call
   // Con::evaluate directly instead.
   static bool eval(const std::string& script)
   {
      return strToBool(Con::evaluate(("return " + script).c_str()));
   }
   // Looks below mRoot, while the scripts and the shell commands name the same files as plain
   // "terrain/...". The tests therefore depend on mRoot being the working folder.
   bool exists(const char* name) const { return std::filesystem::exists(mRoot / name); }
};

// Matches a part of a line, so a case may give just the stable piece of a message. An empty list
// yields false, which lets the negative checks pass when nothing was printed.
bool anyLineHas(const std::vector<std::string>& lines, const std::string& text)
{
   for (const std::string& line : lines)
      if (line.find(text) != std::string::npos)
         return true;
   return false;
}

// The file opened as the runtime opens it.
std::unique_ptr<AtlasFile> openAtlas(const std::string& path)
{
   auto file = std::make_unique<AtlasFile>();
   // A file that does not open is destroyed here and reported as null. Callers assert on the
   // pointer before they use it.
   if (!file->open(path.c_str()))
      return nullptr;
   return file;
}

// The entries of the file's "schema" configuration, "name=value" sorted.
std::vector<std::string> schemaOf(AtlasFile& file)
{
   std::vector<std::string> entries;
   auto* config = file.findTOC<AtlasResourceConfigTOC>();
   AtlasConfigChunk* chunk = nullptr;
   // A file without a configuration table and one without a "schema" entry both give an empty
   // list. The test of a refused texture size relies on that.
   if (!config || !config->getConfig("schema", chunk))
      return entries;
   for (const AtlasConfigChunk::Entry* e = chunk->getEntries(); e; e = e->next)
      entries.push_back(std::string(e->name) + "=" + e->value);
   // The entries form a linked list whose order is not part of the check. Sorting lets a test
   // compare with a fixed list, which must then be in sorted order too.
   std::sort(entries.begin(), entries.end());
   return entries;
}

// Stubs of the TOC that hold a stored chunk.
template <typename TOC> U32 storedStubs(TOC* toc)
{
   // An offset of 0 counts as "nothing stored". A full quadtree of depth 2 gives 1 + 4 = 5, and an
   // interrupted build gives fewer than its stub count.
   U32 stored = 0;
   for (U32 i = 0; i < toc->getStubCount(); ++i)
      stored += toc->getStub(i)->getOffset() != 0;
   return stored;
}

// The texture chunk of (level, x, y), loaded now; null when it does not load.
AtlasTexChunk* loadTex(AtlasResourceTexTOC* tex, S32 level, S32 x, S32 y)
{
   // The returned pointer is the stub's own mChunk. Callers do not delete it, and they finish with
   // it before they reset the file it came from.
   AtlasResourceTexStub* stub = tex->getStub(level, x, y);
   return tex->immediateLoad(stub, 0) ? stub->mChunk : nullptr;
}

// A pixel's colour is near the expected one (JPEG and DXT1 move it a little).
::testing::AssertionResult colourNear(const U8* pixel, const U8 (&expected)[3], S32 tolerance)
{
   // Compares three channels and ignores a fourth. A difference equal to the tolerance still
   // passes, and the first channel beyond it ends the check with both colours in the message.
   for (int c = 0; c < 3; ++c)
      if (std::abs(S32(pixel[c]) - S32(expected[c])) > tolerance)
         return ::testing::AssertionFailure()
                << "(" << S32(pixel[0]) << ", " << S32(pixel[1]) << ", " << S32(pixel[2])
                << ") vs (" << S32(expected[0]) << ", " << S32(expected[1]) << ", "
                << S32(expected[2]) << ")";
   return ::testing::AssertionSuccess();
}

// These are the same numbers that writeQuadrantJPEG draws with, so a change to either place needs
// the other.
const U8 kRed[3] = {200, 40, 40}, kGreen[3] = {40, 180, 40}, kBlue[3] = {40, 60, 200},
         kYellow[3] = {220, 200, 40};

// A 1024 x 1024 JPEG in four quadrants: red top left, green top right, blue
// bottom left, yellow bottom right.
bool writeQuadrantJPEG(const std::string& path, U32 side)
{
   // Both corners of a drawn rectangle belong to it, hence the "- 1". With a side of 128, h is 64
   // and the quadrants cover pixels 0 to 63 and 64 to 127. The side has to be even for four equal
   // parts.
   const U32 h = side / 2;
   std::ostringstream command;
   command << "convert -size " << side << "x" << side << " xc:black"
           << " -fill 'rgb(200,40,40)' -draw 'rectangle 0,0 " << h - 1 << "," << h - 1 << "'"
           << " -fill 'rgb(40,180,40)' -draw 'rectangle " << h << ",0 " << side - 1 << "," << h - 1
           << "'"
           << " -fill 'rgb(40,60,200)' -draw 'rectangle 0," << h << " " << h - 1 << "," << side - 1
           << "'"
           << " -fill 'rgb(220,200,40)' -draw 'rectangle " << h << "," << h << " " << side - 1
           << "," << side - 1 << "' -quality 95 '" << path << "'";
   // A missing convert program or a failed write gives a nonzero status, and the callers assert on
   // the result. The path stands in single quotes in the command, so it may not contain one.
   return std::system(command.str().c_str()) == 0;
}

// Height units (stored value - 32768) of the pipeline's landscape.
F64 landscape(F64 x, F64 z)
{
   // The same formula stands in the Python text below, and the two must stay equal. For 513
   // samples, x and z reach 512, so the result stays between -3584 - 6000 = -9584 and 6144 + 6000
   // = 12144. With 32768 added that fits an unsigned 16-bit sample.
   return 6000.0 * std::sin(x / 37.0) * std::cos(z / 53.0) + 12.0 * x - 7.0 * z;
}

// A raw heightfield of side samples of that landscape, written by Python.
bool writeLandscapeRaw(const std::string& path, U32 side)
{
   // x is the outer loop, so sample (x, z) is number x * side + z, stored as two little-endian
   // bytes with no header. A side of 17 gives 578 bytes. The whole script goes to the shell in
   // double quotes, which is why the Python uses single quotes only.
   std::ostringstream script;
   script
       << "import math, struct\n"
       << "with open('" << path << "', 'wb') as f:\n"
       << "    for x in range(" << side << "):\n"
       << "        f.write(b''.join(struct.pack('<H', round(32768 + 6000 * math.sin(x / 37.0) *\n"
       << "            math.cos(z / 53.0) + 12.0 * x - 7.0 * z)) for z in range(" << side
       << ")))\n";
   return std::system(("python3 -c \"" + script.str() + "\"").c_str()) == 0;
}

// A small chunk file of that depth from a 65 x 65 heightfield.
void makeSmallCHU(const std::string& raw, const std::string& chu, S32 depth)
{
   // A failed ASSERT leaves this helper, not the test that called it. The failure is still
   // recorded, but the caller goes on with its next line.
   ASSERT_TRUE(writeLandscapeRaw(raw, 65));
   scanToolFolders();
   // The captured lines are not looked at. Whether the chunk file exists afterwards decides if the
   // command worked.
   ConsoleCapture quiet;
   Con::evaluate(("generateChunkFileFromRaw16(\"" + raw + "\", 65, 2, 0.03125, \"" + chu +
                  "\", 0.5, " + std::to_string(depth) + ");")
                     .c_str());
   ASSERT_TRUE(std::filesystem::exists(chu));
}

// Overwrites four bytes in place and does not grow the vector, so at + 4 may not pass its end. The
// value goes in with the machine's byte order, which has to be little-endian to match the files.
void putU32(std::vector<U8>& bytes, size_t at, U32 value)
{
   std::memcpy(bytes.data() + at, &value, 4);
}
} // namespace

// --- the pipeline ----------------------------------------------------------------------

TEST_F(AtlasTools, ARawHeightfieldAndAJPEGBecomeAUniqueTerrainThatFollowsThem)
{
   // 513 samples make 512 cells, and a tree of depth 5 has 16 leaves along a side, so a leaf spans
   // 32 cells. The 1024 pixel picture at depth 4 has 8 tiles along a side, each 128 pixels wide.
   ASSERT_TRUE(writeLandscapeRaw("terrain/hills.raw", 513));
   ASSERT_TRUE(writeQuadrantJPEG("terrain/picture.jpg", 1024));
   scan();
   {
      ConsoleCapture capture;
      Con::evaluate("generateChunkFileFromRaw16(\"terrain/hills.raw\", 513, 2, 0.03125, "
                    "\"terrain/hills.chu\", 0.5, 5);");
      Con::evaluate("importOldAtlasCHU(\"terrain/hills.chu\", \"terrain/geometry.atlas\");");
      EXPECT_TRUE(anyLineHas(capture.at(Con::Normal), "importOldAtlasCHU - import OK!"));
      Con::evaluate("atlasGenerateTextureTOCFromLargeJPEG(\"terrain/picture.jpg\", 4, "
                    "\"terrain/texture.atlas\");");
      EXPECT_TRUE(
          anyLineHas(capture.at(Con::Normal), "atlasGenerateTextureTOCFromLargeJPEG - Done."));
      scan();
      EXPECT_TRUE(
          eval("atlasGenerateUniqueTerrain(\"terrain/hills.atlas\", \"terrain/geometry.atlas\", "
               "\"terrain/texture.atlas\");"));
      // Errors about exceeded limits are tolerated for this terrain. Any other error line fails
      // the test and is printed.
      for (const std::string& line : capture.errors())
         EXPECT_NE(std::string::npos, line.find("exceeded! May have paging issues!")) << line;
   }
   const std::string path = mRoot / "terrain/hills.atlas";
   auto file = openAtlas(path);
   ASSERT_TRUE(file);
   // One geometry table, one texture table and the configuration table that holds the schema.
   ASSERT_EQ(3u, file->getTOCs().size());
   AtlasResourceGeomTOC* geom = nullptr;
   AtlasResourceTexTOC* tex = nullptr;
   ASSERT_TRUE(file->getGeomTOC(0, geom));
   ASSERT_TRUE(file->getTexTOC(0, tex));
   // A unique terrain has a single texture table, so index 1 must fail. The checks below go on
   // using tex, so they rely on a failed lookup leaving the pointer as it was.
   EXPECT_FALSE(file->getTexTOC(1, tex));
   EXPECT_EQ(5, geom->mTreeDepth);
   // 1 + 4 + 16 + 64 + 256 = 341 chunks for a full tree of depth 5. The texture tree is one level
   // shorter and has 85.
   EXPECT_EQ(341u, storedStubs(geom));
   EXPECT_EQ(4, tex->mTreeDepth);
   EXPECT_EQ(85u, storedStubs(tex));
   EXPECT_EQ((std::vector<std::string>{"textureSlot=0", "type=unique"}), schemaOf(*file));

   // Leaves carry collision; a parent's bounds hold its children's.
   AtlasResourceGeomStub* leaf = geom->getStub(4, 3, 9);
   // Level 4 is the last of five levels, so this stub is a leaf. Its chunk is loaded for the
   // collision check and released again straight after it.
   ASSERT_TRUE(geom->immediateLoad(leaf, 0));
   EXPECT_TRUE(leaf->mChunk->hasCollision());
   geom->unloadChunk(leaf);
   // i >> 1 and i & 1 run through (0,0), (0,1), (1,0) and (1,1), the four children of the root.
   // The bounds are read from the stubs, with no chunk loaded for them.
   for (S32 i = 0; i < 4; ++i)
   {
      const Box3F& parent = geom->getStub(0, 0, 0)->mBounds;
      const Box3F& child = geom->getStub(1, i >> 1, i & 1)->mBounds;
      EXPECT_TRUE(parent.isContained(child.minExtents) && parent.isContained(child.maxExtents));
   }

   // The texture's quadrants: leaves and the root built from them.
   AtlasTexChunk* corner = loadTex(tex, 3, 7, 0);
   ASSERT_TRUE(corner && corner->mBitmap);
   EXPECT_EQ(128u, corner->mBitmap->getWidth());
   // The first tile index is the picture's row and the second its column. Tile (7, 0) of level 3
   // therefore starts at pixel row 896, column 0, in the bottom left quadrant. The sample is taken
   // at the tile's centre.
   EXPECT_TRUE(colourNear(corner->mBitmap->getAddress(64, 64), kBlue, 12));
   AtlasTexChunk* root = loadTex(tex, 0, 0, 0);
   ASSERT_TRUE(root && root->mBitmap);
   // The quarter points are the quadrants' centres, far from the borders where shrinking the
   // picture mixes two colours.
   const U32 side = root->mBitmap->getWidth();
   EXPECT_TRUE(colourNear(root->mBitmap->getAddress(side / 4, side / 4), kRed, 12));
   EXPECT_TRUE(colourNear(root->mBitmap->getAddress(3 * side / 4, side / 4), kGreen, 12));
   EXPECT_TRUE(colourNear(root->mBitmap->getAddress(side / 4, 3 * side / 4), kBlue, 12));
   EXPECT_TRUE(colourNear(root->mBitmap->getAddress(3 * side / 4, 3 * side / 4), kYellow, 12));
   // This ends the life of the tables, stubs and chunks used above. The script then opens the
   // finished file by its path.
   file.reset();

   // The test terrain's reader finds the landscape under 1,000 points.
   const F32 spacing = 2.0f, scale = 0.03125f, baseMaxError = 0.5f;
   // The fixed seed repeats the same points from run to run, so a failure can be reproduced.
   std::mt19937 random(1162);
   // 512 cells of 2 units make a field 1024 units wide. The half unit of margin keeps the points
   // between 0.5 and 1023.5, off the outer edge.
   std::uniform_real_distribution<F32> across(0.5f, 512.0f * spacing - 0.5f);
   std::ostringstream points;
   std::vector<std::pair<F32, F32>> asked;
   for (U32 i = 0; i < 1000; ++i)
   {
      // The language does not fix which of the two draws comes first. It does not matter, because
      // both the text and the expected height are taken from the stored pair.
      asked.emplace_back(across(random), across(random));
      // The stream writes six significant digits, so 1023.456 goes out as 1023.46. The height
      // error this adds is small beside the tolerance of one unit.
      points << asked.back().first << " " << asked.back().second << "\n";
   }
   const std::string pointText = points.str();
   writeFileBytes(mRoot / "points.txt", std::vector<U8>(pointText.begin(), pointText.end()));
   std::istringstream heights(runAtlasCommand(std::string("python3 '") + THAUM_TOOLS +
                                              "/makeAtlasTerrain.py' heights '" + path + "' < '" +
                                              (mRoot / "points.txt") + "'"));
   std::string line;
   U32 answered = 0;
   F64 worst = 0.0;
   // The second condition keeps the index inside asked. An answer that is missing at the end shows
   // up in the count after the loop.
   while (std::getline(heights, line) && answered < asked.size())
   {
      // "none" is the script's answer for a point it finds no surface under. It has to be caught
      // here, because std::stod would throw on it.
      ASSERT_NE("none", line) << asked[answered].first << " " << asked[answered].second;
      // Dividing by the spacing turns units into sample numbers, and the scale turns stored steps
      // into height. The point (100, 40) is compared with landscape(50, 20) * 0.03125.
      const F64 expected =
          landscape(asked[answered].first / spacing, asked[answered].second / spacing) * scale;
      worst = std::max(worst, std::fabs(std::stod(line) - expected));
      ++answered;
   }
   EXPECT_EQ(1000u, answered);
   // The simplified leaves may miss the landscape by twice the allowed error of the chunk file,
   // here 2 * 0.5 = 1 unit.
   EXPECT_LE(worst, 2.0 * baseMaxError);
   // worst starts at 0, so a value above 0 shows that heights were really compared. A simplified
   // mesh does not match the formula exactly at 1,000 points.
   EXPECT_GT(worst, 0.0);
}

// --- import ------------------------------------------------------------------------------

TEST_F(AtlasTools, ADepthOneChunkFileBecomesOneRootLeafWithCollision)
{
   makeSmallCHU("terrain/small.raw", "terrain/one.chu", 1);
   ConsoleCapture capture;
   Con::evaluate("importOldAtlasCHU(\"terrain/one.chu\", \"terrain/one.atlas\");");
   // The message after << is built only if the check fails, and then the list has a first entry to
   // show.
   EXPECT_TRUE(capture.errors().empty()) << capture.errors()[0];
   auto file = openAtlas(mRoot / "terrain/one.atlas");
   ASSERT_TRUE(file);
   auto* geom = file->findTOC<AtlasResourceGeomTOC>();
   ASSERT_TRUE(geom);
   EXPECT_EQ(1, geom->mTreeDepth);
   // The unsigned argument selects the lookup by running number, in which stub 0 is the root. The
   // other tests look stubs up by level, x and y.
   AtlasResourceGeomStub* root = geom->getStub(0u);
   ASSERT_TRUE(geom->immediateLoad(root, 0));
   AtlasGeomChunk* chunk = root->mChunk;
   EXPECT_TRUE(chunk->hasCollision());
   // The whole 64 x 2 unit field; texture coordinates u along y, v along x.
   EXPECT_NEAR(0.0f, chunk->mBounds.minExtents.x, 1e-3f);
   EXPECT_NEAR(128.0f, chunk->mBounds.maxExtents.x, 1e-3f);
   EXPECT_NEAR(128.0f, chunk->mBounds.maxExtents.y, 1e-3f);
   for (const AtlasGeomChunk::Vertex& v : chunk->mVert)
   {
      EXPECT_NEAR(v.point.y / 128.0f, v.texCoord.x, 1e-5f);
      EXPECT_NEAR(v.point.x / 128.0f, v.texCoord.y, 1e-5f);
      // The imported vertices are all expected to carry the same upward normal, whatever the slope
      // of the ground.
      EXPECT_EQ(Point3F(0, 0, 1), v.normal);
   }
   // The box in the table and the box in the chunk must be equal exactly, not just nearly.
   EXPECT_EQ(root->mBounds, chunk->mBounds);
}

TEST_F(AtlasTools, DamagedChunkFilesStopTheImportWithTheirMessages)
{
   makeSmallCHU("terrain/small.raw", "terrain/two.chu", 2);
   const std::vector<U8> good = readAtlasBytes(mRoot / "terrain/two.chu");
   // A header of 28 bytes and five table entries of 37 bytes come before the records. This check
   // makes sure that the fixed offsets below lie inside the file.
   ASSERT_GT(good.size(), 28u + 5 * 37);
   // The root's record: after sentinel, vertex count and vertices, index
   // count and indices, and the triangle count comes the collision flag.
   const U32 record = u32At(good, 28 + 33);
   // An entry's last four bytes, from its byte 33, give the offset of its record. The record
   // starts with a 4-byte sentinel, so the 16-bit vertex count is at record + 4 and the vertices
   // begin at record + 6.
   U16 vertices = 0;
   std::memcpy(&vertices, good.data() + record + 4, 2);
   // Vertices take 8 bytes and indices 2. With 4 vertices and 6 indices, the index count would be
   // at record + 38 and the flag at record + 38 + 4 + 12 + 4 = record + 58.
   const U32 indexCountAt = record + 6 + 8 * vertices;
   const U32 flagAt = indexCountAt + 4 + 2 * u32At(good, indexCountAt) + 4;

   struct Case
   {
      const char* name;
      std::function<void(std::vector<U8>&)> damage;
      const char* message;
      // Damage that registerTOC finds stops the import before the output is created. Damage found
      // later, while the chunks are read, leaves an output file behind.
      bool outputWritten;
   };
   // Entry n of the table starts at 28 + 37 * n, with its sentinel first and its label 4 bytes in.
   // Label 5 is the first one outside a table of five chunks. Cutting the file to 28 + 37 * 3
   // bytes leaves three entries where the header still promises five.
   const Case cases[] = {
       {"version 399",
        [](std::vector<U8>& b)
        {
           // 399 is 0x018F, so the low byte 0x8F goes to offset 4 and the high byte 0x01 to offset
           // 5.
           b[4] = 399 & 0xFF;
           b[5] = 399 >> 8;
        },
        "AtlasImportOldCHUHelper::registerTOC - expected CHU version 400, encountered version 399",
        false},
       {"fourcc", [](std::vector<U8>& b) { b[3] = '4'; },
        "AtlasImportOldCHUHelper::registerTOC - invalid fourCC on CHU.", false},
       {"collision flag 2", [&](std::vector<U8>& b) { b[flagAt] = 2; },
        "OldCHUChunk::read - unexpected value for colDataFlag (2, not 0 or 1)!", true},
       {"label out of range", [](std::vector<U8>& b) { putU32(b, 28 + 37 + 4, 5); },
        "importOldAtlasCHU - chunk #1 has the label 5, outside the chunk table.", true},
       {"label twice", [](std::vector<U8>& b) { putU32(b, 28 + 37 + 4, 0); },
        "importOldAtlasCHU - chunk #1 has the label 0, which another chunk has already.", true},
       {"head sentinel", [](std::vector<U8>& b) { b[28 + 2 * 37] ^= 1; },
        "importOldAtlasCHU - invalid chunk sentinel in CHU. (chunk #2)", true},
       {"record offset outside", [](std::vector<U8>& b) { putU32(b, 28 + 33, 0x7FFFFFF0); },
        "importOldAtlasCHU - error reading chunk #0 (0,0@0)!", true},
       {"chunk count", [](std::vector<U8>& b) { putU32(b, 20, 1u << 30); },
        "AtlasImportOldCHUHelper::registerTOC - a tree of depth 2 with 1073741824 chunks does not "
        "fit",
        false},
       {"tree depth", [](std::vector<U8>& b) { b[6] = 15; },
        "AtlasImportOldCHUHelper::registerTOC - a tree of depth 15 with 5 chunks does not fit",
        false},
       {"cut in the records", [](std::vector<U8>& b) { b.resize(b.size() - 40); },
        "OldCHUChunk::read - the record is cut short.", true},
       {"cut in the table", [](std::vector<U8>& b) { b.resize(28 + 37 * 3); },
        "a tree of depth 2 with 5 chunks does not fit", false},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.name);
      // Each case damages a fresh copy, so one case's damage does not reach the next.
      std::vector<U8> bytes = good;
      c.damage(bytes);
      writeFileBytes(mRoot / "terrain/bad.chu", bytes);
      // An output left by the case before would make the exists check below meaningless. Removing
      // a file that is not there is no error.
      std::filesystem::remove(mRoot / "terrain/bad.atlas");
      ConsoleCapture capture;
      Con::evaluate("importOldAtlasCHU(\"terrain/bad.chu\", \"terrain/bad.atlas\");");
      EXPECT_TRUE(anyLineHas(capture.errors(), c.message));
      EXPECT_FALSE(anyLineHas(capture.at(Con::Normal), "import OK"));
      EXPECT_EQ(c.outputWritten, exists("terrain/bad.atlas"));
   }
}

TEST_F(AtlasTools, TextureFilesImportEveryTileAndRefuseLyingOffsets)
{
   ASSERT_TRUE(writeQuadrantJPEG("terrain/small.jpg", 128));
   scan();
   {
      ConsoleCapture quiet;
      AtlasTQTFile maker;
      // Depth 2 over a 128 pixel picture gives 2 x 2 leaves of 64 pixels, which matches the tile
      // size passed last.
      ASSERT_TRUE(maker.createTQT("terrain/small.jpg", "terrain/small.tqt", 2, 64));
   }
   scan();
   {
      ConsoleCapture capture;
      Con::evaluate("importOldAtlasTQT(\"terrain/small.tqt\", \"terrain/small.atlas\");");
      for (const std::string& line : capture.errors())
         ADD_FAILURE() << line;
      EXPECT_TRUE(anyLineHas(capture.at(Con::Normal), "  - wrote all of level 1 (2x2)"));
   }
   auto file = openAtlas(mRoot / "terrain/small.atlas");
   ASSERT_TRUE(file);
   auto* tex = file->findTOC<AtlasResourceTexTOC>();
   ASSERT_TRUE(tex);
   EXPECT_EQ(5u, storedStubs(tex));
   AtlasTexChunk* leaf = loadTex(tex, 1, 1, 1);
   ASSERT_TRUE(leaf && leaf->mBitmap);
   EXPECT_EQ(AtlasTexChunk::FormatJPEG, leaf->mFormat);
   // The wider tolerance allows for two rounds of JPEG loss, one in the source picture and one in
   // the stored tile. Pixel (32, 32) is the middle of the tile.
   EXPECT_TRUE(colourNear(leaf->mBitmap->getAddress(32, 32), kYellow, 24));
   file.reset();

   // A wrong tag only warns.
   std::vector<U8> bytes = readAtlasBytes(mRoot / "terrain/small.tqt");
   // Only the first letter of the tag changes, so the rest of the file still describes the same
   // five tiles, and the import has to store all of them.
   bytes[0] = 'T';
   writeFileBytes(mRoot / "terrain/tagged.tqt", bytes);
   scan();
   {
      ConsoleCapture capture;
      Con::evaluate("importOldAtlasTQT(\"terrain/tagged.tqt\", \"terrain/tagged.atlas\");");
      EXPECT_TRUE(capture.errors().empty());
      EXPECT_EQ(
          std::vector<std::string>{
              "AtlasImportOldTQTHelper::registerTOC - encountered an invalid TQT "
              "fourcc."},
          capture.warnings());
      auto tagged = openAtlas(mRoot / "terrain/tagged.atlas");
      ASSERT_TRUE(tagged);
      EXPECT_EQ(5u, storedStubs(tagged->findTOC<AtlasResourceTexTOC>()));
   }
   // The tag is put right again, so that the next file differs from the good one in its offset
   // alone.
   bytes[0] = 't';

   // A tile offset past the end of the file.
   putU32(bytes, 16 + 4 * 3, U32(bytes.size() + 100));
   // The offsets follow a 16-byte header, 4 bytes for each tile. Entry 0 is the root and level 1
   // starts at entry 1 with the first coordinate running fastest, so entry 3 is 1 + 0 + 2 * 1, the
   // tile (0,1) named in the expected message.
   writeFileBytes(mRoot / "terrain/lying.tqt", bytes);
   // A source that is missing: an output without tables.
   scan();
   ConsoleCapture capture;
   Con::evaluate("importOldAtlasTQT(\"terrain/lying.tqt\", \"terrain/lying.atlas\");");
   EXPECT_TRUE(anyLineHas(
       capture.errors(), "AtlasImportOldTQTHelper::populateChunks - tile (0,1@1) cannot be read!"));
   Con::evaluate("importOldAtlasTQT(\"terrain/missing.tqt\", \"terrain/none.atlas\");");
   EXPECT_TRUE(anyLineHas(
       capture.errors(),
       "AtlasImportOldTQTHelper::registerTOC - could not open TQT file 'terrain/missing.tqt'"));
   EXPECT_TRUE(anyLineHas(capture.at(Con::Normal), "importOldAtlasTQT - Done"));
   auto none = openAtlas(mRoot / "terrain/none.atlas");
   ASSERT_TRUE(none);
   EXPECT_TRUE(none->getTOCs().empty());
}

// --- assembly and conversion ---------------------------------------------------------------

class AtlasAssembly : public AtlasTools
{
protected:
   // Builds one geometry file and one texture file for the tests to combine. The chunk file must
   // exist before its import, and the closing scan comes after both outputs are written. A fatal
   // failure in here keeps the test body from running.
   void SetUp() override
   {
      AtlasTools::SetUp();
      ASSERT_TRUE(writeQuadrantJPEG("terrain/small.jpg", 128));
      makeSmallCHU("terrain/small.raw", "terrain/small.chu", 2);
      ConsoleCapture quiet;
      Con::evaluate("importOldAtlasCHU(\"terrain/small.chu\", \"terrain/geom.atlas\");");
      Con::evaluate(
          "atlasGenerateTextureTOCFromLargeJPEG(\"terrain/small.jpg\", 2, \"terrain/tex.atlas\");");
      scan();
   }
   // The blender command over the small files with these trailing arguments.
   bool blender(const std::string& rest, ConsoleCapture& capture)
   {
      (void)capture;
      // rest is pasted inside the argument list, so it has to begin with a comma. The same texture
      // file serves as opacity and shadow source. The capture is not read here, but asking for it
      // obliges the caller to have one open.
      return eval("atlasGenerateBlenderTerrain(\"terrain/blend.atlas\", \"terrain/geom.atlas\", "
                  "\"terrain/tex.atlas\", \"terrain/tex.atlas\"" +
                  rest + ");");
   }
};

TEST_F(AtlasAssembly, TheBlenderSchemaKeepsNonEmptySourcesInOrder)
{
   struct Case
   {
      const char* rest;
      std::vector<std::string> schema;
   };
   // The size may come as a number or as a string. The empty name between "a" and "b" is skipped
   // without leaving a gap, so "b" becomes sourceImage1 and the count is 2. A digit sorts before
   // 'C', which puts the images ahead of sourceImageCount.
   const Case cases[] = {
       {", 1024",
        {"opacityMapSlot=0", "shadowMapSlot=1", "sourceImageCount=0", "type=blender",
         "virtualTexSize=1024"}},
       {", \"2048\", \"a\", \"\", \"b\"",
        {"opacityMapSlot=0", "shadowMapSlot=1", "sourceImage0=a", "sourceImage1=b",
         "sourceImageCount=2", "type=blender", "virtualTexSize=2048"}},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.rest);
      ConsoleCapture capture;
      ASSERT_TRUE(blender(c.rest, capture));
      EXPECT_TRUE(capture.errors().empty()) << capture.errors()[0];
      auto file = openAtlas(mRoot / "terrain/blend.atlas");
      ASSERT_TRUE(file);
      // Geometry, opacity, shadow and configuration. The shadow map is texture table 1, the number
      // that shadowMapSlot gives in the schema.
      ASSERT_EQ(4u, file->getTOCs().size());
      AtlasResourceTexTOC* shadow = nullptr;
      ASSERT_TRUE(file->getTexTOC(1, shadow));
      EXPECT_EQ(5u, storedStubs(shadow));
      EXPECT_EQ(c.schema, schemaOf(*file));
   }
}

TEST_F(AtlasAssembly, BadSizesMissingArgumentsAndMissingTablesStop)
{
   {
      ConsoleCapture capture;
      // 1000 lies between 512 and 1024, and the message has to offer both neighbours.
      EXPECT_FALSE(blender(", \"1000\"", capture));
      const std::vector<std::string> errors = capture.errors();
      ASSERT_EQ(2u, errors.size());
      EXPECT_EQ("Virtual texture size specified was not a power of 2. Did you mean 512 or 1024?",
                errors[0]);
      EXPECT_EQ("ABORTED!", errors[1]);
      // The output already exists when the size is refused, so it can be opened, but no schema has
      // been written to it.
      auto file = openAtlas(mRoot / "terrain/blend.atlas");
      ASSERT_TRUE(file);
      EXPECT_TRUE(schemaOf(*file).empty());
   }
   struct Case
   {
      const char* script;
      const char* message;
   };
   // Each case breaks one thing: the size is left out, a file lacks the needed table, a source
   // does not exist, or the format number is unknown.
   const Case cases[] = {
       {"atlasGenerateBlenderTerrain(\"terrain/b.atlas\", \"terrain/geom.atlas\", "
        "\"terrain/tex.atlas\", "
        "\"terrain/tex.atlas\");",
        "atlasGenerateBlenderTerrain - usage: "},
       {"atlasGenerateBlenderTerrain(\"terrain/b.atlas\", \"terrain/tex.atlas\", "
        "\"terrain/tex.atlas\", "
        "\"terrain/tex.atlas\", 512);",
        "atlasGenerateBlenderTerrain - inGeometryFile does not have a Geometry TOC."},
       {"atlasGenerateBlenderTerrain(\"terrain/b.atlas\", \"terrain/geom.atlas\", "
        "\"terrain/geom.atlas\", "
        "\"terrain/tex.atlas\", 512);",
        "atlasGenerateBlenderTerrain - inOpacityFile does not have a Texture TOC."},
       {"atlasGenerateUniqueTerrain(\"terrain/u.atlas\", \"terrain/geom.atlas\", "
        "\"terrain/nothing.atlas\");",
        "atlasGenerateUniqueTerrain - unable to open 'terrain/nothing.atlas' for input!"},
       {"atlasGenerateUniqueTerrain(\"terrain/u.atlas\", \"terrain/geom.atlas\", "
        "\"terrain/geom.atlas\");",
        "atlasGenerateUniqueTerrain - unable to find texture data in 'terrain/geom.atlas'"},
       {"atlasConvertTextureTOC(\"terrain/tex.atlas\", \"terrain/c.atlas\", 7);",
        "atlasConvertTextureTOC - unknown format id 7"},
       {"atlasConvertTextureTOC(\"terrain/geom.atlas\", \"terrain/c.atlas\", 1);",
        "atlasConvertTextureTOC - cannot load texture TOC from atlas file 'terrain/geom.atlas'!"},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.script);
      ConsoleCapture capture;
      EXPECT_FALSE(eval(c.script));
      EXPECT_TRUE(anyLineHas(capture.errors(), c.message));
   }
   // The three blender cases share this output name. Unlike a bad size, a missing argument or
   // table is noticed before the file is created.
   EXPECT_FALSE(exists("terrain/b.atlas"));
}

TEST_F(AtlasAssembly, ConversionKeepsOrReencodesEveryTile)
{
   struct Case
   {
      const char* format;
      U8 stored;
   };
   // -1 keeps the tiles as stored, which is PNG for tables cut from a large JPEG. 2 turns them
   // into DDS and 0 into JPEG.
   const Case cases[] = {{"-1", AtlasTexChunk::FormatPNG},
                         {"2", AtlasTexChunk::FormatDDS},
                         {"0", AtlasTexChunk::FormatJPEG}};
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.format);
      ConsoleCapture capture;
      EXPECT_TRUE(eval(
          std::string("atlasConvertTextureTOC(\"terrain/tex.atlas\", \"terrain/conv.atlas\", ") +
          c.format + ");"));
      EXPECT_TRUE(capture.errors().empty()) << capture.errors()[0];
      auto file = openAtlas(mRoot / "terrain/conv.atlas");
      ASSERT_TRUE(file);
      ASSERT_EQ(1u, file->getTOCs().size());
      auto* tex = file->findTOC<AtlasResourceTexTOC>();
      ASSERT_TRUE(tex);
      EXPECT_EQ(5u, storedStubs(tex));
      // Row 0, column 1 of the leaves is the top right quarter, so the tile is green.
      AtlasTexChunk* leaf = loadTex(tex, 1, 0, 1);
      ASSERT_TRUE(leaf);
      EXPECT_EQ(c.stored, leaf->mFormat);
      GBitmap pixels;
      // A DDS tile arrives in mDDS and has to be decompressed before its pixels can be compared.
      // The other two formats arrive as a bitmap, which is moved out of the chunk and not used
      // there again.
      if (c.stored == AtlasTexChunk::FormatDDS)
      {
         ASSERT_TRUE(leaf->mDDS);
         EXPECT_EQ(GFXFormatDXT1, leaf->mDDS->mFormat);
         ASSERT_TRUE(leaf->mDDS->decompressToBitmap(pixels));
      }
      else
      {
         ASSERT_TRUE(leaf->mBitmap);
         pixels = std::move(*leaf->mBitmap);
      }
      EXPECT_TRUE(colourNear(pixels.getAddress(32, 32), kGreen, 16));
   }
}

// --- table tools -----------------------------------------------------------------------------

TEST(AtlasTableTools, OpacityWeightsAreCutAlphaFirst)
{
   struct Case
   {
      U8 in[4], out[4];
   };
   // The four weights may add up to 255 at most, and the last channel is served first. For 100
   // four times, alpha and blue keep 100, 55 is left for green and nothing for red. A sum of 255
   // or less, such as 40, stays as it is and is not scaled up.
   const Case cases[] = {
       {{100, 100, 100, 100}, {0, 55, 100, 100}}, {{10, 10, 10, 10}, {10, 10, 10, 10}},
       {{9, 9, 9, 255}, {0, 0, 0, 255}},          {{50, 50, 200, 100}, {0, 0, 155, 100}},
       {{200, 20, 20, 20}, {195, 20, 20, 20}},    {{60, 65, 65, 65}, {60, 65, 65, 65}},
   };
   for (const Case& c : cases)
   {
      // normalizeOpacity works in place, so it gets a copy and the case's input stays intact for
      // the message.
      U8 pixel[4];
      std::memcpy(pixel, c.in, 4);
      normalizeOpacity(pixel);
      EXPECT_EQ(0, std::memcmp(pixel, c.out, 4))
          << S32(c.in[0]) << " " << S32(c.in[1]) << " " << S32(c.in[2]) << " " << S32(c.in[3]);
   }
}

TEST(AtlasTableTools, TilePatternsTakeIntegersOnly)
{
   std::string name;
   // The two numbers are used in the order given, %03d pads 7 to 007, and %% gives a plain percent
   // sign.
   EXPECT_TRUE(formatTileName("t/x%d_y%03d %%", 2, 7, name));
   EXPECT_EQ("t/x2_y007 %", name);
   // Refused are a conversion that is not an integer, a third number where two are supplied, a
   // percent sign with nothing after it, and an excessive field width.
   for (const char* bad : {"t_%s", "t_%d_%d_%d", "t_%n", "t_%", "t_%99999999d"})
      EXPECT_FALSE(formatTileName(bad, 1, 2, name)) << bad;
}

TEST_F(AtlasTools, OpacityImagesAreStoredNormalized)
{
   GBitmap image(2, 1, false, GFXFormatR8G8B8A8);
   // The first pixel's weights add up to 400 and have to be cut. The second pixel's add up to 40
   // and have to stay.
   const U8 pixels[8] = {100, 100, 100, 100, 10, 10, 10, 10};
   std::memcpy(image.getWritableBits(), pixels, 8);
   {
      FileStream out;
      ASSERT_TRUE(out.open((mRoot / "terrain/weights.png").c_str(), Stream::Write));
      ASSERT_TRUE(image.writePNG(out));
   }
   // Only the format of this picture matters: it has no alpha channel, so it cannot carry four
   // weights.
   GBitmap rgb(2, 2, false, GFXFormatR8G8B8);
   {
      FileStream out;
      ASSERT_TRUE(out.open((mRoot / "terrain/rgb.png").c_str(), Stream::Write));
      ASSERT_TRUE(rgb.writePNG(out));
   }
   scan();
   ConsoleCapture capture;
   EXPECT_TRUE(
       eval("atlasGenerateOpacityTOC(\"terrain/weights\", true, \"terrain/opacity.atlas\");"));
   EXPECT_FALSE(eval("atlasGenerateOpacityTOC(\"terrain/rgb\", true, \"terrain/rgb.atlas\");"));
   EXPECT_FALSE(eval("atlasGenerateOpacityTOC(\"terrain/nothing\", true, \"terrain/n.atlas\");"));
   // The whole list is compared, so this also proves that the successful call logged no error. The
   // picture names are given without an extension.
   EXPECT_EQ((std::vector<std::string>{
                 "atlasGenerateOpacityTOC - expecting 32bit PNG!",
                 "atlasGenerateOpacityTOC - unable to open file 'terrain/nothing'!"}),
             capture.errors());
   auto file = openAtlas(mRoot / "terrain/opacity.atlas");
   ASSERT_TRUE(file);
   AtlasTexChunk* chunk = loadTex(file->findTOC<AtlasResourceTexTOC>(), 0, 0, 0);
   ASSERT_TRUE(chunk && chunk->mBitmap);
   const U8 expected[8] = {0, 55, 100, 100, 10, 10, 10, 10};
   // PNG loses nothing, so the stored weights can be compared byte for byte.
   EXPECT_EQ(0, std::memcmp(chunk->mBitmap->getBits(), expected, 8));
}

TEST_F(AtlasTools, TilesAreNamedByColumnAndRowFromTheLastAndAMissingOneStops)
{
   // Tiles of the first row read (row number 3) only.
   for (S32 column = 0; column < 4; ++column)
   {
      GBitmap tile(8, 8, false, GFXFormatR8G8B8);
      // Tile n is filled with the value 40 * n, so a pixel tells which column its tile came from.
      std::memset(tile.getWritableBits(), 40 * column, tile.getSurfaceSize(0));
      FileStream out;
      ASSERT_TRUE(out.open((mRoot / ("terrain/t_" + std::to_string(column) + "_3.png")).c_str(),
                           Stream::Write));
      ASSERT_TRUE(tile.writePNG(out));
   }
   scan();
   {
      ConsoleCapture capture;
      Con::evaluate(
          "atlasGenerateTextureTOCFromTiles(4, \"terrain/t_%d_%d\", \"terrain/tiles.atlas\", 1);");
      // Row 3 is complete, so the build fails at the first tile of the next row, number 2.
      EXPECT_EQ(std::vector<std::string>{"atlasGenerateTextureTOCFromTiles - unable to open tile "
                                         "'terrain/t_0_2'! Aborting!"},
                capture.errors());
   }
   auto file = openAtlas(mRoot / "terrain/tiles.atlas");
   ASSERT_TRUE(file);
   auto* tex = file->findTOC<AtlasResourceTexTOC>();
   ASSERT_TRUE(tex);
   // Four tiles along a side need levels of 1, 2 and 4 tiles, which makes a depth of 3.
   EXPECT_EQ(3, tex->mTreeDepth);
   // Only the four leaves of the finished row are stored. The build stopped before it made any
   // parents.
   EXPECT_EQ(4u, storedStubs(tex));
   // The files numbered 3 fill row 0 of the table, because the numbers count down. Column 2 was
   // filled with 40 * 2 = 80.
   AtlasTexChunk* third = loadTex(tex, 2, 0, 2);
   ASSERT_TRUE(third && third->mBitmap);
   EXPECT_EQ(80, third->mBitmap->getAddress(3, 3)[0]);

   ConsoleCapture refused;
   Con::evaluate(
       "atlasGenerateTextureTOCFromTiles(3, \"terrain/t_%d_%d\", \"terrain/t3.atlas\", 1);");
   Con::evaluate(
       "atlasGenerateTextureTOCFromTiles(4, \"terrain/t_%d_%d\", \"terrain/t4.atlas\", 3);");
   Con::evaluate("atlasGenerateTextureTOCFromTiles(4, \"terrain/t_%s\", \"terrain/t5.atlas\", 1);");
   // An output that cannot be created (a folder) stops before any tile.
   Con::evaluate("atlasGenerateTextureTOCFromTiles(4, \"terrain/t_%d_%d\", \"terrain\", 1);");
   const std::vector<std::string> errors = refused.errors();
   // One capture collects the errors of four calls. The bad size and the bad format give one error
   // each, the bad pattern and the folder two each.
   ASSERT_EQ(6u, errors.size());
   EXPECT_EQ("atlasGenerateTextureTOCFromTiles - leafSize is not a power of 2!", errors[0]);
   EXPECT_EQ("atlasGenerateTextureTOCFromTiles - Unknown file format ID! Aborting... (use 0-2).",
             errors[1]);
   EXPECT_NE(std::string::npos, errors[2].find("the tile pattern 'terrain/t_%s'"));
   EXPECT_NE(std::string::npos, errors[4].find("AtlasFile::createNew - failed to open 'terrain'"));
   EXPECT_EQ(
       "atlasGenerateTextureTOCFromTiles - could not create new atlas file 'terrain'. Aborting!",
       errors[5]);
   // None of the four calls may get as far as reading tiles, and the three bad arguments must not
   // leave an output behind.
   EXPECT_FALSE(anyLineHas(refused.at(Con::Normal), "processing row"));
   EXPECT_FALSE(exists("terrain/t3.atlas") || exists("terrain/t4.atlas") ||
                exists("terrain/t5.atlas"));
}

TEST_F(AtlasTools, AHeightfieldBecomesGridLeavesAndTheirParents)
{
   ASSERT_TRUE(writeLandscapeRaw("terrain/grid.raw", 17));
   // One byte less than 17 x 17 samples need, so the reader runs out within the very last sample.
   std::vector<U8> shortRaw(17 * 17 * 2 - 1, 0x10);
   writeFileBytes(mRoot / "terrain/short.raw", shortRaw);
   scan();
   {
      ConsoleCapture capture;
      Con::evaluate("atlasGenerateGeometryFromHeightfield(\"terrain/grid.atlas\", "
                    "\"terrain/grid.raw\", 16, 2, 8);");
      EXPECT_TRUE(anyLineHas(capture.at(Con::Normal), "   o Done!"));
   }
   auto file = openAtlas(mRoot / "terrain/grid.atlas");
   ASSERT_TRUE(file);
   auto* geom = file->findTOC<AtlasResourceGeomTOC>();
   ASSERT_TRUE(geom);
   // 16 cells over chunks of 8 make 2 x 2 leaves, and with the root that is two levels and five
   // chunks.
   EXPECT_EQ(2, geom->mTreeDepth);
   EXPECT_EQ(5u, storedStubs(geom));
   AtlasResourceGeomStub* leaf = geom->getStub(1, 1, 0);
   ASSERT_TRUE(geom->immediateLoad(leaf, 0));
   // A leaf of 8 x 8 cells has 9 x 9 = 81 vertices, and two triangles for each of its 64 cells
   // make 384 indices.
   EXPECT_EQ(81u, leaf->mChunk->mVert.size());
   EXPECT_EQ(6u * 64, leaf->mChunk->mIndex.size());
   EXPECT_TRUE(leaf->mChunk->hasCollision());
   // Vertex (w, i) of chunk (1, 0) is sample row 8 + w, column i, over 16.
   const AtlasGeomChunk::Vertex& v = leaf->mChunk->mVert[2 * 9 + 5];
   // The stored value is used with its 32768 still in it, unlike in the chunk file path.
   // landscape(10, 5) is about 1679.8, so the sample is 34448 and the height 34448 / 16 = 2153.
   EXPECT_FLOAT_EQ(F32(std::lround(32768 + landscape(10, 5))) / 16.0f, v.point.z);
   // (0.25 + 1) * 2 * 2 = 5, so a step of one chunk index moves x by 4.
   EXPECT_FLOAT_EQ((2.0f / 8.0f + 1.0f) * 2.0f * 2.0f, v.point.x);
   geom->unloadChunk(leaf);
   file.reset();

   struct Case
   {
      const char* args;
      const char* message;
   };
   // 24 cells over chunks of 8 would give three leaves along a side, which is not a power of two.
   // 512 over 256 does give two, but such a leaf would need 257 x 257 = 66049 vertices. A chunk
   // size of 0 must be refused before anything is divided by it.
   const Case cases[] = {
       {"\"terrain/a.atlas\", \"terrain/short.raw\", 16, 2, 8",
        "HeightfieldReader::read - read off end of stream"},
       {"\"terrain/b.atlas\", \"terrain/grid.raw\", 24, 2, 8", "do not make a quadtree"},
       {"\"terrain/c.atlas\", \"terrain/grid.raw\", 512, 2, 256", "do not make a quadtree"},
       {"\"terrain/d.atlas\", \"terrain/grid.raw\", 16, 2, 0", "do not make a quadtree"},
       {"\"terrain/e.atlas\", \"terrain/missing.raw\", 16, 2, 8",
        "atlasGenerateGeometryFromHeightfield - cannot open raw heightfield 'terrain/missing.raw'"},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.args);
      ConsoleCapture capture;
      Con::evaluate((std::string("atlasGenerateGeometryFromHeightfield(") + c.args + ");").c_str());
      EXPECT_TRUE(anyLineHas(capture.errors(), c.message));
      EXPECT_FALSE(anyLineHas(capture.at(Con::Normal), "   o Done!"));
   }
}

TEST_F(AtlasTools, LargeImagesAreCutIntoOneTileAPixelBandAtATime)
{
   ASSERT_TRUE(writeQuadrantJPEG("terrain/small.jpg", 128));
   scan();
   {
      ConsoleCapture capture;
      Con::evaluate(
          "atlasGenerateTextureTOCFromLargeJPEG(\"terrain/small.jpg\", 1, \"terrain/one.atlas\");");
      EXPECT_TRUE(capture.errors().empty());
   }
   auto file = openAtlas(mRoot / "terrain/one.atlas");
   ASSERT_TRUE(file);
   auto* tex = file->findTOC<AtlasResourceTexTOC>();
   ASSERT_TRUE(tex);
   // At depth 1 the root is also the only leaf, so the whole 128 pixel picture becomes one tile.
   EXPECT_EQ(1, tex->mTreeDepth);
   AtlasTexChunk* root = loadTex(tex, 0, 0, 0);
   ASSERT_TRUE(root && root->mBitmap);
   EXPECT_EQ(AtlasTexChunk::FormatPNG, root->mFormat);
   EXPECT_EQ(128u, root->mBitmap->getWidth());
   // getAddress takes the column first and then the row, the reverse of the tile indices. (100,
   // 20) is at the top right and (20, 100) at the bottom left.
   EXPECT_TRUE(colourNear(root->mBitmap->getAddress(100, 20), kGreen, 12));
   EXPECT_TRUE(colourNear(root->mBitmap->getAddress(20, 100), kBlue, 12));

   struct Case
   {
      const char* args;
      const char* message;
   };
   // Depth 9 would need 2^8 = 256 tiles across 128 pixels, less than a pixel for each. A depth of
   // 0 has no root to store.
   const Case cases[] = {
       {"\"terrain/small.jpg\", 9, \"terrain/a.atlas\"",
        "a tree depth of 9 does not fit an image 128 pixels wide"},
       {"\"terrain/small.jpg\", 0, \"terrain/b.atlas\"", "a tree depth of 0 does not fit"},
       {"\"terrain/none.jpg\", 2, \"terrain/c.atlas\"",
        "atlasGenerateTextureTOCFromLargeJPEG - Could not open JPEG 'terrain/none.jpg'"},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.args);
      ConsoleCapture capture;
      Con::evaluate((std::string("atlasGenerateTextureTOCFromLargeJPEG(") + c.args + ");").c_str());
      EXPECT_TRUE(anyLineHas(capture.errors(), c.message));
   }
   // The depth and the source are checked before the output is created, so a refused call leaves
   // no file.
   EXPECT_FALSE(exists("terrain/a.atlas") || exists("terrain/b.atlas") ||
                exists("terrain/c.atlas"));
}
