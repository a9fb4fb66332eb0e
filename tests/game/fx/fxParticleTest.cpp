// Particle datablocks: the checks of onAdd with their warnings, the network
// form against makeEffectBits.py, the particle start and key interpolation,
// and the global counter's script functions.
#include "fxTestSupport.h"
#include "game/fx/particle.h"
#include "gfx/gfxVertexColor.h"

#include <cmath>

namespace
{
class ParticleDataTest : public EffectsTest
{
};

// Sets "name" or "name[index]" fields from "field=value" texts.
void setFields(SimObject* object, std::initializer_list<const char*> fields)
{
   for (const char* text : fields)
   {
      std::string field(text);
      // The value is cut off first, because the next line shortens the text it comes from.
      // "times[2]=0.25" gives the value "0.25", then the field "times" and the index "2".
      const std::string value = field.substr(field.find('=') + 1);
      field = field.substr(0, field.find('='));
      std::string index;
      if (const size_t open = field.find('['); open != std::string::npos)
      {
         index = field.substr(open + 1, field.find(']') - open - 1);
         field = field.substr(0, open);
      }
      // Field names are looked up by their interned pointer, hence the StringTable call. A field
      // without brackets passes a null index.
      object->setDataField(StringTable::insert(field.c_str()), index.empty() ? nullptr : index.c_str(),
                           value.c_str());
   }
}

// Each rule: the fields given, whether the datablock registers, the one
// warning and the value left behind.
TEST_F(ParticleDataTest, TheTenRulesRepairOrRefuseWithTheirWarnings)
{
   // The warning is a printf pattern whose %d takes the number of the case, as each datablock is
   // registered under its own name, P1, P2 and so on.
   struct Case
   {
      std::initializer_list<const char*> fields;
      bool registers;
      const char* warning;
      const char* field;
      const char* index;
      const char* value;
   };
   // A refused datablock can still be repaired: framesPerSec 201 fails the registration, yet the
   // field is left at 20. spinSpeed is the exception and keeps its 20000. Among the accepted ones,
   // a variance of 300 against a lifetime of 300 becomes 299, one below it.
   const Case cases[] = {
      {{"dragCoefficient=-1"}, true, "ParticleData(P%d) drag coeff less than 0", "dragCoefficient", nullptr, "0"},
      {{"lifetimeMS=0"}, true, "ParticleData(P%d) lifetime < 1 ms", "lifetimeMS", nullptr, "1"},
      {{"lifetimeMS=300", "lifetimeVarianceMS=300"}, true, "ParticleData(P%d) lifetimeVariance >= lifetime",
       "lifetimeVarianceMS", nullptr, "299"},
      {{"spinSpeed=20000"}, false, "ParticleData(P%d) spinSpeed invalid", "spinSpeed", nullptr, "20000"},
      {{"spinRandomMin=-20000"}, false, "ParticleData(P%d) spinRandomMin invalid", "spinRandomMin", nullptr,
       "-360"},
      {{"spinRandomMin=30", "spinRandomMax=10"}, false,
       "ParticleData(P%d) spinRandomMin greater than spinRandomMax", "spinRandomMin", nullptr, "-10"},
      {{"spinRandomMin=10", "spinRandomMax=20000"}, false, "ParticleData(P%d) spinRandomMax invalid",
       "spinRandomMax", nullptr, "360"},
      {{"framesPerSec=-1"}, false, "ParticleData(P%d) framesPerSec invalid", "framesPerSec", nullptr, "20"},
      {{"framesPerSec=201"}, false, "ParticleData(P%d) framesPerSec invalid", "framesPerSec", nullptr, "20"},
      {{"times[1]=0.5", "times[2]=0.25", "times[3]=1"}, true, "ParticleData(P%d) times[2] < times[1]",
       "times", "2", "0.5"},
   };
   S32 n = 0;
   for (const Case& c : cases)
   {
      ++n;
      // A new capture for each case keeps earlier warnings out, so comparing the whole list also
      // proves that just one warning was given.
      ConsoleCapture capture;
      auto* data = new ParticleData;
      setFields(data, c.fields);
      const std::string name = "P" + std::to_string(n);
      const bool registered = data->registerObject(name.c_str());
      EXPECT_EQ(c.registers, registered) << c.warning;
      char warning[128];
      std::snprintf(warning, sizeof(warning), c.warning, n);
      EXPECT_EQ(std::vector<std::string>{warning}, capture.warnings()) << c.warning;
      // The field is read whether or not the registration worked, since the repairs of refused
      // datablocks are checked too.
      EXPECT_STREQ(c.value, data->getDataField(StringTable::insert(c.field), c.index)) << c.warning;
      // A registered datablock has to leave the simulation through deleteObject. A refused one
      // never entered it and is simply deleted.
      if (registered)
         data->deleteObject();
      else
         delete data;
   }
}

// A frame count beyond the 50 texture entries fails the datablock.
TEST_F(ParticleDataTest, AFrameCountAboveFiftyIsRefused)
{
   ConsoleCapture capture;
   auto* data = new ParticleData;
   data->frameCount = 51;
   EXPECT_FALSE(data->registerObject("Frames51"));
   EXPECT_EQ(std::vector<std::string>{"ParticleData(Frames51) numFrames invalid"}, capture.warnings());
   // The count is cut to 50 even though the datablock is refused, so the field never stays beyond
   // the texture array.
   EXPECT_EQ(50u, data->frameCount);
   delete data;
}

// The times are forced into order: times[0] becomes 0 and each later key
// at least the one before it.
TEST_F(ParticleDataTest, KeyTimesComeOutInOrder)
{
   fxEval("datablock ParticleData(OrderedTimes) { times[0] = 0.4; times[1] = 0.2; times[2] = 0.9; times[3] = 0.1; };");
   auto* data = find<ParticleData>("OrderedTimes");
   ASSERT_TRUE(data);
   // times[0] has to be zeroed before the others are compared. Otherwise 0.2 would be measured
   // against 0.4 and raised to it, while here it stays; only the last key, 0.1, is lifted to the
   // 0.9 before it.
   EXPECT_EQ(0.0f, data->times[0]);
   EXPECT_EQ(0.2f, data->times[1]);
   EXPECT_EQ(0.9f, data->times[2]);
   EXPECT_EQ(0.9f, data->times[3]);
}

// --- network form ------------------------------------------------------------------------------------

TEST_F(ParticleDataTest, TheDefaultsSendTwoKeysAsTheGolden)
{
   // The datablock is packed without being registered, so the bytes show the constructor's values
   // untouched by the checks of onAdd.
   ParticleData data;
   U8 bytes[128] = {};
   BitStream stream(bytes, sizeof(bytes));
   data.packData(&stream);
   EXPECT_EQ(fxFixture("particleDataDefaults.bin"), fxWritten(stream, bytes));

   // A client's keys 2 and 3 keep their own values.
   std::vector<U8> golden = fxFixture("particleDataDefaults.bin");
   BitStream in(golden.data(), S32(golden.size()));
   ParticleData copy;
   // These two values lie in keys the stream does not carry. They would be lost if unpackData
   // reset the keys it does not receive.
   copy.sizes[2] = 7.0f;
   copy.times[3] = 0.75f;
   copy.unpackData(&in);
   EXPECT_FALSE(in.hasError());
   EXPECT_EQ(1000, copy.lifetimeMS);
   EXPECT_EQ(7.0f, copy.sizes[2]);
   EXPECT_EQ(0.75f, copy.times[3]);
   EXPECT_EQ(1.0f, copy.times[1]);
}

TEST_F(ParticleDataTest, AFullDataBlockPacksToTheGoldenAndReadsBack)
{
   ParticleData data;
   data.dragCoefficient = 1.5f;
   data.windCoefficient = 0.5f;
   data.gravityCoefficient = -3.0f;
   data.inheritedVelFactor = 0.25f;
   data.lifetimeMS = 500;
   data.lifetimeVarianceMS = 100;
   data.spinRandomMin = -90.0f;
   data.spinRandomMax = 90.0f;
   data.useInvAlpha = true;
   data.colors[0].set(1, 0, 0, 1);
   data.colors[1].set(0, 1, 0, 0.5f);
   data.colors[2].set(0, 0, 1, 1);
   data.sizes[0] = 2.0f;
   data.sizes[1] = 4.0f;
   data.sizes[2] = 8.0f;
   data.times[1] = 0.5f;
   // A key at time 1 is the last one sent, so this datablock sends three keys where the defaults,
   // with times[1] at 1, send two.
   data.times[2] = 1.0f;
   data.textureNameList[0] = StringTable::insert("{}");
   data.textureNameList[2] = StringTable::insert("notSent"); // after an unset entry
   U8 bytes[128] = {};
   BitStream stream(bytes, sizeof(bytes));
   data.packData(&stream);
   EXPECT_EQ(fxFixture("particleData.bin"), fxWritten(stream, bytes));

   std::vector<U8> golden = fxFixture("particleData.bin");
   BitStream in(golden.data(), S32(golden.size()));
   ParticleData copy;
   copy.unpackData(&in);
   EXPECT_FALSE(in.hasError());
   // Drag and gravity travel with reduced precision and come back only close to what was sent,
   // whereas the wind coefficient and the spin limits are expected back exactly.
   EXPECT_NEAR(1.5f, copy.dragCoefficient, 0.005f);
   EXPECT_EQ(0.5f, copy.windCoefficient);
   EXPECT_NEAR(-3.0f, copy.gravityCoefficient, 0.005f);
   EXPECT_EQ(500, copy.lifetimeMS);
   EXPECT_EQ(100, copy.lifetimeVarianceMS);
   EXPECT_EQ(-90.0f, copy.spinRandomMin);
   EXPECT_EQ(90.0f, copy.spinRandomMax);
   EXPECT_TRUE(copy.useInvAlpha);
   EXPECT_EQ(1.0f, copy.colors[0].red);
   // A colour channel of 0 or 1 survives the trip exactly, but one in between is rounded to a step
   // of the packed form.
   EXPECT_NEAR(0.5f, copy.colors[1].alpha, 0.01f);
   EXPECT_NEAR(8.0f, copy.sizes[2], 0.01f);
   EXPECT_EQ(1.0f, copy.times[2]);
   EXPECT_STREQ("{}", copy.textureNameList[0]);
   // The list of names ends at the first unset entry, so one name arrives and the third entry is
   // not sent.
   EXPECT_EQ(nullptr, copy.textureNameList[1]);
}

// Six bits can announce 63 names; the datablock holds 50.
TEST_F(ParticleDataTest, MoreThanFiftyTextureNamesAreAPacketError)
{
   U8 bytes[256] = {};
   BitStream out(bytes, sizeof(bytes));
   ParticleData data;
   data.packData(&out);
   const S32 end = out.getCurPos();
   // With no texture names set, the packed form ends in the six-bit count of names. Going back six
   // bits overwrites that count alone and leaves all before it valid.
   out.setCurPos(U32(end - 6));
   out.writeInt(51, 6);
   // As many strings follow as the count announces, so the stream does not run out and the refusal
   // can come only from the count.
   for (U32 i = 0; i < 51; ++i)
      out.writeString("");
   BitStream in(bytes, sizeof(bytes));
   ParticleData copy;
   copy.textureNameList[0] = StringTable::insert("kept");
   copy.unpackData(&in);
   EXPECT_TRUE(in.hasError());
   EXPECT_STRNE("", NetConnection::getPacketError());
   // The count is checked before any name is stored, so a refused stream leaves the existing names
   // alone.
   EXPECT_STREQ("kept", copy.textureNameList[0]);
}

// --- particles -------------------------------------------------------------------------------------------

TEST_F(ParticleDataTest, StartingAParticleAddsInheritedVelocityAndDrawsItsLifetimeAndSpin)
{
   ParticleData data;
   data.inheritedVelFactor = 0.5f;
   data.constantAcceleration = 2.0f;
   data.lifetimeMS = 1000;
   data.lifetimeVarianceMS = 100;
   data.spinSpeed = 10.0f;
   data.spinRandomMin = -5.0f;
   data.spinRandomMax = 5.0f;
   Particle particle;
   // The particle already has its ejection velocity when initParticle is called, and the inherited
   // part is added to it: (1, 0, 0) plus 0.5 times (0, 4, 0) is (1, 2, 0).
   particle.velocity.set(1, 0, 0);
   // A second generator with the same seed foretells the draws. The order matters: first a raw
   // number for the lifetime, then a unit number for the spin. An added or swapped draw in
   // initParticle breaks the expectations below.
   MRandomLCG expect(1234);
   Platform::randomGenerator().setSeed(1234);
   data.initParticle(&particle, Point3F(0, 4, 0));
   EXPECT_EQ(&data, particle.datablock);
   EXPECT_EQ(Point3F(1, 2, 0), particle.velocity);
   // The acceleration is the constant 2 times the velocity after inheriting, so it has to be
   // computed second. From the ejection velocity alone it would be (2, 0, 0).
   EXPECT_EQ(Point3F(2, 4, 0), particle.acceleration);
   const U32 raw = expect.nextRaw();
   // The remainder by 201 runs from 0 to 200, so both ends of the variance can occur: lifetimes
   // from 900 to 1100 ms.
   EXPECT_EQ(1000u + (raw % 201u) - 100u, particle.lifetimeMS);
   // The random part is spread over the 10 between the two limits and added to spinSpeed, which
   // gives a spin from 5 to 15.
   EXPECT_FLOAT_EQ(10.0f - 5.0f + expect.nextUnit() * 10.0f, particle.spinRate);
}

// Each channel times 255, truncated; keys a script set beyond 0..1 clamp.
TEST_F(ParticleDataTest, VertexColoursTruncateAndClamp)
{
   GFXVertexColor packed;
   vertexColorFromColorF(packed, ColorF(0.5f, 1.0f, 0.999f, 0.25f));
   // 0.5 times 255 is 127.5 and 0.999 times 255 is about 254.7; rounding would give 128 and 255
   // instead of 127 and 254.
   EXPECT_EQ(ColorI(127, 255, 254, 63), packed.getColor());
   // Clamping has to come before the conversion to an integer, since 1e20 does not fit in one and
   // converting it is undefined. NAN ends as 0.
   vertexColorFromColorF(packed, ColorF(2.0f, -1.0f, 1e20f, NAN));
   EXPECT_EQ(ColorI(255, 0, 255, 0), packed.getColor());
}

// --- the counter --------------------------------------------------------------------------------------

TEST_F(ParticleDataTest, TheCounterSamplesKeepTheLargestAndAResetCanGoBelowZero)
{
   // The counter is global and shared by all tests in the process, so this one resets it at the
   // start and again at the end.
   fxEval("resetParticleCount();");
   EXPECT_EQ("0", fxEval("return getMaxParticleCount();"));
   ParticleCounter::add(5);
   EXPECT_EQ("5", fxEval("return getParticleCount();"));
   ParticleCounter::add(-3);
   EXPECT_EQ("2", fxEval("return getParticleCount();"));
   EXPECT_EQ("5", fxEval("return getMaxParticleCount();"));
   fxEval("resetParticleCount();");
   EXPECT_EQ("0", fxEval("return getMaxParticleCount();"));
   // The reset set the live count to 0 as well as the maximum: with the old count of 2 kept, this
   // would give 0 and not -2.
   ParticleCounter::add(-2); // particles alive at the reset die later
   EXPECT_EQ("-2", fxEval("return getParticleCount();"));
   EXPECT_EQ("0", fxEval("return getMaxParticleCount();"));
   fxEval("resetParticleCount();");
}
} // namespace
