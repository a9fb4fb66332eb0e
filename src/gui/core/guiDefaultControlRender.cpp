#include "gui/core/guiDefaultControlRender.h"

#include "gfx/gfxDevice.h"
#include "gui/core/guiControlProfile.h"

namespace
{
const ColorI kWhite(255, 255, 255, 255);
const ColorI kBlack(0, 0, 0, 255);

// One line of a bevel: two ends and a colour.
struct BorderLine
{
   S32 x1, y1, x2, y2;
   ColorI color;
};

void drawLines(GFXDevice& device, const BorderLine* lines, U32 count)
{
   for (U32 i = 0; i < count; ++i)
      device.drawLine(F32(lines[i].x1), F32(lines[i].y1), F32(lines[i].x2), F32(lines[i].y2),
                      lines[i].color);
}
} // namespace

void drawProfileBorder(const RectI& bounds, const GuiControlProfile* profile)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device || !profile)
      return;
   const S32 l = bounds.point.x, t = bounds.point.y;
   const S32 r = l + bounds.extent.x - 1, b = t + bounds.extent.y - 1;
   const ColorI& na = profile->mBorderColorNA;
   switch (profile->mBorder)
   {
   case 1:
      device->drawRectOutlineI(bounds, profile->mBorderColor);
      break;
   case 2:
   {
      const BorderLine lines[] = {
         {l + 1, t + 1, l + 1, b - 2, kWhite}, {l + 2, t + 1, r - 2, t + 1, kWhite},
         {r, t, r, b, kWhite},                 {l, b, r - 1, b, kWhite},
         {l, t, r - 1, t, na},                 {l, t + 1, l, b - 1, na},
         {l + 1, b - 1, r - 1, b - 1, na},     {r - 1, t + 1, r - 1, b - 2, na}};
      drawLines(*device, lines, 8);
      break;
   }
   case 3:
   {
      const ColorI& fill = profile->mFillColor;
      const BorderLine lines[] = {
         {l, b, r, b, kWhite},                 {r, t, r, b - 1, kWhite},
         {l + 1, b - 1, r - 1, b - 1, fill},   {r - 1, t + 1, r - 1, b - 2, fill},
         {l, t, l, b - 1, na},                 {l + 1, t, r - 1, t, na},
         {l + 1, t + 1, l + 1, b - 2, kBlack}, {l + 2, t + 1, r - 2, t + 1, kBlack}};
      drawLines(*device, lines, 8);
      break;
   }
   case 4:
   {
      const ColorI& border = profile->mBorderColor;
      const BorderLine lines[] = {
         {l, t, l, b - 1, kWhite},               {l + 1, t, r, t, kWhite},
         {l, b, r, b, kBlack},                   {r, t + 1, r, b - 1, kBlack},
         {l + 1, b - 1, r - 1, b - 1, border},   {r - 1, t + 1, r - 1, b - 2, border}};
      drawLines(*device, lines, 6);
      break;
   }
   default:
      break;
   }
}

void drawFilledFrame(const RectI& bounds, const ColorI& borderColor, const ColorI& fillColor)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device)
      return;
   const Point2I last = bounds.point + bounds.extent - Point2I(1, 1);
   device->drawRectOutline(bounds.point, last, borderColor);
   device->drawRectFill(bounds.point + Point2I(1, 1), last - Point2I(1, 1), fillColor);
}
