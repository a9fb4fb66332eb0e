// Fuzz target: the ghost updates of the tactical location and the
// stronghold, read by a client's copy of each kind, in a match whose own
// location 7 of the same kind takes the copies' values (owned by player 1,
// the local player, with upgrades 1 and 3). Health words, names, colours,
// flags and owners may be anything: nothing may crash, hang, leak or read
// outside its buffers, and the panel's answers stay numbers.
//
// Records: one op byte, one length byte L, L bytes. Op bit 0 picks the
// kind (0 tactical, 1 stronghold); bits 1-2: 0 an update for the ghost, 1
// a new ghost (the old one is deleted), 2 a first update packed by the
// match's location and read back, then the bytes; 3 the match's location
// afresh.
#include "fuzzSupport.h"

#include "core/bitStream.h"
#include "sim/net/netConnection.h"
#include "stormgild/battle/apTacticalLocation.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/match/actionPoint.h"
#include "stormgild/gameserver/match/match.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
using Thaumarchs::APStronghold;
using Thaumarchs::APTacticalLocation;
using Thaumarchs::APUpgradeable;
using Thaumarchs::GameServer::Match;
using Thaumarchs::GameServer::StrategicLocationUpgrade;

constexpr U32 PointId = 7;

template <class T> class Ghost : public T
{
public:
   Ghost() { this->mNetFlags |= NetObject::IsGhost; }
};

SimObjectPtr<APUpgradeable> gLocation;

void start()
{
   startQuietSimulation();
   auto* match = new Match;
   match->registerObject();
   match->mLocalPlayerId = 1;
   for (U16 id : {1, 2})
   {
      auto& player = match->addPlayer(id);
      for (const auto& [upgradeId, level] : {std::pair<U32, S32>{1, 0}, {3, 1}})
      {
         auto upgrade = std::make_shared<StrategicLocationUpgrade>();
         upgrade->mUpgradeId = upgradeId;
         upgrade->mLevel = level;
         upgrade->mNextUpgrades = {3};
         player.mUpgrades[upgradeId] = upgrade;
      }
   }
   Thaumarchs::GameServer::ServerCoupling::getInstance()->setMatch(match);
}

APUpgradeable* makeKind(bool stronghold, bool ghost)
{
   if (ghost)
      return stronghold ? static_cast<APUpgradeable*>(new Ghost<APStronghold>)
                        : static_cast<APUpgradeable*>(new Ghost<APTacticalLocation>);
   return stronghold ? static_cast<APUpgradeable*>(new APStronghold)
                     : static_cast<APUpgradeable*>(new APTacticalLocation);
}

// The match's location 7 of a kind.
void placeLocation(bool stronghold)
{
   if (gLocation)
      gLocation->deleteObject();
   Match* match = Thaumarchs::GameServer::ServerCoupling::getInstance()->getMatch();
   gLocation = registerOrDelete(makeKind(stronghold, false));
   auto* record = new Thaumarchs::GameServer::ActionPoint;
   record->mActionPointId = PointId;
   record->mPlayerId = 1;
   record = registerOrDelete(record);
   if (gLocation && record)
   {
      gLocation->setRecord(record);
      gLocation->setCurrentUpgrade(*match->getPlayer(1)->mUpgrades[1]);
   }
   else if (record)
      record->deleteObject();
   match->mActionPoints[PointId] = gLocation;
}

void checkPanel(APUpgradeable* location)
{
   if (!location)
      return;
   const auto [armour, health] = location->getArmourAndHealth();
   if (std::isnan(location->getMaxHealth()) || std::isnan(location->getHealth()) ||
       std::isnan(armour) || std::isnan(health))
      std::abort();
   location->takePanelChanged();
   std::vector<Thaumarchs::BuildingActionOffer> offers;
   location->getActions(offers);
}

void update(SimObjectPtr<APUpgradeable>& ghost, NetConnection& connection, uint8_t op,
            const uint8_t* bytes, size_t length)
{
   U8 buffer[768] = {};
   U32 used = 0;
   if (((op >> 1) & 3) == 2 && gLocation)
   {
      BitStream writer(buffer, 512);
      gLocation->packUpdate(&connection, ~0u, &writer);
      used = U32(writer.getPosition());
   }
   std::memcpy(buffer + used, bytes, length);
   BitStream stream(buffer, S32(used + length));
   if (ghost)
      ghost->unpackUpdate(&connection, &stream);
   NetConnection::clearPacketError();
   checkPanel(ghost);
   checkPanel(gLocation);
}

void run(const uint8_t* data, size_t size)
{
   const bool stronghold = size > 0 && (data[0] & 1);
   placeLocation(stronghold);
   NetConnection connection;
   SimObjectPtr<APUpgradeable> ghost = registerOrDelete(makeKind(stronghold, true));
   forEachRecord(data, size,
                 [&](uint8_t op, const uint8_t* bytes, size_t length)
                 {
                    switch ((op >> 1) & 3)
                    {
                    case 1:
                       if (ghost)
                          ghost->deleteObject();
                       ghost = registerOrDelete(makeKind(op & 1, true));
                       return;
                    case 3:
                       placeLocation(op & 1);
                       return;
                    default:
                       update(ghost, connection, op, bytes, length);
                       return;
                    }
                 });
   if (ghost)
      ghost->deleteObject();
   if (gLocation)
      gLocation->deleteObject();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
   start();
   return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   run(data, size);
   return 0;
}
