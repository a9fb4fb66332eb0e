// GuiTreeViewCtrl: the items, their table, the visible rows, the icon
// table, drawing and hit testing, waking and sleeping.
#include "gui/controls/guiTreeViewCtrl.h"

#include "console/consoleTypes.h"
#include "console/simObjects/simSet.h"
#include "gfx/gfxDevice.h"
#include "gfx/texture/gfxTextureProfile.h"
#include "platform/platformString.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Keeps a tree of linked item records, flattens it into a list of rows, and draws and hit-tests
// those rows. An item is found by id through a table, and changes to the links show once
// buildVisibleTree has walked the roots and refilled the row list, the cell size and the
// selection. Rendering and hit testing then work on the row list and check a row against the table
// before using it. Objects of destroyed inspector items are queued and deleted last, because their
// scripts may delete the control itself. Waking empties the tree, loads the icons and builds the
// rows; sleeping frees the items again unless destroyTreeOnSleep is off.
IMPLEMENT_CONOBJECT(GuiTreeViewCtrl);

namespace
{
// The icons of the default table, by index.
const char* const kDefaultIconList =
   "common/ui/default:common/ui/simgroup:common/ui/simgroup_closed:"
   "common/ui/simgroup_selected:common/ui/simgroup_selected_closed:common/ui/audio:"
   "common/ui/camera:common/ui/fxfoliage:common/ui/fxlight:common/ui/fxshapereplicator:"
   "common/ui/fxsunlight:common/ui/hidden:common/ui/interior:common/ui/lightning:"
   "common/ui/common/ui/shll_icon_passworded_hi:common/ui/shll_icon_passworded:"
   "common/ui/mission_area:common/ui/particle:common/ui/path:common/ui/pathmarker:"
   "common/ui/physical_area:common/ui/precipitation:common/ui/shape:common/ui/sky:"
   "common/ui/static_shape:common/ui/sun:common/ui/terrain:common/ui/trigger:"
   "common/ui/water:common/ui/default";

// Pairs a class name with a slot of the icon table. The numbers are positions in kDefaultIconList
// counted from 0, so "Water" with 28 gets the path common/ui/water; reordering that list means
// renumbering these entries.
struct ClassIcon
{
   const char* className;
   S32 icon;
};
// Checked in order; names compare case-sensitively.
const ClassIcon kClassIcons[] = {
   {"Sky", 23},           {"Sun", 25},
   {"Lightning", 13},     {"Water", 28},
   {"WaterBlock", 28},    {"Terrain", 26},
   {"TerrainBlock", 26},  {"AudioEmitter", 5},
   {"Precipitation", 21}, {"ParticleEmitter", 17},
   {"ParticleEmitterNode", 17}, {"fxSunLight", 10},
   {"fxLight", 8},        {"fxShapeReplicator", 9},
   {"fxFoliageReplicator", 7}, {"MissionArea", 16},
   {"Path", 18},          {"PathMarker", 19},
   {"Marker", 19},        {"Trigger", 27},
   {"PhysicalZone", 20},  {"Camera", 6},
   {"SimGroup", 1},       {"Interior", 12},
   {"InteriorInstance", 12}, {"TSStatic", 24},
   {"Item", 22},
};

// Lets null script arguments be stored as empty text, since assigning a null pointer to a
// std::string is undefined.
const char* orEmpty(const char* text)
{
   return text ? text : "";
}
} // namespace

// --- items -----------------------------------------------------------------------------------------

bool GuiTreeViewCtrl::Item::isExpanded() const
{
   // An inspector item keeps its open state in the object, not in its own bits, so the state
   // outlives the item record when the tree is destroyed and filled again. Without an object it
   // reads as collapsed.
   if (isInspector())
      return object && object->isExpanded();
   return (state & Expanded) != 0;
}

void GuiTreeViewCtrl::Item::setExpanded(bool expanded)
{
   if (isInspector() && object)
      object->setExpanded(expanded);
   else if (expanded)
      state |= Expanded;
   else
      state &= ~U32(Expanded);
}

bool GuiTreeViewCtrl::Item::isParent() const
{
   // A virtual inspector item asks its set directly instead of looking at firstChild, so it shows
   // an expander while its children have not been filled in yet, and loses it when the set becomes
   // empty.
   if (state & VirtualParent)
   {
      if (!isInspector())
         return true;
      auto* set = dynamic_cast<SimSet*>(object.getObject());
      return set && !set->empty();
   }
   return firstChild != nullptr;
}

std::string GuiTreeViewCtrl::Item::displayText() const
{
   if (!isInspector())
      return text;
   if (!object)
      return std::string();
   // Gives "12: Path - A" for object 12 of class Path named A, "12: Path [b]" when it has just the
   // internal name b, and "12: Path" with neither. snprintf cuts the result at 511 characters.
   char buffer[512];
   const char* className = object->getClassName();
   if (object->getName())
      std::snprintf(buffer, sizeof(buffer), "%u: %s - %s", object->getId(), className,
                    object->getName());
   else if (object->getInternalName() && *object->getInternalName())
      std::snprintf(buffer, sizeof(buffer), "%u: %s [%s]", object->getId(), className,
                    object->getInternalName());
   else
      std::snprintf(buffer, sizeof(buffer), "%u: %s", object->getId(), className);
   return buffer;
}

