// GuiTreeViewCtrl: the mouse (selecting, expanding, dragging and dropping
// items) and the keyboard (moving the selection, rearranging the items).
#include "gui/controls/guiTreeViewCtrl.h"

#include "console/console.h"
#include "console/simObjects/simSet.h"
#include "platform/event.h"
#include "platform/platformInput.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

// A row outside the current list is ignored, so callers may pass -1 (no row) or an index left over
// from before a rebuild that shortened the list.
void GuiTreeViewCtrl::clearHoverBits(S32 row)
{
   if (row >= 0 && row < S32(mVisibleRows.size()))
      mVisibleRows[U32(row)]->state &= ~U32(MouseOverExpander | MouseOverText);
}

// True means that an item was under the point, even when neither its image nor its text was hit.
// Bits are only added here; the caller clears those of the previous row first.
bool GuiTreeViewCtrl::setHoverBits(const Point2I& globalPoint)
{
   Item* hit = nullptr;
   U32 flags = 0;
   if (!hitTest(globalPoint, hit, flags) || !hit)
      return false;
   if (flags & OnImage)
      hit->state |= MouseOverExpander;
   if (flags & OnText)
      hit->state |= MouseOverText;
   return true;
}

// --- pressing ------------------------------------------------------------------------------------

void GuiTreeViewCtrl::onMouseDown(const GuiEventInfo& event)
{
   if (!mActive || !mAwake || !mVisible)
   {
      Parent::onMouseDown(event);
      return;
   }
   // Taking the focus, the callbacks and the console command can all end in the deletion of this
   // control. The pointer turns null then, so it is tested after such calls before a member is
   // used.
   SimObjectPtr<GuiTreeViewCtrl> self = this;
   if (mProfile && mProfile->mCanKeyFocus)
   {
      setFirstResponder();
      if (!self)
         return;
   }
   mLastDropRow = 0;
   mDragMidPoint = NomDragMidPoint;
   Item* hit = nullptr;
   U32 flags = 0;
   if (!hitTest(event.mousePoint, hit, flags) || !hit)
      return;
   // The ids are copied now because the calls below can destroy the item, and its record may come
   // back as another one. Later steps find it again through getItem(id).
   const S32 id = hit->id;
   const S32 objectId = hit->inspected() ? S32(hit->inspected()->getId()) : -1;
   if (event.modifier & SI_CTRL)
   {
      // Read before the toggle, since the callback below has to name the change made. addSelection
      // and removeSelection already raise the same callback with the item id; this second one
      // carries the object id. For item 7 showing object 1200, script hears 7 and then 1200.
      const bool selected = isItemInSelection(hit);
      if (selected)
         removeSelection(id);
      else
         addSelection(id);
      if (self && objectId >= 0)
         raiseWithId(selected ? "onRemoveSelection" : "onAddSelection", objectId);
   }
   else if ((event.modifier & SI_SHIFT) && !mSelectedItems.empty())
      selectRangeTo(hit);
   else if (event.modifier & SI_ALT)
   {
      if (SimObject* object = hit->inspected())
      {
         mInstantGroupItem = id;
         setInstantGroup(object);
      }
   }
   else if (!(flags & OnImage) && !isItemInSelection(hit))
   {
      // Reached only for an item that is not selected yet. Pressing on a selected one keeps the
      // whole selection, so that several items can be dragged together.
      clearSelection();
      if (self)
         setItemSelected(id, true);
   }
   if (!self)
      return;
   if ((flags & OnText) && event.mouseClickCount > 1 && mAltConsoleCommand && *mAltConsoleCommand)
   {
      runCommand(mAltConsoleCommand);
      if (!self)
         return;
   }
   Item* item = getItem(id);
   // A leaf has nothing to open. Without full-row selection only a press on the image toggles the
   // item; with it, a press anywhere on the row does.
   if (!item || !item->isParent() || !(mFullRowSelect || (flags & OnImage)))
      return;
   item->setExpanded(!item->isExpanded());
   if (!item->isInspector() && (item->state & VirtualParent))
      onVirtualItemExpand(item);
   buildVisibleTree(false);
   if (self && (item = getItem(id)))
      scrollVisible(item);
}

