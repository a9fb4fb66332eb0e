#include "stormgild/gui/combatres/guiCombatResTimer.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiCombatResTimer);

bool GuiCombatResTimer::onAdd()
{
   return Parent::onAdd();
}
void GuiCombatResTimer::onRemove()
{
   Parent::onRemove();
}
void GuiCombatResTimer::onRender(Point2I offset, const RectI& updateRect)
{
   Parent::onRender(offset, updateRect);
}
void GuiCombatResTimer::tick() {}
void GuiCombatResTimer::setInfinite(const std::string& text)
{
   mInfinite = true;
   mInfinityText = text;
}
bool GuiCombatResTimer::isExpired() const
{
   return !mInfinite && mTotal - mElapsed <= 0;
}
} // namespace Thaumarchs
