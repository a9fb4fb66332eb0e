// Particle emitters: the datablock's particles string, its checks and
// network form (against makeEffectBits.py), emission timing along a
// segment, bursts, ageing and removal, the limits on periods, pool size and
// received id counts, and the one render instance per emitter that the
// recording device draws.
#include "fxTestSupport.h"
#include "gfx/Null/gfxRecordingDevice.h"
#include "gfx/renderInstance/renderInstMgr.h"
#include "gfx/texture/gfxTextureManager.h"

#include <algorithm>

namespace
{
// The fixture declares two shared particle kinds before each test, and its helpers build emitters
// from them. Tests that need other fields declare their own datablocks, so the numbers expected
// below follow from the fields given here or there plus the defaults.
class ParticleEmitterTest : public EffectsTest
{
protected:
   void SetUp() override
   {
      EffectsTest::SetUp();
      // The 1000 ms lifetime enters the pool size and the ageing sums below. The 100000 ms kind
      // outlives the time any test here simulates, so its particles go only when their datablock
      // is deleted.
      fxEval("datablock ParticleData(EmitTestParticle) { lifetimeMS = 1000; };"
             "datablock ParticleData(EmitTestLong) { lifetimeMS = 100000; };");
   }

   // An emitter of a datablock declared with the given fields.
   ParticleEmitter* emitter(const std::string& name, const std::string& fields)
   {
      // The extra fields are pasted in after the particles string, so each must end with its own
      // semicolon, and an empty string leaves the defaults.
      fxEval("datablock ParticleEmitterData(" + name + ") { particles = \"EmitTestParticle\";" + fields + "};");
      auto* data = find<ParticleEmitterData>(name.c_str());
      // EXPECT is used because googletest's ASSERT macros return without a value, which a function
      // returning a pointer can't do. A failure here is therefore reported but does not stop the
      // test.
      EXPECT_TRUE(data) << name;
      ParticleEmitter* made = ParticleEmitter::create(data);
      EXPECT_TRUE(made) << name;
      return keep(made);
   }
   // The x of every live particle, in ascending order.
   static std::vector<F32> xs(const ParticleEmitter* e)
   {
      // Sorting makes the result independent of storage order, which is not the order of emission
      // once a dead particle's slot has been filled by the last one.
      std::vector<F32> out;
      for (S32 i = 0; i < e->getLiveCount(); ++i)
         out.push_back(e->getParticle(i).position.x);
      std::sort(out.begin(), out.end());
      return out;
   }
};

// --- the datablock ------------------------------------------------------------------------------------

TEST_F(ParticleEmitterTest, TheParticlesStringNamesKindsByNameOrId)
{
   ConsoleCapture capture;
   const std::string id = fxEval("return EmitTestLong.getId();");
   // The string mixes a tab and a space as separators, and a name with a numeric id. The unknown
   // third entry costs a warning but not the datablock, which keeps the two kinds it found.
   fxEval("datablock ParticleEmitterData(TwoKinds) { particles = \"EmitTestParticle\t" + id + " Missing\"; };");
   auto* data = find<ParticleEmitterData>("TwoKinds");
   ASSERT_TRUE(data);
   ASSERT_EQ(2u, data->particleDataBlocks.size());
   EXPECT_EQ(find<ParticleData>("EmitTestLong"), data->particleDataBlocks[1]);
   // Comparing the whole list also proves that the two entries that resolved gave no warning.
   EXPECT_EQ(std::vector<std::string>{"ParticleEmitterData(TwoKinds) unable to find particle datablock: Missing"},
             capture.warnings());
}

TEST_F(ParticleEmitterTest, BadParticlesStringsAndPeriodsAreRefused)
{
   struct Case
   {
      const char* name;
      const char* fields;
      const char* warning;
   };
   // Each case fails a different check: no words at all, words of which none resolves, and a
   // period of zero with an otherwise good string.
   const Case cases[] = {
      {"Blank", "particles = \" \t\";", "ParticleEmitterData(Blank) invalid particles string.  No datablocks found"},
      {"NoneFound", "particles = \"Nope Neither\";",
       "ParticleEmitterData(NoneFound) unable to find any particle datablocks"},
      {"ZeroPeriod", "particles = \"EmitTestParticle\"; ejectionPeriodMS = 0;",
       "ParticleEmitterData(ZeroPeriod) ejectionPeriodMS must be above 0"},
   };
   for (const Case& c : cases)
   {
      // A fresh capture for each case keeps one case's warnings from satisfying the next.
      ConsoleCapture capture;
      fxEval(std::string("datablock ParticleEmitterData(") + c.name + ") {" + c.fields + "};");
      // Refused means that nothing is left registered under the name, not just that a warning was
      // printed.
      EXPECT_FALSE(find<ParticleEmitterData>(c.name)) << c.name;
      const std::vector<std::string> warnings = capture.warnings();
      // The warning is searched for, not compared with the whole list, so further console warnings
      // about the failed declaration do no harm.
      EXPECT_TRUE(std::find(warnings.begin(), warnings.end(), c.warning) != warnings.end()) << c.name;
   }
}

// A variance equal to the period would divide by zero when the pool is
// sized: the difference counts as 1.
TEST_F(ParticleEmitterTest, AVarianceAsLongAsThePeriodSizesThePoolWithoutDividingByZero)
{
   fxEval("datablock ParticleEmitterData(EqualVariance) { particles = \"EmitTestParticle\";"
          " ejectionPeriodMS = 100; periodVarianceMS = 100; };");
   auto* data = find<ParticleEmitterData>("EqualVariance");
   ASSERT_TRUE(data);
   // The estimate is lifetime over shortest period, plus 8: 1000 / max(100 - 100, 1) + 8 = 1008.
   EXPECT_EQ(1000 / 1 + 8, data->poolSizeEstimate);
   // And a variance beyond it never stalls an emission step.
   data->periodVarianceMS = 300;
   ParticleEmitter* e = keep(ParticleEmitter::create(data));
   ASSERT_TRUE(e);
   e->emitParticles(Point3F(0, 0, 0), Point3F(0, 0, 0), Point3F(0, 0, 1), Point3F(0, 0, 0), 1000);
   EXPECT_GT(e->getLiveCount(), 0);
}

TEST_F(ParticleEmitterTest, TheDataBlockPacksToTheGoldenAndReadsBack)
{
   // The values differ from one another, so two fields packed in the wrong order or from the wrong
   // member change the bytes.
   ParticleEmitterData data;
   data.ejectionPeriodMS = 100;
   data.periodVarianceMS = 20;
   data.ejectionVelocity = 2.5f;
   data.velocityVariance = 0.75f;
   data.ejectionOffset = 0.5f;
   data.thetaMin = 10.0f;
   data.thetaMax = 80.0f;
   data.phiReferenceVel = 45.0f;
   data.orientParticles = true;
   data.lifetimeMS = 4000;
   data.lifetimeVarianceMS = 500;
   data.useEmitterColors = true;
   // The ids are put in by hand because this datablock is a plain local that never resolved a
   // particles string; the network form carries ids, not names.
   data.particleIds.push_back(5001);
   data.particleIds.push_back(5002);
   U8 bytes[128] = {};
   BitStream out(bytes, sizeof(bytes));
   data.packData(&out);
   EXPECT_EQ(fxFixture("particleEmitterData.bin"), fxWritten(out, bytes));

   // Reading starts from the fixture and not from the bytes just written, so a mistake made alike
   // in packing and unpacking can't cancel out. The vector is a local copy because the stream
   // takes a pointer to writable bytes.
   std::vector<U8> golden = fxFixture("particleEmitterData.bin");
   BitStream in(golden.data(), S32(golden.size()));
   ParticleEmitterData copy;
   copy.unpackData(&in);
   EXPECT_FALSE(in.hasError());
   EXPECT_EQ(20, copy.periodVarianceMS);
   EXPECT_FLOAT_EQ(2.5f, copy.ejectionVelocity);
   EXPECT_FLOAT_EQ(0.5f, copy.ejectionOffset);
   EXPECT_EQ(45.0f, copy.phiReferenceVel);
   // This field and orientOnVelocity were not set above, so the values expected here are the
   // defaults.
   EXPECT_EQ(360.0f, copy.phiVariance);
   EXPECT_TRUE(copy.orientParticles);
   EXPECT_TRUE(copy.orientOnVelocity);
   EXPECT_EQ(500, copy.lifetimeVarianceMS);
   EXPECT_TRUE(copy.useEmitterColors);
   ASSERT_EQ(2u, copy.particleIds.size());
   EXPECT_EQ(5002, copy.particleIds[1]);
}

// The id count comes from the peer: above the cap, or more ids than the
// bits left can hold, is a packet error.
TEST_F(ParticleEmitterTest, AnUnboundedParticleIdCountIsAPacketError)
{
   // The two counts reach the two separate checks. The first is one above the cap; 40 ids would
   // need 40 x 32 = 1280 bits, while the three written below supply 96 and the padding of the last
   // byte.
   for (U32 count : {ParticleEmitterData::MaxParticleIds + 1, 40u})
   {
      // The packet error is shared static state, so without this the second count would pass on
      // the text left by the first.
      NetConnection::clearPacketError();
      ParticleEmitterData data;
      U8 bytes[256] = {};
      BitStream out(bytes, sizeof(bytes));
      data.packData(&out);
      // With no ids the packed form ends in the 32-bit count, so stepping back 32 bits lets the
      // next write replace that count and leave the fields before it intact. A field packed after
      // the ids would break this.
      out.setCurPos(U32(out.getCurPos() - 32));
      out.write(count);
      for (U32 i = 0; i < 3; ++i)
         out.write(S32(7));
      // The reader gets just the bytes written, rounded up, and not the whole 256-byte buffer,
      // whose zeros would otherwise pass for more ids.
      BitStream in(bytes, (out.getCurPos() + 7) / 8);
      ParticleEmitterData copy;
      copy.unpackData(&in);
      EXPECT_TRUE(in.hasError()) << count;
      EXPECT_STRNE("", NetConnection::getPacketError()) << count;
      // A refused count must leave no partial list, not even the three ids that were really there.
      EXPECT_TRUE(copy.particleIds.empty()) << count;
   }
}

// --- emission ------------------------------------------------------------------------------------------

// Particles start along the segment at their time within the step, so the
// x of a particle on a 0..250 segment is its time in milliseconds.
TEST_F(ParticleEmitterTest, PeriodHundredWithQuarterSecondStepsSpawnsOnTheBeat)
{
   // With no ejection speed each particle stays where it was spawned, so its x can be read as its
   // spawn time.
   ParticleEmitter* e = emitter("Beat", "ejectionVelocity = 0; velocityVariance = 0;");
   e->emitParticles(Point3F(0, 0, 0), Point3F(250, 0, 0), Point3F(0, 0, 1), Point3F(0, 0, 0), 250);
   EXPECT_EQ((std::vector<F32>{100, 200}), xs(e));
   // The third particle is due at 300 ms, which is 50 ms into the next step.
   EXPECT_EQ(50u, e->getNextParticleMS());
   e->emitParticles(Point3F(0, 0, 0), Point3F(250, 0, 0), Point3F(0, 0, 1), Point3F(0, 0, 0), 250);
   // The second step adds 50, 150 and 250 to the 100 and 200 already there. Emitting does not move
   // or age the older particles; advanceFrame does that.
   EXPECT_EQ((std::vector<F32>{50, 100, 150, 200, 250}), xs(e));
   // A step shorter than the wait only shortens it.
   e->emitParticles(Point3F(0, 0, 0), Point3F(250, 0, 0), Point3F(0, 0, 1), Point3F(0, 0, 0), 30);
   EXPECT_EQ(5, e->getLiveCount());
   // The particle at 250 fell on the very end of its step, so the wait began again at 100, and 100
   // - 30 = 70.
   EXPECT_EQ(70u, e->getNextParticleMS());
   // The clock adds up the steps whether or not they spawned: 250 + 250 + 30.
   EXPECT_EQ(530u, e->getInternalClockMS());
}

// A particle datablock deleted after its emitter's (by script) makes no
// particles; the emitter's other uses go on.
TEST_F(ParticleEmitterTest, AParticleDataBlockDeletedLaterMakesNoParticles)
{
   ParticleEmitter* e = emitter("Orphan", "ejectionVelocity = 1; velocityVariance = 0;");
   fxEval("EmitTestParticle.delete();");
   auto* data = find<ParticleEmitterData>("Orphan");
   ASSERT_TRUE(data);
   // The entry stays in the list and its reference turns null, so code that picks a kind has to
   // test the reference and not just the list's size.
   ASSERT_EQ(1u, data->particleDataBlocks.size());
   EXPECT_EQ(nullptr, data->particleDataBlocks[0].getObject());
   // Both ways of spawning must cope with the null kind. The 300 ms step would otherwise make
   // three particles at the default period.
   e->emitBurst(Point3F(0, 0, 0), Point3F(0, 0, 1), 1.0f, Point3F(0, 0, 0), 5);
   e->emitParticles(Point3F(0, 0, 0), Point3F(0, 0, 0), Point3F(0, 0, 1), Point3F(0, 0, 0), 300);
   EXPECT_EQ(0, e->getLiveCount());
}

// A particle datablock deleted by script while its particles live: they go
// at once and leave the count; the emitter's particles of its other kind
// live, move and draw on.
TEST_F(ParticleEmitterTest, ParticlesOfADeletedKindGoWithIt)
{
   fxEval("datablock ParticleData(Doomed) { lifetimeMS = 5000; };"
          "datablock ParticleEmitterData(Mixed) { particles = \"Doomed EmitTestLong\"; };");
   ParticleEmitter* e = keep(ParticleEmitter::create(find<ParticleEmitterData>("Mixed")));
   ASSERT_TRUE(e);
   const ParticleData* survivor = find<ParticleData>("EmitTestLong");
   // Forty particles make it practically certain that both kinds occur. The split is counted
   // below, not assumed, and the test stops if either kind is absent, since it would then prove
   // nothing.
   e->emitBurst(Point3F(0, 0, 0), Point3F(0, 0, 1), 1.0f, Point3F(0, 0, 0), 40);
   ASSERT_EQ(40, e->getLiveCount());
   S32 kept = 0;
   for (S32 i = 0; i < e->getLiveCount(); ++i)
      kept += e->getParticle(i).datablock == survivor;
   ASSERT_GT(kept, 0);
   ASSERT_LT(kept, 40);
   // The counter is compared with its value before the deletion, so particles alive elsewhere
   // don't matter.
   const S32 before = ParticleCounter::current();

   fxEval("Doomed.delete();");
   // No advanceFrame comes between the deletion and this check: the particles must leave at once,
   // as they would otherwise point at a deleted datablock.
   EXPECT_EQ(kept, e->getLiveCount());
   for (S32 i = 0; i < e->getLiveCount(); ++i)
      EXPECT_EQ(survivor, e->getParticle(i).datablock) << i;
   // The shared counter drops by the particles removed; if 22 were kept, it drops by 18.
   EXPECT_EQ(before - (40 - kept), ParticleCounter::current());
   e->advanceFrame(0.1f);
   EXPECT_EQ(kept, e->getLiveCount());
   EXPECT_EQ(100u, e->getParticle(0).ageMS);
   e->buildVertices(Point3F(0, -10, 0));
   // Four vertices for each particle is a lower bound, because the vertex buffer is static and may
   // be larger than this emitter needs.
   EXPECT_LE(size_t(4 * kept), ParticleEmitter::vertices().size());

   // The last kind going empties the emitter, which then goes when asked.
   e->setDeleteWhenEmpty();
   fxEval("EmitTestLong.delete();");
   EXPECT_EQ(0, e->getLiveCount());
   e->advanceFrame(0.1f);
   EXPECT_TRUE(e->isDeleteOnTick());
}

TEST_F(ParticleEmitterTest, ABurstWithAZeroNormalGoesUpAndEjectsAlongItsPoints)
{
   // With theta and phi fixed at zero, a particle's direction has no spread and must equal the
   // direction from the centre to its own starting point.
   ParticleEmitter* e = emitter("Burst", "ejectionVelocity = 1; velocityVariance = 0; thetaMax = 0;"
                                         " phiVariance = 0;");
   // The normal is 0.005 long, not exactly zero: a length this small counts as zero and gives way
   // to straight up.
   e->emitBurst(Point3F(10, 10, 10), Point3F(0, 0, 0.005f), 2.0f, Point3F(0, 0, 0), 25);
   ASSERT_EQ(25, e->getLiveCount());
   for (S32 i = 0; i < 25; ++i)
   {
      const Particle& p = e->getParticle(i);
      // Points lie in the half of the sphere around the normal, so with up as the normal each z is
      // above the centre's.
      EXPECT_GT(p.position.z, 10.0f);
      EXPECT_LE(std::fabs(p.position.x - 10.0f), 2.0f);
      Point3F out = p.position - Point3F(10, 10, 10);
      out.normalize();
      EXPECT_NEAR(0.0f, (p.ejectionDirection - out).len(), 1e-4f); // theta 0: along the point
   }
   // The box is the burst's centre plus and minus its radius: 10 - 2 = 8 and 10 + 2 = 12.
   EXPECT_EQ(Box3F(8, 8, 8, 12, 12, 12), e->getObjBox());
}

TEST_F(ParticleEmitterTest, SwitchingParticlesOffStopsEmissionButTheLivingAgeOn)
{
   ParticleEmitter* e = emitter("Switch", "");
   e->emitParticles(Point3F(0, 0, 0), Point3F(0, 0, 0), Point3F(0, 0, 1), Point3F(0, 0, 0), 300);
   ASSERT_EQ(3, e->getLiveCount());
   // The preference is changed after the emitter exists and has emitted, so emission has to look
   // at its current value and not one kept from creation.
   Con::setVariable("$pref::video::enableparticles", "0");
   e->emitParticles(Point3F(0, 0, 0), Point3F(0, 0, 0), Point3F(0, 0, 1), Point3F(0, 0, 0), 300);
   e->emitBurst(Point3F(0, 0, 0), Point3F(0, 0, 1), 1.0f, Point3F(0, 0, 0), 10);
   EXPECT_EQ(3, e->getLiveCount());
   e->advanceFrame(0.1f);
   // Emission stops but ageing doesn't, so particles already alive can still run out.
   EXPECT_EQ(100u, e->getParticle(0).ageMS);
}

// --- ageing ---------------------------------------------------------------------------------------------

TEST_F(ParticleEmitterTest, AgeingIsCappedAtHalfASecondAndTheDeadAreReplacedByTheLast)
{
   ParticleEmitter* e = emitter("Ageing", "");
   // The default period of 100 ms spawns at 100, 200 and so on up to 1000, the end of the step
   // included, which makes ten.
   e->emitParticles(Point3F(0, 0, 0), Point3F(1000, 0, 0), Point3F(0, 0, 1), Point3F(0, 0, 0), 1000);
   ASSERT_EQ(10, e->getLiveCount());
   const S32 before = ParticleCounter::current();
   e->advanceFrame(0.7f);
   for (S32 i = 0; i < e->getLiveCount(); ++i)
      EXPECT_EQ(500u, e->getParticle(i).ageMS);
   e->advanceFrame(0.5f); // 1000 ms: none is older than its lifetime yet
   EXPECT_EQ(10, e->getLiveCount());
   e->setDeleteWhenEmpty();
   // One more millisecond makes the age 1001, past the lifetime, and all ten die in the same pass.
   // A loop that moves the last particle into a dead slot must look at that slot again or it would
   // leave some behind.
   e->advanceFrame(0.001f);
   EXPECT_EQ(0, e->getLiveCount());
   EXPECT_EQ(before - 10, ParticleCounter::current());
   // Emptying the emitter only marks it. The deletion comes with the next simulateTick, so a
   // caller still inside advanceFrame keeps a valid object.
   EXPECT_TRUE(e->isDeleteOnTick());
   // The SimObjectPtr turns null when its object is deleted, which lets the test look at the
   // result without touching freed memory.
   SimObjectPtr<ParticleEmitter> alive(e);
   e->simulateTick(nullptr);
   EXPECT_FALSE(alive);
}

TEST_F(ParticleEmitterTest, ParticlesFallWithGravityAndDriftWithTheSharedWind)
{
   fxEval("datablock ParticleData(Falling) { gravityCoefficient = 1; windCoefficient = 2; };"
          "datablock ParticleEmitterData(FallEmitter) { particles = \"Falling\"; ejectionVelocity = 0;"
          " velocityVariance = 0; };");
   ParticleEmitter* e = keep(ParticleEmitter::create(find<ParticleEmitterData>("FallEmitter")));
   ASSERT_TRUE(e);
   e->emitParticles(Point3F(0, 0, 0), Point3F(0, 0, 0), Point3F(0, 0, 1), Point3F(0, 0, 0), 100);
   ASSERT_EQ(1, e->getLiveCount());
   // The wind is static and shared by all emitters. Setting it after the particle was spawned
   // shows that it is applied while advancing and not fixed at birth.
   ParticleEmitter::windVelocity.set(-1, 0, 0);
   e->advanceFrame(0.5f);
   const Particle& p = e->getParticle(0);
   // a = -wind x 2 + gravity: (2, 0, -9.81); v = a x 0.5; x = v x 0.5.
   EXPECT_NEAR(1.0f, p.velocity.x, 1e-5f);
   EXPECT_NEAR(-4.905f, p.velocity.z, 1e-4f);
   // The new velocity moves the particle in the same frame: 1 x 0.5 = 0.5. Using the old velocity
   // would give 0, and the mean of both 0.25.
   EXPECT_NEAR(0.5f, p.position.x, 1e-5f);
}

// Equal key times at the particle's age give the earlier key (not 0 / 0);
// beyond the last key the particle keeps what it had.
TEST_F(ParticleEmitterTest, KeysInterpolateAndEqualTimesGiveTheEarlierKey)
{
   // Keys 1 and 2 share the time 0.5 but have different sizes, 2 and 6, so the size tells which
   // key was taken.
   fxEval("datablock ParticleData(Keyed) { times[1] = 0.5; times[2] = 0.5; times[3] = 0.75;"
          " sizes[0] = 0; sizes[1] = 2; sizes[2] = 6; sizes[3] = 10; };"
          "datablock ParticleEmitterData(KeyEmitter) { particles = \"Keyed\"; };");
   ParticleEmitter* e = keep(ParticleEmitter::create(find<ParticleEmitterData>("KeyEmitter")));
   ASSERT_TRUE(e);
   // A hand-made particle lets the test choose the age directly; updateKeys needs its datablock,
   // lifetime and age.
   Particle p;
   p.datablock = find<ParticleData>("Keyed");
   p.lifetimeMS = 1000;
   p.ageMS = 250;
   e->updateKeys(&p);
   // The age as a fraction is 250 / 1000 = 0.25, halfway from key 0 at 0 to key 1 at 0.5, so the
   // size is halfway from 0 to 2.
   EXPECT_FLOAT_EQ(1.0f, p.size);
   p.ageMS = 500;
   e->updateKeys(&p);
   EXPECT_FLOAT_EQ(2.0f, p.size);
   p.ageMS = 625;
   e->updateKeys(&p);
   // 0.625 is halfway from 0.5 to 0.75, so the size is halfway from 6 to 10. The segment has to
   // start from key 2 here, not from key 1.
   EXPECT_FLOAT_EQ(8.0f, p.size);
   p.ageMS = 900;
   e->updateKeys(&p);
   // 0.9 lies beyond the last key at 0.75, so the 8 is left over from the call before. This check
   // depends on reusing the same particle in this order.
   EXPECT_FLOAT_EQ(8.0f, p.size);

   // Here the equal times stand at the very start, where age 0 meets both keys at once; the
   // earlier one gives 3, not 5.
   fxEval("datablock ParticleData(FlatStart) { times[1] = 0; times[2] = 1; sizes[0] = 3; sizes[1] = 5; };");
   p.datablock = find<ParticleData>("FlatStart");
   p.ageMS = 0;
   e->updateKeys(&p);
   EXPECT_FLOAT_EQ(3.0f, p.size);
}

// --- limits ----------------------------------------------------------------------------------------------

// 16-bit indices address 16384 particles: an emitter spawns no more.
TEST_F(ParticleEmitterTest, AnEmitterStopsSpawningAtTheIndexLimit)
{
   fxEval("datablock ParticleEmitterData(Flood) { particles = \"EmitTestLong\"; ejectionPeriodMS = 1; };");
   auto* data = find<ParticleEmitterData>("Flood");
   ASSERT_TRUE(data);
   // The estimate alone would be 100000 / 1 + 8 = 100008, so it is cut to the same limit that
   // spawning obeys.
   EXPECT_EQ(ParticleEmitter::MaxParticles, data->poolSizeEstimate);
   ParticleEmitter* e = keep(ParticleEmitter::create(data));
   ASSERT_TRUE(e);
   const S32 before = ParticleCounter::current();
   // Ten steps of 2000 ms at one particle per millisecond ask for 20000, above the limit. Nothing
   // ages between the steps, so no slot becomes free.
   for (U32 i = 0; i < 10; ++i)
      e->emitParticles(Point3F(0, 0, 0), Point3F(0, 0, 0), Point3F(0, 0, 1), Point3F(0, 0, 0), 2000);
   EXPECT_EQ(ParticleEmitter::MaxParticles, e->getLiveCount());
   // Particles refused at the limit must not be counted either, or the shared counter would never
   // come back down.
   EXPECT_EQ(before + ParticleEmitter::MaxParticles, ParticleCounter::current());
}

// Every emitter together keeps at most "$pref::Particles::maxLive" particles
// alive (100,000 unless set): new ones beyond it are not made, a reset of
// the script counter does not lift it, and room that dying particles leave
// is used again.
TEST_F(ParticleEmitterTest, LiveParticlesStayWithinTheProcessWideBudget)
{
   EXPECT_EQ(100000, Con::getIntVariable("$pref::Particles::maxLive"));
   // A destructor puts the preference back even when an ASSERT leaves the test early; a budget of
   // 100 left behind would starve later tests.
   struct Restore
   {
      ~Restore() { Con::setVariable("$pref::Particles::maxLive", "100000"); }
   } restore;
   Con::setIntVariable("$pref::Particles::maxLive", 100);
   ParticleEmitter* first = emitter("BudgetA", "");
   ParticleEmitter* second = emitter("BudgetB", "ejectionPeriodMS = 1;");
   // The first burst takes 70 of the 100 places, the 500 particles asked of the second emitter get
   // the remaining 30, and the next burst gets none.
   first->emitBurst(Point3F(0, 0, 0), Point3F(0, 0, 1), 1.0f, Point3F(0, 0, 0), 70);
   second->emitParticles(Point3F(0, 0, 0), Point3F(0, 0, 0), Point3F(0, 0, 1), Point3F(0, 0, 0), 500);
   first->emitBurst(Point3F(0, 0, 0), Point3F(0, 0, 1), 1.0f, Point3F(0, 0, 0), 70);
   EXPECT_EQ(70, first->getLiveCount());
   EXPECT_EQ(30, second->getLiveCount());
   // The script reset must not touch the tally that the budget is checked against, or another 100
   // particles could be made while these live.
   fxEval("resetParticleCount();");
   second->emitParticles(Point3F(0, 0, 0), Point3F(0, 0, 0), Point3F(0, 0, 1), Point3F(0, 0, 0), 500);
   EXPECT_EQ(30, second->getLiveCount());

   // Three steps are needed because each advance is capped at 500 ms: the ages go 500, 1000, 1100.
   for (F32 seconds : {0.5f, 0.5f, 0.1f}) // past the 1000 ms lifetime: all 70 die
      first->advanceFrame(seconds);
   EXPECT_EQ(0, first->getLiveCount());
   second->emitParticles(Point3F(0, 0, 0), Point3F(0, 0, 0), Point3F(0, 0, 1), Point3F(0, 0, 0), 500);
   // The second emitter was never advanced, so its 30 still live, and the 70 places freed by the
   // first bring it to 100.
   EXPECT_EQ(100, second->getLiveCount());
}

TEST_F(ParticleEmitterTest, WithoutTheCleanupGroupNoEmitterRegisters)
{
   fxEval("datablock ParticleEmitterData(Orphan) { particles = \"EmitTestParticle\"; };");
   auto* data = find<ParticleEmitterData>("Orphan");
   // The group is deleted after the datablock is found, so the missing group is the one reason
   // left for create to fail.
   find<SimGroup>("ClientMissionCleanup")->deleteObject();
   EXPECT_FALSE(ParticleEmitter::create(data));
   // With false as its second argument, create does not need the cleanup group and still returns
   // an emitter.
   ParticleEmitter* outside = ParticleEmitter::create(data, false);
   EXPECT_TRUE(outside);
   keep(outside);
}

// --- drawing ----------------------------------------------------------------------------------------------

class ParticleRenderTest : public ParticleEmitterTest
{
protected:
   void SetUp() override
   {
      ParticleEmitterTest::SetUp();
      // The device is made active before it is initialised, and the instance manager is started
      // last, once there is a working device.
      device = new GFXRecordingDevice;
      GFXDevice::setActive(S32(device->getDeviceIndex()));
      device->enumerateVideoModes();
      GFXVideoMode mode;
      mode.width = 64;
      mode.height = 64;
      // The capture keeps what the device prints while starting out of the test's output; it ends
      // with this function.
      ConsoleCapture quiet;
      device->init(mode);
      gRenderInstManager.init();
   }
   void TearDown() override
   {
      // The base teardown runs first, while the manager and the device still exist for anything it
      // releases. The device goes last.
      ParticleEmitterTest::TearDown();
      gRenderInstManager.clear();
      gRenderInstManager.shutdown();
      GFXDevice::destroyAll();
   }
   GFXRecordingDevice* device = nullptr;
};

// Each emitter with particles is one draw of its live count's quads; the
// quads face the camera (here the world matrix is the identity, so they
// lie in the x-z plane) with the particle's size.
TEST_F(ParticleRenderTest, EachVisibleEmitterIsOneTypeTenInstanceOfItsLiveQuads)
{
   // Both size keys are 2, so a particle between them has the size 2 whatever its age, and the
   // corner positions below are exact.
   fxEval("datablock ParticleData(Drawn) { sizes[0] = 2; sizes[1] = 2; useInvAlpha = true; };"
          "datablock ParticleEmitterData(DrawnEmitter) { particles = \"Drawn\"; ejectionVelocity = 0;"
          " velocityVariance = 0; };");
   auto* data = find<ParticleEmitterData>("DrawnEmitter");
   ASSERT_TRUE(data);
   // The index buffer belongs to the datablock, so the three emitters created from it share one.
   ASSERT_TRUE(data->indexBuffer);
   ParticleEmitter* first = keep(ParticleEmitter::create(data));
   ParticleEmitter* second = keep(ParticleEmitter::create(data));
   ParticleEmitter* empty = keep(ParticleEmitter::create(data));
   ASSERT_TRUE(first && second && empty);
   // Different counts, three and five, let each draw be matched to its emitter later. The third
   // emitter stays empty on purpose.
   first->emitParticles(Point3F(0, 0, 0), Point3F(0, 0, 0), Point3F(0, 0, 1), Point3F(0, 0, 0), 300);
   second->emitParticles(Point3F(5, 0, 0), Point3F(5, 0, 0), Point3F(0, 0, 1), Point3F(0, 0, 0), 500);
   device->setWorldMatrix(MatrixF());

   first->submitRender(Point3F(0, -10, 0));
   // The first quad is copied out at once, because the vertex buffer is static and the next
   // submitRender fills it again.
   const std::vector<GFXVertexPCT> quads(ParticleEmitter::vertices().begin(),
                                         ParticleEmitter::vertices().begin() + 4);
   second->submitRender(Point3F(0, -10, 0));
   empty->submitRender(Point3F(0, -10, 0));
   // Corners lie half the size, 1, from the centre, in the order top left, bottom left, bottom
   // right, top right. The first emitter's particles share one position, so it doesn't matter
   // which of them the first quad shows.
   const Point3F expected[4] = {Point3F(-1, 0, 1), Point3F(-1, 0, -1), Point3F(1, 0, -1), Point3F(1, 0, 1)};
   for (U32 j = 0; j < 4; ++j)
      EXPECT_NEAR(0.0f, (quads[j].point - expected[j]).len(), 1e-5f) << j;
   EXPECT_EQ(Point2F(1, 1), quads[2].texCoord);

   // Clearing the log here limits the records below to what sort and render cause.
   device->clearLog();
   gRenderInstManager.sort();
   gRenderInstManager.render();
   const std::vector<GFXRecord> draws = device->recordsOf(GFXRecord::DrawIndexed);
   // Three emitters were submitted but two draws are expected: an empty one adds no instance.
   ASSERT_EQ(2u, draws.size());
   std::vector<U32> triangles = {draws[0].e, draws[1].e};
   // The manager may order the instances as it likes, so the triangle counts are sorted before
   // comparing. A quad is two triangles, hence 6 and 10.
   std::sort(triangles.begin(), triangles.end());
   EXPECT_EQ((std::vector<U32>{2 * 3, 2 * 5}), triangles);
   // useInvAlpha blends normally (inverse source alpha as destination).
   const std::vector<GFXRecord> states = device->recordsOf(GFXRecord::RenderState);
   EXPECT_TRUE(std::any_of(states.begin(), states.end(), [](const GFXRecord& r) {
      return r.a == GFXRSDestBlend && r.b == GFXBlendInvSrcAlpha;
   }));
   // The queued instances are dropped before the teardown removes the emitters they came from.
   gRenderInstManager.clear();
}
} // namespace
