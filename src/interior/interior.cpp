/*
 * Loads an interior from its binary form and builds the data derived from it. The section readers
 * run in file order over one InteriorStream, each starting where the one before stopped, so
 * neither their order nor the order of fields inside them can change without changing the format.
 * Once all sections are in, the indices between the tables are checked, and only then are the zone
 * data and direction map textures made. A failure at any step ends the load with false and leaves
 * the tables filled so far. A second entry point reads a separate collision-only record into
 * mAlternate.
 */
#include "interior/interior.h"

#include "gfx/materials/matInstance.h"
#include "interior/interiorLMManager.h"

#include "console/console.h"
#include "gfx/bitmap/gBitmap.h"
#include "gfx/gfxDevice.h"
#include "gfx/materials/materialList.h"
#include "gfx/texture/gfxTextureProfile.h"
#include "interior/interiorStream.h"

namespace
{
// Smallest file sizes of the records, for the counts' checks.
constexpr U32 kPointBytes = 12;
constexpr U32 kPlaneBytes = 16;
constexpr U32 kTexGenBytes = 2 * kPlaneBytes;
// Ten of these bytes are the packed light map equation that readLMapTG takes: a 16-bit code and
// two 32-bit floats.
constexpr U32 kSurfaceBytes = 39;
constexpr U32 kNullSurfaceBytes = 8;
// Pictures vary in length, so this is only a lower bound: 17 bytes for an entry.
constexpr U32 kLightMapBytes = 2 * 8 + 1; // two PNG signatures and the flag
constexpr U32 kHullBytes = 52;

bool readTriFans(InteriorStream& in, Vector<Interior::TriFan>& fans)
{
   return in.table(fans, 8, [&](Interior::TriFan& fan) {
      return in.read(&fan.windingStart, &fan.windingCount);
   });
}

bool readNullSurfaces(InteriorStream& in, Vector<Interior::NullSurface>& surfaces)
{
   return in.table(surfaces, kNullSurfaceBytes, [&](Interior::NullSurface& s) {
      return in.read(&s.windingStart, &s.planeIndex, &s.surfaceFlags, &s.windingCount);
   });
}

// Shared by the main record and the alternate one, which store these tables in the same order.
bool readCollisionSet(InteriorStream& in, Interior::CollisionSet& set)
{
   bool hulls = in.table(set.convexHulls, kHullBytes, [&](Interior::ConvexHull& h) {
      return in.read(&h.hullStart, &h.hullCount, &h.minX, &h.maxX, &h.minY, &h.maxY, &h.minZ,
                     &h.maxZ, &h.surfaceStart, &h.surfaceCount, &h.planeStart,
                     &h.polyListPlaneStart, &h.polyListPointStart, &h.polyListStringStart);
   });
   // && runs left to right and stops at the first failure, so this chain is the file order;
   // swapping two terms would put one table's bytes into another.
   return hulls && in.values(set.convexHullEmitStrings) && in.values(set.hullIndices) &&
          in.values(set.hullPlaneIndices) && in.values(set.hullEmitStringIndices) &&
          in.values(set.hullSurfaceIndices) && in.values(set.polyListPlanes) &&
          in.values(set.polyListPoints) && in.values(set.polyListStrings);
}

// One light map or direction map; a picture that does not decode stays an
// empty bitmap (the stream's status decides the read).
GBitmap* readLightMapPicture(Stream& stream)
{
   // The caller owns the bitmap; Interior's destructor deletes those kept in its two picture
   // tables.
   GBitmap* bitmap = new GBitmap;
   bitmap->readPNG(stream);
   return bitmap;
}
} // namespace

Interior::Interior() = default;

Interior::~Interior()
{
   // The light-map manager's record points at mLMHandle: it goes with us.
   if (mLMHandle >= 0)
      InteriorLightMapManager::get().removeInterior(mLMHandle);
   for (MatInstance* inst : mOwnedMatInstances)
      delete inst;
   delete mMaterialList;
   for (GBitmap* bitmap : mLightmaps)
      delete bitmap;
   for (GBitmap* bitmap : mLightDirMaps)
      delete bitmap;
}

