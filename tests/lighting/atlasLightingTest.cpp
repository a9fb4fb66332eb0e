// The lighting pass over a streamed terrain (the generated test terrain,
// 16 leaf chunks): a sun and a static point light fill the terrain's light
// map chunk by chunk, the cache file keeps it as one streamed-terrain chunk
// and a second run restores the same bytes; the chunk proxies' CRC and map
// size, and the relight filter leaving a far chunk unlit.
#include "../atlas/atlasTerrainSupport.h"
#include "../consoleTestSupport.h"
#include "lightingTestSupport.h"
#include "atlas/runtime/atlasInstance2.h"
#include "core/fileStream.h"
#include "game/connection/gameConnection.h"
#include "gfx/Null/gfxRecordingDevice.h"
#include "gfx/bitmap/gBitmap.h"
#include "gfx/texture/gfxTextureManager.h"
#include "gfx/texture/gfxTextureObject.h"
#include "lighting/atlasProxy.h"
#include "lighting/lightManager.h"
#include "lighting/persistInfo.h"
#include "lighting/sceneLighting.h"
#include "platform/platformTimer.h"
#include "sceneGraph/sceneGraph.h"
#include "sim/container.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace
{
// Setting IsGhost in the constructor makes the terrain a ghost before registerObject() runs, so it
// registers as a client-side object although no server object or ghosting connection stands behind
// it.
class LitAtlasGhost : public AtlasInstance2
{
public:
   typedef AtlasInstance2 Parent;
   DECLARE_CONOBJECT(LitAtlasGhost);
   LitAtlasGhost() { mNetFlags |= IsGhost; }
};
IMPLEMENT_CONOBJECT(LitAtlasGhost);

// A clock that stands still: two readings differ by 0 ms, so nothing timed through Platform
// depends on how fast the machine runs. Simulation time moves separately, through
// Sim::advanceTime().
U32 atlasLightingTicks()
{
   return 5000;
}

// Side of the light map in texels, 4 bytes each. Over the 256 world units that brightness()
// assumes, one texel covers 4 units, and each of the 4 x 4 leaf chunks gets a square of 16 texels.
constexpr S32 kMapSize = 64;

// Builds a client world by hand for each test: resource manager, scene graphs, recording device,
// light set and connection. The console and simulation are started once for the suite. What
// SetUp() changes globally (working directory, tick source, light preferences, clip map timeout)
// TearDown() must put back, or it leaks into the next test.
class AtlasLightingTest : public testing::Test
{
protected:
   static void SetUpTestSuite()
   {
      startConsoleAndSimulation();
      GFXTextureManager::init();
   }
   static void TearDownTestSuite() { stopConsoleAndSimulation(); }
   void SetUp() override
   {
      // The mission path and the search in cacheFile() are relative, so the tests run inside the
      // terrain's folder.
      mOldDir = std::filesystem::current_path();
      std::filesystem::current_path(atlasTerrainRoot().path());
      std::filesystem::create_directories("missions");
      ResManager::create();
      ResourceManager->registerExtension(".atlas", constructAtlasFileResource);
      ResourceManager->registerExtension(".png", constructBitmapPNG);
      const char* paths[] = {"vexa"};
      ResourceManager->setModPaths(1, paths);
      gClientSceneGraph = new SceneGraph(true);
      gServerSceneGraph = new SceneGraph(false);
      mDevice = new GFXRecordingDevice;
      GFXDevice::setActive(S32(mDevice->getDeviceIndex()));
      mDevice->init(GFXVideoMode());
      LightManager::prefs() = LightManager::Prefs();
      Platform::setTickCountSource(&atlasLightingTicks);
      // The cache file's name starts with this mission's base name, and cacheFile() looks for that
      // prefix. Change the two together.
      Con::setVariable("$Client::MissionFile", "missions/atlasLit.mis");
      Con::setVariable("$atlasLit", "0");
      // Counts the completion callbacks, so a test can tell that each run reported its end exactly
      // once.
      Con::evaluate("function onAtlasLit() { $atlasLit++; }");
      // The clip map (texturing only) is not waited for.
      mOldFillTimeout = AtlasInstance2::smClipMapFillTimeoutMs;
      AtlasInstance2::smClipMapFillTimeoutMs = 0;
      mLights = new StaticLights;
      ASSERT_TRUE(mLights->registerObject());
      dynamic_cast<SimSet*>(Sim::getStandardObject("LightSet"))->addObject(mLights);
      mConnection = new GameConnection;
      ASSERT_TRUE(mConnection->registerObject());
      mConnection->onConnectionEstablished(true);
      mConnection->setMissionCRC(0xa71a5);
   }
   void TearDown() override
   {
      // A failed ASSERT can leave a pass running. It is deleted first, while the terrain, lights
      // and device it works with still exist.
      if (SceneLighting* pass = SceneLighting::getCurrentPass())
         pass->deleteObject();
      mConnection->deleteObject();
      mLights->deleteObject();
      // The fixture keeps no pointer to the terrain, so it is found by the name makeTerrain()
      // registered it under, until no object has that name.
      while (SimObject* object = Sim::findObject("LitTerrain"))
         object->deleteObject();
      delete gClientSceneGraph;
      delete gServerSceneGraph;
      gClientSceneGraph = gServerSceneGraph = nullptr;
      GFXDevice::destroyAll();
      ResManager::destroy();
      Platform::setTickCountSource(nullptr);
      AtlasInstance2::smClipMapFillTimeoutMs = mOldFillTimeout;
      LightManager::prefs() = LightManager::Prefs();
      LightManager::setEditorCameraPosition(Point3F(0, 0, 0));
      std::filesystem::current_path(mOldDir);
   }

   // The fields are set before registerObject() because registration is when the object sets
   // itself up from them. Returns null when registration fails, after deleting the object.
   // Otherwise the object stays registered until TearDown() deletes it.
   LitAtlasGhost* makeTerrain()
   {
      auto* object = new LitAtlasGhost;
      const std::string file = std::string(AtlasTerrainFolder) + "/unique.atlas";
      object->setDataField(StringTable::insert("atlasFile"), nullptr, file.c_str());
      object->setDataField(StringTable::insert("lightMapSize"), nullptr, std::to_string(kMapSize).c_str());
      if (!object->registerObject("LitTerrain"))
      {
         delete object;
         return nullptr;
      }
      return object;
   }
   // Casts a ray straight down from z = 500 to z = -500 and turns the hit fraction into a height:
   // t = 0.4 gives 500 - 400 = 100. A miss fails the test.
   static F32 groundAt(AtlasInstance2* terrain, F32 x, F32 y)
   {
      RayInfo hit;
      EXPECT_TRUE(terrain->castRay(Point3F(x, y, 500), Point3F(x, y, -500), &hit));
      return 500.0f - 1000.0f * hit.t;
   }
   // Returns a copy, so later writes to the map don't alter it: 64 x 64 x 4 = 16384 bytes, or an
   // empty vector while there is no light map or it has no bitmap.
   static std::vector<U8> bytesOf(AtlasInstance2* terrain)
   {
      GBitmap* map = terrain->getLightMap() ? terrain->getLightMap()->getBitmap() : nullptr;
      if (!map)
         return {};
      return std::vector<U8>(map->getBits(), map->getBits() + size_t(kMapSize) * kMapSize * 4);
   }
   // The red, green and blue bytes summed under world (x, y).
   static U32 brightness(AtlasInstance2* terrain, F32 x, F32 y)
   {
      GBitmap* map = terrain->getLightMap()->getBitmap();
      // World 64 falls on texel 16 and world 104 on texel 26. Coordinates must stay below 256,
      // since 256 itself would give texel 64, one past the edge.
      const U8* p = map->getAddress(U32(x / 256.0f * kMapSize), U32(y / 256.0f * kMapSize));
      return U32(p[0]) + p[1] + p[2];
   }
   // Returns the first matching file in directory order, or an empty string when there is none.
   static std::string cacheFile()
   {
      for (const auto& entry : std::filesystem::directory_iterator("missions"))
         if (entry.path().extension() == ".ml" && entry.path().filename().string().rfind("atlasLit_", 0) == 0)
            return entry.path().string();
      return "";
   }

   std::filesystem::path mOldDir;
   U32 mOldFillTimeout = 0;
   GFXRecordingDevice* mDevice = nullptr;
   StaticLights* mLights = nullptr;
   GameConnection* mConnection = nullptr;
};

TEST_F(AtlasLightingTest, ThePassFillsTheLightMapAndTheCacheRestoresItsBytes)
{
   LitAtlasGhost* terrain = makeTerrain();
   ASSERT_TRUE(terrain);
   const Point3F lamp(64, 64, groundAt(terrain, 64, 64) + 6.0f);
   mLights->add(SceneLight::Vector, Point3F(0, 0, 0), Point3F(0.5f, 0.3f, -0.8f), 1);
   mLights->add(SceneLight::SGStaticPoint, lamp, Point3F(0, 0, -1), 30);

   ASSERT_TRUE(SceneLighting::startSceneLighting("onAtlasLit", SceneLighting::ForceAlways));
   // Gathering made the bitmap the chunks copy into, the terrain's size.
   ASSERT_EQ(size_t(kMapSize) * kMapSize * 4, bytesOf(terrain).size());
   // Drawing is off while chunks are lit, on again at the end.
   bool drawingWasOff = false;
   // The pass works in simulation events, so time has to be advanced for it to progress. The step
   // limit keeps a pass that never ends from hanging the test.
   for (U32 step = 0; step < 100000 && SceneLighting::getCurrentPass(); ++step)
   {
      Sim::advanceTime(1);
      drawingWasOff |= !mDevice->isRenderingAllowed();
   }
   EXPECT_TRUE(drawingWasOff);
   EXPECT_TRUE(mDevice->isRenderingAllowed());
   EXPECT_EQ("1", std::string(Con::getVariable("$atlasLit")));
   const std::vector<U8> lit = bytesOf(terrain);
   ASSERT_FALSE(lit.empty());
   // A blank map is all 255, so any other content shows that lighting was written.
   EXPECT_NE(std::vector<U8>(lit.size(), 255), lit);
   EXPECT_GT(brightness(terrain, 64, 64), brightness(terrain, 104, 64) + 30) << "the lamp lights the ground near it";

   // The cache holds the mission chunk and one streamed-terrain chunk.
   const std::string file = cacheFile();
   ASSERT_FALSE(file.empty());
   {
      // The enclosing block closes the file before the next run reads it and before it is cut in
      // half.
      FileStream stream;
      ASSERT_TRUE(stream.open(file.c_str(), FileStream::Read));
      PersistInfo info;
      ASSERT_TRUE(info.read(stream));
      ASSERT_EQ(2u, info.chunks.size());
      EXPECT_EQ(U32(PersistInfo::PersistChunk::AtlasLightMapChunkType), info.chunks[1]->chunkType);
      EXPECT_EQ(1u, info.chunks[1]->chunkCrc);
   }

   // Blank again, the next run restores the same bytes from the file.
   GBitmap* map = terrain->getLightMap()->getBitmap();
   std::memset(map->getWritableBits(), 255, lit.size());
   // False means no pass was started: the callback has already run when the call returns, so the
   // count is 2 without any time being advanced.
   EXPECT_FALSE(SceneLighting::startSceneLighting("onAtlasLit", 0));
   EXPECT_EQ("2", std::string(Con::getVariable("$atlasLit")));
   EXPECT_EQ(lit, bytesOf(terrain));

   // A damaged file: the pass lights every chunk again, to the same bytes.
   std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2);
   // The restore made the texture anew.
   std::memset(terrain->getLightMap()->getBitmap()->getWritableBits(), 255, lit.size());
   // The flags are again 0, which allowed restoring above. True here shows that the halved file
   // was turned down and a full pass began.
   ASSERT_TRUE(SceneLighting::startSceneLighting("onAtlasLit", 0));
   for (U32 step = 0; step < 100000 && SceneLighting::getCurrentPass(); ++step)
      Sim::advanceTime(1);
   EXPECT_EQ("3", std::string(Con::getVariable("$atlasLit")));
   EXPECT_EQ(lit, bytesOf(terrain));
   std::filesystem::remove(file);
}

