// Static shapes with datablocks: the datablock's dynamic type reaches the
// type mask through its low 24 bits, the powered flag is the server's alone,
// the update carries position, powered flag and lighting to a client copy,
// and the always-scoped variant goes to every client. Any script a tick or
// an unmount runs may delete the shape: it stops there.
#include "game/objects/staticShape.h"
#include "../shapeDataRoot.h"

#include "core/bitStream.h"
#include "game/connection/moveRecord.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{

// A client's copy.
struct GhostShape : StaticShape
{
   // Set in the constructor, so the client-side behaviour holds from the start, for example
   // setPowered having no effect.
   GhostShape() { mNetFlags |= IsGhost; }
};

// Datablocks and scripts are declared once for the whole suite. Tests read what the scripts did
// from the global $log: each deleting script appends its word first and deletes the object
// afterwards, so the log still tells which ones ran, how often and in what order. Shapes are
// placed through made, which is emptied after each test and, in the table tests, after each case.
class StaticShapeTest : public testing::Test
{
protected:
   static void SetUpTestSuite()
   {
      data.start({kStatics + "staticPair.dts", kStatics + "staticAnim.dts"});
      // Pillar has no callbacks of its own, which makes it the neutral carrier in the mount tests.
      // Its dynamicType has bits on both sides of the 24-bit line: 0x10 below, 0x7F000000 above.
      Con::evaluate("datablock StaticShapeData(Pillar) { shapeFile = \"common/shapes/staticPair.dts\";"
                    " dynamicType = 0x7F000010; noIndividualDamage = true; };");
      // Shapes whose scripts delete them, and an image whose state script
      // deletes its carrier: entered after a short wait or on the trigger.
      Con::evaluate(R"(
datablock StaticShapeData(DoomedPillar) { shapeFile = "common/shapes/staticPair.dts"; };
datablock StaticShapeData(WavingPillar) { shapeFile = "common/shapes/staticAnim.dts"; };
datablock StaticShapeData(RidingPillar) { shapeFile = "common/shapes/staticPair.dts"; };
function WavingPillar::onEndSequence(%db, %obj, %slot) { $log = $log @ "end"; %obj.delete(); }
function DoomedPillar::onDamage(%db, %obj, %delta) { if (%delta < 0) { $log = $log @ "repaired"; %obj.delete(); } }
function DoomedPillar::onTrigger(%db, %obj, %index, %down) { if ($deleteOnTrigger) { $log = $log @ "trigger"; %obj.delete(); } }
function RidingPillar::onUnmount(%db, %obj, %carrier, %node) { $log = $log @ "unmounted"; %obj.delete(); }
datablock ShapeBaseImageData(TimedDoomImage) { shapeFile = "common/shapes/staticPair.dts";
   stateName[0] = "Wait"; stateTimeoutValue[0] = 0.01; stateTransitionOnTimeout[0] = "Doom";
   stateName[1] = "Doom"; stateScript[1] = "doom"; };
datablock ShapeBaseImageData(TriggerDoomImage) { shapeFile = "common/shapes/staticPair.dts";
   stateName[0] = "Wait"; stateTransitionOnTriggerDown[0] = "Doom";
   stateName[1] = "Doom"; stateScript[1] = "doom"; };
function TimedDoomImage::doom(%this, %obj, %slot) { $log = $log @ "doom" @ %slot; %obj.delete(); }
function TriggerDoomImage::doom(%this, %obj, %slot) { $log = $log @ "doom" @ %slot; %obj.delete(); }
)");
   }
   static void TearDownTestSuite() { data.stop(); }
   // DoomedPillar deletes itself on a trigger only when $deleteOnTrigger is set. With it off, the
   // cases that press triggers for another reason reach the script they are about.
   void SetUp() override { Con::evaluate("$log = \"\"; $deleteOnTrigger = false;"); }
   void TearDown() override { made.clear(); }
   static std::string log() { return Con::getVariable("log"); }
   static std::string call(SimObject* object, const std::string& method)
   {
      return Con::evaluate(("return " + std::string(object->getIdString()) + "." + method + ";").c_str());
   }

