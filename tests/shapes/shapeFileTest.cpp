// Shape files: fixtures written byte by byte by tools/dtsWriter.py
// (tests/fixtures/shapes/makeShapes.py) load into shapes whose records,
// meshes, links, fades, translucency and skip table are checked against
// what the fixtures hold; refused versions and malformed files fail with
// their console errors and nothing else.
#include "../consoleTestSupport.h"
#include "../core/resTestSupport.h"
#include "shapeTestSupport.h"
#include "core/memStream.h"
#include "shapes/tsMaterialList.h"
#include "shapes/tsMesh.h"
#include "shapes/tsShape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{

// The fixtures' name table (makeShapes.py).
enum Name : S32
{
   // Values are positions in the name table counted from 0, so Hand is 3, Walk 15 and Wave 18.
   // Inserting an entry in the middle shifts the ones after it, and the fixtures have to shift
   // with them.
   Root,
   Arm,
   Leg,
   Hand,
   Obj0,
   Obj1,
   Obj2,
   Obj3,
   Obj4,
   Obj5,
   Obj6,
   Detail100,
   Detail50,
   Bb20,
   Collision,
   Walk,
   AnimIfl,
   Decal0,
   Wave,
};

class ShapeFileTest : public ConsoleSuite
{
protected:
   // Static functions are not virtual: this one hides the base's, so it has to call it by name.
   // The console comes up first, then the shape statics.
   static void SetUpTestSuite()
   {
      ConsoleSuite::SetUpTestSuite();
      TSShape::initStatics();
   }
   // Console variables are global and outlive a test. Resetting here rather than at the end of the
   // skip test keeps levels from being skipped in later tests when an ASSERT ends that one early.
   void TearDown() override { Con::setIntVariable("$pref::TS::skipLoadDLs", 0); }

   // The shape the ".dts" loader makes of a fixture (null when refused), and
   // the console lines printed meanwhile.
   std::unique_ptr<TSShape> load(const std::string& name) { return loadShapeFixture(name, &lines); }

   // Tests compare this vector as a whole, including in a loop over several files, so they count
   // on it holding the lines of the latest load alone.
   std::vector<std::string> lines;
};

TEST_F(ShapeFileTest, AVersion24ShapeLoadsWithItsLinksFadesAndMeshes)
{
   std::unique_ptr<TSShape> shape = load("full24.dts");
   ASSERT_TRUE(shape) << (lines.empty() ? "" : lines[0]);
   EXPECT_TRUE(lines.empty());
   EXPECT_EQ(24, shape->readVersion);
   EXPECT_EQ(7, shape->exporterVersion);
   EXPECT_EQ(4, shape->nodes.size());
   EXPECT_EQ(7, shape->objects.size());
   EXPECT_FLOAT_EQ(2.5f, shape->radius);
   EXPECT_FLOAT_EQ(3.0f, shape->smallestVisibleSize);
   EXPECT_EQ(Point3F(1, 1, 1), shape->bounds.maxExtents);

   // Children of the root: arm, then leg; the hand under the arm.
   EXPECT_EQ(1, shape->nodes[0].firstChild);
   // The links are indices, with -1 ending a list: from node 0 the first child is 1, its sibling
   // 2, and 2 has none.
   EXPECT_EQ(2, shape->nodes[1].nextSibling);
   EXPECT_EQ(3, shape->nodes[1].firstChild);
   EXPECT_EQ(-1, shape->nodes[2].nextSibling);
   EXPECT_EQ(-1, shape->nodes[3].firstChild);
   // Objects on the root: 0 then 2; on the hand: 5 then 6; object 3 on none.
   EXPECT_EQ(0, shape->nodes[0].firstObject);
   EXPECT_EQ(2, shape->objects[0].nextSibling);
   EXPECT_EQ(-1, shape->objects[2].nextSibling);
   EXPECT_EQ(5, shape->nodes[3].firstObject);
   EXPECT_EQ(6, shape->objects[5].nextSibling);
   // Decals hang off objects through the same kind of index: object 0 heads a list at decal 0, and
   // -1 means object 1 carries none.
   EXPECT_EQ(0, shape->objects[0].firstDecal);
   EXPECT_EQ(-1, shape->objects[1].firstDecal);

   // Fades: into a billboard, the last drawn detail, a collision detail.
   const F32 alphaIn[4] = {-1.0f, 0.15f, 0.0f, 0.0f}, alphaOut[4] = {-1.0f, 0.1f, -1.0f, 0.0f};
   ASSERT_EQ(4, shape->alphaIn.size());
   for (S32 i = 0; i < 4; ++i)
   {
      EXPECT_FLOAT_EQ(alphaIn[i], shape->alphaIn[i]) << i;
      EXPECT_FLOAT_EQ(alphaOut[i], shape->alphaOut[i]) << i;
   }
   // Subshape 1 (objects 4 to 6) draws glass first; subshape 0 has none.
   EXPECT_EQ(4, shape->subShapeFirstTranslucentObject[0]);
   // The two 4s mean different things. For subshape 1 it is its own first object; for subshape 0,
   // objects 0 to 3, it is one past the end, so a walk from there to the end draws nothing.
   EXPECT_EQ(4, shape->subShapeFirstTranslucentObject[1]);
   EXPECT_EQ(TSShape::HasTranslucency | TSShape::AlignedScale, shape->flags);
   // Object 0's meshes blend 3 vertices at most, object 1's one.
   EXPECT_EQ(4, shape->mergeBufferSize);
   // Object 0's meshes share the first three places, so object 1's skin starts at 3 and needs one
   // more: 3 + 1 = 4, the size checked above.
   EXPECT_EQ(3, shape->meshes[2]->mergeBufferStart);
   // Detail 0: two triangles, a skin's and a sorted mesh's one each; detail
   // 1: a four-index strip (two) and the children's one each.
   EXPECT_EQ(4, shape->details[0].polyCount);
   EXPECT_EQ(4, shape->details[1].polyCount);
   EXPECT_EQ(4u, shape->collisionAccelerators.size());
}

