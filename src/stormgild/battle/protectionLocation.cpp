// Bonus objectives and protection locations (protectionLocation.h): damage
// with defence, the host's notices and destroyer, the hospital queue, the
// network form, creation and the script methods.
#include "stormgild/battle/protectionLocation.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/simObjects/simSet.h"
#include "core/bitStream.h"
#include "stormgild/battle/apUpgradeable.h"
#include "stormgild/battle/battleInternal.h"
#include "stormgild/battleview/selection.h"
#include "stormgild/battleview/waypointMarker.h"
#include "stormgild/gameserver/match/actionNetEvent.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/gameserver/matchTraffic/matchStateMessage.h"
#include "stormgild/gameserver/matchTraffic/matchStateParts.h"
#include "stormgild/gameserver/thaumarchsConnection.h"
#include "stormgild/unit/damageReduction.h"
#include "stormgild/unit/soldier/unit.h"
#include "stormgild/unit/squad/squad.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Thaumarchs
{
// Damage to a protection location runs through BonusObjective::takeDamage, which reduces it by the
// defence, applies it and calls the hit scripts; the location then warns its owner and, once no
// longer enabled, records the destroyer and reports the fall. On the host the tick empties the
// hospital queue and runs down the notice cooldown, while on a ghost it updates the rally marker.
// Scripts and listeners may delete the building in the middle of a call, so methods hold a
// SimObjectPtr to themselves and test it before touching members again. Upgrade requests from
// scripts are passed to the action point found by mActionPointId.
IMPLEMENT_CO_DATABLOCK_V1(BonusObjectiveData);
IMPLEMENT_CO_DATABLOCK_V1(StrongholdData);
IMPLEMENT_CO_NETOBJECT_V1(BonusObjective);
IMPLEMENT_CO_NETOBJECT_V1(ProtectionLocation);

namespace
{
constexpr U32 kProtectionWordBits = 32;
} // namespace

// --- datablocks ----------------------------------------------------------------------------------

void BonusObjectiveData::registerFields()
{
   Parent::registerFields();
   addField("defence", TypeF32, Offset(defence, BonusObjectiveData));
}

void BonusObjectiveData::packData(BitStream* stream)
{
   Parent::packData(stream);
   stream->write(defence);
}

void BonusObjectiveData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   F32 value = 0.0f;
   stream->read(&value);
   // A NaN or infinity from the stream would spread through the damage arithmetic, so it is
   // replaced by 0.
   defence = std::isfinite(value) ? value : 0.0f;
}

// --- BonusObjective ------------------------------------------------------------------------------

BonusObjective::BonusObjective()
{
   mAttackable = true;
}

bool BonusObjective::assignDataBlock(GameBaseData* dataBlock)
{
   auto* data = dynamic_cast<BonusObjectiveData*>(dataBlock);
   // The type is tested before the parent takes the datablock, so one of another kind is refused
   // without changing anything.
   if (!data || !Parent::assignDataBlock(dataBlock))
      return false;
   setMaxDamage(data->maxDamage);
   // The object works with its own copy: setDefence changes this building alone, and assigning a
   // datablock again resets the value.
   mDefence = data->defence;
   return true;
}

void BonusObjective::onRemove()
{
   // A pending event must not fire on an object that has been removed. An id of 0 means that none
   // is scheduled.
   if (mScheduledEvent)
      Sim::cancelEvent(U32(mScheduledEvent));
   mScheduledEvent = 0;
   Parent::onRemove();
}

void BonusObjective::setDefence(F32 defence)
{
   mDefence = defence;
   // OwnerMask is the bit under which packUpdate writes the defence, so without this mark ghosts
   // would keep the old value.
   markDirty(OwnerMask);
}

// Returns the amount left after defence, even when the building was deleted on the way.
F32 BonusObjective::takeDamage(Unit* attacker, F32 amount, F32 piercing)
{
   (void)attacker;
   // Read before the damage is applied, since runHitScripts compares the levels on both sides of
   // the hit.
   const F32 before = getDamagePercent();
   const F32 applied = applyDefence(amount, mDefence, std::min(piercing, 1.0f));
   SimObjectPtr<BonusObjective> self(this);
   // The datablock's "onDamage" may run here.
   applyDamage(applied);
   if (!self)
      return applied;
   setWasHit(true);
   if (!isGhost())
      runHitScripts(before, getDamagePercent());
   return applied;
}

