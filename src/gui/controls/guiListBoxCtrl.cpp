// GuiListBoxCtrl: items, selection, sizing, drawing, the mouse and the
// script interface.
#include "gui/controls/guiListBoxCtrl.h"

#include "console/consoleTypes.h"
#include "gfx/gfxDevice.h"
#include "gui/controls/guiScrollCtrl.h"
#include "platform/event.h"
#include "platform/platformString.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

IMPLEMENT_CONOBJECT(GuiListBoxCtrl);

namespace
{
// The swatch in front of a coloured item: a square of SwatchSize inside a
// black frame, centred SwatchCentre pixels right of the text offset and
// SwatchTop below the row's top; the text moves right by SwatchIndent.
constexpr S32 SwatchCentre = 3;
constexpr S32 SwatchTop = 8;
constexpr S32 SwatchHalf = 2;
constexpr S32 SwatchIndent = 6;
// Room added to the widest text; the text's inset in its row.
constexpr S32 WidthPadding = 6;
constexpr S32 TextInset = 2;

const char* indexText(S32 index)
{
   // Sixteen bytes hold any 32-bit number: the longest, -2147483648, takes 11 characters and the
   // terminating 0.
   char* out = Con::getReturnBuffer(16);
   std::snprintf(out, 16, "%d", index);
   return out;
}
} // namespace

GuiListBoxCtrl::GuiListBoxCtrl() = default;

GuiListBoxCtrl::~GuiListBoxCtrl() = default;

void GuiListBoxCtrl::registerFields()
{
   Parent::registerFields();
   addField("AllowMultipleSelections", TypeBool, Offset(mMultipleSelections, GuiListBoxCtrl));
   addField("FitParentWidth", TypeBool, Offset(mFitParentWidth, GuiListBoxCtrl));
}

// --- items ---------------------------------------------------------------------------------------

const GuiListBoxCtrl::ListBoxItem* GuiListBoxCtrl::getItem(S32 index) const
{
   // Quiet on a bad row, null instead of the warning that checkIndex gives.
   return index >= 0 && index < getItemCount() ? mItems[size_t(index)].get() : nullptr;
}

// Compares addresses without reading through the pointer, so it can tell whether an item a script
// may have deleted is still in the list. Null gives -1.
S32 GuiListBoxCtrl::indexOf(const ListBoxItem* item) const
{
   for (size_t i = 0; i < mItems.size(); ++i)
      if (mItems[i].get() == item)
         return S32(i);
   return -1;
}

bool GuiListBoxCtrl::checkIndex(S32 index, const char* message) const
{
   if (index >= 0 && index < getItemCount())
      return true;
   Con::warnf("%s", message);
   return false;
}

S32 GuiListBoxCtrl::insertItem(S32 index, const char* text, S32 itemData)
{
   if (!text)
   {
      Con::warnf("GuiListBoxCtrl::insertItem - cannot add NULL string");
      return -1;
   }
   // A negative row names no place in the list.
   if (index < 0)
   {
      Con::warnf("GuiListBoxCtrl::insertItem - index out of range!");
      return -1;
   }
   // A row past the end means append: 10 in a list of 3 becomes row 3, and that real row is
   // returned.
   index = std::min(index, getItemCount());
   auto item = std::make_unique<ListBoxItem>();
   // The item keeps the interned string, so the caller's text may go away.
   item->itemText = StringTable::insert(text, true);
   item->itemData = itemData;
   mItems.insert(mItems.begin() + index, std::move(item));
   // Comes after the insertion, since both the height and the widest text must count the new row.
   updateSize();
   return index;
}

S32 GuiListBoxCtrl::insertItem(S32 index, const char* text, const ColorF& color, S32 itemData)
{
   // This one value stands for "no colour" and is refused before anything is inserted.
   if (color == ColorF(-1.0f, -1.0f, -1.0f, 1.0f))
   {
      Con::warnf("GuiListBoxCtrl::insertItem - cannot add NULL color");
      return -1;
   }
   // The colour is set through the returned row, not index, which may have been past the end; -1
   // means nothing was inserted.
   const S32 at = insertItem(index, text, itemData);
   if (at >= 0)
   {
      mItems[size_t(at)]->color = color;
      mItems[size_t(at)]->hasColor = true;
   }
   return at;
}