// Unpacks two texture planes from a 16-bit code and two distances. Bits 0 to 5 hold the exponent
// for y, bits 6 to 11 the one for x and bits 13 to 15 the axis code. For 0x2143 these are 3, 5 and
// 1: axis code 1 selects components 0 and 2, so planeX.x becomes 1/32 and planeY.z becomes 1/8.
bool Interior::readLMapTG(Stream& stream, PlaneF& planeX, PlaneF& planeY)
{
   U16 code = 0;
   F32 distX = 0.0f, distY = 0.0f;
   bool read = stream.read(&code) && stream.read(&distX) && stream.read(&distY);
   // The normals start at zero, since just one component of each is set below.
   planeX.set(0.0f, 0.0f, 0.0f, distX);
   planeY.set(0.0f, 0.0f, 0.0f, distY);
   // The axes that carry the scales of x and y, by axis code.
   static const U8 kAxes[6][2] = {{0, 1}, {0, 2}, {1, 0}, {1, 2}, {2, 0}, {2, 1}};
   const U32 axisCode = code >> 13;
   // Three bits can hold 6 and 7, but the axis table has six rows, so those codes must be turned
   // away before it is indexed.
   if (axisCode > 5)
   {
      Con::errorf("Invalid st coord encoding in Interior::readLMapTG");
      return false;
   }
   // The powers of two are 32-bit values: exponents are taken modulo 32.
   const U32 expY = code & 0x3F, expX = (code >> 6) & 0x3F;
   // Indexing from x reaches y and z, which relies on PlaneF keeping the three floats next to each
   // other in that order.
   F32* x = &planeX.x;
   F32* y = &planeY.x;
   // Shifting a 32-bit value by 32 or more is undefined in C++, hence the mask: an exponent of 33
   // acts as 1 and gives 0.5.
   x[kAxes[axisCode][0]] = 1.0f / F32(1u << (expX & 31));
   y[kAxes[axisCode][1]] = 1.0f / F32(1u << (expY & 31));
   return read && stream.getStatus() == Stream::Ok;
}

// Items 2 to 8: the header values and the plane table.
bool Interior::readPlanes(InteriorStream& in)
{
   U8 alarm = 0;
   if (!in.read(&mDetailLevel, &mMinPixels) || !in.point(mBoundingBox.minExtents) ||
       !in.point(mBoundingBox.maxExtents) || !in.point(mBoundingSphereCenter) ||
       !in.read(&mBoundingSphereRadius, &alarm, &mNumLightStateEntries))
      return false;
   mHasAlarmState = alarm != 0;
   // The normals are needed only while the planes are read: the file stores each plane as a
   // normal's index and a distance, and the full plane is put together here.
   Vector<Point3F> normals;
   if (!in.table(normals, kPointBytes, [&](Point3F& n) { return in.point(n); }))
      return false;
   return in.table(mPlanes, 6, [&](PlaneF& plane) {
      U16 normal = 0;
      F32 d = 0.0f;
      if (!in.read(&normal, &d))
         return false;
      // The index is unsigned, so one comparison covers the range: with 10 normals, 9 is the last
      // accepted.
      if (normal >= normals.size())
      {
         // The callback receives just the element, so its index comes from its distance to the
         // start of the table.
         Con::errorf("Interior::read: plane %u names a missing normal.",
                     U32(&plane - mPlanes.address()));
         in.refuse();
         return false;
      }
      plane.set(normals[normal].x, normals[normal].y, normals[normal].z, d);
      return true;
   });
}

// Items 9 to 16: points, texture generation, the BSP, materials, windings.
bool Interior::readGeometry(InteriorStream& in)
{
   Stream& stream = in.stream();
   if (!in.table(mPoints, kPointBytes, [&](Point3F& p) { return in.point(p); }) ||
       !in.values(mPointVisibility) ||
       !in.table(mTexGenEQs, kTexGenBytes, [&](TexGenPlanes& t) {
          return in.plane(t.planeX) && in.plane(t.planeY);
       }) ||
       !in.table(mBSPNodes, 6, [&](BSPNode& n) {
          return in.read(&n.planeIndex, &n.frontIndex, &n.backIndex);
       }) ||
       !in.table(mBSPSolidLeaves, 6, [&](BSPSolidLeaf& l) {
          return in.read(&l.surfaceIndex, &l.surfaceCount);
       }))
      return false;
   // Stored in the member before reading, so the destructor frees it even when the read fails.
   mMaterialList = new MaterialList;
   // The list reads from the underlying stream itself, so its failure has to be passed on to the
   // InteriorStream for in.ok() to see it.
   if (!mMaterialList->read(stream))
      in.refuse();
   return in.ok() && in.values(mWindings) && readTriFans(in, mWindingIndices);
}

