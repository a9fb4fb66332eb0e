// CameraSpline: the knot ring, evaluation and the time map.
#include "game/camera/cameraSpline.h"

#include "console/console.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr F32 kPi = 3.14159265358979f;
constexpr F32 kTimeMapStep = 0.05f;
constexpr F32 kDefaultEpsilon = 0.9f;

// Set while a time map is built: its samples skip the easing.
bool gBuildingTimeMap = false;

// Passes through p1 at t = 0 and p2 at t = 1; p0 and p3 only shape the curve between. Values (0,
// 0, 1, 1) give 0.5 at the middle.
F32 catmullRom(F32 t, F32 p0, F32 p1, F32 p2, F32 p3)
{
   return 0.5f * (2.0f * p1 + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t * t +
                  (3.0f * p1 - p0 - 3.0f * p2 + p3) * t * t * t);
}

F32 distanceBetween(const Point3F& a, const Point3F& b)
{
   return (a - b).len();
}
} // namespace

// --- the ring -------------------------------------------------------------------------------------

void CameraSpline::pushBack(Knot* knot)
{
   if (!mFront)
   {
      knot->prevKnot = knot->nextKnot = knot;
      mFront = knot;
   }
   else
   {
      Knot* last = mFront->prevKnot;
      knot->prevKnot = last;
      knot->nextKnot = mFront;
      last->nextKnot = knot;
      mFront->prevKnot = knot;
   }
   ++mSize;
   mTimeMapDirty = true;
}

void CameraSpline::pushFront(Knot* knot)
{
   // In a ring the place before the front is also the place after the last, so only mFront has to
   // move.
   pushBack(knot);
   mFront = knot;
}

CameraSpline::Knot* CameraSpline::remove(Knot* knot)
{
   if (knot->nextKnot == knot)
      mFront = nullptr;
   else
   {
      knot->prevKnot->nextKnot = knot->nextKnot;
      knot->nextKnot->prevKnot = knot->prevKnot;
      if (mFront == knot)
         mFront = knot->nextKnot;
   }
   knot->prevKnot = knot->nextKnot = nullptr;
   --mSize;
   mTimeMapDirty = true;
   return knot;
}

void CameraSpline::removeAll()
{
   while (mFront)
      delete remove(mFront);
}

CameraSpline::Knot* CameraSpline::getKnot(U32 index) const
{
   Knot* knot = mFront;
   for (U32 i = 0; knot && i < index; ++i)
      knot = knot->nextKnot;
   return knot;
}

// --- evaluation ----------------------------------------------------------------------------------

void CameraSpline::splineNeighbours(Knot* p1, Knot* p2, Knot*& p0, Knot*& p3) const
{
   // At an end or a kink the knot stands in for its own neighbour, so the curve does not reach
   // around the ring.
   p0 = (p1->type == Knot::Kink || p1 == mFront) ? p1 : p1->prevKnot;
   p3 = (p2->type == Knot::Kink || isLast(p2)) ? p2 : p2->nextKnot;
}

// Takes the position from the two knots around t, then orientation and speed from the nearest
// knots that carry them. buildTimeMap calls back with positionOnly set, which returns before the
// map is needed. An empty spline leaves out untouched.
void CameraSpline::value(F32 t0, Knot* out, bool positionOnly)
{
   if (!mFront)
      return;
   F32 t = t0;
   if (!gBuildingTimeMap)
   {
      // The rate starts at zero and the curve meets the plain parameter at 0.5: t0 = 0.25 gives
      // about 0.146.
      if (t0 < 0.5f)
         t = 0.5f - std::sin((0.5f - t0) * kPi) / 2.0f;
      const F32 m = F32(mSize) - 1.5f;
      // Mirrors the start: with 4 knots m is 2.5, and t0 = 2.75 gives about 2.854.
      if (m > 0.0f && t0 > m)
         t = m + std::cos((0.5f - (t0 - m)) * kPi) / 2.0f;
   }
   // Outside the curve (a bad parameter) the nearest end counts.
   if (!(t >= 0.0f))
      t = 0.0f;
   // Without the cap getKnot would step around the ring to the front again.
   t = std::min(t, F32(mSize - 1));

   U32 start = U32(std::floor(t));
   Knot* p1 = getKnot(start);
   Knot* p2 = isLast(p1) ? p1 : p1->nextKnot;
   const F32 i = t - std::floor(t);

   if (p1->pathKind == Knot::Spline)
   {
      Knot *p0, *p3;
      splineNeighbours(p1, p2, p0, p3);
      out->position.set(catmullRom(i, p0->position.x, p1->position.x, p2->position.x, p3->position.x),
                        catmullRom(i, p0->position.y, p1->position.y, p2->position.y, p3->position.y),
                        catmullRom(i, p0->position.z, p1->position.z, p2->position.z, p3->position.z));
   }
   else
      out->position = p1->position + (p2->position - p1->position) * i;

   if (positionOnly)
      return;

   buildTimeMap();
   U32 end = p2 == p1 ? start : start + 1;
   while (p1->type == Knot::PositionOnly && p1 != mFront)
   {
      p1 = p1->prevKnot;
      --start;
   }
   while (p2->type == Knot::PositionOnly && !isLast(p2))
   {
      p2 = p2->nextKnot;
      ++end;
   }

   if (start == end)
   {
      out->orientation = p1->orientation;
      out->speed = p1->speed;
      return;
   }
   const F32 c = getDistance(t);
   const F32 d1 = getDistance(F32(start));
   const F32 d2 = getDistance(F32(end));
   if (d1 == d2)
   {
      out->orientation = p2->orientation;
      out->speed = p2->speed;
      return;
   }
   // Knots at distances 10 and 30 with the point at 15 give u = 0.25, so turning follows the
   // distance covered, not the parameter.
   const F32 u = (c - d1) / (d2 - d1);
   if (p1->pathKind == Knot::Spline)
   {
      Knot *p0, *p3;
      splineNeighbours(p1, p2, p0, p3);
      // At u = 0 the weights q, w and e are 1, 0 and 0, which gives p1's orientation; at u = 1
      // they are 1, 0 and 1, which gives p2's.
      const F32 q = catmullRom(u, 0, 1, 1, 1);
      const F32 w = catmullRom(u, 0, 0, 0, 1);
      const F32 e = catmullRom(u, 0, 0, 1, 1);
      QuatF a, b;
      a.slerp(p0->orientation, p1->orientation, q);
      b.slerp(p2->orientation, p3->orientation, w);
      out->orientation.slerp(a, b, e);
      out->speed = catmullRom(u, p0->speed, p1->speed, p2->speed, p3->speed);
   }
   else
   {
      out->orientation.slerp(p1->orientation, p2->orientation, u);
      out->speed = (1.0f - u) * p1->speed + u * p2->speed;
   }
}

