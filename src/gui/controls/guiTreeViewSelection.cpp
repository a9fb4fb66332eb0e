// GuiTreeViewCtrl: the selection lists, inspector mode (filling items from
// sets and keeping the sets' members in the tree's order), moving items and
// the walk to the root.
#include "gui/controls/guiTreeViewCtrl.h"

#include "console/console.h"
#include "console/sim.h"
#include "console/simObjects/simSet.h"
#include "core/stringTable.h"
#include "gui/controls/guiScrollCtrl.h"
#include "platform/platformString.h"

#include <cstdio>
#include <unordered_set>

namespace
{
// Removing one entry is enough, because flagSelected keeps each item in mSelectedItems once. An
// item that is not listed changes nothing.
void eraseFirst(Vector<GuiTreeViewCtrl::Item*>& list, const GuiTreeViewCtrl::Item* item)
{
   for (U32 i = 0; i < list.size(); ++i)
      if (list[i] == item)
      {
         list.erase(i);
         return;
      }
}

// Returns -1 for an item without an object, so callers test for >= 0 before they use the result.
S32 objectIdOf(const GuiTreeViewCtrl::Item* item)
{
   SimObject* object = item->inspected();
   return object ? S32(object->getId()) : -1;
}

// The objects of every item below the item.
void collectObjects(const GuiTreeViewCtrl::Item* item, std::unordered_set<SimObject*>& out)
{
   // The whole branch is searched, through plain items too, so that fillVirtualItem finds a
   // member's item however deep it has been placed.
   for (const GuiTreeViewCtrl::Item* child = item->firstChild; child; child = child->nextSibling)
   {
      if (SimObject* object = child->inspected())
         out.insert(object);
      collectObjects(child, out);
   }
}
} // namespace

// Returns false when the callback deleted the control; the caller must then leave without touching
// a member. The count of 2 covers the callback name and the id.
bool GuiTreeViewCtrl::raiseWithId(const char* callback, S32 id)
{
   char text[16];
   std::snprintf(text, sizeof(text), "%d", id);
   SimObjectPtr<GuiTreeViewCtrl> self = this;
   Con::executefObject(this, 2, callback, text);
   return self;
}

GuiTreeViewCtrl::Item* GuiTreeViewCtrl::findInspectorItem(S32 objectId) const
{
   // Slots of the table can be empty, and an inspector item can outlive its object, so both are
   // tested. An object shown twice yields the item that comes first in the table.
   for (Item* item : mItemTable)
      if (item && item->isInspector() && item->object && S32(item->object->getId()) == objectId)
         return item;
   return nullptr;
}

bool GuiTreeViewCtrl::isItemInSelection(const Item* item) const
{
   for (Item* s : mSelectedItems)
      if (s == item)
         return true;
   return false;
}

// A destroyed item leaves both lists: its record goes back to the recycled
// list and may come back as another item.
void GuiTreeViewCtrl::dropFromSelection(Item* item)
{
   // Counting down keeps the remaining indexes valid, as an erase only shifts entries already
   // visited. The test comes before the decrement, so an empty list does not run below zero.
   for (U32 i = mSelectedItems.size(); i-- > 0;)
      if (mSelectedItems[i] == item)
         mSelectedItems.erase(i);
   const S32 objectId = objectIdOf(item);
   // An item can be named in mSelected by its own id or by its object's id, and both must go.
   for (U32 i = mSelected.size(); i-- > 0;)
      if (mSelected[i] == item->id || (objectId >= 0 && mSelected[i] == objectId))
         mSelected.erase(i);
   item->state &= ~U32(Selected);
}

// mSelected names each id once: selecting puts the id in front, and
// deselecting an item drops both its id and its object's id, so that no
// stale entry selects the item again at the next rebuild.
void GuiTreeViewCtrl::pushSelectedId(S32 id)
{
   for (U32 i = mSelected.size(); i-- > 0;)
      if (mSelected[i] == id)
         mSelected.erase(i);
   mSelected.push_front(id);
}

