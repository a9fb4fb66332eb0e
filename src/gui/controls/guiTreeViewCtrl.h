// GuiTreeViewCtrl: a hierarchy of items shown as rows of a one-column grid,
// indented by level, with tree lines from the profile's bitmap array,
// optional icons and a text per row.
//
// Items are either script items (a text, a value and two icon indices) or
// inspector items, which stand for a simulation object; a tree opened on a
// set mirrors its members, nested sets filled in when their item is
// expanded, and rearranging the items by drag and drop or by keys moves the
// objects between and within the sets to match.
//
// The control owns its item records. A destroyed item's record is kept for
// reuse (its id is the next one given out) until the whole tree is
// destroyed. Ids are 1 to 32767: past that many live items insertItem fails.
//
// Two selection lists: mSelectedItems, the selected items, newest first;
// mSelected, the ids (item ids, or object ids) asked to be selected, which
// outlives the items and re-selects rows after every rebuild of the rows.
//
// Any script callback may delete the control or the inspected objects:
// items are held across callbacks by id and looked up again. Main thread
// only.
#pragma once

#include "gui/core/guiArrayCtrl.h"

#include <string>
#include <vector>

class SimSet;

class GuiTreeViewCtrl : public GuiArrayCtrl
{
public:
   typedef GuiArrayCtrl Parent;

   // Item state bits.
   enum ItemState : U32
   {
      Selected = 1 << 0,
      Expanded = 1 << 1,
      MouseOverExpander = 1 << 3,
      MouseOverText = 1 << 4,
      InspectorData = 1 << 5,
      VirtualParent = 1 << 6,
   };
   // Tree flags.
   enum TreeFlags : U32
   {
      RowsStale = 1 << 0,
      Editable = 1 << 2,
      DrawTreeLines = 1 << 3,
      BuildingRows = 1 << 4,
   };
   // What a point hits (hitTest).
   enum HitFlags : U32
   {
      OnIndent = 1 << 0,
      OnImage = 1 << 1,
      OnText = 1 << 2,
      OnRow = 1 << 3,
   };
   enum DragMidPoint : S32
   {
      NomDragMidPoint = 0,
      AbovemDragMidPoint = 1,
      BelowmDragMidPoint = 2,
   };
   // Tree-line images of the profile's bitmap array.
   enum TreeImage : S32
   {
      LineLeafLast = 1,
      LineLeafMore = 2,
      LineExpanded = 3,
      LineCollapsed = 7,
      LineContinue = 11,
      LineHover = 12,
   };
   static constexpr S32 IconCount = 32;
   static constexpr S32 MaxItems = 32767;
   // Icons of the default table.
   static constexpr S32 IconHidden = 11;
   static constexpr S32 IconLocked = 14;
   static constexpr S32 IconDefault = 29;

   struct Item
   {
      U32 state = 0;
      SimObjectPtr<GuiControlProfile> owningProfile;
      S16 id = 0;
      U16 nestingLevel = 0;
      Item* parent = nullptr;
      Item* firstChild = nullptr;
      Item* nextSibling = nullptr;
      Item* previousSibling = nullptr;
      S32 icon = 0;
      S32 textWidth = 0;
      S8 normalImage = 0;
      S8 expandedImage = 0;
      std::string text;
      std::string value;
      SimObjectPtr<SimObject> object;

      bool isInspector() const { return (state & InspectorData) != 0; }
      bool isExpanded() const;
      void setExpanded(bool expanded);
      bool isParent() const;
      // Empty for an inspector item without object.
      std::string displayText() const;
      SimObject* inspected() const { return isInspector() ? object.getObject() : nullptr; }
      Item* lastChild() const;
      bool hasAncestor(const Item* ancestor) const;

      // The accessors check the kind and log an error for the wrong one.
      void setNormalImage(S8 image);
      void setExpandedImage(S8 image);
      S8 getNormalImage() const;
      S8 getExpandedImage() const;
      const char* getText() const;
      const char* getValue() const;
      void setText(const char* text);
      void setValue(const char* value);
      SimObject* getObject() const;
      void setObject(SimObject* object);
   };

   GuiTreeViewCtrl();
   ~GuiTreeViewCtrl() override;
   DECLARE_CONOBJECT(GuiTreeViewCtrl);
   static void registerFields();

