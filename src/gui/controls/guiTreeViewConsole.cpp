// GuiTreeViewCtrl: the script methods.
#include "gui/controls/guiTreeViewCtrl.h"

#include "console/console.h"
#include "console/sim.h"
#include "console/simObjects/simSet.h"
#include "platform/platformString.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace
{
// Gives null for an id the tree does not know, so each caller has to check the result before using
// it.
GuiTreeViewCtrl::Item* treeItemArg(GuiTreeViewCtrl* tree, const char* arg)
{
   return tree->getItem(strToInt(arg));
}

// The id of a linked item, 0 for none; an error for an invalid id.
S32 linkedItemId(GuiTreeViewCtrl* tree, const char* arg, const char* method,
                 GuiTreeViewCtrl::Item* GuiTreeViewCtrl::Item::*link)
{
   // The pointer to member picks which neighbour to read, so the four getters below share one
   // lookup and one error text; method only names the caller in that message.
   GuiTreeViewCtrl::Item* item = treeItemArg(tree, arg);
   if (!item)
   {
      Con::errorf("GuiTreeViewCtrl::%s: invalid item id!", method);
      return 0;
   }
   GuiTreeViewCtrl::Item* linked = item->*link;
   return linked ? linked->id : 0;
}

// Looks at the direct children only and returns the first match, without regard to case. Inspector
// items are passed over, as their value is not taken from the value string: getItemValue reads it
// from their object. An unknown parent gives null without an error, just like a parent with no
// match.
GuiTreeViewCtrl::Item* childWithValue(GuiTreeViewCtrl* tree, const char* parentArg, const char* value)
{
   GuiTreeViewCtrl::Item* parent = treeItemArg(tree, parentArg);
   for (GuiTreeViewCtrl::Item* child = parent ? parent->firstChild : nullptr; child;
        child = child->nextSibling)
      if (!child->isInspector() && strcasecmp(child->value.c_str(), value) == 0)
         return child;
   return nullptr;
}

const char* treeReturnText(const char* text)
{
   const size_t length = std::strlen(text);
   char* out = Con::getReturnBuffer(U32(length + 1));
   // The extra byte carries the terminator along. The text must not be null, as strlen reads it;
   // getItemText replaces a null text with an empty one first.
   std::memcpy(out, text, length + 1);
   return out;
}
} // namespace

ConsoleMethod(GuiTreeViewCtrl, insertItem, S32, 4, 8,
              "(parent, text[, value[, iconClassName[, normalImage[, expandedImage]]]])")
{
   // argc includes the method name and the object, so argv[2] is the first argument and a call
   // with only parent and text has argc 4. The missing value and class name then become empty
   // strings and both image numbers 0.
   return object->insertItem(strToInt(argv[2]), argv[3], argc > 4 ? argv[4] : "",
                             argc > 5 ? argv[5] : "", argc > 6 ? strToInt(argv[6]) : 0,
                             argc > 7 ? strToInt(argv[7]) : 0);
}

ConsoleMethod(GuiTreeViewCtrl, editItem, bool, 5, 5, "(item, text, value)")
{
   return object->editItem(strToInt(argv[2]), argv[3], argv[4]);
}

ConsoleMethod(GuiTreeViewCtrl, removeItem, bool, 3, 3, "(item)")
{
   return object->deleteItem(strToInt(argv[2]));
}

ConsoleMethod(GuiTreeViewCtrl, clear, void, 2, 2, "()")
{
   // Id 0 stands for the whole tree here. removeItem passes its id to the same call, so a script
   // that gives it 0 clears the tree too.
   object->deleteItem(0);
}

ConsoleMethod(GuiTreeViewCtrl, removeAllChildren, void, 3, 3, "(item)")
{
   object->removeAllChildren(strToInt(argv[2]));
}

ConsoleMethod(GuiTreeViewCtrl, buildIconTable, bool, 3, 3, "(icons)")
{
   return object->buildIconTable(argv[2]);
}

