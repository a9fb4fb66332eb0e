// GuiMLTextCtrl towards the mouse and the keyboard: hit tests on the
// laid-out runs, the cursor's line and geometry, drag selection, link
// clicks (the script callback "onURL" with the link's target) and copying
// to the clipboard.
//
// The selection runs from mSelectionStart to mSelectionEnd, both included;
// a drag from the anchor to index p selects anchor .. p - 1 (or p ..
// anchor - 1 going back). A pressed link is tracked while the mouse is
// captured: it shows pressed exactly while the pointer is over one of its
// runs, and only a release over it clicks it.
#include "gui/controls/guiMLTextCtrl.h"

#include "core/unicode.h"
#include "gfx/font/gFont.h"
#include "platform/event.h"
#include "platform/platformInput.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// Releases closer than this to the press point are clicks, not drags.
constexpr F32 ClickDistance = 3.0f;
// The key of Ctrl+C.
constexpr U8 KeyCopy = KEY_A + 2;
} // namespace

// --- hit tests -----------------------------------------------------------------------------------

const GuiMLTextCtrl::MLRun* GuiMLTextCtrl::findHitRun(const Point2I& point)
{
   if (!layOutIfDirty())
      return nullptr;
   for (const MLLine* line = mLineList; line; line = line->next)
   {
      if (line->y > point.y)
         return nullptr;
      if (point.y >= line->y + line->height)
         continue;
      for (const MLRun* run = line->run; run; run = run->next)
      {
         if (run->x > point.x)
            return nullptr;
         if (point.x < run->x + run->width)
            return run;
      }
      return nullptr;
   }
   return nullptr;
}

S32 GuiMLTextCtrl::getTextIndexAt(const Point2I& point)
{
   if (!layOutIfDirty())
      return 0;
   for (const MLLine* line = mLineList; line; line = line->next)
   {
      if (point.y < line->y)
         return S32(line->textStart);
      if (point.y >= line->y + line->height)
         continue;
      for (const MLRun* run = line->run; run; run = run->next)
      {
         if (point.x < run->x)
            return S32(run->textStart);
         if (point.x < run->x + run->width)
         {
            // As many units as fit left of the point.
            GFont* font = run->style->font->fontRes.getObject();
            U32 fit = 0;
            while (fit < run->len &&
                   runTextWidth(font, run->textStart, fit + 1) <= point.x - run->x)
               ++fit;
            return S32(run->textStart + fit);
         }
      }
      return S32(line->textStart + line->len);
   }
   return S32(mTextBuffer.length()) - 1;
}

bool GuiMLTextCtrl::layOutIfDirty()
{
   if (!mDirty)
      return true;
   SimObjectPtr<GuiMLTextCtrl> self = this;
   reflow();
   return bool(self);
}

// --- the cursor ----------------------------------------------------------------------------------

const GuiMLTextCtrl::MLLine* GuiMLTextCtrl::findLineOfIndex(U32 index) const
{
   const MLLine* line = mLineList;
   while (line && line->next && line->textStart + line->len < index)
      line = line->next;
   return line;
}

void GuiMLTextCtrl::getCursorPositionAndColor(Point2I& top, Point2I& bottom, ColorI& color) const
{
   color = mProfile ? mProfile->mCursorColor : ColorI(0, 0, 0, 255);
   S32 x = 0, y = 0;
   S32 height = mProfile && mProfile->mFont ? S32(mProfile->mFont->getHeight()) : 0;
   if (const MLLine* line = findLineOfIndex(mCursorPosition))
   {
      y = line->y;
      height = line->height;
      for (const MLRun* run = line->run; run; run = run->next)
      {
         if (mCursorPosition < run->textStart)
         {
            x = run->x;
            break;
         }
         if (mCursorPosition <= run->textStart + run->len)
         {
            x = run->x + runTextWidth(run->style->font->fontRes.getObject(), run->textStart,
                                      mCursorPosition - run->textStart);
            color = run->style->color;
            break;
         }
         x = run->x + run->width;
      }
   }
   top = Point2I(x, y);
   bottom = Point2I(x, y + height);
}

void GuiMLTextCtrl::copyToClipboard(U32 start, U32 end)
{
   end = std::min(end, mTextBuffer.length());
   if (start >= end)
      return;
   std::vector<UTF16> units(mTextBuffer.units() + start, mTextBuffer.units() + end);
   units.push_back(0);
   std::string text(size_t(end - start) * 3 + 1, '\0');
   text.resize(convertUTF16toUTF8(units.data(), text.data(), U32(text.size())));
   Input::setClipboard(text.c_str());
}

