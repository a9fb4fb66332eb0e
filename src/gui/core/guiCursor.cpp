/*
 * Draws a script-defined mouse cursor image, with up to two extra images beneath it, and lets
 * scripts change those extras at run time. Each render first settles the main texture, either the
 * next due animation frame or a single load on first use, and gives up with a console error if
 * there is none. The texture's size then fixes the drawing position, which the extras share,
 * shifted by their own offsets. The script methods only store names, offsets and sizes; the next
 * render acts on them.
 */
#include "gui/core/guiCursor.h"

#include "console/consoleTypes.h"
#include "core/stringTable.h"
#include "gfx/gfxDevice.h"
#include "gui/core/guiControlProfile.h"
#include "math/mathTypes.h"
#include "platform/platformTimer.h"

#include <cstdio>

IMPLEMENT_CONOBJECT(GuiCursor);

void GuiCursor::registerFields()
{
   Parent::registerFields();
   addField("hotSpot", TypePoint2I, Offset(mHotSpot, GuiCursor));
   addField("renderOffset", TypePoint2F, Offset(mRenderOffset, GuiCursor));
   addField("bitmapName", TypeFilename, Offset(mBitmapName, GuiCursor));
   addField("extraBitmap", TypeFilename, Offset(mExtraBitmapName, GuiCursor));
   addField("extraBitmapFrame", TypeFilename, Offset(mExtraBitmapFrameName, GuiCursor));
   // Switches the first extra image only; the second has no such field and is turned on through
   // setExtraFrame.
   addField("useExtra", TypeBool, Offset(mUseExtra, GuiCursor));
   addField("isAnimated", TypeBool, Offset(mAnimated, GuiCursor));
   addField("frames", TypeS32, Offset(mFrames, GuiCursor));
   addField("fps", TypeS32, Offset(mFps, GuiCursor));
}

bool GuiCursor::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Done only after the parent has accepted the object, so a failed registration leaves nothing
   // in the group.
   Gui::fileInDataGroup(this);
   return true;
}

// --- drawing ---------------------------------------------------------------------------------

// The animated image: the current frame's file once the frame interval has
// passed, then the next frame, wrapping after the last to 1. An fps below 1
// counts as 1 (a frame a second), so the interval is always defined.
void GuiCursor::advanceAnimation()
{
   const U32 now = Platform::getTickCount();
   // Whole milliseconds: fps 15 gives 66, so the frame changes once 67 ms have passed. Above 1000
   // fps the interval is 0 and any later tick changes it.
   const U32 interval = 1000u / U32(mFps < 1 ? 1 : mFps);
   // The unsigned difference stays right when the tick count wraps past its maximum.
   if (now - mLastFrameTime <= interval)
      return;
   char name[1024];
   std::snprintf(name, sizeof(name), "%s_%i", mBitmapName ? mBitmapName : "", mCurrentFrame);
   mTextureHandle.setFromFile(name, &GFXGuiCursorProfile);
   mLastFrameTime = now;
   // Counted on after the load, so mCurrentFrame is the next frame to load, not the one showing.
   // With 3 frames the files run _1, _2, _3, _1; with frames at 0 or below it stays at 1.
   if (++mCurrentFrame > mFrames)
      mCurrentFrame = 1;
}

// An extra image under the cursor: loaded again on every draw, stretched to
// its size when one was set.
void GuiCursor::drawExtra(GFXTexHandle& texture, StringTableEntry name, const Point2I& at,
                          bool sizeSet, const Point2I& size, bool reportFailure)
{
   if (!texture.setFromFile(name, &GFXGuiCursorProfile))
   {
      if (reportFailure)
         Con::errorf("Failed to load extra bitmap (%s)", name ? name : "");
      // A failed extra is skipped alone; render goes on to draw the cursor itself.
      return;
   }
   GFXDevice* device = texture->getDevice();
   if (sizeSet)
      device->drawBitmapInRect(texture, RectI(at, size));
   else
      device->drawBitmapAt(texture, at);
}

