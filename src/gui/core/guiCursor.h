// GuiCursor: a script-defined mouse cursor. An image with a hot spot (the
// image pixel that lies at the cursor position) and a further shift given as
// a fraction of the image size; optionally two extra images drawn under it,
// and frame animation: with isAnimated the image of frame n (counted from 1)
// is the file bitmapName + "_" + n, changed at most fps times a second.
//
// Cursors register into the group "GuiDataGroup", which owns them. Their
// textures load on first draw (the animated image on every frame change) and
// are released with the cursor. The canvas draws the cursor last, over the
// whole GUI. Main thread only.
#pragma once

#include "console/simObjects/simObject.h"
#include "gfx/texture/gfxTextureHandle.h"
#include "math/mPoint.h"

class GuiCursor : public SimObject
{
public:
   typedef SimObject Parent;

   DECLARE_CONOBJECT(GuiCursor);
   static void registerFields();
   bool onAdd() override;

   // Draws the cursor with its image's top-left corner at the point (the
   // canvas passes the cursor position minus the hot spot).
   void render(const Point2I& point);

   const Point2I& getHotSpot() const { return mHotSpot; }
   // The size of the image the last render drew.
   const Point2I& getExtent() const { return mExtent; }
   S32 getCurrentFrame() const { return mCurrentFrame; }

   // --- the script methods' behaviour ------------------------------------------------------
   // An empty name turns the image off; any other becomes the image and turns it on.
   void setExtra(const char* bitmapName);
   void setExtraFrame(const char* bitmapName);
   void setExtraOffset(const Point2I& offset) { mExtraOffset = offset; }
   void setExtraFrameOffset(const Point2I& offset) { mExtraFrameOffset = offset; }
   void setExtraSize(const Point2I& size);
   void setExtraFrameSize(const Point2I& size);

private:
   void advanceAnimation();
   void drawExtra(GFXTexHandle& texture, StringTableEntry name, const Point2I& at,
                  bool sizeSet, const Point2I& size, bool reportFailure);

   StringTableEntry mBitmapName = nullptr;
   StringTableEntry mExtraBitmapName = nullptr;
   StringTableEntry mExtraBitmapFrameName = nullptr;
   bool mUseExtra = false;
   bool mUseExtraFrame = false;
   Point2I mHotSpot;
   Point2F mRenderOffset;
   Point2I mExtent{1, 1};
   Point2I mExtraOffset;
   Point2I mExtraFrameOffset;
   U32 mLastFrameTime = 0; // tick count of the last frame change
   S32 mFrames = 1;
   S32 mFps = 1000;
   S32 mCurrentFrame = 1;
   bool mAnimated = false;
   GFXTexHandle mTextureHandle;
   GFXTexHandle mExtraTextureHandle;
   GFXTexHandle mExtraFrameTextureHandle;
   Point2I mExtraSize;
   Point2I mExtraFrameSize;
   bool mExtraSizeSet = false;
   bool mExtraFrameSizeSet = false;
};