TEST_F(ShapeFileTest, MeshesOfEveryKindAreReadAndChildrenShareTheirParentsArrays)
{
   std::unique_ptr<TSShape> shape = load("full24.dts");
   ASSERT_TRUE(shape);
   ASSERT_EQ(10, shape->meshes.size());
   // These kinds are what make the static casts below valid: 1 for the skins at 2 and 3, 3 for the
   // sorted mesh at 4, 2 for the decal at 9.
   const U32 kinds[10] = {0, 0, 1, 1, 3, 3, 0, 0, 0, 2};
   for (S32 i = 0; i < 10; ++i)
   {
      ASSERT_TRUE(shape->meshes[i]) << i;
      EXPECT_EQ(kinds[i], shape->meshes[i]->mKind) << i;
   }
   const TSMesh& square = *shape->meshes[0];
   EXPECT_EQ(4, square.numVerts);
   EXPECT_EQ(Point3F(1, 1, 0), square.verts[2]);
   EXPECT_EQ(6, square.numIndices);
   EXPECT_EQ(3, square.indices[5]);
   EXPECT_EQ(2, square.numMergeIndices);
   // The arrays themselves are compared, not their contents: a child points at its parent's
   // vertices, so changing or releasing them affects both meshes.
   EXPECT_EQ(square.verts, shape->meshes[1]->verts);
   EXPECT_EQ(square.tverts, shape->meshes[1]->tverts);
   // The child's strip 0 1 3 2 is drawn as the list (0, 1, 3), (3, 1, 2).
   const TSMesh& child = *shape->meshes[1];
   // Four strip indices give two triangles, hence six list indices. The strip's second triangle, 1
   // 3 2, has its first two indices swapped to 3 1 2 so that it keeps the facing of the first.
   ASSERT_EQ(1, child.numPrimitives);
   EXPECT_EQ(0u, child.primitives[0].matIndex);
   ASSERT_EQ(6, child.numIndices);
   EXPECT_EQ((std::vector<U16>{0, 1, 3, 3, 1, 2}),
             std::vector<U16>(child.indices, child.indices + child.numIndices));
   const TSSkinMesh& skin = static_cast<const TSSkinMesh&>(*shape->meshes[2]);
   EXPECT_EQ(3, skin.numWeights);
   EXPECT_EQ(1, skin.nodeIndex[0]);
   EXPECT_FLOAT_EQ(1.0f, skin.initialTransforms[0](3, 3));
   // Mesh 3 is the child of skin 2, so sharing extends to the arrays that only skins have.
   EXPECT_EQ(skin.weight, static_cast<const TSSkinMesh&>(*shape->meshes[3]).weight);
   const TSSortedMesh& sorted = static_cast<const TSSortedMesh&>(*shape->meshes[4]);
   EXPECT_EQ(1, sorted.numClusters);
   EXPECT_EQ(-1, sorted.clusters[0].frontCluster);
   EXPECT_TRUE(sorted.alwaysWriteDepth);
   const TSDecalMesh& decal = static_cast<const TSDecalMesh&>(*shape->meshes[9]);
   EXPECT_EQ(1, decal.numStartPrimitives);
   EXPECT_EQ(3, decal.numIndices);
}

