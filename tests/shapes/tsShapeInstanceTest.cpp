// Shape instances over the fixtures of makeShapes.py and
// makeInstanceShapes.py: construction (mesh and decal object records),
// detail selection by pixel size and by error with "$pref::TS::" settings,
// instance alpha, debris counts, and re-skinning through the resource
// manager and a null device, including the refusal of skin names that are
// not plain names; drawing (node transforms, frames, cross-fades) with probe
// meshes (probeMesh.h).
#include "shapes/tsShapeInstance.h"
#include "../consoleTestSupport.h"
#include "../core/resTestSupport.h"
#include "core/memStream.h"
#include "gfx/Null/gfxNullDevice.h"
#include "gfx/bitmap/gBitmap.h"
#include "probeMesh.h"
#include "sceneGraph/detailManager.h"
#include "shapes/tsMaterialList.h"
#include "shapes/tsPartInstance.h"
#include "shapes/tsShape.h"
#include "shapes/tsThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
std::unique_ptr<TSShape> loadShape(const std::string& name)
{
   return loadShapeFixture(name);
}

class ShapeInstanceTest : public ConsoleSuite
{
protected:
   static void SetUpTestSuite()
   {
      ConsoleSuite::SetUpTestSuite();
      TSShapeInstance::init();
   }
   void TearDown() override { Con::evaluate("$pref::TS::skipRenderDLs = 0;"); }
};

TEST_F(ShapeInstanceTest, ObjectRecordsFollowTheShape)
{
   std::unique_ptr<TSShape> shape = loadShape("full24.dts");
   ASSERT_TRUE(shape);
   TSShapeInstance instance(shape.get(), false);
   ASSERT_EQ(7u, instance.mMeshObjects.size());
   ASSERT_EQ(4u, instance.mNodeTransforms.size());
   const TSShapeInstance::MeshObjectInstance& obj1 = instance.mMeshObjects[1];
   EXPECT_EQ(1, obj1.nodeIndex);
   EXPECT_EQ(&shape->meshes[2], obj1.meshList);
   EXPECT_EQ(nullptr, instance.mMeshObjects[3].meshList); // no meshes
   ASSERT_EQ(1u, instance.mDecalObjects.size());
   const TSShapeInstance::DecalObjectInstance& decal = instance.mDecalObjects[0];
   EXPECT_EQ(&instance.mMeshObjects[0], decal.targetObject);
   EXPECT_EQ(0, decal.nodeIndex);
   ASSERT_EQ(1u, decal.meshList.size());
   EXPECT_EQ(shape->meshes[9], decal.meshList[0]);
   EXPECT_TRUE(instance.mIflMaterialInstances.empty()); // built without materials
   // The default pose: arm at (1, 0, 0) under root at (0, 0, 0), hand at
   // (3, 0, 0) under arm (the writer's defaults put node i at (i, 0, 0)).
   EXPECT_EQ(Point3F(1, 0, 0), instance.mNodeTransforms[1].getPosition());
   EXPECT_EQ(Point3F(4, 0, 0), instance.mNodeTransforms[3].getPosition());
}

// A file may chain its nodes as deep as it likes: 300,000 nodes, each the
// parent of the next, with a box on the last, are posed, bounded and broken
// into parts without a walk that takes stack for every level.
TEST_F(ShapeInstanceTest, AChainOfThreeHundredThousandNodesIsPosedBoundedAndBroken)
{
   TempDir folder;
   const std::string path = folder / "chain.dts";
   const std::string command =
       "python3 '" + kShapes + "makeShapes.py' chain 300000 '" + path + "'";
   ASSERT_EQ(0, std::system(command.c_str())) << command;
   std::unique_ptr<TSShape> shape = loadShapeFile(path);
   ASSERT_TRUE(shape);
   ASSERT_EQ(300000, shape->nodes.size());
   const Box3F posed(-3, -4, 3, 5, 8, 13); // the box, moved by the root's (1, 2, 3)
   Box3F bounds;
   shape->computeBounds(0, bounds);
   EXPECT_EQ(posed, bounds);
   TSShapeInstance instance(shape.get(), false);
   instance.animate();
   EXPECT_EQ(Point3F(1, 2, 3), instance.mNodeTransforms.last().getPosition());
   Vector<TSPartInstance*> parts;
   TSPartInstance::breakShape(&instance, 0, parts, nullptr, nullptr, 0);
   ASSERT_EQ(1u, parts.size());
   EXPECT_EQ(posed, parts[0]->getBounds());
   delete parts[0];
}

