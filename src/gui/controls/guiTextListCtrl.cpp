// GuiTextListCtrl: rows, sizing, sorting, drawing, keys and the script
// interface.
#include "gui/controls/guiTextListCtrl.h"

#include "console/consoleTypes.h"
#include "gfx/gfxDevice.h"
#include "gui/controls/guiScrollCtrl.h"
#include "platform/platformInput.h"
#include "platform/platformString.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

IMPLEMENT_CONOBJECT(GuiTextListCtrl);

namespace
{
// The space a column's text keeps from its column's left edge, and the
// room added to the widest row.
constexpr S32 TextInset = 4;
// Row widths are measured without TextInset, so these 8 pixels cover the 4 at the left and leave 4
// free at the right.
constexpr S32 RowPadding = 8;

// Compares over the shorter length and lets the lengths decide a tie: "ab" against "ABC" matches
// over 2 characters and gives 2 - 3 = -1. A missing column is an empty view without data, which
// the test on common keeps away from strncasecmp.
S32 compareNoCase(std::string_view a, std::string_view b)
{
   const S32 common = S32(std::min(a.size(), b.size()));
   if (common > 0)
      if (const S32 c = strncasecmp(a.data(), b.data(), size_t(common)))
         return c;
   return S32(a.size()) - S32(b.size());
}

// The view may end at a tab inside a row's text, so it is copied into a terminated string before
// the conversion.
F32 numberOf(std::string_view text)
{
   return strToFloat(std::string(text).c_str());
}
} // namespace

GuiTextListCtrl::GuiTextListCtrl()
{
   mSize.set(1, 0);
   mColumnOffsets.push_back(0);
}

void GuiTextListCtrl::registerFields()
{
   Parent::registerFields();
   addField("enumerate", TypeBool, Offset(mEnumerate, GuiTextListCtrl));
   addField("resizeCell", TypeBool, Offset(mResizeCell, GuiTextListCtrl));
   addField("columns", TypeS32Vector, Offset(mColumnOffsets, GuiTextListCtrl));
   addField("fitParentWidth", TypeBool, Offset(mFitParentWidth, GuiTextListCtrl));
   addField("clipColumnText", TypeBool, Offset(mClipColumnText, GuiTextListCtrl));
}

// Drops the rows directly rather than through clear, so no resizing or selection change runs while
// the object is being removed.
void GuiTextListCtrl::onRemove()
{
   mList.clear();
   Parent::onRemove();
}

bool GuiTextListCtrl::onWake()
{
   SimObjectPtr<GuiTextListCtrl> self = this;
   if (!Parent::onWake())
      return false;
   // setSize leaves the cells unmeasured while there is no font, so the sizing is repeated on
   // waking for rows added before one was there. The check covers a script that deletes the list
   // while the base wakes.
   if (self)
      setSize(mSize);
   return true;
}

// --- rows --------------------------------------------------------------------------------------

std::string_view GuiTextListCtrl::columnText(std::string_view text, U32 column)
{
   // Each pass cuts the text after its next tab. For "a\tb\tc" and column 1, one pass leaves
   // "b\tc" and the return shortens it to "b"; column 5 runs out of tabs and gives an empty view.
   for (; column > 0; --column)
   {
      const size_t tab = text.find('\t');
      if (tab == std::string_view::npos)
         return {};
      text.remove_prefix(tab + 1);
   }
   // The view points into the caller's string and is good only while that string is unchanged.
   return text.substr(0, text.find('\t'));
}

// Takes any index, including the -1 used for no selection, and gives null outside the list. Don't
// keep the pointer across a call that adds, removes or sorts rows.
const GuiTextListCtrl::TextRow* GuiTextListCtrl::getRow(S32 index) const
{
   return index >= 0 && index < S32(mList.size()) ? &mList[size_t(index)] : nullptr;
}

void GuiTextListCtrl::addEntry(U32 id, const char* text)
{
   mList.push_back({text ? text : "", id, true});
   setSize(Point2I(1, S32(mList.size())));
}

