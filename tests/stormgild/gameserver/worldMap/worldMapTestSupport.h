// World-map tests: the frames of tests/fixtures/worldmap (written by
// makeWorldMap.py) received through a socket pair as the connection reads
// them, screens that record what the maps tell them, a server link that
// frames what the maps send onto a second socket pair, and a fixed clock.
#pragma once

#include "stormgild/gameserver/worldMap/battleMap.h"
#include "stormgild/gameserver/worldMap/battleMapMessage.h"
#include "stormgild/gameserver/wire/networkMessage.h"
#include "stormgild/gameserver/worldMap/patriaMap.h"
#include "stormgild/gameserver/worldMap/patriaMapMessage.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/wire/socket.h"
#include "stormgild/gameserver/worldMap/territoryInfoView.h"
#include "stormgild/gameserver/coupling/worldMapScreens.h"

#include "../../../consoleTestSupport.h"
#include "../../recordSupport.h"
#include "../socketPair.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace worldmap
{
using namespace Thaumarchs::GameServer;
using Bytes = std::vector<U8>;

inline Bytes readFixture(const std::string& name)
{
   std::ifstream in(std::string(THAUM_FIXTURES) + "/worldmap/" + name, std::ios::binary);
   EXPECT_TRUE(in.good()) << name;
   return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Receives the frames of a fixture file one by one, as the connection does.
class FrameFeed
{
public:
   explicit FrameFeed(const std::string& name) { mPair.feed(readFixture(name)); }

   template <class Message> std::unique_ptr<Message> next()
   {
      std::unique_ptr<NetworkMessage> message = NetworkMessage::receive(mPair.client.get());
      auto* typed = dynamic_cast<Message*>(message.get());
      EXPECT_NE(nullptr, typed) << "frame type " << (message ? S32(message->getType()) : -1);
      if (!typed)
         return nullptr;
      message.release();
      return std::unique_ptr<Message>(typed);
   }

private:
   SocketPair mPair;
};

template <class Message> std::unique_ptr<Message> receive(const std::string& name)
{
   return FrameFeed(name).next<Message>();
}

// What the stand-in screens were told: every call as a line of text, and
// the last views they were shown.
struct ScreenLog
{
   void record(const std::string& call)
   {
      calls.push_back(call);
      if (after)
         after(call);
   }

   std::vector<std::string> calls;
   // The island map's selected territory.
   S32 selected = -1;
   // Runs after each call is recorded (a screen that deletes the map).
   std::function<void(const std::string&)> after;
   TerritoryInfoView territoryInfo;
   TerritoryPanelRecord panel;
   std::shared_ptr<PatriaMap> patriaMap;
   // The zone whose island scene the single-player map built last.
   std::shared_ptr<PatriaMapZone> sceneZone;
};

inline ScreenLog& screenLog()
{
   static ScreenLog log;
   return log;
}

// A stand-in for every lobby screen the maps call; the suite registers one
// under each screen's name. Message boxes are logged with that name.
class RecordingScreen : public SimObject,
                        public IslandMapScreen,
                        public PveIslandMapScreen,
                        public LobbyMinimapScreen,
                        public PatriaInfoScreen,
                        public ConquestStatusScreen,
                        public MessageBoxFrame
{
public:
   S32 getSelectedTerritory() const override { return screenLog().selected; }
   void setZone(const std::shared_ptr<BattleMapZone>& zone) override
   {
      screenLog().record("setZone " + std::to_string(zone->id));
   }
   void territoryChanged(S32 oldOwner, const std::shared_ptr<BattleMapTerritory>& t) override
   {
      screenLog().record("territoryChanged " + std::to_string(oldOwner) + " " +
                         std::to_string(t->id));
   }
   void setPatriaMap(const std::shared_ptr<PatriaMap>& map) override
   {
      screenLog().record("setPatriaMap");
      screenLog().patriaMap = map;
   }
   void loadScene(const std::shared_ptr<PatriaMapZone>& zone) override
   {
      screenLog().record("loadScene " + std::to_string(zone->id));
      screenLog().sceneZone = zone;
   }
   void enterZone(S32 territoryId, const std::shared_ptr<PatriaMapZone>& zone) override
   {
      screenLog().record("enterPatriaZone " + std::to_string(territoryId) + " " +
                         std::to_string(zone->id));
   }
   void refresh() override { screenLog().record("refreshMinimap"); }
   void showTerritoryInfo(const TerritoryInfoView& view) override
   {
      screenLog().territoryInfo = view;
      screenLog().record("showTerritoryInfo " + std::to_string(view.territoryId));
   }
   void showPatriaTerritoryInfo(const TerritoryPanelRecord& shown) override
   {
      screenLog().panel = shown;
      screenLog().record("showPatriaTerritoryInfo " + std::to_string(shown.territoryId));
   }
   void setClaimCap(U32 cap, U32 count) override
   {
      screenLog().record("setClaimCap " + std::to_string(cap) + " " + std::to_string(count));
   }
   void update() override { screenLog().record("updateConquestStatus"); }
   void showMessageBox(const std::string& first, const std::string& second,
                       const std::string& third, const std::string& fourth) override
   {
      screenLog().record(std::string(getName()) + " box " + first + "|" + second + "|" + third +
                         "|" + fourth);
   }
};

constexpr const char* kScreenNames[] = {"IslandMap",    "PveIslandMap",         "LobbyMinimap",
                                        "GuiEventList", "GUI_L_ConquestStatus", "GUI_Lobby"};

inline void registerScreen(const char* name)
{
   auto* screen = new RecordingScreen;
   EXPECT_TRUE(screen->registerObject(name)) << name;
}

inline void deleteScreen(const char* name)
{
   if (SimObject* screen = Sim::findObject(name))
      screen->deleteObject();
}

// Every phrase the maps use shows as "[id]", with its argument when it has one.
inline void loadProbePhrases()
{
   std::map<std::string, std::string> phrases;
   for (const char* id :
        {"battlemap_ratingoutofrange", "battlemap_cant_attack", "battlemap_no_cv",
         "battlemap_to_high_rating", "battlemap_to_low_rating", "battlemap_not_edge_territory",
         "battlemap_cantabandon", "battlemap_territoryclaimed", "territory_info_state_territory",
         "territory_info_state_territory_claimed", "territory_info_state_contested",
         "territory_info_state_battle", "territory_info_state_combatresolution", "title_chancellor",
         "title_archmage", "title_warlord"})
      phrases[id] = std::string("[") + id + "]";
   phrases["battlemap_ratingtoolow"] = "[battlemap_ratingtoolow ${0}]";
   phrases["battlemap_ratingtoohigh"] = "[battlemap_ratingtoohigh ${0}]";
   records::loadPhrases(phrases);
}

inline U32& testClock()
{
   static U32 ticks = 0;
   return ticks;
}

// Console and simulation for the suite; for each test fresh screens and a
// controller whose connection is a socket pair: the test feeds fixture
// frames to the controller's reader and reads what the maps send.
class WorldMapSuite : public ::testing::Test
{
protected:
   static void SetUpTestSuite() { startConsoleAndSimulation(); }
   static void TearDownTestSuite() { stopConsoleAndSimulation(); }

   void SetUp() override
   {
      loadProbePhrases();
      screenLog() = ScreenLog();
      for (const char* name : kScreenNames)
         registerScreen(name);
      coupling = ServerCoupling::getInstance();
      mSocket = std::shared_ptr<Socket>(mPeer.client.release());
      coupling->attachSocket(mSocket);
      testClock() = 1000000;
      BattleMap::setTickClock([] { return testClock(); });
   }
   void TearDown() override
   {
      ServerCoupling::destroyInstance();
      for (const char* name : kScreenNames)
         deleteScreen(name);
      BattleMap::setTickClock(nullptr);
   }

   // The frames of the fixtures, read by the controller's reader and handed
   // to the maps by its poll.
   void receiveAll(std::initializer_list<const char*> names)
   {
      for (const char* name : names)
         mPeer.feed(readFixture(name));
      while (mSocket->isReadable(0))
         coupling->readIncoming();
      coupling->poll();
   }
   // Every byte the controller has sent.
   Bytes sent() { return mPeer.drain(); }
   void closePeer() { mPeer.closePeer(); }

   ScreenLog& screens = screenLog();
   ServerCoupling* coupling = nullptr;

private:
   SocketPair mPeer;
   std::shared_ptr<Socket> mSocket;
};

// A battle map driven by fixture frames through the controller.
class BattleMapSuite : public WorldMapSuite
{
protected:
   void deliver(std::initializer_list<const char*> names)
   {
      receiveAll(names);
      map = coupling->getBattleMap();
   }
   // The map of bm05_init.bin entered at zone 1 (bm06_zone.bin), the local
   // user 12 contesting territory 2; nothing recorded so far.
   void enterAshenVale()
   {
      deliver({"bm05_init.bin", "bm06_zone.bin"});
      ASSERT_TRUE(map);
      screens.calls.clear();
   }
   std::shared_ptr<BattleMapTerritory> territory(S32 id) const
   {
      return map->getCurrentZone()->findTerritory(id);
   }
   // A territory state as the server sends it, applied by the map.
   void setState(S32 territoryId, S32 status, S32 owner = 0, S32 contester = 0, S32 challenger = 0,
                 U32 remainingSeconds = 0)
   {
      BattleMapTerritoryStateData state;
      state.territoryId = territoryId;
      state.status = status;
      state.ownerConvergence = owner;
      state.contestingUser = contester;
      state.challengingUser = challenger;
      state.remainingSeconds = remainingSeconds;
      map->onTerritoryState(&state);
   }

   SimObjectPtr<BattleMap> map;
};
} // namespace worldmap
