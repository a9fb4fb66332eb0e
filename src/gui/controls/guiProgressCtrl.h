// GuiProgressCtrl: a plain horizontal bar filled to its progress (0..1) in
// the profile's fillColor, set through setValue or followed from the bound
// variable each frame.
//
// GuiAviBitmapCtrl: a placeholder of the old video control; it behaves as a
// plain control and keeps only its `done` field.
#pragma once

#include "gui/core/guiControl.h"

class GuiProgressCtrl : public GuiControl
{
public:
   typedef GuiControl Parent;

   DECLARE_CONOBJECT(GuiProgressCtrl);

   F32 getProgress() const { return mProgress; }

   const char* getScriptValue() override;
   void setScriptValue(const char* value) override;
   void onPreRender() override;
   void onRender(Point2I offset, const RectI& updateRect) override;

private:
   F32 mProgress = 0.0f;
};

class GuiAviBitmapCtrl : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiAviBitmapCtrl);
   static void registerFields();

private:
   // Reached only through its offset, as the script field "done".
   [[maybe_unused]] bool mDone = true;
};