void GuiTextListCtrl::insertEntry(U32 id, const char* text, S32 index)
{
   index = std::clamp(index, 0, S32(mList.size()));
   mList.insert(mList.begin() + index, {text ? text : "", id, true});
   setSize(Point2I(1, S32(mList.size())));
}

void GuiTextListCtrl::removeEntryByIndex(S32 index)
{
   if (!getRow(index))
      return;
   mList.erase(mList.begin() + index);
   setSize(Point2I(1, S32(mList.size())));
   // The rows behind the removed one have moved up, so the old selected index could now name a
   // different row; the selection is dropped even when another row was removed.
   selectCell(Point2I(-1, -1));
}

void GuiTextListCtrl::removeEntry(U32 id)
{
   removeEntryByIndex(findEntryById(id));
}

// Ids are not checked for duplicates on adding, so the calls that take an id reach only the first
// row that has it.
S32 GuiTextListCtrl::findEntryById(U32 id) const
{
   for (size_t i = 0; i < mList.size(); ++i)
      if (mList[i].id == id)
         return S32(i);
   return -1;
}

S32 GuiTextListCtrl::findEntryByText(const char* text) const
{
   for (size_t i = 0; i < mList.size(); ++i)
      if (strcasecmp(mList[i].text.c_str(), text ? text : "") == 0)
         return S32(i);
   return -1;
}

void GuiTextListCtrl::setEntry(U32 id, const char* text)
{
   const S32 index = findEntryById(id);
   if (index < 0)
      addEntry(id, text);
   else
   {
      mList[size_t(index)].text = text ? text : "";
      setSize(Point2I(1, S32(mList.size())));
   }
   invalidate();
}

void GuiTextListCtrl::setEntryActive(U32 id, bool active)
{
   const S32 index = findEntryById(id);
   if (index < 0 || mList[size_t(index)].active == active)
      return;
   mList[size_t(index)].active = active;
   if (!active && mSelectedCell.y == index)
      mSelectedCell.set(-1, -1);
   invalidate();
}

bool GuiTextListCtrl::isEntryActive(U32 id) const
{
   const S32 index = findEntryById(id);
   return index >= 0 && mList[size_t(index)].active;
}

void GuiTextListCtrl::clear()
{
   // Goes through the virtual removeEntryByIndex, so a subclass sees each row leave. An override
   // must shrink the list, or the loop does not end.
   while (!mList.empty())
      removeEntryByIndex(0);
   mMouseOverCell.set(-1, -1);
   selectCell(Point2I(-1, -1));
}

const char* GuiTextListCtrl::getSelectedText() const
{
   const TextRow* row = getRow(mSelectedCell.y);
   return row ? row->text.c_str() : nullptr;
}

S32 GuiTextListCtrl::getSelectedId() const
{
   const TextRow* row = getRow(mSelectedCell.y);
   return row ? S32(row->id) : -1;
}

const char* GuiTextListCtrl::getScriptValue()
{
   return getSelectedText();
}

void GuiTextListCtrl::setScriptValue(const char* value)
{
   const S32 index = findEntryByText(value);
   // A text that is not found gives the cell (-1, -1), which clears the selection; a match in row
   // 3 gives (0, 3).
   selectCell(Point2I(index < 0 ? -1 : 0, index));
}

// --- sorting -------------------------------------------------------------------------------------

template <class Less>
void GuiTextListCtrl::sortRows(U32 column, bool ascending, Less less)
{
   if (mList.size() < 2)
      return;
   std::sort(mList.begin(), mList.end(), [&](const TextRow& a, const TextRow& b) {
      const std::string_view x = columnText(a.text, column), y = columnText(b.text, column);
      // Descending swaps the arguments instead of negating the result, because std::sort needs
      // equal rows to be less in neither direction. Rows with equal keys may change places, as
      // std::sort is not stable.
      return ascending ? less(x, y) : less(y, x);
   });
   invalidate();
}

void GuiTextListCtrl::sort(U32 column, bool ascending)
{
   sortRows(column, ascending,
            [](std::string_view a, std::string_view b) { return compareNoCase(a, b) < 0; });
}