// Returns false when a script deleted the building. The emitter scripts run for each battle client
// when the hit destroys the building or crosses an emitter level; the attack sound does not depend
// on either.
bool BonusObjective::runHitScripts(F32 before, F32 after)
{
   SimObjectPtr<BonusObjective> self(this);
   const S32 id = S32(getId());
   F32 crossed = -1.0f;
   // A level counts when the hit passes or reaches it from below. A level of 0.5 is crossed going
   // from 0.4 to 0.6, but not going from 0.5 to 0.6. The first match in list order ends the
   // search, and it merely decides whether the scripts run: they are given the damage itself, not
   // the level.
   if (after < 1.0f)
      for (F32 level : EmitterLevels)
         if (level > before && after >= level)
         {
            crossed = level;
            break;
         }
   if (after >= 1.0f || crossed > 0.0f)
      for (ThaumarchsConnection* connection : ThaumarchsConnection::getBattleClients())
      {
         // The script called for the previous client may have deleted the building, so this is
         // tested anew on each round.
         if (!self)
            return false;
         if (!connection)
            continue;
         if (after >= 1.0f)
            Con::evaluatef("SendStrongholdDestoryEmitters( %d, %d );", id, S32(connection->getId()));
         else
            Con::evaluatef("SendStrongholdEmitters( %d, %f, %d );", id, after, S32(connection->getId()));
      }
   if (!self)
      return false;
   Con::evaluatef("PlayStrongholdAttackedSound( %d );", id);
   return bool(self);
}

U32 BonusObjective::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 remaining = Parent::packUpdate(connection, mask, stream);
   if (stream->writeFlag(mask & OwnerMask))
      stream->write(mDefence);
   return remaining;
}

void BonusObjective::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   if (stream->readFlag())
   {
      F32 defence = 0.0f;
      stream->read(&defence);
      mDefence = std::isfinite(defence) ? defence : 0.0f;
   }
}

// --- the hospital queue --------------------------------------------------------------------------

void HospitalQueue::add(Squad* squad)
{
   if (squad && !holds(squad))
      mSquads.emplace_back(squad);
}

bool HospitalQueue::holds(const Squad* squad) const
{
   // An entry whose squad has been deleted reads as null and would match a null argument, which is
   // why add tests for null first.
   return std::any_of(mSquads.begin(), mSquads.end(),
                      [squad](const SimObjectPtr<SimObject>& held) { return held.getObject() == squad; });
}

void HospitalQueue::sendHome()
{
   while (!mSquads.empty())
   {
      // The entry leaves the queue before anything is done with it, so it cannot be handled twice,
      // and a squad queued meanwhile is still picked up by the loop. The last squad added goes
      // first.
      SimObjectPtr<Squad> squad = dynamic_cast<Squad*>(mSquads.back().getObject());
      mSquads.pop_back();
      if (!squad || squad->getUnitCount() == 0)
         continue;
      // Sent while the squad still exists, because the message carries its id.
      if (GameServer::ServerCoupling* coupling = GameServer::ServerCoupling::findInstance())
         coupling->sendActionPointMessage(
            nullptr, GameServer::MatchStateMessage(GameServer::UnitEnterHospitalMessage(U32(squad->getSquadId()))));
      // Deleting a unit may change the squad's own list, so the units are copied first. The
      // guarded pointers also cover a unit that disappears along with another.
      std::vector<SimObjectPtr<Unit>> units;
      if (squad)
         for (Unit* unit : squad->getUnits())
            units.emplace_back(unit);
      for (SimObjectPtr<Unit>& unit : units)
         if (unit)
            unit->deleteObject();
      // The squad may already have gone with its units, hence the second test.
      if (squad)
         squad->deleteObject();
   }
}

// --- ProtectionLocation --------------------------------------------------------------------------

ProtectionLocation::ProtectionLocation()
{
   // Overrides the true set by the BonusObjective constructor, which has already run.
   mAttackable = false;
}