// Walks the whole sibling chain, so appending n children one by one costs on the order of n
// squared steps. Null for an item without children.
GuiTreeViewCtrl::Item* GuiTreeViewCtrl::Item::lastChild() const
{
   Item* child = firstChild;
   while (child && child->nextSibling)
      child = child->nextSibling;
   return child;
}

// The walk starts at the parent, so an item is not its own ancestor, and a null argument gives
// false.
bool GuiTreeViewCtrl::Item::hasAncestor(const Item* ancestor) const
{
   for (const Item* p = parent; p; p = p->parent)
      if (p == ancestor)
         return true;
   return false;
}

void GuiTreeViewCtrl::Item::setNormalImage(S8 image)
{
   if (isInspector())
      Con::errorf("Tried to set normal image %d for item %d, which is InspectorData!", image, id);
   else
      normalImage = image;
}

void GuiTreeViewCtrl::Item::setExpandedImage(S8 image)
{
   if (isInspector())
      Con::errorf("Tried to set expanded image %d for item %d, which is InspectorData!", image, id);
   else
      expandedImage = image;
}

S8 GuiTreeViewCtrl::Item::getNormalImage() const
{
   if (!isInspector())
      return normalImage;
   Con::errorf("Tried to get the normal image for item %d, which is InspectorData!", id);
   return 0;
}

S8 GuiTreeViewCtrl::Item::getExpandedImage() const
{
   if (!isInspector())
      return expandedImage;
   Con::errorf("Tried to get the expanded image for item %d, which is InspectorData!", id);
   return 0;
}

// The pointer goes into the item's own string: it holds until the text is changed or the item is
// destroyed. Inspector items give null, since their text is composed by displayText.
const char* GuiTreeViewCtrl::Item::getText() const
{
   if (!isInspector())
      return text.c_str();
   Con::errorf("Tried to get the text for item %d, which is InspectorData!", id);
   return nullptr;
}

const char* GuiTreeViewCtrl::Item::getValue() const
{
   if (!isInspector())
      return value.c_str();
   Con::errorf("Tried to get the value for item %d, which is InspectorData!", id);
   return nullptr;
}

void GuiTreeViewCtrl::Item::setText(const char* newText)
{
   if (isInspector())
      Con::errorf("Tried to set text for item %d, which is InspectorData!", id);
   else
      text = orEmpty(newText);
}

void GuiTreeViewCtrl::Item::setValue(const char* newValue)
{
   if (isInspector())
      Con::errorf("Tried to set value for item %d, which is InspectorData!", id);
   else
      value = orEmpty(newValue);
}

SimObject* GuiTreeViewCtrl::Item::getObject() const
{
   if (isInspector())
      return object;
   Con::errorf("Tried to get the object for item %d, which is not InspectorData!", id);
   return nullptr;
}

void GuiTreeViewCtrl::Item::setObject(SimObject* newObject)
{
   if (isInspector())
      object = newObject;
   else
      Con::errorf("Tried to set the object for item %d, which is not InspectorData!", id);
}

// --- the control ---------------------------------------------------------------------------------

GuiTreeViewCtrl::GuiTreeViewCtrl()
{
   // One column and no rows; buildVisibleTree later replaces the row count.
   mSize.set(1, 0);
}

GuiTreeViewCtrl::~GuiTreeViewCtrl()
{
   destroyTree();
   while (mRecycledItems)
   {
      Item* next = mRecycledItems->nextSibling;
      delete mRecycledItems;
      mRecycledItems = next;
   }
}

void GuiTreeViewCtrl::registerFields()
{
   Parent::registerFields();
   addGroup("TreeView");
   addField("tabSize", TypeS32, Offset(mTabSize, GuiTreeViewCtrl));
   addField("textOffset", TypeS32, Offset(mTextOffset, GuiTreeViewCtrl));
   addField("fullRowSelect", TypeBool, Offset(mFullRowSelect, GuiTreeViewCtrl));
   addField("itemHeight", TypeS32, Offset(mItemHeight, GuiTreeViewCtrl));
   addField("destroyTreeOnSleep", TypeBool, Offset(mDestroyOnSleep, GuiTreeViewCtrl));
   addField("MouseDragging", TypeBool, Offset(mSupportMouseDragging, GuiTreeViewCtrl));
   addField("MultipleSelections", TypeBool, Offset(mMultipleSelections, GuiTreeViewCtrl));
   addField("DeleteObjectAllowed", TypeBool, Offset(mDeleteObjectAllowed, GuiTreeViewCtrl));
   addField("DragToItemAllowed", TypeBool, Offset(mDragToItemAllowed, GuiTreeViewCtrl));
   endGroup("TreeView");
}