// With a null item only the id given is removed, as there is no object to look up.
void GuiTreeViewCtrl::eraseSelectedId(S32 id, const Item* item)
{
   const S32 objectId = item ? objectIdOf(item) : -1;
   for (U32 i = mSelected.size(); i-- > 0;)
      if (mSelected[i] == id || (objectId >= 0 && mSelected[i] == objectId))
         mSelected.erase(i);
}

// --- selecting -----------------------------------------------------------------------------------

// An item selected again moves to the front: the list holds each selected
// item once, so that deselecting it once leaves no entry without its bit.
void GuiTreeViewCtrl::flagSelected(Item* item)
{
   const S32 id = item->id;
   item->state |= Selected;
   // scrollVisible opens parents and rebuilds the rows, which may destroy this item or the
   // control. The item is therefore fetched again by id before it enters the list.
   SimObjectPtr<GuiTreeViewCtrl> self = this;
   scrollVisible(item);
   if (!self || !(item = getItem(id)))
      return;
   eraseFirst(mSelectedItems, item);
   item->state |= Selected;
   // The item is listed before the callback is raised, so script that reads the selection finds it
   // there.
   mSelectedItems.push_front(item);
   raiseWithId("onAddSelection", id);
}

void GuiTreeViewCtrl::addSelection(S32 id)
{
   SimObjectPtr<GuiTreeViewCtrl> self = this;
   // The id is tried as an item id first and as the id of a shown object second, so an item id
   // wins when both would match.
   if (getItem(id))
   {
      if (!mMultipleSelections)
      {
         clearSelection();
         if (!self)
            return;
      }
      pushSelectedId(id);
      // Looked up again, because clearSelection runs callbacks that may have destroyed the item.
      if (Item* item = getItem(id))
         flagSelected(item);
      return;
   }
   if (Item* item = findInspectorItem(id))
   {
      // Named through its object, an item that is already selected keeps its place in the list,
      // and no callback is raised.
      if (!isItemInSelection(item))
         flagSelected(item);
      return;
   }
   if (!mMultipleSelections)
   {
      clearSelection();
      if (!self)
         return;
   }
   // No item answers to this id yet. It waits in mSelected, where a later rebuild can find it, and
   // where deleteSelection treats it as an object id.
   pushSelectedId(id);
}

void GuiTreeViewCtrl::removeSelection(S32 id)
{
   Item* item = getItem(id);
   // Runs before the object lookup, so an id that is no item id is removed just as it was given.
   eraseSelectedId(id, item);
   if (!item)
      item = findInspectorItem(id);
   if (!item)
      return;
   item->state &= ~U32(Selected);
   eraseFirst(mSelectedItems, item);
   // Script gets the item id even when the caller passed an object id: removing object 1200, shown
   // by item 7, reports 7.
   raiseWithId("onRemoveSelection", item->id);
}

bool GuiTreeViewCtrl::setItemSelected(S32 id, bool select)
{
   Item* item = getItem(id);
   // mSelected is changed before any item is looked for. Selecting an unknown id therefore returns
   // false but still leaves the id waiting there.
   if (select)
      pushSelectedId(id);
   else
      eraseSelectedId(id, item);
   if (!item)
      item = findInspectorItem(id);
   if (!item)
      return false;
   const S32 itemId = item->id;
   SimObjectPtr<GuiTreeViewCtrl> self = this;
   if (select)
   {
      // Called with the item's own id, so that addSelection takes its first branch. When object
      // 1200 is selected through item 7 and multiple selections are on, mSelected starts with 7,
      // 1200.
      addSelection(itemId);
      if (!self)
         return true;
      if (Item* selected = getItem(itemId))
         onItemSelected(selected);
   }
   else
   {
      item->state &= ~U32(Selected);
      eraseFirst(mSelectedItems, item);
      const S32 objectId = objectIdOf(item);
      // Unlike onRemoveSelection, this callback names the object if there is one and falls back to
      // the item id.
      raiseWithId("onUnSelect", objectId >= 0 ? objectId : itemId);
   }
   if (self)
      invalidate();
   return true;
}

