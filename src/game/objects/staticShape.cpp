// StaticShape, StaticShapeData and ScopeAlwaysShape.
#include "game/objects/staticShape.h"

#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "game/connection/moveRecord.h"

// Adds placement, powered state and datablock type bits to the behaviour of ShapeBase.
// assignDataBlock must have stored a StaticShapeData before onAdd, which takes the type bits from
// it and enters the scene. A mounted shape copies its mount's node each tick without marking
// itself dirty, and PositionMask is raised when it is placed directly or unmounted. Since scripts
// run inside several of these steps and may delete the shape, the code checks a SimObjectPtr to
// itself before going on.
IMPLEMENT_CO_DATABLOCK_V1(StaticShapeData);
IMPLEMENT_CO_NETOBJECT_V1(StaticShape);
IMPLEMENT_CO_NETOBJECT_V1(ScopeAlwaysShape);

namespace
{
// Type bit 28: always-scoped and static mesh shapes (it has no script name).
constexpr U32 kAlwaysScopedBit = 0x10000000;
// The datablock's dynamic type reaches the type mask through these bits.
constexpr U32 kDynamicTypeBits = 0xFFFFFF;
} // namespace

// --- StaticShapeData -------------------------------------------------------------------------

void StaticShapeData::registerFields()
{
   Parent::registerFields();
   addField("noIndividualDamage", TypeBool, Offset(noIndividualDamage, StaticShapeData));
   addField("dynamicType", TypeS32, Offset(dynamicType, StaticShapeData));
}

void StaticShapeData::packData(BitStream* stream)
{
   Parent::packData(stream);
   stream->writeFlag(noIndividualDamage);
   // Sent with all 32 bits; the limit to the low 24 is applied where the shape uses the value, in
   // onAdd.
   stream->write(dynamicType);
}

void StaticShapeData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   noIndividualDamage = stream->readFlag();
   stream->read(&dynamicType);
}

// --- StaticShape -----------------------------------------------------------------------------

void StaticShape::registerFields()
{
   Parent::registerFields();
   addLightingFields();
}

StaticShape::StaticShape()
{
   mTypeMask |= StaticObjectType | StaticShapeObjectType;
   mLightingOverride = false;
}

bool StaticShape::onAdd()
{
   if (!Parent::onAdd() || !mStaticData)
      return false;
   // The mask keeps a datablock from setting the high type bits: 0x10000001 adds only bit 0, and
   // kAlwaysScopedBit stays out of reach. Both server and ghost do this, each from its own copy of
   // the datablock.
   mTypeMask |= U32(mStaticData->dynamicType) & kDynamicTypeBits;
   addToScene();
   // Comes last, so no member is touched after the script has run.
   if (!isGhost())
      notifyAdd(); // the script may delete this object
   return true;
}

void StaticShape::onRemove()
{
   // The removal script runs while the shape is still in the scene and registered.
   if (!isGhost())
      notifyRemove();
   removeFromScene();
   Parent::onRemove();
}

void StaticShape::afterFieldEdit()
{
   Parent::afterFieldEdit();
   if (!isGhost())
      markDirty(0xFFFFFFFF);
}

bool StaticShape::assignDataBlock(GameBaseData* dataBlock)
{
   // A datablock of another class is refused before the parent sees it, and mStaticData keeps its
   // former value. It is set ahead of notifyNewDataBlock, so whatever that call triggers already
   // finds the new data.
   auto* data = dynamic_cast<StaticShapeData*>(dataBlock);
   if (!data || !Parent::assignDataBlock(dataBlock))
      return false;
   mStaticData = data;
   return notifyNewDataBlock();
}

void StaticShape::setTransform(const MatrixF& transform)
{
   Parent::setTransform(transform);
   markDirty(PositionMask);
}

// The unmount script may delete this shape.
void StaticShape::onUnmount(ShapeBase* object, S32 node)
{
   SimObjectPtr<StaticShape> self(this);
   Parent::onUnmount(object, node);
   // Following the mount did not mark the position, so the place where the shape was let go has to
   // be sent now.
   if (self)
      markDirty(PositionMask);
}

