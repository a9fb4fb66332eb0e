#include "gui/core/guiCanvas.h"

GuiCanvas* Canvas = nullptr;

void GuiCanvas::drawFrame(bool) {}

bool GuiCanvas::routeInputEvent(const InputEvent&)
{
   return false;
}

void GuiCanvas::processMouseMoveEvent(const MouseMoveEvent& event)
{
   mLastCursorX = F32(event.xPos);
   mLastCursorY = F32(event.yPos);
}
