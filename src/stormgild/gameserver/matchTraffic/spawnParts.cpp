/*
 * Reads the squads, mob orders and deployment limits that the server sends during a battle. Most
 * parts read a few ids of their own and leave the nested record to its own read method. Fields
 * follow one another without offsets, so each record must consume exactly its bytes for the next
 * field to be right. Repeated records are led by a signed count and appended in wire order.
 */
#include "stormgild/gameserver/matchTraffic/spawnParts.h"

#include "console/console.h"

namespace Thaumarchs::GameServer
{
namespace
{
// The shortest records: a squad with three empty lists, a mob order without
// points.
constexpr U32 MinSquadBytes = 24;
constexpr U32 MinMobOrderBytes = 11;

S32 readShort(NetworkStream& stream)
{
   // Sign-extends, so 0xFFFF gives -1 and not 65535.
   return S16(stream.readU16());
}
} // namespace

void SpawnMobMessage::unpack(NetworkStream& stream)
{
   mSquad.read(stream);
}

void SpawnUnitWaveMessage::unpack(NetworkStream& stream)
{
   mActionPointId = stream.readU32();
   for (U32 n = stream.readSignedCount(MinSquadBytes); n > 0; --n)
   {
      // True makes the squad an ordinary one, as opposed to a spirit.
      auto squad = std::make_unique<SpawnedSquad>(true);
      squad->read(stream);
      mSquads.push_back(std::move(squad));
   }
}

void SpawnUnitSquadMessage::unpack(NetworkStream& stream)
{
   mActionPointId = stream.readU32();
   // A virtual call, which lets this one unpack serve the spirit and army template parts too. It
   // must precede the read, since mSquad is null until then.
   makeSquadRecord();
   mSquad->read(stream);
}

void MobOrderUpdateMessage::unpack(NetworkStream& stream)
{
   mActionPointId = stream.readU32();
   for (U32 n = stream.readSignedCount(MinMobOrderBytes); n > 0; --n)
      mOrders.emplace_back().read(stream);
}

void WaveSpawnStatusMessage::unpack(NetworkStream& stream)
{
   Con::printf("WaveSpawnStatusMessage::unpack()");
   U32 count = stream.readSignedShortCount(4);
   Con::printf("%d units", S32(count));
   for (; count > 0; --count)
   {
      S32 unitTypeId = readShort(stream);
      S32 units = readShort(stream);
      Con::printf("%d: %d", unitTypeId, units);
      // emplace ignores a type already present, though the log line above still shows the repeated
      // pair.
      mUnitCounts.emplace(unitTypeId, units);
   }
   for (U32 n = stream.readSignedShortCount(2); n > 0; --n)
      mLeaders.insert(readShort(stream));
}

S32 WaveSpawnStatusMessage::getUnitCount(S32 unitTypeId) const
{
   auto found = mUnitCounts.find(unitTypeId);
   // A listed count is returned as it was read, so a negative one stays negative.
   return found == mUnitCounts.end() ? 0 : found->second;
}

void SpawnSummonMessage::unpack(NetworkStream& stream)
{
   mX = stream.readF32();
   mY = stream.readF32();
   mZ = stream.readF32();
   mLifeValue = stream.readU32();
   mLocalClient = stream.readBool();
   mTeam = stream.readU32();
   // The squad's length varies, so the summoner id can only be found by reading the squad first.
   mSquad.read(stream);
   mSummonerSquadId = stream.readU32();
}

void PerformResurrectMessage::unpack(NetworkStream& stream)
{
   // 8 is the size of one entry, two u32 ids; the other fields of SpawnedUnit keep their defaults.
   for (U32 n = stream.readSignedCount(8); n > 0; --n)
   {
      SpawnedUnit& unit = mUnits.emplace_back();
      unit.mUnitId = stream.readU32();
      unit.mUnitTypeId = stream.readU32();
   }
   mSquadId = stream.readU32();
}

void SpawnCivilianSquadMessage::unpack(NetworkStream& stream)
{
   mPlayerId = stream.readU32();
   mSquad.read(stream);
}

void SpawnMobTemplateMessage::unpack(NetworkStream& stream)
{
   // A new template for each read, so a reference taken earlier is not overwritten.
   mTemplate = std::make_shared<SpawnedMobTemplate>();
   mTemplate->read(stream);
}
} // namespace Thaumarchs::GameServer
