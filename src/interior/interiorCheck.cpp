// The checks of a read interior's indices against their tables, and the
// tables derived from a checked interior.
#include "interior/interior.h"

#include "console/console.h"
#include "gfx/materials/materialList.h"

#include <algorithm>

namespace
{
// The sum is taken in 64 bits because start and count may come straight from the file: in 32 bits
// 0xFFFFFFFF + 1 would wrap to 0 and pass. An empty run may start at size itself, so start 10 with
// count 0 fits a table of 10.
bool fits(U32 start, U32 count, U32 size)
{
   return U64(start) + count <= size;
}

// Its result is always false, so a check can print and refuse in one statement with return
// fail(...).
bool fail(const char* what, U32 index)
{
   Con::errorf("Interior::read: %s %u names an entry outside its table.", what, index);
   return false;
}

// The bytes of an emit or poly-list string, read with bounds: reading past
// the end leaves ok false.
struct ByteCursor
{
   // A reference, so the string table must outlive the cursor.
   const Vector<U8>& bytes;
   // The starting offset may already lie past the end; the first next() then clears ok.
   U32 at;
   // Once false it stays false, so a parser can read on and test it once at the end.
   bool ok = true;

   U8 next()
   {
      if (at >= bytes.size())
      {
         // The 0 returned here also reads as a count of 0, so a loop whose count was cut off does
         // not run.
         ok = false;
         return 0;
      }
      return bytes[at++];
   }
   U16 next16() // high byte first
   {
      // The high byte is read in its own statement because the operands of | have no fixed
      // evaluation order. Bytes 0x01, 0x02 give 0x0102, that is 258.
      U16 high = next();
      return U16(high << 8 | next());
   }
   // Skips n bytes; false when they are not there.
   bool skip(U32 n)
   {
      // After a failure the position stays where it was, and later skips fail too.
      ok = ok && fits(at, n, bytes.size());
      at += ok ? n : 0;
      return ok;
   }
};

// Tables of one level that a collision set's indices name.
struct SetTargets
{
   U32 points, planes, surfaces, nullSurfaces;
};

bool planeRefFits(U16 ref, U32 planes)
{
   // The flip bit is masked off first: 0x8003 names plane 3 and needs at least 4 planes.
   return (ref & Interior::PlaneIndexMask) < planes;
}

bool surfaceEntryFits(U32 entry, U32 surfaces, U32 nullSurfaces)
{
   // The top bit chooses the table, so the same low bits can pass against one table and fail
   // against the other.
   if (entry & Interior::NullSurfaceFlag)
      return (entry & Interior::NullSurfaceMask) < nullSurfaces;
   return entry < surfaces;
}

// One corner's emit string: V corners (local numbers below the hull's
// corner count), E edges and F faces over those V vertices.
bool emitStringFits(const Vector<U8>& strings, U32 offset, U32 corners)
{
   // Expected bytes: V, V corner numbers, E, E vertex pairs, F, then per face a vertex count, a
   // plane number and that many vertices. Three zero bytes are the shortest string accepted; with
   // V 0, an edge or face is refused because no vertex number is below 0.
   ByteCursor c{strings, offset};
   const U32 vertices = c.next();
   for (U32 i = 0; i < vertices; ++i)
      if (c.next() >= corners)
         return false;
   const U32 edges = c.next();
   for (U32 i = 0; i < 2 * edges; ++i)
      if (c.next() >= vertices)
         return false;
   const U32 faces = c.next();
   for (U32 f = 0; f < faces && c.ok; ++f)
   {
      const U32 n = c.next();
      c.next(); // the plane number, not used
      // A face with fewer than two vertices is refused; a count read past the end arrives as 0 and
      // ends here too.
      if (n < 2)
         return false;
      for (U32 i = 0; i < n; ++i)
         if (c.next() >= vertices)
            return false;
   }
   // Zeros supplied past the end can pass the comparisons above, so a truncated string is caught
   // by this final test.
   return c.ok;
}

// A hull's poly-list string: its planes and points must lie within the
// poly-list tables from the hull's starts, its polygons' plane numbers and
// point numbers within the string's own counts.
bool polyListFits(const Interior::CollisionSet& set, const Interior::ConvexHull& hull)
{
   // One plane, three points and one triangle take 17 bytes: plane count 1, plane byte 1, point
   // count 2, point bytes 3, polygon count 1, then vertex count, mask and plane number 3, and
   // three two-byte point numbers 6.
   ByteCursor c{set.polyListStrings, hull.polyListStringStart};
   const U32 planes = c.next();
   // A plane count of 0 marks a hull without polygons and nothing after it is read. A missing
   // first byte also reads as 0, which is why c.ok is returned and not true.
   if (!c.ok || planes == 0)
      return c.ok;
   // Each plane has an entry in polyListPlanes and one byte in the string, so both the table run
   // and the bytes must be there.
   if (!fits(hull.polyListPlaneStart, planes, set.polyListPlanes.size()) || !c.skip(planes))
      return false;
   const U32 points = c.next16();
   if (!fits(hull.polyListPointStart, points, set.polyListPoints.size()) || !c.skip(points))
      return false;
   const U32 polygons = c.next();
   for (U32 p = 0; p < polygons && c.ok; ++p)
   {
      const U32 vertices = c.next();
      c.next(); // the polygon's mask
      // Plane and point numbers are local to this hull; the runs checked above guarantee that
      // adding the hull's starts stays inside the tables.
      if (c.next() >= planes)
         return false;
      for (U32 v = 0; v < vertices; ++v)
         if (c.next16() >= points)
            return false;
   }
   return c.ok;
}

bool hullFits(const Interior::CollisionSet& set, const Interior::ConvexHull& hull)
{
   // hullStart addresses two parallel tables, corner points and emit string offsets, so its run
   // must fit both. The loop below indexes the second and depends on this test coming first. For
   // planes the hull stores a start but no count, so just the start is compared.
   if (!fits(hull.hullStart, hull.hullCount, set.hullIndices.size()) ||
       !fits(hull.hullStart, hull.hullCount, set.hullEmitStringIndices.size()) ||
       !fits(hull.surfaceStart, hull.surfaceCount, set.hullSurfaceIndices.size()) ||
       hull.planeStart > set.hullPlaneIndices.size() || !polyListFits(set, hull))
      return false;
   for (U32 i = 0; i < hull.hullCount; ++i)
      if (!emitStringFits(set.convexHullEmitStrings, set.hullEmitStringIndices[hull.hullStart + i],
                          hull.hullCount))
         return false;
   return true;
}

bool collisionSetFits(const Interior::CollisionSet& set, const SetTargets& to)
{
   // Hulls are checked for runs and strings here; the values in the shared tables are checked once
   // each in the loops below, whichever hull uses them.
   for (U32 i = 0; i < set.convexHulls.size(); ++i)
      if (!hullFits(set, set.convexHulls[i]))
         return fail("convex hull", i);
   for (U32 i = 0; i < set.hullIndices.size(); ++i)
      if (set.hullIndices[i] >= to.points)
         return fail("hull index", i);
   for (U32 i = 0; i < set.hullPlaneIndices.size(); ++i)
      if (!planeRefFits(set.hullPlaneIndices[i], to.planes))
         return fail("hull plane index", i);
   for (U32 i = 0; i < set.hullSurfaceIndices.size(); ++i)
      if (!surfaceEntryFits(set.hullSurfaceIndices[i], to.surfaces, to.nullSurfaces))
         return fail("hull surface index", i);
   for (U32 i = 0; i < set.polyListPlanes.size(); ++i)
      if (!planeRefFits(set.polyListPlanes[i], to.planes))
         return fail("poly-list plane", i);
   for (U32 i = 0; i < set.polyListPoints.size(); ++i)
      if (set.polyListPoints[i] >= to.points)
         return fail("poly-list point", i);
   return true;
}

bool windingsFit(const Vector<U32>& windings, const Vector<Interior::TriFan>& fans, U32 points)
{
   // Windings hold point numbers and fans are runs of windings, so once both loops pass a fan can
   // be followed to its points without further tests.
   for (U32 i = 0; i < windings.size(); ++i)
      if (windings[i] >= points)
         return fail("winding", i);
   for (U32 i = 0; i < fans.size(); ++i)
      if (!fits(fans[i].windingStart, fans[i].windingCount, windings.size()))
         return fail("winding index", i);
   return true;
}

bool nullSurfacesFit(const Vector<Interior::NullSurface>& surfaces, U32 windings, U32 planes)
{
   for (U32 i = 0; i < surfaces.size(); ++i)
      if (!fits(surfaces[i].windingStart, surfaces[i].windingCount, windings) ||
          !planeRefFits(surfaces[i].planeIndex, planes))
         return fail("null surface", i);
   return true;
}

// Light-map indices: one per surface, each naming a light map; the alarm
// table may also be empty.
bool lightMapIndicesFit(const Vector<U8>& indices, U32 surfaces, U32 maps, bool mayBeEmpty)
{
   // The table is indexed by surface, so a shorter or longer one is refused. An empty table passes
   // when mayBeEmpty is set or there are no surfaces.
   if (indices.size() != surfaces && !(mayBeEmpty && indices.empty()))
   {
      Con::errorf("Interior::read: %u light-map indices for %u surfaces.", indices.size(), surfaces);
      return false;
   }
   for (U32 i = 0; i < indices.size(); ++i)
      if (indices[i] >= maps)
         return fail("light-map index", i);
   return true;
}
// The nodes reachable from node 0, parents before their children; false
// when a node is reached twice (the nodes do not form a tree).
bool bspPreorder(const Vector<Interior::BSPNode>& nodes, Vector<U16>& order)
{
   order.clear();
   if (nodes.empty())
      return true;
   // One mark per node. It detects shared subtrees and also ends the walk on a cycle: a node 0
   // with itself as front child is popped a second time and refused.
   Vector<U8> seen;
   seen.setSize(nodes.size());
   Vector<U16> stack;
   stack.push_back(0);
   while (!stack.empty())
   {
      const U16 node = stack.last();
      stack.decrement();
      if (seen[node])
         return false;
      seen[node] = 1;
      order.push_back(node);
      // The back child is pushed first so that the front one is popped first. Children are used as
      // indices unchecked, so their ranges must have been verified before the call.
      for (U16 child : {nodes[node].backIndex, nodes[node].frontIndex})
         if (!(child & Interior::LeafFlag))
            stack.push_back(child);
   }
   return true;
}
} // namespace

