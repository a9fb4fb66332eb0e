// The discrete mesh: combining, remapping, welding and measuring meshes.
#include "atlas/editor/atlasDiscreteMesh.h"

#include "console/console.h"
#include "platform/platformAssert.h"

#include <algorithm>
#include <cfloat>

AtlasDiscreteMesh::~AtlasDiscreteMesh()
{
   release();
}

// Borrowed arrays are only forgotten, not deleted. Clearing the pointers and counts makes a second
// call harmless, and the ownership flag goes back to true so that arrays from a later allocate are
// freed with the mesh.
void AtlasDiscreteMesh::release()
{
   if (mOwnsArrays)
   {
      delete[] mPos;
      delete[] mNormal;
      delete[] mTexCoord;
      delete[] mPosMorphOffset;
      delete[] mTexMorphOffset;
      delete[] mIndex;
   }
   mPos = mNormal = mPosMorphOffset = nullptr;
   mTexCoord = mTexMorphOffset = nullptr;
   mIndex = nullptr;
   mVertexCount = mIndexCount = 0;
   mHasMorph = false;
   mOwnsArrays = true;
}

void AtlasDiscreteMesh::allocate(U32 vertexCount, U32 indexCount, bool hasMorph)
{
   // This must come first: it also nulls the morph pointers, which then stay null without
   // hasMorph.
   release();
   mVertexCount = vertexCount;
   mIndexCount = indexCount;
   mPos = new Point3F[vertexCount]();
   mNormal = new Point3F[vertexCount]();
   mTexCoord = new Point2F[vertexCount]();
   mIndex = new U16[indexCount]();
   mHasMorph = hasMorph;
   if (hasMorph)
   {
      mPosMorphOffset = new Point3F[vertexCount]();
      mTexMorphOffset = new Point2F[vertexCount]();
   }
}

void AtlasDiscreteMesh::transformTexCoords(F32 scaleU, F32 offsetU, F32 scaleV, F32 offsetV)
{
   for (U32 i = 0; i < mVertexCount; ++i)
   {
      mTexCoord[i].x = offsetU + scaleU * mTexCoord[i].x;
      mTexCoord[i].y = offsetV + scaleV * mTexCoord[i].y;
   }
}

Box3F AtlasDiscreteMesh::computeBounds(Box3F& box) const
{
   // Starting inverted lets the first vertex set both corners.
   box = Box3F(FLT_MAX, FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX);
   for (U32 i = 0; i < mVertexCount; ++i)
      box.extend(mPos[i]);
   return box;
}

bool AtlasDiscreteMesh::combine(const std::vector<const AtlasDiscreteMesh*>& parts)
{
   if (mVertexCount || mIndexCount)
   {
      AssertFatal(false, "AtlasDiscreteMesh::combine - already have something in me!");
      release();
   }
   // The sums are 64-bit so that the limit is tested before anything is narrowed. Exactly 65,536
   // vertices still pass, as the highest index is then 65,535.
   U64 vertices = 0, indices = 0;
   for (const AtlasDiscreteMesh* part : parts)
   {
      vertices += part->mVertexCount;
      indices += part->mIndexCount;
   }
   if (vertices > MaxVertices)
   {
      Con::errorf("AtlasDiscreteMesh::combine - %llu vertices are more than 16-bit indices reach.",
                  (unsigned long long)vertices);
      return false;
   }
   allocate(U32(vertices), U32(indices));
   U32 vertexBase = 0, indexBase = 0;
   for (const AtlasDiscreteMesh* part : parts)
   {
      // With parts of 4 and 3 vertices, index 2 of the second part becomes 2 + 4 = 6. The base
      // counts vertices, not indices, and moves on only once the part is copied.
      for (U32 i = 0; i < part->mIndexCount; ++i)
         mIndex[indexBase + i] = U16(part->mIndex[i] + vertexBase);
      std::copy(part->mPos, part->mPos + part->mVertexCount, mPos + vertexBase);
      std::copy(part->mNormal, part->mNormal + part->mVertexCount, mNormal + vertexBase);
      std::copy(part->mTexCoord, part->mTexCoord + part->mVertexCount, mTexCoord + vertexBase);
      vertexBase += part->mVertexCount;
      indexBase += part->mIndexCount;
   }
   return true;
}

void AtlasDiscreteMesh::remap(const std::vector<U16>& table)
{
   if (table.size() != mVertexCount)
   {
      AssertFatal(false, "AtlasDiscreteMesh::remap - remap table not the right size!");
      return;
   }
   for (U32 i = 0; i < mIndexCount; ++i)
      if (mIndex[i] < table.size())
         mIndex[i] = table[mIndex[i]];
}

// Vertices are compared with group firsts only, so groups do not chain: at a tolerance of 1 and
// equal texture coordinates, x = 0, 0.8 and 1.6 give the groups {0, 0.8} and {1.6}, since 1.6 is
// too far from 0. Normals and morph offsets are not compared; triangles of a merged vertex use
// those of the first.
U32 AtlasDiscreteMesh::weld(F32 positionTolerance, F32 texCoordTolerance)
{
   // Squared tolerances; an infinite tolerance (FLT_MAX) never prevents a weld.
   const F64 positionLimit = F64(positionTolerance) * positionTolerance;
   const F64 texLimit = F64(texCoordTolerance) * texCoordTolerance;
   std::vector<U16> table(mVertexCount);
   std::vector<U32> firsts; // the first vertex of every group so far
   U32 killed = 0;
   for (U32 i = 0; i < mVertexCount; ++i)
   {
      table[i] = U16(i);
      for (U32 j : firsts)
      {
         const Point3F dp = mPos[i] - mPos[j];
         const F64 dx = mTexCoord[i].x - mTexCoord[j].x, dy = mTexCoord[i].y - mTexCoord[j].y;
         if (F64(dp.x) * dp.x + F64(dp.y) * dp.y + F64(dp.z) * dp.z <= positionLimit &&
             dx * dx + dy * dy <= texLimit)
         {
            table[i] = U16(j);
            ++killed;
            break;
         }
      }
      // An entry still equal to i means that no group took the vertex, because a match stores a
      // smaller j.
      if (table[i] == i)
         firsts.push_back(i);
   }
   remap(table);
   Con::printf("AtlasDiscreteMesh::weld - killed %d verts", killed);
   return killed;
}

AtlasDiscreteMesh* AtlasDiscreteMesh::decimate(U32)
{
   Con::errorf("AtlasDiscreteMesh::decimate - decimation not enabled, define ENABLE_DECIMATION!");
   return nullptr;
}
