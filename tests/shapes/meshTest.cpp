// Meshes of meshes24.dts (tests/fixtures/shapes/makeShapes.py): strips
// drawn as lists, tangents, the skin blend against a Python reference,
// vertex merging, polygon lists, features, support, the convex hull and the
// exact ray cast, bounds, the normal table, device buffers and render
// instances on the recording device, and records written back byte for
// byte as the Python writer writes them.
#include "../consoleTestSupport.h"
#include "collision/concretePolyList.h"
#include "collision/convex.h"
#include "gfx/Null/gfxRecordingDevice.h"
#include "gfx/renderInstance/renderElemMgr.h"
#include "gfx/renderInstance/renderInstMgr.h"
#include "shapeTestSupport.h"
#include "shapes/tsMaterialList.h"
#include "shapes/tsMesh.h"
#include "shapes/tsShapeAlloc.h"
#include "sim/container.h"
#include "sim/sceneObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

namespace
{
enum MeshNumber
{
   Strips,
   Quads,
   Cube,
   Merge,
   Skin,
   Sorted,
};

class MeshTest : public ConsoleSuite
{
protected:
   static void SetUpTestSuite()
   {
      ConsoleSuite::SetUpTestSuite();
      TSShape::initStatics();
   }
   void SetUp() override
   {
      std::vector<std::string> lines;
      shape = loadShapeFixture("meshes24.dts", &lines);
      ASSERT_TRUE(shape) << (lines.empty() ? "" : lines[0]);
   }
   void TearDown() override
   {
      TSMesh::smNodeTransforms = nullptr;
      TSMesh::smMeshObjectVertexBuffer = nullptr;
      TSMesh::smMergeFactor = 1.0f;
   }
   TSMesh& mesh(MeshNumber n) { return *shape->meshes[n]; }
   static std::vector<U16> indicesOf(const TSMesh& m)
   {
      return std::vector<U16>(m.indices, m.indices + m.numIndices);
   }