   // --- the control ------------------------------------------------------------------------------
   void onRender(Point2I offset, const RectI& updateRect) override;
   bool onWake() override;
   void onSleep() override;
   void onPreRender() override;
   void onMouseUp(const GuiEventInfo& event) override;
   void onMouseDown(const GuiEventInfo& event) override;
   void onMouseMove(const GuiEventInfo& event) override;
   void onMouseDragged(const GuiEventInfo& event) override;
   void onMouseEnter(const GuiEventInfo& event) override;
   void onMouseLeave(const GuiEventInfo& event) override;
   void onRightMouseDown(const GuiEventInfo& event) override;
   void onMiddleMouseDown(const GuiEventInfo& event) override;
   bool onKeyDown(const GuiEventInfo& event) override;
   void onRenderCell(Point2I offset, Point2I cell, bool selected, bool mouseOver) override;

   // Fills an inspector item's children from its set (once it is expanded,
   // or always with force); false when the item went away.
   virtual bool fillVirtualItem(Item* item, bool force);
   virtual bool onVirtualItemExpand(Item* item);
   virtual bool onVirtualItemCollapse(Item* item);
   // Raises "onSelect" and, for a leaf, "onInspect".
   virtual void onItemSelected(Item* item);

   // --- items (guiTreeViewCtrl.cpp) ------------------------------------------------------------
   Item* getItem(S32 id) const;
   // Null (with an error) when the ids are used up.
   Item* createItem(S32 icon);
   void destroyChildren(Item* item);
   // destroyChildren, then the objects of removed inspector items are
   // deleted; the rows are rebuilt later.
   void removeAllChildren(S32 id);
   // 0 destroys the whole tree. The objects of removed inspector items are
   // deleted last, when the items are gone.
   bool deleteItem(S32 id);
   // Frees every item without deleting objects; mSelected stays.
   void destroyTree();
   S32 insertItem(S32 parentId, const char* text, const char* value, const char* iconClassName,
                  S32 normalImage, S32 expandedImage);
   bool editItem(S32 id, const char* text, const char* value);
   bool setItemExpanded(S32 id, bool expand);
   // A ':'-separated list of bitmap paths (up to the first tab); null for
   // the default list.
   bool buildIconTable(const char* list);
   static S32 iconIndexForClassName(const char* className);
   void buildVisibleTree(bool force = false);
   bool hitTest(const Point2I& globalPoint, Item*& item, U32& flags);

   // --- selection and inspector mode (guiTreeViewSelection.cpp) --------------------------------
   void addSelection(S32 id);
   void removeSelection(S32 id);
   bool setItemSelected(S32 id, bool select);
   void clearSelection();
   void deleteSelection();
   void lockSelection(bool lock);
   void inspectObject(SimSet* set, bool editable);
   void addInspectorRow(Item* parent, SimObject* object);
   void setInstantGroup(SimObject* object);
   bool scrollVisible(Item* item);
   bool moveItemUp(S32 id);
   bool moveItemDown(S32 id);
   // Interned; empty on an error.
   const char* getTextToRoot(S32 id, const char* delimiter);
   // The set an item's objects belong to: the object of the first
   // inspector item from the item up, when it is a set.
   static SimSet* parentSetOf(Item* item);

   // --- reading ----------------------------------------------------------------------------------
   S32 getItemCount() const { return mLiveItemCount; }
   S32 getFirstRootId() const;
   S32 getSelectedItemId() const { return mLastSelectedItem; }
   S32 getSelectedObjectId() const;
   S32 findItemByName(const char* text) const;
   S32 findItemByObjectId(S32 objectId) const;
   // The first inspector item, in table order, whose object has the id.
   Item* findInspectorItem(S32 objectId) const;
   const Vector<Item*>& getSelectedItems() const { return mSelectedItems; }
   const Vector<S32>& getSelectedIds() const { return mSelected; }
   const Vector<Item*>& getVisibleRows() const { return mVisibleRows; }
   S32 getItemHeight() const { return mItemHeight; }
   bool isEditable() const { return (mTreeFlags & Editable) != 0; }
   GFXTextureObject* getIcon(S32 index) const;

protected:
   // --- items --------------------------------------------------------------------------------------
   // Unlinks and recycles the item; its object, when registered, is queued
   // for deletion (deletePendingObjects).
   S32 destroyItem(Item* item);
   // Deletes the queued objects; their scripts may delete this control.
   void deletePendingObjects();
   void buildItem(Item* item, S32 level, bool force);
   void syncSelection();
   // The item's row, or -1.
   S32 rowOf(const Item* item) const;
   S32 bitmapCount();
   const RectI* bitmapRect(S32 index);
   S32 treeLineImage(const Item* item) const;
   S32 itemTextWidth(Item* item);
   // Each icon moves x on by its width first and is drawn there.
   void drawIcon(S32 icon, S32& x, S32 y);
   S32 drawTreeLines(const Item* item, const Point2I& offset);
   void drawRowIcons(Item* item, S32& x, S32 y);
   void drawRowText(Item* item, S32 x, S32 y);