// Adds the rows between the first selected item's row and the clicked one
// (that row left out), top down.
void GuiTreeViewCtrl::selectRangeTo(Item* hit)
{
   // flagSelected puts new entries in front, so entry 0 is the item selected last, and the range
   // is measured from there.
   Item* first = mSelectedItems[0];
   const S32 k = std::max(0, rowOf(first));
   const S32 clicked = rowOf(hit);
   // rowOf is negative for an item without a row, for instance one inside a closed branch, and the
   // clamp above turns that into 0. Comparing row k with the item catches this case, and no range
   // is added.
   if (k >= S32(mVisibleRows.size()) || mVisibleRows[U32(k)] != first || clicked < 0)
      return;
   Vector<S32> ids;
   // The starting row is left out because it is already selected. With k = 2 and clicked = 5 the
   // range is 3 to 5; with k = 5 and clicked = 2 it is 2 to 4; with both 5 it is 6 to 5, and the
   // loop does not run.
   const S32 from = clicked < k ? clicked : k + 1, to = clicked < k ? k - 1 : clicked;
   // The ids are gathered before anything is added, because addSelection scrolls, which rebuilds
   // mVisibleRows, and also runs script.
   for (S32 row = from; row <= to; ++row)
      if (!isItemInSelection(mVisibleRows[U32(row)]))
         ids.push_back(mVisibleRows[U32(row)]->id);
   SimObjectPtr<GuiTreeViewCtrl> self = this;
   for (S32 rowId : ids)
   {
      addSelection(rowId);
      Item* added = self ? getItem(rowId) : nullptr;
      if (added && added->inspected())
         raiseWithId("onAddSelection", S32(added->inspected()->getId()));
      if (!self)
         return;
   }
}

void GuiTreeViewCtrl::onRightMouseDown(const GuiEventInfo& event)
{
   // A right press leaves the selection alone and only informs script.
   if (!mActive)
      return;
   Item* hit = nullptr;
   U32 flags = 0;
   if (!hitTest(event.mousePoint, hit, flags) || !hit)
      return;
   // The longest 32-bit number, with its sign and the terminator, takes 12 characters, and two of
   // them with a space take 24, so nothing is cut off.
   char id[16], point[32], object[16];
   std::snprintf(id, sizeof(id), "%d", hit->id);
   std::snprintf(point, sizeof(point), "%d %d", event.mousePoint.x, event.mousePoint.y);
   if (SimObject* inspected = hit->inspected())
   {
      std::snprintf(object, sizeof(object), "%u", inspected->getId());
      // The count includes the callback name: 4 stands for the name and three arguments. Script
      // can tell an inspector item from a plain one by the third argument.
      Con::executefObject(this, 4, "onRightMouseDown", id, point, object);
   }
   else
      Con::executefObject(this, 3, "onRightMouseDown", id, point);
}

void GuiTreeViewCtrl::onMiddleMouseDown(const GuiEventInfo&) {}

// --- hovering ------------------------------------------------------------------------------------

void GuiTreeViewCtrl::onMouseMove(const GuiEventInfo& event)
{
   // Must come before the parent call, which brings mMouseOverCell up to date; afterwards the row
   // that still carries the bits would no longer be known.
   clearHoverBits(mMouseOverCell.y);
   Parent::onMouseMove(event);
   if (mMouseOverCell.y < 0)
      return;
   setHoverBits(event.mousePoint);
   invalidateCell(mMouseOverCell);
}

void GuiTreeViewCtrl::onMouseEnter(const GuiEventInfo& event)
{
   Parent::onMouseEnter(event);
   onMouseMove(event);
}

