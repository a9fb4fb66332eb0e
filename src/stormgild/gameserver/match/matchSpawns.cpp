// The match's squads: the spawns the game server asks the host for and the
// resurrection of a squad's units. The squads are made by squadCreation.h;
// here they are placed, ordered and kept in mSquads under their spawn ids
// (at most MaxMatchSquads). Creation runs scripts, and any script may delete
// the match, the action point or the squad: each is held by a safe pointer
// and checked after every such call.
#include "stormgild/gameserver/match/match.h"

#include "console/console.h"
#include "console/simObjects/simSet.h"
#include "stormgild/battle/apUpgradeable.h"
#include "stormgild/gameserver/match/squadCreation.h"
#include "stormgild/gameserver/matchTraffic/matchUpdateMessage.h"
#include "stormgild/gameserver/thaumarchsConnection.h"
#include "stormgild/unit/path/visGraph.h"
#include "stormgild/unit/soldier/battleRoster.h"
#include "stormgild/unit/soldier/unit.h"
#include "stormgild/unit/soldier/unitQueries.h"
#include "stormgild/unit/squad/mob.h"
#include "stormgild/unit/squad/mobSquad.h"
#include "stormgild/unit/squad/squad.h"
#include "stormgild/unit/squad/squadSummon.h"

#include <cmath>

