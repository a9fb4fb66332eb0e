// ShapeBase: datablock, damage and its states, energy, repair, the tick and
// frame steps, cloak/hide/fade, screen effects, names, camera and eye, the
// container reaction and the collision notification queue.
#include "game/shapeBase/shapeBase.h"
#include "lighting/objectShadows.h"

#include "game/objects/physicalZone.h"

#include "console/consoleTypes.h"
#include "console/simObjects/simSet.h"
#include "game/fx/debris.h"
#include "game/fx/explosion.h"
#include "gfx/texture/gfxCubemap.h"
#include "game/connection/gameConnection.h"
#include "game/connection/moveRecord.h"
#include "math/mMatrix.h"
#include "math/mathUtils.h"
#include "platform/platformString.h"
#include "shapes/tsPartInstance.h"
#include "shapes/tsShape.h"
#include "shapes/tsShapeInstance.h"
#include "shapes/tsThread.h"
#include "sim/container.h"
#include "sim/net/netStringTable.h"

#include <algorithm>
#include <cstdio>

// Runs a shape's life on host and client: it builds the shape instance from the datablock, then
// steps energy, repair, threads, images and fades each tick and smooths the visible effects each
// frame. State changes on the host set dirty mask bits for the network and call the datablock's
// script methods. Such a script may delete the object, so code that goes on after a call holds a
// SimObjectPtr to itself and stops once that is null. Damage and hulk threads belong to the
// current shape instance and are replaced with it. Collisions are queued first and reported to
// script by a separate call at the same simulation time.
IMPLEMENT_CO_NETOBJECT_V1(ShapeBase);

F32 ShapeBase::sDamageFlashDec = 0.007f;
F32 ShapeBase::sWhiteoutDec = 0.007f;
bool ShapeBase::sUseEnvironmentMaps = true;
// Head of a pool shared by all shapes: entries go back here instead of being deleted, and
// takeCollisionEntry allocates only when it is empty.
ShapeBase::CollisionEntry* ShapeBase::sFreeCollisions = nullptr;

namespace
{
constexpr F32 TickSec = 0.032f;
// Indexed directly by DamageState, so the order must follow the enum. The same texts are what
// scripts receive as the last state and what setDamageState accepts by name.
constexpr const char* kDamageStateNames[ShapeBase::NumDamageStates] = {"Enabled", "Disabled", "Destroyed"};

// The text lives in a console return buffer, so the caller neither frees it nor should keep it for
// long.
const char* formatFloat(F32 value)
{
   char* buffer = Con::getReturnBuffer(32);
   std::snprintf(buffer, 32, "%g", value);
   return buffer;
}
} // namespace

void ShapeBase::registerFields()
{
   Parent::registerFields();
   // The variables are bound to the statics themselves, so a script that sets one changes the
   // decay for every shape at once.
   Con::addVariable("SB::DFDec", &sDamageFlashDec);
   Con::addVariable("SB::WODec", &sWhiteoutDec);
   Con::addVariable("pref::environmentMaps", &sUseEnvironmentMaps);
}

ShapeBase::ShapeBase()
{
   mTypeMask |= ShapeBaseObjectType;
}

ShapeBase::~ShapeBase()
{
   dropMountLinks();
   while (CollisionEntry* entry = mCollisionList)
   {
      mCollisionList = entry->next;
      freeCollisionEntry(entry);
   }
   NetStringTable::releaseString(mShapeNameHandle);
   NetStringTable::releaseString(mSkinNameHandle);
}

ShapeBaseData* ShapeBase::getShapeData() const
{
   return dynamic_cast<ShapeBaseData*>(mDataBlock);
}

TSShape* ShapeBase::getShape() const
{
   return mShapeInstance ? mShapeInstance->getShape() : nullptr;
}

// --- life cycle ------------------------------------------------------------------------------

bool ShapeBase::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Sounds and script threads may have been set before the object was registered; they are
   // brought into effect now.
   for (Sound& sound : mSoundThread)
      updateAudioState(sound);
   for (Thread& thread : mScriptThread)
      if (thread.thread)
         updateThread(thread);
   if (isGhost())
   {
      setupReflection();
      updateLightSet();
   }
   return true;
}

void ShapeBase::onRemove()
{
   mConvexList.deleteAll();
   // The unmount scripts below cannot mount anything back on this object.
   mRemoving = true;
   unmount();
   // Takes the head of the list again each time, so removeMountedObject must unlink the rider or
   // the loop would not end.
   while (ShapeBase* rider = mMount.list)
      removeMountedObject(rider);
   Parent::onRemove();
   if (isGhost())
   {
      for (U32 i = 0; i < MaxSoundThreads; ++i)
         stopAudio(i);
      for (U32 i = nextImageSlotInUse(0); i < MaxMountedImages; i = nextImageSlotInUse(i + 1))
         resetImageSlot(i);
   }
   // The set is looked up by name and cast, so a LightSet that no longer exists is simply passed
   // over.
   if (mInLightSet)
      if (auto* lights = dynamic_cast<SimSet*>(Sim::getStandardObject("LightSet")))
         lights->removeObject(this);
   mInLightSet = false;
   delete mReflectionMap;
   mReflectionMap = nullptr;
}

