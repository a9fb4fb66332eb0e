// Player collision: the swept move in up to five passes (step-up onto static
// ledges, landing impacts and recovery, crease sliding, physical zones), the
// collision working list, pushing by other objects, and what other movers
// see of a player (its box convex, polygons and ray test).
#include "game/player/player.h"

#include "collision/earlyOutPolyList.h"
#include "collision/extrudedPolyList.h"
#include "collision/polyhedron.h"
#include "game/connection/gameConnection.h"
#include "game/objects/physicalZone.h"
#include "game/player/playerCollision.h"
#include "math/mMathFn.h"
#include "math/mathUtils.h"
#include "sim/container.h"

#include <algorithm>
#include <cmath>

namespace
{
// The sweep's lists, shared by every player (one sweep at a time; a nested
// sweep through applyDisplacement finishes with them before it returns).
struct PlayerSweepLists
{
   EarlyOutPolyList earlyOut;
   ExtrudedPolyList swept;
   ExtrudedPolyList zones;
   CollisionList contacts;
   CollisionList zoneContacts;
   Polyhedron box;
   ClippedPolyList step;
};

PlayerSweepLists& sweepLists()
{
   // Created on first use and never destroyed, so no list destructor runs at program exit.
   static PlayerSweepLists* lists = new PlayerSweepLists;
   return *lists;
}

// Counts nested applyDisplacement calls across all players, which bounds a chain of players
// pushing one another.
U32 gDisplacementDepth = 0;

Box3F offsetBox(const Box3F& box, const Point3F& offset)
{
   return Box3F(box.minExtents + offset, box.maxExtents + offset);
}
} // namespace

// --- the sweep ----------------------------------------------------------------------------------

