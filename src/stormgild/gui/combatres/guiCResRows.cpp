#include "stormgild/gui/combatres/guiCResRows.h"

#include "stormgild/gui/combatres/guiCResButton.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiCResObjectContainer);

bool GuiCResObject::onAdd()
{
   return Parent::onAdd();
}

void GuiCResObject::onRemove()
{
   Parent::onRemove();
}

void GuiCResObject::onMouseEnter(const GuiEventInfo& event)
{
   Parent::onMouseEnter(event);
}

void GuiCResObject::onMouseLeave(const GuiEventInfo& event)
{
   Parent::onMouseLeave(event);
}

void GuiCResObject::onButtonEnter(const GuiEventInfo&, GuiCResButton*) {}
void GuiCResObject::onButtonLeave(const GuiEventInfo&, GuiCResButton*) {}

GuiCResButton* GuiCResObject::addButton(GuiCResButton* button, U32, const char*)
{
   return button;
}

void GuiCResObject::addHighlight() {}
void GuiCResObject::showHighlight(bool) {}

bool GuiCResObjectContainer::onAdd()
{
   return Parent::onAdd();
}

void GuiCResObjectContainer::onRemove()
{
   Parent::onRemove();
}

void GuiCResObjectContainer::addRow(GuiCResObject* row)
{
   mRowList.emplace_back(row);
}

void GuiCResObjectContainer::applyLeftToAll() {}
void GuiCResObjectContainer::applyMiddleToAll() {}
void GuiCResObjectContainer::applyRightToAll() {}
void GuiCResObjectContainer::applyToAll(void (GuiCResObject::*)()) {}

std::vector<GuiCResObject*> GuiCResObjectContainer::getRows() const
{
   return {};
}
} // namespace Thaumarchs