// Items 17 to 20.
bool Interior::readZonesAndPortals(InteriorStream& in)
{
   return in.table(mZones, 12, [&](Zone& z) {
      return in.read(&z.portalStart, &z.portalCount, &z.surfaceStart, &z.surfaceCount, &z.flags);
   }) && in.values(mZoneSurfaces) && in.values(mZonePortalList) &&
          in.table(mPortals, 12, [&](Portal& p) {
             return in.read(&p.planeIndex, &p.triFanCount, &p.triFanStart, &p.zoneFront,
                            &p.zoneBack);
          });
}

// Items 21 to 24.
bool Interior::readSurfaces(InteriorStream& in)
{
   Stream& stream = in.stream();
   U32 count = 0;
   if (!in.count(kSurfaceBytes, &count))
      return false;
   // Both tables share one index: entry i of mLMTexGenEQs belongs to surface i. The equation sits
   // in the middle of each surface record, which is why the record is read in two parts around it.
   mSurfaces.setSize(count);
   mLMTexGenEQs.setSize(count);
   for (U32 i = 0; i < count; ++i)
   {
      Surface& s = mSurfaces[i];
      if (!in.read(&s.windingStart, &s.windingCount, &s.planeIndex, &s.textureIndex,
                   &s.texGenIndex, &s.surfaceFlags, &s.fanMask))
         return false;
      if (!readLMapTG(stream, mLMTexGenEQs[i].planeX, mLMTexGenEQs[i].planeY))
      {
         in.refuse();
         return false;
      }
      if (!in.read(&s.lightCount, &s.lightStateInfoStart, &s.mapOffsetX, &s.mapOffsetY,
                   &s.mapSizeX, &s.mapSizeY, &s.unused))
         return false;
   }
   return in.values(mNormalLMapIndices) && in.values(mAlarmLMapIndices) &&
          readNullSurfaces(in, mNullSurfaces);
}

// Item 25: each light map, its direction map and a flag.
bool Interior::readLightMaps(InteriorStream& in)
{
   Stream& stream = in.stream();
   U32 count = 0;
   if (!in.count(kLightMapBytes, &count))
      return false;
   // Three parallel tables: index i names a light map, its direction map and its flag.
   mLightmaps.setSize(count);
   mLightDirMaps.setSize(count);
   mLightmapKeep.setSize(count);
   for (U32 i = 0; i < count; ++i)
   {
      mLightmaps[i] = readLightMapPicture(stream);
      mLightDirMaps[i] = readLightMapPicture(stream);
      U8 keep = 0;
      if (!in.read(&keep))
         return false;
      mLightmapKeep[i] = keep != 0;
   }
   return true;
}

// Items 26 to 31.
bool Interior::readLightAnimation(InteriorStream& in)
{
   if (!in.values(mSolidLeafSurfaces) ||
       !in.table(mAnimatedLights, 16, [&](AnimatedLight& l) {
          return in.read(&l.nameIndex, &l.stateIndex, &l.stateCount, &l.flags, &l.duration);
       }) ||
       !in.table(mLightStates, 13, [&](LightState& s) {
          return in.read(&s.red, &s.green, &s.blue, &s.activeTime, &s.dataIndex, &s.dataCount);
       }) ||
       !in.table(mStateData, 10, [&](StateData& d) {
          return in.read(&d.surfaceIndex, &d.mapIndex, &d.lightStateIndex);
       }))
      return false;
   // Table 4: its count, a value read and ignored, then the bytes.
   U32 count = 0;
   // The extra value lies between the count and the bytes, so the table is read by hand in three
   // steps.
   if (!in.count(1, &count) || !in.read(&mStateDataFlags))
      return false;
   mStateDataBuffer.setSize(count);
   // An empty table has no bytes to fetch, so the read is skipped.
   if (count > 0 && !in.stream().readBytes(count, mStateDataBuffer.address()))
      return false;
   // Table 5: the bytes, then a value read and ignored.
   U32 ignored = 0;
   return in.values(mNameBuffer) && in.read(&ignored);
}

