// World-map tests: the frames of tests/fixtures/worldmap (written by
// makeWorldMap.py) received through a socket pair as the connection reads
// them, screens that record what the maps tell them, a server link that
// frames what the maps send onto a second socket pair, and a fixed clock.
#pragma once

#include "stormgild/gameserver/battleMap.h"
#include "stormgild/gameserver/battleMapMessage.h"
#include "stormgild/gameserver/networkMessage.h"
#include "stormgild/gameserver/patriaMap.h"
#include "stormgild/gameserver/patriaMapMessage.h"
#include "stormgild/gameserver/territoryInfoView.h"
#include "stormgild/gameserver/worldMapLinks.h"

#include "../../consoleTestSupport.h"
#include "../recordSupport.h"
#include "socketPair.h"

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

// Every call the maps make on the screens, as a line of text, and the last
// views they were shown.
class RecordingScreens : public WorldMapScreens
{
public:
   S32 getSelectedTerritory() const override { return selected; }
   void setZone(const std::shared_ptr<BattleMapZone>& zone) override
   {
      record("setZone " + std::to_string(zone->id));
   }
   void territoryChanged(S32 oldOwner, const std::shared_ptr<BattleMapTerritory>& t) override
   {
      record("territoryChanged " + std::to_string(oldOwner) + " " + std::to_string(t->id));
   }
   void refreshMinimap() override { record("refreshMinimap"); }
   void updateConquestStatus() override { record("updateConquestStatus"); }
   void setClaimCap(U32 cap, U32 count) override
   {
      record("setClaimCap " + std::to_string(cap) + " " + std::to_string(count));
   }
   void showTerritoryInfo(const TerritoryInfoView& view) override
   {
      record("showTerritoryInfo " + std::to_string(view.territoryId));
      territoryInfo = view;
   }
   void showPatriaTerritoryInfo(const TerritoryPanelRecord& shown) override
   {
      record("showPatriaTerritoryInfo " + std::to_string(shown.territoryId));
      panel = shown;
   }
   void showLobbyMessageBox(const std::string& caption, const std::string& text) override
   {
      record("lobbyBox " + caption + "|" + text);
   }
   void setPatriaMap(const std::shared_ptr<PatriaMap>& map) override
   {
      record("setPatriaMap");
      patriaMap = map;
   }
   void enterPatriaZone(S32 territoryId, const std::shared_ptr<PatriaMapZone>& zone) override
   {
      record("enterPatriaZone " + std::to_string(territoryId) + " " + std::to_string(zone->id));
   }
   void showDialog(const std::string& first, const std::string& second, const std::string& third,
                   const std::string& fourth) override
   {
      record("dialog " + first + "|" + second + "|" + third + "|" + fourth);
   }

   void record(const std::string& call)
   {
      calls.push_back(call);
      if (after)
         after(call);
   }

   S32 selected = -1;
   std::vector<std::string> calls;
   // Runs after each call is recorded (a screen that deletes the map).
   std::function<void(const std::string&)> after;
   TerritoryInfoView territoryInfo;
   TerritoryPanelRecord panel;
   std::shared_ptr<PatriaMap> patriaMap;
};

// Frames every message the maps send onto a socket pair, as the controller
// would, so the test reads the bytes on the wire.
class WireServer : public WorldMapServer
{
public:
   S32 getRating() const override { return rating; }
   void sendBattleMapMessage(const BattleMapMessage& message) override
   {
      NetworkMessage::send(mPair.client.get(), message);
   }
   void sendPatriaMapMessage(const PatriaMapMessage& message) override
   {
      NetworkMessage::send(mPair.client.get(), message);
   }
   Bytes sent() { return mPair.drain(); }

   S32 rating = 0;

private:
   SocketPair mPair;
};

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

// Console and simulation for the suite, the world-map messages in the
// receive factory, and fresh screens, server and clock for each test.
class WorldMapSuite : public ::testing::Test
{
protected:
   static void SetUpTestSuite()
   {
      startConsoleAndSimulation();
      registerWorldMapMessages();
   }
   static void TearDownTestSuite() { stopConsoleAndSimulation(); }

   void SetUp() override
   {
      loadProbePhrases();
      setWorldMapScreens(&screens);
      setWorldMapServer(&server);
      testClock() = 1000000;
      BattleMap::setTickClock([] { return testClock(); });
   }
   void TearDown() override
   {
      setWorldMapScreens(nullptr);
      setWorldMapServer(nullptr);
      BattleMap::setTickClock(nullptr);
   }

   RecordingScreens screens;
   WireServer server;
};

// A battle map driven by fixture frames as the controller drives it.
class BattleMapSuite : public WorldMapSuite
{
protected:
   void TearDown() override
   {
      if (map)
         map->deleteObject();
      WorldMapSuite::TearDown();
   }

   void deliver(std::initializer_list<const char*> names)
   {
      for (const char* name : names)
      {
         std::unique_ptr<BattleMapMessage> message = receive<BattleMapMessage>(name);
         ASSERT_TRUE(message) << name;
         handleBattleMapMessage(*message, map);
      }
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
