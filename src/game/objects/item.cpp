// Item and ItemData: fields, datablock network form, physics (gravity,
// speed limit, drag, bounce, sticking, rest and wake-up), the collision
// sweep, client blending and catch-up, the ghost update, the light and the
// script methods.
#include "game/objects/item.h"

#include "collision/earlyOutPolyList.h"
#include "collision/extrudedPolyList.h"
#include "collision/polyhedron.h"
#include "console/consoleTypes.h"
#include "core/stringTable.h"
#include "platform/platformString.h"
#include "core/bitStream.h"
#include "game/player/playerCollision.h"
#include "math/mMathFn.h"
#include "math/mathUtils.h"
#include "sim/container.h"
#include "sim/net/netConnection.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

IMPLEMENT_CO_DATABLOCK_V1(ItemData);
IMPLEMENT_CO_NETOBJECT_V1(Item);

// Each hook is tested before it is called, so a program that draws no item lights can leave them
// unset.
ItemLightHooks gItemLightHooks;
F32 Item::sMinWarpTicks = 0.5f;
S32 Item::sMaxWarpTicks = 3;


namespace
{
// The 3 in kItemLightTable must equal the number of rows here, and packData sends the value in 2
// bits, which hold 0 to 3.
const EnumTable::Enums kItemLightEnums[] = {
   {ItemData::NoLight, "NoLight"}, {ItemData::ConstantLight, "ConstantLight"}, {ItemData::PulsingLight, "PulsingLight"}};
const EnumTable kItemLightTable = {3, kItemLightEnums};

// These widths are part of the network form: the writing and the reading side must use the same
// ones, or every later field is read from the wrong bit.
constexpr U32 kItemUnitBits = 10;
constexpr U32 kItemColorBits = 7;
constexpr U32 kItemGhostBits = 10;

// The item sweep's lists, shared by every item (one sweep at a time).
struct ItemSweepLists
{
   EarlyOutPolyList earlyOut;
   ExtrudedPolyList swept;
   CollisionList contacts;
   Polyhedron box;
};

// The lists are made at the first sweep and kept for the life of the program, so a sweep reuses
// them instead of building them anew.
ItemSweepLists& itemSweepLists()
{
   static ItemSweepLists* lists = new ItemSweepLists;
   return *lists;
}

// Moves the box without turning it. The sweep treats an item as an axis-aligned box whatever its
// yaw.
Box3F placedBox(const Box3F& box, const Point3F& at)
{
   return Box3F(box.minExtents + at, box.maxExtents + at);
}

// Used on points read from the network: one NaN or infinity let into a position or velocity would
// spread through all later physics.
bool finiteItemPoint(const Point3F& p)
{
   return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}
} // namespace

// --- ItemData --------------------------------------------------------------------------------------

ItemData::ItemData()
{
   pickUpName = StringTable::insert("an item");
   shadowEnable = false;
   shadowCanMove = true;
   shadowCanAnimate = true;
   drag = 0.5f;
   density = 2.0f;
}

void ItemData::registerFields()
{
   Parent::registerFields();
   addField("pickUpName", TypeString, Offset(pickUpName, ItemData));
   addField("friction", TypeF32, Offset(friction, ItemData));
   addField("elasticity", TypeF32, Offset(elasticity, ItemData));
   addField("sticky", TypeBool, Offset(sticky, ItemData));
   addField("gravityMod", TypeF32, Offset(gravityMod, ItemData));
   addField("maxVelocity", TypeF32, Offset(maxVelocity, ItemData));
   addField("dynamicType", TypeS32, Offset(dynamicTypeField, ItemData));
   addField("lightType", TypeEnum, Offset(lightType, ItemData), 1, &kItemLightTable);
   addField("lightColor", TypeColorF, Offset(lightColor, ItemData));
   addField("lightTime", TypeS32, Offset(lightTime, ItemData));
   addField("lightRadius", TypeF32, Offset(lightRadius, ItemData));
   addField("lightOnlyStatic", TypeBool, Offset(lightOnlyStatic, ItemData));
}

// Fields at their usual value cost one flag each: a gravityMod of 1, a maxVelocity of -1 (no
// limit) and NoLight. unpackData must read in exactly this order and put those same values back
// when a flag is false.
void ItemData::packData(BitStream* stream)
{
   Parent::packData(stream);
   stream->writeFloat(friction, kItemUnitBits);
   stream->writeFloat(elasticity, kItemUnitBits);
   stream->writeFlag(sticky);
   if (stream->writeFlag(gravityMod != 1.0f))
      stream->writeFloat(gravityMod, kItemUnitBits);
   if (stream->writeFlag(maxVelocity != -1.0f))
      stream->write(maxVelocity);
   if (stream->writeFlag(lightType != NoLight))
   {
      stream->writeInt(lightType, 2);
      stream->writeFloat(lightColor.red, kItemColorBits);
      stream->writeFloat(lightColor.green, kItemColorBits);
      stream->writeFloat(lightColor.blue, kItemColorBits);
      stream->writeFloat(lightColor.alpha, kItemColorBits);
      stream->write(lightTime);
      stream->write(lightRadius);
      stream->writeFlag(lightOnlyStatic);
   }
}

