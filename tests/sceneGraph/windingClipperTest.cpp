// The winding clipper against an independent Sutherland-Hodgman clipper in
// Python (tests/fixtures/outdoor/clipReference.py): hand-picked cuts and
// 60 random convex windings, then the 127 / 128 point limit and a winding
// that is not convex.
#include "../core/consoleCapture.h"
#include "sceneGraph/windingClipper.h"
#include "sceneGraphTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

namespace
{
struct ClipCase
{
   std::vector<Point3F> input;
   PlaneF plane;
   std::vector<Point3F> expected;
};

std::vector<ClipCase> referenceCases()
{
   std::vector<ClipCase> cases;
   std::istringstream lines(
       commandOutput(std::string("python3 '") + THAUM_FIXTURES + "/outdoor/clipReference.py'"));
   for (std::string line; std::getline(lines, line);)
   {
      std::istringstream words(line);
      ClipCase c;
      auto readPoints = [&](std::vector<Point3F>& points) {
         U32 n = 0;
         words >> n;
         points.resize(n);
         for (Point3F& p : points)
            words >> p.x >> p.y >> p.z;
      };
      std::string bar;
      readPoints(c.input);
      words >> bar >> c.plane.x >> c.plane.y >> c.plane.z >> c.plane.d >> bar;
      readPoints(c.expected);
      cases.push_back(c);
   }
   return cases;
}

std::vector<Point3F> clip(std::vector<Point3F> points, const PlaneF& plane)
{
   U32 count = U32(points.size());
   points.resize(SGUtil::MaxWindingPoints);
   SGUtil::clipToPlane(points.data(), count, plane);
   points.resize(count);
   return points;
}

std::vector<Point3F> regularPolygon(U32 n, F32 radius)
{
   std::vector<Point3F> points;
   for (U32 i = 0; i < n; ++i)
   {
      const F32 a = 2.0f * F32(M_PI) * F32(i) / F32(n);
      points.push_back(Point3F(radius * std::cos(a), radius * std::sin(a), 0.0f));
   }
   return points;
}
} // namespace

TEST(WindingClipper, MatchesAnIndependentSutherlandHodgmanClipper)
{
   const std::vector<ClipCase> cases = referenceCases();
   ASSERT_EQ(67u, cases.size());
   ASSERT_EQ(127u, cases.back().input.size());
   for (size_t i = 0; i < cases.size(); ++i)
   {
      const std::vector<Point3F> got = clip(cases[i].input, cases[i].plane);
      ASSERT_EQ(cases[i].expected.size(), got.size()) << "case " << i;
      for (size_t k = 0; k < got.size(); ++k)
      {
         const Point3F& want = cases[i].expected[k];
         const F32 tolerance = 1e-4f * std::max(1.0f, want.len());
         EXPECT_NEAR(want.x, got[k].x, tolerance) << "case " << i << " point " << k;
         EXPECT_NEAR(want.y, got[k].y, tolerance) << "case " << i << " point " << k;
         EXPECT_NEAR(want.z, got[k].z, tolerance) << "case " << i << " point " << k;
      }
   }
   // The hand-picked ones: two edges cut make a quadrilateral, a vertex and
   // an edge a triangle; wholly behind is empty, wholly in front unchanged;
   // a point 0.004 from the plane stays; only on and behind is empty.
   EXPECT_EQ(4u, cases[0].expected.size());
   EXPECT_EQ(3u, cases[1].expected.size());
   EXPECT_EQ(0u, cases[2].expected.size());
   EXPECT_EQ(cases[3].input.size(), cases[3].expected.size());
   EXPECT_EQ(cases[4].input[1], clip(cases[4].input, cases[4].plane).back());
   EXPECT_EQ(0u, cases[5].expected.size());
}

TEST(WindingClipper, TakesAtMost127PointsAndRefuses128BeforeWriting)
{
   // 127 points are the reference table's last case; 128 are refused.
   const PlaneF plane(0.0f, 1.0f, 0.0f, 0.3f);

   std::vector<Point3F> points = regularPolygon(128, 10.0f);
   const std::vector<Point3F> before = points;
   U32 count = 128;
   ConsoleCapture capture;
   SGUtil::clipToPlane(points.data(), count, plane);
   EXPECT_EQ(0u, count);
   EXPECT_EQ(before, points);
   EXPECT_THAT(capture.errors(), testing::Contains(testing::HasSubstr("more than 127 can be clipped")));
}

TEST(WindingClipper, AWindingThatIsNotConvexCannotOverrunTheBuffer)
{
   // 126 points zig-zagging across the plane: each point behind adds a
   // crossing on both sides, which would make 189 points.
   std::vector<Point3F> points;
   for (U32 i = 0; i < 126; ++i)
      points.push_back(Point3F(F32(i), 0.0f, i % 2 ? -1.0f : 1.0f));
   U32 count = U32(points.size());
   points.resize(SGUtil::MaxWindingPoints);
   ConsoleCapture capture;
   SGUtil::clipToPlane(points.data(), count, PlaneF(0.0f, 0.0f, 1.0f, 0.0f));
   EXPECT_EQ(0u, count);
   EXPECT_THAT(capture.errors(),
               testing::Contains(std::string("MaxWindingPoints exceeded in scenegraph.  Fatal error.")));
}
