// Battle projectiles made by script text and flown by the client's tick
// list: the tick of arrival for distances and speeds, one explosion and one
// "onClientExplode" however long it is ticked, a speed of 0 living out its
// lifetime, numbers that are not finite, a target at the start, refused
// datablock ids, the local-only flags, the source dropped after eight
// ticks, long point texts, and what a script or anyone else may delete in
// flight (the source, the trail, its datablock, the projectile's datablock,
// the projectile from its callback).
#include "../../../consoleTestSupport.h"
#include "../../../core/consoleCapture.h"
#include "core/bitStream.h"
#include "game/fx/particleEmitter.h"
#include "game/gameProcess.h"
#include "game/shapeBase/shapeBase.h"
#include "game/shapeBase/shapeImageEffects.h"
#include "stormgild/unit/body/rtsProjectile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Fires projectiles from script text and steps them by hand, comparing where and when they end
// with worked tick counts. The datablocks and script callbacks are made once for the suite, while
// each test starts with an empty $log and an empty list of recorded explosions. Script callbacks
// write to $log and the replaced effect hook writes to the list, so the two ways an explosion
// shows are checked apart. Ticks move the projectiles, but only Sim::advanceTime lets simulation
// time pass, which the removal after an explosion waits for.
struct ExplosionRecord
{
   Point3F point;
   Point3F normal;
   U32 hitType;
};
// Global because the hook is a plain function pointer and can carry no state of its own; SetUp
// empties it, and tests with several cases empty it again between them.
std::vector<ExplosionRecord> gExplosionsMade;
// Stands in for the effect hook: it notes the arguments and makes no effect. The answer is one
// static object shared by all calls, so the caller gets a non-null pointer and no test has an
// explosion to delete.
SimObject* recordExplosion(GameBaseData*, const Point3F& point, const Point3F& normal, U32 hitType)
{
   gExplosionsMade.push_back({point, normal, hitType});
   static SimObject stand;
   return &stand;
}

std::string run(const std::string& text)
{
   return Con::evaluate(text.c_str());
}

class RTSProjectileTest : public testing::Test
{
protected:
   static void SetUpTestSuite()
   {
      startConsoleAndSimulation();
      // At 32 ms a tick, RtsArrow's 6400 ms last 200 ticks, long enough for the flights to arrive,
      // and RtsShort's 320 ms last ten. The callbacks append to $log instead of replacing it, so a
      // second call would show as a second "E(...)" or "C(...)".
      run(R"cs(
datablock ShapeBaseData(RtsShooter) { category = "test"; };
datablock ParticleData(RtsSpark) { lifetimeMS = 1000; };
datablock ParticleEmitterData(RtsTrail) { particles = "RtsSpark"; ejectionPeriodMS = 4; };
datablock ExplosionData(RtsBoom) { lifetimeMS = 100; };
datablock ProjectileData(RtsArrow) { lifetime = 6400; explosion = RtsBoom; };
datablock ProjectileData(RtsShort) { lifetime = 320; explosion = RtsBoom; };
function ProjectileData::onClientExplode(%this, %proj, %pos, %fade)
{ $log = $log @ "E(" @ %pos @ "|" @ %fade @ ")"; }
function ProjectileData::onClientCollision(%this, %proj, %hit, %fade, %pos, %normal)
{ $log = $log @ "C(" @ %hit @ "|" @ %fade @ "|" @ %pos @ "|" @ %normal @ ")"; }
)cs");
   }
   static void TearDownTestSuite() { stopConsoleAndSimulation(); }
   void SetUp() override
   {
      run("$log = \"\";");
      gExplosionsMade.clear();
      // The hook is global to the process, so the previous one is kept here and put back in
      // TearDown; otherwise the recorder would stay in place after this suite.
      sMakeExplosion = EffectHooks::createExplosion;
      EffectHooks::createExplosion = recordExplosion;
      Con::setVariable("$pref::video::enableparticles", "");
      auto* cleanup = new SimGroup;
      ASSERT_TRUE(cleanup->registerObject("ClientMissionCleanup"));
      // Pushed first, so that the reverse order of TearDown deletes the group after everything the
      // test made later.
      made.push_back(cleanup);
   }
   void TearDown() override
   {
      EffectHooks::createExplosion = sMakeExplosion;
      // Newest first. The entries are SimObjectPtr, which turn null when their object is deleted,
      // so whatever a test, a script or the projectile itself has already removed is skipped.
      for (auto it = made.rbegin(); it != made.rend(); ++it)
         if (*it)
            (*it)->deleteObject();
      made.clear();
   }

