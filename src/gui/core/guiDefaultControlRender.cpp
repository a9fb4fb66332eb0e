/*
 * Draws the plain boxes, bevels, frames and tiled pictures that controls share, straight onto the
 * active device. The bevelled boxes work alike: boxDevice checks the device and profile and may
 * fill the bounds, Edges turns the bounds into corner pixels, and a table of coloured lines goes
 * to drawLines. Tiled drawing first works out which tiles meet the clip, then draws just those.
 * Nothing is kept between calls.
 */
#include "gui/core/guiDefaultControlRender.h"

#include "gfx/gfxDevice.h"
#include "gui/core/guiControlProfile.h"

#include <algorithm>

namespace
{
const ColorI kBlack(0, 0, 0, 255);

// One line of a bevel: two ends and a colour.
struct BorderLine
{
   S32 x1, y1, x2, y2;
   ColorI color;
};

// The edges of a rectangle: l, t its top-left pixel, r, b its bottom-right.
struct Edges
{
   // Both ends are inclusive, hence the minus 1: bounds at 10 20 of size 5 x 4 give l 10, t 20, r
   // 14, b 23. Members are initialised in declaration order, so l and t must stay declared before
   // r and b, which are computed from them.
   explicit Edges(const RectI& bounds)
       : l(bounds.point.x), t(bounds.point.y), r(l + bounds.extent.x - 1),
         b(t + bounds.extent.y - 1)
   {
   }
   S32 l, t, r, b;
};

// The count is deduced from the table, so a line can be added without changing a number. Lines are
// drawn in table order, a later one over an earlier one where they meet.
template <U32 Count>
void drawLines(GFXDevice& device, const BorderLine (&lines)[Count])
{
   for (const BorderLine& line : lines)
      device.drawLine(F32(line.x1), F32(line.y1), F32(line.x2), F32(line.y2), line.color);
}

// The device to draw the profile's box on, or null when either is missing;
// with fill set the bounds are filled with the profile's fillColor first.
GFXDevice* boxDevice(const RectI& bounds, const GuiControlProfile* profile, bool fill)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device || !profile)
      return nullptr;
   // The fill covers the whole bounds, edge pixels included, so it has to come before the caller's
   // lines.
   if (fill)
      device->fillRectI(bounds, profile->mFillColor);
   return device;
}
} // namespace

void drawRaisedBox(const RectI& bounds, const GuiControlProfile* profile)
{
   GFXDevice* device = boxDevice(bounds, profile, true);
   if (!device)
      return;
   const Edges e(bounds);
   const ColorI& border = profile->mBorderColor;
   // For a 10 x 10 box at 0 0, white takes column 0 and row 0 up to pixel 8, black takes all of
   // row 9 and the rest of column 9, and the inner shadow lies on row 8 and column 8. The
   // top-right and bottom-left corners are therefore black.
   const BorderLine lines[] = {
      {e.l, e.t, e.l, e.b - 1, kWhite},                {e.l, e.t, e.r - 1, e.t, kWhite},
      {e.l, e.b, e.r, e.b, kBlack},                    {e.r, e.b - 1, e.r, e.t, kBlack},
      {e.l + 1, e.b - 1, e.r - 1, e.b - 1, border},    {e.r - 1, e.b - 2, e.r - 1, e.t + 1, border}};
   drawLines(*device, lines);
}

void drawRaisedEdgeBox(const RectI& bounds, const GuiControlProfile* profile)
{
   GFXDevice* device = boxDevice(bounds, profile, true);
   if (!device)
      return;
   const Edges e(bounds);
   const ColorI& border = profile->mBorderColor;
   // The white lines run their full length and the borderColor ones start a pixel later, so the
   // top-right and bottom-left corners are white.
   const BorderLine lines[] = {{e.l, e.t, e.l, e.b, kWhite},
                               {e.l, e.t, e.r, e.t, kWhite},
                               {e.l + 1, e.b, e.r, e.b, border},
                               {e.r, e.t + 1, e.r, e.b - 1, border}};
   drawLines(*device, lines);
}

void drawLoweredEdgeBox(const RectI& bounds, const GuiControlProfile* profile)
{
   GFXDevice* device = boxDevice(bounds, profile, true);
   if (!device)
      return;
   const Edges e(bounds);
   const ColorI& border = profile->mBorderColor;
   // The white lines again own the top-right and bottom-left corners; the borderColor lines stop
   // short of them, and no pixel is drawn twice.
   const BorderLine lines[] = {{e.l, e.b, e.r, e.b, kWhite},
                               {e.r, e.t, e.r, e.b - 1, kWhite},
                               {e.l, e.t, e.l, e.b - 1, border},
                               {e.l + 1, e.t, e.r - 1, e.t, border}};
   drawLines(*device, lines);
}

void drawFilledFrame(const RectI& bounds, const ColorI& borderColor, const ColorI& fillColor)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device)
      return;
   device->drawRectOutlineI(bounds, borderColor);
   const Edges e(bounds);
   // Inset by one pixel on each side so that the fill leaves the outline visible.
   device->drawRectFill(Point2I(e.l + 1, e.t + 1), Point2I(e.r - 1, e.b - 1), fillColor);
}

void drawFilledFrame(const RectI& bounds, const GuiControlProfile* profile)
{
   // A null profile draws nothing; the device is checked by the overload called here.
   if (profile)
      drawFilledFrame(bounds, profile->mBorderColorHL, profile->mFillColor);
}