void GuiTreeViewCtrl::onMouseLeave(const GuiEventInfo&)
{
   // The bits are cleared and the cell redrawn while mMouseOverCell still names the old row. Only
   // then is it set to -1, which makes the next clearHoverBits do nothing.
   clearHoverBits(mMouseOverCell.y);
   invalidateCell(mMouseOverCell);
   mMouseOverCell.set(-1, -1);
   GuiArrayCtrl::onCellHovered(mMouseOverCell);
}

// --- dragging and dropping -----------------------------------------------------------------------

void GuiTreeViewCtrl::onMouseDragged(const GuiEventInfo& event)
{
   if (!mSupportMouseDragging || !mActive || !mAwake || !mVisible || mSelectedItems.empty())
      return;
   Parent::onMouseMove(event);
   // Capturing keeps the drag and its release coming here when the mouse leaves the control.
   // onMouseUp lets go again.
   captureMouse();
   mCurrentDragCell = mMouseOverCell.y;
   const S32 localY = globalToLocalCoord(event.mousePoint).y;
   // Distance from the middle of the row under the mouse. With a height of 20, row 3 has its
   // middle at 70: a mouse at 72 gives 2, within the limit of 4, and means onto the item; 77 gives
   // 7 and means below it; 63 gives -7 and means above it.
   const S32 ydiff = localY - (mCurrentDragCell * mItemHeight + mItemHeight / 2);
   mDragged = true;
   // During a drag only a row aimed at directly is highlighted. Its index is remembered here, so
   // the mark goes away as soon as the mouse moves on or into the gap between rows.
   if (mHoverDragRow >= 0)
      clearHoverBits(mHoverDragRow);
   if (std::abs(ydiff) > mItemHeight / 5)
   {
      mDragMidPoint = ydiff >= 0 ? BelowmDragMidPoint : AbovemDragMidPoint;
      return;
   }
   mDragMidPoint = NomDragMidPoint;
   mHoverDragRow = mCurrentDragCell;
   if (setHoverBits(event.mousePoint))
      invalidateCell(mMouseOverCell);
}

void GuiTreeViewCtrl::onMouseUp(const GuiEventInfo& event)
{
   if (!mActive || !mAwake || !mVisible)
      return;
   // Done ahead of the tests that can end the method, so that the capture taken by onMouseDragged
   // does not outlast the drag.
   releaseMouse();
   if (mSelectedItems.empty())
   {
      mDragMidPoint = NomDragMidPoint;
      return;
   }
   if (!mDragged)
      return;
   mDragged = false;
   if (!isEditable())
   {
      mDragMidPoint = NomDragMidPoint;
      return;
   }
   Parent::onMouseMove(event);
   Item* target = nullptr;
   U32 flags = 0;
   if (mMouseOverCell.y == mLastDropRow || !hitTest(event.mousePoint, target, flags) || !target)
   {
      mDragMidPoint = NomDragMidPoint;
      return;
   }
   mLastDropRow = mMouseOverCell.y;
   target->state &= ~U32(MouseOverExpander | MouseOverText);
   // An item cannot go onto itself or into its own branch, as the parent links would form a loop.
   // One such item in the selection cancels the drop for the whole selection.
   for (Item* s : mSelectedItems)
      if (s == target || target->hasAncestor(s))
      {
         mDragMidPoint = NomDragMidPoint;
         return;
      }
   // Dropping runs script, which may change mSelectedItems, so the loop below walks a copy of the
   // ids. The list has the newest item in front: A, B, C selected in turn are dropped as C, B, A,
   // and since each becomes the first child, they end up as A, B, C.
   Vector<S32> ids;
   for (Item* s : mSelectedItems)
      ids.push_back(s->id);
   SimObjectPtr<GuiTreeViewCtrl> self = this;
   S32 targetId = target->id;
   for (S32 id : ids)
   {
      Item* s = getItem(id);
      if (!s || s == target || target->hasAncestor(s))
         continue;
      // dropItem may replace targetId with the parent of a leaf that takes no children. The rest
      // of the selection is then aimed at that parent too.
      const bool dropped = dropItem(s, target, targetId);
      if (!self)
         return;
      if (!dropped || !(target = getItem(targetId)))
         break;
   }
   // Reset only after the loop, because dropItem reads mDragMidPoint for each item.
   mDragMidPoint = NomDragMidPoint;
   buildVisibleTree(false);
   if (self && (target = getItem(targetId)))
      scrollVisible(target);
}