// The tree is destroyed before the base raises "onWake", so that a script
// filling the tree there keeps its items.
bool GuiTreeViewCtrl::onWake()
{
   if (mDestroyOnSleep)
      destroyTree();
   // The base call raises a script callback that may delete this control. The pointer turns null
   // in that case, and no member may be touched after it has.
   SimObjectPtr<GuiTreeViewCtrl> self = this;
   if (!Parent::onWake())
      return false;
   if (!self)
      return true;
   // Tree lines and hit testing take their rectangles from the profile's bitmap array, so the
   // control refuses to wake without one. The base is already awake at this point and has to be
   // put back to sleep before false is returned.
   if (!mProfile || mProfile->splitBitmapArray() <= 0)
   {
      Con::errorf("GuiTreeViewCtrl::onWake: the profile of %s has no bitmap array",
                  getName() ? getName() : getIdString());
      Parent::onSleep();
      return false;
   }
   if (mDestroyOnSleep)
   {
      // A script that answers true from "onDefineIcons" keeps the icons it has set up itself;
      // another answer loads the default list. With destroyTreeOnSleep off the callback is not
      // raised and the icon table stays as it is.
      const char* kept = Con::executefObject(this, 1, "onDefineIcons");
      if (!self)
         return true;
      if (!strToBool(kept))
         buildIconTable(nullptr);
   }
   // The profile is tested again because the script callback above may have changed it. The row
   // height becomes the larger of font and first bitmap: a font of 14 and a bitmap of 18 give rows
   // of 18.
   if (mProfile && mProfile->mAutoSizeHeight)
   {
      const S32 fontHeight = mFont ? S32(mFont->getHeight()) : 0;
      const RectI* entry = bitmapRect(0);
      mItemHeight = std::max(fontHeight, entry ? entry->extent.y : 0);
   }
   // Comes last because the rebuild ends by deleting queued objects, whose scripts may delete this
   // control; the return after it uses no member.
   buildVisibleTree(false);
   return true;
}

void GuiTreeViewCtrl::onSleep()
{
   SimObjectPtr<GuiTreeViewCtrl> self = this;
   Parent::onSleep();
   if (self && mDestroyOnSleep)
      destroyTree();
}

// Rebuilds the rows now and then while there is a last selected item, so that changes made to the
// inspected objects elsewhere, such as a new name, reach the rows and their widths. With an
// interval of 30 the counter passes the limit on the 31st call and starts again from 0.
void GuiTreeViewCtrl::onPreRender()
{
   Parent::onPreRender();
   if (!getItem(mLastSelectedItem))
      return;
   if (++mRefreshCounter > mRefreshInterval)
   {
      mRefreshCounter = 0;
      buildVisibleTree(false);
   }
}

// --- the item table ------------------------------------------------------------------------------

GuiTreeViewCtrl::Item* GuiTreeViewCtrl::getItem(S32 id) const
{
   // Ids count from 1, so id 1 is slot 0 and 0 can stand for "no item". The slot of a destroyed
   // item is null, which makes this lookup the test for whether an id is still in use.
   if (id < 1 || id > S32(mItemTable.size()))
      return nullptr;
   return mItemTable[U32(id - 1)];
}

// Takes the most recently destroyed record first, with its old id: after items 5 and then 3 are
// destroyed, the next two items get 3 and then 5. The new item is linked nowhere; the caller has
// to place it with one of the linking methods.
GuiTreeViewCtrl::Item* GuiTreeViewCtrl::createItem(S32 icon)
{
   Item* item = mRecycledItems;
   if (item)
   {
      mRecycledItems = item->nextSibling;
      mItemTable[U32(item->id - 1)] = item;
   }
   else
   {
      // Ids are 16-bit: the table holds at most MaxItems records.
      if (mItemTable.size() >= U32(MaxItems))
      {
         Con::errorf("GuiTreeViewCtrl::insertItem: the tree holds %d items, no more can be added!",
                     MaxItems);
         return nullptr;
      }
      item = new Item;
      item->owningProfile = mProfile.getObject();
      mItemTable.push_back(item);
      // Read after the push, so the id is the slot index plus one, as getItem expects.
      item->id = S16(mItemTable.size());
   }
   // Links and state are reset because a recycled record still carries those of its former life.
   // Its text, value and object were already cleared by destroyItem, but the two image indices are
   // left for the caller to set. Icon 0 means none was chosen and becomes IconDefault.
   item->icon = icon ? icon : IconDefault;
   item->state = 0;
   item->nestingLevel = 0;
   item->parent = item->firstChild = item->nextSibling = item->previousSibling = nullptr;
   ++mLiveItemCount;
   return item;
}

// Expects an item whose children are already destroyed: firstChild is simply cleared here, so
// remaining children would lose their link to the tree. The record is not freed but goes on the
// recycle chain, and the object is queued rather than deleted, so no object scripts run while the
// links are being changed.
S32 GuiTreeViewCtrl::destroyItem(Item* item)
{
   dropFromSelection(item);
   if (item->isInspector())
   {
      SimObject* object = item->object;
      // An object that is not registered, or is already on its way out, is not queued, so it is
      // not deleted a second time.
      if (object && object->isProperlyAdded() && !object->isRemoved())
         mPendingDeletes.emplace_back(object);
      item->object = nullptr;
   }
   else
   {
      item->text.clear();
      item->value.clear();
   }
   // Has to come before the record joins the recycle chain, because that chain reuses nextSibling,
   // which unlinkItem still needs to join the neighbours.
   unlinkItem(item);
   const S32 id = item->id;
   mItemTable[U32(id - 1)] = nullptr;
   item->firstChild = nullptr;
   item->nextSibling = mRecycledItems;
   mRecycledItems = item;
   --mLiveItemCount;
   // The id will be given out again, and a new item must not inherit the instant group mark.
   if (mInstantGroupItem == id)
      mInstantGroupItem = 0;
   return id;
}