   // "new RTSProjectile" from script with both datablock fields set to
   // data, flying from..to at speed; null when it was refused.
   RTSProjectile* fire(const char* data, const char* from, const char* to, F32 speed,
                       const std::string& more = "")
   {
      // The text of more comes last, so a field it sets again overrides the one written before it,
      // as a second datablockName does in the test of refused ids. std::to_string writes a speed
      // that is not finite as "inf" or "nan", which is how such speeds reach the script field.
      const std::string id = run(std::string("return new RTSProjectile() { dataBlock = ") + data +
                                 "; datablockName = " + data + ".getId(); initialPosition = \"" + from +
                                 "\"; targetPos = \"" + to + "\"; speed = " + std::to_string(speed) +
                                 "; " + more + " };");
      // The object is looked up again by the id the script answered, so one that was refused, or
      // deleted by its own callback while being added, gives null here instead of a dangling
      // pointer.
      auto* projectile = dynamic_cast<RTSProjectile*>(Sim::findObject(id.c_str()));
      if (projectile)
         made.push_back(projectile);
      return projectile;
   }
   ShapeBase* makeShooter()
   {
      auto* shooter = dynamic_cast<ShapeBase*>(
         Sim::findObject(run("return new ShapeBase() { dataBlock = RtsShooter; };").c_str()));
      if (shooter)
         made.push_back(shooter);
      return shooter;
   }
   // Steps every object in the client tick list once, 32 ms of flight, without advancing
   // simulation time; events scheduled in the simulation stay pending.
   static void tick() { getClientTickList().tickObjects(); }
   static std::string log() { return Con::getVariable("$log"); }

   static inline SimObject* (*sMakeExplosion)(GameBaseData*, const Point3F&, const Point3F&, U32) = nullptr;
   std::vector<SimObjectPtr<SimObject>> made;
};

TEST_F(RTSProjectileTest, ItIsALocalProjectileThatNothingSends)
{
   RTSProjectile* arrow = fire("RtsArrow", "0 0 0", "10 0 0", 10.0f);
   ASSERT_TRUE(arrow);
   EXPECT_STREQ("RTSProjectile", arrow->getClassName());
   EXPECT_EQ("RTSProjectile", run("return " + std::string(arrow->getIdString()) + ".getClassName();"));
   EXPECT_TRUE(arrow->getType() & ProjectileObjectType);
   // It counts as a ghost although no server object stands behind it, and it lacks the flags that
   // would let a connection send it on.
   EXPECT_TRUE(arrow->isGhost());
   EXPECT_FALSE(arrow->getNetFlags() & (NetObject::Ghostable | NetObject::ScopeAlways));
   EXPECT_FALSE(arrow->isScopeable());
   EXPECT_EQ(&getClientTickList(), arrow->getTickList());
   U8 bytes[16] = {};
   BitStream out(bytes, sizeof(bytes));
   EXPECT_EQ(0u, arrow->packUpdate(nullptr, 0xFFFFFFFF, &out));
   // Even with every mask bit set, packUpdate leaves the stream at bit 0 and reports nothing still
   // to send.
   EXPECT_EQ(0, out.getCurPos());
   // The fields scripts set read back; the velocity points at the target.
   EXPECT_EQ("10 0 0", run("return " + std::string(arrow->getIdString()) + ".targetPos;"));
   EXPECT_FLOAT_EQ(10.0f, arrow->getVelocity().x);
   EXPECT_FLOAT_EQ(0.0f, arrow->getVelocity().y);
}