// Items 32 to 43.
bool Interior::readHulls(InteriorStream& in)
{
   if (!readCollisionSet(in, mCollision))
      return false;
   // No count is read here: the file must hold one start and count pair for each element of
   // mCoordBins.
   for (CoordBin& bin : mCoordBins)
      if (!in.read(&bin.binStart, &bin.binCount))
         return false;
   return in.values(mCoordBinIndices) && in.read(&mCoordBinMode);
}

// Items 44 to 47.
bool Interior::readTail(InteriorStream& in)
{
   U32 reserved[3] = {};
   if (!in.color(mBaseAmbient) || !in.color(mAlarmAmbient) ||
       !in.read(&reserved[0], &reserved[1], &reserved[2]))
      return false;
   U32 extension = 0;
   // All three reserved values must be zero, otherwise the whole load fails.
   if (reserved[0] || reserved[1] || reserved[2] || !in.read(&extension))
      return false;
   // Exactly 1 announces the extension; with 0 or 2, say, the record ends here and the load
   // succeeds.
   mHasExtension = extension == 1;
   if (!mHasExtension)
      return true;
   U32 zero = 0;
   // The value after the extension's own must be zero for the load to succeed.
   return in.read(&mExtensionValue, &zero) && zero == 0;
}

bool Interior::read(Stream& stream)
{
   InteriorStream in(stream);
   U32 version = 0;
   if (!in.read(&version))
      return false;
   if (version != 0)
   {
      Con::errorf("Interior::read: incompatible file version found.");
      return false;
   }
   // The index check comes last because it needs the tables of all sections, and in.ok() before it
   // catches a refusal that no reader returned.
   if (!readPlanes(in) || !readGeometry(in) || !readZonesAndPortals(in) || !readSurfaces(in) ||
       !readLightMaps(in) || !readLightAnimation(in) || !readHulls(in) || !readTail(in) ||
       !in.ok() || !checkIndices())
      return false;
   // The build steps run after checkIndices, so they work on tables whose indices have passed it.
   buildZonePlanes();
   buildTerminalZones();
   buildSurfaceZones();
   makeLightDirTextures();
   return true;
}

// Direction maps become textures at once when a device exists; the light
// maps get theirs through the light-map manager.
void Interior::makeLightDirTextures()
{
   // Without a device the load still succeeds and the texture table is left as it was.
   if (!GFXDevice::getActive())
      return;
   // Sized for all the maps, so that index i names the same map in both tables; a picture that did
   // not decode has width 0 and its slot gets no texture.
   mLightDirMapsTex.setSize(mLightDirMaps.size());
   for (U32 i = 0; i < mLightDirMaps.size(); ++i)
      if (mLightDirMaps[i]->getWidth() > 0)
         mLightDirMapsTex[i].setFromBitmap(mLightDirMaps[i], &GFXDefaultPersistentProfile, false);
}

// False means the content was rejected. True can also mean that the stream failed, so the caller
// must check the stream before using the tables.
bool Interior::readAlternateCollision(Stream& stream)
{
   InteriorStream in(stream);
   U32 version = 0;
   if (!in.read(&version))
      return true; // the caller's check of the stream decides
   if (version != 0)
   {
      Con::errorf("Interior::read: incompatible file version found.");
      return false;
   }
   AlternateCollision& alt = mAlternate;
   bool read = readCollisionSet(in, alt.hulls) && readNullSurfaces(in, alt.nullSurfaces) &&
               in.table(alt.points, kPointBytes,
                        [&](Point3F& p) { return in.point(p); }) &&
               in.table(alt.planes, kPlaneBytes,
                        [&](PlaneF& p) { return in.plane(p); }) &&
               in.values(alt.windings) && readTriFans(in, alt.windingIndices);
   if (!read)
   {
      // A stream error is left to the caller's check of the stream; a
      // refused count fails the file.
      mAlternateCollisionValid = stream.getStatus() != Stream::Ok;
      return mAlternateCollisionValid;
   }
   // Reached only when all tables were read in full, so the index check never sees a half-filled
   // set.
   mAlternateCollisionValid = checkAlternateIndices();
   return mAlternateCollisionValid;
}
