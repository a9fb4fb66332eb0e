#include "stormgild/gui/lobby/lobbyPanes.h"

#include "gfx/gfxDevice.h"
#include "stormgild/gameserver/coupling/frontEndScreens.h"
#include "stormgild/gui/kitDraw.h"
#include "stormgild/gui/screenBuilding.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiGameChat);
IMPLEMENT_CONOBJECT(GuiLobbyChat);
IMPLEMENT_CONOBJECT(GuiLobbyChatEntry);
IMPLEMENT_CONOBJECT(GuiUserList);
IMPLEMENT_CONOBJECT(GuiOnlineWindow);
IMPLEMENT_CONOBJECT(GuiCombatHelpButton);

namespace
{
// The chat line: a dark blue field while it has the keyboard, lighting up
// under the mouse.
const ColorI kChatEntryHighlight(24, 48, 72, 170);

// The map registered under name, or a new one of the screen's size.
template <class Map> Map* islandMap(const char* name, const char* profile)
{
   if (Map* map = GameServer::findScreen<Map>(name))
      return map;
   auto* map = new Map;
   map->setExtent(currentScreenSize());
   return buildScreenChild<Map>(nullptr, map, name, {{"profile", profile}});
}
} // namespace

GuiLobbyChatEntry::GuiLobbyChatEntry() : GuiGameChatEntry(kChatEntryHighlight) {}

void GuiLobbyChatEntry::startPrivateMessage(const std::string& name)
{
   const std::string line = "/tell " + name + " ";
   setText(line.c_str());
   setCursorPos(S32(line.size()));
}

GuiIslandCtrl* GuiIslandCtrl::getInstance()
{
   return islandMap<GuiIslandCtrl>("IslandMap", "gui_profile_dropdown");
}

GuiIslandCtrl* GuiIslandCtrl::findInstance()
{
   return GameServer::findScreen<GuiIslandCtrl>("IslandMap");
}

GuiPveIslandCtrl* GuiPveIslandCtrl::getInstance()
{
   return islandMap<GuiPveIslandCtrl>("PveIslandMap", "gui_profile_default");
}

GuiPveIslandCtrl* GuiPveIslandCtrl::findInstance()
{
   return GameServer::findScreen<GuiPveIslandCtrl>("PveIslandMap");
}

} // namespace Thaumarchs
