/*
 * Keeps a tree of groups and items, flattens its open part into a list of rows, and draws and
 * clicks on that list. Adding a node or pressing on one changes the tree and then runs
 * buildVisibleTree, which refills mVisible, the depths, the cell width and the grid size. Drawing
 * and mouse hits index mVisible by row, so its pointers must be cleared whenever the nodes are
 * freed. Selection is a flag on the node; a rebuild wipes it from the visible rows, so it is set
 * afterwards. Script calls name nodes by id.
 */
#include "editor/creatorTree.h"

#include "console/console.h"
#include "gfx/font/gFont.h"
#include "gfx/gfxDevice.h"
#include "gui/core/guiControlProfile.h"
#include "platform/platformString.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <strings.h>

IMPLEMENT_CONOBJECT(CreatorTree);

// --- nodes -------------------------------------------------------------------------------------

bool CreatorTree::Node::isLastChild() const
{
   // The root has no parent and counts as last. back() is reached only through a parent that holds
   // this node, so that list is not empty.
   return !parent || parent->children.back().get() == this;
}

bool CreatorTree::Node::hasItemBelow() const
{
   // Groups alone do not count: a group holding nothing but empty groups answers false, while one
   // item at any depth is enough for true.
   for (const auto& child : children)
      if (!child->isGroup() || child->hasItemBelow())
         return true;
   return false;
}

CreatorTree::CreatorTree()
{
   resetRoot();
}

void CreatorTree::resetRoot()
{
   // Replacing the root frees the whole old tree, so the pointers in mVisible dangle until the
   // clear below. The new root keeps the default id 0 and the next node gets 1.
   mRoot = std::make_unique<Node>();
   mRoot->flags = Node::Group | Node::Expanded | Node::Root;
   mNextId = 1;
   mVisible.clear();
}

void CreatorTree::clear()
{
   resetRoot();
   buildVisibleTree();
}

CreatorTree::Node* CreatorTree::createNode(S32 parentId, const char* name, const char* value,
                                           bool group)
{
   Node* parent = findNode(parentId);
   // A negative id finds nothing, so the -1 of a failed addGroup can be passed on as a parent and
   // simply fails here again.
   if (!parent || !parent->isGroup())
      return nullptr;
   auto node = std::make_unique<Node>();
   node->id = mNextId++;
   node->flags = group ? Node::Group : 0;
   node->parent = parent;
   node->name = name ? name : "";
   node->value = value ? value : "";
   parent->children.push_back(std::move(node));
   // The whole visible list is rebuilt for each node added, which also drops the selection of any
   // visible row.
   buildVisibleTree();
   // The local pointer was moved from above, so the node is fetched back from the end of its
   // parent's list.
   return parent->children.back().get();
}

S32 CreatorTree::addGroup(S32 parentId, const char* name)
{
   // Only direct child groups are compared: with a group "Shapes" present, "shapes" returns its
   // id, but an item called "Shapes" does not prevent a new group.
   if (Node* parent = findNode(parentId); parent && parent->isGroup())
      for (const auto& child : parent->children)
         if (child->isGroup() && strcasecmp(child->name.c_str(), name ? name : "") == 0)
            return child->id;
   Node* node = createNode(parentId, name, nullptr, true);
   return node ? node->id : -1;
}

S32 CreatorTree::addItem(S32 parentId, const char* name, const char* value)
{
   // Items are not matched by name; two calls with the same name make two nodes with different
   // ids.
   Node* node = createNode(parentId, name, value, false);
   return node ? node->id : -1;
}

namespace
{
CreatorTree::Node* findBelow(CreatorTree::Node* node, S32 id)
{
   if (node->id == id)
      return node;
   for (const auto& child : node->children)
      if (CreatorTree::Node* found = findBelow(child.get(), id))
         return found;
   return nullptr;
}

const CreatorTree::Node* firstSelected(const CreatorTree::Node* node)
{
   // The starting node itself is not tested. A selected group is found before a selected node
   // inside it, and closed groups are searched too.
   for (const auto& child : node->children)
   {
      if (child->isSelected())
         return child.get();
      if (const CreatorTree::Node* found = firstSelected(child.get()))
         return found;
   }
   return nullptr;
}
} // namespace

CreatorTree::Node* CreatorTree::findNode(S32 id) const
{
   return id < 0 ? nullptr : findBelow(mRoot.get(), id);
}

S32 CreatorTree::getSelected() const
{
   const Node* node = firstSelected(mRoot.get());
   return node ? node->id : -1;
}

