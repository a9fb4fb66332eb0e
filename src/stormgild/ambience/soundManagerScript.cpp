// The sound manager's script side: "playInterfaceSound(<profile>)" plays a
// profile of the sound files list around the listener, as the interface's
// own sounds are played, and answers whether it started (a name the list
// does not hold plays nothing and leaves the manager's warning).
#include "console/console.h"
#include "stormgild/ambience/soundManager.h"

namespace Thaumarchs
{
ConsoleFunction(playInterfaceSound, bool, 2, 2, "(profile name)")
{
   return SoundManager::getInstance()->play(argv[1]) != 0;
}
} // namespace Thaumarchs
