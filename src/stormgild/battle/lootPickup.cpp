// Loot pickups and hospitals (lootPickup.h): the pickup's search for a
// taker, its network form and creation; the hospital's add and tick.
#include "stormgild/battle/lootPickup.h"

#include "console/console.h"
#include "core/bitStream.h"
#include "stormgild/battle/battleInternal.h"
#include "stormgild/unit/soldier/battleRoster.h"
#include "stormgild/unit/soldier/unit.h"
#include "stormgild/unit/soldier/unitQueries.h"
#include "stormgild/unit/squad/squad.h"

#include <cstdio>

namespace Thaumarchs
{
IMPLEMENT_CO_DATABLOCK_V1(LootPickupData);
IMPLEMENT_CO_NETOBJECT_V1(LootPickup);
IMPLEMENT_CO_NETOBJECT_V1(Hospital);

// --- LootPickup ----------------------------------------------------------------------------------

LootPickup::LootPickup()
{
   // Never captured: every capture duration is 0, and no squad is taken.
   mCapturable = false;
}

bool LootPickup::assignDataBlock(GameBaseData* dataBlock)
{
   if (!Parent::assignDataBlock(dataBlock))
      return false;
   mObjBox = Box3F(Point3F(-4.0f, -4.0f, 0.0f), Point3F(4.0f, 4.0f, 4.0f));
   resetWorldBox();
   return true;
}

bool LootPickup::onAdd()
{
   // The strategic location's add runs the script callback "init".
   if (!Parent::onAdd())
      return false;
   if (!isGhost())
      Con::evaluatef("MissionCleanup.add(%d);", S32(getId()));
   return true;
}

bool LootPickup::tryCapture(ThaumarchsConnection*, Squad*)
{
   return false;
}

void LootPickup::getMapColor(ColorF* out) const
{
   out->set(1.0f, 0.0f, 1.0f, 1.0f);
}

bool LootPickup::prepareRender(SceneState* state, U32 stateKey, U32 startZone, bool modifyBaseState)
{
   return !mTaken && Parent::prepareRender(state, stateKey, startZone, modifyBaseState);
}

Unit* LootPickup::findPicker() const
{
   UnitRangeQuery query(getPosition(), PickupRadius);
   for (Unit* unit : BattleRoster::get(false).getUnits())
      query.test(unit);
   while (SceneObject* found = query.next())
   {
      auto* unit = dynamic_cast<Unit*>(found);
      Squad* squad = unit ? unit->getSquad() : nullptr;
      if (unit && !(squad && squad->isMob()))
         return unit;
   }
   return nullptr;
}

void LootPickup::simulateTick(const MoveRecord* move)
{
   // The shape's tick only: a pickup has no capture to step.
   SimObjectPtr<LootPickup> self(this);
   ShapeBase::simulateTick(move);
   if (!self || isGhost() || mTaken)
      return;
   if (mTicks++ != SearchTicks - 1)
      return;
   mTicks = 0;
   Unit* unit = findPicker();
   if (!unit)
      return;
   Squad* squad = unit->getSquad();
   mTaken = true;
   mTakerSquadId = squad ? squad->getSquadId() : 0;
   markDirty(TakenMask);
}

U32 LootPickup::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 remaining = Parent::packUpdate(connection, mask, stream);
   if (stream->writeFlag(mask & TakenMask))
      stream->writeFlag(mTaken);
   return remaining;
}

void LootPickup::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   if (stream->readFlag())
      mTaken = stream->readFlag();
}

LootPickup* LootPickup::create(RTSUnitData* data, const Point3F& position, const Point3F& scale)
{
   auto* pickup = new LootPickup;
   pickup->place(position, Point3F(0.0f, 0.0f, 0.0f));
   pickup->setScale(scale);
   if (!data || !pickup->setDataBlock(data))
   {
      Con::errorf("Error, could not set datablock for LootPickup");
      delete pickup;
      return nullptr;
   }
   if (!pickup->registerObject("Loot"))
   {
      Con::errorf("Error, could not register LootPickup object");
      delete pickup;
      return nullptr;
   }
   return pickup;
}

// A "%f %f %f" argument; false when it does not hold three numbers.
static bool readLootPoint(const char* text, Point3F& out)
{
   return text && std::sscanf(text, "%f %f %f", &out.x, &out.y, &out.z) == 3;
}

// LootPickup::createLootPickup(datablock, position[, scale]): the new
// pickup's id, 0 when none was made.
static S32 scCreateLootPickup(SimObject*, S32 argc, const char** argv)
{
   auto* data = dynamic_cast<RTSUnitData*>(Sim::findObject(argv[1]));
   if (!data)
   {
      Con::errorf("Error, could not find datablock: %s", argv[1]);
      return 0;
   }
   Point3F position(0.0f, 0.0f, 0.0f);
   Point3F scale(1.0f, 1.0f, 1.0f);
   readLootPoint(argv[2], position);
   if (argc > 3)
      readLootPoint(argv[3], scale);
   LootPickup* pickup = LootPickup::create(data, position, scale);
   return pickup ? S32(pickup->getId()) : 0;
}
static ConsoleRegistration gCreateLootPickup("LootPickup", "createLootPickup", scCreateLootPickup,
                                             "(datablock, position[, scale])", 3, 4);

// --- Hospital ------------------------------------------------------------------------------------

bool Hospital::onAdd()
{
   // The player's add and the building's checks, without the building's
   // transform and building list.
   if (!RTSUnit::onAdd())
      return false;
   if (isGhost())
      return true;
   GameServer::Match* match = Battle::currentMatch();
   return claimOwner(match) && allowedInMode(match);
}

void Hospital::onRemove()
{
   RTSUnit::onRemove();
}

void Hospital::simulateTick(const MoveRecord*)
{
   // Only the host sends squads home: a client's squads are ghosts.
   if (!isGhost())
      mHospitalQueue.sendHome();
}
} // namespace Thaumarchs
