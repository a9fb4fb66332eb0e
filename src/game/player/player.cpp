// Player: construction, adding and removing, datablock assignment, the
// object a player controls, mounting and dismounting, damage hooks, the hit
// location, the "$Player::" variables and the script methods.
#include "game/player/player.h"

#include "collision/earlyOutPolyList.h"
#include "console/consoleTypes.h"
#include "platform/platformString.h"
#include "game/connection/gameConnection.h"
#include "game/player/playerCollision.h"
#include "math/mMathFn.h"
#include "shapes/tsMesh.h"
#include "shapes/tsShape.h"
#include "shapes/tsShapeInstance.h"
#include "sim/container.h"
#include "sim/net/netConnection.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

// Ties a player to its datablock, the scene, the object it drives and the object it rides, and
// lets scripts reach all of this. Assigning the datablock comes first: it creates the animation
// threads and the boxes, and onAdd fails without it. onAdd then restores the animation that was
// set before and enters the scene. Control links are kept in both directions and carry the
// controlling connection along the chain. Damage decides the type bits by which collision masks
// find the object.
IMPLEMENT_CO_NETOBJECT_V1(Player);

// Every pointer in here starts out null, so a caller tests a hook before using it.
PlayerHooks gPlayerHooks;

Player::Player()
{
   mTypeMask |= PlayerObjectType;
   // Both corners lie at the same far point, so no ordinary query box fits inside until a real one
   // is stored.
   mWorkingQueryBox.minExtents.set(-1e9f, -1e9f, -1e9f);
   mWorkingQueryBox.maxExtents.set(-1e9f, -1e9f, -1e9f);
   mConvex.mObject = this;
   // Copied at construction: a script that later changes $Player::maxPredictionTicks does not
   // alter this counter through the variable itself.
   mDelta.predictionTicksLeft = sMaxPredictionTicks;
   mBaseBox = Box3F(-0.5f, -0.5f, 0.0f, 0.5f, 0.5f, 1.0f);
}

Player::~Player()
{
   mConvexList.deleteAll();
}

void Player::registerFields()
{
   Parent::registerFields();
   // The variables are bound to static members by address, so one script assignment holds for all
   // players at once.
   Con::addVariable("pref::Player::renderMyPlayer", &sRenderMyPlayer);
   Con::addVariable("pref::Player::renderMyItems", &sRenderMyItems);
   Con::addVariable("Player::minWarpTicks", &sMinWarpTicks);
   Con::addVariable("Player::maxWarpTicks", &sMaxWarpTicks);
   Con::addVariable("Player::maxPredictionTicks", &sMaxPredictionTicks);
}

// --- lifecycle ------------------------------------------------------------------------------------

bool Player::onAdd()
{
   // Copied before Parent::onAdd and setMoveState can replace them. assignDataBlock, for one,
   // resets the action to NullAction, and an action chosen before the add would be lost.
   const ActionAnimation before = mActionAnim;
   const S32 armBefore = mArmAnimation;
   if (!Parent::onAdd() || !mPlayerData)
      return false;
   mWorkingQueryBox.minExtents.x = -1e9f;
   addToScene();

   // Going through NoState makes the call a real change of state, not a request for the state
   // already held. The recovery ticks restart at 0.
   const S32 state = mMoveState;
   mMoveState = NoState;
   setMoveState(state, 0);

   if (before.action != PlayerData::NullAction)
   {
      setActionThread(before.action, true, before.holdAtEnd, true, false, true);
      // An action that had already finished must not play again. The blend is cut short and the
      // thread put on its last frame, which is position 1 when playing forward and 0 when playing
      // backward. For a death, the motion counts as sampled to its end.
      if (before.atEnd && mActionAnim.thread && mActionAnim.action == before.action)
      {
         mShapeInstance->endTransition(mActionAnim.thread);
         mShapeInstance->setPos(mActionAnim.thread, mActionAnim.forward ? 1.0f : 0.0f);
         if (playingDeathAction())
            mDeath.lastSample = 1.0f;
      }
      // Only a ghost in a seated action gets the settling time: 416 ticks of 0.032 s, about 13.3
      // seconds.
      mSeatSettleTicks = isGhost() && playingSeatedAction() ? SeatedSettleTicks : 0;
   }
   if (armBefore != PlayerData::NullAction)
      setArmThread(armBefore);

   if (!isGhost())
   {
      // Scripts run by notifyAdd may delete the player. The guarded pointer then reads null and
      // the add reports failure without touching a member again.
      SimObjectPtr<Player> self(this);
      notifyAdd();
      return self.getObject() != nullptr;
   }
   createWaterEmitters();
   mLastWaterPos = getPosition();
   if (gPlayerHooks.clearCameraEffects)
      gPlayerHooks.clearCameraEffects();
   return true;
}

