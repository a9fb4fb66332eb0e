// GuiMLTextCtrl's layout: reading the markup's tags and flowing the text
// into lines of runs around the placed bitmaps.
//
// Text waits as pending runs until something ends it (a tab, a tag that
// moves the pen, a line end); flushing the pending runs fits them into the
// gaps between the obstacles on the current line, wrapping at spaces (or
// hard, when a word is the first thing on its line), and finishes lines
// until all are placed. A clip cuts the line's text with "..." instead of
// wrapping. Bitmaps are obstacles from their placement until the lines
// pass their bottom; the sentinel at the control's right edge ends every
// line.
#include "gui/controls/guiMLTextCtrl.h"

#include "core/frameTemp.h"
#include "core/unicode.h"
#include "gfx/font/gFont.h"
#include "gui/controls/guiMLTextMarkup.h"
#include "math/mMathFn.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// The sentinel obstacle's height: below every line.
constexpr S32 SentinelHeight = 0x7fffff;

// A tag being read: the code units from just after its "<" up to the end of
// the longest tag (MLMaxTagLength bytes of UTF-8 from the "<"). The reader
// counts the UTF-8 bytes of what it has passed, so that a tag costs what it
// holds, not the longest tag's length.
class TagReader
{
public:
   TagReader(const UTF16* text, U32 lessAt) : mText(text), mPos(lessAt + 1) {}

   const MLTagKeyword* keyword()
   {
      // Only the first few units can be a keyword; most "<" of plain text
      // end here.
      U32 count = 0;
      while (count < 16 && mText[mPos + count])
         ++count;
      const MLTagKeyword* found = findMLTagKeyword(mText + mPos, count);
      if (found)
      {
         // Keywords are ASCII, and so are the units they matched.
         const U32 length = U32(std::strlen(found->keyword));
         mPos += length;
         mBytes += length;
      }
      return found;
   }

   // An argument: at least one unit up to one of the terminators; it also
   // ends at ':', '>', a newline or the end. False when malformed (or when
   // it runs past the longest tag); else the argument's place, and the
   // terminator found, which is passed.
   bool argument(const char* terminators, U32& start, U32& length, UTF16* found = nullptr)
   {
      start = mPos;
      U32 at = mPos;
      U32 bytes = mBytes;
      for (;; ++at)
      {
         const UTF16 c = mText[at];
         if (!c)
            return false;
         const U32 next = bytes + utf8Length(c);
         if (next > MLMaxTagLength)
            return false;
         if (isStop(c, terminators))
            break;
         bytes = next;
      }
      if (at == start || !std::strchr(terminators, char(mText[at])))
         return false;
      length = at - start;
      if (found)
         *found = mText[at];
      mPos = at + 1;
      mBytes = bytes + 1; // the terminator is ASCII
      return true;
   }

   // The argument as UTF-8 (frame-temporary memory; the caller holds a mark).
   char* utf8(U32 start, U32 length) const
   {
      char* out = static_cast<char*>(FrameTemp::alloc(length * 3 + 1));
      UTF16* units = static_cast<UTF16*>(FrameTemp::alloc((length + 1) * sizeof(UTF16)));
      if (!out || !units)
         return nullptr;
      std::memcpy(units, mText + start, length * sizeof(UTF16));
      units[length] = 0;
      convertUTF16toUTF8(units, out, length * 3 + 1);
      return out;
   }

   // atoi's reading of the argument: blanks, a sign, decimal digits.
   S32 number(U32 start, U32 length) const
   {
      U32 at = start, end = start + length;
      while (at < end && (mText[at] == ' ' || mText[at] == '\t'))
         ++at;
      const bool negative = at < end && mText[at] == '-';
      if (at < end && (mText[at] == '-' || mText[at] == '+'))
         ++at;
      S64 value = 0;
      for (; at < end && mText[at] >= '0' && mText[at] <= '9'; ++at)
         value = std::min<S64>(value * 10 + (mText[at] - '0'), S64(1) << 31);
      return S32(std::clamp<S64>(negative ? -value : value, S32_MIN, S32_MAX));
   }

