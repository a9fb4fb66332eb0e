// The mission lighting pass on a client scene: a generated terrain block lit
// by a sun and static point and spot lights, step by step on the
// simulation's clock, its progress, the callback, the cache file (read back
// by tests/fixtures/lighting/readLightCache.py, restored byte for byte,
// relit when forced), the runs that start no pass, a restart, and the
// half-second slices of lights on a clock the test drives.
#include "../consoleTestSupport.h"
#include "../core/consoleCapture.h"
#include "lightingTestSupport.h"
#include "../terrain/terrainTestSupport.h"
#include "game/connection/gameConnection.h"
#include "gfx/bitmap/gBitmap.h"
#include "lighting/lightManager.h"
#include "lighting/sceneLighting.h"
#include "lighting/terrainProxy.h"
#include "platform/platformTimer.h"
#include "sim/container.h"
#include "terrain/terrRender.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

namespace
{
class LitGhostTerrain : public TerrainBlock
{
public:
   typedef TerrainBlock Parent;
   DECLARE_CONOBJECT(LitGhostTerrain);
   LitGhostTerrain() { mNetFlags |= IsGhost; }
};
IMPLEMENT_CONOBJECT(LitGhostTerrain);

U32 gTicks = 0;
U32 fakeTicks()
{
   return gTicks;
}

// A stand-in for a placed interior and its proxy: every light it applies
// costs 200 ms of the test's clock.
class FakeInterior : public SceneObject
{
public:
   FakeInterior()
   {
      mNetFlags |= IsGhost;
      mTypeMask |= InteriorObjectType;
      mObjBox = Box3F(-1, -1, -1, 1, 1, 1);
      setTransform(MatrixF());
   }
   ~FakeInterior() override { removeFromScene(); }
};

struct Applied
{
   SimTime time;
   SceneLight* light;
};
std::vector<Applied> gApplied;

class FakeInteriorProxy : public SceneLighting::ObjectProxy
{
public:
   using ObjectProxy::ObjectProxy;
   U32 getValidationCrc() override { return 77; }
   bool prepareLight(SceneLight*) override { return true; }
   void applyLight(SceneLight* light) override
   {
      gApplied.push_back({Sim::getCurrentTime(), light});
      gTicks += 200;
   }
};

class SceneLightingTest : public TerrainWorld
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
      gTicks = 1000;
      gApplied.clear();
      Platform::setTickCountSource(&fakeTicks);
      // Level 1: the march (2048 positions a side) takes two steps.
      Con::setVariable("$pref::sceneLighting::terrainGenerateLevel", "1");
      Con::setVariable("$Client::MissionFile", "missions/glade.mis");
      Con::setVariable("$lit", "0");
      Con::setVariable("$second", "0");
      Con::evaluate("function onLit() { $lit++; } function onSecond() { $second++; }");
      mLights = new StaticLights;
      ASSERT_TRUE(mLights->registerObject());
      dynamic_cast<SimSet*>(Sim::getStandardObject("LightSet"))->addObject(mLights);
   }
   void TearDown() override
   {
      if (SceneLighting* pass = SceneLighting::getCurrentPass())
         pass->deleteObject();
      if (mConnection)
         mConnection->deleteObject();
      mLights->deleteObject();
      mInterior.reset();
      SceneLighting::setInteriorProxyFactory(nullptr);
      Platform::setTickCountSource(nullptr);
      LightManager::prefs() = LightManager::Prefs();
      TerrainWorld::TearDown();
   }

   void connect()
   {
      mConnection = new GameConnection;
      ASSERT_TRUE(mConnection->registerObject());
      mConnection->onConnectionEstablished(true);
      mConnection->setMissionCRC(0x5eed);
   }
   // A client block on the generated hills (the server block gives its CRC).
   LitGhostTerrain* placeTerrain()
   {
      const std::string file = install("hills.ter");
      TerrainBlock* server = makeBlock(file, 8);
      auto* ghost = new LitGhostTerrain;
      ghost->mTerrFileName = StringTable::insert(file.c_str());
      ghost->mCRC = server ? server->mCRC : 0;
      if (!ghost->registerObject("Other"))
      {
         delete ghost;
         return nullptr;
      }
      return ghost;
   }
   void addLight(S32 type, const Point3F& at, const Point3F& direction, F32 radius)
   {
      mLights->add(type, at, direction, radius);
   }
   static F32 groundHeight(TerrainBlock* block, F32 x, F32 y)
   {
      F32 height = 0.0f;
      block->getHeight(Point2F(x + 1024.0f, y + 1024.0f), &height);
      return height;
   }
   // Runs the pass's events to its end; the progress seen while it lived.
   std::vector<F32> runPass()
   {
      std::vector<F32> progress;
      for (U32 step = 0; step < 100000 && SceneLighting::getCurrentPass(); ++step)
      {
         progress.push_back(SceneLighting::getProgress());
         Sim::advanceTime(1);
      }
      EXPECT_FALSE(SceneLighting::getCurrentPass());
      return progress;
   }
   static std::vector<U8> bytesOf(TerrainBlock* block)
   {
      const GBitmap* map = block->getLightMap();
      return std::vector<U8>(map->getBits(), map->getBits() + 1024 * 1024 * 3);
   }
   static void whiten(TerrainBlock* block)
   {
      auto map = std::make_unique<GBitmap>(1024, 1024, false, GFXFormatR8G8B8);
      std::memset(map->getWritableBits(), 255, 1024 * 1024 * 3);
      block->setLightMap(std::move(map));
   }
   // The light-map brightness (sum of red, green, blue) under world (x, y).
   static U32 brightness(TerrainBlock* block, F32 x, F32 y)
   {
      const U32 lx = U32((x + 1024.0f) / 2.0f), ly = U32((y + 1024.0f) / 2.0f);
      const U8* p = block->getLightMap()->getBits() + (size_t(ly) * 1024 + lx) * 3;
      return U32(p[0]) + p[1] + p[2];
   }
   std::string cacheFile() const
   {
      for (const auto& entry : std::filesystem::directory_iterator(mRoot / "missions"))
         if (entry.path().extension() == ".ml")
            return entry.path().string();
      return "";
   }

   StaticLights* mLights = nullptr;
   GameConnection* mConnection = nullptr;
   std::unique_ptr<FakeInterior> mInterior;
};

