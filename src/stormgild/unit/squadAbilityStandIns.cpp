// What the squad's tick asks of its abilities: the automatic abilities. The
// autocast decision replaces this body; until then no ability is cast by
// itself.
#include "stormgild/unit/squad.h"
#include "stormgild/unit/unit.h"

namespace Thaumarchs
{
void Squad::offerAutomaticAbilities()
{
}
} // namespace Thaumarchs