void GuiTreeViewCtrl::onItemSelected(Item* item)
{
   // What the callbacks need is read beforehand, since script run by onSelect may destroy the
   // item.
   const S32 id = item->id;
   const S32 objectId = objectIdOf(item);
   const S32 shown = objectId >= 0 ? objectId : id;
   const bool leaf = !item->isParent();
   if (!raiseWithId("onSelect", shown))
      return;
   // Only leaves are inspected; for a parent script hears onSelect alone.
   if (leaf && !raiseWithId("onInspect", shown))
      return;
   // Keeps the item id and not the object id; getSelectedObjectId turns it into one when asked.
   mLastSelectedItem = id;
}

void GuiTreeViewCtrl::clearSelection()
{
   // setItemSelected takes entries out of mSelectedItems, so the loop needs its own copy. It runs
   // from the back, which deselects the oldest entry first.
   Vector<S32> ids;
   for (Item* item : mSelectedItems)
      ids.push_back(item->id);
   SimObjectPtr<GuiTreeViewCtrl> self = this;
   for (U32 i = ids.size(); i-- > 0;)
   {
      setItemSelected(ids[i], false);
      if (!self)
         return;
   }
   // Ids that never had an item are still in mSelected after the loop and are dropped here.
   mSelectedItems.clear();
   mSelected.clear();
   Con::executefObject(this, 1, "onClearSelection");
}

// Roots are deselected but stay.
void GuiTreeViewCtrl::deleteSelection()
{
   SimObjectPtr<GuiTreeViewCtrl> self = this;
   // Raised before the lists are read, so that script can still change what is going to be
   // deleted.
   Con::executefObject(this, 1, "onDeleteSelection");
   if (!self)
      return;
   if (!mSelectedItems.empty())
   {
      // Ids and not pointers, because deleting a parent takes its children along. A child that was
      // selected too is then no longer found and is passed over.
      Vector<S32> ids;
      for (Item* item : mSelectedItems)
         ids.push_back(item->id);
      mSelectedItems.clear();
      for (S32 id : ids)
      {
         if (!getItem(id))
            continue;
         setItemSelected(id, false);
         if (!self)
            return;
         // The callback raised by the deselection may have destroyed or moved the item, so it is
         // fetched again before its parent is tested.
         Item* item = getItem(id);
         if (item && item->parent)
            deleteItem(id);
         if (!self)
            return;
      }
   }
   else
   {
      // Without selected items, the ids in mSelected are taken as object ids and the objects
      // themselves are deleted. The copy is needed because deleting one can change mSelected. Ids
      // that match no object are skipped.
      const Vector<S32> named = mSelected;
      for (S32 id : named)
      {
         if (SimObject* object = Sim::findObject(U32(id)))
            object->deleteObject();
         if (!self)
            return;
      }
   }
   mSelectedItems.clear();
   mSelected.clear();
   Con::executefObject(this, 1, "onObjectDeleteCompleted");
}

void GuiTreeViewCtrl::lockSelection(bool lock)
{
   Vector<S32> ids;
   for (Item* item : mSelectedItems)
      ids.push_back(item->id);
   SimObjectPtr<GuiTreeViewCtrl> self = this;
   for (S32 id : ids)
   {
      // Locking may run script, so each item is fetched by id in its turn. Items without an object
      // have nothing to lock.
      Item* item = self ? getItem(id) : nullptr;
      if (SimObject* object = item ? item->inspected() : nullptr)
         object->setLocked(lock);
   }
}

// Returns 0 for an empty tree, as findItemByName does when nothing matches, whereas
// findItemByObjectId returns -1. Callers must test for the right one.
S32 GuiTreeViewCtrl::getFirstRootId() const
{
   return mFirstRoot ? mFirstRoot->id : 0;
}

S32 GuiTreeViewCtrl::getSelectedObjectId() const
{
   Item* item = getItem(mLastSelectedItem);
   return item ? objectIdOf(item) : -1;
}

S32 GuiTreeViewCtrl::findItemByName(const char* text) const
{
   // Inspector items are skipped. A null text is compared as an empty one and so finds the first
   // plain item without text.
   for (Item* item : mItemTable)
      if (item && !item->isInspector() && item->text == (text ? text : ""))
         return item->id;
   return 0;
}

S32 GuiTreeViewCtrl::findItemByObjectId(S32 objectId) const
{
   Item* item = findInspectorItem(objectId);
   return item ? item->id : -1;
}