TEST_F(ShapeFileTest, SequencesTriggersNamesAndMaterialsAreRead)
{
   std::unique_ptr<TSShape> shape = load("full24.dts");
   ASSERT_TRUE(shape);
   ASSERT_EQ(2u, shape->sequences.size());
   const TSShape::Sequence& walk = shape->sequences[0];
   EXPECT_EQ(Walk, walk.nameIndex);
   EXPECT_EQ(U32(TSShape::Sequence::Cyclic | TSShape::Sequence::AlignedScale), walk.flags);
   EXPECT_EQ(2, walk.numTriggers);
   EXPECT_EQ(3, walk.priority);
   EXPECT_FLOAT_EQ(0.5f, walk.toolBegin);
   // One set and one clear bit are tested, so a reader that fills or empties the whole set is
   // caught.
   EXPECT_TRUE(walk.rotationMatters.test(3));
   EXPECT_FALSE(walk.rotationMatters.test(2));
   // What a sequence animates is summed up in its dirty flags: this one touches transforms,
   // visibility and IFL frames, while the second touches mesh frames alone.
   EXPECT_EQ(U32(TSShape::Sequence::TransformDirty | TSShape::Sequence::VisDirty |
                 TSShape::Sequence::IflDirty),
             walk.dirtyFlags);
   EXPECT_EQ(U32(TSShape::Sequence::FrameDirty), shape->sequences[1].dirtyFlags);
   ASSERT_EQ(2u, shape->triggers.size());
   EXPECT_FLOAT_EQ(0.75f, shape->triggers[1].pos);
   EXPECT_EQ(4u, shape->nodeRotations.size());
   EXPECT_EQ(Point3F(10, 11, 12), shape->nodeTranslations[3]);
   EXPECT_EQ(2u, shape->nodeAlignedScales.size());
   EXPECT_EQ(1u, shape->groundTranslations.size());

   EXPECT_STREQ("hand", shape->getName(Hand));
   // The lookup ignores case, and its result is the position in the name table, here 14.
   EXPECT_EQ(Collision, shape->findName("COLLISION-1"));
   EXPECT_EQ(-1, shape->findName("nowhere at all"));
   // These finders take a name index and return an index into their own list. For the hand both
   // happen to be 3; the detail below shows the difference, with name 13 giving detail 2.
   EXPECT_EQ(3, shape->findNode(Hand));
   // Walk is a valid name but belongs to a sequence, so no node matches and the answer is -1.
   EXPECT_EQ(-1, shape->findNode(Walk));
   EXPECT_EQ(2, shape->findDetail(Bb20));
   EXPECT_EQ(1, shape->findSequence(Wave));
   EXPECT_EQ(-1, shape->findSequence(Root));

   ASSERT_TRUE(shape->materialList);
   EXPECT_EQ(3u, shape->materialList->getMaterialCount());
   EXPECT_STREQ("glass.png", shape->materialList->getMaterialName(1));
   EXPECT_EQ(nullptr, shape->materialList->getMaterialName(2)); // the IFL slot
}

