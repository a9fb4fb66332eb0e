// Shape objects: the datablock's network form against
// tests/fixtures/game/makeShapeBaseBits.py, its preload of the shapes of
// makeShapeBaseShapes.py (details, nodes, sequences, checksum, refused
// names), damage states and their scripts, the tick, collisions, mounting,
// script threads, sound slots, and a host shape and its ghost over a local
// connection (updates against the same Python writer).
#include "../../consoleTestSupport.h"
#include "../../core/consoleCapture.h"
#include "../../fileTestSupport.h"
#include "../gameTestSupport.h"
#include "../shapeDataRoot.h"
#include "audio/audioDataBlock.h"
#include "core/bitStream.h"
#include "core/crc.h"
#include "core/resManager.h"
#include "game/gameProcess.h"
#include "game/connection/moveRecord.h"
#include "game/shapeBase/shapeBase.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"
#include "shapes/tsShape.h"
#include "sim/net/netConnection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// A client's copy, read without a connection's ghosting.
class GhostShape : public ShapeBase
{
public:
   // Marks the object as a ghost on construction, so unpackUpdate can be tried on it without
   // registering it or creating it through a connection.
   GhostShape() { mNetFlags |= IsGhost; }
};

namespace
{
const std::string kGame = std::string(THAUM_FIXTURES) + "/game/";

std::vector<U8> fixture(const char* name)
{
   std::ifstream file(kGame + name, std::ios::binary);
   return std::vector<U8>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The bytes a stream wrote, its last byte's unused bits cleared.
std::vector<U8> written(BitStream& stream, U8* bytes)
{
   // Rounds up to whole bytes and keeps only the used low bits of the last one. For 13 bits that
   // is two bytes, the second masked with 0x1F. When the count is a multiple of 8 the last byte is
   // full and must not be masked.
   const U32 bits = U32(stream.getCurPos());
   std::vector<U8> out(bytes, bytes + (bits + 7) / 8);
   if (bits % 8)
      out.back() &= U8((1u << (bits % 8)) - 1);
   return out;
}

class ShapeBaseTest : public testing::Test
{
protected:
   static void SetUpTestSuite()
   {
      data.start({kGame + "shapeBaseTest.dts", kGame + "shapeBasePlain.dts"});
      // Many expected values below rest on these limits. PlainShapeData names no shape file, so it
      // serves the tests that need no nodes or sequences, while TestShapeData brings those of the
      // fixture shape.
      evalScript("datablock ShapeBaseData(PlainShapeData) { maxEnergy = 10; maxDamage = 2; };"
                 "datablock ShapeBaseData(TestShapeData) { shapeFile = \"common/shapes/shapeBaseTest.dts\";"
                 " maxDamage = 1; maxEnergy = 100; };");
   }
   static void TearDownTestSuite() { data.stop(); }
   void SetUp() override { evalScript("$log = \"\";"); }
   void TearDown() override
   {
      // Entries whose object a test has already deleted are null by now and are skipped. The
      // packet error is shared by all connections, so it is cleared here to keep it out of the
      // next test.
      for (SimObjectPtr<SimObject>& object : made)
         if (object)
            object->deleteObject();
      NetConnection::clearPacketError();
   }
   ShapeBase* make(const char* dataBlock = "PlainShapeData")
   {
      return make(dynamic_cast<GameBaseData*>(Sim::findObject(dataBlock)));
   }
   // The datablock is set before registration, so the shape is added with it already in place. The
   // object belongs to the simulation, and the entry in made only remembers what TearDown still
   // has to delete.
   ShapeBase* make(GameBaseData* dataBlock)
   {
      auto* object = new ShapeBase;
      object->setDataBlock(dataBlock);
      EXPECT_TRUE(object->registerObject());
      made.push_back(object);
      return object;
   }
   static std::string log() { return Con::getVariable("log"); }

   static ShapeDataRoot data;
   std::vector<SimObjectPtr<SimObject>> made;
};
ShapeDataRoot ShapeBaseTest::data;

// --- datablock ------------------------------------------------------------------------------

TEST_F(ShapeBaseTest, TheDataBlockTravelsAsTheGoldenWithDefaultsInOneBitEach)
{
   auto* explosion = new GameBaseData;
   // The packed form contains the explosion's id, so it must be the number the golden file was
   // written with.
   ASSERT_TRUE(explosion->registerObject(109602u));
   made.push_back(explosion);
   ShapeBaseData data;
   data.computeCRC = true;
   data.mCRC = 0xDEADBEEF;
   data.shadowEnable = true;
   data.shadowSize = 128;
   data.shapeName = StringTable::insert("{}");
   data.mass = 2.0f;
   data.maxEnergy = 50.0f;
   // Above the limit on purpose. packData clamps the field in the datablock itself, not just in
   // the stream, so both this object and the copy end up with 120.
   data.cameraDefaultFov = 200.0f;
   data.observeThroughObject = true;
   data.isInvincible = true;
   data.explosion = explosion;
   data.firstPersonOnly = true;
   data.dynamicReflection = true;
   data.maxDamage = 7.0f; // never sent

   U8 bytes[256] = {};
   BitStream out(bytes, sizeof(bytes));
   data.packData(&out);
   // Compares the exact bits written, so a change in the order, width or default of a sent field
   // fails here even if packData and unpackData still agree with each other.
   EXPECT_EQ(fixture("shapeBaseData.bin"), written(out, bytes));
   EXPECT_EQ(120.0f, data.cameraDefaultFov); // clamped and kept

   BitStream in(bytes, sizeof(bytes));
   ShapeBaseData copy;
   // Set to something other than the source's 7 so that the check at the end can tell an untouched
   // field from one that was sent.
   copy.maxDamage = 3.0f;
   copy.drag = 9.0f; // a cleared flag gives the class default
   copy.unpackData(&in);
   // Both streams must stop at the same bit. A reader that takes one bit too many or too few would
   // otherwise spoil whatever follows the datablock in a packet.
   EXPECT_EQ(out.getCurPos(), in.getCurPos());
   EXPECT_FALSE(in.hasError());
   EXPECT_TRUE(copy.computeCRC);
   EXPECT_EQ(0xDEADBEEFu, copy.mCRC);
   EXPECT_EQ(128, copy.shadowSize);
   EXPECT_STREQ("{}", copy.shapeName);
   EXPECT_EQ(2.0f, copy.mass);
   EXPECT_EQ(0.0f, copy.drag);
   EXPECT_EQ(50.0f, copy.maxEnergy);
   EXPECT_EQ(120.0f, copy.cameraDefaultFov);
   // Reading yields only the id of the referenced datablock. The absent underwater explosion
   // arrives as id 0.
   EXPECT_EQ(109602, copy.explosionId);
   EXPECT_EQ(0, copy.underwaterExplosionId);
   EXPECT_TRUE(copy.isInvincible && copy.observeThroughObject && copy.firstPersonOnly && copy.dynamicReflection);
   EXPECT_FALSE(copy.useEyePoint || copy.emap || copy.inheritEnergyFromMount);
   EXPECT_EQ(3.0f, copy.maxDamage);

   // The lower limit raises a field of view below it.
   ShapeBaseData low;
   low.cameraDefaultFov = 1.0f;
   U8 lowBytes[256] = {};
   BitStream lowOut(lowBytes, sizeof(lowBytes));
   low.packData(&lowOut);
   EXPECT_EQ(5.0f, low.cameraDefaultFov);
}

TEST_F(ShapeBaseTest, PreloadFindsDetailsNodesAndSequences)
{
   ConsoleCapture console;
   ShapeBaseData data;
   data.shapeName = StringTable::insert("common/shapes/shapeBaseTest.dts");
   char error[256] = {};
   ASSERT_TRUE(data.preload(true, error)) << error;
   // These are indices into the shape's details, not the numbers in the detail names. The bounds
   // are kept in the same order, one entry for each collision detail.
   EXPECT_EQ((std::vector<S32>{1, 2}), std::vector<S32>(data.collisionDetails.begin(), data.collisionDetails.end()));
   // Collision-1 has no LOS-10 and stands for itself; Collision-2 takes
   // LOS-11; "los-stray" joins once.
   EXPECT_EQ((std::vector<S32>{1, 3, 4}), std::vector<S32>(data.LOSDetails.begin(), data.LOSDetails.end()));
   ASSERT_EQ(2, data.collisionBounds.size());
   const TSShape* shape = data.getShape();
   ASSERT_TRUE(shape);
   // The bounds of Collision-1 reach outside the shape, so the shape's own box takes their place
   // and one warning is logged. The second detail fits and keeps its computed box.
   EXPECT_EQ(shape->bounds, data.collisionBounds[0]); // replaced
   EXPECT_EQ(Box3F(Point3F(0, 0, 0), Point3F(1, 1, 0)), data.collisionBounds[1]);
   EXPECT_EQ((std::vector<std::string>{
                 "Warning: shape common/shapes/shapeBaseTest.dts collision detail 0 (Collision-1) bounds "
                 "exceed that of shape."}),
             console.warnings());
   EXPECT_EQ(1, data.eyeNode);
   EXPECT_EQ(1, data.cameraNode); // no "cam": the eye
   EXPECT_EQ(2, data.mountPointNode[0]);
   EXPECT_EQ(4, data.mountPointNode[1]);
   // A node the shape lacks is stored as -1. Code that looks up a mount point must check for that
   // before using it as an index, as the mount transform test does with node 2.
   EXPECT_EQ(-1, data.mountPointNode[2]);
   EXPECT_EQ(3, data.mountPointNode[ShapeBaseData::AIRepairNode]);
   EXPECT_EQ(0, data.damageSequence);
   EXPECT_EQ(1, data.hulkSequence);
   EXPECT_EQ(-1, data.debrisDetail);
   EXPECT_EQ(2.0f, data.cameraMaxDist); // half the bounds' depth of 4

   ShapeBaseData plain;
   plain.shapeName = StringTable::insert("common/shapes/shapeBasePlain.dts");
   // A shape without special nodes or collision details is valid: preload succeeds, the nodes stay
   // at -1 and the detail list is empty.
   ASSERT_TRUE(plain.preload(true, error));
   EXPECT_EQ(-1, plain.eyeNode);
   EXPECT_EQ(-1, plain.cameraNode);
   EXPECT_EQ(0, plain.collisionDetails.size());

   ShapeBaseData none;
   // An empty shape name is not an error either. Preload succeeds and leaves the shape null, so
   // users of getShape must expect null.
   ASSERT_TRUE(none.preload(false, error));
   EXPECT_EQ(nullptr, none.getShape());
   EXPECT_EQ(-1, none.eyeNode);
}

TEST_F(ShapeBaseTest, AClientRefusesAShapeOfAnotherChecksumAndNamesOutsideTheModPaths)
{
   ShapeBaseData host;
   host.shapeName = StringTable::insert("common/shapes/shapeBaseTest.dts");
   host.computeCRC = true;
   char error[256] = {};
   // On the host, preload with computeCRC stores the checksum of the whole file in mCRC. On a
   // client the same call compares the file against an mCRC that has already been filled in.
   ASSERT_TRUE(host.preload(true, error));
   const std::vector<U8> file = fixture("shapeBaseTest.dts");
   EXPECT_EQ(calculateCRC(file.data(), U32(file.size())), host.mCRC);

   ShapeBaseData same;
   same.shapeName = host.shapeName;
   same.computeCRC = true;
   same.mCRC = host.mCRC;
   EXPECT_TRUE(same.preload(false, error)) << error;

   ShapeBaseData other;
   other.shapeName = host.shapeName;
   other.computeCRC = true;
   // Flipping a single bit is sure to give a different checksum, whatever the file contains.
   other.mCRC = host.mCRC ^ 1;
   EXPECT_FALSE(other.preload(false, error));
   EXPECT_STREQ("Shape \"common/shapes/shapeBaseTest.dts\" does not match version on server.", error);

   // Names a host may not make a client open fail like missing files.
   std::filesystem::copy_file(kGame + "shapeBasePlain.dts", data.path() + "/outside.dts",
                              std::filesystem::copy_options::overwrite_existing);
   // The debris flag selects both the field that receives the name and the wording of the expected
   // error, since the two shapes are loaded with different messages.
   struct Case
   {
      const char* name;
      bool debris;
   };
   const Case cases[] = {{"outside.dts", false},
                         {"common/../outside.dts", false},
                         {"/common/shapes/shapeBasePlain.dts", false},
                         {"c:/common/shapes/shapeBasePlain.dts", false},
                         {"common/shapes/missing.dts", false},
                         {"outside.dts", true},
                         {"common\\..\\outside.dts", true}};
   for (const Case& c : cases)
   {
      ShapeBaseData refused;
      (c.debris ? refused.debrisShapeName : refused.shapeName) = StringTable::insert(c.name);
      // The buffer is shared by all cases. Emptying it keeps the message of the previous case from
      // being taken for this one's.
      error[0] = 0;
      EXPECT_FALSE(refused.preload(false, error)) << c.name;
      const std::string expected = std::string(c.debris ? "ShapeBaseData::load: Couldn't load shape \""
                                                         : "ShapeBaseData: Couldn't load shape \"") +
                                   c.name + "\"";
      EXPECT_EQ(expected, error) << c.name;
   }
   ShapeBaseData debris;
   debris.debrisShapeName = StringTable::insert("common/shapes/shapeBasePlain.dts");
   // The counterpart to the refusals: a debris name inside the mod path loads, even though the
   // datablock has no main shape.
   EXPECT_TRUE(debris.preload(false, error)) << error;
   EXPECT_TRUE(debris.debrisShape);
}

TEST_F(ShapeBaseTest, DeployQueries)
{
   // The text is a position followed by a rotation axis and an angle. The datablock with a shape
   // accepts the spot, while the one without a shape answers 0.
   EXPECT_EQ("1", evalScript("return TestShapeData.checkDeployPos(\"0 0 0 0 0 1 0\");"));
   EXPECT_EQ("0", evalScript("return PlainShapeData.checkDeployPos(\"0 0 0 0 0 1 0\");"));
   // An upright normal keeps the identity rotation.
   EXPECT_EQ("1 2 3 1 0 0 0", evalScript("return PlainShapeData.getDeployTransform(\"1 2 3\", \"0 0 5\");"));
}

// --- damage, energy, the tick -------------------------------------------------------------------

TEST_F(ShapeBaseTest, DamageStatesRaiseTheirScripts)
{
   evalScript("function ShapeBaseData::onDisabled(%db, %obj, %last) { $log = $log @ \"disabled:\" @ %last @ \" \"; }"
              "function ShapeBaseData::onDestroyed(%db, %obj, %last) { $log = $log @ \"destroyed:\" @ %last @ \" \"; }"
              "function ShapeBaseData::onEnabled(%db, %obj, %last) { $log = $log @ \"enabled:\" @ %last @ \" \"; }");
   ShapeBase* shape = make();
   // Energy and a repair reserve are given first so that the Destroyed step has something to
   // clear. The reserve can be filled only up to the damage present, hence the damage before the
   // repair.
   shape->setEnergyLevel(5.0f);
   shape->applyDamage(1.0f);
   shape->applyRepair(0.5f);
   EXPECT_EQ(0.5f, shape->getRepairReserve());

   struct Step
   {
      const char* name;
      const char* result;
      const char* log;
      const char* state;
   };
   // The steps run in order on one shape, each from the state the last one left. Going from
   // Enabled to Destroyed passes through Disabled and raises both scripts, and both are told
   // Enabled as the last state. State names ignore case, and an unknown name returns 0 and changes
   // nothing.
   const Step steps[] = {
       {"Destroyed", "1", "disabled:Enabled destroyed:Enabled ", "Destroyed"},
       {"disabled", "1", "", "Disabled"}, // no script from Destroyed
       {"Broken", "0", "", "Disabled"},
       {"Enabled", "1", "enabled:Disabled ", "Enabled"},
       {"Disabled", "1", "disabled:Enabled ", "Disabled"},
   };
   const std::string id = shape->getIdString();
   for (const Step& step : steps)
   {
      evalScript("$log = \"\";");
      EXPECT_EQ(step.result, evalScript("return " + id + ".setDamageState(\"" + step.name + "\");")) << step.name;
      EXPECT_EQ(step.log, log()) << step.name;
      EXPECT_EQ(step.state, evalScript("return " + id + ".getDamageState();")) << step.name;
      // Being destroyed empties both the energy and the pending repair, so a shape that is enabled
      // again later does not resume an old repair.
      if (!strcmp(step.name, "Destroyed"))
      {
         EXPECT_EQ(0.0f, shape->getEnergyLevel());
         EXPECT_EQ(0.0f, shape->getRepairReserve());
      }
   }
   // Energy cannot change outside the Enabled state.
   shape->setEnergyLevel(3.0f);
   EXPECT_EQ(0.0f, shape->getEnergyLevel());
}

TEST_F(ShapeBaseTest, DamageLevelIsClampedAndReported)
{
   evalScript("function ShapeBaseData::onDamage(%db, %obj, %delta) { $log = $log @ %delta @ \" \"; }");
   ShapeBase* shape = make(); // maximum 2
   const std::string id = shape->getIdString();
   // Damage of zero or less is ignored and raises no script. Repairs go through applyRepair
   // instead.
   evalScript(id + ".applyDamage(0);" + id + ".applyDamage(-1);");
   EXPECT_EQ("", log());
   // The script gets the change actually made, after clamping. From 0.5, a level of 5 is cut to 2
   // and reports 1.5. Setting 2 again changes nothing and reports nothing.
   evalScript(id + ".applyDamage(0.5);" + id + ".setDamageLevel(5);" + id + ".setDamageLevel(2);");
   EXPECT_EQ("0.5 1.5 ", log());
   EXPECT_EQ("1", evalScript("return " + id + ".getDamagePercent();"));

   evalScript("datablock ShapeBaseData(InvincibleData) { isInvincible = true; maxDamage = 2; };");
   ShapeBase* rock = make("InvincibleData");
   // The invincible shape refuses the new level, so it is still at 0 before the second call as
   // well as after it.
   rock->setDamageLevel(1.0f);
   rock->setDamageLevel(0.0f);
   EXPECT_EQ(0.0f, rock->getDamageLevel());
}

TEST_F(ShapeBaseTest, ATickRechargesRepairsAndFadesTheScreenEffects)
{
   evalScript("function ShapeBaseData::onDamage(%db, %obj, %delta) { $log = $log @ %delta @ \" \"; }");
   ShapeBase* shape = make(); // maximum energy 10, damage 2
   shape->setRechargeRate(4.0f);
   shape->setDamageLevel(1.0f);
   shape->applyRepair(5.0f); // limited to the damage level
   EXPECT_EQ(1.0f, shape->getRepairReserve());
   shape->setDamageFlash(0.5f);
   shape->setWhiteOut(2.0f); // clamped to 1.5
   EXPECT_EQ(1.5f, shape->getWhiteOut());
   evalScript("$log = \"\";");

   shape->simulateTick(nullptr);
   EXPECT_EQ(4.0f, shape->getEnergyLevel());
   // A tick moves 0.0033 from the reserve to the repair, so level and reserve fall together and
   // onDamage reports the negative change. The recharge rate is an amount per tick, which gives 4
   // after the first one.
   EXPECT_FLOAT_EQ(1.0f - 0.0033f, shape->getDamageLevel());
   EXPECT_FLOAT_EQ(1.0f - 0.0033f, shape->getRepairReserve());
   EXPECT_NEAR(-0.0033, std::stod(log()), 1e-6);
   EXPECT_FLOAT_EQ(0.5f - 0.007f, shape->getDamageFlash());
   EXPECT_FLOAT_EQ(1.5f - 0.007f, shape->getWhiteOut());

   // Two more ticks would bring the energy to 8 and then 12, so the last one is cut to the maximum
   // of 10.
   shape->simulateTick(nullptr);
   shape->simulateTick(nullptr);
   EXPECT_EQ(10.0f, shape->getEnergyLevel()); // capped at the maximum

   // A repair rate works without a reserve, and a reserve never outgrows
   // the level.
   shape->applyRepair(-3.0f);
   // The rate and the reserve's 0.0033 add up in one tick. The level drops from about 0.990 to
   // 0.487, below the 0.987 that the reserve would still hold, so the reserve is cut down to the
   // level.
   shape->setRepairRate(0.5f);
   const F32 before = shape->getDamageLevel();
   shape->simulateTick(nullptr);
   EXPECT_NEAR(before - 0.5f - 0.0033f, shape->getDamageLevel(), 1e-5f);
   EXPECT_LE(shape->getRepairReserve(), shape->getDamageLevel());
   // The fade per tick is read from a script variable. With 0.25, a flash of 0.3 goes to 0.05 and
   // then stops at 0 instead of turning negative. The variable is global to the suite, so it is
   // set back afterwards.
   evalScript("$SB::DFDec = 0.25;");
   shape->setDamageFlash(0.3f);
   shape->simulateTick(nullptr);
   shape->simulateTick(nullptr);
   EXPECT_EQ(0.0f, shape->getDamageFlash());
   evalScript("$SB::DFDec = 0.007;");
}

TEST_F(ShapeBaseTest, MoveTriggersRaiseOnTriggerOnChange)
{
   evalScript("function ShapeBaseData::onTrigger(%db, %obj, %i, %on) { $log = $log @ %i @ \":\" @ %on @ \" \"; }");
   ShapeBase* shape = make();
   MoveRecord move;
   move.trigger[0] = true;
   move.trigger[5] = true;
   shape->simulateTick(&move);
   shape->simulateTick(&move);
   move.trigger[0] = false;
   shape->simulateTick(&move);
   // Only changes raise the script. The first tick reports 0 and 5 going on, the second has the
   // same move and reports nothing, and the third reports 0 going off while 5 is still held.
   EXPECT_EQ("0:1 5:1 0:0 ", log());
}

TEST_F(ShapeBaseTest, TwoCollisionsWithinAQuarterSecondRaiseOnePair)
{
   evalScript("function ShapeBaseData::onCollision(%db, %obj, %other, %vec, %len)"
              "{ $log = $log @ %obj @ \">\" @ %other @ \" \" @ %vec @ \" \" @ %len @ \";\"; }");
   ShapeBase* a = make();
   ShapeBase* b = make();
   const std::string ab = std::string(a->getIdString()) + ">" + b->getIdString();
   const std::string ba = std::string(b->getIdString()) + ">" + a->getIdString();
   // queueCollision only records the contact; the scripts run in notifyCollision. Both shapes are
   // called with the same vector, not a mirrored one, and with its length: 5 for (3, 4, 0).
   a->queueCollision(b, Point3F(3, 4, 0));
   a->notifyCollision();
   EXPECT_EQ(ab + " 3 4 0 5;" + ba + " 3 4 0 5;", log());
   evalScript("$log = \"\";");
   Sim::advanceTime(100);
   a->queueCollision(b, Point3F(1, 0, 0));
   a->notifyCollision();
   EXPECT_EQ("", log());
   // This is 300 ms after the reported collision but only 200 ms after the ignored one. The pair
   // is raised again, so an ignored contact does not restart the quarter second.
   Sim::advanceTime(200);
   a->queueCollision(b, Point3F(1, 0, 0));
   a->notifyCollision();
   EXPECT_EQ(ab + " 1 0 0 1;" + ba + " 1 0 0 1;", log());

   // A script that deletes the other object ends the walk safely.
   evalScript("function ShapeBaseData::onCollision(%db, %obj, %other) { %other.delete(); $log = $log @ \"x\"; }");
   evalScript("$log = \"\";");
   Sim::advanceTime(300);
   a->queueCollision(b, Point3F(1, 0, 0));
   a->notifyCollision();
   // A single "x": the first callback deletes b, so the second half of the pair has no object left
   // to call and must not touch the old pointer.
   EXPECT_EQ("x", log());
   // Script functions outlive the test that defines them. An empty body stops this one from
   // deleting shapes in later tests.
   evalScript("function ShapeBaseData::onCollision() {}");
}

TEST_F(ShapeBaseTest, CloakFadeAndInvincibility)
{
   ShapeBase* shape = make();
   // One second of fading after a delay of half a second, so the fade runs for 1.5 s. 46 ticks of
   // 32 ms make 1.472 s and leave it unfinished; the next one passes the end.
   shape->startFade(1.0f, 0.5f, true);
   EXPECT_EQ(1.0f, shape->getFadeVal());
   for (int i = 0; i < 46; ++i)
      shape->simulateTick(nullptr);
   EXPECT_TRUE(shape->isFading());
   shape->simulateTick(nullptr); // 47 ticks: 1.504 s
   EXPECT_FALSE(shape->isFading());
   EXPECT_EQ(0.0f, shape->getFadeVal());

   shape->setCloakedState(true);
   EXPECT_TRUE(shape->getCloakedState());
   EXPECT_EQ(0.0f, shape->getCloakLevel()); // added: it fades in by frames
   // The cloak moves with frame time, not with ticks, at two units a second: 0.25 s gives 0.5. A
   // whole further second would overshoot and is capped at 1.
   shape->advanceFrame(0.25f);
   EXPECT_EQ(0.5f, shape->getCloakLevel());
   shape->advanceFrame(1.0f);
   EXPECT_EQ(1.0f, shape->getCloakLevel());
   EXPECT_EQ("1", evalScript(std::string("return ") + shape->getIdString() + ".canCloak();"));
}

// --- mounting ---------------------------------------------------------------------------------

TEST_F(ShapeBaseTest, MountOrderAndCyclesRefused)
{
   evalScript("function ShapeBaseData::onMount(%db, %obj, %carrier, %node) { $log = $log @ \"m\" @ %node @ \" \"; }"
              "function ShapeBaseData::onUnmount(%db, %obj, %carrier, %node) { $log = $log @ \"u\" @ %node @ \" \"; }");
   ShapeBase* a = make();
   ShapeBase* b = make();
   ShapeBase* c = make();
   ShapeBase* d = make();
   const std::string B = b->getIdString();
   EXPECT_EQ("1", evalScript("return " + B + ".mountObject(" + a->getIdString() + ", 3);"));
   // The script method and the C++ operation treat a bad node differently. The script call returns
   // 1 but mounts nothing, so its result alone does not tell whether the object is mounted.
   EXPECT_EQ("1", evalScript("return " + B + ".mountObject(" + c->getIdString() + ", 40);")); // out of range: not mounted
   EXPECT_FALSE(c->isMounted());
   EXPECT_TRUE(b->mountObject(c, 40)); // the operation mounts at 0
   // The newest rider comes first: c was mounted after a and is at index 0. An index past the end
   // gives 0 for the object and -1 for its node.
   EXPECT_EQ(c->getIdString(), evalScript("return " + B + ".getMountedObject(0);"));
   EXPECT_EQ(a->getIdString(), evalScript("return " + B + ".getMountedObject(1);"));
   EXPECT_EQ("0", evalScript("return " + B + ".getMountedObject(2);"));
   EXPECT_EQ("0", evalScript("return " + B + ".getMountedObjectNode(0);"));
   EXPECT_EQ("3", evalScript("return " + B + ".getMountedObjectNode(1);"));
   EXPECT_EQ("-1", evalScript("return " + B + ".getMountedObjectNode(5);"));
   EXPECT_EQ(a->getIdString(), evalScript("return " + B + ".getMountNodeObject(3);"));
   EXPECT_EQ("2", evalScript("return " + B + ".getMountedObjectCount();"));
   EXPECT_EQ(B, evalScript(std::string("return ") + a->getIdString() + ".getObjectMount();"));
   // A rider is ticked after its carrier, so that it can follow the carrier's new position within
   // the same tick. Unmounting must undo this link.
   EXPECT_EQ(b, a->getTickAfter());
   EXPECT_EQ("m3 m0 ", log());

   // No mount on itself or on a shape riding on it (directly or further).
   b->mountObject(d, 1);
   EXPECT_FALSE(b->mountObject(b, 0));
   EXPECT_FALSE(a->mountObject(b, 0));
   EXPECT_FALSE(d->mountObject(b, 0));
   ShapeBase* e = make();
   d->mountObject(e, 0);
   // e rides on d and d rides on b, so b on e would close a loop two steps away. The check has to
   // follow the whole chain of carriers, not just the direct one.
   EXPECT_FALSE(e->mountObject(b, 0));
   EXPECT_EQ(nullptr, b->getObjectMount());
   EXPECT_EQ(b, d->getObjectMount());
   EXPECT_EQ(3u, b->getMountedObjectCount());

   // Mounting elsewhere unmounts first.
   evalScript("$log = \"\";");
   // The rider leaves b at node 3 before it joins c at node 2, so the scripts see the unmount
   // first and a shape has one carrier at a time.
   c->mountObject(a, 2);
   EXPECT_EQ("u3 m2 ", log());
   EXPECT_EQ(c, a->getObjectMount());
   EXPECT_EQ(2u, b->getMountedObjectCount());

   // Deleting the carrier lets its riders go, and an unmount script
   // cannot mount them back on it.
   evalScript("function ShapeBaseData::onUnmount(%db, %obj, %carrier, %node)"
              "{ $log = $log @ \"u\" @ %node @ \" \"; %carrier.mountObject(%obj, %node); }");
   evalScript("$log = \"\";");
   // c is both a rider of b and the carrier of a. Its removal undoes its own mount first and then
   // frees its rider. The unmount script tries to restore each link, and both attempts must fail
   // because c is on its way out.
   c->deleteObject();
   EXPECT_FALSE(a->isMounted());
   EXPECT_EQ(nullptr, a->getTickAfter());
   EXPECT_EQ("u0 u2 ", log()); // c off b, then a off c
   // Only d is left on b, since a moved to c and c has been deleted.
   EXPECT_EQ(1u, b->getMountedObjectCount());
   evalScript("function ShapeBaseData::onUnmount() {}");
}

// A shape freed without being added (as a connection frees a new ghost it
// refused after the ghost's first update mounted it) leaves no link behind:
// neither on its carrier nor on its riders, and no script runs.
TEST_F(ShapeBaseTest, AShapeFreedUnaddedLeavesNoMountLinks)
{
   evalScript("function ShapeBaseData::onMount(%db, %obj, %carrier, %node) { $log = $log @ \"m\"; }"
              "function ShapeBaseData::onUnmount(%db, %obj, %carrier, %node) { $log = $log @ \"u\"; }");
   ShapeBase* carrier = make();
   ShapeBase* other = make();
   carrier->mountObject(other, 1);
   auto* unadded = new ShapeBase;
   ASSERT_TRUE(carrier->mountObject(unadded, 2));
   ASSERT_EQ(2u, carrier->getMountedObjectCount());
   // Plain delete rather than deleteObject, because the shape was never registered. The destructor
   // alone has to take it off the carrier's list, or the carrier would keep a dangling pointer.
   delete unadded;
   EXPECT_EQ(1u, carrier->getMountedObjectCount());
   EXPECT_EQ(other, carrier->getMountedObject(0));

   // The other way round: riders of a carrier freed unadded are free.
   ShapeBase* rider = make();
   // This carrier is never registered, so its destructor also has to clear the rider's mount and
   // its tick order. The rider can then be mounted elsewhere like a free shape.
   auto* unaddedCarrier = new ShapeBase;
   ASSERT_TRUE(unaddedCarrier->mountObject(rider, 0));
   EXPECT_EQ(unaddedCarrier, rider->getTickAfter());
   delete unaddedCarrier;
   EXPECT_EQ(nullptr, rider->getObjectMount());
   EXPECT_EQ(nullptr, rider->getTickAfter());
   EXPECT_TRUE(carrier->mountObject(rider, 3));
   // The mounts of shapes with a datablock (not the unadded rider's); the
   // frees ran nothing.
   EXPECT_EQ("mmm", log());

   // Their removal walks only live riders.
   carrier->deleteObject();
   EXPECT_FALSE(rider->isMounted());
   EXPECT_EQ("mmmuu", log());
   evalScript("function ShapeBaseData::onMount() {} function ShapeBaseData::onUnmount() {}");
}

TEST_F(ShapeBaseTest, EnergyComesFromTheCarrierWhenInherited)
{
   evalScript("datablock ShapeBaseData(RiderData) { inheritEnergyFromMount = true; maxEnergy = 1; };");
   ShapeBase* carrier = make();
   ShapeBase* rider = make("RiderData");
   ShapeBase* top = make("RiderData");
   carrier->setEnergyLevel(6.0f);
   // Inheritance works only while mounted. Without a carrier the rider answers with its own
   // energy, which is still 0.
   EXPECT_EQ(0.0f, rider->getEnergyLevel());
   carrier->mountObject(rider, 0);
   rider->mountObject(top, 0);
   // The request passes through two inheriting shapes down to the one that keeps its own energy.
   // The percentage uses that carrier's maximum too: 6 / 10 and not 6 / 1. A write takes the same
   // way and changes the carrier.
   EXPECT_EQ(6.0f, top->getEnergyLevel());
   EXPECT_FLOAT_EQ(0.6f, top->getEnergyPercent());
   top->setEnergyLevel(2.0f);
   EXPECT_EQ(2.0f, carrier->getEnergyLevel());
}

TEST_F(ShapeBaseTest, MountTransformsFollowTheShapesNodes)
{
   ShapeBase* shape = make("TestShapeData");
   shape->setPosition(Point3F(10, 0, 0));
   MatrixF mount;
   shape->getMountTransform(1, &mount);
   // Mount point 1 lies 6 units along x from the shape's origin, so it moves with the shape to 16.
   // For a node the shape lacks, the object's own transform is returned and the caller still gets
   // a usable matrix.
   EXPECT_EQ(Point3F(16, 0, 0), mount.getPosition());
   shape->getMountTransform(2, &mount); // no such node
   EXPECT_EQ(Point3F(10, 0, 0), mount.getPosition());
   const std::string id = shape->getIdString();
   EXPECT_EQ("13 0 0", evalScript("return " + id + ".getAIRepairPoint();"));
   EXPECT_EQ("11 0 0", evalScript("return " + id + ".getEyePoint();"));
   EXPECT_EQ("0 0 0", evalScript(std::string("return ") + make()->getIdString() + ".getAIRepairPoint();"));
}

// --- threads and sounds --------------------------------------------------------------------------

TEST_F(ShapeBaseTest, ABackwardNonCyclicThreadEndsOnceAtZero)
{
   evalScript("function ShapeBaseData::onEndSequence(%db, %obj, %slot) { $log = $log @ \"end\" @ %slot @ \" \"; }");
   ShapeBase* shape = make("TestShapeData");
   const std::string id = shape->getIdString();
   EXPECT_EQ("0", evalScript("return " + id + ".playThread(1);")); // no sequence yet
   EXPECT_EQ("0", evalScript("return " + id + ".playThread(1, \"nothing\");"));
   EXPECT_EQ("0", evalScript("return " + id + ".playThread(4, \"ending\");"));
   // 63 is refused as a sequence number, whereas 62 is accepted in the next test although the
   // shape lacks both.
   EXPECT_FALSE(shape->setThreadSequence(1, 63));
   EXPECT_EQ("1", evalScript("return " + id + ".playThread(1, \"ending\");"));
   // Five ticks make 0.16 s and the position is 0.32, so the sequence lasts half a second. Played
   // backward from there, it reaches 0 after another 0.16 s.
   for (int i = 0; i < 5; ++i)
      shape->simulateTick(nullptr);
   EXPECT_NEAR(0.32f, shape->getThreadPos(1), 1e-5f);
   EXPECT_EQ("1", evalScript("return " + id + ".setThreadDir(1, false);"));
   for (int i = 0; i < 40; ++i)
      shape->simulateTick(nullptr);
   // 40 ticks run far beyond the start of the sequence. The position stays at 0 and the script is
   // raised once, not on each tick spent at the end.
   EXPECT_EQ("end1 ", log());
   EXPECT_EQ(0.0f, shape->getThreadPos(1));
   EXPECT_TRUE(shape->getThread(1).atEnd);
   // Pausing a paused thread returns 0, so a script can tell whether its call changed something.
   EXPECT_EQ("1", evalScript("return " + id + ".pauseThread(1);"));
   EXPECT_EQ("0", evalScript("return " + id + ".pauseThread(1);"));
   EXPECT_EQ("1", evalScript("return " + id + ".stopThread(1);"));

   // A cyclic sequence wraps and never ends.
   evalScript("$log = \"\";");
   EXPECT_EQ("1", evalScript("return " + id + ".playThread(0, \"spin\");"));
   for (int i = 0; i < 40; ++i)
      shape->simulateTick(nullptr);
   // 40 ticks make 1.28 s of a sequence one second long. The position wraps past 1 to 0.28, and no
   // end is reported.
   EXPECT_NEAR(0.28f, shape->getThreadPos(0), 1e-4f);
   EXPECT_EQ("", log());
}

// A sequence number the shape lacks (a host's update may name one) is kept
// for the slot, but the slot's thread stops playing the sequence it had.
TEST_F(ShapeBaseTest, ASequenceTheShapeLacksStopsTheSlotsThread)
{
   evalScript("function ShapeBaseData::onEndSequence(%db, %obj, %slot) { $log = $log @ \"end\" @ %slot; }");
   ShapeBase* shape = make("TestShapeData");
   ASSERT_EQ("1", evalScript(std::string("return ") + shape->getIdString() + ".playThread(1, \"ending\");"));
   shape->simulateTick(nullptr);
   // Makes sure that 62 really is missing from the shape; if the fixture gained that many
   // sequences, the test would no longer check anything.
   ASSERT_LT(shape->getShape()->sequences.size(), 62u);
   EXPECT_TRUE(shape->setThreadSequence(1, 62));
   // Drives both ways a thread advances, by tick and by frame, since each has to cope with a slot
   // that has a sequence number but no thread. The old "ending" would have finished in this time
   // and logged an end.
   for (int i = 0; i < 40; ++i)
   {
      shape->simulateTick(nullptr);
      shape->advanceFrame(0.032f);
   }
   EXPECT_EQ(62, shape->getThread(1).sequence);
   EXPECT_EQ(nullptr, shape->getThread(1).thread);
   EXPECT_EQ(0.0f, shape->getThreadPos(1));
   EXPECT_EQ("", log());
}

TEST_F(ShapeBaseTest, AOneShotSoundClearsHalfASecondLater)
{
   evalScript("datablock AudioDescription(ShotDesc) { isLooping = false; };"
              "datablock AudioDescription(LoopDesc) { isLooping = true; };"
              "datablock AudioProfile(ShotSound) { description = ShotDesc; filename = \"shot.wav\"; };"
              "datablock AudioProfile(LoopSound) { description = LoopDesc; filename = \"loop.wav\"; };");
   ShapeBase* shape = make();
   const std::string id = shape->getIdString();
   // A slot out of range and an unknown profile both return 0 and leave the slots alone.
   EXPECT_EQ("0", evalScript("return " + id + ".playAudio(4, ShotSound);"));
   EXPECT_EQ("0", evalScript("return " + id + ".playAudio(0, NoSuchSound);"));
   EXPECT_EQ("1", evalScript("return " + id + ".playAudio(0, ShotSound);"));
   EXPECT_EQ("1", evalScript("return " + id + ".playAudio(1, LoopSound);"));
   Sim::advanceTime(499);
   // The slot is cleared by a tick once 500 ms have passed, not by the passing of time itself, so
   // each advance is followed by a tick. At 499 ms the sound still counts as playing.
   shape->simulateTick(nullptr);
   EXPECT_TRUE(shape->getSound(0).play);
   Sim::advanceTime(1);
   shape->simulateTick(nullptr);
   EXPECT_FALSE(shape->getSound(0).play);
   // Clearing the slot must mark its mask bit, or clients would not be told that the slot is free.
   // Slot 0 uses the first of the shifted bits.
   EXPECT_TRUE(shape->getDirtyMask() & (ShapeBase::SoundMaskN << 0));
   Sim::advanceTime(5000);
   // More than five seconds later the looping sound is still on: only stopAudio ends it.
   shape->simulateTick(nullptr);
   EXPECT_TRUE(shape->getSound(1).play);
   EXPECT_EQ("1", evalScript("return " + id + ".stopAudio(1);"));
   EXPECT_FALSE(shape->getSound(1).play);
}

// --- network form -------------------------------------------------------------------------------

TEST_F(ShapeBaseTest, UpdatesMatchTheGoldens)
{
   auto* data = new ShapeBaseData;
   data->maxDamage = 4.0f;
   // The datablock and sound profile are sent by number, so both ids are fixed to the ones in the
   // golden file.
   ASSERT_TRUE(data->registerObject(109600u));
   made.push_back(data);
   auto* profile = new AudioProfile;
   ASSERT_TRUE(profile->registerObject(109601u));
   made.push_back(profile);

   ShapeBase& shape = *make(data);
   shape.setDamageLevel(2.0f);
   shape.setDamageState(ShapeBase::Disabled);
   shape.setThreadSequence(0, 1);
   shape.setThreadDir(0, false);
   shape.playAudio(1, profile);
   shape.setCloakedState(true);
   shape.setupInvincibleEffect(2.5f, 0.25f);

   NetConnection connection;
   U8 bytes[256] = {};
   BitStream out(bytes, sizeof(bytes));
   // With all bits set and nothing that depends on a missing ghost, the whole state goes out and 0
   // is returned.
   EXPECT_EQ(0u, shape.packUpdate(&connection, 0xFFFFFFFF, &out));
   EXPECT_EQ(fixture("shapeBaseFull.bin"), written(out, bytes));

   // Its reading on a ghost: half the maximum arrives as 31/63.
   GhostShape ghost;
   BitStream in(bytes, sizeof(bytes));
   ghost.unpackUpdate(&connection, &in);
   EXPECT_STREQ("", NetConnection::getPacketError());
   EXPECT_EQ(out.getCurPos(), in.getCurPos());
   // Damage is sent as a fraction of the maximum in six bits. 2 of 4 is 0.5, times 63 is 31.5,
   // sent as 31, so the ghost gets about 1.97. A ghost's damage level must therefore not be
   // compared for equality with the host's.
   EXPECT_FLOAT_EQ(31.0f / 63.0f * 4.0f, ghost.getDamageLevel());
   EXPECT_EQ(ShapeBase::Disabled, ghost.getDamageState());
   EXPECT_EQ(1, ghost.getThread(0).sequence);
   EXPECT_FALSE(ghost.getThread(0).forward);
   EXPECT_EQ(profile, ghost.getSound(1).profile);
   EXPECT_TRUE(ghost.getCloakedState());
   EXPECT_TRUE(ghost.isInvincibleEffectOn());

   // Mounted on a carrier this connection has not ghosted: one cleared
   // flag, and the bit stays to be sent again.
   ShapeBase& carrier = *make(data);
   ASSERT_TRUE(carrier.mountObject(&shape, 2));
   U8 retry[16] = {};
   BitStream retryOut(retry, sizeof(retry));
   // The mask bit is returned, so the caller sends the mount again in a later update. Until the
   // carrier has a ghost, the client just sees the shape as not mounted.
   EXPECT_EQ(U32(ShapeBase::MountedMask), shape.packUpdate(&connection, ShapeBase::MountedMask, &retryOut));
   EXPECT_EQ(fixture("shapeBaseMountRetry.bin"), written(retryOut, retry));
}
} // namespace

namespace
{
// A host shape and its ghost over a local connection: damage, state,
// threads, sounds, cloak, names, mounting; Destroyed in the first update
// does not blow the ghost up, later it does.
TEST_F(ShapeBaseTest, AHostShapeAndItsGhostOverALocalConnection)
{
   auto* client = new FakeGameConnection;
   ASSERT_TRUE(client->registerObject());
   made.push_back(client);
   ASSERT_STREQ("", client->connectLocal());
   NetConnection* host = NetConnection::getLocalClientConnection();
   made.push_back(host);
   auto* scope = new NetObject;
   ASSERT_TRUE(scope->registerObject());
   made.push_back(scope);
   host->setScopeObject(scope);

   ShapeBase* served = make("TestShapeData");
   Sim::getRootGroup()->addObject(served);
   // Set before ghosting starts, so the state is part of the ghost's first update. A client that
   // comes into range of an old wreck should not see it explode again.
   served->setDamageState(ShapeBase::Destroyed);
   served->setShapeName("Tower");
   served->setSkinName("blue");
   served->playThread(0);
   ASSERT_EQ("1", evalScript(std::string("return ") + served->getIdString() + ".playThread(2, \"spin\");"));
   ASSERT_EQ("1", evalScript(std::string("return ") + served->getIdString() + ".playThread(1, \"ending\");"));
   served->setCameraFov(60.0f);
   host->activateGhosting();
   // One round moves the pending changes to the connections and then lets each side send. Without
   // collapseDirtyList the host would have no changes to pack. Several rounds are run because
   // ghosting needs replies from the other side.
   auto exchange = [&]
   {
      for (U32 i = 0; i < 8; ++i)
      {
         NetObject::collapseDirtyList();
         client->checkPacketSend(true);
         host->checkPacketSend(true);
      }
   };
   exchange();
   // The ghost index is the number both ends share: the host gives it for its own object and the
   // client turns it into its copy. A null here means that the shape never arrived.
   auto* ghost = dynamic_cast<ShapeBase*>(client->resolveGhost(host->getGhostIndex(served)));
   ASSERT_TRUE(ghost);
   EXPECT_EQ(ShapeBase::Destroyed, ghost->getDamageState());
   EXPECT_EQ(0u, ghost->getBlowUpCount()); // arrived before it was added
   EXPECT_STREQ("Tower", ghost->getShapeName());
   EXPECT_STREQ("blue", ghost->getSkinName());
   EXPECT_EQ(3, ghost->getThread(2).sequence);
   EXPECT_TRUE(ghost->getThread(2).thread);
   EXPECT_EQ("60", evalScript(std::string("return ") + served->getIdString() + ".getCameraFov();"));
   // The host's field of view of 60 is not carried over: the ghost answers 0.
   EXPECT_EQ("0", evalScript(std::string("return ") + ghost->getIdString() + ".getCameraFov();"));

   // The ghost's "ending" passes its trigger 3 at half way.
   evalScript("function ShapeBase::onAnimationTrigger(%this, %n) { $log = $log @ \"trigger\" @ %n @ \" \"; }"
              "$log = \"\";");
   // "ending" lasts half a second, so 0.2 s reaches 0.4 and stays before the trigger. The next 0.1
   // s goes from 0.4 to 0.6 and crosses it. The last step starts behind it and must not raise it
   // again.
   ghost->advanceFrame(0.2f);
   EXPECT_EQ("", log());
   ghost->advanceFrame(0.1f);
   EXPECT_EQ("trigger3 ", log());
   ghost->advanceFrame(0.1f);
   EXPECT_EQ("trigger3 ", log());

   served->setDamageState(ShapeBase::Enabled);
   served->setDamageLevel(0.5f);
   served->setCloakedState(true);
   served->startFade(1000.0f * 0.001f, 0.0f, true);
   exchange();
   EXPECT_FLOAT_EQ(31.0f / 63.0f, ghost->getDamageLevel());
   EXPECT_TRUE(ghost->getCloakedState());
   EXPECT_TRUE(ghost->isFading());
   // The same state as at the start, but now the change reaches a ghost that has already been
   // added, so the explosion is played once.
   served->setDamageState(ShapeBase::Destroyed);
   exchange();
   EXPECT_EQ(1u, ghost->getBlowUpCount());

   // A mount reaches the ghost once its carrier has a ghost there.
   ShapeBase* carrier = make("PlainShapeData");
   Sim::getRootGroup()->addObject(carrier);
   carrier->mountObject(served, 4);
   // The carrier is new to the client as well. The mount may have to wait until the carrier's
   // ghost exists, and the repeated rounds allow for that retry.
   exchange();
   auto* ghostCarrier = dynamic_cast<ShapeBase*>(client->resolveGhost(host->getGhostIndex(carrier)));
   ASSERT_TRUE(ghostCarrier);
   EXPECT_EQ(ghostCarrier, ghost->getObjectMount());
   EXPECT_EQ(4, ghost->getMountNode());
   served->unmount();
   exchange();
   EXPECT_FALSE(ghost->isMounted());
   EXPECT_STREQ("", NetConnection::getPacketError());
}
} // namespace

namespace
{
// Updates a host cannot have written: each is a packet error and changes
// nothing of what follows.
TEST_F(ShapeBaseTest, BadUpdatesAreErrors)
{
   struct Case
   {
      const char* what;
      // A std::function, because the writers capture head and cannot be converted to plain
      // function pointers.
      std::function<void(BitStream&)> write;
      const char* error;
   };
   // These flags come before the shape's sections in an update. The third one must be set, or the
   // reader would skip the sections and never see the bad value.
   auto head = [](BitStream& s)
   {
      s.writeFlag(false); // scale
      s.writeFlag(false); // datablock
      s.writeFlag(true);  // shape sections
   };
   const Case cases[] = {
       {"damage state 3",
        [&](BitStream& s)
        {
           head(s);
           s.writeFlag(true);
           s.writeInt(10, 6);
           // Two bits can hold 3, but the damage states end at 2, so the reader has to check the
           // range itself. The level and the vector around it are valid.
           s.writeInt(3, 2);
           s.writeNormalVector(Point3F(0, 0, 1), 8);
        },
        "Invalid packet from server."},
       {"thread state 3",
        [&](BitStream& s)
        {
           head(s);
           s.writeFlag(false);
           s.writeFlag(true);
           s.writeFlag(true);
           s.writeInt(1, 6);
           // As with the damage state, the field is wide enough for a value that has no meaning.
           // The slot and its sequence number are in order.
           s.writeInt(3, 2);
           s.writeFlag(true);
           s.writeFlag(false);
        },
        "Invalid packet from server."},
       {"an image slot naming a datablock that is no image",
        [&](BitStream& s)
        {
           head(s);
           for (int i = 0; i < 3; ++i)
              s.writeFlag(false);
           s.writeFlag(true);
           s.writeFlag(true);
           s.writeFlag(true);
           // The number is the datablock's offset from the first datablock id, sent in 17 bits.
           // The object exists, so a lookup succeeds, and only a check of its type can refuse it.
           s.writeInt(S32(Sim::findObject("PlainShapeData")->getId() - SimDataBlock::FirstId), 17);
        },
        "Invalid packet (mounted images)."},
       {"a mount on no ghost",
        [&](BitStream& s)
        {
           head(s);
           // Five cleared flags skip the sections in front of the mount. The two set flags after
           // them announce a mount section and a carrier, here ghost 7 with node 1.
           for (int i = 0; i < 5; ++i)
              s.writeFlag(false);
           s.writeFlag(true);
           s.writeFlag(true);
           s.writeInt(7, 12);
           s.writeInt(1, 5);
        },
        "Invalid packet from server."},
   };
   NetConnection connection;
   // The table exists but is empty, so the carrier's number is looked up in the normal way and
   // finds nothing.
   connection.allocateReceivingTable();
   for (const Case& c : cases)
   {
      U8 bytes[64] = {};
      BitStream out(bytes, sizeof(bytes));
      c.write(out);
      GhostShape ghost;
      // The error text is shared and survives from one case to the next, so without this a case
      // could pass on the error of the one before.
      NetConnection::clearPacketError();
      BitStream in(bytes, sizeof(bytes));
      ghost.unpackUpdate(&connection, &in);
      EXPECT_STREQ(c.error, NetConnection::getPacketError()) << c.what;
      // The ghost must not keep a part of a refused update: its state and its mount are still
      // those of a new shape.
      EXPECT_EQ(ShapeBase::Enabled, ghost.getDamageState()) << c.what;
      EXPECT_FALSE(ghost.isMounted()) << c.what;
   }
}
} // namespace

namespace
{
// With a zoned server scene the camera's scoping pass is the scene's, from
// its eye: a shape beyond the visible distance (1000 without a sky) stays
// at home, a nearer one is sent.
TEST_F(ShapeBaseTest, AZonedServerSceneScopesFromTheEye)
{
   // The test installs its own server scene and deletes it at the end, so it must not start while
   // another one is in use.
   ASSERT_FALSE(gServerSceneGraph);
   gServerSceneGraph = new SceneGraph(false);
   gServerSceneRoot = new SceneRoot;
   gServerSceneGraph->addObjectToScene(gServerSceneRoot);

   auto* client = new FakeGameConnection;
   ASSERT_TRUE(client->registerObject());
   made.push_back(client);
   ASSERT_STREQ("", client->connectLocal());
   NetConnection* host = NetConnection::getLocalClientConnection();
   made.push_back(host);
   // The transform is set before the shape enters the scene, so it is placed at its distance from
   // the beginning. Shapes from make are also in made, which the clean-up at the end relies on.
   auto placed = [&](F32 y)
   {
      ShapeBase* shape = make();
      MatrixF transform;
      transform.setPosition(Point3F(0, y, 0));
      shape->setTransform(transform);
      shape->addToScene();
      return shape;
   };
   // The three shapes stand 0, 500 and 3000 units from the eye, clearly on either side of the
   // limit of 1000.
   ShapeBase* eye = placed(0);
   ShapeBase* near = placed(500);
   ShapeBase* far = placed(3000);
   host->setScopeObject(eye);
   host->activateGhosting();
   for (U32 i = 0; i < 8; ++i)
   {
      NetObject::collapseDirtyList();
      client->checkPacketSend(true);
      host->checkPacketSend(true);
   }
   // An index of 0 or more means that the host has a ghost for the object on this connection; a
   // negative one means that it has none.
   EXPECT_GE(host->getGhostIndex(eye), 0);
   EXPECT_GE(host->getGhostIndex(near), 0);
   EXPECT_LT(host->getGhostIndex(far), 0);

   // The shapes and connections must go while the scene still exists, because the shapes are part
   // of it. TearDown finds the pointers empty later and has nothing left to delete.
   for (SimObjectPtr<SimObject>& object : made)
      if (object)
         object->deleteObject();
   // The root was added to the graph, so it is deleted while the graph is still alive.
   delete gServerSceneRoot;
   delete gServerSceneGraph;
   // Other code reads these globals to learn whether there is a server scene. Left dangling, they
   // would be used by later tests and would also fail the check at the top when this test is
   // repeated.
   gServerSceneRoot = nullptr;
   gServerSceneGraph = nullptr;
}
} // namespace
