// Baked lighting of placed interiors on the client's copy of the two-room
// house of tests/fixtures/interior/makeInteriorFixtures.py, placed at
// x = 100 (rooms 100..110 and 111..121 along x, 0..10 along y and z, walls
// 1 thick; every surface's light-map rectangle is texels 0..3 of the 8 x 8
// gradient, one texel per unit): the planar light map's lexels and shadows,
// the proxy's choice of lights and surfaces, the grid of a light-map
// rectangle, and the cache chunk's differences.
#include "../../interior/interiorTestSupport.h"
#include "../gameViewTestSupport.h"

#include "interior/interiorInstance.h"
#include "interior/interiorLMManager.h"
#include "lighting/interiorProxy.h"
#include "lighting/lightManager.h"
#include "lighting/lxPlanarLightMap.h"
#include "lighting/persistInfo.h"

#include <cmath>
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
   // Room 1's floor at x = 100: lexel (x, y) at (100.5 + x, 0.5 + y, 0).
   std::unique_ptr<lxPlanarLightMap> floorMap(InteriorInstance* house)
   {
      Interior* level = house->getDetailLevel(0);
      const S32 floor = houseSurfaceAt(*level, Point3F(0, 0, 1), Point3F(5, 5, 0));
      EXPECT_GE(floor, 0);
      auto map = std::make_unique<lxPlanarLightMap>(4, 4, house, level, U32(floor), Point3F(0, 0, 1));
      map->origin.set(100.5f, 0.5f, 0);
      map->stepX.set(1, 0, 0);
      map->stepY.set(0, 1, 0);
      map->prepare();
      return map;
   }
   // The bytes of the house's own light map 0 (its base's when it has none).
   std::vector<U8> ownLightMapBytes(InteriorInstance* house)
   {
      const GBitmap* bitmap = InteriorLightMapManager::get()
                                  .getLightMapTexture(house->getDetailLevel(0)->mLMHandle,
                                                      house->getLightMapEntry(), 0)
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

   TestDataRoot mRoot;
};

TEST_F(InteriorLightingTest, AFloorIsLitUnlessSomethingStandsBetweenItAndTheLight)
{
   InteriorInstance* house = placeHouse("100 0 0");
   ASSERT_TRUE(house);
   ShadowCastingBox* box = new ShadowCastingBox;
   ASSERT_TRUE(box->registerObject());
   mMade.emplace_back(box);
   box->place(Point3F(102, 2, 0.6f), 0.5f);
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
} // namespace
