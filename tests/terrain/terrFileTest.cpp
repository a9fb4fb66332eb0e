// Terrain files: the fixtures tools/makeTerrain.py writes byte by byte load
// with the values its ".expect" files list (names packed to the front,
// version 1's opaque base materials, the resave banner); newer and cut
// files are refused with an error; a saved file matches the script's bytes;
// the derived pyramid and chunk records follow their rules.
#include "terrainTestSupport.h"

#include <fstream>

namespace
{
// The whole vector is compared with the logged lines of a version 1 or 2 load, so an extra,
// missing or reordered message fails as much as a changed word.
const std::vector<std::string> kBanner = {
    " ****************************************************",
    " ****************************************************",
    " ****************************************************",
    " PLEASE RESAVE THE TERRAIN FILE FOR THIS MISSION!  THANKS!",
    " ****************************************************",
    " ****************************************************",
    " ****************************************************",
};

// Two lowercase hex digits for each byte up to the terminating zero, for example "Az" gives
// "417a". An empty text gives an empty string, so such a script's expect line ends in the space
// after its name.
std::string hexOf(const char* text)
{
   std::string out;
   // Room for two digits and the terminator. The U8 cast below matters where char is signed: a
   // byte above 0x7F would widen to a negative int, print as eight digits and be cut to "ff".
   char pair[3];
   for (const char* c = text; *c; ++c)
   {
      std::snprintf(pair, sizeof(pair), "%02x", U8(*c));
      out += pair;
   }
   return out;
}

// Compares a loaded file with one line of a ".expect" file; "" when it agrees.
std::string checkExpectLine(const TerrainFile& file, const std::string& line)
{
   // The line is not compared number by number. Its kind and indices are read, the same line is
   // rebuilt with the file's own value, and the two texts are compared. Spacing and number format
   // must therefore match exactly.
   std::istringstream words(line);
   std::string kind;
   words >> kind;
   S32 a = 0, b = 0, c = 0, d = 0;
   std::ostringstream got;
   // The expected value is read only to prove that it is there. A line with too few numbers fails
   // its own branch, matches no later one and ends as "unreadable line".
   if (kind == "height" && words >> a >> b >> c)
      got << "height " << a << " " << b << " " << file.getHeight(a, b);
   else if (kind == "material" && words >> a >> b >> c)
      got << "material " << a << " " << b << " " << S32(file.mBaseMaterialMap[TerrainGrid::index(a, b)]);
   else if (kind == "flag" && words >> a >> b >> c)
      got << "flag " << a << " " << b << " " << S32(file.getFlags(a, b));
   else if (kind == "name" && words >> a)
   {
      // A null name and an empty one both stand as "-", since an empty word at the end of a line
      // would be hard to see.
      const char* name = file.mMaterialFileName[a];
      got << "name " << a << " " << (name && *name ? name : "-");
   }
   else if (kind == "alpha" && words >> a >> b >> c >> d)
   {
      // A slot without an alpha map counts as 0 at every point, so an expect line can name a slot
      // that was never allocated.
      const U8* map = file.mMaterialAlphaMap[a].get();
      got << "alpha " << a << " " << b << " " << c << " "
          << (map ? S32(map[TerrainGrid::index(b, c)]) : 0);
   }
   else if (kind == "script")
   {
      // Any word other than "texture" selects the heightfield script.
      std::string which;
      words >> which;
      got << "script " << which << " "
          << hexOf(which == "texture" ? file.getTextureScript() : file.getHeightfieldScript());
   }
   else
      return "unreadable line: " + line;
   return got.str() == line ? "" : "expected " + line + ", got " + got.str();
}

class TerrainFileTest : public ::testing::Test
{
};

TEST_F(TerrainFileTest, VersionsOneToThreeLoadWithTheScriptsValues)
{
   for (int version : {1, 2, 3})
   {
      SCOPED_TRACE(version);
      std::vector<std::string> lines;
      std::unique_ptr<TerrainFile> file =
          loadTerrainFixture("v" + std::to_string(version) + ".ter", &lines);
      // The file is dereferenced below, so a failed load has to end the test here.
      ASSERT_TRUE(file);
      // Version 3 must load without logging a single line.
      EXPECT_EQ(version < 3 ? kBanner : std::vector<std::string>(), lines);
      std::ifstream expect(terrainFixtures() + "/v" + std::to_string(version) + ".expect");
      int checked = 0;
      for (std::string line; std::getline(expect, line); ++checked)
         EXPECT_EQ("", checkExpectLine(*file, line));
      // An expect file that cannot be opened gives no lines, and the loop above would then pass
      // without checking anything. The lower bound rules that out.
      EXPECT_GT(checked, 100);
      // Versions below 3 carry no scripts.
      EXPECT_EQ(version == 3, file->mTextureScript.has_value());
      EXPECT_EQ(version == 3, file->mHeightfieldScript.has_value());
   }
}

TEST_F(TerrainFileTest, VersionOneGivesEveryUsedMaterialAnAlphaMapEvenWithoutAName)
{
   std::unique_ptr<TerrainFile> file = loadTerrainFixture("v1.ter");
   ASSERT_TRUE(file);
   // Three names, but the squares use all eight base materials.
   for (U32 m = 0; m < TerrainGrid::MaterialSlots; ++m)
   {
      ASSERT_TRUE(file->mMaterialAlphaMap[m]) << m;
      // Counts the points where this material is fully opaque. The squares share the eight
      // materials evenly, so with 256 x 256 points each map must hold 65536 / 8 = 8192 of them.
      U32 opaque = 0;
      for (U32 i = 0; i < TerrainGrid::Points; ++i)
         opaque += file->mMaterialAlphaMap[m][i] == 255;
      EXPECT_EQ(TerrainGrid::Points / 8, opaque) << m;
   }
}

TEST_F(TerrainFileTest, NewerVersionsAndCutFilesAreRefusedWithAnError)
{
   for (const char* name :
        {"v4.ter", "cut_empty.ter", "cut_heights.ter", "cut_squares.ter", "cut_names.ter",
         "cut_alpha.ter", "cut_textureLength.ter", "cut_textureBytes.ter",
         "cut_heightfieldLength.ter", "cut_heightfieldBytes.ter", "cut_hugeScript.ter"})
   {
      // A fresh vector for each name, so that a message from one refused file cannot satisfy the
      // check for the next.
      std::vector<std::string> lines;
      EXPECT_FALSE(loadTerrainFixture(name, &lines)) << name;
      // Calling back() on an empty vector is undefined, so this must stop the test before the next
      // line runs.
      ASSERT_FALSE(lines.empty()) << name;
      // find returns 0 only when the last logged line starts with the prefix; a prefix further
      // along in the text fails.
      EXPECT_EQ(0u, lines.back().find("TerrainFile::load: ")) << name << ": " << lines.back();
   }
}

TEST_F(TerrainFileTest, SavingAnAllZeroAlphaSlotWritesItsNameEmpty)
{
   // The file is saved under a relative path and read back below root, so the working directory
   // must be changed before the save. Locals are destroyed in reverse order, which ends here
   // before root.
   TempDir root;
   WorkingDirectory here(root.path());
   ResManager::create();
   std::unique_ptr<TerrainFile> file = loadTerrainFixture("zeroAlpha.ter");
   ASSERT_TRUE(file);
   ASSERT_TRUE(file->writeFile("out/saved.ter"));
   EXPECT_EQ(readFileBytes(terrainFixtures() + "/zeroAlphaSaved.ter"),
             readFileBytes(root / "out/saved.ter"));
   // The emptied slot is not compacted in memory; a reload packs the names.
   EXPECT_EQ(nullptr, file->mMaterialFileName[1]);
   // Loads the saved bytes again: the empty name between the two used ones is closed up, so "rock"
   // lands in slot 1 and slot 2 is null.
   std::unique_ptr<TerrainFile> again = loadTerrainBytes(readFileBytes(root / "out/saved.ter"));
   ASSERT_TRUE(again);
   EXPECT_STREQ("grass", again->mMaterialFileName[0]);
   EXPECT_STREQ("rock", again->mMaterialFileName[1]);
   EXPECT_EQ(nullptr, again->mMaterialFileName[2]);
   // An absolute path must be refused with a false result.
   EXPECT_FALSE(file->writeFile("/absolute.ter"));
   ResManager::destroy();
}

// --- the derived data --------------------------------------------------------------------

std::unique_ptr<TerrainFile> flatFile(U16 height)
{
   // The pyramid is derived from the heights, so it is built after the fill. A test that changes
   // heights afterwards must recompute whatever derived data it reads.
   auto file = std::make_unique<TerrainFile>();
   std::fill(file->mHeightMap, file->mHeightMap + TerrainGrid::Points, height);
   file->buildSquarePyramid();
   return file;
}

TEST_F(TerrainFileTest, AFlatFileHasNoDevianceAndSplitsOnlyLevelZeroInACheckerboard)
{
   std::unique_ptr<TerrainFile> file = flatFile(700);
   for (U32 level = 0; level < TerrainGrid::Levels; ++level)
   {
      // A square at this level spans s points a side: at level 3, s is 8 and the loops visit 32 x
      // 32 squares.
      const S32 s = 1 << level;
      for (S32 y = 0; y < TerrainGrid::Size; y += s)
         for (S32 x = 0; x < TerrainGrid::Size; x += s)
         {
            const PyramidSquare& square = file->findSquare(level, x, y);
            ASSERT_EQ(0, square.deviance) << level << " " << x << " " << y;
            ASSERT_EQ(700, square.minHeight);
            ASSERT_EQ(700, square.maxHeight);
            const bool main = square.flags & PyramidSquare::MainDiagonal;
            // At level 0, (0,0) and (1,1) take the main diagonal and (1,0) does not. Higher up
            // both diagonals have error 0, and a tie does not count as a smaller error for the
            // main one, so the flag stays clear.
            ASSERT_EQ(level == 0 && ((x ^ y) & 1) == 0, main) << level << " " << x << " " << y;
         }
   }
   // The OR of the three values is zero only when each of them is zero.
   for (const ChunkDeviance& chunk : file->mChunks)
      ASSERT_EQ(0, chunk.deviance[0] | chunk.deviance[1] | chunk.deviance[2]);
}

TEST_F(TerrainFileTest, ChunkDeviancesGrowWithTheCoarserLevels)
{
   // One point of 64 in a flat field of 0, with the three deviances it must cause. At (1,0) the
   // segment from (0,0) to (2,0) passes at 0, an error of 64. At (2,0) the midpoint (1,0) is drawn
   // at (0 + 64) / 2 = 32 but lies at 0, so the first value is 32; the segment along the whole
   // chunk edge misses (2,0) itself by 64, which gives the last.
   struct Case
   {
      S32 x, y;
      U16 deviance[3];
   } cases[] = {
       {1, 0, {64, 64, 64}}, // a midpoint of a 2-step segment
       {2, 2, {32, 32, 32}}, // a 2-step end point: its neighbours' midpoints
       {2, 0, {32, 32, 64}}, // an edge midpoint of the chunk
       {1, 1, {0, 64, 64}},  // a 2 x 2 block's centre
   };
   for (const Case& c : cases)
   {
      // A new flat file for each case keeps the raised points from adding up. Only the chunk is
      // recomputed after the change; the pyramid still describes the flat heights and is not read
      // here.
      std::unique_ptr<TerrainFile> file = flatFile(0);
      file->mHeightMap[TerrainGrid::index(c.x, c.y)] = 64;
      file->computeChunkDeviance(0, 0);
      const ChunkDeviance& chunk = file->chunk(0, 0);
      EXPECT_EQ(c.deviance[0], chunk.deviance[0]) << c.x << " " << c.y;
      EXPECT_EQ(c.deviance[1], chunk.deviance[1]) << c.x << " " << c.y;
      EXPECT_EQ(c.deviance[2], chunk.deviance[2]) << c.x << " " << c.y;
   }
}

TEST_F(TerrainFileTest, PyramidHeightRangesCoverEveryPointOfTheirSquares)
{
   std::unique_ptr<TerrainFile> file = loadTerrainFixture("hills.ter");
   ASSERT_TRUE(file);
   // Checks a sample: every second level, and there every third row and fifth column of squares.
   // Both steps are multiples of s, so each position is still the corner of a square.
   for (U32 level = 0; level < TerrainGrid::Levels; level += 2)
   {
      const S32 s = 1 << level;
      for (S32 y = 0; y < TerrainGrid::Size; y += s * 3)
         for (S32 x = 0; x < TerrainGrid::Size; x += s * 5)
         {
            // Starting at the opposite extremes lets the first point replace both values. The
            // loops run to s inclusive because a square's far corners, shared with its neighbours,
            // count towards its range.
            U16 low = 0xFFFF, high = 0;
            for (S32 dy = 0; dy <= s; ++dy)
               for (S32 dx = 0; dx <= s; ++dx)
               {
                  low = std::min(low, file->getHeight(x + dx, y + dy));
                  high = std::max(high, file->getHeight(x + dx, y + dy));
               }
            const PyramidSquare& square = file->findSquare(level, x, y);
            ASSERT_EQ(low, square.minHeight) << level << " " << x << " " << y;
            ASSERT_EQ(high, square.maxHeight) << level << " " << x << " " << y;
         }
   }
}

// The error of drawing a pyramid square along each diagonal, worked out
// the long way: every point of the square against all four triangle planes,
// each kept where the point lies in that triangle.
struct ReferenceScan
{
   // Identity values for min and max, so the first point scanned sets both.
   U16 low = 0xFFFF, high = 0;
   F32 dev45 = 0.0f, devOther = 0.0f;
   // Counts squares, not points: a full square of side s reaches s * s.
   S32 empties = 0;
};

ReferenceScan referenceScan(const TerrainFile& file, S32 x0, S32 y0, S32 s)
{
   ReferenceScan scan;
   // The first digit is the x corner and the second the y corner, so h01 is the height at (x0, y0
   // + s).
   const F32 h00 = file.getHeight(x0, y0), h01 = file.getHeight(x0, y0 + s);
   const F32 h11 = file.getHeight(x0 + s, y0 + s), h10 = file.getHeight(x0 + s, y0);
   // The cap at 65535 keeps the result within U16, to which the caller converts it.
   auto error = [](F32 plane, U16 h) { return std::min(std::fabs(plane - F32(h)), 65535.0f); };
   for (S32 dy = 0; dy <= s; ++dy)
      for (S32 dx = 0; dx <= s; ++dx)
      {
         const U16 h = file.getHeight(x0 + dx, y0 + dy);
         scan.low = std::min(scan.low, h);
         scan.high = std::max(scan.high, h);
         if (dx < s && dy < s && (file.getFlags(x0 + dx, y0 + dy) & TerrainFile::Empty))
            ++scan.empties;
         // The position within the square from 0 to 1. The planes a and b meet along h00 to h11, c
         // and d along h10 to h01. With s = 2, h11 = 100, the other corners 0 and a centre of 50,
         // a and b give 50 there, error 0, while c and d give 0, error 50.
         const F32 fx = F32(dx) / F32(s), fy = F32(dy) / F32(s);
         const F32 a = error(h00 + fy * (h01 - h00) + fx * (h11 - h01), h);
         const F32 b = error(h00 + fx * (h10 - h00) + fy * (h11 - h10), h);
         const F32 c = error(h00 + fx * (h10 - h00) + fy * (h01 - h00), h);
         const F32 d = error(h10 + fy * (h11 - h10) + (1.0f - fx) * (h01 - h11), h);
         // Each point counts only for the triangle that holds it. A point on the dividing diagonal
         // belongs to both, so the larger error is kept.
         scan.dev45 = std::max(scan.dev45, dx < dy ? a : dx > dy ? b : std::max(a, b));
         scan.devOther = std::max(scan.devOther, dx + dy < s ? c : dx + dy > s ? d : std::max(c, d));
      }
   return scan;
}

// Random heights; or flat plateaus and cliffs between the lowest and the
// highest height, where the two diagonals often tie.
void fillHeights(TerrainFile& file, bool steps)
{
   // A fixed seed makes every run use the same heights, so a failing position can be reproduced.
   U32 seed = 12345;
   for (U32 i = 0; i < TerrainGrid::Points; ++i)
   {
      // The unsigned arithmetic wraps modulo 2^32, which is well defined. Heights come from the
      // upper 16 bits because the low bits of such a generator repeat after short periods.
      seed = seed * 1103515245u + 12345u;
      // With steps, the left half is blocks of 7 x 3 points: (7,0) gives 1 and so 65535, (7,3)
      // gives 2 and so 0. The right half is mostly 500 with scattered spikes of at most 255 * 200
      // + 255 = 51255, which fits U16.
      const U32 x = i & TerrainGrid::Mask, y = i >> TerrainGrid::Shift;
      if (!steps)
         file.mHeightMap[i] = U16(seed >> 16);
      else if (x < 128)
         file.mHeightMap[i] = (x / 7 + y / 3) % 2 ? 65535 : 0;
      else
         file.mHeightMap[i] = (seed >> 16) % 4 ? 500 : U16(x * 200 + y);
   }
}

TEST_F(TerrainFileTest, PyramidSquaresMatchAFullScanOfTheirPoints)
{
   for (bool steps : {false, true})
   {
      auto file = std::make_unique<TerrainFile>();
      fillHeights(*file, steps);
      // Holes: a single square, a whole 16 x 16 block and a run over the wrap.
      file->mFlagMap[TerrainGrid::index(5, 9)] |= TerrainFile::Empty;
      // The block starts at multiples of 16, so it fills exactly one level 4 square, the one
      // checked for AllEmpty at the end.
      for (S32 y = 32; y < 48; ++y)
         for (S32 x = 64; x < 80; ++x)
            file->mFlagMap[TerrainGrid::index(x, y)] |= TerrainFile::Empty;
      for (S32 x = 250; x < 262; ++x)
         file->mFlagMap[TerrainGrid::index(x, 255)] |= TerrainFile::Empty;
      // Must follow both the heights and the holes, since the squares' empty flags are derived
      // from the flag map.
      file->buildSquarePyramid();
      // Every square of every level.
      for (U32 level = 0; level < TerrainGrid::Levels; ++level)
      {
         const S32 s = 1 << level;
         for (S32 y = 0; y < TerrainGrid::Size; y += s)
            for (S32 x = 0; x < TerrainGrid::Size; x += s)
            {
               const ReferenceScan scan = referenceScan(*file, x, y, s);
               const PyramidSquare& square = file->findSquare(level, x, y);
               const bool main = square.flags & PyramidSquare::MainDiagonal;
               const std::string where = std::to_string(steps) + " " + std::to_string(level) + " " +
                                         std::to_string(x) + " " + std::to_string(y);
               ASSERT_EQ(scan.low, square.minHeight) << where;
               ASSERT_EQ(scan.high, square.maxHeight) << where;
               // The deviance belongs to the diagonal the square chose, and its fraction is
               // dropped: 12.9 is stored as 12. Whether that choice was right is checked
               // separately below.
               ASSERT_EQ(U16(main ? scan.dev45 : scan.devOther), square.deviance) << where;
               ASSERT_EQ(scan.empties == s * s, (square.flags & PyramidSquare::AllEmpty) != 0) << where;
               ASSERT_EQ(scan.empties > 0, (square.flags & PyramidSquare::AnyEmpty) != 0) << where;
               // Level 0 alternates in a checkerboard; levels above 3 split
               // along the diagonal of the smaller error; levels 1 to 3 keep
               // the checkerboard where it agrees with their parent's split.
               const bool checker = (((x / s) ^ (y / s)) & 1) == 0;
               // Strictly smaller, so a tie leaves the main diagonal unset.
               const bool byError = scan.dev45 < scan.devOther;
               bool expected = byError;
               if (level == 0)
                  expected = checker;
               else if (level <= 3)
               {
                  // The child's own coordinates find the parent: at level 1, the square at x = 2
                  // lies in the level 2 square that starts at 0.
                  const bool parentMain =
                      file->findSquare(level + 1, x, y).flags & PyramidSquare::MainDiagonal;
                  expected = checker == parentMain ? checker : byError;
               }
               ASSERT_EQ(expected, main) << where;
            }
      }
      EXPECT_TRUE(file->findSquare(4, 64, 32).flags & PyramidSquare::AllEmpty);
      EXPECT_TRUE(file->findSquare(8, 0, 0).flags & PyramidSquare::AnyEmpty);
   }
}

// Each 8 x 8 cell's plane and band: every point of the cell (its corners
// included, across the wrap) lies within the band, and on a sloped plane the
// band is no wider than its margin (the fit finds the plane).
TEST_F(TerrainFileTest, CellPlaneBandsHoldEveryPointOfTheirCells)
{
   auto file = std::make_unique<TerrainFile>();
   // An ASSERT inside this lambda returns from the lambda only, so a failure ends that set of
   // heights and the test goes on with the next.
   auto check = [&](const char* what, bool planar) {
      file->buildSquarePyramid();
      constexpr S32 n = 1 << TerrainFile::PlaneCellShift;
      for (S32 cy = 0; cy < TerrainFile::PlaneCellsPerSide; ++cy)
         for (S32 cx = 0; cx < TerrainFile::PlaneCellsPerSide; ++cx)
         {
            const CellPlane& plane = file->cellPlane(cx, cy);
            const std::string where =
                std::string(what) + " cell " + std::to_string(cx) + " " + std::to_string(cy);
            for (S32 v = 0; v <= n; ++v)
               for (S32 u = 0; u <= n; ++u)
               {
                  // The plane is relative to the cell: height applies at its first corner and the
                  // slopes are per point. Working in F64 keeps the test's own rounding out of the
                  // comparison.
                  const F64 fit = F64(plane.height) + F64(plane.slopeX) * u + F64(plane.slopeY) * v;
                  const F64 h = file->getHeight(cx * n + u, cy * n + v);
                  ASSERT_GE(h, fit - plane.below) << where << " point " << u << " " << v;
                  ASSERT_LE(h, fit + plane.above) << where << " point " << u << " " << v;
               }
            // Cells that do not reach the wrap lie on the plane itself.
            if (planar && cx + 1 < TerrainFile::PlaneCellsPerSide &&
                cy + 1 < TerrainFile::PlaneCellsPerSide)
            {
               EXPECT_LE(plane.below, 1.01f) << where;
               EXPECT_LE(plane.above, 1.01f) << where;
               EXPECT_NEAR(-130.0, plane.slopeX, 1e-3) << where;
               EXPECT_NEAR(90.0, plane.slopeY, 1e-3) << where;
            }
         }
   };
   // The values run from 35000 - 130 * 255 = 1850 to 35000 + 90 * 255 = 57950, so none wraps in
   // U16 and the slope is exact up to the terrain's edge.
   for (S32 y = 0; y < TerrainGrid::Size; ++y)
      for (S32 x = 0; x < TerrainGrid::Size; ++x)
         file->mHeightMap[TerrainGrid::index(x, y)] = U16(35000 - 130 * x + 90 * y);
   check("sloped", true);
   for (bool steps : {false, true})
   {
      fillHeights(*file, steps);
      check(steps ? "steps" : "random", false);
   }
}

TEST_F(TerrainFileTest, MaterialBitsMarkTheMaterialsAtASquaresCorners)
{
   std::unique_ptr<TerrainFile> file = loadTerrainFixture("twoMaterials.ter");
   ASSERT_TRUE(file);
   // Material 0 covers x < 160, material 1 x >= 96 (makeTerrain.py hills).
   struct Case
   {
      // Material m sets bit 0x08 << m, so 0x18 means both. The square at 95 has corners at 95 and
      // 96 and already touches material 1; the one at 160 touches only material 1; the one at 255
      // wraps to x = 0 and picks up material 0 again.
      S32 x;
      U16 bits;
   } cases[] = {{10, 0x08}, {95, 0x18}, {100, 0x18}, {159, 0x18}, {160, 0x10}, {255, 0x18}};
   for (const Case& c : cases)
   {
      EXPECT_EQ(c.bits, file->findSquare(0, c.x, 7).flags & 0xFFF8) << c.x;
      // A level 1 square covers more points and may hold more materials, so only the bits of the
      // level 0 square are required.
      EXPECT_EQ(c.bits, file->findSquare(1, c.x, 7).flags & 0xFFF8 & c.bits) << c.x;
      // Level 1 has 128 squares a row: y = 7 falls in row 3, and x = 95 in column 47. The separate
      // flag array must agree with the pyramid.
      EXPECT_EQ(file->findSquare(1, c.x, 7).flags, file->mLevel1Flags[3 * 128 + c.x / 2]);
   }
}
} // namespace
