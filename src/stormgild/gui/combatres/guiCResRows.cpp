/*
 * Provides the behaviour shared by the result rows and the scrolling container that holds them. A
 * row's onAdd makes only the highlight; the subclass then calls addButton for its buttons and
 * addHighlight last, since child order decides what is drawn on top. Pointer events on the row and
 * on its buttons both switch that highlight. The container registers a content control inside a
 * scroll control, takes rows through addRow and deletes them in its own onRemove. Safe pointers
 * are tested throughout because adding objects or running row actions can delete them.
 */
#include "stormgild/gui/combatres/guiCResRows.h"

#include "stormgild/gui/combatres/combatResSupport.h"
#include "stormgild/gui/combatres/guiCResButton.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiCResObjectContainer);

// --- a row ---------------------------------------------------------------------------------------

bool GuiCResObject::onAdd()
{
   SimObjectPtr<GuiCResObject> self = this;
   if (!Parent::onAdd())
      return false;
   if (!self)
      return true;
   // Registered but not yet a child: added now it would lie beneath the buttons that the subclass
   // makes later. It covers (1, 1) to (739, 67), just inside the 741 x 68 area of the three
   // buttons.
   auto* highlight = new GuiBitmapCtrl;
   highlight->setStaticField("profile", "gui_profile_default");
   highlight->setBitmap("vexa/client/gui/combat_res/images/row_highlight");
   highlight->setPosition(Point2I(1, 1));
   highlight->setExtent(Point2I(738, 66));
   mHighlight = registerOrDelete(highlight);
   if (GuiBitmapCtrl* made = mHighlight)
      made->setVisible(false);
   return true;
}

void GuiCResObject::onRemove()
{
   // The highlight is deleted here also when it never became a child.
   deleteParts(mLeftButton, mMiddleButton, mRightButton, mHighlight);
   Parent::onRemove();
}

void GuiCResObject::onMouseEnter(const GuiEventInfo& event)
{
   SimObjectPtr<GuiCResObject> self = this;
   Parent::onMouseEnter(event);
   if (self)
      showHighlight(true);
}

void GuiCResObject::onMouseLeave(const GuiEventInfo& event)
{
   SimObjectPtr<GuiCResObject> self = this;
   Parent::onMouseLeave(event);
   if (self)
      showHighlight(false);
}

GuiControl* GuiCResObject::findHitControl(const Point2I& point, S32 initialLayer)
{
   // Runs from the last child, drawn on top, down to the first. The test comes before the
   // decrement, so the unsigned index stops cleanly at 0 and a row without children skips the
   // loop.
   for (U32 i = size(); i-- > 0;)
   {
      GuiControl* child = getChild(i);
      // A negative initialLayer turns the layer filter off.
      if (child == mHighlight.getObject() || !child->isVisible() ||
          (initialLayer >= 0 && child->getLayer() > initialLayer) || !child->pointInControl(point))
         continue;
      // The point is made relative to the child: (260, 10) over the middle button at x 250 becomes
      // (10, 10).
      GuiControl* hit = child->findHitControl(point - child->getPosition(), -1);
      // A control whose profile is not modal lets the search go on to the children beneath it.
      if (hit->getControlProfile() && hit->getControlProfile()->mModal)
         return hit;
   }
   // In a gap between buttons, such as x 245, the row itself is hit, so it still gets the pointer
   // events that show the highlight.
   return this;
}

void GuiCResObject::onButtonEnter(const GuiEventInfo&, GuiCResButton*)
{
   // While the pointer is on a button, the button is the hit control and not the row, so its
   // events have to drive the highlight too.
   showHighlight(true);
}

void GuiCResObject::onButtonLeave(const GuiEventInfo&, GuiCResButton*)
{
   showHighlight(false);
}

