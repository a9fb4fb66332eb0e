/*
 * Finds the lobby's screens by registered name, each as the interface its callers use. No pointer
 * is cached here, so every call is a fresh lookup.
 */
#include "stormgild/gameserver/coupling/worldMapScreens.h"

#include "stormgild/gameserver/coupling/frontEndScreens.h"

namespace Thaumarchs::GameServer
{
IslandMapScreen* findIslandMap()
{
   return findScreen<IslandMapScreen>("IslandMap");
}

PveIslandMapScreen* findPveIslandMap()
{
   return findScreen<PveIslandMapScreen>("PveIslandMap");
}

LobbyMinimapScreen* findLobbyMinimap()
{
   return findScreen<LobbyMinimapScreen>("LobbyMinimap");
}

PatriaInfoScreen* findPatriaInfo()
{
   return findScreen<PatriaInfoScreen>("GuiEventList");
}

ConquestStatusScreen* findConquestStatus()
{
   return findScreen<ConquestStatusScreen>("GUI_L_ConquestStatus");
}

MessageBoxFrame* findLobbyFrame()
{
   return findScreen<MessageBoxFrame>("GUI_Lobby");
}

MessageBoxFrame* findRootFrame()
{
   // The order decides: with both GUI_Lobby and GUI_Combat present the lobby wins, and a name that
   // yields no frame falls through to the next.
   for (const char* name : {"GUI_Lobby", "GUI_Combat", "GUI_MainMenu"})
      if (MessageBoxFrame* frame = findScreen<MessageBoxFrame>(name))
         return frame;
   return nullptr;
}
} // namespace Thaumarchs::GameServer
