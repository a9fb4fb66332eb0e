// GuiBitmapBorderCtrl: frames its children with a border cut from the
// profile's bitmap array, drawn after them so that the frame covers what
// reaches under it. The array's eight pieces, by index:
//
//   0 top-left    2 top edge      1 top-right
//   3 left edge                   4 right edge
//   5 bottom-left 6 bottom edge   7 bottom-right
//
// Corners keep their size; edges stretch between them. A profile with fewer
// than eight pieces makes the control refuse to wake.
//
// GuiBackgroundCtrl: a container that draws only its children, whatever its
// profile says.
#pragma once

#include "gfx/texture/gfxTextureHandle.h"
#include "gui/core/guiControl.h"

class GuiBitmapBorderCtrl : public GuiControl
{
public:
   typedef GuiControl Parent;
   static constexpr U32 PieceCount = 8;

   DECLARE_CONOBJECT(GuiBitmapBorderCtrl);
   ~GuiBitmapBorderCtrl() override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   bool onWake() override;
   void onSleep() override;

private:
   const RectI* mBitmapBounds = nullptr; // the profile's rectangles while awake
   GFXTexHandle mTextureObject;          // the profile's picture while awake
};

class GuiBackgroundCtrl : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiBackgroundCtrl);
   void onRender(Point2I offset, const RectI& updateRect) override;
};