bool Player::sweepPosition(F32 time)
{
   // Moves the player for the given time, with each pass using up part of what remains. The old
   // position is kept here and becomes an offset from the new one on ghosts. The result is false
   // if the player was deleted, has no datablock or hardly moved.
   mDelta.positionBackstep = getPosition();
   if (isMounted())
   {
      mVelocity = getObjectMount()->getVelocity();
      setPositionYaw(Point3F(0.0f, 0.0f, 0.0f), mRot);
      markDirty(MoveMask);
      return true;
   }

   PlayerData* data = mPlayerData;
   if (!data)
      return false; // a script deleted the datablock: the player stands
   PlayerSweepLists& lists = sweepLists();
   Point3F start = getPosition();
   const Point3F initial = start;
   // One climbing budget serves the whole move. From a budget of 1, a rise of 0.6 leaves 0.4, so a
   // further rise of 0.5 in a later pass is refused.
   F32 maxStep = data->maxStepHeight;
   const F32 initialSpeed = mVelocity.len();
   F32 total = 0.0f;
   const Point3F extent = mScaledBox.getExtents();
   const U32 mask = MoveCollisionMask;
   WorkingListEntry* head = mConvex.getWorkingList();
   SimObjectPtr<Player> self(this);

   U32 pass = 0;
   for (; pass < MoveRetryCount; ++pass)
   {
      // A body with no velocity must still move when its death animation does. The offset is added
      // to one pass and then cleared, so later passes do not apply it twice.
      const bool rootMoves = mDeath.rootOffset.x != 0.0f || mDeath.rootOffset.y != 0.0f;
      if (mVelocity.isZero() && !rootMoves)
         break;
      Point3F end = start + mVelocity * time;
      if (rootMoves)
      {
         Point3F offset;
         mObjToWorld.mulVector(mDeath.rootOffset, offset);
         end += offset;
         mDeath.rootOffset.set(0.0f, 0.0f, 0.0f);
      }
      const Point3F distance = end - start;

      // A short move whose end box touches nothing needs no swept test.
      if (std::fabs(distance.x) < extent.x && std::fabs(distance.y) < extent.y &&
          std::fabs(distance.z) < extent.z)
      {
         // Testing the end box alone is enough only because the move is shorter than the box on
         // every axis; a longer one could jump clean over a thin obstacle.
         const Box3F endBox = offsetBox(mScaledBox, end);
         EarlyOutPolyList& list = lists.earlyOut;
         list.clear();
         list.mNormal.set(0.0f, 0.0f, 0.0f);
         boxFacePlanes(endBox, list.mPlaneList);
         for (WorkingListEntry* entry = head->wLink.next; entry != head && list.isEmpty(); entry = entry->wLink.next)
         {
            Convex* convex = entry->mConvex;
            if ((convex->getObject()->getType() & mask) && convex->getBoundingBox().isOverlapped(endBox))
               convex->getPolyList(&list);
         }
         if (list.isEmpty())
         {
            total += distance.len();
            start = end;
            break;
         }
      }

      MatrixF at;
      at.setPosition(start);
      lists.box.buildBox(at, mScaledBox);
      Box3F candidate = offsetBox(mScaledBox, start);
      const Point3F travel = mVelocity * time;
      // Widens the box along the travel with a margin of 0.1. A travel of 1 on an axis leaves the
      // low side alone and moves the high side by 1.1, while no travel moves both sides by 0.1.
      for (U32 axis = 0; axis < 3; ++axis)
      {
         candidate.minExtents[axis] = std::min(candidate.minExtents[axis],
                                               candidate.minExtents[axis] + travel[axis] - 0.1f);
         candidate.maxExtents[axis] = std::max(candidate.maxExtents[axis],
                                               candidate.maxExtents[axis] + travel[axis] + 0.1f);
      }
      lists.swept.extrude(lists.box, distance);
      lists.swept.setVelocity(mVelocity);
      lists.swept.setCollisionList(&lists.contacts);
      lists.zones.extrude(lists.box, distance);
      lists.zones.setVelocity(mVelocity);
      lists.zones.setCollisionList(&lists.zoneContacts);
      for (WorkingListEntry* entry = head->wLink.next; entry != head; entry = entry->wLink.next)
      {
         Convex* convex = entry->mConvex;
         const U32 type = convex->getObject()->getType();
         if (!(type & mask) || !convex->getBoundingBox().isOverlapped(candidate))
            continue;
         convex->getPolyList(type & PhysicalZoneObjectType ? static_cast<AbstractPolyList*>(&lists.zones)
                                                           : static_cast<AbstractPolyList*>(&lists.swept));
      }
      lists.swept.adjustCollisionTime();
      lists.zones.adjustCollisionTime();

      // Zones do not block, they just scale the velocity. The end point is already fixed, so an
      // unblocked pass still covers its full distance, while a blocked one advances at the scaled
      // velocity.
      for (S32 i = 0; i < lists.zoneContacts.count; ++i)
         if (auto* zone = dynamic_cast<PhysicalZone*>(lists.zoneContacts.collision[i].object); zone && zone->isActive())
            mVelocity *= zone->getVelocityMod();

      CollisionList& contacts = lists.contacts;
      if (contacts.count == 0 || !(contacts.t < 1.0f))
      {
         total += distance.len();
         start = end;
         break;
      }

      // The contact time is a fraction of the time left. With 0.032 seconds left and a contact at
      // 0.25, the player advances for 0.008 and keeps 0.024 for the following passes.
      F32 dt = time * contacts.t;
      start += mVelocity * dt;
      time -= dt;
      total += mVelocity.len() * dt;
      mFalling = false;
      const F32 speed = mVelocity.len();
      if (speed > 0.0f)
      {
         // Backs off by 0.01 units to leave a gap before the surface, but by no more than this
         // pass advanced, so the player cannot end up behind its starting point.
         const F32 back = std::min(0.01f / speed, dt);
         start -= mVelocity * back;
         total -= speed * back;
      }

      // A step is tried only if the raised feet would clear the highest contact and at least one
      // contact is close to vertical. After a step the velocity is untouched, but the pass still
      // counts against the limit.
      if (start.z + data->maxStepHeight * mObjScale.z > contacts.maxHeight)
      {
         bool wall = false;
         for (S32 i = 0; i < contacts.count && !wall; ++i)
            wall = std::fabs(contacts.collision[i].normal.z) < VerticalStepDot;
         if (wall && stepUp(&start, &maxStep, time))
            continue;
      }

      S32 best = 0;
      for (S32 i = 1; i < contacts.count; ++i)
         if (contacts.collision[i].faceDot > contacts.collision[best].faceDot)
            best = i;
      const Collision& contact = contacts.collision[best];
      const Point3F n = contact.normal;
      // The speed into the surface: falling at 12 onto a floor with normal (0, 0, 1) gives 12,
      // while sliding along it gives 0.
      const F32 bd = -mDot(mVelocity, n);

      if (bd > data->groundImpactMinSpeed && isControlledByLocalClient() && gPlayerHooks.cameraShake)
         gPlayerHooks.cameraShake(data->groundImpactShakeDuration, data->groundImpactShakeFreq,
                                  data->groundImpactShakeAmp * ((bd - data->groundImpactMinSpeed) / data->minImpactSpeed),
                                  data->groundImpactShakeFalloff);

      if (bd > data->minImpactSpeed && mSeatSettleTicks == 0)
      {
         if (!isGhost())
         {
            // The impact handler may delete this player, so self is checked before anything else
            // is touched.
            onImpact(contact.object, n * bd);
            if (!self)
               return false;
         }
         if (mDamageState == Enabled && mMoveState != MoveStateRecover)
         {
            // Recovery grows with the excess speed. With a minImpactSpeed of 10 and a recoverDelay
            // of 30, the range is 9: an impact at 14.5 gives 1 + floor(30 * 4.5 / 9) = 16 ticks,
            // and one at 19 or more gives the full 30. A player already recovering does not start
            // over.
            const F32 value = bd - data->minImpactSpeed;
            const F32 range = 0.9f * data->minImpactSpeed;
            S32 ticks = data->recoverDelay;
            if (value < range)
               ticks = 1 + S32(std::floor(F32(data->recoverDelay) * value / range));
            setMoveState(MoveStateRecover, ticks);
         }
      }
      // The impact sound needs just a third of the speed that causes a recovery, so lighter
      // landings are heard too.
      if (!isGhost() && bd > data->minImpactSpeed * 0.33333334f)
      {
         mImpactSound = 1;
         markDirty(ImpactMask);
      }

      // Cancels the motion into the surface and leaves NormalElasticity away from it, so the next
      // pass slides along the surface instead of hitting it again.
      mVelocity += n * (bd + NormalElasticity);
      if (pass == 0)
         mFirstContactNormal = n;
      else if (pass == 1)
      {
         const Point3F pushed = n * (bd + NormalElasticity);
         // When the second surface pushes back toward the first, sliding on either one would run
         // into the other. The velocity is turned along the line where they meet, keeping its
         // speed and general direction. Normals (1, 0, 0) and (-0.6, 0.8, 0) give a vertical line;
         // parallel normals give none, and the velocity stays.
         if (mDot(pushed, mFirstContactNormal) < 0.0f && mDot(n, mFirstContactNormal) < 0.0f)
         {
            Point3F crease = mCross(n, mFirstContactNormal);
            const F32 len = crease.len();
            if (len != 0.0f)
            {
               if (mDot(crease, mVelocity) < 0.0f)
                  crease = -crease;
               mVelocity = crease * (mVelocity.len() / len);
            }
         }
      }

      if (!isGhost())
         if (auto* shape = dynamic_cast<ShapeBase*>(contact.object);
             shape && (shape->getType() & ShapeBaseObjectType))
            queueCollision(shape, mVelocity - shape->getVelocity());
   }

   // Reached only if no pass found a free path. The player goes back to where it began and stops,
   // rather than staying at a half-resolved position.
   if (pass == MoveRetryCount)
   {
      start = initial;
      mVelocity.set(0.0f, 0.0f, 0.0f);
   }

   // The base is the new position and the backstep is old minus new, so adding the two gives back
   // the old position.
   if (isGhost())
   {
      mDelta.basePosition = start;
      mDelta.positionBackstep = mDelta.positionBackstep - start;
      mDelta.blendSpan = 1.0f;
   }
   setPositionYaw(start, mRot);
   markDirty(MoveMask);
   updateContainer();
   // Notifications wait until the position and container are up to date, so handlers see the
   // finished move. They may delete the player, hence the check before checkMissionBounds.
   if (!isGhost())
   {
      notifyCollision();
      if (!self)
         return false;
      checkMissionBounds();
   }
   // With an initial speed of 10 the player must have covered at least 0.01 units. A player that
   // began at rest gets true, since 0 is not below 0.
   return total >= 0.001f * initialSpeed;
}