void ShapeBase::onObjectDeleted(SimObject* object)
{
   if (object == mMount.object)
      unmount();
   // Runs for each deleted object this one is told of, after the mount check, so that no image
   // slot keeps a pointer to it.
   forgetDeletedImage(object);
   Parent::onObjectDeleted(object);
}

bool ShapeBase::assignDataBlock(GameBaseData* dataBlock)
{
   auto* data = dynamic_cast<ShapeBaseData*>(dataBlock);
   if (!data)
   {
      // A datablock of the wrong type leaves the object with none, rather than with the one it
      // had.
      Parent::assignDataBlock(nullptr);
      return false;
   }
   if (!Parent::assignDataBlock(dataBlock))
      return false;

   // Taken from the datablock anew, so a value given earlier through setMaxDamage is lost here.
   mMaxDamage = data->maxDamage;
   markDirty(DamageMask);
   // Both point into the old shape instance and must be cleared before it is replaced; they stay
   // null if the new datablock lacks the sequence.
   mDamageThread = mHulkThread = nullptr;

   if (data->shape)
   {
      // The threads die with the old instance; those that had one restart
      // with their state reset.
      bool hadThread[MaxScriptThreads];
      // Which slots were playing has to be noted before the new instance is made, because the
      // pointers that tell it are cleared here.
      for (U32 i = 0; i < MaxScriptThreads; ++i)
      {
         hadThread[i] = mScriptThread[i].thread != nullptr;
         mScriptThread[i].thread = nullptr;
      }
      mShapeInstance = std::make_unique<TSShapeInstance>(data->shape, isGhost());
      // A client instance gets a material list of its own before reSkin is applied to it further
      // down.
      if (isGhost())
         mShapeInstance->cloneMaterialList();
      TSShape* shape = getShape();
      mObjBox = shape->bounds;
      resetWorldBox();
      // A slot with sequence -1 was never set and stays idle. The others are started again on the
      // new instance by sequence number.
      for (U32 i = 0; i < MaxScriptThreads; ++i)
         if (mScriptThread[i].sequence != -1)
            setThreadSequence(i, mScriptThread[i].sequence, hadThread[i]);
      if (data->damageSequence != -1 && (mDamageThread = mShapeInstance->addThread()))
         mShapeInstance->setSequence(mDamageThread, U32(data->damageSequence), 0.0f);
      if (data->hulkSequence != -1 && (mHulkThread = mShapeInstance->addThread()))
         mShapeInstance->setSequence(mHulkThread, U32(data->hulkSequence), 0.0f);
      if (isGhost() && mSkinNameHandle)
         mShapeInstance->reSkin(mSkinNameHandle);
   }
   else
   {
      mShapeInstance.reset();
      for (Thread& thread : mScriptThread)
         thread.thread = nullptr;
   }

   // A new datablock means a fresh object: undamaged, enabled and without energy. These members
   // are set before the two update calls below, which pose the damage and hulk threads from them.
   // No script is called for this reset.
   mEnergy = 0.0f;
   mDamageState = Enabled;
   mDamage = 0.0f;
   mRepairReserve = 0.0f;
   updateMass();
   updateDamageLevel();
   updateDamageState();
   mDrag = data->drag;
   mCameraFov = data->cameraDefaultFov;
   return true;
}

// --- script callbacks ----------------------------------------------------------------------------

// The datablock's script method with the object's id first; host only. The
// script may delete this object.
void ShapeBase::callDataBlockScript(const char* callback, const char* a, const char* b, const char* c,
                                    const char* d)
{
   if (isGhost() || !mDataBlock)
      return;
   const char* args[4] = {a, b, c, d};
   // Two arguments are fixed, the method name and the id. Counting stops at the first null, so a
   // call with only a given passes 3, and anything after a gap would be dropped.
   S32 argc = 2;
   while (argc - 2 < 4 && args[argc - 2])
      ++argc;
   Con::executefObject(mDataBlock, argc, callback, getIdString(), a, b, c, d);
}

// --- damage ---------------------------------------------------------------------------------------

void ShapeBase::setDamageLevel(F32 level)
{
   // An invincible datablock refuses every level, lower ones too, so this path cannot heal such an
   // object either.
   ShapeBaseData* data = getShapeData();
   if (data && data->isInvincible)
      return;
   const F32 old = mDamage;
   // The inner max keeps the bounds in order when mMaxDamage is negative, as std::clamp requires.
   mDamage = std::clamp(level, 0.0f, std::max(0.0f, mMaxDamage));
   if (mDamage == old)
      return;
   updateDamageLevel();
   if (!isGhost())
   {
      markDirty(DamageMask);
      // The script gets the change after clamping, not the new level: 25 applied at 90 of 100
      // reports 10. This stays last because the script may delete the object.
      callDataBlockScript("onDamage", formatFloat(mDamage - old));
   }
}

void ShapeBase::applyDamage(F32 amount)
{
   if (amount > 0.0f)
      setDamageLevel(mDamage + amount);
}

