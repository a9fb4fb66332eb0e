/*
 * Finds the main menu and the management frame by their registered object names.
 */
#include "stormgild/gameserver/frontEndScreens.h"

#include "console/sim.h"
#include "console/simObject.h"

namespace Thaumarchs::GameServer
{
namespace
{
template <class Screen>
Screen* findScreen(const char* name)
{
   // The cast goes from SimObject to an interface, so it needs the run-time check: a missing
   // object or one of another class gives null.
   return dynamic_cast<Screen*>(Sim::findObject(name));
}
} // namespace

MainMenuScreen* findMainMenu()
{
   return findScreen<MainMenuScreen>("GUI_Mainmenu");
}

ManagementScreen* findManagementFrame()
{
   return findScreen<ManagementScreen>("ManagementFrame");
}
} // namespace Thaumarchs::GameServer
