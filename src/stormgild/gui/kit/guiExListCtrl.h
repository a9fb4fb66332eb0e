// GuiExListCtrl: the game's list of arbitrary controls. Each row is a
// GuiExListObject (or a subclass) holding whatever the screen puts into
// it; the list stacks its visible rows from the margin downwards, takes
// their total height and keeps at most one row selected, reporting each
// selection to a callback. A click (the release) on a row whose owner is a
// list selects it. The list owns its rows: removing or clearing deletes
// them. It normally lives in a game scroll container.
//
// GuiPveMissionList is the single-player missions' text list, a
// GuiTextListCtrl under a class name of its own.
#pragma once

#include "gui/controls/guiTextListCtrl.h"
#include "gui/core/guiControl.h"

#include <memory>
#include <vector>

namespace Thaumarchs
{
class GuiExListCtrl;

class GuiExListObject : public GuiControl
{
public:
   typedef GuiControl Parent;

   GuiExListObject() = default;
   explicit GuiExListObject(GuiExListCtrl* owner);
   DECLARE_CONOBJECT(GuiExListObject);

   // A faint grey over the row when selected and another under the cursor,
   // then the children.
   void onRender(Point2I offset, const RectI& updateRect) override;
   void onMouseUp(const GuiEventInfo& event) override;

   bool isSelected() const { return mSelected; }
   // The list the row belongs to (a click selects it there), or null.
   GuiExListCtrl* getOwner() const { return mOwner; }

private:
   friend class GuiExListCtrl;
   bool mSelected = false;
   SimObjectPtr<GuiExListCtrl> mOwner;
};

class GuiExListCtrl : public GuiControl
{
public:
   typedef GuiControl Parent;
   // Called after every selection with the target, the list and the row.
   using SelectCallback = void (*)(SimObject* target, GuiExListCtrl* list, GuiExListObject* row);

   // An empty list is 0 high.
   GuiExListCtrl() { mMinExtent.set(0, 0); }
   DECLARE_CONOBJECT(GuiExListCtrl);

   // Appends the row, adopts it as a child and lays the list out.
   virtual void addRow(GuiExListObject* row);
   // Puts the row before the live row at index (last past the end), adopts
   // it as a child and, with layOut, lays the list out.
   void insertRow(size_t index, GuiExListObject* row, bool layOut = true);
   // Places the visible rows from (margin x, margin y) down, each below the
   // last (hidden rows keep their place and take no room), and makes the
   // list as high as its rows with margin y above and below them. The
   // width stays.
   virtual void layout();

   // Selects exactly the given row (none when it is not in the list), then
   // calls the callback.
   void selectRow(GuiExListObject* row);
   // The first selected row, or null.
   GuiExListObject* getSelectedObject() const;
   // Deletes the row when it is in the list; lays out in any case unless
   // told not to (a caller removing many lays out once after).
   void removeRow(GuiExListObject* row, bool layOut = true);
   // Deletes those of the rows that are in the list, then lays out once.
   void removeRows(const std::vector<GuiExListObject*>& rows);
   // Deletes every row and lays out.
   void clear();
   void setSelectCallback(SelectCallback callback, SimObject* target);
   // The rows still alive, in order.
   std::vector<GuiExListObject*> getRows() const;
   // Counts every change of the rows (added, removed, deleted): a caller
   // that keeps facts about the rows knows when they no longer hold.
   U32 getRowsVersion() const { return mRowsVersion; }

   S32 mMarginX = 0;
   S32 mMarginY = 0;

protected:
   void onChildRemoved(GuiControl* child) override;

private:
   // Drops the entries of rows deleted since the last time.
   void pruneDeadRows();
   void deleteNewestFirst(std::vector<SimObjectPtr<GuiExListObject>>& rows);

   // Each row's safe pointer lives on the heap, so that inserting among
   // thousands of rows moves plain pointers rather than re-registering every
   // later row's safe pointer.
   std::vector<std::unique_ptr<SimObjectPtr<GuiExListObject>>> mRows;
   // Set when a child was deleted: mRows may hold null entries.
   bool mMayHoldDead = false;
   U32 mRowsVersion = 0;
   SelectCallback mSelectCallback = nullptr;
   SimObjectPtr<SimObject> mCallbackTarget;
};

class GuiPveMissionList : public GuiTextListCtrl
{
public:
   typedef GuiTextListCtrl Parent;
   DECLARE_CONOBJECT(GuiPveMissionList);
};
} // namespace Thaumarchs
