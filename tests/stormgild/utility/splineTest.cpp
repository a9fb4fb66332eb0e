// The walkers' routes against tools/splineReference.py's table (computed
// in double precision from the curve's description), and the route object's
// walking rules.
#include "stormgild/utility/spline.h"

#include "../../consoleTestSupport.h"

#include <fstream>
#include <map>
#include <sstream>

using namespace Thaumarchs;

namespace
{
// One lookup from the table: the place and the direction expected after this distance along the
// route.
struct Sample
{
   F32 distance;
   Point3F point;
   Point3F direction;
};

// The expected curve of one route, gathered from several lines of the table.
struct Route
{
   std::vector<Point3F> points;
   std::vector<std::pair<F32, F32>> segments; // start, length
   F32 total = 0.0f;
   std::vector<Sample> samples;
};

// The first word of a line tells its kind, and lines with another first word are skipped. A file
// that cannot be opened gives an empty map, which the caller's check of the route count catches.
std::map<std::string, Route> readReference()
{
   std::ifstream file(std::string(THAUM_FIXTURES) + "/stormgild/utility/splineReference.txt");
   std::map<std::string, Route> routes;
   // Points at the route that the following lines belong to, so a "route" line has to come before
   // its data. The pointer stays valid while routes are added, because a std::map does not move
   // its elements.
   Route* route = nullptr;
   std::string line;
   while (std::getline(file, line))
   {
      std::istringstream in(line);
      std::string tag;
      in >> tag;
      if (tag == "route")
      {
         std::string name;
         in >> name;
         route = &routes[name];
         Point3F p;
         // Takes coordinates in threes until the line ends; an incomplete group at the end is not
         // added.
         while (in >> p.x >> p.y >> p.z)
            route->points.push_back(p);
      }
      else if (tag == "segment")
      {
         // The index is read only to get past it. Segments are kept in the order of the lines.
         U32 index;
         F32 start, length;
         in >> index >> start >> length;
         route->segments.emplace_back(start, length);
      }
      else if (tag == "total")
         in >> route->total;
      else if (tag == "at")
      {
         Sample s;
         in >> s.distance >> s.point.x >> s.point.y >> s.point.z >> s.direction.x >> s.direction.y >>
             s.direction.z;
         route->samples.push_back(s);
      }
   }
   return routes;
}

void expectNear(const Point3F& expected, const Point3F& actual, F32 tolerance, const std::string& what)
{
   EXPECT_NEAR(expected.x, actual.x, tolerance) << what;
   EXPECT_NEAR(expected.y, actual.y, tolerance) << what;
   EXPECT_NEAR(expected.z, actual.z, tolerance) << what;
}

// Adds nothing of its own; it gives these tests their suite name on top of the console set-up.
class SplineTest : public ConsoleSuite
{
};
} // namespace

TEST_F(SplineTest, RoutesMatchTheReferenceTable)
{
   const std::map<std::string, Route> routes = readReference();
   // Without this check an empty table would pass, as the loop would never run.
   ASSERT_EQ(4u, routes.size());
   for (const auto& [name, route] : routes)
   {
      std::vector<Spline::Key> keys(route.points.size());
      for (size_t i = 0; i < keys.size(); i++)
         keys[i].position = route.points[i];
      Spline::CatmullRom curve(keys);
      // Must stop the test on a mismatch, because the loop below uses the curve's count to index
      // the table's segments.
      ASSERT_EQ(route.segments.size(), curve.getSegmentCount()) << name;
      for (U32 i = 0; i < curve.getSegmentCount(); i++)
      {
         EXPECT_NEAR(route.segments[i].first, curve.getSegment(i).start, 1e-3) << name << " segment " << i;
         EXPECT_NEAR(route.segments[i].second, curve.getSegment(i).length, 1e-3) << name << " segment " << i;
      }
      EXPECT_NEAR(route.total, curve.getTotalLength(), 1e-3) << name;
      for (const Sample& s : route.samples)
      {
         const std::string what = name + " at " + std::to_string(s.distance);
         // The reference distances come from the reference's own lengths.
         expectNear(s.point, curve.pointAtDistance(s.distance), 2e-3f, what);
         expectNear(s.direction, curve.tangentAtDistance(s.distance), 2e-3f, what);
      }
   }
}