void drawProfileBorder(const RectI& bounds, const GuiControlProfile* profile)
{
   // No fill is asked for, so whatever is already inside the border stays. The profile's
   // mBorderThickness is not read: the styles have fixed widths of one or two pixels.
   GFXDevice* device = boxDevice(bounds, profile, false);
   if (!device)
      return;
   const Edges e(bounds);
   const S32 l = e.l, t = e.t, r = e.r, b = e.b;
   const ColorI& na = profile->mBorderColorNA;
   switch (profile->mBorder)
   {
   case 1:
      device->drawRectOutlineI(bounds, profile->mBorderColor);
      break;
   case 2:
   {
      // Two rings, each one pixel wide, with the colours swapped between them: the outer is
      // borderColorNA at top-left and white at bottom-right, the inner the reverse.
      const BorderLine lines[] = {
         {l + 1, t + 1, l + 1, b - 2, kWhite}, {l + 2, t + 1, r - 2, t + 1, kWhite},
         {r, t, r, b, kWhite},                 {l, b, r - 1, b, kWhite},
         {l, t, r - 1, t, na},                 {l, t + 1, l, b - 1, na},
         {l + 1, b - 1, r - 1, b - 1, na},     {r - 1, t + 1, r - 1, b - 2, na}};
      drawLines(*device, lines);
      break;
   }
   case 3:
   {
      const ColorI& fill = profile->mFillColor;
      // Also two rings, but with four colours: outside borderColorNA against white, inside black
      // against fillColor, top-left named first in each pair.
      const BorderLine lines[] = {
         {l, b, r, b, kWhite},                 {r, t, r, b - 1, kWhite},
         {l + 1, b - 1, r - 1, b - 1, fill},   {r - 1, t + 1, r - 1, b - 2, fill},
         {l, t, l, b - 1, na},                 {l + 1, t, r - 1, t, na},
         {l + 1, t + 1, l + 1, b - 2, kBlack}, {l + 2, t + 1, r - 2, t + 1, kBlack}};
      drawLines(*device, lines);
      break;
   }
   case 4:
   {
      const ColorI& border = profile->mBorderColor;
      // Close to drawRaisedBox's lines, except that the top-right corner is white here and black
      // there. Only the bottom and right sides have a second, inner line.
      const BorderLine lines[] = {
         {l, t, l, b - 1, kWhite},               {l + 1, t, r, t, kWhite},
         {l, b, r, b, kBlack},                   {r, t + 1, r, b - 1, kBlack},
         {l + 1, b - 1, r - 1, b - 1, border},   {r - 1, t + 1, r - 1, b - 2, border}};
      drawLines(*device, lines);
      break;
   }
   default:
      break;
   }
}

Point2I getBitmapExtent(const GFXTextureObject* texture)
{
   return texture ? texture->getPictureSize() : Point2I(0, 0);
}

namespace
{
// The tiles of `size` laid from `origin` that meet the span [low, low +
// length), as a range [first, end) of tile indices within 0 .. count.
// Worked in 64 bits: a huge extent must not wrap.
std::pair<S32, S32> tilesMeeting(S32 origin, S32 size, S32 count, S32 low, S32 length)
{
   // C++ division rounds toward zero, which would be a tile too high left of the origin: -1 / 64
   // must give -1, not 0. The divisor has to be positive.
   const auto floorDiv = [](S64 a, S64 b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
   const S64 first = std::max<S64>(0, floorDiv(S64(low) - origin, size));
   // Rounds up, so a partly covered last tile counts. With origin -100, size 64, count 10 and a
   // span of 200 from 0, first is 100 / 64 = 1 and end is 363 / 64 = 5: tiles 1 to 4.
   const S64 end = std::min<S64>(count, floorDiv(S64(low) + length - origin + size - 1, size));
   // A span that misses the grid would put end below first; raising it to first makes the range
   // empty.
   return {S32(first), S32(std::max(first, end))};
}
} // namespace

void drawBitmapTiles(GFXTextureObject* texture, const Point2I& origin, S32 columns, S32 rows,
                     const RectI& clip)
{
   GFXDevice* device = GFXDevice::getActive();
   const Point2I size = getBitmapExtent(texture);
   // A null texture has size 0 x 0 and stops here too; the check also keeps tilesMeeting from
   // dividing by zero.
   if (!device || size.x <= 0 || size.y <= 0 || clip.extent.x <= 0 || clip.extent.y <= 0)
      return;
   const auto [firstColumn, endColumn] =
       tilesMeeting(origin.x, size.x, columns, clip.point.x, clip.extent.x);
   const auto [firstRow, endRow] = tilesMeeting(origin.y, size.y, rows, clip.point.y, clip.extent.y);
   const RectI source(Point2I(0, 0), size);
   for (S32 y = firstRow; y < endRow; ++y)
      for (S32 x = firstColumn; x < endColumn; ++x)
         device->drawBitmapSubRect(
             texture, RectI(Point2I(origin.x + x * size.x, origin.y + y * size.y), size), source);
}

// A piece at x 10, 8 wide, becomes x 11, 6 wide. A piece needs at least 3 pixels along the axis to
// leave any source; the caller's rectangle is untouched, being passed by value.
RectI insetSourceX(RectI source)
{
   source.point.x += 1;
   source.extent.x -= 2;
   return source;
}

RectI insetSourceY(RectI source)
{
   source.point.y += 1;
   source.extent.y -= 2;
   return source;
}