// --- the mouse -----------------------------------------------------------------------------------

void GuiMLTextCtrl::onMouseDown(const GuiEventInfo& event)
{
   if (!mActive || !layOutIfDirty())
      return;
   // Taking the mouse tells the control that held it, and taking the focus
   // tells the old focus (onFocusLost): their scripts may delete this control
   // or change its text.
   // A hit test lays the text out again when the last layout's onResize
   // script changed it, and that script may delete the control.
   SimObjectPtr<GuiControl> self = this;
   const Point2I local = globalToLocalCoord(event.mousePoint);
   if (!mIsEditCtrl)
   {
      const bool onRun = findHitRun(local) != nullptr;
      if (!self)
         return;
      if (onRun)
      {
         captureMouse();
         if (!self || !layOutIfDirty())
            return;
         const MLRun* run = findHitRun(local);
         if (!self)
            return;
         if (run)
         {
            mHitLink = run->link;
            if (mHitLink)
               mHitLink->mouseDown = true;
         }
      }
   }
   setFirstResponder();
   if (!self)
      return;
   captureMouse();
   if (!self || !layOutIfDirty())
      return;
   const S32 index = getTextIndexAt(local);
   if (!self)
      return;
   mSelectionActive = false;
   mSelectionAnchor = U32(std::clamp(index, 0, S32(mTextBuffer.length())));
   mSelectionAnchorDropped = event.mousePoint;
   mVertMoveAnchorValid = false;
   invalidate();
}

void GuiMLTextCtrl::onMouseDragged(const GuiEventInfo& event)
{
   if (!mActive || !holdsMouseCapture() || !layOutIfDirty())
      return;
   SimObjectPtr<GuiControl> self = this; // a hit test's layout may run its script
   const Point2I local = globalToLocalCoord(event.mousePoint);
   if (mHitLink)
   {
      const MLRun* run = findHitRun(local);
      if (!self)
         return;
      // A new layout let go of the pressed link.
      if (mHitLink)
         mHitLink->mouseDown = run && run->link == mHitLink;
   }
   else
   {
      const S32 index = getTextIndexAt(local);
      if (!self)
         return;
      const U32 point = U32(std::clamp(index, 0, S32(mTextBuffer.length())));
      mSelectionActive = point != mSelectionAnchor;
      mSelectionStart = std::min(mSelectionAnchor, point);
      mSelectionEnd = point > mSelectionAnchor ? point - 1 : mSelectionAnchor - 1;
      mCursorPosition = point;
      mDirty = true;
   }
   invalidate();
}

void GuiMLTextCtrl::onMouseUp(const GuiEventInfo& event)
{
   if (!mActive || !holdsMouseCapture() || !layOutIfDirty())
      return;
   SimObjectPtr<GuiControl> self = this; // the control the mouse enters hears of it
   releaseMouse();
   if (!self)
      return;
   if (mSelectionActive && mSelectionStart != mSelectionEnd)
      copyToClipboard(mSelectionStart, mSelectionEnd + 1);
   const Point2I local = globalToLocalCoord(event.mousePoint);
   const MLRun* run = findHitRun(local);
   if (!self)
      return;
   if (mHitLink && run && run->link == mHitLink && mHitLink->mouseDown)
   {
      mHitLink->mouseDown = false;
      std::string target;
      MLRun link{};
      link.textStart = mHitLink->textStart;
      link.len = mHitLink->len;
      runUtf8(link, link.len, target);
      mHitLink = nullptr;
      if (isMethod("onURL"))
         Con::executefObject(this, 2, "onURL", target.c_str());
      if (self)
         invalidate();
      return;
   }
   const Point2I moved = event.mousePoint - mSelectionAnchorDropped;
   if (std::hypot(F32(moved.x), F32(moved.y)) < ClickDistance)
      mSelectionActive = false;
   const S32 index = getTextIndexAt(local);
   if (!self)
      return;
   setCursorPosition(index);
   mVertMoveAnchorValid = false;
   invalidate();
}

// --- keys
// ------------------------------------------------------------------------------------------

bool GuiMLTextCtrl::onKeyDown(const GuiEventInfo& event)
{
   if (mActive && (event.modifier & SI_CTRL) && event.keyCode == KeyCopy)
   {
      if (mSelectionActive)
         copyToClipboard(mSelectionStart, mSelectionEnd + 1);
      invalidate();
      return true;
   }
   return Parent::onKeyDown(event);
}
