/*
 * Looks up the island editor by name; no object or another kind gives null.
 */
#include "stormgild/tools/island/islandEditorLink.h"

#include "console/sim.h"
#include "console/simObjects/simObject.h"

namespace Thaumarchs
{
IslandPaneEditor* findIslandEditor()
{
   return dynamic_cast<IslandPaneEditor*>(Sim::findObject(IslandEditorName));
}
} // namespace Thaumarchs
