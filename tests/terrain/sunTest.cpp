// The sun: directions from the angles against Python (clamped azimuth and
// elevation), the update a client reads, the editor's conform, the client
// only sun, and the lights handed to the light manager.
#include "outdoorTestSupport.h"

#include "console/simObjects/simSet.h"
#include "core/bitStream.h"
#include "lighting/lightManager.h"
#include "lighting/lxDRLSystem.h"
#include "terrain/sun.h"

namespace
{
// Follows a sun's angles, colours and scene settings from script fields to the light that a client
// or the light manager ends up with. A sun named TheSun is made by script and written to a byte
// buffer by packUpdate; a GhostSun then reads that buffer, and its light and settings are compared
// with what the script set. The ghosts are never registered here, so whatever differs from a fresh
// sun must have come through the stream. The last two tests skip the stream and follow a
// ClientOnlySun into the light set and a LightManager.
class GhostSun : public Sun
{
public:
   GhostSun() { mNetFlags |= IsGhost; }
};

using SunTest = OutdoorWorld;

// The tolerance is absolute and applies to each component, which suits unit directions; a much
// longer vector would need a wider one.
void expectNear(const Point3F& want, const Point3F& got, const std::string& what)
{
   EXPECT_NEAR(want.x, got.x, 1e-5f) << what;
   EXPECT_NEAR(want.y, got.y, 1e-5f) << what;
   EXPECT_NEAR(want.z, got.z, 1e-5f) << what;
}

TEST_F(SunTest, DirectionsFromTheClampedAnglesMatchPythonAndReachTheClient)
{
   const auto rows = outdoorRows("sun");
   // Columns 0 and 1 hold the angles, 2 to 4 the expected direction. The fixed count stops an
   // empty reference from passing without a single comparison.
   ASSERT_EQ(8u, rows.size());
   for (const auto& row : rows)
   {
      const std::string what = "azimuth " + std::to_string(row[0]) + " elevation " + std::to_string(row[1]);
      Con::evaluate(("new Sun(TheSun) { azimuth = " + std::to_string(row[0]) +
                     "; elevation = " + std::to_string(row[1]) + "; };")
                        .c_str());
      auto* sun = dynamic_cast<Sun*>(Sim::findObject("TheSun"));
      ASSERT_TRUE(sun);
      U8 buffer[256] = {};
      BitStream out(buffer, sizeof(buffer));
      sun->packUpdate(nullptr, Sun::UpdateMask, &out);
      GhostSun ghost;
      BitStream in(buffer, sizeof(buffer));
      ghost.unpackUpdate(nullptr, &in);
      EXPECT_FALSE(in.hasError());
      expectNear(Point3F(F32(row[2]), F32(row[3]), F32(row[4])), ghost.getLight().direction, what);
      // Frees the name, so that findObject in the next round returns the new sun and not this one.
      sun->deleteObject();
   }
   // Angles out of range stop at the limit and do not wrap: wrapping would turn 400 into 40 and
   // -500 into -140.
   expectNear(Sun::directionFromAngles(359.0f, 30.0f), Sun::directionFromAngles(400.0f, 30.0f), "400 is 359");
   expectNear(Sun::directionFromAngles(10.0f, -360.0f), Sun::directionFromAngles(10.0f, -500.0f), "-500 is -360");
}

TEST_F(SunTest, TheUpdateCarriesColoursShadowsAndTheSceneSettings)
{
   // useToneMapping and DRLMultiplier are left out on purpose of the fields set here, so the
   // checks on them below see the values a sun starts with.
   Con::evaluate("new Sun(TheSun) { color = \"0.9 0.8 0.7 1\"; ambient = \"0.1 0.2 0.3 0.5\"; "
                 "castsShadows = 0; useBloom = 1; DRLHighDynamicRange = 1; DRLMax = 2; bloomSeedAmount = 0.25; };");
   auto* sun = dynamic_cast<Sun*>(Sim::findObject("TheSun"));
   ASSERT_TRUE(sun);
   U8 buffer[256] = {};
   BitStream out(buffer, sizeof(buffer));
   sun->packUpdate(nullptr, Sun::UpdateMask, &out);
   // 1 flag, 11 floats, 1 flag, 4 bytes, 7 floats.
   EXPECT_EQ(1 + 11 * 32 + 1 + 4 * 8 + 7 * 32, out.getCurPos());
   GhostSun ghost;
   BitStream in(buffer, sizeof(buffer));
   ghost.unpackUpdate(nullptr, &in);
   EXPECT_FLOAT_EQ(0.8f, ghost.getLight().color.green);
   EXPECT_FLOAT_EQ(0.5f, ghost.getLight().ambient.alpha);
   EXPECT_FALSE(ghost.getLight().castsShadows);
   EXPECT_TRUE(ghost.getSettings().useBloom);
   EXPECT_FALSE(ghost.getSettings().useToneMapping);
   EXPECT_TRUE(ghost.getSettings().DRLHighDynamicRange);
   EXPECT_FLOAT_EQ(2.0f, ghost.getSettings().DRLMax);
   EXPECT_FLOAT_EQ(0.25f, ghost.getSettings().bloomSeedAmount);
   EXPECT_FLOAT_EQ(1.1f, ghost.getSettings().DRLMultiplier);
   // A cut update changes nothing.
   GhostSun cut;
   // 20 bytes are 160 of the update's 610 bits. The leading flag and four floats take 129, so the
   // data ends inside the fifth float.
   BitStream shortIn(buffer, 20);
   cut.unpackUpdate(nullptr, &shortIn);
   EXPECT_TRUE(shortIn.hasError());
   // 0.7 is the green of a freshly made sun. The buffer holds 0.8, so a partly applied update
   // would show here.
   EXPECT_FLOAT_EQ(0.7f, cut.getLight().color.green);
}

TEST_F(SunTest, ApplyConformsTheLightAndSendsAgain)
{
   Con::evaluate("new Sun(TheSun) { color = \"1.5 0.5 -0.5 1\"; };");
   auto* sun = dynamic_cast<Sun*>(Sim::findObject("TheSun"));
   ASSERT_TRUE(sun);
   // The vector has length 5, so conforming it must give (0, 3/5, -4/5).
   sun->setDirection(Point3F(0.0f, 3.0f, -4.0f));
   // Clears the update bits left by creating and changing the sun, so that the bit checked at the
   // end comes from apply.
   NetObject::collapseDirtyList();
   Con::evaluate("TheSun.apply();");
   EXPECT_FLOAT_EQ(1.0f, sun->getLight().color.red);
   EXPECT_FLOAT_EQ(0.0f, sun->getLight().color.blue);
   expectNear(Point3F(0.0f, 0.6f, -0.8f), sun->getLight().direction, "normalised");
   EXPECT_NE(0u, sun->getDirtyMask() & Sun::UpdateMask);
}

TEST_F(SunTest, AClientOnlySunStaysLocalJoinsTheLightsAndKeepsItsDirection)
{
   auto* sun = keep(new ClientOnlySun);
   // The flags are read before registration, because registering is what would put a ghostable
   // object into the network's hands.
   EXPECT_FALSE(sun->getNetFlags() & NetObject::Ghostable);
   EXPECT_FALSE(sun->getNetFlags() & NetObject::ScopeAlways);
   ASSERT_TRUE(sun->registerObject());
   auto* lights = dynamic_cast<SimSet*>(Sim::getStandardObject("LightSet"));
   ASSERT_TRUE(lights);
   EXPECT_TRUE(lights->isMember(sun));
   // The stored 0.707 is kept as it is. Normalising would give 0.70711, which is about 1e-4 away
   // and outside expectNear's tolerance.
   expectNear(Point3F(0.0f, 0.707f, -0.707f), sun->getLight().direction, "as made");
}

TEST_F(SunTest, StaticLightingRegistersAShadowCasterOtherwiseTheSunSlot)
{
   auto* sun = keep(new ClientOnlySun);
   ASSERT_TRUE(sun->registerObject());
   // These parameters are shared by the whole process, so the test starts from default ones and
   // puts defaults back at its end.
   lxDRLSystem::params() = lxDRLParams();
   LightManager manager;
   sun->submitLights(&manager, false);
   const SceneLight* slot = manager.getGlobalLight(0);
   // Comparing addresses shows that the manager refers to the sun's own light and holds no copy of
   // it.
   ASSERT_EQ(&sun->getRegisteredLight(), slot);
   EXPECT_EQ(SceneLight::Vector, slot->type);
   EXPECT_FLOAT_EQ(0.3f, slot->ambient.red);
   EXPECT_TRUE(manager.getRegisteredLights().empty());
   // The sun's dynamic-range values are the scene's now.
   EXPECT_FLOAT_EQ(0.8f, lxDRLSystem::params().bloomCutOff);

   // Emptying the manager brings the default light back to slot 0, so the second submit can show
   // that it leaves the slot alone.
   manager.unregisterAllLights();
   EXPECT_EQ(&LightManager::getDefaultLight(), manager.getGlobalLight(0));
   sun->submitLights(&manager, true);
   EXPECT_EQ(&LightManager::getDefaultLight(), manager.getGlobalLight(0));
   ASSERT_EQ(1u, manager.getRegisteredLights().size());
   EXPECT_TRUE(manager.getRegisteredLights()[0]->castsShadows);
   EXPECT_EQ(&sun->getRegisteredLight(), manager.getRegisteredLights()[0]);
   lxDRLSystem::params() = lxDRLParams();
}

} // namespace
