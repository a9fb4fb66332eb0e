// GuiStackControl: the layout along either axis.
#include "gui/containers/guiStackCtrl.h"

#include "console/consoleTypes.h"

#include <algorithm>
#include <vector>

// Lines up the visible children along one axis and fits the stack around them. Waking, resizing,
// and adding, removing or reordering children lead to updateStack, which picks the axis and runs
// one pass. The pass resizes the children and the stack itself, which can call back into
// updateStack; mResizing makes those inner calls return at once. Handlers may delete controls
// midway, so the pass walks a snapshot and keeps rechecking the stack and the children.
IMPLEMENT_CONOBJECT(GuiStackControl);

namespace
{
const EnumTable::Enums kHorizStackingEnums[] = {
   {GuiStackControl::HorizStackLeft, "Left to Right"},
   {GuiStackControl::HorizStackRight, "Right to Left"},
};
// The leading count must equal the entries of the array above it, here and in the two tables
// below.
const EnumTable kHorizStackingTable = {2, kHorizStackingEnums};

const EnumTable::Enums kVertStackingEnums[] = {
   {GuiStackControl::VertStackTop, "Top to Bottom"},
   {GuiStackControl::VertStackBottom, "Bottom to Top"},
};
const EnumTable kVertStackingTable = {2, kVertStackingEnums};

const EnumTable::Enums kStackingTypeEnums[] = {
   {GuiStackControl::StackingVertical, "Vertical"},
   {GuiStackControl::StackingHorizontal, "Horizontal"},
   {GuiStackControl::StackingDynamic, "Dynamic"},
};
const EnumTable kStackingTypeTable = {3, kStackingTypeEnums};
} // namespace

GuiStackControl::GuiStackControl()
{
   mMinExtent.set(24, 24);
}

void GuiStackControl::registerFields()
{
   addGroup("Stacking");
   addField("StackingType", TypeEnum, Offset(mStackingType, GuiStackControl), 1, &kStackingTypeTable);
   addField("HorizStacking", TypeEnum, Offset(mHorizStacking, GuiStackControl), 1,
            &kHorizStackingTable);
   addField("VertStacking", TypeEnum, Offset(mVertStacking, GuiStackControl), 1,
            &kVertStackingTable);
   addField("Padding", TypeS32, Offset(mStackPadding, GuiStackControl));
   endGroup("Stacking");
   Parent::registerFields();
}

void GuiStackControl::updateStack()
{
   if (mResizing)
      return;
   SimObjectPtr<GuiStackControl> self = this; // children's handlers may run scripts
   mResizing = true;
   const Point2I extent = mBounds.extent;
   // The axis comes from the extent before the pass: a dynamic stack of 200 by 100 runs
   // horizontally, one of 100 by 200 vertically, and a square one matches neither test, so its
   // children stay put.
   const bool horizontal = mStackingType == StackingHorizontal ||
                           (mStackingType == StackingDynamic && extent.x > extent.y);
   const bool vertical = mStackingType == StackingVertical ||
                         (mStackingType == StackingDynamic && extent.y > extent.x);
   if (horizontal)
      stackHorizontally();
   else if (vertical)
      stackVertically();
   if (self)
      mResizing = false;
}

void GuiStackControl::stackHorizontally()
{
   if (mHorizStacking != HorizStackLeft)
      return;
   SimObjectPtr<GuiStackControl> self = this;
   const S32 height = mBounds.extent.y;
   S32 x = 0;
   for (const Held& child : childSnapshot())
   {
      if (!self)
         return;
      if (!child || !child->isVisible())
         continue;
      child->resize(Point2I(x, 0), Point2I(child->getExtent().x, height));
      // The width is read back because the child may have settled on another one. Widths 40 and 60
      // with padding 4 put the children at 0 and 44 and leave x at 108, the last padding included.
      if (child)
         x += child->getExtent().x + mStackPadding;
   }
   // The stack widens to hold the row but isn't narrowed when the row is shorter.
   if (self && mBounds.extent.x < x)
      resize(mBounds.point, Point2I(x, height));
}

// Children first take the stack's width, then the stack takes their
// height, then they are placed: from the top down, or from the stack's
// bottom up (the first child lowest, each with the padding above it).
void GuiStackControl::stackVertically()
{
   SimObjectPtr<GuiStackControl> self = this;
   const S32 width = mBounds.extent.x;
   std::vector<Held> shown;
   S32 content = 0;
   for (const Held& child : childSnapshot())
   {
      if (!self)
         return;
      if (!child || !child->isVisible())
         continue;
      // Width first, because a child's height may depend on it; the final position waits for the
      // second loop.
      child->resize(child->getPosition(), Point2I(width, child->getExtent().y));
      if (!child)
         continue;
      shown.push_back(child);
      content += child->getExtent().y + mStackPadding;
   }
   if (!self)
      return;
   // Unlike the horizontal case this also shrinks the stack, down to its minimum height.
   if (mBounds.extent.y != content)
      resize(mBounds.point, Point2I(width, std::max(content, mMinExtent.y)));
   if (!self)
      return;
   const bool upward = mVertStacking == VertStackBottom;
   // Heights 30 and 50 with padding 5 make the content 90: downward the children go to 0 and 35,
   // upward to 60 and 5.
   S32 y = upward ? mBounds.extent.y : 0;
   for (const Held& child : shown)
   {
      if (!self)
         return;
      if (!child)
         continue;
      const S32 height = child->getExtent().y;
      if (upward)
         y -= height;
      child->resize(Point2I(0, y), Point2I(width, height));
      y += upward ? -mStackPadding : height + mStackPadding;
   }
}

// Unlike a plain control's, the children are not told: the layout places them.
void GuiStackControl::resize(const Point2I& newPosition, const Point2I& newExtent)
{
   SimObjectPtr<GuiStackControl> self = this;
   invalidate();
   const Point2I extent(std::max(newExtent.x, mMinExtent.x), std::max(newExtent.y, mMinExtent.y));
   // Only a change of size is the parent's business, as with any control.
   const bool resized = extent != mBounds.extent;
   mBounds.point = newPosition;
   mBounds.extent = extent;
   if (GuiControl* parent = getParent(); parent && resized)
      parent->onChildResized(this);
   if (!self)
      return;
   invalidate();
   // Within a running pass this does nothing; from outside it starts one, so a new width reaches
   // the children of a vertical stack.
   updateStack();
}

void GuiStackControl::onChildResized(GuiControl*)
{
   updateStack();
}

bool GuiStackControl::reorderChild(SimObject* object, SimObject* target)
{
   const bool moved = Parent::reorderChild(object, target);
   // Runs whether or not the parent moved anything; the result returned is the parent's.
   updateStack();
   return moved;
}

void GuiStackControl::addObject(SimObject* object)
{
   SimObjectPtr<GuiStackControl> self = this;
   Parent::addObject(object);
   if (self)
      updateStack();
}

void GuiStackControl::removeObject(SimObject* object)
{
   SimObjectPtr<GuiStackControl> self = this;
   Parent::removeObject(object);
   if (self && !isRemoved()) // not while the stack itself goes
      updateStack();
}

bool GuiStackControl::onWake()
{
   SimObjectPtr<GuiStackControl> self = this;
   if (!Parent::onWake() || !self)
      return false;
   updateStack();
   return true;
}

ConsoleMethod(GuiStackControl, updateStack, void, 2, 2, "()")
{
   object->updateStack();
}