// A part counts polygons up to the shape's smallest visible detail, which
// a file may set to anything: past the objects' meshes every count is 0.
TEST_F(ShapeInstanceTest, APartCountsPolygonsUpToAnySmallestVisibleDetail)
{
   std::unique_ptr<TSShape> shape = loadShape("full24.dts"); // smallest visible detail 2
   ASSERT_TRUE(shape);
   TSShapeInstance instance(shape.get(), false);
   const auto counts = [&](S32 upTo)
   {
      std::vector<S32> all;
      Vector<TSPartInstance*> parts;
      TSPartInstance::breakShape(&instance, 0, parts, nullptr, nullptr, 0);
      for (TSPartInstance* part : parts)
      {
         for (S32 d = 0; d < upTo; ++d)
            all.push_back(part->getPolyCount(d));
         all.push_back(part->getNumDetails());
         delete part;
      }
      return all;
   };
   const std::vector<S32> before = counts(3);
   const size_t parts = 6; // the objects on nodes, one part each
   ASSERT_EQ(parts * 4, before.size());
   EXPECT_EQ(2, before[0]); // object 0's square
   EXPECT_EQ(3, before[3]);
   shape->smallestVisibleDL = S32_MAX;
   const std::vector<S32> after = counts(5);
   ASSERT_EQ(parts * 6, after.size());
   for (size_t part = 0; part < parts; ++part)
   {
      for (size_t d = 0; d < 3; ++d)
         EXPECT_EQ(before[part * 4 + d], after[part * 6 + d]) << part << " " << d;
      EXPECT_EQ(0, after[part * 6 + 3]) << part;
      EXPECT_EQ(0, after[part * 6 + 4]) << part;
      EXPECT_EQ(S32_MAX, after[part * 6 + 5]) << part;
   }
}

TEST_F(ShapeInstanceTest, PixelSizesChooseDetailsAndIntraDetails)
{
   std::unique_ptr<TSShape> shape = loadShape("limb24.dts"); // sizes 100, 50, 20; smallest 10
   ASSERT_TRUE(shape);
   TSShapeInstance instance(shape.get(), false);
   const struct
   {
      F32 pixels;
      S32 detail;
      F32 intra;
   } cases[] = {{120, 0, 0.2f}, {60, 1, 0.2f}, {15, 2, 0.0f},
                {10, -1, 0.0f}, {75, 1, 0.5f}, {300, 0, 1.0f}};
   for (const auto& c : cases)
   {
      EXPECT_EQ(c.detail, instance.selectCurrentDetail2(c.pixels)) << c.pixels;
      EXPECT_EQ(c.detail, instance.getCurrentDetail()) << c.pixels;
      EXPECT_NEAR(c.intra, instance.getCurrentIntraDetail(), 1e-6f) << c.pixels;
   }
   Con::evaluate("$pref::TS::skipRenderDLs = 1;");
   EXPECT_EQ(1, instance.selectCurrentDetail2(120));
   EXPECT_EQ(1.0f, instance.getCurrentIntraDetail());
   instance.setCurrentDetail(0, 0.3f);
   EXPECT_EQ(1, instance.getCurrentDetail());
   Con::evaluate("$pref::TS::skipRenderDLs = 5;"); // never past the smallest visible detail
   instance.setCurrentDetail(0, 0.3f);
   EXPECT_EQ(2, instance.getCurrentDetail());
   Con::evaluate("$pref::TS::skipRenderDLs = 0;");
   instance.setCurrentDetail(1, 7.0f);
   EXPECT_EQ(1, instance.getCurrentDetail());
   EXPECT_EQ(1.0f, instance.getCurrentIntraDetail());
}

