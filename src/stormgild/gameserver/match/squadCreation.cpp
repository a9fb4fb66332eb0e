// The squad creation of a match (squadCreation.h): army squads, squads from
// army templates, summons and mob squads, with the match's ability hooks.
#include "stormgild/gameserver/match/squadCreation.h"

#include "console/console.h"
#include "console/simObjects/simSet.h"
#include "core/resManager.h"
#include "game/gameBase.h"
#include "stormgild/battle/actionPointLocation.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/gameserver/match/spawnedSquad.h"
#include "stormgild/gameserver/matchTraffic/matchStateMessage.h"
#include "stormgild/gameserver/matchTraffic/matchStateParts.h"
#include "stormgild/gameserver/records/ability.h"
#include "stormgild/gameserver/records/unitTemplate.h"
#include "stormgild/gameserver/thaumarchsConnection.h"
#include "stormgild/unit/abilities/abilityHooks.h"
#include "stormgild/unit/path/visGraph.h"
#include "stormgild/unit/squad/mob.h"
#include "stormgild/unit/squad/mobSquad.h"
#include "stormgild/unit/squad/squadSummon.h"
#include "stormgild/unit/unitType.h"
#include "stormgild/utility/languageParser.h"

#include <cmath>

namespace Thaumarchs::GameServer
{
namespace
{
// Relative to the data root, as the resource manager files it: a "./" path
// only resolves inside a script file, and this is C++ code.
constexpr const char* kAiFolder = "vexa/server/scripts/pve/ai/";
// The script mobScriptName falls back to when a mob's name leads to no file of its own.
constexpr const char* kDefaultAi = "DefaultAI";

// Null when the name finds nothing or an object of another class. The creations below check it
// before they allocate a squad, so nothing has to be undone on that path.
GameBaseData* squadDataBlock()
{
   return dynamic_cast<GameBaseData*>(Sim::findObject("SquadDataBlock"));
}

// Gives squad its datablock and registers it; a failure deletes it. The
// answer is null as well when onAdd's scripts deleted the squad.
template <class T> T* enter(T* squad, GameBaseData* data)
{
   // The datablock goes in first, so that it is there when registering runs onAdd. On either
   // failure the squad is not a registered object, hence the plain delete instead of deleteObject
   // as in discard.
   if (!squad->setDataBlock(data) || !squad->registerObject())
   {
      delete squad;
      return nullptr;
   }
   SimObjectPtr<T> self(squad);
   return self;
}

void discard(Squad* squad)
{
   if (squad)
      squad->deleteObject();
}

// "<client>.squads.add( <squad> );"; false when a script deleted the squad.
bool fileWithClient(const SimObjectPtr<ThaumarchsConnection>& connection, Squad* squad)
{
   SimObjectPtr<Squad> self(squad);
   Con::evaluatef("%d.squads.add( %d );", connection ? S32(connection->getId()) : 0, S32(squad->getId()));
   return bool(self);
}

// What an army squad takes from its unit type.
void takeTypeValues(Squad& squad, const UnitType& type)
{
   squad.setUnitName(type.getUnitName());
   squad.setUnitTypeId(type.getGroupTypeId());
   squad.setPortraitName(type.getUnitIcon());
   squad.setFormationSpacingFactor(type.getSpreadFactor());
   squad.setLeashFactor(type.getChaseRangeFactor());
   squad.setScanRange(type.getScanRange());
   squad.setUnitValue(type.getUnitCost());
   squad.setDisplayOrder(type.getSortValue());
   // Only the base stats are set here. They reach the units through recalculate, which
   // finishArmySquad and armMobSquad call once the units exist.
   squad.getStats().setBaseStats(type.getStats());
}

// What a squad takes from a template record (army or mob).
template <class Record> void takeRecordValues(Squad& squad, const Record& record, const std::string& unitName)
{
   // Both callers pass the name from the match's unit template; the record's own name has already
   // gone into the squad's constructor. Record is a template parameter because the army and mob
   // records share these field names but no base class that holds them.
   squad.setUnitName(unitName);
   squad.setUnitValue(S32(record.mValue));
   squad.setDisplayOrder(record.mValueD);
   squad.setFormationSpacingFactor(record.mValueE);
   squad.setLeashFactor(record.mValueF);
   squad.setScanRange(record.mValueG);
   squad.getStats().setBaseStats(record.mStats);
}

// The last steps of an army squad with units: commander, team, modifiers,
// abilities, centre and stats. False when a script deleted the squad.
bool finishArmySquad(Squad* squad, const SpawnedSquad& record, S32 team)
{
   SimObjectPtr<Squad> self(squad);
   squad->setCommander(squad->getUnits().front());
   squad->setRememberedTeam(team);
   // The record keeps ids as U32 while the squad takes S32, so the new vector converts each one;
   // 4294967295 would arrive as -1.
   squad->applySpawnModifiers(std::vector<S32>(record.mModifierIds.begin(), record.mModifierIds.end()));
   if (!self)
      return false;
   squad->addAbilities(std::vector<S32>(record.mAbilityIds.begin(), record.mAbilityIds.end()));
   if (!self)
      return false;
   // Done after the modifiers and abilities, so that recalculate works with both in place.
   squad->calcCenter();
   squad->getStats().recalculate();
   Con::printf("New Squad ID: %d", S32(squad->getId()));
   return true;
}

// Creates the units of an army squad through make (unit id, unit type id);
// null when a script deleted the squad.
template <class Make>
Squad* addArmyUnits(Squad* squad, const SpawnedSquad& record, const std::string& name, bool spirit, Make make)
{
   SimObjectPtr<Squad> self(squad);
   for (const SpawnedUnit& entry : record.mUnits)
   {
      // Creating a unit can run scripts, so the guard is asked before squad is touched again, even
      // before the null check on the unit.
      Unit* unit = make(entry);
      if (!self)
         return nullptr;
      // One failed unit does not stop the rest: of three entries with one failing, a squad of two
      // comes out. A non-null answer therefore does not promise that the squad has units.
      if (!unit)
      {
         Con::errorf("Error, could not create unit: %s", name.c_str());
         continue;
      }
      unit->setSpirit(spirit);
      // The unit joins before the clients hear of it, since the call to them names the unit and
      // the squad together.
      squad->addUnit(unit);
      if (!tellClientsOfUnit(unit, squad, false))
         return nullptr;
   }
   return squad;
}

// The word becomes part of a path and of a quoted exec command, so only letters, digits and
// underscores pass: "Imp_2" does, "Imp.2" and the empty word do not. The cast is needed because
// isalnum is undefined for a negative char.
bool isScriptWord(const std::string& word)
{
   if (word.empty())
      return false;
   for (char c : word)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
         return false;
   return true;
}

bool resourceExists(const std::string& path)
{
   // Asks the resource manager's index, so a path it has not filed counts as missing, and so does
   // every path while there is no manager.
   return ResourceManager && ResourceManager->lookup(path.c_str()) != nullptr;
}

// The mob's AI script is run; false when that deleted the squad.
bool runMobScript(MobSquad* squad, const std::string& name)
{
   SimObjectPtr<MobSquad> self(squad);
   const std::string script = mobScriptName(name);
   squad->setScriptName(script);
   // For the fallback this runs exec("vexa/server/scripts/pve/ai/DefaultAI.cs"). The script name
   // is set before, so the script can already rely on it.
   Con::evaluatef("exec(\"%s%s.cs\");", kAiFolder, script.c_str());
   return bool(self);
}

// The start of both mob creations: the squad with datablock and AI script,
// registered, with owner, flag and position. Null on failure (deleted).
MobSquad* enterMobSquad(MobSquad* squad, GameBaseData* data, const std::string& name, S32 team,
                        const Point3F& spawn)
{
   if (!squad->setDataBlock(data))
   {
      delete squad;
      return nullptr;
   }
   SimObjectPtr<MobSquad> self(squad);
   // Run ahead of registerObject, so that what the script defines is loaded by the time
   // registering calls onAdd.
   if (!runMobScript(squad, name))
      return nullptr;
   if (!squad->registerObject())
   {
      delete squad;
      return nullptr;
   }
   if (!self)
      return nullptr;
   // Mob records name no owner, so the player id is derived from the team: team 1 gives player id
   // 2.
   squad->setPlayerId(team + 1);
   squad->setMoraleEnabled(false);
   // finishMobSquad reads this centre back as the spawn point for mobPlacement. A calcCenter
   // before that would replace it with the mobs' own centre.
   squad->setCenter(spawn);
   return squad;
}

// Creates the mobs of a mob squad through make; null when a script deleted
// the squad.
template <class Make> MobSquad* addMobs(MobSquad* squad, const SpawnedSquad& record, S32 team, Make make)
{
   SimObjectPtr<MobSquad> self(squad);
   for (const SpawnedUnit& entry : record.mUnits)
   {
      // There is no addUnit here as in addArmyUnits: make hands the squad to the mob's factory,
      // and the callers' later unit count relies on the mob having joined there.
      Mob* mob = make(entry);
      if (!self)
         return nullptr;
      if (!mob)
         continue;
      mob->setUnitConnection(ThaumarchsConnection::getBattleConnection());
      if (ThaumarchsConnection* server = ThaumarchsConnection::getConnectionToServer())
      {
         server->addUnit(mob);
         Con::printf("UNIT COUNT: %d", S32(server->getUnits().size()));
      }
      mob->setTeam(team);
      ThaumarchsConnection* local = ThaumarchsConnection::getBattleConnection();
      // Sets the script field client of the mob to the battle connection's id, or to 0 without
      // one. As this evaluates script, the squad is checked again before the next mob.
      Con::evaluatef("%d.client = %d;", S32(mob->getId()), local ? S32(local->getId()) : 0);
      if (!self)
         return nullptr;
   }
   return squad;
}

// Where a new mob squad stands: 4 towards the origin, or, outside the map,
// beside the nearest node of the visibility graph.
Point3F mobPlacement(const Point3F& spawn)
{
   // The map test and the node search use the shifted point, not the spawn itself. Outside the map
   // the result is the node's position plus twice its normal; without a graph or a node the
   // shifted point stands, even if it lies outside.
   Point3F point = towardsOrigin(spawn, 4.0f);
   VisGraph* graph = VisGraph::getCurrent();
   if (graph && !graph->isInsideMap(point))
      if (VGNode* node = graph->findNearestNode(point, false))
         point = node->getPosition() + node->getNormal() * 2.0f;
   return point;
}

// The steps after the mobs: placement, the clients told, the log lines,
// the spawn's records and orders. Null when a script deleted the squad.
MobSquad* finishMobSquad(MobSquad* squad, const SpawnedMobSquad& record, ActionPointLocation* location)
{
   SimObjectPtr<MobSquad> self(squad);
   // The location is guarded too, as the steps below run scripts; if it goes,
   // setSquadSpawnLocation gets null instead of a stale pointer.
   SimObjectPtr<ActionPointLocation> spawnLocation(location);
   const Point3F point = mobPlacement(squad->getCenter());
   squad->placeUnitsInFormation(point);
   squad->moveTo(point + Point3F(1.0f, 1.0f, 0.0f), false, true);
   if (!self)
      return nullptr;
   // The mobs stand in formation now, so the centre is taken anew; setPost below makes this the
   // squad's post rather than the spawn point.
   squad->calcCenter();
   // Clients hear of mobs only here, once they are placed, whereas army units are announced one by
   // one as they are added.
   for (Unit* unit : squad->getUnits())
      if (!tellClientsOfUnit(unit, squad, true))
         return nullptr;
   // Read as a signed number, the type word is negative exactly when its top bit is set, which is
   // what the second log line tests.
   const S32 typeWord = S32(squad->getType());
   Con::printf("MobSquad created: %d @ %f %f %f @ %d", S32(squad->getId()), point.x, point.y, point.z, typeWord);
   if (typeWord < 0)
      Con::printf("MobSquad is a SquadObjectType");
   ActionPointLocation::setSquadSpawnLocation(spawnLocation, squad);
   squad->setSwappedTeam(record.mTeamSwapped);
   squad->setPost(squad->getCenter());
   // The orders come last, when the squad is armed, placed and has its post.
   squad->setInitialOrders(record.mOrders, S32(record.mActionPointId));
   return self;
}

// The common end of a mob squad with mobs: modifiers, abilities, commander,
// team and the stats shared out. False when a script deleted the squad.
bool armMobSquad(MobSquad* squad, const SpawnedSquad& record, S32 team)
{
   SimObjectPtr<MobSquad> self(squad);
   squad->applySpawnModifiers(std::vector<S32>(record.mModifierIds.begin(), record.mModifierIds.end()));
   if (!self)
      return false;
   squad->setAbilities(std::vector<S32>(record.mAbilityIds.begin(), record.mAbilityIds.end()));
   if (!self)
      return false;
   // front() needs at least one mob; both callers discard an empty squad before they come here.
   squad->setCommander(squad->getUnits().front());
   squad->setRememberedTeam(team);
   // The stats were taken before the mobs existed: they reach them now
   // (hit points, damage, speed), or the mobs would stand without any.
   squad->getStats().recalculate();
   return true;
}

void announceMobSquad(U32 squadId)
{
   Con::printf("=====================");
   Con::printf("Creating MobSquad %d", S32(squadId));
   Con::printf("=====================");
}

// The display name of a templated mob: its name and, from level 1, its level.
std::string mobDisplayName(const SpawnedMobTemplate& record)
{
   // Level 5 first becomes the "unitname_level" phrase with "5", and that text goes into
   // "unitname_name" beside the name. At level 0 the second argument is simply empty.
   const std::string level = record.mLevel >= 1
                                ? PhraseScript::getPhrase("unitname_level", {std::to_string(record.mLevel)})
                                : std::string();
   return PhraseScript::getPhrase("unitname_name", {record.mName, level});
}
} // namespace

// --- helpers ---------------------------------------------------------------------------------------------

// The squad table has room for one more squad; refused with an error.
bool hasRoomForSquad(const Match& match)
{
   // To be asked before a creation starts, as the create functions below do not check the table
   // themselves. A table holding exactly MaxMatchSquads is already full.
   if (match.mSquads.size() < MaxMatchSquads)
      return true;
   Con::errorf("Error, the match already holds %u squads; the spawn is refused", MaxMatchSquads);
   return false;
}

// The team of a mob: "$ThaumarchsMobTeam", or the local player's battle team
// for a mob on the local player's side (false without that connection).
bool mobSpawnTeam(const SpawnedMobSquad& record, S32& team)
{
   // team is written even when the answer is false; it then holds the mob team, and the caller has
   // to drop the spawn rather than use it.
   team = Con::getIntVariable("$ThaumarchsMobTeam");
   if (!record.mTeamSwapped)
      return true;
   ThaumarchsConnection* local = ThaumarchsConnection::getBattleConnection();
   if (!local)
      return false;
   team = local->getTeam();
   return true;
}

void pingOnMinimap(const Point3F& position, const char* colour)
{
   // Without the minimap object there is nothing to ping. %g writes six significant digits, so
   // 1234.567 is sent as 1234.57.
   if (Sim::findObject("MinimapDynamicContent"))
      Con::evaluatef("MinimapDynamicContent.addPing(%g, %g, \"%s\");", position.x, position.y, colour);
}

std::string mobScriptName(const std::string& name)
{
   // Only the first word counts: "Skeleton Archer" looks for Skeleton.cs. Without a space find
   // gives npos and the whole name is the word; a leading space gives an empty word and so the
   // default.
   const std::string word = name.substr(0, name.find(' '));
   if (isScriptWord(word) && resourceExists(kAiFolder + word + ".cs"))
      return word;
   return kDefaultAi;
}

Point3F towardsOrigin(const Point3F& point, F32 distance)
{
   // Measured in the plane; the height stays as it is. The point (30, 40, 5) has length 50 and
   // with distance 4 becomes (27.6, 36.8, 5). A distance beyond the length overshoots: (3, 0, 0)
   // becomes (-1, 0, 0). At the origin there is no direction, and the division would be by zero.
   const F32 length = std::sqrt(point.x * point.x + point.y * point.y);
   if (length <= 0.0f)
      return point;
   return point + Point3F(-point.x / length, -point.y / length, 0.0f) * distance;
}

// The answer speaks for the squad alone: if a script deletes only the unit, the loop stops but the
// result is still true. compact changes just the spacing of the script text. Both guards are asked
// again before each client, since the previous call may have deleted either.
bool tellClientsOfUnit(Unit* unit, Squad* squad, bool compact)
{
   SimObjectPtr<Squad> self(squad);
   SimObjectPtr<Unit> member(unit);
   const char* format = compact ? "%d.sendUnitSquad(%d,%d);" : "%d.sendUnitSquad( %d, %d );";
   for (const SimObjectPtr<ThaumarchsConnection>& client : ThaumarchsConnection::getBattleClients())
   {
      if (!self || !member)
         break;
      if (client)
         Con::evaluatef(format, S32(client->getId()), S32(unit->getId()), S32(squad->getId()));
   }
   return bool(self);
}

// --- army squads -------------------------------------------------------------------------------------

Squad* createArmySquad(const SpawnedSquad* record, ThaumarchsConnection* connection, bool spiritUnits)
{
   if (!record)
      return nullptr;
   Con::printf("=================");
   Con::printf("Creating Squad %d", S32(record->mSquadId));
   Con::printf("=================");
   UnitType* type = UnitType::findById(S32(record->mSquadTypeId));
   if (!type || !Squad::currentMatch())
   {
      Con::printf("Could not find unitType: %d", S32(record->mSquadTypeId));
      return nullptr;
   }
   // Guarded before the leader sound is played; the check after it and the later ones catch a unit
   // type that has gone in the meantime.
   SimObjectPtr<UnitType> unitType(type);
   SimObjectPtr<ThaumarchsConnection> owner(connection);
   if (type->isSpecialSpawn())
      type->playLeaderSound();
   GameBaseData* data = squadDataBlock();
   if (!data || !unitType)
      return nullptr;
   auto* made = new Squad(type->getUnitName(), S32(record->mUnits.size()), S32(record->mSquadId));
   // Without a connection the squad is still made, with player id -1 and, at the end, team -1.
   made->setPlayerId(owner ? owner->getPlayerId() : -1);
   // Off for a spirit, whose record is built with mOrdinary false.
   made->setMoraleEnabled(record->mOrdinary);
   Squad* squad = enter(made, data);
   if (!squad || !fileWithClient(owner, squad))
      return nullptr;
   const std::string name = unitType ? unitType->getUnitName() : std::string();
   const std::shared_ptr<UnitCustomizeData> customization = record->getCustomization();
   // The lambda holds squad by reference, yet sees the right one: the assignment happens only
   // after addArmyUnits has returned. The same holds for the other creations that assign this way.
   squad = addArmyUnits(squad, *record, name, spiritUnits, [&](const SpawnedUnit& entry) {
      return Unit::createCustomizedForUnitType(squad, owner, customization, S32(entry.mUnitId),
                                               S32(entry.mUnitTypeId));
   });
   if (!squad)
      return nullptr;
   if (squad->getUnitCount() == 0 || !unitType)
   {
      Con::warnf("Warning, could not create any units: %d", S32(record->mSquadTypeId));
      // The squad is registered by now, so it goes through deleteObject instead of a plain delete.
      discard(squad);
      return nullptr;
   }
   takeTypeValues(*squad, *unitType);
   return finishArmySquad(squad, *record, owner ? owner->getTeam() : -1) ? squad : nullptr;
}

Squad* createTemplateSquad(const SpawnedArmyUnitTemplate* record, ThaumarchsConnection* connection, Match* match)
{
   if (!record)
      return nullptr;
   Con::printf("=================");
   Con::printf("Creating Squad %d", S32(record->mSquadId));
   Con::printf("=================");
   // The record brings values and stats, but the unit name and scale come from the match's own
   // template, so without a match or a known template id there is no squad.
   const std::shared_ptr<UnitTemplate> unitTemplate = match ? match->getUnitTemplate(record->mTemplateId) : nullptr;
   GameBaseData* data = squadDataBlock();
   if (!unitTemplate || !data)
      return nullptr;
   SimObjectPtr<ThaumarchsConnection> owner(connection);
   auto* made = new Squad(record->mSquadName, S32(record->mUnits.size()), S32(record->mSquadId));
   made->setPlayerId(owner ? owner->getPlayerId() : -1);
   made->setMoraleEnabled(record->mOrdinary);
   Squad* squad = enter(made, data);
   if (!squad || !fileWithClient(owner, squad))
      return nullptr;
   UnitSpawnTemplate spawnTemplate;
   spawnTemplate.templateId = S32(record->mTemplateId);
   // A scale of 0 or less counts as not given and leaves the spawn template's default.
   if (unitTemplate->mScale > 0.0f)
      spawnTemplate.unitScale = unitTemplate->mScale;
   squad = addArmyUnits(squad, *record, record->mSquadName, false, [&](const SpawnedUnit& entry) {
      return Unit::createFromTemplate(owner, S32(entry.mUnitId), squad, spawnTemplate);
   });
   if (!squad)
      return nullptr;
   if (squad->getUnitCount() == 0)
   {
      Con::warnf("Warning, could not create any units from template: %d", S32(record->mTemplateId));
      discard(squad);
      return nullptr;
   }
   takeRecordValues(*squad, *record, unitTemplate->mUnitName);
   return finishArmySquad(squad, *record, owner ? owner->getTeam() : -1) ? squad : nullptr;
}

// --- summons ------------------------------------------------------------------------------------------

SquadSummon* createSummonedSquad(const SpawnedSquad* record, const Point3F& position,
                                 ThaumarchsConnection* connection, F32 lifeValue, S32 team, Squad* summoner)
{
   if (!record)
      return nullptr;
   Con::printf("=================");
   Con::printf("Creating Summon %d", S32(record->mSquadId));
   Con::printf("=================");
   UnitType* type = UnitType::findById(S32(record->mSquadTypeId));
   GameBaseData* data = squadDataBlock();
   if (!type || !Squad::currentMatch() || !data)
      return nullptr;
   SimObjectPtr<ThaumarchsConnection> owner(connection);
   // The size comes from the unit type here, while the other creations pass the number of units in
   // the record.
   auto* made = new SquadSummon(type->getSquadUnitCount(), type->getUnitName(), summoner, S32(record->mSquadId));
   // Set before enter registers the squad, so the type's values, the centre and the life time are
   // in place when onAdd runs.
   takeTypeValues(*made, *type);
   made->setPlayerId(owner ? owner->getPlayerId() : -1);
   made->setMoraleEnabled(record->mOrdinary);
   made->setCenter(position);
   made->setLifeTime(lifeValue);
   SquadSummon* squad = enter(made, data);
   if (!squad || !fileWithClient(owner, squad))
      return nullptr;
   SimObjectPtr<SquadSummon> self(squad);
   const std::string name = squad->getUnitName();
   const bool filled = nullptr != addArmyUnits(squad, *record, name, false, [&](const SpawnedUnit& entry) {
      Unit* unit = Unit::createForUnitType(owner, S32(entry.mUnitId), S32(entry.mUnitTypeId), squad);
      if (unit)
      {
         // Position and team are set inside the factory, so they hold before addArmyUnits
         // announces the unit to the clients.
         unit->setPosition(position);
         unit->setTeam(team);
      }
      return unit;
   });
   if (!filled || !self)
      return nullptr;
   // The team is the caller's, not the owner's as for army squads.
   if (!finishArmySquad(squad, *record, team))
      return nullptr;
   squad->moveTo(towardsOrigin(position, 4.0f), false, true);
   return self;
}

// --- mob squads ---------------------------------------------------------------------------------------

MobSquad* createMobSquad(const SpawnedMobSquad* record, ActionPointLocation* location, S32 team)
{
   if (!record || !location)
      return nullptr;
   announceMobSquad(record->mSquadId);
   UnitType* type = UnitType::findById(S32(record->mSquadTypeId));
   if (!type)
   {
      Con::errorf("Error, could not find unittype: %d", S32(record->mSquadTypeId));
      return nullptr;
   }
   GameBaseData* data = squadDataBlock();
   if (!Squad::currentMatch() || !data)
      return nullptr;
   SimObjectPtr<UnitType> unitType(type);
   // Kept as a guard because the AI script and the mob creation can delete the location; a lost
   // one is treated below like a squad without mobs.
   SimObjectPtr<ActionPointLocation> spawnLocation(location);
   const S32 typeId = S32(record->mSquadTypeId);
   auto* made = new MobSquad(type->getUnitName(), S32(record->mUnits.size()), S32(record->mSquadId));
   MobSquad* squad = enterMobSquad(made, data, type->getUnitName(), team, location->getPosition());
   if (!squad || !unitType)
   {
      // Also reached with a null squad, which discard ignores; otherwise it removes a squad whose
      // unit type has vanished.
      discard(squad);
      return nullptr;
   }
   takeTypeValues(*squad, *unitType);
   squad = addMobs(squad, *record, team, [&](const SpawnedUnit& entry) {
      Mob* mob = Mob::createFromUnitType(typeId, S32(entry.mUnitId), squad);
      if (!mob)
         Con::errorf("Error, could not create mob: %d", typeId);
      return mob;
   });
   if (!squad)
      return nullptr;
   if (squad->getUnitCount() == 0 || !spawnLocation)
   {
      Con::warnf("Warning, could not create any units: %d", typeId);
      discard(squad);
      return nullptr;
   }
   if (!armMobSquad(squad, *record, team))
      return nullptr;
   // Fetched again because scripts have run since the first check. Only a single-player match
   // gives these mobs its regeneration rate.
   Match* match = Squad::currentMatch();
   if (match && match->isSinglePlayer())
      squad->setRegenRate(match->mMobRegenRate);
   return finishMobSquad(squad, *record, spawnLocation);
}

MobSquad* createTemplateMobSquad(const SpawnedMobTemplate* record, ActionPointLocation* location, S32 team,
                                 Match* match)
{
   if (!record || !location)
      return nullptr;
   announceMobSquad(record->mSquadId);
   GameBaseData* data = squadDataBlock();
   if (!data)
   {
      Con::errorf("Could not find squad datablock ");
      return nullptr;
   }
   const std::shared_ptr<UnitTemplate> unitTemplate = match ? match->getUnitTemplate(record->mTemplateId) : nullptr;
   if (!unitTemplate)
      return nullptr;
   // Copied now because match is a plain pointer and the scripts run below may delete the match
   // before the rate is used. Unlike in createMobSquad, the rate applies in every kind of match.
   const F32 regenRate = match->mMobRegenRate;
   SimObjectPtr<ActionPointLocation> spawnLocation(location);
   auto* made = new MobSquad(record->mName, S32(record->mUnits.size()), S32(record->mSquadId));
   MobSquad* squad = enterMobSquad(made, data, record->mName, team, location->getPosition());
   if (!squad)
      return nullptr;
   takeRecordValues(*squad, *record, unitTemplate->mUnitName);
   squad->setDisplayName(mobDisplayName(*record));
   UnitSpawnTemplate spawnTemplate;
   spawnTemplate.templateId = S32(record->mTemplateId);
   if (unitTemplate->mScale > 0.0f)
      spawnTemplate.unitScale = unitTemplate->mScale;
   squad = addMobs(squad, *record, team, [&](const SpawnedUnit& entry) {
      Mob* mob = Mob::createFromTemplate(spawnTemplate, S32(entry.mUnitId), squad);
      if (!mob)
         Con::errorf("Error, could not create mob: %s", record->mName.c_str());
      return mob;
   });
   if (!squad)
      return nullptr;
   if (squad->getUnitCount() == 0 || !spawnLocation)
   {
      Con::warnf("Warning, could not create any units: %s", record->mName.c_str());
      discard(squad);
      return nullptr;
   }
   if (!armMobSquad(squad, *record, team))
      return nullptr;
   // The squad gets its own copies, so it does not depend on the record, and null entries are
   // dropped. This happens before finishMobSquad hands out the first orders.
   std::vector<MobBehaviour> behaviours;
   for (const std::shared_ptr<MobBehaviour>& behaviour : record->mBehaviours)
      if (behaviour)
         behaviours.push_back(*behaviour);
   squad->setBehaviours(behaviours);
   squad->setRegenRate(regenRate);
   return finishMobSquad(squad, *record, spawnLocation);
}

// --- the match's ability hooks ---------------------------------------------------------------------------

namespace
{
// Turns ability effects into requests of the match: a resurrection goes to the match itself, a
// summon to the server as a message. Without a match both do nothing.
class MatchAbilityHooks : public AbilityHooks
{
public:
   void resurrect(Squad& target, Squad* caster, Ability& ability) override
   {
      if (Match* match = mMatch)
         match->requestResurrect(caster, &target, &ability);
   }
   void summon(Squad* caster, Ability& ability, const Point3F& point) override
   {
      if (!mMatch)
         return;
      // The fields stay empty rather than 0 when unknown: without a caster both are missing, and a
      // caster without commander sends its id but no team.
      std::optional<U32> casterId;
      std::optional<U32> team;
      if (caster)
      {
         casterId = U32(caster->getSquadId());
         if (Unit* commander = caster->getCommander())
            team = U32(commander->getTeam());
      }
      // make may refuse the values; then, or without a coupling, the summon is dropped silently.
      auto part = RequestSummonMessage::make(casterId, team, point.x, point.y, point.z, ability.getAbilityId());
      if (part)
         if (ServerCoupling* coupling = ServerCoupling::findInstance())
            coupling->sendActionPointMessage(nullptr, MatchStateMessage(*part));
   }
   // Turns null by itself when the match is deleted, so the hooks may outlive it.
   SimObjectPtr<Match> mMatch;
};

MatchAbilityHooks& matchHooks()
{
   // One instance for the whole process: AbilityHooks is given its address, so it must not go away
   // while installed.
   static MatchAbilityHooks hooks;
   return hooks;
}
} // namespace

void installMatchAbilityHooks(Match& match)
{
   // The match is set first, so the hooks have it from the moment they are installed. Installing
   // for a second match replaces the first.
   matchHooks().mMatch = &match;
   AbilityHooks::install(&matchHooks());
}

void removeMatchAbilityHooks(Match& match)
{
   // If match B was installed after A, a late removal of A leaves B's hooks alone. A null pointer,
   // from a match already deleted, still goes on to the clean-up.
   Match* installed = matchHooks().mMatch;
   if (installed && installed != &match)
      return;
   matchHooks().mMatch = nullptr;
   // Other hooks installed in the meantime stay; only this file's own are taken out.
   if (&AbilityHooks::get() == &matchHooks())
      AbilityHooks::install(nullptr);
}
} // namespace Thaumarchs::GameServer
