// Box queries on the two-room house (see interiorQueryTest.cpp for its
// layout): the zones a box touches, the hulls in a box with the search
// tag, the polygons of a box, and a box swept into a wall through the
// level's convexes.
#include "interiorTestSupport.h"

#include "collision/concretePolyList.h"
#include "collision/extrudedPolyList.h"
#include "collision/polyhedron.h"
#include "interior/interiorConvex.h"
#include "math/mMathFn.h"
#include "sim/sceneObject.h"

#include <algorithm>
#include <set>

namespace
{
Interior& placedHouseLevel()
{
   static std::unique_ptr<InteriorResource> res = loadInteriorFixture("house.dif");
   EXPECT_TRUE(res);
   return *res->getDetailLevel(0);
}

std::set<U16> asSet(const U16* values, U32 count)
{
   return std::set<U16>(values, values + count);
}

Box3F hullBoxOf(const Interior::ConvexHull& hull)
{
   return Box3F(hull.minX, hull.minY, hull.minZ, hull.maxX, hull.maxY, hull.maxZ);
}
} // namespace

TEST(InteriorBoxQuery, BoxesGiveTheZonesTheyTouch)
{
   // A box about the origin, turned and carried into room 2.
   const MatrixF toRoom2(EulerF(0, 0, 0.7f), Point3F(16, 5, 5));
   struct Case
   {
      const char* what;
      Box3F box;
      MatrixF matrix;
      std::set<U16> zones;
      bool outside;
   };
   const Case cases[] = {
       {"in room 1", Box3F(2, 2, 2, 4, 4, 4), MatrixF(), {1}, false},
       {"through the front door", Box3F(-3, 4.5f, 1, 3, 5.5f, 3), MatrixF(), {1}, true},
       {"through a doorway", Box3F(9, 4.5f, 1, 12, 5.5f, 3), MatrixF(), {1, 2}, false},
       {"in the wall between the rooms", Box3F(10.2f, 7, 3, 10.8f, 8, 4), MatrixF(), {}, true},
       {"turned into room 2", Box3F(-1, -1, -1, 1, 1, 1), toRoom2, {2}, false},
       {"around the house", Box3F(-5, -5, -5, 30, 20, 20), MatrixF(), {1, 2}, true},
   };
   const Interior& level = placedHouseLevel();
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      U16 zones[8];
      U32 count = 0;
      ASSERT_LE(level.mZones.size(), 8u);
      EXPECT_EQ(c.outside, level.scanZones(c.box, c.matrix, zones, &count));
      EXPECT_EQ(c.zones.size(), count); // each zone once
      EXPECT_EQ(c.zones, asSet(zones, count));
   }
}

TEST(InteriorBoxQuery, HullSearchFindsEachOverlappingHullOnce)
{
   Interior& level = placedHouseLevel();
   const Box3F boxes[] = {Box3F(9, 3, 1, 12, 7, 3), Box3F(-2, -2, -2, 0, 0, 0),
                          Box3F(2, 2, 2, 4, 4, 4), Box3F(-5, -5, -5, 30, 20, 20)};
   const U32 hullCount = level.mCollision.convexHulls.size();
   ASSERT_GT(hullCount, 4u);
   std::vector<U16> hulls(hullCount);
   for (const Box3F& box : boxes)
   {
      std::set<U16> expected;
      for (U32 i = 0; i < hullCount; ++i)
         if (hullBoxOf(level.mCollision.convexHulls[i]).isOverlapped(box))
            expected.insert(U16(i));
      U32 count = 0;
      EXPECT_EQ(!expected.empty(), level.findHullsInBox(box, hulls.data(), &count));
      EXPECT_EQ(expected.size(), count);
      EXPECT_EQ(expected, asSet(hulls.data(), count));
   }
}

TEST(InteriorBoxQuery, TheSearchTagWrapsToOneAndResetsEveryHull)
{
   Interior& level = placedHouseLevel();
   Vector<Interior::ConvexHull>& all = level.mCollision.convexHulls;
   for (Interior::ConvexHull& hull : all)
      hull.searchTag = 0x1234;
   level.mSearchTag = 0xFFFF;
   std::vector<U16> hulls(all.size());
   U32 count = 0;
   ASSERT_TRUE(level.findHullsInBox(Box3F(9, 3, 1, 12, 7, 3), hulls.data(), &count));
   EXPECT_EQ(1, level.mSearchTag);
   U32 tagged = 0;
   for (const Interior::ConvexHull& hull : all)
   {
      EXPECT_TRUE(hull.searchTag == 0 || hull.searchTag == 1) << hull.searchTag;
      tagged += hull.searchTag;
   }
   EXPECT_GE(tagged, count);
   EXPECT_LT(tagged, all.size()); // hulls outside the cells were reset, not visited
   for (U32 i = 0; i < count; ++i)
      EXPECT_EQ(1, all[hulls[i]].searchTag);
   // The next search goes on from 1.
   ASSERT_TRUE(level.findHullsInBox(Box3F(9, 3, 1, 12, 7, 3), hulls.data(), &count));
   EXPECT_EQ(2, level.mSearchTag);
}

