// The shape replicator: host and client copies from one seed over a local
// connection, Interactions off leaving the host without copies,
// HideReplications destroying the client's, the refused configurations
// (all alloweds off, no retries, a missing shape), and the update against
// the golden bits of tests/fixtures/game/fx/makeReplicatorBits.py.
#include "game/fx/fxShapeReplicator.h"
#include "editor/editorFlag.h"
#include "replicatorTestSupport.h"

namespace
{
class GhostShapeReplicator : public fxShapeReplicator
{
public:
   // Setting the flag here lets a replicator on the stack read an update as a client's copy, with
   // no connection and no registration.
   GhostShapeReplicator() { mNetFlags |= IsGhost; }
};

class ShapeReplicatorTest : public ReplicatorTest
{
protected:
   // The given fields come after the position and ShapeFile set here, so a test can override
   // either: the later assignment wins. The name Rocks is what the scripts and the expected
   // warnings refer to.
   fxShapeReplicator* replicator(const std::string& fields)
   {
      return make<fxShapeReplicator>("new fxShapeReplicator(Rocks) { position = \"10 20 0\";"
                                     " ShapeFile = \"common/fx/rock.dts\"; " +
                                     fields + " }");
   }
   static void startClients()
   {
      ConsoleCapture capture;
      fxEval("StartClientReplication();");
      // The list must not be empty before back() is called. A failed ASSERT returns from this
      // helper only, and the calling test goes on.
      ASSERT_FALSE(capture.all().empty());
      EXPECT_EQ("Client Replication Startup has Happened!", capture.all().back().second);
   }
};

TEST_F(ShapeReplicatorTest, HostAndClientPlaceTheSameCopiesFromOneSeed)
{
   connect();
   fxShapeReplicator* served =
       replicator("Seed = 41; ShapeCount = 9; ShapeRotateMax = \"10 20 360\";"
                  " ShapeScaleMin = \"0.5 0.5 0.5\"; ShapeScaleMax = \"2 2 3\"; OffsetZ = 50;");
   ASSERT_NE(nullptr, served);
   ASSERT_EQ(9u, served->getCopies().size()) << "with Interactions the host places at once";
   fxShapeReplicator* ghost = ghostOf(served);
   ASSERT_NE(nullptr, ghost);
   EXPECT_TRUE(ghost->getCopies().empty()) << "a client waits for the scripts";
   startClients();
   ASSERT_EQ(9u, ghost->getCopies().size());
   // The copies are compared by index, so both sides must make their random draws in the same
   // order, not just from the same seed.
   for (U32 i = 0; i < 9; ++i)
   {
      TSStatic* hostCopy = served->getCopies()[i];
      TSStatic* clientCopy = ghost->getCopies()[i];
      EXPECT_EQ(transformText(hostCopy), transformText(clientCopy)) << i;
      EXPECT_STREQ("fxShapeReplicatedStatic", clientCopy->getClassName());
      EXPECT_TRUE(clientCopy->isGhost());
      EXPECT_FALSE(hostCopy->isScopeable()) << "host copies are never sent";
      EXPECT_TRUE(hostCopy->isLocked());
      // OffsetZ counts in hundredths: 50 lifts the copy by 0.5 above ground at height 5.
      EXPECT_NEAR(5.5f, hostCopy->getPosition().z, 0.001f) << "on the ground, raised by 0.5";
      // The replicator stands at x 10 and y 20, which are subtracted to get the distance from its
      // centre. The limit leaves 0.01 for rounding on top of a radius of 100.
      const F32 dx = hostCopy->getPosition().x - 10, dy = hostCopy->getPosition().y - 20;
      EXPECT_LE(std::sqrt(dx * dx + dy * dy), 100.01f) << "inside the outer radius";
   }
   // Without this check the comparisons above would also pass if every copy stood in the same
   // place.
   EXPECT_NE(transformText(served->getCopies()[0]), transformText(served->getCopies()[1]));

   // A host edit re-creates the copies on both sides, still the same.
   fxEval("Rocks.Seed = 42;");
   served->afterFieldEdit();
   // The ghost was started before, so the arriving update is enough to make it place its copies
   // again; the scripts need not start it a second time.
   exchange();
   ASSERT_EQ(9u, ghost->getCopies().size());
   EXPECT_EQ(transformText(served->getCopies()[4]), transformText(ghost->getCopies()[4]));

   // A copy a script deletes is let go; the next replication makes all anew.
   fxEval("$copy = " + std::string(ghost->getCopies()[2]->getIdString()) + "; $copy.delete();");
   // The deleted copy leaves a null entry and the list keeps its length. Code that walks the
   // copies has to expect such gaps.
   EXPECT_FALSE(ghost->getCopies()[2]);
   startClients();
   ASSERT_EQ(9u, ghost->getCopies().size());
   EXPECT_TRUE(ghost->getCopies()[2]);
}

TEST_F(ShapeReplicatorTest, InteractionsOffLeavesTheHostWithoutCopies)
{
   connect();
   fxShapeReplicator* served = replicator("Interactions = 0; ShapeCount = 4;");
   ASSERT_NE(nullptr, served);
   EXPECT_TRUE(served->getCopies().empty());
   fxShapeReplicator* ghost = ghostOf(served);
   ASSERT_NE(nullptr, ghost);
   startClients();
   EXPECT_EQ(4u, ghost->getCopies().size());
   // The start function runs in the same process as the host's replicator, so the host is checked
   // again: the call must not make it place copies.
   EXPECT_TRUE(served->getCopies().empty());
}

TEST_F(ShapeReplicatorTest, HideReplicationsDestroysTheCopies)
{
   connect();
   fxShapeReplicator* served = replicator("ShapeCount = 3;");
   fxShapeReplicator* ghost = ghostOf(served);
   ASSERT_NE(nullptr, ghost);
   startClients();
   ASSERT_EQ(3u, ghost->getCopies().size());
   // Held as a SimObjectPtr, the first copy shows whether it was really deleted. An emptied list
   // alone would not prove that.
   SimObjectPtr<TSStatic> firstCopy(ghost->getCopies()[0]);

   fxEval("Rocks.HideReplications = 1;");
   served->afterFieldEdit();
   // The host drops its copies during the edit itself; the client's stay until the update has been
   // exchanged.
   EXPECT_TRUE(served->getCopies().empty());
   exchange();
   EXPECT_TRUE(ghost->getCopies().empty());
   EXPECT_FALSE(firstCopy) << "the copies are deleted";
   // Hiding outranks starting: another start from the scripts brings no copies back.
   startClients();
   EXPECT_TRUE(ghost->getCopies().empty());
}

TEST_F(ShapeReplicatorTest, RefusedConfigurations)
{
   // A null warning means the case must pass in silence, as hiding the copies and leaving out the
   // shape file do.
   struct Case
   {
      const char* fields;
      size_t copies;
      const char* warning;
   } cases[] = {
       {"AllowOnTerrain = 0; AllowOnInteriors = 0; AllowOnStatics = 0; AllowOnWater = 0;", 0,
        "[Rocks] - Could not place object, All alloweds are off!"},
       {"ShapeRetries = 0; ShapeCount = 2;", 2,
        "[Rocks] - ShapeRetries 0 gives no attempt; each copy gets 1."},
       {"ShapeFile = \"common/fx/none.dts\";", 0,
        "[Rocks] - Could not load shape file 'common/fx/none.dts'!"},
       {"AllowOnTerrain = 0; ShapeCount = 1; ShapeRetries = 3;", 0,
        "[Rocks] - Could not find satisfactory position for shape 'common/fx/rock.dts' on Server!"},
       {"ShapeCount = 10001;", 0, "[Rocks] - Refused to place 10001 copies: at most 10000 are placed."},
       {"HideReplications = 1;", 0, nullptr},
       {"ShapeFile = \"\";", 0, nullptr},
   };
   // No connection is made, so these are the host's own checks. Zero retries is the one case still
   // placed, with one attempt for each copy. A count of 10001 is refused as a whole, not cut down
   // to 10000.
   for (const Case& c : cases)
   {
      ConsoleCapture capture;
      fxShapeReplicator* object = replicator(c.fields);
      ASSERT_NE(nullptr, object) << c.fields;
      EXPECT_EQ(c.copies, object->getCopies().size()) << c.fields;
      std::vector<std::string> warnings = capture.warnings();
      if (c.warning)
      {
         ASSERT_FALSE(warnings.empty()) << c.fields;
         // Only the first warning is compared, so a case may log more after it.
         EXPECT_EQ(c.warning, warnings.front()) << c.fields;
      }
      else
         EXPECT_TRUE(warnings.empty()) << c.fields;
      // The replicator is removed before the next case creates another one named Rocks.
      object->deleteObject();
   }
   fxShapeReplicator* clamped = replicator("ShapeRetries = -3;");
   // The correction is written back to the field, so -3 reads as 1 afterwards.
   EXPECT_EQ(1, clamped->mFields.shapeRetries);
}

TEST_F(ShapeReplicatorTest, AlignedCopiesDrawNoRotation)
{
   // Aligned to flat ground the copies stand upright, and their scales come
   // from the draws that would otherwise have turned them.
   fxShapeReplicator* aligned = replicator("AlignToTerrain = 1; ShapeCount = 3;"
                                           " TerrainAlignment = \"0 0 0\";"
                                           " ShapeScaleMin = \"1 1 1\"; ShapeScaleMax = \"3 3 3\";");
   ASSERT_EQ(3u, aligned->getCopies().size());
   MRandomLCG random;
   // This is the seed a replicator has when none is set, so the generator repeats the draws made
   // for the copies.
   random.setSeed(1376312589);
   for (int i = 0; i < 3; ++i) // one attempt each: radius x, radius y, angle
      random.nextUnit();
   // The fourth draw after the seed is the z scale of the first copy, spread over the range 1 to
   // 3. If rotation were still drawn for aligned copies, other numbers would stand between and the
   // scale would differ.
   const F32 z = 1 + 2 * random.nextUnit();
   EXPECT_FLOAT_EQ(z, aligned->getCopies()[0]->getScale().z);
   // Column 2 of the transform is the copy's up axis.
   EXPECT_EQ(Point3F(0, 0, 1), aligned->getCopies()[0]->getTransform().getColumn(2));
}

TEST_F(ShapeReplicatorTest, UpdateTravelsAsTheGolden)
{
   const std::vector<U8> golden = fxFixture("fxShapeUpdate.bin");
   ASSERT_EQ(133u, golden.size());
   // With Interactions off the host places nothing, so the shape named ZQ need not exist. The
   // position given here replaces the helper's.
   fxShapeReplicator* served = replicator(
       "position = \"-5 7 2\"; Seed = 99; ShapeCount = 6; ShapeRetries = 40; ShapeFile = \"ZQ\";"
       " InnerRadiusX = 1; InnerRadiusY = 2; OuterRadiusX = 50; OuterRadiusY = 60;"
       " ShapeScaleMin = \"0.5 0.5 0.5\"; ShapeScaleMax = \"2 2 3\"; ShapeRotateMax = \"10 20 360\";"
       " OffsetZ = -150; AllowOnStatics = 0; AllowWaterSurface = 1; AllowedTerrainSlope = 30;"
       " AlignToTerrain = 1; TerrainAlignment = \"1 0.5 2\"; Interactions = 0;"
       " PlacementColour = \"1 0.5 0 1\";");
   ASSERT_NE(nullptr, served);
   U8 out[512] = {};
   BitStream write(out, sizeof(out));
   // No connection is passed, so packing the configuration must not depend on one.
   served->packUpdate(nullptr, fxShapeReplicator::configMask, &write);
   EXPECT_EQ(golden, fxWritten(write, out));

   std::vector<U8> in(golden);
   BitStream read(in.data(), S32(in.size()));
   GhostShapeReplicator ghost;
   ghost.unpackUpdate(nullptr, &read);
   ASSERT_FALSE(read.hasError());
   EXPECT_EQ(Point3F(-5, 7, 2), ghost.getTransform().getPosition());
   EXPECT_STREQ("ZQ", ghost.mFields.shapeFile);
   EXPECT_EQ(-150, ghost.mFields.offsetZ);
   EXPECT_EQ(30, ghost.mFields.allowedTerrainSlope);
   EXPECT_EQ(60, ghost.mFields.outerRadiusY);
   EXPECT_FALSE(ghost.mFields.allowOnStatics);
   EXPECT_TRUE(ghost.mFields.allowWaterSurface);
   EXPECT_FALSE(ghost.mFields.interactions);
   EXPECT_EQ(Point3F(1, 0.5f, 2), ghost.mFields.terrainAlignment);
   EXPECT_EQ(Point3F(10, 20, 360), ghost.mFields.shapeRotateMax);
   // A colour channel travels as one byte, so the half comes back as 128 of 255, not as exactly
   // 0.5.
   EXPECT_FLOAT_EQ(128 / 255.0f, ghost.mFields.placementColour.green);
   EXPECT_TRUE(ghost.getCopies().empty()) << "not started: no copies";

   // Cut short it is a stream error and the ghost keeps what it had.
   BitStream cut(in.data(), 60);
   GhostShapeReplicator partial;
   partial.unpackUpdate(nullptr, &cut);
   EXPECT_TRUE(cut.hasError());
   // The cut leaves 60 of the 133 bytes. The seed is still the default and not the 99 of the
   // stream, so the fields read must not be taken over until the whole update has proved readable.
   EXPECT_EQ(1376312589, partial.mFields.seed);
}
} // namespace

namespace
{
TEST_F(ShapeReplicatorTest, AClientAddedInTheEditorCountsAsStarted)
{
   connect();
   // The ghost must be added while the editing flag is set, since that is when it decides whether
   // it counts as started.
   setEditingMission(true);
   fxShapeReplicator* served = replicator("ShapeCount = 2;");
   fxShapeReplicator* ghost = ghostOf(served);
   // The flag is cleared before the next ASSERT, which could otherwise leave the test early with
   // the mode still on for later tests.
   setEditingMission(false);
   ASSERT_NE(nullptr, ghost);
   EXPECT_TRUE(ghost->isClientReplicationStarted());
   EXPECT_TRUE(ghost->getCopies().empty()) << "started, but nothing placed until an update";
   fxEval("Rocks.Seed = 3;");
   served->afterFieldEdit();
   exchange();
   // StartClientReplication was never called here; the changed seed alone makes the ghost place
   // both copies.
   EXPECT_EQ(2u, ghost->getCopies().size()) << "an update places the copies";
}
} // namespace
