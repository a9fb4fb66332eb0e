// The tiled quadtree texture file: tiles read from files tools/makeTQT.py
// writes (good and damaged), files generated from JPEG images ImageMagick
// draws (each leaf decoded by ImageMagick and compared with its part of the
// image), and four files merged under a new root.
#include "../consoleTestSupport.h"
#include "../core/consoleCapture.h"
#include "../fileTestSupport.h"
#include "atlas/old/atlasTQTFile.h"
#include "core/resManager.h"
#include "gfx/texture/ddsFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// makeTQT.py's fixtures, written once per test program.
const TempDir& tqtFixtures()
{
   static TempDir folder;
   static const int made = std::system(("python3 '" + std::string(THAUM_TOOLS) + "/makeTQT.py' fixtures '" +
                                        folder.path() + "'")
                                           .c_str());
   EXPECT_EQ(0, made);
   return folder;
}

// A data root "game" in a fresh working folder with the fixtures, and a
// resource manager over it.
class TQTRoot
{
public:
   TQTRoot() : mCwd(mRoot.path())
   {
      std::filesystem::copy(tqtFixtures().path(), mRoot / "game");
      ResManager::create();
      const char* paths[] = {"game"};
      ResourceManager->setModPaths(1, paths);
   }
   ~TQTRoot() { ResManager::destroy(); }
   std::string operator/(const std::string& name) const { return mRoot / name; }

private:
   TempDir mRoot;
   WorkingDirectory mCwd;
};

struct TQTColour
{
   S32 r, g, b;
};

// makeTQT.py's colour of a tile.
TQTColour tqtTileColour(S32 level, S32 x, S32 y)
{
   return {40 + 50 * level, 30 + 60 * x, 20 + 55 * y};
}

std::vector<U8> tqtDecode(const DDSFile& dds, U32 level = 0)
{
   std::vector<U8> rgba(size_t(dds.getWidth(level)) * dds.getHeight(level) * 4);
   EXPECT_TRUE(dds.decodeLevel(0, level, rgba.data()));
   return rgba;
}

void expectFlatTile(const DDSFile* dds, TQTColour want)
{
   ASSERT_NE(nullptr, dds);
   const std::vector<U8> rgba = tqtDecode(*dds);
   for (size_t i = 0; i < rgba.size(); i += 4)
   {
      EXPECT_NEAR(want.r, rgba[i], 4) << i / 4;
      EXPECT_NEAR(want.g, rgba[i + 1], 4) << i / 4;
      EXPECT_NEAR(want.b, rgba[i + 2], 4) << i / 4;
   }
}

bool tqtHasLine(const ConsoleCapture& console, const std::string& text)
{
   for (const auto& line : console.all())
      if (line.second.find(text) != std::string::npos)
         return true;
   return false;
}

U32 tqtU32(const std::vector<U8>& bytes, size_t at)
{
   return U32(bytes[at]) | U32(bytes[at + 1]) << 8 | U32(bytes[at + 2]) << 16 | U32(bytes[at + 3]) << 24;
}

// Raw RGB (or RGBA) bytes of a picture as ImageMagick decodes it.
std::vector<U8> magickRGB(const std::string& path, const char* format = "rgb")
{
   const std::string out = commandOutput("convert '" + path + "' -depth 8 " + format + ":-");
   return std::vector<U8>(out.begin(), out.end());
}

// Mean absolute difference per channel of RGB bytes and the RGB of RGBA bytes.
double meanError(const std::vector<U8>& rgb, const std::vector<U8>& rgba)
{
   if (rgb.size() / 3 != rgba.size() / 4 || rgb.empty())
      return 1e9;
   double sum = 0;
   for (size_t i = 0, n = rgb.size() / 3; i < n; ++i)
      for (size_t ch = 0; ch < 3; ++ch)
         sum += std::abs(int(rgb[i * 3 + ch]) - int(rgba[i * 4 + ch]));
   return sum / double(rgb.size());
}

// An image of side x side pixels of the given bytes each (RGB first),
// shrunk by a factor as RGB, each pixel the rounded mean of its box.
std::vector<U8> boxShrink(const std::vector<U8>& pixels, U32 side, U32 bytesPerPixel, U32 factor)
{
   const U32 small = side / factor;
   std::vector<U8> out(size_t(small) * small * 3);
   for (U32 y = 0; y < small; ++y)
      for (U32 x = 0; x < small; ++x)
         for (U32 ch = 0; ch < 3; ++ch)
         {
            U32 sum = 0;
            for (U32 v = 0; v < factor; ++v)
               for (U32 u = 0; u < factor; ++u)
                  sum += pixels[((size_t(y) * factor + v) * side + x * factor + u) * bytesPerPixel + ch];
            out[(size_t(y) * small + x) * 3 + ch] = U8((sum + factor * factor / 2) / (factor * factor));
         }
   return out;
}

