// RTSUnit: datablock, lifecycle, the action thread, frames and the script
// methods. The network form is in rtsUnitNet.cpp, the mounted images in
// rtsUnitImages.cpp, the rings in unitRing.cpp.
#include "stormgild/unit/body/rtsUnit.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "core/color.h"
#include "game/projectile/projectile.h"
#include "platform/platformString.h"
#include "shapes/tsShapeInstance.h"
#include "stormgild/gameserver/thaumarchsConnection.h"
#include "stormgild/unit/body/unitImage.h"
#include "stormgild/unit/body/unitRing.h"
#include "stormgild/utility/unitCustomizeData.h"

#include <cstring>
#include <strings.h>

IMPLEMENT_CO_DATABLOCK_V1(RTSUnitData);
IMPLEMENT_CO_NETOBJECT_V1(RTSUnit);

namespace
{
// Tied to the 256 byte buffer in unpackData: 255 characters and the terminator. Raising it here
// alone would let a long name overrun that buffer.
constexpr U32 kClassNameLength = 255;
} // namespace

// --- datablock ----------------------------------------------------------------------------------

void RTSUnitData::registerFields()
{
   Parent::registerFields();
   addGroup("RTSUnit");
   addField("doWaterInteraction", TypeBool, Offset(doWaterInteraction, RTSUnitData));
   addField("doShadow", TypeBool, Offset(doShadow, RTSUnitData));
   addField("doLookAnimation", TypeBool, Offset(doLookAnimation, RTSUnitData));
   endGroup("RTSUnit");
}

void RTSUnitData::packData(BitStream* stream)
{
   // The stream carries no field marks, so unpackData must read exactly these fields in this
   // order; a field added on one side only shifts everything read after it.
   Parent::packData(stream);
   stream->writeFlag(doWaterInteraction);
   stream->writeFlag(doShadow);
   stream->writeFlag(doLookAnimation);
   stream->writeString(className ? className : "", kClassNameLength);
}

void RTSUnitData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   doWaterInteraction = stream->readFlag();
   doShadow = stream->readFlag();
   doLookAnimation = stream->readFlag();
   char text[256];
   stream->readString(text);
   // The text sits in a local buffer, so className must point at the string table's copy, which
   // outlives this call.
   className = StringTable::insert(text);
}

// --- lifecycle ----------------------------------------------------------------------------------

RTSUnit::RTSUnit()
{
   mTypeMask |= RTSUnitObjectType;
   mNetFlags |= ScopeAlways | Ghostable;
   mAppliedFading = mFading;
   // Every slot gets a record for the unit's whole life. Later code dereferences mImages[slot]
   // without a null test, and operator[] on a missing slot would insert a null pointer.
   for (S32 slot = 0; slot < S32(MaxUnitImages); ++slot)
      mImages.emplace(slot, std::make_shared<Thaumarchs::UnitImage>());
}

RTSUnit::~RTSUnit()
{
   // Repeats the release done in onRemove, so a unit that never went through it lets go of its
   // images and rings too. After a normal removal this is the second pass, so unmounting, reset
   // and deleteRings must accept slots and rings already emptied.
   for (S32 slot = 0; slot < S32(MaxUnitImages); ++slot)
   {
      RTSUnit::unmountUnitImage(slot);
      mImages[slot]->reset();
   }
   deleteRings();
}

bool RTSUnit::onAdd()
{
   return Parent::onAdd();
}

void RTSUnit::onRemove()
{
   Parent::onRemove();
   for (S32 slot = 0; slot < S32(MaxUnitImages); ++slot)
   {
      // A virtual call, so a derived class's override still takes part here; by the time the
      // destructor runs, that part of the object is gone.
      unmountUnitImage(slot);
      mImages[slot]->reset();
   }
   deleteRings();
}

bool RTSUnit::prepareRender(SceneState* state, U32 stateKey, U32 startZone, bool modifyBaseState)
{
   // Names ShapeBase rather than Parent, which passes over any handling Player has for this step.
   return ShapeBase::prepareRender(state, stateKey, startZone, modifyBaseState);
}

// --- state ----------------------------------------------------------------------------------------

