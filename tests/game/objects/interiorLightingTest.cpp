// Baked lighting of placed interiors on the client's copy of the two-room
// house of tests/fixtures/interior/makeInteriorFixtures.py, placed at
// x = 100 (rooms 100..110 and 111..121 along x, 0..10 along y and z, walls
// 1 thick; every surface's light-map rectangle is texels 0..3 of the 8 x 8
// gradient, one texel per unit): the planar light map's lexels and shadows,
// the proxy's choice of lights and surfaces, the grid of a light-map
// rectangle, and the cache chunk's differences.
#include "../../interior/interiorTestSupport.h"
#include "../gameViewTestSupport.h"

#include "core/memStream.h"
#include "interior/interiorInstance.h"
#include "interior/interiorLMManager.h"
#include "lighting/interiorProxy.h"
#include "lighting/lightManager.h"
#include "lighting/lxPlanarLightMap.h"
#include "lighting/persistInfo.h"
#include "lighting/sceneLighting.h"

#include <cmath>
#include <cstring>
#include <filesystem>

namespace
{
const char* const kLitHouseFile = "common/interiors/house.dif";

SceneLight bakedLight(const Point3F& position, F32 radius, S32 type = SceneLight::SGStaticPoint)
{
   SceneLight light;
   light.type = type;
   light.position = position;
   light.radius = radius;
   light.color = ColorF(0.5f, 0.5f, 0.5f, 1);
   return light;
}

SceneLight bakedSun()
{
   SceneLight light = bakedLight(Point3F(0, 0, 0), 1.0f, SceneLight::Vector);
   light.direction = Point3F(0.3f, 0.2f, -1.0f);
   light.direction.normalize();
   return light;
}

// A client box that shadows light maps (type bit 28, as static shapes).
class ShadowCastingBox : public ViewProbeBox
{
public:
   ShadowCastingBox() { mTypeMask |= ShadowCasterObjectMask; }
};

bool lexelHasLight(const ColorF& c)
{
   return c.red > 0.0f || c.green > 0.0f || c.blue > 0.0f;
}

// The surface of detail level 0 whose plane has the normal and holds the
// point, inside the surface's bounds.
S32 houseSurfaceAt(const Interior& level, const Point3F& normal, const Point3F& point)
{
   for (U32 s = 0; s < level.mSurfaces.size(); ++s)
   {
      const PlaneF plane = level.getPlane(level.mSurfaces[s].planeIndex);
      if ((plane.getNormal() - normal).len() > 1e-4f || std::fabs(plane.distToPlane(point)) > 1e-4f)
         continue;
      U32 points[32], count = 0;
      level.getFanPoints(s, points, &count);
      Box3F bounds(level.mPoints[points[0]], level.mPoints[points[0]]);
      for (U32 k = 1; k < count; ++k)
         bounds.extend(level.mPoints[points[k]]);
      if (bounds.isContained(point))
         return S32(s);
   }
   return -1;
}

class InteriorLightingTest : public GameViewTest
{
protected:
   void SetUp() override
   {
      GameViewTest::SetUp();
      std::filesystem::create_directories(mRoot / "common/interiors");
      std::filesystem::copy_file(interiorFixtures() + "/house.dif", mRoot / kLitHouseFile);
      mRoot.open({{".dif", createInteriorResource}});
      LightManager::prefs() = LightManager::Prefs();
      LightingStats::get().reset();
      Con::setBoolVariable("$pref::Interior::VertexLighting", false);
   }
   void TearDown() override
   {
      lxPlanarLightMap::clearShadowCasters();
      LightManager::prefs() = LightManager::Prefs();
      GameViewTest::TearDown();
      mRoot.close();
   }
   // The client's copy of a house placed at position.
   InteriorInstance* placeHouse(const char* position)
   {
      eval(std::string("$placed = new InteriorInstance() { interiorFile = \"") + kLitHouseFile +
           "\"; position = \"" + position + "\"; };");
      auto* server = dynamic_cast<InteriorInstance*>(Sim::findObject(Con::getVariable("placed")));
      if (!server)
         return nullptr;
      mMade.emplace_back(server);
      exchange();
      const S32 index = mHost->getGhostIndex(server);
      return index < 0 ? nullptr : dynamic_cast<InteriorInstance*>(mClient->resolveGhost(index));
   }
   // A 4 x 4 map on the surface facing normal through point (level space),
   // lexel (x, y) at origin + (x, y, 0).
   std::unique_ptr<lxPlanarLightMap> horizontalMap(InteriorInstance* house, const Point3F& normal,
                                                   const Point3F& point, const Point3F& origin)
   {
      Interior* level = house->getDetailLevel(0);
      const S32 surface = houseSurfaceAt(*level, normal, point);
      EXPECT_GE(surface, 0);
      auto map = std::make_unique<lxPlanarLightMap>(4, 4, house, level, U32(surface), normal);
      map->origin = origin;
      map->stepX.set(1, 0, 0);
      map->stepY.set(0, 1, 0);
      map->prepare();
      return map;
   }
   // Room 1's floor at x = 100: lexel (x, y) at (100.5 + x, 0.5 + y, 0).
   std::unique_ptr<lxPlanarLightMap> floorMap(InteriorInstance* house)
   {
      return horizontalMap(house, Point3F(0, 0, 1), Point3F(5, 5, 0), Point3F(100.5f, 0.5f, 0));
   }
   // The bytes of the house's own light map 0 (its base's when it has none).
   std::vector<U8> ownLightMapBytes(InteriorInstance* house)
   {
      const GBitmap* bitmap =
          InteriorLightMapManager::get()
              .getLightMapTexture(house->getDetailLevel(0)->mLMHandle, house->getLightMapEntry(), 0)
              .getBitmap();
      return bitmap ? std::vector<U8>(bitmap->getBits(), bitmap->getBits() + bitmap->getByteSize())
                    : std::vector<U8>();
   }
   GBitmap* ownLightMap(InteriorInstance* house)
   {
      GFXTexHandle* slot = InteriorLightMapManager::get().getOwnLightMap(
          house->getDetailLevel(0)->mLMHandle, house->getLightMapEntry(), 0);
      return slot ? slot->getBitmap() : nullptr;
   }