TEST_F(SceneLightingTest, LightsTheTerrainCachesItAndRestoresItByteForByte)
{
   connect();
   LitGhostTerrain* block = placeTerrain();
   ASSERT_TRUE(block);
   ASSERT_TRUE(block->getLightMap());
   const F32 lampZ = groundHeight(block, 100, 100) + 6.0f;
   addLight(SceneLight::Vector, Point3F(0, 0, 0), Point3F(0.6f, 0.3f, -0.7f), 1);
   addLight(SceneLight::SGStaticPoint, Point3F(100, 100, lampZ), Point3F(0, 0, -1), 30);
   addLight(SceneLight::SGStaticSpot, Point3F(-200, -150, groundHeight(block, -200, -150) + 10),
            Point3F(0, 0, -1), 25);

   EXPECT_EQ("1", std::string(Con::evaluate("return lightScene(\"onLit\");")));
   ASSERT_TRUE(SceneLighting::getCurrentPass());
   EXPECT_EQ("0", std::string(Con::getVariable("$lit"))) << "no callback before the end";
   const std::vector<F32> progress = runPass();
   ASSERT_FALSE(progress.empty());
   EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
   EXPECT_EQ(1.0f, progress.back());
   EXPECT_EQ(0.0f, SceneLighting::getProgress()) << "the pass is gone";
   EXPECT_EQ("1", std::string(Con::getVariable("$lit")));

   const std::vector<U8> lit = bytesOf(block);
   EXPECT_NE(std::vector<U8>(lit.size(), 255), lit);
   EXPECT_GT(brightness(block, 100, 100), brightness(block, 140, 100) + 30)
       << "the lamp lights the ground around it";

   const std::string file = cacheFile();
   ASSERT_FALSE(file.empty());
   const std::string report = commandOutput(std::string("python3 '") + THAUM_FIXTURES +
                                            "/lighting/readLightCache.py' '" + file + "'");
   EXPECT_NE(std::string::npos, report.find("terrain ")) << report;
   EXPECT_NE(std::string::npos, report.find(" 1024x1024 ")) << report;
   EXPECT_EQ("ok\n", report.substr(report.size() >= 3 ? report.size() - 3 : 0)) << report;

   // The next load reads the cache: no pass, the callback at once.
   whiten(block);
   {
      ConsoleCapture capture;
      EXPECT_EQ("0", std::string(Con::evaluate("return lightScene(\"onLit\");")));
      EXPECT_FALSE(SceneLighting::getCurrentPass());
      EXPECT_EQ("2", std::string(Con::getVariable("$lit")));
      const auto& lines = capture.all();
      EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const auto& line) {
         return line.second.find(" Successfully loaded mission lighting file: 'missions/glade_") == 0;
      }));
   }
   EXPECT_EQ(lit, bytesOf(block));

   // Forced, the scene is lit again, to the same bytes.
   whiten(block);
   EXPECT_EQ("1", std::string(Con::evaluate("return lightScene(\"onLit\", \"forceWritable\");")));
   runPass();
   EXPECT_EQ("3", std::string(Con::getVariable("$lit")));
   EXPECT_EQ(lit, bytesOf(block));
}

