#include "stormgild/gui/combatres/guiCResButton.h"

#include "stormgild/gui/combatres/guiCResRows.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiCResInfo);
IMPLEMENT_CONOBJECT(GuiCResButton);
IMPLEMENT_CONOBJECT(GuiCResResurrectButton);

bool GuiCResInfo::onAdd()
{
   return Parent::onAdd();
}
void GuiCResInfo::onRemove()
{
   Parent::onRemove();
}
void GuiCResInfo::onRender(Point2I offset, const RectI& updateRect)
{
   Parent::onRender(offset, updateRect);
}
void GuiCResInfo::onMouseEnter(const GuiEventInfo& event)
{
   Parent::onMouseEnter(event);
}
void GuiCResInfo::onMouseLeave(const GuiEventInfo& event)
{
   Parent::onMouseLeave(event);
}
void GuiCResInfo::setCountText(const std::string&) {}
void GuiCResInfo::setCostText(const std::string&) {}
void GuiCResInfo::setLine3(const std::string&) {}
void GuiCResInfo::setLine2(const std::string&) {}
void GuiCResInfo::setLine1(const std::string&) {}
void GuiCResInfo::setIcon(const std::string&) {}
void GuiCResInfo::setFrameImage(const std::string&) {}
void GuiCResInfo::setCostIcon(const std::string&) {}

GuiCResButton::GuiCResButton(GuiCResObject* row, Action action)
{
   mCallback.bind(row, action);
}
bool GuiCResButton::onAdd()
{
   return Parent::onAdd();
}
void GuiCResButton::onRemove()
{
   Parent::onRemove();
}
void GuiCResButton::onMouseEnter(const GuiEventInfo& event)
{
   Parent::onMouseEnter(event);
}
void GuiCResButton::onMouseLeave(const GuiEventInfo& event)
{
   Parent::onMouseLeave(event);
}
void GuiCResButton::onMouseDown(const GuiEventInfo& event)
{
   Parent::onMouseDown(event);
}
void GuiCResButton::onMouseUp(const GuiEventInfo& event)
{
   Parent::onMouseUp(event);
}
void GuiCResButton::setSelectable(bool active)
{
   setActive(active);
}
void GuiCResButton::setInfo(const CResButtonInfo&, S32) {}
void GuiCResButton::setImageText(const std::string&, const std::string&) {}
GuiCResObject* GuiCResButton::getRow() const
{
   return dynamic_cast<GuiCResObject*>(getParent());
}

bool GuiCResResurrectButton::onAdd()
{
   return Parent::onAdd();
}
void GuiCResResurrectButton::onRemove()
{
   Parent::onRemove();
}
void GuiCResResurrectButton::setSelectable(bool active)
{
   setActive(active);
}
void GuiCResResurrectButton::setInfo(const CResButtonInfo& info, S32 layout)
{
   Parent::setInfo(info, layout);
}
} // namespace Thaumarchs
