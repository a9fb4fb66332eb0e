// GuiMessageVectorCtrl: attachment, layout (links, wrapping, runs), drawing,
// the mouse and the script interface.
#include "gui/controls/guiMessageVectorCtrl.h"

#include "console/consoleTypes.h"
#include "gfx/font/gFont.h"
#include "gfx/gfxDevice.h"
#include "gui/controls/guiScrollCtrl.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

IMPLEMENT_CONOBJECT(GuiMessageVectorCtrl);

namespace
{
// The longest allowed match looked for, in characters.
constexpr size_t MaxMatchLength = 499;

const UTF8* utf8(const char* text)
{
   return reinterpret_cast<const UTF8*>(text);
}

bool isBlank(char c)
{
   return c == ' ' || c == '\t';
}
} // namespace

GuiMessageVectorCtrl::GuiMessageVectorCtrl() = default;

GuiMessageVectorCtrl::~GuiMessageVectorCtrl()
{
   // The vector holds this pointer as its spectator key, so it has to be unregistered before the
   // memory goes.
   if (mMessageVector)
      mMessageVector->unregisterSpectator(this);
}

void GuiMessageVectorCtrl::registerFields()
{
   Parent::registerFields();
   // The fields are bound straight to the members. Links and wrapping are worked out when a line
   // is inserted, so a later change to allowedMatches or lineContinuedIndex leaves the stored
   // spans and ranges as they are.
   addField("lineSpacing", TypeS32, Offset(mLineSpacing, GuiMessageVectorCtrl));
   addField("lineContinuedIndex", TypeS32, Offset(mLineContinuedIndex, GuiMessageVectorCtrl));
   addField("allowedMatches", TypeString, Offset(mAllowedMatches, GuiMessageVectorCtrl), MaxAllowedMatches);
   addField("matchColor", TypeColorI, Offset(mMatchColor, GuiMessageVectorCtrl));
   addField("maxColorIndex", TypeS32, Offset(mMaxColorIndex, GuiMessageVectorCtrl));
}

void GuiMessageVectorCtrl::onRemove()
{
   // The test keeps detach() from warning when nothing is attached.
   if (mMessageVector)
      detach();
   Parent::onRemove();
}

// --- attachment ----------------------------------------------------------------------------------

bool GuiMessageVectorCtrl::attach(MessageVector* vector)
{
   // Attachment needs an awake control: onWake() has made sure of a font to measure with, and
   // onSleep() detaches. Waking does not attach again, so a vector must be attached anew after
   // each sleep.
   if (!vector || !mAwake)
      return false;
   if (mMessageVector)
   {
      Con::warnf("GuiMessageVectorCtrl::attach: overriding attachment");
      detach();
   }
   // Set before registering, because lineInserted() reads the text through this pointer should a
   // callback arrive during registration.
   mMessageVector = vector;
   vector->registerSpectator(&GuiMessageVectorCtrl::spectatorCallback, this);
   return true;
}

void GuiMessageVectorCtrl::detach()
{
   if (!mMessageVector)
   {
      Con::warnf("GuiMessageVectorCtrl::detach: not attached!");
      return;
   }
   MessageVector* vector = mMessageVector;
   vector->unregisterSpectator(this);
   mMessageVector = nullptr;
}

void GuiMessageVectorCtrl::spectatorCallback(void* key, MessageVector::MessageCode code, U32 argument)
{
   // The key is the control that attach() registered. The argument is the index of the line added
   // or removed, and is ignored when the vector goes away.
   auto* view = static_cast<GuiMessageVectorCtrl*>(key);
   switch (code)
   {
   case MessageVector::LineAdded: view->lineInserted(argument); break;
   case MessageVector::LineRemoved: view->lineDeleted(argument); break;
   case MessageVector::VectorGone: view->vectorDeleted(); break;
   }
}