// --- inspector mode ------------------------------------------------------------------------------

void GuiTreeViewCtrl::inspectObject(SimSet* set, bool editable)
{
   // Destroying the old tree and running script can both delete the set. The pointer is null then,
   // and the tree stays empty, as it does for a null argument.
   SimObjectPtr<SimSet> inspected = set;
   destroyTree();
   if (editable)
      mTreeFlags |= Editable;
   else
      mTreeFlags &= ~U32(Editable);
   SimObjectPtr<GuiTreeViewCtrl> self = this;
   // Icons must be defined before the first row, which looks up its icon by class name. A true
   // result from script means that it has built the table itself; otherwise the default one is
   // made.
   const char* kept = Con::executefObject(this, 1, "onDefineIcons");
   if (!self)
      return;
   if (!strToBool(kept))
      buildIconTable(nullptr);
   if (inspected)
      addInspectorRow(nullptr, inspected);
}

void GuiTreeViewCtrl::addInspectorRow(Item* parent, SimObject* object)
{
   Item* item = createItem(iconIndexForClassName(object->getClassName()));
   if (!item)
      return;
   item->state |= InspectorData;
   // Marks an item whose children come from its set. fillVirtualItem creates them once the item is
   // expanded or a move asks for them.
   if (dynamic_cast<SimSet*>(object))
      item->state |= VirtualParent;
   item->setObject(object);
   if (parent)
   {
      appendChild(parent, item);
      // Below a closed parent the new item has no row, so the present rows remain correct.
      if (parent->isExpanded())
         mTreeFlags |= RowsStale;
   }
   else
   {
      // A new root goes in front of the existing ones.
      item->nextSibling = mFirstRoot;
      if (mFirstRoot)
         mFirstRoot->previousSibling = item;
      mFirstRoot = item;
      mTreeFlags |= RowsStale;
   }
   buildVisibleTree(false);
}

// Returns false only when the item's object is gone and the item has been destroyed with its
// children; the caller must not use it after that. An item with nothing to fill returns true.
bool GuiTreeViewCtrl::fillVirtualItem(Item* item, bool force)
{
   if (!item->isInspector())
      return true;
   if (!item->object)
   {
      destroyChildren(item);
      destroyItem(item);
      return false;
   }
   // A closed item waits until it is opened, unless a move needs its children at once and passes
   // force.
   if (!item->isExpanded() && !force)
      return true;
   auto* set = dynamic_cast<SimSet*>(item->object.getObject());
   if (!set || set->empty())
      return true;
   // Collecting what is shown first makes repeated calls harmless: for a set of A, B and C where A
   // already has an item, only B and C are added.
   std::unordered_set<SimObject*> shown;
   collectObjects(item, shown);
   // A set that holds itself or a set above it (plain sets may) is not
   // shown inside itself again: its rows would never end.
   for (const Item* p = item; p; p = p->parent)
      if (SimObject* above = p->inspected())
         shown.insert(above);
   for (U32 i = 0; i < set->size(); ++i)
      if (SimObject* member = set->at(i); !shown.count(member))
         addInspectorRow(item, member);
   return true;
}

void GuiTreeViewCtrl::setInstantGroup(SimObject* object)
{
   // Only a SimGroup can become the instant group; a plain SimSet is ignored, and script is not
   // told.
   if (!dynamic_cast<SimGroup*>(object))
      return;
   // The variable is set before the callback, so script can already read it there.
   Con::setIntVariable("$instantGroup", S32(object->getId()));
   raiseWithId("onInstantGroupSelected", S32(object->getId()));
}

// The search starts at the item itself and ends at the nearest inspector item. If that one's
// object is not a set the result is null, even when a set lies further up.
SimSet* GuiTreeViewCtrl::parentSetOf(Item* item)
{
   for (; item; item = item->parent)
      if (item->isInspector())
         return dynamic_cast<SimSet*>(item->object.getObject());
   return nullptr;
}

