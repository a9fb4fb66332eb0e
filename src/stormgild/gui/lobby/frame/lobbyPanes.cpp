/*
 * Keeps one island map of each kind, known by its registered name: getInstance builds the map when
 * the look-up fails, while findInstance only looks and can return null.
 */
#include "stormgild/gui/lobby/frame/lobbyPanes.h"

#include "gfx/gfxDevice.h"
#include "stormgild/gameserver/coupling/frontEndScreens.h"
#include "stormgild/gui/kit/kitDraw.h"
#include "stormgild/gui/screenBuilding.h"

namespace Thaumarchs
{
namespace
{

// The map registered under name, or a new one of the screen's size.
template <class Map> Map* islandMap(const char* name, const char* profile)
{
   // The name look-up is the sole record of a map, so after a map is deleted the next getInstance
   // builds a fresh one.
   if (Map* map = GameServer::findScreen<Map>(name))
      return map;
   auto* map = new Map;
   map->setExtent(currentScreenSize());
   return buildScreenChild<Map>(nullptr, map, name, {{"profile", profile}});
}
} // namespace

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
