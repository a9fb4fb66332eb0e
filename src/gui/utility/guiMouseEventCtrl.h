// GuiMouseEventCtrl: a transparent control that hands its mouse events to
// script callbacks of the same names ("onMouseDown", "onRightMouseUp", ...)
// with the modifier bits, the point in screen coordinates and the click
// count. With lockMouse it holds the mouse from a press to its release.
// It needs a modal profile to be hit.
#pragma once

#include "gui/core/guiControl.h"

class GuiMouseEventCtrl : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiMouseEventCtrl);
   static void registerFields();

   void onMouseDown(const GuiEventInfo& event) override;
   void onMouseUp(const GuiEventInfo& event) override;
   void onMouseMove(const GuiEventInfo& event) override;
   void onMouseDragged(const GuiEventInfo& event) override;
   void onMouseEnter(const GuiEventInfo& event) override;
   void onMouseLeave(const GuiEventInfo& event) override;
   void onRightMouseDown(const GuiEventInfo& event) override;
   void onRightMouseUp(const GuiEventInfo& event) override;
   void onRightMouseDragged(const GuiEventInfo& event) override;

private:
   void sendEvent(const char* callback, const GuiEventInfo& event);
   void press(const char* callback, const GuiEventInfo& event);
   void release(const char* callback, const GuiEventInfo& event);

   bool mLockMouse = false;
};
