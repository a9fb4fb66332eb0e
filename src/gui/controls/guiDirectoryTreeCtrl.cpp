// GuiDirectoryTreeCtrl: filling the tree from the mod paths, opening
// directories and selecting paths.
#include "gui/controls/guiDirectoryTreeCtrl.h"

#include "console/console.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "platform/platformFile.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>

IMPLEMENT_CONOBJECT(GuiDirectoryTreeCtrl);

namespace
{
// The folder icons: index 1 open, 2 closed.
constexpr const char* FolderIcons = "common/ui/folder:common/ui/folder:common/ui/folder_closed";
constexpr S32 ClosedFolder = 2;
constexpr S32 OpenFolder = 1;

// The names of the directories directly below a directory.
Vector<StringTableEntry> subdirectoriesOf(std::string path)
{
   // Drops every trailing slash but keeps a lone "/": "mods/base//" becomes "mods/base".
   while (path.size() > 1 && path.back() == '/')
      path.pop_back();
   Vector<StringTableEntry> names;
   Platform::dumpDirectories(path.c_str(), names, 0, true);
   return names;
}
} // namespace

GuiDirectoryTreeCtrl::GuiDirectoryTreeCtrl()
{
   mBounds.set(0, 0, 200, 100);
   mDestroyOnSleep = false;
   mSupportMouseDragging = false;
   mMultipleSelections = false;
}

bool GuiDirectoryTreeCtrl::onAdd()
{
   if (!Parent::onAdd())
      return false;
   buildIconTable(FolderIcons);
   return true;
}

bool GuiDirectoryTreeCtrl::onWake()
{
   SimObjectPtr<GuiDirectoryTreeCtrl> self = this;
   if (!Parent::onWake())
      return false;
   if (!self)
      return true;
   // The tree is built anew at each wake, so directories created or removed since the last one are
   // picked up.
   destroyTree();
   // The exclusion list belongs to the platform layer, not to this control: earlier entries are
   // lost. It must be filled before the first directory is listed below.
   Platform::clearExcludedDirectories();
   Platform::addExcludedDirectory(".svn");
   Platform::addExcludedDirectory("CVS");
   const std::string modPaths = ResManager::get() ? ResManager::get()->getModPaths() : "";
   const std::string cwd = Platform::getWorkingDirectory();
   size_t from = 0;
   // The <= and the min let the last entry end without a ';'. For "common;game" the first pass
   // takes "common" and sets from to 7; the second finds no ';', takes "game" up to 11 and sets
   // from to 12, which ends the loop.
   while (from <= modPaths.size())
   {
      const size_t end = std::min(modPaths.find(';', from), modPaths.size());
      const std::string mod = modPaths.substr(from, end - from);
      from = end + 1;
      if (mod.empty())
         continue;
      const Vector<StringTableEntry> names = subdirectoriesOf(cwd + "/" + mod + "/");
      // The mod's name leads each path, so the subdirectories gather under one top item named
      // after the mod.
      for (StringTableEntry name : names)
         addPathToTree((mod + "/" + name).c_str());
      if (names.empty())
         addPathToTree((cwd + "/" + mod + "/").c_str());
   }
   return true;
}

// --- adding paths --------------------------------------------------------------------------------

void GuiDirectoryTreeCtrl::addPathToTree(const char* path)
{
   if (!path)
   {
      Con::errorf("GuiDirectoryTreeCtrl::addPathToTree - Invalid Path!");
      return;
   }
   const char* slash = std::strchr(path, '/');
   const std::string first = slash ? std::string(path, size_t(slash - path)) : std::string(path);
   // An existing top item is reused: with a root "common", the path "common/ui" adds just "ui"
   // below it. A path that is only the root's name passes an empty rest, for which addBelow
   // inserts nothing.
   for (Item* root = mFirstRoot; root; root = root->nextSibling)
      if (root->value == first)
      {
         addBelow(root, slash ? slash + 1 : "");
         return;
      }
   addBelow(nullptr, path);
}

// Handles one component a call and recurses with the rest. Below "common", the path "ui/icons"
// first finds or makes "common/ui", then "common/ui/icons" below that. Existing children are
// matched by their whole value without regard to case.
void GuiDirectoryTreeCtrl::addBelow(Item* parent, const char* path)
{
   if (*path == '/')
      ++path;
   const char* slash = std::strchr(path, '/');
   const std::string component = slash ? std::string(path, size_t(slash - path)) : std::string(path);
   const char* rest = slash ? slash + 1 : nullptr;
   Item* item = nullptr;
   if (parent)
   {
      const std::string full = parent->value + "/" + component;
      for (Item* child = parent->firstChild; child && !item; child = child->nextSibling)
         if (strcasecmp(child->value.c_str(), full.c_str()) == 0)
            item = child;
      if (!item)
      {
         // Reached with an empty path or a doubled slash; there is no name to make an item from.
         if (component.empty())
            return;
         // The parent is about to get a real child, so it no longer stands for unread contents.
         parent->state &= ~U32(VirtualParent);
         item = getItem(insertItem(parent->id, component.c_str(), full.c_str(), "", ClosedFolder, OpenFolder));
      }
   }
   else
      item = getItem(insertItem(0, component.c_str(), component.c_str(), "", ClosedFolder, OpenFolder));
   if (!item)
      return;
   // The path ends here, also when it has a trailing slash. The item is left closed, and below the
   // top level it is marked virtual if its directory has subdirectories, so these are read when it
   // is opened.
   if (!rest || !*rest)
   {
      item->setExpanded(false);
      if (parent && Platform::hasSubDirectory(item->value.c_str()))
         item->state |= VirtualParent;
      return;
   }
   addBelow(item, rest);
}

