// What the squad's modifiers and tick ask of its abilities: the images and
// rings a modifier shows on the units, the target image of an area or aura
// ability and the automatic abilities. The ability code replaces these
// bodies; until then a modifier shows nothing and no ability is cast by
// itself.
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

void Squad::offerAutomaticAbilities()
{
}
} // namespace Thaumarchs