void ItemData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   friction = stream->readFloat(kItemUnitBits);
   elasticity = stream->readFloat(kItemUnitBits);
   sticky = stream->readFlag();
   gravityMod = stream->readFlag() ? stream->readFloat(kItemUnitBits) : 1.0f;
   // The default is set before the flag is read, so a datablock sent again after its limit was
   // removed does not keep the old one. lightType below is handled the same way.
   maxVelocity = -1.0f;
   if (stream->readFlag())
      stream->read(&maxVelocity);
   lightType = NoLight;
   if (stream->readFlag())
   {
      lightType = stream->readInt(2);
      lightColor.red = stream->readFloat(kItemColorBits);
      lightColor.green = stream->readFloat(kItemColorBits);
      lightColor.blue = stream->readFloat(kItemColorBits);
      lightColor.alpha = stream->readFloat(kItemColorBits);
      stream->read(&lightTime);
      stream->read(&lightRadius);
      lightOnlyStatic = stream->readFlag();
   }
}

// --- Item lifecycle ------------------------------------------------------------------------------------

Item::Item()
{
   mTypeMask |= ItemObjectType;
   mConvex.mObject = this;
   mWorkingQueryBox.minExtents.set(-1e9f, -1e9f, -1e9f);
   mWorkingQueryBox.maxExtents.set(-1e9f, -1e9f, -1e9f);
}

Item::~Item()
{
   mConvexList.deleteAll();
}

void Item::registerFields()
{
   Parent::registerFields();
   addGroup("Misc");
   addField("collideable", TypeBool, Offset(mCollideable, Item));
   addField("static", TypeBool, Offset(mStatic, Item));
   addField("rotate", TypeBool, Offset(mRotate, Item));
   addField("rotate2", TypeBool, Offset(mRotate2, Item));
   endGroup("Misc");
   Con::addVariable("Item::minWarpTicks", &sMinWarpTicks);
   Con::addVariable("Item::maxWarpTicks", &sMaxWarpTicks);
}

// Fails without an ItemData, since the physics and the light read it. The type bits, rest state
// and collision box are set before addToScene, so the item is complete when it enters the scene.
// Only ghosts go on to register a light.
bool Item::onAdd()
{
   if (!Parent::onAdd() || !mItemData)
      return false;
   if (mItemData->dynamicTypeField & DamagableItemObjectType)
      mTypeMask |= DamagableItemObjectType;
   // A static item starts at rest, so its first position update carries the at-rest flag in place
   // of a velocity.
   if (mStatic)
      mAtRest = true;
   mBasePosition = getPosition();
   mConvex.mCenter = mObjBox.getCenter();
   mConvex.mSize = mObjBox.getExtents() * 0.5f;
   mWorkingQueryBox.minExtents.x = -1e9f;
   addToScene();
   if (!isGhost())
   {
      // notifyAdd may lead to the item being deleted. The object pointer turns null in that case,
      // and the add is then reported as failed without touching a member.
      SimObjectPtr<Item> self(this);
      notifyAdd();
      return self.getObject() != nullptr;
   }
   if (mItemData->lightType != ItemData::NoLight)
   {
      if (gItemLightHooks.registerLightSource)
         gItemLightHooks.registerLightSource(this);
      mLightRegistered = true;
      // The pulse of the light is measured from this moment, so items added at different times
      // pulse out of step.
      mLightStartTime = U32(Sim::getCurrentTime());
   }
   return true;
}

void Item::onRemove()
{
   mWorkingQueryBox.minExtents.x = -1e9f;
   if (!isGhost())
      notifyRemove();
   if (mLightRegistered && gItemLightHooks.unregisterLightSource)
      gItemLightHooks.unregisterLightSource(this);
   mLightRegistered = false;
   removeFromScene();
   mConvexList.deleteAll();
   Parent::onRemove();
}

// Answers the deleteNotify made in setCollisionTimeout. Dropping the object and its count together
// keeps the tick from counting down for a thrower that is gone.
void Item::onObjectDeleted(SimObject* object)
{
   if (object == mCollisionObject.getObject())
   {
      mCollisionObject = nullptr;
      mCollisionTimeout = 0;
   }
   Parent::onObjectDeleted(object);
}

