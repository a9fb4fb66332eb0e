// GuiChunkedBitmapCtrl: one large picture stretched over the control, with
// linear filtering (backgrounds, loading screens). The picture is named by
// `bitmap` or, with `useVariable`, by the bound variable's value; it loads
// at wake and is released at sleep.
#pragma once

#include "gfx/texture/gfxTextureHandle.h"
#include "gui/core/guiControl.h"

class GuiChunkedBitmapCtrl : public GuiControl
{
public:
   typedef GuiControl Parent;

   GuiChunkedBitmapCtrl();
   DECLARE_CONOBJECT(GuiChunkedBitmapCtrl);
   static void registerFields();

   // A new picture: asleep and awake again when awake, so that it loads.
   void setBitmap(const char* name);
   GFXTextureObject* getTexture() const { return mTexHandle; }

   bool onWake() override;
   void onSleep() override;
   void onRender(Point2I offset, const RectI& updateRect) override;

protected:
   StringTableEntry mBitmapName;
   GFXTexHandle mTexHandle;
   bool mUseVariable = false;
   bool mTile = false; // stored only
};

// Linear magnification and minification on stage 0, for pictures drawn
// larger or smaller than they are.
void setLinearBitmapFiltering();
