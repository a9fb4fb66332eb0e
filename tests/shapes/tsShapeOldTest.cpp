// Shape files of version 18 and below (tests/fixtures/shapes/makeShapes.py,
// written with dtsWriter.write_old): their plain layout converted into the
// reader's streams gives the subshape counts, the smallest visible detail,
// old skins as objects of their own and keys reordered member by member;
// files whose counts or indices do not hold fail with the reader's error.
#include "shapeTestSupport.h"
#include "shapes/tsMaterialList.h"
#include "shapes/tsMesh.h"
#include "shapes/tsShape.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
const std::string kOldVersion = "... Shape with old version.";

class OldShapeTest : public ::testing::Test
{
protected:
   static void SetUpTestSuite() { TSShape::initStatics(); }
   std::unique_ptr<TSShape> load(const std::string& name) { return loadShapeFixture(name, &lines); }
   std::vector<std::string> lines;
};

TEST_F(OldShapeTest, SubshapeCountsAndTheSmallestVisibleDetailComeFromTheOldFields)
{
   std::unique_ptr<TSShape> shape = load("subshapes18.dts");
   ASSERT_TRUE(shape) << (lines.size() > 1 ? lines[1] : "");
   EXPECT_EQ(std::vector<std::string>{kOldVersion}, lines);
   EXPECT_EQ(18, shape->readVersion);
   ASSERT_EQ(2, shape->subShapeNumObjects.size());
   EXPECT_EQ(0, shape->subShapeFirstObject[0]);
   EXPECT_EQ(5, shape->subShapeFirstObject[1]);
   EXPECT_EQ(5, shape->subShapeNumObjects[0]);
   EXPECT_EQ(3, shape->subShapeNumObjects[1]);
   EXPECT_EQ(1, shape->subShapeNumNodes[0]);
   EXPECT_EQ(0, shape->subShapeNumNodes[1]);
   EXPECT_EQ(64.0f, shape->smallestVisibleSize);
   EXPECT_EQ(0, shape->smallestVisibleDL);
   ASSERT_EQ(2, shape->details.size());
   for (const TSShape::Detail& detail : shape->details)
   {
      EXPECT_EQ(-1.0f, detail.averageError);
      EXPECT_EQ(-1.0f, detail.maxError);
   }
   EXPECT_EQ(5, shape->details[0].polyCount); // a triangle per object of subshape 0

   // Every object keeps its triangle; old meshes get their bounds computed.
   ASSERT_EQ(8, shape->meshes.size());
   for (S32 i = 0; i < 8; ++i)
   {
      ASSERT_TRUE(shape->meshes[i]);
      EXPECT_EQ(i, shape->objects[i].startMeshIndex);
      EXPECT_EQ(F32(i), shape->meshes[i]->mBounds.minExtents.x);
      EXPECT_EQ(F32(i + 1), shape->meshes[i]->mBounds.maxExtents.x);
   }
   ASSERT_EQ(1, shape->sequences.size());
   EXPECT_EQ(shape->findName("blink"), shape->sequences[0].nameIndex);
   EXPECT_EQ(8, shape->sequences[0].baseObjectState);
   EXPECT_TRUE(shape->sequences[0].visMatters.test(1));
   ASSERT_TRUE(shape->materialList);
   EXPECT_EQ(1u, shape->materialList->getMaterialCount());
}

TEST_F(OldShapeTest, AFileWithoutAMaterialListLoadsWithNone)
{
   std::unique_ptr<TSShape> shape = load("noMaterials18.dts");
   ASSERT_TRUE(shape) << (lines.size() > 1 ? lines[1] : "");
   EXPECT_FALSE(shape->materialList);
   EXPECT_TRUE(shape->preloadMaterialList());
   ASSERT_EQ(8, shape->meshes.size());
   EXPECT_EQ(5, shape->details[0].polyCount);
}