void GuiTreeViewCtrl::deletePendingObjects()
{
   while (!mPendingDeletes.empty())
   {
      // The entry is taken off the queue before its object is deleted, since the object's scripts
      // may call back into the tree and add to or empty this same queue. The safe pointer skips
      // objects that went away while waiting.
      SimObjectPtr<SimObject> object = mPendingDeletes.back();
      mPendingDeletes.pop_back();
      SimObjectPtr<GuiTreeViewCtrl> self = this;
      if (object)
         object->deleteObject();
      if (!self)
         return;
   }
}

void GuiTreeViewCtrl::destroyChildren(Item* item)
{
   // The loop ends because destroyItem unlinks the child, which moves firstChild on to the next
   // one. Going depth first ensures that destroyItem gets an item without children.
   while (Item* child = item->firstChild)
   {
      destroyChildren(child);
      destroyItem(child);
   }
}

void GuiTreeViewCtrl::removeAllChildren(S32 id)
{
   if (Item* item = getItem(id))
      destroyChildren(item);
   // The row list may still hold the recycled records until the next rebuild; drawing and hit
   // testing skip them by comparing with the table. An unknown id, 0 included, removes nothing.
   mTreeFlags |= RowsStale;
   deletePendingObjects();
}

bool GuiTreeViewCtrl::deleteItem(S32 id)
{
   if (id == 0)
   {
      destroyTree();
      return true;
   }
   Item* item = getItem(id);
   if (!item)
      return false;
   destroyChildren(item);
   destroyItem(item);
   // Besides dropping the rows, this deletes the queued objects at its end, after which the
   // control itself may be gone. Nothing but a constant is returned afterwards.
   buildVisibleTree(false);
   return true;
}

void GuiTreeViewCtrl::destroyTree()
{
   // Live records are in the table and destroyed ones in the recycle chain, their table slots
   // being null, so a record is freed once. Clearing the table also makes ids start from 1 again,
   // so ids kept from before this call may later name other items.
   for (Item* item : mItemTable)
      delete item;
   while (mRecycledItems)
   {
      Item* next = mRecycledItems->nextSibling;
      delete mRecycledItems;
      mRecycledItems = next;
   }
   mItemTable.clear();
   mVisibleRows.clear();
   mSelectedItems.clear();
   mFirstRoot = nullptr;
   mLiveItemCount = 0;
   mLastSelectedItem = 0;
   mSize.set(1, 0);
}

S32 GuiTreeViewCtrl::iconIndexForClassName(const char* className)
{
   // Null, empty and unlisted names get IconDefault. The comparison is exact, so "path" does not
   // match "Path".
   if (!className || !*className)
      return IconDefault;
   for (const ClassIcon& entry : kClassIcons)
      if (std::strcmp(entry.className, className) == 0)
         return entry.icon;
   return IconDefault;
}

// --- linking -------------------------------------------------------------------------------------

void GuiTreeViewCtrl::unlinkItem(Item* item)
{
   // Whatever pointed at the item, be it the previous sibling, the parent's firstChild or
   // mFirstRoot, is moved on to the next sibling. The item keeps its own children, so a whole
   // subtree can be unlinked and placed elsewhere.
   if (item->previousSibling)
      item->previousSibling->nextSibling = item->nextSibling;
   else if (item->parent && item->parent->firstChild == item)
      item->parent->firstChild = item->nextSibling;
   else if (mFirstRoot == item)
      mFirstRoot = item->nextSibling;
   if (item->nextSibling)
      item->nextSibling->previousSibling = item->previousSibling;
   item->parent = item->nextSibling = item->previousSibling = nullptr;
}

// Like the other linking methods, expects an item that is in no chain: its former neighbours are
// not corrected here, so a linked item must go through unlinkItem first.
void GuiTreeViewCtrl::appendChild(Item* parent, Item* item)
{
   item->parent = parent;
   item->nextSibling = nullptr;
   item->previousSibling = parent->lastChild();
   if (item->previousSibling)
      item->previousSibling->nextSibling = item;
   else
      parent->firstChild = item;
}

void GuiTreeViewCtrl::appendRoot(Item* item)
{
   item->parent = nullptr;
   item->nextSibling = nullptr;
   Item* last = mFirstRoot;
   while (last && last->nextSibling)
      last = last->nextSibling;
   item->previousSibling = last;
   if (last)
      last->nextSibling = item;
   else
      mFirstRoot = item;
}

void GuiTreeViewCtrl::insertAfter(Item* sibling, Item* item)
{
   item->parent = sibling->parent;
   item->previousSibling = sibling;
   // The old next sibling is copied and pointed back at the item before sibling->nextSibling is
   // overwritten; afterwards the rest of the chain could not be reached from the sibling.
   item->nextSibling = sibling->nextSibling;
   if (sibling->nextSibling)
      sibling->nextSibling->previousSibling = item;
   sibling->nextSibling = item;
}