TEST_F(ShapeFileTest, AVersion19ShapeMovesItsGroundFramesOutOfTheNodeKeys)
{
   std::unique_ptr<TSShape> shape = load("full19.dts");
   ASSERT_TRUE(shape) << (lines.empty() ? "" : lines[0]);
   EXPECT_EQ(19, shape->readVersion);
   EXPECT_EQ(10, shape->meshes.size());
   EXPECT_EQ(U32(TSMesh::DecalMeshType), shape->meshes[9]->mKind);
   EXPECT_EQ(4u, shape->nodeTranslations.size());
   const TSShape::Sequence& wave = shape->sequences[1];
   ASSERT_EQ(1u, shape->groundTranslations.size());
   // The ground frame's translation, stored among the node keys in this version, becomes entry 0
   // of the ground array, which is where the wave sequence's firstGroundFrame points.
   EXPECT_EQ(Point3F(7, 8, 9), shape->groundTranslations[0]); // node key 2
   EXPECT_EQ(0, wave.firstGroundFrame);
   EXPECT_EQ(0, shape->sequences[0].baseRotation);
   EXPECT_EQ(0, shape->sequences[0].baseTranslation);
   // The same sequence in full24.dts also carries AlignedScale. Without it here, the shape's own
   // flags are left with translucency only.
   EXPECT_EQ(U32(TSShape::Sequence::Cyclic), shape->sequences[0].flags);
   EXPECT_EQ(U32(TSShape::Sequence::Blend), wave.flags);
   EXPECT_EQ(U32(TSShape::HasTranslucency), shape->flags); // old sequences scale nothing
   EXPECT_EQ(4, shape->details[0].polyCount);
}

TEST_F(ShapeFileTest, ASubshapeWithoutTranslucencyPointsPastItsObjects)
{
   std::unique_ptr<TSShape> shape = load("opaque24.dts");
   ASSERT_TRUE(shape);
   // Subshape 1 holds objects 4 to 6, so 7 is one past its last and the translucent range is
   // empty.
   EXPECT_EQ(7, shape->subShapeFirstTranslucentObject[1]);
   EXPECT_EQ(0u, shape->flags & TSShape::HasTranslucency);
}

TEST_F(ShapeFileTest, SkippedDetailLevelsLoseTheirMeshesAndDrawTheFirstLoadedLevel)
{
   // The preference takes effect while a file is being loaded, so it has to be set before the
   // load; shapes already in memory keep their meshes.
   Con::setIntVariable("$pref::TS::skipLoadDLs", 2);
   std::unique_ptr<TSShape> shape = load("skip24.dts");
   ASSERT_TRUE(shape) << (lines.empty() ? "" : lines[0]);
   // Subshape 0 (objects 0 and 1, meshes 0-3) is gone; in subshape 1 the
   // meshes of object detail 0 are (detail 2 draws object detail 1).
   const bool kept[10] = {false, false, false, false, false, true, true, false, true, true};
   // Skipped meshes leave null entries and the array keeps its length, so the indices of the
   // others stay valid: 5, 6, 8 and 9 remain.
   for (S32 i = 0; i < 10; ++i)
      EXPECT_EQ(kept[i], shape->meshes[i] != nullptr) << i;
   // Mesh 5 shared the arrays of the skipped mesh 4: it has its own copy.
   EXPECT_EQ(Point3F(4, 0, 0), shape->meshes[5]->verts[0]);
   // Details 0 and 1 have lost their meshes, so both are pointed at subshape 1, object detail 1,
   // the same level detail 2 draws. Detail 3 keeps its own.
   for (S32 d = 0; d < 2; ++d)
   {
      EXPECT_EQ(1, shape->details[d].subShapeNum);
      EXPECT_EQ(1, shape->details[d].objectDetailNum);
   }
   EXPECT_EQ(2, shape->details[3].objectDetailNum);

   // Loading the same file with nothing skipped is the control: all ten meshes return, mesh 5
   // shares mesh 4's vertices again and the details keep their own levels.
   Con::setIntVariable("$pref::TS::skipLoadDLs", 0);
   shape = load("skip24.dts");
   ASSERT_TRUE(shape);
   for (S32 i = 0; i < 10; ++i)
      EXPECT_TRUE(shape->meshes[i]) << i;
   EXPECT_EQ(shape->meshes[4]->verts, shape->meshes[5]->verts);
   EXPECT_EQ(0, shape->details[0].subShapeNum);
   EXPECT_EQ(1, shape->details[1].objectDetailNum);
}