S32 GuiListBoxCtrl::addItem(const char* text, S32 itemData)
{
   return insertItem(getItemCount(), text, itemData);
}

S32 GuiListBoxCtrl::addItem(const char* text, const ColorF& color, S32 itemData)
{
   return insertItem(getItemCount(), text, color, itemData);
}

void GuiListBoxCtrl::deleteItem(S32 index)
{
   if (!checkIndex(index, "GuiListBoxCtrl::deleteItem - index out of range!"))
      return;
   ListBoxItem* item = mItems[size_t(index)].get();
   if (!item)
   {
      Con::warnf("GuiListBoxCtrl::deleteItem - Bad Item Data!");
      return;
   }
   // mSelectedItems and mLastClickItem hold plain pointers to items that mItems owns. Both must
   // let go before the erase below destroys the item. No onUnSelect is raised.
   for (U32 i = 0; i < mSelectedItems.size(); ++i)
      if (mSelectedItems[i] == item)
      {
         mSelectedItems.erase_fast(i);
         break;
      }
   if (mLastClickItem == item)
      mLastClickItem = nullptr;
   mItems.erase(mItems.begin() + index);
}

void GuiListBoxCtrl::clearItems()
{
   // Goes through deleteItem so that the selection and the last clicked item are released along
   // with each row.
   while (!mItems.empty())
      deleteItem(0);
   mSelectedItems.clear();
}

const char* GuiListBoxCtrl::getItemText(S32 index) const
{
   if (!checkIndex(index, "GuiListBoxCtrl::getItemText - index out of range!"))
      return "";
   return mItems[size_t(index)]->itemText;
}

void GuiListBoxCtrl::setItemText(S32 index, const char* text)
{
   if (!text)
   {
      Con::warnf("GuiListBoxCtrl::setItemText - Invalid Text Specified!");
      return;
   }
   if (checkIndex(index, "GuiListBoxCtrl::getItemText - index out of range!"))
      mItems[size_t(index)]->itemText = StringTable::insert(text, true);
}

S32 GuiListBoxCtrl::findItemText(const char* text, bool caseSensitive) const
{
   if (!text || !*text)
   {
      Con::warnf("GuiListBoxCtrl::findItemText - No Text Specified!");
      return -1;
   }
   // The whole text must match, not a part of it; of several equal rows the topmost is returned.
   for (size_t i = 0; i < mItems.size(); ++i)
   {
      const char* itemText = mItems[i]->itemText;
      if (caseSensitive ? std::strcmp(itemText, text) == 0 : strcasecmp(itemText, text) == 0)
         return S32(i);
   }
   return -1;
}

void GuiListBoxCtrl::setItemColor(S32 index, const ColorF& color)
{
   if (!checkIndex(index, "GuiListBoxCtrl::setItemColor - invalid index"))
      return;
   mItems[size_t(index)]->color = color;
   mItems[size_t(index)]->hasColor = true;
}

void GuiListBoxCtrl::clearItemColor(S32 index)
{
   // Only the flag is dropped: the colour stays in the item but is no longer drawn.
   if (checkIndex(index, "GuiListBoxCtrl::setItemColor - invalid index"))
      mItems[size_t(index)]->hasColor = false;
}

// --- selection -----------------------------------------------------------------------------------

void GuiListBoxCtrl::clearSelection()
{
   // An item's isSelected flag and its place in mSelectedItems must change together, since row
   // queries read the flag and addSelection reads the list. No script is told about the items
   // dropped here.
   for (ListBoxItem* item : mSelectedItems)
      item->isSelected = false;
   mSelectedItems.clear();
}

void GuiListBoxCtrl::addSelection(ListBoxItem* item, S32 index)
{
   // An item already selected returns early in both modes, so onSelect is not raised twice for it.
   // In single mode another selected item is dropped first, without an onUnSelect.
   if (mMultipleSelections)
   {
      for (ListBoxItem* selected : mSelectedItems)
         if (selected == item)
            return;
   }
   else if (!mSelectedItems.empty())
   {
      if (mSelectedItems[0] == item)
         return;
      clearSelection();
   }
   // Flag and list are updated before the script runs, so it sees the new selection. The call is
   // the last step because the script may delete the item or the list; callers must check before
   // using either again.
   item->isSelected = true;
   mSelectedItems.push_front(item);
   Con::executefObject(this, 3, "onSelect", indexText(index), item->itemText);
}