ConsoleMethod(GuiTreeViewCtrl, buildVisibleTree, void, 3, 3, "(force)")
{
   object->buildVisibleTree(strToBool(argv[2]));
}

ConsoleMethod(GuiTreeViewCtrl, open, void, 3, 4, "(set[, editable = true])")
{
   SimSet* set = nullptr;
   // A name that finds nothing, or an object that is not a set, opens the root group instead of
   // failing.
   if (!Sim::findObject(argv[2], set) || !set)
      set = Sim::getRootGroup();
   object->inspectObject(set, argc > 3 ? strToBool(argv[3]) : true);
}

ConsoleMethod(GuiTreeViewCtrl, expandItem, bool, 3, 4, "(item[, expand = true])")
{
   return object->setItemExpanded(strToInt(argv[2]), argc > 3 ? strToBool(argv[3]) : true);
}

ConsoleMethod(GuiTreeViewCtrl, scrollVisible, void, 3, 3, "(item)")
{
   if (GuiTreeViewCtrl::Item* item = treeItemArg(object, argv[2]))
      object->scrollVisible(item);
}

ConsoleMethod(GuiTreeViewCtrl, moveItemUp, void, 3, 3, "(item)")
{
   object->moveItemUp(strToInt(argv[2]));
}

ConsoleMethod(GuiTreeViewCtrl, moveItemDown, void, 3, 3, "(item)")
{
   object->moveItemDown(strToInt(argv[2]));
}

ConsoleMethod(GuiTreeViewCtrl, getFirstRootItem, S32, 2, 2, "()")
{
   return object->getFirstRootId();
}

ConsoleMethod(GuiTreeViewCtrl, getChild, S32, 3, 3, "(item)")
{
   // Gives the first child; a script walks on from it with getNextSibling until that returns 0.
   return linkedItemId(object, argv[2], "getChild", &GuiTreeViewCtrl::Item::firstChild);
}

ConsoleMethod(GuiTreeViewCtrl, getParent, S32, 3, 3, "(item)")
{
   return linkedItemId(object, argv[2], "getParent", &GuiTreeViewCtrl::Item::parent);
}

ConsoleMethod(GuiTreeViewCtrl, getNextSibling, S32, 3, 3, "(item)")
{
   return linkedItemId(object, argv[2], "getNextSibling", &GuiTreeViewCtrl::Item::nextSibling);
}

ConsoleMethod(GuiTreeViewCtrl, getPrevSibling, S32, 3, 3, "(item)")
{
   return linkedItemId(object, argv[2], "getPrevSibling", &GuiTreeViewCtrl::Item::previousSibling);
}

ConsoleMethod(GuiTreeViewCtrl, getItemCount, S32, 2, 2, "()")
{
   return object->getItemCount();
}

ConsoleMethod(GuiTreeViewCtrl, getItemText, const char*, 3, 3, "(item)")
{
   GuiTreeViewCtrl::Item* item = treeItemArg(object, argv[2]);
   if (!item)
   {
      Con::errorf("GuiTreeViewCtrl::getItemText: invalid item id!");
      return "";
   }
   const char* text = item->getText();
   return treeReturnText(text ? text : "");
}

ConsoleMethod(GuiTreeViewCtrl, getItemValue, const char*, 3, 3, "(item)")
{
   GuiTreeViewCtrl::Item* item = treeItemArg(object, argv[2]);
   if (!item)
   {
      Con::errorf("GuiTreeViewCtrl::getItemValue: invalid item id!");
      return "";
   }
   // An inspector item stands for a simulation object, so its value is that object's id; with no
   // object it is an empty string.
   if (item->isInspector())
      return item->object ? treeReturnText(item->object->getIdString()) : "";
   return treeReturnText(item->value.c_str());
}