bool GuiMessageVectorCtrl::onWake()
{
   SimObjectPtr<GuiMessageVectorCtrl> self = this;
   if (!Parent::onWake())
      return false;
   // self turns null if waking the parent class led to this control's deletion; no member may be
   // touched after that.
   if (!self)
      return true;
   if (mProfile && mProfile->mFont.getObject())
      return true;
   // Undoes the Parent::onWake() above, so that a refused wake leaves the base class asleep.
   Parent::onSleep(); // no font to measure lines with
   return false;
}

void GuiMessageVectorCtrl::onSleep()
{
   if (mMessageVector)
      detach();
   Parent::onSleep();
}

void GuiMessageVectorCtrl::onParentResized(const Point2I& oldParentExtent, const Point2I& newParentExtent)
{
   Parent::onParentResized(oldParentExtent, newParentExtent);
   // detach() clears mMessageVector, so the pointer is kept in a local to attach the same vector
   // again.
   if (MessageVector* vector = mMessageVector)
   {
      // Every line is wrapped anew for the new width.
      detach();
      attach(vector);
   }
}

// --- layout --------------------------------------------------------------------------------------

S32 GuiMessageVectorCtrl::lineHeight() const
{
   // Without a font only the spacing is left, which may be zero or negative; findLinkAtPoint()
   // checks for that before it divides by the height.
   GFont* font = mProfile ? mProfile->mFont.getObject() : nullptr;
   return (font ? S32(font->getHeight()) : 0) + mLineSpacing;
}

std::vector<GuiMessageVectorCtrl::LinkSpan> GuiMessageVectorCtrl::findLinks(const char* text) const
{
   // Only A to Z are changed, byte for byte, so offsets found in the lowered copy also hold in the
   // original text.
   std::string lower(text);
   for (char& c : lower)
      if (c >= 'A' && c <= 'Z')
         c = char(c - 'A' + 'a');
   std::vector<LinkSpan> spans;
   size_t from = 0;
   while (from < lower.size())
   {
      size_t best = std::string::npos;
      S32 bestIndex = -1;
      for (U32 i = 0; i < MaxAllowedMatches; ++i)
      {
         if (!isSet(mAllowedMatches[i]))
            continue;
         const std::string match = std::string(mAllowedMatches[i]).substr(0, MaxMatchLength) + "://";
         const size_t at = lower.find(match, from);
         // npos is the largest size_t, so a match that is not found never wins. The comparison is
         // strict: when two entries match at the same place, the lower index is kept.
         if (at < best)
         {
            best = at;
            bestIndex = S32(i);
         }
      }
      if (best == std::string::npos)
         break;
      size_t end = lower.find_first_of(" \t\n", best);
      if (end == std::string::npos)
         end = lower.size();
      spans.push_back({bestIndex, S32(best), S32(end) - 1});
      from = end;
   }
   return spans;
}

