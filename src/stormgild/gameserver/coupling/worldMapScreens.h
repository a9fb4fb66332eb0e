// What the two world maps ask of the lobby's screens. Each screen is a
// simulation object registered under its name that implements one of these
// interfaces; the maps look it up by name at each use (a missing screen, or
// an object of that name that is not such a screen, is not told anything),
// so a screen a script deleted is never reached. Main thread only.
//
//   "IslandMap"             IslandMapScreen       player-versus-player island map
//   "PveIslandMap"          PveIslandMapScreen    single-player island map
//   "LobbyMinimap"          LobbyMinimapScreen
//   "GuiEventList"          PatriaInfoScreen      the information window
//   "GUI_L_ConquestStatus"  ConquestStatusScreen
//   "GUI_Lobby"             MessageBoxFrame       the lobby frame
//   "GUI_Lobby", "GUI_Combat", "GUI_MainMenu": the root frames, in the order
//   a dialog looks for one (MessageBoxFrame)
#pragma once

#include "platform/types.h"

#include <memory>
#include <string>

namespace Thaumarchs::GameServer
{
class BattleMapTerritory;
class BattleMapZone;
class PatriaMap;
class PatriaMapZone;
struct TerritoryInfoView;
struct TerritoryPanelRecord;

class IslandMapScreen
{
public:
   virtual ~IslandMapScreen() = default;
   // The whole id of the territory the player selected last, -1 for none.
   virtual S32 getSelectedTerritory() const = 0;
   // Shows the zone; the control then calls the map's script method
   // onEnterZone (zone id, name, minimum and maximum rating).
   virtual void setZone(const std::shared_ptr<BattleMapZone>& zone) = 0;
   // The territory took a new state; oldOwner is its owner before it.
   virtual void territoryChanged(S32 oldOwner,
                                 const std::shared_ptr<BattleMapTerritory>& territory) = 0;
};

class PveIslandMapScreen
{
public:
   virtual ~PveIslandMapScreen() = default;
   virtual void setPatriaMap(const std::shared_ptr<PatriaMap>& map) = 0;
   // Builds the island scene of the zone (none for a zone without an island).
   virtual void loadScene(const std::shared_ptr<PatriaMapZone>& zone) = 0;
   // Shows the zone and asks the map for the territory's information.
   virtual void enterZone(S32 territoryId, const std::shared_ptr<PatriaMapZone>& zone) = 0;
};

class LobbyMinimapScreen
{
public:
   virtual ~LobbyMinimapScreen() = default;
   virtual void refresh() = 0;
};

class PatriaInfoScreen
{
public:
   virtual ~PatriaInfoScreen() = default;
   // Shows the view in both territory panels and refreshes the title.
   virtual void showTerritoryInfo(const TerritoryInfoView& view) = 0;
   // Shows a single-player territory in both panels and refreshes the title.
   virtual void showPatriaTerritoryInfo(const TerritoryPanelRecord& record) = 0;
   // The claims of the player's convergence against its cap (0: no cap).
   virtual void setClaimCap(U32 claimCap, U32 claimCount) = 0;
};

class ConquestStatusScreen
{
public:
   virtual ~ConquestStatusScreen() = default;
   // Rebuilds the panel from BattleMap::getTerritoryCapNotification.
   virtual void update() = 0;
};

class MessageBoxFrame
{
public:
   virtual ~MessageBoxFrame() = default;
   // A modal message box of type 1 in the frame.
   virtual void showMessageBox(const std::string& first, const std::string& second,
                               const std::string& third, const std::string& fourth) = 0;
};

IslandMapScreen* findIslandMap();
PveIslandMapScreen* findPveIslandMap();
LobbyMinimapScreen* findLobbyMinimap();
PatriaInfoScreen* findPatriaInfo();
ConquestStatusScreen* findConquestStatus();
MessageBoxFrame* findLobbyFrame();
// The first root frame there is; null without one (the canvas takes no
// message box yet).
MessageBoxFrame* findRootFrame();
} // namespace Thaumarchs::GameServer
