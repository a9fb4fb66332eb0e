// Projectiles on the host's container against walls and shooters made of
// the carrier shape of tests/fixtures/game/images/makeImageShapes.py: the
// datablock's validators, passing through before arming, a ballistic bounce
// against makeBounce.py's flight, exploding when armed (scripts and the
// delayed delete), the lifetime, shooter immunity for seven ticks, the first
// update against makeImageBits.py, the speed ceiling, bad updates and one
// explosion for two calls on a client.
#include "../../consoleTestSupport.h"
#include "../../core/consoleCapture.h"
#include "../../fileTestSupport.h"
#include "core/bitStream.h"
#include "core/resManager.h"
#include "game/projectile/projectile.h"
#include "lighting/lightManager.h"
#include "game/shapeBase/shapeBase.h"
#include "game/shapeBase/shapeImageEffects.h"
#include "shapes/tsShape.h"
#include "sim/container.h"
#include "sim/net/netConnection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace
{
const std::string kImages = std::string(THAUM_FIXTURES) + "/game/images/";

// A wall the projectiles' rays meet, and a shooter they may hit.
class WallShape : public ShapeBase
{
public:
   // The static type bit decides what a hit sends to clients. A hit on this wall marks
   // ExplosionMask but not BounceMask, while a hit on the player-typed shooter marks BounceMask as
   // well.
   WallShape() { mTypeMask |= StaticObjectType; }
};

class ShooterShape : public ShapeBase
{
public:
   ShooterShape() { mTypeMask |= PlayerObjectType; }
};

// Opens up state that a registered projectile reaches by ticking or through a connection, so a
// test can build a host or a ghost on the stack without registering it. makeGhost has to come
// before unpackUpdate or explode, since both tests that use it rely on the client's behaviour.
class ProjectileProbe : public Projectile
{
public:
   void setTick(U32 tick) { mCurrTick = tick; }
   void makeGhost() { mNetFlags |= IsGhost; }
};

std::vector<U8> fixture(const char* name)
{
   // A missing fixture gives an empty vector rather than an error here, so the failure shows up
   // later as a mismatch against the bytes written.
   std::ifstream file(kImages + name, std::ios::binary);
   return std::vector<U8>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string eval(const std::string& text)
{
   return Con::evaluate(text.c_str());
}

U32 gExplosions = 0;
// Replaces the explosion hook and counts its calls. It returns the address of one function-local
// object, so the caller gets a non-null result and nothing has to be freed between tests.
SimObject* countExplosion(GameBaseData*, const Point3F&, const Point3F&, U32)
{
   ++gExplosions;
   static SimObject explosion;
   return &explosion;
}

class ProjectileTest : public testing::Test
{
protected:
   static void SetUpTestSuite()
   {
      startConsoleAndSimulation();
      root = new TempDir;
      std::filesystem::create_directories(root->path() + "/common/shapes");
      std::filesystem::copy_file(kImages + "imageCarrier.dts", root->path() + "/common/shapes/imageCarrier.dts");
      // The mod path is the relative name "common", so the working directory must be the temporary
      // root while the resource manager looks up shapes. The old directory is kept so that
      // TearDownTestSuite can leave the root before removing it.
      oldDir = std::filesystem::current_path();
      std::filesystem::current_path(root->path());
      ResManager::create();
      ResourceManager->registerExtension(".dts", constructTSShape);
      const char* paths[] = {"common"};
      ResourceManager->setModPaths(1, paths);
      // Times are given in milliseconds and a tick is 32 ms, so Slug arms after 10 ticks and lives
      // 100, and Bouncer needs 100 ticks to arm. The two script callbacks append to $log, which
      // lets a test check both their arguments and their order.
      eval(R"cs(
datablock ShapeBaseData(WallData) { shapeFile = "common/shapes/imageCarrier.dts"; };
datablock ProjectileData(Slug) { lifetime = 3200; armingDelay = 320; };
datablock ProjectileData(Armed) { lifetime = 3200; armingDelay = 0; };
datablock ProjectileData(Bouncer) { isBallistic = true; gravityMod = 0.5; bounceElasticity = 0.5;
   bounceFriction = 0.25; armingDelay = 3200; lifetime = 6400; };
datablock ProjectileData(Instant) { lifetime = 0; };
function ProjectileData::onCollision(%this, %proj, %hit, %fade, %pos, %normal)
{ $log = $log @ "C(" @ %hit @ " " @ %pos @ " " @ %normal @ ")"; }
function ProjectileData::onExplode(%this, %proj, %pos, %fade) { $log = $log @ "E(" @ %pos @ " " @ %fade @ ")"; }
)cs");
   }
   static void TearDownTestSuite()
   {
      stopConsoleAndSimulation();
      ResManager::destroy();
      // The process must step out of the temporary directory before TempDir is deleted, because
      // some platforms refuse to remove the current directory.
      std::filesystem::current_path(oldDir);
      delete root;
   }
   void SetUp() override { eval("$log = \"\";"); }
   void TearDown() override
   {
      // Projectiles may delete themselves during a test. The SimObjectPtr entries become null when
      // that happens, so the check skips them and nothing is deleted twice.
      for (SimObjectPtr<SimObject>& object : made)
         if (object)
            object->deleteObject();
      NetConnection::clearPacketError();
      EffectHooks::createExplosion = sMakeExplosion;
   }
   // Sets the datablock before registering and the transform before entering the scene, so the
   // container sees the shape where the test wants it. The check on registration is an EXPECT
   // because gtest's ASSERT macros need a function that returns void.
   template <class T>
   T* place(T* shape, const Point3F& at)
   {
      shape->setDataBlock(dynamic_cast<GameBaseData*>(Sim::findObject("WallData")));
      EXPECT_TRUE(shape->registerObject());
      MatrixF transform;
      transform.setPosition(at);
      shape->setTransform(transform);
      shape->addToScene();
      made.push_back(shape);
      return shape;
   }
   // Fills the launch fields as text, the way a script would, and does so before registerObject
   // because onAdd already checks the source id. A source of -1 means no shooter. The "%g" format
   // keeps six significant digits, enough for the coordinates used here.
   Projectile* fire(const char* data, const Point3F& from, const Point3F& velocity, S32 source = -1)
   {
      auto* projectile = new Projectile;
      projectile->setDataBlock(dynamic_cast<GameBaseData*>(Sim::findObject(data)));
      char text[96];
      std::snprintf(text, sizeof(text), "%g %g %g", from.x, from.y, from.z);
      projectile->setDataField(StringTable::insert("initialPosition"), nullptr, text);
      std::snprintf(text, sizeof(text), "%g %g %g", velocity.x, velocity.y, velocity.z);
      projectile->setDataField(StringTable::insert("initialVelocity"), nullptr, text);
      projectile->setDataField(StringTable::insert("sourceObject"), nullptr, std::to_string(source).c_str());
      EXPECT_TRUE(projectile->registerObject());
      made.push_back(projectile);
      return projectile;
   }
   static std::string log() { return Con::getVariable("log"); }

   static TempDir* root;
   static std::filesystem::path oldDir;
   // Holds the hook that was installed before any test ran. TearDown puts it back, so a test may
   // replace the hook without affecting the ones after it.
   static inline SimObject* (*sMakeExplosion)(GameBaseData*, const Point3F&, const Point3F&, U32) =
      EffectHooks::createExplosion;
   std::vector<SimObjectPtr<SimObject>> made;
};
TempDir* ProjectileTest::root = nullptr;
std::filesystem::path ProjectileTest::oldDir;

TEST_F(ProjectileTest, TimesAreWrittenInMillisecondsAndKeptInTicks)
{
   ProjectileData* slug = dynamic_cast<ProjectileData*>(Sim::findObject("Slug"));
   ASSERT_TRUE(slug);
   // 3200 ms / 32 gives 100 ticks and 320 ms / 32 gives 10. Slug does not set fadeDelay, so 625 is
   // the class default, already in ticks.
   EXPECT_EQ(100, slug->lifetime);
   EXPECT_EQ(10, slug->armingDelay);
   EXPECT_EQ(625, slug->fadeDelay);
   // Reading is not the reverse of writing: the field was written as 3200 and a script reads 100.
   // A script that copies the value from one datablock to another would therefore divide it twice.
   EXPECT_EQ("100", eval("return Slug.lifetime;"));
   ConsoleCapture capture;
   // 200000 / 32 is 6250, above the limit of 4095, and an elasticity of 2 is above 0.999, so these
   // two assignments warn. The last one is in range and stays silent, and it restores the lifetime
   // because Slug is shared by the whole suite.
   eval("Slug.lifetime = 200000; Slug.bounceElasticity = 2; Slug.lifetime = 3200;");
   ASSERT_EQ(2u, capture.warnings().size());
   EXPECT_NE(std::string::npos, capture.warnings()[0].find("Scaled value must be between 0 and 4095"));
   EXPECT_NE(std::string::npos, capture.warnings()[1].find("Must be between 0 and 0.999"));
   EXPECT_FLOAT_EQ(0.999f, slug->bounceElasticity);
   slug->bounceElasticity = 0.999f;
   // A script makes one with the datablock by name.
   const std::string projectile = eval("return new Projectile() { dataBlock = Slug; };");
   ASSERT_NE("0", projectile);
   EXPECT_EQ("Slug", eval("return " + projectile + ".dataBlock;"));
   eval(projectile + ".delete();");
}

TEST_F(ProjectileTest, BeforeArmingAProjectilePassesThroughAndAfterItExplodes)
{
   WallShape* wall = place(new WallShape, Point3F(0, 10, 0));
   Projectile* early = fire("Slug", Point3F(1, 0, 0), Point3F(0, 100, 0));
   // At 100 units a second a tick covers 3.2 units, so four ticks end at y = 12.8. The path
   // crosses the wall's near face at y = 9 on the third tick, but Slug is unarmed until its tenth,
   // so it neither stops nor calls a script.
   for (U32 i = 0; i < 4; ++i)
      early->simulateTick(nullptr);
   EXPECT_FALSE(early->isHidden());
   EXPECT_NEAR(12.8f, early->getCurrentPosition().y, 1e-4);
   EXPECT_EQ("", log());

   // Held by a SimObjectPtr because the object deletes itself after exploding, and the last checks
   // read that pointer to learn whether it is gone.
   SimObjectPtr<Projectile> armed(fire("Armed", Point3F(1, 0, 0), Point3F(0, 100, 0)));
   for (U32 i = 0; i < 3; ++i)
      armed->simulateTick(nullptr);
   EXPECT_TRUE(armed->isHidden());
   // The collision callback comes first with the contact point at y = 9. The explosion is then
   // reported 0.01 out from the surface along the normal (0 -1 0), at 8.99.
   EXPECT_EQ("C(" + std::to_string(wall->getId()) + " 1 9 0 0 -1 0)E(1 8.99 0 1)", log());
   EXPECT_TRUE(armed->getDirtyMask() & Projectile::ExplosionMask);
   // A wall is static: no corrected state is sent for it.
   EXPECT_FALSE(armed->getDirtyMask() & Projectile::BounceMask);
   // Deleted 500 ms after the explosion.
   Sim::advanceTime(499);
   EXPECT_TRUE(armed);
   Sim::advanceTime(2);
   EXPECT_FALSE(armed);
}

TEST_F(ProjectileTest, ABallisticProjectileBouncesAsThePythonFlight)
{
   place(new WallShape, Point3F(0, 10, 0));
   // Two ticks cover 6.4 of the 9 units to the wall's face, so the third tick meets it. Bouncer is
   // still far from armed by then, which is why it bounces instead of exploding.
   Projectile* ball = fire("Bouncer", Point3F(1, 0, -0.5f), Point3F(0, 100, 5));
   std::ifstream rows(kImages + "bounce.txt");
   std::string line;
   while (std::getline(rows, line))
   {
      std::istringstream row(line);
      U32 tick;
      Point3F p, v;
      row >> tick >> p.x >> p.y >> p.z >> v.x >> v.y >> v.z;
      ball->simulateTick(nullptr);
      // Each row must belong to the tick just simulated, otherwise position and velocity would be
      // compared against another moment of the flight.
      ASSERT_EQ(tick, ball->getTickCount());
      for (U32 k = 0; k < 3; ++k)
      {
         EXPECT_NEAR(p[k], ball->getCurrentPosition()[k], 1e-4) << "tick " << tick << " axis " << k;
         EXPECT_NEAR(v[k], ball->getVelocity()[k], 1e-4) << "tick " << tick << " axis " << k;
      }
   }
   // Guards the loop as well as the flight: with a missing or short bounce.txt the loop would
   // compare too little and still pass, but the count would then not be 5.
   EXPECT_EQ(5u, ball->getTickCount());
   EXPECT_FALSE(ball->isHidden());
}

TEST_F(ProjectileTest, ALitProjectileSubmitsAPointLightOfItsDatablock)
{
   eval("datablock ProjectileData(Lamp) { lifetime = 3200; hasLight = true; lightRadius = 6;"
        " lightColor = \"1 0.5 0 1\"; };");
   SimObjectPtr<Projectile> lamp(fire("Lamp", Point3F(1, 0, 0), Point3F(0, 100, 0)));
   ASSERT_TRUE(lamp);
   LightManager manager;
   lamp->submitLights(&manager, true);
   EXPECT_TRUE(manager.getRegisteredLights().empty()); // not in the lighting pass
   lamp->submitLights(&manager, false);
   ASSERT_EQ(1u, manager.getRegisteredLights().size());
   const SceneLight* light = manager.getRegisteredLights()[0];
   // The manager holds a pointer to the projectile's own light and not a copy, so the projectile
   // must live for as long as that light stays registered.
   EXPECT_EQ(&lamp->getLight(), light);
   EXPECT_EQ(SceneLight::Point, light->type);
   EXPECT_FLOAT_EQ(6.0f, light->radius);
   EXPECT_EQ(ColorF(1, 0.5f, 0, 1), light->color);
   EXPECT_EQ(lamp->getRenderPosition(), light->position);
   // A projectile whose datablock has no light registers none.
   SimObjectPtr<Projectile> dark(fire("Slug", Point3F(1, 0, 0), Point3F(0, 100, 0)));
   ASSERT_TRUE(dark);
   // The lamp's light is still listed, so the list has to be emptied before its emptiness can say
   // something about the dark projectile.
   manager.unregisterAllLights();
   dark->submitLights(&manager, false);
   EXPECT_TRUE(manager.getRegisteredLights().empty());
}

TEST_F(ProjectileTest, ALifetimeOfZeroEndsOnTheFirstTickWithoutCallbacks)
{
   // The wall's near face is at y = 0.5, well within the first tick's 3.2 units. The empty log
   // therefore shows that the lifetime is checked before the hit, not that the path was clear.
   place(new WallShape, Point3F(0, 1.5f, 0));
   SimObjectPtr<Projectile> instant(fire("Instant", Point3F(1, 0, 0), Point3F(0, 100, 0)));
   instant->simulateTick(nullptr);
   EXPECT_FALSE(instant);
   EXPECT_EQ("", log());
}

TEST_F(ProjectileTest, TheShooterIsImmuneForSevenTicks)
{
   ShooterShape* shooter = place(new ShooterShape, Point3F(0, 0, 0));
   const S32 id = S32(shooter->getId());
   // Entering the shooter's hull on tick 7, and on tick 8.
   Projectile* seventh = fire("Armed", Point3F(1, -21.8f, 0), Point3F(0, 100, 0), id);
   // The shooter's near face is at y = -1 and a tick covers 3.2 units. Starting at -21.8, tick 7
   // goes from -2.6 to 0.6 and is let through. Starting at -25, the same stretch falls on tick 8
   // and counts as a hit.
   Projectile* eighth = fire("Armed", Point3F(1, -25.0f, 0), Point3F(0, 100, 0), id);
   EXPECT_EQ(shooter, seventh->getSourceObject());
   for (U32 i = 0; i < 7; ++i)
   {
      seventh->simulateTick(nullptr);
      eighth->simulateTick(nullptr);
   }
   EXPECT_FALSE(seventh->isHidden());
   EXPECT_FALSE(eighth->isHidden());
   EXPECT_EQ(shooter, eighth->getSourceObject());
   eighth->simulateTick(nullptr);
   // The source is dropped on the eighth tick, before the path is tested, so the former shooter is
   // hit like any other object. The id becomes 0 then, not the -1 of a projectile that never had a
   // shooter.
   EXPECT_EQ(nullptr, eighth->getSourceObject());
   EXPECT_EQ(0, eighth->getSourceObjectId());
   EXPECT_TRUE(eighth->isHidden());
   EXPECT_EQ("C(" + std::to_string(id) + " 1 -1 0 0 -1 0)E(1 -1.01 0 1)", log());
   // A player is not static: the host sends the corrected state.
   EXPECT_TRUE(eighth->getDirtyMask() & Projectile::BounceMask);
   // The shooter's collision is back.
   EXPECT_FALSE(shooter->isCollisionSuspended());

   ConsoleCapture capture;
   // An unknown source id is reported but does not stop the registration: fire still expects
   // registerObject to succeed.
   fire("Armed", Point3F(0, 0, 0), Point3F(0, 1, 0), 999999);
   ASSERT_EQ(1u, capture.errors().size());
   EXPECT_EQ("Projectile::onAdd: mSourceObjectId is invalid", capture.errors()[0]);
}

TEST_F(ProjectileTest, TheFirstUpdateTravelsAsTheGoldenWithTheSpeedCeiling)
{
   auto* data = new ProjectileData;
   // The id is fixed because the update carries the datablock's number, and the golden bytes match
   // only this one.
   ASSERT_TRUE(data->registerObject(109700u));
   made.push_back(data);
   ProjectileProbe host;
   host.setDataBlock(data);
   host.setDataField(StringTable::insert("initialVelocity"), nullptr, "0 300 400");
   MatrixF at;
   at.setPosition(Point3F(2.5f, -4.0f, 1.0f));
   host.setTransform(at);
   host.setTick(3);
   NetConnection connection;
   connection.allocateReceivingTable();
   U8 bytes[128] = {};
   BitStream out(bytes, sizeof(bytes));
   // A return of 0 means that no mask bit is left to send again. The test on a shooter without a
   // ghost shows the opposite case.
   EXPECT_EQ(0u, host.packUpdate(&connection, U32(Projectile::InitialUpdateMask) | U32(Projectile::DataBlockMask), &out));
   const U32 bits = U32(out.getCurPos());
   std::vector<U8> wrote(bytes, bytes + (bits + 7) / 8);
   EXPECT_EQ(fixture("projectileInitial.bin"), wrote);

   ProjectileProbe ghost;
   ghost.makeGhost();
   BitStream in(bytes, sizeof(bytes));
   ghost.unpackUpdate(&connection, &in);
   EXPECT_STREQ("", NetConnection::getPacketError());
   // The launch speed is 500, from 300 and 400, and it arrives limited to 255.96875. The direction
   // survives within rounding: 400 / 500 leaves 0.8 for z.
   EXPECT_NEAR(255.96875f, ghost.getVelocity().len(), 1e-3);
   EXPECT_NEAR(0.8f, ghost.getVelocity().z / ghost.getVelocity().len(), 2e-3);
   EXPECT_EQ(3u, ghost.getTickCount());
   EXPECT_FLOAT_EQ(2.5f, ghost.getCurrentPosition().x);
   EXPECT_FLOAT_EQ(-4.0f, ghost.getCurrentPosition().y);
   EXPECT_EQ(-1, ghost.getSourceObjectId());

   // A crawl of 0.02 or less arrives as standing still.
   host.setDataField(StringTable::insert("initialVelocity"), nullptr, "0 0.01 0");
   U8 slow[128] = {};
   BitStream slowOut(slow, sizeof(slow));
   host.packUpdate(&connection, Projectile::InitialUpdateMask, &slowOut);
   BitStream slowIn(slow, sizeof(slow));
   ghost.unpackUpdate(&connection, &slowIn);
   EXPECT_EQ(0.0f, ghost.getVelocity().len());
}

TEST_F(ProjectileTest, AShooterWithoutAGhostDelaysTheFirstUpdateOnly)
{
   ShooterShape* shooter = place(new ShooterShape, Point3F(0, 0, 0));
   Projectile* projectile = fire("Slug", Point3F(0, 0, 0), Point3F(0, 10, 0), S32(shooter->getId()));
   NetConnection connection;
   U8 bytes[128] = {};
   BitStream out(bytes, sizeof(bytes));
   // The returned bits are those still to be sent. The initial part is held back because the
   // shooter has no ghost on this connection, while BounceMask is missing from the result because
   // its section was written.
   EXPECT_EQ(U32(Projectile::InitialUpdateMask),
             projectile->packUpdate(&connection, U32(Projectile::InitialUpdateMask) | U32(Projectile::BounceMask),
                                   &out));
   // The bounce section still went: initial flag .. source flag 0, 0, 1 + 6 floats.
   BitStream in(bytes, sizeof(bytes));
   ProjectileProbe ghost;
   ghost.makeGhost();
   NetConnection reader;
   reader.allocateReceivingTable();
   ghost.unpackUpdate(&reader, &in);
   EXPECT_STREQ("", NetConnection::getPacketError());
   EXPECT_FLOAT_EQ(10.0f, ghost.getVelocity().y);
}

TEST_F(ProjectileTest, BadUpdatesAreErrors)
{
   NetConnection connection;
   connection.allocateReceivingTable();
   // Writes the two cleared flags that come before the projectile's own part of an update, so each
   // case starts at the initial-update flag.
   auto head = [](BitStream& s)
   {
      s.writeFlag(false); // scale
      s.writeFlag(false); // datablock
   };
   struct Case
   {
      const char* what;
      void (*write)(BitStream&);
   };
   const Case cases[] = {
      {"a source no ghost has",
       [](BitStream& s)
       {
          // A well-formed initial update up to its source, which names ghost 5. The receiving
          // table has no ghosts, so the number leads to no object.
          s.writeFlag(true);
          s.writePackedPoint(Point3F(0, 0, 0), 0.01f);
          s.writeFlag(false);
          s.writeInt(1, 12);
          s.writeFlag(true);
          s.writeInt(5, 13);
          s.writeInt(0, 5);
       }},
      {"an explosion at no finite point",
       [](BitStream& s)
       {
          s.writeFlag(false);
          s.writeFlag(true);
          // One bad component is enough: only the first of the six floats is not a number, and the
          // whole update is refused without hiding the ghost.
          for (F32 v : {std::numeric_limits<F32>::quiet_NaN(), 0.0f, 0.0f, 0.0f, 0.0f, 1.0f})
             s.write(v);
          s.write(U32(1));
       }},
   };
   for (const Case& c : cases)
   {
      U8 bytes[128] = {};
      BitStream out(bytes, sizeof(bytes));
      head(out);
      c.write(out);
      ProjectileProbe ghost;
      ghost.makeGhost();
      NetConnection::clearPacketError();
      BitStream in(bytes, sizeof(bytes));
      ghost.unpackUpdate(&connection, &in);
      EXPECT_STREQ("Invalid packet (projectile).", NetConnection::getPacketError()) << c.what;
      EXPECT_FALSE(ghost.isHidden()) << c.what;
   }
}

TEST_F(ProjectileTest, TwoExplosionsOfOneClientProjectileMakeOne)
{
   EffectHooks::createExplosion = countExplosion;
   gExplosions = 0;
   auto* data = new ProjectileData;
   // The explosion has to be some GameBaseData for the hook to be called. Which one does not
   // matter, since countExplosion ignores its arguments.
   data->explosion = dynamic_cast<GameBaseData*>(Sim::findObject("WallData"));
   ASSERT_TRUE(data->registerObject());
   made.push_back(data);
   ProjectileProbe ghost;
   ghost.makeGhost();
   ghost.setDataBlock(data);
   ghost.explode(Point3F(0, 0, 0), Point3F(0, 0, 1), StaticObjectType);
   // The host's explosion flag arrives after the ghost's own hit.
   U8 bytes[128] = {};
   BitStream out(bytes, sizeof(bytes));
   // Scale, datablock and initial update are all absent. The fourth flag opens the explosion
   // section: a point, a normal and the type mask of what was hit.
   out.writeFlag(false);
   out.writeFlag(false);
   out.writeFlag(false);
   out.writeFlag(true);
   for (F32 v : {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f})
      out.write(v);
   out.write(U32(StaticObjectType));
   NetConnection connection;
   BitStream in(bytes, sizeof(bytes));
   ghost.unpackUpdate(&connection, &in);
   EXPECT_TRUE(ghost.isHidden());
   // The ghost's own hit already made the explosion, so the host's later message must be read
   // through to its end without making a second one.
   EXPECT_EQ(1u, gExplosions);
}
} // namespace
