// What all meshes share: the statics an instance sets around drawing and
// queries, the normal table, vertex merging and bounds.
#include "shapes/tsMesh.h"

#include <cmath>

const MatrixF* TSMesh::smNodeTransforms = nullptr;
GFXVertexBufferHandle* TSMesh::smMeshObjectVertexBuffer = nullptr;
F32 TSMesh::smMergeFactor = 1.0f;
Vector<Point3F> TSMesh::smMergeVerts;
Vector<Point2F> TSMesh::smMergeTVerts;
const Point3F* TSMesh::smObjectScale = nullptr;
F32 TSMesh::smAlpha = 1.0f;

namespace
{
SceneObject* gMeshRenderObject = nullptr;

// The 256 unit normals an encoded normal byte names. Rows 0, 1 and 255 are
// fixed by the file format's tools; the others are a spherical Fibonacci
// set: row i has z = 1 - (2i + 1) / 256 and the azimuth i times the golden
// angle pi (3 - sqrt 5), computed in double precision and stored as F32
// (tools/dtsWriter.py builds the same table).
struct NormalTable
{
   Point3F rows[256];
   NormalTable()
   {
      const double golden = 3.14159265358979323846 * (3.0 - std::sqrt(5.0));
      for (int i = 0; i < 256; ++i)
      {
         const double z = 1.0 - (2.0 * i + 1.0) / 256.0;
         const double r = std::sqrt(1.0 - z * z);
         const double phi = golden * i;
         rows[i] = Point3F(F32(r * std::cos(phi)), F32(r * std::sin(phi)), F32(z));
      }
      rows[0] = Point3F(0.565061f, -0.270644f, -0.779396f);
      rows[1] = Point3F(-0.309804f, -0.731114f, 0.607860f);
      rows[255] = Point3F(0.194979f, -0.059120f, 0.979024f);
   }
};

const NormalTable& normalTable()
{
   static const NormalTable table;
   return table;
}
} // namespace

TSMesh::~TSMesh() = default;

void TSMesh::setRenderObject(SceneObject* object)
{
   gMeshRenderObject = object;
}

SceneObject* TSMesh::getRenderObject()
{
   return gMeshRenderObject;
}

const Point3F& TSMesh::getNormalTableEntry(U8 index)
{
   return normalTable().rows[index];
}

U8 TSMesh::encodeNormal(const Point3F& normal)
{
   const NormalTable& table = normalTable();
   F32 best = -1e31f;
   U8 bestIndex = 0;
   for (int i = 0; i < 256; ++i)
   {
      const F32 dot = mDot(normal, table.rows[i]);
      if (dot > best)
      {
         best = dot;
         bestIndex = U8(i);
      }
   }
   return bestIndex;
}

// --- vertex merge ------------------------------------------------------------------------------

namespace
{
// The merge vertices of frame 0 and where they are saved; empty (count 0)
// when the mesh has none or the instance's merge buffer lacks their room.
struct MergeRange
{
   S32 first = 0, count = 0;
   Point3F* positions = nullptr;
   Point2F* texCoords = nullptr; // null when the mesh has too few
   Point3F* savedPositions = nullptr;
   Point2F* savedTexCoords = nullptr;
};

MergeRange mergeRangeOf(const TSMesh& mesh)
{
   MergeRange range;
   // The counts come from the file: worked out in 64 bits, so that extreme
   // values are refused rather than wrapped.
   const S64 k = mesh.numMergeIndices;
   const S64 first = S64(mesh.vertsPerFrame) - k;
   const S64 start = mesh.mergeBufferStart;
   if (k <= 0 || first < 0 || mesh.vertsPerFrame > mesh.numVerts || !mesh.verts || start < 0 ||
       start + k > S64(TSMesh::smMergeVerts.size()))
      return range;
   range.first = S32(first);
   range.count = S32(k);
   range.positions = const_cast<Point3F*>(mesh.verts);
   range.savedPositions = TSMesh::smMergeVerts.address() + start;
   if (mesh.tverts && mesh.vertsPerFrame <= mesh.numTVerts &&
       start + k <= S64(TSMesh::smMergeTVerts.size()))
   {
      range.texCoords = const_cast<Point2F*>(mesh.tverts);
      range.savedTexCoords = TSMesh::smMergeTVerts.address() + start;
   }
   return range;
}
} // namespace

