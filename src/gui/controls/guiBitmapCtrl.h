// GuiBitmapCtrl: one bitmap, stretched over the control or, with `wrap`,
// tiled at its own size from a start point (0..255 on each axis) that
// scripts move with setValue to scroll the pattern. Without a picture (or
// with a profile border) it outlines itself in the profile's borderColor.
//
// The texture is loaded at wake and by setBitmap (at once, even asleep) and
// released at sleep.
#pragma once

#include "gfx/texture/gfxTextureHandle.h"
#include "gui/core/guiControl.h"

class GuiBitmapCtrl : public GuiControl
{
public:
   typedef GuiControl Parent;

   GuiBitmapCtrl();
   ~GuiBitmapCtrl() override;
   DECLARE_CONOBJECT(GuiBitmapCtrl);
   static void registerFields();

   // Loads the picture (an empty name releases it); with resize the control
   // takes the picture's size and re-applies its sizing rules.
   void setBitmap(const char* name, bool resize = false);
   // The tiling start point, moved by half the picture and wrapped into 0..255.
   void setValue(S32 x, S32 y);
   const Point2I& getStartPoint() const { return mStartPoint; }
   GFXTextureObject* getTexture() const { return mTextureObject; }
   StringTableEntry getBitmapName() const { return mBitmapName; }

   void afterFieldEdit() override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   // An opaque picture (every texel at full alpha) covers the control,
   // stretched or tiled, at full modulation; its children are drawn
   // plainly. Subclasses draw otherwise unless they say so.
   bool coversItsRectOpaquely() const override;
   bool drawsChildrenPlainly() const override;
   bool onWake() override;
   void onSleep() override;

protected:
   StringTableEntry mBitmapName;
   GFXTexHandle mTextureObject;
   Point2I mStartPoint;
   bool mWrap = false;

private:
   void drawTiles(const Point2I& offset, const RectI& updateRect);
};
