// DbgFileView: reading the file, search, the flags, the mouse, the word under
// the cursor and drawing.
#include "gui/editor/dbgFileView.h"

#include "console/console.h"
#include "core/resManager.h"
#include "core/stream.h"
#include "core/stringTable.h"
#include "gfx/font/gFont.h"
#include "gfx/gfxDevice.h"
#include "gui/core/guiCanvas.h"
#include "platform/platformString.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

IMPLEMENT_CONOBJECT(DbgFileView);

namespace
{
// Characters of a script variable's name after its "$" or "%".
bool isNameChar(char c)
{
   // The cast keeps bytes above 127 from reaching isalnum as negative values, which it does not
   // accept.
   return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == ':';
}

// Where a word of the line under the cursor may be measured: the first 511
// characters.
constexpr S32 MeasuredChars = 511;

// The sizes are compared first because strncasecmp over a.size() characters alone would also
// accept a longer b that begins with a.
bool sameText(const std::string& a, const std::string& b)
{
   return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

std::string lineNumberText(S32 line)
{
   char text[16];
   std::snprintf(text, sizeof(text), "%d", line);
   return text;
}
} // namespace

DbgFileView::DbgFileView()
{
   mSize.set(1, 0);
   mCellSize.set(1, 1);
}

// --- the file ------------------------------------------------------------------------------------

void DbgFileView::addLine(const char* text, size_t length)
{
   Line line;
   line.text.reserve(length);
   // A tab becomes three spaces wherever it stands, not a jump to the next tab stop. Highlight and
   // word positions therefore count characters of this expanded text, not of the file.
   for (size_t i = 0; i < length; ++i)
   {
      if (text[i] == '\t')
         line.text += "   ";
      else if (text[i] != '\r')
         line.text += text[i];
   }
   mLines.push_back(std::move(line));
}

bool DbgFileView::open(const char* fileName)
{
   if (!fileName || !*fileName)
      return false;
   StringTableEntry name = StringTable::insert(fileName, true);
   // Both names come from the string table, so equal pointers mean the same file. The name is
   // stored only after a successful read, so a file that failed is tried again on the next call.
   if (name == mFileName)
      return true;
   ResourceObject* entry = ResourceManager ? ResourceManager->lookup(fileName) : nullptr;
   Stream* stream = entry ? ResourceManager->openStream(entry) : nullptr;
   const U32 size = stream ? stream->getStreamSize() : 0;
   std::string buffer(size, '\0');
   // A missing entry or stream leaves size 0, and testing that first keeps a null stream from
   // being read.
   const bool read = size > 0 && stream->readBytes(size, buffer.data());
   if (stream)
      ResourceManager->closeStream(stream);
   if (!read)
   {
      Con::printf("DbgFileView: unable to open file %s.", fileName);
      return false;
   }
   mFileName = name;
   mLines.clear();
   mSelectedCell.set(-1, -1);
   setSize(Point2I(1, 0));
   // A rest without a newline becomes the last line: "a\nb" and "a\nb\n" both give two lines,
   // "a\n\nb" gives three with an empty one in the middle.
   size_t start = 0;
   for (size_t end; (end = buffer.find('\n', start)) != std::string::npos; start = end + 1)
      addLine(buffer.data() + start, end - start);
   if (start < buffer.size())
      addLine(buffer.data() + start, buffer.size() - start);
   updateCellSize();
   setSize(Point2I(1, S32(mLines.size())));
   return true;
}

// The column is as wide as the widest line plus the 44 pixels left of the text: a font 14 high and
// a widest line of 300 give cells of 344 by 16. Without a font the cell is 44 by 2.
void DbgFileView::updateCellSize()
{
   GFont* font = mFont.getObject();
   S32 widest = 0;
   if (font)
      for (const Line& line : mLines)
         widest = std::max(widest, S32(font->getStrWidth(line.text.c_str())));
   mCellSize.set(std::max(widest + TextX, 1), (font ? S32(font->getHeight()) : 0) + 2);
}

// --- lines and stops -----------------------------------------------------------------------------

void DbgFileView::scrollToLine(S32 line)
{
   const S32 h = mCellSize.y;
   if (GuiControl* parent = getParent())
   {
      const S32 parentHeight = parent->getExtent().y;
      const S32 top = mBounds.point.y + h * (line - 1);
      if (top < 0 || top >= parentHeight - h)
      {
         const S32 y = std::min(std::max(-h * (line - 5), parentHeight - mBounds.extent.y), 0);
         resize(Point2I(mBounds.point.x, y), mBounds.extent);
      }
   }
   selectCell(Point2I(0, line - 1));
}

void DbgFileView::setCurrentLine(S32 line, bool select)
{
   if (select)
   {
      // The stop belongs to the file shown at this moment, so the "=>" goes when another file is
      // opened and returns with this one. A line of -1 matches no row and so takes the arrow away.
      mStopFile = mFileName;
      mStopLine = line;
      mHighlightStart = mHighlightEnd = -1;
   }
   if (!(select && line < 0))
      scrollToLine(line);
}

std::string DbgFileView::getCurrentLine() const
{
   // Before the first stop this gives "\t-1": an empty file name and the initial line.
   return std::string(mStopFile ? mStopFile : "") + "\t" + lineNumberText(mStopLine);
}

void DbgFileView::clearBreakPositions()
{
   for (Line& line : mLines)
      line.breakable = line.breakpoint = false;
}

void DbgFileView::setBreakPosition(S32 line)
{
   if (validLine(line))
      mLines[size_t(line - 1)].breakable = true;
}

void DbgFileView::setBreak(S32 line)
{
   if (validLine(line))
      mLines[size_t(line - 1)].breakpoint = true;
}

void DbgFileView::removeBreak(S32 line)
{
   if (validLine(line))
      mLines[size_t(line - 1)].breakpoint = false;
}

bool DbgFileView::findString(const char* text)
{
   if (!text || !*text)
      return false;
   const std::string wanted(text, strnlen(text, MaxWordLength));
   size_t line = 0;
   size_t from = 0;
   // The search goes on one character after the last hit's start, so overlapping hits are found:
   // "aa" in "aaa" hits at 0, then at 1. When a click has cleared the highlight, the last hit's
   // line is searched again from its beginning.
   if (mFindLine >= 0 && sameText(wanted, mFindText))
   {
      line = size_t(mFindLine);
      from = size_t(std::max(mHighlightStart + 1, 0));
   }
   mFindText = wanted;
   for (; line < mLines.size(); ++line, from = 0)
   {
      const std::string& t = mLines[line].text;
      for (size_t at = from; at + wanted.size() <= t.size(); ++at)
         if (strncasecmp(t.c_str() + at, wanted.c_str(), wanted.size()) == 0)
         {
            mFindLine = S32(line);
            // onRenderCell draws the highlight in the selected row only, so the hit's row is
            // selected as well as its characters stored.
            scrollToLine(S32(line) + 1);
            mHighlightStart = S32(at);
            mHighlightEnd = S32(at + wanted.size());
            return true;
         }
   }
   // With mFindLine back at -1 the next search for the same text starts at the top of the file.
   mHighlightStart = mHighlightEnd = -1;
   mFindLine = -1;
   mSelectedCell.set(-1, -1);
   return false;
}

// --- measuring -----------------------------------------------------------------------------------

S32 DbgFileView::prefixWidth(const std::string& line, S32 count)
{
   GFont* font = mFont.getObject();
   count = std::clamp(count, 0, S32(line.size()));
   return font ? S32(font->getStrNWidth(line.c_str(), U32(count))) : 0;
}

// With characters 8 wide, x = 17 gives index 2, since the prefixes measure 8, 16 and 24. A
// negative x gives 0, and an empty line gives -1.
S32 DbgFileView::charAt(const std::string& line, S32 x)
{
   // Prefix widths grow with the prefix: the first wider than x is found by
   // halving (this runs every frame for the line under the cursor).
   const S32 measured = std::min(S32(line.size()), MeasuredChars);
   S32 low = 0, high = measured;
   while (low < high)
   {
      const S32 middle = (low + high) / 2;
      if (prefixWidth(line, middle + 1) > x)
         high = middle;
      else
         low = middle + 1;
   }
   return low < measured ? low : -1;
}

// --- waking and the word under the cursor ----------------------------------------------------

bool DbgFileView::onWake()
{
   // The guarded pointer turns null if the object is deleted during Parent::onWake; no member may
   // be touched after that.
   SimObjectPtr<DbgFileView> self = this;
   if (!Parent::onWake() || !self)
      return false;
   mWatchWord.clear();
   mDragging = false;
   updateCellSize();
   setSize(Point2I(1, S32(mLines.size())));
   return true;
}

std::string DbgFileView::wordUnderCursor(S32& start, S32& end)
{
   GuiCanvas* canvas = findCanvas();
   if (!canvas)
      return "";
   const Point2F& cursor = canvas->getCursorPos();
   const Point2I point(S32(cursor.x), S32(cursor.y));
   const Point2I cell = cellAt(point);
   if (!isValidCell(cell) || size_t(cell.y) >= mLines.size())
      return "";
   const std::string& text = mLines[size_t(cell.y)].text;
   const S32 x = globalToLocalCoord(point).x - mHeaderDim.x - cell.x * mCellSize.x - TextX;
   S32 at = charAt(text, x);
   if (at < 0)
      return "";
   // Walks left to the "$" or "%", then right to the name's end. In "%obj.foo" the cursor on "b"
   // yields "%obj", on "foo" nothing, as the dot stops the walk. With the cursor on the sign
   // itself the walk does not move and the word is still found.
   while (at >= 0 && isNameChar(text[size_t(at)]))
      --at;
   if (at < 0 || (text[size_t(at)] != '$' && text[size_t(at)] != '%'))
      return "";
   size_t stop = size_t(at) + 1;
   while (stop < text.size() && stop - size_t(at) < MaxWordLength && isNameChar(text[stop]))
      ++stop;
   start = at;
   end = S32(stop);
   return text.substr(size_t(at), stop - size_t(at));
}

void DbgFileView::onPreRender()
{
   invalidate();
   S32 start = -1, end = -1;
   const std::string word = wordUnderCursor(start, end);
   // The comparison must come before mWatchWord is replaced. Case is ignored, so "$Foo" and "$foo"
   // are the same watch.
   const bool changed = !sameText(word, mWatchWord);
   mWatchWord = word;
   if (!word.empty())
   {
      mWatchStart = start;
      mWatchEnd = end;
   }
   // Without the script's answer (no debugger screen) there is nobody to tell.
   if (!Con::isFunction("DbgSetCursorWatch"))
      return;
   // Without a word or a stop the empty watch is sent on every frame; a word is sent just on the
   // frame it changes.
   if (word.empty() || mStopLine == -1)
      Con::executef(2, "DbgSetCursorWatch", "");
   else if (changed)
      Con::executef(2, "DbgSetCursorWatch", word.c_str());
}

// --- the mouse -----------------------------------------------------------------------------------

void DbgFileView::onMouseDown(const GuiEventInfo& event)
{
   if (!mActive)
      return;
   const Point2I cell = cellAt(event.mousePoint);
   if (!isValidCell(cell) || size_t(cell.y) >= mLines.size())
      return Parent::onMouseDown(event);
   const S32 x = globalToLocalCoord(event.mousePoint).x - mHeaderDim.x - cell.x * mCellSize.x;
   SimObjectPtr<DbgFileView> self = this;
   // A gutter click leaves the selection alone and changes no flag here: the mark changes when
   // setBreak or removeBreak is called.
   if (x <= GutterWidth)
   {
      const Line& line = mLines[size_t(cell.y)];
      if (line.breakable)
         Con::executefObject(this, 2, line.breakpoint ? "onRemoveBreakPoint" : "onSetBreakPoint",
                             lineNumberText(cell.y + 1).c_str());
      return;
   }
   // Parent::onMouseDown can move the selection, so the old row is read first: a double click sets
   // a watch only on a row that was already selected.
   const S32 previous = mSelectedCell.y;
   Parent::onMouseDown(event);
   if (!self)
      return;
   mHighlightStart = mHighlightEnd = -1;
   if (previous == cell.y && event.mouseClickCount > 1 && !mWatchWord.empty())
   {
      // The word and its place are copied because the callback runs script, which may change or
      // delete this view.
      const std::string word = mWatchWord;
      const S32 start = mWatchStart, end = mWatchEnd;
      Con::executefObject(this, 2, "onSetWatch", word.c_str());
      if (self)
      {
         mHighlightStart = start;
         mHighlightEnd = end;
      }
      return;
   }
   if (!isValidCell(mSelectedCell) || size_t(mSelectedCell.y) >= mLines.size())
      return;
   const S32 at = charAt(mLines[size_t(mSelectedCell.y)].text, x - TextX);
   if (at < 0)
      return;
   if (GuiCanvas* canvas = findCanvas())
      canvas->captureMouse(this);
   setFirstResponder();
   mDragAnchor = at;
   mDragging = true;
}

void DbgFileView::onMouseDragged(const GuiEventInfo& event)
{
   if (!mDragging || !isValidCell(mSelectedCell) || size_t(mSelectedCell.y) >= mLines.size())
      return;
   const std::string& text = mLines[size_t(mSelectedCell.y)].text;
   // Only x is read, so a drag stays in the selected row. The half-open range includes the
   // anchor's character in both directions: 3 dragged to 7 and 7 dragged to 3 both give 3..8. Past
   // the text the end is the length + 1, the largest that onRenderCell accepts.
   const S32 x = globalToLocalCoord(event.mousePoint).x - mHeaderDim.x - TextX;
   const S32 at = charAt(text, x);
   if (at < 0)
   {
      mHighlightStart = mDragAnchor;
      mHighlightEnd = S32(text.size()) + 1;
   }
   else if (at < mDragAnchor)
   {
      mHighlightStart = at;
      mHighlightEnd = mDragAnchor + 1;
   }
   else
   {
      mHighlightStart = mDragAnchor;
      mHighlightEnd = at + 1;
   }
}

void DbgFileView::onMouseUp(const GuiEventInfo&)
{
   if (GuiCanvas* canvas = findCanvas())
      canvas->releaseMouse(this);
   mDragging = false;
}

// --- drawing -------------------------------------------------------------------------------------

void DbgFileView::onRenderCell(Point2I offset, Point2I cell, bool selected, bool)
{
   GFXDevice* device = GFXDevice::getActive();
   GFont* font = mFont.getObject();
   if (!device || !font || !mProfile || cell.y < 0 || size_t(cell.y) >= mLines.size())
      return;
   const Line& line = mLines[size_t(cell.y)];
   const ColorI* colours = mProfile->mFontColors;
   const U32 lastColour = GuiControlProfile::NumFontColors - 1;
   if (line.breakpoint || line.breakable)
   {
      device->mBitmapModulation = line.breakpoint ? mProfile->mFontColorHL : mProfile->mFontColor;
      device->drawText(font, Point2I(offset.x + SignX, offset.y), line.breakpoint ? "#" : "-",
                       colours, lastColour);
   }
   // mStopLine is 1-based and cell.y 0-based. The first test keeps a view without a file from
   // matching an unset stop file.
   if (mFileName && mFileName == mStopFile && cell.y == mStopLine - 1)
   {
      device->mBitmapModulation = mProfile->mFontColorHL;
      device->drawText(font, Point2I(offset.x + StopSignX, offset.y), "=>", colours, lastColour);
   }
   if (selected)
   {
      const S32 length = S32(line.text.size());
      // The range does not record its row, so it is checked against this row's text; an empty or
      // too long one falls back to filling the whole row. The fill comes before the line's text,
      // which would otherwise be covered.
      const bool highlight = mHighlightStart >= 0 && mHighlightStart < mHighlightEnd &&
                             mHighlightEnd <= length + 1;
      if (!highlight)
         device->fillRectI(RectI(offset.x + TextX - 2, offset.y - 3, mCellSize.x + 4, mCellSize.y + 6),
                           mProfile->mFillColorHL);
      else
      {
         const S32 from = prefixWidth(line.text, mHighlightStart);
         const S32 to = prefixWidth(line.text, mHighlightEnd);
         device->fillRectI(RectI(offset.x + TextX + from, offset.y - 3, to - from + 2, mCellSize.y + 6),
                           mProfile->mFillColorHL);
      }
   }
   device->mBitmapModulation = line.breakpoint ? mProfile->mFontColorHL : mProfile->mFontColor;
   device->drawText(font, Point2I(offset.x + TextX, offset.y), line.text.c_str(), colours,
                    lastColour);
}

// --- script methods ------------------------------------------------------------------------------

ConsoleMethod(DbgFileView, open, bool, 3, 3, "")
{
   return object->open(argv[2]);
}

ConsoleMethod(DbgFileView, setCurrentLine, void, 4, 4, "")
{
   object->setCurrentLine(strToInt(argv[2]), strToBool(argv[3]));
}

ConsoleMethod(DbgFileView, getCurrentLine, const char*, 2, 2, "")
{
   const std::string line = object->getCurrentLine();
   char* result = Con::getReturnBuffer(U32(line.size() + 1));
   std::memcpy(result, line.c_str(), line.size() + 1);
   return result;
}

ConsoleMethod(DbgFileView, clearBreakPositions, void, 2, 2, "")
{
   object->clearBreakPositions();
}

ConsoleMethod(DbgFileView, setBreakPosition, void, 3, 3, "")
{
   object->setBreakPosition(strToInt(argv[2]));
}

ConsoleMethod(DbgFileView, setBreak, void, 3, 3, "")
{
   object->setBreak(strToInt(argv[2]));
}

ConsoleMethod(DbgFileView, removeBreak, void, 3, 3, "")
{
   object->removeBreak(strToInt(argv[2]));
}

ConsoleMethod(DbgFileView, findString, bool, 3, 3, "")
{
   return object->findString(argv[2]);
}
