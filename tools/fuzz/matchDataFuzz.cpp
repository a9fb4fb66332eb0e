// Fuzz target: arbitrary match-data bodies, and the records of the match
// updates.
//
// The first byte picks what the rest is, as one game-server frame body:
//   0  a player-versus-player match-data body (type 9)
//   1  a single-player match-data body (type 16)
//   2  a run of match-update records, each picked by a u8 (op % 7: action
//      point, spawned squad of one of the four kinds with a u8 picking it,
//      strategic-location action, precaution result, looted item)
//   3  a match-information body (type 7), then the match-data body of the
//      match it made (type 16 for a mission, else type 9)
// A match-data body that reads whole is registered and handed to a match of
// the players it names (or to the match the information made), which sets
// itself up (describing its modifiers and abilities) and is deleted again; read action points are registered with
// their rules and deleted. Nothing may crash, hang, leak or read outside
// its buffers; refusals are exceptions.
#include "console/sim.h"
#include "core/stringTable.h"
#include "fuzzSupport.h"
#include "gameServerFuzzSupport.h"
#include "stormgild/gameserver/match/actionPoint.h"
#include "stormgild/gameserver/match/lootedItem.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/gameserver/match/matchDataMessage.h"
#include "stormgild/gameserver/match/matchInfoMessage.h"
#include "stormgild/gameserver/match/precautionResult.h"
#include "stormgild/gameserver/wire/socket.h"
#include "stormgild/gameserver/match/spawnedSquad.h"
#include "stormgild/gameserver/match/strategicLocationActions.h"
#include "stormgild/unit/unitType.h"
#include "stormgild/utility/exception.h"

#include <memory>

using namespace Thaumarchs;
using namespace Thaumarchs::GameServer;

namespace
{
// Sets match up from data; without a match, one of the players data names.
void setUpMatch(MatchDataMessage& data, std::unique_ptr<Match> match = nullptr)
{
   if (!match)
   {
      match = std::make_unique<Match>();
      for (const auto& [playerId, patria] : data.mPatrias)
         if (playerId <= U16_MAX)
            match->addPlayer(U16(playerId));
   }
   if (!match->registerObject())
      return;
   Match* registered = match.release();
   try
   {
      registered->setup(data);
   }
   catch (const Thaumarchs::Exception&)
   {
      // refused data: the match keeps what it took
   }
   registered->deleteObject();
}

std::unique_ptr<SpawnedSquad> makeSquad(U8 kind)
{
   switch (kind % 5)
   {
   case 0:
      return std::make_unique<SpawnedSquad>();
   case 1:
      return std::make_unique<SpawnedMobSquad>();
   case 2:
      return std::make_unique<SpawnedMobTemplate>();
   case 3:
      return std::make_unique<SpawnedSpiritSquad>();
   default:
      return std::make_unique<SpawnedArmyUnitTemplate>();
   }
}

// Reads records until the body is used up or a reader refuses; the action
// points read are registered and deleted.
void readUpdateRecords(NetworkStream& stream)
{
   while (stream.getFrameRemaining() > 0)
   {
      U8 op = stream.readU8();
      switch (op % 7)
      {
      case 0:
      {
         auto point = std::make_unique<ActionPoint>();
         point->read(stream);
         if (point->registerObject())
            point.release()->deleteObject();
         break;
      }
      case 1:
         makeSquad(stream.readU8())->read(stream);
         break;
      case 2:
      {
         auto action = StrategicLocationActions::ActionData::create(stream.readU8());
         action->read(stream);
         action->resolveName(nullptr);
         break;
      }
      case 3:
         if (auto result = PrecautionResult::create(stream.readU8()))
            result->read(stream);
         break;
      default:
         LootedItem().read(stream);
         break;
      }
   }
}

std::unique_ptr<MatchDataMessage> makeData(bool singlePlayer)
{
   if (singlePlayer)
      return std::make_unique<SinglePlayerDataMessage>();
   return std::make_unique<PvpMatchDataMessage>();
}

void readBody(NetworkStream& stream, U8 kind)
{
   if (kind == 2)
   {
      readUpdateRecords(stream);
      return;
   }
   std::unique_ptr<Match> match;
   if (kind == 3)
   {
      MatchInfoMessage info;
      info.unpack(stream);
      match = info.takeMatch();
   }
   std::unique_ptr<MatchDataMessage> data = makeData(match ? match->isSinglePlayer() : kind == 1);
   data->unpack(stream);
   setUpMatch(*data, std::move(match));
}

bool setUp()
{
   startQuietSimulation();
   return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   static bool ready = setUp();
   (void)ready;
   if (size < 1 || data[0] > 3)
      return 0;
   int ends[2];
   if (!feedSocketPair(data + 1, size - 1, ends))
      return 0;
   {
      Socket socket(ends[0]);
      NetworkStream stream(&socket);
      try
      {
         stream.readFrameBody(U32(size - 1));
         readBody(stream, data[0]);
      }
      catch (const Thaumarchs::Exception&)
      {
         // a body cut short or refused
      }
   }
   ::close(ends[1]);
   UnitType::clearRegistry();
   return 0;
}
