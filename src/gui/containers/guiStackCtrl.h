// GuiStackControl: lines its visible children up, one after another with
// stackPadding after each, vertically (each as wide as the stack) or
// horizontally (each as high as the stack), and grows to hold them; a
// vertical stack also shrinks back to them (never below its minimum
// extent, 24 x 24), a horizontal one never gets narrower. "Dynamic"
// stacking takes the longer side of the stack as its axis (a square stack
// stays as it is). Top to bottom puts the first child at the top, bottom to
// top at the bottom with the others above it. The layout runs again
// whenever a child is added, removed, reordered or resized, when the stack
// is resized or woken, and on updateStack().
#pragma once

#include "gui/core/guiControl.h"

class GuiStackControl : public GuiControl
{
public:
   typedef GuiControl Parent;
   enum StackingType
   {
      HorizStackLeft = 0,   // "Left to Right"
      HorizStackRight = 1,  // "Right to Left": not laid out
      VertStackTop = 2,     // "Top to Bottom"
      VertStackBottom = 3,  // "Bottom to Top"
      StackingVertical = 4,
      StackingHorizontal = 5,
      StackingDynamic = 6,
   };

   GuiStackControl();
   DECLARE_CONOBJECT(GuiStackControl);
   static void registerFields();

   bool reorderChild(SimObject* object, SimObject* target) override;
   void addObject(SimObject* object) override;
   void removeObject(SimObject* object) override;
   void resize(const Point2I& newPosition, const Point2I& newExtent) override;
   void onChildResized(GuiControl* child) override;
   bool onWake() override;

   void updateStack();

private:
   void stackHorizontally();
   void stackVertically();

   bool mResizing = false;
   S32 mStackPadding = 0;
   S32 mHorizStacking = HorizStackLeft;
   S32 mVertStacking = VertStackTop;
   S32 mStackingType = StackingVertical;
};
