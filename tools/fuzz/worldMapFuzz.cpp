// Fuzz target: arbitrary game-server frames to the two world maps.
//
// The input is what the connection reads: frames (u16 magic 33, u8 type,
// u32 body length, body) one after the other. Frames of types 27, 36 and 42
// are made by the receive factory and handled as the controller handles
// them (a map message other than its Init goes to the map the Inits made);
// after each the maps answer the look-ups, rules, requests and script
// methods the screens use, on the territories and zones they hold and on ids
// they do not. The first frame that cannot be read ends the input. There is
// no connection, so the requests send nothing. Nothing may crash, hang,
// leak or read outside its buffers.
#include "console/console.h"
#include "console/sim.h"
#include "core/stringTable.h"
#include "fuzzSupport.h"
#include "gameServerFuzzSupport.h"
#include "stormgild/gameserver/worldMap/battleMap.h"
#include "stormgild/gameserver/worldMap/battleMapMessage.h"
#include "stormgild/gameserver/wire/networkMessage.h"
#include "stormgild/gameserver/worldMap/patriaMap.h"
#include "stormgild/gameserver/worldMap/patriaMapMessage.h"
#include "stormgild/gameserver/wire/socket.h"
#include "stormgild/gameserver/coupling/worldMapScreens.h"
#include "stormgild/utility/exception.h"

#include <memory>

using namespace Thaumarchs::GameServer;

namespace
{
// The island map with the territory of the last information received
// selected, so that the information reaches the view; the other screens
// take what they are told.
class Screen : public SimObject,
               public IslandMapScreen,
               public PveIslandMapScreen,
               public LobbyMinimapScreen,
               public PatriaInfoScreen,
               public ConquestStatusScreen,
               public MessageBoxFrame
{
public:
   S32 getSelectedTerritory() const override { return selected; }
   void setZone(const std::shared_ptr<BattleMapZone>&) override {}
   void territoryChanged(S32, const std::shared_ptr<BattleMapTerritory>&) override {}
   void setPatriaMap(const std::shared_ptr<PatriaMap>&) override {}
   void loadScene(const std::shared_ptr<PatriaMapZone>&) override {}
   void enterZone(S32, const std::shared_ptr<PatriaMapZone>&) override {}
   void refresh() override {}
   void showTerritoryInfo(const TerritoryInfoView&) override {}
   void showPatriaTerritoryInfo(const TerritoryPanelRecord&) override {}
   void setClaimCap(U32, U32) override {}
   void update() override {}
   void showMessageBox(const std::string&, const std::string&, const std::string&,
                       const std::string&) override
   {
   }

   static inline S32 selected = -1;
};

const S32 kStrangeIds[] = {-1, 0, 1, 255, 256, 0x7FFFFFFF};

void exerciseTerritory(BattleMap& map, S32 id)
{
   SimObjectPtr<BattleMap> watched(&map);
   map.isTerritoryAttackable(id);
   map.requestTerritoryInfo(id);
   if (!watched)
      return;
   map.contest(id);
   map.abandon(id);
   map.moveToZone(id);
}

void exerciseBattleMap(BattleMap& map)
{
   if (const auto& zone = map.getCurrentZone())
      for (const auto& [key, territory] : zone->territories)
      {
         territory->getRemainingMs();
         exerciseTerritory(map, territory->id);
      }
   for (S32 id : kStrangeIds)
      exerciseTerritory(map, id);
   for (const auto& [id, user] : map.getUsers())
      map.getConvergenceColour(id);
   Con::evaluate("BattleMap.getLocalPlayer(); BattleMap.getUserName(1, 1);"
                 "BattleMap.getUserName(0, 2); BattleMap.isEmptyZone(1);"
                 "BattleMap.getCurrentZoneId(); BattleMap.contest(1);");
   map.cancel();
}

void exercisePatriaMap(PatriaMap& map)
{
   if (const auto& zone = map.getCurrentZone())
      for (const auto& [id, territory] : zone->territories)
         for (S32 neighbour : territory->neighbours)
            map.requestTerritoryInfo(neighbour);
   for (S32 id : kStrangeIds)
      map.requestTerritoryInfo(id);
}

struct Maps
{
   SimObjectPtr<BattleMap> battle;
   std::shared_ptr<PatriaMap> patria;
};

void handle(NetworkMessage& message, Maps& maps)
{
   if (auto* battle = dynamic_cast<BattleMapMessage*>(&message))
   {
      if (auto* info = battle->getPayloadAs<BattleMapTerritoryInfoData>())
         Screen::selected = info->territoryId;
      handleBattleMapMessage(*battle, maps.battle);
      if (maps.battle)
         exerciseBattleMap(*maps.battle);
   }
   else if (auto* patria = dynamic_cast<PatriaMapMessage*>(&message))
   {
      handlePatriaMapMessage(*patria, maps.patria);
      if (maps.patria)
         exercisePatriaMap(*maps.patria);
   }
   else if (auto* mission = dynamic_cast<PatriaSpecialMissionMessage*>(&message))
      mission->process();
}

void readFrames(Socket& socket)
{
   Maps maps;
   for (;;)
   {
      std::unique_ptr<NetworkMessage> message;
      try
      {
         message = NetworkMessage::receive(&socket);
      }
      catch (const Thaumarchs::Exception&)
      {
         break; // the end of the input, or a frame that cannot be read
      }
      if (message && message->getType() == VersionMismatchMessage::Type)
         break; // no magic: the frames are lost
      if (message)
         handle(*message, maps);
   }
   if (maps.battle)
      maps.battle->deleteObject();
}

bool setUp()
{
   startQuietSimulation();
   for (const char* name : {"IslandMap", "PveIslandMap", "LobbyMinimap", "GuiEventList",
                            "GUI_L_ConquestStatus", "GUI_Lobby"})
      (new Screen)->registerObject(name);
   return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   static bool ready = setUp();
   (void)ready;
   int ends[2];
   if (!feedSocketPair(data, size, ends))
      return 0;
   {
      Socket socket(ends[0]);
      readFrames(socket);
   }
   ::close(ends[1]);
   Screen::selected = -1;
   return 0;
}
