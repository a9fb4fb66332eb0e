// The default drawing helpers that controls share. Bounds are screen
// rectangles; every line includes both of its ends.
#pragma once

#include "core/color.h"
#include "math/mRect.h"

class GuiControlProfile;

// A one-pixel outline of the bounds in the border colour around the inset
// rectangle filled with the fill colour.
void drawFilledFrame(const RectI& bounds, const ColorI& borderColor, const ColorI& fillColor);

// The profile's border style around the bounds: 1 an outline in
// borderColor, 2 a sunken and 3 a raised bevel with borderColorNA, 4 a
// raised edge in borderColor; any other style draws nothing.
void drawProfileBorder(const RectI& bounds, const GuiControlProfile* profile);