// First cuts the text at newlines, then splits each range that is too wide. Ranges are inclusive,
// so an empty line has its end one below its start: "a\n\nb" gives 0 to 0, 2 to 1 and 3 to 3. The
// newlines themselves belong to no range.
std::vector<GuiMessageVectorCtrl::TextRange> GuiMessageVectorCtrl::wrapText(const char* text, S32 width) const
{
   std::vector<TextRange> ranges;
   const S32 length = S32(std::strlen(text));
   S32 start = 0;
   for (S32 i = 0; i < length; ++i)
   {
      if (text[i] == '\n')
      {
         ranges.push_back({start, i - 1});
         start = i + 1;
      }
      else if (i == length - 1)
         ranges.push_back({start, i});
   }
   // An empty message still gets one empty range, and so takes up one line on screen.
   if (ranges.empty())
      ranges.push_back({0, -1});

   GFont* font = mProfile ? mProfile->mFont.getObject() : nullptr;
   S32 splitWidth = width;
   for (size_t k = 0; k < ranges.size() && font; ++k)
   {
      const TextRange range = ranges[k];
      if (range.start < range.end &&
          S32(font->getStrNWidthPrecise(utf8(text + range.start), U32(range.end - range.start + 1))) > splitWidth)
      {
         // Ends at the first prefix that is too wide, or at the whole range. With 10-pixel
         // characters and a width of 35, prefix stops at 4 and breakPos is 2, the offset of the
         // last character that fits.
         S32 prefix = 1;
         while (prefix < range.end - range.start + 1 &&
                S32(font->getStrNWidthPrecise(utf8(text + range.start), U32(prefix))) <= splitWidth)
            ++prefix;
         const S32 breakPos = std::max(prefix - 2, 0);
         S32 cut = breakPos;
         // Goes back to the nearest blank, which stays at the end of the upper line. When none is
         // found after offset 0, the word itself is cut at breakPos.
         while (cut > 0 && !isBlank(text[range.start + cut]))
            --cut;
         if (cut == 0)
            cut = breakPos;
         ranges[k].end = range.start + cut;
         // The rest becomes the next range, which the loop then measures and splits in turn. cut
         // is at least 0, so every split leaves one byte or more behind and the splitting ends.
         ranges.insert(ranges.begin() + std::ptrdiff_t(k + 1), TextRange{range.start + cut + 1, range.end});
      }
      // Every range after the first is drawn indented by mLineContinuedIndex, so it has that much
      // less room.
      if (k == 0)
         splitWidth -= mLineContinuedIndex;
   }
   return ranges;
}

std::vector<std::vector<GuiMessageVectorCtrl::TextElement>>
GuiMessageVectorCtrl::buildRuns(const std::vector<TextRange>& lines, const std::vector<LinkSpan>& spans)
{
   std::vector<std::vector<TextElement>> runs;
   for (const TextRange& line : lines)
   {
      std::vector<TextElement> out;
      TextElement run{-1, line.start, line.end};
      for (;;)
      {
         S32 link = -1;
         // findLinks() returns the spans in text order, so the first that overlaps is the
         // leftmost.
         for (size_t j = 0; j < spans.size() && link < 0; ++j)
            if (spans[j].end >= run.start && spans[j].start <= run.end)
               link = S32(j);
         // An empty line arrives here with its start past its end and still yields one piece, so
         // no entry of runs is empty.
         if (link < 0 || run.start > run.end)
         {
            out.push_back(run);
            break;
         }
         const LinkSpan& span = spans[size_t(link)];
         if (span.start > run.start)
            out.push_back({-1, run.start, span.start - 1});
         const S32 linkStart = std::max(span.start, run.start);
         // A link that reaches the line's end fills the rest of it. If it goes on, the next line
         // finds the same span again and starts with a piece of the same link.
         if (span.end >= run.end)
         {
            out.push_back({link, linkStart, run.end});
            break;
         }
         out.push_back({link, linkStart, span.end});
         run = {-1, span.end + 1, run.end};
      }
      runs.push_back(std::move(out));
   }
   return runs;
}

// Numbers the wrapped lines through all messages: messages of 2, 1 and 3 lines start at 0, 2 and
// 3, and the control becomes 6 lines high. It must follow each change to mLayouts, since drawing
// and hit testing rely on these numbers.
void GuiMessageVectorCtrl::relayout()
{
   U32 physical = 0;
   for (MessageLayout& layout : mLayouts)
   {
      layout.firstWrappedLine = physical;
      physical += U32(layout.lineRanges.size());
   }
   resize(getPosition(), Point2I(getExtent().x, S32(std::max(physical, 1u)) * lineHeight()));
}