// A null or a datablock of another class fails the cast and is refused before the parent sees it,
// so mItemData keeps its earlier value.
bool Item::assignDataBlock(GameBaseData* dataBlock)
{
   auto* data = dynamic_cast<ItemData*>(dataBlock);
   if (!data || !Parent::assignDataBlock(dataBlock))
      return false;
   mItemData = data;
   return notifyNewDataBlock();
}

// Keeps the position and only the yaw of the given transform; pitch and roll are dropped. A
// rotating item keeps no yaw either, because its spin is added to the render transform in
// advanceFrame. NoWarpMask makes clients jump to the new place instead of gliding there. Internal
// moves call SceneObject::setTransform to avoid waking the item and setting these bits.
void Item::setTransform(const MatrixF& transform)
{
   MatrixF placed;
   if (!mRotate)
   {
      const F32 yaw = -std::atan2(-transform(0, 1), transform(1, 1));
      placed.set(EulerF(0.0f, 0.0f, yaw));
   }
   placed.setPosition(transform.getPosition());
   Parent::setTransform(placed);
   if (!mStatic)
   {
      mAtRest = false;
      mAtRestTicks = 0;
   }
   markDirty(RotationMask | PositionMask | NoWarpMask);
}

// PositionMask is enough, because the velocity travels with the position. Rest must end here: the
// tick skips physics for a resting item, and packUpdate leaves out its velocity.
void Item::setVelocity(const Point3F& velocity)
{
   mVelocity = velocity;
   markDirty(PositionMask);
   mAtRest = false;
   mAtRestTicks = 0;
}

// The impulse replaces the current velocity instead of adding to it, and the point of contact is
// ignored. With mOneOverMass 0.5, an impulse of (0, 0, 10) gives (0, 0, 5) whatever the item did
// before.
void Item::applyImpulse(const Point3F&, const Point3F& impulse)
{
   setVelocity(impulse * mOneOverMass);
}

// Makes the item ignore this object for CollisionTimeoutTicks ticks, so that a thrown item does
// not hit its thrower on the way out. The old object's notification is cleared before the new one
// is set; null just ends the timeout. A ghost calls this from unpackUpdate and runs its own
// countdown.
void Item::setCollisionTimeout(ShapeBase* object)
{
   if (ShapeBase* old = mCollisionObject)
      clearNotify(old);
   mCollisionObject = object;
   mCollisionTimeout = object ? CollisionTimeoutTicks : 0;
   if (object)
      deleteNotify(object);
   markDirty(CollisionObjectMask);
}

// --- collision of others ---------------------------------------------------------------------------------

void Item::collectConvexes(const Box3F& box, Convex* working)
{
   if (!mShapeInstance)
      return;
   mConvexList.collectGarbage();
   if (box.isOverlapped(getWorldBox()))
      addBoxConvexOnce(&mConvexList, working, new BoxConvex, this, mObjBox);
}

// Adds the box by position and scale only, without yaw, and does so whatever query box is given;
// the caller gets the whole box.
bool Item::buildPolyList(AbstractPolyList* list, const Box3F&, const SphereF&)
{
   MatrixF at;
   at.setPosition(getPosition());
   list->setTransform(&at, mObjScale);
   list->setObject(this);
   list->addBox(mObjBox);
   return true;
}

// --- simulation ---------------------------------------------------------------------------------------------

void Item::simulateTick(const MoveRecord* move)
{
   SimObjectPtr<Item> self(this);
   Parent::simulateTick(move);
   // The parent's tick may delete the item, so nothing of it is touched before this check.
   if (!self || !mItemData)
      return;
   if (mCollisionObject && --mCollisionTimeout <= 0)
   {
      clearNotify(mCollisionObject);
      mCollisionObject = nullptr;
      mCollisionTimeout = 0;
   }

   // While catching up, a ghost runs no physics; it moves one equal step a tick towards the
   // position the host sent. The backstep is the step reversed, so blendTick draws the way from
   // the old place to the new one.
   if (mCatchUpTicks > 0)
   {
      --mCatchUpTicks;
      mBasePosition = getPosition() + mCatchUpStep;
      MatrixF transform = getTransform();
      transform.setPosition(mBasePosition);
      SceneObject::setTransform(transform);
      mPositionBackstep = -mCatchUpStep;
      return;
   }
   // The count rises only while the item rests, as the other conditions are tested first. After
   // more than WakeTicks ticks the item gets a tick of physics, so it falls if what held it up is
   // gone. Sticky items are left out and stay where they stuck.
   if (!isGhost() && mAtRest && !mStatic && !mItemData->sticky && ++mAtRestTicks > WakeTicks)
   {
      mAtRest = false;
      mAtRestTicks = 0;
   }
   if (mStatic || mAtRest || isHidden())
   {
      // With no backstep and the base at the real position, blendTick draws the item still at
      // every fraction.
      mPositionBackstep.set(0.0f, 0.0f, 0.0f);
      mBasePosition = getPosition();
      return;
   }
   const U32 mask = isGhost() ? ClientCollisionMask : ServerCollisionMask;
   updateVelocity(TickSec);
   refreshCollisionSet(mask, TickSec);
   updatePos(mask, TickSec);
}

