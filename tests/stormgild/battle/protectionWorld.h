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
   template <class T> T* placeBuilding(T* building, const char* dataBlock, S32 player, bool ghost = false)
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
   ProtectionProbe* makeStronghold(S32 player, bool stronghold = true, bool ghost = false);
   // A squad of player with the game server's id and units.
   Thaumarchs::Squad* squadWithId(S32 player, S32 id, S32 units);
   // What the controller sent the game server since the last call.
   std::vector<U8> sent() { return mPeer.drain(); }
   // The whole frame of a match state: magic, type 23, length, body.
   static std::vector<U8> stateFrame(const std::vector<U8>& body);

private:
   SocketPair mPeer;
};
