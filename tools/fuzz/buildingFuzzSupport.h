// Shared by the battle building fuzz targets: a quiet simulation with a
// match of two players (player 1 with a patria, player 2 without), so that
// owner and capturer ids of an update name a player, a player without
// patria, or nobody; and the record loop that feeds ghost updates to a
// client-side building of the target's class.
//
// Records: one op byte, one length byte L, L bytes. Op bits 0-1: 0 an update
// for the ghost, 1 a new ghost (the old one is deleted), 2 a first update
// packed by a host copy and read back, 3 an update whose bytes follow that
// first update's. Op bits 2-3 pick the class (the target's table); bit 4
// runs a tick, bit 5 a frame.
#pragma once

#include "core/bitStream.h"
#include "fuzzSupport.h"
#include "ghostUpdateFuzzSupport.h"
#include "sim/net/netConnection.h"
#include "stormgild/battle/building.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/gameserver/match/patria.h"
#include "stormgild/unit/body/rtsUnit.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace buildingFuzz
{
using Make = Thaumarchs::Building* (*)(uint8_t kind);

inline RTSUnitData* gData = nullptr;

inline void start()
{
   startQuietSimulation();
   gData = new RTSUnitData;
   gData->assignId();
   gData->registerObject();
   char error[256] = {};
   gData->preload(true, error);
   auto* match = new Thaumarchs::GameServer::Match;
   match->registerObject();
   auto* patria = new Thaumarchs::GameServer::Patria;
   patria->registerObject();
   patria->mRace = 2;
   match->addPlayer(1).mPatria = patria;
   match->addPlayer(2);
   Thaumarchs::GameServer::ServerCoupling::getInstance()->setMatch(match);
}

// A registered building of make's class, a ghost unless host is set.
inline Thaumarchs::Building* place(Make make, uint8_t kind, bool host)
{
   Thaumarchs::Building* building = make(kind);
   if (!host)
      building->makeClientOnly();
   building->team = -1;
   building->setDataBlock(gData);
   return registerOrDelete(building);
}

inline void run(Make make, const uint8_t* data, size_t size)
{
   NetConnection connection;
   SimObjectPtr<Thaumarchs::Building> ghost = place(make, 0, false);
   forEachRecord(data, size,
                 [&](uint8_t op, const uint8_t* bytes, size_t length)
                 {
                    const uint8_t kind = uint8_t((op >> 2) & 3);
                    if ((op & 3) == 1)
                    {
                       if (ghost)
                          ghost->deleteObject();
                       ghost = place(make, kind, false);
                       return;
                    }
                    GhostUpdateBuffer buffer;
                    const U32 used = composeGhostUpdate(connection, op, bytes, length, buffer,
                                                        [&] { return place(make, kind, true); });
                    BitStream stream(buffer, S32(used));
                    if (ghost)
                       ghost->unpackUpdate(&connection, &stream);
                    NetConnection::clearPacketError();
                    if (ghost && (op & 16))
                       ghost->simulateTick(nullptr);
                    if (ghost && (op & 32))
                       ghost->advanceFrame(0.032f);
                 });
   if (ghost)
      ghost->deleteObject();
}
} // namespace buildingFuzz
