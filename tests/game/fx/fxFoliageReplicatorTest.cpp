// The foliage replicator: the quad tree's levels and nodes for culling
// resolutions (and the two refusals), the refused configurations, one
// layout from one seed on every client, a billboard in two leaves written
// once, the fade texture and its clamped bounds, the culler's walk, and the
// update against the golden bits of tests/fixtures/game/fx/makeReplicatorBits.py.
#include "game/fx/fxFoliageReplicator.h"
#include "editor/editorFlag.h"
#include "replicatorTestSupport.h"

#include <cmath>

namespace
{
// A client's replicator made without a connection.
class GhostFoliage : public fxFoliageReplicator
{
public:
   // Client behaviour is chosen by this flag alone: replicateClient() places billboards here,
   // while the host object in OneSeedGivesEveryClientOneLayout keeps a placed count of 0.
   GhostFoliage() { mNetFlags |= IsGhost; }
};

// Most tests build a client replicator with ghost(), call replicateClient() themselves and then
// inspect the tree and buffers. Registration alone places nothing, so a test can look at the
// clamped fields or the fade texture before any placement.
class FoliageTest : public ReplicatorTest
{
protected:
   // A registered client replicator at (10, 20, 0) with "grass.png" and the
   // given changes.
   template <class Change> fxFoliageReplicator* ghost(Change change)
   {
      // The transform and fields must be set before registerObject(), because registration is
      // where out-of-range fields are clamped. The change runs after the default file name is set,
      // so a test can replace that name too.
      auto* object = new GhostFoliage;
      object->setTransform(MatrixF(EulerF(0, 0, 0), Point3F(10, 20, 0)));
      object->mFields.foliageFile = StringTable::insert("grass.png");
      change(object->mFields);
      EXPECT_TRUE(object->registerObject());
      keep(object);
      return object;
   }
   fxFoliageReplicator* ghost()
   {
      return ghost([](fxFoliageReplicator::Fields&) {});
   }
   // Renders the position, corner and u of the vertices as text so two layouts compare as one
   // string. std::to_string keeps six decimals, so smaller differences do not show, and sway and
   // the v coordinate are left out of the comparison.
   static std::string vertexText(const fxFoliageReplicator* object)
   {
      std::string text;
      for (const fxFoliageVertex& v : object->getVertices())
         text += std::to_string(v.point.x) + "," + std::to_string(v.point.y) + "," +
                 std::to_string(v.point.z) + "," + std::to_string(v.corner.x) + "," +
                 std::to_string(v.corner.z) + "," + std::to_string(v.uv.x) + ";";
      return text;
   }
};

TEST_F(FoliageTest, CullingResolutionSetsTheTreeOrRefusesIt)
{
   // The default area is 256 across (outer radius 128), and a level halves it: 256 / 64 = 4 = 2^2
   // gives 2 levels, 256 / 8 = 32 = 2^5 gives 5. Potential nodes sum the powers of four down to
   // the leaves: 1 + 4 + 16 = 21 for 2 levels, 1 + 4 + 16 + 64 + 256 + 1024 = 1365 for 5. The
   // values 7 and 200 lie just outside and well outside the accepted 8 to 128.
   struct Case
   {
      S32 resolution;
      U32 levels, potentialNodes;
      bool placed;
   } cases[] = {{64, 2, 21, true}, {32, 3, 85, true}, {128, 1, 5, true}, {8, 5, 1365, true},
                {7, 0, 0, false}, {200, 0, 0, false}};
   for (const Case& c : cases)
   {
      // Capturing starts before the object is made, so a warning raised during registration would
      // also fail the accepted cases.
      ConsoleCapture capture;
      fxFoliageReplicator* object = ghost([&](fxFoliageReplicator::Fields& f) {
         f.cullResolution = c.resolution;
         f.foliageCount = 40;
      });
      object->replicateClient();
      EXPECT_EQ(c.levels, object->getLevelCount()) << c.resolution;
      EXPECT_EQ(c.potentialNodes, object->getPotentialNodeCount()) << c.resolution;
      // A refused resolution must leave nothing half built: no levels, no nodes, no placed
      // billboards and no vertices, with the two warnings in this order.
      if (!c.placed)
      {
         EXPECT_EQ(0u, object->getPlacedCount()) << c.resolution;
         EXPECT_TRUE(object->getVertices().empty());
         EXPECT_EQ((std::vector<std::string>{
                       "fxFoliageReplicator - Could create Foliage, invalid Culling Resolution!",
                       "fxFoliageReplicator - Culling Resolution *must* be >=8 or <= 128.00!"}),
                   capture.warnings());
         continue;
      }
      EXPECT_TRUE(capture.warnings().empty()) << c.resolution;
      EXPECT_EQ(40u, object->getPlacedCount());
      // A billboard is a quad of four vertices, so 40 of them give 160.
      EXPECT_EQ(160u, object->getVertices().size());
      // The used count stays at least one below the full tree, for example at most 20 of the 21
      // potential nodes at resolution 64.
      EXPECT_LE(object->getUsedNodeCount(), c.potentialNodes - 1);
      // The elapsed time differs from run to run, so the expected text stops right after "Time: "
      // and only the start of the line is compared. The used nodes and item references come from
      // the object, as they depend on where the billboards fell.
      const std::string lev = "fxFoliageReplicator - Lev: " + std::to_string(c.levels) +
                              "  PotNodes: " + std::to_string(c.potentialNodes) + "  Used: " +
                              std::to_string(object->getUsedNodeCount()) + "  Objs: " +
                              std::to_string(object->getItemReferenceCount()) + "  Time: ";
      bool found = false;
      for (const auto& line : capture.all())
         found = found || line.second.rfind(lev, 0) == 0;
      EXPECT_TRUE(found) << lev;
      // Every leaf is at level 0 and no larger than the resolution.
      for (const auto& node : object->getNodes())
         if (node->level == 0)
            EXPECT_LE(node->box.maxExtents.x - node->box.minExtents.x, F32(c.resolution) + 0.01f);
   }
}

TEST_F(FoliageTest, RefusedConfigurations)
{
   // The changes are captureless lambdas, which convert to plain function pointers and so fit in a
   // table. A null warning means the refusal must be entirely silent, as for the empty file name,
   // not merely free of warnings.
   struct Case
   {
      void (*change)(fxFoliageReplicator::Fields&);
      const char* warning;
   } cases[] = {
       {[](fxFoliageReplicator::Fields& f) {
           f.allowOnTerrain = f.allowOnInteriors = f.allowOnStatics = f.allowOnWater = false;
        },
        "fxFoliageReplicator - Could not place Foliage, All alloweds are off!"},
       {[](fxFoliageReplicator::Fields& f) { f.foliageFile = StringTable::insert(""); }, nullptr},
       {[](fxFoliageReplicator::Fields& f) { f.foliageCount = 16385; },
        "fxFoliageReplicator - Refused to place 16385 billboards: at most 16384 are placed."},
       {[](fxFoliageReplicator::Fields& f) {
           f.allowOnTerrain = false;
           f.foliageCount = 1;
        },
        "fxFoliageReplicator - Could not find satisfactory position for Foliage!"},
       {[](fxFoliageReplicator::Fields& f) {
           f.outerRadiusX = f.outerRadiusY = 1 << 20;
           f.cullResolution = 8;
           f.fixAspectRatio = false;
           f.minWidth = f.maxWidth = 1.0e7f;
           f.foliageCount = 2;
        },
        "fxFoliageReplicator - Refused the quad tree: more than 131072 nodes or 1048576 billboards in leaves."},
   };
   // Ground wide enough for the largest area, whose row of 2^18 leaves
   // billboards wider than it straddle.
   grounds.push_back(std::make_unique<ReplicatorGround>(6.0f, TerrainObjectType, true, 3.0e6f));
   // Cases run in one fixture and share the wide ground added above. The refusals do not depend on
   // it, except that the last case needs ground under its whole area to get as far as building the
   // tree: 2^21 across divided by 8 is 2^18 leaves in a row, already more than the 131072 nodes
   // allowed.
   for (const Case& c : cases)
   {
      fxFoliageReplicator* object = ghost(c.change);
      // Capturing starts after registration here, so the expected list holds only what
      // replicateClient() says.
      ConsoleCapture capture;
      object->replicateClient();
      EXPECT_EQ(0u, object->getPlacedCount());
      if (c.warning)
         EXPECT_EQ(std::vector<std::string>{c.warning}, capture.warnings());
      else
         EXPECT_TRUE(capture.all().empty());
   }
}

TEST_F(FoliageTest, OutOfRangeRetriesAndFadeBoundsAreClampedWhenAdded)
{
   // The clamps happen while ghost() registers the object, so the capture has to exist before that
   // call to count their warnings.
   ConsoleCapture capture;
   fxFoliageReplicator* object = ghost([](fxFoliageReplicator::Fields& f) {
      f.foliageRetries = 0;
      f.viewClosest = 5.0f;
      f.fadeOutRegion = 1.0f;
      f.fadeInRegion = 0.0f;
      f.viewDistance = -3.0f;
   });
   // Four fields are out of range and give one warning apiece: retries 0 becomes 1, ViewDistance
   // -3 becomes 1, ViewClosest 5 comes down to that same 1, and FadeInRegion 0 becomes 0.01, which
   // keeps the far ramp from having zero width. FadeOutRegion 1 is valid and stays.
   EXPECT_EQ(1, object->mFields.foliageRetries);
   EXPECT_EQ(1.0f, object->mFields.viewClosest);
   EXPECT_EQ(0.01f, object->mFields.fadeInRegion);
   EXPECT_EQ(1.0f, object->mFields.viewDistance);
   EXPECT_EQ(4u, capture.warnings().size());
   // Every fade stays in 0..1: a ramp up to ViewClosest, full to the end.
   const std::vector<U8> fade = object->buildFadeBitmap();
   // Fade at d = i / 1024 x 1.01: up to 1 at ViewClosest (texel 1014), down
   // to 0.1 at the end.
   EXPECT_EQ(0, fade[0]);
   // Texel 1013 lies at 1013 / 1024 x 1.01 = 0.999, just short of full, so it should read about
   // 254.
   EXPECT_GE(fade[1013], 250);
   for (size_t i = 1; i <= 1013; ++i)
      EXPECT_LE(fade[i - 1], fade[i]) << i;
   // The last texel lies at 1.009, which is 0.9 of the way through the 0.01 wide far ramp, leaving
   // about 0.099 x 255 = 25.
   EXPECT_NEAR(25, fade[1023], 1);
   object->replicateClient();
   EXPECT_EQ(10u, object->getPlacedCount()) << "one attempt each still places";
}

TEST_F(FoliageTest, FadeTexelsFollowTheDistances)
{
   // Defaults: full from 1 to 50, out over 0..1 and 50..60.
   const std::vector<U8> fade = ghost()->buildFadeBitmap();
   ASSERT_EQ(1024u, fade.size());
   // The 1024 texels span 0 to 60, the view distance plus the far ramp. Texel 8 is at 0.47 on the
   // near ramp and gives 119, texel 853 is at 49.98 and still full, texel 900 is at 52.73 and
   // gives (1 - 0.273) x 255 = 185, and texel 1023 at 59.94 is nearly gone. The comparison allows
   // 1 for rounding.
   struct Texel
   {
      U32 index;
      U8 red;
   } texels[] = {{0, 0}, {8, U8(F32(8) / 1024 * 60 * 255)}, {100, 255}, {853, 255},
                 {900, U8((1 - (900.0f / 1024 * 60 - 50) / 10) * 255)}, {1023, 1}};
   for (const Texel& t : texels)
      EXPECT_NEAR(t.red, fade[t.index], 1) << t.index;
}

TEST_F(FoliageTest, OneSeedGivesEveryClientOneLayout)
{
   connect();
   auto* served = make<fxFoliageReplicator>(
       "new fxFoliageReplicator(Grass) { position = \"10 20 0\"; FoliageFile = \"grass.png\";"
       " FoliageCount = 60; Seed = 5; FixAspectRatio = 0; OffsetZ = 50; SwayOn = 1; LightOn = 1; }");
   ASSERT_NE(nullptr, served);
   EXPECT_EQ(0u, served->getPlacedCount()) << "the host places nothing";
   fxFoliageReplicator* remote = ghostOf(served);
   ASSERT_NE(nullptr, remote);
   {
      ConsoleCapture capture;
      // The console function places foliage on the client objects that exist at this moment. The
      // local copy is made only afterwards, which keeps the reported count at 1, and it needs its
      // own replicateClient() call.
      fxEval("StartFoliageReplication();");
      ASSERT_FALSE(capture.all().empty());
      EXPECT_EQ("fxFoliageReplicator - replicated client foliage for 1 objects",
                capture.all().back().second);
   }
   // Repeats the fields and the position of the served object without any connection, so equal
   // vertices can only come from the seed and the configuration.
   fxFoliageReplicator* local = ghost([](fxFoliageReplicator::Fields& f) {
      f.foliageCount = 60;
      f.seed = 5;
      f.fixAspectRatio = false;
      f.offsetZ = 50;
      f.swayOn = f.lightOn = true;
   });
   local->replicateClient();
   ASSERT_EQ(240u, remote->getVertices().size());
   EXPECT_EQ(vertexText(local), vertexText(remote));
   U32 flipped = 0;
   // Four consecutive vertices form one billboard. Vertices 0 and 2 share the same ground point,
   // since the corner offset is stored apart from the position, and vertex 1 does not sway.
   for (size_t i = 0; i < remote->getVertices().size(); i += 4)
   {
      const fxFoliageVertex& top = remote->getVertices()[i];
      EXPECT_NEAR(5.5f, top.point.z, 0.001f) << "on the ground, raised by 0.5";
      // Distance from the centre as a fraction of the default outer radius of 128; the small
      // excess over 1 allows for rounding.
      const F32 dx = (top.point.x - 10) / 128, dy = (top.point.y - 20) / 128;
      EXPECT_LE(dx * dx + dy * dy, 1.0001f);
      EXPECT_EQ(top.point, remote->getVertices()[i + 2].point);
      EXPECT_GT(top.sway.x, 0.0f) << "a top corner carries its sway rate";
      EXPECT_EQ(0.0f, remote->getVertices()[i + 1].sway.x);
      flipped += top.uv.x == 1.0f;
   }
   // About half of the 60 billboards should be mirrored. The wide bounds of 16 to 44 catch a flip
   // that is stuck one way without depending on the exact random sequence.
   EXPECT_GT(flipped, 15u);
   EXPECT_LT(flipped, 45u);

   // A host edit reaches the client, which places anew.
   fxEval("Grass.Seed = 6; Grass.FoliageCount = 30;");
   // The script assignments are followed by afterFieldEdit() before the exchange, which delivers
   // the new configuration. No second StartFoliageReplication() is needed: the client remembers
   // the earlier request and replaces its old 240 vertices with 30 x 4 = 120.
   served->afterFieldEdit();
   exchange();
   EXPECT_EQ(120u, remote->getVertices().size());
}

TEST_F(FoliageTest, ABillboardInTwoLeavesIsWrittenOnce)
{
   fxFoliageReplicator* object = ghost([](fxFoliageReplicator::Fields& f) {
      f.foliageCount = 400;
      f.cullResolution = 8;
      f.minHeight = f.maxHeight = 6.0f;
   });
   object->replicateClient();
   ASSERT_EQ(400u, object->getPlacedCount());
   EXPECT_GT(object->getItemReferenceCount(), 400u) << "wide billboards straddle leaves";
   EXPECT_EQ(1600u, object->getVertices().size());
   // Two triangles per billboard take six indices, so 400 give 2400 even though the leaves hold
   // more than 400 references between them.
   ASSERT_EQ(2400u, object->getIndices().size());
   U32 triangles = 0;
   for (const auto& node : object->getNodes())
   {
      EXPECT_TRUE(node->items.empty()) << "records are freed once the buffers are built";
      if (node->level != 0)
         continue;
      for (U32 i = 0; i < node->triangleCount * 3; ++i)
         EXPECT_LT(object->getIndices()[node->startIndex + i], 1600u);
      triangles += node->triangleCount;
   }
   // Summed over the leaves, the triangles come to exactly 400 x 2. A billboard referenced by two
   // leaves is therefore drawn by one of them only; counting it in both would exceed 800.
   EXPECT_EQ(800u, triangles);
   // Indices are 16 bits wide, which is why the limit of 16384 billboards matters: 16384 x 4 =
   // 65536 vertices is the most such an index can reach. The second billboard uses vertices 4 to 7
   // as two triangles that share the edge from 4 to 6.
   const std::vector<U16>& indices = object->getIndices();
   EXPECT_EQ((std::vector<U16>{4, 5, 6, 6, 7, 4}), std::vector<U16>(indices.begin() + 6, indices.begin() + 12));
}

TEST_F(FoliageTest, TheCullerSeesWhatLiesAhead)
{
   fxFoliageReplicator* object = ghost([](fxFoliageReplicator::Fields& f) {
      f.foliageCount = 500;
      f.cullResolution = 16;
   });
   object->replicateClient();
   fxFoliageCuller culler;
   // At the centre, 10 up, looking along +y, then along -y.
   const auto seen = [&](F32 heading) {
      MatrixF camera(EulerF(0, 0, heading), Point3F(10, 20, 10));
      // Side planes at 0.1 for a near distance of 0.1 give 45 degrees to each side, and nothing
      // beyond 60 is seen.
      culler.setup(camera, -0.1f, 0.1f, -0.1f, 0.1f, 0.1f, 60.0f);
      return object->countVisibleTriangles(culler);
   };
   const U32 ahead = seen(0.0f), behind = seen(3.14159265f);
   EXPECT_GT(ahead, 0u);
   EXPECT_GT(behind, 0u);
   EXPECT_LT(ahead, 1000u) << "only part of the ring lies in a 90 degree view";
   // The culler works on whole leaves, so leaves near the camera or across the edge of a view may
   // count in both directions. The extra 400 leaves room for that overlap.
   EXPECT_LT(ahead + behind, 1000u + 400u);
   // Looking up into the sky sees nothing.
   MatrixF up(EulerF(1.5707963f, 0, 0), Point3F(10, 20, 10));
   // Column 1 is the direction the camera looks along. The sign of a pitch depends on the rotation
   // convention, so the test turns the camera the other way if the first attempt looks down.
   if (up.getColumn(1).z < 0.0f)
      up = MatrixF(EulerF(-1.5707963f, 0, 0), Point3F(10, 20, 10));
   culler.setup(up, -0.1f, 0.1f, -0.1f, 0.1f, 0.1f, 60.0f);
   EXPECT_EQ(0u, object->countVisibleTriangles(culler));
}

TEST_F(FoliageTest, UpdateTravelsAsTheGolden)
{
   const std::vector<U8> golden = fxFixture("fxFoliageUpdate.bin");
   ASSERT_EQ(154u, golden.size());
   // The values differ from the defaults in many fields, so a field left out, swapped or written
   // with another width changes the bytes.
   auto* served = make<fxFoliageReplicator>(
       "new fxFoliageReplicator() { position = \"10 20 30\"; UseDebugInfo = 1; DebugBoxHeight = 0.5;"
       " Seed = 77; FoliageCount = 300; FoliageRetries = 12; FoliageFile = \"ZQJ\";"
       " InnerRadiusX = 4; InnerRadiusY = 6; OuterRadiusX = 100; OuterRadiusY = 120;"
       " MinWidth = 0.5; MaxWidth = 2; MinHeight = 1.5; MaxHeight = 4; FixAspectRatio = 0;"
       " FixSizeToMax = 1; OffsetZ = 25; UseCulling = 0; CullResolution = 32; ViewDistance = 40;"
       " ViewClosest = 2; FadeInRegion = 8; FadeOutRegion = 3; AlphaCutoff = 0.3; GroundAlpha = 0.75;"
       " SwayOn = 1; SwayMagSide = 0.15; SwayMagFront = 0.25; MinSwayTime = 2; MaxSwayTime = 6;"
       " LightSync = 1; MinLuminance = 0.6; MaxLuminance = 0.9; LightTime = 4; AllowOnInteriors = 0;"
       " AllowOnWater = 1; AllowedTerrainSlope = 45; PlacementAreaHeight = 30; }");
   ASSERT_NE(nullptr, served);
   U8 out[512] = {};
   BitStream write(out, sizeof(out));
   served->packUpdate(nullptr, fxFoliageReplicator::configMask, &write);
   EXPECT_EQ(golden, fxWritten(write, out));

   std::vector<U8> in(golden);
   BitStream read(in.data(), S32(in.size()));
   // This ghost is never registered, so the fields checked below are exactly what unpackUpdate()
   // stored, without clamping at registration.
   GhostFoliage ghost;
   ghost.unpackUpdate(nullptr, &read);
   ASSERT_FALSE(read.hasError());
   const fxFoliageReplicator::Fields& f = ghost.mFields;
   EXPECT_EQ(Point3F(10, 20, 30), ghost.getTransform().getPosition());
   EXPECT_STREQ("ZQJ", f.foliageFile);
   EXPECT_EQ(300, f.foliageCount);
   EXPECT_EQ(120, f.outerRadiusY);
   EXPECT_TRUE(f.fixSizeToMax);
   EXPECT_FALSE(f.fixAspectRatio);
   EXPECT_FALSE(f.useCulling);
   EXPECT_EQ(32, f.cullResolution);
   EXPECT_FLOAT_EQ(0.75f, f.groundAlpha);
   EXPECT_TRUE(f.swayOn);
   EXPECT_TRUE(f.lightSync);
   EXPECT_FALSE(f.allowOnInteriors);
   EXPECT_TRUE(f.allowOnWater);
   EXPECT_EQ(45, f.allowedTerrainSlope);
   EXPECT_EQ(30, f.placementAreaHeight);
   EXPECT_EQ(0u, ghost.getPlacedCount()) << "not requested: nothing placed";

   // Only 70 of the 154 bytes are offered. The read must end in an error, and the foliage count
   // must still be the default of 10 instead of the 300 that was sent.
   BitStream cut(in.data(), 70);
   GhostFoliage partial;
   partial.unpackUpdate(nullptr, &cut);
   EXPECT_TRUE(cut.hasError());
   EXPECT_EQ(10, partial.mFields.foliageCount);
}
} // namespace

namespace
{
TEST_F(FoliageTest, TheEditorCountsAsARequestWithoutPlacing)
{
   // The editing flag is shared state and is read while the object is set up. It is switched back
   // at once, so the second ghost below is made outside the editor and later tests are unaffected,
   // while the first keeps its request.
   setEditingMission(true);
   fxFoliageReplicator* editing = ghost();
   setEditingMission(false);
   EXPECT_TRUE(editing->isReplicationRequested());
   EXPECT_EQ(0u, editing->getPlacedCount());
   EXPECT_FALSE(ghost()->isReplicationRequested());
}
} // namespace
