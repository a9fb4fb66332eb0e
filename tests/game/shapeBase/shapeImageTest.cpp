// Shape images: the state table compiled from script fields, preload of the
// image shape of tests/fixtures/game/images/makeImageShapes.py, the
// datablock's network form against makeImageBits.py, the image slots'
// state machine driven through script and ticks, a ghost's image section,
// hull convexes and ray casts of the carrier's collision details, material
// copies and the shadow detail level.
#include "../../consoleTestSupport.h"
#include "../../core/consoleCapture.h"
#include "../../fileTestSupport.h"
#include "collision/concretePolyList.h"
#include "core/bitStream.h"
#include "core/resManager.h"
#include "game/projectile/projectile.h"
#include "game/shapeBase/shapeBase.h"
#include "gfx/materials/matInstance.h"
#include "gfx/materials/material.h"
#include "shapes/tsMaterialList.h"
#include "shapes/tsShape.h"
#include "shapes/tsShapeInstance.h"
#include "shapes/tsThread.h"
#include "sim/container.h"
#include "sim/net/netConnection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace
{
// The suite moves the current directory into a temporary folder before imageFixture() opens
// anything under this path, so THAUM_FIXTURES has to expand to an absolute path for the golden to
// be found.
const std::string kImages = std::string(THAUM_FIXTURES) + "/game/images/";

// A ghost without a connection behind it. The flag is set in the constructor, so it is already in
// place when make() or a test registers the object.
class ImageGhost : public ShapeBase
{
public:
   ImageGhost() { mNetFlags |= IsGhost; }
};

// Reads the whole file in binary mode, so no byte is translated. A file that cannot be opened
// gives an empty vector rather than an error, and the comparison with the written bytes is what
// then fails.
std::vector<U8> imageFixture(const char* name)
{
   std::ifstream file(kImages + name, std::ios::binary);
   return std::vector<U8>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Returns what was written as whole bytes, taking the stream position as a count of bits. 13 bits
// give (13 + 7) / 8 = 2 bytes, of which the last keeps its low 5 bits (mask 0x1F).
std::vector<U8> imageWritten(BitStream& stream, U8* bytes)
{
   const U32 bits = U32(stream.getCurPos());
   std::vector<U8> out(bytes, bytes + (bits + 7) / 8);
   // Bits above the last one written are cleared so that the comparison with a golden depends on
   // written bits alone. When the count is a multiple of 8 the last byte is full and must not be
   // masked.
   if (bits % 8)
      out.back() &= U8((1u << (bits % 8)) - 1);
   return out;
}

// The console, the resource manager and the script datablocks are set up once and shared by the
// whole suite, so a test that alters a datablock has to put it back. Carriers are made per test
// and deleted in TearDown().
class ShapeImageTest : public testing::Test
{
protected:
   static void SetUpTestSuite()
   {
      startConsoleAndSimulation();
      // Held by pointer because the directory has to outlive the individual tests and be released
      // at a chosen point, after the current directory has left it.
      root = new TempDir;
      std::filesystem::create_directories(root->path() + "/common/shapes");
      for (const char* name : {"imageWeapon.dts", "imageCarrier.dts"})
         std::filesystem::copy_file(kImages + name, root->path() + "/common/shapes/" + name);
      oldDir = std::filesystem::current_path();
      // The mod path "common" and the shapeFile names are relative, so the process must stand in
      // the temporary root before the resource manager is given its paths and the datablocks name
      // their shapes.
      std::filesystem::current_path(root->path());
      ResManager::create();
      // The .dts constructor is registered before the script below runs, since the datablocks
      // there refer to .dts files.
      ResourceManager->registerExtension(".dts", constructTSShape);
      const char* paths[] = {"common"};
      ResourceManager->setModPaths(1, paths);
      // The states are tuned to the tests. ChainImage sets no timeout on B, so B passes straight
      // on to C, and C forbids image changes. GunImage has a real 0.1 s fire state. EnergyImage
      // drains 100 a second and can leave Drain before its 10 s are over. EagerImage may leave
      // Wait before its 5 s. CycleImage is a ring of zero timeouts that never settles. SpinImage
      // has two 2 s spin states with no transition between them, so a test has to switch them by
      // hand.
      evalScript(R"(
datablock ShapeBaseData(CarrierData) { shapeFile = "common/shapes/imageCarrier.dts"; maxEnergy = 100; mass = 10; };
datablock ShapeBaseImageData(ChainImage) {
   shapeFile = "common/shapes/imageWeapon.dts"; mass = 2.5;
   stateName[0] = "A"; stateTransitionOnTriggerDown[0] = "b";
   stateName[1] = "B"; stateTransitionOnTimeout[1] = "C"; stateScript[1] = "enteredB";
   stateName[2] = "C"; stateScript[2] = "enteredC"; stateAllowImageChange[2] = false;
   stateTransitionOnTriggerUp[2] = "A";
};
function ChainImage::enteredB(%this, %obj, %slot) { $log = $log @ "B" @ %slot; }
function ChainImage::enteredC(%this, %obj, %slot) { $log = $log @ "C" @ %slot; }
function ChainImage::onMount(%this, %obj, %slot) { $log = $log @ "M" @ %slot; }
function ChainImage::onUnmount(%this, %obj, %slot) { $log = $log @ "U" @ %slot; }
datablock ShapeBaseImageData(GunImage) {
   shapeFile = "common/shapes/imageWeapon.dts";
   offset = "0 0 0.25";
   stateName[0] = "Ready"; stateTransitionOnTriggerDown[0] = "Fire";
   stateSequence[0] = "ambient";
   stateName[1] = "Fire"; stateFire[1] = true; stateTimeoutValue[1] = 0.1;
   stateTransitionOnTimeout[1] = "Ready"; stateSequence[1] = "fire"; stateSequenceRandomFlash[1] = true;
   stateRecoil[1] = "LightRecoil";
   stateName[2] = "Spare"; stateSequence[2] = "spin"; stateSequenceRandomFlash[2] = true;
   stateEmitterNode[2] = "ejectPoint";
};
datablock ShapeBaseImageData(EnergyImage) {
   shapeFile = "common/shapes/imageWeapon.dts"; usesEnergy = true; minEnergy = 2;
   stateName[0] = "Idle"; stateTransitionOnTriggerDown[0] = "Drain";
   stateName[1] = "Drain"; stateEnergyDrain[1] = 100; stateTimeoutValue[1] = 10;
   stateTransitionOnTriggerUp[1] = "Idle"; stateWaitForTimeout[1] = false;
};
datablock ShapeBaseImageData(EagerImage) {
   shapeFile = "common/shapes/imageWeapon.dts";
   stateName[0] = "Wait"; stateTimeoutValue[0] = 5; stateWaitForTimeout[0] = false;
   stateTransitionOnAmmo[0] = "Go";
   stateName[1] = "Go";
};
datablock ShapeBaseImageData(CycleImage) {
   shapeFile = "common/shapes/imageWeapon.dts";
   stateName[0] = "X"; stateTransitionOnTimeout[0] = "Y";
   stateName[1] = "Y"; stateTransitionOnTimeout[1] = "Z";
   stateName[2] = "Z"; stateTransitionOnTimeout[2] = "X";
};
datablock ShapeBaseImageData(SpinImage) {
   shapeFile = "common/shapes/imageWeapon.dts";
   stateName[0] = "Idle";
   stateName[1] = "Up"; stateSpinThread[1] = "SpinUp"; stateTimeoutValue[1] = 2;
   stateName[2] = "Down"; stateSpinThread[2] = "SpinDown"; stateTimeoutValue[2] = 2;
};
)");
   }
   // The reverse of the setup: simulation objects go before the resource manager whose shapes they
   // use, and the current directory is restored before the temporary one is given up.
   static void TearDownTestSuite()
   {
      stopConsoleAndSimulation();
      ResManager::destroy();
      std::filesystem::current_path(oldDir);
      delete root;
   }
   // The script callbacks append to $log, so a test starts from an empty one and can compare the
   // whole string.
   void SetUp() override { evalScript("$log = \"\";"); }
   void TearDown() override
   {
      // The entries are weak pointers that turn null when their object is deleted. Tests whose
      // scripts delete the carrier therefore need no bookkeeping, and nothing is deleted twice.
      for (SimObjectPtr<SimObject>& object : made)
         if (object)
            object->deleteObject();
      // The packet error is static to NetConnection, so one left by a test would otherwise show up
      // in the next test that reads it.
      NetConnection::clearPacketError();
   }
   // The datablock is set before registration, so the object already has its shape data when it
   // joins the simulation. The default argument is evaluated per call, giving a new carrier each
   // time; a caller may pass an ImageGhost instead. TearDown() deletes the result.
   ShapeBase* make(ShapeBase* object = new ShapeBase)
   {
      object->setDataBlock(data<GameBaseData>("CarrierData"));
      EXPECT_TRUE(object->registerObject());
      made.push_back(object);
      return object;
   }
   template <class T>
   static T* data(const char* name)
   {
      // Gives null both for a name nobody has and for an object of another class, so callers can
      // assert on the pointer alone.
      return dynamic_cast<T*>(Sim::findObject(name));
   }
   static ShapeBaseImageData* image(const char* name) { return data<ShapeBaseImageData>(name); }
   static std::string log() { return Con::getVariable("log"); }

   static TempDir* root;
   static std::filesystem::path oldDir;
   // Objects to delete after the test. A test that registers something itself has to add it here
   // or delete it.
   std::vector<SimObjectPtr<SimObject>> made;
};
TempDir* ShapeImageTest::root = nullptr;
std::filesystem::path ShapeImageTest::oldDir;

// --- the datablock -----------------------------------------------------------------------------

TEST_F(ShapeImageTest, TheStateTableComesFromTheFieldArrays)
{
   // In the transition arrays index 1 is the "on" side: stateTransitionOnTriggerDown fills
   // trigger[1].
   ShapeBaseImageData* chain = image("ChainImage");
   ASSERT_TRUE(chain);
   // "b" finds "B" whatever the case; unnamed states keep the default record.
   EXPECT_EQ(1, chain->getState(0).transition.trigger[1]);
   EXPECT_EQ(2, chain->getState(1).transition.timeout);
   // A state without a timeout target holds -1, which is distinct from 0, a valid state index.
   EXPECT_EQ(-1, chain->getState(0).transition.timeout);
   EXPECT_EQ(1, chain->lookupState("b"));
   EXPECT_EQ(-1, chain->lookupState(""));
   // Names are kept in the case-blind string table: its first spelling of
   // "B" in this process may be an earlier test's "b".
   EXPECT_STRCASEEQ("B", chain->getState(1).name);
   EXPECT_EQ(nullptr, chain->getState(3).name);
   // The script never sets this field for B, so the value checked is the default.
   EXPECT_TRUE(chain->getState(1).scaleAnimation);
   EXPECT_FALSE(chain->getState(2).allowImageChange);
   // fireState is the index of the state marked stateFire. ChainImage marks none and gets -1;
   // GunImage marks state 1.
   EXPECT_EQ(-1, chain->fireState);
   EXPECT_EQ(1, image("GunImage")->fireState);

   // A transition to a state no one has is an error and leads to state 0.
   ConsoleCapture capture;
   evalScript("datablock ShapeBaseImageData(LostImage) { shapeFile = \"common/shapes/imageWeapon.dts\";"
              " stateName[0] = \"Start\"; stateTransitionOnTimeout[0] = \"Ready\"; };");
   ShapeBaseImageData* lost = image("LostImage");
   ASSERT_TRUE(lost);
   EXPECT_EQ(0, lost->getState(0).transition.timeout);
   // Only the resolution errors are counted, so unrelated console errors do not matter. Exactly
   // one is expected: the transitions that LostImage leaves unset must not be reported as
   // unresolved.
   std::vector<std::string> unresolved;
   for (const std::string& line : capture.errors())
      if (line.find("Could not resolve") != std::string::npos)
         unresolved.push_back(line);
   ASSERT_EQ(1u, unresolved.size());
   EXPECT_EQ("ShapeBaseImageData:: Could not resolve state \"Ready\" for image \"LostImage\"",
             unresolved[0]);
   // LostImage was declared by script and is not in the list that TearDown() clears, so it is
   // deleted here.
   lost->deleteObject();
}

TEST_F(ShapeImageTest, PreloadFindsNodesSequencesFlashesAndTheMountTransform)
{
   ShapeBaseImageData* gun = image("GunImage");
   ASSERT_TRUE(gun && gun->getShape());
   const TSShape& shape = *gun->getShape();
   // Node numbers are positions in the fixture's shape, so a change to the generated shape can
   // move them. A node the shape lacks, here the retract node, is -1.
   EXPECT_EQ(2, gun->muzzleNode);
   EXPECT_EQ(3, gun->ejectNode);
   EXPECT_EQ(-1, gun->retractNode);
   // Sequences are looked up in two steps, name to name index and then name index to sequence.
   // Comparing with the same lookup keeps the test independent of the sequence order in the
   // fixture.
   EXPECT_EQ(shape.findSequence(shape.findName("spin")), gun->spinSequence);
   EXPECT_EQ(shape.findSequence(shape.findName("ambient")), gun->ambientSequence);
   // "fire" has "fire_vis": a flash; "spin" has no "spin_vis": none.
   EXPECT_EQ(shape.findSequence(shape.findName("fire")), gun->getState(1).sequence);
   EXPECT_EQ(shape.findSequence(shape.findName("fire_vis")), gun->getState(1).sequenceVis);
   EXPECT_TRUE(gun->getState(1).flashSequence);
   EXPECT_FALSE(gun->getState(2).flashSequence);
   // One state with a flash is enough to set this for the image; state 2 asks for a random flash
   // as well but has no visibility sequence.
   EXPECT_TRUE(gun->hasFlash);
   EXPECT_TRUE(gun->isAnimated);
   // Emitter nodes: named, else the muzzle.
   EXPECT_EQ(3, gun->getState(2).emitterNode);
   EXPECT_EQ(2, gun->getState(0).emitterNode);
   // offset (0, 0, 0.25) times the inverse of mountPoint at (0, -0.5, 0).
   const Point3F at = gun->mountTransform.getPosition();
   EXPECT_FLOAT_EQ(0.0f, at.x);
   EXPECT_FLOAT_EQ(0.5f, at.y);
   EXPECT_FLOAT_EQ(0.25f, at.z);
}

TEST_F(ShapeImageTest, ShapeNamesFromTheHostMustStayInsideTheModPaths)
{
   // Four ways out of the mod paths: climbing through a parent directory, an absolute path, a
   // drive letter, and a plain relative path whose first directory is not a mod path.
   const char* refused[] = {"../common/shapes/imageWeapon.dts", "/etc/passwd",
                            "c:/common/shapes/imageWeapon.dts", "other/imageWeapon.dts"};
   char error[256];
   for (const char* name : refused)
   {
      // Never registered: preload() is called directly on a stack object, so the test sees its
      // return value and message without the simulation in between.
      ShapeBaseImageData data;
      data.shapeName = StringTable::insert(name);
      // unpackData() leaves this flag set, so setting it by hand puts the datablock in the
      // condition of one received from a host and lets preload() get as far as the shape name.
      data.statesLoaded = true;
      // The buffer is reused by both datablocks on each pass, so it is emptied first and a stale
      // message cannot satisfy the comparison.
      error[0] = 0;
      EXPECT_FALSE(data.preload(false, error)) << name;
      EXPECT_EQ(std::string("Unable to load shape: ") + name, error);

      // Projectiles follow the same rule for their shape but report it in words of their own.
      ProjectileData projectile;
      projectile.projectileShapeName = StringTable::insert(name);
      EXPECT_FALSE(projectile.preload(false, error)) << name;
      EXPECT_EQ(std::string("ProjectileData::load: Couldn't load shape \"") + name + "\"", error);
   }
   // With neither a shape name nor received states the datablock is refused with a different
   // message from the one for an unusable path.
   ShapeBaseImageData empty;
   EXPECT_FALSE(empty.preload(false, error));
   EXPECT_STREQ("Bad Datablock from server", error);
}

TEST_F(ShapeImageTest, TheDataBlockTravelsAsTheGoldenAndArrivesWithItsStates)
{
   // The transitions are matched by name: state 0 times out to state 2, state 2 goes to state 3 on
   // trigger down, and state 3 times out back to state 2. State 1 stays unnamed to leave a gap in
   // the table.
   ShapeBaseImageData host;
   host.shapeName = StringTable::insert("{}");
   host.stateName[0] = StringTable::insert("{~");
   host.stateTimeoutValue[0] = 0.5f;
   host.stateTransitionTimeout[0] = StringTable::insert("~}");
   host.stateName[2] = StringTable::insert("~}");
   host.stateTransitionTriggerDown[2] = StringTable::insert("}~");
   host.stateName[3] = StringTable::insert("}~");
   host.stateFire[3] = true;
   host.stateTimeoutValue[3] = 0.125f;
   host.stateTransitionTimeout[3] = StringTable::insert("~}");
   host.stateRecoil[3] = ShapeBaseImageData::StateData::LightRecoil;
   // Set on the host so that the client's null script further down proves that script names stay
   // out of the stream.
   host.stateScript[3] = StringTable::insert("notSent");
   // Registration comes before packing because it turns the field arrays into the state table, and
   // the table is what packData() writes.
   ASSERT_TRUE(host.registerObject());
   U8 bytes[1024] = {};
   BitStream out(bytes, sizeof(bytes));
   host.packData(&out);
   // Compares both length and content, so one field written with a different width or in a
   // different order fails here, even where unpackData() would read it back correctly.
   EXPECT_EQ(imageFixture("imageData.bin"), imageWritten(out, bytes));

   // The client reads first and registers afterwards. Its own name arrays are empty, so the checks
   // below also show that registration keeps the received table instead of compiling an empty one
   // over it.
   ShapeBaseImageData client;
   BitStream in(bytes, sizeof(bytes));
   client.unpackData(&in);
   ASSERT_TRUE(client.registerObject());
   EXPECT_TRUE(client.statesLoaded);
   EXPECT_EQ(3, client.fireState);
   EXPECT_STREQ("}~", client.getState(3).name);
   // Transitions arrive as state indices, and the index survives the gap at state 1: the target is
   // still 2, not its rank among the named states.
   EXPECT_EQ(2, client.getState(3).transition.timeout);
   EXPECT_EQ(3, client.getState(2).transition.trigger[1]);
   EXPECT_FLOAT_EQ(0.5f, client.getState(0).timeoutValue);
   EXPECT_EQ(ShapeBaseImageData::StateData::LightRecoil, client.getState(3).recoil);
   EXPECT_EQ(nullptr, client.getState(3).script);
   // The unnamed state keeps the default record: every transition -1.
   const ShapeBaseImageData::StateData& unnamed = client.getState(1);
   EXPECT_EQ(nullptr, unnamed.name);
   for (S32 t : {unnamed.transition.loaded[0], unnamed.transition.loaded[1], unnamed.transition.ammo[1],
                 unnamed.transition.trigger[1], unnamed.transition.wet[0], unnamed.transition.timeout})
      EXPECT_EQ(-1, t);
   // Both datablocks live on the stack, so they must leave the simulation before their destructors
   // run.
   host.unregisterObject();
   client.unregisterObject();
}

// On a connection to the local host the reader is the host's own
// datablock: its state scripts and image-change rules outlive the reading.
TEST_F(ShapeImageTest, ReadingItsOwnFormKeepsTheHostsScripts)
{
   // The shared ChainImage is both writer and reader here, so what the stream does not carry must
   // be left alone by unpackData() rather than reset.
   ShapeBaseImageData* chain = image("ChainImage");
   U8 bytes[2048] = {};
   BitStream out(bytes, sizeof(bytes));
   chain->packData(&out);
   BitStream in(bytes, sizeof(bytes));
   chain->unpackData(&in);
   // unpackData() has set the flag on a datablock that the other tests go on using, so it is put
   // back to its value for a datablock made by script.
   chain->statesLoaded = false;
   EXPECT_STREQ("enteredB", chain->getState(1).script);
   EXPECT_FALSE(chain->getState(2).allowImageChange);
   EXPECT_EQ(2, chain->getState(1).transition.timeout);
   ShapeBase* shape = make();
   shape->mountImage(chain, 0, -1, true, 0);
   shape->setImageTriggerState(0, true);
   // The whole chain still works after the reading: onMount logs M0, then trigger down enters B
   // and, through B's zero timeout, C, each of which runs its script.
   EXPECT_EQ("M0B0C0", log());
}

// A host may send enumerations past their ends, indices the client's shape
// lacks and ids of the wrong class: the enumerations clamp, sequences
// become -1, an emitter node the muzzle node, the emitter none.
TEST_F(ShapeImageTest, HostileStateValuesAreClampedOnTheClient)
{
   ShapeBaseImageData* gun = image("GunImage");
   // GunImage is shared by the suite, so its fire state is kept aside and restored as soon as the
   // bad values have been packed.
   ShapeBaseImageData::StateData saved = gun->state[1];
   ShapeBaseImageData::StateData& s = gun->state[1];
   // The casts force values that the enumerations do not name into the table, which packData()
   // then writes as it finds them.
   s.loaded = ShapeBaseImageData::StateData::LoadedState(7);
   s.spin = ShapeBaseImageData::StateData::SpinState(6);
   s.recoil = ShapeBaseImageData::StateData::RecoilState(5);
   s.sequence = 999;
   s.sequenceVis = -300;
   // A real, registered datablock of the wrong class: its id resolves on the client, but the
   // object found is not an emitter.
   s.emitter = data<GameBaseData>("CarrierData");
   s.emitterNode = 4000;
   U8 bytes[2048] = {};
   BitStream out(bytes, sizeof(bytes));
   gun->packData(&out);
   gun->state[1] = saved;

   ShapeBaseImageData client;
   BitStream in(bytes, sizeof(bytes));
   client.unpackData(&in);
   char error[256] = {};
   ConsoleCapture capture;
   // preload() must succeed. Bad state values are repaired one by one and do not cause the whole
   // datablock to be refused, unlike an unusable shape name.
   ASSERT_TRUE(client.preload(false, error)) << error;
   const ShapeBaseImageData::StateData& got = client.getState(1);
   EXPECT_EQ(ShapeBaseImageData::StateData::IgnoreLoaded, got.loaded);
   EXPECT_EQ(ShapeBaseImageData::StateData::NoSpinAction, got.spin);
   EXPECT_EQ(ShapeBaseImageData::StateData::NoRecoil, got.recoil);
   EXPECT_EQ(-1, got.sequence);
   EXPECT_EQ(-1, got.sequenceVis);
   // The flash depends on the visibility sequence, so it goes when that index is rejected.
   EXPECT_FALSE(got.flashSequence);
   EXPECT_EQ(client.muzzleNode, got.emitterNode);
   // An id naming a datablock that is no emitter leaves the state without one.
   EXPECT_EQ(nullptr, got.emitter);
   const std::vector<std::string> errors = capture.errors();
   // State 1 is the one state given a wrong emitter, so the message must appear once; states
   // without any emitter stay silent.
   EXPECT_EQ(1, std::count(errors.begin(), errors.end(),
                           std::string("Error, unable to load emitter for image datablock")));
}

// --- the slots ----------------------------------------------------------------------------------

TEST_F(ShapeImageTest, AChainOfImmediateAndZeroTimeoutTransitionsRunsInOneCall)
{
   ShapeBase* shape = make();
   ASSERT_EQ("1", evalScript(std::string("return ") + shape->getIdString() + ".mountImage(ChainImage, 3);"));
   // Mounting enters state A, which has no script, so onMount is all that is logged.
   EXPECT_EQ("M3", log());
   EXPECT_EQ("A", std::string(shape->getImageState(3)));
   // The carrier's 10 plus the image's 2.5.
   EXPECT_FLOAT_EQ(12.5f, shape->getMass());
   evalScript("$log = \"\";");
   // No tick runs in this test. Trigger down moves A to B, B has a zero timeout and moves on to C,
   // and C stays because it has no timeout transition, all before the call returns.
   EXPECT_EQ("1", evalScript(std::string("return ") + shape->getIdString() + ".setImageTrigger(3, true);"));
   EXPECT_EQ("C", std::string(shape->getImageState(3)));
   EXPECT_EQ("B3C3", log());
   // A slot number past the end gives "Error", while a valid slot with nothing in it gives an
   // empty string, so a script can tell the two apart.
   EXPECT_EQ("Error", evalScript(std::string("return ") + shape->getIdString() + ".getImageState(32);"));
   EXPECT_EQ("", evalScript(std::string("return ") + shape->getIdString() + ".getImageState(4);"));
}

TEST_F(ShapeImageTest, ASwapWhileChangesAreForbiddenWaitsForAStateThatAllowsThem)
{
   ShapeBase* shape = make();
   const std::string id = shape->getIdString();
   // Trigger down leaves the chain in C, the state that does not allow an image change.
   evalScript(id + ".mountImage(ChainImage, 0); " + id + ".setImageTrigger(0, true);");
   ASSERT_EQ("C", std::string(shape->getImageState(0)));
   evalScript("$log = \"\";");
   // The call reports success although the swap is only queued: the slot keeps ChainImage and the
   // gun becomes the pending image.
   EXPECT_EQ("1", evalScript("return " + id + ".mountImage(GunImage, 0);"));
   EXPECT_EQ(image("ChainImage"), shape->getMountedImage(0));
   EXPECT_EQ(std::to_string(image("GunImage")->getId()), evalScript("return " + id + ".getPendingImage(0);"));
   EXPECT_EQ("", log());
   // Trigger up leads to A, which allows the change: the gun mounts.
   evalScript(id + ".setImageTrigger(0, false);");
   EXPECT_EQ(image("GunImage"), shape->getMountedImage(0));
   EXPECT_EQ("0", evalScript("return " + id + ".getPendingImage(0);"));
   // Only ChainImage defines callbacks, so its unmount is logged and the gun's mount is not. The
   // entry appears now and not when the swap was asked for.
   EXPECT_EQ("U0", log());
   EXPECT_EQ("Ready", std::string(shape->getImageState(0)));
   // GunImage sets no mass, so the chain's 2.5 has to be taken off again, leaving the carrier's
   // own 10.
   EXPECT_FLOAT_EQ(10.0f, shape->getMass());
   EXPECT_EQ("-1", evalScript("return " + id + ".getMountSlot(ChainImage);"));
   EXPECT_EQ("0", evalScript("return " + id + ".getMountSlot(GunImage);"));
   EXPECT_EQ("0", evalScript("return " + id + ".isImageMounted(ChainImage);"));
   EXPECT_EQ("1", evalScript("return " + id + ".isImageMounted(GunImage);"));
}

TEST_F(ShapeImageTest, WithoutWaitingForItsTimeoutAStateLeavesOnTheNextTick)
{
   ShapeBase* shape = make();
   shape->mountImage(image("EagerImage"), 0, -1, true, 0);
   // Ammo arrives while most of Wait's 5 s are left. The setter alone does not move the state; the
   // next tick does, because Wait does not have to run out its timeout.
   shape->setImageAmmoState(0, true);
   EXPECT_EQ("Wait", std::string(shape->getImageState(0)));
   shape->simulateTick(nullptr);
   EXPECT_EQ("Go", std::string(shape->getImageState(0)));
}

TEST_F(ShapeImageTest, TheHostCountsFiringsModuloEightAndAnImageWithoutFireNever)
{
   ShapeBase* shape = make();
   shape->mountImage(image("GunImage"), 0, -1, true, 0);
   // Nine firings wrap the counter once: 9 modulo 8 is 1. Eight would end at 0 and look like no
   // firing at all.
   for (U32 i = 0; i < 9; ++i)
   {
      shape->setImageTriggerState(0, true);
      EXPECT_TRUE(shape->isImageFiring(0));
      // The trigger is released before the ticks; if it stayed down, Ready would go back to Fire
      // at once. Four ticks outlast the 0.1 s timeout.
      shape->setImageTriggerState(0, false);
      for (U32 t = 0; t < 4; ++t)
         shape->simulateTick(nullptr);
      EXPECT_EQ("Ready", std::string(shape->getImageState(0)));
   }
   EXPECT_EQ(1u, shape->getImageSlot(0).fireCount);
   EXPECT_EQ(1u, shape->getImageFireState(0));

   // ChainImage changes state on the trigger as well, but none of its states is marked stateFire,
   // so the count stays at 0. It sits in slot 1 to leave the gun's count alone.
   shape->mountImage(image("ChainImage"), 1, -1, true, 0);
   shape->setImageTriggerState(1, true);
   EXPECT_EQ(0u, shape->getImageSlot(1).fireCount);
}

TEST_F(ShapeImageTest, AnEnergyImageDrainsItsCarrierAndLosesAmmoAtMinEnergy)
{
   ShapeBase* shape = make();
   shape->setEnergyLevel(5.0f);
   shape->mountImage(image("EnergyImage"), 0, -1, true, 0);
   // A step of zero seconds lets the image work out its ammo from the energy, 5 against a
   // minEnergy of 2, without draining anything.
   shape->updateImageState(0, 0.0f);
   EXPECT_TRUE(shape->getImageAmmoState(0));
   // Idle drains nothing.
   shape->updateImageState(0, 0.032f);
   EXPECT_FLOAT_EQ(5.0f, shape->getEnergyLevel());
   shape->setImageTriggerState(0, true);
   ASSERT_EQ("Drain", std::string(shape->getImageState(0)));
   shape->updateImageState(0, 0.02f); // 100 a second: 2 left, not above minEnergy
   // 0.02 s at 100 a second takes 2 from 5. The 3 that remain are above minEnergy, so the ammo is
   // kept.
   EXPECT_NEAR(3.0f, shape->getEnergyLevel(), 1e-4);
   EXPECT_TRUE(shape->getImageAmmoState(0));
   // Another 0.01 s takes 1 more and leaves 2. Ammo needs more energy than minEnergy, so being
   // equal to it is already too little.
   shape->updateImageState(0, 0.01f);
   EXPECT_NEAR(2.0f, shape->getEnergyLevel(), 1e-4);
   EXPECT_FALSE(shape->getImageAmmoState(0));
   // Ammo of an energy image is not the script's to set.
   shape->setImageAmmoState(0, true);
   EXPECT_FALSE(shape->getImageAmmoState(0));
}

TEST_F(ShapeImageTest, ACycleOfZeroTimeoutsStopsAtTheTransitionCap)
{
   ShapeBase* shape = make();
   ConsoleCapture capture;
   shape->mountImage(image("CycleImage"), 0, -1, true, 0);
   // The whole run gives one warning, not one per transition, and the call returns instead of
   // looping for ever.
   ASSERT_EQ(1u, capture.warnings().size());
   // Entry plus 32 transitions: X Y Z ... ends in Z (33 entries).
   EXPECT_EQ("Z", std::string(shape->getImageState(0)));
   EXPECT_NE(std::string::npos, capture.warnings()[0].find("more than 32 state transitions"));
   // The state stopped at still has a zero timeout, so the next tick starts round the ring again
   // and reaches the cap a second time.
   shape->simulateTick(nullptr);
   EXPECT_EQ(2u, capture.warnings().size());
}

TEST_F(ShapeImageTest, SpinUpBrokenBySpinDownShortensItsDelay)
{
   // The ghost is given its image through setImage() directly, with no host or update involved,
   // and its slot has a shape instance whose spin thread can be read.
   ShapeBase* ghost = make(new ImageGhost);
   ghost->setImage(0, image("SpinImage"), 0, true);
   // A reference into the carrier, not a copy, so the reads below see the slot as it is after each
   // call.
   const ShapeBase::MountedImage& slot = ghost->getImageSlot(0);
   ASSERT_TRUE(slot.spinThread);
   ghost->setImageState(0, 1);
   // Up lasts 2 s; after 0.5 s there are 1.5 s left and the spin thread runs at 0.5 / 2 = 0.25 of
   // its full rate.
   ghost->updateImageState(0, 0.5f);
   EXPECT_FLOAT_EQ(1.5f, slot.delayTime);
   EXPECT_FLOAT_EQ(0.25f, slot.shapeInstance->getThreadTimeScale(slot.spinThread));
   ghost->setImageState(0, 2);
   // Down would last 2 s from full speed. Spin-up was broken off with 1.5 s to go, so 2 - 1.5 =
   // 0.5 s is enough to come to rest from a quarter of the speed.
   EXPECT_FLOAT_EQ(0.5f, slot.delayTime);
}

TEST_F(ShapeImageTest, ScriptMethodsRefuseSlotsAbove31AndTakeLoadedAndSkin)
{
   ShapeBase* shape = make();
   const std::string id = shape->getIdString();
   // The last valid slot is 31. The second refusal has a valid slot but names a datablock that is
   // not an image.
   EXPECT_EQ("0", evalScript("return " + id + ".mountImage(GunImage, 32);"));
   EXPECT_EQ("0", evalScript("return " + id + ".mountImage(CarrierData, 1);"));
   EXPECT_EQ("-1", evalScript("return " + id + ".getImageSkinTag(32);"));
   // With no slot to ask, the methods still return usable values: straight ahead along y for the
   // vector and zeros for the point.
   EXPECT_EQ("0 1 0", evalScript("return " + id + ".getMuzzleVector(40);"));
   EXPECT_EQ("0 0 0", evalScript("return " + id + ".getMuzzlePoint(-1);"));
   // The fourth argument is the loaded state and the fifth, used below, the skin tag.
   EXPECT_EQ("1", evalScript("return " + id + ".mountImage(GunImage, 1, 0, false);"));
   EXPECT_EQ("0", evalScript("return " + id + ".getImageLoaded(1);"));
   const std::string tag = evalScript("$tag = addTaggedString(\"camo\"); return $tag;");
   // Checked before substr(1), which throws on an empty string. The tagged string carries one
   // prefix character that the numeric tag lacks.
   ASSERT_FALSE(tag.empty());
   EXPECT_EQ("1", evalScript("return " + id + ".mountImage(ChainImage, 2, 0, true, $tag);"));
   EXPECT_EQ(tag.substr(1), evalScript("return " + id + ".getImageSkinTag(2);"));
   EXPECT_EQ("1", evalScript("return " + id + ".getImageLoaded(2);"));
   // The muzzle: mount0 (0, 0, 1) x mount transform (0, 0.5, 0) x muzzle (0, 1, 0).
   EXPECT_EQ("0 1.5 1", evalScript("return " + id + ".getMuzzlePoint(2);"));
   EXPECT_EQ("0 1 0", evalScript("return " + id + ".getMuzzleVector(2);"));
   // The second call finds the slot already empty and says so by returning 0.
   EXPECT_EQ("1", evalScript("return " + id + ".unmountImage(2);"));
   EXPECT_EQ("0", evalScript("return " + id + ".unmountImage(2);"));
}

// --- the image section of the update ------------------------------------------------------------

TEST_F(ShapeImageTest, AGhostThatSeesANewFireCountEntersTheFireState)
{
   ShapeBase* host = make();
   host->mountImage(image("GunImage"), 0, -1, true, 0);
   // Used on both sides of the exchange, to pack for the host and to unpack for the ghost, so no
   // second connection or network is needed.
   NetConnection connection;
   connection.allocateReceivingTable();
   // One update from host to ghost through a buffer: the mask picks the sections that are packed,
   // and the packet error is checked afterwards so that a misread stream fails here and not in a
   // later comparison.
   auto send = [&](ShapeBase* ghost, U32 mask)
   {
      U8 bytes[512] = {};
      BitStream out(bytes, sizeof(bytes));
      host->packUpdate(&connection, mask, &out);
      BitStream in(bytes, sizeof(bytes));
      ghost->unpackUpdate(&connection, &in);
      EXPECT_STREQ("", NetConnection::getPacketError());
   };
   auto* ghost = new ImageGhost;
   // The first update has every mask bit set and is read before the ghost is registered, so the
   // ghost gets its datablock from the stream. That is why make() is not used.
   send(ghost, 0xFFFFFFFF);
   ASSERT_TRUE(ghost->registerObject());
   made.push_back(ghost);
   ASSERT_EQ(image("GunImage"), ghost->getMountedImage(0));
   EXPECT_EQ("Ready", std::string(ghost->getImageState(0)));

   // The host fires and is back in Ready before the update goes.
   host->setImageTriggerState(0, true);
   host->setImageTriggerState(0, false);
   for (U32 t = 0; t < 4; ++t)
      host->simulateTick(nullptr);
   ASSERT_EQ("Ready", std::string(host->getImageState(0)));
   // By now the host is in Ready with a fire count of 1, while the ghost still holds 0. The
   // difference in the count is the only trace of the shot, and it makes the ghost enter Fire.
   send(ghost, ShapeBase::ImageMask);
   EXPECT_EQ(1u, ghost->getImageSlot(0).fireCount);
   EXPECT_EQ("Fire", std::string(ghost->getImageState(0)));
   // A ghost cannot fire on its own: only the count enters the fire state.
   ghost->setImageState(0, 0, true);
   // State 1 is the gun's fire state and this call does not force it, so the ghost stays where it
   // is. In the spin test the same call works because that state does not fire.
   ghost->setImageState(0, 1);
   EXPECT_EQ("Ready", std::string(ghost->getImageState(0)));
}

// --- images deleted while mounted -----------------------------------------------------------------

// A script may delete an image datablock while slots hold it or wait for it:
// the slots that hold it empty (and the host sends them again), a swap that
// waits for it is dropped, and nothing reads the deleted datablock later.
TEST_F(ShapeImageTest, AnImageDeletedWhileMountedEmptiesItsSlots)
{
   // The callbacks are declared once and stay harmless until a case sets one of the two flags.
   evalScript(R"(
function DoomedImage::vanish(%this, %obj, %slot) { $log = $log @ "V" @ %slot; if ($vanish) %this.delete(); }
function DoomedImage::onUnmount(%this, %obj, %slot) { $log = $log @ "U" @ %slot; if ($vanishIncoming) IncomingImage.delete(); }
)");
   // Evaluated again for each case, because a case deletes one of these datablocks. DoomedImage
   // enters Gone, and so runs its script, once 0.01 s have passed, which takes a tick.
   const char* images = R"(
datablock ShapeBaseImageData(DoomedImage) { shapeFile = "common/shapes/imageWeapon.dts"; mass = 1;
   stateName[0] = "Wait"; stateTimeoutValue[0] = 0.01; stateTransitionOnTimeout[0] = "Gone";
   stateName[1] = "Gone"; stateScript[1] = "vanish"; stateTransitionOnTimeout[1] = "Wait"; };
datablock ShapeBaseImageData(IncomingImage) { shapeFile = "common/shapes/imageWeapon.dts"; mass = 1;
   stateName[0] = "Idle"; };
$vanish = false; $vanishIncoming = false; $log = "";
)";
   struct Case
   {
      const char* what;
      // Mounts on the host (and the ghost) and has the image deleted.
      std::function<void(ShapeBase* host, ShapeBase* ghost)> act;
      const char* log;
      const char* slot0; // the image slot 0 holds afterwards ("" none)
   };
   const Case cases[] = {
      {"deleted between ticks",
       [](ShapeBase* host, ShapeBase* ghost)
       {
          // Two slots hold the same image, so emptying just the first one found would not be
          // enough.
          for (U32 slot : {0u, 5u})
             host->mountImage(image("DoomedImage"), slot, -1, true, 0);
          ghost->setImage(0, image("DoomedImage"), 0, true);
          // The mounts have already marked the object dirty. Clearing the mask first means that
          // the bit tested below can only come from the deletion.
          host->clearMaskBits(0xFFFFFFFF);
          evalScript("DoomedImage.delete();");
          EXPECT_TRUE(host->getDirtyMask() & ShapeBase::ImageMask);
       },
       "", ""},
      {"deleted by its own state script",
       [](ShapeBase* host, ShapeBase*)
       {
          host->mountImage(image("DoomedImage"), 0, -1, true, 0);
          // Armed after the mount. The script runs when a tick takes the image from Wait to Gone,
          // so the deletion happens in the middle of the state update.
          evalScript("$vanish = true;");
       },
       "V0", ""},
      {"deleted while a swap waits for it",
       [](ShapeBase* host, ShapeBase*)
       {
          const std::string id = host->getIdString();
          // Puts the chain in C, which forbids changes, so that the DoomedImage mounted next has
          // to wait as the pending image.
          evalScript(id + ".mountImage(ChainImage, 0); " + id + ".setImageTrigger(0, true);");
          evalScript(id + ".mountImage(DoomedImage, 0); $log = \"\";");
          ASSERT_EQ(image("DoomedImage"), host->getPendingImage(0));
          // Trigger up reaches a state that would allow the swap. With the pending image gone
          // nothing is unmounted, so the log stays empty and ChainImage keeps the slot.
          evalScript("DoomedImage.delete(); " + id + ".setImageTrigger(0, false);");
       },
       "", "ChainImage"},
      {"deleted by the unmount script of the image it replaces",
       [](ShapeBase* host, ShapeBase*)
       {
          host->mountImage(image("DoomedImage"), 0, -1, true, 0);
          // The deletion comes from the onUnmount of the old image, after the mount of the new one
          // has begun. The old image is already leaving, so the slot ends up empty.
          evalScript("$vanishIncoming = true;");
          host->mountImage(image("IncomingImage"), 0, -1, true, 0);
       },
       "U0", ""},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      evalScript(images);
      ShapeBase* host = make();
      ShapeBase* ghost = make(new ImageGhost);
      c.act(host, ghost);
      // Ticks on both sides, and frames on the ghost, run the code that would touch a deleted
      // datablock if a slot still held it.
      for (U32 t = 0; t < 3; ++t)
      {
         host->simulateTick(nullptr);
         ghost->simulateTick(nullptr);
         ghost->advanceFrame(0.032f);
      }
      EXPECT_EQ(c.log, log());
      // Guards the test itself: each case must really have deleted one of the two images.
      EXPECT_FALSE(Sim::findObject("DoomedImage") && Sim::findObject("IncomingImage"));
      const ShapeBaseImageData* held = host->getMountedImage(0);
      EXPECT_EQ(std::string(c.slot0), held ? held->getName() : "");
      for (U32 slot = 1; slot < ShapeBase::MaxMountedImages; ++slot)
         EXPECT_EQ(nullptr, host->getMountedImage(slot)) << slot;
      EXPECT_EQ(nullptr, host->getPendingImage(0));
      EXPECT_EQ(nullptr, ghost->getMountedImage(0));
      // ChainImage is the only image that can be left, hence 10 + 2.5. A deleted image must have
      // its mass taken off as well.
      EXPECT_FLOAT_EQ(held ? 12.5f : 10.0f, host->getMass());
      // Removes whichever image survived, so that the next pass can declare both again.
      evalScript("if (isObject(DoomedImage)) DoomedImage.delete(); if (isObject(IncomingImage)) IncomingImage.delete();");
   }
}

// --- scripts that delete or change what runs them ------------------------------------------------

// An image's scripts may delete the carrier or the image, or mount, swap or
// empty the slot, while the mount, trigger or unmount that ran them is under
// way: the step stops there, a carrier that survives keeps a whole slot, and
// nothing reads what the script deleted.
TEST_F(ShapeImageTest, ScriptsMayDeleteTheCarrierOrChangeTheSlotUnderTheStepThatRanThem)
{
   // The three callbacks go through one function, which logs and then acts if $actIn names the
   // callback that called it. $act is cleared before the action, so callbacks that the action
   // itself sets off, such as the onUnmount of a swap, do not act again.
   evalScript(R"(
function ScriptedImage::act(%this, %obj, %slot) { scriptedImageAct("S", %this, %obj, %slot); }
function ScriptedImage::onMount(%this, %obj, %slot) { scriptedImageAct("M", %this, %obj, %slot); }
function ScriptedImage::onUnmount(%this, %obj, %slot) { scriptedImageAct("U", %this, %obj, %slot); }
function OtherImage::onMount(%this, %obj, %slot) { $log = $log @ "m" @ %slot; }
function scriptedImageAct(%where, %this, %obj, %slot)
{
   $log = $log @ %where @ %slot;
   if (%where !$= $actIn)
      return;
   %do = $act;
   $act = "";
   if (%do $= "carrier")
      %obj.delete();
   else if (%do $= "image")
      %this.delete();
   else if (%do $= "swap")
      %obj.mountImage(OtherImage, %slot);
   else if (%do $= "unmount")
      %obj.unmountImage(%slot);
}
)");
   // Declared anew for each case, since a case may delete ScriptedImage. Both states run a script,
   // so entering the first state and entering Fire can each set off the action.
   const char* images = R"(
datablock ShapeBaseImageData(ScriptedImage) { shapeFile = "common/shapes/imageWeapon.dts"; mass = 2;
   stateName[0] = "Ready"; stateScript[0] = "act"; stateTransitionOnTriggerDown[0] = "Fire";
   stateName[1] = "Fire"; stateFire[1] = true; stateScript[1] = "act"; stateTransitionOnTriggerUp[1] = "Ready"; };
datablock ShapeBaseImageData(OtherImage) { shapeFile = "common/shapes/imageWeapon.dts"; mass = 1;
   stateName[0] = "Idle"; };
$actIn = ""; $act = "";
)";
   // The steps, on slot 2 of the carrier; all but the first mount the image
   // before the script is armed.
   const std::map<std::string, std::string> steps = {
      {"mount", ".mountImage(ScriptedImage, 2);"},
      {"trigger", ".setImageTrigger(2, true);"},
      {"unmount", ".unmountImage(2);"},
      {"replace", ".mountImage(OtherImage, 2);"},
   };
   struct Case
   {
      const char* what;
      const char* step;
      const char* actIn; // "S" a state script, "M" onMount, "U" onUnmount
      const char* act;
      const char* result; // of the step's script method
      const char* log;
      const char* image;  // what slot 2 holds after ("" none, null: the carrier is gone)
      const char* state;
   };
   // The logs show where a step stopped. A first state's script runs before onMount, so an
   // untroubled mount logs S2M2. When that script swaps the image, the log is S2U2m2: the inner
   // mount finishes, and the outer one no longer calls onMount for an image that has left the
   // slot. A mount returns 1 as long as the carrier lives, even if the slot is empty by then.
   const Case cases[] = {
      {"the first state deletes the carrier", "mount", "S", "carrier", "0", "S2", nullptr, nullptr},
      {"the first state deletes the image", "mount", "S", "image", "1", "S2", "", ""},
      {"the first state mounts another image", "mount", "S", "swap", "1", "S2U2m2", "OtherImage", "Idle"},
      {"the first state unmounts its image", "mount", "S", "unmount", "1", "S2U2", "", ""},
      {"onMount deletes the carrier", "mount", "M", "carrier", "0", "S2M2", nullptr, nullptr},
      {"the fire state deletes the carrier", "trigger", "S", "carrier", "0", "S2", nullptr, nullptr},
      {"the fire state deletes the image", "trigger", "S", "image", "0", "S2", "", ""},
      {"the fire state mounts another image", "trigger", "S", "swap", "0", "S2U2m2", "OtherImage", "Idle"},
      {"the fire state unmounts its image", "trigger", "S", "unmount", "0", "S2U2", "", ""},
      {"onUnmount deletes the carrier on unmounting", "unmount", "U", "carrier", "0", "U2", nullptr, nullptr},
      {"onUnmount deletes the carrier on a swap", "replace", "U", "carrier", "0", "U2", nullptr, nullptr},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      evalScript(images);
      // A weak pointer, so the test can see that the carrier was deleted instead of following a
      // stale address.
      SimObjectPtr<ShapeBase> carrier = make();
      // Copied into a string beforehand, as the carrier may be gone when the step has run.
      const std::string id = carrier->getIdString();
      // $actIn is still empty at this point, so the first state's script logs but does nothing.
      // The log is cleared and the action armed afterwards.
      if (std::string(c.step) != "mount")
         ASSERT_TRUE(carrier->mountImage(image("ScriptedImage"), 2, -1, true, 0));
      evalScript(std::string("$log = \"\"; $actIn = \"") + c.actIn + "\"; $act = \"" + c.act + "\";");
      EXPECT_EQ(c.result, evalScript("return " + id + steps.at(c.step)));
      EXPECT_EQ(c.log, log());
      // The action empties $act when it starts, so anything left in it means that the expected
      // callback was never reached.
      EXPECT_EQ("", evalScript("return $act;")) << "the script did not run";
      if (!c.image)
         EXPECT_TRUE(carrier.isNull());
      else
      {
         ASSERT_FALSE(carrier.isNull());
         const ShapeBaseImageData* held = carrier->getMountedImage(2);
         EXPECT_EQ(std::string(c.image), held ? held->getName() : "");
         EXPECT_EQ(std::string(c.state), carrier->getImageState(2));
         EXPECT_EQ(nullptr, carrier->getPendingImage(2));
         // The slot has to be consistent as a whole: in-use flag, slot lookup and mass must all
         // agree with the image found in it. For an empty slot the lookup is made with null and
         // gives -1.
         EXPECT_EQ(held != nullptr, carrier->isImageSlotInUse(2));
         EXPECT_EQ(held ? 2 : -1, carrier->getMountSlot(held));
         EXPECT_FLOAT_EQ(10.0f + (held ? held->mass : 0.0f), carrier->getMass());
         // A few ticks would bring out a leftover reference to something the script deleted.
         for (U32 t = 0; t < 3 && carrier; ++t)
            carrier->simulateTick(nullptr);
         EXPECT_FALSE(carrier.isNull());
      }
      // The carrier goes before the datablocks it may still have mounted.
      if (carrier)
         carrier->deleteObject();
      evalScript("if (isObject(ScriptedImage)) ScriptedImage.delete(); if (isObject(OtherImage)) OtherImage.delete();");
   }
}