// Arrival is the first tick whose step ends less than one step from the
// target: floor(distance / step), at least 1 (an overshoot counts).
TEST_F(RTSProjectileTest, ItExplodesOnceOnTheTickThatBringsItWithinAStepOfTheTarget)
{
   struct Case
   {
      const char* from;
      const char* to;
      F32 speed;
      U32 arrivalTick;
   };
   // For the first case, 30 ticks of 0.32 reach 9.6 and leave 0.4, more than a step; the 31st
   // reaches 9.92 and leaves 0.08, so it explodes there. In the second the only step ends 2.2 past
   // the target, still less than its length of 3.2.
   const Case cases[] = {
      {"0 0 0", "10 0 0", 10.0f, 31},    // step 0.32, 31.25 steps
      {"0 0 0", "1 0 0", 100.0f, 1},     // one step of 3.2 overshoots
      {"5 5 5", "5 105 5", 50.0f, 62},   // step 1.6, 62.5 steps
      {"1 2 0", "4 6 0", 25.0f, 6},      // 5 along a diagonal, step 0.8
      {"0 0 50", "0 0 -50", 300.0f, 10}, // falling, step 9.6
      {"0 0 0", "0.5 0 0", 1.0f, 15},    // a crawl: step 0.032, 15.6 steps
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
      run("$log = \"\";");
      gExplosionsMade.clear();
      SimObjectPtr<RTSProjectile> p(fire("RtsArrow", c.from, c.to, c.speed));
      ASSERT_TRUE(p);
      // Every tick before the expected one is checked too, so an early explosion fails with its
      // tick number.
      for (U32 t = 1; t < c.arrivalTick; ++t)
      {
         tick();
         ASSERT_FALSE(p->hasExploded()) << "tick " << t;
      }
      tick();
      ASSERT_TRUE(p);
      EXPECT_TRUE(p->hasExploded());
      EXPECT_EQ(c.arrivalTick, p->getTickCount());
      const Point3F target = p->getTargetPosition();
      // The projectile may stop short of the target or beyond it, but the explosion below is
      // expected at the exact target.
      EXPECT_LT((p->getCurrentPosition() - target).len(), c.speed * 0.032f);
      // Ticked on until it goes, it makes no second explosion.
      for (U32 t = 0; t < 20; ++t)
         tick();
      // The twenty ticks above took no simulation time, so the exploded projectile is still there
      // after 499 ms and gone after 501: its removal is timed by the simulation, not by ticks.
      Sim::advanceTime(499);
      ASSERT_TRUE(p);
      Sim::advanceTime(2);
      EXPECT_FALSE(p);
      ASSERT_EQ(1u, gExplosionsMade.size());
      EXPECT_EQ(target, gExplosionsMade[0].point);
      EXPECT_EQ(Point3F(0, 0, 1), gExplosionsMade[0].normal);
      EXPECT_EQ(0x400u, gExplosionsMade[0].hitType);
      char expected[128];
      // The script is told a point 0.01 above the target, while the effect hook gets the target
      // itself. The sum is made in F32, as the printed digits depend on its rounding.
      std::snprintf(expected, sizeof(expected), "E(%f %f %f|1.0)", target.x, target.y, target.z + 0.01f);
      EXPECT_EQ(expected, log());
   }
}

TEST_F(RTSProjectileTest, ASpeedOfZeroStandsStillUntilItsLifetimeEndsWithoutExploding)
{
   // RtsShort lives 320 ms: ten ticks.
   SimObjectPtr<RTSProjectile> p(fire("RtsShort", "1 2 3", "9 2 3", 0.0f));
   ASSERT_TRUE(p);
   for (U32 t = 1; t < 10; ++t)
   {
      tick();
      ASSERT_TRUE(p) << "tick " << t;
      EXPECT_EQ(Point3F(1, 2, 3), p->getCurrentPosition());
   }
   // The tenth tick uses up the lifetime and deletes the projectile within the tick, with no
   // simulation time needed, unlike the delayed removal after an explosion.
   tick();
   EXPECT_FALSE(p);
   EXPECT_EQ("", log());
   EXPECT_TRUE(gExplosionsMade.empty());
}