void Player::createWaterEmitters()
{
   for (U32 i = 0; i < PlayerData::NumSplashEmitters; ++i)
   {
      GameBaseData* emitterData = mPlayerData->splashEmitterList[i];
      // A slot without a datablock, or a missing hook, is skipped and its emitter stays null. A
      // failed creation only warns, and null is stored for it too.
      if (!emitterData || !gPlayerHooks.createEmitter)
         continue;
      SimObject* emitter = gPlayerHooks.createEmitter(emitterData);
      if (!emitter)
         Con::warnf("Could not register dust emitter for class: %s", mDataBlock->getName());
      mWaterEmitters[i] = emitter;
   }
}

void Player::releaseWaterEmitters()
{
   for (SimObjectPtr<SimObject>& emitter : mWaterEmitters)
   {
      // The guarded pointer is already null if the emitter was deleted elsewhere, so nothing is
      // deleted twice.
      if (emitter)
         emitter->deleteObject();
      emitter = nullptr;
   }
}

void Player::onRemove()
{
   SimObjectPtr<Player> self(this);
   // Released first, while this player is still whole, so the driven object keeps no link to it or
   // to its connection.
   setControlObject(nullptr);
   if (!isGhost())
      notifyRemove();
   removeFromScene();
   releaseWaterEmitters();
   mWorkingQueryBox.minExtents.x = -1e9f;
   mConvexList.deleteAll();
   Parent::onRemove();
}

void Player::onObjectDeleted(SimObject* object)
{
   Parent::onObjectDeleted(object);
}

