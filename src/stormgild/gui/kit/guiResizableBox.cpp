/*
 * Holds a box's pictures in two stages, names first and textures later. The constructor interns
 * default names, useThinFrame or the registered fields may replace them, onAdd turns them into
 * textures, and onRender reads only those textures. kFramePictures, mFrameNames and mFrame are all
 * indexed by Piece, so the table and the enum must change together. Drawing relies on
 * drawStretched to skip pictures that are absent or have no room.
 */
#include "stormgild/gui/kit/guiResizableBox.h"

#include "console/consoleTypes.h"
#include "core/stringTable.h"
#include "gfx/gfxDevice.h"
#include "gui/core/guiDefaultControlRender.h"

#include <string>

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiResizableBox);

namespace
{
// Field names and default pictures of the frame, in member order.
const struct
{
   const char* field;
   const char* picture;
} kFramePictures[GuiResizableBox::FramePieces] = {
    {"Corner_ll", "vexa/client/gui/images/tab_corner_ll"},
    {"Corner_lr", "vexa/client/gui/images/tab_corner_lr"},
    {"Corner_ur", "vexa/client/gui/images/tab_corner_ur"},
    {"Corner_ul", "vexa/client/gui/images/tab_corner_ul"},
    {"VertLine_l", "vexa/client/gui/images/tab_border_vert_l"},
    {"VertLine_r", "vexa/client/gui/images/tab_border_vert_r"},
    {"HorizLine_t", "vexa/client/gui/images/tab_border_horiz_t"},
    {"HorizLine_b", "vexa/client/gui/images/tab_border_horiz_b"},
};

// The whole picture stretched into the rectangle; nothing for a missing
// picture or a rectangle without area (a box smaller than its corners).
void drawStretched(GFXTextureObject* texture, const RectI& destination)
{
   if (!texture || destination.extent.x <= 0 || destination.extent.y <= 0)
      return;
   GFXDevice::getActive()->drawBitmapSubRect(texture, destination,
                                             RectI(Point2I(0, 0), getBitmapExtent(texture)));
}
} // namespace

GuiResizableBox::GuiResizableBox()
{
   for (U32 i = 0; i < FramePieces; ++i)
      mFrameNames[i] = StringTable::insert(kFramePictures[i].picture);
   mDividerName = StringTable::insert("");
   mBackgroundName = StringTable::insert("vexa/client/gui/images/innerbg");
}

GuiResizableBox::~GuiResizableBox() = default;

void GuiResizableBox::useThinFrame()
{
   for (U32 i = 0; i < FramePieces; ++i)
   {
      std::string name = kFramePictures[i].picture;
      // Each table entry must contain "tab_", because replace throws when rfind finds nothing. The
      // name grows by one character: tab_corner_ll becomes thin_corner_ll.
      name.replace(name.rfind("tab_"), 4, "thin_");
      mFrameNames[i] = StringTable::insert(name.c_str());
   }
}

void GuiResizableBox::registerFields()
{
   Parent::registerFields();
   // The names share one array, so a field's offset is the array's plus i pointers: VertLine_l, at
   // index 4, lands on mFrameNames[EdgeLeft].
   for (U32 i = 0; i < FramePieces; ++i)
      addField(kFramePictures[i].field, TypeFilename,
               U32(Offset(mFrameNames, GuiResizableBox) + i * sizeof(StringTableEntry)));
   addField("HorizDividerLine", TypeFilename, Offset(mDividerName, GuiResizableBox));
   addField("Background", TypeFilename, Offset(mBackgroundName, GuiResizableBox));
}

bool GuiResizableBox::onAdd()
{
   // An object its onAdd script deleted still counts as added (its creator
   // tells by a safe pointer); nothing more may touch it.
   SimObjectPtr<GuiControl> self = this;
   if (!Parent::onAdd())
      return false;
   if (!self)
      return true;
   setActive(true);
   // Every frame name is checked before the first texture is loaded, so a null one fails the add
   // with no picture read.
   for (StringTableEntry name : mFrameNames)
      if (!name)
      {
         Con::errorf("NULL pointer in \"GuiResizableBox::onAdd\". No border will be used.");
         return false;
      }
   for (U32 i = 0; i < FramePieces; ++i)
      mFrame[i].setFromFile(mFrameNames[i], &GFXDefaultGUIProfile);
   // Divider and background are optional: an unset name leaves the handle null, which drawDividers
   // and drawStretched test for.
   if (isSet(mDividerName))
      mDivider.setFromFile(mDividerName, &GFXDefaultGUIProfile);
   if (isSet(mBackgroundName))
      mBackground.setFromFile(mBackgroundName, &GFXDefaultGUIProfile);
   return true;
}