// Tries to lift the position onto a static ledge. The box is placed where the remaining time would
// carry the player, with its top raised by the step height, and the polygons clipped to it show
// how high the ledge is.
bool Player::stepUp(Point3F* position, F32* budget, F32 time)
{
   Box3F box = offsetBox(mObjBox, *position + mVelocity * time);
   box.maxExtents.z += mPlayerData->maxStepHeight * mObjScale.z + MinFaceDistance;

   ClippedPolyList& list = sweepLists().step;
   list.clear();
   list.mNormal.set(0.0f, 0.0f, 0.0f);
   boxFacePlanes(box, list.mPlaneList);
   WorkingListEntry* head = mConvex.getWorkingList();
   for (WorkingListEntry* entry = head->wLink.next; entry != head; entry = entry->wLink.next)
   {
      Convex* convex = entry->mConvex;
      if ((convex->getObject()->getType() & StaticObjectType) && convex->getBoundingBox().isOverlapped(box))
         convex->getPolyList(&list);
   }

   // Starting just below the current height means that an empty list, or one with nothing higher,
   // leads to no step.
   F32 h = position->z - MinFaceDistance;
   for (U32 index : list.mIndexList)
      h = std::max(h, list.mVertexList[index].point.z + MinFaceDistance);
   // The rise must be strictly less than the remaining budget. On failure neither the position nor
   // the budget changes.
   if (h > position->z && h - position->z < *budget)
   {
      *budget -= h - position->z;
      position->z = h;
      return true;
   }
   return false;
}

