// The discrete mesh: combining, remapping, welding, bounds, decimation.
#include "../core/consoleCapture.h"
#include "atlas/editor/atlasDiscreteMesh.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace
{
// A quad of 4 vertices at height z, two triangles.
void makeQuad(AtlasDiscreteMesh& mesh, F32 z)
{
   // The two triangles share the edge between vertices 1 and 2. Each vertex's texture coordinate
   // equals its x and y, so the expected values in the tests can be read off the corners.
   mesh.allocate(4, 6);
   const Point3F corners[] = {{0, 0, z}, {1, 0, z}, {0, 1, z}, {1, 1, z}};
   const U16 triangles[] = {0, 1, 2, 2, 1, 3};
   for (U32 i = 0; i < 4; ++i)
   {
      mesh.mPos[i] = corners[i];
      mesh.mNormal[i] = Point3F(0, 0, 1);
      mesh.mTexCoord[i] = Point2F(corners[i].x, corners[i].y);
   }
   std::copy(triangles, triangles + 6, mesh.mIndex);
}

std::vector<U16> indices(const AtlasDiscreteMesh& mesh)
{
   return std::vector<U16>(mesh.mIndex, mesh.mIndex + mesh.mIndexCount);
}
} // namespace

TEST(AtlasDiscreteMesh, CombineShiftsEachPartsIndicesByTheVerticesBeforeIt)
{
   AtlasDiscreteMesh a, b, combined;
   makeQuad(a, 0.0f);
   makeQuad(b, 5.0f);
   // The second quad's indices are raised by the 4 vertices before it: its 0, 1, 2 become 4, 5, 6.
   // Its vertex 1 therefore ends up at position 5, which the checks below look at.
   ASSERT_TRUE(combined.combine({&a, &b}));
   EXPECT_EQ(combined.mVertexCount, 8u);
   EXPECT_EQ(indices(combined), (std::vector<U16>{0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7}));
   EXPECT_EQ(combined.mPos[5], Point3F(1, 0, 5));
   EXPECT_EQ(combined.mTexCoord[7], Point2F(1, 1));
   EXPECT_FALSE(combined.mHasMorph);
   Box3F box;
   EXPECT_EQ(combined.computeBounds(box), Box3F(0, 0, 0, 1, 1, 5));

   AtlasDiscreteMesh empty;
   EXPECT_TRUE(empty.combine({}));
   EXPECT_EQ(empty.mVertexCount, 0u);
   EXPECT_EQ(empty.mIndexCount, 0u);
   // With no vertices the box stays inverted, its minimum above its maximum. Callers must not take
   // it for a real extent.
   EXPECT_EQ(empty.computeBounds(box), Box3F(FLT_MAX, FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX));
}

TEST(AtlasDiscreteMesh, CombineRefusesMoreVerticesThanIndicesReach)
{
   ConsoleCapture console;
   AtlasDiscreteMesh big, small, combined;
   // 65535 + 2 vertices would need index 65536, one more than a U16 can hold, so the parts are
   // refused and the target stays empty. With 65535 + 1 the highest index is 65535, which just
   // fits.
   big.allocate(65535, 3);
   small.allocate(2, 3);
   EXPECT_FALSE(combined.combine({&big, &small}));
   EXPECT_EQ(combined.mVertexCount, 0u);
   EXPECT_EQ(console.errors().size(), 1u);
   small.allocate(1, 3);
   small.mIndex[0] = 0;
   EXPECT_TRUE(combined.combine({&big, &small}));
   // The large part supplies the first 3 indices, so entry 3 is the small part's first: its 0
   // raised by 65535.
   EXPECT_EQ(combined.mIndex[3], 65535);
}