void GuiMessageVectorCtrl::lineInserted(U32 index)
{
   auto* scroll = dynamic_cast<GuiScrollCtrl*>(getParent());
   // Taken before relayout() makes the control taller. The view follows new lines only if it
   // showed the end already, so a reader who has scrolled up is not moved.
   const bool atBottom = scroll && scroll->getContentPos().y + scroll->getContentExt().y >=
                                       getPosition().y + getExtent().y;
   const char* text = mMessageVector->getLine(S32(index))->message.c_str();
   MessageLayout layout;
   layout.spans = findLinks(text);
   layout.lineRanges = wrapText(text, getExtent().x);
   layout.runs = buildRuns(layout.lineRanges, layout.spans);
   // mLayouts runs parallel to the vector's lines, so the layout goes in at the same index as its
   // message.
   mLayouts.insert(mLayouts.begin() + std::ptrdiff_t(index), std::move(layout));
   relayout();
   if (atBottom)
      scroll->scrollToPoint(0, INT_MAX);
}

void GuiMessageVectorCtrl::lineDeleted(U32 index)
{
   if (index >= mLayouts.size())
      return;
   mLayouts.erase(mLayouts.begin() + std::ptrdiff_t(index));
   relayout();
}

// The vector is going away, so the pointer is dropped without unregistering, and the control
// shrinks to one empty line.
void GuiMessageVectorCtrl::vectorDeleted()
{
   mMessageVector = nullptr;
   mLayouts.clear();
   resize(getPosition(), Point2I(getExtent().x, lineHeight()));
}

// --- drawing -------------------------------------------------------------------------------------

void GuiMessageVectorCtrl::drawRuns(const char* text, const std::vector<TextElement>& runs, Point2I at,
                                   ColorI& lineColor)
{
   GFXDevice* device = GFXDevice::getActive();
   GFont* font = mProfile->mFont.getObject();
   for (const TextElement& run : runs)
   {
      if (run.start > run.end)
         break;
      const UTF8* piece = utf8(text + run.start);
      const U32 bytes = U32(run.end - run.start + 1);
      device->mTextAnchorColor = GFXVertexColor(mProfile->mFontColor);
      if (run.linkIndex < 0)
      {
         device->mBitmapModulation = GFXVertexColor(lineColor);
         // Only plain pieces are given the profile's colour table; a link is drawn without it, in
         // mMatchColor. at.x moves on by the drawn width, so the next piece follows directly.
         at.x += S32(device->drawTextUtf8(font, at, piece, bytes, mProfile->mFontColors, U32(mMaxColorIndex)));
         continue;
      }
      lineColor = device->mBitmapModulation.getColor();
      device->mBitmapModulation = GFXVertexColor(mMatchColor);
      const S32 width = S32(device->drawTextUtf8(font, at, piece, bytes));
      device->mBitmapModulation = GFXVertexColor(lineColor);
      const F32 y = F32(at.y + S32(font->getBaseline()) + 1);
      device->drawLine(F32(at.x), y, F32(at.x + width), y, mMatchColor);
      at.x += width;
   }
}

void GuiMessageVectorCtrl::onRender(Point2I offset, const RectI& updateRect)
{
   Parent::onRender(offset, updateRect);
   GFXDevice* device = GFXDevice::getActive();
   GFont* font = mProfile ? mProfile->mFont.getObject() : nullptr;
   if (!mMessageVector || !device || !font)
      return;
   const S32 height = lineHeight();
   const S32 bottom = updateRect.point.y + updateRect.extent.y;
   for (U32 m = 0; m < mLayouts.size(); ++m)
   {
      const MessageLayout& layout = mLayouts[m];
      const char* text = mMessageVector->getLine(S32(m))->message.c_str();
      // Declared once per message, because drawRuns() takes it by reference and may change it for
      // the message's later wrapped lines.
      ColorI lineColor = mProfile->mFontColor;
      for (size_t p = 0; p < layout.runs.size(); ++p)
      {
         // With a line height of 14, an offset of 100 and firstWrappedLine 3, the message's second
         // line is drawn at 156.
         const S32 y = offset.y + S32(layout.firstWrappedLine + p) * height;
         if (y > bottom || y + S32(font->getHeight()) < updateRect.point.y)
            continue;
         const S32 x = offset.x + (p == 0 ? 0 : mLineContinuedIndex);
         drawRuns(text, layout.runs[p], Point2I(x, y), lineColor);
      }
   }
   // Leaves the device with white modulation instead of the last text colour.
   device->mBitmapModulation = GFXVertexColor(ColorI(255, 255, 255, 255));
}