bool Player::assignDataBlock(GameBaseData* dataBlock)
{
   // A datablock of another class is refused before the parent sees it, leaving the current one in
   // place. The previous datablock is read now because its action names are needed below.
   auto* data = dynamic_cast<PlayerData*>(dataBlock);
   PlayerData* previous = mPlayerData;
   if (!data || !Parent::assignDataBlock(dataBlock))
      return false;
   mPlayerData = data;
   // The threads died with the old shape instance.
   mArmThread = mHeadThread = mHeadSideThread = mRecoilThread = nullptr;
   mActionAnim.thread = nullptr;
   TSShapeInstance* instance = mShapeInstance.get();
   TSShape* shapeData = getShape();

   // An arm action is an index into one datablock's table and means nothing in another. When
   // datablocks change, the pose is therefore looked up again by name. On a first assignment the
   // index is kept if the new table has a sequence for it. In all other cases the look action is
   // used.
   S32 rememberedArm = mArmAnimation;
   mArmAnimation = PlayerData::NullAction;
   // A lookAction of 0, the root entry, means no arm thread. Time scale 0 keeps the thread from
   // advancing with time, so its position has to be set explicitly.
   if (instance && data->lookAction)
   {
      mArmThread = instance->addThread();
      instance->setTimeScale(mArmThread, 0.0f);
   }
   if (previous)
   {
      if (rememberedArm != previous->lookAction && rememberedArm != PlayerData::NullAction &&
          rememberedArm < previous->actionCount)
         setArmThreadByName(previous->actionList[rememberedArm].name);
      rememberedArm = PlayerData::NullAction;
   }
   if (mArmThread && mArmAnimation == PlayerData::NullAction)
   {
      mArmAnimation = rememberedArm != PlayerData::NullAction && rememberedArm < data->actionCount &&
                            data->actionList[rememberedArm].sequence != -1
                         ? rememberedArm
                         : data->lookAction;
      instance->setSequence(mArmThread, U32(data->actionList[mArmAnimation].sequence), 0.0f);
   }

   // Gives a halted thread at position 0 for a named sequence, or null if the shape, the name, the
   // sequence or the instance is missing. Users of the head threads must expect null.
   auto sequenceThread = [&](const char* name) -> TSThread*
   {
      const S32 nameIndex = shapeData ? shapeData->findName(name) : -1;
      const S32 sequence = nameIndex < 0 ? -1 : shapeData->findSequence(nameIndex);
      if (sequence == -1 || !instance)
         return nullptr;
      TSThread* thread = instance->addThread();
      instance->setSequence(thread, U32(sequence), 0.0f);
      instance->setTimeScale(thread, 0.0f);
      return thread;
   };
   mHeadThread = sequenceThread("head");
   mHeadSideThread = sequenceThread("headside");

   if (isGhost() && instance)
      for (S32 sequence : data->recoilSequence)
         if (sequence != -1)
         {
            mRecoilThread = instance->addThread();
            instance->setSequence(mRecoilThread, U32(sequence), 0.0f);
            instance->setTimeScale(mRecoilThread, 0.0f);
         }

   mActionAnim.action = PlayerData::NullAction;
   if (instance)
      mActionAnim.thread = instance->addThread();
   setBodyNodeMode(!isGhost());

   // The object box is the bounds of the first mesh of the first object.
   if (instance && !instance->mMeshObjects.empty())
      if (const TSMesh* mesh = instance->mMeshObjects[0].getMesh(0))
         mObjBox = mesh->mBounds;
   setBaseBox(data->boxSize.x, data->boxSize.y, data->boxSize.z, data->boxOffset);
   // Without a shape instance there is no mesh to measure, so the datablock's box serves as the
   // object box.
   if (!instance)
      mObjBox = mBaseBox;
   // These steps all derive from mObjBox and must follow its last change. A box from z 0 to 2.3
   // gives the convex a centre and a half size of 1.15 in z.
   resetWorldBox();
   mConvex.mCenter = mObjBox.getCenter();
   mConvex.mSize = mObjBox.getExtents() * 0.5f;
   onScaleChanged();
   // Comes last so that whatever it notifies finds the threads and boxes complete.
   return notifyNewDataBlock();
}

F32 Player::maxLookAngle() const
{
   return mPlayerData ? mPlayerData->maxLookAngle : PlayerData::DefaultMaxLookAngle;
}

// Scales the object box per axis about the object's origin: z 0 to 2.3 at scale 2 becomes 0 to
// 4.6. assignDataBlock calls it too, since a new box needs it as much as a new scale.
void Player::onScaleChanged()
{
   const Point3F& s = mObjScale;
   mScaledBox.minExtents.set(mObjBox.minExtents.x * s.x, mObjBox.minExtents.y * s.y, mObjBox.minExtents.z * s.z);
   mScaledBox.maxExtents.set(mObjBox.maxExtents.x * s.x, mObjBox.maxExtents.y * s.y, mObjBox.maxExtents.z * s.z);
}

// --- control object ---------------------------------------------------------------------------------

