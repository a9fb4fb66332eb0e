#include "gui/controls/guiScrollCtrl.h"

#include "console/consoleTypes.h"

#include <algorithm>

IMPLEMENT_CONOBJECT(GuiScrollCtrl);

namespace
{
const EnumTable::Enums kBarPolicyEnums[] = {
   {GuiScrollCtrl::AlwaysOn, "alwaysOn"},
   {GuiScrollCtrl::AlwaysOff, "alwaysOff"},
   {GuiScrollCtrl::Dynamic, "dynamic"},
};
const EnumTable kBarPolicyTable = {3, kBarPolicyEnums};
} // namespace

void GuiScrollCtrl::registerFields()
{
   Parent::registerFields();
   addField("hScrollBar", TypeEnum, Offset(mHScrollBar, GuiScrollCtrl), 1, &kBarPolicyTable);
   addField("vScrollBar", TypeEnum, Offset(mVScrollBar, GuiScrollCtrl), 1, &kBarPolicyTable);
}

void GuiScrollCtrl::resize(const Point2I& newPosition, const Point2I& newExtent)
{
   Parent::resize(newPosition, newExtent);
   scrollDelta(0, 0);
}

void GuiScrollCtrl::onChildResized(GuiControl*)
{
   scrollDelta(0, 0);
}

void GuiScrollCtrl::scrollToPoint(S32 x, S32 y)
{
   GuiControl* child = getChild(0);
   if (!child)
      return;
   const Point2I range = child->getExtent() - mBounds.extent;
   mScrollOffset.set(std::clamp(x, 0, std::max(range.x, 0)), std::clamp(y, 0, std::max(range.y, 0)));
   child->storePosition(Point2I(-mScrollOffset.x, -mScrollOffset.y));
   invalidate();
}

void GuiScrollCtrl::scrollDelta(S32 dx, S32 dy)
{
   scrollToPoint(mScrollOffset.x + dx, mScrollOffset.y + dy);
}

void GuiScrollCtrl::scrollToRect(S32 x, S32 y, S32 width, S32 height)
{
   Point2I to = mScrollOffset;
   if (x + width > to.x + mBounds.extent.x)
      to.x = x + width - mBounds.extent.x;
   if (x < to.x)
      to.x = x;
   if (y + height > to.y + mBounds.extent.y)
      to.y = y + height - mBounds.extent.y;
   if (y < to.y)
      to.y = y;
   scrollToPoint(to.x, to.y);
}