bool Interior::checkIndices() const
{
   const U32 planes = mPlanes.size();
   for (U32 i = 0; i < mBSPNodes.size(); ++i)
   {
      const BSPNode& node = mBSPNodes[i];
      if (!planeRefFits(node.planeIndex, planes))
         return fail("BSP node", i);
      for (U16 child : {node.frontIndex, node.backIndex})
      {
         // Examples: 0xC005 is solid leaf 5, 0x8003 is zone 3, 0x8FFF is the no-zone leaf and
         // passes whatever the zone count, and 0x0005 is node 5.
         const U32 index = child & LeafIndexMask;
         bool good = !(child & LeafFlag)         ? child < mBSPNodes.size()
                     : (child & SolidLeafFlag)   ? index < mBSPSolidLeaves.size()
                                                 : index == NoZone || index < mZones.size();
         if (!good)
            return fail("BSP node", i);
      }
   }
   // Only the verdict matters here; the order is dropped. This must follow the loop above, because
   // the walk indexes nodes by their children. Nodes that node 0 does not reach are not refused.
   Vector<U16> order;
   if (!bspPreorder(mBSPNodes, order))
   {
      Con::errorf("Interior::read: the BSP nodes do not form a tree.");
      return false;
   }
   for (U32 i = 0; i < mBSPSolidLeaves.size(); ++i)
      if (!fits(mBSPSolidLeaves[i].surfaceIndex, mBSPSolidLeaves[i].surfaceCount,
                mSolidLeafSurfaces.size()))
         return fail("BSP solid leaf", i);
   for (U32 i = 0; i < mSolidLeafSurfaces.size(); ++i)
      if (!surfaceEntryFits(mSolidLeafSurfaces[i], mSurfaces.size(), mNullSurfaces.size()))
         return fail("solid leaf surface", i);
   if (!windingsFit(mWindings, mWindingIndices, mPoints.size()))
      return false;
   for (U32 i = 0; i < mZones.size(); ++i)
      if (!fits(mZones[i].portalStart, mZones[i].portalCount, mZonePortalList.size()) ||
          !fits(mZones[i].surfaceStart, mZones[i].surfaceCount, mZoneSurfaces.size()))
         return fail("zone", i);
   for (U32 i = 0; i < mZoneSurfaces.size(); ++i)
      if (mZoneSurfaces[i] >= mSurfaces.size())
         return fail("zone surface", i);
   for (U32 i = 0; i < mZonePortalList.size(); ++i)
      if (mZonePortalList[i] >= mPortals.size())
         return fail("zone portal", i);
   // Portals name fans, whose own runs windingsFit has already checked, so only the run of fans is
   // tested here.
   for (U32 i = 0; i < mPortals.size(); ++i)
      if (!planeRefFits(mPortals[i].planeIndex, planes) ||
          !fits(mPortals[i].triFanStart, mPortals[i].triFanCount, mWindingIndices.size()) ||
          mPortals[i].zoneFront >= mZones.size() || mPortals[i].zoneBack >= mZones.size())
         return fail("portal", i);
   // Without a material list the count is 0, so a level with any surface is refused.
   const U32 materials = mMaterialList ? mMaterialList->getMaterialCount() : 0;
   for (U32 i = 0; i < mSurfaces.size(); ++i)
      if (!fits(mSurfaces[i].windingStart, mSurfaces[i].windingCount, mWindings.size()) ||
          !planeRefFits(mSurfaces[i].planeIndex, planes) ||
          mSurfaces[i].textureIndex >= materials || mSurfaces[i].texGenIndex >= mTexGenEQs.size())
         return fail("surface", i);
   // The braces fill SetTargets by position: points, planes, surfaces, null surfaces. All four are
   // plain U32, so a swapped pair would compile unnoticed.
   if (!lightMapIndicesFit(mNormalLMapIndices, mSurfaces.size(), mLightmaps.size(), false) ||
       !lightMapIndicesFit(mAlarmLMapIndices, mSurfaces.size(), mLightmaps.size(), true) ||
       !nullSurfacesFit(mNullSurfaces, mWindings.size(), planes) ||
       !collisionSetFits(mCollision, {mPoints.size(), planes, mSurfaces.size(), mNullSurfaces.size()}))
      return false;
   for (U32 i = 0; i < NumCoordBins * NumCoordBins; ++i)
      if (!fits(mCoordBins[i].binStart, mCoordBins[i].binCount, mCoordBinIndices.size()))
         return fail("coordinate bin", i);
   // Bin entries are hull numbers, so they are bounded by the number of hulls.
   for (U32 i = 0; i < mCoordBinIndices.size(); ++i)
      if (mCoordBinIndices[i] >= mCollision.convexHulls.size())
         return fail("coordinate bin index", i);
   return true;
}

