// ConvexBrush: a convex volume given by its bounding planes (normals out),
// as the interiors' brush files describe them. The loader adds one face per
// plane with its texturing, then processBrush finds the corners, winds each
// face, checks that the faces close a convex volume and, when they do not,
// leaves a status and a sentence saying what is wrong (getDebugText). A
// processed brush emits its faces into any polygon list and answers ray
// casts.
//
// Faces, corners, shared planes and edges live in mFaces: face f is
// mFaces.mPolyList[f], its winding the index range vertexStart ..
// vertexStart + vertexCount of mFaces.mIndexList (clockwise about the face's
// outward normal, as every polygon of the engine), its plane
// mFaces.mPlaneList[plane]. A brush never stops the program: a failed
// brush keeps what it had built.
#pragma once

#include "collision/optimizedPolyList.h"
#include "core/stringTable.h"
#include "core/vector.h"
#include "math/mBox.h"
#include "math/mMatrix.h"

class AbstractPolyList;
struct RayInfo;

// The texturing of one face: two texture-generation vectors, a scale and a
// rotation, as brush files give them.
struct BrushTexInfo
{
   StringTableEntry texture = nullptr; // interned, "" when none
   F32 texGens[2][4] = {{1, 0, 0, 1}, {0, 0, 1, 1}};
   F32 scale[2] = {1, 1};
   F32 rotation = 0;
   // Carried for the editor; the brush never changes them.
   F32 factors[2] = {1, 1};
   // The texture's width and height the vectors were divided by (brush-built
   // interiors; 16 by 16 when it did not load).
   F32 texSize[2] = {16, 16};
};

class ConvexBrush
{
public:
   enum Status : S32
   {
      Unprocessed = 0,
      Good = 1,
      BadWindings = 2,
      ShortPlanes = 3,
      BadFaces = 4,
      BadPlanePoints = 5, // a face's defining points did not span a plane (set by loaders)
      Malformed = 6,
      Deleted = 7,
   };
   // Kinds of an edge (OptimizedPolyList::Edge::kind).
   enum EdgeKind : S32
   {
      Untested = 0,
      Concave = 1,
      Convex = 2,
   };

   ConvexBrush();

   // Appends a face on the plane (the face list's sharing rule: planes
   // within its share distance are one) with default texturing.
   void addPlane(const PlaneF& plane);
   // A face with its texture-generation vectors (two of four), scale and
   // texture name; the second form also sets its material, the third sets
   // the material and no texture name.
   void addFace(const PlaneF& plane, const F32 texGens[8], const F32 scale[2], const char* texture);
   void addFace(const PlaneF& plane, const F32 texGens[8], const F32 scale[2], const char* texture,
                S32 material);
   void addFace(const PlaneF& plane, const F32 texGens[8], const F32 scale[2], S32 material);

   // Corners, windings, edges and checks; the status tells the outcome.
   // False at once for a brush already processed.
   bool processBrush();
   // Emits every face (material 0, surface key = face number) with points
   // and planes carried by mTransform.
   bool getPolyList(AbstractPolyList* list);
   // The segment from start to end (object space) against the brush: on a
   // hit, the fraction along it, the entry face's normal (brush space) and
   // its material (in info->face).
   bool castRay(const Point3F& start, const Point3F& end, RayInfo* info);
   // Divides the brush by factor: corners by it, plane distances by it.
   void setScale(F32 factor);
   void calcBounds();

   Status getStatus() const { return mStatus; }
   void setStatus(Status status) { mStatus = status; }
   // A status with the sentence getDebugText gives for it.
   void setStatus(Status status, const char* text) { fail(status, text); }
   // What processing found wrong, or "" (interned).
   StringTableEntry getDebugText() const { return mDebugText; }

   Box3F mBounds;
   MatrixF mTransform;
   Point3F mScale{1.0f, 1.0f, 1.0f};
   F32 mScaleFactor = 1.0f;
   S32 mId = -1;
   OptimizedPolyList mFaces;
   Vector<BrushTexInfo> mTexInfos;

private:
   // The corners of every plane triple, shared between faces; false when a
   // face got fewer than three.
   void calcVertices();
   // Orders a face's corners clockwise about its normal; false (and the
   // corners printed) when the order cannot be found.
   bool createWinding(const Vector<U32>& corners, const PlaneF& plane, Vector<U32>& winding);
   void buildEdges();
   void addEdge(U32 a, U32 b, S32 face);
   // Every edge shared by two faces, each convex; sets Malformed otherwise.
   bool validateEdges();
   const PlaneF& facePlane(U32 face) const;
   void fail(Status status, const char* text);

   Status mStatus = Unprocessed;
   StringTableEntry mDebugText;
};
