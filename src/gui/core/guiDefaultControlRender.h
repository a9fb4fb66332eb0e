// The default drawing helpers that controls share. Bounds are screen
// rectangles; every line includes both of its ends.
#pragma once

#include "math/mRect.h"

class ColorI;
class GuiControlProfile;

// The profile's border style around the bounds: 1 an outline in
// borderColor, 2 a sunken and 3 a raised bevel with borderColorNA, 4 a
// raised edge in borderColor; any other style draws nothing.
void drawProfileBorder(const RectI& bounds, const GuiControlProfile* profile);
// The rectangle inset by one pixel filled with the fill colour, inside a
// one-pixel outline of the bounds in the border colour (drawn first).
void drawFilledFrame(const RectI& bounds, const ColorI& borderColor, const ColorI& fillColor);
// The same with the profile's fillColor inside an outline in borderColorHL.
void drawFilledFrame(const RectI& bounds, const GuiControlProfile* profile);
class GFXTextureObject;

// The size of the picture a texture shows: its bitmap size, or, for a
// texture made straight from a ".dds" file (which records no bitmap size),
// its texture size. 0 x 0 without a texture.
Point2I getBitmapExtent(const GFXTextureObject* texture);