// The alternate hulls use their own points, planes and null surfaces, but their ordinary surface
// entries index the level's mSurfaces, which must therefore be filled before this runs.
bool Interior::checkAlternateIndices() const
{
   const AlternateCollision& alt = mAlternate;
   return windingsFit(alt.windings, alt.windingIndices, alt.points.size()) &&
          nullSurfacesFit(alt.nullSurfaces, alt.windings.size(), alt.planes.size()) &&
          collisionSetFits(alt.hulls, {alt.points.size(), alt.planes.size(), mSurfaces.size(),
                                       alt.nullSurfaces.size()});
}

// Each zone's planes: the distinct planes of its surfaces, ascending,
// appended to mZonePlanes.
void Interior::buildZonePlanes()
{
   // Requires indices that passed checkIndices(), since surfaces and planes are looked up here
   // without tests.
   mZonePlanes.clear();
   Vector<U8> seen;
   seen.setSize(mPlanes.size());
   Vector<U16> found;
   for (Zone& zone : mZones)
   {
      found.clear();
      for (U32 i = 0; i < zone.surfaceCount; ++i)
      {
         // Dropping the flip bit makes both orientations one plane: references 7, 0x8002, 2 and 7
         // give the list 2, 7.
         const U16 plane = mSurfaces[mZoneSurfaces[zone.surfaceStart + i]].planeIndex & PlaneIndexMask;
         if (!seen[plane])
            seen[plane] = 1, found.push_back(plane);
      }
      std::sort(found.begin(), found.end());
      zone.planeStart = mZonePlanes.size();
      zone.planeCount = U16(found.size());
      for (U16 plane : found)
      {
         mZonePlanes.push_back(plane);
         // Clearing just the marks this zone set leaves the table all 0 for the next zone without
         // a sweep over every plane.
         seen[plane] = 0;
      }
   }
}

