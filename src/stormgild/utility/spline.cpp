// Spline curves and the walkers' route object (see spline.h).
#include "stormgild/utility/spline.h"

#include "console/consoleTypes.h"

#include <algorithm>
#include <cmath>

namespace Thaumarchs
{
namespace Spline
{
namespace
{
// A zero vector comes back as it is, which avoids dividing by zero.
Point3F normalised(Point3F v)
{
   const F32 length = v.len();
   return length > 0.0f ? v / length : v;
}
} // namespace

Curve::Curve(std::vector<Key> keys) : mKeys(std::move(keys))
{
   AssertFatal(mKeys.size() >= 2, "Spline::Curve: a curve needs two keys");
   // Segment i runs from key i to key i + 1, hence one segment fewer than keys.
   mSegments.resize(mKeys.size() - 1);
   for (U32 i = 0; i < mSegments.size(); i++)
      mSegments[i].first = i;
}

Point3F Curve::pointOnSegment(F32 t, U32 segment) const
{
   t = std::min(t, 1.0f);
   const Key& a = mKeys[mSegments[segment].first];
   const Key& b = mKeys[mSegments[segment].first + 1];
   const F32 t2 = t * t, t3 = t2 * t;
   // Cubic Hermite weights: the h00 and h01 pair blends the positions, h10 and h11 the tangents.
   // At t = 0.5 they are 0.5, 0.125, 0.5 and -0.125.
   const F32 h00 = 2 * t3 - 3 * t2 + 1, h10 = t3 - 2 * t2 + t;
   const F32 h01 = -2 * t3 + 3 * t2, h11 = t3 - t2;
   return a.position * h00 + a.tangent * h10 + b.position * h01 + b.tangent * h11;
}

Point3F Curve::tangentOnSegment(F32 t, U32 segment) const
{
   // Lengths mean something only once measure has run, hence the flag; a collapsed segment then
   // answers with a zero vector.
   if (mMeasured && mSegments[segment].length == 0.0f)
      return Point3F(0.0f, 0.0f, 0.0f);
   const Key& a = mKeys[mSegments[segment].first];
   const Key& b = mKeys[mSegments[segment].first + 1];
   const F32 t2 = t * t;
   // The derivatives of the weights in pointOnSegment; the two sets must change together.
   const F32 d00 = 6 * t2 - 6 * t, d10 = 3 * t2 - 4 * t + 1;
   const F32 d01 = -6 * t2 + 6 * t, d11 = 3 * t2 - 2 * t;
   return normalised(a.position * d00 + a.tangent * d10 + b.position * d01 + b.tangent * d11);
}

// Needs the starts and lengths from measure. With segments of length 4 and 6, distance 7 lies in
// segment 1 at t = (7 - 4) / 6 = 0.5, while exactly 4 is still the end of segment 0.
void Curve::locate(F32 distance, U32& segment, F32& t) const
{
   for (U32 i = 0; i < mSegments.size(); i++)
   {
      const Segment& s = mSegments[i];
      if (distance <= s.start + s.length)
      {
         segment = i;
         // A segment of length 0 (two equal keys) is read at its start.
         t = s.length > 0.0f ? (distance - s.start) / s.length : 0.0f;
         return;
      }
   }
   segment = U32(mSegments.size() - 1);
   t = 1.0f;
}

Point3F Curve::pointAtDistance(F32 distance) const
{
   U32 segment = 0;
   F32 t = 0.0f;
   locate(distance, segment, t);
   return pointOnSegment(t, segment);
}

Point3F Curve::tangentAtDistance(F32 distance) const
{
   U32 segment = 0;
   F32 t = 0.0f;
   locate(distance, segment, t);
   return tangentOnSegment(t, segment);
}

void Curve::measure()
{
   constexpr U32 Chords = 1000;
   mTotalLength = 0.0f;
   for (U32 i = 0; i < mSegments.size(); i++)
   {
      F32 length = 0.0f;
      Point3F previous = pointOnSegment(0.0f, i);
      for (U32 step = 1; step <= Chords; step++)
      {
         // The last step uses 1 itself, so that float rounding cannot miss the end key.
         const Point3F next = pointOnSegment(step == Chords ? 1.0f : F32(step) * 0.001f, i);
         length += (next - previous).len();
         previous = next;
      }
      // Equal keys measure a few rounding steps, not 0: such a segment is
      // read at its start and gives no direction.
      const F32 scale = std::max({1.0f, std::fabs(previous.x), std::fabs(previous.y), std::fabs(previous.z)});
      if (length <= DegenerateLength * scale)
         length = 0.0f;
      mSegments[i].length = length;
      // The start is the sum of the lengths before it, the running order in which locate searches.
      mSegments[i].start = mTotalLength;
      mTotalLength += length;
   }
   mMeasured = true;
}

Cardinal::Cardinal(std::vector<Key> keys) : Hermite(std::move(keys))
{
   // End keys take the difference to their one neighbour, inner keys half the difference between
   // both. Positions 0, 2 and 6 on an axis give tangents 2, 3 and 4.
   const size_t n = mKeys.size();
   mKeys[0].tangent = mKeys[1].position - mKeys[0].position;
   for (size_t i = 1; i + 1 < n; i++)
      mKeys[i].tangent = (mKeys[i + 1].position - mKeys[i - 1].position) * 0.5f;
   mKeys[n - 1].tangent = mKeys[n - 1].position - mKeys[n - 2].position;
   // Comes last because the lengths depend on the tangents just set.
   measure();
}
} // namespace Spline

IMPLEMENT_CONOBJECT(PatriaSplinePath);

void PatriaSplinePath::advance(F32 seconds)
{
   if (mArrived)
      return;
   mTravelled += mSpeed * seconds;
   // With length 10, speed 3 and steps of one second, the distance goes 3, 6, 9, then 12 is cut to
   // 10 and the path counts as arrived. Reaching the length exactly does not yet count.
   if (mTravelled > getLength())
   {
      mTravelled = getLength();
      mArrived = true;
   }
}

Point3F PatriaSplinePath::getPosition() const
{
   return mCurve ? mCurve->pointAtDistance(mTravelled - 0.01f) : Point3F(0.0f, 0.0f, 0.0f);
}

Point3F PatriaSplinePath::getDirection() const
{
   return mCurve ? mCurve->tangentAtDistance(mTravelled) : Point3F(0.0f, 1.0f, 0.0f);
}

Point3F PatriaSplinePath::pointAtDistance(F32 distance) const
{
   return mCurve ? mCurve->pointAtDistance(distance) : Point3F(0.0f, 0.0f, 0.0f);
}

// The speed is left as it is.
void PatriaSplinePath::clear()
{
   mCurve.reset();
   mTravelled = 0.0f;
   mArrived = false;
   mActive = false;
}

bool PatriaSplinePath::setRoute(const std::vector<Point3F>& points)
{
   if (points.size() < 2)
      return false;
   // Comes after the size check, so a rejected list leaves the current route running; a new route
   // starts at distance 0.
   clear();
   std::vector<Spline::Key> keys(points.size());
   for (size_t i = 0; i < points.size(); i++)
      keys[i].position = points[i];
   mCurve = std::make_unique<Spline::CatmullRom>(std::move(keys));
   mActive = true;
   return true;
}

bool buildPathCurve(const std::vector<Point3F>& points, PatriaSplinePath& path)
{
   return path.setRoute(points);
}
} // namespace Thaumarchs