// The detail manager keeps an instance's choice by distance for the frame,
// counts its polygons and puts it back for drawing; an instance that goes
// leaves its record to nobody.
TEST_F(ShapeInstanceTest, TheDetailManagerKeepsAnInstancesChoiceForTheFrame)
{
   std::unique_ptr<TSShape> shape = loadShape("limb24.dts");
   ASSERT_TRUE(shape);
   DetailManager manager;
   DetailRecord* record = nullptr;
   {
      TSShapeInstance instance(shape.get(), false);
      const S32 chosen = instance.selectCurrentDetail(40.0f);
      ASSERT_GE(chosen, 0);
      const F32 intra = instance.getCurrentIntraDetail();
      instance.setCurrentDetail(chosen == 0 ? 1 : 0, 1.0f);
      manager.begin();
      manager.selectDetail(&instance, 20.0f, 2.0f);
      record = instance.mDetailRecord;
      ASSERT_TRUE(record);
      EXPECT_EQ(&instance, record->shapeInstance);
      EXPECT_EQ(chosen, record->currentDetail);
      EXPECT_EQ(shape->details[chosen].polyCount, manager.getPolyCount());
      manager.end();
      instance.setCurrentDetail(chosen == 0 ? 1 : 0, 1.0f);
      EXPECT_TRUE(manager.restoreDetail(&instance));
      EXPECT_EQ(chosen, instance.getCurrentDetail());
      EXPECT_FLOAT_EQ(intra, instance.getCurrentIntraDetail());
      EXPECT_EQ(0, instance.getDetailPolyCount(-1));
      EXPECT_EQ(0, instance.getDetailPolyCount(shape->details.size()));
   }
   EXPECT_EQ(nullptr, record->owner());
}

TEST_F(ShapeInstanceTest, ErrorTolerancesChooseDetailsByAverageError)
{
   std::unique_ptr<TSShape> shape = loadShape("limb24.dts"); // average errors 0.5, 1, 2
   ASSERT_TRUE(shape);
   TSShapeInstance instance(shape.get(), false);
   const struct
   {
      F32 tolerance;
      S32 detail;
      F32 intra;
   } cases[] = {
       {1.0f, 0, 1.0f},   // below 10 x every error
       {500.0f, 2, 0.0f}, // beyond 200 x the smallest visible detail's
       {12.0f, 1, 0.8f},  // 10 < 12 < 20: 1 - (12 - 10) / (20 - 10)
       {25.0f, 2, 1.0f - 5.0f / 380.0f},
   };
   for (const auto& c : cases)
   {
      EXPECT_EQ(c.detail, instance.selectCurrentDetailEx(c.tolerance)) << c.tolerance;
      EXPECT_NEAR(c.intra, instance.getCurrentIntraDetail(), 1e-5f) << c.tolerance;
   }
}

TEST_F(ShapeInstanceTest, AlphaAndDebrisCounts)
{
   std::unique_ptr<TSShape> shape = loadShape("limb24.dts");
   ASSERT_TRUE(shape);
   TSShapeInstance instance(shape.get(), false);
   instance.setAlphaAlways(0.99f);
   EXPECT_FALSE(instance.getAlphaAlways());
   instance.setAlphaAlways(0.5f);
   EXPECT_TRUE(instance.getAlphaAlways());
   EXPECT_EQ(0.5f, instance.getAlphaAlwaysValue());
   instance.incDebrisRefCount();
   instance.decDebrisRefCount();
   instance.decDebrisRefCount();
   EXPECT_EQ(0, instance.getDebrisRefCount());
   EXPECT_EQ(0, instance.setAlphaMaterials(false));
}

// ---- Skins, through the resource manager and a null device -------------------------

class SkinTest : public DataRoot
{
protected:
   static void SetUpTestSuite()
   {
      StringTable::create();
      Con::init();
   }
   static void TearDownTestSuite() { Con::shutdown(); }
   void SetUp() override
   {
      DataRoot::SetUp();
      GFXNullDevice* device = new GFXNullDevice;
      GFXDevice::setActive(S32(device->getDeviceIndex()));
      ConsoleCapture quiet;
      device->init(GFXVideoMode());
      std::filesystem::create_directories(mRoot.path() + "/common/shapes");
      for (const char* file :
           {"skin24.dts", "limb.ifl", "base.limb.png", "red.limb.png", "flag.png"})
         std::filesystem::copy_file(kShapes + file, mRoot.path() + "/common/shapes/" + file);
      ResourceManager->registerExtension(".dts", constructTSShape);
      ResourceManager->registerExtension(".png", constructBitmapPNG);
      const char* paths[] = {"common"};
      ResourceManager->setModPaths(1, paths);
      shape = ResourceManager->load("common/shapes/skin24.dts");
      ASSERT_TRUE(shape);
      ConsoleCapture capture;
      instance = std::make_unique<TSShapeInstance>(shape, true);
      errors = capture.errors();
   }
   void TearDown() override
   {
      instance.reset();
      shape.unlock();
      GFXDevice::destroyAll();
      DataRoot::TearDown();
   }
   std::string name(U32 i) const
   {
      const char* n = instance->getMaterialList()->getMaterialName(i);
      return n ? n : "(none)";
   }

