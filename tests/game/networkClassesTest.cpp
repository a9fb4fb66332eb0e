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

// The effects' classes (particles, emitters, nodes, explosions, debris).
const std::vector<std::string> kEffectObjects = {"ParticleEmitterNode"};
const std::vector<std::string> kEffectDataBlocks = {"DebrisData", "ExplosionData", "ParticleData",
                                                    "ParticleEmitterData", "ParticleEmitterNodeData"};
// Shape images and projectiles.
const std::vector<std::string> kImageObjects = {"Projectile"};
const std::vector<std::string> kImageDataBlocks = {"ProjectileData", "ShapeBaseImageData"};

std::vector<std::string> withSorted(std::vector<std::string> names, const std::vector<std::string>& more)
{
   names.insert(names.end(), more.begin(), more.end());
   std::sort(names.begin(), names.end());
   return names;
}

TEST(NetworkClasses, TheEngineAndTheGameRegisterTheseClasses)
{
   // The mission's area, markers and paths and the path camera.
   const std::vector<std::string> viewObjects = {"Marker",      "MissionArea", "MissionMarker",
                                                 "PathCamera", "SpawnSphere", "WayPoint"};
   const std::vector<std::string> viewDataBlocks = {"MissionMarkerData", "PathCameraData"};
   // The player, items and physical zones.
   const std::vector<std::string> playerObjects = {"Item", "PhysicalZone", "Player"};
   const std::vector<std::string> playerData = {"ItemData", "PlayerData"};
   std::vector<std::string> objects = {"Camera", "GameBase", "NetObject", "ShapeBase", "SimpleNetObject",
                                       "TerrainBlock"};
   std::vector<std::string> dataBlocks = {"AudioDescription", "AudioEnvironment", "AudioProfile",
                                          "AudioSampleEnvironment", "CameraData", "GameBaseData",
                                          "ShapeBaseData", "SimDataBlock"};
   for (const auto* more : {&kEffectObjects, &kImageObjects, &viewObjects, &playerObjects})
      objects = withSorted(objects, *more);
   for (const auto* more : {&kEffectDataBlocks, &kImageDataBlocks, &viewDataBlocks, &playerData})
      dataBlocks = withSorted(dataBlocks, *more);
   EXPECT_EQ(objects, registered(NetClassTypeObject));
   EXPECT_EQ(dataBlocks,
             registered(NetClassTypeDataBlock));
   EXPECT_EQ((std::vector<std::string>{"ActionNetEvent", "ConnectionMessageEvent", "FileChunkEvent",
                                       "FileDownloadRequestEvent", "GhostAlwaysObjectEvent",
                                       "NetStringEvent", "PathManagerEvent", "RemoteCommandEvent",
                                       "SetMissionCRCEvent", "Sim2DAudioEvent", "Sim3DAudioEvent",
                                       "SimDataBlockEvent", "SimpleMessageEvent"}),
             registered(NetClassTypeEvent));
}
} // namespace