// A picture with features in every tile: a diagonal gradient, a disc and a
// bar.
void drawTQTPicture(const std::string& path, U32 width, U32 height)
{
   const std::string command = "convert -size " + std::to_string(width) + "x" + std::to_string(height) +
                               " -define gradient:angle=45 gradient:'#1a4d2e'-'#f5d67a' -fill '#c03030' "
                               "-draw 'circle 300,300 300,420' -fill '#3050c0' -draw 'rectangle 600,100 "
                               "900,380' -fill '#f0f0f0' -draw 'rectangle 20,700 1000,760' -quality 92 '" +
                               path + "'";
   ASSERT_EQ(0, std::system(command.c_str()));
}
} // namespace

// --- reading ---------------------------------------------------------------------------

TEST(AtlasTQTFile, DepthOneFileAnswersAnyCoordinatesWithItsOneTile)
{
   TQTRoot root;
   ConsoleCapture console;
   AtlasTQTFile file("game/one.tqt");
   ASSERT_TRUE(file.isValid());
   EXPECT_EQ(2u, file.getVersion());
   EXPECT_EQ(1u, file.getTreeDepth());
   EXPECT_EQ(8u, file.getTileSize());
   ASSERT_GE(console.all().size(), 3u);
   EXPECT_EQ("Loading TQT 'game/one.tqt'...", console.all()[0].second);
   EXPECT_EQ("   - Filesize = 184", console.all()[1].second);
   EXPECT_EQ("   - Version 2, depth=1, tile size=8", console.all()[2].second);

   std::unique_ptr<DDSFile> tile = file.loadDDS(0, 5, -3);
   ASSERT_NE(nullptr, tile);
   EXPECT_EQ(8u, tile->mWidth);
   EXPECT_EQ(GFXFormatDXT1, tile->mFormat);
   expectFlatTile(tile.get(), tqtTileColour(0, 0, 0));
   expectFlatTile(file.loadDDS(0, INT_MIN, INT_MAX).get(), tqtTileColour(0, 0, 0));
   EXPECT_TRUE(console.errors().empty());
}

TEST(AtlasTQTFile, CoordinatesWrapByRemainderOnEveryLevel)
{
   TQTRoot root;
   AtlasTQTFile file("game/two.tqt");
   ASSERT_TRUE(file.isValid());
   const struct
   {
      S32 level, x, y, wantX, wantY;
   } cases[] = {
      {1, 0, 1, 0, 1},        {1, 3, -1, 1, 1},        {1, -2, 5, 0, 1},  {1, INT_MIN, INT_MAX, 0, 1},
      {1, INT_MAX, -7, 1, 1}, {0, 7, -7, 0, 0},        {1, -1, -2, 1, 0},
   };
   for (const auto& c : cases)
   {
      SCOPED_TRACE(testing::Message() << c.level << " " << c.x << " " << c.y);
      expectFlatTile(file.loadDDS(c.level, c.x, c.y).get(), tqtTileColour(c.level, c.wantX, c.wantY));
   }
   // Levels outside the tree have no tiles.
   for (S32 level : {2, -1, 40})
   {
      ConsoleCapture console;
      EXPECT_EQ(nullptr, file.loadDDS(level, 1, 2));
      EXPECT_EQ(std::vector<std::string>{"AtlasTQTFile::loadDDS - encountered problem reading DDS (1, 2@" +
                                         std::to_string(level) + ")"},
                console.errors());
   }
}

TEST(AtlasTQTFile, MissingFileGoesOnWithoutAStream)
{
   TQTRoot root;
   ConsoleCapture console;
   AtlasTQTFile file("game/none.tqt");
   EXPECT_FALSE(file.isValid());
   EXPECT_EQ(std::vector<std::string>{"No TQT file found!"}, console.errors());
   EXPECT_EQ(nullptr, file.loadDDS(0, 0, 0));
   EXPECT_EQ(2u, console.errors().size());
}

