// The spawn parts of the game server's match updates: squads that enter the
// battle, the orders of its mob squads, and what the local player may still
// deploy. The squad and mob order records are spawnedSquad.h's; each part
// owns the records it read. (Bodies after the u32 part kind; integers
// big-endian, f32 the IEEE bits as a u32, flag = 1 byte, true only for 1;
// an s32 or s16 count of 0 or less means none.)
//
//   kind  class                          body
//    1    SpawnMobMessage                SpawnedMobSquad
//    7    SpawnUnitWaveMessage           u32 action point id, s32 n,
//                                        n x SpawnedSquad (ordinary)
//    8    SpawnUnitSquadMessage          u32 action point id, SpawnedSquad
//                                        (ordinary)
//   10    MobOrderUpdateMessage          u32 action point id, s32 n,
//                                        n x mob order
//   13    WaveSpawnStatusMessage         s16 n, n x (s16 unit type id,
//                                        s16 count), s16 m, m x s16 leader id
//   23    SpawnSpiritSquadMessage        u32 action point id,
//                                        SpawnedSpiritSquad
//   24    SpawnSummonMessage             f32 x, y, z, u32 life value, flag
//                                        local client, u32 team,
//                                        SpawnedSquad (ordinary), u32
//                                        summoner squad id
//   25    PerformResurrectMessage        s32 n, n x (u32 unit id, u32 unit
//                                        type id), u32 squad id
//   29    SpawnCivilianSquadMessage      u32 player id (whose team the
//                                        civilians take), SpawnedMobSquad
//   32    SpawnMobTemplateMessage        SpawnedMobTemplate
//   35    SpawnArmyUnitTemplateMessage   u32 action point id,
//                                        SpawnedArmyUnitTemplate
#pragma once

#include "stormgild/gameserver/matchTraffic/actionDataMessage.h"
#include "stormgild/gameserver/match/spawnedSquad.h"

#include <map>
#include <memory>
#include <set>
#include <vector>

namespace Thaumarchs::GameServer
{
class SpawnMobMessage : public ActionDataMessage
{
public:
   void unpack(NetworkStream& stream) override;

   SpawnedMobSquad mSquad;
};

class SpawnUnitWaveMessage : public ActionDataMessage
{
public:
   void unpack(NetworkStream& stream) override;

   U32 mActionPointId = 0;
   std::vector<std::unique_ptr<SpawnedSquad>> mSquads;
};

// One squad at an action point. The record's class is the part's
// (makeSquadRecord); the spirit flag is set only for the spirit part, and
// an ordinary squad is one that is not a spirit.
class SpawnUnitSquadMessage : public ActionDataMessage
{
public:
   SpawnUnitSquadMessage() = default;
   void unpack(NetworkStream& stream) override;
   // Replaces the record with a new empty one of the part's class.
   virtual void makeSquadRecord() { mSquad = std::make_unique<SpawnedSquad>(!mSpirit); }

   bool isSpirit() const { return mSpirit; }
   U32 mActionPointId = 0;
   std::unique_ptr<SpawnedSquad> mSquad;

protected:
   explicit SpawnUnitSquadMessage(bool spirit) : mSpirit(spirit) {}

private:
   bool mSpirit = false;
};

class SpawnSpiritSquadMessage : public SpawnUnitSquadMessage
{
public:
   SpawnSpiritSquadMessage() : SpawnUnitSquadMessage(true) {}
   void makeSquadRecord() override { mSquad = std::make_unique<SpawnedSpiritSquad>(); }
};

class SpawnArmyUnitTemplateMessage : public SpawnUnitSquadMessage
{
public:
   void makeSquadRecord() override { mSquad = std::make_unique<SpawnedArmyUnitTemplate>(); }
};

class MobOrderUpdateMessage : public ActionDataMessage
{
public:
   void unpack(NetworkStream& stream) override;

   U32 mActionPointId = 0;
   std::vector<MobOrderRecord> mOrders;
};

// How many units of each type, and which leaders, the local player may still
// deploy. Reading logs what it reads. A unit type given twice keeps its
// first count.
class WaveSpawnStatusMessage : public ActionDataMessage
{
public:
   void unpack(NetworkStream& stream) override;

   // The units of a type still available; 0 for a type not listed.
   S32 getUnitCount(S32 unitTypeId) const;
   bool isLeaderAvailable(S32 leaderId) const { return mLeaders.count(leaderId) != 0; }

   std::map<S32, S32> mUnitCounts;
   std::set<S32> mLeaders;
};

class SpawnSummonMessage : public ActionDataMessage
{
public:
   void unpack(NetworkStream& stream) override;

   F32 mX = 0.0f;
   F32 mY = 0.0f;
   F32 mZ = 0.0f;
   U32 mLifeValue = 0;
   // True: the summon belongs to the host's own local client; false: to the
   // squad record's owner.
   bool mLocalClient = false;
   U32 mTeam = 0;
   SpawnedSquad mSquad{true};
   U32 mSummonerSquadId = 0;
};

class PerformResurrectMessage : public ActionDataMessage
{
public:
   void unpack(NetworkStream& stream) override;

   std::vector<SpawnedUnit> mUnits;
   U32 mSquadId = 0;
};

class SpawnCivilianSquadMessage : public ActionDataMessage
{
public:
   void unpack(NetworkStream& stream) override;

   U32 mPlayerId = 0;
   SpawnedMobSquad mSquad;
};

class SpawnMobTemplateMessage : public ActionDataMessage
{
public:
   void unpack(NetworkStream& stream) override;

   // The match takes the reference over.
   std::shared_ptr<SpawnedMobTemplate> mTemplate;
};
} // namespace Thaumarchs::GameServer
