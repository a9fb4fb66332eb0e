// Mounted unit images: descriptions of the registry fixture mounted on host
// and client units through the unit and its script methods: emitters (a
// negative time gone at the first update), sub-images and their "_female"
// variants, rings named by sub-images, the texture swap and its dummy on
// unmount, placement on the unit's mount node, time-outs, slots outside
// 0..31 and descriptions that name themselves.
#include "../unitWorld.h"

#include "game/fx/cameraFXMgr.h"
#include "game/fx/particleEmitter.h"
#include "stormgild/gameserver/thaumarchsConnection.h"
#include "gfx/materials/matInstance.h"
#include "gfx/materials/material.h"
#include "shapes/tsMaterialList.h"
#include "shapes/tsShapeInstance.h"
#include "stormgild/unit/body/unitImage.h"
#include "stormgild/unit/body/unitResources.h"
#include "stormgild/unit/body/unitRing.h"
#include "stormgild/utility/unitCustomizeData.h"

namespace
{

using Thaumarchs::UnitImage;

// Mounts named descriptions on probe units, then reads the result back from the slot's UnitImage
// record, the unit's slot mask and its ring map. The descriptions come from one shared registry
// and are compared by address, so a test that alters one must put it back. Time moves only when a
// test calls updateMountedEffects or advanceFrame, which lets the state right after a mount be
// checked before anything expires. Objects that may vanish are watched through SimObjectPtr, which
// turns null once its object is deleted.
class UnitImageTest : public UnitWorld
{
protected:
   static UnitImageData* image(const char* name) { return UnitResources::getInstance().findImage(name); }
   // Live emitters of a record.
   static std::vector<ParticleEmitter*> emitters(const UnitImage& record)
   {
      // Entries without a live emitter are left out, so this list can be shorter than
      // record.emitters. The pointers are plain ones and are valid only while the emitters exist.
      std::vector<ParticleEmitter*> live;
      for (const auto& entry : record.emitters)
         if (entry->emitter)
            live.push_back(entry->emitter);
      return live;
   }
   // The tests use 0 for a male unit and 1 for a female one. A unit that is given no such data is
   // a third case.
   static std::shared_ptr<Thaumarchs::UnitCustomizeData> gender(U32 value)
   {
      auto data = std::make_shared<Thaumarchs::UnitCustomizeData>();
      data->baseValue = value;
      return data;
   }
};

TEST_F(UnitImageTest, AClientMountBuildsEmittersSubImagesAndRingsAndRemountingChangesNothing)
{
   UnitProbe* unit = makeUnit(Point3F(0, 0, 0), true);
   // The -1 leaves the node to the description: Glow's mount point is 2, and that is what the
   // record reports below.
   ASSERT_TRUE(unit->mountUnitImage(image("Glow"), 3, -1, true));
   EXPECT_EQ(1u << 3, unit->getMountedSlotMask());
   UnitImage* record = unit->getUnitImage(3);
   ASSERT_EQ(image("Glow"), record->data);
   EXPECT_EQ(2, record->mountNode);
   ASSERT_TRUE(record->shapeInstance);
   ASSERT_TRUE(record->thread);
   // Sequence 0 is the one the registry resolved for Glow's animation.
   EXPECT_EQ(0u, record->shapeInstance->getSequence(record->thread));
   const std::vector<ParticleEmitter*> made = emitters(*record);
   ASSERT_EQ(2u, made.size());
   EXPECT_EQ(Sim::findObject("GlowEmitter"), made[0]->getDataBlock());
   // Glow's emitters carry the times 2.5 and -1 in that order, so -1 is what remains, not 2.5 and
   // not the description's life time of 1500.
   EXPECT_EQ(-1, record->remainingTime); // the last emitter's time decides
   // Glow names "Spark", "SelectRing" and "Nothing". Only the first is an image and gets a nested
   // record; the second goes to the unit's ring map, and the third matches neither and is passed
   // over.
   ASSERT_EQ(1u, record->subImages.size());
   EXPECT_EQ(image("Spark"), record->subImages[0]->data);
   ASSERT_TRUE(unit->getRing("SelectRing"));
   EXPECT_EQ(32, unit->getRing("SelectRing")->getPoints());

   EXPECT_TRUE(unit->mountUnitImage(image("Glow"), 3, -1, true));
   // The vectors hold addresses, so equality proves that the emitters were kept and not rebuilt.
   EXPECT_EQ(made, emitters(*record));

   // The negative-time emitter goes at the first update and emits nothing.
   SimObjectPtr<ParticleEmitter> puff = made[1];
   unit->updateMountedEffects(0.032f);
   // A step of 0.032 leaves the emitter with time 2.5 in place and drops only the one with -1.
   ASSERT_EQ(1u, record->emitters.size());
   EXPECT_EQ(made[0], record->emitters[0]->emitter);
   // Leaving the record does not delete the emitter at once. It stays as an object marked to go
   // when it has no particles, so the watcher must still be set here.
   ASSERT_TRUE(puff);
   EXPECT_TRUE(puff->isDeleteWhenEmpty());
   EXPECT_EQ(0, puff->getLiveCount());

   EXPECT_TRUE(unit->unmountUnitImage(3));
   EXPECT_EQ(0u, unit->getMountedSlotMask());
   // The record belongs to the slot and outlives the mount, so the pointer taken earlier can still
   // be read; a null data pointer marks the slot as empty.
   EXPECT_EQ(nullptr, record->data);
   EXPECT_TRUE(record->subImages.empty());
   EXPECT_EQ(nullptr, unit->getRing("SelectRing"));
   EXPECT_FALSE(unit->unmountUnitImage(3));
}

TEST_F(UnitImageTest, AFemaleUnitTakesTheFemaleSubImageAndOffset)
{
   UnitProbe* male = makeUnit(Point3F(10, 0, 0), true, "BodyUnitData");
   UnitProbe* female = makeUnit(Point3F(10, 0, 0), true, "BodyUnitData");
   // This unit never receives customize data and must behave like the male one, without the female
   // offset.
   UnitProbe* plain = makeUnit(Point3F(10, 0, 0), true, "BodyUnitData");
   male->setSharedUnitInfo(gender(0));
   female->setSharedUnitInfo(gender(1));
   struct Case
   {
      UnitProbe* unit;
      const char* sub;
      F32 z;
   };
   // Mount node 2 at 1.5, the image's "mountPoint" 0.5 up, offset (1, 0, 0).
   for (const Case& c : {Case{male, "Spark", 1.0f}, Case{female, "Spark_female", 1.25f}, Case{plain, "Spark", 1.0f}})
   {
      ASSERT_TRUE(c.unit->mountUnitImage(image("Glow"), 0, -1, true));
      const UnitImage* record = c.unit->getUnitImage(0);
      ASSERT_EQ(1u, record->subImages.size());
      EXPECT_EQ(image(c.sub), record->subImages[0]->data) << c.sub;
      MatrixF at;
      c.unit->getUnitImageRenderTransform(*record, &at);
      EXPECT_NEAR(11.0f, at.getPosition().x, 1e-4f);
      // Height is 1.5 - 0.5 = 1.0, and the female offset of 0.25 makes it 1.25. The x value is 10
      // + 1 = 11 in all three cases.
      EXPECT_NEAR(c.z, at.getPosition().z, 1e-4f) << c.sub;
   }
   // Without data: the unit's own transform.
   MatrixF empty;
   // Slot 5 was never mounted, yet a slot inside the range still has a record that can be passed
   // on.
   plain->getUnitImageRenderTransform(*plain->getUnitImage(5), &empty);
   EXPECT_EQ(plain->getRenderTransform().getPosition(), empty.getPosition());
}

TEST_F(UnitImageTest, TheTextureSwapAndItsDummyOnUnmount)
{
   UnitProbe* unit = makeUnit(Point3F(0, 0, 0), true, "BodyUnitData");
   TSMaterialList* list = unit->getShapeInstance()->getMaterialList();
   ASSERT_TRUE(list);
   auto* material = new Material;
   // Glow's texture slot is "body", which this material's name contains.
   ASSERT_TRUE(material->registerObject("soldier_body_skin"));
   keep(material);
   auto* inst = new MatInstance(material);
   // The instance must be in the unit's own material list before the mount, because the swap is
   // looked for there.
   list->setMaterialInst(inst, 0);

   ASSERT_TRUE(unit->mountUnitImage(image("Glow"), 1, -1, true));
   Material* copy = inst->getMaterial();
   // The instance now points at a different material, so the registered one, which other shapes
   // may share, keeps its textures.
   ASSERT_NE(material, copy);
   keep(copy);
   // Both names grow from the description's "armour/plate": stage 1 takes the "_mask" picture and
   // stage 2 the plain one.
   EXPECT_STREQ("armour/plate_mask.dds", copy->mBaseTexFilename[1]);
   EXPECT_STREQ("armour/plate.dds", copy->mBaseTexFilename[2]);

   // Another description over the slot first clears the old content.
   ASSERT_TRUE(unit->mountUnitImage(image("Plain"), 1, -1, true));
   // Read through the pointer saved before the second mount: the dummy is written into that same
   // copy.
   EXPECT_STREQ("vexa/data/DummyTexture.png", copy->mBaseTexFilename[1]);
   EXPECT_STREQ("vexa/data/DummyTexture.png", copy->mBaseTexFilename[2]);
   EXPECT_EQ(image("Plain"), unit->getUnitImage(1)->data);
   EXPECT_EQ(nullptr, unit->getRing("SelectRing"));
}

TEST_F(UnitImageTest, TheHostOnlyRecordsAndSlotsOutsideTheRangeAreRefused)
{
   UnitProbe* host = makeUnit(Point3F(0, 0, 0), false);
   // 31 is the highest slot and takes the top bit of the mask, which is why the shifts here start
   // from an unsigned 1.
   ASSERT_TRUE(host->mountUnitImage(image("Glow"), 31, -1, true));
   const UnitImage* record = host->getUnitImage(31);
   EXPECT_EQ(image("Glow"), record->data);
   EXPECT_TRUE(record->emitters.empty());
   EXPECT_TRUE(record->subImages.empty());
   EXPECT_FALSE(record->shapeInstance);
   EXPECT_EQ(0u, host->getRingCount());
   EXPECT_EQ(1u << 31, host->getMountedSlotMask());

   for (S32 slot : {32, -1, 1000})
   {
      EXPECT_FALSE(host->mountUnitImage(image("Plain"), slot, -1, true)) << slot;
      EXPECT_FALSE(host->unmountUnitImage(slot)) << slot;
   }
   const std::string id = host->getIdString();
   struct Case
   {
      const char* script;
      const char* result;
   };
   // The rows run in order on one unit. 4294967298 is 2^32 + 2, so a slot number cut to 32 bits
   // would become slot 2, already holding Plain, and wrongly give "1". Slot 2 is then unmounted
   // once with success and once without.
   const Case cases[] = {
      {".mountUnitImage(Plain, 2);", "1"},       {".mountUnitImage(Plain, 32);", "0"},
      {".mountUnitImage(Plain, -1);", "0"},      {".mountUnitImage(Plain, \"4294967298\");", "0"},
      {".mountUnitImage(NoSuchImage, 4);", "0"}, {".unmountUnitImage(32);", "0"},
      {".unmountUnitImage(-1);", "0"},           {".unmountUnitImage(2);", "1"},
      {".unmountUnitImage(2);", "0"},
   };
   for (const Case& c : cases)
      EXPECT_EQ(c.result, eval("return " + id + c.script)) << c.script;
   EXPECT_EQ(1u << 31, host->getMountedSlotMask());
}

TEST_F(UnitImageTest, ATimedImageIsUnmountedWhenItsTimeRunsOut)
{
   UnitProbe* unit = makeUnit(Point3F(0, 0, 0), true);
   // The shape of this description cannot be loaded, but the mount still succeeds and its time
   // still counts.
   ASSERT_TRUE(unit->mountUnitImage(image("Unloadable"), 6, -1, true));
   EXPECT_EQ(1, unit->getUnitImage(6)->remainingTime);
   ASSERT_TRUE(unit->mountUnitImage(image("Plain"), 7, -1, true));
   EXPECT_EQ(0, unit->getUnitImage(7)->remainingTime);
   // One frame is enough to use up a remaining time of 1.
   unit->advanceFrame(0.016f);
   EXPECT_EQ(nullptr, unit->getUnitImage(6)->data);
   // An emptied slot goes back to -1. Glow has the same value while mounted, so test the data
   // pointer, not the time, to see whether a slot is in use.
   EXPECT_EQ(-1, unit->getUnitImage(6)->remainingTime);
   EXPECT_EQ(image("Plain"), unit->getUnitImage(7)->data); // 0 never runs out
   EXPECT_EQ(1u << 7, unit->getMountedSlotMask());
}

TEST_F(UnitImageTest, ADescriptionNamingItselfNestsOnlySoDeepAndWarnsOnce)
{
   UnitProbe* unit = makeUnit(Point3F(0, 0, 0), true);
   // Capturing starts before both mounts, so the single warning counted below covers the two of
   // them together.
   ConsoleCapture capture;
   ASSERT_TRUE(unit->mountUnitImage(image("Loop"), 0, -1, true));
   ASSERT_TRUE(unit->mountUnitImage(image("Loop"), 1, -1, true));
   U32 depth = 0;
   for (const UnitImage* record = unit->getUnitImage(0); !record->subImages.empty();
        record = record->subImages[0].get())
      ++depth;
   // Seven nested records under the slot's own make eight levels in all.
   EXPECT_EQ(7u, depth);
   EXPECT_EQ(1u, capture.warnings().size());
   // The update and the unmount must both get through the whole nested chain.
   unit->updateMountedEffects(0.032f);
   EXPECT_TRUE(unit->unmountUnitImage(0));
}

TEST_F(UnitImageTest, RemovingTheUnitClearsEverySlotAndRing)
{
   UnitProbe* unit = makeUnit(Point3F(0, 0, 0), true);
   ASSERT_TRUE(unit->mountUnitImage(image("Glow"), 0, -1, true));
   // Watched rather than held, because deleting the unit must take both objects with it. The
   // record itself goes with the unit and cannot be asked afterwards.
   SimObjectPtr<ParticleEmitter> glow = emitters(*unit->getUnitImage(0))[0];
   SimObjectPtr<Thaumarchs::UnitRing> ring = unit->getRing("SelectRing");
   ASSERT_TRUE(glow);
   ASSERT_TRUE(ring);
   unit->deleteObject();
   EXPECT_FALSE(glow);
   EXPECT_FALSE(ring);
}

TEST_F(UnitImageTest, AShakingDescriptionShakesANearbyCameraOnce)
{
   // The client's connection to the server, controlling a unit 3 away.
   auto* link = keep(new ThaumarchsConnection);
   ASSERT_TRUE(link->registerObject());
   link->onConnectionEstablished(true);
   // The shake depends on the controlled unit of this connection, so the test is pointless unless
   // the link is the one to the server.
   ASSERT_EQ(link, GameConnection::getConnectionToServer());
   UnitProbe* viewer = makeUnit(Point3F(3, 0, 0), true);
   link->setControlObject(viewer);
   UnitImageData* plain = image("Plain");
   // This changes the registry's shared description, so the flag is reset at the end for the tests
   // that follow.
   plain->shake = true;
   gCameraFXList.clear();

   UnitProbe* near = makeUnit(Point3F(0, 0, 0), true);
   // The viewer stands at (3, 0, 0), so this unit is about 20.2 away from it, against 3 for the
   // near one.
   UnitProbe* far = makeUnit(Point3F(0, 20, 0), true);
   ASSERT_TRUE(near->mountUnitImage(plain, 0, -1, true));
   ASSERT_EQ(1u, gCameraFXList.size());
   const auto* shake = dynamic_cast<const CameraShake*>(gCameraFXList.last());
   ASSERT_TRUE(shake);
   // f = 1 / (1 + 10 x 3 / 10)^2 = 1 / 16 of the amplitude (1, 1, 1).
   EXPECT_FLOAT_EQ(1.0f / 16.0f, shake->startAmplitude.x);
   EXPECT_FLOAT_EQ(1.5f, shake->duration);
   EXPECT_TRUE(near->mountUnitImage(plain, 0, -1, true)); // the same: no new shake
   ASSERT_TRUE(far->mountUnitImage(plain, 0, -1, true));  // beyond the radius
   EXPECT_EQ(1u, gCameraFXList.size());

   plain->shake = false;
   gCameraFXList.clear();
   // Lets go of the viewer, so the connection no longer refers to that unit.
   link->setControlObject(nullptr);
}

} // namespace