// An inspector item's object must land in a set: it never becomes a root
// (the roots are the inspected sets) nor the child of an item whose object
// is no set, which would take the object out of its set into none.
bool GuiTreeViewCtrl::holdsObjectsOf(const Item* parent, const Item* item)
{
   if (!item->isInspector())
      return true;
   if (!parent)
      return false;
   // A plain parent is accepted here. parentSetOf later looks for the set in the nearest inspector
   // item above it.
   return !parent->isInspector() || dynamic_cast<SimSet*>(parent->object.getObject());
}

// Where a dropped item goes: onto the target (its first child), above it or
// below it.
bool GuiTreeViewCtrl::dropItem(Item* s, Item* target, S32& targetId)
{
   // The new parent is settled, and the refusals made, before any link changes. Below an open
   // parent means its first child, since that is the next row down. Below a last child moves out
   // one level: with A holding B and C, a drop below C lands after A, provided A has a parent
   // itself. Otherwise the item becomes the target's next sibling.
   Item* newParent;
   if (mDragMidPoint == NomDragMidPoint)
   {
      if (!mDragToItemAllowed && !target->isParent())
      {
         if (!target->parent || !target->parent->isParent())
         {
            mDragMidPoint = NomDragMidPoint;
            return false;
         }
         target = target->parent;
      }
      if (target == s || target->hasAncestor(s))
         return false;
      newParent = target;
   }
   else if (mDragMidPoint == AbovemDragMidPoint)
      newParent = target->parent;
   else if (target->isParent() && target->isExpanded())
      newParent = target;
   else if (!target->nextSibling && target->parent && target->parent->parent)
      newParent = target->parent->parent;
   else
      newParent = target->parent;
   if (!holdsObjectsOf(newParent, s))
      return false;

   // Both are read before unlinkItem and the relinking, while the item still hangs in its old
   // place.
   Item* oldParent = s->parent;
   SimSet* oldSet = parentSetOf(oldParent);
   s->state &= ~U32(MouseOverExpander | MouseOverText);
   unlinkItem(s);
   // Skipped when the parent stays the same: with the item unlinked, its object would be a member
   // without a row, and filling the parent would create a second item for it.
   if (newParent != oldParent)
      expandForMove(newParent);
   if (mDragMidPoint == NomDragMidPoint)
      makeFirstChild(target, s);
   else if (mDragMidPoint == AbovemDragMidPoint)
   {
      if (target->previousSibling)
         insertAfter(target->previousSibling, s);
      else
         insertBefore(target, s);
   }
   else if (newParent == target)
      makeFirstChild(target, s);
   else if (newParent != target->parent)
      insertAfter(target->parent, s);
   else
      insertAfter(target, s);

   if (s->parent && !(s->parent->state & Expanded))
      setItemExpanded(s->parent->id, true);
   // Under the same parent the object stays a member of its set, and only its place there changes.
   const bool moved = s->parent != oldParent;
   SimObject* object = s->inspected();
   // Set changes are recorded first and run once the links are complete, so that code reacting to
   // a change in a set meets a finished tree.
   SetSteps steps;
   if (object && oldSet && moved)
      removeKeepingOrder(oldSet, object, steps);
   SimSet* newSet = parentSetOf(s->parent);
   if (object && newSet)
   {
      if (moved)
         steps.push_back({SetStep::Add, newSet, object, nullptr});
      placeAmongSiblings(s, newSet, steps);
   }
   else if (!object && newSet && s->firstChild)
      moveChildObjects(s->firstChild, s, oldSet, newSet, steps);
   // Stored before the steps run, since the target may not outlive them. The result then tells
   // whether the control did.
   targetId = target->id;
   SimObjectPtr<GuiTreeViewCtrl> self = this;
   runSetSteps(steps);
   return self;
}