void Player::setControlObject(ShapeBase* object)
{
   // The old object is let go before the new one is examined, so a request refused for making a
   // loop still leaves the player driving nothing. The member is cleared before the calls, so they
   // find the link already gone.
   if (ShapeBase* old = mControlObject)
   {
      mControlObject = nullptr;
      old->setControllingObject(nullptr);
      old->setControllingConnection(nullptr);
   }
   // Controlling itself, or an object that (through others) drives this
   // one, would make the chain loop.
   for (ShapeBase* link = object; link; link = link->getControlObject())
      if (link == this)
         return;
   if (!object)
      return;
   // The other controller must let go before the connection is checked. A player doing so also
   // clears the object's connection; otherwise the next step would take that client's own control
   // object away.
   if (ShapeBase* other = object->getControllingObject())
      other->setControlObject(nullptr);
   if (auto* connection = dynamic_cast<GameConnection*>(object->getControllingConnection()))
      connection->setControlObject(nullptr);
   mControlObject = object;
   object->setControllingObject(this);
   // Null if no client controls this player. Later changes are passed on by
   // setControllingConnection, whose walk down the chain ends because loops are refused above.
   object->setControllingConnection(getControllingConnection());
}

void Player::setControllingConnection(NetConnection* connection)
{
   Parent::setControllingConnection(connection);
   if (ShapeBase* control = mControlObject)
      control->setControllingConnection(connection);
}

void Player::queryScope(NetConnection* connection, CameraScopeInfo* camera)
{
   // Driving another object (not the one it rides): that object's view
   // decides what else the client sees.
   ShapeBase* control = mControlObject;
   if (control && control != getObjectMount())
   {
      // The player and its mount are marked by hand, since the driven object's view may not
      // include them.
      connection->markInScope(this);
      if (ShapeBase* mount = getObjectMount())
         connection->markInScope(mount);
      control->queryScope(connection, camera);
      return;
   }
   Parent::queryScope(connection, camera);
}

void Player::getCameraParameters(F32* min, F32* max, Point3F* offset, MatrixF* rotation)
{
   // When the player drives what it rides, the mount sets the camera. Otherwise the datablock's
   // distances are scaled by the player's y scale, or are 0 without a datablock.
   if (mControlObject && mControlObject == getObjectMount())
   {
      mControlObject->getCameraParameters(min, max, offset, rotation);
      return;
   }
   ShapeBaseData* data = getShapeData();
   *min = (data ? data->cameraMinDist : 0.0f) * mObjScale.y;
   *max = (data ? data->cameraMaxDist : 0.0f) * mObjScale.y;
   offset->set(0.0f, 0.0f, 0.0f);
   rotation->setIdentity();
}

// --- mounting ------------------------------------------------------------------------------------------

void Player::onUnmount(ShapeBase* object, S32 node)
{
   setActionThread(PlayerData::RootAction, true, false, false, false, false);
   Point3F y;
   getTransform().getColumn(1, y);
   // Takes the yaw from the forward axis and drops pitch and roll, so a rider leaves a tilted
   // mount upright. Forward (0,1,0) gives 0 and forward (1,0,0) gives +pi/2.
   mRot.set(0.0f, 0.0f, -std::atan2(-y.x, y.y));
   setPositionYaw(getPosition(), mRot);
   Parent::onUnmount(object, node);
}

bool Player::checkDismountPosition(const MatrixF& oldTransform, const MatrixF& newTransform)
{
   ShapeBase* mount = getObjectMount();
   // The player and its mount would block their own test, so both are taken out of collision. Each
   // suspend needs its resume, hence the single return at the end.
   suspendCollision();
   if (mount)
      mount->suspendCollision();
   // A player that is in no container is tested against the one for its side, client or server.
   Container* container = getContainer() ? getContainer() : (isGhost() ? &gClientContainer : &gServerContainer);
   RayInfo hit;
   bool free = !container->castRay(oldTransform.getPosition(), newTransform.getPosition(), MoveCollisionMask, &hit);
   if (free)
   {
      // A clear path is not enough: the object box must also fit at the target. At height 10, a
      // box from z 0 to 2.3 is tested from 10 to 12.3. A single polygon found inside is a refusal.
      const Point3F at = newTransform.getPosition();
      const Box3F box(mObjBox.minExtents + at, mObjBox.maxExtents + at);
      EarlyOutPolyList list;
      list.mNormal.set(0.0f, 0.0f, 0.0f);
      boxFacePlanes(box, list.mPlaneList);
      free = !container->buildPolyList(box, MoveCollisionMask, &list);
   }
   if (mount)
      mount->resumeCollision();
   resumeCollision();
   return free;
}