// --- opening and selecting -----------------------------------------------------------------------

bool GuiDirectoryTreeCtrl::onVirtualItemExpand(Item* item)
{
   // Contents are read for an item that is already marked expanded; for others there is nothing to
   // do, which is not a failure.
   if (!item || !item->isExpanded())
      return true;
   if (item->value.empty())
   {
      Con::errorf("GuiDirectoryTreeCtrl::onVirtualParentExpand - Unable to retrieve item value!");
      return false;
   }
   const Vector<StringTableEntry> names = subdirectoriesOf(item->value);
   // Each new child is closed and, where it has subdirectories of its own, virtual, so one opening
   // reads one level of names.
   for (StringTableEntry name : names)
      addBelow(item, name);
   if (!names.empty())
      item->setExpanded(true);
   // Needed for an empty directory too, where addBelow never ran and could not clear the mark.
   item->state &= ~U32(VirtualParent);
   buildVisibleTree(false);
   return true;
}

void GuiDirectoryTreeCtrl::onItemSelected(Item* item)
{
   // Id and value are copied first: the script below may delete the item or the tree, and after it
   // the item pointer is not used.
   const S32 id = item->id;
   const std::string value = item->value;
   SimObjectPtr<GuiDirectoryTreeCtrl> self = this;
   Con::executefObject(this, 2, "onSelectPath", value.c_str());
   if (!self)
      return;
   // Stored after the callback, so a script asking for the selected path inside onSelectPath still
   // gets the previous one.
   mSelectedPath = StringTable::insert(value.c_str(), true);
   if (Item* still = getItem(id); still && Platform::hasSubDirectory(value.c_str()))
      still->state |= VirtualParent;
}

// Walks siblings and, through recursion, all levels below them, parents before children; a null
// first ends the recursion.
void GuiDirectoryTreeCtrl::collectItemsWithValue(Item* first, const char* value, Vector<S32>& ids) const
{
   for (Item* item = first; item; item = item->nextSibling)
   {
      if (strcasecmp(item->value.c_str(), value) == 0)
         ids.push_back(item->id);
      collectItemsWithValue(item->firstChild, value, ids);
   }
}

bool GuiDirectoryTreeCtrl::setSelectedPath(const char* path)
{
   if (!path)
      return false;
   // A path with no directory adds nothing, but can still select items that already carry that
   // value.
   if (Platform::directoryExists(path))
      addPathToTree(path);
   Vector<S32> ids;
   collectItemsWithValue(mFirstRoot, path, ids);
   SimObjectPtr<GuiDirectoryTreeCtrl> self = this;
   // Selecting runs scripts: each item is looked up again by id.
   for (S32 id : ids)
   {
      if (!self || !getItem(id))
         continue;
      getItem(id)->setExpanded(true);
      // Dropping the old selection before each match leaves the last surviving match selected when
      // several items have the same value.
      clearSelection();
      setItemSelected(id, true);
      // Ancestor ids are gathered before any is opened, so no parent pointer is followed while
      // opening changes the tree. For "common/ui/icons" the list holds "common/ui", then "common".
      Vector<S32> ancestors;
      for (Item* item = self ? getItem(id) : nullptr; item && item->parent; item = item->parent)
         ancestors.push_back(item->parent->id);
      for (S32 ancestor : ancestors)
         if (self)
            setItemExpanded(ancestor, true);
      if (!self)
         return false;
      // Rebuilt before scrolling, so that the rows just opened have their places.
      buildVisibleTree(false);
      if (Item* item = getItem(id))
         scrollVisible(item);
   }
   return false;
}

// --- script methods ------------------------------------------------------------------------------

ConsoleMethod(GuiDirectoryTreeCtrl, getSelectedPath, const char*, 2, 2, "()")
{
   // No path is stored before the first selection; scripts get an empty string then.
   return object->getSelectedPath() ? object->getSelectedPath() : "";
}

ConsoleMethod(GuiDirectoryTreeCtrl, setSelectedPath, bool, 3, 3, "(path)")
{
   return object->setSelectedPath(argv[2]);
}