void GuiTreeViewCtrl::insertBefore(Item* sibling, Item* item)
{
   item->parent = sibling->parent;
   item->nextSibling = sibling;
   item->previousSibling = sibling->previousSibling;
   // Without a previous sibling the item becomes the head of its chain, so the parent's firstChild
   // or, for a root, mFirstRoot must follow.
   if (sibling->previousSibling)
      sibling->previousSibling->nextSibling = item;
   else if (sibling->parent)
      sibling->parent->firstChild = item;
   else
      mFirstRoot = item;
   sibling->previousSibling = item;
}

void GuiTreeViewCtrl::makeFirstChild(Item* parent, Item* item)
{
   if (parent->firstChild)
   {
      insertBefore(parent->firstChild, item);
      return;
   }
   item->parent = parent;
   item->nextSibling = item->previousSibling = nullptr;
   parent->firstChild = item;
}

// --- script items --------------------------------------------------------------------------------

S32 GuiTreeViewCtrl::insertItem(S32 parentId, const char* text, const char* value,
                                const char* iconClassName, S32 normalImage, S32 expandedImage)
{
   // Two checks: an id outside the table was never given out, while one inside it may belong to a
   // destroyed item, whose slot is null. Parent 0 is valid and makes the item a root.
   if (parentId < 0 || parentId > S32(mItemTable.size()))
   {
      Con::errorf("GuiTreeViewCtrl::insertItem: invalid parent id!");
      return 0;
   }
   Item* parent = getItem(parentId);
   if (parentId != 0 && !parent)
   {
      Con::errorf("GuiTreeViewCtrl::insertItem: parent item invalid!");
      return 0;
   }
   Item* item = createItem(iconIndexForClassName(iconClassName));
   if (!item)
      return 0;
   item->text = orEmpty(text);
   item->value = orEmpty(value);
   item->normalImage = S8(normalImage);
   item->expandedImage = S8(expandedImage);
   if (!parent)
   {
      appendRoot(item);
      mTreeFlags |= RowsStale;
   }
   else
   {
      appendChild(parent, item);
      // A child of a collapsed parent has no row, so it triggers no rebuild; filling a closed
      // branch stays cheap. A RowsStale flag left by an earlier change still causes one below.
      if (parent->isExpanded())
         mTreeFlags |= RowsStale;
   }
   // Copied before the rebuild, which may run object scripts that delete the control and its
   // items.
   const S32 id = item->id;
   if (mTreeFlags & RowsStale)
      buildVisibleTree(false);
   return id;
}

bool GuiTreeViewCtrl::editItem(S32 id, const char* text, const char* value)
{
   Item* item = getItem(id);
   if (!item)
   {
      Con::errorf("GuiTreeViewCtrl::editItem: invalid item id!");
      return false;
   }
   if (item->isInspector())
   {
      Con::errorf("GuiTreeViewCtrl::editItem: item %d is inspector data and may not be modified!", id);
      return false;
   }
   item->text = orEmpty(text);
   item->value = orEmpty(value);
   buildVisibleTree(false);
   return true;
}

// Changes the open state and leaves the row list alone, so the effect shows after the next
// buildVisibleTree. Expanding opens the ancestors too, so that the item can be seen; collapsing
// touches this item alone. An item already in the wanted state returns early, with its ancestors
// as they are.
bool GuiTreeViewCtrl::setItemExpanded(S32 id, bool expand)
{
   Item* item = getItem(id);
   if (!item)
   {
      Con::errorf("GuiTreeViewCtrl::setItemExpanded: invalid item id!");
      return false;
   }
   if (item->isExpanded() == expand)
      return true;
   if (expand)
   {
      for (Item* p = item; p; p = p->parent)
      {
         if (p->state & VirtualParent)
            onVirtualItemExpand(p);
         p->setExpanded(true);
      }
   }
   else
   {
      if (item->state & VirtualParent)
         onVirtualItemCollapse(item);
      item->setExpanded(false);
   }
   return true;
}

// Hook for derived controls, called before the item's state changes. setItemExpanded ignores the
// result.
bool GuiTreeViewCtrl::onVirtualItemExpand(Item*)
{
   return true;
}

bool GuiTreeViewCtrl::onVirtualItemCollapse(Item*)
{
   return true;
}

// --- icons ---------------------------------------------------------------------------------------

bool GuiTreeViewCtrl::buildIconTable(const char* list)
{
   std::string paths = list ? list : kDefaultIconList;
   // Cuts the text at the first tab; without a tab find gives npos and the whole text stays.
   paths = paths.substr(0, paths.find('\t'));
   size_t start = 0;
   for (S32 index = 0; index < IconCount && start <= paths.size(); ++index)
   {
      // The last path has no ':' after it, so find gives npos and the end is clamped to the
      // length. For "a:b", slot 0 gets "a" and start becomes 2, slot 1 gets "b" and start becomes
      // 4, which is past the length 3 and ends the loop. Slots beyond the list keep the texture
      // they had, and paths beyond 32 are ignored.
      const size_t end = std::min(paths.find(':', start), paths.size());
      const std::string path = paths.substr(start, end - start);
      mIconTable[index] = GFXTexHandle(path.c_str(), &GFXDefaultPersistentProfile);
      start = end + 1;
   }
   return true;
}

