// CameraSpline: the path a path camera travels. Knots sit in a ring (the
// front's previous knot is the last); positions follow uniform Catmull-Rom
// curves or straight lines between knots, orientations and speeds are
// interpolated over the knots that carry one (position-only knots carry
// neither), and a time map from the curve parameter to the distance
// travelled lets speeds be in units per second. A kink knot is a corner:
// the curves on either side do not look past it.
//
// The curve eases in over its first half knot and out over its last half
// knot. The time map ("$CameraSpline::epsilon", 0.9 when unset, decides how
// densely it is sampled) is rebuilt after any insertion or removal, when
// first needed. Main thread only.
#pragma once

#include "core/vector.h"
#include "math/mPoint.h"
#include "math/mQuat.h"

class CameraSpline
{
public:
   struct Knot
   {
      enum Type : U32
      {
         Normal = 0,
         PositionOnly = 1,
         Kink = 2,
      };
      enum PathKind : U32
      {
         Linear = 0,
         Spline = 1,
      };

      Knot() = default;
      Knot(const Point3F& position, const QuatF& orientation, F32 speed, U32 type = Normal,
           U32 pathKind = Spline)
          : position(position), orientation(orientation), speed(speed), type(type), pathKind(pathKind)
      {
      }

      Point3F position{0, 0, 0};
      QuatF orientation;
      F32 speed = 0.0f;
      U32 type = Normal;
      U32 pathKind = Spline;
      F32 distance = 0.0f;
      Knot* prevKnot = nullptr;
      Knot* nextKnot = nullptr;
   };

   CameraSpline() = default;
   ~CameraSpline() { removeAll(); }
   CameraSpline(const CameraSpline&) = delete;
   CameraSpline& operator=(const CameraSpline&) = delete;

   // The spline owns the knots it is given.
   void pushBack(Knot* knot);
   void pushFront(Knot* knot);
   // Unlinks the knot and hands it back to the caller.
   Knot* remove(Knot* knot);
   void removeAll();

   bool isEmpty() const { return mFront == nullptr; }
   U32 size() const { return mSize; }
   Knot* front() const { return mFront; }
   Knot* back() const { return mFront ? mFront->prevKnot : nullptr; }
   // index steps forward from the front (the count lands on the front).
   Knot* getKnot(U32 index) const;

   // The knot at curve parameter t (0 .. size - 1): its position, and unless
   // positionOnly its orientation and speed.
   void value(F32 t, Knot* out, bool positionOnly = false);
   // Distance travelled from the start to parameter t, and back.
   F32 getDistance(F32 t);
   F32 getTime(F32 distance);
   // The parameter after travelling at the speed at t for ms milliseconds,
   // or over a distance.
   F32 advanceTime(F32 t, S32 ms);
   F32 advanceDistance(F32 t, F32 distance);
   void buildTimeMap();

   struct TimeMapEntry
   {
      F32 t;
      F32 distance;
   };
   const Vector<TimeMapEntry>& getTimeMap() const { return mTimeMap; }

private:
   bool isLast(const Knot* knot) const { return knot == back(); }
   // The neighbours a Catmull-Rom segment p1..p2 reads.
   void splineNeighbours(Knot* p1, Knot* p2, Knot*& p0, Knot*& p3) const;

   Knot* mFront = nullptr;
   U32 mSize = 0;
   bool mTimeMapDirty = true;
   Vector<TimeMapEntry> mTimeMap;
};
