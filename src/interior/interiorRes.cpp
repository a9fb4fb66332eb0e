/*
 * Loads a building file front to back into an InteriorResource, which owns the records it makes.
 * createInteriorResource starts InteriorResource::read, which wraps the stream in one
 * InteriorStream and walks the sections in file order; readInteriors, readRecords and readEntities
 * size a list from a checked count, and each record's read then takes its own fields. The order of
 * the calls is the file format, so moving one shifts everything read after it. Results travel as
 * bool, and a false ends the load; stream errors that a record does not report itself are picked
 * up by in.ok().
 */
#include "interior/interiorRes.h"

#include "console/console.h"
#include "core/stringTable.h"
#include "gfx/bitmap/gBitmap.h"
#include "interior/interior.h"
#include "interior/interiorStream.h"

#include <cstring>

namespace
{
// Smallest file sizes of the records, for the counts' checks: an interior
// record holds at least its 256 coordinate bins.
constexpr U32 kInteriorRecordBytes = 256 * 8;
// Two empty names at 1 length byte each, four table counts of 4 and a 12-byte point: 2 + 16 + 12 =
// 30.
constexpr U32 kTriggerBytes = 30;
// Two empty names (2), the index (4), a point (12), three table counts (12) and the last U32 (4).
constexpr U32 kChildBytes = 34;
// Version 4, empty name 1, box 24, sphere 12 + 4, nine table counts 36 and the colour 4.
constexpr U32 kForceFieldBytes = 85;
constexpr U32 kSpecNodeBytes = 13;
// Two empty names, a point and the dictionary's count: 2 + 12 + 4.
constexpr U32 kEntityBytes = 18;

StringTableEntry readName(InteriorStream& in)
{
   return in.stream().readInternedString();
}

// A text of the file into a 32-character field: longer texts keep their
// first 31 characters (the stored length is consumed whole).
void readDictionaryText(Stream& stream, char (&field)[32])
{
   // A length byte allows at most 255 characters, so 256 holds the longest text and its
   // terminator.
   char text[256];
   stream.readString(text);
   // The field is a reference to an array, so sizeof gives 32; with a plain pointer it would give
   // the pointer's size. strncpy writes no terminator when the text has 31 characters or more,
   // hence the next line.
   std::strncpy(field, text, sizeof(field) - 1);
   field[sizeof(field) - 1] = 0;
}

bool readDictionary(InteriorStream& in, InteriorDictionary& dictionary)
{
   // The smallest entry is two empty strings, one length byte each. The callback can return true
   // unconditionally because table() checks the stream's status after each element.
   return in.table(dictionary, 2, [&](InteriorDictionaryEntry& entry) {
      readDictionaryText(in.stream(), entry.name);
      readDictionaryText(in.stream(), entry.value);
      return true;
   });
}

template <class T>
void deleteAll(Vector<T*>& list)
{
   for (T* item : list)
      delete item;
   list.clear();
}
} // namespace

bool InteriorTrigger::read(InteriorStream& in)
{
   in.stream().readString(mName);
   // The two name reads give no result of their own; a failure there shows in the stream's status,
   // which readRecords tests after this method.
   mSecondName = readName(in);
   // The && chain runs left to right, so it both keeps the file order and stops at the first part
   // that fails.
   return readDictionary(in, mDictionary) &&
          in.table(mPoints, 12, [&](Point3F& p) { return in.point(p); }) &&
          in.table(mPlanes, 16, [&](PlaneF& p) { return in.plane(p); }) &&
          in.table(mEdges, 16, [&](Edge& e) {
             return in.read(&e.values[0], &e.values[1], &e.values[2], &e.values[3]);
          }) &&
          in.point(mOffset);
}

bool InteriorChild::read(InteriorStream& in)
{
   mName = readName(in);
   mSecondName = readName(in);
   // A waypoint takes 36 bytes: a point (12), four floats of rotation (16) and two U32 (8).
   return in.read(&mIndex) && in.point(mOffset) && readDictionary(in, mDictionary) &&
          in.values(mIds) &&
          in.table(mWaypoints, 36, [&](Waypoint& w) {
             QuatF& q = w.rotation;
             return in.point(w.position) && in.read(&q.x, &q.y, &q.z, &q.w) &&
                    in.read(&w.values[0], &w.values[1]);
          }) &&
          in.read(&mFinal);
}

bool ForceField::read(InteriorStream& in)
{
   // Each force field carries its own version, separate from the one at the head of the file.
   U32 version = 0;
   if (!in.read(&version))
      return false;
   if (version != 0)
   {
      Con::errorf("ForceField::read: incompatible file version found.");
      return false;
   }
   mName = readName(in);
   // The file shares normals between planes. They are needed just until the planes are built,
   // which copy them, so the table stays local.
   Vector<Point3F> normals;
   if (!in.table(mTriggers, 1, [&](StringTableEntry& name) {
          name = readName(in);
          return true;
       }) ||
       !in.point(mBoundingBox.minExtents) || !in.point(mBoundingBox.maxExtents) ||
       !in.point(mBoundingSphereCenter) || !in.read(&mBoundingSphereRadius) ||
       !in.table(normals, 12, [&](Point3F& n) { return in.point(n); }))
      return false;
   bool planes = in.table(mPlanes, 6, [&](PlaneF& plane) {
      U16 normal = 0;
      F32 d = 0.0f;
      // With 3 normals the indices 0 to 2 pass and 3 fails the whole field. The read comes first
      // in the test, so a failed read never reaches the lookup.
      if (!in.read(&normal, &d) || normal >= normals.size())
         return false; // a plane needs its normal
      plane.set(normals[normal].x, normals[normal].y, normals[normal].z, d);
      return true;
   });
   // The surfaces are read member by member because their file order (start, count, plane, flags,
   // fan mask: 4 + 1 + 2 + 1 + 4 = 12 bytes) differs from the order in the struct.
   return planes && in.table(mPoints, 12, [&](Point3F& p) { return in.point(p); }) &&
          in.table(mBSPNodes, 6, [&](BSPNode& n) {
             return in.read(&n.planeIndex, &n.frontIndex, &n.backIndex);
          }) &&
          in.table(mBSPSolidLeaves, 6, [&](BSPSolidLeaf& l) {
             return in.read(&l.surfaceIndex, &l.surfaceCount);
          }) &&
          in.values(mWindings) &&
          in.table(mSurfaces, 12, [&](Surface& s) {
             return in.read(&s.windingStart, &s.windingCount, &s.planeIndex, &s.surfaceFlags,
                            &s.fanMask);
          }) &&
          in.values(mSolidLeafSurfaces) && in.color(mColor);
}