void ShapeBase::applyRepair(F32 amount)
{
   // Only fills the reserve; stepRepair spends it tick by tick. It can't exceed the present
   // damage: with damage 30 and reserve 20, adding 25 leaves 30.
   if (amount > 0.0f)
      mRepairReserve = std::min(mRepairReserve + amount, mDamage);
}

F32 ShapeBase::getDamageValue() const
{
   // A maximum of zero or less gives 0 instead of a division by it.
   return mMaxDamage > 0.0f ? std::clamp(mDamage / mMaxDamage, 0.0f, 1.0f) : 0.0f;
}

void ShapeBase::setMaxDamage(F32 value)
{
   mMaxDamage = value;
   updateDamageLevel();
}

const char* ShapeBase::getDamageStateName() const
{
   return kDamageStateNames[mDamageState];
}

void ShapeBase::setDamageState(DamageState state)
{
   if (state >= NumDamageStates || mDamageState == state)
      return;
   // Scripts run both in the nested call and below, and each may delete this object, so self is
   // tested after either one.
   SimObjectPtr<ShapeBase> self(this);
   // Read before the nested change, so going from Enabled to Destroyed gives both onDisabled and
   // onDestroyed the text "Enabled". The pointer is to a constant table and stays valid if the
   // object is deleted.
   const char* lastState = getDamageStateName();
   const char* script = nullptr;
   if (!isGhost())
   {
      markDirty(DamageMask);
      if (state == Enabled)
         script = "onEnabled";
      else if (state == Disabled)
         script = mDamageState == Enabled ? "onDisabled" : nullptr;
      else
      {
         // Destroyed from Enabled passes through Disabled and its script.
         if (mDamageState == Enabled)
         {
            setDamageState(Disabled);
            if (!self)
               return;
         }
         script = "onDestroyed";
      }
   }
   // Set before the script runs, so the script already sees the new state, and an emptied reserve
   // and energy with it.
   mDamageState = state;
   if (state != Enabled)
   {
      mRepairReserve = 0.0f;
      mEnergy = 0.0f;
   }
   if (script)
   {
      callDataBlockScript(script, lastState);
      if (!self)
         return;
   }
   // Both read the members rather than the state argument, so they show the right pose even if the
   // script changed the state again.
   updateDamageState();
   updateDamageLevel();
}

bool ShapeBase::setDamageState(const char* name)
{
   for (U32 i = 0; i < NumDamageStates; ++i)
      if (name && !strCompareNoCase(name, kDamageStateNames[i]))
      {
         setDamageState(DamageState(i));
         return true;
      }
   return false;
}

void ShapeBase::updateDamageLevel()
{
   ShapeBaseData* data = getShapeData();
   if (!mDamageThread || !data)
      return;
   // Below destroyedLevel the position is the share reached: damage 50 of 200 gives 0.25. At or
   // above it the end pose holds until the object is Destroyed, when the thread goes back to 0 and
   // the hulk thread takes over. With damage never negative, a destroyedLevel of 0 ends up here
   // and isn't divided by.
   if (data->destroyedLevel <= mDamage)
      mShapeInstance->setPos(mDamageThread, mDamageState == Destroyed ? 0.0f : 1.0f);
   else
      mShapeInstance->setPos(mDamageThread, mDamage / data->destroyedLevel);
}

void ShapeBase::updateDamageState()
{
   if (!mHulkThread)
      return;
   const F32 before = mShapeInstance->getPos(mHulkThread);
   const F32 pos = mDamageState == Destroyed ? 1.0f : 0.0f;
   mShapeInstance->setPos(mHulkThread, pos);
   // Nodes are refreshed at once on a client, but only when the hulk really appeared or vanished.
   if (before != pos && isGhost())
      mShapeInstance->animate();
}

F32 ShapeBase::getDamageThreadPos() const
{
   // Thread positions run from 0 to 1, so -1 tells the caller that there is no such thread.
   return mDamageThread ? mShapeInstance->getPos(mDamageThread) : -1.0f;
}

F32 ShapeBase::getVisibilityThreadPos() const
{
   return mHulkThread ? mShapeInstance->getPos(mHulkThread) : -1.0f;
}

void ShapeBase::setDamageDirection(const Point3F& direction)
{
   mDamageDir = direction;
   mDamageDir.normalize();
}

// The explosion (under water the underwater one) and, when the datablock
// has a debris shape, one debris piece for each part of that shape broken
// apart. The blow-up holds the broken instance while it hands out the
// parts, so that a piece refused on the way cannot destroy it early.
void ShapeBase::blowUp()
{
   ++mBlowUps;
   ShapeBaseData* data = getShapeData();
   if (!data)
   {
      // The direction serves one blow-up; it is put back to straight up on this path and at the
      // end.
      mDamageDir.set(0.0f, 0.0f, 1.0f);
      return;
   }
   const Point3F point = mObjBox.getCenter() + getPosition();
   MatrixF transform = getTransform();
   transform.setPosition(point);
   // The cast gives null for an unset or differently typed datablock, and then no explosion is
   // made while debris may still fly.
   auto* explosionData = dynamic_cast<ExplosionData*>(
      pointInWater(point) && data->underwaterExplosion ? data->underwaterExplosion : data->explosion);
   if (explosionData)
   {
      auto* explosion = new Explosion;
      explosion->setDataBlock(explosionData);
      explosion->setTransform(transform);
      explosion->setInitialState(point, mDamageDir, 1.0f);
      // An object that fails to register is owned by nobody, so it has to be deleted here.
      if (!explosion->registerObject())
      {
         Con::errorf("ShapeBase(%s)::explode: couldn't register explosion", data->getName());
         delete explosion;
      }
   }
   if (data->debrisShape)
      throwDebris(data, point, transform);
   mDamageDir.set(0.0f, 0.0f, 1.0f);
}

