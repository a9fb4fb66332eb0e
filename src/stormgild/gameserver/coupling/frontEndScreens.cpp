/*
 * Binds each front-end screen interface to its registered name; nothing is cached, so each call
 * searches anew.
 */
#include "stormgild/gameserver/coupling/frontEndScreens.h"

namespace Thaumarchs::GameServer
{
MainMenuScreen* findMainMenu()
{
   return findScreen<MainMenuScreen>("GUI_Mainmenu");
}

ManagementScreen* findManagementFrame()
{
   return findScreen<ManagementScreen>("ManagementFrame");
}
} // namespace Thaumarchs::GameServer
