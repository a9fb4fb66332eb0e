// The terraformer against a real local connection: the camera is the local
// client's control object (placed above the ground, read back), and the
// material masks go into the host's terrain block and the client's copy.
#include "terrainViewTestSupport.h"

#include "../core/consoleCapture.h"
#include "editor/terraformer.h"

namespace
{
class TerraformerCameraTest : public TerrainViewTest
{
protected:
   void SetUp() override
   {
      TerrainViewTest::SetUp();
      eval("new Terraformer(TF);");
      mMade.emplace_back(Sim::findObject("TF"));
   }
};

TEST_F(TerraformerCameraTest, TheCameraIsLiftedAboveTheGround)
{
   TerrainBlock* block = makeTerrain();
   ASSERT_TRUE(block);
   // Ground at 150 everywhere: a flat register at minimum height 150.
   eval("TF.setTerrainInfo(256, 8, 150, 300, 0); TF.clearRegister(1); TF.setTerrain(1);");
   struct Case
   {
      const char* call;
      Point3F expected;
   };
   const Case cases[] = {
      {"TF.setCameraPosition(100, 100);", {100, 100, 160}},
      {"TF.setCameraPosition(-30, 40.5, 151);", {-30, 40.5f, 160}}, // less than 2 above
      {"TF.setCameraPosition(7, 8, 152);", {7, 8, 152}},
      {"TF.setCameraPosition(7, 8, 300);", {7, 8, 300}},
   };
   for (const Case& c : cases)
   {
      eval(c.call);
      EXPECT_EQ(c.expected, mCamera->getTransform().getPosition()) << c.call;
   }
   EXPECT_EQ("7.000000 8.000000 300.000000", eval("return TF.getCameraPosition();"));
   // Writing the terrain drops the camera to the ground at its x and y.
   eval("TF.setTerrain(1);");
   EXPECT_EQ(Point3F(7, 8, 160), mCamera->getTransform().getPosition());
}

TEST_F(TerraformerCameraTest, WithoutACameraOnlyWarnings)
{
   mHost->setControlObject(nullptr);
   ConsoleCapture capture;
   EXPECT_EQ("0.000000 0.000000 0.000000", eval("return TF.getCameraPosition();"));
   eval("TF.setCameraPosition(1, 2, 3);");
   EXPECT_EQ((std::vector<std::string>{"Terraformer::getCameraPosition: could not get camera.",
                                       "Terraformer::setCameraPosition: could not get camera."}),
             capture.warnings());
}

TEST_F(TerraformerCameraTest, MaterialsReachTheHostAndTheClientCopy)
{
   TerrainBlock* block = makeTerrain();
   ASSERT_TRUE(block);
   auto* client = dynamic_cast<TerrainBlock*>(mClient->resolveGhost(mHost->getGhostIndex(block)));
   ASSERT_TRUE(client);
   eval("TF.setTerrainInfo(256, 8, 100, 300, 0); TF.clearRegister(1); TF.scale(1, 1, 1, 1);");
   EXPECT_EQ("1", eval("return TF.setMaterials(1, \"game/grass\");"));
   for (TerrainBlock* side : {block, client})
   {
      const TerrainFile& file = *side->getFile();
      EXPECT_STREQ("game/grass", file.mMaterialFileName[0]);
      EXPECT_EQ(nullptr, file.mMaterialFileName[1]);
      for (U32 index : {0u, 12345u, 65535u})
      {
         EXPECT_EQ(255, file.mMaterialAlphaMap[0][index]);
         EXPECT_EQ(0, file.mMaterialAlphaMap[1][index]);
         EXPECT_EQ(0, file.mBaseMaterialMap[index]);
      }
   }
   ConsoleCapture capture;
   EXPECT_EQ("0", eval("return TF.setMaterials(\"1 1 1 1 1 1 1 1 1\", \"a b c d e f g h i\");"));
   EXPECT_EQ(std::vector<std::string>{"maximum number of DML Material Exceeded"}, capture.errors());
   EXPECT_STREQ("game/grass", block->getFile()->mMaterialFileName[0]);
}
} // namespace
