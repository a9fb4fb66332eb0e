// GuiDirectoryTreeCtrl: a tree view of the directories below the resource
// manager's mod paths. Each item is a directory: its text the directory's
// own name, its value its path relative to the working directory. A
// directory's subdirectories become items only when it is opened; until
// then an item whose directory has subdirectories is a virtual parent.
// Selecting an item raises "onSelectPath" (path), the one script the
// control runs of its own; the control and the item are looked up again
// after it. Main thread only.
#pragma once

#include "gui/controls/guiTreeViewCtrl.h"

class GuiDirectoryTreeCtrl : public GuiTreeViewCtrl
{
public:
   typedef GuiTreeViewCtrl Parent;

   GuiDirectoryTreeCtrl();
   DECLARE_CONOBJECT(GuiDirectoryTreeCtrl);

   bool onAdd() override;
   bool onWake() override;
   bool onVirtualItemExpand(Item* item) override;
   void onItemSelected(Item* item) override;

   // Adds the directories of a '/'-separated path as nested items, reusing
   // the items that exist.
   void addPathToTree(const char* path);
   // Adds an existing directory's path, then selects (only) and shows every
   // item whose path it is. Always false.
   bool setSelectedPath(const char* path);
   StringTableEntry getSelectedPath() const { return mSelectedPath; }

private:
   // Adds path below the item (null: at the top) and gives the last one.
   void addBelow(Item* parent, const char* path);
   void collectItemsWithValue(Item* first, const char* value, Vector<S32>& ids) const;

   StringTableEntry mSelectedPath = nullptr;
};