// --- the time map ---------------------------------------------------------------------------------

void CameraSpline::buildTimeMap()
{
   // Changing a knot in place or the epsilon variable does not set the flag, so the old map stays
   // until a knot is added or removed.
   if (!mTimeMapDirty)
      return;
   gBuildingTimeMap = true;
   mTimeMap.clear();
   mTimeMap.reserve(mSize * 3);
   // With fewer than two knots this stays the sole entry, so lookups must return before they index
   // entry 1.
   mTimeMap.push_back({0.0f, 0.0f});
   if (mSize >= 2)
   {
      Knot knot;
      value(0.0f, &knot, true);
      Point3F last = knot.position, lastAdded = knot.position;
      F32 length = 0.0f;
      const char* setting = Con::getVariable("$CameraSpline::epsilon");
      const F32 epsilon = *setting ? F32(std::atof(setting)) : kDefaultEpsilon;
      const F32 end = F32(mSize - 1);
      F32 t = 0.0f, previous = 0.0f;
      do
      {
         // The cap makes the last sample land exactly on end, which the equality test below and
         // the loop's exit rely on.
         t = std::min(t + kTimeMapStep, end);
         value(t, &knot, true);
         length += distanceBetween(knot.position, last);
         const F32 segment = distanceBetween(knot.position, lastAdded);
         // Compares the straight gap since the last kept sample with the whole length so far: 10
         // of 20 gives 0.5 and is kept at epsilon 0.9, while a straight run from the start gives 1
         // and is not.
         const bool dense = length > 0.0f && segment / length < epsilon;
         if (dense || t == end || std::floor(previous) != std::floor(t))
         {
            mTimeMap.push_back({t, length});
            lastAdded = knot.position;
         }
         last = knot.position;
         previous = t;
      } while (t < end);
   }
   gBuildingTimeMap = false;
   mTimeMapDirty = false;
}

F32 CameraSpline::getDistance(F32 t)
{
   if (mSize < 2)
      return 0.0f;
   buildTimeMap();
   U32 i = 1;
   // Stops at the last entry, so a larger t extends the last stretch. Between (1, 10) and (1.05,
   // 11), t = 1.025 gives 10.5.
   while (i < mTimeMap.size() - 1 && mTimeMap[i].t < t)
      ++i;
   const TimeMapEntry& a = mTimeMap[i - 1];
   const TimeMapEntry& b = mTimeMap[i];
   if (b.t == a.t)
      return b.distance;
   return a.distance + (t - a.t) / (b.t - a.t) * (b.distance - a.distance);
}

F32 CameraSpline::getTime(F32 distance)
{
   if (mSize < 2)
      return 0.0f;
   buildTimeMap();
   U32 i = 1;
   while (i < mTimeMap.size() - 1 && mTimeMap[i].distance < distance)
      ++i;
   const TimeMapEntry& a = mTimeMap[i - 1];
   const TimeMapEntry& b = mTimeMap[i];
   if (b.distance == a.distance)
      return b.t;
   return a.t + (distance - a.distance) / (b.distance - a.distance) * (b.t - a.t);
}

F32 CameraSpline::advanceTime(F32 t, S32 ms)
{
   buildTimeMap();
   Knot knot;
   value(t, &knot);
   // The speed at t holds for the whole step: 5 units per second over 32 ms adds 0.16 units. The
   // result may pass the last knot; value caps it when it is used.
   return getTime(getDistance(t) + knot.speed * F32(ms) / 1000.0f);
}

F32 CameraSpline::advanceDistance(F32 t, F32 distance)
{
   buildTimeMap();
   return getTime(getDistance(t) + distance);
}