namespace Thaumarchs::GameServer
{
namespace
{
// Step between neighbouring cells of a wave's grid, the same along x and y.
constexpr F32 kWaveSpacing = 15.0f;
// Largest scatter along each axis, so the target falls in a square of 16 by 16 units around the
// spawn point.
constexpr F32 kTemplateScatter = 8.0f;
// Simulation time in milliseconds, so the refresh runs one second after the resurrection.
constexpr SimTime kSelectionRefreshDelay = 1000;

const char* const kFaulty = "Error, data from MatchUpdateMessage was faulty";
const char* const kNotMobData = "Error, data was not a spawn mob data";

// Null when the match has no such action point; the error is then already logged and callers just
// return. mobWording picks between two texts that differ by a colon. Callers put the result in a
// safe pointer, since creating a squad can delete the location.
ActionPointLocation* spawnLocation(const Match& match, U32 actionPointId, bool mobWording)
{
   ActionPointLocation* location = match.findActionPointLocation(actionPointId);
   if (!location)
      Con::errorf(mobWording ? "Error, could not find actionpoint: %d" : "Error, could not find actionpoint %d",
                  S32(actionPointId));
   return location;
}

// The spawn point plus the upgradeable location's rally offset.
Point3F rallyPoint(ActionPointLocation* location, const Point3F& spawn)
{
   // A location of another type gives back spawn itself. Callers compare the result with spawn to
   // learn whether there is anywhere to walk. A spawn of (100, 50, 3) with an offset of (10, -5)
   // gives (110, 45, 3); the height is kept.
   auto* upgradeable = dynamic_cast<APUpgradeable*>(location);
   if (!upgradeable)
      return spawn;
   const Point2F& offset = upgradeable->getRallyOffset();
   return spawn + Point3F(offset.x, offset.y, 0.0f);
}

// point, or where the way from spawn to it leaves the map, moved back
// towards spawn by twice the radius of the squad's commander.
Point3F pullInside(const Point3F& spawn, const Point3F& point, Squad* squad)
{
   MapBoundary* boundary = MapBoundary::get();
   // The zero point stands for "no crossing", and a missing boundary yields it too. In both cases
   // point is returned unchanged.
   const Point3F crossing = boundary ? boundary->findClosestIntersection(spawn, point) : Point3F(0, 0, 0);
   if (crossing == Point3F(0, 0, 0))
      return point;
   // Without a squad or a commander the radius is 0 and the result is the crossing itself.
   Unit* commander = squad ? squad->getCommander() : nullptr;
   const F32 radius = commander ? commander->getScaledRadius() : 0.0f;
   Point3F back = spawn - crossing;
   // The pull is horizontal, so the result keeps the height of the crossing.
   back.z = 0.0f;
   const F32 length = back.len();
   // With no horizontal distance there is no direction to pull in, and the division below would be
   // by zero.
   if (length <= 0.0f)
      return crossing;
   // With spawn (10, 0, 0), crossing (50, 0, 0) and radius 2, back is (-40, 0, 0) and its length
   // 40, so the result is 50 - 40 * 4 / 40 = 46 on x.
   return crossing + back * (2.0f * radius / length);
}

// An army squad placed at point: spawn location, formation, the table and,
// with centre, the centre. False when a script deleted the squad.
bool placeArmySquad(Match& match, ActionPointLocation* location, Squad* squad, U32 spawnId, const Point3F& point,
                    bool centre)
{
   // The raw pointer cannot show that its object has gone, so this safe pointer is what gets
   // tested after the placement.
   SimObjectPtr<Squad> self(squad);
   ActionPointLocation::setSquadSpawnLocation(location, squad);
   squad->placeUnitsInFormation(point);
   if (!self)
      return false;
   // Registered after the placement, so a squad that was deleted meanwhile does not enter the
   // table.
   match.addSquad(squad, spawnId);
   // Spirit squads come with centre false; the template and wave spawns pass true.
   if (centre)
      squad->calcCenter();
   return true;
}

// A mob squad joins its location's spawned squads and the table, and starts.
void enlistMobSquad(Match& match, ActionPointLocation* location, MobSquad* squad, U32 spawnId)
{
   // The callers' safe pointer is null if a script deleted the location during creation. The squad
   // is then still registered and started, just not listed at a location.
   if (location)
      location->addSpawnedSquad(squad);
   match.addSquad(squad, spawnId);
   // Comes last because starting an order may run scripts, which then find the squad in the table
   // and at its location.
   squad->startNextOrder();
}

// The first wave of a connection only marks it; later ones play the sound.
void playWaveSound(ThaumarchsConnection* connection)
{
   if (!connection)
      return;
   if (!connection->isWaveSeen())
   {
      connection->setWaveSeen(true);
      return;
   }
   Con::evaluatef("PlayInterfaceSoundMe(\"SpawnWave\", %d);", S32(connection->getId()));
}

// Evaluates "PlayGui.refreshSelectionDisplay();" when it runs.
class SelectionRefreshEvent : public SimEvent
{
public:
   void run(SimObject*) override { Con::evaluate("PlayGui.refreshSelectionDisplay();"); }
};

// One raised unit like the squad's commander, placed at the centre; null
// when none could be made.
Unit* raiseUnit(Squad& squad, Unit& commander, const SpawnedUnit& entry)
{
   Unit* unit = nullptr;
   if (squad.isMob())
   {
      // A mob copy gets its connection and team set by hand: the connection of the squad's first
      // unit, or null for a squad without units, and the commander's team. Other squads hand the
      // commander's connection to the clone call instead.
      const std::vector<Unit*> units = squad.getUnits();
      ThaumarchsConnection* owner = units.empty() ? nullptr : units.front()->getUnitConnection();
      const S32 team = commander.getTeam();
      unit = Mob::createCopy(commander, S32(entry.mUnitId), &squad);
      if (unit)
      {
         unit->setUnitConnection(owner);
         unit->setTeam(team);
      }
   }
   else
      unit = Unit::cloneForSquad(commander, commander.getUnitConnection(), S32(entry.mUnitId), &squad);
   if (unit)
   {
      MatrixF at;
      at.setPosition(squad.getCenter());
      unit->setTransform(at);
   }
   return unit;
}
// Kinds 8 and 23: one army squad at its action point, which then walks to
// the rally point; a spirit's units are spirits and it stays where it is.
void spawnAtActionPoint(Match& match, MatchUpdateMessage& message, bool spirit)
{
   auto* part = message.getPartAs<SpawnUnitSquadMessage>();
   // The caller's kind and the part's own spirit flag must agree; a mismatch is refused as faulty
   // data.
   if (!part || !part->mSquad || part->isSpirit() != spirit)
      return (void)Con::errorf("%s", kFaulty);
   SimObjectPtr<ActionPointLocation> location = spawnLocation(match, part->mActionPointId, false);
   ThaumarchsConnection* connection = ThaumarchsConnection::findByPlayerId(S32(part->mSquad->getOwnerPlayerId()));
   // Room is checked before anything is created, because addSquad would otherwise turn away a
   // squad that already exists in the world.
   if (!location || !connection || !hasRoomForSquad(match))
      return;
   // Both points are copied before the creation, whose scripts may delete the location they are
   // read from.
   const Point3F spawn = location->getPosition();
   const Point3F rally = rallyPoint(location, spawn);
   SimObjectPtr<Match> self(&match);
   SimObjectPtr<Squad> squad = createArmySquad(part->mSquad.get(), connection, spirit);
   if (!self)
      return;
   if (!squad)
      return (void)Con::errorf("Error, could not spawn squad");
   // The walk is left out for three reasons: the squad was deleted while being placed, it is a
   // spirit, or the rally point equals the spawn point.
   if (!placeArmySquad(match, location, squad, part->mSquad->mSquadId, spawn, !spirit) || spirit || rally == spawn)
      return;
   if (location)
      location->pingSpawnOnMinimap(spawn);
   if (squad)
      squad->moveTo(rally, false, true);
}
} // namespace

Squad* Match::getSquad(U32 squadId) const
{
   // The table holds safe pointers, so an entry whose squad was deleted gives null just like an
   // unknown id. Callers need one test for both.
   auto found = mSquads.find(squadId);
   return found == mSquads.end() ? nullptr : dynamic_cast<Squad*>(found->second.getObject());
}

void Match::addSquad(Squad* squad, U32 squadId)
{
   if (!squad)
      return;
   // A full table still lets an id through that it already holds. A squad refused here is not
   // deleted; it gets neither an entry nor its spawn id.
   if (mSquads.size() >= MaxMatchSquads && !mSquads.count(squadId))
   {
      Con::errorf("Error, the match already holds %u squads; squad %d is not kept", MaxMatchSquads, S32(squadId));
      return;
   }
   mSquads.emplace(squadId, SimObjectPtr<SimObject>(squad));
   // The squad carries the id to every client (its initial update): the
   // combat display names the squad to the game server by it.
   squad->setSpawnId(S32(squadId));
}

// --- mobs and civilians ------------------------------------------------------------------------------

void Match::handleSpawnMobMessage(MatchUpdateMessage& message)
{
   auto* part = message.getPartAs<SpawnMobMessage>();
   if (!part)
      return (void)Con::errorf("%s", kNotMobData);
   const SpawnedMobSquad& record = part->mSquad;
   SimObjectPtr<ActionPointLocation> location = spawnLocation(*this, record.mActionPointId, true);
   S32 team = 0;
   // team is filled in by mobSpawnTeam and used only if that call returns true.
   if (!location || !mobSpawnTeam(record, team) || !hasRoomForSquad(*this))
      return;
   SimObjectPtr<Match> self(this);
   MobSquad* squad = createMobSquad(&record, location, team);
   if (!self)
      return;
   if (!squad)
      return (void)Con::errorf("Error, could not spawn MobSquad");
   // The location may have been deleted during creation; enlistMobSquad accepts null for it.
   enlistMobSquad(*this, location, squad, record.mSquadId);
}

void Match::handleSpawnCivilianSquadMessage(MatchUpdateMessage& message)
{
   auto* part = message.getPartAs<SpawnCivilianSquadMessage>();
   if (!part)
      return (void)Con::errorf("%s", kNotMobData);
   const SpawnedMobSquad& record = part->mSquad;
   SimObjectPtr<ActionPointLocation> location = spawnLocation(*this, record.mActionPointId, true);
   ThaumarchsConnection* connection = ThaumarchsConnection::findByPlayerId(S32(part->mPlayerId));
   if (!location || !connection || !hasRoomForSquad(*this))
      return;
   SimObjectPtr<Match> self(this);
   // Civilians use the same record type and creation as mobs, but their team comes from the
   // connection of the player named in the part.
   MobSquad* squad = createMobSquad(&record, location, connection->getTeam());
   if (!self)
      return;
   if (!squad)
      return (void)Con::errorf("Error, could not spawn civilians");
   enlistMobSquad(*this, location, squad, record.mSquadId);
   // Tested again because enlisting starts the squad's first order, which may run scripts that
   // delete the location.
   if (location)
      pingOnMinimap(location->getPosition(), "0 0 1 1");
}

// --- army squads --------------------------------------------------------------------------------------

void Match::handleSpawnUnitSquadMessage(MatchUpdateMessage& message)
{
   spawnAtActionPoint(*this, message, false);
}

void Match::handleSpawnSpiritSquadMessage(MatchUpdateMessage& message)
{
   spawnAtActionPoint(*this, message, true);
}

void Match::handleSpawnArmyUnitTemplateMessage(MatchUpdateMessage& message)
{
   auto* part = message.getPartAs<SpawnArmyUnitTemplateMessage>();
   // A missing part, an empty record and a record of another squad type all end up as null here
   // and share one error.
   auto* record = part ? dynamic_cast<SpawnedArmyUnitTemplate*>(part->mSquad.get()) : nullptr;
   if (!record)
      return (void)Con::errorf("%s", kFaulty);
   SimObjectPtr<ActionPointLocation> location = spawnLocation(*this, part->mActionPointId, false);
   ThaumarchsConnection* connection = ThaumarchsConnection::findByPlayerId(S32(record->getOwnerPlayerId()));
   if (!location || !connection || !hasRoomForSquad(*this))
      return;
   const Point3F spawn = location->getPosition();
   // Noted before the creation, since the location may no longer exist when the choice between
   // rally point and scatter is made.
   const bool upgradeable = dynamic_cast<APUpgradeable*>(location.getObject()) != nullptr;
   Point3F target = rallyPoint(location, spawn);
   SimObjectPtr<Match> self(this);
   SimObjectPtr<Squad> squad = createTemplateSquad(record, connection, this);
   if (!self)
      return;
   if (!squad)
      return (void)Con::errorf("Error, could not spawn squad");
   if (!placeArmySquad(*this, location, squad, record->mSquadId, spawn, true))
      return;
   // A location that is not upgradeable has no rally offset, so its squad would stay on the spawn
   // point. It gets a random target nearby instead: draws of 5 and -3 turn (100, 100, 10) into
   // (105, 97, 10), which is then kept inside the map.
   if (!upgradeable && squad->getCommander())
   {
      MRandomLCG& random = squad->getRandom();
      const Point3F scattered = spawn + Point3F(random.randF(-kTemplateScatter, kTemplateScatter),
                                                random.randF(-kTemplateScatter, kTemplateScatter), 0.0f);
      target = pullInside(spawn, scattered, squad);
   }
   // Reached by upgradeable locations without an offset and by squads without a commander at other
   // locations.
   if (target == spawn)
      return;
   if (location)
      location->pingSpawnOnMinimap(spawn);
   // The ground height is filled in after the comparison with spawn, so a difference in height
   // alone does not start a walk.
   target.z = getGroundHeightAt(target.x, target.y, spawn.z, true);
   if (squad)
      squad->moveTo(target, false, true);
}

void Match::handleSpawnUnitWaveMessage(MatchUpdateMessage& message)
{
   auto* part = message.getPartAs<SpawnUnitWaveMessage>();
   if (!part)
      return (void)Con::errorf("%s", kFaulty);
   SimObjectPtr<ActionPointLocation> location = spawnLocation(*this, part->mActionPointId, false);
   if (!location)
      return;
   const Point3F spawn = location->getPosition();
   const Point3F rally = rallyPoint(location, spawn);
   const U32 count = U32(part->mSquads.size());
   // The grid has as many columns as the square root of count, rounded up: 9 squads give 3, while
   // 5 give 2 at first and then 3, because 2 * 2 < 5. With count 0 it stays 0, but then the loop
   // that divides by it does not run.
   U32 columns = U32(std::floor(std::sqrt(F64(count))));
   if (columns * columns < count)
      ++columns;
   SimObjectPtr<Match> self(this);
   for (U32 i = 0; i < count; ++i)
   {
      const SpawnedSquad* record = part->mSquads[i].get();
      ThaumarchsConnection* connection =
         record ? ThaumarchsConnection::findByPlayerId(S32(record->getOwnerPlayerId())) : nullptr;
      // A null record, an unknown player or a full match skips this squad alone. Its index still
      // counts, so its cell in the grid stays empty.
      if (!connection || !hasRoomForSquad(*this))
         continue;
      SimObjectPtr<Squad> squad = createArmySquad(record, connection, false);
      if (!self)
         return;
      if (!squad)
      {
         Con::errorf("Error, could not spawn squad");
         continue;
      }
      // Cells fill row by row along x. With 5 squads in 3 columns, index 4 is column 1, row 1, and
      // lies 15 units from spawn on both axes.
      const Point3F cell = spawn + Point3F(F32(i % columns) * kWaveSpacing, F32(i / columns) * kWaveSpacing, 0.0f);
      // The squad starts on its own cell, not on the spawn point, so it is sent to the rally point
      // even when that equals spawn. The target keeps the height of spawn.
      if (placeArmySquad(*this, location, squad, record->mSquadId, pullInside(spawn, cell, squad), true) && squad)
         squad->moveTo(Point3F(rally.x, rally.y, spawn.z), false, true);
      // Placing and moving may have run scripts too, and the next round uses the match again.
      if (!self)
         return;
   }
   // The sound is played at most once per wave, for the owner of the last record, whether or not
   // that squad could be made. An empty wave passes null and stays silent.
   const SpawnedSquad* last = count ? part->mSquads.back().get() : nullptr;
   playWaveSound(last ? ThaumarchsConnection::findByPlayerId(S32(last->getOwnerPlayerId())) : nullptr);
}

// --- summons and resurrection -------------------------------------------------------------------------

void Match::handleSpawnSummonMessage(MatchUpdateMessage& message)
{
   auto* part = message.getPartAs<SpawnSummonMessage>();
   if (!part)
      return (void)Con::errorf("%s", kFaulty);
   // A summon marked as local takes the battle connection and ignores the owner's player id.
   ThaumarchsConnection* connection = part->mLocalClient
                                         ? ThaumarchsConnection::getBattleConnection()
                                         : ThaumarchsConnection::findByPlayerId(S32(part->mSquad.getOwnerPlayerId()));
   Squad* summoner = getSquad(part->mSummonerSquadId);
   if (!connection || !summoner || !hasRoomForSquad(*this))
      return (void)Con::errorf("Error, could not spawn squadsummon");
   SimObjectPtr<Match> self(this);
   SquadSummon* squad = createSummonedSquad(&part->mSquad, Point3F(part->mX, part->mY, part->mZ), connection,
                                            F32(part->mLifeValue), S32(part->mTeam), summoner);
   if (!self)
      return;
   if (!squad)
      return (void)Con::errorf("Error, could not spawn squadsummon");
   // Registering is the one step left, as the position, team and summoner already went into the
   // creation.
   addSquad(squad, part->mSquad.mSquadId);
}

void Match::handleResurrectMessage(MatchUpdateMessage& message)
{
   auto* part = message.getPartAs<PerformResurrectMessage>();
   if (!part)
      return (void)Con::errorf("%s", kFaulty);
   SimObjectPtr<Squad> squad = getSquad(part->mSquadId);
   if (!squad)
      return (void)Con::errorf("Error, could not resurrect units from squad %d because it wasn't found",
                               S32(part->mSquadId));
   // The squad is refilled up to its initial size, with a negative size taken as 0 and MaxUnits as
   // the upper limit. If the limit comes to 6 and 4 units are left, at most 2 entries are raised.
   const U32 maximum = std::min<U32>(U32(std::max(squad->getInitialUnitCount(), 0)), Squad::MaxUnits);
   SimObjectPtr<Match> self(this);
   for (const SpawnedUnit& entry : part->mUnits)
   {
      // Tested in each round, since added units change the count and scripts may delete the squad.
      // A squad without units is not refilled.
      if (!squad || squad->getUnitCount() == 0 || squad->getUnitCount() >= maximum)
         break;
      Unit* commander = squad->getCommander();
      Unit* unit = commander ? raiseUnit(*squad, *commander, entry) : nullptr;
      // Must come before the test of unit: raising a unit may have deleted the squad it was to
      // join.
      if (!squad)
         break;
      if (!unit)
      {
         Con::errorf("Error, could not resurrect unit");
         continue;
      }
      // The unit joins the squad before the clients are told of it.
      squad->addUnit(unit);
      tellClientsOfUnit(unit, squad, false);
   }
   // The rest uses the match's own id and posts an event to it, so it must still exist.
   if (!self)
      return;
   if (squad)
      squad->getStats().recalculate();
   Con::evaluatef("PlayGui.findAndUpdateSquadBox( %d );", S32(getId()));
   // The simulation takes over the event and deletes it after it has run.
   if (self)
      Sim::postEventIn(this, new SelectionRefreshEvent, kSelectionRefreshDelay);
}
} // namespace Thaumarchs::GameServer
