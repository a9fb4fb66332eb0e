// The default drawing helpers that controls share. Bounds are screen
// rectangles; every line includes both of its ends.
#pragma once

#include "math/mRect.h"

class GuiControlProfile;

// The profile's border style around the bounds: 1 an outline in
// borderColor, 2 a sunken and 3 a raised bevel with borderColorNA, 4 a
// raised edge in borderColor; any other style draws nothing.
void drawProfileBorder(const RectI& bounds, const GuiControlProfile* profile);