void GuiResizableBox::onRemove()
{
   // Only the textures are let go here; the names stay in their members.
   for (GFXTexHandle& piece : mFrame)
      piece = nullptr;
   mDivider = nullptr;
   mBackground = nullptr;
   Parent::onRemove();
}

void GuiResizableBox::onRender(Point2I offset, const RectI& updateRect)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device)
      return;
   const Point2I& extent = mBounds.extent;
   // The far corner is inclusive, hence the minus (1, 1): a 100 by 50 box at (0, 0) is filled up
   // to (99, 49).
   if (mProfile && mProfile->mOpaque)
      device->drawRectFill(offset, offset + extent - Point2I(1, 1), mProfile->mFillColor);
   device->mBitmapModulation = kWhite;
   // The modulation is state on the device, so this one assignment carries over to the background
   // and the frame pieces drawn below.
   device->mBitmapModulation = mBoxColor;
   // A box 4 pixels or less in either direction has no area left here, and drawStretched then
   // draws no background.
   drawStretched(mBackground, RectI(offset + Point2I(2, 2), extent - Point2I(4, 4)));
   drawFrame(offset);
   drawDividers(offset);
   drawChildren(offset, updateRect);
}

// Corners at their own size, then the edges between them; the top edge is
// as high as the upper-left corner, the bottom one as the lower-left.
void GuiResizableBox::drawFrame(const Point2I& offset)
{
   Point2I size[FramePieces];
   for (U32 i = 0; i < FramePieces; ++i)
      size[i] = getBitmapExtent(mFrame[i]);
   const S32 x = offset.x, y = offset.y, W = mBounds.extent.x, H = mBounds.extent.y;
   const Point2I &ll = size[CornerLL], &lr = size[CornerLR], &ur = size[CornerUR],
                 &ul = size[CornerUL];
   drawStretched(mFrame[CornerLL], RectI(x, y + H - ll.y, ll.x, ll.y));
   drawStretched(mFrame[CornerLR], RectI(x + W - lr.x, y + H - lr.y, lr.x, lr.y));
   drawStretched(mFrame[CornerUR], RectI(x + W - ur.x, y, ur.x, ur.y));
   drawStretched(mFrame[CornerUL], RectI(x, y, ul.x, ul.y));
   // With W 200 and both upper corners 8 wide, the top edge starts at x + 8 and is 184 wide. In a
   // box narrower than its two corners the width turns negative and the edge is skipped.
   drawStretched(mFrame[EdgeTop], RectI(x + ul.x, y, W - ul.x - ur.x, ul.y));
   drawStretched(mFrame[EdgeBottom], RectI(x + ll.x, y + H - ll.y, W - ll.x - lr.x, ll.y));
   // The side edges take their width from the upper corners and fill the height left between the
   // upper and lower ones.
   drawStretched(mFrame[EdgeLeft], RectI(x, y + ul.y, ul.x, H - ll.y - ul.y));
   drawStretched(mFrame[EdgeRight], RectI(x + W - ur.x, y + ur.y, ur.x, H - lr.y - ur.y));
}

// Dividers are never tinted.
void GuiResizableBox::drawDividers(const Point2I& offset)
{
   if (!mDivider)
      return;
   // The divider keeps its picture's own height; only its width follows the box.
   const S32 height = getBitmapExtent(mDivider).y;
   for (S32 divider : mDividerOffsets)
   {
      GFXDevice::getActive()->mBitmapModulation = kWhite;
      drawStretched(mDivider,
                    RectI(offset.x + 5, offset.y + divider, mBounds.extent.x - 10, height));
   }
}
} // namespace Thaumarchs