void ProtectionLocation::registerFields()
{
   Parent::registerFields();
   addField("isHospital", TypeBool, Offset(isHospital, ProtectionLocation));
}

bool ProtectionLocation::onAdd()
{
   if (!Parent::onAdd())
      return false;
   if (!isGhost())
   {
      Con::evaluatef("MissionCleanup.add(%d);", S32(getId()));
      return true;
   }
   // Without its flag shape the location simply shows no rally point.
   auto* rally = new WaypointMarker;
   // Has to come before registration, so that the marker is already client-only when it is added.
   rally->makeClientOnly();
   if (rally->registerObject())
      mRally = rally;
   else
      delete rally;
   return true;
}

void ProtectionLocation::onRemove()
{
   // The listener is dropped first, so it is not called while the building is being taken down.
   // The marker belongs to the building and is deleted with it.
   mListener = nullptr;
   if (WaypointMarker* rally = mRally)
      rally->deleteObject();
   mRally = nullptr;
   Parent::onRemove();
}

// --- the rally display ---------------------------------------------------------------------------


WaypointMarker* ProtectionLocation::getRallyDisplay() const
{
   return mRally;
}

bool ProtectionLocation::ownedByLocalPlayer() const
{
   const GameServer::Match* match = Battle::currentMatch();
   // The sign test keeps a location without an owner from matching a local player id that turns
   // negative in the cast.
   return match && mOwnerId >= 0 && mOwnerId == S32(match->mLocalPlayerId);
}

void ProtectionLocation::setRallyPoint(const Point3F& point)
{
   WaypointMarker* rally = mRally;
   if (!rally || !ownedByLocalPlayer())
      return;
   // Clearing first leaves exactly one flag, the count that updateRallyDisplay requires before it
   // changes the visibility.
   rally->clearFlags();
   rally->addFlag(point);
}

void ProtectionLocation::updateRallyDisplay()
{
   WaypointMarker* rally = mRally;
   if (!rally || !ownedByLocalPlayer() || rally->getFlagPoints().size() != 1)
      return;
   // Shown exactly while the battle view's selection holds the building.
   const Selection* selection = Selection::getActive();
   rally->setVisible(selection && selection->isBuildingSelected(this));
}

void ProtectionLocation::simulateTick(const MoveRecord* move)
{
   SimObjectPtr<ProtectionLocation> self(this);
   Parent::simulateTick(move);
   if (!self)
      return;
   // Selecting the stronghold at the start needs the battle view's
   // selection, which the client does not have yet.
   if (isGhost())
   {
      updateRallyDisplay();
      return;
   }
   // Sending squads home deletes units and squads, which may take this building along, so self is
   // tested again before the cooldown is touched.
   mHospitalQueue.sendHome();
   if (!self)
      return;
   // The count goes on below zero, so takeDamage tests for zero or less.
   mNoticeCooldown -= TickMs;
}

void ProtectionLocation::queueSquad(Squad* squad)
{
   mHospitalQueue.add(squad);
}

F32 ProtectionLocation::takeDamage(Unit* attacker, F32 amount, F32 piercing)
{
   SimObjectPtr<ProtectionLocation> self(this);
   // The attacker may be deleted by scripts during the parent's damage; setDestroyer then gets
   // null instead of a dangling pointer.
   SimObjectPtr<Unit> hitter(attacker);
   const F32 applied = Parent::takeDamage(attacker, amount, piercing);
   if (!self || isGhost())
      return applied;
   // Has to be decided before the cooldown is refilled below.
   if (mNoticeCooldown <= 0 && mOwnerId >= 0)
      noticeOwner(isStronghold() ? StrongholdUnderAttack : LocationUnderAttack);
   if (getDamageState() != Enabled)
      setDestroyer(hitter);
   // Each host hit refills the cooldown, whether or not a notice went out. Steady fire therefore
   // gives one notice at its start, and the next one follows only after a pause of at least
   // NoticeCooldownMs.
   if (self)
      mNoticeCooldown = NoticeCooldownMs;
   return applied;
}

void ProtectionLocation::sendNotice(ThaumarchsConnection* connection, S32 kind)
{
   if (connection)
      connection->queueEvent(new GameServer::ActionNetEvent(kind, getPosition(), S32(getId())));
}

