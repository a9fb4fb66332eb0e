// GuiListBoxCtrl: a vertical list of text items of one height, with single
// or multiple selection and an optional colour swatch in front of an item.
// It sizes itself to its items (one row each) and, with "FitParentWidth",
// takes the width of the scroll control around it.
//
// Scripts it runs: "onSelect" (index, text) and "onUnSelect" (index, text)
// from the selection operations, "onDoubleClick" () from a second click, and
// the alternate command. Any of them may delete items or the list itself:
// the list is held by a safe pointer across each call and an item is looked
// up again by address before it is used after one. The last clicked item is
// forgotten when it is deleted, so a later Shift-click starts afresh.
//
// The items are owned by the list. Main thread only.
#pragma once

#include "core/color.h"
#include "core/stringTable.h"
#include "core/vector.h"
#include "gui/core/guiControl.h"

#include <memory>
#include <vector>

class GuiListBoxCtrl : public GuiControl
{
public:
   typedef GuiControl Parent;

   struct ListBoxItem
   {
      StringTableEntry itemText = nullptr;
      bool isSelected = false;
      S32 itemData = 0;
      ColorF color;
      bool hasColor = false;
   };

   GuiListBoxCtrl();
   ~GuiListBoxCtrl() override;
   DECLARE_CONOBJECT(GuiListBoxCtrl);
   static void registerFields();

   void onParentResized(const Point2I& oldParentExtent, const Point2I& newParentExtent) override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   bool onWake() override;
   void onMouseDown(const GuiEventInfo& event) override;
   virtual void onRenderItem(const RectI& itemRect, const ListBoxItem* item);

   // --- items (indices are rows; bad ones warn and change nothing) ---
   // The index (limited to the item count) or -1.
   S32 insertItem(S32 index, const char* text, S32 itemData = 0);
   S32 insertItem(S32 index, const char* text, const ColorF& color, S32 itemData = 0);
   S32 addItem(const char* text, S32 itemData = 0);
   S32 addItem(const char* text, const ColorF& color, S32 itemData = 0);
   void deleteItem(S32 index);
   void clearItems();
   const char* getItemText(S32 index) const;
   void setItemText(S32 index, const char* text);
   S32 findItemText(const char* text, bool caseSensitive) const;
   void setItemColor(S32 index, const ColorF& color);
   void clearItemColor(S32 index);
   S32 getItemCount() const { return S32(mItems.size()); }
   const ListBoxItem* getItem(S32 index) const;

   // --- selection ---
   void clearSelection();
   void addSelection(S32 index);
   void removeSelection(S32 index);
   void setCurSel(S32 index);
   void setCurSelRange(S32 start, S32 stop);
   // The lowest selected index, or -1.
   S32 getSelectedItem() const;
   // The selected indices in display order.
   std::vector<S32> getSelectedItems() const;
   S32 getSelCount() const { return S32(mSelectedItems.size()); }
   void setMultipleSelection(bool allow) { mMultipleSelections = allow; }

   void updateSize();
   S32 getRowHeight() const;

protected:
   void addSelection(ListBoxItem* item, S32 index);
   void removeSelection(ListBoxItem* item, S32 index);
   // The row of an item, -1 when it is no longer in the list.
   S32 indexOf(const ListBoxItem* item) const;
   bool checkIndex(S32 index, const char* message) const;
   void selectByMouse(ListBoxItem* item, S32 row, const GuiEventInfo& event);
   void selectSingleByMouse(ListBoxItem* item, S32 row, const GuiEventInfo& event);

   std::vector<std::unique_ptr<ListBoxItem>> mItems;
   Vector<ListBoxItem*> mSelectedItems; // most recently selected first
   bool mMultipleSelections = true;
   Point2I mItemSize{10, 20};
   bool mFitParentWidth = true;
   ListBoxItem* mLastClickItem = nullptr; // cleared when its item is deleted
};