bool CreatorTree::fileNameMatch(const char* world, const char* type, const char* fileName)
{
   // The name needs one character for the world's letter plus the whole type. World "Lush" and
   // type "rock" accept "lrock1": l matches L, "rock" follows, and the rest is ignored. An empty
   // world matches nothing.
   const size_t typeLength = std::strlen(type);
   if (std::strlen(fileName) < typeLength + 1)
      return false;
   // The casts keep characters above 127 from reaching tolower as negative values, which it does
   // not accept.
   if (std::tolower(U8(fileName[0])) != std::tolower(U8(world[0])))
      return false;
   return strncasecmp(fileName + 1, type, typeLength) == 0;
}

// --- expanding and the visible list ------------------------------------------------------------

void CreatorTree::expandNode(Node* node)
{
   // The ancestors are opened as well, so the node's own row becomes visible. An item may get the
   // flag too; visit ignores it there because it tests isGroup first.
   for (; node; node = node->parent)
      node->flags |= Node::Expanded;
}

void CreatorTree::collapseNode(Node* node)
{
   if (node->isRoot())
      return;
   // Inner groups are closed as well, so opening this group again shows only its direct children.
   for (const auto& child : node->children)
      if (child->isGroup())
         collapseNode(child.get());
   node->flags &= ~(Node::Expanded | Node::Selected);
}

void CreatorTree::toggleNode(Node* node)
{
   if (node->isExpanded())
      collapseNode(node);
   else
      expandNode(node);
}

S32 CreatorTree::textWidth(const char* text)
{
   GFont* font = mFont.getObject();
   return font && text ? S32(font->getStrWidth(reinterpret_cast<const UTF8*>(text))) : 0;
}

void CreatorTree::visit(Node* node, S32 depth)
{
   for (const auto& child : node->children)
   {
      child->depth = depth;
      child->flags &= ~Node::Selected;
      mVisible.push_back(child.get());
      // The name starts one tab after the node's indent, as onRenderCell draws it: 40 pixels of
      // text at depth 2 need 40 + 3 * 11 + 5 = 78.
      mMaxWidth = std::max(mMaxWidth, textWidth(child->name.c_str()) + (depth + 1) * TabWidth + TextMargin);
      if (child->isGroup() && child->isExpanded())
         visit(child.get(), depth + 1);
   }
}

void CreatorTree::buildVisibleTree()
{
   mVisible.clear();
   // visit only raises this value, so without the reset it would keep the width of rows that are
   // now hidden.
   mMaxWidth = 0;
   visit(mRoot.get(), 0);
   mCellSize.set(mMaxWidth + 1, TabWidth);
   setSize(Point2I(1, S32(mVisible.size())));
}

bool CreatorTree::onWake()
{
   SimObjectPtr<GuiControl> self = this; // the onWake script may delete it
   if (!Parent::onWake() || !self)
      return false;
   // Names are measured again after the parent's wake, because a rebuild made without a font
   // counts each name as 0 pixels wide.
   buildVisibleTree();
   return true;
}

// --- input -------------------------------------------------------------------------------------

void CreatorTree::onMouseDown(const GuiEventInfo& event)
{
   const Point2I local = globalToLocalCoord(event.mousePoint);
   // Negative values must go before the division: -5 / 11 is 0, so a point above the list would
   // hit the first row. A cell width of 0 would divide by zero.
   if (local.x < 0 || local.y < 0 || mCellSize.x <= 0)
      return;
   const S32 row = local.y / TabWidth, column = local.x / mCellSize.x;
   if (column >= mSize.x || row >= S32(mVisible.size()))
      return;
   Node* node = mVisible[size_t(row)];
   const S32 indent = TabWidth * node->depth;
   if (local.x < indent)
      return;
   // At depth 2 the indent is 22, so x from 22 to 33 toggles on a single press. Elsewhere on the
   // row, or for a group without children, it takes a double click.
   if (node->isGroup() && !node->children.empty() && local.x <= indent + TabWidth)
      toggleNode(node); // the expand box
   else if (event.mouseClickCount > 1)
      toggleNode(node);
   // The rebuild clears the flag on visible rows, so it is set afterwards. The node pointer stays
   // valid because rebuilding frees no nodes; row numbers may have changed.
   buildVisibleTree();
   node->flags |= Node::Selected;
}

void CreatorTree::onMouseUp(const GuiEventInfo&)
{
   // No position is tested, so a release after a press that hit no row runs the action too.
   onAction();
}

void CreatorTree::onMouseDragged(const GuiEventInfo&)
{
}

// --- drawing -----------------------------------------------------------------------------------