   // The base light map 0 of the house's detail level 0.
   const GBitmap* baseLightMap(InteriorInstance* house)
   {
      return InteriorLightMapManager::get()
          .getLightMapTexture(house->getDetailLevel(0)->mLMHandle, 0, 0)
          .getBitmap();
   }
   static std::vector<U8> bytesOf(const GBitmap& bitmap)
   {
      return std::vector<U8>(bitmap.getBits(), bitmap.getBits() + bitmap.getByteSize());
   }
   // Counts the planar light maps lit while f runs.
   template <class F> static S32 surfacesLitBy(F f)
   {
      const S32 before = LightingStats::get().interiorSurfaceIlluminationCount;
      f();
      return LightingStats::get().interiorSurfaceIlluminationCount - before;
   }
   std::unique_ptr<SceneLighting::InteriorProxy> proxyFor(InteriorInstance* house,
                                                          bool vertexLighting = false)
   {
      std::unique_ptr<SceneLighting::InteriorProxy> proxy(
          createInteriorProxy(house, vertexLighting));
      EXPECT_TRUE(proxy);
      if (proxy)
         EXPECT_TRUE(proxy->calculateValidation());
      return proxy;
   }

   ShadowCastingBox* addShadowBox(const Point3F& centre, F32 half)
   {
      auto* box = new ShadowCastingBox;
      if (!box->registerObject())
      {
         delete box;
         return nullptr;
      }
      mMade.emplace_back(box);
      box->place(centre, half);
      return box;
   }