// A subtree whose leaves all lie in one zone (or are all solid) marks its
// top node with that zone | 0x8000 (0xFFFF for all solid); nodes below it
// and mixed nodes keep 0.
void Interior::buildTerminalZones()
{
   // 0 means undecided: marked nodes have bit 15 set, so even zone 0 is stored as 0x8000.
   for (BSPNode& node : mBSPNodes)
      node.terminalZone = 0;
   Vector<U16> order;
   if (mBSPNodes.empty() || !bspPreorder(mBSPNodes, order))
      return;
   // Negative values cannot collide with a zone number, which is at most 0x3FFF.
   constexpr S32 Solid = -1, Mixed = -2;
   auto leafZone = [](U16 child) {
      // A no-zone leaf yields 0x0FFF and is treated like a zone of its own, so a subtree of such
      // leaves is marked 0x8FFF.
      return (child & SolidLeafFlag) ? Solid : S32(child & LeafIndexMask);
   };
   Vector<S32> single;
   single.setSize(mBSPNodes.size());
   // Reversing the parents-first order means both children's results exist when a node combines
   // them.
   for (U32 i = order.size(); i-- > 0;) // children before their parents
   {
      const BSPNode& node = mBSPNodes[order[i]];
      S32 front = (node.frontIndex & LeafFlag) ? leafZone(node.frontIndex) : single[node.frontIndex];
      S32 back = (node.backIndex & LeafFlag) ? leafZone(node.backIndex) : single[node.backIndex];
      // Zone 3 on both sides gives 3; zone 3 beside solid gives Mixed; two Mixed children are
      // equal and stay Mixed.
      single[order[i]] = front == back ? front : Mixed;
   }
   // The second pass goes down from the root and stops at the first unmixed node on each path,
   // which is what leaves the nodes below it at 0.
   Vector<U16> stack;
   stack.push_back(0);
   while (!stack.empty())
   {
      const U16 index = stack.last();
      stack.decrement();
      BSPNode& node = mBSPNodes[index];
      if (single[index] != Mixed)
      {
         node.terminalZone = single[index] == Solid ? 0xFFFF : U16(single[index] | 0x8000);
         continue;
      }
      for (U16 child : {node.frontIndex, node.backIndex})
         if (!(child & LeafFlag))
            stack.push_back(child);
   }
}

void Interior::buildSurfaceZones()
{
   // Every surface starts at -1, so one that no zone lists keeps that value.
   mSurfaceZone.setSize(mSurfaces.size());
   for (S32& zone : mSurfaceZone)
      zone = -1;
   for (U32 z = 0; z < mZones.size(); ++z)
   {
      Zone& zone = mZones[z];
      zone.zoneId = U16(z);
      // Zone 3 stores 2, and zone 0 stores -1, the same as no zone. Zones run in ascending order,
      // so a surface listed by several keeps the highest one.
      for (U32 i = 0; i < zone.surfaceCount; ++i)
         mSurfaceZone[mZoneSurfaces[zone.surfaceStart + i]] = S32(z) - 1;
   }
}
