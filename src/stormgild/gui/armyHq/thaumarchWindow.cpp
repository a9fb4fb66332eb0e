/*
 * Creates a hero preview inside a window and keeps both stretched over the whole screen. onAdd
 * builds the preview and puts it at the bottom of the drawing order; onWake goes through
 * coverScreen to size both again, while fitToScreen handles the preview alone and resets its
 * target. The window holds the preview by a safe pointer, and onRemove gives it up before the
 * parent's clean-up runs.
 */
#include "stormgild/gui/armyHq/thaumarchWindow.h"

#include "stormgild/gui/kit/kitChildren.h"
#include "stormgild/gui/kit/kitDraw.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(ThaumarchWindow);

bool ThaumarchWindow::onAdd()
{
   if (!Parent::onAdd())
      return false;
   SimObjectPtr<ThaumarchWindow> self = this;
   const Point2I screen = currentScreenSize();
   resize(Point2I(0, 0), screen);
   auto* preview = new CustomizeWindow;
   preview->resize(Point2I(0, 0), screen);
   preview->mTarget.set(0.0f, 0.0f, 0.0f);
   mHeroPreview = adoptChild(this, preview);
   // First child: drawn behind everything added later.
   if (CustomizeWindow* added = self ? mHeroPreview.getObject() : nullptr)
      if (GuiControl* front = getChild(0); front && front != added)
         reorderChild(added, front);
   return self != nullptr;
}

// The onWake script may delete the window.
bool ThaumarchWindow::onWake()
{
   SimObjectPtr<ThaumarchWindow> self = this;
   if (!GuiControl::onWake() || !self)
      return false;
   coverScreen();
   return self != nullptr;
}

void ThaumarchWindow::coverScreen()
{
   const Point2I screen = currentScreenSize();
   // The window may be gone after the resize, so self is tested before the member mHeroPreview is
   // read.
   SimObjectPtr<ThaumarchWindow> self = this;
   resize(Point2I(0, 0), screen);
   if (CustomizeWindow* preview = self ? mHeroPreview.getObject() : nullptr)
      preview->resize(Point2I(0, 0), screen);
}

void ThaumarchWindow::fitToScreen()
{
   if (CustomizeWindow* preview = mHeroPreview)
   {
      preview->resize(Point2I(0, 0), currentScreenSize());
      if (CustomizeWindow* still = mHeroPreview)
         still->mTarget.set(0.0f, 0.0f, 0.0f);
   }
}

void ThaumarchWindow::onRemove()
{
   deleteParts(mHeroPreview);
   Parent::onRemove();
}
} // namespace Thaumarchs
