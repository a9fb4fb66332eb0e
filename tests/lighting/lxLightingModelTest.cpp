// The lighting models: the registry and its script functions, find, the
// ranges, lightAt's special cases, and the falloff volumes against the
// double-precision reference of tests/fixtures/lighting/makeFalloff.py.
#include "lighting/lxLightingModel.h"
#include "../consoleTestSupport.h"
#include "../fileTestSupport.h"

#include <cctype>
#include <cmath>
#include <string>

namespace
{
using LightingModelTest = ConsoleSuite;

// The position in this array is the registry index: name i must belong to getAt(i). The expected
// ranges below and the volumes in the reference file follow the same order, and tests pick models
// by number (0 stock, 1 advanced, 4 near linear), so a reordered registry needs all of them
// changed together.
const char* const kNames[] = {
    "LX - Original Stock (Lighting Pack)", "LX - Original Advanced (Lighting Pack)",
    "LX - Inverse Square (Lighting Pack)", "LX - Inverse Square Fast Falloff (Lighting Pack)",
    "LX - Near Linear (Lighting Pack)",    "LX - Near Linear Fast Falloff (Lighting Pack)",
};

// Only type, radius and colour are set; the rest keeps SceneLight's defaults. A model bound with
// setupLight hands back this very address from getLight, so the light must stay alive until the
// model's reset.
SceneLight testPoint(F32 radius)
{
   SceneLight light;
   light.type = SceneLight::Point;
   light.radius = radius;
   light.color = ColorF(1, 1, 1, 1);
   return light;
}

TEST_F(LightingModelTest, SixModelsInRegistryOrderNamedForScripts)
{
   ASSERT_EQ(6u, lxLightingModel::getCount());
   EXPECT_EQ("6", callScript({"lxLightingModelCount"}));
   for (U32 i = 0; i < 6; ++i)
   {
      EXPECT_STREQ(kNames[i], lxLightingModel::getAt(i)->getName());
      const std::string index = std::to_string(i);
      EXPECT_EQ(kNames[i], callScript({"lxLightingModelName", index.c_str()}));
   }
   // 6 is one past the last index and -1 lies below the first; both give an empty string.
   EXPECT_EQ("", callScript({"lxLightingModelName", "6"}));
   EXPECT_EQ("", callScript({"lxLightingModelName", "-1"}));
   // Not a number: read as 0.
   EXPECT_EQ(kNames[0], callScript({"lxLightingModelName", "abc"}));
}

TEST_F(LightingModelTest, FindIsExactWithTheStockModelForEverythingElse)
{
   // Addresses are compared, not names: find returns the registered object itself, so a light set
   // up through one is seen through the other.
   EXPECT_EQ(lxLightingModel::getAt(1), &lxLightingModel::find(kNames[1]));
   EXPECT_EQ(lxLightingModel::getAt(5), &lxLightingModel::find(kNames[5]));
   std::string lower = kNames[1];
   for (char& c : lower)
      c = char(std::tolower(c));
   // The cast gives the null the same type as the other entries; a bare nullptr would stop the
   // list's element type from being deduced.
   for (const char* name : {lower.c_str(), "", "Near Linear", static_cast<const char*>(nullptr)})
      EXPECT_EQ(&lxLightingModel::getDefault(), &lxLightingModel::find(name))
          << (name ? name : "null");
   EXPECT_STREQ(kNames[0], lxLightingModel::getDefault().getName());
}

TEST_F(LightingModelTest, RangesAtRadiusTen)
{
   // Where the attenuation falls to 1/10 (and to 1/255 without the low threshold).
   const double low[] = {std::sqrt(1000.0), 10, 30, std::sqrt(90.0), 90, 9};
   // The figures fit these attenuations at radius 10, in order: 100/d², cut off at the radius,
   // 1/(1 + d²/100), 1/(1 + d²/10), 1/(1 + d/10) and 1/(1 + d). Near linear, for example, reaches
   // 1/10 at d = 90 and 1/255 near d = 2540. The second model gives 10 under both thresholds.
   const double high[] = {std::sqrt(25500.447), 10,        std::sqrt(25400.447),
                          std::sqrt(2540.0447), 2540.0447, 254.00447};
   SceneLight light = testPoint(10);
   for (U32 i = 0; i < 6; ++i)
   {
      lxLightingModel* model = lxLightingModel::getAt(i);
      model->setupLight(&light);
      EXPECT_NEAR(low[i], model->getMaxRadius(true, false), 1e-3 * low[i]) << kNames[i];
      EXPECT_NEAR(high[i], model->getMaxRadius(false, false), 1e-3 * high[i]) << kNames[i];
      model->reset();
      EXPECT_FALSE(model->isLightSet());
      EXPECT_EQ(nullptr, model->getLight());
   }
   // The advanced model forced through its constants (6 / r linear).
   lxLightingModel* advanced = lxLightingModel::getAt(1);
   advanced->setupLight(&light);
   // With 0.6 as the linear factor, 1/(0.6 d) = 1/10 gives d = 16.67, beyond the radius of 10 that
   // the unforced call returns.
   EXPECT_NEAR(10.0 / 0.6, advanced->getMaxRadius(true, true), 1e-3);
   // Directional lights reach everywhere.
   light.type = SceneLight::Vector;
   EXPECT_FLOAT_EQ(1000000.0f, lxLightingModel::getDefault().getMaxRadius(true, false));
   advanced->reset();
}

TEST_F(LightingModelTest, AStockLightWithoutRadiusLightsNothingButScoresAMillion)
{
   SceneLight light = testPoint(0);
   light.position = Point3F(1, 2, 3);
   lxLightingModel& stock = lxLightingModel::getDefault();
   stock.setupLight(&light);
   stock.prepare();
   // Starting from 0.25 rather than zero tells "left untouched" apart from "overwritten with
   // black".
   ColorF diffuse(0.25f, 0.25f, 0.25f, 0.25f), ambient = diffuse;
   Point3F vector(9, 9, 9);
   stock.lightAt(light.position, Point3F(0, 0, 1), diffuse, ambient, vector);
   EXPECT_EQ(ColorF(0.25f, 0.25f, 0.25f, 0.25f), diffuse);
   EXPECT_EQ(ColorF(0.25f, 0.25f, 0.25f, 0.25f), ambient);
   EXPECT_FLOAT_EQ(1000000.0f, stock.getScoreAttenuation(&light, SphereF(light.position, 1)));
   EXPECT_FALSE(stock.canReach(Box3F(5, 5, 5, 6, 6, 6)));
   EXPECT_FLOAT_EQ(0.0f, stock.getMaxRadius(true, false));
   stock.reset();
   // The variants keep their constant 1: lit at every distance.
   lxLightingModel* nearLinear = lxLightingModel::getAt(4);
   nearLinear->setupLight(&light);
   EXPECT_FLOAT_EQ(1000000.0f, nearLinear->getMaxRadius(true, false));
   EXPECT_TRUE(nearLinear->canReach(Box3F(500, 5, 5, 600, 6, 6)));
   nearLinear->reset();
}

TEST_F(LightingModelTest, LightAtFollowsNormalsSidesAndCones)
{
   lxLightingModel& stock = lxLightingModel::getDefault();
   SceneLight light = testPoint(10);
   light.position = Point3F(0, 0, 10);
   stock.setupLight(&light);
   stock.prepare();
   // Straight above at the radius: attenuation 1, the whole colour.
   ColorF diffuse(0, 0, 0, 0), ambient(0, 0, 0, 0);
   Point3F vector;
   // The vector comes back as a unit vector from the surface towards the light, here straight up.
   stock.lightAt(Point3F(0, 0, 0), Point3F(0, 0, 1), diffuse, ambient, vector);
   EXPECT_NEAR(1.0f, diffuse.red, 1e-5f);
   EXPECT_NEAR(1.0f, vector.z, 1e-6f);
   // A surface tilted 60 degrees: half.
   diffuse = ColorF(0, 0, 0, 0);
   // The normal has unit length (0.75 + 0.25 = 1) and its dot product with the upward light vector
   // is 0.5.
   stock.lightAt(Point3F(0, 0, 0), Point3F(0, std::sqrt(3.0f) / 2, 0.5f), diffuse, ambient, vector);
   EXPECT_NEAR(0.5f, diffuse.red, 1e-5f);

   // Facing away with double-sided ambient: only the ambient share.
   light.localAmbientAmount = 0.25f;
   // Both ambient fields change after setupLight and prepare, which are not repeated: the ambient
   // expected below depends on lightAt reading them from the bound light.
   light.doubleSidedAmbient = true;
   diffuse = ambient = ColorF(0, 0, 0, 0);
   stock.lightAt(Point3F(0, 0, 0), Point3F(0, 0, -1), diffuse, ambient, vector);
   EXPECT_EQ(0.0f, diffuse.red);
   EXPECT_NEAR(0.25f, ambient.red, 1e-5f);
   stock.reset();

   // The cone: only static spots (type 5) use it. The light looks down -z.
   SceneLight spot = testPoint(10);
   spot.position = Point3F(0, 0, 10);
   spot.direction = Point3F(0, 0, 1); // the opposite of where the cone opens
   // The angle spans the whole cone: 60 means 30 degrees to each side of the axis, so a point at
   // 45 degrees falls outside.
   spot.spotAngle = 60;
   const Point3F aside(10, 0, 0); // 45 degrees off the axis: outside the cone
   for (S32 type : {S32(SceneLight::Spot), S32(SceneLight::SGStaticSpot)})
   {
      spot.type = type;
      stock.setupLight(&spot);
      stock.prepare();
      diffuse = ColorF(0, 0, 0, 0);
      stock.lightAt(aside, Point3F(0, 0, 1), diffuse, ambient, vector);
      EXPECT_EQ(type == SceneLight::Spot, diffuse.red > 0.0f) << "type " << type;
      stock.reset();
   }
}

TEST_F(LightingModelTest, FalloffVolumesMatchTheReference)
{
   const std::vector<U8> reference =
       readFileBytes(std::string(THAUM_FIXTURES) + "/lighting/falloffVolumes.bin");
   // Must stop the test on a mismatch, because the loops below index the file by this size without
   // further checks.
   ASSERT_EQ(6u * 2 * lxLightingModel::VolumeBytes, reference.size());
   for (U32 m = 0; m < 6; ++m)
   {
      lxLightingModel* model = lxLightingModel::getAt(m);
      // A bound light survives the build.
      SceneLight bound = testPoint(3);
      model->setupLight(&bound);
      // Both addresses are kept and read later, so building the spot volume must not move or
      // overwrite the point volume.
      const lxLightingModel::Volume* volumes[2] = {&model->getPointFalloffBytes(),
                                                   &model->getSpotFalloffBytes()};
      EXPECT_EQ(&bound, model->getLight()) << kNames[m];
      for (U32 v = 0; v < 2; ++v)
      {
         // Each model has its point volume followed by its spot volume: model 2's spot volume is
         // number 2 * 2 + 1 = 5, counted from 0.
         const U8* want = reference.data() + (m * 2 + v) * lxLightingModel::VolumeBytes;
         U32 lit = 0, off = 0;
         for (U32 i = 0; i < lxLightingModel::VolumeBytes; ++i)
         {
            lit += (*volumes[v])[i] != 0;
            // One step of difference per byte is allowed, since the reference was computed in
            // double precision and may round the other way.
            if (std::abs(int((*volumes[v])[i]) - int(want[i])) > 1)
               ++off;
         }
         EXPECT_EQ(0u, off) << kNames[m] << (v ? " spot" : " point");
         // Guards against an empty match: an all-black volume would agree with an all-black
         // reference.
         EXPECT_GT(lit, 100u) << kNames[m] << (v ? " spot" : " point");
      }
      model->reset();
   }
}
} // namespace
