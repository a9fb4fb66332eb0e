// CreatorTree: the object creator's list, a tree of named groups and items
// (an item's value is typically the script that creates the object), drawn
// one node per row with expand boxes and connector lines. The tree owns its
// nodes; ids are unique within it and counted afresh by "clear". The
// visible list (expanded groups descended only) is rebuilt after every
// change. Releasing the mouse runs the control's action. Main thread only.
#pragma once

#include "gui/core/guiArrayCtrl.h"

#include <memory>
#include <string>
#include <vector>

class CreatorTree : public GuiArrayCtrl
{
public:
   typedef GuiArrayCtrl Parent;
   DECLARE_CONOBJECT(CreatorTree);

   static constexpr S32 TabWidth = 11;  // indent per level and row height
   static constexpr S32 TextMargin = 5; // after the last indent, before the name

   struct Node
   {
      enum Flags : U32
      {
         Group = 1,
         Expanded = 2,
         Selected = 4,
         Root = 8,
      };
      U32 flags = 0;
      S32 id = 0;
      S32 depth = 0; // set when the visible list is built; root children 0
      Node* parent = nullptr;
      std::vector<std::unique_ptr<Node>> children; // groups only, in insertion order
      // Kept as given: interning would fold the letter case of one text
      // into another's.
      std::string name;
      std::string value;

      bool isGroup() const { return flags & Group; }
      bool isExpanded() const { return flags & Expanded; }
      bool isSelected() const { return flags & Selected; }
      bool isRoot() const { return flags & Root; }
      bool isLastChild() const;
      // An item anywhere below this group.
      bool hasItemBelow() const;
   };

   CreatorTree();

   void clear();
   // -1 when the parent is missing or not a group. A group of the same name
   // (any letter case) under the parent is returned instead of a new one.
   S32 addGroup(S32 parentId, const char* name);
   S32 addItem(S32 parentId, const char* name, const char* value);
   Node* findNode(S32 id) const;
   // The first selected node, depth first descending into groups; -1 for none.
   S32 getSelected() const;
   // True when the file name is longer than the type, starts with the
   // world's first letter and continues with the type (letter case ignored).
   static bool fileNameMatch(const char* world, const char* type, const char* fileName);

   const std::vector<Node*>& getVisible() const { return mVisible; }
   void toggleNode(Node* node);
   void buildVisibleTree();

   bool onWake() override;
   void onMouseDown(const GuiEventInfo& event) override;
   void onMouseUp(const GuiEventInfo& event) override;
   void onMouseDragged(const GuiEventInfo& event) override;
   void onRenderCell(Point2I offset, Point2I cell, bool selected, bool mouseOver) override;

private:
   // A new root (id 0) and id counter, nothing visible.
   void resetRoot();
   Node* createNode(S32 parentId, const char* name, const char* value, bool group);
   void expandNode(Node* node);
   void collapseNode(Node* node);
   void visit(Node* node, S32 depth);
   S32 textWidth(const char* text);
   void drawConnectors(const Node& node, const Point2I& offset);

   std::unique_ptr<Node> mRoot;
   S32 mNextId = 1;
   std::vector<Node*> mVisible; // the shown nodes in display order
   S32 mMaxWidth = 0;           // the widest row in pixels
};