TEST(InteriorBoxQuery, APolyListOfABoxOnTheFloorHoldsTheFloor)
{
   Interior& level = placedHouseLevel();
   ConcretePolyList list;
   ASSERT_TRUE(
       level.buildPolyList(&list, Box3F(4, 4, -0.25f, 5, 5, 0.25f), MatrixF(), Point3F(1, 1, 1)));
   bool floor = false;
   for (const PolyListPoly& poly : list.mPolyList)
   {
      EXPECT_GE(poly.vertexCount, 3u);
      // Every vertex lies on the polygon's plane.
      for (U32 v = 0; v < poly.vertexCount; ++v)
         EXPECT_NEAR(
             0.0f, poly.plane.distToPlane(list.mVertexList[list.mIndexList[poly.vertexStart + v]]),
             1e-4f);
      floor = floor || (poly.plane == PlaneF(0, 0, 1, 0) &&
                        level.getPlane(U16(poly.surfaceKey)) == poly.plane);
   }
   EXPECT_TRUE(floor);
   // A box in the middle of a room reaches no hull.
   ConcretePolyList empty;
   EXPECT_FALSE(level.buildPolyList(&empty, Box3F(4, 4, 4, 5, 5, 5), MatrixF(), Point3F(1, 1, 1)));
   EXPECT_TRUE(empty.isEmpty());
}

TEST(InteriorBoxQuery, AHullEntryWithBit31IsANullSurface)
{
   // One hull, a square in z = 0 stored as null surface 2 (0 and 1 are
   // other squares).
   Interior level;
   level.mBoundingBox = Box3F(0, 0, -1, 4, 4, 0);
   for (const Point3F& p :
        {Point3F(0, 0, 0), Point3F(4, 0, 0), Point3F(4, 4, 0), Point3F(0, 4, 0), Point3F(9, 9, 9)})
      level.mPoints.push_back(p);
   level.mPlanes.push_back(PlaneF(0, 0, 1, 0));
   for (U32 w : {4u, 4u, 4u, 3u, 2u, 0u, 1u})
      level.mWindings.push_back(w);
   for (U32 start : {0u, 0u, 3u})
   {
      Interior::NullSurface surface;
      surface.windingStart = start;
      surface.windingCount = start ? 4 : 3;
      surface.planeIndex = Interior::PlaneFlipped; // plane 0, flipped
      level.mNullSurfaces.push_back(surface);
   }
   Interior::ConvexHull hull;
   hull.minX = 0, hull.maxX = 4, hull.minY = 0, hull.maxY = 4, hull.minZ = -1, hull.maxZ = 0;
   hull.surfaceStart = 0;
   hull.surfaceCount = 1;
   level.mCollision.convexHulls.push_back(hull);
   level.mCollision.hullSurfaceIndices.push_back(0x80000002u);
   level.mCoordBinIndices.push_back(0);
   for (Interior::CoordBin& bin : level.mCoordBins)
      bin.binCount = 1;

   ConcretePolyList list;
   ASSERT_TRUE(
       level.buildPolyList(&list, Box3F(1, 1, -0.5f, 2, 2, 0.5f), MatrixF(), Point3F(1, 1, 1)));
   ASSERT_EQ(1u, list.mPolyList.size());
   const PolyListPoly& poly = list.mPolyList[0];
   EXPECT_EQ(PlaneF(0, 0, -1, 0), poly.plane);
   EXPECT_EQ(U32(Interior::PlaneFlipped), poly.surfaceKey);
   // The winding in stored order: points 3, 2, 0, 1.
   std::vector<Point3F> points;
   for (U32 v = 0; v < poly.vertexCount; ++v)
      points.push_back(list.mVertexList[list.mIndexList[poly.vertexStart + v]]);
   EXPECT_EQ((std::vector<Point3F>{{0, 4, 0}, {4, 4, 0}, {0, 0, 0}, {4, 0, 0}}), points);
}

namespace
{
// The placed house: a scene object at (100, 50, 0) whose convexes are the
// level's hulls.
class HouseObject : public SceneObject
{
public:
   HouseObject()
   {
      MatrixF at;
      at.setPosition(Point3F(100, 50, 0));
      mObjToWorld = at;
      mWorldToObj = at;
      mWorldToObj.affineInverse();
      mObjBox = placedHouseLevel().mBoundingBox;
      resetWorldBox();
   }
   ~HouseObject() override { mConvexList.deleteAll(); }

