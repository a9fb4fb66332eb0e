// Debris and broken shapes: the datablock's repairs and network form
// (against makeEffectBits.py), flight, bounces off the ground and the
// last-bounce behaviours, terminal velocity, the fade, refused shape names,
// breaking a shape instance into parts, and a shape's blow-up throwing them.
#include "../../fileTestSupport.h"
#include "fxTestSupport.h"
#include "core/resManager.h"
#include "game/fx/debris.h"
#include "game/fx/explosion.h"
#include "game/shapeBase/shapeBase.h"
#include "shapes/tsPartInstance.h"
#include "shapes/tsShape.h"
#include "shapes/tsShapeInstance.h"

#include <algorithm>
#include <filesystem>

namespace
{
// Flat ground at z = 0 in the client's container.
class Ground : public SceneObject
{
public:
   Ground()
   {
      // The ghost flag puts the object on the client's side and the type mask lets terrain rays
      // find it, so both are set before addToScene.
      mNetFlags |= IsGhost;
      mTypeMask = TerrainObjectType;
      mObjBox = Box3F(-1000, -1000, -10, 1000, 1000, 0);
      setTransform(MatrixF());
      addToScene();
   }
   // The ground is a local of the test body and is never registered, so it has to leave the scene
   // itself. It goes before TearDown runs, while kept pieces may still exist.
   ~Ground() override { removeFromScene(); }
   bool castRay(const Point3F& start, const Point3F& end, RayInfo* info) override
   {
      // A hit needs a start on or above the plane and an end on or below it. Past the first two
      // checks, equal heights mean a ray lying in the plane, which would divide zero by zero
      // below. From z = 1 to z = -3, t is 1 / 4.
      if (start.z < 0.0f || end.z > 0.0f || start.z == end.z)
         return false;
      info->t = start.z / (start.z - end.z);
      info->normal.set(0, 0, 1);
      info->object = this;
      return true;
   }
};

class DebrisTest : public EffectsTest
{
protected:
   static void SetUpTestSuite()
   {
      EffectsTest::SetUpTestSuite();
      root = new TempDir;
      std::filesystem::create_directories(root->path() + "/common/fx");
      std::filesystem::copy_file(std::string(THAUM_FIXTURES) + "/game/fx/fxBreak.dts",
                                 root->path() + "/common/fx/fxBreak.dts");
      // The old directory has to be read before the change, as TearDownTestSuite returns to it.
      // Shape names such as common/fx/fxBreak.dts are relative and resolve from the temporary
      // directory.
      oldDir = std::filesystem::current_path();
      std::filesystem::current_path(root->path());
      ResManager::create();
      ResourceManager->registerExtension(".dts", constructTSShape);
      const char* paths[] = {"common"};
      ResourceManager->setModPaths(1, paths);
   }
   static void TearDownTestSuite()
   {
      // The base class lets go of its objects while the resource manager still exists. The working
      // directory is restored before root is deleted, so the process does not stand in a directory
      // that is being removed.
      EffectsTest::TearDownTestSuite();
      ResManager::destroy();
      std::filesystem::current_path(oldDir);
      delete root;
   }
   void SetUp() override
   {
      EffectsTest::SetUp();
      connectToServer();
   }

   Debris* piece(const char* dataBlock, const Point3F& position, const Point3F& velocity)
   {
      // The datablock and the starting state are given before registration. When this returns, the
      // bounces, lifetime and launch velocity are already settled, and the tests read them without
      // advancing a frame.
      auto* debris = new Debris;
      debris->setDataBlock(find<DebrisData>(dataBlock));
      debris->init(position, velocity);
      return keep(registerOrDelete(debris));
   }
   U32 explosionsWithServer() const
   {
      U32 count = 0;
      // Explosions are made inside the debris and shape code, which hands back no pointer, so the
      // tests find them by type among the server connection's objects.
      for (SimObject* object : *server)
         count += dynamic_cast<Explosion*>(object) != nullptr;
      return count;
   }

