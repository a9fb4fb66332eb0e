#include "stormgild/gui/kit/guiExListCtrl.h"

#include "gfx/gfxDevice.h"
#include "stormgild/gui/kit/kitDraw.h"

#include <algorithm>
#include <unordered_set>

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiExListObject);
IMPLEMENT_CONOBJECT(GuiExListCtrl);
IMPLEMENT_CONOBJECT(GuiPveMissionList);

// --- rows ----------------------------------------------------------------------------------------

GuiExListObject::GuiExListObject(GuiExListCtrl* owner) : mOwner(owner) {}

void GuiExListObject::onRender(Point2I offset, const RectI& updateRect)
{
   const F32 x0 = F32(offset.x), y0 = F32(offset.y);
   const F32 x1 = x0 + F32(getExtent().x), y1 = y0 + F32(getExtent().y);
   GFXDevice::getActive()->setupFixedFunction2D();
   if (mSelected)
      drawBlendedQuad(x0, y0, x1, y1, ColorF(0.5f, 0.5f, 0.5f, 0.3f));
   if (cursorInControl())
      drawBlendedQuad(x0, y0, x1, y1, ColorF(0.5f, 0.5f, 0.5f, 0.1f));
   drawChildren(offset, updateRect);
}

void GuiExListObject::onMouseUp(const GuiEventInfo& event)
{
   Parent::onMouseUp(event);
   if (GuiExListCtrl* owner = mOwner)
      owner->selectRow(this);
}

// --- the list --------------------------------------------------------------------------------------

// Adding wakes the row and deleting one runs its onRemove: their scripts
// may delete the list.
void GuiExListCtrl::addRow(GuiExListObject* row)
{
   insertRow(mRows.size(), row);
}

void GuiExListCtrl::pruneDeadRows()
{
   std::erase_if(mRows, [](const auto& each) { return !*each; });
   mMayHoldDead = false;
}

void GuiExListCtrl::onChildRemoved(GuiControl* child)
{
   Parent::onChildRemoved(child);
   mMayHoldDead = true;
   ++mRowsVersion;
}

void GuiExListCtrl::insertRow(size_t index, GuiExListObject* row, bool layOut)
{
   if (!row)
      return;
   SimObjectPtr<GuiExListCtrl> self = this;
   if (mMayHoldDead)
      pruneDeadRows();
   mRows.insert(mRows.begin() + std::ptrdiff_t(std::min(index, mRows.size())),
                std::make_unique<SimObjectPtr<GuiExListObject>>(row));
   ++mRowsVersion;
   addObject(row);
   if (self && layOut)
      layout();
}

void GuiExListCtrl::layout()
{
   // A row moved to another parent and deleted there tells this list
   // nothing: every layout drops whatever died.
   pruneDeadRows();
   if (mRows.empty())
   {
      setExtent(Point2I(getExtent().x, 0));
      return;
   }
   S32 y = mMarginY;
   for (const auto& each : mRows)
   {
      GuiExListObject* row = *each;
      if (!row->isVisible())
         continue;
      if (row->getPosition() != Point2I(mMarginX, y))
         row->setPosition(Point2I(mMarginX, y));
      y += row->getExtent().y;
   }
   setExtent(Point2I(getExtent().x, y + mMarginY));
}

std::vector<GuiExListObject*> GuiExListCtrl::getRows() const
{
   std::vector<GuiExListObject*> rows;
   rows.reserve(mRows.size());
   for (const auto& each : mRows)
      if (GuiExListObject* row = *each)
         rows.push_back(row);
   return rows;
}

void GuiExListCtrl::selectRow(GuiExListObject* row)
{
   for (GuiExListObject* each : getRows())
      each->mSelected = each == row;
   if (mSelectCallback && mCallbackTarget)
      mSelectCallback(mCallbackTarget, this, row);
}

GuiExListObject* GuiExListCtrl::getSelectedObject() const
{
   for (const auto& each : mRows)
      if (GuiExListObject* row = *each; row && row->mSelected)
         return row;
   return nullptr;
}

void GuiExListCtrl::removeRow(GuiExListObject* row, bool layOut)
{
   const auto found = std::find_if(mRows.begin(), mRows.end(),
                                   [row](const auto& each) { return row && *each == row; });
   SimObjectPtr<GuiExListCtrl> self = this;
   if (found != mRows.end())
   {
      mRows.erase(found);
      ++mRowsVersion;
      row->deleteObject();
   }
   if (self && layOut)
      layout();
}

// Deleting a row runs its scripts, which may delete others or the list:
// the rows are held by safe pointers while they go.
void GuiExListCtrl::removeRows(const std::vector<GuiExListObject*>& rows)
{
   const std::unordered_set<GuiExListObject*> wanted(rows.begin(), rows.end());
   std::vector<SimObjectPtr<GuiExListObject>> gone;
   gone.reserve(wanted.size());
   std::erase_if(mRows, [&](const auto& each) {
      GuiExListObject* row = *each;
      if (!row || !wanted.count(row))
         return !row;
      gone.emplace_back(row);
      return true;
   });
   ++mRowsVersion;
   deleteNewestFirst(gone);
}

void GuiExListCtrl::clear()
{
   const auto rows = std::move(mRows);
   mRows.clear();
   ++mRowsVersion;
   std::vector<SimObjectPtr<GuiExListObject>> gone;
   gone.reserve(rows.size());
   for (const auto& each : rows)
      if (GuiExListObject* row = *each)
         gone.emplace_back(row);
   deleteNewestFirst(gone);
}

// Every row holds references to objects all rows share (the list, their
// looks), each filed at the front of that object's list of references when
// the row was made. Deleting the newest row first finds each reference near
// the front: deleting thousands of rows oldest first walks those long lists
// once per row. Then the list is laid out.
void GuiExListCtrl::deleteNewestFirst(std::vector<SimObjectPtr<GuiExListObject>>& rows)
{
   std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
      return (a ? a->getId() : 0) > (b ? b->getId() : 0);
   });
   SimObjectPtr<GuiExListCtrl> self = this;
   for (const auto& row : rows)
      if (row && self)
         row->deleteObject();
   if (self)
      layout();
}

void GuiExListCtrl::setSelectCallback(SelectCallback callback, SimObject* target)
{
   mSelectCallback = callback;
   mCallbackTarget = target;
}
} // namespace Thaumarchs
