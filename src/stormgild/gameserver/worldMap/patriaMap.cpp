// The single-player island map: its records, the zone entry, the territory
// information with its cache, and the controller's handling of type 36.
#include "stormgild/gameserver/worldMap/patriaMap.h"

#include "stormgild/gameserver/wire/networkStream.h"
#include "stormgild/gameserver/worldMap/patriaMapMessage.h"
#include "stormgild/gameserver/worldMap/patriaObjectData.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/coupling/worldMapScreens.h"

#include <numbers>

namespace Thaumarchs::GameServer
{
// --- records -------------------------------------------------------------------------------

void PatriaMapTerritory::unpack(NetworkStream& stream)
{
   id = stream.readS32();
   isEnabled = stream.readBool();
   // The 4 is the size of one neighbour id, which lets the count be checked against the body
   // before the loop fills the vector.
   U32 count = stream.readSignedCount(4);
   for (U32 i = 0; i < count; ++i)
      neighbours.push_back(stream.readS32());
}

void PatriaMapSpecialMission::unpack(NetworkStream& stream)
{
   territoryId = stream.readS32();
   modelName = stream.readString();
   scaleX = stream.readS32();
   scaleY = stream.readS32();
   scaleZ = stream.readS32();
   defaultOrientation = stream.readBool();
   // The angle is read even when defaultOrientation is true, which keeps the stream in step for
   // the next record. Degrees become radians with the sign turned: 90 is stored as about -1.571.
   rotation = -(stream.readF32() * std::numbers::pi_v<F32> / 180.0f);
}

void PatriaMapZone::unpack(NetworkStream& stream)
{
   // The cast through S16 restores the sign: 0xFFFF becomes -1, where a plain widening to S32
   // would give 65535.
   id = S16(stream.readU16());
   islandNumber = S16(stream.readU16());
   name = stream.readString();
   // The three lists must be read in this order. Territories go into a map by id, where emplace
   // keeps the first of two equal ids; missions and objects go into vectors, which keep duplicates
   // and wire order.
   readRecords<PatriaMapTerritory>(
       stream, stream.readSignedShortCount(PatriaMapTerritory::MinRecordBytes),
       [this](const auto& territory) { territories.emplace(territory->id, territory); });
   readRecords<PatriaMapSpecialMission>(
       stream, stream.readSignedShortCount(PatriaMapSpecialMission::MinRecordBytes),
       [this](const auto& mission) { specialMissions.push_back(mission); });
   readRecords<PatriaObjectData>(stream,
                                 stream.readSignedShortCount(PatriaObjectData::MinRecordBytes),
                                 [this](const auto& object) { objects.push_back(object); });
}

std::shared_ptr<PatriaMapTerritory> PatriaMapZone::findTerritory(S32 territoryId) const
{
   auto found = territories.find(territoryId);
   return found == territories.end() ? nullptr : found->second;
}

void PatriaMap::unpack(NetworkStream& stream)
{
   readRecords<PatriaMapZone>(stream, stream.readSignedShortCount(PatriaMapZone::MinRecordBytes),
                              [this](const auto& zone) { mZones.emplace(zone->id, zone); });
}

void PatriaMap::resolveModelNames()
{
   // handlePatriaMapMessage calls this before it hands the map to the island screen.
   for (const auto& [id, zone] : mZones)
      for (const auto& object : zone->objects)
         object->resolveModelName();
}

std::shared_ptr<PatriaMapZone> PatriaMap::findZone(S32 zoneId) const
{
   auto found = mZones.find(zoneId);
   return found == mZones.end() ? nullptr : found->second;
}

std::shared_ptr<PatriaMapTerritory> PatriaMap::findCurrentTerritory(S32 territoryId) const
{
   // Until the first zone entry there is no current zone, and every lookup gives null.
   return mCurrentZone ? mCurrentZone->findTerritory(territoryId) : nullptr;
}

// --- messages ------------------------------------------------------------------------------

void PatriaMap::processMessage(const PatriaMapMessage& message)
{
   switch (message.getKind())
   {
   case PatriaMapMessage::ZoneEntered:
      onZoneEntered(message.getPayloadAs<PatriaMapZoneEnteredData>());
      break;
   case PatriaMapMessage::TerritoryInfo:
      // Passed as a shared pointer, unlike the zone entry, because the territory keeps it as its
      // cache. A payload of another type becomes null, which the handler ignores.
      onTerritoryInfo(std::dynamic_pointer_cast<PatriaMapTerritoryInfoData>(message.getPayload()));
      break;
   default:
      break;
   }
}

void PatriaMap::onZoneEntered(const PatriaMapZoneEnteredData* payload)
{
   if (!payload)
      return;
   std::shared_ptr<PatriaMapZone> zone = findZone(payload->zoneId);
   if (!zone)
      return;
   // Set before the screen is called, so that a territory request made from enterZone searches the
   // new zone. An unknown zone id has already returned above and leaves the old zone current.
   mCurrentZone = zone;
   if (PveIslandMapScreen* island = findPveIslandMap())
      island->enterZone(payload->territoryId, zone);
}

void PatriaMap::onTerritoryInfo(const std::shared_ptr<PatriaMapTerritoryInfoData>& payload)
{
   if (!payload)
      return;
   // Information about a territory outside the current zone is not cached, but the window below
   // still shows it.
   if (auto territory = findCurrentTerritory(payload->territoryId))
      territory->info = payload;
   if (PatriaInfoScreen* window = findPatriaInfo())
      window->showPatriaTerritoryInfo(*payload);
}

void PatriaMap::requestTerritoryInfo(S32 territoryId)
{
   auto territory = findCurrentTerritory(territoryId);
   // A cached answer is replayed through onTerritoryInfo without a message, so it is not refreshed
   // from the server here. An id the current zone lacks is still asked for.
   if (territory && territory->info)
   {
      // The cache may be replaced while it is shown: hold it.
      std::shared_ptr<PatriaMapTerritoryInfoData> cached = territory->info;
      onTerritoryInfo(cached);
      return;
   }
   if (ServerCoupling* coupling = ServerCoupling::findInstance())
      coupling->sendActionPointMessage(
          PatriaMapMessage(PatriaMapMessage::TerritoryInfoRequest,
                           std::make_shared<PatriaMapTerritoryInfoRequestData>(territoryId)));
}

void handlePatriaMapMessage(const PatriaMapMessage& message, std::shared_ptr<PatriaMap>& held)
{
   if (message.getKind() != PatriaMapMessage::Init)
   {
      // A copy: the screens may replace the held map while it works.
      if (std::shared_ptr<PatriaMap> map = held)
         map->processMessage(message);
      return;
   }
   auto* init = message.getPayloadAs<PatriaMapInitData>();
   // An Init without a map leaves the held one in place.
   if (!init || !init->map)
      return;
   // The new map is held even when there is no island screen to show it, so later messages reach
   // it.
   held = init->map;
   held->resolveModelNames();
   if (PveIslandMapScreen* island = findPveIslandMap())
      island->setPatriaMap(held);
}
} // namespace Thaumarchs::GameServer
