// The light manager: the scoring table, the best-light selection with its
// limits and zone filter, the made-up ambient light, light passes, the
// relight filter, the statistics' lines and the preferences' variables.
#include "lightingTestSupport.h"

#include "console/console.h"
#include "console/simObjects/simSet.h"

#include <cmath>
#include <string>

namespace
{
using LightManagerTest = LightingWorld;

// Checks light selection by registering lights with the scene graph's manager, running a setup
// call for an object, box or terrain square, and reading back the ranked list and the score
// written into the SceneLight itself. The lists hold pointers, so a light must outlive its
// registration and identity can be compared directly. The zone filter, the made-up ambient light
// and the published properties are static, and describe the latest setup call. Con::evaluate
// changes the same preferences that the fixture resets around a test. The remaining tests call
// pass building, the relight filter and the statistics directly, without a selection.
const ColorF kWhite(1, 1, 1, 1);

// Copies the pointers, not the lights, so a comparison with the result checks both which lights
// were chosen and their rank order.
std::vector<SceneLight*> list(const LightManager::LightList& lights)
{
   return std::vector<SceneLight*>(lights.begin(), lights.end());
}

// value x weight x 1024 toward zero, as the scores are defined.
S32 expectedScore(double value, int weight)
{
   // The product stays in double until the end, so the fraction is dropped once: 0.9999 x 4 x 1024
   // = 4095.59 gives 4095. For the non-negative values used here, floor and rounding toward zero
   // agree.
   return S32(std::floor(value * weight * 1024.0));
}

// The score one light gets against a box (the best-light rules, all lights
// in the frame's list).
S32 scoreAgainst(LightManager& manager, SceneLight& light, const Box3F& box)
{
   // Emptying the list first means that the light competes with nothing left from an earlier row,
   // and registering it as global (null owner, true) keeps zones out of the result.
   manager.unregisterAllLights();
   manager.registerLight(&light, nullptr, true);
   manager.findBestLights(box, 10, false);
   // The selection writes the score into the light it was given, which is why the light comes in
   // by non-const reference. A rejected light reads 0 here.
   return light.score;
}

// The second argument is half the edge length, so the box's centre is exactly the given point. The
// scoring rows rely on this, because their distances are counted from centre to centre.
Box3F boxAround(const Point3F& centre, F32 half)
{
   return Box3F(centre - Point3F(half, half, half), centre + Point3F(half, half, half));
}

// Weights seen in the rows: 1 for a plain point light, 4 for a static point, 6 for a light
// assigned to the object and for directional and ambient lights. The last two also use a fixed
// value of 100000, so distance has no effect on them.
TEST_F(LightManagerTest, ScoresFollowTheValueTimesTheWeight)
{
   // White counts as 0.9999, not 1, because each channel is weighted by 0.3333. At weight 1 that
   // gives 1023 rather than 1024, and at weight 6 it gives 6143 rather than 6144.
   const double brightness = 0.3333 * 3;
   struct Row
   {
      const char* what;
      SceneLight light;
      Box3F box;
      S32 score;
   };
   SceneLight directional;
   directional.type = SceneLight::Vector;
   SceneLight ambient;
   ambient.type = SceneLight::Ambient;
   SceneLight assigned = pointLight(Point3F(0, 0, 0), 10, kWhite);
   assigned.assignedToObject = true;
   // Black on purpose: a particle system's light is scored with the fixed value 0.5, giving 512,
   // whereas the plain black light in the last row scores 0.
   SceneLight particle = pointLight(Point3F(0, 0, 0), 10, ColorF(0, 0, 0, 1));
   particle.assignedToParticleSystem = true;
   // The distance of 10 equals the lights' radius, where the stock attenuation is 1, so the
   // expected scores show brightness and weight alone.
   const Box3F tenAway = boxAround(Point3F(10, 0, 0), 0.5f);
   const std::vector<Row> rows = {
       {"directional, near", directional, boxAround(Point3F(1, 2, 3), 1), 100000 * 6 * 1024},
       {"directional, far", directional, boxAround(Point3F(-5000, 900, 40), 20), 100000 * 6 * 1024},
       {"ambient", ambient, tenAway, 100000 * 6 * 1024},
       {"point at its radius", pointLight(Point3F(0, 0, 0), 10, kWhite), tenAway,
        expectedScore(brightness, 1)},
       {"static point", pointLight(Point3F(0, 0, 0), 10, kWhite, SceneLight::SGStaticPoint),
        tenAway, expectedScore(brightness, 4)},
       {"of the object's light group", assigned, tenAway, expectedScore(brightness, 6)},
       {"from a particle system", particle, tenAway, expectedScore(0.5, 1)},
       // 1 / 400 of a white light: below one step of a byte.
       {"too far", pointLight(Point3F(200, 0, 0), 10, kWhite), boxAround(Point3F(0, 0, 0), 0.5f),
        0},
       {"black", pointLight(Point3F(0, 0, 0), 10, ColorF(0, 0, 0, 1)), tenAway, 0},
   };
   for (const Row& row : rows)
   {
      // A copy is needed because scoring writes to the light, while the rows are const.
      SceneLight light = row.light;
      EXPECT_EQ(row.score, scoreAgainst(manager(), light, row.box)) << row.what;
   }
}

// Without the clamp, 4,096,000,000 would not fit an S32 and could wrap to a negative score,
// dropping the strongest light. The sun's 614,400,000 fits, so it has to come second.
TEST_F(LightManagerTest, APointLightOnTheObjectClampsToTheLargestScoreAndRanksFirst)
{
   // The stock model's attenuation at distance 0 is a million: x 4 x 1024
   // is past the signed 32-bit range.
   SceneLight onTop = pointLight(Point3F(5, 5, 5), 10, kWhite, SceneLight::SGStaticPoint);
   SceneLight sun;
   sun.type = SceneLight::Vector;
   manager().registerLight(&sun, nullptr, true);
   manager().registerLight(&onTop, nullptr, true);
   manager().findBestLights(boxAround(Point3F(5, 5, 5), 1), 10, false);
   ASSERT_EQ(2u, manager().getBestLights().size());
   EXPECT_EQ(&onTop, manager().getBestLights()[0]);
   EXPECT_EQ(LightManager::MaxScore, onTop.score);
   EXPECT_EQ(&sun, manager().getBestLights()[1]);
}

// Ranking and the base pass are separate choices: the list is ordered by score, but
// copyRenderLights looks past point lights for a directional or ambient one.
TEST_F(LightManagerTest, TheBasePassTakesTheBestDirectionalLightEvenBehindAPointLight)
{
   LitBox* box = placeBox(Point3F(5, 5, 5));
   box->hasAmbient = true;
   box->ambient = ColorF(0.4f, 0.4f, 0.4f, 1);
   // Only the light map option is on, so the made-up light is of the Ambient type with half the
   // reported colour: 0.4 becomes the 0.2 expected below.
   box->setOptions(false, false, true, false, ColorF(0, 0, 0, 1));
   // A point light on the object outranks the made-up ambient light.
   SceneLight onTop = pointLight(Point3F(5, 5, 5), 10, kWhite, SceneLight::SGStaticPoint);
   manager().registerLight(&onTop, nullptr, true);
   manager().setupLights(box);
   ASSERT_EQ(2u, manager().getBestLights().size());
   EXPECT_EQ(&onTop, manager().getBestLights()[0]);
   SceneLight first, second;
   ASSERT_TRUE(manager().copyRenderLights(first, second));
   EXPECT_EQ(SceneLight::Ambient, first.type);
   EXPECT_FLOAT_EQ(0.2f, first.color.red);
   // The second light comes back with a zero colour when there is nothing to put in it, so a
   // caller can add its contribution without a special case.
   EXPECT_EQ(ColorF(0, 0, 0, 0), second.color);
   // Only point lights: nothing for the base pass.
   box->hasAmbient = false;
   // With no ambient colour reported, no made-up light joins the list. The point light remains
   // selected, yet the copy reports failure because a point light does not qualify.
   manager().setupLights(box);
   ASSERT_EQ(1u, manager().getBestLights().size());
   EXPECT_FALSE(manager().copyRenderLights(first, second));
}

// The cull has a small tolerance: a box 0.006 below the plane is rejected, while one 0.004 below
// is still scored although it lies wholly behind.
TEST_F(LightManagerTest, SpotLightsSkipBoxesWhollyBehindTheirPlane)
{
   SceneLight spot = pointLight(Point3F(0, 0, 0), 10, kWhite, SceneLight::SGStaticSpot);
   // The plane is z = 0 with its normal up, so a box's signed distance is simply its z, and its
   // top is the corner that decides.
   spot.spotPlane = PlaneF(0, 0, 1, 0);
   struct Row
   {
      F32 top;
      bool scored;
   };
   // Boxes one unit deep whose top lies at top below the plane.
   for (const Row& row : {Row{-1.0f, false}, Row{-0.006f, false}, Row{-0.004f, true},
                          Row{0.0f, true}, Row{0.5f, true}})
   {
      const Box3F box(-1, -1, row.top - 1, 1, 1, row.top);
      EXPECT_EQ(row.scored, scoreAgainst(manager(), spot, box) > 0) << "top " << row.top;
   }
   // A type 1 spot is culled the same way.
   spot.type = SceneLight::Spot;
   // This box's top is 2 below the plane, well past the tolerance, so the zero comes from the
   // plane test and not from a borderline value.
   EXPECT_EQ(0, scoreAgainst(manager(), spot, Box3F(-1, -1, -3, 1, 1, -2)));
}

// Terrain and box setups score by 1 - distance / reach instead of by attenuation. The reach is the
// box's half diagonal plus the model's range, here 1.732 + 31.623 = 33.355.
TEST_F(LightManagerTest, RangeModeRanksByDistanceAgainstTheModelsReach)
{
   // Stock model, radius 10: its range at the low threshold is sqrt(1000).
   SceneLight light = pointLight(Point3F(20, 0, 0), 10, kWhite);
   manager().registerLight(&light, nullptr, true);
   manager().setupTerrainLights(nullptr, Point3F(0, 0, 0), 1.0f, 8);
   ASSERT_EQ(1u, manager().getBestLights().size());
   const double reach = std::sqrt(3.0) + std::sqrt(1000.0);
   // At distance 20 the score is (1 - 0.59961) x 1024 = 409.996, so the expected value is 409.
   // That lies so close to the next integer that single-precision arithmetic may give 410, hence
   // the tolerance of one.
   EXPECT_NEAR(expectedScore(1.0 - 20.0 / reach, 1), light.score, 1);

   // Beyond the reach the light is dropped.
   light.position = Point3F(40, 0, 0);
   // The box has a half size of 1, so its half diagonal is again sqrt(3) and the reach is
   // unchanged. A distance of 40 exceeds 33.355 and would make the score negative.
   manager().setupBoxLights(nullptr, boxAround(Point3F(0, 0, 0), 1), 8);
   EXPECT_TRUE(manager().getBestLights().empty());
}

// With radius 10 the attenuations at distances 2, 6 and 9 are 25, 2.78 and 1.23. At 300 it is
// about 0.001, which scores zero, so that light is registered but not selected.
TEST_F(LightManagerTest, SelectionKeepsTheBestPositiveScoresUpToTheLimit)
{
   LitBox* box = placeBox(Point3F(0, 0, 0));
   // No lights and no ambient colour: nothing.
   manager().setupLights(box);
   EXPECT_TRUE(manager().getBestLights().empty());

   SceneLight near = pointLight(Point3F(2, 0, 0), 10, kWhite);
   SceneLight middle = pointLight(Point3F(6, 0, 0), 10, kWhite);
   SceneLight far = pointLight(Point3F(9, 0, 0), 10, kWhite);
   SceneLight dark = pointLight(Point3F(300, 0, 0), 10, kWhite);
   // The order is deliberately not the order of rank, so the sorted result can only come from the
   // scores.
   for (SceneLight* light : {&far, &dark, &near, &middle, &near})
      manager().registerLight(light, nullptr, true);
   // near was registered twice: listed and scored once.
   LightManager::LightList all;
   manager().getAllLights(all);
   EXPECT_EQ(4u, all.size());

   manager().setupLights(box);
   EXPECT_EQ((std::vector<SceneLight*>{&near, &middle, &far}), list(manager().getBestLights()));

   // The preference is read at each selection, so the next setupLights obeys it without the lights
   // being registered again. The weakest of the three is the one to go.
   Con::evaluate("$pref::LightManager::lxMaxBestLights = 2;");
   EXPECT_EQ(2, LightManager::prefs().maxBestLights);
   manager().setupLights(box);
   EXPECT_EQ((std::vector<SceneLight*>{&near, &middle}), list(manager().getBestLights()));

   // Zero means no lights at all, not an unlimited number.
   Con::evaluate("$pref::LightManager::lxMaxBestLights = 0;");
   manager().setupLights(box);
   EXPECT_TRUE(manager().getBestLights().empty());

   // setupLights leaves its object's zone filter in force; clearing the best lights also ends the
   // filter, so later work is not restricted to that object's zones.
   manager().clearBestLights();
   EXPECT_FALSE(LightManager::isZoneFilterActive());
}

// The restricted lights are bright enough to score across the gap: at about 100 units the
// attenuation is still 0.01, and at 50 units 0.04. Their absence from a list is therefore due to
// the zone filter and not to distance.
TEST_F(LightManagerTest, ZoneRestrictedLightsReachOnlyObjectsInTheirZones)
{
   Room* room = placeRoom(Point3F(100, 0, 0), 10);
   LitBox* inside = placeBox(Point3F(100, 0, 0));
   LitBox* outside = placeBox(Point3F(0, 0, 0));
   LitBox* nowhere = keep(new LitBox(Point3F(50, 0, 0))); // in no scene: no zone

   SceneLight roomLight = pointLight(Point3F(100, 2, 0), 10, kWhite);
   // The flag makes the light subject to the filter. Zones alone would not restrict it, which is
   // why the light without the flag survives for an object in no zone.
   roomLight.diffuseRestrictZone = true;
   SceneLight outdoorLight = pointLight(Point3F(0, 2, 0), 10, kWhite);
   outdoorLight.diffuseRestrictZone = true;
   // Its radius of 1 gives an attenuation of about 1 / 2504 at either placed box, too weak to
   // score, so it drops out there by distance. It reaches just the box at 50.
   SceneLight free = pointLight(Point3F(50, 2, 0), 1, kWhite);
   // The owners' zones become the lights' zones.
   manager().registerLight(&roomLight, inside, false);
   // Passing an owner with false takes the zones from that owner, so both boxes must already be in
   // the scene when their lights are registered.
   manager().registerLight(&outdoorLight, outside, false);
   manager().registerLight(&free, nullptr, true);
   EXPECT_TRUE(roomLight.isInZone(room->zone()));
   EXPECT_TRUE(outdoorLight.isInZone(0));

   manager().setupLights(inside);
   EXPECT_EQ((std::vector<SceneLight*>{&roomLight}), list(manager().getBestLights()));
   manager().setupLights(outside);
   EXPECT_EQ((std::vector<SceneLight*>{&outdoorLight}), list(manager().getBestLights()));
   // First filter zone -2: every restricted light is lost, the free one kept.
   manager().setupLights(nowhere);
   EXPECT_EQ(-2, LightManager::getZoneFilterZone(0));
   EXPECT_EQ((std::vector<SceneLight*>{&free}), list(manager().getBestLights()));
}

// The lighting override is decided first, then custom ambient, then the sun and light map options.
// Being inside a room replaces the sun's direction with straight down, and under the override it
// also replaces the sun's colours.
TEST_F(LightManagerTest, TheMadeUpAmbientLightFollowsTheObjectsOptions)
{
   // The room has to exist so that a box at x = 100 lies in a zone other than 0 and counts as
   // inside. The variable itself is not needed.
   Room* room = placeRoom(Point3F(100, 0, 0), 10);
   (void)room;
   SceneLight sun;
   sun.type = SceneLight::Vector;
   sun.direction = Point3F(0, 0.6f, -0.8f);
   sun.color = ColorF(0.6f, 0.5f, 0.4f, 1);
   sun.ambient = ColorF(0.2f, 0.2f, 0.2f, 1);
   sun.castsShadows = false;
   const ColorF reported(0.4f, 0.4f, 0.4f, 1);
   const ColorF custom(0.8f, 0.4f, 0, 1);
   const Point3F down(0, 0, -1);
   struct Row
   {
      const char* what;
      bool inside, override, receiveSun, receiveLM, customAmbient;
      S32 type;
      Point3F direction;
      ColorF colour, ambient;
   };
   // Shares of the source colour, alpha included: the surroundings count half for light map only
   // (0.4 to 0.2) and 0.8 with the sun (0.4 to 0.32). A custom colour is split into a quarter as
   // colour and three quarters as ambient (0.8 to 0.2 and 0.6).
   const std::vector<Row> rows = {
       {"override outside: the sun", false, true, false, false, false, SceneLight::Vector,
        sun.direction, sun.color, sun.ambient},
       {"override inside: half the surroundings", true, true, false, false, false,
        SceneLight::Ambient, down, ColorF(0.2f, 0.2f, 0.2f, 0.5f), ColorF(0.2f, 0.2f, 0.2f, 0.5f)},
       {"custom ambient", false, false, true, true, true, SceneLight::Ambient, down,
        ColorF(0.2f, 0.1f, 0, 0.25f), ColorF(0.6f, 0.3f, 0, 0.75f)},
       {"sun and light map outside", false, false, true, true, false, SceneLight::Vector,
        sun.direction, ColorF(0.32f, 0.32f, 0.32f, 0.8f), sun.ambient},
       {"sun without light map inside", true, false, true, false, false, SceneLight::Vector, down,
        sun.color, sun.ambient},
       {"light map only", false, false, false, true, false, SceneLight::Ambient, down,
        ColorF(0.2f, 0.2f, 0.2f, 0.5f), ColorF(0.2f, 0.2f, 0.2f, 0.5f)},
       {"nothing", false, false, false, false, false, SceneLight::Ambient, down, ColorF(0, 0, 0, 0),
        ColorF(0, 0, 0, 0)},
   };
   for (const Row& row : rows)
   {
      LitBox* box = placeBox(Point3F(row.inside ? 100.0f : 0.0f, 0, 0));
      box->hasAmbient = true;
      box->ambient = reported;
      box->setOptions(row.override, row.receiveSun, row.receiveLM, row.customAmbient, custom);
      // The sun is handed over separately and not registered, so the made-up light is the single
      // entry in the list, even in the last row, where it is black.
      manager().unregisterAllLights();
      manager().setSunLight(&sun);
      manager().setupLights(box);
      ASSERT_EQ(1u, manager().getBestLights().size()) << row.what;
      const SceneLight& made = *manager().getBestLights()[0];
      EXPECT_EQ(&LightManager::getMadeUpAmbientLight(), &made) << row.what;
      EXPECT_EQ(row.type, made.type) << row.what;
      EXPECT_NEAR(row.direction.z, made.direction.z, 1e-6f) << row.what;
      EXPECT_NEAR(row.direction.y, made.direction.y, 1e-6f) << row.what;
      // The light is placed 10000 units back along its direction: z is 10000 for straight down and
      // 8000 for the sun's -0.8. The tolerance is wider because the numbers are large.
      EXPECT_NEAR(row.direction.z * -10000.0f, made.position.z, 1e-2f) << row.what;
      for (U32 c = 0; c < 4; ++c)
      {
         EXPECT_NEAR((&row.colour.red)[c], (&made.color.red)[c], 1e-6f)
             << row.what << " colour " << c;
         EXPECT_NEAR((&row.ambient.red)[c], (&made.ambient.red)[c], 1e-6f)
             << row.what << " ambient " << c;
      }
      EXPECT_FALSE(made.castsShadows) << row.what;
   }
}

// The override makes the light a copy of the sun, so the sums are 0.7 + 0.5 = 1.2, clamped to 1,
// then 0.9 and 0.8. The box's own ambient colour is black and plays no part.
TEST_F(LightManagerTest, AdaptiveSelfIlluminationPublishesTheMadeUpLightsSum)
{
   SceneLight sun;
   sun.type = SceneLight::Vector;
   sun.color = ColorF(0.7f, 0.7f, 0.7f, 1);
   sun.ambient = ColorF(0.5f, 0.2f, 0.1f, 1);
   LitBox* box = placeBox(Point3F(0, 0, 0));
   box->hasAmbient = true;
   box->setOptions(true, true, true, false, ColorF(0, 0, 0, 1));
   box->setAdaptiveSelfIllumination(true);
   manager().setSunLight(&sun);
   manager().setupLights(box);
   const LightManager::LightingProperties& properties = LightManager::getProperties();
   EXPECT_TRUE(properties.collectSelfIllumination);
   // Colour + ambient, each channel clamped to 1.
   EXPECT_FLOAT_EQ(1.0f, properties.selfIlluminationColor.red);
   EXPECT_FLOAT_EQ(0.9f, properties.selfIlluminationColor.green);
   EXPECT_FLOAT_EQ(0.8f, properties.selfIlluminationColor.blue);
   EXPECT_TRUE(LightColors::isSelfIlluminationOverridden());

   box->setAdaptiveSelfIllumination(false);
   // The published override lasts until another setup withdraws it, so an object without the
   // option must not inherit the colour of the one before.
   manager().setupLights(box);
   EXPECT_FALSE(LightColors::isSelfIlluminationOverridden());
}

// Five lights fit in three passes: the directional light alone and first, then the full-featured
// light with one simpler light, then the two simpler lights left over.
TEST_F(LightManagerTest, PassesPairLevelZeroLightsWithLevelTwoOnes)
{
   SceneLight full = pointLight(Point3F(0, 0, 0), 1, kWhite);
   full.supportedFeatures = SceneLight::Full;
   SceneLight a = pointLight(Point3F(0, 0, 0), 1, kWhite), b = a, c = a;
   SceneLight sun;
   sun.type = SceneLight::Vector;
   LightManager::LightPassList passes;
   LightManager::buildLightPasses({&a, &b, &full, &sun, &c}, passes);
   ASSERT_EQ(3u, passes.size());
   EXPECT_EQ(&sun, passes[0].first);
   EXPECT_EQ(nullptr, passes[0].second);
   EXPECT_EQ(&full, passes[1].first);
   ASSERT_NE(nullptr, passes[1].second);
   EXPECT_EQ(SceneLight::NoSpecCube, passes[1].second->supportedFeatures);
   ASSERT_NE(nullptr, passes[2].first);
   ASSERT_NE(nullptr, passes[2].second);
   // Every level-2 light in exactly one pass.
   std::vector<SceneLight*> seen = {passes[1].second, passes[2].first, passes[2].second};
   std::sort(seen.begin(), seen.end());
   std::vector<SceneLight*> want = {&a, &b, &c};
   std::sort(want.begin(), want.end());
   EXPECT_EQ(want, seen);

   // An odd level-2 light ends alone.
   LightManager::buildLightPasses({&a}, passes);
   // The same list held three passes before this call, so a size of one also shows that
   // buildLightPasses empties its output first.
   ASSERT_EQ(1u, passes.size());
   EXPECT_EQ(nullptr, passes[0].second);
}

// With the default radius of 60 the box centred at 50 passes and the one at 100 does not. The
// second argument forces filtering even while the script preference is off.
TEST_F(LightManagerTest, TheRelightFilterAllowsBoxesNearTheEditorCamera)
{
   LightManager::setEditorCameraPosition(Point3F(0, 0, 0));
   const Box3F near = boxAround(Point3F(50, 0, 0), 5);
   const Box3F far = boxAround(Point3F(100, 0, 0), 5);
   // Unforced and filtering off: everything.
   EXPECT_TRUE(LightManager::relightFilterAllows(far, false));
   EXPECT_TRUE(LightManager::relightFilterAllows(near, true));
   EXPECT_FALSE(LightManager::relightFilterAllows(far, true));
   Con::evaluate("$SceneLighting::lxFilterRelight = 1;");
   EXPECT_FALSE(LightManager::relightFilterAllows(far, false));
   Con::evaluate("$SceneLighting::lxFilterRelightByDistanceRadius = 200;");
   EXPECT_TRUE(LightManager::relightFilterAllows(far, false));
   // Turning this off refuses even the box that passed on distance, and even when forced, so the
   // visibility switch outranks the distance test.
   Con::evaluate("$SceneLighting::lxFilterRelightVisible = 0;");
   EXPECT_FALSE(LightManager::relightFilterAllows(near, true));
}

TEST_F(LightManagerTest, PreferencesAreScriptVariablesWithTheirDefaults)
{
   manager(); // the client graph's manager bound them
   const std::vector<std::pair<const char*, const char*>> defaults = {
       {"$pref::LightManager::lxMaxBestLights", "10"},
       {"$pref::LightManager::lxLightingProfileQuality", "0"},
       {"$pref::LightManager::lxLightingProfileAllowShadows", "1"},
       {"$pref::LightManager::lxUseDynamicShadows", "1"},
       {"$pref::LightManager::lxUseDynamicRangeLighting", "1"},
       {"$pref::LightManager::lxUseDRLHighDynamicRange", "0"},
       {"$pref::LightManager::lxUseDynamicLightingDualOptimization", "1"},
       {"$pref::LightManager::lxMultipleDynamicShadows", "1"},
       {"$pref::LightManager::lxShowCacheStats", "0"},
       {"$pref::LightManager::lxAtlasMaxDynamicLights", "16"},
       {"$LightManager::lxInGUIEditor", "0"},
       {"$SceneLighting::lxFilterRelight", "0"},
       {"$SceneLighting::lxFilterRelightVisible", "1"},
       {"$SceneLighting::lxFilterRelightByDistance", "1"},
       {"$SceneLighting::lxFilterRelightByDistanceRadius", "60"},
   };
   // Values are compared as the text a script would see, so a boolean must read exactly 1 or 0.
   for (const auto& [name, value] : defaults)
      EXPECT_EQ(value, std::string(Con::getVariable(name))) << name;
   // The list above reads from C++ to script; this checks the other direction, that a script's
   // write reaches the field.
   Con::evaluate("$LightManager::lxInGUIEditor = 1;");
   EXPECT_TRUE(LightManager::prefs().inGUIEditor);
}

// The eleven are the figures; an empty line and a heading come before them, making thirteen
// entries in the expected output.
TEST_F(LightManagerTest, StatisticsPrintTheirElevenLines)
{
   LightingStats stats;
   stats.interiorLexelCount = 12;
   stats.interiorLexelTime = 1.5f;
   stats.terrainLexelCount = 7;
   stats.interiorOccluderCount = 3;
   // The capture must exist before print runs, as it collects what is written while it lives.
   ConsoleCapture capture;
   stats.print();
   // The whole sequence is compared, so an extra, missing or reordered line fails. Times print
   // with six decimals, so 1.5 appears as 1.500000, and counts print as integers.
   const std::vector<std::string> want = {
       "",
       "  Lighting Pack lighting system stats:",
       "    Interior Lexel Count:                12",
       "    Interior Lexel Time:                 1.500000",
       "    Interior Object Count:               0",
       "    Interior Object Included Count:      0",
       "    Interior Object Illumination Count:  0",
       "    Interior Surface Included Count:     0",
       "    Interior Surface Illumination Count: 0",
       "    Interior Surface Illuminated Count:  0",
       "    Interior Occluder Count:             3",
       "    Terrain Lexel Count:                 7",
       "    Terrain Lexel Time:                  0.000000",
   };
   EXPECT_EQ(want, capture.at(Con::Normal));
   stats.reset();
   EXPECT_EQ(0, stats.interiorLexelCount);
   EXPECT_EQ(0.0f, stats.interiorLexelTime);
}

TEST_F(LightManagerTest, TheFrameRegistersTheLightSetAndLetsGoAtItsEnd)
{
   // A light owner in "LightSet" that registers two lights in a frame and
   // one in a lighting pass.
   class Owner : public SimObject
   {
   public:
      // The flag tells an owner which kind of registration is running, so the count of lights
      // reveals which value the manager passed on.
      void submitLights(LightManager* manager, bool lightingScene) override
      {
         manager->registerLight(&first, this, true);
         if (!lightingScene)
            manager->registerLight(&second, this, true);
      }
      SceneLight first, second;
   };
   auto* owner = new Owner;
   ASSERT_TRUE(owner->registerObject());
   auto* set = dynamic_cast<SimSet*>(Sim::getStandardObject("LightSet"));
   ASSERT_TRUE(set);
   set->addObject(owner);
   manager().registerLights(false);
   EXPECT_EQ(2u, manager().getRegisteredLights().size());
   // One light, not three or two: a new registration starts from an empty list instead of adding
   // to the previous frame's.
   manager().registerLights(true);
   EXPECT_EQ(1u, manager().getRegisteredLights().size());
   // The lights are members of the owner, so the manager's pointers must be dropped before the
   // owner is deleted below.
   manager().unregisterAllLights();
   EXPECT_TRUE(manager().getRegisteredLights().empty());
   owner->deleteObject();
}
} // namespace
