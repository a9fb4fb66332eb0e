// Squad orders and movement: the two-rank formation, move and attack-move
// orders, the walk along the waypoints, the order queue, hold position,
// placing and teleporting, and their script methods.
//
// The waypoint queue holds the destination at the front and the path round
// the map's boundary behind it, the next waypoint to walk to at the back.
// At each waypoint every unit is sent to its slot of the formation around
// it, facing along the direction of travel.
#include "stormgild/unit/squad/squad.h"

#include "console/console.h"
#include "stormgild/battle/lootPickup.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/unit/soldier/battleRoster.h"
#include "stormgild/unit/soldier/unit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace Thaumarchs
{
namespace
{
// Vectors count as zero when every component squared is at most 0.0001.
bool isZero(const Point3F& v)
{
   // Zero stands for "nothing" to the callers: no attack-move destination, no direction of travel,
   // no crossing with the boundary.
   return v.x * v.x <= 0.0001f && v.y * v.y <= 0.0001f && v.z * v.z <= 0.0001f;
}

// The horizontal unit vector of v, or (0,0,0) for a vector without length.
Point3F horizontalDirection(const Point3F& v)
{
   // The height is dropped before measuring, so a purely vertical v counts as without length and
   // is never divided by 0.
   Point3F out(v.x, v.y, 0.0f);
   const F32 length = out.len();
   return length > 0.0f ? out / length : Point3F(0.0f, 0.0f, 0.0f);
}

// The world point of a local slot (x across, y along the facing).
Point3F placeSlot(const Point3F& point, const Point3F& slot, const Point3F& facing)
{
   // The facing turned a quarter clockwise: facing (0, 1) gives right (1, 0), so slot (2, 1) lands
   // 2 to the right and 1 ahead. The point's own height is kept, since neither axis has a z.
   const Point3F right(facing.y, -facing.x, 0.0f);
   return point + right * slot.x + facing * slot.y;
}

bool readPoint(const char* text, Point3F& out)
{
   // Components that the text lacks stay 0: "10 20" reads as (10, 20, 0).
   out.set(0.0f, 0.0f, 0.0f);
   return std::sscanf(text, "%f %f %f", &out.x, &out.y, &out.z) >= 1;
}
} // namespace

// --- formation -------------------------------------------------------------------------------------

Point3F Squad::getFormationSlot(S32 index, S32 count, F32 spacing) const
{
   // Index / 2 picks the column and index % 2 the rank, odd indices standing in front. With 4
   // units and spacing 2 the slots are (-1, -1), (-1, 1), (1, -1) and (1, 1).
   Point3F slot((std::floor(F32(index / 2)) - F32(count) * 0.25f + 0.5f) * spacing,
                F32(index % 2) * spacing - 0.5f * spacing, 0.0f);
   // Negating both coordinates is a half turn. Together with a reversed facing it yields the same
   // world points again, so a squad that turns about keeps its units where they stand.
   if (mMirrored)
   {
      slot.x = -slot.x;
      slot.y = -slot.y;
   }
   return slot;
}

F32 Squad::getFormationSpacing() const
{
   // The first unit speaks for the whole squad: its radius and box alone set the spacing.
   const std::vector<Unit*> units = getUnits();
   if (units.empty())
      return 0.0f;
   const Unit& first = *units.front();
   const F32 r = first.getScaledRadius();
   const F32 w = first.getBaseBox().getExtents().x;
   const F32 d = first.getBaseBox().getExtents().y;
   // With radius 1 and factor 2, a box 4 wide and 2 deep counts as elongated (4 > 3.6) and gets 2;
   // a box 2 by 2 gets 3.
   const F32 spacing = r * mFormationSpacingFactor;
   // An elongated unit stands closer than a square one.
   return (w > 1.8f * d || d > 1.8f * w) ? spacing : spacing * 1.5f;
}

// The radius of a circle around the formation's centre that reaches one unit radius past the
// farthest slot. advanceWaypoint() uses it to keep the formation clear of a corner.
F32 Squad::getOffset() const
{
   const std::vector<Unit*> units = getUnits();
   if (units.empty())
      return 0.0f;
   const F32 radius = units.front()->getScaledRadius();
   if (units.size() == 1)
      return radius;
   const F32 spacing = getFormationSpacing();
   const S32 count = S32(units.size());
   F32 largest = 0.0f;
   for (S32 i = 0; i < count; ++i)
      largest = std::max(largest, getFormationSlot(i, count, spacing).len());
   return radius + largest;
}

// --- orders ---------------------------------------------------------------------------------------------

void Squad::moveTo(const Point3F& point, bool attackMove, bool clearQueue)
{
   // The queue and hold position are dealt with before the map test, so an order to a point
   // outside the map still ends them, while the current walk goes on.
   if (clearQueue)
      mQueuedDestinations.clear();
   if (mHoldPosition)
   {
      mHoldPosition = false;
      markHost(HoldPositionMask);
   }
   const MapBoundary* graph = MapBoundary::get();
   if (graph && !graph->isInsideMap(point))
      return;
   // Old waypoints have to go first: startPath() adds at the front, and any left at the back would
   // be walked before the new path.
   stop();
   startPath(point, attackMove);
   if (isLocalPlayerSquad())
   {
      mLastDestination = point;
      markHost(PathMask);
   }
}

void Squad::attackMoveTo(const Point3F& point)
{
   moveTo(point, true, true);
   // Set after moveTo(), whose stop() zeroes the attack-move destination.
   mAttackMoveDestination = point;
}

void Squad::resumeAttackMove()
{
   if (isZero(mAttackMoveDestination))
   {
      Con::errorf("No attackMoveDest, use returnPoint");
      moveTo(mReturnPoint, false, true);
      return;
   }
   attackMoveTo(mAttackMoveDestination);
   // Set after the order, because the stop() inside it clears the flag.
   mAggroDelay = true;
   Con::errorf("Aggro delay on");
}

// Unlike moveTo(), this makes no map test and leaves the order queue, the squad's target and the
// return point alone. A squad holding position loses its waypoints and unit targets but does not
// set off.
void Squad::moveDirect(const Point3F& point, bool attackMove)
{
   clearWaypoints();
   for (Unit* unit : getUnits())
      unit->clearTargets();
   if (!mHoldPosition)
      startPath(point, attackMove);
}

// Expects an empty waypoint queue. Nodes are needed where the straight line from the centre
// crosses the boundary. For a path A, B to destination D the queue ends up as D, B, A from front
// to back, so A is walked first.
void Squad::startPath(const Point3F& point, bool attackMove)
{
   const MapBoundary* graph = MapBoundary::get();
   if (graph && graph->intersectsMap(mCenter, point))
      for (const MapBoundary::Node& node : graph->findPath(mCenter, point))
         mWaypoints.push_front(SquadWaypoint{node.position, node.offset});
   mWaypoints.push_front(SquadWaypoint{point, Point3F(0.0f, 0.0f, 0.0f)});
   // Has to be set before advanceWaypoint(), which picks the units' state by it.
   mAttackMove = attackMove;
   advanceWaypoint();
}

void Squad::queueMoveDestination(const Point3F& point)
{
   // An idle squad with nothing queued would have no walk to finish first, so it sets off at once
   // instead of queueing.
   if (mQueuedDestinations.empty() && allUnitsInState(UnitStateIdle))
   {
      moveTo(point, true, true);
      return;
   }
   // A full queue drops the new point and keeps the earlier ones.
   if (mQueuedDestinations.size() >= MaxQueuedDestinations)
      return;
   mQueuedDestinations.push_back(point);
   if (isLocalPlayerSquad())
      markHost(PathMask);
}

// The order queue and hold position are left as they are; moveTo() counts on that to keep the
// queue when clearQueue is false.
void Squad::stop()
{
   clearWaypoints();
   setTarget(nullptr);
   mReturnPoint.set(0.0f, 0.0f, 0.0f);
   mAttackMoveDestination.set(0.0f, 0.0f, 0.0f);
   mAggroDelay = false;
   for (Unit* unit : getUnits())
      unit->clearTargets();
}

// Releasing changes the flag alone. Taking hold also ends the walk, drops the unit targets and
// queued destinations and sets the units idle.
void Squad::setHoldPosition(bool hold)
{
   if (hold == mHoldPosition)
      return;
   mHoldPosition = hold;
   markHost(HoldPositionMask);
   if (!hold)
      return;
   clearWaypoints();
   for (Unit* unit : getUnits())
   {
      unit->clearTargets();
      unit->setState(UnitStateIdle);
   }
   mAttackMove = false;
   mQueuedDestinations.clear();
}

// Takes the next waypoint off the queue and sends each unit to its slot there. With no units or no
// waypoints left it merely clears the queue.
void Squad::advanceWaypoint()
{
   const std::vector<Unit*> units = getUnits();
   if (units.empty() || mWaypoints.empty())
   {
      clearWaypoints();
      return;
   }
   const MapBoundary* graph = MapBoundary::get();
   SquadWaypoint p;
   // Each round removes one waypoint, so the loop ends at the destination at the latest. With A,
   // B, D to walk, and B in sight of the centre but D not, A is skipped, B is taken and D stays
   // queued.
   for (;;)
   {
      p = mWaypoints.back();
      mWaypoints.pop_back();
      if (mWaypoints.empty() || !graph)
         break;
      // The next node in sight makes this one unnecessary.
      if (graph->intersectsMap(mCenter, mWaypoints.back().position))
         break;
   }
   Point3F target = p.position;
   // Waypoints still queued mean that p is a corner: the target moves out along its offset so the
   // whole formation gets round. If that leaves the map, one unit radius has to do. The
   // destination itself is never shifted.
   if (!mWaypoints.empty())
   {
      target = p.position + p.offset * getOffset();
      if (graph && !graph->isInsideMap(target))
         target = p.position + p.offset * units.front()->getScaledRadius();
   }

   // A target on the centre itself keeps the old facing.
   const Point3F facing = horizontalDirection(target - mCenter);
   if (!isZero(facing))
   {
      // Rounding can push the dot product just past 1, for which acos gives no number.
      const F32 dot = std::clamp(mDot(facing, mFacing), -1.0f, 1.0f);
      // Past a right angle the ranks swap roles, so the units behind lead instead of walking
      // through those in front.
      if (std::acos(dot) * 180.0f / F32(M_PI) > 90.0f)
         mMirrored = !mMirrored;
      mFacing = facing;
   }

   const S32 state = mAttackMove ? UnitStateAttackMove : UnitStateMove;
   Unit* commander = getCommander();
   // A lone commander goes to the target itself; slot 0 of a count of 1 would stand at (0.25,
   // -0.5) times the spacing beside it.
   if (units.size() == 1 && commander)
   {
      commander->moveToward(Point3F(0.0f, 0.0f, 0.0f), target);
      commander->setState(state);
      return;
   }
   const F32 spacing = getFormationSpacing();
   const S32 count = S32(units.size());
   for (S32 i = 0; i < count; ++i)
   {
      units[size_t(i)]->moveToward(target, placeSlot(target, getFormationSlot(i, count, spacing), mFacing));
      units[size_t(i)]->setState(state);
   }
}

// A slot beyond the boundary is pulled back toward the point, one unit radius inside the crossing.
// With the point at (0, 0), the slot at (10, 0), the crossing at (8, 0) and radius 1, the unit
// stands at (7, 0).
void Squad::placeUnitsInFormation(const Point3F& point)
{
   const std::vector<Unit*> units = getUnits();
   const MapBoundary* graph = MapBoundary::get();
   const F32 spacing = getFormationSpacing();
   const S32 count = S32(units.size());
   for (S32 i = 0; i < count; ++i)
   {
      Unit* unit = units[size_t(i)];
      Point3F at = placeSlot(point, getFormationSlot(i, count, spacing), mFacing);
      if (graph)
      {
         const Point3F crossing = graph->findClosestIntersection(point, at);
         if (!isZero(crossing))
         {
            Point3F back = point - crossing;
            back.normalize();
            at = crossing + back * unit->getScaledRadius();
         }
      }
      unit->setPositionYaw(at, Point3F(0.0f, 0.0f, 0.0f));
      unit->setState(UnitStateIdle);
   }
}

// All units land on the same point, each keeping its rotation. Without a map boundary nothing
// happens, whereas moveTo() then accepts any point.
void Squad::teleportToPosition(const Point3F& point)
{
   const MapBoundary* graph = MapBoundary::get();
   if (!graph || !graph->isInsideMap(point))
      return;
   const Point3F old = getPosition();
   Con::errorf("Teleporting %d to position: %f %f %f from. %f %f %f", getId(), point.x, point.y, point.z, old.x,
               old.y, old.z);
   for (Unit* unit : getUnits())
   {
      unit->clearTargets();
      unit->setPositionYaw(point, unit->getRotation());
      unit->markDirty(0x4000000);
   }
   setPosition(point);
}

void Squad::initMove(const Point3F& point, S32 index)
{
   // Toward the map's origin; a squad placed on the origin stays there.
   const Point3F d = horizontalDirection(Point3F(-point.x, -point.y, 0.0f));
   // Each further index goes 12 deeper: from (100, 0), index 0 walks to (96, 0) and index 1 to
   // (84, 0).
   const Point3F destination = point + d * (12.0f * F32(index + 1)) - d * 8.0f;
   // The path and the facing start from mCenter, so it has to be current before the order.
   calcCenter();
   moveTo(destination, false, true);
}

// --- script ------------------------------------------------------------------------------------------------

ConsoleMethod(Squad, setMoveDestination, void, 3, 4, "")
{
   Point3F point;
   readPoint(argv[2], point);
   if (argc == 4 && std::atoi(argv[3]) != 0)
      object->attackMoveTo(point);
   else
      object->moveTo(point, false, true);
}

ConsoleMethod(Squad, addMoveDestination, void, 3, 3, "")
{
   Point3F point;
   readPoint(argv[2], point);
   object->queueMoveDestination(point);
}

ConsoleMethod(Squad, initMove, void, 4, 4, "")
{
   Point3F point;
   readPoint(argv[2], point);
   object->initMove(point, std::atoi(argv[3]));
}

// A move to the hospital of a name (the squad does not join its queue).
ConsoleMethod(Squad, setHospitalMove, void, 3, 3, "(hospital)")
{
   // Cleared even when the name finds no hospital and no move follows.
   object->setReturnPoint(Point3F(0.0f, 0.0f, 0.0f));
   if (auto* hospital = dynamic_cast<Hospital*>(Sim::findObject(argv[2])))
      object->moveTo(hospital->getPosition(), false, true);
}

ConsoleMethod(Squad, teleportToPosition, void, 3, 3, "")
{
   Point3F point;
   readPoint(argv[2], point);
   object->teleportToPosition(point);
}

ConsoleMethod(Squad, insideMap, bool, 3, 3, "")
{
   Point3F point;
   readPoint(argv[2], point);
   const MapBoundary* graph = MapBoundary::get();
   return graph && graph->isInsideMap(point);
}

ConsoleMethod(Squad, enableHoldPosition, void, 2, 2, "")
{
   object->setHoldPosition(true);
}

ConsoleMethod(Squad, disableHoldPosition, void, 2, 2, "")
{
   if (object->isHoldingPosition())
      object->setHoldPosition(false);
}

ConsoleMethod(Squad, getOffset, F32, 2, 2, "")
{
   return object->getOffset();
}
} // namespace Thaumarchs