F32 RTSUnit::getAnimationTimeScale(const char* actionName) const
{
   if (actionName && std::strlen(actionName) >= 4 && strncasecmp(actionName, "Move", 4) == 0)
      return mMoveAnimTimeScale;
   return 1.0f;
}

void RTSUnit::getMapColor(ColorF* out) const
{
   out->set(0.0f, 0.0f, 0.0f, 1.0f);
}

void RTSUnit::getStatusColor(ColorF* out, const RTSUnit& unit, S32 viewerTeam)
{
   // The team is tested first, so a damaged unit of another team shows red, not the orange kept
   // for damaged units of the viewer's own team.
   if (unit.getTeam() != viewerTeam)
      out->set(0.92f, 0.25f, 0.25f, 1.0f);
   else if (unit.getDamageLevel() > 0.0f)
      out->set(1.0f, 0.6313f, 0.0f, 1.0f);
   else
      out->set(0.29f, 0.74f, 0.17f, 1.0f);
}

ProjectileData* RTSUnit::getProjectileData() const
{
   // The cast checks nothing, so only a ProjectileData may ever be stored in this pointer. A
   // datablock deleted meanwhile reads as null.
   return static_cast<ProjectileData*>(mProjectileData.getObject());
}

void RTSUnit::setProjectileData(ProjectileData* data)
{
   mProjectileData = data;
   markDirty(ProjectileDataMask);
}

ThaumarchsConnection* RTSUnit::getUnitConnection() const
{
   return static_cast<ThaumarchsConnection*>(mConnection.getObject());
}

void RTSUnit::setUnitConnection(ThaumarchsConnection* connection)
{
   // Nothing is marked dirty: a change of connection alone sends no ghost update.
   mConnection = connection;
}

void RTSUnit::setSharedUnitInfo(const std::shared_ptr<Thaumarchs::UnitCustomizeData>& customization)
{
   mCustomization = customization;
}

bool RTSUnit::isFemale() const
{
   return mCustomization && mCustomization->getBaseValue() == 1;
}

// --- frames ----------------------------------------------------------------------------------------

void RTSUnit::advanceActionThread()
{
   if (!mPlayerData)
      return;
   TSShapeInstance* instance = mShapeInstance.get();
   if (mActionAnim.action != PlayerData::NullAction && mActionAnim.thread && instance)
   {
      const F32 position = instance->getPos(mActionAnim.thread);
      // A thread playing forward ends at position 1, one playing backward at 0. The compare is
      // exact, so 0.999 is not yet the end.
      mActionAnim.atEnd = mActionAnim.forward ? position == 1.0f : position == 0.0f;
   }

   bool done = mActionAnim.action == PlayerData::NullAction;
   // The countdown stands still while an action that waits for its end is still playing, and for
   // as long as holdAtEnd is set. Otherwise, with minimumTicks 3 and no seat settling, three calls
   // take it to 2, 1 and 0, and the third finishes the action.
   if (!done && !(mActionAnim.waitForEnd && !mActionAnim.atEnd) && !mActionAnim.holdAtEnd)
   {
      if (mSeatSettleTicks == 0)
         --mActionAnim.minimumTicks;
      done = mActionAnim.minimumTicks <= 0;
   }
   if (done)
   {
      if (!isGhost() && mActionAnim.action >= 1)
      {
         // The script may delete the unit or its datablock. The safe pointer shows the first, and
         // nothing of the unit may be touched after it.
         SimObjectPtr<RTSUnit> self(this);
         callDataBlockScript("animationDone");
         if (!self || !mPlayerData)
            return;
      }
      chooseIdleAction();
   }

   // Read only now, because chooseIdleAction may have changed the action. The shape instance is
   // fetched again below for the same reason: the pointer taken at the top may be stale after the
   // script.
   const S32 action = mActionAnim.action;
   if (action != PlayerData::RootAction && action != PlayerData::NullAction && action < mPlayerData->actionCount &&
       mActionAnim.thread && (instance = mShapeInstance.get()))
   {
      const F32 scale = getAnimationTimeScale(mPlayerData->actionList[action].name);
      // The sign gives the direction: a "Move" action at scale 1.5 played backward runs at -1.5.
      instance->setTimeScale(mActionAnim.thread, mActionAnim.forward ? scale : -scale);
   }
}

