// The terrain's shadow march against a plain Python version of it
// (tests/fixtures/lighting/terrainMarchReference.py) on small fields, and
// its plain properties: a flat field is lit by the cosine and halved, a
// spike shadows the ground downwind only, a light straight down changes
// nothing, and object shadows darken only the lexels they are asked about.
#include "../fileTestSupport.h"
#include "lighting/sceneLight.h"
#include "lighting/terrainLighting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace
{
using TerrainLighting::MarchField;

constexpr U32 kSquares = 8;

MarchField field(F32 base)
{
   MarchField f;
   f.squares = kSquares;
   f.squareSize = 8.0f;
   f.heights.assign(kSquares * kSquares, base);
   f.normals.assign(kSquares * kSquares, Point3F(0, 0, 1));
   return f;
}

SceneLight sun(const Point3F& direction)
{
   SceneLight light;
   light.type = SceneLight::Vector;
   light.direction = direction;
   light.color.set(0.9f, 0.8f, 0.7f, 1.0f);
   light.ambient.set(0.2f, 0.1f, 0.3f, 0.5f);
   return light;
}

std::vector<ColorF> march(const MarchField& f, const SceneLight& light, S32 level)
{
   std::vector<ColorF> grid(size_t(f.mapSize()) * f.mapSize(), ColorF(0.25f, 0.25f, 0.25f, 0.25f));
   TerrainLighting::marchDirectionalLight(f, light, level, false, grid);
   return grid;
}

// The input file of the reference for a field and a light.
std::string referenceInput(const MarchField& f, const SceneLight& light, S32 level)
{
   std::ostringstream text;
   text << f.squares << ' ' << f.lexelsPerSquare << ' ' << f.squareSize << ' ' << level << '\n'
        << light.direction.x << ' ' << light.direction.y << ' ' << light.direction.z << '\n';
   for (const ColorF& c : {light.color, light.ambient})
      text << c.red << ' ' << c.green << ' ' << c.blue << ' ' << c.alpha << '\n';
   for (size_t i = 0; i < f.heights.size(); ++i)
      text << f.heights[i] << ' ' << f.normals[i].x << ' ' << f.normals[i].y << ' '
           << f.normals[i].z << '\n';
   return text.str();
}

// The reference's answers for several inputs, in one run: each a grid, or
// empty when it left the grid unchanged.
std::vector<std::vector<ColorF>> reference(const std::vector<std::string>& inputs)
{
   TempDir folder;
   std::string command =
       std::string("python3 '") + THAUM_FIXTURES + "/lighting/terrainMarchReference.py'";
   for (size_t i = 0; i < inputs.size(); ++i)
   {
      const std::string path = folder / ("field" + std::to_string(i) + ".txt");
      writeFileText(path, inputs[i]);
      command += " '" + path + "'";
   }
   std::istringstream out(commandOutput(command));
   std::vector<std::vector<ColorF>> grids(1);
   for (std::string line; std::getline(out, line);)
   {
      if (line == "end")
         grids.emplace_back();
      else if (line != "unchanged")
      {
         std::istringstream words(line);
         ColorF c;
         words >> c.red >> c.green >> c.blue >> c.alpha;
         grids.back().push_back(c);
      }
   }
   grids.pop_back();
   return grids;
}

// A field with one tall vertex; its normals lean away from the spike.
MarchField spikeField()
{
   MarchField f = field(1.0f);
   f.heights[3 * kSquares + 3] = 30.0f;
   for (U32 y = 0; y < kSquares; ++y)
      for (U32 x = 0; x < kSquares; ++x)
      {
         Point3F n(F32(x) - 3.5f, F32(y) - 3.5f, 12.0f);
         n.normalize();
         f.normals[y * kSquares + x] = n;
      }
   return f;
}

TEST(TerrainMarch, MatchesThePlainReference)
{
   const struct
   {
      const char* name;
      Point3F direction;
      S32 level;
   } cases[] = {
       {"along +x, drifting +y", {1, 0.3f, -0.6f}, 1},
       {"along -x, drifting -y", {-1, -0.4f, -0.5f}, 0},
       {"along +y", {0.2f, 1, -0.7f}, 1},
       {"along -y, drifting -x", {-0.5f, -1, -0.3f}, 1},
       {"grazing", {1, 0.1f, -0.05f}, 0},
   };
   const MarchField f = spikeField();
   std::vector<std::string> inputs;
   for (const auto& c : cases)
      inputs.push_back(referenceInput(f, sun(c.direction), c.level));
   // The last input: a light straight down, which the reference leaves be.
   inputs.push_back(referenceInput(f, sun(Point3F(0, 0, -1)), 1));
   const std::vector<std::vector<ColorF>> answers = reference(inputs);
   ASSERT_EQ(inputs.size(), answers.size());
   EXPECT_TRUE(answers.back().empty());
   for (size_t n = 0; n < std::size(cases); ++n)
   {
      const auto& c = cases[n];
      const SceneLight light = sun(c.direction);
      const std::vector<ColorF> got = march(f, light, c.level);
      const std::vector<ColorF>& want = answers[n];
      ASSERT_EQ(got.size(), want.size()) << c.name;
      U32 shadowed = 0;
      for (size_t i = 0; i < got.size(); ++i)
      {
         ASSERT_NEAR(want[i].red, got[i].red, 2e-4f) << c.name << " lexel " << i;
         ASSERT_NEAR(want[i].green, got[i].green, 2e-4f) << c.name << " lexel " << i;
         ASSERT_NEAR(want[i].blue, got[i].blue, 2e-4f) << c.name << " lexel " << i;
         ASSERT_NEAR(want[i].alpha, got[i].alpha, 2e-4f) << c.name << " lexel " << i;
         shadowed += std::fabs(got[i].red - light.ambient.red * 0.5f) < 1e-6f;
      }
      EXPECT_GT(shadowed, 0u) << c.name << ": the spike casts a shadow";
   }
}

TEST(TerrainMarch, AFlatFieldIsTheCosineLightHalved)
{
   const SceneLight light = sun(Point3F(1, 0, -1));
   const std::vector<ColorF> got = march(field(5.0f), light, 1);
   const F32 cosine = std::sqrt(0.5f);
   for (const ColorF& c : got)
   {
      ASSERT_FLOAT_EQ((0.9f * cosine + 0.2f) * 0.5f, c.red);
      ASSERT_FLOAT_EQ((1.0f * cosine + 0.5f) * 0.5f, c.alpha);
   }
}

TEST(TerrainMarch, ASpikeShadowsTheGroundDownwindOnly)
{
   // The light travels along +x and falls 2 units a unit: the spike
   // (vertex 3, 3: lexel 12) shadows about 15 units (7 lexels) beyond it,
   // on its row.
   MarchField f = field(1.0f);
   f.heights[3 * kSquares + 3] = 30.0f;
   const SceneLight light = sun(Point3F(1, 0, -2.0f));
   const std::vector<ColorF> got = march(f, light, 1);
   const U32 m = f.mapSize();
   const F32 dark = light.ambient.red * 0.5f;
   const U32 row = 12;
   U32 downwind = 0;
   for (U32 x = 0; x < m; ++x)
   {
      const bool inShadow = got[row * m + x].red == dark;
      if (x < 12 || x > 22)
         EXPECT_FALSE(inShadow) << "lexel " << x;
      downwind += inShadow;
   }
   EXPECT_GE(downwind, 5u);
   // Rows far from the spike see no shadow.
   for (U32 x = 0; x < m; ++x)
      EXPECT_NE(dark, got[28 * m + x].red) << x;
}

TEST(TerrainMarch, ALightStraightDownChangesNothing)
{
   const std::vector<ColorF> got = march(spikeField(), sun(Point3F(0, 0, -1)), 1);
   for (const ColorF& c : got)
      ASSERT_EQ(0.25f, c.red);
}

TEST(TerrainMarch, ObjectShadowsDarkenTheLexelsTheyAreAskedAbout)
{
   const struct
   {
      bool splits;
      F32 lit;
      F32 want;
   } cases[] = {{false, 0.25f, 0.25f}, {false, 2.0f, 1.0f}, {true, 0.25f, 1.0f}};
   const SceneLight light = sun(Point3F(1, 0, -1));
   const F32 cosine = std::sqrt(0.5f);
   for (const auto& c : cases)
   {
      MarchField f = field(2.0f);
      U32 asked = 0;
      f.mayBeShadowed = [](U32 x, U32 y) { return x == 5 && y == 6; };
      f.litFraction = [&](U32 x, U32 y, F32 h, F32 a, F32 b) {
         ++asked;
         EXPECT_EQ(5u, x);
         EXPECT_EQ(6u, y);
         EXPECT_FLOAT_EQ(2.0f, h);
         EXPECT_FLOAT_EQ(0.0f, a + b);
         return c.lit;
      };
      std::vector<ColorF> grid(size_t(f.mapSize()) * f.mapSize());
      TerrainLighting::marchDirectionalLight(f, light, 2, c.splits, grid);
      EXPECT_EQ(c.splits ? 0u : 1u, asked);
      const U32 m = f.mapSize();
      EXPECT_FLOAT_EQ((0.9f * cosine * c.want + 0.2f) * 0.5f, grid[6 * m + 5].red);
      EXPECT_FLOAT_EQ((0.9f * cosine + 0.2f) * 0.5f, grid[6 * m + 4].red);
   }
}
} // namespace

namespace
{
TEST(TerrainMarch, InPiecesItGivesTheSameGrid)
{
   const MarchField f = spikeField();
   const SceneLight light = sun(Point3F(-0.7f, 0.4f, -0.6f));
   const std::vector<ColorF> whole = march(f, light, 1);
   std::vector<ColorF> grid(whole.size(), ColorF(0.25f, 0.25f, 0.25f, 0.25f));
   TerrainLighting::Marcher marcher(f, light, 1, false);
   // A budget of one position still does a row: one warm-up row less than
   // the 64 rows, then the 64 rows of the light, then the halving.
   U32 runs = 1;
   while (!marcher.run(grid, 1))
      ++runs;
   EXPECT_EQ(63u + 64u + 1u, runs);
   EXPECT_TRUE(marcher.done());
   for (size_t i = 0; i < whole.size(); ++i)
      ASSERT_EQ(whole[i].red, grid[i].red) << i;
}
} // namespace