// The shape's tick, its image scripts and its trigger scripts may delete it:
// the tick stops as soon as it is gone.
void StaticShape::simulateTick(const MoveRecord* move)
{
   SimObjectPtr<StaticShape> self(this);
   Parent::simulateTick(move);
   if (!self)
      return;
   // Without a move, or when the damage state is not Enabled, the image triggers keep their last
   // state.
   if (move && getDamageState() == Enabled)
      for (U32 slot = 0; slot < 2; ++slot)
      {
         setImageTriggerState(slot, move->trigger[slot]);
         // Changing an image's trigger can run a script, so the check is repeated after each slot,
         // before the second slot or the mount is touched.
         if (!self)
            return;
      }
   if (ShapeBase* mount = getObjectMount())
   {
      MatrixF transform;
      mount->getMountTransform(U32(getMountNode()), &transform);
      // Calls SceneObject's version directly: the override would raise PositionMask on every tick
      // of a mounted shape, although clients work out the same placement from the mount.
      SceneObject::setTransform(transform);
      setRenderTransform(transform);
   }
}

// Between ticks only the render transform follows the mount's render node; the simulation
// transform stays where the last tick put it. The fraction is not needed, as the pose is taken
// whole from the mount.
void StaticShape::blendTick(F32)
{
   if (ShapeBase* mount = getObjectMount())
   {
      MatrixF transform;
      mount->getRenderMountTransform(U32(getMountNode()), &transform);
      setRenderTransform(transform);
   }
}

void StaticShape::setPowered(bool powered)
{
   if (!isGhost())
      mPowered = powered;
}

bool StaticShape::isPowered() const
{
   // A ghost does store the received flag in mPowered, but this answers false there whatever was
   // sent.
   return !isGhost() && mPowered;
}

U32 StaticShape::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 remaining = Parent::packUpdate(connection, mask, stream);
   if (stream->writeFlag(mask & PositionMask))
   {
      stream->writeMatrixF(mObjToWorld);
      stream->write(mObjScale.x);
      stream->write(mObjScale.y);
      stream->write(mObjScale.z);
   }
   // Written in every update without a mask bit, so the reader must consume it every time too.
   stream->writeFlag(mPowered);
   if (stream->writeFlag(mask & LightingMask))
      packLightingOptions(connection, stream);
   return remaining;
}

void StaticShape::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   if (stream->readFlag())
   {
      MatrixF transform;
      Point3F scale;
      stream->readMatrixF(&transform);
      stream->read(&scale.x);
      stream->read(&scale.y);
      stream->read(&scale.z);
      // Leaves before any use of the values, so a short read cannot move the shape.
      if (stream->hasError())
         return;
      // A placement that is not finite would give the shape a box every
      // query overlaps: it is refused, and the rest of the update read.
      if (transform.isFinite() && scale.isFinite())
      {
         // Bypasses the override, which would mark the ghost dirty for a placement that came from
         // the server.
         SceneObject::setTransform(transform);
         setRenderTransform(transform);
         setScale(scale);
      }
      else
         Con::errorf("StaticShape::unpackUpdate: refused a transform or scale that is not finite");
   }
   mPowered = stream->readFlag();
   if (stream->readFlag())
      unpackLightingOptions(stream);
}

ConsoleMethod(StaticShape, setPoweredState, void, 3, 3, "")
{
   object->setPowered(strToBool(argv[2]));
}

ConsoleMethod(StaticShape, getPoweredState, bool, 2, 2, "")
{
   return object->isPowered();
}

// --- ScopeAlwaysShape ------------------------------------------------------------------------

void ScopeAlwaysShape::registerFields()
{
   Parent::registerFields();
}

ScopeAlwaysShape::ScopeAlwaysShape()
{
   // Runs after StaticShape's constructor and adds to its flags and type bits, so these shapes are
   // still found by queries for static shapes.
   mNetFlags |= Ghostable | ScopeAlways;
   mTypeMask |= kAlwaysScopedBit;
}
