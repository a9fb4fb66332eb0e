#include "stormgild/gui/combatres/guiCResFrame.h"

#include "stormgild/gui/combatres/guiCResRows.h"

namespace Thaumarchs
{
GuiCResFrame::GuiCResFrame(S32 defeated) : mDefeated(defeated) {}

bool GuiCResFrame::onAdd()
{
   return Parent::onAdd();
}

void GuiCResFrame::onRemove()
{
   removeFrameControls();
   Parent::onRemove();
}

void GuiCResFrame::removeFrameControls() {}

void GuiCResFrame::setVisible(bool visible)
{
   Parent::setVisible(visible);
}

void GuiCResFrame::onRender(Point2I offset, const RectI& updateRect)
{
   Parent::onRender(offset, updateRect);
}
} // namespace Thaumarchs