TEST_F(SceneLightingTest, WithoutALightOrAConnectionNoPassRunsButTheCallbackDoes)
{
   // No connection: the pass object goes at once.
   const U32 rootObjects = Sim::getRootGroup()->size();
   {
      ConsoleCapture capture;
      EXPECT_EQ("0", std::string(Con::evaluate("return lightScene(\"onLit\");")));
      EXPECT_EQ(std::vector<std::string>{"SceneLighting:: no GameConnection"}, capture.errors());
   }
   EXPECT_FALSE(SceneLighting::getCurrentPass());
   EXPECT_EQ("1", std::string(Con::getVariable("$lit")));
   EXPECT_EQ(rootObjects, Sim::getRootGroup()->size()) << "the pass object was deleted";

   // A terrain but no light.
   connect();
   ASSERT_TRUE(placeTerrain());
   EXPECT_EQ("0", std::string(Con::evaluate("return lightScene(\"onLit\");")));
   EXPECT_FALSE(SceneLighting::getCurrentPass());
   EXPECT_EQ("2", std::string(Con::getVariable("$lit")));
   EXPECT_TRUE(mConnection->empty()) << "the pass object was deleted";
}

TEST_F(SceneLightingTest, ASecondStartReplacesTheRunningPass)
{
   connect();
   ASSERT_TRUE(placeTerrain());
   addLight(SceneLight::Vector, Point3F(0, 0, 0), Point3F(1, 0.5f, -1), 1);
   EXPECT_EQ("1", std::string(Con::evaluate("return lightScene(\"onLit\", \"forceAlways\");")));
   for (U32 i = 0; i < 3; ++i)
      Sim::advanceTime(1);
   ASSERT_TRUE(SceneLighting::getCurrentPass());
   {
      ConsoleCapture capture;
      EXPECT_EQ("1",
                std::string(Con::evaluate("return lightScene(\"onSecond\", \"forceAlways\");")));
      const auto errors = capture.errors();
      ASSERT_FALSE(errors.empty());
      EXPECT_EQ("SceneLighting:: forcing restart of lighting!", errors.front());
   }
   EXPECT_EQ(1u, mConnection->size()) << "only the new pass";
   runPass();
   EXPECT_EQ("0", std::string(Con::getVariable("$lit")));
   EXPECT_EQ("1", std::string(Con::getVariable("$second")));
}

