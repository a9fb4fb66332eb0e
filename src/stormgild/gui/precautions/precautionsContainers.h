// The bordered, scrolling panes of a precautions page. GuiPrecautionsContainer
// is a box with a scroll control and, inside it, a content control whose
// height is the scrollable height; GuiYourPrecautions lists the player's
// unused precautions of the page's kind in rows of nine buttons, sorted
// targeted first, then group, then untargeted. The enemy targets pane
// (guiEnemyTargets.h) is the other container. Buttons are held by safe
// pointers and dropped from the lists when deleted. Main thread only.
#pragma once

#include "gui/controls/guiMLTextCtrl.h"
#include "stormgild/gui/kit/guiExScrollCtrl.h"
#include "stormgild/gui/kit/guiResizableBox.h"

#include <vector>

namespace Thaumarchs
{
class GuiYourPrecautionsButton;

class GuiPrecautionsContainer : public GuiResizableBox
{
public:
   typedef GuiResizableBox Parent;
   DECLARE_CONOBJECT(GuiPrecautionsContainer);

   bool onAdd() override;
   void onRemove() override;
   // The box, then the scroll control (width - 6, height + 12) and the
   // content (the scroll's width, its height + 4).
   void setExtent(const Point2I& extent) override;
   virtual void sortButtons() {}

   GuiExScrollCtrl* getScroll() const { return mScroll; }
   GuiControl* getContent() const { return mContent; }

protected:
   SimObjectPtr<GuiExScrollCtrl> mScroll;
   SimObjectPtr<GuiControl> mContent;
};

class GuiYourPrecautions : public GuiPrecautionsContainer
{
public:
   typedef GuiPrecautionsContainer Parent;
   DECLARE_CONOBJECT(GuiYourPrecautions);

   bool onAdd() override;
   void onRemove() override;
   void sortButtons() override;

   // Registers the button, adds it to the scroll control, lists and lays it
   // out. False when it could not be registered (it is gone then).
   bool addButton(GuiYourPrecautionsButton* button);
   void layoutButtons();
   GuiYourPrecautionsButton* getPressedButton() const;
   void unpressOthers(GuiYourPrecautionsButton* button);
   void removePressedButton();
   void clearButtons();
   void refreshButtons(U32 points, U32 maxPoints);
   // True when no button's cost lies below the points (also when empty).
   bool noneCheaperThan(U32 points, U32 maxPoints) const;

   // The listed buttons still alive, in display order.
   std::vector<GuiYourPrecautionsButton*> getButtons() const;
   GuiMLTextCtrl* getTitle() const { return mTitle; }

private:
   void dropDeleted();

   std::vector<SimObjectPtr<GuiYourPrecautionsButton>> mButtons;
   SimObjectPtr<GuiMLTextCtrl> mTitle;
};
} // namespace Thaumarchs