// --- mouse ---------------------------------------------------------------------------------------

void GuiMessageVectorCtrl::findLinkAtPoint(const Point2I& point, S32& line, S32& link) const
{
   line = link = -1;
   GFont* font = mProfile ? mProfile->mFont.getObject() : nullptr;
   const S32 height = lineHeight();
   if (mLayouts.empty() || !mMessageVector || !font || height <= 0 || point.x < 0 || point.y < 0 ||
       point.x >= getExtent().x || point.y >= getExtent().y)
      return;
   const U32 physical = U32(point.y / height);
   U32 message = 0;
   while (message + 1 < mLayouts.size() && mLayouts[message + 1].firstWrappedLine <= physical)
      ++message;
   const MessageLayout& layout = mLayouts[message];
   const U32 wanted = physical - layout.firstWrappedLine;
   if (wanted >= layout.runs.size())
      return;
   S32 x = wanted == 0 ? 0 : mLineContinuedIndex;
   if (point.x < x)
      return;
   const char* text = mMessageVector->getLine(S32(message))->message.c_str();
   for (const TextElement& run : layout.runs[wanted])
   {
      if (run.start > run.end)
         continue;
      x += S32(font->getStrNWidth(utf8(text + run.start), U32(run.end - run.start + 1)));
      // x is now the right edge of this piece, so the first piece whose edge lies beyond the point
      // contains it.
      if (x > point.x)
      {
         line = S32(message);
         link = run.linkIndex;
         return;
      }
   }
}

void GuiMessageVectorCtrl::onMouseDown(const GuiEventInfo& event)
{
   releaseMouse();
   mMouseDown = true;
   // Remembers what was pressed, for onMouseUp() to compare with what lies under the pointer on
   // release.
   findLinkAtPoint(globalToLocalCoord(event.mousePoint), mPressedLinkLine, mPressedLinkIndex);
}

void GuiMessageVectorCtrl::onMouseUp(const GuiEventInfo& event)
{
   releaseMouse();
   if (!mMouseDown)
      return;
   S32 line, link;
   findLinkAtPoint(globalToLocalCoord(event.mousePoint), line, link);
   // The test for -1 is needed because a press and a release on plain text would otherwise compare
   // equal. The parts of a wrapped link share one index, so pressing one and releasing on another
   // is still a click.
   const bool clicked = link != -1 && line == mPressedLinkLine && link == mPressedLinkIndex;
   mMouseDown = false;
   mPressedLinkLine = mPressedLinkIndex = -1;
   if (!clicked)
      return;
   const LinkSpan& span = mLayouts[size_t(line)].spans[size_t(link)];
   const std::string& message = mMessageVector->getLine(line)->message;
   // The end is inclusive, hence the 1: a span of 4 to 13 gives 10 characters. substr() makes a
   // copy, so the script is handed text that does not depend on the message.
   const std::string url = message.substr(size_t(span.start), size_t(span.end - span.start + 1));
   // Runs last, so no member is read after the script has had control.
   Con::executefObject(this, 2, "urlClickCallback", url.c_str());
}

// --- script methods ------------------------------------------------------------------------------

ConsoleMethod(GuiMessageVectorCtrl, attach, bool, 3, 3, "(messageVector)")
{
   MessageVector* vector = nullptr;
   if (!Sim::findObject(argv[2], vector))
   {
      Con::errorf("Could not find MessageVector: %s", argv[2]);
      return false;
   }
   // Also false when the control is not awake.
   return object->attach(vector);
}

ConsoleMethod(GuiMessageVectorCtrl, detach, void, 2, 2, "()")
{
   if (!object->isAttached())
   {
      Con::warnf("GuiMessageVectorCtrl: double detach");
      return;
   }
   object->detach();
}
