// ScreenShotGL: the OpenGL device's screenshot capture: the back buffer is
// read at the current video mode's size, the right way up, and written.
#pragma once

#include "gfx/screenshot.h"

class ScreenShotGL : public ScreenShot
{
public:
   void captureStandard() override;
};
