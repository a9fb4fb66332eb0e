// Animated light objects: the key animation of each channel against a
// clock the test drives (ramps, steps, fallbacks, a green string shorter
// than the red one), the datablock's corrections, the light's registration
// with a light manager, the datablock against the golden bits of
// tests/fixtures/game/fx/makeLightBits.py and the object's update.
#include "fxTestSupport.h"
#include "game/fx/fxKeys.h"
#include "game/fx/fxLight.h"
#include "lighting/lightManager.h"

namespace
{
// The test clock in milliseconds. It stands at namespace scope so the tick source lambda can read
// it without a capture, and it moves only when a test moves it.
U32 sLightTicks = 0;

class GhostLight : public fxLight
{
public:
   // Marks the light as the client's copy, for the tests that feed it an update by hand.
   GhostLight() { mNetFlags |= IsGhost; }
};

// Makes animation repeatable by replacing the platform's tick count with sLightTicks. Tests either
// let at() drive the clock from a reset or advance it themselves before they call submitLights().
class LightTest : public EffectsTest
{
protected:
   void SetUp() override
   {
      EffectsTest::SetUp();
      sLightTicks = 1000;
      Platform::setTickCountSource([] { return sLightTicks; });
   }
   void TearDown() override
   {
      // The base class cleans up while the test clock is still installed. Removing the source
      // afterwards keeps later fixtures from reading this one's counter.
      EffectsTest::TearDown();
      Platform::setTickCountSource(nullptr);
   }
   // A light of a fresh datablock with the given fields, standing at (1, 2, 3).
   fxLight* light(const std::string& fields)
   {
      // The running number gives each datablock its own name, so a lookup by name cannot find one
      // from an earlier case. The caller's fields come after LightOn = 1 and can therefore
      // override it.
      const std::string name = "TestLightData" + std::to_string(++sCount);
      fxEval("datablock fxLightData(" + name + ") { LightOn = 1; " + fields + " };");
      auto* data = find<fxLightData>(name.c_str());
      EXPECT_TRUE(data) << fields;
      // A bad field string is reported by the expectation above and ends here. Callers that loop
      // over cases check for null so that the failure does not turn into a crash.
      if (!data)
         return nullptr;
      keep(data);
      auto* object = new fxLight;
      // The datablock has to be attached before registration, since the light takes its animation
      // settings from it.
      object->setDataBlock(data);
      object->setTransform(MatrixF(EulerF(0, 0, 0), Point3F(1, 2, 3)));
      EXPECT_TRUE(object->registerObject());
      keep(object);
      return object;
   }
   // Steps the light to ms milliseconds after its reset.
   static void at(fxLight* object, U32 ms)
   {
      // The reset makes the current tick time zero, so repeated calls on one light are independent
      // and may go to an earlier time than before. The steps of 250 ms exercise the accumulation
      // of elapsed time: 700 ms runs as 250, 500 and 700. For 0 ms the loop is skipped and one
      // step with no elapsed time remains.
      object->resetAnimation();
      const U32 start = sLightTicks;
      for (U32 t = 250; t < ms; t += 250)
      {
         sLightTicks = start + t;
         object->animateLight();
      }
      sLightTicks = start + ms;
      object->animateLight();
   }
   // Shared by all tests of the fixture and never reset, as a repeated value would repeat a
   // datablock name.
   static inline U32 sCount = 0;
};

void expectNear(const Point3F& want, const Point3F& got)
{
   for (U32 i = 0; i < 3; ++i)
      EXPECT_NEAR(want[i], got[i], 1e-5f) << "component " << i;
}

// The fields are appended to a common set of colour settings, and want is the colour expected ms
// milliseconds after a reset, alpha included.
struct ColourCase
{
   const char* fields;
   U32 ms;
   ColorF want;
};

TEST_F(LightTest, ColourKeysRampStepAndFallBack)
{
   const std::string ramp = "AnimColour = 1; ColourTime = 5; MaxColour = \"1 0.5 0.25 1\";"
                            " Colour = \"0.2 0.3 0.4 0.5\";";
   // Letters map A to 0 and Z to 1 between black and MaxColour. The red string sets the timing:
   // "AZAZA" has four segments of 1.25 s, so 4 s is 0.2 into the last one, from Z down to A, and
   // gives 0.8. The blue "AZ" has run out by then and holds Z, which is 0.25. For "ZZA" at 1.25 s
   // green stays at Z, the full 0.5.
   const ColourCase cases[] = {
       // "AZA" over 5 s: up to MaxColour at 2.5 s, back down, then again.
       // (alpha stays as it was: 1 from the start).
       {"", 0, {0, 0, 0, 1}},
       {"", 1250, {0.5f, 0.25f, 0.125f, 1}},
       {"", 2500, {1, 0.5f, 0.25f, 1}},
       {"", 3750, {0.5f, 0.25f, 0.125f, 1}},
       {"", 5000, {0, 0, 0, 1}},
       {"", 6250, {0.5f, 0.25f, 0.125f, 1}},
       // Stepped: each key holds for half the pass.
       {"LerpColour = 0;", 2250, {0, 0, 0, 1}},
       {"LerpColour = 0;", 2500, {1, 0.5f, 0.25f, 1}},
       {"LerpColour = 0;", 4750, {1, 0.5f, 0.25f, 1}},
       // An empty key string falls back to Colour, alpha included.
       {"RedKeys = \"\";", 1250, {0.2f, 0.3f, 0.4f, 0.5f}},
       // One letter holds its key: M is 12 / 25 of the way.
       {"RedKeys = \"M\";", 3000, {0.48f, 0.24f, 0.12f, 1}},
       {"RedKeys = \"m\";", 700, {0.48f, 0.24f, 0.12f, 1}},
       // Separate strings; an empty green one gives Colour although red ran.
       {"SingleColourKeys = 0; GreenKeys = \"\";", 2500, {0.2f, 0.3f, 0.4f, 0.5f}},
       {"SingleColourKeys = 0; GreenKeys = \"ZZA\"; BlueKeys = \"AAZ\";", 1250,
        {0.5f, 0.5f, 0.0f, 1}},
       // A green string shorter than the red one holds its last key.
       {"SingleColourKeys = 0; GreenKeys = \"AZ\"; BlueKeys = \"Z\";", 3750,
        {0.5f, 0.5f, 0.25f, 1}},
       {"SingleColourKeys = 0; RedKeys = \"AZAZA\"; GreenKeys = \"A\"; BlueKeys = \"AZ\";", 4000,
        {0.8f, 0, 0.25f, 1}},
   };
   for (const ColourCase& c : cases)
   {
      // Each case gets a fresh light and datablock, so corrections or elapsed time from one case
      // cannot reach the next.
      fxLight* object = light(ramp + c.fields);
      ASSERT_TRUE(object);
      at(object, c.ms);
      const ColorF& got = object->getAnimColour();
      const std::string what = std::string(c.fields) + " at " + std::to_string(c.ms) + " ms";
      EXPECT_NEAR(c.want.red, got.red, 1e-4f) << what;
      EXPECT_NEAR(c.want.green, got.green, 1e-4f) << what;
      EXPECT_NEAR(c.want.blue, got.blue, 1e-4f) << what;
      EXPECT_NEAR(c.want.alpha, got.alpha, 1e-4f) << what;
   }
}

// One row checks all three channels together, so animating one of them must leave the other two at
// their static values.
struct ValueCase
{
   const char* fields;
   U32 ms;
   F32 brightness, radius, rotation;
};

TEST_F(LightTest, BrightnessRadiusAndRotationKeys)
{
   // "AZ" over 2 s is a single segment: 500 ms is a quarter of it, and 1 + 0.25 x (11 - 1) = 3.5.
   // With empty keys brightness and radius fall back to their static fields, but rotation falls
   // back to MinRotation. With AnimRotation off the angle is 0 whatever MinRotation says.
   const ValueCase cases[] = {
       {"", 2500, 1.0f, 10.0f, 0.0f},
       {"AnimBrightness = 1; MaxBrightness = 2;", 2500, 2.0f, 10.0f, 0.0f},
       {"AnimBrightness = 1; BrightnessKeys = \"\"; Brightness = 0.5;", 2500, 0.5f, 10.0f, 0.0f},
       {"AnimRadius = 1; RadiusKeys = \"AZ\"; RadiusTime = 2; MinRadius = 1; MaxRadius = 11;",
        500, 1.0f, 3.5f, 0.0f},
       {"AnimRadius = 1; RadiusKeys = \"\"; Radius = 7;", 500, 1.0f, 7.0f, 0.0f},
       {"AnimRotation = 1; RotationKeys = \"AZA\"; MaxRotation = 100;", 1250, 1.0f, 10.0f, 50.0f},
       {"AnimRotation = 1; RotationKeys = \"\"; MinRotation = 30;", 1250, 1.0f, 10.0f, 30.0f},
       {"AnimRotation = 0; MinRotation = 30;", 1250, 1.0f, 10.0f, 0.0f},
   };
   for (const ValueCase& c : cases)
   {
      fxLight* object = light(c.fields);
      ASSERT_TRUE(object);
      at(object, c.ms);
      EXPECT_NEAR(c.brightness, object->getAnimBrightness(), 1e-4f) << c.fields;
      EXPECT_NEAR(c.radius, object->getAnimRadius(), 1e-4f) << c.fields;
      EXPECT_NEAR(c.rotation, object->getAnimRotation(), 1e-3f) << c.fields;
   }
   // Brightness scales the colour's red, green and blue but not alpha.
   fxLight* dim = light("Brightness = 0.5; Colour = \"1 0.8 0.6 0.4\";");
   at(dim, 100);
   // Red is 1 x 0.5 = 0.5 and blue 0.6 x 0.5 = 0.3, while alpha keeps its 0.4.
   EXPECT_NEAR(0.5f, dim->getAnimColour().red, 1e-5f);
   EXPECT_NEAR(0.3f, dim->getAnimColour().blue, 1e-5f);
   EXPECT_NEAR(0.4f, dim->getAnimColour().alpha, 1e-5f);
}

TEST_F(LightTest, OffsetKeysMoveTheLightAndItsBox)
{
   fxLight* moving = light("AnimOffsets = 1;");
   // The default keys peak at half the pass, where the offset is 5 along x; added to the object's
   // place at x = 1 this gives 6. The object itself does not move.
   at(moving, 2500);
   expectNear(Point3F(5, 0, 0), moving->getAnimOffset());
   expectNear(Point3F(6, 2, 3), moving->getLightPosition());
   // The box is in object space and covers both the resting place and the displaced light: it
   // still starts at -0.5 and now reaches 5 + 0.5. A box that merely followed the light would
   // start at 4.5 and leave the object's own position outside.
   EXPECT_FLOAT_EQ(5.5f, moving->getObjBox().maxExtents.x);
   EXPECT_FLOAT_EQ(-0.5f, moving->getObjBox().minExtents.x);
   // A quarter of the pass is halfway between the two end offsets, which cancel out to zero.
   at(moving, 1250);
   expectNear(Point3F(0, 0, 0), moving->getAnimOffset());

   fxLight* still = light("AnimOffsets = 1; OffsetKeys = \"\";");
   at(still, 2500);
   EXPECT_EQ(Point3F(0, 0, 0), still->getAnimOffset());
   EXPECT_EQ(Point3F(1, 2, 3), still->getLightPosition());
}

TEST_F(LightTest, ResetAndStepCorrectTheDatablock)
{
   fxLight* object = light("FarDistance = -1; NearDistance = 10; BlendMode = 7; ColourTime = 0.05;");
   // The corrections are written into the datablock itself, so any light that uses the same
   // datablock gets them too. They are visible right after light() returns, without a call to
   // at().
   fxLightData* data = object->getLightData();
   EXPECT_FLOAT_EQ(0.001f, data->farDistance);
   // A near distance of 10 lies beyond the corrected far distance of 0.001 and is brought down to
   // 0, which keeps the two in order.
   EXPECT_FLOAT_EQ(0.0f, data->nearDistance);
   EXPECT_EQ(0, data->blendMode);
   EXPECT_FLOAT_EQ(0.05f, data->colourTime); // raised by the next step, not by the reset
   object->animateLight();
   EXPECT_FLOAT_EQ(0.1f, data->colourTime);
   EXPECT_EQ(0, light("BlendMode = -1;")->getLightData()->blendMode);
   // Mode 2 is accepted unchanged, while 7 and -1 both become 0. The last check shows that a near
   // distance of 10 leaves the default far distance of 30 alone.
   EXPECT_EQ(2, light("BlendMode = 2;")->getLightData()->blendMode);
   EXPECT_FLOAT_EQ(30.0f, light("NearDistance = 10;")->getLightData()->farDistance);
}

TEST_F(LightTest, SubmitsItselfAsADynamicLight)
{
   LightManager manager;
   fxLight* object = light("AnimRadius = 1; Colour = \"1 0.5 0 1\";");
   object->resetAnimation();
   // One step of 2500 ms reaches the peak of the default radius keys, so submitLights() must
   // advance the animation before it registers the light with a radius of 20.
   sLightTicks += 2500;
   object->submitLights(&manager, false);
   ASSERT_EQ(1, manager.getRegisteredLights().size());
   const SceneLight* got = manager.getRegisteredLights()[0];
   // The manager holds the address of the light's own SceneLight, not a copy, so the object has to
   // outlive its registration.
   EXPECT_EQ(&object->getSceneLight(), got);
   EXPECT_EQ(SceneLight::Point, got->type);
   EXPECT_EQ(Point3F(1, 2, 3), got->position);
   EXPECT_FLOAT_EQ(20.0f, got->radius);
   EXPECT_FLOAT_EQ(0.5f, got->color.green);

   // The static lighting pass and LightOn off register nothing, but the
   // light still animates; Enable off stops the animation too.
   LightManager none;
   object->submitLights(&none, true);
   object->getLightData()->lightOn = false;
   // Now 3750 ms into the pass, the radius is halfway down from 20 to its minimum of 0.1: (20 +
   // 0.1) / 2 = 10.05.
   sLightTicks += 1250;
   object->submitLights(&none, false);
   EXPECT_EQ(0, none.getRegisteredLights().size());
   EXPECT_NEAR(10.05f, object->getAnimRadius(), 1e-3f);
   fxEval("$l = " + std::to_string(object->getId()) + "; $l.setEnable(0);");
   EXPECT_FALSE(object->isEnabled());
   // Had the animation kept running, this step would complete the pass and bring the radius down
   // to 0.1. The unchanged 10.05 shows that it stopped.
   sLightTicks += 1250;
   object->submitLights(&none, false);
   EXPECT_NEAR(10.05f, object->getAnimRadius(), 1e-3f);
}

TEST_F(LightTest, DatablockTravelsAsTheGolden)
{
   const std::vector<U8> golden = fxFixture("fxLightData.bin");
   ASSERT_EQ(150u, golden.size());
   // Radius keys are empty although AnimRadius is on, and the key strings differ in length, so the
   // fixture also covers empty and uneven strings.
   fxEval("datablock fxLightData(GoldenLight) { LightOn = 1; Radius = 12.5; Brightness = 0.75;"
          " Colour = \"1 0.5 0 1\"; FlareBitmap = \"\"; FlareColour = \"0 0 1 1\"; FlareOn = 1;"
          " FlareTP = 0; ConstantSizeOn = 1; ConstantSize = 2; NearSize = 4; FarSize = 0.25;"
          " NearDistance = 5; FarDistance = 50; FadeTime = 0.5; BlendMode = 2; AnimColour = 1;"
          " AnimRadius = 1; MaxColour = \"1 1 0.5 1\"; MinBrightness = 0.25; MaxBrightness = 2;"
          " MinRadius = 1; MaxRadius = 15; StartOffset = \"-1 -2 -3\"; EndOffset = \"1 2 3\";"
          " MinRotation = 10; MaxRotation = 350; SingleColourKeys = 0; RedKeys = \"AZA\";"
          " GreenKeys = \"ZQ\"; BlueKeys = \"Z\"; BrightnessKeys = \"QZJ\"; RadiusKeys = \"\";"
          " OffsetKeys = \"JZ\"; RotationKeys = \"ZZZZ\"; ColourTime = 1; BrightnessTime = 2;"
          " RadiusTime = 3; OffsetTime = 4; RotationTime = 5; LerpBrightness = 0; LerpOffset = 0; };");
   auto* sent = keep(find<fxLightData>("GoldenLight"));
   ASSERT_TRUE(sent);
   U8 out[256] = {};
   BitStream write(out, sizeof(out));
   sent->packData(&write);
   EXPECT_EQ(golden, fxWritten(write, out));

   std::vector<U8> in(golden);
   BitStream read(in.data(), S32(in.size()));
   fxLightData got;
   got.unpackData(&read);
   ASSERT_FALSE(read.hasError());
   EXPECT_TRUE(got.lightOn && got.flareOn && got.constantSizeOn && got.animColour && got.animRadius);
   EXPECT_FALSE(got.flareTP || got.animBrightness || got.singleColourKeys || got.lerpBrightness);
   EXPECT_FLOAT_EQ(12.5f, got.radius);
   // Colour channels travel as bytes: 0.5 becomes 128 and returns as 128 / 255, about 0.502.
   // Radius, distances and times come back as they were sent.
   EXPECT_FLOAT_EQ(128 / 255.0f, got.colour.green);
   EXPECT_FLOAT_EQ(1.0f, got.flareColour.blue);
   EXPECT_FLOAT_EQ(50.0f, got.farDistance);
   EXPECT_EQ(2, got.blendMode);
   EXPECT_EQ(Point3F(-1, -2, -3), got.startOffset);
   EXPECT_FLOAT_EQ(350.0f, got.maxRotation);
   EXPECT_STREQ("ZQ", got.greenKeys);
   EXPECT_STREQ("", got.radiusKeys);
   EXPECT_STREQ("ZZZZ", got.rotationKeys);
   EXPECT_FLOAT_EQ(5.0f, got.rotationTime);
   // LerpRotation was not set in the datablock text, so this checks that a default of true is sent
   // as well, beside the two lerp flags that were switched off.
   EXPECT_TRUE(got.lerpRotation);

   // A body cut short is an error, not a read past its end.
   BitStream cut(in.data(), 60);
   fxLightData partial;
   partial.unpackData(&cut);
   EXPECT_TRUE(cut.hasError());
}

TEST_F(LightTest, UpdateCarriesPlaceEnableAndIconSize)
{
   fxLight* host = light("");
   host->setTransform(MatrixF(EulerF(0, 0, 1.5f), Point3F(4, 5, 6)));
   fxEval("$l = " + std::to_string(host->getId()) + "; $l.IconSize = 2.5; $l.setEnable(0);");
   // Setting the icon size or the enable state from script has to mark the configuration as dirty;
   // otherwise no update would carry it to the clients.
   EXPECT_TRUE(host->getDirtyMask() & fxLight::configMask);
   U8 out[256] = {};
   BitStream write(out, sizeof(out));
   host->packUpdate(nullptr, fxLight::configMask, &write);
   BitStream read(out, sizeof(out));
   GhostLight ghost;
   ghost.unpackUpdate(nullptr, &read);
   EXPECT_FALSE(read.hasError());
   EXPECT_FALSE(ghost.isEnabled());
   const Point3F place = ghost.getTransform().getPosition();
   EXPECT_NEAR(4.0f, place.x, 1e-5f);
   EXPECT_NEAR(5.0f, place.y, 1e-5f);
   EXPECT_NEAR(6.0f, place.z, 1e-5f);
   // The icon size is read back through the field system, hence the comparison as text.
   const char* iconSize = ghost.getDataField(StringTable::insert("IconSize"), nullptr);
   EXPECT_STREQ("2.5", iconSize);

   // Without the configuration bit only the flag travels.
   BitStream none(out, sizeof(out));
   // This overwrites the start of the same buffer, and the rest of the first update still lies
   // behind it. The new ghost stays enabled although the host is disabled, so it did not read on
   // into those old bytes.
   host->packUpdate(nullptr, 0, &none);
   BitStream back(out, sizeof(out));
   GhostLight same;
   same.unpackUpdate(nullptr, &back);
   EXPECT_TRUE(same.isEnabled());
}

TEST(FxKeys, InterpolateClampsEachString)
{
   const StringTableEntry aza = StringTable::insert("AZA");
   EXPECT_EQ(3u, fxKeys::countKeys(aza));
   EXPECT_EQ(0u, fxKeys::countKeys(nullptr));
   // Halfway from A to Z between 10 and 20 is 15. Key positions 3 and 9 are both past the end of a
   // three letter string, so both use its last letter, A, and the result is the minimum of 10.
   EXPECT_FLOAT_EQ(15.0f, fxKeys::interpolateKey(aza, 0, 1, 10, 20, 0.5f));
   // Past the end holds the last key; an empty string gives the minimum.
   EXPECT_FLOAT_EQ(10.0f, fxKeys::interpolateKey(aza, 3, 9, 10, 20, 0.5f));
   EXPECT_FLOAT_EQ(10.0f, fxKeys::interpolateKey(StringTable::insert(""), 2, 3, 10, 20, 0.5f));
   // A long pause loops by remainder.
   F32 elapsed = 0.0f;
   // The elapsed time is passed by reference and comes back reduced to a single pass. Near five
   // million a 32-bit float can only step by 0.5, so the 1.25 cannot survive exactly, which is why
   // the check allows 0.5.
   const fxKeys::KeyPosition p = fxKeys::advanceChannel(elapsed, 5.0f, 0.4f, true, 5e6f + 1.25f);
   EXPECT_NEAR(1.25f, elapsed, 0.5f);
   EXPECT_LE(p.next, 2);
}
} // namespace

