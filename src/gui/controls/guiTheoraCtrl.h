// GuiTheoraCtrl: plays an Ogg Theora file (TheoraTexture) stretched over the
// control. Waking loads and starts `theoraFile`; sleeping stops it when
// `stopOnSleep` is set; a video that has ended starts over at the next draw
// while `loop` is set, and otherwise the control draws nothing (its children
// neither). Scripts start ("setFile"), stop ("stop") and ask the clock
// ("getCurrentTime").
#pragma once

#include "audio/theoraTexture.h"
#include "gui/core/guiControl.h"

class GuiTheoraCtrl : public GuiControl
{
public:
   typedef GuiControl Parent;

   GuiTheoraCtrl();
   ~GuiTheoraCtrl() override;
   DECLARE_CONOBJECT(GuiTheoraCtrl);
   static void registerFields();

   // Loads and starts the file (an empty path: false, nothing plays).
   bool setFile(const char* path);
   // Ends the decoder thread; the file stays loaded.
   void stop();

   void afterFieldEdit() override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   bool onWake() override;
   void onSleep() override;

   TheoraTexture& getTheoraTexture() { return mTheoraTexture; }
   bool isDone() const { return mDone; }

private:
   void drawTexture(Point2I offset);

   StringTableEntry mTheoraFile;
   TheoraTexture mTheoraTexture;
   bool mStopOnSleep = false;
   bool mDone = false;
   bool mLoop = true;
   ColorI mBackgroundColor = ColorI(0, 0, 0, 255); // kept for scripts only
};