TEST_F(RTSProjectileTest, NumbersThatAreNotFiniteFlyNowhereAndLiveOutTheirLifetime)
{
   struct Case
   {
      const char* from;
      const char* to;
      F32 speed;
   };
   const F32 inf = std::numeric_limits<F32>::infinity();
   // Each case spoils one input: the target, the start, then the speed as infinity and as NaN.
   // None of them may count as an arrival, so only the lifetime ends the flight.
   const Case cases[] = {
      {"0 0 0", "nan 0 0", 10.0f},
      {"inf 0 0", "0 0 0", 10.0f},
      {"0 0 0", "5 0 0", inf},
      {"0 0 0", "5 0 0", std::numeric_limits<F32>::quiet_NaN()},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(std::string(c.from) + " -> " + c.to + " at " + std::to_string(c.speed));
      SimObjectPtr<RTSProjectile> p(fire("RtsShort", c.from, c.to, c.speed));
      ASSERT_TRUE(p);
      for (U32 t = 0; t < 10; ++t)
         tick();
      EXPECT_FALSE(p);
   }
   // Nothing clears the log or the list between the cases, so one check after the loop covers them
   // all.
   EXPECT_EQ("", log());
   EXPECT_TRUE(gExplosionsMade.empty());
}

TEST_F(RTSProjectileTest, ATargetAtTheStartExplodesAsItIsAdded)
{
   // A speed of 0 explodes here as well: being at the target counts even for a projectile that
   // cannot move.
   for (F32 speed : {0.0f, 40.0f})
   {
      run("$log = \"\";");
      gExplosionsMade.clear();
      SimObjectPtr<RTSProjectile> p(fire("RtsArrow", "3 4 5", "3 4 5", speed));
      ASSERT_TRUE(p);
      EXPECT_TRUE(p->hasExploded());
      EXPECT_EQ("E(3.000000 4.000000 5.010000|1.0)", log());
      // A tick after the explosion neither moves it nor makes a second explosion.
      tick();
      EXPECT_EQ(Point3F(3, 4, 5), p->getCurrentPosition());
      EXPECT_EQ(1u, gExplosionsMade.size());
      Sim::advanceTime(501);
      EXPECT_FALSE(p);
   }
   // The callback may delete it while it is being added.
   run("function RtsArrow::onClientExplode(%this, %proj, %pos, %fade) { %proj.delete(); }");
   SimObjectPtr<RTSProjectile> gone(fire("RtsArrow", "3 4 5", "3 4 5", 10.0f));
   EXPECT_FALSE(gone);
   // Script functions outlive the test because the console lasts for the whole suite. This
   // definition replaces the deleting one and passes the call on to ProjectileData, so later tests
   // with RtsArrow log again.
   run("function RtsArrow::onClientExplode(%this, %proj, %pos, %fade)"
       "{ Parent::onClientExplode(%this, %proj, %pos, %fade); }");
}

TEST_F(RTSProjectileTest, ADatablockIdThatNamesNoProjectileDataIsRefused)
{
   struct Case
   {
      const char* fields;
      const char* error;
   };
   const std::string sparkId = run("return RtsSpark.getId();");
   // Kept in a named string because the case table holds only a pointer to its characters.
   const std::string noData = "RTSProjectile::onAdd: datablockName " + sparkId + " names no ProjectileData";
   // The first case leaves datablockName unset, which reads as 0; the third names a real datablock
   // of the wrong class; the last has a good id but lacks the dataBlock field.
   const Case cases[] = {
      {"dataBlock = RtsArrow;", "RTSProjectile::onAdd: datablockName 0 names no ProjectileData"},
      {"dataBlock = RtsArrow; datablockName = 999999;",
       "RTSProjectile::onAdd: datablockName 999999 names no ProjectileData"},
      {"dataBlock = RtsArrow; datablockName = RtsSpark.getId();", noData.c_str()},
      {"datablockName = RtsArrow.getId();", "RTSProjectile::onAdd: no dataBlock"},
   };
   for (const Case& c : cases)
   {
      ConsoleCapture capture;
      const std::string id = run(std::string("return new RTSProjectile() { ") + c.fields + " };");
      // A refused "new" may answer an empty text or "0"; both count as no object.
      EXPECT_EQ("0", id.empty() ? "0" : id) << c.fields;
      const std::vector<std::string> errors = capture.errors();
      ASSERT_FALSE(errors.empty()) << c.fields;
      // Only the first error is compared, so further messages about the failed creation do not
      // matter.
      EXPECT_EQ(c.error, errors[0]) << c.fields;
   }
   // The "dataBlock" field only has to name a datablock: the one of
   // datablockName drives the projectile and takes the field.
   RTSProjectile* p = fire("RtsTrail", "0 0 0", "1 0 0", 1.0f, "datablockName = RtsShort.getId();");
   ASSERT_TRUE(p);
   EXPECT_EQ("RtsShort", run("return " + std::string(p->getIdString()) + ".dataBlock;"));
}