   std::unique_ptr<TSShape> shape;
};

void expectNear(const Point3F& expected, const Point3F& actual, F32 tolerance = 1e-5f)
{
   EXPECT_NEAR(expected.x, actual.x, tolerance);
   EXPECT_NEAR(expected.y, actual.y, tolerance);
   EXPECT_NEAR(expected.z, actual.z, tolerance);
}

F32 floatOf(U32 word)
{
   F32 value;
   std::memcpy(&value, &word, sizeof(value));
   return value;
}

// --- primitives ----------------------------------------------------------------------------

TEST_F(MeshTest, StripsBecomeOneListPerRunOfMaterial)
{
   // Strips 0-4 and 5 5 6 7 (material 0), a list and two strips of
   // material 1, the last of only two indices.
   const TSMesh& m = mesh(Strips);
   ASSERT_EQ(2, m.numPrimitives);
   EXPECT_EQ(0u, m.primitives[0].matIndex);
   EXPECT_EQ(0, m.primitives[0].start);
   EXPECT_EQ(12, m.primitives[0].numElements);
   EXPECT_EQ(1u, m.primitives[1].matIndex);
   EXPECT_EQ(12, m.primitives[1].start);
   EXPECT_EQ(6, m.primitives[1].numElements);
   EXPECT_EQ((std::vector<U16>{0, 1, 2, 2, 1, 3, 2, 3, 4, 6, 5, 7, 0, 1, 2, 2, 3, 4}),
             indicesOf(m));
   EXPECT_EQ(6, m.getNumPolys());
}

TEST_F(MeshTest, SortedMeshesKeepTheirStripsAndDrawOrCollideWithNothing)
{
   auto& sorted = static_cast<TSSortedMesh&>(mesh(Sorted));
   ASSERT_EQ(2, sorted.numPrimitives);
   EXPECT_EQ(0u, sorted.primitives[0].matIndex);
   EXPECT_EQ(U32(TSDrawPrimitive::Strip), sorted.primitives[1].matIndex);
   EXPECT_EQ((std::vector<U16>{0, 1, 2, 0, 1, 2, 3}), indicesOf(sorted));
   // The dropped two-index strip no longer counts in the cluster's range.
   EXPECT_EQ(0, sorted.clusters[0].startPrimitive);
   EXPECT_EQ(2, sorted.clusters[0].endPrimitive);
   EXPECT_EQ(3, sorted.getNumPolys());

   ConcretePolyList list;
   U32 key = 0;
   EXPECT_FALSE(sorted.buildPolyList(0, &list, key));
   EXPECT_TRUE(list.isEmpty());
   RayInfo info;
   EXPECT_FALSE(sorted.castRay(0, Point3F(0.2f, 0.2f, 5), Point3F(0.2f, 0.2f, -5), &info));
   EXPECT_FALSE(sorted.buildConvexHull());
}

// --- tangents --------------------------------------------------------------------------------

TEST_F(MeshTest, TangentsFollowTheTextureAndMirroredTexturesFlipTheHandedness)
{
   const TSMesh& m = mesh(Quads);
   ASSERT_EQ(8u, m.getTangents().size());
   for (S32 v = 0; v < 4; ++v)
   {
      expectNear(Point3F(1, 0, 0), m.getTangents()[v]);
      EXPECT_EQ(1.0f, m.getTangentsW()[v].w) << v;
   }
   for (S32 v = 4; v < 8; ++v)
   {
      expectNear(Point3F(-1, 0, 0), m.getTangents()[v]);
      EXPECT_EQ(-1.0f, m.getTangentsW()[v].w) << v;
   }
}

// --- skins -----------------------------------------------------------------------------------

TEST_F(MeshTest, SkinVerticesLandAtTheWeightedBlendOfTheirBones)
{
   // The reference: the pose's four node matrices, then per initial vertex
   // the blended position and normal (makeShapes.py, in double precision).
   std::ifstream in(kShapes + "skinBlend.txt");
   ASSERT_TRUE(in);
   MatrixF pose[4];
   for (MatrixF& m : pose)
      for (F32& value : m.m)
         in >> value;
   std::vector<std::pair<Point3F, Point3F>> expected(3);
   for (auto& [p, n] : expected)
      in >> p.x >> p.y >> p.z >> n.x >> n.y >> n.z;
   ASSERT_TRUE(in);

   auto& skin = static_cast<TSSkinMesh&>(mesh(Skin));
   TSMesh::smNodeTransforms = pose;
   skin.updateSkin();
   ASSERT_EQ(3, skin.numVerts);
   for (S32 v = 0; v < 3; ++v)
   {
      SCOPED_TRACE(v);
      expectNear(expected[v].first, skin.verts[v]);
      expectNear(expected[v].second, skin.norms[v]);
   }
   // Vertex 0's normal blends two rotations and is renormalised.
   EXPECT_NEAR(1.0f, skin.norms[0].len(), 1e-5f);

   // Skins never cast against a hull; their polygon lists are the posed ones.
   EXPECT_FALSE(skin.castRay(0, Point3F(0, 0, 5), Point3F(0, 0, -5), nullptr));
   ConcretePolyList list;
   U32 key = 0;
   EXPECT_TRUE(skin.buildPolyList(0, &list, key));
   ASSERT_EQ(3u, list.mVertexList.size());
   expectNear(expected[2].first, list.mVertexList[2]);
   Box3F box;
   skin.computeBounds(MatrixF(), box, 0, nullptr, nullptr);
   EXPECT_EQ(Point3F(0, 0, 0), box.minExtents); // of the initial vertices
   EXPECT_EQ(Point3F(1, 1, 1), box.maxExtents);
}

// --- vertex merge ----------------------------------------------------------------------------

TEST_F(MeshTest, MergeVerticesMoveTowardsTheirTargetsAndComeBack)
{
   TSMesh& m = mesh(Merge);
   ASSERT_EQ(2, m.getNumMergeIndices());
   TSMesh::smMergeVerts.setSize(U32(m.mergeBufferStart + 2));
   TSMesh::smMergeTVerts.setSize(U32(m.mergeBufferStart + 2));
   TSMesh::smMergeFactor = 0.25f;
   m.applyVertexMerge();
   // Vertex 2 towards vertex 0; vertex 3 towards vertex 2 as it was.
   expectNear(Point3F(1, 1, 0), m.verts[2]);
   expectNear(Point3F(3, 5, 0), m.verts[3]);
   EXPECT_NEAR(0.25f, m.tverts[2].x, 1e-6f);
   EXPECT_NEAR(0.75f, m.tverts[3].x, 1e-6f);
   m.restoreVertexMerge();
   EXPECT_EQ(Point3F(4, 4, 0), m.verts[2]);
   EXPECT_EQ(Point3F(0, 8, 0), m.verts[3]);
   EXPECT_EQ(Point2F(0, 1), m.tverts[3]);

   // Queries merge fully: every merge vertex sits on its target.
   TSMesh::smMergeFactor = 0.0f;
   m.applyVertexMerge();
   ConcretePolyList list;
   U32 key = 0;
   ASSERT_TRUE(m.buildPolyList(0, &list, key));
   EXPECT_EQ(Point3F(0, 0, 0), list.mVertexList[2]);
   EXPECT_EQ(Point3F(4, 4, 0), list.mVertexList[3]);
   m.restoreVertexMerge();

   // A merge buffer the instance did not size leaves the mesh alone.
   TSMesh::smMergeVerts.clear();
   m.applyVertexMerge();
   EXPECT_EQ(Point3F(4, 4, 0), m.verts[2]);
}

// Counts read from a file at the ends of their range neither wrap nor touch
// the mesh (the sanitizers stop the test on an overflow).
TEST_F(MeshTest, MergeCountsAtTheEndsOfTheirRangeLeaveTheMeshAlone)
{
   TSMesh& m = mesh(Merge);
   const S32 vertsPerFrame = m.vertsPerFrame, start = m.mergeBufferStart;
   TSMesh::smMergeVerts.setSize(U32(start + 2));
   TSMesh::smMergeTVerts.setSize(U32(start + 2));
   TSMesh::smMergeFactor = 0.0f;
   const struct
   {
      S32 vertsPerFrame, bufferStart;
   } cases[] = {{S32_MIN, start}, {vertsPerFrame, S32_MAX}, {vertsPerFrame, S32_MAX - 1}};
   for (const auto& c : cases)
   {
      m.vertsPerFrame = c.vertsPerFrame;
      m.mergeBufferStart = c.bufferStart;
      m.applyVertexMerge();
      m.restoreVertexMerge();
      EXPECT_EQ(Point3F(4, 4, 0), m.verts[2]) << c.vertsPerFrame << " " << c.bufferStart;
      EXPECT_EQ(Point3F(0, 8, 0), m.verts[3]) << c.vertsPerFrame << " " << c.bufferStart;
   }
   m.vertsPerFrame = vertsPerFrame;
   m.mergeBufferStart = start;
}

// --- collision -------------------------------------------------------------------------------

TEST_F(MeshTest, PolygonListsFeaturesAndSupportCoverTheCube)
{
   TSMesh& cube = mesh(Cube);
   ConcretePolyList list;
   U32 key = 5;
   ASSERT_TRUE(cube.buildPolyList(0, &list, key));
   EXPECT_EQ(17u, key);
   ASSERT_EQ(12u, list.mPolyList.size());
   EXPECT_EQ(8u, list.mVertexList.size());
   EXPECT_EQ(2u, list.mPolyList[0].material); // the +x face
   EXPECT_EQ(5u, list.mPolyList[0].surfaceKey);
   EXPECT_EQ(0u, list.mPolyList[2].material);
   // The polygon's plane faces out of the cube.
   EXPECT_NEAR(1.0f, list.mPolyList[0].plane.x, 1e-6f);

   ConvexFeature feature;
   feature.mVertexList.push_back(Point3F(9, 9, 9)); // earlier features stay
   MatrixF move;
   move.setPosition(Point3F(10, 0, 0));
   cube.getFeatures(0, move, Point3F(1, 1, 1), &feature, nullptr);
   ASSERT_EQ(9u, feature.mVertexList.size());
   EXPECT_EQ(Point3F(11, 1, 1), feature.mVertexList[8]);
   ASSERT_EQ(12u, feature.mFaceList.size());
   EXPECT_EQ(18u, feature.mEdgeList.size()); // 12 sides and 6 diagonals
   expectNear(Point3F(1, 0, 0), feature.mFaceList[0].normal);
   EXPECT_EQ(1u + 1u, feature.mFaceList[0].vertex[0]);
   for (const ConvexFeature::Edge& edge : feature.mEdgeList)
      EXPECT_LT(edge.vertex[0], edge.vertex[1]);

   F32 best = 2.5f;
   Point3F point(-1, -1, -1);
   cube.support(0, Point3F(1, 1, 1), &best, &point);
   EXPECT_EQ(3.0f, best);
   EXPECT_EQ(Point3F(1, 1, 1), point);
   cube.support(0, Point3F(1, 0, 0), &best, &point); // nothing beyond 3
   EXPECT_EQ(Point3F(1, 1, 1), point);
}

TEST_F(MeshTest, TheHullRayCastFindsTheEnteringPlaneAndMissesFromInside)
{
   TSMesh& cube = mesh(Cube);
   RayInfo info;
   ASSERT_TRUE(cube.castRay(0, Point3F(2, 0.5f, 0.5f), Point3F(0.5f, 0.5f, 0.5f), &info));
   EXPECT_NEAR(2.0f / 3.0f, info.t, 1e-6f);
   expectNear(Point3F(1, 0, 0), info.normal);
   EXPECT_EQ(2, info.face);
   EXPECT_EQ(6, cube.getPlanesPerFrame()); // coplanar triangles share a plane
   ASSERT_TRUE(cube.castRay(0, Point3F(0.25f, 0.5f, 3), Point3F(0.25f, 0.5f, -3), &info));
   EXPECT_NEAR(1.0f / 3.0f, info.t, 1e-6f);
   expectNear(Point3F(0, 0, 1), info.normal);
   EXPECT_EQ(0, info.face);

   const struct
   {
      Point3F start, end;
   } misses[] = {
       {Point3F(0.5f, 0.5f, 0.5f), Point3F(2, 0.5f, 0.5f)}, // from inside
       {Point3F(2, 2, 2), Point3F(3, 3, 3)},                // away from it
       {Point3F(2, 0.5f, 0.5f), Point3F(1.5f, 0.5f, 0.5f)}, // stops short
       {Point3F(-1, 2, 0.5f), Point3F(2, 2, 0.5f)},         // passes beside
   };
   for (const auto& miss : misses)
      EXPECT_FALSE(cube.castRay(0, miss.start, miss.end, &info));
   EXPECT_TRUE(cube.castRay(0, Point3F(2, 0.5f, 0.5f), Point3F(0, 0.5f, 0.5f), nullptr));
}

TEST_F(MeshTest, TheExactRayCastGivesMaterialDistanceAndTextureCoordinate)
{
   TSMesh& cube = mesh(Cube);
   RayInfo info;
   ASSERT_TRUE(
       cube.castRayRendered(0, Point3F(3, 0.25f, 0.75f), Point3F(0, 0.25f, 0.75f), &info));
   EXPECT_EQ(2, info.face);
   EXPECT_NEAR(2.0f, info.distance, 1e-5f);
   expectNear(Point3F(1, 0.25f, 0.75f), info.point);
   // Texture coordinates are (x, y) of the corners: here (1, 0.25).
   EXPECT_NEAR(1.0f, floatOf(info.data[0]), 1e-5f);
   EXPECT_NEAR(0.25f, floatOf(info.data[1]), 1e-5f);
   // From inside, every face turns its back: nothing is hit.
   EXPECT_FALSE(
       cube.castRayRendered(0, Point3F(0.5f, 0.5f, 0.5f), Point3F(3, 0.5f, 0.5f), &info));
}

TEST_F(MeshTest, BoundsAreThoseOfTheTransformedVertices)
{
   TSMesh& cube = mesh(Cube);
   EXPECT_EQ(7.0f, cube.mRadius); // the file's radius is a whole number
   MatrixF transform;
   transform.setPosition(Point3F(0, 0, 10));
   Box3F box;
   Point3F center;
   F32 radius = 0.0f;
   cube.computeBounds(transform, box, 0, &center, &radius);
   EXPECT_EQ(Point3F(0, 0, 10), box.minExtents);
   EXPECT_EQ(Point3F(1, 1, 11), box.maxExtents);
   EXPECT_EQ(Point3F(0.5f, 0.5f, 10.5f), center);
   EXPECT_NEAR(std::sqrt(0.75f), radius, 1e-6f);
   cube.computeBounds(transform, box, 3, &center, &radius); // no such frame
   EXPECT_EQ(0.0f, radius);
   // A file's frame size and a caller's frame whose product leaves the
   // integers name no frame either (and no vertex outside the mesh).
   const S32 vertsPerFrame = cube.vertsPerFrame;
   const struct
   {
      S32 vertsPerFrame, frame;
   } noFrame[] = {{-655357, 1835099476}, {S32_MIN, 1}, {vertsPerFrame, S32_MAX}, {S32_MAX, 2}};
   for (const auto& c : noFrame)
   {
      cube.vertsPerFrame = c.vertsPerFrame;
      radius = 1.0f;
      cube.computeBounds(transform, box, c.frame, &center, &radius);
      EXPECT_EQ(0.0f, radius) << c.vertsPerFrame << " " << c.frame;
      EXPECT_EQ(nullptr, cube.frameVertices(c.frame)) << c.vertsPerFrame << " " << c.frame;
   }
   cube.vertsPerFrame = vertsPerFrame;
}

// --- normals and writing ---------------------------------------------------------------------

TEST(MeshNormalTable, EveryRowEncodesToItselfAndTheGivenRowsAreFixed)
{
   EXPECT_EQ(0, TSMesh::encodeNormal(Point3F(0.565061f, -0.270644f, -0.779396f)));
   EXPECT_EQ(1, TSMesh::encodeNormal(Point3F(-0.309804f, -0.731114f, 0.607860f)));
   EXPECT_EQ(255, TSMesh::encodeNormal(Point3F(0.194979f, -0.059120f, 0.979024f)));
   for (S32 i = 0; i < 256; ++i)
   {
      const Point3F& row = TSMesh::getNormalTableEntry(U8(i));
      EXPECT_NEAR(1.0f, row.len(), 1e-5f) << i;
      EXPECT_EQ(i, TSMesh::encodeNormal(row)) << i;
   }
}

TEST_F(MeshTest, WrittenRecordsEqualThePythonWritersBytes)
{
   TSShapeAlloc& alloc = TSShapeAlloc::get();
   for (S32 n = Strips; n <= Sorted; ++n)
   {
      SCOPED_TRACE(n);
      // The record as written alone: three byte lengths, then the streams.
      const std::vector<U8> expected =
          readFileBytes(kShapes + "meshes24_" + std::to_string(n) + ".rec");
      ASSERT_GE(expected.size(), 12u);
      U32 lengths[3];
      std::memcpy(lengths, expected.data(), sizeof(lengths));
      ASSERT_EQ(expected.size(), 12u + lengths[0] + lengths[1] + lengths[2]);
      const U8* at = expected.data() + 12;

      alloc.setWrite();
      shape->meshes[n]->writeRecord(alloc);
      const auto bytesOf = [](const auto& values)
      {
         const U8* from = reinterpret_cast<const U8*>(values.address());
         return std::vector<U8>(from, from + values.size() * sizeof(values[0]));
      };
      EXPECT_EQ(std::vector<U8>(at, at + lengths[0]), bytesOf(alloc.getWritten32()));
      at += lengths[0];
      EXPECT_EQ(std::vector<U8>(at, at + lengths[1]), bytesOf(alloc.getWritten16()));
      at += lengths[1];
      EXPECT_EQ(std::vector<U8>(at, at + lengths[2]), bytesOf(alloc.getWritten8()));
   }
}

TEST_F(MeshTest, TheWrittenRadiusIsTruncatedAndKeptWithin32Bits)
{
   TSShapeAlloc& alloc = TSShapeAlloc::get();
   TSMesh& cube = mesh(Cube);
   const struct
   {
      F32 radius;
      S32 written;
   } cases[] = {{7.9f, 7}, {-2.5f, -2}, {1e20f, S32_MAX}, {-1e20f, S32_MIN}, {NAN, 0}};
   for (const auto& c : cases)
   {
      cube.mRadius = c.radius;
      alloc.setWrite();
      cube.writeRecord(alloc);
      // Guard, three counts, the box and the centre come first.
      ASSERT_GT(alloc.getWritten32().size(), 13u);
      EXPECT_EQ(c.written, alloc.getWritten32()[13]) << c.radius;
   }
}

// --- the device ------------------------------------------------------------------------------

class MeshDeviceTest : public MeshTest
{
protected:
   void SetUp() override
   {
      mDevice = new GFXRecordingDevice;
      GFXDevice::setActive(S32(mDevice->getDeviceIndex()));
      {
         ConsoleCapture quiet;
         mDevice->init(GFXVideoMode());
      }
      MeshTest::SetUp(); // loaded with a device: buffers are made at once
      mDevice->clearLog();
   }
   void TearDown() override
   {
      MeshTest::TearDown();
      shape.reset();
      gRenderInstManager.clear();
      GFXDevice::destroyAll();
   }

