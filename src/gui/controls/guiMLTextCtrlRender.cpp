// GuiMLTextCtrl's drawing: the placed bitmaps, then each line's div
// background and its runs (shadow, text, "..." after a clipped run, the
// underline of a link), with the selection highlighted.
#include "gui/controls/guiMLTextCtrl.h"

#include "gfx/font/gFont.h"
#include "gfx/gfxDevice.h"

#include <algorithm>

namespace
{
const ColorI kOpaqueWhite(255, 255, 255, 255);

ColorI scaledAlpha(ColorI color, F32 alpha)
{
   color.alpha = U8(std::clamp(F32(color.alpha) * alpha, 0.0f, 255.0f));
   return color;
}
} // namespace

void GuiMLTextCtrl::onRender(Point2I offset, const RectI& updateRect)
{
   SimObjectPtr<GuiMLTextCtrl> self = this; // a child's drawing may run a script that deletes it
   Parent::onRender(offset, updateRect);
   if (!self)
      return;
   GFXDevice* device = GFXDevice::getActive();
   // A layout the text has changed under (a script changed it after this
   // frame's pre-render pass) is not drawn: its runs may reach past the new
   // text. The next pre-render pass lays the text out again.
   if (!device || mDirty)
      return;
   for (const MLBitmapRef* ref = mBitmapRefList; ref; ref = ref->nextPlacement)
   {
      RectI bounds(offset + Point2I(ref->x, ref->y), Point2I(ref->width, ref->height));
      if (!bounds.intersect(updateRect))
         continue;
      device->mBitmapModulation = GFXVertexColor(kOpaqueWhite);
      device->drawBitmapAt(ref->bitmap->bitmapObject, offset + Point2I(ref->x, ref->y));
   }
   for (const MLLine* line = mLineList; line; line = line->next)
   {
      RectI bounds(offset + Point2I(0, line->y), Point2I(mBounds.extent.x, line->height));
      if (!bounds.intersect(updateRect))
         continue;
      if (line->divStyle && mProfile)
         device->fillRectI(RectI(offset + Point2I(0, line->y), Point2I(mBounds.extent.x, line->height)),
                           mProfile->mFillColorHL);
      for (const MLRun* run = line->run; run; run = run->next)
         drawRun(*line, *run, offset);
   }
   device->mBitmapModulation = GFXVertexColor(kOpaqueWhite);
}

// The run in up to three parts: before, within and after the selection.
void GuiMLTextCtrl::drawRun(const MLLine& line, const MLRun& run, const Point2I& offset)
{
   const U32 start = run.textStart, end = run.textStart + run.len;
   if (!mSelectionActive || mSelectionEnd < start || mSelectionStart >= end)
   {
      drawRunPart(line, run, offset, start, end, false);
      return;
   }
   const U32 selectedStart = std::max(start, mSelectionStart);
   const U32 selectedEnd = std::min(mSelectionEnd + 1, end);
   if (start < selectedStart)
      drawRunPart(line, run, offset, start, selectedStart, false);
   drawRunPart(line, run, offset, selectedStart, selectedEnd, true);
   if (selectedEnd < end)
      drawRunPart(line, run, offset, selectedEnd, end, false);
}

void GuiMLTextCtrl::drawRunPart(const MLLine& line, const MLRun& run, const Point2I& offset,
                                U32 start, U32 end, bool selected)
{
   GFXDevice* device = GFXDevice::getActive();
   GFont* font = run.style->font->fontRes.getObject();
   // A layout older than the text (changed by a script since) draws nothing
   // past the text's end.
   if (!font || !mProfile || start > end || end > mTextBuffer.length())
      return;
   const UTF16* text = mTextBuffer.units();
   const S32 shift = start == run.textStart ? 0 : runTextWidth(font, run.textStart, start - run.textStart);
   const Point2I at(offset.x + run.x + shift, offset.y + run.y);
   ColorI color = run.link ? (run.link->mouseDown ? run.style->linkColorHL : run.style->linkColor)
                           : run.style->color;
   const ColorI* table = mAllowColorChars ? mProfile->mFontColors : nullptr;
   const U32 count = end - start;
   if (selected)
   {
      const S32 width = runTextWidth(font, start, count);
      device->drawRectFill(Point2I(at.x, offset.y + line.y),
                           Point2I(at.x + width, offset.y + line.y + line.height),
                           mProfile->mFillColorHL);
      color = mProfile->mFontColorHL;
   }
   else
   {
      if (run.style->shadowOffset.x || run.style->shadowOffset.y)
      {
         device->mBitmapModulation = GFXVertexColor(scaledAlpha(run.style->shadowColor, mAlpha));
         device->drawTextN(font, at + run.style->shadowOffset, text + start, count, table,
                           GuiControlProfile::NumFontColors - 1);
      }
      color = scaledAlpha(color, mAlpha);
   }
   device->mBitmapModulation = GFXVertexColor(color);
   device->drawTextN(font, at, text + start, count, table, GuiControlProfile::NumFontColors - 1);
   const S32 drawnWidth = S32(font->getStrNWidthPrecise(text + start, count));
   if (run.clipped)
   {
      device->mBitmapModulation = GFXVertexColor(color);
      device->drawText(font, Point2I(at.x + drawnWidth, at.y), "...", table,
                       GuiControlProfile::NumFontColors - 1);
   }
   if (run.link && !run.link->isGameLink)
   {
      const S32 y = at.y + run.baseline + 2;
      device->drawLine(F32(at.x), F32(y), F32(at.x + drawnWidth), F32(y), color);
   }
}