// --- damage --------------------------------------------------------------------------------------------

void Player::setDamageState(DamageState state)
{
   // Exactly one of the two type bits is set. MoveCollisionMask holds the player bit but not the
   // corpse bit, so movement tests using it stop matching once the state is anything but Enabled.
   if (state == Enabled)
      mTypeMask = (mTypeMask & ~CorpseObjectType) | PlayerObjectType;
   else
      mTypeMask = (mTypeMask & ~PlayerObjectType) | CorpseObjectType;
   Parent::setDamageState(state);
}

void Player::updateDamageLevel()
{
   // Only a change of the level decides the state (a state change comes
   // here too).
   if (!isGhost() && mDamage != mDamageSeen)
   {
      // Stored before setDamageState, which leads back here; the second pass then sees no change
      // and the recursion ends. Damage equal to the maximum already disables.
      mDamageSeen = mDamage;
      setDamageState(mDamage >= mMaxDamage ? Disabled : Enabled);
   }
   // Damage 50 with a destroyedLevel of 200 puts the thread at 0.25, and anything above 200 stays
   // at 1. The test for a positive level prevents a division by zero.
   if (mDamageThread && mPlayerData && mPlayerData->destroyedLevel > 0.0f)
      mShapeInstance->setPos(mDamageThread, std::clamp(mDamage / mPlayerData->destroyedLevel, 0.0f, 1.0f));
}

void Player::updateDamageState()
{
   // Derives the type bits from the stored state again, so they also match a state that was not
   // set through setDamageState.
   if (mDamageState == Enabled)
      mTypeMask = (mTypeMask & ~CorpseObjectType) | PlayerObjectType;
   else
      mTypeMask = (mTypeMask & ~PlayerObjectType) | CorpseObjectType;
   Parent::updateDamageState();
}

void Player::getDamageLocation(const Point3F& point, const char*& location, const char*& zone) const
{
   Point3F p;
   // Heights and sides are judged in object space, so the player's facing does not matter. With a
   // height of 2.3 and the default fractions, legs reach up to 1.265, torso up to 1.955, and head
   // lies above.
   mWorldToObj.mulPoint(point, p);
   const PlayerData* data = mPlayerData;
   if (!data)
      return; // no datablock, no body parts
   const F32 h = data->boxSize.z;
   if (p.z <= data->boxTorsoPercentage * h)
      location = "legs";
   else if (p.z <= data->boxHeadPercentage * h)
      location = "torso";
   else
      location = "head";
   // Only "head" begins with h. Legs and torso are split into four quarters, where a point exactly
   // on an axis counts as front or left.
   if (location[0] != 'h')
   {
      if (p.y >= 0.0f)
         zone = p.x <= 0.0f ? "front_left" : "front_right";
      else
         zone = p.x <= 0.0f ? "back_left" : "back_right";
      return;
   }
   // Rows start at 0, 3 and 6 for back, middle and front, and the column adds 0 to 2. Row 3 with
   // column 2 is entry 5, "right_middle".
   static const char* const kHeadZones[9] = {"left_back",   "middle_back",   "right_back",
                                             "left_middle", "middle_middle", "right_middle",
                                             "left_front",  "middle_front",  "right_front"};
   const F32 bx = data->boxSize.x, by = data->boxSize.y;
   const S32 row = p.y < bx * (F32(data->boxHeadBackPercentage) - 0.5f)    ? 0
                   : p.y <= bx * (F32(data->boxHeadFrontPercentage) - 0.5f) ? 3
                                                                            : 6;
   const S32 column = p.x < by * (F32(data->boxHeadLeftPercentage) - 0.5f)    ? 0
                      : p.x <= by * (F32(data->boxHeadRightPercentage) - 0.5f) ? 1
                                                                               : 2;
   zone = kHeadZones[row + column];
}