   static ShapeDataRoot data;
   PlacedObjects made;
};
ShapeDataRoot StaticShapeTest::data;

TEST_F(StaticShapeTest, TheDataBlocksDynamicTypeAddsItsLow24Bits)
{
   auto* shape = made.place<StaticShape>("StaticShape", "dataBlock = Pillar;");
   ASSERT_TRUE(shape);
   const U32 type = shape->getType();
   EXPECT_EQ(0x10u, type & 0x10u);        // from the low 24 bits
   EXPECT_EQ(0u, type & 0x7F000000u);     // the high bits stay out
   EXPECT_TRUE(type & StaticShapeObjectType);
   EXPECT_TRUE(type & StaticObjectType);
   // Without a StaticShapeData the shape is not added.
   EXPECT_FALSE(made.place<StaticShape>("StaticShape", ""));
}

TEST_F(StaticShapeTest, ThePoweredFlagIsTheServersAndTravelsWithEveryUpdate)
{
   auto* shape = made.place<StaticShape>("StaticShape", "dataBlock = Pillar; position = \"1 2 3\";");
   ASSERT_TRUE(shape);
   Con::evaluate((std::string(shape->getIdString()) + ".setPoweredState(false);").c_str());
   EXPECT_EQ("0", std::string(Con::evaluate(
                      (std::string("return ") + shape->getIdString() + ".getPoweredState();").c_str())));
   shape->setPowered(true);
   EXPECT_TRUE(shape->isPowered());

   U8 buffer[1024] = {};
   BitStream out(buffer, sizeof(buffer));
   shape->packUpdate(nullptr, StaticShape::PositionMask | StaticShape::LightingMask, &out);
   GhostShape ghost;
   BitStream in(buffer, sizeof(buffer));
   ghost.unpackUpdate(nullptr, &in);
   // Reading must stop at the very bit where writing stopped; a difference would shift everything
   // behind it in a packet.
   EXPECT_EQ(out.getCurPos(), in.getCurPos());
   Point3F position;
   ghost.getTransform().getColumn(3, position);
   EXPECT_EQ(Point3F(1, 2, 3), position);
   // A client never reports power, whatever the server sent.
   EXPECT_FALSE(ghost.isPowered());
   ghost.setPowered(true);
   EXPECT_FALSE(ghost.isPowered());
}

TEST_F(StaticShapeTest, MovingOrEditingMarksWhatMustBeResent)
{
   auto* shape = made.place<StaticShape>("StaticShape", "dataBlock = Pillar;");
   ASSERT_TRUE(shape);
   // Bits left from creation would hide the result, so the mask is emptied before each step that
   // should set some.
   shape->clearMaskBits(0xFFFFFFFF);
   MatrixF moved;
   moved.setPosition(Point3F(5, 0, 0));
   shape->setTransform(moved);
   EXPECT_TRUE(shape->getDirtyMask() & StaticShape::PositionMask);
   shape->clearMaskBits(0xFFFFFFFF);
   // An edit may have touched any field, so all 32 bits are set and everything is sent again.
   shape->afterFieldEdit();
   EXPECT_EQ(0xFFFFFFFFu, shape->getDirtyMask());
}

TEST_F(StaticShapeTest, AnAlwaysScopedShapeIsGhostedEverywhere)
{
   auto* shape = made.place<ScopeAlwaysShape>("ScopeAlwaysShape", "dataBlock = Pillar;");
   ASSERT_TRUE(shape);
   EXPECT_TRUE(shape->getNetFlags() & NetObject::ScopeAlways);
   EXPECT_TRUE(shape->getNetFlags() & NetObject::Ghostable);
   // This bit lies above the low 24, and although Pillar's dynamicType contains it, the high bits
   // are not taken over. It therefore comes from the class itself.
   EXPECT_TRUE(shape->getType() & 0x10000000u);
   EXPECT_TRUE(shape->getType() & StaticShapeObjectType);
}