// Applies gravity, the speed limit, buoyancy and drag in that order. The limit is soft: beyond
// 105% of it, a tenth of the excess is lost each tick. With a maximum of 10 and a speed of 20 the
// factor is (1 - 0.5) * 0.1 = 0.05, giving 19. A maximum of zero or less means no limit.
void Item::updateVelocity(F32 seconds)
{
   mVelocity.z += mItemData->gravityMod * Gravity * seconds;
   const F32 max = mItemData->maxVelocity;
   const F32 speed = mVelocity.len();
   if (max > 0.0f && speed > 1.05f * max)
      mVelocity -= mVelocity * (1.0f - max / speed) * 0.1f;
   mVelocity.z -= seconds * (mGravityMod * mItemData->gravityMod * Gravity * mBuoyancy);
   mVelocity -= mVelocity * mDrag * seconds;
}

// Takes the item and its thrower out of collision queries, then puts them back in reverse order.
// Each call with true needs one with false after it.
void Item::suspendWithThrower(bool suspend)
{
   ShapeBase* thrower = mCollisionObject;
   if (suspend)
   {
      suspendCollision();
      if (thrower)
         thrower->suspendCollision();
   }
   else
   {
      if (thrower)
         thrower->resumeCollision();
      resumeCollision();
   }
}

void Item::refreshCollisionSet(U32 mask, F32 seconds)
{
   // The margin is the travel of this tick plus that of 10 units a second more, enlarged by a
   // tenth, plus 0.1. At speed 20 over 0.03 seconds it is (0.6 + 0.3) * 1.1 + 0.1 = 1.09 on each
   // side.
   const F32 l = ((mVelocity * seconds).len() + 10.0f * seconds) * 1.1f + 0.1f;
   Box3F box = mConvex.getBoundingBox(getTransform(), getScale());
   box.minExtents -= Point3F(l, l, l);
   box.maxExtents += Point3F(l, l, l);
   if (!refreshQueryBox(mWorkingQueryBox, box, l))
      return;
   // The list is collected with the item and its thrower suspended, so the sweep meets neither of
   // them.
   suspendWithThrower(true);
   mConvex.updateWorkingList(mWorkingQueryBox, mask);
   suspendWithThrower(false);
}

// bd is the speed into the surface. What remains of the velocity along the surface is cut by
// friction, up to bd * friction. For velocity (3, 0, -4), normal (0, 0, 1), friction 0.5 and
// elasticity 0.25, bd is 4, the slide of 3 loses 2, and z becomes -4 + 5 + 0.002, giving (1, 0,
// 1.002). The 0.002 leaves the item moving slightly off the surface even without elasticity.
void Item::bounce(const Point3F& normal, F32 bd)
{
   Point3F slide = mVelocity + normal * bd;
   const F32 limit = bd * mItemData->friction;
   const F32 slideLength = slide.len();
   if (slideLength > limit)
      slide *= slideLength > 0.0f ? limit / slideLength : 0.0f;
   mVelocity += normal * (bd * (1.0f + mItemData->elasticity) + 0.002f);
   mVelocity -= slide;
}

// Stops the item at once and keeps the contact for the script getters. It calls no script itself;
// updatePos does that once the move is finished.
void Item::stick(const Point3F& point, const Point3F& normal)
{
   mVelocity.set(0.0f, 0.0f, 0.0f);
   mAtRest = true;
   mAtRestTicks = 0;
   mStickyCollisionPos = point;
   mStickyCollisionNormal = normal;
}