TEST(AtlasTQTFile, DamagedFilesAreRefusedWithErrors)
{
   TQTRoot root;
   const struct
   {
      const char* name;
      bool opens;
      const char* error;
      S32 level, x, y; // a tile that cannot be read (when the file opens)
   } cases[] = {
      {"cutHeader.tqt", false, "the header is cut short", 0, 0, 0},
      {"cutTable.tqt", false, "the table of 5 tiles is cut short", 0, 0, 0},
      {"depthZero.tqt", false, "tree depth 0 is not between 1 and 15", 0, 0, 0},
      {"depthSixteen.tqt", false, "tree depth 16 is not between 1 and 15", 0, 0, 0},
      {"depthHuge.tqt", false, "tree depth 4294967295 is not", 0, 0, 0},
      {"offsetPastEnd.tqt", true, "tile (0, 0@1) has no record in the file", 1, 0, 0},
      {"offsetInTable.tqt", true, "tile (0, 0@1) has no record in the file (offset 8)", 1, 0, 0},
      {"offsetAtEnd.tqt", true, "tile (0, 0@1) has no record in the file", 1, 0, 0},
      {"sizePastEnd.tqt", true, "tile (1, 1@1) has no record in the file", 1, 1, 1},
      {"notDDS.tqt", true, "DDSFile::readHeader - unexpected magic number", 1, 1, 0},
   };
   for (const auto& c : cases)
   {
      SCOPED_TRACE(c.name);
      ConsoleCapture console;
      AtlasTQTFile file((std::string("game/") + c.name).c_str());
      EXPECT_EQ(c.opens, file.isValid());
      EXPECT_EQ(nullptr, file.loadDDS(c.level, c.x, c.y));
      EXPECT_TRUE(tqtHasLine(console, c.error));
      EXPECT_TRUE(tqtHasLine(console, "AtlasTQTFile::loadDDS - encountered problem reading DDS (" +
                                          std::to_string(c.x) + ", " + std::to_string(c.y) + "@" +
                                          std::to_string(c.level) + ")"));
      if (c.opens) // the other tiles still read
         expectFlatTile(file.loadDDS(0, 0, 0).get(), tqtTileColour(0, 0, 0));
   }
}

// --- generation ------------------------------------------------------------------------

TEST(AtlasTQTFile, GenerateCutsAJPEGIntoDXT1TilesAndBuildsTheCoarserOnes)
{
   TQTRoot root;
   drawTQTPicture(root / "big.jpg", 1024, 1024);
   ConsoleCapture console;
   callScriptTexts({"generateTQT", root / "big.jpg", "game/big.tqt", "3", "256"});
   EXPECT_TRUE(console.errors().empty()) << console.errors()[0];
   EXPECT_TRUE(tqtHasLine(console, "Allocating ~768 kb of JPEG decompression working area..."));
   EXPECT_TRUE(tqtHasLine(console, "Generating 4x4 leaf tiles..."));
   EXPECT_EQ("  Done!", console.all().back().second);

   // The table: 21 entries, the records after it in the order they were
   // made (the leaves row by row, each coarser tile after its children),
   // one after another to the end of the file.
   const std::vector<U8> bytes = readFileBytes(root / "game/big.tqt");
   ASSERT_GE(bytes.size(), 100u);
   EXPECT_EQ(0, std::memcmp(bytes.data(), "tqt\0", 4));
   EXPECT_EQ(2u, tqtU32(bytes, 4));
   EXPECT_EQ(3u, tqtU32(bytes, 8));
   EXPECT_EQ(256u, tqtU32(bytes, 12));
   std::vector<U32> order;
   for (U32 r = 0; r < 4; ++r)
      for (U32 c = 0; c < 4; ++c)
         order.push_back(AtlasTQTFile::tileIndex(2, r, c));
   // The recursion visits the children of (L, x, y) as (2x+1, 2y+1),
   // (2x+1, 2y), (2x, 2y+1), (2x, 2y).
   for (const auto& [x, y] : {std::pair{1u, 1u}, {1u, 0u}, {0u, 1u}, {0u, 0u}})
      order.push_back(AtlasTQTFile::tileIndex(1, x, y));
   order.push_back(0);
   U32 expected = 16 + 4 * 21;
   for (U32 index : order)
   {
      SCOPED_TRACE(index);
      ASSERT_EQ(expected, tqtU32(bytes, 16 + 4 * index));
      const U32 size = tqtU32(bytes, expected);
      // A 256-pixel DXT1 image with nine levels: 128 header bytes and
      // 32768 + 8192 + ... + 8 + 8 + 8 bytes of blocks.
      EXPECT_EQ(128u + 43704u, size);
      expected += 4 + size;
   }
   EXPECT_EQ(bytes.size(), expected);

   // Each leaf, decoded by ImageMagick, is close to its part of the image.
   const std::vector<U8> whole = magickRGB(root / "big.jpg");
   ASSERT_EQ(1024u * 1024 * 3, whole.size());
   AtlasTQTFile file("game/big.tqt");
   ASSERT_TRUE(file.isValid());
   for (U32 r = 0; r < 4; ++r)
      for (U32 c = 0; c < 4; ++c)
      {
         SCOPED_TRACE(testing::Message() << "leaf row " << r << " column " << c);
         const U32 offset = tqtU32(bytes, 16 + 4 * AtlasTQTFile::tileIndex(2, r, c));
         const std::string tilePath = root / "tile.dds";
         writeFileBytes(tilePath, std::vector<U8>(bytes.begin() + offset + 4,
                                                   bytes.begin() + offset + 4 + tqtU32(bytes, offset)));
         const std::vector<U8> tile = magickRGB(tilePath + "[0]", "rgba");
         ASSERT_EQ(256u * 256 * 4, tile.size());
         std::vector<U8> crop;
         for (U32 y = 0; y < 256; ++y)
         {
            const auto line = whole.begin() + ((r * 256 + y) * 1024 + c * 256) * 3;
            crop.insert(crop.end(), line, line + 256 * 3);
         }
         EXPECT_LT(meanError(crop, tile), 1.5);
         // The loaded tile holds the full chain, each level a box-filtered half.
         std::unique_ptr<DDSFile> dds = file.loadDDS(2, S32(r), S32(c));
         ASSERT_NE(nullptr, dds);
         EXPECT_EQ(9u, dds->mMipMapCount);
         EXPECT_LT(meanError(boxShrink(tqtDecode(*dds, 0), 256, 4, 8), tqtDecode(*dds, 3)), 2.0);
      }

   // The root is the whole image at a quarter of its size.
   std::unique_ptr<DDSFile> rootTile = file.loadDDS(0, 0, 0);
   ASSERT_NE(nullptr, rootTile);
   EXPECT_LT(meanError(boxShrink(whole, 1024, 3, 4), tqtDecode(*rootTile)), 2.0);
}