   TestDataRoot mRoot;
};

TEST_F(InteriorLightingTest, AFloorIsLitUnlessSomethingStandsBetweenItAndTheLight)
{
   InteriorInstance* house = placeHouse("100 0 0");
   ASSERT_TRUE(house);
   ShadowCastingBox* box = addShadowBox(Point3F(102, 2, 0.6f), 0.5f);
   ASSERT_TRUE(box);
   const Point3F room(105, 5, 5), aboveRoof(105, 5, 30), inTheWall(105, -0.5f, 5);
   const struct
   {
      const char* what;
      Point3F light;
      bool shadows;
      bool withBox;
   } cases[] = {
       // The walls meeting the floor at x = 0 and y = 0 share an edge with
       // it: the lexels along them stay lit.
       {"in the room", room, true, false},
       // Rays into the wall at y = 0 end on it: it shares an edge with the
       // floor and shadows none of it.
       {"in the wall the floor meets", inTheWall, true, false},
       // The ceiling shares no point with the floor: every lexel is dark.
       {"above the roof", aboveRoof, true, false},
       {"above the roof, no shadows", aboveRoof, false, false},
       {"in the room, behind a box", room, true, true},
   };
   for (const auto& c : cases)
   {
      SCOPED_TRACE(c.what);
      lxPlanarLightMap::clearShadowCasters();
      if (c.withBox)
         lxPlanarLightMap::collectShadowCasters(house->getContainer());
      auto map = floorMap(house);
      ASSERT_EQ(16u, map->getInsideLexels().size());
      EXPECT_TRUE(map->getBorderLexels().empty());
      SceneLight light = bakedLight(c.light, 100.0f);
      light.castsShadows = c.shadows;
      map->lightLexels(&light);
      U32 dark = 0;
      for (U32 y = 0; y < 4; ++y)
         for (U32 x = 0; x < 4; ++x)
         {
            const Point3F lexel(100.5f + x, 0.5f + y, 0.0f);
            const bool blocked =
                c.shadows && (c.light == aboveRoof ||
                              (c.withBox && box->getWorldBox().collideLine(lexel, c.light)));
            dark += blocked;
            EXPECT_EQ(!blocked, lexelHasLight(map->lexel(x, y))) << x << "," << y;
            // Lit lexels point up into the light in the surface's space.
            if (!blocked)
               EXPECT_GT(map->getLexelDirections()[x + 4 * y].blue, 0.0f) << x << "," << y;
         }
      EXPECT_EQ(c.light != aboveRoof || !c.shadows, map->isLit());
      // The box shades some of the floor, not all of it.
      if (c.withBox)
         EXPECT_TRUE(dark > 0 && dark < 16) << dark;
   }
}

TEST_F(InteriorLightingTest, TheProxyKeepsTheLightsThatReachTheBuilding)
{
   InteriorInstance* house = placeHouse("100 0 0");
   ASSERT_TRUE(house);
   EXPECT_EQ(nullptr, createInteriorProxy(addBox(Point3F(0, 0, 0), 1), false));
   auto proxy = proxyFor(house);
   ASSERT_TRUE(proxy);
   EXPECT_TRUE(proxy->loadResources());
   EXPECT_EQ(house->getFileCrc(), proxy->validationCrc);
   const U32 surfaces = U32(house->getDetailLevel(0)->mSurfaces.size());
   ASSERT_GT(surfaces, 2u);

   SceneLight far = bakedLight(Point3F(1000, 1000, 1000), 10.0f);
   SceneLight near = bakedLight(Point3F(105, 5, 5), 50.0f);
   SceneLight sun = bakedSun();
   const struct
   {
      SceneLight* light;
      size_t kept;
      S32 perLight;
   } steps[] = {
       {&far, 0, 0}, // answered true, not kept
       {&near, 1, S32(surfaces)},
       {&sun, 2, S32(surfaces / 2)},
       {&far, 2, S32(surfaces / 2)},
   };
   for (const auto& step : steps)
   {
      EXPECT_TRUE(proxy->prepareLight(step.light));
      EXPECT_EQ(step.kept, proxy->getLights().size());
      EXPECT_EQ(step.perLight, proxy->getSurfacesPerLight());
   }
   // Every surface of the level, in order, once; the instance counted once.
   ASSERT_EQ(surfaces, proxy->getSurfaces().size());
   for (U32 i = 0; i < surfaces; ++i)
      EXPECT_TRUE(proxy->getSurfaces()[i].detail == 0 && proxy->getSurfaces()[i].surface == i) << i;
   EXPECT_EQ(1, LightingStats::get().interiorObjectIncludedCount);

   // The first light's call lights its share, the last one the rest.
   proxy->applyLight(&near);
   EXPECT_EQ(S32(surfaces / 2), proxy->getNextSurface());
   proxy->applyLight(&sun);
   EXPECT_EQ(S32(surfaces), proxy->getNextSurface());
   // Nothing is left for a further call.
   EXPECT_EQ(0, surfacesLitBy([&] { proxy->applyLight(&sun); }));
   // Every call counts as an illumination of the instance.
   EXPECT_EQ(3, LightingStats::get().interiorObjectIlluminationCount);
}

TEST_F(InteriorLightingTest, AnInstanceOutsideTheRelightFilterTakesNoLight)
{
   InteriorInstance* house = placeHouse("100 0 0");
   ASSERT_TRUE(house);
   const struct
   {
      bool filter;
      Point3F camera;
      bool takes;
   } cases[] = {{false, Point3F(1000, 0, 0), true},
                {true, Point3F(105, 5, 5), true},
                {true, Point3F(1000, 0, 0), false}};
   for (const auto& c : cases)
   {
      LightManager::prefs().filterRelight = c.filter;
      LightManager::setEditorCameraPosition(c.camera);
      auto proxy = proxyFor(house);
      SceneLight light = bakedLight(Point3F(105, 5, 5), 50.0f);
      EXPECT_EQ(c.takes, proxy->prepareLight(&light)) << c.filter << " " << c.camera.x;
      EXPECT_EQ(c.takes ? 1u : 0u, proxy->getLights().size());
   }
   LightManager::setEditorCameraPosition(Point3F(0, 0, 0));
}

TEST_F(InteriorLightingTest, SurfacesTakeTheLightsThatCanShineOnThem)
{
   InteriorInstance* house = placeHouse("100 0 0");
   ASSERT_TRUE(house);
   const Interior& level = *house->getDetailLevel(0);
   const Point3F inRoom(105, 5, 5);
   const struct
   {
      const char* what;
      bool sun;
      F32 localAmbient;
   } cases[] = {{"the sun", true, 0.0f},
                {"a point light", false, 0.0f},
                {"a point light with an ambient share", false, 0.5f}};
   for (const auto& c : cases)
   {
      SCOPED_TRACE(c.what);
      auto proxy = proxyFor(house);
      SceneLight light = c.sun ? bakedSun() : bakedLight(inRoom, 50.0f);
      light.localAmbientAmount = c.localAmbient;
      ASSERT_TRUE(proxy->prepareLight(&light));
      const std::vector<U8> before = ownLightMapBytes(house);
      U32 lit = 0;
      for (const auto& entry : proxy->getSurfaces())
      {
         const Interior::Surface& surface = level.mSurfaces[entry.surface];
         // The sun lights what is seen from outside; a point light what
         // faces it, and, with an ambient share, what turns away from it.
         const bool facing =
             level.getPlane(surface.planeIndex).distToPlane(inRoom - Point3F(100, 0, 0)) > 0;
         const bool expected = c.sun ? (surface.surfaceFlags & Interior::SurfaceOutsideVisible) != 0
                                     : facing || c.localAmbient > 0;
         const S32 count = surfacesLitBy([&] { proxy->lightSurface(entry); });
         EXPECT_EQ(expected ? 1 : 0, count) << entry.surface;
         lit += count;
      }
      EXPECT_GT(lit, 0u);
      EXPECT_EQ(c.localAmbient > 0, lit == level.mSurfaces.size()) << lit;
      // What was lit went into the instance's own light map.
      EXPECT_NE(before, ownLightMapBytes(house));
      InteriorLightMapManager::get().releaseInstanceTextures(level.mLMHandle,
                                                             house->getLightMapEntry());
   }
}
// The own light map's channels moved from the base's so that some
// differences wrap round 256: channel c of pixel i gets base + 200 + i + c.
std::vector<U8> shiftChannels(GBitmap& own, const GBitmap& base)
{
   const U32 step = own.getBytesPerPixel();
   for (U32 i = 0; i < own.getWidth() * own.getHeight(); ++i)
      for (U32 c = 0; c < 3; ++c)
         own.getWritableBits()[i * step + c] =
             U8(base.getBits()[i * base.getBytesPerPixel() + c] + 200 + i + c);
   return std::vector<U8>(own.getBits(), own.getBits() + own.getByteSize());
}

TEST_F(InteriorLightingTest, StoredDifferencesRestoreTheSameBytesThroughAWrap)
{
   InteriorInstance* house = placeHouse("100 0 0");
   ASSERT_TRUE(house);
   const GBitmap* base = baseLightMap(house);
   GBitmap* own = ownLightMap(house);
   ASSERT_TRUE(base && own && own != base);
   const std::vector<U8> lit = shiftChannels(*own, *base);

   auto proxy = proxyFor(house);
   auto stored = std::make_unique<PersistInfo::InteriorChunk>();
   ASSERT_TRUE(proxy->storeToChunk(stored.get()));
   EXPECT_EQ(house->getFileCrc(), stored->chunkCrc);
   EXPECT_EQ(std::vector<U32>{1}, stored->detailMapCounts);
   EXPECT_EQ(std::vector<U32>{0}, stored->mapIndices);
   ASSERT_EQ(1u, stored->lightMaps.size());
   const GBitmap& difference = *stored->lightMaps[0];
   ASSERT_EQ(3u, difference.getBytesPerPixel());
   ASSERT_EQ(base->getWidth(), difference.getWidth());
   for (U32 i = 0; i < difference.getWidth() * difference.getHeight(); ++i)
      for (U32 c = 0; c < 3; ++c)
         ASSERT_EQ(U8(200 + i + c), difference.getBits()[i * 3 + c]) << i << "," << c;

   // Through a cache file's bytes and back into the instance, whose own map
   // went back to the base's.
   PersistInfo info;
   info.chunks.push_back(std::make_unique<PersistInfo::MissionChunk>());
   info.chunks.push_back(std::move(stored));
   MemStream stream(1 << 16);
   ASSERT_TRUE(info.write(stream));
   stream.setPosition(0);
   PersistInfo back;
   ASSERT_TRUE(back.read(stream));
   ASSERT_EQ(2u, back.chunks.size());
   std::memcpy(own->getWritableBits(), base->getBits(), own->getByteSize());
   ASSERT_NE(lit, bytesOf(*own));
   auto restorer = proxyFor(house);
   EXPECT_TRUE(restorer->restoreFromChunk(back.chunks[1].get()));
   EXPECT_EQ(lit, bytesOf(*ownLightMap(house)));
}

TEST_F(InteriorLightingTest, AChunkThatDoesNotFitTheInteriorRestoresNothing)
{
   InteriorInstance* house = placeHouse("100 0 0");
   ASSERT_TRUE(house);
   const GBitmap* base = baseLightMap(house);
   GBitmap* own = ownLightMap(house);
   ASSERT_TRUE(base && own);
   shiftChannels(*own, *base);
   auto proxy = proxyFor(house);
   const auto storedChunk = [&]
   {
      auto chunk = std::make_unique<PersistInfo::InteriorChunk>();
      EXPECT_TRUE(proxy->storeToChunk(chunk.get()));
      return chunk;
   };
   const auto picture = [](U32 size)
   { return std::make_unique<GBitmap>(size, size, false, GFXFormatR8G8B8); };
   std::memcpy(own->getWritableBits(), base->getBits(), own->getByteSize());
   const std::vector<U8> untouched = bytesOf(*own);
   const struct
   {
      const char* what;
      void (*damage)(PersistInfo::InteriorChunk&);
   } cases[] = {
       {"another detail count",
        [](PersistInfo::InteriorChunk& c) { c.detailMapCounts.push_back(0); }},
       {"more maps than it holds", [](PersistInfo::InteriorChunk& c) { c.detailMapCounts[0] = 2; }},
       {"an index past the base's maps",
        [](PersistInfo::InteriorChunk& c) { c.mapIndices[0] = 1; }},
       {"a map of another size", [](PersistInfo::InteriorChunk& c)
        { c.lightMaps[0] = std::make_unique<GBitmap>(4, 8, false, GFXFormatR8G8B8); }},
       {"a missing map", [](PersistInfo::InteriorChunk& c) { c.lightMaps[0].reset(); }},
       {"a direction map of another size", [](PersistInfo::InteriorChunk& c)
        { c.lightDirectionMaps[0] = std::make_unique<GBitmap>(3, 3, false, GFXFormatR8G8B8); }},
   };
   for (const auto& c : cases)
   {
      SCOPED_TRACE(c.what);
      auto chunk = storedChunk();
      c.damage(*chunk);
      ConsoleCapture console;
      EXPECT_FALSE(proxy->restoreFromChunk(chunk.get()));
      EXPECT_EQ(untouched, bytesOf(*ownLightMap(house)));
   }
   // A chunk of another kind, and a good one once vertex lighting was
   // switched on after the pass began.
   PersistInfo::TerrainChunk terrain;
   terrain.lightMap = picture(8);
   EXPECT_FALSE(proxy->restoreFromChunk(&terrain));
   auto good = storedChunk();
   Con::setBoolVariable("$pref::Interior::VertexLighting", true);
   EXPECT_FALSE(proxy->restoreFromChunk(good.get()));
   // Vertex lighting on from the start (the pass's hook reads it as it
   // makes the proxy): nothing to restore.
   std::unique_ptr<SceneLighting::ObjectProxy> vertexLit(createInteriorProxyForPass(house));
   ASSERT_TRUE(vertexLit);
   good->detailMapCounts.push_back(7);
   EXPECT_TRUE(vertexLit->restoreFromChunk(good.get()));
   Con::setBoolVariable("$pref::Interior::VertexLighting", false);
   EXPECT_EQ(untouched, bytesOf(*ownLightMap(house)));
}

TEST_F(InteriorLightingTest, AProxyWhoseInteriorIsGoneRefusesEverything)
{
   InteriorInstance* house = placeHouse("100 0 0");
   ASSERT_TRUE(house);
   auto proxy = proxyFor(house);
   SceneLight light = bakedLight(Point3F(105, 5, 5), 50.0f);
   ASSERT_TRUE(proxy->prepareLight(&light));
   auto chunk = std::make_unique<PersistInfo::InteriorChunk>();
   ASSERT_TRUE(proxy->storeToChunk(chunk.get()));
   eval("$placed.delete();");
   exchange();
   EXPECT_FALSE(proxy->object);
   EXPECT_EQ(0u, proxy->getValidationCrc());
   EXPECT_FALSE(proxy->loadResources());
   EXPECT_FALSE(proxy->prepareLight(&light));
   EXPECT_EQ(0, surfacesLitBy(
                    [&]
                    {
                       proxy->applyLight(&light);
                       proxy->lightSurface({0, 0});
                    }));
   EXPECT_FALSE(proxy->restoreFromChunk(chunk.get()));
   PersistInfo::InteriorChunk empty;
   EXPECT_FALSE(proxy->storeToChunk(&empty));
}

TEST_F(InteriorLightingTest, TheGridFollowsTheLightMapTextureGeneration)
{
   using Proxy = SceneLighting::InteriorProxy;
   const PlaneF floorX(0.125f, 0, 0, 0), floorY(0, 0.125f, 0, 0);
   const PlaneF none(0, 0, 0, 0), up(0, 0, 1, 0);
   // clang-format off
   const struct
   {
      const char* what;
      PlaneF px, py, plane;
      S32 x0, y0;
      U32 texture;
      Point3F origin, stepX, stepY;
   } placed[] = {
      {"floor", floorX, floorY, up, 0, 0, 8, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
      {"offsets", PlaneF(0.125f, 0, 0, 0.5f), PlaneF(0, 0.125f, 0, 0.25f), PlaneF(0, 0, 1, -3),
       2, 4, 8, {-2, 2, 3}, {1, 0, 0}, {0, 1, 0}},
      {"slope, wider texture", floorX, floorY, PlaneF(0, 0.6f, 0.8f, -1), 0, 0, 16,
       {0, 0, 1.25f}, {0.5f, 0, 0}, {0, 0.5f, -0.375f}},
      {"a wall", PlaneF(0, 0.125f, 0, 0), PlaneF(0, 0, 0.125f, 0), PlaneF(1, 0, 0, -4), 0, 0, 8,
       {4, 0, 0}, {0, 1, 0}, {0, 0, 1}},
   };
   const struct
   {
      const char* what;
      PlaneF px, py, plane;
      U32 texture;
   } refused[] = {
      {"no shared zero axis", PlaneF(1, 1, 0, 0), PlaneF(0, 1, 1, 0), up, 8},
      {"PX zero on u", none, PlaneF(0, 1, 0, 0), PlaneF(1, 0, 0, 0), 8},
      {"PY zero on v", floorX, none, up, 8},
      {"plane along the normal axis", floorX, floorY, PlaneF(1, 0, 0, 0), 8},
      {"no texture width", floorX, floorY, up, 0},
   };
   // clang-format on
   for (const auto& c : placed)
   {
      SCOPED_TRACE(c.what);
      Proxy::GridPlacement grid;
      ASSERT_TRUE(Proxy::placeGrid(c.px, c.py, c.plane, c.x0, c.y0, c.texture, grid));
      EXPECT_LT((grid.origin - c.origin).len(), 1e-5f);
      EXPECT_LT((grid.stepX - c.stepX).len(), 1e-5f);
      EXPECT_LT((grid.stepY - c.stepY).len(), 1e-5f);
   }
   for (const auto& c : refused)
   {
      Proxy::GridPlacement grid;
      EXPECT_FALSE(Proxy::placeGrid(c.px, c.py, c.plane, 0, 0, c.texture, grid)) << c.what;
   }

   // Surfaces whose axes are undefined are passed over with one warning.
   InteriorInstance* house = placeHouse("100 0 0");
   ASSERT_TRUE(house);
   Interior& level = *house->getDetailLevel(0);
   const Vector<Interior::TexGenPlanes> saved = level.mLMTexGenEQs;
   level.mLMTexGenEQs[0].planeX = PlaneF(1, 1, 0, 0);
   level.mLMTexGenEQs[0].planeY = PlaneF(0, 1, 1, 0);
   level.mLMTexGenEQs[1].planeY = PlaneF(0, 0, 0, 0);
   auto proxy = proxyFor(house);
   SceneLight sun = bakedSun();
   ASSERT_TRUE(proxy->prepareLight(&sun));
   ConsoleCapture console;
   EXPECT_EQ(0, surfacesLitBy(
                    [&]
                    {
                       proxy->lightSurface(proxy->getSurfaces()[0]);
                       proxy->lightSurface(proxy->getSurfaces()[1]);
                    }));
   EXPECT_EQ(1u, console.warnings().size());
   EXPECT_EQ(1, surfacesLitBy([&] { proxy->lightSurface(proxy->getSurfaces()[2]); }));
   level.mLMTexGenEQs = saved;
}

TEST_F(InteriorLightingTest, ALightBelowTheFloorReachesItOnlyThroughItsAmbientShare)
{
   InteriorInstance* house = placeHouse("100 0 0");
   ASSERT_TRUE(house);
   const struct
   {
      F32 localAmbient;
      bool doubleSided, lit;
   } cases[] = {{0.5f, true, true}, {0.0f, true, false}, {0.5f, false, false}};
   for (const auto& c : cases)
   {
      SCOPED_TRACE(c.localAmbient);
      auto map = floorMap(house);
      // In the floor's solid slab, half a unit under lexel (2, 2).
      SceneLight light = bakedLight(Point3F(102.5f, 2.5f, -0.5f), 20.0f);
      light.localAmbientAmount = c.localAmbient;
      light.doubleSidedAmbient = c.doubleSided;
      map->lightLexels(&light);
      EXPECT_EQ(c.lit, map->isLit());
      for (U32 i = 0; i < 16; ++i)
      {
         const ColorF& colour = map->getLexelColors()[i];
         const ColorF& direction = map->getLexelDirections()[i];
         EXPECT_EQ(c.lit, lexelHasLight(colour)) << i;
         // Only the surface's normal was added: it points straight out.
         EXPECT_NEAR(0.0f, direction.red, 1e-5f) << i;
         EXPECT_NEAR(0.0f, direction.green, 1e-5f) << i;
         EXPECT_EQ(c.lit, direction.blue > 0.0f) << i;
      }
   }
}

TEST_F(InteriorLightingTest, TheSunIsShadedByABoxOverTheRoof)
{
   InteriorInstance* house = placeHouse("100 0 0");
   ASSERT_TRUE(house);
   // Over lexel (1, 1) of the roof, nowhere near the sun's position.
   ASSERT_TRUE(addShadowBox(Point3F(101.5f, 1.5f, 11.6f), 0.4f));
   lxPlanarLightMap::collectShadowCasters(house->getContainer());
   auto roof = horizontalMap(house, Point3F(0, 0, 1), Point3F(5, 5, 11), Point3F(100.5f, 0.5f, 11));
   SceneLight sun = bakedSun();
   sun.direction.set(0, 0, -1);
   roof->lightLexels(&sun);
   for (U32 y = 0; y < 4; ++y)
      for (U32 x = 0; x < 4; ++x)
         EXPECT_EQ(!(x == 1 && y == 1), lexelHasLight(roof->lexel(x, y))) << x << "," << y;
   EXPECT_EQ(1u, roof->occluders.size());
}

TEST_F(InteriorLightingTest, LexelsOffTheSurfaceAreBorderLexelsAndTheQualitySkipsSome)
{
   InteriorInstance* house = placeHouse("100 0 0");
   ASSERT_TRUE(house);
   const struct
   {
      S32 quality;
      Point3F origin;
      size_t inside, border;
   } cases[] = {
       {0, Point3F(100.5f, 0.5f, 0), 16, 0},
       // Two columns west of the room's wall: under the wall and outside.
       {0, Point3F(98.5f, 0.5f, 0), 8, 8},
       {1, Point3F(100.5f, 0.5f, 0), 4, 0},
       {2, Point3F(98.5f, 0.5f, 0), 0, 1},
       {3, Point3F(98.5f, 0.5f, 0), 8, 8},
   };
   for (const auto& c : cases)
   {
      SCOPED_TRACE(c.quality);
      LightManager::prefs().lightingProfileQuality = c.quality;
      auto map = horizontalMap(house, Point3F(0, 0, 1), Point3F(5, 5, 0), c.origin);
      EXPECT_EQ(c.inside, map->getInsideLexels().size());
      EXPECT_EQ(c.border, map->getBorderLexels().size());
      for (const auto& lexel : map->getBorderLexels())
         EXPECT_LT(lexel.position.x, 100.0f);
   }
}

TEST_F(InteriorLightingTest, TheStatisticsCountSurfacesAndLexels)
{
   InteriorInstance* house = placeHouse("100 0 0");
   ASSERT_TRUE(house);
   // A light too faint to be seen cannot reach the floor.
   const struct
   {
      F32 brightness;
      S32 illuminated, lexels;
   } cases[] = {{0.5f, 1, 16}, {0.00001f, 0, 0}};
   for (const auto& c : cases)
   {
      LightingStats::get().reset();
      auto map = floorMap(house);
      SceneLight light = bakedLight(Point3F(105, 5, 5), 50.0f);
      light.color = ColorF(c.brightness, c.brightness, c.brightness, 1);
      map->lightLexels(&light);
      EXPECT_EQ(c.illuminated == 1, map->isLit());
      const LightingStats& stats = LightingStats::get();
      EXPECT_EQ(1, stats.interiorSurfaceIncludedCount);
      EXPECT_EQ(1, stats.interiorSurfaceIlluminationCount);
      EXPECT_EQ(c.illuminated, stats.interiorSurfaceIlluminatedCount);
      EXPECT_EQ(c.lexels, stats.interiorLexelCount);
   }
}

// Static lights the pass collects: the light set's members submit them.
class PassLights : public SimObject
{
public:
   void submitLights(LightManager* manager, bool lightingScene) override
   {
      if (lightingScene)
         for (SceneLight& light : lights)
            manager->registerLight(&light, this, true);
   }
   std::vector<SceneLight> lights;
};

// The whole pass on the placed house: a static point light in its first
// room changes the house's own light map; the next start restores those
// bytes from the cache file without lighting again.
TEST_F(InteriorLightingTest, TheLightingPassLightsThePlacedHouseAndItsCacheRestoresIt)
{
   InteriorInstance* house = placeHouse("100 0 0");
   ASSERT_TRUE(house);
   const std::vector<U8> unlit = ownLightMapBytes(house);
   ASSERT_FALSE(unlit.empty());
   auto* lights = new PassLights;
   ASSERT_TRUE(lights->registerObject());
   mMade.emplace_back(lights);
   dynamic_cast<SimSet*>(Sim::getStandardObject("LightSet"))->addObject(lights);
   lights->lights.push_back(bakedLight(Point3F(105, 5, 5), 20.0f));
   lights->lights.back().zone[0] = 0;
   mClient->setMissionCRC(0x5eed);
   Con::setVariable("$Client::MissionFile", "missions/house.mis");
   eval("$houseLit = 0; function onHouseLit() { $houseLit++; }");

   EXPECT_EQ("1", eval("return lightScene(\"onHouseLit\");"));
   for (U32 step = 0; step < 10000 && SceneLighting::getCurrentPass(); ++step)
      Sim::advanceTime(1);
   ASSERT_FALSE(SceneLighting::getCurrentPass());
   EXPECT_EQ("1", eval("return $houseLit;"));
   const std::vector<U8> lit = ownLightMapBytes(house);
   EXPECT_NE(unlit, lit);

   // Darken the map's colours, then start again: the cache puts the lit
   // bytes back (a fourth byte a pixel is no part of the light).
   GBitmap* own = ownLightMap(house);
   ASSERT_TRUE(own);
   const U32 bpp = own->getBytesPerPixel();
   U8* bits = own->getWritableBits();
   for (U32 i = 0; i < own->getByteSize(); ++i)
      if (i % bpp < 3)
         bits[i] = 0;
   ASSERT_NE(lit, ownLightMapBytes(house));
   EXPECT_EQ("0", eval("return lightScene(\"onHouseLit\");"));
   EXPECT_EQ("2", eval("return $houseLit;"));
   EXPECT_EQ(lit, ownLightMapBytes(house));
}
} // namespace