void GuiListBoxCtrl::addSelection(S32 index)
{
   if (checkIndex(index, "GuiListBoxCtrl::addSelection- index out of range!"))
      addSelection(mItems[size_t(index)].get(), index);
}

void GuiListBoxCtrl::removeSelection(ListBoxItem* item, S32 index)
{
   for (U32 i = 0; i < mSelectedItems.size(); ++i)
      if (mSelectedItems[i] == item)
      {
         // Removed before the callback, so the script sees the item as unselected. The return
         // right after it matters: the script may have changed the list this loop walks.
         mSelectedItems.erase(i);
         item->isSelected = false;
         Con::executefObject(this, 3, "onUnSelect", indexText(index), item->itemText);
         return;
      }
}

void GuiListBoxCtrl::removeSelection(S32 index)
{
   if (checkIndex(index, "GuiListBoxCtrl::removeSelection - index out of range!"))
      removeSelection(mItems[size_t(index)].get(), index);
}

void GuiListBoxCtrl::setCurSel(S32 index)
{
   // -1 clears; any other row outside the list, below -1 included, is refused.
   if (index >= getItemCount() || index < -1)
   {
      Con::warnf("GuiListBoxCtrl::setCurSel - index out of range!");
      return;
   }
   // With multiple selection on, a row is added to the selection rather than replacing it; call
   // with -1 first to select one row alone.
   if (index == -1)
      clearSelection();
   else
      addSelection(mItems[size_t(index)].get(), index);
}

void GuiListBoxCtrl::setCurSelRange(S32 start, S32 stop)
{
   if (mItems.empty())
      return;
   const S32 last = getItemCount() - 1;
   // In a list of 5, the range 7 to 2 is clamped to 4 and 2 and then swapped to 2 to 4.
   start = std::clamp(start, 0, last);
   stop = std::clamp(stop, 0, last);
   if (start > stop)
      std::swap(start, stop);
   SimObjectPtr<GuiListBoxCtrl> self = this;
   // Each selection runs a script, which may delete items or the list.
   for (S32 i = start; i <= stop && self && i < getItemCount(); ++i)
      addSelection(mItems[size_t(i)].get(), i);
}

S32 GuiListBoxCtrl::getSelectedItem() const
{
   if (mSelectedItems.empty())
      return -1;
   // Searches by row, so with several items selected the topmost is returned, not the latest one
   // chosen.
   for (size_t i = 0; i < mItems.size(); ++i)
      if (mItems[i]->isSelected)
         return S32(i);
   return -1;
}

std::vector<S32> GuiListBoxCtrl::getSelectedItems() const
{
   std::vector<S32> rows;
   // Walks the rows instead of mSelectedItems, which puts the newest first, so the result is in
   // ascending order.
   for (size_t i = 0; i < mItems.size(); ++i)
      if (mItems[i]->isSelected)
         rows.push_back(S32(i));
   return rows;
}

// --- sizing ------------------------------------------------------------------------------------

S32 GuiListBoxCtrl::getRowHeight() const
{
   // Two pixels are added to the font's height; without a font the last known row height serves.
   GFont* font = mProfile ? mProfile->mFont.getObject() : nullptr;
   return font ? S32(font->getHeight()) + 2 : mItemSize.y;
}

void GuiListBoxCtrl::updateSize()
{
   if (!mProfile)
      return;
   GFont* font = mProfile->mFont.getObject();
   auto* scroll = dynamic_cast<GuiScrollCtrl*>(getParent());
   // Fitting applies just inside a scroll container; any other parent falls through to the widest
   // text. A widest text of 80 pixels gives 80 + 6 = 86, and an empty list 1 + 6 = 7.
   if (mFitParentWidth && scroll)
      mItemSize.x = scroll->getContentExt().x;
   else
   {
      S32 widest = 1;
      for (const auto& item : mItems)
         if (font)
            widest = std::max(widest, S32(font->getStrWidth(reinterpret_cast<const UTF8*>(item->itemText))));
      mItemSize.x = widest + WidthPadding;
   }
   // Must be set before the resize, which multiplies it: ten rows with a 16-pixel font are 10 * 18
   // = 180 high.
   mItemSize.y = getRowHeight();
   resize(getPosition(), Point2I(mItemSize.x, getItemCount() * mItemSize.y));
}