// Moves the item for one tick: a ray first, then up to CollisionPasses box sweeps, each using what
// is left of the time. The new transform is set before any script callback, so scripts see the
// item where it ended.
void Item::updatePos(U32 mask, F32 seconds)
{
   SimObjectPtr<Item> self(this);
   Point3F pos = getPosition();
   mPositionBackstep = pos;
   bool contact = false, nonStatic = false, stuck = false;
   Container* container = getContainer();

   // A ray from the top of the box at its start to the bottom at its end.
   {
      const Point3F end = pos + mVelocity * seconds;
      const Point3F centre = mObjBox.getCenter();
      const Point3F from(pos.x + centre.x, pos.y + centre.y, pos.z + mObjBox.maxExtents.z);
      const Point3F to(end.x + centre.x, end.y + centre.y, end.z + mObjBox.minExtents.z);
      ShapeBase* thrower = mCollisionObject;
      // The ray asks the container and not the working list, so the thrower has to be suspended
      // again here.
      if (thrower)
         thrower->suspendCollision();
      RayInfo hit;
      const bool hitSomething = container && container->castRay(from, to, mask, &hit);
      if (thrower)
         thrower->resumeCollision();
      if (hitSomething)
      {
         // Positive when the item moves into the surface. A hit on a surface it is leaving is
         // ignored. The ray changes only the velocity, not the position, so the sweep below starts
         // with the bounced velocity.
         const F32 bd = -mDot(mVelocity, hit.normal);
         if (bd >= 0.0f)
         {
            if (mItemData->sticky && (hit.object->getType() & StickyMask))
            {
               stick(hit.point, hit.normal);
               stuck = true;
            }
            else
            {
               bounce(hit.normal, bd);
               contact = true;
               nonStatic = nonStatic || !(hit.object->getType() & StaticObjectType);
               if (!isGhost())
                  if (auto* shape = dynamic_cast<ShapeBase*>(hit.object);
                      shape && (shape->getType() & ShapeBaseObjectType))
                     queueCollision(shape, mVelocity - shape->getVelocity());
            }
         }
      }
   }

   if (!stuck)
   {
      ItemSweepLists& lists = itemSweepLists();
      WorkingListEntry* head = mConvex.getWorkingList();
      U32 pass = 0;
      for (; pass < CollisionPasses; ++pass)
      {
         const Point3F end = pos + mVelocity * seconds;
         const Box3F endBox = placedBox(mObjBox, end);
         // The candidate box holds the item's box over the whole pass.
         Box3F candidate = endBox;
         const Box3F startBox = placedBox(mObjBox, pos);
         for (U32 axis = 0; axis < 3; ++axis)
         {
            candidate.minExtents[axis] = std::min(candidate.minExtents[axis], startBox.minExtents[axis]) - 0.1f;
            candidate.maxExtents[axis] = std::max(candidate.maxExtents[axis], startBox.maxExtents[axis]) + 0.1f;
         }
         // A quick test of the end box alone: if nothing touches it, the move is accepted without
         // the costlier sweep. The ray above is what notices a surface on its line that the box
         // would pass completely.
         EarlyOutPolyList& early = lists.earlyOut;
         early.clear();
         early.mNormal.set(0.0f, 0.0f, 0.0f);
         boxFacePlanes(endBox, early.mPlaneList);
         for (WorkingListEntry* entry = head->wLink.next; entry != head && early.isEmpty(); entry = entry->wLink.next)
         {
            Convex* convex = entry->mConvex;
            if ((convex->getObject()->getType() & mask) && convex->getBoundingBox().isOverlapped(candidate))
               convex->getPolyList(&early);
         }
         if (early.isEmpty())
         {
            pos = end;
            break;
         }
         MatrixF at;
         at.setPosition(pos);
         lists.box.buildBox(at, mObjBox);
         lists.swept.extrude(lists.box, end - pos);
         lists.swept.setVelocity(mVelocity);
         lists.swept.setCollisionList(&lists.contacts);
         for (WorkingListEntry* entry = head->wLink.next; entry != head; entry = entry->wLink.next)
         {
            Convex* convex = entry->mConvex;
            if ((convex->getObject()->getType() & mask) && convex->getBoundingBox().isOverlapped(candidate))
               convex->getPolyList(&lists.swept);
         }
         lists.swept.adjustCollisionTime();
         CollisionList& contacts = lists.contacts;
         if (!(contacts.count > 0 && contacts.t < 1.0f))
         {
            pos = end;
            break;
         }
         // contacts.t is the part of this pass's move made before contact. With 0.03 seconds left
         // and t at 0.5, the item moves for 0.015 and the next pass has 0.015 left to use with the
         // new velocity.
         const F32 dt = seconds * contacts.t;
         pos += mVelocity * dt;
         seconds -= dt;
         // Of all contacts at this time, the one the item runs into fastest decides the bounce.
         // Surfaces it moves along or away from have a bd of zero or less and are never picked; if
         // no other is found, the next pass goes on with the velocity unchanged.
         S32 best = -1;
         F32 bestBd = 0.0f;
         for (S32 i = 0; i < contacts.count; ++i)
         {
            const F32 bd = -mDot(mVelocity, contacts.collision[i].normal);
            if (bd > bestBd)
            {
               bestBd = bd;
               best = i;
            }
         }
         if (best < 0)
            continue;
         const Collision& hit = contacts.collision[best];
         if (mItemData->sticky && (hit.object->getType() & StickyMask))
         {
            stick(hit.point, hit.normal);
            stuck = true;
            break;
         }
         bounce(hit.normal, bestBd);
         contact = true;
         nonStatic = nonStatic || !(hit.object->getType() & StaticObjectType);
         // Collisions are only queued here, on the host. They are reported by notifyCollision
         // after the loop, when the shared sweep lists are no longer in use.
         if (!isGhost())
            if (auto* shape = dynamic_cast<ShapeBase*>(hit.object); shape && (shape->getType() & ShapeBaseObjectType))
               queueCollision(shape, mVelocity - shape->getVelocity());
      }
      // Every pass met something, so the item is wedged. It is stopped instead of carrying its
      // speed into the same surfaces next tick.
      if (pass == CollisionPasses)
         mVelocity.set(0.0f, 0.0f, 0.0f);
   }

   // mPositionBackstep held the start of the move and now becomes start minus end. blendTick
   // scales it, so fraction 1 draws the start and 0 the end: from x 2 to x 3 the backstep is -1,
   // and fraction 0.25 draws 2.75.
   if (isGhost())
   {
      mBasePosition = pos;
      mPositionBackstep = mPositionBackstep - pos;
      mBlendSpan = 1.0f;
   }
   MatrixF transform = getTransform();
   transform.setPosition(pos);
   SceneObject::setTransform(transform);
   updateContainer();

   if (contact)
   {
      // Ghosts run this same physics, so a bounce off static objects is sent only when it brings
      // the item to rest. Contact with anything else is sent each time, and it never puts the item
      // to rest, since that object may move away.
      if (nonStatic)
         markDirty(PositionMask);
      else
      {
         if (mVelocity.len() < AtRestSpeed)
         {
            mVelocity.set(0.0f, 0.0f, 0.0f);
            mAtRest = true;
            mAtRestTicks = 0;
         }
         if (mAtRest)
            markDirty(PositionMask);
      }
   }
   if (stuck)
      markDirty(PositionMask);

   if (isGhost())
      return;
   // From here on scripts run, and each call may delete the item; self has to be checked before a
   // member is used again.
   notifyCollision();
   if (!self)
      return;
   if (stuck)
   {
      callDataBlockScript("onStickyCollision");
      if (!self)
         return;
   }
   char liquidType[16];
   std::snprintf(liquidType, sizeof(liquidType), "%u", mLiquidType);
   // mInLiquid makes each callback come once per crossing and is changed before the call, so a
   // script already finds the new state. These calls are last because the item may not outlive
   // them.
   if (!mInLiquid && mWaterCoverage != 0.0f)
   {
      char coverage[32];
      std::snprintf(coverage, sizeof(coverage), "%g", mWaterCoverage);
      mInLiquid = true;
      callDataBlockScript("onEnterLiquid", coverage, liquidType);
   }
   else if (mInLiquid && mWaterCoverage == 0.0f)
   {
      mInLiquid = false;
      callDataBlockScript("onLeaveLiquid", liquidType);
   }
}

