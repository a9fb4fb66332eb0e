// What a modifier shows on a squad's units while it lasts. The image and
// ring events that carry it to clients come with the squad's abilities,
// whose code replaces these bodies; until then a modifier shows nothing.
#include "stormgild/unit/squad.h"

namespace Thaumarchs
{
void Squad::applyModifierVisuals(const std::shared_ptr<GameServer::Modifier>& modifier)
{
   (void)modifier;
}

void Squad::removeModifierVisuals(const std::shared_ptr<GameServer::Modifier>& modifier)
{
   (void)modifier;
}

void Squad::mountTargetImage(GameServer::Ability* ability)
{
   (void)ability;
}
} // namespace Thaumarchs