void Player::refreshCollisionSet()
{
   // The margin covers one tick of travel plus slack; at rest it is 0.32 * 1.1 + 0.1 = 0.452.
   // refreshQueryBox adds twice that again, so slow movement reuses the working list for several
   // ticks.
   const F32 l = ((mVelocity * TickSec).len() + 0.32f) * 1.1f + 0.1f;
   Box3F box = mConvex.getBoundingBox(getTransform(), getScale());
   box.minExtents -= Point3F(l, l, l);
   box.maxExtents += Point3F(l, l, l);
   if (!refreshQueryBox(mWorkingQueryBox, box, l))
      return;
   // Collision is suspended so the query does not pick up the player itself, and must be resumed
   // right after it.
   suspendCollision();
   mConvex.updateWorkingList(mWorkingQueryBox, isGhost() ? ClientCollisionMask : ServerCollisionMask);
   resumeCollision();
}

// --- pushed by others ---------------------------------------------------------------------------

bool Player::applyDisplacement(const Point3F& displacement)
{
   // The displacement supplies only a length; the direction is that of mVelocity, which the caller
   // must have set. A push of 0.5 at speed 10 becomes a sweep of 0.05 seconds. The speed check
   // also keeps zero out of the division.
   const F32 speed = mVelocity.len();
   if (speed < 0.001f || gDisplacementDepth >= MaxDisplacementDepth)
   {
      mVelocity.set(0.0f, 0.0f, 0.0f);
      return false;
   }
   ++gDisplacementDepth;
   SimObjectPtr<Player> self(this);
   const bool moved = sweepPosition(displacement.len() / speed);
   --gDisplacementDepth;
   if (self)
   {
      // A push takes effect at once: the zero backstep leaves no old position to blend from.
      mDelta.basePosition = getPosition();
      mDelta.positionBackstep.set(0.0f, 0.0f, 0.0f);
   }
   return moved;
}

// The point of application is ignored, so an impulse changes the velocity but causes no turning.
void Player::applyImpulse(const Point3F&, const Point3F& impulse)
{
   setVelocity(mVelocity + impulse * mOneOverMass);
}

// --- what others collide with --------------------------------------------------------------------

void Player::collectConvexes(const Box3F& box, Convex* working)
{
   if (!mShapeInstance)
      return;
   mConvexList.collectGarbage();
   if (boxInObjectSpace(this, box).isOverlapped(mObjBox))
      addBoxConvexOnce(&mConvexList, working, new OrthoBoxConvex, this, mObjBox);
}

// --- shared with items and zones ---------------------------------------------------------------

void boxFacePlanes(const Box3F& box, Vector<PlaneF>& planes)
{
   // Each plane faces outward, with the low faces passing through the minimum corner and the high
   // faces through the maximum. Old planes are dropped first, so a list can be reused.
   planes.clear();
   planes.push_back(PlaneF(box.minExtents, Point3F(-1, 0, 0)));
   planes.push_back(PlaneF(box.minExtents, Point3F(0, -1, 0)));
   planes.push_back(PlaneF(box.maxExtents, Point3F(1, 0, 0)));
   planes.push_back(PlaneF(box.maxExtents, Point3F(0, 1, 0)));
   planes.push_back(PlaneF(box.minExtents, Point3F(0, 0, -1)));
   planes.push_back(PlaneF(box.maxExtents, Point3F(0, 0, 1)));
}