TEST_F(SceneLightingTest, TheBattleLightsItsMissionBesideTheMissionFile)
{
   std::ifstream file(std::string(THAUM_TOOLS) + "/../data/vexa/data/battle/battle.cs");
   const std::string script{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
   ASSERT_FALSE(script.empty());
   Con::evaluate(script.c_str(), false, "battle.cs");
   connect();
   ASSERT_TRUE(placeTerrain());
   addLight(SceneLight::Vector, Point3F(0, 0, 0), Point3F(0.3f, -0.6f, -0.8f), 1);

   // A mission name that could leave the missions folder names no file.
   Con::setVariable("$Battle::Mission", "../glade");
   EXPECT_EQ("0", std::string(Con::evaluate("return lightBattleScene();")));
   EXPECT_FALSE(SceneLighting::getCurrentPass());

   Con::setVariable("$Battle::Mission", "glade");
   EXPECT_EQ("1", std::string(Con::evaluate("return lightBattleScene();")));
   EXPECT_EQ("vexa/data/missions/glade.mis", std::string(Con::getVariable("$Client::MissionFile")));
   runPass();
   bool cached = false;
   for (const auto& entry : std::filesystem::directory_iterator(mRoot / "vexa/data/missions"))
   {
      const std::string name = entry.path().filename().string();
      cached = cached || (name.rfind("glade_", 0) == 0 && entry.path().extension() == ".ml");
   }
   EXPECT_TRUE(cached);
}

TEST_F(SceneLightingTest, LightsAreAppliedInSlicesOfHalfASecond)
{
   connect();
   mInterior = std::make_unique<FakeInterior>();
   mInterior->addToScene();
   SceneLighting::setInteriorProxyFactory(
       [](SceneObject* object) -> SceneLighting::ObjectProxy* { return new FakeInteriorProxy(object); });
   for (U32 i = 0; i < 7; ++i)
      addLight(SceneLight::SGStaticPoint, Point3F(F32(i), 0, 0), Point3F(0, 0, -1), 5);
   EXPECT_EQ("1", std::string(Con::evaluate("return lightScene(\"onLit\");")));
   runPass();
   EXPECT_EQ("1", std::string(Con::getVariable("$lit")));
   // Each event lights while less than 500 ms have passed: 3 lights (0,
   // 200, 400 ms) per slice, then the last one.
   ASSERT_EQ(7u, gApplied.size());
   std::map<SimTime, U32> perEvent;
   for (const Applied& a : gApplied)
      ++perEvent[a.time];
   std::vector<U32> sizes;
   for (const auto& entry : perEvent)
      sizes.push_back(entry.second);
   EXPECT_EQ((std::vector<U32>{3, 3, 1}), sizes);
   // Every light once, in order.
   for (U32 i = 1; i < 7; ++i)
      EXPECT_NE(gApplied[i - 1].light, gApplied[i].light);
}
} // namespace

namespace
{
// A box standing in the air (a static shape's object box).
class AirBox : public SceneObject
{
public:
   AirBox(const Point3F& at, F32 half)
   {
      mObjBox = Box3F(-half, -half, -half, half, half, half);
      MatrixF transform;
      transform.setPosition(at);
      setTransform(transform);
   }
};

TEST_F(SceneLightingTest, AShapeFlagsTheSquaresOfItsShadowOnly)
{
   // A flat block at height 0: square (x, y) spans world (8x - 1024, 8y - 1024).
   std::vector<char> bytes(1 + 131072 + 65536 + 8 + 8, 0);
   bytes[0] = 3;
   std::ofstream(mRoot / "game/terrains/flat.ter", std::ios::binary)
       .write(bytes.data(), std::streamsize(bytes.size()));
   const char* paths[] = {"game"};
   ResourceManager->setModPaths(1, paths);
   TerrainBlock* block = makeBlock("game/terrains/flat.ter");
   ASSERT_TRUE(block);
   SceneLighting::TerrainProxy proxy(block);
   proxy.prepareForLighting();

   // Falling at 45 degrees along +x onto the box 8..12 up over x 98..102:
   // the faces -x, +y and -y face the light (the first three; the top is
   // left out), and the silhouette of those is the -x face's, which reaches
   // the ground at x 106..110 (square 141) along y 98..102 (square 140).
   SceneLight light;
   light.type = SceneLight::Vector;
   light.direction.set(1, 0, -1);
   AirBox box(Point3F(100, 100, 10), 2);
   ASSERT_TRUE(proxy.collectShapeShadowSquares(&box, light));
   std::vector<std::pair<U32, U32>> flagged;
   for (U32 i = 0; i < SceneLighting::TerrainProxy::SquareCount; ++i)
      if (proxy.shadowMask[i])
         flagged.push_back({i % 256, i / 256});
   EXPECT_NE(flagged.end(), std::find(flagged.begin(), flagged.end(), std::pair<U32, U32>{141, 140}));
   for (const auto& square : flagged)
   {
      EXPECT_GE(square.first, 139u);
      EXPECT_LE(square.first, 145u);
      EXPECT_GE(square.second, 139u);
      EXPECT_LE(square.second, 141u);
   }

   // Only directional lights flag squares.
   SceneLighting::TerrainProxy other(block);
   other.prepareForLighting();
   light.type = SceneLight::SGStaticPoint;
   EXPECT_FALSE(other.collectShapeShadowSquares(&box, light));
}
} // namespace

