// GuiEventInfo: the record of one GUI input event that the canvas fills and
// hands to every input handler of a control.
#pragma once

#include "math/mPoint.h"

struct GuiEventInfo
{
   U16 ascii = 0;
   // As the platform delivered them, left and right keys apart: left shift 1,
   // right shift 2, left control 4, right control 8, left alt 16, right alt 32.
   U8 modifier = 0;
   U8 keyCode = 0;
   Point2I mousePoint; // screen coordinates
   U8 mouseClickCount = 0;
};
