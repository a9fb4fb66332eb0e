// GuiCanvas: the root control that routes input and draws the control tree.
// At most one exists, created by the script function createCanvas and named
// "Canvas"; until then `Canvas` is null.
#pragma once

#include "platform/event.h"

class GuiCanvas
{
public:
   virtual ~GuiCanvas() = default;

   // Draws one frame; with preRenderOnly only the frame's pre-render work.
   virtual void drawFrame(bool preRenderOnly);
   // Offers an input event to the controls; true when one consumed it.
   virtual bool routeInputEvent(const InputEvent& event);
   virtual void processMouseMoveEvent(const MouseMoveEvent& event);
   // Marks the whole canvas for redrawing and draws it at once when a
   // graphics device exists.
   virtual void repaint();

   // The last cursor position in client pixels and whether the canvas hid the cursor.
   F32 mLastCursorX = 0.0f;
   F32 mLastCursorY = 0.0f;
   bool mCursorHidden = false;
};

extern GuiCanvas* Canvas;