   Resource<TSShape> shape;
   std::unique_ptr<TSShapeInstance> instance;
   std::vector<std::string> errors;
};

TEST_F(SkinTest, ASkinReplacesTheBasePrefixWhereItsFileExists)
{
   TSMaterialList* shared = instance->getMaterialList();
   ASSERT_EQ(shape->materialList, shared);
   // No material claims the names (no material map here): each is reported.
   EXPECT_NE(errors.end(), std::find(errors.begin(), errors.end(),
                                     "** MATERIAL base.limb.png on common/shapes/skin24.dts "
                                     "DOES NOT EXIST"));
   ASSERT_TRUE(shared->getMaterial(0));
   instance->reSkinName("red");
   EXPECT_TRUE(instance->ownMaterialList());
   EXPECT_NE(shared, instance->getMaterialList());
   EXPECT_EQ("red.limb.png", name(0));
   EXPECT_EQ("flag.png", name(1));
   EXPECT_TRUE(instance->getMaterialList()->getMaterial(0));
   EXPECT_STREQ("base.limb.png", shared->getMaterialName(0)); // the shape's own list is untouched

   TSShapeInstance other(shape, true);
   other.reSkinName("blue"); // no blue.limb.png: the base texture again
   EXPECT_STREQ("base.limb.png", other.getMaterialList()->getMaterialName(0));
   EXPECT_TRUE(other.getMaterialList()->getMaterial(0));
}

TEST_F(SkinTest, SkinNamesThatAreNotPlainNamesChangeNothing)
{
   for (const char* bad : {"../red", "red/x", "re d", "red.", "%s", "red\\x"})
   {
      ConsoleCapture capture;
      instance->reSkinName(bad);
      EXPECT_FALSE(instance->ownMaterialList()) << bad;
      EXPECT_EQ("base.limb.png", name(0)) << bad;
      EXPECT_EQ(1u, capture.warnings().size()) << bad;
   }
   instance->reSkinName("red_2-b"); // plain: letters, digits, '_' and '-'
   EXPECT_TRUE(instance->ownMaterialList());
   EXPECT_EQ("base.limb.png", name(0)); // no such file: the base again
}
} // namespace

// ---- Drawing, with probe meshes on a null device ------------------------------------

class RenderTest : public ShapeInstanceTest
{
protected:
   void SetUp() override
   {
      GFXNullDevice* device = new GFXNullDevice;
      GFXDevice::setActive(S32(device->getDeviceIndex()));
      {
         ConsoleCapture quiet;
         device->init(GFXVideoMode());
      }
      limb = std::make_unique<ProbedLimb>(0.0f, 0, 0.0f, 0);
      ASSERT_TRUE(limb->instance);
      shape = limb->shape.get();
      instance = limb->instance.get();
   }
   void TearDown() override
   {
      limb.reset();
      GFXDevice::destroyAll();
      ShapeInstanceTest::TearDown();
   }

   std::unique_ptr<ProbedLimb> limb;
   TSShape* shape = nullptr;
   TSShapeInstance* instance = nullptr;
   ProbeMesh& ball() { return limb->ball; }
   ProbeMesh& flag() { return limb->flag; }
};

TEST_F(RenderTest, ObjectsDrawUnderTheirNodesWithTheirFrames)
{
   GFXDevice* device = GFXDevice::getActive();
   MatrixF placed;
   placed.setPosition(Point3F(5, 0, 0));
   device->setWorldMatrix(placed);
   TSThread* thread = instance->addThread();
   instance->setSequence(thread, 6, 1.0f); // fade: the flag's frames 1
   instance->animate();
   instance->setCurrentDetail(0, 1.0f);
   instance->render();
   ASSERT_EQ(1u, ball().draws.size());
   ASSERT_EQ(1u, flag().draws.size());
   EXPECT_EQ(Point3F(5, 0, 1), ball().draws[0].world); // lower sits at (0, 0, 1)
   EXPECT_EQ(Point3F(5, 0, 0), flag().draws[0].world);
   EXPECT_EQ(1, flag().draws[0].frame);
   EXPECT_EQ(1, flag().draws[0].matFrame);
   EXPECT_EQ(placed, device->getWorldMatrix()); // nothing left pushed
   instance->mMeshObjects[2].frame = 2;         // beyond the mesh's two frames: frame 0
   instance->render();
   EXPECT_EQ(0, flag().draws.back().frame);
   EXPECT_EQ(1, flag().draws.back().matFrame);
   flag().draws.pop_back();
   ball().draws.pop_back();
   instance->mMeshObjects[1].visible = 0.01f; // at 0.01 and below: not drawn
   instance->setCurrentDetail(-1, 0.0f);
   instance->render();
   instance->render(0, 1.0f);
   EXPECT_EQ(1u, ball().draws.size());
   EXPECT_EQ(2u, flag().draws.size()); // once more, by render (0, 1)
}