// Steps run in the order recorded, and one whose set or object is null by now is skipped. No
// member of the control is used, so the remaining steps can go on even if one of them deletes it.
void GuiTreeViewCtrl::runSetSteps(const SetSteps& steps)
{
   for (const SetStep& step : steps)
   {
      SimSet* set = step.set;
      SimObject* object = step.object;
      if (!set || !object)
         continue;
      switch (step.kind)
      {
      case SetStep::Remove: set->removeObject(object); break;
      case SetStep::Add: set->addObject(object); break;
      case SetStep::Before:
         if (step.other)
            set->reorderChild(object, step.other);
         break;
      case SetStep::After:
         // Membership is checked because the search below has no other end than finding the
         // previous object.
         if (SimObject* previous = step.other; previous && set->isMember(previous))
         {
            U32 index = 0;
            while (set->at(index) != previous)
               ++index;
            // reorderChild places an object before another, so "after" becomes "before the one
            // that follows". With members A, B, C, X and previous B at index 1, X goes before C,
            // giving A, B, X, C. If B were last, null would be passed.
            set->reorderChild(object, index + 1 < set->size() ? set->at(index + 1) : nullptr);
         }
         break;
      }
   }
}

// Keeps the order of the set's other members.
void GuiTreeViewCtrl::removeKeepingOrder(SimSet* set, SimObject* object, SetSteps& steps)
{
   // Only records the removal; the set is untouched until runSetSteps.
   steps.push_back({SetStep::Remove, set, object, nullptr});
}

// Next to the next sibling's object, else after the previous sibling's.
void GuiTreeViewCtrl::placeAmongSiblings(Item* item, SimSet* set, SetSteps& steps)
{
   SimObject* object = item->inspected();
   if (!object)
      return;
   if (item->nextSibling)
   {
      if (SimObject* next = item->nextSibling->inspected())
         steps.push_back({SetStep::Before, set, object, next});
      return;
   }
   if (SimObject* previous = item->previousSibling ? item->previousSibling->inspected() : nullptr)
      steps.push_back({SetStep::After, set, object, previous});
}

void GuiTreeViewCtrl::moveChildObjects(Item* first, Item* stop, SimSet* oldSet, SimSet* newSet,
                                       SetSteps& steps)
{
   if (!oldSet)
      return;
   // Walks a moved plain item's branch and hands over the objects directly below plain items. It
   // does not enter an inspector item, whose members stay in its own set. For a moved F holding
   // plain P (with objects A and B) and object C, it visits P, A, B, climbs from B to P's next
   // sibling C, and ends there because C's parent is the stop item.
   for (Item* item = first; item;)
   {
      if (!item->isInspector())
      {
         item = item->firstChild ? item->firstChild : item->nextSibling;
         continue;
      }
      if (SimObject* object = item->object)
      {
         removeKeepingOrder(oldSet, object, steps);
         // Each Add follows its own Remove, so the objects join the new set in the order in which
         // the tree shows them.
         steps.push_back({SetStep::Add, newSet, object, nullptr});
      }
      if (item->nextSibling)
         item = item->nextSibling;
      else if (item->parent && item->parent != stop)
         item = item->parent->nextSibling;
      else
         item = nullptr;
   }
}

// A set's item gets an item for each of its members before another item
// moves in among them, so that the tree keeps the set's order. No rows are
// built meanwhile: the moving item hangs between its places, and its object
// is still a member of its old set.
void GuiTreeViewCtrl::expandForMove(Item* parent)
{
   if (!parent || !parent->isInspector() || !parent->object || !(parent->state & VirtualParent))
      return;
   // The earlier state of the bit is restored at the end, so a call made during a rebuild does not
   // switch the bit off too early.
   const U32 building = mTreeFlags & BuildingRows;
   mTreeFlags |= BuildingRows;
   // Forced, because the new parent may still be closed, and its members need their items either
   // way.
   fillVirtualItem(parent, true);
   mTreeFlags = (mTreeFlags & ~U32(BuildingRows)) | building;
}

// --- moving --------------------------------------------------------------------------------------