void ShapeBase::throwDebris(ShapeBaseData* data, const Point3F& point, const MatrixF& transform)
{
   auto* broken = new TSShapeInstance(data->debrisShape, true);
   Vector<TSPartInstance*> parts;
   TSPartInstance::breakShape(broken, 0, parts, nullptr, nullptr, 0);
   // If the datablock names no debris data, a default one is made once and stored in it, so later
   // blow-ups of the same datablock use it again.
   auto* debrisData = dynamic_cast<DebrisData*>(data->debris);
   if (!debrisData)
   {
      // A local datablock (an ordinary id, so that no id the host hands out
      // is taken) that goes with the other datablocks.
      debrisData = registerOrDelete(new DebrisData);
      if (debrisData)
         if (SimGroup* group = Sim::getDataBlockGroup())
            group->addObject(debrisData);
      data->debris = debrisData;
   }
   // This function's own hold on the instance, taken before the first piece can be refused and
   // dropped after the last.
   broken->incDebrisRefCount();
   for (TSPartInstance* part : parts)
   {
      Point3F direction;
      mRandomDirection(direction, mDamageDir, 0.0f, 50.0f, 0.0f, 360.0f);
      auto* debris = new Debris;
      debris->setPart(part);
      debris->setDataBlock(debrisData);
      debris->setTransform(transform);
      debris->init(point, direction);
      if (!debris->registerObject())
      {
         Con::warnf("Could not register debris for class: %s", data->getName());
         delete debris;
      }
   }
   broken->decDebrisRefCount();
   // Nothing else holds the instance if no piece survived, so it is deleted here; otherwise the
   // remaining pieces keep it.
   if (broken->getDebrisRefCount() == 0)
      delete broken;
}

// --- energy ---------------------------------------------------------------------------------------

void ShapeBase::setEnergyLevel(F32 energy)
{
   ShapeBaseData* data = getShapeData();
   // An object that shares its carrier's energy passes the value on, and the carrier may pass it
   // further. Without a carrier the value is dropped.
   if (data && data->inheritEnergyFromMount)
   {
      if (mMount.object)
         mMount.object->setEnergyLevel(energy);
      return;
   }
   // Energy can change only while Enabled, which keeps the zero set by setDamageState. Without a
   // datablock the maximum counts as 0.
   if (mDamageState == Enabled)
      mEnergy = std::clamp(energy, 0.0f, std::max(0.0f, data ? data->maxEnergy : 0.0f));
}

namespace
{
// The object whose energy this one uses: itself, or the first carrier down
// its mount chain that has a datablock of its own energy.
const ShapeBase* energySource(const ShapeBase* object)
{
   // Null comes back when the chain ends without such a carrier; callers then report 0. A carrier
   // without a datablock is skipped, so the result always has one, which getEnergyPercent relies
   // on when it reads maxEnergy unchecked.
   while (object)
   {
      const ShapeBaseData* data = object->getShapeData();
      if (data && !data->inheritEnergyFromMount)
         return object;
      object = object->getObjectMount();
   }
   return nullptr;
}
} // namespace

F32 ShapeBase::getEnergyLevel() const
{
   const ShapeBase* source = energySource(this);
   return source ? source->mEnergy : 0.0f;
}

F32 ShapeBase::getEnergyPercent() const
{
   const ShapeBase* source = energySource(this);
   const F32 maxEnergy = source ? source->getShapeData()->maxEnergy : 0.0f;
   return maxEnergy > 0.0f ? source->mEnergy / maxEnergy : 0.0f;
}

// --- tick and frame ---------------------------------------------------------------------------

void ShapeBase::stepRepair()
{
   ShapeBaseData* data = getShapeData();
   // Two repairs add up in one tick. Damage 10 with mRepairRate 1 drops to 9; a reserve of 20 is
   // then cut to 9, and a datablock repairRate of 2 takes both to 7. The script receives -3. Both
   // rates are amounts per tick, not per second.
   F32 level = std::clamp(mDamage - mRepairRate, 0.0f, std::max(0.0f, mMaxDamage));
   mRepairReserve = std::min(mRepairReserve, level);
   if (mRepairReserve > 0.0f)
   {
      const F32 rate = std::min(mRepairReserve, data ? data->repairRate : 0.0f);
      level -= rate;
      mRepairReserve -= rate;
   }
   // Without a change there is nothing to send and no script to call, so an undamaged object costs
   // no traffic here.
   if (level == mDamage)
      return;
   const F32 change = level - mDamage;
   mDamage = level;
   updateDamageLevel();
   if (!isGhost())
   {
      markDirty(DamageMask);
      callDataBlockScript("onDamage", formatFloat(change));
   }
}

