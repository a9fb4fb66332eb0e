// GuiConsole: the grid following the console log, and its lines' drawing.
#include "gui/controls/guiConsole.h"

#include "console/console.h"
#include "gfx/font/gFont.h"
#include "gfx/gfxDevice.h"
#include "gui/controls/guiScrollCtrl.h"

#include <algorithm>

IMPLEMENT_CONOBJECT(GuiConsole);

namespace
{
// Text starts this far into its cell.
constexpr S32 ConsoleTextInset = 3;
} // namespace

// The lock is held just long enough to read the count, so the log may have changed by the time a
// caller uses it.
U32 GuiConsole::logLineCount()
{
   Con::ConsoleLogEntry* entries = nullptr;
   U32 count = 0;
   Con::getLockLog(entries, count);
   Con::unlockLog();
   return count;
}

GuiConsole::GuiConsole()
{
   mBounds.extent.set(1, 1);
   mCellSize.set(1, 1);
   mSize.set(1, 0);
}

S32 GuiConsole::getWidestLineWidth(S32 first, S32 last)
{
   Con::ConsoleLogEntry* entries = nullptr;
   U32 count = 0;
   Con::getLockLog(entries, count);
   GFont* font = mFont.getObject();
   S32 widest = 0;
   // The range is checked under this lock because the log may have changed since logLineCount. An
   // empty range (last below first) gives 0, as does a missing font.
   if (font && first >= 0 && last >= first && U32(last) < count)
   {
      for (S32 i = first; i <= last; ++i)
         widest = std::max(widest, S32(font->getStrWidth(entries[i].text)));
      widest += 6;
   }
   Con::unlockLog();
   return widest;
}

bool GuiConsole::showsBottom() const
{
   // Under any other parent the answer is false, so onPreRender does not scroll.
   const auto* scroll = dynamic_cast<const GuiScrollCtrl*>(getParent());
   return scroll && scroll->getContentPos().y + scroll->getContentExt().y >=
                       scroll->getChildPos().y + scroll->getChildExt().y;
}

void GuiConsole::onPreRender()
{
   const S32 shown = mCellSize.y > 0 ? mBounds.extent.y / mCellSize.y : 0;
   const S32 lines = S32(logLineCount());
   if (shown == lines)
      return;
   // Asked before the resize, because the added lines make the grid taller and a view that was at
   // the bottom would no longer count as such.
   const bool atBottom = showsBottom();
   const S32 width = getWidestLineWidth(shown, lines - 1);
   if (mCellSize.x < width)
   {
      const GFont* font = mFont.getObject();
      mCellSize.set(width, font ? S32(font->getHeight()) : mCellSize.y);
   }
   mSize.set(1, lines);
   resize(mBounds.point, Point2I(mCellSize.x, lines * mCellSize.y));
   if (atBottom)
      scrollToCell(Point2I(0, lines - 1));
}

void GuiConsole::onRenderCell(Point2I offset, Point2I cell, bool, bool)
{
   GFXDevice* device = GFXDevice::getActive();
   GFont* font = mFont.getObject();
   if (!device || !font || !mProfile)
      return;
   Con::ConsoleLogEntry* entries = nullptr;
   U32 count = 0;
   Con::getLockLog(entries, count);
   // The log may have shrunk since the grid was sized, so the row is checked again. The lock stays
   // held until the text is drawn, as the entry is read in place.
   if (cell.y >= 0 && U32(cell.y) < count)
   {
      const Con::ConsoleLogEntry& entry = entries[cell.y];
      // Levels 0, 1 and 2 (plain, warning, error) take the first three
      // colours: fontColor, fontColorHL, fontColorNA.
      if (entry.level < 3)
         device->mBitmapModulation = mProfile->mFontColors[entry.level];
      device->drawText(font, Point2I(offset.x + ConsoleTextInset, offset.y), entry.text,
                       mProfile->mFontColors, GuiControlProfile::NumFontColors - 1);
   }
   Con::unlockLog();
}