TEST_F(RTSProjectileTest, TheSourceIsDroppedAfterItsEighthTickAndAStaleOneIsAnError)
{
   ShapeBase* shooter = makeShooter();
   ASSERT_TRUE(shooter);
   const std::string source = "sourceObject = " + std::string(shooter->getIdString()) + ";";
   RTSProjectile* p = fire("RtsArrow", "0 0 0", "1000 0 0", 10.0f, source);
   ASSERT_TRUE(p);
   EXPECT_EQ(shooter, p->getSourceObject());
   // Seven ticks keep the source and the eighth drops it, after 256 ms of flight. The shooter's
   // collision must not be left suspended between ticks while it is still the source.
   for (U32 t = 0; t < 7; ++t)
      tick();
   EXPECT_EQ(shooter, p->getSourceObject());
   EXPECT_FALSE(shooter->isCollisionSuspended());
   tick();
   EXPECT_EQ(nullptr, p->getSourceObject());
   EXPECT_EQ(0, p->getSourceObjectId());

   ConsoleCapture capture;
   // Unlike a bad datablock id, a source id that names nothing does not refuse the projectile: it
   // logs one error and still flies, 10 * 0.032 = 0.32 on its first tick.
   RTSProjectile* stale = fire("RtsArrow", "0 0 0", "1000 0 0", 10.0f, "sourceObject = 999999;");
   ASSERT_TRUE(stale);
   EXPECT_EQ(std::vector<std::string>{"RTSProjectile::onAdd: mSourceObjectId is invalid"}, capture.errors());
   tick();
   EXPECT_NEAR(0.32f, stale->getCurrentPosition().x, 1e-5);
}

TEST_F(RTSProjectileTest, PointTextsAreAsLongAsTheirNumbers)
{
   const char* far = "1e30 -1e30 1e30";
   // Start and target are the same, so it explodes while being added and the log is filled without
   // a tick.
   RTSProjectile* p = fire("RtsArrow", far, far, 1.0f);
   ASSERT_TRUE(p);
   // The F32 nearest to 1e30 printed with "%f": 31 digits before the point, 38 characters in all.
   // Three of these make a point text well over a hundred characters long, and none may be cut.
   // The 0.01 added to z vanishes at this size.
   const std::string big = "1000000015047466219876688855040.000000";
   EXPECT_EQ("E(" + big + " -" + big + " " + big + "|1.0)", log());

   run("$log = \"\";");
   RTSProjectile* q = fire("RtsArrow", "0 0 0", "1 0 0", 1.0f);
   ShapeBase* hit = makeShooter();
   ASSERT_TRUE(q && hit);
   // Called directly, since no flight here hits anything. The collision callback gets its fade as
   // "1", where the explosion callback gets "1.0".
   q->onCollision(Point3F(1e30f, 0.5f, -2.0f), Point3F(0, 0, -1e30f), hit);
   EXPECT_EQ("C(" + std::string(hit->getIdString()) + "|1|" + big + " 0.500000 -2.000000|0.000000 0.000000 -" +
                big + ")",
             log());

   ConsoleCapture capture;
   Point3F impact(5, 5, 5);
   // Starts at a value other than 0, so the check below proves that the call wrote it.
   F32 time = 3.0f;
   EXPECT_FALSE(q->calculateImpact(1.0f, &impact, &time));
   EXPECT_EQ(0.0f, time);
   EXPECT_EQ(std::vector<std::string>{"RTSProjectile::calculateImpact: Should never be called"}, capture.warnings());
}

// --- what may go in flight -----------------------------------------------------------------------