   // A shadow's offset: the number held within +-2^20 pixels, further than
   // any control reaches, so that drawing at a text's place plus it cannot
   // overflow.
   S32 offset(U32 start, U32 length) const
   {
      constexpr S32 MaxOffset = 1 << 20;
      return std::clamp(number(start, length), -MaxOffset, MaxOffset);
   }

   // RR GG BB [AA]: digits count 0-9, letters 10 up from A, others -1.
   bool color(U32 start, U32 length, ColorI& out) const
   {
      if (length != 6 && length != 8)
         return false;
      U8 channels[4] = {0, 0, 0, 255};
      for (U32 i = 0; i < length / 2; ++i)
         channels[i] = U8(digit(mText[start + 2 * i]) * 16 + digit(mText[start + 2 * i + 1]));
      out.set(channels[0], channels[1], channels[2], channels[3]);
      return true;
   }

   // A margin's value up to the ">": pixels, or a percentage of width.
   bool margin(bool percent, S32 width, S32& out)
   {
      U32 start = 0, length = 0;
      if (!argument(">", start, length))
         return false;
      out = number(start, length);
      if (percent)
         out = S32(std::clamp<S64>(S64(out) * width / 100, S32_MIN, S32_MAX));
      return true;
   }

   U32 position() const { return mPos; }
   const UTF16* text() const { return mText; }

private:
   static U32 utf8Length(UTF16 c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : 3; }

   static bool isStop(UTF16 c, const char* terminators)
   {
      return c == ':' || c == '>' || c == '\n' || (c < 128 && std::strchr(terminators, char(c)));
   }
   static S32 digit(UTF16 c)
   {
      if (c >= '0' && c <= '9')
         return c - '0';
      if (c >= 'a' && c <= 'z')
         return c - 'a' + 10;
      if (c >= 'A' && c <= 'Z')
         return c - 'A' + 10;
      return -1;
   }

   const UTF16* mText;
   U32 mPos;
   U32 mBytes = 1; // UTF-8 bytes from the "<" up to mPos
};

bool startsWithGameLink(const UTF16* text, U32 length)
{
   static const char kGameLink[] = "gamelink";
   if (length < 8)
      return false;
   for (U32 i = 0; i < 8; ++i)
   {
      const UTF16 c = text[i];
      if ((c >= 'A' && c <= 'Z' ? c + 32 : c) != UTF16(kGameLink[i]))
         return false;
   }
   return true;
}
} // namespace

// --- styles ----------------------------------------------------------------------------------------

GuiMLTextCtrl::MLStyle* GuiMLTextCtrl::writableStyle()
{
   if (mCurStyle->used)
   {
      MLStyle* copy = layoutNew<MLStyle>();
      *copy = *mCurStyle;
      copy->used = false;
      mCurStyle = copy;
   }
   return mCurStyle;
}

U32 GuiMLTextCtrl::runUtf8(const MLRun& run, U32 maxUnits, std::string& out) const
{
   const U32 count = std::min(run.len, maxUnits);
   std::vector<UTF16> units(mTextBuffer.units() + run.textStart,
                            mTextBuffer.units() + run.textStart + count);
   units.push_back(0);
   out.resize(size_t(count) * 3 + 1);
   const U32 bytes = convertUTF16toUTF8(units.data(), out.data(), U32(out.size()));
   out.resize(bytes);
   return bytes;
}

S32 GuiMLTextCtrl::runTextWidth(GFont* font, U32 start, U32 count) const
{
   // A layout older than the text (changed since) measures nothing past its end.
   const U32 length = mTextBuffer.length();
   if (!font || start >= length)
      return 0;
   return S32(font->getStrNWidth(mTextBuffer.units() + start, std::min(count, length - start)));
}

// --- tags ----------------------------------------------------------------------------------------------