// Indices outside 1 to 31 name no icon (0 is "none").
GFXTextureObject* GuiTreeViewCtrl::getIcon(S32 index) const
{
   if (index < 1 || index >= IconCount)
      return nullptr;
   return mIconTable[index];
}

// --- the visible rows ----------------------------------------------------------------------------

void GuiTreeViewCtrl::buildVisibleTree(bool force)
{
   // Filling a virtual item during the walk may ask for another rebuild. That nested call is
   // dropped, since it would clear the row list while the outer walk is appending to it.
   if (mTreeFlags & BuildingRows)
      return;
   mTreeFlags |= BuildingRows;
   mTreeFlags &= ~U32(RowsStale);
   mWidestRow = 0;
   mVisibleRows.clear();
   for (Item* root = mFirstRoot; root;)
   {
      // Read before the call, because buildItem destroys an inspector item whose object is gone
      // and destroyItem reuses nextSibling for the recycle chain.
      Item* next = root->nextSibling;
      buildItem(root, 0, force);
      root = next;
   }
   // The added 1 keeps the cell width at 1 or more even with no rows; hitTest refuses smaller
   // cells and divides by this width.
   mCellSize.set(mWidestRow + 1, mItemHeight);
   setSize(Point2I(1, S32(mVisibleRows.size())));
   syncSelection();
   mTreeFlags &= ~U32(BuildingRows);
   // Must stay the last step: a deleted object's script may delete this control, and no member is
   // used after it. The building flag is already off, so those scripts can rebuild the rows
   // themselves.
   deletePendingObjects();
}

// Adds the item's row and then those of its children, so rows run parent first, top to bottom.
// With force the children of collapsed items get rows too. An inactive or hidden control, or one
// without a profile, gets no rows at all.
void GuiTreeViewCtrl::buildItem(Item* item, S32 level, bool force)
{
   if (!mActive || !mVisible || !mProfile)
      return;
   if (item->isInspector() && !item->object)
   {
      destroyChildren(item);
      destroyItem(item);
      return;
   }
   // False means the item went away while it was being filled, so it must not be touched any more.
   if ((item->state & VirtualParent) && !fillVirtualItem(item, force))
      return;
   item->nestingLevel = U16(level);
   mVisibleRows.push_back(item);
   if (mFont.getObject())
   {
      const RectI* entry = bitmapRect(0);
      // Text, indent, first bitmap and one row height per level for icons. At level 1 with text
      // 50, tab 16, bitmap 16 and row height 20 this is 50 + 32 + 16 + 40 = 138, and the cell
      // becomes 139 wide if no row is wider.
      const S32 width = itemTextWidth(item) + (level + 1) * mTabSize +
                        (entry ? entry->extent.x : 0) + (level + 1) * mItemHeight;
      mWidestRow = std::max(mWidestRow, width);
   }
   if (!item->isExpanded() && !force)
      return;
   for (Item* child = item->firstChild; child;)
   {
      Item* next = child->nextSibling;
      buildItem(child, level + 1, force);
      child = next;
   }
}

// Re-selects the rows that mSelected names, without callbacks.
void GuiTreeViewCtrl::syncSelection()
{
   for (Item* row : mVisibleRows)
   {
      SimObject* object = row->inspected();
      for (S32 entry : mSelected)
      {
         // An entry may be an item id or an object id, so both are tried. An entry already
         // represented in mSelectedItems is skipped: this keeps repeated rebuilds from adding a
         // row twice, and an object shown in two rows is selected in just one of them.
         bool taken = false;
         if (entry == row->id)
         {
            for (Item* s : mSelectedItems)
               taken = taken || s->id == entry;
         }
         else if (object && entry == S32(object->getId()))
         {
            for (Item* s : mSelectedItems)
            {
               SimObject* sObject = s->inspected();
               taken = taken || (s->isInspector() ? sObject && S32(sObject->getId()) == entry
                                                  : s->id == entry);
            }
         }
         else
            continue;
         if (taken)
            continue;
         row->state |= Selected;
         // Added at the front to keep the newest-first order, so of several rows restored in one
         // pass the lowest ends up first. The break stops further entries from adding the same row
         // again.
         mSelectedItems.push_front(row);
         break;
      }
   }
}

// A linear search by pointer; -1 also for an item inside a collapsed branch, which has no row.
S32 GuiTreeViewCtrl::rowOf(const Item* item) const
{
   for (U32 row = 0; row < mVisibleRows.size(); ++row)
      if (mVisibleRows[row] == item)
         return S32(row);
   return -1;
}

// --- drawing -------------------------------------------------------------------------------------

S32 GuiTreeViewCtrl::bitmapCount()
{
   return mProfile ? mProfile->splitBitmapArray() : 0;
}

// Null for an index outside the array, so callers have to test the result. The pointer goes into
// the profile's own array and is meant for immediate use.
const RectI* GuiTreeViewCtrl::bitmapRect(S32 index)
{
   if (index < 0 || index >= bitmapCount())
      return nullptr;
   return &mProfile->mBitmapArrayRects[U32(index)];
}