bool GuiTreeViewCtrl::scrollVisible(Item* item)
{
   const S32 id = item->id;
   if (!item->isInspector() && (item->state & VirtualParent))
      onVirtualItemExpand(item);
   // An item under a closed parent has no row to scroll to, so the whole chain above it is opened.
   // It stays open even when the method fails further down.
   for (Item* p = item->parent; p; p = p->parent)
   {
      if (!p->isInspector() && (p->state & VirtualParent))
         onVirtualItemExpand(p);
      p->setExpanded(true);
   }
   auto* scroll = dynamic_cast<GuiScrollCtrl*>(getParent());
   if (!scroll)
   {
      Con::warnf("GuiTreeViewCtrl::scrollVisible - parent control is not a GuiScrollCtrl!");
      return false;
   }
   SimObjectPtr<GuiTreeViewCtrl> self = this;
   // The row index is only valid after the newly opened parents have been worked into the list.
   buildVisibleTree(false);
   if (!self)
      return false;
   const S32 row = rowOf(getItem(id));
   if (row < 0)
   {
      Con::errorf("GuiTreeViewCtrl::scrollVisible - was unable to find specified item in visible list!");
      return false;
   }
   // Rows have equal height: row 12 at a height of 20 starts at 240.
   scroll->scrollToRect(0, row * mItemHeight, mWidestRow, mItemHeight);
   return true;
}

// The objects follow in their set, so that the set keeps the tree's order.
bool GuiTreeViewCtrl::moveItemUp(S32 id)
{
   Item* item = getItem(id);
   if (!item)
   {
      Con::errorf("GuiTreeViewCtrl::moveItemUp: invalid item id!");
      return false;
   }
   Item* previous = item->previousSibling;
   // Roots are refused here, as is a first child, which has nothing above it to pass.
   if (!previous || !item->parent)
   {
      Con::errorf("GuiTreeViewCtrl::moveItemUp: Unable to move item up, bad data!");
      return false;
   }
   unlinkItem(item);
   insertBefore(previous, item);
   SimSet* set = parentSetOf(item->parent);
   // The set is reordered only if both items show an object. Passing a plain item changes the tree
   // but not the order of the set's members.
   if (set && item->inspected() && previous->inspected())
      set->reorderChild(item->inspected(), previous->inspected());
   buildVisibleTree(false);
   return true;
}

bool GuiTreeViewCtrl::moveItemDown(S32 id)
{
   Item* item = getItem(id);
   if (!item)
   {
      Con::errorf("GuiTreeViewCtrl::moveItemDown: invalid item id!");
      return false;
   }
   Item* next = item->nextSibling;
   if (!next)
   {
      Con::errorf("GuiTreeViewCtrl::moveItemDown: no next sibling?");
      return false;
   }
   unlinkItem(item);
   insertAfter(next, item);
   SimSet* set = parentSetOf(item->parent);
   if (set && item->inspected())
   {
      // Plain items have no place in the set, so the nearest inspector item above is used. When X
      // moves below Y, the tree reads Y, X, and Y is put before X in the set.
      Item* earlier = item->previousSibling;
      while (earlier && !earlier->isInspector())
         earlier = earlier->previousSibling;
      if (earlier && earlier->inspected())
         set->reorderChild(earlier->inspected(), item->inspected());
   }
   buildVisibleTree(false);
   return true;
}

const char* GuiTreeViewCtrl::getTextToRoot(S32 id, const char* delimiter)
{
   Item* item = getItem(id);
   if (!item)
   {
      Con::errorf("GuiTreeViewCtrl::getTextToRoot: invalid start item id!");
      return "";
   }
   if (item->isInspector())
   {
      Con::errorf("GuiTreeViewCtrl::getTextToRoot: cannot get text to root of inspector data items");
      return "";
   }
   constexpr size_t MaxPart = 127, MaxText = 1023;
   std::string text;
   // Runs from the item up to the root and puts each text in front: leaf a under b under c, with
   // "/" as delimiter, gives "c/b/a".
   for (Item* p = item; p; p = p->parent)
   {
      std::string part = p->displayText().substr(0, MaxPart);
      text = p == item ? part : part + (delimiter ? delimiter : "") + text;
   }
   // The cut falls at the end, so a path that is too long keeps its root part and loses the text
   // nearest the item.
   if (text.size() > MaxText)
      text.resize(MaxText);
   // The local string ends with this method, so the caller gets the pointer to the string table's
   // copy.
   return StringTable::insert(text.c_str(), true);
}
