// The sun flare: its place on the sky for the defaults, an elevation key
// pass over the zenith and clamped azimuths, following the scene's sun, the
// script setters (refused times, keys that wait for a reset), and the
// update against the golden bits of tests/fixtures/game/fx/makeLightBits.py.
#include "fxTestSupport.h"
#include "game/fx/fxSunLight.h"
#include "lighting/lightManager.h"

#include <cmath>

namespace
{
constexpr F32 kDegrees = 3.14159265f / 180.0f;

class GhostSun : public fxSunLight
{
public:
   GhostSun() { mNetFlags |= IsGhost; }
};

class SunTest : public EffectsTest
{
protected:
   // The fields are script text that addresses the light as $s. That global outlives the call, so
   // a test can go on using it, but it is set only when some text is given.
   fxSunLight* sun(const std::string& fields = "")
   {
      auto* object = new fxSunLight;
      EXPECT_TRUE(object->registerObject());
      keep(object);
      if (!fields.empty())
         fxEval("$s = " + std::to_string(object->getId()) + "; " + fields);
      // Key changes take effect at a reset, so the setters run first and the animation is
      // restarted after them.
      object->resetAnimation();
      return object;
   }
   static void expectDirection(F32 azimuth, F32 elevation, const Point3F& got, const std::string& what)
   {
      // Azimuth 0 looks along +y and 90 along +x, and elevation rises towards +z. At azimuth 0 and
      // elevation 30 the direction is about (0, 0.866, 0.5).
      const F32 a = azimuth * kDegrees, e = elevation * kDegrees;
      EXPECT_NEAR(std::sin(a) * std::cos(e), got.x, 1e-4f) << what;
      EXPECT_NEAR(std::cos(a) * std::cos(e), got.y, 1e-4f) << what;
      EXPECT_NEAR(std::sin(e), got.z, 1e-4f) << what;
   }
};

TEST_F(SunTest, DefaultsStandAtAzimuthZeroThirtyDegreesUp)
{
   fxSunLight* object = sun();
   object->animateSun(0.1f);
   object->placeFlare(Point3F(1, 2, 3), 1000.0f);
   // The flare is placed one unit short of the given distance, 999 of 1000, measured from the
   // camera position and not from the world's origin.
   const Point3F want = Point3F(1, 2, 3) + Point3F(0, std::cos(30 * kDegrees), 0.5f) * 999.0f;
   const Point3F got = object->getFlarePosition();
   EXPECT_NEAR(want.x, got.x, 1e-2f);
   EXPECT_NEAR(want.y, got.y, 1e-2f);
   EXPECT_NEAR(want.z, got.z, 1e-2f);
   EXPECT_FLOAT_EQ(1.0f, object->getAnimSize());
   EXPECT_FLOAT_EQ(1.0f, object->getAnimColour().green);
}

struct SkyCase
{
   F32 seconds; // since the last case
   F32 azimuth, elevation;
};

TEST_F(SunTest, ElevationKeysCrossTheZenithAndJumpBack)
{
   fxSunLight* object = sun("$s.setUseElevation(1);");
   // One pass takes 5 s from -30 to 210 degrees, 48 degrees a second. After 3.125 s the elevation
   // is 120, which is past the zenith and so appears as 60 on the opposite side, azimuth 180. Half
   // a second into the second pass it is -30 + 24 = -6.
   const SkyCase cases[] = {
       {0.0f, 0, -30},     {1.25f, 0, 30},    {1.25f, 0, 90},     {0.625f, 180, 60},
       {0.625f, 180, 30},  {1.25f, 180, -30}, {0.5f, 0, -6},
   };
   F32 t = 0.0f;
   for (const SkyCase& c : cases)
   {
      t += c.seconds;
      // animateSun takes the time since the last call, so the steps add up; t serves only for the
      // message.
      object->animateSun(c.seconds);
      expectDirection(c.azimuth, c.elevation, object->getSunDirection(), "at " + std::to_string(t) + " s");
   }
}

TEST_F(SunTest, AzimuthIsClampedToTheCircle)
{
   // An azimuth of 400 is cut to 359 and not wrapped to 40. An elevation beyond 90 passes over the
   // top: 100 at azimuth 90 becomes 80 at 270. Likewise -120 at 200 becomes -60 at 380, and this
   // turned azimuth does wrap, to 20.
   const struct
   {
      const char* fields;
      F32 azimuth, elevation;
   } cases[] = {
       {"$s.setSunAzimuth(400); $s.setSunElevation(0);", 359, 0},
       {"$s.setSunAzimuth(-10); $s.setSunElevation(10);", 0, 10},
       {"$s.setSunAzimuth(90); $s.setSunElevation(100);", 270, 80},
       {"$s.setSunAzimuth(200); $s.setSunElevation(-120);", 20, -60},
       {"$s.setUseAzimuth(1); $s.setAzimuthKeys(\"\"); $s.setMinAzimuth(45); $s.reset();", 45, 30},
   };
   for (const auto& c : cases)
   {
      fxSunLight* object = sun(c.fields);
      object->animateSun(0.5f);
      expectDirection(c.azimuth, c.elevation, object->getSunDirection(), c.fields);
   }
}

TEST_F(SunTest, FollowsTheScenesSun)
{
   LightManager manager;
   SceneLight light;
   // The light's direction points away from the sun, so the flare takes the opposite one: (1, 0,
   // 1) normalized is azimuth 90 at elevation 45.
   light.direction = Point3F(-1, 0, -1) / std::sqrt(2.0f);
   manager.setSunLight(&light);
   fxSunLight* object = sun();
   object->followGlobalLight(&manager);
   EXPECT_NEAR(90.0f, object->mSunAzimuth, 1e-3f);
   EXPECT_NEAR(45.0f, object->mSunElevation, 1e-3f);
   // Once unlocked, the new direction must have no effect; followed, it would turn the azimuth to
   // 0.
   object->mLockToRealSun = false;
   light.direction.set(0, -1, 0);
   object->followGlobalLight(&manager);
   EXPECT_NEAR(90.0f, object->mSunAzimuth, 1e-3f);
}

TEST_F(SunTest, SettersStoreAndTimesMustBePositive)
{
   fxSunLight* object = sun("$s.setColourTime(2);");
   // The mask is cleared so that the next check can blame only the two refused calls for a set
   // bit. A refused time changes neither the value nor the dirty mask, so nothing is sent for it.
   object->clearMaskBits(fxSunLight::configMask);
   EXPECT_FLOAT_EQ(2.0f, object->mTime[fxSunLight::ColourChannel]);
   fxEval("$s.setColourTime(0); $s.setColourTime(-1);");
   EXPECT_FLOAT_EQ(2.0f, object->mTime[fxSunLight::ColourChannel]);
   EXPECT_FALSE(object->getDirtyMask() & fxSunLight::configMask);
   fxEval("$s.setFlareColour(1, 0.5, 0.25); $s.setBlendMode(7); $s.setUseColour(1);");
   EXPECT_TRUE(object->getDirtyMask() & fxSunLight::configMask);
   EXPECT_FLOAT_EQ(0.5f, object->mColour.green);
   // The setter stores the blend mode as given, even out of range; the reset further down turns 7
   // into 0.
   EXPECT_EQ(7, object->mBlendMode);
   object->resetAnimation();
   EXPECT_EQ(0, object->mBlendMode);

   // New keys wait for the next reset: "AZA" over 2 s is at Z after 1 s.
   fxEval("$s.setRedKeys(\"A\");");
   // The running pass still uses the old keys and reaches Z, full red, after 1 s of its 2 s.
   object->animateSun(1.0f);
   EXPECT_FLOAT_EQ(1.0f, object->getAnimColour().red);
   fxEval("$s.reset();");
   // With a single key A the channel has nowhere to move, so red stays at its minimum, 0.
   object->animateSun(1.0f);
   EXPECT_FLOAT_EQ(0.0f, object->getAnimColour().red);
}

TEST_F(SunTest, UpdateTravelsAsTheGolden)
{
   const std::vector<U8> golden = fxFixture("fxSunLightUpdate.bin");
   ASSERT_EQ(165u, golden.size());
   // The setters go through the same script functions a mission would use, so the golden also
   // covers how those store their values. The transform has no setter here and is given directly
   // afterwards.
   fxSunLight* host = sun(
       "$s.setFlareBitmaps(\"ZQ\", \"\"); $s.setSunAzimuth(45); $s.setSunElevation(60);"
       " $s.setFlareTP(0); $s.setFlareColour(1, 0.5, 0); $s.setFlareBrightness(0.5);"
       " $s.setFlareSize(2); $s.setLocalScale(1.5); $s.setFadeTime(0.25); $s.setBlendMode(1);"
       " $s.setUseColour(1); $s.setUseElevation(1); $s.setLerpColour(0); $s.setLerpRotation(0);"
       " $s.setLerpSize(0); $s.setLerpAzimuth(0); $s.setLerpElevation(0);"
       " $s.setGreenKeys(\"ZJ\"); $s.setBlueKeys(\"Z\"); $s.setColourTime(5);"
       " $s.setBrightnessTime(4); $s.setRotationTime(3); $s.setSizeTime(2); $s.setAzimuthTime(1);"
       " $s.setElevationTime(10);");
   host->setTransform(MatrixF(EulerF(0, 0, 0), Point3F(10, 20, 30)));
   U8 out[512] = {};
   BitStream write(out, sizeof(out));
   host->packUpdate(nullptr, fxSunLight::configMask, &write);
   EXPECT_EQ(golden, fxWritten(write, out));

   std::vector<U8> in(golden);
   BitStream read(in.data(), S32(in.size()));
   GhostSun ghost;
   ghost.unpackUpdate(nullptr, &read);
   ASSERT_FALSE(read.hasError());
   EXPECT_EQ(Point3F(10, 20, 30), ghost.getTransform().getPosition());
   EXPECT_STREQ("ZQ", ghost.mLocalFlareBitmap);
   EXPECT_STREQ("", ghost.mRemoteFlareBitmap);
   EXPECT_FLOAT_EQ(60.0f, ghost.mSunElevation);
   EXPECT_FALSE(ghost.mFlareTP);
   // The channel travels as a byte, and half comes back as 128 of 255.
   EXPECT_FLOAT_EQ(128 / 255.0f, ghost.mColour.green);
   EXPECT_FLOAT_EQ(1.5f, ghost.mLocalScale);
   EXPECT_EQ(1, ghost.mBlendMode);
   EXPECT_TRUE(ghost.mAnim[fxSunLight::ElevationChannel]);
   // Interpolation was switched off for elevation but not for brightness, so checking both shows
   // that each flag arrives at its own channel.
   EXPECT_FALSE(ghost.mLerp[fxSunLight::ElevationChannel]);
   EXPECT_TRUE(ghost.mLerp[fxSunLight::BrightnessChannel]);
   EXPECT_FLOAT_EQ(210.0f, ghost.mMax[fxSunLight::ElevationChannel]);
   EXPECT_STREQ("ZJ", ghost.mKeys[fxSunLight::GreenKeys]);
   EXPECT_FLOAT_EQ(10.0f, ghost.mTime[fxSunLight::ElevationChannel]);
   // The update restarts the animation with the new keys: elevation
   // stepped, at key A (-30) for the whole first pass.
   ghost.animateSun(9.0f);
   // At 10 s a pass, 9 s is still inside the first one. Interpolated, the elevation would have
   // climbed to -30 + 0.9 times 240, which is 186.
   EXPECT_FLOAT_EQ(-30.0f, ghost.getAnimElevation());

   // Cut short, it is a packet error and the ghost keeps its place.
   BitStream cut(in.data(), 80);
   GhostSun partial;
   // The packet error is shared state and is cleared before the broken update is read.
   NetConnection::clearPacketError();
   partial.unpackUpdate(nullptr, &cut);
   EXPECT_TRUE(cut.hasError());
   // The place stays at the origin instead of (10, 20, 30): an update that fails to read must not
   // move the ghost.
   EXPECT_EQ(Point3F(0, 0, 0), partial.getTransform().getPosition());
}
} // namespace
