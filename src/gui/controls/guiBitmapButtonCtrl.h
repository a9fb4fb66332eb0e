// GuiBitmapButtonCtrl: a button drawn from up to four state pictures found
// by file-name suffix from its `bitmap` base name: normal (the name itself,
// else name + "_n"), highlight ("_h", else the normal one), depressed ("_d",
// else the highlight one) and inactive ("_i", else the normal one). The
// pictures load only while the button is awake. Without a normal picture it
// draws as a plain GuiButtonCtrl.
//
// GuiBitmapButtonTextCtrl draws its caption, in the profile's fontColor,
// over the state picture.
#pragma once

#include "gfx/texture/gfxTextureHandle.h"
#include "gui/controls/guiButtonCtrl.h"

class GuiBitmapButtonCtrl : public GuiButtonCtrl
{
public:
   typedef GuiButtonCtrl Parent;

   // The picture each look shows, chosen from the button's state.
   enum ButtonState
   {
      StateNormal,
      StateHilight,
      StateDepressed,
      StateInactive,
   };

   GuiBitmapButtonCtrl();
   ~GuiBitmapButtonCtrl() override;
   DECLARE_CONOBJECT(GuiBitmapButtonCtrl);
   static void registerFields();

   // Draws the picture stretched over the control and the children; without
   // a picture, the plain button's look.
   virtual void drawButtonImage(GFXTextureObject* texture, const Point2I& offset,
                                const RectI& updateRect);
   // Stores the base name; while awake, loads the four state pictures (an
   // empty name releases them).
   virtual void setBitmap(const char* name);

   // Inactive, else depressed (held or on), else highlighted, else normal.
   ButtonState getButtonState() const;
   GFXTextureObject* getStateTexture(ButtonState state) const;

   void afterFieldEdit() override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   bool onWake() override;
   void onSleep() override;

protected:
   void releaseTextures();

   StringTableEntry mBitmapName;
   GFXTexHandle mTextureNormal;
   GFXTexHandle mTextureHilight;
   GFXTexHandle mTextureDepressed;
   GFXTexHandle mTextureInactive;
};

class GuiBitmapButtonTextCtrl : public GuiBitmapButtonCtrl
{
public:
   typedef GuiBitmapButtonCtrl Parent;
   DECLARE_CONOBJECT(GuiBitmapButtonTextCtrl);
   void onRender(Point2I offset, const RectI& updateRect) override;
};
