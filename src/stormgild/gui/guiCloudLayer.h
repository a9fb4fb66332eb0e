// GuiCloudLayer: a bitmap layer of the lobby's sky with a wind velocity
// (windX, windY). The lobby screens wake it, move its picture with the
// wind and draw it; this class holds the state they use.
#pragma once

#include "gui/controls/guiBitmapCtrl.h"

namespace Thaumarchs
{
class GuiCloudLayer : public GuiBitmapCtrl
{
public:
   typedef GuiBitmapCtrl Parent;
   DECLARE_CONOBJECT(GuiCloudLayer);
   static void registerFields();

   U32 mStartTime = 0; // tick count in ms when woken
   F32 mOffsetU = 0.0f;
   F32 mOffsetV = 0.0f;
   F32 mWindX = 0.0f;
   F32 mWindY = 0.0f;
};
} // namespace Thaumarchs
