// Fuzz target: what a host sends a client's squads and what a client sends
// the host about abilities, on a local battle connection pair whose host
// ghosts two squads (one a summon) that carry abilities of the current
// match. The input is a list of records: one op byte, one length byte L,
// L bytes; op % 3 picks what reads the bytes:
//   0  a squad update read by the client's ghost of the first squad (op & 8:
//      of the summon), as the ghost section would hand it over
//   1  an ability-use event unpacked and received on the host's end (op & 8:
//      from a second host connection that owns nothing)
//   2  a data packet's body for one end (op & 8: the host)
// After each record (op & 64) both ends send a packet and the squads tick.
// Nothing may crash, hang, leak or read outside its buffers.
#include "console/sim.h"
#include "core/bitStream.h"
#include "game/gameBase.h"
#include "gameServerFuzzSupport.h"
#include "netFuzzSupport.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/gameserver/records/ability.h"
#include "stormgild/gameserver/thaumarchsConnection.h"
#include "stormgild/gameserver/wire/bufferStream.h"
#include "stormgild/gameserver/wire/networkStream.h"
#include "stormgild/gameserver/wire/socket.h"
#include "stormgild/unit/squad/squad.h"
#include "stormgild/unit/squad/squadSummon.h"
#include "stormgild/unit/abilities/squadUseAbility.h"
#include "stormgild/unit/soldier/unit.h"
#include "stormgild/utility/exception.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <unistd.h>

using namespace Thaumarchs;
using Thaumarchs::GameServer::Match;
using Thaumarchs::GameServer::ServerCoupling;
using Thaumarchs::GameServer::SocketAddress;
using Thaumarchs::GameServer::NetworkStream;
using Thaumarchs::GameServer::Socket;

namespace
{
// The squads' datablock; see keptDataBlock.
SimObjectPtr<GameBaseData> gSquadData;

// Abilities 1 to 4, read from records as the match data brings them: one
// of each kind a use can reach (range 50, radius 20).
void addAbilities(Match* match)
{
   using GameServer::Ability;
   const U32 flags[] = {Ability::Hostile, Ability::SquadCharging, Ability::AreaEffect | Ability::Friendly,
                        Ability::Resurrect | Ability::AutoCast};
   GameServer::BufferStream out;
   for (U32 i = 0; i < 4; ++i)
   {
      out.writeU32(i + 1);
      for (const char* text : {"Fuzz", "icon", "cast"})
         out.writeString(text);
      out.writeU32(0);
      out.writeString("projectile");
      out.writeU32(flags[i]);
      out.writeF32(1000.0f);
      for (U32 slot = 0; slot < Ability::ModifierSlots; ++slot)
         out.writeU32(0);
      out.writeF32(-10.0f);
      out.writeU8('+');
      out.writeString("cursor");
      out.writeString("hit");
      out.writeF32(50.0f);
      out.writeF32(20.0f);
      for (U32 value = 0; value < 3; ++value)
         out.writeU32(0);
      out.writeU8(0);
      for (U32 text = 0; text < 3; ++text)
         out.writeString("");
      out.writeU32(0);
   }
   const std::vector<U8>& bytes = out.bytes();
   int ends[2];
   if (!feedSocketPair(bytes.data(), bytes.size(), ends))
      return;
   {
      Socket socket(ends[0]);
      NetworkStream stream(&socket);
      try
      {
         stream.readFrameBody(U32(bytes.size()));
         for (U32 i = 0; i < 4; ++i)
         {
            auto* ability = new Ability;
            ability->unpack(stream);
            if (ability->registerObject())
               match->adoptAbility(ability);
            else
               delete ability;
         }
      }
      catch (const Thaumarchs::Exception&)
      {
      }
   }
   ::close(ends[1]);
}

template <class T> T* makeSquad(T* squad)
{
   squad->setDataBlock(keptDataBlock(gSquadData));
   if (!squad->registerObject())
   {
      delete squad;
      return nullptr;
   }
   for (S32 id = 1; id <= 4; ++id)
      squad->getAbilityList().addAbility(id);
   return squad;
}

void readUpdate(NetConnection* client, Squad* ghost, const uint8_t* bytes, size_t length)
{
   if (!client || !ghost)
      return;
   U8 buffer[MaxPacketDataSize] = {};
   const size_t size = length < sizeof(buffer) ? length : sizeof(buffer);
   std::memcpy(buffer, bytes, size);
   BitStream stream(buffer, S32(size));
   NetConnection::setPacketError("");
   ghost->unpackUpdate(client, &stream);
   NetConnection::setPacketError("");
}

void receiveUse(NetConnection* host, const uint8_t* bytes, size_t length)
{
   if (!host)
      return;
   U8 buffer[MaxPacketDataSize] = {};
   const size_t size = length < sizeof(buffer) ? length : sizeof(buffer);
   std::memcpy(buffer, bytes, size);
   BitStream stream(buffer, S32(size));
   NetConnection::setPacketError("");
   SquadUseAbilityEvent use;
   use.unpack(host, &stream);
   if (!NetConnection::getPacketError()[0])
      use.onReceived(host);
   NetConnection::setPacketError("");
}
} // namespace

