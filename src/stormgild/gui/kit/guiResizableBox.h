// GuiResizableBox: the game's framed panel. Four corner pictures keep their
// size, four edge pictures stretch between them, an optional background
// fills the inside (2 pixels in) and optional divider lines cross it at the
// offsets in mDividerOffsets (5 pixels in from each side). One small set of
// pictures thus frames a panel of any size. Tooltips, tab-book pages,
// message boxes and many screen panes are boxes.
//
// The pictures are read when the box is added (a later change of a name
// field needs a new box) and released when it is removed. Draw order:
// profile fill, background, corners (lower-left, lower-right, upper-right,
// upper-left), edges (top, bottom, left, right), dividers, children.
// mBoxColor tints everything but the dividers; a tooltip fades it.
#pragma once

#include "gfx/texture/gfxTextureHandle.h"
#include "gui/core/guiControl.h"

#include <vector>

namespace Thaumarchs
{
class GuiResizableBox : public GuiControl
{
public:
   typedef GuiControl Parent;

   // The pictures in member order; the first eight make the frame.
   enum Piece
   {
      CornerLL,
      CornerLR,
      CornerUR,
      CornerUL,
      EdgeLeft,
      EdgeRight,
      EdgeTop,
      EdgeBottom,
      FramePieces,
   };

   GuiResizableBox();
   ~GuiResizableBox() override;
   DECLARE_CONOBJECT(GuiResizableBox);
   static void registerFields();

   bool onAdd() override;
   void onRemove() override;
   void onRender(Point2I offset, const RectI& updateRect) override;

   // Frames the box with the kit's thin pictures ("thin_" in place of the
   // default "tab_"); before the box is added.
   void useThinFrame();

   // Pixels from the top edge at which dividers are drawn.
   std::vector<S32> mDividerOffsets;
   ColorI mBoxColor{255, 255, 255, 255};

protected:
   GFXTexHandle mFrame[FramePieces];
   GFXTexHandle mBackground;
   GFXTexHandle mDivider;

   // The picture names, in the order of the fields.
   StringTableEntry mFrameNames[FramePieces];
   StringTableEntry mDividerName;
   StringTableEntry mBackgroundName;

private:
   void drawFrame(const Point2I& offset);
   void drawDividers(const Point2I& offset);
};
} // namespace Thaumarchs