void TSMesh::applyVertexMerge()
{
   const MergeRange r = mergeRangeOf(*this);
   for (S32 i = 0; i < r.count; ++i)
   {
      r.savedPositions[i] = r.positions[r.first + i];
      if (r.texCoords)
         r.savedTexCoords[i] = r.texCoords[r.first + i];
   }
   const F32 f = smMergeFactor;
   for (S32 i = 0; i < r.count; ++i)
   {
      const S32 target = mergeIndices[i];
      // A target among the merge vertices is taken where it was saved.
      const bool saved = target >= r.first && target < vertsPerFrame;
      const Point3F& p = saved ? r.savedPositions[target - r.first] : r.positions[target];
      r.positions[r.first + i] = r.savedPositions[i] * f + p * (1.0f - f);
      if (r.texCoords)
      {
         const Point2F& t = saved ? r.savedTexCoords[target - r.first]
                                  : (target < numTVerts ? r.texCoords[target] : r.savedTexCoords[i]);
         r.texCoords[r.first + i] = r.savedTexCoords[i] * f + t * (1.0f - f);
      }
   }
}

void TSMesh::restoreVertexMerge()
{
   const MergeRange r = mergeRangeOf(*this);
   for (S32 i = 0; i < r.count; ++i)
   {
      r.positions[r.first + i] = r.savedPositions[i];
      if (r.texCoords)
         r.texCoords[r.first + i] = r.savedTexCoords[i];
   }
}

// --- bounds ------------------------------------------------------------------------------------

void TSMesh::computeBoundsAll()
{
   computeBounds(MatrixF(), mBounds, -1, &mCenter, &mRadius);
}

namespace
{
void boundsOf(const Point3F* points, S32 count, const MatrixF& transform, Box3F& bounds,
              Point3F* center, F32* radius)
{
   if (count <= 0 || !points)
   {
      bounds.minExtents = bounds.maxExtents = Point3F(0, 0, 0);
      if (center)
         *center = Point3F(0, 0, 0);
      if (radius)
         *radius = 0.0f;
      return;
   }
   Point3F p;
   transform.mulPoint(points[0], p);
   bounds.minExtents = bounds.maxExtents = p;
   for (S32 i = 1; i < count; ++i)
   {
      transform.mulPoint(points[i], p);
      bounds.minExtents.setMin(p);
      bounds.maxExtents.setMax(p);
   }
   const Point3F c = (bounds.minExtents + bounds.maxExtents) * 0.5f;
   if (center)
      *center = c;
   if (radius)
   {
      F32 largest = 0.0f;
      for (S32 i = 0; i < count; ++i)
      {
         transform.mulPoint(points[i], p);
         largest = std::max(largest, (p - c).lenSquared());
      }
      *radius = std::sqrt(largest);
   }
}
} // namespace

void TSMesh::computeBounds(const MatrixF& transform, Box3F& bounds, S32 frame, Point3F* center,
                           F32* radius)
{
   if (frame < 0)
      boundsOf(verts, numVerts, transform, bounds, center, radius);
   else if (const Point3F* frameVerts = frameVertices(frame))
      boundsOf(frameVerts, vertsPerFrame, transform, bounds, center, radius);
   else
      boundsOf(nullptr, 0, transform, bounds, center, radius);
}

void TSSkinMesh::computeBounds(const MatrixF& transform, Box3F& bounds, S32, Point3F* center,
                               F32* radius)
{
   boundsOf(initialVerts, numInitVerts, transform, bounds, center, radius);
}
