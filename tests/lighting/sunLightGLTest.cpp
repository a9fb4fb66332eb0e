// A mid-grey cube (tests/fixtures/shapes/makeCubes.py, grey 96) outside in
// the client scene, under a client sun, drawn on the OpenGL device (Mesa's
// llvmpipe headless) through the render bins as a frame draws it: the scene's
// light manager gathers the sun, the cube's lights are set up, its meshes
// go to the bins. The cube stands turned 45 degrees about z, so that the
// camera (looking along +y) sees two of its sides. Each side must show the
// grey times the sun's colour times its share by the side's normal, plus
// the sun's ambient colour.
#include "../shapes/shapeGLSupport.h"

#include "core/stringTable.h"
#include "shapes/tsMesh.h"
#include "terrain/sun.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
const std::string kShapeFixtures = std::string(THAUM_FIXTURES) + "/shapes/";
constexpr U32 kSunSide = 128;
constexpr F32 kSunHalfView = 2.0f;
constexpr F32 kSunGrey = 96.0f;

// A visible side: its normal in the world and where the camera sees its
// middle.
struct SideView
{
   Point3F normal;
   F32 screenX; // world x of the side's middle (the cube's half-size is 1)
};

class SunLightGLTest : public ShapeGLWorld
{
protected:
   void SetUp() override
   {
      setUpShape(kShapeFixtures, {"cube24.dts", "stone.png"}, "cube24.dts", kSunSide);
      ASSERT_TRUE(shape);
      startClientScene();
      turn = MatrixF(EulerF(0.0f, 0.0f, F32(M_PI) / 4.0f));
      block = std::make_unique<ClientShapeObject>(Box3F(-1, -1, -1, 1, 1, 1), turn);
      block->addToScene();
      sun = new ClientOnlySun;
      ASSERT_TRUE(sun->registerObject());
      // The two sides whose normals face the camera (-y), left then right.
      for (const Point3F& n : {Point3F(1, 0, 0), Point3F(-1, 0, 0), Point3F(0, 1, 0),
                               Point3F(0, -1, 0)})
      {
         Point3F world;
         turn.mulVector(n, world);
         if (world.y < -0.1f)
            sides.push_back({world, world.x});
      }
      std::sort(sides.begin(), sides.end(),
                [](const SideView& a, const SideView& b) { return a.screenX < b.screenX; });
   }
   void TearDown() override
   {
      if (sun)
         sun->deleteObject();
      block.reset();
      stopClientScene();
      tearDownWorld();
   }

   // One frame of the scene seen along +y from y = -20 (x to the right, z
   // up), into the target cleared to black.
   std::unique_ptr<GBitmap> draw()
   {
      LightManager& manager = *gClientSceneGraph->getLightManager();
      manager.registerLights(false);
      std::unique_ptr<GBitmap> picture = drawAlongY(target, kSunSide, kSunHalfView, 20.0f, 0.0f, [&] {
         LightManager::ObjectScope lighting(block.get());
         TSMesh::RenderObjectScope renderObject(block.get());
         mDevice->pushWorldMatrix();
         mDevice->multWorldMatrix(block->getRenderTransform());
         instance->setCurrentDetail(0, 1.0f);
         instance->animate();
         instance->render();
         mDevice->popWorldMatrix();
      });
      manager.unregisterAllLights();
      return picture;
   }
   // The pixel at the middle of a visible side (halfway up the cube).
   static ColorI middleOf(const GBitmap& picture, const SideView& side)
   {
      const U32 column = U32((side.screenX + kSunHalfView) / (2 * kSunHalfView) * kSunSide);
      return pixel(picture, column, kSunSide / 2);
   }
   // What the side shows: the grey x (the sun's colour x its share by the
   // side's normal + the ambient colour), channel by channel.
   ColorI expected(const SideView& side) const
   {
      const SceneLight& light = sun->getLight();
      const F32 share = std::max(0.0f, -mDot(light.direction, side.normal));
      auto channel = [&](F32 colour, F32 ambient) {
         return U8(std::lround(std::min(255.0f, kSunGrey * (colour * share + ambient))));
      };
      return ColorI(channel(light.color.red, light.ambient.red),
                    channel(light.color.green, light.ambient.green),
                    channel(light.color.blue, light.ambient.blue), 255);
   }
   void setColour(const char* field, const ColorF& colour)
   {
      char text[64];
      std::snprintf(text, sizeof(text), "%g %g %g 1", colour.red, colour.green, colour.blue);
      sun->setDataField(StringTable::insert(field), nullptr, text);
   }
   // The direction the light travels for which the left side takes
   // `leftShare` and the right side `rightShare` (negative: turned away),
   // the light coming from above.
   Point3F travelling(F32 leftShare, F32 rightShare) const
   {
      const F32 up = std::sqrt(1.0f - leftShare * leftShare - rightShare * rightShare);
      return -(sides[0].normal * leftShare + sides[1].normal * rightShare + Point3F(0, 0, up));
   }

   MatrixF turn;
   std::unique_ptr<ClientShapeObject> block; // the cube outside, turned about z
   ClientOnlySun* sun = nullptr;
   std::vector<SideView> sides;
};

// The sun's direction and colours pick out each side's shade.
TEST_F(SunLightGLTest, TheSunShadesEachSideByItsDirectionAndColours)
{
   ASSERT_EQ(2u, sides.size());
   struct Case
   {
      const char* what;
      F32 leftShare, rightShare;
      ColorF colour, ambient;
   };
   const Case cases[] = {
       {"a red sun on the left side, black ambient", 0.6f, -0.3f, ColorF(1, 0, 0, 1),
        ColorF(0, 0, 0, 1)},
       {"a red sun on the right side, black ambient", -0.4f, 0.8f, ColorF(1, 0, 0, 1),
        ColorF(0, 0, 0, 1)},
       {"a green sun on both sides, blue ambient", 0.5f, 0.3f, ColorF(0, 1, 0, 1),
        ColorF(0, 0, 0.5f, 1)},
   };
   for (const Case& c : cases)
   {
      sun->setDirection(travelling(c.leftShare, c.rightShare));
      setColour("color", c.colour);
      setColour("ambient", c.ambient);
      std::unique_ptr<GBitmap> picture = draw();
      for (const SideView& side : sides)
      {
         const ColorI seen = middleOf(*picture, side);
         EXPECT_TRUE(closeTo(expected(side), seen, 4))
             << c.what << ", side facing " << side.normal.x << " " << side.normal.y << ": saw "
             << seen << ", expected " << expected(side);
      }
   }
}
} // namespace