void ProtectionLocation::noticeOwner(S32 kind)
{
   if (!isGhost())
      sendNotice(ThaumarchsConnection::findByPlayerId(mOwnerId), kind);
}

void ProtectionLocation::sendDestructionNotices()
{
   // For a location that is not a stronghold, its owner alone is told.
   if (!isStronghold())
   {
      noticeOwner(LocationDestroyed);
      return;
   }
   ThaumarchsConnection* owner = ThaumarchsConnection::findByPlayerId(mOwnerId);
   sendNotice(owner, StrongholdDestroyed);
   // When the owner has no connection, owner is null: its own notice is skipped and all the battle
   // clients still get theirs.
   for (ThaumarchsConnection* connection : ThaumarchsConnection::getBattleClients())
      if (connection && connection != owner)
         sendNotice(connection, EnemyStrongholdLost);
}

Unit* ProtectionLocation::getDestroyer() const
{
   return dynamic_cast<Unit*>(mDestroyer.getObject());
}

// Records who brought the building down, then tells the listener and after that the players. The
// listener may delete the building, so the notices depend on self.
void ProtectionLocation::setDestroyer(Unit* unit)
{
   mDestroyer = unit;
   // Once a unit has been given this stays true, even if a later call passes null or the unit is
   // deleted.
   mHasDestroyer = mHasDestroyer || unit;
   Squad* squad = unit ? unit->getSquad() : nullptr;
   // The squad id is stored separately so that it outlasts the unit; -1 stands for no squad.
   mDestroyerSquadId = squad ? squad->getSquadId() : -1;
   SimObjectPtr<ProtectionLocation> self(this);
   if (mListener)
      mListener->buildingDestroyed(squad);
   if (self && !isGhost() && mOwnerId >= 0)
      sendDestructionNotices();
}

U32 ProtectionLocation::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 remaining = Parent::packUpdate(connection, mask, stream);
   if (stream->writeFlag(mask & DataBlockMask))
   {
      // unpackUpdate reads these three in the same order and width, after the parent's data;
      // changing one side alone would shift everything that follows in the stream.
      stream->writeInt(mActionPointId, kProtectionWordBits);
      stream->writeFlag(mSelectOnStart);
      stream->writeFlag(isHospital);
   }
   return remaining;
}

void ProtectionLocation::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   if (stream->readFlag())
   {
      mActionPointId = stream->readInt(kProtectionWordBits);
      mSelectOnStart = stream->readFlag();
      isHospital = stream->readFlag();
   }
}

// --- creation ------------------------------------------------------------------------------------

ProtectionLocation* ProtectionLocation::create(const Point3F& position, S32 ownerIndex, BonusObjectiveData* data,
                                               const Point3F& rotation, bool selectOnStart)
{
   auto* building = new ProtectionLocation;
   building->place(position, rotation);
   if (!data || !building->setDataBlock(data))
   {
      Con::errorf("Error, could not set datablock for ProtectionLocation");
      // Until it is registered the building is a plain allocation and is freed with delete; after
      // registration it has to go through deleteObject, as below.
      delete building;
      return nullptr;
   }
   if (!building->registerObject())
   {
      Con::errorf("Error, could not register ProtectionLocation");
      delete building;
      return nullptr;
   }
   SimObjectPtr<ProtectionLocation> held(building);
   GameServer::Match* match = Battle::currentMatch();
   // An index of -1 is taken as player 0. The upper limit matters because of the U16 cast: 70000
   // would wrap to 4464 and pick another player, whereas here it gives no owner and the building
   // is removed.
   GameServer::MatchPlayer* owner =
      match && ownerIndex >= -1 && ownerIndex <= S32(U16_MAX) ? match->getPlayer(U16(ownerIndex < 0 ? 0 : ownerIndex))
                                                              : nullptr;
   if (!owner)
   {
      if (held)
         held->deleteObject();
      return nullptr;
   }
   // These are set after registration, so onAdd has already run without them.
   building->mSelectOnStart = selectOnStart;
   building->setOwner(owner);
   // For an owner without a connection, neither the unit connection nor the team is set here.
   if (ThaumarchsConnection* connection = ThaumarchsConnection::findByPlayerId(S32(owner->mId)))
   {
      building->setUnitConnection(connection);
      building->setTeam(connection->getTeam());
   }
   return building;
}