void GuiCursor::render(const Point2I& point)
{
   if (mAnimated)
      advanceAnimation();
   else if (!mTextureHandle && mBitmapName && *mBitmapName)
      mTextureHandle.setFromFile(mBitmapName, &GFXGuiCursorProfile);
   if (!mTextureHandle)
   {
      Con::errorf("Failed to load bitmap (%s)", mBitmapName ? mBitmapName : "");
      return;
   }
   GFXDevice* device = mTextureHandle->getDevice();
   mExtent.set(S32(mTextureHandle.getWidth()), S32(mTextureHandle.getHeight()));
   // A 32 x 32 image with renderOffset 0.5 0.5 at point 100 80 is drawn at 84 64.
   const Point2I at(S32(F32(point.x) - F32(mExtent.x) * mRenderOffset.x),
                    S32(F32(point.y) - F32(mExtent.y) * mRenderOffset.y));
   // Full white leaves the images' own colours unchanged, whatever modulation an earlier draw set.
   device->mBitmapModulation.set(255, 255, 255, 255);
   if (mUseExtra)
      drawExtra(mExtraTextureHandle, mExtraBitmapName, at + mExtraOffset, mExtraSizeSet,
                mExtraSize, true);
   if (mUseExtraFrame)
      drawExtra(mExtraFrameTextureHandle, mExtraBitmapFrameName, at + mExtraFrameOffset,
                mExtraFrameSizeSet, mExtraFrameSize, false);
   device->drawBitmapAt(mTextureHandle, at);
}

// --- script methods --------------------------------------------------------------------------

void GuiCursor::setExtra(const char* bitmapName)
{
   // An empty name clears only the flag; the previous name stays stored, so setting useExtra again
   // brings that image back.
   mUseExtra = bitmapName && *bitmapName;
   if (mUseExtra)
      mExtraBitmapName = StringTable::insert(bitmapName);
}

void GuiCursor::setExtraFrame(const char* bitmapName)
{
   mUseExtraFrame = bitmapName && *bitmapName;
   if (mUseExtraFrame)
      mExtraBitmapFrameName = StringTable::insert(bitmapName);
}

void GuiCursor::setExtraSize(const Point2I& size)
{
   mExtraSize = size;
   // Nothing here clears the flag: after the first call the image is stretched for good.
   mExtraSizeSet = true;
}

void GuiCursor::setExtraFrameSize(const Point2I& size)
{
   mExtraFrameSize = size;
   mExtraFrameSizeSet = true;
}

namespace
{
// "x y" read with "%i %i"; what the text does not give stays 0.
Point2I pairOf(const char* text)
{
   S32 x = 0, y = 0;
   // "12" gives 12 0. As %i detects the base, "0x10" reads as 16 and "010" as 8.
   std::sscanf(text, "%i %i", &x, &y);
   return Point2I(x, y);
}
} // namespace

ConsoleMethod(GuiCursor, setExtra, void, 3, 3, "(bitmapName)")
{
   object->setExtra(argv[2]);
}

ConsoleMethod(GuiCursor, setExtraFrame, void, 3, 3, "(bitmapName)")
{
   object->setExtraFrame(argv[2]);
}

ConsoleMethod(GuiCursor, setExtraOffset, void, 3, 3, "(\"x y\")")
{
   object->setExtraOffset(pairOf(argv[2]));
}

ConsoleMethod(GuiCursor, setExtraFrameOffset, void, 3, 3, "(\"x y\")")
{
   object->setExtraFrameOffset(pairOf(argv[2]));
}

ConsoleMethod(GuiCursor, setExtraSize, void, 3, 3, "(\"w h\")")
{
   object->setExtraSize(pairOf(argv[2]));
}

ConsoleMethod(GuiCursor, setExtraFrameSize, void, 3, 3, "(\"w h\")")
{
   object->setExtraFrameSize(pairOf(argv[2]));
}