TEST_F(AtlasLightingTest, ChunkProxiesAnswerOneAndTheRelightFilterLeavesFarChunksOut)
{
   LitAtlasGhost* terrain = makeTerrain();
   ASSERT_TRUE(terrain);
   Vector<AtlasResourceGeomStub*> leaves;
   terrain->collectLeafChunks(leaves);
   ASSERT_EQ(16u, leaves.size());
   // No pass runs in this test, so the bitmap the chunk proxies copy into has to be made here.
   SceneLighting::AtlasLightMapProxy::ensureLightMapBitmap(terrain);
   SceneLight& sun = mLights->add(SceneLight::Vector, Point3F(0, 0, 0), Point3F(0, 0, -1), 1);

   // Only what lies within 20 units of the editor camera in a corner.
   LightManager::prefs().filterRelight = true;
   LightManager::setEditorCameraPosition(Point3F(10, 10, groundAt(terrain, 10, 10)));
   LightManager::prefs().filterRelightByDistanceRadius = 20.0f;
   // The final check needs leaves[0] to be the chunk at the map's origin, where the camera stands.
   // leaves[15] must lie more than 20 units away.
   SceneLighting::AtlasChunkProxy nearChunk(terrain, leaves[0]), farChunk(terrain, leaves[15]);
   for (SceneLighting::AtlasChunkProxy* proxy : {&nearChunk, &farChunk})
   {
      EXPECT_TRUE(proxy->calculateValidation());
      EXPECT_EQ(1u, proxy->validationCrc);
      // 64 >> 2 = 16 texels, a quarter of the map's side, because four chunks lie along it.
      EXPECT_EQ(U32(kMapSize) >> 2, proxy->getMapSize());
   }
   EXPECT_TRUE(nearChunk.prepareLight(&sun));
   EXPECT_TRUE(nearChunk.hasLightMap());
   EXPECT_FALSE(farChunk.prepareLight(&sun));
   EXPECT_FALSE(farChunk.hasLightMap());

   // Lit and finished, only the near chunk's square of the map changes.
   const std::vector<U8> before = bytesOf(terrain);
   // Both proxies go through the remaining steps, including the one whose prepareLight() returned
   // false. Without a light map of its own it must leave the terrain's map alone.
   for (SceneLighting::AtlasChunkProxy* proxy : {&nearChunk, &farChunk})
   {
      proxy->applyLight(&sun);
      proxy->finishLighting(true);
   }
   const std::vector<U8> after = bytesOf(terrain);
   ASSERT_EQ(before.size(), after.size());
   const U32 n = nearChunk.getMapSize();
   bool nearChanged = false, elsewhereChanged = false;
   for (U32 y = 0; y < U32(kMapSize); ++y)
      for (U32 x = 0; x < U32(kMapSize); ++x)
      {
         const size_t at = (size_t(y) * kMapSize + x) * 4;
         // Compares red, green and blue only; a change in the alpha byte doesn't count.
         const bool changed = std::memcmp(&before[at], &after[at], 3) != 0;
         ((x < n && y < n) ? nearChanged : elsewhereChanged) |= changed;
      }
   EXPECT_TRUE(nearChanged);
   EXPECT_FALSE(elsewhereChanged);
}

