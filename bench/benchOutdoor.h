// A view for the benchmarks of outdoor frames: it renders the client scene
// from a camera of its own, as the game's view does from its connection's.
#pragma once

#include "gui/core/guiTSCtrl.h"

class BenchView : public GuiTSCtrl
{
public:
   typedef GuiTSCtrl Parent;
   DECLARE_CONOBJECT(BenchView);
   bool queryCamera(CameraSetup& query) override;
   void drawWorld(const RectI& updateRect) override;
   CameraSetup camera;
};