// Reads the tag at the scan position (a "<"); true when it was well formed
// and done, the scan position then lying after it.
bool GuiMLTextCtrl::processTag()
{
   FrameTemp::Mark mark;
   TagReader reader(mTextBuffer.units(), mScanPos);
   const MLTagKeyword* keyword = reader.keyword();
   if (!keyword)
      return false;
   U32 start = 0, length = 0;
   switch (keyword->tag)
   {
   case MLTag::LineBreak:
      mScanPos = reader.position();
      processEmitAtoms();
      emitNewLine(mScanPos);
      mCurDiv = 0;
      return true;
   case MLTag::Font:
   {
      U32 sizeStart = 0, sizeLength = 0;
      if (!reader.argument(":", start, length) || !reader.argument(">", sizeStart, sizeLength))
         return false;
      const S32 size = reader.number(sizeStart, sizeLength);
      if (size < 1 || size > 64)
         return false;
      const char* face = reader.utf8(start, length);
      if (MLFont* font = face ? allocFont(face, U32(std::strlen(face)), U32(size)) : nullptr)
         writableStyle()->font = font;
      break;
   }
   case MLTag::LineTag:
      if (!reader.argument(">", start, length))
         return false;
      allocLineTag(U32(reader.number(start, length)));
      break;
   case MLTag::Color:
   case MLTag::ShadowColor:
   case MLTag::LinkColor:
   case MLTag::LinkColorHL:
   {
      ColorI color;
      if (!reader.argument(">", start, length) || !reader.color(start, length, color))
         return false;
      MLStyle* style = writableStyle();
      ColorI& target = keyword->tag == MLTag::Color         ? style->color
                       : keyword->tag == MLTag::ShadowColor ? style->shadowColor
                       : keyword->tag == MLTag::LinkColor   ? style->linkColor
                                                            : style->linkColorHL;
      target = color;
      break;
   }
   case MLTag::Shadow:
   {
      U32 yStart = 0, yLength = 0;
      if (!reader.argument(":", start, length) || !reader.argument(">", yStart, yLength))
         return false;
      writableStyle()->shadowOffset.set(reader.offset(start, length), reader.offset(yStart, yLength));
      break;
   }
   case MLTag::Bitmap:
   case MLTag::BitmapBelow:
   {
      if (!reader.argument(">", start, length))
         return false;
      mScanPos = reader.position();
      processEmitAtoms();
      const char* name = reader.utf8(start, length);
      if (MLBitmap* bitmap = name ? allocBitmap(name, U32(std::strlen(name))) : nullptr)
         emitBitmapToken(bitmap, mScanPos, keyword->tag == MLTag::BitmapBelow);
      return true;
   }
   case MLTag::StylePush:
   {
      MLStyle* copy = layoutNew<MLStyle>();
      *copy = *mCurStyle;
      copy->used = false;
      copy->next = mCurStyle;
      mCurStyle = copy;
      break;
   }
   case MLTag::StylePop:
      if (mCurStyle->next)
         mCurStyle = mCurStyle->next;
      break;
   case MLTag::SectionBreak:
      mScanPos = reader.position();
      processEmitAtoms();
      while (mBlockList != &mSentinel)
         emitNewLine(mScanPos);
      return true;
   case MLTag::JustifyLeft:
   case MLTag::JustifyRight:
   case MLTag::JustifyCenter:
      processEmitAtoms();
      mCurJustify = keyword->tag == MLTag::JustifyLeft    ? LeftJustify
                    : keyword->tag == MLTag::JustifyRight ? RightJustify
                                                          : CenterJustify;
      break;
   case MLTag::Link:
   {
      if (!reader.argument(">", start, length))
         return false;
      MLLink* link = layoutNew<MLLink>();
      link->textStart = start;
      link->len = length;
      link->isGameLink = startsWithGameLink(reader.text() + start, length);
      mCurLink = link;
      break;
   }
   case MLTag::LinkEnd:
      mCurLink = nullptr;
      break;
   case MLTag::LeftMarginPercent:
   case MLTag::LeftMargin:
   {
      S32 margin = 0;
      if (!reader.margin(keyword->tag == MLTag::LeftMarginPercent, mBounds.extent.x, margin))
         return false;
      processEmitAtoms();
      const S32 width = mBounds.extent.x;
      if (U32(margin) >= U32(width))
         margin = width - 1;
      if (mCurX == mCurLMargin || mCurX < margin)
         mCurX = margin;
      mCurLMargin = margin;
      break;
   }
   case MLTag::RightMarginPercent:
   case MLTag::RightMargin:
   {
      S32 margin = 0;
      if (!reader.margin(keyword->tag == MLTag::RightMarginPercent, mBounds.extent.x, margin))
         return false;
      processEmitAtoms();
      mCurRMargin = margin;
      if (mCurClipX > mCurRMargin)
         mCurClipX = mCurRMargin;
      break;
   }
   case MLTag::Clip:
   {
      if (!reader.argument(">", start, length))
         return false;
      processEmitAtoms();
      const S32 width = reader.number(start, length);
      mCurClipX = width == 0 ? 0 : std::min(mAddSaturated(mCurX, width), mCurRMargin);
      break;
   }
   case MLTag::ClipEnd:
      processEmitAtoms();
      mCurClipX = 0;
      break;
   case MLTag::Div:
      if (!reader.argument(">", start, length))
         return false;
      mCurDiv = reader.number(start, length);
      break;
   case MLTag::TabStops:
   {
      // Count the stops first; all must be well formed.
      std::vector<S32> stops;
      UTF16 terminator = ',';
      while (terminator == ',')
      {
         if (!reader.argument(",>", start, length, &terminator))
            return false;
         stops.push_back(reader.number(start, length));
      }
      mTabStops = static_cast<S32*>(mLayoutArena.alloc(U32(stops.size() * sizeof(S32))));
      std::copy(stops.begin(), stops.end(), mTabStops);
      mTabStopCount = U32(stops.size());
      mCurTabStop = 0;
      break;
   }
   }
   mScanPos = reader.position();
   return true;
}