void GuiTextListCtrl::sortNumerical(U32 column, bool ascending)
{
   sortRows(column, ascending,
            [](std::string_view a, std::string_view b) { return numberOf(a) < numberOf(b); });
}

// --- sizing --------------------------------------------------------------------------------------

U32 GuiTextListCtrl::getRowWidth(const TextRow& row)
{
   GFont* font = mFont.getObject();
   U32 width = 1;
   for (U32 k = 0; k < U32(mColumnOffsets.size()) && font; ++k)
   {
      if (mColumnOffsets[k] < 0)
         continue;
      const std::string_view text = columnText(row.text, k);
      const U32 textWidth = font->getStrNWidth(reinterpret_cast<const UTF8*>(text.data()), U32(text.size()));
      // The row is as wide as its farthest-reaching column, not the sum of them: offsets 0 and 100
      // with texts of 130 and 20 pixels give max(130, 120) = 130.
      width = std::max(width, U32(mColumnOffsets[k]) + textWidth);
   }
   return width;
}

// Adding, removing and retexting rows all end here, where the cell size is derived first and the
// control's extent from it. When the width follows the text, 3 rows, a font 14 pixels high and a
// widest row of 120 give cells of 128 by 16 and an extent of 128 by 48 plus the header. Without a
// font the earlier cell size is kept.
void GuiTextListCtrl::setSize(const Point2I& size)
{
   mSize = size;
   if (GFont* font = mFont.getObject())
   {
      auto* scroll = dynamic_cast<GuiScrollCtrl*>(getParent());
      if (mSize.x == 1 && mFitParentWidth)
      {
         // Only a direct scroll parent sets the width; under another parent the width from before
         // stays.
         if (scroll)
            mCellSize.x = scroll->getContentExt().x;
      }
      else
      {
         U32 widest = 1;
         for (const TextRow& row : mList)
            widest = std::max(widest, getRowWidth(row));
         mCellSize.x = S32(widest) + RowPadding;
      }
      mCellSize.y = S32(font->getHeight()) + 2;
   }
   resize(mBounds.point, Point2I(mSize.x * mCellSize.x + mHeaderDim.x,
                                 mSize.y * mCellSize.y + mHeaderDim.y));
}

// --- drawing -------------------------------------------------------------------------------------

void GuiTextListCtrl::onRenderCell(Point2I offset, Point2I cell, bool selected, bool mouseOver)
{
   GFXDevice* device = GFXDevice::getActive();
   GFont* font = mFont.getObject();
   const TextRow* row = getRow(cell.y);
   if (!device || !font || !row || !mProfile)
      return;
   ColorI color = mProfile->mFontColor;
   // Being inactive wins over selection and hover, so such a row gets neither the highlight fill
   // nor the highlight color.
   if (!row->active)
      color = mProfile->mFontColorNA;
   else if (selected || (mouseOver && mProfile->mMouseOverSelected))
   {
      device->fillRectI(RectI(offset, mCellSize), mProfile->mFillColorHL);
      color = mProfile->mFontColorHL;
   }
   else if (mouseOver)
      color = mProfile->mFontColorHL;
   device->mBitmapModulation = GFXVertexColor(color);
   const U32 columns = U32(mColumnOffsets.size());
   for (U32 k = 0; k < columns; ++k)
   {
      const std::string_view text = columnText(row->text, k);
      if (mColumnOffsets[k] < 0 || text.empty())
         continue;
      const Point2I at(offset.x + mColumnOffsets[k] + TextInset, offset.y);
      const RectI saved = device->getClipRect();
      if (mClipColumnText && k + 1 < columns)
      {
         // With offsets 0 and 100 the text starts 4 pixels in and the clip is 100 - 0 - 4 = 96
         // wide, ending at the next column's edge. The last column has no next offset to read, so
         // the condition above leaves it out.
         RectI clip(at, Point2I(mColumnOffsets[k + 1] - mColumnOffsets[k] - TextInset, mCellSize.y));
         if (!clip.intersect(saved))
            continue;
         device->setClipRect(clip);
      }
      device->drawTextUtf8(font, at, reinterpret_cast<const UTF8*>(text.data()), U32(text.size()),
                           mProfile->mFontColors);
      if (mClipColumnText && k + 1 < columns)
         device->setClipRect(saved);
   }
}

