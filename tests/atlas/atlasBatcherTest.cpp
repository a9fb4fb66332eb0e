// The clip-map batcher's lists: the detail distance (39 in, 40 out), the fog
// threshold (exactly 1/256 stays out), no light list with the dynamic-light
// limit at 0, the nearest-first order of each level list, chunks of two,
// three and four levels each in the list of their count (and drawn from it),
// the passes' shader registers on a recording device, and the light pass
// drawing a chunk once more for each point or spot light in its reach.
#include "atlas/core/atlasResourceStub.h"
#include "atlas/resource/atlasGeomChunk.h"
#include "atlas/runtime/atlasClipMapBatcher.h"
#include "atlasTestSupport.h"
#include "gfx/Null/gfxRecordingDevice.h"
#include "gfx/materials/material.h"
#include "gfx/texture/gfxCubemap.h"
#include "gfx/texture/gfxTextureManager.h"
#include "gfx/texture/gfxTextureProfile.h"
#include "lighting/lightManager.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"
#include "sceneGraph/sceneState.h"
#include "sim/sceneObject.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <memory>

namespace
{
// A cache that always has its texels.
class ReadyCache : public IAtlasClipMapImageCache
{
public:
   void initialize(U32, U32) override {}
   void setInterestCenter(S32, S32) override {}
   void beginRectUpdates(AtlasClipMap::ClipStackEntry&) override {}
   void doRectUpdate(U32, AtlasClipMap::ClipStackEntry&, const AtlasClipRect&, const AtlasClipRect&) override {}
   void finishRectUpdates(AtlasClipMap::ClipStackEntry&) override {}
   bool isDataAvailable(U32, const AtlasClipRect&) override { return true; }
   bool isRenderToTargetCache() override { return false; }
};

class AtlasBatcherTest : public ::testing::Test
{
protected:
   void SetUp() override
   {
      mClipMap.setSize(64);
      mClipMap.setSourceSize(1024);
      mClipMap.setCache(new ReadyCache);
      ConsoleCapture quiet;
      ASSERT_TRUE(mClipMap.initClipStack());
      ASSERT_TRUE(mClipMap.fillWithTextureData());
   }
   void TearDown() override { Con::setVariable("$pref::LightManager::lxAtlasMaxDynamicLights", ""); }

   // A resident chunk whose box spans the two corners, textured over the
   // rectangle (s, t, s extent, t extent): by default a small one near the
   // clip map's centre.
   AtlasResourceGeomStub* stub(const Point3F& low, const Point3F& high,
                               const std::array<F32, 4>& texRect = {0.49f, 0.49f, 0.01f, 0.01f})
   {
      auto chunk = std::make_unique<AtlasGeomChunk>();
      chunk->mBounds = Box3F(low, high);
      for (U32 i = 0; i < 4; ++i)
         chunk->mTCRect[i] = texRect[i];
      auto resource = std::make_unique<AtlasResourceGeomStub>();
      resource->mBounds = chunk->mBounds;
      resource->mChunk = chunk.release();
      mStubs.push_back(std::move(resource));
      return mStubs.back().get();
   }
   ~AtlasBatcherTest() override
   {
      for (auto& s : mStubs)
      {
         delete s->mChunk;
         s->mChunk = nullptr;
      }
   }

   // A recording device made active (GFXDevice::destroyAll ends it).
   static GFXRecordingDevice* startRecordingDevice()
   {
      GFXTextureManager::init();
      auto* device = new GFXRecordingDevice;
      GFXDevice::setActive(S32(device->getDeviceIndex()));
      ConsoleCapture quiet;
      device->init(GFXVideoMode());
      return device;
   }