void RTSUnit::advanceFrame(F32 dt)
{
   // Each of the next three steps may end in the unit's deletion, as advanceActionThread can
   // through its script call, so self is tested after each before going on.
   SimObjectPtr<RTSUnit> self(this);
   updateMountedEffects(dt);
   if (!self)
      return;
   ShapeBase::advanceFrame(dt);
   if (!self)
      return;
   advanceActionThread();
   if (!self)
      return;
   // Tested here as well because the datablock can go while the unit stays.
   if (mPlayerData)
      advanceAnimThreads(dt);
   mLastPos = getPosition();

   for (S32 slot = 0; slot < S32(MaxUnitImages); ++slot)
   {
      Thaumarchs::UnitImage& image = *mImages[slot];
      // Zero or less means the image is not timed: this loop leaves it mounted until something
      // else unmounts it.
      if (image.remainingTime <= 0)
         continue;
      const F32 left = F32(image.remainingTime) - dt;
      image.remainingTime = left > 0.0f ? S32(left) : 0;
      if (image.remainingTime <= 0)
      {
         unmountUnitImage(slot);
         image.reset();
      }
   }
}

// --- script methods -----------------------------------------------------------------------------------

ConsoleMethod(RTSUnit, isUnit, bool, 2, 2, "")
{
   return true;
}

ConsoleMethod(RTSUnit, getTeam, S32, 2, 2, "")
{
   return object->getTeam();
}

ConsoleMethod(RTSUnit, setTeam, void, 3, 3, "")
{
   object->setTeam(strToInt(argv[2]));
}

ConsoleMethod(RTSUnit, flash, void, 2, 2, "")
{
}

ConsoleMethod(RTSUnit, setControllingConnection, void, 3, 3, "")
{
   // An argument that names no ThaumarchsConnection leaves the present one in place, so this
   // cannot be used to clear it.
   if (auto* connection = dynamic_cast<ThaumarchsConnection*>(Sim::findObject(argv[2])))
      object->setUnitConnection(connection);
}

ConsoleMethod(RTSUnit, getProjectileDatablock, S32, 2, 2, "")
{
   ProjectileData* data = object->getProjectileData();
   return data ? S32(data->getId()) : -1;
}

ConsoleMethod(RTSUnit, setProjectileDatablock, void, 3, 3, "")
{
   auto* data = dynamic_cast<ProjectileData*>(Sim::findObject(argv[2]));
   if (!data)
   {
      Con::errorf("RTSUnit::setProjectileDatablock - failed to find ProjectileData '%s'", argv[2]);
      return;
   }
   object->setProjectileData(data);
}

ConsoleMethod(RTSUnit, stop, void, 2, 2, "")
{
   object->setVelocity(Point3F(0.0f, 0.0f, 0.0f));
   // Only the host has clients to tell, so a ghost just zeroes its own velocity.
   if (!object->isGhost())
      object->markDirty(Player::MoveMask | Player::ImpactMask);
}

ConsoleMethod(RTSUnit, mountUnitImage, bool, 4, 6, "")
{
   // The descriptions live in the unit-resource registry; a simulation
   // object of the name would not be one.
   UnitImageData* data = UnitResources::getInstance().findImage(argv[2]);
   if (!data)
      return false;
   // Kept in 64 bits until the range test has passed: 4294967296 cut to 32 bits would become slot
   // 0. Text that is no number also reads as 0 and means the first slot.
   const S64 slot = std::strtoll(argv[3], nullptr, 10);
   // argc counts the method name and the object, so 4 means only image and slot were given; node
   // is then -1 and the flag true.
   const S32 node = argc > 4 ? strToInt(argv[4]) : -1;
   const bool flag = argc > 5 ? strToBool(argv[5]) : true;
   if (slot < 0 || slot >= S64(RTSUnit::MaxUnitImages))
      return false;
   return object->mountUnitImage(data, S32(slot), node, flag);
}

ConsoleMethod(RTSUnit, unmountUnitImage, bool, 3, 3, "")
{
   // Range tested before narrowing, as in mountUnitImage: "31" is the last slot and "32" answers
   // false.
   const S64 slot = std::strtoll(argv[2], nullptr, 10);
   if (slot < 0 || slot >= S64(RTSUnit::MaxUnitImages))
      return false;
   return object->unmountUnitImage(S32(slot));
}