// --- collision ------------------------------------------------------------------------------------

TEST_F(ShapeImageTest, HullsAreMadeOncePerCollisionDetailAndRaysFindTheNearerDetail)
{
   ShapeBase* shape = make();
   ASSERT_EQ(2, shape->getShapeData()->collisionDetails.size());
   BoxConvex mover;
   mover.mObject = shape;
   // Large enough to reach both collision details, so both hulls should be collected.
   const Box3F box(Point3F(-3, -3, -3), Point3F(3, 3, 3));
   shape->collectConvexes(box, &mover);
   U32 count = 0;
   // The working list is a ring whose head is no entry of its own, so the walk starts after the
   // head and ends on coming back to it.
   for (WorkingListEntry* e = mover.getWorkingList()->wLink.next; e != mover.getWorkingList(); e = e->wLink.next)
      ++count;
   EXPECT_EQ(2u, count);
   // Collecting again with the same box must find the hulls already in the list and add nothing.
   shape->collectConvexes(box, &mover);
   U32 again = 0;
   for (WorkingListEntry* e = mover.getWorkingList()->wLink.next; e != mover.getWorkingList(); e = e->wLink.next)
      ++again;
   EXPECT_EQ(2u, again);
   // A box over one detail only gets that one hull.
   BoxConvex other;
   other.mObject = shape;
   shape->collectConvexes(Box3F(Point3F(0.6f, -0.5f, -0.5f), Point3F(1.4f, 0.5f, 0.5f)), &other);
   // Asserted before the cast, because in an empty list the next link is the head, which has no
   // convex to look at.
   ASSERT_NE(other.getWorkingList()->wLink.next, other.getWorkingList());
   auto* hull = static_cast<ShapeBaseConvex*>(other.getWorkingList()->wLink.next->mConvex);
   EXPECT_EQ(1, hull->hullId);
   // The support points give the hull's extent along x, 0.5 to 1.5, and the box above lies within
   // that range.
   EXPECT_FLOAT_EQ(1.5f, hull->support(Point3F(1, 0, 0)).x);
   EXPECT_FLOAT_EQ(0.5f, hull->support(Point3F(-1, 0, 0)).x);

   RayInfo info;
   ASSERT_TRUE(shape->castRay(Point3F(-5, 0, 0), Point3F(5, 0, 0), &info));
   // The ray is 10 long, so t = 0.35 is 3.5 from its start, at x = -1.5. The reversed ray below
   // stops at x = 1.5, the outer face of the other detail, so the nearer hit wins whichever detail
   // comes first.
   EXPECT_NEAR(0.35f, info.t, 1e-5);
   EXPECT_FLOAT_EQ(-1.0f, info.normal.x);
   ASSERT_TRUE(shape->castRay(Point3F(5, 0, 0), Point3F(-5, 0, 0), &info));
   EXPECT_NEAR(0.35f, info.t, 1e-5);
   EXPECT_FLOAT_EQ(1.0f, info.normal.x);
   // The same ray moved 3 along y passes the shape by.
   EXPECT_FALSE(shape->castRay(Point3F(-5, 3, 0), Point3F(5, 3, 0), &info));

   ConcretePolyList polys;
   EXPECT_TRUE(shape->buildPolyList(&polys, box, SphereF()));
   // The count covers the polygons of both details, as the box reaches both.
   EXPECT_EQ(24, polys.mPolyList.size());
}

