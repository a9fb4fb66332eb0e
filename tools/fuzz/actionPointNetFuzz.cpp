// Fuzz target: an action point location's ghost update (the plain location
// or the victory kind, picked by the op's bit 2), read by a client's copy
// while the current match holds its own locations 12 and 50, which the
// update may name as its mirror. Ids, owners, states and numbers may be
// anything: a number that is not finite is a packet error, and nothing may
// crash, hang, leak or read outside its buffers.
//
// Records: one op byte, one length byte L, L bytes. Op bits 0-1: 0 an update
// for the ghost, 1 a new ghost (the old one is deleted), 2 a first update
// packed by a host copy and read back, 3 an update whose bytes follow that
// host update's. Bit 4 asks the copy and the match's locations what the
// battle display reads.
#include "fuzzSupport.h"
#include "ghostUpdateFuzzSupport.h"

#include "core/bitStream.h"
#include "sim/net/netConnection.h"
#include "stormgild/battle/actionPointKinds.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/match/actionPoint.h"
#include "stormgild/gameserver/match/match.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{
using Thaumarchs::ActionPointLocation;
using Thaumarchs::APVictoryLocation;
using Thaumarchs::GameServer::ActionPoint;

template <class T> class Ghost : public T
{
public:
   Ghost() { this->mNetFlags |= NetObject::IsGhost; }
};

ActionPointLocation* makeLocation(bool victory, bool ghost)
{
   if (ghost)
      return victory ? static_cast<ActionPointLocation*>(new Ghost<APVictoryLocation>)
                     : new Ghost<ActionPointLocation>;
   return victory ? static_cast<ActionPointLocation*>(new APVictoryLocation) : new ActionPointLocation;
}

// A registered location of the kind with a record of id, or null.
ActionPointLocation* placeWithRecord(bool victory, U32 id)
{
   ActionPointLocation* location = registerOrDelete(makeLocation(victory, false));
   auto* record = new ActionPoint;
   record->mActionPointId = id;
   record = registerOrDelete(record);
   if (location)
      location->setRecord(record);
   else if (record)
      record->deleteObject();
   return location;
}

void start()
{
   startQuietSimulation();
   auto* match = new Thaumarchs::GameServer::Match;
   match->registerObject();
   match->mActionPoints[12] = placeWithRecord(false, 12);
   match->mActionPoints[50] = placeWithRecord(true, 50);
   Thaumarchs::GameServer::ServerCoupling::getInstance()->setMatch(match);
}

void ask(ActionPointLocation* location)
{
   if (!location)
      return;
   location->getTimerText();
   location->getPanelPosition();
   location->takePanelChanged();
   location->getOwnerName();
   location->isOwnedByLocalPlayer();
}

void run(const uint8_t* data, size_t size)
{
   NetConnection connection;
   SimObjectPtr<ActionPointLocation> ghost = registerOrDelete(makeLocation(false, true));
   forEachRecord(data, size,
                 [&](uint8_t op, const uint8_t* bytes, size_t length)
                 {
                    const bool victory = op & 4;
                    if ((op & 3) == 1)
                    {
                       if (ghost)
                          ghost->deleteObject();
                       ghost = registerOrDelete(makeLocation(victory, true));
                       return;
                    }
                    GhostUpdateBuffer buffer;
                    const U32 used = composeGhostUpdate(connection, op, bytes, length, buffer, [&] {
                       return placeWithRecord(victory, length ? bytes[0] : 0);
                    });
                    BitStream stream(buffer, S32(used));
                    if (ghost)
                       ghost->unpackUpdate(&connection, &stream);
                    NetConnection::clearPacketError();
                    if (op & 16)
                    {
                       ask(ghost);
                       if (auto* match = Thaumarchs::GameServer::ServerCoupling::getInstance()->getMatch())
                          for (U32 id : {12u, 50u})
                             ask(match->findActionPointLocation(id));
                    }
                 });
   if (ghost)
      ghost->deleteObject();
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
