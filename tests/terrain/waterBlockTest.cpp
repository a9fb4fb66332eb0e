// Water blocks: grid plans (pieces sharing rows, hostile sizes refused), the
// first update against a golden from the Python bit writer, a peer's grid
// size refused, ray casts, the under-water test, the choice between the
// reflection and the bump texture path, the reflection target's size kept
// in range, the radial fog mesh and unresolved materials.
#include "outdoorTestSupport.h"

#include "console/simObjects/simSet.h"
#include "core/bitStream.h"
#include "gfx/gfxCardProfiler.h"
#include "gfx/materials/customMaterial.h"
#include "sim/container.h"
#include "sim/net/netConnection.h"
#include "terrain/waterBlock.h"

namespace
{
using testing::Contains;
using testing::HasSubstr;

// Setting the ghost flag in the constructor lets a test build a client-side block by hand, with no
// connection to create it. The flag is in place before unpackUpdate or registerObject runs.
class GhostWater : public WaterBlock
{
public:
   GhostWater() { mNetFlags |= IsGhost; }
};

class WaterBlockTest : public OutdoorWorld
{
protected:
   // The fields text is pasted into a script object body, so each field needs its own semicolon.
   // The block is then looked up by the name Water. The result is null when no such block is
   // found, so callers assert on it first.
   WaterBlock* makeServerWater(const std::string& fields)
   {
      Con::evaluate(("new WaterBlock(Water) { " + fields + " };").c_str());
      return dynamic_cast<WaterBlock*>(Sim::findObject("Water"));
   }
   // A ghost made from the server block's first update.
   GhostWater* ghostOf(WaterBlock* server)
   {
      U8 buffer[1024] = {};
      BitStream out(buffer, sizeof(buffer));
      // Both masks are set because the material names travel only with the initial part. With
      // UpdateMask alone the ghost would get no names.
      server->packUpdate(nullptr, WaterBlock::InitialUpdateMask | WaterBlock::UpdateMask, &out);
      // The ghost is returned unregistered. Tests that need its materials, textures or scene
      // membership call registerObject themselves, after choosing the shader version.
      auto* ghost = keep(new GhostWater);
      BitStream in(buffer, sizeof(buffer));
      ghost->unpackUpdate(nullptr, &in);
      EXPECT_FALSE(in.hasError());
      return ghost;
   }
};

TEST(WaterGrid, PlansPiecesThatShareARowAndRefusesHostileSizes)
{
   WaterBlock::GridPlan plan;
   ASSERT_TRUE(WaterBlock::planGrid(100.0f, 100.0f, 100.0f, plan));
   // One 100-unit cell across a 100-unit block needs a vertex on both edges, so 100 / 100 + 1 = 2
   // each way. A scale equal to the grid size is still accepted.
   EXPECT_EQ(2u, plan.width);
   EXPECT_EQ(2u, plan.height);
   // Each pair is the first vertex row of a piece and its number of rows.
   EXPECT_EQ((std::vector<std::pair<U32, U32>>{{0, 2}}), plan.pieces);

   // 300 vertices across: at most 65536 / 300 = 218 rows a piece.
   ASSERT_TRUE(WaterBlock::planGrid(299.0f, 999.0f, 1.0f, plan));
   EXPECT_EQ(300u, plan.width);
   EXPECT_EQ(1000u, plan.height);
   // Each piece starts on the last row of the one before, so that no strip of triangles is lost
   // between them: 0 + 217 = 217, then 434, 651 and 868. The last piece takes what is left, 1000 -
   // 868 = 132 rows.
   EXPECT_EQ((std::vector<std::pair<U32, U32>>{{0, 218}, {217, 218}, {434, 218}, {651, 218}, {868, 132}}),
             plan.pieces);

   struct Hostile
   {
      F32 scaleX, scaleY, gridSize;
      const char* error;
   };
   // The expected messages also fix the order of the checks: grid size first, then scale, then the
   // vertex limits. A NaN scale must fail the scale check, while an infinite one passes it and is
   // stopped by the limits.
   const Hostile cases[] = {
       {100, 100, 0, "gridSize 0 is not a positive size"},
       {100, 100, -5, "gridSize -5 is not a positive size"},
       {100, 100, std::nanf(""), "is not a positive size"},
       {100, 100, 150, "WaterBlock: Scale must be larger than gridElementSize"},
       {100, 50, 60, "WaterBlock: Scale must be larger than gridElementSize"},
       {-100, 100, 10, "WaterBlock: Scale must be larger than gridElementSize"},
       {std::nanf(""), 100, 10, "WaterBlock: Scale must be larger than gridElementSize"},
       {INFINITY, 100, 10, "larger than 1048576 vertices or 32768 across"},
       {100, 100, 0.001f, "larger than 1048576 vertices or 32768 across"},    // 100001 across
       {100, 100, 0.05f, "larger than 1048576 vertices or 32768 across"},     // 2001 x 2001
       {40000, 1, 1, "larger than 1048576 vertices or 32768 across"},         // two rows too wide
   };
   for (const Hostile& c : cases)
   {
      // A fresh capture for each case keeps an earlier case's message from satisfying this one.
      ConsoleCapture capture;
      EXPECT_FALSE(WaterBlock::planGrid(c.scaleX, c.scaleY, c.gridSize, plan)) << c.error;
      EXPECT_THAT(capture.errors(), Contains(HasSubstr(c.error)));
      // The same plan object is used throughout and still holds five pieces when the loop starts,
      // so this shows that a refusal empties the old plan.
      EXPECT_TRUE(plan.pieces.empty());
   }
   // The widest grid that still fits two rows a piece.
   ASSERT_TRUE(WaterBlock::planGrid(32767.0f, 10.0f, 1.0f, plan));
   // 32767 cells make 32768 vertices across, and 65536 / 32768 = 2 rows a piece. The 11 rows then
   // need 10 pieces, as each piece adds one new row after the first.
   EXPECT_EQ(2u, plan.pieces[0].second);
   EXPECT_EQ(10u, plan.pieces.size());
}

TEST_F(WaterBlockTest, TheFirstUpdateEqualsTheGoldenAndBuildsTheGrid)
{
   WaterBlock* server = makeServerWater(
       "position = \"10 20 5\"; scale = \"300 200 10\"; gridSize = 25; renderFogMesh = 0; reflectTexSize = 256; "
       "clarity = 0.5; fresnelBias = 0.25; fresnelPower = 4; "
       "waveSpeed[0] = 1; waveSpeed[1] = 2; waveSpeed[2] = 3; waveSpeed[3] = 4; "
       "waveDir[0] = \"1 0\"; waveDir[1] = \"1 0.5\"; waveDir[2] = \"1 1\"; waveDir[3] = \"1 1.5\"; "
       "waveTexScale[0] = \"2 3\"; waveTexScale[1] = \"3 4\"; waveTexScale[2] = \"4 5\"; "
       "waveTexScale[3] = \"5 6\";");
   ASSERT_TRUE(server);
   U8 buffer[1024] = {};
   BitStream out(buffer, sizeof(buffer));
   server->packUpdate(nullptr, WaterBlock::InitialUpdateMask | WaterBlock::UpdateMask, &out);
   std::vector<U8> golden = hexBytes(outdoorReference("waterinit"));
   ASSERT_FALSE(golden.empty());
   // The stream position counts bits, so it is rounded up to whole bytes: 17 bits would compare 3
   // bytes.
   EXPECT_EQ(golden, std::vector<U8>(buffer, buffer + (out.getCurPos() + 7) / 8));

   auto* ghost = keep(new GhostWater);
   // The ghost reads the golden bytes rather than the buffer just packed, which tests the reader
   // independently of the writer.
   BitStream in(golden.data(), S32(golden.size()));
   ghost->unpackUpdate(nullptr, &in);
   EXPECT_FALSE(in.hasError());
   EXPECT_EQ(Point3F(300, 200, 10), ghost->getScale());
   EXPECT_EQ(Point3F(10, 20, 5), ghost->getPosition());
   EXPECT_EQ(256u, ghost->getReflectTexSize());
   // 13 x 9 vertices in one piece, 12 x 8 x 2 triangles.
   EXPECT_EQ(13u, ghost->getGridPlan().width);
   EXPECT_EQ(9u, ghost->getGridPlan().height);
   ASSERT_EQ(1u, ghost->getGridPieces().size());
   const GFXPrimitive& triangles = ghost->getGridPieces()[0].indices->mPrimitiveArray[0];
   EXPECT_EQ(U32(GFXTriangleList), U32(triangles.type));
   EXPECT_EQ(192u, triangles.numPrimitives);
   EXPECT_EQ(117u, triangles.numVertices);

   // The names come with the first update only: a later one (bit 0x4
   // alone) leaves them.
   server->setDataField(StringTable::insert("surfMaterial"), "2", "FogMat");
   U8 later[1024] = {};
   BitStream out2(later, sizeof(later));
   server->packUpdate(nullptr, WaterBlock::UpdateMask, &out2);
   // Positions are in bits. The later update is 45 bits shorter: 9 for each of the five material
   // names it leaves out.
   EXPECT_EQ(out.getCurPos() - 5 * 9, out2.getCurPos());
   BitStream in2(later, sizeof(later));
   ghost->unpackUpdate(nullptr, &in2);
   EXPECT_FALSE(in2.hasError());
   EXPECT_STREQ("", ghost->getDataField(StringTable::insert("surfMaterial"), "2"));
   BitStream out3(later, sizeof(later));
   server->packUpdate(nullptr, WaterBlock::InitialUpdateMask | WaterBlock::UpdateMask, &out3);
   BitStream in3(later, sizeof(later));
   ghost->unpackUpdate(nullptr, &in3);
   EXPECT_STREQ("FogMat", ghost->getDataField(StringTable::insert("surfMaterial"), "2"));
}

TEST_F(WaterBlockTest, APeersGridSizeThatIsNotPositiveIsRefused)
{
   // NaN is listed because it is neither above nor below zero, so a test for size <= 0 alone would
   // let it through.
   for (F32 size : {0.0f, -1.0f, std::nanf("")})
   {
      U8 buffer[64] = {};
      BitStream out(buffer, sizeof(buffer));
      // The packet is written by hand, grid size first and then two flags, since the refusal has
      // to come from the reader and not from a server block's own checks.
      out.write(size);
      out.writeFlag(false);
      out.writeFlag(true);
      GhostWater ghost;
      // The packet error is shared static state. Without clearing it, the message from the
      // previous size would make this case pass.
      NetConnection::clearPacketError();
      BitStream in(buffer, sizeof(buffer));
      ghost.unpackUpdate(nullptr, &in);
      EXPECT_THAT(NetConnection::getPacketError(), HasSubstr("Invalid packet WaterBlock::unpackUpdate(): gridSize"));
      // The refused value must not be stored: the ghost keeps its default of 100.
      EXPECT_EQ(100.0f, ghost.getGridSize());
   }
   NetConnection::clearPacketError();
   // A tiny size from the server builds no grid and says why.
   WaterBlock* server = makeServerWater("gridSize = 0.001;");
   ASSERT_TRUE(server);
   ConsoleCapture capture;
   // 0.001 is positive, so the packet itself is accepted. It is the grid planning during
   // unpackUpdate that refuses it, which is why the capture starts before this call.
   GhostWater* ghost = ghostOf(server);
   EXPECT_TRUE(ghost->getGridPieces().empty());
   EXPECT_THAT(capture.errors(), Contains(HasSubstr("larger than 1048576 vertices")));
}

TEST_F(WaterBlockTest, RaysHitThePlaneFromEitherSideWithinTheSegment)
{
   WaterBlock block;
   RayInfo info;
   ASSERT_TRUE(block.castRay(Point3F(1, 2, 10), Point3F(1, 2, -30), &info));
   // The ray falls 40 units, from 10 to -30, and meets the plane at height 0 after 10 of them: 10
   // / 40 = 0.25.
   EXPECT_FLOAT_EQ(0.25f, info.t);
   EXPECT_EQ(Point3F(1, 2, 0), info.point);
   EXPECT_EQ(Point3F(0, 0, 1), info.normal);
   EXPECT_EQ(&block, info.object);
   EXPECT_TRUE(block.castRay(Point3F(0, 0, -1), Point3F(0, 0, 1), &info));
   // This segment stops one unit above the plane; the next one runs parallel to it and has no
   // crossing at all.
   EXPECT_FALSE(block.castRay(Point3F(0, 0, 10), Point3F(0, 0, 1), &info));
   EXPECT_FALSE(block.castRay(Point3F(0, 0, 10), Point3F(5, 0, 10), &info));
}

TEST_F(WaterBlockTest, UnderWaterIsMoreThanAHairBelowInsideTheBlock)
{
   WaterBlock* server = makeServerWater("position = \"0 0 20\";");
   ASSERT_TRUE(server);
   // With the surface at 20, a depth of 0.01 counts as under water and the 0.001 of the next check
   // does not, so the tolerance lies between the two.
   EXPECT_TRUE(server->isUnderwater(Point3F(0, 0, 19.99f)));
   EXPECT_FALSE(server->isUnderwater(Point3F(0, 0, 19.999f)));
   EXPECT_FALSE(server->isUnderwater(Point3F(0, 0, 20.5f)));
   EXPECT_FALSE(server->isUnderwater(Point3F(80, 0, 19.99f))); // beside the block
   EXPECT_FALSE(server->isUnderwater(Point3F(0, 0, 14.0f)));   // below its box
   // The plane follows the block when it moves.
   MatrixF moved = server->getTransform();
   moved.setPosition(Point3F(0, 0, 10));
   server->setTransform(moved);
   EXPECT_TRUE(server->isUnderwater(Point3F(0, 0, 9.99f)));
}

TEST_F(WaterBlockTest, ThePixelShaderVersionChoosesReflectionOrBumpTexture)
{
   WaterBlock* server = makeServerWater("reflectTexSize = 100000;");
   ASSERT_TRUE(server);
   mDevice->setPixelShaderVersion(1.4f);
   {
      // This capture ends with its block, so anything setCapability prints stays apart from the
      // warnings counted below.
      ConsoleCapture quiet;
      mDevice->getCardProfiler()->setCapability("maxTextureWidth", 1024);
   }
   GhostWater* reflecting = ghostOf(server);
   {
      ConsoleCapture capture;
      ASSERT_TRUE(reflecting->registerObject());
      // Registration resolves the materials, and each of the five unnamed slots gives one warning
      // without making registration fail.
      EXPECT_EQ(5u, capture.warnings().size());
      EXPECT_THAT(capture.warnings(), Contains(std::string("Invalid Material name: : for WaterBlock ps2.0+ surface")));
   }
   EXPECT_TRUE(reflecting->isReflective());
   auto* reflective = dynamic_cast<SimSet*>(Sim::getStandardObject("reflectiveSet"));
   ASSERT_TRUE(reflective);
   EXPECT_TRUE(reflective->isMember(reflecting));
   ASSERT_TRUE(reflecting->getReflectionTexture());
   // 100000 is kept to the device's largest texture.
   EXPECT_EQ(1024u, reflecting->getReflectionTexture()->getTextureWidth());
   EXPECT_FALSE(reflecting->hasRadialMesh());
   Vector<SceneObject*> waters;
   gClientSceneGraph->getWaterObjectList(waters);
   // Only the ghost belongs to the client's scene; the server block must not be listed beside it.
   EXPECT_EQ(1u, waters.size());

   // The size changes on the server block, so only ghosts made from here on receive it; the
   // reflecting one keeps its texture.
   server->setDataField(StringTable::insert("reflectTexSize"), nullptr, "1");
   mDevice->setPixelShaderVersion(1.1f);
   GhostWater* simple = ghostOf(server);
   ConsoleCapture quiet;
   ASSERT_TRUE(simple->registerObject());
   EXPECT_FALSE(simple->isReflective());
   EXPECT_FALSE(reflective->isMember(simple));
   ASSERT_TRUE(simple->hasRadialMesh());
   const GFXPrimitive& mesh = simple->getRadialIndices()->mPrimitiveArray[0];
   // Fifteen triangles surround the centre vertex, then 29 bands of 15 quads with two triangles
   // each follow: 15 + 870 = 885. The vertices are the centre plus 30 rings of 15, which is 451.
   EXPECT_EQ(15u + 29u * 15u * 2u, mesh.numPrimitives);
   EXPECT_EQ(1u + 30u * 15u, mesh.numVertices);
   ASSERT_TRUE(simple->getBumpTexture());
   EXPECT_EQ(256u, simple->getBumpTexture()->getTextureWidth());
   // The smallest reflection target is 16 across.
   mDevice->setPixelShaderVersion(2.0f);
   // The server still asks for a size of 1, which is raised to 16 when the target is made.
   GhostWater* small = ghostOf(server);
   ASSERT_TRUE(small->registerObject());
   ASSERT_TRUE(small->getReflectionTexture());
   EXPECT_EQ(16u, small->getReflectionTexture()->getTextureWidth());
}

TEST_F(WaterBlockTest, NamedMaterialsAreResolved)
{
   Con::evaluate("new CustomMaterial(WaterSurfaceTest) {}; new CustomMaterial(WaterFogTest) {};");
   WaterBlock* server = makeServerWater("surfMaterial[0] = WaterSurfaceTest; surfMaterial[2] = WaterFogTest; "
                                        "surfMaterial[4] = NoSuchMaterial;");
   ASSERT_TRUE(server);
   GhostWater* ghost = ghostOf(server);
   U8 buffer[1024] = {};
   BitStream out(buffer, sizeof(buffer));
   // This second update carries no names, so the lookups below also show that those from the first
   // update survive until registration.
   server->packUpdate(nullptr, WaterBlock::UpdateMask, &out);
   BitStream in(buffer, sizeof(buffer));
   ghost->unpackUpdate(nullptr, &in);
   ConsoleCapture capture;
   ASSERT_TRUE(ghost->registerObject());
   EXPECT_EQ(Sim::findObject("WaterSurfaceTest"), ghost->getMaterial(WaterBlock::BaseMaterial));
   EXPECT_EQ(Sim::findObject("WaterFogTest"), ghost->getMaterial(WaterBlock::FogMaterial));
   // A slot with no material found stays null, so code that draws with it has to allow for that.
   EXPECT_EQ(nullptr, ghost->getMaterial(WaterBlock::NoReflectMaterial));
   EXPECT_THAT(capture.warnings(),
               Contains(std::string("Invalid Material name: NoSuchMaterial: for WaterBlock ps2.0+ surface")));
   // Script created these materials and they were not passed to keep, so the test deletes them by
   // name.
   for (const char* name : {"WaterSurfaceTest", "WaterFogTest"})
      Sim::findObject(name)->deleteObject();
}
} // namespace
