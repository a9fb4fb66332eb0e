/*
 * Builds a match's player table from its information record, answers lookups on it and takes the
 * match down again. readInfo fills mPlayers and mPoints, then resolves the host. A player's unit
 * pool and waves can be made only once it has a patria, and the waves are built on that pool.
 * Players hold these objects in SimObjectPtr slots, which turn null when the object is deleted
 * elsewhere.
 */
#include "stormgild/gameserver/match/match.h"
#include "stormgild/gameserver/match/squadCreation.h"

#include "console/console.h"
#include "stormgild/gameserver/match/matchSettings.h"
#include "stormgild/gameserver/wire/networkStream.h"
#include "stormgild/gameserver/match/patria.h"
#include "stormgild/gameserver/coupling/userInfo.h"
#include "stormgild/unit/objectives.h"
#include "stormgild/unit/unitPool.h"
#include "stormgild/unit/unitType.h"
#include "stormgild/unit/wave.h"
#include "stormgild/utility/languageParser.h"

namespace Thaumarchs::GameServer
{
IMPLEMENT_CONOBJECT(Match);

namespace
{
template <class T> void deleteOwned(SimObjectPtr<T>& slot)
{
   // Null when the object is already gone, so nothing is deleted twice.
   if (T* object = slot)
      object->deleteObject();
   slot = nullptr;
}
} // namespace

MatchPlayer::~MatchPlayer()
{
   deleteOwned(mPatria);
   deleteOwned(mUnitPool);
   for (SimObjectPtr<Wave>& wave : mWaves)
      deleteOwned(wave);
}

UnitPool* MatchPlayer::getUnitPool()
{
   // Tested before the stored pool, so a pool made earlier is not handed out once the patria is
   // gone.
   if (!mPatria)
      return nullptr;
   if (!mUnitPool)
   {
      auto* pool = new UnitPool;
      if (!pool->registerObject())
      {
         // An object that failed to register is freed with plain delete; deleteObject is for
         // registered ones.
         delete pool;
         return nullptr;
      }
      mUnitPool = pool;
   }
   return mUnitPool;
}

bool MatchPlayer::createWaves(bool singleWave)
{
   Patria* patria = mPatria;
   UnitPool* pool = getUnitPool();
   if (!patria || !pool)
      return false;
   auto addWave = [&](S32 cost, S32 maxCost)
   {
      auto* wave = new Wave(pool, cost, maxCost);
      if (!wave->registerObject())
      {
         delete wave;
         return false;
      }
      // Waves are appended, so a second call adds to the first set, and a failure at the second
      // wave leaves the first one in place.
      mWaves.emplace_back(wave);
      return true;
   };
   if (singleWave)
      return patria->mExpeditionSize != 0 && addWave(1, S32(patria->mExpeditionSize));
   // Costs count from 0 but the patria's wave sizes from 1: i = 0 pairs getWaveCosts()[0] with
   // getWaveSize(1).
   for (U32 i = 0; i < Match::WaveCount; ++i)
      if (!addWave(S32(Match::getWaveCosts()[i]), S32(patria->getWaveSize(S32(i + 1)))))
         return false;
   return true;
}

Wave* MatchPlayer::getWave(S32 index) const
{
   // A deleted wave keeps its slot and reads as null, so the other indexes do not shift.
   return index >= 0 && size_t(index) < mWaves.size() ? mWaves[size_t(index)].getObject() : nullptr;
}

const char* MatchPlayer::getRaceName() const
{
   static const char* const races[] = {"thul", "nihilim", "covenant"};
   // Missing user information counts as race 0, which gives "". Code 1 picks races[0], "thul";
   // code 4 is out of range and gives "" too.
   U8 race = mInfo ? mInfo->raceCode : 0;
   return race >= 1 && race <= 3 ? races[race - 1] : "";
}

std::string MatchPlayer::getRaceText() const
{
   return mInfo ? mInfo->raceName() : "";
}

std::vector<std::string> MatchPlayer::getTitles() const
{
   static const std::pair<U8, const char*> titles[] = {{UserInfo::Chancellor, "title_chancellor"},
                                                       {UserInfo::Archmage, "title_archmage"},
                                                       {UserInfo::Warlord, "title_warlord"}};
   std::vector<std::string> texts;
   // A player with several flags gets several titles, in the table's order.
   for (const auto& [flag, phrase] : titles)
      if (mInfo && (mInfo->titleFlags & flag))
         texts.push_back(LanguageParser::getInstance()->findPhrase(phrase));
   return texts;
}

const StrategicLocationUpgrade& MatchPlayer::getUpgrade(U32 upgradeId) const
{
   // Static because the function returns a reference, which must outlive the call.
   static const StrategicLocationUpgrade fallback;
   auto found = mUpgrades.find(upgradeId);
   return found == mUpgrades.end() ? fallback : *found->second;
}

Match::Match() = default;

// The registry holds the match's unit types; the groups delete the rest.
Match::~Match()
{
   // The hooks come off first, while the players and abilities still exist.
   removeMatchAbilityHooks(*this);
   deleteActionPoints();
   mPlayers.clear();
   // A match that never got its unit-type group leaves the shared registry alone.
   if (mUnitTypes)
      UnitType::clearRegistry();
   deleteOwned(mObjectives);
   for (SimObjectPtr<SimGroup>* group : {&mAbilities, &mPrecautions, &mEquippedItems, &mUnitTypes})
      if (SimGroup* members = *group)
         members->deleteObject();
   if (MatchSettings* settings = mSettings)
      settings->deleteObject();
}

namespace
{
std::array<U8, 4> readIpv4(NetworkStream& stream)
{
   std::array<U8, 4> octets;
   stream.readBytes(octets.data(), U32(octets.size()));
   return octets;
}
} // namespace

void Match::readInfo(NetworkStream& stream)
{
   mUnranked = stream.readBool();
   mLocalPlayerId = stream.readU16();
   // The host id comes before the players, so it is held back until the loop has filled the table.
   U16 hostId = stream.readU16();
   mMatchValue = stream.readU32();
   for (U16 n = stream.readU16(); n > 0; --n)
   {
      U16 id = stream.readU16();
      // A repeated id is still read to its end, which keeps the stream aligned for the next
      // player; emplace then drops the duplicate.
      auto player = std::make_unique<MatchPlayer>();
      player->mId = id;
      player->mInfo = std::make_shared<UserInfo>();
      player->mInfo->read(stream);
      player->mFlag = stream.readBool();
      player->mAddress.octets = readIpv4(stream);
      player->mSecondAddress.octets = readIpv4(stream);
      player->mAddress.port = player->mSecondAddress.port = stream.readU16();
      mPoints.try_emplace(id).first->second.mPlayerId = id;
      mPlayers.emplace(id, std::move(player));
   }
   setHostPlayer(hostId);
   mStarted = false;
}

MatchPlayer* Match::getPlayer(U16 id)
{
   return const_cast<MatchPlayer*>(findPlayer(id));
}

const MatchPlayer* Match::findPlayer(U16 id) const
{
   // With local id 7, findPlayer(0) looks up 7. getPlayer and getPlayerName inherit this, while
   // addPlayer and setHostPlayer take 0 literally.
   auto found = mPlayers.find(id == 0 ? mLocalPlayerId : id);
   return found == mPlayers.end() ? nullptr : found->second.get();
}

MatchPlayer& Match::addPlayer(U16 id)
{
   // The index operator inserts an empty pointer for a new id, which is filled at once so that
   // lookups can rely on non-null entries.
   std::unique_ptr<MatchPlayer>& player = mPlayers[id];
   if (!player)
   {
      player = std::make_unique<MatchPlayer>();
      player->mId = id;
   }
   return *player;
}

void Match::setHostPlayer(U16 id)
{
   auto found = mPlayers.find(id);
   // A borrowed pointer: it holds only as long as the player's entry stays in mPlayers.
   mHostPlayer = found == mPlayers.end() ? nullptr : found->second.get();
}

bool Match::isLocalHost() const
{
   return mHostPlayer && mHostPlayer->mId == mLocalPlayerId;
}

UnitPool* Match::getLocalUnitPool()
{
   MatchPlayer* local = getPlayer(0);
   if (!local)
   {
      Con::errorf("getUnitPool error: Player %d not found", S32(mLocalPlayerId));
      return nullptr;
   }
   // MatchPlayer::getUnitPool would return null here as well; the separate test is what allows the
   // reason to be logged.
   if (!local->mPatria)
   {
      Con::errorf("getUnitPool error: No patria");
      return nullptr;
   }
   return local->getUnitPool();
}

std::string Match::getPlayerName(U16 id) const
{
   const MatchPlayer* player = findPlayer(id);
   return player && player->mInfo ? player->mInfo->name : "";
}

const MatchPlayer* Match::getOpponent() const
{
   // With local player 2, a non-human 5 and a human 8, the result is 8.
   for (const auto& [id, player] : mPlayers)
      if (id != mLocalPlayerId && player->mIsHuman)
         return player.get();
   return nullptr;
}
} // namespace Thaumarchs::GameServer