   AtlasClipMap mClipMap;
   AtlasClipMapBatcher mBatcher;
   std::vector<std::unique_ptr<AtlasResourceGeomStub>> mStubs;
};

TEST_F(AtlasBatcherTest, AChunk39AwayGetsTheDetailPassAndOne40AwayDoesNot)
{
   mBatcher.init(&mClipMap, nullptr, nullptr);
   AtlasResourceGeomStub* nearStub = stub({39, 0, 0}, {60, 1, 1});
   AtlasResourceGeomStub* farStub = stub({40, 0, 0}, {60, 1, 1});
   mBatcher.queue(Point3F(0, 0, 0), nearStub, 0.0f);
   mBatcher.queue(Point3F(0, 0, 0), farStub, 0.0f);
   ASSERT_EQ(1u, mBatcher.getDetailList().size());
   EXPECT_EQ(nearStub->mChunk, mBatcher.getDetailList()[0]->chunk);
   EXPECT_FLOAT_EQ(39.0f, mBatcher.getDetailList()[0]->nearDistance);
   // Without a scene state nothing is fogged; init empties every list.
   EXPECT_TRUE(mBatcher.getFogList().empty());
   mBatcher.init(&mClipMap, nullptr, nullptr);
   EXPECT_TRUE(mBatcher.getDetailList().empty());
   for (U32 count = 2; count <= 4; ++count)
      EXPECT_TRUE(mBatcher.getLevelList(count).empty());
}

TEST_F(AtlasBatcherTest, AFogFactorOfExactly1Over256StaysOutOfTheFogList)
{
   // Find a distance whose distance fog is exactly 1/256 (fog from 0 to 1000).
   MatrixF camera;
   SceneState state(nullptr, 1, -1, 1, -1, 1, 0.1, 1000, RectI(0, 0, 64, 64), Point3F(0, 0, 0), camera, 0.0f,
                    1000.0f, ColorF(0, 0, 0, 1), 0, nullptr, 1.0f);
   const F32 threshold = 1.0f / 256.0f;
   F32 low = 0.0f, high = 500.0f; // fog rises with distance
   for (int i = 0; i < 200 && state.fogFactor(low, 0.0f) != threshold; ++i)
   {
      const F32 mid = 0.5f * (low + high);
      (state.fogFactor(mid, 0.0f) <= threshold ? low : high) = mid;
   }
   F32 exact = low;
   for (int step = 0; step < 64 && state.fogFactor(exact, 0.0f) != threshold; ++step)
      exact = std::nextafter(exact, 1000.0f);
   ASSERT_EQ(threshold, state.fogFactor(exact, 0.0f)) << "no distance with fog exactly 1/256";
   F32 beyond = std::nextafter(exact, 1000.0f);
   while (state.fogFactor(beyond, 0.0f) <= threshold)
      beyond = std::nextafter(beyond, 1000.0f);
   ASSERT_GT(state.fogFactor(beyond, 0.0f), threshold);

   mBatcher.init(&mClipMap, &state, nullptr);
   // Flat boxes along x from the camera: the far corner lies exactly there.
   mBatcher.queue(Point3F(0, 0, 0), stub({0, 0, 0}, {exact, 0, 0}), 0.0f);
   EXPECT_TRUE(mBatcher.getFogList().empty());
   mBatcher.queue(Point3F(0, 0, 0), stub({0, 0, 0}, {beyond, 0, 0}), 0.0f);
   EXPECT_EQ(1u, mBatcher.getFogList().size());
}

TEST_F(AtlasBatcherTest, LevelListsAreSortedNearestFirst)
{
   mBatcher.init(&mClipMap, nullptr, nullptr);
   for (F32 d : {50.0f, 10.0f, 30.0f})
      mBatcher.queue(Point3F(0, 0, 0), stub({d, 0, 0}, {d + 1, 1, 1}), d / 100.0f);
   U32 count = 0;
   for (U32 c = 2; c <= 4; ++c)
      if (!mBatcher.getLevelList(c).empty())
         count = c;
   ASSERT_NE(0u, count);
   const auto& list = mBatcher.getLevelList(count);
   ASSERT_EQ(3u, list.size());
   mBatcher.sort();
   EXPECT_FLOAT_EQ(10.0f, list[0]->nearDistance);
   EXPECT_FLOAT_EQ(30.0f, list[1]->nearDistance);
   EXPECT_FLOAT_EQ(50.0f, list[2]->nearDistance);
   EXPECT_FLOAT_EQ(0.3f, list[1]->morph);
   for (const auto* record : list)
      EXPECT_EQ(record->lastLevel - record->firstLevel + 1, record->levelCount);
}

// The fixture's windows, centred, in source texels: level 0 480-544, level 1
// 448-576, level 2 384-640, level 3 256-768, the cap 0-1024.
TEST_F(AtlasBatcherTest, EachChunkIsFiledInTheListOfItsLevelCount)
{
   struct Case
   {
      std::array<F32, 4> texRect;
      F32 distance;
      S32 first, last;
   };
   const Case cases[] = {
       {{0.49f, 0.49f, 0.01f, 0.01f}, 10.0f, 0, 1}, // inside level 0
       {{0.4f, 0.4f, 0.2f, 0.2f}, 10.0f, 0, 2},     // inside level 2, over level 0
       {{0.3f, 0.3f, 0.4f, 0.4f}, 10.0f, 0, 3},     // inside level 3, over level 0
       {{0.3f, 0.49f, 0.4f, 0.01f}, 10.0f, 0, 3},   // wide in s only
       {{0.3f, 0.3f, 0.4f, 0.4f}, 500.0f, 2, 3},    // far: only the levels holding it
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(testing::Message() << "rectangle at " << c.texRect[0] << ", " << c.texRect[1]
                                      << " distance " << c.distance);
      mBatcher.init(&mClipMap, nullptr, nullptr);
      AtlasResourceGeomStub* s = stub({c.distance, 0, 0}, {c.distance + 1, 1, 1}, c.texRect);
      mBatcher.queue(Point3F(0, 0, 0), s, 0.0f);
      const U32 count = U32(c.last - c.first + 1);
      for (U32 levels = AtlasClipMapBatcher::MinLevels; levels <= AtlasClipMapBatcher::MaxLevels;
           ++levels)
         EXPECT_EQ(levels == count ? 1u : 0u, mBatcher.getLevelList(levels).size())
             << levels << " levels";
      ASSERT_EQ(1u, mBatcher.getLevelList(count).size());
      const AtlasClipMapBatcher::QueuedChunk* record = mBatcher.getLevelList(count)[0];
      EXPECT_EQ(s->mChunk, record->chunk);
      EXPECT_EQ(c.first, record->firstLevel);
      EXPECT_EQ(c.last, record->lastLevel);
      EXPECT_EQ(count, record->levelCount);
      // The other lists hold the chunk once at most.
      EXPECT_EQ(c.distance < 40.0f ? 1u : 0u, mBatcher.getDetailList().size());
      EXPECT_TRUE(mBatcher.getFogList().empty());
      EXPECT_TRUE(mBatcher.getLightList().empty());
   }
   // A count no chunk can have has an empty list.
   for (U32 levels : {0u, 1u, 5u, 8u})
      EXPECT_TRUE(mBatcher.getLevelList(levels).empty()) << levels << " levels";
}

TEST_F(AtlasBatcherTest, NoChunkEntersTheLightListWhenTheLimitIs0)
{
   // Without a scene graph there is no light manager: no light list either.
   Con::setVariable("$pref::LightManager::lxAtlasMaxDynamicLights", "0");
   SceneObject object;
   mBatcher.init(&mClipMap, nullptr, &object);
   mBatcher.queue(Point3F(0, 0, 0), stub({1, 0, 0}, {2, 1, 1}), 0.0f);
   EXPECT_TRUE(mBatcher.getLightList().empty());
   EXPECT_EQ(1u, mBatcher.getDetailList().size());
}

TEST_F(AtlasBatcherTest, WithoutAClipMapChunksAreDrawnUntextured)
{
   mBatcher.init(nullptr, nullptr, nullptr);
   mBatcher.queue(Point3F(0, 0, 0), stub({1, 0, 0}, {2, 1, 1}), 0.0f);
   EXPECT_EQ(1u, mBatcher.getUntexturedList().size());
   for (U32 c = 2; c <= 4; ++c)
      EXPECT_TRUE(mBatcher.getLevelList(c).empty());
}

TEST_F(AtlasBatcherTest, ThePassesSetTheirRegistersAndReportMissingShaders)
{
   GFXRecordingDevice* device = startRecordingDevice();
   mBatcher.init(&mClipMap, nullptr, nullptr);
   mBatcher.queue(Point3F(0, 0, 0), stub({1, 0, 0}, {2, 1, 1}), 0.25f);
   ConsoleCapture capture;
   device->clearLog();
   mBatcher.render();
   // The base pass: one register per level, coarsest first, then the morph.
   const F32* morph = device->getShaderConstant(0, 49);
   ASSERT_NE(nullptr, morph);
   EXPECT_FLOAT_EQ(0.25f, morph[0]);
   const auto* record = mBatcher.getDetailList()[0];
   const AtlasClipMap::ClipStackEntry& coarsest = mClipMap.getEntry(record->lastLevel);
   bool sawLevels = false;
   for (const GFXRecord& r : device->mLog)
      if (r.kind == GFXRecord::ShaderConstant && r.a == 0 && r.b == 50 && r.c == record->levelCount)
      {
         sawLevels = true;
         // The centre of the texels the level holds, in level-texture widths.
         EXPECT_FLOAT_EQ((F32(coarsest.mOriginColumn) + 32.0f) / 64.0f, r.values[0]);
         EXPECT_FLOAT_EQ((F32(coarsest.mOriginRow) + 32.0f) / 64.0f, r.values[1]);
         EXPECT_FLOAT_EQ(coarsest.mScale, r.values[2]);
      }
   EXPECT_TRUE(sawLevels);
   // The detail and fog shaders do not exist here: their passes say so.
   const auto errors = capture.at(Con::Error);
   EXPECT_NE(errors.end(), std::find(errors.begin(), errors.end(),
                                     "AtlasClipMapBatcher::renderDetail - no shader 'AtlasShaderDetail' present!"));
   EXPECT_NE(errors.end(), std::find(errors.begin(), errors.end(),
                                     "AtlasClipMapBatcher::renderFog - no shader 'AtlasShaderFog' present!"));
   GFXDevice::destroyAll();
}

TEST_F(AtlasBatcherTest, TheBasePassDrawsEveryLevelCountOnceWithItsLevels)
{
   GFXRecordingDevice* device = startRecordingDevice();
   mBatcher.init(&mClipMap, nullptr, nullptr);
   // Two, four and three levels, all within the detail distance.
   mBatcher.queue(Point3F(0, 0, 0), stub({1, 0, 0}, {2, 1, 1}), 0.25f);
   mBatcher.queue(Point3F(0, 0, 0), stub({2, 0, 0}, {3, 1, 1}, {0.3f, 0.3f, 0.4f, 0.4f}), 0.5f);
   mBatcher.queue(Point3F(0, 0, 0), stub({3, 0, 0}, {4, 1, 1}, {0.4f, 0.4f, 0.2f, 0.2f}), 0.75f);
   mBatcher.sort();
   device->clearLog();
   {
      ConsoleCapture quiet; // the detail and fog shaders are missing
      mBatcher.renderClipMap();
   }
   // One register set per chunk, by level count: its levels coarsest first
   // (scale 2^(4 - level)), then its morph.
   struct Drawn
   {
      U32 registers;
      std::vector<F32> scales;
      F32 morph;
   };
   std::vector<Drawn> drawn;
   for (const GFXRecord& r : device->mLog)
   {
      if (r.kind != GFXRecord::ShaderConstant || r.a != 0)
         continue;
      if (r.b == 50)
      {
         Drawn d{r.c, {}, -1.0f};
         for (U32 i = 0; i < r.c; ++i)
            d.scales.push_back(r.values[i * 4 + 2]);
         drawn.push_back(d);
      }
      else if (r.b == 49 && !drawn.empty())
         drawn.back().morph = r.values[0];
   }
   ASSERT_EQ(3u, drawn.size());
   EXPECT_EQ(2u, drawn[0].registers);
   EXPECT_EQ((std::vector<F32>{8.0f, 16.0f}), drawn[0].scales);
   EXPECT_FLOAT_EQ(0.25f, drawn[0].morph);
   EXPECT_EQ(3u, drawn[1].registers);
   EXPECT_EQ((std::vector<F32>{4.0f, 8.0f, 16.0f}), drawn[1].scales);
   EXPECT_FLOAT_EQ(0.75f, drawn[1].morph);
   EXPECT_EQ(4u, drawn[2].registers);
   EXPECT_EQ((std::vector<F32>{2.0f, 4.0f, 8.0f, 16.0f}), drawn[2].scales);
   EXPECT_FLOAT_EQ(0.5f, drawn[2].morph);
   GFXDevice::destroyAll();
}

// A terrain object in the client scene at the origin.
class TerrainHolder : public SceneObject
{
public:
   TerrainHolder()
   {
      mNetFlags |= IsGhost;
      mObjBox = Box3F(-100, -100, -100, 100, 100, 100);
      setTransform(MatrixF());
   }
   ~TerrainHolder() override { removeFromScene(); }
};

TEST_F(AtlasBatcherTest, TheLightPassDrawsAChunkOnceForEachPointOrSpotLightInReach)
{
   GFXRecordingDevice* device = startRecordingDevice();
   gClientSceneGraph = new SceneGraph(true);
   gClientSceneRoot = new SceneRoot;
   gClientSceneGraph->addObjectToScene(gClientSceneRoot);
   LightManager::prefs() = LightManager::Prefs();
   auto terrain = std::make_unique<TerrainHolder>();
   terrain->addToScene();
   // The mask material is drawn double-sided: its passes turn culling off.
   Con::evaluate("new Material(AtlasDynamicLightingMaterial) {};"
                 "new Material(AtlasDynamicLightingMaskMaterial) { doubleSided = true; };");
   // A base texture gives each material its one pass.
   GFXTexHandle base(4, 4, GFXFormatR8G8B8, &GFXDefaultStaticDiffuseProfile);
   for (const char* name : {"AtlasDynamicLightingMaterial", "AtlasDynamicLightingMaskMaterial"})
   {
      Material* material = dynamic_cast<Material*>(Sim::findObject(name));
      ASSERT_NE(nullptr, material) << name;
      material->mStages[0].textures[FeatBaseTex] = base;
   }

   // A chunk with one triangle, near the camera; the lights stand over it.
   AtlasResourceGeomStub* s = stub({0, 0, 0}, {4, 4, 1});
   AtlasGeomChunk* chunk = s->mChunk;
   chunk->mVert.resize(3);
   chunk->mVert[1].point.set(4, 0, 0);
   chunk->mVert[2].point.set(0, 4, 0);
   chunk->mIndex = {0, 1, 2};
   chunk->prepare();
   GFXCubemap* cube = device->createCubemap();
   auto light = [](S32 type, const Point3F& position)
   {
      SceneLight l;
      l.type = type;
      l.position = position;
      l.radius = 10.0f;
      l.color = ColorF(1, 0, 0, 1);
      return l;
   };
   SceneLight point = light(SceneLight::Point, {2, 2, 3});
   SceneLight spot = light(SceneLight::Spot, {1, 1, 3});
   spot.direction.set(0, 0, 1);
   spot.maskCube = cube;
   SceneLight staticPoint = light(SceneLight::SGStaticPoint, {2, 1, 3});
   SceneLight sun = light(SceneLight::Vector, {0, 0, 0});
   sun.direction.set(0, 0, -1);
   SceneLight far = light(SceneLight::Point, {900, 900, 3});
   LightManager& lights = *gClientSceneGraph->getLightManager();
   for (SceneLight* l : {&point, &spot, &staticPoint, &sun, &far})
      lights.registerLight(l, nullptr, true);

   mBatcher.init(&mClipMap, nullptr, terrain.get());
   mBatcher.queue(Point3F(2, 2, 5), s, 0.5f);
   ASSERT_EQ(1u, mBatcher.getLightList().size());
   device->clearLog();
   {
      ConsoleCapture capture;
      mBatcher.renderLight();
      EXPECT_TRUE(capture.at(Con::Error).empty());
   }
   // The state each draw saw: blending source alpha onto the picture, alpha
   // test above 0, the chunk's morph, and culling off for the masked light.
   std::map<U32, U32> state;
   U32 draws = 0, culledOff = 0;
   for (const GFXRecord& r : device->mLog)
   {
      if (r.kind == GFXRecord::RenderState)
         state[r.a] = r.b;
      if (r.kind != GFXRecord::DrawIndexed)
         continue;
      ++draws;
      EXPECT_EQ(1u, state[GFXRSAlphaBlendEnable]);
      EXPECT_EQ(U32(GFXBlendSrcAlpha), state[GFXRSSrcBlend]);
      EXPECT_EQ(U32(GFXBlendOne), state[GFXRSDestBlend]);
      EXPECT_EQ(1u, state[GFXRSAlphaTestEnable]);
      EXPECT_EQ(U32(GFXCmpGreater), state[GFXRSAlphaFunc]);
      EXPECT_EQ(0u, state[GFXRSAlphaRef]);
      EXPECT_EQ(1u, r.e); // one triangle
      culledOff += state.count(GFXRSCullMode) && state[GFXRSCullMode] == U32(GFXCullNone);
   }
   // The point and the spot light; not the static, the sun or the far light.
   EXPECT_EQ(2u, draws);
   EXPECT_EQ(1u, culledOff);
   const F32* morph = device->getShaderConstant(0, 49);
   ASSERT_NE(nullptr, morph);
   EXPECT_FLOAT_EQ(0.5f, morph[0]);
   // The pass leaves the light manager's choice empty.
   EXPECT_TRUE(lights.getBestLights().empty());

   // Without the mask material the pass says so and draws nothing.
   Sim::findObject("AtlasDynamicLightingMaskMaterial")->deleteObject();
   device->clearLog();
   {
      ConsoleCapture capture;
      mBatcher.renderLight();
      const auto errors = capture.at(Con::Error);
      EXPECT_NE(errors.end(),
                std::find(errors.begin(), errors.end(),
                          "AtlasClipMapBatcher::renderLight - no material 'AtlasDynamicLightingMaskMaterial' "
                          "found, skipping light rendering and spamming the console."));
   }
   EXPECT_TRUE(device->recordsOf(GFXRecord::DrawIndexed).empty());

   Sim::findObject("AtlasDynamicLightingMaterial")->deleteObject();
   base = nullptr;
   lights.unregisterAllLights();
   terrain.reset();
   delete cube;
   delete gClientSceneRoot;
   delete gClientSceneGraph;
   gClientSceneRoot = nullptr;
   gClientSceneGraph = nullptr;
   GFXDevice::destroyAll();
}
} // namespace