// --- runs and lines ---------------------------------------------------------------------------------

void GuiMLTextCtrl::emitTextToken(U32 textStart, U32 len)
{
   if (mCurLMargin >= mCurRMargin)
      return;
   GFont* font = mCurStyle->font->fontRes.getObject();
   MLRun* run = layoutNew<MLRun>();
   run->textStart = textStart;
   run->len = len;
   run->style = mCurStyle;
   mCurStyle->used = true;
   run->link = mCurLink;
   run->baseline = S32(font->getBaseline());
   run->descent = S32(font->getDescent());
   *mEmitTail = run;
   mEmitTail = &run->next;
}

void GuiMLTextCtrl::processEmitAtoms()
{
   MLRun* list = mEmitList;
   mEmitList = nullptr;
   mEmitTail = &mEmitList;
   bool emptyLineOnce = false;
   while (list)
   {
      bool placed = false;
      for (MLObstacle* obstacle = mBlockList; obstacle && list; obstacle = obstacle->next)
      {
         const S32 left = obstacle->x, right = left + obstacle->width;
         if (mCurX >= right)
            continue;
         if (mCurX >= left)
         {
            mCurX = right;
            continue;
         }
         S32 limit = std::min(left, mCurRMargin);
         if (mCurClipX)
            limit = std::min(limit, mCurClipX);
         if (mCurX >= limit)
            break;
         list = fitRunsIntoSpan(list, limit - mCurX, placed);
         if (!list)
            break;
         mCurX = right;
      }
      if (!list)
         break;
      // Text that fits not even an empty line is lost.
      if (mBlockList == &mSentinel && !placed)
      {
         if (emptyLineOnce)
            break;
         emptyLineOnce = true;
      }
      emitNewLine(mScanPos);
   }
}