   GFXRecordingDevice* mDevice = nullptr;
};

struct BufferVertex
{
   Point3F position, normal;
   Point2F texCoord, texCoord2;
   Point3F tangent, binormal, normal2;
};

TEST_F(MeshDeviceTest, BuffersHoldTheVertexLayoutAndOneRecordPerPrimitive)
{
   TSMesh& quads = mesh(Quads);
   GFXVertexBufferHandle& vb = quads.getVertexBuffer();
   ASSERT_TRUE(vb);
   EXPECT_EQ(8u, vb->mNumVerts);
   EXPECT_EQ(76u, vb->mVertexSize);
   EXPECT_EQ(0x01500512u, vb->mVertexFormat);
   EXPECT_EQ(GFXBufferTypeStatic, vb->mBufferType);
   const auto* v = static_cast<const BufferVertex*>(vb.lock());
   ASSERT_TRUE(v);
   EXPECT_EQ(Point3F(1, 0, 0), v[1].position);
   EXPECT_EQ(Point3F(0, 0, 1), v[1].normal);
   EXPECT_EQ(Point2F(2, 0), v[1].texCoord);
   EXPECT_EQ(Point2F(0, 0), v[1].texCoord2);
   expectNear(Point3F(1, 0, 0), v[1].tangent);
   expectNear(Point3F(0, 1, 0), v[1].binormal);  // normal x tangent
   // Mirrored: the tangent turns round and the handedness turns it back.
   expectNear(Point3F(-1, 0, 0), v[5].tangent);
   expectNear(Point3F(0, 1, 0), v[5].binormal);
   EXPECT_EQ(Point3F(0, 0, 1), v[1].normal2);
   vb.unlock();

   TSMesh& strips = mesh(Strips);
   GFXPrimitiveBufferHandle& pb = strips.getPrimitiveBuffer();
   ASSERT_TRUE(pb);
   EXPECT_EQ(18u, pb->mIndexCount);
   ASSERT_EQ(2u, pb->mPrimitiveCount);
   const GFXPrimitive& second = pb->mPrimitiveArray[1];
   EXPECT_EQ(GFXTriangleList, second.type);
   EXPECT_EQ(12u, second.startIndex);
   EXPECT_EQ(2u, second.numPrimitives);
   EXPECT_EQ(8u, second.numVertices);
   const U16* indices = pb.lock();
   EXPECT_EQ(6, indices[9]);
   pb.unlock();

   // A sorted mesh keeps its strip as a strip record.
   const GFXPrimitive& strip = mesh(Sorted).getPrimitiveBuffer()->mPrimitiveArray[1];
   EXPECT_EQ(GFXTriangleStrip, strip.type);
   EXPECT_EQ(2u, strip.numPrimitives);

   // Skins have no buffers of their own until an instance draws them.
   EXPECT_FALSE(mesh(Skin).getVertexBuffer());
   EXPECT_TRUE(mesh(Skin).isDynamic());
}

TEST_F(MeshDeviceTest, ASkinFillsTheBufferOfTheInstanceBeingDrawn)
{
   auto& skin = static_cast<TSSkinMesh&>(mesh(Skin));
   MatrixF pose[4];
   pose[1].setPosition(Point3F(0, 0, 5));
   TSMesh::smNodeTransforms = pose;
   GFXVertexBufferHandle instanceBuffer;
   TSMesh::smMeshObjectVertexBuffer = &instanceBuffer;
   skin.updateSkin();
   ASSERT_TRUE(instanceBuffer);
   EXPECT_EQ(GFXBufferTypeDynamic, instanceBuffer->mBufferType);
   const auto* v = static_cast<const BufferVertex*>(instanceBuffer.lock());
   EXPECT_EQ(Point3F(0, 0, 6), v[2].position); // bone 0 (node 1) moved up by 5
   instanceBuffer.unlock();
   EXPECT_EQ(&instanceBuffer, &skin.getVertexBuffer());
   // A query (no instance buffer) deforms without touching any buffer.
   TSMesh::smMeshObjectVertexBuffer = nullptr;
   pose[1].setPosition(Point3F(0, 0, 7));
   skin.updateSkin();
   EXPECT_EQ(Point3F(0, 0, 8), skin.verts[2]);
   v = static_cast<const BufferVertex*>(instanceBuffer.lock());
   EXPECT_EQ(Point3F(0, 0, 6), v[2].position);
   instanceBuffer.unlock();
}

TEST_F(MeshDeviceTest, RenderFilesOneInstancePerPrimitiveAndDrawGeometryDrawsThemAll)
{
   {
      ConsoleCapture quiet;
      gRenderInstManager.init();
   }
   TSMesh& strips = mesh(Strips);
   MatrixF world;
   world.setPosition(Point3F(1, 2, 3));
   mDevice->setWorldMatrix(world);
   strips.render(0, 0, shape->materialList);
   // Material 1 ("glass.png") is translucent; material 0 is not.
   RenderElemMgr* meshBin = gRenderInstManager.getBin(RenderInstManager::BinMesh);
   RenderElemMgr* translucentBin = gRenderInstManager.getBin(RenderInstManager::BinTranslucent);
   ASSERT_EQ(1u, meshBin->getElements().size());
   ASSERT_EQ(1u, translucentBin->getElements().size());
   const RenderInst* opaque = meshBin->getElements()[0].inst;
   EXPECT_EQ(0u, opaque->primBuffIndex);
   EXPECT_EQ(&strips.getVertexBuffer(), opaque->vertBuff);
   EXPECT_EQ(Point3F(1, 2, 3), opaque->worldXform->getPosition());
   EXPECT_TRUE(opaque->alphaBlend);
   const RenderInst* glass = translucentBin->getElements()[0].inst;
   EXPECT_EQ(1u, glass->primBuffIndex);
   EXPECT_TRUE(glass->translucent);
   EXPECT_EQ(world, mDevice->getWorldMatrix()); // pushed and popped
   gRenderInstManager.clear();

   // Sorted meshes draw nothing; frames without vertices neither.
   mesh(Sorted).render(0, 0, shape->materialList);
   EXPECT_EQ(0u, meshBin->getElements().size());

   mDevice->clearLog();
   strips.drawGeometry();
   const std::vector<GFXRecord> draws = mDevice->recordsOf(GFXRecord::DrawIndexed);
   ASSERT_FALSE(draws.empty());
   U32 triangles = 0;
   for (const GFXRecord& draw : draws)
      triangles += draw.e;
   EXPECT_EQ(6u, triangles);
}
} // namespace

// The object a mesh names as its render object is the innermost drawing
// shape's, and none once every shape has drawn: a shape deleted after its
// draw leaves no object behind for the next mesh to read.
TEST(TSMeshRenderObject, ScopesNestAndEndWithNone)
{
   ASSERT_EQ(TSMesh::getRenderObject(), nullptr);
   SceneObject outer;
   SceneObject inner;
   {
      TSMesh::RenderObjectScope drawingOuter(&outer);
      {
         TSMesh::RenderObjectScope drawingInner(&inner);
         EXPECT_EQ(TSMesh::getRenderObject(), &inner);
      }
      EXPECT_EQ(TSMesh::getRenderObject(), &outer);
   }
   EXPECT_EQ(TSMesh::getRenderObject(), nullptr);
}
