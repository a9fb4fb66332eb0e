// What the squad's modifiers ask of its abilities: the images and rings a
// modifier shows on the units and the target image of an area or aura
// ability. The ability code replaces these bodies; until then a modifier
// shows nothing.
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