// Places what fits of the runs into a span of the given width at the pen;
// returns the runs left over. placedAny is set when a run was placed.
GuiMLTextCtrl::MLRun* GuiMLTextCtrl::fitRunsIntoSpan(MLRun* list, S32 span, bool& placedAny)
{
   const UTF16* text = mTextBuffer.units();
   std::string utf8;
   S32 total = 0;
   MLRun* placed = nullptr;
   MLRun** placedTail = &placed;
   MLRun* lastWhole = nullptr;
   bool overflow = false;
   bool placedHere = false;
   MLRun* run = list;
   while (run)
   {
      GFont* font = run->style->font->fontRes.getObject();
      const U32 room = U32(std::max(0, span - total));
      // Every drawn character is at least a pixel wide: no more than room + 1
      // of them can matter to the break (a long paragraph is not measured
      // whole for each of its lines).
      const U32 bytes = runUtf8(*run, room + 1, utf8);
      U32 n = 0;
      if (mCurClipX)
      {
         n = font->getBreakPos(utf8.c_str(), bytes, room, false);
         if (n == 0)
         {
            run->len = run->width = 0;
            overflow = true;
         }
         else if (n == run->len)
         {
            run->width = runTextWidth(font, run->textStart, n);
            lastWhole = run;
         }
         else
         {
            const S32 ellipsis = S32(font->getStrWidth("..."));
            const U32 clipped =
               font->getBreakPos(utf8.c_str(), bytes, U32(std::max(0, span - ellipsis - total)), false);
            if (clipped > 0)
            {
               run->len = clipped;
               run->width = span - total;
               run->clipped = true;
               lastWhole = nullptr;
            }
            else
            {
               run->len = run->width = 0;
               overflow = true;
            }
         }
      }
      else
      {
         n = font->getBreakPos(utf8.c_str(), bytes, room, true);
         if (n == 0 || (n < run->len && text[run->textStart + n - 1] != ' ' && placedHere))
            break;
         run->width = runTextWidth(font, run->textStart, n);
      }
      MLRun* next = run->next;
      *placedTail = run;
      placedTail = &run->next;
      run->next = nullptr;
      placedHere = true;
      total += run->width;
      if (!run->clipped && n < run->len)
      {
         MLRun* rest = layoutNew<MLRun>();
         *rest = *run;
         rest->textStart = run->textStart + n;
         rest->len = run->len - n;
         rest->width = 0;
         rest->next = next;
         run->len = n;
         run = rest;
         break;
      }
      run = next;
      if (total > span)
         break;
   }
   if (overflow && lastWhole)
   {
      GFont* font = lastWhole->style->font->fontRes.getObject();
      const S32 room = lastWhole->width - S32(font->getStrWidth("..."));
      const U32 bytes = runUtf8(*lastWhole, lastWhole->len, utf8);
      const U32 n = font->getBreakPos(utf8.c_str(), bytes, U32(std::max(0, room)), false);
      if (n > 0)
      {
         lastWhole->len = n;
         lastWhole->clipped = true;
      }
   }
   if (total < span && mCurJustify == CenterJustify)
      mCurX += (span - total) / 2;
   else if (total < span && mCurJustify == RightJustify)
      mCurX += span - total;
   for (MLRun* each = placed; each; each = each->next)
   {
      each->x = mCurX;
      mCurX += each->width;
   }
   *mLineRunTail = placed;
   if (placed)
      mLineRunTail = placedTail;
   placedAny = placedAny || placedHere;
   return run;
}

void GuiMLTextCtrl::emitNewLine(U32 textStart)
{
   mCurClipX = 0;
   MLLine* line = layoutNew<MLLine>();
   line->y = mCurY;
   line->height = S32(mCurStyle->font->fontRes->getHeight());
   line->divStyle = mCurDiv;
   line->textStart = mLineStart;
   line->len = textStart - mLineStart;
   line->run = mLineRuns;
   mLineStart = textStart;
   *mLineInsert = line;
   mLineInsert = &line->next;
   mCurX = mCurLMargin;
   mCurTabStop = 0;
   if (line->run)
   {
      S32 ascent = 0, descent = 0;
      MLRun* last = line->run;
      for (MLRun* run = line->run; run; run = run->next)
      {
         ascent = std::max(ascent, run->baseline);
         descent = std::max(descent, run->descent);
         last = run;
      }
      line->height = ascent + descent;
      line->len = last->textStart + last->len - line->textStart;
      mLineStart = last->textStart + last->len;
      for (MLRun* run = line->run; run; run = run->next)
         run->y = mCurY + ascent - run->baseline;
   }
   // A font without height must not stall the flow around obstacles.
   line->height = std::max(line->height, 1);
   mCurY += line->height;
   mLineRuns = nullptr;
   mLineRunTail = &mLineRuns;
   for (MLObstacle** walk = &mBlockList; *walk;)
   {
      if ((*walk)->y + (*walk)->height <= mCurY)
         *walk = (*walk)->next;
      else
         walk = &(*walk)->next;
   }
   mMaxY = std::max(mMaxY, mCurY);
}

// --- bitmaps --------------------------------------------------------------------------------------------

