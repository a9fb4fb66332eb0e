// The match's inventory for the assembly screens: the items that the
// assembly-init part offered (takeAssembly fills mAssemblyItems).
#include "stormgild/gameserver/match/match.h"

#include "stormgild/gameserver/army/inventoryItem.h"

namespace Thaumarchs::GameServer
{
std::vector<std::shared_ptr<InventoryItem>> Match::getInventoryItems() const
{
   return mAssemblyItems;
}
} // namespace Thaumarchs::GameServer
