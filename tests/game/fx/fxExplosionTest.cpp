// Explosions: the datablock's repairs and network form (against
// makeEffectBits.py), the delay and lifetime in ticks, the shape's
// animation length, the offset, the camera shake of a nearby control
// object, the burst, trailing emitters and sub-explosions, "IssueBomb",
// refused shape names, and "calcExplosionCoverage" on the host's container.
#include "../../fileTestSupport.h"
#include "fxTestSupport.h"
#include "core/resManager.h"
#include "game/fx/debris.h"
#include "game/fx/cameraFXMgr.h"
#include "game/fx/explosion.h"
#include "lighting/lightManager.h"
#include "shapes/tsShape.h"
#include "shapes/tsShapeInstance.h"

#include <filesystem>

namespace
{
// Runs explosions through their whole life against a real console, resource manager and server
// connection. Most tests evaluate script that declares a datablock, let boom() build and register
// an explosion from it, then read its state or drive it on by hand with simulateTick(), 32 ms a
// call, and advanceFrame(). The temporary mod directory and the resource manager are shared by the
// whole suite, while the connection, the camera effect list and the random seed are set afresh for
// each test. The connection has to exist before boom() is called, because an explosion without one
// is not added.
class ExplosionTest : public EffectsTest
{
protected:
   // Runs once for the suite. The working directory moves into the temporary one before the mod
   // path is set, because "common" is a relative path and the shape has to be found as
   // common/fx/fxBoom.dts below it.
   static void SetUpTestSuite()
   {
      EffectsTest::SetUpTestSuite();
      root = new TempDir;
      std::filesystem::create_directories(root->path() + "/common/fx");
      std::filesystem::copy_file(std::string(THAUM_FIXTURES) + "/game/fx/fxBoom.dts",
                                 root->path() + "/common/fx/fxBoom.dts");
      oldDir = std::filesystem::current_path();
      std::filesystem::current_path(root->path());
      ResManager::create();
      // Ties .dts files to the shape constructor; the test with a shape depends on this to get its
      // explosionShape loaded.
      ResourceManager->registerExtension(".dts", constructTSShape);
      const char* paths[] = {"common"};
      ResourceManager->setModPaths(1, paths);
   }
   static void TearDownTestSuite()
   {
      EffectsTest::TearDownTestSuite();
      ResManager::destroy();
      // Steps out of the temporary directory before it is deleted, since some platforms refuse to
      // remove a directory that is in use as the working directory.
      std::filesystem::current_path(oldDir);
      delete root;
   }
   void SetUp() override
   {
      EffectsTest::SetUp();
      connectToServer();
      // The list is global to the process, so a shake left by another test would upset the counts
      // the shake test makes.
      gCameraFXList.clear();
      // A fixed seed makes the random choices, such as the direction of an offset, the same on
      // every run.
      explosionRandom().setSeed(S32(0xDEADBEEF));
   }
   void TearDown() override
   {
      gCameraFXList.clear();
      EffectsTest::TearDown();
   }

   // An explosion of the named datablock at the point, registered.
   Explosion* boom(const char* dataBlock, const Point3F& point = Point3F(0, 0, 0),
                   const Point3F& normal = Point3F(0, 0, 1), F32 fade = 1.0f)
   {
      // Datablock, transform and initial state are all set before registration, because
      // registering is what sets the explosion off: the tests find its emitters, shake and
      // sub-explosions in place straight after this returns. The result is null when registration
      // fails, so callers check it first.
      auto* explosion = new Explosion;
      explosion->setDataBlock(find<ExplosionData>(dataBlock));
      MatrixF transform;
      transform.setPosition(point);
      explosion->setTransform(transform);
      explosion->setInitialState(point, normal, fade);
      return keep(registerOrDelete(explosion));
   }