namespace
{
TEST_F(SceneLightingTest, TheBlockAnswersItsLightMapDoubledUnderAHit)
{
   LitGhostTerrain* block = placeTerrain();
   ASSERT_TRUE(block);
   auto map = std::make_unique<GBitmap>(1024, 1024, false, GFXFormatR8G8B8);
   std::memset(map->getWritableBits(), 0, 1024 * 1024 * 3);
   // Lexel (3, 1000): red 51, green 102, blue 153.
   U8* lexel = map->getWritableBits() + (1000 * 1024 + 3) * 3;
   lexel[0] = 51;
   lexel[1] = 102;
   lexel[2] = 153;
   block->setLightMap(std::move(map));
   const struct
   {
      F32 x, y;
      bool lit;
   } cases[] = {
       // World (2x - 1024, 2y - 1024) is lexel (x, y); the block repeats.
       {-1017.0f, 977.0f, true},
       {-1017.0f + 2048.0f, 977.0f - 4096.0f, true},
       {-1015.0f, 977.0f, false},
   };
   for (const auto& c : cases)
   {
      RayInfo hit;
      hit.point.set(c.x, c.y, 0);
      ColorF colour;
      ASSERT_TRUE(block->sampleLightMap(hit, &colour));
      EXPECT_FLOAT_EQ(c.lit ? 0.4f : 0.0f, colour.red) << c.x << "," << c.y;
      EXPECT_FLOAT_EQ(c.lit ? 1.2f : 0.0f, colour.blue) << c.x << "," << c.y;
      EXPECT_FLOAT_EQ(2.0f, colour.alpha);
   }
}
} // namespace

namespace
{
TEST_F(SceneLightingTest, ObjectsDeletedDuringThePassAreSkippedOrEndIt)
{
   connect();
   LitGhostTerrain* block = placeTerrain();
   ASSERT_TRUE(block);
   addLight(SceneLight::Vector, Point3F(0, 0, 0), Point3F(1, 0.5f, -1), 1);
   addLight(SceneLight::SGStaticPoint, Point3F(10, 10, 200), Point3F(0, 0, -1), 20);

   // The block goes while the pass runs: the pass ends without it, cannot
   // store it and still calls back once.
   EXPECT_EQ("1", std::string(Con::evaluate("return lightScene(\"onLit\", \"forceAlways\");")));
   for (U32 i = 0; i < 4; ++i)
      Sim::advanceTime(1);
   block->deleteObject();
   {
      ConsoleCapture capture;
      runPass();
      const auto errors = capture.errors();
      EXPECT_NE(errors.end(),
                std::find(errors.begin(), errors.end(), "SceneLighting::light: unable to persist lighting!"));
   }
   EXPECT_EQ("1", std::string(Con::getVariable("$lit")));

   // The connection goes: its pass goes with it, without a callback.
   ASSERT_TRUE(placeTerrain());
   EXPECT_EQ("1", std::string(Con::evaluate("return lightScene(\"onLit\", \"forceAlways\");")));
   Sim::advanceTime(1);
   mConnection->deleteObject();
   mConnection = nullptr;
   EXPECT_FALSE(SceneLighting::getCurrentPass());
   EXPECT_EQ(0.0f, SceneLighting::getProgress());
   for (U32 i = 0; i < 10; ++i)
      Sim::advanceTime(1);
   EXPECT_EQ("1", std::string(Con::getVariable("$lit")));
}
} // namespace
