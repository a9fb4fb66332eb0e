// The default drawing helpers that controls share: bevelled boxes, filled
// frames and the profile's border styles. Bounds are screen rectangles;
// every line includes both of its ends. All draw on the active device and
// do nothing without one.
#pragma once

#include "core/color.h"
#include "math/mRect.h"

class GuiControlProfile;

// Filled with the profile's fillColor, lit from the top-left (white) with a
// black outer and a borderColor inner shadow on the bottom and right.
void drawRaisedBox(const RectI& bounds, const GuiControlProfile* profile);
// Filled with fillColor, a white top-left edge and a borderColor bottom-right.
void drawRaisedEdgeBox(const RectI& bounds, const GuiControlProfile* profile);
// Filled with fillColor, a borderColor top-left edge and a white bottom-right.
void drawLoweredEdgeBox(const RectI& bounds, const GuiControlProfile* profile);
// A one-pixel outline of the bounds in the border colour around the inset
// rectangle filled with the fill colour.
void drawFilledFrame(const RectI& bounds, const ColorI& borderColor, const ColorI& fillColor);
// The same with the profile's borderColorHL and fillColor.
void drawFilledFrame(const RectI& bounds, const GuiControlProfile* profile);
// The profile's border style around the bounds: 1 an outline in
// borderColor, 2 a sunken and 3 a raised bevel with borderColorNA, 4 a
// raised edge in borderColor; any other style draws nothing.
void drawProfileBorder(const RectI& bounds, const GuiControlProfile* profile);

class GFXTextureObject;

// A piece's source rectangle less its first and last pixel along x (or y),
// for stretching it along that axis without sampling the neighbouring
// pieces of a bitmap array.
RectI insetSourceX(RectI source);
RectI insetSourceY(RectI source);

// The size of the picture a texture shows: its bitmap size, or, for a
// texture made straight from a ".dds" file (which records no bitmap size),
// its texture size. 0 x 0 without a texture.
Point2I getBitmapExtent(const GFXTextureObject* texture);

// A grid of `columns` x `rows` copies of the whole picture at its own size,
// the first one's top-left at `origin`, rows outer and columns inner, on
// the device's current state. Only the tiles that meet the clip rectangle
// are drawn: the clip would cut the others away, so a control of any
// extent costs no more than the part of it on screen.
void drawBitmapTiles(GFXTextureObject* texture, const Point2I& origin, S32 columns, S32 rows,
                     const RectI& clip);