TEST(AtlasDiscreteMesh, WeldMapsEveryGroupToItsFirstVertex)
{
   // One weld: the vertex positions, the indices before and after it, and the number of vertices
   // merged into an earlier one.
   struct Case
   {
      std::vector<Point3F> positions;
      std::vector<U16> before, after;
      U32 killed;
   };
   const Case cases[] = {
       // Nothing coincides: unchanged.
       {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}, {0, 1, 2}, 0},
       // Two coincide: both become the first (not exchanged).
       {{{0, 0, 0}, {0, 0, 0.005f}, {0, 1, 0}}, {1, 0, 2, 0, 1, 2}, {0, 0, 2, 0, 0, 2}, 1},
       // Three coincide, the group's first is 1.
       {{{5, 5, 5}, {0, 0, 0}, {0, 0, 0}, {0.001f, 0, 0}}, {3, 2, 1, 0}, {1, 1, 1, 0}, 2},
   };
   for (const Case& c : cases)
   {
      ConsoleCapture console;
      AtlasDiscreteMesh mesh;
      mesh.allocate(U32(c.positions.size()), U32(c.before.size()));
      std::copy(c.positions.begin(), c.positions.end(), mesh.mPos);
      std::copy(c.before.begin(), c.before.end(), mesh.mIndex);
      // Texture coordinates never prevent a weld with this tolerance.
      mesh.mTexCoord[0] = Point2F(9, 9);
      // The tolerance is 0.01, so the offsets 0.005 and 0.001 in the table count as the same
      // place. In the last case vertices 1, 2 and 3 form a group, so the indices 3, 2, 1, 0 become
      // 1, 1, 1, 0 and 2 vertices are killed.
      EXPECT_EQ(mesh.weld(0.01f, FLT_MAX), c.killed);
      EXPECT_EQ(indices(mesh), c.after);
      // Welding only rewrites indices. Killed vertices stay in the arrays unreferenced, so
      // positions and counts held elsewhere remain valid.
      EXPECT_EQ(mesh.mVertexCount, c.positions.size());
      ASSERT_EQ(console.all().size(), 1u);
      EXPECT_EQ(console.all()[0].second, "AtlasDiscreteMesh::weld - killed " + std::to_string(c.killed) + " verts");
   }
   // A texture tolerance keeps apart vertices at one place with different coordinates.
   AtlasDiscreteMesh seam;
   // Only the values that differ are set; the rest relies on allocate() handing out zeroed arrays.
   // Both vertices then lie at the origin, with texture coordinates 1 apart, more than the
   // tolerance of 0.5.
   seam.allocate(2, 2);
   seam.mIndex[1] = 1;
   seam.mTexCoord[1] = Point2F(1, 0);
   EXPECT_EQ(seam.weld(0.01f, 0.5f), 0u);
   EXPECT_EQ(indices(seam), (std::vector<U16>{0, 1}));
}

TEST(AtlasDiscreteMesh, RemapNeedsOneEntryPerVertex)
{
   AtlasDiscreteMesh mesh;
   makeQuad(mesh, 0);
   // Each index is replaced by the table entry it names: 0, 1, 2, 2, 1, 3 becomes 3, 2, 1, 1, 2,
   // 0. The vertices themselves are not moved.
   mesh.remap({3, 2, 1, 0});
   EXPECT_EQ(indices(mesh), (std::vector<U16>{3, 2, 1, 1, 2, 0}));
   mesh.remap({0, 0}); // refused: nothing is read past the table
   EXPECT_EQ(indices(mesh), (std::vector<U16>{3, 2, 1, 1, 2, 0}));
}

TEST(AtlasDiscreteMesh, TexCoordTransformAndDecimation)
{
   ConsoleCapture console;
   AtlasDiscreteMesh mesh;
   makeQuad(mesh, 0);
   // The arguments are scale and offset for the first coordinate, then for the second. Vertex 3 at
   // (1, 1) gives 2 * 1 + 0.5 = 2.5 and -1 * 1 + 1 = 0.
   mesh.transformTexCoords(2.0f, 0.5f, -1.0f, 1.0f);
   EXPECT_EQ(mesh.mTexCoord[3], Point2F(2.5f, 0.0f));
   EXPECT_EQ(mesh.mTexCoord[0], Point2F(0.5f, 1.0f));
   EXPECT_EQ(mesh.decimate(100), nullptr);
   EXPECT_EQ(console.errors(), std::vector<std::string>{
                                   "AtlasDiscreteMesh::decimate - decimation not enabled, define ENABLE_DECIMATION!"});
   // A mesh that borrows its arrays frees nothing.
   AtlasDiscreteMesh borrower;
   // Cleared before the pointers are copied. At the end of the test the borrower is destroyed
   // first and then the mesh, so an owning borrower would free the positions and the mesh would
   // free them again.
   borrower.mOwnsArrays = false;
   borrower.mVertexCount = mesh.mVertexCount;
   borrower.mPos = mesh.mPos;
}