   Convex mConvexList;
};
} // namespace

TEST(InteriorBoxQuery, ABoxSweptIntoAWallThroughTheConvexesStopsThere)
{
   HouseObject house;
   Interior& level = placedHouseLevel();
   Convex mover; // the working list of a mover in room 1
   // The mover: a unit box at (104..105, 54..55, 1..2) world, moving 10 along +x.
   const Box3F start(104, 54, 1, 105, 55, 2);
   const Point3F move(10, 0, 0);
   Box3F swept = start;
   swept.maxExtents += move;
   level.createConvexes(&house, house.getWorldTransform(), Point3F(1, 1, 1), level.mBoundingBox,
                        swept, &house.mConvexList, &mover);
   U32 convexes = 0;
   for (WorkingListEntry* e = mover.getWorkingList()->wLink.next; e != mover.getWorkingList();
        e = e->wLink.next)
   {
      ++convexes;
      EXPECT_EQ(U32(InteriorConvexType), e->mConvex->getType());
      EXPECT_TRUE(e->mConvex->getBoundingBox().isOverlapped(swept));
   }
   ASSERT_GT(convexes, 0u);
   // Asking again adds nothing: the working list holds them.
   level.createConvexes(&house, house.getWorldTransform(), Point3F(1, 1, 1), level.mBoundingBox,
                        swept, &house.mConvexList, &mover);
   U32 again = 0;
   for (WorkingListEntry* e = mover.getWorkingList()->wLink.next; e != mover.getWorkingList();
        e = e->wLink.next)
      ++again;
   EXPECT_EQ(convexes, again);

   Polyhedron box;
   box.buildBox(MatrixF(), start);
   ExtrudedPolyList sweep;
   CollisionList contacts;
   sweep.extrude(box, move);
   sweep.setVelocity(move);
   sweep.setCollisionList(&contacts);
   for (WorkingListEntry* e = mover.getWorkingList()->wLink.next; e != mover.getWorkingList();
        e = e->wLink.next)
      e->mConvex->getPolyList(&sweep);
   ASSERT_GT(contacts.count, 0);
   // Room 1's wall at x = 10 (world 110): the box's front face gets there
   // after 5 of the 10 units.
   EXPECT_NEAR(0.5f, contacts.t, 1e-4f);
   EXPECT_EQ(&house, contacts.collision[0].object);
   EXPECT_EQ(Point3F(-1, 0, 0), contacts.collision[0].normal);
}

TEST(InteriorBoxQuery, ConvexSupportAndFeaturesFollowTheHull)
{
   HouseObject house;
   Interior& level = placedHouseLevel();
   InteriorConvex convex;
   convex.mObject = &house;
   convex.mInterior = &level;
   convex.mHullIndex = 0;
   const Interior::ConvexHull& hull = level.mCollision.convexHulls[0];
   convex.mBox = hullBoxOf(hull);
   const Box3F bounds = convex.mBox;
   // Box hulls: the support point is the corner along the direction.
   EXPECT_EQ(bounds.maxExtents, convex.support(Point3F(1, 2, 3)));
   EXPECT_EQ(bounds.minExtents, convex.support(Point3F(-1, -2, -3)));
   EXPECT_EQ(Point3F(bounds.maxExtents.x, bounds.minExtents.y, bounds.maxExtents.z),
             convex.support(Point3F(1, -1, 1)));

   ConvexFeature feature;
   MatrixF shift;
   shift.setPosition(Point3F(0, 0, 100));
   convex.getFeatures(shift, Point3F(1, 1, 1), &feature);
   EXPECT_EQ(&house, feature.object);
   // The fixture's emit strings give the whole box: 8 corners, 12 edges,
   // 6 quads as 12 triangles, carried by the matrix.
   ASSERT_EQ(8u, feature.mVertexList.size());
   EXPECT_EQ(12u, feature.mEdgeList.size());
   EXPECT_EQ(12u, feature.mFaceList.size());
   for (const Point3F& p : feature.mVertexList)
   {
      EXPECT_TRUE(p.x == bounds.minExtents.x || p.x == bounds.maxExtents.x);
      EXPECT_TRUE(p.z == bounds.minExtents.z + 100 || p.z == bounds.maxExtents.z + 100);
   }
   for (const ConvexFeature::Face& face : feature.mFaceList)
      EXPECT_NEAR(1.0f, mDot(face.normal, face.normal), 1e-5f);
   // The box in world space: the bounds moved with the house.
   const Box3F world = convex.getBoundingBox();
   EXPECT_EQ(bounds.minExtents + Point3F(100, 50, 0), world.minExtents);
   EXPECT_EQ(bounds.maxExtents + Point3F(100, 50, 0), world.maxExtents);
}