   // Held by pointer so that the directory is made and removed at the suite's set-up and
   // tear-down, not during static initialisation and exit.
   static TempDir* root;
   static std::filesystem::path oldDir;
};
TempDir* ExplosionTest::root = nullptr;
std::filesystem::path ExplosionTest::oldDir;

// --- the datablock -----------------------------------------------------------------------------------

TEST_F(ExplosionTest, OutOfRangeValuesAreRepairedWithTheirWarnings)
{
   ConsoleCapture capture;
   // Each value breaks one rule, except that explosionScale breaks its rule in two components and
   // gives a single warning. The expected list also fixes the order of the checks.
   fxEval("datablock ExplosionData(Repaired) { explosionScale = \"0 1 0.001\"; debrisThetaMin = -5;"
          " debrisThetaMax = 200; debrisPhiMin = 400; debrisNum = 2000; debrisVelocity = 0;"
          " playSpeed = 0; lifetimeMS = 0; lifetimeVariance = 5; delayMS = 10; delayVariance = 20;"
          " offset = -1; };");
   auto* data = find<ExplosionData>("Repaired");
   ASSERT_TRUE(data);
   EXPECT_EQ((std::vector<std::string>{"ExplosionData(Repaired)::onAdd: ExplosionScale components must be >= 0.01",
                                       "ExplosionData(Repaired) debrisThetaMin < 0.0",
                                       "ExplosionData(Repaired) debrisThetaMax > 180.0",
                                       "ExplosionData(Repaired) debrisPhiMin > debrisPhiMax",
                                       "ExplosionData(Repaired) debrisNum > 1000",
                                       "ExplosionData(Repaired) debrisVelocity < 0.1",
                                       "ExplosionData(Repaired) playSpeed < 0.05",
                                       "ExplosionData(Repaired) lifetimeMS < 1",
                                       "ExplosionData(Repaired) lifetimeVariance > lifetimeMS",
                                       "ExplosionData(Repaired) delayVariance > delayMS",
                                       "ExplosionData(Repaired) offset < 0.0"}),
             capture.warnings());
   // Only the components below 0.01 are raised: 0 and 0.001 become 0.01, and the 1 between them
   // stays.
   EXPECT_EQ(Point3F(0.01f, 1.0f, 0.01f), data->explosionScale);
   EXPECT_EQ(180.0f, data->debrisThetaMax);
   // The minimum of 400 is brought down to the maximum, which the script leaves at its default.
   EXPECT_EQ(360.0f, data->debrisPhiMin);
   // The order of the repairs shows here: lifetimeMS of 0 is repaired first, and the variance of 5
   // is then cut to the repaired lifetime of 1 rather than to 0.
   EXPECT_EQ(1, data->lifetimeVariance);
   EXPECT_EQ(10, data->delayVariance);
   EXPECT_EQ(0.0f, data->offset);
}

TEST_F(ExplosionTest, TheDataBlockPacksToTheGoldenAndArrivesInWholeTicks)
{
   // Gives a block an id without registering it. The ids are what the packed form carries for
   // referenced datablocks, so these few objects are enough to pack.
   auto block = [](U32 id) {
      auto* data = new ParticleEmitterData;
      data->setId(id);
      return data;
   };
   // The unique_ptrs own the referenced blocks; the datablock below only gets raw pointers to
   // them, so they must outlive the call to packData().
   std::unique_ptr<ParticleEmitterData> burst(block(5003)), trail(block(5005));
   std::unique_ptr<DebrisData> debris(new DebrisData);
   debris->setId(5004);
   std::unique_ptr<ExplosionData> sub(new ExplosionData);
   sub->setId(5006);
   ExplosionData data;
   data.particleEmitter = burst.get();
   data.faceViewer = true;
   data.explosionScale.set(2, 1, 1);
   data.playSpeed = 1.5f;
   data.debrisThetaMin = 10.0f;
   data.debrisThetaMax = 80.0f;
   data.debrisNum = 3;
   data.debrisNumVariance = 1;
   data.debrisVelocity = 2.5f;
   data.debrisVelocityVariance = 0.5f;
   data.delayMS = 100;
   data.shakeCamera = true;
   // The references go into different slots of their arrays (1 for the emitter, 3 for the
   // sub-explosion), so a reader that closed the gaps would put the ids in the wrong places.
   data.debrisList[0] = debris.get();
   data.emitterList[1] = trail.get();
   data.explosionList[3] = sub.get();
   data.times[1] = 0.5f;
   data.sizes[1].set(2, 2, 2);
   data.sizes[2].set(0.5f, 0.5f, 0.5f);
   data.lightStartRadius = 5.0f;
   data.lightStartColor.set(1, 0.5f, 0, 1);
   data.lightEndColor.set(0, 0, 1, 1);
   data.impactBomb = true;
   U8 bytes[256] = {};
   BitStream out(bytes, sizeof(bytes));
   data.packData(&out);
   EXPECT_EQ(fxFixture("explosionData.bin"), fxWritten(out, bytes));

   std::vector<U8> golden = fxFixture("explosionData.bin");
   BitStream in(golden.data(), S32(golden.size()));
   ExplosionData copy;
   // A marker value that packing never saw: if it is still there after unpackData(), the fourth
   // size was left alone and not overwritten with a default.
   copy.sizes[3].set(9, 9, 9);
   copy.unpackData(&in);
   EXPECT_FALSE(in.hasError());
   EXPECT_EQ(992, copy.lifetimeMS); // 31 x 32
   // Times travel as whole ticks of 32 ms, rounded down: 100 / 32 gives 3 ticks, which come back
   // as 96.
   EXPECT_EQ(96, copy.delayMS);
   EXPECT_EQ(5003, copy.particleEmitterId);
   EXPECT_EQ(5004, copy.debrisId);
   EXPECT_EQ(5005, copy.emitterIds[1]);
   EXPECT_EQ(5006, copy.explosionIds[3]);
   EXPECT_EQ(Point3F(2, 1, 1), copy.explosionScale);
   EXPECT_FLOAT_EQ(1.5f, copy.playSpeed);
   // The key times and the light radius are sent with reduced precision, hence the tolerances; the
   // scale and the sizes here come back exactly.
   EXPECT_NEAR(0.5f, copy.times[1], 0.01f);
   EXPECT_EQ(Point3F(0.5f, 0.5f, 0.5f), copy.sizes[2]);
   EXPECT_EQ(Point3F(9, 9, 9), copy.sizes[3]); // not sent
   EXPECT_NEAR(5.0f, copy.lightStartRadius, 0.1f);
   EXPECT_TRUE(copy.impactBomb);
   EXPECT_TRUE(copy.faceViewer);
}

// --- going off ------------------------------------------------------------------------------------------

TEST_F(ExplosionTest, WithoutAConnectionToTheServerNoExplosionIsAdded)
{
   fxEval("datablock ExplosionData(Lonely) { lifetimeMS = 100; };");
   ASSERT_TRUE(find<ExplosionData>("Lonely"));
   // SetUp() has already connected, so the connection is deleted here to reach the unconnected
   // case. The datablock is still found; it is the explosion's registration that fails.
   for (SimObjectPtr<SimObject>& object : made)
      if (object == server)
         object->deleteObject();
   EXPECT_FALSE(boom("Lonely"));
}

// Delay 100: the ticks reach 32, 64, 96, then 128, which passes it.
TEST_F(ExplosionTest, ADelayedExplosionGoesOffOnTheFourthTickAndEndsWithItsLifetime)
{
   fxEval("datablock ExplosionData(Delayed) { delayMS = 100; lifetimeMS = 320; };");
   Explosion* explosion = boom("Delayed");
   ASSERT_TRUE(explosion);
   EXPECT_EQ(server, explosion->getGroup());
   // Clears itself when the object is deleted, so the end of the explosion can be seen without
   // touching the raw pointer, which dangles by then.
   SimObjectPtr<Explosion> alive(explosion);
   for (U32 tick = 1; tick <= 3; ++tick)
   {
      explosion->simulateTick(nullptr);
      EXPECT_FALSE(explosion->isActive()) << tick;
   }
   explosion->simulateTick(nullptr);
   EXPECT_TRUE(explosion->isActive());
   for (U32 tick = 5; tick < 10; ++tick)
      explosion->simulateTick(nullptr);
   EXPECT_TRUE(alive);
   // The tenth tick reaches 10 x 32 = 320 ms. The lifetime counts from the start and includes the
   // delay; counted from the fourth tick the explosion would still be alive here.
   explosion->simulateTick(nullptr); // 320
   EXPECT_FALSE(alive);
}

TEST_F(ExplosionTest, WithAShapeTheExplosionLivesTheAnimationAtItsPlaySpeed)
{
   fxEval("datablock ExplosionData(Shaped) { explosionShape = \"common/fx/fxBoom.dts\"; playSpeed = 2;"
          " explosionScale = \"2 2 2\"; };");
   auto* data = find<ExplosionData>("Shaped");
   ASSERT_TRUE(data);
   ASSERT_NE(-1, data->explosionAnimation);
   Explosion* explosion = boom("Shaped");
   ASSERT_TRUE(explosion);
   // With no delay given, the explosion is already active when registration returns, without a
   // tick.
   EXPECT_TRUE(explosion->isActive());
   ASSERT_TRUE(explosion->getShapeInstance());
   EXPECT_EQ(250u, explosion->getEndingMS()); // 0.5 s at twice the speed
   EXPECT_EQ(Point3F(2, 2, 2), explosion->getScale());
}

// Shape names come from the host: absolute and ".." names are not opened.
TEST_F(ExplosionTest, ShapeNamesOutsideTheModPathsFailThePreload)
{
   // One absolute path, one that starts in a mod directory but climbs out of it, and one with a
   // drive letter. Each has to fail with the same message as a shape that cannot be loaded.
   for (const char* name : {"/etc/passwd", "common/../../secret.dts", "c:/x.dts"})
   {
      ExplosionData data;
      data.explosionShapeName = StringTable::insert(name);
      char error[256] = {};
      EXPECT_FALSE(data.preload(false, error)) << name;
      EXPECT_EQ(std::string("ExplosionData: Couldn't load shape \"") + name + "\"", error);
   }
}

TEST_F(ExplosionTest, AnOffsetMovesThePointOutOfTheSurfaceByExactlyItsLength)
{
   fxEval("datablock ExplosionData(Offset1) { offset = 1; };"
          "datablock ExplosionData(OffsetTiny) { offset = 0.0005; };");
   const Point3F point(5, 5, 5);
   // An offset as small as 0.0005 is treated as none: the position stays exactly equal to the
   // point.
   Explosion* tiny = boom("OffsetTiny", point, Point3F(1, 0, 0));
   ASSERT_TRUE(tiny);
   EXPECT_EQ(point, tiny->getPosition());
   // The direction of the shift is random, so several explosions are tried. Each must move by the
   // full length of 1 and never to the far side of the surface, whose normal is +x here.
   for (U32 i = 0; i < 8; ++i)
   {
      Explosion* moved = boom("Offset1", point, Point3F(1, 0, 0));
      ASSERT_TRUE(moved);
      const Point3F shift = moved->getPosition() - point;
      EXPECT_NEAR(1.0f, shift.len(), 1e-5f);
      EXPECT_GE(shift.x, 0.0f); // the normal's side
   }
}

// The amplitude factor is 1 / (1 + 10 d / radius)^2: 1/36 at half the radius.
TEST_F(ExplosionTest, TheControlObjectShakesWithinTheRadiusOnly)
{
   fxEval("datablock ExplosionData(Shaker) { shakeCamera = true; camShakeRadius = 10;"
          " camShakeAmp = \"3 6 9\"; camShakeDuration = 2; };");
   auto* probeData = new GameBaseData;
   ASSERT_TRUE(probeData->registerObject());
   keep(probeData);
   auto* control = new TickProbe;
   control->setDataBlock(probeData);
   ASSERT_TRUE(control->registerObject());
   keep(control);
   // The shake is worked out from the distance to the connection's control object, so the probe
   // has to be in place before the explosion is made.
   server->control = control;
   control->setPosition(Point3F(5, 0, 0));
   ASSERT_TRUE(boom("Shaker"));
   ASSERT_EQ(1u, gCameraFXList.size());
   auto* shake = dynamic_cast<const CameraShake*>(gCameraFXList.last());
   ASSERT_TRUE(shake);
   // At distance 5 of radius 10 the factor is 1 / (1 + 10 x 0.5)^2 = 1/36, applied to each axis: 3
   // becomes about 0.083 and 9 becomes 0.25.
   EXPECT_FLOAT_EQ(3.0f / 36.0f, shake->startAmplitude.x);
   EXPECT_FLOAT_EQ(9.0f / 36.0f, shake->startAmplitude.z);
   EXPECT_EQ(2.0f, shake->duration);
   // Exactly on the radius counts as outside: the second explosion adds no shake and the list
   // stays at one.
   control->setPosition(Point3F(10, 0, 0));
   ASSERT_TRUE(boom("Shaker"));
   EXPECT_EQ(1u, gCameraFXList.size());
}

TEST_F(ExplosionTest, TheBurstScalesWithTheFadeAndTrailsAndSubExplosionsFollow)
{
   fxEval("datablock ParticleData(BoomSpark) { lifetimeMS = 5000; };"
          "datablock ParticleEmitterData(BoomBurst) { particles = \"BoomSpark\"; };"
          "datablock ExplosionData(BoomSub) { lifetimeMS = 2000; };"
          "datablock ExplosionData(BoomMain) { particleEmitter = BoomBurst; particleDensity = 10;"
          " emitter[2] = BoomBurst; subExplosion[1] = BoomSub; subExplosion[4] = BoomSub; };");
   const U32 before = server->size();
   Explosion* explosion = boom("BoomMain", Point3F(0, 0, 0), Point3F(0, 0, 1), 0.5f);
   ASSERT_TRUE(explosion);
   ASSERT_TRUE(explosion->getMainEmitter());
   // The density of 10 times the fade of 0.5 gives 5 particles, all emitted at registration before
   // any time has passed.
   EXPECT_EQ(5, explosion->getMainEmitter()->getLiveCount());
   // Slots keep their numbers: only emitter[2] was set, so slot 0 stays empty and the trail is
   // found at 2.
   EXPECT_FALSE(explosion->getEmitter(0));
   ParticleEmitter* trail = explosion->getEmitter(2);
   ASSERT_TRUE(trail);
   EXPECT_EQ(before + 3, server->size()); // this one and its two sub-explosions
   explosion->advanceFrame(0.25f);
   EXPECT_EQ(2, trail->getLiveCount()); // fed 250 ms at 100 ms
   // Watches the main emitter, which has to go together with its explosion even though its
   // particles would live for 5 seconds.
   SimObjectPtr<ParticleEmitter> burst(explosion->getMainEmitter());
   explosion->deleteObject();
   EXPECT_FALSE(burst);
   EXPECT_FALSE(trail == nullptr);
}

// Explosions of 16000 particles each, as a host may send them, stop at the
// process-wide budget of live particles (100,000): the seventh gets what
// is left and later ones none, until the first have gone.
TEST_F(ExplosionTest, DenseExplosionsStopAtTheParticleBudget)
{
   fxEval("datablock ParticleData(DenseSpark) { lifetimeMS = 5000; };"
          "datablock ParticleEmitterData(DenseBurst) { particles = \"DenseSpark\"; };"
          "datablock ExplosionData(Dense) { particleEmitter = DenseBurst; particleDensity = 16000;"
          " lifetimeMS = 10000; };");
   std::vector<S32> live;
   std::vector<Explosion*> explosions;
   // Six explosions take 6 x 16000 = 96000 particles, the seventh gets the remaining 4000 and the
   // eighth none. An emitter is made even when nothing is left for it. No time is advanced, so no
   // particle expires between the counts.
   for (U32 i = 0; i < 8; ++i)
   {
      explosions.push_back(boom("Dense"));
      ASSERT_TRUE(explosions.back() && explosions.back()->getMainEmitter()) << i;
      live.push_back(explosions.back()->getMainEmitter()->getLiveCount());
   }
   EXPECT_EQ((std::vector<S32>{16000, 16000, 16000, 16000, 16000, 16000, 4000, 0}), live);
   // Deleting the first explosion gives its 16000 back to the budget at once, just enough for one
   // more full burst.
   explosions[0]->deleteObject();
   Explosion* later = boom("Dense");
   ASSERT_TRUE(later && later->getMainEmitter());
   EXPECT_EQ(16000, later->getMainEmitter()->getLiveCount());
}

// A datablock naming itself as its sub-explosion would recurse for ever:
// chains stop after four generations (1 + 2 + 4 + 8 + 16 explosions).
TEST_F(ExplosionTest, AnExplosionNamingItselfStopsAfterFourGenerations)
{
   // The references to itself are set in separate statements, once the datablock exists and its
   // name can be found.
   fxEval("datablock ExplosionData(Loop) { lifetimeMS = 1000; };"
          "Loop.subExplosion[0] = Loop; Loop.subExplosion[3] = Loop;");
   const U32 before = Explosion::getLiveCount();
   ASSERT_TRUE(boom("Loop"));
   EXPECT_EQ(before + 31, Explosion::getLiveCount());
}

TEST_F(ExplosionTest, AnImpactBombCallsIssueBombWithItsPosition)
{
   fxEval("$bomb = \"\"; function IssueBomb(%x, %y, %z) { $bomb = %x SPC %y SPC %z; }"
          "datablock ExplosionData(Bomb) { impactBomb = true; };");
   // Starts after the script has been evaluated, so that it catches only what the explosion
   // prints.
   ConsoleCapture capture;
   ASSERT_TRUE(boom("Bomb", Point3F(1.5f, -2, 0.25f)));
   EXPECT_EQ("1.5 -2 0.25", fxEval("return $bomb;"));
   // The position is also printed to the console's error channel, with six decimals, besides being
   // passed to the script function.
   EXPECT_EQ(std::vector<std::string>{"POS: 1.500000 -2.000000 0.250000"}, capture.errors());
}

TEST_F(ExplosionTest, TheLightFadesFromItsStartToItsEnd)
{
   fxEval("datablock ExplosionData(Lit) { lifetimeMS = 1000; lightStartRadius = 10; lightEndRadius = 0;"
          " lightStartColor = \"1 0 0 1\"; lightEndColor = \"0 0 1 1\"; };");
   Explosion* explosion = boom("Lit");
   ASSERT_TRUE(explosion);
   // 16 ticks of 32 ms are 0.512 of the lifetime, so the radius is 10 x (1 - 0.512) = 4.88 and
   // blue has risen from 0 to 0.512.
   for (U32 i = 0; i < 16; ++i)
      explosion->simulateTick(nullptr); // 512 ms
   // The manager gathers it from "LightSet", where every explosion stands.
   LightManager manager;
   manager.registerLights(true);
   EXPECT_EQ(0u, manager.getRegisteredLights().size());
   manager.registerLights(false);
   ASSERT_EQ(1u, manager.getRegisteredLights().size());
   const SceneLight* light = manager.getRegisteredLights()[0];
   // The manager lists the explosion's own light by address, not a copy of it.
   EXPECT_EQ(&explosion->getLight(), light);
   EXPECT_EQ(SceneLight::Point, light->type);
   EXPECT_NEAR(4.88f, light->radius, 0.01f);
   EXPECT_NEAR(0.512f, light->color.blue, 0.001f);
   // Empties the list while the explosion it points into still exists.
   manager.unregisterAllLights();
}

// --- coverage ---------------------------------------------------------------------------------------------

// A box of the host's container that rays hit.
class Wall : public SceneObject
{
public:
   // Enters the container on construction, without being registered, and leaves it in the
   // destructor, so a wall blocks rays only within the block that declares it. The transform is
   // the identity, so the box's coordinates are also world coordinates.
   Wall(const Box3F& box, U32 type)
   {
      mObjBox = box;
      mTypeMask = type;
      setTransform(MatrixF());
      addToScene();
   }
   ~Wall() override { removeFromScene(); }
   bool castRay(const Point3F& start, const Point3F& end, RayInfo* info) override
   {
      F32 t;
      Point3F normal;
      // A wall with its collision suspended lets rays through, so a caller can leave out an
      // object, such as the target, for the length of a test.
      if (isCollisionSuspended() || !mObjBox.collideLine(start, end, t, normal))
         return false;
      info->t = t;
      info->normal = normal;
      info->object = this;
      return true;
   }
};

TEST_F(ExplosionTest, CoverageSeesTheCentreOrGoesOverTheWall)
{
   Wall target(Box3F(9, -1, 0, 11, 1, 2), StaticShapeObjectType); // centre (10, 0, 1)
   ASSERT_TRUE(target.registerObject());
   const std::string id = std::to_string(target.getId());
   // Calls the console function as a script would, with the target given by id and a mask that
   // takes in both kinds of wall used here.
   auto coverage = [&](const char* point) {
      return fxEval(std::string("return calcExplosionCoverage(\"") + point + "\", " + id + ", " +
                    std::to_string(InteriorObjectType | StaticShapeObjectType) + ");");
   };
   EXPECT_EQ("1", coverage("0 0 1")); // the target itself does not block
   {
      // The wall's top is at 1.2. A line from (0, 0, 1) to the centre runs level at height 1 and
      // hits it, while one from (0, 0, 2) is still at 1.6 and 1.5 where it passes x = 4 and x = 5.
      Wall low(Box3F(4, -5, -1, 5, 5, 1.2f), InteriorObjectType);
      EXPECT_EQ("1", coverage("0 0 1")); // blocked at 1, clear from 2 over the wall
      Wall high(Box3F(4, -5, -1, 5, 5, 50), InteriorObjectType);
      EXPECT_EQ("0", coverage("0 0 1"));
   }
   {
      // A thin slab between the point at height 1 and the raised start at 2: the way up is
      // blocked, so the line over the low wall, which was clear before, no longer counts.
      Wall roof(Box3F(-1, -1, 1.5f, 1, 1, 1.6f), InteriorObjectType);
      Wall low(Box3F(4, -5, -1, 5, 5, 1.2f), InteriorObjectType);
      EXPECT_EQ("0", coverage("0 0 1")); // nothing above the point either
   }
   ConsoleCapture capture;
   // An unknown object is not an error to the caller: the result is full coverage, with a warning.
   EXPECT_EQ("1", fxEval("return calcExplosionCoverage(\"0 0 0\", 999999, 8);"));
   EXPECT_EQ(std::vector<std::string>{"calcExplosionCoverage: couldn't find object: 999999"},
             capture.warnings());
   // The target lives on the stack, so it is taken out of the object system before its destructor
   // runs.
   target.unregisterObject();
}
} // namespace