// --- choosing and keys -----------------------------------------------------------------------

void GuiTextListCtrl::onCellChosen(const Point2I& cell)
{
   const TextRow* row = getRow(cell.y);
   if (!row)
      return;
   char id[16];
   std::snprintf(id, sizeof(id), "%u", row->id);
   const std::string text = row->text; // the callback may change the rows
   // onSelect may delete the list, so the members are touched again only while self still points
   // to it.
   SimObjectPtr<GuiTextListCtrl> self = this;
   Con::executefObject(this, 3, "onSelect", id, text.c_str());
   if (self && isSet(mConsoleCommand))
      runCommand(mConsoleCommand);
}

void GuiTextListCtrl::moveSelectionTo(S32 row)
{
   mSelectedCell.set(0, row);
   invalidate();
}

void GuiTextListCtrl::scrollParentBy(S32 amount)
{
   if (auto* scroll = dynamic_cast<GuiScrollCtrl*>(getParent()))
      scroll->scrollDelta(0, amount);
}

bool GuiTextListCtrl::onKeyDown(const GuiEventInfo& event)
{
   // A list that cannot be used still reports the key as handled and does not pass it to the base.
   if (!mVisible || !mActive || !mAwake)
      return true;
   const S32 rows = S32(mList.size());
   const S32 selected = mSelectedCell.y;
   switch (event.keyCode)
   {
   case KEY_RETURN:
      if (isSet(mAltConsoleCommand))
         runCommand(mAltConsoleCommand);
      return true;
   case KEY_END:
      if (rows > 0)
         moveSelectionTo(rows - 1);
      // One pixel more than the height of all rows, so the jump covers the list from any position:
      // 10 rows of 16 pixels scroll by 161.
      scrollParentBy(rows * mCellSize.y + 1);
      return true;
   case KEY_HOME:
      if (rows > 0)
         moveSelectionTo(0);
      scrollParentBy(-(rows * mCellSize.y) - 1);
      return true;
   case KEY_LEFT:
   case KEY_UP:
      if (selected >= 1)
         moveSelectionTo(selected - 1);
      scrollParentBy(-mCellSize.y);
      return true;
   case KEY_RIGHT:
   case KEY_DOWN:
      // Without a selection (-1) this picks row 0, and in an empty list -1 < -1 fails. The parent
      // scrolls in either case.
      if (selected < rows - 1)
         moveSelectionTo(selected + 1);
      scrollParentBy(mCellSize.y);
      return true;
   case KEY_DELETE:
      // The key only tells the script which row is meant; the row stays unless onDeleteKey removes
      // it.
      if (const TextRow* row = getRow(selected))
      {
         char id[16];
         std::snprintf(id, sizeof(id), "%u", row->id);
         Con::executefObject(this, 2, "onDeleteKey", id);
      }
      return true;
   default: return Parent::onKeyDown(event);
   }
}

// --- script methods ------------------------------------------------------------------------------

namespace
{
// Copies the text so that the script's result does not depend on the row, which a later call may
// change or remove.
const char* returnText(const std::string_view text)
{
   char* out = Con::getReturnBuffer(U32(text.size() + 1));
   std::memcpy(out, text.data(), text.size());
   out[text.size()] = 0;
   return out;
}
} // namespace

ConsoleMethod(GuiTextListCtrl, getSelectedId, S32, 2, 2, "()")
{
   return object->getSelectedId();
}

ConsoleMethod(GuiTextListCtrl, setSelectedById, void, 3, 3, "(id)")
{
   const S32 index = object->findEntryById(U32(strToInt(argv[2])));
   // An unknown id leaves the selection alone instead of clearing it.
   if (index >= 0)
      object->selectCell(Point2I(0, index));
}

