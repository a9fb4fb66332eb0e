// Spline curves and PatriaSplinePath: the routes the lobby's island walkers
// follow. A route is a list of points; it becomes a cubic Hermite curve
// whose tangents follow the Catmull-Rom rule (Spline::CatmullRom), measured
// by arc length so that a walker can ask for the point and direction at a
// travelled distance.
//
//   Hermite on a segment (P0, T0) -> (P1, T1), t in 0..1:
//     p(t) = (2t^3 - 3t^2 + 1) P0 + (t^3 - 2t^2 + t) T0 + (-2t^3 + 3t^2) P1 + (t^3 - t^2) T1
//   Cardinal / Catmull-Rom tangents, n keys, tension 0.5:
//     T0 = P1 - P0,  Ti = 0.5 (P(i+1) - P(i-1)),  T(n-1) = P(n-1) - P(n-2)
//   Each segment is measured by 1000 chords (t = 0, 0.001, ..., 0.999, 1).
//
// The curve owns its key array. Main thread only.
#pragma once

#include "console/simObjects/simObject.h"
#include "math/mPoint.h"

#include <memory>
#include <vector>

namespace Thaumarchs
{
namespace Spline
{
struct Key
{
   Point3F position;
   Point3F tangent;
};

struct Segment
{
   U32 first = 0; // index of the segment's first key; the second is first + 1
   F32 length = 0.0f;
   F32 start = 0.0f; // sum of the lengths of all earlier segments
};

class Curve
{
public:
   // At least two keys; count - 1 segments, all of length 0.
   explicit Curve(std::vector<Key> keys);
   virtual ~Curve() = default;

   // The first segment whose end lies at or beyond distance; past the end
   // the last segment at t = 1; a negative distance gives a negative t on
   // segment 0.
   virtual Point3F pointAtDistance(F32 distance) const;
   // t above 1 counts as 1; t below 0 is not raised.
   virtual Point3F pointOnSegment(F32 t, U32 segment) const;
   virtual Point3F tangentAtDistance(F32 distance) const;
   // Unit direction; t is not clamped. A measured segment of length 0
   // gives the zero vector.
   virtual Point3F tangentOnSegment(F32 t, U32 segment) const;

   // Lengths, starts and the total length, by 1000 chords per segment. A
   // segment between equal keys measures 0.
   void measure();

   // Below this share of the keys' magnitude a segment counts as length 0.
   static constexpr F32 DegenerateLength = 1e-5f;

   F32 getTotalLength() const { return mTotalLength; }
   U32 getSegmentCount() const { return U32(mSegments.size()); }
   const Segment& getSegment(U32 index) const { return mSegments[index]; }
   const std::vector<Key>& getKeys() const { return mKeys; }

protected:
   // The segment a distance falls on and t on it.
   void locate(F32 distance, U32& segment, F32& t) const;

   std::vector<Key> mKeys;
   std::vector<Segment> mSegments;
   F32 mTotalLength = 0.0f;
   bool mMeasured = false;
};

// Uses the tangents stored in the keys; the lengths stay 0 until measured.
class Hermite : public Curve
{
public:
   using Curve::Curve;
};

// Sets the keys' tangents with tension 0.5, then measures the curve.
class Cardinal : public Hermite
{
public:
   explicit Cardinal(std::vector<Key> keys);
};

class CatmullRom : public Cardinal
{
public:
   using Cardinal::Cardinal;
};
} // namespace Spline

// One walker's route: the curve, how far along it the walker is and how
// fast it goes.
class PatriaSplinePath : public SimObject
{
public:
   typedef SimObject Parent;
   DECLARE_CONOBJECT(PatriaSplinePath);

   static constexpr F32 DefaultSpeed = 6.0f;

   // Unless arrived: moves speed * seconds on, stopping at the end.
   void advance(F32 seconds);
   // The point 0.01 before the travelled distance, so that the last reading
   // stays on the last segment; the origin without a curve.
   Point3F getPosition() const;
   // The unit direction at the travelled distance; +y without a curve.
   Point3F getDirection() const;
   Point3F pointAtDistance(F32 distance) const;
   // Drops the curve: distance 0, not arrived, inactive.
   void clear();

   // A new Catmull-Rom curve through the points, walked from its start; at
   // least two points, else nothing changes (false).
   bool setRoute(const std::vector<Point3F>& points);

   const Spline::Curve* getCurve() const { return mCurve.get(); }
   F32 getLength() const { return mCurve ? mCurve->getTotalLength() : 0.0f; }

   F32 mTravelled = 0.0f;
   F32 mSpeed = DefaultSpeed;
   bool mArrived = false;
   bool mActive = false;

private:
   std::unique_ptr<Spline::Curve> mCurve;
};

// The route through points on path (see PatriaSplinePath::setRoute).
bool buildPathCurve(const std::vector<Point3F>& points, PatriaSplinePath& path);
} // namespace Thaumarchs