void GuiMLTextCtrl::emitBitmapToken(MLBitmap* bitmap, U32 textStart, bool bitmapBreak)
{
   const S32 width = mBounds.extent.x;
   const S32 textureWidth = S32(bitmap->bitmapObject->getTextureWidth());
   if (mCurLMargin >= mCurRMargin || std::min(mCurRMargin, width) - mCurLMargin < textureWidth)
      return;
   MLBitmapRef* ref = layoutNew<MLBitmapRef>();
   ref->bitmap = bitmap;
   ref->width = S32(bitmap->bitmapObject.getWidth());
   ref->height = S32(bitmap->bitmapObject.getHeight());
   ref->nextPlacement = mBitmapRefList;
   mBitmapRefList = ref;
   if (bitmapBreak)
      while (mBlockList != &mSentinel)
         emitNewLine(textStart);
   for (;;)
   {
      S32 x = mCurX;
      for (MLObstacle** walk = &mBlockList; *walk; walk = &(*walk)->next)
      {
         MLObstacle* obstacle = *walk;
         const S32 left = obstacle->x, right = left + obstacle->width;
         const S32 limit = std::min(left, mCurRMargin);
         if (x < left && x < limit && limit - x >= ref->width)
         {
            if (mCurJustify == CenterJustify)
               x += (limit - x - ref->width) / 2;
            else if (mCurJustify == RightJustify)
               x = limit - ref->width;
            ref->x = x;
            ref->y = mCurY;
            ref->next = obstacle;
            *walk = ref;
            mMaxY = std::max(mMaxY, ref->y + ref->height);
            return;
         }
         if (x < right)
            x = right;
      }
      emitNewLine(textStart);
   }
}

// --- the layout -----------------------------------------------------------------------------------------

void GuiMLTextCtrl::reflow()
{
   bool barWasInUse = false, wasAtBottom = false;
   rememberScroll(barWasInUse, wasAtBottom);
   freeLayout();
   mDirty = false;
   mScanPos = 0;

   if (!mProfile)
      return;
   const char* face = mProfile->mFontType ? mProfile->mFontType : "";
   MLFont* font = allocFont(face, U32(std::strlen(face)), U32(std::max(0, mProfile->mFontSize)));
   if (!font)
      return;
   mCurStyle = layoutNew<MLStyle>();
   mCurStyle->font = font;
   mCurStyle->color = mCurStyle->shadowColor = mProfile->mFontColor;
   mCurStyle->linkColor = mProfile->mFontColorLink;
   mCurStyle->linkColorHL = mProfile->mFontColorLinkHL;

   const S32 width = mBounds.extent.x;
   mSentinel = MLObstacle{width, 0, 0, SentinelHeight, nullptr};
   mBlockList = &mSentinel;
   mCurRMargin = width;
   mCurLMargin = 0;
   mCurJustify = LeftJustify;
   mCurDiv = 0;
   mCurY = 0;
   mCurClipX = 0;
   mCurX = 0;
   mLineStart = 0;
   mMaxY = 0;
   mCurTabStop = 0;

   const UTF16* text = mTextBuffer.units();
   while (text[mScanPos])
   {
      const UTF16 c = text[mScanPos];
      if (c == '\n')
      {
         ++mScanPos;
         processEmitAtoms();
         emitNewLine(mScanPos - 1);
         mCurDiv = 0;
      }
      else if (c == '\t')
      {
         ++mScanPos;
         processEmitAtoms();
         if (mTabStopCount && mCurTabStop < mTabStopCount)
            mCurX = std::max(mCurX, mTabStops[mCurTabStop]);
         ++mCurTabStop;
      }
      else if (c == '<' && processTag())
         continue;
      else
      {
         // Text up to the next tab, "<", newline or the end; a "<" that
         // begins no tag belongs to it.
         U32 end = mScanPos + 1;
         while (text[end] && text[end] != '\t' && text[end] != '<' && text[end] != '\n')
            ++end;
         emitTextToken(mScanPos, end - mScanPos);
         mScanPos = end;
      }
   }
   processEmitAtoms();
   emitNewLine(mScanPos);

   SimObjectPtr<GuiMLTextCtrl> self = this;
   resize(mBounds.point, Point2I(width, mMaxY));
   char widthText[16], heightText[16];
   std::snprintf(widthText, sizeof(widthText), "%d", width);
   std::snprintf(heightText, sizeof(heightText), "%d", mMaxY);
   if (isMethod("onResize"))
      Con::executefObject(this, 3, "onResize", widthText, heightText);
   if (self)
      adjustScrollAfterLayout(barWasInUse, wasAtBottom);
}