TEST(AtlasTQTFile, ImagesOfAnotherSizeWriteNothing)
{
   TQTRoot root;
   drawTQTPicture(root / "wide.jpg", 1000, 1000);
   drawTQTPicture(root / "short.jpg", 1024, 512);
   const struct
   {
      const char* jpeg;
      S32 depth, tileSize;
      const char* error;
   } cases[] = {
      {"wide.jpg", 3, 256, "AtlasTQTFile::createTQT - Invalid treeDepth/tileSize (2 ^ (3 - 1) * 256 != 1000)"},
      {"wide.jpg", 0, 1000, "AtlasTQTFile::createTQT - Invalid treeDepth/tileSize (2 ^ (0 - 1) * 1000 != 1000)"},
      {"wide.jpg", 40, 1, "AtlasTQTFile::createTQT - Invalid treeDepth/tileSize (2 ^ (40 - 1) * 1 != 1000)"},
      {"wide.jpg", 1, -1000, "AtlasTQTFile::createTQT - Invalid treeDepth/tileSize (2 ^ (1 - 1) * -1000 != 1000)"},
      {"short.jpg", 3, 256, "AtlasTQTFile::createTQT - the image is 512 lines high; 1024 are needed."},
      {"none.jpg", 3, 256, "AtlasTQTFile::createTQT - Could not load '"},
   };
   for (const auto& c : cases)
   {
      SCOPED_TRACE(c.error);
      ConsoleCapture console;
      AtlasTQTFile file;
      EXPECT_FALSE(file.createTQT((root / c.jpeg).c_str(), "game/out.tqt", c.depth, c.tileSize));
      ASSERT_FALSE(console.errors().empty());
      EXPECT_EQ(0u, console.errors().back().rfind(c.error, 0)) << console.errors().back();
      EXPECT_FALSE(std::filesystem::exists(root / "game/out.tqt"));
   }
}

