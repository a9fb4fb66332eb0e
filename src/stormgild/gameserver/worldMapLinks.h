// What the two world maps reach outside their data: the game-server
// connection (the player's rating and the send path of their requests) and
// the lobby's screens that show them (island map controls, information
// window, conquest status, minimap, message boxes).
//
// Both are installed by their owners: the connection controller installs a
// WorldMapServer, the lobby installs its WorldMapScreens. Until then the maps
// send nothing, read a rating of 0 and tell no screen: every operation of the
// defaults stands for "that object does not exist". Main thread only; the
// installed objects must outlive their installation (install null first).
#pragma once

#include "platform/types.h"

#include <memory>
#include <string>

namespace Thaumarchs::GameServer
{
class BattleMapMessage;
class BattleMapTerritory;
class BattleMapZone;
class PatriaMap;
class PatriaMapMessage;
class PatriaMapZone;
struct TerritoryInfoView;
struct TerritoryPanelRecord;

class WorldMapServer
{
public:
   virtual ~WorldMapServer() = default;
   // The player's player-versus-player rating of the last patria data.
   virtual S32 getRating() const = 0;
   // A failure to send is the server's to handle (it logs, tells the title
   // screen and closes the connection); the maps never see it.
   virtual void sendBattleMapMessage(const BattleMapMessage& message) = 0;
   // Goes out as an in-match message without an action point.
   virtual void sendPatriaMapMessage(const PatriaMapMessage& message) = 0;
};

class WorldMapScreens
{
public:
   virtual ~WorldMapScreens() = default;

   // --- the player-versus-player island map control ("IslandMap") -------------
   // The territory the player has selected (its whole id), -1 for none.
   virtual S32 getSelectedTerritory() const { return -1; }
   // Shows the zone; the control then calls the map's script method
   // onEnterZone (zone id, name, minimum and maximum rating).
   virtual void setZone(const std::shared_ptr<BattleMapZone>&) {}
   // A territory took a new state; oldOwner is its owner before it.
   virtual void territoryChanged(S32 /*oldOwner*/, const std::shared_ptr<BattleMapTerritory>&) {}

   // --- "LobbyMinimap", "GUI_L_ConquestStatus" ---------------------------------
   virtual void refreshMinimap() {}
   // Rebuilds the panel from BattleMap::getTerritoryCapNotification.
   virtual void updateConquestStatus() {}

   // --- the information window "GuiEventList" ----------------------------------
   virtual void setClaimCap(U32 /*claimCap*/, U32 /*claimCount*/) {}
   // Shows the view in both territory panels and refreshes the title.
   virtual void showTerritoryInfo(const TerritoryInfoView&) {}
   // Shows a single-player territory in both panels and refreshes the title.
   virtual void showPatriaTerritoryInfo(const TerritoryPanelRecord&) {}

   // --- "GUI_Lobby" -----------------------------------------------------------
   // A message box of type 1 in the lobby frame.
   virtual void showLobbyMessageBox(const std::string& /*caption*/, const std::string& /*text*/) {}

   // --- the single-player island control --------------------------------------
   virtual void setPatriaMap(const std::shared_ptr<PatriaMap>&) {}
   // Shows the zone and asks the map for the territory's information.
   virtual void enterPatriaZone(S32 /*territoryId*/, const std::shared_ptr<PatriaMapZone>&) {}

   // A modal message box of type 1 added to the first root frame (the lobby,
   // the combat screen, the main menu, else the canvas).
   virtual void showDialog(const std::string& /*first*/, const std::string& /*second*/,
                           const std::string& /*third*/, const std::string& /*fourth*/)
   {
   }
};

// The receive factory's makers for BattleMapMessage (27), PatriaMapMessage
// (36) and PatriaSpecialMissionMessage (42). The connection controller calls
// it together with adding their rows to its dispatch, so that a world-map
// message never reaches the main thread without a handler.
void registerWorldMapMessages();

void setWorldMapServer(WorldMapServer* server);
WorldMapServer* getWorldMapServer();
// Never null: the screens that do nothing when none are installed.
void setWorldMapScreens(WorldMapScreens* screens);
WorldMapScreens& getWorldMapScreens();
} // namespace Thaumarchs::GameServer