// Freed blocks held back 16 MB, no fill of new blocks (see fuzzSupport.h).
extern "C" const char* __asan_default_options()
{
   return kWideTargetAsanOptions;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
   usePlainSchedule(argc, argv);
   initNetFuzzing();
   keptDataBlock(gSquadData);
   auto* match = new Match;
   match->registerObject();
   match->mLocalPlayerId = 1;
   match->addPlayer(1).mAddress = SocketAddress{{127, 0, 0, 1}, 28000};
   match->setHostPlayer(1);
   addAbilities(match);
   ServerCoupling::getInstance()->setMatch(match);
   return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   auto* client = new ThaumarchsConnection;
   if (!client->registerObject())
   {
      delete client;
      return 0;
   }
   if (*client->connectLocal())
      return 0;
   auto* host = dynamic_cast<ThaumarchsConnection*>(NetConnection::getLocalClientConnection());
   SimObjectPtr<ThaumarchsConnection> ends[2] = {client, host};
   SimObjectPtr<ThaumarchsConnection> stranger = new ThaumarchsConnection;
   if (!stranger->registerObject())
      return 0;
   SimObjectPtr<Squad> squads[2] = {makeSquad(new Squad("Fuzz", 4, 1)),
                                    makeSquad(new SquadSummon(2, "Summon", nullptr, 2))};
   if (squads[0] && squads[1])
      squads[0]->setTarget(squads[1]);
   if (host)
      host->activateGhosting();
   auto exchange = [&]
   {
      NetObject::collapseDirtyList();
      for (SimObjectPtr<ThaumarchsConnection>& end : ends)
         if (end)
            end->checkPacketSend(true);
   };
   for (U32 i = 0; i < 6; ++i)
      exchange();

   forEachRecord(data, size,
                 [&](U8 op, const uint8_t* bytes, size_t length)
                 {
                    switch (op % 3)
                    {
                    case 0:
                       if (ends[0] && ends[1] && squads[(op & 8) ? 1 : 0])
                          readUpdate(ends[0],
                                     dynamic_cast<Squad*>(ends[0]->resolveGhost(
                                        ends[1]->getGhostIndex(squads[(op & 8) ? 1 : 0]))),
                                     bytes, length);
                       break;
                    case 1:
                       receiveUse((op & 8) ? stranger.getObject() : ends[1].getObject(), bytes, length);
                       break;
                    default:
                       if (ThaumarchsConnection* end = ends[(op & 8) ? 1 : 0])
                          feed(end, bytes, length, false);
                    }
                    if (op & 64)
                    {
                       exchange();
                       for (SimObjectPtr<Squad>& squad : squads)
                          if (squad)
                             squad->simulateTick(nullptr);
                    }
                 });
   for (SimObjectPtr<ThaumarchsConnection>& end : ends)
      if (end)
      {
         end->enterCombatResolution();
         end->deleteObject();
      }
   if (stranger)
      stranger->deleteObject();
   for (SimObjectPtr<Squad>& squad : squads)
      if (squad)
         squad->deleteObject();
   return 0;
}
