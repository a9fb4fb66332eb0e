// Fuzz target: an upgradeable action point's ghost update, read by a
// client's copy, the rally point event received from a battle connection,
// and the game server's action reports at the match's own upgradeable
// location 7 (owned by player 1, the local player, with upgrades 1, 3 and 7
// that may name each other). Ids, owners, numbers and states may be
// anything: nothing may crash, hang, leak or read outside its buffers.
//
// Records: one op byte, one length byte L, L bytes. Op bits 0-2: 0 an update
// for the ghost, 1 a new ghost (the old one is deleted), 2 a first update
// packed by the match's location and read back, then the bytes; 3 a rally
// event read from the bytes and received from a connection of player
// (op >> 4) (0: a plain net connection); 4 an action report: kind byte,
// state byte, action id byte, subject byte, owner byte; 5 a request: kind
// (op >> 4) & 3 with the first byte as id (255: -1); 6 a frame of time
// (the first byte in tenths of a second) and a tick.
#include "fuzzSupport.h"

#include "core/bitStream.h"
#include "sim/net/netConnection.h"
#include "stormgild/battle/apUpgradeable.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/match/actionPoint.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/gameserver/match/strategicLocationActions.h"
#include "stormgild/gameserver/thaumarchsConnection.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{
using Thaumarchs::APUpgradeable;
using Thaumarchs::APUpgradeableRallypoint;
using Thaumarchs::GameServer::Match;
using Thaumarchs::GameServer::StrategicLocationUpgrade;
using Thaumarchs::GameServer::StrategicLocationActions::ActionData;

constexpr U32 PointId = 7;

class Ghost : public APUpgradeable
{
public:
   Ghost() { mNetFlags |= NetObject::IsGhost; }
};

SimObjectPtr<APUpgradeable> gLocation;

void addUpgrade(Thaumarchs::GameServer::MatchPlayer& player, U32 id, S32 level, std::set<S32> next)
{
   auto upgrade = std::make_shared<StrategicLocationUpgrade>();
   upgrade->mUpgradeId = id;
   upgrade->mLevel = level;
   upgrade->mFlags = id == 3 ? StrategicLocationUpgrade::SpawnsUnits : 0;
   upgrade->mNextUpgrades = std::move(next);
   player.mUpgrades[id] = upgrade;
}

void start()
{
   startQuietSimulation();
   auto* match = new Match;
   match->registerObject();
   match->mLocalPlayerId = 1;
   for (U16 id : {1, 2})
   {
      auto& player = match->addPlayer(id);
      addUpgrade(player, 1, 0, {3, 7});
      addUpgrade(player, 3, 1, {7, 1});
      addUpgrade(player, 7, 2, {});
   }
   Thaumarchs::GameServer::ServerCoupling::getInstance()->setMatch(match);
}

// The match's location 7 afresh for each input.
void placeLocation()
{
   Match* match = Thaumarchs::GameServer::ServerCoupling::getInstance()->getMatch();
   gLocation = registerOrDelete(new APUpgradeable);
   auto* record = new Thaumarchs::GameServer::ActionPoint;
   record->mActionPointId = PointId;
   record = registerOrDelete(record);
   if (gLocation && record)
   {
      gLocation->setRecord(record);
      gLocation->setOwnerId(1);
      gLocation->setCanAct(true);
      gLocation->setCurrentUpgrade(*match->getPlayer(1)->mUpgrades[1]);
   }
   else if (record)
      record->deleteObject();
   match->mActionPoints[PointId] = gLocation;
}

void update(SimObjectPtr<APUpgradeable>& ghost, NetConnection& connection, uint8_t op, const uint8_t* bytes,
            size_t length)
{
   U8 buffer[768] = {};
   U32 used = 0;
   if ((op & 7) == 2 && gLocation)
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
   if (ghost)
   {
      ghost->getMirroredQueue();
      std::vector<Thaumarchs::BuildingActionOffer> offers;
      ghost->getActions(offers);
   }
}

void rally(uint8_t op, const uint8_t* bytes, size_t length)
{
   U8 buffer[16] = {};
   std::memcpy(buffer, bytes, std::min<size_t>(length, sizeof(buffer)));
   BitStream stream(buffer, S32(std::min<size_t>(length, sizeof(buffer))));
   APUpgradeableRallypoint event;
   event.unpack(nullptr, &stream);
   const S32 player = op >> 4;
   if (player == 0)
   {
      NetConnection plain;
      event.onReceived(&plain);
      return;
   }
   auto* sender = new ThaumarchsConnection;
   sender->setPlayerId(player);
   event.onReceived(sender);
   delete sender;
}

void report(const uint8_t* bytes, size_t length)
{
   U8 field[5] = {};
   std::memcpy(field, bytes, std::min<size_t>(length, sizeof(field)));
   std::unique_ptr<ActionData> action = ActionData::create(field[0] & 3);
   action->mState = S8(field[1] % 6);
   action->mActionId = field[2];
   action->mSubjectId = field[3] & 7;
   action->mOwnerPlayerId = field[4] & 3;
   action->mTime = 4000;
   if (gLocation)
      gLocation->handleAction(*action);
}

void request(uint8_t op, const uint8_t* bytes, size_t length)
{
   const S32 id = length == 0 || bytes[0] == 255 ? -1 : bytes[0];
   if (gLocation)
      gLocation->performAction((op >> 4) & 3, id);
}

void run(const uint8_t* data, size_t size)
{
   placeLocation();
   NetConnection connection;
   SimObjectPtr<APUpgradeable> ghost = registerOrDelete(static_cast<APUpgradeable*>(new Ghost));
   forEachRecord(data, size,
                 [&](uint8_t op, const uint8_t* bytes, size_t length)
                 {
                    switch (op & 7)
                    {
                    case 0:
                    case 2: update(ghost, connection, op, bytes, length); return;
                    case 1:
                       if (ghost)
                          ghost->deleteObject();
                       ghost = registerOrDelete(static_cast<APUpgradeable*>(new Ghost));
                       return;
                    case 3: rally(op, bytes, length); return;
                    case 4: report(bytes, length); return;
                    case 5: request(op, bytes, length); return;
                    default:
                       if (gLocation)
                       {
                          gLocation->advanceFrame(length ? bytes[0] / 10.0f : 0.0f);
                          gLocation->tick();
                       }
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
