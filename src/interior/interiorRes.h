// InteriorResource: a brush-built building read from a ".dif" file: every
// detail level (index 0 the most detailed), the sub-objects, triggers,
// children, force fields, special nodes and entity records, and an optional
// preview picture that is read and dropped. Placed interiors that name the
// same file share one resource through counted handles.
//
// File layout (little-endian; a count is a U32, a string a length byte and
// its bytes; strings called names here are interned case-insensitively):
//   U32 version (44)
//   U8 preview flag; non-zero: a PNG picture follows
//   count, detail levels (interior records, see interior.h)
//   count, sub-objects (interior records)
//   count, triggers: name, second name, dictionary, points (Point3F),
//          planes (4 F32), edges (4 U32), a Point3F
//   count, children: name, second name, U32 index, Point3F, dictionary,
//          ids (U32), waypoints (Point3F, QuatF, U32, U32), U32
//   count, force fields (see ForceField)
//   count, special nodes: name, Point3F
//   U32 alternate-collision flag; 1 with a detail level: detail level 0's
//       alternate collision section follows
//   U32 entity flag; only when 2: count, entities (two names, Point3F,
//       dictionary), then a U32 that is read and ignored
// A dictionary is a count, then per entry a name and a value string; each
// is kept in a 32-character field, so a longer text keeps its first 31
// characters.
//
// Counts are checked against the bytes left; the first record that fails
// ends the read with a console error naming it.
#pragma once

#include "core/color.h"
#include "core/resManager.h"
#include "core/vector.h"
#include "interior/interior.h"
#include "math/mBox.h"
#include "math/mPlane.h"
#include "math/mPoint.h"
#include "math/mQuat.h"

class InteriorStream;

struct InteriorDictionaryEntry
{
   char name[32] = {};
   char value[32] = {};
};
typedef Vector<InteriorDictionaryEntry> InteriorDictionary;

struct InteriorTrigger
{
   char mName[256] = {};
   StringTableEntry mSecondName = nullptr;
   InteriorDictionary mDictionary;
   Vector<Point3F> mPoints;
   Vector<PlaneF> mPlanes;
   struct Edge
   {
      U32 values[4] = {};
   };
   Vector<Edge> mEdges;
   Point3F mOffset;

   bool read(InteriorStream& in);
};

struct InteriorChild
{
   struct Waypoint
   {
      Point3F position;
      QuatF rotation;
      U32 values[2] = {};
   };
   StringTableEntry mName = nullptr;
   StringTableEntry mSecondName = nullptr;
   U32 mIndex = 0;
   Point3F mOffset;
   InteriorDictionary mDictionary;
   Vector<U32> mIds;
   Vector<Waypoint> mWaypoints;
   U32 mFinal = 0;

   bool read(InteriorStream& in);
};

// A force field's own BSP and surfaces; stored only. File order: U32
// version (0), name, names, Box3F, sphere centre and radius, normals and
// planes (U16 normal index, F32 d), points, BSP nodes (3 U16), solid leaves
// (U32, U16), windings (U32), surfaces (U32 winding start, U8 winding count,
// U16 plane, U8 flags, U32 fan mask), solid leaf surfaces (U32), colour.
class ForceField
{
public:
   // The nodes and solid leaves of the interior's encoding (a field's
   // nodes keep no terminal zone).
   typedef Interior::BSPNode BSPNode;
   typedef Interior::BSPSolidLeaf BSPSolidLeaf;
   struct Surface
   {
      U32 windingStart = 0;
      U32 fanMask = 0;
      U16 planeIndex = 0;
      U8 windingCount = 0;
      U8 surfaceFlags = 0;
   };

   StringTableEntry mName = nullptr;
   ColorF mColor;
   Vector<StringTableEntry> mTriggers;
   Box3F mBoundingBox;
   Point3F mBoundingSphereCenter;
   F32 mBoundingSphereRadius = 0.0f;
   Vector<PlaneF> mPlanes;
   Vector<Point3F> mPoints;
   Vector<BSPNode> mBSPNodes;
   Vector<BSPSolidLeaf> mBSPSolidLeaves;
   Vector<U32> mSolidLeafSurfaces;
   Vector<U32> mWindings;
   Vector<Surface> mSurfaces;

   bool read(InteriorStream& in);
};

struct InteriorSpecNode
{
   StringTableEntry mName = nullptr;
   Point3F mPosition;

   bool read(InteriorStream& in);
};

struct InteriorEntity
{
   StringTableEntry mName = nullptr;
   StringTableEntry mSecondName = nullptr;
   Point3F mPosition;
   InteriorDictionary mDictionary;

   bool read(InteriorStream& in);
};

class InteriorResource : public ResourceInstance
{
public:
   static constexpr U32 FileVersion = 44;

   InteriorResource() = default;
   ~InteriorResource() override;
   InteriorResource(const InteriorResource&) = delete;
   InteriorResource& operator=(const InteriorResource&) = delete;

   // Reads the file; true when everything was read and the stream reports
   // no error at the end.
   bool read(Stream& stream);

   U32 getNumDetailLevels() const { return mDetailLevels.size(); }
   U32 getNumSubObjects() const { return mSubObjects.size(); }
   Interior* getDetailLevel(U32 index) const { return mDetailLevels[index]; }
   Interior* getSubObject(U32 index) const { return mSubObjects[index]; }

   // Everything below is owned.
   Vector<Interior*> mDetailLevels;
   Vector<Interior*> mSubObjects;
   Vector<InteriorTrigger*> mTriggers;
   Vector<InteriorChild*> mChildren;
   Vector<ForceField*> mForceFields;
   Vector<InteriorSpecNode*> mSpecialNodes;
   Vector<InteriorEntity*> mEntities;

private:
   bool readInteriors(InteriorStream& in, Vector<Interior*>& list, const char* failure);
   template <class T>
   bool readRecords(InteriorStream& in, Vector<T*>& list, U32 minBytes, const char* failure);
   bool readEntities(InteriorStream& in);
};

// The create function of ".dif": the read resource, or null (after the
// read's errors) when the file was refused.
ResourceInstance* createInteriorResource(Stream& stream);