// --- materials and shadows -----------------------------------------------------------------------

TEST_F(ShapeImageTest, RetexturingCopiesAMaterialOnceAndKeepsEmptyStages)
{
   ShapeBase* ghost = make(new ImageGhost);
   // The instance needs a material list of its own before the test replaces an entry in it.
   ASSERT_TRUE(ghost->getShapeInstance()->ownMaterialList());
   TSMaterialList* list = ghost->getShapeInstance()->getMaterialList();
   auto* material = new Material;
   // The name matters: the copy's name is built from it, as checked below.
   ASSERT_TRUE(material->registerObject("bodySkin"));
   made.push_back(material);
   material->mBaseTexFilename[0] = StringTable::insert("plain");
   material->mBaseTexFilename[1] = StringTable::insert("keep");
   auto* inst = new MatInstance(material);
   list->setMaterialInst(inst, 0);
   ASSERT_EQ(inst, list->getMaterialInst(0));

   // One entry per texture stage. An empty string leaves the stage as it is, so stage 1 should
   // still read "keep" afterwards.
   Vector<const char*> textures;
   textures.push_back("red");
   textures.push_back("");
   ghost->retextureMaterial(textures, 0);
   Material* copy = inst->getMaterial();
   ASSERT_NE(material, copy);
   // The copy was made by the call and not by the test, so it is added here for TearDown() to
   // delete.
   made.push_back(copy);
   EXPECT_STREQ("_copy_bodySkin", copy->getName());
   EXPECT_STREQ("red", copy->mBaseTexFilename[0]);
   EXPECT_STREQ("keep", copy->mBaseTexFilename[1]);
   // The material that was copied must not change, since other objects may be drawn with it.
   EXPECT_STREQ("plain", material->mBaseTexFilename[0]);

   // Again, by index and by name: the copy is changed, not copied.
   textures[0] = "blue";
   ghost->retextureMaterial(textures, 0);
   ghost->retextureMaterialByName(textures, "body");
   EXPECT_EQ(copy, inst->getMaterial());
   EXPECT_STREQ("blue", copy->mBaseTexFilename[0]);
   // Comparing pointers would miss a second copy that was made but not used, so the root group is
   // searched for copies by name. Objects without a name are skipped, since their name may be
   // null.
   U32 copies = 0;
   for (SimObject* object : *Sim::getRootGroup())
      if (object->getName() && std::string(object->getName()).find("_copy_") != std::string::npos)
         ++copies;
   EXPECT_EQ(1u, copies);
   // A name no material has changes nothing.
   ghost->retextureMaterialByName(textures, "absent");
   EXPECT_EQ(copy, inst->getMaterial());
}