S32 GuiTreeViewCtrl::treeLineImage(const Item* item) const
{
   const S32 more = item->nextSibling ? 1 : 0;
   if (!item->isParent())
      return more ? LineLeafMore : LineLeafLast;
   const S32 above = item->parent || item->previousSibling ? 2 : 0;
   // The four variants of each state lie side by side: add 1 when a sibling follows and 2 when
   // something is above. A collapsed child with a next sibling gives 7 + 1 + 2 = 10, an expanded
   // lone root gives 3.
   return (item->isExpanded() ? LineExpanded : LineCollapsed) + more + above;
}

// Measured again in the control's font while it has one (awake); the
// cached width otherwise.
S32 GuiTreeViewCtrl::itemTextWidth(Item* item)
{
   if (GFont* font = mFont.getObject())
   {
      const std::string text = item->displayText();
      item->textWidth = S32(font->getStrWidth(reinterpret_cast<const UTF8*>(text.c_str())));
   }
   return item->textWidth;
}

void GuiTreeViewCtrl::drawIcon(S32 icon, S32& x, S32 y)
{
   GFXTextureObject* texture = getIcon(icon);
   GFXDevice* device = GFXDevice::getActive();
   if (!texture || !device)
      return;
   const S32 height = S32(texture->getBitmapHeight());
   x += S32(texture->getBitmapWidth());
   // Centres the icon when at least two pixels are to spare, otherwise draws it at the top of the
   // row: a 16 pixel icon in a row of 20 moves down 2, a 19 pixel one stays at 0.
   const S32 down = mItemHeight >= height + 2 ? (mItemHeight - height) / 2 : 0;
   device->drawBitmapAt(texture, Point2I(x, y + down));
}

void GuiTreeViewCtrl::onRender(Point2I offset, const RectI& updateRect)
{
   Parent::onRender(offset, updateRect);
   GFXDevice* device = GFXDevice::getActive();
   if (!device)
      return;
   device->setClipRect(updateRect);
   if (!mSupportMouseDragging || mDragMidPoint == NomDragMidPoint)
      return;
   // The drop marker lies on the boundary between two rows. With rows of 20 and drag cell 3,
   // "above" draws at 60 below the offset and "below" at 80, the top of the next row.
   const S32 row = mDragMidPoint == AbovemDragMidPoint ? mCurrentDragCell : mCurrentDragCell + 1;
   const F32 y = F32(offset.y + row * mItemHeight);
   device->drawLine(F32(offset.x), y, F32(offset.x + 250), y, ColorI(128, 128, 128, 255));
   device->drawRotatedSquare(Point2F(F32(offset.x + 125), y), 6.0f, 1.5707964f);
}

// The row's tree lines at offset.y: the continuation lines of its
// ancestors' levels, the hover piece and its own line image, whose width
// it answers (0 when it has none).
S32 GuiTreeViewCtrl::drawTreeLines(const Item* item, const Point2I& offset)
{
   GFXDevice* device = GFXDevice::getActive();
   GFXTextureObject* lines = mProfile->mTextureHandle;
   // Draws one image of the profile's bitmap array and gives its width, or 0 when the array or
   // texture lacks it, so that a missing piece takes no room in the row.
   auto drawPiece = [&](S32 index, S32 x) -> S32 {
      const RectI* rect = bitmapRect(index);
      if (!rect || !lines)
         return 0;
      device->drawBitmapSR(lines, Point2I(x, offset.y), *rect);
      return rect->extent.x;
   };
   const S32 indent = offset.x + item->nestingLevel * mTabSize;
   if (mTreeFlags & DrawTreeLines)
   {
      S32 x = indent;
      const Item* ancestor = item->parent;
      // Walks from the parent outwards, one tab to the left per level. For an item at level 2 with
      // tabs of 16 the indent is 32, the parent's column 16 and the grandparent's 0; a column gets
      // a line if that ancestor has a sibling further down.
      for (S32 level = 0; ancestor && level < item->nestingLevel; ++level, ancestor = ancestor->parent)
      {
         x -= mTabSize;
         if (ancestor->nextSibling)
            drawPiece(LineContinue, x);
      }
   }
   if (item->isParent() && (item->state & MouseOverExpander))
      drawPiece(LineHover, indent);
   return drawPiece(treeLineImage(item), indent);
}

// An inspector row's lock and hidden marks and its type icon (a group's
// open or closed folder, the instant group's own); a script row's image.
void GuiTreeViewCtrl::drawRowIcons(Item* item, S32& x, S32 y)
{
   SimObject* object = item->inspected();
   if (!object)
   {
      drawIcon(item->isExpanded() ? item->expandedImage : item->normalImage, x, y);
      return;
   }
   GFXDevice* device = GFXDevice::getActive();
   // A mark that does not apply is passed as 0, for which getIcon gives null, so it is neither
   // drawn nor given room.
   for (const S32 mark : {object->isLocked() ? IconLocked : 0, object->isHidden() ? IconHidden : 0})
      if (GFXTextureObject* texture = getIcon(mark))
      {
         x += S32(texture->getBitmapWidth());
         device->drawBitmapAt(texture, Point2I(x, y));
      }
   const bool group = dynamic_cast<SimGroup*>(object) != nullptr;
   // The result is stored in the item. Icon 1 is for an expanded group; a collapsed one, or a set
   // that is not a group, gets 2. The instant group test comes after this so that its 3 or 4 wins.
   if (item->isParent())
      item->icon = group && item->isExpanded() ? 1 : 2;
   if (item->id == mInstantGroupItem && group)
      item->icon = item->isExpanded() ? 3 : 4;
   drawIcon(item->icon, x, y);
}