const char* Player::describeState() const
{
   // The order is a ranking: a dead rider reports "Dead", and a mounted player reports "Mounted"
   // even while recovering.
   if (mDamageState != Enabled)
      return "Dead";
   if (isMounted())
      return "Mounted";
   return mMoveState == MoveStateRecover ? "Recover" : "Move";
}

// --- script methods ---------------------------------------------------------------------------------------

namespace
{
Point3F parsePlayerPoint(const char* text)
{
   // Numbers missing from the text stay 0, so "1 2" gives (1, 2, 0).
   Point3F p(0.0f, 0.0f, 0.0f);
   std::sscanf(text, "%g %g %g", &p.x, &p.y, &p.z);
   return p;
}
} // namespace

// The argument counts include the method name and the object, so a script's first own argument is
// argv[2].
ConsoleMethod(Player, getState, const char*, 2, 2, "")
{
   return object->describeState();
}

ConsoleMethod(Player, getDamageLocation, const char*, 3, 3, "")
{
   // Without a datablock these stay untouched, and the script receives a single space.
   const char* location = "";
   const char* zone = "";
   object->getDamageLocation(parsePlayerPoint(argv[2]), location, zone);
   char* buffer = Con::getReturnBuffer(128);
   std::snprintf(buffer, 128, "%s %s", location, zone);
   return buffer;
}

ConsoleMethod(Player, setArmThread, bool, 3, 3, "")
{
   return object->setArmThreadByName(argv[2]);
}

ConsoleMethod(Player, setActionThread, bool, 3, 5, "")
{
   // Left out, hold is false and firstPerson is true. Scripts cannot choose the wait flag, which
   // is passed as true.
   const bool hold = argc > 3 ? strToBool(argv[3]) : false;
   const bool firstPerson = argc > 4 ? strToBool(argv[4]) : true;
   return object->setActionThreadByName(argv[2], hold, true, firstPerson);
}

ConsoleMethod(Player, setControlObject, bool, 3, 3, "")
{
   // True says only that the argument named a ShapeBase; the player may still refuse it to avoid a
   // loop. An unknown object releases the current one.
   if (auto* shape = dynamic_cast<ShapeBase*>(Sim::findObject(argv[2])))
   {
      object->setControlObject(shape);
      return true;
   }
   object->setControlObject(nullptr);
   return false;
}

ConsoleMethod(Player, getControlObject, F32, 2, 2, "")
{
   ShapeBase* control = object->getControlObject();
   // 0 stands for no control object.
   return control ? F32(control->getId()) : 0.0f;
}

ConsoleMethod(Player, clearControlObject, void, 2, 2, "")
{
   object->setControlObject(nullptr);
}

ConsoleMethod(Player, checkDismountPoint, bool, 4, 4, "")
{
   // Only the positions are filled in, because checkDismountPosition reads nothing else from the
   // matrices.
   MatrixF from, to;
   from.setPosition(parsePlayerPoint(argv[2]));
   to.setPosition(parsePlayerPoint(argv[3]));
   return object->checkDismountPosition(from, to);
}

ConsoleMethod(Player, setTargetBox, void, 6, 6, "")
{
   object->setBaseBox(F32(std::atof(argv[2])), F32(std::atof(argv[3])), F32(std::atof(argv[4])),
                      F32(std::atof(argv[5])));
}

ConsoleMethod(Player, getTargetBox, const char*, 2, 2, "")
{
   const Box3F& box = object->getBaseBox();
   char* buffer = Con::getReturnBuffer(128);
   // Written in the argument order of setTargetBox, with height as top minus bottom. The box set
   // by the constructor reads "0.50 0.50 1.00 0.00".
   std::snprintf(buffer, 128, "%.2f %.2f %.2f %.2f", box.maxExtents.x, box.maxExtents.y,
                 box.maxExtents.z - box.minExtents.z, box.minExtents.z);
   return buffer;
}