   static TempDir* root;
   static std::filesystem::path oldDir;
};
TempDir* DebrisTest::root = nullptr;
std::filesystem::path DebrisTest::oldDir;

// --- the datablock --------------------------------------------------------------------------------

TEST_F(DebrisTest, TheValidationTableRepairsWithItsWarnings)
{
   struct Case
   {
      const char* name;
      const char* fields;
      const char* warning;
      const char* field;
      const char* value;
   };
   // The field that warns and the field that is read back can differ: in DMaxSpin the low minimum
   // warns first, yet the maximum is checked. Repairs differ too: velocityVariance 3 is cut to the
   // velocity, 2, lifetimeVariance 5 drops to 0, and a minimum spin of 50 over a maximum of 20
   // becomes 20 - 1 = 19.
   const Case cases[] = {
      {"DVel", "velocity = 2; velocityVariance = 3;", "velocityVariance", "velocityVariance", "2"},
      {"DFric", "friction = 11;", "friction", "friction", "0.2"},
      {"DElas", "elasticity = -11;", "elasticity", "elasticity", "0.2"},
      {"DLife", "lifetime = 2000;", "lifetime", "lifetime", "3"},
      {"DLifeVar", "lifetime = 3; lifetimeVariance = 5;", "lifetimeVariance", "lifetimeVariance", "0"},
      {"DBounce", "numBounces = -1;", "numBounces", "numBounces", "3"},
      {"DBounceVar", "numBounces = 2; bounceVariance = 3;", "bounceVariance", "bounceVariance", "0"},
      {"DMinSpin", "minSpinSpeed = 50; maxSpinSpeed = 20;", "minSpinSpeed", "minSpinSpeed", "19"},
      {"DMaxSpin", "minSpinSpeed = -20000; maxSpinSpeed = 20000;", "minSpinSpeed", "maxSpinSpeed", "0"},
   };
   for (const Case& c : cases)
   {
      ConsoleCapture capture;
      fxEval(std::string("datablock DebrisData(") + c.name + ") {" + c.fields + "};");
      auto* data = find<DebrisData>(c.name);
      ASSERT_TRUE(data) << c.name;
      const std::vector<std::string> warnings = capture.warnings();
      ASSERT_FALSE(warnings.empty()) << c.name;
      // Only the first warning is compared, because one bad value may set off further checks after
      // it.
      EXPECT_EQ(std::string("DebrisData(") + c.name + ")::onAdd: " + c.warning + " invalid", warnings[0])
         << c.name;
      EXPECT_STREQ(c.value, data->getDataField(StringTable::insert(c.field), nullptr)) << c.name;
   }
}

TEST_F(DebrisTest, TheDataBlockPacksToTheGoldenAndReadsBack)
{
   // Neither object is registered; they exist so that packData has ids to write. Their owners are
   // declared before data and so outlive the raw pointers it holds.
   std::unique_ptr<ParticleEmitterData> emitter(new ParticleEmitterData);
   emitter->setId(5007);
   std::unique_ptr<ExplosionData> explosion(new ExplosionData);
   explosion->setId(5008);
   DebrisData data;
   data.elasticity = 0.5f;
   data.friction = 0.25f;
   data.numBounces = 2;
   data.bounceVariance = 1;
   data.minSpinSpeed = 10.0f;
   data.maxSpinSpeed = 90.0f;
   data.explodeOnMaxBounce = true;
   data.lifetime = 4.0f;
   data.lifetimeVariance = 1.0f;
   data.velocity = 3.0f;
   data.velocityVariance = 1.0f;
   data.fade = false;
   data.useRadiusMass = true;
   data.baseRadius = 0.5f;
   data.gravModifier = 2.0f;
   data.terminalVelocity = 10.0f;
   data.ignoreWater = false;
   data.shapeName = StringTable::insert("{}");
   // Slot 0 stays empty on purpose: an absent emitter must read back as id 0 without shifting the
   // one in slot 1.
   data.emitterList[1] = emitter.get();
   data.explosion = explosion.get();
   U8 bytes[256] = {};
   BitStream out(bytes, sizeof(bytes));
   data.packData(&out);
   EXPECT_EQ(fxFixture("debrisData.bin"), fxWritten(out, bytes));

   // Reading starts from the fixture and not from the bytes just written, so a mistake shared by
   // packData and unpackData cannot cancel itself out.
   std::vector<U8> golden = fxFixture("debrisData.bin");
   BitStream in(golden.data(), S32(golden.size()));
   DebrisData copy;
   copy.unpackData(&in);
   EXPECT_FALSE(in.hasError());
   EXPECT_EQ(2, copy.numBounces);
   EXPECT_EQ(90.0f, copy.maxSpinSpeed);
   EXPECT_TRUE(copy.explodeOnMaxBounce);
   EXPECT_FALSE(copy.fade);
   EXPECT_FALSE(copy.ignoreWater);
   EXPECT_EQ(10.0f, copy.terminalVelocity);
   EXPECT_STREQ("{}", copy.shapeName);
   EXPECT_EQ(0, copy.emitterIDList[0]);
   EXPECT_EQ(5007, copy.emitterIDList[1]);
   EXPECT_EQ(5008, copy.explosionId);
}

TEST_F(DebrisTest, ShapeNamesOutsideTheModPathsFailThePreload)
{
   // The three names are an absolute path, a climb out of the mod directory with forward slashes,
   // and the same climb with backslashes. Each must fail with an error that repeats the name as
   // given.
   for (const char* name : {"/etc/passwd", "common/../../x.dts", "common\\..\\..\\x.dts"})
   {
      DebrisData data;
      data.shapeName = StringTable::insert(name);
      char error[256] = {};
      EXPECT_FALSE(data.preload(false, error)) << name;
      EXPECT_EQ(std::string("DebrisData::load: Couldn't load shape \"") + name + "\"", error);
   }
   // The counter-example: a name inside the mod path loads under the same setup, so the refusals
   // above come from the names and not from a resource manager that finds nothing.
   DebrisData good;
   good.shapeName = StringTable::insert("common/fx/fxBreak.dts");
   char error[256] = {};
   ConsoleCapture quiet; // the fixture's material has no picture
   EXPECT_TRUE(good.preload(false, error)) << error;
}

// --- flight -----------------------------------------------------------------------------------------

TEST_F(DebrisTest, TwoBouncesThenTheExplosionAndTheNextTickEndsThePiece)
{
   fxEval("datablock ExplosionData(DebrisBoom) { lifetimeMS = 500; };"
          "datablock DebrisData(Bouncer) { numBounces = 2; explodeOnMaxBounce = true; explosion = DebrisBoom; elasticity = 0.8;"
          " friction = 0; lifetime = 100; };");
   Ground ground;
   Debris* debris = piece("Bouncer", Point3F(0, 0, 1), Point3F(0, 0, -2));
   ASSERT_TRUE(debris);
   EXPECT_EQ(2, debris->getBouncesLeft());
   SimObjectPtr<Debris> alive(debris);
   std::vector<S32> bounces;
   // 2000 frames of 0.01 s are 20 s, far below the lifetime of 100, so a lifetime of 0 inside this
   // loop can only come from the last bounce.
   for (U32 frame = 0; frame < 2000 && debris->getLifetime() > 0.0f; ++frame)
   {
      const S32 before = debris->getBouncesLeft();
      debris->advanceFrame(0.01f);
      if (debris->getBouncesLeft() != before)
      {
         bounces.push_back(debris->getBouncesLeft());
         EXPECT_GT(debris->getVelocity().z, 0.0f); // it goes up again
         EXPECT_GE(debris->getPosition().z, -0.001f);
      }
   }
   EXPECT_EQ((std::vector<S32>{1, 0}), bounces);
   EXPECT_EQ(1u, explosionsWithServer());
   // The last bounce sets the lifetime to 0 but leaves the object in place, so the frame code can
   // finish with it. The deletion waits for simulateTick, and alive, which clears itself when its
   // object goes, shows both stages.
   EXPECT_EQ(0.0f, debris->getLifetime());
   EXPECT_TRUE(alive);
   debris->simulateTick(nullptr);
   EXPECT_FALSE(alive);
}

TEST_F(DebrisTest, AStaticPieceStopsAtItsLastBounceButKeepsEmitting)
{
   fxEval("datablock ParticleData(DebrisSmoke) { lifetimeMS = 5000; };"
          "datablock ParticleEmitterData(DebrisTrail) { particles = \"DebrisSmoke\"; };"
          "datablock DebrisData(Stopper) { numBounces = 1; staticOnMaxBounce = true; emitters[0] = DebrisTrail;"
          " minSpinSpeed = 100; maxSpinSpeed = 200; lifetime = 100; };");
   Ground ground;
   Debris* debris = piece("Stopper", Point3F(0, 0, 0.5f), Point3F(1, 0, -3));
   ASSERT_TRUE(debris);
   ASSERT_TRUE(debris->getEmitter(0));
   // From 0.5 up at 3 per second the piece lands within about 0.17 s, well inside the 2 s these
   // frames cover. With numBounces at 1 the first contact is also the last.
   for (U32 frame = 0; frame < 100 && !debris->isStatic(); ++frame)
      debris->advanceFrame(0.02f);
   ASSERT_TRUE(debris->isStatic());
   const Point3F resting = debris->getPosition();
   const MatrixF turned = debris->getTransform();
   const S32 particles = debris->getEmitter(0)->getLiveCount();
   // Half a second at 100 degrees per second or more would turn a spinning piece visibly, so an
   // equal transform proves that the spin has stopped. The particles live for 5 s, so none expires
   // in this step to hide the new ones in the count.
   debris->advanceFrame(0.5f);
   EXPECT_EQ(resting, debris->getPosition());
   EXPECT_TRUE(turned == debris->getTransform());
   EXPECT_GT(debris->getEmitter(0)->getLiveCount(), particles);
}

TEST_F(DebrisTest, SpeedsAndFade)
{
   fxEval("datablock DebrisData(Keeper) { lifetime = 10; gravModifier = 0; };"
          "datablock DebrisData(Launcher) { lifetime = 10; velocity = 3; gravModifier = 0; };"
          "datablock DebrisData(Limited) { lifetime = 10; terminalVelocity = 10; };"
          "datablock DebrisData(Fader) { lifetime = 2; };");
   // velocity 0 keeps what init gave; otherwise its direction at that speed.
   EXPECT_EQ(Point3F(0, 5, 0), piece("Keeper", Point3F(0, 0, 50), Point3F(0, 5, 0))->getVelocity());
   EXPECT_EQ(Point3F(0, 3, 0), piece("Launcher", Point3F(0, 0, 50), Point3F(0, 5, 0))->getVelocity());
   // A piece faster than its terminal velocity is slowed to it in one step.
   Debris* fast = piece("Limited", Point3F(0, 0, 500), Point3F(0, 0, -30));
   fast->advanceFrame(0.01f);
   EXPECT_NEAR(10.0f, fast->getVelocity().len(), 1e-4f);
   // With fade, alpha is the lifetime left during the last second.
   Debris* fading = piece("Fader", Point3F(0, 0, 500), Point3F(0, 0, 0));
   EXPECT_EQ(1.0f, fading->getAlpha());
   // With a lifetime of 2 the step comes to 1.5 s and leaves 0.5 s, which is the alpha expected.
   // The piece starts 500 up with no ground in the scene, so no bounce interferes.
   fading->advanceFrame(2.0f - fading->getLifetime() + 1.5f);
   EXPECT_NEAR(0.5f, fading->getAlpha(), 1e-5f);
}

// --- broken shapes ------------------------------------------------------------------------------------

class PartInstanceTest : public DebrisTest
{
protected:
   void SetUp() override
   {
      DebrisTest::SetUp();
      ConsoleCapture quiet;
      shape = ResourceManager->load("common/fx/fxBreak.dts");
      ASSERT_TRUE(shape);
      instance = std::make_unique<TSShapeInstance>(shape, false);
      // The tests below rest on this: of the five objects the one at 30 is hidden, so 30 is
      // missing from their lists and the counts come to four.
      ASSERT_EQ(0.0f, instance->mMeshObjects[3].visible); // legBody, from its object state
   }
   // The smallest x of each part, sorted: the objects sit at 0, 10, ... 40.
   static std::vector<S32> partsAt(const Vector<TSPartInstance*>& parts)
   {
      // The bounds tell the parts apart, and sorting frees the tests from the order in which
      // breakShape visits the nodes.
      std::vector<S32> out;
      for (TSPartInstance* part : parts)
         out.push_back(S32(part->getBounds().minExtents.x));
      std::sort(out.begin(), out.end());
      return out;
   }
   Resource<TSShape> shape;
   // Declared after shape so that it is destroyed first, while the shape it was built from is
   // still held.
   std::unique_ptr<TSShapeInstance> instance;
};

TEST_F(PartInstanceTest, WithoutProbabilitiesEveryVisibleObjectIsAPartOfItsOwn)
{
   Vector<TSPartInstance*> parts;
   TSPartInstance::breakShape(instance.get(), 0, parts, nullptr, nullptr, 0);
   EXPECT_EQ((std::vector<S32>{0, 10, 20, 40}), partsAt(parts));
   for (TSPartInstance* part : parts)
   {
      EXPECT_EQ(1u, part->getMeshObjects().size());
      EXPECT_EQ(1, part->getPolyCount(0));
      // A detail level outside the valid ones, here -1 and one past the last, counts no polygons
      // and must not index the detail list.
      EXPECT_EQ(0, part->getPolyCount(-1));
      EXPECT_EQ(0, part->getPolyCount(part->getNumDetails()));
      // breakShape hands the parts to its caller, who deletes them. The source instance is not
      // theirs to free here, as the fixture's unique_ptr still owns it.
      delete part;
   }
}

TEST_F(PartInstanceTest, NeitherShatteringNorBreakingKeepsEverythingInTheFirstNodesPart)
{
   // The first table is the chance to shatter and the second the chance to break. Using only 0 and
   // 1 takes the randomness out, so the part counts are exact.
   const F32 never[1] = {0.0f};
   Vector<TSPartInstance*> parts;
   TSPartInstance::breakShape(instance.get(), 0, parts, never, never, 1);
   ASSERT_EQ(1u, parts.size());
   EXPECT_EQ(4u, parts[0]->getMeshObjects().size());
   EXPECT_EQ(0.0f, parts[0]->getBounds().minExtents.x);
   // The objects are one unit wide, so the part spans 0 to 41 with its centre at 20.5. The hidden
   // object at 30 lies inside that span, so only the object count shows that it was left out.
   EXPECT_EQ(41.0f, parts[0]->getBounds().maxExtents.x);
   EXPECT_NEAR(20.5f, parts[0]->getCenter().x, 1e-5f);
   delete parts[0];
}

// Breaking always but never shattering: every node starts a part of its
// own; the invisible leg's part is empty and dropped.
TEST_F(PartInstanceTest, BreakingEveryNodeGivesOnePartPerNodeWithObjects)
{
   const F32 never[1] = {0.0f};
   const F32 always[1] = {1.0f};
   Vector<TSPartInstance*> parts;
   // The tables hold a single entry, yet every node breaks away, so that entry also serves the
   // nodes further down. The root keeps its objects at 0 and 10 together, which is why 10 is not
   // among the minima.
   TSPartInstance::breakShape(instance.get(), 0, parts, never, always, 1);
   ASSERT_EQ(3u, parts.size()); // root (two objects), arm, toe
   EXPECT_EQ((std::vector<S32>{0, 20, 40}), partsAt(parts));
   for (TSPartInstance* part : parts)
      delete part;
}

// A ghost whose shape is destroyed makes its explosion and throws one
// piece per part; the last piece to go takes the broken instance with it.
class BlowUpShape : public ShapeBase
{
public:
   BlowUpShape() { mNetFlags |= IsGhost; }
};

TEST_F(PartInstanceTest, ABlowUpMakesTheExplosionAndThrowsTheParts)
{
   fxEval("datablock ExplosionData(ShapeBoom) { lifetimeMS = 500; };"
          "datablock ShapeBaseData(Breakable) { debrisShapeName = \"common/fx/fxBreak.dts\";"
          " explosion = ShapeBoom; };");
   auto* data = find<ShapeBaseData>("Breakable");
   ASSERT_TRUE(data);
   // Evaluating the datablock has already loaded its debris shape; without it there would be
   // nothing to break and the piece count below would be meaningless.
   ASSERT_TRUE(data->debrisShape);
   auto* shapeObject = new BlowUpShape;
   shapeObject->setDataBlock(data);
   ASSERT_TRUE(shapeObject->registerObject());
   keep(shapeObject);
   shapeObject->blowUp();
   EXPECT_EQ(1u, explosionsWithServer());
   std::vector<Debris*> pieces;
   for (SimObject* object : *server)
      if (auto* debris = dynamic_cast<Debris*>(object))
         pieces.push_back(debris);
   ASSERT_EQ(4u, pieces.size()); // the leg is invisible
   ASSERT_TRUE(pieces[0]->getPart());
   // All the pieces share one broken instance, and each holds one count on it. This raw pointer is
   // good only while a piece is left, so it is read after three deletions, with the count down
   // from 4 to 1, and not after the fourth.
   TSShapeInstance* broken = pieces[0]->getPart()->getSourceShapeInstance();
   EXPECT_EQ(4, broken->getDebrisRefCount());
   EXPECT_TRUE(dynamic_cast<DebrisData*>(data->debris)); // a default one was made
   for (size_t i = 0; i + 1 < pieces.size(); ++i)
      pieces[i]->deleteObject();
   EXPECT_EQ(1, broken->getDebrisRefCount());
   pieces.back()->deleteObject(); // ASan sees the instance go here
}
} // namespace
