// Thaumarchs::Squad: the unit set, the commander, the flags its units read,
// images and rings on every unit, and the small update that gives a client
// the unit set and hold position.
#include "stormgild/unit/squad.h"

#include "console/console.h"
#include "core/bitStream.h"
#include "sim/netConnection.h"
#include "stormgild/gameserver/thaumarchsConnection.h"
#include "stormgild/unit/unit.h"

#include <algorithm>


namespace Thaumarchs
{
IMPLEMENT_CO_NETOBJECT_V1(Squad);

namespace
{
// Both packUpdate and unpackUpdate use this width, so the two ends must change together. Four bits
// hold 0 to 15, which is exactly MaxUnits.
constexpr U32 kCountBits = 4;
} // namespace

Squad::Squad()
{
   mTypeMask |= SquadObjectType;
   mNetFlags |= Ghostable | ScopeAlways;
}

bool Squad::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // resetWorldBox derives the world box from mObjBox, so the object box has to be set first, and
   // both must be ready before the squad enters the scene.
   mObjBox = Box3F(-mObjScale, mObjScale);
   resetWorldBox();
   setRenderTransform(getTransform());
   addToScene();
   return true;
}

void Squad::onRemove()
{
   removeFromScene();
   Parent::onRemove();
}

// --- units ---------------------------------------------------------------------------------------

void Squad::addUnit(Unit* unit)
{
   if (!unit || holdsUnit(unit))
      return;
   // Entries of deleted units have emptied themselves and are swept out here. remove_if keeps the
   // order of the rest, so the first unit stays the default commander.
   mUnits.erase(std::remove_if(mUnits.begin(), mUnits.end(), [](const SimObjectPtr<Unit>& u) { return !u; }),
                mUnits.end());
   mUnits.emplace_back(unit);
   // The latest unit with a connection decides the owner; a unit without one leaves the earlier
   // owner in place.
   if (ThaumarchsConnection* connection = unit->getUnitConnection())
      mOwningConnection = connection;
   if (!isGhost())
      markDirty(UnitsMask);
}

void Squad::removeUnit(Unit* unit)
{
   mUnits.erase(std::remove_if(mUnits.begin(), mUnits.end(),
                               [&](const SimObjectPtr<Unit>& u) { return !u || u == unit; }),
                mUnits.end());
   if (!isGhost())
      markDirty(UnitsMask);
}

std::vector<Unit*> Squad::getUnits() const
{
   // Callers get a copy, so they may loop over it while mUnits changes. The pointers in it are
   // plain ones and last only as long as the units do.
   std::vector<Unit*> out;
   for (const SimObjectPtr<Unit>& unit : mUnits)
      if (unit)
         out.push_back(unit);
   return out;
}

bool Squad::holdsUnit(const Unit* unit) const
{
   // Null is refused first, because an emptied entry would otherwise compare equal to it.
   return unit && std::any_of(mUnits.begin(), mUnits.end(), [&](const SimObjectPtr<Unit>& u) { return u == unit; });
}

Unit* Squad::getCommander() const
{
   // A commander that was set wins even when it is not in mUnits. When that unit is deleted the
   // pointer empties and the first live unit takes over.
   if (mCommander)
      return mCommander;
   const std::vector<Unit*> units = getUnits();
   return units.empty() ? nullptr : units.front();
}

bool Squad::hasLivingUnit() const
{
   const std::vector<Unit*> units = getUnits();
   return std::any_of(units.begin(), units.end(), [](Unit* u) { return !u->isDead(); });
}

Point3F Squad::calcCenter() const
{
   // Dead units still in the set count too. Units at (0,0,0) and (4,2,0) sum to (4,2,0) and give
   // (2,1,0); the early return keeps the division from meeting zero.
   const std::vector<Unit*> units = getUnits();
   if (units.empty())
      return getPosition();
   Point3F sum(0.0f, 0.0f, 0.0f);
   for (Unit* unit : units)
      sum += unit->getPosition();
   return sum / F32(units.size());
}