ConsoleMethod(GuiTextListCtrl, setSelectedRow, void, 3, 3, "(row)")
{
   object->selectCell(Point2I(0, strToInt(argv[2])));
}

ConsoleMethod(GuiTextListCtrl, getSelectedRow, S32, 2, 2, "()")
{
   return object->getSelectedCell().y;
}

ConsoleMethod(GuiTextListCtrl, clearSelection, void, 2, 2, "()")
{
   object->selectCell(Point2I(-1, -1));
}

ConsoleMethod(GuiTextListCtrl, addRow, S32, 4, 5, "(id, text[, index])")
{
   // Counted before the row goes in, which for an appended row is its index: the fourth row
   // returns 3.
   const S32 count = S32(object->rowCount());
   if (argc == 5)
      object->insertEntry(U32(strToInt(argv[2])), argv[3], strToInt(argv[4]));
   else
      object->addEntry(U32(strToInt(argv[2])), argv[3]);
   return count;
}

ConsoleMethod(GuiTextListCtrl, setRowById, void, 4, 4, "(id, text)")
{
   object->setEntry(U32(strToInt(argv[2])), argv[3]);
}

ConsoleMethod(GuiTextListCtrl, sort, void, 3, 4, "(column[, ascending = true])")
{
   // argc counts the method name and the object too, so fewer than 4 means that no direction was
   // given.
   object->sort(U32(strToInt(argv[2])), argc < 4 || strToBool(argv[3]));
}

ConsoleMethod(GuiTextListCtrl, sortNumerical, void, 3, 4, "(column[, ascending = true])")
{
   object->sortNumerical(U32(strToInt(argv[2])), argc < 4 || strToBool(argv[3]));
}

ConsoleMethod(GuiTextListCtrl, clear, void, 2, 2, "()")
{
   object->clear();
}

ConsoleMethod(GuiTextListCtrl, rowCount, S32, 2, 2, "()")
{
   return S32(object->rowCount());
}

ConsoleMethod(GuiTextListCtrl, getRowId, S32, 3, 3, "(row)")
{
   const GuiTextListCtrl::TextRow* row = object->getRow(strToInt(argv[2]));
   return row ? S32(row->id) : -1;
}

ConsoleMethod(GuiTextListCtrl, getRowTextById, const char*, 3, 3, "(id)")
{
   const GuiTextListCtrl::TextRow* row = object->getRow(object->findEntryById(U32(strToInt(argv[2]))));
   return row ? returnText(row->text) : "";
}

ConsoleMethod(GuiTextListCtrl, getRowNumById, S32, 3, 3, "(id)")
{
   return object->findEntryById(U32(strToInt(argv[2])));
}

ConsoleMethod(GuiTextListCtrl, getRowText, const char*, 3, 3, "(row)")
{
   const GuiTextListCtrl::TextRow* row = object->getRow(strToInt(argv[2]));
   return row ? returnText(row->text) : "";
}

ConsoleMethod(GuiTextListCtrl, removeRowById, void, 3, 3, "(id)")
{
   object->removeEntry(U32(strToInt(argv[2])));
}

ConsoleMethod(GuiTextListCtrl, removeRow, void, 3, 3, "(row)")
{
   object->removeEntryByIndex(strToInt(argv[2]));
}

ConsoleMethod(GuiTextListCtrl, scrollVisible, void, 3, 3, "(row)")
{
   object->scrollToCell(Point2I(0, strToInt(argv[2])));
}

ConsoleMethod(GuiTextListCtrl, findTextIndex, S32, 3, 3, "(text)")
{
   return object->findEntryByText(argv[2]);
}

ConsoleMethod(GuiTextListCtrl, setRowActive, void, 4, 4, "(id, active)")
{
   object->setEntryActive(U32(strToInt(argv[2])), strToBool(argv[3]));
}

ConsoleMethod(GuiTextListCtrl, isRowActive, bool, 3, 3, "(id)")
{
   return object->isEntryActive(U32(strToInt(argv[2])));
}