// Each script the tick runs may delete the shape; the tick ends there, and
// nothing after it runs (slot 1's trigger, the mount's transform).
TEST_F(StaticShapeTest, AShapeThatItsTickScriptDeletedStopsThere)
{
   struct Case
   {
      const char* what;
      const char* dataBlock;
      std::function<void(StaticShape*)> arm;
      bool withMove;
      const char* expected;
   };
   const Case cases[] = {
      {"the end of a non-cyclic sequence", "WavingPillar",
       [](StaticShape* shape) { call(shape, "playThread(0, \"wave\")"); }, false, "end"},
      {"the repair step's damage script", "DoomedPillar",
       [](StaticShape* shape)
       {
          // The script acts on a negative delta, so raising the damage here does not delete the
          // shape; the repair step that lowers it does.
          shape->setDamageLevel(0.5f);
          shape->setRepairRate(0.1f);
       },
       true, "repaired"},
      {"a state script entered on a time-out", "DoomedPillar",
       [](StaticShape* shape) { call(shape, "mountImage(TimedDoomImage, 0)"); }, true, "doom0"},
      {"a state script entered on slot 0's trigger", "DoomedPillar",
       [](StaticShape* shape)
       {
          // Both slots hold the image and both triggers are down, so carrying on after slot 0's
          // script would add "doom1" to the log.
          call(shape, "mountImage(TriggerDoomImage, 0)");
          call(shape, "mountImage(TriggerDoomImage, 1)");
       },
       true, "doom0"},
      {"the trigger script", "DoomedPillar", [](StaticShape*) { Con::setBoolVariable("deleteOnTrigger", true); },
       true, "trigger"},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      // SetUp runs once per test, not per case, so the globals are reset here again.
      Con::evaluate("$log = \"\"; $deleteOnTrigger = false;");
      auto* carrier = made.place<StaticShape>("StaticShape", "dataBlock = Pillar;");
      auto* shape = made.place<StaticShape>("StaticShape", std::string("dataBlock = ") + c.dataBlock + ";");
      ASSERT_TRUE(carrier && shape);
      // Mounted so that the tick still has the carrier's transform to follow after its scripts,
      // and so that the deletion can be seen to free the mount.
      ASSERT_TRUE(carrier->mountObject(shape, 0));
      c.arm(shape);
      MoveRecord move;
      move.trigger[0] = move.trigger[1] = true;
      // Becomes null when the shape is deleted, so the loop and the check do not touch the dead
      // object.
      SimObjectPtr<StaticShape> alive(shape);
      // Some scripts come only after a wait or at the end of a sequence; the bound of 100 ticks
      // turns one that never comes into a failure instead of an endless loop.
      for (int tick = 0; tick < 100 && alive; ++tick)
         alive->simulateTick(c.withMove ? &move : nullptr);
      EXPECT_FALSE(alive);
      // Compared as a whole: a logging script that ran after the deletion would leave a second
      // word.
      EXPECT_EQ(c.expected, log());
      EXPECT_EQ(0u, carrier->getMountedObjectCount());
      made.clear();
   }
}

// The rider's own unmount script may delete it: whether it rode off or its
// carrier went.
TEST_F(StaticShapeTest, ARiderThatItsUnmountScriptDeletedIsLeftAlone)
{
   for (const bool carrierGoes : {false, true})
   {
      SCOPED_TRACE(carrierGoes ? "the carrier is deleted" : "the rider unmounts");
      Con::evaluate("$log = \"\";");
      auto* carrier = made.place<StaticShape>("StaticShape", "dataBlock = Pillar;");
      auto* rider = made.place<StaticShape>("StaticShape", "dataBlock = RidingPillar;");
      ASSERT_TRUE(carrier && rider);
      ASSERT_TRUE(carrier->mountObject(rider, 2));
      SimObjectPtr<StaticShape> alive(rider);
      SimObjectPtr<StaticShape> carrierAlive(carrier);
      if (carrierGoes)
         carrier->deleteObject();
      else
         call(rider, "unmount()");
      EXPECT_FALSE(alive);
      // Exactly one word: the unmount script ran once, whichever side ended the mount.
      EXPECT_EQ("unmounted", log());
      // In the other case the carrier is gone and its pointer is null.
      if (!carrierGoes)
         EXPECT_EQ(0u, carrierAlive->getMountedObjectCount());
      made.clear();
   }
}

} // namespace