TEST_F(ShapeFileTest, VersionsAreTakenFromTheLowByteAndNewerFilesAreRefused)
{
   std::unique_ptr<TSShape> shape = load("version25.dts");
   EXPECT_FALSE(shape);
   EXPECT_EQ(std::vector<std::string>{"Error: attempt to load a version 25 dts-shape, can "
                                      "currently only load version 24 and before."},
             lines);
   shape = load("versionBits24.dts");
   ASSERT_TRUE(shape);
   EXPECT_EQ(0, shape->exporterVersion);
   EXPECT_EQ(24, shape->readVersion);
   // A shape with nothing in it is valid: the tables worked out after reading come out empty
   // instead of the load failing.
   shape = load("empty19.dts");
   ASSERT_TRUE(shape);
   EXPECT_TRUE(shape->alphaIn.empty());
   EXPECT_TRUE(shape->subShapeFirstTranslucentObject.empty());
   EXPECT_TRUE(shape->collisionAccelerators.empty());
   EXPECT_EQ(0, shape->mergeBufferSize);
   EXPECT_EQ(0u, shape->flags);
}

TEST_F(ShapeFileTest, ALargeGridCountsItsTriangles)
{
   std::unique_ptr<TSShape> shape = load("grid5000.dts");
   ASSERT_TRUE(shape);
   // The grid has 50 x 50 cells of two triangles, 5000 in all, on 51 x 51 = 2601 vertices.
   EXPECT_EQ(5000, shape->details[0].polyCount);
   EXPECT_EQ(2601, shape->meshes[0]->numVerts);
   Box3F box;
   shape->computeBounds(0, box);
   EXPECT_EQ(Box3F(0, 0, 0, 50, 50, 0), box);
}

// Every coordinate of the box and of its centre differs, so that reading
// the three floats of a point in any other order than x, y, z shows.
TEST_F(ShapeFileTest, BoundsAndCentresAreReadInTheOrderXYZ)
{
   std::unique_ptr<TSShape> shape = load("box24.dts");
   ASSERT_TRUE(shape) << (lines.empty() ? "" : lines[0]);
   const Box3F box(-4, -6, 0, 4, 6, 10);
   EXPECT_EQ(box, shape->bounds);
   EXPECT_EQ(Point3F(0, 0, 5), shape->center);
   ASSERT_EQ(1, shape->meshes.size());
   EXPECT_EQ(box, shape->meshes[0]->mBounds);
   EXPECT_EQ(Point3F(0, 0, 5), shape->meshes[0]->mCenter);
   // The vertices agree: the default pose moves the box by its node's (1, 2, 3).
   Box3F posed;
   // Worked through, the minimum is (-4 + 1, -6 + 2, 0 + 3) = (-3, -4, 3) and the maximum (4 + 1,
   // 6 + 2, 10 + 3) = (5, 8, 13).
   shape->computeBounds(0, posed);
   EXPECT_EQ(Box3F(-3, -4, 3, 5, 8, 13), posed);
}

TEST_F(ShapeFileTest, MalformedFilesFailWithOneErrorAndNothingElse)
{
   // Each entry names a fixture bad_<entry>.dts. The checks in the loop are EXPECTs, so one file's
   // failure does not keep the rest from being tried.
   const char* bad[] = {"cut",           "tailCut",        "wordsBeyondFile", "streamOrder",
                        "nodeCount",     "nodeParent",     "nodeCycle",       "objectNode",
                        "decalObject",   "meshRange",      "nameIndex",       "sevenWordSet",
                        "parentSelf",    "parentAfter",    "vertexIndex",     "primitiveRange",
                        "subshapeRange", "detailSubshape", "groundFrames",    "triggerRange",
                        "skinBone",      "nameCount",      "objectStates",    "decalStates"};
   for (const char* name : bad)
   {
      std::unique_ptr<TSShape> shape = load(std::string("bad_") + name + ".dts");
      EXPECT_FALSE(shape) << name;
      EXPECT_EQ(std::vector<std::string>{"Error: bad shape file."}, lines) << name;
   }
}

