#include "stormgild/gui/combatres/guiUnrankedFrame.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiUnrankedFrame);

bool GuiUnrankedFrame::onAdd()
{
   return Parent::onAdd();
}
void GuiUnrankedFrame::onRemove()
{
   Parent::onRemove();
}
void GuiUnrankedFrame::setResolution(const GameServer::CombatResolutionInit*,
                                     GameServer::MatchPlayer*)
{
}
} // namespace Thaumarchs
