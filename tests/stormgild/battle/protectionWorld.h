// The protection and loot tests' world: the location world with a defence
// curve on which a defence of 10 takes exactly half of a hit away, a
// stronghold datablock ("TestStronghold": maximum damage 100, defence 10), a
// loot datablock ("TestLoot"), the hit scripts of the bonus objectives
// logging into $calls, and a controller whose connection to the game server
// is a socket pair the tests read.
#pragma once

#include "locationWorld.h"

#include "../gameserver/socketPair.h"

#include "stormgild/battle/lootPickup.h"
#include "stormgild/battle/protectionLocation.h"
#include "stormgild/gameserver/match/actionPoint.h"
#include "stormgild/gameserver/match/strategicLocationUpgrade.h"

#include <memory>

#include <utility>
#include <vector>

// A location that writes down its notices (player id, kind) instead of
// queueing them.
class ProtectionProbe : public Thaumarchs::ProtectionLocation
{
public:
   void makeGhost() { mNetFlags |= NetObject::IsGhost; }
   std::vector<std::pair<S32, S32>> notices;

protected:
   void sendNotice(ThaumarchsConnection* connection, S32 kind) override
   {
      if (connection)
         notices.emplace_back(connection->getPlayerId(), kind);
   }
};

class ProtectionWorld : public LocationWorld
{
protected:
   static void SetUpTestSuite();
   void SetUp() override;

   // A registered building of class T with datablock, owned by player
   // (0: nobody) with team player - 1; a client's copy when ghost is set.
   template <class T>
   T* placeBuilding(T* building, const char* dataBlock, S32 player, bool ghost = false)
   {
      if (ghost)
         building->makeClientOnly();
      building->team = -1;
      building->setDataBlock(dynamic_cast<GameBaseData*>(Sim::findObject(dataBlock)));
      if (!building->registerObject())
      {
         delete building;
         return nullptr;
      }
      keep(building);
      if (player > 0)
      {
         building->setOwner(match->getPlayer(U16(player)));
         building->setTeam(player - 1);
      }
      return building;
   }
   // Registers an action point location: a client's copy when ghost is
   // set, else the match's location of id with a record naming player.
   template <class T> T* placePoint(T* made, S32 id, bool ghost, U32 player = 0)
   {
      if (ghost)
         made->makeGhost();
      EXPECT_TRUE(made->registerObject());
      keep(made);
      if (ghost)
         return made;
      auto* record = new Thaumarchs::GameServer::ActionPoint;
      record->mActionPointId = U32(id);
      record->mPlayerId = player;
      EXPECT_TRUE(record->registerObject());
      made->setRecord(record);
      match->mActionPoints[U32(id)] = made;
      return made;
   }
   ProtectionProbe* makeStronghold(S32 player, bool stronghold = true, bool ghost = false);
   // A squad of player with the game server's id and units.
   Thaumarchs::Squad* squadWithId(S32 player, S32 id, S32 units);
   // What the controller sent the game server since the last call.
   std::vector<U8> sent() { return mPeer.drain(); }
   // The whole frame of a match state: magic, type 23, length, body.
   static std::vector<U8> stateFrame(const std::vector<U8>& body);
   // The frame of one match-state part: its kind, then its fields.
   static std::vector<U8> statePart(const std::vector<U32>& words);
   // Player 1 of race "covenant", player 2 "thul", each with its own copy
   // of the upgrades.
   void giveRacesAndUpgrades(
       std::initializer_list<std::shared_ptr<Thaumarchs::GameServer::StrategicLocationUpgrade>>
           upgrades);

private:
   SocketPair mPeer;
};
