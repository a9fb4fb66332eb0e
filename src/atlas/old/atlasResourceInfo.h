// AtlasResourceInfo: one resident chunk mesh of a first-generation chunk
// file, read from its mesh record:
//
//   sentinel u32 0xBEEF1234
//   vertex count n u16, n vertices of s16 x, s16 y, s16 height, s16 morph delta
//      (x and y relative to the chunk's centre, 16384 = the half extent)
//   index count m u32 (not 0), m u16 indices (a triangle list)
//   triangle count u32 (m / 3; kept, not used)
//   collision flag u8 (1 for leaf chunks), then, when it is 1, the block:
//      (4^C - 1)/3 nodes of s16 minimum and s16 maximum height; node (L, i, j)
//         is (4^L - 1)/3 + i * 2^L + j, i along x (level C - 1: the cells)
//      sentinel u32 0xB33FD34D
//      G * G u16 cell starts (cell (i, j) at i * G + j), G = 2^(C-1)
//      list length u32, list u16: per cell the index-list positions of the
//         triangles touching it, each run closed by 0xFFFF
//   postscript u32 0xB1E2E3F4
//
// A record is refused with an error when a sentinel is wrong, a count does
// not fit the file, an index names no vertex, or a list entry or cell start
// lies outside its list or index list.
//
// Collision space: the chunk spans 0..1 in x and y, z is world height.
#pragma once

#include "collision/convex.h"
#include "gfx/gfxPrimitiveBuffer.h"
#include "gfx/gfxVertexBuffer.h"
#include "math/mBox.h"

#include <vector>

class AbstractPolyList;
class MatInstance;
struct SceneRenderData;
class AtlasResource;
class Stream;

class AtlasResourceInfo
{
public:
   static constexpr U32 Sentinel = 0xBEEF1234;
   static constexpr U32 CollisionSentinel = 0xB33FD34D;
   static constexpr U32 Postscript = 0xB1E2E3F4;
   static constexpr U16 ListEnd = 0xFFFF;
   // The five floats a drawn vertex carries: x, y (-1..1 over the chunk),
   // height, morph delta (world units) and 0; position and one texture
   // coordinate pair.
   static constexpr U32 VertexFormat = 0x102;
   static constexpr U32 VertexSize = 20;

   struct Node
   {
      S16 minHeight, maxHeight;
   };

   AtlasResourceInfo() = default;
   ~AtlasResourceInfo();
   AtlasResourceInfo(const AtlasResourceInfo&) = delete;
   AtlasResourceInfo& operator=(const AtlasResourceInfo&) = delete;

   // Reads the record at the stream's position; false, with an error, for a
   // damaged one. resource gives the scales and the collision depth.
   bool read(Stream& stream, AtlasResource* resource);
   // Main thread: the device buffers (not on a dedicated server nor without
   // a device), then drops the copies drawing no longer needs.
   void prepare();
   // Draws the chunk mesh with the material, one draw a pass it sets up.
   void render(MatInstance* material, const SceneRenderData& sceneData);

   bool hasCollision() const { return !mColNodes.empty(); }
   // The collision node of cell (i, j) at level (level C - 1: the cells).
   const Node& getNode(S32 level, S32 i, S32 j) const;
   // The list position where cell (i, j)'s run starts.
   U32 getCellStart(S32 i, S32 j) const;
   // The three collision-space corners of the triangle at index position e.
   void getTriangle(U32 e, Point3F corner[3]) const;

   // A cell coordinate already floored or ceiled, clamped to 0..n; a value
   // of no number counts as 0.
   static S32 clampToGrid(F32 v, S32 n);

   // Emits the triangles of the cells the box reaches (box in collision
   // space, matrix from there to object space).
   bool collide(const MatrixF& matrix, const Box3F& box, Convex* convex, AbstractPolyList* polyList);
   // One convex of triangle e on convex's working list (none when it holds
   // one of this chunk, triangle and object already).
   void addTriangleConvex(const MatrixF& matrix, U16 e, Convex* convex);

   // --- collision data (leaf chunks) ---------------------------------------------------------
   std::vector<Node> mColNodes;
   std::vector<Point3F> mColVerts;
   std::vector<U16> mColCellStarts;
   std::vector<U16> mColList;
   U32 mTriangleCount = 0;

   // --- drawing ------------------------------------------------------------------------------
   GFXVertexBufferHandle mVB;
   GFXPrimitiveBufferHandle mPB;
   U16 mVertexCount = 0;
   std::vector<F32> mVertices; // five floats a vertex; freed by prepare
   U32 mIndexCount = 0;
   std::vector<U16> mIndices; // freed by prepare unless collision needs them

   AtlasResource* mResource = nullptr;
   Convex mConvexList; // head of the ring of this chunk's collision convexes

private:
   bool readCollision(Stream& stream);
};