TEST_F(OldShapeTest, MeshesOfEveryKindAndTheirMaterialsConvert)
{
   std::unique_ptr<TSShape> shape = load("full18.dts");
   ASSERT_TRUE(shape) << (lines.size() > 1 ? lines[1] : "");
   EXPECT_EQ(7, shape->exporterVersion);
   const U32 kinds[] = {0, 0, 1, 1, 3, 3, 0, 0, 0, 2};
   ASSERT_EQ(10, shape->meshes.size());
   for (S32 i = 0; i < 10; ++i)
   {
      ASSERT_TRUE(shape->meshes[i]) << i;
      EXPECT_EQ(kinds[i], shape->meshes[i]->mKind) << i;
   }
   // The strip child keeps its own copy of the square's corners.
   EXPECT_EQ(4, shape->meshes[1]->numVerts);
   EXPECT_EQ(Point3F(1, 1, 0), shape->meshes[1]->verts[2]);
   const auto* skin = static_cast<const TSSkinMesh*>(shape->meshes[2]);
   EXPECT_EQ(3, skin->numWeights);
   EXPECT_EQ(1, skin->nodeIndex[0]);
   EXPECT_EQ(1.0f, skin->weight[2]);
   const auto* sorted = static_cast<const TSSortedMesh*>(shape->meshes[4]);
   EXPECT_EQ(1, sorted->numClusters);
   EXPECT_TRUE(sorted->alwaysWriteDepth);
   const auto* decal = static_cast<const TSDecalMesh*>(shape->meshes[9]);
   EXPECT_EQ(3, decal->numIndices);
   EXPECT_EQ(1, decal->numStartPrimitives);
   EXPECT_EQ(0, decal->materialIndex);
   // The last detail of a size of 0 or more: the billboard, 20 pixels.
   EXPECT_EQ(20.0f, shape->smallestVisibleSize);
   EXPECT_EQ(2, shape->smallestVisibleDL);
   // Old ground frames moved out of the node keys (node state 6: key 2).
   ASSERT_EQ(1, shape->sequences[1].numGroundFrames);
   EXPECT_EQ(Point3F(7, 8, 9),
             shape->groundTranslations[shape->sequences[1].firstGroundFrame]);
   ASSERT_TRUE(shape->materialList);
   EXPECT_EQ(3u, shape->materialList->getFlags(0));
   EXPECT_EQ(0x104u, shape->materialList->getFlags(1));
}

TEST_F(OldShapeTest, OldSkinsBecomeObjectsWithOneSkinPerDetail)
{
   std::unique_ptr<TSShape> shape = load("skins18.dts");
   ASSERT_TRUE(shape) << (lines.size() > 1 ? lines[1] : "");
   // Skins 0 and 1 of detail 0, skin 2 of detail 1: the first new object
   // draws skins 0 and 2, the second skin 1 alone.
   ASSERT_EQ(3, shape->objects.size());
   ASSERT_EQ(4, shape->meshes.size());
   const struct
   {
      S32 object, numMeshes, start;
      std::vector<F32> skinOffsets; // the x of each mesh's first vertex
   } objects[] = {{1, 2, 1, {10.0f, 12.0f}}, {2, 1, 3, {11.0f}}};
   for (const auto& expected : objects)
   {
      const TSShape::Object& object = shape->objects[expected.object];
      EXPECT_EQ(expected.numMeshes, object.numMeshes);
      EXPECT_EQ(expected.start, object.startMeshIndex);
      EXPECT_EQ(-1, object.nodeIndex);
      for (S32 d = 0; d < object.numMeshes; ++d)
      {
         const TSMesh* mesh = shape->meshes[object.startMeshIndex + d];
         ASSERT_TRUE(mesh);
         ASSERT_EQ(U32(TSMesh::SkinMeshType), mesh->mKind);
         EXPECT_EQ(expected.skinOffsets[d],
                   static_cast<const TSSkinMesh*>(mesh)->initialVerts[0].x);
      }
   }
   EXPECT_EQ(3, shape->subShapeNumObjects[0]);
   // A visible state per new object after the old object's; the sequence's
   // key state moved behind them.
   ASSERT_EQ(4, shape->objectStates.size());
   const F32 vis[] = {1.0f, 1.0f, 1.0f, 0.25f};
   for (S32 i = 0; i < 4; ++i)
      EXPECT_EQ(vis[i], shape->objectStates[i].vis) << i;
   EXPECT_EQ(3, shape->sequences[0].baseObjectState);
   // Detail 0 draws the triangle, skins 0 and 1; detail 1 skin 2 alone.
   EXPECT_EQ(3, shape->details[0].polyCount);
   EXPECT_EQ(1, shape->details[1].polyCount);
}