// Takes ownership of the convex: it is deleted if the working list already holds a box for this
// object, and otherwise linked into both lists. Callers must not use the pointer afterwards.
void addBoxConvexOnce(Convex* ring, Convex* working, BoxConvex* convex, SceneObject* object, const Box3F& box)
{
   WorkingListEntry* head = working->getWorkingList();
   for (WorkingListEntry* entry = head->wLink.next; entry != head; entry = entry->wLink.next)
      if (entry->mConvex->getObject() == object && entry->mConvex->getType() == BoxConvexType)
      {
         delete convex;
         return;
      }
   convex->mObject = object;
   convex->mCenter = box.getCenter();
   // The size is stored as half extents, so a box 2 units wide gets 1.
   convex->mSize = box.getExtents() * 0.5f;
   ring->linkIntoList(convex);
   working->addToWorkingList(convex);
}

Box3F boxInObjectSpace(const SceneObject* object, const Box3F& worldBox)
{
   Box3F local;
   // The world transform is undone first and the scale divided out after it, so no axis of the
   // scale may be zero.
   mTransformBox(worldBox, object->getWorldTransform(), local);
   const Point3F& scale = object->getScale();
   for (Point3F* corner : {&local.minExtents, &local.maxExtents})
      corner->set(corner->x / scale.x, corner->y / scale.y, corner->z / scale.z);
   return local;
}

// Returns true when the caller must query again. The box is grown by twice the margin on every
// side, so a margin of 0.5 lets the needed box drift 1 unit before the next refill. A minimum x of
// -1e9 forces a refill.
bool refreshQueryBox(Box3F& cached, const Box3F& needed, F32 margin)
{
   if (cached.minExtents.x != -1e9f && cached.isContained(needed.minExtents) && cached.isContained(needed.maxExtents))
      return false;
   const Point3F grow(2.0f * margin, 2.0f * margin, 2.0f * margin);
   cached = Box3F(needed.minExtents - grow, needed.maxExtents + grow);
   return true;
}

// Only the position goes into the transform, so the box stays aligned with the world axes whatever
// the yaw, as it does in the player's own sweep.
bool Player::buildPolyList(AbstractPolyList* list, const Box3F&, const SphereF&)
{
   MatrixF at;
   at.setPosition(getPosition());
   list->setTransform(&at, Point3F(1.0f, 1.0f, 1.0f));
   list->setObject(this);
   list->addBox(mObjBox);
   return true;
}

bool Player::castRay(const Point3F& start, const Point3F& end, RayInfo* info)
{
   if (mDamageState != Enabled)
      return false;
   // Narrows the part of the ray inside the box axis by axis. From -2 to 2 against sides at -1 and
   // 1 the ray is inside from 0.25 to 0.75. A ray starting inside the box keeps an entry of 0 and
   // hits at its start.
   F32 entry = 0.0f, exit = 1.0f;
   for (U32 axis = 0; axis < 3; ++axis)
   {
      const F32 s = start[axis], e = end[axis];
      const F32 lo = mObjBox.minExtents[axis], hi = mObjBox.maxExtents[axis];
      const F32 d = e - s;
      // A ray parallel to these sides cannot be divided by its zero length here; it misses if it
      // lies outside them and is otherwise left to the other axes.
      if (d == 0.0f)
      {
         if (s < lo || s > hi)
            return false;
         continue;
      }
      F32 t0 = (lo - s) / d, t1 = (hi - s) / d;
      if (t0 > t1)
         std::swap(t0, t1);
      entry = std::max(entry, t0);
      exit = std::min(exit, t1);
      if (exit < entry)
         return false;
   }
   // The reported normal points back along the ray, not out of the face that was hit, and is
   // turned into world space, while the hit point stays in object space.
   Point3F normal = start - end;
   normal.normalize();
   mObjToWorld.mulVector(normal, info->normal);
   info->t = entry;
   info->object = this;
   info->point = start + (end - start) * entry;
   info->face = 0;
   return true;
}