void CreatorTree::drawConnectors(const Node& node, const Point2I& offset)
{
   // Neither the device nor mProfile is tested here; onRenderCell does so before it calls.
   GFXDevice* device = GFXDevice::getActive();
   const ColorI& line = mProfile->mFontColor;
   const S32 x = offset.x + node.depth * TabWidth, y = offset.y;
   if (node.isGroup())
   {
      device->drawRectFill(Point2I(x + 2, y + 1), Point2I(x + 10, y + 9), mProfile->mFillColor);
      device->drawRectOutline(Point2I(x + 2, y + 1), Point2I(x + 10, y + 9), line);
      device->drawLine(F32(x + 4), F32(y + 5), F32(x + 9), F32(y + 5), line);
      // The upright stroke turns the minus of an open group into the plus of a closed one.
      if (!node.isExpanded())
         device->drawLine(F32(x + 6), F32(y + 3), F32(x + 6), F32(y + 8), line);
   }
   else
   {
      device->drawLine(F32(x + 6), F32(y + 5), F32(x + 11), F32(y + 5), line);
      // A last child's line stops at the middle of its row; any other line runs on to meet the
      // next sibling.
      if (node.isLastChild())
         device->drawLine(F32(x + 6), F32(y - 1), F32(x + 6), F32(y + 5), line);
      else
         device->drawLine(F32(x + 6), F32(y - 5), F32(x + 6), F32(y + 11), line);
   }
   // The lines of the ancestors whose siblings continue below this row.
   for (const Node* up = node.parent; up && !up->isRoot(); up = up->parent)
      if (!up->isLastChild())
      {
         // An ancestor at depth 1 gives 11 + 6 = 17 pixels, the same column in which that
         // ancestor's own siblings draw their lines.
         const F32 column = F32(offset.x + TabWidth * up->depth + 6);
         device->drawLine(column, F32(y - 2), column, F32(y + 11), line);
      }
}

void CreatorTree::onRenderCell(Point2I offset, Point2I cell, bool, bool)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device || !mProfile || cell.y < 0 || cell.y >= S32(mVisible.size()))
      return;
   const Node& node = *mVisible[size_t(cell.y)];
   drawConnectors(node, offset);
   GFont* font = mFont.getObject();
   if (!font || node.name.empty())
      return;
   ColorI color = mProfile->mFontColor;
   // Selection wins over the node's kind. Items are dark blue, groups with an item somewhere below
   // dark red, and groups without one keep the profile's colour.
   if (node.isSelected())
      color = mProfile->mFontColorHL;
   else if (!node.isGroup())
      color = ColorI(0, 0, 128, 255);
   else if (node.hasItemBelow())
      color = ColorI(128, 0, 0, 255);
   device->mBitmapModulation = color;
   device->drawText(font, Point2I(offset.x + (node.depth + 1) * TabWidth + TextMargin, offset.y),
                    reinterpret_cast<const UTF8*>(node.name.c_str()));
}

// --- script methods ----------------------------------------------------------------------------

namespace
{
// A node's text for a script result (empty for a missing node).
const char* resultText(const CreatorTree::Node* node, const std::string CreatorTree::Node::*field)
{
   if (!node)
      return "";
   const std::string& text = node->*field;
   // The text is copied into the console's buffer, so the result does not depend on the node
   // staying alive.
   char* result = Con::getReturnBuffer(U32(text.size() + 1));
   std::memcpy(result, text.c_str(), text.size() + 1);
   return result;
}
} // namespace

ConsoleMethod(CreatorTree, clear, void, 2, 2, "")
{
   object->clear();
}

ConsoleMethod(CreatorTree, addGroup, S32, 4, 4, "(parent, name)")
{
   return object->addGroup(strToInt(argv[2]), argv[3]);
}

ConsoleMethod(CreatorTree, addItem, S32, 5, 5, "(parent, name, value)")
{
   return object->addItem(strToInt(argv[2]), argv[3], argv[4]);
}

ConsoleMethod(CreatorTree, getName, const char*, 3, 3, "(node)")
{
   return resultText(object->findNode(strToInt(argv[2])), &CreatorTree::Node::name);
}

ConsoleMethod(CreatorTree, getValue, const char*, 3, 3, "(node)")
{
   return resultText(object->findNode(strToInt(argv[2])), &CreatorTree::Node::value);
}

ConsoleMethod(CreatorTree, getParent, S32, 3, 3, "(node)")
{
   const CreatorTree::Node* node = object->findNode(strToInt(argv[2]));
   // A top-level node answers 0, the root's id; the root itself and an unknown id both answer -1.
   return node && node->parent ? node->parent->id : -1;
}

ConsoleMethod(CreatorTree, isGroup, bool, 3, 3, "(node)")
{
   const CreatorTree::Node* node = object->findNode(strToInt(argv[2]));
   return node && node->isGroup();
}

ConsoleMethod(CreatorTree, getSelected, S32, 2, 2, "")
{
   return object->getSelected();
}

ConsoleMethod(CreatorTree, fileNameMatch, bool, 5, 5, "(world, type, fileName)")
{
   return CreatorTree::fileNameMatch(argv[2], argv[3], argv[4]);
}