namespace
{
TEST_F(LightTest, FlareSizeRampsWithDistanceAndFades)
{
   fxLight* ramp = light("");
   // The default half size runs from 3 at distance 10 to 0.5 at distance 30 and is constant
   // outside that range. At 25 it is three quarters of the way: 3 - 0.75 x 2.5 = 1.125.
   const struct
   {
      F32 distance, size;
   } sizes[] = {{0, 3}, {10, 3}, {20, 1.75f}, {25, 1.125f}, {30, 0.5f}, {500, 0.5f}};
   for (const auto& c : sizes)
      EXPECT_NEAR(c.size, ramp->flareHalfSize(c.distance), 1e-5f) << c.distance;
   // At this distance the ramp would give 1.75, so 2 shows that the constant size replaces it.
   EXPECT_FLOAT_EQ(2.0f, light("ConstantSizeOn = 1; ConstantSize = 2;")->flareHalfSize(20));
   // Without a connection to the server no flare is visible.
   EXPECT_FALSE(ramp->isFlareVisible(Point3F(0, 20, 0), nullptr));

   // FadeTime 0.1: half way after 0.05 s, full after another 0.1, gone after 0.25.
   const struct
   {
      bool visible;
      F32 dt, fade;
   } fades[] = {{true, 0.05f, 0.5f}, {true, 0.1f, 1.0f}, {false, 0.025f, 0.75f}, {false, 0.25f, 0.0f},
                {false, 0.1f, 0.0f}};
   for (const auto& c : fades)
   {
      ramp->stepFlareFade(c.visible, c.dt);
      EXPECT_NEAR(c.fade, ramp->getFlareFade(), 1e-5f) << c.visible << " " << c.dt;
   }
}

TEST_F(LightTest, FlareBitmapIsStoredInTheDatablockAndSentAgain)
{
   fxLight* object = light("FlareBitmap = \"common/lighting/corona\";");
   EXPECT_FALSE(object->getFlareTexture()); // the host loads no textures
   // Creating the light may already have set this bit. Clearing it first makes the final check
   // depend on loadFlareTexture() alone.
   object->clearMaskBits(fxLight::configMask);
   // The new name goes into the datablock even though the host loads no texture, because clients
   // learn of it through the next update. Other lights on the same datablock would see the new
   // name as well.
   object->loadFlareTexture("common/lighting/other");
   EXPECT_STREQ("common/lighting/other", object->getLightData()->flareBitmap);
   EXPECT_TRUE(object->getDirtyMask() & fxLight::configMask);
}
} // namespace