void ShapeBase::simulateTick(const MoveRecord* move)
{
   Parent::simulateTick(move);
   SimObjectPtr<ShapeBase> self(this);
   ShapeBaseData* data = getShapeData();

   // A shape living on its carrier's energy doesn't recharge, or the carrier would gain its
   // rider's rate as well.
   if (mDamageState == Enabled && data && !data->inheritEnergyFromMount)
   {
      const F32 energy = std::clamp(mEnergy + mRechargeRate, 0.0f, std::max(0.0f, data->maxEnergy));
      if (energy != mEnergy)
         setEnergyLevel(energy);
   }
   if (!data || !data->isInvincible)
   {
      stepRepair();
      if (!self)
         return;
   }
   if (!isGhost())
   {
      advanceThreads(TickSec);
      if (!self)
         return;
      updateServerAudio();
      setImageWetState(0, mWaterCoverage > 0.4f);
      if (mFading)
      {
         const F32 before = mFadeElapsedTime;
         mFadeElapsedTime += TickSec;
         // True on just the one tick that crosses the delay: with 0.1 seconds it is the fourth,
         // from 0.096 to 0.128. A delay of 0 never matches, and the mark set by startFade has to
         // do.
         if (mFadeDelay > before && mFadeElapsedTime >= mFadeDelay)
            markDirty(CloakMask);
         if (mFadeElapsedTime > mFadeTime + mFadeDelay)
         {
            mFading = false;
            mFadeVal = mFadeOut ? 0.0f : 1.0f;
         }
      }
   }
   // A script run by one slot's state may fill or empty any slot: the next
   // slot holding an image is looked up after each.
   for (U32 i = nextImageSlotInUse(0); i < MaxMountedImages; i = nextImageSlotInUse(i + 1))
   {
      updateImageState(i, TickSec);
      if (!self)
         return;
   }
   if (!isGhost() && move && data)
      for (U32 i = 0; i < MaxTriggerKeys; ++i)
      {
         // Only a change is reported, so a held trigger calls the script once on press and once on
         // release.
         if (move->trigger[i] == mTrigger[i])
            continue;
         // Stored before the call, so the script sees the new trigger state.
         mTrigger[i] = move->trigger[i];
         char index[8];
         std::snprintf(index, sizeof(index), "%u", i);
         callDataBlockScript("onTrigger", index, mTrigger[i] ? "1" : "0");
         if (!self)
            return;
      }
   // The decay is a fixed step per tick: at 0.007 a full flash of 1 is gone after 143 ticks, about
   // 4.6 seconds.
   if (mDamageFlash > 0.0f)
      mDamageFlash = std::max(0.0f, mDamageFlash - sDamageFlashDec);
   if (mWhiteOut > 0.0f)
      mWhiteOut = std::max(0.0f, mWhiteOut - sWhiteoutDec);
}

void ShapeBase::advanceFrame(F32 seconds)
{
   Parent::advanceFrame(seconds);
   SimObjectPtr<ShapeBase> self(this);
   advanceThreads(seconds);
   if (!self)
      return;
   updateAudioPos();
   if (isGhost())
      for (U32 i = nextImageSlotInUse(0); i < MaxMountedImages; i = nextImageSlotInUse(i + 1))
         updateImageAnimation(i, seconds);
   // The level moves by 2 per second, so a full cloak or uncloak takes half a second, and
   // reversing midway continues from the present level.
   mCloakLevel = std::clamp(mCloakLevel + (mCloaked ? 2.0f : -2.0f) * seconds, 0.0f, 1.0f);
   if (mInvincibleOn)
      updateInvincibleEffect(seconds);
   if (mFading)
   {
      mFadeElapsedTime += seconds;
      // The test for a time of 0 also protects the division below. With mFadeTime 2 and 0.5
      // seconds elapsed, done is 0.25, which gives 0.75 when fading out and 0.25 when fading in.
      if (mFadeElapsedTime > mFadeTime || mFadeTime <= 0.0f)
      {
         mFading = false;
         mFadeVal = mFadeOut ? 0.0f : 1.0f;
      }
      else
      {
         const F32 done = mFadeElapsedTime / mFadeTime;
         mFadeVal = mFadeOut ? 1.0f - done : done;
      }
   }
}

// --- cloak, hide, fade, effects --------------------------------------------------------------

void ShapeBase::setCloakedState(bool cloaked)
{
   if (cloaked == mCloaked)
      return;
   if (!isGhost())
      markDirty(CloakMask);
   mCloaked = cloaked;
   // An object not yet added takes the end level at once, so it doesn't appear and then fade into
   // its cloak.
   if (!isProperlyAdded())
      mCloakLevel = cloaked ? 1.0f : 0.0f;
}

// A hidden object leaves its scene and container; unhidden it returns to
// the container it left (an object that was in none stays out).
void ShapeBase::setHidden(bool hidden)
{
   if (hidden == mHidden)
      return;
   markDirty(CloakMask);
   mHidden = hidden;
   if (hidden && getContainer())
   {
      removeFromScene();
      // Remembers that the scene was left through hiding; once removed, the object could no longer
      // tell that from its container.
      mHiddenFromScene = true;
   }
   else if (!hidden && mHiddenFromScene)
   {
      mHiddenFromScene = false;
      if (isProperlyAdded())
         addToScene();
   }
}