// --- keys ----------------------------------------------------------------------------------------

bool GuiTreeViewCtrl::onKeyDown(const GuiEventInfo& event)
{
   if (!mVisible || !mActive || !mAwake)
      return false;
   SimObjectPtr<GuiTreeViewCtrl> self = this;
   // Script hears about unmodified keys only, and not about a Return or Delete that was used here.
   // Keys with a modifier go straight on to the movement code.
   if (!event.modifier)
   {
      if (event.keyCode == KEY_RETURN && mAltConsoleCommand && *mAltConsoleCommand)
      {
         runCommand(mAltConsoleCommand);
         return true;
      }
      if (event.keyCode == KEY_DELETE && mDeleteObjectAllowed && !mSelectedItems.empty())
      {
         deleteSelection();
         return true;
      }
      char modifier[16], key[16];
      std::snprintf(modifier, sizeof(modifier), "%d", event.modifier);
      std::snprintf(key, sizeof(key), "%d", event.keyCode);
      Con::executefObject(this, 3, "onKeyDown", modifier, key);
      if (!self)
         return true;
   }
   // From here on a key acts on one item, so an empty or multiple selection leaves it unhandled.
   if (mSelectedItems.size() != 1)
      return false;
   Item* item = mSelectedItems[0];
   // In a tree that is not editable, Alt with an arrow falls through and moves the selection like
   // the bare arrow.
   if ((event.modifier & SI_ALT) && isEditable())
   {
      switch (event.keyCode)
      {
      case KEY_LEFT:
      case KEY_UP:
      case KEY_RIGHT:
      case KEY_DOWN: return keyRearrange(item, event.keyCode);
      default: break;
      }
   }
   switch (event.keyCode)
   {
   case KEY_LEFT:
   case KEY_UP:
   case KEY_RIGHT:
   case KEY_DOWN: return keyMoveSelection(item, event.keyCode);
   default: return Parent::onKeyDown(event);
   }
}

bool GuiTreeViewCtrl::moveSelectionTo(Item* from, Item* to)
{
   // Deselecting runs script that can destroy either item, so both ids are taken beforehand.
   const S32 fromId = from->id, toId = to->id;
   SimObjectPtr<GuiTreeViewCtrl> self = this;
   setItemSelected(fromId, false);
   if (self)
      setItemSelected(toId, true);
   if (Item* item = self ? getItem(toId) : nullptr)
      scrollVisible(item);
   return true;
}

bool GuiTreeViewCtrl::keyMoveSelection(Item* item, U8 keyCode)
{
   SimObjectPtr<GuiTreeViewCtrl> self = this;
   switch (keyCode)
   {
   case KEY_LEFT:
      if (item->isParent() && item->isExpanded())
      {
         const S32 id = item->id;
         setItemExpanded(id, false);
         buildVisibleTree(false);
         if (self && (item = getItem(id)))
            scrollVisible(item);
         return true;
      }
      return item->parent ? moveSelectionTo(item, item->parent) : false;
   case KEY_UP:
   {
      // The row above is the last open descendant of the previous sibling. If that is A, open with
      // children B and C, and C is open with child D, the selection goes to D. Without a previous
      // sibling it goes to the parent.
      Item* to = item->previousSibling;
      while (to && to->isParent() && to->isExpanded() && to->firstChild)
         to = to->lastChild();
      if (!to)
         to = item->parent;
      return to ? moveSelectionTo(item, to) : false;
   }
   case KEY_RIGHT:
   {
      if (!item->isParent())
         return false;
      if (item->isExpanded())
         return item->firstChild ? moveSelectionTo(item, item->firstChild) : false;
      const S32 id = item->id;
      setItemExpanded(id, true);
      buildVisibleTree(false);
      if (self && (item = getItem(id)))
         scrollVisible(item);
      return true;
   }
   case KEY_DOWN:
   {
      // An open item leads to its first child. Otherwise the nearest next sibling is sought,
      // starting at the item itself and climbing through its parents; on the last row none is
      // found and the key stays unhandled.
      Item* to = item->isParent() && item->isExpanded() ? item->firstChild : nullptr;
      for (Item* p = item; !to && p; p = p->parent)
         to = p->nextSibling;
      return to ? moveSelectionTo(item, to) : false;
   }
   default: return false;
   }
}