void GuiListBoxCtrl::onParentResized(const Point2I& oldParentExtent, const Point2I& newParentExtent)
{
   Parent::onParentResized(oldParentExtent, newParentExtent);
   // The scroll container's content width may have changed, and with it the row width when
   // FitParentWidth is set.
   updateSize();
}

bool GuiListBoxCtrl::onWake()
{
   SimObjectPtr<GuiListBoxCtrl> self = this;
   if (!Parent::onWake())
      return false;
   // The parent's onWake may run a script that deletes the list; if it survived, the rows are
   // measured with the profile's font.
   if (self)
      updateSize();
   return true;
}

// --- drawing -------------------------------------------------------------------------------------

void GuiListBoxCtrl::onRender(Point2I offset, const RectI& updateRect)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!mProfile || !device)
      return;
   const S32 rowHeight = getRowHeight();
   for (S32 i = 0; i < getItemCount(); ++i)
   {
      // Draws just the rows that touch the update area. With rows of 18, offset.y 50 and an area
      // from 100 to 200, row 1 ends at 86 and is skipped, rows 2 to 8 are drawn, and row 9 starts
      // at 212 and ends the loop.
      const S32 top = offset.y + i * rowHeight;
      if (top >= updateRect.point.y + updateRect.extent.y)
         break;
      if (top + rowHeight <= updateRect.point.y)
         continue;
      const ListBoxItem* item = mItems[size_t(i)].get();
      S32 indent = 0;
      if (item->hasColor)
      {
         // With a text offset of 4 the centre is at x = 7, the square spans 5 to 9 and the frame 4
         // to 10; the item's rectangle then starts at 10, clear of the swatch.
         const Point2I centre(offset.x + mProfile->mTextOffset.x + SwatchCentre, top + SwatchTop);
         const Point2I half(SwatchHalf, SwatchHalf), frame(SwatchHalf + 1, SwatchHalf + 1);
         device->drawRectFill(centre - half, centre + half, ColorI(item->color));
         device->drawRectOutline(centre - frame, centre + frame, ColorI(0, 0, 0, 255));
         indent = SwatchIndent;
      }
      onRenderItem(RectI(offset.x + mProfile->mTextOffset.x + indent, top, mItemSize.x, rowHeight), item);
   }
   // Leaves the device clipped to the update area, whatever drawing the items did to the clip.
   device->setClipRect(updateRect);
}

void GuiListBoxCtrl::onRenderItem(const RectI& itemRect, const ListBoxItem* item)
{
   GFXDevice* device = GFXDevice::getActive();
   // The selection bar is filled first, or it would cover the text.
   if (item->isSelected)
      device->fillRectI(itemRect, mProfile->mFillColor);
   device->mBitmapModulation = GFXVertexColor(mProfile->mFontColor);
   drawAlignedText(itemRect.point + Point2I(TextInset, 0), itemRect.extent, item->itemText);
}

// --- mouse ---------------------------------------------------------------------------------------

void GuiListBoxCtrl::onMouseDown(const GuiEventInfo& event)
{
   const Point2I local = globalToLocalCoord(event.mousePoint);
   const S32 rowHeight = getRowHeight();
   // Rejects points above the list, which the division would round to row 0, and a zero row
   // height, which it cannot take.
   if (local.y < 0 || rowHeight <= 0)
      return;
   // With rows of 18 a click at y = 40 falls in row 2. A click below the last row leaves the
   // selection as it is.
   const S32 row = local.y / rowHeight;
   if (row >= getItemCount() || !mItems[size_t(row)])
      return;
   ListBoxItem* item = mItems[size_t(row)].get();
   if (mMultipleSelections)
      selectByMouse(item, row, event);
   else
      selectSingleByMouse(item, row, event);
}

