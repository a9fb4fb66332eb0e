// GuiFadeinBitmapCtrl: a splash picture that fades in from black over
// `fadeinTime`, stays `waitTime`, and fades out to black over `fadeoutTime`
// (all milliseconds from wake); then `done` turns true, which scripts poll.
// A click or any key raises the script callback "click".
#pragma once

#include "gui/controls/guiBitmapCtrl.h"

class GuiFadeinBitmapCtrl : public GuiBitmapCtrl
{
public:
   typedef GuiBitmapCtrl Parent;

   DECLARE_CONOBJECT(GuiFadeinBitmapCtrl);
   static void registerFields();

   // The black overlay's alpha after `elapsed` ms; sets `done` at the end.
   U8 overlayAlpha(U32 elapsed);
   bool isDone() const { return mDone; }

   bool onWake() override;
   void onPreRender() override;
   void onMouseDown(const GuiEventInfo& event) override;
   bool onKeyDown(const GuiEventInfo& event) override;
   void onRender(Point2I offset, const RectI& updateRect) override;

protected:
   U32 mWakeTime = 0;
   bool mDone = false;
   S32 mFadeinTime = 1000;
   S32 mWaitTime = 2000;
   S32 mFadeoutTime = 1000;
};
