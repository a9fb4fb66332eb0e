// GuiTickCtrl: a control that also gets the fixed 32 ms simulation ticks of
// the tick dispatcher (ITickable). A new one does not tick; the script
// method setProcessTicks switches ticking on and off. advanceFrame reaches
// it every frame whether or not it ticks. The base does nothing on any of
// the three: subclasses (timers, event queues, inspector groups, the menu
// bar) override them. Main thread only.
#pragma once

#include "gui/core/guiControl.h"
#include "platform/iTickable.h"

class GuiTickCtrl : public GuiControl, public virtual ITickable
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiTickCtrl);

   void interpolate(F32 delta) override;
   void tick() override;
   void advanceFrame(F32 seconds) override;
};