ProtectionLocation* ProtectionLocation::create(const Point3F& position, S32 ownerIndex, const char* dataName,
                                               const Point3F& rotation, bool selectOnStart)
{
   // A lookup by name accepts StrongholdData alone, although the overload above takes any
   // BonusObjectiveData.
   auto* data = dynamic_cast<StrongholdData*>(Sim::findObject(dataName ? dataName : ""));
   if (!data)
   {
      Con::errorf("Error, could not find datablock %s", dataName ? dataName : "");
      return nullptr;
   }
   return create(position, ownerIndex, data, rotation, selectOnStart);
}

// --- script methods ------------------------------------------------------------------------------

ConsoleMethod(BonusObjective, process, void, 2, 2, "")
{
   object->process();
}

// Neither class's script answer reads the defence in use (mDefence): both
// answer 0.
ConsoleMethod(BonusObjective, getDefence, F32, 2, 2, "")
{
   return 0.0f;
}

ConsoleMethod(BonusObjective, setFriendly, void, 3, 3, "(friendly)")
{
   object->setFriendly(std::atoi(argv[2]) != 0);
}

ConsoleMethod(ProtectionLocation, getActionPointId, S32, 2, 2, "")
{
   return object->getActionPointId();
}

ConsoleMethod(ProtectionLocation, isAttackable, bool, 2, 2, "")
{
   return object->isAttackable();
}

ConsoleMethod(ProtectionLocation, isHospital, bool, 2, 2, "")
{
   return object->isHospital;
}

ConsoleMethod(ProtectionLocation, setDestroyer, void, 3, 3, "(unit)")
{
   // Takes the same path as a fall in battle, including the listener and the notices to players.
   if (auto* unit = dynamic_cast<Unit*>(Sim::findObject(argv[2])))
      object->setDestroyer(unit);
}

// The upgrade requests go to the bound upgradeable action point of the
// current match; without one they do nothing, and nothing is upgrading.
namespace
{
APUpgradeable* boundUpgradeable(const ProtectionLocation* building)
{
   // Looked up anew on each call, so no pointer to the action point is kept between calls.
   return findUpgradeableLocation(building->getActionPointId());
}

S32 upgradeArgument(S32 argc, const char** argv, S32 index, S32 fallback)
{
   // In a script method argv[0] is the method and argv[1] the object, so index 2 is the first real
   // argument. cancelAction() has argc 2 and passes -1 on; cancelAction(5) has argc 3 and passes
   // 5.
   return argc > index ? std::atoi(argv[index]) : fallback;
}
} // namespace

ConsoleMethod(ProtectionLocation, cancelAction, void, 2, 3, "([action])")
{
   if (APUpgradeable* point = boundUpgradeable(object))
      point->requestCancel(upgradeArgument(argc, argv, 2, -1));
}

ConsoleMethod(ProtectionLocation, spawnLeader, void, 3, 3, "(leader)")
{
   if (APUpgradeable* point = boundUpgradeable(object))
      point->requestLeader(std::atoi(argv[2]));
}

ConsoleMethod(ProtectionLocation, requestUpgrade, void, 2, 3, "([upgrade])")
{
   if (APUpgradeable* point = boundUpgradeable(object))
      point->requestUpgrade(upgradeArgument(argc, argv, 2, -1));
}

ConsoleMethod(ProtectionLocation, spawnUnit, void, 3, 3, "(unit)")
{
   if (APUpgradeable* point = boundUpgradeable(object))
      point->requestReinforcements(std::atoi(argv[2]));
}

ConsoleMethod(ProtectionLocation, isUpgrading, bool, 2, 2, "")
{
   APUpgradeable* point = boundUpgradeable(object);
   return point && point->isUpgrading();
}

// The bound stronghold or tactical location plays the building's fall.
ConsoleMethod(ProtectionLocation, playDestroyAnimation, void, 2, 2, "")
{
   if (APUpgradeable* point = boundUpgradeable(object))
      point->playDestroyAnimation();
}
} // namespace Thaumarchs