void GuiListBoxCtrl::selectSingleByMouse(ListBoxItem* item, S32 row, const GuiEventInfo& event)
{
   SimObjectPtr<GuiListBoxCtrl> self = this;
   // Read before setCurSel, after which the clicked row would normally be the selected one and the
   // tests below could not tell a first click from a second.
   const S32 previous = getSelectedItem();
   if (previous != -1 && previous != row)
      clearSelection();
   setCurSel(row);
   if (!self)
      return;
   // Counts as a double click only on a row that was selected already: the first click selects it,
   // the second finds row equal to previous.
   if (row == previous && event.mouseClickCount == 2)
   {
      callScript("onDoubleClick");
      if (!self)
         return;
   }
   // A script may have deleted the item. Keeping null instead avoids a pointer to a destroyed
   // item; the pointer is compared, not followed.
   mLastClickItem = indexOf(item) >= 0 ? item : nullptr;
   // Runs for any click count above 1, after onDoubleClick. $ThisControl is set first so the
   // command can find this list, and nothing follows the evaluation because it may delete the
   // list.
   if (row == previous && event.mouseClickCount > 1 && isSet(mAltConsoleCommand))
   {
      Con::setIntVariable("$ThisControl", S32(getId()));
      Con::evaluate(mAltConsoleCommand, false);
   }
}

void GuiListBoxCtrl::selectByMouse(ListBoxItem* item, S32 row, const GuiEventInfo& event)
{
   SimObjectPtr<GuiListBoxCtrl> self = this;
   // Ctrl toggles one row and is tested first, so it wins when Shift is held as well.
   if (event.modifier & SI_CTRL)
   {
      if (item->isSelected)
      {
         removeSelection(item, row);
         // Leaves mLastClickItem alone, so unselecting a row does not move the start of the next
         // Shift range; nor is anything touched after the script.
         return;
      }
      addSelection(item, row);
   }
   else if (event.modifier & SI_SHIFT)
   {
      // The range runs from the last clicked item, wherever it now stands, to this row, and is
      // added to what is selected: a click on row 2, then Shift on row 5, selects 2 to 5. If no
      // clicked item is remembered, just this row is added.
      const S32 from = indexOf(mLastClickItem);
      if (from >= 0)
         setCurSelRange(from, row);
      else
         addSelection(item, row);
   }
   else
   {
      const S32 first = getSelectedItem();
      if (first >= 0 && mItems[size_t(first)].get() != item)
         clearSelection();
      addSelection(item, row);
   }
   // The scripts above may have deleted the list or the item.
   if (!self || indexOf(item) < 0)
      return;
   // mLastClickItem still holds the item of the previous click here, so both clicks of the pair
   // must have hit the same item.
   if (item == mLastClickItem && event.mouseClickCount == 2)
   {
      callScript("onDoubleClick");
      if (!self || indexOf(item) < 0)
         return;
   }
   // Set last, for the double-click test above and as the start of the next Shift range.
   mLastClickItem = item;
}

// --- script methods ------------------------------------------------------------------------------

namespace
{
// A colour given as three words (blanks, tabs or line feeds apart), alpha 1.
bool readColor(const char* text, ColorF& color)
{
   F32 channel[3];
   S32 words = 0;
   const char* at = text;
   while (*at)
   {
      at += std::strspn(at, " \t\n");
      // Trailing separators end the text here without counting as another word.
      if (!*at)
         break;
      const size_t length = std::strcspn(at, " \t\n");
      // Words past the third are counted but not stored, which keeps the array in bounds and lets
      // "1 0 0 1" be refused with a count of 4. The word is copied because it has no terminator of
      // its own.
      if (words < 3)
         channel[words] = strToFloat(std::string(at, length).c_str());
      ++words;
      at += length;
   }
   if (words != 3)
   {
      Con::warnf("GuiListBoxCtrl::addItem() - Invalid number of parameters for the color!");
      return false;
   }
   color.set(channel[0], channel[1], channel[2], 1.0f);
   return true;
}
} // namespace

ConsoleMethod(GuiListBoxCtrl, setMultipleSelection, void, 3, 3, "(allow)")
{
   object->setMultipleSelection(strToBool(argv[2]));
}