// --- client presentation ----------------------------------------------------------------------------------

void Item::blendTick(F32 fraction)
{
   GameBase::blendTick(fraction);
   MatrixF render = getRenderTransform();
   render.setPosition(mBasePosition + mPositionBackstep * fraction);
   setRenderTransform(render);
   mBlendSpan = fraction;
}

// Turns the render transform a little each frame; the collision transform is untouched.
// RotationSpeed is the seconds for one full turn. mRotate wins when both flags are set; mRotate2
// alone also tips the item about x at half the rate.
void Item::advanceFrame(F32 seconds)
{
   Parent::advanceFrame(seconds);
   if (!mRotate && !mRotate2)
      return;
   const F32 a = seconds / RotationSpeed * M_2PI_F;
   MatrixF render = getRenderTransform();
   const Point3F position = render.getPosition();
   render.mul(MatrixF(mRotate ? EulerF(0.0f, 0.0f, a) : EulerF(a * 0.5f, 0.0f, a)));
   render.setPosition(position);
   setRenderTransform(render);
}

F32 Item::getLightIntensity(U32 now) const
{
   if (!mItemData)
      return 0.0f;
   if (mItemData->lightOnlyStatic && !mStatic)
      return 0.0f;
   switch (mItemData->lightType)
   {
   case ItemData::ConstantLight:
      return mFadeVal;
   case ItemData::PulsingLight:
   {
      // Without a positive half period there is no pulse: a constant light.
      if (mItemData->lightTime <= 0)
         return mFadeVal;
      // lightTime is half a pulse in milliseconds. The result runs between 0.15 and 1 times the
      // fade: with lightTime 1000 it is 0.575 at the start, 1 after 500 ms and 0.15 after 1500 ms,
      // so the light never goes fully out.
      const F32 phase = F32(now - mLightStartTime) * M_PI_F / F32(mItemData->lightTime);
      return mFadeVal * ((std::sin(phase) + 1.0f) * 0.5f * 0.85f + 0.15f);
   }
   default:
      return 0.0f;
   }
}