bool InteriorSpecNode::read(InteriorStream& in)
{
   mName = readName(in);
   return in.point(mPosition);
}

bool InteriorEntity::read(InteriorStream& in)
{
   mName = readName(in);
   mSecondName = readName(in);
   return in.point(mPosition) && readDictionary(in, mDictionary);
}

InteriorResource::~InteriorResource()
{
   deleteAll(mDetailLevels);
   deleteAll(mSubObjects);
   deleteAll(mTriggers);
   deleteAll(mChildren);
   deleteAll(mForceFields);
   deleteAll(mSpecialNodes);
   deleteAll(mEntities);
}

bool InteriorResource::readInteriors(InteriorStream& in, Vector<Interior*>& list,
                                     const char* failure)
{
   U32 count = 0;
   // A count of 10 needs 20480 bytes left in the stream, or it is refused before the list is
   // sized.
   if (!in.count(kInteriorRecordBytes, &count))
      return false;
   list.setSize(count);
   for (U32 i = 0; i < count; ++i)
   {
      // Stored in the list before it is read, so a record that fails still belongs to the
      // resource.
      list[i] = new Interior;
      if (!list[i]->read(in.stream()))
      {
         Con::errorf(failure, S32(i));
         return false;
      }
   }
   return true;
}

template <class T>
bool InteriorResource::readRecords(InteriorStream& in, Vector<T*>& list, U32 minBytes,
                                   const char* failure)
{
   U32 count = 0;
   if (!in.count(minBytes, &count))
      return false;
   list.setSize(count);
   for (U32 i = 0; i < count; ++i)
   {
      list[i] = new T;
      // The second test catches stream errors that a record's read does not return, such as those
      // of its name reads.
      if (!list[i]->read(in) || !in.ok())
      {
         // failure is a format string with one %d, filled with the record's index.
         Con::errorf(failure, S32(i));
         return false;
      }
   }
   return true;
}

// Every entity is made first, then each is read; a U32 follows the last.
bool InteriorResource::readEntities(InteriorStream& in)
{
   U32 count = 0;
   if (!in.count(kEntityBytes, &count))
      return false;
   mEntities.setSize(count);
   for (InteriorEntity*& entity : mEntities)
      entity = new InteriorEntity;
   for (U32 i = 0; i < count; ++i)
      if (!mEntities[i]->read(in) || !in.ok())
      {
         Con::errorf("Unable to read SpecNode %d in interior resource", S32(i));
         return false;
      }
   // The value is dropped but must be present: a file that ends before it is refused.
   U32 ignored = 0;
   return in.read(&ignored);
}

bool InteriorResource::read(Stream& stream)
{
   InteriorStream in(stream);
   U32 version = 0;
   if (!in.read(&version))
      return false;
   if (version != FileVersion)
   {
      Con::errorf("InteriorResource::read: incompatible file version found.");
      return false;
   }
   U8 preview = 0;
   if (!in.read(&preview))
      return false;
   if (preview)
   {
      GBitmap picture; // read to pass over it, then dropped
      // No length is stored before the picture, so decoding it is what brings the stream to the
      // first count.
      picture.readPNG(stream);
   }
   if (!readInteriors(in, mDetailLevels, "Unable to read detail level %d in interior resource") ||
       !readInteriors(in, mSubObjects, "Unable to read subobject %d in interior resource") ||
       !readRecords(in, mTriggers, kTriggerBytes, "Unable to read trigger %d in interior resource") ||
       !readRecords(in, mChildren, kChildBytes, "Unable to read child %d in interior resource") ||
       !readRecords(in, mForceFields, kForceFieldBytes,
                    "Unable to read field %d in interior resource") ||
       !readRecords(in, mSpecialNodes, kSpecNodeBytes,
                    "Unable to read SpecNode %d in interior resource"))
      return false;
   // With flag 1 but no detail level no section is read, and the entity flag is taken from the
   // very next bytes.
   U32 alternate = 0;
   if (!in.read(&alternate))
      return false;
   // The section's own result does not stop the read (the stream's status
   // decides), but tables whose indices do not fit refuse the file.
   if (alternate == 1 && !mDetailLevels.empty() &&
       !mDetailLevels[0]->readAlternateCollision(stream) &&
       !mDetailLevels[0]->alternateCollisionValid())
      return false;
   U32 entities = 0;
   if (!in.read(&entities))
      return false;
   // A flag other than 2 means no entity section, and the read still succeeds.
   if (entities == 2 && !readEntities(in))
      return false;
   return in.ok();
}

ResourceInstance* createInteriorResource(Stream& stream)
{
   InteriorResource* resource = new InteriorResource;
   if (resource->read(stream))
      return resource;
   delete resource;
   return nullptr;
}
