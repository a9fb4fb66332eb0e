// A battle unit's movement: straight steps toward the destination at the
// unit's speed, and on the host the steering that replaces the destination
// with a nearby point (the map boundary, colliding buildings, neighbours,
// fighting friends). Steering never plans a path: each arrival leads back to
// the goal.
#include "stormgild/unit/soldier/unit.h"

#include "console/console.h"
#include "sim/sceneObject.h"
#include "stormgild/unit/soldier/battleRoster.h"
#include "stormgild/unit/squad/squad.h"
#include "stormgild/unit/soldier/unitQueries.h"

#include <cmath>
#include <vector>

namespace Thaumarchs
{
namespace
{
// Steps per second of the velocity a step stands for.
constexpr F32 kStepsPerSecond = 31.249998f;
constexpr F32 kAheadDegrees = 150.0f;
constexpr F32 kSidestepThreshold = 0.65f;
constexpr F32 kElongatedSidestepThreshold = 0.5f;
constexpr F32 kElongation = 1.8f;
const Point3F kZero(0.0f, 0.0f, 0.0f);

bool isZero(const Point3F& v)
{
   return v.x * v.x <= 0.0001f && v.y * v.y <= 0.0001f && v.z * v.z <= 0.0001f;
}

// The unit vector of v; a zero vector stays zero.
Point3F normalized(const Point3F& v)
{
   const F32 length = v.len();
   return length > 0.0f ? v / length : v;
}

// A scene object's persistent "collision" field.
bool collides(SceneObject* object)
{
   return strToBool(object->getDataField(StringTable::insert("collision"), nullptr));
}

} // namespace

void Unit::setMoveDestination(const Point3F& point)
{
   if (isGhost() || std::isnan(point.x) || std::isnan(point.y) || isDead())
      return;
   mDestination = Point3F(point.x, point.y, getGroundHeightAt(point.x, point.y, point.z, true));
   mRecentDestinations.push_back(point);
   if (mRecentDestinations.size() > MaxRecentDestinations)
      mRecentDestinations.pop_front();
   markDirty(UnitTargetMask);
}

void Unit::moveToward(const Point3F& formationCentre, const Point3F& point)
{
   mRecentDestinations.clear();
   Point3F goal = point;
   const MapBoundary* boundary = MapBoundary::get();
   const Point3F crossing = boundary ? boundary->findClosestIntersection(formationCentre, point) : kZero;
   if (!isZero(formationCentre) && !isZero(crossing))
   {
      Con::errorf("go to intersection");
      goal = crossing + normalized(formationCentre - crossing) * (2.0f * getScaledRadius());
   }
   mGoal = Point3F(goal.x, goal.y, getGroundHeightAt(goal.x, goal.y, goal.z, true));
   setMoveDestination(mGoal);
   mDirectToGoal = false;
}

void Unit::stepMovement()
{
   if (mState != UnitStateAttackMove && mState != UnitStateMove)
      return;
   Squad* squad = getSquad();
   if (!squad || squad->isHoldingPosition() || !squad->isMovementEnabled())
      return;
   const Point3F d = mDestination - mPosition;
   mDestinationDistance = d.len();
   const F32 step = mSpeed * StepSeconds;
   if (!(step < mDestinationDistance))
   {
      // Clients never run the arrival: the host's next update moves them on.
      if (!isGhost())
         onDestinationReached();
      return;
   }
   const Point3F v = normalized(d) * step;
   setVelocity(v * kStepsPerSecond);
   mLastPosition = mPosition;
   mPosition += v;
   mNextPosition = mPosition + v;
   if (isGhost())
      return;
   SimObjectPtr<Unit> self(this);
   if (avoidObstacleEdge())
      return;
   avoidBuildings();
   const Point3F separation = computeSeparation();
   if (!isZero(separation))
      steerAround(separation);
}

void Unit::onDestinationReached()
{
   mDirectToGoal = false;
   if (samePoint(mDestination, mGoal))
      return stopMoving();
   const Point3F separation = computeSeparation();
   if (isZero(separation))
   {
      if (getScaledRadius() > (mPosition - mGoal).len() || isOscillating())
         mDirectToGoal = true;
      setMoveDestination(mGoal);
      return;
   }
   if (isOscillating())
   {
      setMoveDestination(mGoal);
      mDirectToGoal = true;
   }
   else
      steerAround(separation);
}

void Unit::stopMoving()
{
   Squad* squad = getSquad();
   if (squad && squad->isCapturing())
      setState(UnitStateTakeSL);
   else
   {
      setState(UnitStateIdle);
      clearTargets();
   }
   mDestinationDistance = 0.0f;
   setVelocity(kZero);
   if (!isGhost())
      markDirty(MoveMask);
}

bool Unit::isOscillating() const
{
   if (mRecentDestinations.size() != MaxRecentDestinations)
      return false;
   const F32 diameter = 2.0f * getScaledRadius();
   return (mRecentDestinations.front() - mRecentDestinations.back()).lenSquared() < diameter * diameter;
}

bool Unit::isSeparationNeighbour(const Unit& other) const
{
   if (&other == this || &other == mTarget.getObject() || mDirectToGoal)
      return false;
   if (other.getBaseBox().getExtents().z * 2.0f < getBaseBox().getExtents().z)
      return false;
   Squad* squad = getSquad();
   Squad* target = squad ? squad->getTargetSquad() : nullptr;
   return !(target && other.getSquad() == target);
}

Point3F Unit::computeSeparation() const
{
   Point3F sum(0.0f, 0.0f, 0.0f);
   // Heading straight for an avoidance point, the unit has no neighbours.
   if (mDirectToGoal)
      return sum;
   const F32 r = getScaledRadius();
   Point3F toGoal = mGoal - mPosition;
   bool toGoalNormalized = false;
   // Only units whose bodies can touch this one count: the roster's grid
   // names them, in roster order, so the sum adds up as over the whole
   // roster. The distance is tested first, on the roster's own copy of the
   // other's position and radius, so that a unit out of touch is never read.
   // The list is reused: nothing in the walk asks the roster again.
   static std::vector<BattleRoster::Nearby> near;
   BattleRoster::get(isGhost()).findNear(mPosition, r, near);
   for (const BattleRoster::Nearby& entry : near)
   {
      const Unit* other = entry.unit;
      Point3F d = mPosition - entry.position;
      const F32 l = d.len();
      // Coincident units give no direction to push along.
      if (!(r + entry.radius >= l) || l == 0.0f || !isSeparationNeighbour(*other))
         continue;
      d = normalized(d);
      if (!toGoalNormalized)
      {
         toGoal = normalized(toGoal);
         toGoalNormalized = true;
      }
      const F32 cosine = std::fmax(-1.0f, std::fmin(1.0f, mDot(d, toGoal)));
      const F32 degrees = std::acos(cosine) * 180.0f / 3.14159265f;
      if (degrees > kAheadDegrees ||
          (other->getSquad() == getSquad() && other->getState() == UnitStateAttack))
         d = normalized(Point3F(toGoal.y, -toGoal.x, toGoal.z));
      sum += d * (r / l);
   }
   return sum;
}

void Unit::steerAround(const Point3F& separation)
{
   const F32 r = getScaledRadius();
   const Point3F toGoal = mGoal - mPosition;
   const Point3F u = normalized(toGoal);
   const F32 distance = toGoal.len();
   const Point3F candidate = mPosition + normalized(separation + u) * (1.5f * r);
   const MapBoundary* boundary = MapBoundary::get();
   if (boundary && !boundary->isInsideMap(candidate))
   {
      if (2.0f * r > distance)
      {
         Con::errorf("NOT INSIDE MAP CALCNEXTDEST, STOP");
         stopMoving();
      }
      else
      {
         const Point3F crossing = boundary->findClosestIntersection(mPosition, candidate);
         if (!isZero(crossing))
            setMoveDestination(crossing);
         else
            Con::errorf("NO INTERSECTION, WHAT TO DO");
      }
   }
   else if (2.0f * r <= distance)
      setMoveDestination(candidate);
   else if (r <= distance)
      stopMoving();
   else
      moveToward(kZero, candidate);
   mDirectToGoal = true;
}

bool Unit::avoidBuildings()
{
   const Point2F from(mPosition.x, mPosition.y);
   const Point2F to(mNextPosition.x, mNextPosition.y);
   for (SceneObject* building : BattleRoster::get(isGhost()).getBuildings())
   {
      if (!collides(building))
         continue;
      const Box3F& box = building->getWorldBox();
      const Point3F corners[4] = {
         Point3F(box.minExtents.x, box.minExtents.y, 0.0f), Point3F(box.maxExtents.x, box.minExtents.y, 0.0f),
         Point3F(box.maxExtents.x, box.maxExtents.y, 0.0f), Point3F(box.minExtents.x, box.maxExtents.y, 0.0f)};
      for (U32 k = 0; k < 4; ++k)
      {
         const Point3F& a = corners[k];
         const Point3F& b = corners[(k + 1) % 4];
         const Point2F crossing = intersectSegments(from, to, Point2F(a.x, a.y), Point2F(b.x, b.y));
         if (crossing.x == 0.0f && crossing.y == 0.0f)
            continue;
         const bool firstNearer = (a - mGoal).lenSquared() < (b - mGoal).lenSquared();
         setMoveDestination(firstNearer ? a : b);
         mDirectToGoal = true;
         return true;
      }
   }
   return false;
}

bool Unit::avoidObstacleEdge()
{
   const MapBoundary* boundary = MapBoundary::get();
   MapBoundary::Edge edge;
   if (!boundary || !boundary->findCrossedBoundaryEdge(mLastPosition, mPosition, &edge))
      return false;
   const F32 r = getScaledRadius();
   Point3F candidate = edge.b.position + edge.b.offset * r;
   if ((mGoal - edge.a.position).lenSquared() < (mGoal - edge.b.position).lenSquared())
      candidate = edge.a.position + edge.a.offset * r;
   Squad* squad = getSquad();
   if (squad && squad->getUnitCount() >= 2 && boundary->getIntersections(candidate, mGoal).size() == 2)
   {
      if (2.0f * r > (mPosition - mGoal).len())
      {
         Con::errorf("We are close, stop");
         candidate = mPosition;
      }
      else
      {
         Con::errorf("Go to center");
         candidate = squad->getCenter();
      }
   }
   setMoveDestination(candidate);
   mDirectToGoal = true;
   return true;
}

bool Unit::sidestepFriendly(const Point3F& point)
{
   const Point3F position = getPosition();
   const F32 r = getScaledRadius();
   const Box3F& box = getBaseBox();
   const F32 x = box.getExtents().x, y = box.getExtents().y;
   const bool elongated = y * kElongation < x || y > x * kElongation;
   const F32 threshold = elongated ? kElongatedSidestepThreshold : kSidestepThreshold;
   // A friend blocks only within its radius and this unit's: the roster's
   // grid names the units that near, in roster order, with the positions and
   // radii that the distance test reads before anything of the unit itself.
   // The list is reused: the walk ends at the first friend that blocks.
   static std::vector<BattleRoster::Nearby> near;
   BattleRoster::get(isGhost()).findNear(position, r, near);
   const S32 team = getTeam();
   for (const BattleRoster::Nearby& entry : near)
   {
      const F32 ratio = (position - entry.position).len() / (entry.radius + r);
      if (!(threshold > ratio))
         continue;
      const Unit* other = entry.unit;
      if (other->getTeam() != team || other->getState() != UnitStateAttack)
         continue;
      const Point3F w = normalized(position - point);
      Point3F side = mAvoidRight ? Point3F(w.y, -w.x, w.z) : Point3F(-w.y, w.x, -w.z);
      Point3F candidate = position + normalized(side) * r;
      const MapBoundary* boundary = MapBoundary::get();
      if (boundary && !boundary->isInsideMap(candidate))
      {
         side = -side;
         candidate = position + normalized(side) * r;
         mAvoidRight = !mAvoidRight;
      }
      setMoveDestination(candidate);
      mDirectToGoal = true;
      setState(UnitStateAttackMove);
      return true;
   }
   return false;
}
} // namespace Thaumarchs