void Item::submitLight(U32 now)
{
   const F32 intensity = getLightIntensity(now);
   if (intensity <= 0.0f || !gItemLightHooks.submitLight)
      return;
   const ColorF& c = mItemData->lightColor;
   const ColorF colour(std::clamp(c.red * intensity, 0.0f, 1.0f), std::clamp(c.green * intensity, 0.0f, 1.0f),
                       std::clamp(c.blue * intensity, 0.0f, 1.0f), std::clamp(c.alpha * intensity, 0.0f, 1.0f));
   gItemLightHooks.submitLight(this, getWorldBox().getCenter(), mItemData->lightRadius, colour);
}

// --- ghost update -----------------------------------------------------------------------------------------

U32 Item::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 remaining = Parent::packUpdate(connection, mask, stream);
   if (stream->writeFlag(mask & InitialUpdateMask))
   {
      stream->writeFlag(mRotate);
      stream->writeFlag(mRotate2);
      stream->writeFlag(mStatic);
      stream->writeFlag(mCollideable);
      if (stream->writeFlag(mObjScale != Point3F(1.0f, 1.0f, 1.0f)))
      {
         stream->write(mObjScale.x);
         stream->write(mObjScale.y);
         stream->write(mObjScale.z);
      }
   }
   // The index is -1 when this connection has no ghost of the thrower. Nothing is sent then, as
   // the client would have no object to ignore.
   const S32 ghost = mCollisionObject && connection ? connection->getGhostIndex(mCollisionObject) : -1;
   if (stream->writeFlag((mask & CollisionObjectMask) && mCollisionObject && ghost != -1))
      stream->writeInt(ghost, kItemGhostBits);
   if (stream->writeFlag((mask & RotationMask) && !mRotate))
   {
      const F32 yaw = -std::atan2(-getTransform()(0, 1), getTransform()(1, 1));
      stream->writeFlag(yaw < 0.0f);
      stream->write(std::fabs(yaw));
   }
   if (stream->writeFlag(mask & PositionMask))
   {
      const Point3F position = getPosition();
      stream->write(position.x);
      stream->write(position.y);
      stream->write(position.z);
      if (!stream->writeFlag(mAtRest))
      {
         stream->write(mVelocity.x);
         stream->write(mVelocity.y);
         stream->write(mVelocity.z);
      }
      // Sent the other way round from the mask: true lets the client glide to the position, false
      // makes it jump.
      stream->writeFlag(!(mask & NoWarpMask));
   }
   return remaining;
}

