// AtlasGeomChunk: the geometry of one quadtree node of a streamed terrain:
// an indexed triangle list whose vertices carry morph offsets, the node's
// bounds and texture-coordinate rectangle, and for leaf chunks collision
// data (atlasCollision.h).
//
// Stored payload (inside the chunk frame; head 0x68636761 "agch", tail
// 0x74636761 "agct"), as every writer writes it (TOC version 140):
//
//   field                 size          content
//   previous offset       4             u32 (base field)
//   bounds                24            min x, y, z, max x, y, z (f32)
//   index count I         4             u32
//   excluded index count  4             u32 (trailing indices collision leaves out)
//   indices               2 I           u16
//   vertex count V        4             u32
//   vertices              52 V          13 f32: position, texture u v, texture
//                                       morph u v, position morph, normal
//   collision flag        1             0xDF collision follows, 0x0F none
//   depth d               4             u32, 1..8                  (0xDF only)
//   nodes                 8 (4^d-1)/3   f32 min z, max z per node  (0xDF only)
//   cell count C          4             u32 = 4^(d-1)              (0xDF only)
//   cell table            2 C           u16 start of each cell's list (0xDF only)
//   list length L         4             u32                        (0xDF only)
//   cell lists            2 L           u16 triangle offsets, each list ended
//                                       by 0xFFFF                  (0xDF only)
//   sentinel              4             u32 0xCEFEDEEF
//
// Older payloads, by the owning TOC's version: below 120 no bounds up front,
// 10-float vertices (position, texture, position morph, texture morph), then
// after the vertices the bounds above version 100 (up to 100 the bounds of
// the positions) and nothing more; 120-129 the same vertices in the layout
// above; 130-139 10-float vertices (position, texture, texture morph,
// position morph). Ten-float vertices get the normal (0, 0, 1).
//
// The payload is outside input: counts are checked against the bytes left,
// indices against the vertex count; collision data whose depth, counts,
// offsets or lists do not fit is reported and dropped (the chunk keeps its
// geometry and has no collision).
#pragma once

#include "atlas/core/atlasChunk.h"
#include "collision/convex.h"
#include "gfx/gfxPrimitiveBuffer.h"
#include "gfx/gfxVertexBuffer.h"
#include "math/mBox.h"
#include "math/mPoint.h"

#include <vector>

class AbstractPolyList;
class AtlasDiscreteMesh;
class SceneObject;

class AtlasGeomChunk : public AtlasChunk
{
public:
   static constexpr U32 HeadSentinel = 0x68636761;
   static constexpr U32 TailSentinel = 0x74636761;
   static constexpr U32 PostCollisionSentinel = 0xCEFEDEEF;
   static constexpr U8 CollisionFlag = 0xDF;
   static constexpr U8 NoCollisionFlag = 0x0F;
   static constexpr S32 MaxCollisionDepth = 8;
   static constexpr U16 ListEnd = 0xFFFF;
   // Position, normal and texture sets of 2, 2 and 3 floats.
   static constexpr U32 VertexFormat = 0x00100312;

   // In memory as on the device (52 bytes).
   struct Vertex
   {
      Point3F point;
      Point3F normal;
      Point2F texCoord;
      Point2F texMorph;
      Point3F pointMorph;
   };
   struct ColNode
   {
      F32 minZ, maxZ;
   };

   AtlasGeomChunk() = default;
   ~AtlasGeomChunk() override;

   bool write(Stream& stream) override;
   bool read(Stream& stream) override;
   // The payload after the base field, in the layout of a TOC version.
   bool readPayload(Stream& stream, U32 version);
   // Makes the device buffers when a device is active.
   void prepare() override;
   void render();
   U32 getHeadSentinel() override { return HeadSentinel; }
   U32 getTailSentinel() override { return TailSentinel; }
   AtlasChunk* generateCopy(S32 format) override;
   // This chunk from the four chunks of the next finer level (quadtree child
   // order): their meshes with texture coordinates halved into the
   // quadrants (u, v) = (0, 0), (0.5, 0), (0, 0.5), (0.5, 0.5) (as texture
   // generation places the children's images), combined, welded and
   // reduced towards the decimation goal; the bounds take in every child's.
   // Generated chunks have no collision.
   void generate(AtlasChunk* children[4]) override;

   // --- discrete meshes ------------------------------------------------------------------
   // A new mesh (the caller owns it): indices, positions, normals, texture
   // coordinates; no morph data.
   AtlasDiscreteMesh* toDiscreteMesh() const;
   // Takes the mesh's triangles into a chunk that has none (an error and no
   // change otherwise); bounds from its positions; collision rebuilt when
   // the chunk had some.
   bool copyFromDiscreteMesh(const AtlasDiscreteMesh* mesh);

   const Box3F& getBounds() const { return mBounds; }
   // For the batcher: the point clamped into the bounds, the bounds' corner
   // farthest from it, and the texture rectangle's corners.
   void calculatePoints(const Point3F& point, Point3F& nearest, Point3F& farthest,
                        Point2F& texMin, Point2F& texMax) const;

   // --- collision (atlasCollision.cpp) ----------------------------------------------
   // Builds the grid and height tree from the triangles; false (and no
   // collision) when the lists would not fit 16-bit offsets.
   bool generateCollision();
   bool hasCollision() const { return !mColTree.empty(); }
   U32 getCellsPerSide() const { return 1u << (mColTreeDepth - 1); }
   const ColNode& getNode(S32 level, S32 x, S32 y) const;
   // Exactly one of workingList (convex mode) and polyList (polygon mode).
   bool buildCollisionInfo(const Box3F& box, Convex* workingList, AbstractPolyList* polyList,
                           SceneObject* object);
   // Deletes the convexes made for object, each taking its entries off the
   // working lists that hold it: the chunk stays resident for other terrain
   // objects over the same file when object leaves.
   void releaseConvexes(const SceneObject* object);

   // --- write statistics ------------------------------------------------------------------
   struct IOStatistics
   {
      U32 indexBytes = 0, vertexBytes = 0, collisionBytes = 0, totalBytes = 0, chunks = 0;
   };
   static IOStatistics smIOStats;
   // Prints the report and resets the counters.
   static void dumpIOStatistics();

   U32 getTriangleCount() const { return U32(mIndex.size() / 3); }

   // The payload layout read: the owning TOC's version, which the TOC copies
   // in when it constructs the chunk (a chunk of no TOC reads the current one).
   U32 mFormatVersion = 140;
   // The owning geometry TOC's decimation goal, copied in likewise.
   U32 mDecimationGoal = 1500;

   U32 mExcludedIndexCount = 0;
   std::vector<U16> mIndex;
   std::vector<Vertex> mVert;
   Box3F mBounds{1.0f, 1.0f, 1.0f, -1.0f, -1.0f, -1.0f};
   F32 mTCRect[4] = {0, 0, 0, 0}; // min u, min v, extent u, extent v
   GFXVertexBufferHandle mVB;
   GFXPrimitiveBufferHandle mPB;

   S32 mColTreeDepth = 4;
   std::vector<ColNode> mColTree;     // empty: no collision data
   std::vector<U16> mColCellOffsets;  // per cell, where its list starts
   std::vector<U16> mColCellLists;    // the lists, each ended by 0xFFFF
   Convex mConvexList;                // head of this chunk's convexes

private:
   bool readCollision(Stream& stream);
   bool validateCollision();
   void dropCollision();
   void computeTexRect();
   void addConvexForTriangle(U16 offset, Convex* workingList, SceneObject* object,
                             const Box3F& box);
};

static_assert(sizeof(AtlasGeomChunk::Vertex) == 52);