ConsoleMethod(GuiListBoxCtrl, clearItems, void, 2, 2, "()")
{
   object->clearItems();
}

ConsoleMethod(GuiListBoxCtrl, clearSelection, void, 2, 2, "()")
{
   object->clearSelection();
}

ConsoleMethod(GuiListBoxCtrl, setSelected, void, 3, 4, "(index[, select = true])")
{
   // Leaving out the second argument means select.
   if (argc < 4 || strToBool(argv[3]))
      object->addSelection(strToInt(argv[2]));
   else
      object->removeSelection(strToInt(argv[2]));
}

ConsoleMethod(GuiListBoxCtrl, getItemCount, S32, 2, 2, "()")
{
   return object->getItemCount();
}

ConsoleMethod(GuiListBoxCtrl, getSelCount, S32, 2, 2, "()")
{
   return object->getSelCount();
}

ConsoleMethod(GuiListBoxCtrl, getSelectedItem, S32, 2, 2, "()")
{
   return object->getSelectedItem();
}

ConsoleMethod(GuiListBoxCtrl, getSelectedItems, const char*, 2, 2, "()")
{
   const std::vector<S32> rows = object->getSelectedItems();
   // No selection gives "-1", row 3 alone gives "3", and rows 1 and 4 give "1 4 " with a trailing
   // blank.
   if (rows.empty())
      return "-1";
   if (rows.size() == 1)
      return indexText(rows[0]);
   std::string text;
   for (S32 row : rows)
      text += std::to_string(row) + " ";
   // Copied with its terminating 0, as the local string ends with this function.
   char* out = Con::getReturnBuffer(U32(text.size() + 1));
   std::memcpy(out, text.c_str(), text.size() + 1);
   return out;
}

ConsoleMethod(GuiListBoxCtrl, findItemText, S32, 3, 4, "(text[, caseSensitive = false])")
{
   return object->findItemText(argv[2], argc > 3 && strToBool(argv[3]));
}

ConsoleMethod(GuiListBoxCtrl, setCurSel, void, 3, 3, "(index)")
{
   object->setCurSel(strToInt(argv[2]));
}

ConsoleMethod(GuiListBoxCtrl, setCurSelRange, void, 3, 4, "(start[, stop = 999999])")
{
   // The default stop is clamped to the last row, so leaving it out selects from start to the end
   // in any list of up to a million rows.
   object->setCurSelRange(strToInt(argv[2]), argc > 3 ? strToInt(argv[3]) : 999999);
}

ConsoleMethod(GuiListBoxCtrl, addItem, void, 3, 4, "(text[, color])")
{
   if (argc < 4)
   {
      object->addItem(argv[2]);
      return;
   }
   ColorF color;
   // A colour that cannot be read adds no item at all, not an uncoloured one.
   if (readColor(argv[3], color))
      object->addItem(argv[2], color);
}

ConsoleMethod(GuiListBoxCtrl, insertItem, void, 4, 4, "(text, index)")
{
   // Scripts give the text first, the method takes the row first.
   object->insertItem(strToInt(argv[3]), argv[2], 0);
}

ConsoleMethod(GuiListBoxCtrl, deleteItem, void, 3, 3, "(index)")
{
   object->deleteItem(strToInt(argv[2]));
}

ConsoleMethod(GuiListBoxCtrl, getItemText, const char*, 3, 3, "(index)")
{
   // A row outside the list gives an empty string and a warning.
   return object->getItemText(strToInt(argv[2]));
}

ConsoleMethod(GuiListBoxCtrl, setItemText, void, 4, 4, "(index, text)")
{
   object->setItemText(strToInt(argv[2]), argv[3]);
}

ConsoleMethod(GuiListBoxCtrl, setItemColor, void, 4, 4, "(index, color)")
{
   ColorF color;
   // The colour is read first; if it is refused, the row is neither checked nor changed.
   if (readColor(argv[3], color))
      object->setItemColor(strToInt(argv[2]), color);
}

ConsoleMethod(GuiListBoxCtrl, clearItemColor, void, 3, 3, "(index)")
{
   object->clearItemColor(strToInt(argv[2]));
}