// Applies the host's state to the ghost. Position and velocity are read and checked in full before
// either is stored, so a short or non-finite packet leaves the motion as it was.
void Item::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   if (NetConnection::getPacketError()[0])
      return;
   if (stream->readFlag())
   {
      mRotate = stream->readFlag();
      mRotate2 = stream->readFlag();
      mStatic = stream->readFlag();
      mCollideable = stream->readFlag();
      if (stream->readFlag())
      {
         Point3F scale;
         stream->read(&scale.x);
         stream->read(&scale.y);
         stream->read(&scale.z);
         if (!stream->hasError() && finiteItemPoint(scale))
            mObjScale = scale;
      }
      else
         mObjScale.set(1.0f, 1.0f, 1.0f);
   }
   if (stream->readFlag())
   {
      const S32 index = stream->readInt(kItemGhostBits);
      auto* shape = stream->hasError() ? nullptr : dynamic_cast<ShapeBase*>(connection->resolveGhost(index));
      if (!shape)
      {
         NetConnection::setPacketError("Invalid packet (item collision object %d).", index);
         return;
      }
      setCollisionTimeout(shape);
   }
   MatrixF rotation;
   bool rotationRead = false;
   if (stream->readFlag())
   {
      const bool negative = stream->readFlag();
      F32 angle = 0.0f;
      stream->read(&angle);
      if (!std::isfinite(angle))
      {
         NetConnection::setPacketError("Invalid packet (item rotation).");
         return;
      }
      rotation.set(EulerF(0.0f, 0.0f, negative ? -angle : angle));
      rotationRead = true;
   }
   else
   {
      // With no yaw in the packet the present rotation is kept, its position cleared because the
      // code below fills that in.
      rotation = getTransform();
      rotation.setPosition(Point3F(0.0f, 0.0f, 0.0f));
   }
   if (stream->readFlag())
   {
      Point3F position, velocity(0.0f, 0.0f, 0.0f);
      stream->read(&position.x);
      stream->read(&position.y);
      stream->read(&position.z);
      const bool atRest = stream->readFlag();
      if (!atRest)
      {
         stream->read(&velocity.x);
         stream->read(&velocity.y);
         stream->read(&velocity.z);
      }
      const bool catchUp = stream->readFlag();
      if (stream->hasError())
         return;
      if (!finiteItemPoint(position) || !finiteItemPoint(velocity))
      {
         NetConnection::setPacketError("Invalid packet (item position).");
         return;
      }
      // Taken before mVelocity is replaced, because catchUpTicks needs both the old and the new
      // speed.
      const F32 previousSpeed = mVelocity.len();
      mAtRest = atRest;
      mVelocity = velocity;
      MatrixF transform = rotation;
      if (catchUp && isProperlyAdded())
      {
         // The distance is measured from the simulated position, not the drawn one. An offset of 3
         // over 3 ticks gives steps of 1, and the transform stays put here because simulateTick
         // makes the steps.
         const Point3F offset = position - mBasePosition;
         const S32 ticks = catchUpTicks(offset.len(), mVelocity.len(), previousSpeed, sMinWarpTicks, sMaxWarpTicks);
         if (ticks > 0)
         {
            mCatchUpTicks = ticks;
            mCatchUpStep = offset / F32(ticks);
            transform.setPosition(getPosition());
         }
         else
         {
            // The new position is taken at once, but the backstep is rescaled so the drawn item
            // does not jump. With base 10, backstep -2 and span 0.5 it was drawn at 9. For a new
            // position of 10.5 the backstep becomes (9 - 10.5) * 2 / 1 = -3, and at 0.5 that again
            // draws 9. The test keeps gap from being zero.
            const Point3F drawn = mBasePosition + mPositionBackstep * mBlendSpan;
            if (drawn != mBasePosition)
            {
               const F32 gap = (mBasePosition - drawn).len();
               mPositionBackstep = (drawn - position) * (mPositionBackstep.len() / gap);
            }
            mBasePosition = position;
            transform.setPosition(position);
         }
      }
      else
      {
         // A jump: leftover steps and backstep are cleared, or the item would be drawn sliding
         // from its old place.
         mCatchUpTicks = 0;
         mPositionBackstep.set(0.0f, 0.0f, 0.0f);
         mBasePosition = position;
         mBlendSpan = 0.0f;
         transform.setPosition(position);
      }
      SceneObject::setTransform(transform);
   }
   else if (rotationRead)
   {
      rotation.setPosition(getPosition());
      SceneObject::setTransform(rotation);
   }
}

// --- script methods -------------------------------------------------------------------------------------------

ConsoleMethod(Item, isStatic, bool, 2, 2, "")
{
   return object->isStatic();
}

ConsoleMethod(Item, isRotating, bool, 2, 2, "")
{
   return object->isRotating();
}

// A ghost answers zeros whatever it holds; the contact point is given on the host only.
// getLastStickyNormal follows the same rule.
ConsoleMethod(Item, getLastStickyPos, const char*, 2, 2, "")
{
   char* buffer = Con::getReturnBuffer(256);
   const Point3F p = object->getLastStickyPos();
   if (object->isGhost())
      std::snprintf(buffer, 256, "0 0 0");
   else
      std::snprintf(buffer, 256, "%g %g %g", p.x, p.y, p.z);
   return buffer;
}

ConsoleMethod(Item, getLastStickyNormal, const char*, 2, 2, "")
{
   char* buffer = Con::getReturnBuffer(256);
   const Point3F n = object->getLastStickyNormal();
   if (object->isGhost())
      std::snprintf(buffer, 256, "0 0 0");
   else
      std::snprintf(buffer, 256, "%g %g %g", n.x, n.y, n.z);
   return buffer;
}

// The argument is read as a numeric id, so an object name will not do. An id that is not a
// ShapeBase returns false and leaves the present timeout running.
ConsoleMethod(Item, setCollisionTimeout, bool, 3, 3, "")
{
   auto* shape = dynamic_cast<ShapeBase*>(Sim::findObject(U32(std::strtoul(argv[2], nullptr, 10))));
   if (!shape)
      return false;
   object->setCollisionTimeout(shape);
   return true;
}
