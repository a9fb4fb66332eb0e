// The render data of a detail level, built without a device from the
// two-room house (see interiorQueryTest.cpp): strips become lists, zones'
// surfaces become nodes of one material and light map, tangent frames, and
// the reflective surfaces' nodes and shared reflect planes.
#include "interiorTestSupport.h"

#include "gfx/materials/matInstance.h"
#include "gfx/materials/material.h"

namespace
{
void expectNear(const Point3F& expected, const Point3F& actual)
{
   EXPECT_NEAR(expected.x, actual.x, 1e-6f);
   EXPECT_NEAR(expected.y, actual.y, 1e-6f);
   EXPECT_NEAR(expected.z, actual.z, 1e-6f);
}

struct RenderLevel
{
   std::unique_ptr<InteriorResource> res = loadInteriorFixture("house.dif");
   Interior& level = *res->getDetailLevel(0);

   // The indices of a surface's triangles, relative to its first vertex.
   std::vector<U32> triangles(const Interior::RenderGeometry& geometry, U32 surface) const
   {
      const GFXPrimitive& prim = level.mSurfaces[surface].renderPrim;
      std::vector<U32> out;
      for (U32 i = 0; i < prim.numPrimitives * 3; ++i)
         out.push_back(geometry.indices[prim.startIndex + i] - prim.minIndex);
      return out;
   }
};

TEST(InteriorRender, StripsBecomeTriangleLists)
{
   const struct
   {
      U32 points;
      std::vector<U32> triangles;
   } cases[] = {
       {3, {0, 1, 2}},
       {4, {0, 1, 2, 2, 1, 3}},
       {5, {0, 1, 2, 2, 1, 3, 2, 3, 4}},
   };
   for (const auto& c : cases)
   {
      SCOPED_TRACE(c.points);
      RenderLevel house;
      Interior& level = house.level;
      // Surface 0 becomes a strip of c.points distinct points.
      Interior::Surface& surface = level.mSurfaces[0];
      surface.windingStart = level.mWindings.size();
      surface.windingCount = U8(c.points);
      for (U32 k = 0; k < c.points; ++k)
         level.mWindings.push_back(k);
      Interior::RenderGeometry geometry;
      ConsoleCapture capture;
      level.computeTangentFrames();
      ASSERT_TRUE(level.buildRenderNodes(geometry));
      EXPECT_EQ(c.triangles, house.triangles(geometry, 0));
      EXPECT_EQ(c.points, surface.renderPrim.numVertices);
      // One vertex per distinct point of the surface, at the point.
      for (U32 k = 0; k < c.points; ++k)
         EXPECT_EQ(level.mPoints[k], geometry.vertices[surface.renderPrim.minIndex + k].point);
   }
}

TEST(InteriorRender, ALightMapChangeSplitsANode)
{
   RenderLevel house;
   Interior& level = house.level;
   Interior::RenderGeometry geometry;
   ConsoleCapture capture;
   ASSERT_TRUE(level.buildRenderNodes(geometry));
   // Every surface of a zone shares material 0 and light map 0: one node.
   ASSERT_EQ(3u, level.mZoneRNList.size());
   for (const Vector<Interior::RenderNode>& nodes : level.mZoneRNList)
      EXPECT_EQ(1u, nodes.size());
   const Interior::Zone& room = level.mZones[1];
   ASSERT_EQ(6u, room.surfaceCount);
   EXPECT_EQ(12u, level.mRenderPrims[level.mZoneRNList[1][0].primIndex].numPrimitives);

   // The third surface of room 1 takes light map 1: before, it, after.
   level.mNormalLMapIndices[level.mZoneSurfaces[room.surfaceStart + 2]] = 1;
   Interior::RenderGeometry again;
   ASSERT_TRUE(level.buildRenderNodes(again));
   const Vector<Interior::RenderNode>& nodes = level.mZoneRNList[1];
   ASSERT_EQ(3u, nodes.size());
   const U32 lightMaps[] = {0, 1, 0};
   const U32 triangles[] = {4, 2, 6};
   for (U32 i = 0; i < 3; ++i)
   {
      EXPECT_EQ(lightMaps[i], nodes[i].lightMap) << i;
      EXPECT_EQ(triangles[i], level.mRenderPrims[nodes[i].primIndex].numPrimitives) << i;
      EXPECT_FALSE(nodes[i].exterior) << i;
   }
   // No material is mapped here: every node says so, by name.
   EXPECT_EQ(std::vector<std::string>(3 + 5, "material unmapped: stone"), capture.errors());
}

TEST(InteriorRender, TangentFramesFollowTheTextureAxes)
{
   RenderLevel house;
   Interior& level = house.level;
   level.computeTangentFrames();
   // The house's texture planes are s = x / 4, t = y / 4: a floor facing up
   // gets tangent x, binormal y, frame normal z.
   bool found = false;
   for (const Interior::Surface& surface : level.mSurfaces)
   {
      if (surface.normal != Point3F(0, 0, 1))
         continue;
      found = true;
      expectNear(Point3F(1, 0, 0), surface.T);
      expectNear(Point3F(0, 1, 0), surface.B);
      expectNear(Point3F(0, 0, 1), surface.N);
   }
   EXPECT_TRUE(found);

   // Texture planes that give every point the same coordinates: det 0.
   level.mTexGenEQs[0].planeX.set(0, 0, 0, 0.5f);
   level.mTexGenEQs[0].planeY.set(0, 0, 0, 0.25f);
   level.computeTangentFrames();
   for (const Interior::Surface& surface : level.mSurfaces)
   {
      EXPECT_EQ(Point3F(0, 0, 0), surface.T);
      EXPECT_EQ(Point3F(0, 0, 0), surface.B);
      EXPECT_EQ(Point3F(0, 0, 0), surface.N);
   }
}

TEST(InteriorRender, ReflectiveSurfacesShareFlippedPlanes)
{
   RenderLevel house;
   Interior& level = house.level;
   Material mirror;
   mirror.mPlanarReflection = true;
   MatInstance reflective(&mirror);
   auto* list = new ChosenMaterials(*level.mMaterialList);
   list->choose(1, &reflective);
   delete level.mMaterialList;
   level.mMaterialList = list;

   // Room 1's floor (z = 0 facing up), room 2's floor given the flipped
   // reference of the same plane (facing down, the same distance) and room
   // 1's ceiling take the reflective material.
   auto surfaceFacing = [&](U32 zone, const Point3F& normal) {
      const Interior::Zone& z = level.mZones[zone];
      for (U32 i = 0; i < z.surfaceCount; ++i)
      {
         const U32 s = level.mZoneSurfaces[z.surfaceStart + i];
         const PlaneF plane = level.getPlane(level.mSurfaces[s].planeIndex);
         if (Point3F(plane.x, plane.y, plane.z) == normal)
            return s;
      }
      ADD_FAILURE() << "no surface";
      return 0u;
   };
   const U32 floor1 = surfaceFacing(1, Point3F(0, 0, 1));
   const U32 floor2 = surfaceFacing(2, Point3F(0, 0, 1));
   const U32 ceiling1 = surfaceFacing(1, Point3F(0, 0, -1));
   level.mSurfaces[floor2].planeIndex = level.mSurfaces[floor1].planeIndex ^ Interior::PlaneFlipped;
   for (U32 s : {floor1, floor2, ceiling1})
      level.mSurfaces[s].textureIndex = 1;

   Interior::RenderGeometry main, mirrored;
   level.computeTangentFrames();
   ASSERT_TRUE(level.buildRenderNodes(main));
   ASSERT_TRUE(level.buildReflectNodes(mirrored));
   ASSERT_EQ(2u, level.mReflectPlanes.size());
   EXPECT_EQ(512u, level.mReflectPlanes[0].textureSize);
   const Vector<Interior::ReflectRenderNode>& room1 = level.mZoneReflectRNList[1];
   const Vector<Interior::ReflectRenderNode>& room2 = level.mZoneReflectRNList[2];
   ASSERT_EQ(2u, room1.size());
   ASSERT_EQ(1u, room2.size());
   EXPECT_EQ(room2[0].reflectPlaneIndex, room1[floor1 < ceiling1 ? 0 : 1].reflectPlaneIndex);
   EXPECT_NE(room1[0].reflectPlaneIndex, room1[1].reflectPlaneIndex);
   EXPECT_EQ(&reflective, room2[0].matInst);
   // Each reflective surface has its own primitive; the main nodes leave
   // them out (room 1 keeps 4 of its 6 surfaces, room 2 five).
   EXPECT_EQ(3u, level.mReflectPrims.size());
   EXPECT_EQ(2u * 3, mirrored.indices.size() / 3);
   EXPECT_EQ(8u, level.mRenderPrims[level.mZoneRNList[1][0].primIndex].numPrimitives);
   EXPECT_EQ(10u, level.mRenderPrims[level.mZoneRNList[2][0].primIndex].numPrimitives);

   // A zone whose surfaces are all reflective has no node and says nothing.
   const Interior::Zone& room = level.mZones[2];
   for (U32 i = 0; i < room.surfaceCount; ++i)
      level.mSurfaces[level.mZoneSurfaces[room.surfaceStart + i]].textureIndex = 1;
   Interior::RenderGeometry last;
   ConsoleCapture quiet;
   ASSERT_TRUE(level.buildRenderNodes(last));
   EXPECT_TRUE(level.mZoneRNList[2].empty());
   EXPECT_EQ(std::vector<std::string>(2, "material unmapped: stone"), quiet.errors());
}
} // namespace