TEST_F(RenderTest, DetailsCrossFadeBetweenTheirFadeMarks)
{
   shape->alphaIn[0] = 0.15f;
   shape->alphaOut[0] = 0.1f;
   instance->setAlphaAlways(0.5f);
   // (intra-detail, then per draw: instance alpha and merge factor, the
   // merge factor telling the next detail (drawn at 0) from this one).
   const struct
   {
      F32 intra;
      std::vector<std::pair<F32, F32>> draws;
   } cases[] = {
       {0.5f, {{0.5f, 0.5f}}},
       {0.2f, {{0.5f * (0.25f - 0.2f) / 0.15f, 0.0f}, {0.5f, 0.2f}}},
       {0.05f, {{0.5f, 0.0f}, {0.5f * 0.05f / 0.1f, 0.05f}}},
   };
   for (const auto& c : cases)
   {
      flag().draws.clear();
      instance->setCurrentDetail(0, c.intra);
      instance->render();
      ASSERT_EQ(c.draws.size(), flag().draws.size()) << c.intra;
      for (size_t i = 0; i < c.draws.size(); ++i)
      {
         EXPECT_NEAR(c.draws[i].first, flag().draws[i].alpha, 1e-6f) << c.intra << " draw " << i;
         EXPECT_EQ(c.draws[i].second, flag().draws[i].mergeFactor) << c.intra << " draw " << i;
      }
   }
}

// ---- Snapshots ------------------------------------------------------------

TEST(SnapshotTest, AlphaComesFromTheBlackAndWhiteRenders)
{
   // Pixels: opaque in both renders; left at the clear colours; half
   // covering (200, 0, 0) (100 over black, 227/127/127 over white).
   GBitmap black(3, 1, false, GFXFormatR8G8B8A8), white(3, 1, false, GFXFormatR8G8B8A8);
   const ColorI blacks[3] = {{90, 60, 30, 255}, {0, 0, 0, 0}, {100, 0, 0, 255}};
   const ColorI whites[3] = {{90, 60, 30, 255}, {255, 255, 255, 255}, {227, 127, 127, 255}};
   for (U32 x = 0; x < 3; ++x)
   {
      black.setColor(x, 0, blacks[x]);
      white.setColor(x, 0, whites[x]);
   }
   std::unique_ptr<GBitmap> picture(tsCombineSnapshot(black, white, 1));
   ASSERT_EQ(3u, picture->getWidth());
   const U8 expected[3][4] = {{30, 20, 10, 255}, {0, 0, 0, 0}, {100 * 255 / 384, 0, 0, 128}};
   for (U32 x = 0; x < 3; ++x)
      for (U32 c = 0; c < 4; ++c)
         EXPECT_EQ(expected[x][c], picture->getAddress(x, 0)[c]) << x << " " << c;

   // Supersampled: two opaque and two clear pixels in one 2 x 2 block.
   GBitmap black2(2, 2, false, GFXFormatR8G8B8A8), white2(2, 2, false, GFXFormatR8G8B8A8);
   for (U32 i = 0; i < 4; ++i)
   {
      black2.setColor(i % 2, i / 2, i < 2 ? ColorI(90, 60, 30, 255) : ColorI(0, 0, 0, 0));
      white2.setColor(i % 2, i / 2, i < 2 ? ColorI(90, 60, 30, 255) : ColorI(255, 255, 255, 255));
   }
   picture.reset(tsCombineSnapshot(black2, white2, 2));
   ASSERT_EQ(1u, picture->getWidth());
   const U8* p = picture->getAddress(0, 0);
   EXPECT_EQ(30, p[0]); // (90 + 90) / (3 + 3)
   EXPECT_EQ(20, p[1]);
   EXPECT_EQ(10, p[2]);
   EXPECT_EQ(255, p[3]); // 1530 / (3 x 2)
}