TEST_F(ShapeImageTest, ShadowDetailIsClampedAndOnlyARealChangeIsStored)
{
   // The script function sets both the static level and $pref::Shadows, and the test follows the
   // two together.
   evalScript("setShadowDetailLevel(0.25);");
   EXPECT_FLOAT_EQ(0.25f, ShapeBase::sShadowDetailLevel);
   EXPECT_EQ("0.25", evalScript("return $pref::Shadows;"));
   evalScript("setShadowDetailLevel(1.5);");
   EXPECT_FLOAT_EQ(1.0f, ShapeBase::sShadowDetailLevel);
   EXPECT_EQ("1", evalScript("return $pref::Shadows;"));
   // The marker shows whether the preference is written. The level is already 1, and 1.0004 is
   // clamped to 1, so neither call is a change and the marker survives.
   evalScript("$pref::Shadows = \"untouched\"; setShadowDetailLevel(1); setShadowDetailLevel(1.0004);");
   EXPECT_EQ("untouched", evalScript("return $pref::Shadows;"));
   evalScript("setShadowDetailLevel(-3);");
   EXPECT_FLOAT_EQ(0.0f, ShapeBase::sShadowDetailLevel);
   // The level is static and outlives the test, so it is not left at 0.
   evalScript("setShadowDetailLevel(1);");
}
} // namespace