void ShapeBase::startFade(F32 time, F32 delay, bool fadeOut)
{
   markDirty(CloakMask);
   // A fade already under way is dropped: the new one starts from fully visible or fully gone,
   // whatever mFadeVal was. Negative times count as 0.
   mFadeElapsedTime = 0.0f;
   mFading = true;
   mFadeOut = fadeOut;
   mFadeTime = std::max(0.0f, time);
   mFadeDelay = std::max(0.0f, delay);
   mFadeVal = fadeOut ? 1.0f : 0.0f;
}

void ShapeBase::setDamageFlash(F32 amount)
{
   mDamageFlash = std::clamp(amount, 0.0f, 1.0f);
}

void ShapeBase::setWhiteOut(F32 amount)
{
   // Allowed above 1, which keeps the screen at full white for a while before the decay shows.
   mWhiteOut = std::clamp(amount, 0.0f, 1.5f);
}

void ShapeBase::setupInvincibleEffect(F32 time, F32 speed)
{
   // The host only records the values and marks them for sending; the effect itself is started and
   // run on the client.
   if (isGhost())
   {
      mInvincibleCount = mInvincibleTime = time;
      mInvincibleSpeed = mInvincibleDelta = speed;
      mInvincibleEffect = 0.0f;
      mInvincibleOn = true;
      mInvincibleFade = 1.0f;
      return;
   }
   mInvincibleTime = time;
   mInvincibleSpeed = speed;
   markDirty(InvincibleMask);
}

void ShapeBase::updateInvincibleEffect(F32 seconds)
{
   if (mInvincibleCount > 0.0f)
   {
      // The effect swings between 0.05 and a peak of 0.3 times mInvincibleFade plus 0.05. The fade
      // is renewed at each low point from the time left, so the pulses shrink: the peak is 0.35 at
      // first and 0.2 when half the time remains. The sign tests keep a turn from being made
      // twice.
      if (mInvincibleEffect >= 0.3f * mInvincibleFade + 0.05f && mInvincibleDelta > 0.0f)
         mInvincibleDelta = -mInvincibleSpeed;
      else if (mInvincibleEffect <= 0.05f && mInvincibleDelta < 0.0f)
      {
         mInvincibleDelta = mInvincibleSpeed;
         mInvincibleFade = mInvincibleTime > 0.0f ? mInvincibleCount / mInvincibleTime : 0.0f;
      }
      mInvincibleEffect += mInvincibleDelta;
      mInvincibleCount -= seconds;
   }
   if (mInvincibleCount <= 0.0f)
   {
      mInvincibleEffect = 0.0f;
      mInvincibleOn = false;
   }
}

// --- names --------------------------------------------------------------------------------------

namespace
{
// An empty text clears the handle, a tag (0x01 and a number) names a live
// tagged string, any other text becomes a new one.
U32 nameHandleOf(const char* text)
{
   if (!text || !*text)
      return 0;
   // The returned handle carries a reference that the caller must release, which is why an
   // existing tagged string is retained. A tag whose string is gone gives 0.
   if (text[0] == 1)
   {
      const U32 id = NetStringTable::tagToId(text);
      if (!NetStringTable::lookupString(id))
         return 0;
      NetStringTable::retainString(id);
      return id;
   }
   return NetStringTable::addString(text);
}

const char* handleText(U32 handle)
{
   const char* text = handle ? NetStringTable::lookupString(handle) : nullptr;
   return text ? text : "";
}
} // namespace

void ShapeBase::setShapeName(const char* text)
{
   if (isGhost())
      return;
   // The new handle is taken before the old one is released; if both name the same string,
   // releasing first could destroy it. The text may also point into the old string.
   const U32 handle = nameHandleOf(text);
   NetStringTable::releaseString(mShapeNameHandle);
   mShapeNameHandle = handle;
   markDirty(NameMask);
}

void ShapeBase::setSkinName(const char* text)
{
   if (isGhost())
      return;
   const U32 handle = nameHandleOf(text);
   NetStringTable::releaseString(mSkinNameHandle);
   mSkinNameHandle = handle;
   markDirty(SkinMask);
}

const char* ShapeBase::getShapeName() const
{
   return handleText(mShapeNameHandle);
}

const char* ShapeBase::getSkinName() const
{
   return handleText(mSkinNameHandle);
}

// --- control chain -------------------------------------------------------------------------------

void ShapeBase::setControllingObject(ShapeBase* object)
{
   ShapeBase* previous = mControllingObject;
   if (previous && previous != object)
      previous->setControlObject(nullptr);
   // A controlled object stops ticking by itself and is ordered after its controller. Released, it
   // ticks on its own again, and a former controller still mounted on it is put back to ticking
   // after it, so that a rider follows its carrier.
   if (object)
   {
      setTicking(false);
      setTickAfter(object);
   }
   else
   {
      setTicking(true);
      clearTickAfter();
      if (previous && previous->getObjectMount() == this)
         previous->setTickAfter(this);
   }
   mControllingObject = object;
}