TEST_F(RTSProjectileTest, TheSourceOrTheTrailGoingInFlightChangesNothingElse)
{
   run("datablock ProjectileData(RtsTrailed) { lifetime = 6400; particleEmitter = RtsTrail; explosion = RtsBoom; };");
   ShapeBase* shooter = makeShooter();
   ASSERT_TRUE(shooter);
   const std::string source = "sourceObject = " + std::string(shooter->getIdString()) + ";";
   SimObjectPtr<RTSProjectile> p(fire("RtsTrailed", "0 0 0", "10 0 0", 10.0f, source));
   ASSERT_TRUE(p);
   // Held by a SimObjectPtr, because the test deletes the emitter while the projectile still
   // flies.
   SimObjectPtr<SimObject> trail(p->getTrailEmitter());
   ASSERT_TRUE(trail);
   tick();
   EXPECT_GT(static_cast<ParticleEmitter*>(trail.getObject())->getLiveCount(), 0);
   shooter->deleteObject();
   tick();
   EXPECT_EQ(nullptr, p->getSourceObject());
   trail->deleteObject();
   // With the two ticks above this makes 31, the same arrival tick as for 10 units at speed 10
   // with nothing deleted, so losing the source and the trail has not changed the flight.
   for (U32 t = 0; t < 29; ++t)
      tick();
   ASSERT_TRUE(p);
   EXPECT_TRUE(p->hasExploded());
   EXPECT_EQ(1u, gExplosionsMade.size());
}

TEST_F(RTSProjectileTest, DatablocksDeletedInFlightEndItQuietly)
{
   // The trail's datablock goes: the emitter makes nothing more, and later
   // projectiles of the same datablock have no trail.
   run("datablock ParticleEmitterData(RtsDoomedTrail) { particles = \"RtsSpark\"; };"
       "datablock ProjectileData(RtsTrailedToo) { lifetime = 6400; particleEmitter = RtsDoomedTrail; };");
   SimObjectPtr<RTSProjectile> p(fire("RtsTrailedToo", "0 0 0", "10 0 0", 10.0f));
   ASSERT_TRUE(p && p->getTrailEmitter());
   tick();
   // Only the datablock is deleted; the emitter made from it is still attached to the flying
   // projectile, which has to survive the next ticks.
   run("RtsDoomedTrail.delete();");
   for (U32 t = 0; t < 5; ++t)
      tick();
   ASSERT_TRUE(p);
   RTSProjectile* later = fire("RtsTrailedToo", "0 0 0", "10 0 0", 10.0f);
   ASSERT_TRUE(later);
   EXPECT_EQ(nullptr, later->getTrailEmitter());

   // The projectile's own datablock goes: it ends on its next tick.
   run("datablock ProjectileData(RtsDoomed) { lifetime = 6400; };");
   SimObjectPtr<RTSProjectile> doomed(fire("RtsDoomed", "0 0 0", "10 0 0", 10.0f));
   ASSERT_TRUE(doomed);
   tick();
   run("RtsDoomed.delete();");
   tick();
   EXPECT_FALSE(doomed);

   // The callback deletes the datablock and the projectile while exploding.
   run("datablock ProjectileData(RtsSelfDestruct) { lifetime = 6400; explosion = RtsBoom; };"
       "function RtsSelfDestruct::onClientExplode(%this, %proj, %pos, %fade) { %proj.delete(); %this.delete(); }");
   gExplosionsMade.clear();
   SimObjectPtr<RTSProjectile> last(fire("RtsSelfDestruct", "0 0 0", "1 0 0", 10.0f));
   ASSERT_TRUE(last);
   // One unit at a step of 0.32 is 3.125 steps, so it explodes on the third tick; the loop stops
   // as soon as the callback has deleted it.
   for (U32 t = 0; t < 4 && last; ++t)
      tick();
   EXPECT_FALSE(last);
   // The datablock names an explosion, yet none is made: the script callback runs first, and once
   // it has deleted the projectile the effect hook is not called.
   EXPECT_TRUE(gExplosionsMade.empty());
   EXPECT_EQ(nullptr, Sim::findObject("RtsSelfDestruct"));
}
} // namespace
