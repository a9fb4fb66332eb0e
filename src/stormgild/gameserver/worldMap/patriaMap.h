// PatriaMap: the player's own island world for single-player play, as the
// game server sends it whole (PatriaMapMessage kind 3) and then drives it
// with zone entries and territory information. The connection controller
// holds the current map by shared pointer; the single-player island control
// draws it and asks it for territory information.
//
// Zone record (encodings of bufferStream.h, "signed" counts 0 or less for
// none; a later duplicate id is dropped):
//   u16 id (signed)   u16 island number (signed)   string name
//   u16 territory count (signed), territory records
//   u16 special-mission count (signed), special-mission records
//   u16 object count (signed), PatriaObjectData records
// Territory record:
//   u32 id   bool enabled   u32 neighbour count (signed), u32 neighbour ids
// Special-mission record:
//   u32 territory id   string model name   u32 scale x, y, z
//   bool default orientation   f32 angle in degrees (kept as -angle in radians)
//
// Read on the connection thread, used on the main thread, no locks. Zone and
// territory ids from the server are only ever looked up, never used as
// positions: messages about zones or territories the map lacks are ignored.
#pragma once

#include "platform/types.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Thaumarchs::GameServer
{
class MobDescription;
class NetworkStream;
class PatriaMapMessage;
class PatriaMapTerritoryInfoData;
class PatriaMapZoneEnteredData;
class PatriaObjectData;

class PatriaMapTerritory
{
public:
   static constexpr U32 MinRecordBytes = 4 + 1 + 4;

   virtual ~PatriaMapTerritory() = default;
   virtual void unpack(NetworkStream& stream);

   S32 id = 0;
   // The island control walks only to enabled territories.
   bool isEnabled = false;
   std::vector<S32> neighbours;
   // The last information received for it; kept for the map's life.
   std::shared_ptr<PatriaMapTerritoryInfoData> info;
};

class PatriaMapSpecialMission
{
public:
   static constexpr U32 MinRecordBytes = 4 + 2 + 3 * 4 + 1 + 4;

   virtual ~PatriaMapSpecialMission() = default;
   virtual void unpack(NetworkStream& stream);

   S32 territoryId = 0;
   std::string modelName;
   S32 scaleX = 10;
   S32 scaleY = 10;
   S32 scaleZ = 10;
   // False: the model turns by rotation radians about the vertical axis.
   bool defaultOrientation = true;
   F32 rotation = 0.0f;
};

class PatriaMapZone
{
public:
   static constexpr U32 MinRecordBytes = 2 + 2 + 2 + 3 * 2;

   void unpack(NetworkStream& stream);
   std::shared_ptr<PatriaMapTerritory> findTerritory(S32 territoryId) const;

   S32 id = 0;
   // The island control builds the zone's island scene only when non-zero.
   S32 islandNumber = 0;
   std::string name;
   std::string secondText; // never sent; stays empty
   std::map<S32, std::shared_ptr<PatriaMapTerritory>> territories;
   std::vector<std::shared_ptr<PatriaMapSpecialMission>> specialMissions;
   std::vector<std::shared_ptr<PatriaObjectData>> objects;
};

class PatriaMap
{
public:
   virtual ~PatriaMap() = default;
   virtual void unpack(NetworkStream& stream);

   // Main thread, once the map arrived: the objects' model names.
   void resolveModelNames();

   // Kind 4 and 5 go to their handlers; other kinds are dropped.
   void processMessage(const PatriaMapMessage& message);
   void onZoneEntered(const PatriaMapZoneEnteredData* payload);
   void onTerritoryInfo(const std::shared_ptr<PatriaMapTerritoryInfoData>& payload);
   // Shows the cached information of a territory of the current zone, or
   // asks the server for it (kind 6).
   void requestTerritoryInfo(S32 territoryId);

   std::shared_ptr<PatriaMapZone> findZone(S32 zoneId) const;
   const std::shared_ptr<PatriaMapZone>& getCurrentZone() const { return mCurrentZone; }
   const std::map<S32, std::shared_ptr<PatriaMapZone>>& getZones() const { return mZones; }

private:
   std::shared_ptr<PatriaMapTerritory> findCurrentTerritory(S32 territoryId) const;

   std::shared_ptr<PatriaMapZone> mCurrentZone;
   std::map<S32, std::shared_ptr<PatriaMapZone>> mZones;
};

// What the connection controller does with a received type 36 message:
// kind 3 replaces held (when it carries a map) and gives it to the
// single-player island control; every other kind goes to the held map, if
// any. Main thread.
void handlePatriaMapMessage(const PatriaMapMessage& message, std::shared_ptr<PatriaMap>& held);
} // namespace Thaumarchs::GameServer
