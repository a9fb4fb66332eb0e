// The island tools' zone definition files: one XML document holding, per
// island (zone), its header, its territories with their neighbour links and
// texts, and the dynamic meshes and particle systems placed on it. Only the
// island connections editor reads and writes them ("island_connections.xml",
// "island_complements.xml", the autosave "islandautosave.tmp"); paths are
// plain files of the working folder, not resources.
//
//   <battlemap>
//     <zone filename="island1" id="3" name="..." soulshards="0" level="2">
//       <territory id="1" isedge="true">
//         <name>..</name> <icon/> <preferredingredient/> <climate_maps/>
//         <bonus/> <level>0</level> <maxlevel>0</maxlevel> <comment/>
//         <description/> <sound/> <territory_type/>
//         <neighbor id="2"/> ...
//       </territory>
//       <dynamic_mesh name="Unnamed_0" id="3">
//         <position x="1" y="2" z="0"/> <rotation>0.5</rotation> <scale>1</scale>
//       </dynamic_mesh>
//       <particle_system name="smoke" emitter="SmokeEmitter">
//         <position x="0" y="0" z="0"/>
//       </particle_system>
//     </zone>
//   </battlemap>
//
// Texts keep their blanks and line breaks (white-space condensing is off);
// a text of white space only reads as no text. Numbers are written and read
// in the C locale whatever the process locale is: floats as printf's "%g"
// (6 significant digits), integers and floats read as atoi and atof (leading
// blanks skipped, the longest number prefix, 0 without one).
#pragma once

#include "platform/types.h"
#include "game/objects/tsStatic.h"

#include <map>
#include <memory>
#include <string>
#include <vector>


namespace Thaumarchs
{
struct IslandEmitterRecord;

struct TerritoryDefinition
{
   bool isEdge = false;
   std::vector<S32> neighbours;
   S32 level = 0;
   S32 maxLevel = 0;
   std::string name;
   std::string icon;
   std::string preferredIngredient;
   std::string comment;
   std::string climateMaps;
   std::string bonus;
   std::string description;
   std::string territoryType;
   std::string sound;
};

struct DynamicMeshDefinition
{
   S32 type = 0; // the mesh type number (0 "Campfire" .. 7 "city_level5")
   F32 x = 0.0f, y = 0.0f, z = 0.0f;
   F32 rotation = 0.0f; // radians about the vertical axis
   F32 scale = 1.0f;
   SimObjectPtr<TSStatic> object; // the shape showing it; never in the file
};

struct ParticleSystemDefinition
{
   std::string emitter; // a ParticleEmitterData's name
   F32 x = 0.0f, y = 0.0f, z = 0.0f;
   std::shared_ptr<IslandEmitterRecord> effect; // never in the file
};

using TerritoryTable = std::map<S32, TerritoryDefinition>;
// Names in byte order (std::string compares bytes).
using DynamicMeshTable = std::map<std::string, DynamicMeshDefinition>;
using ParticleSystemTable = std::map<std::string, ParticleSystemDefinition>;

// One zone. The three tables are borrowed: the record never owns them, so
// copies share them.
struct ZoneDefinition
{
   TerritoryTable* territories = nullptr;
   DynamicMeshTable* dynamicMeshes = nullptr;
   ParticleSystemTable* particleSystems = nullptr;
   S32 id = 0;
   std::string name = "NO_NAME";
   S32 soulShards = 0;
   S32 level = 0;
   std::string fileName;
};

// What a read gives: the zones in document order, and the tables they point
// into, which live as long as this.
struct ZoneDefinitionFile
{
   struct Tables
   {
      TerritoryTable territories;
      DynamicMeshTable dynamicMeshes;
      ParticleSystemTable particleSystems;
   };
   std::vector<ZoneDefinition> zones;
   std::vector<std::unique_ptr<Tables>> tables;
};

// Every "zone" of the file's first "battlemap"; no zones for a file that is
// missing, not well-formed or without "battlemap".
ZoneDefinitionFile readZoneDefinitions(const std::string& path);
// Parses text as a zone definition file (what readZoneDefinitions does with
// the file's text).
ZoneDefinitionFile parseZoneDefinitions(const std::string& text);
// Writes the zones in order (replacing the file); false when it cannot be
// opened or a write fails.
bool writeZoneDefinitions(const std::vector<ZoneDefinition>& zones, const std::string& path);
// The document text writeZoneDefinitions writes.
std::string printZoneDefinitions(const std::vector<ZoneDefinition>& zones);

// --- numbers in the C locale ------------------------------------------------------------------
// As printf's "%g": 6 significant digits, no trailing zeros.
std::string zoneFloatText(F32 value);
// As atof: leading blanks, the longest number prefix, 0 without one.
F32 zoneFloatFromText(const char* text);
} // namespace Thaumarchs
