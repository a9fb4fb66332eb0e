// The squad creation of a match: the host turns a spawned squad record
// (spawnedSquad.h) into live objects: the squad with the datablock
// "SquadDataBlock", one unit per unit entry, the squad's values, stats,
// modifiers and abilities, and "<client>.sendUnitSquad(...)" for every
// client of "ClientGroup" so each learns which squad a new unit joins.
// The match's spawn handlers (matchSpawns.cpp, singlePlayerMissionSpawns.cpp)
// pick the operation and then place, register and order the squad.
//
// Every operation answers the squad, or null: a missing record, unit type,
// match, datablock or template, a failed registration, or a squad left
// without units (deleted). Registration, unit creation and the script calls
// may run scripts that delete the squad, its connection or its location:
// each is held by a safe pointer and the creation stops (null) when the
// squad went.
//
// A mob squad's AI script is "vexa/server/scripts/pve/ai/<name>.cs",
// where <name> is the first word of the unit type's name (or the template
// record's name). Only names of letters, digits and '_' are used, and only
// when the resource manager knows the file; anything else runs
// "DefaultAI". Main thread only.
#pragma once

#include "math/mPoint.h"
#include "platform/types.h"

#include <string>

class ThaumarchsConnection;

namespace Thaumarchs
{
class ActionPointLocation;
class MobSquad;
class Squad;
class SquadSummon;
class Unit;
} // namespace Thaumarchs

namespace Thaumarchs::GameServer
{
// The most squads one match keeps: the game server fills the table, so a
// spawn beyond it is refused.
constexpr U32 MaxMatchSquads = 4096;

class Match;
class SpawnedArmyUnitTemplate;
class SpawnedMobSquad;
class SpawnedMobTemplate;
class SpawnedSquad;

Squad* createArmySquad(const SpawnedSquad* record, ThaumarchsConnection* connection, bool spiritUnits);
Squad* createTemplateSquad(const SpawnedArmyUnitTemplate* record, ThaumarchsConnection* connection, Match* match);
SquadSummon* createSummonedSquad(const SpawnedSquad* record, const Point3F& position,
                                 ThaumarchsConnection* connection, F32 lifeValue, S32 team, Squad* summoner);
MobSquad* createMobSquad(const SpawnedMobSquad* record, ActionPointLocation* location, S32 team);
MobSquad* createTemplateMobSquad(const SpawnedMobTemplate* record, ActionPointLocation* location, S32 team,
                                 Match* match);

// The match's squad table has room for one more squad (refused with an
// error when not).
bool hasRoomForSquad(const Match& match);
// The team of a spawned mob: "$ThaumarchsMobTeam", or the local player's
// battle team for a mob on the local player's side (false without that
// connection: nothing is spawned).
bool mobSpawnTeam(const SpawnedMobSquad& record, S32& team);

// A ping of colour ("r g b a") on the battle minimap, when one is shown.
void pingOnMinimap(const Point3F& position, const char* colour);

// The AI script a mob squad of that name runs: the first word of the name
// when it is made of [A-Za-z0-9_] only and its script file exists, else
// "DefaultAI".
std::string mobScriptName(const std::string& name);
// point moved by distance towards the world origin in the horizontal plane
// (point itself at the origin).
Point3F towardsOrigin(const Point3F& point, F32 distance);
// Tells every client of "ClientGroup" that unit joined squad (compact: the
// mob form of the call, without blanks). False when a script deleted the
// squad.
bool tellClientsOfUnit(Unit* unit, Squad* squad, bool compact);

// While a match exists, a squad's resurrection ability asks the game server
// for the units and a summon ability sends the summon request; the match
// installs these when it is registered and removes them when it goes.
void installMatchAbilityHooks(Match& match);
void removeMatchAbilityHooks(Match& match);
} // namespace Thaumarchs::GameServer