// The text from x, on its background when selected or under the mouse.
void GuiTreeViewCtrl::drawRowText(Item* item, S32 x, S32 y)
{
   GFXDevice* device = GFXDevice::getActive();
   const std::string text = item->displayText();
   RectI textRect(x + mTextOffset, y, itemTextWidth(item) + 2 * mTextOffset, mCellSize.y);
   x += mTextOffset;
   ColorI color = mProfile->mFontColor;
   // Selection wins over hovering for both text colour and background. The instant group then
   // overrides the text colour alone, leaving the background as chosen here.
   if (item->state & Selected)
   {
      color = mProfile->mFontColorSEL;
      device->fillRectI(textRect, mProfile->mFillColorHL);
   }
   else if (item->state & MouseOverText)
   {
      color = mProfile->mFontColorHL;
      device->fillRectI(textRect, mProfile->mFontColorNA);
   }
   if (item->id == mInstantGroupItem)
      color = mProfile->mFontColorHL;
   GFont* font = mFont.getObject();
   if (!font)
      return;
   device->mBitmapModulation = GFXVertexColor(color);
   // Centres the text vertically; a font taller than the row would give a negative shift, so it is
   // held at 0 and starts at the row's top.
   const S32 down = std::max(0, (mItemHeight - S32(font->getHeight())) / 2);
   device->drawTextUtf8(font, Point2I(x + 2, y + down), reinterpret_cast<const UTF8*>(text.c_str()),
                        U32(text.size()), mProfile->mFontColors, 9);
}

void GuiTreeViewCtrl::onRenderCell(Point2I offset, Point2I cell, bool, bool)
{
   if (cell.y < 0 || cell.y >= S32(mVisibleRows.size()))
   {
      Con::warnf("GuiTreeViewCtrl::onRenderCell: invalid cell (%d, %d)", cell.x, cell.y);
      return;
   }
   Item* item = mVisibleRows[U32(cell.y)];
   GFXDevice* device = GFXDevice::getActive();
   // A row may outlive its item until the next rebuild. Reading its id is still valid, because a
   // destroyed record stays allocated until destroyTree, which empties the row list as well; the
   // null table slot then tells that the item is gone.
   if (getItem(item->id) != item || (item->isInspector() && !item->object) || !device || !mProfile)
      return;
   // The text of the previously drawn row leaves its font colour in the modulation, which would
   // tint this row's bitmaps.
   device->mBitmapModulation = GFXVertexColor(ColorI(255, 255, 255, 255));
   const S32 lineWidth = drawTreeLines(item, offset);
   // The icons advance x by their widths, and the line image's width is added for the text alone.
   // At level 1 with tab, line image and icon of 16 each, the line image is at 16, the icon at 32
   // and the text starts from 48, plus the text offset.
   S32 x = offset.x + item->nestingLevel * mTabSize;
   drawRowIcons(item, x, offset.y);
   drawRowText(item, x + lineWidth, offset.y);
}

// --- hit testing ---------------------------------------------------------------------------------

bool GuiTreeViewCtrl::hitTest(const Point2I& globalPoint, Item*& item, U32& flags)
{
   item = nullptr;
   flags = 0;
   const Point2I local = globalToLocalCoord(globalPoint);
   if (local.x < 0 || local.y < 0 || mCellSize.x < 1 || mCellSize.y < 1)
      return false;
   // Whole-number division gives the cell: with rows of 20, a local y of 65 is row 3. Negative
   // coordinates were refused above because they would round towards 0 and appear to hit the first
   // row.
   const Point2I cell(local.x / mCellSize.x, local.y / mCellSize.y);
   if (!isValidCell(cell))
      return false;
   flags |= OnRow;
   if (cell.y >= S32(mVisibleRows.size()))
      return false;
   item = mVisibleRows[U32(cell.y)];
   if (getItem(item->id) != item)
   {
      item = nullptr;
      return false;
   }
   // The zones are tested from left to right, so each test needs just its right edge. With level
   // 2, tab 16, an image of 16, text offset 2 and text 50, the indent ends at 32, the image at 48
   // and the text at 100.
   const S32 indent = item->nestingLevel * mTabSize;
   if (local.x < indent)
   {
      flags |= OnIndent;
      return true;
   }
   S32 imageIndex;
   if (item->isInspector())
      imageIndex = item->isExpanded() ? LineExpanded : LineCollapsed;
   else
      imageIndex = item->isExpanded() ? item->expandedImage : item->normalImage;
   const RectI* image = bitmapRect(imageIndex);
   const S32 imageEnd = indent + (image ? image->extent.x : 0);
   if (local.x < imageEnd)
   {
      flags |= OnImage;
      return true;
   }
   if (local.x < imageEnd + mTextOffset + itemTextWidth(item))
      flags |= OnText;
   return true;
}
