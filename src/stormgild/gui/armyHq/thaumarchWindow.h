// ThaumarchWindow: the bordered box of the army screens that always covers
// the whole screen, with the hero preview (CustomizeWindow) as its first
// child, drawn behind the hero equipment panes laid over it. Each wake
// follows a changed screen resolution. Main thread only.
#pragma once

#include "stormgild/gui/armyHq/customizeWindow.h"
#include "stormgild/gui/kit/guiResizableBox.h"

namespace Thaumarchs
{
class ThaumarchWindow : public GuiResizableBox
{
public:
   typedef GuiResizableBox Parent;
   DECLARE_CONOBJECT(ThaumarchWindow);

   bool onAdd() override;
   void onRemove() override;
   bool onWake() override;

   CustomizeWindow* getHeroPreview() const { return mHeroPreview; }
   // After a change of screen mode: the hero preview at 0, 0 with the
   // screen's extent, circling the origin again.
   void fitToScreen();

private:
   // Window and preview at 0, 0 with the screen's extent.
   void coverScreen();

   SimObjectPtr<CustomizeWindow> mHeroPreview;
};
} // namespace Thaumarchs