void Squad::setHoldPosition(bool hold)
{
   mHoldPosition = hold;
   // Hold position has no mask bit of its own. packUpdate writes it in every update, so borrowing
   // UnitsMask is enough to get one sent, and the unit set travels along.
   if (!isGhost())
      markDirty(UnitsMask);
}

ThaumarchsConnection* Squad::getOwningConnection() const
{
   // The cast relies on addUnit storing nothing but a ThaumarchsConnection. The result is null
   // before any unit brought one and after the connection is deleted.
   return static_cast<ThaumarchsConnection*>(mOwningConnection.getObject());
}

// --- images and rings ----------------------------------------------------------------------------------

void Squad::mountImageOnUnits(S32 slot, UnitImageData* data)
{
   for (Unit* unit : getUnits())
      unit->mountUnitImage(data, slot, -1, true);
}

void Squad::unmountImageFromUnits(S32 slot)
{
   for (Unit* unit : getUnits())
      unit->unmountUnitImage(slot);
}

void Squad::mountRingOnUnits(const std::string& name)
{
   const UnitRingEntry* entry = UnitResources::getInstance().findEntry(name);
   if (!entry)
      return;
   for (Unit* unit : getUnits())
      unit->addRing(entry, name);
}

void Squad::unmountRingFromUnits(const std::string& name)
{
   for (Unit* unit : getUnits())
      unit->removeRing(name);
}

// --- network ---------------------------------------------------------------------------------------------

U32 Squad::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   // The parent's unsent bits are the starting value, so they are retried together with any added
   // below.
   U32 remaining = Parent::packUpdate(connection, mask, stream);
   if (stream->writeFlag(mask & (UnitsMask | InitialUpdateMask)))
   {
      std::vector<Unit*> units = getUnits();
      // Without the cut, 16 units would lose their top bit in the four-bit count and read as 0,
      // and the client would take the indices that follow for other data.
      if (units.size() > MaxUnits)
         units.resize(MaxUnits);
      stream->writeInt(S32(units.size()), kCountBits);
      for (Unit* unit : units)
      {
         // An unknown unit still writes a placeholder, because the reader expects one index for
         // each unit counted.
         const S32 index = connection->getGhostIndex(unit);
         stream->writeInt(index < 0 ? -1 : index, Unit::GhostIndexBits);
         // A unit the client does not know yet: the set goes again later.
         if (index < 0)
            remaining |= UnitsMask;
      }
   }
   stream->writeFlag(mHoldPosition);
   return remaining;
}

void Squad::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   if (NetConnection::getPacketError()[0])
      return;
   if (stream->readFlag())
   {
      // The received set replaces the old one, so units that left the squad on the host disappear
      // here too.
      mUnits.clear();
      const U32 count = U32(stream->readInt(kCountBits));
      for (U32 i = 0; i < count; ++i)
      {
         const S32 index = stream->readInt(Unit::GhostIndexBits);
         // An index that resolves to no unit is skipped after its bits are read, so the stream
         // stays in step.
         if (auto* unit = dynamic_cast<Unit*>(connection->resolveGhost(index)))
         {
            if (!holdsUnit(unit))
               mUnits.emplace_back(unit);
            if (unit->getSquad() != this)
               unit->setSquad(this);
         }
      }
   }
   mHoldPosition = stream->readFlag();
}

// --- script --------------------------------------------------------------------------------------------------

ConsoleMethod(Squad, add, void, 3, 0, "")
{
   // Arguments 0 and 1 are the method name and the squad, so the units start at 2. The maximum of
   // 0 in the declaration means no upper limit.
   for (S32 i = 2; i < argc; ++i)
   {
      auto* unit = dynamic_cast<Unit*>(Sim::findObject(argv[i]));
      if (!unit)
         Con::printf("Set::add: Object \"%s\" doesn't exist", argv[i]);
      else
         object->addUnit(unit);
   }
}

ConsoleMethod(Squad, getCommander, S32, 2, 2, "")
{
   Unit* commander = object->getCommander();
   return commander ? S32(commander->getId()) : -1;
}

ConsoleMethod(Squad, getUnitCount, S32, 2, 2, "")
{
   return S32(object->getUnitCount());
}
} // namespace Thaumarchs