ConsoleMethod(GuiTreeViewCtrl, getTextToRoot, const char*, 4, 4, "(item, delimiter)")
{
   return object->getTextToRoot(strToInt(argv[2]), argv[3]);
}

ConsoleMethod(GuiTreeViewCtrl, findItemByName, S32, 3, 3, "(text)")
{
   return object->findItemByName(argv[2]);
}

ConsoleMethod(GuiTreeViewCtrl, findItemByObjectId, S32, 3, 3, "(objectId)")
{
   return object->findItemByObjectId(strToInt(argv[2]));
}

ConsoleMethod(GuiTreeViewCtrl, getSelectedItem, S32, 2, 2, "()")
{
   return object->getSelectedItemId();
}

ConsoleMethod(GuiTreeViewCtrl, getSelectedObject, S32, 2, 2, "()")
{
   return object->getSelectedObjectId();
}

ConsoleMethod(GuiTreeViewCtrl, getSelectedItemsCount, S32, 2, 2, "()")
{
   return S32(object->getSelectedItems().size());
}

// Each id followed by a blank, within 1024 bytes.
ConsoleMethod(GuiTreeViewCtrl, getSelectedItemList, const char*, 2, 2, "()")
{
   constexpr U32 Room = 1024;
   char* out = Con::getReturnBuffer(Room);
   out[0] = 0;
   U32 used = 0;
   for (S32 id : object->getSelectedIds())
   {
      char entry[16];
      // Id 12 becomes "12 ", 3 characters; the longest, "-2147483648 ", has 12, so 16 bytes are
      // enough.
      const U32 length = U32(std::snprintf(entry, sizeof(entry), "%d ", id));
      // One byte is kept for the terminator: at 1020 used, an entry of 3 ends at 1023 and fits,
      // while one of 4 reaches 1024 and stops the list. What was gathered so far is still
      // returned, with no id cut in half.
      if (used + length >= Room)
      {
         Con::errorf("GuiTreeViewCtrl::getSelectedItemList - Not enough room to return our object list");
         break;
      }
      // Copying length + 1 bytes moves the terminator too, which the next entry overwrites, so the
      // buffer is a complete string after every pass.
      std::memcpy(out + used, entry, length + 1);
      used += length;
   }
   return out;
}

ConsoleMethod(GuiTreeViewCtrl, selectItem, bool, 3, 4, "(item[, select = true])")
{
   // Leaving out the second argument selects the item; deselecting takes an explicit false.
   return object->setItemSelected(strToInt(argv[2]), argc > 3 ? strToBool(argv[3]) : true);
}

ConsoleMethod(GuiTreeViewCtrl, addSelection, void, 3, 3, "(item)")
{
   object->addSelection(strToInt(argv[2]));
}

ConsoleMethod(GuiTreeViewCtrl, removeSelection, void, 3, 3, "(item)")
{
   object->removeSelection(strToInt(argv[2]));
}

ConsoleMethod(GuiTreeViewCtrl, addChildSelectionByValue, void, 4, 4, "(parent, value)")
{
   if (GuiTreeViewCtrl::Item* child = childWithValue(object, argv[2], argv[3]))
      object->addSelection(child->id);
}

ConsoleMethod(GuiTreeViewCtrl, removeChildSelectionByValue, void, 4, 4, "(parent, value)")
{
   if (GuiTreeViewCtrl::Item* child = childWithValue(object, argv[2], argv[3]))
      object->removeSelection(child->id);
}

ConsoleMethod(GuiTreeViewCtrl, clearSelection, void, 2, 2, "()")
{
   object->clearSelection();
}

ConsoleMethod(GuiTreeViewCtrl, deleteSelection, void, 2, 2, "()")
{
   object->deleteSelection();
}

ConsoleMethod(GuiTreeViewCtrl, lockSelection, void, 2, 3, "([lock = true])")
{
   // Called without an argument it locks; unlocking takes an explicit false.
   object->lockSelection(argc > 2 ? strToBool(argv[2]) : true);
}
