// Light maps: the quality filter, the blur, the blends into interior and
// streamed-terrain bitmaps (unlit lexels, clamping, lexels outside the
// bitmap skipped with one warning), and a terrain block's map on a flat
// block: never its last row and column, the range of point lights, the zone
// gate, shadow rays and the lexel count.
#include "../core/consoleCapture.h"
#include "../terrain/terrainTestSupport.h"
#include "lightingTestSupport.h"
#include "gfx/bitmap/gBitmap.h"
#include "lighting/lightManager.h"
#include "lighting/lxLightMap.h"
#include "terrain/terrRender.h"

#include <fstream>
#include <set>

namespace
{
// A map of its own, lit by nothing: the filters and merges alone.
class PlainMap : public lxLightMap
{
public:
   using lxLightMap::lxLightMap;
   void lightLexels(SceneLight*) override {}
};

TEST(LightMapFilters, QualityKeepsOneLexelPerBlock)
{
   const struct
   {
      S32 quality;
      U32 mask;
      size_t distinct;
   } cases[] = {{0, 0, 64}, {1, 1, 16}, {2, 3, 4}, {3, 0, 64}, {7, 0, 64}, {-1, 0, 64}};
   for (const auto& c : cases)
   {
      EXPECT_EQ(c.mask, lxLightMap::qualityMask(c.quality)) << c.quality;
      PlainMap map(8, 8);
      for (U32 y = 0; y < 8; ++y)
         for (U32 x = 0; x < 8; ++x)
            map.lexel(x, y) = ColorF(F32(x), F32(y), 0, 1);
      map.applyQualityFilter(map.getLexelColors(), c.mask);
      std::set<std::pair<F32, F32>> values;
      for (U32 y = 0; y < 8; ++y)
         for (U32 x = 0; x < 8; ++x)
         {
            const ColorF& got = map.lexel(x, y);
            values.insert({got.red, got.green});
            EXPECT_EQ(F32(x & ~c.mask), got.red) << c.quality << " at " << x << "," << y;
            EXPECT_EQ(F32(y & ~c.mask), got.green) << c.quality << " at " << x << "," << y;
         }
      // Quality 2: one lexel in sixteen fills its 4 x 4 block.
      EXPECT_EQ(c.distinct, values.size()) << c.quality;
   }
}

TEST(LightMapFilters, BlurSpreadsInsideAndKeepsTheBorder)
{
   PlainMap map(5, 5);
   map.lexel(2, 2) = ColorF(1, 0, 0, 0.5f);
   map.lexel(0, 2) = ColorF(0, 1, 0, 0.25f);
   map.blur(map.getLexelColors());
   const struct
   {
      U32 x, y;
      ColorF want;
   } cases[] = {
       {2, 2, {0.1f, 0, 0, 1}},       {1, 2, {0.125f, 0.125f, 0, 1}},
       {1, 1, {0.1f, 0.1f, 0, 1}},    {3, 3, {0.1f, 0, 0, 1}},
       {0, 2, {0, 1, 0, 0.25f}},      {4, 4, {0, 0, 0, 0}},
       {1, 3, {0.1f, 0.1f, 0, 1}},
   };
   for (const auto& c : cases)
   {
      const ColorF& got = map.lexel(c.x, c.y);
      EXPECT_NEAR(c.want.red, got.red, 1e-6f) << c.x << "," << c.y;
      EXPECT_NEAR(c.want.green, got.green, 1e-6f) << c.x << "," << c.y;
      EXPECT_NEAR(c.want.alpha, got.alpha, 1e-6f) << c.x << "," << c.y;
   }
}

struct BlendCase
{
   U8 light[3];
   U8 direction[3];
   ColorF colour;
   ColorF lexelDirection;
   U8 wantLight[3];
   U8 wantDirection[3];
};

TEST(LightMapMerges, PlanarBlendAddsLightAndWeighsDirections)
{
   const BlendCase cases[] = {
       // Unlit: 255 becomes 254, 0 stays; the direction is only decoded,
       // normalised and encoded again ((-1, -1, -1) -> 53 each).
       {{255, 0, 255}, {0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {254, 0, 254}, {53, 53, 53}},
       // Lit from black: the lexel's direction (along x) takes over.
       {{0, 0, 0}, {0, 0, 0}, {0.5f, 0.25f, 1, 1}, {3, 0, 0, 0}, {255, 63, 127}, {127, 127, 254}},
       // Bright enough to clamp.
       {{200, 200, 200}, {255, 127, 127}, {1, 1, 1, 1}, {0, 0, 1, 0}, {255, 255, 255}, {254, 127, 127}},
   };
   for (const BlendCase& c : cases)
   {
      U8 light[3] = {c.light[0], c.light[1], c.light[2]};
      U8 direction[3] = {c.direction[0], c.direction[1], c.direction[2]};
      lxLightMap::blendPlanarPixel(c.colour, c.lexelDirection, light, direction);
      for (U32 i = 0; i < 3; ++i)
      {
         EXPECT_EQ(c.wantLight[i], light[i]) << "light byte " << i;
         EXPECT_NEAR(c.wantDirection[i], direction[i], 1) << "direction byte " << i;
      }
   }
}

TEST(LightMapMerges, LexelsOutsideTheBitmapAreSkippedWithOneWarning)
{
   const struct
   {
      S32 x0, y0;
      U32 written, warnings;
   } cases[] = {{0, 0, 16, 0}, {4, 4, 4, 1}, {-2, 1, 8, 1}, {6, 0, 0, 1}, {-100000, 7, 0, 1}};
   for (const auto& c : cases)
   {
      PlainMap atlas(4, 4);
      for (ColorF& lexel : atlas.getLexelColors())
         lexel = ColorF(0.5f, 1, 0.25f, 1);
      GBitmap target(6, 6, false, GFXFormatR8G8B8A8);
      std::fill(target.getWritableBits(), target.getWritableBits() + 6 * 6 * 4, U8(9));
      {
         ConsoleCapture console;
         atlas.mergeIntoAtlasBitmap(&target, c.x0, c.y0);
         EXPECT_EQ(c.warnings, console.warnings().size()) << c.x0 << "," << c.y0;
      }
      U32 written = 0;
      for (U32 y = 0; y < 6; ++y)
         for (U32 x = 0; x < 6; ++x)
         {
            const U8* pixel = target.getAddress(x, y);
            // The fourth byte always stays.
            EXPECT_EQ(9, pixel[3]);
            if (pixel[0] == 9)
               continue;
            ++written;
            EXPECT_EQ(63, pixel[0]);
            EXPECT_EQ(255, pixel[1]);
            EXPECT_EQ(127, pixel[2]);
         }
      EXPECT_EQ(c.written, written) << c.x0 << "," << c.y0;

      // The planar merge skips the same lexels of its light map (the
      // narrower direction map does not decide).
      PlainMap planar(4, 4);
      GBitmap lightMap(6, 6, false, GFXFormatR8G8B8);
      GBitmap directions(5, 6, false, GFXFormatR8G8B8);
      ConsoleCapture planarConsole;
      planar.mergeIntoPlanarBitmaps(&lightMap, &directions, c.x0 + 1, c.y0);
      EXPECT_EQ(c.x0 == 0 ? 0u : 1u, planarConsole.warnings().size()) << c.x0 << "," << c.y0;
   }
}

TEST(LightMapMerges, APlanarMergeLightsTheWholeLightMapWhateverTheDirectionMap)
{
   // The direction map may be missing, smaller than the light map, or a
   // picture of one byte a pixel (refused: nothing is written).
   const struct
   {
      U32 directionSize;
      GFXFormat lightFormat;
      U32 lightPixels, directionPixels, warnings;
   } cases[] = {{0, GFXFormatR8G8B8, 16, 0, 0},
                {2, GFXFormatR8G8B8, 16, 4, 0},
                {4, GFXFormatR8G8B8A8, 16, 16, 0},
                {4, GFXFormatA8, 0, 0, 1}};
   for (const auto& c : cases)
   {
      SCOPED_TRACE(c.directionSize);
      PlainMap planar(4, 4);
      for (ColorF& lexel : planar.getLexelColors())
         lexel = ColorF(0.5f, 0.5f, 0.5f, 1);
      for (ColorF& direction : planar.getLexelDirections())
         direction = ColorF(1, 0, 0, 0);
      GBitmap lightMap(4, 4, false, c.lightFormat);
      U8* lightBytes = lightMap.getWritableBits();
      std::fill(lightBytes, lightBytes + lightMap.getByteSize(), U8(0));
      std::unique_ptr<GBitmap> directions;
      if (c.directionSize)
      {
         directions = std::make_unique<GBitmap>(c.directionSize, c.directionSize, false,
                                                GFXFormatR8G8B8);
         U8* directionBytes = directions->getWritableBits();
         std::fill(directionBytes, directionBytes + directions->getByteSize(), U8(128));
      }
      ConsoleCapture console;
      planar.mergeIntoPlanarBitmaps(&lightMap, directions.get(), 0, 0);
      EXPECT_EQ(c.warnings, console.warnings().size());
      U32 lit = 0, turned = 0;
      for (U32 y = 0; y < 4; ++y)
         for (U32 x = 0; x < 4; ++x)
         {
            lit += lightMap.getAddress(x, y)[0] == 127;
            // Stored as z, y, x: the x byte turns to 255.
            if (directions && x < c.directionSize && y < c.directionSize)
               turned += directions->getAddress(x, y)[2] == 255;
         }
      EXPECT_EQ(c.lightPixels, lit);
      EXPECT_EQ(c.directionPixels, turned);
   }
}

// --- interior surfaces' rules -----------------------------------------------------------------------

TEST(PlanarRules, LexelsOutsideAnEdgeAreBorderLexels)
{
   // A unit square turning counter-clockwise about +z.
   const std::vector<Point3F> square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
   const struct
   {
      Point3F lexel;
      bool inside;
   } cases[] = {{{0.5f, 0.5f, 0}, true},  {{0, 0, 0}, true},     {{1, 0.5f, 0}, true},
                {{1.1f, 0.5f, 0}, false}, {{0.5f, -0.1f, 0}, false}, {{-2, 2, 0}, false},
                {{0.5f, 0.5f, 3}, true}};
   for (const auto& c : cases)
      EXPECT_EQ(c.inside, lxPlanarRules::isInsideWinding(Point3F(0, 0, 1), square, c.lexel))
          << c.lexel.x << "," << c.lexel.y;
   // Seen from the other side every lexel off the edges is outside.
   EXPECT_FALSE(lxPlanarRules::isInsideWinding(Point3F(0, 0, -1), square, Point3F(0.5f, 0.5f, 0)));
}

TEST(PlanarRules, AdjacentSurfacesDoNotShadow)
{
   // Surface 0 is lit; 1 shares its edge (points 1, 2), 2 one corner
   // (point 2), 3 nothing.
   const std::vector<U32> lit = {0, 1, 2, 3};
   EXPECT_EQ(2u, lxPlanarRules::countSharedPoints(lit, {1, 2, 5, 6}));
   EXPECT_EQ(1u, lxPlanarRules::countSharedPoints(lit, {2, 7, 8}));
   EXPECT_EQ(0u, lxPlanarRules::countSharedPoints(lit, {9, 10, 11}));
   const struct
   {
      S32 hit;
      U32 shared;
      bool inside, shadows;
   } steps[] = {
       {1, 2, true, false},  // the neighbour across the edge never shadows
       {1, 2, false, false},
       {3, 0, false, true},  // an unrelated surface always does
       {-1, 2, false, true}, // so does a hit on no surface
       {4, 1, false, false}, // a corner neighbour not seen inside: border lexels lit
       {2, 1, true, true},   // a corner neighbour shadows inside lexels...
       {2, 1, false, true},  // ...and then the border lexels too
       {4, 1, false, false},
   };
   lxPlanarRules::SelfShadow rule;
   for (size_t i = 0; i < std::size(steps); ++i)
      EXPECT_EQ(steps[i].shadows, rule.shadows(steps[i].hit, steps[i].shared, steps[i].inside))
          << "step " << i;
}

// --- a streamed-terrain chunk's map ---------------------------------------------------------------

// A flat chunk over world (0..8, 0..8, 0), texture coordinates 0..1, as two
// triangles (or only the first, below the diagonal u = v).
lxAtlasChunkGeometry flatChunk(bool bothTriangles)
{
   lxAtlasChunkGeometry chunk;
   chunk.positions = {{0, 0, 0}, {8, 0, 0}, {8, 8, 0}, {0, 8, 0}};
   chunk.texCoords = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
   chunk.indices = {0, 1, 2};
   if (bothTriangles)
      chunk.indices.insert(chunk.indices.end(), {0, 2, 3});
   chunk.localBox = Box3F(0, 0, -1, 8, 8, 1);
   return chunk;
}

SceneLight atlasSun()
{
   SceneLight light;
   light.type = SceneLight::Vector;
   light.direction.set(0, 0, -1);
   light.color.set(1, 1, 1, 1);
   light.zone[0] = 0;
   return light;
}

std::string atlasPattern(lxAtlasLightMap& map)
{
   std::string rows;
   for (U32 y = 0; y < map.getHeight(); ++y)
   {
      for (U32 x = 0; x < map.getWidth(); ++x)
         rows += map.lexel(x, y).red > 0.0f ? '#' : '.';
      rows += '\n';
   }
   return rows;
}

class AtlasLightMapTest : public testing::Test
{
protected:
   static void SetUpTestSuite() { startConsoleAndSimulation(); }
   static void TearDownTestSuite() { stopConsoleAndSimulation(); }
   void SetUp() override
   {
      LightManager::prefs() = LightManager::Prefs();
      LightingStats::get().reset();
   }
   void TearDown() override { LightManager::prefs() = LightManager::Prefs(); }
};

TEST_F(AtlasLightMapTest, QualityTwoLightsOneLexelInSixteenAndTheMergeFillsTheBlocks)
{
   const struct
   {
      S32 quality;
      U32 lit;
   } cases[] = {{0, 64}, {1, 16}, {2, 4}, {3, 64}, {9, 64}};
   for (const auto& c : cases)
   {
      LightManager::prefs().lightingProfileQuality = c.quality;
      LightingStats::get().reset();
      lxAtlasLightMap map(8, 8, nullptr, flatChunk(true));
      map.prepare();
      SceneLight light = atlasSun();
      map.lightLexels(&light);
      U32 lit = 0;
      for (const ColorF& lexel : map.getLexelColors())
         lit += lexel.red > 0.0f ? 1 : 0;
      EXPECT_EQ(c.lit, lit) << c.quality;
      EXPECT_EQ(S32(c.lit), LightingStats::get().terrainLexelCount) << c.quality;
      GBitmap target(8, 8, false, GFXFormatR8G8B8A8);
      map.mergeLighting(&target, 0, 0);
      for (U32 y = 0; y < 8; ++y)
         for (U32 x = 0; x < 8; ++x)
            EXPECT_EQ(255, target.getAddress(x, y)[2]) << c.quality << " at " << x << "," << y;
   }
}

TEST_F(AtlasLightMapTest, LexelsOnNoTriangleStayBlack)
{
   lxAtlasLightMap map(4, 4, nullptr, flatChunk(false));
   map.prepare();
   SceneLight light = atlasSun();
   map.lightLexels(&light);
   EXPECT_EQ("####\n.###\n..##\n...#\n", atlasPattern(map));
   F32 a = 0, b = 0;
   EXPECT_EQ(0, map.findTriangle(Point2F(0.75f, 0.25f), a, b));
   EXPECT_EQ(-1, map.findTriangle(Point2F(0.25f, 0.75f), a, b));
   // The triangle is listed in the cells its texture rectangle overlaps.
   EXPECT_EQ(1u, map.getCell(7, 0).size());
   EXPECT_EQ(1u, map.getCell(0, 7).size());
}

TEST_F(AtlasLightMapTest, LightsThatCannotReachTheChunkCostOnlyTheBoxTest)
{
   lxAtlasLightMap map(4, 4, nullptr, flatChunk(true));
   map.prepare();
   SceneLight far = pointLight(Point3F(500, 500, 5), 1, ColorF(1, 1, 1, 1), SceneLight::SGStaticPoint);
   far.zone[0] = 0;
   map.lightLexels(&far);
   EXPECT_EQ(0, LightingStats::get().terrainLexelCount);
   SceneLight near = pointLight(Point3F(4, 4, 3), 3, ColorF(1, 1, 1, 1), SceneLight::SGStaticPoint);
   near.zone[0] = 0;
   map.lightLexels(&near);
   EXPECT_EQ(16, LightingStats::get().terrainLexelCount);
   EXPECT_GT(map.lexel(2, 2).red, map.lexel(0, 0).red);
}

// --- a terrain block's map -------------------------------------------------------------------------

// A shadow caster: a box that stops every ray through it.
class Blocker : public SceneObject
{
public:
   explicit Blocker(const Box3F& box)
   {
      mTypeMask |= ShadowCasterObjectMask;
      mObjBox = box;
      setTransform(MatrixF());
   }
   ~Blocker() override { removeFromScene(); }
   bool castRay(const Point3F& start, const Point3F& end, RayInfo* info) override
   {
      F32 t = 0;
      Point3F normal;
      if (!mObjBox.collideLine(start, end, t, normal))
         return false;
      info->t = t;
      info->normal = normal;
      info->object = this;
      return true;
   }
};

class TerrainLightMapTest : public TerrainWorld
{
protected:
   static void SetUpTestSuite()
   {
      startConsoleAndSimulation();
      TerrainRender::init();
   }
   static void TearDownTestSuite()
   {
      TerrainRender::shutdown();
      stopConsoleAndSimulation();
   }
   void SetUp() override
   {
      TerrainWorld::SetUp();
      LightManager::prefs() = LightManager::Prefs();
      LightingStats::get().reset();
   }
   void TearDown() override
   {
      LightManager::prefs() = LightManager::Prefs();
      TerrainWorld::TearDown();
   }
   // A flat block at height 0 (all heights zero, no materials).
   TerrainBlock* flatBlock()
   {
      std::vector<char> bytes(1 + 131072 + 65536 + 8 + 8, 0);
      bytes[0] = 3;
      std::ofstream(mRoot / "game/terrains/flat.ter", std::ios::binary)
          .write(bytes.data(), std::streamsize(bytes.size()));
      const char* paths[] = {"game"};
      ResourceManager->setModPaths(1, paths);
      return makeBlock("game/terrains/flat.ter");
   }
   // An 8 x 8 map whose lexel (x, y) stands at world (8x, 8y, 0).
   static std::unique_ptr<lxTerrainLightMap> mapOf(TerrainBlock* block)
   {
      auto map = std::make_unique<lxTerrainLightMap>(8, 8, block);
      map->stepX.set(8, 0, 0);
      map->stepY.set(0, 8, 0);
      return map;
   }
   static SceneLight sun()
   {
      SceneLight light;
      light.type = SceneLight::Vector;
      light.direction.set(0, 0, -1);
      light.color.set(1, 1, 1, 1);
      light.zone[0] = 0;
      return light;
   }
   static std::string litPattern(lxTerrainLightMap& map)
   {
      std::string rows;
      for (U32 y = 0; y < 8; ++y)
      {
         for (U32 x = 0; x < 8; ++x)
            rows += map.lexel(x, y).red > 0.0f ? '#' : '.';
         rows += '\n';
      }
      return rows;
   }
};

TEST_F(TerrainLightMapTest, SunLightsAllButTheLastRowAndColumn)
{
   TerrainBlock* block = flatBlock();
   ASSERT_TRUE(block);
   auto map = mapOf(block);
   SceneLight light = sun();
   map->lightLexels(&light);
   EXPECT_EQ("#######.\n#######.\n#######.\n#######.\n#######.\n#######.\n#######.\n........\n",
             litPattern(*map));
   EXPECT_EQ(49, LightingStats::get().terrainLexelCount);
   EXPECT_FLOAT_EQ(1.0f, map->lexel(3, 3).red);

   // The merge blurs (a flat field stays flat inside) and adds.
   std::vector<ColorF> target(64, ColorF(0.25f, 0, 0, 0));
   map->mergeLighting(target.data());
   EXPECT_FLOAT_EQ(1.25f, target[3 + 8 * 3].red);
   EXPECT_FLOAT_EQ(0.25f, target[7 + 8 * 7].red);
}

TEST_F(TerrainLightMapTest, PointLightsLightTheirRangeAndNeverTheLastRowAndColumn)
{
   TerrainBlock* block = flatBlock();
   ASSERT_TRUE(block);
   const struct
   {
      Point3F position;
      F32 radius;
      lxTerrainLightMap::Range range;
   } cases[] = {
       // Reaches far beyond the map: clamped to all but the last.
       {{24, 24, 4}, 1000, {0, 7, 0, 7}},
       // (24 +- 10) / 8: columns and rows 1 up to 4, exclusive.
       {{24, 24, 4}, 10, {1, 4, 1, 4}},
       // Wholly left of the map: an end below the start lights nothing.
       {{-40, 60, 4}, 10, {0, -3, 6, 7}},
   };
   for (const auto& c : cases)
   {
      auto map = mapOf(block);
      const lxTerrainLightMap::Range got = map->lexelRange(
          pointLight(c.position, 1, ColorF(1, 1, 1, 1), SceneLight::SGStaticPoint), c.radius);
      EXPECT_EQ(c.range.firstColumn, got.firstColumn) << c.radius;
      EXPECT_EQ(c.range.endColumn, got.endColumn) << c.radius;
      EXPECT_EQ(c.range.firstRow, got.firstRow) << c.radius;
      EXPECT_EQ(c.range.endRow, got.endRow) << c.radius;
   }
   // A bright light over the middle: lit near it, never the last column.
   auto map = mapOf(block);
   SceneLight light = pointLight(Point3F(56, 56, 2), 400, ColorF(1, 1, 1, 1), SceneLight::SGStaticPoint);
   light.zone[0] = 0;
   map->lightLexels(&light);
   EXPECT_GT(map->lexel(6, 6).red, 0.0f);
   for (U32 i = 0; i < 8; ++i)
   {
      EXPECT_EQ(0.0f, map->lexel(7, i).red) << i;
      EXPECT_EQ(0.0f, map->lexel(i, 7).red) << i;
   }
}

TEST_F(TerrainLightMapTest, ZoneRestrictedLightsLightTerrainOnlyFromOutdoors)
{
   TerrainBlock* block = flatBlock();
   ASSERT_TRUE(block);
   const struct
   {
      S32 zone0, zone1;
      bool restricted, lit;
   } cases[] = {{3, -1, true, false}, {3, 0, true, true}, {0, -1, true, true}, {3, -1, false, true}};
   for (const auto& c : cases)
   {
      auto map = mapOf(block);
      SceneLight light = sun();
      light.zone[0] = c.zone0;
      light.zone[1] = c.zone1;
      light.diffuseRestrictZone = c.restricted;
      map->lightLexels(&light);
      EXPECT_EQ(c.lit, map->lexel(2, 2).red > 0.0f) << c.zone0 << "," << c.zone1;
   }
}

TEST_F(TerrainLightMapTest, ShadowCastersDarkenTheLexelsBehindThem)
{
   TerrainBlock* block = flatBlock();
   ASSERT_TRUE(block);
   // Over the lexels of columns 2-3, rows 1-2 (world 16..24, 8..16).
   Blocker blocker(Box3F(15, 7, 10, 25, 17, 12));
   ASSERT_TRUE(blocker.registerObject());
   blocker.addToScene();
   const struct
   {
      bool castsShadows, allowShadows;
      const char* pattern;
   } cases[] = {
       {true, true,
        "#######.\n##..###.\n##..###.\n#######.\n#######.\n#######.\n#######.\n........\n"},
       {false, true,
        "#######.\n#######.\n#######.\n#######.\n#######.\n#######.\n#######.\n........\n"},
       {true, false,
        "#######.\n#######.\n#######.\n#######.\n#######.\n#######.\n#######.\n........\n"},
   };
   for (const auto& c : cases)
   {
      LightManager::prefs().lightingProfileAllowShadows = c.allowShadows;
      auto map = mapOf(block);
      SceneLight light = sun();
      light.castsShadows = c.castsShadows;
      map->lightLexels(&light);
      EXPECT_EQ(c.pattern, litPattern(*map)) << c.castsShadows << c.allowShadows;
   }
   blocker.unregisterObject();
}
} // namespace