TEST_F(OldShapeTest, Version16KeysAreStoredMemberByMember)
{
   std::unique_ptr<TSShape> shape = load("keys16.dts");
   ASSERT_TRUE(shape) << (lines.size() > 1 ? lines[1] : "");
   ASSERT_EQ(1, shape->sequences.size());
   const TSShape::Sequence& seq = shape->sequences[0];
   const S32 keys = 3, members = 2;
   ASSERT_EQ(keys, seq.numKeyframes);
   // Keyframe 1 names node state 2 (the first key behind the two default
   // states) and object state 2.
   EXPECT_EQ(0, seq.baseRotation);
   EXPECT_EQ(0, seq.baseTranslation);
   EXPECT_EQ(2, seq.baseObjectState);
   ASSERT_EQ(keys * members, shape->nodeTranslations.size());
   for (S32 j = 0; j < members; ++j)
      for (S32 i = 0; i < keys; ++i)
      {
         const S32 at = j * keys + i;
         EXPECT_EQ(F32(10 * i + j), shape->nodeTranslations[seq.baseTranslation + at].x);
         EXPECT_EQ(100 * i + j, shape->nodeRotations[seq.baseRotation + at].x);
         EXPECT_EQ(10 * i + j, shape->objectStates[seq.baseObjectState + at].frameIndex);
      }
   // The default pose is left as it was; the meshes follow the keys.
   EXPECT_EQ(Point3F(1, 0, 0), shape->defaultTranslations[1]);
   ASSERT_EQ(2, shape->meshes.size());
   ASSERT_TRUE(shape->meshes[1]);
   EXPECT_EQ(Point3F(2, 0, 0), shape->meshes[1]->verts[0]);
   EXPECT_EQ(3, shape->meshes[1]->numIndices);
}

TEST_F(OldShapeTest, Version15MeshSlotsLeaveUnlistedSlotsEmpty)
{
   std::unique_ptr<TSShape> shape = load("slots15.dts");
   ASSERT_TRUE(shape) << (lines.size() > 1 ? lines[1] : "");
   ASSERT_EQ(3, shape->meshes.size());
   ASSERT_TRUE(shape->meshes[0]);
   EXPECT_FALSE(shape->meshes[1]);
   ASSERT_TRUE(shape->meshes[2]);
   EXPECT_EQ(Point3F(2, 0, 0), shape->meshes[2]->verts[0]);
   EXPECT_EQ(2, shape->details[0].polyCount);
}

TEST_F(OldShapeTest, OldFilesWhoseCountsOrIndicesDoNotHoldAreRefused)
{
   const char* const files[] = {
       "bad_nodeCount18.dts",     // more nodes than the file holds
       "bad_cut18.dts",           // the file ends inside the material list
       "bad_meshRange18.dts",     // an object's meshes run past the last
       "bad_subshapeOrder18.dts", // first objects going backwards
       "bad_normalCount18.dts",   // normals that are not one per vertex
       "bad_meshKind18.dts",      // a mesh of no known kind
       "bad_objectNode18.dts",    // an object on a node that does not exist
       "bad_skinWeights18.dts",   // weight arrays of different lengths
       "bad_skinBone18.dts",      // a skin bound to a node that does not exist
       "bad_keyframe16.dts",      // a first keyframe outside the table
       "bad_keysPastStates16.dts", // keys beyond the node states
       "bad_keyframeOrder16.dts", // an end keyframe before the first
       "bad_meshSlots15.dts",     // more listed meshes than mesh records
   };
   for (const char* file : files)
   {
      EXPECT_FALSE(load(file)) << file;
      EXPECT_EQ((std::vector<std::string>{kOldVersion, "Error: bad shape file."}), lines) << file;
   }
}
} // namespace