// Alt with an arrow: outdent, move up, indent, move down; the sets follow.
bool GuiTreeViewCtrl::keyRearrange(Item* item, U8 keyCode)
{
   const S32 id = item->id;
   SimObjectPtr<GuiTreeViewCtrl> self = this;
   switch (keyCode)
   {
   case KEY_UP:
      if (item->previousSibling)
         moveItemUp(id);
      break;
   case KEY_DOWN:
      // Moving the next sibling up past this item gives the same order as moving this item down.
      if (item->nextSibling)
         moveItemUp(item->nextSibling->id);
      break;
   case KEY_LEFT:
   {
      Item* oldParent = item->parent;
      // A child of a root stays where it is, since moving it out would make it a root. The key
      // still counts as handled.
      if (!oldParent || !oldParent->parent)
         return true;
      SimObject* object = item->inspected();
      SimSet* oldSet = parentSetOf(oldParent);
      unlinkItem(item);
      insertAfter(oldParent, item);
      SetSteps steps;
      if (object && oldSet)
         removeKeepingOrder(oldSet, object, steps);
      SimSet* newSet = parentSetOf(item->parent);
      if (object && newSet)
      {
         steps.push_back({SetStep::Add, newSet, object, nullptr});
         // The object goes in front of the next sibling that shows one. If X leaves P, and P is
         // followed by Q, the tree reads P, X, Q, and X is placed before Q in the set. Plain items
         // in between have no object and are passed over.
         Item* later = item->nextSibling;
         while (later && !later->isInspector())
            later = later->nextSibling;
         if (later && later->inspected())
            steps.push_back({SetStep::Before, newSet, object, later->inspected()});
      }
      else if (!object && oldSet && newSet && item->firstChild)
         moveChildObjects(item->firstChild, item, oldSet, newSet, steps);
      runSetSteps(steps);
      if (self)
         buildVisibleTree(false);
      break;
   }
   case KEY_RIGHT:
   {
      Item* p = item->previousSibling;
      if (!p || !holdsObjectsOf(p, item))
         return true;
      SimObject* object = item->inspected();
      SimSet* oldSet = parentSetOf(item->parent);
      unlinkItem(item);
      SetSteps steps;
      if (object && oldSet)
         removeKeepingOrder(oldSet, object, steps);
      // The previous sibling's members must get their items before the moved one is appended,
      // which puts it last in the tree. The moved item is unlinked first, as expandForMove
      // expects.
      expandForMove(p);
      appendChild(p, item);
      if (!(p->state & Expanded))
         setItemExpanded(p->id, true);
      if (SimSet* newSet = parentSetOf(p))
      {
         if (object)
            steps.push_back({SetStep::Add, newSet, object, nullptr});
         else if (oldSet && item->firstChild)
            moveChildObjects(item->firstChild, item, oldSet, newSet, steps);
      }
      runSetSteps(steps);
      if (self)
         buildVisibleTree(false);
      break;
   }
   default: return false;
   }
   if (self && (item = getItem(id)))
      scrollVisible(item);
   return true;
}