TEST_F(AtlasLightingTest, ABadStoredMapRelightsAndAPassDeletedMidChunkDrawsAgain)
{
   LitAtlasGhost* terrain = makeTerrain();
   ASSERT_TRUE(terrain);
   SceneLighting::AtlasLightMapProxy::ensureLightMapBitmap(terrain);
   const std::vector<U8> before = bytesOf(terrain);
   SceneLighting::AtlasLightMapProxy proxy(terrain);
   // A stored map is accepted only when width, height and format all match the terrain's. The
   // accepted case must stay last: the refused ones expect the untouched bytes in before, and the
   // check after the loop expects the 7s it leaves.
   const struct
   {
      U32 width, height;
      GFXFormat format;
      bool restores;
   } cases[] = {
       {kMapSize / 2, kMapSize / 2, GFXFormatR8G8B8A8, false},
       {kMapSize, kMapSize / 2, GFXFormatR8G8B8A8, false},
       {kMapSize, kMapSize, GFXFormatR8G8B8, false},
       {kMapSize, kMapSize, GFXFormatR8G8B8A8, true},
   };
   for (const auto& c : cases)
   {
      PersistInfo::AtlasLightMapChunk chunk;
      chunk.chunkCrc = 1;
      chunk.lightMap = std::make_unique<GBitmap>(c.width, c.height, false, c.format);
      std::memset(chunk.lightMap->getWritableBits(), 7, size_t(c.width) * c.height * chunk.lightMap->getBytesPerPixel());
      EXPECT_EQ(c.restores, proxy.restoreFromChunk(&chunk)) << c.width << "x" << c.height;
      EXPECT_EQ(c.restores ? std::vector<U8>(before.size(), 7) : before, bytesOf(terrain)) << c.width << "x" << c.height;
   }
   // A chunk without a bitmap is refused too, and the map keeps its 7s.
   PersistInfo::AtlasLightMapChunk empty;
   EXPECT_FALSE(proxy.restoreFromChunk(&empty));
   EXPECT_EQ(std::vector<U8>(before.size(), 7), bytesOf(terrain));

   // A pass deleted while it lights a chunk leaves drawing on.
   mLights->add(SceneLight::Vector, Point3F(0, 0, 0), Point3F(0, 0, -1), 1);
   ASSERT_TRUE(SceneLighting::startSceneLighting("", SceneLighting::ForceAlways));
   // Stops at the first step that leaves drawing off, which is the middle of a chunk. The ASSERT
   // below makes sure the loop didn't end because the pass finished or the steps ran out.
   for (U32 step = 0; step < 100000 && mDevice->isRenderingAllowed() && SceneLighting::getCurrentPass(); ++step)
      Sim::advanceTime(1);
   ASSERT_FALSE(mDevice->isRenderingAllowed());
   SceneLighting::getCurrentPass()->deleteObject();
   EXPECT_TRUE(mDevice->isRenderingAllowed());
}
} // namespace