bool ShapeBase::isFirstPerson() const
{
   if (!isGhost())
      return true;
   // On a client only the object its own connection controls can be in first person; the host
   // answers true for every object.
   auto* connection = dynamic_cast<GameConnection*>(getControllingConnection());
   return connection && connection->getControlObject() == this && connection->isFirstPerson();
}

// --- camera and eye ---------------------------------------------------------------------------

// The node's transform in the instance's current pose.
bool ShapeBase::getNodeTransform(S32 node, MatrixF* out) const
{
   if (!mShapeInstance || node < 0 || node >= S32(mShapeInstance->mNodeTransforms.size()))
      return false;
   // Brings the node transforms up to the current thread positions before one is read. On the
   // false return out is left untouched.
   mShapeInstance->animate();
   *out = mShapeInstance->mNodeTransforms[U32(node)];
   return true;
}

void ShapeBase::getEyeTransform(MatrixF* out)
{
   ShapeBaseData* data = getShapeData();
   MatrixF eye;
   if (data && getNodeTransform(data->eyeNode, &eye))
      out->mul(getTransform(), eye);
   else
      *out = getTransform();
}

void ShapeBase::getRenderEyeTransform(MatrixF* out)
{
   ShapeBaseData* data = getShapeData();
   MatrixF eye;
   if (data && getNodeTransform(data->eyeNode, &eye))
      out->mul(getRenderTransform(), eye);
   else
      *out = getRenderTransform();
}

void ShapeBase::getCameraParameters(F32* min, F32* max, Point3F* offset, MatrixF* rotation)
{
   static const ShapeBaseData kDefaults;
   ShapeBaseData* data = getShapeData();
   *min = data ? data->cameraMinDist : kDefaults.cameraMinDist;
   *max = data ? data->cameraMaxDist : kDefaults.cameraMaxDist;
   offset->set(0.0f, 0.0f, 0.0f);
   rotation->setIdentity();
}

// Behind the eye by the blend's share of the distance range, looking the
// eye's way, and pulled in front of whatever lies between.
void ShapeBase::getCameraTransform(F32* position, MatrixF* out)
{
   getRenderEyeTransform(out);
   if (*position == 0.0f)
      return;
   F32 min, max;
   Point3F offset;
   MatrixF rotation;
   getCameraParameters(&min, &max, &offset, &rotation);
   const MatrixF eye = *out;
   out->mul(eye, rotation);
   Point3F vector(0.0f, -(max - min) * *position, 0.0f);
   eye.mulVectorInPlace(vector);

   ShapeBaseData* data = getShapeData();
   Point3F start = getRenderPosition();
   MatrixF node;
   // The ray starts at the camera node if there is one. The node position is unscaled and local,
   // so it is scaled first and then moved into the world; otherwise the render position serves.
   if (data && getNodeTransform(data->cameraNode, &node))
   {
      start = node.getPosition();
      start.x *= getScale().x;
      start.y *= getScale().y;
      start.z *= getScale().z;
      getRenderTransform().mulPointInPlace(start);
   }
   Point3F end = start + vector + offset;

   Container* container = isGhost() ? &gClientContainer : &gServerContainer;
   // The shape and its carrier must not block their own camera. Each suspend is matched by a
   // resume below, so no early return may be put between them.
   suspendCollision();
   if (mMount.object)
      mMount.object->suspendCollision();
   RayInfo hit;
   const F32 length = vector.len();
   if (length > 0.0f && container->castRay(start, end, ~(WaterObjectType | GameBaseObjectType), &hit))
   {
      // The dot product is negative for a surface facing the camera path, so the camera stops
      // short of it: a head-on hit at 0.6 gives 0.5, while a grazing one is hardly shortened. A
      // hit nearer than that margin gives 0 or less and puts the camera at the eye.
      const F32 fraction = hit.t + 0.1f * mDot(vector, hit.normal) / length;
      end = fraction <= 0.0f ? eye.getPosition() : start + offset + vector * fraction;
   }
   if (mMount.object)
      mMount.object->resumeCollision();
   resumeCollision();
   // Only the position is replaced; the direction was set from the eye and rotation above.
   out->setPosition(end);
}

F32 ShapeBase::getDefaultCameraFov()
{
   ShapeBaseData* data = getShapeData();
   return data ? data->cameraDefaultFov : 90.0f;
}

void ShapeBase::setCameraFov(F32 fov)
{
   ShapeBaseData* data = getShapeData();
   const F32 low = data ? data->cameraMinFov : 5.0f;
   const F32 high = data ? data->cameraMaxFov : 120.0f;
   // Raising the upper bound keeps std::clamp defined if the limits are crossed; the lower limit
   // then wins.
   mCameraFov = std::clamp(fov, low, std::max(low, high));
}

bool ShapeBase::isValidCameraFov(F32 fov)
{
   ShapeBaseData* data = getShapeData();
   const F32 low = data ? data->cameraMinFov : 5.0f;
   const F32 high = data ? data->cameraMaxFov : 120.0f;
   return fov >= low && fov <= high;
}

bool ShapeBase::useObjectsEyePoint() const
{
   ShapeBaseData* data = getShapeData();
   return data && data->useEyePoint;
}

