#include "stormgild/gameserver/equippedItem.h"

namespace Thaumarchs::GameServer
{
IMPLEMENT_CONOBJECT(EquippedItem);
} // namespace Thaumarchs::GameServer