GuiCResButton* GuiCResObject::addButton(GuiCResButton* button, U32 slot, const char* bitmap)
{
   SimObjectPtr<GuiCResButton>* const slots[] = {&mLeftButton, &mMiddleButton, &mRightButton};
   // A slot out of range falls back to the left one, which keeps both table lookups within bounds.
   slot = slot < 3 ? slot : 0;
   SimObjectPtr<GuiCResObject> self = this;
   button->setStaticField("bitmap", bitmap);
   GuiCResButton* added = adoptChildAt(this, button, nullptr, Point2I(ButtonX[slot], 0),
                                       Point2I(ButtonWidth, ButtonHeight));
   // Adding the button may have deleted the row, and the slots are its members.
   if (self)
      *slots[slot] = added;
   return added;
}

void GuiCResObject::addHighlight()
{
   if (GuiBitmapCtrl* highlight = mHighlight)
      addObject(highlight);
}

void GuiCResObject::showHighlight(bool visible)
{
   if (GuiBitmapCtrl* highlight = mHighlight)
      highlight->setVisible(visible);
}

// --- the container -------------------------------------------------------------------------------

bool GuiCResObjectContainer::onAdd()
{
   SimObjectPtr<GuiCResObjectContainer> self = this;
   if (!Parent::onAdd())
      return false;
   if (!self)
      return true;
   const Point2I extent = getExtent();
   auto* content = new GuiExScrollDummy;
   content->setStaticField("profile", "gui_profile_scroll_content");
   content->setPosition(Point2I(0, 0));
   // The height starts at 0 because there are no rows yet.
   content->setExtent(Point2I(extent.x, 0));
   mContent = registerOrDelete(content);
   if (!self)
      return true;
   auto* scroll = new GuiExScrollCtrl;
   scroll->setStaticField("profile", "gui_profile_scroll");
   scroll->setStaticField("childMargin", "0 10");
   mScroll = adoptChildAt(this, scroll, nullptr, Point2I(8, 8), Point2I(extent.x - 10, extent.y));
   // The content joins the scroll control only if both survived registration and the container
   // still exists.
   if (GuiExScrollCtrl* made = mScroll; made && self && mContent)
      made->addObject(mContent);
   return true;
}

void GuiCResObjectContainer::onRemove()
{
   // Rows are deleted through the list and not left to the content control, so one that never
   // became its child goes too.
   for (SimObjectPtr<GuiCResObject>& row : mRowList)
      deleteIfSet(row);
   mRowList.clear();
   deleteParts(mContent, mScroll);
   Parent::onRemove();
}

void GuiCResObjectContainer::addRow(GuiCResObject* row)
{
   if (!row)
      return;
   // Listed even when the content control is gone, so that onRemove still deletes the row.
   mRowList.emplace_back(row);
   if (GuiExScrollDummy* content = mContent)
      content->addObject(row);
}

void GuiCResObjectContainer::applyLeftToAll()
{
   applyToAll(&GuiCResObject::onLeftButton);
}

void GuiCResObjectContainer::applyMiddleToAll()
{
   applyToAll(&GuiCResObject::onMiddleButton);
}

void GuiCResObjectContainer::applyRightToAll()
{
   applyToAll(&GuiCResObject::onRightButton);
}

void GuiCResObjectContainer::applyToAll(void (GuiCResObject::*action)())
{
   SimObjectPtr<GuiCResObjectContainer> self = this;
   // Works on a copy because an action may add or remove rows, which would invalidate iteration
   // over mRowList. Rows added meanwhile are not visited, and deleted ones read as null.
   const std::vector<SimObjectPtr<GuiCResObject>> rows = mRowList;
   for (const SimObjectPtr<GuiCResObject>& row : rows)
   {
      // An action can delete the container itself, which ends the pass.
      if (!self)
         return;
      if (GuiCResObject* live = row)
         (live->*action)();
   }
}

std::vector<GuiCResObject*> GuiCResObjectContainer::getRows() const
{
   // Deleted rows are left out, so an index here may differ from the one in mRowList.
   std::vector<GuiCResObject*> rows;
   for (const SimObjectPtr<GuiCResObject>& row : mRowList)
      if (GuiCResObject* live = row)
         rows.push_back(live);
   return rows;
}
} // namespace Thaumarchs
