// Fuzz target: arbitrary match-update bodies (u32 part kind, then the part)
// read as one game-server frame by the receive factory, completed on the
// main thread as the controller does, and then read through the part's
// getters as the match would. Nothing may crash, hang, leak or read outside
// its buffers, and a body that breaks its layout must cost only its frame:
// receive gives null and throws nothing (an exception would end the
// connection, and ends the fuzz run here).
#include "console/sim.h"
#include "core/stringTable.h"
#include "fuzzSupport.h"
#include "gameServerFuzzSupport.h"
#include "stormgild/gameserver/matchTraffic/assemblyInitMessage.h"
#include "stormgild/gameserver/matchTraffic/combatResolutionInit.h"
#include "stormgild/gameserver/matchTraffic/matchEventParts.h"
#include "stormgild/gameserver/matchTraffic/matchUpdateMessage.h"
#include "stormgild/gameserver/matchTraffic/pointsUpdateMessage.h"
#include "stormgild/gameserver/matchTraffic/precautionParts.h"
#include "stormgild/gameserver/wire/socket.h"
#include "stormgild/gameserver/matchTraffic/spawnParts.h"
#include "stormgild/gameserver/matchTraffic/thaumarchPanelParts.h"

#include <vector>

using namespace Thaumarchs::GameServer;

namespace
{
bool setUp()
{
   StringTable::create();
   Con::init();
   Sim::init();
   quietConsole();
   return true;
}

// What the match reads of the parts whose readers derive something.
void use(const MatchUpdateMessage& update)
{
   if (auto* points = update.getPartAs<PointsUpdateMessage>())
      for (const auto& [id, player] : points->mPlayers)
         for (const LocationPoints& location : player.mLocations)
            player.findLocation(location.mActionPointId);
   if (auto* status = update.getPartAs<WaveSpawnStatusMessage>())
      for (const auto& [unitTypeId, count] : status->mUnitCounts)
         status->getUnitCount(unitTypeId + count);
   if (auto* assembly = update.getPartAs<AssemblyInitMessage>())
      for (const auto& unit : assembly->mUnits)
         unit->getAvailableAmount();
   if (auto* objective = update.getPartAs<ObjectiveUpdateMessage>())
      objective->getStatus();
   if (auto* results = update.getPartAs<PrecautionResultMessage>())
      if (SimSet* set = results->getResultSet())
         for (SimObject* result : *set)
            result->getId();
   if (auto* resolution = update.getPartAs<CombatResolutionInit>())
      for (const auto& item : resolution->mItems)
         item->getTooltipText();
   if (auto* panel = update.getPartAs<ThaumarchPanelMessage>())
      if (auto* result = panel->getDataAs<ConsumableUseResult>())
         result->getEffect();
}

std::vector<U8> frameOf(const uint8_t* body, size_t size)
{
   std::vector<U8> frame = {0x00, 0x21, U8(MatchUpdateMessage::Type), U8(size >> 24),
                            U8(size >> 16), U8(size >> 8), U8(size)};
   frame.insert(frame.end(), body, body + size);
   return frame;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   static bool ready = setUp();
   (void)ready;
   if (size > NetworkMessage::MaxBodySize)
      return 0;
   std::vector<U8> frame = frameOf(data, size);
   int ends[2];
   if (!feedSocketPair(frame.data(), frame.size(), ends))
      return 0;
   std::unique_ptr<NetworkMessage> message;
   {
      Socket socket(ends[0]);
      message = NetworkMessage::receive(&socket);
   }
   ::close(ends[1]);
   if (auto* update = dynamic_cast<MatchUpdateMessage*>(message.get()))
   {
      update->completeOnMainThread(nullptr);
      use(*update);
   }
   return 0;
}