// --- IFL materials, through the resource manager --------------------------------------------

class ShapeIflTest : public DataRoot
{
protected:
   static void SetUpTestSuite()
   {
      StringTable::create();
      Con::init();
   }
   static void TearDownTestSuite() { Con::shutdown(); }

   // Puts the shape, and the list if wanted, under the data root before the manager gets its
   // paths, then loads it by resource name. The returned pointer is borrowed: the manager's entry
   // holds the shape, locked until TearDown.
   TSShape* loadFull(bool withList)
   {
      std::filesystem::create_directories(mRoot / "common/shapes");
      std::filesystem::copy_file(kShapes + "full24.dts", mRoot / "common/shapes/full24.dts");
      if (withList)
         std::filesystem::copy_file(kShapes + "anim.ifl", mRoot / "common/shapes/anim.ifl");
      ResourceManager->registerExtension(".dts", constructTSShape);
      const char* paths[] = {"common"};
      ResourceManager->setModPaths(1, paths);
      entry = ResourceManager->load("common/shapes/full24.dts");
      return entry ? static_cast<TSShape*>(entry->mInstance) : nullptr;
   }
   // The lock goes back while the manager is still there, before the base class tears down. The
   // entry is null when a test never got its shape.
   void TearDown() override
   {
      if (entry)
         ResourceManager->unlock(entry);
      DataRoot::TearDown();
   }

   ResourceObject* entry = nullptr;
};

TEST_F(ShapeIflTest, AThreeLineListGivesThreeTimedFrames)
{
   TSShape* shape = loadFull(true);
   ASSERT_TRUE(shape);
   ConsoleCapture capture;
   shape->initIflMaterials("common/shapes");
   // This suite sets up no material map, so the error is expected; the frames are added all the
   // same, as the checks below show.
   EXPECT_EQ(std::vector<std::string>{"Error, cannot find the global material map object"},
             capture.errors());
   const TSShape::IflMaterial& ifl = shape->iflMaterials[0];
   // Frames are appended after the file's three materials, 0 to 2, so they take 3 to 5 and the
   // count becomes 6.
   EXPECT_EQ(3, ifl.firstFrame);
   EXPECT_EQ(3, ifl.numFrames);
   EXPECT_EQ(0, ifl.firstFrameOffTimeIndex);
   TSMaterialList& list = *shape->materialList;
   ASSERT_EQ(6u, list.getMaterialCount());
   const char* frames[3] = {"a", "b", "c"};
   // Off times accumulate: the first frame ends at 2/30 s, having lasted two thirtieths, and the
   // next two last one each. At 2.5/30 s the second frame, b, would be showing.
   const F32 offTimes[3] = {2.0f / 30.0f, 3.0f / 30.0f, 4.0f / 30.0f};
   for (U32 i = 0; i < 3; ++i)
   {
      EXPECT_STREQ(frames[i], list.getMaterialName(3 + i));
      EXPECT_EQ(U32(TSMaterialList::IflFrame), list.getFlags(3 + i));
      EXPECT_EQ(S32(3 + i), list.getReflectanceMap(3 + i));
      EXPECT_FLOAT_EQ(offTimes[i], shape->iflFrameOffTimes[i]);
   }
   EXPECT_TRUE(shape->flags & TSShape::IflInit);
   shape->initIflMaterials("common/shapes"); // once only
   // Reading the list a second time would have appended three more frames and made this 9.
   EXPECT_EQ(6u, list.getMaterialCount());
}

TEST_F(ShapeIflTest, AMissingListLeavesTheSlotWithoutFrames)
{
   TSShape* shape = loadFull(false);
   ASSERT_TRUE(shape);
   ConsoleCapture capture;
   shape->initIflMaterials("common/shapes");
   EXPECT_TRUE(capture.all().empty());
   // Without a list the first frame stays at the slot itself, material 2, with a count of 0, and
   // the material list keeps its three entries.
   EXPECT_EQ(2, shape->iflMaterials[0].firstFrame);
   EXPECT_EQ(0, shape->iflMaterials[0].numFrames);
   EXPECT_EQ(3u, shape->materialList->getMaterialCount());
}
} // namespace
