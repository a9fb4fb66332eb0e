// A grey sphere (radius 4, tests/fixtures/lighting/makeLitSphere.py) lit by
// a red point light of the stock model on the OpenGL device (Mesa's llvmpipe
// headless), drawn through the render bins. The base pass leaves the grey
// texture black (the sun and its ambient are black); the light's pass adds
// grey x its share, its falloff volume sampled per pixel. What it adds to
// the red, read back at surface points, must follow within 10 percent the
// ratios of the light's share there that the fixture script computed from
// the stock model's formulas.
#include "../shapes/shapeGLSupport.h"

#include "lighting/lightManager.h"
#include "shapes/tsMesh.h"

#include <fstream>
#include <vector>

namespace
{
const std::string kFixtures = std::string(THAUM_FIXTURES) + "/lighting/";
constexpr U32 Side = 128;
constexpr F32 HalfView = 5.0f;

struct Probe
{
   Point3F point;
   F32 share; // of the light, by the fixture's lightAt
};

class DynamicLightGLTest : public ShapeGLWorld
{
protected:
   void SetUp() override
   {
      setUpShape(kFixtures, {"sphere24.dts", "grey.png"}, "sphere24.dts", Side);
      ASSERT_TRUE(shape);
      startClientScene();
      // The sphere in the client scene.
      ball = std::make_unique<ClientShapeObject>(Box3F(-4, -4, -4, 4, 4, 4), MatrixF());
      ball->addToScene();
      readProbes();
   }
   void TearDown() override
   {
      ball.reset();
      stopClientScene();
      tearDownWorld();
   }

   void readProbes()
   {
      std::ifstream in(kFixtures + "litSphere.txt");
      ASSERT_TRUE(in);
      in >> light.position.x >> light.position.y >> light.position.z >> light.radius;
      Probe probe;
      while (in >> probe.point.x >> probe.point.y >> probe.point.z >> probe.share)
         probes.push_back(probe);
      ASSERT_GE(probes.size(), 3u);
      light.type = SceneLight::Point;
      light.color = ColorF(1, 0, 0, 1);
      light.useNormals = false;
      sun.type = SceneLight::Vector;
      sun.direction = Point3F(0, 0, -1);
      sun.color = sun.ambient = ColorF(0, 0, 0, 1);
   }

   // Draws the sphere with the registered lights, seen along +y from
   // y = -20 (x to the right, z up), into the target cleared to black.
   std::unique_ptr<GBitmap> draw(const std::vector<SceneLight*>& lights)
   {
      LightManager& manager = *gClientSceneGraph->getLightManager();
      manager.unregisterAllLights();
      for (SceneLight* each : lights)
         manager.registerLight(each, nullptr, true);
      return drawAlongY(target, Side, HalfView, 20.0f, 0.0f, [&] {
         LightManager::ObjectScope lighting(ball.get());
         TSMesh::RenderObjectScope renderObject(ball.get());
         instance->setCurrentDetail(0, 1.0f);
         instance->animate();
         instance->render();
      });
   }
   // The pixel showing surface point p (its x and z; y down in the picture).
   static ColorI at(const GBitmap& picture, const Point3F& p)
   {
      const U32 column = U32((p.x + HalfView) / (2 * HalfView) * Side);
      const U32 row = U32((HalfView - p.z) / (2 * HalfView) * Side);
      return pixel(picture, column, row);
   }

   std::unique_ptr<ClientShapeObject> ball;
   SceneLight light, sun;
   std::vector<Probe> probes;
};

constexpr int kGrey = 96; // the texture's grey

// What the light added to the red at a pixel (green and blue keep the base).
int addedRed(const ColorI& c)
{
   return int(c.red) - int(c.green);
}

TEST_F(DynamicLightGLTest, TheRedFollowsThePointLightsFalloff)
{
   // Without the point light the black sun leaves the sphere black.
   std::unique_ptr<GBitmap> dark = draw({&sun});
   for (const Probe& probe : probes)
   {
      const ColorI seen = at(*dark, probe.point);
      EXPECT_TRUE(closeTo(ColorI(0, 0, 0, 255), seen, 2)) << probe.point.x << " " << probe.point.z;
   }

   std::unique_ptr<GBitmap> lit = draw({&sun, &light});
   const ColorI first = at(*lit, probes[0].point);
   ASSERT_GT(addedRed(first), 30) << "the light's pass did not add its colour";
   for (const Probe& probe : probes)
   {
      const ColorI seen = at(*lit, probe.point);
      EXPECT_NEAR(seen.green, 0, 2);
      EXPECT_NEAR(seen.blue, 0, 2);
      const double measured = double(addedRed(seen)) / addedRed(first);
      const double expected = probe.share / probes[0].share;
      EXPECT_NEAR(measured, expected, 0.1 * expected)
          << "at " << probe.point.x << " " << probe.point.y << " " << probe.point.z << ": adds "
          << addedRed(seen) << " to the red, " << addedRed(first) << " at the nearest point";
   }
   // The nearest point gets grey x the light's share there.
   EXPECT_NEAR(addedRed(first), kGrey * probes[0].share, 0.1 * kGrey * probes[0].share);
}

// A pair of point lights draws in one pass of the dual variant or in two
// single passes; either way both add their share.
TEST_F(DynamicLightGLTest, TwoLightsAddUp)
{
   SceneLight second = light;
   second.color = ColorF(0, 0, 1, 1);
   const double share = kGrey * probes[0].share;
   for (bool dual : {true, false})
   {
      LightManager::prefs().useDynamicLightingDualOptimization = dual;
      std::unique_ptr<GBitmap> both = draw({&sun, &light, &second});
      const ColorI seen = at(*both, probes[0].point);
      EXPECT_NEAR(int(seen.red) - int(seen.green), share, 0.1 * share) << dual;
      EXPECT_NEAR(int(seen.blue) - int(seen.green), share, 0.1 * share) << dual;
      EXPECT_NEAR(seen.green, 0, 2) << dual;
   }
}
} // namespace

namespace
{
// A spot light lights what its cone opens toward (against its direction)
// and nothing behind it.
TEST_F(DynamicLightGLTest, ASpotLightsOnlyWhereItsConeOpens)
{
   SceneLight spot = light;
   spot.type = SceneLight::Spot;
   spot.spotAngle = 90.0f;
   const double share = kGrey * probes[0].share;
   spot.direction = Point3F(0, -1, 0); // opens toward +y: the sphere
   std::unique_ptr<GBitmap> toward = draw({&sun, &spot});
   EXPECT_GT(addedRed(at(*toward, probes[0].point)), 0.5 * share);
   spot.direction = Point3F(0, 1, 0); // opens away from it
   std::unique_ptr<GBitmap> away = draw({&sun, &spot});
   EXPECT_LT(addedRed(at(*away, probes[0].point)), 4);
   spot.direction = Point3F(1, 0, 0); // sideways: the sphere's edge at most
   std::unique_ptr<GBitmap> sideways = draw({&sun, &spot});
   EXPECT_LT(addedRed(at(*sideways, probes[0].point)), 0.25 * share);
}
} // namespace