TEST(AtlasTQTFile, MergeJoinsFourFilesUnderANewRoot)
{
   TQTRoot root;
   // Four quarters of one picture, each a file of depth 2 with 32-pixel tiles.
   drawTQTPicture(root / "whole.jpg", 1024, 1024);
   const char* names[] = {"q0", "q1", "q2", "q3"};
   for (U32 i = 0; i < 4; ++i)
   {
      const std::string crop = "-crop 512x512+" + std::to_string((i & 1) * 512) + "+" +
                               std::to_string((i >> 1) * 512) + " +repage -resize 64x64";
      ASSERT_EQ(0, std::system(("convert '" + (root / "whole.jpg") + "' " + crop + " '" +
                                (root / names[i]) + ".jpg'")
                                   .c_str()));
      AtlasTQTFile file;
      ASSERT_TRUE(file.createTQT((root / names[i] + ".jpg").c_str(),
                                 ("game/" + std::string(names[i]) + ".tqt").c_str(), 2, 32));
   }
   ConsoleCapture console;
   callScript({"mergeTQT", "game/q0.tqt", "game/q1.tqt", "game/q2.tqt", "game/q3.tqt", "game/all.tqt"});
   EXPECT_TRUE(console.errors().empty()) << console.errors()[0];

   AtlasTQTFile merged("game/all.tqt");
   ASSERT_TRUE(merged.isValid());
   EXPECT_EQ(3u, merged.getTreeDepth());
   EXPECT_EQ(32u, merged.getTileSize());
   // Every tile of quadrant (qx, qy) is its source's, one level down, byte
   // for byte.
   const std::vector<U8> all = readFileBytes(root / "game/all.tqt");
   for (U32 i = 0; i < 4; ++i)
   {
      const std::vector<U8> source = readFileBytes(root / ("game/" + std::string(names[i]) + ".tqt"));
      const U32 qx = i >> 1, qy = i & 1;
      for (U32 level = 0; level < 2; ++level)
         for (U32 x = 0; x < (1u << level); ++x)
            for (U32 y = 0; y < (1u << level); ++y)
            {
               SCOPED_TRACE(testing::Message() << names[i] << " " << level << " " << x << " " << y);
               const U32 from = tqtU32(source, 16 + 4 * AtlasTQTFile::tileIndex(level, x, y));
               const U32 to = tqtU32(all, 16 + 4 * AtlasTQTFile::tileIndex(level + 1, (qx << level) + x,
                                                                          (qy << level) + y));
               const U32 size = tqtU32(source, from);
               ASSERT_EQ(size, tqtU32(all, to));
               EXPECT_TRUE(std::equal(source.begin() + from, source.begin() + from + 4 + size, all.begin() + to));
            }
   }
   // The new root shows the four sources' roots in their quadrants (x is
   // the row: source 1 top right, source 2 bottom left).
   std::unique_ptr<DDSFile> top = merged.loadDDS(0, 0, 0);
   ASSERT_NE(nullptr, top);
   const std::vector<U8> rootPixels = tqtDecode(*top);
   std::vector<U8> want(32 * 32 * 3);
   for (U32 i = 0; i < 4; ++i)
   {
      AtlasTQTFile source(("game/" + std::string(names[i]) + ".tqt").c_str());
      std::unique_ptr<DDSFile> sourceRoot = source.loadDDS(0, 0, 0);
      ASSERT_NE(nullptr, sourceRoot);
      const std::vector<U8> half = boxShrink(tqtDecode(*sourceRoot), 32, 4, 2);
      for (U32 y = 0; y < 16; ++y)
         std::memcpy(&want[(((i >> 1) * 16 + y) * 32 + (i & 1) * 16) * 3], &half[y * 16 * 3], 16 * 3);
   }
   EXPECT_LT(meanError(want, rootPixels), 4.0);
}

TEST(AtlasTQTFile, MergeRefusesToMakeTilesPastTheLeaves)
{
   TQTRoot root;
   {
      // A source without its root and its top left child: the merge makes
      // the child from its leaves, which its tree does not hold.
      AtlasTQTFile holed("game/withoutTopLeft.tqt"), two("game/two.tqt");
      ConsoleCapture console;
      AtlasTQTFile merged;
      EXPECT_FALSE(merged.merge(holed, two, two, two, "game/merged.tqt"));
      EXPECT_TRUE(tqtHasLine(console, "AtlasTQTFile::generateTile - tile (0, 0@2) is missing and lies at "
                                      "the leaf level"));
   }
   {
      // Files of other depths, a missing one, or files without a tile size
      // are refused before anything is written.
      AtlasTQTFile one("game/one.tqt"), two("game/two.tqt"), missing("game/none.tqt"),
          sizeless("game/tileSizeZero.tqt");
      ASSERT_TRUE(sizeless.isValid());
      for (const auto& [a, b] : {std::pair{&two, &one}, {&two, &missing}, {&sizeless, &sizeless}})
      {
         ConsoleCapture console;
         AtlasTQTFile merged;
         EXPECT_FALSE(merged.merge(*a, *a, *b, *a, "game/odd.tqt"));
         EXPECT_TRUE(tqtHasLine(console, "AtlasTQTFile::merge - the four files must be open"));
         EXPECT_FALSE(std::filesystem::exists(root / "game/odd.tqt"));
      }
   }
}
