// The network classes the engine and the game register, by kind, in the
// game's class group: a connection's peer must register exactly these (the
// connect handshake compares a check value of their names), so a class
// added or removed shows here first.
#include "console/consoleObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace
{
// Classes this test program adds for its own tests.
const std::set<std::string> kTestClasses = {"TickProbe", "BigTestData"};

std::vector<std::string> registered(NetClassType type)
{
   std::vector<std::string> names;
   for (AbstractClassRep* rep = AbstractClassRep::getClassList(); rep; rep = rep->nextClass)
      if (rep->mClassType == type && (rep->mClassGroupMask & (1 << NetClassGroupGame)) &&
          !kTestClasses.count(rep->getClassName()))
         names.push_back(rep->getClassName());
   std::sort(names.begin(), names.end());
   return names;
}

TEST(NetworkClasses, TheEngineAndTheGameRegisterTheseClasses)
{
   std::vector<std::string> objects = {"Camera", "GameBase", "NetObject", "ShapeBase", "SimpleNetObject",
                                       "TerrainBlock"};
   std::vector<std::string> dataBlocks = {"AudioDescription", "AudioEnvironment", "AudioProfile",
                                          "AudioSampleEnvironment", "CameraData", "GameBaseData",
                                          "ShapeBaseData", "SimDataBlock"};
   std::vector<std::string> events = {"ActionNetEvent", "ConnectionMessageEvent", "FileChunkEvent",
                                      "FileDownloadRequestEvent", "GhostAlwaysObjectEvent", "NetStringEvent",
                                      "PathManagerEvent", "RemoteCommandEvent", "SetMissionCRCEvent",
                                      "Sim2DAudioEvent", "Sim3DAudioEvent", "SimDataBlockEvent",
                                      "SimpleMessageEvent"};
   // The mission's area, markers and paths and the path camera.
   objects.insert(objects.end(), {"Marker", "MissionArea", "MissionMarker", "PathCamera", "SpawnSphere", "WayPoint"});
   dataBlocks.insert(dataBlocks.end(), {"MissionMarkerData", "PathCameraData"});
   // Static scenery and shape constructors.
   objects.insert(objects.end(), {"AnimatedStatic", "TSStatic"});
   dataBlocks.insert(dataBlocks.end(), {"TSShapeConstructor"});
   // The player, items and physical zones.
   objects.insert(objects.end(), {"Item", "PhysicalZone", "Player"});
   dataBlocks.insert(dataBlocks.end(), {"ItemData", "PlayerData"});
   // The effects (particles, emitters, nodes, explosions, debris, lights,
   // precipitation).
   objects.insert(objects.end(), {"ParticleEmitterNode", "Precipitation", "fxLight", "fxSunLight"});
   // Ground cover: the foliage and shape replicators and the copies of shapes.
   objects.insert(objects.end(), {"fxFoliageReplicator", "fxShapeReplicatedStatic", "fxShapeReplicator"});
   dataBlocks.insert(dataBlocks.end(), {"DebrisData", "ExplosionData", "ParticleData", "ParticleEmitterData",
                                        "ParticleEmitterNodeData", "PrecipitationData", "fxLightData"});
   // Static shapes with datablocks.
   objects.insert(objects.end(), {"ScopeAlwaysShape", "StaticShape"});
   dataBlocks.insert(dataBlocks.end(), {"StaticShapeData"});
   // Shape images and projectiles.
   objects.insert(objects.end(), {"Projectile"});
   dataBlocks.insert(dataBlocks.end(), {"ProjectileData", "ShapeBaseImageData"});
   // Triggers.
   objects.insert(objects.end(), {"Trigger"});
   // Sounds placed in a mission.
   objects.insert(objects.end(), {"AudioEmitter"});
   dataBlocks.insert(dataBlocks.end(), {"TriggerData"});
   // The outdoor scene: sky, sun, water and decals.
   objects.insert(objects.end(), {"Sky", "Sun", "WaterBlock"});
   dataBlocks.insert(dataBlocks.end(), {"DecalData"});
   // Battle units.
   objects.insert(objects.end(), {"RTSUnit"});
   dataBlocks.insert(dataBlocks.end(), {"RTSUnitData"});
   // The battle soldier, its squad and the unit image and ring events.
   objects.insert(objects.end(), {"Squad", "Unit"});
   dataBlocks.insert(dataBlocks.end(), {"UnitData"});
   events.insert(events.end(), {"SquadMountUnitImageEvent", "SquadMountUnitRingEvent", "SquadPlayAbilitySoundEvent",
                                "SquadUnmountUnitImageEvent", "SquadUnmountUnitRingEvent",
                                "UnitMountInititalImagesEvent"});
   // The battle's connection, cameras and props.
   objects.insert(objects.end(), {"AdvancedCamera", "DummyObject", "RTSCamera", "StaticBuilding", "ThaumCamera",
                                  "Tree", "Waterfall", "fxTreeReplicatedStatic", "fxTreeReplicator"});
   dataBlocks.insert(dataBlocks.end(), {"AdvancedCameraData", "CameraShakeData", "RTSCameraData", "ThaumCameraData"});
   events.insert(events.end(), {"CombatResolutionDisconnectEvent", "RTSCameraUpdate", "SetTeamEvent"});
   // Scene lighting: the mission lighting filter.
   objects.insert(objects.end(), {"lxMissionLightingFilter"});
   dataBlocks.insert(dataBlocks.end(), {"lxMissionLightingFilterData"});
   // Modifier auras: registered as network objects, never ghosted.
   objects.insert(objects.end(), {"ModifierAura"});
   // Summoned squads and a client's ability use.
   objects.insert(objects.end(), {"SquadSummon"});
   // The mob squads.
   objects.insert(objects.end(), {"Mob", "MobSquad"});
   events.insert(events.end(), {"SquadUseAbilityEvent"});
   // The battle's buildings and strategic locations.
   objects.insert(objects.end(), {"Building", "CapturePointLocation", "StrategicLocation", "TacticalLocation",
                                  "VictoryObjective"});
   // The bonus objectives, protection locations, loot pickups and hospitals.
   objects.insert(objects.end(), {"BonusObjective", "Hospital", "LootPickup", "ProtectionLocation"});
   dataBlocks.insert(dataBlocks.end(), {"BonusObjectiveData", "LootPickupData", "StrongholdData"});
   // The action points' locations by kind.
   objects.insert(objects.end(), {"APCapturePoint", "APCivilianSpawnLocation", "APExpeditionSpawnLocation",
                                  "APMobSpawnLocation", "APPlayerSpawnLocation", "APVictoryLocation", "APWaypoint",
                                  "ActionPointLocation"});
   objects.insert(objects.end(), {"APDestructablePoint", "APDialog", "APHospitalLocation", "APLootObjectPoint"});
   // The upgradeable locations and their owners' rally points.
   objects.insert(objects.end(), {"APUpgradeable", "APTacticalLocation", "APStronghold"});
   events.insert(events.end(), {"APUpgradeableRallypoint"});
   // The visibility graph's nodes.
   objects.insert(objects.end(), {"VGNode"});
   // The streamed terrain and the first-generation chunk terrain.
   objects.insert(objects.end(), {"AtlasInstance", "AtlasInstance2"});
   // The volume lights and the decal projectors level makers place.
   objects.insert(objects.end(), {"VolumeLight", "lxDecalProjector"});
   // The light objects.
   objects.insert(objects.end(), {"lxLightObject", "lxUniversalStaticLight"});
   dataBlocks.insert(dataBlocks.end(), {"lxLightObjectData", "lxUniversalStaticLightData"});
   // Placed buildings.
   objects.insert(objects.end(), {"InteriorInstance", "InteriorMap", "PathedInterior"});
   dataBlocks.insert(dataBlocks.end(), {"PathedInteriorData"});
   std::sort(objects.begin(), objects.end());
   std::sort(dataBlocks.begin(), dataBlocks.end());
   EXPECT_EQ(objects, registered(NetClassTypeObject));
   EXPECT_EQ(dataBlocks, registered(NetClassTypeDataBlock));
   std::sort(events.begin(), events.end());
   EXPECT_EQ(events, registered(NetClassTypeEvent));
}
} // namespace