TEST_F(SplineTest, TwoPointsMakeAStraightLineWalkedAtConstantSpeed)
{
   PatriaSplinePath path;
   ASSERT_TRUE(buildPathCurve({Point3F(1, 1, 0), Point3F(1, 11, 0)}, path));
   EXPECT_NEAR(10.0f, path.getLength(), 1e-4);
   // Distance 7.5 must give y = 8.5: lookups go by length along the curve, not by the curve's own
   // parameter.
   for (F32 d : {2.0f, 5.0f, 7.5f})
      expectNear(Point3F(1, 1 + d, 0), path.pointAtDistance(d), 1e-4f, "straight line");
   // One second at speed 6 gives 6 units. The position is taken 0.01 further back, so y is 1 + 6 -
   // 0.01 = 6.99.
   path.advance(1.0f);
   EXPECT_FLOAT_EQ(6.0f, path.mTravelled);
   expectNear(Point3F(1, 6.99f, 0), path.getPosition(), 1e-4f, "0.01 behind the walker");
   expectNear(Point3F(0, 1, 0), path.getDirection(), 1e-5f, "direction");
}

TEST_F(SplineTest, AThirtyLongRouteAtSpeedSixEndsAfterFiveSeconds)
{
   PatriaSplinePath path;
   ASSERT_TRUE(buildPathCurve({Point3F(0, 0, 0), Point3F(15, 0, 0), Point3F(30, 0, 0)}, path));
   EXPECT_TRUE(path.mActive);
   ASSERT_NEAR(30.0f, path.getLength(), 1e-3);
   // 49 steps of 0.1 seconds at speed 6 make 29.4, still short of 30.
   for (int step = 0; step < 49; step++)
      path.advance(0.1f);
   EXPECT_FALSE(path.mArrived);
   // Two steps, not one: fifty rounded additions may end a hair below 30. The second would lead to
   // 30.6, so the distance must be held at the length.
   path.advance(0.1f);
   path.advance(0.1f);
   EXPECT_TRUE(path.mArrived);
   EXPECT_FLOAT_EQ(path.getLength(), path.mTravelled);
   path.advance(3.0f); // stays at the end
   EXPECT_FLOAT_EQ(path.getLength(), path.mTravelled);
   expectNear(Point3F(29.99f, 0, 0), path.getPosition(), 1e-3f, "end");
   // Past the end a lookup answers the last key.
   expectNear(Point3F(30, 0, 0), path.pointAtDistance(100.0f), 1e-5f, "past the end");
}

TEST_F(SplineTest, OnePointIsRefusedAndTheRouteKept)
{
   PatriaSplinePath path;
   ASSERT_TRUE(buildPathCurve({Point3F(0, 0, 0), Point3F(0, 4, 0)}, path));
   path.advance(0.5f);
   // Neither one point nor none makes a curve. The route in use must survive both refusals with
   // its length of 4 and the 3 units already walked in half a second.
   EXPECT_FALSE(buildPathCurve({Point3F(9, 9, 9)}, path));
   EXPECT_FALSE(buildPathCurve({}, path));
   EXPECT_NEAR(4.0f, path.getLength(), 1e-4);
   EXPECT_FLOAT_EQ(3.0f, path.mTravelled);
   EXPECT_TRUE(path.mActive);
   // Clearing, in contrast, drops the curve and sets the distance walked back to 0.
   path.clear();
   EXPECT_FALSE(path.mActive);
   EXPECT_EQ(nullptr, path.getCurve());
   EXPECT_FLOAT_EQ(0.0f, path.mTravelled);
}

TEST_F(SplineTest, EqualPointsGiveAFiniteStandingRoute)
{
   // Both keys alike: a segment of length 0 is read at its start, not at 0 / 0.
   PatriaSplinePath path;
   ASSERT_TRUE(buildPathCurve({Point3F(2, 3, 4), Point3F(2, 3, 4)}, path));
   EXPECT_FLOAT_EQ(0.0f, path.getLength());
   // A distance of -0.01 is what the step back of 0.01 comes to for a walker who has not moved
   // yet.
   for (F32 d : {-0.01f, 0.0f, 5.0f})
      expectNear(Point3F(2, 3, 4), path.pointAtDistance(d), 1e-5f, "standing route");
   // With a length of 0 the first step already arrives.
   path.advance(1.0f);
   EXPECT_TRUE(path.mArrived);
   // There is no meaningful direction here, so the test asks just for numbers that are not NaN or
   // infinite.
   const Point3F direction = path.getDirection();
   EXPECT_TRUE(std::isfinite(direction.x) && std::isfinite(direction.y) && std::isfinite(direction.z));
}
