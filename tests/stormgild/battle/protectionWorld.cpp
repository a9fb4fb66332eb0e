/*
 * Builds the shared setting for the stronghold and loot tests: datablocks and script stubs once
 * per suite, then a defence curve and a game-server socket before each test. Helpers place
 * strongholds and squads, give the two players races and upgrades, and build the byte frames a
 * test can compare with what the controller sent. The script stubs append to $calls, so that
 * string keeps the order of the hits.
 */
#include "protectionWorld.h"

#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/coupling/userInfo.h"
#include "stormgild/gameserver/match/matchSettings.h"

#include <memory>

using namespace Thaumarchs;

void ProtectionWorld::SetUpTestSuite()
{
   LocationWorld::SetUpTestSuite();
   eval("datablock StrongholdData(TestStronghold) { shapeFile = \"common/shapes/soldier.dts\";"
        " boundingBox = \"1 1 2\"; maxDamage = 100; defence = 10; };");
   eval("datablock LootPickupData(TestLoot) { shapeFile = \"common/shapes/soldier.dts\"; };");
   eval("function SendStrongholdEmitters(%b, %level, %client)"
        " { $calls = $calls @ \"emit \" @ %level @ \" \" @ %client.getPlayerId() @ \";\"; }");
   eval("function SendStrongholdDestoryEmitters(%b, %client)"
        " { $calls = $calls @ \"ruin \" @ %client.getPlayerId() @ \";\"; }");
   eval("function PlayStrongholdAttackedSound(%b) { $calls = $calls @ \"sound;\"; }");
}

void ProtectionWorld::SetUp()
{
   LocationWorld::SetUp();
   // Defence curve (A, B, C, D) = (20, 1, 0.05, 1): a defence of 10 sits at
   // its middle, 0.5.
   const F32 tuning[] = {0.0f, 20.0f, 1.0f, 0.05f, 1.0f};
   // Index 0 takes a plain 0, so A to D land in mTuning[1] to mTuning[4]; std::copy does no bounds
   // check on the target.
   std::copy(std::begin(tuning), std::end(tuning), match->getSettings()->mTuning);
   // release() gives up the pair's hold on the client end, so the shared pointer is its sole
   // owner.
   GameServer::ServerCoupling::getInstance()->attachSocket(
       std::shared_ptr<GameServer::Socket>(mPeer.client.release()));
}

ProtectionProbe* ProtectionWorld::makeStronghold(S32 player, bool stronghold, bool ghost)
{
   ProtectionProbe* location = placeBuilding(new ProtectionProbe, "TestStronghold", player, ghost);
   if (location)
      location->setStronghold(stronghold);
   return location;
}

Squad* ProtectionWorld::squadWithId(S32 player, S32 id, S32 units)
{
   Squad* squad = squadOf(player, units);
   squad->setSpawnTemplateId(id);
   return squad;
}

std::vector<U8> ProtectionWorld::stateFrame(const std::vector<U8>& body)
{
   // The length goes into one byte, so a body may hold at most 255 bytes, or 63 words from
   // statePart.
   std::vector<U8> frame = {0x00, 0x21, 23, 0, 0, 0, U8(body.size())};
   frame.insert(frame.end(), body.begin(), body.end());
   return frame;
}

std::vector<U8> ProtectionWorld::statePart(const std::vector<U32>& words)
{
   std::vector<U8> body;
   // High byte first: 0x01020304 becomes 1, 2, 3, 4. The shift is signed so that the loop can end
   // at -8.
   for (U32 word : words)
      for (S32 shift = 24; shift >= 0; shift -= 8)
         body.push_back(U8(word >> shift));
   return stateFrame(body);
}

void ProtectionWorld::giveRacesAndUpgrades(
    std::initializer_list<std::shared_ptr<GameServer::StrategicLocationUpgrade>> upgrades)
{
   const U8 races[] = {3, 1};
   for (U16 id : {1, 2})
   {
      GameServer::MatchPlayer* player = match->getPlayer(id);
      player->mInfo = std::make_shared<GameServer::UserInfo>();
      player->mInfo->raceCode = races[id - 1];
      for (const auto& made : upgrades)
         player->mUpgrades[made->mUpgradeId] =
             std::make_shared<GameServer::StrategicLocationUpgrade>(*made);
   }
}