   // --- linking ------------------------------------------------------------------------------------
   // Takes the item out of its sibling chain (and the root chain).
   void unlinkItem(Item* item);
   void appendChild(Item* parent, Item* item);
   void appendRoot(Item* item);
   void insertAfter(Item* sibling, Item* item);
   void insertBefore(Item* sibling, Item* item);
   void makeFirstChild(Item* parent, Item* item);

   // --- selection ----------------------------------------------------------------------------------
   void flagSelected(Item* item);
   bool isItemInSelection(const Item* item) const;
   void dropFromSelection(Item* item);
   void pushSelectedId(S32 id);
   void eraseSelectedId(S32 id, const Item* item);
   // Raises a callback with one number; false when it deleted this control.
   bool raiseWithId(const char* callback, S32 id);
   void expandForMove(Item* parent);
   // Moving objects between sets is planned as steps while the items are
   // relinked and run once the items are settled: adding an object to a
   // group may run its scripts, which may delete the objects, the sets or
   // this control. Steps hold the objects by safe pointers.
   struct SetStep
   {
      enum Kind
      {
         Remove, // object out of set
         Add,    // object into set, at the end
         Before, // object moved in front of other in set
         After,  // object moved right after other in set
      } kind;
      SimObjectPtr<SimSet> set;
      SimObjectPtr<SimObject> object;
      SimObjectPtr<SimObject> other;
   };
   typedef std::vector<SetStep> SetSteps;
   static void runSetSteps(const SetSteps& steps);
   static void moveChildObjects(Item* first, Item* stop, SimSet* oldSet, SimSet* newSet,
                                SetSteps& steps);
   static void removeKeepingOrder(SimSet* set, SimObject* object, SetSteps& steps);
   // Places an item's object in the set where its siblings say it goes.
   static void placeAmongSiblings(Item* item, SimSet* set, SetSteps& steps);

   // --- input (guiTreeViewInput.cpp) -----------------------------------------------------------
   void clearHoverBits(S32 row);
   // Marks the expander or text under the point; false when no item is hit.
   bool setHoverBits(const Point2I& globalPoint);
   bool moveSelectionTo(Item* from, Item* to);
   void selectRangeTo(Item* hit);
   bool keyMoveSelection(Item* item, U8 keyCode);
   bool keyRearrange(Item* item, U8 keyCode);
   // Whether an item may move below the parent (null: to the roots).
   static bool holdsObjectsOf(const Item* parent, const Item* item);
   // Moves one selected item to the drop target; false when the drop ends
   // (or the sets' scripts deleted this control). targetId: the target's,
   // or that of the parent that took its place.
   bool dropItem(Item* item, Item* target, S32& targetId);

   Vector<Item*> mItemTable;
   Vector<Item*> mVisibleRows;
   Vector<Item*> mSelectedItems;
   Vector<S32> mSelected;
   S32 mLiveItemCount = 0;
   Item* mRecycledItems = nullptr;
   Item* mFirstRoot = nullptr;
   S32 mInstantGroupItem = 0;
   S32 mWidestRow = 0;
   S32 mLastSelectedItem = 0;
   U32 mTreeFlags = DrawTreeLines;
   GFXTexHandle mIconTable[IconCount];

   S32 mTabSize = 16;
   S32 mTextOffset = 2;
   bool mFullRowSelect = false;
   S32 mItemHeight = 20;
   bool mDestroyOnSleep = true;
   bool mSupportMouseDragging = true;
   bool mMultipleSelections = true;
   bool mDeleteObjectAllowed = true;
   bool mDragToItemAllowed = true;

   S32 mLastDropRow = 0;
   S32 mCurrentDragCell = 0;
   S32 mHoverDragRow = 0;
   S32 mDragMidPoint = NomDragMidPoint;
   bool mDragged = false;

   S32 mRefreshCounter = 0;
   S32 mRefreshInterval = 30;

   std::vector<SimObjectPtr<SimObject>> mPendingDeletes;
};