bool ShapeBase::onlyFirstPerson() const
{
   ShapeBaseData* data = getShapeData();
   return data && data->firstPersonOnly;
}

// --- container ---------------------------------------------------------------------------------

// Physical zones are their own objects: until they exist the reaction is
// the datablock's drag with nothing added.
void ShapeBase::updateContainer()
{
   ShapeBaseData* data = getShapeData();
   // Everything is reset on each call before the zones are applied, so a zone's gravity and force
   // last only while the shape is inside and don't add up over calls.
   mDrag = data ? data->drag : 0.0f;
   mBuoyancy = 0.0f;
   mGravityMod = 1.0f;
   mAppliedForce.set(0.0f, 0.0f, 0.0f);
   mWaterCoverage = 0.0f;
   mLiquidType = 0;
   mLiquidHeight = 0.0f;
   // Physical zones holding the shape scale its gravity and push it.
   applyPhysicalZones(this, &mGravityMod, &mAppliedForce);
   mWaterCoverage = std::clamp(mWaterCoverage, 0.0f, 1.0f);
}

// No water block exists in either scene yet.
bool ShapeBase::pointInWater(const Point3F&) const
{
   return false;
}

// --- collisions -----------------------------------------------------------------------------------

void ShapeBase::onCollision(ShapeBase* object, const Point3F& vector)
{
   char vec[64], length[32];
   std::snprintf(vec, sizeof(vec), "%g %g %g", vector.x, vector.y, vector.z);
   std::snprintf(length, sizeof(length), "%g", vector.len());
   // The id "0" stands for no object, so the script always receives the same number of arguments.
   callDataBlockScript("onCollision", object ? object->getIdString() : "0", vec, length);
}

void ShapeBase::onImpact(const Point3F& vector)
{
   onImpact(nullptr, vector);
}

void ShapeBase::onImpact(SceneObject* object, const Point3F& vector)
{
   char vec[64], speed[32];
   std::snprintf(vec, sizeof(vec), "%g %g %g", vector.x, vector.y, vector.z);
   std::snprintf(speed, sizeof(speed), "%g", vector.len());
   callDataBlockScript("onImpact", object ? object->getIdString() : "0", vec, speed);
}

ShapeBase::CollisionEntry* ShapeBase::takeCollisionEntry()
{
   CollisionEntry* entry = sFreeCollisions;
   if (!entry)
      return new CollisionEntry;
   sFreeCollisions = entry->next;
   entry->next = nullptr;
   return entry;
}

void ShapeBase::freeCollisionEntry(CollisionEntry* entry)
{
   // Cleared so that a pooled entry holds no reference to an object.
   entry->object = nullptr;
   entry->next = sFreeCollisions;
   sFreeCollisions = entry;
}

void ShapeBase::queueCollision(ShapeBase* object, const Point3F& vector)
{
   if (!object)
      return;
   const SimTime now = Sim::getCurrentTime();
   // Points at the link rather than the entry, so an expired entry can be cut out at the head or
   // in the middle in the same way.
   CollisionEntry** link = &mCollisionList;
   while (CollisionEntry* entry = *link)
   {
      // Compared by id because notifyCollision clears the object pointer while the entry stays to
      // mute repeats. An unexpired entry swallows the new contact; an expired one is armed again,
      // so a lasting contact is reported once per timeout.
      if (entry->objectId == object->getId())
      {
         if (entry->expireTime < now)
         {
            entry->expireTime = now + CollisionTimeout;
            entry->object = object;
            entry->vector = vector;
         }
         return;
      }
      if (entry->expireTime < now)
      {
         *link = entry->next;
         freeCollisionEntry(entry);
         continue;
      }
      link = &entry->next;
   }
   CollisionEntry* entry = takeCollisionEntry();
   entry->object = object;
   entry->objectId = object->getId();
   entry->expireTime = now + CollisionTimeout;
   entry->vector = vector;
   entry->next = mCollisionList;
   mCollisionList = entry;
}

// Entries queued this millisecond raise both objects' collision calls; a
// call that deletes either object ends the walk.
void ShapeBase::notifyCollision()
{
   SimObjectPtr<ShapeBase> self(this);
   // Fresh entries are known by an expiry of exactly now plus the timeout, so this must run at the
   // same simulation time as queueCollision; later the entries no longer match and only mute
   // repeats.
   const SimTime due = Sim::getCurrentTime() + CollisionTimeout;
   // The scripts may change the list: each pass starts again from its head
   // (handled entries have no object left).
   for (;;)
   {
      CollisionEntry* entry = mCollisionList;
      while (entry && (entry->expireTime != due || !entry->object))
         entry = entry->next;
      if (!entry)
         return;
      // Object and vector are copied and the entry is marked as handled before any script runs,
      // since a script may queue collisions and so change or recycle the entry.
      SimObjectPtr<ShapeBase> other = entry->object;
      const Point3F vector = entry->vector;
      entry->object = nullptr;
      onCollision(other, vector);
      if (!self || !other)
         return;
      // The other object gets the same vector, not a reversed one.
      other->onCollision(this, vector);
      if (!self || !other)
         return;
   }
}
